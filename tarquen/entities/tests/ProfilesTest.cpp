// Profiles: host sheets of every profile class, placed by their Position;
// the profile class chosen for a host sheet and its setters; rounding.
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include <hsa/core/cvx.h>
#include <hsa/geom/brep.h>
#include <hsa/testing/owned.h>

#include "engine/SweepDescriptor.h"
#include "entities/ChordTolerance.h"
#include "entities/FreeFunctions.h"
#include "ifc2x3/IfcArbitraryClosedProfileDef.h"
#include "ifc2x3/IfcArbitraryProfileDefWithVoids.h"
#include "ifc2x3/IfcAsymmetricIShapeProfileDef.h"
#include "ifc2x3/IfcAxis2Placement.h"
#include "ifc2x3/IfcAxis2Placement2D.h"
#include "ifc2x3/IfcCShapeProfileDef.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcCircleHollowProfileDef.h"
#include "ifc2x3/IfcCompositeProfileDef.h"
#include "ifc2x3/IfcEllipseProfileDef.h"
#include "ifc2x3/IfcExtrudedAreaSolid.h"
#include "ifc2x3/IfcIShapeProfileDef.h"
#include "ifc2x3/IfcLShapeProfileDef.h"
#include "ifc2x3/IfcPolyline.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcRectangleHollowProfileDef.h"
#include "ifc2x3/IfcRoundedRectangleProfileDef.h"
#include "ifc2x3/IfcShapeRepresentation.h"
#include "ifc2x3/IfcTShapeProfileDef.h"
#include "ifc2x3/IfcUShapeProfileDef.h"
#include "ifc2x3/IfcZShapeProfileDef.h"
#include "ifc2x3/IfcCircle.h"
#include "ifc2x3/IfcCompositeCurve.h"
#include "ifc2x3/IfcCompositeCurveSegment.h"
#include "ifc2x3/IfcDirection.h"
#include "ifc2x3/IfcLocalPlacement.h"
#include "ifc2x3/IfcSlab.h"
#include "ifc2x3/IfcTrimmedCurve.h"
#include "ifc2x3/IfcTrimmingSelect.h"
#include "ifc2x3/IfcAxis2Placement3D.h"
#include "ifccheck_gtest.h"
#include "testing/ModelFixture.h"

using namespace ifc2x3;
using hsa::testing::Owned;
using tarquen::testing::ModelFixture;

namespace {

using BrepList = Owned<hsaVNBrepList_free>;
using PolyList = Owned<hsaVNPolyList_free>;

constexpr double kUor = 10000.0;  // host units per metre in these tests

class ProfileDefs : public ModelFixture {
 protected:
  // The design name matches the profiles.ifc that WrittenProfilesAreValid reads after saving.
  void SetUp() override {
    ModelFixture::SetUp();
    if (IsSkipped()) return;
    LoadDesign();
    OpenAsCurrent("profiles");
  }

