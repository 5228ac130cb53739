/*
 * Applies host form features (clip planes, openings, tool booleans) to an IFC representation item
 * by nesting it in IfcBooleanResult and IfcBooleanClippingResult items. CFormFeatures::Apply clips
 * the item by the form's planes and then applies each face feature. Feature_Apply dispatches on
 * the feature type, either to polygon-bounded half-spaces or to Feature_ApplyByMode, which picks a
 * boolean from the feature mode. Tool bodies become a swept solid where possible, and otherwise a
 * union of solids built from host B-reps. Each step returns its input unchanged when it cannot
 * build, so a chain of steps degrades instead of failing. FormFeatures_ApplyAsVoids computes the
 * voids on the host side for callers that compare features.
 */
#include <velmora/geometry/FormFeatures.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <hostdata/Clips.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/types.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <ifc4/IfcAxis2Placement3D.h>
#include <ifc4/IfcBooleanClippingResult.h>
#include <ifc4/IfcBooleanResult.h>
#include <ifc4/IfcCartesianPoint.h>
#include <ifc4/IfcGeometricRepresentationItem.h>
#include <ifc4/IfcHalfSpaceSolid.h>
#include <ifc4/IfcPlane.h>
#include <ifc4/IfcPolygonalBoundedHalfSpace.h>
#include <ifc4/IfcPolygonalFaceSet.h>
#include <ifc4/IfcPolyline.h>
#include <ifc4/IfcSlab.h>
#include <ifc4/IfcSolidModel.h>
#include <ifc4/IfcSweptAreaSolid.h>
#include <ifc4/IfcSweptDiskSolid.h>
#include <ifc4/IfcTessellatedFaceSet.h>
#include <ifc4/IfcTriangulatedFaceSet.h>
#include <ifc4/IfcWall.h>
#include <velmora/geometry/GeometryCache.h>
#include <velmora/geometry/Representations.h>
#include <velmora/geometry/SweptSolids.h>
#include <velmora/geometry/AdvancedBrep.h>
#include <velmora/geometry/BodySource.h>
#include <velmora/geometry/ExportAccess.h>

#include "HostLists.h"

using vgeo::BrepListPtr;
using vgeo::FeatureListPtr;
using vgeo::PlaneListPtr;
using vgeo::PolyListPtr;

