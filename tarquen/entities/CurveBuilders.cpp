// Host curves written as IFC curves: lines, polylines, circles and ellipses
// and their trimmed arcs, composite curves of wires, and curve sets of host
// element chains.
#include <cmath>
#include <memory>
#include <numbers>
#include <algorithm>
#include <vector>

#include <hsa/core/cvx.h>
#include <hsa/core/element.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/lines.h>
#include <hostdata/ElementTypes.h>
#include <zephrin/PolyArc.h>

#include "engine/ConfigSwitch.h"
#include "engine/CurrentModel.h"
#include "engine/PlacementContext.h"
#include "engine/PolyArcCurveBuilder.h"
#include "engine/ViewDefinitionOptions.h"
#include "entities/FreeFunctions.h"
#include "entities/HostHandle.h"
#include "ifc2x3/IfcAxis2Placement.h"
#include "ifc2x3/IfcAxis2Placement2D.h"
#include "ifc2x3/IfcAxis2Placement3D.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcCircle.h"
#include "ifc2x3/IfcCompositeCurve.h"
#include "ifc2x3/IfcCompositeCurveSegment.h"
#include "ifc2x3/IfcEllipse.h"
#include "ifc2x3/IfcGeometricCurveSet.h"
#include "ifc2x3/IfcGeometricSetSelect.h"
#include "ifc2x3/IfcLine.h"
#include "ifc2x3/IfcPolyline.h"
#include "ifc2x3/IfcTrimmedCurve.h"
#include "ifc2x3/IfcTrimmingSelect.h"
#include "ifc2x3/IfcVector.h"

