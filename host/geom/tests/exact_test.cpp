// Exact B-reps: revolved profiles, B-spline sheets, their faces and edges, facetting.
#include <gtest/gtest.h>

#include <hsa/core/bspline.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/types.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/testhost.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "form_fixture.h"

namespace {

// Element positions follow the order below.
const char* kElements = R"(
  {"id": 1, "pos": 1, "type": 19, "profile": {"type": 6, "vertices": [[10, 0, 0], [20, 0, 0], [20, 0, 30], [10, 0, 30]]},
   "revolve": {"point": [0, 0, 0], "axis": [0, 0, 1], "angle": 6.283185307179586}},
  {"id": 2, "pos": 2, "type": 18, "profile": {"type": 3, "vertices": [[5, 0, 0], [5, 0, 10]]},
   "revolve": {"point": [0, 0, 0], "axis": [0, 0, 1], "angle": 6.283185307179586}},
  {"id": 3, "pos": 3, "type": 24, "uOrder": 2, "vOrder": 2, "uPoles": 2, "vPoles": 2,
   "poles": [[0, 0, 0], [100, 0, 0], [0, 50, 0], [100, 50, 0]]},
  {"id": 4, "pos": 4, "type": 24, "uOrder": 3, "vOrder": 2, "uPoles": 3, "vPoles": 2,
   "poles": [[10, 0, 0], [10, 10, 0], [0, 10, 0], [10, 0, 20], [10, 10, 20], [0, 10, 20]],
   "weights": [1, 0.7071067811865476, 1, 1, 0.7071067811865476, 1]},
  {"id": 5, "pos": 5, "type": 19, "profile": {"type": 6, "vertices": [[0, 0, 0], [1, 0, 0], [1, 1, 0]]},
   "revolve": {"point": [0, 0, 0], "axis": [0, 1, 0], "angle": 1}},
  {"id": 6, "pos": 6, "type": 19, "profile": {"type": 6, "vertices": [[10, 0, 0], [20, 0, 0], [20, 0, 30]]},
   "revolve": {"point": [0, 0, 0], "axis": [0, 0, 0], "angle": 1}},
  {"id": 7, "pos": 7, "type": 24, "uOrder": 2, "vOrder": 2, "uPoles": 2, "vPoles": 2,
   "poles": [[0, 0, 0], [100, 0, 0], [0, 50, 0], [100, 50, 0]], "uKnots": [0, 1, 0, 1]},
  {"id": 8, "pos": 8, "type": 18, "profile": {"type": 16, "centre": [0, 0, 0], "axis1": 10, "axis2": 10,
   "rotation": [1, 0, 0, 0, 0, -1, 0, 1, 0], "start": -1.5707963267948966, "sweep": 3.141592653589793},
   "revolve": {"point": [0, 0, 0], "axis": [0, 0, 1], "angle": 6.283185307179586}},
  {"id": 9, "pos": 9, "type": 24, "uOrder": 2, "vOrder": 2, "uPoles": 2, "vPoles": 2,
   "poles": [[0, 0, 0], [100, 0, 0], [0, 50, 0], [100, 50, 0]], "outerBoundaryActive": true,
   "boundaries": [[[0.25, 0.25], [0.75, 0.25], [0.75, 0.75], [0.25, 0.75]]]},
  {"id": 10, "pos": 10, "type": 24, "uOrder": 2, "vOrder": 2, "uPoles": 2, "vPoles": 2,
   "poles": [[0, 0, 0], [100, 0, 0], [0, 50, 0], [100, 50, 0]],
   "boundaries": [[[0.25, 0.25], [0.25, 0.75], [0.75, 0.75], [0.75, 0.25], [0.25, 0.25]]]},
  {"id": 11, "pos": 11, "type": 24, "uOrder": 2, "vOrder": 2, "uPoles": 2, "vPoles": 2,
   "poles": [[0, 0, 0], [100, 0, 0], [0, 50, 0], [100, 50, 0]],
   "boundaries": [[[0.4, 0.4], [0.6, 0.4], [0.6, 0.6], [0.4, 0.6]],
                  [[0.1, 0.1], [0.5, 0.1], [0.9, 0.1], [0.9, 0.9], [0.1, 0.9]]]},
  {"id": 12, "pos": 12, "type": 24, "uOrder": 3, "vOrder": 2, "uPoles": 3, "vPoles": 2,
   "poles": [[10, 0, 0], [10, 10, 0], [0, 10, 0], [10, 0, 20], [10, 10, 20], [0, 10, 20]],
   "weights": [1, 0.7071067811865476, 1, 1, 0.7071067811865476, 1],
   "boundaries": [[[0, 0.25], [1, 0.25], [1, 0.75], [0, 0.75]]]},
  {"id": 13, "pos": 13, "type": 24, "uOrder": 2, "vOrder": 2, "uPoles": 2, "vPoles": 2,
   "poles": [[0, 0, 0], [100, 0, 0], [0, 50, 0], [100, 50, 0]], "outerBoundaryActive": true,
   "boundaries": [[[0.25, 0.25], [0.75, 0.25]]]},
  {"id": 14, "pos": 14, "type": 24, "uOrder": 2, "vOrder": 2, "uPoles": 2, "vPoles": 2,
   "poles": [[0, 0, 0], [100, 0, 0], [0, 50, 0], [100, 50, 0]], "outerBoundaryActive": true,
   "boundaries": [[[0.25, 0.25], [1.5, 0.25], [1.5, 0.75], [0.25, 0.75]]]},
  {"id": 15, "pos": 15, "type": 24, "uOrder": 2, "vOrder": 2, "uPoles": 2, "vPoles": 2,
   "poles": [[0, 0, 0], [100, 0, 0], [0, 50, 0], [100, 50, 0]],
   "boundaries": [[[0.25, 0.25], [0.75, 0.75], [0.75, 0.25], [0.25, 0.6]]]},
  {"id": 16, "pos": 16, "type": 24, "uOrder": 2, "vOrder": 2, "uPoles": 2, "vPoles": 2,
   "poles": [[0, 0, 0], [100, 0, 0], [0, 50, 0], [100, 50, 0]],
   "boundaries": [[[0.5, 0.1], [0.9, 0.1], [0.9, 0.9], [0.5, 0.9]], [[0.1, 0.4], [0.3, 0.4], [0.3, 0.6], [0.1, 0.6]]]},
  {"id": 17, "pos": 17, "type": 24, "uOrder": 2, "vOrder": 2, "uPoles": 2, "vPoles": 2,
   "poles": [[0, 0, 0], [100, 0, 0], [0, 50, 0], [100, 50, 0]], "outerBoundaryActive": true,
   "boundaries": [[[0.2, 0.2], [0.6, 0.2], [0.6, 0.6], [0.2, 0.6]], [[0.4, 0.4], [0.8, 0.4], [0.8, 0.8], [0.4, 0.8]]]},
  {"id": 18, "pos": 18, "type": 23, "base": [0, 0, 0], "top": [0, 0, 100], "baseRadius": 50, "topRadius": 20}
)";