  // A 2-D placement at (x, y) profile units, its x axis turned by the angle (degrees).
  IfcAxis2Placement2D* Placement(double x, double y, double degrees = 0.0) {
    // The transform is built in host units and written through SetFromTransform, so Placement(2,
    // 1, 30) reads as 2 m, 1 m with an x axis of (0.866, 0.5).
    const double a = degrees * std::numbers::pi / 180.0;
    Transform t = Transform::Identity();
    t.InitFromOriginAndVectors(DPoint3d{x * kUor, y * kUor, 0}, DVec3d{std::cos(a), std::sin(a), 0},
                               DVec3d{-std::sin(a), std::cos(a), 0}, DVec3d{0, 0, 1});
    auto* placement = IfcAxis2Placement2D::Create(Design());
    EXPECT_EQ(placement->SetFromTransform(&t), 0);
    return placement;
  }
  // A polyline of 2-D points in profile units.
  IfcPolyline* Polyline(const std::vector<DPoint3d>& points) {
    auto* polyline = IfcPolyline::Create(Design());
    // The list returned by init_Points is the polyline's own, so pushes into it land on the curve.
    auto list = polyline->init_Points();
    for (const DPoint3d& p : points) {
      auto* point = IfcCartesianPoint::Create(Design());
      auto coordinates = point->init_Coordinates();
      coordinates.push_back(p.x);
      coordinates.push_back(p.y);
      list.push_back(point);
    }
    return polyline;
  }
  // The points are used as given; nothing checks that they close.
  IfcArbitraryClosedProfileDef* Closed(const std::vector<DPoint3d>& points) {
    auto* profile = IfcArbitraryClosedProfileDef::Create(Design());
    profile->ProfileType(IfcProfileTypeEnum_AREA);
    profile->OuterCurve(Polyline(points));
    return profile;
  }
};

// Expects the mass properties to succeed, and reports the centroid only when asked; the perimeter
// is thrown away.
double Area(vnbreplist* sheets, DPoint3d* centroid = nullptr) {
  double perimeter = 0.0, area = 0.0;
  DPoint3d c{};
  EXPECT_EQ(hsaVNBrepList_sheetGetMassProperties(sheets, &perimeter, &area, &c), 0);
  if (centroid) *centroid = c;
  return area;
}

// Reads at most 64 points of the polygon at index, shrinking the vector to the count actually
// returned. That is enough for the outlines of at most twelve points used here.
std::vector<DPoint3d> Vertices(vnpolylist* polygons, int index = 0) {
  vnpoly* polygon = hsaVNPolyList_getPoly(polygons, index);
  std::vector<DPoint3d> points(64);
  points.resize(static_cast<size_t>(hsaVNPoly_getPoints(polygon, points.data(), 64)));
  return points;
}

std::vector<DPoint3d> Vertices(vnbreplist* sheets) {
  PolyList polygons;
  EXPECT_EQ(hsaVNBrepList_getPolyList(sheets, polygons.Out(), 0), 0);
  // An empty vector when no polygon list comes back.
  return polygons ? Vertices(polygons) : std::vector<DPoint3d>{};
}

// Order-free: true when any point lies within tolerance of p.
bool Contains(const std::vector<DPoint3d>& points, const DPoint3d& p, double tolerance) {
  for (const DPoint3d& q : points)
    if (q.Distance(p) <= tolerance) return true;
  return false;
}

const std::vector<DPoint3d> kIOutline = {{100, -200, 0}, {100, -180, 0}, {5, -180, 0},    {5, 180, 0},
                                         {100, 180, 0},  {100, 200, 0},  {-100, 200, 0},  {-100, 180, 0},
                                         {-5, 180, 0},   {-5, -180, 0},  {-100, -180, 0}, {-100, -200, 0}};

TEST_F(ProfileDefs, SectionOutlinesVertexByVertexAndMovedByPosition) {
  auto* symmetric = IfcIShapeProfileDef::Create(Design());
  auto* asymmetric = IfcAsymmetricIShapeProfileDef::Create(Design());
  for (IfcIShapeProfileDef* i : {symmetric, static_cast<IfcIShapeProfileDef*>(asymmetric)}) {
    i->OverallWidth(200);
    i->OverallDepth(400);
    i->WebThickness(10);
    i->FlangeThickness(20);
  }
  asymmetric->TopFlangeWidth(120);  // not read: the I part alone decides
  auto* lWithout = IfcLShapeProfileDef::Create(Design());
  // Depth 100 and thickness 10 give legs of 100 centred on the origin, so the inner corner sits at
  // -50 + 10 = -40.
  lWithout->Depth(100);
  lWithout->Thickness(10);
  const struct {
    const char* label;
    std::function<VNTarquenResult(vnpolylist**)> outline;
    IfcParameterizedProfileDef* profile;
    std::vector<DPoint3d> vertices;
  } cases[] = {
      {"I", [&](vnpolylist** out) { return symmetric->GetOutline(out, 1.0); }, symmetric, kIOutline},
      {"asymmetric I", [&](vnpolylist** out) { return asymmetric->GetOutline(out, 1.0); }, asymmetric, kIOutline},
      {"L without Width: equal legs",
       [&](vnpolylist** out) { return lWithout->GetOutline(out, 1.0); },
       lWithout,
       {{50, -50, 0}, {50, -40, 0}, {-40, -40, 0}, {-40, 50, 0}, {-50, 50, 0}, {-50, -50, 0}}},
  };
  for (const auto& c : cases) {
    PolyList outline;
    // Scale 1.0 keeps the outline in profile units, to be matched exactly.
    ASSERT_EQ(c.outline(outline.Out()), 0) << c.label;
    const std::vector<DPoint3d> got = Vertices(outline);
    ASSERT_EQ(got.size(), c.vertices.size()) << c.label;
    for (size_t k = 0; k < got.size(); ++k) {
      EXPECT_DOUBLE_EQ(got[k].x, c.vertices[k].x) << c.label << " vertex " << k;
      EXPECT_DOUBLE_EQ(got[k].y, c.vertices[k].y) << c.label << " vertex " << k;
      EXPECT_DOUBLE_EQ(got[k].z, 0.0) << c.label << " vertex " << k;
    }
    // The sheet is placed by Position: a location (1000, 0) moves every vertex by 1000 in x.
    c.profile->Position(Placement(1000, 0));
    BrepList sheet;
    // At scale 1.0 the 1000 of the Position stays 1000 host units.
    ASSERT_EQ(c.profile->GetBrepList(sheet.Out(), 1.0, 1.0), 0) << c.label;
    const std::vector<DPoint3d> placed = Vertices(sheet);
    EXPECT_EQ(placed.size(), c.vertices.size()) << c.label;
    for (const DPoint3d& v : c.vertices)
      EXPECT_TRUE(Contains(placed, DPoint3d{v.x + 1000, v.y, 0}, 1e-9)) << c.label << " " << v.x << "," << v.y;
  }
  // A null output is refused with 32768.
  EXPECT_EQ(symmetric->GetOutline(nullptr, 1.0), 32768);
}

// Every class that gives a sheet, at the host's scale: the area of the sheet
// is the profile's, and its centroid lies at the Position.
TEST_F(ProfileDefs, EveryProfileClassGivesItsArea) {
  const double pi = std::numbers::pi;
  const struct {
    const char* label;
    std::function<IfcProfileDef*()> make;
    double area;          // square metres
    double relTolerance;  // curves are stroked by the host
  } cases[] = {
      {"rectangle",
       [&] {
         auto* p = IfcRectangleProfileDef::Create(Design());
         // Turned by 30 degrees but symmetric about its centre, so the centroid stays at (2, 1).
         p->XDim(0.4), p->YDim(0.3), p->Position(Placement(2, 1, 30));
         return p;
       },
       0.12, 1e-12},
      {"rounded rectangle, read as a rectangle",
       [&] {
         auto* p = IfcRoundedRectangleProfileDef::Create(Design());
         // The 1e-12 tolerance on 0.12 shows the corners are not rounded off.
         p->XDim(0.4), p->YDim(0.3), p->RoundingRadius(0.05), p->Position(Placement(2, 1));
         return p;
       },
       0.12, 1e-12},
      {"hollow rectangle",
       [&] {
         auto* p = IfcRectangleHollowProfileDef::Create(Design());
         // Inside is 0.3 by 0.2, so the area is 0.12 - 0.06 = 0.06.
         p->XDim(0.4), p->YDim(0.3), p->WallThickness(0.05), p->Position(Placement(2, 1));
         return p;
       },
       0.12 - 0.3 * 0.2, 1e-12},
      {"circle",
       [&] {
         auto* p = IfcCircleProfileDef::Create(Design());
         // The disc is stroked by the host, hence the looser relative tolerance on pi times 0.25.
         p->Radius(0.5), p->Position(Placement(2, 1));
         return p;
       },
       pi * 0.25, 2e-3},
      {"hollow circle",
       [&] {
         auto* p = IfcCircleHollowProfileDef::Create(Design());
         p->Radius(0.5), p->WallThickness(0.1), p->Position(Placement(2, 1));
         return p;
       },
       pi * (0.25 - 0.16), 2e-3},
      {"ellipse",
       [&] {
         auto* p = IfcEllipseProfileDef::Create(Design());
         // pi times 0.5 times 0.2 is 0.1 pi, turned 45 degrees about its centre.
         p->SemiAxis1(0.5), p->SemiAxis2(0.2), p->Position(Placement(2, 1, 45));
         return p;
       },
       pi * 0.1, 3e-3},  // stroked within a millimetre
      {"T",
       [&] {
         auto* p = IfcTShapeProfileDef::Create(Design());
         // One flange 0.2 by 0.03 plus the web 0.02 over the remaining depth 0.3 - 0.03 = 0.27.
         p->Depth(0.3), p->FlangeWidth(0.2), p->WebThickness(0.02), p->FlangeThickness(0.03);
         p->Position(Placement(2, 1));
         return p;
       },
       0.2 * 0.03 + 0.02 * 0.27, 1e-12},
      {"U",
       [&] {
         auto* p = IfcUShapeProfileDef::Create(Design());
         // Two flanges 0.1 by 0.03 plus the web 0.02 over 0.3 - 2 * 0.03 = 0.24; the Z below
         // shares these numbers.
         p->Depth(0.3), p->FlangeWidth(0.1), p->WebThickness(0.02), p->FlangeThickness(0.03);
         p->Position(Placement(2, 1));
         return p;
       },
       2 * 0.1 * 0.03 + 0.02 * 0.24, 1e-12},
      {"Z",
       [&] {
         auto* p = IfcZShapeProfileDef::Create(Design());
         p->Depth(0.3), p->FlangeWidth(0.1), p->WebThickness(0.02), p->FlangeThickness(0.03);
         p->Position(Placement(2, 1));
         return p;
       },
       2 * 0.1 * 0.03 + 0.02 * 0.24, 1e-12},
      {"C",
       [&] {
         auto* p = IfcCShapeProfileDef::Create(Design());
         // The wall of 0.01 runs along depth, two widths and two girths, less the four corners
         // counted twice: 0.01 * 0.52 = 0.0052.
         p->Depth(0.3), p->Width(0.1), p->WallThickness(0.01), p->Girth(0.03);
         p->Position(Placement(2, 1));
         return p;
       },
       0.01 * (0.3 + 2 * 0.1 + 2 * 0.03 - 4 * 0.01), 1e-12},
      {"L",
       [&] {
         auto* p = IfcLShapeProfileDef::Create(Design());
         // Two legs of 0.3 and 0.2 at thickness 0.02, with the shared corner square taken once:
         // 0.02 * 0.48 = 0.0096.
         p->Depth(0.3), p->Width(0.2), p->Thickness(0.02), p->Position(Placement(2, 1));
         return p;
       },
       0.02 * (0.3 + 0.2 - 0.02), 1e-12},
  };
  for (const auto& c : cases) {
    IfcProfileDef* profile = c.make();
    BrepList sheet;
    ASSERT_EQ(profile->GetBrepList(sheet.Out(), kUor, 1.0), 0) << c.label;
    ASSERT_NE(sheet.get(), nullptr) << c.label;
    DPoint3d centroid{};
    // The expected area scales by kUor squared and the tolerance is relative, so stroked curves
    // get room while straight outlines must match closely.
    EXPECT_NEAR(Area(sheet, &centroid), c.area * kUor * kUor, c.relTolerance * c.area * kUor * kUor) << c.label;
    DRange3d range;
    ASSERT_EQ(hsaVNBrepList_getRange(sheet, &range), 0);
    // The sheet lies flat in z = 0, whatever its Position.
    EXPECT_NEAR(range.low.z, 0.0, 1e-9) << c.label;
    EXPECT_NEAR(range.high.z, 0.0, 1e-9) << c.label;
    // Sections of one axis of symmetry or none have their centroid elsewhere.
    const std::string label = c.label;
    if (label != "T" && label != "L" && label != "C" && label != "U") {
      EXPECT_NEAR(centroid.x, 2 * kUor, 1e-3 * kUor) << c.label;
      EXPECT_NEAR(centroid.y, 1 * kUor, 1e-3 * kUor) << c.label;
    }
  }
}

// SemiAxis1 lies along the placement's x axis, whichever semi-axis is larger.
TEST_F(ProfileDefs, AnEllipseKeepsItsOrientation) {
  const struct {
    const char* label;
    double a1, a2;
    double degrees;
    bool placed;
    double halfX, halfY;  // of the range, metres
  } cases[] = {
      {"SemiAxis1 2, SemiAxis2 5: 2 along x", 2, 5, 0, true, 2, 5},
      {"the larger first", 5, 2, 0, true, 5, 2},
      {"turned a quarter", 2, 5, 90, true, 5, 2},
      {"without Position: at the profile origin", 2, 5, 0, false, 2, 5},
  };
  for (const auto& c : cases) {
    auto* ellipse = IfcEllipseProfileDef::Create(Design());
    ellipse->SemiAxis1(c.a1);
    ellipse->SemiAxis2(c.a2);
    // Placed ellipses sit 10 m along x; unplaced ones stay at the profile origin.
    const double x = c.placed ? 10.0 : 0.0;
    // A quarter turn swaps the halves: SemiAxis1 2 and SemiAxis2 5 give a half x of 5 and a half y
    // of 2.
    if (c.placed) ellipse->Position(Placement(x, 0, c.degrees));
    BrepList sheet;
    ASSERT_EQ(ellipse->GetBrepList(sheet.Out(), kUor, 1.0), 0) << c.label;
    DRange3d range;
    ASSERT_EQ(hsaVNBrepList_getRange(sheet, &range), 0);
    // The host strokes the ellipse: its range is a little inside.
    EXPECT_NEAR(range.low.x, (x - c.halfX) * kUor, 1.0) << c.label;
    EXPECT_NEAR(range.high.x, (x + c.halfX) * kUor, 1.0) << c.label;
    EXPECT_NEAR(range.low.y, -c.halfY * kUor, 1.0) << c.label;
    EXPECT_NEAR(range.high.y, c.halfY * kUor, 1.0) << c.label;
    EXPECT_EQ(hsaVNBrepList_getType(sheet), 2) << c.label;  // an area, not its boundary
  }
}

TEST_F(ProfileDefs, HollowProfilesWithoutInnerSheet) {
  // No inner circle: failure, with the placed outer disc.
  auto* circle = IfcCircleHollowProfileDef::Create(Design());
  circle->Radius(0.5);
  // A wall as thick as the radius leaves an inner radius of zero.
  circle->WallThickness(0.5);
  circle->Position(Placement(3, 0));
  BrepList disc;
  // The call answers 32768 yet still hands back the outer disc, centred 3 m along x.
  EXPECT_EQ(circle->GetBrepList(disc.Out(), kUor, 1.0), 32768);
  ASSERT_NE(disc.get(), nullptr);
  DPoint3d centroid{};
  EXPECT_NEAR(Area(disc, &centroid), std::numbers::pi * 0.25 * kUor * kUor, 2e-3 * 0.25 * kUor * kUor);
  EXPECT_NEAR(centroid.x, 3 * kUor, 1e-6 * kUor);
  // No inner rectangle: the outer one, and success.
  auto* rectangle = IfcRectangleHollowProfileDef::Create(Design());
  rectangle->XDim(0.4);
  rectangle->YDim(0.3);
  // Two walls of 0.2 exceed YDim 0.3, so the inner rectangle would have a negative side.
  rectangle->WallThickness(0.2);
  BrepList solid;
  EXPECT_EQ(rectangle->GetBrepList(solid.Out(), kUor, 1.0), 0);
  // Unlike the hollow circle, the solid outer rectangle comes back with 0.
  EXPECT_NEAR(Area(solid), 0.12 * kUor * kUor, 1e-6);
}

TEST_F(ProfileDefs, ClosedCurveProfiles) {
  const std::vector<DPoint3d> square = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}};
  const struct {
    const char* label;
    std::vector<DPoint3d> outline;
    double area;  // square metres
  } cases[] = {
      {"closed", square, 4.0},
      {"not closed: its first point is appended", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, 4.0},
      // Lobes of 2.4 and 5.4 square metres crossing at (2.4, 1.2).
      {"self-intersecting: a planar sheet of both lobes", {{0, 0, 0}, {6, 3, 0}, {6, 0, 0}, {0, 2, 0}, {0, 0, 0}}, 7.8},
  };
  for (const auto& c : cases) {
    IfcArbitraryClosedProfileDef* profile = Closed(c.outline);
    BrepList sheet;
    ASSERT_EQ(profile->GetBrepList(sheet.Out(), kUor, 1.0), 0) << c.label;
    ASSERT_NE(sheet.get(), nullptr) << c.label;
    EXPECT_NEAR(Area(sheet), c.area * kUor * kUor, 1e-6 * kUor * kUor) << c.label;
  }
  // No outer curve, or one that bounds nothing.
  BrepList none;
  // No outer curve fails with 32768.
  EXPECT_EQ(IfcArbitraryClosedProfileDef::Create(Design())->GetBrepList(none.Out(), kUor, 1.0), 32768);
  // Two points bound no area and fail with 32768 too, leaving the output null.
  EXPECT_EQ(Closed({{0, 0, 0}, {2, 0, 0}})->GetBrepList(none.Out(), kUor, 1.0), 32768);
  EXPECT_EQ(none.get(), nullptr);
}

