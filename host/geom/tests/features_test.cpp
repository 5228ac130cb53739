// Features as geometry: tools, swept tools, bodies with features applied, sweeps and base trims,
// against volumes and areas worked out by hand.
#include <gtest/gtest.h>
#include <hsa/framework/bodycache.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/features.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include <hsa/testing/owned.h>

#include "form_fixture.h"
#include "src/brepimpl.h"

namespace {

class Features : public geomtest::FormFixture {
 protected:
  Features() : FormFixture("hsageom-features.plx") {}
  void TearDown() override {
    hsaVNFeatureList_free(&features_);
    hsaVNFormRecipeList_free(&recipes_);
    hsaVNBrepList_free(&gross_);
    FormFixture::TearDown();
  }
  // The first recipe of the element at `pos` and its features (each keeping a copy of the recipe).
  vnformrecipe* Recipe(uint32_t pos) {
    hsaVNFeatureList_free(&features_);
    hsaVNFormRecipeList_free(&recipes_);
    KCElementDescr* d = Element(pos);
    if (!d || hsaVNFormRecipeList_constructFromElmdscr(&recipes_, d) != 0) return nullptr;
    vnformrecipe* r = hsaVNFormRecipeList_getFormRecipe(recipes_, 0);
    if (hsaVNFormRecipe_getFeatureList(r, &features_) != 0) return nullptr;
    return r;
  }
  vnfeature* Feature(int i) { return hsaVNFeatureList_getFeature(features_, i); }
  // The body of the element's first recipe without features.
  vnbreplist* Gross(uint32_t pos) {
    hsaVNBrepList_free(&gross_);
    vnformrecipe* r = Recipe(pos);
    if (r && hsaVNFormRecipe_getBrepList(r, &gross_, 0, 1, 1) != 0) gross_ = nullptr;
    return gross_;
  }
  vnformrecipelist* recipes_ = nullptr;
  vnbreplist* gross_ = nullptr;
  vnfeaturelist* features_ = nullptr;
};

// First mass value of a list (volume of solids, area of sheets); -1 when not available.
double Measure(vnbreplist* l, bool free = true) {
  double first = -1, second = 0;
  if (!l || hsaVNBrepList_getMassProperties(l, &first, &second, nullptr) != 0) first = -1;
  if (free) hsaVNBrepList_free(&l);
  return first;
}

// A wall 5000 long, 200 thick (centred on its base line), 3000 high; `features` as written.
std::string Wall(const std::string& features) {
  return R"({"kind": "linear", "base": {"start": [0, 0, 0], "end": [5000, 0, 0]}, "thickness": 200, "height": 3000,
    "offsetType": 2, "features": [)" +
         features + "]}";
}

const char* kDoor = R"({"typeId": -100009, "mode": 2, "sweep": 3, "direction": [0, 150, 0],
  "tool": {"profile": [[1000, 0, 0], [1900, 0, 0], [1900, 0, 2100], [1000, 0, 2100]]}})";
// The same door reaching only 50 into the wall from its right face (y = -100).
const char* kShortDoor = R"({"typeId": -100006, "mode": 2, "sweep": 2, "direction": [0, 50, 0],
  "tool": {"profile": [[1000, -100, 0], [1900, -100, 0], [1900, -100, 2100], [1000, -100, 2100]]}})";

constexpr double kWall = 5000.0 * 200 * 3000;
constexpr double kDoorVoid = 900.0 * 2100 * 200;

TEST_F(Features, ToolGeomOfProfileAndBox) {
  Load({Wall(R"({"typeId": 1, "mode": 2, "tool": {"profile": [[0, 0, 0], [400, 0, 0], [400, 0, 300], [0, 0, 300]],
                  "holes": [[[100, 0, 100], [200, 0, 100], [200, 0, 200], [100, 0, 200]]]}},
                {"typeId": 2, "mode": 2, "tool": {"box": {"low": [10, 20, 30], "high": [110, 220, 330]}}})")});
  ASSERT_NE(Recipe(1), nullptr);
  vnbreplist* l = nullptr;
  ASSERT_EQ(hsaVNFeature_getToolGeom(Feature(0), &l), 0);
  ASSERT_EQ(hsaVNBrepList_getCount(l), 1);
  EXPECT_EQ(hsaVNBrepList_getType(l), 2);
  // The placement is the profile's plane frame: origin at its first point, z its normal (-y here).
  Transform t;
  ASSERT_EQ(hsaVNBrep_getTransform(hsaVNBrepList_getBrep(l, 0), &t), 0);
  EXPECT_NEAR(t.form3d[0][3], 0, 1e-9);
  EXPECT_NEAR(t.form3d[2][3], 0, 1e-9);
  EXPECT_NEAR(t.form3d[1][2], -1, 1e-12);
  EXPECT_NEAR(Measure(l), 400.0 * 300 - 100 * 100, 1e-6);  // the hole kept

  ASSERT_EQ(hsaVNFeature_getToolGeom(Feature(1), &l), 0);
  EXPECT_EQ(hsaVNBrepList_getType(l), 1);
  EXPECT_NEAR(Measure(l), 100.0 * 200 * 300, 1e-3);
}

