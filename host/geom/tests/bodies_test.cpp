// Bodies of framework elements computed from their parameters, against values worked out by hand.
#include <gtest/gtest.h>
#include <link.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/framework/bodycache.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/frames.h>
#include <hsa/geom/bodies.h>
#include <hsa/testhost.h>

#include "form_fixture.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

using geomtest::Design;

class Bodies : public geomtest::FormFixture {
 protected:
  Bodies() : FormFixture("hsageom-bodies.plx") {}
};

struct Measured {
  StatusInt status = HSA_ERROR;
  double volume = 0, area = 0;
  int faces = 0, solids = 0;
  DRange3d range;
};

Measured Measure(const KCElementDescr* d) {
  Measured m;
  vnbreplist* l = nullptr;
  m.status = hsaVNBrepList_constructFromElmdscr(&l, d);
  if (m.status != 0) return m;
  m.status = hsaVNBrepList_getMassProperties(l, &m.volume, &m.area, nullptr);
  m.faces = hsaVNBrepList_getFaceCount(l);
  m.solids = hsaVNBrepList_getCount(l);
  hsaVNBrepList_getRange(l, &m.range);
  hsaVNBrepList_free(&l);
  return m;
}

const char* kDoorWall = R"({"kind": "linear", "uniqueId": 7, "base": {"start": [0, 0, 0], "end": [5000, 0, 0]},
  "thickness": 200, "height": 3000, "offsetType": 2, "features": [{"typeId": -100009, "mode": 2, "sweep": 3,
  "direction": [0, 150, 0], "tool": {"profile": [[1000, 0, 0], [1900, 0, 0], [1900, 0, 2100], [1000, 0, 2100]]}}]})";

// The door wall with its ends trimmed (a wall of a file the import read: a mode 3 prism keeps it).
const char* kTrimmedDoorWall = R"({"kind": "linear", "base": {"start": [0, 0, 0], "end": [5000, 0, 0]},
  "thickness": 200, "height": 3000, "offsetType": 2, "features": [{"typeId": -100016, "mode": 3, "sweep": 2,
  "direction": [0, 0, 3000], "tool": {"profile": [[-100, -200, 0], [5200, -200, 0], [4800, 200, 0], [300, 200, 0]]}},
  {"typeId": -100009, "mode": 2, "sweep": 3, "direction": [0, 150, 0],
  "tool": {"profile": [[1000, 0, 0], [1900, 0, 0], [1900, 0, 2100], [1000, 0, 2100]]}}]})";

// The door wall turned by 30 degrees about the origin (cuts aligned with the wall, not the world).
std::string TurnedDoorWall() {
  const double c = std::cos(std::numbers::pi / 6), s = std::sin(std::numbers::pi / 6);
  auto pt = [&](double x, double y, double z) {
    std::string p = "[";
    p += std::to_string(x * c - y * s) + ", " + std::to_string(x * s + y * c) + ", " + std::to_string(z) + "]";
    return p;
  };
  return R"({"kind": "linear", "base": {"start": [0, 0, 0], "end": )" + pt(5000, 0, 0) +
         R"(}, "thickness": 200, "height": 3000, "offsetType": 2, "features": [{"typeId": -100009, "mode": 2,
    "sweep": 3, "direction": )" +
         pt(0, 150, 0) + R"(, "tool": {"profile": [)" + pt(1000, 0, 0) + ", " + pt(1900, 0, 0) + ", " +
         pt(1900, 0, 2100) + ", " + pt(1000, 0, 2100) + "]}}]}";
}

// A 100 x 100 profile swept along a quarter circle of radius 1000 stroked into 12 chords.
std::string ArcPathRecipe() {
  std::string path;
  for (int i = 0; i <= 12; ++i) {
    const double a = -std::numbers::pi / 2 + std::numbers::pi / 2 * i / 12;
    path += (i ? ", [" : "[") + std::to_string(1000 * std::cos(a)) + ", " + std::to_string(1000 + 1000 * std::sin(a)) +
            ", 0]";
  }
  return R"({"kind": "path", "base": {"profile": [[0, -50, -50], [0, 50, -50], [0, 50, 50], [0, -50, 50]], "path": [)" +
         path + "]}}";
}

