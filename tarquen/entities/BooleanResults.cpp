// Boolean results and half-spaces: a swept body cut by clip planes, roof
// polygons and clip features is written as a chain of clipping results; on
// import the chain reads back as its extrusion with host clip planes and clip
// features, and other boolean results are evaluated with host booleans.
#include <string>
#include <vector>

#include <hsa/core/cvx.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <hsa/geom/lines.h>

#include "engine/ClipFeatures.h"
#include "engine/ImportRefusals.h"
#include "engine/SweepDescriptor.h"
#include "entities/FreeFunctions.h"
#include "entities/HostHandle.h"
#include "entities/ItemReading.h"
#include "ifc2x3/IfcAxis2Placement3D.h"
#include "ifc2x3/IfcBooleanClippingResult.h"
#include "ifc2x3/IfcBooleanOperand.h"
#include "ifc2x3/IfcBooleanResult.h"
#include "ifc2x3/IfcBoundedCurve.h"
#include "ifc2x3/IfcExtrudedAreaSolid.h"
#include "ifc2x3/IfcHalfSpaceSolid.h"
#include "ifc2x3/IfcPlane.h"
#include "ifc2x3/IfcPolygonalBoundedHalfSpace.h"
#include "ifc2x3/IfcPolyline.h"
#include "ifc2x3/IfcSolidModel.h"
#include "ifc2x3/IfcSweptAreaSolid.h"

