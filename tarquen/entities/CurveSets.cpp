// Curve sets from host breps: every face outline or wire of the breps as a 3-D
// polyline of shared points; wires as 2-D polylines.
#include <vector>

#include <hsa/geom/brep.h>
#include <stepkit/rose.h>

#include "engine/PlacementContext.h"
#include "entities/HostHandle.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcCurve.h"
#include "ifc2x3/IfcGeometricCurveSet.h"
#include "ifc2x3/IfcGeometricSetSelect.h"
#include "ifc2x3/IfcPolyline.h"

namespace ifc2x3 {

namespace {

// Shared points of a line string appended to a polyline, the first one left
// out when asked.
VNTarquenResult AppendLineString(IfcPolyline* polyline, const vnlinestring* lineString, int dimension, bool replace) {
  if (!lineString) return VNTarquen_FAILURE;
  int count = hsaVNLineString_getPointCount(lineString);
  // The buffer is sized from the reported count, and a negative count is treated as zero. count is
  // passed by address to the read, so the loop below runs over whatever value that call leaves in
  // it.
  std::vector<DPoint3d> points(static_cast<size_t>(count > 0 ? count : 0));
  if (const StatusInt status = hsaVNLineString_getPoints(lineString, points.data(), &count); status != 0) return status;
  PlacementContext* context = PlacementContext::GetCurrent();
  if (!context) return VNTarquen_FAILURE;
  // chained is true only when appending to a polyline that already has points. For example, a
  // 3-point string added to a 4-point polyline adds 2 points, giving 6.
  const bool chained = !replace && polyline->isset_Points() && !polyline->Points().empty();
  // With replace set, or when no list exists yet, the points go through init_Points; otherwise the
  // current Points list is extended.
  auto list = replace || !polyline->isset_Points() ? polyline->init_Points() : polyline->Points();
  // A line string that goes on from the last one starts at its end point.
  for (int i = chained ? 1 : 0; i < count; ++i) {
    const double xyz[3] = {points[i].x, points[i].y, points[i].z};
    // Points come from the placement context at the given dimension, which is why a missing
    // context fails before any point is added.
    list.push_back(context->GetCartesianPoint(xyz, dimension));
  }
  return VNTarquen_SUCCESS;
}

}  // namespace

VNTarquenResult IfcPolyline::SetFromLineString(const vnlinestring* lineString) {
  // Dimension 3 with replace set, so the point list is taken through init_Points rather than
  // extended.
  return AppendLineString(this, lineString, 3, true);
}

VNTarquenResult IfcPolyline::SetFromLineString2D(const vnlinestring* lineString) {
  // Dimension 2, appending: repeated calls chain line strings into one polyline, and each string
  // after the first drops its leading point.
  return AppendLineString(this, lineString, 2, false);
}

void IfcGeometricCurveSet::AddLineStringList(vnlinestringlist* lineStrings) {
  for (vnlinestring* s = hsaVNLineStringList_getNext(lineStrings, nullptr); s;
       s = hsaVNLineStringList_getNext(lineStrings, s)) {
    auto* polyline = IfcPolyline::Create(Design());
    // A polyline that cannot be filled (null string, failed point read or no placement context) is
    // trashed and skipped, so the set gains only filled curves.
    if (polyline->SetFromLineString(s) != VNTarquen_SUCCESS) {
      polyline->MoveToTrash();
      continue;
    }
    // Each polyline gets its own select wrapper, and Elements is initialised when the first one is
    // added.
    IfcGeometricSetSelect element = IfcGeometricSetSelect::Create(Design());
    element._IfcCurve(polyline);
    (isset_Elements() ? Elements() : init_Elements()).push_back(element);
  }
}

void IfcGeometricCurveSet::AddPolyList(vnpolylist* polygons) {
  if (!polygons) return;
  // Points that are colinear within 1e-7 are removed in place, so the caller's poly list itself is
  // changed.
  hsaVNPolyList_deleteColinearPoints(polygons, 1e-7);
  HostHandle<hsaVNLineStringList_free> lineStrings;
  // A failed conversion adds nothing and reports nothing.
  if (hsaVNLineStringList_constructFromPolyList(lineStrings.Out(), polygons) == 0) AddLineStringList(lineStrings);
}

void IfcGeometricCurveSet::AddBrepList(vnbreplist* breps, double tolerance, double maxFacetLength) {
  // faceted starts true, so a failed query leaves the breps as they are; only a list known to be
  // non-faceted is degraded.
  bool faceted = true;
  if (hsaVNBrepList_isFacetted(breps, &faceted) == 0 && !faceted)
    hsaVNBrepList_degrade(breps, tolerance, maxFacetLength);
  for (vnbrep* brep = hsaVNBrepList_getNext(breps, nullptr); brep; brep = hsaVNBrepList_getNext(breps, brep)) {
    HostHandle<hsaVNPolyList_free> polygons;
    // A brep that gives polygons adds its outlines. Only one with no polygons, or a failed read,
    // falls back to its line strings, so no brep adds both.
    if (hsaVNBrep_getPolyList(brep, polygons.Out()) == 0 && hsaVNPolyList_getCount(polygons) > 0) {
      AddPolyList(polygons);
      continue;
    }
    HostHandle<hsaVNLineStringList_free> lineStrings;
    if (hsaVNBrep_getLineStringList(brep, lineStrings.Out()) == 0) AddLineStringList(lineStrings);
  }
}

}  // namespace ifc2x3

ifc2x3::IfcPolyline* IfcPolyline_createFromWireBrep(const vnbrep* wire) {
  HostHandle<hsaVNLineStringList_free> lineStrings;
  // A null wire or a failed read gives nullptr. So does a wire with no line strings, since the
  // polyline is created only inside the loop.
  if (!wire || hsaVNBrep_getLineStringList(wire, lineStrings.Out()) != 0) return nullptr;
  ifc2x3::IfcPolyline* polyline = nullptr;
  for (vnlinestring* s = hsaVNLineStringList_getNext(lineStrings, nullptr); s;
       s = hsaVNLineStringList_getNext(lineStrings, s)) {
    if (!polyline) polyline = ifc2x3::IfcPolyline::Create(RoseDesign::Current());
    // All line strings of the wire chain into one 2-D polyline; a failed append is ignored, so a
    // partly filled polyline is still returned.
    if (polyline) polyline->SetFromLineString2D(s);
  }
  return polyline;
}
