// Booleans of B-rep lists (solids in the kernel, coplanar sheets in their plane), clash and
// ray tests, sweeps.
#include <hsa/framework/types.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>

#include "occt/kernel.h"
#include "src/brepimpl.h"
#include "src/clip2d.h"

using namespace hsa::geom;

// --- booleans, clash and ray tests, sweeps ---

namespace {
// Result faces of a boolean take the material of the operand face they lie in: parallel
// (either sense: a difference turns the tool's faces round), in its plane, and holding the
// result face's inner point (a face merged from coplanar faces: the one holding that point).
// The first operand's faces are asked first. Nothing to do when no operand face has a material.
void CarryMaterials(const std::vector<std::vector<Face>*>& results, const vnbreplist& a, const vnbreplist& b,
                    double tol) {
  struct Source {
    const Face* face;
    DVec3d normal;
    Transform toLocal;
    Loop outer;
    std::vector<Loop> holes;
  };
  std::vector<Source> sources;
  bool any = false;
  for (const vnbreplist* l : {&a, &b})
    for (const auto& br : l->breps)
      for (const Face& f : br->faces) any = any || !f.material.empty();
  if (!any) return;
  auto flat = [](const Transform& t, const Loop& l) {
    Loop o;
    o.reserve(l.size());
    for (const auto& p : l) o.push_back(t.Multiply(p));
    return o;
  };
  for (const vnbreplist* l : {&a, &b})
    for (const auto& br : l->breps)
      for (const Face& f : br->faces) {
        const DVec3d n = FaceNormal(f);
        if (n.Magnitude() == 0 || f.outer.empty()) continue;
        Source src{&f, n, {}, {}, {}};
        if (!src.toLocal.InverseOf(PlaneFrame(f.outer.front(), n))) continue;
        src.outer = flat(src.toLocal, f.outer);
        for (const Loop& h : f.holes) src.holes.push_back(flat(src.toLocal, h));
        sources.push_back(std::move(src));
      }
  std::vector<std::array<DPoint3d, 3>> tris;
  for (std::vector<Face>* res : results)
    for (Face& f : *res) {
      const DVec3d n = FaceNormal(f);
      tris.clear();
      if (n.Magnitude() == 0 || !Triangulate(f, tris, tol) || tris.empty()) continue;
      DPoint3d inner;
      double best = -1;
      for (const auto& t : tris) {
        const double area = Cross(Sub(t[1], t[0]), Sub(t[2], t[0])).Magnitude();
        if (area > best)
          best = area,
          inner = {(t[0].x + t[1].x + t[2].x) / 3, (t[0].y + t[1].y + t[2].y) / 3, (t[0].z + t[1].z + t[2].z) / 3};
      }
      for (const Source& src : sources) {
        if (std::abs(std::abs(Dot(n, src.normal)) - 1) > 1e-9) continue;
        const DPoint3d q = src.toLocal.Multiply(inner);
        if (std::abs(q.z) > tol || Parity2d(q.x, q.y, src.outer, tol) < 0) continue;
        bool inHole = false;
        for (const Loop& h : src.holes) inHole = inHole || Parity2d(q.x, q.y, h, tol) > 0;
        if (inHole) continue;
        f.material = src.face->material;
        break;
      }
    }
}
}  // namespace

