#pragma once
// Approximation of a host curve by a chain of straight pieces and three-point
// circular arcs within a deviation tolerance (bi-arcs fitted between the
// points of a stroked B-spline).

#include <cstdint>
#include <vector>

#include <hsa/geomtypes.h>

struct KCElementDescr;
struct vnbrep;
struct vnbreplist;
struct vnplane;

namespace Corvane::IFC {

class CPolyArc {
 public:
  // Points in curve order (host units). Consecutive pieces share their end
  // points, so each junction appears twice.
  std::vector<DPoint3d> m_points;
  // Index in m_points of the first point of each arc (start, middle, end);
  // points not covered by an arc are joined by straight lines.
  std::vector<uint64_t> m_markers;

  CPolyArc() = default;
  CPolyArc(const CPolyArc& other) = default;
  CPolyArc(CPolyArc&& other) noexcept = default;
  CPolyArc& operator=(const CPolyArc& other) = default;
  CPolyArc& operator=(CPolyArc&& other) noexcept {
    m_points.swap(other.m_points);
    m_markers.swap(other.m_markers);
    return *this;
  }
  ~CPolyArc() = default;

  // Appends the approximation of the element chain. tolerance: the largest
  // deviation wanted; pointTolerance: the length below which values are
  // equal. 0 success; 32768 the chain holds a line, line string or circular
  // arc; 13 nothing produced; otherwise the sum of the pieces' codes.
  int approximate(const KCElementDescr* element, double tolerance, double pointTolerance);
  // The same for the wire of a framework B-rep or B-rep list (the host's
  // status when it has none).
  int approximate(const vnbrep* brep, double tolerance, double pointTolerance);
  int approximate(const vnbreplist* breps, double tolerance, double pointTolerance);

  // The plane of the points (the host's plane of them as one polygon); 0 or
  // the status of the failing host call.
  int getCurvePlane(vnplane& plane) const;

  // The world-to-profile transform of a swept profile at the curve start:
  // origin the first point, x the surface normal, z the start tangent.
  int getTransformToSurfaceCurveSweptAreaProfilePlane(Transform& transform, const vnplane& surface) const;

 private:
  int getStartTangent(DVec3d& tangent) const;
};

}  // namespace Corvane::IFC
