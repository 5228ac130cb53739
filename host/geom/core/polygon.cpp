#include "core/polygon.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace hsa::geom {

DVec3d AreaVector(const Loop& loop) {
  DVec3d n{};
  const size_t k = loop.size();
  if (k < 3) return n;
  const DPoint3d& o = loop[0];  // relative to the first point for accuracy far from the origin
  // Each point's difference serves as the end of one edge and the start of the next.
  DVec3d a = Sub(loop[0], o);
  for (size_t i = 0; i < k; ++i) {
    const DVec3d b = Sub(loop[i + 1 < k ? i + 1 : 0], o);
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
    a = b;
  }
  return Scale(n, 0.5);
}

DVec3d FaceAreaVector(const Face& f) {
  if (f.holes.empty()) return AreaVector(f.outer);  // the normal only takes the holes off
  DVec3d normal;
  return FaceAreaVector(f, normal);
}

DVec3d FaceAreaVector(const Face& f, DVec3d& normal) { return FaceAreaVector(f, AreaVector(f.outer), normal); }

DVec3d FaceAreaVector(const Face& f, const DVec3d& outerArea, DVec3d& normal) {
  DVec3d a = outerArea;
  DVec3d n = a;
  normal = n.Normalize() == 0 ? DVec3d{} : n;
  for (const Loop& h : f.holes) {
    double s = std::fabs(Dot(AreaVector(h), n));
    a = DVec3d{a.x - n.x * s, a.y - n.y * s, a.z - n.z * s};
  }
  return a;
}

DVec3d FaceNormal(const Face& f) {
  DVec3d n = AreaVector(f.outer);
  if (n.Normalize() == 0) return {};
  return n;
}

DRange3d LoopRange(const Loop& loop) {
  DRange3d r = DRange3d::Empty();
  if (loop.empty()) return r;
  // As DRange3d::Extend point by point, without a call per point: after the first point the range
  // is never empty again (min and max keep low <= high, and a NaN stays where it came).
  r.low = r.high = loop.front();
  for (size_t i = 1; i < loop.size(); ++i) {
    const DPoint3d& p = loop[i];
    r.low = {std::min(r.low.x, p.x), std::min(r.low.y, p.y), std::min(r.low.z, p.z)};
    r.high = {std::max(r.high.x, p.x), std::max(r.high.y, p.y), std::max(r.high.z, p.z)};
  }
  return r;
}

double LoopLength(const Loop& loop, bool closed) {
  double s = 0;
  for (size_t i = 0; i + 1 < loop.size(); ++i) s += loop[i].Distance(loop[i + 1]);
  if (closed && loop.size() > 2) s += loop.back().Distance(loop.front());
  return s;
}

namespace {
// Room for more points than this is not kept past the call (a long facetted face).
constexpr size_t kKeptPoints = 1024;
}  // namespace

Loop CleanLoop(const Loop& in, double tol) {
  Loop l;
  CleanLoop(in, tol, l);
  return l;
}

void CleanLoop(const Loop& in, double tol, Loop& l) {
  l.clear();
  l.reserve(in.size());
  for (const auto& p : in)
    if (l.empty() || l.back().Distance(p) > tol) l.push_back(p);
  while (l.size() > 1 && l.back().Distance(l.front()) <= tol) l.pop_back();
  // b lies on the line of its neighbours a and c.
  auto onLine = [tol](const DPoint3d& a, const DPoint3d& b, const DPoint3d& c) {
    const DVec3d ac = Sub(c, a);
    const double len = ac.Magnitude();
    return (len > 0 ? Cross(ac, Sub(b, a)).Magnitude() / len : a.Distance(b)) <= tol;
  };
  // Each point is checked against the last one kept and the next, on a stack of kept points, so a
  // loop of long straight runs (facets split to a maximum length) is cleaned in linear time; the
  // seam is then checked from both sides. Repeated until nothing changes.
  bool changed = true;
  Loop& kept = ThreadScratch<Loop>();
  while (changed && l.size() > 2) {
    changed = false;
    kept.clear();
    kept.reserve(l.size());
    for (const DPoint3d& p : l) {
      while (kept.size() >= 2 && onLine(kept[kept.size() - 2], kept.back(), p)) {
        kept.pop_back();
        changed = true;
      }
      kept.push_back(p);
    }
    size_t first = 0;
    for (bool seam = true; seam && kept.size() - first > 2;) {
      seam = false;
      if (onLine(kept[kept.size() - 2], kept.back(), kept[first])) {
        kept.pop_back();
        seam = changed = true;
      } else if (onLine(kept.back(), kept[first], kept[first + 1])) {
        ++first;
        seam = changed = true;
      }
    }
    if (changed) l.assign(kept.begin() + static_cast<long>(first), kept.end());  // else kept is l
  }
  if (kept.capacity() > kKeptPoints) Loop().swap(kept);
}

