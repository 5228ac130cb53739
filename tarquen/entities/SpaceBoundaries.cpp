// The geometry of a space boundary: the bounding line swept over the height the
// element and the space share, written as a curve-bounded plane on either side,
// and one further boundary per opening of the element, related to what fills it.
#include <vector>

#include <hsa/core/owned.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <hsa/geom/lines.h>

#include "engine/Model.h"
#include "entities/HostHandle.h"
#include "ifc2x3/IfcConnectionSurfaceGeometry.h"
#include "ifc2x3/IfcCurveBoundedPlane.h"
#include "ifc2x3/IfcDoor.h"
#include "ifc2x3/IfcElement.h"
#include "ifc2x3/IfcOpeningElement.h"
#include "ifc2x3/IfcOwnerHistory.h"
#include "ifc2x3/IfcPlane.h"
#include "ifc2x3/IfcPolyline.h"
#include "ifc2x3/IfcRelFillsElement.h"
#include "ifc2x3/IfcRelSpaceBoundary.h"
#include "ifc2x3/IfcSpace.h"
#include "ifc2x3/IfcSurfaceOrFaceSurface.h"
#include "ifc2x3/IfcWindow.h"
#include "ifc2x3/SetOfIfcOpeningElement.h"

namespace {

// The operation passed to hsaVNPolyList_boolean2dSingle in AddOpeningBoundaries when cutting the
// wall face with an opening outline.
constexpr int kIntersection = 1;
// Multiplied by model->uorScale to give the smallest overlap height accepted as a boundary.
constexpr double kHeightTolerance = 1e-5;

using HoleList = HostHandle<hsaVNHoleList_free>;

// The inverse of the product's placement; identity when it has none.
Transform ToLocal(ifc2x3::IfcProduct* product, double scale) {
  // The inverse stays identity when there is no product, the placement cannot be read, or the
  // placement cannot be inverted.
  Transform placement, inverse = Transform::Identity();
  if (product && product->GetPlacementTransform(&placement, scale) == VNTarquen_SUCCESS &&
      !inverse.InverseOf(placement))
    inverse = Transform::Identity();
  return inverse;
}

ifc2x3::IfcSurfaceOrFaceSurface Surface(RoseDesign* design, ifc2x3::IfcCurveBoundedPlane* plane) {
  ifc2x3::IfcSurfaceOrFaceSurface surface = ifc2x3::IfcSurfaceOrFaceSurface::Create(design);
  surface._IfcSurface(plane);
  return surface;
}

}  // namespace