namespace ifc2x3 {

namespace {

struct FreeBrepList {
  void operator()(vnbreplist* list) const { hsaVNBrepList_free(&list); }
};
// One wire of a chain, in a list of its own.
using Piece = std::unique_ptr<vnbreplist, FreeBrepList>;

// Radii closer than this (units of resolution) make a circle.
constexpr double kCircleTolerance = 1.0;
constexpr double kDegreesPerRadian = 180.0 / 3.141592653589793;

double UorScale() { return CurrentModelContext_getScaleUORsToMeters(CurrentModelContext_get()); }

// A conic's Position of the kind that dims names: a placement it holds
// already, else a new one; failure for another kind or dimension.
VNTarquenResult SetConicPosition(IfcConic* conic, const Transform* t, int dims) {
  if (dims != 2 && dims != 3) return VNTarquen_FAILURE;
  IfcAxis2Placement position = conic->Position();
  if (!position) {
    position = IfcAxis2Placement::Create(conic->Design());
    conic->Position(position);
  }
  if (dims == 2) {
    if (position.is__IfcAxis2Placement3D()) return VNTarquen_FAILURE;
    auto* placement = position._IfcAxis2Placement2D();
    if (!placement) {
      placement = IfcAxis2Placement2D::Create(conic->Design());
      position._IfcAxis2Placement2D(placement);
    }
    return placement->SetFromTransform(t);
  }
  if (position.is__IfcAxis2Placement2D()) return VNTarquen_FAILURE;
  auto* placement = position._IfcAxis2Placement3D();
  if (!placement) {
    placement = IfcAxis2Placement3D::Create(conic->Design());
    position._IfcAxis2Placement3D(placement);
  }
  return placement->SetFromTransform(t);
}

void SetParameterTrim(stepkit::typed::SelectAggregate<IfcTrimmingSelect> trims, RoseDesign* design, double parameter) {
  IfcTrimmingSelect trim = IfcTrimmingSelect::Create(design);
  trim._IfcParameterValue(parameter);
  trims.push_back(trim);
}

// Trims 0 and 1 of a basis curve made from the start of its own.
void TrimWholeBasis(IfcTrimmedCurve* curve, IfcCurve* basis) {
  curve->BasisCurve(basis);
  SetParameterTrim(curve->init_Trim1(), curve->Design(), 0.0);
  SetParameterTrim(curve->init_Trim2(), curve->Design(), 1.0);
  curve->SenseAgreement(ROSE_TRUE);
  curve->MasterRepresentation(IfcTrimmingPreference_PARAMETER);
}

}  // namespace

// ---------------------------------------------------------------------------
// Conics.

VNTarquenResult IfcCircle::SetFromArc(const Transform* t, const double* radius, int dims) {
  if (radius) Radius(*radius / UorScale());
  if (!t) return VNTarquen_SUCCESS;
  return SetConicPosition(this, t, dims);
}

VNTarquenResult IfcCircle::SetFromArcBrep(const vnbrep* arc) {
  Transform t;
  double radius = 0.0;
  if (const StatusInt status = hsaVNBrep_getArcParameters(arc, &t, &radius, nullptr, nullptr, nullptr); status != 0)
    return status;
  return SetFromArc(&t, &radius, 2);
}

VNTarquenResult IfcEllipse::SetFromArc(const Transform* t, const double* r1, const double* r2, int dims) {
  const double scale = UorScale();
  if (r1) SemiAxis1(*r1 / scale);
  if (r2) SemiAxis2(*r2 / scale);
  if (!t) return VNTarquen_SUCCESS;
  return SetConicPosition(this, t, dims);
}

VNTarquenResult IfcEllipse::SetFromArcBrep(const vnbrep* arc) {
  Transform t;
  double r1 = 0.0, r2 = 0.0;
  if (const StatusInt status = hsaVNBrep_getArcParameters(arc, &t, &r1, &r2, nullptr, nullptr); status != 0)
    return status;
  return SetFromArc(&t, &r1, &r2, 2);
}

// ---------------------------------------------------------------------------
// Lines and polylines.

namespace {

VNTarquenResult SetLine(IfcLine* line, const vnline* from, int dims) {
  DPoint3d start, end;
  if (!from || hsaVNLine_getPoints(from, &start, &end) != 0) return VNTarquen_FAILURE;
  PlacementContext* context = PlacementContext::GetCurrent();
  if (!context) return VNTarquen_FAILURE;
  auto* vector = IfcVector::Create(line->Design());
  const DVec3d delta{end.x - start.x, end.y - start.y, end.z - start.z};
  if (const VNTarquenResult result = vector->SetFromVector(&delta, dims); result != VNTarquen_SUCCESS) {
    vector->MoveToTrash();
    return result;
  }
  const double xyz[3] = {start.x, start.y, start.z};
  line->Pnt(context->GetCartesianPoint(xyz, dims));
  line->Dir(vector);
  return VNTarquen_SUCCESS;
}

}  // namespace

VNTarquenResult IfcLine::SetFromLine2D(const vnline* line) { return SetLine(this, line, 2); }

VNTarquenResult IfcLine::SetFromLine(const vnline* line) { return SetLine(this, line, 3); }

void IfcPolyline::AddPoints(const DPoint3d* points, int count, int dims) {
  PlacementContext* context = PlacementContext::GetCurrent();
  if (!points || count <= 0 || !context) return;
  auto list = isset_Points() ? Points() : init_Points();
  for (int i = 0; i < count; ++i) {
    const double xyz[3] = {points[i].x, points[i].y, points[i].z};
    list.push_back(context->GetCartesianPoint(xyz, dims));
  }
}

VNTarquenResult IfcPolyline::SetFromPoly(const vnpoly* polygon, int dims) {
  DPoint3d* points = nullptr;
  int count = 0;
  if (!polygon || hsaVNPoly_getPointArray(polygon, &points, &count) != 0) {
    hsaVNPolyClass_freeMem(points);
    return VNTarquen_FAILURE;
  }
  AddPoints(points, count, dims);
  hsaVNPolyClass_freeMem(points);
  return VNTarquen_SUCCESS;
}

// ---------------------------------------------------------------------------
// Trimmed curves.

// Angles in radians. A placement written in two dimensions keeps only its x
// axis, its z axis being up: an arc whose frame points down (or is mirrored)
// is turned over first. An arc that then runs clockwise trims its basis
// against the basis curve's sense.
VNTarquenResult IfcTrimmedCurve::SetFromArc(const Transform* t, const double* r1, const double* r2,
                                            const double* startAngle, const double* endAngle, int dims) {
  if (!t) return VNTarquen_FAILURE;
  double start = startAngle ? *startAngle : 0.0;
  double sweep = (endAngle ? *endAngle : 0.0) - start;
  Transform frame = *t;
  bool reversed = frame.form3d[2][2] < 0.0;
  if (hsaTMatrix_containsReflection(&frame)) reversed = !reversed;
  if (reversed) hsaVNArc_reverse(&start, &sweep, &frame);
  const double radius1 = r1 ? *r1 : 0.0;
  const double radius2 = r2 ? *r2 : radius1;
  IfcConic* basis = nullptr;
  VNTarquenResult result = VNTarquen_FAILURE;
  if (std::fabs(radius1 - radius2) < kCircleTolerance) {
    auto* circle = IfcCircle::Create(Design());
    basis = circle;
    result = circle->SetFromArc(&frame, &radius1, dims);
  } else {
    auto* ellipse = IfcEllipse::Create(Design());
    basis = ellipse;
    result = ellipse->SetFromArc(&frame, &radius1, &radius2, dims);
  }
  if (result != VNTarquen_SUCCESS) {
    basis->MoveToTrash();
    return result;
  }
  BasisCurve(basis);
  SetParameterTrim(init_Trim1(), Design(), start * kDegreesPerRadian);
  SetParameterTrim(init_Trim2(), Design(), (start + sweep) * kDegreesPerRadian);
  SenseAgreement(sweep >= 0.0 ? ROSE_TRUE : ROSE_FALSE);
  MasterRepresentation(IfcTrimmingPreference_PARAMETER);
  return VNTarquen_SUCCESS;
}

// The arc keeps the direction it runs in, so that it chains with its
// neighbours in a composite curve.
VNTarquenResult IfcTrimmedCurve::SetFromArcElement(KCElementDescr* arc, int dims, double* sweepOut) {
  double start = 0.0, sweep = 0.0, axis1 = 0.0, axis2 = 0.0;
  RotMatrix rotation;
  DPoint3d centre{};
  const StatusInt status =
      arc ? hsaArc_extract(nullptr, &start, &sweep, &axis1, &axis2, &rotation, &centre, nullptr, nullptr, &arc->el)
          : VNTarquen_FAILURE;
  if (sweepOut) *sweepOut = sweep;
  if (status != 0) return status;
  Transform t = Transform::Identity();
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) t.form3d[row][column] = rotation.form3d[row][column];
  t.form3d[0][3] = centre.x;
  t.form3d[1][3] = centre.y;
  t.form3d[2][3] = centre.z;
  const double end = start + sweep;
  return SetFromArc(&t, &axis1, &axis2, &start, &end, dims);
}

