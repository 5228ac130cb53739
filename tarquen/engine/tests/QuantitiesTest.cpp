// The quantity monitor on host forms and elements: volumes, areas, lengths
// and ranges in host units, gross and net, and the measures of one opening.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/geom/features.h>
#include <hsa/geom/quantities.h>

#include "engine/DataGroupListModel.h"
#include "engine/ElementQuantities.h"
#include "testing/FormDesign.h"
#include "testing/ModelFixture.h"
#include "testing/Rows.h"

using tarquen::testing::BoxOpening;
using tarquen::testing::FormElement;
using tarquen::testing::LoadForms;
using tarquen::testing::Messages;
using tarquen::testing::ModelFixture;
using tarquen::testing::Rows;
using tarquen::testing::WallRecipe;

namespace {

class Quantities : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // 1: a 5000 x 200 x 3000 wall; 2: the same with a 1000 x 2000 opening
    // through it; 3: three recipes, the second one at negative x; 4: a wall
    // its opening takes away whole, then a plain one; 5: a wall at negative x only.
    LoadForms(
        {WallRecipe(0, 5000, 200, 3000),
         WallRecipe(0, 5000, 200, 3000, std::string("[").append(BoxOpening(-100006, 1000, 2000, 0, 2000)).append("]")),
         WallRecipe(0, 5000, 200, 3000) + ", " + WallRecipe(-4000, -1000, 200, 3000) + ", " +
             WallRecipe(0, 1000, 200, 1000),
         WallRecipe(0, 1000, 200, 3000,
                    std::string("[").append(BoxOpening(-100006, -100, 1100, -100, 3100)).append("]")) +
             ", " + WallRecipe(0, 5000, 200, 3000),
         WallRecipe(-4000, -1000, 200, 3000)});
  }
};

struct QuantityCase {
  const char* name;
  uint32_t position;
  bool fromRecipes;
  bool allRecipes;
  double (*read)(const ElementQuantities&);
  double expected;
};

const QuantityCase kCases[] = {
    {"recipe gross volume", 1, true, true, [](const ElementQuantities& q) { return q.GetVolume(true).value; }, 3e9},
    {"recipe net volume", 1, true, true, [](const ElementQuantities& q) { return q.GetVolume(false).value; }, 3e9},
    {"opening off the net volume", 2, true, true, [](const ElementQuantities& q) { return q.GetVolume(false).value; },
     3e9 - 1000.0 * 200 * 2000},
    {"opening kept in the gross volume", 2, true, true,
     [](const ElementQuantities& q) { return q.GetVolume(true).value; }, 3e9},
    {"base area", 1, true, true, [](const ElementQuantities& q) { return q.GetBaseArea(true).value; }, 1e6},
    {"mean side area", 1, true, true, [](const ElementQuantities& q) { return q.GetSideArea(true, 0.5).value; }, 1.5e7},
    {"net side area less the opening", 2, true, true,
     [](const ElementQuantities& q) { return q.GetSideArea(false, 0.5).value; }, 1.5e7 - 2e6},
    {"openings area", 2, true, true, [](const ElementQuantities& q) { return q.GetOpeningsArea().value; }, 2e6},
    {"length along the recipes", 1, true, true,
     [](const ElementQuantities& q) { return q.GetLengthAlongRecipes().value; }, 5000},
    {"total width", 1, true, true, [](const ElementQuantities& q) { return q.GetTotalWidth().value; }, 200},
    {"widths summed over all recipes", 3, true, true,
     [](const ElementQuantities& q) { return q.GetTotalWidth().value; }, 600},
    {"first recipe only", 3, true, false, [](const ElementQuantities& q) { return q.GetVolume(true).value; }, 3e9},
    {"range over every recipe even for the first only", 3, true, false,
     [](const ElementQuantities& q) { return q.GetRangeExtent(0).value; }, 9000},
    {"height range", 1, true, true, [](const ElementQuantities& q) { return q.GetRangeExtent(2).value; }, 3000},
    {"no fourth axis", 1, true, true, [](const ElementQuantities& q) { return q.GetRangeExtent(3).value; }, 0},
    {"range entirely at negative x", 5, true, true,
     [](const ElementQuantities& q) { return q.GetRangeExtent(0).value; }, 3000},
    {"element volume", 1, false, false, [](const ElementQuantities& q) { return q.GetVolume(true).value; }, 3e9},
    {"element without range", 1, false, false, [](const ElementQuantities& q) { return q.GetRangeExtent(0).value; }, 0},
};

