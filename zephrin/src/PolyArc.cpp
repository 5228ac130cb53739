/*
 * Approximates a chain of curve elements by a point list in which lines add two points and arcs
 * add three, with m_markers holding the index of each arc's first point. Each element is converted
 * to a B-spline, stroked at a parameter step, and each span between strokes is fitted by a biarc
 * or else kept as a straight line. approximate repeats this with a changing step until the largest
 * squared distance from the points to the element settles near a target. The plane, start tangent
 * and profile transform are read from the stored points and markers afterwards.
 */
#include <zephrin/PolyArc.h>

#include <climits>
#include <cmath>
#include <utility>

#include <hsa/core/bspline.h>
#include <hsa/core/cvx.h>
#include <hsa/core/element.h>
#include <hsa/framework/types.h>
#include <hsa/geom/brep.h>

#include "BiArc.h"

namespace Corvane::IFC {

namespace {

// Returned by ApproximateChain when no element reported an error yet no point was produced, so
// approximate ends with a non-zero status.
constexpr int kNothingProduced = 13;

using Points = std::vector<DPoint3d>;
using Markers = std::vector<uint64_t>;

// A line adds both end points and no marker, so consecutive segments repeat their shared point.
void AddLine(Points& points, const DPoint3d& start, const DPoint3d& end) {
  points.push_back(start);
  points.push_back(end);
}

// The marker stores the index of start, so that arc is points[m], points[m+1], points[m+2]. A
// colinear triple becomes a line without a marker.
void AddArcOrLine(Points& points, Markers& markers, const DPoint3d& start, const DPoint3d& middle,
                  const DPoint3d& end) {
  const DPoint3d three[3] = {start, middle, end};
  if (cvxGeom_isUnorderedDPoint3dArrayColinear(three, 3, fc_epsilon)) {
    AddLine(points, start, end);
    return;
  }
  markers.push_back(points.size());
  points.push_back(start);
  points.push_back(middle);
  points.push_back(end);
}

// Null and unconvertible elements give 0, element types 3 and 4 give HSA_ERROR, and so does an
// element that hsaArc_extract accepts when its two axes differ by less than pointTolerance.
int ApproximateElement(Points& points, Markers& markers, double step, double pointTolerance,
                       const KCElementDescr* element) {
  if (!element) return 0;
  const int type = element->el.type;
  if (type == 3 || type == 4) return HSA_ERROR;
  double axis1 = 0, axis2 = 0;
  if (hsaArc_extract(nullptr, nullptr, nullptr, &axis1, &axis2, nullptr, nullptr, nullptr, nullptr, &element->el) ==
          HSA_SUCCESS &&
      std::fabs(axis1 - axis2) < pointTolerance)
    return HSA_ERROR;
  // Types 12 and 14 are walked through their component list, and the components' statuses are
  // summed.
  if (type == 12 || type == 14) {
    int sum = 0;
    for (const KCElementDescr* c = element->components; c; c = c->next)
      sum += ApproximateElement(points, markers, step, pointTolerance, c);
    return sum;
  }

  KCBsplineCurve curve;
  if (hsaBspline_convertToCurve(&curve, &element->el) != HSA_SUCCESS) return 0;
  double* u = nullptr;
  int n = 0;
  // Each consecutive pair of stroke parameters u[i-1], u[i] is one span, so n parameters give n-1
  // spans.
  if (hsaBspline_strokeCurveToPoints(&u, &n, &curve, step) == HSA_SUCCESS && u) {
    for (int i = 1; i < n; ++i) {
      DPoint3d p, q, tp, tq;
      // A span whose end cannot be evaluated or is not finite is skipped and leaves a gap in the
      // points.
      if (bspcurv_evaluateCurvePoint(&p, &tp, &curve, u[i - 1]) != HSA_SUCCESS ||
          bspcurv_evaluateCurvePoint(&q, &tq, &curve, u[i]) != HSA_SUCCESS || !p.IsFinite() || !q.IsFinite())
        continue;
      DPoint3d five[5];
      // The five points are first arc start, middle and joint, then second arc middle and end;
      // five[2] is shared by both arcs.
      if (detail::BiArc(p, q, DVec3d{tp.x, tp.y, tp.z}, DVec3d{tq.x, tq.y, tq.z}, pointTolerance, five)) {
        AddArcOrLine(points, markers, five[0], five[1], five[2]);
        AddArcOrLine(points, markers, five[2], five[3], five[4]);
      } else {
        AddLine(points, p, q);
      }
    }
  }
  // Freed after the loop, whether or not stroking succeeded.
  dlmSystem_hsaFree(u);
  bspcurv_freeCurve(&curve);
  return 0;
}

// Appends to the caller's vectors, so approximate passes fresh vectors on every retry. The
// statuses of the elements are summed.
int ApproximateChain(Points& points, Markers& markers, double step, double pointTolerance,
                     const KCElementDescr* element) {
  int sum = 0;
  for (const KCElementDescr* e = element; e; e = e->next)
    sum += ApproximateElement(points, markers, step, pointTolerance, e);
  return sum == 0 && points.empty() ? kNothingProduced : sum;
}

// Returns 0 for an empty list. A point whose closest-point query fails is left out of the maximum.
double MaxSquaredDeviation(const Points& points, const KCElementDescr* element, double tolerance) {
  double worst = 0.0;
  for (const DPoint3d& p : points) {
    DPoint3d closest;
    double distance = 0;
    if (hsaElmdscr_distanceAtPoint(element, &p, tolerance * 0.5, &closest, &distance) == HSA_SUCCESS)
      worst = std::max(worst, p.DistanceSquared(closest));
  }
  return worst;
}

}  // namespace

int CPolyArc::approximate(const KCElementDescr* element, double tolerance, double pointTolerance) {
  DRange3d range;
  if (element && hsaElmdscr_computeRange(&range.low, &range.high, element) != HSA_SUCCESS) range = DRange3d::Empty();
  // With a range diagonal of 2000, for example, the largest step is 100, and the step is never
  // allowed above it.
  const double maxStep = range.DiagonalDistance() / 20.0;
  double step = maxStep;
  // The target is compared with squared distances, so tolerance 10 gives a target of 50, a
  // distance of about 7.07.
  const double target = tolerance * tolerance * 0.5;

  if (const int status = ApproximateChain(m_points, m_markers, step, pointTolerance, element)) return status;
  double dev = MaxSquaredDeviation(m_points, element, tolerance);

  bool refining = dev > target;
  // A first result between half the target and the target is kept. With target 50, a deviation of
  // 30 returns at once, while 20 starts coarsening.
  if (!refining && 2.0 * dev > target) return 0;
  // Halve or double the step until the deviation crosses the target, then
  // turn with a shrinking factor (2, 2^1/2, 2^1/4, ...).
  const int limit = refining ? 5 : 4;
  double factor = 2.0;
  for (int changes = 0;;) {
    // Each pass replaces the members only when the chain succeeds. A failing chain or a step
    // outside [1, maxStep] returns 0 and keeps the last result, which may lie on either side of
    // the target.
    while (refining ? dev > target : dev < target) {
      step = refining ? step / factor : step * factor;
      if (step > maxStep || step < 1.0) return 0;
      Points points;
      Markers markers;
      if (ApproximateChain(points, markers, step, pointTolerance, element) != 0) return 0;
      m_points = std::move(points);
      m_markers = std::move(markers);
      dev = MaxSquaredDeviation(m_points, element, tolerance);
    }
    // The factor goes 2, about 1.414, about 1.189, and the direction flips each time, so the step
    // closes in on the crossing.
    factor = std::sqrt(factor);
    refining = !refining;
    if (++changes >= limit) return 0;
  }
}

int CPolyArc::approximate(const vnbrep* brep, double tolerance, double pointTolerance) {
  KCElementDescr* wire = nullptr;
  // The wire is freed on failure as well as after use.
  if (const int status = hsaVNBrep_getElmdscrWire(brep, &wire)) {
    hsaElmdscr_freeAll(&wire);
    return status;
  }
  const int status = approximate(wire, tolerance, pointTolerance);
  hsaElmdscr_freeAll(&wire);
  return status;
}

int CPolyArc::approximate(const vnbreplist* breps, double tolerance, double pointTolerance) {
  KCElementDescr* wire = nullptr;
  if (const int status = hsaVNBrepList_getElmdscrWire(breps, &wire)) {
    hsaElmdscr_freeAll(&wire);
    return status;
  }
  const int status = approximate(wire, tolerance, pointTolerance);
  hsaElmdscr_freeAll(&wire);
  return status;
}

// Every stored point, arc points included, becomes a vertex of one polygon, and the plane of the
// first polygon is returned. The count is passed as int, hence the INT_MAX guard.
int CPolyArc::getCurvePlane(vnplane& plane) const {
  if (m_points.size() > static_cast<size_t>(INT_MAX)) return HSA_ERROR;
  vnpolylist* list = nullptr;
  int status = hsaVNPolyList_construct(&list, m_points.data(), static_cast<int>(m_points.size()));
  if (status == HSA_SUCCESS) {
    const vnpoly* polygon = hsaVNPolyList_getPoly(list, 0);
    status = polygon ? hsaVNPoly_getPlane(polygon, &plane) : HSA_ERROR;
  }
  hsaVNPolyList_free(&list);
  return status;
}

int CPolyArc::getStartTangent(DVec3d& tangent) const {
  // When the first arc starts at index 0, the tangent is taken from the arc through the first
  // three points. For a non-negative sweep it is (-sin, cos, 0) at the start angle, for example
  // (0, 1, 0) at angle 0, and it is reversed for a negative sweep before being rotated into world
  // space.
  if (!m_markers.empty() && m_markers.front() == 0 && m_points.size() > 2) {
    KCElementDescr* arc = nullptr;
    double start = 0, sweep = 0;
    RotMatrix rotation;
    const bool made = hsaArc_createByPoints(&arc, &m_points[0], &m_points[1], &m_points[2], nullptr) == HSA_SUCCESS &&
                      hsaArc_extract(nullptr, &start, &sweep, nullptr, nullptr, &rotation, nullptr, nullptr, nullptr,
                                     &arc->el) == HSA_SUCCESS;
    hsaElmdscr_freeAll(&arc);
    if (made) {
      DPoint3d t =
          sweep < 0 ? DPoint3d{std::sin(start), -std::cos(start), 0} : DPoint3d{-std::sin(start), std::cos(start), 0};
      rotation.multiply(t);
      tangent = {t.x, t.y, t.z};
      return 0;
    }
  }
  // Otherwise the direction from the first point to the second is used. The negated comparison
  // also rejects a NaN length.
  if (m_points.size() < 2) return HSA_ERROR;
  const DPoint3d& a = m_points[0];
  const DPoint3d& b = m_points[1];
  tangent = {b.x - a.x, b.y - a.y, b.z - a.z};
  if (!(tangent.Normalize() >= 1e-8)) return HSA_ERROR;
  return 0;
}

int CPolyArc::getTransformToSurfaceCurveSweptAreaProfilePlane(Transform& transform, const vnplane& surface) const {
  DVec3d t;
  if (const int status = getStartTangent(t)) return status;
  const DVec3d& n = surface.normal;
  // The cross product t × n, so the frame has the surface normal, t × n and the tangent as its
  // three axis vectors.
  const DVec3d y{t.y * n.z - t.z * n.y, t.z * n.x - t.x * n.z, t.x * n.y - t.y * n.x};
  Transform frame;
  frame.InitFromOriginAndVectors(m_points.front(), n, y, t);
  // The inverse maps world coordinates into the frame anchored at the first point.
  return transform.InverseOf(frame) ? 0 : HSA_ERROR;
}

}  // namespace Corvane::IFC
