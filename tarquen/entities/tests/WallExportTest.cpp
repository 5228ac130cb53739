// Walls exported: a compound wall as one standard wall (leaves ordered, air
// cavities filled, one swept body, axis, layer set usage shared when equal),
// a wall that cannot be one as a wall of parts, the parts of a wall (hidden
// levels, failing parts), the thickness and height rows and the features a
// standard wall leaves out.
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <hsa/core/list.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/ids.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <hsa/testing/owned.h>
#include "ifccheck_gtest.h"

#include "engine/CurrentModel.h"
#include "engine/DataGroupListModel.h"
#include "engine/FormRecipeHelpers.h"
#include "engine/Model.h"
#include "engine/PlacementContext.h"
#include "engine/StandardWallBody.h"
#include "entities/FreeFunctions.h"
#include "ifc2x3/IfcBoundingBox.h"
#include "ifc2x3/IfcBuildingElementPart.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcLocalPlacement.h"
#include "ifc2x3/IfcMaterial.h"
#include "ifc2x3/IfcMaterialLayer.h"
#include "ifc2x3/IfcMaterialLayerSet.h"
#include "ifc2x3/IfcMaterialLayerSetUsage.h"
#include "ifc2x3/IfcMaterialSelect.h"
#include "ifc2x3/IfcPolyline.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcRelAggregates.h"
#include "ifc2x3/IfcRepresentation.h"
#include "ifc2x3/IfcWallStandardCase.h"
#include "testing/FormDesign.h"
#include "testing/Instances.h"
#include "testing/ModelFixture.h"
#include "testing/Rows.h"

using namespace ifc2x3;
using hsa::testing::Owned;
using tarquen::testing::Count;
using tarquen::testing::FormElement;
using tarquen::testing::ModelFixture;
using tarquen::testing::Rows;

namespace {

std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// A leaf from x0 to x1 of that thickness, its centre line `centre` off the x axis.
std::string Leaf(double x0, double x1, double thickness, double centre, const std::string& part = "Brick",
                 const std::string& features = "[]") {
  return std::string(R"({"kind": "linear", "floorType": 50, "base": {"start": [)") + Number(x0) +
         R"(, 0, 0], "end": [)" + Number(x1) + R"(, 0, 0]}, "thickness": )" + Number(thickness) +
         R"(, "height": 3000, "offsetType": 2, "baseOffset": )" + Number(centre) + R"(, "partFamily": "Walls",
    "partName": ")" +
         part + R"(", "features": )" + features + "}";
}

std::string Join(const std::vector<std::string>& recipes) {
  std::string out;
  for (const std::string& recipe : recipes) out.append(out.empty() ? "" : ", ").append(recipe);
  return out;
}

// Elements of form recipe lists, each on its level; level 2 is switched off.
void LoadWalls(const std::vector<std::pair<std::string, int>>& forms) {
  std::string elements;
  for (size_t i = 0; i < forms.size(); ++i) {
    if (i) elements += ", ";
    elements += std::string(R"({"id": )") + std::to_string(100 + i) + R"(, "pos": )" + std::to_string(i + 1) +
                R"(, "type": 2, "level": )" + std::to_string(forms[i].second) +
                R"(, "label": {"kind": "form", "family": "Wall", "part": "Brick"}, "form": {"recipes": [)" +
                forms[i].first + "]}}";
  }
  const std::string text = std::string(R"({"format": "hsa-design/1", "models": [{"name": "m", "units": {"master": 2075,
    "storage": 2075, "uorPerStorage": 10000}, "levels": [{"id": 1, "name": "On"}, {"id": 2, "name": "Off",
    "displayed": false}], "elements": [)")
                               .append(elements)
                               .append("]}]}");
  std::string error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(text, "", &error)) << error;
}

std::vector<double> Thicknesses(IfcMaterialLayerSet* set) {
  std::vector<double> out;
  const auto layers = set->MaterialLayers();
  for (size_t i = 0; i < layers.size(); ++i) out.push_back(layers[i]->LayerThickness() * 10000.0);
  return out;
}

std::vector<std::string> MaterialNames(IfcMaterialLayerSet* set) {
  std::vector<std::string> out;
  const auto layers = set->MaterialLayers();
  for (size_t i = 0; i < layers.size(); ++i)
    out.push_back(layers[i]->Material() ? layers[i]->Material()->Name() : "(none)");
  return out;
}