TEST_F(Features, SetToolGeomRoundTrips) {
  Load({Wall(kDoor)});
  ASSERT_NE(Recipe(1), nullptr);
  vnfeature* f = Feature(0);
  vnbreplist *rect = nullptr, *slab = nullptr, *prism = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructRectangle(&rect, 600, 500), 0);
  const DRange3d box{{0, 0, 0}, {100, 200, 300}};
  ASSERT_EQ(hsaVNBrepList_constructSlab(&slab, &box), 0);
  // A wedge: the rectangle's triangle half swept up (no box, so it is kept as an element).
  vnpolylist* tri = nullptr;
  const DPoint3d pts[] = {{0, 0, 0}, {600, 0, 0}, {0, 500, 0}};
  ASSERT_EQ(hsaVNPolyList_construct(&tri, pts, 3), 0);
  vnbreplist* sheet = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructFromPolyList(&sheet, &tri), 0);
  const DVec3d up{0, 0, 400};
  ASSERT_EQ(hsaVNBrepList_sweepByVector(&prism, sheet, &up), 0);
  hsaVNBrepList_free(&sheet);
  // Stored as a profile, a box and a mesh element; each reads back as it was.
  struct Case {
    vnbreplist* tool;
    const char* name;
    int type;
    double measure;
  } cases[] = {
      {rect, "sheet", 2, 600.0 * 500}, {slab, "box", 1, 100.0 * 200 * 300}, {prism, "wedge", 1, 150000.0 * 400}};
  for (auto& c : cases) {
    const char* key = c.name;
    ASSERT_EQ(hsaVNFeature_setToolGeom(f, c.tool), 0) << key;
    vnbreplist* back = nullptr;
    ASSERT_EQ(hsaVNFeature_getToolGeom(f, &back), 0) << key;
    EXPECT_EQ(hsaVNBrepList_getType(back), c.type) << key;
    EXPECT_NEAR(Measure(back), c.measure, 1e-6 * c.measure) << key;
    hsaVNBrepList_free(&c.tool);
  }
  // The stored wedge cuts the wall like the solid it was (a mesh element read back).
  vnbreplist* gross = Gross(1);
  ASSERT_NE(gross, nullptr);
  vnbreplist* l = nullptr;
  f = Feature(0);
  vnpolylist* tri2 = nullptr;
  const DPoint3d low[] = {{1000, -300, 0}, {1600, -300, 0}, {1000, 200, 0}};
  ASSERT_EQ(hsaVNPolyList_construct(&tri2, low, 3), 0);
  ASSERT_EQ(hsaVNBrepList_constructFromPolyList(&sheet, &tri2), 0);
  ASSERT_EQ(hsaVNBrepList_sweepByVector(&prism, sheet, &up), 0);
  hsaVNBrepList_free(&sheet);
  ASSERT_EQ(hsaVNFeature_setToolGeom(f, prism), 0);
  hsaVNBrepList_free(&prism);
  ASSERT_EQ(hsaVNFeature_getClosestResult(f, gross, &l), 0);
  // The wedge's part inside the wall: y from -100 to 100 of the triangle x <= 1600 - 1.2 (y + 300).
  const double inside = (600.0 - 1.2 * 200 + 600.0 - 1.2 * 400) / 2 * 200 * 400;
  EXPECT_NEAR(Measure(l), kWall - inside, 1);
}

// A tool kept as an element moves with its feature like any other tool.
TEST_F(Features, ElementToolsMoveWithTheFeature) {
  Load({Wall(kDoor)});
  ASSERT_NE(Recipe(1), nullptr);
  vnfeature* f = Feature(0);
  vnpolylist* tri = nullptr;
  const DPoint3d pts[] = {{0, 0, 0}, {600, 0, 0}, {0, 500, 0}};
  ASSERT_EQ(hsaVNPolyList_construct(&tri, pts, 3), 0);
  vnbreplist *sheet = nullptr, *wedge = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructFromPolyList(&sheet, &tri), 0);
  const DVec3d up{0, 0, 400};
  ASSERT_EQ(hsaVNBrepList_sweepByVector(&wedge, sheet, &up), 0);
  hsaVNBrepList_free(&sheet);
  ASSERT_EQ(hsaVNFeature_setToolGeom(f, wedge), 0);
  hsaVNBrepList_free(&wedge);
  const DVec3d delta{1000, 2000, 3000};
  ASSERT_EQ(hsaVNFeature_move(f, &delta), 0);
  vnbreplist* back = nullptr;
  ASSERT_EQ(hsaVNFeature_getToolGeom(f, &back), 0);
  DRange3d r;
  ASSERT_EQ(hsaVNBrepList_getRange(back, &r), 0);
  hsaVNBrepList_free(&back);
  EXPECT_NEAR(r.low.x, 1000, 1e-9);
  EXPECT_NEAR(r.low.y, 2000, 1e-9);
  EXPECT_NEAR(r.high.z, 3400, 1e-9);
}

// A copy of `feature` whose tool is a wedge kept as an element tool; null on a failure.
vnfeature* WedgeToolOf(vnfeature* feature) {
  using hsa::testing::Owned;
  Owned<hsaVNPolyList_free> tri;
  const DPoint3d pts[] = {{0, 0, 0}, {600, 0, 0}, {0, 500, 0}};
  Owned<hsaVNBrepList_free> sheet, wedge;
  const DVec3d up{0, 0, 400};
  Owned<hsaVNFeature_free> element;
  if (hsaVNPolyList_construct(tri.Out(), pts, 3) != 0 ||
      hsaVNBrepList_constructFromPolyList(sheet.Out(), tri.Address()) != 0 ||
      hsaVNBrepList_sweepByVector(wedge.Out(), sheet, &up) != 0 ||
      hsaVNFeature_duplicate(element.Out(), feature) != 0 || hsaVNFeature_setToolGeom(element, wedge) != 0)
    return nullptr;
  return element.Release();
}

// Bit for bit, points of every loop and wire, placement and symbology.
bool SameBreps(const vnbreplist& a, const vnbreplist& b) {
  const auto same = [](const hsa::geom::Loop& x, const hsa::geom::Loop& y) {
    return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof x[0]) == 0);
  };
  if (a.breps.size() != b.breps.size()) return false;
  for (size_t i = 0; i < a.breps.size(); ++i) {
    const vnbrep &x = *a.breps[i], &y = *b.breps[i];
    if (x.type != y.type || x.faces.size() != y.faces.size() || x.wires.size() != y.wires.size() ||
        x.colour != y.colour || x.style != y.style || x.weight != y.weight || x.level != y.level ||
        x.hasPlacement != y.hasPlacement ||
        (x.hasPlacement && std::memcmp(&x.placement, &y.placement, sizeof x.placement) != 0) ||
        x.userData != y.userData || x.hasArc != y.hasArc || (x.exact != nullptr) != (y.exact != nullptr) ||
        x.exactFaces != y.exactFaces || x.measureOnly != y.measureOnly)
      return false;
    for (size_t f = 0; f < x.faces.size(); ++f) {
      if (!same(x.faces[f].outer, y.faces[f].outer) || x.faces[f].holes.size() != y.faces[f].holes.size()) return false;
      for (size_t h = 0; h < x.faces[f].holes.size(); ++h)
        if (!same(x.faces[f].holes[h], y.faces[f].holes[h])) return false;
    }
    for (size_t w = 0; w < x.wires.size(); ++w)
      if (!same(x.wires[w], y.wires[w])) return false;
  }
  return true;
}

