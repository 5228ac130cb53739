// Profiles bounded by curves, and composites of profiles: host sheets on
// import, and on export the profile class chosen for a host sheet.
#include <algorithm>
#include <utility>
#include <vector>

#include <hsa/framework/ids.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/brepedit.h>
#include <hsa/geom/lines.h>
#include <stepkit/rose.h>
#include <zephrin/VnHelper.h>

#include "engine/RepresentationContexts.h"
#include "entities/ChordTolerance.h"
#include "entities/FreeFunctions.h"
#include "entities/HostHandle.h"
#include "ifc2x3/IfcArbitraryClosedProfileDef.h"
#include "ifc2x3/IfcArbitraryProfileDefWithVoids.h"
#include "ifc2x3/IfcCircleProfileDef.h"
#include "ifc2x3/IfcCompositeProfileDef.h"
#include "ifc2x3/IfcEllipseProfileDef.h"
#include "ifc2x3/IfcPolyline.h"
#include "ifc2x3/IfcRectangleProfileDef.h"

namespace ifc2x3 {

namespace {

// The closure test of curve outlines, and how far their simplified outlines may stray from their
// points: a host unit, the design's own precision, but never more than the chord tolerance (a
// millimetre of the design): in a design of a metre a unit, a host unit simplified a curved wall's
// outline of chords to a few.
double ClosureTolerance() { return std::min(1.0, CurveChordTolerance()); }
// Composite profiles are followed at most this deep.
constexpr int kMaxCompositeDepth = 32;

double DistanceToSegment(const DPoint3d& p, const DPoint3d& a, const DPoint3d& b) {
  const DVec3d ab{b.x - a.x, b.y - a.y, b.z - a.z}, ap{p.x - a.x, p.y - a.y, p.z - a.z};
  const double length = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
  const double t = length > 0.0 ? std::clamp((ab.x * ap.x + ab.y * ap.y + ab.z * ap.z) / length, 0.0, 1.0) : 0.0;
  return p.Distance(DPoint3d{a.x + t * ab.x, a.y + t * ab.y, a.z + t * ab.z});
}

// The points of a closed outline (its closing point left out) that keep every point of it within
// the tolerance of the outline they draw: a curve drawn by many points keeps its shape, however
// many there are, where dropping points one by one against their neighbours would let it drift.
std::vector<DPoint3d> SimplifiedOutline(const std::vector<DPoint3d>& points, double tolerance) {
  const size_t n = points.size();
  if (n < 3) return points;
  // Split at the first point and the one farthest from it; each half keeps its farthest point from
  // its chord while that lies beyond the tolerance.
  size_t far = 0;
  for (size_t i = 1; i < n; ++i)
    if (points[i].Distance(points[0]) > points[far].Distance(points[0])) far = i;
  std::vector<char> kept(n, 0);
  kept[0] = kept[far] = 1;
  std::vector<std::pair<size_t, size_t>> open{{0, far}, {far, n}};
  while (!open.empty()) {
    const auto [from, to] = open.back();
    open.pop_back();
    const DPoint3d& a = points[from];
    const DPoint3d& b = points[to % n];
    size_t worst = from;
    double distance = tolerance;
    for (size_t i = from + 1; i < to; ++i)
      if (const double d = DistanceToSegment(points[i], a, b); d > distance) {
        distance = d;
        worst = i;
      }
    if (worst == from) continue;
    kept[worst] = 1;
    open.emplace_back(from, worst);
    open.emplace_back(worst, to);
  }
  std::vector<DPoint3d> out;
  for (size_t i = 0; i < n; ++i)
    if (kept[i]) out.push_back(points[i]);
  return out;
}

// The polygon of a polyline's first line string, closed when asked by appending its first point;
// null when it is not closed (its ends more than the tolerance apart, or no area to bound).
StatusInt PolylinePolygon(IfcPolyline* polyline, double lengthScale, bool closeIt, vnpolylist** polygon) {
  *polygon = nullptr;
  LineStringList lineStrings;
  if (const VNTarquenResult result = polyline->GetLineStringList(lineStrings.Out(), lengthScale);
      result != VNTarquen_SUCCESS)
    return result;
  vnlinestring* first = hsaVNLineStringList_getLineString(lineStrings, 0);
  int count = first ? hsaVNLineString_getPointCount(first) : 0;
  std::vector<DPoint3d> points(static_cast<size_t>(std::max(count, 0)) + 1);
  if (count < 2 || hsaVNLineString_getPoints(first, points.data(), &count) != 0) return 0;
  points.resize(static_cast<size_t>(count));
  if (points.front().Distance(points.back()) > ClosureTolerance()) {
    if (!closeIt) return 0;
    points.push_back(points.front());
  }
  if (points.size() < 4) return 0;
  points.pop_back();
  const std::vector<DPoint3d> outline = SimplifiedOutline(points, ClosureTolerance());
  if (outline.size() < 3) return 0;
  return hsaVNPolyList_construct(polygon, outline.data(), static_cast<int>(outline.size()));
}

// The sheet a curve other than a polyline bounds: its own, or the one its wires bound (an ellipse,
// an open composite curve), closed by the chord from the last wire's end to the first one's start
// as a polyline is closed.
VNTarquenResult CurveSheet(IfcCurve* curve, vnbreplist** out, double lengthScale, double angleScale) {
  BrepList read;
  if (const VNTarquenResult result = curve->GetBrepList(read.Out(), lengthScale, angleScale);
      result != VNTarquen_SUCCESS || !read)
    return result != VNTarquen_SUCCESS ? result : VNTarquen_FAILURE;
  if (hsaVNBrepList_getType(read) != 3) {
    *out = read.Release();
    return VNTarquen_SUCCESS;
  }
  const int count = hsaVNBrepList_getCount(read);
  DPoint3d first, last, ignored;
  if (hsaVNBrep_wireGetEndPoints(hsaVNBrepList_getBrep(read, 0), &first, &ignored) != 0 ||
      hsaVNBrep_wireGetEndPoints(hsaVNBrepList_getBrep(read, count - 1), &ignored, &last) != 0)
    return VNTarquen_FAILURE;
  if (first.Distance(last) > ClosureTolerance()) {
    const DPoint3d chord[2] = {last, first};
    BrepList closing;
    if (hsaVNBrepList_constructFromLineStringList(closing.Out(), chord, 2) != 0) return VNTarquen_FAILURE;
    vnhelper_BrepList_join(read.Address(), closing.Address());
  }
  return hsaVNBrepList_constructSheetFromWireBreps(out, read) == 0 && *out ? VNTarquen_SUCCESS : VNTarquen_FAILURE;
}

// The sheet of the outer curve of a closed-curve profile.
VNTarquenResult OuterSheet(IfcArbitraryClosedProfileDef* profile, vnbreplist** out, double lengthScale,
                           double angleScale) {
  IfcCurve* curve = profile->OuterCurve();
  if (!curve) return VNTarquen_FAILURE;
  auto* polyline = rose_cast<IfcPolyline>(curve);
  if (!polyline) return CurveSheet(curve, out, lengthScale, angleScale);
  PolyList polygon;
  const StatusInt status = PolylinePolygon(polyline, lengthScale, true, polygon.Out());
  if (status != 0) return status;
  // An outline that stays open bounds no area.
  if (!polygon) return VNTarquen_FAILURE;
  hsaVNPolyList_deleteColinearPoints(polygon, 0.0);
  *out = IfcArbitraryClosedProfileDef::SheetFromPolyList(polygon.Address());
  return *out ? VNTarquen_SUCCESS : VNTarquen_FAILURE;
}

// The composite profiles being read on this thread, outermost first.
std::vector<IfcCompositeProfileDef*>& CompositesBeingRead() {
  thread_local std::vector<IfcCompositeProfileDef*> stack;
  return stack;
}

}  // namespace

// ---------------------------------------------------------------------------
// Import.

vnbreplist* IfcArbitraryClosedProfileDef::SheetFromPolyList(vnpolylist** list) {
  if (!list || !*list || hsaVNPolyList_getCount(*list) == 0) return nullptr;
  vnbreplist* sheet = nullptr;
  if (hsaVNPolyList_selfIntersects(*list)) {
    hsaVNBrepList_constructFromPolyListPlanar(&sheet, *list, 0.0, 0.0);
    hsaVNPolyList_free(list);
  } else {
    hsaVNBrepList_constructFromPolyList(&sheet, list, 0);
  }
  return sheet;
}

VNTarquenResult IfcArbitraryClosedProfileDef::GetBrepList(vnbreplist** out, double lengthScale, double angleScale) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  return OuterSheet(this, out, lengthScale, angleScale);
}

