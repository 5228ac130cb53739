// Profiles of planar B-reps: rectangles and conics where parameterised
// profiles are allowed, arbitrary profiles with their holes, composite
// profiles of several areas; the file written with them passes the checks.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>
#include <hsa/geom/brep.h>
#include <ifc4/IfcArbitraryClosedProfileDef.h>
#include <ifc4/IfcArbitraryProfileDefWithVoids.h>
#include <ifc4/IfcAxis2Placement2D.h>
#include <ifc4/IfcCartesianPoint.h>
#include <ifc4/IfcCartesianPointList2D.h>
#include <ifc4/IfcCircleProfileDef.h>
#include <ifc4/IfcCompositeProfileDef.h>
#include <ifc4/IfcEllipseProfileDef.h>
#include <ifc4/IfcIndexedPolyCurve.h>
#include <ifc4/IfcRectangleProfileDef.h>
#include <velmora/geometry/Profiles.h>
#include <velmora/script/ProjectUnits.h>

#include "GeometryFixture.h"
#include "ifccheck_gtest.h"

namespace {

using gtest_geo::Breps;
using Points = std::vector<DPoint3d>;

constexpr double kPi = std::numbers::pi;

// A 1000 × 1000 square, counterclockwise from the origin, shared by several tests as the outline.
const Points kSquare = {{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}, {0, 1000, 0}};

// A sheet of the outline with its holes.
Breps Sheet(const Points& outline, const std::vector<Points>& holes = {}) {
  // This shadows `gtest_geo::Sheet` to add holes: each hole is appended to the single polygon's
  // list before the B-rep list is built from it.
  gtest_geo::Polys polygons = gtest_geo::Polygon(outline);
  for (const Points& h : holes)
    EXPECT_EQ(hsaVNPolyList_appendHoleSingle(polygons, h.data(), static_cast<int>(h.size())), HSA_SUCCESS);
  vnbreplist* l = nullptr;
  EXPECT_EQ(hsaVNBrepList_constructFromPolyList(&l, polygons.Address()), HSA_SUCCESS);
  return Breps(l);
}

// A hole of n chords on a circle.
Points Circle(double cx, double cy, double radius, int n) {
  // The circle's n points do not repeat the first point; the polygon closes itself.
  Points out;
  for (int i = 0; i < n; ++i) {
    const double a = -2 * kPi * i / n;  // clockwise, as holes run
    out.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a), 0});
  }
  return out;
}

// The other list's B-reps after the list's.
void Append(Breps& list, Breps other) { EXPECT_EQ(hsaVNBrepList_append(list, other.Address()), HSA_SUCCESS); }

class Profiles : public gtest_geo::GeometryTest {
 protected:
  // Profile values in the file are the design's values times the export's unit scale, so
  // expectations multiply by this factor.
  double Scale() { return Context().Units()->Scale(); }
  static DPoint3d LocationOf(const ifc4::IfcParameterizedProfileDef* profile) {
    auto* position = profile->Position<ifc4::IfcAxis2Placement2D>();
    auto* point = position ? position->Location<ifc4::IfcCartesianPoint>() : nullptr;
    // NaN makes every later comparison fail when the position or its point is missing. A 2D point
    // reads as z = 0.
    if (!point) return {NAN, NAN, NAN};
    auto c = point->Coordinates();
    return {c[0], c[1], c.size() > 2 ? c[2] : 0};
  }
};

