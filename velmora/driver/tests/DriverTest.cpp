// The driver's key-in through the host: header fields from configuration
// variables, the view's filter file, the log beside the file, argument errors.
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/core/cfg.h>
#include <hsa/journal.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <ifc4/IfcBuildingStorey.h>
#include <ifc4/IfcRelContainedInSpatialStructure.h>
#include <ifc4/IfcSite.h>
#include <ifc4/IfcWall.h>
#include <stepkit/rose.h>
#include <velmora/geometry/Representations.h>
#include <velmora/testing/ExportFixture.h>
#include "ifccheck_gtest.h"

namespace {

// The instances of an entity in a file's text, by the upper-case form of the
// name and the parenthesis that follows it ("IfcMaterial" is not counted in
// IfcMaterialList).
long Instances(const std::string& text, std::string entity) {
  for (char& c : entity) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  entity = "=" + entity + "(";
  long count = 0;
  for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) ++count;
  return count;
}

std::vector<std::string> Errors() {
  std::vector<std::string> texts;
  for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("messageCentre"))
    if (e.Number("priority") == 10) texts.push_back(e.Get("brief"));
  return texts;
}

class Driver : public vtest::DesignFixture {
 protected:
  void SetUp() override {
    DesignFixture::SetUp();
    if (HasFatalFailure()) return;
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadApp(VELMORADRIVER_LIBRARY, &error)) << error;
    hsa::TheJournal().Clear();
  }
  bool Run(const std::string& arguments) {
    return hsa::Session::Get().RunKeyin(pw::FromUtf8("velmoradriver export " + arguments));
  }
  void Define(const wchar_t* name, const wchar_t* value) { hsa::Session::Get().DefineCfg(name, value); }
};

