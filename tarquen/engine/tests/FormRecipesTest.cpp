// Form recipes exported through the engine: swept where every recipe of the
// list can be (an extrusion of the base by the sweep), as breps otherwise;
// the sweep test, the sweep of a recipe and the standard-case test.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/core/list.h>
#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/features.h>
#include <hsa/port/text.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/recipegen.h>
#include <stepkit/testing/ifccheck_gtest.h>

#include "engine/CompoundWall.h"
#include "engine/CurrentModel.h"
#include "engine/DataGroupListModel.h"
#include "engine/FormRecipeHelpers.h"
#include "engine/Model.h"
#include "entities/FreeFunctions.h"
#include "ifc2x3/IfcExtrudedAreaSolid.h"
#include "ifc2x3/IfcBuildingElementPart.h"
#include "ifc2x3/IfcFacetedBrep.h"
#include "ifc2x3/IfcMaterialLayerSetUsage.h"
#include "ifc2x3/IfcMaterialSelect.h"
#include "ifc2x3/IfcProduct.h"
#include "ifc2x3/IfcPropertySetDefinition.h"
#include "ifc2x3/IfcRelDefinesByProperties.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcRelAggregates.h"
#include "ifc2x3/IfcRelVoidsElement.h"
#include "ifc2x3/IfcRepresentation.h"
#include "ifc2x3/IfcSlab.h"
#include "ifc2x3/IfcObjectPlacement.h"
#include "ifc2x3/IfcOpeningElement.h"
#include "ifc2x3/IfcWall.h"
#include "ifc2x3/IfcWallStandardCase.h"
#include "testing/FormDesign.h"
#include "testing/Instances.h"
#include "testing/ModelFixture.h"

using tarquen::testing::BoxOpening;
using tarquen::testing::Count;
using tarquen::testing::FormElement;
using tarquen::testing::LoadForms;
using tarquen::testing::ModelFixture;
using tarquen::testing::WallRecipe;

namespace {

class FormRecipes : public ModelFixture {
 protected:
  void Load(const std::vector<std::string>& forms) {
    LoadForms(forms);
    OpenForWrite("forms");
    AddOwnerAndDefaults();
  }
  // Exports the form at that position with that part, family and name.
  VNTarquenResult ExportAs(uint32_t position, const wchar_t* part, const wchar_t* family, const wchar_t* name) {
    FormElement form(position);
    if (!form.recipes) return VNTarquen_FAILURE;
    std::wstring partText = part;
    std::wstring familyText = family;
    std::wstring nameText = name ? name : L"";
    vnformrecipelist* recipes = form.recipes.Release();
    const VNTarquenResult result = VNTarquenModel_addFormRecipes(
        m_model, nullptr, &recipes, partText.c_str(), familyText.c_str(), form.element, nullptr, 1.0, 0.0, nullptr,
        name ? nameText.data() : nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    hsaVNFormRecipeList_free(&recipes);
    return result;
  }
  VNTarquenResult Export(uint32_t position, const wchar_t* classText) {
    return ExportAs(position, classText, L"ifc", nullptr);
  }
  template <class T>
  T* Last() {
    return tarquen::testing::Last<T>(Design());
  }
  // Writes the file and checks it; the report tells what web-ifc meshed.
  hsa::testing::IfcFileReport SaveAndCheck() {
    EXPECT_EQ(VNTarquenModel_save(m_model), 0);
    return hsa::testing::ExpectValidIfcFile(pw::ToUtf8(m_scratch->W("forms.ifc")), "IFC2X3", true);
  }
};

double Volume(vnbreplist* breps) {
  double volume = 0.0, area = 0.0;
  DPoint3d centroid;
  EXPECT_EQ(hsaVNBrepList_getMassProperties(breps, &volume, &area, &centroid), 0);
  return volume;
}

std::string Slab() {
  return R"({"kind": "slab", "floorType": 56, "base": {"outline": [[0, 0, 0], [4000, 0, 0], [4000, 3000, 0],
    [0, 3000, 0]]}, "thickness": 250, "sweepDirection": [0, 0, -1]})";
}

std::string Feature(int typeId, bool suppressed = false) {
  return std::string("[").append(BoxOpening(typeId, 1000, 2000, 0, 2000, suppressed)).append("]");
}