// A curve drawn by many points keeps its shape, however many: every point of the outline, and
// every edge of the sheet, within the import's tolerance (one host unit) of a circle of 10 m.
TEST_F(ProfileDefs, ADenseOutlineStaysOnItsCurve) {
  constexpr double kRadius = 10.0;
  for (const int count : {1000, 10000, 200000}) {
    SCOPED_TRACE(count);
    std::vector<DPoint3d> circle;
    for (int i = 0; i <= count; ++i) {
      // i % count makes the last point equal the first, closing the circle exactly.
      const double a = 2 * std::numbers::pi * (i % count) / count;
      circle.push_back({kRadius * std::cos(a), kRadius * std::sin(a), 0});
    }
    BrepList sheet;
    ASSERT_EQ(Closed(circle)->GetBrepList(sheet.Out(), kUor, 1.0), 0);
    PolyList polygons;
    ASSERT_EQ(hsaVNBrepList_getPolyList(sheet, polygons.Out(), 0), 0);
    vnpoly* outline = hsaVNPolyList_getPoly(polygons, 0);
    // A first call with no buffer answers the point count, and a second fills a buffer of that
    // size.
    std::vector<DPoint3d> kept(static_cast<size_t>(hsaVNPoly_getPoints(outline, nullptr, 0)));
    ASSERT_EQ(hsaVNPoly_getPoints(outline, kept.data(), static_cast<int>(kept.size())), static_cast<int>(kept.size()));
    ASSERT_GE(kept.size(), 3u);
    const double r = kRadius * kUor;
    for (size_t i = 0; i < kept.size(); ++i) {
      const DPoint3d& a = kept[i];
      const DPoint3d& b = kept[(i + 1) % kept.size()];
      // Each kept vertex lies on the circle within 1e-6 of the radius, which is 0.1 host units at
      // 100000.
      EXPECT_NEAR(std::hypot(a.x, a.y), r, 1e-6 * r) << "vertex " << i;
      // The edge strays from the arc it spans by its sagitta.
      EXPECT_LE(r - std::hypot((a.x + b.x) / 2, (a.y + b.y) / 2), 1.0) << "edge " << i;
    }
    // A polygon whose sagitta is at most one host unit loses less than about one unit across the
    // circumference, so twice that is allowed.
    EXPECT_NEAR(Area(sheet), std::numbers::pi * r * r, 2.0 * 2 * std::numbers::pi * r);
  }
}