namespace {

// An upright prism (a space's body, the reach of a door or window): every face level or upright and
// every vertex at one of two heights within the tolerance. Its plan is the faces facing down.
struct Upright {
  std::vector<Face> plan;
  double low = 0, high = 0;
};

bool UprightOf(const std::vector<Face>& faces, double tol, Upright& out) {
  out = Upright{};
  DRange3d range = FacesRange(faces);
  if (range.IsEmpty() || range.high.z - range.low.z <= tol) return false;
  out.low = range.low.z;
  out.high = range.high.z;
  const auto level = [&](const Loop& l, double z) {
    return std::all_of(l.begin(), l.end(), [&](const DPoint3d& p) { return std::fabs(p.z - z) <= tol; });
  };
  for (const Face& f : faces) {
    for (const DPoint3d& p : f.outer)
      if (std::fabs(p.z - out.low) > tol && std::fabs(p.z - out.high) > tol) return false;
    const DVec3d n = FaceNormal(f);
    if (std::fabs(n.z) <= 1e-9) continue;  // upright
    if (std::fabs(n.x) > 1e-9 || std::fabs(n.y) > 1e-9) return false;
    if (n.z < 0 && level(f.outer, out.low))
      out.plan.push_back(f);
    else if (!(n.z > 0 && level(f.outer, out.high)))
      return false;
  }
  return !out.plan.empty();
}

// Mean width (twice the area over the perimeter) and area of a plan region.
std::pair<double, double> WidthAndArea(const Face& region) {
  const auto length = [](const Loop& l) {
    double sum = 0;
    for (size_t k = 0; k < l.size(); ++k)
      sum += std::hypot(l[(k + 1) % l.size()].x - l[k].x, l[(k + 1) % l.size()].y - l[k].y);
    return sum;
  };
  double perimeter = length(region.outer);
  for (const Loop& h : region.holes) perimeter += length(h);
  const double area = FaceAreaVector(region).Magnitude();
  return {perimeter > 0 ? 2 * area / perimeter : 0, area};
}

// The upright prisms the common parts of upright prisms of `a` and `b` are, one a pair and plan
// region, where that is plain without the kernel: each common plan region wider on average than
// four tolerances with heights overlapping by as much, or plans or heights apart (nothing in
// common). Nullopt otherwise and for other solids. `any`: only whether some part is in common
// (an empty answer or one without faces).
std::optional<std::vector<std::vector<Face>>> UprightCommon(const vnbreplist& a, const vnbreplist& b, double tol,
                                                            bool any) {
  std::vector<Upright> ua(a.breps.size()), ub(b.breps.size());
  for (size_t i = 0; i < ua.size(); ++i)
    if (!UprightOf(a.breps[i]->faces, tol, ua[i])) return std::nullopt;
  for (size_t i = 0; i < ub.size(); ++i)
    if (!UprightOf(b.breps[i]->faces, tol, ub[i])) return std::nullopt;
  std::vector<std::vector<Face>> solids;
  for (const Upright& x : ua)
    for (const Upright& y : ub) {
      const double low = std::max(x.low, y.low), over = std::min(x.high, y.high) - low;
      if (over <= 0) continue;
      std::vector<Face> common;
      if (!Clip2d(x.plan, y.plan, 1, false, Transform::Identity(), tol, common)) return std::nullopt;
      for (Face& region : common) {
        const auto [width, area] = WidthAndArea(region);
        if (area == 0) continue;
        if (over <= 4 * tol || width <= 4 * tol) return std::nullopt;  // the kernel's fuzzy value decides
        if (any) return std::vector<std::vector<Face>>(1);
        for (DPoint3d& p : region.outer) p.z = low;
        for (Loop& h : region.holes)
          for (DPoint3d& p : h) p.z = low;
        if (FaceAreaVector(region).z < 0) {  // the profile faces up, along the sweep
          std::reverse(region.outer.begin(), region.outer.end());
          for (Loop& h : region.holes) std::reverse(h.begin(), h.end());
        }
        std::vector<Face> faces;
        if (!Prism(region, {0, 0, over}, faces)) return std::nullopt;
        solids.push_back(std::move(faces));
      }
    }
  return solids;
}

// Whether a closed solid of any form and an upright prism surely share volume, found without the
// kernel: the solid's plan range lies within the prism's plan (to the tolerance: a solid standing
// against the prism's side), so their common part is the solid's slice between the prism's heights.
// Its volume is the flux of (x, 0, 0) through the solid's faces clipped to those heights (the level
// cut faces pass none), taken as sure when it exceeds the kernel's own threshold by more than the
// fuzzy value and the band a tolerance wide outside the plan can move it (four tolerances over every
// face). False where that is not plain: faces whose edges do not pair up in reverse (a shell not
// closed, or not oriented alike), a plan not held, a slice too thin.
bool SurelyHeldVolume(const std::vector<Face>& solid, const Upright& prism, double tol) {
  const DRange3d range = FacesRange(solid);
  if (range.IsEmpty() || range.high.z <= prism.low + 4 * tol || range.low.z >= prism.high - 4 * tol) return false;
  // Every edge met once each way, vertices as the kernel's sewing merges them.
  std::map<std::pair<std::array<long long, 3>, std::array<long long, 3>>, int> edges;
  const auto addEdges = [&](const Loop& l) {
    for (size_t k = 0; k < l.size(); ++k) {
      const auto p = VertexKey(l[k], tol), q = VertexKey(l[(k + 1) % l.size()], tol);
      if (p == q) continue;
      if (auto back = edges.find({q, p}); back != edges.end()) {
        if (--back->second == 0) edges.erase(back);
      } else {
        ++edges[{p, q}];
      }
    }
  };
  for (const Face& f : solid) {
    addEdges(f.outer);
    for (const Loop& h : f.holes) addEdges(h);
  }
  if (!edges.empty()) return false;
  const double m = 4 * tol;
  const Face rect(Loop{{range.low.x + tol, range.low.y + tol, prism.low},
                       {range.high.x - tol, range.low.y + tol, prism.low},
                       {range.high.x - tol, range.high.y - tol, prism.low},
                       {range.low.x + tol, range.high.y - tol, prism.low}});
  std::vector<Face> outside;
  if (!Clip2d({rect}, prism.plan, 2, false, Transform::Identity(), tol, outside)) return false;
  for (const Face& f : outside)
    if (FaceAreaVector(f).Magnitude() > 0) return false;
  // A loop cut to the heights [low, high] (a half-space at a time keeps the area integrals of a
  // loop of any form).
  const auto cut = [](const Loop& in, double z, bool above) {
    Loop out;
    for (size_t k = 0; k < in.size(); ++k) {
      const DPoint3d& p = in[k];
      const DPoint3d& q = in[(k + 1) % in.size()];
      const bool pin = above ? p.z >= z : p.z <= z, qin = above ? q.z >= z : q.z <= z;
      if (pin) out.push_back(p);
      if (pin != qin) {
        const double t = (z - p.z) / (q.z - p.z);
        out.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), z});
      }
    }
    return out;
  };
  const double cx = (range.low.x + range.high.x) / 2;
  // Of a loop seen along `n`: its area and the integral of (x - cx) over it, both signed.
  const auto moments = [&](const Loop& l, const DVec3d& n, double& area, double& moment) {
    area = moment = 0;
    for (size_t k = 1; k + 1 < l.size(); ++k) {
      const double a = Dot(Cross(Sub(l[k], l[0]), Sub(l[k + 1], l[0])), n) / 2;
      area += a;
      moment += a * ((l[0].x + l[k].x + l[k + 1].x) / 3 - cx);
    }
  };
  double volume = 0, surface = 0;
  for (const Face& f : solid) {
    const DVec3d n = FaceNormal(f);
    if (n.Magnitude() == 0) return false;
    surface += FaceAreaVector(f).Magnitude();
    if (n.x == 0) continue;
    double flux = 0;
    const auto add = [&](const Loop& l, double sign) {
      double whole = 0, area = 0, moment = 0;
      moments(l, n, whole, moment);
      moments(cut(cut(l, prism.low, true), prism.high, false), n, area, moment);
      flux += (whole < 0 ? -sign : sign) * moment;
    };
    add(f.outer, 1);
    for (const Loop& h : f.holes) add(h, -1);
    volume += n.x * flux;
  }
  return std::fabs(volume) > tol * tol * tol + m * surface;
}

