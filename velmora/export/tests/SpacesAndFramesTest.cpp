// Spaces, frames and ADF cells: which exporter the factory makes, how a
// space is read and placed, the door and window writers' type keys, type
// objects, sizes and origin shifts, and the zones the spaces name.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/core/cell.h>
#include <hsa/core/elementtypes.h>
#include <hsa/datagroups/instance.h>
#include <hsa/framework/frames.h>
#include <hsa/framework/spaceboundaries.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <ifc4/IfcDoor.h>
#include <ifc4/IfcDoorType.h>
#include <ifc4/IfcExtrudedAreaSolid.h>
#include <ifc4/IfcRelAssignsToGroup.h>
#include <ifc4/IfcRelDefinesByType.h>
#include <ifc4/IfcSpace.h>
#include <ifc4/IfcWindow.h>
#include <ifc4/IfcWindowType.h>
#include <ifc4/IfcZone.h>
#include <velmora/export/ClassMapping.h>
#include <velmora/export/ExpKemFormList.h>
#include <velmora/export/ExpKemFrame.h>
#include <velmora/export/ExpKemSpace.h>
#include <velmora/export/ExportAsIfcFillElement.h>
#include <velmora/export/ExportAsIfcEntity.h>
#include <velmora/export/ExportItem.h>
#include <velmora/export/Zones.h>
#include <velmora/geometry/LocalPlacement.h>
#include <velmora/geometry/Representations.h>
#include <velmora/geometry/SweepBody.h>
#include <velmora/script/ProjectUnits.h>

#include "CollectionTestSupport.h"

namespace {

// Builds a door record hosted by wall 101, placed at x 1000 and y -100, 900 by 2100; values are
// spliced in after the override key, so they must be empty or begin with a comma.
std::string Door(int id, const std::string& swing, const std::string& values) {
  return R"({"id": )" + std::to_string(id) + R"(, "pos": )" + std::to_string(id - 100) +
         R"(, "type": 2, "level": 1, "label": {"kind": "frame", "family": "Door", "part": "Single"},
   "dataGroups": {"instances": [{"catalogType": "Door", "catalogItem": "Default"}],
     "values": {"IFC_Override/@Ifc4Override": "IfcDoor")" +
         values + R"(}},
   "frame": {"frameType": 52, "host": 101, "localCoords": [1, 0, 0, 1000, 0, 1, 0, -100, 0, 0, 1, 0],
     "width": 900, "height": 2100, "depth": 200, "liningThickness": 50, "swing": ")" +
         swing + R"("}})";
}

// Builds a space with a 4000 by 3000 footprint from (1000, 1000) to (5000, 4000) at height z; the
// zone names are inserted raw, so the spaces and separators around them reach the reader
// unchanged.
std::string Space(int id, int type, double z, const std::string& zones) {
  return R"({"id": )" + std::to_string(id) + R"(, "pos": )" + std::to_string(id - 100) +
         R"(, "type": 2, "level": 1, "label": {"kind": "space", "family": "Space", "part": "Room"},
   "dataGroups": {"instances": [{"catalogType": "Space", "catalogItem": "Default"}],
     "values": {"Space_IfcZone/@IfcZoneNames": ")" +
         zones + R"("}},
   "space": {"spaceType": )" +
         std::to_string(type) + R"(, "height": 2800, "footprint": [[1000, 1000, )" + std::to_string(z) +
         R"(], [5000, 1000, )" + std::to_string(z) + R"(], [5000, 4000, )" + std::to_string(z) + R"(], [1000, 4000, )" +
         std::to_string(z) + R"(]]}})";
}

