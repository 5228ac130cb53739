// Boolean results and half-spaces: half-spaces written from planes, roof
// polygons and clip features, and boolean results read back as bodies, clip
// planes, clip features and clipped extrusions.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <hsa/core/cvx.h>
#include <hsa/core/model.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <hsa/geom/lines.h>
#include <hsa/geom/recipegen.h>
#include <hsa/port/text.h>
#include <hsa/testing/owned.h>

#include "engine/ClipFeatures.h"
#include "engine/SweepDescriptor.h"
#include "entities/FreeFunctions.h"
#include "ifc2x3/IfcAxis2Placement.h"
#include "ifc2x3/IfcAxis2Placement2D.h"
#include "ifc2x3/IfcAxis2Placement3D.h"
#include "ifc2x3/IfcBooleanClippingResult.h"
#include "ifc2x3/IfcBooleanOperand.h"
#include "ifc2x3/IfcBooleanResult.h"
#include "ifc2x3/IfcBoxedHalfSpace.h"
#include "ifc2x3/IfcBuildingElementProxy.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcCircle.h"
#include "ifc2x3/IfcCompositeCurve.h"
#include "ifc2x3/IfcCompositeCurveSegment.h"
#include "ifc2x3/IfcExtrudedAreaSolid.h"
#include "ifc2x3/IfcFacetedBrep.h"
#include "ifc2x3/IfcHalfSpaceSolid.h"
#include "ifc2x3/IfcOpeningElement.h"
#include "ifc2x3/IfcPlane.h"
#include "ifc2x3/IfcPolygonalBoundedHalfSpace.h"
#include "ifc2x3/IfcPolyline.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcShapeRepresentation.h"
#include "ifc2x3/IfcTrimmedCurve.h"
#include "ifc2x3/IfcTrimmingSelect.h"
#include "ifc2x3/IfcWall.h"
#include "ifccheck_gtest.h"
#include "testing/FormDesign.h"
#include "testing/Instances.h"
#include "testing/ModelFixture.h"
#include "testing/Shapes.h"

using namespace ifc2x3;
using hsa::testing::Owned;
using tarquen::testing::Block;
using tarquen::testing::BrepVolume;
using tarquen::testing::ModelFixture;

namespace {

constexpr double kScale = tarquen::testing::UORS_PER_METRE;

class BooleanResults : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    if (IsSkipped()) return;
    LoadDesign();
    OpenAsCurrent("boolean");
  }

  // A point of the plane, as the file gives it.
  IfcCartesianPoint* Point2(double x, double y) {
    auto* p = IfcCartesianPoint::Create(Design());
    auto coordinates = p->init_Coordinates();
    coordinates.push_back(x);
    coordinates.push_back(y);
    return p;
  }
  // The arc of the circle about (x, y) from `from` to `to`, trimmed by parameters in the file's angle
  // unit, counter-clockwise.
  IfcTrimmedCurve* Arc(double x, double y, double radius, double from, double to) {
    auto* circle = IfcCircle::Create(Design());
    auto* centre = IfcAxis2Placement2D::Create(Design());
    centre->Location(Point2(x, y));
    IfcAxis2Placement position = IfcAxis2Placement::Create(Design());
    position._IfcAxis2Placement2D(centre);
    circle->Position(position);
    circle->Radius(radius);
    auto* arc = IfcTrimmedCurve::Create(Design());
    arc->BasisCurve(circle);
    for (auto [trims, angle] : {std::pair{arc->init_Trim1(), from}, std::pair{arc->init_Trim2(), to}}) {
      IfcTrimmingSelect trim = IfcTrimmingSelect::Create(Design());
      trim._IfcParameterValue(angle);
      trims.push_back(trim);
    }
    arc->SenseAgreement(ROSE_TRUE);
    arc->MasterRepresentation(IfcTrimmingPreference_PARAMETER);
    return arc;
  }

  IfcBooleanOperand Operand(RoseObject* item) {
    IfcBooleanOperand operand = IfcBooleanOperand::Create(Design());
    if (auto* result = rose_cast<IfcBooleanResult>(item))
      operand._IfcBooleanResult(result);
    else if (auto* halfSpace = rose_cast<IfcHalfSpaceSolid>(item))
      operand._IfcHalfSpaceSolid(halfSpace);
    else
      operand._IfcSolidModel(rose_cast<IfcSolidModel>(item));
    return operand;
  }

  IfcBooleanResult* Result(IfcBooleanOperator op, RoseObject* first, RoseObject* second) {
    IfcBooleanResult* result = op == IfcBooleanOperator_DIFFERENCE ? IfcBooleanClippingResult::Create(Design())
                                                                   : IfcBooleanResult::Create(Design());
    result->Operator(op);
    if (first) result->FirstOperand(Operand(first));
    if (second) result->SecondOperand(Operand(second));
    return result;
  }

  IfcHalfSpaceSolid* PlaneHalfSpace(const DPoint3d& origin, DVec3d normal) {
    normal.Normalize();
    const vnplane plane{origin, normal};
    auto* halfSpace = IfcHalfSpaceSolid::Create(Design());
    EXPECT_EQ(halfSpace->SetFromPlane(&plane), 0);
    return halfSpace;
  }

  // A roof polygon over the block 0..x by 0..y, rising by rise along x from height.
  IfcPolygonalBoundedHalfSpace* RoofHalfSpace(double x, double y, double height, double rise) {
    const DPoint3d corners[] = {{0, 0, height}, {x, 0, height + rise}, {x, y, height + rise}, {0, y, height}};
    PolyList roof;
    EXPECT_EQ(hsaVNPolyList_construct(roof.Out(), corners, 4), 0);
    auto* halfSpace = IfcPolygonalBoundedHalfSpace::Create(Design());
    const DVec3d up{0, 0, 1};
    EXPECT_EQ(halfSpace->SetFromClipRoof(roof, &up), 0);
    return halfSpace;
  }
};

// The boundary's points in its placement's frame.
std::vector<DPoint3d> BoundaryPoints(IfcPolygonalBoundedHalfSpace* halfSpace) {
  std::vector<DPoint3d> out;
  auto* polyline = halfSpace->PolygonalBoundary<IfcPolyline>();
  if (!polyline) return out;
  const auto points = polyline->Points();
  for (size_t i = 0; i < points.size(); ++i) {
    DPoint3d p{};
    points[i]->GetScaledPoint3d(&p, kScale);
    EXPECT_EQ(points[i]->Coordinates().size(), 2u) << "boundary point " << i;
    out.push_back(p);
  }
  return out;
}

}  // namespace

