/*
 * Runs the property-set mapping and the mapping script for each exported entity. ScriptMapping
 * owns a State holding the compiled program and two caches of compiled expressions: one per mapped
 * property source, one per condition text. Both are compiled on first use and kept while the State
 * lives. GetIfcClass takes an element's IFC class from an override data-group value, else the
 * script's class procedure, else the catalogue mapping. ExportEntity sets the run context's
 * current item, applies the mapped property sets through MappedSets, runs the export procedure and
 * resets the context; FinishExportFile runs the closing procedure.
 */
#include "engine/ScriptMapping.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <map>
#include <string>
#include <unordered_map>

#include <velmora/export/PropertyValues.h>
#include <velmora/script/EntityAttrAccess.h>
#include <velmora/script/MapExpression.h>
#include <velmora/script/MapScript.h>
#include <velmora/script/MapStatement.h>
#include <velmora/step/StepCodec.h>
#include <zephrin/IfcPsd.h>
#include <zephrin/MappedPropertySets.h>
#include <zephrin/MappedPropertySource.h>
#include <zephrin/Mapping.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>
#include <zephrin/ScriptParser.h>

#include "engine/DataGroupListModel.h"
#include "ifc2x3/IfcDoorLiningProperties.h"
#include "ifc2x3/IfcDoorPanelProperties.h"
#include "ifc2x3/IfcDoorStyle.h"
#include "ifc2x3/IfcElementQuantity.h"
#include "ifc2x3/IfcObjectDefinition.h"
#include "ifc2x3/IfcProperty.h"
#include "ifc2x3/IfcPropertySet.h"
#include "ifc2x3/IfcTypeObject.h"
#include "ifc2x3/IfcWindowLiningProperties.h"
#include "ifc2x3/IfcWindowPanelProperties.h"
#include "ifc2x3/IfcWindowStyle.h"

using Corvane::IFC::CIfcPsd;
using Corvane::IFC::CMappedPropertiesIterator;
using Corvane::IFC::CMappedPropertySetsIterator;
using Corvane::IFC::CMappedPropertySource;
using Corvane::IFC::CMapping;
using Corvane::IFC::CMessageOut;
using Corvane::IFC::CScriptParser;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;

namespace {

// Class names are copied into 255-element buffers, leaving room for the terminator; expression
// text is cut to EXPRESSION_CHARS before it is compiled.
constexpr size_t CLASS_CHARS = 254;
constexpr size_t EXPRESSION_CHARS = 1022;

// wcsncpy leaves no terminator when the text reaches CLASS_CHARS, hence the explicit one in the
// last element.
void CopyClass(const wchar_t* text, wchar_t out[255]) {
  std::wcsncpy(out, text, CLASS_CHARS);
  out[CLASS_CHARS] = L'\0';
}

std::wstring Wide(const char* text) { return wcs2ifc_Decode(text ? text : "", CP_UTF8); }

// The style class the schema wants to define a set of setClass: a door's or a window's lining and
// panel properties belong in a door or window style, never to an occurrence. Null for any other.
const RoseDomain* StyleClassOfSet(const RoseDomain* setClass) {
  if (!setClass) return nullptr;
  if (setClass->IsSubtypeOf(ifc2x3::IfcDoorLiningProperties::Domain()) ||
      setClass->IsSubtypeOf(ifc2x3::IfcDoorPanelProperties::Domain()))
    return ifc2x3::IfcDoorStyle::Domain();
  if (setClass->IsSubtypeOf(ifc2x3::IfcWindowLiningProperties::Domain()) ||
      setClass->IsSubtypeOf(ifc2x3::IfcWindowPanelProperties::Domain()))
    return ifc2x3::IfcWindowStyle::Domain();
  return nullptr;
}

// A comma-separated expression list; what parsed before an error stays. The
// list must take the whole text: this build has no AND, so "1 AND 0" would
// otherwise read as 1 without a word.
void Compile(CMapExprList& list, const wchar_t* text, const wchar_t* fileName) {
  // The file name given to the parser is what its error messages name as the location.
  CScriptParser parser;
  parser.SetString(text, fileName, 0, 0);
  if (!CMapExpression::ParseList(list, parser) || !parser.IsEmpty())
    CMessageOut::Show(Priority::Error, static_cast<const wchar_t*>(parser.MessageDetails()), MSG_EXPECTED,
                      std::wstring(L"EXPRESSION"));
}

}  // namespace

