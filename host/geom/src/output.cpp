// Arcs and circles, B-reps as host elements, polygon editing.
#include <algorithm>
#include <cmath>
#include <memory>

#include <hsa/core/internal/elements.h>
#include "core/arcs.h"
#include "occt/kernel.h"
#include "src/brepimpl.h"

using namespace hsa::geom;
using hsa::core::Data;
using hsa::core::NewDescr;
using hsa::core::PointJson;

namespace {

constexpr double kTwoPi = 2 * M_PI;
constexpr int kMaxLineStringVertices = 5000;

// Maps parameter t to the ellipse with semi-axis r1 along local x and r2 along local y in local z
// = 0, then to world through the frame. For an ellipse, t is the parametric angle, not the true
// angle.
DPoint3d ArcPoint(const ArcCurve& a, double t) {
  return a.frame.Multiply(DPoint3d{a.r1 * std::cos(t), a.r2 * std::sin(t), 0});
}

// A sweep within 1e-12 of a full turn counts as full, so a start and end that only round to 2π
// apart still close.
bool IsFull(const ArcCurve& a) { return std::fabs(a.end - a.start) >= kTwoPi - 1e-12; }

// Chords within `chord` of the arc (its own point tolerance when 0); a full arc is closed by
// repeating its first point, and stroked at a chord height given into a multiple of 4 chords, so
// that its quadrant points, an ellipse's ends, stay on the stroke. Empty when the arc needs more
// chords than a full turn.
Loop Stroke(const ArcCurve& a, double chord) {
  // A full arc's sweep is snapped to exactly ±2π, keeping the direction of start to end.
  const double sweep = IsFull(a) ? (a.end >= a.start ? kTwoPi : -kTwoPi) : a.end - a.start;
  // Uses the larger semi-axis as stretched by the frame, so the chord count covers the longest
  // radius. Example: r1 = 2, r2 = 1 with a frame scaling x by 3 gives r = max(6, 1) = 6.
  const double r = std::max(a.r1 * a.frame.MultiplyVector(DVec3d{1, 0, 0}).Magnitude(),
                            a.r2 * a.frame.MultiplyVector(DVec3d{0, 1, 0}).Magnitude());
  // With a chord height given, the step bound applies as well. With 0, the arc's own tolerance is
  // used. An n of 0 means the arc is refused and the stroke is empty.
  int n =
      chord > 0 ? ArcChords(r, sweep, chord, kMaxArcStepAtChordHeight) : ArcChords(r, sweep, ArcTolerance(r, sweep));
  // Only stroking at a caller's chord height is rounded up to a multiple of four chords. Example:
  // 13 chords become (13 + 3) / 4 * 4 = 16, capped at kMaxArcChords.
  if (chord > 0 && IsFull(a) && n > 0) n = std::min((n + 3) / 4 * 4, kMaxArcChords);
  Loop pts;
  if (n == 0) return pts;
  // Takes n + 1 points at equal parameter steps, so both the start and the end are on the stroke.
  for (int k = 0; k <= n; ++k) pts.push_back(ArcPoint(a, a.start + sweep * k / n));
  // Copying the first point exactly removes rounding drift, so the loop's ends coincide for the
  // closure test in LoopIsClosed.
  if (IsFull(a)) pts.back() = pts.front();
  return pts;
}

// Beyond a full turn an arc would take more chords than the bound: refused.
bool ValidArc(const Transform* frame, double r1, double r2, double start, double end) {
  // Requires finite positive radii, finite distinct ends, a sweep of at most a full turn with
  // 1e-12 relative slack, and a frame whose determinant is not near zero.
  return frame && std::isfinite(r1) && std::isfinite(r2) && r1 > 0 && r2 > 0 && std::isfinite(start) &&
         std::isfinite(end) && start != end && std::fabs(end - start) <= kTwoPi * (1 + 1e-12) &&
         std::fabs(frame->Determinant()) > 1e-14;
}

// The single loop of a wire or of a one-face sheet without holes; null otherwise.
const Loop* SingleLoop(const vnbrep& b) {
  if (b.type == 3 && b.faces.empty() && b.wires.size() == 1) return &b.wires[0];
  if (b.type == 2 && b.wires.empty() && b.faces.size() == 1 && b.faces[0].holes.empty()) return &b.faces[0].outer;
  return nullptr;
}

bool LoopIsClosed(const vnbrep& b, const Loop& l, double tol) {
  // A sheet's loop does not repeat its first point, so three vertices make it closed. A wire must
  // repeat it: at least four points (a triangle plus the repeat) whose ends lie within tol.
  if (b.type == 2) return l.size() >= 3;
  return l.size() >= 4 && l.front().Distance(l.back()) <= tol;
}

// Vertices and edge midpoints all at one distance from the vertex centroid, in one plane.
bool FitsCircle(const vnbrep& b, double tol) {
  const Loop* l = SingleLoop(b);
  if (!l || !LoopIsClosed(b, *l, tol)) return false;
  Loop pts = *l;
  // Drops a wire's repeated closing point so it is not counted twice in the centroid.
  if (b.type == 3) pts.pop_back();
  if (pts.size() < 3) return false;
  DPoint3d c;
  for (const auto& p : pts) c.x += p.x, c.y += p.y, c.z += p.z;
  c = {c.x / pts.size(), c.y / pts.size(), c.z / pts.size()};
  const double r = c.Distance(pts[0]);
  DVec3d n = AreaVector(pts);
  // Writing !(r > tol) also rejects a NaN radius. A zero area vector means collinear points, which
  // have no plane.
  if (!(r > tol) || n.Normalize() == 0) return false;
  for (size_t i = 0; i < pts.size(); ++i) {
    const DPoint3d& p = pts[i];
    const DPoint3d& q = pts[(i + 1) % pts.size()];
    const DPoint3d mid{(p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2};
    // Midpoints catch chords too long for the circle. Example: a square with vertices at radius 1
    // has midpoints at about 0.707, so it fails unless tol ≥ 0.293. The last test keeps each
    // vertex within tol of the plane through the centroid.
    if (std::fabs(c.Distance(p) - r) > tol || std::fabs(c.Distance(mid) - r) > tol ||
        std::fabs(Dot(Sub(p, c), n)) > tol)
      return false;
  }
  return true;
}

// A negative colour or weight sets the by-level flag and leaves the field alone. Other values are
// narrowed to a byte.
void SetSymbology(KCElementDescr* d, const vnbrep& b) {
  d->el.level = b.level;
  if (b.colour < 0)
    d->el.symbologyFlags |= HSA_SYMB_COLOUR_BYLEVEL;
  else
    d->el.colour = static_cast<uint8_t>(b.colour);
  if (b.weight < 0)
    d->el.symbologyFlags |= HSA_SYMB_WEIGHT_BYLEVEL;
  else
    d->el.weight = static_cast<uint8_t>(b.weight);
  d->el.style = static_cast<int8_t>(b.style);
}

// Returns points of the half-open range [from, to) as a JSON array.
hsa::core::ojson Points(const Loop& l, size_t from, size_t to) {
  hsa::core::ojson a = hsa::core::ojson::array();
  for (size_t i = from; i < to; ++i) a.push_back(PointJson(l[i]));
  return a;
}

// Elements appended at `tail`, which then points at the last `next` slot.
struct Chain {
  KCElementDescr* head = nullptr;
  // tail starts at head, so the first Add sets head and later ones link through each element's
  // next.
  KCElementDescr** tail = &head;
  int count = 0;
  void Add(KCElementDescr* d) {
    *tail = d;
    tail = &d->next;
    ++count;
  }
  // Frees whatever was not released, so an early error return drops partial output.
  ~Chain() { hsa::core::FreeChain(head); }
  // Hands the elements to the caller; after this the destructor frees nothing.
  KCElementDescr* Release() {
    KCElementDescr* h = head;
    head = nullptr;
    return h;
  }
};

// The frame's x and y images are normalised, and their lengths scale r1 and r2. The rotation's
// columns are x, y and their cross product z, written row by row. A full arc becomes type 15 and
// any other type 16.
KCElementDescr* ArcDescr(const vnbrep& b, const ArcCurve& a) {
  DVec3d x = a.frame.MultiplyVector(DVec3d{1, 0, 0}), y = a.frame.MultiplyVector(DVec3d{0, 1, 0});
  const double sx = x.Normalize(), sy = y.Normalize();
  DVec3d z = Cross(x, y);
  z.Normalize();
  const bool full = IsFull(a);
  KCElementDescr* d = NewDescr(full ? 15 : 16);
  SetSymbology(d, b);
  hsa::core::ojson& data = Data(d);
  data["centre"] = PointJson(a.frame.Multiply(DPoint3d{0, 0, 0}));
  data["axis1"] = a.r1 * sx;
  data["axis2"] = a.r2 * sy;
  data["rotation"] = hsa::core::ojson::array({x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z});
  data["start"] = a.start;
  data["sweep"] = full ? (a.end >= a.start ? kTwoPi : -kTwoPi) : a.end - a.start;
  return d;
}

void AddArc(Chain& out, const vnbrep& b, const ArcCurve& a) { out.Add(ArcDescr(b, a)); }

// Open or closed (first point repeated) polyline, split into pieces the host's line strings hold.
void AddPolyline(Chain& out, const vnbrep& b, const Loop& l) {
  if (l.size() < 2) return;
  // Each piece steps kMaxLineStringVertices − 1, so it starts on the previous piece's last vertex
  // and the polyline stays connected. Example: 9000 points give pieces [0, 5000) and [4999, 9000).
  for (size_t from = 0; from + 1 < l.size(); from += kMaxLineStringVertices - 1) {
    const size_t to = std::min(l.size(), from + kMaxLineStringVertices);
    // The loop condition leaves at least two points per piece. Exactly two make a type 3 line,
    // more make a type 4 line string.
    KCElementDescr* d = NewDescr(to - from == 2 ? 3 : 4);
    SetSymbology(d, b);
    Data(d)["vertices"] = Points(l, from, to);
    out.Add(d);
  }
}

StatusInt AddWires(Chain& out, const vnbrep& b) {
  // Type 1 is refused. An exact arc is written as one arc element instead of its stroke.
  if (b.type == 1) return HSA_ERROR;
  if (const ArcCurve* a = ExactArc(b)) {
    AddArc(out, b, *a);
    return 0;
  }
  for (const Loop& w : b.wires) AddPolyline(out, b, w);
  // Face loops do not repeat their first point, so the repeat is added to draw them closed. An
  // empty loop stays empty, and AddPolyline skips it.
  auto closed = [&](const Loop& l) {
    Loop c = l;
    if (!c.empty()) c.push_back(c.front());
    AddPolyline(out, b, c);
  };
  for (const Face& f : b.faces) {
    closed(f.outer);
    for (const Loop& h : f.holes) closed(h);
  }
  return 0;
}

// One element as it is, several under a complex chain.
StatusInt FinishWire(Chain& c, const vnbrep* symbology, KCElementDescr** out) {
  // Having nothing to write is an error. A type 12 chain takes the given brep's symbology, or none
  // when it is null.
  if (c.count == 0) return HSA_ERROR;
  if (c.count == 1) {
    *out = c.Release();
    return 0;
  }
  KCElementDescr* chain = NewDescr(12);
  if (symbology) SetSymbology(chain, *symbology);
  chain->components = c.Release();
  *out = chain;
  return 0;
}

void AddShape(Chain& out, const vnbrep& b, const Face& f);

// Exact faces: planar ones as their stand-in polygon, curved ones as B-spline surfaces.
StatusInt AddExactFaces(Chain& out, const vnbrep& b, const hsa::geom::occt::Exact& e) {
  // Exact faces are numbered from 1.
  const int n = hsa::geom::occt::ExactFaceCount(e);
  // The deflection is a thousandth of the range diagonal, with a floor of 1e-9 so a degenerate
  // range still gives a positive value. Example: a diagonal of 10 gives 0.01.
  const double deflection = std::max(BrepRange(b).DiagonalDistance(), 1e-9) * 1e-3;
  for (int i = 1; i <= n; ++i) {
    bool planar = false;
    Face polygon;
    hsa::geom::occt::SplineSurface s;
    if (hsa::geom::occt::FaceGeometry(e, i, deflection, planar, polygon, s) != 0) return HSA_ERROR;
    if (!planar) {
      out.Add(SplineSurfaceElement(b, s));
      continue;
    }
    // A planar exact face is written as every polygon face whose exactFaces entry names it, which
    // may be several faces or none.
    for (size_t k = 0; k < b.faces.size(); ++k)
      if (b.exactFaces[k] == i) AddShape(out, b, b.faces[k]);
  }
  return 0;
}

StatusInt AddFaces(Chain& out, const vnbrep& b) {
  // Wires (type 3) have no faces. Exact bodies take their faces from the kernel; others give one
  // shape per face.
  if (b.type == 3) return HSA_ERROR;
  if (const auto* e = ExactOf(b)) return AddExactFaces(out, b, *e);
  for (const Face& f : b.faces) AddShape(out, b, f);
  return 0;
}

void AddShape(Chain& out, const vnbrep& b, const Face& f) {
  // An outer loop of fewer than three points is skipped without error. Holes are written only when
  // present.
  if (f.outer.size() < 3) return;
  KCElementDescr* d = NewDescr(6);
  SetSymbology(d, b);
  hsa::core::ojson& data = Data(d);
  data["vertices"] = Points(f.outer, 0, f.outer.size());
  if (!f.holes.empty()) {
    hsa::core::ojson holes = hsa::core::ojson::array();
    for (const Loop& h : f.holes) holes.push_back(Points(h, 0, h.size()));
    data["holes"] = std::move(holes);
  }
  out.Add(d);
}

hsa::core::ojson Numbers(const std::vector<double>& v) {
  hsa::core::ojson a = hsa::core::ojson::array();
  for (double x : v) a.push_back(x);
  return a;
}

}  // namespace

namespace hsa::geom {

KCElementDescr* ArcElement(const vnbrep& symbology, const ArcCurve& arc) { return ArcDescr(symbology, arc); }

// Written as type 27 and always open. Weights appear only when the spline has them.
KCElementDescr* SplineElement(const vnbrep& symbology, const occt::Spline& s) {
  KCElementDescr* d = NewDescr(27);
  SetSymbology(d, symbology);
  hsa::core::ojson& data = Data(d);
  data["order"] = s.order;
  data["closed"] = false;
  data["poles"] = Points(s.poles, 0, s.poles.size());
  if (!s.weights.empty()) data["weights"] = Numbers(s.weights);
  data["knots"] = Numbers(s.knots);
  return d;
}

// Written as type 24, open in both directions, with weights only when present.
KCElementDescr* SplineSurfaceElement(const vnbrep& symbology, const occt::SplineSurface& s) {
  KCElementDescr* d = NewDescr(24);
  SetSymbology(d, symbology);
  hsa::core::ojson& data = Data(d);
  data["uOrder"] = s.uOrder, data["vOrder"] = s.vOrder;
  data["uClosed"] = false, data["vClosed"] = false;
  data["uPoles"] = s.uPoles, data["vPoles"] = s.vPoles;
  data["poles"] = Points(s.poles, 0, s.poles.size());
  if (!s.weights.empty()) data["weights"] = Numbers(s.weights);
  data["uKnots"] = Numbers(s.uKnots);
  data["vKnots"] = Numbers(s.vKnots);
  // A face's surface is trimmed to the face's parameter range: that range is its outer boundary.
  data["outerBoundaryActive"] = true;
  return d;
}

KCElementDescr* LineElement(const vnbrep& symbology, const DPoint3d& a, const DPoint3d& b) {
  KCElementDescr* d = NewDescr(3);
  SetSymbology(d, symbology);
  Data(d)["vertices"] = Points(Loop{a, b}, 0, 2);
  return d;
}

StatusInt PolylinesToElement(const std::vector<Loop>& lines, KCElementDescr** out) {
  if (!out) return HSA_ERROR;
  // A default vnbrep supplies each line's symbology. The chain itself gets none, and an input of
  // no lines of two or more points is an error.
  const vnbrep plain;
  Chain c;
  for (const Loop& l : lines) AddPolyline(c, plain, l);
  return FinishWire(c, nullptr, out);
}

const ArcCurve* ExactArc(const vnbrep& b) {
  if (!b.hasArc) return nullptr;
  const Loop* l = SingleLoop(b);
  if (!l || l->empty()) return nullptr;
  // The stored arc is used only while the loop's first point still lies, within the range
  // tolerance, on the arc's start.
  const double tol = Tolerance(BrepRange(b));
  return l->front().Distance(ArcPoint(b.arc, b.arc.start)) <= tol ? &b.arc : nullptr;
}

}  // namespace hsa::geom

StatusInt hsaVNBrepList_constructFromArcParameters(vnbreplist** out, const Transform* frame, double r1, double r2,
                                                   double start, double end, double chordTolerance) {
  // A chord tolerance of 0 means the arc's own tolerance; a negative or NaN value is refused. The
  // wire keeps both the arc and its stroke.
  if (!out || !ValidArc(frame, r1, r2, start, end) || !(chordTolerance >= 0)) return HSA_ERROR;
  auto b = std::make_unique<vnbrep>();
  b->type = 3;
  b->hasArc = true;
  b->arc = ArcCurve{*frame, r1, r2, start, end};
  b->wires.push_back(Stroke(b->arc, chordTolerance));
  if (b->wires[0].empty()) return HSA_ERROR;  // more than a full turn
  *out = NewList();
  (*out)->breps.push_back(std::move(b));
  return 0;
}

StatusInt hsaVNBrepList_constructCircle(vnbreplist** out, double radius, double chordTolerance) {
  const Transform identity = Transform::Identity();
  if (!out || !ValidArc(&identity, radius, radius, 0, kTwoPi) || !(chordTolerance >= 0)) return HSA_ERROR;
  auto b = std::make_unique<vnbrep>();
  b->type = 2;
  b->hasArc = true;
  b->arc = ArcCurve{identity, radius, radius, 0, kTwoPi};
  Loop l = Stroke(b->arc, chordTolerance);
  // A sheet loop does not repeat its first point, so the stroke's closing copy is dropped.
  l.pop_back();
  b->faces.push_back(Face{std::move(l), {}, 0});
  *out = NewList();
  (*out)->breps.push_back(std::move(b));
  return 0;
}

StatusInt hsaVNBrep_getArcParameters(const vnbrep* b, Transform* frame, double* r1, double* r2, double* start,
                                     double* end) {
  // Succeeds only for a wire carrying a valid exact arc. Each output pointer may be null.
  const ArcCurve* a = b && b->type == 3 ? ExactArc(*b) : nullptr;
  if (!a) return HSA_ERROR;
  if (frame) *frame = a->frame;
  if (r1) *r1 = a->r1;
  if (r2) *r2 = a->r2;
  if (start) *start = a->start;
  if (end) *end = a->end;
  return 0;
}

bool hsaVNBrep_isFullEllipse(const vnbrep* b, double tolerance) {
  if (!b) return false;
  // An exact arc is full by its sweep alone. Otherwise only a loop that fits a circle counts, so a
  // stroked non-circular ellipse answers false.
  if (const ArcCurve* a = ExactArc(*b)) return IsFull(*a);
  return FitsCircle(*b, tolerance);
}

bool hsaVNBrep_isFullCircle(const vnbrep* b, double tolerance) {
  if (!b) return false;
  if (const ArcCurve* a = ExactArc(*b)) {
    const double sx = a->frame.MultiplyVector(DVec3d{1, 0, 0}).Magnitude();
    const double sy = a->frame.MultiplyVector(DVec3d{0, 1, 0}).Magnitude();
    // Compares the semi-axes as stretched by the frame. Example: r1 = 2 and r2 = 1 with a frame
    // scaling y by 2 give 2 and 2, a circle.
    return IsFull(*a) && std::fabs(a->r1 * sx - a->r2 * sy) <= tolerance;
  }
  return FitsCircle(*b, tolerance);
}

bool hsaVNBrepList_isFullCircle(const vnbreplist* l, double tolerance) {
  return l && l->breps.size() == 1 && hsaVNBrep_isFullCircle(l->breps[0].get(), tolerance);
}

bool hsaVNBrepList_isFullEllipse(const vnbreplist* l, double tolerance) {
  return l && l->breps.size() == 1 && hsaVNBrep_isFullEllipse(l->breps[0].get(), tolerance);
}

StatusInt hsaVNBrep_getElmdscrWire(const vnbrep* b, KCElementDescr** out, int, int) {
  if (!b || !out) return HSA_ERROR;
  Chain c;
  if (AddWires(c, *b) != 0) return HSA_ERROR;
  return FinishWire(c, b, out);
}

StatusInt hsaVNBrepList_getElmdscrWire(const vnbreplist* l, KCElementDescr** out, int, int) {
  if (!l || !out) return HSA_ERROR;
  Chain c;
  for (const auto& b : l->breps)
    if (AddWires(c, *b) != 0) return HSA_ERROR;
  // Any brep failing aborts the whole call. The chain takes the first brep's symbology.
  return FinishWire(c, l->breps.empty() ? nullptr : l->breps[0].get(), out);
}

StatusInt hsaVNBrep_getElmdscrSurface(const vnbrep* b, KCElementDescr** out, int, int) {
  if (!b || !out) return HSA_ERROR;
  Chain c;
  // Unlike wires, several shapes are returned as a linked list, not under a chain.
  if (AddFaces(c, *b) != 0 || c.count == 0) return HSA_ERROR;
  *out = c.Release();
  return 0;
}

StatusInt hsaVNBrepList_getElmdscrSurface(const vnbreplist* l, KCElementDescr** out, int, int) {
  if (!l || !out) return HSA_ERROR;
  Chain c;
  for (const auto& b : l->breps)
    if (AddFaces(c, *b) != 0) return HSA_ERROR;
  if (c.count == 0) return HSA_ERROR;
  *out = c.Release();
  return 0;
}

StatusInt hsaVNPoly_deleteVertex(vnpoly* p, int index) {
  // Only the outer loop is edited, and nothing keeps it at three or more vertices.
  if (!p || index < 0 || index >= static_cast<int>(p->face.outer.size())) return HSA_ERROR;
  p->face.outer.erase(p->face.outer.begin() + index);
  return 0;
}

vnpoly* hsaVNPolyList_unlinkNode(vnpolylist* l, vnpoly* node) {
  if (!l || !node) return nullptr;
  for (auto it = l->polys.begin(); it != l->polys.end(); ++it)
    if (&*it == node) {
      // The node must be the address of an element of this list. It is moved into a new heap
      // vnpoly that the caller owns and frees with hsaVNPoly_free; a pointer from another list
      // gives null.
      auto* out = new vnpoly(std::move(*it));
      l->polys.erase(it);
      return out;
    }
  return nullptr;
}

void hsaVNPoly_free(vnpoly** p) {
  if (!p) return;
  delete *p;
  *p = nullptr;
}
