/*
 * Turns each CSweepBody into an IFC swept solid. A straight path gives an extrusion, an arc gives
 * a revolution, and a brep path gives a surface-curve sweep when the filter allows that class.
 * Each body is worked through a SweepBodyWork that holds its own copy of the profile breps,
 * because SweepProfile_InPlane moves them into the profile's plane before the profile is built.
 * Placements, directions, points and planes come from the geometry cache, lengths are multiplied
 * by LengthScale, and features may then turn the solid into a boolean or CSG result.
 */
#include <velmora/geometry/SweptSolids.h>

#include <cmath>
#include <vector>

#include <hsa/framework/types.h>
#include <hsa/geom/brep.h>
#include <ifc4/IfcAxis1Placement.h>
#include <ifc4/IfcAxis2Placement3D.h>
#include <ifc4/IfcBooleanClippingResult.h>
#include <ifc4/IfcBooleanResult.h>
#include <ifc4/IfcCartesianPoint.h>
#include <ifc4/IfcCsgSelect.h>
#include <ifc4/IfcCsgSolid.h>
#include <ifc4/IfcCurve.h>
#include <ifc4/IfcDirection.h>
#include <ifc4/IfcExtrudedAreaSolid.h>
#include <ifc4/IfcPlane.h>
#include <ifc4/IfcProfileDef.h>
#include <ifc4/IfcRevolvedAreaSolid.h>
#include <ifc4/IfcSurfaceCurveSweptAreaSolid.h>
#include <velmora/geometry/CurveComposer.h>
#include <velmora/geometry/ExportAccess.h>
#include <velmora/geometry/GeometryCache.h>
#include <velmora/geometry/Profiles.h>
#include <velmora/geometry/StyleCache.h>
#include <zephrin/PolyArc.h>
#include <zephrin/VnHelper.h>

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
// Below this, a direction has no length to write.
constexpr double kNoLength = 1e-12;

}  // namespace

SweepBodyWork::SweepBodyWork(const CSweepBody& body) : m_body(body) {
  // Copying means that moving the breps into the profile plane leaves the body's own list
  // untouched.
  if (body.Breps()) hsaVNBrepList_duplicate(&m_breps, body.Breps());
}

SweepBodyWork::~SweepBodyWork() { hsaVNBrepList_free(&m_breps); }

bool SweptBodies(const SweepBodyList& bodies, ItemList& items, bool* enclosesNothing) {
  if (enclosesNothing) *enclosesNothing = false;
  // Every body is checked for a path before any solid is made, so a bad body adds nothing.
  if (bodies.empty()) return false;
  for (const CSweepBody* body : bodies)
    if (!body || !body->Path()) return false;
  for (const CSweepBody* body : bodies) {
    SweepBodyWork work(*body);
    ifc4::IfcRepresentationItem* item = SweepBody_ToSolid(work);
    if (!item) {
      // Items of earlier bodies stay in items. enclosesNothing reports whether the failing profile
      // was too thin.
      if (enclosesNothing) *enclosesNothing = work.EnclosesNothing();
      return false;
    }
    items.push_back(item);
    // Style comes from the body's own first brep, not from the moved copy.
    if (CStyleCache* styles = vgeo::Styles()) styles->StyleFromBrep(hsaVNBrepList_getBrep(body->Breps(), 0), item);
  }
  return true;
}

ifc4::IfcRepresentationItem* SweepBody_ToSolid(SweepBodyWork& work) {
  ifc4::IfcSolidModel* solid = SweepBody_ToSweptSolid(work);
  if (!solid) return nullptr;
  IFeatures* features = work.Body().Features();
  if (!features) return solid;
  ifc4::IfcRepresentationItem* result = features->Apply(solid);
  // A clipping result, a null, or anything that is not a boolean result is returned as it is. A
  // plain boolean result is wrapped as the tree root of an IfcCsgSolid.
  if (!result || rose_cast<ifc4::IfcBooleanClippingResult>(result)) return result;
  auto* boolean = rose_cast<ifc4::IfcBooleanResult>(result);
  if (!boolean) return result;
  auto* csg = ifc4::IfcCsgSolid::Create(vgeo::Design());
  if (!csg) return nullptr;
  ifc4::IfcCsgSelect root = ifc4::IfcCsgSelect::Create(vgeo::Design());
  root._IfcBooleanResult(boolean);
  csg->TreeRootExpression(root);
  return csg;
}