TEST_F(BooleanResults, HalfSpacesKeepTheHostSideOfTheirPlane) {
  // A clip plane keeps the side its normal points to; written with agreement,
  // it reads back as the same plane.
  const DPoint3d origin{10000, 20000, 30000};
  DVec3d normal{0, -1, 2};
  normal.Normalize();
  IfcHalfSpaceSolid* halfSpace = PlaneHalfSpace(origin, normal);
  EXPECT_EQ(halfSpace->AgreementFlag(), ROSE_TRUE);
  ASSERT_NE(halfSpace->BaseSurface<IfcPlane>(), nullptr);
  vnplane back{};
  ASSERT_EQ(halfSpace->GetPlane(&back, kScale), 0);
  EXPECT_NEAR(back.normal.x * normal.x + back.normal.y * normal.y + back.normal.z * normal.z, 1.0, 1e-12);
  const DVec3d offset{back.origin.x - origin.x, back.origin.y - origin.y, back.origin.z - origin.z};
  EXPECT_NEAR(offset.x * normal.x + offset.y * normal.y + offset.z * normal.z, 0.0, 1e-6);

  // Disagreement turns the plane round on reading.
  halfSpace->AgreementFlag(ROSE_FALSE);
  ASSERT_EQ(halfSpace->GetPlane(&back, kScale), 0);
  EXPECT_NEAR(back.normal.z, -normal.z, 1e-12);

  EXPECT_EQ(IfcHalfSpaceSolid::Create(Design())->SetFromPlane(nullptr), 32768);
  EXPECT_EQ(IfcHalfSpaceSolid::Create(Design())->GetPlane(&back, kScale), 32768);
  EXPECT_EQ(halfSpace->GetPlane(nullptr, kScale), 32768);
}

TEST_F(BooleanResults, AgreementFlagsOfEachClipKind) {
  BrepList tool;
  const DPoint3d corners[] = {{0, 0, 30000}, {50000, 0, 30000}, {50000, 2000, 30000}, {0, 2000, 30000}};
  PolyList outline;
  ASSERT_EQ(hsaVNPolyList_construct(outline.Out(), corners, 4), 0);
  ASSERT_EQ(hsaVNBrepList_constructFromPolyList(tool.Out(), outline.Address()), 0);
  Owned<hsaVNFeature_free> feature(hsaVNFeature_construct(-100015));
  const DVec3d up{0, 0, 1e8};
  hsaVNFeature_setDirection(feature, &up);
  ASSERT_EQ(hsaVNFeature_setToolGeom(feature, tool), 0);
  auto* fromFeature = IfcPolygonalBoundedHalfSpace::Create(Design());

  const struct {
    const char* clip;
    IfcHalfSpaceSolid* halfSpace;
    VNTarquenResult result;
    uint8_t agreement;
  } cases[] = {
      {"clip plane", PlaneHalfSpace({0, 0, 30000}, {0, 0, 1}), 0, ROSE_TRUE},
      {"roof clip", RoofHalfSpace(50000, 2000, 30000, 10000), 0, ROSE_FALSE},
      {"clip feature", fromFeature, fromFeature->SetFromClipFeature(feature), ROSE_FALSE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clip);
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(c.halfSpace->AgreementFlag(), c.agreement);
    EXPECT_NE(c.halfSpace->BaseSurface<IfcPlane>(), nullptr);
  }
  // The feature's outline lies flat in the frame at its first vertex, z up.
  const std::vector<DPoint3d> points = BoundaryPoints(fromFeature);
  ASSERT_EQ(points.size(), 5u);  // closed
  EXPECT_NEAR(points[2].x, 50000.0, 1e-6);
  EXPECT_NEAR(points[2].y, 2000.0, 1e-6);

  const DVec3d direction{0, 0, 1};
  EXPECT_EQ(IfcPolygonalBoundedHalfSpace::Create(Design())->SetFromClipRoof(nullptr, &direction), 32768);
  EXPECT_EQ(IfcPolygonalBoundedHalfSpace::Create(Design())->SetFromClipFeature(nullptr), 32768);
}

TEST_F(BooleanResults, ATiltedRoofIsHeldInTheFrameOfItsLowestVertex) {
  // A roof sloping up along x seen from a clip direction tilted towards -x:
  // the lowest vertex along the direction is a high corner of the roof.
  const DPoint3d corners[] = {{0, 0, 30000}, {50000, 0, 40000}, {50000, 20000, 40000}, {0, 20000, 30000}};
  PolyList roof;
  ASSERT_EQ(hsaVNPolyList_construct(roof.Out(), corners, 4), 0);
  DVec3d direction{-1, 0, 1};
  direction.Normalize();
  auto* halfSpace = IfcPolygonalBoundedHalfSpace::Create(Design());
  ASSERT_EQ(halfSpace->SetFromClipRoof(roof, &direction), 0);
  // The caller's polygons are left as they were.
  DPoint3d first{};
  hsaVNPoly_getPoints(hsaVNPolyList_getPoly(roof, 0), &first, 1);
  EXPECT_EQ(first.z, 30000.0);

  ASSERT_NE(halfSpace->Position(), nullptr);
  Transform frame;
  ASSERT_EQ(halfSpace->Position()->GetTransform(&frame, kScale), 0);
  const DPoint3d origin{frame.form3d[0][3], frame.form3d[1][3], frame.form3d[2][3]};
  // Lowest along the direction: the smallest (z - x) / sqrt 2, the corner (50000, 0, 40000) first.
  EXPECT_NEAR(origin.x, 50000.0, 1e-6);
  EXPECT_NEAR(origin.y, 0.0, 1e-6);
  EXPECT_NEAR(origin.z, 40000.0, 1e-6);
  const DVec3d z{frame.form3d[0][2], frame.form3d[1][2], frame.form3d[2][2]};
  EXPECT_NEAR(z.x, direction.x, 1e-12);
  EXPECT_NEAR(z.z, direction.z, 1e-12);
  // Every corner is the boundary point placed by the frame, moved along the direction.
  const std::vector<DPoint3d> points = BoundaryPoints(halfSpace);
  ASSERT_EQ(points.size(), 5u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const DPoint3d placed = frame.Multiply(DPoint3d{points[i].x, points[i].y, 0.0});
    const DVec3d gap{corners[i].x - placed.x, corners[i].y - placed.y, corners[i].z - placed.z};
    const double along = gap.x * direction.x + gap.y * direction.y + gap.z * direction.z;
    EXPECT_NEAR(gap.x - along * direction.x, 0.0, 1e-6);
    EXPECT_NEAR(gap.y - along * direction.y, 0.0, 1e-6);
    EXPECT_NEAR(gap.z - along * direction.z, 0.0, 1e-6);
    EXPECT_GE(along, -1e-6);
  }
  // The base plane is the roof's own.
  vnplane base{};
  ASSERT_EQ(halfSpace->BaseSurface<IfcPlane>()->GetPlane(&base, kScale), 0);
  EXPECT_NEAR(base.normal.x * 50000.0 + base.normal.z * 10000.0, 0.0, 1e-6);
}

