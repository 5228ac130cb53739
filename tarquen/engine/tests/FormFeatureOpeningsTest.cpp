// The openings of an element's form recipes: one opening per hole through
// stacked leaves, bodies for features that are no straight cut, merged where
// they clash, recesses where a hole stops inside the wall, and the features
// taken suppressed while the openings are made.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/framework/forms.h>
#include <hsa/port/text.h>
#include <hsa/testing/owned.h>
#include <stepkit/testing/ifccheck_gtest.h>

#include "engine/ConfigSwitch.h"
#include "engine/FormFeatureOpenings.h"
#include "engine/Model.h"
#include "ifc2x3/IfcExtrudedAreaSolid.h"
#include "ifc2x3/IfcOpeningElement.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcRelVoidsElement.h"
#include "ifc2x3/IfcRepresentation.h"
#include "ifc2x3/IfcWall.h"
#include "testing/FormDesign.h"
#include "testing/Instances.h"
#include "testing/ModelFixture.h"

using tarquen::testing::Count;
using tarquen::testing::FeatureText;
using tarquen::testing::FormElement;
using tarquen::testing::LoadForms;
using tarquen::testing::ModelFixture;
using tarquen::testing::ToolFeature;
using tarquen::testing::WallRecipe;

namespace {

// A leaf 5000 long, 3000 high and 100 thick centred `centre` off the base line, with those features.
std::string Leaf(double centre, const std::vector<ToolFeature>& features = {}) {
  std::string list = "[";
  for (const ToolFeature& f : features) list.append(list.size() > 1 ? ", " : "").append(FeatureText(f));
  return WallRecipe(0, 5000, 100, 3000, list + "]", R"(, "baseOffset": )" + std::to_string(centre));
}

std::string Join(const std::vector<std::string>& recipes) {
  std::string out;
  for (const std::string& recipe : recipes) out.append(out.empty() ? "" : ", ").append(recipe);
  return out;
}

// A door-sized hole through everything from y = -400 to 400.
ToolFeature Through(int typeId = -100009) {
  ToolFeature f(typeId, 1000, 1900, 0, 2100);
  f.dy = 400;
  return f;
}

std::vector<bool> Suppressed(vnformrecipelist* recipes) {
  std::vector<bool> out;
  for (int r = 0; vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, r); ++r) {
    hsa::Owned<hsaVNFeatureList_free> features;
    hsaVNFormRecipe_getFeatureList(recipe, features.Out());
    for (int f = 0; vnfeature* feature = hsaVNFeatureList_getFeature(features, f); ++f)
      out.push_back(hsaVNFeature_getSuppressed(feature));
  }
  return out;
}

class FormFeatureOpeningsTest : public ModelFixture {
 protected:
  void Load(const std::vector<std::string>& forms) {
    LoadForms(forms);
    OpenAsCurrent("openings");
    AddOwnerAndDefaults();
    if (HasFatalFailure()) return;
    m_wall = ifc2x3::IfcWall::Create(Design());
    m_wall->InitGlobalIdAndOwner();
    ASSERT_EQ(VNTarquenModel::SetIdentityPlacement(m_model, m_wall, nullptr), 0);
  }
  std::vector<ifc2x3::IfcOpeningElement*> Openings() {
    std::vector<ifc2x3::IfcOpeningElement*> out;
    for (RoseObject* object : m_wall->UsedIn(ifc2x3::IfcRelVoidsElement::Domain(), "RelatingBuildingElement"))
      if (auto* relation = rose_cast<ifc2x3::IfcRelVoidsElement>(object))
        out.push_back(rose_cast<ifc2x3::IfcOpeningElement>(relation->RelatedOpeningElement()));
    return out;
  }
  static std::vector<ifc2x3::IfcExtrudedAreaSolid*> Extrusions(ifc2x3::IfcOpeningElement* opening) {
    std::vector<ifc2x3::IfcExtrudedAreaSolid*> out;
    ifc2x3::IfcRepresentation* body = opening->Representation()->FindRepresentation("Body", nullptr);
    const auto items = body ? body->Items() : decltype(body->Items())();
    for (size_t i = 0; i < items.size(); ++i)
      if (auto* solid = rose_cast<ifc2x3::IfcExtrudedAreaSolid>(items[i])) out.push_back(solid);
    return out;
  }
  ifc2x3::IfcWall* m_wall = nullptr;
};

// Three touching leaves with aligned holes give one opening of one extrusion
// over the whole thickness; the file passes the check.
TEST_F(FormFeatureOpeningsTest, AlignedHolesThroughTouchingLeavesMakeOneOpening) {
  Load({Join({Leaf(0, {Through()}), Leaf(100, {Through()}), Leaf(200, {Through()})})});
  FormElement form(1);
  {
    FormFeatureOpenings openings(form.recipes, 1.0, 0.0, m_wall);
    openings.Run();
    ASSERT_EQ(openings.Leaves().size(), 3u);
    EXPECT_EQ(openings.Columns().size(), 1u);
    EXPECT_TRUE(openings.Bodies().empty());
    EXPECT_EQ(Suppressed(form.recipes), std::vector<bool>(3, true));
  }
  EXPECT_EQ(Suppressed(form.recipes), std::vector<bool>(3, false)) << "lifted by the destructor";
  const auto made = Openings();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_STREQ(made[0]->ObjectType(), "Opening");
  EXPECT_EQ(made[0]->m_fromFeature, 1);
  const auto solids = Extrusions(made[0]);
  ASSERT_EQ(solids.size(), 1u);
  EXPECT_NEAR(solids[0]->Depth(), 0.03, 1e-9) << "300 host units across the three leaves";
  EXPECT_EQ(VNTarquenModel_save(m_model), 0);
  hsa::testing::ExpectValidIfcFile(pw::ToUtf8(m_scratch->W("openings.ifc")), "IFC2X3", true);
}

