// Swept solids: the profile frame of an extrusion, feature tools as body
// representations, swept bodies and the sweep data read back.
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <string>

#include <hsa/core/cvx.h>
#include <hsa/core/model.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <hsa/testing/owned.h>

#include "engine/CurrentModel.h"
#include "engine/SweepDescriptor.h"
#include "ifc2x3/IfcArbitraryClosedProfileDef.h"
#include "ifc2x3/IfcAxis2Placement3D.h"
#include "ifc2x3/IfcCircleProfileDef.h"
#include "ifc2x3/IfcDirection.h"
#include "ifc2x3/IfcExtrudedAreaSolid.h"
#include "ifc2x3/IfcFacetedBrep.h"
#include "ifc2x3/IfcLayeredItem.h"
#include "ifc2x3/IfcPresentationLayerAssignment.h"
#include "ifc2x3/IfcAxis1Placement.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcRectangleProfileDef.h"
#include "ifc2x3/IfcRevolvedAreaSolid.h"
#include "ifc2x3/IfcShapeRepresentation.h"
#include "ifc2x3/IfcSurfaceCurveSweptAreaSolid.h"
#include "ifccheck_gtest.h"
#include "testing/ModelFixture.h"

using namespace ifc2x3;
using hsa::testing::Owned;
using tarquen::testing::ModelFixture;

namespace {

using BrepList = Owned<hsaVNBrepList_free>;

// Each test loads the fixture's design and opens a model named "swept" as current. Design(),
// m_model and m_scratch come from ModelFixture.
class SweptSolids : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    if (IsSkipped()) return;
    LoadDesign();
    OpenAsCurrent("swept");
  }
};

// Returns one column of form3d. For a frame transform, columns 0 to 2 are the axis vectors in
// world and column 3 is the origin; ExtrusionDataReadBack sets form3d[0][3] as the x translation.
DVec3d Column(const Transform& t, int column) {
  return DVec3d{t.form3d[0][column], t.form3d[1][column], t.form3d[2][column]};
}

