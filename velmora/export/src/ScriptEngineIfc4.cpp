// The IFC4 library's answers to the script, its values and the units: the
// script, units and options of the current export context.
#include <velmora/script/ScriptEngine.h>

#include <ifc4/IfcOwnerHistory.h>
#include <ifc4/IfcProperty.h>
#include <ifc4/IfcRoot.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportOptions.h>
#include <velmora/export/GlobalIdGenerator.h>
#include <velmora/step/IfcInstances.h>
#include <velmora/export/PropertyValues.h>
#include <velmora/script/MapScript.h>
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

CMapScript* ScriptEngine_CurrentScript() {
  const CExportContext* context = CExportContext::GetCurrent();
  return context ? context->Script() : nullptr;
}

bool ScriptEngine_IsPropertySetAllowed(const wchar_t* name, const RoseObject* object) {
  const CExportContext* context = CExportContext::GetCurrent();
  const CExportOptions* options = context ? context->Options() : nullptr;
  return !options || options->IsPropertySetAllowed(name, object);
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
