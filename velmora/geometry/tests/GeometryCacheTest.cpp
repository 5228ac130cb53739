// The geometry cache: rounding, shared points and directions, placements,
// operators, planes, reading placements back, ranges.
#include <cmath>
#include <random>

#include <gtest/gtest.h>
#include <hsa/core/cvx.h>
#include <hsa/framework/types.h>
#include <hsa/geom/brep.h>
#include <ifc4/IfcAxis2Placement2D.h>
#include <ifc4/IfcAxis2Placement3D.h>
#include <ifc4/IfcCartesianPoint.h>
#include <ifc4/IfcCartesianTransformationOperator3DnonUniform.h>
#include <ifc4/IfcDirection.h>
#include <ifc4/IfcPlane.h>
#include <ifc4/IfcVertexPoint.h>
#include <velmora/geometry/GeometryCache.h>

#include "GeometryFixture.h"

namespace {

using gtest_geo::GeometryTest;

// Copies the aggregate into a vector so that a whole coordinate or ratio list can be compared with
// one EXPECT_EQ against a brace list.
std::vector<double> Values(stepkit::typed::ValueAggregate<double> list) {
  std::vector<double> v;
  for (size_t i = 0; i < list.size(); ++i) v.push_back(list[i]);
  return v;
}

std::vector<double> Coordinates(const ifc4::IfcCartesianPoint* p) { return Values(p->Coordinates()); }
std::vector<double> Ratios(const ifc4::IfcDirection* d) { return Values(d->DirectionRatios()); }

// The given vectors become the transform's columns as they are, so their lengths carry scale; the
// operator cases below rely on this to get scale 2 or 3.
Transform FromColumns(DPoint3d origin, DVec3d x, DVec3d y, DVec3d z) {
  Transform t;
  cvxTransform_initFromOriginAndVectors(&t, &origin, &x, &y, &z);
  return t;
}

// Each case keeps 12 significant digits, that is 11 - k decimals for decimal exponent k: k = 5
// keeps 6 (123456.789012), k = -3 keeps 14, and k = 12 keeps none, so 3e12 + 0.4 drops to 3e12 and
// 3e12 + 0.6 rounds up. The tiny inputs 5e-8 and -9.99e-8 become zero.
TEST(RoundToSignificantDigits, Table) {
  const struct {
    double in, out;
  } cases[] = {
      {5e-8, 0.0},
      {-9.99e-8, 0.0},
      {2.5, 2.5},
      {1.234567890123456, 1.23456789012},  // k = 0: 11 decimals
      {-1.234567890123456, -1.23456789012},
      {3e12 + 0.4, 3e12},  // k = 12: a whole number
      {3e12 + 0.6, 3e12 + 1},
      {123456.789012345678, 123456.789012},      // k = 5
      {0.000123456789012345, 0.00012345678901},  // k = -3: 14 decimals
  };
  // EXPECT_DOUBLE_EQ allows a few units in the last place, so the decimal literals need not match
  // the rounded binary value exactly.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(RoundToSignificantDigits(c.in), c.out) << c.in;
}

TEST_F(GeometryTest, NearbyPointsShareTheFirstPointsInstance) {
  // 1 UOR = 1 mm, precision 0.001 mm: the point tolerance is 0.001 UOR.
  DPoint3d first{1000.0, 2000.0, 3000.0};
  // Each coordinate of near differs from first by at most 0.0009, inside the 0.001 tolerance, so
  // the lookup returns first's instance. The stored coordinates stay first's, not near's. far is
  // 0.0021 off in z, which is outside the tolerance.
  DPoint3d near{1000.0009, 1999.9991, 3000.0005};
  DPoint3d far{1000.0, 2000.0, 3000.0021};
  ifc4::IfcCartesianPoint* a = Cache().CartesianPoint(first, 3);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Cache().CartesianPoint(near, 3), a);
  EXPECT_EQ(Coordinates(a), (std::vector<double>{1000.0, 2000.0, 3000.0}));
  EXPECT_NE(Cache().CartesianPoint(far, 3), a);

