// Decomposed curtain walls: the wall placed on its grid surface without a
// body of its own, its panels and then its mullions under the wall's element
// decomposition, each classified by the mapping tables, named after its face
// or edge id and carrying the property bag of its definition.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <ifc4/IfcCurtainWall.h>
#include <ifc4/IfcProduct.h>
#include <ifc4/IfcRelAggregates.h>
#include <velmora/export/ExpKemCurtainWall.h>
#include <velmora/export/ExportItem.h>
#include <velmora/geometry/LocalPlacement.h>
#include <zephrin/Mapping.h>

#include "CollectionTestSupport.h"
#include "PropertyTestSupport.h"
#include "ifccheck_gtest.h"

namespace {

// A grid of 3 by 2 cells in the x-z plane at y = -400; panel 1 mirrored both
// ways, panel 2 of a thickness with many digits, panels 3 and 4 mirrored one
// way each, mullion 3 a parametric cell.
const std::string kElements = R"(
  {"id": 101, "pos": 1, "type": 2, "level": 1, "label": {"kind": "form", "family": "Curtain Wall", "part": "CW 50"},
   "dataGroups": {"instances": [{"catalogType": "CurtainWall", "catalogItem": "Default"}]},
   "curtainWall": {"origin": [1000, -400, 500], "uAxis": [1, 0, 0], "vAxis": [0, 0, 1],
     "uCells": [1000, 1000, 1000], "vCells": [1400, 1400],
     "defaultPanel": {"offset": [0, 0], "thickness": [12, 12], "type": 1, "material": "Glass"},
     "defaultMullion": {"offset": [0, 0], "thickness": [25, 50], "type": 1, "material": "Aluminium"},
     "panels": {"1": {"mirrorH": true, "mirrorV": true}, "2": {"thickness": [12.3456789, 12], "type": 2},
       "3": {"mirrorH": true}, "4": {"mirrorV": true}},
     "mullions": {"3": {"type": 5}}}})";

const std::string kCatalog = R"("catalog": {"types": [
    {"name": "CurtainWall", "items": [{"name": "Default", "values": {}}], "definitions": []}]})";

constexpr int kPanels = 6;
constexpr int kMullions = 17;  // 4 vertical lines of 2 segments, 3 horizontal lines of 3

// The example's settings files but its mapping tables and script: tables of
// the wall and its panels (and the mullions' TYPE line when one is given), a
// script without procedures.
void WriteSettings(const std::filesystem::path& folder, const std::string& mullionClass) {
  std::filesystem::create_directories(folder);
  for (const auto& file : std::filesystem::directory_iterator(HSA_SOURCE_DIR "/examples/settings"))
    if (file.is_regular_file() && file.path().filename().string().rfind("IFC_Mapping", 0) != 0)
      std::filesystem::copy_file(file.path(), folder / file.path().filename());
  std::ofstream(folder / "IFC_MappingScript.set") << "# No procedures.\n";
  std::ofstream mapping(folder / "IFC_Mapping.set");
  mapping << "TYPE CurtainWall EXPORT_AS IfcCurtainWall\n\nTYPE CurtainWall_Panel EXPORT_AS IfcPlate\n";
  if (!mullionClass.empty()) mapping << "\nTYPE CurtainWall_Mullion EXPORT_AS " << mullionClass << "\n";
  hsa::Session::Get().DefineCfg(L"IFCDIR_SETTING", pw::FromUtf8(folder.string() + "/"));
}

class CurtainWallFixture : public ctest::ReferencingFixture {
 protected:
  std::string DesignText() const override {
    return ctest::Design(kElements, R"({"id": 1, "name": "Shown"})", kCatalog);
  }
  void SetUp() override {
    Corvane::IFC::CMapping::Refresh();
    ctest::ReferencingFixture::SetUp();
  }
  void TearDown() override {
    m_exporter.reset();
    m_item.reset();
    ctest::ReferencingFixture::TearDown();
    Corvane::IFC::CMapping::Refresh();
  }
  // The exporter the factory makes for the wall, kept until the end of the test.
  CExpKemEntity* Exporter() {
    m_item = std::make_unique<CExportItem>();
    if (!m_item->InitFromElement(ctest::ReadElement(101), nullptr)) return nullptr;
    m_exporter.reset(CExpKemEntity::Create(m_item.get()));
    return m_exporter.get();
  }
  void ExportWall() {
    CExportItem item;
    ASSERT_TRUE(item.InitFromElement(ctest::ReadElement(101), nullptr));
    item.Export(nullptr, nullptr, false);
  }
  // The written curtain wall; null when none.
  ifc4::IfcCurtainWall* Wall() {
    const auto walls = etest::All<ifc4::IfcCurtainWall>(Design());
    return walls.size() == 1 ? walls[0] : nullptr;
  }

