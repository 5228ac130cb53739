#include "src/orthobody.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <string>
#include <unordered_map>

#include <hsa/core/internal/state.h>
#include <hsa/framework/bodycache.h>

#include "src/brepimpl.h"

namespace hsa::geom {
namespace {

double Get(const DRange3d& r, int axis, bool high) {
  const DPoint3d& p = high ? r.high : r.low;
  return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

double& At(DRange3d& r, int axis, bool high) {
  DPoint3d& p = high ? r.high : r.low;
  return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

// The cuts clamped to the box, their sides within the tolerance of the box's faces, or of one
// another, moved onto them (the box's face kept), and those then no thicker than the tolerance left
// out. A cut made flush with a face keeps its own rounding: a clip whose outline meets a wall's top
// falls short of it by a last bit once the wall stands at another height, and would leave a sliver
// of the box, no thicker than that bit, that encloses nothing.
std::vector<DRange3d> ClampedCuts(const DRange3d& box, const std::vector<DRange3d>& cuts, double tol) {
  std::vector<DRange3d> clamped;
  clamped.reserve(cuts.size());
  for (const DRange3d& c : cuts) {
    DRange3d k = c;
    k.low = {std::max(c.low.x, box.low.x), std::max(c.low.y, box.low.y), std::max(c.low.z, box.low.z)};
    k.high = {std::min(c.high.x, box.high.x), std::min(c.high.y, box.high.y), std::min(c.high.z, box.high.z)};
    if (k.high.x > k.low.x && k.high.y > k.low.y && k.high.z > k.low.z) clamped.push_back(k);  // else it misses
  }
  std::vector<std::pair<double, bool>> sides;  // a side's value, and whether it is the box's
  for (int k = 0; k < 3; ++k) {
    sides = {{Get(box, k, false), true}, {Get(box, k, true), true}};
    for (const DRange3d& c : clamped) sides.insert(sides.end(), {{Get(c, k, false), false}, {Get(c, k, true), false}});
    std::sort(sides.begin(), sides.end());
    // Runs of sides each within the tolerance of the run's first, as the planes of the faces are
    // merged; each side takes the run's box face where it holds one, else the run's first.
    for (size_t first = 0; first < sides.size();) {
      size_t end = first + 1;
      while (end < sides.size() && sides[end].first - sides[first].first <= tol) ++end;
      double onto = sides[first].first;
      for (size_t i = first; i < end; ++i)
        if (sides[i].second) onto = sides[i].first;
      for (DRange3d& c : clamped)
        for (const bool high : {false, true})
          if (double& v = At(c, k, high); v >= sides[first].first && v <= sides[end - 1].first) v = onto;
      first = end;
    }
  }
  std::erase_if(clamped, [tol](const DRange3d& k) {
    return !(k.high.x - k.low.x > tol && k.high.y - k.low.y > tol && k.high.z - k.low.z > tol);
  });
  return clamped;
}

// One face in the local frame as the 2D booleans give it: on the plane k = c, facing dir. Its
// points are kept in local coordinates, so each wall of the shape only transforms them.
struct LocalFace {
  int k = 0, dir = 0;  // k 3: a vertical face along none of the axes, facing `normal`
  Loop outer;
  std::vector<Loop> holes;
  DVec3d normal{};
};
// A vertex of a local face: its loop (0 the outer, h + 1 the hole h), its place in that loop, and
// the loop's number counted over all the faces' loops in order.
struct Corner {
  uint32_t face, loop, index, ordinal;
};
struct LocalFaces {
  std::vector<LocalFace> faces;
  // One pair of vertices per face after the first, joining two faces not joined before (a tree),
  // each pair with one vertex key in the local frame; empty when some face stays apart. Where
  // every pair keeps one key in the caller's frame too, the faces are one group there.
  std::vector<std::pair<Corner, Corner>> links;
  // The points of all the loops, each distinct one (by its bits) once, those on an outer loop
  // first (`outerPoints` of them), and each link's corners by their place here: a status measure
  // moves these alone.
  std::vector<DPoint3d> points;
  size_t outerPoints = 0;
  std::vector<std::pair<uint32_t, uint32_t>> linkPoints;
};

// The distinct points of the faces and the links' corners among them. Every point is met once,
// outer loops first, then the holes; sorted by bits, each takes the place of its first meeting.
void DistinctPoints(LocalFaces& local) {
  struct Met {
    std::array<uint64_t, 3> bits;
    uint32_t seq;  // the order met in
  };
  std::vector<Met> met;
  std::vector<const DPoint3d*> points;  // by seq
  std::vector<uint32_t> loopStart;      // by the loop's number: the seq of its first point
  size_t outerMet = 0, total = 0;
  for (const LocalFace& f : local.faces) {
    total += f.outer.size();
    for (const Loop& h : f.holes) total += h.size();
  }
  met.reserve(total);
  points.reserve(total);
  for (const bool outer : {true, false}) {
    uint32_t ordinal = 0;
    for (const LocalFace& f : local.faces)
      for (size_t loop = 0; loop <= f.holes.size(); ++loop, ++ordinal) {
        if (ordinal >= loopStart.size()) loopStart.resize(ordinal + 1);
        if ((loop == 0) != outer) continue;
        loopStart[ordinal] = static_cast<uint32_t>(points.size());
        for (const DPoint3d& p : loop == 0 ? f.outer : f.holes[loop - 1]) {
          met.push_back({{std::bit_cast<uint64_t>(p.x), std::bit_cast<uint64_t>(p.y), std::bit_cast<uint64_t>(p.z)},
                         static_cast<uint32_t>(points.size())});
          points.push_back(&p);
        }
      }
    if (outer) outerMet = points.size();
  }
  std::sort(met.begin(), met.end(),
            [](const Met& a, const Met& b) { return a.bits != b.bits ? a.bits < b.bits : a.seq < b.seq; });
  std::vector<uint32_t> first(points.size());  // by seq: the seq of the first meeting of its bits
  for (size_t i = 0; i < met.size(); ++i)
    first[met[i].seq] = i > 0 && met[i].bits == met[i - 1].bits ? first[met[i - 1].seq] : met[i].seq;
  std::vector<uint32_t> place(points.size());  // by seq: the point's place among the distinct ones
  for (uint32_t seq = 0; seq < points.size(); ++seq) {
    if (seq == outerMet) local.outerPoints = local.points.size();
    if (first[seq] == seq) {
      place[seq] = static_cast<uint32_t>(local.points.size());
      local.points.push_back(*points[seq]);
    } else {
      place[seq] = place[first[seq]];
    }
  }
  if (outerMet == points.size()) local.outerPoints = local.points.size();
  for (const auto& [a, b] : local.links)
    local.linkPoints.emplace_back(place[loopStart[a.ordinal] + a.index], place[loopStart[b.ordinal] + b.index]);
}

// The links of the faces, met face after face as Components meets their vertices.
std::vector<std::pair<Corner, Corner>> Links(const std::vector<LocalFace>& faces, double tol) {
  std::vector<std::pair<Corner, Corner>> links;
  std::map<std::array<long long, 3>, Corner> first;  // the first vertex met with each key
  std::vector<uint32_t> parent(faces.size());
  std::iota(parent.begin(), parent.end(), 0u);
  auto find = [&](uint32_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  uint32_t ordinal = 0;
  for (uint32_t i = 0; i < faces.size(); ++i)
    for (uint32_t loop = 0; loop <= faces[i].holes.size(); ++loop, ++ordinal) {
      const Loop& l = loop == 0 ? faces[i].outer : faces[i].holes[loop - 1];
      for (uint32_t k = 0; k < l.size(); ++k) {
        const Corner c{i, loop, k, ordinal};
        const auto [at, fresh] = first.emplace(VertexKey(l[k], tol), c);
        if (fresh) continue;
        const uint32_t a = find(i), b = find(at->second.face);
        if (a == b) continue;
        parent[a] = b;
        links.emplace_back(at->second, c);
      }
    }
  if (links.size() + 1 != faces.size()) links.clear();
  return links;
}

// The faces on the plane k = c between the solid's sections below it (`lo`) and above it (`hi`),
// in the 2D coordinates (a, b) that follow k: lo less hi faces up k, hi less lo down.
void AddPlaneFaces(const ClipperLib::Paths& lo, const ClipperLib::Paths& hi, int k, double c, double scale,
                   LocalFaces& local) {
  const int a = (k + 1) % 3, b = (k + 2) % 3;
  for (int dir : {1, -1}) {
    if ((dir > 0 ? lo : hi).empty()) continue;  // no face where nothing is left to face
    ClipperLib::Clipper cl;
    cl.AddPaths(dir > 0 ? lo : hi, ClipperLib::ptSubject, true);
    cl.AddPaths(dir > 0 ? hi : lo, ClipperLib::ptClip, true);
    ClipperLib::PolyTree tree;
    cl.Execute(ClipperLib::ctDifference, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    std::vector<const ClipperLib::PolyNode*> stack(tree.Childs.begin(), tree.Childs.end());
    auto points = [&](const ClipperLib::Path& p) {
      Loop l;
      l.reserve(p.size());
      for (const auto& ip : p) {
        double v[3];
        v[k] = c;
        v[a] = static_cast<double>(ip.X) / scale;
        v[b] = static_cast<double>(ip.Y) / scale;
        l.push_back(DPoint3d{v[0], v[1], v[2]});
      }
      return l;
    };
    while (!stack.empty()) {
      const ClipperLib::PolyNode* node = stack.back();
      stack.pop_back();
      LocalFace f{k, dir, points(node->Contour), {}};
      for (const auto* h : node->Childs) {
        f.holes.push_back(points(h->Contour));
        for (const auto* island : h->Childs) stack.push_back(island);
      }
      local.faces.push_back(std::move(f));
    }
  }
}

// Everything that does not depend on the frame: the faces, in the order they are written.
LocalFaces Compute(const DRange3d& box, const std::vector<DRange3d>& cuts, double tol) {
  LocalFaces local;
  const double extent = std::max({std::fabs(box.low.x), std::fabs(box.low.y), std::fabs(box.low.z),
                                  std::fabs(box.high.x), std::fabs(box.high.y), std::fabs(box.high.z), tol});
  // Cuts are clamped to the box, so every coordinate stays within the box's extent.
  const double scale = std::ldexp(1.0, 50) / extent;
  auto I = [&](double v) { return static_cast<ClipperLib::cInt>(std::llround(v * scale)); };
  const std::vector<DRange3d> clamped = ClampedCuts(box, cuts, tol);
  for (int k = 0; k < 3; ++k) {
    const int a = (k + 1) % 3, b = (k + 2) % 3;  // (a, b, k) is right-handed
    std::vector<double> planes = {Get(box, k, false), Get(box, k, true)};
    for (const auto& c : clamped) {
      planes.push_back(Get(c, k, false));
      planes.push_back(Get(c, k, true));
    }
    std::sort(planes.begin(), planes.end());
    planes.erase(std::unique(planes.begin(), planes.end(), [&](double x, double y) { return y - x <= tol; }),
                 planes.end());
    auto rect = [&](const DRange3d& r) {
      ClipperLib::cInt a0 = I(Get(r, a, false)), a1 = I(Get(r, a, true)), b0 = I(Get(r, b, false)),
                       b1 = I(Get(r, b, true));
      return ClipperLib::Path{{a0, b0}, {a1, b0}, {a1, b1}, {a0, b1}};
    };
    // The solid's section at k = s: the box less the cuts spanning s.
    auto section = [&](double s) {
      ClipperLib::Paths subj, clip;
      if (s > Get(box, k, false) && s < Get(box, k, true)) subj.push_back(rect(box));
      for (const auto& c : clamped)
        if (s > Get(c, k, false) && s < Get(c, k, true)) clip.push_back(rect(c));
      return std::pair{subj, clip};
    };
    auto solve = [&](const std::pair<ClipperLib::Paths, ClipperLib::Paths>& in) {
      ClipperLib::Paths r;
      if (in.first.empty()) return r;  // nothing of the box there
      ClipperLib::Clipper c;
      c.AddPaths(in.first, ClipperLib::ptSubject, true);
      c.AddPaths(in.second, ClipperLib::ptClip, true);
      c.Execute(ClipperLib::ctDifference, r, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
      return r;
    };
    // The sections between neighbouring planes, each made once: below the first plane, between
    // each two, above the last.
    std::vector<ClipperLib::Paths> sections(planes.size() + 1);
    for (size_t j = 0; j <= planes.size(); ++j)
      sections[j] = solve(section(j == 0               ? planes[0] - 1
                                  : j == planes.size() ? planes[j - 1] + 1
                                                       : (planes[j - 1] + planes[j]) / 2));
    for (size_t j = 0; j < planes.size(); ++j) AddPlaneFaces(sections[j], sections[j + 1], k, planes[j], scale, local);
  }
  return local;
}

// The faces of the box kept within vertical prisms over the plans (local x and y) and less the
// cuts; nullopt where the part of the box's footprint left is not one convex polygon, or a cut
// reaches beyond it or comes within the tolerance of one of its edges along neither x nor y other
// than at its ends (its faces there are the kernel's to find). Faces on the planes of x, y and z
// are found as Compute finds them, the polygon's section on each side of a plane taken at the
// plane itself; each slanted edge bounds one whole rectangle.
std::optional<LocalFaces> ComputeClipped(const DRange3d& box, const std::vector<Loop>& plans,
                                         const std::vector<DRange3d>& cuts, double tol) {
  using ClipperLib::cInt;
  const double extent = std::max({std::fabs(box.low.x), std::fabs(box.low.y), std::fabs(box.low.z),
                                  std::fabs(box.high.x), std::fabs(box.high.y), std::fabs(box.high.z), tol});
  const double scale = std::ldexp(1.0, 50) / extent;
  auto I = [&](double v) { return static_cast<cInt>(std::llround(v * scale)); };
  ClipperLib::Paths kept{{{I(box.low.x), I(box.low.y)},
                          {I(box.high.x), I(box.low.y)},
                          {I(box.high.x), I(box.high.y)},
                          {I(box.low.x), I(box.high.y)}}};
  const ClipperLib::Path footprint = kept[0];
  for (const Loop& plan : plans) {
    ClipperLib::Path path;
    for (const DPoint3d& p : plan) {
      // Far outside the box counts as at its extent: the grid holds no more.
      const double x = std::clamp(p.x, -4 * extent, 4 * extent), y = std::clamp(p.y, -4 * extent, 4 * extent);
      path.push_back({I(x), I(y)});
    }
    ClipperLib::Clipper c;
    c.AddPaths(kept, ClipperLib::ptSubject, true);
    c.AddPath(path, ClipperLib::ptClip, true);
    ClipperLib::Paths next;
    c.Execute(ClipperLib::ctIntersection, next, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    kept = std::move(next);
  }
  if (kept.size() != 1) return std::nullopt;
  ClipperLib::Path q = std::move(kept[0]);
  // A corner within the tolerance of the box's sides lies on them (a trim along a face of the wall
  // keeps its own rounding), and no edge is shorter than the tolerance (a trim through a corner of
  // the box leaves such stubs).
  for (auto& p : q) {
    for (const cInt side : {footprint[0].X, footprint[2].X})
      if (std::fabs(static_cast<double>(p.X - side)) <= tol * scale) p.X = side;
    for (const cInt side : {footprint[0].Y, footprint[2].Y})
      if (std::fabs(static_cast<double>(p.Y - side)) <= tol * scale) p.Y = side;
  }
  ClipperLib::CleanPolygon(q, tol * scale);
  if (q.size() < 3) return std::nullopt;
  if (!ClipperLib::Orientation(q)) std::reverse(q.begin(), q.end());  // counter-clockwise
  const size_t n = q.size();
  const auto cross = [](const ClipperLib::IntPoint& o, const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b) {
    return static_cast<__int128>(a.X - o.X) * (b.Y - o.Y) - static_cast<__int128>(a.Y - o.Y) * (b.X - o.X);
  };
  for (size_t i = 0; i < n; ++i)
    if (cross(q[i], q[(i + 1) % n], q[(i + 2) % n]) < 0) return std::nullopt;
  if (n == 4 && std::is_permutation(q.begin(), q.end(), footprint.begin(),
                                    [](const auto& a, const auto& b) { return a.X == b.X && a.Y == b.Y; }))
    return Compute(box, cuts, tol);  // nothing of the box cut away

  // The cuts, clamped to the box; one that leaves the polygon whole goes, one reaching beyond it or
  // touching a slanted edge between its ends leaves the answer to the kernel (a corner there would
  // pinch the faces).
  const auto slanted = [&](size_t i) { return q[i].X != q[(i + 1) % n].X && q[i].Y != q[(i + 1) % n].Y; };
  // Signed distance of (x, y) from edge i's line, inside positive.
  const auto inside = [&](size_t i, double x, double y) {
    const double px = q[i].X / scale, py = q[i].Y / scale, ex = q[(i + 1) % n].X / scale - px,
                 ey = q[(i + 1) % n].Y / scale - py;
    return (ex * (y - py) - ey * (x - px)) / std::hypot(ex, ey);
  };
  // A cut's side within the tolerance of a corner's x or y takes the corner's, so that a cut whose
  // corner meets the polygon's there meets it exactly.
  const auto snap = [&](double& v, bool alongX) {
    const cInt g = I(v);
    for (const auto& p : q)
      if (const cInt s = alongX ? p.X : p.Y; s != g && std::fabs(static_cast<double>(s - g)) <= tol * scale) {
        v = static_cast<double>(s) / scale;
        return;
      }
  };
  // The corners of the polygon that cuts reach: each slanted face takes a vertex at the cuts' bottom
  // and top on its side there, as the faces meeting it there have them.
  std::vector<std::vector<double>> cornerHeights(n);
  std::vector<DRange3d> clamped;
  for (DRange3d k : ClampedCuts(box, cuts, tol)) {
    snap(k.low.x, true);
    snap(k.high.x, true);
    snap(k.low.y, false);
    snap(k.high.y, false);
    const double corners[4][2] = {{k.low.x, k.low.y}, {k.high.x, k.low.y}, {k.high.x, k.high.y}, {k.low.x, k.high.y}};
    // A corner on a slanted edge must be one of its ends.
    const auto atCorner = [&](size_t i, const double* corner) {
      for (const size_t e : {i, (i + 1) % n})
        if (I(corner[0]) == q[e].X && I(corner[1]) == q[e].Y) return static_cast<long>(e);
      return -1L;
    };
    bool apart = false, within = true;
    std::vector<size_t> touched;
    for (size_t i = 0; i < n; ++i) {
      double least = std::numeric_limits<double>::infinity(), most = -least;
      for (const auto& corner : corners) {
        const double d = inside(i, corner[0], corner[1]);
        least = std::min(least, d);
        most = std::max(most, d);
        if (!slanted(i) || d > tol) continue;
        if (const long at = atCorner(i, corner); at >= 0)
          touched.push_back(static_cast<size_t>(at));
        else
          within = false;
      }
      apart = apart || most <= tol;
      within = within && least >= -tol;
    }
    if (apart) continue;
    if (!within) return std::nullopt;
    for (const size_t at : touched) {
      cornerHeights[at].push_back(k.low.z);
      cornerHeights[at].push_back(k.high.z);
    }
    clamped.push_back(k);
  }

  LocalFaces local;
  const auto rect = [&](const DRange3d& r, int a, int b) {
    const cInt a0 = I(Get(r, a, false)), a1 = I(Get(r, a, true)), b0 = I(Get(r, b, false)), b1 = I(Get(r, b, true));
    return ClipperLib::Path{{a0, b0}, {a1, b0}, {a1, b1}, {a0, b1}};
  };
  const auto solve = [](const ClipperLib::Paths& subject, const ClipperLib::Paths& clip) {
    ClipperLib::Paths r;
    if (subject.empty()) return r;
    ClipperLib::Clipper c;
    c.AddPaths(subject, ClipperLib::ptSubject, true);
    c.AddPaths(clip, ClipperLib::ptClip, true);
    c.Execute(ClipperLib::ctDifference, r, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return r;
  };
  const auto unique = [&](std::vector<double> planes) {
    std::sort(planes.begin(), planes.end());
    planes.erase(std::unique(planes.begin(), planes.end(), [&](double x, double y) { return y - x <= tol; }),
                 planes.end());
    return planes;
  };
  // The cuts spanning s along k, as rectangles in (a, b).
  const auto spanning = [&](int k, double s, int a, int b) {
    ClipperLib::Paths r;
    for (const auto& c : clamped)
      if (s > Get(c, k, false) && s < Get(c, k, true)) r.push_back(rect(c, a, b));
    return r;
  };
  const auto gap = [](const std::vector<double>& planes, size_t j) {  // a value between plane j - 1 and j
    return j == 0 ? planes[0] - 1 : j == planes.size() ? planes[j - 1] + 1 : (planes[j - 1] + planes[j]) / 2;
  };
  for (int k = 0; k < 2; ++k) {  // x, then y: a vertical plane's section is an interval of the polygon
    const int a = (k + 1) % 3, b = (k + 2) % 3;
    const auto along = [&](const ClipperLib::IntPoint& p) { return k == 0 ? p.X : p.Y; };
    const auto across = [&](const ClipperLib::IntPoint& p) { return k == 0 ? p.Y : p.X; };
    std::vector<double> planes;
    for (const auto& c : clamped) {
      planes.push_back(Get(c, k, false));
      planes.push_back(Get(c, k, true));
    }
    for (size_t i = 0; i < n; ++i)
      if (along(q[i]) == along(q[(i + 1) % n])) planes.push_back(along(q[i]) / scale);
    planes = unique(std::move(planes));
    for (size_t j = 0; j < planes.size(); ++j) {
      const cInt at = I(planes[j]);
      const double margin = tol * scale;
      bool below = false, above = false;
      double u0 = std::numeric_limits<double>::infinity(), u1 = -u0;
      for (size_t i = 0; i < n; ++i) {
        const auto &p = q[i], &r = q[(i + 1) % n];
        below = below || along(p) < at - margin;
        above = above || along(p) > at + margin;
        double u = 0;
        if (along(p) == at)
          u = static_cast<double>(across(p));
        else if ((along(p) < at) != (along(r) < at) && along(r) != at)
          u = across(p) + static_cast<double>(at - along(p)) / static_cast<double>(along(r) - along(p)) *
                              static_cast<double>(across(r) - across(p));
        else
          continue;
        u0 = std::min(u0, u);
        u1 = std::max(u1, u);
      }
      // The polygon's part of a section on one side of the plane, as a rectangle in (a, b).
      const auto band = [&](bool there) {
        ClipperLib::Paths r;
        if (!there || !(u1 > u0)) return r;
        const cInt v0 = std::llround(u0), v1 = std::llround(u1), z0 = I(box.low.z), z1 = I(box.high.z);
        if (k == 0)
          r.push_back({{v0, z0}, {v1, z0}, {v1, z1}, {v0, z1}});
        else
          r.push_back({{z0, v0}, {z1, v0}, {z1, v1}, {z0, v1}});
        return r;
      };
      const ClipperLib::Paths lo = solve(band(below), spanning(k, gap(planes, j), a, b)),
                              hi = solve(band(above), spanning(k, gap(planes, j + 1), a, b));
      AddPlaneFaces(lo, hi, k, planes[j], scale, local);
    }
  }
  {  // z: the polygon less the cuts spanning each height
    std::vector<double> planes = {box.low.z, box.high.z};
    for (const auto& c : clamped) {
      planes.push_back(c.low.z);
      planes.push_back(c.high.z);
    }
    planes = unique(std::move(planes));
    std::vector<ClipperLib::Paths> sections(planes.size() + 1);
    for (size_t j = 0; j <= planes.size(); ++j) {
      const double z = gap(planes, j);
      if (z > box.low.z && z < box.high.z) sections[j] = solve({q}, spanning(2, z, 0, 1));
    }
    for (size_t j = 0; j < planes.size(); ++j) AddPlaneFaces(sections[j], sections[j + 1], 2, planes[j], scale, local);
  }
  const double z0 = static_cast<double>(I(box.low.z)) / scale, z1 = static_cast<double>(I(box.high.z)) / scale;
  for (size_t i = 0; i < n; ++i) {
    if (!slanted(i)) continue;
    const auto &p = q[i], &r = q[(i + 1) % n];
    const double px = p.X / scale, py = p.Y / scale, rx = r.X / scale, ry = r.Y / scale;
    // Up the end's side, then down the start's, through the heights of the cuts reaching them.
    const auto heights = [&](size_t at, bool up) {
      std::vector<double> zs;
      for (const double z : cornerHeights[at]) {
        const double snapped = static_cast<double>(I(z)) / scale;
        if (snapped > z0 && snapped < z1) zs.push_back(snapped);
      }
      std::sort(zs.begin(), zs.end());
      zs.erase(std::unique(zs.begin(), zs.end()), zs.end());
      if (!up) std::reverse(zs.begin(), zs.end());
      return zs;
    };
    LocalFace f{3, 1, {{px, py, z0}, {rx, ry, z0}}, {}, {ry - py, px - rx, 0}};
    for (const double z : heights((i + 1) % n, true)) f.outer.push_back({rx, ry, z});
    f.outer.push_back({rx, ry, z1});
    f.outer.push_back({px, py, z1});
    for (const double z : heights(i, false)) f.outer.push_back({px, py, z});
    f.normal.Normalize();
    local.faces.push_back(std::move(f));
  }
  return local;
}

// Walls of one type with the same openings (a storey repeated, say) have the same local faces:
// they are computed once per box, cuts and tolerance, exact values as the key.
std::mutex g_mutex;
std::unordered_map<std::string, std::shared_ptr<const LocalFaces>> g_local;
constexpr size_t kLocalLimit = 1024;  // shapes kept (a few kB each); the cache starts over past it

void DropLocal() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_local.clear();
}

[[maybe_unused]] const bool g_localRegistered = [] {
  hsa::core::RegisterResetHook(&DropLocal);
  hsa::framework::RegisterBodyCacheClearer(&DropLocal);
  return true;
}();

void AppendRange(const DRange3d& r, std::string& key) {
  const double v[6] = {r.low.x, r.low.y, r.low.z, r.high.x, r.high.y, r.high.z};
  key.append(reinterpret_cast<const char*>(v), sizeof v);
}

std::shared_ptr<const LocalFaces> Local(const DRange3d& box, const std::vector<DRange3d>& cuts, double tol) {
  // Kept per thread: every wall asks, and only a new shape keeps a copy of the key.
  thread_local std::string key;
  key.assign(reinterpret_cast<const char*>(&tol), sizeof tol);
  AppendRange(box, key);
  for (const DRange3d& c : cuts) AppendRange(c, key);
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_local.find(key);
    if (it != g_local.end()) return it->second;
  }
  auto computed = std::make_shared<LocalFaces>(Compute(box, cuts, tol));
  computed->links = Links(computed->faces, tol);
  DistinctPoints(*computed);
  std::shared_ptr<const LocalFaces> local = std::move(computed);
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_local.size() >= kLocalLimit) g_local.clear();
  g_local.emplace(key, local);
  return local;
}

// As Local, for the box within vertical prisms; null where ComputeClipped answers nothing.
std::shared_ptr<const LocalFaces> LocalClipped(const DRange3d& box, const std::vector<Loop>& plans,
                                               const std::vector<DRange3d>& cuts, double tol) {
  thread_local std::string key;
  key.assign(reinterpret_cast<const char*>(&tol), sizeof tol);
  AppendRange(box, key);
  const auto count = [&](size_t k) { key.append(reinterpret_cast<const char*>(&k), sizeof k); };
  count(plans.size());
  for (const Loop& plan : plans) {
    count(plan.size());
    for (const DPoint3d& p : plan) key.append(reinterpret_cast<const char*>(&p), 2 * sizeof(double));
  }
  count(cuts.size());
  for (const DRange3d& c : cuts) AppendRange(c, key);
  // Keys of Local are a whole number of ranges after the tolerance: a key of this kind ends in one
  // count more, so the two never meet.
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_local.find(key);
    if (it != g_local.end()) return it->second;
  }
  std::shared_ptr<const LocalFaces> local;
  if (auto computed = ComputeClipped(box, plans, cuts, tol)) {
    computed->links = Links(computed->faces, tol);
    DistinctPoints(*computed);
    local = std::make_shared<const LocalFaces>(std::move(*computed));
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_local.size() >= kLocalLimit) g_local.clear();
  g_local.emplace(key, local);
  return local;
}

// A loop in the caller's frame, written where the face holds it, turned to face along `wn` (an
// outer loop) or against it (a hole): whether it was turned.
bool Place(const Transform& frame, const Loop& p, const DVec3d& wn, bool outer, Loop& l) {
  l.reserve(p.size());
  for (const DPoint3d& q : p) l.push_back(frame.Multiply(q));
  const bool turn = (Dot(AreaVector(l), wn) > 0) != outer;
  if (turn) std::reverse(l.begin(), l.end());
  return turn;
}

// A local face in the caller's frame into `f` (its loops empty); each loop's turn appended to `turned`.
void PlaceFace(const Transform& frame, const LocalFace& lf, Face& f, std::vector<uint8_t>& turned) {
  DVec3d n = lf.normal;
  if (lf.k < 3) (lf.k == 0 ? n.x : lf.k == 1 ? n.y : n.z) = lf.dir;
  const DVec3d wn = frame.MultiplyVector(n);
  turned.push_back(Place(frame, lf.outer, wn, true, f.outer));
  f.holes.resize(lf.holes.size());
  for (size_t h = 0; h < lf.holes.size(); ++h) turned.push_back(Place(frame, lf.holes[h], wn, false, f.holes[h]));
}

// Whether the two ends of a link keep one vertex key in the caller's frame: when every link's do,
// the faces are one group.
bool OneKey(const DPoint3d& p, const DPoint3d& q, double tol) {
  return (p.x == q.x && p.y == q.y && p.z == q.z) || VertexKey(p, tol) == VertexKey(q, tol);
}

}  // namespace

namespace {

// The local faces in the caller's frame; `joined` as BoxMinusBoxes tells it.
void PlaceAll(const Transform& frame, const LocalFaces* local, double tol, std::vector<Face>& out, bool* joined) {
  out.reserve(local->faces.size());
  // Whether each loop was turned to face outward, by its number over all the loops.
  struct Turned {
    std::vector<uint8_t> loops;
  };
  std::vector<uint8_t>& turned = ThreadScratch<Turned>().loops;
  turned.clear();
  for (const LocalFace& lf : local->faces) PlaceFace(frame, lf, out.emplace_back(), turned);
  if (joined && !out.empty() && local->links.size() + 1 == out.size()) {
    // The vertex as the faces hold it: the very point Components keys.
    auto at = [&](const Corner& c) -> const DPoint3d& {
      const Loop& l = c.loop == 0 ? out[c.face].outer : out[c.face].holes[c.loop - 1];
      return l[turned[c.ordinal] ? l.size() - 1 - c.index : c.index];
    };
    *joined = std::all_of(local->links.begin(), local->links.end(), [&](const std::pair<Corner, Corner>& link) {
      return OneKey(at(link.first), at(link.second), tol);
    });
  }
}

}  // namespace

bool BoxMinusBoxes(const Transform& frame, const DRange3d& box, const std::vector<DRange3d>& cuts, double tol,
                   std::vector<Face>& out, bool* joined) {
  out.clear();
  if (joined) *joined = false;
  if (box.IsEmpty()) return false;
  PlaceAll(frame, Local(box, cuts, tol).get(), tol, out, joined);
  return true;
}

bool ClippedBoxMinusBoxes(const Transform& frame, const DRange3d& box, const std::vector<Loop>& plans,
                          const std::vector<DRange3d>& cuts, double tol, std::vector<Face>& out, bool* joined) {
  out.clear();
  if (joined) *joined = false;
  if (box.IsEmpty()) return false;
  const auto local = LocalClipped(box, plans, cuts, tol);
  if (!local) return false;
  PlaceAll(frame, local.get(), tol, out, joined);
  return true;
}

std::optional<bool> BoxMinusBoxesMeasures(const Transform& frame, const DRange3d& box,
                                          const std::vector<DRange3d>& cuts, double tol) {
  if (box.IsEmpty()) return std::nullopt;
  const auto local = Local(box, cuts, tol);
  if (local->faces.empty() || local->links.size() + 1 != local->faces.size()) return std::nullopt;
  // Each distinct point as the faces hold it (turning a loop keeps its points).
  struct Moved {
    std::vector<DPoint3d> points;
    std::vector<Face> one{1};
    std::vector<uint8_t> turned;
  };
  Moved& m = ThreadScratch<Moved>();
  m.points.resize(local->points.size());
  // The faces' range: of their outer loops' points, as FacesRange takes it; another order of the
  // points could only choose between -0 and +0, which changes no distance and no emptiness.
  // No NaN enters it (each point is checked first), so it is never empty again after its first.
  DRange3d range = DRange3d::Empty();
  for (size_t i = 0; i < local->points.size(); ++i) {
    const DPoint3d p = frame.Multiply(local->points[i]);
    if (!Moderate(p)) return std::nullopt;  // the whole sum decides then
    m.points[i] = p;
    if (i >= local->outerPoints) continue;
    if (i == 0) {
      range.low = range.high = p;
    } else {
      range.low = {std::min(range.low.x, p.x), std::min(range.low.y, p.y), std::min(range.low.z, p.z)};
      range.high = {std::max(range.high.x, p.x), std::max(range.high.y, p.y), std::max(range.high.z, p.z)};
    }
  }
  for (const auto& [a, b] : local->linkPoints)
    if (!OneKey(m.points[a], m.points[b], tol)) return std::nullopt;
  // With no point beyond 1e100 FacesMeasure answers whether some face has a triangle with area.
  const double measureTol = Tolerance(range);
  Face& f = m.one[0];
  for (const LocalFace& lf : local->faces) {
    f.outer.clear();
    for (Loop& h : f.holes) h.clear();
    m.turned.clear();
    PlaceFace(frame, lf, f, m.turned);
    if (FacesMeasure(m.one, measureTol)) return true;
  }
  return false;
}

}  // namespace hsa::geom
