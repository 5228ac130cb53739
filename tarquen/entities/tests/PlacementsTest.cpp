// Points, directions, vectors, placements and transformation operators read
// back as host transforms, made from host transforms, rounded, hashed and
// compared.
#include <cmath>
#include <string>
#include <vector>

#include <hsa/core/cvx.h>

#include "engine/CurrentModel.h"
#include "engine/Model.h"
#include "engine/PlacementContext.h"
#include "entities/FreeFunctions.h"
#include "ifc2x3/IfcAxis2Placement.h"
#include "ifc2x3/IfcAxis2Placement2D.h"
#include "ifc2x3/IfcAxis2Placement3D.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcCartesianTransformationOperator2D.h"
#include "ifc2x3/IfcCartesianTransformationOperator2DnonUniform.h"
#include "ifc2x3/IfcCartesianTransformationOperator3DnonUniform.h"
#include "ifc2x3/IfcDirection.h"
#include "ifc2x3/IfcGridPlacement.h"
#include "ifc2x3/IfcLocalPlacement.h"
#include "ifc2x3/IfcVector.h"
#include "ifc2x3/IfcWall.h"
#include "testing/OpenModelFixture.h"

using tarquen::testing::Messages;
using tarquen::testing::OpenModelFixture;

namespace {

constexpr double kScale = 10000.0;  // host units per metre, as the fixture sets

// Fixture helpers that build placement entities in the open model's design and read a host
// Transform back as columns and origin.
class PlacementItems : public OpenModelFixture {
 protected:
  // Makes a point whose coordinate list has as many entries as given, so two values build a 2D
  // point and four a four-number point.
  ifc2x3::IfcCartesianPoint* NewPoint(std::vector<double> coordinates) {
    auto* point = ifc2x3::IfcCartesianPoint::Create(m_model->design);
    auto list = point->init_Coordinates();
    for (double c : coordinates) list.push_back(c);
    return point;
  }
  // Makes a direction from the given ratios as they stand; nothing here normalises them.
  ifc2x3::IfcDirection* NewDirection(std::vector<double> ratios) {
    auto* direction = ifc2x3::IfcDirection::Create(m_model->design);
    auto list = direction->init_DirectionRatios();
    for (double r : ratios) list.push_back(r);
    return direction;
  }
  // A local placement at a location in file units, with an optional parent.
  ifc2x3::IfcLocalPlacement* NewPlacement(std::vector<double> location, ifc2x3::IfcLocalPlacement* parent) {
    // The axes get only a Location, with no Axis or RefDirection, so the placement adds a pure
    // translation to whatever its parent gives.
    auto* axes = ifc2x3::IfcAxis2Placement3D::Create(m_model->design);
    axes->Location(NewPoint(location));
    auto* placement = ifc2x3::IfcLocalPlacement::Create(m_model->design);
    // A local placement holds its axes through the IfcAxis2Placement select, which is set to the
    // 3D alternative here.
    auto select = ifc2x3::IfcAxis2Placement::Create(m_model->design);
    select._IfcAxis2Placement3D(axes);
    placement->RelativePlacement(select);
    if (parent) placement->PlacementRelTo(parent);
    return placement;
  }
  // Column i of the transform's 3x3 part: 0 is the x axis, 1 is y and 2 is z, each with its scale
  // as length.
  static DVec3d Column(const Transform& t, int i) {
    DVec3d c;
    cvxTransform_getMatrixColumn(&t, &c, i);
    return c;
  }
  // The translation sits in the fourth column of form3d.
  static DPoint3d Origin(const Transform& t) { return DPoint3d{t.form3d[0][3], t.form3d[1][3], t.form3d[2][3]}; }
};

}  // namespace

