/*
 * Tests B-spline conversion and evaluation of host elements loaded from design text: an arc into a
 * rational curve, knot counts and knot vectors, a closed curve opened without changing its shape,
 * a cone and a planar shape into surfaces with trimming boundaries, and refusal of input that
 * cannot form a curve or surface. Each test loads a small design through the HostTest fixture,
 * reads a descriptor by file position, converts its element, and frees curves, surfaces, stroke
 * arrays and descriptors itself.
 */
#include <hsa/core/bspline.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>

#include <cmath>

#include "helpers.h"

namespace {
using hostest::Design;
using hostest::HostTest;

class BsplineTest : public HostTest {
 protected:
  // EXPECT rather than ASSERT: a failed read is recorded as a test failure and the null descriptor
  // is returned to the caller.
  KCElementDescr* Read(uint32_t pos) {
    KCElementDescr* d = nullptr;
    EXPECT_EQ(hsaElmdscr_read(&d, pos, hsaModelRef_getActive()), HSA_SUCCESS);
    return d;
  }
};

TEST_F(BsplineTest, RationalQuarterCircleFromAnArc) {
  // Centre (10, 20), radius 5, from angle 0 through a quarter turn: from (15, 20) to (10, 25).
  ASSERT_TRUE(S().LoadDesignText(Design(R"({"id": 1, "type": 16, "centre": [10, 20, 0], "axis1": 5, "axis2": 5,
      "rotation": [1, 0, 0, 0, 1, 0, 0, 0, 1], "start": 0, "sweep": 1.5707963267948966})"),
                                 "q.plx"));
  KCElementDescr* d = Read(1);
  KCBsplineCurve c;
  ASSERT_EQ(hsaBspline_convertToCurve(&c, &d->el), HSA_SUCCESS);
  // One quadratic rational span: order 3, three poles, and a middle weight of cos 45° = √0.5.
  EXPECT_EQ(c.params.order, 3);
  EXPECT_EQ(c.params.numPoles, 3);
  ASSERT_TRUE(c.rational);
  EXPECT_NEAR(c.weights[1], std::sqrt(0.5), 1e-15);
  // Poles are weighted: the corner pole (15, 25) times its weight.
  EXPECT_NEAR(c.poles[1].x / c.weights[1], 15, 1e-12);
  EXPECT_NEAR(c.poles[1].y / c.weights[1], 25, 1e-12);
  double u0, u1;
  ASSERT_EQ(Corvane::hsaBspline_getParameterRange(&c, &u0, &u1), HSA_SUCCESS);
  // Eleven evenly spaced parameters from u0 to u1 inclusive.
  for (int k = 0; k <= 10; ++k) {
    DPoint3d p, t;
    ASSERT_EQ(bspcurv_evaluateCurvePoint(&p, &t, &c, u0 + (u1 - u0) * k / 10), HSA_SUCCESS);
    EXPECT_NEAR(std::hypot(p.x - 10, p.y - 20), 5, 1e-12) << k;      // on the circle
    // The tangent's dot product with the radius vector is zero on a circle.
    EXPECT_NEAR((p.x - 10) * t.x + (p.y - 20) * t.y, 0, 1e-9) << k;  // tangent perpendicular to the radius
  }
  DPoint3d end;
  ASSERT_EQ(hsaBspline_evaluateCurvePoint(&end, nullptr, &c, u1), HSA_SUCCESS);
  EXPECT_NEAR(end.x, 10, 1e-12);
  EXPECT_NEAR(end.y, 25, 1e-12);
  // Strokes get finer as the step shrinks and include both ends.
  double* u = nullptr;
  int coarse = 0, fine = 0;
  // The parameter array is allocated by the call and released with dlmSystem_hsaFree; a stroke
  // step of 0.1 is then compared with one of 0.001.
  ASSERT_EQ(hsaBspline_strokeCurveToPoints(&u, &coarse, &c, 0.1), HSA_SUCCESS);
  EXPECT_DOUBLE_EQ(u[0], u0);
  EXPECT_DOUBLE_EQ(u[coarse - 1], u1);
  dlmSystem_hsaFree(u);
  ASSERT_EQ(hsaBspline_strokeCurveToPoints(&u, &fine, &c, 0.001), HSA_SUCCESS);
  EXPECT_GT(fine, coarse);
  for (int k = 1; k < fine; ++k) {  // chord deviation below the step
    DPoint3d a, b, m;
    hsaBspline_evaluateCurvePoint(&a, nullptr, &c, u[k - 1]);
    hsaBspline_evaluateCurvePoint(&b, nullptr, &c, u[k]);
    hsaBspline_evaluateCurvePoint(&m, nullptr, &c, 0.5 * (u[k - 1] + u[k]));
    // The distance from the chord's midpoint to the circle is 5 minus its distance from the
    // centre; it must stay below the 0.001 step, with 1% slack.
    EXPECT_LT(5 - std::hypot((a.x + b.x) / 2 - 10, (a.y + b.y) / 2 - 20), 0.001 * 1.01);
  }
  dlmSystem_hsaFree(u);
  // Reversed: same points, opposite direction.
  ASSERT_EQ(hsaBspline_reverseCurve(&c), HSA_SUCCESS);
  DPoint3d first;
  hsaBspline_evaluateCurvePoint(&first, nullptr, &c, u0);
  // After reversal, u0 evaluates at the former end (10, 25).
  EXPECT_NEAR(first.y, 25, 1e-12);
  EXPECT_FALSE(hsaBspline_isPhysicallyClosed(&c));
  bspcurv_freeCurve(&c);
  hsaElmdscr_freeAll(&d);
}