  // The caller's point is rounded in place; a 2D request drops z and is another point.
  DPoint3d p{1.234567890123456, 5.0, 7.0};
  // After this call p.x holds the rounded value 1.23456789012, because the cache rounds the
  // caller's point in place.
  ifc4::IfcCartesianPoint* p3 = Cache().CartesianPoint(p, 3);
  EXPECT_DOUBLE_EQ(p.x, 1.23456789012);
  DPoint3d q{1.234567890123456, 5.0, 7.0};
  // The 2D request also zeroes q.z and yields a separate two-coordinate point, even though x and y
  // match p3.
  ifc4::IfcCartesianPoint* p2 = Cache().CartesianPoint(q, 2);
  EXPECT_EQ(q.z, 0.0);
  EXPECT_NE(p2, p3);
  EXPECT_EQ(Coordinates(p2).size(), 2u);
  EXPECT_EQ(Coordinates(p3).size(), 3u);
  // z = -4 is dropped for a 2D point, so this finds p2 again.
  DPoint3d again{1.234567890123456, 5.0, -4.0};
  EXPECT_EQ(Cache().CartesianPoint(again, 2), p2);
}

class MetreModel : public GeometryTest {
  // Sets the master unit to metres with 1000 UOR per metre, so written coordinates are UOR divided
  // by 1000.
  gtest_geo::DesignParts Parts() const override {
    gtest_geo::DesignParts s;
    s.masterUnit = 2075;  // metres, 1000 UOR per metre
    return s;
  }
};

TEST_F(MetreModel, PointsAreWrittenInProjectUnitsAfterTheRounding) {
  DPoint3d p{1234.0, -56.7, 0.0};
  const std::vector<double> c = Coordinates(Cache().CartesianPoint(p, 3));
  ASSERT_EQ(c.size(), 3u);
  // 1234 UOR becomes 1.234 m and -56.7 UOR becomes -0.0567 m.
  EXPECT_DOUBLE_EQ(c[0], 1.234);
  EXPECT_DOUBLE_EQ(c[1], -0.0567);
  EXPECT_DOUBLE_EQ(c[2], 0.0);
  // Precision 1e-6 m at 1000 UOR per metre: points within 0.001 UOR are one.
  DPoint3d near{1234.0008, -56.7, 0.0};
  // 1234.0015 is 0.0015 UOR from p, which is beyond the 0.001 UOR tolerance, while near is 0.0008
  // away and inside it.
  DPoint3d apart{1234.0015, -56.7, 0.0};
  EXPECT_EQ(Cache().CartesianPoint(near, 3), Cache().CartesianPoint(p, 3));
  EXPECT_NE(Cache().CartesianPoint(apart, 3), Cache().CartesianPoint(p, 3));
}

TEST_F(GeometryTest, DirectionsAndVertexPoints) {
  ifc4::IfcDirection* d2 = Cache().Direction({1, 0, 0}, 2);
  ifc4::IfcDirection* d3 = Cache().Direction({1, 0, 0}, 3);
  // Directions are cached per dimension, so the same vector gives different instances for 2 and 3
  // ratios.
  EXPECT_NE(d2, d3);
  EXPECT_EQ(Ratios(d2), (std::vector<double>{1, 0}));
  EXPECT_EQ(Ratios(d3), (std::vector<double>{1, 0, 0}));
  // 5e-8 rounds to zero, as in the rounding table, so this is the same direction as d3.
  EXPECT_EQ(Cache().Direction({1, 5e-8, 0}, 3), d3);
  EXPECT_NE(Cache().Direction({2, 0, 0}, 3), d3);  // not normalised
  EXPECT_EQ(Ratios(Cache().Direction({2, 0, 0}, 3)), (std::vector<double>{2, 0, 0}));
  // Dimensions outside 1..3 use the nearest map.
  EXPECT_EQ(Cache().Direction({1, 0, 0}, 7), d3);
  // Dimension 0 falls to the one-ratio map, just as 7 falls to the three-ratio map.
  EXPECT_EQ(Ratios(Cache().Direction({1, 0, 0}, 0)).size(), 1u);

  const DPoint3d corner{10.00000000004, 20, 30};
  ifc4::IfcVertexPoint* v = Cache().VertexPoint(corner, 3);
  ASSERT_NE(v, nullptr);
  // VertexPoint takes the corner by const reference and leaves it unrounded, unlike
  // CartesianPoint.
  EXPECT_EQ(corner.x, 10.00000000004);  // the caller's point is not rounded
  EXPECT_EQ(Cache().VertexPoint({10.0005, 20, 30}, 3), v);
  EXPECT_NE(Cache().VertexPoint({10, 20, 31}, 3), v);
  DPoint3d same = corner;
  // The vertex's geometry is the cached Cartesian point for the same coordinates, so vertices and
  // points share instances.
  EXPECT_EQ(v->VertexGeometry<ifc4::IfcCartesianPoint>(), Cache().CartesianPoint(same, 3));
}

