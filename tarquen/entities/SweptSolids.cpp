// Swept solids both ways: a host profile swept straight or round an axis
// becomes an extruded or revolved solid placed in the profile's plane; an
// extrusion reads back into host sheets, a swept body and an opening feature.
#include <cmath>
#include <numbers>
#include <string>

#include <hsa/framework/forms.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/brepedit.h>
#include <hsa/geom/features.h>
#include <hsa/port/format.h>
#include <zephrin/PolyArc.h>
#include <zephrin/VnHelper.h>

#include "engine/ConfigSwitch.h"
#include "engine/CurrentModel.h"
#include "engine/ImportRefusals.h"
#include "engine/PlacementContext.h"
#include "engine/PolyArcCurveBuilder.h"
#include "engine/RepresentationContexts.h"
#include "engine/Rounding.h"
#include "engine/SweepDescriptor.h"
#include "entities/FreeFunctions.h"
#include "entities/HostHandle.h"
#include "ifc2x3/IfcAxis1Placement.h"
#include "ifc2x3/IfcAxis2Placement3D.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcCurve.h"
#include "ifc2x3/IfcDirection.h"
#include "ifc2x3/IfcExtrudedAreaSolid.h"
#include "ifc2x3/IfcPlane.h"
#include "ifc2x3/IfcProfileDef.h"
#include "ifc2x3/IfcRevolvedAreaSolid.h"
#include "ifc2x3/IfcSurfaceCurveSweptAreaSolid.h"
#include "ifc2x3/IfcSweptAreaSolid.h"

// False for NaN, infinities, zero and negative values, each of which GetBrepList refuses.
bool ExtrusionDepth_isLength(double depth) { return std::isfinite(depth) && depth > 0.0; }