// Each kind of placement built with no attributes at all reads back as the identity with result 0.
TEST_F(PlacementItems, EmptyPlacementsAreTheIdentity) {
  Transform t;
  ASSERT_EQ(ifc2x3::IfcAxis2Placement2D::Create(m_model->design)->GetTransform(&t, kScale), 0);
  EXPECT_TRUE(cvxTransform_isIdentity(&t));
  ASSERT_EQ(ifc2x3::IfcAxis2Placement3D::Create(m_model->design)->GetTransform(&t, kScale), 0);
  EXPECT_TRUE(cvxTransform_isIdentity(&t));
  ASSERT_EQ(ifc2x3::IfcLocalPlacement::Create(m_model->design)->GetTransform(&t, kScale), 0);
  EXPECT_TRUE(cvxTransform_isIdentity(&t));
  // With no output transform to fill, the call returns 32768 rather than 0.
  EXPECT_EQ(ifc2x3::IfcLocalPlacement::Create(m_model->design)->GetTransform(nullptr, kScale), 32768);
}

TEST_F(PlacementItems, AChainOfThreeLevelsIsComposedAndScaledOnce) {
  // Locations add up through the chain: (1,0,0) + (0,2,0) + (3,0,0) = (4,2,0) in file units, which
  // is (40000,20000,0) at kScale.
  auto* grandparent = NewPlacement({1, 0, 0}, nullptr);
  auto* parent = NewPlacement({0, 2, 0}, grandparent);
  // The child turned a quarter around z.
  auto* child = NewPlacement({3, 0, 0}, parent);
  auto* axes = child->RelativePlacement()._IfcAxis2Placement3D();
  // With RefDirection (0,1,0) as x and the default z (0,0,1), y = z × x = (-1,0,0). This is the
  // quarter turn checked below.
  axes->RefDirection(NewDirection({0, 1, 0}));
  Transform t;
  ASSERT_EQ(child->GetTransform(&t, kScale), 0);
  // Only the translation is multiplied by kScale, and only once for the whole chain. The axis
  // columns stay unit length.
  EXPECT_EQ(Origin(t), (DPoint3d{40000, 20000, 0}));
  EXPECT_EQ(Column(t, 0), (DVec3d{0, 1, 0}));
  EXPECT_EQ(Column(t, 1), (DVec3d{-1, 0, 0}));
}

// A product's placement transform: its local placement with the chain above
// it, at the scale asked; no transform from another kind of placement or none.
TEST_F(PlacementItems, ProductPlacementTransform) {
  // The parent at (1,2,3) plus the child's (0.5,0,0) gives (1.5,2,3), so the origin is
  // (15000,20000,30000) at kScale.
  auto* parent = NewPlacement({1, 2, 3}, nullptr);
  struct Case {
    const char* name;
    ifc2x3::IfcObjectPlacement* placement;
    VNTarquenResult result;
    DPoint3d origin;  // in host units
  } cases[] = {
      {"local placement under a parent", NewPlacement({0.5, 0, 0}, parent), 0, {15000, 20000, 30000}},
      {"grid placement", ifc2x3::IfcGridPlacement::Create(m_model->design), 32768, {}},
      {"no placement", nullptr, 32768, {}},
  };
  // Each case uses a fresh wall, so a placement set in one case never leaks into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* wall = ifc2x3::IfcWall::Create(m_model->design);
    if (c.placement) wall->ObjectPlacement(c.placement);
    Transform out;
    ASSERT_EQ(wall->GetPlacementTransform(&out, kScale), c.result);
    // The failing cases are only checked for their result, since there is no transform to compare.
    if (c.result != 0) continue;
    const DPoint3d origin = Origin(out);
    EXPECT_NEAR(origin.x, c.origin.x, 1e-9);
    EXPECT_NEAR(origin.y, c.origin.y, 1e-9);
    EXPECT_NEAR(origin.z, c.origin.z, 1e-9);
    // A null output pointer still returns 0 when the transform can be worked out.
    EXPECT_EQ(wall->GetPlacementTransform(nullptr, kScale), 0);
  }
}

