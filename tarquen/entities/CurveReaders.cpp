// Curves read back into the host: wires of whole or trimmed conics, lines and
// polylines, composite curves as the sheet their segments bound, curve sets,
// points at parameters and back, and the transient display.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include <hostdata/Clips.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/brepedit.h>
#include <hsa/geom/lines.h>
#include <hsa/port/text.h>
#include <stepkit/rose.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>
#include <zephrin/VnHelper.h>

#include "engine/ReadNotices.h"
#include "engine/Rounding.h"
#include "entities/ChordTolerance.h"
#include "entities/FreeFunctions.h"
#include "entities/HostHandle.h"
#include "entities/ItemReading.h"
#include "ifc2x3/IfcAxis2Placement.h"
#include "ifc2x3/IfcAxis2Placement2D.h"
#include "ifc2x3/IfcAxis2Placement3D.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcCircle.h"
#include "ifc2x3/IfcCompositeCurve.h"
#include "ifc2x3/IfcCompositeCurveSegment.h"
#include "ifc2x3/IfcEllipse.h"
#include "ifc2x3/IfcGeometricCurveSet.h"
#include "ifc2x3/IfcGeometricSet.h"
#include "ifc2x3/IfcGeometricSetSelect.h"
#include "ifc2x3/IfcLine.h"
#include "ifc2x3/IfcPolyline.h"
#include "ifc2x3/IfcTrimmedCurve.h"
#include "ifc2x3/IfcTrimmingSelect.h"
#include "ifc2x3/IfcVector.h"

namespace ifc2x3 {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// A composite curve's segment that was read, and whether one that was not lies before it.
struct Piece {
  vnbreplist* wire = nullptr;  // held by the list of pieces
  bool gapBefore = false;
  DPoint3d start, end;
};

// The pieces of one composite curve, their wires freed with them.
struct Pieces : std::vector<Piece> {
  Pieces() = default;
  Pieces(const Pieces&) = delete;
  Pieces& operator=(const Pieces&) = delete;
  ~Pieces() {
    for (Piece& piece : *this) hsaVNBrepList_free(&piece.wire);
  }
};

// The pieces' wires, each gap between two bridged by a straight wire from the end of the one to
// the start of the other. A piece's ends are ordered by the pieces it meets; one between two gaps
// keeps its own. False when a piece is no single wire.
bool JoinOverGaps(Pieces& pieces, vnbreplist** out) {
  const size_t n = pieces.size();
  for (Piece& piece : pieces)
    if (hsaVNBrepList_getCount(piece.wire) != 1 ||
        hsaVNBrep_wireGetEndPoints(hsaVNBrepList_getBrep(piece.wire, 0), &piece.start, &piece.end) != 0)
      return false;
  DRange3d range = DRange3d::Empty();
  for (const Piece& piece : pieces) {
    range.Extend(piece.start);
    range.Extend(piece.end);
  }
  const double tolerance = 1e-6 * range.DiagonalDistance();
  const auto meets = [&](const DPoint3d& p, const Piece& other) {
    return p.Distance(other.start) <= tolerance || p.Distance(other.end) <= tolerance;
  };
  for (size_t i = 0; i < n; ++i) {
    Piece& piece = pieces[i];
    const Piece& next = pieces[(i + 1) % n];
    const Piece& previous = pieces[(i + n - 1) % n];
    // Its end is the one that meets the next piece, or the one away from the previous piece.
    if ((!next.gapBefore && meets(piece.start, next)) || (!piece.gapBefore && meets(piece.end, previous)))
      std::swap(piece.start, piece.end);
  }
  for (size_t i = 0; i < n; ++i) {
    if (pieces[i].gapBefore) {
      const DPoint3d chord[2] = {pieces[(i + n - 1) % n].end, pieces[i].start};
      BrepList bridge;
      if (chord[0].Distance(chord[1]) > tolerance &&
          hsaVNBrepList_constructFromLineStringList(bridge.Out(), chord, 2) == 0)
        vnhelper_BrepList_join(out, bridge.Address());
    }
    vnhelper_BrepList_join(out, &pieces[i].wire);
  }
  return *out != nullptr;
}

VNTarquenResult ConicPlacement(IfcConic* conic, Transform* out, double scale) {
  const IfcAxis2Placement position = conic->Position();
  if (auto* placement = position._IfcAxis2Placement2D()) return placement->GetTransform(out, scale);
  if (auto* placement = position._IfcAxis2Placement3D()) return placement->GetTransform(out, scale);
  return VNTarquen_FAILURE;
}

// A positive length read, 0.0 when unset.
double Length(bool set, double value) { return set && value > 0.0 ? value : 0.0; }

// A circle's complementary arc starts where the arc ends: the placement's x
// axis is turned about its z axis to the angle start + sweep.
void IfcConic_complementArc(Transform* placement, double startPlusSweep) {
  Transform turn = Transform::Identity();
  const double c = std::cos(startPlusSweep), s = std::sin(startPlusSweep);
  turn.form3d[0][0] = c;
  turn.form3d[0][1] = -s;
  turn.form3d[1][0] = s;
  turn.form3d[1][1] = c;
  *placement = *placement * turn;
}

// The arc of a conic between two trims (angles in the model's unit); r1 lies
// along the placement's x axis, r2 along its y axis.
VNTarquenResult TrimmedConic(vnbreplist** out, Transform placement, double r1, double r2, bool circle, double t1,
                             double t2, double angleScale, bool sense) {
  if (r1 <= 0.0 || r2 <= 0.0) return VNTarquen_ZERO_RADIUS;
  const double a1 = t1 * angleScale, a2 = t2 * angleScale;
  double start = a1, end = a2;
  bool complement = !sense;
  if (a1 > a2) {
    start = a2;
    end = a1;
    complement = sense;
  }
  double sweep = end - start;
  if (complement) {
    // An ellipse keeps its frame (turning it would move the parameters): the
    // complement runs on from the arc's end for the rest of the turn.
    if (circle) {
      IfcConic_complementArc(&placement, start + sweep);
      start = 0.0;
    } else {
      start += sweep;
    }
    sweep = kTwoPi - sweep;
  }
  hsaVNBrepList_constructFromArcParameters(out, &placement, r1, r2, start, start + sweep, CurveChordTolerance());
  if (!sense && *out) hsaVNBrepList_reverseOrientation(*out);
  return VNTarquen_SUCCESS;
}

// Draws the wires of a curve moved by the transform.
VNTarquenResult DisplayCurve(IfcRepresentationItem* curve, int mode, double scale, const Transform* transform) {
  BrepList breps;
  if (const VNTarquenResult result = curve->GetBrepList(breps.Out(), scale, 1.0); result != VNTarquen_SUCCESS)
    return result;
  if (!breps) return VNTarquen_FAILURE;
  if (transform) hsaVNBrepList_transform(breps, transform);
  return hsaVNBrepList_display(breps, mode);
}

}  // namespace

