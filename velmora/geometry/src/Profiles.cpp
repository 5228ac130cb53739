/*
 * Turns host B-reps into IFC profile definitions, trying parameterised forms before arbitrary
 * curves. Profile_FromBrepList makes one profile per B-rep and wraps two or more of them in a
 * composite profile. Profile_FromBrep tries three forms in turn: a rectangle or polygon outline
 * from facetted polygons, then a full circle or ellipse, then outer and inner curves from
 * Brep_ProfileCurves. Facetted polygons first pass through ProfilePolygons, which uses
 * ProfileLoops to strip whiskers and holes of no area and refuses loops that are not simple.
 * Dimensions are scaled by vgeo::LengthScale, and every entity is created in vgeo::Design().
 */
#include <velmora/geometry/Profiles.h>

#include <algorithm>
#include <utility>

#include <hsa/framework/ids.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/brepedit.h>
#include <ifc4/IfcArbitraryClosedProfileDef.h>
#include <ifc4/IfcArbitraryProfileDefWithVoids.h>
#include <ifc4/IfcAxis2Placement2D.h>
#include <ifc4/IfcCircleProfileDef.h>
#include <ifc4/IfcCompositeProfileDef.h>
#include <ifc4/IfcCurve.h>
#include <ifc4/IfcEllipseProfileDef.h>
#include <ifc4/IfcParameterizedProfileDef.h>
#include <ifc4/IfcRectangleProfileDef.h>
#include <velmora/step/StepCodec.h>
#include <velmora/geometry/CurveComposer.h>
#include <velmora/geometry/ProfileLoops.h>
#include <zephrin/VnHelper.h>
#include <velmora/geometry/GeometryCache.h>
#include <velmora/geometry/ExportAccess.h>

#include "HostLists.h"

