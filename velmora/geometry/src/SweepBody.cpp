/*
 * Describes the path a planar profile is swept along: a straight line, a circular or elliptic arc,
 * or a brep path list. It builds these paths from form recipes or edges. CSweepBody owns the
 * profile breps, the path and the features, and deletes whatever it replaces. Transform moves the
 * breps and the path together so they stay in one frame, and the list helpers transform or delete
 * whole lists of bodies.
 */
#include <velmora/geometry/SweepBody.h>

#include <cmath>
#include <memory>

#include <hsa/core/cvx.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/recipegen.h>
#include <hostdata/Sweep.h>
#include <ifc4/IfcBooleanClippingResult.h>
#include <velmora/geometry/ExportAccess.h>

#include "HostLists.h"

// Two straight paths merge only when their directions agree within point tolerance. Equal lengths
// merge with no change.
bool CSweepBodyPathLine::Merge(const CSweepBodyPath& other) {
  const auto* line = dynamic_cast<const CSweepBodyPathLine*>(&other);
  if (!line) return false;
  const double tolerance = vgeo::PointTolerance();
  if (!cvxDVec3d_equalTolerance(&direction, &line->direction, tolerance)) return false;
  if (std::fabs(length - line->length) <= tolerance) return true;
  // The longer sweep stands for both only where the clippings cut it back.
  if (!vgeo::IsClassAllowed(ifc4::IfcBooleanClippingResult::Domain())) return false;
  // Example: lengths 3 and 5 along one direction merge to length 5.
  length = std::max(length, line->length);
  return true;
}

CSweepBodyPathLine* CSweepBodyPathLine::OfHeight(const DVec3d& direction, double height) {
  // The direction is kept as the recipe gives it, not normalised.
  const hostdata::Straight sweep = hostdata::Oriented(direction, height);
  return new CSweepBodyPathLine(sweep.direction, sweep.depth);
}

// Only the direction is mapped, as a vector without translation, and the length is kept.
void CSweepBodyPathLine::Transform(const ::Transform& t) { direction = t.MultiplyVector(direction); }

void CSweepBodyPathArc::Transform(const ::Transform& t) { arcTransform = arcTransform * t; }

CSweepBodyPathBrep::~CSweepBodyPathBrep() {
  hsaVNBrepList_free(&m_copy);
  hsaVNBrepList_free(&m_source);
}

void CSweepBodyPathBrep::Transform(const ::Transform& t) {
  // The first transform copies the path list and points m_path at the copy, so the list the path
  // was built from is not moved here. If the copy fails, the transform is skipped.
  if (!m_copy) {
    if (hsaVNBrepList_duplicate(&m_copy, m_path) != HSA_SUCCESS || !m_copy) return;
    m_path = m_copy;
  }
  hsaVNBrepList_transform(m_copy, &t);
}

// Takes over the caller's brep list and nulls the caller's pointer, so the list is freed by this
// body.
CSweepBody::CSweepBody(vnbreplist*& breps, const wchar_t* name) : m_breps(breps), m_name(name) { breps = nullptr; }

CSweepBody::~CSweepBody() { Release(); }

void CSweepBody::SetPath(CSweepBodyPath* path) {
  // Setting the current path again must not delete it. Any other old path is deleted.
  if (path == m_path) return;
  delete m_path;
  m_path = path;
}

void CSweepBody::SetFeatures(IFeatures* features) {
  if (features == m_features) return;
  delete m_features;
  m_features = features;
}

void CSweepBody::Transform(const ::Transform& t) {
  if (m_breps) hsaVNBrepList_transform(m_breps, &t);
  if (m_path) m_path->Transform(t);
}

// Frees the breps, deletes the features and the path, and empties the name. The destructor runs
// this too.
void CSweepBody::Release() {
  hsaVNBrepList_free(&m_breps);
  SetFeatures(nullptr);
  SetPath(nullptr);
  m_name.Empty();
}

void SweepBodyList_Transform(SweepBodyList& list, const ::Transform& t) {
  for (CSweepBody* body : list)
    if (body) body->Transform(t);
}

void SweepBodyList_DeleteBodies(SweepBodyList& list) {
  for (CSweepBody* body : list) delete body;
  list.clear();
}

// Deletes the bodies, then the list, and nulls the caller's pointer. A null pointer is ignored.
void SweepBodyList_Clear(SweepBodyList*& list) {
  if (!list) return;
  SweepBodyList_DeleteBodies(*list);
  delete list;
  list = nullptr;
}

CSweepBodyPath* SweepBodyPath_FromFormRecipe(const vnformrecipe* recipe) {
  if (!recipe) return nullptr;
  return hsaVNFormRecipe_isPathRecipe(recipe) ? SweepBodyPath_FromPathRecipe(recipe)
                                              : SweepBodyPath_FromSweepRecipe(recipe);
}

CSweepBodyPath* SweepBodyPath_FromSweepRecipe(const vnformrecipe* recipe) {
  DVec3d direction{};
  double height = 0;
  if (hsaVNFormRecipe_getSweepDir(recipe, &direction) != HSA_SUCCESS ||
      hsaVNFormRecipe_getHeight(recipe, &height) != HSA_SUCCESS)
    return nullptr;
  return CSweepBodyPathLine::OfHeight(direction, height);
}

namespace {

CSweepBodyPath* FromEdgeShape(const hostdata::EdgeShape& edge) {
  const DPoint3d& start = edge.start;
  const DPoint3d& end = edge.end;
  switch (edge.kind) {
    case hostdata::EdgeShape::kLine:
      // A line becomes the vector from start to end. MakeLine returns null for one too short.
      return SweepBodyPath_MakeLine(DVec3d{end.x - start.x, end.y - start.y, end.z - start.z});
    case hostdata::EdgeShape::kArc:
      return SweepBodyPath_MakeArc(edge.frame, edge.radius, edge.secondRadius, edge.startAngle, edge.endAngle);
    default:
      return nullptr;
  }
}

}  // namespace

CSweepBodyPath* SweepBodyPath_FromPathRecipe(const vnformrecipe* recipe) {
  hostdata::Route route;
  hostdata::ReadRoute(recipe, route);
  if (!route.path) return nullptr;
  // A single line or arc edge becomes an analytic path. Anything else, including a line that
  // MakeLine rejects, falls back to a brep path that takes over route.path.
  if (route.edges == 1)
    if (CSweepBodyPath* single = FromEdgeShape(route.single)) return single;
  return new CSweepBodyPathBrep(route.path.Release(), true);
}

CSweepBodyPath* SweepBodyPath_FromEdge(const vnbrepedge* edge) { return FromEdgeShape(hostdata::ReadEdge(edge)); }

CSweepBodyPath* SweepBodyPath_MakeArc(const ::Transform& arcTransform, double radius, double secondRadius,
                                      double startAngle, double endAngle) {
  // Radii equal within point tolerance give a circular arc on the first radius, and anything else
  // gives an elliptic arc.
  if (!hostdata::IsCircular(radius, secondRadius, vgeo::PointTolerance()))
    return new CSweepBodyPathElliArc(arcTransform, radius, secondRadius, startAngle, endAngle);
  return new CSweepBodyPathArc(arcTransform, radius, startAngle, endAngle);
}

CSweepBodyPathLine* SweepBodyPath_MakeLine(const DVec3d& vector) {
  DVec3d direction = vector;
  const double length = direction.Normalize();
  // The negated test also rejects a NaN length. Example: (3,4,0) gives direction (0.6,0.8,0) and
  // length 5.
  if (!(length > vgeo::PointTolerance())) return nullptr;
  return new CSweepBodyPathLine(direction, length);
}