// Hidden as the script it holds is (VELMORA_SCRIPT_API in this library).
class VELMORA_SCRIPT_API ScriptMapping::State {
 public:
  // The program goes first, then the property-set definitions read for the
  // model and the compiled expressions.
  ~State() {
    program.reset();
    CIfcPsd::FreeCache();
  }
  std::unique_ptr<CMapScript> program = std::make_unique<CMapScript>();
  std::unordered_map<const CMappedPropertySource*, CMapExprList> values;
  std::map<std::wstring, CMapExprList> conditions;
};

namespace {

// One walk of the mapped property sets over the current entity.
class MappedSets {
 public:
  // Holds the program's run context, which the caller must point at the current entity before
  // Apply.
  explicit MappedSets(ScriptMapping::State& state) : m_run(state.program->RunContext()), m_state(state) {}

  void Apply(ListModel* rows) {
    const wchar_t* type = nullptr;
    const wchar_t* item = nullptr;
    // Without rows, or without a catalogue type and item, there is nothing to look up and no set
    // is applied.
    if (!rows || !DataGroupListModel_getCatalogTypeAndItem(rows, &type, &item)) return;
    CMappedPropertySetsIterator sets(CMapping::SchemeIfc2x3, type, item);
    while (sets.MoveNext()) ApplySet(sets);
    m_run.SetDetailText(nullptr);
  }

 private:
  void ApplySet(CMappedPropertySetsIterator& sets) {
    const wchar_t* name = sets.Name();
    if (!name || !*name) return;
    RoseObject* entity = m_run.GetThisEntity();
    if (!entity) return;
    const bool typeObject = rose_isa(entity, ifc2x3::IfcTypeObject::Domain());
    std::wstring setName = name;
    // "*" maps straight onto attributes of an occurrence (empty set name) and is skipped for type
    // objects. "^" marks a set for type objects only and is removed from the name. Any other name
    // applies to both.
    if (setName == L"*") {
      if (typeObject) return;
      setName.clear();
    } else if (setName[0] == L'^') {
      if (!typeObject) return;
      setName.erase(0, 1);
    }
    // A type object holds its sets itself; an occurrence's set may be redirected to its style or
    // dropped.
    RoseObject* holder = typeObject ? entity : HolderOfStyleSet(entity, setName, sets.Domain());
    if (!holder) return;
    CMappedPropertiesIterator properties(sets);
    while (properties.MoveNext()) {
      CMappedPropertySource* source = properties.Source();
      if (!source) continue;
      m_run.SetDetailText(source->Location());
      ApplyProperty(holder, setName, sets.Domain(), properties.PropertyName(), *source);
      m_run.SetDetailText(nullptr);
    }
  }

  // A set that only a door's or window's style may hold is offered to the
  // occurrence too: it goes to the occurrence's style when that has none of
  // the name yet (the style's own mapping made it otherwise), never to the
  // occurrence. Null: the set is left out.
  RoseObject* HolderOfStyleSet(RoseObject* occurrence, const std::wstring& setName, const wchar_t* domain) {
    // Attribute mappings and sets without a declared class stay on the occurrence, as do classes
    // other than door or window lining and panel properties.
    if (setName.empty() || !domain || !*domain) return occurrence;
    RoseDomain* setClass = RoseDomain::Find(occurrence->Design(), wcs2ifc_Utf8(domain));
    const RoseDomain* styleClass = StyleClassOfSet(setClass);
    if (!styleClass) return occurrence;
    auto* style = rose_cast<ifc2x3::IfcTypeObject>(m_run.GetTypeObject());
    // Null when the occurrence's type object is missing or is not the required style, or when the
    // style already has a set of that name and class.
    if (!style || !rose_isa(style, styleClass) || style->FindPropertySet(setName.c_str(), setClass)) return nullptr;
    return style;
  }

