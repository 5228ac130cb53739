#pragma once
// Static bounding-volume tree over ranges: median splits on the longest axis, at most `leafSize`
// items per leaf. Queries visit only subtrees whose range meets the query.
#include <hsa/geomtypes.h>

#include <algorithm>
#include <vector>

namespace hsa::geom {

class RangeTree {
 public:
  void Build(const std::vector<DRange3d>& ranges, int leafSize) {
    ranges_ = ranges;
    leafSize_ = std::max(1, leafSize);
    nodes_.clear();
    items_.resize(ranges.size());
    for (size_t i = 0; i < items_.size(); ++i) items_[i] = static_cast<int>(i);
    if (!items_.empty()) Split(0, static_cast<int>(items_.size()));
  }
  bool Empty() const { return nodes_.empty(); }
  int Depth() const { return depth_; }
  // Calls f(item) for every item whose range meets q within tol.
  template <class F>
  void Query(const DRange3d& q, double tol, F&& f) const {
    if (nodes_.empty()) return;
    // Each level down leaves at most one node waiting, and median splits of an int count make at most
    // 32 levels: the stack needs no allocation, as queries come one per item asked about.
    int stack[64];
    int size = 0;
    stack[size++] = 0;
    while (size > 0) {
      const Node& n = nodes_[stack[--size]];
      if (!Meets(n.range, q, tol)) continue;
      if (n.left < 0) {
        for (int i = n.first; i < n.first + n.count; ++i)
          if (Meets(ranges_[items_[i]], q, tol)) f(items_[i]);
      } else {
        stack[size++] = n.left;
        stack[size++] = n.right;
      }
    }
  }
  static bool Meets(const DRange3d& a, const DRange3d& b, double tol) {
    return a.low.x <= b.high.x + tol && b.low.x <= a.high.x + tol && a.low.y <= b.high.y + tol &&
           b.low.y <= a.high.y + tol && a.low.z <= b.high.z + tol && b.low.z <= a.high.z + tol;
  }

 private:
  struct Node {
    DRange3d range;
    int left = -1, right = -1, first = 0, count = 0;
  };
  int Split(int first, int count, int level = 1) {
    depth_ = std::max(depth_, level);
    const int index = static_cast<int>(nodes_.size());
    nodes_.push_back(Node{});
    DRange3d r = DRange3d::Empty();
    for (int i = first; i < first + count; ++i) r.Extend(ranges_[items_[i]]);
    nodes_[index].range = r;
    if (count <= leafSize_) {
      nodes_[index].first = first;
      nodes_[index].count = count;
      return index;
    }
    const double dx = r.high.x - r.low.x, dy = r.high.y - r.low.y, dz = r.high.z - r.low.z;
    const int axis = dx >= dy && dx >= dz ? 0 : dy >= dz ? 1 : 2;
    auto centre = [&](int item) {
      const DRange3d& q = ranges_[item];
      return axis == 0 ? q.low.x + q.high.x : axis == 1 ? q.low.y + q.high.y : q.low.z + q.high.z;
    };
    const int half = count / 2;
    std::nth_element(items_.begin() + first, items_.begin() + first + half, items_.begin() + first + count,
                     [&](int a, int b) { return centre(a) < centre(b) || (centre(a) == centre(b) && a < b); });
    const int left = Split(first, half, level + 1);
    const int right = Split(first + half, count - half, level + 1);
    nodes_[index].left = left;
    nodes_[index].right = right;
    return index;
  }
  std::vector<DRange3d> ranges_;
  std::vector<int> items_;
  std::vector<Node> nodes_;
  int leafSize_ = 8;
  int depth_ = 0;
};

}  // namespace hsa::geom
