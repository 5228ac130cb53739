// Materials of exported elements and what the import makes of them: selects
// from material texts and the material property, shared by their text; layer
// set usages of a wall's leaves (direction, offset, names, sharing); recipes
// named and split by a material or a layer set usage.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <hsa/core/list.h>
#include <hsa/framework/forms.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <hsa/testing/owned.h>
#include <stepkit/rose.h>

#include "engine/ConfigSwitch.h"
#include "engine/DataGroupListModel.h"
#include "entities/MaterialSelects.h"
#include "ifc2x3/IfcMaterial.h"
#include "ifc2x3/IfcMaterialLayer.h"
#include "ifc2x3/IfcMaterialLayerSet.h"
#include "ifc2x3/IfcMaterialLayerSetUsage.h"
#include "ifc2x3/IfcMaterialList.h"
#include "ifc2x3/IfcMaterialSelect.h"
#include "testing/FormDesign.h"
#include "testing/Instances.h"
#include "testing/OpenModelFixture.h"
#include "testing/Rows.h"

using namespace ifc2x3;
using hsa::testing::Owned;
using tarquen::testing::FormElement;
using tarquen::testing::LoadForms;
using tarquen::testing::OpenModelFixture;
using tarquen::testing::Rows;

namespace {

constexpr double kScale = 10000.0;  // UOR per metre of the fixture's model

std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// A leaf 5000 long of that thickness whose base is `offset` off the x axis.
std::string Leaf(double thickness, double offset, int offsetType = 2, const std::string& part = "Brick",
                 const std::string& family = "Walls") {
  return std::string(R"({"kind": "linear", "floorType": 50, "base": {"start": [0, 0, 0], "end": [5000, 0, 0]},
    "thickness": )") +
         Number(thickness) + R"(, "height": 3000, "offsetType": )" + std::to_string(offsetType) +
         R"(, "baseOffset": )" + Number(offset) + R"(, "partFamily": ")" + family + R"(", "partName": ")" + part +
         R"("})";
}

std::string Join(const std::vector<std::string>& recipes) {
  std::string out;
  for (const std::string& recipe : recipes) out.append(out.empty() ? "" : ", ").append(recipe);
  return out;
}

std::string NameOf(IfcMaterial* material) { return material && material->Name() ? material->Name() : "(none)"; }

std::vector<std::string> Names(IfcMaterialLayerSet* set) {
  std::vector<std::string> out;
  const auto layers = set->MaterialLayers();
  for (size_t i = 0; i < layers.size(); ++i) out.push_back(NameOf(layers[i] ? layers[i]->Material() : nullptr));
  return out;
}

std::wstring Part(vnformrecipe* recipe, StatusInt (*get)(const vnformrecipe*, wchar_t*, int)) {
  wchar_t text[128] = {};
  get(recipe, text, 128);
  return text;
}

class Materials : public OpenModelFixture {
 protected:
  // Rows holding one property "Pset/Material" of that value.
  static Rows MaterialRow(const wchar_t* value) {
    Rows rows(DataGroupListModel_create(false));
    DataGroupListModel_setProperty(rows.get(), value, 1.0, L"bStringType", nullptr, nullptr, L"Material", L"Pset", L"",
                                   nullptr);
    return rows;
  }
  // The leaves of one form as recipes, held until the test ends.
  vnformrecipelist* Leaves(const std::vector<std::string>& leaves) {
    LoadForms({Join(leaves)});
    m_forms.push_back(std::make_unique<FormElement>(1));
    EXPECT_TRUE(m_forms.back()->recipes);
    return m_forms.back()->recipes;
  }
  IfcMaterialLayerSetUsage* UsageOf(vnformrecipelist* recipes, ListModel* rows = nullptr,
                                    std::vector<RoseObject*>* made = nullptr) {
    IfcMaterialSelect select = IfcMaterialSelect::Create(Design());
    std::vector<RoseObject*> own;
    EXPECT_EQ(IfcMaterialSelect_setLayerSetUsage(select, recipes, rows, made ? made : &own), 0);
    return select._IfcMaterialLayerSetUsage();
  }
  std::vector<std::unique_ptr<FormElement>> m_forms;
};

