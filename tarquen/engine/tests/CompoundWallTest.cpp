// Compound walls and the recipe helpers: gaps between leaves filled with air
// cavities, one base profile from the leaves with raised leaves as roof clips,
// the standard-case test, base-defining features fitted or removed, lengths,
// alignment and duplicates by ids.
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/ids.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <hsa/geom/recipegen.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <stepkit/testing/ifccheck_gtest.h>

#include "engine/ClipFeatures.h"
#include "engine/CompoundWall.h"
#include "engine/FormRecipeHelpers.h"
#include "engine/SweepDescriptor.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcRepresentation.h"
#include "testing/FormDesign.h"
#include "testing/ModelFixture.h"

using tarquen::testing::FormElement;
using tarquen::testing::LoadForms;
using tarquen::testing::ModelFixture;
using tarquen::testing::WallRecipe;

namespace {

std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// A leaf 5000 long and 100 thick whose centre line is `centre` off the base
// line, its base at z.
std::string Leaf(double centre, double z = 0.0, double height = 3000, const std::string& extra = "") {
  return std::string(R"({"kind": "linear", "floorType": 50, "base": {"start": [0, 0, )") + Number(z) +
         R"(], "end": [5000, 0, )" + Number(z) + R"(]}, "thickness": 100, "height": )" + Number(height) +
         R"(, "offsetType": 2, "baseOffset": )" + Number(centre) + R"(, "features": [])" + extra + "}";
}

std::string Join(const std::vector<std::string>& recipes) {
  std::string out;
  for (const std::string& recipe : recipes) out.append(out.empty() ? "" : ", ").append(recipe);
  return out;
}

std::wstring PartName(vnformrecipe* recipe) {
  wchar_t text[64] = {};
  hsaVNFormRecipe_getPartName(recipe, text, 64);
  return text;
}

// The y of a leaf's right and left sides.
std::pair<double, double> Sides(vnformrecipe* recipe) {
  vnplane left{}, right{};
  EXPECT_EQ(hsaVNFormRecipeLinear_getLeftAndRightPlane(recipe, &left, &right), 0);
  return {right.origin.y, left.origin.y};
}

double SheetArea(vnbreplist* sheets) {
  double perimeter = 0.0, area = 0.0;
  DPoint3d centroid;
  EXPECT_EQ(hsaVNBrepList_sheetGetMassProperties(sheets, &perimeter, &area, &centroid), 0);
  return area;
}

class CompoundWalls : public ModelFixture {
 protected:
  // The recipes of the first form loaded.
  void Form(const std::vector<std::string>& forms) {
    m_form.reset();
    LoadForms(forms);
    m_form = std::make_unique<FormElement>(1);
    ASSERT_TRUE(m_form->recipes);
  }
  vnformrecipelist* Recipes() { return m_form->recipes; }
  vnformrecipe* Recipe(int i) { return hsaVNFormRecipeList_getFormRecipe(m_form->recipes, i); }

  std::unique_ptr<FormElement> m_form;
};

// The gap between two leaves is the distance of their facing sides, negative
// across a gap; the side of the first leaf that faces the second comes out.
TEST_F(CompoundWalls, LeafGapMeasuresTheFacingSides) {
  struct Case {
    const char* name;
    double second;  // centre of the second leaf; the first is centred on 0
    double gap;
    double faceY;  // the side of the first leaf given out
  } cases[] = {
      {"20 apart on the left", 120, -20, 50},
      {"20 apart on the right", -120, -20, -50},
      {"touching", 100, 0, 50},
      {"overlapping by 10", 90, 10, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Form({Join({Leaf(0), Leaf(c.second)})});
    vnplane face{};
    EXPECT_NEAR(CompoundWall::LeafGap(Recipe(0), Recipe(1), &face), c.gap, 1e-9);
    EXPECT_NEAR(face.origin.y, c.faceY, 1e-9);
  }
  const std::string arc = R"({"kind": "arc", "floorType": 50, "base": {"centre": [0, 0, 0], "radius": 4000, "start": 0,
    "sweep": 1.5}, "thickness": 100, "height": 3000, "offsetType": 2, "features": []})";
  Form({Join({Leaf(0), arc})});
  EXPECT_EQ(CompoundWall::LeafGap(Recipe(0), Recipe(1), nullptr), 1e8) << "an arc leaf has no side planes";
  EXPECT_EQ(CompoundWall::LeafGap(nullptr, Recipe(0), nullptr), 1e8);
}