bool PlaneFrames(const DPoint3d& origin, const DVec3d& n, Transform& toWorld, Transform& toLocal) {
  // Neither matrix depends on the origin, and the faces measured one after another mostly face a
  // few ways (a building's walls): the last normals' matrices are kept per thread, by their bits.
  struct Kept {
    DVec3d n;
    Transform world, local;  // without their translations
    bool inverted = false;
  };
  struct Frames {
    std::array<Kept, 8> kept;
    size_t size = 0, next = 0;
  };
  Frames& frames = ThreadScratch<Frames>();
  const Kept* found = nullptr;
  auto bits = [](double v) { return std::bit_cast<uint64_t>(v); };
  for (size_t i = 0; i < frames.size && !found; ++i) {
    const DVec3d& k = frames.kept[i].n;
    if (bits(k.x) == bits(n.x) && bits(k.y) == bits(n.y) && bits(k.z) == bits(n.z)) found = &frames.kept[i];
  }
  if (!found) {
    Kept& k = frames.kept[frames.next];
    frames.next = (frames.next + 1) % frames.kept.size();
    frames.size = std::max(frames.size, frames.next == 0 ? frames.kept.size() : frames.next);
    k.n = n;
    k.world = PlaneFrame(DPoint3d{0, 0, 0}, n);
    k.inverted = k.local.InverseOf(k.world);
    found = &k;
  }
  if (!found->inverted) return false;
  // The translations as PlaneFrame and InverseOf write them.
  toWorld = found->world;
  toWorld.form3d[0][3] = origin.x;
  toWorld.form3d[1][3] = origin.y;
  toWorld.form3d[2][3] = origin.z;
  toLocal = found->local;
  const auto& inv = toLocal.form3d;
  const auto& m = toWorld.form3d;
  for (int i = 0; i < 3; ++i) toLocal.form3d[i][3] = -(inv[i][0] * m[0][3] + inv[i][1] * m[1][3] + inv[i][2] * m[2][3]);
  return true;
}

Transform PlaneFrame(const DPoint3d& origin, const DVec3d& nIn) {
  DVec3d z = nIn;
  z.Normalize();
  DVec3d ref = std::fabs(z.x) > 1 - 1e-9 ? DVec3d{0, 1, 0} : DVec3d{1, 0, 0};
  DVec3d x = Sub(DPoint3d{ref.x, ref.y, ref.z}, DPoint3d{z.x * Dot(ref, z), z.y * Dot(ref, z), z.z * Dot(ref, z)});
  x.Normalize();
  DVec3d y = Cross(z, x);
  Transform t;
  t.InitFromOriginAndVectors(origin, x, y, z);
  return t;
}