// SetSweptAreaFromBrep rewrites the world direction into the profile frame with a non-negative z.
// When the world direction points against the plane normal, the frame is turned half a turn, which
// reverses its x and z axes; in every case mapping the rewritten direction back through toWorld
// must recover the original.
TEST_F(SweptSolids, ASweepAwayFromTheProfileNormalTurnsTheFrameHalfATurn) {
  BrepList profile;
  ASSERT_EQ(hsaVNBrepList_constructRectangle(profile.Out(), 10000.0, 20000.0), 0);
  vnplane plane;
  ASSERT_EQ(hsaVNBrepList_getSheetIsPlanar(profile, &plane), 0);
  Transform planeToLocal, planeToWorld;
  ASSERT_EQ(hsaVNTMatrix_fromPlane(&plane, &planeToLocal, &planeToWorld), 0);
  // Column 2 of planeToWorld is the profile plane's normal in world.
  const DVec3d normal = Column(planeToWorld, 2);
  const struct {
    const char* label;
    DVec3d direction;  // in world, unit
    bool turned;
  } cases[] = {
      {"along the normal", normal, false},
      {"against the normal", DVec3d{-normal.x, -normal.y, -normal.z}, true},
      {"slanted against it",
       [&] {
         // Before normalising, the dot product with the unit normal is -1 + 0.6 × normal.x, which
         // is at most -0.4, so the slanted direction still points against the normal.
         DVec3d d{-normal.x + 0.6, -normal.y, -normal.z};
         d.Normalize();
         return d;
       }(),
       true},
  };
  for (const auto& c : cases) {
    auto* solid = IfcExtrudedAreaSolid::Create(Design());
    DVec3d direction = c.direction;
    Transform toLocal, toWorld;
    // The 10000.0 is the host-units-per-metre factor used throughout; ExtrusionDataReadBack turns
    // a depth of 3.0 into 30000 with it.
    ASSERT_EQ(solid->SetSweptAreaFromBrep(profile, 10000.0, &direction, &toLocal, &toWorld), 0) << c.label;
    // The direction is rewritten in place, so from here on it is expressed in the profile frame.
    EXPECT_GE(direction.z, 0.0) << c.label;
    // The profile frame and the direction in it give the same sweep in the world.
    const DVec3d world = toWorld.MultiplyVector(direction);
    EXPECT_NEAR(world.x, c.direction.x, 1e-12) << c.label;
    EXPECT_NEAR(world.y, c.direction.y, 1e-12) << c.label;
    EXPECT_NEAR(world.z, c.direction.z, 1e-12) << c.label;
    // The frame keeps the profile's plane; turned, its z axis and x axis are reversed.
    const double sense = c.turned ? -1.0 : 1.0;
    // Only the x and z axes are compared: a half turn that reverses x and z keeps y, so the frame
    // stays right-handed.
    for (int axis : {0, 2}) {
      const DVec3d got = Column(toWorld, axis), plain = Column(planeToWorld, axis);
      EXPECT_NEAR(got.x, sense * plain.x, 1e-12) << c.label << " axis " << axis;
      EXPECT_NEAR(got.y, sense * plain.y, 1e-12) << c.label << " axis " << axis;
      EXPECT_NEAR(got.z, sense * plain.z, 1e-12) << c.label << " axis " << axis;
    }
    // Position holds that frame.
    ASSERT_NE(solid->Position(), nullptr) << c.label;
    Transform position;
    // Position is read back with the same factor. Its z axis must carry the same sense as the
    // frame, checked within a looser 1e-9.
    ASSERT_EQ(solid->Position()->GetTransform(&position, 10000.0), 0);
    const DVec3d z = Column(position, 2);
    EXPECT_NEAR(z.z, sense * Column(planeToWorld, 2).z, 1e-9) << c.label;
  }
  // A null profile fails.
  EXPECT_EQ(IfcExtrudedAreaSolid::Create(Design())->SetSweptAreaFromBrep(nullptr, 1.0, nullptr, nullptr, nullptr),
            32768);
}

// InitFromVector splits a vector into a unit direction and a positive depth: (0, 0, -3) gives
// depth 3 and direction z -1. InitLinear with a negative depth flips the direction instead, so up
// with -2 gives depth 2 pointing down.
TEST_F(SweptSolids, SweepKindsPickTheirSolid) {
  BrepList profile;
  ASSERT_EQ(hsaVNBrepList_constructRectangle(profile.Out(), 10000.0, 20000.0), 0);
  SweepDescriptor sweep;
  const DVec3d down{0, 0, -3};
  sweep.InitFromVector(&down);
  EXPECT_EQ(sweep.kind, SweepDescriptor::kLinear);
  EXPECT_DOUBLE_EQ(sweep.depth, 3.0);
  EXPECT_DOUBLE_EQ(sweep.direction.z, -1.0);
  const DVec3d up{0, 0, 1};
  sweep.InitLinear(&up, -2.0);
  EXPECT_DOUBLE_EQ(sweep.depth, 2.0);
  EXPECT_DOUBLE_EQ(sweep.direction.z, -1.0);
  // Wrong kinds and missing profiles fail without a solid.
  SweepDescriptor revolution;
  revolution.kind = SweepDescriptor::kRevolution;
  EXPECT_EQ(IfcExtrudedAreaSolid::Create(Design())->SetFromSweep(profile, &revolution), 32768);
  EXPECT_EQ(IfcRevolvedAreaSolid::Create(Design())->SetFromSweep(profile, &sweep), 32768);
  EXPECT_EQ(IfcExtrudedAreaSolid::Create(Design())->SetFromSweep(nullptr, &sweep), 32768);
  SweepDescriptor none;
  // A default-constructed descriptor makes no solid.
  EXPECT_EQ(none.CreateSweptSolid(profile), nullptr);
}

