// Layered walls: the layers ordered across the wall, narrow gaps closed by
// the layer before them, wide ones filled by an air-cavity layer of its own
// identity, and the wall written as one swept solid of the united layers
// with what a lower or higher layer lacks cut away, its layers as a material
// layer set; layers that make no one body written as they came, as parts.
#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/core/owned.h>
#include <hsa/datagroups/instance.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/bodies.h>
#include <hsa/port/guid.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <ifc4/IfcBooleanResult.h>
#include <ifc4/IfcBuildingStorey.h>
#include <ifc4/IfcCartesianPointList3D.h>
#include <ifc4/IfcDefinitionSelect.h>
#include <ifc4/IfcExtrudedAreaSolid.h>
#include <ifc4/IfcMaterial.h>
#include <ifc4/IfcMaterialLayer.h>
#include <ifc4/IfcMaterialLayerSet.h>
#include <ifc4/IfcMaterialConstituentSet.h>
#include <ifc4/IfcMaterialLayerSetUsage.h>
#include <ifc4/IfcMaterialSelect.h>
#include <ifc4/IfcPolygonalFaceSet.h>
#include <ifc4/IfcPolygonalBoundedHalfSpace.h>
#include <ifc4/IfcRelAssociatesMaterial.h>
#include <ifc4/IfcRelConnectsPathElements.h>
#include <ifc4/IfcWall.h>
#include <ifccheck_gtest.h>
#include <velmora/export/ExpKemForm.h>
#include <velmora/export/ExpKemFormList.h>
#include <velmora/export/MaterialAssociations.h>
#include <velmora/export/WallConnections.h>
#include <velmora/geometry/FormListFeatures.h>
#include <velmora/geometry/LocalPlacement.h>
#include <velmora/geometry/SweepBody.h>
#include <velmora/script/ProjectUnits.h>
#include <velmora/testing/ExportFixture.h>

#include "CollectionTestSupport.h"
#include "ExportTestSupport.h"

namespace {

struct LayerSpec {
  const char* part;
  double y0;  // its right side across the wall
  double thickness = 100;
  double z = 0;  // its base
  double height = 2800;
  int floorType = 50;
  std::string features = "";  // its face features, as JSON objects
  std::string more = "";      // further recipe members, each after a comma
  double x0 = 0, x1 = 6000;   // where it starts and ends along the wall
  double turn = 0;            // degrees the wall is turned by about the origin
};

// The thickness, height, offsets and features of a layer, closing its recipe.
std::string LayerRest(const LayerSpec& l) {
  return R"(, "thickness": )" + std::to_string(l.thickness) + R"(, "height": )" + std::to_string(l.height) +
         R"(, "offsetType": 3, "baseOffset": )" + std::to_string(l.y0) + R"(, "features": [)" + l.features + "]" +
         l.more + "}";
}

// The kind, identity and part of a layer, opening its recipe.
std::string LayerHead(const char* kind, int uniqueId, const LayerSpec& l) {
  return R"({"kind": ")" + std::string(kind) + R"(", "floorType": )" + std::to_string(l.floorType) +
         R"(, "uniqueId": )" + std::to_string(uniqueId) + R"(, "partFamily": "Wall", "partName": ")" + l.part + "\"";
}

// One layer of a wall along x over 6 m or from x0 to x1 (drawn back when
// reversed), its base line at y, turned about the origin by its turn.
std::string Layer(int uniqueId, const LayerSpec& l, int y = 0, bool reversed = false) {
  const double turn = l.turn * std::numbers::pi / 180, c = std::cos(turn), s = std::sin(turn);
  const auto end = [&](double x) {
    return "[" + std::to_string(x * c - y * s) + ", " + std::to_string(x * s + y * c) + ", " + std::to_string(l.z) +
           "]";
  };
  const std::string ends[] = {end(l.x0), end(l.x1)};
  return LayerHead("linear", uniqueId, l) + R"(, "base": {"start": )" + ends[reversed] + R"(, "end": )" +
         ends[!reversed] + "}" + LayerRest(l);
}

// One layer of a wall curved over one radian of a circle of 5 m about
// (20000, 0), counter-clockwise from angle 0 (clockwise back to it when
// reversed).
std::string ArcLayer(int uniqueId, const LayerSpec& l, bool reversed) {
  return LayerHead("arc", uniqueId, l) + R"(, "base": {"centre": [20000, 0, 0], "radius": 5000, "start": )" +
         (reversed ? "1.0" : "0.0") + R"(, "sweep": )" + (reversed ? "-1.0" : "1.0") + "}" + LayerRest(l);
}

// A cut (mode 2) on the layer's face by the box from low to high.
std::string BoxCut(const char* name, const char* low, const char* high) {
  return R"({"typeId": -100008, "name": ")" + std::string(name) + R"(", "mode": 2, "faceId": 1,
     "tool": {"box": {"low": [)" +
         low + R"(], "high": [)" + high + "]}}}";
}
// A groove across the top of the whole wall, and a niche stopping halfway
// into the inner layer.
const std::string kGroove = BoxCut("Groove", "3000, -100, 2500", "3200, 400, 2900");
const std::string kNiche = BoxCut("Niche", "1000, -100, 500", "1500, 50, 1000");
// A feature keeping the part of its layer below 2000 (mode 3).
const std::string kBelow2000 = R"({"typeId": -100008, "name": "Below 2000", "mode": 3, "faceId": 1,
     "tool": {"box": {"low": [-100, -100, -100], "high": [6100, 400, 2000]}}})";