// The tool read moved is the tool of the feature moved, the same bits, for every kind of tool
// record and move; the feature stays as it was.
TEST_F(Features, ToolGeomMovedIsThatOfTheMovedFeature) {
  Load({Wall(R"({"typeId": 1, "mode": 2, "tool": {"profile": [[0.1, 0, 0], [400.3, 0, 0], [400.3, 0, 300.7],
                  [0.1, 0, 300.7]], "holes": [[[100, 0, 100], [200.1, 0, 100], [200.1, 0, 200], [100, 0, 200]],
                  [[300, 0, 100], [350, 0, 100], [350, 0, 150]]]}},
                {"typeId": 2, "mode": 2, "tool": {"profile": [[0, 0, 0], [400, 300, 0], [400, 300, 250], [0, 0, 250]]}},
                {"typeId": 3, "mode": 2, "tool": {"box": {"low": [10, 20, 30], "high": [110, 220, 330]}}})")});
  ASSERT_NE(Recipe(1), nullptr);
  using hsa::testing::Owned;
  Owned<hsaVNFeature_free> element(WedgeToolOf(Feature(0)));
  ASSERT_NE(element.get(), nullptr);
  // A shift by fractions (the opening's), a quarter turn (a box stays a box), an oblique turn (a box
  // becomes a mesh) and a mirror.
  Transform shift = Transform::Identity(), quarter = Transform::Identity(), oblique = Transform::Identity(),
            mirror = Transform::Identity();
  shift.form3d[0][3] = -1234.567, shift.form3d[1][3] = 0.1, shift.form3d[2][3] = -300.3;
  quarter.form3d[0][0] = 0, quarter.form3d[0][1] = -1, quarter.form3d[1][0] = 1, quarter.form3d[1][1] = 0;
  quarter.form3d[0][3] = 17.25;
  const double c = std::cos(0.3), s = std::sin(0.3);
  oblique.form3d[0][0] = c, oblique.form3d[0][1] = -s, oblique.form3d[1][0] = s, oblique.form3d[1][1] = c;
  oblique.form3d[2][3] = 5.5;
  mirror.form3d[0][0] = -1;
  const struct {
    const char* name;
    const Transform* t;
  } moves[] = {{"shift", &shift}, {"quarter turn", &quarter}, {"oblique turn", &oblique}, {"mirror", &mirror}};
  const struct {
    const char* name;
    vnfeature* feature;
  } tools[] = {{"profile with holes", Feature(0)},
               {"whole numbers in a turned plane", Feature(1)},
               {"box", Feature(2)},
               {"element", element}};
  for (const auto& tool : tools)
    for (const auto& move : moves) {
      SCOPED_TRACE(std::string(tool.name) + ", " + move.name);
      Owned<hsaVNBrepList_free> unmoved, expected, got, again;
      const StatusInt before = hsaVNFeature_getToolGeom(tool.feature, unmoved.Out());
      Owned<hsaVNFeature_free> moved;
      ASSERT_EQ(hsaVNFeature_duplicate(moved.Out(), tool.feature), 0);
      ASSERT_EQ(hsaVNFeature_transform(moved, move.t), 0);
      const StatusInt status = hsaVNFeature_getToolGeom(moved, expected.Out());
      ASSERT_EQ(hsaVNFeature_getToolGeomMoved(tool.feature, move.t, got.Out()), status);
      if (status == 0) {
        EXPECT_TRUE(SameBreps(*expected.get(), *got.get()));
      }
      // The unmoved read moved in place gives the same.
      Owned<hsaVNBrepList_free> inPlace;
      ASSERT_EQ(hsaVNFeature_getToolGeom(tool.feature, inPlace.Out()), before);
      if (before == 0) {
        ASSERT_EQ(hsaVNFeature_moveToolGeom(tool.feature, move.t, inPlace), status);
        if (status == 0) {
          EXPECT_TRUE(SameBreps(*expected.get(), *inPlace.get()));
        }
      }
      ASSERT_EQ(hsaVNFeature_getToolGeom(tool.feature, again.Out()), before);
      if (before == 0) {
        EXPECT_TRUE(SameBreps(*unmoved.get(), *again.get()));
      }
    }
  vnbreplist* l = nullptr;
  EXPECT_EQ(hsaVNFeature_getToolGeomMoved(Feature(0), nullptr, &l), HSA_ERROR);
  EXPECT_EQ(hsaVNFeature_getToolGeomMoved(nullptr, &shift, &l), HSA_ERROR);
  Owned<hsaVNBrepList_free> unmoved;
  ASSERT_EQ(hsaVNFeature_getToolGeom(Feature(0), unmoved.Out()), 0);
  EXPECT_EQ(hsaVNFeature_moveToolGeom(nullptr, &shift, unmoved), HSA_ERROR);
  EXPECT_EQ(hsaVNFeature_moveToolGeom(Feature(0), nullptr, unmoved), HSA_ERROR);
  EXPECT_EQ(hsaVNFeature_moveToolGeom(Feature(0), &shift, nullptr), HSA_ERROR);
}