// A wall hosting the frames; spaces of type 2 (raised to z = 3 m) and 1;
// doors of one catalog item: 110 and 113 alike, 111 deeper, 112 without frame
// values, 114 swinging the other way; a window and an ADF cell.
const std::string kElements =
    R"({"id": 101, "pos": 1, "type": 2, "level": 1, "label": {"kind": "form", "family": "Wall", "part": "Brick"},
   "form": {"recipes": [{"kind": "linear", "floorType": 50, "base": {"start": [0, 0, 0], "end": [6000, 0, 0]},
     "thickness": 200, "height": 2800, "offsetType": 2}]}},
)" + Space(102, 2, 3000, " A, B ; A") +
    ",\n" + Space(103, 1, 0, "A;Missing") + ",\n" + Space(104, 1, 0, " ; , ") + ",\n" +
    Door(110, "right", R"(, "ArchDoor/Frame/@depth": "200")") + ",\n" +
    Door(111, "right", R"(, "ArchDoor/Frame/@depth": "250")") + ",\n" + Door(112, "right", "") + ",\n" +
    Door(113, "right", R"(, "ArchDoor/Frame/@depth": "200")") + ",\n" +
    Door(114, "left", R"(, "ArchDoor/Frame/@depth": "200")") + R"(,
  {"id": 120, "pos": 20, "type": 2, "level": 1, "label": {"kind": "frame", "family": "Window", "part": "Casement"},
   "dataGroups": {"instances": [{"catalogType": "Window", "catalogItem": "Default"}],
     "values": {"IFC_Override/@Ifc4Override": "IfcWindow"}},
   "frame": {"frameType": 54, "host": 101, "localCoords": [1, 0, 0, 3000, 0, 1, 0, -100, 0, 0, 1, 900],
     "width": 1200, "height": 1000, "depth": 200}},
  {"id": 130, "pos": 30, "type": 2, "level": 1, "label": {"kind": "adfCell", "family": "Niche", "part": "Small"},
   "adfCell": {"outline": [[0, 0, 0], [500, 0, 0], [500, 500, 0], [0, 500, 0]],
     "localCoords": [1, 0, 0, 2000, 0, 1, 0, 0, 0, 0, 1, 0],
     "perforators": [{"profile": [[0, 0, 0], [500, 0, 0], [500, 500, 0], [0, 500, 0]], "depth": 100}]}},
  {"id": 140, "pos": 40, "type": 2, "level": 1, "label": {"kind": "frame", "family": "IFC", "part": "IfcDoor"},
   "frame": {"frameType": 52, "localCoords": [1, 0, 0, 4000, 0, 1, 0, -100, 0, 0, 1, 0],
     "element": {"type": 2, "components": [{"type": 19, "flags": ["embeddedBrep"], "components": [
       {"type": 6, "vertices": [[4000, -100, 0], [4000, 100, 0], [4900, 100, 0], [4900, -100, 0]]},
       {"type": 6, "vertices": [[4000, -100, 2100], [4900, -100, 2100], [4900, 100, 2100], [4000, 100, 2100]]},
       {"type": 6, "vertices": [[4000, -100, 0], [4900, -100, 0], [4900, -100, 2100], [4000, -100, 2100]]},
       {"type": 6, "vertices": [[4900, -100, 0], [4900, 100, 0], [4900, 100, 2100], [4900, -100, 2100]]},
       {"type": 6, "vertices": [[4900, 100, 0], [4000, 100, 0], [4000, 100, 2100], [4900, 100, 2100]]},
       {"type": 6, "vertices": [[4000, 100, 0], [4000, -100, 0], [4000, -100, 2100], [4000, 100, 2100]]}]},
       {"type": 3, "vertices": [[4000, -100, 0], [4900, 100, 0]]}]}}})";

// The IfcZone catalog type has items A and B only, so a space naming Missing names a zone with no
// catalog item, which the zone test expects to be reported.
const std::string kCatalog = R"("catalog": {"types": [
    {"name": "Door", "items": [{"name": "Default", "values": {}}],
     "definitions": [{"name": "ArchDoor"}, {"name": "IFC_Override", "custom": true}]},
    {"name": "Window", "items": [{"name": "Default", "values": {}}],
     "definitions": [{"name": "IFC_Override", "custom": true}]},
    {"name": "Space", "items": [{"name": "Default", "values": {}}], "definitions": [{"name": "Space_IfcZone"}]},
    {"name": "IfcZone", "items": [{"name": "A", "values": {}}, {"name": "B", "values": {}}], "definitions": []}]})";

using Item = std::unique_ptr<CExportItem>;

// Exports single elements of kElements with the catalog above, on one displayed level.
class SpacesAndFrames : public ctest::ExportingFixture {
 protected:
  // Level 1, named Shown, is displayed, which the frame profile test relies on when it reads the
  // level back.
  std::string DesignText() const override {
    return ctest::Design(kElements, R"({"id": 1, "name": "Shown", "displayed": true})", kCatalog);
  }
  // The type name of each written object of a class, in design order.
  template <class T>
  std::vector<std::string> TypeNames() {
    // For each object of T in design order, the name of every type relation listing it: an untyped
    // object adds nothing, one listed twice adds two names.
    std::vector<std::string> names;
    for (auto* object : etest::All<T>(Design()))
      for (auto* rel : etest::All<ifc4::IfcRelDefinesByType>(Design()))
        if (rel->RelatedObjects().contains(object)) names.push_back(rel->RelatingType()->Name());
    return names;
  }
};

