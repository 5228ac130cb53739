#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/polygon.h"
#include "src/loopedges.h"

namespace {

using hsa::geom::Loop;
using hsa::geom::LoopEdges;

Loop Rect(double x0, double y0, double x1, double y1) { return {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}}; }

// `n` points on a circle, clockwise as a hole runs.
Loop Circle(double cx, double cy, double r, int n) {
  Loop l;
  for (int i = 0; i < n; ++i) {
    const double a = -2 * std::numbers::pi * i / n;
    l.push_back({cx + r * std::cos(a), cy + r * std::sin(a), 0});
  }
  return l;
}

// A plate of 3400 x 1800 and `count` round holes of radius 60 and `points` points, in rows of ten
// 200 apart from (200, 200).
std::vector<Loop> Plate(int count, int points) {
  std::vector<Loop> loops{Rect(0, 0, 3400, 1800)};
  for (int k = 0; k < count; ++k) loops.push_back(Circle(200.0 * (1 + k % 10), 200.0 * (1 + k / 10), 60, points));
  return loops;
}

std::vector<const Loop*> Pointers(const std::vector<Loop>& loops) {
  std::vector<const Loop*> out;
  for (const Loop& l : loops) out.push_back(&l);
  return out;
}

// Loops are apart where no edge comes within the tolerance of another but its neighbours at their
// shared corner, and no two neighbours fold back onto each other: a pair that is not is found among
// thousands of edges.
TEST(LoopEdges, LoopsApartOrNot) {
  constexpr double kTol = 0.01;
  const auto with = [](std::vector<Loop> loops, Loop more) {
    loops.push_back(std::move(more));
    return loops;
  };
  const std::vector<Loop> plate = Plate(40, 360);
  struct Case {
    const char* name;
    std::vector<Loop> loops;
    bool apart;
  };
  const Case cases[] = {
      {"plate of 40 round holes", plate, true},
      {"hole in a hole", with(plate, Circle(200, 200, 30, 360)), true},
      {"a hole touching the last round hole", with(plate, Circle(2000, 920, 60, 360)), false},
      {"a hole within the tolerance of the last round hole", with(plate, Circle(2000, 880 + kTol / 2, 20, 360)), false},
      {"a hole just beyond the tolerance of the last round hole", with(plate, Circle(2000, 880 + 2 * kTol, 20, 360)),
       true},
      {"a hole crossing two round holes", with(plate, Circle(300, 200, 60, 360)), false},
      {"a hole crossing the outer loop", with(plate, Circle(3400, 900, 60, 360)), false},
      {"a hole within the tolerance of the outer loop", with(plate, Rect(3000, 1000, 3400 - kTol / 2, 1200)), false},
      {"bow tie", {{{0, 0, 0}, {100, 100, 0}, {100, 0, 0}, {0, 100, 0}}}, false},
      {"a corner folding back", {{{0, 0, 0}, {100, 0, 0}, {50, 0, 0}, {50, 100, 0}}}, false},
      {"a repeated corner", {{{0, 0, 0}, {100, 0, 0}, {100, 0, 0}, {100, 100, 0}}}, false},
      {"a plain rectangle", {Rect(0, 0, 100, 50)}, true},
  };
  for (const Case& c : cases) {
    const LoopEdges edges(Pointers(c.loops));
    EXPECT_EQ(edges.Apart(kTol), c.apart) << c.name;
  }
}

// Where a point lies against one loop, and whether it lies well inside the region of an outer loop
// and its holes, answer as the loops' own point-in-polygon test does: on vertices and edges, within
// the tolerance of them and clear of them, for loops of any size (a hole of two points counts for
// no region).
TEST(LoopEdges, WhereAPointLiesAsEachLoopAnswers) {
  const std::vector<Loop> loops{{{0, 0, 0}, {60, 0, 0}, {60, 20, 0}, {30, 20, 0}, {30, 40, 0}, {0, 40, 0}},
                                Rect(10, 10, 20, 30),
                                Circle(45, 10, 6, 24),
                                {{5, 5, 0}, {8, 5, 0}},
                                Rect(12, 12, 18, 18)};
  const LoopEdges edges(Pointers(loops));
  int inside = 0;
  for (const double tol : {1e-9, 0.5, 3.0})
    for (int i = -4; i <= 128; ++i)
      for (int j = -4; j <= 88; ++j) {
        const double x = i * 0.5, y = j * 0.5;
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y) + " within " + std::to_string(tol));
        bool well = true;
        for (size_t k = 0; k < loops.size(); ++k) {
          const int parity = hsa::geom::Parity2d(x, y, loops[k], tol);
          ASSERT_EQ(edges.Parity(x, y, k, tol), parity) << "loop " << k;
          if (k == 0 ? parity <= 0 : loops[k].size() >= 3 && parity >= 0) well = false;
        }
        ASSERT_EQ(edges.WellInside(x, y, tol), well);
        inside += well;
      }
  EXPECT_GT(inside, 1000);
}

// Points tried across a profile lie inside it, the middle of its middle line's first run first,
// at most as many as asked for, given until one is taken.
TEST(LoopEdges, PointsAcrossAProfileLieInsideIt) {
  const std::vector<Loop> plate = Plate(40, 360);
  const LoopEdges edges(Pointers(plate));
  std::vector<DPoint3d> given;
  EXPECT_FALSE(edges.ScanInside(256, [&](const DPoint3d& p) {
    given.push_back(p);
    return false;
  }));
  ASSERT_EQ(given.size(), 256u);
  for (const DPoint3d& p : given) {
    EXPECT_GT(hsa::geom::Parity2d(p.x, p.y, plate[0], 1e-9), 0) << p.x << ", " << p.y;
    for (size_t k = 1; k < plate.size(); ++k) EXPECT_LT(hsa::geom::Parity2d(p.x, p.y, plate[k], 1e-9), 0) << k;
  }
  // The middle line (y = 900) meets no hole: one run across the plate, its middle, then its quarters.
  EXPECT_DOUBLE_EQ(given[0].x, 1700);
  EXPECT_DOUBLE_EQ(given[0].y, 900);
  EXPECT_DOUBLE_EQ(given[1].x, 850);
  EXPECT_DOUBLE_EQ(given[2].x, 2550);
  // Then a quarter up (y = 450), through the second row of holes: the middle of the run before the first.
  EXPECT_DOUBLE_EQ(given[3].y, 450);
  EXPECT_NEAR(given[3].x, (200 - std::sqrt(60.0 * 60 - 50 * 50)) / 2, 0.01);
  size_t calls = 0;
  EXPECT_TRUE(edges.ScanInside(256, [&](const DPoint3d&) { return ++calls == 5; }));
  EXPECT_EQ(calls, 5u);
  calls = 0;
  EXPECT_FALSE(edges.ScanInside(3, [&](const DPoint3d&) { return ++calls > 3; }));
  EXPECT_EQ(calls, 3u);
  // A region of no area gives nothing.
  const std::vector<Loop> flat{{{0, 0, 0}, {100, 0, 0}}};
  EXPECT_FALSE(LoopEdges(Pointers(flat)).ScanInside(256, [](const DPoint3d&) { return true; }));
}

}  // namespace
