// The property sets of the mapping tables for the exporter's catalog type and
// item, then the script's ExportEntity, with the exporter as the script's
// current item.
#include <algorithm>

#include <ifc4/IfcPropertySet.h>
#include <ifc4/IfcPropertySetDefinition.h>
#include <ifc4/IfcTypeObject.h>
#include <velmora/step/IfcInstances.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportOptions.h>
#include <velmora/export/ExportProps.h>
#include <velmora/script/EntityAttrAccess.h>
#include <velmora/script/MapExpression.h>
#include <velmora/script/MapScript.h>
#include <velmora/script/MapStatement.h>
#include <velmora/script/ScriptEngine.h>
#include <zephrin/MappedPropertySets.h>

namespace {

using Corvane::IFC::CMappedPropertiesIterator;
using Corvane::IFC::CMappedPropertySetsIterator;
using Corvane::IFC::CMappedPropertySource;
using Corvane::IFC::CMapping;
constexpr Corvane::PlxPlatform::OutputMessagePriority kError = Corvane::PlxPlatform::OutputMessagePriority::Error;

const CExportOptions* Options() {
  CExportContext* context = CExportContext::GetCurrent();
  return context ? context->Options() : nullptr;
}

// Skips a leading "?" (an optional source or attribute); true when there was one.
bool TakeOptionalMark(const wchar_t*& text) {
  if (!text || *text != L'?') return false;
  ++text;
  return true;
}

}  // namespace

// Makes this exporter the script's current item, so that the mapped expressions and then the
// script's ExportEntity procedure read from it. The run context is reset only after both have run.
// Without a current script, nothing runs.
void CExportProps::RunMappedPropertySets() {
  CMapScript* script = ScriptEngine_CurrentScript();
  if (!script) return;
  CMapRunContext& run = script->RunContext();
  run.SetCurrentItem(this);
  ExportMappedPropertySets(*script);
  if (CStmtProc* procedure = script->GetExportEntityProc()) procedure->Execute();
  run.Reset();
}

void CExportProps::ExportMappedPropertySets(CMapScript& script) {
  const wchar_t* type = nullptr;
  const wchar_t* item = nullptr;
  GetCatalogTypeAndItem(type, item);
  // A catalog type may be null, but without a catalog item there is no mapping to look up.
  if (!item) return;
  CMappedPropertySetsIterator sets(CMapping::SchemeIfc4, type, item);
  while (sets.MoveNext()) ExportMappedPropertySet(script, sets);
  // Clears any detail text left from the last source, so later messages are not tagged with it.
  script.RunContext().SetDetailText(nullptr);
}

// A leading "*" keeps the set off type objects, and a leading "^" keeps it on them only. For
// example, "*Foo" on an IfcTypeObject is skipped, and on any other object it becomes "Foo". A name
// that is empty after the mark writes the properties to the object's own attributes, and then
// neither option check applies.
void CExportProps::ExportMappedPropertySet(CMapScript& script, CMappedPropertySetsIterator& sets) {
  if (!m_object) return;
  const wchar_t* name = sets.Name();
  const bool typeObject = rose_isa(m_object, ifc4::IfcTypeObject::Domain());
  if (*name == L'*' && typeObject) return;
  if (*name == L'^' && !typeObject) return;
  if (*name == L'*' || *name == L'^') ++name;
  const CExportOptions* options = Options();
  if (*name && options && !options->IsPropertySetAllowed(name, m_object)) return;
  const wchar_t* domain = sets.Domain();
  // Without a domain the set is an IfcPropertySet. A domain is looked up among the subtypes of
  // IfcPropertySetDefinition.
  RoseDomain* cls = domain && *domain ? IfcExp_FindEntity(domain, ifc4::IfcPropertySetDefinition::Domain(), true)
                                      : ifc4::IfcPropertySet::Domain();
  if (*name && (!cls || (options && !options->IsClassAllowed(cls)))) return;
  CMappedPropertiesIterator properties(sets);
  while (properties.MoveNext()) {
    CMappedPropertySource* source = properties.Source();
    if (!source) continue;
    // Each source's location stays as detail text while it is evaluated and written, so that
    // messages name it. It is cleared after each property.
    script.RunContext().SetDetailText(source->Location());
    ExportMappedProperty(script, name, cls, properties.PropertyName(), *source);
    script.RunContext().SetDetailText(nullptr);
  }
}

// The condition is checked before anything is evaluated. A named set receives the values through
// the source's property definition, even when they are empty. With an unnamed set, the values go
// to the attribute named by propertyName, and only when some value is not empty. A name such as
// "?Tag" is written only where the object has that attribute.
void CExportProps::ExportMappedProperty(CMapScript& script, const wchar_t* setName, RoseDomain* cls,
                                        const wchar_t* propertyName, CMappedPropertySource& source) {
  if (!IsConditionTrue(script, source.Condition())) return;
  const CMapValueListLoan loan;
  CMapValueList& values = *loan;
  EvaluateSource(script, source, values);
  if (*setName) {
    AddPropertyByDef(source.PropDef(), cls, values);
    return;
  }
  if (CMapValueList_AllEmpty(values)) return;
  CEntityAttrAccess access(m_object);
  if (TakeOptionalMark(propertyName) && !access.HasAttribute(propertyName)) return;
  access.SetValues(propertyName, -1, values);
}

// A null or empty condition holds. A failed evaluation or an empty result fails. Otherwise every
// value must convert to true: the results {1, 0} fail.
bool CExportProps::IsConditionTrue(CMapScript& script, const wchar_t* condition) {
  if (!condition || !*condition) return true;
  const CMapValueListLoan loan;
  CMapValueList& values = *loan;
  if (!CMapExpression::EvaluateList(script.CompileExpression(condition), values) || values.empty()) return false;
  return std::all_of(values.begin(), values.end(), [](const CMapValue& value) { return value.ToBool(); });
}

// The "?" is stripped in both cases, but it matters only for a plain value. An expression that
// fails to evaluate leaves the list empty. A value that cannot be read raises message 206 unless
// it is optional, and an undefined value is left out, so the list may be empty.
void CExportProps::EvaluateSource(CMapScript& script, CMappedPropertySource& source, CMapValueList& values) {
  const wchar_t* text = source.Expression();
  const bool optional = TakeOptionalMark(text);
  if (source.IsExpression()) {
    if (!CMapExpression::EvaluateList(script.CompileExpression(text), values)) values.clear();
    return;
  }
  CMapValue value;
  if (!GetValue(text, value) && !optional) script.RunContext().ShowMessage(kError, nullptr, 206, text);
  if (!value.IsUndefined()) values.push_back(value);
}
