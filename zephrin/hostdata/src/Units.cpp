/*
 * Gives the model's UORs per metre, or kDefaultUorsPerMetre for no model, a failed read, or a
 * zero, negative, NaN or infinite value.
 */
#include <hostdata/Units.h>

#include <cmath>

#include <hsa/core/model.h>

namespace hostdata {

double UorsPerMetre(PlxModelRef* model) {
  double uors = 0.0;
  if (!model || hsaVNModelRef_getUORsPerMeter(model, &uors) != HSA_SUCCESS || !(uors > 0.0) || !std::isfinite(uors))
    return kDefaultUorsPerMetre;
  return uors;
}

}  // namespace hostdata