VNTarquenResult IfcTrimmedCurve::SetFromLine(const vnline* line) {
  if (!line) return VNTarquen_FAILURE;
  auto* basis = IfcLine::Create(Design());
  const VNTarquenResult result = basis->SetFromLine2D(line);
  TrimWholeBasis(this, basis);
  return result;
}

// A trimmed curve may not trim a bounded curve such as a polyline: the line
// string is refused and its caller writes the polyline itself.
VNTarquenResult IfcTrimmedCurve::SetFromLineString(const vnlinestring*) { return VNTarquen_FAILURE; }

// ---------------------------------------------------------------------------
// Composite curves.

VNTarquenResult IfcCompositeCurveSegment::SetFromBrep(const vnbrep* wire) {
  Transition(IfcTransitionCode_CONTINUOUS);
  SameSense(ROSE_TRUE);
  IfcCurve* parent = IfcCurve_createFromWireBrep(wire, false);
  if (!parent) return VNTarquen_FAILURE;
  ParentCurve(parent);
  return VNTarquen_SUCCESS;
}

namespace {

// Each wire of the list on its own, put in the order they chain in: from the
// first, wires whose start meets the chain's end follow and wires whose end
// meets its start go before; what does not meet follows in list order.
std::vector<Piece> ChainedWires(vnbreplist* wires) {
  std::vector<Piece> pieces;
  BrepList lumps;
  if (hsaVNBrepList_getLumps(wires, lumps.Out()) != 0) return pieces;
  for (vnbrep* b = hsaVNBrepList_getNext(lumps, nullptr); b; b = hsaVNBrepList_getNext(lumps, b)) {
    vnbreplist* one = nullptr;
    if (hsaVNBrep_duplicate(&one, b) == 0) pieces.emplace_back(one);
  }
  struct Ends {
    DPoint3d start{}, end{};
    bool valid = false;
  };
  auto ends = [](const Piece& piece) {
    Ends e;
    e.valid = hsaVNBrep_wireGetEndPoints(hsaVNBrepList_getBrep(piece.get(), 0), &e.start, &e.end) == 0;
    return e;
  };
  DRange3d range;
  if (hsaVNBrepList_getRange(wires, &range) != 0) return pieces;
  const double tolerance = 1e-9 * range.DiagonalDistance() + 1e-6;
  auto meets = [&](const DPoint3d& a, const DPoint3d& b) { return a.Distance(b) <= tolerance; };
  std::vector<Piece> chain;
  if (pieces.empty()) return chain;
  chain.push_back(std::move(pieces.front()));
  pieces.erase(pieces.begin());
  for (bool grown = true; grown && !pieces.empty();) {
    grown = false;
    const Ends first = ends(chain.front()), last = ends(chain.back());
    for (auto it = pieces.begin(); it != pieces.end(); ++it) {
      const Ends e = ends(*it);
      if (!e.valid || !first.valid || !last.valid) continue;
      if (meets(e.start, last.end)) {
        chain.push_back(std::move(*it));
      } else if (meets(e.end, first.start)) {
        chain.insert(chain.begin(), std::move(*it));
      } else {
        continue;
      }
      pieces.erase(it);
      grown = true;
      break;
    }
  }
  for (Piece& rest : pieces) chain.push_back(std::move(rest));
  return chain;
}

}  // namespace