// ---------------------------------------------------------------------------
// Selects from names.

struct NamesCase {
  const char* what;
  const wchar_t* material;
  const wchar_t* family;
  const wchar_t* familySwitch;  // IFC_EXP_MaterialUsesFamilyName; null: undefined
  const wchar_t* property;      // the value of "Pset/Material" named by IFC_EXP_MaterialProperty; null: undefined
  std::vector<std::string> materials;  // the select's materials in order; empty: no select
};

TEST_F(Materials, SelectsFromNames) {
  // One design for all: a text made into a select once gives that select again,
  // whatever the family, so that each case has a text of its own.
  const std::vector<NamesCase> cases = {
      {"list with a repeat",
       L"Concrete; Steel , Concrete",
       L"Walls",
       nullptr,
       nullptr,
       {"Concrete", "Steel", "Concrete"}},
      {"blanks trimmed", L"  Brick \t", L"Walls", nullptr, nullptr, {"Brick"}},
      {"empty pieces skipped", L";Brick;;", L"Walls", nullptr, nullptr, {"Brick"}},
      {"first name of the property", L"Concrete", L"Walls", nullptr, L"Wall::Brick+Air", {"Brick"}},
      {"property without ::", L"Concrete", L"Walls", nullptr, L"Brick+Air", {"Concrete"}},
      {"no text", L"", L"Walls", nullptr, nullptr, {}},
      {"only separators", L" ; , ", L"Walls", nullptr, nullptr, {}},
      {"family in the name", L"Stone", L"Walls", L"1", nullptr, {"Walls:-:Stone"}},
      {"no family in the name", L"Stone ", L"Walls", L"0", nullptr, {"Stone"}},
  };
  for (const NamesCase& c : cases) {
    SCOPED_TRACE(c.what);
    hsa::Session& host = hsa::Session::Get();
    if (c.familySwitch)
      host.DefineCfg(L"IFC_EXP_MaterialUsesFamilyName", c.familySwitch);
    else
      host.UndefineCfg(L"IFC_EXP_MaterialUsesFamilyName");
    if (c.property)
      host.DefineCfg(L"IFC_EXP_MaterialProperty", L"Pset\\Material");
    else
      host.UndefineCfg(L"IFC_EXP_MaterialProperty");
    ConfigSwitch::ForgetAll();
    Rows rows = MaterialRow(c.property ? c.property : L"");
    const IfcMaterialSelect select = IfcMaterialSelect_createFromNames(c.family, c.material, rows.get());
    std::vector<std::string> names;
    if (IfcMaterial* one = select._IfcMaterial()) names.push_back(NameOf(one));
    if (IfcMaterialList* list = select._IfcMaterialList())
      for (size_t i = 0; i < list->Materials().size(); ++i) names.push_back(NameOf(list->Materials()[i]));
    EXPECT_EQ(names, c.materials);
    EXPECT_EQ(static_cast<bool>(select), !c.materials.empty());
  }
}

// The same text gives the same materials again, a repeated name the same material.
TEST_F(Materials, SelectsAreSharedByTheirText) {
  const IfcMaterialSelect first = IfcMaterialSelect_createFromNames(L"Walls", L"Concrete; Steel , Concrete", nullptr);
  IfcMaterialList* list = first._IfcMaterialList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Materials()[0], list->Materials()[2]);
  const IfcMaterialSelect again = IfcMaterialSelect_createFromNames(L"Slabs", L"Concrete; Steel , Concrete", nullptr);
  EXPECT_EQ(again._IfcMaterialList(), list);
  // Another text of the same materials finds the same list; one material is found by its name.
  EXPECT_EQ(IfcMaterialSelect_createFromNames(L"Walls", L"Concrete,Steel,Concrete", nullptr)._IfcMaterialList(), list);
  EXPECT_EQ(IfcMaterialSelect_createFromNames(L"Walls", L"Steel", nullptr)._IfcMaterial(), list->Materials()[1]);
  EXPECT_EQ(tarquen::testing::Count(Design(), IfcMaterial::Domain()), 2u);
  EXPECT_EQ(tarquen::testing::Count(Design(), IfcMaterialList::Domain()), 1u);
}