// Holes that fail are left out; the walk goes on and answers its last step.
VNTarquenResult IfcArbitraryProfileDefWithVoids::GetBrepList(vnbreplist** out, double lengthScale, double angleScale) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  BrepList sheet;
  VNTarquenResult result = OuterSheet(this, sheet.Out(), lengthScale, angleScale);
  if (result != VNTarquen_SUCCESS) return result;
  const auto inner = isset_InnerCurves() ? InnerCurves() : stepkit::typed::EntityAggregate<IfcCurve>();
  for (size_t i = 0; i < inner.size(); ++i) {
    IfcCurve* curve = inner[i];
    if (!curve) continue;
    BrepList hole;
    if (auto* polyline = rose_cast<IfcPolyline>(curve)) {
      PolyList polygon;
      result = PolylinePolygon(polyline, lengthScale, false, polygon.Out());
      if (result == VNTarquen_SUCCESS && !polygon)
        result = VNTarquen_FAILURE;  // an open hole is not closed for it
      else if (result == VNTarquen_SUCCESS)
        result = hsaVNBrepList_constructFromPolyList(hole.Out(), polygon.Address(), 0);
    } else {
      result = CurveSheet(curve, hole.Out(), lengthScale, angleScale);
    }
    if (hole) {
      BrepList difference;
      result = hsaVNBrepList_boolean(difference.Out(), sheet, hole, 2, true, true, false, false);
      if (result == 0) *sheet.Out() = difference.Release();
    }
  }
  *out = sheet.Release();
  return result;
}