// Every recipe of a list swept, or the whole list as breps; a clip feature
// cuts the extrusion as a half-space.
TEST_F(FormRecipes, SweptWhenEveryRecipeCanBe) {
  struct Case {
    const char* name;
    std::string recipes;
    const wchar_t* classText;
    VNTarquenResult result;
    size_t extrusions;
    size_t breps;
    double depth;  // of the last extrusion, in metres
  } cases[] = {
      {"plain wall", WallRecipe(0, 5000, 200, 3000), L"IfcWall", 0, 1, 0, 0.3},
      {"slab by its thickness", Slab(), L"IfcSlab", 0, 1, 0, 0.025},
      {"stray cut feature", WallRecipe(0, 5000, 200, 3000, Feature(-100005)), L"IfcWall", 0, 0, 1, 0},
      {"suppressed feature", WallRecipe(0, 5000, 200, 3000, Feature(-100005, true)), L"IfcWall", 0, 1, 0, 0.3},
      {"feature never exported", WallRecipe(0, 5000, 200, 3000, Feature(-100019)), L"IfcWall", 0, 1, 0, 0.3},
      {"one unsweepable recipe sends the list as breps",
       WallRecipe(0, 5000, 200, 3000) + ", " +
           WallRecipe(0, 5000, 200, 3000, Feature(-100005), R"(, "baseOffset": 300)"),
       L"IfcBuildingElementProxy", 0, 0, 2, 0},
      {"two sweepable recipes", WallRecipe(0, 5000, 200, 3000) + ", " + WallRecipe(0, 5000, 200, 1000),
       L"IfcBuildingElementProxy", 0, 2, 0, 0.1},
      {"clip feature: the extrusion in a clipping chain", WallRecipe(0, 5000, 200, 3000, Feature(-100015)), L"IfcWall",
       0, 1, 0, 0.3},
      // Its base gives no profile to extrude: written as breps, where the sweep was tried and failed.
      {"a recipe swept along a path of two lines",
       R"({"kind": "path", "floorType": 50, "base": {"profile": [[0, -100, 0], [0, 100, 0], [0, 100, 200],
         [0, -100, 200]], "path": [[0, 0, 0], [4000, 0, 0], [4000, 3000, 0]]}})",
       L"IfcWall", 0, 0, 1, 0},
  };
  std::vector<std::string> forms;
  for (const Case& c : cases) forms.push_back(c.recipes);
  Load(forms);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const size_t extrusions = Count(Design(), ifc2x3::IfcExtrudedAreaSolid::Domain());
    const size_t breps = Count(Design(), ifc2x3::IfcFacetedBrep::Domain());
    const size_t products = Count(Design(), ifc2x3::IfcProduct::Domain());
    EXPECT_EQ(Export(static_cast<uint32_t>(i + 1), c.classText), c.result);
    EXPECT_EQ(Count(Design(), ifc2x3::IfcExtrudedAreaSolid::Domain()), extrusions + c.extrusions);
    EXPECT_EQ(Count(Design(), ifc2x3::IfcFacetedBrep::Domain()), breps + c.breps);
    EXPECT_EQ(Count(Design(), ifc2x3::IfcProduct::Domain()), products + (c.result == 0 ? 1 : 0));
    if (c.extrusions) {
      EXPECT_NEAR(Last<ifc2x3::IfcExtrudedAreaSolid>()->Depth(), c.depth, 1e-9);
    }
  }
  const hsa::testing::IfcFileReport report = SaveAndCheck();
  if (report.webIfc.available) {
    EXPECT_EQ(report.webIfc.meshed.at("IfcWall"), "6/6");
    EXPECT_EQ(report.webIfc.meshed.at("IfcSlab"), "1/1");
  }
}