namespace ifc2x3 {

// The boundary attributes are set whatever the geometry result; a null boundary list gives success
// with no connection geometry, and the owner history is set only when the model has one.
VNTarquenResult IfcRelSpaceBoundary::SetFromSpaceAndElement(VNTarquenModel* model, IfcElement* element, IfcSpace* space,
                                                            vnbreplist* boundary) {
  InitGlobalIdAndOwner();
  const VNTarquenResult result =
      boundary ? SetGeometryFromBreps(model, element, space, boundary) : VNTarquenResult(VNTarquen_SUCCESS);
  // Every boundary made here is marked physical and neither internal nor external.
  PhysicalOrVirtualBoundary(IfcPhysicalOrVirtualEnum_PHYSICAL);
  InternalOrExternalBoundary(IfcInternalOrExternalEnum_NOTDEFINED);
  RelatingSpace(space);
  RelatedBuildingElement(element);
  if (model && model->ownerHistory) OwnerHistory(model->ownerHistory);
  return result;
}

// Flattens the line strings to the bottom of the shared height, sweeps them up by that height into
// faces, then writes those faces as the two boundary surfaces.
VNTarquenResult IfcRelSpaceBoundary::SetGeometryFromBreps(VNTarquenModel* model, IfcElement* element, IfcSpace* space,
                                                          vnbreplist* boundary) {
  LineStringList lines;
  if (!model || !boundary || hsaVNBrepList_getLineStringList(boundary, lines.Out()) != 0 || !lines)
    return VNTarquen_FAILURE;
  const double height = GetOverlapHeight(model, element, space, lines);
  // GetOverlapHeight returns 0 for every failure, so this one test also rejects a missing element
  // or box.
  if (height < model->uorScale * kHeightTolerance) return VNTarquen_FAILURE;
  const DVec3d up{0.0, 0.0, height};
  PolyList faces;
  if (hsaVNPolyList_constructFromSweptLineStringList(lines, &up, faces.Out()) != 0 || !faces) return VNTarquen_FAILURE;
  return SetGeometryFromPolys(model, element, space, faces);
}

// With the element spanning z 0 to 3000 and the space 100 to 2800, bottom is 100, top is 2800 and
// the result is 2700; the line strings are changed in place as a side effect.
double IfcRelSpaceBoundary::GetOverlapHeight(VNTarquenModel* model, IfcElement* element, IfcSpace* space,
                                             vnlinestringlist* lines) {
  if (!model || !element) return 0.0;
  const double scale = model->uorScale;
  DRange3d own, other;
  if (element->GetBoundingBoxRange(&own, scale) != VNTarquen_SUCCESS) return 0.0;
  // A space without a box is measured against the element alone.
  if (!space || space->GetBoundingBoxRange(&other, scale) != VNTarquen_SUCCESS) other = own;
  const double bottom = own.low.z > other.low.z ? own.low.z : other.low.z;
  const double top = own.high.z < other.high.z ? own.high.z : other.high.z;
  const double height = top - bottom;
  if (height < scale * kHeightTolerance) return 0.0;
  for (vnlinestring* s = hsaVNLineStringList_getNext(lines, nullptr); s; s = hsaVNLineStringList_getNext(lines, s)) {
    int count = hsaVNLineString_getPointCount(s);
    if (count <= 0) continue;
    std::vector<DPoint3d> points(static_cast<size_t>(count));
    if (hsaVNLineString_getPoints(s, points.data(), &count) != 0) continue;
    // Every point is put on the shared bottom so the upward sweep covers exactly the overlap.
    for (DPoint3d& point : points) point.z = bottom;
    hsaVNLineString_setPoints(s, points.data(), count);
  }
  return height;
}

// Openings are cut from the faces before the faces are transformed in place, so the opening
// outlines and the faces are still in the same world coordinates.
VNTarquenResult IfcRelSpaceBoundary::SetGeometryFromPolys(VNTarquenModel* model, IfcElement* element, IfcSpace* space,
                                                          vnpolylist* faces) {
  if (!model || !faces) return VNTarquen_FAILURE;
  if (const VNTarquenResult result = AddOpeningBoundaries(model, element, space, faces); result != VNTarquen_SUCCESS)
    return result;
  const double scale = model->uorScale;
  const Transform toElement = ToLocal(element, scale), toSpace = ToLocal(space, scale);
  auto* geometry = IfcConnectionSurfaceGeometry::Create(Design());
  auto* spaceSide = IfcCurveBoundedPlane::Create(Design());
  auto* elementSide = IfcCurveBoundedPlane::Create(Design());
  // Each side needs its own frame and the transform changes a list in place, so the space side
  // gets a duplicate and the element side gets the faces themselves.
  PolyList copy;
  VNTarquenResult result = hsaVNPolyList_duplicate(copy.Out(), faces) == 0 ? VNTarquenResult(VNTarquen_SUCCESS)
                                                                           : VNTarquenResult(VNTarquen_FAILURE);
  if (result == VNTarquen_SUCCESS) {
    hsaVNPolyList_transform(copy, &toSpace);
    hsaVNPolyList_transform(faces, &toElement);
    result = spaceSide->SetFromPolyList(copy, scale);
    if (result == VNTarquen_SUCCESS) result = elementSide->SetFromPolyList(faces, scale);
  }
  // All three new objects are moved to the trash and any earlier connection geometry is unset, so
  // a failed call leaves no partial surface behind.
  if (result != VNTarquen_SUCCESS) {
    for (RoseObject* made : {static_cast<RoseObject*>(geometry), static_cast<RoseObject*>(spaceSide),
                             static_cast<RoseObject*>(elementSide)})
      made->MoveToTrash();
    unset_ConnectionGeometry();
    return result;
  }
  // The element side goes on the related element and the space side on the relating one, matching
  // RelatedBuildingElement and RelatingSpace.
  geometry->SurfaceOnRelatedElement(Surface(Design(), elementSide));
  geometry->SurfaceOnRelatingElement(Surface(Design(), spaceSide));
  ConnectionGeometry(geometry);
  return VNTarquen_SUCCESS;
}

// A missing element or faces yields success with no openings. The loop stops at the first set
// entry that is not an opening and skips openings without host features. The returned result is
// that of the last opening that got past the feature step.
VNTarquenResult IfcRelSpaceBoundary::AddOpeningBoundaries(VNTarquenModel* model, IfcElement* element, IfcSpace* space,
                                                          vnpolylist* faces) {
  if (!model || !element || !faces) return VNTarquen_SUCCESS;
  SetOfIfcOpeningElement openings;
  element->GetOpenings(&openings);
  VNTarquenResult result = VNTarquen_SUCCESS;
  for (size_t i = 0; i < openings.size(); ++i) {
    auto* opening = rose_cast<IfcOpeningElement>(openings[i]);
    if (!opening) break;
    FeatureList features;
    if (opening->GetHostFeatures(features.Out(), model->uorScale, model->angleScale) != VNTarquen_SUCCESS || !features)
      continue;
    BrepList tool;
    PolyList outline;
    // Only the first feature and the first body of its tool give the opening outline.
    vnfeature* first = hsaVNFeatureList_getFeature(features, 0);
    result = first && hsaVNFeature_getToolGeom(first, tool.Out()) == 0 &&
                     hsaVNBrep_getPolyList(hsaVNBrepList_getBrep(tool, 0), outline.Out()) == 0
                 ? VNTarquenResult(VNTarquen_SUCCESS)
                 : VNTarquenResult(VNTarquen_FAILURE);
    if (result != VNTarquen_SUCCESS) continue;
    PolyList face, inside;
    result = hsaVNPolyList_duplicateSingle(face.Out(), faces);
    if (result != VNTarquen_SUCCESS) continue;
    // The duplicate of the first face is cut with the outline; an empty cut adds no boundary.
    result = hsaVNPolyList_boolean2dSingle(face, outline, kIntersection, inside.Out());
    if (result == VNTarquen_SUCCESS && inside && hsaVNPolyList_getCount(inside) > 0)
      AddOpeningBoundary(model, opening, space, inside);
  }
  return result;
}

// The new boundary is related to the first door or window that fills the opening, or to the
// opening itself when none does.
void IfcRelSpaceBoundary::AddOpeningBoundary(VNTarquenModel* model, IfcOpeningElement* opening, IfcSpace* space,
                                             vnpolylist* faces) {
  if (!opening || !space) return;
  IfcElement* bounded = opening;
  for (RoseObject* object : opening->UsedIn(IfcRelFillsElement::Domain(), "RelatingOpeningElement")) {
    auto* fills = rose_cast<IfcRelFillsElement>(object);
    IfcElement* filling = fills ? fills->RelatedBuildingElement() : nullptr;
    if (rose_cast<IfcDoor>(filling) || rose_cast<IfcWindow>(filling)) {
      bounded = filling;
      break;
    }
  }
  // SetGeometryFromPolys on the new boundary looks for openings again, now of the bounded element,
  // and transforms these faces in place.
  if (IfcRelSpaceBoundary* boundary = space->AddSpaceBoundary(model, bounded, nullptr))
    boundary->SetGeometryFromPolys(model, bounded, space, faces);
}

// Only the first polygon is used and the scale argument is ignored. The copy is moved into the
// plane's own frame, so the outer polyline and holes lie in the basis plane.
VNTarquenResult IfcCurveBoundedPlane::SetFromPolyList(const vnpolylist* polygons, double) {
  PolyList copy;
  if (!polygons || hsaVNPolyList_duplicateSingle(copy.Out(), polygons) != 0 || !copy) return VNTarquen_FAILURE;
  auto* basis = IfcPlane::Create(Design());
  vnplane plane{};
  Transform toLocal, toWorld;
  vnpoly* first = hsaVNPolyList_getPoly(copy, 0);
  if (!first || hsaVNPoly_getPlane(first, &plane) != 0 || hsaVNPlane_getMatrices(&plane, &toLocal, &toWorld) != 0) {
    basis->MoveToTrash();
    return VNTarquen_FAILURE;
  }
  hsaVNPolyList_transform(copy, &toLocal);
  if (const VNTarquenResult result = basis->SetFromPlane(&plane); result != VNTarquen_SUCCESS) {
    basis->MoveToTrash();
    return result;
  }
  BasisSurface(basis);
  auto* outer = IfcPolyline::Create(Design());
  // The outer boundary is set even when it fails, and that result is what the method returns;
  // holes that fail are trashed without changing it.
  const VNTarquenResult result = outer->SetFromPoly(first, 2);
  OuterBoundary(outer);
  // The inner list is started even when there are no holes, so InnerBoundaries is always set once
  // this point is reached.
  auto inner = init_InnerBoundaries();
  HoleList holes;
  if (result == VNTarquen_SUCCESS && hsaVNPolyList_getHoleListSingle(copy, holes.Out()) == 0)
    for (int k = 0; vnpoly* hole = hsaVNHoleList_getPoly(holes, k); ++k) {
      auto* curve = IfcPolyline::Create(Design());
      if (curve->SetFromPoly(hole, 2) == VNTarquen_SUCCESS)
        inner.add(curve);
      else
        curve->MoveToTrash();
    }
  return result;
}

}  // namespace ifc2x3