// The property's names go one per leaf only when there is one per leaf.
TEST_F(Materials, LayerNamesFromThePropertyWhenTheyFitTheLeaves) {
  hsa::Session::Get().DefineCfg(L"IFC_EXP_MaterialProperty", L"Pset/Material");
  Rows rows = MaterialRow(L"Wall::Brick+Air");
  IfcMaterialLayerSetUsage* two = UsageOf(Leaves({Leaf(100, 0), Leaf(50, 100)}), rows.get());
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(Names(two->ForLayerSet()), (std::vector<std::string>{"Brick", "Air"}));
  IfcMaterialLayerSetUsage* three =
      UsageOf(Leaves({Leaf(100, 0), Leaf(50, 100, 2, "Cavity"), Leaf(100, 200, 2, "Block")}), rows.get());
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(Names(three->ForLayerSet()), (std::vector<std::string>{"Brick", "Cavity", "Block"}));
}

// ---------------------------------------------------------------------------
// Layer set usages of leaves.

struct UsageCase {
  const char* what;
  std::vector<std::string> leaves;
  IfcDirectionSenseEnum sense;
  double offset;  // metres: the first leaf's right side off the base line
  std::vector<double> thicknesses;
};

TEST_F(Materials, LayerSetUsageOfTheLeaves) {
  const std::vector<UsageCase> cases = {
      {"centres falling",
       {Leaf(100, 50000), Leaf(200, 30000), Leaf(300, 10000)},
       IfcDirectionSenseEnum_NEGATIVE,
       (50000 - 50) / kScale,
       {100 / kScale, 200 / kScale, 300 / kScale}},
      {"centres rising",
       {Leaf(100, 10000), Leaf(200, 30000), Leaf(300, 50000)},
       IfcDirectionSenseEnum_POSITIVE,
       (10000 - 50) / kScale,
       {100 / kScale, 200 / kScale, 300 / kScale}},
      {"one leaf", {Leaf(250, 0)}, IfcDirectionSenseEnum_POSITIVE, -125 / kScale, {250 / kScale}},
      {"offset type 1", {Leaf(250, 0, 1)}, IfcDirectionSenseEnum_POSITIVE, -250 / kScale, {250 / kScale}},
      {"offset type 3", {Leaf(250, 0, 3)}, IfcDirectionSenseEnum_POSITIVE, 0.0, {250 / kScale}},
  };
  for (const UsageCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<RoseObject*> made;
    IfcMaterialLayerSetUsage* usage = UsageOf(Leaves(c.leaves), nullptr, &made);
    ASSERT_NE(usage, nullptr);
    EXPECT_EQ(usage->LayerSetDirection(), IfcLayerSetDirectionEnum_AXIS2);
    EXPECT_EQ(usage->DirectionSense(), c.sense);
    EXPECT_NEAR(usage->OffsetFromReferenceLine(), c.offset, 1e-12);
    std::vector<double> thicknesses;
    const auto layers = usage->ForLayerSet()->MaterialLayers();
    for (size_t i = 0; i < layers.size(); ++i) thicknesses.push_back(layers[i]->LayerThickness());
    EXPECT_EQ(thicknesses, c.thicknesses);
    // The usage, its set and each layer are listed for the caller.
    EXPECT_EQ(made.size(), 2 + c.leaves.size());
  }
}