class WallExport : public ModelFixture {
 protected:
  void Open(const std::vector<std::pair<std::string, int>>& forms) {
    LoadWalls(forms);
    OpenForWrite("walls");
    ASSERT_EQ(
        VNTarquenModel_transactionData(m_model, L"Ada", L"Lovelace", L"Org", L"AL", L"", L"", L"", nullptr, nullptr),
        0);
    VNTarquenModel_addDefaultObjs(m_model);
  }
  VNTarquenResult Export(uint32_t position, const wchar_t* className) {
    FormElement form(position);
    if (!form.recipes) return VNTarquen_FAILURE;
    std::wstring part = className;
    std::wstring family = L"ifc";
    vnformrecipelist* recipes = form.recipes.Release();
    const VNTarquenResult result =
        VNTarquenModel_addFormRecipes(m_model, nullptr, &recipes, part.c_str(), family.c_str(), form.element, nullptr,
                                      1.0, 0.0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    hsaVNFormRecipeList_free(&recipes);
    return result;
  }
  hsa::testing::IfcFileReport SaveAndCheck() {
    EXPECT_EQ(VNTarquenModel_save(m_model), 0);
    return hsa::testing::ExpectValidIfcFile(pw::ToUtf8(m_scratch->W("walls.ifc")), "IFC2X3", true);
  }
};

// Three leaves, the outer one 100 away: one standard wall with an axis, one
// swept body and a layer set of the leaves with an air cavity in the gap.
TEST_F(WallExport, CompoundWallIsOneStandardWallWithItsLayers) {
  Open({{Join({Leaf(0, 5000, 100, 0), Leaf(0, 5000, 100, 100, "Block"), Leaf(0, 5000, 100, 300, "Plaster")}), 1}});
  ASSERT_EQ(Export(1, L"IfcWallStandardCase"), 0);
  ASSERT_EQ(Count(Design(), IfcWallStandardCase::Domain()), 1u);
  auto* wall = tarquen::testing::Last<IfcWallStandardCase>(Design());
  auto* shape = rose_cast<IfcProductDefinitionShape>(wall->Representation());
  ASSERT_NE(shape, nullptr);
  IfcRepresentation* body = nullptr;
  IfcRepresentation* axis = nullptr;
  ASSERT_EQ(shape->FindBodyRepresentation(&body), 0);
  ASSERT_EQ(shape->FindAxisRepresentation(&axis), 0);
  EXPECT_STREQ(body->RepresentationType(), "SweptSolid");
  EXPECT_EQ(body->Items().size(), 1u);
  const IfcMaterialSelect material = wall->GetMaterial();
  IfcMaterialLayerSetUsage* usage = material._IfcMaterialLayerSetUsage();
  ASSERT_NE(usage, nullptr);
  EXPECT_EQ(Thicknesses(usage->ForLayerSet()), (std::vector<double>{100, 100, 100, 100}));
  const std::vector<std::string> names = MaterialNames(usage->ForLayerSet());
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0], "Brick");
  EXPECT_EQ(names[1], "Block");
  EXPECT_NE(names[2].find("Air"), std::string::npos) << names[2];
  EXPECT_EQ(names[3], "Plaster");
  EXPECT_EQ(usage->DirectionSense(), IfcDirectionSenseEnum_POSITIVE);
  EXPECT_EQ(Count(Design(), IfcBuildingElementPart::Domain()), 0u);
  const hsa::testing::IfcFileReport report = SaveAndCheck();
  if (report.webIfc.available) {
    EXPECT_EQ(report.webIfc.meshed.at("IfcWallStandardCase"), "1/1");
  }
}

// Leaves of different lengths go shortest first; equal walls share one usage.
TEST_F(WallExport, LeavesByLengthAndEqualLayersShared) {
  const std::string wall = Join({Leaf(0, 5000, 100, 0), Leaf(0, 4000, 200, 150, "Block")});
  Open({{wall, 1}, {wall, 1}});
  ASSERT_EQ(Export(1, L"IfcWallStandardCase"), 0);
  ASSERT_EQ(Export(2, L"IfcWallStandardCase"), 0);
  ASSERT_EQ(Count(Design(), IfcWallStandardCase::Domain()), 2u);
  EXPECT_EQ(Count(Design(), IfcMaterialLayerSetUsage::Domain()), 1u);
  EXPECT_EQ(Count(Design(), IfcMaterialLayerSet::Domain()), 1u);
  auto* usage = tarquen::testing::Last<IfcMaterialLayerSetUsage>(Design());
  EXPECT_EQ(MaterialNames(usage->ForLayerSet()), (std::vector<std::string>{"Block", "Brick"}));
  RoseCursor walls(Design(), IfcWallStandardCase::Domain());
  while (auto* each = rose_cast<IfcWallStandardCase>(walls.Next()))
    EXPECT_EQ(each->GetMaterial()._IfcMaterialLayerSetUsage(), usage);
  SaveAndCheck();
}