TEST_F(Bodies, KnownShapesTable) {
  struct Case {
    const char* name;
    std::string recipe;
    double volume, relTol;
    int faces;  // 0: not checked
  };
  const double annulus = std::numbers::pi / 4 * (5100.0 * 5100 - 4900.0 * 4900) * 3000;
  // A window 1000 wide and 1000 high square through the arc wall: the plan area of the band
  // |y| <= 500 across the ring, F(R, a) = a sqrt(R^2 - a^2) + R^2 asin(a / R).
  auto band = [](double r, double a) { return a * std::sqrt(r * r - a * a) + r * r * std::asin(a / r); };
  const double window = (band(5100, 500) - band(4900, 500)) * 1000;
  // Under the plane z = 2000 + x / 10: 2000 times the area plus a tenth of the area's moment
  // about x = 0, (R2^3 - R1^3) / 3 for the quarter ring.
  const double sloped = annulus / 3000 * 2000 + (5100.0 * 5100 * 5100 - 4900.0 * 4900 * 4900) / 3 / 10;
  const std::string arcWall = R"({"kind": "arc", "base": {"centre": [0, 0, 0], "radius": 5000, "start": 0,
    "sweep": 1.5707963267948966}, "thickness": 200, "height": 3000, "offsetType": 2)";
  const std::vector<Case> cases = {
      {"door wall", kDoorWall, 5000.0 * 200 * 3000 - 900.0 * 2100 * 200, 1e-9,
       2 + 1 + 2 + 2 + 3},  // split bottom, top, U-shaped sides, ends, jambs and head
      {"turned door wall", TurnedDoorWall(), 5000.0 * 200 * 3000 - 900.0 * 2100 * 200, 1e-6, 10},
      // A triangular window is no box: the kernel computes it.
      {"door and triangular window", R"({"kind": "linear", "base": {"start": [0, 0, 0], "end": [5000, 0, 0]},
        "thickness": 200, "height": 3000, "offsetType": 2, "features": [{"typeId": -100009, "mode": 2, "sweep": 3,
        "direction": [0, 150, 0], "tool": {"profile": [[1000, 0, 0], [1900, 0, 0], [1900, 0, 2100], [1000, 0, 2100]]}},
        {"typeId": -100009, "mode": 2, "sweep": 3, "direction": [0, 150, 0],
         "tool": {"profile": [[3000, 0, 1000], [4000, 0, 1000], [3500, 0, 2000]]}}]})",
       5000.0 * 200 * 3000 - 900.0 * 2100 * 200 - 1000.0 * 1000 / 2 * 200, 1e-9, 10 + 3},
      // Mitred sweep: the chords' length times the profile's area across the path (the profile
      // stands 3.75 degrees off square to the first chord).
      {"sweep along an arc path", ArcPathRecipe(),
       100.0 * 100 * std::cos(std::numbers::pi / 48) * 24 * 1000 * std::sin(std::numbers::pi / 48), 1e-6, 12 * 4 + 2},
      // Ends trimmed by an upright prism: mitred at the start (a triangle of 200 x 200 off), at the
      // end a mitre meeting the square end half across (100 x 100 off).
      {"trimmed door wall", kTrimmedDoorWall,
       (5000.0 * 200 - 200 * 200 / 2 - 100 * 100 / 2) * 3000 - 900.0 * 2100 * 200, 1e-9,
       2 + 1 + 2 + 3 + 3},  // bottom in two, top, sides, three end faces, jambs and head
      {"plain wall", R"({"kind": "linear", "base": {"start": [0, 0, 0], "end": [5000, 0, 0]}, "thickness": 200,
        "height": 3000})",
       3e9, 1e-12, 6},
      {"slab with a hole",
       R"({"kind": "slab", "base": {"outline": [[0, 0, 0], [4000, 0, 0], [4000, 3000, 0], [0, 3000, 0]],
        "holes": [[[1000, 1000, 0], [2000, 1000, 0], [2000, 2000, 0], [1000, 2000, 0]]]}, "thickness": 200,
        "sweepDirection": [0, 0, -1]})",
       (12e6 - 1e6) * 200, 1e-12, 10},
      {"sloped clip", R"({"kind": "linear", "base": {"start": [0, 0, 0], "end": [5000, 0, 0]}, "thickness": 200,
        "height": 3000, "offsetType": 2, "clipPlanes": [{"origin": [0, 0, 2000], "normal": [1, 0, -1], "kind": 16}]})",
       3e9 - 1000.0 * 1000 / 2 * 200, 1e-9, 7},
      // End planes keep the side their normals point to: P square at the start, Q mitred at the end.
      {"P and Q planes", R"({"kind": "linear", "base": {"start": [0, 0, 0], "end": [5000, 0, 0]}, "thickness": 200,
        "height": 3000, "offsetType": 2, "pPlane": {"origin": [0, 0, 0], "normal": [1, 0, 0]},
        "qPlane": {"origin": [5000, 0, 0], "normal": [-1, 1, 0]}})",
       3e9 - 100.0 * 100 / 2 * 3000, 1e-9, 7},
      // Arc walls measure as their exact solids, whatever the kernel cuts from them.
      {"arc wall", arcWall + "}", annulus, 1e-9, 0},
      {"arc wall with a window through it", arcWall + R"(, "features": [{"typeId": -100009, "mode": 2,
        "direction": [424.26406871192853, 424.26406871192853, 0], "tool": {"profile": [
          [3040.5591591021546, 3747.6659402887, 1000], [3747.6659402887, 3040.5591591021546, 1000],
          [3747.6659402887, 3040.5591591021546, 2000], [3040.5591591021546, 3747.6659402887, 2000]]}}]})",
       annulus - window, 1e-9, 0},
      {"arc wall under a sloped clip", arcWall + R"(, "clipPlanes": [{"origin": [0, 0, 2000], "normal": [0.1, 0, -1],
        "kind": 16}]})",
       sloped, 1e-9, 0},
      {"ring wall",
       R"({"kind": "arc", "base": {"centre": [0, 0, 0], "radius": 5000, "start": 1, "sweep": -6.283185307179586},
        "thickness": 200, "height": 3000, "offsetType": 2})",
       annulus * 4, 1e-9, 0},
      {"mitred line string", R"({"kind": "lineString", "base": {"points": [[0, 0, 0], [4000, 0, 0], [4000, 3000, 0]]},
        "thickness": 200, "height": 3000, "offsetType": 2})",
       7000.0 * 200 * 3000, 1e-12, 8},
      {"column", R"({"kind": "extrusion", "base": {"profile": [[0, 0, 0], [300, 0, 0], [300, 300, 0], [0, 300, 0]]},
        "height": 3000})",
       300.0 * 300 * 3000, 1e-12, 6},
      {"added pilaster, suppressed opening", R"({"kind": "linear", "base": {"start": [0, 0, 0], "end": [5000, 0, 0]},
        "thickness": 200, "height": 3000, "features": [
          {"typeId": 1, "mode": 1, "tool": {"box": {"low": [2000, -100, 0], "high": [2400, 0, 3000]}}},
          {"typeId": -100009, "mode": 2, "suppressed": true, "tool": {"box": {"low": [0, 0, 0], "high": [900, 200, 2100]}}}]})",
       3e9 + 400.0 * 100 * 3000, 1e-9, 0},
  };
  std::vector<std::string> recipes;
  for (const auto& c : cases) recipes.push_back(c.recipe);
  Load(recipes);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    KCElementDescr* d = Element(static_cast<uint32_t>(i + 1));
    ASSERT_NE(nullptr, d) << c.name;
    Measured m = Measure(d);
    ASSERT_EQ(0, m.status) << c.name;
    EXPECT_EQ(1, m.solids) << c.name;
    EXPECT_NEAR(c.volume, m.volume, c.relTol * c.volume) << c.name;
    if (c.faces) {
      EXPECT_EQ(c.faces, m.faces) << c.name;
    }
  }
}

