// Quantity records against values worked out by hand for known shapes.
#include <gtest/gtest.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/quantities.h>
#include <hsa/testhost.h>

#include "form_fixture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

using geomtest::Design;

// Expected values for one record, in the recipe's length units. Each field is checked by
// ExpectInfo against the field of the same meaning in vntallyrainfo.
struct Info {
  double volume, length, path, left, right, top, base, width;
};

// Expected entry for one opening on the gross record. In the table, area1 follows the left face
// and area2 the right: the niche, cut from the right face only, expects 0 and 1e6.
struct Opening {
  double volume, area1, area2;
};

// Each test below calls Load and expects recipe i to land at Element(i + 1), so the order of a
// test's recipe list fixes the element positions.
class Quantities : public geomtest::FormFixture {
 protected:
  Quantities() : FormFixture("hsageom-quantities.plx") {}
};

// Compares every field with a tolerance of max(1e-6, |want| * 1e-9). A 3e9 volume may differ by 3,
// while a width of 200 (200 * 1e-9 = 2e-7) falls back to the 1e-6 floor. The label names the case,
// the record kind and the field that failed.
void ExpectInfo(const Info& want, const vntallyrainfo& got, const std::string& what) {
  const double rel = 1e-9;
  auto near = [&](double w, double g, const char* field) {
    EXPECT_NEAR(w, g, std::max(1e-6, std::fabs(w) * rel)) << what << " " << field;
  };
  near(want.volume, got.volume, "volume");
  near(want.length, got.length, "length");
  near(want.path, got.pathLength, "path length");
  near(want.left, got.leftArea, "left area");
  near(want.right, got.rightArea, "right area");
  near(want.top, got.topArea, "top area");
  near(want.base, got.baseArea, "base area");
  near(want.width, got.width, "width");
}

// A wall 5000 long, 200 thick and 3000 high. It has one feature whose profile spans x 1000 to 1900
// and z 0 to 2100, so the door is 900 by 2100 and reaches the floor. BadInputAnswersError and
// FeatureMonitorsMeasureWhatTheFeatureRemoves reuse this recipe.
const char* kDoorWall = R"({"kind": "linear", "base": {"start": [0, 0, 0], "end": [5000, 0, 0]},
  "thickness": 200, "height": 3000, "offsetType": 2, "features": [{"typeId": -100009, "mode": 2, "sweep": 3,
  "direction": [0, 150, 0], "tool": {"profile": [[1000, 0, 0], [1900, 0, 0], [1900, 0, 2100], [1000, 0, 2100]]}}]})";

