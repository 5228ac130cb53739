// Swept solids: the profile frame of an extrusion, feature tools as body
// representations, swept bodies and the sweep data read back.
#include <cmath>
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
#include "ifc2x3/IfcAxis2Placement3D.h"
#include "ifc2x3/IfcCircleProfileDef.h"
#include "ifc2x3/IfcDirection.h"
#include "ifc2x3/IfcExtrudedAreaSolid.h"
#include "ifc2x3/IfcFacetedBrep.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcRevolvedAreaSolid.h"
#include "ifc2x3/IfcShapeRepresentation.h"
#include "ifc2x3/IfcSurfaceCurveSweptAreaSolid.h"
#include "testing/ModelFixture.h"

using namespace ifc2x3;
using hsa::testing::Owned;
using tarquen::testing::ModelFixture;

namespace {

using BrepList = Owned<hsaVNBrepList_free>;

class SweptSolids : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    if (IsSkipped()) return;
    LoadDesign();
    OpenForWrite("swept");
    m_scope = std::make_unique<CurrentModelScope>(m_model, nullptr);
  }
  void TearDown() override {
    m_scope.reset();
    ModelFixture::TearDown();
  }
  RoseDesign* Design() { return m_model->design; }
  std::unique_ptr<CurrentModelScope> m_scope;
};

DVec3d Column(const Transform& t, int column) {
  return DVec3d{t.form3d[0][column], t.form3d[1][column], t.form3d[2][column]};
}

TEST_F(SweptSolids, ASweepAwayFromTheProfileNormalTurnsTheFrameHalfATurn) {
  BrepList profile;
  ASSERT_EQ(hsaVNBrepList_constructRectangle(profile.Out(), 10000.0, 20000.0), 0);
  vnplane plane;
  ASSERT_EQ(hsaVNBrepList_getSheetIsPlanar(profile, &plane), 0);
  Transform planeToLocal, planeToWorld;
  ASSERT_EQ(hsaVNTMatrix_fromPlane(&plane, &planeToLocal, &planeToWorld), 0);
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
    // No profile builder answers yet: the frame is set all the same.
    solid->SetSweptAreaFromBrep(profile, 10000.0, &direction, &toLocal, &toWorld);
    EXPECT_GE(direction.z, 0.0) << c.label;
    // The profile frame and the direction in it give the same sweep in the world.
    const DVec3d world = toWorld.MultiplyVector(direction);
    EXPECT_NEAR(world.x, c.direction.x, 1e-12) << c.label;
    EXPECT_NEAR(world.y, c.direction.y, 1e-12) << c.label;
    EXPECT_NEAR(world.z, c.direction.z, 1e-12) << c.label;
    // The frame keeps the profile's plane; turned, its z axis and x axis are reversed.
    const double sense = c.turned ? -1.0 : 1.0;
    for (int axis : {0, 2}) {
      const DVec3d got = Column(toWorld, axis), plain = Column(planeToWorld, axis);
      EXPECT_NEAR(got.x, sense * plain.x, 1e-12) << c.label << " axis " << axis;
      EXPECT_NEAR(got.y, sense * plain.y, 1e-12) << c.label << " axis " << axis;
      EXPECT_NEAR(got.z, sense * plain.z, 1e-12) << c.label << " axis " << axis;
    }
    // Position holds that frame.
    ASSERT_NE(solid->Position(), nullptr) << c.label;
    Transform position;
    ASSERT_EQ(solid->Position()->GetTransform(&position, 10000.0), 0);
    const DVec3d z = Column(position, 2);
    EXPECT_NEAR(z.z, sense * Column(planeToWorld, 2).z, 1e-9) << c.label;
  }
  EXPECT_EQ(IfcExtrudedAreaSolid::Create(Design())->SetSweptAreaFromBrep(nullptr, 1.0, nullptr, nullptr, nullptr),
            32768);
}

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
  EXPECT_EQ(none.CreateSweptSolid(profile), nullptr);
}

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
  EXPECT_EQ(IfcProductDefinitionShape::Create(Design())->AddFeature(nullptr, 1.0, 0.0, 1.0), 32768);
}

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
  EXPECT_EQ(solid->GetBrepList(breps.Out(), 10000.0, 1.0), 32768);
  EXPECT_EQ(solid->Display(0, 10000.0, nullptr), 32768);
  vnfeaturelist* features = nullptr;
  EXPECT_EQ(solid->GetFeatureList(&features, 10000.0, 1.0), 32768);
  EXPECT_EQ(features, nullptr);
}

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

TEST_F(SweptSolids, SweptBodyWithoutAProfileFallsBack) {
  BrepList profile;
  ASSERT_EQ(hsaVNBrepList_constructRectangle(profile.Out(), 10000.0, 20000.0), 0);
  SweepDescriptor sweep;
  const DVec3d up{0, 0, 30000};
  sweep.InitFromVector(&up);
  auto* shape = IfcProductDefinitionShape::Create(Design());
  shape->init_Representations();
  // The profile builder has no answer yet: the caller writes breps instead.
  EXPECT_EQ(shape->SetBodyFromSweep(profile, &sweep, nullptr, hsaModelRef_getActive()), 32768);
  EXPECT_EQ(shape->FindRepresentation("Body", nullptr), nullptr);
  EXPECT_EQ(shape->SetBodyFromSweep(nullptr, &sweep, nullptr, nullptr), 32768);
  // An axis without a curve item: the representation is there, empty.
  EXPECT_EQ(shape->SetAxisCurve(nullptr, nullptr, nullptr), 32768);
  IfcRepresentation* axis = shape->FindRepresentation("Axis", nullptr);
  ASSERT_NE(axis, nullptr);
  EXPECT_STREQ(axis->RepresentationType(), "Curve2D");
  EXPECT_TRUE(axis->Items().empty());
}

}  // namespace