// The polygons of an arc wall (what every polygonal operation uses) close into one outward solid
// within the point tolerance of the exact one: its volume differs by at most the tolerance times
// the surface, and no full turn takes more than the bounded count of chords.
TEST_F(Bodies, ArcWallPolygonsCloseWithinTheTolerance) {
  const std::string base = R"({"kind": "arc", "thickness": 200, "height": 3000, "base": {"centre": [100, 200, 0],
    "radius": 5000, )";
  const std::string window = R"("features": [{"typeId": -100009, "mode": 2, "sweep": 3, "direction": [0, 300, 0],
    "tool": {"profile": [[-600, 5000, 1000], [600, 5000, 1000], [600, 5000, 2000], [-600, 5000, 2000]]}}])";
  const struct {
    const char* name;
    std::string recipe;
  } cases[] = {
      {"quarter", base + R"("start": 0, "sweep": 1.5707963267948966}, "offsetType": 2})"},
      {"half, clockwise, body inside", base + R"("start": 3.141592653589793, "sweep": -3.141592653589793},
        "offsetType": 1, )" + window + "}"},
      {"ring with a window", base + R"("start": 0, "sweep": 6.283185307179586}, "offsetType": 3, )" + window + "}"},
      {"leaning sweep", base + R"("start": 0.5, "sweep": 2}, "sweepDirection": [0.2, 0.1, 1], "offsetType": 2})"},
      {"sloped clips", base + R"("start": 0, "sweep": 3}, "offsetType": 2, "clipPlanes": [
        {"origin": [0, 0, 2500], "normal": [0.2, 0.3, -1], "kind": 16}, {"origin": [0, 0, 300], "normal": [0, 0.1, 1],
        "kind": 16}]})"},
      {"thick and small", R"({"kind": "arc", "thickness": 90, "height": 10, "base": {"centre": [0, 0, 0], "radius": 50,
        "start": 0, "sweep": 4}, "offsetType": 2})"},
  };
  std::vector<std::string> recipes;
  for (const auto& c : cases) recipes.push_back(c.recipe);
  Load(recipes);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    vnbreplist* body = nullptr;
    ASSERT_EQ(0, hsaVNBrepList_constructFromElmdscr(&body, Element(static_cast<uint32_t>(i + 1))));
    double volume = 0, area = 0;
    DRange3d range;
    ASSERT_EQ(0, hsaVNBrepList_getMassProperties(body, &volume, &area, nullptr));
    ASSERT_EQ(0, hsaVNBrepList_getRange(body, &range));
    EXPECT_EQ(2, hsaVNBrep_getImplementation(hsaVNBrepList_getBrep(body, 0)));  // polygons to every caller
    EXPECT_LE(hsaVNBrepList_getFaceCount(body), 2 * 4096 + 50);
    vnpolylist* polys = nullptr;
    ASSERT_EQ(0, hsaVNBrepList_getPolyList(body, &polys, 0));
    hsaVNBrepList_free(&body);
    vnbreplist* rebuilt = nullptr;
    ASSERT_EQ(0, hsaVNBrepList_constructFromPolyList(&rebuilt, &polys));
    ASSERT_EQ(0, hsaVNBrepList_upgradeToBody(rebuilt));
    EXPECT_EQ(1, hsaVNBrepList_getCount(rebuilt));
    EXPECT_EQ(1, hsaVNBrepList_getType(rebuilt));  // closed and consistently oriented
    double polygonal = 0;
    ASSERT_EQ(0, hsaVNBrepList_getMassProperties(rebuilt, &polygonal, nullptr, nullptr));
    hsaVNBrepList_free(&rebuilt);
    EXPECT_GT(polygonal, 0);
    EXPECT_NEAR(polygonal, volume, 1e-6 * range.DiagonalDistance() * area);
  }
}

TEST_F(Bodies, DoorWallRangeAreaAndCache) {
  Load({kDoorWall});
  KCElementDescr* d = Element(1);
  ASSERT_NE(nullptr, d);
  const size_t hits = hsa::geom::BodyCacheHits();
  Measured m = Measure(d);
  ASSERT_EQ(0, m.status);
  EXPECT_EQ((DPoint3d{0, -100, 0}), m.range.low);
  EXPECT_EQ((DPoint3d{5000, 100, 3000}), m.range.high);
  // Surface: two sides less the door, ends, top, bottom less the door, jambs and head.
  const double side = 5000.0 * 3000 - 900 * 2100;
  EXPECT_NEAR(2 * side + 2 * 200 * 3000 + 2 * 5000 * 200 - 900 * 200 + 2 * 2100 * 200 + 900 * 200, m.area, 1e-3);
  // The same parameters again: answered from the cache.
  Measured again = Measure(d);
  EXPECT_EQ(m.volume, again.volume);
  EXPECT_GT(hsa::geom::BodyCacheHits(), hits);
}

// Whether a shared object whose file name holds `part` is loaded in this process.
bool Loaded(const char* part) {
  auto found = [](dl_phdr_info* info, size_t, void* data) {
    return info->dlpi_name && std::strstr(info->dlpi_name, static_cast<const char*>(data)) ? 1 : 0;
  };
  return dl_iterate_phdr(found, const_cast<char*>(part)) != 0;
}

// A wall with box cuts and trimmed ends is answered without the kernel, whatever frame it stands in.
// (Under CTest each case runs in a process of its own; in one run of the whole program an earlier
// case may have loaded the kernel.)
TEST_F(Bodies, TrimmedWallWithBoxCutsNeedsNoKernel) {
  if (Loaded("libhsageomkernel")) GTEST_SKIP() << "an earlier case of this process loaded the kernel";
  Load({kTrimmedDoorWall});
  Measured m = Measure(Element(1));
  ASSERT_EQ(0, m.status);
  EXPECT_EQ(1, m.solids);
  EXPECT_FALSE(Loaded("libhsageomkernel"));
}