struct ListDeleter {
  void operator()(vnbreplist* l) const { hsaVNBrepList_free(&l); }
};
using List = std::unique_ptr<vnbreplist, ListDeleter>;

class Exact : public ::testing::Test {
 protected:
  void SetUp() override { geomtest::LoadElements(kElements, "hsageom-exact.plx"); }
  void TearDown() override { hsa::Session::Get().Reset(); }

  static List Body(uint32_t pos) {
    KCElementDescr* d = nullptr;
    EXPECT_EQ(hsaElmdscr_read(&d, pos, hsaModelRef_getActive()), HSA_SUCCESS);
    vnbreplist* l = nullptr;
    const StatusInt s = d ? hsaVNBrepList_constructFromElmdscr(&l, d) : HSA_ERROR;
    hsaElmdscr_freeAll(&d);
    return List(s == 0 ? l : nullptr);
  }
  static double First(const vnbreplist* l) {
    double first = 0;
    EXPECT_EQ(hsaVNBrepList_getMassProperties(l, &first, nullptr, nullptr), 0);
    return first;
  }
  // The body of `pos` as one exact sheet of the given area, and its faces (null unless exactly one).
  static List Sheet(uint32_t pos, double area, vnbrepfacelist** faces) {
    *faces = nullptr;
    List sheet = Body(pos);
    if (!sheet) return sheet;
    const vnbrep* b = hsaVNBrepList_getBrep(sheet.get(), 0);
    EXPECT_EQ(hsaVNBrep_getType(b), 2);
    EXPECT_EQ(hsaVNBrep_getImplementation(b), 1);
    EXPECT_NEAR(First(sheet.get()), area, 1e-6 * area);
    EXPECT_EQ(hsaVNBrep_getFaces(b, faces), 0);
    if (*faces && hsaVNBrepFaceList_getCount(*faces) != 1) hsaVNBrepFaceList_free(faces);
    return sheet;
  }
};

