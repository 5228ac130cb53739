// Arcs, points, matrices, planes and polygon edits on plain values.
#include <gtest/gtest.h>
#include <hsa/framework/types.h>
#include <hsa/geom/brep.h>

#include <cmath>

namespace {

// An identity frame moved to (x, y, z): the translation sits in form3d's fourth column, so the
// axes stay unit x, y and z.
Transform Frame(double x, double y, double z) {
  Transform t = Transform::Identity();
  t.form3d[0][3] = x, t.form3d[1][3] = y, t.form3d[2][3] = z;
  return t;
}

double Dist(const DPoint3d& a, const DPoint3d& b) { return a.Distance(b); }

TEST(ArcValues, ReversalsKeepThePointsAndTurnTheDirection) {
  // A quarter turn from 0, a clockwise sweep of -2.5 from 1, and a whole turn whose two ends meet.
  const struct { double start, sweep; } cases[] = {{0, M_PI / 2}, {1, -2.5}, {-0.3, 2 * M_PI}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    const Transform t = Frame(10, 20, 30);
    DPoint3d a0, a1;
    ASSERT_EQ(hsaVNArc_evaluate(&t, 300, 200, c.start, &a0), 0);
    ASSERT_EQ(hsaVNArc_evaluate(&t, 300, 200, c.start + c.sweep, &a1), 0);
    // Turned frame: same start and end points, same direction, z axis reversed.
    double s = c.start, w = c.sweep;
    Transform f = t;
    ASSERT_EQ(hsaVNArc_reverse(&s, &w, &f), 0);
    EXPECT_DOUBLE_EQ(f.form3d[2][2], -1);
    DPoint3d b0, b1, bMid, aMid;
    hsaVNArc_evaluate(&f, 300, 200, s, &b0);
    hsaVNArc_evaluate(&f, 300, 200, s + w, &b1);
    // The point a third of the way along is compared because on the whole turn start and end
    // coincide, and only this point shows the reversed arc still runs the same way.
    hsaVNArc_evaluate(&f, 300, 200, s + w / 3, &bMid);
    hsaVNArc_evaluate(&t, 300, 200, c.start + c.sweep / 3, &aMid);
    EXPECT_NEAR(Dist(a0, b0), 0, 1e-9);
    EXPECT_NEAR(Dist(a1, b1), 0, 1e-9);
    EXPECT_NEAR(Dist(aMid, bMid), 0, 1e-9);
    // Same frame, run the other way: the ends swap.
    s = c.start, w = c.sweep;
    ASSERT_EQ(hsaVNArc_reverseKeepAxis(&s, &w), 0);
    hsaVNArc_evaluate(&t, 300, 200, s, &b0);
    hsaVNArc_evaluate(&t, 300, 200, s + w, &b1);
    EXPECT_NEAR(Dist(a1, b0), 0, 1e-9);
    EXPECT_NEAR(Dist(a0, b1), 0, 1e-9);
  }
  DPoint3d three[3];
  const Transform id = Transform::Identity();
  // Three points on the circle of 100 about the origin, from angle -π/2 through 0 to π/2, so the
  // middle one lands on the x axis.
  ASSERT_EQ(hsaVNArc_toPoints(&id, 100, 100, -M_PI / 2, M_PI / 2, three, 3), 0);
  EXPECT_NEAR(Dist(three[0], {0, -100, 0}), 0, 1e-9);
  EXPECT_NEAR(Dist(three[1], {100, 0, 0}), 0, 1e-9);
  EXPECT_NEAR(Dist(three[2], {0, 100, 0}), 0, 1e-9);
  // A count of one is refused, and so is a NaN radius below.
  EXPECT_EQ(hsaVNArc_toPoints(&id, 100, 100, 0, 1, three, 1), HSA_ERROR);
  EXPECT_EQ(hsaVNArc_evaluate(&id, NAN, 1, 0, three), HSA_ERROR);
}

TEST(MatrixValues, FlipNormaliseCornersAndDirections) {
  Transform t = Frame(1, 2, 3);
  // Flipping x and z negates those diagonal entries and leaves y and the translation (1, 2, 3)
  // alone.
  ASSERT_EQ(hsaVNTMatrix_flipDirections(&t, true, false, true), 0);
  EXPECT_EQ(t.form3d[0][0], -1);
  EXPECT_EQ(t.form3d[1][1], 1);
  EXPECT_EQ(t.form3d[2][2], -1);
  EXPECT_EQ(t.form3d[0][3], 1);  // translation kept
  DVec3d d{0, 0, 5}, out;
  // A direction takes no translation: (0, 0, 5) only has its z negated, with no 3 added from the
  // offset.
  ASSERT_EQ(hsaVNPoint_transformDirection(&out, &t, &d), 0);
  EXPECT_EQ(out, (DVec3d{0, 0, -5}));

  Transform skew = Transform::Identity();
  skew.form3d[0][0] = 2, skew.form3d[1][0] = 0;                         // x = (2, 0, 0)
  skew.form3d[0][1] = 1, skew.form3d[1][1] = 3, skew.form3d[2][1] = 0;  // y = (1, 3, 0)
  skew.form3d[2][2] = 7;
  // The expectations below give x scaled to unit length, y with x's share taken out, (1, 3, 0) to
  // (0, 3, 0), then scaled to 1, and z's 7 brought to 1.
  ASSERT_EQ(hsaVNTMatrix_normalize2(&skew), 0);
  EXPECT_EQ(skew.form3d[0][0], 1);
  EXPECT_NEAR(skew.form3d[0][1], 0, 1e-15);
  EXPECT_EQ(skew.form3d[1][1], 1);
  EXPECT_EQ(skew.form3d[2][2], 1);
  Transform flat = Transform::Identity();
  flat.form3d[0][1] = 1, flat.form3d[1][1] = 0;  // y along x
  // With y along x nothing of y is left once x's share goes, so normalising fails.
  EXPECT_EQ(hsaVNTMatrix_normalize2(&flat), HSA_ERROR);

  DRange3d r;
  r.low = {0, 0, 0};
  r.high = {1, 2, 3};
  DPoint3d c[8];
  // Corner i takes x from bit 0, y from bit 1 and z from bit 2 of i: 6 is 110 in binary, giving
  // (0, 2, 3).
  ASSERT_EQ(hsaVNPoint_getRangeCorners(&r, c), 0);
  EXPECT_EQ(c[0], (DPoint3d{0, 0, 0}));
  EXPECT_EQ(c[1], (DPoint3d{1, 0, 0}));
  EXPECT_EQ(c[6], (DPoint3d{0, 2, 3}));
  EXPECT_EQ(c[7], (DPoint3d{1, 2, 3}));
  const DRange3d empty = DRange3d::Empty();
  EXPECT_EQ(hsaVNPoint_getRangeCorners(&empty, c), HSA_ERROR);
}

TEST(PlaneValues, ParamsTransformsDistancesAndProjection) {
  vnplane p;
  ASSERT_EQ(hsaVNPlane_setParams(&p, 0, 0, 2, -10), 0);  // z = 5
  // The origin here is the foot from the world origin; getParams returns the equation scaled to a
  // unit normal, so c = 1 and d = -5 rather than 2 and -10.
  EXPECT_EQ(p.origin, (DPoint3d{0, 0, 5}));
  EXPECT_TRUE(hsaVNPlane_isHorizontal(&p));
  EXPECT_FALSE(hsaVNPlane_isVertical(&p));
  double a, b, c, d;
  ASSERT_EQ(hsaVNPlane_getParams(&p, &a, &b, &c, &d), 0);
  EXPECT_EQ(c, 1);
  EXPECT_EQ(d, -5);
  EXPECT_EQ(hsaVNPlane_setParams(&p, 0, 0, 0, 1), HSA_ERROR);

  vnplane q;
  Transform t = Frame(0, 0, 8);
  // The frame's xy plane lifted to z = 8 lies 3 above p.
  ASSERT_EQ(hsaVNPlane_fromTransform(&q, &t), 0);
  double gap = 0;
  ASSERT_EQ(hsaVNPlane_getDistanceBetween2Planes(&p, &q, &gap), 0);
  EXPECT_EQ(gap, 3);
  ASSERT_EQ(hsaVNPlane_reverse(&q), 0);
  ASSERT_EQ(hsaVNPlane_getDistanceBetween2Planes(&p, &q, &gap), 0);  // opposite normals are parallel
  EXPECT_EQ(gap, 3);

  // A rotation of 90 degrees about y turns the horizontal plane vertical, origin moved along.
  Transform rot = Transform::Identity();
  // This takes z to (1, 0, 0) and x to (0, 0, -1), so p's normal becomes (1, 0, 0) and its origin
  // (0, 0, 5) becomes (5, 0, 0).
  rot.form3d[0][0] = 0, rot.form3d[0][2] = 1, rot.form3d[2][0] = -1, rot.form3d[2][2] = 0;
  vnplane r = p;
  ASSERT_EQ(hsaVNPlane_transform(&r, &rot), 0);
  EXPECT_TRUE(hsaVNPlane_isVertical(&r));
  EXPECT_NEAR(r.normal.x, 1, 1e-15);
  EXPECT_NEAR(r.origin.x, 5, 1e-15);
  // p and r are not parallel, so no distance between them exists.
  EXPECT_EQ(hsaVNPlane_getDistanceBetween2Planes(&p, &r, &gap), HSA_ERROR);

  const DPoint3d from{1, 1, 0};
  const DVec3d slanted{1, 0, 1}, flat{1, 0, 0};
  DPoint3d on;
  // Moving t along (1, 0, 1) from z = 0 reaches z = 5 at t = 5, giving (1 + 5, 1, 5).
  ASSERT_EQ(hsaVNPlane_projectPointViaDir(&p, &from, &slanted, &on), 0);
  EXPECT_EQ(on, (DPoint3d{6, 1, 5}));
  EXPECT_EQ(hsaVNPlane_projectPointViaDir(&p, &from, &flat, &on), HSA_ERROR);

  DPoint3d sq[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  vnpolylist* l = nullptr;
  ASSERT_EQ(hsaVNPolyList_construct(&l, sq, 4), 0);
  // Corner (1, 1, 0) of the square lands where the single point above did.
  ASSERT_EQ(hsaVNPolyList_projectOnPlaneViaDir(l, &p, &slanted), 0);
  DPoint3d got[4];
  ASSERT_EQ(hsaVNPoly_getPoints(hsaVNPolyList_getPoly(l, 0), got, 4), 4);
  EXPECT_EQ(got[2], (DPoint3d{6, 1, 5}));
  EXPECT_EQ(hsaVNPolyList_projectOnPlaneViaDir(l, &p, &flat), HSA_ERROR);
  ASSERT_EQ(hsaVNPoly_getPoints(hsaVNPolyList_getPoly(l, 0), got, 4), 4);
  EXPECT_EQ(got[2], (DPoint3d{6, 1, 5}));  // unchanged after the failure
  hsaVNPolyList_free(&l);
}

TEST(PolygonValues, PointsHolesAndColinearClean) {
  // (5, 0, 0) lies midway on the bottom edge and (10, 10, 0) comes twice; the clean-up below
  // removes both.
  DPoint3d outer[6] = {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {10, 10, 0}, {10, 10, 0}, {0, 10, 0}};
  DPoint3d hole[3] = {{1, 1, 0}, {2, 1, 0}, {1, 2, 0}};
  vnpolylist* l = nullptr;
  ASSERT_EQ(hsaVNPolyList_construct(&l, outer, 6), 0);
  ASSERT_EQ(hsaVNPolyList_appendHoleSingle(l, hole, 3), 0);
  vnpolylist* holes = nullptr;
  // A new list made of l's holes, here the one triangle of area 0.5.
  ASSERT_EQ(hsaVNPolyList_constructFromHoleList(&holes, l), 0);
  ASSERT_EQ(hsaVNPolyList_getCount(holes), 1);
  EXPECT_DOUBLE_EQ(hsaVNPoly_getArea(hsaVNPolyList_getPoly(holes, 0)), 0.5);
  hsaVNPolyList_free(&holes);

  ASSERT_EQ(hsaVNPolyList_deleteColinearPoints(l, 1e-6), 0);
  vnpoly* p = hsaVNPolyList_getPoly(l, 0);
  DPoint3d* arr = nullptr;
  int n = 0;
  ASSERT_EQ(hsaVNPoly_getPointArray(p, &arr, &n), 0);
  EXPECT_EQ(n, 4);  // the mid-edge point and the repeated corner gone
  // The array comes from getPointArray and is freed with the class's own routine.
  hsaVNPolyClass_freeMem(arr);
  EXPECT_EQ(hsaVNPoly_getHoleCount(p), 1);

  const DPoint3d tri[3] = {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}};
  // A count of 2 takes only tri's first two points; addPoint then appends the apex as the third.
  ASSERT_EQ(hsaVNPoly_setPoints(p, tri, 2), 0);
  const DPoint3d apex{0, 3, 0};
  ASSERT_EQ(hsaVNPoly_addPoint(p, &apex), 0);
  DPoint3d got[3];
  ASSERT_EQ(hsaVNPoly_getPoints(p, got, 3), 3);
  EXPECT_EQ(got[2], apex);
  EXPECT_EQ(hsaVNPoly_setPoints(p, nullptr, 3), HSA_ERROR);
  hsaVNPolyList_free(&l);
}

}  // namespace