// Features that sweep one tool give one body in one mode, whatever else tells them apart; a last bit
// of a point, another direction or sweep, or another kind of tool is another tool.
TEST_F(Features, SameSweptToolGivesTheSameBody) {
  Load({Wall(std::string(kDoor) + R"(,
    {"typeId": -100006, "mode": 3, "suppressed": true, "sweep": 3, "direction": [0, 150, 0],
     "tool": {"profile": [[1000, 0, 0], [1900, 0, 0], [1900, 0, 2100], [1000, 0, 2100]]}},
    {"typeId": -100009, "mode": 2, "sweep": 3, "direction": [0, 150, 0],
     "tool": {"profile": [[1000, 0, 0], [1900.0000000000002, 0, 0], [1900, 0, 2100], [1000, 0, 2100]]}},
    {"typeId": -100009, "mode": 2, "sweep": 2, "direction": [0, 150, 0],
     "tool": {"profile": [[1000, 0, 0], [1900, 0, 0], [1900, 0, 2100], [1000, 0, 2100]]}},
    {"typeId": -100009, "mode": 2, "sweep": 3, "direction": [0, 100, 0],
     "tool": {"profile": [[1000, 0, 0], [1900, 0, 0], [1900, 0, 2100], [1000, 0, 2100]]}},
    {"typeId": -100009, "mode": 2, "tool": {"box": {"low": [1000, -150, 0], "high": [1900, 150, 2100]}}},
    {"typeId": -100006, "mode": 2, "tool": {"box": {"low": [1000, -150, 0], "high": [1900, 150, 2100]}}})")});
  vnbreplist* gross = Gross(1);
  ASSERT_NE(gross, nullptr);
  const struct {
    int a, b;
    bool same;
  } cases[] = {{0, 0, true},  {0, 1, true},  {1, 0, true}, {0, 2, false}, {0, 3, false},
               {0, 4, false}, {0, 5, false}, {5, 6, true}, {6, 5, true}};
  // Each alone, unsuppressed, keeping what its tool encloses.
  const auto voidOf = [&](int i) {
    hsa::testing::Owned<hsaVNFeatureList_free> alone(hsaVNFeatureList_construct());
    vnfeature* copy = nullptr;
    if (hsaVNFeature_duplicate(&copy, Feature(i)) != 0) return -1.0;
    hsaVNFeature_setSuppressed(copy, false);
    hsaVNFeature_setMode(copy, 3);
    hsaVNFeatureList_append(alone, copy);
    vnbreplist* l = nullptr;
    return hsaVNFeatureList_apply(alone, gross, &l) == 0 ? Measure(l) : -1.0;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " and " + std::to_string(c.b));
    EXPECT_EQ(hsaVNFeature_isSameSweptTool(Feature(c.a), Feature(c.b)), c.same);
    if (c.same) {
      EXPECT_EQ(voidOf(c.a), voidOf(c.b));
    }
  }
  EXPECT_NEAR(voidOf(0), kDoorVoid, 1e-6 * kDoorVoid);
  EXPECT_FALSE(hsaVNFeature_isSameSweptTool(Feature(0), nullptr));
  EXPECT_FALSE(hsaVNFeature_isSameSweptTool(nullptr, Feature(0)));
}

// Filled into one list tool after tool, each tool is what a read of its own gives, bit for bit,
// whatever the caller did to the list in between; a tool that cannot be read leaves the list as it was.
TEST_F(Features, ToolsFilledIntoOneListAreThoseReadAlone) {
  Load({Wall(R"({"typeId": 1, "mode": 2, "tool": {"profile": [[0.1, 0, 0], [400.3, 0, 0], [400.3, 0, 300.7],
                  [0.1, 0, 300.7]], "holes": [[[100, 0, 100], [200.1, 0, 100], [200.1, 0, 200], [100, 0, 200]]]}},
                {"typeId": 2, "mode": 2, "tool": {"profile": [[0, 0, 0], [400, 300, 0], [400, 300, 250], [0, 0, 250]]}},
                {"typeId": 3, "mode": 2, "tool": {"box": {"low": [10, 20, 30], "high": [110, 220, 330]}}},
                {"typeId": 4, "mode": 2, "tool": {"profile": [[0, 0, 0], [100, 0, 0], [200, 0, 0]]}},
                {"typeId": 5, "mode": 2})")});
  ASSERT_NE(Recipe(1), nullptr);
  using hsa::testing::Owned;
  Owned<hsaVNFeature_free> element(WedgeToolOf(Feature(0)));
  ASSERT_NE(element.get(), nullptr);
  const struct {
    const char* name;
    vnfeature* feature;
    bool read;
  } tools[] = {{"profile with holes", Feature(0), true},
               {"profile in a turned plane", Feature(1), true},
               {"profile without area", Feature(3), false},
               {"box", Feature(2), true},
               {"profile after the box", Feature(0), true},
               {"element", element, true},
               {"profile after the element", Feature(1), true},
               {"no tool", Feature(4), false},
               {"profile again", Feature(0), true}};
  Transform shift = Transform::Identity();
  shift.form3d[0][3] = 12.5;
  Owned<hsaVNBrepList_free> filled;
  for (const auto& tool : tools) {
    SCOPED_TRACE(tool.name);
    Owned<hsaVNBrepList_free> alone;
    const StatusInt read = hsaVNFeature_getToolGeom(tool.feature, alone.Out());
    ASSERT_EQ(read == 0, tool.read);
    const vnbreplist* before = filled.get();
    Owned<hsaVNBrepList_free> kept;
    if (before) {
      ASSERT_EQ(hsaVNBrepList_duplicate(kept.Out(), before), 0);
    }
    ASSERT_EQ(hsaVNFeature_fillToolGeom(tool.feature, filled.Address()), read);
    EXPECT_TRUE(SameBreps(read == 0 ? *alone.get() : *kept.get(), *filled.get()));
    if (read != 0) {
      EXPECT_EQ(filled.get(), before);
    }
    // What a caller may do to the list it was given: the next fill does not keep it.
    ASSERT_EQ(hsaVNBrepList_setUserData2(filled, 77), 0);
    ASSERT_EQ(hsaVNBrepList_transform(filled, &shift), 0);
  }
  EXPECT_EQ(hsaVNFeature_fillToolGeom(nullptr, filled.Address()), HSA_ERROR);
  EXPECT_EQ(hsaVNFeature_fillToolGeom(Feature(0), nullptr), HSA_ERROR);
}

