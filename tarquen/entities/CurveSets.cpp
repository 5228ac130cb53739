// Curve sets from host breps: every face outline or wire of the breps as a 3-D
// polyline of shared points.
#include <vector>

#include <hsa/geom/brep.h>

#include "engine/PlacementContext.h"
#include "entities/HostHandle.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcGeometricCurveSet.h"
#include "ifc2x3/IfcGeometricSetSelect.h"
#include "ifc2x3/IfcPolyline.h"

namespace ifc2x3 {

VNTarquenResult IfcPolyline::SetFromLineString(const vnlinestring* lineString) {
  if (!lineString) return VNTarquen_FAILURE;
  int count = hsaVNLineString_getPointCount(lineString);
  std::vector<DPoint3d> points(static_cast<size_t>(count > 0 ? count : 0));
  if (const StatusInt status = hsaVNLineString_getPoints(lineString, points.data(), &count); status != 0) return status;
  PlacementContext* context = PlacementContext::GetCurrent();
  if (!context) return VNTarquen_FAILURE;
  auto list = init_Points();
  for (int i = 0; i < count; ++i) {
    const double xyz[3] = {points[i].x, points[i].y, points[i].z};
    list.push_back(context->GetCartesianPoint(xyz, 3));
  }
  return VNTarquen_SUCCESS;
}

void IfcGeometricCurveSet::AddLineStringList(vnlinestringlist* lineStrings) {
  for (vnlinestring* s = hsaVNLineStringList_getNext(lineStrings, nullptr); s;
       s = hsaVNLineStringList_getNext(lineStrings, s)) {
    auto* polyline = IfcPolyline::Create(Design());
    if (polyline->SetFromLineString(s) != VNTarquen_SUCCESS) {
      polyline->MoveToTrash();
      continue;
    }
    IfcGeometricSetSelect element = IfcGeometricSetSelect::Create(Design());
    element._IfcCurve(polyline);
    (isset_Elements() ? Elements() : init_Elements()).push_back(element);
  }
}

void IfcGeometricCurveSet::AddPolyList(vnpolylist* polygons) {
  if (!polygons) return;
  hsaVNPolyList_deleteColinearPoints(polygons, 1e-7);
  HostHandle<hsaVNLineStringList_free> lineStrings;
  if (hsaVNLineStringList_constructFromPolyList(lineStrings.Out(), polygons) == 0) AddLineStringList(lineStrings);
}

void IfcGeometricCurveSet::AddBrepList(vnbreplist* breps, double tolerance, double maxFacetLength) {
  bool faceted = true;
  if (hsaVNBrepList_isFacetted(breps, &faceted) == 0 && !faceted)
    hsaVNBrepList_degrade(breps, tolerance, maxFacetLength);
  for (vnbrep* brep = hsaVNBrepList_getNext(breps, nullptr); brep; brep = hsaVNBrepList_getNext(breps, brep)) {
    HostHandle<hsaVNPolyList_free> polygons;
    if (hsaVNBrep_getPolyList(brep, polygons.Out()) == 0 && hsaVNPolyList_getCount(polygons) > 0) {
      AddPolyList(polygons);
      continue;
    }
    HostHandle<hsaVNLineStringList_free> lineStrings;
    if (hsaVNBrep_getLineStringList(brep, lineStrings.Out()) == 0) AddLineStringList(lineStrings);
  }
}

}  // namespace ifc2x3
