/*
 * Decides how a gap between wall layers is filled: none up to the tolerance, and an air cavity
 * under the leaves rule. Otherwise a gap below kSmallLayerGap widens a layer, and a larger one is
 * a cavity only where the floor kind holds air cavities.
 */
#include <hostdata/WallLayers.h>

#include <hostdata/Recipes.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

namespace hostdata {

LayerGapFill FillOfLayerGap(LayerGapRule rule, double gap, double tolerance, int floorKind) {
  // Written as a negation so that a NaN gap also gets no fill.
  if (!(gap > tolerance)) return LayerGapFill::kNone;
  if (rule == LayerGapRule::kLeaves) return LayerGapFill::kAirCavity;
  if (gap < kSmallLayerGap) return LayerGapFill::kWiden;
  return HoldsAirCavities(floorKind) ? LayerGapFill::kAirCavity : LayerGapFill::kNone;
}

std::wstring AirCavityName(LayerGapRule rule) {
  if (rule == LayerGapRule::kLeaves) return L"Air Cavity";
  CString name;
  Corvane::IFC::CMessageOut::Format(name, MSG_AIR_CAVITY);
  return name.GetString();
}

}  // namespace hostdata
