// Recipes regenerated and made by the geometry, against values worked out by hand.
#include <gtest/gtest.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/framework/bodycache.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/ids.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/recipegen.h>
#include <hsa/testhost.h>

#include "form_fixture.h"

#include <cmath>
#include <filesystem>
#include <array>
#include <set>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Lower bound for unique ids given out during the session: every recipe made by the geometry is
// checked with EXPECT_GE against it, while ids read from loaded elements (77, 5) sit below it. Its
// value is 2^30 = 1073741824.
constexpr uint64_t kSessionIds = uint64_t{1} << 30;

// Test fixture over a design file named in its constructor. Every recipe list it builds, or is
// handed through Keep, is freed in TearDown, so test bodies can drop their lists without freeing
// them.
class RecipeGen : public geomtest::FormFixture {
 protected:
  RecipeGen() : FormFixture("hsageom-recipegen.plx") {}
  void TearDown() override {
    // Frees each kept list before the base fixture runs its own teardown.
    for (auto* l : lists_) hsaVNFormRecipeList_free(&l);
    FormFixture::TearDown();
  }
  // The recipes of the element at a file position (freed at the end).
  vnformrecipelist* Recipes(uint32_t pos) {
    // Stays null, and is not kept, when no element sits at the position or the list cannot be
    // built from it; the caller then gets nullptr.
    vnformrecipelist* l = nullptr;
    KCElementDescr* d = Element(pos);
    if (!d || hsaVNFormRecipeList_constructFromElmdscr(&l, d) != HSA_SUCCESS) return nullptr;
    lists_.push_back(l);
    return l;
  }
  // Each call builds and keeps a new list from the element, so two calls give two separate recipe
  // objects. The transform test relies on this to start each case from an untouched recipe.
  vnformrecipe* Recipe(uint32_t pos) { return hsaVNFormRecipeList_getFormRecipe(Recipes(pos), 0); }
  // Hands a list made elsewhere to TearDown for freeing, and passes it through so the call can
  // wrap the construction result.
  vnformrecipelist* Keep(vnformrecipelist* l) {
    lists_.push_back(l);
    return l;
  }
  std::vector<vnformrecipelist*> lists_;
};

// Returns the first mass property, which is the volume for a solid list; the area and centroid are
// discarded. A failing call is reported by the EXPECT, and v then stays 0 if the call wrote
// nothing.
double Volume(vnbreplist* l) {
  double v = 0, a = 0;
  DPoint3d c;
  EXPECT_EQ(hsaVNBrepList_getMassProperties(l, &v, &a, &c), HSA_SUCCESS);
  return v;
}

// Volume of a recipe's full body; -1 when it has none.
double BodyVolume(const vnformrecipe* r) {
  // The full body is fetched into a new list, measured and freed here, so the caller owns nothing.
  vnbreplist* l = nullptr;
  if (hsaVNFormRecipe_getBrepList(r, &l) != HSA_SUCCESS) return -1;
  const double v = Volume(l);
  hsaVNBrepList_free(&l);
  return v;
}

// Points of the first line string of the brep only, sized by asking for the count before reading.
// The result is empty when the brep yields no line string list.
std::vector<DPoint3d> WirePoints(vnbrep* b) {
  vnlinestringlist* ls = nullptr;
  std::vector<DPoint3d> pts;
  if (hsaVNBrep_getLineStringList(b, &ls) != HSA_SUCCESS) return pts;
  vnlinestring* s = hsaVNLineStringList_getLineString(ls, 0);
  int n = hsaVNLineString_getPointCount(s);
  pts.resize(static_cast<size_t>(n));
  hsaVNLineString_getPoints(s, pts.data(), &n);
  hsaVNLineStringList_free(&ls);
  return pts;
}

// Compares each coordinate within 1e-6 and tags any failure with the given label.
void ExpectPoint(const DPoint3d& want, const DPoint3d& got, const std::string& what) {
  EXPECT_NEAR(want.x, got.x, 1e-6) << what;
  EXPECT_NEAR(want.y, got.y, 1e-6) << what;
  EXPECT_NEAR(want.z, got.z, 1e-6) << what;
}

// A wall along x, 4000 long, 200 thick and 3000 high, with unique id 77 and id 9001. Its one
// feature's box spans x 1000..2000, y -50..250 and z 0..2000. That reaches past both faces of the
// 200 thickness, so the tests count it as a door of 1000 x 2000 x 200.
const char* kWall = R"({"kind": "linear", "base": {"start": [0, 0, 0], "end": [4000, 0, 0]}, "thickness": 200,
  "height": 3000, "uniqueId": 77, "ids": [{"value": 9001}],
  "features": [{"typeId": -100009, "mode": 2, "tool": {"box": {"low": [1000, -50, 0], "high": [2000, 250, 2000]}}}]})";

// Asks each of six element kinds for its axis: the wall, arc, line string and path have one wire;
// the slab and extrusion have none.
TEST_F(RecipeGen, AxisWiresFollowEachKindWithTheRecipesSymbology) {
  const double pi = std::numbers::pi;
  // Loaded in order, so the elements sit at positions 1 to 6. The arc starts at angle 0 and sweeps
  // -pi/2 about (0, 0, 500), so it runs from (2000, 0, 500) to (0, -2000, 500).
  Load({R"({"kind": "linear", "base": {"start": [100, 200, 0], "end": [4100, 200, 0]}, "thickness": 200,
             "height": 3000, "offsetType": 2, "symbology": {"colour": 3, "style": 1, "weight": 2, "level": 1}})",
        R"({"kind": "arc", "base": {"centre": [0, 0, 500], "radius": 2000, "start": 0, "sweep": -1.5707963267948966},
             "thickness": 200, "height": 3000})",
        R"({"kind": "lineString", "base": {"points": [[0, 0, 0], [3000, 0, 0], [3000, 2000, 0]]}, "thickness": 200,
             "height": 3000})",
        R"({"kind": "path", "base": {"profile": [[0, -50, 0], [0, 50, 0], [0, 50, 100], [0, -50, 100]],
             "path": [[0, 0, 0], [5000, 0, 0], [5000, 0, 4000]]}})",
        R"({"kind": "slab", "base": {"outline": [[0, 0, 0], [1000, 0, 0], [1000, 1000, 0]]}, "thickness": 200})",
        R"({"kind": "extrusion", "base": {"profile": [[0, 0, 0], [1000, 0, 0], [1000, 1000, 0]]}, "height": 200})"});
  struct Case {
    uint32_t pos;
    std::vector<DPoint3d> ends;  // first and last point; empty: no axis
    double length;
  };
  // Expected lengths: wall 4100 - 100 = 4000. Arc 2000 * pi / 2, about 3141.59. Line string 3000 +
  // 2000 = 5000. Path 5000 + 4000 = 9000.
  const std::vector<Case> cases = {
      {1, {{100, 200, 0}, {4100, 200, 0}}, 4000},
      {2, {{2000, 0, 500}, {0, -2000, 500}}, 2000 * pi / 2},
      {3, {{0, 0, 0}, {3000, 2000, 0}}, 5000},
      {4, {{0, 0, 0}, {5000, 0, 4000}}, 9000},
      {5, {}, 0},
      {6, {}, 0},
  };
  for (const auto& c : cases) {
    const std::string what = "element " + std::to_string(c.pos);
    vnbreplist* axis = nullptr;
    const StatusInt s = hsaVNFormRecipe_getAxis(Recipe(c.pos), &axis);
    // Kinds without an axis must fail and leave the output pointer null.
    if (c.ends.empty()) {
      EXPECT_EQ(s, HSA_ERROR) << what;
      EXPECT_EQ(axis, nullptr) << what;
      continue;
    }
    ASSERT_EQ(s, HSA_SUCCESS) << what;
    ASSERT_EQ(hsaVNBrepList_getCount(axis), 1) << what;
    EXPECT_EQ(hsaVNBrepList_getType(axis), 3) << what;
    vnbrep* b = hsaVNBrepList_getBrep(axis, 0);
    DPoint3d a, e;
    ASSERT_EQ(hsaVNBrep_wireGetEndPoints(b, &a, &e), HSA_SUCCESS) << what;
    ExpectPoint(c.ends[0], a, what + " start");
    ExpectPoint(c.ends[1], e, what + " end");
    // For a wire list the first mass property is its length, so the same call that gives a body's
    // volume measures the axis.
    double length = 0, second = 0;
    DPoint3d centroid;
    ASSERT_EQ(hsaVNBrepList_getMassProperties(axis, &length, &second, &centroid), HSA_SUCCESS);
    EXPECT_NEAR(length, c.length, c.pos == 2 ? 2.0 : 1e-6) << what;  // the arc's stroke is a little short
    hsaVNBrepList_free(&axis);
  }

  // The arc's axis is the exact arc, clockwise as the recipe runs.
  vnbreplist* arc = nullptr;
  ASSERT_EQ(hsaVNFormRecipe_getAxis(Recipe(2), &arc), HSA_SUCCESS);
  Transform frame;
  // start and end begin 1 apart the wrong way. If the call wrote nothing, end - start would be -1
  // rather than -pi/2 (about -1.5708), and the check below would fail.
  double r1 = 0, r2 = 0, start = 1, end = 0;
  ASSERT_EQ(hsaVNBrep_getArcParameters(hsaVNBrepList_getBrep(arc, 0), &frame, &r1, &r2, &start, &end), HSA_SUCCESS);
  // Equal radii of 2000 show a circle, not an ellipse. The angle difference carries the element's
  // negative sweep.
  EXPECT_DOUBLE_EQ(r1, 2000);
  EXPECT_DOUBLE_EQ(r2, 2000);
  EXPECT_NEAR(end - start, -pi / 2, 1e-12);
  hsaVNBrepList_free(&arc);

  // The wall's own symbology goes with its axis.
  vnbreplist* line = nullptr;
  ASSERT_EQ(hsaVNFormRecipe_getAxis(Recipe(1), &line), HSA_SUCCESS);
  // Expected values are colour 3, style 1, weight 2 and level 1, taken from element 1's JSON. They
  // are compared as one vector so a mismatch prints all four at once.
  int sym[3] = {};
  uint32_t level = 0;
  hsaVNBrep_getSymbology(hsaVNBrepList_getBrep(line, 0), &sym[0], &sym[1], &sym[2], &level);
  EXPECT_EQ((std::vector<int>{sym[0], sym[1], sym[2], static_cast<int>(level)}), (std::vector<int>{3, 1, 2, 1}));
  hsaVNBrepList_free(&line);
  // A null recipe fails rather than yielding an axis.
  EXPECT_EQ(hsaVNFormRecipe_getAxis(nullptr, &line), HSA_ERROR);
}