// The simple way: each opening feature of the first recipe makes one opening,
// the other recipes' features are only suppressed.
TEST_F(FormFeatureOpeningsTest, FirstRecipeOnlyUnlessTheLeavesAreStacked) {
  struct Case {
    const char* name;
    const char* useFirst;  // IFC_EXP_UseFirstFormFeatures, null: undefined
    double second, third;  // centres of the second and third leaf
    size_t leaves;         // accepted before the analysis stopped
  } cases[] = {
      {"IFC_EXP_UseFirstFormFeatures 1 on three stacked leaves", "1", 100, 200, 0},
      {"leaves 0.0002 apart", nullptr, 100.0002, 200.0002, 1},
  };
  std::vector<std::string> forms;
  for (const Case& c : cases)
    forms.push_back(Join({Leaf(0, {Through()}), Leaf(c.second, {Through()}), Leaf(c.third, {Through()})}));
  Load(forms);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    if (c.useFirst)
      hsa::Session::Get().DefineCfg(L"IFC_EXP_UseFirstFormFeatures", pw::FromUtf8(c.useFirst));
    else
      hsa::Session::Get().UndefineCfg(L"IFC_EXP_UseFirstFormFeatures");
    ConfigSwitch::ForgetAll();
    const size_t before = Openings().size();
    FormElement form(static_cast<uint32_t>(i + 1));
    {
      FormFeatureOpenings openings(form.recipes, 1.0, 0.0, m_wall);
      openings.Run();
      EXPECT_EQ(openings.Leaves().size(), c.leaves);
      EXPECT_TRUE(openings.Columns().empty());
      EXPECT_EQ(Suppressed(form.recipes), std::vector<bool>(3, true));
    }
    const auto made = Openings();
    ASSERT_EQ(made.size(), before + 1);
    EXPECT_EQ(made.back()->m_fromFeature, 0);
    EXPECT_STREQ(made.back()->ObjectType(), "Opening");
    EXPECT_EQ(Suppressed(form.recipes), std::vector<bool>(3, false));
  }
}

// Features that do not go straight across become bodies: an x of 1e-6 in the
// unit direction is enough; two such bodies that clash make one opening.
// A niche that stops inside the wall is a recess.
TEST_F(FormFeatureOpeningsTest, BodiesRecessesAndMergedBodies) {
  ToolFeature slanted = Through(-100006);
  slanted.dx = 400e-6;  // x of 1e-6 after normalising
  ToolFeature overlapping = slanted;
  overlapping.a = 1500;
  overlapping.b = 2500;
  ToolFeature apart = slanted;
  apart.a = 3500;
  apart.b = 4000;
  ToolFeature niche(-100009, 3000, 3800, 900, 1900);
  niche.sweep = 2;
  niche.dy = 60;
  niche.toolY = -50;
  niche.name = "Niche";
  struct Case {
    const char* name;
    std::vector<ToolFeature> features;  // of the first leaf
    bool alone;                         // one leaf, else the first of three
    size_t bodies, columns;
    std::vector<std::string> types;
  } cases[] = {
      {"slanted feature as a body", {slanted}, true, 1, 0, {"Opening"}},
      {"two clashing bodies merged", {slanted, overlapping}, true, 1, 0, {"Opening"}},
      {"two bodies apart", {slanted, apart}, true, 2, 0, {"Opening", "Opening"}},
      {"a body through the first of three leaves", {slanted}, false, 1, 0, {"Recess"}},
      {"niche", {niche}, false, 0, 1, {"Recess"}},
  };
  std::vector<std::string> forms;
  for (const Case& c : cases)
    forms.push_back(c.alone ? Leaf(0, c.features) : Join({Leaf(0, c.features), Leaf(100), Leaf(200)}));
  Load(forms);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const auto before = Openings().size();
    FormElement form(static_cast<uint32_t>(i + 1));
    FormFeatureOpenings openings(form.recipes, 1.0, 0.0, m_wall);
    openings.Run();
    EXPECT_EQ(openings.Bodies().size(), c.bodies);
    EXPECT_EQ(openings.Columns().size(), c.columns);
    const auto made = Openings();
    ASSERT_EQ(made.size(), before + c.types.size());
    for (size_t k = 0; k < c.types.size(); ++k) EXPECT_STREQ(made[before + k]->ObjectType(), c.types[k].c_str());
    if (c.columns) {
      EXPECT_STREQ(made[before]->Name(), "Niche");
    }
  }
}

// A feature suppressed on its recipe is no opening and stays suppressed; every
// other flag is back after the openings are made.
TEST_F(FormFeatureOpeningsTest, SuppressedFeatureStaysSuppressed) {
  ToolFeature off = Through();
  off.suppressed = true;
  ToolFeature window = Through();
  window.a = 3000;
  window.b = 4000;
  Load({Join({Leaf(0, {off, window}), Leaf(100, {Through()}), Leaf(200)})});
  FormElement form(1);
  {
    FormFeatureOpenings openings(form.recipes, 1.0, 0.0, m_wall);
    openings.Run();
    EXPECT_EQ(Suppressed(form.recipes), (std::vector<bool>{true, true, true}));
  }
  EXPECT_EQ(Suppressed(form.recipes), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(Openings().size(), 2u) << "the window through the first leaf, the hole through the second";
}

}  // namespace