TEST_F(Bodies, RegenerationFollowsParametersAndKeepsIds) {
  Load({kDoorWall});
  vnformrecipelist* list = nullptr;
  ASSERT_EQ(0, hsaVNFormRecipeList_constructFromElmdscr(&list, Element(1)));
  vnformrecipe* r = hsaVNFormRecipeList_getFormRecipe(list, 0);
  const uint64_t id = hsaVNFormRecipe_getUniqueId(r);
  ASSERT_EQ(0, hsaVNFormRecipe_setThicknessAbsolute(r, 300));
  EXPECT_TRUE(hsa::framework::BodyStale(r));
  ASSERT_EQ(0, hsaVNFormRecipe_synchronize(r));
  EXPECT_FALSE(hsa::framework::BodyStale(r));
  EXPECT_EQ(id, hsaVNFormRecipe_getUniqueId(r));
  vnbreplist* body = nullptr;
  ASSERT_EQ(0, hsaVNFormRecipe_getBrepList(r, &body, 1, 1, 1));
  double v = 0;
  ASSERT_EQ(0, hsaVNBrepList_getMassProperties(body, &v, nullptr, nullptr));
  EXPECT_NEAR((5000.0 * 3000 - 900 * 2100) * 300, v, 1e-3);
  hsaVNBrepList_free(&body);
  // Without features: the plain prism; the base is the sheet it is swept from.
  ASSERT_EQ(0, hsaVNFormRecipe_getBrepList(r, &body, 0, 0, 0));
  ASSERT_EQ(0, hsaVNBrepList_getMassProperties(body, &v, nullptr, nullptr));
  EXPECT_NEAR(5000.0 * 3000 * 300, v, 1e-3);
  hsaVNBrepList_free(&body);
  ASSERT_EQ(0, hsaVNFormRecipe_generateBaseBrep(r, &body));
  EXPECT_EQ(2, hsaVNBrepList_getType(body));
  ASSERT_EQ(0, hsaVNBrepList_getMassProperties(body, &v, nullptr, nullptr));
  EXPECT_NEAR(5000.0 * 300, v, 1e-6);
  hsaVNBrepList_free(&body);
  // A ray through the door passes; one through the wall hits both sides.
  DPoint3d door{1450, -1000, 1000}, wall{3000, -1000, 1000};
  DVec3d y{0, 1, 0};
  int hits = 0;
  EXPECT_FALSE(hsaVNFormRecipe_rayTestFaces(r, &door, &y, &hits));
  EXPECT_TRUE(hsaVNFormRecipe_rayTestFaces(r, &wall, &y, &hits));
  EXPECT_EQ(2, hits);
  hsaVNFormRecipeList_free(&list);
}

// A recipe's ray test, run on its kept body in place, answers as the test of the B-rep list its
// body gives: a door wall and a wall cut in two (two solids), rays through the door, through the
// wall, along the cut, in the plane of the top and away, asked with the count, without it and with
// it again, each of one recipe, then of the other (the same ray, another body) and of the first.
TEST_F(Bodies, RayTestOfARecipeIsThatOfItsBody) {
  Load({kDoorWall, R"({"kind": "linear", "base": {"start": [0, 0, 0], "end": [5000, 0, 0]}, "thickness": 200,
        "height": 3000, "features": [{"typeId": 1, "mode": 2, "tool": {"box": {"low": [2000, -1000, -10],
        "high": [2100, 1000, 4000]}}}]})"});
  const struct {
    DPoint3d o;
    DVec3d d;
  } rays[] = {{{1450, -1000, 1000}, {0, 1, 0}}, {{3000, -1000, 1000}, {0, 1, 0}}, {{3000, -1000, 1000}, {0, -1, 0}},
              {{2050, 0, 1000}, {1, 0, 0}},     {{-100, 0, 3000}, {1, 0, 0}},     {{2050, 50, -500}, {0, 0, 1}}};
  vnformrecipelist* lists[2] = {};
  vnbreplist* bodies[2] = {};
  for (uint32_t pos : {1u, 2u}) {
    ASSERT_EQ(0, hsaVNFormRecipeList_constructFromElmdscr(&lists[pos - 1], Element(pos)));
    ASSERT_EQ(0, hsaVNFormRecipe_getBrepList(hsaVNFormRecipeList_getFormRecipe(lists[pos - 1], 0), &bodies[pos - 1]));
    EXPECT_EQ(static_cast<int>(pos), hsaVNBrepList_getCount(bodies[pos - 1]));
  }
  int hitting[2] = {}, differing = 0;
  for (const auto& ray : rays) {
    bool hits[2] = {};
    for (bool counted : {true, false, true})
      for (int i : {0, 1, 0}) {
        const vnformrecipe* r = hsaVNFormRecipeList_getFormRecipe(lists[i], 0);
        int fromBody = -1, fromRecipe = -2;
        const bool hit = hsaVNBrepList_rayTestFaces(bodies[i], &ray.o, &ray.d, &fromBody);
        EXPECT_EQ(hsaVNFormRecipe_rayTestFaces(r, &ray.o, &ray.d, counted ? &fromRecipe : nullptr), hit)
            << i << " " << ray.o.x;
        if (counted) {
          EXPECT_EQ(fromRecipe, fromBody) << i << " " << ray.o.x;
        }
        hits[i] = hit;
      }
    hitting[0] += hits[0];
    hitting[1] += hits[1];
    differing += hits[0] != hits[1];
  }
  for (int h : hitting) {
    EXPECT_GT(h, 1);
    EXPECT_LT(h, static_cast<int>(std::size(rays)));
  }
  EXPECT_GT(differing, 0);
  for (int i : {0, 1}) {
    hsaVNBrepList_free(&bodies[i]);
    hsaVNFormRecipeList_free(&lists[i]);
  }
}