  void ApplyProperty(RoseObject* entity, const std::wstring& setName, const wchar_t* domain,
                     const wchar_t* propertyName, CMappedPropertySource& source) {
    // A condition that fails skips only this property.
    if (!ConditionHolds(source.Condition())) return;
    if (setName.empty()) {
      WriteAttribute(entity, propertyName, source);
      return;
    }
    auto* object = rose_cast<ifc2x3::IfcObjectDefinition>(entity);
    if (!object) {
      m_run.ShowMessage(Priority::Error, L"", MSG_NOT_A_KIND_OF, Wide(entity->Domain()->Name()),
                        std::wstring(L"IfcObjectDefinition"));
      return;
    }
    // The set class defaults to IfcPropertySet. A named class must be an entity subtype of
    // IfcPropertySetDefinition; otherwise an error is shown and nothing is written.
    RoseDomain* setClass = ifc2x3::IfcPropertySet::Domain();
    if (domain && *domain) {
      RoseDomain* found = RoseDomain::Find(entity->Design(), wcs2ifc_Utf8(domain));
      if (!found || !found->IsEntity() || !found->IsSubtypeOf(ifc2x3::IfcPropertySetDefinition::Domain())) {
        m_run.ShowMessage(Priority::Error, L"", MSG_NOT_A_KIND_OF, found ? Wide(found->Name()) : std::wstring(L"NULL"),
                          std::wstring(L"IfcPropertySetDefinition"));
        return;
      }
      setClass = found;
    }
    ifc2x3::IfcPropertySetDefinition* set = nullptr;
    bool created = false;
    if (!object->GetOrCreatePropertySet(setName.c_str(), setClass, &set, &created) || !set) return;
    // Property sets get a new property, element quantities get nothing, and other set definitions,
    // such as lining or panel properties, get the value as an attribute.
    if (auto* propertySet = rose_cast<ifc2x3::IfcPropertySet>(set))
      AddProperty(propertySet, propertyName, source);
    else if (!rose_isa(set, ifc2x3::IfcElementQuantity::Domain()))
      WriteAttribute(set, propertyName, source);
    // Only a set made by this call is finished. An empty one is trashed again, so a property with
    // no value leaves no empty set behind; a filled one gets its GlobalId and owner and is
    // attached to the object.
    if (!created) return;
    if (set->IsEmpty()) {
      set->MoveToTrash();
      return;
    }
    set->InitGlobalIdAndOwner();
    object->AddPropertySet(set, m_run.GetRows());
  }

  void WriteAttribute(RoseObject* target, const wchar_t* name, CMappedPropertySource& source) {
    if (!target) {
      CMessageOut::Show(Priority::Error, source.Location(), MSG_NOT_AN_OBJECT, std::wstring(L"THIS"));
      return;
    }
    CMapValueList values;
    // Nothing is written when the source yields no value, so the attribute keeps what it had.
    if (!EvaluateSource(source, false, name, L"", values) || values.empty()) return;
    CEntityAttrAccess(target, 1).SetValues(name, -1, values);
  }

  void AddProperty(ifc2x3::IfcPropertySet* set, const wchar_t* name, CMappedPropertySource& source) {
    // A property already in the set keeps its value: the first mapping of a name wins.
    if (set->FindProperty(wcs2ifc_Utf8(name).c_str())) return;
    const std::wstring setName = Wide(set->Name());
    CMapValueList values;
    if (!EvaluateSource(source, true, name, setName.c_str(), values) || values.empty()) return;
    IfcExpPropertyBuilder builder;
    builder.scalarReported = values.size() > 1;  // 180 shown by the value step
    ifc2x3::IfcProperty* property = IfcExp_CreateProperty(builder, setName.c_str(), name, source.PropDef(), values,
                                                          rose_cast<ifc2x3::IfcTypeObject>(m_run.GetTypeObject()));
    if (builder.error) CMessageOut::Show(Priority::Info, source.Location(), MSG_UNSUPPORTED_PROPERTY);
    if (property) set->init_HasProperties().add(property);
  }

  bool ConditionHolds(const wchar_t* condition) {
    if (!condition || !*condition) return true;
    // Each distinct condition text is compiled once and cached in the state; a condition that
    // failed to compile keeps what parsed before the error.
    auto [entry, made] = m_state.conditions.try_emplace(condition);
    if (made) Compile(entry->second, condition, condition);
    CMapValueList values;
    CMapExpression::EvaluateList(entry->second, values);
    // Every value must be true; an empty list counts as true.
    return std::all_of(values.begin(), values.end(), [](const CMapValue& value) { return value.ToBool(); });
  }