enum class Drawn { AlongX, BackAlongX, Counterclockwise, Clockwise };

// A wall element of the layers, listed in the order given.
std::string LayeredWall(int id, const std::vector<LayerSpec>& layers, Drawn drawn = Drawn::AlongX) {
  std::string recipes;
  for (size_t i = 0; i < layers.size(); ++i) {
    const int uniqueId = id * 10 + static_cast<int>(i);
    recipes += (i ? ", " : "") + (drawn == Drawn::AlongX || drawn == Drawn::BackAlongX
                                      ? Layer(uniqueId, layers[i], 0, drawn == Drawn::BackAlongX)
                                      : ArcLayer(uniqueId, layers[i], drawn == Drawn::Clockwise));
  }
  return R"({"id": )" + std::to_string(id) + R"(, "pos": )" + std::to_string(id - 200) +
         R"(, "type": 2, "level": 1, "label": {"kind": "form", "family": "Wall", "part": "Layered"},
   "form": {"recipes": [)" +
         recipes + "]}}";
}

// 201: three layers listed outside in; 202: gaps of 5 and 50 units; 203: a
// gap of 50 behind a layer of floor type 49; 204: the middle layer 200
// lower, up to the same top; 205: the middle layer 200 lower as a whole;
// 206: a compound wall of three leaves along y = 5000..5300, met in an L by
// the plain wall 207 going down from its left end; 208: three layers each with
// the groove, the inner one with the niche too; 209: three layers, the
// inner one keeping only its part below 2000 (a mode-3 feature); 210: two layers
// shifted to -200..0 across their base line; 211: three layers, the inner one
// not sweepable; 212: two layers, the inner one swept leaning along x; 213: the
// layers of 201 drawn back along x; 214 and 215: the same curved, drawn
// counter-clockwise and clockwise; 216: two layers apart along the wall (0..3000
// and 4000..6000, a gap of 100 across them); 217: the same, a hole through the
// first; 218: the same turned by 30 degrees; 219: layers overlapping along the
// wall from 3000 to 4000, the same gap across; 220: 216 as a compound wall.
const std::string kElements =
    LayeredWall(201, {{"Outer", 200}, {"Middle", 100}, {"Inner", 0}}) + ",\n" +
    LayeredWall(202, {{"Outer", 255}, {"Middle", 105}, {"Inner", 0}}) + ",\n" +
    LayeredWall(203, {{"Outer", 150, 100, 0, 2800, 49}, {"Inner", 0, 100, 0, 2800, 49}}) + ",\n" +
    LayeredWall(204, {{"Inner", 0}, {"Middle", 100, 100, -200, 3000}, {"Outer", 200}}) + ",\n" +
    LayeredWall(205, {{"Inner", 0}, {"Middle", 100, 100, -200, 2800}, {"Outer", 200}}) + ",\n" +
    R"({"id": 206, "pos": 6, "type": 2, "level": 1, "label": {"kind": "compoundForm", "family": "Wall", "part": "P"},
        "compoundForm": {"id": 206, "corner": "mitre", "leaves": [)" +
    Layer(2061, {"Outer", 200, 100}, 5000) + ", " + Layer(2062, {"Middle", 100}, 5000) + ", " +
    Layer(2063, {"Inner", 0}, 5000) + R"(]}},
    {"id": 207, "pos": 7, "type": 2, "level": 1, "label": {"kind": "form", "family": "Wall", "part": "Brick"},
     "form": {"recipes": [{"kind": "linear", "floorType": 50, "uniqueId": 2071,
       "base": {"start": [100, 5000, 0], "end": [100, 2300, 0]}, "thickness": 200, "height": 2800, "offsetType": 2}]}})" +
    ",\n" +
    LayeredWall(208, {{"Outer", 200, 100, 0, 2800, 50, kGroove},
                      {"Middle", 100, 100, 0, 2800, 50, kGroove},
                      {"Inner", 0, 100, 0, 2800, 50, kGroove + ", " + kNiche}}) +
    ",\n" + LayeredWall(209, {{"Outer", 200}, {"Middle", 100}, {"Inner", 0, 100, 0, 2800, 50, kBelow2000}}) + ",\n" +
    LayeredWall(210, {{"Outer", -100}, {"Inner", -200}}) + ",\n" +
    LayeredWall(211,
                {{"Outer", 200}, {"Middle", 100}, {"Inner", 0, 100, 0, 2800, 50, "", R"(, "sweepDirection": null)"}}) +
    ",\n" +
    LayeredWall(212, {{"Outer", 100}, {"Inner", 0, 100, 0, 2800, 50, "", R"(, "sweepDirection": [0.1, 0, 1])"}}) +
    ",\n" + LayeredWall(213, {{"Outer", 200}, {"Middle", 100}, {"Inner", 0}}, Drawn::BackAlongX) + ",\n" +
    LayeredWall(214, {{"Outer", 200}, {"Middle", 100}, {"Inner", 0}}, Drawn::Counterclockwise) + ",\n" +
    LayeredWall(215, {{"Outer", 200}, {"Middle", 100}, {"Inner", 0}}, Drawn::Clockwise) + ",\n" +
    LayeredWall(216, {{.part = "Inner", .y0 = 0, .x1 = 3000}, {.part = "Outer", .y0 = 200, .x0 = 4000}}) + ",\n" +
    LayeredWall(
        217, {{.part = "Inner", .y0 = 0, .features = BoxCut("Hole", "1000, -100, 500", "2000, 150, 2000"), .x1 = 3000},
              {.part = "Outer", .y0 = 200, .x0 = 4000}}) +
    ",\n" +
    LayeredWall(218, {{.part = "Inner", .y0 = 0, .x1 = 3000, .turn = 30},
                      {.part = "Outer", .y0 = 200, .x0 = 4000, .turn = 30}}) +
    ",\n" + LayeredWall(219, {{.part = "Inner", .y0 = 0, .x1 = 4000}, {.part = "Outer", .y0 = 200, .x0 = 3000}}) +
    ",\n" +
    R"({"id": 220, "pos": 20, "type": 2, "level": 1, "label": {"kind": "compoundForm", "family": "Wall", "part": "P"},
        "compoundForm": {"id": 220, "leaves": [)" +
    Layer(2201, {.part = "Inner", .y0 = 0, .x1 = 3000}) + ", " + Layer(2202, {.part = "Outer", .y0 = 200, .x0 = 4000}) +
    "]}}";

class LayeredWall : public ctest::ExportingFixture {
 protected:
  std::string DesignText() const override {
    return ctest::Design(kElements, R"({"id": 1, "name": "Shown", "displayed": true})", ctest::OneStoreySpatial());
  }
  virtual const char* Excluded() const { return ""; }
  void Configure() override { UseTestFilter(Excluded()); }
  // The wall's exporter, placed (its layers ordered and their gaps handled).
  CExpKemVNFormList* Placed(uint64_t id) {
    auto* list = dynamic_cast<CExpKemVNFormList*>(ExporterOf(id));
    if (list) list->ComputePlacement();
    return list;
  }
  static std::wstring PartOf(const CExpKemForm& member) {
    wchar_t part[64] = {};
    hsaVNFormRecipe_getPartName(member.GetRecipe(), part, 64);
    return part;
  }
  double Scale() { return Context().Units()->Scale(); }

  struct CommonPathCase {
    uint64_t id;
    double length;  // of the common path; 0: none
  };
  // Each wall's common sweep path: a line of the length given, or none.
  void ExpectCommonPaths(std::initializer_list<CommonPathCase> cases);
};

class LayeredWallWithoutClippings : public LayeredWall {
 protected:
  const char* Excluded() const override { return "IfcBooleanClippingResult"; }
};

class LayeredWallWithoutLayers : public LayeredWall {
 protected:
  const char* Excluded() const override { return "IfcMaterialLayer"; }
};

class LayeredWallWithoutLayerSets : public LayeredWall {
 protected:
  const char* Excluded() const override { return "IfcMaterialLayerSet"; }
};

TEST_F(LayeredWall, LayersOrderedAndTheirGapsClosedOrFilled) {
  struct Member {
    const wchar_t* part;
    double low, high;
    bool cavity;
  };
  const struct {
    uint64_t id;
    std::vector<Member> members;
  } cases[] = {
      {201, {{L"Inner", 0, 100, false}, {L"Middle", 100, 200, false}, {L"Outer", 200, 300, false}}},
      // 5 units: the inner layer widened; 50: a cavity between middle and outer.
      {202,
       {{L"Inner", 0, 105, false},
        {L"Middle", 105, 205, false},
        {L"Air Cavity", 205, 255, true},
        {L"Outer", 255, 355, false}}},
      // Only floor types 50 and 66 get cavities: the gap stays.
      {203, {{L"Inner", 0, 100, false}, {L"Outer", 150, 250, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    CExpKemVNFormList* list = Placed(c.id);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Members().size(), c.members.size());
    for (size_t i = 0; i < c.members.size(); ++i) {
      const CExpKemForm& member = *list->Members()[i];
      EXPECT_EQ(PartOf(member), c.members[i].part) << i;
      EXPECT_EQ(member.IsAirCavity(), c.members[i].cavity) << i;
      double low = 0, high = 0;
      ASSERT_TRUE(const_cast<CExpKemForm&>(member).GetLayerOffsets(low, high)) << i;
      EXPECT_NEAR(low, c.members[i].low, 1e-6) << i;
      EXPECT_NEAR(high, c.members[i].high, 1e-6) << i;
    }
  }
}

// The cavity is an element of its own: its own handle, a GUID of the
// element's identifier and the name as identifier, an id path starting with
// -1, and a ventilated layer named after it.
TEST_F(LayeredWall, AirCavityHasAnIdentityOfItsOwn) {
  CExpKemVNFormList* list = Placed(202);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Members().size(), 4u);
  CExpKemForm& cavity = *list->Members()[2];
  ASSERT_TRUE(cavity.IsAirCavity());
  auto* handle = cavity.GetExportItem();
  ASSERT_NE(handle, nullptr);
  for (size_t i : {0u, 1u, 3u}) EXPECT_NE(list->Members()[i]->GetExportItem(), handle) << i;
  EXPECT_EQ(cavity.GetClassMapping(), list->Members()[1]->GetClassMapping());
  EXPECT_EQ(cavity.GetParentList(), list);

  Corvane::Building::Elements::BuildingEditElemHandle plain(uint64_t{0}, nullptr);
  const GUID guid = SkyrnUtil_GUIDfromName(
      pw::ToUtf8(std::wstring(plain.GetCatalogCollection().GetIdentifier().c_str()) + L"Air Cavity").c_str());
  EXPECT_EQ(std::wstring(handle->GetCatalogCollection().GetIdentifier().c_str()), pw::GuidToString(guid, false));

  const std::wstring minusOne = std::to_wstring(static_cast<uint64_t>(-1));
  EXPECT_EQ(std::wstring(cavity.GetIdPathText()).rfind(minusOne, 0), 0u) << cavity.GetIdPathText();
  CMaterialNameList materials;
  cavity.GetMaterialNames(materials);
  ASSERT_EQ(materials.entries.size(), 1u);
  EXPECT_EQ(materials.entries[0].name, L"Air Cavity");
  EXPECT_EQ(materials.entries[0].ventilated, 1);
}

// The layer set starts where the first layer lies across the base line:
// its offset type's share of its thickness, and its base offset.
TEST_F(LayeredWall, LayerSetOffsetFromTheBaseLine) {
  // 201: layers 0..300; 207: one layer centred on its base line; 210: -200..0.
  Export({201, 207, 210});
  ASSERT_TRUE(Save());
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
  std::vector<double> offsets;
  for (auto* usage : etest::All<ifc4::IfcMaterialLayerSetUsage>(Design())) {
    EXPECT_EQ(usage->DirectionSense(), ifc4::IfcDirectionSenseEnum_POSITIVE);
    offsets.push_back(usage->OffsetFromReferenceLine() / Scale());
  }
  std::sort(offsets.begin(), offsets.end());
  ASSERT_EQ(offsets.size(), 3u);
  EXPECT_NEAR(offsets[0], -200, 1e-6);
  EXPECT_NEAR(offsets[1], -100, 1e-6);
  EXPECT_NEAR(offsets[2], 0, 1e-6);
}

// The layers stack from the axis across it, left of it positive, the first layer the one at the axis:
// drawn back along x the wall turns its frame with it; curved either way its y is the left of the arc
// as it runs (towards the centre where it turns counter-clockwise), where the layers lie. (Curved
// counter-clockwise, they were written inner first towards the outside, off the wall's body.)
TEST_F(LayeredWall, LayerSetSenseAlongTheWallsLocalY) {
  for (const uint64_t id : {201, 213, 214, 215}) {
    SCOPED_TRACE(id);
    Export({id});
    ASSERT_TRUE(Save());
    hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
    const auto usages = etest::All<ifc4::IfcMaterialLayerSetUsage>(Design());
    ASSERT_EQ(usages.size(), 1u);
    EXPECT_EQ(usages[0]->DirectionSense(), ifc4::IfcDirectionSenseEnum_POSITIVE);
    EXPECT_NEAR(usages[0]->OffsetFromReferenceLine(), 0, 1e-9);
    ASSERT_NE(usages[0]->ForLayerSet(), nullptr);
    const auto layers = usages[0]->ForLayerSet()->MaterialLayers();
    ASSERT_EQ(layers.size(), 3u);
    ASSERT_NE(layers[0]->Material(), nullptr);
    EXPECT_STREQ(layers[0]->Material()->Name(), "Inner");
    BeginNewExport();
  }
}

// Thickening and the cavity work on the export's copies: the design's
// recipes are as they were.
TEST_F(LayeredWall, DesignKeepsItsRecipes) {
  ASSERT_NE(Placed(202), nullptr);
  ctest::Descriptor wall(ctest::ReadElement(202));
  ASSERT_NE(wall.get(), nullptr);
  hsa::Owned<hsaVNFormRecipeList_free> recipes;
  ASSERT_EQ(hsaVNFormRecipeList_constructFromElmdscr(recipes.Out(), wall), HSA_SUCCESS);
  ASSERT_EQ(hsaVNFormRecipeList_getCount(recipes), 3);
  for (int i = 0; i < 3; ++i) {
    double thickness = 0;
    ASSERT_EQ(hsaVNFormRecipe_getThickness(hsaVNFormRecipeList_getFormRecipe(recipes, i), &thickness), HSA_SUCCESS);
    EXPECT_DOUBLE_EQ(thickness, 100) << i;
  }
}

// The layers with a cavity: one extrusion of the united layers, a layer set
// of four with the cavity ventilated.
TEST_F(LayeredWall, WrittenAsOneExtrusionWithItsLayerSet) {
  Export({202});
  ASSERT_TRUE(Save());
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
  const auto walls = etest::All<ifc4::IfcWall>(Design());
  ASSERT_EQ(walls.size(), 1u);
  const auto extrusions = etest::All<ifc4::IfcExtrudedAreaSolid>(Design());
  ASSERT_EQ(extrusions.size(), 1u);
  EXPECT_NEAR(extrusions[0]->Depth(), 2800 * Scale(), 1e-9);
  EXPECT_TRUE(etest::All<ifc4::IfcBooleanResult>(Design()).empty());
  const auto usages = etest::All<ifc4::IfcMaterialLayerSetUsage>(Design());
  ASSERT_EQ(usages.size(), 1u);
  ifc4::IfcMaterialLayerSet* set = usages[0]->ForLayerSet();
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->MaterialLayers().size(), 4u);
  const double thicknesses[] = {105, 100, 50, 100};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(set->MaterialLayers()[i]->LayerThickness(), thicknesses[i] * Scale(), 1e-9) << i;
    EXPECT_EQ(set->MaterialLayers()[i]->IsVentilated() == ROSE_TRUE, i == 2) << i;
  }
}

// A layer 200 lower: one extrusion from the lowest base to the highest top,
// what the layers lack below or above cut by bounded half-spaces. A layer
// shifted as a whole still gets the whole extent (its layers' own heights
// fall 200 short of it).
TEST_F(LayeredWall, LowerLayerGivesOneExtrusionWithItsMissingPartsCut) {
  const struct {
    uint64_t id;
    size_t polygons;
  } cases[] = {{204, 2}, {205, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    CExpKemVNFormList* list = Placed(c.id);
    ASSERT_NE(list, nullptr);
    const SweepBodyList& bodies = list->GetSweepBodies();
    ASSERT_EQ(bodies.size(), 1u);
    auto* line = dynamic_cast<const CSweepBodyPathLine*>(bodies[0]->Path());
    ASSERT_NE(line, nullptr);
    EXPECT_NEAR(line->length, 3000, 1e-6);
    auto* features = dynamic_cast<const CFormListFeatures*>(bodies[0]->Features());
    ASSERT_NE(features, nullptr);
    EXPECT_EQ(features->PolygonCount(), c.polygons);
  }

  Export({204});
  ASSERT_TRUE(Save());
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
  const auto extrusions = etest::All<ifc4::IfcExtrudedAreaSolid>(Design());
  ASSERT_EQ(extrusions.size(), 1u);
  EXPECT_NEAR(extrusions[0]->Depth(), 3000 * Scale(), 1e-9);
  EXPECT_EQ(etest::All<ifc4::IfcPolygonalBoundedHalfSpace>(Design()).size(), 2u);
  EXPECT_EQ(etest::All<ifc4::IfcMaterialLayerSetUsage>(Design()).size(), 1u);
}

// A void of one layer is not the one every layer has, however much of the
// wall's body those voids already took: the groove is cut once, the niche
// with its layer.
TEST_F(LayeredWall, GrooveOfEveryLayerOnceNicheOfOneLayerWithIt) {
  CExpKemVNFormList* list = Placed(208);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetMemberCount(), 3);
  std::vector<const vnfeature*> grooves;
  const vnfeature* niche = nullptr;
  for (int i = 0; i < 3; ++i) {
    IFeatureForm* member = list->GetMember(i);
    ASSERT_NE(member, nullptr);
    grooves.push_back(member->GetFaceFeature(0));
    if (member->GetFaceFeatureCount() == 2) niche = member->GetFaceFeature(1);
  }
  ASSERT_NE(niche, nullptr);
  EXPECT_TRUE(Features_SameVoid(list, grooves[0], grooves[1]));
  EXPECT_TRUE(Features_SameVoid(list, grooves[0], grooves[2]));
  EXPECT_FALSE(Features_SameVoid(list, grooves[2], niche));
  EXPECT_FALSE(Features_SameVoid(list, niche, grooves[0]));

  Export({208});
  ASSERT_TRUE(Save());
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
  ASSERT_EQ(etest::All<ifc4::IfcExtrudedAreaSolid>(Design()).size(), 1u);
  const auto results = etest::All<ifc4::IfcBooleanResult>(Design());
  ASSERT_EQ(results.size(), 2u);
  // Both cut from the extrusion, the niche from its layer's part of it.
  for (auto* r : results) EXPECT_EQ(r->Operator(), ifc4::IfcBooleanOperator_DIFFERENCE);
}

// A layer's feature keeping only its part inside the tool takes the rest of
// that layer from the wall's solid; the other layers stay whole.
TEST_F(LayeredWall, ALayerKeepingItsPartInsideTheToolLosesOnlyTheRest) {
  Export({209});
  ASSERT_TRUE(Save());
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
  ASSERT_EQ(etest::All<ifc4::IfcExtrudedAreaSolid>(Design()).size(), 1u);
  const auto results = etest::All<ifc4::IfcBooleanResult>(Design());
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0]->Operator(), ifc4::IfcBooleanOperator_DIFFERENCE);
  EXPECT_NE(results[0]->FirstOperand()._IfcSolidModel<ifc4::IfcExtrudedAreaSolid>(), nullptr);
  // What is taken: the inner layer above 2000 over the wall's length.
  auto* removed = rose_cast<ifc4::IfcPolygonalFaceSet>(results[0]->SecondOperand().get()->GetObject());
  ASSERT_NE(removed, nullptr);
  const auto* points = removed->Coordinates<ifc4::IfcCartesianPointList3D>();
  ASSERT_NE(points, nullptr);
  DRange3d range = DRange3d::Empty();
  const auto coords = points->CoordList();
  for (size_t i = 0; i < coords.size(); ++i) range.Extend(DPoint3d{coords[i][0], coords[i][1], coords[i][2]});
  const double tol = 1e-6 * Scale();
  EXPECT_NEAR(range.high.x - range.low.x, 6000 * Scale(), tol);
  EXPECT_NEAR(range.high.y - range.low.y, 100 * Scale(), tol);
  EXPECT_NEAR(range.high.z - range.low.z, 800 * Scale(), tol);
}