// Whether a solid of one list surely shares volume with an upright prism of the other (either
// way round); false when that is not plain.
bool SurelyHeld(const vnbreplist& a, const vnbreplist& b, double tol) {
  for (const auto& [solids, prisms] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
    std::vector<Upright> upright(prisms->breps.size());
    bool all = true;
    for (size_t i = 0; i < upright.size() && all; ++i) all = UprightOf(prisms->breps[i]->faces, tol, upright[i]);
    if (!all) continue;
    for (const auto& solid : solids->breps)
      for (const Upright& prism : upright)
        if (SurelyHeldVolume(solid->faces, prism, tol)) return true;
  }
  return false;
}

}  // namespace

StatusInt hsaVNBrepList_sheetBoolean(vnbreplist** out, const vnbreplist* a, const vnbreplist* b, int op) {
  if (!out || !a || !b || op < 0 || op > 2) return HSA_ERROR;
  if (CommonType(a) != 2 || CommonType(b) != 2) return HSA_ERROR;
  double tol = Tolerance(ListRange(*a), ListRange(*b));
  Transform frame;
  if (!CommonPlane({a, b}, tol, frame)) return HSA_ERROR;  // non-coplanar sheets: not available
  std::vector<Face> res;
  if (!Clip2d(AllFaces(*a), AllFaces(*b), op, false, frame, tol, res)) return HSA_ERROR;
  CarryMaterials({&res}, *a, *b, tol);
  *out = SheetsOf(std::move(res));
  return 0;
}

