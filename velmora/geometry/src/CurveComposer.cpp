// What each kind of host curve geometry becomes; how the pieces are chained
// and written is in CurveChains.cpp.
#include <velmora/geometry/CurveComposer.h>

#include <cmath>

#include <hsa/core/bspline.h>
#include <hsa/core/cvx.h>
#include <hsa/core/element.h>
#include <hsa/geom/brep.h>
#include <hostdata/ElementTypes.h>
#include <ifc4/IfcAxis2Placement2D.h>
#include <ifc4/IfcBSplineCurve.h>
#include <ifc4/IfcCircle.h>
#include <ifc4/IfcEllipse.h>
#include <ifc4/IfcBSplineCurveWithKnots.h>
#include <ifc4/IfcTrimmedCurve.h>
#include <ifc4/IfcTrimmingSelect.h>
#include <velmora/geometry/Bspline.h>
#include <velmora/geometry/GeometryCache.h>
#include <velmora/geometry/StyleCache.h>
#include <zephrin/PolyArc.h>
#include <velmora/geometry/ExportAccess.h>

#include "HostLists.h"

namespace {

constexpr size_t kLinearBuffer = 5001;  // a host line string holds at most 5000 vertices
// Angles the host calls equal but that lie further apart than this are taken as a full turn.
constexpr double kFullTurnLimit = 1e-7;
constexpr double kDegreesPerRadian = 180.0 / 3.141592653589793;

// The two ends of an arc of the transform's frame in its own plane.
DPoint3d ArcPoint(const Transform& t, double radius, double angle) {
  DPoint3d p;
  // Maps (radius cos angle, radius sin angle, 0) through t. With radius 2 and angle 0, that is the
  // frame point (2, 0, 0).
  cvxTransform_multiplyComponents(&t, &p, radius * std::cos(angle), radius * std::sin(angle), 0.0);
  return p;
}

// An IfcParameterValue in degrees as the only trimming select of the list.
void SetTrim(stepkit::typed::SelectAggregate<ifc4::IfcTrimmingSelect> trims, double radians) {
  ifc4::IfcTrimmingSelect trim = ifc4::IfcTrimmingSelect::Create(vgeo::Design());
  // Example: π/2 radians is written as 90.
  trim._IfcParameterValue(radians * kDegreesPerRadian);
  trims.push_back(trim);
}

}  // namespace

// Walks the linked list and keeps going after a failed element. It returns false if any element
// failed.
bool CCurveComposer::AddElements(KCElementDescr* chain) {
  if (!chain) return false;
  bool all = true;
  for (KCElementDescr* e = chain; e;) {
    // Host functions see the element alone.
    KCElementDescr* next = e->next;
    // next is cleared before the call and restored after it, so the caller's list is left as it
    // was.
    e->next = nullptr;
    if (!AddElement(e)) all = false;
    e->next = next;
    e = next;
  }
  return all;
}

bool CCurveComposer::AddElement(KCElementDescr* element) {
  switch (hostdata::CurveFamilyOf(element->el.type)) {
    case hostdata::CurveFamily::kComponents:
      // A component list goes back through the same walk, element by element.
      return AddElements(element->components);
    case hostdata::CurveFamily::kLinear:
      return AddLinearElement(element);
    case hostdata::CurveFamily::kArc:
      return AddArcElement(element);
    case hostdata::CurveFamily::kBspline:
      // If no B-spline or bi-arc form can be added, the element's stroke is added as points.
      return AddCurveElement(element) || AddLinearElement(element);
    case hostdata::CurveFamily::kNone:
      return false;
  }
  return false;
}

bool CCurveComposer::AddLinearElement(const KCElementDescr* element) {
  m_buffer.resize(kLinearBuffer);
  int n = static_cast<int>(kLinearBuffer);
  // n goes in as the buffer capacity and comes back as the vertex count. Fewer than two vertices
  // is a failure.
  if (hsaLinear_extract(m_buffer.data(), &n, &element->el, element->modelRef) != HSA_SUCCESS || n < 2) return false;
  return AddPoints(m_buffer.data(), static_cast<size_t>(n), nullptr, 0);
}

bool CCurveComposer::AddArcElement(const KCElementDescr* element) {
  double start = 0, sweep = 0, axis1 = 0, axis2 = 0;
  RotMatrix rotation;
  DPoint3d centre;
  if (hsaArc_extract(nullptr, &start, &sweep, &axis1, &axis2, &rotation, &centre, nullptr, nullptr, &element->el) !=
      HSA_SUCCESS)
    return false;
  Transform t;
  cvxTransform_initFromMatrixAndTranslation(&t, &rotation, &centre);
  // The angles are ordered so that a0 < a1. Example: start 1 and sweep -0.5 give a0 0.5 and a1 1.
  const double a0 = sweep > 0 ? start : start + sweep;
  const double a1 = sweep > 0 ? start + sweep : start;
  // Axes equal within the point tolerance make a circle whose radius is their mean.
  if (std::fabs(axis1 - axis2) < vgeo::PointTolerance()) return AddCircularArc(t, (axis1 + axis2) * 0.5, a0, a1);
  return AddEllipticArc(t, axis1, axis2, a0, a1);
}

