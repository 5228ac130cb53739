#include <array>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <hostdata/WallClass.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/brep.h>
#include <hsa/testhost.h>

#include "DesignFixture.h"

namespace {

using hostdata::WallForms;

// The class each wall asked for is written as: only a standard case whose forms are layers across an
// axis and whose body is its own stays one; any other class is never touched.
TEST(WallClass, OnlyAStandardWallOfLayersWithItsOwnBodyStaysOne) {
  const struct {
    const wchar_t* asked;
    WallForms forms;
    bool ownBody;
    const wchar_t* written;
  } cases[] = {
      {L"IfcWallStandardCase", WallForms::kLayersAcrossAxis, true, L"IfcWallStandardCase"},
      {L"IFCWALLSTANDARDCASE", WallForms::kLayersAcrossAxis, true, L"IFCWALLSTANDARDCASE"},
      {L"IfcWallStandardCase", WallForms::kLayersAcrossAxis, false, L"IfcWall"},
      {L"IfcWallStandardCase", WallForms::kOther, true, L"IfcWall"},
      {L"ifcwallstandardcase", WallForms::kOther, false, L"IfcWall"},
      {L"IfcWall", WallForms::kLayersAcrossAxis, true, L"IfcWall"},
      {L"IfcWall", WallForms::kOther, false, L"IfcWall"},
      {L"IfcSlab", WallForms::kOther, true, L"IfcSlab"},
      {L"", WallForms::kOther, true, L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hostdata::WallClassOf(c.asked, c.forms, c.ownBody), c.written)
        << std::string(c.asked, c.asked + std::wcslen(c.asked)) << " " << static_cast<int>(c.forms) << " " << c.ownBody;
  }
}

// One wall per element: 1 two straight leaves, 2 a leaf along a line string, 3 an arc leaf, 4 an
// extrusion of an outline, 5 a straight leaf with an extrusion beside it, 6 a straight leaf swept aslant,
// 7 a straight leaf that cannot be swept.
constexpr const char* kDesign = R"({"format": "hsa-design/1", "models": [{"name": "m", "units": {"master": 2075,
  "storage": 2075, "uorPerStorage": 1}, "elements": [
  {"id": 1, "pos": 1, "type": 2, "form": {"recipes": [
    {"kind": "linear", "base": {"start": [0, 0, 0], "end": [4000, 0, 0]}, "thickness": 100, "height": 3000},
    {"kind": "linear", "base": {"start": [0, 100, 0], "end": [4000, 100, 0]}, "thickness": 50, "height": 3000}]}},
  {"id": 2, "pos": 2, "type": 2, "form": {"recipes": [{"kind": "lineString", "base": {"points": [[0, 0, 0],
    [4000, 0, 0], [4000, 3000, 0]]}, "thickness": 200, "height": 3000}]}},
  {"id": 3, "pos": 3, "type": 2, "form": {"recipes": [{"kind": "arc", "base": {"centre": [0, 0, 0],
    "radius": 3000, "start": 0, "sweep": 1.5}, "thickness": 200, "height": 3000}]}},
  {"id": 4, "pos": 4, "type": 2, "form": {"recipes": [{"kind": "extrusion", "base": {"profile": [[0, 0, 0],
    [4000, 0, 0], [4000, 200, 0], [0, 200, 0]]}, "height": 3000}]}},
  {"id": 5, "pos": 5, "type": 2, "form": {"recipes": [
    {"kind": "linear", "base": {"start": [0, 0, 0], "end": [4000, 0, 0]}, "thickness": 100, "height": 3000},
    {"kind": "extrusion", "base": {"profile": [[0, 100, 0], [4000, 100, 0], [4000, 200, 0], [0, 200, 0]]},
     "height": 3000}]}},
  {"id": 6, "pos": 6, "type": 2, "form": {"recipes": [{"kind": "linear", "base": {"start": [0, 0, 0],
    "end": [4000, 0, 0]}, "thickness": 200, "height": 3000, "sweepDirection": [0, 1, 1]}]}},
  {"id": 7, "pos": 7, "type": 2, "form": {"recipes": [{"kind": "linear", "base": {"start": [0, 0, 0],
    "end": [4000, 0, 0]}, "thickness": 200, "height": 3000, "sweepDirection": null}]}}]}]})";