namespace {

// Host boolean operation codes.
constexpr int kHostUnion = 0;
constexpr int kHostIntersection = 1;
constexpr int kHostDifference = 2;
// Below this sum of its components a direction is none.
constexpr double kNoDirection = 1e-7;

// Feature_Apply leaves the item unchanged for these type ids.
bool IsSkippedType(int type) {
  switch (type) {
    case -100019:
    case -100016:
    case -100013:
    case -100005:
    case -100002:
    case -100001:
    case -400002:
    case -400001:
      return true;
    default:
      return false;
  }
}

// A face set takes part in a boolean result only when it is closed.
bool IsClosedFaceSet(const ifc4::IfcRepresentationItem* item) {
  // rose_cast takes a non-const object; the item is only read.
  auto* object = const_cast<ifc4::IfcRepresentationItem*>(item);
  if (auto* faces = rose_cast<ifc4::IfcPolygonalFaceSet>(object))
    return faces->isset_Closed() && faces->Closed() == ROSE_TRUE;
  if (auto* triangles = rose_cast<ifc4::IfcTriangulatedFaceSet>(object))
    return triangles->isset_Closed() && triangles->Closed() == ROSE_TRUE;
  return false;
}

// These are the three kinds that BooleanOperand_Of can wrap. Every boolean builder checks for
// them, so no operand select is left empty.
bool IsOperand(const ifc4::IfcRepresentationItem* item) {
  return item && (rose_isa(item, ifc4::IfcSolidModel::Domain()) || rose_isa(item, ifc4::IfcBooleanResult::Domain()) ||
                  IsClosedFaceSet(item));
}

// The tool B-reps as the feature holds them; ownership passes to the returned guard, and the
// result is null when the host fails.
BrepListPtr ToolGeom(const vnfeature* feature) {
  vnbreplist* tool = nullptr;
  if (hsaVNFeature_getToolGeom(feature, &tool) != HSA_SUCCESS) return nullptr;
  return BrepListPtr(tool);
}

// The swept tool, only its part in the body's range when a body is given.
BrepListPtr ToolGeometry(const vnfeature* feature, const vnbreplist* body) {
  vnbreplist* tool = nullptr;
  if (hsaVNFeature_getToolGeometry(feature, body, &tool) != HSA_SUCCESS) return nullptr;
  return BrepListPtr(tool);
}

// Null when either operand is missing or the host fails, so callers can chain calls without
// checking each step.
BrepListPtr HostBoolean(const vnbreplist* a, const vnbreplist* b, int op) {
  if (!a || !b) return nullptr;
  vnbreplist* out = nullptr;
  if (hsaVNBrepList_boolean(&out, a, b, op) != HSA_SUCCESS) return nullptr;
  return BrepListPtr(out);
}

BrepListPtr ClosestResult(const vnfeature* feature, const vnbreplist* body) {
  vnbreplist* out = nullptr;
  if (hsaVNFeature_getClosestResult(feature, body, &out) != HSA_SUCCESS) return nullptr;
  return BrepListPtr(out);
}

// The item combined with the solids of the B-reps; unchanged when they give none.
ifc4::IfcRepresentationItem* CombineWithBreps(ifc4::IfcRepresentationItem* item, vnbreplist* breps,
                                              ifc4::IfcBooleanOperator op) {
  // The B-reps' solids are united first, by BrepList_ToCsgSolid; a non-operand item is returned as
  // it is.
  if (!IsOperand(item) || !breps) return item;
  ifc4::IfcRepresentationItem* solid = BrepList_ToCsgSolid(breps);
  return solid ? BooleanResult_Make(item, solid, op) : item;
}

// The polygon's outer loop as a closed 2D polyline. A half-space is bounded by
// a polyline or a composite curve only, so no indexed poly curve here.
ifc4::IfcPolyline* ClosedPolyline(CGeometryCache& cache, const vnpoly* polygon) {
  // A negative count is clamped to zero and so ends in the size check below. A fill that returns a
  // different count also gives null.
  std::vector<DPoint3d> loop(size_t(std::max(hsaVNPoly_getPoints(polygon, nullptr, 0), 0)));
  if (loop.size() < 3 || hsaVNPoly_getPoints(polygon, loop.data(), int(loop.size())) != int(loop.size()))
    return nullptr;
  std::vector<ifc4::IfcCartesianPoint*> points;
  for (DPoint3d p : loop) {
    // These are 2D points; the caller has moved the polygon into its frame with z set to 0. The
    // cache shares points within tolerance, so near-duplicate neighbours compare equal by pointer.
    ifc4::IfcCartesianPoint* point = cache.CartesianPoint(p, 2);
    if (!point) return nullptr;
    // A polygon that repeats its first point is closed already.
    if (points.empty() || point != points.back()) points.push_back(point);
  }
  // Example: A B C D A becomes A B C D, and the line below closes it again as A B C D A. A B A
  // becomes A B, which has fewer than 3 points, so the result is null.
  if (points.size() > 1 && points.back() == points.front()) points.pop_back();
  if (points.size() < 3) return nullptr;
  auto* line = ifc4::IfcPolyline::Create(vgeo::Design());
  if (!line) return nullptr;
  auto list = line->init_Points();
  for (ifc4::IfcCartesianPoint* point : points) list.push_back(point);
  list.push_back(points.front());
  return line;
}

}  // namespace