bool CCurveComposer::AddCircularArc(const Transform& t, double radius, double a0, double a1) {
  // Example: a0 0 and a1 2π split at π into two half arcs.
  if (cvxTrig_equalAngles(a0, a1) && std::fabs(a1 - a0) > kFullTurnLimit) {
    // A full turn: two half arcs, since three points cannot name a circle.
    const double m = (a0 + a1) * 0.5;
    return AddCircularArc(t, radius, a0, m) && AddCircularArc(t, radius, m, a1);
  }
  const DPoint3d points[3] = {ArcPoint(t, radius, a0), ArcPoint(t, radius, (a0 + a1) * 0.5), ArcPoint(t, radius, a1)};
  // With marker 0, Run flags the second point as the arc middle, so the three points form one arc.
  const uint64_t marker = 0;
  return AddPoints(points, 3, &marker, 1);
}

bool CCurveComposer::AddEllipticArc(const Transform& t, double axis1, double axis2, double a0, double a1) {
  // The written ellipse's second axis is Axis x RefDirection (3D) or the first
  // axis turned a quarter counter-clockwise (2D). Where that axis points
  // against the frame's y, the host angle t is the ellipse's parameter -t: the
  // arc then runs backwards in parameter, from -a0 to -a1.
  DVec3d z;
  cvxTransform_getMatrixColumn(&t, &z, 2);
  // In 3D only a reflection reverses the arc. Otherwise a frame whose z points downward reverses
  // it, and a reflection flips that result back.
  bool reversed = m_dimension == 3 ? false : z.z < 0;
  if (hsaTMatrix_containsReflection(&t)) reversed = !reversed;
  DPoint3d ends[2];
  if (hsaVNArc_evaluate(&t, axis1, axis2, a0, &ends[0]) != HSA_SUCCESS ||
      hsaVNArc_evaluate(&t, axis1, axis2, a1, &ends[1]) != HSA_SUCCESS)
    return false;
  double trim1 = a0, trim2 = a1;
  if (reversed) {
    // The same arc in the mirrored parameter: from -a1 over the same sweep.
    const double mirroredStart = -a1, sweep = a1 - a0;
    trim1 = mirroredStart + sweep;
    trim2 = mirroredStart;
  }
  ifc4::IfcEllipse* ellipse = MakeEllipse(t, axis1, axis2);
  if (!ellipse) return false;
  auto* trimmed = ifc4::IfcTrimmedCurve::Create(vgeo::Design());
  if (!trimmed) return false;
  trimmed->BasisCurve(ellipse);
  SetTrim(trimmed->init_Trim1(), trim1);
  SetTrim(trimmed->init_Trim2(), trim2);
  // When reversed, the trimmed curve runs against its ellipse, so its sense matches the host ends
  // passed below.
  trimmed->SenseAgreement(reversed ? ROSE_FALSE : ROSE_TRUE);
  trimmed->MasterRepresentation(ifc4::IfcTrimmingPreference_PARAMETER);
  // The end points are given so that the arc can join chains. Tangents are left out.
  return AddIfcCurve(trimmed, ends, nullptr);
}

ifc4::IfcEllipse* CCurveComposer::MakeEllipse(const Transform& t, double axis1, double axis2) {
  CGeometryCache* cache = vgeo::Cache();
  // Returns null when there is no cache or when ellipses may not be written.
  if (!cache || !vgeo::IsClassAllowed(ifc4::IfcEllipse::Domain())) return nullptr;
  ifc4::IfcAxis2Placement placement = cache->Axis2Placement(t, m_dimension);
  if (!placement) return nullptr;
  auto* ellipse = ifc4::IfcEllipse::Create(vgeo::Design());
  if (!ellipse) return nullptr;
  ellipse->Position(placement);
  const double scale = vgeo::LengthScale();
  // Semi-axes, like the circle radius, are converted by the export length scale.
  ellipse->SemiAxis1(axis1 * scale);
  ellipse->SemiAxis2(axis2 * scale);
  return ellipse;
}