// By default, the sheet spanning x 100 to 1100 and y 200 to 700 gives a rectangle 1000 by 500
// centred at (600,450). Excluding the parameterised profile, the rectangle, or the 2D placement a
// rectangle needs forces the arbitrary closed form instead.
TEST_F(Profiles, ARectangleIsCentredOnItsPositionWhereParameterisedProfilesAreAllowed) {
  const struct {
    const char* filter;
    bool rectangle;  // else an arbitrary closed profile over a poly-curve
  } cases[] = {
      {"", true},
      {"EXCLUDE_DOMAIN IfcParameterizedProfileDef;", false},
      {"EXCLUDE_DOMAIN IfcRectangleProfileDef;", false},
      {"EXCLUDE_DOMAIN IfcAxis2Placement2D;", false},
  };
  for (const auto& c : cases) {
    // Each case begins a fresh export with its own filter file.
    Begin(c.filter);
    Breps sheet = Sheet({{100, 200, 0}, {1100, 200, 0}, {1100, 700, 0}, {100, 700, 0}});
    // A null name leaves `ProfileName` unset, as the next check expects.
    ifc4::IfcProfileDef* profile = Profile_FromBrepList(sheet, nullptr);
    ASSERT_NE(profile, nullptr) << c.filter;
    EXPECT_EQ(profile->ProfileType(), ifc4::IfcProfileTypeEnum_AREA) << c.filter;
    EXPECT_FALSE(profile->isset_ProfileName()) << c.filter;
    if (c.rectangle) {
      auto* rectangle = rose_cast<ifc4::IfcRectangleProfileDef>(profile);
      ASSERT_NE(rectangle, nullptr) << c.filter;
      EXPECT_DOUBLE_EQ(rectangle->XDim(), 1000 * Scale());
      EXPECT_DOUBLE_EQ(rectangle->YDim(), 500 * Scale());
      const DPoint3d centre = LocationOf(rectangle);
      EXPECT_NEAR(centre.x, 600 * Scale(), 1e-9);
      EXPECT_NEAR(centre.y, 450 * Scale(), 1e-9);
      continue;
    }
    // The domain is compared exactly, so a subtype such as the with-voids profile would fail the
    // check.
    EXPECT_EQ(profile->RoseObject::Domain(), ifc4::IfcArbitraryClosedProfileDef::Domain()) << c.filter;
    auto* curve = static_cast<ifc4::IfcArbitraryClosedProfileDef*>(profile)->OuterCurve();
    EXPECT_NE(rose_cast<ifc4::IfcIndexedPolyCurve>(curve), nullptr) << c.filter;
  }
}

TEST_F(Profiles, HolesBecomeInnerCurvesWhenTheyBoundAnArea) {
  const struct {
    const char* name;
    std::vector<Points> holes;
    size_t innerCurves;
  } cases[] = {
      {"circular hole", {Circle(500, 500, 200, 36)}, 1},
      {"triangular hole", {{{200, 200, 0}, {200, 400, 0}, {400, 200, 0}}}, 1},
      {"two holes", {{{100, 100, 0}, {100, 300, 0}, {300, 100, 0}}, Circle(700, 700, 100, 24)}, 2},
      // Its collinear middle point goes, and what is left bounds no area: the square alone is left.
      {"hole on one line", {{{200, 200, 0}, {400, 200, 0}, {600, 200, 0}}}, 0},
  };
  for (const auto& c : cases) {
    Breps sheet = Sheet(kSquare, c.holes);
    ifc4::IfcProfileDef* profile = Profile_FromBrep(hsaVNBrepList_getBrep(sheet, 0));
    ASSERT_NE(profile, nullptr) << c.name;
    auto* withVoids = rose_cast<ifc4::IfcArbitraryProfileDefWithVoids>(profile);
    // No inner curves expected means the hole was dropped entirely and the outline alone decided
    // the profile type.
    if (!c.innerCurves) {
      EXPECT_EQ(withVoids, nullptr) << c.name;
      EXPECT_NE(rose_cast<ifc4::IfcRectangleProfileDef>(profile), nullptr) << c.name;
      continue;
    }
    ASSERT_NE(withVoids, nullptr) << c.name;
    EXPECT_EQ(withVoids->InnerCurves().size(), c.innerCurves) << c.name;
    EXPECT_NE(withVoids->OuterCurve(), nullptr) << c.name;
  }
}

