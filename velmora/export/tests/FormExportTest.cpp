// Forms and form lists: which exporter the factory makes for a form, the
// features a form sorts out, its layer offsets, sweep path and placement,
// openings written as objects of their own that void their wall (or recesses),
// and doors and windows that fill them.
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/core/cfg.h>
#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/ids.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <ifc4/IfcAxis2Placement3D.h>
#include <ifc4/IfcBooleanClippingResult.h>
#include <ifc4/IfcBuildingElementPart.h>
#include <ifc4/IfcCartesianPoint.h>
#include <ifc4/IfcDirection.h>
#include <ifc4/IfcDoor.h>
#include <ifc4/IfcElementAssembly.h>
#include <ifc4/IfcExtrudedAreaSolid.h>
#include <ifc4/IfcHalfSpaceSolid.h>
#include <ifc4/IfcLocalPlacement.h>
#include <ifc4/IfcOpeningElement.h>
#include <ifc4/IfcPlane.h>
#include <ifc4/IfcPolygonalBoundedHalfSpace.h>
#include <ifc4/IfcProductDefinitionShape.h>
#include <ifc4/IfcRelAggregates.h>
#include <ifc4/IfcDefinitionSelect.h>
#include <ifc4/IfcRelAssociatesMaterial.h>
#include <ifc4/IfcRelContainedInSpatialStructure.h>
#include <ifc4/IfcRelFillsElement.h>
#include <ifc4/IfcRelVoidsElement.h>
#include <ifc4/IfcShapeAspect.h>
#include <ifc4/IfcShapeRepresentation.h>
#include <ifc4/IfcSlab.h>
#include <ifc4/IfcSpatialElement.h>
#include <ifc4/IfcWall.h>
#include <ifc4/IfcWindow.h>
#include <ifccheck_gtest.h>
#include <velmora/export/ExpKemForm.h>
#include <velmora/export/ExportAsIfcEntity.h>
#include <velmora/export/ExpKemFormList.h>
#include <velmora/export/ExpKemVoidElement.h>
#include <velmora/export/ExportItem.h>
#include <velmora/export/MaterialAssociations.h>
#include <velmora/geometry/LocalPlacement.h>
#include <velmora/geometry/SweepBody.h>
#include <velmora/script/ProjectUnits.h>

#include "CollectionTestSupport.h"
#include "ExportTestSupport.h"

