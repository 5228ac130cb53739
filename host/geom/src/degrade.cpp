// Exact B-reps turned into polygons, and facets split to a maximum edge length.
#include <hsa/framework/types.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "occt/kernel.h"
#include "src/brepimpl.h"

using namespace hsa::geom;

namespace {

using Coords = std::tuple<double, double, double>;

// Facets whose edges are at most `limit` long. Every longer edge is halved at one midpoint, the
// same from both of its faces, so neighbours stay joined: polygons take the midpoints into their
// loops, triangles split into two, three or four. Repeated until no edge is longer; false when
// that does not settle.
bool SplitFacets(std::vector<Face>& faces, std::vector<bool> curved, std::vector<Loop>& wires, double limit) {
  constexpr int kMaxPasses = 64;
  constexpr double kMaxPoints = 4e6;  // a limit far below the body's size: not available
  // Estimated first: a triangle ends near (longest edge / limit)^2 pieces, a loop near its length / limit points.
  double estimate = 0;
  auto pieces = [&](const Loop& l, bool closed) {
    for (size_t i = 0; i + (closed ? 0 : 1) < l.size(); ++i)
      estimate += std::ceil(l[i].Distance(l[(i + 1) % l.size()]) / limit);
  };
  for (size_t i = 0; i < faces.size(); ++i) {
    const Face& f = faces[i];
    if (curved[i] && f.outer.size() == 3 && f.holes.empty()) {
      double longest = 0;
      for (size_t k = 0; k < 3; ++k) longest = std::max(longest, f.outer[k].Distance(f.outer[(k + 1) % 3]));
      estimate += 3 * std::pow(std::ceil(longest / limit), 2);
    } else {
      pieces(f.outer, true);
      for (const Loop& h : f.holes) pieces(h, true);
    }
  }
  for (const Loop& w : wires) pieces(w, false);
  if (!(estimate <= kMaxPoints)) return false;
  auto key = [](const DPoint3d& p, const DPoint3d& q) {
    Coords a{p.x, p.y, p.z}, b{q.x, q.y, q.z};
    return a < b ? std::pair{a, b} : std::pair{b, a};
  };
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    std::map<std::pair<Coords, Coords>, DPoint3d> mids;
    auto mark = [&](const Loop& l, bool closed) {
      for (size_t i = 0; i + (closed ? 0 : 1) < l.size(); ++i) {
        const DPoint3d& p = l[i];
        const DPoint3d& q = l[(i + 1) % l.size()];
        if (p.Distance(q) > limit) mids[key(p, q)] = {(p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2};
      }
    };
    for (const Face& f : faces) {
      mark(f.outer, true);
      for (const Loop& h : f.holes) mark(h, true);
    }
    for (const Loop& w : wires) mark(w, false);
    if (mids.empty()) return true;
    auto mid = [&](const DPoint3d& p, const DPoint3d& q) -> const DPoint3d* {
      auto it = mids.find(key(p, q));
      return it == mids.end() ? nullptr : &it->second;
    };
    auto refine = [&](const Loop& l, bool closed) {
      Loop out;
      for (size_t i = 0; i < l.size(); ++i) {
        out.push_back(l[i]);
        if (!closed && i + 1 == l.size()) break;
        if (const DPoint3d* m = mid(l[i], l[(i + 1) % l.size()])) out.push_back(*m);
      }
      return out;
    };
    double points = 0;
    for (Loop& w : wires) {
      w = refine(w, false);
      points += w.size();
    }
    std::vector<Face> next;
    std::vector<bool> nextCurved;
    for (size_t i = 0; i < faces.size(); ++i) {
      const Face& f = faces[i];
      if (points > kMaxPoints) return false;
      auto emit = [&](const DPoint3d& a, const DPoint3d& b, const DPoint3d& c) {
        points += 3;
        Face t{{a, b, c}, {}, f.type};
        t.material = f.material;
        next.push_back(std::move(t));
        nextCurved.push_back(true);
      };
      if (!curved[i] || f.outer.size() != 3 || !f.holes.empty()) {
        Face g = f;
        g.outer = refine(f.outer, true);
        points += g.outer.size();
        for (Loop& h : g.holes) {
          h = refine(h, true);
          points += h.size();
        }
        next.push_back(std::move(g));
        nextCurved.push_back(false);
        continue;
      }
      // Turned so the split edges come first: (a b), then (b c), then (c a).
      std::array<DPoint3d, 3> v{f.outer[0], f.outer[1], f.outer[2]};
      auto split = [&](int k) { return mid(v[static_cast<size_t>(k)], v[static_cast<size_t>((k + 1) % 3)]); };
      int n = 0;
      for (int k = 0; k < 3; ++k) n += split(k) != nullptr;
      for (int turn = 0; turn < 3 && n > 0 && n < 3; ++turn) {
        if (split(0) && (n == 1 || split(1))) break;
        std::rotate(v.begin(), v.begin() + 1, v.end());
      }
      const DPoint3d &a = v[0], &b = v[1], &c = v[2];
      if (n == 0) {
        points += 3;
        next.push_back(f);
        nextCurved.push_back(true);
      } else if (n == 1) {
        const DPoint3d ab = *split(0);
        emit(a, ab, c), emit(ab, b, c);
      } else if (n == 2) {
        const DPoint3d ab = *split(0), bc = *split(1);
        emit(ab, b, bc);
        if (a.Distance(bc) <= ab.Distance(c))
          emit(a, ab, bc), emit(a, bc, c);
        else
          emit(a, ab, c), emit(ab, bc, c);
      } else {
        const DPoint3d ab = *split(0), bc = *split(1), ca = *split(2);
        emit(a, ab, ca), emit(ab, b, bc), emit(ca, bc, c), emit(ab, bc, ca);
      }
    }
    faces = std::move(next);
    curved = std::move(nextCurved);
  }
  return false;
}

}  // namespace