TEST_F(BooleanResults, ExtremeVerticesAlongADirection) {
  const DPoint3d square[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  PolyList polygon;
  ASSERT_EQ(hsaVNPolyList_construct(polygon.Out(), square, 4), 0);
  vnpoly* p = hsaVNPolyList_getPoly(polygon, 0);
  const struct {
    const char* what;
    DVec3d direction;
    DPoint3d lowest, highest;
  } cases[] = {
      {"along x: ties keep the first vertex", {1, 0, 0}, {0, 0, 0}, {10, 0, 0}},
      {"along the diagonal", {1, 1, 0}, {0, 0, 0}, {10, 10, 0}},
      {"against y", {0, -1, 0}, {10, 10, 0}, {0, 0, 0}},
      {"square to the polygon: all equal, the first wins", {0, 0, 1}, {0, 0, 0}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DPoint3d lowest{-1, -1, -1}, highest{-1, -1, -1};
    ASSERT_EQ(PolyExtremesAlongDirection(p, &c.direction, &lowest, &highest), 0);
    EXPECT_EQ(lowest.x, c.lowest.x);
    EXPECT_EQ(lowest.y, c.lowest.y);
    EXPECT_EQ(highest.x, c.highest.x);
    EXPECT_EQ(highest.y, c.highest.y);
  }
  const DVec3d x{1, 0, 0};
  EXPECT_EQ(PolyExtremesAlongDirection(p, &x, nullptr, nullptr), 0);
  EXPECT_EQ(PolyExtremesAlongDirection(nullptr, &x, nullptr, nullptr), 32768);
}

TEST_F(BooleanResults, BodiesOfBooleanResults) {
  // Two 1 m cubes overlapping by half.
  constexpr double kCube = 1e12;
  const struct {
    const char* what;
    IfcBooleanOperator op;
    int first, second;  // 0 none, 1 cube, 2 moved cube, 3 half-space
    VNTarquenResult result;
    double volume;
    double share = 1e-6;  // of the cube the volume may miss by
  } cases[] = {
      {"union of two extrusions", IfcBooleanOperator_UNION, 1, 2, 0, 1.5 * kCube},
      {"intersection", IfcBooleanOperator_INTERSECTION, 1, 2, 0, 0.5 * kCube},
      {"difference", IfcBooleanOperator_DIFFERENCE, 1, 2, 0, 0.5 * kCube},
      {"a half-space second operand of a difference cuts the first body", IfcBooleanOperator_DIFFERENCE, 1, 3, 0,
       0.5 * kCube},
      {"a bounded half-space cuts within its boundary", IfcBooleanOperator_DIFFERENCE, 1, 4, 0, 0.75 * kCube},
      {"a half-space united with a body is no body", IfcBooleanOperator_UNION, 1, 3, 32768, 0},
      {"a half-space first operand has no body", IfcBooleanOperator_DIFFERENCE, 3, 1, 32768, 0},
      {"a missing operand", IfcBooleanOperator_UNION, 1, 0, 32768, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto operand = [&](int kind) -> RoseObject* {
      switch (kind) {
        case 1:
          return Block(10000, 10000, 10000);
        case 2:
          return Block(10000, 10000, 10000, {5000, 0, 0});
        case 3:
          return PlaneHalfSpace({0, 0, 5000}, {0, 0, 1});
        case 4:  // above 5000, over the half of the cube with x below 5000
          return RoofHalfSpace(5000, 10000, 5000, 0);
        default:
          return nullptr;
      }
    };
    IfcBooleanResult* result = Result(c.op, operand(c.first), operand(c.second));
    BrepList breps;
    EXPECT_EQ(result->GetBrepList(breps.Out(), kScale, 1.0), c.result);
    if (c.result != 0) {
      EXPECT_EQ(breps.get(), nullptr);
      continue;
    }
    ASSERT_NE(breps.get(), nullptr);
    EXPECT_NEAR(BrepVolume(breps), c.volume, c.share * kCube);
  }
  // A nested result is evaluated first.
  IfcBooleanResult* inner =
      Result(IfcBooleanOperator_UNION, Block(10000, 10000, 10000), Block(10000, 10000, 10000, {10000, 0, 0}));
  IfcBooleanResult* outer = Result(IfcBooleanOperator_DIFFERENCE, inner, Block(5000, 10000, 10000, {15000, 0, 0}));
  BrepList breps;
  ASSERT_EQ(outer->GetBrepList(breps.Out(), kScale, 1.0), 0);
  EXPECT_NEAR(BrepVolume(breps), 1.5 * kCube, 1e-6 * kCube);
}

TEST_F(BooleanResults, ClippedExtrusionsReadBackWithTheirPlanes) {
  // Two plane clips over a wall 5 m x 0.2 m x 3 m: the first clip outermost.
  IfcExtrudedAreaSolid* wall = Block(50000, 2000, 30000);
  IfcHalfSpaceSolid* top = PlaneHalfSpace({0, 0, 25000}, {0, 0, -1});
  IfcHalfSpaceSolid* end = PlaneHalfSpace({40000, 0, 0}, {-1, 0, 0});
  IfcBooleanResult* inner = Result(IfcBooleanOperator_DIFFERENCE, wall, end);
  IfcBooleanResult* outer = Result(IfcBooleanOperator_DIFFERENCE, inner, top);

  double depth = -1.0;
  Transform placement;
  BrepList profile;
  DVec3d direction{};
  FeatureList features;
  PlaneList planes;
  ASSERT_EQ(outer->GetClippedExtrusion(&depth, &placement, profile.Out(), &direction, kScale, 1.0, features.Out(),
                                       planes.Out()),
            0);
  EXPECT_NEAR(depth, 30000.0, 1e-6);
  EXPECT_NEAR(direction.z, 1.0, 1e-12);
  ASSERT_NE(profile.get(), nullptr);
  EXPECT_EQ(features.get(), nullptr);
  ASSERT_EQ(hsaVNPlaneList_getCount(planes), 2);
  // Innermost clip first.
  EXPECT_NEAR(hsaVNPlaneList_getPlane(planes, 0)->normal.x, -1.0, 1e-12);
  EXPECT_NEAR(hsaVNPlaneList_getPlane(planes, 1)->normal.z, -1.0, 1e-12);
  EXPECT_NEAR(hsaVNPlaneList_getPlane(planes, 1)->origin.z, 25000.0, 1e-6);

  // Other operators are no clipping: no planes, and their reading fails.
  PlaneList none;
  EXPECT_EQ(Result(IfcBooleanOperator_UNION, wall, top)->GetClipPlanes(none.Out(), kScale), 32768);
  EXPECT_EQ(none.get(), nullptr);
  // Without a first operand nothing is touched.
  depth = 7.0;
  EXPECT_EQ(Result(IfcBooleanOperator_DIFFERENCE, nullptr, top)
                ->GetClippedExtrusion(&depth, nullptr, nullptr, nullptr, kScale, 1.0, nullptr, nullptr),
            32768);
  EXPECT_EQ(depth, 7.0);
}

// Every operand of a chain acts on the recipe read back from it: a solid second operand as a
// feature whose tool is its body (cut out, added or kept as the operator says), a boxed
// half-space by its plane; the product's recipes have the volume of the evaluated result.
TEST_F(BooleanResults, SolidOperandsActOnTheRecipeAsFeatures) {
  constexpr double kCube = 1e12;  // 1 m cubes, overlapping by half
  const auto product = [&](IfcRepresentationItem* item) {
    auto* representation = IfcShapeRepresentation::Create(Design());
    representation->RepresentationIdentifier("Body");
    representation->RepresentationType("CSG");
    representation->init_Items().push_back(item);
    auto* shape = IfcProductDefinitionShape::Create(Design());
    shape->init_Representations().push_back(representation);
    return ShowOnProduct(shape);
  };
  auto* boxed = IfcBoxedHalfSpace::Create(Design());
  boxed->BaseSurface(PlaneHalfSpace({0, 0, 5000}, {0, 0, 1})->BaseSurface());
  boxed->AgreementFlag(ROSE_TRUE);
  const struct {
    const char* what;
    IfcBooleanOperator op;
    RoseObject* second;
    int mode;  // of the feature, 0 for a plane
    double volume;
  } cases[] = {
      {"a solid cut out", IfcBooleanOperator_DIFFERENCE, Block(10000, 10000, 10000, {5000, 0, 0}), 2, 0.5 * kCube},
      {"a solid added", IfcBooleanOperator_UNION, Block(10000, 10000, 10000, {5000, 0, 0}), 1, 1.5 * kCube},
      {"a solid kept", IfcBooleanOperator_INTERSECTION, Block(10000, 10000, 10000, {5000, 0, 0}), 3, 0.5 * kCube},
      {"a boxed half-space by its plane", IfcBooleanOperator_DIFFERENCE, boxed, 0, 0.5 * kCube},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    IfcBooleanResult* result = Result(c.op, Block(10000, 10000, 10000), c.second);
    double depth = 0.0;
    BrepList profile;
    FeatureList features;
    PlaneList planes;
    ASSERT_EQ(
        result->GetClippedExtrusion(&depth, nullptr, profile.Out(), nullptr, kScale, 1.0, features.Out(), planes.Out()),
        0);
    EXPECT_NEAR(depth, 10000.0, 1e-6);
    EXPECT_EQ(hsaVNPlaneList_getCount(planes), c.mode == 0 ? 1 : 0);
    vnfeature* feature = hsaVNFeatureList_getFeature(features, 0);
    EXPECT_EQ(feature != nullptr, c.mode != 0);
    if (feature) {
      EXPECT_EQ(hsaVNFeature_getMode(feature), c.mode);
      EXPECT_FALSE(IfcOpeningElement::IsOpeningFeature(feature, nullptr)) << "a cut, never an opening";
      BrepList tool;
      ASSERT_EQ(hsaVNFeature_getToolGeom(feature, tool.Out()), 0);
      EXPECT_NEAR(BrepVolume(tool), kCube, 1e-6 * kCube);
    }
    RecipeList recipes;
    ASSERT_EQ(product(result)->GetFormRecipes(recipes.Out(), kScale, 1.0), 0);
    BrepList body;
    ASSERT_EQ(hsaVNFormRecipeList_getBrepList(recipes, body.Out()), 0);
    EXPECT_NEAR(BrepVolume(body), c.volume, 1e-6 * kCube);
  }

  // A chain that starts from another solid is no recipe: the product comes in as the evaluated
  // body, its half-spaces applied.
  IfcRepresentationItem* faceted = nullptr;
  {
    BrepList cube;
    const DRange3d range{{0, 0, 0}, {10000, 10000, 10000}};
    ASSERT_EQ(hsaVNBrepList_constructSlab(cube.Out(), &range), 0);
    auto* holder = IfcShapeRepresentation::Create(Design());
    ASSERT_EQ(holder->SetBodyFromBreps(cube, 1.0, 0.0, hsaModelRef_getActive()), 0);
    faceted = holder->Items()[0];
  }
  IfcBooleanResult* fromFaceted =
      Result(IfcBooleanOperator_DIFFERENCE, faceted, PlaneHalfSpace({0, 0, 2500}, {0, 0, 1}));
  double depth = 0.0;
  PlaneList planes;
  EXPECT_EQ(fromFaceted->GetClippedExtrusion(&depth, nullptr, nullptr, nullptr, kScale, 1.0, nullptr, planes.Out()),
            32768);
  IfcProduct* evaluated = product(fromFaceted);
  RecipeList none;
  EXPECT_EQ(evaluated->GetFormRecipes(none.Out(), kScale, 1.0), 32768);
  BrepList body;
  ASSERT_EQ(evaluated->GetBodyBrepList(body.Out(), kScale, 1.0, true, nullptr, nullptr), 0);
  EXPECT_NEAR(BrepVolume(body), 0.75 * kCube, 1e-6 * kCube);
}

// A bounded half-space's clip reaches through the extrusion it cuts, no farther: a reach of
// thousands of times the body leaves the cut to a tolerance of that size.
TEST_F(BooleanResults, ClipsReachThroughTheirExtrusionOnly) {
  IfcBooleanResult* clipped =
      Result(IfcBooleanOperator_DIFFERENCE, Block(50000, 2000, 40000), RoofHalfSpace(50000, 2000, 30000, 8000));
  double depth = 0.0;
  BrepList profile;
  FeatureList features;
  ASSERT_EQ(clipped->GetClippedExtrusion(&depth, nullptr, profile.Out(), nullptr, kScale, 1.0, features.Out(), nullptr),
            0);
  vnfeature* feature = hsaVNFeatureList_getFeature(features, 0);
  ASSERT_NE(feature, nullptr);
  DVec3d direction{};
  ASSERT_EQ(hsaVNFeature_getDirection(feature, &direction), 0);
  // Up from the roof to above the 4 m top, by a margin of the body's size.
  EXPECT_GT(direction.z, 10000.0);
  EXPECT_LT(direction.z, 11000.0);
}

TEST_F(BooleanResults, ChainsThatNeverEndAreRefused) {
  // A result that is its own first operand, and a chain deeper than any wall's.
  IfcHalfSpaceSolid* clip = PlaneHalfSpace({0, 0, 25000}, {0, 0, -1});
  IfcBooleanResult* own = Result(IfcBooleanOperator_DIFFERENCE, nullptr, clip);
  own->FirstOperand(Operand(own));
  IfcBooleanResult* deep = Result(IfcBooleanOperator_DIFFERENCE, Block(10000, 10000, 10000), clip);
  for (int i = 0; i < 100000; ++i) deep = Result(IfcBooleanOperator_DIFFERENCE, deep, clip);

  for (IfcBooleanResult* result : {own, deep}) {
    SCOPED_TRACE(result == own ? "its own operand" : "100,000 deep");
    BrepList breps;
    EXPECT_EQ(result->GetBrepList(breps.Out(), kScale, 1.0), 32768);
    EXPECT_EQ(breps.get(), nullptr);
    PlaneList planes;
    EXPECT_EQ(result->GetClipPlanes(planes.Out(), kScale), 32768);
    EXPECT_EQ(planes.get(), nullptr);
    FeatureList features;
    EXPECT_EQ(result->GetClipFeatures(features.Out(), kScale, 1.0), 32768);
    EXPECT_EQ(features.get(), nullptr);
    double depth = 0.0;
    EXPECT_EQ(result->GetClippedExtrusion(&depth, nullptr, nullptr, nullptr, kScale, 1.0, nullptr, nullptr), 32768);
  }

  // The limit is 256 results in a chain.
  for (const auto& [length, expected] : {std::pair{256, 0}, std::pair{257, 32768}}) {
    SCOPED_TRACE(length);
    IfcBooleanResult* chain = Result(IfcBooleanOperator_DIFFERENCE, Block(10000, 10000, 10000), clip);
    for (int i = 1; i < length; ++i) chain = Result(IfcBooleanOperator_DIFFERENCE, chain, clip);
    PlaneList planes;
    EXPECT_EQ(chain->GetClipPlanes(planes.Out(), kScale), expected);
    EXPECT_EQ(hsaVNPlaneList_getCount(planes), expected == 0 ? length : 0);
  }
}

TEST_F(BooleanResults, WrittenClippingChainIsValidAndMeshed) {
  auto* shape = IfcProductDefinitionShape::Create(Design());
  shape->init_Representations();
  ShowOnProduct(shape);
  IfcBooleanResult* roofed =
      Result(IfcBooleanOperator_DIFFERENCE, Block(50000, 2000, 40000), RoofHalfSpace(50000, 2000, 30000, 8000));
  IfcBooleanResult* clipped = Result(IfcBooleanOperator_DIFFERENCE, roofed, PlaneHalfSpace({40000, 0, 0}, {-1, 0, 0}));
  IfcShapeRepresentation* body = shape->GetOrAddShapeRepresentation("Body", "Clipping");
  ASSERT_NE(body, nullptr);
  body->init_Items().push_back(clipped);
  ASSERT_EQ(VNTarquenModel_save(m_model), 0);
  const std::string path = (m_scratch->Path() / "boolean.ifc").string();
  const hsa::testing::IfcFileReport report = hsa::testing::ExpectValidIfcFile(path, "IFC2X3");
  if (report.webIfc.available) {
    EXPECT_EQ(report.webIfc.productsWithMesh, 1) << report.webIfc.output;
  }
  std::ifstream file(path);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  for (const char* expected :
       {"IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.,", "IFCPOLYGONALBOUNDEDHALFSPACE(", "IFCHALFSPACESOLID(", "'Clipping'"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
}

TEST_F(BooleanResults, ABoundedHalfSpaceReadsBackAsAClipFeature) {
  // A roof rising 0.8 m over 5 m from 3 m, read back from its difference.
  IfcPolygonalBoundedHalfSpace* roof = RoofHalfSpace(50000, 2000, 30000, 8000);
  IfcBooleanResult* clipped = Result(IfcBooleanOperator_DIFFERENCE, Block(50000, 2000, 40000), roof);
  PlaneList planes;
  EXPECT_EQ(clipped->GetClipPlanes(planes.Out(), kScale), 0);
  EXPECT_EQ(hsaVNPlaneList_getCount(planes), 0);

  // A composite curve of the same polygon as boundary: no thickening either.
  auto* segment = IfcCompositeCurveSegment::Create(Design());
  segment->Transition(IfcTransitionCode_CONTINUOUS);
  segment->SameSense(ROSE_TRUE);
  segment->ParentCurve(roof->PolygonalBoundary());
  auto* composite = IfcCompositeCurve::Create(Design());
  composite->init_Segments().push_back(segment);
  composite->SelfIntersect(ROSE_FALSE);
  auto* roofByCurve = IfcPolygonalBoundedHalfSpace::Create(Design());
  roofByCurve->BaseSurface(roof->BaseSurface());
  roofByCurve->AgreementFlag(ROSE_FALSE);
  roofByCurve->Position(roof->Position());
  roofByCurve->PolygonalBoundary(composite);

  const struct {
    const char* boundary;
    IfcBooleanResult* result;
    double highX, highY;  // of the tool
  } cases[] = {
      // The boundary's own points: clips of a chain meet where the file has them meet.
      {"polyline", clipped, 50000.0, 2000.0},
      {"composite curve", Result(IfcBooleanOperator_DIFFERENCE, Block(50000, 2000, 40000), roofByCurve), 50000.0,
       2000.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.boundary);
    FeatureList features;
    ASSERT_EQ(c.result->GetClipFeatures(features.Out(), kScale, 1.0), 0);
    ASSERT_EQ(hsaVNFeatureList_getFeature(features, 1), nullptr);
    vnfeature* feature = hsaVNFeatureList_getFeature(features, 0);
    ASSERT_NE(feature, nullptr);
    wchar_t name[64] = {};
    ASSERT_EQ(hsaVNFeature_getName(feature, name, 64), 0);
    EXPECT_EQ(std::wstring(name), L"IfcArbitraryClipElement");
    EXPECT_EQ(hsaVNFeature_getTypeId(feature), -100015);
    EXPECT_EQ(hsaVNFeature_getMode(feature), 2);
    EXPECT_EQ(hsaVNFeature_getSweep(feature), 2);
    // The tool sweeps up, away from the material kept below the roof.
    DVec3d direction{};
    ASSERT_EQ(hsaVNFeature_getDirection(feature, &direction), 0);
    EXPECT_NEAR(direction.x, 0.0, 1e-6);
    EXPECT_NEAR(direction.z, 1e8, 1e-6);
    BrepList tool;
    ASSERT_EQ(hsaVNFeature_getToolGeom(feature, tool.Out()), 0);
    ASSERT_EQ(hsaVNBrepList_getCount(tool), 1);
    // A sheet, swept by the host: a solid tool would cut as it stands.
    EXPECT_EQ(hsaVNBrep_getType(hsaVNBrepList_getBrep(tool, 0)), 2);
    DRange3d range;
    ASSERT_EQ(hsaVNBrepList_getRange(tool, &range), 0);
    // On the roof: from 3 m at x = 0 to 3.8 m at the far end, in the world.
    EXPECT_NEAR(range.low.x, 0.0, 1e-6);
    EXPECT_NEAR(range.high.x, c.highX, 1e-6);
    EXPECT_NEAR(range.high.y, c.highY, 1e-6);
    EXPECT_NEAR(range.low.z, 30000.0, 2.0);
    EXPECT_NEAR(range.high.z, 38000.0, 2.5);
  }

  // An open polyline bounds nothing: no feature, no failure.
  auto* open = IfcPolyline::Create(Design());
  auto points = open->init_Points();
  for (const DPoint3d& p : {DPoint3d{0, 0, 0}, DPoint3d{5, 0, 0}, DPoint3d{5, 0.2, 0}}) {
    auto* point = IfcCartesianPoint::Create(Design());
    point->SetCoordinates(&p, 2);
    points.push_back(point);
  }
  roofByCurve->PolygonalBoundary(open);
  FeatureList none;
  EXPECT_EQ(roofByCurve->GetClipFeature(none.Out(), kScale, 1.0), 0);
  EXPECT_EQ(none.get(), nullptr);
  roofByCurve->unset_PolygonalBoundary();
  EXPECT_EQ(roofByCurve->GetClipFeature(none.Out(), kScale, 1.0), 32768);
}

// A boundary's arcs trimmed in degrees are read in the file's angle unit and stroked as every curve
// the import reads: a quarter disc of 10 m radius clips along its circle, each chord of the tool
// within a millimetre of it and the chords sweeping the quarter turn (read in radians, the arc of
// 90 "radians" could not be read and the quarter closed by its chord).
TEST_F(BooleanResults, ABoundaryOfArcsTrimmedInDegreesClipsAlongItsCircle) {
  constexpr double kDegree = std::numbers::pi / 180.0, kRadius = 10.0;  // metres
  IfcTrimmedCurve* arc = Arc(0, 0, kRadius, 0, 90);
  auto* composite = IfcCompositeCurve::Create(Design());
  auto segments = composite->init_Segments();
  for (const std::vector<std::pair<double, double>>& line :
       std::vector<std::vector<std::pair<double, double>>>{{{0, 0}, {kRadius, 0}}, {}, {{0, kRadius}, {0, 0}}}) {
    IfcCurve* parent = arc;
    if (!line.empty()) {
      auto* polyline = IfcPolyline::Create(Design());
      auto points = polyline->init_Points();
      for (const auto& [x, y] : line) points.push_back(Point2(x, y));
      parent = polyline;
    }
    auto* segment = IfcCompositeCurveSegment::Create(Design());
    segment->Transition(IfcTransitionCode_CONTINUOUS);
    segment->SameSense(ROSE_TRUE);
    segment->ParentCurve(parent);
    segments.push_back(segment);
  }
  composite->SelfIntersect(ROSE_FALSE);
  auto* quarter = IfcPolygonalBoundedHalfSpace::Create(Design());
  quarter->BaseSurface(PlaneHalfSpace({0, 0, 0}, {0, 0, 1})->BaseSurface());
  quarter->AgreementFlag(ROSE_FALSE);
  quarter->PolygonalBoundary(composite);

  FeatureList features;
  ASSERT_EQ(quarter->GetClipFeature(features.Out(), kScale, kDegree), 0);
  BrepList tool;
  ASSERT_EQ(hsaVNFeature_getToolGeom(hsaVNFeatureList_getFeature(features, 0), tool.Out()), 0);
  PolyList polygons;
  ASSERT_EQ(hsaVNBrepList_getPolyList(tool, polygons.Out(), 0), 0);
  ASSERT_EQ(hsaVNPolyList_getCount(polygons), 1);
  vnpoly* polygon = hsaVNPolyList_getPoly(polygons, 0);
  std::vector<DPoint3d> points(static_cast<size_t>(hsaVNPoly_getPoints(polygon, nullptr, 0)));
  hsaVNPoly_getPoints(polygon, points.data(), static_cast<int>(points.size()));
  const double r = kRadius * kScale, millimetre = kScale / 1000;
  const auto fromCentre = [](const DPoint3d& p) { return std::hypot(p.x, p.y); };
  double sweep = 0, deviation = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    const DPoint3d &p = points[i], &q = points[(i + 1) % points.size()];
    if (std::fabs(fromCentre(p) - r) > 1e-6 * r || std::fabs(fromCentre(q) - r) > 1e-6 * r) continue;
    deviation = std::max(deviation, r - fromCentre(DPoint3d{(p.x + q.x) / 2, (p.y + q.y) / 2, 0}));
    sweep += 2 * std::asin(std::min(1.0, p.Distance(q) / (2 * r)));
  }
  EXPECT_NEAR(sweep, std::numbers::pi / 2, 1e-9);
  EXPECT_LE(deviation, millimetre);
  EXPECT_EQ(tarquen::testing::Messages(), std::vector<std::string>{});
}

// The clips of a wall 5 m x 0.2 m x 3 m: above 2.5 m over its first half a bounded half-space of a
// closed polyline, above 2 m over the rest one whose boundary is no closed curve (a composite curve
// whose arc lies hundreds of metres from the polylines beside it, as one writer gives it; a polyline
// that does not come back to its start). The broken clip is left out and named with its product,
// the first or the second of the chain, whether the chain starts from an extrusion (read as a
// recipe) or from faces (its body evaluated); the sound clip and the rest of the body stay.
TEST_F(BooleanResults, AClipWhoseBoundaryIsNoClosedCurveIsLeftOutAndNamed) {
  const auto polyline = [&](const std::vector<std::pair<double, double>>& corners) {
    auto* line = IfcPolyline::Create(Design());
    auto points = line->init_Points();
    for (const auto& [x, y] : corners) points.push_back(Point2(x, y));
    return line;
  };
  const auto segment = [&](IfcCurve* parent) {
    auto* made = IfcCompositeCurveSegment::Create(Design());
    made->Transition(IfcTransitionCode_CONTINUOUS);
    made->SameSense(ROSE_TRUE);
    made->ParentCurve(parent);
    return made;
  };
  // Above `height` (UOR) over the boundary.
  const auto bounded = [&](IfcBoundedCurve* boundary, double height) {
    auto* halfSpace = IfcPolygonalBoundedHalfSpace::Create(Design());
    halfSpace->BaseSurface(PlaneHalfSpace({0, 0, height}, {0, 0, 1})->BaseSurface());
    halfSpace->AgreementFlag(ROSE_FALSE);
    halfSpace->PolygonalBoundary(boundary);
    return halfSpace;
  };
  const auto sound = [&] {
    return bounded(polyline({{-0.5, -0.5}, {2.5, -0.5}, {2.5, 0.7}, {-0.5, 0.7}, {-0.5, -0.5}}), 25000);
  };
  const auto farArc = [&] {
    IfcTrimmedCurve* arc = Arc(400, 300, 1.0, 0, 1.5);
    auto* composite = IfcCompositeCurve::Create(Design());
    auto segments = composite->init_Segments();
    segments.push_back(segment(polyline({{2.5, -0.5}, {5.5, -0.5}, {5.5, 0.7}})));
    segments.push_back(segment(arc));
    segments.push_back(segment(polyline({{5.5, 0.7}, {2.5, 0.7}, {2.5, -0.5}})));
    composite->SelfIntersect(ROSE_FALSE);
    return bounded(composite, 20000);
  };
  const auto open = [&] { return bounded(polyline({{2.5, -0.5}, {5.5, -0.5}, {5.5, 0.7}, {2.5, 0.7}}), 20000); };
  // A box of faces: a chain over it is no recipe.
  const auto faces = [&]() -> RoseObject* {
    BrepList box;
    PolyList polygons;
    EXPECT_EQ(Block(50000, 2000, 30000)->GetBrepList(box.Out(), kScale, 1.0), 0);
    EXPECT_EQ(hsaVNBrepList_getRangePoly(box, polygons.Out()), 0);
    auto* brep = IfcFacetedBrep::Create(Design());
    EXPECT_EQ(brep->SetFromPolyList(polygons.Address()), 0);
    return brep;
  };
  const struct {
    const char* what;
    bool brokenFirst, overFaces, arc;
  } cases[] = {
      {"an arc far away, the second clip", false, false, true},
      {"an arc far away, the first clip", true, false, true},
      {"a polyline that does not close, the second clip", false, false, false},
      {"an arc far away, the second clip over faces", false, true, true},
      {"an arc far away, the first clip over faces", true, true, true},
  };
  constexpr double kLeft = (5.0 * 0.2 * 3.0 - 2.5 * 0.2 * 0.5) * 1e12;  // m3 in UOR3
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    hsa::TheJournal().Clear();
    IfcPolygonalBoundedHalfSpace* broken = c.arc ? farArc() : open();
    RoseObject* base = c.overFaces ? faces() : Block(50000, 2000, 30000);
    IfcBooleanResult* chain =
        c.brokenFirst
            ? Result(IfcBooleanOperator_DIFFERENCE, Result(IfcBooleanOperator_DIFFERENCE, base, broken), sound())
            : Result(IfcBooleanOperator_DIFFERENCE, Result(IfcBooleanOperator_DIFFERENCE, base, sound()), broken);
    auto* shape = IfcProductDefinitionShape::Create(Design());
    shape->init_Representations();
    IfcBuildingElementProxy* product = ShowOnProduct(shape);
    shape->GetOrAddShapeRepresentation("Body", "Clipping")->init_Items().push_back(chain);

    // As a recipe, the sound clip its one feature; as breps, the same body.
    if (!c.overFaces) {
      RecipeList recipes;
      ASSERT_EQ(product->GetFormRecipes(recipes.Out(), kScale, 1.0), 0);
      ASSERT_EQ(hsaVNFormRecipeList_getCount(recipes), 1);
      FeatureList features;
      ASSERT_EQ(hsaVNFormRecipe_getFeatureList(hsaVNFormRecipeList_getFormRecipe(recipes, 0), features.Out()), 0);
      EXPECT_NE(hsaVNFeatureList_getFeature(features, 0), nullptr);
      EXPECT_EQ(hsaVNFeatureList_getFeature(features, 1), nullptr);
      BrepList body;
      ASSERT_EQ(hsaVNFormRecipeList_getBrepList(recipes, body.Out()), 0);
      EXPECT_NEAR(BrepVolume(body), kLeft, 1e-6 * kLeft);
    }
    BrepList breps;
    ASSERT_EQ(product->GetBodyBrepList(breps.Out(), kScale, 1.0, true, nullptr, nullptr), 0);
    ASSERT_NE(breps.get(), nullptr);
    EXPECT_NEAR(BrepVolume(breps), kLeft, 1e-6 * kLeft);
    EXPECT_EQ(tarquen::testing::Messages(),
              std::vector<std::string>{"11: Clip #" + std::to_string(broken->EntityId()) +
                                       " IfcPolygonalBoundedHalfSpace of #" + std::to_string(product->EntityId()) +
                                       " IfcBuildingElementProxy cannot be read and was left out: its boundary is no "
                                       "closed curve; the rest of the body is kept"});
  }
}

// A clip's boundary closes where its ends meet within a millimetre of the design, whatever a host
// unit is in it: a rectangle 2.5 m x 1.2 m whose polyline stops 2 mm short of its start bounds
// nothing (named), one stopping 0.5 mm short bounds the rectangle. In a design of one host unit a
// metre, a host unit is a metre: a gap of 2 mm closed.
TEST_F(BooleanResults, AClipsBoundaryClosesWithinAMillimetreOfTheDesign) {
  const struct {
    double perMetre;  // host units a metre of the design
    double gap;       // metres between the polyline's ends
    bool closes;
  } cases[] = {{1.0, 0.002, false}, {1.0, 0.0005, true}, {1000.0, 0.002, false}, {1000.0, 0.0005, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.perMetre) + " units a metre, a gap of " + std::to_string(c.gap) + " m");
    LoadDesignInUnits(2075, c.perMetre);
    hsa::TheJournal().Clear();
    auto* line = IfcPolyline::Create(Design());
    auto points = line->init_Points();
    for (const auto& [x, y] :
         std::vector<std::pair<double, double>>{{0, 0}, {2.5, 0}, {2.5, 1.2}, {0, 1.2}, {0, c.gap}})
      points.push_back(Point2(x, y));
    auto* halfSpace = IfcPolygonalBoundedHalfSpace::Create(Design());
    halfSpace->BaseSurface(PlaneHalfSpace({0, 0, 0}, {0, 0, 1})->BaseSurface());
    halfSpace->AgreementFlag(ROSE_FALSE);
    halfSpace->PolygonalBoundary(line);

    // A file in metres: its lengths times the design's units a metre.
    FeatureList features;
    ASSERT_EQ(halfSpace->GetClipFeature(features.Out(), c.perMetre, 1.0), 0);
    const std::vector<std::string> shown = tarquen::testing::Messages();
    if (!c.closes) {
      EXPECT_EQ(features.get(), nullptr);
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_NE(shown[0].find("its boundary is no closed curve"), std::string::npos) << shown[0];
      continue;
    }
    EXPECT_EQ(shown, std::vector<std::string>{});
    BrepList tool;
    ASSERT_EQ(hsaVNFeature_getToolGeom(hsaVNFeatureList_getFeature(features, 0), tool.Out()), 0);
    DRange3d range;
    ASSERT_EQ(hsaVNBrepList_getRange(tool, &range), 0);
    const double near = 1e-6 * c.perMetre;
    EXPECT_NEAR(range.low.x, 0, near);
    EXPECT_NEAR(range.low.y, 0, c.gap * c.perMetre);
    EXPECT_NEAR(range.high.x, 2.5 * c.perMetre, near);
    EXPECT_NEAR(range.high.y, 1.2 * c.perMetre, near);
  }
}

TEST_F(BooleanResults, ThreeClipsAreThreeNestedResultsTheFirstOutermost) {
  BrepList profile;
  ASSERT_EQ(hsaVNBrepList_constructRectangle(profile.Out(), 50000.0, 2000.0), 0);
  SweepDescriptor sweep;
  const DVec3d up{0, 0, 30000};
  sweep.InitFromVector(&up);
  ClipList clips;
  const vnplane end{{40000, 0, 0}, {-1, 0, 0}};
  const vnplane top{{0, 0, 28000}, {0, 0, -1}};
  clips.Add<ExportClipFeatures::VNClipPlane>(&end);
  clips.Add<ExportClipFeatures::VNClipPlane>(&top);
  const DPoint3d corners[] = {{0, 0, 20000}, {50000, 0, 25000}, {50000, 2000, 25000}, {0, 2000, 20000}};
  vnpolylist* roof = nullptr;
  ASSERT_EQ(hsaVNPolyList_construct(&roof, corners, 4), 0);
  clips.Add<ExportClipFeatures::VNClipRoof>(roof, true);

  auto* shape = IfcProductDefinitionShape::Create(Design());
  shape->init_Representations();
  ShowOnProduct(shape);
  ASSERT_EQ(shape->SetBodyFromSweep(profile, &sweep, &clips, hsaModelRef_getActive()), 0);
  IfcRepresentation* body = nullptr;
  ASSERT_EQ(shape->FindBodyRepresentation(&body), 0);
  EXPECT_STREQ(body->RepresentationType(), "Clipping");
  ASSERT_EQ(body->Items().size(), 1u);
  EXPECT_TRUE(body->Items()[0]->IsStyled());

  // Cut in list order: innermost the end plane on the extrusion, then the top plane, outermost the
  // roof.
  auto* outer = rose_cast<IfcBooleanClippingResult>(body->Items()[0]);
  ASSERT_NE(outer, nullptr);
  std::vector<IfcBooleanResult*> chain{outer};
  while (IfcBooleanResult* inner = chain.back()->FirstOperand()._IfcBooleanResult()) chain.push_back(inner);
  ASSERT_EQ(chain.size(), 3u);
  for (IfcBooleanResult* result : chain) {
    EXPECT_EQ(result->Operator(), IfcBooleanOperator_DIFFERENCE);
    EXPECT_NE(rose_cast<IfcBooleanClippingResult>(result), nullptr);
  }
  EXPECT_NE(chain[0]->SecondOperand()._IfcHalfSpaceSolid<IfcPolygonalBoundedHalfSpace>(), nullptr);
  vnplane plane{};
  IfcHalfSpaceSolid* second = chain[1]->SecondOperand()._IfcHalfSpaceSolid();
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(second->GetPlane(&plane, kScale), 0);
  EXPECT_NEAR(plane.normal.z, -1.0, 1e-12);
  IfcHalfSpaceSolid* first = chain[2]->SecondOperand()._IfcHalfSpaceSolid();
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->GetPlane(&plane, kScale), 0);
  EXPECT_NEAR(plane.normal.x, -1.0, 1e-12);
  EXPECT_NE(chain[2]->FirstOperand()._IfcSolidModel<IfcExtrudedAreaSolid>(), nullptr);

  // Read back: the extrusion, the two planes innermost first, the roof as a clip feature.
  double depth = 0.0;
  BrepList sheets;
  FeatureList features;
  PlaneList planes;
  ASSERT_EQ(
      outer->GetClippedExtrusion(&depth, nullptr, sheets.Out(), nullptr, kScale, 1.0, features.Out(), planes.Out()), 0);
  EXPECT_NEAR(depth, 30000.0, 1e-6);
  ASSERT_EQ(hsaVNPlaneList_getCount(planes), 2);
  EXPECT_NEAR(hsaVNPlaneList_getPlane(planes, 0)->normal.x, -1.0, 1e-12);
  EXPECT_NEAR(hsaVNPlaneList_getPlane(planes, 1)->normal.z, -1.0, 1e-12);
}

TEST_F(BooleanResults, ClipsOnARevolutionOrPathMakeNoChain) {
  BrepList profile;
  ASSERT_EQ(hsaVNBrepList_constructRectangle(profile.Out(), 10000.0, 20000.0), 0);
  SweepDescriptor revolution;
  revolution.kind = SweepDescriptor::kRevolution;
  revolution.axis.InitFromOriginAndVectors(DPoint3d{-5000, 0, 0}, DVec3d{0, 0, 1}, DVec3d{1, 0, 0}, DVec3d{0, 1, 0});
  revolution.endAngle = 1.0;
  SweepDescriptor path;
  path.kind = SweepDescriptor::kPath;
  for (SweepDescriptor* sweep : {&revolution, &path}) {
    SCOPED_TRACE(sweep->kind);
    ClipList clips;
    const vnplane top{{0, 0, 5000}, {0, 0, -1}};
    clips.Add<ExportClipFeatures::VNClipPlane>(&top);
    clips.Add<ExportClipFeatures::VNClipPlane>(&top);
    const size_t halfSpaces = tarquen::testing::Count(Design(), IfcHalfSpaceSolid::Domain());
    const size_t results = tarquen::testing::Count(Design(), IfcBooleanResult::Domain());
    auto* shape = IfcProductDefinitionShape::Create(Design());
    shape->init_Representations();
    EXPECT_EQ(shape->SetBodyFromSweep(profile, sweep, &clips, nullptr), 32768);
    EXPECT_EQ(shape->FindRepresentation("Body", nullptr), nullptr);
    // Nothing of the failed chain is left in the file.
    EXPECT_EQ(tarquen::testing::Count(Design(), IfcHalfSpaceSolid::Domain()), halfSpaces);
    EXPECT_EQ(tarquen::testing::Count(Design(), IfcBooleanResult::Domain()), results);
    ClipFeatureIterator iterator(clips);
    EXPECT_EQ(IfcBooleanClippingResult::Create(Design())->SetFromClips(profile, sweep, &iterator), 32768);
  }
  // No clip at all: no chain either.
  ClipList none;
  ClipFeatureIterator iterator(none);
  SweepDescriptor linear;
  const DVec3d up{0, 0, 3000};
  linear.InitFromVector(&up);
  EXPECT_EQ(IfcBooleanClippingResult::Create(Design())->SetFromClips(profile, &linear, &iterator), 32768);
  EXPECT_EQ(IfcBooleanClippingResult::Create(Design())->SetFromClips(profile, &linear, nullptr), 32768);
}

// A wall under a roof plane, exported through the engine and read back.
class ClippedWalls : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    if (IsSkipped()) return;
    // Rising 30 degrees along the wall from 2000 at its start; the wall keeps
    // the side below.
    const double slope = std::numbers::pi / 6;
    const std::string roof = std::string(R"(, "clipPlanes": [{"origin": [0, 0, 2000], "normal": [)") +
                             std::to_string(std::sin(slope)) + ", 0, " + std::to_string(-std::cos(slope)) +
                             R"(], "kind": 16}])";
    tarquen::testing::LoadForms({tarquen::testing::WallRecipe(0, 5000, 200, 3000, "[]", roof)});
    OpenAsCurrent("clipped");
    ASSERT_EQ(
        VNTarquenModel_transactionData(m_model, L"Ada", L"Lovelace", L"Org", L"AL", L"", L"", L"", nullptr, nullptr),
        0);
    VNTarquenModel_addDefaultObjs(m_model);
  }
};

