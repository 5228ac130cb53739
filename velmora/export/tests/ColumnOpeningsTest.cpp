// Openings followed through the layers of a layered wall: straight slices of
// a feature within a layer, cut levels, one opening through every layer
// (OPENING) or stopping in one (RECESS), pieces larger than the common
// section kept beside it, B-rep openings of sloped features taking in the
// openings they meet, and the first layer's feature openings where the layers
// cannot be followed.
#include <algorithm>
#include <velmora/export/ColumnOpenings.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/core/cfg.h>
#include <hsa/geom/brep.h>
#include <hsa/testhost.h>
#include <ifc4/IfcOpeningElement.h>
#include <ifc4/IfcRelVoidsElement.h>
#include <ifc4/IfcRoot.h>
#include <ifc4/IfcWall.h>
#include <ifccheck_gtest.h>
#include <velmora/export/ExpKemForm.h>
#include <velmora/export/ExpKemFormList.h>

#include "CollectionTestSupport.h"
#include "ExportTestSupport.h"

namespace {

// A hole feature of a wall along x: a rectangle x0..x1, z0..z1 in the plane
// y, swept (2 one way, 3 both ways) along the direction.
struct Hole {
  const char* name;
  int sequence;
  double x0, x1, z0, z1, y;
  int sweep;
  double dx, dy, dz;
  // Whether the feature stores a sweep mode beside its sweep; an imported one does not.
  bool storesMode = true;
};

std::string Num(double v) { return std::to_string(v); }

std::string HoleJson(const Hole& h) {
  auto point = [&](double x, double z) {
    std::string text = "[";
    text += Num(x) + ", " + Num(h.y) + ", " + Num(z) + "]";
    return text;
  };
  return R"({"typeId": -100009, "name": ")" + std::string(h.name) + R"(", "mode": 2, "sweep": )" +
         std::to_string(h.sweep) + (h.storesMode ? R"(, "sweepMode": )" + std::to_string(h.sweep) : "") +
         R"(, "sequence": )" + std::to_string(h.sequence) + R"(, "direction": [)" + Num(h.dx) + ", " + Num(h.dy) +
         ", " + Num(h.dz) + R"(], "tool": {"profile": [)" + point(h.x0, h.z0) + ", " + point(h.x1, h.z0) + ", " +
         point(h.x1, h.z1) + ", " + point(h.x0, h.z1) + "]}}";
}

std::string Features(const std::vector<Hole>& holes) {
  std::string text;
  for (const Hole& h : holes) text += (text.empty() ? "" : ", ") + HoleJson(h);
  return text;
}

// A straight layer of a wall 6 m along x and 2.8 m high, lying across y from
// `offset` to `offset + thickness`.
std::string Layer(int uniqueId, double offset, double thickness, const std::vector<Hole>& holes) {
  return R"({"kind": "linear", "floorType": 50, "uniqueId": )" + std::to_string(uniqueId) +
         R"(, "partName": "Layer", "base": {"start": [0, 0, 0], "end": [6000, 0, 0]}, "thickness": )" + Num(thickness) +
         R"(, "height": 2800, "offsetType": 3, "baseOffset": )" + Num(offset) + R"(, "features": [)" + Features(holes) +
         "]}";
}

// A quarter circle of radius 5 m, as a curved layer.
std::string ArcLayer(int uniqueId, const std::vector<Hole>& holes) {
  return R"({"kind": "arc", "floorType": 50, "uniqueId": )" + std::to_string(uniqueId) +
         R"(, "partName": "Layer", "base": {"centre": [0, -5000, 0], "radius": 5000, "start": 1.5707963267948966,
    "sweep": -0.5}, "thickness": 100, "height": 2800, "offsetType": 3, "features": [)" +
         Features(holes) + "]}";
}