// x -> sx * x + tx.
Transform Shift(double sx, double tx) {
  Transform t;
  t.form3d[0][0] = sx, t.form3d[0][3] = tx;
  return t;
}

// Per face of the B-rep: 1 when its material is "Steel", else 0.
std::vector<int> Materials(const vnbrep* b) {
  vnbrepfacelist* faces = nullptr;
  std::vector<int> out;
  if (hsaVNBrep_getFaces(b, &faces) != 0) return out;
  for (int i = 0; i < hsaVNBrepFaceList_getCount(faces); ++i) {
    vnwstringlist* names = nullptr;
    hsaVNBrepFace_getRenderingMaterialName(hsaVNBrepFaceList_getFace(faces, i), &names);
    const wchar_t* first = names ? hsaVNWStringList_getFirst(names) : nullptr;
    out.push_back(first && std::wstring(first) == L"Steel" ? 1 : 0);
    hsaVNWStringList_free(&names);
  }
  hsaVNBrepFaceList_free(&faces);
  return out;
}

constexpr double kTube = M_PI * (20.0 * 20 - 10.0 * 10) * 30;

TEST_F(Exact, RevolvedRectangleIsAnExactTubeUntilDegraded) {
  List tube = Body(1);
  ASSERT_TRUE(tube);
  vnbrep* b = hsaVNBrepList_getBrep(tube.get(), 0);
  EXPECT_EQ(hsaVNBrep_getType(b), 1);
  EXPECT_EQ(hsaVNBrep_getImplementation(b), 1);
  EXPECT_FALSE(hsaVNBrep_isFacetted(b));
  EXPECT_EQ(hsaVNBrep_getFaceCount(b), 4);  // two cylinders, two annuli
  EXPECT_NEAR(First(tube.get()), kTube, 1e-6 * kTube);
  vnpolylist* polys = nullptr;
  EXPECT_EQ(hsaVNBrepList_getPolyList(tube.get(), &polys, 0), HSA_ERROR);
  EXPECT_EQ(hsaVNBrep_getPolyList(b, &polys, 0), HSA_ERROR);
  EXPECT_EQ(polys, nullptr);

  // A material on exact face 2 stays with that face through the facetting.
  EXPECT_TRUE(hsaVNBrep_hasUniformRenderingMaterial(b, nullptr));
  ASSERT_EQ(hsaVNBrep_setRenderingMaterialName(b, 2, L"Steel"), 0);
  EXPECT_EQ(Materials(b), (std::vector<int>{0, 1, 0, 0}));
  EXPECT_FALSE(hsaVNBrep_hasUniformRenderingMaterial(b, nullptr));  // by the kernel's faces, as the face list
  ASSERT_EQ(hsaVNBrepList_degrade(tube.get(), 0.01, 0), 0);
  b = hsaVNBrepList_getBrep(tube.get(), 0);
  const std::vector<int> after = Materials(b);
  const int steel = static_cast<int>(std::count(after.begin(), after.end(), 1));
  EXPECT_GT(steel, 0);
  EXPECT_LT(steel, static_cast<int>(after.size()));
  EXPECT_EQ(hsaVNBrep_getImplementation(b), 2);
  bool facetted = false;
  ASSERT_EQ(hsaVNBrepList_isFacetted(tube.get(), &facetted), 0);
  EXPECT_TRUE(facetted);
  // Chords 0.01 off the circles: the volume moves by well under 0.2 %.
  EXPECT_NEAR(First(tube.get()), kTube, 2e-3 * kTube);
  ASSERT_EQ(hsaVNBrepList_getPolyList(tube.get(), &polys, 0), 0);
  int annuli = 0;
  for (int i = 0; i < hsaVNPolyList_getCount(polys); ++i) {
    const vnpoly* p = hsaVNPolyList_getPoly(polys, i);
    annuli += hsaVNPoly_getHoleCount(p) == 1;
  }
  EXPECT_EQ(annuli, 2);  // the planar faces stay one polygon with a hole each
  hsaVNPolyList_free(&polys);
}