// Equal usages share one select; usages of the same layers placed apart share
// only their layer set, each keeping its own offset.
TEST_F(Materials, EqualUsagesAreShared) {
  std::vector<RoseObject*> firstMade;
  IfcMaterialSelect first = IfcMaterialSelect::Create(Design());
  ASSERT_EQ(IfcMaterialSelect_setLayerSetUsage(first, Leaves({Leaf(100, 0), Leaf(200, 150)}), nullptr, &firstMade), 0);
  IfcMaterialLayerSetUsage* usage = first._IfcMaterialLayerSetUsage();
  EXPECT_EQ(IfcMaterialSelect_share(first, Design(), &firstMade)._IfcMaterialLayerSetUsage(), usage);

  struct Case {
    const char* what;
    std::vector<std::string> leaves;
    bool sameUsage;
    bool sameSet;
  };
  const std::vector<Case> cases = {
      {"equal", {Leaf(100, 0), Leaf(200, 150)}, true, true},
      {"offset apart", {Leaf(100, 0, 1), Leaf(200, 150)}, false, true},
      {"other thickness", {Leaf(100, 0), Leaf(250, 150)}, false, false},
      {"other material", {Leaf(100, 0), Leaf(200, 150, 2, "Block")}, false, false},
      {"other sense", {Leaf(100, 0), Leaf(200, -150)}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<RoseObject*> made;
    IfcMaterialSelect next = IfcMaterialSelect::Create(Design());
    ASSERT_EQ(IfcMaterialSelect_setLayerSetUsage(next, Leaves(c.leaves), nullptr, &made), 0);
    const double offset = next._IfcMaterialLayerSetUsage()->OffsetFromReferenceLine();
    const IfcMaterialSelect used = IfcMaterialSelect_share(next, Design(), &made);
    IfcMaterialLayerSetUsage* got = used._IfcMaterialLayerSetUsage();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got == usage, c.sameUsage);
    EXPECT_EQ(got->ForLayerSet() == usage->ForLayerSet(), c.sameSet);
    if (!c.sameUsage) {
      EXPECT_EQ(got->OffsetFromReferenceLine(), offset);
    }
    EXPECT_FALSE(got->IsTrashed());
    EXPECT_FALSE(got->ForLayerSet()->IsTrashed());
  }
  // Nothing trashed stays referenced: every usage refers to a live set of live layers.
  RoseCursor usages(Design(), IfcMaterialLayerSetUsage::Domain());
  while (auto* each = rose_cast<IfcMaterialLayerSetUsage>(usages.Next())) {
    ASSERT_FALSE(each->ForLayerSet()->IsTrashed());
    for (size_t i = 0; i < each->ForLayerSet()->MaterialLayers().size(); ++i)
      EXPECT_FALSE(each->ForLayerSet()->MaterialLayers()[i]->IsTrashed());
  }
}

// ---------------------------------------------------------------------------
// Import.

TEST_F(Materials, AMaterialNamesTheFirstRecipe) {
  struct Case {
    const char* name;  // null: unset
    std::wstring part;
    std::wstring family;
  };
  const std::vector<Case> cases = {
      {"Walls:-:Brick", L"Brick", L"Walls"},
      {"Brick", L"Brick", L"IfcWallStandardCase"},
      {"", L"IfcWallStandardCase", L"Ifc"},
      {nullptr, L"IfcWallStandardCase", L"Ifc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(unset)");
    vnformrecipelist* recipes = Leaves({Leaf(100, 0), Leaf(100, 100)});
    auto* material = IfcMaterial::Create(Design());
    if (c.name) material->Name(c.name);
    IfcMaterialSelect select = IfcMaterialSelect::Create(Design());
    select._IfcMaterial(material);
    ASSERT_EQ(IfcMaterialSelect_applyToFormRecipes(select, &recipes, L"IfcWallStandardCase", kScale), 0);
    ASSERT_EQ(hsaVNFormRecipeList_getCount(recipes), 2);
    vnformrecipe* first = hsaVNFormRecipeList_getFormRecipe(recipes, 0);
    EXPECT_EQ(Part(first, hsaVNFormRecipe_getPartName), c.part);
    EXPECT_EQ(Part(first, hsaVNFormRecipe_getPartFamilyName), c.family);
    EXPECT_EQ(Part(hsaVNFormRecipeList_getFormRecipe(recipes, 1), hsaVNFormRecipe_getPartName), L"Brick");
  }
}