std::string WallOf(int id, const std::vector<std::string>& layers) {
  std::string recipes;
  for (const std::string& layer : layers) recipes += (recipes.empty() ? "" : ", ") + layer;
  return R"({"id": )" + std::to_string(id) + R"(, "pos": )" + std::to_string(id - 200) +
         R"(, "type": 2, "level": 1, "label": {"kind": "form", "family": "Wall", "part": "Layered"},
   "form": {"recipes": [)" +
         recipes + "]}}";
}

// Three layers: 0..100, 100..250, 250..350, the same holes in every layer.
std::string ThreeLayers(int id, const std::vector<Hole>& first, const std::vector<Hole>& second,
                        const std::vector<Hole>& third) {
  return WallOf(id, {Layer(id * 10 + 1, 0, 100, first), Layer(id * 10 + 2, 100, 150, second),
                     Layer(id * 10 + 3, 250, 100, third)});
}

const Hole kDoor{"Door", 11, 1000, 1900, 0, 2100, 175, 3, 0, 400, 0};
// From the face y = 0 into the middle layer.
const Hole kBlind{"Blind", 12, 3000, 3500, 500, 1000, 0, 2, 0, 175, 0};
const Hole kNicheWide{"Niche", 13, 1000, 2000, 500, 1500, 175, 3, 0, 400, 0};
const Hole kNicheNarrow{"Niche", 13, 1200, 1800, 700, 1300, 175, 3, 0, 400, 0};
const Hole kSloped{"Sloped", 14, 4000, 4500, 500, 1000, 175, 3, 0, 400, 300};
// Straight through all layers, inside the sloped hole's reach.
const Hole kInSloped{"Straight", 15, 4100, 4400, 600, 900, 175, 3, 0, 400, 0};
const Hole kOther{"Other", 16, 5000, 5500, 500, 1000, 175, 3, 0, 400, 0};
// Two holes overlapping in x, and two small ones side by side within the door.
const Hole kLeft{"Left", 17, 1000, 1600, 500, 1500, 175, 3, 0, 400, 0};
const Hole kRight{"Right", 18, 1400, 2000, 700, 1300, 175, 3, 0, 400, 0};
const Hole kSmallA{"SmallA", 19, 1100, 1300, 500, 1000, 175, 3, 0, 400, 0};
const Hole kSmallB{"SmallB", 20, 1500, 1700, 500, 1000, 175, 3, 0, 400, 0};
// Holes without sequence number (0), starting on the face y = 0: two apart,
// straight and sloped.
const Hole kUnnumberedA{"Unnumbered", 0, 1000, 1500, 500, 1000, 0, 2, 0, 350, 0};
const Hole kUnnumberedB{"Unnumbered", 0, 3000, 3500, 500, 1000, 0, 2, 0, 350, 0};
const Hole kUnnumberedSlopedA{"Unnumbered", 0, 1000, 1500, 500, 1000, 0, 2, 0, 350, 200};
const Hole kUnnumberedSlopedB{"Unnumbered", 0, 3000, 3500, 500, 1000, 0, 2, 0, 350, 200};
// Three holes side by side, each meeting the next, from just before the face y = 0 to just beyond
// the other, stored as an import stores them (no sweep mode beside the sweep).
const Hole kRow[] = {{"Door", 21, 2000, 3000, 0, 2600, -5, 2, 0, 360, 0, false},
                     {"Left", 22, 3000, 3600, 0, 2600, -5, 2, 0, 360, 0, false},
                     {"Right", 23, 3600, 4200, 0, 2600, -5, 2, 0, 360, 0, false}};
// Three sloped holes side by side, each sharing a jamb with the next (a door between two windows).
const Hole kSlopedLeft{"SlopedLeft", 21, 1000, 1600, 500, 1000, 175, 3, 0, 400, 300};
const Hole kSlopedMiddle{"SlopedMiddle", 22, 1600, 2600, 500, 1000, 175, 3, 0, 400, 300};
const Hole kSlopedRight{"SlopedRight", 23, 2600, 3200, 500, 1000, 175, 3, 0, 400, 300};

// Straight slices within the layer 0..100; each case a one-layer wall from id 300.
struct SliceCase {
  Hole hole;
  bool sliced;
  double y0, y1;
};
const std::vector<SliceCase> kSliceCases = {
    {{"one way", 1, 0, 10, 0, 10, 0, 2, 0, 60, 0}, true, 0, 60},
    {{"both ways", 1, 0, 10, 0, 10, 50, 3, 0, 30, 0}, true, 20, 80},
    {{"one way back", 1, 0, 10, 0, 10, 100, 2, 0, -40, 0}, true, 60, 100},
    {{"beyond the layer", 1, 0, 10, 0, 10, 50, 3, 0, 500, 0}, true, 0, 100},
    {{"outside the layer", 1, 0, 10, 0, 10, 200, 2, 0, 50, 0}, false, 0, 0},
    {{"ending on the face", 1, 0, 10, 0, 10, 150, 2, 0, -50, 0}, false, 0, 0},
    {{"sloped", 1, 0, 10, 0, 10, 0, 2, 0, 100, 10}, false, 0, 0},
    {{"along x", 1, 0, 10, 0, 10, 0, 2, 100, 0, 0}, false, 0, 0},
    {{"sweep mode 1", 1, 0, 10, 0, 10, 0, 1, 0, 100, 0}, false, 0, 0},
    {{"one way, no sweep mode stored", 1, 0, 10, 0, 10, 0, 2, 0, 60, 0, false}, true, 0, 60},
    {{"both ways, no sweep mode stored", 1, 0, 10, 0, 10, 50, 3, 0, 30, 0, false}, true, 20, 80},
};
constexpr uint64_t kSliceWalls = 300;

std::string SliceWalls() {
  std::string text;
  for (size_t i = 0; i < kSliceCases.size(); ++i) {
    const int id = static_cast<int>(kSliceWalls + i);
    text += ",\n" + WallOf(id, {Layer(id * 10, 0, 100, {kSliceCases[i].hole})});
  }
  return text;
}

// 201 a door through three layers; 202 a blind hole ending in the middle
// layer; 203 a niche wider in the first layer than in the second; 204 a sloped
// hole in every layer and a straight one inside it; 205 a straight and a
// curved layer; 206 a door in every layer and another hole only in the second;
// 207 a sloped hole alone; 208 two overlapping holes in every layer; 209 a
// door in the first layer, two small holes within it in the others; 210 a door
// through two layers 100 apart (an air cavity between them); 211 to 215
// openings of one name key: two through three layers, one in each of two
// one-layer walls, two of a straight layer beside a curved one, two sloped
// ones in one layer; 216 three holes side by side through three layers; 217 three sloped holes
// side by side in every layer.
const std::string kElements =
    ThreeLayers(201, {kDoor}, {kDoor}, {kDoor}) + ",\n" + ThreeLayers(202, {kBlind}, {kBlind}, {kBlind}) + ",\n" +
    ThreeLayers(203, {kNicheWide}, {kNicheNarrow}, {}) + ",\n" +
    ThreeLayers(204, {kSloped, kInSloped}, {kSloped, kInSloped}, {kSloped, kInSloped}) + ",\n" +
    WallOf(205, {Layer(2051, 0, 100, {kDoor}), ArcLayer(2052, {kOther})}) + ",\n" +
    ThreeLayers(206, {kDoor}, {kDoor, kOther}, {kDoor}) + ",\n" + ThreeLayers(207, {kSloped}, {kSloped}, {kSloped}) +
    ",\n" + ThreeLayers(208, {kLeft, kRight}, {kLeft, kRight}, {kLeft, kRight}) + ",\n" +
    ThreeLayers(209, {kDoor}, {kSmallA, kSmallB}, {kSmallA, kSmallB}) + ",\n" +
    WallOf(210, {Layer(2101, 0, 100, {kDoor}), Layer(2102, 200, 150, {kDoor})}) + ",\n" +
    ThreeLayers(211, {kUnnumberedA, kUnnumberedB}, {kUnnumberedA, kUnnumberedB}, {kUnnumberedA, kUnnumberedB}) + ",\n" +
    WallOf(212, {Layer(2121, 0, 100, {kUnnumberedA})}) + ",\n" + WallOf(213, {Layer(2131, 0, 100, {kUnnumberedA})}) +
    ",\n" + WallOf(214, {Layer(2141, 0, 100, {kUnnumberedA, kUnnumberedB}), ArcLayer(2142, {})}) + ",\n" +
    WallOf(215, {Layer(2151, 0, 100, {kUnnumberedSlopedA, kUnnumberedSlopedB})}) + ",\n" +
    ThreeLayers(216, {kRow[0], kRow[1], kRow[2]}, {kRow[0], kRow[1], kRow[2]}, {kRow[0], kRow[1], kRow[2]}) + ",\n" +
    ThreeLayers(217, {kSlopedLeft, kSlopedMiddle, kSlopedRight}, {kSlopedLeft, kSlopedMiddle, kSlopedRight},
                {kSlopedLeft, kSlopedMiddle, kSlopedRight}) +
    SliceWalls();

class ColumnOpeningsTest : public ctest::ExportingFixture {
 protected:
  std::string DesignText() const override {
    return ctest::Design(kElements, R"({"id": 1, "name": "Shown", "displayed": true})");
  }
  void Configure() override { UseTestFilter(""); }

  // The list of the wall placed, so that its layers lie across local y.
  CExpKemFormList* PlacedList(uint64_t id) {
    auto* list = dynamic_cast<CExpKemFormList*>(ExporterOf(id));
    if (list) list->ComputePlacement();
    return list;
  }
  // The openings through the wall's layers, built but not written; null
  // when the build does not answer `built`.
  std::unique_ptr<CColumnOpenings> BuildOpenings(uint64_t id, bool built) {
    CExpKemFormList* list = PlacedList(id);
    if (!list) return nullptr;
    auto openings = std::make_unique<CColumnOpenings>(list, nullptr);
    return openings->Build() == built ? std::move(openings) : nullptr;
  }
  // The written openings of the walls exported, in order.
  std::vector<ifc4::IfcOpeningElement*> ExportOpenings(std::initializer_list<uint64_t> ids) {
    Export(ids);
    EXPECT_TRUE(Save());
    hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
    return etest::All<ifc4::IfcOpeningElement>(Design());
  }
};

class ColumnOpeningsFirstFormFeatures : public ColumnOpeningsTest {
 protected:
  void Configure() override {
    ColumnOpeningsTest::Configure();
    hsa::Session::Get().DefineCfg(L"IFC_EXP_UseFirstFormFeatures", L"1");
  }
};

TEST(CutLevels, CloserThanATenthOfAMillionthCountAsOne) {
  struct Case {
    const char* name;
    std::vector<double> added;
    std::vector<double> expected;
  };
  const std::vector<Case> cases = {
      {"sorted", {100, 0, 50}, {0, 50, 100}},
      {"1e-8 apart", {0, 1e-8, 100}, {0, 100}},
      {"1e-8 below", {100, 100 - 1e-8}, {100}},
      {"2e-7 apart", {0, 2e-7}, {0, 2e-7}},
      {"repeated", {5, 5, 5}, {5}},
  };
  for (const Case& c : cases) {
    CCutLevels levels;
    for (double v : c.added) levels.Add(v);
    EXPECT_EQ(levels.Values(), c.expected) << c.name;
  }
}

TEST_F(ColumnOpeningsTest, LayersLieAcrossLocalY) {
  CExpKemFormList* list = PlacedList(201);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Members().size(), 3u);
  const double expected[3][2] = {{0, 100}, {100, 250}, {250, 350}};
  for (size_t i = 0; i < 3; ++i) {
    double low = 0, high = 0;
    ASSERT_TRUE(list->Members()[i]->GetLayerOffsets(low, high));
    EXPECT_NEAR(low, expected[i][0], 1e-9) << i;
    EXPECT_NEAR(high, expected[i][1], 1e-9) << i;
  }
}