// An element's exact body is asked for again and again while it is exported: the kernel makes
// its shape once, each body after the first is a copy of the same shape (its measures those of
// the first), until the kept bodies are dropped.
TEST_F(Exact, AnElementsShapeIsMadeOnceWhileItStaysTheSame) {
  // Revolved solid and sheet, rational and trimmed surfaces, a cone (its polygons measured by its shape).
  const uint32_t positions[] = {1, 2, 4, 11, 18};
  for (const uint32_t pos : positions) {
    const size_t before = hsa::geom::KernelOperations();
    List first = Body(pos);
    ASSERT_TRUE(first) << pos;
    const size_t made = hsa::geom::KernelOperations() - before;
    EXPECT_GT(made, 0u) << pos;
    const double measure = First(first.get());
    const size_t again = hsa::geom::KernelOperations();
    List second = Body(pos);
    ASSERT_TRUE(second) << pos;
    EXPECT_EQ(hsa::geom::KernelOperations(), again) << pos;
    EXPECT_EQ(First(second.get()), measure) << pos;
    VNHandlerRegistry_clearHandlerCaches(0);
    const size_t dropped = hsa::geom::KernelOperations();
    ASSERT_TRUE(Body(pos)) << pos;
    EXPECT_EQ(hsa::geom::KernelOperations() - dropped, made) << pos;
  }
}

TEST_F(Exact, MaximumFacetLengthSplitsEdgesAndKeepsTheSolid) {
  List coarse = Body(1), split = Body(1);
  ASSERT_TRUE(coarse && split);
  ASSERT_EQ(hsaVNBrepList_degrade(coarse.get(), 0.5, 0), 0);
  ASSERT_EQ(hsaVNBrepList_degrade(split.get(), 0.5, 4), 0);
  EXPECT_NEAR(First(split.get()), First(coarse.get()), 1e-9 * kTube);  // same surface, finer facets
  vnpolylist* polys = nullptr;
  ASSERT_EQ(hsaVNBrepList_getPolyList(split.get(), &polys, 0), 0);
  double longest = 0;
  for (int i = 0; i < hsaVNPolyList_getCount(polys); ++i) {
    const vnpoly* p = hsaVNPolyList_getPoly(polys, i);
    std::vector<DPoint3d> pts(static_cast<size_t>(hsaVNPoly_getPoints(p, nullptr, 0)));
    const int n = hsaVNPoly_getPoints(p, pts.data(), static_cast<int>(pts.size()));
    for (int k = 0; k < n; ++k) longest = std::max(longest, pts[k].Distance(pts[(k + 1) % n]));
  }
  EXPECT_LE(longest, 4 + 1e-9);
  EXPECT_GT(longest, 1);
  EXPECT_GT(hsaVNPolyList_getCount(polys), 100);
  hsaVNPolyList_free(&polys);

  // A limit far below the body's size fails without touching the list.
  List tiny = Body(1);
  EXPECT_EQ(hsaVNBrepList_degrade(tiny.get(), 0.5, 1e-6), HSA_ERROR);
  EXPECT_EQ(hsaVNBrep_getImplementation(hsaVNBrepList_getBrep(tiny.get(), 0)), 1);
}