bool CCurveComposer::AddCircle(const Transform& t, double radius) {
  CGeometryCache* cache = vgeo::Cache();
  if (cache && vgeo::IsClassAllowed(ifc4::IfcAxis2Placement2D::Domain())) {
    if (ifc4::IfcAxis2Placement placement = cache->Axis2Placement(t, m_dimension)) {
      if (auto* circle = ifc4::IfcCircle::Create(vgeo::Design())) {
        circle->Position(placement);
        circle->Radius(radius * vgeo::LengthScale());
        return AddIfcCurve(circle, nullptr, nullptr);
      }
    }
  }
  // Without a placement or circle entity, the circle falls back to the point-run arc form starting
  // at angle 0.
  return AddCircularArc(t, radius, 0, cvxTrig_complementaryAngle(0));
}

bool CCurveComposer::AddCurveElement(const KCElementDescr* element) {
  if (vgeo::IsClassAllowed(ifc4::IfcBSplineCurve::Domain())) {
    vgeo::BsplineCurveHolder curve;
    // The B-spline form is tried first, where it is allowed.
    if (hsaBspline_convertToCurve(&curve.c, &element->el) == HSA_SUCCESS && AddBsplineCurve(&curve.c)) return true;
  }
  CGeometryCache* cache = vgeo::Cache();
  // Otherwise the bi-arc approximation is used, but only when the export enables it.
  if (!cache || !vgeo::UseBiArcApproximation()) return false;
  Corvane::IFC::CPolyArc arcs;
  // A non-zero result means the approximation failed. The resulting points and arc markers go in
  // as one run.
  if (arcs.approximate(element, cache->Tolerance(), vgeo::PointTolerance()) != 0) return false;
  return AddPoints(arcs.m_points.data(), arcs.m_points.size(), arcs.m_markers.data(), arcs.m_markers.size());
}

bool CCurveComposer::AddBsplineCurve(KCBsplineCurve* curve) {
  // BsplineCurve may open the host curve in place, so the parameter range and ends below belong to
  // that opened curve.
  ifc4::IfcBSplineCurveWithKnots* ifcCurve = BsplineCurve(curve, m_dimension);
  if (!ifcCurve) return false;
  double u0 = 0, u1 = 0;
  DPoint3d ends[2], tangents[2];
  if (Corvane::hsaBspline_getParameterRange(curve, &u0, &u1) != HSA_SUCCESS ||
      hsaBspline_evaluateCurvePoint(&ends[0], &tangents[0], curve, u0) != HSA_SUCCESS ||
      hsaBspline_evaluateCurvePoint(&ends[1], &tangents[1], curve, u1) != HSA_SUCCESS)
    return AddIfcCurve(ifcCurve, nullptr, nullptr);
  // The tangents need not be unit vectors: SegmentIfcCurve normalises them.
  const DVec3d directions[2] = {{tangents[0].x, tangents[0].y, tangents[0].z},
                                {tangents[1].x, tangents[1].y, tangents[1].z}};
  return AddIfcCurve(ifcCurve, ends, directions);
}

bool CCurveComposer::AddPolyList(const vnpolylist* list) {
  vnlinestringlist* strings = nullptr;
  if (!list || hsaVNLineStringList_constructFromPolyList(&strings, list) != HSA_SUCCESS || !strings) return false;
  vgeo::LineStringListPtr owned(strings);
  // Failures of single line strings are ignored. Once the list is built, the result is true.
  AddLineStringList(strings);
  return true;
}

bool CCurveComposer::AddLineStringList(vnlinestringlist* list) {
  for (vnlinestring* s = hsaVNLineStringList_getNext(list, nullptr); s; s = hsaVNLineStringList_getNext(list, s))
    AddLineString(s);
  return true;
}

bool CCurveComposer::AddLineString(const vnlinestring* string) {
  int n = hsaVNLineString_getPointCount(string);
  if (n < 2) return false;
  // The buffer is sized to the reported count, and the host then returns the actual count in n.
  m_buffer.resize(static_cast<size_t>(n));
  if (hsaVNLineString_getPoints(string, m_buffer.data(), &n) != HSA_SUCCESS || n < 2) return false;
  return AddPoints(m_buffer.data(), static_cast<size_t>(n), nullptr, 0);
}

bool CCurveComposer::AddBrepList(vnbreplist* list) {
  for (vnbrep* b = hsaVNBrepList_getNext(list, nullptr); b; b = hsaVNBrepList_getNext(list, b))
    if (!AddBrep(b)) return false;
  return true;
}