// Closed-curve profiles draw their outer curve only.
TEST_F(ProfileDefs, ClosedCurveProfilesDisplayTheirOuterCurve) {
  const std::vector<DPoint3d> square = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}};
  auto* voids = IfcArbitraryProfileDefWithVoids::Create(Design());
  voids->OuterCurve(Polyline(square));
  voids->init_InnerCurves().push_back(Polyline({{0.5, 0.5, 0}, {1, 0.5, 0}, {1, 1, 0}, {0.5, 0.5, 0}}));
  const struct {
    const char* label;
    IfcProfileDef* profile;
    int result;
  } cases[] = {
      {"closed", Closed(square), 0},
      {"with voids", voids, 0},
      {"without outer curve", IfcArbitraryClosedProfileDef::Create(Design()), 32768},
      {"a rectangle draws nothing", IfcRectangleProfileDef::Create(Design()), 32768},
  };
  for (const auto& c : cases) {
    // The journal is cleared for each case, so exactly this Display call's entries are counted:
    // one display on success, none on 32768.
    hsa::TheJournal().Clear();
    EXPECT_EQ(c.profile->Display(0, kUor, nullptr), c.result) << c.label;
    EXPECT_EQ(hsa::TheJournal().OfKind("display").size(), c.result == 0 ? 1u : 0u) << c.label;
  }
}

// An open hole is not cut and says so when it comes last; a closed one is cut.
TEST_F(ProfileDefs, VoidsWithAnOpenAndAClosedHole) {
  const std::vector<DPoint3d> outer = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}};
  const std::vector<DPoint3d> closed = {{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}, {1, 1, 0}};
  // Three points that never return to the first, so this hole is open.
  const std::vector<DPoint3d> open = {{2.5, 2.5, 0}, {3.5, 2.5, 0}, {3.5, 3.5, 0}};
  const struct {
    const char* label;
    bool openLast;
    int result;
  } cases[] = {{"closed hole last", false, 0}, {"open hole last", true, 32768}};
  for (const auto& c : cases) {
    auto* profile = IfcArbitraryProfileDefWithVoids::Create(Design());
    profile->OuterCurve(Polyline(outer));
    auto inner = profile->init_InnerCurves();
    inner.push_back(Polyline(c.openLast ? closed : open));
    // The open hole goes first or last depending on the case, and only its place changes the
    // result.
    inner.push_back(Polyline(c.openLast ? open : closed));
    BrepList sheet;
    EXPECT_EQ(profile->GetBrepList(sheet.Out(), kUor, 1.0), c.result) << c.label;
    ASSERT_NE(sheet.get(), nullptr) << c.label;
    // In both orders the area is 16 - 1 = 15: the closed square hole is cut, and the open one
    // never is.
    EXPECT_NEAR(Area(sheet), 15.0 * kUor * kUor, 1e-6 * kUor * kUor) << c.label;
  }
}

TEST_F(ProfileDefs, CompositeProfiles) {
  auto* first = IfcRectangleProfileDef::Create(Design());
  first->XDim(1), first->YDim(2);
  auto* second = IfcRectangleProfileDef::Create(Design());
  second->XDim(1), second->YDim(1), second->Position(Placement(5, 0));
  auto* composite = IfcCompositeProfileDef::Create(Design());
  composite->init_Profiles().push_back(first);
  // Profiles() appends to the list that init_Profiles made above.
  composite->Profiles().push_back(second);
  BrepList sheets;
  ASSERT_EQ(composite->GetBrepList(sheets.Out(), kUor, 1.0), 0);
  EXPECT_EQ(hsaVNBrepList_getCount(sheets), 2);
  // 1 by 2 plus 1 by 1, placed 5 m apart so the sheets do not overlap.
  EXPECT_NEAR(Area(sheets), 3.0 * kUor * kUor, 1e-6);

  // Empty: failure and no list.
  auto* empty = IfcCompositeProfileDef::Create(Design());
  empty->init_Profiles();
  BrepList none;
  EXPECT_EQ(empty->GetBrepList(none.Out(), kUor, 1.0), 32768);
  EXPECT_EQ(none.get(), nullptr);
  // A member that fails frees what was read.
  auto* failing = IfcCompositeProfileDef::Create(Design());
  failing->init_Profiles().push_back(first);
  // A member with no outer curve fails, and the whole composite fails with it.
  failing->Profiles().push_back(IfcArbitraryClosedProfileDef::Create(Design()));
  EXPECT_EQ(failing->GetBrepList(none.Out(), kUor, 1.0), 32768);
  EXPECT_EQ(none.get(), nullptr);
  // A composite that holds itself, directly or through another, ends.
  auto* outer = IfcCompositeProfileDef::Create(Design());
  auto* inner = IfcCompositeProfileDef::Create(Design());
  outer->init_Profiles().push_back(inner);
  inner->init_Profiles().push_back(first);
  // outer holds inner, and inner holds outer again.
  inner->Profiles().push_back(outer);
  EXPECT_EQ(outer->GetBrepList(none.Out(), kUor, 1.0), 32768);
  EXPECT_EQ(none.get(), nullptr);
  EXPECT_EQ(composite->GetBrepList(none.Out(), kUor, 1.0), 0);  // and reading goes on afterwards
}