// ---------------------------------------------------------------------------
// Circles and ellipses.

VNTarquenResult IfcCircle::GetPlacementAndRadius(Transform* placement, double* radius, double scale) {
  if (!placement) return VNTarquen_FAILURE;
  if (radius) *radius = Length(isset_Radius(), Radius()) * scale;
  return ConicPlacement(this, placement, scale);
}

VNTarquenResult IfcEllipse::GetPlacementAndSemiAxes(Transform* placement, double* r1, double* r2, double scale) {
  if (!placement) return VNTarquen_FAILURE;
  if (r1) *r1 = Length(isset_SemiAxis1(), SemiAxis1()) * scale;
  if (r2) *r2 = Length(isset_SemiAxis2(), SemiAxis2()) * scale;
  return ConicPlacement(this, placement, scale);
}

VNTarquenResult IfcCircle::GetBrepList(vnbreplist** out, double lengthScale, double) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  Transform placement;
  double radius = 0.0;
  if (const VNTarquenResult result = GetPlacementAndRadius(&placement, &radius, lengthScale);
      result != VNTarquen_SUCCESS)
    return result;
  if (hsaVNBrepList_constructCircle(out, radius, CurveChordTolerance()) != 0) return VNTarquen_FAILURE;
  hsaVNBrepList_transform(*out, &placement);
  return VNTarquen_SUCCESS;
}