// The slice of each case's feature within the layer 0..100 of its wall.
TEST_F(ColumnOpeningsTest, StraightSliceTable) {
  for (size_t i = 0; i < kSliceCases.size(); ++i) {
    const SliceCase& c = kSliceCases[i];
    CExpKemFormList* list = PlacedList(kSliceWalls + i);
    ASSERT_NE(list, nullptr) << c.hole.name;
    ASSERT_EQ(list->Members().size(), 1u) << c.hole.name;
    const auto& features = list->Members()[0]->GetOpeningFeatures();
    ASSERT_EQ(features.size(), 1u) << c.hole.name;
    ColumnSection slice = CColumnOpenings::MakeSlice(features[0], 0, 100);
    ASSERT_EQ(slice != nullptr, c.sliced) << c.hole.name;
    if (!slice) continue;
    EXPECT_NEAR(slice->y0, c.y0, 1e-9) << c.hole.name;
    EXPECT_NEAR(slice->y1, c.y1, 1e-9) << c.hole.name;
    EXPECT_EQ(slice->feature, features[0]) << c.hole.name;
    // The profile lies in the plane y = 0.
    DRange3d range;
    ASSERT_EQ(hsaVNBrepList_getRange(slice->profile, &range), HSA_SUCCESS);
    EXPECT_NEAR(range.low.y, 0, 1e-9) << c.hole.name;
    EXPECT_NEAR(range.high.y, 0, 1e-9) << c.hole.name;
    EXPECT_NEAR(slice->area, 100.0, 1e-9) << c.hole.name;
  }
}