TEST_F(ProfileDefs, RectanglesRoundTheirSidesOnly) {
  auto* rectangle = IfcRectangleProfileDef::Create(Design());
  auto* hollow = IfcRectangleHollowProfileDef::Create(Design());
  for (IfcRectangleProfileDef* r : {rectangle, static_cast<IfcRectangleProfileDef*>(hollow)}) {
    r->XDim(0.12345);
    r->YDim(2.98765);
    r->Position(Placement(1.23456, 0));
  }
  hollow->WallThickness(0.01234);
  for (IfcRectangleProfileDef* r : {rectangle, static_cast<IfcRectangleProfileDef*>(hollow)}) {
    EXPECT_EQ(r->Round(3), 0);
    // 0.12345 rounds to 0.123 and 2.98765 to 2.988 at three decimals.
    EXPECT_DOUBLE_EQ(r->XDim(), 0.123);
    EXPECT_DOUBLE_EQ(r->YDim(), 2.988);
    EXPECT_DOUBLE_EQ(r->Position()->Location()->Coordinates()[0], 1.23456);
  }
  // The wall thickness is not a side, so it keeps all its digits.
  EXPECT_DOUBLE_EQ(hollow->WallThickness(), 0.01234);
  // Other classes keep the base answer.
  auto* circle = IfcCircleProfileDef::Create(Design());
  circle->Radius(0.12345);
  // A circle answers 32768.
  EXPECT_EQ(circle->Round(3), 32768);
}

// A sheet of an outline with holes, in host units.
void Sheet(BrepList& out, const std::vector<DPoint3d>& outline, const std::vector<std::vector<DPoint3d>>& holes) {
  PolyList polygon;
  ASSERT_EQ(hsaVNPolyList_construct(polygon.Out(), outline.data(), static_cast<int>(outline.size())), 0);
  for (const auto& hole : holes)
    ASSERT_EQ(hsaVNPolyList_appendHoleSingle(polygon, hole.data(), static_cast<int>(hole.size())), 0);
  ASSERT_EQ(hsaVNBrepList_constructFromPolyList(out.Out(), polygon.Address()), 0);
}

// A 2 m square in host units.
const std::vector<DPoint3d> kSquare = {{0, 0, 0}, {20000, 0, 0}, {20000, 20000, 0}, {0, 20000, 0}};

TEST_F(ProfileDefs, ATriangularHoleIsWrittenAndAPointLikeOneIsNot) {
  BrepList sheet;
  Sheet(sheet, kSquare, {{{5000, 5000, 0}, {5000, 10000, 0}, {10000, 5000, 0}}});
  auto* profile = IfcArbitraryProfileDefWithVoids::Create(Design());
  // Only the first brep of the list is read.
  ASSERT_EQ(profile->SetFromBrep(hsaVNBrepList_getBrep(sheet, 0)), 0);
  ASSERT_NE(profile->OuterCurve(), nullptr);
  EXPECT_EQ(profile->ProfileType(), IfcProfileTypeEnum_AREA);
  EXPECT_EQ(rose_cast<IfcPolyline>(profile->OuterCurve())->Points().size(), 5u);  // closed outline
  ASSERT_TRUE(profile->isset_InnerCurves());
  ASSERT_EQ(profile->InnerCurves().size(), 1u);
  auto* hole = rose_cast<IfcPolyline>(profile->InnerCurves()[0]);
  ASSERT_NE(hole, nullptr);
  EXPECT_EQ(hole->Points().size(), 4u);  // three corners and the closing point
  // Points are written with two coordinates only.
  EXPECT_EQ(hole->Points()[0]->Coordinates().size(), 2u);

  // A hole on one line keeps two corners once its middle point is gone: its
  // line string of three points bounds nothing.
  BrepList slit;
  Sheet(slit, kSquare, {{{5000, 5000, 0}, {5000, 7500, 0}, {5000, 10000, 0}}});
  auto* other = IfcArbitraryProfileDefWithVoids::Create(Design());
  ASSERT_EQ(other->SetFromBrep(hsaVNBrepList_getBrep(slit, 0)), 0);
  ASSERT_NE(other->OuterCurve(), nullptr);
  EXPECT_TRUE(!other->isset_InnerCurves() || other->InnerCurves().empty());
  // A null brep is refused with 32768.
  EXPECT_EQ(other->SetFromBrep(nullptr), 32768);
}

TEST_F(ProfileDefs, TheProfileClassChosenForAHostSheet) {
  BrepList square, ring, ell, circle, two;
  Sheet(square, kSquare, {});
  Sheet(ring, kSquare, {{{5000, 5000, 0}, {5000, 15000, 0}, {15000, 15000, 0}, {15000, 5000, 0}}});
  Sheet(ell, {{0, 0, 0}, {20000, 0, 0}, {20000, 5000, 0}, {5000, 5000, 0}, {5000, 20000, 0}, {0, 20000, 0}}, {});
  // Radius 5000 host units, which reads back as a radius of 0.5 m.
  ASSERT_EQ(hsaVNBrepList_constructCircle(circle.Out(), 5000.0), 0);
  const struct {
    const char* label;
    vnbreplist* breps;
    bool singleOnly;
    RoseDomain* expected;  // null: no profile
  } cases[] = {
      {"square", square, false, IfcRectangleProfileDef::Domain()},
      {"ring", ring, false, IfcArbitraryProfileDefWithVoids::Domain()},
      {"L", ell, false, IfcArbitraryClosedProfileDef::Domain()},
      {"circle", circle, false, IfcCircleProfileDef::Domain()},
      {"nothing", nullptr, false, nullptr},
  };
  for (const auto& c : cases) {
    // singleOnly refuses lists of more than one sheet; none of these single cases sets it.
    IfcProfileDef* profile = IfcProfileDef_createFromBrepList(c.breps, kUor, c.singleOnly);
    if (!c.expected) {
      EXPECT_EQ(profile, nullptr) << c.label;
      continue;
    }
    ASSERT_NE(profile, nullptr) << c.label;
    EXPECT_EQ(static_cast<RoseObject*>(profile)->Domain(), c.expected) << c.label;
    EXPECT_EQ(profile->ProfileType(), IfcProfileTypeEnum_AREA) << c.label;
    // Read back, the profile covers the sheet it was made from.
    BrepList back;
    ASSERT_EQ(profile->GetBrepList(back.Out(), kUor, 1.0), 0) << c.label;
    // Read back, the area matches the source sheet within 1e-9 of it.
    EXPECT_NEAR(Area(back), Area(c.breps), 1e-9 * Area(c.breps)) << c.label;
  }
  auto* round = rose_cast<IfcCircleProfileDef>(IfcProfileDef_createFromBrepList(circle, kUor, false));
  ASSERT_NE(round, nullptr);
  EXPECT_NEAR(round->Radius(), 0.5, 1e-12);

  // Two sheets: a composite of two, or none when only one is allowed.
  ASSERT_EQ(hsaVNBrepList_duplicate(two.Out(), square), 0);
  BrepList copy;
  ASSERT_EQ(hsaVNBrepList_duplicate(copy.Out(), ring), 0);
  ASSERT_EQ(hsaVNBrepList_append(two, copy.Address()), 0);
  // With singleOnly set, two sheets give no profile at all.
  EXPECT_EQ(IfcProfileDef_createFromBrepList(two, kUor, true), nullptr);
  auto* composite = rose_cast<IfcCompositeProfileDef>(IfcProfileDef_createFromBrepList(two, kUor, false));
  ASSERT_NE(composite, nullptr);
  EXPECT_EQ(composite->ProfileType(), IfcProfileTypeEnum_AREA);
  // Members keep the order of the sheets: the square as a rectangle, then the ring as a profile
  // with voids.
  ASSERT_EQ(composite->Profiles().size(), 2u);
  EXPECT_NE(rose_cast<IfcRectangleProfileDef>(composite->Profiles()[0]), nullptr);
  EXPECT_NE(rose_cast<IfcArbitraryProfileDefWithVoids>(composite->Profiles()[1]), nullptr);
}

