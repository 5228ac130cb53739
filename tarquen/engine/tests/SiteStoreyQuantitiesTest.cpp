// Plan quantities of spatial elements measured from sheets and from the footprint of a host space,
// and the table of site, building and storey quantities in the crash-recovery state file.
#include <cstdio>
#include <cwchar>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/geom/brep.h>
#include <hsa/testhost.h>

#include "engine/DataGroupListModel.h"
#include "engine/Model.h"
#include "engine/SiteStoreyQuantities.h"
#include "engine/SpatialStructureData.h"
#include "ifc2x3/IfcBuilding.h"
#include "ifc2x3/IfcBuildingStorey.h"
#include "ifc2x3/IfcElementQuantity.h"
#include "ifc2x3/IfcQuantityArea.h"
#include "ifc2x3/IfcQuantityLength.h"
#include "ifc2x3/IfcRelAggregates.h"
#include "ifc2x3/IfcRelDefinesByProperties.h"
#include "ifc2x3/IfcSite.h"
#include "ifc2x3/IfcSpace.h"
#include "testing/ModelFixture.h"

namespace {

// 1: a space with a 4000 x 3000 footprint at height 500; 2: a plain line.
constexpr const char* kDesign = R"({"format": "hsa-design/1", "models": [{"name": "m", "elements": [
  {"id": 1, "pos": 1, "type": 2, "label": {"kind": "space", "family": "Space", "part": "Room"},
   "space": {"spaceType": 1, "height": 2800,
             "footprint": [[0, 0, 500], [4000, 0, 500], [4000, 3000, 500], [0, 3000, 500]]}},
  {"id": 2, "pos": 2, "type": 3, "vertices": [[0, 0, 0], [1000, 0, 0]]}]}]})";

class SpatialMetricsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hsa::Session::Get().Reset();
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(kDesign, "", &error)) << error;
  }
  void TearDown() override {
    hsaElmdscr_freeAll(&m_element);
    hsa::Session::Get().Reset();
  }
  KCElementDescr* Read(uint32_t position) {
    hsaElmdscr_freeAll(&m_element);
    EXPECT_EQ(hsaElmdscr_read(&m_element, position, hsaModelRef_getActive()), 0);
    return m_element;
  }
  KCElementDescr* m_element = nullptr;
};

TEST_F(SpatialMetricsTest, FromTheFootprintOfASpace) {
  SpatialMetrics metrics;
  metrics.SetFromSpaceFootprint(Read(1));
  EXPECT_TRUE(metrics.fromShape);
  EXPECT_NEAR(metrics.netArea, 12e6, 1e-3);
  EXPECT_NEAR(metrics.grossArea, 12e6, 1e-3);
  EXPECT_NEAR(metrics.netPerimeter, 14000.0, 1e-6);
  EXPECT_NEAR(metrics.grossPerimeter, 14000.0, 1e-6);
  EXPECT_NEAR(metrics.elevation, 500.0, 1e-9);
  EXPECT_EQ(metrics.topElevation, SpatialMetrics::kUnsetElevation);
}

TEST_F(SpatialMetricsTest, FromASheet) {
  vnbreplist* sheet = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructRectangle(&sheet, 2000.0, 1000.0), 0);
  SpatialMetrics metrics;
  metrics.SetFromBrepList(sheet);
  hsaVNBrepList_free(&sheet);
  EXPECT_TRUE(metrics.fromShape);
  EXPECT_NEAR(metrics.netArea, 2e6, 1e-3);
  EXPECT_NEAR(metrics.grossPerimeter, 6000.0, 1e-6);
  EXPECT_NEAR(metrics.elevation, 0.0, 1e-9);
}

TEST_F(SpatialMetricsTest, NothingMeasuredWithoutSheetsOrSpace) {
  SpatialMetrics metrics;
  metrics.SetFromSpaceFootprint(Read(2));
  metrics.SetFromSpaceFootprint(nullptr);
  metrics.SetFromBrepList(nullptr);
  // A solid is no sheet.
  vnbreplist* solid = nullptr;
  const DRange3d box{{0, 0, 0}, {1000, 1000, 1000}};
  ASSERT_EQ(hsaVNBrepList_constructSlab(&solid, &box), 0);
  metrics.SetFromBrepList(solid);
  hsaVNBrepList_free(&solid);
  EXPECT_FALSE(metrics.fromShape);
  EXPECT_EQ(metrics.netArea, -1.0);
  EXPECT_EQ(metrics.grossPerimeter, -1.0);
  EXPECT_EQ(metrics.elevation, SpatialMetrics::kUnsetElevation);
}