namespace {
// Where one operand is a single solid lying within the other, a single convex solid, their common
// is the inner one: its faces, as it holds them (a recess, a niche: a tool wholly inside a wall).
// False for any other pair; the kernel answers those.
bool CommonWithinConvex(const vnbreplist& a, const vnbreplist& b, double tol, occt::Polyhedra& out) {
  if (a.breps.size() != 1 || b.breps.size() != 1) return false;
  // The side of each face plane of `outer` its own vertices lie on; false where some lie on both.
  // A solid whose range reaches out of the other's is not within it: told before any plane.
  const auto within = [tol](const vnbrep& outer, const vnbrep& inner) {
    const DRange3d o = FacesRange(outer.faces), i = FacesRange(inner.faces);
    if (o.IsEmpty() || i.IsEmpty() || i.low.x < o.low.x - tol || i.low.y < o.low.y - tol || i.low.z < o.low.z - tol ||
        i.high.x > o.high.x + tol || i.high.y > o.high.y + tol || i.high.z > o.high.z + tol)
      return false;
    for (const Face& f : outer.faces) {
      if (f.outer.size() < 3) return false;
      DVec3d n = FaceAreaVector(f);
      if (n.Normalize() == 0) return false;
      const DPoint3d& p = f.outer.front();
      double low = 0, high = 0;
      for (const Face& g : outer.faces)
        for (const DPoint3d& v : g.outer) {
          const double d = Dot(n, Sub(v, p));
          low = std::min(low, d), high = std::max(high, d);
        }
      if (low < -tol && high > tol) return false;  // not convex
      const double side = high > tol ? 1 : -1;
      for (const Face& g : inner.faces)
        for (const DPoint3d& v : g.outer)
          if (side * Dot(n, Sub(v, p)) < -tol) return false;
    }
    return !outer.faces.empty();
  };
  const vnbrep* inner = nullptr;
  if (within(*a.breps[0], *b.breps[0]))
    inner = b.breps[0].get();
  else if (within(*b.breps[0], *a.breps[0]))
    inner = a.breps[0].get();
  if (!inner) return false;
  out.assign(1, inner->faces);
  return true;
}
}  // namespace

