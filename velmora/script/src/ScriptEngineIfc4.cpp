// The IFC4 library's answers to the script, its values and the units: the
// script, units and options of the current export context.
#include <velmora/script/ScriptEngine.h>

#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportOptions.h>
#include <velmora/script/MapScript.h>
#include <velmora/script/ProjectUnits.h>

// Reset first, so that without a current context or its units the caller gets default scales and
// false rather than stale values.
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

// Any nonzero value of the option counts as true.
bool ScriptEngine_AreaVolumeInSquareMetres() { return CExportOptions::FixAreaUnitsToM2() != 0; }

// Null when no export context is current.
CMapScript* ScriptEngine_CurrentScript() {
  const CExportContext* context = CExportContext::GetCurrent();
  return context ? context->Script() : nullptr;
}

// With no current context or no options, every property set is allowed; otherwise the options
// decide for the name and object.
bool ScriptEngine_IsPropertySetAllowed(const wchar_t* name, const RoseObject* object) {
  const CExportContext* context = CExportContext::GetCurrent();
  const CExportOptions* options = context ? context->Options() : nullptr;
  return !options || options->IsPropertySetAllowed(name, object);
}