TEST_F(Quantities, KnownShapesTable) {
  struct Case {
    const char* name;
    std::string recipe;
    Info gross, net;
    std::vector<Opening> openings;
  };
  // Face area of the door, 900 * 2100 = 1.89e6. Times the 200 thickness it gives the 3.78e8 the
  // door removes.
  const double door = 900.0 * 2100;
  // A quarter ring 4900 to 5100 by 3000 with a window 1000 by 1000 square through it: the window's
  // plan area is the band |y| <= 500 across the ring, F(R, a) = a sqrt(R^2 - a^2) + R^2 asin(a / R).
  auto band = [](double r, double a) { return a * std::sqrt(r * r - a * a) + r * r * std::asin(a / r); };
  // ring is the quarter annulus, pi / 4 * (5100^2 - 4900^2) = pi / 4 * 2e6, about 1.5708e6.
  // quarter is the centre-line arc, 5000 * pi / 2, about 7853.98, expected as both length and
  // path.
  const double ring = std::numbers::pi / 4 * (5100.0 * 5100 - 4900.0 * 4900), quarter = 5000 * std::numbers::pi / 2;
  // The window's profile runs from z 1000 to 2000, so its plan band within the ring is multiplied
  // by a height of 1000.
  const double window = (band(5100, 500) - band(4900, 500)) * 1000;
  // Window and niche: the window removes 1000 * 200 * 1000 = 2e8 and the niche 1000 * 100 * 1000 =
  // 1e8. Left loses 1e6 and right loses 2e6. The suppressed third feature removes nothing and is
  // not listed. Slab: 4000 * 3000 less the 1e6 hole gives 11e6, and the length is the 14000
  // outline plus the 4000 hole. The hole belongs to the outline, not a feature, so gross equals
  // net with no openings. Column: 300 * 300 * 3000 = 2.7e8, with its height as length and width 0.
  const std::vector<Case> cases = {
      // 5000 x 200 x 3000 less a 900 x 2100 door standing on the floor: the base loses the sill.
      {"door wall",
       kDoorWall,
       {3e9, 5000, 5000, 15e6, 15e6, 1e6, 1e6, 200},
       {3e9 - door * 200, 5000, 5000, 15e6 - door, 15e6 - door, 1e6, 1e6 - 900 * 200, 200},
       {{door * 200, door, door}}},
      // A window through the middle and a niche from the right face only.
      {"window and niche",
       R"({"kind": "linear", "base": {"start": [0, 0, 0], "end": [4000, 0, 0]},
        "thickness": 200, "height": 3000, "offsetType": 2, "features": [
          {"typeId": -100009, "mode": 2, "tool": {"box": {"low": [500, -100, 1000], "high": [1500, 100, 2000]}}},
          {"typeId": 1, "mode": 2, "tool": {"box": {"low": [2000, -100, 500], "high": [3000, 0, 1500]}}},
          {"typeId": 2, "mode": 2, "suppressed": true, "tool": {"box": {"low": [0, -100, 0], "high": [100, 100, 100]}}}]})",
       {2.4e9, 4000, 4000, 12e6, 12e6, 8e5, 8e5, 200},
       {2.4e9 - 2e8 - 1e8, 4000, 4000, 12e6 - 1e6, 12e6 - 2e6, 8e5, 8e5, 200},
       {{2e8, 1e6, 1e6}, {1e8, 0, 1e6}}},
      {"slab with a hole",
       R"({"kind": "slab", "base": {"outline": [[0, 0, 0], [4000, 0, 0], [4000, 3000, 0], [0, 3000, 0]],
        "holes": [[[1000, 1000, 0], [2000, 1000, 0], [2000, 2000, 0], [1000, 2000, 0]]]}, "thickness": 200,
        "sweepDirection": [0, 0, -1]})",
       {11e6 * 200, 18000, 0, 0, 0, 11e6, 11e6, 200},
       {11e6 * 200, 18000, 0, 0, 0, 11e6, 11e6, 200},
       {}},
      {"column",
       R"({"kind": "extrusion", "base": {"profile": [[0, 0, 0], [300, 0, 0], [300, 300, 0], [0, 300, 0]]},
        "height": 3000})",
       {2.7e8, 3000, 0, 0, 0, 9e4, 9e4, 0},
       {2.7e8, 3000, 0, 0, 0, 9e4, 9e4, 0},
       {}},
      // Arc walls measure as their exact solids: volume, top and base.
      {"arc wall with a window",
       R"({"kind": "arc", "base": {"centre": [0, 0, 0], "radius": 5000, "start": 0, "sweep": 1.5707963267948966},
        "thickness": 200, "height": 3000, "offsetType": 2, "features": [{"typeId": -100009, "mode": 2,
        "direction": [424.26406871192853, 424.26406871192853, 0], "tool": {"profile": [
          [3040.5591591021546, 3747.6659402887, 1000], [3747.6659402887, 3040.5591591021546, 1000],
          [3747.6659402887, 3040.5591591021546, 2000], [3040.5591591021546, 3747.6659402887, 2000]]}}]})",
       {ring * 3000, quarter, quarter, 0, 0, ring, ring, 200},
       {ring * 3000 - window, quarter, quarter, 0, 0, ring, ring, 200},
       {{window, 0, 0}}},
      {"mitred line string",
       R"({"kind": "lineString", "base": {"points": [[0, 0, 0], [4000, 0, 0], [4000, 3000, 0]]},
        "thickness": 200, "height": 3000, "offsetType": 2})",
       {7000.0 * 200 * 3000, 7000, 7000, 0, 0, 7000.0 * 200, 7000.0 * 200, 200},
       {7000.0 * 200 * 3000, 7000, 7000, 0, 0, 7000.0 * 200, 7000.0 * 200, 200},
       {}},
  };
  // All cases are loaded in one call, so case i sits at position i + 1.
  std::vector<std::string> recipes;
  for (const auto& c : cases) recipes.push_back(c.recipe);
  Load(recipes);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    KCElementDescr* d = Element(static_cast<uint32_t>(i + 1));
    ASSERT_NE(nullptr, d) << c.name;
    vnformrecipelist* l = nullptr;
    // The list is freed at the end of each iteration with hsaVNFormRecipeList_free.
    ASSERT_EQ(0, hsaVNFormRecipeList_constructFromElmdscr(&l, d)) << c.name;
    vntallyrainfo *gross = nullptr, *net = nullptr, *single = nullptr;
    // Each case has a single recipe, so index 0 is the whole element. Gross and net are produced
    // together by one call.
    ASSERT_EQ(0, hsaVNFormRecipe_getTallyraGrossAndNet(hsaVNFormRecipeList_getFormRecipe(l, 0), &gross, &net))
        << c.name;
    ExpectInfo(c.gross, *gross, std::string(c.name) + " gross");
    ExpectInfo(c.net, *net, std::string(c.name) + " net");
    // Openings are reported on the gross record in feature order and compared by index. The ASSERT
    // stops the case before the loop could index past the shorter list.
    ASSERT_EQ(c.openings.size(), gross->openings.size()) << c.name;
    double removed = 0;
    for (size_t k = 0; k < c.openings.size(); ++k) {
      // Volumes use a fixed 1e-3 absolute tolerance and areas 1e-6, unlike ExpectInfo's relative
      // one.
      EXPECT_NEAR(c.openings[k].volume, gross->openings[k].volume, 1e-3) << c.name << " opening " << k;
      EXPECT_NEAR(c.openings[k].area1, gross->openings[k].area1, 1e-6) << c.name << " opening " << k;
      EXPECT_NEAR(c.openings[k].area2, gross->openings[k].area2, 1e-6) << c.name << " opening " << k;
      removed += gross->openings[k].volume;
    }
    // Callers take net volume as gross less the openings: both ways must agree.
    EXPECT_NEAR(net->volume, gross->volume - removed, 1e-3) << c.name;
    // The single-record call must give the net values, not the gross ones.
    ASSERT_EQ(0, hsaVNFormRecipe_getTallyra(hsaVNFormRecipeList_getFormRecipe(l, 0), &single)) << c.name;
    ExpectInfo(c.net, *single, std::string(c.name) + " single");
    // The element's record is its recipes' net values.
    vntallyrainfo* el = nullptr;
    // The element-level call fills a record the caller constructs first. The last argument is a
    // tolerance: 1e-4 is accepted, while BadInputAnswersError shows -1, 1 and NaN are rejected.
    ASSERT_EQ(0, hsaVNTallyraInfo_construct(&el));
    ASSERT_EQ(0, hsaVNElmdscr_getTallyra(d, el, 1e-4)) << c.name;
    ExpectInfo(c.net, *el, std::string(c.name) + " element");
    hsaVNTallyraInfo_free(&el);
    // Freeing through the pointer's address also resets it to null.
    EXPECT_EQ(nullptr, el);
    hsaVNTallyraInfo_free(&gross);
    hsaVNTallyraInfo_free(&net);
    hsaVNTallyraInfo_free(&single);
    hsaVNFormRecipeList_free(&l);
  }
}