TEST_F(PlacementItems, ATwoDimensionalRelativePlacementLiesInTheXYPlane) {
  auto* axes = ifc2x3::IfcAxis2Placement2D::Create(m_model->design);
  // A 2D location (1,2) at scale 2.0 gives the origin (2,4,0), since z is taken as 0.
  axes->Location(NewPoint({1, 2}));
  // The RefDirection (0,3) has length 3 but reads back as the unit column (0,1,0), so 2D ratios
  // are normalised.
  axes->RefDirection(NewDirection({0, 3}));
  auto* placement = ifc2x3::IfcLocalPlacement::Create(m_model->design);
  auto select = ifc2x3::IfcAxis2Placement::Create(m_model->design);
  select._IfcAxis2Placement2D(axes);
  placement->RelativePlacement(select);
  Transform t;
  ASSERT_EQ(placement->GetTransform(&t, 2.0), 0);
  EXPECT_EQ(Origin(t), (DPoint3d{2, 4, 0}));
  EXPECT_EQ(Column(t, 0), (DVec3d{0, 1, 0}));
  EXPECT_EQ(Column(t, 2), (DVec3d{0, 0, 1}));
}

TEST_F(PlacementItems, PlacementsReferringToEachOtherInACycleAreAnError) {
  auto* a = NewPlacement({1, 0, 0}, nullptr);
  auto* b = NewPlacement({0, 1, 0}, a);
  // This closes a cycle of two: a is placed relative to b and b relative to a.
  a->PlacementRelTo(b);
  auto* self = NewPlacement({0, 0, 1}, nullptr);
  self->PlacementRelTo(self);
  // A long chain whose top refers back into its middle.
  std::vector<ifc2x3::IfcLocalPlacement*> chain{NewPlacement({1, 0, 0}, nullptr)};
  for (int i = 1; i < 40; ++i) chain.push_back(NewPlacement({1, 0, 0}, chain.back()));
  // chain[0] now points to chain[20], and chain[20] leads back up to chain[0]. Reading from
  // chain[39] enters the loop without being part of it.
  chain.front()->PlacementRelTo(chain[20]);
  for (ifc2x3::IfcLocalPlacement* placement : {b, self, chain.back()}) {
    // The journal is cleared so that Messages() shows only what this one read reported.
    hsa::TheJournal().Clear();
    Transform t;
    EXPECT_EQ(placement->GetTransform(&t, kScale), 32768);
    // Each cycle is reported exactly once, and the message names the PlacementRelTo attribute.
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("PlacementRelTo"), std::string::npos) << Messages()[0];
  }
  // A long chain without a cycle reads without exhausting the stack, and again: what one read
  // met is no repeat for the next.
  ifc2x3::IfcLocalPlacement* top = nullptr;
  // There are 20000 levels, each adding 1 along x at scale 1.0, so the top's origin x is 20000.
  for (int i = 0; i < 20000; ++i) top = NewPlacement({1, 0, 0}, top);
  // The second read checks that the state left by the first read does not make the next read see a
  // repeat.
  for (int read = 0; read < 2; ++read) {
    Transform t;
    ASSERT_EQ(top->GetTransform(&t, 1.0), 0) << read;
    EXPECT_EQ(Origin(t).x, 20000.0);
  }
}