// The wall is a form and perforates nothing; the space does not perforate either, while both
// frames and the cell do.
TEST_F(SpacesAndFrames, FactoryMakesSpaceFrameAndCellExporters) {
  struct Case {
    uint64_t id;
    const char* kind;
    bool perforator;
  };
  const Case cases[] = {
      {101, "form", false}, {102, "space", false}, {110, "frame", true}, {120, "frame", true}, {130, "cell", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    CExpKemEntity* exporter = ExporterOf(c.id);
    ASSERT_NE(exporter, nullptr);
    // The first cast that succeeds names the kind; any other exporter is labelled element, which
    // no case expects.
    const std::string kind = dynamic_cast<CExpKemSpace*>(exporter)        ? "space"
                             : dynamic_cast<CExpKemFrame*>(exporter)      ? "frame"
                             : dynamic_cast<CExpKemAdfCell*>(exporter)    ? "cell"
                             : dynamic_cast<CExpKemVNFormList*>(exporter) ? "form"
                                                                          : "element";
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(exporter->IsPerforator(), c.perforator);
  }
}

// A space of type 2 is placed at the low corner of its footprint, (1000, 1000), at its raised
// height of 3000, and its geometry is then expressed relative to that corner.
TEST_F(SpacesAndFrames, SpacePlacedAtTheLowCornerOfItsFootprint) {
  Item item = ItemOf(102);
  ASSERT_NE(item, nullptr);
  CExpKemSpace space(item->GetMapping(), item.get(), nullptr);
  ASSERT_NE(space.GetHostSpace(), nullptr);
  space.ComputePlacement();
  ASSERT_NE(space.GetPlacement(), nullptr);
  const Transform& placement = space.GetPlacement()->Placement();
  // Column 3 of the transform holds the translation.
  EXPECT_DOUBLE_EQ(placement.form3d[0][3], 1000);
  EXPECT_DOUBLE_EQ(placement.form3d[1][3], 1000);
  EXPECT_DOUBLE_EQ(placement.form3d[2][3], 3000);
  // The footprint is owned by the caller and freed below; in local coordinates it runs from the
  // origin to 4000 along x, that is 5000 less 1000.
  vnbreplist* footprint = space.CreateFootprintBreps();
  ASSERT_NE(footprint, nullptr);
  DRange3d range;
  ASSERT_EQ(hsaVNBrepList_getRange(footprint, &range), 0);
  EXPECT_NEAR(range.low.x, 0, 1e-9);
  EXPECT_NEAR(range.low.y, 0, 1e-9);
  EXPECT_NEAR(range.low.z, 0, 1e-9);
  EXPECT_NEAR(range.high.x, 4000, 1e-9);
  hsaVNBrepList_free(&footprint);

  // The sweep body moved with it: its footprint at the origin, extruded by
  // the height; the body is the shell in the same coordinates.
  const SweepBodyList& sweeps = space.GetSweepBodies();
  // One sweep body, whose footprint also starts at the origin.
  ASSERT_EQ(sweeps.size(), 1u);
  ASSERT_EQ(hsaVNBrepList_getRange(sweeps[0]->Breps(), &range), 0);
  EXPECT_NEAR(range.low.z, 0, 1e-9);
  EXPECT_NEAR(range.low.x, 0, 1e-9);
  auto* line = dynamic_cast<CSweepBodyPathLine*>(sweeps[0]->Path());
  ASSERT_NE(line, nullptr);
  // The path's vertical extent, length times its z direction, equals the 2800 height.
  EXPECT_NEAR(line->length * line->direction.z, 2800, 1e-9);
  ASSERT_EQ(hsaVNBrepList_getRange(space.GetBody(), &range), 0);
  EXPECT_NEAR(range.low.z, 0, 1e-9);
  EXPECT_NEAR(range.high.z, 2800, 1e-9);
}

// A space of type 1 still gets one sweep body, but with no path.
TEST_F(SpacesAndFrames, SpaceOfType1SweptWithoutPath) {
  Item item = ItemOf(103);
  ASSERT_NE(item, nullptr);
  CExpKemSpace space(item->GetMapping(), item.get(), nullptr);
  space.ComputePlacement();
  const SweepBodyList& sweeps = space.GetSweepBodies();
  ASSERT_EQ(sweeps.size(), 1u);
  EXPECT_EQ(sweeps[0]->Path(), nullptr);
}

// A frame's body is its lining and leaf (or glazing) in its own coordinates; a frame without a size
// of its own (an imported door, 140) is the solid it carries, its line left out.
TEST_F(SpacesAndFrames, FrameBodiesInTheirOwnCoordinates) {
  // Door 110 has three bodies and window 120 one; imported door 140 is its single solid, its line
  // element dropped.
  const struct {
    uint64_t id;
    int bodies;
    double width, height;
  } cases[] = {{110, 3, 900, 2100}, {120, 1, 1200, 1000}, {140, 1, 900, 2100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    CExpKemEntity* exporter = ExporterOf(c.id);
    ASSERT_NE(exporter, nullptr);
    exporter->ComputePlacement();
    vnbreplist* body = exporter->GetBody();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(hsaVNBrepList_getCount(body), c.bodies);
    DRange3d range;
    ASSERT_EQ(hsaVNBrepList_getRange(body, &range), 0);
    // Zero low x and z show the bodies are in the frame's own coordinates; for 140, whose solid
    // runs from 4000 to 4900 in the design, the 900 width is measured from its origin at x 4000.
    EXPECT_NEAR(range.low.x, 0, 1e-6);
    EXPECT_NEAR(range.low.z, 0, 1e-6);
    EXPECT_NEAR(range.high.x - range.low.x, c.width, 1e-6);
    EXPECT_NEAR(range.high.z - range.low.z, c.height, 1e-6);
  }
}

// A frame's profile is its perforator polygon (the opening's width by height
// where the record gives no perforator) made into a sheet, which keeps the
// frame's level as the host draws the polygon on it.
TEST_F(SpacesAndFrames, FrameProfileIsItsPerforatorPolygonOnItsLevel) {
  // Expected areas: 900 × 2100 = 1,890,000 for the door and 1200 × 1000 = 1,200,000 for the
  // window.
  const struct {
    uint64_t id;
    double area;
  } cases[] = {{110, 900.0 * 2100}, {120, 1200.0 * 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    CExpKemEntity* exporter = ExporterOf(c.id);
    ASSERT_NE(exporter, nullptr);
    vnbreplist* profile = exporter->GetProfileBreps();
    ASSERT_NE(profile, nullptr);
    ASSERT_EQ(hsaVNBrepList_getCount(profile), 1);
    double area = 0;
    EXPECT_EQ(hsaVNBrepList_getMassProperties(profile, &area, nullptr, nullptr), 0);
    EXPECT_NEAR(area, c.area, 1e-6);
    int colour = 0, style = 0, weight = 0;
    uint32_t level = 0;
    // Level 1 is the level both frames carry in their records.
    EXPECT_EQ(hsaVNBrep_getSymbology(hsaVNBrepList_getBrep(profile, 0), &colour, &style, &weight, &level), 0);
    EXPECT_EQ(level, 1u);
    // The profile is owned by the caller.
    hsaVNBrepList_free(&profile);
  }
}

// What the host leaves in a frame's descriptor after its B-rep query: a
// shape (also one inside a cell) becomes one more B-rep and leaves the chain;
// a line stays in it, to be freed with it.
TEST_F(SpacesAndFrames, LeftoverShapesBecomeBrepsAndLinesStay) {
  // The descriptor of door 110 is read once and shared by every case.
  const ctest::Descriptor door(ctest::ReadElement(110));
  ASSERT_NE(door.get(), nullptr);
  vnframelist* frames = nullptr;
  // The frame list built from the door is freed after the loop.
  ASSERT_EQ(hsaVNFrameList_constructFromElmdscr(&frames, door.get()), 0);
  const DPoint3d square[] = {{0, 0, 0}, {300, 0, 0}, {300, 300, 0}, {0, 300, 0}};
  const DPoint3d line[] = {{0, 0, 0}, {0, 0, 500}};
  auto shape = [&] {
    KCElementDescr* e = nullptr;
    EXPECT_EQ(hsaElmdscr_createFromVertices(&e, square, 4, true, door.get()), 0);
    return e;
  };
  auto lineElement = [&] {
    KCElementDescr* e = nullptr;
    EXPECT_EQ(hsaElmdscr_createFromVertices(&e, line, 2, false, door.get()), 0);
    return e;
  };
  // Links two descriptors into a chain and returns its head.
  auto chainOf = [](KCElementDescr* first, KCElementDescr* second) {
    first->next = second;
    return first;
  };
  // Wraps a chain of components in a cell named Fitting at the origin.
  auto cellOf = [](KCElementDescr* components) {
    KCElementDescr* cell = nullptr;
    const DPoint3d origin{0, 0, 0};
    EXPECT_EQ(hsaCell_create(&cell, L"Fitting", components, &origin), 0);
    return cell;
  };
  struct Case {
    const char* what;
    KCElementDescr* chain;
    std::vector<int> typesLeft;  // the chain's types after, cells followed by their components' types
  };
  // In every case the shape is converted and leaves the chain while the line stays; in the cell
  // case the cell header remains, holding only the line.
  const Case cases[] = {
      {"shape, then line", chainOf(shape(), lineElement()), {HSA_LINE_ELM}},
      {"line, then shape", chainOf(lineElement(), shape()), {HSA_LINE_ELM}},
      {"cell of shape and line", cellOf(chainOf(shape(), lineElement())), {HSA_CELL_HEADER_ELM, HSA_LINE_ELM}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vnbreplist* body = nullptr;
    KCElementDescr* none = nullptr;
    // A fresh body from frame 0 in each case; its count is the baseline, so the shape must add
    // exactly one B-rep.
    ASSERT_EQ(hsaVNFrame_getBrepList3(hsaVNFrameList_getFrame(frames, 0), 0, 1, 0, 1, &body, &none), 0);
    const int frameBreps = hsaVNBrepList_getCount(body);
    KCElementDescr* chain = c.chain;
    // The chain is read again afterwards, since in the first case its head, the shape, is removed.
    CExpKemFrame::ConvertDescriptorLeftovers(body, chain, door.get()->modelRef);
    ASSERT_EQ(hsaVNBrepList_getCount(body), frameBreps + 1);
    // The shape's sheet, 300 x 300.
    vnbreplist *solids = nullptr, *sheets = nullptr;
    ASSERT_EQ(hsaVNBrepList_splitByType(body, &solids, &sheets, nullptr), 0);
    EXPECT_EQ(hsaVNBrepList_getCount(sheets), 1);
    double area = 0;
    EXPECT_EQ(hsaVNBrepList_getMassProperties(sheets, &area, nullptr, nullptr), 0);
    // The sheet's area is 300 × 300 = 90,000.
    EXPECT_NEAR(area, 90000, 1e-6);
    std::vector<int> left;
    // Collects the types of the chain, each element followed by those of its direct components.
    for (const KCElementDescr* e = chain; e; e = e->next) {
      left.push_back(e->el.type);
      for (const KCElementDescr* part = e->components; part; part = part->next) left.push_back(part->el.type);
    }
    EXPECT_EQ(left, c.typesLeft);
    // What is left in the chain is freed here, together with the body and the split lists.
    hsaElmdscr_freeAll(&chain);
    hsaVNBrepList_free(&solids);
    hsaVNBrepList_free(&sheets);
    hsaVNBrepList_free(&body);
  }
  hsaVNFrameList_free(&frames);
}

// A cell without geometry of its own is the volume its perforator cuts: the
// profile (0..500 square at z 0) swept down by the depth, in the coordinates
// of the cell, whose origin is 2000 along x.
TEST_F(SpacesAndFrames, CellBodyIsTheVolumeItsPerforatorsCut) {
  // The cell's body is its perforator's 500 square profile swept 100 down, shifted by the cell
  // origin of 2000 along x: from (-2000, 0, -100) to (-1500, 500, 0) locally, and from (0, 0,
  // -100) to (500, 500, 0) in the world.
  CExpKemEntity* exporter = ExporterOf(130);
  ASSERT_NE(exporter, nullptr);
  exporter->ComputePlacement();
  vnbreplist* body = exporter->GetBody();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(hsaVNBrepList_getCount(body), 1);
  DRange3d range;
  ASSERT_EQ(hsaVNBrepList_getRange(body, &range), 0);
  EXPECT_LT(range.low.DistanceSquared({-2000, 0, -100}), 1e-12);
  EXPECT_LT(range.high.DistanceSquared({-1500, 500, 0}), 1e-12);
  DRange3d world;
  // The qualified call uses the base class's world range rather than any override.
  ASSERT_TRUE(exporter->CExpKemEntity::GetWorldRange(world));
  EXPECT_LT(world.low.DistanceSquared({0, 0, -100}), 1e-12);
  EXPECT_LT(world.high.DistanceSquared({500, 500, 0}), 1e-12);
}

// The body collected for a space of type 2 is its footprint extruded by its
// height; for one of type 1, whose sweep body has no path, its shell.
TEST_F(SpacesAndFrames, SpacesOfType2AreExtrudedFootprints) {
  // Space 102, of type 2, gives an extrusion; 103, of type 1 with no sweep path, gives its shell
  // instead.
  const struct {
    uint64_t id;
    bool swept;
  } cases[] = {{102, true}, {103, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Item item = ItemOf(c.id);
    ASSERT_NE(item, nullptr);
    CExpKemSpace space(item->GetMapping(), item.get(), nullptr);
    space.ComputePlacement();
    CRepresentations r;
    r.Collect(&space, false);
    ASSERT_FALSE(r.BodyItems().empty());
    auto* solid = rose_cast<ifc4::IfcExtrudedAreaSolid>(r.BodyItems()[0]);
    EXPECT_EQ(solid != nullptr, c.swept);
    if (solid) {
      // The depth is the 2800 height in project units, scaled by the context's unit scale.
      EXPECT_DOUBLE_EQ(solid->Depth(), 2800 * Context().Units()->Scale());
    }
  }
}

// A sweep height is returned only for a type 2 or 3 space whose height exceeds the tolerance: 102
// with tolerance 1 gives 2800, with tolerance 2800 none, and 103, of type 1, none.
TEST_F(SpacesAndFrames, SweepHeightOnlyForSpacesOfType2And3AboveTheTolerance) {
  struct Case {
    uint64_t id;
    double tolerance;
    bool swept;
  };
  const Case cases[] = {{102, 1.0, true}, {102, 2800.0, false}, {103, 1.0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Item item = ItemOf(c.id);
    ASSERT_NE(item, nullptr);
    CExpKemSpace space(item->GetMapping(), item.get(), nullptr);
    double height = 0;
    EXPECT_EQ(space.GetSweepHeight(c.tolerance, height), c.swept);
    if (c.swept) {
      EXPECT_DOUBLE_EQ(height, 2800);
    }
  }
}

// The fixture's view allows second-level boundaries: the space is read with
// them, and the element keeps its own model.
TEST_F(SpacesAndFrames, SpaceReadWithBoundariesWhenTheViewWantsThem) {
  // The model is taken before the space is read, so the last check shows that reading the
  // boundaries left the element on the same model.
  Item item = ItemOf(102);
  ASSERT_NE(item, nullptr);
  PlxModelRef* model = item->GetElement()->GetModelRef();
  CExpKemSpace space(item->GetMapping(), item.get(), nullptr);
  ASSERT_NE(space.GetHostSpace(), nullptr);
  vnspaceboundarylist* boundaries = nullptr;
  EXPECT_EQ(hsaVNSpace_getBoundaries(space.GetHostSpace(), &boundaries), 0);
  EXPECT_EQ(item->GetElement()->GetModelRef(), model);
}

// 110 and 113 match and share Default; the deeper 111 and 112, which has no frame values, each get
// a new numbered type, as does 114.
TEST_F(SpacesAndFrames, DoorTypesByOperationAndFrameParameters) {
  Export({110, 111, 112, 113, 114});
  // 113 shares the type of 110; 114 swings the other way.
  EXPECT_EQ(TypeNames<ifc4::IfcDoor>(),
            (std::vector<std::string>{"Default", "Default (1)", "Default (2)", "Default", "Default (3)"}));
  // The operation of each door type, by its name.
  std::map<std::string, ifc4::IfcDoorTypeOperationEnum> operations;
  for (auto* type : etest::All<ifc4::IfcDoorType>(Design())) operations[type->Name()] = type->OperationType();
  EXPECT_EQ(operations["Default"], ifc4::IfcDoorTypeOperationEnum_SINGLE_SWING_RIGHT);
  EXPECT_EQ(operations["Default (1)"], ifc4::IfcDoorTypeOperationEnum_SINGLE_SWING_RIGHT);
  EXPECT_EQ(operations["Default (3)"], ifc4::IfcDoorTypeOperationEnum_SINGLE_SWING_LEFT);
  for (auto* door : etest::All<ifc4::IfcDoor>(Design())) {
    EXPECT_NEAR(door->OverallHeight(), 2100, 1e-9);
    EXPECT_NEAR(door->OverallWidth(), 900, 1e-9);
  }
}

// Keys are joined fields, each followed by a semicolon, with <null> for an unset field; 110
// carries its 200 depth where 112, without frame values, has <null>.
TEST_F(SpacesAndFrames, TypeKeysOfDoorsAndWindows) {
  struct Case {
    uint64_t id;
    std::wstring key;
  };
  // Doors lead with the operation's index (1: SINGLE_SWING_RIGHT once the
  // placement has read the swing); windows have none.
  const Case cases[] = {{110, L"1;200;<null>;<null>;<null>;"},
                        {112, L"1;<null>;<null>;<null>;<null>;"},
                        {120, L"<null>;<null>;<null>;<null>;<null>;"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    CExpKemEntity* exporter = ExporterOf(c.id);
    ASSERT_NE(exporter, nullptr);
    // The writer is owned here; doors and windows alike get the fill element writer.
    std::unique_ptr<CExportAsIfcEntity> writer(CExportAsIfcEntity::CreateWriter(exporter));
    ASSERT_NE(dynamic_cast<CExportAsIfcFillElement*>(writer.get()), nullptr);
    // Placement is prepared before the key is built, since the door's leading index depends on it.
    writer->PreparePlacement(exporter->GetClassMapping());
    std::wstring key;
    writer->AppendTypeKey(key);
    EXPECT_EQ(key, c.key);
  }
}

// The window keeps its 1200 by 1000 size, and its single type leaves partitioning NOTDEFINED and
// the precedence flag unset.
TEST_F(SpacesAndFrames, WindowTypeAndSizes) {
  Export({120});
  const auto windows = etest::All<ifc4::IfcWindow>(Design());
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_NEAR(windows[0]->OverallHeight(), 1000, 1e-9);
  EXPECT_NEAR(windows[0]->OverallWidth(), 1200, 1e-9);
  const auto types = etest::All<ifc4::IfcWindowType>(Design());
  ASSERT_EQ(types.size(), 1u);
  EXPECT_EQ(types[0]->PartitioningType(), ifc4::IfcWindowTypePartitioningEnum_NOTDEFINED);
  EXPECT_FALSE(types[0]->isset_ParameterTakesPrecedence());
}

// The journal is cleared first, so the only Undefined zone message is the one raised by this
// export.
TEST_F(SpacesAndFrames, ZonesNamedBySpaces) {
  hsa::TheJournal().Clear();
  Export({102, 103, 104});
  // Index i plus 102 gives each space's id, which holds only because the spaces are written in the
  // order 102, 103, 104.
  std::map<std::string, std::vector<uint64_t>> members;  // zone -> spaces by the order written
  const auto spaces = etest::All<ifc4::IfcSpace>(Design());
  ASSERT_EQ(spaces.size(), 3u);
  for (auto* relation : etest::All<ifc4::IfcRelAssignsToGroup>(Design())) {
    auto* zone = rose_cast<ifc4::IfcZone>(relation->RelatingGroup());
    ASSERT_NE(zone, nullptr);
    EXPECT_STREQ(relation->Name(), zone->Name());
    for (size_t i = 0; i < spaces.size(); ++i)
      if (relation->RelatedObjects().contains(spaces[i])) members[zone->Name()].push_back(102 + i);
  }
  // " A, B ; A" gives A and B once; "A;Missing" shares A; separators alone name none.
  EXPECT_EQ(members,
            (std::map<std::string, std::vector<uint64_t>>{{"A", {102, 103}}, {"B", {102}}, {"Missing", {103}}}));
  // Missing is still created as a zone, beside A and B, although the catalog has no item for it,
  // and it is reported once.
  EXPECT_EQ(etest::All<ifc4::IfcZone>(Design()).size(), 3u);
  EXPECT_EQ(ctest::MessagesStartingWith("Undefined zone"),
            (std::vector<std::string>{"Undefined zone Missing for space Default"}));
}

}  // namespace
