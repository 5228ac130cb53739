#pragma once
// Private: the edges of closed loops in a plane (x and y read, z ignored), indexed by their ranges,
// so that what is asked of every edge of a profile (whether its loops are simple and apart, where a
// point lies against one of them, where a line crosses them) visits the edges near the question
// alone: a profile of many round holes has thousands of edges.
#include <cstddef>
#include <vector>

#include "core/polygon.h"
#include "topo/rangetree.h"

namespace hsa::geom {

class LoopEdges {
 public:
  // The loops are read where they are: they must outlive the index.
  explicit LoopEdges(std::vector<const Loop*> loops);

  // Whether the loops are simple and apart: no edge comes within `tol` of another but of its
  // neighbours in its loop at their shared corner, and those do not fold back onto each other.
  bool Apart(double tol) const;

  // Parity2d(x, y, loop `loop`, tol), answered alike: 0 within `tol` of its boundary, else > 0
  // inside and < 0 outside.
  int Parity(double x, double y, size_t loop, double tol) const;

  // The x at which the edges of all loops cross the line at height y (those Parity counts for a
  // point on it), in increasing order: between the first and the second the line runs inside.
  void Crossings(double y, std::vector<double>& xs) const;

  // Whether the point lies well inside the region of the loops, the first of them its outer bound
  // and the others holes in it: Parity(x, y, 0, tol) > 0 and Parity(x, y, k, tol) < 0 for every
  // other loop k of three points or more, answered alike.
  bool WellInside(double x, double y, double tol) const;

  // Points inside the loops (even-odd over them all, z = 0), at most `most`, given to `f` until it
  // answers true; whether it did. On lines across the range at its middle height, then at its
  // quarters, eighths and so on: the middle of each run inside, then the points half way from
  // there to the run's ends.
  template <class F>
  bool ScanInside(size_t most, F&& f) const {
    constexpr int kLevels = 6;  // 63 lines at most
    std::vector<double> xs;
    size_t given = 0;
    for (int level = 0; level < kLevels; ++level) {
      const size_t lines = size_t{1} << level;
      for (size_t k = 0; k < lines; ++k) {
        const double y = range_.low.y + (range_.high.y - range_.low.y) * static_cast<double>(2 * k + 1) /
                                            static_cast<double>(2 * lines);
        Crossings(y, xs);
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
          for (const double at : {0.5, 0.25, 0.75}) {
            if (given++ == most) return false;
            if (f(DPoint3d{xs[i] + (xs[i + 1] - xs[i]) * at, y, 0})) return true;
          }
      }
    }
    return false;
  }

 private:
  struct Edge {
    size_t loop, index;  // the edge runs from point `index` of its loop to the next
  };
  const DPoint3d& Start(const Edge& e) const { return (*loops_[e.loop])[e.index]; }
  const DPoint3d& End(const Edge& e) const {
    const Loop& l = *loops_[e.loop];
    return l[e.index + 1 == l.size() ? 0 : e.index + 1];
  }

  std::vector<const Loop*> loops_;
  std::vector<Edge> edges_;
  RangeTree tree_;
  DRange3d range_;
};

}  // namespace hsa::geom