// The state of the table: written, read back into a fresh table of the same data set and
// written again gives the same text.
class QuantityState : public tarquen::testing::ModelFixture {
 protected:
  std::string DumpText(SiteStoreyQuantities& table) {
    const std::string path = m_scratch->File("state.txt");
    FILE* out = std::fopen(path.c_str(), "w");
    table.Dump(out);
    std::fclose(out);
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void ReadText(SiteStoreyQuantities& table, const std::string& text) {
    const std::string path = m_scratch->File("read.txt");
    std::ofstream(path) << text;
    FILE* in = std::fopen(path.c_str(), "r");
    table.Read(in);
    std::fclose(in);
  }
};

TEST_F(QuantityState, EmptyTableStillHoldsTheSiteBlock) {
  OpenAsCurrent("state");
  SiteStoreyQuantities table(m_model, m_model->spatialStructure);
  EXPECT_EQ(DumpText(table),
            "** QTO Spatial Elements Data **\n0\n** QTO Site Data **\nMetrics(from shape: N)\n"
            "Elevation:UNDEFINED\nTopElevation:UNDEFINED\nGrossPerim:UNDEFINED\nNetPerim:UNDEFINED\n"
            "GrossArea:UNDEFINED\nNetArea:UNDEFINED\nPROPS RowCount 0, ColumnCount 0\n");
}

TEST_F(QuantityState, StoreyRowsAndMetricsReadBack) {
  OpenAsCurrent("state");
  auto* storey = ifc2x3::IfcBuildingStorey::Create(Design());
  storey->InitGlobalIdAndOwner();
  SiteStoreyQuantities table(m_model, m_model->spatialStructure);
  ListModel* rows = hsaListModel_create(7);
  DataGroupListModel_setProperty(rows, L"3", 1.0, L"string", L"Floor", L"Default", L"Height", L"Pset_Floor", L"",
                                 nullptr);
  // A value longer than a state line: read back whole, the lines after it in their places.
  const std::wstring longValue(300, L'x');
  DataGroupListModel_setProperty(rows, longValue.c_str(), 1.0, L"string", L"Floor", L"Default", L"Remark",
                                 L"Pset_Floor", L"", nullptr);
  table.AddStoreyRows(storey, rows, 6000.0);
  const std::string text = DumpText(table);
  EXPECT_NE(text.find(std::string("1\n") + storey->GlobalId() + "\nMetrics(from shape: N)\n"), std::string::npos);
  EXPECT_NE(text.find("TopElevation:"), std::string::npos);
  EXPECT_NE(text.find("PROPS RowCount 2, ColumnCount 7"), std::string::npos);

  SiteStoreyQuantities again(m_model, m_model->spatialStructure);
  ReadText(again, text);
  EXPECT_EQ(DumpText(again), text);

  // An entry whose entity the data set no longer holds is read and passed over.
  std::string stale = text;
  stale.replace(stale.find(storey->GlobalId()), 22, "0000000000000000000000");
  SiteStoreyQuantities other(m_model, m_model->spatialStructure);
  ReadText(other, stale);
  EXPECT_EQ(DumpText(other), "** QTO Spatial Elements Data **\n0\n" + text.substr(text.find("** QTO Site Data **")));
}

// Values read back: "UNDEFINED" (with anything after it) is unset, a number is kept.
TEST_F(QuantityState, UndefinedReadsBackAsUnset) {
  OpenAsCurrent("state");
  SiteStoreyQuantities table(m_model, m_model->spatialStructure);
  ReadText(
      table,
      "** QTO Spatial Elements Data **\n0\n** QTO Site Data **\nMetrics(from shape: Y)\n"
      "Elevation:UNDEFINED and more\nTopElevation:                                      12.5\nGrossPerim:UNDEFINED\n"
      "NetPerim:UNDEFINED\nGrossArea:UNDEFINED\nNetArea:UNDEFINED\nPROPS RowCount 0, ColumnCount 0\n");
  const std::string text = DumpText(table);
  EXPECT_NE(text.find("Metrics(from shape: Y)\nElevation:UNDEFINED\nTopElevation:"), std::string::npos) << text;
  EXPECT_NE(text.find("12.5"), std::string::npos) << text;
  EXPECT_NE(text.find("GrossPerim:UNDEFINED"), std::string::npos) << text;
}

}  // namespace