namespace {

struct P2 {
  double x, y;
};

double Orient(const P2& a, const P2& b, const P2& c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

double Area2(const std::vector<P2>& l) {
  double s = 0;
  for (size_t i = 0; i < l.size(); ++i) {
    const P2& a = l[i];
    const P2& b = l[(i + 1) % l.size()];
    s += a.x * b.y - b.x * a.y;
  }
  return s / 2;
}

bool SegmentsCross(const P2& a, const P2& b, const P2& c, const P2& d, double eps) {
  double d1 = Orient(a, b, c), d2 = Orient(a, b, d), d3 = Orient(c, d, a), d4 = Orient(c, d, b);
  return ((d1 > eps && d2 < -eps) || (d1 < -eps && d2 > eps)) && ((d3 > eps && d4 < -eps) || (d3 < -eps && d4 > eps));
}

bool Same(const P2& a, const P2& b, double tol) { return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol; }

// Even-odd containment; points on the boundary count as outside.
bool Inside(const P2& p, const std::vector<P2>& l) {
  bool in = false;
  for (size_t i = 0, j = l.size() - 1; i < l.size(); j = i++)
    if ((l[i].y > p.y) != (l[j].y > p.y) && p.x < (l[j].x - l[i].x) * (p.y - l[i].y) / (l[j].y - l[i].y) + l[i].x)
      in = !in;
  return in;
}

// A vertex of l other than a and b lies on the open segment a-b.
bool VertexOnSegment(const std::vector<P2>& l, const P2& a, const P2& b, double tol) {
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  for (const P2& p : l) {
    if (Same(p, a, tol) || Same(p, b, tol)) continue;
    double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
    if (t <= 0 || t >= 1) continue;
    double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    if (ex * ex + ey * ey <= tol * tol) return true;
  }
  return false;
}

// Inside or on the counter-clockwise triangle: a vertex on an ear's edge blocks the ear.
bool InTriangle(const P2& p, const P2& a, const P2& b, const P2& c, double eps) {
  return Orient(a, b, p) >= -eps && Orient(b, c, p) >= -eps && Orient(c, a, p) >= -eps;
}

// What one triangulation works in, kept per thread for the next: a body's faces are triangulated
// one after another, and allocating these was most of the cost of a small face.
struct TriangulateScratch {
  Loop outer, hole;
  std::vector<P2> poly, merged;
  std::vector<std::vector<P2>> holes;
  std::vector<size_t> order, idx;
  std::vector<std::array<size_t, 3>> tris;  // by index into the clipped polygon
  std::vector<DPoint3d> world;              // its points back in the face's plane, each made once
};

}  // namespace

bool Triangulate(const Face& f, std::vector<std::array<DPoint3d, 3>>& out, double tol) {
  TriangulateScratch& s = ThreadScratch<TriangulateScratch>();
  const ScratchTrim trim{s, [](const TriangulateScratch& kept) {
                           return std::max({kept.outer.capacity(), kept.poly.capacity(), kept.merged.capacity(),
                                            kept.world.capacity()}) > kKeptPoints;
                         }};
  Loop& outer = s.outer;
  CleanLoop(f.outer, tol, outer);
  if (outer.size() < 3) return false;
  DVec3d n = AreaVector(outer);
  if (n.Normalize() == 0) return false;
  Transform toWorld, toLocal;
  if (!PlaneFrames(outer[0], n, toWorld, toLocal)) return false;
  double plane = 0;
  auto local = [&](const Loop& l, std::vector<P2>& r) {
    r.clear();
    r.reserve(l.size());
    for (const auto& p : l) {
      DPoint3d q = toLocal.Multiply(p);
      r.push_back({q.x, q.y});
    }
  };
  std::vector<P2>& poly = s.poly;
  local(outer, poly);
  if (Area2(poly) < 0) std::reverse(poly.begin(), poly.end());
  std::vector<std::vector<P2>>& holes = s.holes;
  size_t holeCount = 0;
  for (const Loop& h : f.holes) {
    CleanLoop(h, tol, s.hole);
    if (s.hole.size() < 3) continue;
    if (holes.size() <= holeCount) holes.emplace_back();
    auto& hl = holes[holeCount++];
    local(s.hole, hl);
    if (Area2(hl) > 0) std::reverse(hl.begin(), hl.end());
  }
  const double eps = tol * tol * 1e-3;
  // Bridge holes, rightmost first, to the nearest vertex the bridge can see.
  const auto holesEnd = holes.begin() + static_cast<long>(holeCount);
  std::sort(holes.begin(), holesEnd, [](const auto& a, const auto& b) {
    auto mx = [](const auto& l) {
      double m = -1e300;
      for (const auto& p : l) m = std::max(m, p.x);
      return m;
    };
    return mx(a) > mx(b);
  });
  for (size_t hi = 0; hi < holeCount; ++hi) {
    const auto& h = holes[hi];
    size_t m = 0;
    for (size_t i = 1; i < h.size(); ++i)
      if (h[i].x > h[m].x) m = i;
    const P2 M = h[m];
    std::vector<size_t>& order = s.order;
    order.resize(poly.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    auto d2 = [&](size_t i) { return (poly[i].x - M.x) * (poly[i].x - M.x) + (poly[i].y - M.y) * (poly[i].y - M.y); };
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return d2(a) < d2(b); });
    auto crossesLoop = [&](const std::vector<P2>& l, const P2& a, const P2& b) {
      for (size_t i = 0; i < l.size(); ++i)
        if (SegmentsCross(a, b, l[i], l[(i + 1) % l.size()], eps)) return true;
      return false;
    };
    long chosen = -1;
    for (size_t vi : order) {
      const P2 V = poly[vi];
      if (Same(V, M, tol) || crossesLoop(poly, M, V) || VertexOnSegment(poly, M, V, tol)) continue;
      bool blocked = false;
      for (size_t hj = hi; hj < holeCount && !blocked; ++hj)
        blocked = crossesLoop(holes[hj], M, V) || VertexOnSegment(holes[hj], M, V, tol);
      if (blocked) continue;
      // Nothing crosses the open bridge, so its midpoint tells on which side it runs.
      const P2 mid{(M.x + V.x) / 2, (M.y + V.y) / 2};
      if (!Inside(mid, poly)) continue;
      for (size_t hj = hi; hj < holeCount && !blocked; ++hj) blocked = Inside(mid, holes[hj]);
      if (blocked) continue;
      chosen = static_cast<long>(vi);
      break;
    }
    if (chosen < 0) return false;
    std::vector<P2>& merged = s.merged;
    merged.assign(poly.begin(), poly.begin() + chosen + 1);
    for (size_t k = 0; k <= h.size(); ++k) merged.push_back(h[(m + k) % h.size()]);
    merged.push_back(poly[static_cast<size_t>(chosen)]);
    merged.insert(merged.end(), poly.begin() + chosen + 1, poly.end());
    poly.swap(merged);
  }
  // Ear clipping.
  std::vector<size_t>& idx = s.idx;
  idx.resize(poly.size());
  for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
  std::vector<std::array<size_t, 3>>& tris = s.tris;
  tris.clear();
  size_t guard = 0;
  while (idx.size() > 3 && guard < 4 * poly.size() * poly.size() + 16) {
    bool clipped = false;
    for (size_t i = 0; i < idx.size(); ++i, ++guard) {
      size_t ia = idx[(i + idx.size() - 1) % idx.size()], ib = idx[i], ic = idx[(i + 1) % idx.size()];
      const P2 &a = poly[ia], &b = poly[ib], &c = poly[ic];
      double o = Orient(a, b, c);
      if (std::fabs(o) <= eps) {  // degenerate corner: drop without a triangle
        if (Same(a, c, tol) || ((b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y)) >= 0 || Same(a, b, tol) ||
            Same(b, c, tol)) {
          idx.erase(idx.begin() + static_cast<long>(i));
          clipped = true;
          break;
        }
        continue;
      }
      if (o < 0) continue;
      bool ear = true;
      for (size_t j : idx) {
        if (j == ia || j == ib || j == ic) continue;
        const P2& p = poly[j];
        if (Same(p, a, tol) || Same(p, b, tol) || Same(p, c, tol)) continue;
        if (InTriangle(p, a, b, c, eps)) {
          ear = false;
          break;
        }
      }
      if (!ear) continue;
      tris.push_back({ia, ib, ic});
      idx.erase(idx.begin() + static_cast<long>(i));
      clipped = true;
      break;
    }
    if (!clipped) return false;
  }
  if (idx.size() == 3 && Orient(poly[idx[0]], poly[idx[1]], poly[idx[2]]) > eps)
    tris.push_back({idx[0], idx[1], idx[2]});
  std::vector<DPoint3d>& world = s.world;
  world.resize(poly.size());
  for (size_t i = 0; i < poly.size(); ++i) world[i] = toWorld.Multiply(DPoint3d{poly[i].x, poly[i].y, plane});
  for (const auto& t : tris) out.push_back({world[t[0]], world[t[1]], world[t[2]]});
  return true;
}