TEST_F(Features, DoorInWall) {
  Load({Wall(kDoor)});
  vnbreplist* gross = Gross(1);
  ASSERT_NE(gross, nullptr);
  vnformrecipe* r = hsaVNFormRecipeList_getFormRecipe(recipes_, 0);
  vnbreplist* l = nullptr;
  ASSERT_EQ(hsaVNFeature_getClosestResult(Feature(0), gross, &l), 0);
  EXPECT_NEAR(Measure(l), 2.622e9, 1);
  ASSERT_EQ(hsaVNFeature_getClosestResult(Feature(0), nullptr, &l), 0);  // the recipe's own gross body
  EXPECT_NEAR(Measure(l), 2.622e9, 1);

  // Swept through the wall's thickness only when a body is given; 300 deep on its own.
  ASSERT_EQ(hsaVNFeature_getToolGeometry(Feature(0), gross, &l), 0);
  EXPECT_NEAR(Measure(l), kDoorVoid, 1e-3);
  ASSERT_EQ(hsaVNFeature_getToolGeometry(Feature(0), nullptr, &l), 0);
  EXPECT_NEAR(Measure(l), 900.0 * 2100 * 300, 1e-3);
  DRange3d range;
  ASSERT_EQ(hsaVNFeature_getRange(Feature(0), &range), 0);
  EXPECT_NEAR(range.low.y, -150, 1e-9);
  EXPECT_NEAR(range.high.y, 150, 1e-9);
  EXPECT_NEAR(range.high.z, 2100, 1e-9);

  // The list applied equals the recipe's body with its features.
  vnbreplist* net = nullptr;
  ASSERT_EQ(hsaVNFormRecipe_getBrepList(r, &net), 0);
  ASSERT_EQ(hsaVNFeatureList_apply(features_, gross, &l), 0);
  EXPECT_NEAR(Measure(l), Measure(net), 1);
  // Suppressed features are skipped.
  hsaVNFeature_setSuppressed(Feature(0), true);
  ASSERT_EQ(hsaVNFeatureList_apply(features_, gross, &l), 0);
  EXPECT_NEAR(Measure(l), kWall, 1);
}

// The door of kDoor with the type and mode given.
std::string DoorAs(int typeId, int mode) {
  return R"({"typeId": )" + std::to_string(typeId) + R"(, "mode": )" + std::to_string(mode) +
         R"(, "sweep": 3, "direction": [0, 150, 0],
  "tool": {"profile": [[1000, 0, 0], [1900, 0, 0], [1900, 0, 2100], [1000, 0, 2100]]}})";
}

TEST_F(Features, ModesActOnSolidsAndSheets) {
  // A wall sheet in the plane y = 0 and the wall's gross solid, each with the door in one mode;
  // and the wall's own body with that door.
  constexpr double kSheet = 5000.0 * 3000, kDoorArea = 900.0 * 2100;
  constexpr double kCut = kWall - kDoorVoid, kSheetCut = kSheet - kDoorArea;
  struct Case {
    const char* what;
    int typeId, mode;
    double solid, sheet;
  } cases[] = {
      {"mode 1 adds what stands out of the wall", -100009, 1, kWall + kDoorArea * 100, kSheet},
      {"mode 2 cuts", -100009, 2, kCut, kSheetCut},
      {"mode 3 keeps what the tool encloses", -100009, 3, kDoorVoid, kDoorArea},
      {"mode 4 cuts", -100009, 4, kCut, kSheetCut},
      {"mode 5 cuts", -100009, 5, kCut, kSheetCut},
      {"mode 6 cuts", -100009, 6, kCut, kSheetCut},
      {"the base trim keeps the inside", -100016, 2, kDoorVoid, kDoorArea},
      {"a clip cuts in mode 1", -100015, 1, kCut, kSheetCut},
      {"a clip in mode 3 keeps the inside", -100015, 3, kDoorVoid, kDoorArea},
  };
  std::vector<std::string> walls;
  for (const auto& c : cases) walls.push_back(Wall(DoorAs(c.typeId, c.mode)));
  Load(walls);
  vnpolylist* poly = nullptr;
  const DPoint3d pts[] = {{0, 0, 0}, {5000, 0, 0}, {5000, 0, 3000}, {0, 0, 3000}};
  ASSERT_EQ(hsaVNPolyList_construct(&poly, pts, 4), 0);
  vnbreplist* sheet = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructFromPolyList(&sheet, &poly), 0);
  uint32_t pos = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vnbreplist* gross = Gross(++pos);
    ASSERT_NE(gross, nullptr);
    vnbreplist* l = nullptr;
    ASSERT_EQ(hsaVNFeature_getClosestResult(Feature(0), gross, &l), 0);
    EXPECT_NEAR(Measure(l), c.solid, 1);
    ASSERT_EQ(hsaVNFeatureList_apply(features_, sheet, &l), 0);
    EXPECT_EQ(hsaVNBrepList_getType(l), 2);
    EXPECT_NEAR(Measure(l), c.sheet, 1e-3);
    ASSERT_EQ(hsaVNFormRecipe_getBrepList(hsaVNFormRecipeList_getFormRecipe(recipes_, 0), &l), 0);
    EXPECT_NEAR(Measure(l), c.solid, 1);
  }
  hsaVNBrepList_free(&sheet);
}