VNTarquenResult IfcCompositeProfileDef::GetBrepList(vnbreplist** out, double lengthScale, double angleScale) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  // A composite that holds itself, directly or further down, would be read
  // for ever: such a chain ends here.
  std::vector<IfcCompositeProfileDef*>& open = CompositesBeingRead();
  if (open.size() >= kMaxCompositeDepth) return VNTarquen_FAILURE;
  for (IfcCompositeProfileDef* composite : open)
    if (composite == this) return VNTarquen_FAILURE;
  open.push_back(this);
  VNTarquenResult result = VNTarquen_FAILURE;
  BrepList sheets;
  const auto members = isset_Profiles() ? Profiles() : stepkit::typed::EntityAggregate<IfcProfileDef>();
  for (size_t i = 0; i < members.size(); ++i) {
    if (!members[i]) continue;
    BrepList member;
    result = members[i]->GetBrepList(member.Out(), lengthScale, angleScale);
    if (result != VNTarquen_SUCCESS) break;
    vnhelper_BrepList_join(sheets.Address(), member.Address());
  }
  open.pop_back();
  if (result == VNTarquen_SUCCESS) *out = sheets.Release();
  return result;
}

VNTarquenResult IfcArbitraryClosedProfileDef::Display(int mode, double scale, const Transform* transform) {
  IfcCurve* curve = OuterCurve();
  return curve ? curve->Display(mode, scale, transform) : VNTarquen_FAILURE;
}

VNTarquenResult IfcArbitraryProfileDefWithVoids::Display(int mode, double scale, const Transform* transform) {
  return IfcArbitraryClosedProfileDef::Display(mode, scale, transform);
}

// ---------------------------------------------------------------------------
// Export.

