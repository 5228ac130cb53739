// Plan quantities of spatial elements measured from sheets and from the footprint of a host space,
// and the table of site, building and storey quantities in the crash-recovery state file.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/geom/brep.h>
#include <hsa/testhost.h>

#include "engine/DataGroupListModel.h"
#include "engine/Model.h"
#include "engine/SiteStoreyQuantities.h"
#include "engine/SpatialStructureData.h"
#include "ifc2x3/IfcBuildingStorey.h"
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

}  // namespace
