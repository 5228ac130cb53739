// End to end through hsahost: the example exported to IFC2x3 keeps its storeys' elevations and
// base quantities, its spaces come with their footprints, bodies and boundaries, and the save
// passes move the elements in a room into it and group the rooms into the zone they name
// ("Dwelling", one IfcZone with one assignment of both spaces and the values of its catalog
// item), which web-ifc counts; the file passes the checks.
#include <cstdlib>
#include <filesystem>
#include <map>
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

std::vector<RoseObject*> InstancesOf(RoseDesign* design, const std::string& upperName) {
  std::vector<RoseObject*> out;
  for (RoseObject* object : design->Instances())
    if (object->Domain()->UpperName() == upperName) out.push_back(object);
  return out;
}

TEST(SpacesAndZonesEndToEnd, TheExampleKeepsStoreyElevationsAndQuantitiesAndGroupsItsSpacesInZones) {
  HSA_REQUIRE_SCHEMAS();
  const std::string output = otest::ExportExample("zones");
  ASSERT_FALSE(output.empty()) << "the example's export through hsahost failed";
  const hsa::testing::IfcFileReport report = hsa::testing::ExpectValidIfcFile(output, "IFC2X3");

  RoseDesign* design = RoseDesign::Read(output);
  ASSERT_NE(design, nullptr);
  // Storey elevations relative to the building at 0, in the project's millimetres.
  std::map<std::string, double> elevations;
  for (RoseObject* storey : InstancesOf(design, "IFCBUILDINGSTOREY"))
    elevations[Text(storey, "Name")] = storey->GetDouble("Elevation");
  EXPECT_EQ(elevations, (std::map<std::string, double>{{"Ground Floor", 0.0}, {"First Floor", 3000.0}}));
  // Their base quantities: the absolute elevation and the height from the storey's data group.
  std::map<std::string, std::map<std::string, double>> quantities;  // storey -> quantity -> value
  for (RoseObject* relation : InstancesOf(design, "IFCRELDEFINESBYPROPERTIES")) {
    const RoseObject* set = relation->GetObject("RelatingPropertyDefinition");
    const RoseAggregate* related = relation->GetAggregate("RelatedObjects");
    if (Text(set, "Name") != "BaseQuantities" || !related || related->Size() != 1 ||
        related->GetObject(0)->Domain()->UpperName() != "IFCBUILDINGSTOREY")
      continue;
    const RoseAggregate* members = set->GetAggregate("Quantities");
    for (size_t i = 0; members && i < members->Size(); ++i)
      quantities[Text(related->GetObject(0), "Name")][Text(members->GetObject(i), "Name")] =
          members->GetObject(i)->GetDouble("LengthValue");
  }
  EXPECT_EQ(quantities, (std::map<std::string, std::map<std::string, double>>{
                            {"Ground Floor", {{"AbsoluteElevation", 0.0}, {"NominalHeight", 3000.0}}},
                            {"First Floor", {{"AbsoluteElevation", 3000.0}, {"NominalHeight", 3000.0}}}}));

  // Both rooms, each with its footprint curves and its body, bounded by what encloses them: a
  // wall with a door or a niche in it bounds the room once itself and once by the door or niche.
  const std::vector<RoseObject*> spaces = InstancesOf(design, "IFCSPACE");
  ASSERT_EQ(spaces.size(), 2u);
  for (RoseObject* space : spaces) {
    std::vector<std::string> representations;
    const RoseAggregate* shapes = space->GetObject("Representation")->GetAggregate("Representations");
    for (size_t i = 0; shapes && i < shapes->Size(); ++i) {
      const RoseObject* shape = shapes->GetObject(i);
      representations.push_back(Text(shape, "RepresentationIdentifier"));
      // The body rises by the room's height, never by the export's tolerance (5000 here).
      const RoseAggregate* items = shape->GetAggregate("Items");
      if (Text(shape, "RepresentationType") == "SweptSolid" && items && items->Size() == 1) {
        EXPECT_EQ(items->GetObject(0)->GetDouble("Depth"), 2800.0) << Text(space, "Name");
      }
    }
    EXPECT_EQ(representations, (std::vector<std::string>{"FootPrint", "Body", "Box"})) << Text(space, "Name");
  }
  // The walls on the rooms' outlines and what fills or recesses them; the free-standing columns none.
  EXPECT_EQ(InstancesOf(design, "IFCRELSPACEBOUNDARY").size(), 13u);
  // At save the elements that lie in a room move from their storey into it: the armchair into the
  // bedroom, the pipe and its elbow (a cylinder from (3000, 1000) to (3000, 1500) at 2.5 m) into
  // the living room.
  std::map<std::string, std::vector<std::string>> containers;  // element class -> its structures
  for (RoseObject* relation : InstancesOf(design, "IFCRELCONTAINEDINSPATIALSTRUCTURE")) {
    const RoseAggregate* related = relation->GetAggregate("RelatedElements");
    for (size_t i = 0; related && i < related->Size(); ++i)
      containers[related->GetObject(i)->Domain()->UpperName()].push_back(
          Text(relation->GetObject("RelatingStructure"), "Name"));
  }
  EXPECT_EQ(containers["IFCFURNISHINGELEMENT"], std::vector<std::string>{"101"});
  EXPECT_EQ(containers["IFCFLOWSEGMENT"], std::vector<std::string>{"001"});
  EXPECT_EQ(containers["IFCFLOWFITTING"], std::vector<std::string>{"001"});

  const std::vector<RoseObject*> zones = InstancesOf(design, "IFCZONE");
  ASSERT_EQ(zones.size(), 1u);
  EXPECT_EQ(Text(zones[0], "Name"), "Dwelling");
  std::vector<RoseObject*> assignments;
  for (RoseObject* relation : InstancesOf(design, "IFCRELASSIGNSTOGROUP"))
    if (relation->GetObject("RelatingGroup") == zones[0]) assignments.push_back(relation);
  ASSERT_EQ(assignments.size(), 1u);
  const RoseAggregate* grouped = assignments[0]->GetAggregate("RelatedObjects");
  ASSERT_NE(grouped, nullptr);
  EXPECT_EQ(grouped->Size(), spaces.size());
  // The zone's catalog item gives its values to the zone's type.
  std::vector<std::string> zoneSets;
  for (RoseObject* relation : InstancesOf(design, "IFCRELDEFINESBYTYPE")) {
    const RoseAggregate* typed = relation->GetAggregate("RelatedObjects");
    if (!typed || typed->Size() != 1 || typed->GetObject(0) != zones[0]) continue;
    const RoseAggregate* sets = relation->GetObject("RelatingType")->GetAggregate("HasPropertySets");
    for (size_t i = 0; sets && i < sets->Size(); ++i) {
      const RoseAggregate* properties = sets->GetObject(i)->GetAggregate("HasProperties");
      for (size_t k = 0; properties && k < properties->Size(); ++k)
        zoneSets.push_back(Text(sets->GetObject(i), "Name") + " " + Text(properties->GetObject(k), "Name"));
    }
  }
  EXPECT_EQ(zoneSets, std::vector<std::string>{"Zone data Function"});
  if (report.webIfc.available) {
    EXPECT_EQ(report.Count("IfcZone"), 1);
  }
  RoseInterface::Trash(design);
  RoseInterface::EmptyTrash();
  std::error_code ignored;
  fs::remove_all(fs::path(output).parent_path(), ignored);
}

}  // namespace
