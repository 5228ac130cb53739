// Arcs, points, matrices, planes and polygon edits on plain values.
#include <hsa/framework/types.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "src/brepimpl.h"

using namespace hsa::geom;

namespace {

// form3d is indexed [row][column]. Columns 0–2 are the axes, and column 3 holds the translation,
// as hsaVNPlane_fromTransform reads it.
DVec3d Column(const Transform& t, int j) { return {t.form3d[0][j], t.form3d[1][j], t.form3d[2][j]}; }
void SetColumn(Transform& t, int j, const DVec3d& v) {
  t.form3d[0][j] = v.x, t.form3d[1][j] = v.y, t.form3d[2][j] = v.z;
}

bool UnitNormal(const vnplane* p, DVec3d& n) {
  if (!p) return false;
  // A normalized copy; the stored normal itself is left as it is. A zero-length or null plane
  // fails.
  n = p->normal;
  return n.Normalize() > 0;
}

}  // namespace

StatusInt hsaVNArc_evaluate(const Transform* frame, double r1, double r2, double angle, DPoint3d* point) {
  if (!frame || !point || !std::isfinite(r1) || !std::isfinite(r2) || !std::isfinite(angle)) return HSA_ERROR;
  *point = frame->Multiply(DPoint3d{r1 * std::cos(angle), r2 * std::sin(angle), 0});
  return 0;
}

StatusInt hsaVNArc_reverse(double* start, double* sweep, Transform* frame) {
  if (!start || !sweep || !frame) return HSA_ERROR;
  // Negating two columns keeps the frame right-handed while z flips. The new angle −θ then reaches
  // the point θ reached before, so the curve and its direction of travel stay the same.
  SetColumn(*frame, 1, Scale(Column(*frame, 1), -1));
  SetColumn(*frame, 2, Scale(Column(*frame, 2), -1));
  *start = -*start;
  *sweep = -*sweep;
  return 0;
}

StatusInt hsaVNArc_reverseKeepAxis(double* start, double* sweep, const Transform*) {
  if (!start || !sweep) return HSA_ERROR;
  *start += *sweep;
  *sweep = -*sweep;
  return 0;
}

StatusInt hsaVNArc_toPoints(const Transform* frame, double r1, double r2, double start, double end, DPoint3d* points,
                            int n) {
  if (!frame || !points || n < 2 || !std::isfinite(start) || !std::isfinite(end)) return HSA_ERROR;
  for (int k = 0; k < n; ++k)
    if (hsaVNArc_evaluate(frame, r1, r2, start + (end - start) * k / (n - 1), &points[k]) != 0) return HSA_ERROR;
  return 0;
}

StatusInt hsaVNPoint_getRangeCorners(const DRange3d* r, DPoint3d corners[8]) {
  if (!r || !corners || r->IsEmpty()) return HSA_ERROR;
  for (int i = 0; i < 8; ++i)
    corners[i] = {(i & 1) ? r->high.x : r->low.x, (i & 2) ? r->high.y : r->low.y, (i & 4) ? r->high.z : r->low.z};
  return 0;
}

StatusInt hsaVNPoint_transformDirection(DVec3d* out, const Transform* t, const DVec3d* direction) {
  if (!out || !t || !direction) return HSA_ERROR;
  *out = t->MultiplyVector(*direction);
  return 0;
}

StatusInt hsaVNTMatrix_flipDirections(Transform* t, bool x, bool y, bool z) {
  if (!t) return HSA_ERROR;
  const bool flip[3] = {x, y, z};
  for (int j = 0; j < 3; ++j)
    if (flip[j]) SetColumn(*t, j, Scale(Column(*t, j), -1));
  return 0;
}

StatusInt hsaVNTMatrix_normalize2(Transform* t) {
  if (!t) return HSA_ERROR;
  DVec3d x = Column(*t, 0), y = Column(*t, 1);
  if (x.Normalize() == 0) return HSA_ERROR;
  // Removes from y its component along the unit x. y is then normalized and z becomes x × y,
  // giving a right-handed orthonormal frame.
  y = Sub(DPoint3d{y.x, y.y, y.z}, DPoint3d{x.x * Dot(x, y), x.y * Dot(x, y), x.z * Dot(x, y)});
  // Fails when y was parallel to x, with nothing left after the projection. The frame is untouched
  // on any failure.
  if (y.Normalize() < 1e-12) return HSA_ERROR;
  SetColumn(*t, 0, x);
  SetColumn(*t, 1, y);
  SetColumn(*t, 2, Cross(x, y));
  return 0;
}

StatusInt hsaVNTMatrix_fromPlane(const vnplane* plane, Transform* toLocal, Transform* toWorld) {
  return hsaVNPlane_getMatrices(plane, toLocal, toWorld);
}

StatusInt hsaVNPlane_setParams(vnplane* plane, double a, double b, double c, double d) {
  DVec3d n{a, b, c};
  // Normalize returns the length before scaling, as the division below needs. The plane is ax + by
  // + cz + d = 0.
  const double len = n.Normalize();
  if (!plane || !(len > 0) || !std::isfinite(d) || !std::isfinite(len)) return HSA_ERROR;
  // Example: a 0, b 0, c 2, d −4 gives a length of 2, a normal (0, 0, 1), dist 2 and the origin
  // (0, 0, 2).
  const double dist = -d / len;  // the origin: the foot of the perpendicular from (0, 0, 0)
  plane->origin = {n.x * dist, n.y * dist, n.z * dist};
  plane->normal = n;
  return 0;
}