ifc4::IfcSolidModel* SweepBody_ToSweptSolid(SweepBodyWork& work) {
  // The path's dynamic type picks the solid. Any other path type, or a brep path when the filter
  // drops the class, gives null.
  const CSweepBodyPath* path = work.Body().Path();
  if (const auto* line = dynamic_cast<const CSweepBodyPathLine*>(path))
    return ExtrudedAreaSolid_FromSweep(work, line->direction, line->length);
  if (const auto* arc = dynamic_cast<const CSweepBodyPathArc*>(path)) return RevolvedAreaSolid_FromSweep(work, *arc);
  if (const auto* brep = dynamic_cast<const CSweepBodyPathBrep*>(path)) {
    if (vgeo::IsClassAllowed(ifc4::IfcSurfaceCurveSweptAreaSolid::Domain()))
      return SurfaceCurveSweptAreaSolid_FromSweep(work, brep->Path());
  }
  return nullptr;
}

ifc4::IfcProfileDef* SweepProfile_InPlane(SweepBodyWork& work, DVec3d* sweepDirection, Transform& worldToPlane,
                                          Transform& planeToWorld) {
  vnplane plane{};
  // The profile breps must form one planar sheet, and matrices are made to and from that plane.
  if (!work.Breps() || hsaVNBrepList_getSheetIsPlanar(work.Breps(), &plane) != HSA_SUCCESS) return nullptr;
  if (hsaVNTMatrix_fromPlane(&plane, &worldToPlane, &planeToWorld) != HSA_SUCCESS) return nullptr;
  if (sweepDirection) {
    const DVec3d world = *sweepDirection;
    // The caller's sweep direction is rewritten in place in plane coordinates.
    hsaVNPoint_transformDirection(sweepDirection, &worldToPlane, &world);
    if (sweepDirection->z < 0) {
      // Turned over about its y axis, the plane sees the sweep leave upwards.
      Transform flip = Transform::Identity();
      hsaVNTMatrix_flipDirections(&flip, true, false, true);
      worldToPlane = flip * worldToPlane;
      // planeToWorld is rebuilt from the flipped matrix so the two stay inverse to each other.
      if (!planeToWorld.InverseOf(worldToPlane)) return nullptr;
      hsaVNPoint_transformDirection(sweepDirection, &worldToPlane, &world);
    }
  }
  // The work's breps are moved into the plane, so the profile is built in plane coordinates.
  if (hsaVNBrepList_transform(work.Breps(), &worldToPlane) != HSA_SUCCESS) return nullptr;
  // A profile no wider than the precision either way (a wall 1e-9 long) encloses no area: no sweep.
  DRange3d range;
  if (hsaVNBrepList_getRange(work.Breps(), &range) != HSA_SUCCESS ||
      !vnhelper_IsPositiveLength((range.high.x - range.low.x) * vgeo::LengthScale(), vgeo::Precision()) ||
      !vnhelper_IsPositiveLength((range.high.y - range.low.y) * vgeo::LengthScale(), vgeo::Precision())) {
    // Marking the work lets SweptBodies report this body as enclosing nothing.
    work.SetEnclosesNothing();
    return nullptr;
  }
  const CString& name = work.Body().Name();
  return Profile_FromBrepList(work.Breps(), name.IsEmpty() ? nullptr : name.GetString());
}

ifc4::IfcExtrudedAreaSolid* ExtrudedAreaSolid_FromSweep(SweepBodyWork& work, const DVec3d& direction, double length) {
  CGeometryCache* cache = vgeo::Cache();
  if (!cache) return nullptr;
  DVec3d d = direction;
  Transform worldToPlane, planeToWorld;
  ifc4::IfcProfileDef* profile = SweepProfile_InPlane(work, &d, worldToPlane, planeToWorld);
  if (!profile) return nullptr;
  // A sweep within the profile's plane encloses nothing.
  if (!(d.z > kNoLength) || !vnhelper_IsPositiveLength(length * vgeo::LengthScale(), vgeo::Precision())) return nullptr;
  ifc4::IfcAxis2Placement3D* position = cache->Axis2Placement3D(planeToWorld);
  ifc4::IfcDirection* extruded = cache->Direction(d, 3);
  auto* solid = position && extruded ? ifc4::IfcExtrudedAreaSolid::Create(vgeo::Design()) : nullptr;
  if (!solid) return nullptr;
  solid->SweptArea(profile);
  solid->Position(position);
  solid->ExtrudedDirection(extruded);
  // Example: length 2 with LengthScale 1000 writes Depth 2000 along the plane-space direction.
  solid->Depth(length * vgeo::LengthScale());
  return solid;
}

