// The example's spaces and frames in its export: the spaces aggregated under
// a storey, the door and window type objects with their operation and
// partitioning, and the frames with their overall sizes.
#include <string>

#include <gtest/gtest.h>
#include <hsa/port/text.h>
#include <ifc4/IfcBuildingStorey.h>
#include <ifc4/IfcDoor.h>
#include <ifc4/IfcDoorType.h>
#include <ifc4/IfcObjectPlacement.h>
#include <ifc4/IfcRelAggregates.h>
#include <ifc4/IfcSpace.h>
#include <ifc4/IfcWindow.h>
#include <ifc4/IfcWindowType.h>
#include <velmora/VelmoraAPI.h>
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
};

// The example assigns its models to storeys by best fit of the whole model,
// so both rooms join the storey of the house model.
TEST_F(ExampleSpaces, RoomsAggregatedUnderTheStoreyOfTheirModel) {
  const hsa::testing::IfcFileReport report = hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
  if (report.webIfc.available) {
    EXPECT_EQ(report.Count("IfcSpace"), 2);
    // Their shells (the rooms are of the host's type 1: no extrusion).
    EXPECT_EQ(report.webIfc.meshed.at("IfcSpace"), "2/2");
  }
  const auto spaces = etest::All<ifc4::IfcSpace>(m_design);
  ASSERT_EQ(spaces.size(), 2u);
  for (auto* space : spaces) {
    EXPECT_NE(rose_cast<ifc4::IfcBuildingStorey>(AggregateOf(space)), nullptr);
    EXPECT_NE(space->ObjectPlacement(), nullptr);
  }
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

  const auto doors = etest::All<ifc4::IfcDoor>(m_design);
  ASSERT_EQ(doors.size(), 1u);
  ASSERT_TRUE(doors[0]->isset_OverallHeight());
  ASSERT_TRUE(doors[0]->isset_OverallWidth());
  EXPECT_NEAR(doors[0]->OverallHeight(), 2100.0, 1e-6);
  EXPECT_NEAR(doors[0]->OverallWidth(), 900.0, 1e-6);
  for (auto* window : etest::All<ifc4::IfcWindow>(m_design)) {
    ASSERT_TRUE(window->isset_OverallHeight());
    EXPECT_NEAR(window->OverallHeight(), 1200.0, 1e-6);
    EXPECT_NEAR(window->OverallWidth(), 1200.0, 1e-6);
  }
}

}  // namespace