namespace {

// Tolerance passed to hsaVNPoly_isRectangle in FacetProfile; it is fixed and does not follow
// vgeo::PointTolerance.
constexpr double kRectangleTolerance = 1e-7;

using ItemListPtr = vgeo::HostPtr<vnitemlist, hsaVNItemList_free>;

// A null name leaves the profile unnamed; otherwise the wide text is stored as UTF-8.
void SetName(ifc4::IfcProfileDef* profile, const wchar_t* name) {
  if (name) profile->ProfileName(wcs2ifc_Utf8(name));
}

// A new parameterised profile of the class at the frame; null when the class
// or its 2D placement is excluded.
template <class Profile>
Profile* NewParameterized(const Transform& frame) {
  CGeometryCache* cache = vgeo::Cache();
  if (!cache || !vgeo::IsClassAllowed(Profile::Domain())) return nullptr;
  ifc4::IfcAxis2Placement2D* position = cache->Axis2Placement2D(frame);
  if (!position) return nullptr;
  Profile* profile = Profile::Create(vgeo::Design());
  if (!profile) return nullptr;
  // Position and profile type are set only once the class, the placement and the entity all exist,
  // so a null return never leaves a half-built profile behind.
  profile->Position(position);
  profile->ProfileType(ifc4::IfcProfileTypeEnum_AREA);
  return profile;
}

// The polygon's outer loop (hole < 0) or one of its holes.
ProfileLoop PolygonLoop(const vnpoly* polygon, int hole) {
  // A first call with a null buffer and count 0 gives the size; a negative result is clamped to 0,
  // so a failed read yields an empty loop and the second call fills nothing.
  ProfileLoop loop(static_cast<size_t>(std::max(
      0, hole < 0 ? hsaVNPoly_getPoints(polygon, nullptr, 0) : hsaVNPoly_getHolePoints(polygon, hole, nullptr, 0))));
  const int n = static_cast<int>(loop.size());
  if (hole < 0)
    hsaVNPoly_getPoints(polygon, loop.data(), n);
  else
    hsaVNPoly_getHolePoints(polygon, hole, loop.data(), n);
  return loop;
}

// The polygons as a profile holds them (ProfileLoops.h): without whiskers, holes of no area left out,
// the list made again only where that changed it; null, and `refused`, where what is left is not simple
// or bounds no area.
vgeo::PolyListPtr ProfilePolygons(vgeo::PolyListPtr polygons, bool* refused) {
  const double tolerance = vgeo::PointTolerance();
  vgeo::PolyListPtr made;
  bool changed = false;
  // The loop ends at the first index for which the list returns no polygon.
  for (int i = 0; vnpoly* polygon = hsaVNPolyList_getPoly(polygons.get(), i); ++i) {
    const ProfileLoop read = PolygonLoop(polygon, -1);
    const ProfileLoop outer = ProfileLoop_WithoutWhiskers(read, tolerance);
    // `changed` records whether any loop lost points; if none did, the input list itself is
    // returned and `made` is thrown away.
    changed = changed || outer.size() != read.size();
    std::vector<ProfileLoop> holes;
    for (int h = 0; h < hsaVNPoly_getHoleCount(polygon); ++h) {
      const ProfileLoop hole = PolygonLoop(polygon, h);
      holes.push_back(ProfileLoop_WithoutWhiskers(hole, tolerance));
      changed = changed || holes.back().size() != hole.size();
      // A hole reduced to nothing (fewer than three points, or no area) is dropped here, so it
      // never reaches the simplicity test.
      if (holes.back().empty()) holes.pop_back();
    }
    // An outer loop reduced to nothing drops the whole polygon, holes included; `changed` is
    // already true, so the list is rebuilt without it.
    if (outer.empty()) continue;
    // One polygon that is not simple refuses the whole list, including polygons already collected
    // into `made`.
    if (!ProfileLoops_AreSimple(outer, holes, tolerance)) {
      *refused = true;
      return nullptr;
    }
    vnpolylist* single = nullptr;
    // A failed construction returns null without setting `refused`, so Brep_ProfileCurves still
    // goes on to its drop path.
    if (hsaVNPolyList_construct(&single, outer.data(), static_cast<int>(outer.size())) != HSA_SUCCESS) return nullptr;
    vgeo::PolyListPtr own(single);
    for (const ProfileLoop& hole : holes)
      hsaVNPolyList_appendHoleSingle(single, hole.data(), static_cast<int>(hole.size()));
    if (!made) {
      made = std::move(own);
      continue;
    }
    // Ownership moves from `own` to the raw pointer, so hsaVNPolyList_free below is the only
    // release of this list after it is appended.
    vnpolylist* next = own.release();
    hsaVNPolyList_append(made.get(), &next);
    hsaVNPolyList_free(&next);
  }
  // Even an unchanged list has passed the simplicity test of every polygon above.
  if (!changed) return polygons;
  // Slits of no width alone bound no area: no profile, rather than one of their wires.
  if (!made) {
    *refused = true;
    return nullptr;
  }
  // A whisker taken out of a side leaves its foot on the side's line.
  hsaVNPolyList_deleteColinearPoints(made.get(), tolerance);
  return made;
}

// The facetted B-rep's polygons without collinear points, as a profile holds them; null when it is not
// facetted, or (with `refused`) when its loops are not simple.
vgeo::PolyListPtr FacetPolygons(vnbrep* brep, bool* refused) {
  *refused = false;
  vnpolylist* polygons = nullptr;
  // A B-rep that is not facetted, or whose polygons cannot be read, gives null with `refused`
  // false, so callers fall back to other forms.
  if (!hsaVNBrep_isFacetted(brep) || hsaVNBrep_getPolyList(brep, &polygons) != HSA_SUCCESS || !polygons) return nullptr;
  vgeo::PolyListPtr owned(polygons);
  // Collinear points go before whiskers are stripped, so the size comparisons in ProfilePolygons
  // count only what whisker removal took.
  hsaVNPolyList_deleteColinearPoints(polygons, vgeo::PointTolerance());
  return ProfilePolygons(std::move(owned), refused);
}

// Only one polygon with zero holes qualifies, because the rectangle and closed-profile forms carry
// no inner curves.
bool SinglePolygonWithoutHoles(vnpolylist* polygons) {
  return hsaVNPolyList_getCount(polygons) == 1 && hsaVNPoly_getHoleCount(hsaVNPolyList_getPoly(polygons, 0)) == 0;
}

// A rectangle or the outline of a single polygon without holes.
ifc4::IfcProfileDef* FacetProfile(vnbrep* brep) {
  bool refused = false;
  vgeo::PolyListPtr polygons = FacetPolygons(brep, &refused);
  // Both refusal and a non-facetted B-rep end here with null; Profile_FromBrep then tries
  // ConicProfile.
  if (!polygons || !SinglePolygonWithoutHoles(polygons.get())) return nullptr;
  double x = 0, y = 0;
  Transform frame;
  // On success x and y hold the side lengths and `frame` is placed at a corner; RectangleProfile
  // moves the frame to the centre.
  if (hsaVNPoly_isRectangle(hsaVNPolyList_getPoly(polygons.get(), 0), kRectangleTolerance, &x, &y, &frame))
    return RectangleProfile(x, y, frame);
  return ArbitraryClosedProfile_FromPolyList(polygons.get());
}

// A full circle or ellipse of a single outline without holes.
ifc4::IfcProfileDef* ConicProfile(vnbrep* brep) {
  vnbreplist* boundary = nullptr;
  vnitemlist* holes = nullptr;
  // Both outputs are taken into owners right away, so every early return below frees them.
  const StatusInt dropped = hsaVNBrep_drop(brep, &boundary, &holes);
  vgeo::BrepListPtr ownedBoundary(boundary);
  ItemListPtr ownedHoles(holes);
  // Any hole rules out a circle or an ellipse.
  if (dropped != HSA_SUCCESS || !boundary || hsaVNEntityList_getCount(holes) > 0) return nullptr;
  vnbreplist* lumps = nullptr;
  if (hsaVNBrepList_getLumps(boundary, &lumps) != HSA_SUCCESS || !lumps) return nullptr;
  vgeo::BrepListPtr ownedLumps(lumps);
  vnbrep* first = hsaVNBrepList_getBrep(lumps, 0);
  if (!first) return nullptr;
  const double tolerance = vgeo::PointTolerance();
  // The circle test runs first, so lumps that pass it give a circle profile rather than an
  // ellipse; the parameters come from the first lump only.
  if (hsaVNBrepList_isFullCircle(lumps, tolerance)) return CircleProfile_FromBrep(first);
  if (hsaVNBrepList_isFullEllipse(lumps, tolerance)) return EllipseProfile_FromBrep(first);
  return nullptr;
}

// The curves one composer makes of what add() gives it.
template <class Add>
void ComposedCurves(std::vector<ifc4::IfcCurve*>& out, Add&& add) {
  CCurveComposer composer(2);
  // When `add` returns false, `out` is left untouched.
  if (add(composer)) composer.GetCurves(out);
}

}  // namespace