// Every gap wider than 0.0001 gets an "Air Cavity" leaf as thick as the gap right after the leaf
// before it, whatever that leaf's kind and however narrow the gap. Every leaf then touches the next
// and the first leaf's outer side stays.
TEST_F(CompoundWalls, AirCavitiesFillTheGaps) {
  struct Case {
    const char* name;
    std::vector<double> centres;
    int floorKind;
    std::vector<double> thicknesses;  // of the leaves that come out; a negative one is a cavity's
  } cases[] = {
      {"20 apart", {0, 120}, 50, {100, -20, 100}},
      {"20 apart, the second on the right", {0, -120}, 66, {100, -20, 100}},
      {"5 apart", {0, 105}, 50, {100, -5, 100}},
      {"5 apart, the second on the right", {0, -105}, 49, {100, -5, 100}},
      {"0.00005 apart", {0, 100.00005}, 50, {100, 100}},
      {"touching", {0, 100}, 50, {100, 100}},
      {"gaps of 5 and 30", {0, 105, 235}, 50, {100, -5, 100, -30, 100}},
      {"20 apart, of a kind without cavities", {0, 120}, 49, {100, -20, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> leaves;
    for (double centre : c.centres) {
      std::string leaf = Leaf(centre);
      leaf.replace(leaf.find("\"floorType\": 50"), 15, "\"floorType\": " + std::to_string(c.floorKind));
      leaves.push_back(leaf);
    }
    Form({Join(leaves)});
    const auto outerSide = [&c](std::pair<double, double> sides) {
      return c.centres[1] > 0 ? sides.first : sides.second;
    };
    const double outside = outerSide(Sides(Recipe(0)));
    ASSERT_EQ(CompoundWall::InsertAirCavities(Recipes()), VNTarquen_SUCCESS);
    ASSERT_EQ(hsaVNFormRecipeList_getCount(Recipes()), static_cast<int>(c.thicknesses.size()));
    for (int i = 0; i < static_cast<int>(c.thicknesses.size()); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(PartName(Recipe(i)) == L"Air Cavity", c.thicknesses[i] < 0);
      double thickness = 0.0;
      ASSERT_EQ(hsaVNFormRecipe_getThickness(Recipe(i), &thickness), 0);
      EXPECT_NEAR(thickness, std::fabs(c.thicknesses[i]), 1e-9);
      if (i > 0) {
        EXPECT_NEAR(CompoundWall::LeafGap(Recipe(i - 1), Recipe(i), nullptr), 0.0, 1e-4);
      }
    }
    EXPECT_NEAR(outerSide(Sides(Recipe(0))), outside, 1e-9) << "the first leaf's outer side stays";
  }
  EXPECT_EQ(CompoundWall::InsertAirCavities(nullptr), VNTarquen_SUCCESS);
}

// The leaves' bases make one profile at the lowest base; a raised leaf is cut
// back by roof clips against the sweep made of its own base. Footprints that
// do not unite into one sheet give 32768 and no profile.
TEST_F(CompoundWalls, OneProfileFromTheLeafBases) {
  struct Case {
    const char* name;
    std::vector<std::string> leaves;
    VNTarquenResult result;
    double area;
    size_t roofClipsAt300;
  } cases[] = {
      {"one level", {Leaf(0), Leaf(100), Leaf(200)}, VNTarquen_SUCCESS, 5000.0 * 300, 0},
      {"the third raised by 300", {Leaf(0), Leaf(100), Leaf(200, 300)}, VNTarquen_SUCCESS, 5000.0 * 300, 1},
      {"disjoint footprints", {Leaf(0), Leaf(100), Leaf(250, 300)}, VNTarquen_FAILURE, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Form({Join(c.leaves)});
    ClipList clips;
    vnbreplist* profile = nullptr;
    ASSERT_EQ(CompoundWall::BuildLeafBodies(Recipes(), &profile, clips), c.result);
    hsa::Owned<hsaVNBrepList_free> owned(profile);
    size_t raised = 0;
    for (size_t i = 0; i < clips.size(); ++i) {
      ASSERT_EQ(clips[i].kind, ExportClipFeatures::Clip::kRoof);
      const auto& roof = static_cast<const ExportClipFeatures::VNClipRoof&>(clips[i]);
      EXPECT_FALSE(roof.alongSweep);
      DRange3d range;
      ASSERT_EQ(hsaVNPolyList_getRange(roof.polygons, &range), 0);
      if (std::fabs(range.low.z - 300) < 1e-9 && std::fabs(range.high.z - 300) < 1e-9) ++raised;
    }
    EXPECT_EQ(raised, c.roofClipsAt300);
    EXPECT_EQ(clips.size(), raised) << "only raised leaves clip";
    if (c.result != VNTarquen_SUCCESS) {
      EXPECT_EQ(profile, nullptr);
      continue;
    }
    ASSERT_EQ(hsaVNBrepList_getCount(profile), 1);
    EXPECT_NEAR(SheetArea(profile), c.area, 1e-3);
    DRange3d range;
    ASSERT_EQ(hsaVNBrepList_getRange(profile, &range), 0);
    EXPECT_NEAR(range.low.z, 0.0, 1e-9);
    EXPECT_NEAR(range.high.z, 0.0, 1e-9);
  }
  ClipList clips;
  vnbreplist* profile = nullptr;
  EXPECT_EQ(CompoundWall::BuildLeafBodies(nullptr, &profile, clips), VNTarquen_FAILURE);
  EXPECT_EQ(profile, nullptr);
}

// The standard case needs a vertical sweep; with IFC_EXP_AllowStdWallLeafClip
// 0 the leaves must also be of one height (undefined, heights are not compared).
TEST_F(CompoundWalls, StandardCaseTest) {
  struct Case {
    const char* name;
    const char* allowLeafClip;  // null: undefined
    double secondHeight;
    std::string sweep;
    bool standard;
  } cases[] = {
      {"one height", "0", 3000, "[0, 0, 1]", true},
      {"a tenth apart, switch 0", "0", 3000.1, "[0, 0, 1]", false},
      {"a tenth apart, switch undefined", nullptr, 3000.1, "[0, 0, 1]", true},
      {"a tenth apart, switch 1", "1", 3000.1, "[0, 0, 1]", true},
      {"just within the float step, switch 0", "0", 3000 + 1e-7, "[0, 0, 1]", true},
      {"leaning by 0.001", nullptr, 3000, "[0, 0.001, 1]", false},
      {"leaning by 1e-8", nullptr, 3000, "[1e-8, 0, 1]", true},
      {"downwards", nullptr, 3000, "[0, 0, -1]", true},
      {"almost flat", nullptr, 3000, "[0, 0, 1e-8]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_form.reset();
    hsa::Session::Get().Reset();
    if (c.allowLeafClip) hsa::Session::Get().DefineCfg(L"IFC_EXP_AllowStdWallLeafClip", pw::FromUtf8(c.allowLeafClip));
    const std::string sweep = std::string(R"(, "sweepDirection": )").append(c.sweep);
    Form({Join({Leaf(0, 0, 3000, sweep), Leaf(100, 0, c.secondHeight, sweep)})});
    EXPECT_EQ(CompoundWall::CanBeStandardCase(Recipes(), nullptr), c.standard);
  }
}

// A base-defining feature whose tool is the base goes; a larger tool
// lengthens the base line (by twice the difference of their sizes at each
// end, or by 6/5 of its length when the sizes agree); an arc turns further.
TEST_F(CompoundWalls, RecipesFittedToTheirBaseFeatures) {
  auto feature = [](const char* profile) {
    return std::string(
               R"(, "features": [{"typeId": -100016, "mode": 2, "direction": [0, 0, 500], "tool": {"profile": )")
        .append(profile)
        .append("}}]");
  };
  const double longer = 2 * (std::hypot(7000.0, 100.0) - 5000);
  struct Case {
    const char* name;
    std::string recipe;
    int featuresLeft;
    double startX, endX;
  } cases[] = {
      {"the tool is the base", feature("[[0, -50, 0], [5000, -50, 0], [5000, 50, 0], [0, 50, 0]]"), 0, 0, 5000},
      {"the tool is the base turned over", feature("[[0, -50, 0], [0, 50, 0], [5000, 50, 0], [5000, -50, 0]]"), 0, 0,
       5000},
      {"a longer tool", feature("[[-1000, -50, 0], [6000, -50, 0], [6000, 50, 0], [-1000, 50, 0]]"), 1, -longer,
       5000 + longer},
      {"a tool as large as the base line", feature("[[0, 0, 0], [3000, 0, 0], [3000, 4000, 0], [0, 4000, 0]]"), 1,
       -6000, 11000},
      {"no feature", "", 0, 0, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string recipe = Leaf(0);
    if (!c.recipe.empty()) recipe = recipe.substr(0, recipe.find(R"(, "features")")) + c.recipe + "}";
    Form({recipe});
    ASSERT_EQ(FormRecipeList_fitRecipesToFeatures(Recipes()), 0);
    hsa::Owned<hsaVNFeatureList_free> features;
    ASSERT_EQ(hsaVNFormRecipe_getFeatureList(Recipe(0), features.Out()), 0);
    int count = 0;
    while (hsaVNFeatureList_getFeature(features, count)) ++count;
    EXPECT_EQ(count, c.featuresLeft);
    DPoint3d start, end;
    ASSERT_EQ(hsaVNFormRecipeLinear_getBaseLine(Recipe(0), &start, &end), 0);
    EXPECT_NEAR(start.x, c.startX, 1e-6);
    EXPECT_NEAR(end.x, c.endX, 1e-6);
  }

  // An arc grows by a twelfth of a turn at each end, at most to a full turn.
  struct Arc {
    double sweep;
    double from, to;  // angles of the line string's ends
  } arcs[] = {
      {1.5, -std::numbers::pi / 6, 1.5 + std::numbers::pi / 6},
      {-1.5, std::numbers::pi / 6, -1.5 - std::numbers::pi / 6},
      {2 * std::numbers::pi - 0.6, 2 * std::numbers::pi - 0.6 + std::numbers::pi / 6 - 2 * std::numbers::pi,
       2 * std::numbers::pi - 0.6 + std::numbers::pi / 6},
  };
  for (const Arc& a : arcs) {
    SCOPED_TRACE(a.sweep);
    Form({std::string(R"({"kind": "arc", "floorType": 50, "base": {"centre": [0, 0, 0], "radius": 4000, "start": 0,
      "sweep": )") +
          Number(a.sweep) + R"(}, "thickness": 100, "height": 3000, "offsetType": 2, "features": []})"});
    ASSERT_EQ(FormRecipe_extendBaseline(Recipe(0), 0.0), 0);
    EXPECT_EQ(hsaVNFormRecipe_getType(Recipe(0)), HSA_VN_FORM_LINESTRING);
    hsa::Owned<hsaVNBrepList_free> axis;
    ASSERT_EQ(hsaVNFormRecipe_getAxis(Recipe(0), axis.Out()), 0);
    DPoint3d start, end;
    ASSERT_EQ(hsaVNBrep_wireGetEndPoints(hsaVNBrepList_getBrep(axis, 0), &start, &end), 0);
    EXPECT_NEAR(start.x, 4000 * std::cos(a.from), 1e-6);
    EXPECT_NEAR(start.y, 4000 * std::sin(a.from), 1e-6);
    EXPECT_NEAR(end.x, 4000 * std::cos(a.to), 1e-6);
    EXPECT_NEAR(end.y, 4000 * std::sin(a.to), 1e-6);
  }
}

// The length of a straight recipe is the distance of its end points, of an
// arc recipe its arc.
TEST_F(CompoundWalls, LengthOfARecipe) {
  const std::string arc = R"({"kind": "arc", "floorType": 50, "base": {"centre": [0, 0, 0], "radius": 4000, "start": 0,
    "sweep": -1.5}, "thickness": 100, "height": 3000, "offsetType": 2, "features": []})";
  const std::string slanted = R"({"kind": "linear", "floorType": 50, "base": {"start": [1000, 2000, 0], "end": [4000,
    6000, 0]}, "thickness": 100, "height": 3000, "offsetType": 2, "features": []})";
  const std::string slab = R"({"kind": "slab", "floorType": 56, "base": {"outline": [[0, 0, 0], [4000, 0, 0],
    [4000, 3000, 0], [0, 3000, 0]]}, "thickness": 250})";
  Form({Join({Leaf(0), slanted, arc, slab})});
  EXPECT_NEAR(FormRecipe_getLength(Recipe(0)), 5000, 1e-9);
  EXPECT_NEAR(FormRecipe_getLength(Recipe(1)), 5000, 1e-9);
  EXPECT_NEAR(FormRecipe_getLength(Recipe(2)), 6000, 1e-9);
  EXPECT_EQ(FormRecipe_getLength(Recipe(3)), 0.0);
  EXPECT_EQ(FormRecipe_getLength(nullptr), 0.0);
}

