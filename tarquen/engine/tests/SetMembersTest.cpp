// SetMembers adds to a set of instances as AddIfAbsent does, whoever else changed the set.
#include <vector>

#include "engine/SetMembers.h"
#include "ifc2x3/IfcRelContainedInSpatialStructure.h"
#include "ifc2x3/IfcWall.h"
#include "testing/ModelFixture.h"

using tarquen::testing::ModelFixture;

namespace {

class SetMembersTest : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    if (!IsSkipped()) OpenForWrite("setmembers");
  }
};

std::vector<RoseObject*> Members(RoseAggregate* set) {
  std::vector<RoseObject*> out;
  for (size_t i = 0; i < set->Size(); ++i) out.push_back(set->GetObject(i));
  return out;
}

}  // namespace

// Walls are created once and shared by all cases; only the relation and the SetMembers object are
// new in each case.
TEST_F(SetMembersTest, EachInstanceOnceWhateverElseChangedTheSet) {
  RoseObject* w[4];
  for (RoseObject*& wall : w) wall = ifc2x3::IfcWall::Create(Design());
  // kMembers adds through the SetMembers object under test, while kAppend and kRemove change the
  // aggregate directly, behind its back.
  enum Hand { kMembers, kAppend, kRemove };
  struct Step {
    Hand hand;
    int wall;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<int> expected;
  } cases[] = {
      {"added again: once", {{kMembers, 0}, {kMembers, 1}, {kMembers, 0}, {kMembers, 1}}, {0, 1}},
      {"appended by another hand, then added", {{kMembers, 0}, {kAppend, 1}, {kMembers, 1}, {kMembers, 2}}, {0, 1, 2}},
      {"removed by another hand, then added", {{kMembers, 0}, {kMembers, 1}, {kRemove, 0}, {kMembers, 0}}, {1, 0}},
      {"removed and another appended (same size)",
       {{kMembers, 0}, {kMembers, 1}, {kRemove, 0}, {kAppend, 2}, {kMembers, 2}, {kMembers, 0}},
       {1, 2, 0}},
      {"the last removed and added back by another hand",
       {{kMembers, 0}, {kMembers, 1}, {kRemove, 1}, {kMembers, 1}},
       {0, 1}},
  };
  // A fresh relation and a fresh SetMembers per case, so no membership carries over from an
  // earlier case.
  for (const Case& c : cases) {
    auto* relation = ifc2x3::IfcRelContainedInSpatialStructure::Create(Design());
    RoseAggregate* set = relation->init_RelatedElements().get();
    SetMembers members;
    for (const Step& s : c.steps) {
      if (s.hand == kMembers) {
        // Add answers 1 even when the wall is already present; only the final member list shows
        // that nothing was appended twice.
        EXPECT_EQ(members.Add(set, w[s.wall]), 1) << c.what;
      } else if (s.hand == kAppend) {
        set->AppendObject(w[s.wall]);
      } else {
        set->RemoveObject(w[s.wall]);
      }
    }
    // Expected order follows the aggregate. For "removed and another appended": walls 0 and 1 are
    // added, 0 is removed, 2 is appended directly, giving [1,2]; adding 2 leaves it, and adding 0
    // puts it last, giving [1,2,0].
    std::vector<RoseObject*> expected;
    for (int i : c.expected) expected.push_back(w[i]);
    EXPECT_EQ(Members(set), expected) << c.what;
  }
}