ifc4::IfcRectangleProfileDef* RectangleProfile(double x, double y, const Transform& t) {
  // The profile is centred on its position; the host's frame sits at a corner.
  Transform centred = t;
  // The centre is the frame's image of half the sides; for example, x = 4 and y = 2 with an
  // identity frame give (2, 1, 0).
  const DPoint3d centre = t.Multiply(DPoint3d{x * 0.5, y * 0.5, 0});
  centred.form3d[0][3] = centre.x;
  centred.form3d[1][3] = centre.y;
  centred.form3d[2][3] = centre.z;
  const double scale = vgeo::LengthScale();
  // Both sides must scale to a positive length within the export precision, otherwise null is
  // returned before any entity is created.
  if (!vnhelper_IsPositiveLength(x * scale, vgeo::Precision()) ||
      !vnhelper_IsPositiveLength(y * scale, vgeo::Precision()))
    return nullptr;
  // Only the translation of `t` was replaced above, so the profile keeps the rotation of the host
  // frame.
  auto* profile = NewParameterized<ifc4::IfcRectangleProfileDef>(centred);
  if (!profile) return nullptr;
  profile->XDim(x * scale);
  profile->YDim(y * scale);
  return profile;
}

ifc4::IfcCircleProfileDef* CircleProfile(const Transform& t, double radius) {
  // The radius is checked in export units; a radius that is zero or below the precision gives
  // null.
  if (!vnhelper_IsPositiveLength(radius * vgeo::LengthScale(), vgeo::Precision())) return nullptr;
  auto* profile = NewParameterized<ifc4::IfcCircleProfileDef>(t);
  if (profile) profile->Radius(radius * vgeo::LengthScale());
  return profile;
}