bool CCurveComposer::AddBrep(vnbrep* brep) {
  if (!brep) return false;
  const double tolerance = vgeo::PointTolerance();
  Transform t;
  double axis1 = 0, axis2 = 0;
  // A full circle uses axis1 as its radius. If the circle cannot be added, the ellipse and lump
  // paths still follow.
  if (hsaVNBrep_isFullCircle(brep, tolerance) &&
      hsaVNBrep_getArcParameters(brep, &t, &axis1, &axis2, nullptr, nullptr) == HSA_SUCCESS && AddCircle(t, axis1))
    return true;
  if (hsaVNBrep_isFullEllipse(brep, tolerance) && vgeo::IsClassAllowed(ifc4::IfcEllipse::Domain()) &&
      hsaVNBrep_getArcParameters(brep, &t, &axis1, &axis2, nullptr, nullptr) == HSA_SUCCESS) {
    if (ifc4::IfcEllipse* ellipse = MakeEllipse(t, axis1, axis2)) return AddIfcCurve(ellipse, nullptr, nullptr);
  }
  vnbreplist* lumps = nullptr;
  if (hsaVNBrep_getLumps(brep, &lumps) != HSA_SUCCESS || !lumps) return false;
  vgeo::BrepListPtr owned(lumps);
  bool all = true;
  // Every lump is tried even after one fails.
  for (vnbrep* lump = hsaVNBrepList_getNext(lumps, nullptr); lump; lump = hsaVNBrepList_getNext(lumps, lump))
    if (!AddBrepWire(lump)) all = false;
  return all;
}

bool CCurveComposer::AddBrepWire(vnbrep* lump) {
  auto lineStrings = [&]() {
    vnlinestringlist* strings = nullptr;
    if (hsaVNBrep_getLineStringList(lump, &strings) != HSA_SUCCESS || !strings) return false;
    vgeo::LineStringListPtr owned(strings);
    return AddLineStringList(strings);
  };
  // The host keeps an arc wire as its stroke (chords within the arc's own point tolerance, hundreds
  // of them) beside the arc: such a lump is taken as its arc, its stroke being only the last resort.
  Transform t;
  double axis1 = 0, axis2 = 0, start = 0, end = 0;
  const bool arc = hsaVNBrep_getArcParameters(lump, &t, &axis1, &axis2, &start, &end) == HSA_SUCCESS;
  // A lump that is not an arc is stroked first, and it reaches the wire conversion only if
  // stroking fails.
  if (!arc && lineStrings()) return true;
  if (arc) {
    // A circular wire always ends here, whatever AddCircularArc returns.
    if (std::fabs(axis1 - axis2) < vgeo::PointTolerance()) return AddCircularArc(t, (axis1 + axis2) * 0.5, start, end);
    if (vgeo::IsClassAllowed(ifc4::IfcEllipse::Domain()) && AddEllipticArc(t, axis1, axis2, start, end)) return true;
  }
  if (vgeo::IsClassAllowed(ifc4::IfcBSplineCurve::Domain()) || vgeo::UseBiArcApproximation()) {
    KCElementDescr* wire = nullptr;
    if (hsaVNBrep_getElmdscrWire(lump, &wire) == HSA_SUCCESS && wire) {
      vgeo::ElementPtr owned(wire);
      if (AddCurveElement(wire)) return true;
    }
  }
  // An arc whose ellipse and wire forms failed is stroked as a last resort.
  if (arc) return lineStrings();
  CGeometryCache* cache = vgeo::Cache();
  // A facetted lump that gave no line strings is given up.
  if (!cache || hsaVNBrep_isFacetted(lump)) return false;
  // Other lumps are degraded with the cache tolerance and maximum facet length, then stroked
  // again.
  hsaVNBrep_degrade(lump, cache->Tolerance(), cache->MaxFacetLength());
  return lineStrings();
}

void ElementDescr_ToIfcCurves(KCElementDescr* elements, int dimension, ItemList& items) {
  CCurveComposer composer(dimension);
  // Failures are ignored here, and whatever curves were composed are appended.
  composer.AddElements(elements);
  std::vector<ifc4::IfcCurve*> curves;
  composer.GetCurves(curves);
  items.insert(items.end(), curves.begin(), curves.end());
}

void BrepList_ToIfcCurves(vnbreplist* list, int dimension, ItemList& items) {
  CStyleCache* styles = vgeo::Styles();
  for (vnbrep* b = hsaVNBrepList_getNext(list, nullptr); b; b = hsaVNBrepList_getNext(list, b)) {
    // Each brep has its own composer, so pieces from different breps never share a chain.
    CCurveComposer composer(dimension);
    composer.AddBrep(b);
    std::vector<ifc4::IfcCurve*> curves;
    composer.GetCurves(curves);
    for (ifc4::IfcCurve* curve : curves) {
      // Every curve from a brep gets that brep's style when a style cache exists.
      if (styles) styles->StyleFromBrep(b, curve);
      items.push_back(curve);
    }
  }
}
