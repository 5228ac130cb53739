// Openings of their own elements (cells the part mapping makes openings):
// each is written with the volume it cuts as its body and voids the element
// it lies in, placed relative to it, without material or containment of its
// own; one that lies in no element is no opening and is not written.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <ifc4/IfcAxis2Placement3D.h>
#include <ifc4/IfcCartesianPoint.h>
#include <ifc4/IfcDefinitionSelect.h>
#include <ifc4/IfcDirection.h>
#include <ifc4/IfcLocalPlacement.h>
#include <ifc4/IfcOpeningElement.h>
#include <ifc4/IfcRelAssociatesMaterial.h>
#include <ifc4/IfcRelContainedInSpatialStructure.h>
#include <ifc4/IfcRelVoidsElement.h>
#include <ifc4/IfcSlab.h>
#include <ifccheck_gtest.h>
#include <velmora/geometry/Representations.h>

#include "CollectionTestSupport.h"
#include "ExportTestSupport.h"

namespace {

// A cell of the part family Opening over the square from (x, y) 1000 wide,
// cutting down from z by 200.
std::string Shaft(int id, int x, int y, int z) {
  const std::string corner = "[" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z) + "]";
  const std::string square = "[" + corner + ", [" + std::to_string(x + 1000) + ", " + std::to_string(y) + ", " +
                             std::to_string(z) + "], [" + std::to_string(x + 1000) + ", " + std::to_string(y + 1000) +
                             ", " + std::to_string(z) + "], [" + std::to_string(x) + ", " + std::to_string(y + 1000) +
                             ", " + std::to_string(z) + "]]";
  return R"({"id": )" + std::to_string(id) + R"(, "pos": )" + std::to_string(id - 100) +
         R"(, "type": 2, "level": 1, "label": {"kind": "adfCell", "family": "Opening", "part": "Shaft"},
   "adfCell": {"outline": )" +
         square + R"(, "localCoords": [1, 0, 0, )" + std::to_string(x) + ", 0, 1, 0, " + std::to_string(y) +
         ", 0, 0, 1, " + std::to_string(z) + R"(],
     "perforators": [{"profile": )" +
         square + R"(, "direction": [0, 0, -1], "depth": 200}]}})";
}

// Slab 102 from z 2800 to 3000 with a hole at (2000..3000, 2000..3000); beam
// 103 below it from z 2600, its range reaching into the hole's; wall 101
// under the slab, touching the hole's range from below. Shaft 130 lies in the
// hole; shaft 131 stands on the slab, touching it only.
const std::string kElements =
    R"({"id": 101, "pos": 1, "type": 2, "level": 1, "label": {"kind": "form", "family": "Wall", "part": "Brick"},
   "form": {"recipes": [{"kind": "linear", "floorType": 50, "base": {"start": [0, 2500, 0], "end": [6000, 2500, 0]},
     "thickness": 200, "height": 2800, "offsetType": 2}]}},
  {"id": 102, "pos": 2, "type": 2, "level": 1, "label": {"kind": "form", "family": "Slab", "part": "Concrete"},
   "form": {"recipes": [{"kind": "slab", "floorType": 56, "base": {
     "outline": [[0, 0, 3000], [6000, 0, 3000], [6000, 6000, 3000], [0, 6000, 3000]],
     "holes": [[[2000, 2000, 3000], [3000, 2000, 3000], [3000, 3000, 3000], [2000, 3000, 3000]]]},
     "thickness": 200, "height": 200, "sweepDirection": [0, 0, -1]}]}},
  {"id": 103, "pos": 3, "type": 2, "level": 1, "label": {"kind": "form", "family": "Beam", "part": "B200x400"},
   "form": {"recipes": [{"kind": "linear", "floorType": 50, "base": {"start": [0, 2500, 2600], "end": [6000, 2500, 2600]},
     "thickness": 200, "height": 400, "offsetType": 2}]}},
)" + Shaft(130, 2000, 2000, 3000) +
    ",\n" + Shaft(131, 4000, 4000, 3200);

