// Single-B-rep forms of list operations, orientation reversal, more polygon operations.
#include <hsa/framework/types.h>

#include <algorithm>
#include <cmath>

#include "src/brepimpl.h"

using namespace hsa::geom;

namespace {

// A list of one copy of the B-rep.
vnbreplist ListOf(const vnbrep& b) {
  vnbreplist l;
  // The list holds its own copy of `b`, so list operations applied to it leave the caller's B-rep
  // unchanged until a result is copied back.
  l.breps.push_back(std::make_unique<vnbrep>(b));
  return l;
}

void Reverse(Loop& l) { std::reverse(l.begin(), l.end()); }

void ReverseFace(Face& f) {
  Reverse(f.outer);
  // Reversing every loop, holes included, flips the face's orientation while keeping holes
  // opposite to the outer loop.
  for (Loop& h : f.holes) Reverse(h);
}

// Proper or touching intersection of segments pq and rs in 2D.
bool SegmentsMeet(const DPoint3d& p, const DPoint3d& q, const DPoint3d& r, const DPoint3d& s, double tol) {
  auto cross = [](const DPoint3d& a, const DPoint3d& b, const DPoint3d& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  };
  auto onSegment = [&](const DPoint3d& a, const DPoint3d& b, const DPoint3d& c) {
    return std::min(a.x, b.x) - tol <= c.x && c.x <= std::max(a.x, b.x) + tol && std::min(a.y, b.y) - tol <= c.y &&
           c.y <= std::max(a.y, b.y) + tol;
  };
  // Each cross product below equals the other segment's length times the point's distance from
  // that segment's line, so the tolerances are scaled by that length to compare true distances
  // with `tol`.
  const double lpq = std::hypot(q.x - p.x, q.y - p.y), lrs = std::hypot(s.x - r.x, s.y - r.y);
  const double d1 = cross(r, s, p), d2 = cross(r, s, q), d3 = cross(p, q, r), d4 = cross(p, q, s);
  const double e1 = tol * lrs, e2 = tol * lpq;
  // A proper crossing needs both endpoints of each segment strictly on opposite sides of the
  // other's line, beyond the tolerance band.
  if (((d1 > e1 && d2 < -e1) || (d1 < -e1 && d2 > e1)) && ((d3 > e2 && d4 < -e2) || (d3 < -e2 && d4 > e2))) return true;
  // Otherwise the segments touch when an endpoint lies within the band of the other line and
  // inside its bounding box grown by `tol`.
  return (std::fabs(d1) <= e1 && onSegment(r, s, p)) || (std::fabs(d2) <= e1 && onSegment(r, s, q)) ||
         (std::fabs(d3) <= e2 && onSegment(p, q, r)) || (std::fabs(d4) <= e2 && onSegment(p, q, s));
}

// The face's normal; for a loop whose signed areas cancel (a bow tie), the largest cross product
// of its spokes from the first point.
DVec3d SomeNormal(const Face& f) {
  DVec3d n = FaceNormal(f);
  // A nonzero face normal is used as is; a loop of fewer than three points returns it unchanged,
  // possibly zero.
  if (n.Magnitude() > 0 || f.outer.size() < 3) return n;
  for (size_t i = 1; i + 1 < f.outer.size(); ++i) {
    const DVec3d c = Cross(Sub(f.outer[i], f.outer[0]), Sub(f.outer[i + 1], f.outer[0]));
    if (c.Magnitude() > n.Magnitude()) n = c;
  }
  n.Normalize();
  return n;
}

bool FaceSelfIntersects(const Face& f) {
  const DVec3d n = SomeNormal(f);
  // A face with no usable normal, or an empty outer loop, is reported as not self-intersecting.
  if (n.Magnitude() == 0 || f.outer.empty()) return false;
  Transform toLocal;
  if (!toLocal.InverseOf(PlaneFrame(f.outer[0], n))) return false;
  const double tol = Tolerance(LoopRange(f.outer));
  struct Seg {
    DPoint3d a, b;
    size_t loop, index, count;
  };
  std::vector<Seg> segs;
  std::vector<const Loop*> loops{&f.outer};
  for (const Loop& h : f.holes) loops.push_back(&h);
  for (size_t k = 0; k < loops.size(); ++k) {
    // Indices and counts refer to the cleaned loop, which the adjacency test below relies on.
    const Loop l = CleanLoop(*loops[k], tol);
    for (size_t i = 0; i < l.size(); ++i)
      segs.push_back({toLocal.Multiply(l[i]), toLocal.Multiply(l[(i + 1) % l.size()]), k, i, l.size()});
  }
  for (size_t i = 0; i < segs.size(); ++i)
    for (size_t j = i + 1; j < segs.size(); ++j) {
      const Seg &u = segs[i], &v = segs[j];
      // Consecutive segments of one loop share a vertex and would always meet, so they are
      // skipped; this includes the wrap pair, e.g. segments 0 and 3 of a four-segment loop.
      if (u.loop == v.loop && (v.index == u.index + 1 || (u.index == 0 && v.index + 1 == v.count)))
        continue;  // adjacent
      if (SegmentsMeet(u.a, u.b, v.a, v.b, tol)) return true;
    }
  return false;
}

}  // namespace