// Leaves that cannot be swept make a wall of parts; nothing of a standard
// wall is left behind.
TEST_F(WallExport, LeavesThatCannotBeSweptMakeAWallOfParts) {
  const std::string added = R"([{"typeId": 7, "mode": 1, "sweep": 3, "direction": [0, 0, 500],
    "tool": {"profile": [[1000, -50, 3000], [2000, -50, 3000], [2000, 50, 3000], [1000, 50, 3000]]}}])";
  Open({{Join({Leaf(0, 5000, 100, 0, "Brick", added), Leaf(0, 5000, 100, 100, "Block")}), 1}});
  const size_t shapesBefore = Count(Design(), IfcProductDefinitionShape::Domain());
  ASSERT_EQ(Export(1, L"IfcWallStandardCase"), 0);
  EXPECT_EQ(Count(Design(), IfcWallStandardCase::Domain()), 0u);
  EXPECT_EQ(Count(Design(), IfcWall::Domain()), 1u);
  EXPECT_EQ(Count(Design(), IfcBuildingElementPart::Domain()), 2u);
  EXPECT_EQ(Count(Design(), IfcMaterialLayerSetUsage::Domain()), 0u);
  // The wall's own shape (axis and box) and one per part.
  EXPECT_EQ(Count(Design(), IfcProductDefinitionShape::Domain()), shapesBefore + 3);
  SaveAndCheck();
}

// A part on a level that is switched off is left out; parts that all fail
// leave neither parts nor their aggregation behind.
TEST_F(WallExport, PartsOfAWall) {
  const std::string emptied = R"([{"typeId": -100005, "mode": 2, "sweep": 3, "direction": [0, 9000, 0],
    "tool": {"profile": [[-100, -4000, -100], [6000, -4000, -100], [6000, -4000, 4000], [-100, -4000, 4000]]}}])";
  Open({{Leaf(0, 5000, 100, 0), 1},
        {Leaf(0, 5000, 100, 100, "Block"), 2},
        {Join({Leaf(0, 5000, 100, 0, "Brick", emptied), Leaf(0, 5000, 100, 100, "Block", emptied)}), 1}});
  CurrentModelScope scope(m_model, nullptr);
  {
    FormElement on(1), off(2);
    Owned<hsaVNFormRecipeList_free> both(on.recipes.Release());
    ASSERT_EQ(hsaVNFormRecipeList_insertList(both, off.recipes.Address()), 0);
    auto* wall = IfcWall::Create(Design());
    wall->InitGlobalIdAndOwner();
    vnformrecipelist* list = both;
    ASSERT_EQ(wall->AddFormRecipes(&list, nullptr, nullptr, m_model, 1.0, 0.0, nullptr, false), 0);
    std::vector<std::string> names;
    RoseCursor parts(Design(), IfcBuildingElementPart::Domain());
    while (auto* part = rose_cast<IfcBuildingElementPart>(parts.Next())) names.push_back(part->Name());
    EXPECT_EQ(names, std::vector<std::string>{"1"});
  }
  const size_t relations = Count(Design(), IfcRelAggregates::Domain());
  FormElement failing(3);
  auto* wall = IfcWall::Create(Design());
  wall->InitGlobalIdAndOwner();
  vnformrecipelist* list = failing.recipes;
  EXPECT_EQ(wall->AddFormRecipes(&list, nullptr, nullptr, m_model, 1.0, 0.0, nullptr, false), VNTarquen_FAILURE);
  EXPECT_EQ(Count(Design(), IfcBuildingElementPart::Domain()), 1u);
  EXPECT_EQ(Count(Design(), IfcRelAggregates::Domain()), relations);
  RoseCursor aggregations(Design(), IfcRelAggregates::Domain());
  while (auto* each = rose_cast<IfcRelAggregates>(aggregations.Next())) EXPECT_FALSE(each->RelatedObjects().empty());
}