// Exact B-reps become polygons at the tolerance (planar faces one polygon with holes, curved
// faces triangles, each keeping its face's material); a maximum facet length > 0 then splits
// every B-rep's longer edges. Nothing changes when any B-rep fails.
StatusInt hsaVNBrepList_degrade(vnbreplist* l, double tolerance, double maxFacetLength) {
  if (!l || !std::isfinite(tolerance) || !std::isfinite(maxFacetLength)) return HSA_ERROR;
  std::vector<std::unique_ptr<vnbrep>> out;
  for (const auto& b : l->breps) {
    auto x = std::make_unique<vnbrep>(*b);
    std::vector<bool> curved(x->faces.size(), false);
    if (const occt::Exact* e = ExactOf(*b)) {
      DRange3d r;
      occt::Facets facets;
      if (occt::ExactRange(*e, r) != 0) return HSA_ERROR;
      const double deflection = tolerance > 0 ? tolerance : kStandInDeflection * std::max(r.DiagonalDistance(), 1e-9);
      if (occt::Tessellate(*e, deflection, 0.5, facets) != 0) return HSA_ERROR;
      std::map<int, std::wstring> materials;
      for (size_t i = 0; i < b->faces.size(); ++i) materials.emplace(b->exactFaces[i], b->faces[i].material);
      for (size_t i = 0; i < facets.faces.size(); ++i) facets.faces[i].material = materials[facets.source[i]];
      x->faces = std::move(facets.faces);
      curved = std::move(facets.curved);
    }
    if (!x->measureOnly) {  // a measure stays while its polygons do
      x->exact.reset();
      x->exactFaces.clear();
      x->exactStamp = 0;
    }
    if (maxFacetLength > 0 && !SplitFacets(x->faces, std::move(curved), x->wires, maxFacetLength)) return HSA_ERROR;
    out.push_back(std::move(x));
  }
  l->breps = std::move(out);
  return 0;
}
