// Parameterised profiles of swept solids as host sheets in the profile's
// plane, placed by their Position, and the rectangle, circle and ellipse
// profiles set from host geometry on export.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <hsa/geom/brep.h>

#include "engine/Rounding.h"
#include "entities/ChordTolerance.h"
#include "entities/FreeFunctions.h"
#include "entities/HostHandle.h"
#include "ifc2x3/IfcAxis2Placement2D.h"
#include "ifc2x3/IfcCShapeProfileDef.h"
#include "ifc2x3/IfcCircleHollowProfileDef.h"
#include "ifc2x3/IfcEllipseProfileDef.h"
#include "ifc2x3/IfcIShapeProfileDef.h"
#include "ifc2x3/IfcLShapeProfileDef.h"
#include "ifc2x3/IfcRectangleHollowProfileDef.h"
#include "ifc2x3/IfcTShapeProfileDef.h"
#include "ifc2x3/IfcUShapeProfileDef.h"
#include "ifc2x3/IfcZShapeProfileDef.h"

namespace ifc2x3 {

namespace {

// The profile's frame: its Position with lengths in host units, identity
// without one.
VNTarquenResult PositionOf(IfcParameterizedProfileDef* profile, double lengthScale, Transform* out) {
  *out = Transform::Identity();
  // Without a Position the frame stays identity, from the line above.
  IfcAxis2Placement2D* position = profile->Position();
  return position ? position->GetTransform(out, lengthScale) : VNTarquen_SUCCESS;
}

// The sheets are transformed in place. A frame that cannot be built returns before they are
// touched.
VNTarquenResult Place(IfcParameterizedProfileDef* profile, double lengthScale, vnbreplist* sheets) {
  Transform frame;
  if (const VNTarquenResult result = PositionOf(profile, lengthScale, &frame); result != VNTarquen_SUCCESS)
    return result;
  return hsaVNBrepList_transform(sheets, &frame);
}

// *inOut less the hole sheets; *inOut stays as it was when the boolean fails.
StatusInt Subtract(vnbreplist** inOut, vnbreplist* hole) {
  // The difference is built in its own list, so a failed boolean neither frees nor changes *inOut.
  BrepList difference;
  const StatusInt status = hsaVNBrepList_boolean(difference.Out(), *inOut, hole, 2, true, true, false, false);
  if (status != 0) return status;
  // The old sheets are freed only once the difference exists, and are then replaced by it.
  hsaVNBrepList_free(inOut);
  *inOut = difference.Release();
  return 0;
}

// An x by y rectangle sheet centred on the origin, in host units: the
// profile's Position is the rectangle's centre, as every reader takes it.
StatusInt CentredRectangle(vnbreplist** out, double x, double y, double lengthScale) {
  // Example: x=0.2, y=0.1 at lengthScale 1000 gives w=200 and h=100. The side ratio is 0.5, so the
  // direct rectangle is used and shifted by (-100,-50). With x=1 and y=1e-5 the ratio is 1e-5, so
  // the polygon path is taken. Zero or negative sides also fall through to it.
  const double w = x * lengthScale, h = y * lengthScale;
  // The host's point tolerance is a millionth of the diagonal (at least 1e-9): a rectangle whose
  // short side is far above it keeps four distinct corners, so the polygon's test for a closed
  // shell always answers a sheet, the same sheet as this one (halving is exact). Slivers, where
  // the corners may merge, still go through the polygon.
  if (std::isnormal(x / 2) && std::isnormal(y / 2) && x > 0 && y > 0 && lengthScale > 0 && std::isfinite(w) &&
      std::isfinite(h) && std::min(w, h) >= 1e-4 * std::max(w, h) && std::min(w, h) > 1e-8) {
    if (const StatusInt status = hsaVNBrepList_constructRectangle(out, w, h); status != 0) return status;
    // The host rectangle has its frame at a corner. Shifting by half of each side puts its centre
    // on the origin.
    Transform toCentre = Transform::Identity();
    toCentre.form3d[0][3] = -w / 2;
    toCentre.form3d[1][3] = -h / 2;
    return hsaVNBrepList_transform(*out, &toCentre);
  }
  PolyList polygon;
  if (const StatusInt status = hsaVNPolyList_constructRectangle(polygon.Out(), x, y); status != 0) return status;
  // The polygon is moved while still in profile units, so the shift is (-x/2,-y/2) before scaling.
  const DVec3d toCentre{-x / 2, -y / 2, 0.0};
  hsaVNPolyList_move(polygon, &toCentre);
  hsaVNPolyList_scale(polygon, lengthScale);
  return hsaVNBrepList_constructFromPolyList(out, polygon.Address());
}

// The outline polygon of a section from its vertices in profile units.
VNTarquenResult Outline(vnpolylist** out, const std::vector<DPoint3d>& vertices, double lengthScale) {
  // *out is set only after the polygon is built and scaled. On failure it stays null.
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  PolyList list;
  if (const StatusInt status = hsaVNPolyList_construct(list.Out(), vertices.data(), static_cast<int>(vertices.size()));
      status != 0)
    return status;
  hsaVNPolyList_scale(list, lengthScale);
  *out = list.Release();
  return VNTarquen_SUCCESS;
}

// The sheet of a section outline, placed.
template <class Section>
VNTarquenResult SectionSheet(Section* section, vnbreplist** out, double lengthScale) {
  // Works for any section type that has GetOutline and a Position: outline in host units, then a
  // sheet, then placement.
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  PolyList outline;
  if (const VNTarquenResult result = section->GetOutline(outline.Out(), lengthScale); result != VNTarquen_SUCCESS)
    return result;
  BrepList sheet;
  if (const StatusInt status = hsaVNBrepList_constructFromPolyList(sheet.Out(), outline.Address(), 0); status != 0)
    return status;
  if (const VNTarquenResult result = Place(section, lengthScale, sheet); result != VNTarquen_SUCCESS) return result;
  *out = sheet.Release();
  return VNTarquen_SUCCESS;
}

// Position of a profile set from a host frame.
VNTarquenResult SetPosition(IfcParameterizedProfileDef* profile, const Transform* frame) {
  // A missing Position is created in the profile's design and attached before being set. The
  // profile therefore gains a Position even if SetFromTransform fails.
  IfcAxis2Placement2D* position = profile->Position();
  if (!position) {
    position = IfcAxis2Placement2D::Create(profile->Design());
    profile->Position(position);
  }
  return position->SetFromTransform(frame);
}

}  // namespace

// ---------------------------------------------------------------------------
// Rectangles.

// The host's rectangle has its frame at a corner; the profile's Position is
// its centre.
VNTarquenResult IfcRectangleProfileDef::SetFromPoly(vnpoly* polygon, double tolerance, double scale) {
  // A zero scale is refused because the sides are divided by it in SetFromCorner.
  if (!polygon || scale == 0.0) return VNTarquen_FAILURE;
  double x = 0.0, y = 0.0;
  Transform corner;
  // The host reports the side lengths and a frame at one corner of the rectangle.
  if (!hsaVNPoly_isRectangle(polygon, tolerance, &x, &y, &corner)) return VNTarquen_FAILURE;
  return SetFromCorner(x, y, &corner, scale);
}

// The centre frame keeps the corner frame's axes and moves its origin to the corner frame applied
// to (x/2,y/2,0). Example: an unrotated corner at (10,20,0) with x=4 and y=2 gives a centre at
// (12,21,0). Dividing by scale returns profile units: x=4000 at scale 1000 stores XDim 4.
VNTarquenResult IfcRectangleProfileDef::SetFromCorner(double x, double y, const Transform* frame, double scale) {
  if (!frame || !ProfileRectangle_hasSides(x, y, scale)) return VNTarquen_FAILURE;
  const Transform& corner = *frame;
  Transform centre = corner;
  const DPoint3d middle = corner.Multiply(DPoint3d{x / 2, y / 2, 0.0});
  centre.form3d[0][3] = middle.x;
  centre.form3d[1][3] = middle.y;
  centre.form3d[2][3] = middle.z;
  SetPosition(this, &centre);
  XDim(x / scale);
  YDim(y / scale);
  ProfileType(IfcProfileTypeEnum_AREA);
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcRectangleProfileDef::GetBrepList(vnbreplist** out, double lengthScale, double) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  BrepList sheet;
  if (const StatusInt status = CentredRectangle(sheet.Out(), XDim(), YDim(), lengthScale); status != 0) return status;
  if (const VNTarquenResult result = Place(this, lengthScale, sheet); result != VNTarquen_SUCCESS) return result;
  *out = sheet.Release();
  return VNTarquen_SUCCESS;
}

// The inner rectangle is smaller by twice the wall. For example, 200 by 100 with a wall of 10
// gives an inner 180 by 80.
VNTarquenResult IfcRectangleHollowProfileDef::GetBrepList(vnbreplist** out, double lengthScale, double) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  BrepList sheet;
  if (const StatusInt status = CentredRectangle(sheet.Out(), XDim(), YDim(), lengthScale); status != 0) return status;
  const double wall = 2.0 * WallThickness();
  BrepList inner;
  StatusInt result = 0;
  // If the inner rectangle cannot be built, the outer sheet is returned whole with success. If the
  // subtraction fails, the whole outer sheet is returned together with that status.
  if (CentredRectangle(inner.Out(), XDim() - wall, YDim() - wall, lengthScale) == 0)
    result = Subtract(sheet.Address(), inner);
  // Placement comes after the subtraction, so both rectangles are cut about the same centred
  // origin.
  if (const VNTarquenResult placed = Place(this, lengthScale, sheet); placed != VNTarquen_SUCCESS) return placed;
  *out = sheet.Release();
  return result;
}