namespace {
enum class Sum { kStatus, kVolume, kCentroids };

// No coordinate beyond 1e100 (nor NaN): a triangle of such points has a finite or infinite area,
// never NaN.
bool Moderate(const std::vector<Face>& faces) {
  auto moderate = [](const Loop& l) {
    return std::all_of(l.begin(), l.end(), [](const DPoint3d& p) { return hsa::geom::Moderate(p); });
  };
  for (const Face& f : faces) {
    if (!moderate(f.outer)) return false;
    for (const Loop& h : f.holes)
      if (!moderate(h)) return false;
  }
  return true;
}

// The faces' triangles summed as seen from the first point: volume and area, and with
// `kCentroids` their moments. The triangles of a face are made in a list kept per thread.
// `kStatus` answers whether the area is positive alone: no area is negative, so when none can be
// NaN it is as soon as one triangle has some.
// `moderate`: Moderate(faces), when the caller has it.
template <Sum kSum>
bool SumTriangles(const std::vector<Face>& faces, MassProps& out, double tol, const bool* moderate = nullptr) {
  constexpr bool kCentroids = kSum == Sum::kCentroids;
  out = {};
  if (faces.empty()) return false;
  const bool firstArea = kSum == Sum::kStatus && (moderate ? *moderate : Moderate(faces));
  const DPoint3d o = faces[0].outer.empty() ? DPoint3d{} : faces[0].outer[0];
  double vol = 0, area = 0;
  DVec3d vm{}, am{};
  using Triangles = std::vector<std::array<DPoint3d, 3>>;
  Triangles& tris = ThreadScratch<Triangles>();
  const ScratchTrim trim{tris, [](const Triangles& t) { return t.capacity() > kKeptPoints; }};
  for (const Face& f : faces) {
    tris.clear();
    if (!Triangulate(f, tris, tol)) continue;  // degenerate faces add nothing
    for (const auto& t : tris) {
      DVec3d a = Sub(t[0], o), b = Sub(t[1], o), c = Sub(t[2], o);
      if constexpr (kSum != Sum::kStatus) {
        double v = Dot(a, Cross(b, c)) / 6.0;
        vol += v;
        if constexpr (kCentroids)
          vm = {vm.x + v * (a.x + b.x + c.x) / 4, vm.y + v * (a.y + b.y + c.y) / 4, vm.z + v * (a.z + b.z + c.z) / 4};
      }
      double s = Cross(Sub(t[1], t[0]), Sub(t[2], t[0])).Magnitude() / 2;
      area += s;
      if (firstArea && s > 0) return true;
      if constexpr (kCentroids)
        am = {am.x + s * (a.x + b.x + c.x) / 3, am.y + s * (a.y + b.y + c.y) / 3, am.z + s * (a.z + b.z + c.z) / 3};
    }
  }
  out.volume = vol;
  out.area = area;
  if constexpr (kCentroids) {
    if (std::fabs(vol) > 0) out.volumeCentroid = Add(o, Scale(vm, 1 / vol));
    if (area > 0) out.areaCentroid = Add(o, Scale(am, 1 / area));
  }
  return area > 0;
}
}  // namespace