// In a design as it was read, a placement others are placed by keeps its world transform: a
// product deep in a chain is placed as though the chain were walked again, at any scale, in any
// order of asking; once the design changes, what was kept is not used.
TEST_F(PlacementItems, AKeptWorldTransformIsThatOfTheChainUntilTheDesignChanges) {
  std::vector<ifc2x3::IfcLocalPlacement*> chain{NewPlacement({1, 0, 0}, nullptr)};
  // Level L lies at x = 1 + L and y = 0.5·L. For example, level 39 is at (40, 19.5, 0) before
  // scaling.
  for (int i = 1; i < 40; ++i) chain.push_back(NewPlacement({1, 0.5, 0}, chain.back()));
  // The design is marked unmodified so that kept world transforms may be used.
  m_model->design->SetModified(false);  // as a file read leaves it
  const auto expectAt = [&](size_t level, double scale, double x, const char* when) {
    Transform t;
    ASSERT_EQ(chain[level]->GetTransform(&t, scale), 0) << when;
    EXPECT_EQ(Origin(t), (DPoint3d{x * scale, 0.5 * level * scale, 0})) << level << " at " << scale << " " << when;
  };
  const struct {
    size_t level;
    double scale;
  } asks[] = {{39, 1.0}, {20, 1.0}, {39, kScale}, {5, kScale}, {39, 1.0}, {0, 1.0}, {38, kScale}};
  // The asks revisit the same levels at different scales and in a mixed order. Every answer must
  // still equal the walked chain times the scale asked.
  for (const auto& ask : asks) expectAt(ask.level, ask.scale, ask.level + 1.0, "as read");
  // The chain's top moves 2 along x: every level below it moves with it.
  chain[0]->RelativePlacement()._IfcAxis2Placement3D()->Location(NewPoint({3, 0, 0}));
  // Setting the Location has to mark the design modified. Otherwise the transforms kept before
  // would still be returned and fail the checks below.
  ASSERT_TRUE(m_model->design->Modified());
  for (const auto& ask : asks) expectAt(ask.level, ask.scale, ask.level + 3.0, "after a change");
}