// A wall's forms made of the parts of a file keep the parts' GUIDs (hostdata::PartGuid): each part is
// written with its GUID again, a part of several forms (a profile of several pieces) as one part of
// their bodies; a GUID a part written before holds already (forms copied with it), and forms that
// keep none, give parts named after the wall.
TEST_F(WallExport, PartsTakeTheGuidsOfThePartsTheirFormsWereMadeOf) {
  const auto kept = [](const std::string& leaf, const char* globalId) {
    return "{\"extraData\": {\"41\": [\"" + std::string(globalId) + "\"]}, " + leaf.substr(1);
  };
  const std::string first = Leaf(0, 3000, 100, 0), second = Leaf(4000, 5000, 100, 200, "Block");
  const struct Case {
    const char* what;
    std::string wall;
    std::vector<std::pair<std::string, size_t>> parts;  // GlobalId ("" named after the wall), body items
  } cases[] = {
      {"a part each",
       Join({kept(first, "2fdLorOyT886gqjyHSUoP7"), kept(second, "1pl_xbK32sPO5CXtUKp_Uq")}),
       {{"2fdLorOyT886gqjyHSUoP7", 1}, {"1pl_xbK32sPO5CXtUKp_Uq", 1}}},
      {"a part of two pieces",
       Join({kept(first, "3SfmTZLwcILTdh4ZbLaSfd"), kept(Leaf(0, 3000, 100, 300, "Plaster"), "1XjDX4GbFJPKo7xcn$Odhe"),
             kept(second, "3SfmTZLwcILTdh4ZbLaSfd")}),
       {{"3SfmTZLwcILTdh4ZbLaSfd", 2}, {"1XjDX4GbFJPKo7xcn$Odhe", 1}}},
      {"the GUIDs of the parts written before",
       Join({kept(first, "2fdLorOyT886gqjyHSUoP7"), second}),
       {{"", 1}, {"", 1}}},
  };
  std::vector<std::pair<std::string, int>> walls;
  for (const Case& c : cases) walls.emplace_back(c.wall, 1);
  Open(walls);
  uint32_t position = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Export(++position, L"IfcWall"), 0);
    auto* wall = tarquen::testing::Last<IfcWall>(Design());
    ASSERT_NE(wall, nullptr);
    RoseAggregate* parts = wall->GetAggregatedParts();
    ASSERT_NE(parts, nullptr);
    ASSERT_EQ(parts->Size(), c.parts.size());
    for (size_t i = 0; i < c.parts.size(); ++i) {
      auto* part = rose_cast<IfcBuildingElementPart>(parts->GetObject(i));
      ASSERT_NE(part, nullptr);
      if (c.parts[i].first.empty())
        EXPECT_STRNE(part->GlobalId(), "2fdLorOyT886gqjyHSUoP7");
      else
        EXPECT_STREQ(part->GlobalId(), c.parts[i].first.c_str());
      IfcRepresentation* body = nullptr;
      auto* shape = rose_cast<IfcProductDefinitionShape>(part->Representation());
      ASSERT_TRUE(shape && shape->FindBodyRepresentation(&body) == 0);
      EXPECT_EQ(body->Items().size(), c.parts[i].second);
    }
  }
  // Each GlobalId once in the file.
  std::set<std::string> ids;
  RoseCursor roots(Design(), IfcRoot::Domain());
  while (auto* root = rose_cast<IfcRoot>(roots.Next()))
    EXPECT_TRUE(ids.insert(root->GlobalId()).second) << root->GlobalId();
  SaveAndCheck();
}

