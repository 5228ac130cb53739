#include <string>

#include <gtest/gtest.h>

#include <hostdata/FrameBodies.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/core/owned.h>
#include <hsa/framework/frames.h>
#include <hsa/testhost.h>

#include "DesignFixture.h"

namespace {

// Frames as the import writes a door or window (no size of their own): 1 carries a solid and a line
// as its 3D element; 2 the recipe of a part and a solid; 3 only a line; 4 nothing.
constexpr const char* kDesign = R"({"format": "hsa-design/1", "models": [{"name": "m", "units": {"master": 2075,
  "storage": 2075, "uorPerStorage": 10000}, "elements": [
  {"id": 401, "pos": 1, "type": 2, "level": 1, "label": {"kind": "frame", "family": "IFC", "part": "IfcDoor"},
   "frame": {"frameType": 52, "element": {"type": 2, "components": [
    {"type": 19, "profile": {"type": 6, "vertices": [[0, 0, 0], [900, 0, 0], [900, 50, 0], [0, 50, 0]]},
     "extrude": [0, 0, 2000]},
    {"type": 3, "vertices": [[0, 0, 0], [900, 900, 0]]}]}}},
  {"id": 402, "pos": 2, "type": 2, "level": 1, "label": {"kind": "frame", "family": "IFC", "part": "IfcWindow"},
   "frame": {"frameType": 54, "parts": [{"kind": "extrusion", "base": {"profile": [[0, 0, 0], [1200, 0, 0],
     [1200, 60, 0], [0, 60, 0]]}, "height": 1000}],
    "element": {"type": 19, "profile": {"type": 6, "vertices": [[0, 0, 0], [1200, 0, 0], [1200, 10, 0],
     [0, 10, 0]]}, "extrude": [0, 0, 1000]}}},
  {"id": 403, "pos": 3, "type": 2, "level": 1, "label": {"kind": "frame", "family": "IFC", "part": "IfcWindow"},
   "frame": {"frameType": 54, "element": {"type": 3, "vertices": [[0, 0, 0], [500, 0, 0]]}}},
  {"id": 404, "pos": 4, "type": 2, "level": 1, "label": {"kind": "frame", "family": "IFC", "part": "IfcDoor"},
   "frame": {"frameType": 52}}]}]})";

class FrameBodies : public hostdata::testing::DesignFixture {
 protected:
  FrameBodies() : DesignFixture(kDesign) {}
};

// What an imported frame carries comes back as bodies: its parts' and its 3D elements', never a
// wire; a frame that carries nothing has none.
TEST_F(FrameBodies, AFrameGivesTheBodiesItCarries) {
  const struct {
    const char* what;
    uint32_t position;
    int bodies;
  } cases[] = {
      {"a solid beside a line", 1, 1},
      {"a part and a solid", 2, 2},
      {"only a line", 3, 0},
      {"nothing", 4, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    hsa::Owned<hsaElmdscr_freeAll> element;
    ASSERT_EQ(hsaElmdscr_read(element.Out(), c.position, hsaModelRef_getActive()), 0);
    hsa::Owned<hsaVNFrameList_free> frames;
    ASSERT_EQ(hsaVNFrameList_constructFromElmdscr(frames.Out(), element), 0);
    vnbreplist* bodies = hostdata::OwnFrameBodies(hsaVNFrameList_getFrame(frames, 0));
    EXPECT_EQ(bodies ? hsaVNBrepList_getCount(bodies) : 0, c.bodies);
    if (c.bodies == 0) {
      EXPECT_EQ(bodies, nullptr);
    }
    for (int i = 0; bodies && i < hsaVNBrepList_getCount(bodies); ++i)
      EXPECT_NE(hsaVNBrep_getType(hsaVNBrepList_getBrep(bodies, i)), 3) << i;
    hsaVNBrepList_free(&bodies);
  }
  EXPECT_EQ(hostdata::OwnFrameBodies(nullptr), nullptr);
}

}  // namespace
