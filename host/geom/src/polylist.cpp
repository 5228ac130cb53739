// Polygon lists, polygons and planes.
#include <hsa/framework/types.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "src/brepimpl.h"
#include "src/clip2d.h"

using namespace hsa::geom;

namespace {

// Only outer loops are read. An empty list gives an empty range.
DRange3d PolyRange(const vnpolylist& l) {
  DRange3d r = DRange3d::Empty();
  for (const auto& p : l.polys) r.Extend(LoopRange(p.face.outer));
  return r;
}

// Applies fn in place to every outer and hole loop of every polygon.
void ApplyLoops(vnpolylist& l, const auto& fn) {
  for (auto& p : l.polys) {
    fn(p.face.outer);
    for (auto& h : p.face.holes) fn(h);
  }
}

}  // namespace

StatusInt hsaVNPolyList_construct(vnpolylist** out, const DPoint3d* points, int n) {
  // Copies the n points as one hole-free polygon of type 0. Fewer than three points are refused.
  if (!out || !points || n < 3) return HSA_ERROR;
  auto* l = new vnpolylist;
  l->polys.push_back(vnpoly{Face{Loop(points, points + n), {}, 0}});
  *out = l;
  return 0;
}

StatusInt hsaVNPolyList_constructRectangle(vnpolylist** out, double x, double y) {
  // Rejects non-positive and NaN sizes. The rectangle sits at the origin in the xy plane,
  // counter-clockwise seen from +z.
  if (!(x > 0) || !(y > 0)) return HSA_ERROR;
  DPoint3d pts[4] = {{0, 0, 0}, {x, 0, 0}, {x, y, 0}, {0, y, 0}};
  return hsaVNPolyList_construct(out, pts, 4);
}

StatusInt hsaVNPolyList_duplicate(vnpolylist** out, const vnpolylist* l) {
  if (!out || !l) return HSA_ERROR;
  *out = new vnpolylist(*l);
  return 0;
}

void hsaVNPolyList_free(vnpolylist** l) {
  if (!l) return;
  delete *l;
  *l = nullptr;
}

int hsaVNPolyList_getCount(const vnpolylist* l) { return l ? static_cast<int>(l->polys.size()) : 0; }

vnpoly* hsaVNPolyList_getPoly(vnpolylist* l, int i) {
  if (!l || i < 0 || i >= static_cast<int>(l->polys.size())) return nullptr;
  return &l->polys[static_cast<size_t>(i)];
}