// A recipe's range, kept with its body, is that of the B-rep list of the body, bit for bit: plain
// prisms (whose computation gives the range it took of their faces) and bodies cut by features.
TEST_F(Bodies, RangeOfARecipeIsThatOfItsBody) {
  const std::vector<std::string> recipes = {
      R"({"kind": "linear", "base": {"start": [-0.0, 0.3, -0.0], "end": [4000.1, 0.3, -0.0]}, "thickness": 200.7,
        "height": 2800, "offsetType": 2})",
      R"({"kind": "slab", "base": {"outline": [[10000000, -3000000, 0], [10004000.3, -3000000, 0],
        [10004000.3, -2997000.1, 0], [10000000, -2997000.1, 0]], "holes": [[[10000100, -2999900, 0],
        [10000100, -2999700, 0], [10000300, -2999700, 0], [10000300, -2999900, 0]]]}, "thickness": 200,
        "sweepDirection": [0, 0, -1]})",
      R"({"kind": "extrusion", "base": {"profile": [[0, 0, 0], [300, 0, 0], [300, 300, 0], [0, 300, 0]]},
        "height": 2800, "sweepDirection": [0.6, 0, 0.8]})",
      kDoorWall,
      R"({"kind": "linear", "base": {"start": [0, 0, 0], "end": [5000, 0, 0]}, "thickness": 200, "height": 3000,
        "features": [{"typeId": 1, "mode": 2, "tool": {"box": {"low": [2000, -1000, -10], "high": [2100, 1000, 4000]}}}]})",
  };
  Load(recipes);
  for (uint32_t pos = 1; pos <= recipes.size(); ++pos) {
    vnformrecipelist* list = nullptr;
    ASSERT_EQ(0, hsaVNFormRecipeList_constructFromElmdscr(&list, Element(pos)));
    const vnformrecipe* r = hsaVNFormRecipeList_getFormRecipe(list, 0);
    DRange3d kept, fromBody;
    ASSERT_EQ(0, hsaVNFormRecipe_getRange(r, &kept)) << pos;
    vnbreplist* body = nullptr;
    ASSERT_EQ(0, hsaVNFormRecipe_getBrepList(r, &body)) << pos;
    ASSERT_EQ(0, hsaVNBrepList_getRange(body, &fromBody)) << pos;
    EXPECT_EQ(std::memcmp(&kept, &fromBody, sizeof kept), 0) << pos;
    hsaVNBrepList_free(&body);
    hsaVNFormRecipeList_free(&list);
  }
}

TEST_F(Bodies, ImpossibleBodiesAnswerError) {
  const std::vector<std::string> bad = {
      // a feature removing everything
      R"({"kind": "linear", "base": {"start": [0, 0, 0], "end": [1000, 0, 0]}, "thickness": 200, "height": 3000,
        "features": [{"typeId": -100009, "mode": 2, "tool": {"box": {"low": [-10, -10, -10], "high": [2000, 500, 4000]}}}]})",
      // a degenerate (flat) tool profile
      R"({"kind": "linear", "base": {"start": [0, 0, 0], "end": [1000, 0, 0]}, "thickness": 200, "height": 3000,
        "features": [{"typeId": -100009, "mode": 2, "direction": [0, 1, 0], "tool": {"profile": [[0, 0, 0], [100, 0, 0], [200, 0, 0]]}}]})",
      // an arc wall thicker than twice its radius
      R"({"kind": "arc", "base": {"centre": [0, 0, 0], "radius": 50, "start": 0, "sweep": 1}, "thickness": 200,
        "height": 3000, "offsetType": 2})",
  };
  std::vector<std::string> all = bad;
  all.push_back(kDoorWall);
  Load(all);
  // Not available (32768), never an exception or a made-up body.
  for (size_t i = 0; i < bad.size(); ++i)
    EXPECT_EQ(HSA_ERROR, Measure(Element(static_cast<uint32_t>(i + 1))).status) << i;
  // Whether a recipe builds its body is what its B-rep list answers, the door wall's included.
  for (size_t i = 0; i < all.size(); ++i) {
    vnformrecipelist* list = nullptr;
    ASSERT_EQ(0, hsaVNFormRecipeList_constructFromElmdscr(&list, Element(static_cast<uint32_t>(i + 1)))) << i;
    const vnformrecipe* r = hsaVNFormRecipeList_getFormRecipe(list, 0);
    vnbreplist* body = nullptr;
    const bool built = hsaVNFormRecipe_getBrepList(r, &body) == 0;
    hsaVNBrepList_free(&body);
    EXPECT_EQ(built, i == bad.size()) << i;
    EXPECT_EQ(hsaVNFormRecipe_buildsBody(r), built) << i;
    hsaVNFormRecipeList_free(&list);
  }
  EXPECT_FALSE(hsaVNFormRecipe_buildsBody(nullptr));
}

TEST_F(Bodies, SpaceShellFromFootprint) {
  std::string error;
  const std::string design = R"({"format": "hsa-design/1", "nextElementId": 2000, "models": [{"id": 0, "name": "M",
    "type": 0, "is3d": true, "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000.0},
    "levels": [{"id": 1, "name": "L"}], "elements": [{"id": 100, "pos": 1, "type": 2, "level": 1,
    "label": {"kind": "space", "family": "Space", "part": "Room"}, "space": {"spaceType": 1, "height": 2800,
    "footprint": [[0, 0, 0], [4000, 0, 0], [4000, 3000, 0], [2000, 3000, 0], [2000, 5000, 0], [0, 5000, 0]]}}]}]})";
  auto path = (std::filesystem::temp_directory_path() / "hsageom-space.plx").string();
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(design, path, &error)) << error;
  Measured m = Measure(Element(1));
  ASSERT_EQ(0, m.status);
  EXPECT_NEAR((4000.0 * 3000 + 2000.0 * 2000) * 2800, m.volume, 1e-3);
  EXPECT_EQ(8, m.faces);  // floor, ceiling and six walls of the L
  EXPECT_EQ(2800, m.range.high.z);
}