TEST_F(Features, SweepsStretchThroughTheBody) {
  Load({Wall(kShortDoor), Wall(kShortDoor)});
  vnbreplist* gross = Gross(1);
  ASSERT_NE(gross, nullptr);
  vnbreplist* l = nullptr;
  ASSERT_EQ(hsaVNFeature_getClosestResult(Feature(0), gross, &l), 0);
  EXPECT_NEAR(Measure(l), kWall - 900.0 * 2100 * 50, 1);  // a recess 50 deep

  DRange3d range;
  ASSERT_EQ(hsaVNBrepList_getRange(gross, &range), 0);
  ASSERT_EQ(hsaVNFeatureList_adjustSweepToRange(features_, -100009, &range), 0);  // other type: unchanged
  ASSERT_EQ(hsaVNFeature_getClosestResult(Feature(0), gross, &l), 0);
  EXPECT_NEAR(Measure(l), kWall - 900.0 * 2100 * 50, 1);
  ASSERT_EQ(hsaVNFeatureList_adjustSweepToRange(features_, -100006, &range), 0);
  EXPECT_EQ(hsaVNFeature_getSweep(Feature(0)), 3);
  ASSERT_EQ(hsaVNFeature_getClosestResult(Feature(0), gross, &l), 0);
  EXPECT_NEAR(Measure(l), kWall - kDoorVoid, 1);

  // The recipe's own cut sweeps, in its record.
  vnformrecipe* r = Recipe(2);
  ASSERT_NE(r, nullptr);
  vnbreplist* body = nullptr;
  ASSERT_EQ(hsaVNFormRecipe_getBrepList(r, &body), 0);
  EXPECT_NEAR(Measure(body), kWall - 900.0 * 2100 * 50, 1);
  // Asked for the cuts that reach through the body alone, the recess keeps its depth.
  ASSERT_EQ(hsaVNFormRecipe_adjustCutSweeps(r, true), 0);
  ASSERT_EQ(hsaVNFormRecipe_getBrepList(r, &body), 0);
  EXPECT_NEAR(Measure(body), kWall - 900.0 * 2100 * 50, 1);
  const uint64_t generation = hsa::framework::ParameterGeneration(r);
  ASSERT_EQ(hsaVNFormRecipe_adjustCutSweeps(r), 0);
  EXPECT_GT(hsa::framework::ParameterGeneration(r), generation);
  ASSERT_EQ(hsaVNFormRecipe_getBrepList(r, &body), 0);
  EXPECT_NEAR(Measure(body), kWall - kDoorVoid, 1);
  // A cut through the body stays one.
  ASSERT_EQ(hsaVNFormRecipe_adjustCutSweeps(r, true), 0);
  ASSERT_EQ(hsaVNFormRecipe_getBrepList(r, &body), 0);
  EXPECT_NEAR(Measure(body), kWall - kDoorVoid, 1);
}

// Two leaves of one wall, 100 thick each, from y = -100 to 0 and from 0 to 100, each with a door cut
// from the face y = -100 across both: fitted leaf by leaf, the first leaf's cut would stop just past its
// own faces; fitted to the list, each cut passes through the wall the two make, both ways, and each
// leaf loses the door. A recess stopping in the first leaf keeps its depth.
TEST_F(Features, CutSweepsStretchThroughTheBodyTheListMakes) {
  using hsa::testing::Owned;
  const auto leaf = [](double offset, const std::string& feature) {
    return R"({"kind": "linear", "base": {"start": [0, 0, 0], "end": [5000, 0, 0]}, "thickness": 100, "height": 3000,
      "offsetType": 2, "baseOffset": )" +
           std::to_string(offset) + R"(, "features": [)" + feature + "]}";
  };
  const std::string door = R"({"typeId": -100009, "mode": 2, "sweep": 2, "direction": [0, 200, 0],
    "tool": {"profile": [[1000, -100, 0], [1900, -100, 0], [1900, -100, 2100], [1000, -100, 2100]]}})";
  Load({leaf(-50, door), leaf(50, door), leaf(-50, kShortDoor), leaf(50, kShortDoor)});
  for (const bool recess : {false, true}) {
    SCOPED_TRACE(recess ? "a recess" : "a door");
    Owned<hsaVNFormRecipeList_free> list(hsaVNFormRecipeList_construct());
    for (uint32_t pos : {recess ? 3u : 1u, recess ? 4u : 2u}) {
      Owned<hsaVNFormRecipeList_free> one;
      ASSERT_EQ(hsaVNFormRecipeList_constructFromElmdscr(one.Out(), Element(pos)), 0);
      ASSERT_EQ(hsaVNFormRecipeList_insertList(list, one.Address()), 0);
    }
    ASSERT_EQ(hsaVNFormRecipeList_adjustCutSweeps(list, true), 0);
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(k);
      vnformrecipe* r = hsaVNFormRecipeList_getFormRecipe(list, k);
      Owned<hsaVNFeatureList_free> features;
      ASSERT_EQ(hsaVNFormRecipe_getFeatureList(r, features.Out()), 0);
      vnfeature* cut = hsaVNFeatureList_getFeature(features, 0);
      DVec3d direction;
      ASSERT_EQ(hsaVNFeature_getDirection(cut, &direction), 0);
      EXPECT_EQ(hsaVNFeature_getSweep(cut), recess ? 2 : 3);
      if (recess)
        EXPECT_NEAR(direction.y, 50, 1e-9);
      else
        EXPECT_GT(direction.y, 200);  // from the face y = -100 past the far face y = 100
      vnbreplist* body = nullptr;
      ASSERT_EQ(hsaVNFormRecipe_getBrepList(r, &body), 0);
      const double leafVolume = 5000.0 * 100 * 3000;
      EXPECT_NEAR(Measure(body), leafVolume - 900.0 * 2100 * (recess ? (k == 0 ? 50 : 0) : 100), 1);
    }
  }
  EXPECT_EQ(hsaVNFormRecipeList_adjustCutSweeps(nullptr), HSA_ERROR);
}

