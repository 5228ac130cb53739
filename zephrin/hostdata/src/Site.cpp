#include <hostdata/Site.h>

#include <hsa/core/model.h>
#include <hsa/gcs/gcs.h>

namespace hostdata {

std::optional<double> SiteElevation(PlxModelRef* model) {
  const PlxGCSPtr gcs = model ? PlxGCS::FromModel(model, true) : nullptr;
  GeoPoint origin;
  double uorPerMetre = 0.0;
  if (!gcs || gcs->LatLongFromCartesian2D(DPoint2d{0, 0}, origin) != HSA_SUCCESS ||
      hsaVNModelRef_getUORsPerMeter(model, &uorPerMetre) != HSA_SUCCESS || !(uorPerMetre > 0.0))
    return std::nullopt;
  return origin.elevation * uorPerMetre;
}

}  // namespace hostdata