class WallRecipes : public hostdata::testing::DesignFixture {
 protected:
  WallRecipes() : DesignFixture(kDesign) {}
};

// Leaves of a thickness along a line, a line string or an arc, swept upright, are layers across an
// axis; an outline swept, a list holding one, a sweep aslant or none, and no recipe at all are not.
TEST_F(WallRecipes, LeavesAlongAnAxisSweptUprightAreLayers) {
  const struct {
    const char* what;
    uint32_t position;
    WallForms forms;
  } cases[] = {
      {"two straight leaves", 1, WallForms::kLayersAcrossAxis},
      {"a leaf along a line string", 2, WallForms::kLayersAcrossAxis},
      {"an arc leaf", 3, WallForms::kLayersAcrossAxis},
      {"an outline swept", 4, WallForms::kOther},
      {"a leaf beside an outline swept", 5, WallForms::kOther},
      {"a leaf swept aslant", 6, WallForms::kOther},
      {"a leaf without a sweep", 7, WallForms::kOther},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    hsa::Owned<hsaElmdscr_freeAll> element;
    ASSERT_EQ(hsaElmdscr_read(element.Out(), c.position, hsaModelRef_getActive()), 0);
    hsa::Owned<hsaVNFormRecipeList_free> recipes;
    ASSERT_EQ(hsaVNFormRecipeList_constructFromElmdscr(recipes.Out(), element), 0);
    EXPECT_EQ(hostdata::WallFormsOf(recipes), c.forms);
  }
  EXPECT_EQ(hostdata::WallFormsOf(nullptr), WallForms::kOther);
}

// Left of an arc is towards its centre where the arc turns counter-clockwise and away from it where it
// turns clockwise, a full turn as any arc; the offset of a circle read back is the offset it lies at.
TEST(WallClass, LeftOfAnArcIsTowardsItsCentreWhereItTurnsCounterClockwise) {
  constexpr double kTurn = 2 * std::numbers::pi;
  const struct {
    double sweep, offset, radius;  // the arc's of 5000 and how far left of it; the circle's radius
  } cases[] = {
      {1.5, 200, 4800},   {-1.5, 200, 5200},   {1.5, -120, 5120}, {-1.5, -120, 4880},
      {kTurn, 300, 4700}, {-kTurn, 300, 5300}, {0.2, 0, 5000},    {-0.2, 0, 5000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "sweep " << c.sweep << ", offset " << c.offset);
    EXPECT_DOUBLE_EQ(hostdata::ArcRadiusLeftOf(5000, c.sweep, c.offset), c.radius);
    EXPECT_DOUBLE_EQ(hostdata::ArcOffsetLeftOf(5000, c.sweep, c.radius), c.offset);
  }
}