// Without clippings the features could not be written: the body has no path.
TEST_F(LayeredWallWithoutClippings, LowerLayerSweepBodyHasNoPath) {
  CExpKemVNFormList* list = Placed(204);
  ASSERT_NE(list, nullptr);
  const SweepBodyList& bodies = list->GetSweepBodies();
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0]->Path(), nullptr);
  // Layers alike need no features: their path stays.
  CExpKemVNFormList* plain = Placed(201);
  ASSERT_NE(plain, nullptr);
  ASSERT_EQ(plain->GetSweepBodies().size(), 1u);
  EXPECT_NE(plain->GetSweepBodies()[0]->Path(), nullptr);
}

void LayeredWall::ExpectCommonPaths(std::initializer_list<CommonPathCase> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    CExpKemVNFormList* list = Placed(c.id);
    ASSERT_NE(list, nullptr);
    std::unique_ptr<CSweepBodyPath> path(list->GetCommonSweepPath());
    if (c.length == 0) {
      EXPECT_EQ(path, nullptr);
      continue;
    }
    auto* line = dynamic_cast<const CSweepBodyPathLine*>(path.get());
    ASSERT_NE(line, nullptr);
    EXPECT_NEAR(line->length, c.length, 1e-6);
  }
}

// The first layer's path when every other layer's path merges into it; none
// when a layer has no path or one that does not merge.
TEST_F(LayeredWall, CommonSweepPathOnlyWhereEveryLayersPathMerges) {
  // 204: the taller layer's path stands for both, the clippings cut the rest.
  ExpectCommonPaths({{201, 2800}, {204, 3000}, {211, 0}, {212, 0}});
}

