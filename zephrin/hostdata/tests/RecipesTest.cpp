/*
 * Checks the four floor-kind predicates against a table in which each row gives one floor kind and
 * the answer every predicate should return for it.
 */
#include <gtest/gtest.h>

#include <hostdata/Recipes.h>

namespace {

// The floor kinds of the host's form recipes that the rules of both engines tell apart.
TEST(Recipes, EachFloorKindFallsIntoItsRules) {
  // In the table only 72 and 73 are free-form; 50 and 66 hold cavities and are compound; 51 is
  // compound without cavities; 49 and 68 keep a layer; 1, 56 and 67 are false throughout.
  const struct {
    int floorKind;
    bool freeForm, cavities, compoundWall, keptLayer;
  } cases[] = {
      {1, false, false, false, false},  {49, false, false, false, true},  {50, false, true, true, false},
      {51, false, false, true, false},  {56, false, false, false, false}, {66, false, true, true, false},
      {67, false, false, false, false}, {68, false, false, false, true},  {72, true, false, false, false},
      {73, true, false, false, false},
  };
  // Each failure message includes the kind, which names the failing row.
  for (const auto& c : cases) {
    EXPECT_EQ(hostdata::IsFreeFormFloor(c.floorKind), c.freeForm) << c.floorKind;
    EXPECT_EQ(hostdata::HoldsAirCavities(c.floorKind), c.cavities) << c.floorKind;
    EXPECT_EQ(hostdata::IsCompoundWallFloor(c.floorKind), c.compoundWall) << c.floorKind;
    EXPECT_EQ(hostdata::IsKeptWallLayerFloor(c.floorKind), c.keptLayer) << c.floorKind;
  }
}

}  // namespace
