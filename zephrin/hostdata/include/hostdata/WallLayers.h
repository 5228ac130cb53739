// The gaps between neighbouring layers of a wall and how each engine closes them.
//
// The two engines close gaps by rules of their own, on purpose. The IFC2x3 engine writes a compound
// wall as one standard-case wall whose layer set must account for every part of the thickness: each
// gap it can measure becomes a cavity leaf under a fixed name, whatever the leaf before it, so the
// layer set of a wall written again stays the one readers of those files already know. The IFC4
// export writes layers as parts of their own: a gap too narrow to be a cavity is slack of the model
// and widens the layer before it, a wider one is a cavity only behind a kind of layer that holds one,
// and the cavity is named in the catalogue's language.
#pragma once

#include <string>

namespace hostdata {

enum class LayerGapRule : int {
  kLeaves,  // the IFC2x3 engine's compound-wall leaves
  kLayers,  // the IFC4 export's layers
};

// Gaps narrower than this (host units) are slack of the model under kLayers: the layer before widens.
inline constexpr double kSmallLayerGap = 10.0;

enum class LayerGapFill : int { kNone, kWiden, kAirCavity };

// What closes a gap of `gap` host units after a layer of floor kind `floorKind`: nothing for a gap of
// at most the engine's tolerance. Beyond it, under kLeaves an air-cavity leaf; under kLayers the layer
// widened for a gap narrower than kSmallLayerGap, an air-cavity layer where the layer's kind holds
// cavities (HoldsAirCavities), else nothing.
LayerGapFill FillOfLayerGap(LayerGapRule rule, double gap, double tolerance, int floorKind);

// The part name of an air-cavity layer: fixed text under kLeaves, the catalogue's under kLayers.
std::wstring AirCavityName(LayerGapRule rule);

}  // namespace hostdata