TEST_F(Bodies, FrameBodiesTable) {
  struct Case {
    const char* name;
    std::string record;
    StatusInt status;
    int solids, sheets;
    double volume;  // solids
  };
  const std::string coords = R"("localCoords": [0, -1, 0, 8100, 1, 0, 0, 1500, 0, 0, 1, 900])";
  const std::vector<Case> cases = {
      {"door",
       R"({"frameType": 52, "width": 900, "height": 2100, "depth": 200, "liningThickness": 50,
        "leafThickness": 40, )" +
           coords + "}",
       0, 4, 0, 2 * 50.0 * 200 * 2050 + 900.0 * 200 * 50 + 800.0 * 40 * 2050},
      {"window",
       R"({"frameType": 54, "width": 1200, "height": 1200, "depth": 200, "liningThickness": 60,
        "leafThickness": 60, )" +
           coords + "}",
       0, 3, 1, 2 * 60.0 * 200 * 1140 + 1200.0 * 200 * 60},
      {"lining wider than the opening", R"({"frameType": 52, "width": 90, "height": 2100, "depth": 200,
        "liningThickness": 50, )" + coords + "}",
       HSA_ERROR, 0, 0, 0},
  };
  std::string els;
  for (size_t i = 0; i < cases.size(); ++i)
    els += std::string(i ? "," : "") + R"({"id": )" + std::to_string(300 + i) + R"(, "pos": )" + std::to_string(i + 1) +
           R"(, "type": 2, "level": 1, "label": {"kind": "frame", "family": "Door", "part": "D"}, "frame": )" +
           cases[i].record + "}";
  const std::string design = R"({"format": "hsa-design/1", "nextElementId": 2000, "models": [{"id": 0, "name": "M",
    "type": 0, "is3d": true, "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000.0},
    "levels": [{"id": 1, "name": "L"}], "elements": [)" +
                             els + "]}]}";
  std::string error;
  auto path = (std::filesystem::temp_directory_path() / "hsageom-frames.plx").string();
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(design, path, &error)) << error;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    vnframelist* frames = nullptr;
    ASSERT_EQ(0, hsaVNFrameList_constructFromElmdscr(&frames, Element(static_cast<uint32_t>(i + 1)))) << c.name;
    vnbreplist* body = nullptr;
    KCElementDescr* leftover = nullptr;
    ASSERT_EQ(c.status, hsaVNFrame_getBrepList3(hsaVNFrameList_getFrame(frames, 0), 0, 1, 0, 1, &body, &leftover))
        << c.name;
    hsaVNFrameList_free(&frames);
    if (c.status != 0) continue;
    vnbreplist *solids = nullptr, *sheets = nullptr;
    ASSERT_EQ(0, hsaVNBrepList_splitByType(body, &solids, &sheets, nullptr));
    EXPECT_EQ(c.solids, hsaVNBrepList_getCount(solids)) << c.name;
    EXPECT_EQ(c.sheets, hsaVNBrepList_getCount(sheets)) << c.name;
    double v = 0;
    ASSERT_EQ(0, hsaVNBrepList_getMassProperties(solids, &v, nullptr, nullptr)) << c.name;
    EXPECT_NEAR(c.volume, v, 1e-6) << c.name;
    // Placed by the local coordinates: x along world y, depth along world -x, from (8100, 1500, 900).
    DRange3d r;
    ASSERT_EQ(0, hsaVNBrepList_getRange(body, &r));
    EXPECT_NEAR(8100, r.high.x, 1e-9) << c.name;
    EXPECT_NEAR(1500, r.low.y, 1e-9) << c.name;
    EXPECT_NEAR(8100 - 200, r.low.x, 1e-9) << c.name;
    EXPECT_NEAR(900, r.low.z, 1e-9) << c.name;
    hsaVNBrepList_free(&solids);
    hsaVNBrepList_free(&sheets);
    hsaVNBrepList_free(&body);
  }
}