// Mode 3 returns 32768 and adds no Body representation. Modes 2 and 4 with sweep 1 both give a
// "Brep" body holding a single faceted brep.
TEST_F(SweptSolids, FeatureToolsBecomeBodyItems) {
  BrepList box;
  const DRange3d range{{0, 0, 0}, {10000, 10000, 10000}};
  ASSERT_EQ(hsaVNBrepList_constructSlab(box.Out(), &range), 0);
  const struct {
    const char* label;
    int mode, sweep;
    int result;
    const char* type;  // of the body representation, null: none
  } cases[] = {
      {"mode 3 adds nothing", 3, 1, 32768, nullptr},
      {"a tool of its own shape: faceted", 2, 1, 0, "Brep"},
      {"mode 4 as well", 4, 1, 0, "Brep"},
  };
  for (const auto& c : cases) {
    Owned<hsaVNFeature_free> feature(hsaVNFeature_construct(0));
    ASSERT_EQ(hsaVNFeature_setMode(feature, c.mode), 0);
    ASSERT_EQ(hsaVNFeature_setSweep(feature, c.sweep), 0);
    ASSERT_EQ(hsaVNFeature_setToolGeom(feature, box), 0);
    auto* shape = IfcProductDefinitionShape::Create(Design());
    // The list is initialised so that AddFeature and FindRepresentation have one to work on.
    shape->init_Representations();
    EXPECT_EQ(shape->AddFeature(feature, 1.0, 0.0, 10000.0), c.result) << c.label;
    IfcRepresentation* body = shape->FindRepresentation("Body", nullptr);
    if (!c.type) {
      EXPECT_EQ(body, nullptr) << c.label;
      continue;
    }
    ASSERT_NE(body, nullptr) << c.label;
    EXPECT_STREQ(body->RepresentationType(), c.type) << c.label;
    ASSERT_EQ(body->Items().size(), 1u) << c.label;
    EXPECT_TRUE(rose_cast<IfcFacetedBrep>(body->Items()[0]) != nullptr) << c.label;
  }
  // A null feature fails.
  EXPECT_EQ(IfcProductDefinitionShape::Create(Design())->AddFeature(nullptr, 1.0, 0.0, 1.0), 32768);
}

// A depth of 3.0 m reads back as 3.0 × 10000 = 30000 host units. The placement origin of 20000
// survives SetFromTransform and the read back.
TEST_F(SweptSolids, ExtrusionDataReadBack) {
  auto* solid = IfcExtrudedAreaSolid::Create(Design());
  Transform frame = Transform::Identity();
  frame.form3d[0][3] = 20000.0;  // 2 m along x
  auto* position = IfcAxis2Placement3D::Create(Design());
  ASSERT_EQ(position->SetFromTransform(&frame), 0);
  solid->Position(position);
  solid->Depth(3.0);
  double depth = 0.0;
  Transform placement;
  DVec3d direction{};
  ASSERT_EQ(solid->GetSweepData(&depth, &placement, nullptr, &direction, 10000.0, 1.0), 0);
  EXPECT_DOUBLE_EQ(depth, 30000.0);
  EXPECT_NEAR(placement.form3d[0][3], 20000.0, 1e-6);
  EXPECT_DOUBLE_EQ(direction.z, 1.0);  // no ExtrudedDirection: along z
  // Without a swept area nothing is drawn or read.
  BrepList breps;
  // With no swept area, drawing, breps and features all fail, and the feature list stays null.
  EXPECT_EQ(solid->GetBrepList(breps.Out(), 10000.0, 1.0), 32768);
  EXPECT_EQ(solid->Display(0, 10000.0, nullptr), 32768);
  vnfeaturelist* features = nullptr;
  EXPECT_EQ(solid->GetFeatureList(&features, 10000.0, 1.0), 32768);
  EXPECT_EQ(features, nullptr);
}

