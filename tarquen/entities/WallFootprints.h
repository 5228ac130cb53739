// Whether an imported standard wall is made a host standard wall or keeps its body's outline
// (WallImport.cpp).
//
// A host standard wall is its axis swept across by the band of its layers, cut at its ends by the
// planes its connections give, or, where none gives one, bounded by the file's body (a shrink
// wrapper). That is the wall of the file only where it draws the body's own footprint: a body of
// mitred ends the connections cut alike, or one the band covers and the wrapper bounds. A body of
// any other outline (a notch where another wall meets it, ends beyond or short of the axis, a band
// shifted from it) keeps that outline and is not made a standard wall.
//
//   footprints                                    wrapped   made
//   the same                                      either    standard wall
//   the body's inside the standard wall's         yes       standard wall
//   any other                                     either    the body's outline
#pragma once

#include <vector>

#include <hsa/geomtypes.h>

namespace wallimport {

enum class WallBodyRoad : int { kStandard, kOutline };

struct WallFootprints {
  std::vector<DPoint2d> outline;   // the body's profile in plan, in its order
  std::vector<DPoint2d> standard;  // the band cut by the end planes, counter-clockwise (convex)
  bool wrapped = false;            // the body bounds the standard wall
};

// The road of the wall by its footprints; points within `tolerance` (host units) are one.
WallBodyRoad RoadOfWallBody(const WallFootprints& footprints, double tolerance);

// The band from `low` to `high` across the axis from `start` to `end` (left of it positive), cut by
// each plane's trace (a point and a normal in plan, keeping the side the normal points to).
struct PlanTrace {
  DPoint2d origin, normal;
};
std::vector<DPoint2d> StandardFootprint(const DPoint2d& start, const DPoint2d& end, double low, double high,
                                        const std::vector<PlanTrace>& ends);

}  // namespace wallimport
