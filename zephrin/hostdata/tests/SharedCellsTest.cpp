#include <gtest/gtest.h>

#include <hostdata/SharedCells.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/core/owned.h>
#include <hsa/framework/frames.h>
#include <hsa/geom/assemblies.h>
#include <hsa/testhost.h>

#include "DesignFixture.h"

namespace {

// Definition "#IFC#-7": a frame whose 3D element is the bottom and top of a 1000 x 500 x 900 box at
// (100, 200, 0), as the import makes them, with no
// local coordinates of its own; "#IFC#-8": a plain line. Element 1 stands the frame where it was
// made, 2 turns it by a quarter and moves it to (5000, 3000, 0), 3 is an instance of "#IFC#-8",
// 4 of a definition the model lacks, 5 is the box itself, no instance.
constexpr const char* kDesign = R"({"format": "hsa-design/1", "models": [{"name": "m", "units": {"master": 2125,
  "storage": 2125, "uorPerStorage": 1}, "sharedCellDefinitions": [
  {"name": "#IFC#-7", "label": "", "components": [{"type": 2, "level": 1, "name": "#IFC#-7",
    "label": {"kind": "frame", "family": "IFC", "part": "IfcFurnishingElement"},
    "frame": {"frameType": 36, "element": {"type": 2, "level": 1, "components": [
      {"type": 6, "level": 1, "vertices": [[100, 200, 0], [1100, 200, 0], [1100, 700, 0], [100, 700, 0]]},
      {"type": 6, "level": 1, "vertices": [[100, 200, 900], [1100, 200, 900], [1100, 700, 900], [100, 700, 900]]}]}}}]},
  {"name": "#IFC#-8", "label": "", "components": [{"type": 3, "level": 1, "vertices": [[0, 0, 0], [10, 0, 0]]}]}],
  "elements": [
  {"id": 1, "pos": 1, "type": 35, "level": 1, "name": "#IFC#-7", "origin": [0, 0, 0], "matrix": [1, 0, 0, 0, 1, 0, 0, 0, 1]},
  {"id": 2, "pos": 2, "type": 35, "level": 1, "name": "#IFC#-7", "origin": [5000, 3000, 0],
    "matrix": [0, -1, 0, 1, 0, 0, 0, 0, 1]},
  {"id": 3, "pos": 3, "type": 35, "level": 1, "name": "#IFC#-8", "origin": [0, 0, 0], "matrix": [1, 0, 0, 0, 1, 0, 0, 0, 1]},
  {"id": 4, "pos": 4, "type": 35, "level": 1, "name": "#IFC#-9", "origin": [0, 0, 0], "matrix": [1, 0, 0, 0, 1, 0, 0, 0, 1]},
  {"id": 5, "pos": 5, "type": 19, "level": 1, "profile": {"type": 6, "vertices": [[0, 0, 0], [10, 0, 0], [10, 10, 0],
    [0, 10, 0]]}, "extrude": [0, 0, 10]}]}]})";

class SharedCells : public hostdata::testing::DesignFixture {
 protected:
  SharedCells() : DesignFixture(kDesign) {}

  static void Read(uint32_t position, hsa::Owned<hsaElmdscr_freeAll>& element) {
    EXPECT_EQ(hsaElmdscr_read(element.Out(), position, hsaModelRef_getActive()), 0);
  }
};

// Each instance's frame stands where the instance does, its local coordinates the instance's
// transformation, so that the body in those coordinates is the same for every sharer.
TEST_F(SharedCells, AnInstanceFrameStandsWhereItsInstanceDoes) {
  struct Case {
    uint32_t position;
    DPoint3d low, high, localOrigin;
    double localXx, localXy;
  };
  const Case cases[] = {
      {1, {100, 200, 0}, {1100, 700, 0}, {0, 0, 0}, 1, 0},
      // The matrix's rows turn (x, y) into (5000 - y, 3000 + x).
      {2, {4300, 3100, 0}, {4800, 4100, 0}, {5000, 3000, 0}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    hsa::Owned<hsaElmdscr_freeAll> instance;
    Read(c.position, instance);
    ASSERT_TRUE(instance);
    hsa::Owned<hsaVNFrameList_free> frames(hostdata::InstanceFrames(*instance));
    ASSERT_TRUE(frames);
    const vnframe* frame = hsaVNFrameList_getFrame(frames, 0);
    ASSERT_NE(frame, nullptr);
    Transform local;
    ASSERT_EQ(hsaVNFrame_getLocalCoords(frame, &local), 0);
    EXPECT_NEAR(local.form3d[0][3], c.localOrigin.x, 1e-9);
    EXPECT_NEAR(local.form3d[1][3], c.localOrigin.y, 1e-9);
    EXPECT_NEAR(local.form3d[0][0], c.localXx, 1e-9);
    EXPECT_NEAR(local.form3d[1][0], c.localXy, 1e-9);
    hsa::Owned<hsaElmdscr_freeAll> body;
    ASSERT_EQ(hsaVNFrame_get3DElmdscr(frame, body.Out()), 0);
    DPoint3d low{}, high{};
    ASSERT_EQ(hsaElmdscr_computeRange(&low, &high, body), 0);
    EXPECT_NEAR(low.x, c.low.x, 1e-6);
    EXPECT_NEAR(low.y, c.low.y, 1e-6);
    EXPECT_NEAR(high.x, c.high.x, 1e-6);
    EXPECT_NEAR(high.y, c.high.y, 1e-6);
  }
}

TEST_F(SharedCells, WithoutAFrameInADefinitionThereIsNone) {
  for (const uint32_t position : {3u, 4u, 5u}) {
    SCOPED_TRACE(position);
    hsa::Owned<hsaElmdscr_freeAll> element;
    Read(position, element);
    ASSERT_TRUE(element);
    hsa::Owned<hsaVNFrameList_free> frames(hostdata::InstanceFrames(*element));
    EXPECT_FALSE(frames);
  }
}

}  // namespace