StatusInt hsaVNBrep_getLumps(const vnbrep* b, vnbreplist** out) {
  if (!b) return HSA_ERROR;
  return BrepLumps(*b, out);
}

StatusInt hsaVNBrep_getSheetIsPlanar(const vnbrep* b, vnplane* plane) {
  if (!b) return HSA_ERROR;
  const vnbreplist l = ListOf(*b);
  return hsaVNBrepList_getSheetIsPlanar(&l, plane);
}

StatusInt hsaVNBrep_degrade(vnbrep* b, double tolerance, double maxFacetLength) {
  if (!b) return HSA_ERROR;
  vnbreplist l = ListOf(*b);
  const StatusInt s = hsaVNBrepList_degrade(&l, tolerance, maxFacetLength);
  // The result is copied back only on success, so a failure leaves `b` as it was.
  if (s == 0) *b = *l.breps[0];
  return s;
}

// A null B-rep gives -1 rather than a colour.
int hsaVNBrep_getColor(const vnbrep* b) { return b ? b->colour : -1; }

StatusInt hsaVNBrep_setLevel(vnbrep* b, uint32_t level) {
  if (!b) return HSA_ERROR;
  b->level = level;
  return 0;
}

StatusInt hsaVNBrepList_reverseOrientation(vnbreplist* list) {
  if (!list) return HSA_ERROR;
  for (auto& b : list->breps) {
    // The exact arc is looked up before any loop is reversed.
    const bool exact = ExactArc(*b) != nullptr;
    for (Face& f : b->faces) ReverseFace(f);
    for (Loop& w : b->wires) Reverse(w);
    if (exact && b->type == 3) {
      std::swap(b->arc.start, b->arc.end);  // the stroke now starts at the arc's end
    } else if (exact) {
      // A circle sheet: turn the reversed loop back to the arc's start, which it leaves backwards.
      Loop& l = b->faces[0].outer;
      // Rotating right by one brings the start back to the front, e.g. [p3,p2,p1,p0] becomes
      // [p0,p3,p2,p1].
      std::rotate(l.begin(), l.end() - 1, l.end());
      // Mirroring the end about the start reverses the sweep, e.g. start 0 and end 2π give end
      // −2π.
      b->arc.end = 2 * b->arc.start - b->arc.end;
    }
  }
  return 0;
}

StatusInt hsaVNPolyList_duplicateSingle(vnpolylist** out, const vnpolylist* list) {
  if (!out || !list || list->polys.empty()) return HSA_ERROR;
  *out = new vnpolylist{{list->polys.front()}};
  return 0;
}

StatusInt hsaVNPoly_duplicate(vnpolylist** out, const vnpoly* p) {
  if (!out || !p) return HSA_ERROR;
  *out = new vnpolylist{{*p}};
  return 0;
}

StatusInt hsaVNPoly_scale(vnpoly* p, double factor) {
  if (!p || !std::isfinite(factor)) return HSA_ERROR;
  auto scale = [&](Loop& l) {
    // Scaling is about the origin and applies to z as well.
    for (DPoint3d& q : l) q = {q.x * factor, q.y * factor, q.z * factor};
  };
  scale(p->face.outer);
  for (Loop& h : p->face.holes) scale(h);
  return 0;
}

StatusInt hsaVNPolyList_scale(vnpolylist* list, double factor) {
  if (!list || !std::isfinite(factor)) return HSA_ERROR;
  for (vnpoly& p : list->polys) hsaVNPoly_scale(&p, factor);
  return 0;
}

StatusInt hsaVNPolyList_setZ(vnpolylist* list, double z) {
  if (!list || !std::isfinite(z)) return HSA_ERROR;
  for (vnpoly& p : list->polys) {
    for (DPoint3d& q : p.face.outer) q.z = z;
    for (Loop& h : p.face.holes)
      for (DPoint3d& q : h) q.z = z;
  }
  return 0;
}

StatusInt hsaVNPolyList_orient(vnpolylist* list, const DVec3d* direction) {
  if (!list || !direction) return HSA_ERROR;
  for (vnpoly& p : list->polys)
    if (Dot(AreaVector(p.face.outer), *direction) < 0) ReverseFace(p.face);
  return 0;
}

bool hsaVNPolyList_selfIntersects(const vnpolylist* list) {
  if (!list) return false;
  for (const vnpoly& p : list->polys)
    if (FaceSelfIntersects(p.face)) return true;
  return false;
}

bool hsaVNPoly_isRectangle(const vnpoly* p, double tolerance, double* x, double* y, Transform* t) {
  // A face with holes is never treated as a rectangle.
  if (!p || !p->face.holes.empty()) return false;
  return IsRectangleLoop(p->face.outer, tolerance, x, y, t);
}