VNTarquenResult IfcArbitraryProfileDefWithVoids::SetFromBrep(vnbrep* brep) {
  if (!brep) return VNTarquen_FAILURE;
  ProfileType(IfcProfileTypeEnum_AREA);
  RoseDesign* design = Design();
  if (hsaVNBrep_isFacetted(brep)) {
    PolyList polygons;
    if (hsaVNBrep_getPolyList(brep, polygons.Out(), 0) == 0 && hsaVNPolyList_getCount(polygons) == 1) {
      hsaVNPolyList_deleteColinearPoints(polygons, 1e-7);
      VNTarquenResult result = VNTarquen_FAILURE;
      LineStringList outline;
      if (hsaVNLineStringList_constructFromPolyList(outline.Out(), polygons) == 0) {
        auto* outer = IfcPolyline::Create(design);
        result = outer->SetFromLineString2D(hsaVNLineStringList_getLineString(outline, 0));
        if (result == VNTarquen_SUCCESS)
          OuterCurve(outer);
        else
          outer->MoveToTrash();
      }
      if (OuterCurve() && hsaVNPolyList_hasHolesSingle(polygons)) {
        PolyList holes;
        LineStringList lineStrings;
        if (hsaVNPolyList_constructFromHoleList(holes.Out(), polygons) == 0 &&
            hsaVNLineStringList_constructFromPolyList(lineStrings.Out(), holes) == 0) {
          // A closed line string of three points or fewer outlines no area.
          for (vnlinestring* s = hsaVNLineStringList_getNext(lineStrings, nullptr); s;
               s = hsaVNLineStringList_getNext(lineStrings, s)) {
            if (hsaVNLineString_getPointCount(s) <= 3) continue;
            auto* hole = IfcPolyline::Create(design);
            result = hole->SetFromLineString2D(s);
            if (result != VNTarquen_SUCCESS) {
              hole->MoveToTrash();
              continue;
            }
            (isset_InnerCurves() ? InnerCurves() : init_InnerCurves()).push_back(hole);
          }
        }
      }
      if (OuterCurve()) return result;
    }
  }
  // Curved outlines: the sheet's boundary and hole curves.
  BrepList boundary;
  vnitemlist* holes = nullptr;
  const StatusInt status = hsaVNBrep_drop(brep, boundary.Out(), &holes);
  HostHandle<hsaVNItemList_free> ownedHoles(holes);
  if (status != 0) return status;
  if (boundary) OuterCurve(IfcCurve_createFromBrepList(boundary));
  for (int i = 0; void* value = hsaVNItemList_getVal(ownedHoles, i); ++i)
    if (IfcCurve* curve = IfcCurve_createFromBrepList(static_cast<vnbreplist*>(value)))
      (isset_InnerCurves() ? InnerCurves() : init_InnerCurves()).push_back(curve);
  return status;
}

VNTarquenResult IfcArbitraryClosedProfileDef::TakeOverFrom(IfcArbitraryProfileDefWithVoids* other) {
  if (!other) return VNTarquen_FAILURE;
  OuterCurve(other->OuterCurve());
  other->unset_OuterCurve();
  if (other->isset_ProfileType()) ProfileType(other->ProfileType());
  if (other->isset_ProfileName()) ProfileName(other->ProfileName());
  return VNTarquen_SUCCESS;
}

}  // namespace ifc2x3

namespace {

using ifc2x3::IfcProfileDef;

// A new profile of that class set by its setter; null, and the profile in
// the trash, when the setter refuses.
template <class Profile, class Setter>
IfcProfileDef* MadeBy(Setter set) {
  auto* profile = Profile::Create(RoseDesign::Current());
  if (!profile) return nullptr;
  if (set(profile) == VNTarquen_SUCCESS) return profile;
  profile->MoveToTrash();
  return nullptr;
}

// The polygons a rectangle is looked for in: those of a faceted sheet, colinear points dropped;
// false unless they are one polygon without holes.
bool RectanglePolygon(vnbrep* brep, HostHandle<hsaVNPolyList_free>& polygons) {
  if (!hsaVNBrep_isFacetted(brep) || hsaVNBrep_getPolyList(brep, polygons.Out()) != 0) return false;
  hsaVNPolyList_deleteColinearPoints(polygons, 1e-7);
  return hsaVNPolyList_getCount(polygons) == 1 && !hsaVNPolyList_hasHolesSingle(polygons);
}

IfcProfileDef* RectangleFromBrep(vnbrep* brep, double scale) {
  HostHandle<hsaVNPolyList_free> polygons;
  if (!RectanglePolygon(brep, polygons)) return nullptr;
  vnpoly* polygon = hsaVNPolyList_getPoly(polygons, 0);
  return MadeBy<ifc2x3::IfcRectangleProfileDef>(
      [&](ifc2x3::IfcRectangleProfileDef* p) { return p->SetFromPoly(polygon, 1e-7, scale); });
}

// A sheet bounded by one full circle or ellipse and no hole.
IfcProfileDef* ConicFromBrep(vnbrep* brep, double scale) {
  HostHandle<hsaVNBrepList_free> boundary;
  vnitemlist* holes = nullptr;
  if (hsaVNBrep_drop(brep, boundary.Out(), &holes) != 0) return nullptr;
  HostHandle<hsaVNItemList_free> ownedHoles(holes);
  if (!boundary || hsaVNBrepList_getCount(boundary) == 0 || hsaVNItemList_getVal(ownedHoles, 0)) return nullptr;
  HostHandle<hsaVNBrepList_free> lumps;
  if (hsaVNBrepList_getLumps(boundary, lumps.Out()) != 0) return nullptr;
  vnbrep* first = hsaVNBrepList_getBrep(lumps, 0);
  if (hsaVNBrepList_isFullCircle(lumps, 1e-4))
    return MadeBy<ifc2x3::IfcCircleProfileDef>(
        [&](ifc2x3::IfcCircleProfileDef* p) { return p->SetFromBrep(first, scale); });
  if (hsaVNBrepList_isFullEllipse(lumps, 1e-4))
    return MadeBy<ifc2x3::IfcEllipseProfileDef>(
        [&](ifc2x3::IfcEllipseProfileDef* p) { return p->SetFromBrep(first, scale); });
  return nullptr;
}

// Any other outline; a profile without outer curve is none.
IfcProfileDef* ArbitraryFromBrep(vnbrep* brep) {
  auto* withVoids = ifc2x3::IfcArbitraryProfileDefWithVoids::Create(RoseDesign::Current());
  if (!withVoids) return nullptr;
  withVoids->SetFromBrep(brep);
  if (!withVoids->OuterCurve()) {
    withVoids->MoveToTrash();
    return nullptr;
  }
  if (withVoids->isset_InnerCurves() && !withVoids->InnerCurves().empty()) return withVoids;
  auto* closed = ifc2x3::IfcArbitraryClosedProfileDef::Create(RoseDesign::Current());
  closed->TakeOverFrom(withVoids);
  withVoids->MoveToTrash();
  return closed;
}

}  // namespace