// Only the two sides are rounded. Position is left as it is.
VNTarquenResult IfcRectangleProfileDef::Round(int digits) {
  XDim(RoundToDecimals(XDim(), digits));
  YDim(RoundToDecimals(YDim(), digits));
  return VNTarquen_SUCCESS;
}

// ---------------------------------------------------------------------------
// Circles and ellipses.

VNTarquenResult IfcCircleProfileDef::GetBrepList(vnbreplist** out, double lengthScale, double) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  BrepList sheet;
  // The radius is scaled into host units, and the host's chord tolerance sets how finely the
  // circle is faceted.
  if (const StatusInt status =
          hsaVNBrepList_constructCircle(sheet.Out(), Radius() * lengthScale, CurveChordTolerance());
      status != 0)
    return status;
  if (const VNTarquenResult result = Place(this, lengthScale, sheet); result != VNTarquen_SUCCESS) return result;
  *out = sheet.Release();
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcCircleHollowProfileDef::GetBrepList(vnbreplist** out, double lengthScale, double) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  BrepList sheet;
  if (const StatusInt status =
          hsaVNBrepList_constructCircle(sheet.Out(), Radius() * lengthScale, CurveChordTolerance());
      status != 0)
    return status;
  BrepList inner;
  // Starting at failure means an inner circle that cannot be built is reported, while the outer
  // sheet is still handed out. For example, radius 50 with a wall of 5 cuts an inner radius of 45.
  StatusInt result = VNTarquen_FAILURE;
  if (hsaVNBrepList_constructCircle(inner.Out(), (Radius() - WallThickness()) * lengthScale, CurveChordTolerance()) ==
      0)
    result = Subtract(sheet.Address(), inner);
  if (const VNTarquenResult placed = Place(this, lengthScale, sheet); placed != VNTarquen_SUCCESS) return placed;
  *out = sheet.Release();
  return result;
}