StatusInt hsaVNBrepList_boolean(vnbreplist** out, const vnbreplist* a, const vnbreplist* b, int op, int, int, int,
                                int) {
  if (!out || !a || !b || op < 0 || op > 2) return HSA_ERROR;
  if (a->breps.empty() || b->breps.empty()) {
    // An empty operand: union and difference keep the other side, intersection is empty.
    if (op == 1) {
      *out = NewList();
      return 0;
    }
    return hsaVNBrepList_duplicate(out, a->breps.empty() && op == 0 ? b : a);
  }
  int ta = CommonType(a), tb = CommonType(b);
  if (ta == 2 && tb == 2) return hsaVNBrepList_sheetBoolean(out, a, b, op);
  if (ta != 1 || tb != 1) return HSA_ERROR;
  double tol = Tolerance(ListRange(*a), ListRange(*b));
  occt::Polyhedra res;
  if (!(op == 1 && CommonWithinConvex(*a, *b, tol, res)) &&
      occt::Evaluate(OperandOf(*a), {occt::Step{op, OperandOf(*b)}}, tol, res) != 0)
    return HSA_ERROR;
  std::vector<std::vector<Face>*> results;
  for (auto& faces : res) results.push_back(&faces);
  CarryMaterials(results, *a, *b, tol);
  auto* l = NewList();
  for (auto& faces : res) {
    auto s = SolidOf(std::move(faces));
    const vnbrep& src = *a->breps[0];
    s->colour = src.colour, s->style = src.style, s->weight = src.weight, s->level = src.level;
    l->breps.push_back(std::move(s));
  }
  *out = l;
  return 0;
}

StatusInt hsaVNBrepList_commonSolids(vnbreplist** out, const vnbreplist* a, const vnbreplist* b) {
  if (!out || !a || !b) return HSA_ERROR;
  if (!a->breps.empty() && !b->breps.empty() && CommonType(a) == 1 && CommonType(b) == 1)
    if (auto plain = UprightCommon(*a, *b, Tolerance(ListRange(*a), ListRange(*b)), false)) {
      auto* l = NewList();
      const vnbrep& src = *a->breps[0];
      for (auto& faces : *plain) {
        auto solid = SolidOf(std::move(faces));
        solid->colour = src.colour, solid->style = src.style, solid->weight = src.weight, solid->level = src.level;
        l->breps.push_back(std::move(solid));
      }
      *out = l;
      return 0;
    }
  return hsaVNBrepList_boolean(out, a, b, 1);
}

StatusInt hsaVNBrepList_clashes(const vnbreplist* a, const vnbreplist* b, bool* clash) {
  if (!a || !b || !clash) return HSA_ERROR;
  *clash = false;
  if (a->breps.empty() || b->breps.empty()) return 0;
  int ta = CommonType(a), tb = CommonType(b);
  if (ta != tb || (ta != 1 && ta != 2)) return HSA_ERROR;
  DRange3d ra = ListRange(*a), rb = ListRange(*b);
  double tol = Tolerance(ra, rb);
  // Ranges first: overlaps thinner than the tolerance are touching. Sheets are
  // flat across their plane, so an axis both are flat in is left to the plane test.
  auto apart = [&](double DPoint3d::*axis) {
    if (ta == 2 && ra.high.*axis - ra.low.*axis <= tol && rb.high.*axis - rb.low.*axis <= tol) return false;
    return ra.low.*axis > rb.high.*axis - tol || rb.low.*axis > ra.high.*axis - tol;
  };
  if (apart(&DPoint3d::x) || apart(&DPoint3d::y) || apart(&DPoint3d::z)) return 0;
  if (ta == 2) {
    Transform frame;
    if (!CommonPlane({a, b}, tol, frame)) return 0;
    std::vector<Face> res;
    if (!Clip2d(AllFaces(*a), AllFaces(*b), 1, false, frame, tol, res)) return HSA_ERROR;
    double area = 0;
    for (const Face& f : res) area += FaceAreaVector(f).Magnitude();
    *clash = area > tol * tol;
    return 0;
  }
  if (const auto plain = UprightCommon(*a, *b, tol, true)) {
    *clash = !plain->empty();
    return 0;
  }
  if (SurelyHeld(*a, *b, tol)) {
    *clash = true;
    return 0;
  }
  double v = 0;
  if (occt::CommonVolume(OperandOf(*a), OperandOf(*b), tol, v) != 0) return HSA_ERROR;
  *clash = v > tol * tol * tol;
  return 0;
}