// Element 1's path has three points, so one wire with two edges. Element 2's path is a single
// vertical segment up to z 2500. The wall at position 3 has no path.
TEST_F(RecipeGen, PathOfAPathRecipeIsOneWireWithAnEdgePerSegment) {
  Load({R"({"kind": "path", "base": {"profile": [[0, -50, 0], [0, 50, 0], [0, 50, 100], [0, -50, 100]],
             "path": [[0, 0, 0], [5000, 0, 0], [5000, 3000, 0]]}})",
        R"({"kind": "path", "base": {"profile": [[0, -50, 0], [0, 50, 0], [0, 50, 100], [0, -50, 100]],
             "path": [[0, 0, 0], [0, 0, 2500]]}})",
        kWall});
  vnbreplist* path = nullptr;
  ASSERT_EQ(hsaVNFormRecipePath_getPath(Recipe(1), &path), HSA_SUCCESS);
  ASSERT_EQ(hsaVNBrepList_getCount(path), 1);
  vnbrepedgelist* edges = nullptr;
  ASSERT_EQ(hsaVNBrep_getEdges(hsaVNBrepList_getBrep(path, 0), &edges), HSA_SUCCESS);
  EXPECT_EQ(hsaVNBrepEdgeList_getCount(edges), 2);
  hsaVNBrepEdgeList_free(&edges);
  // Three points for two straight segments: the shared corner appears once.
  EXPECT_EQ(WirePoints(hsaVNBrepList_getBrep(path, 0)).size(), 3u);
  hsaVNBrepList_free(&path);

  // One segment: a single straight edge.
  ASSERT_EQ(hsaVNFormRecipePath_getPath(Recipe(2), &path), HSA_SUCCESS);
  ASSERT_EQ(hsaVNBrep_getEdges(hsaVNBrepList_getBrep(path, 0), &edges), HSA_SUCCESS);
  ASSERT_EQ(hsaVNBrepEdgeList_getCount(edges), 1);
  DPoint3d a, b;
  ASSERT_EQ(hsaVNBrepEdge_getLineParameters(hsaVNBrepEdgeList_getBrepEdge(edges, 0), &a, &b), HSA_SUCCESS);
  // The higher end is picked by z, so the check holds whichever way the edge runs.
  ExpectPoint({0, 0, 2500}, a.z > b.z ? a : b, "segment top");
  hsaVNBrepEdgeList_free(&edges);
  hsaVNBrepList_free(&path);

  EXPECT_EQ(hsaVNFormRecipePath_getPath(Recipe(3), &path), HSA_ERROR);  // a wall has no path
  EXPECT_EQ(path, nullptr);
}

// A path given as an arc is one exact arc edge (elliptic when its axes differ); the body follows it.
TEST_F(RecipeGen, PathOfAnArcIsOneArcEdge) {
  // A shared JSON prefix that stops right after "axis2": the two elements differ only in that
  // value (1000 or 1200). The 50 x 100 profile lies in the xz plane around (1000, 0, 0), where the
  // arc starts at angle 0.
  const std::string profile = R"({"kind": "path", "base": {"profile": [[975, 0, -50], [1025, 0, -50], [1025, 0, 50],
    [975, 0, 50]], "path": {"centre": [0, 0, 0], "axis1": 1000, "axis2": )";
  Load({profile + R"(1000, "start": 0, "sweep": 1.5707963267948966}}})",
        profile + R"(1200, "start": 0, "sweep": 1.5707963267948966}}})"});
  const struct {
    uint32_t pos;
    double r2;
  } cases[] = {{1, 1000}, {2, 1200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pos);
    vnbreplist* path = nullptr;
    ASSERT_EQ(hsaVNFormRecipePath_getPath(Recipe(c.pos), &path), HSA_SUCCESS);
    ASSERT_EQ(hsaVNBrepList_getCount(path), 1);
    vnbrepedgelist* edges = nullptr;
    // Edges are taken from the whole list here, not from one brep, since the list holds one wire.
    ASSERT_EQ(hsaVNBrepList_getEdges(path, &edges), HSA_SUCCESS);
    ASSERT_EQ(hsaVNBrepEdgeList_getCount(edges), 1);
    Transform frame;
    double r1 = 0, r2 = 0, start = 0, end = 0;
    ASSERT_EQ(hsaVNBrepEdge_getArcParameters(hsaVNBrepEdgeList_getBrepEdge(edges, 0), &frame, &r1, &r2, &start, &end),
              HSA_SUCCESS);
    // r1 comes from axis1 and r2 from axis2, so element 2 yields an elliptic edge. The positive
    // sweep of pi/2 survives.
    EXPECT_DOUBLE_EQ(r1, 1000);
    EXPECT_DOUBLE_EQ(r2, c.r2);
    // The volume check after the loop expects about 50 * 100 * pi/2 * 1000 = 7.85e6. It allows
    // 80000 because the body follows a stroked path.
    EXPECT_NEAR(end - start, std::numbers::pi / 2, 1e-12);
    hsaVNBrepEdgeList_free(&edges);
    hsaVNBrepList_free(&path);
  }
  // A 50 x 100 profile about the path swept along the quarter circle (its stroke).
  EXPECT_NEAR(BodyVolume(Recipe(1)), 50 * 100 * (std::numbers::pi / 2) * 1000, 0.01 * 50 * 100 * 1600);
}