// SemiAxis1 lies along the frame's x axis whichever semi-axis is larger; an
// ellipse without Position lies at the profile's origin.
VNTarquenResult IfcEllipseProfileDef::GetBrepList(vnbreplist** out, double lengthScale, double) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  Transform frame;
  // The frame goes straight into the arc constructor, so no separate Place is needed afterwards.
  if (const VNTarquenResult result = PositionOf(this, lengthScale, &frame); result != VNTarquen_SUCCESS) return result;
  BrepList wire;
  // The sweep from 0 to 2π closes the boundary into a full ellipse.
  if (const StatusInt status = hsaVNBrepList_constructFromArcParameters(wire.Out(), &frame, SemiAxis1() * lengthScale,
                                                                        SemiAxis2() * lengthScale, 0.0,
                                                                        2.0 * std::numbers::pi, CurveChordTolerance());
      status != 0)
    return status;
  // The host gives the ellipse as its boundary wire; a profile is its area.
  return hsaVNBrepList_constructSheetFromWireBreps(out, wire);
}

// The arc's frame becomes Position, and the radius goes back into profile units by dividing by
// scale.
VNTarquenResult IfcCircleProfileDef::SetFromBrep(vnbrep* arc, double scale) {
  Transform frame;
  double radius = 0.0;
  if (const StatusInt status = hsaVNBrep_getArcParameters(arc, &frame, &radius, nullptr, nullptr, nullptr); status != 0)
    return status;
  ProfileType(IfcProfileTypeEnum_AREA);
  Radius(radius / scale);
  return SetPosition(this, &frame);
}