ifc4::IfcRepresentationItem* CFormFeatures::Apply(ifc4::IfcRepresentationItem* item) {
  if (!m_form || !item) return item;
  // A context without a member: features act on the form's own body.
  const FeatureContext context{m_form->FeatureExporter(), nullptr};
  bool unusableEndPlane = false;
  // Planes first, then face features in host order. Each step wraps the previous result, so this
  // order fixes the nesting of the booleans.
  if (PlaneListPtr planes{m_form->GetClipPlanes(&unusableEndPlane)}) {
    const vnplanelist* list = planes.get();
    for (int i = 0, n = hsaVNPlaneList_getCount(list); i < n; ++i)
      item = Feature_ClipByPlane(context, item, hsaVNPlaneList_getPlane(list, i));
  }
  for (int i = 0, n = m_form->GetFaceFeatureCount(); i < n; ++i)
    item = Feature_Apply(context, item, m_form->GetFaceFeature(i));
  return item;
}

vnbreplist* FeatureContext::GrossBody() const {
  // Prefers the member's gross body. It falls back to the exporter's, and is null when neither is
  // set.
  IBodySource* entity = member ? member : exporter;
  return entity ? entity->GetGrossBody() : nullptr;
}

ifc4::IfcRepresentationItem* Feature_Apply(const FeatureContext& context, ifc4::IfcRepresentationItem* item,
                                           const vnfeature* feature) {
  if (!item || !feature) return item;
  const int type = hsaVNFeature_getTypeId(feature);
  if (IsSkippedType(type)) return item;
  // Bounded clip types and one other id build half-spaces along the sweep direction; the two ids
  // on the next line use the reversed direction.
  if (hostdata::IsBoundedClipType(type) || type == -100012)
    return Feature_BoundedHalfSpaces(context, item, feature, true);
  if (type == -100018 || type == -100017) return Feature_BoundedHalfSpaces(context, item, feature, false);
  return Feature_ApplyByMode(context, item, feature);
}

ifc4::IfcRepresentationItem* Feature_ApplyByMode(const FeatureContext& context, ifc4::IfcRepresentationItem* item,
                                                 const vnfeature* feature) {
  if (!item || !feature) return item;
  // An infinite feature is clipped once per planar sheet of its tool. A sheet that is not planar
  // is passed over.
  if (hsaVNFeature_getInfinite(feature)) {
    BrepListPtr tool = ToolGeom(feature);
    for (vnbrep* b = hsaVNBrepList_getNext(tool.get(), nullptr); b; b = hsaVNBrepList_getNext(tool.get(), b)) {
      vnplane plane{};
      if (hsaVNBrep_getSheetIsPlanar(b, &plane) == HSA_SUCCESS) item = Feature_ClipByPlane(context, item, &plane);
    }
    return item;
  }
  // Mode 1 unites the tool. Modes 2 to 4 subtract, with mode 3 intersecting when there is no
  // member. Modes 5 and 6 work against the gross body, and any other mode leaves the item
  // unchanged.
  const int mode = hsaVNFeature_getMode(feature);
  switch (mode) {
    case 1:
      return Feature_ToolBoolean(context, item, feature, ifc4::IfcBooleanOperator_UNION);
    case 2:
    case 3:
    case 4: {
      if (!context.member)
        return Feature_ToolBoolean(
            context, item, feature,
            mode == 3 ? ifc4::IfcBooleanOperator_INTERSECTION : ifc4::IfcBooleanOperator_DIFFERENCE);
      // The member's body without its features: with them the tool would
      // find nothing of the member left to take. What the feature removes
      // from the member is cut from the list's body, as the host removes it:
      // the tool's part of the member, or in mode 3, which keeps only that
      // part, the rest of the member. Intersecting the list's body with the
      // member's part would lose every other member.
      BrepListPtr gross(context.member->GetGrossBreps(false, true));
      BrepListPtr tool = gross ? ToolGeometry(feature, gross.get()) : nullptr;
      BrepListPtr removed = mode == 3 ? HostBoolean(gross.get(), tool.get(), kHostDifference)
                                      : HostBoolean(tool.get(), gross.get(), kHostIntersection);
      // Whatever was removed from the member is subtracted from the list's item; with no removed
      // body the item is unchanged.
      return CombineWithBreps(item, removed.get(), ifc4::IfcBooleanOperator_DIFFERENCE);
    }
    case 5: {
      // The host difference of the tool and the gross body decides whether anything is done: with
      // no B-rep left the item stays as it is, otherwise the host's closest result is united with
      // it.
      const vnbreplist* gross = context.GrossBody();
      BrepListPtr tool = gross ? ToolGeometry(feature, gross) : nullptr;
      BrepListPtr rest = HostBoolean(tool.get(), gross, kHostDifference);
      if (!rest || hsaVNBrepList_getCount(rest.get()) == 0) return item;
      BrepListPtr closest = ClosestResult(feature, gross);
      return CombineWithBreps(item, closest.get(), ifc4::IfcBooleanOperator_UNION);
    }
    case 6: {
      const vnbreplist* gross = context.GrossBody();
      BrepListPtr tool = gross ? ToolGeometry(feature, gross) : nullptr;
      BrepListPtr common = HostBoolean(tool.get(), gross, kHostIntersection);
      if (!common) return item;
      // Example: without a member, a common part of a single B-rep falls back to intersecting with
      // the tool itself; two or more B-reps use the host's closest result.
      if (!context.member && hsaVNBrepList_getCount(common.get()) < 2)
        return Feature_ToolBoolean(context, item, feature, ifc4::IfcBooleanOperator_INTERSECTION);
      BrepListPtr closest = ClosestResult(feature, gross);
      return CombineWithBreps(item, closest.get(), ifc4::IfcBooleanOperator_INTERSECTION);
    }
    default:
      return item;
  }
}