// Every recipe takes the alignment, its body staying where it was.
TEST_F(CompoundWalls, AlignmentOfEveryRecipe) {
  Form({Join({Leaf(0), Leaf(100), Leaf(200)})});
  ASSERT_EQ(FormRecipeList_changeAlignment(Recipes(), 3), 0);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(hsaVNFormRecipe_getOffsetType(Recipe(i)), 3);
    const auto [right, left] = Sides(Recipe(i));
    EXPECT_NEAR(right, 100.0 * i - 50, 1e-9);
    EXPECT_NEAR(left, 100.0 * i + 50, 1e-9);
  }
  EXPECT_EQ(FormRecipeList_changeAlignment(nullptr, 3), 0);
}

// The first recipe with those ids comes out as a duplicate carrying them; no
// match leaves the output as it was.
TEST_F(CompoundWalls, DuplicateOfTheRecipeWithTheIds) {
  LoadForms({Leaf(0), Leaf(100)});
  FormElement first(1), second(2);
  hsa::Owned<hsaVNFormRecipeList_free> list(hsaVNFormRecipeList_construct());
  for (FormElement* form : {&first, &second}) {
    vnformrecipe* copy = nullptr;
    ASSERT_EQ(hsaVNFormRecipe_duplicateId(&copy, hsaVNFormRecipeList_getFormRecipe(form->recipes, 0)), 0);
    hsaVNFormRecipeList_append(list, copy);
  }
  hsa::Owned<hsaVNIdList_free> ids;
  ASSERT_EQ(hsaVNFormRecipe_getIdList(hsaVNFormRecipeList_getFormRecipe(list, 1), ids.Out()), 0);
  hsa::Owned<hsaVNFormRecipeList_free> found;
  ASSERT_EQ(FormRecipeList_duplicateMatching(found.Address(), list, ids), VNTarquen_SUCCESS);
  ASSERT_EQ(hsaVNFormRecipeList_getCount(found), 1);
  vnformrecipe* copy = hsaVNFormRecipeList_getFormRecipe(found, 0);
  hsa::Owned<hsaVNIdList_free> copied;
  ASSERT_EQ(hsaVNFormRecipe_getIdList(copy, copied.Out()), 0);
  EXPECT_EQ(hsaVNIdList_compare(copied, ids), 0);
  EXPECT_NE(hsaVNFormRecipe_getUniqueId(copy), hsaVNFormRecipe_getUniqueId(hsaVNFormRecipeList_getFormRecipe(list, 1)));
  EXPECT_NEAR(Sides(copy).first, 50, 1e-9) << "the second recipe";

  hsa::Owned<hsaVNIdList_free> other;
  ASSERT_EQ(hsaVNIdList_construct(other.Out(), 987654), 0);
  vnformrecipelist* untouched = list;
  EXPECT_EQ(FormRecipeList_duplicateMatching(&untouched, list, other), VNTarquen_SUCCESS);
  EXPECT_EQ(untouched, list.get());
}

