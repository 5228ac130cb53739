// Points and range polygons of B-reps; sheets from closed wires.
#include <hsa/framework/types.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "src/brepimpl.h"

using namespace hsa::geom;

namespace {

// A wire counts as closed only with at least four points, so a triangle with its start repeated is
// the smallest, and with its two ends within tol of each other.
bool Closed(const Loop& w, double tol) { return w.size() >= 4 && w.front().Distance(w.back()) <= tol; }

// Open wires joined end to end (each taken either way round) into closed loops; false when one
// does not close.
bool JoinIntoLoops(std::vector<Loop> open, double tol, std::vector<Loop>& loops) {
  // Each pass takes the last open wire and extends it until its ends meet. A wire may be attached
  // at its start, or reversed and attached at its end. Loops finished before a failure stay in
  // `loops`.
  while (!open.empty()) {
    Loop chain = std::move(open.back());
    open.pop_back();
    while (!Closed(chain, tol)) {
      auto next = open.end();
      bool reversed = false;
      // The first wire in order that touches the chain's end wins; later candidates are not looked
      // at.
      for (auto it = open.begin(); it != open.end() && next == open.end(); ++it) {
        if (it->front().Distance(chain.back()) <= tol)
          next = it;
        else if (it->back().Distance(chain.back()) <= tol)
          next = it, reversed = true;
      }
      if (next == open.end()) return false;
      if (reversed) std::reverse(next->begin(), next->end());
      // The first point of the attached wire duplicates the chain's end and is skipped: chain
      // (A,B) followed by wire (B,C) gives (A,B,C).
      chain.insert(chain.end(), next->begin() + 1, next->end());
      open.erase(next);
    }
    // Snaps the closing point exactly onto the start, so any gap within tol disappears.
    chain.back() = chain.front();
    loops.push_back(std::move(chain));
  }
  return true;
}

vnpolylist* PolysOf(std::vector<Face> faces) {
  // The new list is returned to the caller, who owns it and must free it.
  auto* l = new vnpolylist;
  for (Face& f : faces) l->polys.push_back(vnpoly{std::move(f)});
  return l;
}

}  // namespace

StatusInt hsaVNBrep_wireGetEndPoints(const vnbrep* b, DPoint3d* start, DPoint3d* end) {
  // Needs a wire brep (type 3) with exactly one wire of two or more points; either output pointer
  // may be null.
  if (!b || b->type != 3 || b->wires.size() != 1 || b->wires[0].size() < 2) return HSA_ERROR;
  if (start) *start = b->wires[0].front();
  if (end) *end = b->wires[0].back();
  return 0;
}

StatusInt hsaVNBrepList_getPointOnBrep(const vnbreplist* l, DPoint3d* point) {
  if (!l || !point || l->breps.empty()) return HSA_ERROR;
  // Only the first brep of the list is looked at.
  const vnbrep& b = *l->breps.front();
  if (b.faces.empty()) {
    if (b.wires.empty() || b.wires[0].empty()) return HSA_ERROR;
    *point = b.wires[0].front();
    return 0;
  }
  const Loop& outer = b.faces[0].outer;
  const DVec3d n = FaceNormal(b.faces[0]);
  if (outer.empty() || n.Magnitude() == 0) return HSA_ERROR;
  DPoint3d c;
  for (const auto& p : outer) c.x += p.x, c.y += p.y, c.z += p.z;
  c = {c.x / outer.size(), c.y / outer.size(), c.z / outer.size()};
  *point = Add(c, Scale(n, -Dot(Sub(c, outer[0]), n)));
  return 0;
}

StatusInt hsaVNBrep_sheetGetPointInBrep(const vnbrep* b, DPoint3d* point) {
  if (!b || !point || b->type != 2 || b->faces.empty()) return HSA_ERROR;
  std::vector<std::array<DPoint3d, 3>> tris;
  if (!Triangulate(b->faces[0], tris, Tolerance(BrepRange(*b))) || tris.empty()) return HSA_ERROR;
  // The centroid of the largest triangle lies inside the face and outside its holes.
  double best = -1;
  for (const auto& t : tris) {
    // The cross product's magnitude is twice the triangle's area. The strict > keeps the first of
    // equally large triangles.
    const double a = Cross(Sub(t[1], t[0]), Sub(t[2], t[0])).Magnitude();
    if (a > best) {
      best = a;
      *point = {(t[0].x + t[1].x + t[2].x) / 3, (t[0].y + t[1].y + t[2].y) / 3, (t[0].z + t[1].z + t[2].z) / 3};
    }
  }
  // When every triangle is degenerate, best stays 0 and the call fails.
  return best > 0 ? 0 : HSA_ERROR;
}

