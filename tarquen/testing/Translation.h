// A pure translation, the placement most fixtures move their elements by.
#pragma once

#include <hsa/geomtypes.h>

namespace tarquen::testing {

inline Transform Translation(double x, double y, double z) {
  Transform t = Transform::Identity();
  t.form3d[0][3] = x;
  t.form3d[1][3] = y;
  t.form3d[2][3] = z;
  return t;
}

inline Transform Translation(const DVec3d& by) { return Translation(by.x, by.y, by.z); }

}  // namespace tarquen::testing
