// What the shape tests build from and measure: the host lists by the behaviours' own names, a swept
// block, and the volume of a brep list.
#pragma once

#include <gtest/gtest.h>
#include <hsa/geom/brep.h>
#include <stepkit/rose.h>

#include "engine/SweepDescriptor.h"
#include "entities/HostHandle.h"
#include "ifc2x3/IfcExtrudedAreaSolid.h"
#include "testing/Translation.h"

namespace tarquen::testing {

// A block x by y swept up by height from its corner at `at` (UOR), in the current design.
inline ifc2x3::IfcExtrudedAreaSolid* Block(double x, double y, double height, const DVec3d& at = {0, 0, 0}) {
  BrepList profile;
  EXPECT_EQ(hsaVNBrepList_constructRectangle(profile.Out(), x, y), 0);
  const Transform move = Translation(at);
  hsaVNBrepList_transform(profile, &move);
  SweepDescriptor sweep;
  const DVec3d up{0, 0, height};
  sweep.InitFromVector(&up);
  auto* solid = rose_cast<ifc2x3::IfcExtrudedAreaSolid>(sweep.CreateSweptSolid(profile));
  EXPECT_NE(solid, nullptr);
  return solid;
}

// The volume of the solids of a brep list; the test fails when it cannot be computed.
inline double BrepVolume(vnbreplist* breps) {
  double volume = 0.0, area = 0.0;
  DPoint3d centroid;
  EXPECT_EQ(hsaVNBrepList_getMassProperties(breps, &volume, &area, &centroid), 0);
  return volume;
}

}  // namespace tarquen::testing