// The class from the part and family, and the name: the family's and the
// part's when the name is given empty.
TEST_F(FormRecipes, ClassAndNameFromPartAndFamily) {
  struct Case {
    const char* name;
    const wchar_t* part;
    const wchar_t* family;
    const wchar_t* given;  // name, null for none
    const char* made;
    const char* expectedName;  // null: no Name
  } cases[] = {
      {"the ifc family names the class by its part", L"IfcColumn", L"ifc", L"C1", "IfcColumn", "C1"},
      {"in any case", L"IfcColumn", L"IFC", nullptr, "IfcColumn", nullptr},
      {"an empty name is family and part", L"IfcBeam", L"ifc", L"", "IfcBeam", "ifc--IfcBeam"},
      {"an unmapped family naming a class", L"NoSuchPart", L"IfcSlab", L"", "IfcSlab", "IfcSlab--NoSuchPart"},
      {"else the part as it stands", L"IfcMember", L"NoSuchFamily", nullptr, "IfcMember", nullptr},
  };
  Load({WallRecipe(0, 5000, 200, 3000)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(ExportAs(1, c.part, c.family, c.given), 0);
    auto* product = Last<ifc2x3::IfcProduct>();
    ASSERT_NE(product, nullptr);
    EXPECT_STREQ(product->RoseObject::Domain()->Name(), c.made);
    if (c.expectedName) {
      EXPECT_STREQ(product->Name(), c.expectedName);
    } else {
      EXPECT_FALSE(product->isset_Name());
    }
  }
}

// A standard wall of one leaf that cannot be swept (a feature that adds to the body) is made again
// as the standard case its layer makes, its body written as any product's, with its axis and the
// usage of its layer, as the IFC4 export writes it; it keeps the first one's placement, which
// discarding the failed wall leaves in place.
TEST_F(FormRecipes, StandardWallOfALeafThatCannotBeSweptStaysOneAndKeepsThePlacement) {
  Load({WallRecipe(1000, 6000, 200, 3000, R"([{"typeId": 7, "mode": 1, "sweep": 3, "direction": [0, 0, 500],
    "tool": {"profile": [[2000, -50, 3000], [3000, -50, 3000], [3000, 50, 3000], [2000, 50, 3000]]}}])")});
  ASSERT_EQ(Export(1, L"IfcWallStandardCase"), 0);
  EXPECT_EQ(Count(Design(), ifc2x3::IfcWallStandardCase::Domain()), 1u);
  auto* wall = Last<ifc2x3::IfcWallStandardCase>();
  ASSERT_NE(wall, nullptr);
  ASSERT_NE(wall->GetMaterial()._IfcMaterialLayerSetUsage(), nullptr);
  EXPECT_NE(rose_cast<ifc2x3::IfcProductDefinitionShape>(wall->Representation())->FindRepresentation("Axis", nullptr),
            nullptr);
  ifc2x3::IfcObjectPlacement* placement = wall->ObjectPlacement();
  ASSERT_NE(placement, nullptr);
  EXPECT_FALSE(placement->IsTrashed());
  Transform placed;
  ASSERT_EQ(wall->GetPlacementTransform(&placed, m_model->uorScale), 0);
  EXPECT_NEAR(placed.form3d[0][3], 1000.0, 1e-6);
  const hsa::testing::IfcFileReport report = SaveAndCheck();
  if (report.webIfc.available) {
    EXPECT_EQ(report.webIfc.meshed.at("IfcWallStandardCase"), "1/1");
  }
}

// An opening feature of a wall becomes an opening element that voids it: the
// wall is swept whole, and read back with its openings it is the wall less
// the opening (5000 x 200 x 3000 less 900 x 200 x 2100). A mirrored recipe
// would put its openings on the other side, and an opening whose body cannot
// be made (a feature that does not cut) fails the wall: such an export fails
// and leaves nothing behind, not even the openings made before.
TEST_F(FormRecipes, OpeningFeatureVoidsTheWall) {
  const std::string door = std::string("[").append(BoxOpening(-100009, 1000, 1900, 0, 2100)).append("]");
  const std::string mirrored = R"(, "localCoords": [1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0])";
  std::string uncut = BoxOpening(-100006, 3000, 3900, 0, 2100);
  uncut.replace(uncut.find(R"("mode": 2)"), 9, R"("mode": 1)");
  const std::string doorThenUncut = std::string("[").append(BoxOpening(-100009, 1000, 1900, 0, 2100)).append(", ");
  Load({WallRecipe(0, 5000, 200, 3000, door), WallRecipe(0, 5000, 200, 3000, door, mirrored),
        WallRecipe(0, 5000, 200, 3000, std::string(doorThenUncut).append(uncut).append("]"))});
  ASSERT_EQ(Export(1, L"IfcWall"), 0);
  auto* wall = Last<ifc2x3::IfcWall>();
  ASSERT_NE(wall, nullptr);
  EXPECT_EQ(Count(Design(), ifc2x3::IfcExtrudedAreaSolid::Domain()), 2u) << "the wall and its opening";
  ASSERT_EQ(Count(Design(), ifc2x3::IfcOpeningElement::Domain()), 1u);
  EXPECT_EQ(Count(Design(), ifc2x3::IfcRelVoidsElement::Domain()), 1u);
  auto* opening = Last<ifc2x3::IfcOpeningElement>();
  EXPECT_STREQ(opening->ObjectType(), "Opening");
  EXPECT_STREQ(opening->Name(), "0.21 X 0.09") << "width (its height) first";
  struct Read {
    const char* name;
    bool applyOpenings;
    double volume;
  } reads[] = {{"with its openings", true, 2.622e9}, {"body alone", false, 3e9}};
  for (const Read& r : reads) {
    SCOPED_TRACE(r.name);
    hsa::Owned<hsaVNBrepList_free> read;
    ASSERT_EQ(wall->GetBodyBrepList(read.Out(), m_model->uorScale, 1.0, r.applyOpenings, nullptr, nullptr), 0);
    EXPECT_NEAR(Volume(read), r.volume, 1.0);
  }

  const size_t placements = Count(Design(), ifc2x3::IfcObjectPlacement::Domain());
  const size_t sets = Count(Design(), ifc2x3::IfcPropertySetDefinition::Domain());
  const size_t definitions = Count(Design(), ifc2x3::IfcRelDefinesByProperties::Domain());
  for (const uint32_t failing : {2u, 3u}) {
    SCOPED_TRACE(failing == 2 ? "mirrored" : "second opening uncut");
    EXPECT_EQ(Export(failing, L"IfcWall"), VNTarquen_FAILURE);
    EXPECT_EQ(Count(Design(), ifc2x3::IfcWall::Domain()), 1u);
    EXPECT_EQ(Count(Design(), ifc2x3::IfcOpeningElement::Domain()), 1u);
    EXPECT_EQ(Count(Design(), ifc2x3::IfcRelVoidsElement::Domain()), 1u);
    EXPECT_EQ(Count(Design(), ifc2x3::IfcObjectPlacement::Domain()), placements);
    EXPECT_EQ(Count(Design(), ifc2x3::IfcPropertySetDefinition::Domain()), sets);
    EXPECT_EQ(Count(Design(), ifc2x3::IfcRelDefinesByProperties::Domain()), definitions);
  }
  const hsa::testing::IfcFileReport report = SaveAndCheck();
  if (report.webIfc.available) {
    EXPECT_EQ(report.webIfc.meshed.at("IfcWall"), "1/1");
  }
}

// The exported recipe keeps the features in force: a suppressed opening leaves it, and only the
// openings in force void the wall.
TEST_F(FormRecipes, SuppressedFeaturesLeaveTheExportedRecipe) {
  const auto features = [](bool first, bool second) {
    return std::string("[")
        .append(BoxOpening(-100009, 1000, 1900, 0, 2100, !first))
        .append(", ")
        .append(BoxOpening(-100009, 3000, 3900, 0, 2100, !second))
        .append("]");
  };
  const struct {
    const char* name;
    bool first, second;
    int left;
  } cases[] = {
      {"both in force", true, true, 2}, {"one suppressed", false, true, 1}, {"both suppressed", false, false, 0}};
  std::vector<std::string> walls;
  for (const auto& c : cases) walls.push_back(WallRecipe(0, 5000, 200, 3000, features(c.first, c.second)));
  Load(walls);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const size_t openings = Count(Design(), ifc2x3::IfcOpeningElement::Domain());
    FormElement form(static_cast<uint32_t>(i + 1));
    vnformrecipelist* recipes = form.recipes.Release();
    std::wstring part = L"IfcWall", family = L"ifc";
    ASSERT_EQ(
        VNTarquenModel_addFormRecipes(m_model, nullptr, &recipes, part.c_str(), family.c_str(), form.element, nullptr,
                                      1.0, 0.0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false),
        0);
    hsa::Owned<hsaVNFeatureList_free> left;
    ASSERT_EQ(hsaVNFormRecipe_getFeatureList(hsaVNFormRecipeList_getFormRecipe(recipes, 0), left.Out()), 0);
    int count = 0;
    for (int k = 0; vnfeature* feature = hsaVNFeatureList_getFeature(left, k); ++k, ++count)
      EXPECT_FALSE(hsaVNFeature_getSuppressed(feature));
    EXPECT_EQ(count, cases[i].left);
    EXPECT_EQ(Count(Design(), ifc2x3::IfcOpeningElement::Domain()) - openings, static_cast<size_t>(cases[i].left));
    hsaVNFormRecipeList_free(&recipes);
  }
}