StatusInt hsaVNPolyList_append(vnpolylist* l, vnpolylist** other) {
  // Moves every polygon of other to the end, then deletes and nulls other. Self-append is refused
  // because the delete would destroy l.
  if (!l || !other || !*other || *other == l) return HSA_ERROR;
  auto& from = (*other)->polys;
  l->polys.insert(l->polys.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
  delete *other;
  *other = nullptr;
  return 0;
}

double hsaVNPolyList_getArea(const vnpolylist* l, const DVec3d* normal) {
  if (!l || l->polys.empty()) return 0;
  // The area is signed along a unit normal, by default the first polygon's. Faces pointing the
  // other way subtract: a unit square plus its reversed copy sum to 0. A zero normal gives 0.
  DVec3d n = normal ? *normal : FaceNormal(l->polys[0].face);
  if (n.Normalize() == 0) return 0;
  double a = 0;
  for (const auto& p : l->polys) a += Dot(FaceAreaVector(p.face), n);
  return a;
}

StatusInt hsaVNPolyList_getRange(const vnpolylist* l, DRange3d* r) {
  if (!l || !r) return HSA_ERROR;
  DRange3d x = PolyRange(*l);
  if (x.IsEmpty()) return HSA_ERROR;
  *r = x;
  return 0;
}

StatusInt hsaVNPolyList_calculatePlane(const vnpolylist* l, vnplane* plane) {
  if (!l || !plane || l->polys.empty()) return HSA_ERROR;
  DVec3d n{};
  DVec3d c{};
  size_t k = 0;
  for (const auto& p : l->polys) {
    // Only outer loops' area vectors are summed. The origin is the plain mean of all outer
    // vertices, not an area centroid; opposite faces cancel to a zero normal, which is an error.
    DVec3d a = AreaVector(p.face.outer);
    n = {n.x + a.x, n.y + a.y, n.z + a.z};
    for (const auto& q : p.face.outer) {
      c = {c.x + q.x, c.y + q.y, c.z + q.z};
      ++k;
    }
  }
  if (n.Normalize() == 0 || k == 0) return HSA_ERROR;
  plane->origin = {c.x / k, c.y / k, c.z / k};
  plane->normal = n;
  return 0;
}

StatusInt hsaVNPolyList_getVolumeUnChecked(const vnpolylist* l, const DPoint3d* centre, double* volume) {
  if (!l || !centre || !volume) return HSA_ERROR;
  // Summed face by face: the faces are not copied (a hot path of the facetted export).
  double v = 0;
  // Sums SignedVolume of each face about the centre. Nothing checks that the faces close.
  for (const auto& p : l->polys) v += SignedVolume(p.face, *centre);
  *volume = v;
  return 0;
}

StatusInt hsaVNPolyList_reverseOrientation(vnpolylist* l) {
  if (!l) return HSA_ERROR;
  // Reversing holes as well keeps them opposite to their outer loop.
  ApplyLoops(*l, [](Loop& loop) { std::reverse(loop.begin(), loop.end()); });
  return 0;
}

StatusInt hsaVNPolyList_move(vnpolylist* l, const DVec3d* d) {
  if (!l || !d) return HSA_ERROR;
  ApplyLoops(*l, [&](Loop& loop) {
    for (auto& p : loop) p = Add(p, *d);
  });
  return 0;
}

StatusInt hsaVNPolyList_transform(vnpolylist* l, const Transform* t) {
  if (!l || !t) return HSA_ERROR;
  ApplyLoops(*l, [&](Loop& loop) {
    // Points are mapped in order, so a mirroring transform does not reverse any loop.
    for (auto& p : loop) p = t->Multiply(p);
  });
  return 0;
}

StatusInt hsaVNPolyList_boolean2dSingle(const vnpolylist* a, const vnpolylist* b, int mode, vnpolylist** out) {
  // The mode (0 to 2) goes to Clip2d unchanged. a's first polygon sets the plane and the
  // attributes of every result; b may be empty.
  if (!a || !b || !out || a->polys.empty() || mode < 0 || mode > 2) return HSA_ERROR;
  DVec3d n = FaceNormal(a->polys[0].face);
  if (n.Magnitude() == 0) return HSA_ERROR;
  Transform frame = PlaneFrame(a->polys[0].face.outer[0], n), toLocal;
  toLocal.InverseOf(frame);
  // b is taken in a's plane: flattened along a's normal.
  auto flat = [&](const vnpolylist& l) {
    std::vector<Face> fs;
    for (const auto& p : l.polys) {
      Face f = p.face;
      auto fl = [&](Loop& loop) {
        for (auto& q : loop) {
          DPoint3d lq = toLocal.Multiply(q);
          // Maps each point to local, zeroes z and maps back, so a is flattened too.
          q = frame.Multiply(DPoint3d{lq.x, lq.y, 0});
        }
      };
      fl(f.outer);
      for (auto& h : f.holes) fl(h);
      fs.push_back(std::move(f));
    }
    return fs;
  };
  DRange3d r = PolyRange(*a);
  // The tolerance comes from the range of both inputs together.
  r.Extend(PolyRange(*b));
  std::vector<Face> res;
  if (!Clip2d(flat(*a), flat(*b), mode, false, frame, Tolerance(r), res)) return HSA_ERROR;
  auto* l = new vnpolylist;
  for (auto& f : res)
    l->polys.push_back(
        vnpoly{std::move(f), a->polys[0].colour, a->polys[0].style, a->polys[0].weight, a->polys[0].level});
  *out = l;
  return 0;
}

StatusInt hsaVNPolyList_constructLinearExtrusion(const vnpolylist* profile, const DVec3d* direction, double length,
                                                 vnpolylist** out) {
  if (!profile || !direction || !out || profile->polys.empty()) return HSA_ERROR;
  DVec3d v = *direction;
  if (v.Normalize() == 0 || length == 0) return HSA_ERROR;
  // Only the direction's orientation is kept; length sets the distance, and a negative length
  // extrudes the opposite way.
  v = Scale(v, length);
  auto* l = new vnpolylist;
  for (const auto& p : profile->polys) {
    std::vector<Face> faces;
    if (!Prism(p.face, v, faces)) {
      // A profile polygon Prism cannot extrude frees everything built so far.
      delete l;
      return HSA_ERROR;
    }
    for (auto& f : faces) l->polys.push_back(vnpoly{std::move(f), p.colour, p.style, p.weight, p.level});
  }
  *out = l;
  return 0;
}

bool hsaVNPolyList_hasHolesSingle(const vnpolylist* l) {
  return l && !l->polys.empty() && !l->polys[0].face.holes.empty();
}

// The hole goes on the first polygon only, copied as given, with no orientation check.
StatusInt hsaVNPolyList_appendHoleSingle(vnpolylist* l, const DPoint3d* points, int n) {
  if (!l || l->polys.empty() || !points || n < 3) return HSA_ERROR;
  l->polys[0].face.holes.emplace_back(points, points + n);
  return 0;
}

int hsaVNPolyList_getTypeSingle(const vnpolylist* l) { return l && !l->polys.empty() ? l->polys[0].face.type : 0; }

int hsaVNPoly_getType(const vnpoly* p) { return p ? p->face.type : 0; }

int hsaVNPoly_getPoints(const vnpoly* p, DPoint3d* points, int max) {
  if (!p) return 0;
  const int n = static_cast<int>(p->face.outer.size());
  // Returns the full count whatever max is, copying at most max points. A null buffer asks only
  // for the size, and a negative max copies none.
  if (points) std::copy_n(p->face.outer.begin(), std::max(0, std::min(n, max)), points);
  return n;
}

int hsaVNPoly_getHoleCount(const vnpoly* p) { return p ? static_cast<int>(p->face.holes.size()) : 0; }

int hsaVNPoly_getHolePoints(const vnpoly* p, int hole, DPoint3d* points, int max) {
  if (!p || hole < 0 || hole >= hsaVNPoly_getHoleCount(p)) return 0;
  const Loop& h = p->face.holes[static_cast<size_t>(hole)];
  const int n = static_cast<int>(h.size());
  if (points) std::copy_n(h.begin(), std::max(0, std::min(n, max)), points);
  return n;
}

double hsaVNPoly_getArea(const vnpoly* p) { return p ? FaceAreaVector(p->face).Magnitude() : 0; }

StatusInt hsaVNPoly_getNormal(const vnpoly* p, DVec3d* normal) {
  if (!p || !normal) return HSA_ERROR;
  DVec3d n = FaceNormal(p->face);
  if (n.Magnitude() == 0) return HSA_ERROR;
  *normal = n;
  return 0;
}

StatusInt hsaVNPoly_getAreaAndNormal(const vnpoly* p, double* area, DVec3d* normal) {
  // A null polygon still goes through hsaVNPoly_getAreaAndNormalOf, so area is zeroed and an error
  // returned.
  if (!p) return hsaVNPoly_getAreaAndNormalOf(p, nullptr, area, normal);
  const DVec3d outerArea = AreaVector(p->face.outer);
  return hsaVNPoly_getAreaAndNormalOf(p, &outerArea, area, normal);
}

StatusInt hsaVNPoly_getAreaAndNormalOf(const vnpoly* p, const DVec3d* outerArea, double* area, DVec3d* normal) {
  if (!area || !normal) return HSA_ERROR;
  *area = 0;
  if (!p || !outerArea) return HSA_ERROR;
  // FaceAreaVector's normal is FaceNormal's: the outer loop's area vector normalised, or zero.
  DVec3d n;
  *area = FaceAreaVector(p->face, *outerArea, n).Magnitude();
  if (n.Magnitude() == 0) return HSA_ERROR;
  *normal = n;
  return 0;
}

StatusInt hsaVNPoly_getPlane(const vnpoly* p, vnplane* plane) {
  if (!p || !plane) return HSA_ERROR;
  DVec3d n;
  if (hsaVNPoly_getNormal(p, &n) != 0) return HSA_ERROR;
  plane->origin = p->face.outer[0];
  plane->normal = n;
  return 0;
}

StatusInt hsaVNPoly_fixupAndTriangulate(const vnpoly* p, double tolerance, vnpolylist** out) {
  if (!p || !out) return HSA_ERROR;
  // A tolerance of zero, negative or NaN is taken from the outer loop's range.
  double tol = tolerance > 0 ? tolerance : Tolerance(LoopRange(p->face.outer));
  std::vector<std::array<DPoint3d, 3>> tris;
  if (!Triangulate(p->face, tris, tol)) return HSA_ERROR;
  auto* l = new vnpolylist;
  for (const auto& t : tris) {
    // Each triangle keeps the source polygon's attributes, type and material.
    l->polys.push_back(vnpoly{Face{{t[0], t[1], t[2]}, {}, p->face.type}, p->colour, p->style, p->weight, p->level});
    l->polys.back().face.material = p->face.material;
  }
  *out = l;
  return 0;
}

StatusInt hsaVNPoly_getExtremPoints(const vnpoly* p, const DVec3d* d, DPoint3d* mn, DPoint3d* mx) {
  if (!p || !d || p->face.outer.empty()) return HSA_ERROR;
  auto proj = [&](const DPoint3d& q) { return q.x * d->x + q.y * d->y + q.z * d->z; };
  // Direction d need not be unit, since a positive scale does not change the order. On ties,
  // minmax_element gives the first minimum and the last maximum.
  auto [lo, hi] = std::minmax_element(p->face.outer.begin(), p->face.outer.end(),
                                      [&](const DPoint3d& a, const DPoint3d& b) { return proj(a) < proj(b); });
  if (mn) *mn = *lo;
  if (mx) *mx = *hi;
  return 0;
}

StatusInt hsaVNPlane_initFromNormalAndOrigin(vnplane* plane, const DVec3d* normal, const DPoint3d* origin) {
  if (!plane || !normal || !origin) return HSA_ERROR;
  DVec3d n = *normal;
  if (n.Normalize() == 0) return HSA_ERROR;
  plane->origin = *origin;
  plane->normal = n;
  return 0;
}

StatusInt hsaVNPlane_getMatrices(const vnplane* plane, Transform* toLocal, Transform* toWorld) {
  if (!plane || plane->normal.Magnitude() == 0) return HSA_ERROR;
  Transform w = PlaneFrame(plane->origin, plane->normal), l;
  // Fails when the plane frame is not invertible. Both outputs are optional.
  if (!l.InverseOf(w)) return HSA_ERROR;
  if (toLocal) *toLocal = l;
  if (toWorld) *toWorld = w;
  return 0;
}

StatusInt hsaVNPlane_getZValue(const vnplane* plane, double* z) {
  if (!plane || !z || std::fabs(plane->normal.z) < 1e-12) return HSA_ERROR;
  const DVec3d& n = plane->normal;
  const DPoint3d& o = plane->origin;
  *z = (n.x * o.x + n.y * o.y + n.z * o.z) / n.z;
  return 0;
}

bool hsaVNPlane_isEqual2(const vnplane* a, const vnplane* b, double tol, double angle) {
  if (!a || !b) return false;
  DVec3d na = a->normal, nb = b->normal;
  if (na.Normalize() == 0 || nb.Normalize() == 0) return false;
  // angle bounds the sine of the angle between unit normals, and opposite normals fail.
  if (Cross(na, nb).Magnitude() > angle || Dot(na, nb) < 0) return false;
  // Measures the distance along a's normal, so swapping a and b can change the answer. Example: a
  // at the origin with normal z and b at (10, 0, 0.001) differ by 0.001.
  return std::fabs(Dot(Sub(b->origin, a->origin), na)) <= tol;
}