TEST_F(Bodies, JointCodesTable) {
  auto wall = [](int id, int pos, const char* start, const char* end, const char* corner) {
    return std::string(R"({"id": )") + std::to_string(id) + R"(, "pos": )" + std::to_string(pos) +
           R"(, "type": 2, "level": 1, "label": {"kind": "compoundForm", "family": "Wall", "part": "C"},
      "compoundForm": {"id": )" +
           std::to_string(id) + R"(, "corner": ")" + corner + R"(", "leaves": [
      {"kind": "linear", "base": {"start": )" +
           start + R"(, "end": )" + end + R"(}, "thickness": 100, "height": 2800,
       "offsetType": 2},
      {"kind": "linear", "base": {"start": )" +
           start + R"(, "end": )" + end + R"(}, "thickness": 100, "height": 2800,
       "offsetType": 1}]}})";
  };
  struct Case {
    const char* name;
    const char* start;
    const char* end;
    const char* corner;
    int code;
  };
  // Each related wall against the relating wall (0, 0) -> (5000, 0), 200 thick.
  const Case cases[] = {
      {"L, mitred", "[5000, 0, 0]", "[5000, 4000, 0]", "mitre", 9},      // related start at relating end
      {"L, butt", "[5000, 4000, 0]", "[5000, 0, 0]", "butt", 16},        // end-end
      {"L, raised", "[5000, 0, 350]", "[5000, 4000, 350]", "mitre", 9},  // the base line's height is dropped
      {"T from the left", "[2500, 3000, 0]", "[2500, 80, 0]", "mitre", 2},
      {"T from the right", "[2500, -3000, 0]", "[2500, -90, 0]", "mitre", 3},
      {"relating starts on related", "[-80, 3000, 0]", "[-80, -3000, 0]", "mitre", 4},
      {"crossing", "[2500, -2000, 0]", "[2500, 2000, 0]", "mitre", 12},
      {"apart", "[2500, 500, 0]", "[2500, 3000, 0]", "mitre", 17},
  };
  const auto turned = [](DPoint3d origin, DVec3d x, DVec3d y) {
    Transform t;
    t.InitFromOriginAndVectors(origin, x, y, {x.y * y.z - x.z * y.y, x.z * y.x - x.x * y.z, x.x * y.y - x.y * y.x});
    return t;
  };
  const double c = std::cos(0.3), s = std::sin(0.3), cb = std::cos(0.2), sb = std::sin(0.2);
  const std::vector<std::vector<Transform>> kMoves = {
      {turned({1234.567, -89.1, 2800.25}, {c, s, 0}, {-s, c, 0}), turned({-5000.5, -333.3, 0}, {1, 0, 0}, {0, 1, 0})},
      {turned({10.1, 20.2, 30.3}, {cb, 0, -sb}, {0, 1, 0}), turned({-7.7, 3.3, 0}, {1, 0, 0}, {0, cb, sb})},
  };
  const auto bits = [](double v) { return std::bit_cast<uint64_t>(v); };
  const auto SameBits = [&](const VNJointAxis& a, const VNJointAxis& b) {
    return bits(a.start.x) == bits(b.start.x) && bits(a.start.y) == bits(b.start.y) &&
           bits(a.start.z) == bits(b.start.z) && bits(a.end.x) == bits(b.end.x) && bits(a.end.y) == bits(b.end.y) &&
           bits(a.end.z) == bits(b.end.z) && bits(a.thickness) == bits(b.thickness) && a.butt == b.butt &&
           a.qualifiable == b.qualifiable;
  };
  std::string els = wall(500, 1, "[0, 0, 0]", "[5000, 0, 0]", "mitre");
  for (size_t i = 0; i < std::size(cases); ++i)
    els += ",",
        els += wall(501 + static_cast<int>(i), 2 + static_cast<int>(i), cases[i].start, cases[i].end, cases[i].corner);
  const std::string design = R"({"format": "hsa-design/1", "nextElementId": 2000, "models": [{"id": 0, "name": "M",
    "type": 0, "is3d": true, "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000.0},
    "levels": [{"id": 1, "name": "L"}], "elements": [)" +
                             els + "]}]}";
  std::string error;
  auto path = (std::filesystem::temp_directory_path() / "hsageom-joints.plx").string();
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(design, path, &error)) << error;
  vncompoundformlist* relatingList = nullptr;
  ASSERT_EQ(0, hsaVNCompoundFormList_constructFromElmdscr(&relatingList, Element(1)));
  const vncompoundform* relating = hsaVNCompoundFormList_getCompoundForm(relatingList, 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    vncompoundformlist* l = nullptr;
    ASSERT_EQ(0, hsaVNCompoundFormList_constructFromElmdscr(&l, Element(static_cast<uint32_t>(i + 2))));
    int codes[2] = {-5, -5};
    ASSERT_EQ(0,
              hsaVNCompoundForm_qualifyRelationships(hsaVNCompoundFormList_getCompoundForm(l, 0), relating, codes, 2));
    EXPECT_EQ(cases[i].code, codes[0]) << cases[i].name;
    EXPECT_EQ(17, codes[1]) << cases[i].name;
    // The axes taken of the forms give the same codes.
    VNJointAxis relatedAxis, relatingAxis;
    ASSERT_EQ(0, hsaVNCompoundForm_getJointAxis(hsaVNCompoundFormList_getCompoundForm(l, 0), &relatedAxis));
    ASSERT_EQ(0, hsaVNCompoundForm_getJointAxis(relating, &relatingAxis));
    int axisCodes[2] = {-5, -5};
    ASSERT_EQ(0, hsaVNJointAxis_qualifyRelationships(&relatedAxis, &relatingAxis, axisCodes, 2));
    EXPECT_EQ(codes[0], axisCodes[0]) << cases[i].name;
    EXPECT_EQ(codes[1], axisCodes[1]) << cases[i].name;
    // Taken moved, the axis is the one the moved copy of the form gives, to the bit: a placement
    // turned about z then a shift, and two tilts (the second reads the z the first gave).
    const vncompoundform* form = hsaVNCompoundFormList_getCompoundForm(l, 0);
    for (const auto& moves : kMoves) {
      vncompoundform* copy = nullptr;
      ASSERT_EQ(0, hsaVNCompoundForm_duplicate(&copy, form));
      for (const Transform& t : moves) ASSERT_EQ(0, hsaVNCompoundForm_transform(copy, &t));
      VNJointAxis expected, got;
      ASSERT_EQ(0, hsaVNCompoundForm_getJointAxis(copy, &expected));
      hsaVNCompoundForm_free(&copy);
      ASSERT_EQ(0, hsaVNCompoundForm_getMovedJointAxis(form, moves.data(), static_cast<int>(moves.size()), &got));
      EXPECT_TRUE(SameBits(expected, got)) << cases[i].name;
      EXPECT_FALSE(SameBits(relatedAxis, got)) << cases[i].name;
    }
    EXPECT_EQ(HSA_ERROR, hsaVNCompoundForm_getMovedJointAxis(form, nullptr, 1, &relatedAxis));
    // The compound's body: both layers.
    vnbreplist* body = nullptr;
    ASSERT_EQ(0, hsaVNCompoundForm_getBrepList(hsaVNCompoundFormList_getCompoundForm(l, 0), &body)) << cases[i].name;
    EXPECT_EQ(2, hsaVNBrepList_getCount(body));
    hsaVNBrepList_free(&body);
    hsaVNCompoundFormList_free(&l);
  }
  int code = 0;
  EXPECT_EQ(HSA_ERROR, hsaVNCompoundForm_qualifyRelationship(nullptr, relating, &code));
  hsaVNCompoundFormList_free(&relatingList);
}