StatusInt hsaVNPlane_getParams(const vnplane* plane, double* a, double* b, double* c, double* d) {
  DVec3d n;
  if (!UnitNormal(plane, n)) return HSA_ERROR;
  if (a) *a = n.x;
  if (b) *b = n.y;
  if (c) *c = n.z;
  // The coefficients come back normalized. The example above reads as (0, 0, 1, −2), not as the
  // scaled values it was set with.
  if (d) *d = -(n.x * plane->origin.x + n.y * plane->origin.y + n.z * plane->origin.z);
  return 0;
}

StatusInt hsaVNPlane_fromTransform(vnplane* plane, const Transform* t) {
  if (!plane || !t) return HSA_ERROR;
  DVec3d z = Column(*t, 2);
  if (z.Normalize() == 0) return HSA_ERROR;
  plane->origin = {t->form3d[0][3], t->form3d[1][3], t->form3d[2][3]};
  plane->normal = z;
  return 0;
}

StatusInt hsaVNPlane_transform(vnplane* plane, const Transform* t) {
  Transform inv;
  if (!plane || !t || !inv.InverseOf(*t)) return HSA_ERROR;
  // Normals transform by the inverse transpose.
  const DVec3d& n = plane->normal;
  // Each component i is the sum over k of inv[k][i]·n[k], which is the transposed inverse applied
  // to n.
  DVec3d m{inv.form3d[0][0] * n.x + inv.form3d[1][0] * n.y + inv.form3d[2][0] * n.z,
           inv.form3d[0][1] * n.x + inv.form3d[1][1] * n.y + inv.form3d[2][1] * n.z,
           inv.form3d[0][2] * n.x + inv.form3d[1][2] * n.y + inv.form3d[2][2] * n.z};
  // A singular matrix, or a normal that maps to zero, fails before the plane changes.
  if (m.Normalize() == 0) return HSA_ERROR;
  plane->origin = t->Multiply(plane->origin);
  plane->normal = m;
  return 0;
}

StatusInt hsaVNPlane_reverse(vnplane* plane) {
  if (!plane) return HSA_ERROR;
  // The origin stays fixed, so the plane is the same set of points facing the other way.
  plane->normal = Scale(plane->normal, -1);
  return 0;
}

StatusInt hsaVNPlane_getNormal(const vnplane* plane, DVec3d* normal) {
  DVec3d n;
  if (!normal || !UnitNormal(plane, n)) return HSA_ERROR;
  *normal = n;
  return 0;
}

StatusInt hsaVNPlane_getVector(const vnplane* plane, DPoint3d* origin, DVec3d* normal) {
  DVec3d n;
  if (!UnitNormal(plane, n)) return HSA_ERROR;
  if (origin) *origin = plane->origin;
  if (normal) *normal = n;
  return 0;
}

bool hsaVNPlane_isVertical(const vnplane* plane, double tolerance) {
  DVec3d n;
  // The normal's z is compared after normalizing, so the tolerance is on the sine of the tilt, not
  // on a raw component.
  return UnitNormal(plane, n) && std::fabs(n.z) <= tolerance;
}

bool hsaVNPlane_isHorizontal(const vnplane* plane, double tolerance) {
  DVec3d n;
  return UnitNormal(plane, n) && std::fabs(n.x) <= tolerance && std::fabs(n.y) <= tolerance;
}

StatusInt hsaVNPlane_getDistanceBetween2Planes(const vnplane* a, const vnplane* b, double* distance) {
  DVec3d na, nb;
  // Normals may be parallel or opposite. The distance is taken along a's normal from a's origin to
  // b's origin.
  if (!distance || !UnitNormal(a, na) || !UnitNormal(b, nb) || Cross(na, nb).Magnitude() > 1e-9) return HSA_ERROR;
  *distance = std::fabs(Dot(Sub(b->origin, a->origin), na));
  return 0;
}

StatusInt hsaVNPlane_projectPointViaDir(const vnplane* plane, const DPoint3d* point, const DVec3d* direction,
                                        DPoint3d* out) {
  DVec3d n;
  if (!point || !direction || !out || !UnitNormal(plane, n)) return HSA_ERROR;
  const double along = Dot(*direction, n);
  // Rejects directions nearly parallel to the plane. The threshold grows with the direction's
  // length once that length is above 1.
  if (std::fabs(along) < 1e-12 * std::max(1.0, direction->Magnitude())) return HSA_ERROR;
  // Example: plane z = 0 and point (0, 0, 5) with direction (1, 0, −1) give along −1 and s 5, so
  // the result is (5, 0, 0). out may alias point.
  const double s = Dot(Sub(plane->origin, *point), n) / along;
  *out = Add(*point, Scale(*direction, s));
  return 0;
}

