#pragma once
// Colour of a named rendering material as the exported helpers see it.

#include <hsa/geomtypes.h>

class PlxModelRef;

namespace Corvane::IFC::detail {

// The base colour of the material of that name known to the model: of the
// model's own palette first, then of a library's palette, then the first
// found. False without a model, without such a material, or when an enabled
// pattern map above 0.6 makes it colourless.
bool MaterialColour(const wchar_t* name, PlxModelRef* model, DPoint3d* rgb);

}  // namespace Corvane::IFC::detail