// The outline is 4000 x 3000 = 12e6 with a 1000 x 1000 hole, leaving 11e6. Slab 1 rises 200 from z
// 0. Slab 2 is 250 thick and swept down, so it spans z -250..0.
TEST_F(RecipeGen, SlabPolygonsAreTypedCapsWithTheHoleAndUprightSides) {
  const char* outline = R"("outline": [[0, 0, 0], [4000, 0, 0], [4000, 3000, 0], [0, 3000, 0]],
    "holes": [[[1000, 1000, 0], [2000, 1000, 0], [2000, 2000, 0], [1000, 2000, 0]]])";
  Load(
      {std::string(R"({"kind": "slab", "base": {)") + outline + R"(}, "thickness": 200})",
       std::string(R"({"kind": "slab", "base": {)") + outline + R"(}, "thickness": 250, "sweepDirection": [0, 0, -1]})",
       kWall});
  struct Case {
    uint32_t pos;
    double topZ, bottomZ;
  };
  for (const Case& c : {Case{1, 200, 0}, Case{2, 0, -250}}) {
    const std::string what = "slab " + std::to_string(c.pos);
    vnpolylist* polys = nullptr;
    ASSERT_EQ(hsaVNFormRecipeSlab_getPolyList(Recipe(c.pos), &polys), HSA_SUCCESS) << what;
    ASSERT_EQ(hsaVNPolyList_getCount(polys), 2 + 8) << what;  // two caps, four outer and four hole sides
    // Sums the eight upright sides. Slab 1: (14000 outer + 4000 hole perimeter) * 200 = 3.6e6.
    // Slab 2: 18000 * 250 = 4.5e6.
    double sideArea = 0;
    for (int i = 0; i < hsaVNPolyList_getCount(polys); ++i) {
      vnpoly* p = hsaVNPolyList_getPoly(polys, i);
      // The type is read from a one-polygon copy through the list accessor; the copy is freed
      // straight away.
      vnpolylist* one = nullptr;
      ASSERT_EQ(hsaVNPoly_duplicate(&one, p), HSA_SUCCESS);
      const int type = hsaVNPolyList_getTypeSingle(one);
      hsaVNPolyList_free(&one);
      DVec3d n;
      ASSERT_EQ(hsaVNPoly_getNormal(p, &n), HSA_SUCCESS);
      DPoint3d pt;
      // Only the first point is read; for a cap its z tells which level the cap lies on.
      hsaVNPoly_getPoints(p, &pt, 1);
      // The first two polygons must be the caps, upper first: type 49 with normal +z, then type 50
      // with normal -z. Each keeps the hole. The rest are type 56 sides with level normals.
      if (i < 2) {
        EXPECT_EQ(type, i == 0 ? 49 : 50) << what;
        EXPECT_EQ(hsaVNPoly_getHoleCount(p), 1) << what;
        EXPECT_NEAR(hsaVNPoly_getArea(p), 12e6 - 1e6, 1e-3) << what;
        EXPECT_NEAR(n.z, i == 0 ? 1 : -1, 1e-12) << what;  // outward
        EXPECT_NEAR(pt.z, i == 0 ? c.topZ : c.bottomZ, 1e-9) << what;
      } else {
        EXPECT_EQ(type, 56) << what;
        EXPECT_NEAR(n.z, 0, 1e-12) << what;
        sideArea += hsaVNPoly_getArea(p);
      }
    }
    EXPECT_NEAR(sideArea, (14000 + 4000) * (c.topZ - c.bottomZ), 1e-3) << what;  // both perimeters
    hsaVNPolyList_free(&polys);
  }
  vnpolylist* none = nullptr;
  EXPECT_EQ(hsaVNFormRecipeSlab_getPolyList(Recipe(3), &none), HSA_ERROR);  // not a slab
  EXPECT_EQ(none, nullptr);
}

// The slab's roofPolygons records come back as written: a quad up to the ridge at y 1500, z 4000,
// then a triangle. An element without records gives success with no list.
TEST_F(RecipeGen, RoofPolygonsAreTheRecordsOrNone) {
  Load({R"({"kind": "slab", "base": {"outline": [[0, 0, 0], [4000, 0, 0], [4000, 3000, 0], [0, 3000, 0]]},
             "thickness": 200, "roofPolygons": [[[0, 0, 3000], [4000, 0, 3000], [4000, 1500, 4000], [0, 1500, 4000]],
                                                [[0, 1500, 4000], [4000, 1500, 4000], [4000, 3000, 3000]]]})",
        kWall});
  vnpolylist* roof = nullptr;
  ASSERT_EQ(hsaVNFormRecipe_getRoofPolies(Recipe(1), 0, &roof), HSA_SUCCESS);
  ASSERT_EQ(hsaVNPolyList_getCount(roof), 2);
  DPoint3d pts[4];
  // getPoints returns how many points it wrote: 4 for the quad, and 3 for the triangle even though
  // the buffer holds 4.
  EXPECT_EQ(hsaVNPoly_getPoints(hsaVNPolyList_getPoly(roof, 0), pts, 4), 4);
  ExpectPoint({4000, 1500, 4000}, pts[2], "ridge");
  EXPECT_EQ(hsaVNPoly_getPoints(hsaVNPolyList_getPoly(roof, 1), pts, 4), 3);
  hsaVNPolyList_free(&roof);
  // Made non-null first, so the nullptr check below shows the call itself cleared the output.
  roof = reinterpret_cast<vnpolylist*>(1);
  EXPECT_EQ(hsaVNFormRecipe_getRoofPolies(Recipe(2), 0, &roof), HSA_SUCCESS);  // none
  EXPECT_EQ(roof, nullptr);
  EXPECT_EQ(hsaVNFormRecipe_getRoofPolies(nullptr, 0, &roof), HSA_ERROR);
}

// Element 1, 100 thick, offset type 1, spans y -100..0, so its centre is at y -50. Element 2, 200
// thick, offset type 3, base offset 100, spans y 100..300, so its centre is at y 200. Both centres
// sit at x 2000, z 1500. Element 3 has zero length and no body.
TEST_F(RecipeGen, RangeCentresSitInTheLayersOwnCoordinates) {
  // Two layers of a wall along x: offset type 1 lies right of the base, a base offset moves a layer.
  Load({R"({"kind": "linear", "base": {"start": [0, 0, 0], "end": [4000, 0, 0]}, "thickness": 100, "height": 3000,
             "offsetType": 1})",
        R"({"kind": "linear", "base": {"start": [0, 0, 0], "end": [4000, 0, 0]}, "thickness": 200, "height": 3000,
             "offsetType": 3, "baseOffset": 100})",
        R"({"kind": "lineString", "base": {"points": [[0, 0, 0], [0, 0, 0]]}, "thickness": 200, "height": 3000})"});
  DPoint3d c;
  ASSERT_EQ(hsaVNFormRecipe_getRangeCenter(Recipe(1), &c), HSA_SUCCESS);
  ExpectPoint({2000, -50, 1500}, c, "outer layer");
  ASSERT_EQ(hsaVNFormRecipe_getRangeCenter(Recipe(2), &c), HSA_SUCCESS);
  ExpectPoint({2000, 200, 1500}, c, "inner layer");
  EXPECT_EQ(hsaVNFormRecipe_getRangeCenter(Recipe(3), &c), HSA_ERROR);  // no body
  // A null output point is rejected even for a recipe with a body.
  EXPECT_EQ(hsaVNFormRecipe_getRangeCenter(Recipe(1), nullptr), HSA_ERROR);
}

