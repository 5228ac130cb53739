// Lines and line lists, plane lists, open profiles closed in a range, polygon-list extras.
#include <hsa/geom/lines.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include <hsa/framework/internal/objects.h>
#include "src/brepimpl.h"
#include "src/clip2d.h"

using namespace hsa::geom;

// A single line with its own symbology; the list functions below copy these four fields one for
// one onto breps and symbology records.
struct vnline {
  DPoint3d start, end;
  int colour = 0, style = 0, weight = 0;
  uint32_t level = 0;
};

struct vnlinelist {
  std::vector<std::unique_ptr<vnline>> lines;  // owned one by one, so handles stay valid on append
};

// The holes of one polygon, each held as a polygon of its own, as hsaVNPolyList_getHoleListSingle
// builds them.
struct vnholelist {
  std::vector<vnpoly> holes;
};

namespace {

// Unit direction of a line; false for a line of no length.
bool Direction(const vnline& l, DVec3d& u, double& length) {
  u = Sub(l.end, l.start);
  length = u.Normalize();
  // Normalize answers the length it divided by, so a NaN or infinite length fails here as well as
  // a zero one.
  return length > 0 && std::isfinite(length);
}

// 2D cross product of (b - a) and (c - a), x and y only.
double Turn(const DPoint3d& a, const DPoint3d& b, const DPoint3d& c) {
  // Positive when a, b, c turn counter-clockwise (c left of a to b), zero when they are collinear.
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Convex hull of points (x, y only), counter-clockwise, collinear points dropped.
Loop ConvexHull(Loop pts) {
  // Points are sorted by x, then y; then a lower and an upper chain are built, each dropping its
  // last point while the new point makes no left turn (Turn <= 0), which also drops collinear and
  // repeated points.
  std::sort(pts.begin(), pts.end(),
            [](const DPoint3d& a, const DPoint3d& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  // Fewer than three points come back sorted, not as a hull; closeOpenProfile checks the size.
  if (pts.size() < 3) return pts;
  // At most 2n points are pushed in all, so h never needs to grow.
  Loop h(2 * pts.size());
  size_t k = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && Turn(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
    h[k++] = pts[i];
  }
  // The upper chain walks back from the second last point, and lower = k + 1 keeps it from popping
  // into the lower chain. Example: (0,0), (1,0), (1,1), (0,1), (0.5,0.5) give the lower chain
  // (0,0), (1,0), (1,1); the upper chain then adds (0,1) and (0,0) again, and (0.5,0.5) is
  // dropped.
  for (size_t i = pts.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && Turn(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
    h[k++] = pts[i];
  }
  // The first point ends the upper chain too and is cut here, leaving (0,0), (1,0), (1,1), (0,1)
  // in the example.
  h.resize(k - 1);
  return h;
}

// Puts plane-frame points back in the world, each at z 0 of the frame.
Loop Lift(const Loop& local, const Transform& frame) {
  Loop w;
  w.reserve(local.size());
  for (const DPoint3d& p : local) w.push_back(frame.Multiply(DPoint3d{p.x, p.y, 0}));
  return w;
}

// The outline's part on the left of the open curve (all in the plane frame, z dropped): the
// curve's ends are pushed out beyond the outline along their end segments and joined by a
// counter-clockwise detour around everything, and that loop is intersected with the outline.
bool LeftPart(const Loop& curve, const Loop& hull, const Transform& frame, double tol, std::vector<Face>& out) {
  DPoint3d c;
  // c is the mean of the hull's vertices; it lies inside the convex hull, which is all the reach
  // below needs.
  for (const DPoint3d& p : hull) c.x += p.x / hull.size(), c.y += p.y / hull.size();
  double reach = 0;
  // reach bounds the distance from c of every curve and hull point, so any point farther than
  // reach from c lies outside the hull.
  for (const Loop* l : {&curve, &hull})
    for (const DPoint3d& p : *l) reach = std::max(reach, p.Distance(c));
  auto pushOut = [&](const DPoint3d& end, const DPoint3d& inner) {
    DVec3d u = Sub(end, inner);
    u.Normalize();
    return Add(end, Scale(u, 2 * reach + tol));  // beyond the outline whichever way it points
  };
  // Each end moves along its own end segment by 2 * reach + tol. Since the end was within reach of
  // c, the moved point is at least reach + tol from c, outside the hull. The curve needs two
  // points, which closeOpenProfile ensures.
  const DPoint3d s = pushOut(curve.front(), curve[1]), e = pushOut(curve.back(), curve[curve.size() - 2]);
  // Twice the farther pushed end, so the detour circle passes beyond both pushed ends and the
  // whole hull.
  const double radius = 2 * std::max(s.Distance(c), e.Distance(c));
  const double as = std::atan2(s.y - c.y, s.x - c.x), ae = std::atan2(e.y - c.y, e.x - c.x);
  // The detour runs counter-clockwise from e's angle to s's, with a sweep in (0, 2π]. Ends at the
  // same angle take a full turn. Example: e at angle 0 and s at π/2 sweep π/2.
  double sweep = std::fmod(as - ae, 2 * M_PI);
  if (sweep <= 0) sweep += 2 * M_PI;
  Loop loop{s};
  loop.insert(loop.end(), curve.begin(), curve.end());
  loop.push_back(e);
  const int steps = static_cast<int>(std::ceil(sweep / (M_PI / 4)));  // chords stay outside the outline
  // Each step spans at most π/4, and the middle of its chord stays cos(π/8), about 0.92, of the
  // radius from c. Since the radius is at least 2 * reach, that is beyond every hull point. The
  // last point lands on s's angle, and the loop closes back to s.
  for (int k = 0; k <= steps; ++k) {
    const double a = ae + sweep * k / steps;
    loop.push_back({c.x + radius * std::cos(a), c.y + radius * std::sin(a), 0});
  }
  // The loop and the hull go back to world coordinates through frame for Clip2d, which writes the
  // faces to out; LeftPart answers what Clip2d answers.
  return Clip2d({Face{Lift(loop, frame)}}, {Face{Lift(hull, frame)}}, 1, false, frame, tol, out);
}

}  // namespace

// --- lines ---

StatusInt hsaVNLine_construct(vnline** out, const DPoint3d* start, const DPoint3d* end) {
  if (!out || !start || !end) return HSA_ERROR;
  *out = new vnline{*start, *end};
  return 0;
}

void hsaVNLine_free(vnline** line) {
  if (!line) return;
  // The handle is nulled, so a second free does nothing.
  delete *line;
  *line = nullptr;
}

StatusInt hsaVNLine_setPoints(vnline* line, const DPoint3d* start, const DPoint3d* end) {
  if (!line || !start || !end) return HSA_ERROR;
  line->start = *start;
  line->end = *end;
  return 0;
}

StatusInt hsaVNLine_getPoints(const vnline* line, DPoint3d* start, DPoint3d* end) {
  if (!line) return HSA_ERROR;
  // Either output may be null to skip it.
  if (start) *start = line->start;
  if (end) *end = line->end;
  return 0;
}

// A null line has length 0, not an error.
double hsaVNLine_getLength(const vnline* line) { return line ? line->start.Distance(line->end) : 0; }

StatusInt hsaVNLine_extend(vnline* line, int atStart, int atEnd, double amount) {
  DVec3d u;
  double length;
  // amount may be negative to shorten the line; a line of no length has no direction to extend
  // along.
  if (!line || !std::isfinite(amount) || !Direction(*line, u, length)) return HSA_ERROR;
  // The new length is the old one plus amount at each chosen end, and it must stay above zero. A
  // 10-long line given -5 at both ends would reach 0, so the call fails and leaves the line as it
  // was. With neither end chosen, the line stays as it is.
  if (!(length + amount * ((atStart ? 1 : 0) + (atEnd ? 1 : 0)) > 0)) return HSA_ERROR;
  if (atStart) line->start = Add(line->start, Scale(u, -amount));
  if (atEnd) line->end = Add(line->end, Scale(u, amount));
  return 0;
}

StatusInt hsaVNLine_adjustParamRange(vnline* line, double t1, double t2) {
  DVec3d u;
  double length;
  if (!line || !std::isfinite(t1) || !std::isfinite(t2) || !Direction(*line, u, length)) return HSA_ERROR;
  // t1 and t2 are distances along the unit direction from the old start, not fractions:
  // (0,0,0)-(10,0,0) with t1 = 2 and t2 = 5 gives (2,0,0)-(5,0,0). The start is saved because it
  // is overwritten before the end is worked out. A t2 below t1 reverses the line.
  const DPoint3d origin = line->start;
  line->start = Add(origin, Scale(u, t1));
  line->end = Add(origin, Scale(u, t2));
  return 0;
}

StatusInt hsaVNLine_scale(vnline* line, double factor) {
  if (!line || !std::isfinite(factor)) return HSA_ERROR;
  // Both points scale about the world origin, not about the line's middle.
  for (DPoint3d* p : {&line->start, &line->end}) *p = {p->x * factor, p->y * factor, p->z * factor};
  return 0;
}

// --- line lists ---

StatusInt hsaVNLineList_construct(vnlinelist** out) {
  if (!out) return HSA_ERROR;
  *out = new vnlinelist;
  return 0;
}

void hsaVNLineList_free(vnlinelist** list) {
  if (!list) return;
  delete *list;
  *list = nullptr;
}

StatusInt hsaVNLineList_append(vnlinelist* list, vnline** line) {
  if (!list || !line || !*line) return HSA_ERROR;
  // The list takes ownership and the caller's handle is nulled; the line keeps the address that
  // getNext answers.
  list->lines.emplace_back(*line);
  *line = nullptr;
  return 0;
}

StatusInt hsaVNLineList_appendList(vnlinelist* list, vnlinelist** other) {
  // A list is not appended to itself, since other is freed afterwards.
  if (!list || !other || !*other || *other == list) return HSA_ERROR;
  // Lines move over as pointers, so handles into the other list stay valid and now belong to list.
  for (auto& line : (*other)->lines) list->lines.push_back(std::move(line));
  hsaVNLineList_free(other);
  return 0;
}

int hsaVNLineList_getCount(const vnlinelist* list) { return list ? static_cast<int>(list->lines.size()) : 0; }

StatusInt hsaVNLineList_duplicate(vnlinelist** out, const vnlinelist* list) {
  if (!out || !list) return HSA_ERROR;
  auto* copy = new vnlinelist;
  // Each line is copied, symbology included, so handles into the copy differ from those in list.
  for (const auto& l : list->lines) copy->lines.push_back(std::make_unique<vnline>(*l));
  *out = copy;
  return 0;
}

// Iteration starts from a null line. The successor is found by search, so each call costs up to
// the list's length. An unknown line, or the last one, gives null.
vnline* hsaVNLineList_getNext(vnlinelist* list, vnline* line) {
  if (!list || list->lines.empty()) return nullptr;
  if (!line) return list->lines.front().get();
  for (size_t i = 0; i + 1 < list->lines.size(); ++i)
    if (list->lines[i].get() == line) return list->lines[i + 1].get();
  return nullptr;
}

StatusInt hsaVNLineList_transform(vnlinelist* list, const Transform* t) {
  if (!list || !t) return HSA_ERROR;
  for (auto& l : list->lines) {
    l->start = t->Multiply(l->start);
    l->end = t->Multiply(l->end);
  }
  return 0;
}

StatusInt hsaVNLineList_setSymbology(vnlinelist* list, int colour, int style, int weight, uint32_t level) {
  if (!list) return HSA_ERROR;
  for (auto& l : list->lines) {
    l->colour = colour;
    l->style = style;
    // Colour and style are always set; weight and level keep their values when passed HSA_VN_KEEP
    // and HSA_VN_KEEP_LEVEL.
    if (weight != HSA_VN_KEEP) l->weight = weight;
    if (level != HSA_VN_KEEP_LEVEL) l->level = level;
  }
  return 0;
}

StatusInt hsaVNLineList_getSymbologySingle(const vnlinelist* list, vnsymbology* out) {
  // The first line's symbology stands for the list; an empty list has none and fails.
  if (!list || !out || list->lines.empty()) return HSA_ERROR;
  const vnline& l = *list->lines.front();
  *out = vnsymbology{l.colour, l.style, l.weight, l.level, {}, {}};
  return 0;
}

StatusInt hsaVNBrepList_constructFromLineList(vnbreplist** out, const vnlinelist* lines) {
  if (!out || !lines || lines->lines.empty()) return HSA_ERROR;
  auto list = std::make_unique<vnbreplist>();
  for (const auto& l : lines->lines) {
    // Any line of no length (or NaN) fails the whole call: the unique_ptr frees the breps made so
    // far, and out is left alone.
    if (!(l->start.Distance(l->end) > 0)) return HSA_ERROR;
    auto b = std::make_unique<vnbrep>();
    // Each line becomes its own brep of type 3 with one two-point wire, the type closeOpenProfile
    // asks of every wire.
    b->type = 3;
    b->wires.push_back({l->start, l->end});
    b->colour = l->colour, b->style = l->style, b->weight = l->weight, b->level = l->level;
    list->breps.push_back(std::move(b));
  }
  *out = list.release();
  return 0;
}

// --- plane lists ---

StatusInt hsaVNPlaneList_construct(vnplanelist** out) {
  if (!out) return HSA_ERROR;
  auto* l = new vnplanelist;
  // A new list holds one default plane, to be filled through getPlane(list, 0).
  l->planes.emplace_back();
  *out = l;
  return 0;
}

vnplane* hsaVNPlaneList_getPlane(vnplanelist* list, int index) {
  if (!list || index < 0 || index >= list->Count()) return nullptr;
  return &list->planes[static_cast<size_t>(index)];
}

StatusInt hsaVNPlaneList_append(vnplanelist** list, vnplanelist** other) {
  if (!list || !other || !*other || *list == *other) return HSA_ERROR;
  // A null target takes the other list over whole; otherwise its planes are copied and it is
  // deleted. Either way, the caller's other handle is nulled.
  if (*list) {
    (*list)->planes.insert((*list)->planes.end(), (*other)->planes.begin(), (*other)->planes.end());
    delete *other;
  } else {
    *list = *other;
  }
  *other = nullptr;
  return 0;
}

StatusInt hsaVNLineString_getPlane(const vnlinestring* s, vnplanelist** out) {
  vnplane plane;
  // The plane comes from hsaVNLineString_calculatePlane, so fewer than three points, or no area,
  // fail.
  if (!out || hsaVNLineString_calculatePlane(s, &plane) != 0) return HSA_ERROR;
  auto* l = new vnplanelist;
  l->planes.push_back(plane);
  *out = l;
  return 0;
}

// --- open profiles ---

StatusInt hsaVNElmdscr_closeOpenProfile(KCElementDescr** descr, const DPoint3d* corners, int n, const vnplane* plane) {
  // The corners' convex hull is cut by the open curve, and the part on the curve's left replaces
  // the element; descr changes only on success.
  if (!descr || !*descr || !corners || n < 3) return HSA_ERROR;
  vnplane pl;
  // An explicit plane is used first; otherwise the element's own plane is taken.
  if (plane)
    pl = *plane;
  else if (hsaVNElmdscr_getPlane(*descr, &pl) != 0)
    return HSA_ERROR;
  DVec3d normal = pl.normal;
  if (!(normal.Normalize() > 0)) return HSA_ERROR;
  vnbreplist* raw = nullptr;
  // The element comes in as wire breps, and each one must be of type 3.
  if (hsaVNBrepList_constructFromElmdscr2(&raw, *descr, nullptr, 1) != 0) return HSA_ERROR;
  const std::unique_ptr<vnbreplist> wires(raw);
  if (wires->breps.empty()) return HSA_ERROR;

  // Curve and corners go into the plane's frame with z dropped, so points off the plane are
  // projected along the normal.
  const Transform frame = PlaneFrame(pl.origin, normal);
  Transform toLocal;
  if (!toLocal.InverseOf(frame)) return HSA_ERROR;
  auto local = [&](const DPoint3d& p) {
    DPoint3d q = toLocal.Multiply(p);
    q.z = 0;
    return q;
  };
  Loop curve, points;
  for (const auto& b : wires->breps) {
    if (b->type != 3) return HSA_ERROR;
    // The wires' points are concatenated in the order given; no wire is reordered or reversed.
    for (const Loop& w : b->wires)
      for (const DPoint3d& p : w) curve.push_back(local(p));
  }
  for (int i = 0; i < n; ++i) points.push_back(local(corners[i]));
  DRange3d range = LoopRange(curve);
  range.Extend(LoopRange(points));
  const double tol = Tolerance(range);
  Loop open;
  // Consecutive points within tol are merged, so repeats at wire joints fall out.
  for (const DPoint3d& p : curve)
    if (open.empty() || open.back().Distance(p) > tol) open.push_back(p);
  const Loop hull = ConvexHull(points);
  // The curve must keep two distinct points and stay open, with its ends farther apart than tol.
  // The corners must give a hull of three or more points whose area is above tol squared.
  if (open.size() < 2 || open.front().Distance(open.back()) <= tol || hull.size() < 3) return HSA_ERROR;
  const double hullArea = AreaVector(hull).Magnitude();
  if (!(hullArea > tol * tol)) return HSA_ERROR;

  std::vector<Face> faces;
  if (!LeftPart(open, hull, frame, tol, faces)) return HSA_ERROR;
  double area = 0;
  // Example: a 10 by 10 hull cut straight through its middle leaves 50 on the left, inside (tol²,
  // 100 - tol²). A curve passing outside leaves 0 or the whole 100.
  for (const Face& f : faces) area += FaceAreaVector(f).Magnitude();
  if (!(area > tol * tol) || area >= hullArea - tol * tol) return HSA_ERROR;  // the curve divides nothing

  vnbrep sheet;
  sheet.type = 2;
  sheet.faces = std::move(faces);
  // The sheet takes the first wire brep's symbology.
  const vnbrep& first = *wires->breps.front();
  sheet.colour = first.colour, sheet.style = first.style, sheet.weight = first.weight, sheet.level = first.level;
  KCElementDescr* shape = nullptr;
  if (hsaVNBrep_getElmdscrSurface(&sheet, &shape) != 0) return HSA_ERROR;
  // The old element is freed only once the new surface exists, so any failure above leaves descr
  // untouched.
  hsaElmdscr_freeAll(descr);
  *descr = shape;
  return 0;
}

// --- polygon extras ---

StatusInt hsaVNPolyList_getHoleListSingle(const vnpolylist* list, vnholelist** out) {
  // Only the first polygon's holes are taken. Each becomes a hole-free polygon carrying that
  // polygon's colour, style, weight and level.
  if (!list || !out || list->polys.empty()) return HSA_ERROR;
  const vnpoly& p = list->polys.front();
  auto* h = new vnholelist;
  for (const Loop& l : p.face.holes) h->holes.push_back(vnpoly{Face{l}, p.colour, p.style, p.weight, p.level});
  *out = h;
  return 0;
}

int hsaVNHoleList_getCount(const vnholelist* holes) { return holes ? static_cast<int>(holes->holes.size()) : 0; }

vnpoly* hsaVNHoleList_getPoly(vnholelist* holes, int index) {
  // The pointer lives as long as the hole list.
  if (!holes || index < 0 || index >= hsaVNHoleList_getCount(holes)) return nullptr;
  return &holes->holes[static_cast<size_t>(index)];
}

void hsaVNHoleList_free(vnholelist** holes) {
  if (!holes) return;
  delete *holes;
  *holes = nullptr;
}

StatusInt hsaVNPolyList_getSymbologySingle(const vnpolylist* list, vnsymbology* out) {
  if (!list || list->polys.empty()) return HSA_ERROR;
  return hsaVNPoly_getSymbology(&list->polys.front(), out);
}

StatusInt hsaVNPoly_getSymbology(const vnpoly* p, vnsymbology* out) {
  if (!p || !out) return HSA_ERROR;
  *out = vnsymbology{p->colour, p->style, p->weight, p->level, {}, p->face.material};
  return 0;
}

bool hsaVNPolyList_hasUniformMaterials(const vnpolylist* list) {
  if (!list) return false;
  // An empty list counts as uniform; a null one does not.
  return std::all_of(list->polys.begin(), list->polys.end(),
                     [&](const vnpoly& p) { return p.face.material == list->polys.front().face.material; });
}

StatusInt hsaVNPoly_projectOnPlane(vnpoly* p, const vnplane* plane, const DVec3d* direction, double maxDistance) {
  // A maxDistance below zero, or NaN, fails. The projection is made on a copy, so p changes only
  // when every point moved no farther than maxDistance.
  if (!p || !(maxDistance >= 0)) return HSA_ERROR;
  vnpolylist one{{*p}};
  if (hsaVNPolyList_projectOnPlaneViaDir(&one, plane, direction) != 0) return HSA_ERROR;
  const Face& moved = one.polys.front().face;
  auto near = [&](const Loop& a, const Loop& b) {
    // Points are paired by index: point i of the original with point i of the projection.
    for (size_t i = 0; i < a.size(); ++i)
      if (!(a[i].Distance(b[i]) <= maxDistance)) return false;
    return true;
  };
  if (!near(p->face.outer, moved.outer)) return HSA_ERROR;
  for (size_t h = 0; h < moved.holes.size(); ++h)
    if (!near(p->face.holes[h], moved.holes[h])) return HSA_ERROR;
  // A point that moved too far returned above, leaving p as it was.
  p->face = moved;
  return 0;
}

namespace {
// Up to this many polygons are ordered by insertion sort; more use std::stable_sort.
constexpr size_t kSortedInPlace = 32;

// Working state for one polygon in PlanCCWAreas, kept in the plan between calls.
struct CCWArea {
  DVec3d areaVector;  // of the outer loop, as AreaVector answers it
  DVec3d normal;
  double area = 0;
  Loop local;  // outer loop in the polygon's plane frame, made when a point is first tested in it
  Transform toLocal;
  bool framed = false, localMade = false;
  int hostOf = -1;  // index of the polygon whose hole this one becomes
  // Cleared for degenerate polygons and for those that become holes.
  bool kept = false;
};
// Kept for the next list (one face set after another): no allocation while lists stay as large.
struct CCWPlan {
  // Grows to the largest list seen so far and is never shrunk.
  std::vector<CCWArea> areas;
  std::vector<size_t> order;
  std::vector<int> hostOf;  // the in-place reduction's
  std::vector<char> kept;
};

// Which polygon of the list each one becomes a hole of (-1: none) and which stay; false when none
// stays.
bool PlanCCWAreas(const vnpolylist& list, std::vector<int>& hostOf, std::vector<char>& kept) {
  DRange3d range = DRange3d::Empty();
  for (const vnpoly& p : list.polys) range.Extend(LoopRange(p.face.outer));
  const double tol = Tolerance(range);

  // The plan comes from ThreadScratch and is reused from call to call, so its vectors keep their
  // room.
  CCWPlan& plan = ThreadScratch<CCWPlan>();
  std::vector<CCWArea>& a = plan.areas;
  std::vector<size_t>& order = plan.order;
  // Lists of other sizes come in turn: the areas never shrink, so their loops keep their room.
  const size_t n = list.polys.size();
  if (a.size() < n) a.resize(n);
  order.clear();
  for (size_t i = 0; i < n; ++i) {
    // Every field is reset, since the entry may still hold a polygon of an earlier list.
    a[i].normal = DVec3d{0, 0, 0};
    a[i].local.clear();
    a[i].framed = a[i].localMade = false;
    a[i].hostOf = -1;
    a[i].kept = false;
    const Face& f = list.polys[i].face;
    DVec3d v = AreaVector(f.outer);
    a[i].areaVector = v;
    // area is the outer loop's area, and normal is its unit area vector.
    a[i].area = v.Normalize();
    if (!(a[i].area > tol * tol)) continue;  // degenerate
    a[i].normal = v;
    a[i].kept = true;
    // Degenerate polygons stay out of order: they are never a host or a hole, and they are dropped
    // from the result.
    order.push_back(i);
  }
  // Larger first, equal ones in list order; a face set's few polygons are sorted in place, with
  // no buffer as a stable sort takes.
  const auto larger = [&](size_t x, size_t y) { return a[x].area > a[y].area; };
  // Insertion sort moves only strictly larger areas forward, so equal areas keep list order, as
  // with stable_sort.
  if (order.size() <= kSortedInPlace) {
    for (size_t k = 1; k < order.size(); ++k)
      for (size_t m = k; m > 0 && larger(order[m], order[m - 1]); --m) std::swap(order[m], order[m - 1]);
  } else {
    std::stable_sort(order.begin(), order.end(), larger);
  }
  // Most polygons are never a candidate host (no smaller opposite one): their frames are not made,
  // nor their loops in them while no point tested lies in their plane.
  auto framed = [&](size_t j) -> CCWArea& {
    CCWArea& host = a[j];
    if (host.framed) return host;
    host.framed = true;
    Transform toWorld;
    // The frame sits at the host's first outer point with the host's normal; only toLocal is kept.
    PlaneFrames(list.polys[j].face.outer[0], host.normal, toWorld, host.toLocal);
    return host;
  };
  auto local = [&](size_t j) -> const Loop& {
    CCWArea& host = a[j];
    if (host.localMade) return host.local;
    host.localMade = true;
    const Loop& outer = list.polys[j].face.outer;
    // local was cleared, not freed, so reserve reuses the room left by earlier lists.
    host.local.reserve(outer.size());
    for (const DPoint3d& p : outer) host.local.push_back(host.toLocal.Multiply(p));
    return host.local;
  };

  for (size_t k = 0; k < order.size(); ++k) {
    const size_t i = order[k];
    const Face& f = list.polys[i].face;
    if (!f.holes.empty()) continue;  // an island with holes of its own stays a polygon
    // Larger polygons come first: the last one that holds it is the smallest.
    for (size_t m = 0; m < k; ++m) {
      const size_t j = order[m];
      // A host must not be a hole itself, must be larger by more than tol squared, and must face
      // the opposite way (dot of normals at most -(1 - 1e-9)). Example: a 2 by 2 square inside a
      // 10 by 10 one, with its area vector reversed, qualifies; with the same direction it stays a
      // polygon.
      if (a[j].hostOf >= 0 || !(a[j].area - a[i].area > tol * tol) || Dot(a[j].normal, a[i].normal) > -(1 - 1e-9))
        continue;
      const CCWArea& host = framed(j);
      // Every outer point must lie within tol of the host's plane and test not outside the host's
      // outer loop (Parity2d >= 0).
      const bool inside = std::all_of(f.outer.begin(), f.outer.end(), [&](const DPoint3d& p) {
        const DPoint3d q = host.toLocal.Multiply(p);
        return std::fabs(q.z) <= tol && Parity2d(q.x, q.y, local(j), tol) >= 0;
      });
      // A later host overwrites an earlier one, so the smallest host is the one left.
      if (inside) a[i].hostOf = static_cast<int>(j);
    }
    // A polygon given a host is no longer kept; it comes back only as a hole.
    if (a[i].hostOf >= 0) a[i].kept = false;
  }

  hostOf.resize(n);
  kept.resize(n);
  bool any = false;
  for (size_t i = 0; i < n; ++i) {
    hostOf[i] = a[i].hostOf;
    kept[i] = a[i].kept;
    // False only for an empty list or one where every polygon is degenerate, since the largest
    // non-degenerate polygon can have no host.
    any = any || a[i].kept;
  }
  return any;
}
}  // namespace

bool hsaVNPolyList_reduceToCCWAreas(const vnpolylist* list, vnpolylist** out) {
  // out is nulled first, so every false return leaves it null.
  if (out) *out = nullptr;
  if (!list || !out) return false;
  std::vector<int> hostOf;
  std::vector<char> kept;
  if (!PlanCCWAreas(*list, hostOf, kept)) return false;
  // holes[j] lists the polygons given host j, in list order.
  std::vector<std::vector<size_t>> holes(hostOf.size());
  for (size_t i = 0; i < hostOf.size(); ++i)
    if (hostOf[i] >= 0) holes[static_cast<size_t>(hostOf[i])].push_back(i);
  auto result = std::make_unique<vnpolylist>();
  result->polys.reserve(static_cast<size_t>(std::count(kept.begin(), kept.end(), 1)));
  for (size_t i = 0; i < kept.size(); ++i) {
    if (!kept[i]) continue;
    vnpoly p = list->polys[i];
    // A kept polygon keeps its own holes first, then takes the outer loops of its new holes.
    for (size_t h : holes[i]) p.face.holes.push_back(list->polys[h].face.outer);
    result->polys.push_back(std::move(p));
  }
  *out = result.release();
  return true;
}

bool hsaVNPolyList_reduceToCCWAreasInPlace(vnpolylist* list) {
  return hsaVNPolyList_reduceToCCWAreasInPlaceWithAreas(list, nullptr, 0);
}

bool hsaVNPolyList_reduceToCCWAreasInPlaceWithAreas(vnpolylist* list, DVec3d* outerAreas, int max) {
  if (!list) return false;
  // hostOf and kept come from the thread's plan, so no allocation is made while lists stay as
  // large.
  CCWPlan& plan = ThreadScratch<CCWPlan>();
  std::vector<int>& hostOf = plan.hostOf;
  std::vector<char>& kept = plan.kept;
  if (!PlanCCWAreas(*list, hostOf, kept)) return false;
  std::vector<vnpoly>& polys = list->polys;
  // A host is kept and each hole goes to its host in list order, as in the copy.
  for (size_t i = 0; i < polys.size(); ++i)
    if (hostOf[i] >= 0) polys[static_cast<size_t>(hostOf[i])].face.holes.push_back(std::move(polys[i].face.outer));
  // A hole's outer loop was moved to its host; the hole is not kept, so the compaction below
  // discards it.
  size_t w = 0;
  // Kept polygons move down over dropped ones in order, w never passing i. outerAreas gets each
  // kept polygon's outer area vector at its new index, up to max of them. plan.areas still holds
  // this list's values from PlanCCWAreas.
  for (size_t i = 0; i < polys.size(); ++i) {
    if (!kept[i]) continue;
    if (w != i) polys[w] = std::move(polys[i]);
    // A host's outer loop stays as it was: its holes are added beside it.
    if (outerAreas && w < static_cast<size_t>(max)) outerAreas[w] = plan.areas[i].areaVector;
    ++w;
  }
  polys.erase(polys.begin() + static_cast<std::ptrdiff_t>(w), polys.end());
  return true;
}