TEST_F(BsplineTest, KnotCountsAndVectors) {
  struct Case {
    int poles, order, closed, count;
  } cases[] = {{4, 4, 0, 8}, {5, 3, 0, 8}, {4, 4, 1, 11}, {3, 4, 0, 0}, {2, 1, 0, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(hsaBspline_numberKnots(c.poles, c.order, c.closed), c.count) << c.poles << "/" << c.order;
  double k[8];
  ASSERT_EQ(hsaBspline_computeKnotVector(k, 5, 3, 0), HSA_SUCCESS);
  // Five poles of order 3: each end knot is repeated three times (the order), with interior knots
  // 1 and 2, so eight knots in all.
  EXPECT_EQ(std::vector<double>(k, k + 8), (std::vector<double>{0, 0, 0, 1, 2, 3, 3, 3}));
}

TEST_F(BsplineTest, ClosedCurveOpensWithTheSameShape) {
  // A uniform periodic cubic through a square of poles.
  ASSERT_TRUE(S().LoadDesignText(Design(R"({"id": 1, "type": 27, "order": 4, "closed": true,
      "poles": [[0, 0, 0], [10, 0, 0], [10, 10, 0], [0, 10, 0]]},
      {"id": 2, "type": 27, "order": 4, "poles": [[0, 0, 0], [1, 0, 0]]})"),
                                 "c.plx"));
  KCElementDescr* d = Read(1);
  KCBsplineCurve c;
  ASSERT_EQ(hsaBspline_convertToCurve(&c, &d->el), HSA_SUCCESS);
  EXPECT_EQ(c.params.numKnots, 11);
  EXPECT_TRUE(hsaBspline_isPhysicallyClosed(&c));
  double u0, u1;
  ASSERT_EQ(hsaBspline_extractParameterRange(&c, &u0, &u1), HSA_SUCCESS);
  std::vector<DPoint3d> before;
  for (int k = 0; k <= 8; ++k) {
    DPoint3d p;
    hsaBspline_evaluateCurvePoint(&p, nullptr, &c, u0 + (u1 - u0) * k / 8);
    before.push_back(p);
  }
  // Uniform cubic: the start is (P0 + 4 P1 + P2) / 6.
  EXPECT_NEAR(before[0].x, 50.0 / 6, 1e-12);
  EXPECT_NEAR(before[0].y, 10.0 / 6, 1e-12);
  ASSERT_EQ(hsaBspline_openCurve(&c, 0), HSA_SUCCESS);
  EXPECT_FALSE(c.params.closed);
  // The opened curve has 7 poles, and its knot count must equal the open count for 7 poles and
  // order 4.
  EXPECT_EQ(c.params.numPoles, 7);
  EXPECT_EQ(hsaBspline_numberKnots(c.params.numPoles, c.params.order, 0), c.params.numKnots);
  for (int k = 0; k <= 8; ++k) {
    DPoint3d p;
    hsaBspline_evaluateCurvePoint(&p, nullptr, &c, u0 + (u1 - u0) * k / 8);
    // Evaluating the same parameters as before the curve was opened must give the same points, so
    // the parameter range is kept as well as the shape.
    EXPECT_NEAR(p.Distance(before[static_cast<size_t>(k)]), 0, 1e-12) << k;
  }
  bspcurv_freeCurve(&c);
  hsaElmdscr_freeAll(&d);
  d = Read(2);
  // Element 2 has only 2 poles for order 4.
  EXPECT_EQ(hsaBspline_convertToCurve(&c, &d->el), HSA_ERROR);  // 2 poles cannot make order 4
  hsaElmdscr_freeAll(&d);
}

TEST_F(BsplineTest, ConeSurfaceEvaluatesIsoCurvesAndTransforms) {
  // Base radius 4 at z 0 and top radius 2 at z 10, so at v the point lies at height 10v and radius
  // 4 − 2v.
  ASSERT_TRUE(S().LoadDesignText(Design(R"({"id": 1, "type": 23, "base": [0, 0, 0], "top": [0, 0, 10],
      "baseRadius": 4, "topRadius": 2})"),
                                 "k.plx"));
  KCElementDescr* d = Read(1);
  KCBsplineSurface s;
  ASSERT_EQ(hsaBspline_convertToSurface(&s, &d->el), HSA_SUCCESS);
  double u0, u1, v0, v1;
  ASSERT_EQ(hsaBspline_extractParameterRange(&s, &u0, &u1, &v0, &v1), HSA_SUCCESS);
  for (double u : {u0, 0.37 * (u1 - u0), u1})
    for (double v : {v0, 0.5, v1}) {
      DPoint3d p;
      ASSERT_EQ(hsaBspline_evaluateSurfacePoint(&p, &s, u, v), HSA_SUCCESS);
      EXPECT_NEAR(p.z, 10 * v, 1e-12);
      EXPECT_NEAR(std::hypot(p.x, p.y), 4 - 2 * v, 1e-12);
    }
  // Both flags start opposite to the expected answer, so the checks below only pass if the call
  // writes them.
  bool uc = false, vc = true;
  EXPECT_TRUE(hsaBspline_isPhysicallyClosedSurface(&s, &uc, &vc));
  EXPECT_TRUE(uc);
  EXPECT_FALSE(vc);
  EXPECT_TRUE(s.IsOuterBoundaryActive());  // the whole mantle
  KCBsplineCurve iso;
  ASSERT_EQ(hsaBspline_extractIsoCurve(&iso, &s, 0.5, 1), HSA_SUCCESS);  // v constant: the circle at mid height
  DPoint3d p;
  ASSERT_EQ(hsaBspline_evaluateCurvePoint(&p, nullptr, &iso, 1.3), HSA_SUCCESS);
  // Mid height gives radius 4 − 2 · 0.5 = 3 at z = 5.
  EXPECT_NEAR(std::hypot(p.x, p.y), 3, 1e-12);
  EXPECT_NEAR(p.z, 5, 1e-12);
  bspcurv_freeCurve(&iso);
  Transform t;
  // Only the z translation is set, so the top edge at v1 moves from z 10 to 110.
  t.form3d[2][3] = 100;
  ASSERT_EQ(hsaBspline_transformSurface(&s, &t), HSA_SUCCESS);
  ASSERT_EQ(hsaBspline_evaluateSurfacePoint(&p, &s, u0, v1), HSA_SUCCESS);
  EXPECT_NEAR(p.z, 110, 1e-12);
  hsaBspline_freeSurface(&s);
  hsaElmdscr_freeAll(&d);
}

