// Placements of products: orthonormal placements of host transforms, placement
// by elevation, writing relative to a parent, global transforms, deletion.
#include <gtest/gtest.h>
#include <hsa/core/cvx.h>
#include <ifc4/IfcAxis2Placement3D.h>
#include <ifc4/IfcCartesianPoint.h>
#include <ifc4/IfcLocalPlacement.h>
#include <velmora/geometry/LocalPlacement.h>

#include "GeometryFixture.h"

namespace {

using gtest_geo::GeometryTest;

// The host transform has the three given vectors as its columns and `origin` as its translation.
Transform FromColumns(DPoint3d origin, DVec3d x, DVec3d y, DVec3d z) {
  Transform t;
  cvxTransform_initFromOriginAndVectors(&t, &origin, &x, &y, &z);
  return t;
}

// Only the three axis columns are compared, not the origin, to within 1e-12.
void ExpectColumns(const Transform& t, DVec3d x, DVec3d y, DVec3d z, const char* what) {
  DPoint3d o;
  DVec3d cx, cy, cz;
  cvxTransform_getOriginAndVectors(&t, &o, &cx, &cy, &cz);
  for (auto [got, want] : {std::pair{cx, x}, std::pair{cy, y}, std::pair{cz, z}}) {
    EXPECT_NEAR(got.x, want.x, 1e-12) << what;
    EXPECT_NEAR(got.y, want.y, 1e-12) << what;
    EXPECT_NEAR(got.z, want.z, 1e-12) << what;
  }
}

// All twelve entries of the 3×4 form are compared; the failure label ends with the row and column
// digits.
void ExpectNear(const Transform& a, const Transform& b, const char* what) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.form3d[r][c], b.form3d[r][c], 1e-9) << what << " " << r << c;
}

// Returns the location's coordinates, or an empty vector when the relative placement is not an
// `IfcAxis2Placement3D` or has no Cartesian point.
std::vector<double> Location(const ifc4::IfcLocalPlacement* p) {
  const auto* axes = p->RelativePlacement()._IfcAxis2Placement3D();
  const auto* point = axes ? axes->Location<ifc4::IfcCartesianPoint>() : nullptr;
  std::vector<double> v;
  if (point)
    for (size_t i = 0; i < point->Coordinates().size(); ++i) v.push_back(point->Coordinates()[i]);
  return v;
}