// Round(3) rounds the depth 2.987654321 to 2.988 even though the call returns 32768 for the circle
// profile. A solid without a profile rounds 1.23456 to 1.23 at two decimals and returns 0.
TEST_F(SweptSolids, RoundingACircleExtrusionRoundsTheDepthAndFails) {
  auto* solid = IfcExtrudedAreaSolid::Create(Design());
  auto* circle = IfcCircleProfileDef::Create(Design());
  circle->Radius(0.123456789);
  solid->SweptArea(circle);
  solid->Depth(2.987654321);
  EXPECT_EQ(solid->Round(3), 32768);
  EXPECT_DOUBLE_EQ(solid->Depth(), 2.988);
  auto* bare = IfcExtrudedAreaSolid::Create(Design());
  bare->Depth(1.23456);
  EXPECT_EQ(bare->Round(2), 0);
  EXPECT_DOUBLE_EQ(bare->Depth(), 1.23);
}

// Returns the volume and writes the centroid through the pointer; the area is dropped.
double Volume(vnbreplist* breps, DPoint3d* centroid) {
  double volume = 0.0, area = 0.0;
  EXPECT_EQ(hsaVNBrepList_getMassProperties(breps, &volume, &area, centroid), 0);
  return volume;
}

// A rectangle sheet of 1 m by 2 m in the plane z = 0 of the frame.
void Rectangle(BrepList& out, const Transform& frame) {
  // 10000 by 20000 host units is 1 m by 2 m, built before it is moved into the frame.
  ASSERT_EQ(hsaVNBrepList_constructRectangle(out.Out(), 10000.0, 20000.0), 0);
  // An ASSERT in a void helper returns only from the helper, so the calling test goes on even
  // after a failure here.
  ASSERT_EQ(hsaVNBrepList_transform(out, &frame), 0);
}

// The rectangle swept 3 m up.
IfcExtrudedAreaSolid* UpwardBlock() {
  BrepList profile;
  Rectangle(profile, Transform::Identity());
  SweepDescriptor sweep;
  const DVec3d up{0, 0, 30000};
  sweep.InitFromVector(&up);
  // rose_cast gives null if the descriptor made some other solid or nothing; callers assert on the
  // result.
  return rose_cast<IfcExtrudedAreaSolid>(sweep.CreateSweptSolid(profile));
}

// The tilted frame has orthonormal axes y (0, 0.6, 0.8) and z (0, -0.8, 0.6). Its sweep (0, 8000,
// -6000) has a dot product of -10000 with z, so it runs against the normal with a length of 1 m.
TEST_F(SweptSolids, ExtrusionsOccupyTheSweptSpace) {
  Transform tilted = Transform::Identity();
  const DVec3d x{1, 0, 0}, y{0, 0.6, 0.8}, z{0, -0.8, 0.6};
  tilted.InitFromOriginAndVectors(DPoint3d{5000, 7000, 3000}, x, y, z);
  const struct {
    const char* label;
    Transform frame;
    DVec3d sweep;  // host units
  } cases[] = {
      {"up", Transform::Identity(), DVec3d{0, 0, 30000}},
      {"down: the frame turned", Transform::Identity(), DVec3d{0, 0, -30000}},
      {"slanted down", Transform::Identity(), DVec3d{4000, 0, -30000}},
      {"tilted profile, against its normal", tilted, DVec3d{0, 8000, -6000}},
  };
  for (const auto& c : cases) {
    BrepList profile;
    Rectangle(profile, c.frame);
    SweepDescriptor sweep;
    sweep.InitFromVector(&c.sweep);
    IfcSweptAreaSolid* made = sweep.CreateSweptSolid(profile);
    auto* solid = rose_cast<IfcExtrudedAreaSolid>(made);
    ASSERT_NE(solid, nullptr) << c.label;
    DPoint3d ratios{};
    // As with SetSweptAreaFromBrep, the stored direction always has a non-negative z in the
    // profile frame.
    ASSERT_EQ(solid->ExtrudedDirection()->GetDirection3d(&ratios), 0);
    EXPECT_GE(ratios.z, 0.0) << c.label;
    // The depth is the vector's length over 10000. For the slanted case, (4000, 0, -30000) has a
    // length of about 30265.5, so the depth is about 3.02655 m.
    EXPECT_NEAR(solid->Depth(), c.sweep.Magnitude() / 10000.0, 1e-12) << c.label;
    // Read back, the solid fills what the host sweeps.
    BrepList back, expected;
    ASSERT_EQ(solid->GetBrepList(back.Out(), 10000.0, 1.0), 0) << c.label;
    // The host's own sweep of the same profile is the reference: the volume must match to a
    // relative 1e-9 and the centroid to 1e-6.
    ASSERT_EQ(hsaVNBrepList_sweepByVector(expected.Out(), profile, &c.sweep, true), 0);
    DPoint3d got{}, want{};
    const double volume = Volume(expected, &want);
    EXPECT_NEAR(Volume(back, &got), volume, 1e-9 * volume) << c.label;
    EXPECT_NEAR(got.x, want.x, 1e-6) << c.label;
    EXPECT_NEAR(got.y, want.y, 1e-6) << c.label;
    EXPECT_NEAR(got.z, want.z, 1e-6) << c.label;
  }
}

