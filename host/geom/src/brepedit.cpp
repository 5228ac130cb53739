// Editing polygonal B-reps: coplanar faces merged, sheets dropped to boundary and hole curves,
// symbology records, and planar or faceted bodies of elements.
#include <hsa/core/cell.h>
#include <hsa/framework/ids.h>
#include <hsa/geom/brepedit.h>
#include <hsa/journal.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include <hsa/framework/internal/objects.h>
#include "src/brepimpl.h"
#include "src/clip2d.h"

using namespace hsa::geom;

namespace {

bool Exact(const vnbrep& b) { return hsaVNBrep_getImplementation(&b) == 1; }

void CopySymbology(const vnbrep& from, vnbrep& to) {
  to.colour = from.colour, to.style = from.style, to.weight = from.weight, to.level = from.level;
  to.userData = from.userData;
}

// The face's loops without collinear points; a loop that would collapse stays as it was.
void CleanFace(Face& f, double tol) {
  auto clean = [&](Loop& l) {
    Loop c = CleanLoop(l, tol);
    if (c.size() >= 3) l = std::move(c);
  };
  clean(f.outer);
  for (Loop& h : f.holes) clean(h);
}

// Faces facing the same way in one plane, with one material and type, in order of first member:
// a face joins the first group whose normal is parallel to its own and whose first face's plane
// holds it. A body of many facets (a stroked fillet: thousands of groups) finds the groups to try
// through a grid of directions instead of trying every group: two unit normals that pass the
// parallel test differ by far less than a cell, so they lie in one cell or in neighbouring ones.
std::vector<std::vector<size_t>> CoplanarGroups(const std::vector<Face>& faces, double tol) {
  constexpr size_t kGridFrom = 32;  // fewer faces are cheaper to compare with every group
  constexpr double kCell = 1.0 / 1024;
  const bool grid = faces.size() >= kGridFrom;
  std::vector<std::vector<size_t>> groups;
  std::vector<DVec3d> normals;
  std::unordered_map<uint64_t, std::vector<size_t>> groupsByCell;
  std::vector<size_t> candidates;
  auto cell = [&](double c) { return static_cast<int64_t>(std::floor(c / kCell)) + 2048; };  // 0..4096
  auto key = [](int64_t x, int64_t y, int64_t z) {
    return (static_cast<uint64_t>(x) << 26) | (static_cast<uint64_t>(y) << 13) | static_cast<uint64_t>(z);
  };
  auto joins = [&](const Face& f, const DVec3d& n, size_t k) {
    const Face& first = faces[groups[k][0]];
    if (normals[k].Magnitude() == 0 || first.material != f.material || first.type != f.type ||
        Dot(n, normals[k]) <= 0 || Cross(n, normals[k]).Magnitude() > 1e-7)
      return false;
    for (const DPoint3d& p : f.outer)
      if (!(std::fabs(Dot(Sub(p, first.outer[0]), normals[k])) <= tol)) return false;
    return true;
  };
  for (size_t i = 0; i < faces.size(); ++i) {
    const Face& f = faces[i];
    const DVec3d n = FaceNormal(f);
    size_t g = groups.size();
    if (n.Magnitude() > 0 && !grid) {
      for (size_t k = 0; k < groups.size(); ++k)
        if (joins(f, n, k)) {
          g = k;
          break;
        }
    } else if (n.Magnitude() > 0) {
      candidates.clear();
      const int64_t x = cell(n.x), y = cell(n.y), z = cell(n.z);
      for (int64_t dx = -1; dx <= 1; ++dx)
        for (int64_t dy = -1; dy <= 1; ++dy)
          for (int64_t dz = -1; dz <= 1; ++dz)
            if (auto it = groupsByCell.find(key(x + dx, y + dy, z + dz)); it != groupsByCell.end())
              candidates.insert(candidates.end(), it->second.begin(), it->second.end());
      std::sort(candidates.begin(), candidates.end());
      for (size_t k : candidates)
        if (joins(f, n, k)) {
          g = k;
          break;
        }
    }
    if (g == groups.size()) {
      groups.emplace_back();
      normals.push_back(n);
      // A normal that is not a unit one (none, or not finite) is never joined.
      if (grid && n.Magnitude() > 0) groupsByCell[key(cell(n.x), cell(n.y), cell(n.z))].push_back(g);
    }
    groups[g].push_back(i);
  }
  return groups;
}

// Coplanar faces united; false (faces untouched) when the plane cannot be gridded.
bool MergeFaces(std::vector<Face>& faces, double tol, double pointTol) {
  std::vector<Face> out;
  for (const auto& group : CoplanarGroups(faces, tol)) {
    if (group.size() == 1) {
      out.push_back(faces[group[0]]);
      CleanFace(out.back(), tol);
      continue;
    }
    const Face& first = faces[group[0]];
    std::vector<Face> members, merged;
    for (size_t i : group) members.push_back(faces[i]);
    if (!Clip2d(members, {}, 0, false, PlaneFrame(first.outer[0], FaceNormal(first)), pointTol, merged)) return false;
    for (Face& f : merged) {
      f.material = first.material;
      f.type = first.type;
      CleanFace(f, tol);
      out.push_back(std::move(f));
    }
  }
  faces = std::move(out);
  return true;
}

std::unique_ptr<vnbrep> WireOf(const vnbrep& symbology, Loop points) {
  auto w = std::make_unique<vnbrep>();
  w->type = 3;
  CopySymbology(symbology, *w);
  w->wires.push_back(std::move(points));
  return w;
}

// A hole stroked from a circle: at least 72 equal chords (the host strokes at 5 degrees at most)
// with every vertex on one circle in one plane. The arc runs the loop's way from its first point.
bool StrokedCircle(const Loop& l, double tol, ArcCurve& arc) {
  if (l.size() < 72) return false;
  DPoint3d c;
  for (const DPoint3d& p : l) c.x += p.x, c.y += p.y, c.z += p.z;
  c = {c.x / l.size(), c.y / l.size(), c.z / l.size()};
  DVec3d z = AreaVector(l);
  if (z.Normalize() == 0) return false;
  const double r = c.Distance(l[0]), chord = l[0].Distance(l[1]);
  for (size_t i = 0; i < l.size(); ++i) {
    const DPoint3d& p = l[i];
    if (std::fabs(c.Distance(p) - r) > tol || std::fabs(p.Distance(l[(i + 1) % l.size()]) - chord) > tol ||
        std::fabs(Dot(Sub(p, c), z)) > tol)
      return false;
  }
  DVec3d x = Sub(l[0], c);
  if (x.Normalize() == 0) return false;
  arc.frame.InitFromOriginAndVectors(c, x, Cross(z, x), z);
  arc.r1 = arc.r2 = r;
  arc.start = 0;
  arc.end = 2 * M_PI;
  return true;
}

// The curves of one hole as wires: one exact circle, or a line per edge.
vnbreplist* HoleCurves(const vnbrep& sheet, const Loop& hole, double tol) {
  const Loop l = CleanLoop(hole, tol);
  auto* curves = NewList();
  ArcCurve arc;
  vnbreplist* circle = nullptr;
  if (StrokedCircle(l, tol, arc) &&
      hsaVNBrepList_constructFromArcParameters(&circle, &arc.frame, arc.r1, arc.r2, arc.start, arc.end) == 0) {
    CopySymbology(sheet, *circle->breps[0]);
    hsaVNBrepList_append(curves, &circle);
    return curves;
  }
  for (size_t i = 0; i < l.size(); ++i) curves->breps.push_back(WireOf(sheet, {l[i], l[(i + 1) % l.size()]}));
  return curves;
}

void FreeBrepList(void* record) {
  auto* l = static_cast<vnbreplist*>(record);
  hsaVNBrepList_free(&l);
}

std::unique_ptr<vnbrep> SheetOf(Face f, const KCElementDescr& d) {
  auto b = hsa::geom::SheetOf(std::move(f));
  hsaElement_getSymbology(&b->colour, &b->weight, &b->style, &d.el);
  b->level = d.el.level;
  return b;
}

// Closed curves of the element, else of its components, projected onto the plane.
void CollectPlanar(vnbreplist& into, const KCElementDescr* d, const vnplane& plane, const DVec3d& n, int depth) {
  if (depth > 64) return;  // nesting deeper than any design holds
  if (d->el.type == 35) {
    KCElementDescr* copy = nullptr;
    if (hsaElmdscr_duplicate(&copy, d) == HSA_SUCCESS && hsaVNElmdscr_sharedCellToNormalCell(copy) == HSA_SUCCESS)
      for (const KCElementDescr* c = copy->components; c; c = c->next) CollectPlanar(into, c, plane, n, depth + 1);
    hsaElmdscr_freeAll(&copy);
    return;
  }
  vnpolylist* polys = nullptr;
  if (hsaVNPolyList_constructFromDescr(&polys, d, 0) == 0) {
    if (hsaVNPolyList_projectOnPlaneViaDir(polys, &plane, &n) == 0 && hsaVNPolyList_orient(polys, &n) == 0)
      for (vnpoly& p : polys->polys) {
        const double tol = Tolerance(LoopRange(p.face.outer));
        if (FaceAreaVector(p.face).Magnitude() > tol * tol) into.breps.push_back(SheetOf(std::move(p.face), *d));
      }
    hsaVNPolyList_free(&polys);
    return;
  }
  for (const KCElementDescr* c = d->components; c; c = c->next) CollectPlanar(into, c, plane, n, depth + 1);
}

}  // namespace

