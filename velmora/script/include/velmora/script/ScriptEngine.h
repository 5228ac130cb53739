#pragma once
// What the script values and the project units ask of the engine that builds
// them. The IFC4 library answers from its current export context
// (src/ScriptEngineIfc4.cpp); the IFC2x3 library, which compiles the same
// sources, defines these functions from its own model instead.

#include <velmora/script/ScriptApi.h>

// The factors from host units of resolution to the file's length, area and
// volume units; false (factors 1.0) outside an export.
struct ScriptEngineScales {
  double length = 1.0;
  double area = 1.0;
  double volume = 1.0;
};
VELMORA_SCRIPT_API bool ScriptEngine_GetScales(ScriptEngineScales& out);

// True when areas and volumes are written in square and cubic metres whatever
// the project length unit.
VELMORA_SCRIPT_API bool ScriptEngine_AreaVolumeInSquareMetres();