TEST_F(ColumnOpeningsTest, DoorThroughAllLayersIsOneOpeningOverTheWholeThickness) {
  auto built = BuildOpenings(201, true);
  ASSERT_NE(built, nullptr);
  const CColumnOpenings& openings = *built;
  ASSERT_EQ(openings.SweptOpenings().size(), 1u);
  EXPECT_TRUE(openings.BrepOpenings().empty());
  const auto& door = *openings.SweptOpenings()[0];
  EXPECT_NEAR(door.Current().y0, 0, 1e-9);
  EXPECT_NEAR(door.Current().y1, 350, 1e-9);
  EXPECT_TRUE(door.ExtraSections().empty());
  EXPECT_EQ(openings.OpeningTypeOf(door.Current().y0, door.Current().y1), 0);
}

TEST_F(ColumnOpeningsTest, DoorWrittenOnceAsOpeningOfTheWall) {
  const auto openings = ExportOpenings({201});
  ASSERT_EQ(openings.size(), 1u);
  EXPECT_EQ(std::string(openings[0]->Name()), "Door");
  EXPECT_EQ(openings[0]->PredefinedType(), ifc4::IfcOpeningElementTypeEnum_OPENING);
  const auto voids = etest::All<ifc4::IfcRelVoidsElement>(Design());
  ASSERT_EQ(voids.size(), 1u);
  const auto walls = etest::All<ifc4::IfcWall>(Design());
  ASSERT_EQ(walls.size(), 1u);
  EXPECT_EQ(voids[0]->RelatingBuildingElement(), walls[0]);
}

