// The IFC4 library's answers to the script values and units: the units and
// options of the current export context.
#include <velmora/script/ScriptEngine.h>

#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportOptions.h>
#include <velmora/script/ProjectUnits.h>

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