ifc4::IfcCircleProfileDef* CircleProfile_FromBrep(vnbrep* brep) {
  Transform frame;
  double radius = 0, second = 0;
  // The second arc parameter is read but unused for a circle.
  if (hsaVNBrep_getArcParameters(brep, &frame, &radius, &second, nullptr, nullptr) != HSA_SUCCESS) return nullptr;
  return CircleProfile(frame, radius);
}

ifc4::IfcEllipseProfileDef* EllipseProfile_FromBrep(vnbrep* brep) {
  Transform frame;
  double a = 0, b = 0;
  // The two radii of the arc become the two semi-axes, scaled to the export length unit.
  if (hsaVNBrep_getArcParameters(brep, &frame, &a, &b, nullptr, nullptr) != HSA_SUCCESS) return nullptr;
  auto* profile = NewParameterized<ifc4::IfcEllipseProfileDef>(frame);
  if (!profile) return nullptr;
  const double scale = vgeo::LengthScale();
  profile->SemiAxis1(a * scale);
  profile->SemiAxis2(b * scale);
  return profile;
}

ifc4::IfcArbitraryClosedProfileDef* ArbitraryClosedProfile_FromPolyList(const vnpolylist* list) {
  std::vector<ifc4::IfcCurve*> curves;
  ComposedCurves(curves, [&](CCurveComposer& c) { return c.AddPolyList(list); });
  // Only the first composed curve becomes the outer curve; any further curves are not written.
  if (curves.empty()) return nullptr;
  auto* profile = ifc4::IfcArbitraryClosedProfileDef::Create(vgeo::Design());
  if (!profile) return nullptr;
  profile->ProfileType(ifc4::IfcProfileTypeEnum_AREA);
  profile->OuterCurve(curves.front());
  return profile;
}

void Brep_ProfileCurves(vnbrep* brep, ifc4::IfcCurve*& outer, std::vector<ifc4::IfcCurve*>& inner) {
  // `outer` is reset, while `inner` is only appended to, so the caller must pass it empty.
  outer = nullptr;
  std::vector<ifc4::IfcCurve*> curves;
  bool refused = false;
  vgeo::PolyListPtr polygons = FacetPolygons(brep, &refused);
  // A refused loop set stops here with a null outer curve, and the drop path below is not tried.
  if (refused) return;
  // Only a single polygon uses this path; several polygons fall through to the drop path.
  if (polygons && hsaVNPolyList_getCount(polygons.get()) == 1) {
    ComposedCurves(curves, [&](CCurveComposer& c) { return c.AddPolyList(polygons.get()); });
    if (!curves.empty()) outer = curves.front();
    vnpolylist* holes = nullptr;
    vnlinestringlist* strings = nullptr;
    // Holes are read only when an outer curve exists; they are turned into a hole list and then
    // into closed line strings.
    if (outer && hsaVNPoly_getHoleCount(hsaVNPolyList_getPoly(polygons.get(), 0)) > 0 &&
        hsaVNPolyList_constructFromHoleList(&holes, polygons.get()) == HSA_SUCCESS) {
      vgeo::PolyListPtr ownedHoles(holes);
      if (hsaVNLineStringList_constructFromPolyList(&strings, holes) == HSA_SUCCESS && strings) {
        vgeo::LineStringListPtr ownedStrings(strings);
        // A closed line string repeats its first point: three points bound no area.
        for (vnlinestring* s = hsaVNLineStringList_getNext(strings, nullptr); s;
             s = hsaVNLineStringList_getNext(strings, s))
          if (hsaVNLineString_getPointCount(s) > 3)
            ComposedCurves(inner, [&](CCurveComposer& c) { return c.AddLineString(s); });
      }
    }
  }
  // This is reached when no outer curve came from polygons: the B-rep is not facetted, the list
  // did not hold exactly one polygon, or the composer made nothing.
  if (outer) return;
  vnbreplist* boundary = nullptr;
  vnitemlist* holes = nullptr;
  const StatusInt dropped = hsaVNBrep_drop(brep, &boundary, &holes);
  vgeo::BrepListPtr ownedBoundary(boundary);
  ItemListPtr ownedHoles(holes);
  if (dropped != HSA_SUCCESS || !boundary) return;
  curves.clear();
  // `curves` may still hold nothing useful from the polygon path; it is cleared so the first curve
  // here becomes the outer curve.
  ComposedCurves(curves, [&](CCurveComposer& c) { return c.AddBrepList(boundary); });
  if (curves.empty()) return;
  outer = curves.front();
  const int n = hsaVNEntityList_getCount(holes);
  for (int i = 0; i < n; ++i) {
    // Each item of the hole list is itself a B-rep list, and it is composed into inner curves.
    auto* hole = static_cast<vnbreplist*>(hsaVNItemList_getVal(holes, i));
    if (hole) ComposedCurves(inner, [&](CCurveComposer& c) { return c.AddBrepList(hole); });
  }
}