StatusInt hsaVNBrep_mergeFaces(vnbrep* b, double tolerance) {
  if (!b || Exact(*b) || !std::isfinite(tolerance)) return HSA_ERROR;
  const double pointTol = Tolerance(BrepRange(*b));
  return MergeFaces(b->faces, tolerance > 0 ? tolerance : pointTol, pointTol) ? 0 : HSA_ERROR;
}

StatusInt hsaVNBrepList_sheetSimplify(vnbreplist* list) {
  if (!list) return HSA_ERROR;
  for (auto& b : list->breps)  // exact sheets are one face per surface already
    if (b->type == 2 && !Exact(*b) && hsaVNBrep_mergeFaces(b.get(), 0) != 0) return HSA_ERROR;
  return 0;
}

StatusInt hsaVNBrep_drop(const vnbrep* b, vnbreplist** boundary, vnitemlist** holes) {
  if (!b || !boundary || !holes || b->type != 2 || b->faces.empty() || Exact(*b)) return HSA_ERROR;
  const double tol = Tolerance(BrepRange(*b));
  std::vector<Face> faces = b->faces;
  if (faces.size() > 1 && !MergeFaces(faces, tol, tol)) return HSA_ERROR;
  if (faces.size() != 1 || faces[0].outer.size() < 3) return HSA_ERROR;
  const Face& f = faces[0];
  Loop outer = f.outer;
  outer.push_back(outer.front());
  auto wire = WireOf(*b, std::move(outer));
  wire->hasPlacement = b->hasPlacement;
  wire->placement = b->placement;
  if (const ArcCurve* arc = b->faces.size() == 1 ? ExactArc(*b) : nullptr) {
    wire->hasArc = true;
    wire->arc = *arc;
  }
  vnitemlist* items = hsaVNItemList_construct();
  for (const Loop& h : f.holes) hsaVNItemList_append(items, HoleCurves(*b, h, tol), &FreeBrepList);
  *boundary = NewList();
  (*boundary)->breps.push_back(std::move(wire));
  *holes = items;
  return 0;
}