// An arc recipe moves as a whole: turned or mirrored, its arc runs between
// the original ends moved; turned, its body is the original body moved
// (mirrored, its body lies left of the reversed arc, as a straight wall's does).
TEST_F(RecipeGen, ArcRecipeFollowsItsTransform) {
  // The arc runs from (25000, 0, 0) through 1 radian about (20000, 0, 0), ending near (22701.5,
  // 4207.4, 0).
  Load({R"({"kind": "arc", "base": {"centre": [20000, 0, 0], "radius": 5000, "start": 0.0, "sweep": 1.0},
             "thickness": 100, "height": 3000})"});
  const auto massOf = [](const vnformrecipe* r, DPoint3d& centroid) {
    vnbreplist* l = nullptr;
    double v = 0, a = 0;
    EXPECT_EQ(hsaVNFormRecipe_getBrepList(r, &l), HSA_SUCCESS);
    EXPECT_EQ(hsaVNBrepList_getMassProperties(l, &v, &a, &centroid), HSA_SUCCESS);
    hsaVNBrepList_free(&l);
    return v;
  };
  // Rebuilds both end points from the recipe's own centre, radius, start and sweep, so the ends
  // are read after the transform rather than carried over.
  const auto endsOf = [](const vnformrecipe* r) {
    DPoint3d c{};
    double radius = 0, sweep = 0, start = 0;
    EXPECT_TRUE(hsaVNFormRecipe_isArcRecipe(r, &c, &radius, &sweep, &start));
    return std::vector<DPoint3d>{{c.x + radius * std::cos(start), c.y + radius * std::sin(start), c.z},
                                 {c.x + radius * std::cos(start + sweep), c.y + radius * std::sin(start + sweep), c.z}};
  };
  DPoint3d original{};
  const double volume = massOf(Recipe(1), original);
  ASSERT_GT(volume, 0);
  const std::vector<DPoint3d> ends = endsOf(Recipe(1));
  // turned maps x onto -y and y onto x about the vertical and moves the origin to (25000, 0, 0);
  // it keeps handedness. mirrored negates x and adds 1000, mapping x to 1000 - x, a reflection in
  // the plane x = 500.
  Transform turned, mirrored = Transform::Identity();
  turned.InitFromOriginAndVectors(DPoint3d{25000, 0, 0}, DVec3d{0, -1, 0}, DVec3d{1, 0, 0}, DVec3d{0, 0, 1});
  mirrored.form3d[0][0] = -1;
  mirrored.form3d[0][3] = 1000;
  for (const Transform* t : {&turned, &mirrored}) {
    SCOPED_TRACE(t == &turned ? "turned" : "mirrored");
    // A fresh recipe each case, so the mirror applies to the original arc and not to the turned
    // one.
    vnformrecipe* r = Recipe(1);
    ASSERT_EQ(hsaVNFormRecipe_transform(r, t), HSA_SUCCESS);
    const std::vector<DPoint3d> moved = endsOf(r);
    ExpectPoint(t->Multiply(ends[0]), moved[0], "start");
    ExpectPoint(t->Multiply(ends[1]), moved[1], "end");
    // Volume and centroid are checked only for the turn.
    if (t != &turned) continue;
    DPoint3d centroid{};
    EXPECT_NEAR(massOf(r, centroid), volume, 1e-6 * volume);
    ExpectPoint(t->Multiply(original), centroid, "centroid");
  }
}

// door is 1000 * 2000 * 200 = 4e8, so the first body is 2.4e9 - 4e8 = 2.0e9.
TEST_F(RecipeGen, GeneratingAfterAParameterChangeGivesTheNewBodyAndKeepsTheIdentity) {
  Load({kWall});
  vnformrecipe* r = Recipe(1);
  const double door = 1000.0 * 2000 * 200;
  vnbreplist* l = nullptr;
  ASSERT_EQ(hsaVNFormRecipe_generateBreps(r, &l), HSA_SUCCESS);
  EXPECT_NEAR(Volume(l), 4000.0 * 200 * 3000 - door, 1e-3);
  hsaVNBrepList_free(&l);

  // Setting a new thickness and top height marks the body stale, until a later generation clears
  // it.
  ASSERT_EQ(hsaVNFormRecipe_setThicknessAbsolute(r, 250), HSA_SUCCESS);
  ASSERT_EQ(hsaVNFormRecipe_setTopFixedHeight(r, 2800), HSA_SUCCESS);
  EXPECT_TRUE(hsa::framework::BodyStale(r));
  struct Case {
    int features, holes;
    double volume;
  };
  // The tool reaches 250 across, so it still cuts through the thicker wall.
  for (const Case& c : {Case{1, 1, 4000.0 * 250 * 2800 - door * 250 / 200}, Case{0, 1, 4000.0 * 250 * 2800}}) {
    ASSERT_EQ(hsaVNFormRecipe_generateBrepList(r, c.features, c.holes, &l), HSA_SUCCESS) << c.features;
    EXPECT_NEAR(Volume(l), c.volume, 1e-3) << c.features;
    hsaVNBrepList_free(&l);
  }
  EXPECT_FALSE(hsa::framework::BodyStale(r));
  // Regeneration keeps the unique id and the id list from kWall, whose string form is "9001".
  EXPECT_EQ(hsaVNFormRecipe_getUniqueId(r), 77u);
  vnidlist* ids = nullptr;
  ASSERT_EQ(hsaVNFormRecipe_getIdList(r, &ids), HSA_SUCCESS);
  wchar_t* text = nullptr;
  ASSERT_EQ(hsaVNIdList_getString(ids, &text), HSA_SUCCESS);
  EXPECT_STREQ(text, L"9001");
  // The string from the id list is released with the id class's own free.
  hsaVNIdClass_freeMem(text);
  hsaVNIdList_free(&ids);
  EXPECT_EQ(hsaVNFormRecipe_generateBreps(nullptr, &l), HSA_ERROR);
}

// Element 2 is a zero-length line string. Element 3 is a 1000 x 200 x 1000 wall whose box,
// reaching 10 past every face, cuts it away entirely. In each case the kWall list gets a copy of
// the bad recipe appended.
TEST_F(RecipeGen, ListSynchronisationFailsWhileAnyBodyCannotBeMade) {
  Load({kWall,
        R"({"kind": "lineString", "base": {"points": [[0, 0, 0], [0, 0, 0]]}, "thickness": 200, "height": 3000})",
        R"({"kind": "linear", "base": {"start": [0, 0, 0], "end": [1000, 0, 0]}, "thickness": 200, "height": 1000,
             "features": [{"typeId": -100009, "mode": 2,
                           "tool": {"box": {"low": [-10, -10, -10], "high": [1010, 210, 1010]}}}]})"});
  struct Case {
    const char* name;
    uint32_t bad;
    bool fixedBySuppressing;
  };
  for (const Case& c : {Case{"zero length", 2, false}, Case{"feature removes everything", 3, true}}) {
    vnformrecipelist* list = Recipes(1);
    vnformrecipelist* bad = nullptr;
    ASSERT_EQ(hsaVNFormRecipe_duplicate(&bad, Recipe(c.bad)), HSA_SUCCESS);
    ASSERT_EQ(hsaVNFormRecipeList_insertList(list, &bad), HSA_SUCCESS);
    vnformrecipe* good = hsaVNFormRecipeList_getFormRecipe(list, 0);
    // The good recipe is changed so it needs a new body. The check after synchronising shows that
    // body is still built although the list as a whole fails.
    ASSERT_EQ(hsaVNFormRecipe_setTopFixedHeight(good, 2900), HSA_SUCCESS);
    EXPECT_EQ(hsaVNFormRecipeList_synchronize(list), HSA_ERROR) << c.name;
    EXPECT_FALSE(hsa::framework::BodyStale(good)) << c.name;  // the others are still done

    // As import retries: every feature suppressed.
    for (int i = 0; i < hsaVNFormRecipeList_getCount(list); ++i) {
      vnformrecipe* r = hsaVNFormRecipeList_getFormRecipe(list, i);
      vnfeaturelist* fs = nullptr;
      // Recipes that give no feature list are left alone.
      if (hsaVNFormRecipe_getFeatureList(r, &fs) != HSA_SUCCESS) continue;
      // Loops until the feature list returns null past its last entry.
      for (int k = 0; vnfeature* f = hsaVNFeatureList_getFeature(fs, k); ++k) hsaVNFeature_setSuppressed(f, true);
      // The edited list is set back on the recipe before it is freed, so the suppression reaches
      // the recipe.
      hsaVNFormRecipe_setFeatureList(r, fs);
      hsaVNFeatureList_free(&fs);
    }
    // Suppressing features rescues the recipe emptied by its feature, but not the zero-length one,
    // which has no body without features either.
    EXPECT_EQ(hsaVNFormRecipeList_synchronize(list), c.fixedBySuppressing ? HSA_SUCCESS : HSA_ERROR) << c.name;
  }
  // A fresh list of the wall alone synchronises.
  EXPECT_EQ(hsaVNFormRecipeList_synchronize(Recipes(1)), HSA_SUCCESS);
  EXPECT_EQ(hsaVNFormRecipeList_synchronize(nullptr), HSA_ERROR);
}