namespace {

// A linear wall along x from (x0, 0) of 6 m, 200 thick and 2.8 m high
// (centred on its base), with the features given; offset type 0 writes none.
std::string Wall(int id, int x0, const std::string& features, const std::string& extra = "", int offsetType = 2,
                 int thickness = 200) {
  const std::string offset = offsetType ? R"(, "offsetType": )" + std::to_string(offsetType) : "";
  return R"({"id": )" + std::to_string(id) + R"(, "pos": )" + std::to_string(id - 100) +
         R"(, "type": 2, "level": 1, "label": {"kind": "form", "family": "Wall", "part": "Brick"},
   "form": {"recipes": [{"kind": "linear", "floorType": 50, "uniqueId": )" +
         std::to_string(id) + R"(, "base": {"start": [)" + std::to_string(x0) + R"(, 0, 0], "end": [)" +
         std::to_string(x0 + 6000) + R"(, 0, 0]},
     "thickness": )" +
         std::to_string(thickness) + R"(, "height": 2800)" + offset + extra + R"(, "features": [)" + features + "]}]}}";
}

// A slab of two layers, 200 each, one on the other: two recipes of one element.
std::string TwoLayerSlab(int id) {
  std::string recipes;
  for (int layer = 0; layer < 2; ++layer) {
    const std::string z = std::to_string(layer * 200);
    recipes += std::string(layer ? ", " : "") + R"({"kind": "slab", "floorType": 56, "uniqueId": )" +
               std::to_string(id * 10 + layer) + R"(, "partName": "Layer )" + std::to_string(layer + 1) +
               R"(", "base": {"outline": [[0, 0, )" + z + "], [3000, 0, " + z + "], [3000, 3000, " + z +
               "], [0, 3000, " + z + R"(]]}, "thickness": 200, "height": 200, "sweepDirection": [0, 0, 1]})";
  }
  return R"({"id": )" + std::to_string(id) + R"(, "pos": )" + std::to_string(id - 100) +
         R"(, "type": 2, "level": 1, "label": {"kind": "form", "family": "Slab", "part": "Concrete"},
   "form": {"recipes": [)" +
         recipes + "]}}";
}

// A rectangular hole in the wall's plane y = 0 from x0 to x1 and z0 to z1,
// swept `sweep` (2 one way from the face y = -100, 3 both ways) by `depth`;
// its stored "sweepMode" is the sweep unless given (-1: none).
std::string Hole(int typeId, int x0, int x1, int z0, int z1, int sweep, int depth, const char* name,
                 int sweepMode = 0) {
  const std::string y = sweep == 2 ? "-100" : "0";
  if (sweepMode == 0) sweepMode = sweep;
  const std::string storedMode = sweepMode > 0 ? R"(, "sweepMode": )" + std::to_string(sweepMode) : "";
  return R"({"typeId": )" + std::to_string(typeId) + R"(, "name": ")" + name + R"(", "mode": 2, "sweep": )" +
         std::to_string(sweep) + storedMode + R"(, "sequence": 7, "direction": [0, )" + std::to_string(depth) +
         R"(, 0],
     "tool": {"profile": [[)" +
         std::to_string(x0) + ", " + y + ", " + std::to_string(z0) + "], [" + std::to_string(x1) + ", " + y + ", " +
         std::to_string(z0) + "], [" + std::to_string(x1) + ", " + y + ", " + std::to_string(z1) + "], [" +
         std::to_string(x0) + ", " + y + ", " + std::to_string(z1) + "]]}}";
}

// A window of wall `host` from (x, -100, z), 200 deep.
std::string Window(int id, double x, int width, int host = 101, int z = 900, int height = 1000) {
  return R"({"id": )" + std::to_string(id) + R"(, "pos": )" + std::to_string(id - 100) +
         R"(, "type": 2, "level": 1, "label": {"kind": "frame", "family": "Window", "part": "Casement"},
   "frame": {"frameType": 54, "host": )" +
         std::to_string(host) + R"(, "localCoords": [1, 0, 0, )" + std::to_string(x) + R"(, 0, 1, 0, -100, 0, 0, 1, )" +
         std::to_string(z) + R"(],
     "width": )" +
         std::to_string(width) + R"(, "height": )" + std::to_string(height) + R"(, "depth": 200}})";
}

std::string Slab(int id, int floorType, const std::string& extra = "") {
  return R"({"id": )" + std::to_string(id) + R"(, "pos": )" + std::to_string(id - 100) +
         R"(, "type": 2, "level": 1, "label": {"kind": "form", "family": "Slab", "part": "Concrete"},
   "form": {"recipes": [{"kind": "slab", "floorType": )" +
         std::to_string(floorType) + R"(, "uniqueId": )" + std::to_string(id) +
         R"(, "base": {"outline": [[0, 0, 0], [6000, 0, 0], [6000, 4000, 0], [0, 4000, 0]],
       "holes": [[[1000, 1000, 0], [2000, 1000, 0], [2000, 2000, 0], [1000, 2000, 0]]]},
     "thickness": 200, "height": 200)" +
         extra + "}]}}";
}

// A cut across the wall's top, bound to no face of it (face id 0).
const std::string kGrooveOnNoFace = R"({"typeId": -100008, "name": "Groove", "mode": 2,
     "tool": {"box": {"low": [143000, -200, 2500], "high": [143200, 200, 2900]}}})";

// A base-trimming feature whose tool is the wall's base from x0 to x1.
std::string BaseTrim(int x0, int x1) {
  const std::string a = std::to_string(x0), b = std::to_string(x1);
  return R"({"typeId": -100016, "name": "Base", "mode": 2, "tool": {"profile": [[)" + a + ", -100, 0], [" + b +
         ", -100, 0], [" + b + ", 100, 0], [" + a + ", 100, 0]]}}";
}

// 101: a wall with a window opening (x 3000 to 4200, z 900 to 1900) filled by
// windows 120 and 121; 102: a blind hole from one face, half-way in; 103: a
// crossing opening (-100006) and a recess-type hole; 104: a wall whose
// opening no window reaches; 105, 106: slabs of floor types 56 and 72; 107: a
// wall with a clip plane; 108: a wall of reversed offset; 109 to 111: holes
// whose stored sweep mode differs from the sweep the host cuts them with;
// 112 to 114: walls with a vertical end plane, a sloped one facing along the
// sweep and one facing against it; 115: a slab of floor type 73; 116 to 118:
// 300 thick walls of offset types 1, 2 and none; 119: a slab of two layers;
// 122 and 123: windows beside 101's opening, half a tolerance and five
// tolerances away; 124: a wall with a high opening (z 1900 to 2700) filled by
// window 125; 126: a wall with a groove on no face; 127: a wall whose base is
// trimmed to two touching halves; 128: a wall with a door opening and a
// base-trimming feature without a tool; 129: a wall clipped above 2500 by a feature of its own plane,
// as the import clips by an unbounded half-space; 130: a wall whose foot up to 500 a bounded clip on
// its bottom face takes; 131: a wall with two openings side by side sharing a jamb (x 193000 to
// 194000 and 194000 to 195000), filled by windows 132 and 133.
const std::string kElements =
    Wall(101, 0, Hole(-100009, 3000, 4200, 900, 1900, 3, 150, "Window 0")) + ",\n" +
    Wall(102, 0, Hole(-100009, 1000, 1500, 500, 1000, 2, 100, "Niche")) + ",\n" +
    Wall(103, 0, Hole(-100006, 1000, 1500, 500, 1000, 2, 100, "Crossing")) + ",\n" +
    Wall(104, 20000, Hole(-100009, 21000, 21900, 0, 2100, 3, 150, "Door 0")) + ",\n" + Slab(105, 56) + ",\n" +
    Slab(106, 72) + ",\n" +
    Wall(107, 0, "", R"(, "clipPlanes": [{"origin": [0, 0, 2500], "normal": [0.3, 0, 0.9539392014], "kind": 16}])") +
    ",\n" + Wall(108, 0, "", "", 1) + ",\n" +
    Wall(109, 40000, Hole(-100009, 41000, 41900, 0, 2100, 3, 150, "Both ways", 2)) + ",\n" +
    Wall(110, 50000, Hole(-100009, 51000, 51900, 0, 2100, 2, 100, "One way", 3)) + ",\n" +
    Wall(111, 60000, Hole(-100009, 61000, 61900, 0, 2100, 3, 150, "No stored mode", -1)) + ",\n" +
    Wall(112, 70000, "", R"(, "qPlane": {"origin": [76000, 0, 0], "normal": [1, 0, 0]})") + ",\n" +
    Wall(113, 80000, "", R"(, "qPlane": {"origin": [80000, 0, 2500], "normal": [0.3, 0, 0.9539392014]})") + ",\n" +
    Wall(114, 90000, "", R"(, "pPlane": {"origin": [90000, 0, 300], "normal": [0.3, 0, -0.9539392014]})") + ",\n" +
    Slab(115, 73) + ",\n" + Wall(116, 100000, "", "", 1, 300) + ",\n" + Wall(117, 110000, "", "", 2, 300) + ",\n" +
    Wall(118, 120000, "", "", 0, 300) + ",\n" + TwoLayerSlab(119) + ",\n" + Window(120, 3000, 1200) + ",\n" +
    Window(121, 3000, 1200) + ",\n" + Window(122, 4200.0005, 600) + ",\n" + Window(123, 4200.005, 600) + ",\n" +
    Wall(124, 130000, Hole(-100009, 133000, 134200, 1900, 2700, 3, 150, "High window")) + ",\n" +
    Window(125, 133000, 1200, 124, 1900, 800) + ",\n" + Wall(126, 140000, kGrooveOnNoFace) + ",\n" +
    Wall(127, 150000, BaseTrim(150000, 153000) + ", " + BaseTrim(153000, 156000)) + ",\n" +
    Wall(128, 160000,
         Hole(-100009, 161000, 161900, 0, 2100, 3, 150, "Door 1") + R"(, {"typeId": -100016, "name": "Bare"})") +
    ",\n" + Wall(129, 170000, R"({"typeId": -100005, "name": "IfcClipElement", "mode": 2, "sweep": 1, "infinite": true,
     "clipPlane": true, "plane": {"origin": [170000, 0, 2500], "normal": [0, 0, -1]}})") +
    ",\n" + Wall(130, 180000, R"({"typeId": -100015, "name": "Foot", "mode": 2, "sweep": 2, "faceId": 50,
     "direction": [0, 0, -600], "tool": {"profile": [[179900, -200, 500], [186100, -200, 500], [186100, 200, 500],
     [179900, 200, 500]]}})") +
    ",\n" +
    Wall(131, 190000,
         Hole(-100009, 193000, 194000, 900, 1900, 3, 150, "Left") + ", " +
             Hole(-100009, 194000, 195000, 900, 1900, 3, 150, "Right")) +
    ",\n" + Window(132, 193000, 1000, 131) + ",\n" + Window(133, 194000, 1000, 131);

const std::string kWindowType = R"("catalog": {"types": [
    {"name": "Window", "items": [{"name": "Default", "values": {}}], "definitions": []}]})";
const std::string kCatalog = kWindowType + ",\n  " + ctest::OneStoreySpatial();