StatusInt hsaVNPoly_setPoints(vnpoly* p, const DPoint3d* points, int n) {
  if (!p || n < 0 || (n > 0 && !points)) return HSA_ERROR;
  // Replaces only the outer loop and keeps the holes. n 0 clears it, with points allowed to be
  // null.
  p->face.outer.assign(points, points + n);
  return 0;
}

StatusInt hsaVNPoly_addPoint(vnpoly* p, const DPoint3d* point) {
  if (!p || !point) return HSA_ERROR;
  p->face.outer.push_back(*point);
  return 0;
}

StatusInt hsaVNPoly_getPointArray(const vnpoly* p, DPoint3d** points, int* n) {
  if (!p || !points || !n) return HSA_ERROR;
  const size_t count = p->face.outer.size();
  *points = static_cast<DPoint3d*>(std::malloc(std::max<size_t>(1, count) * sizeof(DPoint3d)));
  if (!*points) return HSA_ERROR;
  if (count) std::memcpy(*points, p->face.outer.data(), count * sizeof(DPoint3d));
  *n = static_cast<int>(count);
  return 0;
}

void hsaVNPolyClass_freeMem(void* memory) { std::free(memory); }

StatusInt hsaVNPolyList_constructFromHoleList(vnpolylist** out, const vnpolylist* list) {
  if (!out || !list || list->polys.empty()) return HSA_ERROR;
  auto* l = new vnpolylist;
  // Only the first polygon's holes are read. Each hole becomes the outer loop of a new polygon
  // without holes.
  for (const Loop& h : list->polys.front().face.holes) l->polys.push_back(vnpoly{Face{h, {}, 0}});
  *out = l;
  return 0;
}

StatusInt hsaVNPolyList_deleteColinearPoints(vnpolylist* list, double tolerance) {
  // Written as !(tolerance >= 0) so that NaN is rejected along with negative values.
  if (!list || !(tolerance >= 0)) return HSA_ERROR;
  for (vnpoly& p : list->polys) {
    p.face.outer = CleanLoop(p.face.outer, tolerance);
    for (Loop& h : p.face.holes) h = CleanLoop(h, tolerance);
  }
  return 0;
}

StatusInt hsaVNPolyList_projectOnPlaneViaDir(vnpolylist* list, const vnplane* plane, const DVec3d* direction) {
  if (!list) return HSA_ERROR;
  auto project = [&](Loop& l) {
    for (DPoint3d& q : l)
      if (hsaVNPlane_projectPointViaDir(plane, &q, direction, &q) != 0) return false;
    return true;
  };
  // Every loop is projected on a copy. Any failing point returns before the move, leaving the list
  // as it was.
  vnpolylist copy = *list;  // all or nothing
  for (vnpoly& p : copy.polys) {
    if (!project(p.face.outer)) return HSA_ERROR;
    for (Loop& h : p.face.holes)
      if (!project(h)) return HSA_ERROR;
  }
  *list = std::move(copy);
  return 0;
}

StatusInt hsaVNPlane_init(vnplane* plane) {
  if (!plane) return HSA_ERROR;
  *plane = vnplane{};
  return 0;
}

bool hsaVNPlane_isNull(const vnplane* plane) {
  DVec3d n;
  // True for a null plane or a zero normal.
  return !UnitNormal(plane, n);
}

StatusInt hsaVNPlane_copy(vnplane* to, const vnplane* from) {
  if (!to || !from) return HSA_ERROR;
  *to = *from;
  return 0;
}

StatusInt hsaVNPlane_initFromNormalAndPoints(vnplane* plane, const DPoint3d* a, const DPoint3d* b, const DPoint3d* c) {
  if (!plane || !a || !b || !c) return HSA_ERROR;
  DVec3d n = Cross(Sub(*b, *a), Sub(*c, *a));
  const double scale = std::max(Sub(*b, *a).Magnitude(), Sub(*c, *a).Magnitude());
  // The threshold scales with the squared edge length, so near-collinear points fail at any size.
  // For example, (0,0,0), (1,0,0), (0,1,0) give the normal (0, 0, 1).
  if (!(n.Magnitude() > 1e-12 * scale * scale)) return HSA_ERROR;
  n.Normalize();
  plane->origin = *a;
  plane->normal = n;
  return 0;
}

bool hsaVNPlane_equalNormal(const vnplane* a, const vnplane* b, double angle) {
  DVec3d na, nb;
  if (!UnitNormal(a, na) || !UnitNormal(b, nb)) return false;
  // The normals must face the same way, so opposite normals never match. The sine of the angle
  // between them must not exceed sin(angle), with angle capped at π/2.
  return Dot(na, nb) > 0 && Cross(na, nb).Magnitude() <= std::sin(std::min(angle, M_PI / 2));
}

bool hsaVNPlane_isEqual(const vnplane* a, const vnplane* b, double tolerance) {
  if (!hsaVNPlane_equalNormal(a, b)) return false;
  DVec3d na;
  UnitNormal(a, na);
  // The normals must match within the default angle, and b's origin must lie within tolerance of
  // a's plane.
  return std::fabs(Dot(Sub(b->origin, a->origin), na)) <= tolerance;
}