// Without clippings a longer path cannot stand for a shorter one.
TEST_F(LayeredWallWithoutClippings, CommonSweepPathOnlyOfPathsAlike) {
  ExpectCommonPaths({{201, 2800}, {205, 2800}, {204, 0}});
}

// Without layer sets only a single layer has a path.
TEST_F(LayeredWallWithoutLayerSets, CommonSweepPathOnlyOfASingleLayer) { ExpectCommonPaths({{207, 2800}, {201, 0}}); }

// The common paths, then the walls without one written.
TEST_F(LayeredWall, WallsWithoutCommonPathStillWritten) {
  Export({211, 212});
  ASSERT_TRUE(Save());
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
  EXPECT_EQ(etest::All<ifc4::IfcWall>(Design()).size(), 2u);
}

TEST_F(LayeredWallWithoutLayers, NoLayeredBodyWithoutMaterialLayers) {
  CExpKemVNFormList* list = Placed(201);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->GetSweepBodies().empty());
}

}  // namespace

namespace {

// A compound wall written as one swept solid joins the wall connections: it
// meets the plain wall in one relation.
TEST_F(LayeredWall, CompoundWallJoinsTheWallConnections) {
  std::unique_ptr<CExportItem> item = ItemOf(206);
  ASSERT_NE(item, nullptr);
  ctest::Descriptor element(ctest::ReadElement(206));
  vncompoundformlist* forms = nullptr;
  ASSERT_EQ(hsaVNCompoundFormList_constructFromElmdscr(&forms, element), HSA_SUCCESS);
  CExpKemCompoundForm compound(forms, item->GetMapping(), item->GetElement());
  ASSERT_EQ(compound.Members().size(), 3u);
  compound.ComputePlacement();
  ASSERT_EQ(compound.GetSweepBodies().size(), 1u);
  CExpKemVNFormList* plain = Placed(207);
  ASSERT_NE(plain, nullptr);

  auto* storey = ifc4::IfcBuildingStorey::Create(Design());
  auto* a = ifc4::IfcWall::Create(Design());
  a->GlobalId("0aAAAAAAAAAAAAAAAAAAAA");
  auto* b = ifc4::IfcWall::Create(Design());
  b->GlobalId("1bAAAAAAAAAAAAAAAAAAAA");
  WallConnectionMap map;
  WallConnections_AddWall(map, a, storey, compound);
  WallConnections_AddWall(map, b, storey, *plain);
  WallConnections_Finish(map);
  WallConnections_Free(map);
  const auto relations = etest::All<ifc4::IfcRelConnectsPathElements>(Design());
  ASSERT_EQ(relations.size(), 1u);
  EXPECT_EQ(relations[0]->RelatedElement(), a);
  EXPECT_EQ(relations[0]->RelatingElement(), b);
}

// The joint axis a compound wall's exporter and each of its layers' give is the
// host's axis of the form the exporter keeps moved into world coordinates, then
// by the shift, to the bit (the compound's copy made again from its leaves:
// mitred).
// Two joint axes alike to the bit: ends, thickness and butt.
void ExpectSameAxis(const VNJointAxis& a, const VNJointAxis& b, const char* what) {
  const auto bits = [](double v) { return std::bit_cast<uint64_t>(v); };
  for (const auto& [x, y] : {std::pair{a.start.x, b.start.x},
                             {a.start.y, b.start.y},
                             {a.start.z, b.start.z},
                             {a.end.x, b.end.x},
                             {a.end.y, b.end.y},
                             {a.end.z, b.end.z},
                             {a.thickness, b.thickness}})
    EXPECT_EQ(bits(x), bits(y)) << what;
  EXPECT_EQ(a.butt, b.butt) << what;
}

TEST_F(LayeredWall, JointAxisIsTheMovedFormsAxis) {
  std::unique_ptr<CExportItem> item = ItemOf(206);
  ASSERT_NE(item, nullptr);
  ctest::Descriptor element(ctest::ReadElement(206));
  vncompoundformlist* forms = nullptr;
  ASSERT_EQ(hsaVNCompoundFormList_constructFromElmdscr(&forms, element), HSA_SUCCESS);
  vncompoundform* original = nullptr;
  ASSERT_EQ(hsaVNCompoundForm_duplicate(&original, hsaVNCompoundFormList_getCompoundForm(forms, 0)), HSA_SUCCESS);
  hsa::Owned<hsaVNCompoundForm_free> kept(original);
  CExpKemCompoundForm compound(forms, item->GetMapping(), item->GetElement());
  compound.ComputePlacement();
  ASSERT_NE(compound.GetPlacement(), nullptr);
  CExpKemVNFormList* plain = Placed(207);
  ASSERT_NE(plain, nullptr);
  const auto expectSame = [](const VNJointAxis& a, const VNJointAxis& b, const char* what) {
    ExpectSameAxis(a, b, what);
    EXPECT_TRUE(a.qualifiable && b.qualifiable) << what;
  };
  // The axis of `form` moved by each of `moves` in turn.
  const auto movedAxis = [](const vncompoundform* form, std::initializer_list<::Transform> moves) {
    vncompoundform* copy = nullptr;
    hsaVNCompoundForm_duplicate(&copy, form);
    for (const ::Transform& t : moves) hsaVNCompoundForm_transform(copy, &t);
    VNJointAxis axis;
    hsaVNCompoundForm_getJointAxis(copy, &axis);
    hsaVNCompoundForm_free(&copy);
    return axis;
  };
  // The exporter keeps its form in the placement's coordinates and gives the axis in world coordinates;
  // its layers have no placement of their own and give theirs in the compound's.
  ::Transform global, inverse;
  compound.GetPlacement()->GetGlobalTransform(global);
  compound.GetPlacement()->GetGlobalInverse(inverse);
  ::Transform turned;
  turned.InitFromOriginAndVectors({-1234.5, 678.25, 0}, {0.8, 0.6, 0}, {-0.6, 0.8, 0}, {0, 0, 1});
  for (const ::Transform& shift : {Transform_Translation(-4321.125, 987.5, 0), turned}) {
    VNJointAxis expected = movedAxis(original, {inverse, global, shift}), got;
    expected.butt = false;
    ASSERT_TRUE(compound.GetJointAxis(shift, got));
    expectSame(expected, got, "compound");
    // The layers of the compound wall (members of its compound form) and of the plain wall (a form of its own).
    for (const CExpKemFormList* list : {static_cast<CExpKemFormList*>(&compound), static_cast<CExpKemFormList*>(plain)})
      for (const auto& member : list->Members()) {
        ASSERT_EQ(member->GetPlacement(), nullptr);
        vncompoundformlist* own = nullptr;
        ASSERT_EQ(hsaVNCompoundFormList_constructFromFormRecipe(&own, member->GetRecipe()), HSA_SUCCESS);
        const VNJointAxis layerExpected = movedAxis(hsaVNCompoundFormList_getCompoundForm(own, 0), {shift});
        hsaVNCompoundFormList_free(&own);
        ASSERT_TRUE(member->GetJointAxis(shift, got));
        expectSame(layerExpected, got, list == plain ? "plain wall's layer" : "compound wall's layer");
      }
  }
}

// A form list's joint axis asked when its exporter and item are gone is the one the exporter gave
// before, to the bit: it is read from the design by the parent's id.
TEST_F(LayeredWall, JointAxisAskedLaterIsTheAxisGivenBefore) {
  const ::Transform shift = Transform_Translation(-4321.125, 987.5, 0);
  int made = 0;
  for (uint64_t id = 201; id <= 215; ++id) {
    SCOPED_TRACE(id);
    std::unique_ptr<CExportItem> item = ItemOf(id);
    std::unique_ptr<CExpKemEntity> exporter(item ? CExpKemEntity::Create(item.get()) : nullptr);
    auto* list = dynamic_cast<CExpKemVNFormList*>(exporter.get());
    if (!list) continue;
    list->ComputePlacement();
    VNJointAxis before, later;
    const bool given = list->GetJointAxis(shift, before);
    CExpKemEntity::JointAxisQuery query = list->GetJointAxisLater(shift);
    exporter.reset();
    item.reset();
    ASSERT_EQ(query(later), given);
    if (!given) continue;
    ++made;
    ExpectSameAxis(before, later, "asked later");
    EXPECT_EQ(before.qualifiable, later.qualifiable);
  }
  EXPECT_GT(made, 0);
}

}  // namespace