// The placement keeps the host's direction but is rebuilt orthonormal and right-handed. For "y and
// z mirrored", the host columns (1,0,0), (0,-1,0), (0,0,-1) become (-1,0,0), (0,-1,0), (0,0,1): a
// half turn about z with determinant +1 instead of a mirror. Unequal scales are normalised away.
TEST(LocalPlacement, PlacementsAreOrthonormalAndRightHanded) {
  const struct {
    const char* what;
    DVec3d x, y, z;     // host columns
    DVec3d px, py, pz;  // placement columns
  } cases[] = {
      {"z mirrored", {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {"y and z mirrored", {1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
      {"scaled unequally", {2, 0, 0}, {0, 3, 0}, {0, 0, 4}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {"y not square to z", {1, 0, 0}, {0, 1, 1}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
  };
  for (const auto& c : cases) {
    const Transform host = FromColumns({7, 8, 9}, c.x, c.y, c.z);
    CLocalPlacement p(host);
    ExpectColumns(p.Placement(), c.px, c.py, c.pz, c.what);
    EXPECT_EQ(p.HostTransform(), host) << c.what;  // the host transform keeps scale and mirroring
    // The inverse must match the rebuilt placement, not the scaled or mirrored host transform.
    ExpectNear(p.Placement() * p.Inverse(), Transform::Identity(), c.what);
    EXPECT_EQ(p.Placement().form3d[0][3], 7.0) << c.what;
  }
}

TEST_F(GeometryTest, WritingRelativeToTheOwnParentAppliesTheRelocation) {
  // The relocation origin is subtracted when relocating: (1500,2500,300) minus (1000,2000,0) gives
  // (500,500,300).
  Context().SetRelocationOrigin({1000, 2000, 0});
  CLocalPlacement p(FromColumns({1500, 2500, 300}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  ifc4::IfcLocalPlacement* moved = p.GetIfcLocalPlacement(nullptr, true);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(Location(moved), (std::vector<double>{500, 500, 300}));
  EXPECT_FALSE(moved->isset_PlacementRelTo());
  // The context-free accessor returns the placement most recently written.
  EXPECT_EQ(p.IfcPlacement(), moved);
  EXPECT_EQ(Location(p.GetIfcLocalPlacement(nullptr, false)), (std::vector<double>{1500, 2500, 300}));

  // A storey at elevation 3000: relocated when asked.
  CLocalPlacement storey(3000.0, true);
  // With relocation, the storey's placement origin is the relocation origin raised by the
  // elevation, (1000,2000,3000), while its host transform keeps (0,0,3000).
  ExpectNear(storey.Placement(), FromColumns({1000, 2000, 3000}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}), "storey");
  ExpectNear(storey.HostTransform(), FromColumns({0, 0, 3000}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}), "storey host");
  ExpectNear(storey.Placement() * storey.Inverse(), Transform::Identity(), "storey inverse");
  CLocalPlacement level(3000.0, false);
  // Without relocation the storey's x translation stays 0.
  EXPECT_EQ(level.Placement().form3d[0][3], 0.0);
}

TEST_F(GeometryTest, WritingRelativeToAnotherPlacement) {
  CLocalPlacement storey(3000.0, false);
  // The building is turned a quarter turn about z (x along +y, y along -x) and moved 100 along x.
  CLocalPlacement building(FromColumns({100, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}));
  storey.SetParent(&building);
  CLocalPlacement wall(FromColumns({10, 20, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  wall.SetParent(&storey);

  Transform global, inverse;
  wall.GetGlobalTransform(global);
  wall.GetGlobalInverse(inverse);
  // The global transform is the parents' placements multiplied outermost first, then the wall's
  // own.
  ExpectNear(global, building.Placement() * storey.Placement() * wall.Placement(), "global");
  ExpectNear(global * inverse, Transform::Identity(), "global inverse");

  // Relative to the building, not its own parent: the storey's elevation goes into the location.
  ifc4::IfcLocalPlacement* buildingPlacement = building.GetIfcLocalPlacement(nullptr, false);
  // Relative to the building, the storey's untranslated and unrotated frame folds into the wall's
  // location: (10,20,0) raised by the 3000 elevation gives (10,20,3000).
  ifc4::IfcLocalPlacement* written = wall.GetIfcLocalPlacement(&building, true);
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(written->PlacementRelTo<ifc4::IfcLocalPlacement>(), buildingPlacement);
  EXPECT_EQ(Location(written), (std::vector<double>{10, 20, 3000}));
  // A parent not yet written leaves PlacementRelTo unset.
  CLocalPlacement unwritten(FromColumns({1, 2, 3}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  EXPECT_FALSE(wall.GetIfcLocalPlacement(&unwritten, false)->isset_PlacementRelTo());

  // Moving the placement: placement x M, and the inverse along.
  const Transform m = FromColumns({0, 0, 5}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  Transform mInverse;
  ASSERT_TRUE(mInverse.InverseOf(m));
  // The inverse is passed before the forward transform. Placement times M moves the wall's origin
  // from (10,20,0) to (10,20,5), so only the z translation changes.
  wall.Transform(mInverse, m);
  EXPECT_EQ(wall.Placement().form3d[2][3], 5.0);
  ExpectNear(wall.Placement() * wall.Inverse(), Transform::Identity(), "moved");
}

TEST_F(GeometryTest, DeletingAWrittenPlacementKeepsTheSharedPoint) {
  CLocalPlacement p(FromColumns({1, 2, 3}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  ifc4::IfcLocalPlacement* written = p.GetIfcLocalPlacement(nullptr, false);
  auto* axes = written->RelativePlacement()._IfcAxis2Placement3D();
  ASSERT_NE(axes, nullptr);
  auto* point = axes->Location<ifc4::IfcCartesianPoint>();
  // Deletion trashes the placement and its axes but leaves the point, which the cache may share
  // with other entities.
  LocalPlacement_Delete(written);
  EXPECT_TRUE(written->IsTrashed());
  EXPECT_TRUE(axes->IsTrashed());
  EXPECT_FALSE(point->IsTrashed());
  DPoint3d same{1, 2, 3};
  // The cache still hands out the same point for these coordinates, so the kept point stays usable
  // after the deletion.
  EXPECT_EQ(Cache().CartesianPoint(same, 3), point);
  // A null placement is passed to check that the call accepts it.
  LocalPlacement_Delete(nullptr);
}

}  // namespace