// Wires in chain order; a wire that becomes a composite curve of its own
// gives its segments, and a wire that gives no curve is left out. Failure
// when no segment is left.
VNTarquenResult IfcCompositeCurve::SetFromBrepList(vnbreplist* wires) {
  SelfIntersect(ROSE_FALSE);
  std::vector<Piece> chain = ChainedWires(wires);
  if (chain.size() >= 2) {
    DPoint3d start0, end0, start1, end1;
    if (hsaVNBrep_wireGetEndPoints(hsaVNBrepList_getBrep(chain[0].get(), 0), &start0, &end0) == 0 &&
        hsaVNBrep_wireGetEndPoints(hsaVNBrepList_getBrep(chain[1].get(), 0), &start1, &end1) == 0 &&
        end0.Distance(start1) > start0.Distance(end1))
      std::reverse(chain.begin(), chain.end());
  }
  auto segments = isset_Segments() ? Segments() : init_Segments();
  for (const Piece& wire : chain) {
    auto* segment = IfcCompositeCurveSegment::Create(Design());
    if (segment->SetFromBrep(hsaVNBrepList_getBrep(wire.get(), 0)) != VNTarquen_SUCCESS) {
      segment->MoveToTrash();
      continue;
    }
    auto* nested = rose_cast<IfcCompositeCurve>(segment->ParentCurve());
    if (!nested) {
      segments.push_back(segment);
      continue;
    }
    const auto inner = nested->Segments();
    for (size_t i = 0; i < inner.size(); ++i) {
      IfcCompositeCurveSegment* moved = inner[i];
      if (!moved) continue;
      if (moved->Transition() == IfcTransitionCode__unset || moved->Transition() == IfcTransitionCode_DISCONTINUOUS)
        moved->Transition(IfcTransitionCode_CONTINUOUS);
      segments.push_back(moved);
    }
    segment->MoveToTrash();
    nested->MoveToTrash();
  }
  return segments.size() > 0 ? VNTarquen_SUCCESS : VNTarquen_FAILURE;
}

// ---------------------------------------------------------------------------
// Curve sets of element chains.