// The cavity filling the gap is a copy of the layer before it, whose
// openings the export suppressed for that layer's body: the door still runs
// through the cavity, one opening over the whole thickness.
TEST_F(ColumnOpeningsTest, DoorThroughAnAirCavityIsOneOpening) {
  auto built = BuildOpenings(210, true);
  ASSERT_NE(built, nullptr);
  ASSERT_EQ(PlacedList(210)->Members().size(), 3u);
  EXPECT_TRUE(PlacedList(210)->Members()[1]->IsAirCavity());
  const CColumnOpenings& openings = *built;
  ASSERT_EQ(openings.SweptOpenings().size(), 1u);
  const auto& door = *openings.SweptOpenings()[0];
  EXPECT_NEAR(door.Current().y0, 0, 1e-9);
  EXPECT_NEAR(door.Current().y1, 350, 1e-9);
  EXPECT_EQ(openings.OpeningTypeOf(door.Current().y0, door.Current().y1), 0);

  const auto written = ExportOpenings({210});
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0]->PredefinedType(), ifc4::IfcOpeningElementTypeEnum_OPENING);
}

TEST_F(ColumnOpeningsTest, HoleEndingInTheMiddleLayerIsARecess) {
  auto built = BuildOpenings(202, true);
  ASSERT_NE(built, nullptr);
  const CColumnOpenings& openings = *built;
  ASSERT_EQ(openings.SweptOpenings().size(), 1u);
  EXPECT_TRUE(openings.BrepOpenings().empty());
  const auto& blind = *openings.SweptOpenings()[0];
  EXPECT_NEAR(blind.Current().y0, 0, 1e-9);
  EXPECT_NEAR(blind.Current().y1, 175, 1e-9);
  EXPECT_EQ(openings.OpeningTypeOf(blind.Current().y0, blind.Current().y1), 1);
}