// Swept, each profile class the builder chooses reads back as the solid the
// host sweeps, in a tilted plane and against its normal too.
TEST_F(ProfileDefs, ExtrusionsOfEveryChosenProfileReadBackAsTheHostSweep) {
  BrepList square, ring, ell, circle, two;
  Sheet(square, kSquare, {});
  Sheet(ring, kSquare, {{{5000, 5000, 0}, {5000, 15000, 0}, {15000, 15000, 0}, {15000, 5000, 0}}});
  Sheet(ell, {{0, 0, 0}, {20000, 0, 0}, {20000, 5000, 0}, {5000, 5000, 0}, {5000, 20000, 0}, {0, 20000, 0}}, {});
  // Stroked as the import strokes the circle it reads back.
  ASSERT_EQ(hsaVNBrepList_constructCircle(circle.Out(), 5000.0, CurveChordTolerance()), 0);
  ASSERT_EQ(hsaVNBrepList_duplicate(two.Out(), ell), 0);
  BrepList aside;
  ASSERT_EQ(hsaVNBrepList_duplicate(aside.Out(), circle), 0);
  Transform move = Transform::Identity();
  // 6 m along x, so the moved circle lies clear of the L.
  move.form3d[0][3] = 60000;
  ASSERT_EQ(hsaVNBrepList_transform(aside, &move), 0);
  ASSERT_EQ(hsaVNBrepList_append(two, aside.Address()), 0);
  Transform tilted = Transform::Identity();
  // A turn about x with cosine 0.6 and sine 0.8, moved to (5000, 7000, 3000), so the profile plane
  // is tilted.
  tilted.InitFromOriginAndVectors(DPoint3d{5000, 7000, 3000}, DVec3d{1, 0, 0}, DVec3d{0, 0.6, 0.8},
                                  DVec3d{0, -0.8, 0.6});
  const struct {
    const char* label;
    vnbreplist* sheet;
  } cases[] = {{"ring", ring}, {"L", ell}, {"circle", circle}, {"composite", two}};
  for (const auto& c : cases) {
    // One vector along the plane's normal, and one slanted with negative z, which sweeps against
    // the normal.
    for (const DVec3d& vector : {DVec3d{0, 0, 30000}, DVec3d{4000, 0, -30000}}) {
      BrepList profile;
      ASSERT_EQ(hsaVNBrepList_duplicate(profile.Out(), c.sheet), 0);
      ASSERT_EQ(hsaVNBrepList_transform(profile, &tilted), 0);
      // The sweep vector is carried into the tilted frame with the profile, so the two stay in the
      // same relation.
      const DVec3d sweepVector = tilted.MultiplyVector(vector);
      SweepDescriptor sweep;
      sweep.InitFromVector(&sweepVector);
      auto* solid = rose_cast<IfcExtrudedAreaSolid>(sweep.CreateSweptSolid(profile));
      ASSERT_NE(solid, nullptr) << c.label;
      BrepList back, expected;
      ASSERT_EQ(solid->GetBrepList(back.Out(), kUor, 1.0), 0) << c.label;
      // The host's own sweep of the same profile is the reference: volumes agree within 1e-6
      // relative and centroids within 1e-3.
      ASSERT_EQ(hsaVNBrepList_sweepByVector(expected.Out(), profile, &sweepVector, true), 0);
      double volume = 0.0, area = 0.0, want = 0.0;
      DPoint3d got{}, centre{};
      ASSERT_EQ(hsaVNBrepList_getMassProperties(back, &volume, &area, &got), 0);
      ASSERT_EQ(hsaVNBrepList_getMassProperties(expected, &want, &area, &centre), 0);
      EXPECT_NEAR(volume, want, 1e-6 * want) << c.label;
      EXPECT_NEAR(got.Distance(centre), 0.0, 1e-3) << c.label;
    }
  }
}

// The rectangle's Position is its centre, as every reader of the file takes
// it: written from a host sheet in any frame, it reads back to that sheet.
TEST_F(ProfileDefs, ARectangleReadsBackToItsHostSheet) {
  // 200 degrees checks a frame turned past a half turn.
  for (double degrees : {0.0, 30.0, 200.0}) {
    const double a = degrees * std::numbers::pi / 180.0;
    Transform frame = Transform::Identity();
    frame.InitFromOriginAndVectors(DPoint3d{30000, -7000, 0}, DVec3d{std::cos(a), std::sin(a), 0},
                                   DVec3d{-std::sin(a), std::cos(a), 0}, DVec3d{0, 0, 1});
    BrepList sheet;
    ASSERT_EQ(hsaVNBrepList_constructRectangle(sheet.Out(), 10000.0, 4000.0), 0);
    ASSERT_EQ(hsaVNBrepList_transform(sheet, &frame), 0);
    auto* rectangle = rose_cast<IfcRectangleProfileDef>(IfcProfileDef_createFromBrepList(sheet, kUor, false));
    ASSERT_NE(rectangle, nullptr) << degrees;
    const auto location = rectangle->Position()->Location()->Coordinates();
    // The 10000 by 4000 sheet's centre, carried through the frame, is where the written Position
    // must lie, in file units after dividing by kUor.
    const DPoint3d centre = frame.Multiply(DPoint3d{5000, 2000, 0});
    EXPECT_NEAR(location[0], centre.x / kUor, 1e-9) << degrees;
    EXPECT_NEAR(location[1], centre.y / kUor, 1e-9) << degrees;
    BrepList back;
    ASSERT_EQ(rectangle->GetBrepList(back.Out(), kUor, 1.0), 0);
    const std::vector<DPoint3d> original = Vertices(sheet), read = Vertices(back);
    ASSERT_EQ(read.size(), 4u) << degrees;
    // Each original corner must be found among the four read back, in any order.
    for (const DPoint3d& p : original) EXPECT_TRUE(Contains(read, p, 1e-6)) << degrees;
  }
}