// Faces united along edges leave slits of no width: an outline running out and back over its own
// corners (the pieces of a composite united), a hole drawn out and back. The profile is the area
// without them, its curve with no corner twice; an outline that meets itself is no profile at all.
TEST_F(Profiles, SlitsOfNoWidthAreLeftOutAndAnOutlineMeetingItselfIsNoProfile) {
  // Tracing the outline: out to (12.5,2150) and back, out to (72.5,13) and back, and from
  // (72.5,2240) down to (72.5,2165), across to (12.5,2165) and back. Removing these runs leaves
  // corners on the sides at 12.5, 72.5 and the top's 72.5, which are collinear and drop. What
  // remains is the 85.5 × 2240 rectangle with 4 corners.
  const Points slits = {{0, 0, 0},       {12.5, 0, 0},    {12.5, 2150, 0}, {12.5, 0, 0},    {72.5, 0, 0},
                        {72.5, 13, 0},   {72.5, 0, 0},    {85.5, 0, 0},    {85.5, 2240, 0}, {72.5, 2240, 0},
                        {72.5, 2165, 0}, {12.5, 2165, 0}, {72.5, 2165, 0}, {72.5, 2240, 0}, {0, 2240, 0}};
  const struct {
    const char* what;
    Points outline;
    std::vector<Points> holes;
    size_t corners, innerCurves;  // of the outline written, and its holes; no profile at 0 corners
  } cases[] = {
      {"slits into the outline", slits, {}, 4, 0},
      {"a hole drawn out and back", kSquare, {{{200, 200, 0}, {600, 200, 0}, {200, 200, 0}, {200, 700, 0}}}, 4, 0},
      {"a hole drawn out and back beside one that bounds an area",
       kSquare,
       {{{200, 200, 0}, {600, 200, 0}, {200, 200, 0}, {200, 700, 0}}, Circle(700, 700, 100, 24)},
       4,
       1},
      {"slits alone", {{0, 0, 0}, {500, 0, 0}, {0, 0, 0}, {0, 500, 0}}, {}, 0, 0},
      {"an outline meeting itself at a corner",
       {{0, 0, 0},
        {500, 0, 0},
        {500, 500, 0},
        {1000, 500, 0},
        {1000, 1000, 0},
        {500, 1000, 0},
        {500, 500, 0},
        {0, 500, 0}},
       {},
       0,
       0},
  };
  // Parameterised profiles are excluded, so every result is an arbitrary closed profile whose
  // corners can be counted.
  Begin("EXCLUDE_DOMAIN IfcParameterizedProfileDef;");
  for (const auto& c : cases) {
    Breps sheet = Sheet(c.outline, c.holes);
    ifc4::IfcProfileDef* profile = Profile_FromBrep(hsaVNBrepList_getBrep(sheet, 0));
    // Zero corners marks the cases where only slits remain or the outline touches itself; both
    // yield no profile.
    if (!c.corners) {
      EXPECT_EQ(profile, nullptr) << c.what;
      continue;
    }
    auto* closed = rose_cast<ifc4::IfcArbitraryClosedProfileDef>(profile);
    ASSERT_NE(closed, nullptr) << c.what;
    auto* withVoids = rose_cast<ifc4::IfcArbitraryProfileDefWithVoids>(profile);
    EXPECT_EQ(withVoids ? withVoids->InnerCurves().size() : 0u, c.innerCurves) << c.what;
    auto* curve = rose_cast<ifc4::IfcIndexedPolyCurve>(closed->OuterCurve());
    ASSERT_NE(curve, nullptr) << c.what;
    EXPECT_EQ(curve->SelfIntersect(), ROSE_FALSE) << c.what;
    const auto* points = curve->Points<ifc4::IfcCartesianPointList2D>();
    ASSERT_NE(points, nullptr) << c.what;
    // The point list must hold each remaining corner once, with no slit corner left and no closing
    // repeat.
    EXPECT_EQ(points->CoordList().size(), c.corners) << c.what;
  }
}

TEST_F(Profiles, SeveralAreasMakeACompositeProfileNamedAfterTheBody) {
  const Points farSquare = {{3000, 0, 0}, {4000, 0, 0}, {4000, 1000, 0}, {3000, 1000, 0}};
  {
    Breps two = Sheet(kSquare);
    Append(two, Sheet(farSquare));
    // The wide name is stored in narrow form, so it must compare equal to the same text including
    // the non-ASCII letters.
    auto* composite = rose_cast<ifc4::IfcCompositeProfileDef>(Profile_FromBrepList(two, L"Füße"));
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(composite->Profiles().size(), 2u);
    EXPECT_STREQ(composite->ProfileName(), "Füße");
    EXPECT_EQ(composite->ProfileType(), ifc4::IfcProfileTypeEnum_AREA);
  }
  {
    // A composite needs two profiles: one area of two that gives a profile stands for itself.
    const DPoint3d ends[] = {{0, 0, 0}, {0, 500, 0}};
    vnbreplist* wire = nullptr;
    // A two-point line string is a wire bounding no area. It yields no profile, so only one of the
    // two B-reps contributes and no composite is made.
    ASSERT_EQ(hsaVNBrepList_constructFromLineStringList(&wire, ends, 2), HSA_SUCCESS);
    Breps mixed = Sheet(kSquare);
    Append(mixed, Breps(wire));
    ifc4::IfcProfileDef* profile = Profile_FromBrepList(mixed, L"Pad");
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(rose_cast<ifc4::IfcCompositeProfileDef>(profile), nullptr);
    EXPECT_STREQ(profile->ProfileName(), "Pad");
  }
  // With the composite excluded, two areas give no profile at all, while a single area is still
  // written with its name.
  Begin("EXCLUDE_DOMAIN IfcCompositeProfileDef;");
  Breps two = Sheet(kSquare);
  Append(two, Sheet(farSquare));
  EXPECT_EQ(Profile_FromBrepList(two, L"Pad"), nullptr);
  Breps one = Sheet(kSquare);
  ifc4::IfcProfileDef* single = Profile_FromBrepList(one, L"Pad");
  ASSERT_NE(single, nullptr);
  EXPECT_STREQ(single->ProfileName(), "Pad");
}