namespace ifc2x3 {

namespace {

constexpr int kClipElementType = -100015;
constexpr int kCutMode = 2;
constexpr int kOneWaySweep = 2;
// The feature's tool reaches through any building (host units).
constexpr double kFeatureReach = 1e8;
constexpr double kProjectionReach = 1e9;
// A polyline boundary is grown a little and thickened, so that its tool cuts cleanly.
constexpr double kBoundaryGrowth = 1.00001;
constexpr double kToolThickness = 2.0;
constexpr double kClosedTolerance = 1.0;
constexpr double kFacetTolerance = 1000.0;

// The readers below follow operands: each holds the result it reads, so that a
// reference cycle or a chain deeper than any wall's ends the reading with a
// failure instead of exhausting the stack. One stack per reader, since a
// reader asks others about the result it holds.
enum Reading : size_t { kBreps = 1, kPlanes, kFeatures, kExtrusion };
constexpr size_t kMaxChainDepth = 256;

// A chain of boolean results that comes back to itself, or goes deeper than the limit, is no shape
// that any reader can make.
VNTarquenResult RefuseChain(const RoseObject* result) {
  ImportRefusal_note(result, L"its operands lead back to it, or are nested more than " +
                                 std::to_wstring(kMaxChainDepth) + L" levels deep");
  return VNTarquen_FAILURE;
}

// The bodies of one operand: 32768 for a half-space or an operand that is no
// representation item; *isHalfSpace tells the first apart.
VNTarquenResult OperandBreps(const IfcBooleanOperand& operand, vnbreplist** out, double lengthScale, double angleScale,
                             bool* isHalfSpace) {
  *isHalfSpace = false;
  RoseObject* object = operand ? operand.get()->GetObject() : nullptr;
  if (rose_cast<IfcHalfSpaceSolid>(object)) {
    *isHalfSpace = true;
    return VNTarquen_FAILURE;
  }
  auto* item = rose_cast<IfcRepresentationItem>(object);
  return item ? item->GetBrepList(out, lengthScale, angleScale) : VNTarquen_FAILURE;
}

IfcBooleanResult* FirstResult(const IfcBooleanResult* result) {
  return result->isset_FirstOperand() ? result->FirstOperand()._IfcBooleanResult() : nullptr;
}

// Steps shared by roof and feature clips: the polygons, oriented along the
// direction, are held in the frame at their lowest vertex along it, flat.
VNTarquenResult SetBoundaryFromPolygons(IfcPolygonalBoundedHalfSpace* halfSpace, const vnpolylist* polygons,
                                        const DVec3d* direction) {
  PolyList local;
  if (hsaVNPolyList_duplicate(local.Out(), polygons) != 0) return VNTarquen_FAILURE;
  if (const StatusInt status = hsaVNPolyList_orient(local, direction); status != 0) return status;
  vnpoly* first = hsaVNPolyList_getPoly(local, 0);
  if (!first) return VNTarquen_FAILURE;
  DPoint3d lowest{};
  if (const VNTarquenResult result = PolyExtremesAlongDirection(first, direction, &lowest, nullptr);
      result != VNTarquen_SUCCESS)
    return result;
  vnplane plane{};
  Transform toLocal, toWorld;
  if (hsaVNPlane_initFromNormalAndOrigin(&plane, direction, &lowest) != 0 ||
      hsaVNPlane_getMatrices(&plane, &toLocal, &toWorld) != 0)
    return VNTarquen_FAILURE;
  if (const StatusInt status = hsaVNPoly_getPlane(first, &plane); status != 0) return status;
  auto* base = IfcPlane::Create(halfSpace->Design());
  base->SetFromPlane(&plane);
  halfSpace->BaseSurface(base);
  hsaVNPolyList_transform(local, &toLocal);
  hsaVNPolyList_setZ(local, 0.0);
  if (const VNTarquenResult result = halfSpace->Position()->SetFromTransform(&toWorld); result != VNTarquen_SUCCESS)
    return result;
  LineStringList lineStrings;
  if (const StatusInt status = hsaVNLineStringList_constructFromPolyList(lineStrings.Out(), local); status != 0)
    return status;
  auto* boundary = IfcPolyline::Create(halfSpace->Design());
  const VNTarquenResult result = boundary->SetFromLineString2D(hsaVNLineStringList_getLineString(lineStrings, 0));
  halfSpace->PolygonalBoundary(boundary);
  return result;
}

IfcAxis2Placement3D* PositionOrNew(IfcPolygonalBoundedHalfSpace* halfSpace) {
  if (IfcAxis2Placement3D* position = halfSpace->Position()) return position;
  auto* position = IfcAxis2Placement3D::Create(halfSpace->Design());
  halfSpace->Position(position);
  return position;
}

// The sheet of a boundary polygon projected onto the plane straight along z.
VNTarquenResult ProjectedSheet(vnpolylist** polygons, const vnplane* plane, bool grown, vnbreplist** sheet) {
  const DVec3d up{0, 0, 1};
  for (int i = 0; vnpoly* p = hsaVNPolyList_getPoly(*polygons, i); ++i)
    if (const StatusInt status = hsaVNPoly_projectOnPlane(p, plane, &up, kProjectionReach); status != 0) return status;
  if (grown) hsaVNPolyList_scale(*polygons, kBoundaryGrowth);
  return hsaVNBrepList_constructFromPolyList(sheet, polygons);
}

}  // namespace

// ---------------------------------------------------------------------------
// Export.

VNTarquenResult IfcBooleanClippingResult::SetFromClips(vnbreplist* base, SweepDescriptor* sweep,
                                                       ClipFeatureIterator* clips) {
  ExportClipFeatures::Clip* clip = clips ? clips->Current() : nullptr;
  if (!clip || !sweep) return VNTarquen_FAILURE;
  // The rest of the chain is made first, so that a failed chain leaves no
  // half-spaces behind; the last clip cuts the extrusion itself.
  IfcBooleanOperand first = IfcBooleanOperand::Create(Design());
  if (clips->Next()) {
    auto* inner = IfcBooleanClippingResult::Create(Design());
    if (const VNTarquenResult result = inner->SetFromClips(base, sweep, clips); result != VNTarquen_SUCCESS) {
      inner->MoveToTrash();
      return result;
    }
    first._IfcBooleanResult(inner);
  } else {
    IfcSweptAreaSolid* solid = sweep->kind == SweepDescriptor::kLinear ? sweep->CreateSweptSolid(base) : nullptr;
    if (!solid) return VNTarquen_FAILURE;
    first._IfcSolidModel(solid);
  }
  const IfcBooleanOperand second = clip->CreateHalfSpace(*sweep);
  if (!second) return VNTarquen_FAILURE;
  Operator(IfcBooleanOperator_DIFFERENCE);
  FirstOperand(first);
  SecondOperand(second);
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcHalfSpaceSolid::SetFromPlane(const vnplane* plane) {
  if (!plane) return VNTarquen_FAILURE;
  AgreementFlag(ROSE_TRUE);
  auto* surface = IfcPlane::Create(Design());
  const VNTarquenResult result = surface->SetFromPlane(plane);
  BaseSurface(surface);
  return result;
}

VNTarquenResult IfcPolygonalBoundedHalfSpace::SetFromClipRoof(vnpolylist* polygons, const DVec3d* direction) {
  if (!polygons || !direction) return VNTarquen_FAILURE;
  AgreementFlag(ROSE_FALSE);
  PositionOrNew(this);
  return SetBoundaryFromPolygons(this, polygons, direction);
}

VNTarquenResult IfcPolygonalBoundedHalfSpace::SetFromClipFeature(vnfeature* feature) {
  if (!feature) return VNTarquen_FAILURE;
  DVec3d direction{0, 0, 0};
  hsaVNFeature_getDirection(feature, &direction);
  AgreementFlag(ROSE_FALSE);
  BrepList tool;
  if (const StatusInt status = hsaVNFeature_getToolGeom(feature, tool.Out()); status != 0) return status;
  PolyList polygons;
  if (const StatusInt status = hsaVNBrepList_getPolyList(tool, polygons.Out(), 0); status != 0) return status;
  PositionOrNew(this);
  return SetBoundaryFromPolygons(this, polygons, &direction);
}

}  // namespace ifc2x3

VNTarquenResult PolyExtremesAlongDirection(vnpoly* polygon, const DVec3d* direction, DPoint3d* lowest,
                                           DPoint3d* highest) {
  if (!polygon || !direction) return VNTarquen_FAILURE;
  const int count = hsaVNPoly_getPoints(polygon, nullptr, 0);
  if (count < 1) return VNTarquen_FAILURE;
  std::vector<DPoint3d> points(static_cast<size_t>(count));
  hsaVNPoly_getPoints(polygon, points.data(), count);
  const DPoint3d origin{0, 0, 0};
  size_t low = 0, high = 0;
  double lowParameter = 0.0, highParameter = 0.0;
  for (size_t i = 0; i < points.size(); ++i) {
    DPoint3d foot;
    const double parameter = cvxGeom_projectPointToRay(&foot, &points[i], &origin, direction);
    // Strict comparisons: among equal parameters the first vertex stays.
    if (i == 0 || parameter < lowParameter) low = i, lowParameter = parameter;
    if (i == 0 || parameter > highParameter) high = i, highParameter = parameter;
  }
  if (lowest) *lowest = points[low];
  if (highest) *highest = points[high];
  return VNTarquen_SUCCESS;
}

namespace ifc2x3 {

// ---------------------------------------------------------------------------
// Import.

VNTarquenResult IfcBooleanResult::GetBrepList(vnbreplist** out, double lengthScale, double angleScale) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  const ItemReading scope(this, kBreps, kMaxChainDepth);
  if (!scope.Entered()) return RefuseChain(this);
  if (!isset_FirstOperand() || !isset_SecondOperand()) return VNTarquen_FAILURE;
  BrepList first, second;
  bool halfSpace = false;
  if (OperandBreps(FirstOperand(), first.Out(), lengthScale, angleScale, &halfSpace) != VNTarquen_SUCCESS)
    return VNTarquen_FAILURE;
  // A half-space second operand cuts nothing here: the readers of clip planes
  // and clip features carry it.
  if (OperandBreps(SecondOperand(), second.Out(), lengthScale, angleScale, &halfSpace) != VNTarquen_SUCCESS &&
      !halfSpace)
    return VNTarquen_FAILURE;
  if (!first) return VNTarquen_FAILURE;
  if (!second) {
    *out = first.Release();
    return VNTarquen_SUCCESS;
  }
  BrepList result;
  if (const StatusInt status =
          hsaVNBrepList_boolean(result.Out(), first, second, static_cast<int>(Operator()), 1, 1, 0, 0);
      status != 0)
    return status;
  *out = result.Release();
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcBooleanResult::GetClipPlanes(vnplanelist** out, double lengthScale) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  if (Operator() != IfcBooleanOperator_DIFFERENCE) return VNTarquen_FAILURE;
  const ItemReading scope(this, kPlanes, kMaxChainDepth);
  if (!scope.Entered()) return RefuseChain(this);
  if (IfcBooleanResult* inner = FirstResult(this)) {
    PlaneList planes;
    // A failed chain (a cycle, too deep) is the answer, whatever this level holds.
    if (const VNTarquenResult inside = inner->GetClipPlanes(planes.Out(), lengthScale); inside != VNTarquen_SUCCESS)
      return inside;
    hsaVNPlaneList_append(out, planes.Address());
  }
  // Bounded half-spaces are no planes: they are read as clip features.
  IfcHalfSpaceSolid* halfSpace = isset_SecondOperand() ? SecondOperand()._IfcHalfSpaceSolid() : nullptr;
  VNTarquenResult result = VNTarquen_SUCCESS;
  if (halfSpace && halfSpace->RoseObject::Domain() == IfcHalfSpaceSolid::Domain()) {
    PlaneList plane;
    if (hsaVNPlaneList_construct(plane.Out()) != 0) return VNTarquen_FAILURE;
    result = halfSpace->GetPlane(hsaVNPlaneList_getPlane(plane, 0), lengthScale);
    if (result == VNTarquen_SUCCESS) hsaVNPlaneList_append(out, plane.Address());
  }
  return result;
}

VNTarquenResult IfcBooleanResult::GetClipFeatures(vnfeaturelist** out, double lengthScale) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  if (Operator() != IfcBooleanOperator_DIFFERENCE) return VNTarquen_FAILURE;
  const ItemReading scope(this, kFeatures, kMaxChainDepth);
  if (!scope.Entered()) return RefuseChain(this);
  VNTarquenResult result = VNTarquen_SUCCESS;
  if (IfcBooleanResult* inner = FirstResult(this)) {
    FeatureList features;
    result = inner->GetClipFeatures(features.Out(), lengthScale);
    if (result != VNTarquen_SUCCESS) {
      hsaVNFeatureList_free(out);
      return result;
    }
    FeatureList_appendTo(out, features.Address());
  }
  if (auto* bounded =
          isset_SecondOperand() ? SecondOperand()._IfcHalfSpaceSolid<IfcPolygonalBoundedHalfSpace>() : nullptr) {
    FeatureList feature;
    result = bounded->GetClipFeature(feature.Out(), lengthScale);
    if (result == VNTarquen_SUCCESS) FeatureList_appendTo(out, feature.Address());
  }
  return result;
}