namespace {

using ifc2x3::IfcBuilding;
using ifc2x3::IfcBuildingStorey;
using ifc2x3::IfcSite;
using ifc2x3::IfcSpace;
using ifc2x3::IfcSpatialStructureElement;

constexpr double kUnset = SpatialMetrics::kUnsetElevation;

// One property row of a spatial element: its path ("Set/Name" or "Definition/@Item") and value.
struct Row {
  const wchar_t* path;
  const wchar_t* value;
};

ListModel* RowsOf(const std::vector<Row>& rows) {
  ListModel* list = DataGroupListModel_create(true);
  for (const Row& r : rows) DataGroupListModel_setPropertyByPath(list, r.path, r.value, L"string");
  return list;
}

// The base quantity of the rows, from project units back to host units (areas by the square of
// the scale); -1 when it is not there.
double BaseQuantity(ListModel* rows, const wchar_t* name, double scale = 1.0) {
  const wchar_t* value = DataGroupListModel_findPropertyValue(rows, L"BaseQuantities", name, nullptr);
  return value ? std::wcstod(value, nullptr) * scale : -1.0;
}

// The table over a building and its storeys, the spatial structure answering the current storey.
class SpatialQuantities : public QuantityState, public SpatialStructureSource {
 protected:
  void SetUp() override {
    QuantityState::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    OpenAsCurrent("quantities");
  }
  IfcSpatialStructureElement* GetCurrentStructure() override { return m_currentStorey; }
  IfcSite* GetSite() override { return m_site; }

  template <class T>
  T* Make(const char* name, const char* globalId = nullptr) {
    T* entity = T::Create(Design());
    entity->InitGlobalIdAndOwner();
    if (globalId) entity->GlobalId(globalId);
    entity->Name(name);
    return entity;
  }
  // The building aggregating the storeys.
  void Aggregate(IfcBuilding* building, const std::vector<IfcBuildingStorey*>& storeys) {
    auto* parts = ifc2x3::IfcRelAggregates::Create(Design());
    parts->InitGlobalIdAndOwner();
    parts->RelatingObject(building);
    for (IfcBuildingStorey* storey : storeys) parts->init_RelatedObjects().add(storey);
  }