// The design above with the filter excluding the classes given (none: the
// example's Design Transfer View).
class FormExport : public ctest::ExportingFixture {
 protected:
  std::string DesignText() const override {
    return ctest::Design(kElements, R"({"id": 1, "name": "Shown", "displayed": true})", kCatalog);
  }
  virtual const char* Excluded() const { return ""; }
  void Configure() override { UseTestFilter(Excluded()); }
  CExpKemVNFormList* ListOf(uint64_t id) { return dynamic_cast<CExpKemVNFormList*>(ExporterOf(id)); }
  // The first body item of the product's "Body" representation; null when none.
  static RoseObject* BodyItem(ifc4::IfcProduct* product) {
    auto* shape = product ? product->Representation<ifc4::IfcProductDefinitionShape>() : nullptr;
    if (!shape) return nullptr;
    for (size_t i = 0; i < shape->Representations().size(); ++i) {
      ifc4::IfcRepresentation* r = shape->Representations()[i];
      if (r && r->isset_RepresentationIdentifier() && std::string(r->RepresentationIdentifier()) == "Body" &&
          r->Items().size() > 0)
        return r->Items()[0];
    }
    return nullptr;
  }
};

class FormExportWithoutClippings : public FormExport {
 protected:
  const char* Excluded() const override { return "IfcBooleanClippingResult"; }
};

class FormExportWithoutOpenings : public FormExport {
 protected:
  const char* Excluded() const override { return "IfcOpeningElement"; }
};

class FormExportWithoutConstituents : public FormExport {
 protected:
  const char* Excluded() const override { return "IfcMaterialConstituent"; }
};

TEST_F(FormExport, FactoryMakesAFormListOfOneMemberWithTheElementsMapping) {
  CExpKemVNFormList* list = ListOf(101);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Members().size(), 1u);
  const CExpKemForm& member = *list->Members().front();
  EXPECT_EQ(member.GetClassMapping(), list->GetClassMapping());
  EXPECT_EQ(member.GetParentList(), list);
  EXPECT_TRUE(list->IsWallList());
  EXPECT_FALSE(list->WantsParts());
  // A window frame is no form.
  EXPECT_EQ(ListOf(120), nullptr);
}

// Openings of walls are sorted out by their type; where clippings are
// allowed they are suppressed in the recipe, so that the body has no hole.
TEST_F(FormExport, OpeningFeaturesSortedAndSuppressedWhereClippingsAreAllowed) {
  CExpKemVNFormList* list = ListOf(101);
  ASSERT_NE(list, nullptr);
  const CExpKemForm& member = *list->Members().front();
  ASSERT_EQ(member.GetOpeningFeatures().size(), 1u);
  EXPECT_TRUE(member.GetFaceFeatures().empty());
  vnfeaturelist* features = nullptr;
  ASSERT_EQ(hsaVNFormRecipe_getFeatureList(member.GetRecipe(), &features), 0);
  EXPECT_TRUE(hsaVNFeature_getSuppressed(hsaVNFeatureList_getFeature(features, 0)));
  hsaVNFeatureList_free(&features);
}

TEST_F(FormExportWithoutClippings, OpeningFeaturesStayActiveWithoutClippings) {
  CExpKemVNFormList* list = ListOf(101);
  ASSERT_NE(list, nullptr);
  const CExpKemForm& member = *list->Members().front();
  ASSERT_EQ(member.GetOpeningFeatures().size(), 1u);
  vnfeaturelist* features = nullptr;
  ASSERT_EQ(hsaVNFormRecipe_getFeatureList(member.GetRecipe(), &features), 0);
  EXPECT_FALSE(hsaVNFeature_getSuppressed(hsaVNFeatureList_getFeature(features, 0)));
  hsaVNFeatureList_free(&features);
}

// An opening's solid is its tool swept as the host sweeps it when it cuts the
// wall: by the feature's sweep (one way, both ways), whatever sweep mode the
// feature also stores; the solid spans what the host's tool spans.
TEST_F(FormExport, OpeningSweepBodyFollowsTheSweepTheHostCutsWith) {
  struct Case {
    uint64_t id;
    double low, high;  // across the wall (y)
  };
  // 101 both ways and stored alike; 109 both ways, stored one way; 110 one way,
  // stored both ways; 111 both ways, nothing stored.
  const Case cases[] = {{101, -150, 150}, {109, -150, 150}, {110, -100, 0}, {111, -150, 150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    CExpKemVNFormList* list = ListOf(c.id);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Members().front()->GetOpeningFeatures().size(), 1u);
    const vnfeature* feature = list->Members().front()->GetOpeningFeatures().front();
    std::unique_ptr<CSweepBody> body(CExpKemVoidElement::MakeSweepBody(feature));
    ASSERT_NE(body, nullptr);
    auto* line = dynamic_cast<CSweepBodyPathLine*>(body->Path());
    ASSERT_NE(line, nullptr);
    DRange3d profile, tool;
    ASSERT_EQ(hsaVNBrepList_getRange(body->Breps(), &profile), 0);
    const double low = profile.low.y, high = profile.low.y + line->length * line->direction.y;
    EXPECT_NEAR(low, c.low, 1e-6);
    EXPECT_NEAR(high, c.high, 1e-6);
    hsa::Owned<hsaVNBrepList_free> cut;
    ASSERT_EQ(hsaVNFeature_getToolGeometry(feature, nullptr, cut.Out()), 0);
    ASSERT_EQ(hsaVNBrepList_getRange(cut, &tool), 0);
    EXPECT_NEAR(low, tool.low.y, 1e-6);
    EXPECT_NEAR(high, tool.high.y, 1e-6);
  }
}