// SemiAxis1 lies along the placement's x axis, whichever semi-axis is larger.
VNTarquenResult IfcEllipse::GetBrepList(vnbreplist** out, double lengthScale, double) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  Transform placement;
  double r1 = 0.0, r2 = 0.0;
  if (const VNTarquenResult result = GetPlacementAndSemiAxes(&placement, &r1, &r2, lengthScale);
      result != VNTarquen_SUCCESS)
    return result;
  if (hsaVNBrepList_constructFromArcParameters(out, &placement, r1, r2, 0.0, kTwoPi, CurveChordTolerance()) != 0)
    return VNTarquen_FAILURE;
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcCircle::GetTrimmedBrepList(vnbreplist** out, double t1, double t2, double scale, double angleScale,
                                              bool sense) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  Transform placement;
  double radius = 0.0;
  if (const VNTarquenResult result = GetPlacementAndRadius(&placement, &radius, scale); result != VNTarquen_SUCCESS)
    return result;
  return TrimmedConic(out, placement, radius, radius, true, t1, t2, angleScale, sense);
}

VNTarquenResult IfcEllipse::GetTrimmedBrepList(vnbreplist** out, double t1, double t2, double scale, double angleScale,
                                               bool sense) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  Transform placement;
  double r1 = 0.0, r2 = 0.0;
  if (const VNTarquenResult result = GetPlacementAndSemiAxes(&placement, &r1, &r2, scale); result != VNTarquen_SUCCESS)
    return result;
  return TrimmedConic(out, placement, r1, r2, false, t1, t2, angleScale, sense);
}