// Both semi-axes are divided by scale, and the arc's frame becomes Position, as for the circle.
VNTarquenResult IfcEllipseProfileDef::SetFromBrep(vnbrep* arc, double scale) {
  Transform frame;
  double first = 0.0, second = 0.0;
  if (const StatusInt status = hsaVNBrep_getArcParameters(arc, &frame, &first, &second, nullptr, nullptr); status != 0)
    return status;
  ProfileType(IfcProfileTypeEnum_AREA);
  SemiAxis1(first / scale);
  SemiAxis2(second / scale);
  return SetPosition(this, &frame);
}

// ---------------------------------------------------------------------------
// Sections: outlines in profile coordinates, counter-clockwise from the
// lower right.

VNTarquenResult IfcIShapeProfileDef::GetOutline(vnpolylist** out, double lengthScale) {
  // Half width w, half depth d and half web t, with the full flange thickness f. Example: width
  // 200, depth 300, web 10 and flange 15 start the outline (100,-150), (100,-135), (5,-135),
  // (5,135).
  const double w = OverallWidth() / 2, d = OverallDepth() / 2, t = WebThickness() / 2, f = FlangeThickness();
  return Outline(out,
                 {{w, -d, 0},
                  {w, -d + f, 0},
                  {t, -d + f, 0},
                  {t, d - f, 0},
                  {w, d - f, 0},
                  {w, d, 0},
                  {-w, d, 0},
                  {-w, d - f, 0},
                  {-t, d - f, 0},
                  {-t, -d + f, 0},
                  {-w, -d + f, 0},
                  {-w, -d, 0}},
                 lengthScale);
}

// An L without Width has equal legs.
VNTarquenResult IfcLShapeProfileDef::GetOutline(vnpolylist** out, double lengthScale) {
  // The horizontal leg spans the full width along the bottom, and the vertical leg runs up the
  // left side. Example: Depth 100 and Thickness 10 without Width give (50,-50), (50,-40),
  // (-40,-40), (-40,50), (-50,50), (-50,-50).
  const double width = isset_Width() && Width() != 0.0 ? Width() : Depth();
  const double w = width / 2, d = Depth() / 2, t = Thickness();
  return Outline(out, {{w, -d, 0}, {w, -d + t, 0}, {-w + t, -d + t, 0}, {-w + t, d, 0}, {-w, d, 0}, {-w, -d, 0}},
                 lengthScale);
}