// Curved layers of 200 on an arc of 3000 about the origin, 50 off it (base offset), of offset types 3
// (from the axis to its left), 2 (centred) and 1 (to its right), each turning counter-clockwise and
// clockwise; straight layers of 200 on their base lines, of no offset type and of types 1, 2 and 3.
constexpr const char* kLayerDesign = R"({"format": "hsa-design/1", "models": [{"name": "m", "units": {"master": 2075,
  "storage": 2075, "uorPerStorage": 1}, "elements": [
  {"id": 1, "pos": 1, "type": 2, "form": {"recipes": [{"kind": "arc", "base": {"centre": [0, 0, 0], "radius": 3000,
    "start": 0, "sweep": 1.5}, "thickness": 200, "height": 3000, "offsetType": 3, "baseOffset": 50}]}},
  {"id": 2, "pos": 2, "type": 2, "form": {"recipes": [{"kind": "arc", "base": {"centre": [0, 0, 0], "radius": 3000,
    "start": 0, "sweep": 1.5}, "thickness": 200, "height": 3000, "offsetType": 2, "baseOffset": 50}]}},
  {"id": 3, "pos": 3, "type": 2, "form": {"recipes": [{"kind": "arc", "base": {"centre": [0, 0, 0], "radius": 3000,
    "start": 0, "sweep": 1.5}, "thickness": 200, "height": 3000, "offsetType": 1, "baseOffset": 50}]}},
  {"id": 4, "pos": 4, "type": 2, "form": {"recipes": [{"kind": "arc", "base": {"centre": [0, 0, 0], "radius": 3000,
    "start": 1.5, "sweep": -1.5}, "thickness": 200, "height": 3000, "offsetType": 3, "baseOffset": 50}]}},
  {"id": 5, "pos": 5, "type": 2, "form": {"recipes": [{"kind": "arc", "base": {"centre": [0, 0, 0], "radius": 3000,
    "start": 1.5, "sweep": -1.5}, "thickness": 200, "height": 3000, "offsetType": 2, "baseOffset": 50}]}},
  {"id": 6, "pos": 6, "type": 2, "form": {"recipes": [{"kind": "arc", "base": {"centre": [0, 0, 0], "radius": 3000,
    "start": 1.5, "sweep": -1.5}, "thickness": 200, "height": 3000, "offsetType": 1, "baseOffset": 50}]}},
  {"id": 7, "pos": 7, "type": 2, "form": {"recipes": [{"kind": "linear", "base": {"start": [0, 0, 0],
    "end": [4000, 0, 0]}, "thickness": 200, "height": 3000}]}},
  {"id": 8, "pos": 8, "type": 2, "form": {"recipes": [{"kind": "linear", "base": {"start": [0, 0, 0],
    "end": [0, 4000, 0]}, "thickness": 200, "height": 3000, "offsetType": 1}]}},
  {"id": 9, "pos": 9, "type": 2, "form": {"recipes": [{"kind": "linear", "base": {"start": [0, 0, 0],
    "end": [-3000, -4000, 0]}, "thickness": 200, "height": 3000, "offsetType": 2}]}},
  {"id": 10, "pos": 10, "type": 2, "form": {"recipes": [{"kind": "linear", "base": {"start": [0, 0, 0],
    "end": [4000, 0, 0]}, "thickness": 200, "height": 3000, "offsetType": 3}]}}]}]})";

class LayerFaces : public hostdata::testing::DesignFixture {
 protected:
  LayerFaces() : DesignFixture(kLayerDesign) {}

  // The recipes of the wall at the position, the caller's.
  static vnformrecipelist* Recipes(uint32_t position) {
    hsa::Owned<hsaElmdscr_freeAll> element;
    EXPECT_EQ(hsaElmdscr_read(element.Out(), position, hsaModelRef_getActive()), 0);
    vnformrecipelist* recipes = nullptr;
    EXPECT_EQ(hsaVNFormRecipeList_constructFromElmdscr(&recipes, element), 0);
    return recipes;
  }
};

// A curved layer's faces read across its arc from the host's circles of its sides lie where its offset
// type and base offset lay them, whichever way the arc turns; a straight layer has none.
TEST_F(LayerFaces, ACurvedLayersFacesLieWhereItsOffsetLaysThem) {
  const struct {
    uint32_t position;
    bool found;
    double low, high;
  } cases[] = {
      {1, true, 50, 250},  {2, true, -50, 150}, {3, true, -150, 50}, {4, true, 50, 250},
      {5, true, -50, 150}, {6, true, -150, 50}, {7, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "element " << c.position);
    const hsa::Owned<hsaVNFormRecipeList_free> recipes(Recipes(c.position));
    double low = 0, high = 0;
    ASSERT_EQ(hostdata::ArcLayerAcrossAxis(hsaVNFormRecipeList_getFormRecipe(recipes, 0), &low, &high), c.found);
    if (!c.found) continue;
    EXPECT_DOUBLE_EQ(low, c.low);
    EXPECT_DOUBLE_EQ(high, c.high);
  }
}