StatusInt hsaVNBrepList_getRangePoly(const vnbreplist* l, vnpolylist** out) {
  if (!l || !out) return HSA_ERROR;
  const DRange3d r = ListRange(*l);
  // An empty range yields no faces, so the six-face check below rejects it too.
  std::vector<Face> faces = r.IsEmpty() ? std::vector<Face>{} : BoxFaces(r);
  if (faces.size() != 6) return HSA_ERROR;  // a flat range has no box
  *out = PolysOf(std::move(faces));
  return 0;
}

StatusInt hsaVNBrepList_sheetGetRangePoly(const vnbreplist* l, vnpolylist** out) {
  vnplane plane;
  Transform toLocal, toWorld;
  if (!l || !out || hsaVNBrepList_getSheetIsPlanar(l, &plane) != 0 ||
      hsaVNPlane_getMatrices(&plane, &toLocal, &toWorld) != 0)
    return HSA_ERROR;
  DRange3d r = DRange3d::Empty();
  for (const auto& b : l->breps)
    for (const Face& f : b->faces)
      for (const auto& p : f.outer) r.Extend(toLocal.Multiply(p));
  if (r.IsEmpty()) return HSA_ERROR;
  Loop rect;
  // The corners run low-low, high-low, high-high, low-high in local xy and are placed at local z =
  // 0 before mapping back.
  for (const auto& [x, y] :
       {std::pair{r.low.x, r.low.y}, {r.high.x, r.low.y}, {r.high.x, r.high.y}, {r.low.x, r.high.y}})
    rect.push_back(toWorld.Multiply(DPoint3d{x, y, 0}));
  *out = PolysOf({Face{std::move(rect), {}, 0}});
  return 0;
}

StatusInt hsaVNBrepList_constructSheetFromWireBreps(vnbreplist** out, const vnbreplist* wires) {
  if (!out || !wires) return HSA_ERROR;
  // A single tolerance, taken from the range of all the wires together, is used for closing and
  // for coplanarity.
  const double tol = Tolerance(ListRange(*wires));
  std::vector<Loop> closed, open;
  for (const auto& b : wires->breps) {
    if (b->type != 3) return HSA_ERROR;
    for (const Loop& w : b->wires) {
      if (w.size() < 2) return HSA_ERROR;
      (Closed(w, tol) ? closed : open).push_back(w);
    }
  }
  if (!JoinIntoLoops(std::move(open), tol, closed)) return HSA_ERROR;
  std::vector<Loop> loops;
  // Drops each loop's repeated closing point, so every vertex appears once.
  for (const Loop& w : closed) loops.emplace_back(w.begin(), w.end() - 1);
  if (loops.empty()) return HSA_ERROR;
  size_t outer = 0;
  for (size_t i = 1; i < loops.size(); ++i)
    if (AreaVector(loops[i]).Magnitude() > AreaVector(loops[outer]).Magnitude()) outer = i;
  DVec3d n = AreaVector(loops[outer]);
  if (n.Normalize() == 0) return HSA_ERROR;
  Face f{loops[outer], {}, 0};
  for (size_t i = 0; i < loops.size(); ++i) {
    for (const auto& p : loops[i])
      if (std::fabs(Dot(Sub(p, loops[outer][0]), n)) > tol) return HSA_ERROR;  // not coplanar
    // All loops other than the outer one become holes of the single face.
    if (i != outer) f.holes.push_back(loops[i]);
  }
  auto b = std::make_unique<vnbrep>();
  b->type = 2;
  b->faces.push_back(std::move(f));
  *out = NewList();
  (*out)->breps.push_back(std::move(b));
  return 0;
}