// A rectangle's sheet is, bit for bit, the one its centred polygon makes, for ordinary sides as
// for slivers the host may close up and sides too small to measure.
TEST_F(ProfileDefs, ARectangleSheetIsThatOfItsCentredPolygon) {
  const struct {
    double x, y, scale;
  } cases[] = {{0.4, 0.3, kUor},  {0.3, 12.5, kUor}, {1.0, 1.0, 1.0},      {0.1, 1e3, 1.0},
               {1e-5, 4.0, kUor}, {4.0, 2e-7, kUor}, {2e-13, 3e-13, kUor}, {0.37, 0.11, 3.0}};
  // Every brep's type and symbology, then every vertex of its polygons.
  auto describe = [](vnbreplist* sheets) {
    std::vector<double> out;
    for (int i = 0; vnbrep* brep = hsaVNBrepList_getBrep(sheets, i); ++i) {
      int colour = -1, style = -1, weight = -1;
      uint32_t level = 1;
      EXPECT_EQ(hsaVNBrep_getSymbology(brep, &colour, &style, &weight, &level), 0);
      out.insert(out.end(), {static_cast<double>(hsaVNBrep_getType(brep)), static_cast<double>(colour),
                             static_cast<double>(style), static_cast<double>(weight), static_cast<double>(level)});
      BrepList one;
      EXPECT_EQ(hsaVNBrep_duplicate(one.Out(), brep), 0);
      PolyList polygons;
      EXPECT_EQ(hsaVNBrepList_getPolyList(one, polygons.Out(), 0), 0);
      for (int k = 0; k < hsaVNPolyList_getCount(polygons); ++k)
        for (const DPoint3d& p : Vertices(polygons, k)) out.insert(out.end(), {p.x, p.y, p.z});
    }
    return out;
  };
  for (const auto& c : cases) {
    const std::string label = std::to_string(c.x) + " x " + std::to_string(c.y) + " at " + std::to_string(c.scale);
    PolyList polygon;
    BrepList expected;
    ASSERT_EQ(hsaVNPolyList_constructRectangle(polygon.Out(), c.x, c.y), 0) << label;
    const DVec3d toCentre{-c.x / 2, -c.y / 2, 0.0};
    // Moving by minus half of each side puts the polygon's centre at the origin before scaling, as
    // the profile does without a Position.
    hsaVNPolyList_move(polygon, &toCentre);
    hsaVNPolyList_scale(polygon, c.scale);
    const StatusInt made = hsaVNBrepList_constructFromPolyList(expected.Out(), polygon.Address());
    auto* rectangle = IfcRectangleProfileDef::Create(Design());
    rectangle->XDim(c.x), rectangle->YDim(c.y);
    BrepList sheet;
    // The profile must answer the same status as the host gives for the centred polygon.
    ASSERT_EQ(rectangle->GetBrepList(sheet.Out(), c.scale, 1.0), made) << label;
    // Where the host fails, the profile also fails, and there is nothing to compare.
    if (made != 0) continue;
    const Transform identity = Transform::Identity();  // as the profile places it without a Position
    ASSERT_EQ(hsaVNBrepList_transform(expected, &identity), 0);
    ASSERT_EQ(hsaVNBrepList_getCount(sheet), hsaVNBrepList_getCount(expected)) << label;
    const std::vector<double> got = describe(sheet), want = describe(expected);
    ASSERT_EQ(got.size(), want.size()) << label;
    for (size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k], want[k]) << label << " value " << k;
      // signbit separates -0.0 from 0.0, which == treats as equal.
      EXPECT_EQ(std::signbit(got[k]), std::signbit(want[k])) << label << " value " << k;
    }
  }
}

// A rectangle found in sheets as they would be moved is the one made of their moved copy, sides and
// position bit for bit; where the copy makes no rectangle, or a mirror would reverse its loops,
// none is found.
TEST_F(ProfileDefs, ARectangleOfMovedSheetsIsThatOfTheirMovedCopy) {
  BrepList square, extraPoint, sliver, ring, ell, two;
  // Corners off the grid and a z of 7, so bit equality is tested on awkward values.
  Sheet(square, {{0.3, 0.1, 7}, {20000.7, 0.1, 7}, {20000.7, 3000.9, 7}, {0.3, 3000.9, 7}}, {});
  // The point at 10000 lies on the bottom edge, so the outline has five vertices yet is a
  // rectangle.
  Sheet(extraPoint, {{0, 0, 0}, {10000, 0, 0}, {20000, 0, 0}, {20000, 2000, 0}, {0, 2000, 0}}, {});
  // 1e-6 host units thick.
  Sheet(sliver, {{0, 0, 0}, {20000, 0, 0}, {20000, 1e-6, 0}, {0, 1e-6, 0}}, {});
  Sheet(ring, kSquare, {{{5000, 5000, 0}, {5000, 15000, 0}, {15000, 15000, 0}, {15000, 5000, 0}}});
  Sheet(ell, {{0, 0, 0}, {20000, 0, 0}, {20000, 5000, 0}, {5000, 5000, 0}, {5000, 20000, 0}, {0, 20000, 0}}, {});
  ASSERT_EQ(hsaVNBrepList_duplicate(two.Out(), square), 0);
  BrepList copy;
  ASSERT_EQ(hsaVNBrepList_duplicate(copy.Out(), square), 0);
  ASSERT_EQ(hsaVNBrepList_append(two, copy.Address()), 0);
  Transform shift = Transform::Identity(), turn = Transform::Identity(), mirror = Transform::Identity();
  shift.form3d[0][3] = -1234.567, shift.form3d[1][3] = 0.1, shift.form3d[2][3] = -7.0;
  const double c = std::cos(0.7), s = std::sin(0.7);
  // An orthonormal frame turned 0.7 rad about z and tilted by cosine 0.6, sine 0.8, off an origin
  // of fractional coordinates.
  turn.InitFromOriginAndVectors(DPoint3d{10.5, -3.25, 0.125}, DVec3d{c, s, 0}, DVec3d{-s * 0.6, c * 0.6, 0.8},
                                DVec3d{s * 0.8, -c * 0.8, 0.6});
  // A determinant of -1 mirrors x, reversing the loops' direction.
  mirror.form3d[0][0] = -1;
  const struct {
    const char* label;
    vnbreplist* breps;
    const Transform* move;
    bool found;
  } cases[] = {{"shifted", square, &shift, true},
               {"turned", square, &turn, true},
               {"a colinear point", extraPoint, &turn, true},
               {"mirrored", square, &mirror, false},
               {"too thin", sliver, &shift, false},
               {"with a hole", ring, &shift, false},
               {"an L", ell, &turn, false},
               {"two sheets", two, &shift, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.label);
    ProfileRectangle rectangle;
    const bool found = ProfileRectangle_ofMovedBreps(k.breps, k.move, kUor, &rectangle);
    EXPECT_EQ(found, k.found);
    BrepList moved;
    ASSERT_EQ(hsaVNBrepList_duplicate(moved.Out(), k.breps), 0);
    ASSERT_EQ(hsaVNBrepList_transform(moved, k.move), 0);
    auto* expected = rose_cast<IfcRectangleProfileDef>(IfcProfileDef_createFromBrepList(moved, kUor, false));
    if (!found) {
      // For the mirrored copy nothing is asserted of the builder's answer; only the non-mirror
      // misses require it to be null.
      if (k.move != &mirror) {
        EXPECT_EQ(expected, nullptr);
      }
      continue;
    }
    ASSERT_NE(expected, nullptr);
    auto* got = rose_cast<IfcRectangleProfileDef>(IfcProfileDef_createRectangle(rectangle, kUor));
    ASSERT_NE(got, nullptr);
    // Sides and the twelve entries of the Position's transform, so both position and size are
    // compared.
    const auto bits = [](IfcRectangleProfileDef* p) {
      Transform at = Transform::Identity();
      EXPECT_EQ(p->Position()->GetTransform(&at, kUor), 0);
      std::vector<double> out{p->XDim(), p->YDim()};
      for (const auto& row : at.form3d) out.insert(out.end(), std::begin(row), std::end(row));
      return out;
    };
    const std::vector<double> want = bits(expected), have = bits(got);
    ASSERT_EQ(have.size(), want.size());
    // memcmp demands equal bits, so a last-bit difference or a sign of zero fails.
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(std::memcmp(&have[i], &want[i], sizeof(double)), 0) << i;
  }
  ProfileRectangle rectangle;
  // A zero scale, a null move or null breps each answer false.
  EXPECT_FALSE(ProfileRectangle_ofMovedBreps(square, &shift, 0.0, &rectangle));
  EXPECT_FALSE(ProfileRectangle_ofMovedBreps(square, nullptr, kUor, &rectangle));
  EXPECT_FALSE(ProfileRectangle_ofMovedBreps(nullptr, &shift, kUor, &rectangle));
}