TEST_F(ColumnOpeningsTest, RecessWritten) {
  const auto openings = ExportOpenings({202});
  ASSERT_EQ(openings.size(), 1u);
  EXPECT_EQ(openings[0]->PredefinedType(), ifc4::IfcOpeningElementTypeEnum_RECESS);
  EXPECT_EQ(std::string(openings[0]->ObjectType()), "Recess");
}

// The narrow profile runs through both layers; the wide one of the first
// layer is kept beside it.
TEST_F(ColumnOpeningsTest, NicheWiderInOneLayerKeepsTheLargerPiece) {
  auto built = BuildOpenings(203, true);
  ASSERT_NE(built, nullptr);
  const CColumnOpenings& openings = *built;
  ASSERT_EQ(openings.SweptOpenings().size(), 1u);
  const auto& niche = *openings.SweptOpenings()[0];
  EXPECT_NEAR(niche.Current().y0, 0, 1e-9);
  EXPECT_NEAR(niche.Current().y1, 250, 1e-9);
  EXPECT_NEAR(niche.Current().area, 600.0 * 600.0, 1e-6);
  ASSERT_EQ(niche.ExtraSections().size(), 1u);
  EXPECT_NEAR(niche.ExtraSections()[0]->area, 1000.0 * 1000.0, 1e-6);
  EXPECT_NEAR(niche.ExtraSections()[0]->y0, 0, 1e-9);
  EXPECT_NEAR(niche.ExtraSections()[0]->y1, 100, 1e-9);
  EXPECT_EQ(openings.OpeningTypeOf(niche.Current().y0, niche.Current().y1), 1);
}

TEST_F(ColumnOpeningsTest, NicheWrittenAsOneRecess) {
  const auto openings = ExportOpenings({203});
  ASSERT_EQ(openings.size(), 1u);
  EXPECT_EQ(openings[0]->PredefinedType(), ifc4::IfcOpeningElementTypeEnum_RECESS);
}

// Each layer's piece of the sloped hole is a B-rep; they join into one, which
// takes in the straight opening it contains.
TEST_F(ColumnOpeningsTest, SlopedHoleIsOneBrepOpeningTakingInWhatItMeets) {
  auto built = BuildOpenings(204, true);
  ASSERT_NE(built, nullptr);
  const CColumnOpenings& openings = *built;
  EXPECT_TRUE(openings.SweptOpenings().empty());
  ASSERT_EQ(openings.BrepOpenings().size(), 1u);
}

TEST_F(ColumnOpeningsTest, SlopedHoleAloneIsOneBrepOpening) {
  auto built = BuildOpenings(207, true);
  ASSERT_NE(built, nullptr);
  const CColumnOpenings& openings = *built;
  EXPECT_TRUE(openings.SweptOpenings().empty());
  ASSERT_EQ(openings.BrepOpenings().size(), 1u);
}

// Placed at its low corner, the opening's gross body (what fillers are
// matched with) moves with its body.
TEST_F(ColumnOpeningsTest, GrossBodyMovesWithThePlacement) {
  auto built = BuildOpenings(204, true);
  ASSERT_NE(built, nullptr);
  ASSERT_EQ(built->BrepOpenings().size(), 1u);
  CExpKemColOpeningBrep& opening = *built->BrepOpenings()[0];
  opening.ComputePlacement();
  DRange3d body, gross;
  ASSERT_EQ(hsaVNBrepList_getRange(opening.GetBody(), &body), HSA_SUCCESS);
  ASSERT_EQ(hsaVNBrepList_getRange(opening.GetGrossBody(), &gross), HSA_SUCCESS);
  EXPECT_NEAR(body.low.x, 0, 1e-9);
  EXPECT_NEAR(body.low.z, 0, 1e-9);
  EXPECT_NEAR(gross.low.x, body.low.x, 1e-9);
  EXPECT_NEAR(gross.high.x, body.high.x, 1e-9);
  EXPECT_NEAR(gross.low.z, body.low.z, 1e-9);
}