// With sweep 3 and a direction of 2 m, the solid gets a depth of 4 m and reads back from z -20000
// to 20000, so it starts one direction length behind the tool.
TEST_F(SweptSolids, AFeatureSweptBothWaysStartsBehindItsTool) {
  BrepList tool;
  Rectangle(tool, Transform::Identity());
  Owned<hsaVNFeature_free> feature(hsaVNFeature_construct(0));
  ASSERT_EQ(hsaVNFeature_setMode(feature, 2), 0);
  ASSERT_EQ(hsaVNFeature_setSweep(feature, 3), 0);
  ASSERT_EQ(hsaVNFeature_setToolGeom(feature, tool), 0);
  const DVec3d direction{0, 0, 20000};  // 2 m
  ASSERT_EQ(hsaVNFeature_setDirection(feature, &direction), 0);
  auto* solid = IfcExtrudedAreaSolid::Create(Design());
  ASSERT_EQ(solid->SetFromFeature(feature, 1.0, 0.0, 10000.0), 0);
  EXPECT_NEAR(solid->Depth(), 4.0, 1e-12);
  BrepList back;
  ASSERT_EQ(solid->GetBrepList(back.Out(), 10000.0, 1.0), 0);
  DRange3d range;
  ASSERT_EQ(hsaVNBrepList_getRange(back, &range), 0);
  EXPECT_NEAR(range.low.z, -20000.0, 1e-6);
  EXPECT_NEAR(range.high.z, 20000.0, 1e-6);
  // Other sweeps set nothing.
  ASSERT_EQ(hsaVNFeature_setSweep(feature, 1), 0);
  auto* untouched = IfcExtrudedAreaSolid::Create(Design());
  EXPECT_EQ(untouched->SetFromFeature(feature, 1.0, 0.0, 10000.0), 0);
  EXPECT_FALSE(untouched->isset_Depth());
  EXPECT_EQ(untouched->SetFromFeature(nullptr, 1.0, 0.0, 1.0), 32768);
}