// An opening across a wall exported as breps is stretched from one face of
// the wall to the other, whichever way it points, and still cuts through.
TEST_F(FormRecipes, CrossingOpeningStretchedFromFaceToFace) {
  const auto opening = [](int typeId, const char* direction) {
    return std::string(R"([{"typeId": )") + std::to_string(typeId) + R"(, "mode": 2, "sweep": 3, "direction": )" +
           direction + R"(, "tool": {"profile": [[1000, 0, 0], [2000, 0, 0], [2000, 0, 2000], [1000, 0, 2000]]}}])";
  };
  struct Case {
    const char* name;
    std::string features;
    int sweep;  // of the feature afterwards
  } cases[] = {
      {"towards the left face", opening(-100006, "[0, 150, 0]"), 2},
      {"towards the right face", opening(-100006, "[0, -150, 0]"), 2},
      {"through a thicker wall than its sweep", opening(-100006, "[0, 50, 0]"), 2},
      {"other feature left as it is", opening(-100005, "[0, 150, 0]"), 3},
  };
  std::vector<std::string> forms;
  for (const Case& c : cases) forms.push_back(WallRecipe(0, 5000, 200, 3000, c.features));
  Load(forms);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    FormElement form(static_cast<uint32_t>(i + 1));
    vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(form.recipes, 0);
    ASSERT_EQ(FormRecipe_extendCrossingFeatures(recipe), 0);
    hsa::Owned<hsaVNFeatureList_free> features;
    ASSERT_EQ(hsaVNFormRecipe_getFeatureList(recipe, features.Out()), 0);
    EXPECT_EQ(hsaVNFeature_getSweep(hsaVNFeatureList_getFeature(features, 0)), c.sweep);
    hsa::Owned<hsaVNBrepList_free> body;
    ASSERT_EQ(hsaVNFormRecipe_getBrepList(recipe, body.Out()), 0);
    EXPECT_NEAR(Volume(body), 5000.0 * 200 * 3000 - 1000.0 * 200 * 2000, 1.0);
  }
}

// A slab is swept only with both its caps (49 and 50) and sides square to
// the sweep.
TEST_F(FormRecipes, SlabSweptWithBothCapsAndUprightSides) {
  Load({Slab()});
  FormElement form(1);
  vnformrecipe* slab = hsaVNFormRecipeList_getFormRecipe(form.recipes, 0);
  ASSERT_NE(slab, nullptr);
  struct Case {
    const char* name;
    int drop;  // type of the polygon taken out, 0 for none
    DVec3d sweep;
    bool sweepable;
  } cases[] = {
      {"both caps, upright sides", 0, {0, 0, -1}, true},
      {"no polygon 49", 49, {0, 0, -1}, false},
      {"no polygon 50", 50, {0, 0, -1}, false},
      {"sides not square to the sweep", 0, {0, 0.6, -0.8}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hsa::Owned<hsaVNPolyList_free> polygons;
    ASSERT_EQ(hsaVNFormRecipeSlab_getPolyList(slab, polygons.Out()), 0);
    for (int i = 0; vnpoly* polygon = hsaVNPolyList_getPoly(polygons, i); ++i) {
      if (!c.drop || hsaVNPoly_getType(polygon) != c.drop) continue;
      vnpoly* taken = hsaVNPolyList_unlinkNode(polygons, polygon);
      hsaVNPoly_free(&taken);
      break;
    }
    EXPECT_EQ(SlabPolygons_areSweepable(polygons, &c.sweep), c.sweepable);
  }
  const DVec3d down{0, 0, -1};
  EXPECT_FALSE(SlabPolygons_areSweepable(nullptr, &down));
  CurrentModelScope scope(m_model, form.element);
  EXPECT_TRUE(ifc2x3::IfcSlab::Create(Design())->IsSweepRecipe(slab));
}

// A wall of several recipes aggregates one part per recipe, each with its
// own body; the wall carries the axis and the box.
TEST_F(FormRecipes, WallOfSeveralRecipesIsMadeOfParts) {
  Load({WallRecipe(0, 5000, 100, 3000) + ", " + WallRecipe(0, 5000, 100, 3000, "[]", R"(, "baseOffset": 100)")});
  ASSERT_EQ(Export(1, L"IfcWall"), 0);
  std::vector<std::string> names;
  RoseCursor parts(Design(), ifc2x3::IfcBuildingElementPart::Domain());
  while (auto* part = rose_cast<ifc2x3::IfcBuildingElementPart>(parts.Next())) names.push_back(part->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"1", "2"}));
  auto* aggregates = Last<ifc2x3::IfcRelAggregates>();
  ASSERT_NE(aggregates, nullptr);
  EXPECT_NE(rose_cast<ifc2x3::IfcWall>(aggregates->RelatingObject()), nullptr);
  EXPECT_EQ(aggregates->RelatedObjects().size(), 2u);
  EXPECT_EQ(Count(Design(), ifc2x3::IfcExtrudedAreaSolid::Domain()), 2u);
  SaveAndCheck();
}

