// Line strings of B-reps and polygons.
#include <hsa/framework/types.h>

#include <algorithm>
#include <cstring>

#include "src/brepimpl.h"

using namespace hsa::geom;

// An ordered list of points, open, or closed by repeating its first point.
struct vnlinestring {
  Loop points;
};

struct vnlinestringlist {
  std::vector<vnlinestring> strings;
};

namespace {

// Repeats the first point at the end; an empty loop stays empty.
Loop Closed(const Loop& l) {
  Loop c = l;
  if (!c.empty()) c.push_back(c.front());
  return c;
}

// Wires go in as they are; each face's outer loop and holes go in closed. A brep of type 1 is
// refused.
StatusInt AddBrep(vnlinestringlist& out, const vnbrep& b) {
  if (b.type == 1) return HSA_ERROR;
  for (const Loop& w : b.wires) out.strings.push_back({w});
  for (const Face& f : b.faces) {
    out.strings.push_back({Closed(f.outer)});
    for (const Loop& h : f.holes) out.strings.push_back({Closed(h)});
  }
  return 0;
}

}  // namespace

StatusInt hsaVNBrep_getLineStringList(const vnbrep* b, vnlinestringlist** out) {
  if (!b || !out) return HSA_ERROR;
  auto l = std::make_unique<vnlinestringlist>();
  // On failure the unique_ptr frees the list, and out is left alone.
  if (AddBrep(*l, *b) != 0) return HSA_ERROR;
  *out = l.release();
  return 0;
}

StatusInt hsaVNBrepList_getLineStringList(const vnbreplist* list, vnlinestringlist** out) {
  if (!list || !out) return HSA_ERROR;
  auto l = std::make_unique<vnlinestringlist>();
  // One brep of type 1 fails the whole list, and nothing is returned.
  for (const auto& b : list->breps)
    if (AddBrep(*l, *b) != 0) return HSA_ERROR;
  *out = l.release();
  return 0;
}

StatusInt hsaVNLineStringList_construct(vnlinestringlist** out) {
  if (!out) return HSA_ERROR;
  *out = new vnlinestringlist{{vnlinestring{}}};
  return 0;
}

StatusInt hsaVNLineStringList_constructFromPolyList(vnlinestringlist** out, const vnpolylist* polys) {
  if (!out || !polys) return HSA_ERROR;
  auto* l = new vnlinestringlist;
  // Only outer loops are taken, closed; holes are left out.
  for (const vnpoly& p : polys->polys) l->strings.push_back({Closed(p.face.outer)});
  *out = l;
  return 0;
}

StatusInt hsaVNLineStringList_duplicate(vnlinestringlist** out, const vnlinestringlist* list) {
  if (!out || !list) return HSA_ERROR;
  *out = new vnlinestringlist(*list);
  return 0;
}

void hsaVNLineStringList_free(vnlinestringlist** list) {
  if (!list) return;
  delete *list;
  *list = nullptr;
}

int hsaVNLineStringList_getCount(const vnlinestringlist* list) {
  return list ? static_cast<int>(list->strings.size()) : 0;
}

vnlinestring* hsaVNLineStringList_getLineString(vnlinestringlist* list, int index) {
  if (!list || index < 0 || index >= static_cast<int>(list->strings.size())) return nullptr;
  return &list->strings[static_cast<size_t>(index)];
}

vnlinestring* hsaVNLineStringList_getNext(vnlinestringlist* list, vnlinestring* s) {
  if (!list || list->strings.empty()) return nullptr;
  if (!s) return &list->strings.front();
  // s must point into this list's strings; a foreign pointer, or the last string, gives null.
  const auto* base = list->strings.data();
  if (s < base || s >= base + list->strings.size()) return nullptr;
  return s + 1 < base + list->strings.size() ? s + 1 : nullptr;
}

StatusInt hsaVNLineStringList_getElmdscr(const vnlinestringlist* list, KCElementDescr** out) {
  if (!list || !out) return HSA_ERROR;
  std::vector<Loop> lines;
  for (const auto& s : list->strings)
    if (s.points.size() >= 2) lines.push_back(s.points);
  return PolylinesToElement(lines, out);
}