TEST_F(Exact, BsplineSurfacesAreExactSheets) {
  const struct {
    uint32_t pos;
    double area;
    int elementType;  // of the face read back
  } cases[] = {{3, 5000, 6}, {4, M_PI / 2 * 10 * 20, 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pos);
    vnbrepfacelist* faces = nullptr;
    List sheet = Sheet(c.pos, c.area, &faces);
    ASSERT_TRUE(sheet && faces);
    vnbrep* b = hsaVNBrepList_getBrep(sheet.get(), 0);
    vnbreplist* one = nullptr;
    ASSERT_EQ(hsaVNBrepFace_constructSheetBreps(hsaVNBrepFaceList_getFace(faces, 0), &one), 0);
    List face(one);
    hsaVNBrepFaceList_free(&faces);
    EXPECT_EQ(hsaVNBrep_getImplementation(hsaVNBrepList_getBrep(face.get(), 0)), 1);
    KCElementDescr* d = nullptr;
    ASSERT_EQ(hsaVNBrepList_getElmdscrSurface(face.get(), &d), 0);
    EXPECT_EQ(d->el.type, c.elementType);
    if (c.elementType == 24) {
      // The host's own B-spline code reads it: points on the radius-10 cylinder, z from 0 to 20.
      KCBsplineSurface s;
      ASSERT_EQ(hsaBspline_convertToSurface(&s, &d->el), HSA_SUCCESS);
      EXPECT_TRUE(s.IsOuterBoundaryActive());  // the face's parameter range bounds it
      double u0, u1, v0, v1;
      ASSERT_EQ(hsaBspline_extractParameterRange(&s, &u0, &u1, &v0, &v1), HSA_SUCCESS);
      double zmin = 1e9, zmax = -1e9;
      for (double fu : {0.0, 0.3, 1.0})
        for (double fv : {0.0, 0.5, 1.0}) {
          DPoint3d p;
          ASSERT_EQ(hsaBspline_evaluateSurfacePoint(&p, &s, u0 + fu * (u1 - u0), v0 + fv * (v1 - v0)), HSA_SUCCESS);
          EXPECT_NEAR(std::hypot(p.x, p.y), 10, 1e-9);
          zmin = std::min(zmin, p.z), zmax = std::max(zmax, p.z);
        }
      EXPECT_NEAR(zmin, 0, 1e-9);
      EXPECT_NEAR(zmax, 20, 1e-9);
      hsaBspline_freeSurface(&s);
      // Its four edges are B-spline curves the host reads, ending on the cylinder.
      vnbrepedgelist* edges = nullptr;
      ASSERT_EQ(hsaVNBrep_getEdges(b, &edges), 0);
      ASSERT_EQ(hsaVNBrepEdgeList_getCount(edges), 4);
      for (int i = 0; i < 4; ++i) {
        KCElementDescr* e = nullptr;
        ASSERT_EQ(hsaVNBrepEdge_getElmdscr(hsaVNBrepEdgeList_getBrepEdge(edges, i), &e), 0);
        EXPECT_EQ(e->el.type, 27);
        KCBsplineCurve curve;
        ASSERT_EQ(hsaBspline_convertToCurve(&curve, &e->el), HSA_SUCCESS);
        double t0 = 0, t1 = 0;
        ASSERT_EQ(hsaBspline_extractParameterRange(&curve, &t0, &t1), HSA_SUCCESS);
        for (double t : {t0, (t0 + t1) / 2, t1}) {
          DPoint3d p;
          ASSERT_EQ(hsaBspline_evaluateCurvePoint(&p, nullptr, &curve, t), HSA_SUCCESS);
          EXPECT_NEAR(std::hypot(p.x, p.y), 10, 1e-9);
        }
        bspcurv_freeCurve(&curve);
        hsaElmdscr_freeAll(&e);
      }
      hsaVNBrepEdgeList_free(&edges);
    }
    hsaElmdscr_freeAll(&d);
  }
}

