// Whether an imported standard wall on an arc axis is made a host arc wall, and how far along its arc
// it runs (ArcWallImport.cpp): the sibling of WallFootprints.h for curved walls.
//
// A host arc wall is the band of its layers, between two circles about its axis' centre, swept from
// one radial end to the other. Its connections give it no end planes (their lines are read for
// straight walls) and no body of the file bounds it: both exports write the band as it runs. So it is
// the wall of the file only where the body's footprint is that band, its arcs stroked within the chord
// tolerance: every edge a chord of one of the two circles or a radial end. The band may stop short of
// the axis' ends or run beyond them (where another wall owns the corner): the wall runs as far as its
// body does. Any other footprint (a body off its layers, an end mitred or notched) keeps its outline
// alone, as a straight wall's does.
//
//   the axis    the body's footprint                                    made
//   an arc      the band from one radial end to the other               arc wall over the body's reach
//   a circle    the ring between the two circles                        ring wall
//   either      any other                                               the body's outline
#pragma once

#include <vector>

#include <hsa/geomtypes.h>

namespace wallimport {

// Plan values in the wall's frame, lengths in host units, angles in radians.
struct ArcWallFootprints {
  std::vector<DPoint2d> outline;  // the body's profile in plan, its arcs stroked
  std::vector<DPoint2d> hole;     // the profile's one hole, if any
  DPoint2d centre{0, 0};          // the axis': a circle about the centre from the start angle (from x) by the
  double radius = 0.0;            // sweep, counter-clockwise positive, a full turn 2 pi
  double start = 0.0;
  double sweep = 0.0;
  double low = 0.0, high = 0.0;  // the layers' faces across the axis, left of it positive
};

struct ArcWallRoad {
  bool standard = false;        // a host arc wall, else the body's outline
  double from = 0.0, to = 0.0;  // its reach: angles along the axis from its start, in the axis' sense
};

// The road of the wall by its footprint; points within `tolerance` of each other are one, an edge
// whose midpoint lies within `chord` of its circle is a chord of it (host units).
ArcWallRoad RoadOfArcWallBody(const ArcWallFootprints& footprints, double tolerance, double chord);

}  // namespace wallimport