TEST_F(GeometryTest, TransformationOperators) {
  const struct {
    DVec3d x, y, z;
    bool uniform;
    double scale, scale2, scale3;
  } cases[] = {
      {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}, true, 2.0, 0, 0},
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 2}, false, 1.0, 1.0, 2.0},
      {{0, 3, 0}, {-3, 0, 0}, {0, 0, 3}, true, 3.0, 0, 0},
  };
  for (const auto& c : cases) {
    // Case 2 has column lengths 1, 1 and 2 and so needs the non-uniform operator. Case 3 is a
    // quarter turn scaled by 3 on every axis and stays uniform.
    ifc4::IfcCartesianTransformationOperator3D* op =
        Cache().TransformationOperator(FromColumns({5, 6, 7}, c.x, c.y, c.z));
    ASSERT_NE(op, nullptr);
    auto* nonUniform = rose_cast<ifc4::IfcCartesianTransformationOperator3DnonUniform>(op);
    EXPECT_EQ(nonUniform == nullptr, c.uniform);
    EXPECT_DOUBLE_EQ(op->Scale(), c.scale);
    if (nonUniform) {
      EXPECT_DOUBLE_EQ(nonUniform->Scale2(), c.scale2);
      EXPECT_DOUBLE_EQ(nonUniform->Scale3(), c.scale3);
    }
    // Whatever the scale, each written axis has unit length.
    for (ifc4::IfcDirection* axis : {op->Axis1(), op->Axis2(), op->Axis3()}) {
      const std::vector<double> r = Ratios(axis);
      ASSERT_EQ(r.size(), 3u);
      EXPECT_NEAR(std::hypot(r[0], r[1], r[2]), 1.0, 1e-12);
    }
    EXPECT_EQ(Coordinates(op->LocalOrigin<ifc4::IfcCartesianPoint>()), (std::vector<double>{5, 6, 7}));
  }
}