ifc4::IfcRepresentationItem* Feature_ToolBoolean(const FeatureContext& /*context*/, ifc4::IfcRepresentationItem* item,
                                                 const vnfeature* feature, ifc4::IfcBooleanOperator op) {
  if (!IsOperand(item) || !feature) return item;
  // A feature whose tool sweeps along a line gives a swept solid. Otherwise the tool's lumps are
  // converted to solids.
  ifc4::IfcRepresentationItem* solid = Feature_SweepSolid(feature);
  if (!solid) {
    BrepListPtr tool = ToolGeometry(feature, nullptr);
    vnbreplist* lumps = nullptr;
    if (!tool || hsaVNBrepList_getLumps(tool.get(), &lumps) != HSA_SUCCESS) return item;
    BrepListPtr owned(lumps);
    bool facetted = true;
    CGeometryCache* cache = vgeo::Cache();
    // When advanced faces are not allowed, curved lumps are faceted using the cache's tolerance
    // and maximum facet length. If the host cannot tell, `facetted` stays true and the lumps are
    // left as they are.
    if (cache && !AdvancedFacesAllowed() && hsaVNBrepList_isFacetted(lumps, &facetted) == HSA_SUCCESS && !facetted)
      hsaVNBrepList_degrade(lumps, cache->Tolerance(), cache->MaxFacetLength());
    solid = BrepList_ToCsgSolid(lumps);
  }
  return solid ? BooleanResult_Make(item, solid, op) : item;
}

ifc4::IfcRepresentationItem* Feature_SweepSolid(const vnfeature* feature) {
  // The body built for the feature is owned here; the solid is made from it before it is deleted
  // on return.
  std::unique_ptr<CSweepBody> body(SweepBody_OfFeature(feature));
  if (!body) return nullptr;
  SweepBodyWork work(*body);
  return SweepBody_ToSolid(work);
}

