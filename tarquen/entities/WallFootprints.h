// Whether an imported standard wall is made a host standard wall or keeps its body's outline
// (WallImport.cpp).
//
// A host standard wall is its axis swept across by the band of its layers, cut at its ends by the
// planes its connections give, or, where none gives one, bounded by the file's body (a shrink
// wrapper). That is the wall of the file where it draws the body's own footprint: a body of mitred
// ends the connections cut alike, or one the band covers and the wrapper bounds. A body of another
// outline (a notch where another wall meets it, ends beyond or short of the axis or of where its
// connections cut it) that lies within its layers' band, run along the axis as far as the body
// reaches, is that band bounded by the body, its connections' planes left aside: the wall keeps its
// outline and its layers. Only a body off its layers (a band shifted from the axis, a body wider than
// its layers) keeps its outline alone and is not made a standard wall.
//
//   footprints                                         wrapped   made
//   the same                                           either    standard wall
//   the body's inside the standard wall's              yes       standard wall
//   the body's inside the band along the body          either    standard wall bounded by its body
//   any other                                          either    the body's outline
#pragma once

#include <vector>

#include <hsa/geomtypes.h>

namespace wallimport {

enum class WallBodyRoad : int { kStandard, kBounded, kOutline };

struct WallFootprints {
  std::vector<DPoint2d> outline;            // the body's profile in plan, in its order
  std::vector<DPoint2d> standard;           // the band cut by the end planes, counter-clockwise (convex)
  std::vector<DPoint2d> band;               // the band along the body's whole reach on the axis, no end planes
  DPoint2d reachFrom{0, 0}, reachTo{0, 0};  // the axis run as far as the body reaches along it
  bool wrapped = false;                     // the body bounds the standard wall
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

// The distance of two points in plan.
double PlanDistance(const DPoint2d& a, const DPoint2d& b);
// The points of a closed loop, each once: repeated points (within `tolerance`) and its closing point
// left out.
std::vector<DPoint2d> DistinctPoints(const std::vector<DPoint2d>& loop, double tolerance);

}  // namespace wallimport
