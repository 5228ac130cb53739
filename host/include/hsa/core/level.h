#pragma once
// Levels, colour tables, line styles, active symbology.
#include <hsa/core/status.h>
#include <hsa/geomtypes.h>
#include <cstdint>

class PlxModelRef;

// Line styles: 0 continuous, 1 dotted, 2 dashed, 3 dash-dot, 4 short dash, 5 dash-dot-dot,
// 6 chain double dash, 7 chain, -1 by level; weights 0-31.
inline constexpr int HSA_STYLE_BYLEVEL = -1;
inline constexpr int HSA_COLOUR_BYLEVEL = -1;

// HSA_ERROR and an empty buffer for an unknown level.
HSA_HOST_API StatusInt hsaLevel_getName(PlxModelRef* model, uint32_t level, wchar_t* buffer, int size);
HSA_HOST_API StatusInt hsaLevel_getDisplay(bool* displayed, PlxModelRef* model, uint32_t level);
// The level's colour (what colour -1 means); 0 for an unknown level.
HSA_HOST_API int hsaLevel_getElementColor(PlxModelRef* model, uint32_t level);
HSA_HOST_API StatusInt hsaLevel_getIdByName(PlxModelRef* model, const wchar_t* name, uint32_t* level);
// Creates a level with the next free id (HSA_ERROR when the name exists or is invalid).
HSA_HOST_API StatusInt hsaLevel_create(PlxModelRef* model, const wchar_t* name, uint32_t* level);
// False when empty or holding a control character or one of \ / : * ? " < > | ,
HSA_HOST_API bool hsaLevelName_hasValidCharacters(const wchar_t* name);
// Replaces each invalid character by "_"; answers how many were replaced.
HSA_HOST_API int hsaLevelName_replaceInvalidCharacters(wchar_t* name);

// Colour index 0-255 of the model's table (the host's default table with the file's overrides).
HSA_HOST_API StatusInt hsaColor_elementColorToRGB(RgbColorDef* rgb, void* table, PlxModelRef* model, int colour,
                                                  int = 0);
HSA_HOST_API StatusInt hsaColor_elementColorToRGB(int colour, PlxModelRef* model, RgbColorDef* rgb, void* palette,
                                                  bool);
// Exact match, else the nearest (squared distance, lowest index on ties).
HSA_HOST_API int hsaColor_elementColorFromRGB(PlxModelRef* model, const RgbColorDef* rgb);
HSA_HOST_API int hsaColor_elementColorFromRGB(int red, int green, int blue, PlxModelRef* model);

// Active symbology of the session (design file "session.active").
HSA_HOST_API uint32_t hsaActive_getLevel();
HSA_HOST_API int hsaActive_getColor();
HSA_HOST_API int hsaActive_getStyle();
HSA_HOST_API int hsaActive_getWeight();