// Creating a recipe gives it a session id only when a body can be made. Otherwise create fails and
// the id read from the file stays.
TEST_F(RecipeGen, CreatedRecipesTakeSessionIdsOnlyWithABody) {
  Load({kWall,
        R"({"kind": "lineString", "base": {"points": [[0, 0, 0], [0, 0, 0]]}, "thickness": 200, "height": 3000,
             "uniqueId": 5})"});
  // An air cavity as the compound wall makes it: a duplicate, re-aligned, thinner, moved.
  vnformrecipelist* cavity = nullptr;
  ASSERT_EQ(hsaVNFormRecipe_duplicate(&cavity, Recipe(1)), HSA_SUCCESS);
  Keep(cavity);
  vnformrecipe* c = hsaVNFormRecipeList_getFormRecipe(cavity, 0);
  const uint64_t before = hsaVNFormRecipe_getUniqueId(c);
  ASSERT_EQ(hsaVNFormRecipe_changeAlignment(c, 2), HSA_SUCCESS);
  ASSERT_EQ(hsaVNFormRecipe_setThicknessAbsolute(c, 50), HSA_SUCCESS);
  // Centred on the wall's centre line (y 100), then moved to y 225..275.
  ASSERT_EQ(hsaVNFormRecipe_offsetBase(c, 150), HSA_SUCCESS);
  ASSERT_EQ(hsaVNFormRecipe_setPartNameCharString(c, "Air Cavity"), HSA_SUCCESS);
  // After create the cavity has a new session id and an up-to-date body.
  ASSERT_EQ(hsaVNFormRecipe_create(c, 7), HSA_SUCCESS);
  const uint64_t id = hsaVNFormRecipe_getUniqueId(c);
  EXPECT_GE(id, kSessionIds);
  EXPECT_NE(id, before);
  EXPECT_FALSE(hsa::framework::BodyStale(c));
  // 4000 x 50 x 3000 less the door where the box reaches (y 225..250).
  EXPECT_NEAR(BodyVolume(c), 4000.0 * 50 * 3000 - 1000.0 * 25 * 2000, 1e-3);

  // The zero-length line string from position 2 has no body, so creating it fails.
  vnformrecipe* bad = Recipe(2);
  EXPECT_EQ(hsaVNFormRecipe_create(bad, 7), HSA_ERROR);
  EXPECT_EQ(hsaVNFormRecipe_getUniqueId(bad), 5u);  // unchanged
  EXPECT_EQ(hsaVNFormRecipe_create(nullptr, 7), HSA_ERROR);
}

TEST_F(RecipeGen, WallOnAnAxisHasLengthTimesThicknessTimesDepth) {
  Load({kWall});
  vnbreplist* axis = nullptr;
  // Each half runs (1500, 2000), 2500 long, along the unit direction (0.6, 0.8). The middle point
  // lies on the line, so the base line keeps only the first and last points.
  const DPoint3d line[] = {{1000, 2000, 0}, {2500, 4000, 0}, {4000, 6000, 0}};  // 5000 long, one straight run
  ASSERT_EQ(hsaVNBrepList_constructFromLineStringList(&axis, line, 3), HSA_SUCCESS);
  // Length 2, not 1: the depth of 3000 is taken as given, and only the vector's direction counts.
  const DVec3d up{0, 0, 2};
  vnformrecipelist* l = nullptr;
  ASSERT_EQ(hsaVNFormRecipeList_constructFromAxis(&l, hsaVNBrepList_getBrep(axis, 0), &up, 200, 3000), HSA_SUCCESS);
  Keep(l);
  ASSERT_EQ(hsaVNFormRecipeList_getCount(l), 1);
  vnformrecipe* r = hsaVNFormRecipeList_getFormRecipe(l, 0);
  EXPECT_TRUE(hsaVNFormRecipe_isLinearRecipe(r));
  EXPECT_EQ(hsaVNFormRecipe_getOffsetType(r), 3);
  EXPECT_GE(hsaVNFormRecipe_getUniqueId(r), kSessionIds);
  DPoint3d a, b;
  ASSERT_EQ(hsaVNFormRecipeLinear_getBaseLine(r, &a, &b), HSA_SUCCESS);
  ExpectPoint(line[0], a, "start");
  ExpectPoint(line[2], b, "end");
  // 5000 * 200 * 3000 = 3e9.
  EXPECT_NEAR(BodyVolume(r), 5000.0 * 200 * 3000, 1e-2);
  // The body lies left of the axis (offset type 3) and rises by the depth.
  DPoint3d c;
  ASSERT_EQ(hsaVNFormRecipe_getRangeCenter(r, &c), HSA_SUCCESS);
  // Left of (0.6, 0.8) is (-0.8, 0.6). Half the thickness, 100, from the axis midpoint (2500,
  // 4000) gives (2420, 4060), and half the depth gives z 1500.
  ExpectPoint({2500 - 0.8 * 100, 4000 + 0.6 * 100, 1500}, c, "centre");

  // What the import does next: offset type 3 again, moved by the body's placement.
  ASSERT_EQ(hsaVNFormRecipe_setOffsetType(r, 3), HSA_SUCCESS);
  Transform t = Transform::Identity();
  // A 500 lift in z moves the centre from z 1500 to 2000.
  t.form3d[2][3] = 500;
  ASSERT_EQ(hsaVNFormRecipe_transform(r, &t), HSA_SUCCESS);
  ASSERT_EQ(hsaVNFormRecipe_getRangeCenter(r, &c), HSA_SUCCESS);
  EXPECT_NEAR(c.z, 2000, 1e-9);
  hsaVNBrepList_free(&axis);

  // Axes and sizes that make no wall.
  vnbreplist *same = nullptr, *bent = nullptr, *sheet = nullptr;
  // Inputs that must each fail: a zero-length axis, a bent polyline, a rectangle sheet, and a
  // valid axis paired with a direction along it, a zero or null direction, zero depth, negative
  // thickness or infinite depth.
  const DPoint3d p0[] = {{10, 10, 0}, {10, 10, 0}};
  const DPoint3d p1[] = {{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}};
  ASSERT_EQ(hsaVNBrepList_constructFromLineStringList(&same, p0, 2), HSA_SUCCESS);
  ASSERT_EQ(hsaVNBrepList_constructFromLineStringList(&bent, p1, 3), HSA_SUCCESS);
  ASSERT_EQ(hsaVNBrepList_constructRectangle(&sheet, 1000, 500), HSA_SUCCESS);
  const DPoint3d q[] = {{0, 0, 0}, {1000, 0, 0}};
  vnbreplist* ok = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructFromLineStringList(&ok, q, 2), HSA_SUCCESS);
  const DVec3d along{1, 0, 0}, zero{0, 0, 0};
  struct Bad {
    const char* name;
    vnbreplist* axis;
    const DVec3d* dir;
    double thickness, depth;
  };
  for (const Bad& c2 : {Bad{"zero length", same, &up, 200, 3000}, Bad{"bent", bent, &up, 200, 3000},
                        Bad{"sheet", sheet, &up, 200, 3000}, Bad{"along the axis", ok, &along, 200, 3000},
                        Bad{"zero direction", ok, &zero, 200, 3000}, Bad{"no direction", ok, nullptr, 200, 3000},
                        Bad{"zero depth", ok, &up, 200, 0}, Bad{"negative thickness", ok, &up, -200, 3000},
                        Bad{"infinite depth", ok, &up, 200, INFINITY}}) {
    vnformrecipelist* none = nullptr;
    EXPECT_EQ(
        hsaVNFormRecipeList_constructFromAxis(&none, hsaVNBrepList_getBrep(c2.axis, 0), c2.dir, c2.thickness, c2.depth),
        HSA_ERROR)
        << c2.name;
    // A failed construction leaves the output null.
    EXPECT_EQ(none, nullptr) << c2.name;
  }
  // Frees through a loop copy of each pointer; the named pointers are not used afterwards.
  for (auto* x : {same, bent, sheet, ok}) hsaVNBrepList_free(&x);
}