// Flat 100 x 50 patch over [0, 1] x [0, 1]: (u, v) areas scale by 5000.
TEST_F(Exact, TrimmingBoundariesBoundTheSheet) {
  const struct {
    uint32_t pos;
    double area;
    int holes;  // inner loops read back
  } cases[] = {
      {9, 5000 - 1250, 1},          // outer boundary active: the square is a hole
      {10, 1250, 0},                // the only boundary is the outer bound (clockwise, closed)
      {11, 80 * 40 - 20 * 10, 1},   // the smallest u picks the outer bound, listed second
      {12, M_PI / 2 * 10 * 10, 0},  // a band of the quarter cylinder: z from 5 to 15
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pos);
    vnbrepfacelist* faces = nullptr;
    List sheet = Sheet(c.pos, c.area, &faces);
    ASSERT_TRUE(sheet && faces);
    const vnbrepface* f = hsaVNBrepFaceList_getFace(faces, 0);
    int loops = 0;
    ASSERT_EQ(hsaVNBrepFace_getLoops(f, &loops), 0);
    ASSERT_EQ(loops, 1 + c.holes);
    for (int i = 0; i < loops; ++i) {
      EXPECT_EQ(hsaVNBrepFace_getLoopType(f, i), i == 0 ? HSA_VN_LOOP_OUTER : HSA_VN_LOOP_INNER);
      const vnbrepfin* fins = nullptr;
      int n = 0;
      ASSERT_EQ(hsaVNBrepFace_getLoopFins(f, i, &fins, &n), 0);
      EXPECT_EQ(n, 4);  // four corners each; the collinear pair of 11 leaves no edge of its own
    }
    hsaVNBrepFaceList_free(&faces);

    // Degraded, the flat ones stay one polygon with their holes.
    ASSERT_EQ(hsaVNBrepList_degrade(sheet.get(), 0.01, 0), 0);
    EXPECT_NEAR(First(sheet.get()), c.area, c.pos == 12 ? 2e-3 * c.area : 1e-9 * c.area);
    if (c.pos == 12) continue;
    vnpolylist* polys = nullptr;
    ASSERT_EQ(hsaVNBrepList_getPolyList(sheet.get(), &polys, 0), 0);
    ASSERT_EQ(hsaVNPolyList_getCount(polys), 1);
    EXPECT_EQ(hsaVNPoly_getHoleCount(hsaVNPolyList_getPoly(polys, 0)), c.holes);
    hsaVNPolyList_free(&polys);
  }
}

TEST_F(Exact, InvalidTrimmingBoundariesFail) {
  // Two pairs; outside the parameter range; a bow tie; the smallest-u outer bound beside the other
  // boundary (a hole outside the face); two holes overlapping.
  for (uint32_t pos : {13u, 14u, 15u, 16u, 17u}) {
    SCOPED_TRACE(pos);
    EXPECT_FALSE(Body(pos));
  }
}

TEST_F(Exact, CylinderEdgesAreTwoCirclesAndASeam) {
  List cylinder = Body(2);
  ASSERT_TRUE(cylinder);
  const vnbrep* b = hsaVNBrepList_getBrep(cylinder.get(), 0);
  EXPECT_NEAR(First(cylinder.get()), 2 * M_PI * 5 * 10, 1e-9 * 1000);
  vnbrepedgelist* edges = nullptr;
  ASSERT_EQ(hsaVNBrep_getEdges(b, &edges), 0);
  ASSERT_EQ(hsaVNBrepEdgeList_getCount(edges), 3);
  int circles = 0, seams = 0;
  for (int i = 0; i < 3; ++i) {
    const vnbrepedge* e = hsaVNBrepEdgeList_getBrepEdge(edges, i);
    KCElementDescr* d = nullptr;
    ASSERT_EQ(hsaVNBrepEdge_getElmdscr(e, &d), 0);
    int a = -1, c = -1;
    ASSERT_EQ(hsaVNBrepEdge_getFins(e, &a, &c), 0);
    if (d->el.type == 15 || d->el.type == 16) {
      ++circles;
      double r1 = 0, r2 = 0;
      ASSERT_EQ(hsaVNBrepEdge_getArcParameters(e, nullptr, &r1, &r2, nullptr, nullptr), 0);
      EXPECT_NEAR(r1, 5, 1e-12);
      EXPECT_NEAR(r2, 5, 1e-12);
      EXPECT_EQ(a, 1);
      EXPECT_EQ(c, 0);
    } else {
      ++seams;
      EXPECT_EQ(d->el.type, 3);
      EXPECT_EQ(a, 1);
      EXPECT_EQ(c, 1);  // both sides of a seam are the one face
    }
    hsaElmdscr_freeAll(&d);
  }
  EXPECT_EQ(circles, 2);
  EXPECT_EQ(seams, 1);
  hsaVNBrepEdgeList_free(&edges);

  // One outer loop: both circles and the seam run once each way.
  vnbrepfacelist* faces = nullptr;
  ASSERT_EQ(hsaVNBrep_getFaces(b, &faces), 0);
  const vnbrepface* f = hsaVNBrepFaceList_getFace(faces, 0);
  int loops = 0;
  ASSERT_EQ(hsaVNBrepFace_getLoops(f, &loops), 0);
  ASSERT_EQ(loops, 1);
  EXPECT_EQ(hsaVNBrepFace_getLoopType(f, 0), HSA_VN_LOOP_OUTER);
  const vnbrepfin* fins = nullptr;
  int n = 0;
  ASSERT_EQ(hsaVNBrepFace_getLoopFins(f, 0, &fins, &n), 0);
  EXPECT_EQ(n, 4);
  std::map<int, int> senses;  // edge -> forward uses minus backward uses
  for (int i = 0; i < n; ++i) senses[fins[i].edge] += fins[i].sense ? 1 : -1;
  EXPECT_EQ(senses.size(), 3u);
  hsaVNBrepFaceList_free(&faces);
}