// Written profiles pass the schema's check and its readers.
TEST_F(ProfileDefs, WrittenProfilesAreValid) {
  auto* shape = IfcProductDefinitionShape::Create(Design());
  shape->init_Representations();
  ShowOnProduct(shape);
  BrepList square, ring, ell, circle;
  Sheet(square, kSquare, {});
  // A triangular hole this time.
  Sheet(ring, kSquare, {{{5000, 5000, 0}, {5000, 15000, 0}, {10000, 5000, 0}}});
  Sheet(ell, {{0, 0, 0}, {20000, 0, 0}, {20000, 5000, 0}, {5000, 5000, 0}, {5000, 20000, 0}, {0, 20000, 0}}, {});
  ASSERT_EQ(hsaVNBrepList_constructCircle(circle.Out(), 5000.0), 0);
  BrepList both;
  ASSERT_EQ(hsaVNBrepList_duplicate(both.Out(), square), 0);
  BrepList moved;
  ASSERT_EQ(hsaVNBrepList_duplicate(moved.Out(), circle), 0);
  Transform aside = Transform::Identity();
  // 5 m along x, clear of the square.
  aside.form3d[0][3] = 50000;
  ASSERT_EQ(hsaVNBrepList_transform(moved, &aside), 0);
  ASSERT_EQ(hsaVNBrepList_append(both, moved.Address()), 0);
  SweepDescriptor up;
  const DVec3d vector{0, 0, 30000};
  up.InitFromVector(&vector);
  for (vnbreplist* profile :
       {static_cast<vnbreplist*>(square), static_cast<vnbreplist*>(ring), static_cast<vnbreplist*>(ell),
        static_cast<vnbreplist*>(circle), static_cast<vnbreplist*>(both)})
    ASSERT_EQ(shape->SetBodyFromSweep(profile, &up, nullptr, nullptr), 0);
  ASSERT_EQ(VNTarquenModel_save(m_model), 0);
  const std::string path = (m_scratch->Path() / "profiles.ifc").string();
  hsa::testing::ExpectValidIfcFile(path, "IFC2X3", false);
  std::ifstream file(path);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  for (const char* expected :
       {"IFCRECTANGLEPROFILEDEF(.AREA.,", "IFCARBITRARYPROFILEDEFWITHVOIDS(.AREA.,",
        "IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,", "IFCCIRCLEPROFILEDEF(.AREA.,", "IFCCOMPOSITEPROFILEDEF(.AREA.,"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
}

}  // namespace

// A slab drawn with holes of every kind of curve, and an opening of its own whose range is one
// hole's prism: that hole alone is closed, straight-sided or round (a circle, a composite curve of
// two half circles trimmed in degrees); a hole beside the opening stays.
TEST_F(ProfileDefs, TheHoleOfAnOpeningOfItsOwnIsClosedWhateverItsCurve) {
  // An IfcCircle of radius r, centred by a 2-D placement at (x, y) metres.
  const auto circle = [&](double x, double y, double r) {
    auto* c = IfcCircle::Create(Design());
    IfcAxis2Placement position = IfcAxis2Placement::Create(Design());
    position._IfcAxis2Placement2D(Placement(x, y));
    c->Position(position);
    c->Radius(r);
    return c;
  };
  // A composite of two half circles trimmed in degrees, 0 to 180 and 180 to 360, both following
  // their sense.
  const auto halves = [&](double x, double y, double r) {
    auto* composite = IfcCompositeCurve::Create(Design());
    composite->SelfIntersect(ROSE_FALSE);
    auto segments = composite->init_Segments();
    for (double from : {0.0, 180.0}) {
      auto* half = IfcTrimmedCurve::Create(Design());
      half->BasisCurve(circle(x, y, r));
      for (auto [trims, value] : {std::pair{half->init_Trim1(), from}, std::pair{half->init_Trim2(), from + 180.0}}) {
        IfcTrimmingSelect trim = IfcTrimmingSelect::Create(Design());
        trim._IfcParameterValue(value);
        trims.push_back(trim);
      }
      half->SenseAgreement(ROSE_TRUE);
      half->MasterRepresentation(IfcTrimmingPreference_PARAMETER);
      auto* segment = IfcCompositeCurveSegment::Create(Design());
      segment->Transition(IfcTransitionCode_CONTINUOUS);
      segment->SameSense(ROSE_TRUE);
      segment->ParentCurve(half);
      segments.push_back(segment);
    }
    return composite;
  };
  // Metres: a 4 m square slab 0.2 deep with three holes.
  const auto slab = [&]() {
    auto* profile = IfcArbitraryProfileDefWithVoids::Create(Design());
    profile->ProfileType(IfcProfileTypeEnum_AREA);
    profile->OuterCurve(Polyline({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}}));
    auto inner = profile->init_InnerCurves();
    inner.push_back(circle(1, 1, 0.25));
    inner.push_back(halves(3, 1, 0.25));
    inner.push_back(Polyline({{2.5, 2.5, 0}, {3.5, 2.5, 0}, {3.5, 3.5, 0}, {2.5, 3.5, 0}, {2.5, 2.5, 0}}));
    auto* solid = IfcExtrudedAreaSolid::Create(Design());
    solid->SweptArea(profile);
    // A default 3-D position and the up direction, extruded 0.2 deep.
    solid->Position(IfcAxis2Placement3D::Create(Design()));
    auto* up = IfcDirection::Create(Design());
    auto ratios = up->init_DirectionRatios();
    for (double r : {0.0, 0.0, 1.0}) ratios.push_back(r);
    solid->ExtrudedDirection(up);
    solid->Depth(0.2);
    auto* body = IfcShapeRepresentation::Create(Design());
    body->RepresentationIdentifier("Body");
    body->init_Items().push_back(solid);
    auto* shape = IfcProductDefinitionShape::Create(Design());
    shape->init_Representations().push_back(body);
    auto* made = IfcSlab::Create(Design());
    made->Representation(shape);
    made->ObjectPlacement(IfcLocalPlacement::Create(Design()));
    return std::pair{made, solid};
  };
  // An opening range in host units, from z 0 to the slab's 0.2 m depth.
  const auto range = [](double x0, double y0, double x1, double y1) {
    DRange3d r;
    r.low = {x0 * kUor, y0 * kUor, 0};
    r.high = {x1 * kUor, y1 * kUor, 0.2 * kUor};
    return r;
  };
  const struct {
    const char* name;
    DRange3d opening;
    bool closed;
  } cases[] = {
      {"a circle", range(0.75, 0.75, 1.25, 1.25), true},
      {"two half circles", range(2.75, 0.75, 3.25, 1.25), true},
      {"a rectangle", range(2.5, 2.5, 3.5, 3.5), true},
      {"beside the circle", range(0.8, 0.75, 1.3, 1.25), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto [made, solid] = slab();
    // Answers whether a hole was closed, the opening's range being given in host units.
    EXPECT_EQ(made->CloseHolesOfOpening(&c.opening, kUor), c.closed);
    auto* withVoids = rose_cast<IfcArbitraryProfileDefWithVoids>(solid->SweptArea());
    ASSERT_NE(withVoids, nullptr);
    // Closing one hole leaves two of the three inner curves; a miss leaves all three.
    EXPECT_EQ(withVoids->InnerCurves().size(), c.closed ? 2u : 3u);
  }
}