namespace {

// The walls exported through the entry point, the design saved before.
class LayeredWallsWritten : public ctest::WrittenDesignFixture {
 protected:
  std::string DesignText() const override {
    return ctest::Design(kElements, R"({"id": 1, "name": "Shown", "displayed": true})", ctest::OneStoreySpatial());
  }
  void BeforeExport() override {
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().SaveDesign(Before(), &error)) << error;
  }
  std::string Before() const { return ScratchPath("before.plx"); }
};

// Closing gaps, adding air cavities with identifiers of their own and writing
// the compound wall once all work on the export's copies: the design saved
// after the export is the design saved before, byte for byte.
TEST_F(LayeredWallsWritten, DesignBytesUnchangedByTheExport) {
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
  // The export did close and fill gaps, and joined the compound wall.
  bool ventilated = false;
  for (auto* layer : etest::All<ifc4::IfcMaterialLayer>(m_design))
    ventilated = ventilated || (layer->IsVentilated() == ROSE_TRUE && layer->LayerThickness() > 0);
  EXPECT_TRUE(ventilated);
  std::vector<std::string> compound;
  for (auto* wall : etest::All<ifc4::IfcWall>(m_design))
    if (IdOf(wall) == "206") compound.push_back(IdOf(wall));
  EXPECT_EQ(compound.size(), 1u);
  EXPECT_FALSE(etest::All<ifc4::IfcRelConnectsPathElements>(m_design).empty());

  EXPECT_FALSE(hsa::Session::Get().DesignChanged());
  const std::string after = ScratchPath("after.plx");
  std::string error;
  ASSERT_TRUE(hsa::Session::Get().SaveDesign(after, &error)) << error;
  const std::string saved = vtest::ReadFile(Before());
  ASSERT_FALSE(saved.empty());
  EXPECT_TRUE(saved == vtest::ReadFile(after));
}