// "Width" and "Height" rows of any set give the wall's thickness and height
// quantities when they hold a size.
TEST_F(WallExport, ThicknessAndHeightRows) {
  Open({});
  CurrentModelScope scope(m_model, nullptr);
  struct Case {
    const wchar_t* width;
    const wchar_t* height;
    std::vector<std::string> quantities;
  };
  const std::vector<Case> cases = {
      {L"0.25", L"3", {"Thickness=0.25", "Height=3"}},
      {L"0", L"3", {"Height=3"}},
      {L"-1", L"", {}},
      {L"abc", L"1e-39", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(pw::ToUtf8(c.width));
    Rows rows(DataGroupListModel_create(false));
    DataGroupListModel_setProperty(rows.get(), c.width, 1.0, L"bString", nullptr, nullptr, L"Width", L"Sizes", L"",
                                   nullptr);
    DataGroupListModel_setProperty(rows.get(), c.height, 1.0, L"bString", nullptr, nullptr, L"Height", L"Other", L"",
                                   nullptr);
    auto* wall = IfcWall::Create(Design());
    wall->SetFromListModelWithType(rows.get(), nullptr);
    std::vector<std::string> quantities;
    for (const char* name : {"Thickness", "Height"}) {
      const wchar_t* value = nullptr;
      const std::wstring wide = pw::FromUtf8(name);
      if (DataGroupListModel_getProperty(rows.get(), L"BaseQuantities", wide.c_str(), &value, nullptr, nullptr,
                                         nullptr) == 0 &&
          value)
        quantities.push_back(std::string(name) + "=" + pw::ToUtf8(value));
    }
    EXPECT_EQ(quantities, c.quantities);
  }
}

TEST_F(WallExport, ShrinkWrapperIsLeftOutOfAStandardWall) {
  Open({});
  CurrentModelScope scope(m_model, nullptr);
  auto* standard = IfcWallStandardCase::Create(Design());
  auto* plain = IfcWall::Create(Design());
  for (const int type : {-100016, -100014}) {
    Owned<hsaVNFeature_free> feature(hsaVNFeature_construct(type));
    hsaVNFeature_setMode(feature, 3);
    EXPECT_EQ(standard->IsExcludedFeature(feature), type == -100016) << type;
    EXPECT_FALSE(plain->IsExcludedFeature(feature)) << type;
  }
}

// Leaves sorted by length keep themselves when they share their ids; the
// highest leaf sets the height.
TEST_F(WallExport, SortAndHeightOfLeaves) {
  Open({{Join({Leaf(0, 5000, 100, 0), Leaf(0, 3000, 200, 150, "Block"), Leaf(0, 4000, 50, 300, "Plaster")}), 1}});
  FormElement form(1);
  vnformrecipelist* list = form.recipes.Release();
  ASSERT_EQ(FormRecipeList_sortByLength(&list), 0);
  Owned<hsaVNFormRecipeList_free> sorted(list);
  std::vector<double> lengths;
  for (int i = 0; vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(sorted, i); ++i)
    lengths.push_back(FormRecipe_getLength(recipe));
  EXPECT_EQ(lengths, (std::vector<double>{3000, 4000, 5000}));
  EXPECT_EQ(FormRecipeList_getMaxHeight(sorted), 3000.0);
  EXPECT_EQ(FormRecipeList_getMaxHeight(nullptr), 0.0);
}

// A layered wall exported and read back: one recipe per leaf, in the leaves'
// order, each of its leaf's thickness and place.
TEST_F(WallExport, LayeredWallRoundTrip) {
  const std::vector<std::string> leaves = {Leaf(0, 5000, 100, 0), Leaf(0, 5000, 200, 150, "Block"),
                                           Leaf(0, 5000, 50, 275, "Plaster")};
  Open({{Join(leaves), 1}});
  ASSERT_EQ(Export(1, L"IfcWallStandardCase"), 0);
  auto* wall = tarquen::testing::Last<IfcWallStandardCase>(Design());
  ASSERT_NE(wall, nullptr);
  Owned<hsaVNFormRecipeList_free> read;
  ASSERT_EQ(wall->GetFormRecipes(read.Out(), m_model->uorScale, 1.0), 0);
  FormElement original(1);
  ASSERT_EQ(hsaVNFormRecipeList_getCount(read), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    vnformrecipe* back = hsaVNFormRecipeList_getFormRecipe(read, i);
    vnformrecipe* leaf = hsaVNFormRecipeList_getFormRecipe(original.recipes, i);
    double thickness = 0.0, expected = 0.0;
    ASSERT_EQ(hsaVNFormRecipe_getThickness(back, &thickness), 0);
    ASSERT_EQ(hsaVNFormRecipe_getThickness(leaf, &expected), 0);
    EXPECT_NEAR(thickness, expected, 1e-6);
    vnplane left{}, right{}, leafLeft{}, leafRight{};
    ASSERT_EQ(hsaVNFormRecipeLinear_getLeftAndRightPlane(back, &left, &right), 0);
    ASSERT_EQ(hsaVNFormRecipeLinear_getLeftAndRightPlane(leaf, &leafLeft, &leafRight), 0);
    EXPECT_NEAR(left.origin.y, leafLeft.origin.y, 1e-6);
    EXPECT_NEAR(right.origin.y, leafRight.origin.y, 1e-6);
    DPoint3d start, end;
    ASSERT_EQ(hsaVNFormRecipeLinear_getEndPoints(back, &start, &end), 0);
    EXPECT_NEAR(start.x, 0.0, 1e-6);
    EXPECT_NEAR(end.x, 5000.0, 1e-6);
  }
}

}  // namespace