// The pieces each sloped hole cuts from the three layers are one opening; holes that only share a
// jamb stay one opening each, as wide as its hole.
TEST_F(ColumnOpeningsTest, SlopedHolesSideBySideStayOpeningsOfTheirOwn) {
  auto built = BuildOpenings(217, true);
  ASSERT_NE(built, nullptr);
  EXPECT_TRUE(built->SweptOpenings().empty());
  ASSERT_EQ(built->BrepOpenings().size(), 3u);
  std::multiset<std::pair<long, long>> widths;
  for (const auto& opening : built->BrepOpenings()) {
    DRange3d range;
    ASSERT_EQ(hsaVNBrepList_getRange(opening->GetBody(), &range), HSA_SUCCESS);
    widths.insert({std::lround(range.low.x), std::lround(range.high.x)});
    EXPECT_NEAR(range.high.y - range.low.y, 350, 1e-6);
  }
  EXPECT_EQ(widths, (std::multiset<std::pair<long, long>>{{1000, 1600}, {1600, 2600}, {2600, 3200}}));
}

TEST_F(ColumnOpeningsTest, SlopedHoleWritten) {
  const auto openings = ExportOpenings({204});
  ASSERT_EQ(openings.size(), 1u);
  EXPECT_EQ(std::string(openings[0]->Name()), "Sloped");
  EXPECT_EQ(openings[0]->PredefinedType(), ifc4::IfcOpeningElementTypeEnum_OPENING);
}

// A door in every layer and a hole of the middle layer alone: two openings.
TEST_F(ColumnOpeningsTest, HoleOfOneLayerBesideADoorThroughAll) {
  const auto openings = ExportOpenings({206});
  ASSERT_EQ(openings.size(), 2u);
  EXPECT_EQ(std::string(openings[0]->Name()), "Door");
  EXPECT_EQ(openings[0]->PredefinedType(), ifc4::IfcOpeningElementTypeEnum_OPENING);
  EXPECT_EQ(std::string(openings[1]->Name()), "Other");
  EXPECT_EQ(openings[1]->PredefinedType(), ifc4::IfcOpeningElementTypeEnum_RECESS);
}

// Holes of one level whose profiles overlap are one slice: their union.
TEST_F(ColumnOpeningsTest, OverlappingHolesOfOneLevelAreJoined) {
  auto built = BuildOpenings(208, true);
  ASSERT_NE(built, nullptr);
  const CColumnOpenings& openings = *built;
  ASSERT_EQ(openings.SweptOpenings().size(), 1u);
  EXPECT_TRUE(openings.BrepOpenings().empty());
  const auto& joined = *openings.SweptOpenings()[0];
  EXPECT_NEAR(joined.Current().y0, 0, 1e-9);
  EXPECT_NEAR(joined.Current().y1, 350, 1e-9);
  // 600 x 1000 and 600 x 600 sharing 200 x 600.
  EXPECT_NEAR(joined.Current().area, 600000.0 + 360000.0 - 120000.0, 1e-6);
  EXPECT_NEAR(joined.Current().lowX, 1000, 1e-9);
  EXPECT_NEAR(joined.Current().highX, 2000, 1e-9);
  EXPECT_TRUE(joined.ExtraSections().empty());
  EXPECT_EQ(ExportOpenings({208}).size(), 1u);
}

// Holes that only meet are openings of their own, each through the wall where a door or window
// can fill it; so are holes an import made, which store no sweep mode.
TEST_F(ColumnOpeningsTest, HolesSideBySideAreOpeningsOfTheirOwn) {
  auto built = BuildOpenings(216, true);
  ASSERT_NE(built, nullptr);
  const CColumnOpenings& openings = *built;
  EXPECT_TRUE(openings.BrepOpenings().empty());
  ASSERT_EQ(openings.SweptOpenings().size(), 3u);
  std::vector<std::pair<double, double>> spans;
  for (const auto& opening : openings.SweptOpenings()) {
    EXPECT_NEAR(opening->Current().y0, 0, 1e-9);
    EXPECT_NEAR(opening->Current().y1, 350, 1e-9);
    spans.emplace_back(opening->Current().lowX, opening->Current().highX);
  }
  std::sort(spans.begin(), spans.end());
  const std::vector<std::pair<double, double>> expected = {{2000, 3000}, {3000, 3600}, {3600, 4200}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(spans[i].first, expected[i].first, 1e-6);
    EXPECT_NEAR(spans[i].second, expected[i].second, 1e-6);
  }
  const auto written = ExportOpenings({216});
  ASSERT_EQ(written.size(), 3u);
  for (ifc4::IfcOpeningElement* opening : written)
    EXPECT_EQ(opening->PredefinedType(), ifc4::IfcOpeningElementTypeEnum_OPENING);
}

