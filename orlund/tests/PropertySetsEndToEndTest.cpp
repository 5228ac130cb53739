// End to end through hsahost: the example exported to IFC2x3 in the default view (Coordination
// View 2.0 with the quantity take-off, whose filter lets element quantities through) carries, on
// its walls, slabs, columns, beams, spaces and storeys, the property sets of their data groups and
// their base quantities, the walls' type the values of their catalog item, and the file passes the
// checks.
#include <algorithm>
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

std::string Text(const RoseObject* object, const char* attribute) {
  const char* text = object ? object->GetString(attribute) : nullptr;
  return text ? text : "";
}

TEST(PropertySetsEndToEnd, TheExampleCarriesItsDataGroupsAndBaseQuantities) {
  HSA_REQUIRE_SCHEMAS();
  // The objects of the classes, how many there are, the sets ("<set class> <Name>") each of them
  // carries and the sets that some of them carry (the elements with those data groups).
  const struct {
    const char* what;
    std::vector<std::string> classes;
    size_t count;
    std::vector<std::string> eachCarries;
    std::map<std::string, size_t> carriedBy;
  } cases[] = {
      {"walls (wall 1102 with its own Pset_WallCommon, the catalog walls with the mapping's)",
       {"IFCWALL", "IFCWALLSTANDARDCASE"},
       9,
       {"IfcElementQuantity BaseQuantities"},
       {{"IfcPropertySet Identity", 2},
        {"IfcElementQuantity Wall quantities", 2},
        {"IfcPropertySet Pset_WallCommon", 3}}},
      {"slabs", {"IFCSLAB"}, 2, {"IfcElementQuantity BaseQuantities"}, {}},
      {"columns", {"IFCCOLUMN"}, 4, {"IfcElementQuantity BaseQuantities"}, {}},
      {"beams (B-101 an IfcMember by its data group's IFC2x3 override)",
       {"IFCBEAM", "IFCMEMBER"},
       2,
       {"IfcElementQuantity BaseQuantities", "IfcPropertySet Identity", "IfcElementQuantity Beam quantities"},
       {}},
      {"spaces", {"IFCSPACE"}, 2, {"IfcElementQuantity BaseQuantities", "IfcPropertySet Space"}, {}},
      {"storeys", {"IFCBUILDINGSTOREY"}, 2, {"IfcElementQuantity BaseQuantities", "IfcElementQuantity Floor"}, {}},
  };

  const std::string output = otest::ExportExample("propertysets");
  ASSERT_FALSE(output.empty()) << "the example's export through hsahost failed";
  hsa::testing::ExpectValidIfcFile(output, "IFC2X3");

  RoseDesign* design = RoseDesign::Read(output);
  ASSERT_NE(design, nullptr);
  std::map<const RoseObject*, std::set<std::string>> setsOf;
  for (RoseObject* object : design->Instances()) {
    if (object->Domain()->UpperName() != "IFCRELDEFINESBYPROPERTIES") continue;
    const RoseObject* set = object->GetObject("RelatingPropertyDefinition");
    const RoseAggregate* related = object->GetAggregate("RelatedObjects");
    ASSERT_NE(set, nullptr);
    ASSERT_NE(related, nullptr);
    for (size_t i = 0; i < related->Size(); ++i)
      setsOf[related->GetObject(i)].insert(std::string(set->Domain()->Name()) + " " + Text(set, "Name"));
  }
  for (const auto& c : cases) {
    size_t count = 0;
    std::map<std::string, size_t> carriedBy;
    for (RoseObject* object : design->Instances()) {
      const std::string type = object->Domain()->UpperName();
      if (std::find(c.classes.begin(), c.classes.end(), type) == c.classes.end()) continue;
      ++count;
      const std::set<std::string>& sets = setsOf[object];
      for (const std::string& set : c.eachCarries)
        EXPECT_TRUE(sets.count(set)) << c.what << ": " << type << " " << Text(object, "Name") << " without " << set;
      for (const auto& [set, objects] : c.carriedBy) carriedBy[set] += sets.count(set);
    }
    EXPECT_EQ(count, c.count) << c.what;
    for (const auto& [set, objects] : c.carriedBy) EXPECT_EQ(carriedBy[set], objects) << c.what << ": " << set;
  }
  // Base quantities in the file's units: lengths in millimetres, areas and volumes in square and
  // cubic metres as the unit assignment declares (wall W-001: 8000 x 2800 x 200; space 001).
  std::map<std::string, double> quantities;  // "<product> <quantity>" -> value
  for (RoseObject* object : design->Instances()) {
    if (object->Domain()->UpperName() != "IFCRELDEFINESBYPROPERTIES") continue;
    const RoseObject* set = object->GetObject("RelatingPropertyDefinition");
    if (set->Domain()->UpperName() != "IFCELEMENTQUANTITY" || Text(set, "Name") != "BaseQuantities") continue;
    const RoseAggregate* related = object->GetAggregate("RelatedObjects");
    const RoseAggregate* members = set->GetAggregate("Quantities");
    ASSERT_NE(members, nullptr);
    for (size_t i = 0; i < related->Size(); ++i)
      for (size_t k = 0; k < members->Size(); ++k) {
        const RoseObject* quantity = members->GetObject(k);
        const std::string type = quantity->Domain()->UpperName();
        const char* value = type == "IFCQUANTITYAREA"     ? "AreaValue"
                            : type == "IFCQUANTITYVOLUME" ? "VolumeValue"
                                                          : "LengthValue";
        quantities[Text(related->GetObject(i), "Name") + " " + Text(quantity, "Name")] = quantity->GetDouble(value);
      }
  }
  const std::pair<const char*, double> expected[] = {
      {"W-001 GrossSideArea", 22.4}, {"W-001 GrossVolume", 4.48},     {"W-001 Length", 8000.0},
      {"001 GrossFloorArea", 45.24}, {"001 GrossPerimeter", 27200.0},
  };
  for (const auto& [name, value] : expected) {
    ASSERT_TRUE(quantities.count(name)) << name;
    EXPECT_NEAR(quantities[name], value, 1e-6) << name;
  }
  // Wall 1102's own property set in the design, as the engine writes a host property set: one
  // complex property of the set's name holding the properties with their values (a text, a 16-bit
  // integer, a measure named by the property's units), a property without value left without one.
  std::vector<std::string> own;
  for (RoseObject* object : design->Instances()) {
    if (object->Domain()->UpperName() != "IFCRELDEFINESBYPROPERTIES" ||
        Text(object, "Description") != "Varnel property set")
      continue;
    const RoseObject* wall = object->GetAggregate("RelatedObjects")->GetObject(0);
    const RoseObject* set = object->GetObject("RelatingPropertyDefinition");
    EXPECT_EQ(Text(wall, "Description"), "0, house.plx, Building:1102");
    const RoseAggregate* held = set->GetAggregate("HasProperties");
    ASSERT_EQ(held->Size(), 1u);
    const RoseObject* complex = held->GetObject(0);
    own.push_back(Text(set, "Name") + ": " + Text(complex, "Name"));
    const RoseAggregate* properties = complex->GetAggregate("HasProperties");
    for (size_t i = 0; properties && i < properties->Size(); ++i) {
      const RoseObject* property = properties->GetObject(i);
      const RoseSelect* value = property->GetSelect("NominalValue");
      const char* member = value && value->IsSet() ? value->ActiveMember() : nullptr;
      own.push_back(Text(property, "Name") + " " + (member ? member : "-"));
    }
  }
  EXPECT_EQ(own, (std::vector<std::string>{"Pset_WallCommon: Pset_WallCommon", "IsExternal _IfcInteger",
                                           "ThermalTransmittance _IfcThermalTransmittanceMeasure", "Reference _IfcText",
                                           "Comment -"}));
  // The walls' catalog item gives its values and the mapping tables' set to their type, and the walls
  // leave out what equals them.
  std::set<std::string> typeSets;
  for (RoseObject* object : design->Instances()) {
    if (object->Domain()->UpperName() != "IFCWALLTYPE" || Text(object, "Name") != "Default") continue;
    if (const RoseAggregate* sets = object->GetAggregate("HasPropertySets"))
      for (size_t i = 0; i < sets->Size(); ++i)
        typeSets.insert(std::string(sets->GetObject(i)->Domain()->Name()) + " " + Text(sets->GetObject(i), "Name"));
  }
  EXPECT_EQ(typeSets, (std::set<std::string>{"IfcPropertySet Pset_WallCommon", "IfcPropertySet Wall data"}));
  RoseInterface::Trash(design);
  RoseInterface::EmptyTrash();
  std::error_code ignored;
  fs::remove_all(fs::path(output).parent_path(), ignored);
}

}  // namespace