class ElementOpenings : public ctest::WrittenDesignFixture {
 protected:
  std::string DesignText() const override {
    return ctest::Design(kElements, R"({"id": 1, "name": "Shown", "displayed": true})", ctest::OneStoreySpatial());
  }
};

// The origin of a placement in world coordinates, its parents' axes applied.
DPoint3d WorldOrigin(const ifc4::IfcLocalPlacement* placement) {
  DPoint3d p{0, 0, 0};
  for (; placement; placement = placement->PlacementRelTo<ifc4::IfcLocalPlacement>()) {
    const auto* axes = placement->RelativePlacement()._IfcAxis2Placement3D();
    if (!axes) return DPoint3d{NAN, NAN, NAN};
    auto vector = [](const ifc4::IfcDirection* d, DPoint3d fallback) {
      if (!d) return fallback;
      const auto r = d->DirectionRatios();
      return DPoint3d{r[0], r[1], r[2]};
    };
    const DPoint3d z = vector(axes->Axis(), {0, 0, 1});
    const DPoint3d x = vector(axes->RefDirection(), {1, 0, 0});
    const DPoint3d y{z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x};
    const auto o = axes->Location()->Coordinates();
    p = DPoint3d{o[0] + x.x * p.x + y.x * p.y + z.x * p.z, o[1] + x.y * p.x + y.y * p.y + z.y * p.z,
                 o[2] + x.z * p.x + y.z * p.y + z.z * p.z};
  }
  return p;
}

TEST_F(ElementOpenings, TheShaftVoidsTheSlabItLiesIn) {
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
  const auto openings = etest::All<ifc4::IfcOpeningElement>(m_design);
  ASSERT_EQ(openings.size(), 1u);
  ifc4::IfcOpeningElement* shaft = openings[0];
  EXPECT_EQ(IdOf(shaft), "130");
  EXPECT_NE(ProductShape_FindRepresentation(shaft, "Body"), nullptr);

  // It voids the slab, not the beam that reaches into its range nor the wall below.
  const auto voids = etest::All<ifc4::IfcRelVoidsElement>(m_design);
  ASSERT_EQ(voids.size(), 1u);
  EXPECT_EQ(voids[0]->RelatedOpeningElement(), shaft);
  auto* slab = rose_cast<ifc4::IfcSlab>(voids[0]->RelatingBuildingElement());
  ASSERT_NE(slab, nullptr);
  EXPECT_EQ(IdOf(slab), "102");

  // Placed in the slab's placement, where the cell stands.
  auto* placement = shaft->ObjectPlacement<ifc4::IfcLocalPlacement>();
  ASSERT_NE(placement, nullptr);
  EXPECT_EQ(placement->PlacementRelTo(), slab->ObjectPlacement());
  const DPoint3d origin = WorldOrigin(placement);
  EXPECT_NEAR(origin.x, 2000, 1e-6);
  EXPECT_NEAR(origin.y, 2000, 1e-6);
  EXPECT_NEAR(origin.z, 3000, 1e-6);

  // A void of no material, in no storey of its own.
  for (auto* rel : etest::All<ifc4::IfcRelAssociatesMaterial>(m_design))
    for (size_t i = 0; i < rel->RelatedObjects().size(); ++i)
      EXPECT_NE(rel->RelatedObjects()[i]._IfcObjectDefinition(), shaft) << rel->Name();
  for (auto* rel : etest::All<ifc4::IfcRelContainedInSpatialStructure>(m_design))
    EXPECT_FALSE(rel->RelatedElements().contains(shaft));
}

TEST_F(ElementOpenings, AShaftInNoElementIsNotWritten) {
  for (auto* opening : etest::All<ifc4::IfcOpeningElement>(m_design)) EXPECT_NE(IdOf(opening), "131");
  EXPECT_EQ(
      ctest::MessagesStartingWith("Element 131 is mapped to IfcOpeningElement but lies in no exported element").size(),
      1u);
}

}  // namespace