// An arc wire of the frame's ellipse from `start` to `end` (radians of the frame), run backwards when asked.
vnbreplist* ArcWire(const Transform& frame, double r1, double r2, double start, double end, bool reversed = false) {
  // The wire follows the frame's angle from start to end. Reversing it flips its run while keeping
  // the same points; the caller frees the list.
  vnbreplist* l = nullptr;
  EXPECT_EQ(hsaVNBrepList_constructFromArcParameters(&l, &frame, r1, r2, start, end), HSA_SUCCESS);
  if (reversed) {
    EXPECT_EQ(hsaVNBrepList_reverseOrientation(l), HSA_SUCCESS);
  }
  return l;
}

// A frame at the point whose x axis is (cos a, sin a) seen from `up` (1 above, -1 below).
Transform Frame(const DPoint3d& at, double a, double up) {
  // With up = -1 both the y and z axes flip. The frame stays right-handed, but increasing frame
  // angles turn clockwise as seen from above.
  Transform t;
  t.InitFromOriginAndVectors(at, DVec3d{std::cos(a), std::sin(a), 0}, DVec3d{-up * std::sin(a), up * std::cos(a), 0},
                             DVec3d{0, 0, up});
  return t;
}

// A curved wall's axis makes an arc recipe that runs as the axis does, its body left of it (offset type 3):
// towards the centre where the arc turns counter-clockwise, away from it where it turns clockwise.
TEST_F(RecipeGen, WallOnAnArcAxisRunsAsTheArcWithItsBodyLeftOfIt) {
  Load({kWall});
  const double pi = std::numbers::pi;
  const DPoint3d centre{1000, 2000, 300};
  const DVec3d up{0, 0, 2};
  constexpr double kRadius = 5000, kThick = 200, kDepth = 3000;
  // The annulus between the two radii over the angle, swept by the depth.
  const auto band = [&](double inner, double outer, double angle) {
    // Example, a quarter ring from 4800 to 5000: (25e6 - 23.04e6) / 2 * pi/2 * 3000, about 4.62e9.
    return (outer * outer - inner * inner) / 2 * angle * kDepth;
  };
  // Each case gives the wire's frame and frame angles, whether it is reversed, the start and sweep
  // the recipe must report, and the body's volume. A positive sweep puts the body inside the
  // radius (4800..5000), a negative one outside (5000..5200).
  const struct Case {
    const char* name;
    Transform frame;
    double from, to;  // of the frame
    bool reversed;
    double start, sweep;  // of the recipe
    double volume;
  } cases[] = {
      {"a quarter counter-clockwise", Frame(centre, 0, 1), 0, pi / 2, false, 0, pi / 2,
       band(kRadius - kThick, kRadius, pi / 2)},
      {"a quarter clockwise (the wire run backwards)", Frame(centre, 0, 1), 0, pi / 2, true, pi / 2, -pi / 2,
       band(kRadius, kRadius + kThick, pi / 2)},
      {"a frame turned a sixth", Frame(centre, pi / 3, 1), 0.25, 1.25, false, pi / 3 + 0.25, 1,
       band(kRadius - kThick, kRadius, 1)},
      {"a frame seen from below", Frame(centre, 0, -1), 0, pi / 2, false, 0, -pi / 2,
       band(kRadius, kRadius + kThick, pi / 2)},
      {"a frame seen from below, run backwards", Frame(centre, 0, -1), 0, pi / 2, true, -pi / 2, pi / 2,
       band(kRadius - kThick, kRadius, pi / 2)},
      {"a full turn", Frame(centre, 0, 1), 0, 2 * pi, false, 0, 2 * pi, band(kRadius - kThick, kRadius, 2 * pi)},
      {"a full turn clockwise", Frame(centre, 0, 1), 0, 2 * pi, true, 0, -2 * pi,
       band(kRadius, kRadius + kThick, 2 * pi)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vnbreplist* axis = ArcWire(c.frame, kRadius, kRadius, c.from, c.to, c.reversed);
    vnformrecipelist* l = nullptr;
    ASSERT_EQ(hsaVNFormRecipeList_constructFromAxis(&l, hsaVNBrepList_getBrep(axis, 0), &up, kThick, kDepth),
              HSA_SUCCESS);
    Keep(l);
    ASSERT_EQ(hsaVNFormRecipeList_getCount(l), 1);
    vnformrecipe* r = hsaVNFormRecipeList_getFormRecipe(l, 0);
    DPoint3d at;
    double radius = 0, sweep = 0, start = 0, thickness = 0, height = 0;
    ASSERT_TRUE(hsaVNFormRecipe_isArcRecipe(r, &at, &radius, &sweep, &start));
    ExpectPoint(centre, at, "centre");
    EXPECT_NEAR(radius, kRadius, 1e-9);
    // Starts are compared modulo 2 pi, so -pi/2 and 3 pi/2 agree. Sweeps are compared directly,
    // because their sign says which way the wall runs.
    EXPECT_NEAR(std::remainder(start - c.start, 2 * pi), 0, 1e-12);
    EXPECT_NEAR(sweep, c.sweep, 1e-12);
    EXPECT_EQ(hsaVNFormRecipe_getOffsetType(r), 3);
    ASSERT_EQ(hsaVNFormRecipe_getThickness(r, &thickness), HSA_SUCCESS);
    ASSERT_EQ(hsaVNFormRecipe_getHeight(r, &height), HSA_SUCCESS);
    EXPECT_EQ(thickness, kThick);
    EXPECT_EQ(height, kDepth);
    EXPECT_GE(hsaVNFormRecipe_getUniqueId(r), kSessionIds);
    // Left of the arc as it runs: the body's inner and outer radii, and its volume (a ring's body
    // takes the kernel seconds: its radii tell its side).
    double left = 0, right = 0;
    ASSERT_EQ(hsaVNFormRecipeArc_getLeftAndRightCylinder(r, &left, &right), HSA_SUCCESS);
    // The left radius is 5000 - 200 for a counter-clockwise sweep and 5000 + 200 for a clockwise
    // one. The right radius stays on the axis at 5000.
    EXPECT_NEAR(left, c.sweep > 0 ? kRadius - kThick : kRadius + kThick, 1e-9);
    EXPECT_NEAR(right, kRadius, 1e-9);
    if (std::fabs(c.sweep) < 2 * pi) {
      EXPECT_NEAR(BodyVolume(r), c.volume, 1e-6 * c.volume);
    }
    // The recipe's axis is the wire it was made from, end for end.
    vnbreplist* back = nullptr;
    // End points are matched in order, so a reversed wire must come back reversed.
    ASSERT_EQ(hsaVNFormRecipe_getAxis(r, &back), HSA_SUCCESS);
    DPoint3d a0, a1, b0, b1;
    ASSERT_EQ(hsaVNBrep_wireGetEndPoints(hsaVNBrepList_getBrep(axis, 0), &a0, &a1), HSA_SUCCESS);
    ASSERT_EQ(hsaVNBrep_wireGetEndPoints(hsaVNBrepList_getBrep(back, 0), &b0, &b1), HSA_SUCCESS);
    ExpectPoint(a0, b0, "start");
    ExpectPoint(a1, b1, "end");
    hsaVNBrepList_free(&back);
    hsaVNBrepList_free(&axis);
  }

  // Bent wires that are no flat circular arc, and an arc the direction does not rise out of.
  const DPoint3d bent[] = {{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}};
  vnbreplist* polyline = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructFromLineStringList(&polyline, bent, 3), HSA_SUCCESS);
  Transform standing;
  // The frame's z axis is (0, -1, 0), so this arc lies in the xz plane and the up direction lies
  // in its plane.
  standing.InitFromOriginAndVectors(centre, DVec3d{1, 0, 0}, DVec3d{0, 0, 1}, DVec3d{0, -1, 0});
  const DVec3d along{1, 0, 0};
  const struct Bad {
    const char* name;
    vnbreplist* axis;
    const DVec3d* direction;
  } bad[] = {
      {"a bent polyline", polyline, &up},
      {"an elliptic arc", ArcWire(Frame(centre, 0, 1), kRadius, kRadius / 2, 0, pi / 2), &up},
      {"an arc standing up", ArcWire(standing, kRadius, kRadius, 0, pi / 2), &up},
      {"a direction in the arc's plane", ArcWire(Frame(centre, 0, 1), kRadius, kRadius, 0, pi / 2), &along},
  };
  for (const Bad& c : bad) {
    vnformrecipelist* none = nullptr;
    EXPECT_EQ(
        hsaVNFormRecipeList_constructFromAxis(&none, hsaVNBrepList_getBrep(c.axis, 0), c.direction, kThick, kDepth),
        HSA_ERROR)
        << c.name;
    EXPECT_EQ(none, nullptr) << c.name;
  }
  // Frees every wire in the table, including those built by ArcWire inline.
  for (const Bad& c : bad) {
    vnbreplist* l = c.axis;
    hsaVNBrepList_free(&l);
  }
}

