/*
 * Checks that PathConnectionOfJoint maps every joint code from -2 through 18 to the expected pair
 * of path ends, one for the related wall and one for the relating wall.
 */
#include <gtest/gtest.h>

#include <hostdata/PathConnections.h>

namespace {

using hostdata::PathEnd;

// Every joint code, and the crossing for codes the host does not list.
TEST(PathConnections, EachJointCodeGivesTheEndsOfBothWalls) {
  // One-letter shorthands keep the 21-row table readable; in it only codes -1 and 17 give N at
  // both ends.
  constexpr PathEnd P = PathEnd::kAtPath, S = PathEnd::kAtStart, E = PathEnd::kAtEnd, N = PathEnd::kNotDefined;
  const struct {
    int code;
    PathEnd related, relating;
  } cases[] = {{-2, P, P}, {-1, N, N}, {0, S, P},  {1, S, P},  {2, E, P},  {3, E, P},  {4, P, S},
               {5, P, S},  {6, P, E},  {7, P, E},  {8, S, S},  {9, S, E},  {10, E, S}, {11, E, E},
               {12, P, P}, {13, S, S}, {14, S, E}, {15, E, S}, {16, E, E}, {17, N, N}, {18, P, P}};
  for (const auto& c : cases) {
    const hostdata::PathConnection connection = hostdata::PathConnectionOfJoint(c.code);
    EXPECT_EQ(connection.related, c.related) << "code " << c.code;
    // Both ends are checked separately, and each failure message names the code, so a mismatch
    // shows both the row and the wall that is wrong.
    EXPECT_EQ(connection.relating, c.relating) << "code " << c.code;
  }
}

}  // namespace