// The leaves of a wall share its host ids; each part still has a GlobalId of its own, apart
// from the wall's, and the next export of the same design gives the same ones.
TEST_F(FormRecipes, PartsOfAWallHaveGlobalIdsOfTheirOwn) {
  const std::vector<std::string> leaves = {WallRecipe(0, 5000, 100, 3000),
                                           WallRecipe(0, 5000, 100, 3000, "[]", R"(, "baseOffset": 100)"),
                                           WallRecipe(0, 5000, 50, 3000, "[]", R"(, "baseOffset": 200)")};
  auto exportOnce = [&] {
    std::vector<std::string> ids;
    Load({leaves[0] + ", " + leaves[1] + ", " + leaves[2]});
    EXPECT_EQ(Export(1, L"IfcWall"), 0);
    if (auto* wall = Last<ifc2x3::IfcWall>()) ids.push_back(wall->GlobalId());
    RoseCursor parts(Design(), ifc2x3::IfcBuildingElementPart::Domain());
    while (auto* part = rose_cast<ifc2x3::IfcBuildingElementPart>(parts.Next())) ids.push_back(part->GlobalId());
    SaveAndCheck();
    return ids;
  };
  const std::vector<std::string> first = exportOnce();
  ASSERT_EQ(first.size(), 4u);
  EXPECT_EQ(std::set<std::string>(first.begin(), first.end()).size(), 4u);
  for (const std::string& id : first) EXPECT_EQ(id.size(), 22u) << id;

  ASSERT_EQ(VNTarquenModel_close(m_model, nullptr, false, false, nullptr, false), 0);
  VNTarquenModel_free(&m_model);
  m_model = VNTarquenModel_construct(m_parser);
  ASSERT_NE(m_model, nullptr);
  VNTarquenModel_setScaleUORsToMeters(m_model, 10000.0);
  EXPECT_EQ(exportOnce(), first);
}

// Wall base quantities from the monitor, before the volumes.
TEST_F(FormRecipes, WallQuantities) {
  Load({WallRecipe(0, 5000, 200, 3000)});
  FormElement form(1);
  CurrentModelScope scope(m_model, form.element);
  auto* wall = ifc2x3::IfcWall::Create(Design());
  wall->SetQuantityMonitorFromFormRecipes(form.recipes, 10000.0, true, nullptr);
  std::unique_ptr<ListModel, void (*)(ListModel*)> rows(DataGroupListModel_create(false),
                                                        [](ListModel* list) { hsaListModel_destroy(list, true); });
  wall->ExportBaseQuantities(rows.get());
  EXPECT_EQ(hsaListModel_getRowCount(rows.get()), 7);
}

// The sweep of one recipe: the given depth, else its height; a straight
// path is a straight sweep, a longer one a path sweep.
TEST_F(FormRecipes, SweepOfARecipe) {
  const std::string path = R"({"kind": "path", "base": {"profile": [[0, -100, 0], [0, 100, 0], [0, 100, 200],
    [0, -100, 200]], "path": )";
  const std::string arc = R"({"centre": [0, 0, 0], "axis1": 4000, "start": 0, "sweep": 1.5, "axis2": )";
  Load({WallRecipe(0, 5000, 200, 3000), path + "[[0, 0, 0], [4000, 0, 0]]}}",
        path + "[[0, 0, 0], [4000, 0, 0], [4000, 3000, 0]]}}", Slab(), path + arc + "4000}}}",
        path + arc + "4000.001}}}"});
  struct Case {
    uint32_t position;
    double depth;
    int kind;
    double expectedDepth;
    DVec3d direction;
  } cases[] = {
      {1, 0.0, SweepDescriptor::kLinear, 3000, {0, 0, 1}},
      {1, 0.00005, SweepDescriptor::kLinear, 3000, {0, 0, 1}},
      {1, 1200, SweepDescriptor::kLinear, 1200, {0, 0, 1}},
      {1, -1200, SweepDescriptor::kLinear, 3000, {0, 0, 1}},  // at most 0.0001: the height
      {2, 0.0, SweepDescriptor::kLinear, 0, {0, 0, 1}},
      {3, 0.0, SweepDescriptor::kPath, 0, {0, 0, 1}},
      {4, 0.0, SweepDescriptor::kLinear, 250, {0, 0, -1}},
      {5, 0.0, SweepDescriptor::kRevolution, 0, {-1, 0, 0}},  // a circular arc
      {6, 0.0, SweepDescriptor::kPath, 0, {0, 0, 1}},         // radii 0.001 apart: elliptic
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "recipe " << c.position << " depth " << c.depth);
    FormElement form(c.position);
    SweepDescriptor sweep;
    sweep.InitFromRecipe(hsaVNFormRecipeList_getFormRecipe(form.recipes, 0), c.depth);
    EXPECT_EQ(sweep.kind, c.kind);
    EXPECT_EQ(sweep.path != nullptr, c.kind == SweepDescriptor::kPath) << "the path kept for a path sweep only";
    if (c.kind == SweepDescriptor::kRevolution) {
      EXPECT_NEAR(sweep.endAngle - sweep.startAngle, 1.5, 1e-12);
      EXPECT_NEAR(sweep.axis.form3d[2][2], 1.0, 1e-12) << "about the vertical axis";
      const DVec3d direction = sweep.GetDirection();
      EXPECT_NEAR(direction.x, c.direction.x, 1e-12);
      EXPECT_NEAR(direction.y, c.direction.y, 1e-12);
    }
    if (c.kind != SweepDescriptor::kLinear) continue;
    if (c.expectedDepth > 0) {
      EXPECT_NEAR(sweep.depth, c.expectedDepth, 1e-9);
    }
    const DVec3d direction = sweep.GetDirection();
    EXPECT_NEAR(direction.x, c.direction.x, 1e-12);
    EXPECT_NEAR(direction.y, c.direction.y, 1e-12);
    EXPECT_NEAR(direction.z, c.direction.z, 1e-12);
  }
  SweepDescriptor none;
  none.InitFromRecipe(nullptr, 0.0);
  EXPECT_EQ(none.kind, SweepDescriptor::kNone);
  const DVec3d up = none.GetDirection();
  EXPECT_EQ(up.z, 1.0);
}

