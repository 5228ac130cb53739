/*
 * Computes a 2D boolean of two face sets lying in the plane of `frame`. It maps every point into
 * the frame's local x/y, scales the points onto an integer grid and runs Clipper on the result. It
 * then walks Clipper's tree: each outer contour and its direct hole children become one face, and
 * islands inside those holes are pushed back onto the stack to become faces of their own. Results
 * are mapped back through `frame` and appended to `out` without clearing it.
 */
#include "src/clip2d.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>

namespace hsa::geom {

bool Clip2d(const std::vector<Face>& a, const std::vector<Face>& b, int op, bool evenOdd, const Transform& frame,
            double tol, std::vector<Face>& out) {
  Transform toLocal;
  // A singular frame has no inverse, so the call fails before touching `out`.
  if (!toLocal.InverseOf(frame)) return false;
  double extent = 0;
  auto scan = [&](const std::vector<Face>& fs) {
    for (const Face& f : fs) {
      for (const auto& p : f.outer) {
        DPoint3d q = toLocal.Multiply(p);
        // Local z is ignored, so points off the plane are flattened.
        extent = std::max({extent, std::fabs(q.x), std::fabs(q.y)});
      }
      for (const auto& h : f.holes)
        for (const auto& p : h) {
          DPoint3d q = toLocal.Multiply(p);
          extent = std::max({extent, std::fabs(q.x), std::fabs(q.y)});
        }
    }
  };
  scan(a);
  scan(b);
  // As fine a grid as keeps every coordinate within 2^50 (exact in a double, far below Clipper's
  // 2^62 range); the tolerance must still span at least 16 units.
  double scale = std::ldexp(1.0, 50) / std::max(extent, tol);
  // For example, extent 100 and tol 1e-3 give a scale near 1.1e13, so the tolerance spans about
  // 1.1e10 units and passes; the check fails once extent/tol exceeds 2^46.
  if (tol * scale < 16) return false;
  if (!(scale > 0) || !std::isfinite(scale)) return false;
  auto path = [&](const Loop& l) {
    ClipperLib::Path p;
    for (const auto& pt : l) {
      DPoint3d q = toLocal.Multiply(pt);
      p.push_back({static_cast<ClipperLib::cInt>(std::llround(q.x * scale)),
                   static_cast<ClipperLib::cInt>(std::llround(q.y * scale))});
    }
    return p;
  };
  ClipperLib::Clipper c;
  auto add = [&](const std::vector<Face>& fs, ClipperLib::PolyType t) {
    for (const Face& f : fs) {
      if (f.outer.size() >= 3) c.AddPath(path(f.outer), t, true);
      for (const auto& h : f.holes)
        if (h.size() >= 3) {
          // Holes run against the outer loop so that non-zero fill leaves them open.
          ClipperLib::Path hp = path(h);
          if (ClipperLib::Orientation(hp) == ClipperLib::Orientation(path(f.outer))) ClipperLib::ReversePath(hp);
          c.AddPath(hp, t, true);
        }
    }
  };
  add(a, ClipperLib::ptSubject);
  add(b, ClipperLib::ptClip);
  // Any op other than 0, 1 or 2 falls through to xor.
  ClipperLib::ClipType ct = op == 0   ? ClipperLib::ctUnion
                            : op == 1 ? ClipperLib::ctIntersection
                            : op == 2 ? ClipperLib::ctDifference
                                      : ClipperLib::ctXor;
  ClipperLib::PolyFillType ft = evenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero;
  ClipperLib::PolyTree tree;
  if (!c.Execute(ct, tree, ft, ft)) return false;
  auto loop = [&](const ClipperLib::Path& p) {
    Loop l;
    for (const auto& ip : p) l.push_back(frame.Multiply(DPoint3d{ip.X / scale, ip.Y / scale, 0}));
    return l;
  };
  std::vector<const ClipperLib::PolyNode*> stack;
  for (const auto* n : tree.Childs) stack.push_back(n);
  while (!stack.empty()) {
    const ClipperLib::PolyNode* n = stack.back();
    stack.pop_back();
    if (n->IsHole()) continue;
    Face f;
    f.outer = loop(n->Contour);
    // Outer loops are reversed to counter-clockwise and holes to clockwise, whatever order Clipper
    // returned.
    if (!ClipperLib::Orientation(n->Contour)) std::reverse(f.outer.begin(), f.outer.end());
    for (const auto* h : n->Childs) {
      Loop hl = loop(h->Contour);
      if (ClipperLib::Orientation(h->Contour)) std::reverse(hl.begin(), hl.end());
      f.holes.push_back(std::move(hl));
      for (const auto* island : h->Childs) stack.push_back(island);
    }
    out.push_back(std::move(f));
  }
  return true;
}

}  // namespace hsa::geom