// Layers whose united profiles make no one body (hostdata::IsOneBody) are written as they came, each
// a part of the wall with its material, without the cavity a gap across them would have: that one
// body held the cavity beside the first layer and both pieces in one profile under a layer set. Where
// the cavity joins the layers (they overlap along the wall), or nothing lies between them, the wall
// is one body of its layers. Volumes are web-ifc's of what is written through the export's walk (a
// compound wall goes through it alone).
TEST_F(LayeredWallsWritten, LayersApartAreWrittenAsTheyCame) {
  const double kHeight = 2800;
  const struct Case {
    const char* id;
    const char* what;
    const char* material;  // the class of the wall's material definition
    size_t count;          // of its layers or constituents
    double area;           // of the plan of what is written, mm2
  } cases[] = {
      {"201", "layers side by side", "IfcMaterialLayerSetUsage", 3, 6000.0 * 300},
      {"203", "apart across, no cavity between", "IfcMaterialConstituentSet", 2, 2 * 6000.0 * 100},
      {"216", "apart along", "IfcMaterialConstituentSet", 2, 3000.0 * 100 + 2000.0 * 100},
      {"217", "apart along, a hole through one", "IfcMaterialConstituentSet", 2,
       3000.0 * 100 + 2000.0 * 100 - 1000.0 * 100 * 1500 / kHeight},
      {"218", "apart along, turned by 30 degrees", "IfcMaterialConstituentSet", 2, 3000.0 * 100 + 2000.0 * 100},
      {"219", "overlapping along, the cavity between", "IfcMaterialLayerSetUsage", 3, 4000.0 * 200 + 3000.0 * 100},
      {"220", "a compound wall apart along", "IfcMaterialConstituentSet", 2, 3000.0 * 100 + 2000.0 * 100},
  };
  std::map<std::string, std::pair<std::string, size_t>> materials;  // by GlobalId
  for (auto* relation : etest::All<ifc4::IfcRelAssociatesMaterial>(m_design)) {
    RoseSelect* select = relation->RelatingMaterial().get();
    RoseObject* definition = select ? select->GetObject() : nullptr;
    size_t count = 0;
    if (auto* usage = rose_cast<ifc4::IfcMaterialLayerSetUsage>(definition))
      count = usage->ForLayerSet() ? usage->ForLayerSet()->MaterialLayers().size() : 0;
    if (auto* set = rose_cast<ifc4::IfcMaterialConstituentSet>(definition)) count = set->MaterialConstituents().size();
    for (size_t i = 0; i < relation->RelatedObjects().size(); ++i)
      materials[relation->RelatedObjects()[i]._IfcObjectDefinition()->GlobalId()] = {
          definition ? definition->Domain()->Name() : "", count};
  }
  std::map<std::string, std::string> walls;  // GlobalId by element id
  for (auto* wall : etest::All<ifc4::IfcWall>(m_design)) walls[IdOf(wall)] = wall->GlobalId();
  const hsa::testing::ProductMeshes meshes = hsa::testing::ReadProductMeshes(OutputPath());
  if (!meshes.available) std::printf("note: web-ifc is not set up; the volumes are not read\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(walls.count(c.id), 1u);
    const std::string& id = walls.at(c.id);
    EXPECT_EQ(materials[id].first, c.material);
    EXPECT_EQ(materials[id].second, c.count);
    if (!meshes.available) continue;
    ASSERT_EQ(meshes.byGlobalId.count(id), 1u);
    EXPECT_NEAR(meshes.byGlobalId.at(id).volume, c.area * kHeight * 1e-9, 1e-6) << "cubic metres";
  }
}

}  // namespace
