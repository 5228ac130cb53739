// The storey assignment of a model through the real export: walls at several
// heights written with the assignment file in each mode, every wall contained
// in the storey (or building) the mode gives, and the file passes the checks.
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/port/text.h>
#include <ifc4/IfcBuilding.h>
#include <ifc4/IfcBuildingStorey.h>
#include <ifc4/IfcRelAggregates.h>
#include <ifc4/IfcRelContainedInSpatialStructure.h>
#include <ifc4/IfcSite.h>
#include <ifc4/IfcSpace.h>
#include <ifc4/IfcWall.h>
#include <velmora/VelmoraAPI.h>
#include <velmora/testing/ExportFixture.h>

#include "ExportTestSupport.h"
#include "ifccheck_gtest.h"

namespace {

struct Wall {
  int id;
  double z;       // base
  double height;  // up from the base
};

// Ground Floor at 0, First Floor at 3000: one wall on each, one holding the
// larger share above 3000, one split evenly across it.
const Wall kWalls[] = {{201, 0, 2800}, {202, 3000, 2800}, {203, 2000, 3000}, {204, 2500, 1000}};

std::string WallElement(const Wall& wall, int pos) {
  const std::string z = std::to_string(wall.z);
  return R"({"id": )" + std::to_string(wall.id) + R"(, "pos": )" + std::to_string(pos) +
         R"(, "type": 2, "level": 1, "label": {"kind": "form", "family": "Wall", "part": "Brick 200"},
       "dataGroups": {"instances": [{"catalogType": "Wall", "catalogItem": "Default"}]},
       "form": {"recipes": [{"kind": "linear", "floorType": 50, "base": {"start": [0, 0, )" +
         z + R"(], "end": [6000, 0, )" + z + R"(]}, "thickness": 200, "height": )" + std::to_string(wall.height) +
         R"(, "offsetType": 2}]}})";
}

// The small design with the walls above in place of its own elements.
std::string WallsDesign() {
  std::string text = vtest::SmallDesign();
  const std::string start = R"("elements": [)";
  const size_t from = text.find(start) + start.size();
  const size_t to = text.find(R"(]}],)", from);
  std::string walls;
  int pos = 1;
  for (const Wall& wall : kWalls) {
    if (!walls.empty()) walls += ",";
    walls += WallElement(wall, pos++);
  }
  return text.replace(from, to - from, walls);
}

struct ModeCase {
  const char* what;
  const char* line;  // of the assignment file: "<model> <spatial element> <mode>"
  // The container of each wall of kWalls, by name.
  std::vector<std::string> containers;
  size_t storeys;
  size_t buildings = 1;
};

void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.what; }

class SpatialAssignment : public vtest::DesignFixture, public ::testing::WithParamInterface<ModeCase> {
 protected:
  std::string DesignText() const override { return WallsDesign(); }
  void Configure() override {
    std::ofstream(ScratchPath("SpatialAssignment.floors")) << "FILE " << ScratchPath("small.plx") << "\nDefault\n"
                                                           << GetParam().line << "\n";
  }
};

// The id of the host element an element was written from (its Tag starts
// with its id path).
int HostId(ifc4::IfcElement* element) { return element->isset_Tag() ? std::stoi(element->Tag()) : 0; }

TEST_P(SpatialAssignment, WallsGoToTheContainerOfTheMode) {
  const ModeCase& c = GetParam();
  const std::string path = ScratchPath("walls.ifc");
  vtest::HeaderList header;
  VelmoraAPI_Export(pw::FromUtf8(path).c_str(), 1.0, 1000.0, header.Get(), false, false);
  const hsa::testing::IfcFileReport report = hsa::testing::ExpectValidIfcFile(path, "IFC4");
  if (report.webIfc.available) {
    EXPECT_EQ(report.Count("IfcWall"), static_cast<int>(std::size(kWalls)));
    EXPECT_EQ(report.Count("IfcBuildingStorey"), static_cast<int>(c.storeys));
  }

  RoseDesign* design = RoseDesign::Read(path);
  ASSERT_NE(design, nullptr);
  std::map<int, std::string> containers;  // host id -> container name
  for (auto* rel : etest::All<ifc4::IfcRelContainedInSpatialStructure>(design)) {
    const auto related = rel->RelatedElements();
    for (size_t i = 0; i < related.size(); ++i) {
      auto* wall = rose_cast<ifc4::IfcWall>(related[i]);
      if (!wall) continue;
      EXPECT_TRUE(containers.emplace(HostId(wall), rel->RelatingStructure()->Name()).second) << HostId(wall);
    }
  }
  ASSERT_EQ(c.containers.size(), std::size(kWalls));
  for (size_t i = 0; i < std::size(kWalls); ++i)
    EXPECT_EQ(containers[kWalls[i].id], c.containers[i]) << c.what << ", wall " << kWalls[i].id;
  EXPECT_EQ(etest::All<ifc4::IfcBuildingStorey>(design).size(), c.storeys);
  EXPECT_EQ(etest::All<ifc4::IfcBuilding>(design).size(), c.buildings);
  RoseInterface::Trash(design);
  RoseInterface::EmptyTrash();
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SpatialAssignment,
    ::testing::Values(
        ModeCase{"storey as assigned", "0 9005 0", {"First Floor", "First Floor", "First Floor", "First Floor"}, 1},
        ModeCase{"building as assigned", "0 9003 0", {"Block", "Block", "Block", "Block"}, 0},
        // The model spans 0 to 5800: 3000 of it on the ground floor.
        ModeCase{
            "whole model best fit", "0 9003 1", {"Ground Floor", "Ground Floor", "Ground Floor", "Ground Floor"}, 1},
        ModeCase{"best fit per element", "0 9003 2", {"Ground Floor", "First Floor", "First Floor", "Ground Floor"}, 2},
        // A storey assigned element by element still takes everything.
        ModeCase{
            "storey, per element", "0 9004 2", {"Ground Floor", "Ground Floor", "Ground Floor", "Ground Floor"}, 1},
        // No building to choose a storey of: the site itself.
        ModeCase{"site, per element", "0 9002 2", {"Site", "Site", "Site", "Site"}, 0, 0}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return "Case" + std::to_string(info.index); });

// A design without a spatial structure: its wall is contained in nothing, as its model finds no
// storey, but its space, which must be a part of a spatial element, is the site's, and the file
// passes the strict check.
class WithoutSpatialStructure : public vtest::DesignFixture {
 protected:
  std::string DesignText() const override {
    std::string text = vtest::SmallDesign();
    text.erase(text.find(R"(,
  "spatial")"),
               std::string::npos);
    text += "}";
    const std::string space =
        R"(,
      {"id": 103, "pos": 3, "type": 2, "level": 1, "label": {"kind": "space", "family": "Space", "part": "Room"},
       "space": {"spaceType": 2, "height": 2800, "footprint": [[0, 0, 0], [6000, 0, 0], [6000, 4000, 0], [0, 4000, 0]]}})";
    return text.insert(text.find(R"(]}],
  "catalog")"),
                       space);
  }
};

TEST_F(WithoutSpatialStructure, ASpaceIsAPartOfTheSite) {
  const std::string path = ScratchPath("nostructure.ifc");
  vtest::HeaderList header;
  VelmoraAPI_Export(pw::FromUtf8(path).c_str(), 1.0, 1000.0, header.Get(), false, false);
  hsa::testing::ExpectValidIfcFile(path, "IFC4", true, true);
  RoseDesign* design = RoseDesign::Read(path);
  ASSERT_NE(design, nullptr);
  const auto spaces = etest::All<ifc4::IfcSpace>(design);
  ASSERT_EQ(spaces.size(), 1u);
  const auto wholes = spaces[0]->UsedIn(ifc4::IfcRelAggregates::Domain(), "RelatedObjects");
  ASSERT_EQ(wholes.size(), 1u);
  EXPECT_NE(rose_cast<ifc4::IfcSite>(rose_cast<ifc4::IfcRelAggregates>(wholes[0])->RelatingObject()), nullptr);
  RoseInterface::Trash(design);
  RoseInterface::EmptyTrash();
}

}  // namespace