 private:
  std::unique_ptr<CExportItem> m_item;
  std::unique_ptr<CExpKemEntity> m_exporter;
};

struct MullionCase {
  const char* name;
  const char* mapping;    // the TYPE line's class, empty for none
  const char* writtenAs;  // the class of the written mullions, empty for none
};

class CurtainWallParts : public CurtainWallFixture, public ::testing::WithParamInterface<MullionCase> {
 protected:
  void Configure() override {
    WriteSettings(Scratch().Path() / "settings", GetParam().mapping);
    hsa::Session::Get().DefineCfg(L"IFC_EXP_DecomposeCurtainWalls", L"1");
  }
};

TEST_P(CurtainWallParts, PanelsThenMullionsUnderTheWallsDecomposition) {
  ExportWall();
  ifc4::IfcCurtainWall* wall = Wall();
  ASSERT_NE(wall, nullptr);
  // The parts are its body.
  EXPECT_FALSE(wall->isset_Representation());
  ASSERT_TRUE(wall->isset_ObjectPlacement());

  std::vector<ifc4::IfcRelAggregates*> relations;
  for (auto* rel : etest::All<ifc4::IfcRelAggregates>(Design()))
    if (rel->RelatingObject() == wall) relations.push_back(rel);
  ASSERT_EQ(relations.size(), 1u);
  EXPECT_STREQ(relations[0]->Description(), "element decomposition");

  std::vector<std::string> expected;
  for (int id = 1; id <= kPanels; ++id) expected.push_back("IfcPlate Panel." + std::to_string(id));
  if (*GetParam().writtenAs)
    for (int id = 1; id <= kMullions; ++id)
      expected.push_back(std::string(GetParam().writtenAs) + " Mullion." + std::to_string(id));
  std::vector<std::string> written;
  for (auto* part : etest::Members(relations[0]->RelatedObjects())) {
    auto* product = rose_cast<ifc4::IfcProduct>(part);
    ASSERT_NE(product, nullptr);
    written.push_back(std::string(static_cast<RoseObject*>(part)->Domain()->Name()) + " " +
                      (part->Name() ? part->Name() : ""));
    EXPECT_TRUE(product->isset_Representation()) << written.back();
    EXPECT_TRUE(product->isset_ObjectPlacement()) << written.back();
  }
  EXPECT_EQ(written, expected);
  ASSERT_TRUE(Save());
  const hsa::testing::IfcFileReport report = hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
  // Every part meshes; the wall has no body of its own.
  if (report.webIfc.available) {
    EXPECT_EQ(report.webIfc.productsWithMesh, static_cast<long>(written.size()));
    EXPECT_EQ(report.Count("IfcPlate"), kPanels);
  }
}

INSTANTIATE_TEST_SUITE_P(MullionMappings, CurtainWallParts,
                         ::testing::Values(MullionCase{"Member", "IfcMember", "IfcMember"},
                                           MullionCase{"NoMapping", "", "IfcBuildingElementProxy"},
                                           MullionCase{"Void", "Ifc_VOID", ""}),
                         [](const ::testing::TestParamInfo<MullionCase>& info) { return info.param.name; });

class DecomposedCurtainWall : public CurtainWallFixture {
 protected:
  void Configure() override {
    WriteSettings(Scratch().Path() / "settings", "IfcMember");
    hsa::Session::Get().DefineCfg(L"IFC_EXP_DecomposeCurtainWalls", L"1");
  }
  // The "CurtainWallPart" property texts of the written part of that name.
  std::string PartProperties(const std::string& name) {
    for (auto* rel : etest::All<ifc4::IfcRelAggregates>(Design()))
      for (auto* part : etest::Members(rel->RelatedObjects()))
        if (part->Name() && part->Name() == name)
          for (const std::string& text : ptest::PropertySetTexts(part))
            if (text.rfind("CurtainWallPart:", 0) == 0) return text;
    return "";
  }
};

TEST_F(DecomposedCurtainWall, PlacedOnTheGridWithZAlongTheNormal) {
  auto* wall = dynamic_cast<CExpKemCurtainWall*>(Exporter());
  ASSERT_NE(wall, nullptr);
  wall->ComputePlacement();
  ASSERT_NE(wall->GetPlacement(), nullptr);
  const Transform& t = wall->GetPlacement()->Placement();
  const double expected[3][4] = {{1, 0, 0, 1000}, {0, 0, -1, -400}, {0, 1, 0, 500}};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 4; ++column)
      EXPECT_NEAR(t.form3d[row][column], expected[row][column], 1e-9) << row << "," << column;
  EXPECT_FALSE(wall->IsBodyRequired() && wall->CreateBreps());
  EXPECT_TRUE(wall->IsDecomposed());
}