TEST_F(FormRecipes, StandardCaseNeedsAVerticalSweep) {
  Load({WallRecipe(0, 5000, 200, 3000), WallRecipe(0, 5000, 200, 3000, "[]", R"(, "sweepDirection": [0, 0.001, 1])")});
  FormElement upright(1), leaning(2);
  EXPECT_TRUE(CompoundWall::CanBeStandardCase(upright.recipes, nullptr));
  EXPECT_FALSE(CompoundWall::CanBeStandardCase(leaning.recipes, nullptr));
  EXPECT_FALSE(CompoundWall::CanBeStandardCase(nullptr, nullptr));
  // Laid on its side by the transform, the upright sweep is no longer vertical.
  Transform side = Transform::Identity();
  side.form3d[1][1] = 0, side.form3d[1][2] = -1, side.form3d[2][1] = 1, side.form3d[2][2] = 0;
  EXPECT_FALSE(CompoundWall::CanBeStandardCase(upright.recipes, &side));
}

// A recipe with its base clipped has it as one sheet; a feature that is no
// clip leaves no clip.
TEST_F(FormRecipes, PreparedSweptBody) {
  Load({WallRecipe(0, 5000, 200, 3000, Feature(-100005)), WallRecipe(0, 5000, 200, 3000, Feature(-100015))});
  FormElement plain(1), clipped(2);
  SweptRecipe first, second;
  ASSERT_EQ(FormRecipe_prepareSweptBody(hsaVNFormRecipeList_getFormRecipe(plain.recipes, 0), &first), 0);
  EXPECT_EQ(hsaVNBrepList_getFaceCount(first.base), 1);
  EXPECT_TRUE(first.clips.empty());
  ASSERT_EQ(FormRecipe_prepareSweptBody(hsaVNFormRecipeList_getFormRecipe(clipped.recipes, 0), &second), 0);
  ASSERT_EQ(second.clips.size(), 1u);
  EXPECT_EQ(second.clips[0].kind, ExportClipFeatures::Clip::kFeature);
  EXPECT_EQ(FormRecipe_prepareSweptBody(nullptr, &second), VNTarquen_FAILURE);
}

// Every point of every face of the sheets, holes included, in order.
std::vector<DPoint3d> SheetPoints(vnbreplist* breps) {
  std::vector<DPoint3d> points;
  hsa::Owned<hsaVNPolyList_free> polygons;
  if (!breps || hsaVNBrepList_getPolyList(breps, polygons.Out(), 0) != 0) return points;
  for (int i = 0; vnpoly* poly = hsaVNPolyList_getPoly(polygons, i); ++i) {
    DPoint3d corners[64];
    const int n = hsaVNPoly_getPoints(poly, corners, 64);
    points.insert(points.end(), corners, corners + n);
    for (int h = 0; h < hsaVNPoly_getHoleCount(poly); ++h) {
      const int m = hsaVNPoly_getHolePoints(poly, h, corners, 64);
      points.insert(points.end(), corners, corners + m);
    }
  }
  return points;
}

std::vector<bool> SuppressedStates(vnformrecipe* recipe) {
  std::vector<bool> states;
  hsa::Owned<hsaVNFeatureList_free> features;
  hsaVNFormRecipe_getFeatureList(recipe, features.Out());
  for (int i = 0; vnfeature* feature = hsaVNFeatureList_getFeature(features, i); ++i)
    states.push_back(hsaVNFeature_getSuppressed(feature));
  return states;
}