VNTarquenResult IfcBooleanResult::GetClippedExtrusion(double* depth, Transform* placement, vnbreplist** profile,
                                                      DVec3d* direction, double lengthScale, double angleScale,
                                                      vnfeaturelist** features, vnplanelist** planes) {
  if (!isset_FirstOperand() || !FirstOperand().get()->GetObject()) return VNTarquen_FAILURE;
  if (depth) *depth = 0.0;
  if (features) hsaVNFeatureList_free(features);
  if (planes) hsaVNPlaneList_free(planes);
  if (profile) hsaVNBrepList_free(profile);
  const ItemReading scope(this, kExtrusion, kMaxChainDepth);
  if (!scope.Entered()) return RefuseChain(this);
  VNTarquenResult result = VNTarquen_SUCCESS;
  const IfcBooleanOperand first = FirstOperand();
  if (IfcBooleanResult* inner = first._IfcBooleanResult()) {
    result =
        inner->GetClippedExtrusion(depth, placement, profile, direction, lengthScale, angleScale, nullptr, nullptr);
  } else if (auto* extrusion = first._IfcSolidModel<IfcExtrudedAreaSolid>()) {
    result = extrusion->GetSweepData(depth, placement, profile, direction, lengthScale, angleScale);
  }
  if (result != VNTarquen_SUCCESS) return result;
  if (planes && GetClipPlanes(planes, lengthScale) != VNTarquen_SUCCESS) hsaVNPlaneList_free(planes);
  if (features && GetClipFeatures(features, lengthScale) != VNTarquen_SUCCESS) hsaVNFeatureList_free(features);
  return result;
}