bool FaceMassProps(const std::vector<Face>& faces, MassProps& out, double tol) {
  return SumTriangles<Sum::kCentroids>(faces, out, tol);
}

bool FaceVolume(const std::vector<Face>& faces, double& volume, double tol) {
  MassProps m;
  const bool measured = SumTriangles<Sum::kVolume>(faces, m, tol);
  volume = m.volume;
  return measured;
}

bool FacesMeasure(const std::vector<Face>& faces, double tol) {
  MassProps m;
  return SumTriangles<Sum::kStatus>(faces, m, tol);
}

bool FacesShowArea(const std::vector<Face>& faces, double tol) {
  MassProps m;
  const bool moderate = Moderate(faces);
  return moderate && SumTriangles<Sum::kStatus>(faces, m, tol, &moderate);
}

double SignedVolume(const Face& f, const DPoint3d& centre) {
  return f.outer.empty() ? 0.0 : Dot(Sub(f.outer[0], centre), FaceAreaVector(f)) / 3.0;
}

double SignedVolume(const std::vector<Face>& faces, const DPoint3d& centre) {
  double v = 0;
  for (const Face& f : faces) v += SignedVolume(f, centre);
  return v;
}

namespace {
// The loops a prism sweeps: the profile's outer loop counter-clockwise about `v`, its holes of at
// least three points clockwise; false for a degenerate profile or a sweep in its plane.
bool SweptLoops(const Face& profile, const DVec3d& v, Loop& o, std::vector<Loop>& hs) {
  DVec3d n = AreaVector(profile.outer);
  if (n.Magnitude() == 0 || std::fabs(Dot(n, v)) <= 1e-12 * n.Magnitude() * v.Magnitude()) return false;
  auto ccw = [&](Loop l, bool wantCcw) {
    if ((Dot(AreaVector(l), v) > 0) != wantCcw) std::reverse(l.begin(), l.end());
    return l;
  };
  o = ccw(profile.outer, true);
  hs.reserve(profile.holes.size());
  for (const auto& h : profile.holes)
    if (h.size() >= 3) hs.push_back(ccw(h, false));
  return true;
}

Loop Moved(const Loop& l, const DVec3d& v) {
  Loop r;
  r.reserve(l.size());
  for (const auto& p : l) r.push_back(Add(p, v));
  return r;
}

// The bottom (facing against `v`) and the top of the prism of the swept loops.
void Ends(const Loop& o, const std::vector<Loop>& hs, const DVec3d& v, Face& bottom, Face& top) {
  bottom.outer.assign(o.rbegin(), o.rend());
  top.outer.reserve(o.size());
  for (const auto& p : o) top.outer.push_back(Add(p, v));
  bottom.holes.reserve(hs.size());
  top.holes.reserve(hs.size());
  for (const auto& h : hs) {
    bottom.holes.emplace_back(h.rbegin(), h.rend());
    top.holes.push_back(Moved(h, v));
  }
}
}  // namespace

