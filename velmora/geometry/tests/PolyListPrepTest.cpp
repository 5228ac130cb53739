// Preparation of polygon lists for facetted output: orientation of closed
// bodies, triangles of non-planar polygons, singular faces.
#include <gtest/gtest.h>
#include <hsa/geom/brep.h>
#include <velmora/geometry/PolyListPrep.h>

#include "GeometryFixture.h"

namespace {

using gtest_geo::GeometryTest;
using gtest_geo::Polys;

double Volume(vnpolylist* list) {
  const DPoint3d centre{0.5, 0.5, 0.5};
  double v = 0;
  EXPECT_EQ(hsaVNPolyList_getVolumeUnChecked(list, &centre, &v), 0);
  return v;
}

TEST_F(GeometryTest, ClosedListsAreTurnedOutwardOpenOnesKept) {
  const DRange3d unit{{0, 0, 0}, {1, 1, 1}};
  for (bool open : {false, true}) {
    Polys inward = gtest_geo::BoxPolygons(unit, true);
    ASSERT_TRUE(PolyList_PrepareShell(inward.Address(), open));
    EXPECT_EQ(hsaVNPolyList_getCount(inward), 6);
    EXPECT_NEAR(Volume(inward), open ? -1.0 : 1.0, 1e-12) << open;
  }
  Polys outward = gtest_geo::BoxPolygons(unit);
  ASSERT_TRUE(PolyList_PrepareShell(outward.Address(), false));
  EXPECT_NEAR(Volume(outward), 1.0, 1e-12);
}

TEST_F(GeometryTest, ATwistedQuadrilateralBecomesTrianglesAtTheEnd) {
  // The point tolerance is 0.001 UOR: the fourth corner 0.01 off the plane.
  Polys list = gtest_geo::Polygon({{0, 0, 0}, {10, 0, 0}, {10, 10, 0.01}, {0, 10, 0}});
  Polys flat = gtest_geo::Polygon({{20, 0, 0}, {30, 0, 0}, {30, 10, 0}, {20, 10, 0}});
  // A sliver below the area tolerance goes; a wall across the others' plane stays whole: each
  // polygon is tested against its own plane while others leave the list before it.
  Polys sliver = gtest_geo::Polygon({{40, 0, 0}, {40.01, 0, 0}, {40.005, 0.0001, 0}});
  Polys wall = gtest_geo::Polygon({{50, 0, 0}, {50, 10, 0}, {50, 10, 10}, {50, 0, 10}});
  ASSERT_EQ(hsaVNPolyList_append(list, flat.Address()), 0);
  ASSERT_EQ(hsaVNPolyList_append(list, sliver.Address()), 0);
  ASSERT_EQ(hsaVNPolyList_append(list, wall.Address()), 0);
  EXPECT_FALSE(Poly_IsPlanar(hsaVNPolyList_getPoly(list, 0), -1.0));
  EXPECT_TRUE(Poly_IsPlanar(hsaVNPolyList_getPoly(list, 1), -1.0));
  ASSERT_TRUE(PolyList_PrepareShell(list.Address(), true));
  vnpolylist* l = list;
  ASSERT_EQ(hsaVNPolyList_getCount(l), 4);
  const double firstX[] = {20, 50};  // the planar polygons stay first, in order
  for (int i = 0; i < 2; ++i) {
    DPoint3d first;
    EXPECT_EQ(hsaVNPoly_getPoints(hsaVNPolyList_getPoly(l, i), &first, 1), 4);
    EXPECT_EQ(first.x, firstX[i]);
  }
  for (int i = 2; i < 4; ++i) EXPECT_EQ(hsaVNPoly_getPoints(hsaVNPolyList_getPoly(l, i), nullptr, 0), 3);
}

TEST_F(GeometryTest, PlanarityAtTheTolerance) {
  const struct {
    double offset;  // of two points from the polygon's plane
    double tolerance;
    bool planar;
  } cases[] = {
      {0.0, -1.0, true},   {0.0004, -1.0, true},
      {0.01, -1.0, false}, {0.5, 0.5, false},  // exactly at the tolerance: not planar
      {0.49, 0.5, true},
  };
  for (const auto& c : cases) {
    // The middles of two opposite sides lifted by the offset: the polygon's
    // normal stays z, so they lie exactly the offset off its plane.
    Polys p = gtest_geo::Polygon({{0, 0, 0}, {5, 0, c.offset}, {10, 0, 0}, {10, 10, 0}, {5, 10, c.offset}, {0, 10, 0}});
    EXPECT_EQ(Poly_IsPlanar(hsaVNPolyList_getPoly(p, 0), c.tolerance), c.planar) << c.offset << " " << c.tolerance;
  }
  Polys triangle = gtest_geo::Polygon({{0, 0, 0}, {1, 0, 0}, {0, 1, 5}});
  EXPECT_TRUE(Poly_IsPlanar(hsaVNPolyList_getPoly(triangle, 0), 0.0));
}

TEST_F(GeometryTest, NothingLeftAfterSingularFaces) {
  // Closer together than the point tolerance: no polygon survives.
  Polys tiny = gtest_geo::Polygon({{0, 0, 0}, {0.0001, 0, 0}, {0.0001, 0.0001, 0}});
  EXPECT_FALSE(PolyList_PrepareShell(tiny.Address(), true));
  vnpolylist* none = nullptr;
  EXPECT_FALSE(PolyList_PrepareShell(&none, false));
}

}  // namespace
