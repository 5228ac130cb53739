// The example's spaces and frames in its export: the spaces aggregated under
// a storey, the bedroom swept from its footprint, both rooms in one zone,
// the door and window type objects with their operation and partitioning, and
// the frames with their overall sizes.
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <hsa/port/text.h>
#include <ifc4/IfcBuildingStorey.h>
#include <ifc4/IfcDoor.h>
#include <ifc4/IfcDoorType.h>
#include <ifc4/IfcExtrudedAreaSolid.h>
#include <ifc4/IfcObjectPlacement.h>
#include <ifc4/IfcProductDefinitionShape.h>
#include <ifc4/IfcRelAggregates.h>
#include <ifc4/IfcRelAssignsToGroup.h>
#include <ifc4/IfcShapeRepresentation.h>
#include <ifc4/IfcSpace.h>
#include <ifc4/IfcWindow.h>
#include <ifc4/IfcWindowType.h>
#include <ifc4/IfcZone.h>
#include <velmora/VelmoraAPI.h>
#include <velmora/geometry/Representations.h>
#include <velmora/testing/ExportFixture.h>

#include "CollectionTestSupport.h"
#include "ifccheck_gtest.h"

namespace {

class ExampleSpaces : public ctest::WrittenDesignFixture {
 protected:
  void BeforeExport() override {
    std::string error;
    ASSERT_TRUE(vtest::LoadExampleDesign(&error)) << error;
  }
  std::string FileName() const override { return "house-spaces.ifc"; }

  // The object that aggregates the space, null when none.
  ifc4::IfcObjectDefinition* AggregateOf(ifc4::IfcSpace* space) const {
    for (auto* rel : etest::All<ifc4::IfcRelAggregates>(m_design))
      if (rel->RelatedObjects().contains(space)) return rel->RelatingObject();
    return nullptr;
  }
  // The written spaces by the host id of their room.
  std::map<std::string, ifc4::IfcSpace*> SpacesById() const {
    std::map<std::string, ifc4::IfcSpace*> spaces;
    for (auto* space : etest::All<ifc4::IfcSpace>(m_design)) spaces[IdOf(space)] = space;
    return spaces;
  }
};

// The example assigns its models to storeys by best fit of the whole model,
// so both rooms join the storey of the house model.
TEST_F(ExampleSpaces, RoomsAggregatedUnderTheStoreyOfTheirModel) {
  const hsa::testing::IfcFileReport report = hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
  if (report.webIfc.available) {
    EXPECT_EQ(report.Count("IfcSpace"), 2);
    // The living room's shell and the bedroom's extruded footprint.
    EXPECT_EQ(report.webIfc.meshed.at("IfcSpace"), "2/2");
    EXPECT_EQ(report.Count("IfcZone"), 1);
    EXPECT_GE(report.Count("IfcExtrudedAreaSolid"), 1);
  }
  const auto spaces = etest::All<ifc4::IfcSpace>(m_design);
  ASSERT_EQ(spaces.size(), 2u);
  for (auto* space : spaces) {
    EXPECT_NE(rose_cast<ifc4::IfcBuildingStorey>(AggregateOf(space)), nullptr);
    EXPECT_NE(space->ObjectPlacement(), nullptr);
  }
}

// The bedroom is of the host's type 3: its body is its footprint swept up by
// the room height; the living room, of type 1, keeps its shell.
TEST_F(ExampleSpaces, BedroomSweptFromItsFootprintLivingRoomItsShell) {
  const auto spaces = SpacesById();
  const std::pair<const char*, bool> rooms[] = {{"1501", false}, {"1502", true}};
  for (const auto& [id, swept] : rooms) {
    SCOPED_TRACE(id);
    ASSERT_EQ(spaces.count(id), 1u);
    const ifc4::IfcShapeRepresentation* body = ProductShape_FindRepresentation(spaces.at(id), "Body");
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->Items().size(), 1u);
    const auto* solid = rose_cast<ifc4::IfcExtrudedAreaSolid>(body->Items()[0]);
    EXPECT_EQ(solid != nullptr, swept);
    EXPECT_EQ(std::string(body->RepresentationType()) == "SweptSolid", swept) << body->RepresentationType();
    if (solid) {
      EXPECT_NEAR(solid->Depth(), 2800.0, 1e-6);
    }
  }
}

// Both rooms name the zone Dwelling, a catalog item of the example: one zone
// and one relation grouping both.
TEST_F(ExampleSpaces, BothRoomsInOneZone) {
  const auto zones = etest::All<ifc4::IfcZone>(m_design);
  ASSERT_EQ(zones.size(), 1u);
  EXPECT_STREQ(zones[0]->Name(), "Dwelling");
  const auto spaces = SpacesById();
  size_t relations = 0;
  for (auto* relation : etest::All<ifc4::IfcRelAssignsToGroup>(m_design)) {
    if (relation->RelatingGroup() != zones[0]) continue;
    ++relations;
    EXPECT_EQ(relation->RelatedObjects().size(), 2u);
    for (const char* id : {"1501", "1502"}) {
      ASSERT_EQ(spaces.count(id), 1u) << id;
      EXPECT_TRUE(relation->RelatedObjects().contains(spaces.at(id))) << id;
    }
  }
  EXPECT_EQ(relations, 1u);
}

TEST_F(ExampleSpaces, DoorAndWindowTypesAndSizes) {
  const auto doorTypes = etest::All<ifc4::IfcDoorType>(m_design);
  ASSERT_EQ(doorTypes.size(), 1u);
  ASSERT_TRUE(doorTypes[0]->isset_OperationType());
  EXPECT_FALSE(doorTypes[0]->isset_ParameterTakesPrecedence());
  const auto windowTypes = etest::All<ifc4::IfcWindowType>(m_design);
  ASSERT_FALSE(windowTypes.empty());
  for (auto* type : windowTypes) {
    ASSERT_TRUE(type->isset_PartitioningType());
    EXPECT_EQ(type->PartitioningType(), ifc4::IfcWindowTypePartitioningEnum_NOTDEFINED);
  }

  // Both doors of the one catalog door share its type.
  const auto doors = etest::All<ifc4::IfcDoor>(m_design);
  ASSERT_EQ(doors.size(), 2u);
  for (auto* door : doors) {
    ASSERT_TRUE(door->isset_OverallHeight());
    ASSERT_TRUE(door->isset_OverallWidth());
    EXPECT_NEAR(door->OverallHeight(), 2100.0, 1e-6);
    EXPECT_NEAR(door->OverallWidth(), 900.0, 1e-6);
  }
  for (auto* window : etest::All<ifc4::IfcWindow>(m_design)) {
    ASSERT_TRUE(window->isset_OverallHeight());
    EXPECT_NEAR(window->OverallHeight(), 1200.0, 1e-6);
    EXPECT_NEAR(window->OverallWidth(), 1200.0, 1e-6);
  }
}

}  // namespace
