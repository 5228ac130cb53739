// The boundaries of written spaces at the level the view allows: their class,
// inside or outside, the pairing of the two sides of a wall, the bounding
// element once it is written, names, GlobalIds and surfaces.
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/core/cfg.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <ifc4/IfcConnectionSurfaceGeometry.h>
#include <ifc4/IfcRelSpaceBoundary2ndLevel.h>
#include <ifc4/IfcSpace.h>
#include <ifc4/IfcSpaceBoundarySelect.h>
#include <ifc4/IfcWall.h>
#include <velmora/export/ExportItem.h>

#include "CollectionTestSupport.h"
#include "ifccheck_gtest.h"

namespace {

std::string Space(int id, double y0, double y1) {
  const std::string a = std::to_string(y0), b = std::to_string(y1);
  return R"({"id": )" + std::to_string(id) + R"(, "pos": )" + std::to_string(id - 100) +
         R"(, "type": 2, "level": 1, "label": {"kind": "space", "family": "Space", "part": "Room"},
   "space": {"spaceType": 2, "height": 2800, "footprint": [[0, )" +
         a + R"(, 0], [4000, )" + a + R"(, 0], [4000, )" + b + R"(, 0], [0, )" + b + R"(, 0]]}})";
}

// Two rooms on either side of wall 101 (y 3000 to 3200), wall 102 closing
// the first room at x = 4000.
const std::string kElements =
    R"({"id": 101, "pos": 1, "type": 2, "level": 1, "label": {"kind": "form", "family": "Wall", "part": "Brick"},
   "form": {"recipes": [{"kind": "linear", "floorType": 50, "base": {"start": [0, 3100, 0], "end": [4000, 3100, 0]},
     "thickness": 200, "height": 2800, "offsetType": 2}]}},
  {"id": 102, "pos": 2, "type": 2, "level": 1, "label": {"kind": "form", "family": "Wall", "part": "Brick"},
   "form": {"recipes": [{"kind": "linear", "floorType": 50, "base": {"start": [4100, 0, 0], "end": [4100, 3000, 0]},
     "thickness": 200, "height": 2800, "offsetType": 2}]}},
)" + Space(111, 0, 3000) +
    ",\n" + Space(112, 3200, 6000);

struct LevelCase {
  const char* name;
  const char* excluded;  // classes the view leaves out
  const char* cls;       // the class of every boundary
};

class SpaceBoundaries : public ctest::ReferencingFixture, public ::testing::WithParamInterface<LevelCase> {
 protected:
  std::string DesignText() const override {
    return ctest::Design(kElements, R"({"id": 1, "name": "Shown", "displayed": true})",
                         R"("framework": {"spaceSenseDistance": 300, "asmMateReach": 500, "spaceGapTolerance": 10},
  )" + ctest::OneStoreySpatial());
  }
  void Configure() override { UseTestFilter(GetParam().excluded); }
  void Export(std::initializer_list<uint64_t> ids) {
    for (const uint64_t id : ids) {
      CExportItem item;
      KCElementDescr* element = ctest::ReadElement(id);
      if (element && item.InitFromElement(element, nullptr)) item.Export(nullptr, nullptr, false);
    }
  }
  std::vector<ifc4::IfcRelSpaceBoundary*> Boundaries() { return etest::All<ifc4::IfcRelSpaceBoundary>(Design()); }
};

TEST_P(SpaceBoundaries, ClassNamesAndBoundingElements) {
  Export({111, 112, 101});
  const auto boundaries = Boundaries();
  ASSERT_FALSE(boundaries.empty());
  const auto walls = etest::All<ifc4::IfcWall>(Design());
  ASSERT_EQ(walls.size(), 1u);
  std::set<std::string> names;
  for (auto* boundary : boundaries) {
    SCOPED_TRACE(boundary->Name());
    EXPECT_STREQ(static_cast<RoseObject*>(boundary)->Domain()->Name(), GetParam().cls);
    EXPECT_TRUE(names.insert(boundary->Name()).second);
    EXPECT_TRUE(boundary->isset_GlobalId());
    // Mandatory in IFC4 at every level.
    EXPECT_TRUE(boundary->isset_InternalOrExternalBoundary());
    EXPECT_TRUE(boundary->isset_ConnectionGeometry());
    if (boundary->RelatedBuildingElement() == walls[0]) {
      EXPECT_EQ(boundary->PhysicalOrVirtualBoundary(), ifc4::IfcPhysicalOrVirtualEnum_PHYSICAL);
    }
    if (!rose_cast<ifc4::IfcRelSpaceBoundary2ndLevel>(boundary)) {
      EXPECT_EQ(boundary->InternalOrExternalBoundary(), ifc4::IfcInternalOrExternalEnum_NOTDEFINED);
    }
  }
  ASSERT_TRUE(Save());
  // The closing wall of the first room is never written: its boundary is not either.
  for (auto* boundary : Boundaries())
    if (!boundary->IsTrashed()) {
      EXPECT_EQ(boundary->RelatedBuildingElement(), walls[0]) << boundary->Name();
    }
  // Strict: a boundary names its element, which IFC4 requires.
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4", true, true);
}

INSTANTIATE_TEST_SUITE_P(Levels, SpaceBoundaries,
                         ::testing::Values(LevelCase{"Second", "", "IfcRelSpaceBoundary2ndLevel"},
                                           LevelCase{"First", "IfcRelSpaceBoundary2ndLevel",
                                                     "IfcRelSpaceBoundary1stLevel"},
                                           LevelCase{"None", "IfcRelSpaceBoundary2ndLevel IfcRelSpaceBoundary1stLevel",
                                                     "IfcRelSpaceBoundary"}),
                         [](const auto& info) { return std::string(info.param.name); });

using SecondLevel = SpaceBoundaries;

// The two sides of the shared wall point at each other; the closing wall of
// the first room, never written, leaves its boundary waiting (message 259
// at the end, when the boundary is left out).
TEST_P(SecondLevel, SidesOfTheSharedWallAreCounterparts) {
  Export({111, 112, 101});
  const auto walls = etest::All<ifc4::IfcWall>(Design());
  ASSERT_EQ(walls.size(), 1u);
  int internal = 0;
  for (auto* relation : etest::All<ifc4::IfcRelSpaceBoundary2ndLevel>(Design())) {
    SCOPED_TRACE(relation->Name());
    if (relation->RelatedBuildingElement() != walls[0]) {
      EXPECT_EQ(relation->InternalOrExternalBoundary(), ifc4::IfcInternalOrExternalEnum_EXTERNAL);
      continue;
    }
    ++internal;
    EXPECT_EQ(relation->InternalOrExternalBoundary(), ifc4::IfcInternalOrExternalEnum_INTERNAL);
    auto* other = relation->CorrespondingBoundary<ifc4::IfcRelSpaceBoundary2ndLevel>();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->CorrespondingBoundary(), relation);
    EXPECT_NE(other->RelatingSpace().get(), relation->RelatingSpace().get());
  }
  EXPECT_EQ(internal, 2);
}

INSTANTIATE_TEST_SUITE_P(Levels, SecondLevel, ::testing::Values(LevelCase{"Second", "", "IfcRelSpaceBoundary2ndLevel"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