TEST_F(Bodies, StairFlightsAndLandings) {
  // 3 risers of 200, 2 treads of 200 (45 degrees); the soffit 300 below the pitch line in height
  // (carriage depth 300 cos 45). Profile: steps over s = 0..400 (200 x 200 + 200 x 400) less the
  // triangle under the soffit z = s - 100 (300 x 300 / 2): 75000, times the width 1000.
  const std::string flight = R"({"p1": [0, 0, 0], "p2": [400, 0, 0], "width": 1000, "risers": 3, "treads": 2,
    "riserHeight": 200, "treadDepth": 200, "carriageDepth": 212.13203435596427})";
  auto stair = [](int id, int pos, const std::string& flights, const std::string& landings) {
    return R"({"id": )" + std::to_string(id) + R"(, "pos": )" + std::to_string(pos) +
           R"(, "type": 2, "level": 1, "label": {"kind": "stair", "family": "Stair", "part": "S"}, "stair": {"flights": [)" +
           flights + R"(], "landings": [)" + landings + "]}}";
  };
  const std::string landing = R"({"outline": [[400, -500, 600], [1400, -500, 600], [1400, 500, 600], [400, 500, 600]],
    "thickness": 200})";
  const std::string noCarriage = R"({"p1": [0, 0, 0], "p2": [400, 0, 0], "width": 1000, "risers": 3, "treads": 2,
    "riserHeight": 200, "treadDepth": 200})";
  // A carriage thinner than a riser would leave the treads floating.
  const std::string thin = R"({"p1": [0, 0, 0], "p2": [400, 0, 0], "width": 1000, "risers": 3, "treads": 2,
    "riserHeight": 200, "treadDepth": 200, "carriageDepth": 100})";
  const std::string noTreads = R"({"p1": [0, 0, 0], "p2": [400, 0, 0], "width": 1000, "risers": 1, "treads": 0,
    "riserHeight": 200, "treadDepth": 200})";
  std::string els = stair(600, 1, flight, landing);
  els += ",";
  els += stair(601, 2, noCarriage, "");
  els += ",";
  els += stair(602, 3, noTreads, "");
  els += ",";
  els += stair(603, 4, thin, "");
  const std::string design = R"({"format": "hsa-design/1", "nextElementId": 2000, "models": [{"id": 0, "name": "M",
    "type": 0, "is3d": true, "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000.0},
    "levels": [{"id": 1, "name": "L"}], "elements": [)" +
                             els + "]}]}";
  std::string error;
  auto path = (std::filesystem::temp_directory_path() / "hsageom-stairs.plx").string();
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(design, path, &error)) << error;
  Measured m = Measure(Element(1));
  ASSERT_EQ(0, m.status);
  EXPECT_EQ(2, m.solids);
  EXPECT_NEAR(75000.0 * 1000 + 1000.0 * 1000 * 200, m.volume, 1e-3);
  // Without a carriage the flight is solid down to the floor: 120000 x 1000.
  Measured filled = Measure(Element(2));
  ASSERT_EQ(0, filled.status);
  EXPECT_NEAR(120000.0 * 1000, filled.volume, 1e-3);
  EXPECT_EQ(2 + 6, filled.faces);  // two stepped sides; floor, back, two risers, two treads
  EXPECT_EQ(HSA_ERROR, Measure(Element(3)).status);
  EXPECT_EQ(HSA_ERROR, Measure(Element(4)).status);
}

TEST_F(Bodies, ExampleDesignBodies) {
  const std::string example = geomtest::ExampleText();
  if (example.empty()) GTEST_SKIP() << "example design absent";
  ASSERT_NO_FATAL_FAILURE(geomtest::LoadText(example, "hsageom-house.plx"));
  PlxModelRef* m = hsaModelRef_getActive();
  int forms = 0, others = 0;
  for (uint32_t pos = 1; pos < hsaModelRef_getEof(m); ++pos) {
    KCElementDescr* d = Element(pos);
    if (!d) continue;
    // Which framework object the element carries decides whether it must have a body.
    vnformrecipelist* l = nullptr;
    vncompoundformlist* cf = nullptr;
    vnspacelist* sp = nullptr;
    vnstaircaselist* st = nullptr;
    vnframelist* fr = nullptr;
    const bool form = hsaVNFormRecipeList_constructFromElmdscr(&l, d) == 0;
    const bool solid = form || hsaVNCompoundFormList_constructFromElmdscr(&cf, d) == 0 ||
                       hsaVNSpaceList_constructFromElmdscr(&sp, d) == 0 ||
                       hsaVNStairCaseList_constructFromElmdscr(&st, d) == 0;
    hsaVNFormRecipeList_free(&l);
    hsaVNCompoundFormList_free(&cf);
    hsaVNSpaceList_free(&sp);
    hsaVNStairCaseList_free(&st);
    if (hsaVNFrameList_constructFromElmdscr(&fr, d) == 0) {
      vnbreplist* body = nullptr;
      EXPECT_EQ(0, hsaVNFrame_getBrepList3(hsaVNFrameList_getFrame(fr, 0), 0, 1, 0, 1, &body, nullptr))
          << "frame " << d->el.id;
      hsaVNBrepList_free(&body);
      hsaVNFrameList_free(&fr);
      ++others;
      continue;
    }
    if (!solid) continue;
    Measured b = Measure(d);
    EXPECT_EQ(0, b.status) << "element " << d->el.id;
    EXPECT_GT(b.volume, 0) << "element " << d->el.id;
    forms += form ? 1 : 0;
    others += form ? 0 : 1;
    if (d->el.id == 1101) {
      // First wall: 8 m x 0.2 m x 2.8 m less the 0.9 m x 2.1 m door.
      EXPECT_NEAR(8000.0 * 200 * 2800 - 900.0 * 2100 * 200, b.volume, 1e-3);
    }
  }
  EXPECT_GT(others, 0);
  EXPECT_GT(forms, 0);
}

}  // namespace