VNTarquenResult IfcTShapeProfileDef::GetOutline(vnpolylist** out, double lengthScale) {
  // The flange lies across the top with half width b. The web is centred on x=0 and reaches the
  // bottom edge.
  const double b = FlangeWidth() / 2, d = Depth() / 2, t = WebThickness() / 2, f = FlangeThickness();
  return Outline(
      out,
      {{t, -d, 0}, {t, d - f, 0}, {b, d - f, 0}, {b, d, 0}, {-b, d, 0}, {-b, d - f, 0}, {-t, d - f, 0}, {-t, -d, 0}},
      lengthScale);
}

VNTarquenResult IfcUShapeProfileDef::GetOutline(vnpolylist** out, double lengthScale) {
  // The web runs up the left side with its full thickness w, and both flanges open towards +x.
  const double b = FlangeWidth() / 2, d = Depth() / 2, w = WebThickness(), f = FlangeThickness();
  return Outline(out,
                 {{b, -d, 0},
                  {b, -d + f, 0},
                  {-b + w, -d + f, 0},
                  {-b + w, d - f, 0},
                  {b, d - f, 0},
                  {b, d, 0},
                  {-b, d, 0},
                  {-b, -d, 0}},
                 lengthScale);
}

VNTarquenResult IfcZShapeProfileDef::GetOutline(vnpolylist** out, double lengthScale) {
  // B is the full flange width and t is half the web. The bottom flange reaches +x and the top
  // flange reaches -x. Example: B=60 and t=3 give a bottom flange from x=-3 to x=57.
  const double B = FlangeWidth(), d = Depth() / 2, t = WebThickness() / 2, f = FlangeThickness();
  return Outline(out,
                 {{B - t, -d, 0},
                  {B - t, -d + f, 0},
                  {t, -d + f, 0},
                  {t, d, 0},
                  {-B + t, d, 0},
                  {-B + t, d - f, 0},
                  {-t, d - f, 0},
                  {-t, -d, 0}},
                 lengthScale);
}

VNTarquenResult IfcCShapeProfileDef::GetOutline(vnpolylist** out, double lengthScale) {
  // The back wall runs along the left side. Lips of length Girth turn down and up at the right
  // edge: the bottom lip rises from -d to -d+g, between x=w-t and x=w.
  const double w = Width() / 2, d = Depth() / 2, t = WallThickness(), g = Girth();
  return Outline(out,
                 {{w, -d, 0},
                  {w, -d + g, 0},
                  {w - t, -d + g, 0},
                  {w - t, -d + t, 0},
                  {-w + t, -d + t, 0},
                  {-w + t, d - t, 0},
                  {w - t, d - t, 0},
                  {w - t, d - g, 0},
                  {w, d - g, 0},
                  {w, d, 0},
                  {-w, d, 0},
                  {-w, -d, 0}},
                 lengthScale);
}

// Every section shares SectionSheet, so outline, sheet and placement follow one path.
VNTarquenResult IfcIShapeProfileDef::GetBrepList(vnbreplist** out, double lengthScale, double) {
  return SectionSheet(this, out, lengthScale);
}
VNTarquenResult IfcLShapeProfileDef::GetBrepList(vnbreplist** out, double lengthScale, double) {
  return SectionSheet(this, out, lengthScale);
}
VNTarquenResult IfcTShapeProfileDef::GetBrepList(vnbreplist** out, double lengthScale, double) {
  return SectionSheet(this, out, lengthScale);
}
VNTarquenResult IfcUShapeProfileDef::GetBrepList(vnbreplist** out, double lengthScale, double) {
  return SectionSheet(this, out, lengthScale);
}
VNTarquenResult IfcZShapeProfileDef::GetBrepList(vnbreplist** out, double lengthScale, double) {
  return SectionSheet(this, out, lengthScale);
}
VNTarquenResult IfcCShapeProfileDef::GetBrepList(vnbreplist** out, double lengthScale, double) {
  return SectionSheet(this, out, lengthScale);
}

}  // namespace ifc2x3