bool PrismSweeps(const Face& profile, const DVec3d& v) {
  const DVec3d n = AreaVector(profile.outer);
  return n.Magnitude() != 0 && std::fabs(Dot(n, v)) > 1e-12 * n.Magnitude() * v.Magnitude();
}

bool Prism(const Face& profile, const DVec3d& v, std::vector<Face>& out) {
  Loop o;
  std::vector<Loop> hs;
  if (!SweptLoops(profile, v, o, hs)) return false;
  size_t sideFaces = o.size();
  for (const auto& h : hs) sideFaces += h.size();
  Face bottom, top;
  Ends(o, hs, v, bottom, top);
  if (out.empty()) out.reserve(2 + sideFaces);  // not where prisms are gathered one after another
  out.push_back(std::move(bottom));
  out.push_back(std::move(top));
  auto sides = [&](const Loop& l) {
    for (size_t i = 0; i < l.size(); ++i) {
      const DPoint3d& a = l[i];
      const DPoint3d& b = l[(i + 1) % l.size()];
      out.push_back(Face{{a, b, Add(b, v), Add(a, v)}, {}, 0});
    }
  };
  sides(o);
  for (const auto& h : hs) sides(h);
  return true;
}

bool PrismEnds(const Face& profile, const DVec3d& v, std::vector<Face>& out) {
  Loop o;
  std::vector<Loop> hs;
  if (!SweptLoops(profile, v, o, hs)) return false;
  out.resize(2);
  for (Face& f : out) f.outer.clear(), f.holes.clear();  // room of a former call, kept
  Ends(o, hs, v, out[0], out[1]);
  return true;
}

std::vector<Face> BoxFaces(const DRange3d& r) {
  std::vector<Face> out;
  Face base{{{r.low.x, r.low.y, r.low.z},
             {r.high.x, r.low.y, r.low.z},
             {r.high.x, r.high.y, r.low.z},
             {r.low.x, r.high.y, r.low.z}},
            {},
            0};
  Prism(base, DVec3d{0, 0, r.high.z - r.low.z}, out);
  return out;
}

int Parity2d(double x, double y, const Loop& l, double tol) {
  bool in = false;
  const size_t k = l.size();
  for (size_t i = 0, j = k - 1; i < k; j = i++) {
    const DPoint3d &a = l[i], &b = l[j];
    double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    double px = a.x + t * dx - x, py = a.y + t * dy - y;
    if (px * px + py * py <= tol * tol) return 0;
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in ? 1 : -1;
}

}  // namespace hsa::geom
