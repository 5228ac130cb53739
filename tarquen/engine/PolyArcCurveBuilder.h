// One IFC curve from a chain of points with three-point arcs: polylines
// between the arcs, trimmed circles for the arcs, joined in a composite curve
// when there is more than one piece.
#pragma once

#include <cstddef>

namespace Corvane::IFC {
class CPolyArc;
}
namespace ifc2x3 {
class IfcCurve;
}

class PolyArcCurveBuilder {
 public:
  explicit PolyArcCurveBuilder(int pointDimension) : dimension(pointDimension) {}

  // The curve of the whole chain, or null when no piece can be made; its
  // length is added to `length`.
  ifc2x3::IfcCurve* BuildCompositeCurve(const Corvane::IFC::CPolyArc& chain);
  // The arc through the three points from start on, or null.
  ifc2x3::IfcCurve* MakeArc(const Corvane::IFC::CPolyArc& chain, size_t start);
  // The polyline of the points from .. to - 1, or null for fewer than two.
  ifc2x3::IfcCurve* MakePolyline(const Corvane::IFC::CPolyArc& chain, size_t from, size_t to);

  // 2 or 3: the coordinates written per point.
  int dimension;
  // The length of the pieces made so far, in host units.
  double length = 0.0;
};