TEST_F(Exact, TransformKeepsExactnessAndMovesTheRange) {
  List tube = Body(1);
  ASSERT_TRUE(tube);
  const struct {
    Transform t;
    double lowX, highX, volume;
  } cases[] = {
      {Shift(1, 100), 80, 120, kTube},
      {Shift(-1, 50), 30, 70, kTube},     // a mirror
      {Shift(2, 0), -40, 40, 2 * kTube},  // stretched along x: no longer a similarity
  };
  for (const auto& c : cases) {
    vnbreplist* raw = nullptr;
    ASSERT_EQ(hsaVNBrepList_duplicate(&raw, tube.get()), 0);
    List moved(raw);
    ASSERT_EQ(hsaVNBrepList_transform(raw, &c.t), 0);
    EXPECT_EQ(hsaVNBrep_getImplementation(hsaVNBrepList_getBrep(raw, 0)), 1);
    EXPECT_NEAR(First(raw), c.volume, 1e-6 * c.volume);
    DRange3d r;
    ASSERT_EQ(hsaVNBrepList_getRangeTighter(raw, &r), 0);
    DRange3d one;  // the B-rep's own answer is the list's
    ASSERT_EQ(hsaVNBrep_getRangeTighter(hsaVNBrepList_getBrep(raw, 0), &one), 0);
    EXPECT_EQ(std::memcmp(&one, &r, sizeof r), 0);
    EXPECT_NEAR(r.low.x, c.lowX, 1e-6);
    EXPECT_NEAR(r.high.x, c.highX, 1e-6);
    EXPECT_NEAR(r.high.z, 30, 1e-6);
  }
  EXPECT_EQ(hsaVNBrep_getImplementation(hsaVNBrepList_getBrep(tube.get(), 0)), 1);  // the original stays
}

TEST_F(Exact, ChangedStandInsAndLumpsAndPartialTurns) {
  // Reversing the polygons in place leaves the exact shape behind.
  List tube = Body(1);
  ASSERT_TRUE(tube);
  ASSERT_EQ(hsaVNBrepList_reverseOrientation(tube.get()), 0);
  EXPECT_EQ(hsaVNBrep_getImplementation(hsaVNBrepList_getBrep(tube.get(), 0)), 2);

  List tube2 = Body(1);
  vnbreplist* lumps = nullptr;
  ASSERT_EQ(hsaVNBrepList_getLumps(tube2.get(), &lumps), 0);
  List kept(lumps);
  ASSERT_EQ(hsaVNBrepList_getCount(lumps), 1);
  EXPECT_EQ(hsaVNBrep_getImplementation(hsaVNBrepList_getBrep(lumps, 0)), 1);

  // A triangle of area 1/2, centroid 2/3 from the axis, turned by 1 radian: 1/3 (Pappus).
  List wedge = Body(5);
  ASSERT_TRUE(wedge);
  EXPECT_NEAR(First(wedge.get()), 1.0 / 3, 1e-9);
  // A half circle of radius 10 turned a full turn: a sphere's surface.
  List sphere = Body(8);
  ASSERT_TRUE(sphere);
  EXPECT_NEAR(First(sphere.get()), 4 * M_PI * 100, 1e-6 * 400 * M_PI);
  // A zero axis and a knot vector of the wrong length.
  EXPECT_FALSE(Body(6));
  EXPECT_FALSE(Body(7));
}

}  // namespace