// A layered standard wall whose leaves make no one body (apart along the wall) is made as a wall of
// parts from its leaves as they came: in their order, without the air cavity of the gap.
TEST_F(WallExport, LayeredWallOfNoOneBodyIsAWallOfItsLeavesAsTheyCame) {
  Open({{Join({Leaf(0, 3000, 100, 0), Leaf(4000, 5000, 100, 200, "Block")}), 1}});
  ASSERT_EQ(Export(1, L"IfcWallStandardCase"), 0);
  EXPECT_EQ(Count(Design(), IfcWallStandardCase::Domain()), 0u);
  EXPECT_EQ(Count(Design(), IfcWall::Domain()), 1u);
  std::vector<std::pair<std::string, double>> parts;
  RoseCursor cursor(Design(), IfcBuildingElementPart::Domain());
  while (auto* part = rose_cast<IfcBuildingElementPart>(cursor.Next())) {
    Owned<hsaVNBrepList_free> body;
    double volume = 0.0, area = 0.0;
    DPoint3d centroid;
    if (part->GetBodyBrepList(body.Out(), m_model->uorScale, 1.0, false, nullptr, nullptr) == 0)
      hsaVNBrepList_getMassProperties(body, &volume, &area, &centroid);
    parts.emplace_back(part->Name(), volume);
  }
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].first, "1");
  EXPECT_NEAR(parts[0].second, 3000.0 * 100 * 3000, 1e3) << "the first leaf first";
  EXPECT_NEAR(parts[1].second, 1000.0 * 100 * 3000, 1e3);
  SaveAndCheck();
}

// A leaf trimmed by a shrink-wrapper (the body its file gives a wall, which the import keeps) is the
// standard wall as far as the wrapper leaves it: its axis, layers and body. A wrapper swept along
// the base casts no shadow on it, so the base cannot be trimmed: an axis and layers as long as the
// leaf would lie beyond the body, so the wall is no standard case but a wall of the body the wrapper
// leaves, of one leaf or of parts.
TEST_F(WallExport, ABaseThatCannotBeTrimmedGivesNoStandardWall) {
  // The prism from x 1000 to 3000, y from `low` to `high`, 3000 high: swept up from its footprint,
  // or along the base from its end.
  const auto wrapper = [](bool up, double low, double high) {
    const auto point = [](double x, double y, double z) {
      return "[" + Number(x) + ", " + Number(y) + ", " + Number(z) + "]";
    };
    const std::string profile =
        up ? Join({point(1000, low, 0), point(3000, low, 0), point(3000, high, 0), point(1000, high, 0)})
           : Join({point(1000, low, 0), point(1000, high, 0), point(1000, high, 3000), point(1000, low, 3000)});
    return std::string(R"([{"typeId": -100016, "mode": 3, "sweep": 2, "direction": )") +
           (up ? "[0, 0, 3000]" : "[2000, 0, 0]") + R"(, "tool": {"profile": [)" + profile + "]}}]";
  };
  const struct Case {
    const char* what;
    std::string wall;
    const char* written;
    std::optional<std::vector<double>> axis;  // x of the axis' ends in host units; none: not asked
    size_t parts;
  } cases[] = {
      {"one leaf, wrapper swept up", Leaf(0, 5000, 200, 0, "Brick", wrapper(true, -100, 100)), "IfcWallStandardCase",
       std::vector<double>{1000, 3000}, 0},
      {"one leaf, wrapper swept along", Leaf(0, 5000, 200, 0, "Brick", wrapper(false, -100, 100)), "IfcWall",
       std::vector<double>{}, 0},
      {"two leaves, wrapper swept along",
       Join({Leaf(0, 5000, 100, 0, "Brick", wrapper(false, -50, 150)),
             Leaf(0, 5000, 100, 100, "Block", wrapper(false, -50, 150))}),
       "IfcWall", std::nullopt, 2},
  };
  std::vector<std::pair<std::string, int>> walls;
  for (const Case& c : cases) walls.emplace_back(c.wall, 1);
  Open(walls);
  uint32_t position = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Export(++position, L"IfcWallStandardCase"), 0);
    auto* wall = tarquen::testing::Last<IfcWall>(Design());
    ASSERT_NE(wall, nullptr);
    EXPECT_STREQ(wall->RoseObject::Domain()->Name(), c.written);
    EXPECT_EQ(wall->GetMaterial()._IfcMaterialLayerSetUsage() != nullptr,
              std::string(c.written) == "IfcWallStandardCase");
    std::vector<double> axis;
    IfcRepresentation* curve = nullptr;
    if (auto* shape = rose_cast<IfcProductDefinitionShape>(wall->Representation());
        shape && shape->FindAxisRepresentation(&curve) == 0 && curve->Items().size() > 0)
      if (auto* polyline = rose_cast<IfcPolyline>(curve->Items()[0]))
        for (size_t i = 0; i < polyline->Points().size(); ++i)
          axis.push_back(polyline->Points()[i]->Coordinates()[0] * m_model->uorScale);
    if (c.axis) {
      EXPECT_EQ(axis.size(), c.axis->size());
      for (size_t i = 0; i < axis.size() && i < c.axis->size(); ++i) EXPECT_NEAR(axis[i], (*c.axis)[i], 1e-6) << i;
    }
    // The body the wrapper leaves, the wall's own or its parts'.
    std::vector<IfcProduct*> bodies;
    if (RoseAggregate* parts = wall->GetAggregatedParts())
      for (size_t i = 0; i < parts->Size(); ++i) bodies.push_back(rose_cast<IfcProduct>(parts->GetObject(i)));
    EXPECT_EQ(bodies.size(), c.parts);
    if (bodies.empty()) bodies.push_back(wall);
    double volume = 0.0;
    for (IfcProduct* product : bodies) {
      Owned<hsaVNBrepList_free> body;
      double one = 0.0, area = 0.0;
      DPoint3d centroid;
      ASSERT_NE(product, nullptr);
      ASSERT_EQ(product->GetBodyBrepList(body.Out(), m_model->uorScale, 1.0, false, nullptr, nullptr), 0);
      ASSERT_EQ(hsaVNBrepList_getMassProperties(body, &one, &area, &centroid), 0);
      volume += one;
    }
    EXPECT_NEAR(volume, 2000.0 * 200 * 3000, 1e3);
  }
  SaveAndCheck();
}