// The wall placed in its recipe's local coordinates: the recipe and its
// features moved into them, the layer offsets across local y.
TEST_F(FormExport, PlacementAndLayerOffsets) {
  struct Case {
    uint64_t id;
    double low, high;
    double offset;  // of the reference line, host units
  };
  const Case cases[] = {{101, -100, 100, -100}, {108, 0, 200, -200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    CExpKemVNFormList* list = ListOf(c.id);
    ASSERT_NE(list, nullptr);
    list->ComputePlacement();
    ASSERT_NE(list->GetPlacement(), nullptr);
    double low = 0, high = 0;
    ASSERT_TRUE(list->Members().front()->GetLayerOffsets(low, high));
    EXPECT_LE(low, high);
    EXPECT_NEAR(high - low, 200, 1e-6);
    CMaterialNameList materials;
    list->GetMaterialNames(materials);
    ASSERT_EQ(materials.entries.size(), 1u);
    EXPECT_EQ(materials.entries[0].name, L"Brick");
    const double scale = Context().Units()->Scale();
    EXPECT_NEAR(materials.entries[0].thickness, 200 * scale, 1e-9);
    EXPECT_EQ(materials.direction, 1);
    EXPECT_EQ(materials.sense, 0);
    EXPECT_NEAR(materials.offset, c.offset * scale, 1e-9);
  }
}

// The placement trims a wall's base to its active base trims and moves the recipe into its
// coordinates: the base line is what the host's trim and move give the recipe read afresh, for a
// wall without base trims, one whose trims cover its base, one with a trim without a tool and one
// whose single trim shortens it.
TEST_F(FormExport, PlacedBaseLineIsTheHostsTrimmedAndMovedOne) {
  // The element's recipes; `half`: the second of its base trims dropped.
  const auto recipesOf = [](uint64_t id, bool half) {
    ctest::Descriptor descriptor(ctest::ReadElement(id));
    vnformrecipelist* recipes = nullptr;
    if (hsaVNFormRecipeList_constructFromElmdscr(&recipes, descriptor.get()) != HSA_SUCCESS || !half) return recipes;
    vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, 0);
    hsa::Owned<hsaVNFeatureList_free> features;
    if (hsaVNFormRecipe_getFeatureList(recipe, features.Out()) == HSA_SUCCESS) {
      vnfeature* second = hsaVNFeatureList_unlink(features, hsaVNFeatureList_getFeature(features, 1));
      hsaVNFeature_free(&second);
      hsaVNFormRecipe_setFeatureList(recipe, features);
    }
    return recipes;
  };
  const struct {
    uint64_t id;
    bool half;
  } cases[] = {{101, false}, {127, false}, {128, false}, {127, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << (c.half ? " half" : ""));
    CExpKemVNFormList* element = ListOf(c.id);
    ASSERT_NE(element, nullptr);
    CExpKemVNFormList list(recipesOf(c.id, c.half), element->GetClassMapping(), element->GetExportItem());
    list.ComputePlacement();
    ASSERT_NE(list.GetPlacement(), nullptr);
    ::Transform inverse;
    list.GetPlacement()->GetGlobalInverse(inverse);
    hsa::Owned<hsaVNFormRecipeList_free> fresh(recipesOf(c.id, c.half)), untrimmed(recipesOf(c.id, c.half));
    ASSERT_NE(fresh.get(), nullptr);
    hsaVNFormRecipeList_trimBaseToFeatures(fresh, -100016);
    ASSERT_EQ(hsaVNFormRecipeList_transform(fresh, &inverse), HSA_SUCCESS);
    ASSERT_EQ(hsaVNFormRecipeList_transform(untrimmed, &inverse), HSA_SUCCESS);
    DPoint3d got[2], want[2], whole[2];
    ASSERT_EQ(hsaVNFormRecipeLinear_getBaseLine(list.Members().front()->GetRecipe(), &got[0], &got[1]), HSA_SUCCESS);
    ASSERT_EQ(hsaVNFormRecipeLinear_getBaseLine(hsaVNFormRecipeList_getFormRecipe(fresh, 0), &want[0], &want[1]),
              HSA_SUCCESS);
    ASSERT_EQ(hsaVNFormRecipeLinear_getBaseLine(hsaVNFormRecipeList_getFormRecipe(untrimmed, 0), &whole[0], &whole[1]),
              HSA_SUCCESS);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(got[i].x, want[i].x) << i;
      EXPECT_EQ(got[i].y, want[i].y) << i;
      EXPECT_EQ(got[i].z, want[i].z) << i;
    }
    // Only the single trim shortens the base.
    EXPECT_EQ(want[1].x - want[0].x < whole[1].x - whole[0].x - 1, c.half);
  }
}