TEST_F(Features, BaseTrimmedToTrimFeatures) {
  const std::string slab =
      R"({"kind": "slab", "base": {"outline": [[0, 0, 0], [4000, 0, 0], [4000, 3000, 0], [0, 3000, 0]]},
    "thickness": 200, "features": [{"typeId": -100016, "mode": 2, "direction": [0, 0, 500],
      "tool": {"profile": [[-500, -500, -100], [2000, -500, -100], [2000, 1000, -100], [-500, 1000, -100]]}}]})";
  const std::string wall =
      Wall(R"({"typeId": -100016, "mode": 2, "tool": {"box": {"low": [1000, -500, -10], "high": [3000, 500, 4000]}}})");
  Load({slab, wall, Wall(kDoor)});
  // The slab's outline cut to the tool's shadow along its direction: 2000 x 1000.
  vnformrecipe* r = Recipe(1);
  ASSERT_NE(r, nullptr);
  vnbreplist* l = nullptr;
  ASSERT_EQ(hsaVNFormRecipe_generateBaseBrepClipped(r, 1, &l), 0);
  EXPECT_NEAR(Measure(l), 2000.0 * 1000, 1e-3);
  ASSERT_EQ(hsaVNFormRecipeList_trimBaseToFeatures(recipes_, -100016), 0);
  ASSERT_EQ(hsaVNFormRecipe_generateBaseBrep(r, &l), 0);
  EXPECT_NEAR(Measure(l), 2000.0 * 1000, 1e-3);
  ASSERT_EQ(hsaVNFormRecipe_getBrepList(r, &l), 0);
  EXPECT_NEAR(Measure(l), 2000.0 * 1000 * 200, 1);

  // A wall's base line cut to the box: from x = 1000 to 3000.
  r = Recipe(2);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(hsaVNFormRecipeList_trimBaseToFeatures(recipes_, -100016), 0);
  DPoint3d a, b;
  ASSERT_EQ(hsaVNFormRecipeLinear_getBaseLine(r, &a, &b), 0);
  EXPECT_NEAR(a.x, 1000, 1e-6);
  EXPECT_NEAR(b.x, 3000, 1e-6);
  ASSERT_EQ(hsaVNFormRecipe_getBrepList(r, &l), 0);
  EXPECT_NEAR(Measure(l), 2000.0 * 200 * 3000, 1);

  // Without trim features the base stays whole.
  r = Recipe(3);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(hsaVNFormRecipe_generateBaseBrepClipped(r, 1, &l), 0);
  EXPECT_NEAR(Measure(l), 5000.0 * 200, 1e-3);
}

// A curved wall of its layers (arc recipes about the origin, a quarter turn from 0, 3000 high, each
// 200 thick centred on its radius) with windows cut square across it, each `width` wide from z0 to
// z1 at an angle (degrees), its box swept out from inside the wall (r 4700) to beyond it (r 5500).
std::string CurvedWall(const std::vector<double>& radii, const std::string& windows) {
  std::string recipes;
  for (double r : radii)
    recipes.append(recipes.empty() ? "" : ", ")
        .append(R"({"kind": "arc", "base": {"centre": [0, 0, 0], "radius": )" + std::to_string(r) +
                R"(, "start": 0, "sweep": 1.5707963267948966}, "thickness": 200, "height": 3000, "offsetType": 2,
    "features": [)" +
                windows + "]}");
  return recipes;
}

std::string Window(double degrees, double width, double z0, double z1, int mode) {
  const double a = degrees * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
  const auto at = [&](double along, double z) {
    return "[" + std::to_string(4700 * c - along * s) + ", " + std::to_string(4700 * s + along * c) + ", " +
           std::to_string(z) + "]";
  };
  return R"({"typeId": -100009, "mode": )" + std::to_string(mode) + R"(, "sweep": 2, "direction": [)" +
         std::to_string(800 * c) + ", " + std::to_string(800 * s) + R"(, 0], "tool": {"profile": [)" +
         at(-width / 2, z0) + ", " + at(width / 2, z0) + ", " + at(width / 2, z1) + ", " + at(-width / 2, z1) + "]}}";
}

// The volume of the band of one layer (radius r, 200 thick) a square box of that width across it
// takes, times its height: the strip of the chord between the circles.
double BoxThroughBand(double r, double width, double height) {
  const auto strip = [&](double radius) {
    const double x = width / 2;
    return x * std::sqrt(radius * radius - x * x) + radius * radius * std::asin(x / radius);
  };
  return (strip(r + 100) - strip(r - 100)) * height;
}