VNTarquenResult IfcHalfSpaceSolid::GetPlane(vnplane* out, double lengthScale) {
  auto* surface = BaseSurface<IfcPlane>();
  if (!out || !surface) return VNTarquen_FAILURE;
  const VNTarquenResult result = surface->GetPlane(out, lengthScale);
  // The plane's normal points away from the half-space's material only when
  // the flag agrees; the host keeps the side its normal points to.
  if (result == VNTarquen_SUCCESS && AgreementFlag() == ROSE_FALSE) hsaVNPlane_reverse(out);
  return result;
}

VNTarquenResult IfcPolygonalBoundedHalfSpace::GetClipFeature(vnfeaturelist** out, double lengthScale) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  IfcBoundedCurve* boundary = PolygonalBoundary();
  if (!boundary) return VNTarquen_FAILURE;
  vnplane plane{};
  VNTarquenResult result = GetPlane(&plane, lengthScale);
  if (result != VNTarquen_SUCCESS) return result;
  Transform frame = Transform::Identity();
  IfcAxis2Placement3D* position = Position();
  if (position) {
    if (const VNTarquenResult status = position->GetTransform(&frame, lengthScale); status != VNTarquen_SUCCESS)
      return status;
    Transform inverse;
    if (cvxTransform_invertTransform(&inverse, &frame) != 0) return VNTarquen_FAILURE;
    hsaVNPlane_transform(&plane, &inverse);
  }

  BrepList sheet;
  if (auto* polyline = rose_cast<IfcPolyline>(boundary)) {
    LineStringList lineStrings;
    if (const VNTarquenResult status = polyline->GetLineStringList(lineStrings.Out(), lengthScale);
        status != VNTarquen_SUCCESS)
      return status;
    bool closed = false;
    PolyList polygon;
    vnlinestring* outline = hsaVNLineStringList_getLineString(lineStrings, 0);
    if (!outline || hsaVNLineString_isClosed(outline, kClosedTolerance, &closed, polygon.Out()) != 0 || !closed ||
        !polygon)
      return VNTarquen_SUCCESS;
    BrepList flat;
    if (const StatusInt status = ProjectedSheet(polygon.Address(), &plane, true, flat.Out()); status != 0)
      return status;
    if (const StatusInt status = hsaVNBrepList_sheetOffsetUniform(sheet.Out(), flat, kToolThickness); status != 0)
      return status;
  } else {
    BrepList curve;
    result = boundary->GetBrepList(curve.Out(), lengthScale, 1.0);
    if (result != VNTarquen_SUCCESS || !curve) return result == VNTarquen_SUCCESS ? VNTarquen_FAILURE : result;
    bool faceted = true;
    if (hsaVNBrepList_isFacetted(curve, &faceted) == 0 && !faceted) hsaVNBrepList_degrade(curve, kFacetTolerance, 0.0);
    PolyList polygons;
    if (const StatusInt status = hsaVNBrepList_getPolyList(curve, polygons.Out(), 0); status != 0) return status;
    if (const StatusInt status = ProjectedSheet(polygons.Address(), &plane, false, sheet.Out()); status != 0)
      return status;
  }

  // The tool is swept away from the material side of the plane.
  const double sense = plane.normal.z > 0.0 ? -1.0 : 1.0;
  const DVec3d direction{0, 0, sense * kFeatureReach};
  vnfeature* feature = hsaVNFeature_construct(kClipElementType);
  if (!feature) return VNTarquen_FAILURE;
  hsaVNFeature_setName(feature, L"IfcArbitraryClipElement");
  hsaVNFeature_setMode(feature, kCutMode);
  hsaVNFeature_setSweep(feature, kOneWaySweep);
  hsaVNFeature_setToolGeom(feature, sheet);
  hsaVNFeature_setDirection(feature, &direction);
  FeatureList list(hsaVNFeatureList_construct());
  hsaVNFeatureList_append(list, feature);
  if (position) hsaVNFeatureList_transform(list, &frame);
  *out = list.Release();
  return result;
}

}  // namespace ifc2x3