StatusInt hsaVNBrep_getPolyList2(const vnbrep* b, vnpolylist** out) {
  return b && !Exact(*b) ? hsaVNBrep_getPolyList(b, out, 0) : HSA_ERROR;
}

StatusInt hsaVNBrep_fillPolyList(const vnbrep* b, vnpolylist** list) {
  if (!b || !list || Exact(*b) || ExactOf(*b)) return HSA_ERROR;  // as hsaVNBrep_getPolyList2 refuses
  if (!*list) *list = new vnpolylist;
  FillPolys(*b, (*list)->polys);
  return 0;
}

StatusInt hsaVNBrep_getSymbology2(const vnbrep* b, vnsymbologylist** out) {
  vnsymbologylist* l = nullptr;
  if (!b || !out || hsaVNSymbologyList_construct(&l) != HSA_SUCCESS) return HSA_ERROR;
  vnsymbology* s = hsaVNSymbologyList_getSymbology(l, 0);
  s->colour = b->colour, s->style = b->style, s->weight = b->weight, s->level = b->level;
  bool uniform = true;
  for (const Face& f : b->faces) uniform = uniform && f.material == b->faces[0].material;
  if (uniform && !b->faces.empty()) s->material = b->faces[0].material;
  *out = l;
  return 0;
}