VNTarquenResult IfcCircle::PointAtParameter(DPoint3d* out, double t, double scale, double angleScale) {
  if (!out) return VNTarquen_FAILURE;
  Transform placement;
  double radius = 0.0;
  if (const VNTarquenResult result = GetPlacementAndRadius(&placement, &radius, scale); result != VNTarquen_SUCCESS)
    return result;
  const double a = t * angleScale;
  *out = placement.Multiply(DPoint3d{radius * std::cos(a), radius * std::sin(a), 0.0});
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcEllipse::PointAtParameter(DPoint3d* out, double t, double scale, double angleScale) {
  if (!out) return VNTarquen_FAILURE;
  Transform placement;
  double r1 = 0.0, r2 = 0.0;
  if (const VNTarquenResult result = GetPlacementAndSemiAxes(&placement, &r1, &r2, scale); result != VNTarquen_SUCCESS)
    return result;
  const double a = t * angleScale;
  *out = placement.Multiply(DPoint3d{r1 * std::cos(a), r2 * std::sin(a), 0.0});
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcCircle::ParameterAtPoint(double* out, const DPoint3d* point, double scale, double angleScale) {
  if (!out || !point || angleScale == 0.0) return VNTarquen_FAILURE;
  Transform placement, inverse;
  if (const VNTarquenResult result = GetPlacementAndRadius(&placement, nullptr, scale); result != VNTarquen_SUCCESS)
    return result;
  if (!inverse.InverseOf(placement)) return VNTarquen_FAILURE;
  const DPoint3d local = inverse.Multiply(*point);
  *out = std::atan2(local.y, local.x) / angleScale;
  return VNTarquen_SUCCESS;
}

// The ellipse's parameter is the angle of its parametric form, so that the
// point at it is the point given (its polar angle would not be).
VNTarquenResult IfcEllipse::ParameterAtPoint(double* out, const DPoint3d* point, double scale, double angleScale) {
  if (!out || !point || angleScale == 0.0) return VNTarquen_FAILURE;
  Transform placement, inverse;
  double r1 = 0.0, r2 = 0.0;
  if (const VNTarquenResult result = GetPlacementAndSemiAxes(&placement, &r1, &r2, scale); result != VNTarquen_SUCCESS)
    return result;
  if (r1 <= 0.0 || r2 <= 0.0 || !inverse.InverseOf(placement)) return VNTarquen_FAILURE;
  const DPoint3d local = inverse.Multiply(*point);
  *out = std::atan2(local.y / r2, local.x / r1) / angleScale;
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcCircle::Round(int digits) {
  if (isset_Radius()) Radius(RoundToDecimals(Radius(), digits));
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcEllipse::Round(int digits) {
  if (isset_SemiAxis1()) SemiAxis1(RoundToDecimals(SemiAxis1(), digits));
  if (isset_SemiAxis2()) SemiAxis2(RoundToDecimals(SemiAxis2(), digits));
  return VNTarquen_SUCCESS;
}

// ---------------------------------------------------------------------------
// Lines and polylines.

VNTarquenResult IfcLine::GetLine(vnline* out) {
  IfcCartesianPoint* pnt = Pnt();
  IfcVector* dir = Dir();
  if (!out || !pnt || !dir) return VNTarquen_FAILURE;
  DPoint3d start;
  DVec3d vector;
  if (const VNTarquenResult result = pnt->GetPoint3d(&start); result != VNTarquen_SUCCESS) return result;
  if (const VNTarquenResult result = dir->GetVector(&vector); result != VNTarquen_SUCCESS) return result;
  const DPoint3d end{start.x + vector.x, start.y + vector.y, start.z + vector.z};
  return hsaVNLine_setPoints(out, &start, &end) == 0 ? VNTarquen_SUCCESS : VNTarquen_FAILURE;
}

// A parameter t is the point Pnt + t x Dir, Dir with its magnitude.
VNTarquenResult IfcLine::GetTrimmedBrepList(vnbreplist** out, double t1, double t2, double scale, double, bool sense) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  HostHandle<hsaVNLineList_free> lines;
  vnline* line = nullptr;
  const DPoint3d origin{};
  if (hsaVNLineList_construct(lines.Out()) != 0 || hsaVNLine_construct(&line, &origin, &origin) != 0)
    return VNTarquen_FAILURE;
  vnline* held = line;
  hsaVNLineList_append(lines, &line);
  if (const VNTarquenResult result = GetLine(held); result != VNTarquen_SUCCESS) return result;
  const double length = hsaVNLine_getLength(held);
  if (hsaVNLine_adjustParamRange(held, length * t1, length * t2) != 0) return VNTarquen_FAILURE;
  hsaVNLine_scale(held, scale);
  if (!sense) {
    DPoint3d start, end;
    hsaVNLine_getPoints(held, &start, &end);
    hsaVNLine_setPoints(held, &end, &start);
  }
  return hsaVNBrepList_constructFromLineList(out, lines) == 0 ? VNTarquen_SUCCESS : VNTarquen_FAILURE;
}

// The parameter of the point's foot on the line: its distance from Pnt along Dir, in lengths of
// Dir (the point given in host units).
VNTarquenResult IfcLine::ParameterAtPoint(double* out, const DPoint3d* point, double scale, double) {
  IfcCartesianPoint* pnt = Pnt();
  IfcVector* dir = Dir();
  if (!out || !point || !pnt || !dir || scale == 0.0) return VNTarquen_FAILURE;
  DPoint3d start;
  DVec3d vector;
  if (const VNTarquenResult result = pnt->GetPoint3d(&start); result != VNTarquen_SUCCESS) return result;
  if (const VNTarquenResult result = dir->GetVector(&vector); result != VNTarquen_SUCCESS) return result;
  const double length = vector.x * vector.x + vector.y * vector.y + vector.z * vector.z;
  if (!(length > 0.0)) return VNTarquen_FAILURE;
  const DVec3d offset{point->x / scale - start.x, point->y / scale - start.y, point->z / scale - start.z};
  *out = (offset.x * vector.x + offset.y * vector.y + offset.z * vector.z) / length;
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcPolyline::GetLineStringList(vnlinestringlist** out, double scale) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  HostHandle<hsaVNLineStringList_free> lineStrings;
  const auto points = Points();
  for (size_t i = 0; i < points.size(); ++i) {
    DPoint3d point;
    if (!points[i]) return VNTarquen_FAILURE;
    if (const VNTarquenResult result = points[i]->GetScaledPoint3d(&point, scale); result != VNTarquen_SUCCESS)
      return result;
    if (!lineStrings && hsaVNLineStringList_construct(lineStrings.Out()) != 0) return VNTarquen_FAILURE;
    hsaVNLineString_addPoint(hsaVNLineStringList_getLineString(lineStrings, 0), &point);
  }
  if (!lineStrings) return VNTarquen_FAILURE;
  *out = lineStrings.Release();
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcPolyline::GetBrepList(vnbreplist** out, double lengthScale, double) {
  if (!out) return VNTarquen_SUCCESS;
  *out = nullptr;
  HostHandle<hsaVNLineStringList_free> lineStrings;
  if (const VNTarquenResult result = GetLineStringList(lineStrings.Out(), lengthScale); result != VNTarquen_SUCCESS)
    return result;
  vnlinestring* lineString = hsaVNLineStringList_getLineString(lineStrings, 0);
  int count = hsaVNLineString_getPointCount(lineString);
  std::vector<DPoint3d> points(static_cast<size_t>(count));
  if (hsaVNLineString_getPoints(lineString, points.data(), &count) != 0) return VNTarquen_FAILURE;
  return hsaVNBrepList_constructFromLineStringList(out, points.data(), count) == 0 ? VNTarquen_SUCCESS
                                                                                   : VNTarquen_FAILURE;
}

// The whole polyline: trims take no part.
VNTarquenResult IfcPolyline::GetTrimmedBrepList(vnbreplist** out, double, double, double scale, double angleScale,
                                                bool sense) {
  if (!out) return VNTarquen_FAILURE;
  const VNTarquenResult result = GetBrepList(out, scale, angleScale);
  if (result == VNTarquen_SUCCESS && !sense && *out) hsaVNBrepList_reverseOrientation(*out);
  return result;
}

VNTarquenResult IfcPolyline::Display(int mode, double scale, const Transform* transform) {
  return DisplayCurve(this, mode, scale, transform);
}

// ---------------------------------------------------------------------------
// Trimmed curves.

namespace {

// The first end of the wire read (0 its start, 1 its end) asked to lie at its point that does not,
// within a millimetre (or a millionth of the wire's size where that is more); -1 when none.
int EndAwayFromTrim(vnbreplist* wire, const DPoint3d points[2], const bool asked[2]) {
  DPoint3d ends[2];
  const bool read = hsaVNBrepList_getCount(wire) == 1 &&
                    hsaVNBrep_wireGetEndPoints(hsaVNBrepList_getBrep(wire, 0), &ends[0], &ends[1]) == 0;
  DRange3d range = DRange3d::Empty();
  hsaVNBrepList_getRange(wire, &range);
  const double tolerance = std::max(CurveChordTolerance(), 1e-6 * range.DiagonalDistance());
  for (int end = 0; end < 2; ++end)
    if (asked[end] && (!read || ends[end].Distance(points[end]) > tolerance)) return end;
  return -1;
}

}  // namespace

// The basis curve between the trims. Parameters count unless the curve prefers its points or a
// trim gives a point alone; UNSPECIFIED (or unset) reads neither and keeps 0 and 1. A point the
// basis gives no parameter of (a polyline, read whole whatever its trims) must be where the basis
// is read to start or end: otherwise the curve would come in longer than the file has it, so it is
// left out with a message naming the point.
VNTarquenResult IfcTrimmedCurve::GetBrepList(vnbreplist** out, double lengthScale, double angleScale) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  double t[2] = {0.0, 1.0};
  DPoint3d points[2];
  IfcCartesianPoint* pointTrims[2] = {nullptr, nullptr};
  bool hasPoint[2] = {false, false}, hasParameter[2] = {false, false};
  const IfcTrimmingPreference preference = MasterRepresentation();
  if (preference == IfcTrimmingPreference_CARTESIAN || preference == IfcTrimmingPreference_PARAMETER) {
    const stepkit::typed::SelectAggregate<IfcTrimmingSelect> trims[2] = {Trim1(), Trim2()};
    for (int end = 0; end < 2; ++end) {
      for (size_t i = 0; i < trims[end].size(); ++i) {
        const IfcTrimmingSelect trim = trims[end][i];
        if (trim.is__IfcParameterValue()) {
          t[end] = trim._IfcParameterValue();
          hasParameter[end] = true;
        } else if (IfcCartesianPoint* point = trim._IfcCartesianPoint()) {
          hasPoint[end] = point->GetScaledPoint3d(&points[end], lengthScale) == VNTarquen_SUCCESS;
          pointTrims[end] = point;
        }
      }
    }
  }
  IfcCurve* basis = BasisCurve();
  if (!basis) return VNTarquen_SUCCESS;
  // A point counts where the curve prefers points, and where a trim gives no parameter to prefer.
  bool unplaced[2] = {false, false};
  for (int end : {1, 0})
    if (hasPoint[end] && (preference == IfcTrimmingPreference_CARTESIAN || !hasParameter[end]))
      unplaced[end] = basis->ParameterAtPoint(&t[end], &points[end], lengthScale, angleScale) != VNTarquen_SUCCESS;
  BrepList wire;
  const VNTarquenResult result =
      basis->GetTrimmedBrepList(wire.Out(), t[0], t[1], lengthScale, angleScale, SenseAgreement() == ROSE_TRUE);
  const int away = result == VNTarquen_SUCCESS && wire && (unplaced[0] || unplaced[1])
                       ? EndAwayFromTrim(wire, points, unplaced)
                       : -1;
  if (away < 0) {
    *out = wire.Release();
    return result;
  }
  ItemLeftOut_show(this, MSG_CURVE_NOT_READ, pointTrims[away]);
  return VNTarquen_FAILURE;
}

VNTarquenResult IfcTrimmedCurve::Display(int mode, double scale, const Transform* transform) {
  return DisplayCurve(this, mode, scale, transform);
}

// The basis (entered once, a basis that trims itself is not followed) and the
// parameter trims; answers failure after rounding.
VNTarquenResult IfcTrimmedCurve::Round(int digits) {
  {
    const ItemReading reading(this);
    if (!reading.Entered()) return VNTarquen_FAILURE;
    if (IfcCurve* basis = BasisCurve()) basis->Round(digits);
  }
  for (const auto& trims : {Trim1(), Trim2()}) {
    for (size_t i = 0; i < trims.size(); ++i) {
      IfcTrimmingSelect trim = trims[i];
      if (trim.is__IfcParameterValue()) trim._IfcParameterValue(RoundToDecimals(trim._IfcParameterValue(), digits));
    }
  }
  return VNTarquen_FAILURE;
}

// ---------------------------------------------------------------------------
// Composite curves.

namespace {

// Whether two points are one within the tolerance.
bool Meet(const DPoint3d& a, const DPoint3d& b, double tolerance) { return a.Distance(b) <= tolerance; }

// Whether the pieces, each running the curve's way, end where the first starts: the last piece's
// free end (the one away from the piece before it) meets the first piece's free end. Pieces whose
// ends cannot be read are taken as closed, as the sheet they bound is.
bool ChainCloses(Pieces& pieces) {
  DRange3d range = DRange3d::Empty();
  for (Piece& piece : pieces) {
    if (hsaVNBrepList_getCount(piece.wire) != 1 ||
        hsaVNBrep_wireGetEndPoints(hsaVNBrepList_getBrep(piece.wire, 0), &piece.start, &piece.end) != 0)
      return true;
    range.Extend(piece.start);
    range.Extend(piece.end);
  }
  const double tolerance = 1e-6 * range.DiagonalDistance();
  const Piece& first = pieces.front();
  if (pieces.size() == 1) return Meet(first.start, first.end, tolerance);
  const Piece& second = pieces[1];
  const Piece& last = pieces.back();
  const Piece& beforeLast = pieces[pieces.size() - 2];
  const bool startMeetsSecond = Meet(first.start, second.start, tolerance) || Meet(first.start, second.end, tolerance);
  const bool endMeetsSecond = Meet(first.end, second.start, tolerance) || Meet(first.end, second.end, tolerance);
  // Two pieces meeting at both ends (two arcs of a circle) close.
  if (startMeetsSecond && endMeetsSecond) return true;
  const DPoint3d& firstFree = endMeetsSecond ? first.start : first.end;
  const bool lastEndMeets = Meet(last.end, beforeLast.start, tolerance) || Meet(last.end, beforeLast.end, tolerance);
  const DPoint3d& lastFree = lastEndMeets ? last.start : last.end;
  return Meet(firstFree, lastFree, tolerance);
}

VNTarquenResult CompositeCurveWires(IfcCompositeCurve* curve, vnbreplist** out, bool* closed, double lengthScale,
                                    double angleScale);

// The wires of one segment, running the curve's way: its parent's, turned round where the segment's
// sense disagrees; a nested composite curve gives its chain, never a sheet.
VNTarquenResult SegmentWires(IfcCompositeCurveSegment* segment, vnbreplist** out, double lengthScale,
                             double angleScale) {
  *out = nullptr;
  IfcCurve* parent = segment ? segment->ParentCurve() : nullptr;
  if (!parent) return VNTarquen_FAILURE;
  VNTarquenResult result = VNTarquen_FAILURE;
  if (auto* nested = rose_cast<IfcCompositeCurve>(parent)) {
    bool closed = false;
    result = CompositeCurveWires(nested, out, &closed, lengthScale, angleScale);
  } else {
    result = parent->GetBrepList(out, lengthScale, angleScale);
  }
  if (result != VNTarquen_SUCCESS || !*out) return VNTarquen_FAILURE;
  if (segment->SameSense() == ROSE_FALSE) hsaVNBrepList_reverseOrientation(*out);
  return VNTarquen_SUCCESS;
}

// The chain of a composite curve's segments: a segment that cannot be read is left out, with a
// message, and the chain is bridged over the gap it leaves by its chord (a gap at the end closes
// the chain onto its start), which then bounds a sheet.
VNTarquenResult CompositeCurveWires(IfcCompositeCurve* curve, vnbreplist** out, bool* closed, double lengthScale,
                                    double angleScale) {
  *out = nullptr;
  *closed = false;
  const ItemReading reading(curve);
  if (!reading.Entered()) return VNTarquen_FAILURE;
  const auto segments = curve->Segments();
  if (segments.size() == 0) return VNTarquen_FAILURE;
  Pieces pieces;
  bool gap = false;
  for (size_t i = 0; i < segments.size(); ++i) {
    BrepList wire;
    if (SegmentWires(segments[i], wire.Out(), lengthScale, angleScale) == VNTarquen_SUCCESS) {
      pieces.push_back(Piece{wire.Release(), gap, {}, {}});
      gap = false;
      continue;
    }
    ItemLeftOut_show(segments[i] && segments[i]->ParentCurve() ? static_cast<RoseObject*>(segments[i]->ParentCurve())
                                                               : static_cast<RoseObject*>(segments[i]),
                     MSG_CURVE_NOT_READ);
    gap = true;
  }
  if (pieces.empty()) return VNTarquen_FAILURE;
  if (gap) pieces.front().gapBefore = true;  // the gap at the end closes onto the first
  const bool gaps = std::any_of(pieces.begin(), pieces.end(), [](const Piece& piece) { return piece.gapBefore; });
  // A gap is bridged: the chain then bounds its sheet.
  *closed = gaps || ChainCloses(pieces);
  BrepList wires;
  if (gaps && !JoinOverGaps(pieces, wires.Out())) return VNTarquen_FAILURE;
  if (!gaps)
    for (Piece& piece : pieces) vnhelper_BrepList_join(wires.Address(), &piece.wire);
  *out = wires.Release();
  return *out ? VNTarquen_SUCCESS : VNTarquen_FAILURE;
}

// The pieces of a curve as the import strokes it, appended in the curve's direction (turned round
// where `reversed`): one per line string of its wires; a composite curve's one per segment, nested
// ones followed, a segment that cannot be read left out with a message and the piece after it
// bridging the gap. False where nothing of it can be read.
bool AppendPieces(IfcCurve* curve, bool reversed, double lengthScale, double angleScale,
                  std::vector<hostdata::BoundaryPiece>& out, bool& gap) {
  if (auto* composite = rose_cast<IfcCompositeCurve>(curve)) {
    const ItemReading reading(composite);
    if (!reading.Entered()) return false;
    const auto segments = composite->Segments();
    bool any = false;
    for (size_t k = 0; k < segments.size(); ++k) {
      IfcCompositeCurveSegment* segment = segments[reversed ? segments.size() - 1 - k : k];
      IfcCurve* parent = segment ? segment->ParentCurve() : nullptr;
      if (parent &&
          AppendPieces(parent, reversed != (segment->SameSense() == ROSE_FALSE), lengthScale, angleScale, out, gap)) {
        any = true;
        continue;
      }
      ItemLeftOut_show(parent ? static_cast<RoseObject*>(parent) : static_cast<RoseObject*>(segment),
                       MSG_CURVE_NOT_READ);
      gap = true;
    }
    return any;
  }
  BrepList wires;
  LineStringList lineStrings;
  if (!curve || curve->GetBrepList(wires.Out(), lengthScale, angleScale) != VNTarquen_SUCCESS || !wires ||
      hsaVNBrepList_getLineStringList(wires, lineStrings.Out()) != 0)
    return false;
  std::vector<hostdata::BoundaryPiece> pieces;
  for (vnlinestring* string = hsaVNLineStringList_getNext(lineStrings, nullptr); string;
       string = hsaVNLineStringList_getNext(lineStrings, string)) {
    int count = hsaVNLineString_getPointCount(string);
    hostdata::BoundaryPiece piece;
    piece.points.resize(static_cast<size_t>(std::max(count, 0)));
    if (count < 1 || hsaVNLineString_getPoints(string, piece.points.data(), &count) != 0) return false;
    if (reversed) std::reverse(piece.points.begin(), piece.points.end());
    pieces.push_back(std::move(piece));
  }
  if (pieces.empty()) return false;
  if (reversed) std::reverse(pieces.begin(), pieces.end());
  pieces.front().afterGap = gap;
  gap = false;
  out.insert(out.end(), std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end()));
  return true;
}

}  // namespace

// The planar sheet the segments' chain bounds; an open chain bounds none and is the curve's wires.
VNTarquenResult IfcCompositeCurve::GetBrepList(vnbreplist** out, double lengthScale, double angleScale) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  BrepList wires;
  bool closed = false;
  if (const VNTarquenResult result = CompositeCurveWires(this, wires.Out(), &closed, lengthScale, angleScale);
      result != VNTarquen_SUCCESS)
    return result;
  if (!closed) {
    *out = wires.Release();
    return VNTarquen_SUCCESS;
  }
  return hsaVNBrepList_constructSheetFromWireBreps(out, wires) == 0 && *out ? VNTarquen_SUCCESS : VNTarquen_FAILURE;
}

VNTarquenResult IfcCompositeCurve::Display(int mode, double scale, const Transform* transform) {
  const ItemReading reading(this);
  if (!reading.Entered()) return VNTarquen_FAILURE;
  VNTarquenResult result = VNTarquen_SUCCESS;
  const auto segments = Segments();
  for (size_t i = 0; i < segments.size() && result == VNTarquen_SUCCESS; ++i)
    result = segments[i] ? segments[i]->Display(mode, scale, transform) : VNTarquen_FAILURE;
  return result;
}

VNTarquenResult IfcCompositeCurveSegment::GetBrepList(vnbreplist** out, double lengthScale, double angleScale) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  IfcCurve* parent = ParentCurve();
  return parent ? parent->GetBrepList(out, lengthScale, angleScale) : VNTarquen_FAILURE;
}