TEST_F(Profiles, CirclesAndEllipsesFromTheirArcs) {
  // The circle and ellipse of a sheet's dropped outline are wires with their exact arcs.
  vnbreplist* l = nullptr;
  const Transform identity = Transform::Identity();
  // Both radii are 300 and the sweep runs from 0 to a full turn, in the identity frame, so the
  // centre is the origin and `x` is exactly 0.
  ASSERT_EQ(hsaVNBrepList_constructFromArcParameters(&l, &identity, 300, 300, 0, 2 * kPi), HSA_SUCCESS);
  Breps circle(l);
  auto* round = CircleProfile_FromBrep(hsaVNBrepList_getBrep(circle, 0));
  ASSERT_NE(round, nullptr);
  EXPECT_DOUBLE_EQ(round->Radius(), 300 * Scale());
  EXPECT_EQ(LocationOf(round).x, 0);

  Transform frame = Transform::Identity();
  // Moving the frame 1000 along x puts the ellipse's centre at 1000 times the unit scale.
  frame.form3d[0][3] = 1000;
  ASSERT_EQ(hsaVNBrepList_constructFromArcParameters(&l, &frame, 400, 200, 0, 2 * kPi), HSA_SUCCESS);
  Breps ellipse(l);
  auto* oval = EllipseProfile_FromBrep(hsaVNBrepList_getBrep(ellipse, 0));
  ASSERT_NE(oval, nullptr);
  EXPECT_DOUBLE_EQ(oval->SemiAxis1(), 400 * Scale());
  EXPECT_DOUBLE_EQ(oval->SemiAxis2(), 200 * Scale());
  EXPECT_DOUBLE_EQ(LocationOf(oval).x, 1000 * Scale());

  // A B-rep without arc gives neither.
  Breps square = Sheet(kSquare);
  EXPECT_EQ(CircleProfile_FromBrep(hsaVNBrepList_getBrep(square, 0)), nullptr);

  // With circle profiles excluded, even an exact circle gives no circle profile.
  Begin("EXCLUDE_DOMAIN IfcCircleProfileDef;");
  ASSERT_EQ(hsaVNBrepList_constructFromArcParameters(&l, &identity, 300, 300, 0, 2 * kPi), HSA_SUCCESS);
  Breps again(l);
  EXPECT_EQ(CircleProfile_FromBrep(hsaVNBrepList_getBrep(again, 0)), nullptr);
}

// Writes one of each kind into the design — rectangle, holed arbitrary profile, composite of a
// triangle and a far square, and circle — then validates the saved file against IFC4.
TEST_F(Profiles, TheWrittenProfilesPassTheChecks) {
  Breps rectangle = Sheet(kSquare);
  ASSERT_NE(Profile_FromBrepList(rectangle, L"Rectangle"), nullptr);
  Breps holed = Sheet(kSquare, {Circle(500, 500, 200, 36), {{100, 100, 0}, {100, 200, 0}, {200, 100, 0}}});
  ASSERT_NE(Profile_FromBrepList(holed, nullptr), nullptr);
  // Despite its name, `two` starts as a triangle; the far square appended next makes the two areas
  // of a composite.
  Breps two = Sheet({{0, 0, 0}, {500, 0, 0}, {0, 500, 0}});
  Append(two, Sheet({{3000, 0, 0}, {4000, 0, 0}, {4000, 1000, 0}, {3000, 1000, 0}}));
  ASSERT_NE(Profile_FromBrepList(two, L"Two"), nullptr);
  vnbreplist* l = nullptr;
  const Transform identity = Transform::Identity();
  ASSERT_EQ(hsaVNBrepList_constructFromArcParameters(&l, &identity, 300, 300, 0, 2 * kPi), HSA_SUCCESS);
  Breps circle(l);
  ASSERT_NE(CircleProfile_FromBrep(hsaVNBrepList_getBrep(circle, 0)), nullptr);
  hsa::testing::ExpectValidIfcFile(Save("profiles.ifc"), "IFC4");
}

}  // namespace