ifc4::IfcArbitraryClosedProfileDef* ArbitraryProfile_FromBrep(vnbrep* brep) {
  ifc4::IfcCurve* outer = nullptr;
  std::vector<ifc4::IfcCurve*> inner;
  Brep_ProfileCurves(brep, outer, inner);
  if (!outer) return nullptr;
  RoseDesign* design = vgeo::Design();
  ifc4::IfcArbitraryClosedProfileDef* profile = nullptr;
  if (inner.empty()) {
    profile = ifc4::IfcArbitraryClosedProfileDef::Create(design);
  } else if (auto* withVoids = ifc4::IfcArbitraryProfileDefWithVoids::Create(design)) {
    auto curves = withVoids->init_InnerCurves();
    for (ifc4::IfcCurve* c : inner) curves.push_back(c);
    profile = withVoids;
  }
  if (!profile) return nullptr;
  profile->ProfileType(ifc4::IfcProfileTypeEnum_AREA);
  profile->OuterCurve(outer);
  return profile;
}

ifc4::IfcProfileDef* Profile_FromBrep(vnbrep* brep) {
  if (!brep) return nullptr;
  ifc4::IfcProfileDef* profile = nullptr;
  // Parameterised forms are tried only when their class is allowed; otherwise every B-rep goes
  // straight to the arbitrary form.
  if (vgeo::IsClassAllowed(ifc4::IfcParameterizedProfileDef::Domain())) {
    profile = FacetProfile(brep);
    if (!profile) profile = ConicProfile(brep);
  }
  return profile ? profile : ArbitraryProfile_FromBrep(brep);
}

ifc4::IfcProfileDef* Profile_FromBrepList(vnbreplist* breps, const wchar_t* name) {
  const int count = hsaVNBrepList_getCount(breps);
  if (count == 1) {
    // A single B-rep is named directly and never wrapped in a composite.
    ifc4::IfcProfileDef* profile = Profile_FromBrep(hsaVNBrepList_getBrep(breps, 0));
    if (profile) SetName(profile, name);
    return profile;
  }
  // A count of zero or less, or an excluded composite class, gives null; with several B-reps and
  // the composite class excluded, no profile is made at all.
  if (count < 2 || !vgeo::IsClassAllowed(ifc4::IfcCompositeProfileDef::Domain())) return nullptr;
  std::vector<ifc4::IfcProfileDef*> profiles;
  for (vnbrep* b = hsaVNBrepList_getNext(breps, nullptr); b; b = hsaVNBrepList_getNext(breps, b))
    if (ifc4::IfcProfileDef* p = Profile_FromBrep(b)) profiles.push_back(p);
  if (profiles.empty()) return nullptr;
  // A composite needs two profiles: a single one made stands for itself.
  ifc4::IfcProfileDef* result = profiles.front();
  if (profiles.size() > 1) {
    auto* composite = ifc4::IfcCompositeProfileDef::Create(vgeo::Design());
    if (!composite) return nullptr;
    auto members = composite->init_Profiles();
    for (ifc4::IfcProfileDef* p : profiles) members.push_back(p);
    composite->ProfileType(ifc4::IfcProfileTypeEnum_AREA);
    result = composite;
  }
  // The name goes on the composite only; its member profiles stay unnamed.
  SetName(result, name);
  return result;
}
