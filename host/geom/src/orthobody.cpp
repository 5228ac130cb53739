#include "src/orthobody.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>

namespace hsa::geom {
namespace {

double Get(const DRange3d& r, int axis, bool high) {
  const DPoint3d& p = high ? r.high : r.low;
  return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

}  // namespace

bool BoxMinusBoxes(const Transform& frame, const DRange3d& box, const std::vector<DRange3d>& cuts, double tol,
                   std::vector<Face>& out) {
  out.clear();
  if (box.IsEmpty()) return false;
  const double extent = std::max({std::fabs(box.low.x), std::fabs(box.low.y), std::fabs(box.low.z),
                                  std::fabs(box.high.x), std::fabs(box.high.y), std::fabs(box.high.z), tol});
  // Cuts are clamped to the box, so every coordinate stays within the box's extent.
  const double scale = std::ldexp(1.0, 50) / extent;
  auto I = [&](double v) { return static_cast<ClipperLib::cInt>(std::llround(v * scale)); };
  std::vector<DRange3d> clamped;
  for (const DRange3d& c : cuts) {
    DRange3d k = c;
    k.low = {std::max(c.low.x, box.low.x), std::max(c.low.y, box.low.y), std::max(c.low.z, box.low.z)};
    k.high = {std::min(c.high.x, box.high.x), std::min(c.high.y, box.high.y), std::min(c.high.z, box.high.z)};
    if (k.high.x - k.low.x > tol && k.high.y - k.low.y > tol && k.high.z - k.low.z > tol) clamped.push_back(k);
  }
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
    for (size_t j = 0; j < planes.size(); ++j) {
      const double c = planes[j];
      const ClipperLib::Paths &lo = sections[j], &hi = sections[j + 1];
      for (int dir : {1, -1}) {
        if ((dir > 0 ? lo : hi).empty()) continue;  // no face where nothing is left to face
        ClipperLib::Clipper cl;
        cl.AddPaths(dir > 0 ? lo : hi, ClipperLib::ptSubject, true);
        cl.AddPaths(dir > 0 ? hi : lo, ClipperLib::ptClip, true);
        ClipperLib::PolyTree tree;
        cl.Execute(ClipperLib::ctDifference, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        DVec3d n{};
        (k == 0 ? n.x : k == 1 ? n.y : n.z) = dir;
        DVec3d wn = frame.MultiplyVector(n);
        auto world = [&](const ClipperLib::Path& p) {
          Loop l;
          for (const auto& ip : p) {
            double v[3];
            v[k] = c;
            v[a] = static_cast<double>(ip.X) / scale;
            v[b] = static_cast<double>(ip.Y) / scale;
            l.push_back(frame.Multiply(DPoint3d{v[0], v[1], v[2]}));
          }
          return l;
        };
        auto orient = [&](Loop l, bool outer) {
          if ((Dot(AreaVector(l), wn) > 0) != outer) std::reverse(l.begin(), l.end());
          return l;
        };
        std::vector<const ClipperLib::PolyNode*> stack(tree.Childs.begin(), tree.Childs.end());
        while (!stack.empty()) {
          const ClipperLib::PolyNode* node = stack.back();
          stack.pop_back();
          Face f;
          f.outer = orient(world(node->Contour), true);
          for (const auto* h : node->Childs) {
            f.holes.push_back(orient(world(h->Contour), false));
            for (const auto* island : h->Childs) stack.push_back(island);
          }
          out.push_back(std::move(f));
        }
      }
    }
  }
  return true;
}

}  // namespace hsa::geom