// Openings are the features the host applies as cuts: one that keeps the body inside its tool
// (mode 3, or type -100016 whatever its mode), a union, a clip plane or a suppressed one is none.
TEST_F(Quantities, OnlyCuttingFeaturesAreOpenings) {
  struct Case {
    const char* name;
    const char* feature;
    std::vector<Opening> openings;
  };
  // A box 1000 by 200 by 1000 through the full 200 thickness (y -100 to 100). When it counts as an
  // opening it removes 2e8 and 1e6 from each face, as the "hole" case expects.
  const char* box = R"("tool": {"box": {"low": [500, -100, 1000], "high": [1500, 100, 2000]}})";
  const std::vector<Case> cases = {
      {"hole", R"("typeId": -100009, "mode": 2)", {{2e8, 1e6, 1e6}}},
      {"mode 3", R"("typeId": -100009, "mode": 3)", {}},
      {"type -100016", R"("typeId": -100016, "mode": 2)", {}},
      {"union", R"("typeId": 1, "mode": 1)", {}},
      {"clip plane", R"("typeId": 1, "mode": 2, "clipPlane": true)", {}},
      {"suppressed", R"("typeId": -100009, "mode": 2, "suppressed": true)", {}},
  };
  std::vector<std::string> recipes;
  // Each case becomes a 4000 wall with exactly one feature: the case's type and mode spliced
  // before the shared box.
  for (const auto& c : cases)
    recipes.push_back(std::string(R"({"kind": "linear", "base": {"start": [0, 0, 0], "end": [4000, 0, 0]},
      "thickness": 200, "height": 3000, "offsetType": 2, "features": [{)") +
                      c.feature + ", " + box + "}]}");
  Load(recipes);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    vnformrecipelist* l = nullptr;
    ASSERT_EQ(0, hsaVNFormRecipeList_constructFromElmdscr(&l, Element(static_cast<uint32_t>(i + 1)))) << c.name;
    vntallyrainfo *gross = nullptr, *net = nullptr;
    ASSERT_EQ(0, hsaVNFormRecipe_getTallyraGrossAndNet(hsaVNFormRecipeList_getFormRecipe(l, 0), &gross, &net))
        << c.name;
    // EXPECT rather than ASSERT lets a count mismatch still free the records. The loop therefore
    // bounds k by the shorter of the two lists.
    EXPECT_EQ(c.openings.size(), gross->openings.size()) << c.name;
    for (size_t k = 0; k < std::min(c.openings.size(), gross->openings.size()); ++k) {
      EXPECT_NEAR(c.openings[k].volume, gross->openings[k].volume, 1e-3) << c.name;
      EXPECT_NEAR(c.openings[k].area1, gross->openings[k].area1, 1e-6) << c.name;
      EXPECT_NEAR(c.openings[k].area2, gross->openings[k].area2, 1e-6) << c.name;
    }
    hsaVNTallyraInfo_free(&gross);
    hsaVNTallyraInfo_free(&net);
    hsaVNFormRecipeList_free(&l);
  }
}

TEST_F(Quantities, ArcWallPathFollowsTheBaseArc) {
  Load({R"({"kind": "arc", "base": {"centre": [0, 0, 0], "radius": 5000, "start": 0, "sweep": 1.5707963267948966},
        "thickness": 200, "height": 3000, "offsetType": 2})"});
  vnformrecipelist* l = nullptr;
  ASSERT_EQ(0, hsaVNFormRecipeList_constructFromElmdscr(&l, Element(1)));
  vntallyrainfo* info = nullptr;
  ASSERT_EQ(0, hsaVNFormRecipe_getTallyra(hsaVNFormRecipeList_getFormRecipe(l, 0), &info));
  // Path length is the base radius times the quarter sweep, 5000 * pi / 2, not the inner or outer
  // arc.
  EXPECT_NEAR(5000 * std::numbers::pi / 2, info->pathLength, 1e-6);
  EXPECT_EQ(200, info->width);
  // The exact quarter ring, not its chords.
  const double ring = std::numbers::pi / 4 * (5100.0 * 5100 - 4900.0 * 4900);
  // A relative 1e-9 tolerance leaves no room for a chorded approximation of the arc.
  EXPECT_NEAR(ring * 3000, info->volume, 1e-9 * info->volume);
  EXPECT_NEAR(ring, info->topArea, 1e-9 * ring);
  EXPECT_NEAR(ring, info->baseArea, 1e-9 * ring);
  // Its base sheet too.
  vnbreplist* base = nullptr;
  // Builds the base sheet on its own. For this sheet, the first quantity from
  // hsaVNBrepList_getMassProperties is compared with the ring area; ExampleDesignForms reads the
  // same slot as a solid's volume.
  ASSERT_EQ(0, hsaVNFormRecipe_generateBaseBrep(hsaVNFormRecipeList_getFormRecipe(l, 0), &base));
  double area = 0;
  ASSERT_EQ(0, hsaVNBrepList_getMassProperties(base, &area, nullptr, nullptr));
  EXPECT_NEAR(ring, area, 1e-9 * ring);
  hsaVNBrepList_free(&base);
  hsaVNTallyraInfo_free(&info);
  hsaVNFormRecipeList_free(&l);
}

TEST_F(Quantities, BadInputAnswersError) {
  // The second wall is 1000 by 200 by 3000, centred on y = 0. Its feature's box spans x -100 to
  // 1100, y -200 to 200 and z -100 to 3100, enclosing the whole wall.
  Load({kDoorWall, R"({"kind": "linear", "base": {"start": [0, 0, 0], "end": [1000, 0, 0]}, "thickness": 200,
    "height": 3000, "offsetType": 2, "features": [{"typeId": 1, "mode": 2,
    "tool": {"box": {"low": [-100, -200, -100], "high": [1100, 200, 3100]}}}]})"});
  KCElementDescr* d = Element(1);
  ASSERT_NE(nullptr, d);
  vntallyrainfo *a = nullptr, *b = nullptr;
  // A null recipe answers HSA_ERROR and leaves the output pointer null.
  EXPECT_EQ(HSA_ERROR, hsaVNFormRecipe_getTallyra(nullptr, &a));
  EXPECT_EQ(nullptr, a);
  EXPECT_EQ(HSA_ERROR, hsaVNFormRecipe_getTallyraGrossAndNet(nullptr, &a, &b));
  // Constructing into a null address is rejected as well.
  EXPECT_EQ(HSA_ERROR, hsaVNTallyraInfo_construct(nullptr));
  ASSERT_EQ(0, hsaVNTallyraInfo_construct(&a));
  // Negative, 1.0 and NaN tolerances are all rejected, while the 1e-4 used elsewhere succeeds.
  for (double tol : {-1.0, 1.0, std::nan("")}) EXPECT_EQ(HSA_ERROR, hsaVNElmdscr_getTallyra(d, a, tol)) << tol;
  EXPECT_EQ(HSA_ERROR, hsaVNElmdscr_getTallyra(nullptr, a, 1e-4));
  // A recipe whose opening removes everything has no net body: no record.
  vnformrecipelist* l = nullptr;
  ASSERT_EQ(0, hsaVNFormRecipeList_constructFromElmdscr(&l, Element(2)));
  vntallyrainfo *gross = nullptr, *net = nullptr;
  EXPECT_EQ(HSA_ERROR, hsaVNFormRecipe_getTallyraGrossAndNet(hsaVNFormRecipeList_getFormRecipe(l, 0), &gross, &net));
  EXPECT_EQ(nullptr, gross);
  EXPECT_EQ(nullptr, net);
  // The element-level call fails the same way when its only recipe has no net body.
  EXPECT_EQ(HSA_ERROR, hsaVNElmdscr_getTallyra(Element(2), a, 1e-4));
  hsaVNTallyraInfo_free(&a);
  // Freeing through a null address is exercised; the test expects it to return without crashing.
  hsaVNTallyraInfo_free(nullptr);
  hsaVNFormRecipeList_free(&l);
}

// Every form of the example design: its record's volume is its body's, and the openings account
// for the difference between gross and net.
TEST_F(Quantities, ExampleDesignForms) {
  const std::string example = geomtest::ExampleText();
  // The example text comes from the test data; when it is empty the test is skipped, not failed.
  if (example.empty()) GTEST_SKIP() << "example design absent";
  ASSERT_NO_FATAL_FAILURE(geomtest::LoadText(example, "hsageom-quantities-house.plx"));
  PlxModelRef* m = hsaModelRef_getActive();
  int forms = 0;
  bool firstWall = false;
  // Scans every position below the model's end. Position 0 is not visited.
  for (uint32_t pos = 1; pos < hsaModelRef_getEof(m); ++pos) {
    KCElementDescr* d = Element(pos);
    vnformrecipelist* l = nullptr;
    // Positions without an element, or whose element yields no recipe list, are not forms and are
    // skipped. Only the rest count toward forms.
    if (!d || hsaVNFormRecipeList_constructFromElmdscr(&l, d) != 0) continue;
    ++forms;
    vnbreplist* body = nullptr;
    double volume = 0, area = 0;
    // The body built from the same element is the reference: the record's volume must equal its
    // solid volume.
    ASSERT_EQ(0, hsaVNBrepList_constructFromElmdscr(&body, d)) << d->el.id;
    ASSERT_EQ(0, hsaVNBrepList_getMassProperties(body, &volume, &area, nullptr)) << d->el.id;
    hsaVNBrepList_free(&body);
    // The record is filled in place on the stack rather than through hsaVNTallyraInfo_construct.
    vntallyrainfo info;
    ASSERT_EQ(0, hsaVNElmdscr_getTallyra(d, &info, 1e-4)) << d->el.id;
    EXPECT_NEAR(volume, info.volume, 1e-9 * volume) << d->el.id;
    // Unlike the table test, every recipe of a multi-recipe element is checked, each against its
    // own gross and openings.
    for (int i = 0; i < hsaVNFormRecipeList_getCount(l); ++i) {
      vntallyrainfo *gross = nullptr, *net = nullptr;
      ASSERT_EQ(0, hsaVNFormRecipe_getTallyraGrossAndNet(hsaVNFormRecipeList_getFormRecipe(l, i), &gross, &net));
      double removed = 0;
      for (const auto& o : gross->openings) removed += o.volume;
      // Openings apart never overlap in the example, so they add up to what all of them remove.
      EXPECT_NEAR(gross->volume - removed, net->volume, 1e-9 * gross->volume) << d->el.id;
      hsaVNTallyraInfo_free(&gross);
      hsaVNTallyraInfo_free(&net);
    }
    // 8000 * 200 * 2800 = 4.48e9 less 900 * 2100 * 200 = 3.78e8 gives 4.102e9. The record's one
    // opening is that door.
    if (d->el.id == 1101) {
      firstWall = true;
      // First wall: 8 m x 0.2 m x 2.8 m less the 0.9 m x 2.1 m door; 8 m long.
      EXPECT_NEAR(8000.0 * 200 * 2800 - 900.0 * 2100 * 200, info.volume, 1e-3);
      EXPECT_NEAR(8000.0, info.pathLength, 1e-9);
      EXPECT_EQ(1u, info.openings.size());
    }
    hsaVNFormRecipeList_free(&l);
  }
  EXPECT_GT(forms, 0);
  EXPECT_TRUE(firstWall);
}

// A feature read from its recipe knows what it removes from it, also after both moved together;
// a feature made on its own has no host to measure.
TEST_F(Quantities, FeatureMonitorsMeasureWhatTheFeatureRemoves) {
  // Element 2 is a 4000 by 3000 slab swept 200 down from z 0, so it spans z -200 to 0. Its box (z
  // -300 to 100) cuts clean through an area of 1000 by 500.
  Load({kDoorWall, R"({"kind": "slab", "base": {"outline": [[0, 0, 0], [4000, 0, 0], [4000, 3000, 0], [0, 3000, 0]]},
        "thickness": 200, "sweepDirection": [0, 0, -1], "features": [{"typeId": 1, "mode": 2,
        "tool": {"box": {"low": [1000, 1000, -300], "high": [2000, 1500, 100]}}}]})"});
  // Expected removals per element. For the door, top is 0 because the door stops at 2100 below the
  // 3000 top. The base loses 900 * 200 and each side 1.89e6. For the slab hole, top and base lose
  // 5e5, and the sides lose nothing.
  struct Case {
    uint32_t pos;
    double volume, top, base, left, right;
  } cases[] = {
      {1, 900.0 * 2100 * 200, 0, 900.0 * 200, 900.0 * 2100, 900.0 * 2100},
      {2, 1000.0 * 500 * 200, 1000.0 * 500, 1000.0 * 500, 0, 0},
  };
  for (const Case& c : cases) {
    vnformrecipelist* l = nullptr;
    ASSERT_EQ(0, hsaVNFormRecipeList_constructFromElmdscr(&l, Element(c.pos)));
    vnfeaturelist* features = nullptr;
    ASSERT_EQ(0, hsaVNFormRecipe_getFeatureList(hsaVNFormRecipeList_getFormRecipe(l, 0), &features));
    // A pure translation by 12345 in x and -500 in z. The second pass checks that moving the
    // feature list in place leaves every removed quantity unchanged.
    const Transform shift = [] {
      Transform t = Transform::Identity();
      t.form3d[0][3] = 12345;
      t.form3d[2][3] = -500;
      return t;
    }();
    for (bool moved : {false, true}) {
      if (moved) {
        ASSERT_EQ(0, hsaVNFeatureList_transform(features, &shift));
      }
      vntallyramonitorlist* monitors = nullptr;
      ASSERT_EQ(0, hsaVNFeature_getTallyra(hsaVNFeatureList_getFeature(features, 0), &monitors)) << c.pos;
      // Each of these features yields exactly one monitor, so index 1 must answer null.
      vntallyramonitor* m = hsaVNTallyraMonitorList_getTallyraMonitor(monitors, 0);
      ASSERT_NE(nullptr, m);
      EXPECT_EQ(nullptr, hsaVNTallyraMonitorList_getTallyraMonitor(monitors, 1));
      // Each getter returns two values, and their difference is what the feature removes from that
      // quantity.
      struct Getter {
        StatusInt (*get)(const vntallyramonitor*, double*, double*);
        double removed;
        const char* what;
      } getters[] = {{hsaVNTallyraMonitor_getVolume, c.volume, "volume"},
                     {hsaVNTallyraMonitor_getAreaTop, c.top, "top"},
                     {hsaVNTallyraMonitor_getAreaBase, c.base, "base"},
                     {hsaVNTallyraMonitor_getAreaLeft, c.left, "left"},
                     {hsaVNTallyraMonitor_getAreaRight, c.right, "right"}};
      for (const Getter& g : getters) {
        double first = 0, second = 0;
        ASSERT_EQ(0, g.get(m, &first, &second)) << g.what;
        // Tolerance is 1e-6 relative to the expected value, with a floor of 1e-6 for quantities
        // expected to be zero.
        EXPECT_NEAR(g.removed, first - second, 1e-6 * std::max(1.0, g.removed))
            << c.pos << " " << g.what << " " << moved;
        EXPECT_EQ(HSA_ERROR, g.get(nullptr, &first, &second)) << g.what;
      }
      hsaVNTallyraMonitorList_free(&monitors);
      EXPECT_EQ(nullptr, monitors);
    }
    hsaVNFeatureList_free(&features);
    hsaVNFormRecipeList_free(&l);
  }
  // A feature built with type 1 but read from no recipe has no host. Asking it for monitors fails
  // and leaves the list null, as does a null feature.
  vnfeature* alone = hsaVNFeature_construct(1);
  vntallyramonitorlist* none = nullptr;
  EXPECT_EQ(HSA_ERROR, hsaVNFeature_getTallyra(alone, &none));
  EXPECT_EQ(nullptr, none);
  EXPECT_EQ(HSA_ERROR, hsaVNFeature_getTallyra(nullptr, &none));
  hsaVNFeature_free(&alone);
}

}  // namespace
