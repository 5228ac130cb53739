// Layers of a body read from a file (LayeredBodies.cpp).
#pragma once

#include <tarquen/EntityTypes.h>

namespace ifc2x3 {
class IfcMaterialLayerSetUsage;
}  // namespace ifc2x3

// Replaces the list by one recipe per layer of the usage cut from its first recipe (an extrusion in
// the element's frame) along its sweep, when the sweep runs along the usage's axis and the layers
// fill the body; otherwise by that recipe whole, of the first layer's material.
VNTarquenResult LayerSetUsage_sliceAlongSweep(ifc2x3::IfcMaterialLayerSetUsage* usage, vnformrecipelist** recipes,
                                              const vnwstring* className, double scale);
// Leaves out the recipes whose features take their whole body away (a layer clipped off), unless
// none would be left.
void RecipeList_dropCutAway(vnformrecipelist** recipes);
