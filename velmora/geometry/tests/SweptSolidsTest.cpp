// Swept solids of sweep bodies: extrusions whose profile plane is turned over
// for downward sweeps, revolutions about an arc's axis, B-rep paths, features
// as boolean results, and the file written with them passes the checks.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>
#include <hsa/geom/brep.h>
#include <ifc4/IfcAxis1Placement.h>
#include <ifc4/IfcAxis2Placement3D.h>
#include <ifc4/IfcBooleanClippingResult.h>
#include <ifc4/IfcBooleanOperand.h>
#include <ifc4/IfcBooleanResult.h>
#include <ifc4/IfcCartesianPoint.h>
#include <ifc4/IfcCsgSelect.h>
#include <ifc4/IfcCsgSolid.h>
#include <ifc4/IfcDirection.h>
#include <ifc4/IfcExtrudedAreaSolid.h>
#include <ifc4/IfcProfileDef.h>
#include <ifc4/IfcRevolvedAreaSolid.h>
#include <ifc4/IfcStyledItem.h>
#include <velmora/geometry/SweptSolids.h>
#include <velmora/script/ProjectUnits.h>

#include "GeometryFixture.h"
#include "ifccheck_gtest.h"

namespace {

using gtest_geo::Breps;
using gtest_geo::CountOf;
using Points = std::vector<DPoint3d>;

constexpr double kPi = std::numbers::pi;
// kUp runs counter-clockwise seen from +z, so its normal points up; kDown is the same square in
// reverse order, so its normal points down.
const Points kUp = {{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}, {0, 1000, 0}};  // counter-clockwise from above
const Points kDown = {{0, 0, 0}, {0, 1000, 0}, {1000, 1000, 0}, {1000, 0, 0}};

Breps Sheet(const Points& outline) {
  gtest_geo::Polys polygons = gtest_geo::Polygon(outline);
  vnbreplist* l = nullptr;
  EXPECT_EQ(hsaVNBrepList_constructFromPolyList(&l, polygons.Address()), HSA_SUCCESS);
  return Breps(l);
}

// A body of the sheet with the path (owned by the body).
std::unique_ptr<CSweepBody> Body(const Points& outline, CSweepBodyPath* path, const wchar_t* name = nullptr) {
  Breps sheet = Sheet(outline);
  // The body takes over the sheet's list through its address, so `sheet` no longer frees it when
  // it goes out of scope.
  auto body = std::make_unique<CSweepBody>(*sheet.Address(), name);
  body->SetPath(path);
  return body;
}

DVec3d Vector(const ifc4::IfcDirection* d) {
  auto r = d->DirectionRatios();
  // A direction or point with two ratios is planar, and its z is taken as 0.
  return {r[0], r[1], r.size() > 2 ? r[2] : 0};
}

DPoint3d Point(const ifc4::IfcCartesianPoint* p) {
  auto c = p->Coordinates();
  return {c[0], c[1], c.size() > 2 ? c[2] : 0};
}

// This is the right-handed cross product, used to rebuild a placement's y axis as Axis ×
// RefDirection.
DVec3d Cross(const DVec3d& a, const DVec3d& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A vector of a placement's coordinates in world coordinates.
DVec3d ToWorld(const ifc4::IfcAxis2Placement3D* position, const DVec3d& v) {
  // The result is a rotation only when RefDirection is perpendicular to Axis. For Axis (0, 0, -1)
  // and RefDirection (1, 0, 0), y is (0, -1, 0), so local (0, 0, 1) maps to world (0, 0, -1).
  DVec3d z = Vector(position->Axis());
  DVec3d x = Vector(position->RefDirection());
  z.Normalize();
  x.Normalize();
  const DVec3d y = Cross(z, x);
  return {x.x * v.x + y.x * v.y + z.x * v.z, x.y * v.x + y.y * v.y + z.y * v.z, x.z * v.x + y.z * v.y + z.z * v.z};
}

// Features that answer a fixed item, or a difference of the solid and a tool.
struct FixedFeatures : IFeatures {
  // kSame returns the item unchanged. kBoolean wraps it in a difference IfcBooleanResult and
  // kClipping in an IfcBooleanClippingResult. A second operand is set only when a tool is given.
  enum Kind { kSame, kBoolean, kClipping } kind;
  ifc4::IfcSolidModel* tool = nullptr;
  explicit FixedFeatures(Kind k, ifc4::IfcSolidModel* t = nullptr) : kind(k), tool(t) {}
  ifc4::IfcRepresentationItem* Apply(ifc4::IfcRepresentationItem* item) override {
    if (kind == kSame) return item;
    RoseDesign* design = item->Design();
    ifc4::IfcBooleanResult* result =
        kind == kClipping ? ifc4::IfcBooleanClippingResult::Create(design) : ifc4::IfcBooleanResult::Create(design);
    result->Operator(ifc4::IfcBooleanOperator_DIFFERENCE);
    ifc4::IfcBooleanOperand first = ifc4::IfcBooleanOperand::Create(design);
    first._IfcSolidModel(rose_cast<ifc4::IfcSolidModel>(item));
    result->FirstOperand(first);
    if (tool) {
      ifc4::IfcBooleanOperand second = ifc4::IfcBooleanOperand::Create(design);
      second._IfcSolidModel(tool);
      result->SecondOperand(second);
    }
    return result;
  }
};

class SweptSolids : public gtest_geo::GeometryTest {
 protected:
  // Written lengths are in project units, so an expected length in model units is multiplied by
  // this scale.
  double Scale() { return Context().Units()->Scale(); }
  static ifc4::IfcRepresentationItem* Solid(CSweepBody& body) {
    // SweepBodyWork exists only for this call; the item it returns stays in the fixture's design.
    SweepBodyWork work(body);
    return SweepBody_ToSolid(work);
  }
};

TEST_F(SweptSolids, ADownwardSweepTurnsTheProfilePlaneOver) {
  const struct {
    const char* name;
    const Points& outline;
    DVec3d direction;
    double axisZ;  // of the written position; 0: no solid
  } cases[] = {
      {"up from an upward sheet", kUp, {0, 0, 1}, 1},
      {"down from an upward sheet", kUp, {0, 0, -1}, -1},
      {"down from a downward sheet", kDown, {0, 0, -1}, -1},
      {"up from a downward sheet", kDown, {0, 0, 1}, 1},
      {"slanted down", kUp, {0.6, 0, -0.8}, -1},
      {"within the plane", kUp, {1, 0, 0}, 0},
  };
  // The extruded direction is always written with a positive local z. For a downward path, the
  // position's axis has z = -1 instead, so the profile plane is turned over. A sweep within the
  // sheet's own plane gives no solid.
  for (const auto& c : cases) {
    std::unique_ptr<CSweepBody> body = Body(c.outline, new CSweepBodyPathLine(c.direction, 300));
    auto* solid = rose_cast<ifc4::IfcExtrudedAreaSolid>(Solid(*body));
    if (!c.axisZ) {
      EXPECT_EQ(solid, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(solid, nullptr) << c.name;
    EXPECT_DOUBLE_EQ(solid->Depth(), 300 * Scale()) << c.name;
    const DVec3d extruded = Vector(solid->ExtrudedDirection());
    EXPECT_GT(extruded.z, 0) << c.name;
    auto* position = solid->Position();
    ASSERT_NE(position, nullptr) << c.name;
    EXPECT_NEAR(Vector(position->Axis()).z, c.axisZ, 1e-12) << c.name;
    // The written sweep runs where the body's path does.
    const DVec3d world = ToWorld(position, extruded);
    EXPECT_NEAR(world.x, c.direction.x, 1e-9) << c.name;
    EXPECT_NEAR(world.y, c.direction.y, 1e-9) << c.name;
    EXPECT_NEAR(world.z, c.direction.z, 1e-9) << c.name;
    // The body itself is untouched: its sheet still lies at z = 0 in world coordinates.
    DRange3d range;
    ASSERT_EQ(hsaVNBrepList_getRange(body->Breps(), &range), HSA_SUCCESS);
    // The sheet's range still ends at x = 1000, so writing the solid did not move the body's
    // B-rep.
    EXPECT_EQ(range.high.x, 1000) << c.name;
  }
}

TEST_F(SweptSolids, AnArcPathRevolvesAboutTheArcsAxis) {
  // A square in the x-z plane beside the z axis, revolved a quarter turn about it.
  const Points upright = {{1000, 0, 0}, {1100, 0, 0}, {1100, 0, 100}, {1000, 0, 100}};
  Transform centre = Transform::Identity();
  centre.form3d[2][3] = 50;
  // The arc's frame is only raised by 50 along z, so its axis is still the world z axis. Its span
  // is 3π/4 - π/4 = π/2, which is written as 90 degrees.
  std::unique_ptr<CSweepBody> body = Body(upright, new CSweepBodyPathArc(centre, 1000, kPi / 4, 3 * kPi / 4));
  auto* solid = rose_cast<ifc4::IfcRevolvedAreaSolid>(Solid(*body));
  ASSERT_NE(solid, nullptr);
  EXPECT_NEAR(solid->Angle(), 90.0, 1e-12);
  auto* axis = solid->Axis();
  ASSERT_NE(axis, nullptr);
  const DPoint3d location = Point(axis->Location<ifc4::IfcCartesianPoint>());
  const DVec3d direction = Vector(axis->Axis());
  // In the solid's own coordinates the axis point and the axis direction both have z = 0, so the
  // axis lies in the local x-y plane.
  EXPECT_EQ(location.z, 0);
  EXPECT_EQ(direction.z, 0);
  // In world coordinates the axis is the z axis.
  const DVec3d worldAxis = ToWorld(solid->Position(), direction);
  EXPECT_NEAR(std::fabs(worldAxis.z), 1, 1e-12);
  auto* origin = solid->Position()->Location<ifc4::IfcCartesianPoint>();
  const DVec3d offset = ToWorld(solid->Position(), {location.x, location.y, location.z});
  const DPoint3d o = Point(origin);
  // The position's origin plus the axis point, turned into world coordinates, must sit at x = 0, y
  // = 0, that is, on the world z axis.
  EXPECT_NEAR(o.x + offset.x, 0, 1e-9);
  EXPECT_NEAR(o.y + offset.y, 0, 1e-9);

  // An arc whose axis stands on the profile's plane gives no revolution.
  std::unique_ptr<CSweepBody> flat = Body(kUp, new CSweepBodyPathArc(centre, 1000, 0, kPi / 2));
  EXPECT_EQ(Solid(*flat), nullptr);
}

TEST_F(SweptSolids, ABrepPathGivesNoSweepWhereSurfaceCurveSweepsAreExcluded) {
  const DPoint3d points[] = {{0, 0, 0}, {5000, 0, 0}, {5000, 0, 4000}};
  vnbreplist* l = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructFromLineStringList(&l, points, 3), HSA_SUCCESS);
  Breps path(l);
  const Points profile = {{0, -50, -50}, {0, 50, -50}, {0, 50, 50}, {0, -50, 50}};
  // The same bent path is tried once with IfcSurfaceCurveSweptAreaSolid excluded and once with no
  // filter; both runs must give false and no items.
  for (const char* filter : {"EXCLUDE_DOMAIN IfcSurfaceCurveSweptAreaSolid;", ""}) {
    Begin(filter);
    SweepBodyList bodies;
    bodies.push_back(Body(profile, new CSweepBodyPathBrep(path)).release());
    ItemList items;
    // Straight pieces are no curve to approximate: the body falls back to its other kinds as well.
    EXPECT_FALSE(SweptBodies(bodies, items)) << filter;
    EXPECT_TRUE(items.empty()) << filter;
    // The bodies were pushed as released raw pointers, so DeleteBodies frees them and what they
    // own.
    SweepBodyList_DeleteBodies(bodies);
  }
}

TEST_F(SweptSolids, EveryBodyMustGiveItsItem) {
  ItemList items;
  SweepBodyList bodies;
  // An empty body list gives false.
  EXPECT_FALSE(SweptBodies(bodies, items));
  bodies.push_back(Body(kUp, new CSweepBodyPathLine({0, 0, 1}, 300), L"First").release());
  bodies.push_back(Body(kUp, nullptr).release());
  EXPECT_FALSE(SweptBodies(bodies, items));  // a body without path: nothing at all
  EXPECT_TRUE(items.empty());
  bodies.back()->SetPath(new CSweepBodyPathLine({1, 0, 0}, 300));  // sweeps within its plane
  // The result is false, yet the first body's solid stays in items: items made before the failing
  // body are not removed.
  EXPECT_FALSE(SweptBodies(bodies, items));
  EXPECT_EQ(items.size(), 1u);  // the first body's item stays
  items.clear();
  bodies.back()->SetPath(new CSweepBodyPathLine({0, 0, -1}, 200));
  for (CSweepBody* body : bodies)  // green on level 1 (red): a styled item each
    hsaVNBrep_setSymbology(hsaVNBrepList_getBrep(body->Breps(), 0), 5, 0, 0, 1);
  // With a downward path the second body now converts, so both bodies give items and the call
  // succeeds.
  ASSERT_TRUE(SweptBodies(bodies, items));
  ASSERT_EQ(items.size(), 2u);
  auto* first = rose_cast<ifc4::IfcExtrudedAreaSolid>(items[0]);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->SweptArea()->ProfileName(), "First");
  // The first body's name becomes the profile name; the unnamed second body leaves ProfileName
  // unset.
  EXPECT_FALSE(rose_cast<ifc4::IfcExtrudedAreaSolid>(items[1])->SweptArea()->isset_ProfileName());
  // Each body with a symbology gets one IfcStyledItem: two bodies give 2.
  EXPECT_EQ(CountOf(Design(), ifc4::IfcStyledItem::Domain()), 2u);
  SweepBodyList_DeleteBodies(bodies);
}

TEST_F(SweptSolids, FeaturesMakeBooleanResultsAndCsgSolids) {
  const struct {
    FixedFeatures::Kind kind;
    RoseDomain* result;
  } cases[] = {
      {FixedFeatures::kSame, ifc4::IfcExtrudedAreaSolid::Domain()},
      {FixedFeatures::kClipping, ifc4::IfcBooleanClippingResult::Domain()},
      {FixedFeatures::kBoolean, ifc4::IfcCsgSolid::Domain()},
  };
  for (const auto& c : cases) {
    std::unique_ptr<CSweepBody> body = Body(kUp, new CSweepBodyPathLine({0, 0, 1}, 300));
    body->SetFeatures(new FixedFeatures(c.kind));
    ifc4::IfcRepresentationItem* item = Solid(*body);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->RoseObject::Domain(), c.result);
    if (auto* csg = rose_cast<ifc4::IfcCsgSolid>(item)) {
      auto root = csg->TreeRootExpression();
      EXPECT_NE(root._IfcBooleanResult(), nullptr);
    }
  }
}

TEST_F(SweptSolids, TheWrittenSolidsPassTheChecks) {
  SweepBodyList bodies;
  bodies.push_back(Body(kUp, new CSweepBodyPathLine({0, 0, -1}, 300), L"Down").release());
  bodies.push_back(Body({{1000, 0, 0}, {1100, 0, 0}, {1100, 0, 100}, {1000, 0, 100}},
                        new CSweepBodyPathArc(Transform::Identity(), 1000, 0, kPi / 2))
                       .release());
  // The tool body stays owned by its unique_ptr; its solid becomes the second operand of the third
  // body's difference.
  std::unique_ptr<CSweepBody> tool = Body(kUp, new CSweepBodyPathLine({0, 0, 1}, 100));
  auto* toolSolid = rose_cast<ifc4::IfcSolidModel>(Solid(*tool));
  ASSERT_NE(toolSolid, nullptr);
  bodies.push_back(Body(kDown, new CSweepBodyPathLine({0, 0, 1}, 500)).release());
  bodies.back()->SetFeatures(new FixedFeatures(FixedFeatures::kBoolean, toolSolid));
  ItemList items;
  // The three items are a downward extrusion, a revolution, and an IfcCsgSolid holding the
  // difference with the tool.
  ASSERT_TRUE(SweptBodies(bodies, items));
  EXPECT_EQ(items.size(), 3u);
  SweepBodyList_DeleteBodies(bodies);
  // The saved design, with all three kinds of item and the tool solid, must pass the IFC4 file
  // checks.
  hsa::testing::ExpectValidIfcFile(Save("swept.ifc"), "IFC4");
}

}  // namespace