// The base sheet is what the host clips with every feature but the clip elements suppressed,
// whether or not a feature in force calls for suppressing; the features keep their states.
TEST_F(FormRecipes, ClippedBaseIsTheBaseWithTheFeaturesSuppressed) {
  std::string slab = Slab();
  slab.insert(slab.rfind('}'), std::string(R"(, "features": )").append(Feature(-100005)));
  const std::string clipAndOpening = std::string("[")
                                         .append(BoxOpening(-100002, 0, 500, 0, 3000))
                                         .append(", ")
                                         .append(BoxOpening(-100009, 1000, 2000, 0, 2000, true))
                                         .append("]");
  const struct {
    const char* name;
    std::string recipe;
  } cases[] = {
      {"no feature", WallRecipe(0, 5000, 200, 3000)},
      {"an opening", WallRecipe(0, 5000, 200, 3000, Feature(-100009))},
      {"a clip element and a suppressed opening", WallRecipe(0, 5000, 200, 3000, clipAndOpening)},
      {"a base-defining feature in force without a tool",
       WallRecipe(0, 5000, 200, 3000, R"([{"typeId": -100016, "mode": 2}])")},
      {"the same suppressed",
       WallRecipe(0, 5000, 200, 3000, R"([{"typeId": -100016, "mode": 2, "suppressed": true}])")},
      {"a slab with an opening", slab},
  };
  std::vector<std::string> recipes;
  for (const auto& c : cases) recipes.push_back(c.recipe);
  Load(recipes);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    FormElement form(static_cast<uint32_t>(i + 1));
    vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(form.recipes, 0);
    ASSERT_NE(recipe, nullptr);
    const std::vector<bool> states = SuppressedStates(recipe);

    hsa::Owned<hsaVNFormRecipeList_free> copy;
    ASSERT_EQ(hsaVNFormRecipe_duplicate(copy.Out(), recipe), 0);
    hsa::Owned<hsaVNBrepList_free> expected;
    StatusInt expectedStatus = HSA_ERROR;
    {
      FormRecipeSuppressor suppressed(hsaVNFormRecipeList_getFormRecipe(copy, 0));
      expectedStatus =
          hsaVNFormRecipe_generateBaseBrepClipped(hsaVNFormRecipeList_getFormRecipe(copy, 0), 1, expected.Out());
    }
    ASSERT_EQ(expectedStatus, 0);

    hsa::Owned<hsaVNBrepList_free> base;
    ASSERT_EQ(FormRecipe_generateClippedBaseBrep(recipe, base.Out()), VNTarquen_SUCCESS);
    EXPECT_EQ(hsaVNBrepList_getFaceCount(base), 1);
    const std::vector<DPoint3d> got = SheetPoints(base), want = SheetPoints(expected);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_GE(got.size(), 4u);
    for (size_t k = 0; k < got.size(); ++k)
      EXPECT_TRUE(got[k].x == want[k].x && got[k].y == want[k].y && got[k].z == want[k].z) << k;
    EXPECT_EQ(SuppressedStates(recipe), states);
  }
}

// The prepared body reads the features once: its base and clips are those the recipe gives when
// each is asked for alone, whether or not the features had to be suppressed for the base; the
// features it read are handed on only when they were not.
TEST_F(FormRecipes, PreparedSweptBodyIsItsBaseAndClipsAskedAlone) {
  const std::string clipAndOpening = std::string("[")
                                         .append(BoxOpening(-100015, 0, 1000, 0, 3000))
                                         .append(", ")
                                         .append(BoxOpening(-100009, 2000, 3000, 0, 2000))
                                         .append("]");
  const std::string clipAndBase =
      std::string("[").append(BoxOpening(-100015, 0, 1000, 0, 3000)).append(R"(, {"typeId": -100016, "mode": 2}])");
  Load({WallRecipe(0, 5000, 200, 3000, clipAndOpening), WallRecipe(0, 5000, 200, 3000, clipAndBase)});
  for (uint32_t position : {1u, 2u}) {
    SCOPED_TRACE(position);
    FormElement prepared(position), alone(position);
    SweptRecipe swept;
    ASSERT_EQ(FormRecipe_prepareSweptBody(hsaVNFormRecipeList_getFormRecipe(prepared.recipes, 0), &swept), 0);
    vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(alone.recipes, 0);
    hsa::Owned<hsaVNBrepList_free> base;
    ASSERT_EQ(FormRecipe_generateClippedBaseBrep(recipe, base.Out()), VNTarquen_SUCCESS);
    ClipList clips;
    ASSERT_EQ(ExportClipFeatures::CollectFromRecipe(clips, recipe), VNTarquen_SUCCESS);
    const std::vector<DPoint3d> got = SheetPoints(swept.base), want = SheetPoints(base);
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); ++k)
      EXPECT_TRUE(got[k].x == want[k].x && got[k].y == want[k].y && got[k].z == want[k].z) << k;
    ASSERT_EQ(swept.clips.size(), clips.size());
    ASSERT_EQ(clips.size(), 1u);
    for (size_t k = 0; k < clips.size(); ++k) {
      ASSERT_EQ(swept.clips[k].kind, ExportClipFeatures::Clip::kFeature);
      ASSERT_EQ(clips[k].kind, ExportClipFeatures::Clip::kFeature);
      vnfeature* mine =
          hsaVNFeatureList_getFeature(static_cast<const ExportClipFeatures::IfcFeature&>(swept.clips[k]).features, 0);
      vnfeature* theirs =
          hsaVNFeatureList_getFeature(static_cast<const ExportClipFeatures::IfcFeature&>(clips[k]).features, 0);
      EXPECT_EQ(hsaVNFeature_getTypeId(mine), hsaVNFeature_getTypeId(theirs));
      EXPECT_EQ(hsaVNFeature_getSuppressed(mine), hsaVNFeature_getSuppressed(theirs));
      DRange3d a, b;
      ASSERT_EQ(hsaVNFeature_getRange(mine, &a), 0);
      ASSERT_EQ(hsaVNFeature_getRange(theirs, &b), 0);
      EXPECT_TRUE(a.low.x == b.low.x && a.high.x == b.high.x && a.low.z == b.low.z && a.high.z == b.high.z);
    }
    ExportClipFeatures::Clear(clips);
    // The features read are handed on as the recipe gives them after the body, unless the base
    // had the recipe's features written (suppressed and restored) meanwhile.
    if (position == 2) {
      EXPECT_EQ(swept.features, nullptr);
      continue;
    }
    ASSERT_NE(swept.features, nullptr);
    hsa::Owned<hsaVNFeatureList_free> after;
    ASSERT_EQ(hsaVNFormRecipe_getFeatureList(hsaVNFormRecipeList_getFormRecipe(prepared.recipes, 0), after.Out()), 0);
    int k = 0;
    for (; vnfeature* theirs = hsaVNFeatureList_getFeature(after, k); ++k) {
      vnfeature* mine = hsaVNFeatureList_getFeature(swept.features, k);
      ASSERT_NE(mine, nullptr) << k;
      EXPECT_EQ(hsaVNFeature_getTypeId(mine), hsaVNFeature_getTypeId(theirs)) << k;
      EXPECT_EQ(hsaVNFeature_getSuppressed(mine), hsaVNFeature_getSuppressed(theirs)) << k;
      DRange3d a, b;
      ASSERT_EQ(hsaVNFeature_getRange(mine, &a), 0);
      ASSERT_EQ(hsaVNFeature_getRange(theirs, &b), 0);
      EXPECT_TRUE(a.low.x == b.low.x && a.high.x == b.high.x && a.low.z == b.low.z && a.high.z == b.high.z) << k;
    }
    EXPECT_EQ(k, 2);
    EXPECT_EQ(hsaVNFeatureList_getFeature(swept.features, k), nullptr);
  }
}

