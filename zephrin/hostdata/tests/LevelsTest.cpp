#include <string>

#include <gtest/gtest.h>

#include <hostdata/Levels.h>
#include <hsa/core/model.h>
#include <hsa/core/owned.h>
#include <hsa/testhost.h>

#include "DesignFixture.h"

namespace {

// Level 1 shown, 2 switched off, 3 not held. Element 1 lies on 2; 2 on 3; 3 is a cell on 2 with a
// component on 1; 4 a cell on 2 whose component lies on 2 too.
constexpr const char* kDesign = R"({"format": "hsa-design/1", "models": [{"name": "m", "units": {"master": 2075,
  "storage": 2075, "uorPerStorage": 10000}, "levels": [{"id": 1, "name": "Shown", "displayed": true},
  {"id": 2, "name": "Off", "displayed": false}], "elements": [
  {"id": 501, "pos": 1, "type": 3, "level": 2, "vertices": [[0, 0, 0], [100, 0, 0]]},
  {"id": 502, "pos": 2, "type": 3, "level": 3, "vertices": [[0, 0, 0], [100, 0, 0]]},
  {"id": 503, "pos": 3, "type": 2, "level": 2, "components": [{"type": 3, "level": 1,
    "vertices": [[0, 0, 0], [100, 0, 0]]}]},
  {"id": 504, "pos": 4, "type": 2, "level": 2, "components": [{"type": 3, "level": 2,
    "vertices": [[0, 0, 0], [100, 0, 0]]}]}]}]})";

class Levels : public hostdata::testing::DesignFixture {
 protected:
  Levels() : DesignFixture(kDesign) {}
};

// Only a level the model holds switched off hides; one it does not hold hides nothing.
TEST_F(Levels, OnlyALevelSwitchedOffHides) {
  PlxModelRef* model = hsaModelRef_getActive();
  const struct {
    PlxModelRef* model;
    uint32_t level;
    bool hidden;
  } cases[] = {{model, 1, false}, {model, 2, true}, {model, 3, false}, {model, 0, false}, {nullptr, 2, false}};
  for (const auto& c : cases) EXPECT_EQ(hostdata::IsLevelHidden(c.model, c.level), c.hidden) << c.level;
}

// An element is shown when it, a component of it, or an element after it lies on a level not hidden.
TEST_F(Levels, AnElementIsShownWhenAnyOfItsPiecesIs) {
  const struct {
    const char* what;
    uint32_t position;
    bool chained;  // the next element chained after it
    bool shown;
  } cases[] = {
      {"on the level switched off", 1, false, false},
      {"on a level the model does not hold", 2, false, true},
      {"a cell whose component is shown", 3, false, true},
      {"a cell wholly switched off", 4, false, false},
      {"switched off, before one that is shown", 1, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    hsa::Owned<hsaElmdscr_freeAll> element;
    ASSERT_EQ(hsaElmdscr_read(element.Out(), c.position, hsaModelRef_getActive()), 0);
    if (c.chained) {
      ASSERT_EQ(hsaElmdscr_read(&element.get()->next, c.position + 1, hsaModelRef_getActive()), 0);
    }
    EXPECT_EQ(hostdata::IsOnShownLevel(element), c.shown);
  }
  EXPECT_FALSE(hostdata::IsOnShownLevel(nullptr));
}

}  // namespace