namespace {

TEST(PlaneValues, UnsetThreePointsAndEquality) {
  vnplane p;
  ASSERT_EQ(hsaVNPlane_init(&p), 0);
  EXPECT_TRUE(hsaVNPlane_isNull(&p));
  const DPoint3d a{0, 0, 2}, b{1, 0, 2}, c{0, 1, 2}, d{2, 0, 2};
  ASSERT_EQ(hsaVNPlane_initFromNormalAndPoints(&p, &a, &b, &c), 0);
  EXPECT_FALSE(hsaVNPlane_isNull(&p));
  EXPECT_EQ(p.normal, (DVec3d{0, 0, 1}));
  vnplane q;
  // a, b and d all lie on the x axis at z = 2, which fixes no plane.
  EXPECT_EQ(hsaVNPlane_initFromNormalAndPoints(&q, &a, &b, &d), HSA_ERROR);  // collinear
  ASSERT_EQ(hsaVNPlane_copy(&q, &p), 0);
  // isEqual compares planes, not origins: an origin moved within z = 2 still matches, while one
  // lifted 0.1 off fails at the default tolerance and passes at 0.2.
  q.origin = {50, -3, 2};
  EXPECT_TRUE(hsaVNPlane_isEqual(&p, &q));
  q.origin.z = 2.1;
  EXPECT_FALSE(hsaVNPlane_isEqual(&p, &q));
  EXPECT_TRUE(hsaVNPlane_isEqual(&p, &q, 0.2));
  hsaVNPlane_reverse(&q);
  EXPECT_FALSE(hsaVNPlane_equalNormal(&p, &q));  // opposite orientation
  // After the reverse below the normal points up again but leans 1e-9 in x, inside a tolerance of
  // 1e-7 and outside one of 1e-10.
  q.normal = {1e-9, 0, -1};
  hsaVNPlane_reverse(&q);
  EXPECT_TRUE(hsaVNPlane_equalNormal(&p, &q, 1e-7));
  EXPECT_FALSE(hsaVNPlane_equalNormal(&p, &q, 1e-10));
}

}  // namespace