// A recipe swept with a base-defining feature (a shrink-wrapper) is trimmed to what the wrapper
// keeps: a wall's base line to the part under it, from x 1000 to 3000. Where the wrapper cannot
// trim it, the body fails and nothing of it is written: a wrapper swept along the wall casts no
// shadow on its base, one beside the wall keeps nothing of it, one whose arms lie over a slab keeps
// two pieces of its outline. The first wrote a body whose base, range and quantities reached
// beyond what the wrapper keeps.
TEST_F(FormRecipes, ASweptRecipeFailsWhereItsWrapperCannotTrimItsBase) {
  // The wrapper's tool: a profile at z = 0 swept up by the wall's height, or a sheet across the wall
  // at x = `from` swept along it.
  const auto wrapper = [](double from, double to, bool along) {
    const std::string a = std::to_string(from), b = std::to_string(to);
    const std::string profile =
        along ? "[" + a + ", -500, 0], [" + a + ", 500, 0], [" + a + ", 500, 3000], [" + a + ", -500, 3000]"
              : "[" + a + ", -500, 0], [" + b + ", -500, 0], [" + b + ", 500, 0], [" + a + ", 500, 0]";
    return R"([{"typeId": -100016, "mode": 3, "sweep": 2, "direction": )" +
           std::string(along ? "[" + std::to_string(to - from) + ", 0, 0]" : "[0, 0, 3000]") +
           R"(, "tool": {"profile": [)" + profile + "]}}]";
  };
  std::string slab = Slab();
  slab.insert(slab.rfind('}'), R"(, "features": [{"typeId": -100016, "mode": 3, "sweep": 2,
    "direction": [0, 0, -250], "tool": {"profile": [[0, -1000, 0], [4000, -1000, 0], [4000, 1000, 0],
    [3000, 1000, 0], [3000, -500, 0], [1000, -500, 0], [1000, 1000, 0], [0, 1000, 0]]}}])");
  const struct {
    const char* name;
    std::string recipe;
    bool trimmed;
  } cases[] = {
      {"a wall under its wrapper", WallRecipe(0, 5000, 200, 3000, wrapper(1000, 3000, false)), true},
      {"a wall whose wrapper is swept along it", WallRecipe(0, 5000, 200, 3000, wrapper(1000, 3000, true)), false},
      {"a wall beside its wrapper", WallRecipe(0, 5000, 200, 3000, wrapper(8000, 10000, false)), false},
      {"a slab under the arms of a U", slab, false},
  };
  std::vector<std::string> recipes;
  for (const auto& c : cases) recipes.push_back(c.recipe);
  Load(recipes);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    FormElement form(static_cast<uint32_t>(i + 1));
    ASSERT_NE(form.recipes.get(), nullptr);
    CurrentModelScope scope(m_model, form.element);
    ifc2x3::IfcProduct* product = VNTarquenModel::CreateProduct(m_model, L"IfcWall", L"", L"", false);
    ASSERT_NE(product, nullptr);
    // Swept whatever its features, as the one leaf of a standard wall is.
    const VNTarquenResult result =
        product->AddFormRecipe(form.recipes, 0, nullptr, nullptr, 1.0, 0.0, nullptr, false, 0);
    EXPECT_EQ(result, cases[i].trimmed ? VNTarquen_SUCCESS : VNTarquen_FAILURE);
    EXPECT_EQ(product->Representation() != nullptr, cases[i].trimmed);
    if (!cases[i].trimmed) continue;
    DRange3d range;
    ASSERT_EQ(hsaVNFormRecipe_getRange(hsaVNFormRecipeList_getFormRecipe(form.recipes, 0), &range), 0);
    EXPECT_NEAR(range.low.x, 1000, 1e-6);
    EXPECT_NEAR(range.high.x, 3000, 1e-6);
  }
}

}  // namespace