TEST_F(Driver, ExportsWithTheHeaderFieldsAndTheChosenView) {
  Define(L"VELMORADRIVER_VIEW", L"ifc4_dtv");
  Define(L"VELMORADRIVER_FIRSTNAME", L"Ada");
  Define(L"VELMORADRIVER_LASTNAME", L"Lovelace");
  Define(L"VELMORADRIVER_ROLE", L"4");
  Define(L"VELMORADRIVER_ORGANIZATION", L"Engines");
  Define(L"VELMORADRIVER_CITY", L"London");
  Define(L"VELMORADRIVER_COMMENT", L"first");
  Define(L"VELMORADRIVER_SYSTEM", L"Tallbrook");
  Define(L"VELMORADRIVER_AUTHORIZATION", L"signed");
  const std::string path = ScratchPath("out house.ifc");
  ASSERT_TRUE(Run("\"" + path + "\" 500 25"));
  ASSERT_TRUE(std::filesystem::exists(path));
  const std::string text = vtest::ReadFile(path);
  EXPECT_NE(text.find("FILE_DESCRIPTION(('ViewDefinition [DesignTransferView_V1.0]','Option [B-spline geometry: "
                      "off]','Comment [first]','Comment [System: Tallbrook]'),'1');"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("('Ada Lovelace'),('Engines'),'stepkit 1.0','Tallbrook','signed');"), std::string::npos) << text;
  EXPECT_NE(text.find("IFCACTORROLE(.ARCHITECT.,$,$);"), std::string::npos) << text;
  EXPECT_NE(text.find("IFCPOSTALADDRESS($,$,$,$,(''),$,'London','','',"), std::string::npos) << text;
  hsa::testing::ExpectValidIfcFile(path, "IFC4");

  // The log lies beside the file and ends with the count; the filter variable is as before.
  const std::wstring log = vtest::ReadExportLog(path + ".log");
  ASSERT_FALSE(log.empty());
  const size_t last = log.rfind(L"@MESSAGE@");
  ASSERT_NE(last, std::wstring::npos);
  EXPECT_NE(log.find(L"Exported 2 elements from 1 models", last), std::wstring::npos) << pw::ToUtf8(log);
  std::wstring filter;
  ASSERT_EQ(hsaSystem_getCfgVar(filter, L"IFC_EXP_FILTER"), HSA_SUCCESS);
  EXPECT_EQ(filter, L"IFC_DTV4bsFilter.set");
  EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

TEST_F(Driver, ReferenceViewByDefaultAndFilterRestored) {
  hsa::Session::Get().UndefineCfg(L"IFC_EXP_FILTER");
  ASSERT_TRUE(Run(ScratchPath("first.ifc")));
  EXPECT_NE(hsaSystem_getCfgVar(nullptr, L"IFC_EXP_FILTER"), HSA_SUCCESS);
  Define(L"IFC_EXP_FILTER", L"IFC_Custom.set");
  const std::string path = ScratchPath("house.ifc");
  ASSERT_TRUE(Run(path));
  EXPECT_NE(vtest::ReadFile(path).find("FILE_DESCRIPTION(('ViewDefinition [ReferenceView_V1.2]','Comment [System: ]')"),
            std::string::npos);
  std::wstring filter;
  ASSERT_EQ(hsaSystem_getCfgVar(filter, L"IFC_EXP_FILTER"), HSA_SUCCESS);
  EXPECT_EQ(filter, L"IFC_Custom.set");
}

// The main job: the example house with its reference, as scripts/run-example.sh runs it.
TEST(DriverOnTheExample, WritesAValidFileEndingWithTheCount) {
  hsa::Session& host = hsa::Session::Get();
  host.Reset();
  std::string error;
  ASSERT_TRUE(vtest::LoadExampleDesign(&error)) << error;
  host.DefineCfg(L"VELMORADRIVER_FIRSTNAME", L"Ada");
  ASSERT_TRUE(host.LoadApp(VELMORADRIVER_LIBRARY, &error)) << error;
  vtest::ScratchFolder out("velmora-example");
  const std::string path = (out.Path() / "house.ifc").string();
  hsa::TheJournal().Clear();
  ASSERT_TRUE(host.RunKeyin(pw::FromUtf8("velmoradriver export " + path)));
  const hsa::testing::IfcFileReport report = hsa::testing::ExpectValidIfcFile(path, "IFC4");
  const std::string text = vtest::ReadFile(path);
  EXPECT_NE(text.find("'ViewDefinition [ReferenceView_V1.2]'"), std::string::npos);
  // Bodies: every wall, slab, door, window and space meshes, as do the
  // columns, beams, roof, pipe parts and the canopy; the curtain wall is its
  // 6 panels and 17 mullions and the stair its flight, landing (a slab) and
  // two stringers, each part with its body.
  if (report.webIfc.available) {
    EXPECT_EQ(report.webIfc.meshed.at("IfcWall"), "9/9");
    EXPECT_EQ(report.webIfc.meshed.at("IfcSlab"), "3/3");
    EXPECT_EQ(report.webIfc.meshed.at("IfcDoor"), "1/1");
    EXPECT_EQ(report.webIfc.meshed.at("IfcWindow"), "2/2");
    EXPECT_EQ(report.Count("IfcPlate"), 6);
    EXPECT_EQ(report.Count("IfcMember"), 17);
    EXPECT_EQ(report.Count("IfcStairFlight"), 1);
    EXPECT_GE(report.webIfc.productsWithMesh, 54);
  }
  for (const char* shape : {"IfcProductDefinitionShape", "IfcShapeRepresentation", "IfcPolygonalFaceSet"})
    EXPECT_GT(Instances(text, shape), 0) << shape;
  // The data groups of the elements and their types, the elements'
  // materials and the swept bodies (walls without openings or clip planes,
  // the layered walls each as one solid of its layers, slabs, columns, beams
  // and the other swept bodies), as the examples' README counts them.
  const struct {
    const char* entity;
    long count;
  } written[] = {{"IfcPropertySet", 51},   {"IfcDoorLiningProperties", 1},    {"IfcElementQuantity", 7},
                 {"IfcClassification", 1}, {"IfcClassificationReference", 1}, {"IfcRelAssociatesClassification", 1},
                 {"IfcMaterial", 15},      {"IfcRelAssociatesMaterial", 16},  {"IfcExtrudedAreaSolid", 14}};
  for (const auto& w : written) {
    EXPECT_EQ(Instances(text, w.entity), w.count) << w.entity;
    if (report.webIfc.available) {
      EXPECT_EQ(report.Count(w.entity), w.count) << w.entity;
    }
  }
  // The pipes' ports and their connection, the pipes' system serving the
  // building, the example's named group and the rooms' zone.
  const std::pair<const char*, long> related[] = {{"IfcDistributionPort", 4},
                                                  {"IfcRelNests", 2},
                                                  {"IfcRelConnectsPorts", 1},
                                                  {"IfcDistributionSystem", 1},
                                                  {"IfcRelServicesBuildings", 1},
                                                  {"IfcGroup", 1},
                                                  {"IfcZone", 1},
                                                  {"IfcRelAssignsToGroup", 3}};
  for (const auto& [entity, count] : related) {
    EXPECT_EQ(Instances(text, entity), count) << entity;
    if (report.webIfc.available) {
      EXPECT_EQ(report.Count(entity), count) << entity;
    }
  }
  for (const char* value :
       {"'Inlet',$,$,", ".SOURCE.,$,.DOMESTICCOLDWATER.)",
        "'Cold water','Cold water,MEP_System/@Name',$,$,.DOMESTICCOLDWATER.)", "'Structure','Columns and beams',$)"})
    EXPECT_NE(text.find(value), std::string::npos) << value;
  // The mapping tables' sets, with the values of their script expressions,
  // and the properties the script adds.
  for (const char* property :
       {"'LoadBearing',$,IFCBOOLEAN(.T.)", "'Combustible',$,IFCBOOLEAN(.F.)", "'Reference',$,IFCIDENTIFIER('W-001')",
        "'Mark',$,IFCTEXT('W-101')", "'ExportedName',$,IFCLABEL(", "'Storey',$,IFCLABEL('Ground Floor')",
        "'Storey',$,IFCLABEL('First Floor')", ",'DoorLining',$,200.,40.,"})
    EXPECT_NE(text.find(property), std::string::npos) << property;
  // The site's terrain, a large sheet, is the body of the one IfcSite.
  RoseDesign* design = RoseDesign::Read(path);
  ASSERT_NE(design, nullptr);
  RoseCursor sites(design, ifc4::IfcSite::Domain());
  const auto* site = rose_cast<ifc4::IfcSite>(sites.Next());
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(sites.Next(), nullptr);
  EXPECT_NE(ProductShape_FindRepresentation(site, "Body"), nullptr);
  // The house is assigned element by element: both storeys, each containing
  // the four walls of its own height among its elements, the ground floor the
  // garden wall too.
  std::map<std::string, std::pair<size_t, size_t>> contained;  // storey -> elements, walls
  RoseCursor storeys(design, ifc4::IfcBuildingStorey::Domain());
  while (const auto* storey = rose_cast<ifc4::IfcBuildingStorey>(storeys.Next())) contained[storey->Name()];
  RoseCursor relations(design, ifc4::IfcRelContainedInSpatialStructure::Domain());
  while (const auto* rel = rose_cast<ifc4::IfcRelContainedInSpatialStructure>(relations.Next())) {
    const auto* storey = rose_cast<ifc4::IfcBuildingStorey>(rel->RelatingStructure());
    if (!storey) continue;
    const auto related = rel->RelatedElements();
    for (size_t i = 0; i < related.size(); ++i) {
      ++contained[storey->Name()].first;
      if (rose_cast<ifc4::IfcWall>(related[i])) ++contained[storey->Name()].second;
    }
  }
  ASSERT_EQ(contained.size(), 2u);
  EXPECT_GT(contained["Ground Floor"].first, 4u);
  EXPECT_EQ(contained["Ground Floor"].second, 5u);
  EXPECT_GT(contained["First Floor"].first, 4u);
  EXPECT_EQ(contained["First Floor"].second, 4u);
  if (report.webIfc.available) {
    EXPECT_EQ(report.Count("IfcBuildingStorey"), 2);
  }
  // The fire rating both catalog walls share with their catalog item is
  // their type's alone: one WallData set, held by the wall type.
  const size_t wallData = text.find(",'WallData',");
  ASSERT_NE(wallData, std::string::npos);
  EXPECT_EQ(text.find(",'WallData',", wallData + 1), std::string::npos);
  const size_t line = text.rfind('\n', wallData) + 1;
  const std::string set = text.substr(line, text.find('=', line) - line);
  const size_t type = text.find("=IFCWALLTYPE(");
  ASSERT_NE(type, std::string::npos);
  const std::string typeLine = text.substr(type, text.find('\n', type) - type);
  EXPECT_TRUE(std::regex_search(typeLine, std::regex(set + "[,)]"))) << set << " " << typeLine;
  const std::wstring log = vtest::ReadExportLog(path + ".log");
  const size_t last = log.rfind(L"@MESSAGE@");
  ASSERT_NE(last, std::wstring::npos);
  // Every element with a class, the two spaces included, but the text, a
  // proxy without body.
  EXPECT_NE(log.find(L"Exported 28 elements from 3 models", last), std::wstring::npos) << pw::ToUtf8(log.substr(last));
  // Each collected model, the reading of its elements and the three passes, in order.
  size_t at = 0;
  for (const wchar_t* text :
       {L"Exporting model Building from ", L"Exporting model Structure from ", L"Exporting model Site from ",
        L"Reading elements model 1 of 3 (house; Building)...",
        L"Reading elements model 2 of 3 (structure; Structure)...", L"Reading elements model 3 of 3 (site; Site)...",
        L"Step 1 of 3 processing model 1 of 3 (house; Building)...",
        L"Step 1 of 3 processing model 3 of 3 (site; Site)...",
        L"Step 2 of 3 processing model 1 of 3 (house; Building)...",
        L"Step 3 of 3 processing model 3 of 3 (site; Site)......"}) {
    at = log.find(text, at);
    ASSERT_NE(at, std::wstring::npos) << pw::ToUtf8(text);
  }
  EXPECT_TRUE(Errors().empty()) << Errors()[0];
  host.Reset();
}

TEST_F(Driver, BadArgumentsExportNothing) {
  const std::string path = ScratchPath("house.ifc");
  const struct {
    std::string arguments;
    const wchar_t* view;
    const char* error;
  } cases[] = {
      {"", L"", "velmoradriver export: the output file is missing"},
      {path + " fine", L"", "velmoradriver export: tolerance and maximum facet length must be numbers of at least 0"},
      {path + " 1 -2", L"", "velmoradriver export: tolerance and maximum facet length must be numbers of at least 0"},
      {path + " 1 nan", L"", "velmoradriver export: tolerance and maximum facet length must be numbers of at least 0"},
      {path, L"IFC2x3_CV", "velmoradriver export: VELMORADRIVER_VIEW names no view"},
  };
  for (const auto& c : cases) {
    hsa::TheJournal().Clear();
    Define(L"VELMORADRIVER_VIEW", c.view);
    Run(c.arguments);
    EXPECT_EQ(Errors(), std::vector<std::string>{c.error}) << c.arguments;
    EXPECT_FALSE(std::filesystem::exists(path)) << c.arguments;
  }
}

}  // namespace