TEST_F(FormExport, SweepPathTable) {
  struct Case {
    uint64_t id;
    bool path;
  };
  // A slab of vertical sides along a line; floor types 72 and 73 never; a wall
  // with its window opening suppressed; a clipped wall where clippings are
  // allowed; walls with a vertical end plane (ignored), with a sloped one
  // facing along the sweep (unusable) and facing against it (a clip plane).
  const Case cases[] = {{105, true}, {106, false}, {115, false}, {101, true},
                        {107, true}, {112, true},  {113, false}, {114, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    CExpKemVNFormList* list = ListOf(c.id);
    ASSERT_NE(list, nullptr);
    list->ComputePlacement();
    std::unique_ptr<CSweepBodyPath> path(list->Members().front()->GetSweepPath());
    EXPECT_EQ(path != nullptr, c.path);
  }
}

TEST_F(FormExportWithoutClippings, NoSweepPathForWallsWithOpeningsOrClipPlanes) {
  for (const uint64_t id : {101, 107}) {
    SCOPED_TRACE(id);
    CExpKemVNFormList* list = ListOf(id);
    ASSERT_NE(list, nullptr);
    list->ComputePlacement();
    std::unique_ptr<CSweepBodyPath> path(list->Members().front()->GetSweepPath());
    EXPECT_EQ(path, nullptr);
  }
}

// The recipe's clip planes, and its end planes where they can cut the sweep:
// a vertical end plane of a linear wall is left out, a sloped one facing
// along the sweep makes the form unusable as a sweep.
TEST_F(FormExport, ClipPlanesOfTheRecipe) {
  struct Case {
    uint64_t id;
    int planes;
    bool unusable;
  };
  const Case cases[] = {{107, 1, false}, {112, 0, false}, {113, 0, true}, {114, 1, false}, {101, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    CExpKemVNFormList* list = ListOf(c.id);
    ASSERT_NE(list, nullptr);
    bool unusable = !c.unusable;
    hsa::Owned<hsaVNPlaneList_free> planes(list->Members().front()->GetClipPlanes(&unusable));
    EXPECT_EQ(unusable, c.unusable);
    EXPECT_EQ(hsaVNPlaneList_getCount(planes), c.planes);
  }
}

// The wall's layer is offset from its reference line by its offset type:
// 1 the whole thickness, 2 half of it, none not at all.
TEST_F(FormExport, LayerOffsetByOffsetType) {
  struct Case {
    uint64_t id;
    double offset;  // host units
  };
  const Case cases[] = {{116, -300}, {117, -150}, {118, 0}};
  const double scale = Context().Units()->Scale();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    CExpKemVNFormList* list = ListOf(c.id);
    ASSERT_NE(list, nullptr);
    list->ComputePlacement();
    CMaterialNameList materials;
    list->GetMaterialNames(materials);
    ASSERT_EQ(materials.entries.size(), 1u);
    EXPECT_NEAR(materials.entries[0].thickness, 300 * scale, 1e-9);
    EXPECT_NEAR(materials.offset, c.offset * scale, 1e-9);
  }
}

// The air cavity of a layered wall has an identity and a ventilated layer of its own.
TEST_F(FormExport, AirCavityLayer) {
  CExpKemVNFormList* list = ListOf(108);
  ASSERT_NE(list, nullptr);
  vnformrecipe* recipe = nullptr;
  ASSERT_EQ(hsaVNFormRecipe_duplicateId(&recipe, list->Members().front()->GetRecipe()), 0);
  hsaVNFormRecipe_setPartName(recipe, L"Air Cavity");
  hsa::Owned<hsaVNFormRecipe_free> owned(recipe);
  CExpKemForm cavity(recipe, FormMemberClassMapping(), list->GetExportItem(), list, true);
  CMaterialNameList materials;
  cavity.GetMaterialNames(materials);
  ASSERT_EQ(materials.entries.size(), 1u);
  EXPECT_EQ(materials.entries[0].name, L"Air Cavity");
  EXPECT_EQ(materials.entries[0].ventilated, 1);
  // -1 as the host's unsigned id.
  const std::wstring cavityId = std::to_wstring(static_cast<uint64_t>(-1)) + L"-";
  EXPECT_EQ(std::wstring(cavity.GetIdPathText()).rfind(cavityId, 0), 0u) << cavity.GetIdPathText();
}

// Where clippings are allowed the wall is an extruded solid without hole and
// the opening an object of its own; without them the wall keeps its hole and
// the opening is still written.
TEST_F(FormExport, WallWithOpeningWritesSweptWallAndOpeningObject) {
  Export({101});
  ASSERT_TRUE(Save());
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
  const auto walls = etest::All<ifc4::IfcWall>(Design());
  ASSERT_EQ(walls.size(), 1u);
  EXPECT_NE(rose_cast<ifc4::IfcExtrudedAreaSolid>(BodyItem(walls[0])), nullptr);
  const auto openings = etest::All<ifc4::IfcOpeningElement>(Design());
  ASSERT_EQ(openings.size(), 1u);
  EXPECT_EQ(openings[0]->PredefinedType(), ifc4::IfcOpeningElementTypeEnum_OPENING);
  EXPECT_EQ(std::string(openings[0]->ObjectType()), "Opening");
  EXPECT_EQ(std::string(openings[0]->Name()), "Window 0");
  EXPECT_NE(rose_cast<ifc4::IfcExtrudedAreaSolid>(BodyItem(openings[0])), nullptr);
  const auto voids = etest::All<ifc4::IfcRelVoidsElement>(Design());
  ASSERT_EQ(voids.size(), 1u);
  EXPECT_EQ(voids[0]->RelatingBuildingElement(), walls[0]);
  EXPECT_EQ(voids[0]->RelatedOpeningElement(), openings[0]);
  // Placed relative to the wall.
  auto* placement = openings[0]->ObjectPlacement<ifc4::IfcLocalPlacement>();
  ASSERT_NE(placement, nullptr);
  EXPECT_EQ(placement->PlacementRelTo(), walls[0]->ObjectPlacement());
}

// A clip plane cuts the swept wall: a clipping result on its extrusion,
// never the extrusion alone (which would lose the sloped top). So does a
// linear wall's sloped end plane (107 a clip plane, 114 a P plane): the host
// cuts linear recipes by their end planes, not only extrusion recipes.
TEST_F(FormExport, ClippedWallIsAClippingResultOfItsExtrusion) {
  Export({107, 114});
  ASSERT_TRUE(Save());
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
  const auto walls = etest::All<ifc4::IfcWall>(Design());
  ASSERT_EQ(walls.size(), 2u);
  for (ifc4::IfcWall* wall : walls) {
    auto* clipped = rose_cast<ifc4::IfcBooleanClippingResult>(BodyItem(wall));
    ASSERT_NE(clipped, nullptr);
    EXPECT_EQ(clipped->Operator(), ifc4::IfcBooleanOperator_DIFFERENCE);
    EXPECT_NE(clipped->FirstOperand()._IfcSolidModel<ifc4::IfcExtrudedAreaSolid>(), nullptr);
  }
}

// A feature clipping by a plane of its own is one of the form's clip planes: the wall is its
// extrusion clipped by a half-space of that plane, the side it keeps where the plane's normal points.
TEST_F(FormExport, AClipByAPlaneOfItsOwnClipsTheExtrusion) {
  CExpKemVNFormList* list = ListOf(129);
  ASSERT_NE(list, nullptr);
  bool unusable = true;
  hsa::Owned<hsaVNPlaneList_free> planes(list->Members().front()->GetClipPlanes(&unusable));
  EXPECT_FALSE(unusable);
  ASSERT_EQ(hsaVNPlaneList_getCount(planes), 1);
  EXPECT_EQ(hsaVNPlaneList_getPlane(planes, 0)->origin.z, 2500);
  Export({129});
  ASSERT_TRUE(Save());
  const hsa::testing::IfcFileReport report = hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
  const auto walls = etest::All<ifc4::IfcWall>(Design());
  ASSERT_EQ(walls.size(), 1u);
  auto* clipped = rose_cast<ifc4::IfcBooleanClippingResult>(BodyItem(walls[0]));
  ASSERT_NE(clipped, nullptr);
  EXPECT_NE(clipped->FirstOperand()._IfcSolidModel<ifc4::IfcExtrudedAreaSolid>(), nullptr);
  auto* half = clipped->SecondOperand()._IfcHalfSpaceSolid();
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(half->RoseObject::Domain(), ifc4::IfcHalfSpaceSolid::Domain());
  EXPECT_TRUE(half->AgreementFlag());
  auto* plane = half->BaseSurface<ifc4::IfcPlane>();
  ASSERT_NE(plane, nullptr);
  const double scale = Context().Units()->Scale();
  EXPECT_NEAR(plane->Position()->Location<ifc4::IfcCartesianPoint>()->Coordinates()[2], 2500 * scale, 1e-9);
  EXPECT_NEAR(plane->Position()->Axis()->DirectionRatios()[2], -1.0, 1e-12);
  const hsa::testing::ProductBoxes boxes = hsa::testing::ReadProductBoxes(OutputPath());
  if (!boxes.available) return;
  ASSERT_EQ(boxes.byGlobalId.count(walls[0]->GlobalId()), 1u);
  const hsa::testing::ProductBox& box = boxes.byGlobalId.at(walls[0]->GlobalId());
  EXPECT_NEAR(box.box[5] - box.box[2], 2.5, 1e-3);
}

// A bounded clip takes what lies the way its own direction points, against the sweep too: the
// wall's foot, not its top.
TEST_F(FormExport, ABoundedClipTakesWhatLiesTheWayItPoints) {
  CExpKemVNFormList* list = ListOf(130);
  ASSERT_NE(list, nullptr);
  DRange3d host = DRange3d::Empty();
  ASSERT_EQ(hsaVNBrepList_getRange(list->GetBody(), &host), 0);
  EXPECT_NEAR(host.low.z, 500, 1e-6);
  EXPECT_NEAR(host.high.z, 2800, 1e-6);
  Export({130});
  ASSERT_TRUE(Save());
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
  const auto walls = etest::All<ifc4::IfcWall>(Design());
  ASSERT_EQ(walls.size(), 1u);
  auto* clipped = rose_cast<ifc4::IfcBooleanClippingResult>(BodyItem(walls[0]));
  ASSERT_NE(clipped, nullptr);
  auto* half = clipped->SecondOperand()._IfcHalfSpaceSolid<ifc4::IfcPolygonalBoundedHalfSpace>();
  ASSERT_NE(half, nullptr);
  // The half-space holds what lies on the side its plane's normal points to: below.
  EXPECT_FALSE(half->AgreementFlag());
  auto* plane = half->BaseSurface<ifc4::IfcPlane>();
  ASSERT_NE(plane, nullptr);
  const double scale = Context().Units()->Scale();
  EXPECT_NEAR(plane->Position()->Location<ifc4::IfcCartesianPoint>()->Coordinates()[2], 500 * scale, 1e-9);
  EXPECT_NEAR(plane->Position()->Axis()->DirectionRatios()[2], -1.0, 1e-12);
  const hsa::testing::ProductBoxes boxes = hsa::testing::ReadProductBoxes(OutputPath());
  if (!boxes.available) return;
  ASSERT_EQ(boxes.byGlobalId.count(walls[0]->GlobalId()), 1u);
  const hsa::testing::ProductBox& box = boxes.byGlobalId.at(walls[0]->GlobalId());
  EXPECT_NEAR(box.box[2], 0.5, 1e-3);
  EXPECT_NEAR(box.box[5], 2.8, 1e-3);
}

// A feature bound to no face (face id 0) is neither an opening nor a face
// feature, and the sweep's features would not write it: the form gets no sweep
// path and is written as its B-rep, which keeps the groove the feature cuts.
TEST_F(FormExport, AFeatureOnNoFaceKeepsTheFormABrep) {
  CExpKemVNFormList* list = ListOf(126);
  ASSERT_NE(list, nullptr);
  list->ComputePlacement();
  CExpKemForm* member = list->Members().front().get();
  EXPECT_TRUE(member->GetOpeningFeatures().empty());
  EXPECT_TRUE(member->GetFaceFeatures().empty());
  std::unique_ptr<CSweepBodyPath> path(member->GetSweepPath());
  EXPECT_EQ(path, nullptr);
  double volume = 0;
  ASSERT_EQ(hsaVNBrepList_getMassProperties(list->GetBody(), &volume, nullptr, nullptr), 0);
  EXPECT_NEAR(volume, 6000.0 * 200 * 2800 - 200.0 * 200 * 300, 1.0);
}

// A profile of several faces is one sheet: the faces made sheets and united.
TEST_F(FormExport, ProfileFacesAreUnitedIntoOneSheet) {
  CExpKemVNFormList* list = ListOf(127);
  ASSERT_NE(list, nullptr);
  hsa::Owned<hsaVNBrepList_free> profile(list->Members().front()->GetSweepProfile());
  ASSERT_NE(profile.get(), nullptr);
  EXPECT_EQ(hsaVNBrepList_getCount(profile), 1);
  EXPECT_EQ(hsaVNBrepList_getFaceCount(profile), 1);
  double area = 0;
  ASSERT_EQ(hsaVNBrepList_getMassProperties(profile, &area, nullptr, nullptr), 0);
  EXPECT_NEAR(area, 6000.0 * 200, 1e-6);
}

// The corners of every face of the list, in order.
std::vector<DPoint3d> FaceCorners(vnbreplist* list) {
  std::vector<DPoint3d> corners;
  for (int i = 0; vnbrep* brep = hsaVNBrepList_getBrep(list, i); ++i) {
    hsa::Owned<hsaVNPolyList_free> polygons;
    if (hsaVNBrep_getPolyList(brep, polygons.Out()) != 0) continue;
    for (int k = 0; k < hsaVNPolyList_getCount(polygons); ++k) {
      const vnpoly* poly = hsaVNPolyList_getPoly(polygons, k);
      std::vector<DPoint3d> points(static_cast<size_t>(hsaVNPoly_getPoints(poly, nullptr, 0)));
      hsaVNPoly_getPoints(poly, points.data(), static_cast<int>(points.size()));
      corners.insert(corners.end(), points.begin(), points.end());
    }
  }
  return corners;
}

// The sweep profile of a form without trim tools is the base the host gives with every active
// feature suppressed, which the profile once suppressed in the recipe itself each time; now it
// suppresses only what clips the base. Computed afresh here on a copy of the recipe, it has the
// same corners, for openings kept active, a feature on no face, a clip plane and a trim without
// a tool (whether the recipe is read for trims at all is told by the form's copy of its features);
// the recipe keeps its features as they were.
TEST_F(FormExportWithoutClippings, SweepProfileIsTheBaseWithEveryFeatureSuppressed) {
  for (uint64_t id : {101, 102, 103, 107, 126, 128}) {
    SCOPED_TRACE(id);
    CExpKemVNFormList* list = ListOf(id);
    ASSERT_NE(list, nullptr);
    vnformrecipe* recipe = list->Members().front()->GetRecipe();
    hsa::Owned<hsaVNFeatureList_free> before;
    ASSERT_EQ(hsaVNFormRecipe_getFeatureList(recipe, before.Out()), 0);
    hsa::Owned<hsaVNBrepList_free> profile(list->Members().front()->GetSweepProfile());
    ASSERT_NE(profile.get(), nullptr);

    vnformrecipe* copy = nullptr;
    ASSERT_EQ(hsaVNFormRecipe_duplicateId(&copy, recipe), 0);
    hsa::Owned<hsaVNFeatureList_free> features;
    ASSERT_EQ(hsaVNFormRecipe_getFeatureList(copy, features.Out()), 0);
    for (int i = 0; vnfeature* f = hsaVNFeatureList_getFeature(features, i); ++i) hsaVNFeature_setSuppressed(f, true);
    ASSERT_EQ(hsaVNFormRecipe_setFeatureList(copy, features), 0);
    hsa::Owned<hsaVNBrepList_free> fresh;
    ASSERT_EQ(hsaVNFormRecipe_generateBaseBrepClipped(copy, 1, fresh.Out()), 0);
    hsaVNFormRecipe_free(&copy);

    const std::vector<DPoint3d> got = FaceCorners(profile), want = FaceCorners(fresh);
    ASSERT_EQ(got.size(), want.size());
    ASSERT_GE(got.size(), 4u);
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].x, want[i].x);
      EXPECT_EQ(got[i].y, want[i].y);
      EXPECT_EQ(got[i].z, want[i].z);
    }
    hsa::Owned<hsaVNFeatureList_free> after;
    ASSERT_EQ(hsaVNFormRecipe_getFeatureList(recipe, after.Out()), 0);
    for (int i = 0; vnfeature* f = hsaVNFeatureList_getFeature(before, i); ++i) {
      ASSERT_NE(hsaVNFeatureList_getFeature(after, i), nullptr);
      EXPECT_EQ(hsaVNFeature_getSuppressed(hsaVNFeatureList_getFeature(after, i)), hsaVNFeature_getSuppressed(f));
    }
  }
}