TEST_F(BsplineTest, PlanarShapeIsABilinearPatchTrimmedByItsOutlineAndHoles) {
  // A tilted L-shaped outline with a square hole.
  ASSERT_TRUE(S().LoadDesignText(Design(R"({"id": 1, "type": 6, "vertices": [[0, 0, 0], [40, 0, 30], [40, 30, 30],
      [20, 30, 15], [20, 60, 15], [0, 60, 0]], "holes": [[[4, 4, 3], [12, 4, 9], [12, 12, 9], [4, 12, 3]]]})"),
                                 "p.plx"));
  KCElementDescr* d = Read(1);
  KCBsplineSurface s;
  ASSERT_EQ(hsaBspline_convertToSurface(&s, &d->el), HSA_SUCCESS);
  // Order 2 in both directions makes a bilinear patch, with the outline and hole as trimming
  // boundaries instead of the full outer boundary.
  EXPECT_EQ(s.uParams.order, 2);
  EXPECT_EQ(s.vParams.order, 2);
  EXPECT_FALSE(s.IsOuterBoundaryActive());
  ASSERT_EQ(s.numBounds, 2);
  ASSERT_EQ(s.boundaries[0].numPoints, 6);
  ASSERT_EQ(s.boundaries[1].numPoints, 4);
  // Every boundary pair lies in [0, 1] and evaluates back to its vertex.
  const DPoint3d outer[] = {{0, 0, 0}, {40, 0, 30}, {40, 30, 30}, {20, 30, 15}, {20, 60, 15}, {0, 60, 0}};
  const DPoint3d hole[] = {{4, 4, 3}, {12, 4, 9}, {12, 12, 9}, {4, 12, 3}};
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < s.boundaries[k].numPoints; ++i) {
      const DPoint2d uv = s.boundaries[k].points[i];
      // Boundary points are (u, v) pairs that may go out of [0, 1] by up to 1e-12 and must map
      // back to their vertex within 1e-9.
      EXPECT_TRUE(uv.x >= -1e-12 && uv.x <= 1 + 1e-12 && uv.y >= -1e-12 && uv.y <= 1 + 1e-12);
      DPoint3d p;
      ASSERT_EQ(hsaBspline_evaluateSurfacePoint(&p, &s, uv.x, uv.y), HSA_SUCCESS);
      EXPECT_NEAR(p.Distance(k == 0 ? outer[i] : hole[i]), 0, 1e-9);
    }
  // The patch's normal is the outline's: counter-clockwise seen from it.
  DPoint3d a, b, c;
  hsaBspline_evaluateSurfacePoint(&a, &s, 0, 0);
  hsaBspline_evaluateSurfacePoint(&b, &s, 1, 0);
  hsaBspline_evaluateSurfacePoint(&c, &s, 0, 1);
  const DVec3d du{b.x - a.x, b.y - a.y, b.z - a.z}, dv{c.x - a.x, c.y - a.y, c.z - a.z};
  const DVec3d n{du.y * dv.z - du.z * dv.y, du.z * dv.x - du.x * dv.z, du.x * dv.y - du.y * dv.x};
  // The plane z = 0.75x has unit normal (−0.6, 0, 0.8); the patch normal du × dv must point the
  // same way.
  EXPECT_GT(-0.6 * n.x + 0.8 * n.z, 0);
  hsaBspline_freeSurface(&s);
  hsaElmdscr_freeAll(&d);
}

TEST_F(BsplineTest, ShapesWithoutAreaHaveNoSurface) {
  ASSERT_TRUE(
      S().LoadDesignText(Design(R"({"id": 1, "type": 6, "vertices": [[0, 0, 0], [10, 0, 0], [20, 0, 0]]})"), "z.plx"));
  KCElementDescr* d = Read(1);
  KCBsplineSurface s;
  EXPECT_EQ(hsaBspline_convertToSurface(&s, &d->el), HSA_ERROR);
  hsaElmdscr_freeAll(&d);
}

}  // namespace