// The axis frame sits at (-5000, 0, 0) with its z axis along world y. Sweeping from π/2 to π
// writes an angle of 90, the difference in degrees, and the axis location is -0.5 m in the
// profile's frame.
TEST_F(SweptSolids, ARevolutionWritesItsAngleInDegrees) {
  BrepList profile;
  Rectangle(profile, Transform::Identity());
  SweepDescriptor sweep;
  sweep.kind = SweepDescriptor::kRevolution;
  sweep.axis = Transform::Identity();
  const DVec3d x{0, 0, 1}, y{1, 0, 0}, z{0, 1, 0};
  sweep.axis.InitFromOriginAndVectors(DPoint3d{-5000, 0, 0}, x, y, z);  // 0.5 m beside, along y
  sweep.startAngle = 0.5 * std::numbers::pi;
  sweep.endAngle = std::numbers::pi;
  auto* solid = rose_cast<IfcRevolvedAreaSolid>(sweep.CreateSweptSolid(profile));
  ASSERT_NE(solid, nullptr);
  EXPECT_NEAR(solid->Angle(), 90.0, 1e-12);
  ASSERT_NE(solid->Axis(), nullptr);
  DPoint3d location{}, axis{};
  ASSERT_EQ(solid->Axis()->Location()->GetPoint3d(&location), 0);
  ASSERT_EQ(solid->Axis()->Axis()->GetDirection3d(&axis), 0);
  EXPECT_NEAR(location.x, -0.5, 1e-12);  // in the profile's frame, metres
  EXPECT_NEAR(location.z, 0.0, 1e-12);
  EXPECT_NEAR(axis.y, 1.0, 1e-12);
  EXPECT_NEAR(axis.z, 0.0, 1e-12);
  // A path sweep without its path makes nothing.
  SweepDescriptor path;
  path.kind = SweepDescriptor::kPath;
  EXPECT_EQ(path.CreateSweptSolid(profile), nullptr);
}

TEST_F(SweptSolids, AnImportedExtrusionFeatureStartsBeforeTheProfile) {
  // The block is the 1 m by 2 m rectangle swept 3 m up.
  IfcExtrudedAreaSolid* solid = UpwardBlock();
  ASSERT_NE(solid, nullptr);
  vnfeaturelist* features = nullptr;
  ASSERT_EQ(solid->GetFeatureList(&features, 10000.0, 1.0), 0);
  Owned<hsaVNFeatureList_free> owned(features);
  vnfeature* feature = hsaVNFeatureList_getFeature(features, 0);
  ASSERT_NE(feature, nullptr);
  DVec3d direction{};
  ASSERT_EQ(hsaVNFeature_getDirection(feature, &direction), 0);
  // The feature direction is 30000 + 1e-5 while the tool sits at z -1e-5, so the feature starts
  // 1e-5 host units below the profile and still ends at the top of the block.
  EXPECT_NEAR(direction.z, 30000.0 + 1e-5, 1e-9);
  BrepList tool;
  ASSERT_EQ(hsaVNFeature_getToolGeom(feature, tool.Out()), 0);
  DRange3d range;
  ASSERT_EQ(hsaVNBrepList_getRange(tool, &range), 0);
  EXPECT_NEAR(range.low.z, -1e-5, 1e-9);
  EXPECT_NEAR(range.high.z, -1e-5, 1e-9);
  // The sweep data: depth and the placement of the profile frame.
  double depth = 0.0;
  Transform placement;
  BrepList sheets;
  // Only the sheets and placement are asked for; the direction is passed as null.
  ASSERT_EQ(solid->GetSweepData(&depth, &placement, sheets.Out(), nullptr, 10000.0, 1.0), 0);
  EXPECT_NEAR(depth, 30000.0, 1e-9);
  DRange3d sheetRange;
  ASSERT_EQ(hsaVNBrepList_getRange(sheets, &sheetRange), 0);
  // The sheet's extent in x is the 1 m side of the rectangle.
  EXPECT_NEAR(sheetRange.high.x - sheetRange.low.x, 10000.0, 1e-6);
}