TEST_F(FormExportWithoutClippings, WallWithOpeningKeepsItsHole) {
  Export({101});
  ASSERT_TRUE(Save());
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
  const auto walls = etest::All<ifc4::IfcWall>(Design());
  ASSERT_EQ(walls.size(), 1u);
  RoseObject* body = BodyItem(walls[0]);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(rose_cast<ifc4::IfcExtrudedAreaSolid>(body), nullptr);
  EXPECT_EQ(etest::All<ifc4::IfcOpeningElement>(Design()).size(), 1u);
}

// A view without opening objects gets none, not even a form's own feature
// openings; the opening features then stay active in the recipe, so the
// wall is written as its B-rep with the hole instead of a swept solid
// without it.
TEST_F(FormExportWithoutOpenings, WallWithOpeningKeepsItsHole) {
  CExpKemVNFormList* list = ListOf(101);
  ASSERT_NE(list, nullptr);
  const CExpKemForm& member = *list->Members().front();
  ASSERT_EQ(member.GetOpeningFeatures().size(), 1u);
  EXPECT_FALSE(hsaVNFeature_getSuppressed(member.GetOpeningFeatures().front()));
  Export({101});
  ASSERT_TRUE(Save());
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
  EXPECT_TRUE(etest::All<ifc4::IfcOpeningElement>(Design()).empty());
  const auto walls = etest::All<ifc4::IfcWall>(Design());
  ASSERT_EQ(walls.size(), 1u);
  RoseObject* body = BodyItem(walls[0]);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(rose_cast<ifc4::IfcExtrudedAreaSolid>(body), nullptr);
  EXPECT_EQ(rose_cast<ifc4::IfcBooleanClippingResult>(body), nullptr);
}