// Only B-reps of host type 1 take part. Operand items are united left to right, so items i1, i2
// and i3 give ((i1 ∪ i2) ∪ i3). Other items are trashed, and the result is null when no operand is
// found.
ifc4::IfcRepresentationItem* BrepList_ToCsgSolid(vnbreplist* breps) {
  ifc4::IfcRepresentationItem* result = nullptr;
  for (vnbrep* b = hsaVNBrepList_getNext(breps, nullptr); b; b = hsaVNBrepList_getNext(breps, b)) {
    if (hsaVNBrep_getType(b) != 1) continue;
    ItemList items;
    if (!Brep_ToBodyItems(b, true, items)) continue;
    for (ifc4::IfcRepresentationItem* item : items) {
      // A surface model cannot take part in a boolean result.
      if (!rose_cast<ifc4::IfcGeometricRepresentationItem>(item) || !IsOperand(item)) {
        item->MoveToTrash();
        continue;
      }
      result = result ? BooleanResult_Make(result, item, ifc4::IfcBooleanOperator_UNION) : item;
    }
  }
  return result;
}

// Wraps the item in the boolean operand select. An empty select is returned for any other kind, or
// when there is no design, which is why builders check IsOperand first.
ifc4::IfcBooleanOperand BooleanOperand_Of(ifc4::IfcRepresentationItem* item) {
  RoseDesign* design = vgeo::Design();
  if (!item || !design) return {};
  if (auto* solid = rose_cast<ifc4::IfcSolidModel>(item)) {
    ifc4::IfcBooleanOperand operand = ifc4::IfcBooleanOperand::Create(design);
    operand._IfcSolidModel(solid);
    return operand;
  }
  if (auto* boolean = rose_cast<ifc4::IfcBooleanResult>(item)) {
    ifc4::IfcBooleanOperand operand = ifc4::IfcBooleanOperand::Create(design);
    operand._IfcBooleanResult(boolean);
    return operand;
  }
  // Both closed face-set kinds are IfcTessellatedFaceSet subtypes and go in that branch of the
  // select.
  if (auto* faceSet = IsClosedFaceSet(item) ? rose_cast<ifc4::IfcTessellatedFaceSet>(item) : nullptr) {
    ifc4::IfcBooleanOperand operand = ifc4::IfcBooleanOperand::Create(design);
    operand._IfcTessellatedFaceSet(faceSet);
    return operand;
  }
  return {};
}

// For these first operands HalfSpace_Boolean builds an IfcBooleanClippingResult. A clipping result
// qualifies again, so repeated clips nest as clipping results.
bool Item_IsClippingOperand(const ifc4::IfcRepresentationItem* item) {
  return item &&
         (rose_isa(item, ifc4::IfcSweptAreaSolid::Domain()) || rose_isa(item, ifc4::IfcSweptDiskSolid::Domain()) ||
          rose_isa(item, ifc4::IfcBooleanClippingResult::Domain()));
}

ifc4::IfcRepresentationItem* BooleanResult_Make(ifc4::IfcRepresentationItem* first, ifc4::IfcRepresentationItem* second,
                                                ifc4::IfcBooleanOperator op) {
  // When either side is not an operand, `first` is returned without a boolean.
  if (!IsOperand(first) || !IsOperand(second)) return first;
  auto* result = ifc4::IfcBooleanResult::Create(vgeo::Design());
  if (!result) return first;
  result->Operator(op);
  result->FirstOperand(BooleanOperand_Of(first));
  result->SecondOperand(BooleanOperand_Of(second));
  return result;
}

// Always subtracts the half-space from the item.
ifc4::IfcRepresentationItem* HalfSpace_Boolean(ifc4::IfcRepresentationItem* item, ifc4::IfcHalfSpaceSolid* halfSpace) {
  RoseDesign* design = vgeo::Design();
  if (!IsOperand(item) || !halfSpace || !design) return item;
  ifc4::IfcBooleanResult* result = Item_IsClippingOperand(item) ? ifc4::IfcBooleanClippingResult::Create(design)
                                                                : ifc4::IfcBooleanResult::Create(design);
  if (!result) return item;
  ifc4::IfcBooleanOperand second = ifc4::IfcBooleanOperand::Create(design);
  second._IfcHalfSpaceSolid(halfSpace);
  result->Operator(ifc4::IfcBooleanOperator_DIFFERENCE);
  result->FirstOperand(BooleanOperand_Of(item));
  result->SecondOperand(second);
  return result;
}