// A product's placement can be read (HasPlacementTransform) exactly where its transform can be worked
// out, and a cycle is reported alike: no placement, a chain, a cycle of two, one placed by itself.
TEST_F(PlacementItems, APlacementIsReadableWhereItsTransformIs) {
  auto* a = NewPlacement({1, 0, 0}, nullptr);
  auto* b = NewPlacement({0, 1, 0}, a);
  auto* c = NewPlacement({0, 0, 1}, b);
  auto* d = NewPlacement({1, 0, 0}, nullptr);
  auto* e = NewPlacement({0, 1, 0}, d);
  d->PlacementRelTo(e);
  auto* self = NewPlacement({0, 0, 1}, nullptr);
  self->PlacementRelTo(self);
  const struct {
    const char* name;
    ifc2x3::IfcLocalPlacement* placement;
    bool readable;
  } cases[] = {{"none", nullptr, false}, {"a chain", c, true}, {"a cycle", e, false}, {"itself", self, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto* wall = ifc2x3::IfcWall::Create(m_model->design);
    if (k.placement) wall->ObjectPlacement(k.placement);
    hsa::TheJournal().Clear();
    Transform t;
    // The journal contents after GetPlacementTransform are saved, so HasPlacementTransform can be
    // checked to report exactly the same messages.
    EXPECT_EQ(wall->GetPlacementTransform(&t, kScale) == VNTarquen_SUCCESS, k.readable);
    const std::vector<std::string> reported = Messages();
    hsa::TheJournal().Clear();
    EXPECT_EQ(wall->HasPlacementTransform(), k.readable);
    EXPECT_EQ(Messages(), reported);
    // There is one message only when a placement exists but cannot be read. A wall with no
    // placement is unreadable without any message.
    EXPECT_EQ(reported.size(), k.placement && !k.readable ? 1u : 0u);
  }
}

TEST_F(PlacementItems, TransformsBecomePlacementsOfSharedPointsAndDirections) {
  Transform t;
  const DPoint3d origin{10000, 20000, 30000};
  const DVec3d x{0, 2, 0}, y{-1, 0, 0}, z{0, 0, 1};
  // The x vector (0,2,0) has length 2, and y = (-1,0,0) completes a right-handed frame with z.
  cvxTransform_initFromOriginAndVectors(&t, &origin, &x, &y, &z);
  auto* placement = ifc2x3::IfcLocalPlacement::Create(m_model->design);
  // Host units are divided back by the fixture's scale, so the origin (10000,20000,30000) is
  // stored as the file point (1,2,3).
  ASSERT_EQ(placement->SetFromTransform(&t), 0);
  auto* axes = placement->RelativePlacement()._IfcAxis2Placement3D();
  ASSERT_NE(axes, nullptr);
  const double ratios[3] = {0, 2, 0};
  // The RefDirection is the placement context's shared direction for these exact ratios, so an
  // equal direction is reused rather than created again.
  EXPECT_EQ(axes->RefDirection(), m_model->placementContext->GetDirection(ratios, 3));  // not normalised
  DPoint3d read;
  ASSERT_EQ(axes->Location()->GetPoint3d(&read), 0);
  EXPECT_EQ(read, (DPoint3d{1, 2, 3}));
  Transform back;
  // Reading the placement back gives the original origin, and column 0 comes out normalised to
  // (0,1,0).
  ASSERT_EQ(placement->GetTransform(&back, kScale), 0);
  EXPECT_EQ(Origin(back), origin);
  EXPECT_EQ(Column(back, 0), (DVec3d{0, 1, 0}));

  auto* world = ifc2x3::IfcAxis2Placement3D::Create(m_model->design);
  ASSERT_EQ(world->SetToWorld(), 0);
  auto* again = ifc2x3::IfcAxis2Placement3D::Create(m_model->design);
  // A second SetToWorld must reuse the same Location and Axis entities as the first, so the two
  // are duplicates.
  again->SetToWorld();
  EXPECT_EQ(world->Location(), again->Location());
  EXPECT_EQ(world->Axis(), again->Axis());
  EXPECT_TRUE(world->IsDuplicateOf(again));
}

TEST_F(PlacementItems, OperatorsAreUniformOrNotByTheirColumnLengths) {
  struct Case {
    DVec3d lengths;
    bool uniform;
  } cases[] = {{{2, 2, 2}, true}, {{2, 2, 2.00000005}, true}, {{1, 2, 3}, false}};
  for (const Case& c : cases) {
    Transform t;
    const DPoint3d origin{10000, 0, 5000};
    const DVec3d x{c.lengths.x, 0, 0}, y{0, c.lengths.y, 0}, z{0, 0, c.lengths.z};
    cvxTransform_initFromOriginAndVectors(&t, &origin, &x, &y, &z);
    ifc2x3::IfcCartesianTransformationOperator3D* op = IfcCartesianTransformationOperator3D_createFromTransform(&t);
    ASSERT_NE(op, nullptr);
    // rose_isa tells which subtype createFromTransform chose for this matrix.
    const bool nonUniform = rose_isa(op, ifc2x3::IfcCartesianTransformationOperator3DnonUniform::Domain());
    EXPECT_EQ(nonUniform, !c.uniform) << c.lengths.z;
    Transform back;
    ASSERT_EQ(op->GetTransform(&back, kScale), 0);
    EXPECT_EQ(Origin(back), origin);
    // The column lengths survive the round trip within 1e-7, including the near-uniform case,
    // where a single scale of 2 differs by 5e-8.
    EXPECT_NEAR(Column(back, 0).Magnitude(), c.lengths.x, 1e-7);
    EXPECT_NEAR(Column(back, 1).Magnitude(), c.lengths.y, 1e-7);
    EXPECT_NEAR(Column(back, 2).Magnitude(), c.lengths.z, 1e-7);
  }
  // With no transform given, an operator is still made, and its Scale is 1.
  ifc2x3::IfcCartesianTransformationOperator3D* identity =
      IfcCartesianTransformationOperator3D_createFromTransform(nullptr);
  ASSERT_NE(identity, nullptr);
  EXPECT_EQ(identity->Scale(), 1.0);
}

TEST_F(PlacementItems, AnUnsetOrZeroScaleLeavesTheAxesAlone) {
  auto* op = ifc2x3::IfcCartesianTransformationOperator3D::Create(m_model->design);
  Transform t;
  // An operator without a LocalOrigin cannot be read.
  EXPECT_EQ(op->GetTransform(&t, 1.0), 32768);  // no LocalOrigin
  op->LocalOrigin(NewPoint({1, 1, 1}));
  struct Case {
    double scale;  // 0 leaves it unset
    bool set;
    double length;
  } cases[] = {{0, false, 1}, {0, true, 1}, {2, true, 2}};
  for (const Case& c : cases) {
    if (c.set)
      op->Scale(c.scale);
    else
      op->unset_Scale();
    ASSERT_EQ(op->GetTransform(&t, 1.0), 0);
    EXPECT_EQ(Column(t, 0).Magnitude(), c.length);
    // The z column has length c.length rather than its square, so the scale is applied after z is
    // derived.
    EXPECT_EQ(Column(t, 2).Magnitude(), c.length);  // z = x cross y without Axis3
    EXPECT_EQ(Origin(t), (DPoint3d{1, 1, 1}));
  }
  auto* nonUniform = ifc2x3::IfcCartesianTransformationOperator3DnonUniform::Create(m_model->design);
  nonUniform->LocalOrigin(NewPoint({0, 0, 0}));
  nonUniform->Scale3(3.0);  // Scale and Scale2 unset: 1
  ASSERT_EQ(nonUniform->GetTransform(&t, 1.0), 0);
  // Scale and Scale2 are unset, so columns 0 and 1 keep length 1, while Scale3 stretches only z.
  EXPECT_EQ(Column(t, 0).Magnitude(), 1.0);
  EXPECT_EQ(Column(t, 1).Magnitude(), 1.0);
  EXPECT_EQ(Column(t, 2).Magnitude(), 3.0);
}

// Every kind of operator takes its axes and scales as the schema derives them: a third axis (or z)
// first, the first axis made square to it, the second square to both (turned over where it is
// given against them: a mirror); the second and third scales are the first where unset. A 2D
// operator keeps z and scales it as x.
TEST_F(PlacementItems, OperatorsTakeTheirAxesAndScalesAsTheSchemaDerivesThem) {
  enum Kind { k3d, k3dNonUniform, k2d, k2dNonUniform };
  struct Case {
    const char* what;
    Kind kind;
    // An axis left empty is passed as nullptr to the setter below.
    std::vector<double> axis1, axis2, axis3;  // empty: unset
    // A zero scale means the setter is not called at all.
    double scale, scale2, scale3;             // 0: unset
    DVec3d x, y, z;                           // the columns expected
  } cases[] = {
      {"stretched along its first axis", k3dNonUniform, {}, {}, {}, 18, 1, 1, {18, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {"second and third scales unset", k3dNonUniform, {}, {}, {}, 2, 0, 0, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}},
      {"first scale unset", k3dNonUniform, {}, {}, {}, 0, 0, 3, {1, 0, 0}, {0, 1, 0}, {0, 0, 3}},
      {"turned and stretched",
       k3dNonUniform,
       {0, 1, 0},
       {-1, 0, 0},
       {0, 0, 1},
       18,
       1,
       1,
       {0, 18, 0},
       {-1, 0, 0},
       {0, 0, 1}},
      {"second axis askew", k3d, {1, 0, 0}, {1, 1, 0}, {}, 1, 0, 0, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {"first axis askew to the third", k3d, {1, 0, 1}, {}, {0, 0, 1}, 1, 0, 0, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {"second axis against the others: a mirror",
       k3d,
       {1, 0, 0},
       {0, -1, 0},
       {},
       2,
       0,
       0,
       {2, 0, 0},
       {0, -2, 0},
       {0, 0, 2}},
      {"third axis along x", k3d, {}, {}, {1, 0, 0}, 1, 0, 0, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
      {"2D turned", k2d, {0, 1}, {}, {}, 2, 0, 0, {0, 2, 0}, {-2, 0, 0}, {0, 0, 2}},
      {"2D from its second axis alone", k2d, {}, {0, -1}, {}, 1, 0, 0, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
      {"2D mirrored and stretched", k2dNonUniform, {1, 0}, {0, -1}, {}, 2, 3, 0, {2, 0, 0}, {0, -3, 0}, {0, 0, 2}},
      {"2D second scale unset", k2dNonUniform, {}, {}, {}, 2, 0, 0, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}},
  };
  // An empty ratio list leaves the axis unset instead of making a zero-length direction.
  const auto direction = [&](const std::vector<double>& ratios) {
    return ratios.empty() ? nullptr : NewDirection(ratios);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Transform t;
    // 2D operators get two-number points and directions, and no Axis3.
    const bool flat = c.kind == k2d || c.kind == k2dNonUniform;
    ifc2x3::IfcCartesianTransformationOperator* op = nullptr;
    if (c.kind == k3dNonUniform) {
      auto* made = ifc2x3::IfcCartesianTransformationOperator3DnonUniform::Create(m_model->design);
      // Scale2 and Scale3 exist only on the nonUniform subtypes, so they are set before op loses
      // its concrete type.
      if (c.scale2 != 0) made->Scale2(c.scale2);
      if (c.scale3 != 0) made->Scale3(c.scale3);
      op = made;
    } else if (c.kind == k3d) {
      op = ifc2x3::IfcCartesianTransformationOperator3D::Create(m_model->design);
    } else if (c.kind == k2dNonUniform) {
      auto* made = ifc2x3::IfcCartesianTransformationOperator2DnonUniform::Create(m_model->design);
      if (c.scale2 != 0) made->Scale2(c.scale2);
      op = made;
    } else {
      op = ifc2x3::IfcCartesianTransformationOperator2D::Create(m_model->design);
    }
    op->Axis1(direction(c.axis1));
    op->Axis2(direction(c.axis2));
    op->LocalOrigin(NewPoint(flat ? std::vector<double>{1, 2} : std::vector<double>{1, 2, 3}));
    if (c.scale != 0) op->Scale(c.scale);
    if (flat) {
      // rose_cast is needed because GetTransform and Axis3 are called on the concrete operator
      // kind, not on the common base op.
      ASSERT_EQ(rose_cast<ifc2x3::IfcCartesianTransformationOperator2D>(op)->GetTransform(&t, kScale), 0);
    } else {
      auto* solid = rose_cast<ifc2x3::IfcCartesianTransformationOperator3D>(op);
      solid->Axis3(direction(c.axis3));
      ASSERT_EQ(solid->GetTransform(&t, kScale), 0);
    }
    // LocalOrigin (1,2,3) times kScale gives the origin. A 2D origin has z = 0.
    EXPECT_EQ(Origin(t), (DPoint3d{kScale, 2 * kScale, flat ? 0.0 : 3 * kScale}));
    const DVec3d want[3] = {c.x, c.y, c.z};
    for (int i = 0; i < 3; ++i) {
      const DVec3d got = Column(t, i);
      // A tolerance of 1e-12 allows for rounding in the cross products and normalising, but not
      // for any wrong axis.
      EXPECT_NEAR(got.x, want[i].x, 1e-12) << "column " << i;
      EXPECT_NEAR(got.y, want[i].y, 1e-12) << "column " << i;
      EXPECT_NEAR(got.z, want[i].z, 1e-12) << "column " << i;
    }
  }
  // Axes that fall into one line leave the operator undefined: it is not read.
  auto* parallel = ifc2x3::IfcCartesianTransformationOperator3D::Create(m_model->design);
  parallel->LocalOrigin(NewPoint({0, 0, 0}));
  // Axis1 (0,0,1) lies along the default third axis z, so the first axis cannot be made square to
  // it.
  parallel->Axis1(NewDirection({0, 0, 1}));
  Transform t;
  EXPECT_EQ(parallel->GetTransform(&t, kScale), 32768);
}

TEST_F(PlacementItems, VectorsKeepTheirLengthInFileUnits) {
  auto* vector = ifc2x3::IfcVector::Create(m_model->design);
  const DVec3d zero{0, 0, 0};
  // A zero vector still gets the orientation (1,0,0) and a magnitude of 0.
  ASSERT_EQ(vector->SetFromVector(&zero, 3), 0);
  DPoint3d d;
  vector->Orientation()->GetDirection3d(&d);
  EXPECT_EQ(d, (DPoint3d{1, 0, 0}));
  EXPECT_EQ(vector->Magnitude(), 0.0);
  const DVec3d v{0, 30000, 40000};
  // The host vector (0,30000,40000) has length 50000, which is 5 in file units at the fixture's
  // scale of 10000.
  ASSERT_EQ(vector->SetFromVector(&v, 3), 0);
  EXPECT_EQ(vector->Magnitude(), 5.0);
  DVec3d back;
  // GetVector returns file units, so the result is (0,3,4) rather than the host lengths.
  ASSERT_EQ(vector->GetVector(&back), 0);
  EXPECT_NEAR(back.y, 3.0, 1e-15);
  EXPECT_NEAR(back.z, 4.0, 1e-15);
  // A null input vector gives 32768.
  EXPECT_EQ(vector->SetFromVector(nullptr, 3), 32768);
}

TEST_F(PlacementItems, RoundingTouchesOneToThreeNumbersAndIsStable) {
  auto* point = NewPoint({1.23456789, -2.5000004, 7});
  // A point with four coordinates is left unrounded, because rounding only touches items with one
  // to three numbers.
  auto* four = NewPoint({1.23456789, 1, 1, 1});
  auto* direction = NewDirection({0.123456789, 0, 1});
  auto* vector = ifc2x3::IfcVector::Create(m_model->design);
  vector->Magnitude(9.87654321);
  // The second pass checks that rounding values that are already rounded changes nothing.
  for (int pass = 0; pass < 2; ++pass) {
    for (ifc2x3::IfcRepresentationItem* item :
         std::vector<ifc2x3::IfcRepresentationItem*>{point, four, direction, vector})
      EXPECT_EQ(item->Round(6), 0);
    EXPECT_EQ(point->Coordinates()[0], 1.234568);
    // The value -2.5000004 rounds to -2.5 at 6 decimals.
    EXPECT_EQ(point->Coordinates()[1], -2.5);
    EXPECT_EQ(four->Coordinates()[0], 1.23456789);
    EXPECT_EQ(direction->DirectionRatios()[0], 0.12345679);  // two more decimals
    EXPECT_EQ(vector->Magnitude(), 9.876543);
  }
}

TEST_F(PlacementItems, HashKeysAndDuplicates) {
  auto* a = NewPoint({1, 2, 3});
  auto* b = NewPoint({1, 2, 3});
  auto* flat = NewPoint({1, 2});
  auto* direction = NewDirection({1, 2, 3});
  IfcHashKey ka, kb, kf;
  ASSERT_EQ(a->GetHashKey(&ka), 0);
  ASSERT_EQ(b->GetHashKey(&kb), 0);
  ASSERT_EQ(flat->GetHashKey(&kf), 0);
  // Equal coordinates give equal keys in both words.
  EXPECT_EQ(ka.word[0], kb.word[0]);
  EXPECT_EQ(ka.word[1], kb.word[1]);
  // A 2D point must not produce the same two words as its 3D counterpart.
  EXPECT_NE(ka.word[0] == kf.word[0] && ka.word[1] == kf.word[1], true);
  EXPECT_TRUE(a->IsDuplicateOf(b));
  EXPECT_FALSE(a->IsDuplicateOf(flat));
  // A direction with the same numbers as a point is not a duplicate of it, because the entity
  // types differ.
  EXPECT_FALSE(a->IsDuplicateOf(direction));
  EXPECT_TRUE(direction->IsDuplicateOf(NewDirection({1, 2, 3})));
  // A null key pointer gives 32768.
  EXPECT_EQ(a->GetHashKey(nullptr), 32768);

  auto* v1 = ifc2x3::IfcVector::Create(m_model->design);
  auto* v2 = ifc2x3::IfcVector::Create(m_model->design);
  for (auto* v : {v1, v2}) {
    v->Orientation(direction);
    v->Magnitude(-1e300);  // a key word all the same, not an undefined conversion
  }
  IfcHashKey k1, k2;
  ASSERT_EQ(v1->GetHashKey(&k1), 0);
  ASSERT_EQ(v2->GetHashKey(&k2), 0);
  EXPECT_EQ(k1.word[0], k2.word[0]);
  // Both vectors share one orientation and have the same huge negative magnitude, so their keys
  // and duplicate check agree.
  EXPECT_TRUE(v1->IsDuplicateOf(v2));
}
