/*
 * Reads sweep geometry from host recipes: straight sweeps with their depth made non-negative,
 * edges as line or arc shapes, and the route of a path recipe. ReadRoute first resets the whole
 * Route, then fills the owned path copy, its body count and edge count, and the edge shape only
 * for a one-edge route.
 */
#include <hostdata/Sweep.h>

#include <cmath>

#include <hsa/framework/forms.h>
#include <hsa/geom/recipegen.h>

namespace hostdata {

Straight Oriented(const DVec3d& direction, double depth) {
  // A negative depth flips the direction: (0,0,1) with depth -3 becomes (0,0,-1) with depth 3.
  if (depth < 0) return Straight{DVec3d{-direction.x, -direction.y, -direction.z}, -depth};
  return Straight{direction, depth};
}

bool IsCircular(double radius, double secondRadius, double tolerance) {
  // Strictly less than, so radii that differ by exactly the tolerance are not circular.
  return std::fabs(radius - secondRadius) < tolerance;
}

bool EdgeShape::IsCircular(double tolerance) const { return hostdata::IsCircular(radius, secondRadius, tolerance); }

EdgeShape ReadEdge(const vnbrepedge* edge) {
  EdgeShape shape;
  if (!edge) return shape;
  // Line is tried before arc, and an edge that is neither keeps the default shape.
  if (hsaVNBrepEdge_getLineParameters(edge, &shape.start, &shape.end) == HSA_SUCCESS) {
    shape.kind = EdgeShape::kLine;
  } else if (hsaVNBrepEdge_getArcParameters(edge, &shape.frame, &shape.radius, &shape.secondRadius, &shape.startAngle,
                                            &shape.endAngle) == HSA_SUCCESS) {
    shape.kind = EdgeShape::kArc;
  }
  return shape;
}

void ReadRoute(const vnformrecipe* recipe, Route& route) {
  route.path.Out();
  // Cleared up front so that every early return below leaves an empty route.
  route.bodies = route.edges = 0;
  route.single = EdgeShape();
  if (!recipe || !hsaVNFormRecipe_isPathRecipe(recipe)) return;
  // The host hands out a copy of the path.
  if (hsaVNFormRecipePath_getPath(recipe, route.path.Out()) != HSA_SUCCESS || !route.path) {
    route.path.Out();
    return;
  }
  route.bodies = hsaVNBrepList_getCount(route.path);
  hsa::Owned<hsaVNBrepEdgeList_free> edges;
  if (hsaVNBrepList_getEdges(route.path, edges.Out()) != HSA_SUCCESS || !edges) return;
  route.edges = hsaVNBrepEdgeList_getCount(edges);
  // Only a route of exactly one edge records that edge; with more, single stays default.
  if (route.edges == 1) route.single = ReadEdge(hsaVNBrepEdgeList_getBrepEdge(edges, 0));
}

}  // namespace hostdata