ifc4::IfcRepresentationItem* Feature_ClipByPlane(const FeatureContext& /*context*/, ifc4::IfcRepresentationItem* item,
                                                 const vnplane* plane) {
  CGeometryCache* cache = vgeo::Cache();
  if (!IsOperand(item) || !plane || !cache) return item;
  ifc4::IfcPlane* surface = cache->Plane(plane);
  auto* halfSpace = surface ? ifc4::IfcHalfSpaceSolid::Create(vgeo::Design()) : nullptr;
  if (!halfSpace) return item;
  halfSpace->BaseSurface(surface);
  // Under IFC4, a true flag puts the half-space on the side away from the base surface's normal.
  // The difference therefore keeps the part the normal points to.
  halfSpace->AgreementFlag(true);
  return HalfSpace_Boolean(item, halfSpace);
}

ifc4::IfcRepresentationItem* Feature_BoundedHalfSpaces(const FeatureContext& context, ifc4::IfcRepresentationItem* item,
                                                       const vnfeature* feature, bool withSweep) {
  if (!item || !feature) return item;
  DVec3d d{0, 0, 0};
  // The direction is taken from the exporter only when it has exactly one sweep body whose path is
  // a line. Otherwise d stays zero and the feature goes to Feature_ApplyByMode.
  if (context.exporter) {
    const SweepBodyList& bodies = context.exporter->GetSweepBodies();
    if (bodies.size() == 1 && bodies.front())
      if (const auto* line = dynamic_cast<const CSweepBodyPathLine*>(bodies.front()->Path())) d = line->direction;
  }
  if (std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z) >= kNoDirection) {
    if (!withSweep) d = DVec3d{-d.x, -d.y, -d.z};
    // The clip takes what its tool sweeps through, as the host cuts it: the way its own direction
    // points where it has one, along the sweep, against it (a wall's foot) or across it (a wall's end
    // or side, the tool upright).
    if (DVec3d own{0, 0, 0}; hsaVNFeature_getDirection(feature, &own) == HSA_SUCCESS && own.Normalize() > 0) d = own;
    // Only a feature with sweep value 2 and a faceted tool builds half-spaces, one per tool
    // polygon in order. Every other case falls through to the mode dispatch.
    BrepListPtr tool = hsaVNFeature_getSweep(feature) == 2 ? ToolGeom(feature) : nullptr;
    bool facetted = false;
    vnpolylist* polygons = nullptr;
    if (tool && hsaVNBrepList_isFacetted(tool.get(), &facetted) == HSA_SUCCESS && facetted &&
        hsaVNBrepList_getPolyList(tool.get(), &polygons, 0) == HSA_SUCCESS) {
      PolyListPtr owned(polygons);
      for (int i = 0, n = hsaVNPolyList_getCount(polygons); i < n; ++i)
        item = Feature_PolygonalBoundedHalfSpace(context, item, hsaVNPolyList_getPoly(polygons, i), d);
      return item;
    }
  }
  return Feature_ApplyByMode(context, item, feature);
}

