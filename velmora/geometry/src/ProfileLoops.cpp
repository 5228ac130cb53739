#include <velmora/geometry/ProfileLoops.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

double Distance(const DPoint3d& a, const DPoint3d& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// The edge b to c turns back along a to b: c lies within the tolerance of that edge's line, behind b.
bool TurnsBack(const DPoint3d& a, const DPoint3d& b, const DPoint3d& c, double tolerance) {
  const double abx = b.x - a.x, aby = b.y - a.y, bcx = c.x - b.x, bcy = c.y - b.y;
  const double length = std::hypot(abx, aby);
  return abx * bcx + aby * bcy < 0 && std::fabs(abx * bcy - aby * bcx) <= tolerance * length;
}

double TwiceArea(const ProfileLoop& loop) {
  double twice = 0;
  for (size_t i = 0; i < loop.size(); ++i) {
    const DPoint3d& a = loop[i];
    const DPoint3d& b = loop[(i + 1) % loop.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return twice;
}

double Perimeter(const ProfileLoop& loop) {
  double length = 0;
  for (size_t i = 0; i < loop.size(); ++i) length += Distance(loop[i], loop[(i + 1) % loop.size()]);
  return length;
}

double PointToSegment(const DPoint3d& p, const DPoint3d& a, const DPoint3d& b) {
  const double dx = b.x - a.x, dy = b.y - a.y, length = dx * dx + dy * dy;
  const double t = length > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length, 0.0, 1.0) : 0.0;
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

double Side(const DPoint3d& a, const DPoint3d& b, const DPoint3d& p) {
  return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

bool SegmentsWithin(const DPoint3d& a, const DPoint3d& b, const DPoint3d& c, const DPoint3d& d, double tolerance) {
  const double s1 = Side(a, b, c), s2 = Side(a, b, d), s3 = Side(c, d, a), s4 = Side(c, d, b);
  if (((s1 < 0 && s2 > 0) || (s1 > 0 && s2 < 0)) && ((s3 < 0 && s4 > 0) || (s3 > 0 && s4 < 0))) return true;
  return std::min({PointToSegment(a, c, d), PointToSegment(b, c, d), PointToSegment(c, a, b),
                   PointToSegment(d, a, b)}) <= tolerance;
}

// The point lies within the loop (crossing count of a ray along x).
bool Inside(const DPoint3d& p, const ProfileLoop& loop) {
  bool inside = false;
  for (size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
    const DPoint3d &a = loop[i], &b = loop[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
  }
  return inside;
}

}  // namespace

ProfileLoop ProfileLoop_WithoutWhiskers(const ProfileLoop& loop, double tolerance) {
  ProfileLoop out;
  out.reserve(loop.size());
  // The corner before the last goes while the last turns back along the edge to it; the last goes
  // too where it lands on the corner before.
  const auto settle = [&] {
    while (out.size() >= 3 && TurnsBack(out[out.size() - 3], out[out.size() - 2], out.back(), tolerance)) {
      out.erase(out.end() - 2);
      if (Distance(out[out.size() - 2], out.back()) <= tolerance) out.pop_back();
    }
  };
  for (const DPoint3d& p : loop) {
    if (!out.empty() && Distance(out.back(), p) <= tolerance) continue;
    out.push_back(p);
    settle();
  }
  // Where the loop closes: its end on its start, and a turn back at either.
  while (out.size() >= 3) {
    const size_t n = out.size();
    if (Distance(out[n - 1], out[0]) <= tolerance)
      out.pop_back();
    else if (TurnsBack(out[n - 2], out[n - 1], out[0], tolerance))
      out.pop_back();
    else if (TurnsBack(out[n - 1], out[0], out[1], tolerance))
      out.erase(out.begin());
    else
      break;
  }
  if (out.size() < 3 || std::fabs(TwiceArea(out)) <= tolerance * Perimeter(out)) out.clear();
  return out;
}

bool ProfileLoops_AreSimple(const ProfileLoop& outer, const std::vector<ProfileLoop>& holes, double tolerance) {
  if (outer.size() < 3) return false;
  struct Edge {
    const DPoint3d *a, *b;
    size_t loop, index, count;
    double low, high;  // along x, widened by the tolerance
  };
  std::vector<Edge> edges;
  const auto add = [&](const ProfileLoop& loop, size_t k) {
    for (size_t i = 0; i < loop.size(); ++i) {
      const DPoint3d *a = &loop[i], *b = &loop[(i + 1) % loop.size()];
      edges.push_back({a, b, k, i, loop.size(), std::min(a->x, b->x) - tolerance, std::max(a->x, b->x) + tolerance});
    }
  };
  add(outer, 0);
  for (size_t k = 0; k < holes.size(); ++k) {
    if (holes[k].size() < 3) return false;
    add(holes[k], k + 1);
  }
  // Edges in order along x: an edge meets only those that start before it ends.
  std::vector<size_t> order(edges.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t i, size_t j) { return edges[i].low < edges[j].low; });
  for (size_t i = 0; i < order.size(); ++i) {
    const Edge& u = edges[order[i]];
    const double uLow = std::min(u.a->y, u.b->y) - tolerance, uHigh = std::max(u.a->y, u.b->y) + tolerance;
    for (size_t j = i + 1; j < order.size() && edges[order[j]].low <= u.high; ++j) {
      const Edge& v = edges[order[j]];
      if (std::max(v.a->y, v.b->y) < uLow || std::min(v.a->y, v.b->y) > uHigh) continue;
      if (u.loop == v.loop) {
        const size_t lo = std::min(u.index, v.index), hi = std::max(u.index, v.index);
        if (hi == lo + 1 || (lo == 0 && hi + 1 == u.count)) continue;  // they follow one another
      }
      if (SegmentsWithin(*u.a, *u.b, *v.a, *v.b, tolerance)) return false;
    }
  }
  // No edge meets another: a hole lies wholly inside or outside each other loop.
  for (size_t k = 0; k < holes.size(); ++k) {
    if (!Inside(holes[k].front(), outer)) return false;
    for (size_t m = 0; m < holes.size(); ++m)
      if (m != k && Inside(holes[k].front(), holes[m])) return false;
  }
  return true;
}