TEST_F(DecomposedCurtainWall, PartPropertiesFromTheirDefinitions) {
  ExportWall();
  struct Case {
    const char* part;
    std::vector<std::string> contains;
    std::vector<std::string> lacks;
  };
  const Case cases[] = {
      {"Panel.1",
       {"Mirror single IfcText:HV;", "MaterialName single IfcText:Glass;", "Type single IfcText:Prism;"},
       {}},
      // Unmirrored: the empty text, which is no property.
      {"Panel.2", {"Type single IfcText:ParametricCell;"}, {"Mirror", "ProfileArea"}},
      {"Mullion.3", {"Type single IfcText:ParametricCell;", "MaterialName single IfcText:Aluminium;"}, {"Mirror"}},
      // 25 x 50 mm: the section rectangle's area in square metres.
      {"Mullion.4",
       {"Type single IfcText:Prism;", "ProfileArea single IfcAreaMeasure:0.00125 [AREAUNIT]",
        "thickness.y single IfcLengthMeasure:50 [LENGTHUNIT]", "dihedralAngle single IfcPlaneAngleMeasure:0"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    const std::string text = PartProperties(c.part);
    for (const std::string& piece : c.contains)
      EXPECT_NE(text.find(piece), std::string::npos) << piece << " in " << text;
    for (const std::string& piece : c.lacks) EXPECT_EQ(text.find(piece), std::string::npos) << piece << " in " << text;
  }
  // The bag's numbers keep their digits.
  ASSERT_TRUE(Save());
  EXPECT_NE(vtest::ReadFile(OutputPath()).find("IFCLENGTHMEASURE(12.3456789)"), std::string::npos);
}

TEST_F(DecomposedCurtainWall, MirrorOfEachPanel) {
  ExportWall();
  struct Case {
    const char* part;
    const char* mirror;  // the written text, null when none is written
  };
  // The empty text of an unmirrored panel is kept in its bag but is no property.
  const Case cases[] = {{"Panel.1", "HV"}, {"Panel.3", "H"}, {"Panel.4", "V"}, {"Panel.5", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    const std::string text = PartProperties(c.part);
    ASSERT_FALSE(text.empty());
    if (c.mirror)
      EXPECT_NE(text.find(std::string("Mirror single IfcText:") + c.mirror + ";"), std::string::npos) << text;
    else
      EXPECT_EQ(text.find("Mirror"), std::string::npos) << text;
  }
}

TEST(CurtainWallPartTypes, MirrorTextOfBothDirections) {
  struct Case {
    bool horizontal, vertical;
    const wchar_t* text;
  };
  const Case cases[] = {{false, false, L""}, {true, false, L"H"}, {false, true, L"V"}, {true, true, L"HV"}};
  for (const Case& c : cases)
    EXPECT_EQ(CExpKemCurtainWallPart::MirrorText(c.horizontal, c.vertical), c.text) << c.horizontal << c.vertical;
}

// The host's curtain-wall records know no other types than these; a value
// beyond them is "Invalid".
TEST(CurtainWallPartTypes, WordsOfTheTypeValues) {
  struct Case {
    int type;
    const wchar_t* panel;
    const wchar_t* mullion;
  };
  const Case cases[] = {{0, L"Wireframe", L"Wireframe"},       {1, L"Prism", L"Prism"},
                        {2, L"ParametricCell", L"Tube"},       {3, L"Invalid", L"StaticProfile"},
                        {4, L"Invalid", L"ParametricProfile"}, {5, L"Invalid", L"ParametricCell"},
                        {7, L"Invalid", L"Invalid"},           {-1, L"Invalid", L"Invalid"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_STREQ(CExpKemCurtainWallPart::PanelTypeName(c.type), c.panel);
    EXPECT_STREQ(CExpKemCurtainWallPart::MullionTypeName(c.type), c.mullion);
  }
}

class UndecomposedCurtainWall : public CurtainWallFixture {
 protected:
  void Configure() override {
    WriteSettings(Scratch().Path() / "settings", "IfcMember");
    hsa::Session::Get().DefineCfg(L"IFC_EXP_DecomposeCurtainWalls", L"0");
  }
};

TEST_F(UndecomposedCurtainWall, IsAnOrdinaryElementWithoutParts) {
  CExpKemEntity* exporter = Exporter();
  ASSERT_NE(exporter, nullptr);
  EXPECT_EQ(dynamic_cast<CExpKemCurtainWall*>(exporter), nullptr);
  ExportWall();
  ASSERT_NE(Wall(), nullptr);
  for (auto* rel : etest::All<ifc4::IfcRelAggregates>(Design())) EXPECT_NE(rel->RelatingObject(), Wall());
}

}  // namespace