ifc4::IfcRepresentationItem* Feature_PolygonalBoundedHalfSpace(const FeatureContext& /*context*/,
                                                               ifc4::IfcRepresentationItem* item, vnpoly* polygon,
                                                               const DVec3d& direction) {
  CGeometryCache* cache = vgeo::Cache();
  if (!IsOperand(item) || !polygon || !cache) return item;
  vnpolylist* list = nullptr;
  // The work is done on a copy, so orienting and transforming it leaves the caller's polygon
  // untouched.
  if (hsaVNPoly_duplicate(&list, polygon) != HSA_SUCCESS) return item;
  PolyListPtr copy(list);
  // Oriented by the direction, the polygon's plane faces the material the half-space holds.
  if (hsaVNPolyList_orient(list, &direction) != HSA_SUCCESS) return item;
  vnpoly* oriented = hsaVNPolyList_getPoly(list, 0);
  DPoint3d low{}, high{};
  vnplane frame{}, own{};
  Transform worldToPlane, planeToWorld;
  if (!oriented || hsaVNPoly_getExtremPoints(oriented, &direction, &low, &high) != HSA_SUCCESS) return item;
  // The boundary about the body's origin carried along the direction to the extreme point's level,
  // not about the extreme point: its points are written rounded and shared with the export's points
  // within the point tolerance, and two clips of the body that meet along an edge meet there only
  // where both are written about one origin (a reader draws a sliver up to the top between them).
  DVec3d unit = direction;
  // Example: direction (0,0,-2) gives unit (0,0,-1). With high at (5,3,4), level is -4 and origin
  // is (0,0,4), the point on the line through the world origin at high's level.
  const double level = unit.Normalize() > 0 ? unit.x * high.x + unit.y * high.y + unit.z * high.z : 0.0;
  const DPoint3d origin{unit.x * level, unit.y * level, unit.z * level};
  // The frame's normal is the direction, through that origin. `own` is the polygon's plane, which
  // becomes the base surface.
  if (hsaVNPlane_initFromNormalAndOrigin(&frame, &direction, &origin) != HSA_SUCCESS ||
      hsaVNPlane_getMatrices(&frame, &worldToPlane, &planeToWorld) != HSA_SUCCESS ||
      hsaVNPoly_getPlane(oriented, &own) != HSA_SUCCESS)
    return item;
  ifc4::IfcPlane* surface = cache->Plane(&own);
  ifc4::IfcAxis2Placement3D* position = surface ? cache->Axis2Placement3D(planeToWorld) : nullptr;
  // The polygon is moved into frame coordinates and flattened to z 0, so the boundary lies in the
  // xy-plane of `position`.
  if (!position || hsaVNPolyList_transform(list, &worldToPlane) != HSA_SUCCESS ||
      hsaVNPolyList_setZ(list, 0) != HSA_SUCCESS)
    return item;
  ifc4::IfcPolyline* boundary = ClosedPolyline(*cache, hsaVNPolyList_getPoly(list, 0));
  auto* halfSpace = boundary ? ifc4::IfcPolygonalBoundedHalfSpace::Create(vgeo::Design()) : nullptr;
  if (!halfSpace) return item;
  halfSpace->BaseSurface(surface);
  // False puts the half-space on the side the base surface's normal points to, which the oriented
  // polygon makes face the material to remove.
  halfSpace->AgreementFlag(false);
  halfSpace->Position(position);
  halfSpace->PolygonalBoundary(boundary);
  return HalfSpace_Boolean(item, halfSpace);
}

CSweepBody* SweepBody_OfFeature(const vnfeature* feature) {
  if (!feature) return nullptr;
  int sweep = hsaVNFeature_getSweep(feature);
  // A sweep value of 0 or less counts as 1, and below 2 no body is made.
  if (sweep <= 0) sweep = 1;
  if (sweep < 2) return nullptr;
  BrepListPtr tool = ToolGeom(feature);
  DVec3d d{0, 0, 0};
  if (!tool || hsaVNBrepList_getCount(tool.get()) == 0 || hsaVNFeature_getDirection(feature, &d) != HSA_SUCCESS)
    return nullptr;
  DVec3d vector = d;
  // Sweep value 3 sweeps both ways. Example: d (0,0,1) moves the tool to z -1 and sweeps it by
  // (0,0,2), covering -1 to +1 around its place.
  if (sweep == 3) {
    Transform back = Transform::Identity();
    back.form3d[0][3] = -d.x;
    back.form3d[1][3] = -d.y;
    back.form3d[2][3] = -d.z;
    if (hsaVNBrepList_transform(tool.get(), &back) != HSA_SUCCESS) return nullptr;
    vector = DVec3d{2 * d.x, 2 * d.y, 2 * d.z};
  }
  CSweepBodyPathLine* path = SweepBodyPath_MakeLine(vector);
  if (!path) return nullptr;
  // The body takes over the tool list from the guard.
  vnbreplist* profile = tool.release();
  auto* body = new CSweepBody(profile, nullptr);
  body->SetPath(path);
  return body;
}

