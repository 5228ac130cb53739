// Profiles of swept solids from host sheets and back: rectangles so far; other
// outlines give no profile yet, and their forms are written as breps.
#include <hsa/geom/brep.h>
#include <zephrin/VnHelper.h>

#include "engine/RepresentationContexts.h"
#include "engine/Rounding.h"
#include "entities/FreeFunctions.h"
#include "entities/HostHandle.h"
#include "ifc2x3/IfcAxis2Placement2D.h"
#include "ifc2x3/IfcCompositeProfileDef.h"
#include "ifc2x3/IfcRectangleProfileDef.h"

namespace ifc2x3 {

// The host's rectangle has its frame at a corner; the profile's Position is
// its centre, as every reader of the file takes it.
VNTarquenResult IfcRectangleProfileDef::SetFromPoly(vnpoly* polygon, double tolerance, double scale) {
  if (!polygon || scale == 0.0) return VNTarquen_FAILURE;
  double x = 0.0, y = 0.0;
  Transform corner;
  if (!hsaVNPoly_isRectangle(polygon, tolerance, &x, &y, &corner)) return VNTarquen_FAILURE;
  if (!vnhelper_IsPositiveLength(x / scale, RepresentationContexts::kPrecision) ||
      !vnhelper_IsPositiveLength(y / scale, RepresentationContexts::kPrecision))
    return VNTarquen_FAILURE;
  Transform centre = corner;
  const DPoint3d middle = corner.Multiply(DPoint3d{x / 2, y / 2, 0.0});
  centre.form3d[0][3] = middle.x;
  centre.form3d[1][3] = middle.y;
  centre.form3d[2][3] = middle.z;
  IfcAxis2Placement2D* position = Position();
  if (!position) {
    position = IfcAxis2Placement2D::Create(Design());
    Position(position);
  }
  position->SetFromTransform(&centre);
  XDim(x / scale);
  YDim(y / scale);
  ProfileType(IfcProfileTypeEnum_AREA);
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcRectangleProfileDef::GetBrepList(vnbreplist** out, double lengthScale, double) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  HostHandle<hsaVNPolyList_free> polygon;
  if (hsaVNPolyList_constructRectangle(polygon.Out(), XDim(), YDim()) != 0) return VNTarquen_FAILURE;
  const DVec3d toCentre{-XDim() / 2, -YDim() / 2, 0.0};
  hsaVNPolyList_move(polygon, &toCentre);
  hsaVNPolyList_scale(polygon, lengthScale);
  Transform position = Transform::Identity();
  if (IfcAxis2Placement2D* placement = Position()) placement->GetTransform(&position, lengthScale);
  hsaVNPolyList_transform(polygon, &position);
  return hsaVNBrepList_constructFromPolyList(out, polygon.Address());
}

VNTarquenResult IfcRectangleProfileDef::Round(int digits) {
  XDim(RoundToDecimals(XDim(), digits));
  YDim(RoundToDecimals(YDim(), digits));
  return VNTarquen_SUCCESS;
}

}  // namespace ifc2x3

ifc2x3::IfcProfileDef* IfcProfileDef_createFromBrep(vnbrep* brep, double scale) {
  if (!brep || !hsaVNBrep_isFacetted(brep)) return nullptr;
  HostHandle<hsaVNPolyList_free> polygons;
  if (hsaVNBrep_getPolyList(brep, polygons.Out()) != 0) return nullptr;
  hsaVNPolyList_deleteColinearPoints(polygons, 1e-7);
  if (hsaVNPolyList_getCount(polygons) != 1 || hsaVNPolyList_hasHolesSingle(polygons)) return nullptr;
  auto* rectangle = ifc2x3::IfcRectangleProfileDef::Create(RoseDesign::Current());
  if (!rectangle) return nullptr;
  if (rectangle->SetFromPoly(hsaVNPolyList_getPoly(polygons, 0), 1e-7, scale) != VNTarquen_SUCCESS) {
    rectangle->MoveToTrash();
    return nullptr;
  }
  return rectangle;
}

ifc2x3::IfcProfileDef* IfcProfileDef_createFromBrepList(vnbreplist* breps, double scale, bool singleOnly) {
  const int count = breps ? hsaVNBrepList_getCount(breps) : 0;
  if (count == 1) return IfcProfileDef_createFromBrep(hsaVNBrepList_getBrep(breps, 0), scale);
  if (count < 2 || singleOnly) return nullptr;
  auto* composite = ifc2x3::IfcCompositeProfileDef::Create(RoseDesign::Current());
  if (!composite) return nullptr;
  auto profiles = composite->init_Profiles();
  for (int i = 0; i < count; ++i) {
    ifc2x3::IfcProfileDef* profile = IfcProfileDef_createFromBrep(hsaVNBrepList_getBrep(breps, i), scale);
    // A composite missing one of its areas would be a different solid.
    if (!profile) {
      composite->MoveToTrash();
      return nullptr;
    }
    profiles.push_back(profile);
  }
  composite->ProfileType(ifc2x3::IfcProfileTypeEnum_AREA);
  return composite;
}