  IfcBuildingStorey* m_currentStorey = nullptr;
  IfcSite* m_site = nullptr;
};

// Elevations and quantities at the end of the export: storey heights from "Height" or the typical
// floor height, building aggregates from its storeys, and elevations relative to the building
// unless asked to stay absolute (spaces always relative).
TEST_F(SpatialQuantities, ElevationsAndQuantitiesAtTheEnd) {
  struct StoreyIn {
    double base;
    std::vector<Row> rows;
    // Expected: the elevation attribute and the rows' quantities (host units, -1 none).
    double elevation, absolute, nominalHeight;
  };
  struct Case {
    const char* name;
    double scale;
    const wchar_t* absoluteSetting;  // IFC_EXP_ABSSTOREYELEVATION, null undefined
    double buildingBase;
    std::vector<StoreyIn> storeys;
    double buildingElevation, buildingGrossArea, buildingNetArea, spaceElevation;
  };
  const std::vector<Row> height3 = {{L"Pset_Floor/Height", L"3"}};
  const std::vector<Case> cases = {
      {"storey height 3 at 6000", 1000.0, nullptr, 0.0, {{6000.0, height3, 6.0, 6000.0, 3000.0}}, 0.0, -1, -1, 7.0},
      {"typical floor height when Height is empty",
       1000.0,
       nullptr,
       0.0,
       {{3000.0, {{L"Pset_Floor/Height", L""}, {L"ArchFloor/@TypicalFloorHeight", L"2.5"}}, 3.0, 3000.0, 2500.0}},
       0.0,
       -1,
       -1,
       7.0},
      {"relative to a building at 1000",
       1000.0,
       nullptr,
       1000.0,
       {{6000.0, height3, 5.0, 6000.0, 3000.0}},
       1.0,
       -1,
       -1,
       6.0},
      {"absolute storey elevations", 1000.0, L"1", 1000.0, {{6000.0, height3, 6.0, 6000.0, 3000.0}}, 1.0, -1, -1, 6.0},
      {"building from its storeys",
       1.0,
       nullptr,
       kUnset,
       {{6000.0, {{L"Floor/@GrossArea", L"120"}, {L"Floor/@NetArea", L"110"}}, 3000.0, 6000.0, -1},
        {3000.0, {{L"Floor/@GrossArea", L"100"}, {L"Floor/@NetArea", L"90"}}, 0.0, 3000.0, -1}},
       3000.0,
       220.0,
       200.0,
       7.0 - 3000.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (c.absoluteSetting) hsa::Session::Get().DefineCfg(L"IFC_EXP_ABSSTOREYELEVATION", c.absoluteSetting);
    VNTarquenModel_setScaleUORsToMeters(m_model, c.scale);
    SiteStoreyQuantities table(m_model, this);
    auto* building = Make<IfcBuilding>("Building");
    ListModel* buildingRows = RowsOf({{L"Building/@Name", L"B"}});
    table.AddBuildingRows(building, buildingRows, c.buildingBase);
    std::vector<IfcBuildingStorey*> storeys;
    std::vector<ListModel*> storeyRows;
    for (const StoreyIn& in : c.storeys) {
      storeys.push_back(Make<IfcBuildingStorey>("Level"));
      storeyRows.push_back(RowsOf(in.rows));
      table.AddStoreyRows(storeys.back(), storeyRows.back(), in.base);
    }
    Aggregate(building, storeys);
    auto* space = Make<IfcSpace>("Room");
    space->SetElevation(7.0);
    table.FinishExport();

    EXPECT_DOUBLE_EQ(building->GetElevation(), c.buildingElevation);
    const double area = c.scale * c.scale;
    EXPECT_DOUBLE_EQ(BaseQuantity(buildingRows, L"GrossArea", area), c.buildingGrossArea);
    EXPECT_DOUBLE_EQ(BaseQuantity(buildingRows, L"NetArea", area), c.buildingNetArea);
    for (size_t k = 0; k < storeys.size(); ++k) {
      EXPECT_DOUBLE_EQ(storeys[k]->GetElevation(), c.storeys[k].elevation) << k;
      EXPECT_DOUBLE_EQ(BaseQuantity(storeyRows[k], L"AbsoluteElevation", c.scale), c.storeys[k].absolute) << k;
      EXPECT_NEAR(BaseQuantity(storeyRows[k], L"NominalHeight", c.scale), c.storeys[k].nominalHeight, 1e-9) << k;
    }
    EXPECT_DOUBLE_EQ(space->GetElevation(), c.spaceElevation);
  }
}

// Finish-floor heights below zero of the spaces a storey or the site aggregates are taken from the
// space's elevation above it, never below zero; spaces of other wholes, or of none, keep theirs.
TEST_F(SpatialQuantities, FinishFloorHeightsBelowZeroRepaired) {
  VNTarquenModel_setScaleUORsToMeters(m_model, 1.0);
  SiteStoreyQuantities table(m_model, this);
  auto* storey = Make<IfcBuildingStorey>("Level");
  storey->SetElevation(3.0);
  auto* site = Make<IfcSite>("Site");
  auto* building = Make<IfcBuilding>("Building");
  // A space at `elevation` with a finish-floor height of -1, a part of `whole` (none: of nothing).
  const auto space = [&](ifc2x3::IfcObjectDefinition* whole, double elevation) {
    auto* room = Make<IfcSpace>("Room");
    room->SetElevation(elevation);
    auto* height = ifc2x3::IfcQuantityLength::Create(Design());
    height->Name("FinishFloorHeight");
    height->LengthValue(-1.0);
    auto* quantities = ifc2x3::IfcElementQuantity::Create(Design());
    quantities->InitGlobalIdAndOwner();
    quantities->Name("BaseQuantities");
    quantities->init_Quantities().add(height);
    auto* defines = ifc2x3::IfcRelDefinesByProperties::Create(Design());
    defines->InitGlobalIdAndOwner();
    defines->RelatingPropertyDefinition(quantities);
    defines->init_RelatedObjects().add(room);
    if (whole) {
      auto* parts = ifc2x3::IfcRelAggregates::Create(Design());
      parts->InitGlobalIdAndOwner();
      parts->RelatingObject(whole);
      parts->init_RelatedObjects().add(room);
    }
    return height;
  };
  const struct {
    const char* what;
    ifc2x3::IfcQuantityLength* height;
    double expected;
  } cases[] = {
      {"above its storey", space(storey, 3.5), 0.5},
      {"below its storey", space(storey, 2.0), 0.0},
      {"second relation of the storey", space(storey, 4.0), 1.0},
      {"the site's", space(site, 0.25), 0.25},
      {"the building's", space(building, 2.0), -1.0},
      {"of no whole", space(nullptr, 2.0), -1.0},
  };
  table.FinishExport();
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.height->LengthValue(), c.expected) << c.what;
}

// The storey rows "Floor/@GrossArea" and "Floor/@NetArea" and the site's "Site/@BuildableArea" hold
// square metres: with the model-view switch the storey, the building that sums them and the site
// get those square metres back, in millimetre designs as in metre ones.
TEST_F(SpatialQuantities, FloorAndSiteAreaRowsInSquareMetres) {
  struct Case {
    const char* what;
    int master;          // host standard unit of the file's length unit
    double uorPerMetre;  // the design's host units per metre
    double perFileUnit;  // host units per file length unit (the model's scale)
  } cases[] = {
      {"millimetres, one host unit each", 2125, 1000.0, 1.0},
      {"millimetres, 100 host units each", 2125, 100000.0, 100.0},
      {"metres, 10000 host units each", 2075, 10000.0, 10000.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    LoadDesignInUnits(c.master, c.uorPerMetre);
    if (HasFatalFailure()) return;
    VNTarquenModel_setUseMVD(m_model, true);
    VNTarquenModel_setScaleUORsToMeters(m_model, c.perFileUnit);
    SiteStoreyQuantities table(m_model, this);
    auto* building = Make<IfcBuilding>("Building");
    ListModel* buildingRows = RowsOf({{L"Building/@Name", L"B"}});
    table.AddBuildingRows(building, buildingRows, 0.0);
    auto* storey = Make<IfcBuildingStorey>("Level");
    ListModel* storeyRows = RowsOf({{L"Floor/@GrossArea", L"120"}, {L"Floor/@NetArea", L"110.5"}});
    table.AddStoreyRows(storey, storeyRows, 0.0);
    Aggregate(building, {storey});
    m_site = Make<IfcSite>("Site");
    ListModel* siteRows = RowsOf({{L"Site/@BuildableArea", L"300"}});
    table.AddSiteRows(siteRows);
    table.FinishExport();
    VNTarquenModel_setUseMVD(m_model, false);
    EXPECT_NEAR(BaseQuantity(siteRows, L"NominalArea"), 300.0, 1e-6);
    EXPECT_NEAR(BaseQuantity(storeyRows, L"GrossArea"), 120.0, 1e-6);
    EXPECT_NEAR(BaseQuantity(storeyRows, L"NetArea"), 110.5, 1e-6);
    EXPECT_NEAR(BaseQuantity(buildingRows, L"GrossArea"), 120.0, 1e-6);
    EXPECT_NEAR(BaseQuantity(buildingRows, L"NetArea"), 110.5, 1e-6);
  }
}

// Floor outlines measured for the current storey: a hole counts in the net area and the full
// perimeter, not in the gross ones; a second outline for one storey is reported and left out.
TEST_F(SpatialQuantities, FloorOutlines) {
  // 1: 4000 x 3000; 2: the same with a 1000 x 1000 hole (a grouped hole); 3: 1000 x 1000.
  const std::string outer =
      R"({"type": 6, "vertices": [[0, 0, 500], [4000, 0, 500], [4000, 3000, 500], [0, 3000, 500]]})";
  const std::string square =
      R"({"type": 6, "vertices": [[1000, 1000, 500], [2000, 1000, 500], [2000, 2000, 500], [1000, 2000, 500]]})";
  std::string error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(
      R"({"format": "hsa-design/1", "models": [{"name": "m", "elements": [
        {"id": 1, "pos": 1, )" +
          outer.substr(1) +
          R"(,
        {"id": 2, "pos": 2, "type": 2, "flags": ["groupedHole", "shapeWithHoles"], "components": [)" +
          outer + ", " + square + R"(]},
        {"id": 3, "pos": 3, )" +
          square.substr(1) + "]}]}",
      "", &error))
      << error;
  struct Case {
    const char* name;
    std::vector<uint32_t> shapes;
    double gross, net, perimeter;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"outline", {1}, 12e6, 12e6, 14000.0, {}},
      {"outline with a hole", {2}, 12e6, 11e6, 14000.0, {}},
      {"second outline",
       {1, 3},
       12e6,
       12e6,
       14000.0,
       {"10: More than one shape with instance data found for IfcBuildingStorey Level 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VNTarquenModel_setScaleUORsToMeters(m_model, 1.0);
    hsa::TheJournal().Clear();
    SiteStoreyQuantities table(m_model, this);
    m_currentStorey = Make<IfcBuildingStorey>("Level 1");
    for (uint32_t position : c.shapes) {
      KCElementDescr* shape = nullptr;
      ASSERT_EQ(hsaElmdscr_read(&shape, position, hsaModelRef_getActive()), 0);
      ListModel* floor = DataGroupListModel_create(true);
      DataGroupListModel_setProperty(floor, L"Ground", 1.0, L"string", L"Floor", L"Default", L"Name", L"Floor", L"",
                                     nullptr);
      EXPECT_TRUE(table.AddDescriptiveShape(shape, floor));
      hsaElmdscr_freeAll(&shape);
      hsaListModel_destroy(floor, true);
    }
    // The storey keeps a copy of the rows: the quantities show on the entity.
    table.FinishExport();
    auto* gross = rose_cast<ifc2x3::IfcQuantityArea>(m_currentStorey->FindQuantity("GrossArea", "BaseQuantities"));
    auto* net = rose_cast<ifc2x3::IfcQuantityArea>(m_currentStorey->FindQuantity("NetArea", "BaseQuantities"));
    auto* perimeter =
        rose_cast<ifc2x3::IfcQuantityLength>(m_currentStorey->FindQuantity("GrossPerimeter", "BaseQuantities"));
    ASSERT_TRUE(gross && net && perimeter);
    EXPECT_NEAR(gross->AreaValue(), c.gross, 1e-3);
    EXPECT_NEAR(net->AreaValue(), c.net, 1e-3);
    EXPECT_NEAR(perimeter->LengthValue(), c.perimeter, 1e-6);
    EXPECT_DOUBLE_EQ(m_currentStorey->GetElevation(), 500.0);
    std::vector<std::string> reported;
    for (const std::string& m : tarquen::testing::Messages())
      if (m.find("More than one shape") != std::string::npos) reported.push_back(m);
    EXPECT_EQ(reported, c.messages);
  }
}

// GlobalIds are case-sensitive: two storeys whose ids differ only in case keep their own
// quantities, are kept in the exact order of their ids and read back each into its own entry.
TEST_F(SpatialQuantities, GlobalIdsDifferingInCase) {
  VNTarquenModel_setScaleUORsToMeters(m_model, 1000.0);
  auto* lower = Make<IfcBuildingStorey>("lower", "2abcdefghijklmnopqrstu");
  auto* upper = Make<IfcBuildingStorey>("upper", "2ABCDEFGHIJKLMNOPQRSTU");
  SiteStoreyQuantities table(m_model, this);
  ListModel* lowerRows = RowsOf({{L"Pset_Floor/Height", L"3"}});
  ListModel* upperRows = RowsOf({{L"Pset_Floor/Height", L"4"}});
  table.AddStoreyRows(lower, lowerRows, 0.0);
  table.AddStoreyRows(upper, upperRows, 0.0);
  const std::string text = DumpText(table);
  EXPECT_LT(text.find("2ABCDEFGHIJKLMNOPQRSTU"), text.find("2abcdefghijklmnopqrstu"));
  SiteStoreyQuantities again(m_model, this);
  ReadText(again, text);
  EXPECT_EQ(DumpText(again), text);
  table.FinishExport();
  EXPECT_DOUBLE_EQ(BaseQuantity(lowerRows, L"NominalHeight", 1000.0), 3000.0);
  EXPECT_DOUBLE_EQ(BaseQuantity(upperRows, L"NominalHeight", 1000.0), 4000.0);
}

}  // namespace