StatusInt hsaVNBrepList_setSymbology2(vnbreplist* list, const vnsymbology* symbology) {
  if (!list || !symbology) return HSA_ERROR;
  vnsymbology s = *symbology;
  const uint32_t level = s.levelName.empty() ? s.level : hsaVNSymbology_getLevelId(&s, nullptr, 1);
  for (auto& b : list->breps) {
    b->colour = s.colour, b->style = s.style, b->weight = s.weight, b->level = level;
    if (!s.material.empty())
      for (Face& f : b->faces) f.material = s.material;
  }
  return 0;
}

StatusInt hsaVNBrep_sheetGetMassProperties(const vnbrep* b, double* perimeter, double* area, DPoint3d* centroid) {
  if (!b) return HSA_ERROR;
  vnbreplist one;
  one.breps.push_back(std::make_unique<vnbrep>(*b));
  return hsaVNBrepList_sheetGetMassProperties(&one, perimeter, area, centroid);
}

StatusInt hsaVNBrepList_display(const vnbreplist* list, int mode) {
  if (!list) return HSA_ERROR;
  hsa::TheJournal().Add(hsa::JournalRecord("display")
                            .Text("call", "hsaVNBrepList_display")
                            .Num("mode", mode)
                            .Num("breps", static_cast<long long>(list->breps.size())));
  return 0;
}

StatusInt hsaVNBrepList_fixTransform(vnbreplist* list) {
  if (!list) return HSA_ERROR;
  for (auto& b : list->breps)
    if (b->type == 3 && b->hasPlacement && hsaVNTMatrix_normalize2(&b->placement) != 0) return HSA_ERROR;
  return 0;
}

StatusInt hsaVNBrepList_constructFromElmDscrPlanar(vnbreplist** out, const KCElementDescr* descr,
                                                   const vnplane* plane) {
  if (!out || !descr || !plane) return HSA_ERROR;
  DVec3d n = plane->normal;
  if (!std::isfinite(n.Magnitude()) || n.Normalize() == 0) return HSA_ERROR;
  auto l = std::make_unique<vnbreplist>();
  CollectPlanar(*l, descr, *plane, n, 0);
  if (l->breps.empty()) return HSA_ERROR;
  *out = l.release();
  return 0;
}

StatusInt hsaVNBrepList_constructFacettedFromElmDscr(vnbreplist** out, const KCElementDescr* descr, double tolerance) {
  if (!out || !descr || !(tolerance > 0) || !std::isfinite(tolerance)) return HSA_ERROR;
  vnbreplist* l = nullptr;
  if (hsaVNBrepList_constructFromElmdscrDropped(&l, descr) != 0) return HSA_ERROR;
  if (l->breps.empty() || hsaVNBrepList_degrade(l, tolerance, 0) != 0) {
    hsaVNBrepList_free(&l);
    return HSA_ERROR;
  }
  *out = l;
  return 0;
}