TEST_F(Quantities, ReadFromRecipesOrElements) {
  for (const QuantityCase& c : kCases) {
    FormElement form(c.position);
    ASSERT_NE(form.recipes.get(), nullptr) << c.name;
    std::unique_ptr<ElementQuantities> monitor(
        c.fromRecipes ? ElementQuantities::InitFromFormRecipes(form.recipes, 10000.0, c.allRecipes)
                      : ElementQuantities::InitFromElement(form.element, 10000.0));
    EXPECT_NEAR(c.read(*monitor), c.expected, 1e-3 * (1.0 + c.expected)) << c.name;
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(Quantities, WrittenAsBaseQuantityRows) {
  FormElement form(2);
  std::unique_ptr<ElementQuantities> monitor(ElementQuantities::InitFromFormRecipes(form.recipes, 10000.0, true));
  Rows rows(DataGroupListModel_create(false));
  monitor->SetTargetList(rows.get());
  monitor->AddBaseQuantity(BaseQuantity::NetVolume, monitor->GetVolume(false));
  monitor->AddBaseQuantity(BaseQuantity::Width, monitor->GetRangeExtent(7));
  ASSERT_EQ(hsaListModel_getRowCount(rows.get()), 1) << "a zero extent is not written";
}

TEST_F(Quantities, OpeningFeatureMeasures) {
  FormElement form(2);
  std::unique_ptr<ElementQuantities> monitor(ElementQuantities::InitFromFormRecipes(form.recipes, 10000.0, true));
  vnfeaturelist* features = nullptr;
  ASSERT_EQ(hsaVNFormRecipe_getFeatureList(hsaVNFormRecipeList_getFormRecipe(form.recipes, 0), &features), 0);
  vnfeature* opening = hsaVNFeatureList_getFeature(features, 0);
  ASSERT_NE(opening, nullptr);
  EXPECT_NEAR(monitor->GetFeatureVolume(opening), 1000.0 * 200 * 2000, 1.0);
  EXPECT_NEAR(monitor->GetFeatureFaceArea(opening, false), 2e6, 1.0) << "mean of the two sides";
  // The opening stands on the base: the base loses 1000 x 200, the top nothing,
  // and one face alone is not halved.
  EXPECT_NEAR(monitor->GetFeatureFaceArea(opening, true), 2e5, 1.0) << "sum when one face is untouched";
  // Swept both ways by 150: 300 through a wall of 200 gives the wall's width.
  EXPECT_NEAR(monitor->GetFeatureDepth(opening), 200.0, 1e-9);
  EXPECT_NEAR(monitor->GetFeatureToolArea(opening), 2e6, 1.0);
  EXPECT_EQ(monitor->GetFeatureVolume(nullptr), -1.0);
  // Area and volume from one measurement are those of the two asks.
  for (bool topAndBase : {false, true}) {
    const ElementQuantities::FeatureMeasures both = monitor->GetFeatureAreaAndVolume(opening, topAndBase);
    EXPECT_EQ(both.area, monitor->GetFeatureFaceArea(opening, topAndBase)) << topAndBase;
    EXPECT_EQ(both.volume, monitor->GetFeatureVolume(opening)) << topAndBase;
  }
  const ElementQuantities::FeatureMeasures none = monitor->GetFeatureAreaAndVolume(nullptr, false);
  EXPECT_EQ(none.area, -1.0);
  EXPECT_EQ(none.volume, -1.0);
  hsaVNFeatureList_free(&features);
}

// A form that cannot be measured is reported as corrupted and left out; the
// next recipe is measured in its place.
TEST_F(Quantities, UnmeasurableFormIsReportedAndPassedOver) {
  FormElement form(4);
  ASSERT_NE(form.recipes.get(), nullptr);
  std::unique_ptr<ElementQuantities> monitor(ElementQuantities::InitFromFormRecipes(form.recipes, 10000.0, false));
  const std::vector<std::string> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Form is corrupted"), std::string::npos) << messages[0];
  EXPECT_NEAR(monitor->GetVolume(true).value, 3e9, 1.0);
}

// A monitor whose rows nothing can observe measures no body and reads no records and no range,
// but reports every recipe that cannot be measured as the measuring one does, at the same place.
TEST_F(Quantities, UnmeasuredMonitorReportsAsTheMeasuredOne) {
  for (uint32_t position = 1; position <= 5; ++position)
    for (bool allRecipes : {false, true}) {
      FormElement form(position);
      ASSERT_NE(form.recipes.get(), nullptr) << position;
      const auto before = static_cast<long>(Messages().size());
      const size_t measures = hsa::geom::TallyraBodyMeasures();
      std::unique_ptr<ElementQuantities> unmeasured(
          ElementQuantities::InitFromFormRecipes(form.recipes, 10000.0, allRecipes, false));
      EXPECT_EQ(hsa::geom::TallyraBodyMeasures(), measures) << position << " " << allRecipes;
      const auto between = static_cast<long>(Messages().size());
      std::unique_ptr<ElementQuantities> measured(
          ElementQuantities::InitFromFormRecipes(form.recipes, 10000.0, allRecipes, true));
      // Forms 1 and 2 are measured first here (later ones repeat their walls, kept by content).
      if (position <= 2 && !allRecipes) {
        EXPECT_GT(hsa::geom::TallyraBodyMeasures(), measures) << position << ": the count counts";
      }
      const std::vector<std::string> all = Messages();
      EXPECT_EQ(std::vector<std::string>(all.begin() + between, all.end()),
                std::vector<std::string>(all.begin() + before, all.begin() + between))
          << position << " " << allRecipes;
      EXPECT_TRUE(measured->IsMeasured());
      EXPECT_FALSE(unmeasured->IsMeasured());
      EXPECT_EQ(unmeasured->GetVolume(true).value, 0.0) << position;
      EXPECT_EQ(unmeasured->GetRangeExtent(0).value, 0.0) << position;
    }
  EXPECT_FALSE(Messages().empty()) << "form 4 is reported";
  FormElement form(1);
  std::unique_ptr<ElementQuantities> element(ElementQuantities::InitFromElement(form.element, 10000.0, false));
  EXPECT_EQ(element->GetVolume(true).value, 0.0);
}

}  // namespace
