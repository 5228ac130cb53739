#include <hostdata/WallLayers.h>

#include <hostdata/Recipes.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

namespace hostdata {

LayerGapFill FillOfLayerGap(double gap, double tolerance, int floorKind) {
  if (!(gap > tolerance)) return LayerGapFill::kNone;
  if (gap < kSmallLayerGap) return LayerGapFill::kWiden;
  return HoldsAirCavities(floorKind) ? LayerGapFill::kAirCavity : LayerGapFill::kNone;
}

std::wstring AirCavityName() {
  CString name;
  Corvane::IFC::CMessageOut::Format(name, MSG_AIR_CAVITY);
  return name.GetString();
}

}  // namespace hostdata
