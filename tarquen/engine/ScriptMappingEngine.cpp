// What the mapping script's interpreter, built into this library, asks of its
// engine: the current model's script, new members and properties, and the
// property-set blocks written on the IFC2x3 model.
#include <vector>

#include <velmora/export/PropertyValues.h>
#include <velmora/script/MapScript.h>
#include <velmora/script/MapStatement.h>
#include <velmora/script/ScriptEngine.h>
#include <velmora/step/StepCodec.h>
#include <zephrin/Mapping.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/PropDef.h>

#include "engine/CurrentModel.h"
#include "engine/DataGroupListModel.h"
#include "engine/Model.h"
#include "engine/ScriptMapping.h"
#include "ifc2x3/IfcObjectDefinition.h"
#include "ifc2x3/IfcProperty.h"
#include "ifc2x3/IfcPropertySet.h"
#include "ifc2x3/IfcTypeObject.h"

using Corvane::IFC::CMapping;
using Corvane::IFC::CPropDef;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;

namespace {

// The sets of the blocks that are running, innermost last.
std::vector<ifc2x3::IfcPropertySetDefinition*> g_blockSets;

// Shared by the single-value property the script asks for and the property added inside a running
// block. The definition is built for the IFC2x3 scheme from the set, property and value-type
// names, then handed with the values and the type object to IfcExp_CreateProperty.
ifc2x3::IfcProperty* NewProperty(const wchar_t* setName, const wchar_t* propertyName, const wchar_t* valueType,
                                 const CMapValueList& values, ifc2x3::IfcTypeObject* type) {
  CPropDef definition;
  definition.Construct(CMapping::SchemeIfc2x3, setName, propertyName, valueType, true);
  IfcExpPropertyBuilder builder;
  return IfcExp_CreateProperty(builder, setName, propertyName, definition, values, type);
}

}  // namespace

// Null when there is no current model or the model has no script mapping. Otherwise it is the
// model's Program, which loads the script on its first procedure query.
CMapScript* ScriptEngine_CurrentScript() {
  VNTarquenModel* model = CurrentModelContext_get()->model;
  return model && model->scriptMapping ? &model->scriptMapping->Program() : nullptr;
}

// A null class gives null. A new IfcRoot, or any subtype of it, gets its global id and owner at
// once. Other classes are returned just as they were created.
RoseObject* ScriptEngine_NewMember(RoseDomain* cls, RoseObject* holder) {
  RoseObject* member = cls ? RoseObject::Create(cls, CurrentModelContext_getDesign()) : nullptr;
  if (auto* root = rose_cast<ifc2x3::IfcRoot>(member)) root->InitGlobalIdAndOwner();
  return member;
}

RoseObject* ScriptEngine_NewProperty(const wchar_t* setName, const wchar_t* propertyName, const wchar_t* valueType,
                                     const CMapValue& value) {
  // The one value is wrapped as a one-member list, and no type object is given.
  return NewProperty(setName, propertyName, valueType, CMapValueList{value}, nullptr);
}

// The set of the block's name and class is found on the object or made for
// it; a set made for the block that stays empty is dropped, else attached.
bool ScriptEngine_ExecutePropertySet(CStmtPropSet& block, RoseObject* object) {
  // An object that is not an IfcObjectDefinition is reported with its own class name, and the
  // block fails without running.
  auto* definition = rose_cast<ifc2x3::IfcObjectDefinition>(object);
  CMapRunContext& run = block.Context();
  if (!definition) {
    run.ShowMessage(Priority::Error, L"", MSG_NOT_A_KIND_OF, wcs2ifc_Decode(object->Domain()->Name(), CP_UTF8),
                    std::wstring(L"IfcObjectDefinition"));
    return false;
  }
  const bool typeObject = rose_isa(object, ifc2x3::IfcTypeObject::Domain());
  // Class-member blocks run only for occurrences and type-class-member blocks only for type
  // objects. For example, a CLASS_MEMBERS block given a type object returns true without running.
  if (block.GetKind() == CStmtPropSet::CLASS_MEMBERS) return typeObject || block.RunBlock();
  if (block.GetKind() == CStmtPropSet::TYPE_CLASS_MEMBERS) return !typeObject || block.RunBlock();
  // A set block without a name fails.
  if (block.Name().IsEmpty()) return false;
  RoseDomain* setClass = block.EntityClass() ? block.EntityClass() : ifc2x3::IfcPropertySet::Domain();
  ifc2x3::IfcPropertySetDefinition* set = nullptr;
  bool created = false;
  // When the set can be neither found nor made, the block is skipped but reported as done (true).
  if (!definition->GetOrCreatePropertySet(block.Name(), setClass, &set, &created) || !set) return true;
  // ScriptEngine_AddProperty reads the back of this stack. Pushing before the run and popping
  // after it makes properties of nested blocks go to the innermost set.
  g_blockSets.push_back(set);
  const bool ran = block.RunBlock();
  g_blockSets.pop_back();
  // Only a set made here is dropped or attached, because a set that was found already belongs to
  // the object.
  if (created) {
    if (set->IsEmpty()) {
      set->MoveToTrash();
    } else {
      definition->AddPropertySet(set, run.GetRows());
    }
  }
  return ran;
}

bool ScriptEngine_AddProperty(CStmtPropSet& block, const wchar_t* name, const wchar_t* valueType,
                              const CMapValueList& values) {
  // Properties go only into the innermost set, and only when it is an IfcPropertySet. Outside any
  // block this returns false.
  auto* set = g_blockSets.empty() ? nullptr : rose_cast<ifc2x3::IfcPropertySet>(g_blockSets.back());
  if (!set) return false;
  // A property whose name is already in the set is kept, so the first value given wins and the
  // call still succeeds.
  if (set->FindProperty(wcs2ifc_Utf8(name).c_str())) return true;
  ifc2x3::IfcProperty* property = NewProperty(block.Name(), name, valueType, values,
                                              rose_cast<ifc2x3::IfcTypeObject>(block.Context().GetTypeObject()));
  // A property that could not be made is skipped silently, and the call still reports true.
  if (property) set->init_HasProperties().add(property);
  return true;
}

bool ScriptEngine_HasDataGroupColumnValue(ListModel* rows, const wchar_t* text, int column) {
  return DataGroupListModel_hasColumnValue(rows, text, column);
}

// The list keeps removing row 0 until it has none left, because each removal shifts the remaining
// rows down.
void ScriptEngine_RemoveDataGroupRows(ListModel* rows) {
  while (ListRow* row = hsaListModel_getRowAtIndex(rows, 0)) hsaListModel_removeRow(rows, row, true);
}

void ScriptEngine_DumpDataGroupRows(ListModel* rows) { DataGroupListModel_dump(rows); }

bool ScriptEngine_GetCatalogTypeAndItem(ListModel* rows, const wchar_t*& type, const wchar_t*& item) {
  return DataGroupListModel_getCatalogTypeAndItem(rows, &type, &item);
}