// The layers of one curved wall, each an arc recipe offset from the wall's arc, stroke the circle where
// two of them meet alike, vertex for vertex, in their bases and their bodies: their bases unite into
// the one band (where strokes of their own left slivers between them, holes of the union), and their
// bodies share the faces between them (where a cut across both failed).
TEST_F(RecipeGen, LayersOfOneArcWallMeetVertexForVertex) {
  // Both layers run counter-clockwise with offset type 3, so they lie toward the centre. The
  // first, 100 thick, spans radii 4900..5000. The second, 200 thick and offset by 100, spans
  // 4700..4900.
  const std::string arc = R"({"kind": "arc", "base": {"centre": [1000, 2000, 0], "radius": 5000, "start": 0.17,
    "sweep": 1.5707963267948966}, "height": 3000, "offsetType": 3, )";
  Load({arc + R"("thickness": 100})", arc + R"("thickness": 200, "baseOffset": 100})"});
  vnbreplist *outer = nullptr, *inner = nullptr, *both = nullptr;
  ASSERT_EQ(hsaVNFormRecipe_generateBaseBrep(Recipe(1), &outer), HSA_SUCCESS);
  ASSERT_EQ(hsaVNFormRecipe_generateBaseBrep(Recipe(2), &inner), HSA_SUCCESS);
  // The two bases must join into one face with no holes.
  ASSERT_EQ(hsaVNBrepList_sheetBoolean(&both, outer, inner, 0), HSA_SUCCESS);
  ASSERT_EQ(hsaVNBrepList_getFaceCount(both), 1);
  vnpolylist* united = nullptr;
  ASSERT_EQ(hsaVNBrepList_getPolyList(both, &united, 0), HSA_SUCCESS);
  EXPECT_EQ(hsaVNPoly_getHoleCount(hsaVNPolyList_getPoly(united, 0)), 0);
  // The band from 4700 to 5000, its arcs stroked within the point tolerance.
  EXPECT_NEAR(hsaVNPolyList_getArea(united), (5000.0 * 5000 - 4700.0 * 4700) / 2 * std::numbers::pi / 2, 10.0);
  hsaVNPolyList_free(&united);
  for (auto* l : {outer, inner, both}) hsaVNBrepList_free(&l);

  // The vertices of each body on the circle between them.
  const auto onCircle = [&](uint32_t pos) {
    // Vertices are kept only when their distance from the centre (1000, 2000) in xy is within 1e-6
    // of 4900. Each is rounded to millionths as an integer triple, so the set compares points
    // exactly and drops repeats shared by faces.
    std::set<std::array<long long, 3>> out;
    vnbreplist* body = nullptr;
    EXPECT_EQ(hsaVNFormRecipe_getBrepList(Recipe(pos), &body), HSA_SUCCESS);
    vnpolylist* faces = nullptr;
    EXPECT_EQ(hsaVNBrepList_getPolyList(body, &faces, 0), HSA_SUCCESS);
    for (int i = 0; vnpoly* face = hsaVNPolyList_getPoly(faces, i); ++i) {
      // The first call, with no buffer, returns the point count to size the vector.
      std::vector<DPoint3d> points(static_cast<size_t>(hsaVNPoly_getPoints(face, nullptr, 0)));
      hsaVNPoly_getPoints(face, points.data(), static_cast<int>(points.size()));
      for (const DPoint3d& p : points)
        if (std::fabs(std::hypot(p.x - 1000, p.y - 2000) - 4900) < 1e-6)
          out.insert({std::llround(p.x * 1e6), std::llround(p.y * 1e6), std::llround(p.z * 1e6)});
    }
    hsaVNPolyList_free(&faces);
    hsaVNBrepList_free(&body);
    return out;
  };
  const auto first = onCircle(1), second = onCircle(2);
  // More than 100 vertices on the shared circle, identical in both bodies.
  EXPECT_GT(first.size(), 100u);
  EXPECT_EQ(first, second);
}

// A 4000 x 3000 rectangle with a 1000 x 1000 hole in XY, as a sheet or as two closed wires.
vnbreplist* Profile(bool asWires) {
  // The wire forms repeat the first point to close the loop. The polygon forms take only the first
  // four points of each array.
  const DPoint3d outer[] = {{0, 0, 0}, {4000, 0, 0}, {4000, 3000, 0}, {0, 3000, 0}, {0, 0, 0}};
  const DPoint3d hole[] = {{1000, 1000, 0}, {2000, 1000, 0}, {2000, 2000, 0}, {1000, 2000, 0}, {1000, 1000, 0}};
  vnbreplist* l = nullptr;
  // As wires, the outer loop and the hole are two breps in one list; the test checks for a count
  // of 2.
  if (asWires) {
    vnbreplist* h = nullptr;
    hsaVNBrepList_constructFromLineStringList(&l, outer, 5);
    hsaVNBrepList_constructFromLineStringList(&h, hole, 5);
    hsaVNBrepList_append(l, &h);
    return l;
  }
  vnpolylist* p = nullptr;
  hsaVNPolyList_construct(&p, outer, 4);
  hsaVNPolyList_appendHoleSingle(p, hole, 4);
  hsaVNBrepList_constructFromPolyList(&l, &p);
  return l;
}

