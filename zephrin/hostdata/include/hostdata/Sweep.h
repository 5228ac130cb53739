// The sweep of a form recipe as both engines read it: straight along a direction by a depth, or along
// the route of a path recipe (one line, one arc, or more). What each engine makes of it (and the
// tolerance that tells a circle from an ellipse) stays with the engine.
#pragma once

#include <hsa/core/owned.h>
#include <hsa/geom/brep.h>
#include <hsa/geomtypes.h>

struct vnformrecipe;

namespace hostdata {

// A straight sweep: direction as given (not normalised) and a depth that is never negative.
struct Straight {
  DVec3d direction{0, 0, 1};
  double depth = 0.0;
};

// A negative depth runs the other way: the direction is turned round and the depth made positive.
Straight Oriented(const DVec3d& direction, double depth);

// An arc whose two radii are closer than the engine's tolerance is a circle.
bool IsCircular(double radius, double secondRadius, double tolerance);

// One edge of a route: a line from start to end, or an arc (frame, two radii, angles in radians).
struct EdgeShape {
  enum Kind : int { kNone = 0, kLine = 1, kArc = 2 };
  Kind kind = kNone;
  DPoint3d start{}, end{};
  Transform frame;
  double radius = 0.0, secondRadius = 0.0, startAngle = 0.0, endAngle = 0.0;

  // A circular arc: its radii closer than the engine's tolerance.
  bool IsCircular(double tolerance) const;
};

EdgeShape ReadEdge(const vnbrepedge* edge);

// The route of a path recipe: the host's copy of the path (owned), its bodies and edges, and the
// shape of its edge when it has exactly one.
struct Route {
  hsa::Owned<hsaVNBrepList_free> path;
  int bodies = 0;
  int edges = 0;
  EdgeShape single;
};

// The route of a path recipe; left empty (no path) for any other recipe or when the host has none.
void ReadRoute(const vnformrecipe* recipe, Route& route);

}  // namespace hostdata
