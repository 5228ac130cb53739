// The edges of closed loops in a plane, indexed by their ranges (loopedges.h).
#include "src/loopedges.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace hsa::geom {

namespace {

// The range of a segment in the plane: z is left out, as every question here reads x and y alone.
DRange3d PlanRange(const DPoint3d& a, const DPoint3d& b) {
  DRange3d r;
  r.low = DPoint3d{std::min(a.x, b.x), std::min(a.y, b.y), 0};
  r.high = DPoint3d{std::max(a.x, b.x), std::max(a.y, b.y), 0};
  return r;
}

double Cross(const DPoint3d& o, const DPoint3d& a, const DPoint3d& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The distance of p from the segment ab, in the plane.
double Distance(const DPoint3d& p, const DPoint3d& a, const DPoint3d& b) {
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}

// A tolerance to find candidates by ranges with: a pair within `tol` as a distance is computed (with
// its rounding) lies well within twice that as a difference of coordinates.
double Reach(double tol) { return 2 * std::fabs(tol); }

}  // namespace

LoopEdges::LoopEdges(std::vector<const Loop*> loops) : loops_(std::move(loops)), range_(DRange3d::Empty()) {
  size_t count = 0;
  for (const Loop* l : loops_) count += l->size();
  edges_.reserve(count);
  std::vector<DRange3d> ranges;
  ranges.reserve(count);
  for (size_t l = 0; l < loops_.size(); ++l)
    for (size_t i = 0; i < loops_[l]->size(); ++i) {
      edges_.push_back({l, i});
      ranges.push_back(PlanRange(Start(edges_.back()), End(edges_.back())));
      range_.Extend(ranges.back());
    }
  constexpr int kLeafEdges = 8;
  tree_.Build(ranges, kLeafEdges);
}

bool LoopEdges::Apart(double tol) const {
  bool apart = true;
  for (size_t i = 0; i < edges_.size() && apart; ++i) {
    const Edge& ei = edges_[i];
    const DPoint3d &ea = Start(ei), &eb = End(ei);
    const size_t count = loops_[ei.loop]->size();
    tree_.Query(PlanRange(ea, eb), Reach(tol), [&](int found) {
      const auto j = static_cast<size_t>(found);
      if (!apart || j <= i) return;  // each pair once, the earlier edge first
      const Edge& fj = edges_[j];
      const DPoint3d &fa = Start(fj), &fb = End(fj);
      const bool neighbours =
          ei.loop == fj.loop && (fj.index == ei.index + 1 || (ei.index == 0 && fj.index + 1 == count));
      if (neighbours) {
        // Sharing one corner, they must not fold back onto each other.
        const bool next = fj.index == ei.index + 1;
        const DPoint3d& corner = next ? eb : ea;
        const DPoint3d& p = next ? ea : eb;
        const DPoint3d& q = next ? fb : fa;
        if (Distance(p, fa, fb) <= tol || Distance(q, ea, eb) <= tol || corner.Distance(p) <= tol) apart = false;
        return;
      }
      const double d1 = Cross(ea, eb, fa), d2 = Cross(ea, eb, fb), d3 = Cross(fa, fb, ea), d4 = Cross(fa, fb, eb);
      if (((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)))
        apart = false;  // crossing
      else if (Distance(ea, fa, fb) <= tol || Distance(eb, fa, fb) <= tol || Distance(fa, ea, eb) <= tol ||
               Distance(fb, ea, eb) <= tol)
        apart = false;
    });
  }
  return apart;
}

int LoopEdges::Parity(double x, double y, size_t loop, double tol) const {
  // Parity2d walks the loop's edges backwards, from each point to the one before it: the same sums.
  DRange3d at;
  at.low = at.high = DPoint3d{x, y, 0};
  bool near = false;
  tree_.Query(at, Reach(tol), [&](int found) {
    const Edge& e = edges_[static_cast<size_t>(found)];
    if (near || e.loop != loop) return;
    const DPoint3d &a = End(e), &b = Start(e);
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    const double px = a.x + t * dx - x, py = a.y + t * dy - y;
    near = px * px + py * py <= tol * tol;
  });
  if (near) return 0;
  // The edges a ray from the point to +x crosses.
  DRange3d ray;
  ray.low = DPoint3d{x, y, 0};
  ray.high = DPoint3d{std::max(x, range_.high.x), y, 0};
  bool in = false;
  tree_.Query(ray, Reach(tol), [&](int found) {
    const Edge& e = edges_[static_cast<size_t>(found)];
    if (e.loop != loop) return;
    const DPoint3d &a = End(e), &b = Start(e);
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
  });
  return in ? 1 : -1;
}

bool LoopEdges::WellInside(double x, double y, double tol) const {
  const auto counted = [this](size_t loop) { return loop == 0 || loops_[loop]->size() >= 3; };
  DRange3d at;
  at.low = at.high = DPoint3d{x, y, 0};
  bool near = false;
  tree_.Query(at, Reach(tol), [&](int found) {
    const Edge& e = edges_[static_cast<size_t>(found)];
    if (near || !counted(e.loop)) return;
    const DPoint3d &a = End(e), &b = Start(e);
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    const double px = a.x + t * dx - x, py = a.y + t * dy - y;
    near = px * px + py * py <= tol * tol;
  });
  if (near) return false;
  // The loops whose edges a ray from the point to +x crosses, once per crossing: inside the first
  // an odd number of times, inside no other.
  std::vector<size_t> crossed;
  DRange3d ray;
  ray.low = DPoint3d{x, y, 0};
  ray.high = DPoint3d{std::max(x, range_.high.x), y, 0};
  tree_.Query(ray, Reach(tol), [&](int found) {
    const Edge& e = edges_[static_cast<size_t>(found)];
    if (!counted(e.loop)) return;
    const DPoint3d &a = End(e), &b = Start(e);
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) crossed.push_back(e.loop);
  });
  std::sort(crossed.begin(), crossed.end());
  bool inOuter = false;
  for (size_t i = 0; i < crossed.size();) {
    size_t j = i;
    while (j < crossed.size() && crossed[j] == crossed[i]) ++j;
    const bool odd = (j - i) % 2 == 1;
    if (crossed[i] == 0)
      inOuter = odd;
    else if (odd)
      return false;  // within a hole
    i = j;
  }
  return inOuter;
}

void LoopEdges::Crossings(double y, std::vector<double>& xs) const {
  xs.clear();
  if (range_.IsEmpty()) return;
  DRange3d line;
  line.low = DPoint3d{range_.low.x, y, 0};
  line.high = DPoint3d{range_.high.x, y, 0};
  tree_.Query(line, 0, [&](int found) {
    const Edge& e = edges_[static_cast<size_t>(found)];
    const DPoint3d &a = End(e), &b = Start(e);
    if ((a.y > y) != (b.y > y)) xs.push_back((b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x);
  });
  std::sort(xs.begin(), xs.end());
}

}  // namespace hsa::geom
