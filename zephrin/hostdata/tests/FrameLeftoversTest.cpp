#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <hostdata/FrameLeftovers.h>
#include <hsa/core/elementtypes.h>
#include <hsa/core/model.h>
#include <hsa/testhost.h>

#include "DesignFixture.h"

namespace {

using hostdata::LeftoverRule;

// Element 1: a cell of a cone and a line; 2: a solid; 3: a square shape.
constexpr const char* kDesign = R"({"format": "hsa-design/1", "models": [{"name": "m", "units": {"master": 2075,
  "storage": 2075, "uorPerStorage": 10000}, "elements": [
  {"id": 301, "pos": 1, "type": 2, "level": 1, "components": [
    {"type": 23, "base": [0, 0, 0], "top": [2000, 0, 0], "baseRadius": 25, "topRadius": 25},
    {"type": 3, "vertices": [[0, 0, 0], [1000, 0, 0]]}]},
  {"id": 302, "pos": 2, "type": 19, "level": 1, "profile": {"type": 6, "vertices": [[0, 0, 0], [1000, 0, 0],
    [1000, 1000, 0], [0, 1000, 0]]}, "extrude": [0, 0, 500]},
  {"id": 303, "pos": 3, "type": 6, "level": 1, "vertices": [[0, 0, 0], [300, 0, 0], [300, 300, 0], [0, 300, 0]]}]}]})";

// The chain's types, each cell followed by its components' types.
std::vector<int> Types(const KCElementDescr* chain) {
  std::vector<int> types;
  for (const KCElementDescr* e = chain; e; e = e->next) {
    types.push_back(e->el.type);
    for (const KCElementDescr* part = e->components; part; part = part->next) types.push_back(part->el.type);
  }
  return types;
}

class FrameLeftovers : public hostdata::testing::DesignFixture {
 protected:
  FrameLeftovers() : DesignFixture(kDesign) {}

  // The elements at the positions, chained in that order.
  KCElementDescr* Chain(const std::vector<uint32_t>& positions) {
    KCElementDescr* first = nullptr;
    KCElementDescr** link = &first;
    for (const uint32_t position : positions) {
      EXPECT_EQ(hsaElmdscr_read(link, position, hsaModelRef_getActive()), 0);
      if (*link) link = &(*link)->next;
    }
    return first;
  }
};

// Body elements leave the chain as bodies, plain shapes only where the rule takes them; a cell is
// walked into, and a line stays wherever it is.
TEST_F(FrameLeftovers, BodyElementsLeaveTheChainAsBodies) {
  const LeftoverRule solids{.shapes = false, .withoutBody = LeftoverRule::kFacets, .tolerance = 1.0};
  const LeftoverRule sheets{.shapes = true, .withoutBody = LeftoverRule::kOutline, .tolerance = 1.0};
  const struct {
    const char* what;
    std::vector<uint32_t> chain;
    const LeftoverRule& rule;
    int bodies;
    std::vector<int> left;
  } cases[] = {
      {"cell, solid, shape", {1, 2, 3}, solids, 2, {HSA_CELL_HEADER_ELM, HSA_LINE_ELM, HSA_SHAPE_ELM}},
      {"cell, solid, shape, shapes taken", {1, 2, 3}, sheets, 3, {HSA_CELL_HEADER_ELM, HSA_LINE_ELM}},
      {"shape first", {3, 2}, solids, 1, {HSA_SHAPE_ELM}},
      {"shape first, shapes taken", {3, 2}, sheets, 2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KCElementDescr* chain = Chain(c.chain);
    vnbreplist* bodies = nullptr;
    hostdata::ConvertLeftovers(bodies, chain, hsaModelRef_getActive(), c.rule);
    EXPECT_EQ(bodies ? hsaVNBrepList_getCount(bodies) : 0, c.bodies);
    EXPECT_EQ(Types(chain), c.left);
    hsaVNBrepList_free(&bodies);
    hsaElmdscr_freeAll(&chain);
  }
}

// Bodies are appended to what the list holds.
TEST_F(FrameLeftovers, BodiesAreAppended) {
  KCElementDescr* chain = Chain({2});
  vnbreplist* bodies = nullptr;
  const DRange3d box{{0, 0, 0}, {100, 100, 100}};
  ASSERT_EQ(hsaVNBrepList_constructSlab(&bodies, &box), 0);
  hostdata::ConvertLeftovers(bodies, chain, hsaModelRef_getActive(), LeftoverRule{});
  EXPECT_EQ(hsaVNBrepList_getCount(bodies), 2);
  EXPECT_EQ(chain, nullptr);
  hsaVNBrepList_free(&bodies);
}

}  // namespace