// Two holes within the door of the first layer: the door's opening carries on
// with one of them, the other begins an opening of its own at the next layer.
TEST_F(ColumnOpeningsTest, AnOpeningTakesOneSlicePerLevel) {
  auto built = BuildOpenings(209, true);
  ASSERT_NE(built, nullptr);
  const CColumnOpenings& openings = *built;
  ASSERT_EQ(openings.SweptOpenings().size(), 2u);
  const auto& door = *openings.SweptOpenings()[0];
  EXPECT_NEAR(door.Current().y0, 0, 1e-9);
  EXPECT_NEAR(door.Current().y1, 350, 1e-9);
  EXPECT_NEAR(door.Current().area, 200.0 * 500.0, 1e-6);
  ASSERT_EQ(door.ExtraSections().size(), 1u);
  EXPECT_NEAR(door.ExtraSections()[0]->area, 900.0 * 2100.0, 1e-6);
  const auto& other = *openings.SweptOpenings()[1];
  EXPECT_NEAR(other.Current().y0, 100, 1e-9);
  EXPECT_NEAR(other.Current().y1, 350, 1e-9);
  EXPECT_NEAR(other.Current().area, 200.0 * 500.0, 1e-6);
  EXPECT_TRUE(other.ExtraSections().empty());
  EXPECT_FALSE(door.Current().RangeOverlaps(other.Current()));
  const auto written = ExportOpenings({209});
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[0]->PredefinedType(), ifc4::IfcOpeningElementTypeEnum_OPENING);
  EXPECT_EQ(written[1]->PredefinedType(), ifc4::IfcOpeningElementTypeEnum_RECESS);
}

// Openings of one name key ("Feature <sequence> at <start>"): two in one
// layered wall, one in each of two walls, two feature openings of a wall
// with a curved layer and two B-rep openings of one layer. Every GlobalId of
// the file is unique, and where the wall's GlobalId tells the keys apart the
// opening keeps its GlobalId from export to export.
TEST_F(ColumnOpeningsTest, OpeningsOfOneNameKeyGetDistinctGlobalIds) {
  std::vector<std::string> previous;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const auto openings = ExportOpenings({211, 212, 213, 214, 215});
    ASSERT_EQ(openings.size(), 8u);
    std::set<std::string> seen;
    for (auto* root : etest::All<ifc4::IfcRoot>(Design()))
      EXPECT_TRUE(seen.insert(root->GlobalId()).second)
          << root->GlobalId() << " " << static_cast<RoseObject*>(root)->Domain()->Name();
    std::vector<std::string> ids;
    for (auto* opening : openings) ids.push_back(opening->GlobalId());
    if (!previous.empty()) {
      EXPECT_EQ(ids[2], previous[2]);
      EXPECT_EQ(ids[3], previous[3]);
    }
    previous = ids;
    BeginNewExport();
  }
}

// A curved layer: only the first layer's features, as feature openings.
TEST_F(ColumnOpeningsTest, CurvedLayerWritesTheFirstLayersFeatures) {
  ASSERT_NE(BuildOpenings(205, false), nullptr);
  const auto written = ExportOpenings({205});
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(std::string(written[0]->Name()), "Door");
}

TEST_F(ColumnOpeningsFirstFormFeatures, OnlyTheFirstLayersFeaturesAreWritten) {
  ASSERT_NE(BuildOpenings(206, false), nullptr);
  const auto written = ExportOpenings({206});
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(std::string(written[0]->Name()), "Door");
}

}  // namespace