int hsaVNLineString_getPointCount(const vnlinestring* s) { return s ? static_cast<int>(s->points.size()) : 0; }

StatusInt hsaVNLineString_getPoints(const vnlinestring* s, DPoint3d* points, int* n) {
  // *n gives the room in points and comes back as the count; too little room fails with nothing
  // written.
  if (!s || !points || !n || *n < static_cast<int>(s->points.size())) return HSA_ERROR;
  std::copy(s->points.begin(), s->points.end(), points);
  *n = static_cast<int>(s->points.size());
  return 0;
}

StatusInt hsaVNLineString_getPoint(const vnlinestring* s, int index, DPoint3d* point) {
  if (!s || !point || index < 0 || index >= static_cast<int>(s->points.size())) return HSA_ERROR;
  *point = s->points[static_cast<size_t>(index)];
  return 0;
}

StatusInt hsaVNLineString_setPoints(vnlinestring* s, const DPoint3d* points, int n) {
  // n of zero with null points clears the string.
  if (!s || n < 0 || (n > 0 && !points)) return HSA_ERROR;
  s->points.assign(points, points + n);
  return 0;
}

StatusInt hsaVNLineString_addPoint(vnlinestring* s, const DPoint3d* point) {
  if (!s || !point) return HSA_ERROR;
  s->points.push_back(*point);
  return 0;
}

StatusInt hsaVNLineString_isClosed(const vnlinestring* s, double tolerance, bool* closed, vnpolylist** polygon) {
  if (!s || !closed || !(tolerance >= 0)) return HSA_ERROR;
  const Loop& p = s->points;
  // The last point is dropped as the repeat of the first, and the rest is cleaned with tolerance.
  Loop loop = p.size() >= 2 ? CleanLoop(Loop(p.begin(), p.end() - 1), tolerance) : Loop{};
  *closed = p.size() >= 4 && p.front().Distance(p.back()) <= tolerance && loop.size() >= 3;
  if (polygon) {
    *polygon = nullptr;
    // The polygon is built from the cleaned loop, without the repeat; it stays null when the
    // string is open.
    if (*closed) return hsaVNPolyList_construct(polygon, loop.data(), static_cast<int>(loop.size()));
  }
  return 0;
}

StatusInt hsaVNLineString_calculatePlane(const vnlinestring* s, vnplane* plane) {
  if (!s || !plane || s->points.size() < 3) return HSA_ERROR;
  // The normal comes from the area vector; collinear points give none and fail.
  DVec3d n = AreaVector(s->points);
  if (n.Normalize() == 0) return HSA_ERROR;
  DPoint3d c;
  for (const auto& p : s->points) c.x += p.x, c.y += p.y, c.z += p.z;
  const double k = static_cast<double>(s->points.size());
  // The origin is the mean of the points, so a closing repeat counts twice.
  plane->origin = {c.x / k, c.y / k, c.z / k};
  plane->normal = n;
  return 0;
}

StatusInt hsaVNPolyList_constructFromSweptLineStringList(const vnlinestringlist* strings, const DVec3d* vector,
                                                         vnpolylist** out) {
  // A zero vector fails.
  if (!strings || !vector || !out || vector->Magnitude() == 0) return HSA_ERROR;
  auto* l = new vnpolylist;
  for (const auto& s : strings->strings)
    for (size_t i = 0; i + 1 < s.points.size(); ++i) {
      const DPoint3d& a = s.points[i];
      const DPoint3d& b = s.points[i + 1];
      if (a.Distance(b) == 0) continue;
      // Each segment sweeps into one four-point face a, b, b + vector, a + vector, with no holes;
      // zero-length segments make none.
      l->polys.push_back(vnpoly{Face{{a, b, Add(b, *vector), Add(a, *vector)}, {}, 0}});
    }
  *out = l;
  return 0;
}