// Without opening objects the composition of a wall writes no openings and no parts, so its gross
// body is made when first asked: after the wall is written it is the body made right after the
// placement, point for point (walls with an opening, a blind hole, a clip plane).
TEST_F(FormExportWithoutOpenings, GrossBodyMadeAfterTheWallIsWrittenIsTheOneBefore) {
  const auto text = [](vnbreplist* body) {
    hsa::Owned<hsaVNPolyList_free> polys;
    if (!body || hsaVNBrepList_getPolyList(body, polys.Out(), 0) != HSA_SUCCESS) return std::string("none");
    std::ostringstream s;
    s.precision(17);
    for (int i = 0; i < hsaVNPolyList_getCount(polys); ++i) {
      vnpoly* poly = hsaVNPolyList_getPoly(polys, i);
      std::vector<DPoint3d> points(static_cast<size_t>(hsaVNPoly_getPoints(poly, nullptr, 0)));
      hsaVNPoly_getPoints(poly, points.data(), static_cast<int>(points.size()));
      for (const DPoint3d& p : points) s << p.x << ',' << p.y << ',' << p.z << ' ';
      s << '|';
    }
    return s.str();
  };
  for (uint64_t id : {101, 102, 107}) {
    SCOPED_TRACE(id);
    CExpKemVNFormList* placed = ListOf(id);
    CExpKemVNFormList* written = ListOf(id);
    ASSERT_TRUE(placed && written);
    placed->ComputePlacement();
    const std::string before = text(placed->GetGrossBody());
    ASSERT_NE(before, "none");
    std::unique_ptr<CExportAsIfcEntity> writer(CExportAsIfcEntity::CreateWriter(written));
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->Export(), 1);
    EXPECT_EQ(text(written->GetGrossBody()), before);
  }
}

// A form's own feature openings (a straight wall's openings are otherwise
// followed through its layers, the kind by their extent).
class FormExportFirstFormFeatures : public FormExport {
 protected:
  void Configure() override {
    FormExport::Configure();
    hsa::Session::Get().DefineCfg(L"IFC_EXP_UseFirstFormFeatures", L"1");
  }
};

// A blind hole whose ray meets the wall is a recess; a crossing feature is
// an opening without any ray test.
TEST_F(FormExportFirstFormFeatures, RecessesAndCrossingOpenings) {
  Export({102, 103});
  ASSERT_TRUE(Save());
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
  const auto openings = etest::All<ifc4::IfcOpeningElement>(Design());
  ASSERT_EQ(openings.size(), 2u);
  EXPECT_EQ(std::string(openings[0]->Name()), "Niche");
  EXPECT_EQ(openings[0]->PredefinedType(), ifc4::IfcOpeningElementTypeEnum_RECESS);
  EXPECT_EQ(std::string(openings[0]->ObjectType()), "Recess");
  EXPECT_EQ(std::string(openings[1]->Name()), "Crossing");
  EXPECT_EQ(openings[1]->PredefinedType(), ifc4::IfcOpeningElementTypeEnum_OPENING);
}

// A window inside the opening fills it and is placed in its coordinates; a
// second window of the same opening makes an assembly of both that takes the
// first one's place.
TEST_F(FormExport, WindowsFillTheirOpening) {
  Export({101, 104, 120});
  auto fills = etest::All<ifc4::IfcRelFillsElement>(Design());
  ASSERT_EQ(fills.size(), 1u);
  auto windows = etest::All<ifc4::IfcWindow>(Design());
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(fills[0]->RelatedBuildingElement(), windows[0]);
  ASSERT_NE(fills[0]->RelatingOpeningElement(), nullptr);
  EXPECT_EQ(std::string(fills[0]->RelatingOpeningElement()->Name()), "Window 0");
  auto* placement = windows[0]->ObjectPlacement<ifc4::IfcLocalPlacement>();
  ASSERT_NE(placement, nullptr);
  EXPECT_EQ(placement->PlacementRelTo(), fills[0]->RelatingOpeningElement()->ObjectPlacement());

  Export({121});
  ASSERT_TRUE(Save());
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
  fills = etest::All<ifc4::IfcRelFillsElement>(Design());
  ASSERT_EQ(fills.size(), 1u);
  auto* assembly = rose_cast<ifc4::IfcElementAssembly>(fills[0]->RelatedBuildingElement());
  ASSERT_NE(assembly, nullptr);
  windows = etest::All<ifc4::IfcWindow>(Design());
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(std::string(assembly->Name()), std::string(windows[0]->Name()) + ", " + std::string(windows[1]->Name()));
  const auto aggregates = etest::All<ifc4::IfcRelAggregates>(Design());
  bool aggregated = false;
  for (auto* rel : aggregates)
    if (rel->RelatingObject() == assembly)
      aggregated = rel->RelatedObjects().contains(windows[0]) && rel->RelatedObjects().contains(windows[1]);
  EXPECT_TRUE(aggregated);
  for (auto* rel : etest::All<ifc4::IfcRelContainedInSpatialStructure>(Design())) {
    EXPECT_FALSE(rel->RelatedElements().contains(windows[0]));
    EXPECT_FALSE(rel->RelatedElements().contains(windows[1]));
  }
}

// A list of two layers whose product got no body writes its layers as parts
// of its own: shape aspects of the slab where material constituents are
// allowed, else IfcBuildingElementPart objects under the slab's decomposition;
// the slab itself then names no materials.
TEST_F(FormExport, LayersWithoutABodyAreShapeAspects) {
  Export({119});
  ASSERT_TRUE(Save());
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
  EXPECT_EQ(etest::All<ifc4::IfcShapeAspect>(Design()).size(), 2u);
  EXPECT_TRUE(etest::All<ifc4::IfcBuildingElementPart>(Design()).empty());
}