// Features crossing a compound wall are stretched from its outer side to the
// other, through every leaf; through a wall of one leaf, from side to side. The
// first recipe's features handed in as read from it give the same recipe as a
// read of their own, written back to it.
TEST_F(CompoundWalls, CrossingFeatureStretchedThroughAllLeaves) {
  const std::string crossing =
      std::string(R"(, "features": [)") + tarquen::testing::BoxOpening(-100006, 1000, 2000, 0, 2000) + "]";
  std::string first = Leaf(0);
  first = first.substr(0, first.find(R"(, "features")")) + crossing + "}";
  const std::vector<std::pair<std::vector<std::string>, double>> walls{{{first, Leaf(100), Leaf(250)}, 350},
                                                                       {{first}, 100}};
  for (const auto& [leaves, across] : walls) {
    std::vector<DVec3d> directions;
    std::vector<DRange3d> ranges;
    for (const bool handed : {false, true}) {
      SCOPED_TRACE(std::to_string(leaves.size()) + (handed ? " leaves, list handed in" : " leaves"));
      Form({Join(leaves)});
      hsa::Owned<hsaVNFeatureList_free> given;
      if (handed) {
        ASSERT_EQ(hsaVNFormRecipe_getFeatureList(Recipe(0), given.Out()), 0);
      }
      ASSERT_EQ(FormRecipeList_adjustFeatureSweeps(Recipes(), 0, given), VNTarquen_SUCCESS);
      hsa::Owned<hsaVNFeatureList_free> features;
      ASSERT_EQ(hsaVNFormRecipe_getFeatureList(Recipe(0), features.Out()), 0);
      ASSERT_EQ(hsaVNFeatureList_getFeature(features, 1), nullptr) << "one feature, written back once";
      vnfeature* feature = hsaVNFeatureList_getFeature(features, 0);
      ASSERT_NE(feature, nullptr);
      DVec3d direction;
      DRange3d range;
      ASSERT_EQ(hsaVNFeature_getDirection(feature, &direction), 0);
      ASSERT_EQ(hsaVNFeature_getRange(feature, &range), 0);
      EXPECT_EQ(hsaVNFeature_getSweep(feature), 2);
      EXPECT_NEAR(std::fabs(direction.y), across, 1e-6) << "three leaves: from y = -50 to 300";
      EXPECT_NEAR(direction.x, 0, 1e-9);
      directions.push_back(direction);
      ranges.push_back(range);
    }
    ASSERT_EQ(directions.size(), 2u);
    EXPECT_TRUE(directions[0].x == directions[1].x && directions[0].y == directions[1].y &&
                directions[0].z == directions[1].z);
    EXPECT_TRUE(ranges[0].low.x == ranges[1].low.x && ranges[0].low.y == ranges[1].low.y &&
                ranges[0].low.z == ranges[1].low.z && ranges[0].high.x == ranges[1].high.x &&
                ranges[0].high.y == ranges[1].high.y && ranges[0].high.z == ranges[1].high.z);
  }
}