bool hsaVNBrepList_rayTestFaces(const vnbreplist* l, const DPoint3d* origin, const DVec3d* dir, int* hits,
                                double* nearest) {
  if (hits) *hits = 0;
  if (!l || !origin || !dir || dir->Magnitude() == 0) return false;
  std::vector<const std::vector<Face>*> breps;
  for (const auto& b : l->breps) breps.push_back(&b->faces);
  return hsa::geom::RayTestFaces(breps, ListRange(*l), origin, dir, hits, nearest);
}

bool hsa::geom::RayTestFaces(const std::vector<const std::vector<Face>*>& breps, const DRange3d& range,
                             const DPoint3d* origin, const DVec3d* dir, int* hits, double* nearest,
                             std::vector<FaceTriangles>* kept) {
  if (hits) *hits = 0;
  if (!origin || !dir || dir->Magnitude() == 0) return false;
  DVec3d d = *dir;
  d.Normalize();
  const double tol = Tolerance(range);
  int count = 0;
  double best = 1e300;
  if (kept && kept->empty())
    for (const std::vector<Face>* faces : breps) {
      FaceTriangles& k = kept->emplace_back();
      k.tol = tol;
      for (const Face& f : *faces) {
        Triangulate(f, k.triangles, tol);  // adds nothing where it fails
        k.ends.push_back(k.triangles.size());
      }
    }
  std::vector<std::array<DPoint3d, 3>> tris;
  for (size_t b = 0; b < breps.size(); ++b) {
    const std::vector<Face>& faces = *breps[b];
    const FaceTriangles* k = kept && b < kept->size() ? &(*kept)[b] : nullptr;
    if (k && (k->tol != tol || k->ends.size() != faces.size())) k = nullptr;
    for (size_t i = 0; i < faces.size(); ++i) {
      // Asked only whether the ray hits: the first face hit answers.
      if (count && !hits && !nearest) return true;
      const std::array<DPoint3d, 3>*first, *last;
      if (k) {
        first = k->triangles.data() + (i ? k->ends[i - 1] : 0);
        last = k->triangles.data() + k->ends[i];
      } else {
        tris.clear();
        if (!Triangulate(faces[i], tris, tol)) continue;
        first = tris.data();
        last = first + tris.size();
      }
      for (const auto* it = first; it != last; ++it) {  // Moller-Trumbore
        const std::array<DPoint3d, 3>& t = *it;
        DVec3d e1 = Sub(t[1], t[0]), e2 = Sub(t[2], t[0]);
        DVec3d p = Cross(d, e2);
        double det = Dot(e1, p);
        if (std::fabs(det) < 1e-300) continue;
        DVec3d s = Sub(*origin, t[0]);
        double u = Dot(s, p) / det;
        if (u < 0 || u > 1) continue;
        DVec3d q = Cross(s, e1);
        double v = Dot(d, q) / det;
        if (v < 0 || u + v > 1) continue;
        double dist = Dot(e2, q) / det;
        if (dist > tol) {
          ++count;
          best = std::min(best, dist);
          break;  // one hit per face
        }
      }
    }
  }
  if (hits) *hits = count;
  if (nearest && count) *nearest = best;
  return count > 0;
}

StatusInt hsaVNBrepList_sweepByVector(vnbreplist** out, const vnbreplist* sheets, const DVec3d* v, bool) {
  if (!out || !sheets || !v || CommonType(sheets) != 2) return HSA_ERROR;
  auto* l = NewList();
  for (const auto& b : sheets->breps)
    for (const Face& f : b->faces) {
      std::vector<Face> faces;
      if (!Prism(f, *v, faces)) {
        delete l;
        return HSA_ERROR;
      }
      l->breps.push_back(SolidOf(std::move(faces)));
    }
  *out = l;
  return 0;
}
