// End to end through hsahost: the IFC2x3 export of the example with the test property provider
// named by its full path and the example's export overrides file. The provider is loaded once for
// the whole run, no provider fails, and the written file passes the checks.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/port/text.h>
#include <stepkit/rose.h>
#include <velmora/testing/ExportFixture.h>

#include "HostRun.h"
#include "ifccheck_gtest.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The journal's lines of one kind holding a text.
std::vector<std::string> JournalLines(const std::string& journal, const std::string& kind, const std::string& text) {
  std::vector<std::string> out;
  std::istringstream lines(journal);
  for (std::string line; std::getline(lines, line);)
    if (line.find(R"("kind":")" + kind + "\"") != std::string::npos && line.find(text) != std::string::npos)
      out.push_back(line);
  return out;
}

// The attributes of each instance of an entity in a written file, as they stand in its line: split
// at the commas outside texts and nested lists.
std::vector<std::vector<std::string>> InstanceAttributes(const std::string& file, const std::string& entity) {
  std::vector<std::vector<std::string>> out;
  std::istringstream lines(file);
  for (std::string line; std::getline(lines, line);) {
    const size_t open = line.find("=" + entity + "(");
    if (line.empty() || line[0] != '#' || open == std::string::npos) continue;
    std::vector<std::string> attributes(1);
    int depth = 0;
    bool text = false;
    for (size_t k = open + entity.size() + 2; k < line.size(); ++k) {
      const char c = line[k];
      if (c == '\'') text = !text;
      if (!text && c == '(') ++depth;
      if (!text && c == ')' && depth-- == 0) break;
      if (!text && c == ',' && depth == 0)
        attributes.emplace_back();
      else
        attributes.back() += c;
    }
    out.push_back(std::move(attributes));
  }
  return out;
}

// One IFC2x3 export of the example through hsahost for the suite, with the test provider named by
// its full path.
class ExampleDataGroups : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "exampledg-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    s_dir = pattern;
    s_provider = fs::canonical(HSA_TEST_PROVIDER).string();
    s_output = (s_dir / "house-ifc2x3.ifc").string();
    // The provider's set is named as a standard one, which has a definition: without it the run
    // fails (error 129).
    fs::create_directories(s_dir / "psd");
    std::ofstream((s_dir / "psd" / "Pset_HsaTestProvider.xml").string(), std::ios::binary) << kProviderSet;
    s_status = otest::RunHost({"examples/house.plx", "--app", HSA_APPS_DIR "/libOrlund.so", "--cfg",
                               "ORLUND_PREFS=" + s_dir.string() + "/", "--cfg",
                               "IFCDIR_PSD=" + (s_dir / "psd").string() + "/;examples/settings/psd/", "--cfg",
                               "IFC_EXP_PropertiesProviders=" + s_provider, "--keyin",
                               "ifc export " + s_output + " M:IFC2x3_CV", "--journal", s_output + ".jsonl", "--quiet"});
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    fs::remove_all(s_dir, ignored);
  }
  void SetUp() override {
    HSA_REQUIRE_SCHEMAS();
    ASSERT_EQ(s_status, 0);
  }

  static constexpr const char* kProviderSet = R"(<?xml version="1.0" encoding="UTF-8"?>
<PropertySetDef>
  <Name>Pset_HsaTestProvider</Name>
  <PropertyDefs>
    <PropertyDef>
      <Name>Supplier</Name>
      <PropertyType><TypePropertySingleValue><DataType type="IfcText"/></TypePropertySingleValue></PropertyType>
    </PropertyDef>
    <PropertyDef>
      <Name>Length</Name>
      <PropertyType><TypePropertySingleValue><DataType type="IfcLengthMeasure"/></TypePropertySingleValue></PropertyType>
    </PropertyDef>
  </PropertyDefs>
</PropertySetDef>
)";
  static inline fs::path s_dir;
  static inline std::string s_provider, s_output;
  static inline int s_status = -1;
};