// Features applied to the bodies of arc recipes cut the exact solids those bodies were ruled from,
// and rule the result again within the recipe's chord, as the recipe's own body with them is made:
// each result measures as the exact solid (the quarter band less or within its windows) and every
// vertex lies on a circle of the layers' faces; cutting the polygons left the vertices where the
// windows' sides meet the chords, off the circles, and volumes off by the chords' sagitta. Moved
// first (as the export moves a wall into its opening's frame) they still are; one that leaves
// nothing gives an empty list. A box added across both layers is added once: the union of the
// layers and the box (it was added to each layer, its volume counted twice).
TEST_F(Features, ArcBodiesAreCutAsTheExactSolidsTheyWereRuledFrom) {
  const double quarter = std::numbers::pi / 2 * 5000 * 200 * 3000;  // of one layer: its mean arc's length
  const double window = BoxThroughBand(5000, 1200, 1000), door = BoxThroughBand(5000, 900, 2100);
  Transform moved = Transform::Identity();  // turned 30 degrees about z and moved
  moved.form3d[0][0] = moved.form3d[1][1] = std::cos(std::numbers::pi / 6);
  moved.form3d[1][0] = std::sin(std::numbers::pi / 6);
  moved.form3d[0][1] = -moved.form3d[1][0];
  moved.form3d[0][3] = 1234, moved.form3d[1][3] = -567, moved.form3d[2][3] = 89;
  const struct {
    const char* name;
    std::vector<double> radii;
    std::string windows;
    bool move;
    double volume;       // 0: nothing left
    bool added = false;  // the box's corners lie off the circles
  } cases[] = {
      {"a window cut", {5000}, Window(45, 1200, 1000, 2000, 2), false, quarter - window},
      {"a window and a door cut one after the other",
       {5000},
       Window(60, 1200, 1000, 2000, 2) + ", " + Window(20, 900, 0, 2100, 2),
       false,
       quarter - window - door},
      {"the part within the window", {5000}, Window(45, 1200, 1000, 2000, 3), false, window},
      {"moved and turned first", {5000}, Window(45, 1200, 1000, 2000, 2), true, quarter - window},
      {"both layers cut",
       {5000, 5200},
       Window(45, 1200, 1000, 2000, 2),
       false,
       quarter + quarter * 5200 / 5000 - window - BoxThroughBand(5200, 1200, 1000)},
      {"nothing within a window above the wall", {5000}, Window(45, 1200, 4000, 5000, 3), false, 0},
      // The box 1200 wide, 800 deep (r 4700 to 5500) and 1000 high, beyond both layers' faces.
      {"a box added across both layers",
       {5000, 5200},
       Window(45, 1200, 1000, 2000, 1),
       false,
       quarter + quarter * 5200 / 5000 + 1200.0 * 800 * 1000 - window - BoxThroughBand(5200, 1200, 1000),
       true},
  };
  std::vector<std::string> walls;
  for (const auto& c : cases) walls.push_back(CurvedWall(c.radii, c.windows));
  Load(walls);
  uint32_t pos = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(Recipe(++pos), nullptr);
    hsa::testing::Owned<hsaVNBrepList_free> gross, cut;
    ASSERT_EQ(hsaVNFormRecipeList_getBrepList(recipes_, gross.Out(), 0, 1, 1), 0);
    DPoint3d centre{0, 0, 0};
    if (c.move) {
      ASSERT_EQ(hsaVNBrepList_transform(gross, &moved), 0);
      ASSERT_EQ(hsaVNFeatureList_transform(features_, &moved), 0);
      centre = {1234, -567, 89};
    }
    ASSERT_EQ(hsaVNFeatureList_apply(features_, gross, cut.Out()), 0);
    if (c.volume == 0) {
      EXPECT_EQ(hsaVNBrepList_getCount(cut), 0);
      continue;
    }
    EXPECT_EQ(hsaVNBrepList_getCount(cut), static_cast<int>(c.radii.size()));
    EXPECT_NEAR(Measure(cut, false), c.volume, 1e-9 * c.volume);
    if (c.added) continue;
    DPoint3d* points = nullptr;
    int n = 0;
    ASSERT_EQ(hsaVNBrepList_getVertexLocations(cut, &points, &n), 0);
    ASSERT_GT(n, 0);
    for (int i = 0; i < n; ++i) {
      const double r = std::hypot(points[i].x - centre.x, points[i].y - centre.y);
      double off = 1e9;
      for (double radius : c.radii) off = std::min({off, std::fabs(r - radius + 100), std::fabs(r - radius - 100)});
      EXPECT_LE(off, 1e-6) << "a vertex off the circles at (" << points[i].x << ", " << points[i].y << ", "
                           << points[i].z << ")";
    }
    std::free(points);
  }
}

TEST_F(Features, ErrorsAreAnswered) {
  Load({Wall(kDoor)});
  ASSERT_NE(Recipe(1), nullptr);
  vnfeature* bare = hsaVNFeature_construct(-100009);  // no tool
  vnbreplist* l = nullptr;
  DRange3d range;
  EXPECT_EQ(hsaVNFeature_getToolGeom(bare, &l), HSA_ERROR);
  EXPECT_EQ(hsaVNFeature_getToolGeometry(bare, nullptr, &l), HSA_ERROR);
  EXPECT_EQ(hsaVNFeature_getRange(bare, &range), HSA_ERROR);
  EXPECT_EQ(hsaVNFeature_getClosestResult(bare, nullptr, &l), HSA_ERROR);  // no recipe either
  EXPECT_EQ(hsaVNFeature_getToolGeom(nullptr, &l), HSA_ERROR);
  EXPECT_EQ(hsaVNFeature_getToolGeom(Feature(0), nullptr), HSA_ERROR);
  EXPECT_EQ(hsaVNFeature_setToolGeom(Feature(0), nullptr), HSA_ERROR);
  EXPECT_EQ(hsaVNFeatureList_apply(nullptr, nullptr, &l), HSA_ERROR);
  EXPECT_EQ(hsaVNFeatureList_adjustSweepToRange(features_, -100009, nullptr), HSA_ERROR);
  EXPECT_EQ(hsaVNFormRecipe_adjustCutSweeps(nullptr), HSA_ERROR);
  vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes_, 0);
  ASSERT_NE(recipe, nullptr);
  EXPECT_EQ(hsaVNFormRecipe_adjustCutSweepsReaching(nullptr, recipe), HSA_ERROR);
  EXPECT_EQ(hsaVNFormRecipe_adjustCutSweepsReaching(recipe, nullptr), HSA_ERROR);
  EXPECT_EQ(hsaVNFormRecipeList_trimBaseToFeatures(nullptr, -100016), HSA_ERROR);
  EXPECT_EQ(hsaVNFormRecipe_generateBaseBrepClipped(nullptr, 1, &l), HSA_ERROR);
  // A wire is no tool; the feature keeps the one it had.
  const DPoint3d pts[] = {{0, 0, 0}, {100, 0, 0}};
  ASSERT_EQ(hsaVNBrepList_constructFromLineStringList(&l, pts, 2), 0);
  EXPECT_EQ(hsaVNFeature_setToolGeom(Feature(0), l), HSA_ERROR);
  hsaVNBrepList_free(&l);
  ASSERT_EQ(hsaVNFeature_getToolGeom(Feature(0), &l), 0);
  EXPECT_NEAR(Measure(l), 900.0 * 2100, 1e-3);
  // A sweep lying in the profile's plane makes no solid.
  const DVec3d along{100, 0, 0};
  hsaVNFeature_setDirection(Feature(0), &along);
  EXPECT_EQ(hsaVNFeature_getToolGeometry(Feature(0), nullptr, &l), HSA_ERROR);
  hsaVNFeature_free(&bare);
}

}  // namespace