TEST_F(SweptSolids, SweptBodiesAreStyledAndLayeredOrFallBack) {
  BrepList profile;
  Rectangle(profile, Transform::Identity());
  // The profile gets colour 7 and level 0, with the two middle fields kept.
  hsaVNBrepList_setSymbology(profile, 7, HSA_VN_KEEP, HSA_VN_KEEP, 0);
  SweepDescriptor sweep;
  const DVec3d up{0, 0, 30000};
  sweep.InitFromVector(&up);
  auto* shape = IfcProductDefinitionShape::Create(Design());
  shape->init_Representations();
  // The body becomes a "SweptSolid" representation holding a single styled extrusion.
  ASSERT_EQ(shape->SetBodyFromSweep(profile, &sweep, nullptr, hsaModelRef_getActive()), 0);
  IfcRepresentation* body = nullptr;
  ASSERT_EQ(shape->FindBodyRepresentation(&body), 0);
  EXPECT_STREQ(body->RepresentationType(), "SweptSolid");
  ASSERT_EQ(body->Items().size(), 1u);
  EXPECT_NE(rose_cast<IfcExtrudedAreaSolid>(body->Items()[0]), nullptr);
  EXPECT_TRUE(body->Items()[0]->IsStyled());
  // The body is on one layer, named once, however often it is swept into; a body there before
  // without a layer gets one.
  const auto timesOnLayers = [](IfcRepresentation* representation) {
    // Counts every occurrence of the representation in every layer assignment that uses it, so a
    // repeated entry in one assignment counts twice.
    size_t times = 0;
    for (RoseObject* object : representation->UsedIn(IfcPresentationLayerAssignment::Domain(), "AssignedItems")) {
      auto items = rose_cast<IfcPresentationLayerAssignment>(object)->AssignedItems();
      for (size_t i = 0; i < items.size(); ++i) times += items[i]._IfcRepresentation() == representation;
    }
    return times;
  };
  EXPECT_EQ(timesOnLayers(body), 1u);
  // A second sweep joins the same representation.
  ASSERT_EQ(shape->SetBodyFromSweep(profile, &sweep, nullptr, hsaModelRef_getActive()), 0);
  EXPECT_EQ(body->Items().size(), 2u);
  EXPECT_EQ(timesOnLayers(body), 1u);
  auto* unlayered = IfcProductDefinitionShape::Create(Design());
  // A body created beforehand is reused by the sweep and gets its layer.
  IfcShapeRepresentation* before = unlayered->GetOrAddShapeRepresentation("Body", "SweptSolid");
  ASSERT_EQ(unlayered->SetBodyFromSweep(profile, &sweep, nullptr, hsaModelRef_getActive()), 0);
  EXPECT_EQ(unlayered->FindRepresentation("Body", nullptr), before);
  EXPECT_EQ(timesOnLayers(before), 1u);

  // A triangle sweeps its outline.
  BrepList triangle;
  const DPoint3d corners[] = {{0, 0, 0}, {10000, 0, 0}, {0, 10000, 0}};
  Owned<hsaVNPolyList_free> polygon;
  ASSERT_EQ(hsaVNPolyList_construct(polygon.Out(), corners, 3), 0);
  ASSERT_EQ(hsaVNBrepList_constructFromPolyList(triangle.Out(), polygon.Address()), 0);
  auto* swept = IfcProductDefinitionShape::Create(Design());
  swept->init_Representations();
  // A null model is accepted here.
  ASSERT_EQ(swept->SetBodyFromSweep(triangle, &sweep, nullptr, nullptr), 0);
  IfcRepresentation* sweptBody = swept->FindRepresentation("Body", nullptr);
  ASSERT_NE(sweptBody, nullptr);
  auto* extrusion = rose_cast<IfcExtrudedAreaSolid>(sweptBody->Items()[0]);
  ASSERT_NE(extrusion, nullptr);
  // A non-rectangular outline is written as an arbitrary closed profile.
  EXPECT_NE(rose_cast<IfcArbitraryClosedProfileDef>(extrusion->SweptArea()), nullptr);

  // Sheets in two planes make no profile: the caller writes breps instead.
  BrepList twoPlanes, above;
  ASSERT_EQ(hsaVNBrepList_duplicate(twoPlanes.Out(), triangle), 0);
  ASSERT_EQ(hsaVNBrepList_duplicate(above.Out(), triangle), 0);
  Transform lift = Transform::Identity();
  // Lifting the copy 5000 host units in z puts it in a parallel plane.
  lift.form3d[2][3] = 5000.0;
  ASSERT_EQ(hsaVNBrepList_transform(above, &lift), 0);
  ASSERT_EQ(hsaVNBrepList_append(twoPlanes, above.Address()), 0);
  auto* other = IfcProductDefinitionShape::Create(Design());
  other->init_Representations();
  // The call fails and adds no Body representation.
  EXPECT_EQ(other->SetBodyFromSweep(twoPlanes, &sweep, nullptr, nullptr), 32768);
  EXPECT_EQ(other->FindRepresentation("Body", nullptr), nullptr);
  EXPECT_EQ(other->SetBodyFromSweep(nullptr, &sweep, nullptr, nullptr), 32768);
  // An axis without a curve item: the representation is there, empty.
  EXPECT_EQ(other->SetAxisCurve(nullptr, nullptr, nullptr), 32768);
  IfcRepresentation* axis = other->FindRepresentation("Axis", nullptr);
  ASSERT_NE(axis, nullptr);
  EXPECT_STREQ(axis->RepresentationType(), "Curve2D");
  EXPECT_TRUE(axis->Items().empty());
}