TEST_F(GeometryTest, PlacementsAndTheWorldPlacement) {
  const Transform t = FromColumns({100, 200, 300}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
  ifc4::IfcAxis2Placement3D* p3 = Cache().Axis2Placement3D(t);
  ASSERT_NE(p3, nullptr);
  // The transform's x column is (0, 1, 0), and it is written as RefDirection.
  EXPECT_EQ(Ratios(p3->RefDirection()), (std::vector<double>{0, 1, 0}));
  EXPECT_EQ(Ratios(p3->Axis()), (std::vector<double>{0, 0, 1}));
  EXPECT_NE(Cache().Axis2Placement3D(t), p3);  // never shared
  ifc4::IfcAxis2Placement2D* p2 = Cache().Axis2Placement2D(t);
  ASSERT_NE(p2, nullptr);
  // The 2D placement drops z from the location, giving {100, 200}.
  EXPECT_EQ(Coordinates(p2->Location<ifc4::IfcCartesianPoint>()), (std::vector<double>{100, 200}));
  EXPECT_TRUE(Cache().Axis2Placement(t, 3).is__IfcAxis2Placement3D());
  EXPECT_TRUE(Cache().Axis2Placement(t, 2).is__IfcAxis2Placement2D());

  const ifc4::IfcAxis2Placement world = Cache().WorldPlacement(3);
  ASSERT_TRUE(world);
  // The world placement is cached and shared; a 2D request yields an empty select.
  EXPECT_EQ(Cache().WorldPlacement(3).get(), world.get());
  EXPECT_FALSE(Cache().WorldPlacement(2));
  const ifc4::IfcAxis2Placement3D* identity = world._IfcAxis2Placement3D();
  ASSERT_NE(identity, nullptr);
  EXPECT_EQ(Coordinates(identity->Location<ifc4::IfcCartesianPoint>()), (std::vector<double>{0, 0, 0}));

  // Restarting the design with IfcAxis2Placement2D excluded makes 2D requests give null or an
  // empty select, while 3D placements are still made.
  Begin("EXCLUDE_DOMAIN IfcAxis2Placement2D;");
  EXPECT_EQ(Cache().Axis2Placement2D(t), nullptr);
  EXPECT_FALSE(Cache().Axis2Placement(t, 2));
  EXPECT_NE(Cache().Axis2Placement3D(t), nullptr);
}

TEST_F(MetreModel, PlacementsReadBackIntoHostTransforms) {
  const Transform t = FromColumns({1500, -250, 3000}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
  Transform back;
  // The placement is written in metres and read back into UOR, so the round trip must undo the
  // 1000 scale to within 1e-9.
  ASSERT_TRUE(Cache().PlacementToTransform(Cache().Axis2Placement3D(t), back));
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(back.form3d[r][c], t.form3d[r][c], 1e-9) << r << c;

  // Missing or empty parts make it fail.
  ifc4::IfcAxis2Placement3D* noAxis = Cache().Axis2Placement3D(t);
  // Each failure case takes a fresh placement, since Axis2Placement3D never shares one, and
  // damaging one part does not affect the others.
  noAxis->unset_Axis();
  EXPECT_FALSE(Cache().PlacementToTransform(noAxis, back));
  ifc4::IfcAxis2Placement3D* emptyRef = Cache().Axis2Placement3D(t);
  // The replacement RefDirection is a direction with no ratios.
  emptyRef->RefDirection(ifc4::IfcDirection::Create(Design()));
  EXPECT_FALSE(Cache().PlacementToTransform(emptyRef, back));
  ifc4::IfcAxis2Placement3D* noLocation = Cache().Axis2Placement3D(t);
  noLocation->unset_Location();
  EXPECT_FALSE(Cache().PlacementToTransform(noLocation, back));
  EXPECT_FALSE(Cache().PlacementToTransform(nullptr, back));
}

TEST_F(GeometryTest, PlanesArePlacedAtTheirFrame) {
  vnplane plane;
  const DVec3d normal{0, 0, -1};
  const DPoint3d origin{5, 5, 12};
  ASSERT_EQ(hsaVNPlane_initFromNormalAndOrigin(&plane, &normal, &origin), 0);
  ifc4::IfcPlane* p = Cache().Plane(&plane);
  ASSERT_NE(p, nullptr);
  // The plane's frame has its origin at the given origin and its z axis along the normal, here -1.
  const auto* position = p->Position<ifc4::IfcAxis2Placement3D>();
  ASSERT_NE(position, nullptr);
  EXPECT_EQ(Coordinates(position->Location<ifc4::IfcCartesianPoint>()), (std::vector<double>{5, 5, 12}));
  const std::vector<double> z = Ratios(position->Axis());
  ASSERT_EQ(z.size(), 3u);
  EXPECT_NEAR(z[2], -1.0, 1e-12);
  EXPECT_EQ(Cache().Plane(nullptr), nullptr);
}

TEST(BrepRanges, RangesOfListsAndTransformedRanges) {
  gtest_geo::Breps a = gtest_geo::Box({{0, 0, 0}, {1, 2, 3}});
  gtest_geo::Breps b = gtest_geo::Box({{-5, 1, 1}, {-4, 2, 2}});
  ASSERT_EQ(hsaVNBrepList_append(a, b.Address()), 0);
  DRange3d r;
  // The range spans both boxes in the list: x from -5 to 1, y from 0 to 2, z from 0 to 3.
  ASSERT_EQ(BrepList_GetRange(a.get(), r), 0);
  EXPECT_EQ(r.low, (DPoint3d{-5, 0, 0}));
  EXPECT_EQ(r.high, (DPoint3d{1, 2, 3}));

  gtest_geo::Breps empty;
  ASSERT_EQ(hsaVNBrepList_duplicate(empty.Out(), a), 0);
  hsaVNBrepList_stripBrepsByType(empty, 1);
  // For the list left after stripping type 1, GetRange fails with HSA_ERROR and sets r to empty.
  EXPECT_EQ(BrepList_GetRange(empty, r), HSA_ERROR);
  EXPECT_TRUE(r.IsEmpty());

  // A quarter turn about z: the eight corners' range.
  DRange3d box{{0, 0, 0}, {2, 1, 1}};
  const Transform turn = FromColumns({10, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
  // The quarter turn sends (x, y, z) to (10 - y, x, z). Corner (0,0,0) goes to (10,0,0) and corner
  // (2,1,1) goes to (9,2,1), so the range is x 9..10 and y 0..2.
  Range_Transform(box, turn);
  for (auto [got, want] : {std::pair{box.low, DPoint3d{9, 0, 0}}, std::pair{box.high, DPoint3d{10, 2, 1}}}) {
    EXPECT_NEAR(got.x, want.x, 1e-12);
    EXPECT_NEAR(got.y, want.y, 1e-12);
    EXPECT_NEAR(got.z, want.z, 1e-12);
  }
  DRange3d none = DRange3d::Empty();
  // An empty range stays empty after the transform and gains no corners.
  Range_Transform(none, turn);
  EXPECT_TRUE(none.IsEmpty());
}

}  // namespace