// The road of a wall asked for as the standard case is known before its product is made, from what
// its leaves make (IfcWallStandardCase::PrepareSweptBody, PrepareUnsweptLeaf on a copy of them), and
// the wall is made once, of the class the one rule gives: one body swept from its leaves, or a leaf
// the sweep cannot carry written as a B-rep, is the standard case with the usage of its layers;
// leaves that make no one body are a wall of parts, an outline swept a wall of its body, and a
// wall whose body encloses nothing a wall without one.
TEST_F(WallExport, TheRoadOfAStandardWallIsKnownBeforeItsProduct) {
  const std::string added = R"([{"typeId": 7, "mode": 1, "sweep": 3, "direction": [0, 0, 500],
    "tool": {"profile": [[1000, -50, 3000], [2000, -50, 3000], [2000, 50, 3000], [1000, 50, 3000]]}}])";
  const std::string outline = R"({"kind": "extrusion", "floorType": 50, "base": {"profile": [[0, 0, 0], [4000, 0, 0],
    [4000, 200, 0], [0, 200, 0]]}, "height": 3000, "partFamily": "Walls", "partName": "Brick"})";
  const struct Case {
    const char* what;
    std::string wall;
    bool swept, unswept;  // what the preparations make of the leaves
    const char* written;
    const char* body;  // the type of the 'Body' representation, the wall's own or its parts'; "" none
    size_t parts;
  } cases[] = {
      {"one leaf swept", Leaf(0, 5000, 200, 0), true, false, "IfcWallStandardCase", "SweptSolid", 0},
      {"two leaves swept", Join({Leaf(0, 5000, 100, 0), Leaf(0, 5000, 100, 100, "Block")}), true, false,
       "IfcWallStandardCase", "SweptSolid", 0},
      {"one leaf the sweep cannot carry", Leaf(0, 5000, 100, 0, "Brick", added), false, true, "IfcWallStandardCase",
       "Brep", 0},
      {"leaves apart along the wall", Join({Leaf(0, 3000, 100, 0), Leaf(4000, 5000, 100, 200, "Block")}), false, false,
       "IfcWall", "SweptSolid", 2},
      {"an outline swept", outline, false, false, "IfcWall", "SweptSolid", 0},
      {"a leaf of no length", Leaf(0, 1e-9, 200, 0), true, false, "IfcWall", "", 0},
  };
  std::vector<std::pair<std::string, int>> walls;
  for (const Case& c : cases) walls.emplace_back(c.wall, 1);
  Open(walls);
  uint32_t position = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++position;
    {
      FormElement form(position);
      StandardWallBody swept, unswept;
      ASSERT_EQ(FormRecipeList_duplicate(form.recipes, swept.leaves.Out()), 0);
      ASSERT_EQ(FormRecipeList_duplicate(form.recipes, unswept.leaves.Out()), 0);
      EXPECT_EQ(IfcWallStandardCase::PrepareSweptBody(&swept, m_model), c.swept);
      EXPECT_EQ(IfcWallStandardCase::PrepareUnsweptLeaf(&unswept, m_model) && !c.swept, c.unswept);
    }
    const size_t products = Count(Design(), IfcProduct::Domain());
    ASSERT_EQ(Export(position, L"IfcWallStandardCase"), 0);
    EXPECT_EQ(Count(Design(), IfcProduct::Domain()), products + 1 + c.parts);
    auto* wall = tarquen::testing::Last<IfcWall>(Design());
    ASSERT_NE(wall, nullptr);
    EXPECT_STREQ(wall->RoseObject::Domain()->Name(), c.written);
    EXPECT_EQ(wall->GetMaterial()._IfcMaterialLayerSetUsage() != nullptr,
              std::string(c.written) == "IfcWallStandardCase");
    std::vector<IfcProduct*> bodies;
    if (RoseAggregate* parts = wall->GetAggregatedParts())
      for (size_t i = 0; i < parts->Size(); ++i) bodies.push_back(rose_cast<IfcProduct>(parts->GetObject(i)));
    EXPECT_EQ(bodies.size(), c.parts);
    if (bodies.empty()) bodies.push_back(wall);
    for (IfcProduct* product : bodies) {
      ASSERT_NE(product, nullptr);
      std::string body;
      if (auto* shape = rose_cast<IfcProductDefinitionShape>(product->Representation()))
        for (size_t i = 0; i < shape->Representations().size(); ++i)
          if (std::string(shape->Representations()[i]->RepresentationIdentifier()) == "Body")
            body = shape->Representations()[i]->RepresentationType();
      EXPECT_EQ(body, c.body);
    }
  }
  SaveAndCheck();
}