IfcProfileDef* IfcProfileDef_createFromBrep(vnbrep* brep, double scale) {
  if (!brep || scale == 0.0) return nullptr;
  if (IfcProfileDef* rectangle = RectangleFromBrep(brep, scale)) return rectangle;
  if (IfcProfileDef* conic = ConicFromBrep(brep, scale)) return conic;
  return ArbitraryFromBrep(brep);
}

bool ProfileRectangle_hasSides(double x, double y, double scale) {
  return scale != 0.0 && vnhelper_IsPositiveLength(x / scale, RepresentationContexts::kPrecision) &&
         vnhelper_IsPositiveLength(y / scale, RepresentationContexts::kPrecision);
}

bool ProfileRectangle_ofMovedBreps(vnbreplist* breps, const Transform* toLocal, double scale, ProfileRectangle* out) {
  // A moved copy's polygons are the sheet's polygons moved alike, unless a mirror reverses its loops.
  if (!breps || !toLocal || !out || scale == 0.0 || hsaVNBrepList_getCount(breps) != 1 || toLocal->Determinant() < 0)
    return false;
  // RectanglePolygon's test of the moved sheet, without its copies.
  return hsaVNBrep_isMovedRectangle(hsaVNBrepList_getBrep(breps, 0), toLocal, 1e-7, 1e-7, &out->x, &out->y,
                                    &out->corner) &&
         ProfileRectangle_hasSides(out->x, out->y, scale);
}

IfcProfileDef* IfcProfileDef_createRectangle(const ProfileRectangle& rectangle, double scale) {
  return MadeBy<ifc2x3::IfcRectangleProfileDef>([&](ifc2x3::IfcRectangleProfileDef* p) {
    return p->SetFromCorner(rectangle.x, rectangle.y, &rectangle.corner, scale);
  });
}

IfcProfileDef* IfcProfileDef_createFromBrepList(vnbreplist* breps, double scale, bool singleOnly) {
  const int count = breps ? hsaVNBrepList_getCount(breps) : 0;
  if (count == 1) return IfcProfileDef_createFromBrep(hsaVNBrepList_getBrep(breps, 0), scale);
  if (count < 2 || singleOnly) return nullptr;
  auto* composite = ifc2x3::IfcCompositeProfileDef::Create(RoseDesign::Current());
  if (!composite) return nullptr;
  auto profiles = composite->init_Profiles();
  for (int i = 0; i < count; ++i) {
    IfcProfileDef* profile = IfcProfileDef_createFromBrep(hsaVNBrepList_getBrep(breps, i), scale);
    // A composite missing one of its areas would be a different solid.
    if (!profile) {
      for (size_t made = 0; made < profiles.size(); ++made) profiles[made]->MoveToTrash();
      composite->MoveToTrash();
      return nullptr;
    }
    profiles.push_back(profile);
  }
  composite->ProfileType(ifc2x3::IfcProfileTypeEnum_AREA);
  return composite;
}