// A straight layer's right face lies where the host lays it by its offset type, whichever way its base
// line runs: -200, -100, 0 off the base line of a layer of 200 of types 1, 2 and 3, and 0 without one.
TEST_F(LayerFaces, AStraightLayersRightFaceLiesWhereItsOffsetTypeLaysIt) {
  const struct {
    uint32_t position;
    double right;
  } cases[] = {{7, 0}, {8, -200}, {9, -100}, {10, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "element " << c.position);
    const hsa::Owned<hsaVNFormRecipeList_free> recipes(Recipes(c.position));
    const vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, 0);
    double thickness = 0;
    ASSERT_EQ(hsaVNFormRecipe_getThickness(recipe, &thickness), 0);
    const double right = hostdata::RightFaceByOffsetType(hsaVNFormRecipe_getOffsetType(recipe), thickness);
    EXPECT_DOUBLE_EQ(right, c.right);
    // The host's right face, across the base line from its start.
    vnplane left{}, face{};
    DPoint3d start, end;
    ASSERT_EQ(hsaVNFormRecipeLinear_getLeftAndRightPlane(recipe, &left, &face), 0);
    ASSERT_EQ(hsaVNFormRecipeLinear_getBaseLine(recipe, &start, &end), 0);
    EXPECT_NEAR((face.origin.x - start.x) * left.normal.x + (face.origin.y - start.y) * left.normal.y, right, 1e-9);
  }
  EXPECT_DOUBLE_EQ(hostdata::RightFaceByOffsetType(4, 200), 0);
}

// The leaves' bases united are one body where they make one connected piece: side by side, or
// overlapping; apart along the wall or across it they make two, and nothing makes none.
TEST(WallClass, LeavesMakeOneBodyWhereTheirUnitedBasesAreOnePiece) {
  // A base from x0 to x1, from y0 across to y0 + 100.
  const auto base = [](double x0, double x1, double y0) {
    vnbreplist* sheet = nullptr;
    EXPECT_EQ(hsaVNBrepList_constructRectangle(&sheet, x1 - x0, 100), 0);
    DRange3d range;
    EXPECT_EQ(hsaVNBrepList_getRange(sheet, &range), 0);
    Transform move = Transform::Identity();
    move.form3d[0][3] = x0 - range.low.x;
    move.form3d[1][3] = y0 - range.low.y;
    hsaVNBrepList_transform(sheet, &move);
    return sheet;
  };
  const struct {
    const char* what;
    std::vector<std::array<double, 3>> bases;  // x0, x1, y0
    bool one;
  } cases[] = {
      {"one leaf", {{0, 5000, 0}}, true},
      {"leaves side by side", {{0, 5000, 0}, {0, 5000, 100}}, true},
      {"leaves shifted along, touching", {{0, 3000, 0}, {2000, 5000, 100}}, true},
      {"leaves apart along", {{0, 3000, 0}, {4000, 5000, 100}}, false},
      {"leaves apart across", {{0, 5000, 0}, {0, 5000, 150}}, false},
      {"leaves end to end apart across", {{0, 3000, 0}, {3000, 5000, 200}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    hsa::Owned<hsaVNBrepList_free> united(base(c.bases[0][0], c.bases[0][1], c.bases[0][2]));
    for (size_t i = 1; i < c.bases.size(); ++i) {
      hsa::Owned<hsaVNBrepList_free> next(base(c.bases[i][0], c.bases[i][1], c.bases[i][2]));
      hsa::Owned<hsaVNBrepList_free> both;
      ASSERT_EQ(hsaVNBrepList_boolean(both.Out(), united, next, 0), 0);
      *united.Out() = both.Release();
    }
    EXPECT_EQ(hostdata::IsOneBody(united), c.one);
  }
  EXPECT_FALSE(hostdata::IsOneBody(nullptr));
}

}  // namespace