// A wall reads the scale of the model it is given, whatever model the current call names: its box
// is in that model's units (5000 x 200 units, 10000 to the metre), as a standard wall and as a
// wall of parts.
TEST_F(WallExport, WallsTakeTheScaleOfTheModelTheyAreGiven) {
  const std::string added = R"([{"typeId": 7, "mode": 1, "sweep": 3, "direction": [0, 0, 500],
    "tool": {"profile": [[1000, -50, 3000], [2000, -50, 3000], [2000, 50, 3000], [1000, 50, 3000]]}}])";
  Open({{Join({Leaf(0, 5000, 100, 0), Leaf(0, 5000, 100, 100, "Block")}), 1},
        {Join({Leaf(0, 5000, 100, 0, "Brick", added), Leaf(0, 5000, 100, 100, "Block")}), 1}});
  struct Case {
    const char* name;
    uint32_t position;
    IfcWall* wall;
  } cases[] = {{"standard wall", 1, IfcWallStandardCase::Create(Design())},
               {"wall of parts", 2, IfcWall::Create(Design())}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FormElement form(c.position);
    vnformrecipelist* list = form.recipes.Release();
    c.wall->InitGlobalIdAndOwner();
    const Transform identity = Transform::Identity();
    c.wall->ObjectPlacement(m_model->placementContext->GetLocalPlacement(&identity, nullptr, false));
    EXPECT_EQ(c.wall->AddFormRecipes(&list, nullptr, nullptr, m_model, 1.0, 0.0, nullptr, false), 0);
    hsaVNFormRecipeList_free(&list);
    IfcBoundingBox* box = nullptr;
    const auto representations = c.wall->Representation()->Representations();
    for (size_t i = 0; i < representations.size(); ++i)
      if (std::string(representations[i]->RepresentationType()) == "BoundingBox")
        box = rose_cast<IfcBoundingBox>(representations[i]->Items()[0]);
    ASSERT_NE(box, nullptr);
    EXPECT_NEAR(box->XDim(), 0.5, 1e-9);
    EXPECT_NEAR(box->YDim(), 0.02, 1e-9);
  }
}