bool Feature_IsOpeningFor(const vnfeature* feature, const RoseDomain* ifcClass) {
  if (!feature) return false;
  const int type = hsaVNFeature_getTypeId(feature);
  // This id counts as an opening for any class; the others count only for wall and slab subtypes.
  if (type == -100006) return true;
  if (!ifcClass || !(ifcClass->IsSubtypeOf(ifc4::IfcWall::Domain()) || ifcClass->IsSubtypeOf(ifc4::IfcSlab::Domain())))
    return false;
  return type == -100010 || type == -100009 || (type == -100007 && hsaVNFeature_getMode(feature) == 2);
}

// Returns a B-rep list owned by the caller, or null. Copies of the features, unsuppressed and set
// to mode 3, are applied to the gross body. Two or more results are united into one list when the
// host allows, with the plain result as the fallback.
vnbreplist* FormFeatures_ApplyAsVoids(const vnfeaturelist* features, IBodySource* exporter) {
  if (!features || !exporter) return nullptr;
  FeatureListPtr voids(hsaVNFeatureList_construct());
  auto* source = const_cast<vnfeaturelist*>(features);  // read only: the host's accessor is not const
  // The loop stops at the first index for which the host returns no feature. A feature that fails
  // to duplicate is left out.
  for (int i = 0; vnfeature* f = hsaVNFeatureList_getFeature(source, i); ++i) {
    vnfeature* copy = nullptr;
    if (hsaVNFeature_duplicate(&copy, f) != HSA_SUCCESS) continue;
    hsaVNFeature_setSuppressed(copy, false);
    hsaVNFeature_setMode(copy, 3);
    hsaVNFeatureList_append(voids.get(), copy);
  }
  // Each void is the body's part inside its tool (mode 3), taken from the
  // body without its own features: the body with them has nothing left
  // inside a void it already has, and every such void would be the same.
  BrepListPtr gross(exporter->GetGrossBreps(false, false));
  vnbreplist* applied = nullptr;
  if (!gross || hsaVNFeatureList_apply(voids.get(), gross.get(), &applied) != HSA_SUCCESS) return nullptr;
  // Zero or one B-rep needs no union.
  if (hsaVNBrepList_getCount(applied) < 2) return applied;
  // The first B-rep united with the others, on copies.
  vnbreplist* first = nullptr;
  BrepListPtr rest;
  // The union works on copies, so `applied` stays whole as the fallback; every copy is owned by a
  // guard before any early return.
  if (hsaVNBrep_duplicate(&first, hsaVNBrepList_getBrep(applied, 0)) != HSA_SUCCESS) return applied;
  BrepListPtr head(first);
  for (int i = 1, n = hsaVNBrepList_getCount(applied); i < n; ++i) {
    vnbreplist* one = nullptr;
    if (hsaVNBrep_duplicate(&one, hsaVNBrepList_getBrep(applied, i)) != HSA_SUCCESS) return applied;
    if (!rest)
      rest.reset(one);
    else if (hsaVNBrepList_append(rest.get(), &one) != HSA_SUCCESS) {
      hsaVNBrepList_free(&one);
      return applied;
    }
  }
  BrepListPtr united = HostBoolean(head.get(), rest.get(), kHostUnion);
  if (!united) return applied;
  // On success the plain result is freed and the union passes to the caller.
  hsaVNBrepList_free(&applied);
  return united.release();
}