// The 10000 by 20000 rectangle gives sides of 1 m and 2 m. Round(3) also rounds the profile's
// sides (0.12345 becomes 0.123) and, unlike the circle case, returns 0.
TEST_F(SweptSolids, RectangleProfilesRoundTheirSides) {
  IfcExtrudedAreaSolid* solid = UpwardBlock();
  ASSERT_NE(solid, nullptr);
  auto* rectangle = rose_cast<IfcRectangleProfileDef>(solid->SweptArea());
  ASSERT_NE(rectangle, nullptr);
  EXPECT_NEAR(rectangle->XDim(), 1.0, 1e-12);
  EXPECT_NEAR(rectangle->YDim(), 2.0, 1e-12);
  rectangle->XDim(0.12345);
  EXPECT_EQ(solid->Round(3), 0);
  EXPECT_DOUBLE_EQ(rectangle->XDim(), 0.123);
}

// Writes a slanted downward extrusion and a revolution to an end angle of π/2 on the same shape,
// saves the model, validates it against IFC2X3, and looks for both solids and a rectangle profile
// written with its .AREA. type.
TEST_F(SweptSolids, WrittenSweptBodiesAreValid) {
  auto* shape = IfcProductDefinitionShape::Create(Design());
  shape->init_Representations();
  ShowOnProduct(shape);
  BrepList profile;
  Rectangle(profile, Transform::Identity());
  SweepDescriptor down;
  const DVec3d vector{4000, 0, -30000};
  down.InitFromVector(&vector);
  ASSERT_EQ(shape->SetBodyFromSweep(profile, &down, nullptr, hsaModelRef_getActive()), 0);
  SweepDescriptor revolution;
  revolution.kind = SweepDescriptor::kRevolution;
  const DVec3d x{0, 0, 1}, y{1, 0, 0}, z{0, 1, 0};
  revolution.axis.InitFromOriginAndVectors(DPoint3d{-5000, 0, 0}, x, y, z);
  revolution.endAngle = 0.5 * std::numbers::pi;
  ASSERT_EQ(shape->SetBodyFromSweep(profile, &revolution, nullptr, hsaModelRef_getActive()), 0);
  ASSERT_EQ(VNTarquenModel_save(m_model), 0);
  const std::string path = (m_scratch->Path() / "swept.ifc").string();
  hsa::testing::ExpectValidIfcFile(path, "IFC2X3", false);
  std::ifstream file(path);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Each name includes its opening parenthesis, so only the exact entity name matches.
  for (const char* expected : {"IFCEXTRUDEDAREASOLID(", "IFCREVOLVEDAREASOLID(", "IFCRECTANGLEPROFILEDEF(.AREA.,"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
}

}  // namespace