TEST_F(FormExportWithoutConstituents, LayersWithoutABodyArePartsOfTheirSlab) {
  Export({119});
  ASSERT_TRUE(Save());
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
  const auto slabs = etest::All<ifc4::IfcSlab>(Design());
  const auto parts = etest::All<ifc4::IfcBuildingElementPart>(Design());
  ASSERT_EQ(slabs.size(), 1u);
  ASSERT_EQ(parts.size(), 2u);
  int decompositions = 0;
  for (auto* rel : etest::All<ifc4::IfcRelAggregates>(Design())) {
    if (rel->RelatingObject() != slabs[0]) continue;
    ++decompositions;
    EXPECT_EQ(std::string(rel->Description()), "element decomposition");
    EXPECT_TRUE(rel->RelatedObjects().contains(parts[0]));
    EXPECT_TRUE(rel->RelatedObjects().contains(parts[1]));
  }
  EXPECT_EQ(decompositions, 1);
  EXPECT_TRUE(etest::All<ifc4::IfcShapeAspect>(Design()).empty());
  for (auto* rel : etest::All<ifc4::IfcRelAssociatesMaterial>(Design()))
    for (size_t i = 0; i < rel->RelatedObjects().size(); ++i)
      EXPECT_NE(rel->RelatedObjects()[i]._IfcObjectDefinition(), slabs[0]);
}

// The export works on copies of the recipes and moves the features it places
// back: the design saved after it is the design saved before, byte for byte.
TEST_F(FormExport, DesignBytesUnchangedByTheExport) {
  const std::string before = ScratchPath("before.plx"), after = ScratchPath("after.plx");
  std::string error;
  ASSERT_TRUE(hsa::Session::Get().SaveDesign(before, &error)) << error;
  Export({101, 102, 103, 104, 107, 114, 119, 120, 121});
  ASSERT_TRUE(Save());
  EXPECT_FALSE(hsa::Session::Get().DesignChanged());
  ASSERT_TRUE(hsa::Session::Get().SaveDesign(after, &error)) << error;
  const std::string saved = vtest::ReadFile(before);
  ASSERT_FALSE(saved.empty());
  EXPECT_TRUE(saved == vtest::ReadFile(after));
}

// A window whose body only touches the opening, within the point tolerance,
// still fills it; one a little further away does not.
TEST_F(FormExport, AWindowTouchingItsOpeningWithinTheToleranceFillsIt) {
  Export({101, 122, 123});
  EXPECT_NEAR(CExpKemEntity::PointTolerance(), 0.001, 1e-12);
  const auto fills = etest::All<ifc4::IfcRelFillsElement>(Design());
  ASSERT_EQ(fills.size(), 1u);
  auto* window = rose_cast<ifc4::IfcWindow>(fills[0]->RelatedBuildingElement());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(std::string(window->Description()).rfind("122", 0), 0u) << window->Description();
  ASSERT_TRUE(Save());
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
}

// Windows in two openings side by side each fill the one they stand in, though each touches the
// other's opening within the tolerance: no opening takes both, and no assembly is made.
TEST_F(FormExport, WindowsSideBySideFillTheOpeningsTheyStandIn) {
  Export({131, 132, 133});
  ASSERT_TRUE(Save());
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
  EXPECT_TRUE(etest::All<ifc4::IfcElementAssembly>(Design()).empty());
  std::map<std::string, std::string> openingOf;  // by the window's id
  for (auto* fill : etest::All<ifc4::IfcRelFillsElement>(Design())) {
    auto* window = rose_cast<ifc4::IfcWindow>(fill->RelatedBuildingElement());
    ASSERT_NE(window, nullptr);
    ASSERT_NE(fill->RelatingOpeningElement(), nullptr);
    openingOf[std::string(window->Description()).substr(0, 3)] = fill->RelatingOpeningElement()->Name();
  }
  EXPECT_EQ(openingOf, (std::map<std::string, std::string>{{"132", "Left"}, {"133", "Right"}}));
}

// A window written before any opening, or outside every opening, fills nothing.
TEST_F(FormExport, WindowOutsideOpeningsFillsNothing) {
  Export({120, 104});
  EXPECT_TRUE(etest::All<ifc4::IfcRelFillsElement>(Design()).empty());
}

// Wall 124 and its window on two storeys, the upper one from 2000: assigned
// element by element the wall (0 to 2800) goes to the ground floor and the
// window (1900 to 2700) to the upper one, where it stays, filling the opening
// of the wall below it stands in (an opening of its own storey comes first);
// assigned as a whole to the ground floor, it fills it too.
struct StoreyCase {
  const char* what;
  const char* assignment;  // the model's line of the assignment file
  const char* windowStorey;
  size_t fills;
};

void PrintTo(const StoreyCase& c, std::ostream* out) { *out << c.what; }

class FillsOnStoreys : public FormExport, public ::testing::WithParamInterface<StoreyCase> {
 protected:
  std::string DesignText() const override {
    return ctest::Design(kElements, R"({"id": 1, "name": "Shown", "displayed": true})",
                         kWindowType + ",\n  " + ctest::TwoStoreySpatial(2000));
  }
  void Configure() override {
    FormExport::Configure();
    std::ofstream(ScratchPath("SpatialAssignment.floors")) << "FILE " << ScratchPath("small.plx") << "\nMain\n"
                                                           << GetParam().assignment << "\n";
  }
  // The name of the storey containing the product; empty when none does.
  std::string StoreyOf(ifc4::IfcProduct* product) {
    for (auto* rel : etest::All<ifc4::IfcRelContainedInSpatialStructure>(Design()))
      if (rel->RelatedElements().contains(product) && rel->RelatingStructure())
        return rel->RelatingStructure()->isset_Name() ? rel->RelatingStructure()->Name() : "";
    return "";
  }
};

TEST_P(FillsOnStoreys, AWindowFillsTheOpeningItStandsInOfAnyStorey) {
  const StoreyCase& c = GetParam();
  Export({124, 125});
  ASSERT_TRUE(Save());
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
  const auto walls = etest::All<ifc4::IfcWall>(Design());
  const auto windows = etest::All<ifc4::IfcWindow>(Design());
  ASSERT_EQ(walls.size(), 1u);
  ASSERT_EQ(windows.size(), 1u);
  ASSERT_EQ(etest::All<ifc4::IfcOpeningElement>(Design()).size(), 1u);
  EXPECT_EQ(StoreyOf(walls[0]), "Ground Floor");
  EXPECT_EQ(StoreyOf(windows[0]), c.windowStorey);
  const auto fills = etest::All<ifc4::IfcRelFillsElement>(Design());
  ASSERT_EQ(fills.size(), c.fills);
  if (!fills.empty()) {
    EXPECT_EQ(fills[0]->RelatedBuildingElement(), windows[0]);
  }
}

INSTANTIATE_TEST_SUITE_P(Assignments, FillsOnStoreys,
                         ::testing::Values(StoreyCase{"storey per element", "0 9003 2", "Upper Floor", 1},
                                           StoreyCase{"all on the ground floor", "0 9004 0", "Ground Floor", 1}),
                         [](const ::testing::TestParamInfo<StoreyCase>& info) {
                           return info.index == 0 ? std::string("StoreyPerElement") : std::string("OneStorey");
                         });

}  // namespace