void IfcGeometricCurveSet::AddArcElement(KCElementDescr* arc, int dims, RoseDomain* styledItemType) {
  auto* curve = IfcTrimmedCurve::Create(Design());
  if (curve->SetFromArcElement(arc, dims, nullptr) != VNTarquen_SUCCESS) {
    curve->MoveToTrash();
    return;
  }
  curve->AddStyleAndLayerFromElement(arc, styledItemType, styledItemType != nullptr);
  IfcGeometricSetSelect member = IfcGeometricSetSelect::Create(Design());
  member._IfcCurve(curve);
  (isset_Elements() ? Elements() : init_Elements()).push_back(member);
}

void IfcGeometricCurveSet::AddLinearElement(KCElementDescr* element, int dims, RoseDomain* styledItemType) {
  constexpr int kMaxPoints = 5000;
  std::vector<DPoint3d> points(kMaxPoints);
  int count = kMaxPoints;
  if (!element) return;
  // An element whose vertices the host cannot read (a text, a B-spline curve) gives no curve.
  if (hsaLinear_extract(points.data(), &count, &element->el, element->modelRef) != HSA_SUCCESS || count < 2) return;
  auto* polyline = IfcPolyline::Create(Design());
  polyline->AddPoints(points.data(), count, dims);
  polyline->AddStyleAndLayerFromElement(element, styledItemType, styledItemType != nullptr);
  IfcGeometricSetSelect member = IfcGeometricSetSelect::Create(Design());
  member._IfcCurve(polyline);
  (isset_Elements() ? Elements() : init_Elements()).push_back(member);
}

void IfcGeometricCurveSet::AddElementChain(KCElementDescr* chain, int dims, RoseDomain* styledItemType) {
  for (KCElementDescr* element = chain; element; element = element->next) {
    switch (hostdata::CurveFamilyOf(element->el.type)) {
      case hostdata::CurveFamily::kComponents:
        AddElementChain(element->components, dims, nullptr);
        break;
      case hostdata::CurveFamily::kArc:
        AddArcElement(element, dims, styledItemType);
        break;
      case hostdata::CurveFamily::kLinear:
      // A curve set of this schema takes a B-spline by the poles the host gives as vertices; a
      // B-spline curve element has none and gives no curve.
      case hostdata::CurveFamily::kBspline:
        AddLinearElement(element, dims, styledItemType);
        break;
      case hostdata::CurveFamily::kNone:
        break;
    }
  }
}

}  // namespace ifc2x3

// ---------------------------------------------------------------------------
// Curves of host wires.

ifc2x3::IfcCurve* IfcCurve_createFromBrepList(vnbreplist* breps) {
  using namespace ifc2x3;
  if (!breps) return nullptr;
  RoseDesign* design = RoseDesign::Current();
  vnbrep* first = hsaVNBrepList_getBrep(breps, 0);
  if (hsaVNBrepList_isFullCircle(breps, 0.0001)) {
    auto* circle = IfcCircle::Create(design);
    if (circle->SetFromArcBrep(first) == VNTarquen_SUCCESS) return circle;
    circle->MoveToTrash();
  }
  if (hsaVNBrepList_isFullEllipse(breps, 0.0001)) {
    auto* ellipse = IfcEllipse::Create(design);
    if (ellipse->SetFromArcBrep(first) == VNTarquen_SUCCESS) return ellipse;
    ellipse->MoveToTrash();
  }
  auto* composite = IfcCompositeCurve::Create(design);
  if (composite->SetFromBrepList(breps) == VNTarquen_SUCCESS) return composite;
  composite->MoveToTrash();
  return nullptr;
}

// The line-and-arc approximation of a curved wire as one curve of polylines
// and circular arcs, unless switched off.
ifc2x3::IfcCurve* IfcCurve_createBiArcCurve(const vnbrep* wire) {
  static ConfigSwitch useBiArcs(L"IFC_EXP_UseBiArcAppoximation", true);
  if (!wire || !useBiArcs.On()) return nullptr;
  Corvane::IFC::CPolyArc approximation;
  if (approximation.approximate(wire, 1000.0, 0.0001) != 0) return nullptr;
  PolyArcCurveBuilder builder(2);
  return builder.BuildCompositeCurve(approximation);
}