// A usage read back appends one recipe per layer after the body recipe: each
// of its layer's thickness, stacked from the base line in the usage's sense,
// named by its material; a body recipe replaced by them only for a usage.
TEST_F(Materials, LayersReadBackAsRecipes) {
  auto layer = [&](double thickness, const char* name) {
    auto* material = IfcMaterial::Create(Design());
    material->Name(name);
    auto* made = IfcMaterialLayer::Create(Design());
    made->Material(material);
    made->LayerThickness(thickness);
    return made;
  };
  auto* set = IfcMaterialLayerSet::Create(Design());
  set->init_MaterialLayers();
  set->MaterialLayers().push_back(layer(0.01, "Walls:-:Brick"));
  set->MaterialLayers().push_back(layer(0.02, "Air"));
  auto* usage = IfcMaterialLayerSetUsage::Create(Design());
  usage->ForLayerSet(set);
  usage->LayerSetDirection(IfcLayerSetDirectionEnum_AXIS2);
  usage->DirectionSense(IfcDirectionSenseEnum_POSITIVE);
  usage->OffsetFromReferenceLine(0.0);
  IfcMaterialSelect select = IfcMaterialSelect::Create(Design());
  select._IfcMaterialLayerSetUsage(usage);
  double total = 0.0;
  EXPECT_EQ(IfcMaterialSelect_getLayerThickness(select, &total), 0);
  EXPECT_NEAR(total, 0.03, 1e-12);

  Leaves({Leaf(999, 0, 3)});
  // The body recipe's list is replaced: the form holds the new one.
  vnformrecipelist** held = m_forms.back()->recipes.Address();
  ASSERT_EQ(IfcMaterialSelect_applyToBodyRecipe(select, held, L"IfcWallStandardCase", kScale), 0);
  vnformrecipelist* recipes = *held;
  ASSERT_EQ(hsaVNFormRecipeList_getCount(recipes), 2);
  const std::vector<std::pair<double, std::wstring>> expected = {{100, L"Brick"}, {200, L"Air"}};
  double lastLeft = -1e9;
  for (int i = 0; i < 2; ++i) {
    vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, i);
    double thickness = 0.0;
    ASSERT_EQ(hsaVNFormRecipe_getThickness(recipe, &thickness), 0);
    EXPECT_NEAR(thickness, expected[i].first, 1e-9);
    EXPECT_EQ(Part(recipe, hsaVNFormRecipe_getPartName), expected[i].second);
    vnplane left{}, right{};
    ASSERT_EQ(hsaVNFormRecipeLinear_getLeftAndRightPlane(recipe, &left, &right), 0);
    // Stacked one after the other.
    EXPECT_GT(left.origin.y, lastLeft);
    lastLeft = left.origin.y;
  }
  // A single material keeps the body recipe.
  auto* material = IfcMaterial::Create(Design());
  material->Name("Concrete");
  IfcMaterialSelect single = IfcMaterialSelect::Create(Design());
  single._IfcMaterial(material);
  Leaves({Leaf(999, 0, 3)});
  ASSERT_EQ(
      IfcMaterialSelect_applyToBodyRecipe(single, m_forms.back()->recipes.Address(), L"IfcWallStandardCase", kScale),
      0);
  vnformrecipelist* body = m_forms.back()->recipes;
  ASSERT_EQ(hsaVNFormRecipeList_getCount(body), 1);
  EXPECT_EQ(Part(hsaVNFormRecipeList_getFormRecipe(body, 0), hsaVNFormRecipe_getPartName), L"Concrete");
  EXPECT_NE(IfcMaterialSelect_getLayerThickness(single, &total), 0);
}

}  // namespace