// Only opening features are stretched: the others of the list stay as read,
// whether or not an opening comes before or after them, and a list without an
// opening is left as it is.
TEST_F(CompoundWalls, OnlyOpeningFeaturesAreStretched) {
  const std::string opening = tarquen::testing::BoxOpening(-100006, 1000, 2000, 0, 2000);
  const std::string niche = tarquen::testing::BoxOpening(-100009, 3000, 3500, 0, 2000);
  const std::vector<std::vector<std::string>> lists{{niche}, {niche, opening}, {opening, niche}};
  for (const size_t leaves : {size_t{1}, size_t{3}}) {
    for (const std::vector<std::string>& list : lists) {
      SCOPED_TRACE(std::to_string(leaves) + " leaves, " + std::to_string(list.size()) + " features");
      std::string first = Leaf(0);
      first = first.substr(0, first.find(R"(, "features")")) + R"(, "features": [)" + Join(list) + "]}";
      Form({leaves == 1 ? first : Join({first, Leaf(100), Leaf(250)})});
      std::vector<DVec3d> before;
      {
        hsa::Owned<hsaVNFeatureList_free> read;
        ASSERT_EQ(hsaVNFormRecipe_getFeatureList(Recipe(0), read.Out()), 0);
        for (int i = 0; vnfeature* feature = hsaVNFeatureList_getFeature(read, i); ++i) {
          before.emplace_back();
          ASSERT_EQ(hsaVNFeature_getDirection(feature, &before.back()), 0);
        }
      }
      EXPECT_EQ(FormRecipeList_adjustFeatureSweeps(Recipes(), 0), VNTarquen_SUCCESS);
      hsa::Owned<hsaVNFeatureList_free> after;
      ASSERT_EQ(hsaVNFormRecipe_getFeatureList(Recipe(0), after.Out()), 0);
      for (size_t i = 0; i < list.size(); ++i) {
        vnfeature* feature = hsaVNFeatureList_getFeature(after, static_cast<int>(i));
        ASSERT_NE(feature, nullptr);
        DVec3d direction;
        ASSERT_EQ(hsaVNFeature_getDirection(feature, &direction), 0);
        if (list[i] == opening) {
          EXPECT_EQ(hsaVNFeature_getSweep(feature), 2);
          EXPECT_NEAR(std::fabs(direction.y), leaves == 1 ? 100 : 350, 1e-6);
        } else {
          EXPECT_EQ(hsaVNFeature_getSweep(feature), 3);
          EXPECT_TRUE(direction.x == before[i].x && direction.y == before[i].y && direction.z == before[i].z);
        }
      }
    }
  }
}

