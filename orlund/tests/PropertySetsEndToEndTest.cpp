// End to end through hsahost: the example exported to IFC2x3 carries, on its walls, slabs,
// columns and spaces, the property sets of their data groups and their base quantities, and the
// file passes the checker.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <shared_data.h>
#include <stepkit/rose.h>

#include "HostRun.h"
#include "ifccheck_gtest.h"

namespace {

namespace fs = std::filesystem;

bool Is(const RoseObject* object, const char* upperName) {
  return object && object->Domain()->UpperName() == upperName;
}

std::string Text(const RoseObject* object, const char* attribute) {
  const char* text = object ? object->GetString(attribute) : nullptr;
  return text ? text : "";
}

// Waits for the element, wall and space steps that continue into the object's
// (until they are built no element takes its rows) and for the property sets' own rows.
TEST(PropertySetsEndToEnd, DISABLED_TheExampleCarriesItsDataGroupsAndBaseQuantities) {
  HSA_REQUIRE_SCHEMAS();
  std::string pattern = (fs::temp_directory_path() / "propertysets-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const std::string output = (dir / "house.ifc").string();
  ASSERT_EQ(otest::RunHost({"examples/house.plx", "--app", HSA_APPS_DIR "/libOrlund.so", "--cfg",
                            "ORLUND_PREFS=" + dir.string() + "/", "--keyin", "ifc export " + output + " M:IFC2x3_CV",
                            "--journal", output + ".jsonl", "--quiet"}),
            0);
  hsa::testing::ExpectValidIfcFile(output, "IFC2X3");

  RoseDesign* design = RoseDesign::Read(output);
  ASSERT_NE(design, nullptr);
  // "<set class> <Name>" of the sets related to each object.
  std::map<const RoseObject*, std::set<std::string>> setsOf;
  for (RoseObject* object : design->Instances()) {
    if (!Is(object, "IFCRELDEFINESBYPROPERTIES")) continue;
    const RoseObject* set = object->GetObject("RelatingPropertyDefinition");
    const RoseAggregate* related = object->GetAggregate("RelatedObjects");
    ASSERT_NE(set, nullptr);
    ASSERT_NE(related, nullptr);
    for (size_t i = 0; i < related->Size(); ++i)
      setsOf[related->GetObject(i)].insert(std::string(set->Domain()->Name()) + " " + Text(set, "Name"));
  }
  // Every wall, slab, column and space has its base quantities; the walls of the catalog type
  // "Wall" and the spaces carry their data groups by their display names, rows of lengths as
  // element quantities.
  std::map<std::string, size_t> measured;
  std::map<std::string, std::set<std::string>> byTag;
  for (RoseObject* object : design->Instances()) {
    const std::string type = object->Domain()->UpperName();
    if (type != "IFCWALL" && type != "IFCWALLSTANDARDCASE" && type != "IFCSLAB" && type != "IFCCOLUMN" &&
        type != "IFCSPACE")
      continue;
    const std::string tag = object->Domain()->FindAttribute("Tag") ? Text(object, "Tag") : Text(object, "Name");
    EXPECT_TRUE(setsOf[object].count("IfcElementQuantity BaseQuantities")) << type << " " << tag;
    ++measured[type];
    byTag[tag] = setsOf[object];
  }
  EXPECT_EQ(measured["IFCWALL"] + measured["IFCWALLSTANDARDCASE"], 9u);
  EXPECT_GE(measured["IFCSLAB"], 2u);
  EXPECT_EQ(measured["IFCCOLUMN"], 4u);
  EXPECT_EQ(measured["IFCSPACE"], 2u);
  for (const char* wall : {"1101*house!Building", "1111*house!Building"})
    for (const char* set :
         {"IfcPropertySet Wall data", "IfcPropertySet Identity", "IfcElementQuantity Wall quantities"})
      EXPECT_TRUE(byTag[wall].count(set)) << wall << " " << set;
  RoseInterface::Trash(design);
  RoseInterface::EmptyTrash();
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

}  // namespace
