// The loops of a profile as a profile holds them: whiskers and holes of no area taken out, nothing
// else changed, and what is left told simple or not.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <velmora/geometry/ProfileLoops.h>

namespace {

// The same tolerance is used for whisker removal and for the simplicity checks.
constexpr double kTolerance = 1e-5;

// This is the shoelace sum, with wrap-around by modulo. The absolute value makes the result
// independent of the loop's direction.
double Area(const ProfileLoop& loop) {
  double twice = 0;
  for (size_t i = 0; i < loop.size(); ++i)
    twice += loop[i].x * loop[(i + 1) % loop.size()].y - loop[(i + 1) % loop.size()].x * loop[i].y;
  return std::fabs(twice) / 2;
}

TEST(ProfileLoops, WhiskersAndLoopsOfNoAreaAreTakenOutAndNothingElse) {
  // e is 1e-6, a tenth of the tolerance, so a corner moved by e counts as lying on the same spot
  // or line.
  const double e = kTolerance / 10;  // within the tolerance
  const struct {
    const char* what;
    ProfileLoop loop;
    size_t corners;
    double area;
  } cases[] = {
      {"a square", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, 4, 100},
      {"a corner twice in a row", {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, 4, 100},
      {"a whisker out of a side and back",
       {{0, 0, 0}, {5, 0, 0}, {5, -3, 0}, {5, e, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}},
       5,
       100},
      {"a whisker of three corners into the area and back over them",
       {{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {4.5, 5, 0}, {4, 2, 0}, {4, e, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}},
       5,
       100},
      {"a whisker back short of its foot",
       {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {3, 10, 0}, {3, 4, 0}, {3, 7, 0}, {3, 10 + e, 0}, {0, 10, 0}},
       5,
       100},
      {"a whisker where the loop starts",
       {{5, -3, 0}, {5, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}, {5, 0, 0}},
       5,
       100},
      {"a loop of a whisker alone", {{0, 0, 0}, {5, 0, 0}, {0, 0, 0}, {-3, 1, 0}, {0, 0, 0}}, 0, 0},
      {"the corners of an arc's chords out and back",
       {{7028.78, 700.25, 0}, {7127.38, 711.10, 0}, {7171.61, 716.03, 0}, {7127.38, 711.10, 0}},
       0,
       0},
      {"a sliver narrower than the tolerance", {{0, 0, 0}, {1000, 0, 0}, {1000, e, 0}, {0, e, 0}}, 0, 0},
      {"a sliver wider than the tolerance", {{0, 0, 0}, {1000, 0, 0}, {1000, 0.001, 0}, {0, 0.001, 0}}, 4, 1},
      {"a spike a thousandth wide, which bounds an area",
       {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {5.001, 10, 0}, {5.0005, 1000, 0}, {5, 10, 0}, {0, 10, 0}},
       7,
       100 + 0.001 * 990 / 2},
  };
  // Each case checks the number of corners left and the area. "a spike a thousandth wide" is kept:
  // its triangle has a 0.001 base and 990 height (1000 minus 10), adding 0.495 to the square's
  // 100. The 0.001-wide sliver keeps 1000 × 0.001 = 1, while the e-wide sliver and the
  // out-and-back arc chords leave nothing.
  for (const auto& c : cases) {
    const ProfileLoop out = ProfileLoop_WithoutWhiskers(c.loop, kTolerance);
    EXPECT_EQ(out.size(), c.corners) << c.what;
    EXPECT_NEAR(Area(out), c.area, 1e-6) << c.what;
    // Every corner left is one of the loop's.
    for (const DPoint3d& p : out) {
      bool found = false;
      for (const DPoint3d& q : c.loop) found = found || (p.x == q.x && p.y == q.y);
      EXPECT_TRUE(found) << c.what << ": (" << p.x << ", " << p.y << ")";
    }
  }
}

// "simple" requires that no edges cross, touch at a corner or overlap, that each hole lies inside
// the outline and in no other hole, and that a hole has more than two corners. Each false case
// breaks one of these rules.
TEST(ProfileLoops, SimpleWhereNoEdgeMeetsAnotherAndEveryHoleIsWithinTheOutlineAlone) {
  const ProfileLoop square = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  const ProfileLoop small = {{2, 2, 0}, {2, 4, 0}, {4, 4, 0}, {4, 2, 0}};
  const struct {
    const char* what;
    ProfileLoop outer;
    std::vector<ProfileLoop> holes;
    bool simple;
  } cases[] = {
      {"a square", square, {}, true},
      {"a square with a hole", square, {small}, true},
      {"two holes apart", square, {small, {{6, 6, 0}, {6, 8, 0}, {8, 8, 0}, {8, 6, 0}}}, true},
      {"an outline crossing itself", {{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}}, {}, false},
      {"an outline touching itself at a corner",
       {{0, 0, 0}, {5, 0, 0}, {5, 5, 0}, {10, 5, 0}, {10, 10, 0}, {5, 10, 0}, {5, 5, 0}, {0, 5, 0}},
       {},
       false},
      {"an outline running along itself", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {10, 5, 0}, {0, 5, 0}}, {}, false},
      {"a hole touching the outline", square, {{{0, 2, 0}, {2, 4, 0}, {2, 2, 0}}}, false},
      {"a hole outside the outline", square, {{{12, 2, 0}, {12, 4, 0}, {14, 4, 0}}}, false},
      {"a hole within a hole", square, {{{1, 1, 0}, {1, 9, 0}, {9, 9, 0}, {9, 1, 0}}, small}, false},
      {"holes crossing", square, {small, {{3, 3, 0}, {3, 6, 0}, {6, 6, 0}, {6, 3, 0}}}, false},
      {"a hole of two corners", square, {{{2, 2, 0}, {4, 4, 0}}}, false},
  };
  // Each case is checked once against the same tolerance used for whisker removal.
  for (const auto& c : cases) EXPECT_EQ(ProfileLoops_AreSimple(c.outer, c.holes, kTolerance), c.simple) << c.what;
}

}  // namespace