namespace ifc2x3 {

namespace {

// Host lengths are divided by this to give the lengths written, as Depth is in SetFromSweep.
double UorScale() { return CurrentModelContext_getScaleUORsToMeters(CurrentModelContext_get()); }

// The profile frame's placement of a solid, identity without one.
Transform PositionOf(IfcSweptAreaSolid* solid, double lengthScale) {
  // lengthScale is passed on to the placement so that its location is read in host lengths.
  Transform t = Transform::Identity();
  if (IfcAxis2Placement3D* position = solid->Position()) position->GetTransform(&t, lengthScale);
  return t;
}

}  // namespace

// ---------------------------------------------------------------------------
// Export.

VNTarquenResult IfcSweptAreaSolid::SetSweptAreaFromBrep(vnbreplist* profile, double scale, DVec3d* direction,
                                                        Transform* toLocal, Transform* toWorld) {
  // The planar sheet defines a frame whose z is the sheet normal. The sheets are expressed in that
  // frame, the frame's world transform becomes the position, and an optional direction is returned
  // in local terms. Callers that pass null frames still get them computed into locals.
  if (!profile) return VNTarquen_FAILURE;
  Transform localFrame, worldFrame;
  if (!toLocal) toLocal = &localFrame;
  if (!toWorld) toWorld = &worldFrame;
  vnplane plane;
  // A non-planar profile fails here with the host status, before the solid is touched.
  if (const StatusInt status = hsaVNBrepList_getSheetIsPlanar(profile, &plane); status != 0) return status;
  if (const StatusInt status = hsaVNTMatrix_fromPlane(&plane, toLocal, toWorld); status != 0) return status;
  if (direction) {
    // Copied because the direction is overwritten in place and the world vector is needed again
    // after a flip.
    const DVec3d world = *direction;
    hsaVNPoint_transformDirection(direction, toLocal, &world);
    // A sweep away from the profile's normal side: the frame is turned half a
    // turn about its y axis, so that the sweep runs along +z of the profile.
    if (direction->z < 0.0) {
      Transform flip = Transform::Identity();
      hsaVNTMatrix_flipDirections(&flip, true, false, true);
      *toLocal = flip * *toLocal;
      // The inverse is recomputed so that toWorld stays the inverse of the flipped toLocal; a
      // transform that cannot be inverted fails the call.
      if (!toWorld->InverseOf(*toLocal)) return VNTarquen_FAILURE;
      hsaVNPoint_transformDirection(direction, toLocal, &world);
    }
  }
  // A rectangle (a straight wall's base) is found without moving a copy of the sheets.
  ProfileRectangle rectangle;
  // When this succeeds, the copy below is never made and local stays empty.
  const bool rectangular = ProfileRectangle_ofMovedBreps(profile, toLocal, scale, &rectangle);
  BrepList local;
  if (!rectangular) {
    if (hsaVNBrepList_duplicate(local.Out(), profile) != 0) return VNTarquen_FAILURE;
    hsaVNBrepList_transform(local, toLocal);
  }
  IfcAxis2Placement3D* position = Position();
  // An existing position is reused and overwritten rather than replaced.
  if (!position) {
    position = IfcAxis2Placement3D::Create(Design());
    Position(position);
  }
  if (const VNTarquenResult result = position->SetFromTransform(toWorld); result != VNTarquen_SUCCESS) return result;
  // Either form becomes a profile in the frame's coordinates, scaled by scale; the simple-swept
  // switch is passed through to the general profile builder.
  IfcProfileDef* area =
      rectangular ? IfcProfileDef_createRectangle(rectangle, scale)
                  : IfcProfileDef_createFromBrepList(local, scale, IfcSurfaceCurveSweptAreaSolid::IsOnlySimpleSwept());
  if (!area) return VNTarquen_FAILURE;
  SweptArea(area);
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcExtrudedAreaSolid::SetFromSweep(vnbreplist* profile, SweepDescriptor* sweep) {
  // Only linear sweeps are accepted; other kinds fail.
  if (!profile || !sweep || sweep->kind != SweepDescriptor::kLinear) return VNTarquen_FAILURE;
  PlacementContext* context = PlacementContext::GetCurrent();
  if (!context) return VNTarquen_FAILURE;
  // Shared with Depth below so that the checked depth and the written depth agree.
  const double scale = UorScale();
  // A depth of zero is no solid (the schema asks for a positive length).
  if (!vnhelper_IsPositiveLength(sweep->depth / scale, RepresentationContexts::kPrecision)) return VNTarquen_FAILURE;
  DVec3d direction = sweep->direction;
  // Normalized before the frame is set up, so the written direction is a unit vector in the
  // profile's frame whose z SetSweptAreaFromBrep leaves never negative.
  direction.Normalize();
  Transform toLocal, toWorld;
  if (const VNTarquenResult result = SetSweptAreaFromBrep(profile, scale, &direction, &toLocal, &toWorld);
      result != VNTarquen_SUCCESS)
    return result;
  const double xyz[3] = {direction.x, direction.y, direction.z};
  // The direction entity is obtained from the placement context rather than created here.
  ExtrudedDirection(context->GetDirection(xyz, 3));
  Depth(sweep->depth / scale);
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcRevolvedAreaSolid::SetFromSweep(vnbreplist* profile, SweepDescriptor* sweep) {
  // Only revolution sweeps are accepted. No direction is passed, so the profile frame is never
  // flipped.
  if (!profile || !sweep || sweep->kind != SweepDescriptor::kRevolution) return VNTarquen_FAILURE;
  PlacementContext* context = PlacementContext::GetCurrent();
  if (!context) return VNTarquen_FAILURE;
  Transform toLocal, toWorld;
  if (const VNTarquenResult result = SetSweptAreaFromBrep(profile, UorScale(), nullptr, &toLocal, &toWorld);
      result != VNTarquen_SUCCESS)
    return result;
  // The axis lies in the profile's plane.
  const Transform& axis = sweep->axis;
  // The sweep axis's origin is the translation column of sweep->axis and its direction the third
  // column; both are moved into the profile frame.
  DPoint3d point = toLocal.Multiply(DPoint3d{axis.form3d[0][3], axis.form3d[1][3], axis.form3d[2][3]});
  DVec3d direction = toLocal.MultiplyVector(DVec3d{axis.form3d[0][2], axis.form3d[1][2], axis.form3d[2][2]});
  // Zeroing z projects the origin and direction onto the profile plane; an axis normal to that
  // plane would be left with a zero direction.
  point.z = 0.0;
  direction.z = 0.0;
  IfcAxis1Placement* placement = Axis();
  if (!placement) {
    placement = IfcAxis1Placement::Create(Design());
    Axis(placement);
  }
  const double location[3] = {point.x, point.y, point.z};
  const double ratios[3] = {direction.x, direction.y, direction.z};
  placement->Location(context->GetCartesianPoint(location, 3));
  placement->Axis(context->GetDirection(ratios, 3));
  // Radians to degrees: a sweep from 0 to pi/2 is written as 90.
  Angle((sweep->endAngle - sweep->startAngle) / (std::numbers::pi / 180.0));
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcSurfaceCurveSweptAreaSolid::SetFromSweep(vnbreplist* profile, SweepDescriptor* sweep) {
  // A path sweep needs a path. The chain approximating it must lie in a plane, and the profile is
  // moved to where this solid's profile plane expects it before its own frame is taken.
  if (!profile || !sweep || sweep->kind != SweepDescriptor::kPath || !sweep->path) return VNTarquen_FAILURE;
  Corvane::IFC::CPolyArc chain;
  vnplane surface{};
  Transform toProfile;
  if (const int status = chain.approximate(sweep->path.get(), 1000.0, 0.0001); status != 0) return status;
  if (const int status = chain.getCurvePlane(surface); status != 0) return status;
  if (const int status = chain.getTransformToSurfaceCurveSweptAreaProfilePlane(toProfile, surface); status != 0)
    return status;
  BrepList placed;
  if (hsaVNBrepList_duplicate(placed.Out(), profile) != 0) return VNTarquen_FAILURE;
  // The duplicate is moved, so the caller's profile is left as it is.
  hsaVNBrepList_transform(placed, &toProfile);
  const double scale = UorScale();
  // No direction and no frames are asked for: the directrix, not a depth, carries the sweep.
  if (const VNTarquenResult result = SetSweptAreaFromBrep(placed, scale, nullptr, nullptr, nullptr);
      result != VNTarquen_SUCCESS)
    return result;
  PolyArcCurveBuilder builder(3);
  // The builder's length, read below, is set by this call as it builds the curve.
  IfcCurve* directrix = builder.BuildCompositeCurve(chain);
  if (!directrix) return VNTarquen_FAILURE;
  Directrix(directrix);
  auto* plane = IfcPlane::Create(Design());
  ReferenceSurface(plane);
  if (const VNTarquenResult result = plane->SetFromPlane(&surface); result != VNTarquen_SUCCESS) return result;
  // The parameters run along the whole directrix from its start.
  StartParam(0.0);
  // The directrix's length in the file's unit.
  EndParam(builder.length / scale);
  return VNTarquen_SUCCESS;
}

bool IfcSurfaceCurveSweptAreaSolid::IsOnlySimpleSwept() {
  // Read through a function-local static, so the switch object is made on the first call and kept.
  static ConfigSwitch onlySimple(L"IFC_ONLY_SIMPLE_SWEPT", false);
  return onlySimple.On();
}

VNTarquenResult IfcExtrudedAreaSolid::SetFromFeature(vnfeature* feature, double, double, double) {
  // The three scale arguments are not used.
  if (!feature) return VNTarquen_FAILURE;
  BrepList tool;
  if (const StatusInt status = hsaVNFeature_getToolGeom(feature, tool.Out()); status != 0) return status;
  const int sweep = hsaVNFeature_getSweep(feature);
  // Only sweep kinds 2 and 3 become an extrusion; any other kind returns success with this solid
  // left unset.
  if (sweep != 2 && sweep != 3) return VNTarquen_SUCCESS;
  DVec3d direction;
  if (const StatusInt status = hsaVNFeature_getDirection(feature, &direction); status != 0) return status;
  // The feature's direction vector carries the depth as its length.
  double length = direction.Magnitude();
  if (sweep == 3) {
    // Both ways: the tool starts one direction behind and sweeps twice as far.
    const Transform back = [&] {
      Transform t = Transform::Identity();
      t.form3d[0][3] = -direction.x;
      t.form3d[1][3] = -direction.y;
      t.form3d[2][3] = -direction.z;
      return t;
    }();
    hsaVNBrepList_transform(tool, &back);
    length *= 2.0;
  }
  direction.Normalize();
  SweepDescriptor linear;
  linear.InitLinear(&direction, length);
  return SetFromSweep(tool, &linear);
}

// ---------------------------------------------------------------------------
// Import.

VNTarquenResult IfcExtrudedAreaSolid::GetProfileBrepList(vnbreplist** out, double lengthScale, double angleScale,
                                                         bool applyPosition) {
  // Gives the profile in its own frame, moved by the solid's position only when applyPosition is
  // true.
  IfcProfileDef* area = SweptArea();
  if (!area) return VNTarquen_FAILURE;
  if (const VNTarquenResult result = area->GetBrepList(out, lengthScale, angleScale); result != VNTarquen_SUCCESS)
    return result;
  // A missing output is not an error once the profile call has succeeded.
  if (!applyPosition || !out || !*out) return VNTarquen_SUCCESS;
  const Transform position = PositionOf(this, lengthScale);
  return hsaVNBrepList_transform(*out, &position);
}

VNTarquenResult IfcExtrudedAreaSolid::GetSweepData(double* depth, Transform* placement, vnbreplist** profile,
                                                   DVec3d* direction, double lengthScale, double angleScale) {
  if (profile) {
    // The profile is placed only when the placement is not handed out. Profile and direction thus
    // come back either both in the solid's frame, with the placement given separately, or both in
    // world terms.
    if (const VNTarquenResult result = GetProfileBrepList(profile, lengthScale, angleScale, placement == nullptr);
        result != VNTarquen_SUCCESS)
      return result;
  }
  // The position is read again only where it is handed out or turns the direction.
  const Transform position = placement || direction ? PositionOf(this, lengthScale) : Transform::Identity();
  if (placement) *placement = position;
  if (direction) {
    DVec3d d{0, 0, 1};
    if (IfcDirection* extruded = ExtrudedDirection()) {
      DPoint3d ratios{0, 0, 1};
      if (extruded->GetDirection3d(&ratios) == VNTarquen_SUCCESS) d = DVec3d{ratios.x, ratios.y, ratios.z};
      // An unreadable or zero direction falls back to +z.
      if (d.Normalize() == 0.0) d = DVec3d{0, 0, 1};
    }
    *direction = placement ? d : position.MultiplyVector(d);
  }
  // Depth is scaled the same way as the profile's lengths.
  if (depth) *depth = Depth() * lengthScale;
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcExtrudedAreaSolid::GetBrepList(vnbreplist** out, double lengthScale, double angleScale) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  double depth = 0.0;
  Transform placement;
  DVec3d direction;
  BrepList profile;
  if (const VNTarquenResult result =
          GetSweepData(&depth, &placement, profile.Out(), &direction, lengthScale, angleScale);
      result != VNTarquen_SUCCESS) {
    *out = profile.Release();
    return result;
  }
  // Checked after scaling, so the scale as well as the stored depth decides whether a body is
  // made.
  if (!ExtrusionDepth_isLength(depth)) {
    // No body: the product it belongs to is not made, this depth named as the reason.
    ImportRefusal_note(this, L"its depth " + pw::FormatW(L"%g", Depth()) + L" is no finite positive length");
    return VNTarquen_FAILURE;
  }
  const DVec3d vector{direction.x * depth, direction.y * depth, direction.z * depth};
  BrepList solid;
  // The profile is swept in the solid's frame and only then placed, so this vector is local.
  if (const StatusInt status = hsaVNBrepList_sweepByVector(solid.Out(), profile, &vector, true); status != 0)
    return status;
  hsaVNBrepList_transform(solid, &placement);
  *out = solid.Release();
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcExtrudedAreaSolid::GetFeatureList(vnfeaturelist** out, double lengthScale, double angleScale) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  double depth = 0.0;
  DVec3d direction;
  // Direction and profile both come back in world terms here: no placement is asked for, and
  // applyPosition is true.
  if (const VNTarquenResult result = GetSweepData(&depth, nullptr, nullptr, &direction, lengthScale, angleScale);
      result != VNTarquen_SUCCESS)
    return result;
  BrepList profile;
  if (const VNTarquenResult result = GetProfileBrepList(profile.Out(), lengthScale, angleScale, true);
      result != VNTarquen_SUCCESS)
    return result;
  hsaVNBrepList_sheetSimplify(profile);
  // The tool starts a little before the profile, so that it cuts cleanly.
  constexpr double kLead = 1e-5;
  vnfeature* feature = hsaVNFeature_construct(0);
  if (!feature) return VNTarquen_FAILURE;
  hsaVNFeature_setToolGeom(feature, profile);
  // With depth 2, the vector is 2.00001 long and the tool is moved back 0.00001, so it starts just
  // before the profile and still ends at the far face.
  const DVec3d vector{direction.x * (depth + kLead), direction.y * (depth + kLead), direction.z * (depth + kLead)};
  hsaVNFeature_setDirection(feature, &vector);
  const DVec3d lead{-direction.x * kLead, -direction.y * kLead, -direction.z * kLead};
  hsaVNFeature_move(feature, &lead);
  *out = hsaVNFeatureList_construct();
  hsaVNFeatureList_append(*out, feature);
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcExtrudedAreaSolid::Display(int mode, double scale, const Transform* transform) {
  IfcProfileDef* area = SweptArea();
  if (!area) return VNTarquen_FAILURE;
  const Transform base = transform ? *transform : Transform::Identity();
  // base * position applies the solid's position first and the caller's transform after it.
  const Transform placed = base * PositionOf(this, scale);
  return area->Display(mode, scale, &placed);
}

VNTarquenResult IfcExtrudedAreaSolid::Round(int digits) {
  IfcProfileDef* area = SweptArea();
  // Without a profile only the depth is rounded, and the result is then success.
  const VNTarquenResult result = area ? area->Round(digits) : VNTarquen_SUCCESS;
  Depth(RoundToDecimals(Depth(), digits));
  return result;
}

}  // namespace ifc2x3