  // False only for a data-group path without rows to read it from.
  bool EvaluateSource(CMappedPropertySource& source, bool scalarCheck, const wchar_t* propertyName,
                      const wchar_t* setName, CMapValueList& out) {
    out.clear();
    const wchar_t* text = source.Expression() ? source.Expression() : L"";
    // Expression sources are cached by the source object's address, so each is compiled once; the
    // warning about more than one value still comes on every use with scalarCheck.
    if (source.IsExpression()) {
      auto [entry, made] = m_state.values.try_emplace(&source);
      if (made) Compile(entry->second, std::wstring(text).substr(0, EXPRESSION_CHARS).c_str(), source.Location());
      if (scalarCheck && entry->second.size() > 1)
        m_run.ShowMessage(Priority::Warning, L"", MSG_SCALAR_EXPECTED, std::wstring(propertyName),
                          std::wstring(setName));
      CMapExpression::EvaluateList(entry->second, out);
      return true;
    }
    ListModel* rows = m_run.GetRows();
    if (!rows) return false;
    // Other sources are data-group paths. A leading "?" makes the path optional, so a missing
    // value gives an empty list without an error message.
    const bool optional = *text == L'?';
    CMapValue value;
    if (!value.SetFromDataGroupPath(rows, optional ? text + 1 : text, nullptr) && !optional)
      m_run.ShowMessage(Priority::Error, L"", MSG_DATAGROUP_PROPERTY_NOT_FOUND, std::wstring(text));
    if (!value.IsUndefined()) out.push_back(value);
    return true;
  }

  CMapRunContext& m_run;
  ScriptMapping::State& m_state;
};

}  // namespace

// CMapping::Refresh runs once per ScriptMapping, before any of the mapping lookups this object
// makes.
ScriptMapping::ScriptMapping(VNTarquenModel*) : m_state(std::make_unique<State>()) { CMapping::Refresh(); }

ScriptMapping::~ScriptMapping() = default;

CMapScript& ScriptMapping::Program() { return *m_state->program; }

bool ScriptMapping::GetIfcClass(ListModel* rows, KCElementDescr* element, wchar_t out[255]) {
  const wchar_t* value = nullptr;
  // An override value that is empty or only white space falls through to the script and then the
  // catalogue mapping.
  if (DataGroupListModel_getPropertyByPath(rows, L"IFC_Override/@IfcOverride", &value, nullptr, nullptr, nullptr) ==
          0 &&
      value) {
    while (std::iswspace(static_cast<wint_t>(*value))) ++value;
    if (*value) {
      CopyClass(value, out);
      return true;
    }
  }
  // The class procedure runs with no entity or type set, only the rows and the element; its first
  // result, if defined, is the class.
  if (CStmtProc* procedure = Program().GetDefineIfcClassProc()) {
    CMapRunContext& run = Program().RunContext();
    run.SetCurrentItem(nullptr, nullptr, rows, element);
    procedure->Execute();
    run.Reset();
    CMapValueList result;
    procedure->TakeResult(result);
    if (!result.empty() && !result.front().IsUndefined()) {
      CopyClass(result.front().ToString(), out);
      return true;
    }
  }
  const wchar_t* type = nullptr;
  const wchar_t* item = nullptr;
  if (!DataGroupListModel_getCatalogTypeAndItem(rows, &type, &item)) return false;
  // A null item is looked up as the empty string. A null or empty class returns false, and out is
  // only written when true is returned.
  const wchar_t* found =
      CMapping::GetIfcClassAndType(CMapping::SchemeIfc2x3, type, item ? item : L"", nullptr, nullptr);
  if (!found || !*found) return false;
  CopyClass(found, out);
  return true;
}

void ScriptMapping::ExportEntity(RoseObject* entity, ifc2x3::IfcTypeObject* type, ListModel* rows,
                                 KCElementDescr* element) {
  CMapRunContext& run = Program().RunContext();
  run.SetCurrentItem(entity, type, rows, element);
  // Mapped sets are written before the script's export procedure runs for the same entity.
  MappedSets(*m_state).Apply(rows);
  if (CStmtProc* procedure = Program().GetExportEntityProc()) procedure->Execute();
  run.Reset();
}

void ScriptMapping::FinishExportFile() {
  if (CStmtProc* procedure = Program().GetFinishExportFileProc()) procedure->Execute();
  // The run context is reset even when the script has no closing procedure.
  Program().RunContext().Reset();
}
