// A range from its two corners, for the table tests of rules on plain ranges.
#pragma once

#include <hsa/geomtypes.h>

namespace hostdata::testing {

inline DRange3d Box(double x0, double y0, double z0, double x1, double y1, double z1) {
  DRange3d r;
  r.low = {x0, y0, z0};
  r.high = {x1, y1, z1};
  return r;
}

}  // namespace hostdata::testing