VNTarquenResult IfcCompositeCurveSegment::Display(int mode, double scale, const Transform* transform) {
  IfcCurve* parent = ParentCurve();
  return parent ? parent->Display(mode, scale, transform) : VNTarquen_FAILURE;
}

VNTarquenResult IfcCompositeCurveSegment::Round(int digits) {
  const ItemReading reading(this);
  if (!reading.Entered()) return VNTarquen_FAILURE;
  if (IfcCurve* parent = ParentCurve()) parent->Round(digits);
  return VNTarquen_FAILURE;
}

// ---------------------------------------------------------------------------
// Curve sets.

namespace {

// The wires of the curve members; points and surfaces are passed over, and so is a curve that
// cannot be read, with a message: the set keeps the others.
VNTarquenResult CurveMemberBreps(IfcGeometricSet* set, vnbreplist** out, double lengthScale, double angleScale) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  VNTarquenResult result = VNTarquen_FAILURE;
  const auto elements = set->Elements();
  for (size_t i = 0; i < elements.size(); ++i) {
    IfcCurve* curve = elements[i]._IfcCurve();
    if (!curve) continue;
    BrepList breps;
    if (curve->GetBrepList(breps.Out(), lengthScale, angleScale) != VNTarquen_SUCCESS) {
      ItemLeftOut_show(curve, MSG_CURVE_NOT_READ);
      continue;
    }
    vnhelper_BrepList_join(out, breps.Address());
    result = VNTarquen_SUCCESS;
  }
  return result;
}

}  // namespace

VNTarquenResult IfcGeometricSet::GetBrepList(vnbreplist** out, double lengthScale, double angleScale) {
  return CurveMemberBreps(this, out, lengthScale, angleScale);
}

VNTarquenResult IfcGeometricCurveSet::GetBrepList(vnbreplist** out, double lengthScale, double angleScale) {
  return CurveMemberBreps(this, out, lengthScale, angleScale);
}

}  // namespace ifc2x3

bool Curve_boundaryPieces(ifc2x3::IfcCurve* curve, double lengthScale, double angleScale,
                          std::vector<hostdata::BoundaryPiece>* out) {
  if (!out) return false;
  out->clear();
  bool gap = false;
  if (!ifc2x3::AppendPieces(curve, false, lengthScale, angleScale, *out, gap)) return false;
  // A gap at the end is bridged back to the start.
  if (gap) out->front().afterGap = true;
  return true;
}