namespace {

// Line-string mode: a line (two points, or a closed line string by its first
// two) as a trimmed line, longer line strings as a polyline.
ifc2x3::IfcCurve* CurveFromLineString(const vnbrep* wire) {
  using namespace ifc2x3;
  HostHandle<hsaVNLineStringList_free> lineStrings;
  if (hsaVNBrep_getLineStringList(wire, lineStrings.Out()) != 0) return nullptr;
  vnlinestring* lineString = hsaVNLineStringList_getLineString(lineStrings, 0);
  int count = hsaVNLineString_getPointCount(lineString);
  if (count < 2) return nullptr;
  std::vector<DPoint3d> points(static_cast<size_t>(count));
  if (hsaVNLineString_getPoints(lineString, points.data(), &count) != 0) return nullptr;
  bool closed = false;
  hsaVNLineString_isClosed(lineString, 0.0001, &closed);
  RoseDesign* design = RoseDesign::Current();
  if (count == 2 || closed) {
    HostHandle<hsaVNLine_free> line;
    if (hsaVNLine_construct(line.Out(), &points[0], &points[1]) != 0) return nullptr;
    auto* curve = IfcTrimmedCurve::Create(design);
    if (curve->SetFromLine(line) == VNTarquen_SUCCESS) return curve;
    if (IfcCurve* basis = curve->BasisCurve()) basis->MoveToTrash();
    curve->MoveToTrash();
    return nullptr;
  }
  auto* polyline = IfcPolyline::Create(design);
  if (polyline->SetFromLineString2D(lineString) == VNTarquen_SUCCESS) return polyline;
  polyline->MoveToTrash();
  return nullptr;
}

// An exact arc as a trimmed circle or ellipse; null when the wire is no
// single arc, or an ellipse the view definition leaves out.
ifc2x3::IfcCurve* CurveFromArc(const vnbrep* wire) {
  using namespace ifc2x3;
  Transform t;
  double r1 = 0.0, r2 = 0.0, start = 0.0, end = 0.0;
  if (hsaVNBrep_getArcParameters(wire, &t, &r1, &r2, &start, &end) != 0) return nullptr;
  if (std::fabs(r1 - r2) > 0.9999) {
    ViewDefinitionOptions* options = ViewDefinitionOptions::GetCurrent();
    if (options && !options->IsEntityTypeAllowed(IfcEllipse::Domain())) return nullptr;
  }
  auto* curve = IfcTrimmedCurve::Create(RoseDesign::Current());
  if (curve->SetFromArc(&t, &r1, &r2, &start, &end, 2) == VNTarquen_SUCCESS) return curve;
  curve->MoveToTrash();
  return nullptr;
}

}  // namespace

// A wire as the simplest curve that holds it: in line-string mode a line or
// polyline; otherwise a wire of straight pieces as a polyline, an exact arc as
// a trimmed conic, then a line-and-arc approximation, last the wire's facets.
ifc2x3::IfcCurve* IfcCurve_createFromWireBrep(const vnbrep* wire, bool lineStringMode) {
  if (!wire) return nullptr;
  if (lineStringMode) {
    if (ifc2x3::IfcCurve* curve = CurveFromLineString(wire)) return curve;
  }
  // The host gives line strings of any wire, strokes of its arcs too: an
  // exact arc is written as one before a polyline is made.
  const bool arc = hsaVNBrep_getArcParameters(wire, nullptr, nullptr, nullptr, nullptr, nullptr) == 0;
  if (!arc) {
    if (ifc2x3::IfcPolyline* polyline = IfcPolyline_createFromWireBrep(wire)) return polyline;
  } else if (ifc2x3::IfcCurve* curve = CurveFromArc(wire)) {
    return curve;
  }
  if (ifc2x3::IfcCurve* curve = IfcCurve_createBiArcCurve(wire)) return curve;
  HostHandle<hsaVNBrepList_free> degraded;
  if (hsaVNBrep_duplicate(degraded.Out(), wire) != 0) return nullptr;
  vnbrep* copy = hsaVNBrepList_getBrep(degraded, 0);
  if (hsaVNBrep_degrade(copy, 1000.0, 1000.0) != 0) return nullptr;
  return IfcPolyline_createFromWireBrep(copy);
}
