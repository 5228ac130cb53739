/*
 * Gives the site elevation as the geographic elevation of the model's origin, scaled by
 * UorsPerMetre, and no value without a model, coordinate system or conversion.
 */
#include <hostdata/Site.h>

#include <hostdata/Units.h>

#include <hsa/core/model.h>
#include <hsa/gcs/gcs.h>

namespace hostdata {

std::optional<double> SiteElevation(PlxModelRef* model) {
  const PlxGCSPtr gcs = model ? PlxGCS::FromModel(model, true) : nullptr;
  GeoPoint origin;
  if (!gcs || gcs->LatLongFromCartesian2D(DPoint2d{0, 0}, origin) != HSA_SUCCESS) return std::nullopt;
  return origin.elevation * UorsPerMetre(model);
}

}  // namespace hostdata