ifc4::IfcRevolvedAreaSolid* RevolvedAreaSolid_FromSweep(SweepBodyWork& work, const CSweepBodyPathArc& arc) {
  CGeometryCache* cache = vgeo::Cache();
  if (!cache) return nullptr;
  Transform worldToPlane, planeToWorld;
  ifc4::IfcProfileDef* profile = SweepProfile_InPlane(work, nullptr, worldToPlane, planeToWorld);
  if (!profile) return nullptr;
  // The arc's axis in the profile plane's coordinates, laid into the plane.
  DPoint3d location = worldToPlane.Multiply(arc.arcTransform.Multiply(DPoint3d{0, 0, 0}));
  location.z = 0;
  DVec3d axis = worldToPlane.MultiplyVector(arc.arcTransform.MultiplyVector(DVec3d{0, 0, 1}));
  axis.z = 0;
  // Zeroing z projects the axis point and direction into the profile plane. An axis normal to that
  // plane has no part in the plane, so the result is null.
  if (!(std::hypot(axis.x, axis.y) > kNoLength)) return nullptr;

  // The solid sits at the plane's placement, so the axis point and direction are written in plane
  // coordinates.
  ifc4::IfcAxis2Placement3D* position = cache->Axis2Placement3D(planeToWorld);
  ifc4::IfcCartesianPoint* point = cache->CartesianPoint(location, 3);
  ifc4::IfcDirection* direction = cache->Direction(axis, 3);
  if (!position || !point || !direction) return nullptr;
  RoseDesign* design = vgeo::Design();
  auto* placement = ifc4::IfcAxis1Placement::Create(design);
  auto* solid = placement ? ifc4::IfcRevolvedAreaSolid::Create(design) : nullptr;
  if (!solid) return nullptr;
  placement->Location(point);
  placement->Axis(direction);
  solid->SweptArea(profile);
  solid->Position(position);
  solid->Axis(placement);
  // Converts radians to degrees: a start of 0 and an end of pi/2 write 90.
  solid->Angle((arc.endAngle - arc.startAngle) / kRadiansPerDegree);
  return solid;
}

ifc4::IfcSurfaceCurveSweptAreaSolid* SurfaceCurveSweptAreaSolid_FromSweep(SweepBodyWork& work, vnbreplist* path) {
  CGeometryCache* cache = vgeo::Cache();
  if (!cache || !path) return nullptr;
  Corvane::IFC::CPolyArc polyArc;
  vnplane curvePlane{};
  Transform toProfilePlane;
  // Each CPolyArc step reports success as 0, and any other result gives null.
  if (polyArc.approximate(path, cache->Tolerance(), vgeo::PointTolerance()) != 0 ||
      polyArc.getCurvePlane(curvePlane) != 0 ||
      polyArc.getTransformToSurfaceCurveSweptAreaProfilePlane(toProfilePlane, curvePlane) != 0)
    return nullptr;
  // The profile breps are moved by toProfilePlane first, and SweepProfile_InPlane then takes its
  // plane from that new position.
  if (!work.Breps() || hsaVNBrepList_transform(work.Breps(), &toProfilePlane) != HSA_SUCCESS) return nullptr;
  Transform worldToPlane, planeToWorld;
  ifc4::IfcProfileDef* profile = SweepProfile_InPlane(work, nullptr, worldToPlane, planeToWorld);
  if (!profile) return nullptr;

  std::vector<ifc4::IfcCurve*> curves;
  CCurveComposer composer(3);
  if (composer.AddBrepList(path)) composer.GetCurves(curves);
  // The directrix must compose to exactly one curve.
  if (curves.size() != 1) return nullptr;
  // The curve's plane becomes the reference surface that the directrix lies on.
  ifc4::IfcPlane* surface = cache->Plane(&curvePlane);
  ifc4::IfcAxis2Placement3D* position = surface ? cache->Axis2Placement3D(planeToWorld) : nullptr;
  auto* solid = position ? ifc4::IfcSurfaceCurveSweptAreaSolid::Create(vgeo::Design()) : nullptr;
  if (!solid) return nullptr;
  solid->SweptArea(profile);
  solid->Position(position);
  solid->Directrix(curves.front());
  solid->ReferenceSurface(surface);
  return solid;
}
