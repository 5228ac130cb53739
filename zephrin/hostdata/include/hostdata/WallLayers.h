// The gaps between neighbouring layers of a wall, as both engines close them, so that one wall gives
// one layer set in either schema.
#pragma once

#include <string>

namespace hostdata {

// Gaps narrower than this (host units) are slack of the model: the layer before them widens.
inline constexpr double kSmallLayerGap = 10.0;

enum class LayerGapFill : int { kNone, kWiden, kAirCavity };

// What closes a gap of `gap` host units after a layer of floor kind `floorKind`: nothing for a gap of
// at most the engine's tolerance; the layer widened for one narrower than kSmallLayerGap; an
// air-cavity layer where the layer's kind holds cavities (HoldsAirCavities); else nothing.
LayerGapFill FillOfLayerGap(double gap, double tolerance, int floorKind);

// The part name of an air-cavity layer: the catalogue's text.
std::wstring AirCavityName();

}  // namespace hostdata
