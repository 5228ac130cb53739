// The IFC4 library's answers to the script, its values and the units: the
// script, units and options of the current export context.
#include <velmora/script/ScriptEngine.h>

#include <ifc4/IfcOwnerHistory.h>
#include <ifc4/IfcProperty.h>
#include <ifc4/IfcRoot.h>
#include <ifc4/IfcTypeObject.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportOptions.h>
#include <velmora/export/GlobalIdGenerator.h>
#include <velmora/step/IfcInstances.h>
#include <velmora/export/PropertyValues.h>
#include <velmora/script/MapScript.h>
#include <velmora/script/MapStatement.h>
#include <velmora/script/ScriptItem.h>
#include <velmora/script/ProjectUnits.h>
#include <zephrin/PropDef.h>

bool ScriptEngine_GetScales(ScriptEngineScales& out) {
  out = ScriptEngineScales();
  const CExportContext* context = CExportContext::GetCurrent();
  const CProjectUnits* units = context ? context->Units() : nullptr;
  if (!units) return false;
  out.length = units->Scale();
  out.area = units->AreaScale();
  out.volume = units->VolumeScale();
  return true;
}

bool ScriptEngine_AreaVolumeInSquareMetres() { return CExportOptions::FixAreaUnitsToM2() != 0; }

CProjectUnits* ScriptEngine_ProjectUnits() {
  const CExportContext* context = CExportContext::GetCurrent();
  return context ? context->Units() : nullptr;
}

bool ScriptEngine_IsClassAllowed(const char* className) {
  const CExportContext* context = CExportContext::GetCurrent();
  const CExportOptions* options = context ? context->Options() : nullptr;
  return !options || options->IsClassAllowed(RoseDomain::Find(RoseDesign::Current(), className));
}

CMapScript* ScriptEngine_CurrentScript() {
  const CExportContext* context = CExportContext::GetCurrent();
  return context ? context->Script() : nullptr;
}

namespace {

// Asked per property-set block and object: the class is taken as the property exporter takes it, not
// searched by name.
bool IsTypeObject(const RoseObject* object) { return object && rose_isa(object, ifc4::IfcTypeObject::Domain()); }

}  // namespace

// The block runs when the export's filter file allows the set for the object's
// class and, for CLASS_MEMBERS and TYPE_CLASS_MEMBERS, on occurrences or type
// objects alone; its assignments go to the current item's sets.
bool ScriptEngine_ExecutePropertySet(CStmtPropSet& block, RoseObject* object) {
  const CExportContext* context = CExportContext::GetCurrent();
  const CExportOptions* options = context ? context->Options() : nullptr;
  if (options && !options->IsPropertySetAllowed(block.Name(), object)) return true;
  if (block.GetKind() == CStmtPropSet::CLASS_MEMBERS && IsTypeObject(object)) return true;
  if (block.GetKind() == CStmtPropSet::TYPE_CLASS_MEMBERS && !IsTypeObject(object)) return true;
  return block.RunBlock();
}

// The property of the current item by the block's set and class, as the
// property-set definitions give it.
bool ScriptEngine_AddProperty(CStmtPropSet& block, const wchar_t* name, const wchar_t* valueType,
                              const CMapValueList& values) {
  IScriptItem* item = block.Context().GetCurrentItem();
  if (!item) return false;
  Corvane::IFC::CPropDef definition;
  definition.Construct(Corvane::IFC::CMapping::SchemeIfc4, block.Name(), name, valueType, true);
  item->AddPropertyByDef(definition, block.EntityClass(), values);
  return true;
}

// The member's GlobalId comes from its holder and the name "DoGetMember"; it
// takes the holder's owner history when the holder has one.
RoseObject* ScriptEngine_NewMember(RoseDomain* cls, RoseObject* holder) {
  RoseObject* member = IfcExp_CreateInstance(cls);
  auto* root = rose_cast<ifc4::IfcRoot>(member);
  const CExportContext* context = CExportContext::GetCurrent();
  if (!root || !context || !context->GlobalIds()) return member;
  auto* owner = rose_cast<ifc4::IfcRoot>(holder);
  context->GlobalIds()->AssignFromName(root, "DoGetMember", owner);
  if (owner) root->OwnerHistory(owner->OwnerHistory());
  return member;
}

// The definition is looked up in the property-set definitions, as the mapping
// tables' are.
RoseObject* ScriptEngine_NewProperty(const wchar_t* setName, const wchar_t* propertyName, const wchar_t* valueType,
                                     const CMapValue& value) {
  Corvane::IFC::CPropDef definition;
  definition.Construct(Corvane::IFC::CMapping::SchemeIfc4, setName, propertyName, valueType, true);
  return IfcExp_CreateProperty(definition, CMapValueList{value});
}