TEST_F(ExampleDataGroups, Ifc2x3ExportWithTheTestProviderAndTheOverridesFile) {
  hsa::testing::ExpectValidIfcFile(s_output, "IFC2X3");

  // Loaded once for the run, with message 247 in the export's log and none of 244 to 246.
  const std::string entries = ReadFile(s_output + ".jsonl");
  EXPECT_EQ(JournalLines(entries, "library", R"("result":"loaded")").size(), 1u) << entries;
  EXPECT_EQ(JournalLines(entries, "library", s_provider).size(), 1u);
  const std::wstring log = vtest::ReadExportLog(s_output + ".log");
  auto count = [&log](const std::wstring& text) {
    size_t n = 0;
    for (size_t at = log.find(text); at != std::wstring::npos; at = log.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(L"\nLoad " + pw::FromUtf8(s_provider) + L"\n"), 1u);
  EXPECT_EQ(count(L"ResID 247:"), 1u);
  for (const wchar_t* failure : {L"ResID 244:", L"ResID 245:", L"ResID 246:"}) EXPECT_EQ(count(failure), 0u);
}

// Tags in the order the entity behaviours write them: the element's identity text first, then the
// overrides file's rule "*IfcWall, Tag, $PartName" (the part of the element's label, on every wall,
// plain or of leaves), then the mapping tables, whose members for every catalog type make the mark
// the Tag where an element has one. Marked walls and beams therefore carry their marks (beam B-101
// as the IfcMember its override makes it); unmarked walls their part names; unmarked elements of
// other classes their identity texts.
TEST_F(ExampleDataGroups, WallsTakeTheirPartNameAsTagAndMarkedElementsTheirMark) {
  const std::string file = ReadFile(s_output);
  // By the Description, which ends in the element's id.
  auto tags = [&file](const char* entity) {
    std::map<std::string, std::string> out;
    for (const auto& attributes : InstanceAttributes(file, entity)) {
      EXPECT_EQ(attributes.size(), 8u) << entity;
      if (attributes.size() == 8) out[attributes[3]] = attributes[7];
    }
    return out;
  };
  EXPECT_EQ(tags("IFCWALLSTANDARDCASE"), (std::map<std::string, std::string>{
                                             {"'0, house.plx, Building:1101'", "'W-001'"},
                                             {"'0, house.plx, Building:1102'", "'Brick 200'"},
                                             {"'0, house.plx, Building:1103'", "'Cavity 420'"},
                                             {"'0, house.plx, Building:1104'", "'Brick 200'"},
                                             {"'0, house.plx, Building:1105'", "'Garden 200'"},
                                             {"'0, house.plx, Building:1111'", "'W-101'"},
                                             {"'0, house.plx, Building:1112'", "'Brick 200'"},
                                             {"'0, house.plx, Building:1113'", "'Brick 200'"},
                                             {"'0, house.plx, Building:1114'", "'Brick 200'"},
                                         }));
  EXPECT_EQ(tags("IFCBEAM"), (std::map<std::string, std::string>{{"'0, house.plx, Building:1451'", "'B-001'"}}));
  EXPECT_EQ(tags("IFCMEMBER"), (std::map<std::string, std::string>{{"'0, house.plx, Building:1452'", "'B-101'"}}));
  EXPECT_EQ(tags("IFCCOLUMN"), (std::map<std::string, std::string>{
                                   {"'0, house.plx, Building:1401'", "'1401*house!Building'"},
                                   {"'0, house.plx, Building:1402'", "'1402*house!Building'"},
                                   {"'0, house.plx, Building:1411'", "'1411*house!Building'"},
                                   {"'0, house.plx, Building:1412'", "'1412*house!Building'"},
                               }));
}

// The mapping tables and script on the example's walls: the tables' Pset_WallCommon gives a marked
// wall its mark as Reference and the script every other wall the catalog item of its rows (the
// test provider's Default where the wall has no data group of its own); the script names
// each wall's ObjectType; the location set of a marked wall takes its mark from the tables, the
// wall's Name from ExportEntity and its storey from FinishExportFile, once the storeys hold their
// walls. The two walls whose item carries a classification code share one reference.
TEST_F(ExampleDataGroups, TheMappingTablesAndScriptOnTheWalls) {
  RoseDesign* design = RoseDesign::Read(s_output);
  ASSERT_NE(design, nullptr);
  auto is = [](const RoseObject* object, const char* type) { return object && object->Domain()->UpperName() == type; };
  auto text = [](const char* value) { return std::string(value ? value : "(unset)"); };
  // A wall by the element id that ends its Description.
  auto id = [&text](const RoseObject* wall) {
    const std::string description = text(wall->GetString("Description"));
    return description.substr(description.rfind(':') + 1);
  };
  std::map<std::string, std::string> objectTypes, references;  // wall -> ObjectType, Reference
  std::map<std::string, std::vector<std::string>> locations;   // wall -> "property=value" of its location set
  std::vector<std::string> classified;                         // "code: wall" per relating reference
  for (RoseObject* object : design->Instances()) {
    if (is(object, "IFCWALLSTANDARDCASE")) {
      objectTypes[id(object)] = text(object->GetString("ObjectType"));
      continue;
    }
    if (is(object, "IFCRELASSOCIATESCLASSIFICATION")) {
      const RoseObject* reference = object->GetObject("RelatingClassification");
      const RoseAggregate* related = object->GetAggregate("RelatedObjects");
      ASSERT_NE(related, nullptr);
      for (size_t i = 0; i < related->Size(); ++i)
        classified.push_back(text(reference ? reference->GetString("ItemReference") : nullptr) + ": " +
                             id(related->GetObject(i)));
      continue;
    }
    if (!is(object, "IFCRELDEFINESBYPROPERTIES")) continue;
    const RoseObject* set = object->GetObject("RelatingPropertyDefinition");
    const RoseAggregate* related = object->GetAggregate("RelatedObjects");
    const std::string setName = set ? text(set->GetString("Name")) : "";
    if (!related || related->Size() != 1 || !is(related->GetObject(0), "IFCWALLSTANDARDCASE") ||
        (setName != "Pset_WallCommon" && setName != "Example_Location"))
      continue;
    const std::string wall = id(related->GetObject(0));
    const RoseAggregate* properties = set->GetAggregate("HasProperties");
    ASSERT_NE(properties, nullptr);
    for (size_t i = 0; i < properties->Size(); ++i) {
      const RoseObject* property = properties->GetObject(i);
      const RoseSelect* value = property->GetSelect("NominalValue");
      const std::string name = text(property->GetString("Name"));
      const std::string nominal = value && value->Kind() == RoseKind::String ? text(value->GetString()) : "(other)";
      if (setName == "Example_Location")
        locations[wall].push_back(name + "=" + nominal);
      else if (name == "Reference")
        references[wall] = nominal;
    }
  }
  RoseInterface::Trash(design);
  RoseInterface::EmptyTrash();

  const std::map<std::string, std::string> walls = {
      {"1101", "W-001"}, {"1102", "Default"}, {"1103", "Default"}, {"1104", "Default"}, {"1105", "Default"},
      {"1111", "W-101"}, {"1112", "Default"}, {"1113", "Default"}, {"1114", "Default"},
  };
  EXPECT_EQ(references, walls);
  for (const auto& [wall, type] : objectTypes) EXPECT_EQ(type, "Example wall") << wall;
  EXPECT_EQ(objectTypes.size(), walls.size());
  EXPECT_EQ(locations, (std::map<std::string, std::vector<std::string>>{
                           {"1101", {"Mark=W-001", "ExportedName=W-001", "Storey=Ground Floor"}},
                           {"1111", {"Mark=W-101", "ExportedName=W-101", "Storey=First Floor"}},
                       }));
  EXPECT_EQ(classified, (std::vector<std::string>{"EF_25_10: 1101", "EF_25_10: 1111"}));
}

}  // namespace