// The profile and the clips of a wall whose third leaf starts 300 higher make
// one "Clipping" body that the file checker and the readers accept.
TEST_F(CompoundWalls, RaisedLeafMakesAClippedBody) {
  LoadForms({Join({Leaf(0), Leaf(100), Leaf(200, 300, 2700)})});
  OpenAsCurrent("leaves");
  FormElement form(1);
  ASSERT_TRUE(form.recipes);
  ClipList clips;
  vnbreplist* made = nullptr;
  ASSERT_EQ(CompoundWall::BuildLeafBodies(form.recipes, &made, clips), VNTarquen_SUCCESS);
  hsa::Owned<hsaVNBrepList_free> profile(made);
  ASSERT_EQ(ExportClipFeatures::CollectFromRecipeList(clips, form.recipes, 3000), VNTarquen_SUCCESS);
  // The raised leaf's base first, then its top, which its height (less than the wall's) adds.
  ASSERT_GE(clips.size(), 2u);
  for (size_t i = 0; i < clips.size(); ++i) {
    ASSERT_EQ(clips[i].kind, ExportClipFeatures::Clip::kRoof);
    EXPECT_EQ(static_cast<const ExportClipFeatures::VNClipRoof&>(clips[i]).alongSweep, i > 0);
  }
  SweepDescriptor sweep;
  sweep.InitFromRecipe(hsaVNFormRecipeList_getFormRecipe(form.recipes, 0), 3000);
  auto* shape = ifc2x3::IfcProductDefinitionShape::Create(Design());
  shape->init_Representations();
  ShowOnProduct(shape);
  ASSERT_EQ(shape->SetBodyFromSweep(profile, &sweep, &clips, hsaModelRef_getActive()), VNTarquen_SUCCESS);
  ifc2x3::IfcRepresentation* body = nullptr;
  ASSERT_EQ(shape->FindBodyRepresentation(&body), 0);
  EXPECT_STREQ(body->RepresentationType(), "Clipping");
  ASSERT_EQ(VNTarquenModel_save(m_model), 0);
  const hsa::testing::IfcFileReport report =
      hsa::testing::ExpectValidIfcFile(pw::ToUtf8(m_scratch->W("leaves.ifc")), "IFC2X3", true);
  if (report.webIfc.available) {
    EXPECT_EQ(report.webIfc.productsWithMesh, 1) << report.webIfc.output;
  }
}

}  // namespace