TEST_F(ClippedWalls, AWallUnderARoofPlaneKeepsItsVolumeThroughTheChain) {
  tarquen::testing::FormElement form(1);
  ASSERT_NE(form.recipes.get(), nullptr);
  BrepList hostBody;
  ASSERT_EQ(hsaVNFormRecipe_generateBreps(hsaVNFormRecipeList_getFormRecipe(form.recipes, 0), hostBody.Out()), 0);
  const double hostVolume = BrepVolume(hostBody);
  // Cut by the roof: less than the whole block.
  EXPECT_LT(hostVolume, 5000.0 * 200.0 * 3000.0 * 0.99);

  vnformrecipelist* recipes = form.recipes.Release();
  ASSERT_EQ(VNTarquenModel_addFormRecipes(m_model, nullptr, &recipes, L"IfcWall", L"ifc", form.element, nullptr, 1.0,
                                          0.0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false),
            0);
  hsaVNFormRecipeList_free(&recipes);
  auto* wall = tarquen::testing::Last<IfcWall>(Design());
  ASSERT_NE(wall, nullptr);
  auto* shape = rose_cast<IfcProductDefinitionShape>(wall->Representation());
  ASSERT_NE(shape, nullptr);
  IfcRepresentation* body = nullptr;
  ASSERT_EQ(shape->FindBodyRepresentation(&body), 0);
  EXPECT_STREQ(body->RepresentationType(), "Clipping");
  auto* clipped = rose_cast<IfcBooleanResult>(body->Items()[0]);
  ASSERT_NE(clipped, nullptr);

  // The chain read back as an extrusion recipe with its clip planes, in the wall's placement.
  double depth = 0.0;
  BrepList profile;
  DVec3d direction{};
  PlaneList planes;
  ASSERT_EQ(
      clipped->GetClippedExtrusion(&depth, nullptr, profile.Out(), &direction, kScale, 1.0, nullptr, planes.Out()), 0);
  ASSERT_EQ(hsaVNPlaneList_getCount(planes), 1);
  Transform placement;
  ASSERT_EQ(wall->GetPlacementTransform(&placement, kScale), 0);
  Owned<hsaVNFormRecipeList_free> back;
  ASSERT_EQ(hsaVNFormRecipeSmoothList_constructFromBrep(back.Out(), profile, depth, &direction, 1, 1), 0);
  ASSERT_EQ(hsaVNFormRecipeList_transform(back, &placement), 0);
  hsaVNPlane_transform(hsaVNPlaneList_getPlane(planes, 0), &placement);
  vnformrecipe* extrusion = hsaVNFormRecipeList_getFormRecipe(back, 0);
  ASSERT_EQ(hsaVNFormRecipe_addClipPlanes(extrusion, planes, 16), 0);
  BrepList readBody;
  ASSERT_EQ(hsaVNFormRecipe_generateBreps(extrusion, readBody.Out()), 0);
  EXPECT_NEAR(BrepVolume(readBody), hostVolume, 1e-6 * hostVolume);

  ASSERT_EQ(VNTarquenModel_save(m_model), 0);
  const hsa::testing::IfcFileReport report =
      hsa::testing::ExpectValidIfcFile(pw::ToUtf8(m_scratch->W("clipped.ifc")), "IFC2X3", true);
  if (report.webIfc.available) {
    EXPECT_EQ(report.webIfc.meshed.at("IfcWall"), "1/1") << report.webIfc.output;
  }
}