TEST_F(RecipeGen, SmoothRecipesExtrudeEachProfileWithItsHoles) {
  Load({kWall});
  // 12e6 outer less 1e6 hole gives 11e6.
  const double area = 12e6 - 1e6;
  struct Case {
    const char* name;
    bool wires;
    DVec3d dir;
    double volume;
  };
  // An oblique sweep of 250 rises 250 * 0.8 above the profile.
  const std::vector<Case> cases = {{"sheet, up", false, {0, 0, 1}, area * 250},
                                   {"wires, down", true, {0, 0, -5}, area * 250},
                                   {"sheet, oblique", false, {0, 3, 4}, area * 250 * 0.8}};
  for (const auto& c : cases) {
    vnbreplist* profile = Profile(c.wires);
    ASSERT_EQ(hsaVNBrepList_getCount(profile), c.wires ? 2 : 1) << c.name;
    vnformrecipelist* l = nullptr;
    ASSERT_EQ(hsaVNFormRecipeSmoothList_constructFromBrep(&l, profile, 250, &c.dir, 1, 1), HSA_SUCCESS) << c.name;
    Keep(l);
    ASSERT_EQ(hsaVNFormRecipeList_getCount(l), 1) << c.name;
    vnformrecipe* r = hsaVNFormRecipeList_getFormRecipe(l, 0);
    EXPECT_TRUE(hsaVNFormRecipe_isExtrusionRecipe(r)) << c.name;
    EXPECT_GE(hsaVNFormRecipe_getUniqueId(r), kSessionIds) << c.name;
    EXPECT_NEAR(BodyVolume(r), c.volume, 1e-2) << c.name;
    DRange3d range;
    ASSERT_EQ(hsaVNFormRecipe_getRange(r, &range), HSA_SUCCESS);
    // The extent checked is high z for upward sweeps (200 when oblique, 250 otherwise) and the
    // depth below z 0 for the downward one.
    EXPECT_NEAR(c.dir.z > 0 ? range.high.z : -range.low.z, c.dir.z > 0 && c.dir.y ? 200 : 250, 1e-9) << c.name;
    hsaVNBrepList_free(&profile);
  }

  // Two sheets: two recipes.
  vnbreplist* two = Profile(false);
  vnbreplist* more = Profile(false);
  Transform up = Transform::Identity();
  up.form3d[2][3] = 1000;
  hsaVNBrepList_transform(more, &up);
  hsaVNBrepList_append(two, &more);
  vnformrecipelist* l = nullptr;
  const DVec3d z{0, 0, 1}, inPlane{1, 0, 0};
  ASSERT_EQ(hsaVNFormRecipeSmoothList_constructFromBrep(&l, two, 100, &z, 1, 1), HSA_SUCCESS);
  Keep(l);
  EXPECT_EQ(hsaVNFormRecipeList_getCount(l), 2);
  EXPECT_NE(hsaVNFormRecipe_getUniqueId(hsaVNFormRecipeList_getFormRecipe(l, 0)),
            hsaVNFormRecipe_getUniqueId(hsaVNFormRecipeList_getFormRecipe(l, 1)));

  // Sweeps in the profile's plane, solids and bad sizes make nothing.
  vnbreplist* solid = nullptr;
  const DRange3d box{{0, 0, 0}, {100, 100, 100}};
  ASSERT_EQ(hsaVNBrepList_constructSlab(&solid, &box), HSA_SUCCESS);
  vnformrecipelist* none = nullptr;
  // Fails for a sweep in the profile's plane, a solid slab, zero thickness and a null direction;
  // the output stays null throughout.
  EXPECT_EQ(hsaVNFormRecipeSmoothList_constructFromBrep(&none, two, 100, &inPlane, 1, 1), HSA_ERROR);
  EXPECT_EQ(hsaVNFormRecipeSmoothList_constructFromBrep(&none, solid, 100, &z, 1, 1), HSA_ERROR);
  EXPECT_EQ(hsaVNFormRecipeSmoothList_constructFromBrep(&none, two, 0, &z, 1, 1), HSA_ERROR);
  EXPECT_EQ(hsaVNFormRecipeSmoothList_constructFromBrep(&none, two, 100, nullptr, 1, 1), HSA_ERROR);
  EXPECT_EQ(none, nullptr);
  hsaVNBrepList_free(&two);
  hsaVNBrepList_free(&solid);
}

TEST_F(RecipeGen, MadeRecipesRoundTripThroughTheDesignFile) {
  Load({kWall});
  PlxModelRef* model = hsaModelRef_getActive();
  // The end of file before saving: the test looks for the three saved recipes at this position and
  // the two after it.
  const uint32_t eof = hsaModelRef_getEof(model);
  vnbreplist* axis = nullptr;
  const DPoint3d line[] = {{0, 0, 0}, {3000, 0, 0}};
  ASSERT_EQ(hsaVNBrepList_constructFromLineStringList(&axis, line, 2), HSA_SUCCESS);
  const DVec3d up{0, 0, 1};
  vnformrecipelist* made = nullptr;
  // A straight wall 3000 long, 300 thick and 2500 deep, so its body is 2.25e9.
  ASSERT_EQ(hsaVNFormRecipeList_constructFromAxis(&made, hsaVNBrepList_getBrep(axis, 0), &up, 300, 2500), HSA_SUCCESS);
  Keep(made);
  hsaVNBrepList_free(&axis);
  vnbreplist* profile = Profile(false);
  vnformrecipelist* smooth = nullptr;
  ASSERT_EQ(hsaVNFormRecipeSmoothList_constructFromBrep(&smooth, profile, 250, &up, 1, 1), HSA_SUCCESS);
  hsaVNBrepList_free(&profile);
  ASSERT_EQ(hsaVNFormRecipeList_insertList(made, &smooth), HSA_SUCCESS);
  vnformrecipelist* cavity = nullptr;
  ASSERT_EQ(hsaVNFormRecipe_duplicate(&cavity, Recipe(1)), HSA_SUCCESS);
  // The cavity is a created copy of kWall and carries a session id, like the other two recipes.
  ASSERT_EQ(hsaVNFormRecipe_create(hsaVNFormRecipeList_getFormRecipe(cavity, 0), 7), HSA_SUCCESS);
  ASSERT_EQ(hsaVNFormRecipeList_insertList(made, &cavity), HSA_SUCCESS);
  // The three recipes are ordered axis wall, smooth extrusion, cavity, as they were inserted.
  // Volumes and ids are recorded after synchronising.
  ASSERT_EQ(hsaVNFormRecipeList_synchronize(made), HSA_SUCCESS);
  std::vector<double> volumes;
  std::vector<uint64_t> ids;
  for (int i = 0; i < 3; ++i) {
    volumes.push_back(BodyVolume(hsaVNFormRecipeList_getFormRecipe(made, i)));
    ids.push_back(hsaVNFormRecipe_getUniqueId(hsaVNFormRecipeList_getFormRecipe(made, i)));
  }
  EXPECT_NEAR(volumes[0], 3000.0 * 300 * 2500, 1e-2);
  // 11e6 * 250 = 2.75e9. The cavity's volume is not fixed here; it is only compared across the
  // round trip.
  EXPECT_NEAR(volumes[1], 11e6 * 250, 1e-2);
  ASSERT_TRUE(hsaVNModelRef_saveFormRecipeList(model, made));

  // The design is saved to the temp directory and loaded back, so the recipes are read from the
  // written file.
  const std::string file = (std::filesystem::temp_directory_path() / "hsageom-recipegen-saved.plx").string();
  std::string error;
  ASSERT_TRUE(hsa::Session::Get().SaveDesign(file, &error)) << error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesign(file, &error)) << error;
  for (uint32_t i = 0; i < 3; ++i) {
    // Each recipe rebuilt from its stored element must match the recorded volume and keep its
    // unique id.
    vnformrecipe* back = Recipe(eof + i);
    ASSERT_NE(back, nullptr) << i;
    EXPECT_NEAR(BodyVolume(back), volumes[i], 1e-2) << i;
    EXPECT_EQ(hsaVNFormRecipe_getUniqueId(back), ids[i]) << i;
  }
  std::filesystem::remove(file);
}

}  // namespace
