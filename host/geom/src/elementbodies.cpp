// Bodies of plain host elements: curves as wires, shapes as sheets, extruded surfaces and
// solids, cones and meshes as polyhedra; revolved surfaces and solids and B-spline surfaces as
// exact shapes. Arcs keep their exact form beside a stroke within their point tolerance; bodies
// bounded by arcs (cones too) are measured by their exact shapes.
#include <hsa/core/bspline.h>
#include <hsa/core/cell.h>
#include <hsa/framework/frames.h>
#include <hsa/framework/types.h>
#include <hsa/geom/spaces.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <hsa/core/internal/elements.h>
#include <hsa/core/internal/state.h>
#include <hsa/framework/bodycache.h>
#include "core/arcs.h"
#include "occt/kernel.h"
#include "src/brepimpl.h"
#include "src/keptcache.h"

using namespace hsa::geom;
using hsa::core::Data;
using hsa::core::ojson;
using hsa::core::ReadPoint;
using hsa::core::ReadPoints;

namespace {

bool IsLinear(int type) { return type == 3 || type == 4 || type == 11 || type == 13 || type == 22 || type == 36; }

bool ArcOf(const KCElement& el, ArcCurve& a) {
  double start = 0, sweep = 0, r1 = 0, r2 = 0;
  RotMatrix m;
  DPoint3d c;
  if (hsaArc_extract(nullptr, &start, &sweep, &r1, &r2, &m, &c, nullptr, nullptr, &el) != HSA_SUCCESS) return false;
  if (!(r1 > 0) || !(r2 > 0) || !std::isfinite(start) || !(sweep != 0) || !(std::fabs(sweep) <= 2 * M_PI * (1 + 1e-12)))
    return false;  // beyond a full turn an arc would take more chords than the bound
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) a.frame.form3d[i][j] = m.form3d[i][j];
  }
  a.frame.form3d[0][3] = c.x, a.frame.form3d[1][3] = c.y, a.frame.form3d[2][3] = c.z;
  if (std::fabs(a.frame.Determinant()) < 1e-14) return false;
  a.r1 = r1, a.r2 = r2, a.start = start, a.end = start + sweep;
  return true;
}

// Chords within `chord` of the arc (its own point tolerance when 0), bounded per turn; empty when
// the arc cannot be stroked.
Loop StrokeArc(const ArcCurve& a, double chord = 0) {
  const double sweep = a.end - a.start;
  const double r = std::max(a.r1 * a.frame.MultiplyVector(DVec3d{1, 0, 0}).Magnitude(),
                            a.r2 * a.frame.MultiplyVector(DVec3d{0, 1, 0}).Magnitude());
  const int n = ArcChords(r, sweep, chord > 0 ? chord : ArcTolerance(r, sweep));
  Loop pts;
  if (n == 0) return pts;
  for (int k = 0; k <= n; ++k) {
    const double t = a.start + sweep * k / n;
    pts.push_back(a.frame.Multiply(DPoint3d{a.r1 * std::cos(t), a.r2 * std::sin(t), 0}));
  }
  return pts;
}

// Chord deviation 1e-3 of the curve's pole range.
bool StrokeBspline(const KCElement& el, Loop& out) {
  KCBsplineCurve curve;
  if (hsaBspline_convertToCurve(&curve, &el) != HSA_SUCCESS) return false;
  DRange3d r = DRange3d::Empty();
  for (int i = 0; i < curve.params.numPoles; ++i) {
    const double w = curve.rational && curve.weights ? curve.weights[i] : 1.0;
    r.Extend(DPoint3d{curve.poles[i].x / w, curve.poles[i].y / w, curve.poles[i].z / w});
  }
  double* u = nullptr;
  int n = 0;
  bool ok = !r.IsEmpty() && r.DiagonalDistance() > 0 &&
            hsaBspline_strokeCurveToPoints(&u, &n, &curve, 1e-3 * r.DiagonalDistance()) == HSA_SUCCESS;
  for (int i = 0; ok && i < n; ++i) {
    DPoint3d p;
    ok = bspcurv_evaluateCurvePoint(&p, nullptr, &curve, u[i]) == HSA_SUCCESS;
    out.push_back(p);
  }
  dlmSystem_hsaFree(u);
  bspcurv_freeCurve(&curve);
  return ok && out.size() >= 2;
}

void Append(Loop& to, const Loop& pts) {
  for (const auto& p : pts)
    if (to.empty() || to.back().DistanceSquared(p) > 1e-18) to.push_back(p);
}

// Points of a curve element or of a chain's / complex shape's components, in order.
bool CurvePoints(const KCElementDescr* d, Loop& out, double chord = 0) {
  const int type = d->el.type;
  if (type == 12 || type == 14) {
    if (!d->components) return false;
    for (const KCElementDescr* c = d->components; c; c = c->next) {
      Loop part;
      if (!CurvePoints(c, part, chord)) return false;
      Append(out, part);
    }
    return out.size() >= 2;
  }
  if (IsLinear(type) || type == 6) {
    const ojson* data = Data(d->el);
    Loop pts;
    if (!data || !data->contains("vertices") || !ReadPoints((*data)["vertices"], pts) || pts.size() < 2) return false;
    Append(out, pts);
    return true;
  }
  if (type == 15 || type == 16) {
    ArcCurve a;
    Loop pts;
    if (!ArcOf(d->el, a) || (pts = StrokeArc(a, chord)).empty()) return false;
    Append(out, pts);
    return true;
  }
  if (type == 21 || type == 27) return StrokeBspline(d->el, out);
  return false;
}

// A closed region: the outer loop (closing point dropped) and the holes of a shape.
bool Region(const KCElementDescr* d, Face& f, double chord = 0) {
  Loop outer;
  if (!CurvePoints(d, outer, chord)) return false;
  if (outer.size() > 1 && outer.front().DistanceSquared(outer.back()) <= 1e-18) outer.pop_back();
  if (outer.size() < 3) return false;
  f = Face{outer, {}, 0};
  if (d->el.type == 6)
    if (const ojson* data = Data(d->el); data && data->contains("holes") && (*data)["holes"].is_array())
      for (const auto& h : (*data)["holes"]) {
        Loop hole;
        if (!ReadPoints(h, hole) || hole.size() < 3) return false;
        f.holes.push_back(hole);
      }
  DRange3d r = LoopRange(f.outer);
  return FaceAreaVector(f).Magnitude() > Tolerance(r) * Tolerance(r);
}

std::unique_ptr<vnbrep> Wire(Loop pts) {
  auto b = std::make_unique<vnbrep>();
  b->type = 3;
  b->wires.push_back(std::move(pts));
  return b;
}

// The profile element of a surface or solid record, read as a transient descriptor.
std::unique_ptr<KCElementDescr, void (*)(KCElementDescr*)> Profile(const ojson& j) {
  std::unique_ptr<KCElementDescr, void (*)(KCElementDescr*)> d(nullptr,
                                                               [](KCElementDescr* p) { hsa::core::FreeChain(p); });
  if (!j.is_object() || !j.contains("type") || !j["type"].is_number_integer()) return d;
  d.reset(hsa::core::NewDescr(j["type"].get<int>()));
  Data(d.get()) = j;
  return d;
}

// A host B-spline curve in its open form: natural poles, full knot vector.
bool OpenSpline(const KCElement& el, occt::Spline& out) {
  KCBsplineCurve c;
  if (hsaBspline_convertToCurve(&c, &el) != HSA_SUCCESS) return false;
  const bool ok = hsaBspline_openCurve(&c) == HSA_SUCCESS;
  if (ok) {
    out.order = c.params.order;
    for (int i = 0; i < c.params.numPoles; ++i) {
      const double w = c.rational ? c.weights[i] : 1.0;
      out.poles.push_back(DPoint3d{c.poles[i].x / w, c.poles[i].y / w, c.poles[i].z / w});
      if (c.rational) out.weights.push_back(w);
    }
    out.knots.assign(c.knots, c.knots + c.params.numKnots);
  }
  bspcurv_freeCurve(&c);
  return ok;
}

// The exact pieces of a curve element or of a chain's / complex shape's components, in order;
// shapes are closed back to their first vertex.
bool Pieces(const KCElementDescr* d, occt::PieceLoop& out, int depth = 0) {
  const int type = d->el.type;
  if (type == 12 || type == 14) {
    if (!d->components || depth > 64) return false;
    for (const KCElementDescr* c = d->components; c; c = c->next)
      if (!Pieces(c, out, depth + 1)) return false;
    return !out.empty();
  }
  occt::Piece p;
  if (IsLinear(type) || type == 6) {
    const ojson* data = Data(d->el);
    if (!data || !data->contains("vertices") || !ReadPoints((*data)["vertices"], p.points) || p.points.size() < 2)
      return false;
    if (type == 6) p.points.push_back(p.points.front());
  } else if (type == 15 || type == 16) {
    ArcCurve a;
    if (!ArcOf(d->el, a)) return false;
    p.kind = 1;
    p.conic = occt::Conic{a.frame, a.r1, a.r2, a.start, a.end};
  } else if (type == 21 || type == 27) {
    p.kind = 2;
    if (!OpenSpline(d->el, p.spline)) return false;
  } else {
    return false;
  }
  out.push_back(std::move(p));
  return true;
}

// A polygonal body of a curve element (or swept profile) with arcs is measured by its exact shape
// (`kind` as occt::PieceShape); without arcs, or when the kernel cannot make it, by its polygons.
void MeasureByPieces(vnbrep& b, const KCElementDescr* curve, int kind, const DVec3d& sweep = {}) {
  occt::PieceLoop loop;
  if (!Pieces(curve, loop) || std::none_of(loop.begin(), loop.end(), [](const occt::Piece& p) { return p.kind == 1; }))
    return;
  occt::ExactShape shape;
  if (occt::PieceShape({loop}, kind, sweep, shape) == 0) AttachMeasure(b, std::move(shape));
}

// The exact B-reps of revolutions and B-spline surfaces, kept by the bits of what the kernel is
// given for them: an element's body is asked for its range, its storey, its spaces and its
// representation in turn, and the kernel would make the same shape each time. Copies are handed
// out (they share the shape). Bounded as the recipe bodies are; dropped when the host is reset or
// its kept bodies are.
std::mutex g_exactMutex;
KeptCache<std::shared_ptr<const vnbrep>> g_exact(size_t{1} << 20);
// The exact shapes that measure polygonal bodies (cones), kept alike.
KeptCache<occt::ExactShape> g_measures(size_t{256} << 10);
constexpr size_t kShapeBytes = 8192;  // the kernel's own data, at a nominal size

void DropExact() {
  std::lock_guard<std::mutex> lock(g_exactMutex);
  g_exact.Clear();
  g_measures.Clear();
}

[[maybe_unused]] const bool g_exactRegistered = [] {
  hsa::core::RegisterResetHook(&DropExact);
  hsa::framework::RegisterBodyCacheClearer(&DropExact);
  return true;
}();

// The key of a kernel question: its values' bits in order, each list behind its length.
class ExactKey {
 public:
  explicit ExactKey(char kind) : text_(1, kind) {}
  template <class T>
  void Put(const T& v) {
    text_.append(reinterpret_cast<const char*>(&v), sizeof v);
  }
  void Put(const DPoint3d& p) { Put(p.x), Put(p.y), Put(p.z); }
  void Put(const std::vector<double>& v) {
    Put(v.size());
    for (double d : v) Put(d);
  }
  void Put(const Loop& l) {
    Put(l.size());
    for (const DPoint3d& p : l) Put(p);
  }
  void Put(const occt::Piece& p) {
    Put(p.kind), Put(p.points);
    for (const auto& row : p.conic.frame.form3d)
      for (double d : row) Put(d);
    Put(p.conic.r1), Put(p.conic.r2), Put(p.conic.start), Put(p.conic.end);
    Put(p.spline.order), Put(p.spline.poles), Put(p.spline.weights), Put(p.spline.knots);
  }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// A copy of the B-rep kept under `key`; null when none is.
std::unique_ptr<vnbrep> KeptExact(const std::string& key) {
  std::lock_guard<std::mutex> lock(g_exactMutex);
  const auto* kept = g_exact.Find(key);
  return kept ? std::make_unique<vnbrep>(**kept) : nullptr;
}

void KeepExact(std::string key, const vnbrep& b) {
  size_t bytes =
      sizeof(vnbrep) + kShapeBytes + b.exactFaces.capacity() * sizeof(int) + b.faces.capacity() * sizeof(Face);
  for (const Face& f : b.faces) {
    bytes += f.outer.capacity() * sizeof(DPoint3d);
    for (const Loop& h : f.holes) bytes += h.capacity() * sizeof(DPoint3d);
  }
  auto copy = std::make_shared<const vnbrep>(b);
  std::lock_guard<std::mutex> lock(g_exactMutex);
  if (!g_exact.Find(key)) g_exact.Insert(std::move(key), std::move(copy), bytes);
}

// The measuring shape kept under `key`, else the one `make` makes (kept when it makes one).
template <class Make>
int MeasureShape(std::string key, occt::ExactShape& shape, Make make) {
  {
    std::lock_guard<std::mutex> lock(g_exactMutex);
    if (const auto* kept = g_measures.Find(key)) {
      shape = *kept;
      return 0;
    }
  }
  const int status = make(shape);
  if (status != 0 || !shape) return status;
  std::lock_guard<std::mutex> lock(g_exactMutex);
  if (!g_measures.Find(key)) g_measures.Insert(std::move(key), shape, kShapeBytes);
  return 0;
}

// `revolve` {point, axis, angle (radians)}: the profile turned about the axis, exact. Solids (19)
// turn the profile's region (holes of a shape included), surfaces (18) its curve.
StatusInt Revolved(const KCElementDescr* d, const ojson& rev, const KCElementDescr* profile,
                   std::unique_ptr<vnbrep>& out) {
  DPoint3d point, axis;
  if (!rev.is_object() || !rev.contains("point") || !rev.contains("axis") || !ReadPoint(rev["point"], point) ||
      !ReadPoint(rev["axis"], axis) || !rev.contains("angle") || !rev["angle"].is_number())
    return HSA_ERROR;
  std::vector<occt::PieceLoop> loops(1);
  if (!Pieces(profile, loops[0])) return HSA_ERROR;
  if (d->el.type == 19 && profile->el.type == 6)
    if (const ojson* data = Data(profile->el); data && data->contains("holes") && (*data)["holes"].is_array())
      for (const auto& h : (*data)["holes"]) {
        occt::Piece hole;
        if (!ReadPoints(h, hole.points) || hole.points.size() < 3) return HSA_ERROR;
        hole.points.push_back(hole.points.front());
        loops.push_back({std::move(hole)});
      }
  const double angle = rev["angle"].get<double>();
  ExactKey key('r');
  key.Put(d->el.type == 19), key.Put(point), key.Put(axis), key.Put(angle), key.Put(loops.size());
  for (const auto& loop : loops) {
    key.Put(loop.size());
    for (const occt::Piece& piece : loop) key.Put(piece);
  }
  if ((out = KeptExact(key.Text()))) return 0;
  occt::ExactShape shape;
  if (occt::Revolve(loops, d->el.type == 19, point, DVec3d{axis.x, axis.y, axis.z}, angle, shape) != 0)
    return HSA_ERROR;
  out = ExactBrep(std::move(shape));
  if (out) KeepExact(key.Text(), *out);
  return out ? 0 : HSA_ERROR;
}

// A B-spline surface (24) as an exact sheet trimmed by its boundaries.
StatusInt SplineSheet(const KCElementDescr* d, std::unique_ptr<vnbrep>& out) {
  KCBsplineSurface sf;
  if (hsaBspline_convertToSurface(&sf, &d->el) != HSA_SUCCESS) return HSA_ERROR;
  occt::SplineSurface s;
  bool ok = hsaBspline_openSurface(&sf, 0) == HSA_SUCCESS && hsaBspline_openSurface(&sf, 1) == HSA_SUCCESS;
  if (ok) {
    s.uOrder = sf.uParams.order, s.vOrder = sf.vParams.order;
    s.uPoles = sf.uParams.numPoles, s.vPoles = sf.vParams.numPoles;
    for (int i = 0; i < s.uPoles * s.vPoles; ++i) {
      const double w = sf.rational ? sf.weights[i] : 1.0;
      s.poles.push_back(DPoint3d{sf.poles[i].x / w, sf.poles[i].y / w, sf.poles[i].z / w});
      if (sf.rational) s.weights.push_back(w);
    }
    s.uKnots.assign(sf.uKnots, sf.uKnots + sf.uParams.numKnots);
    s.vKnots.assign(sf.vKnots, sf.vKnots + sf.vParams.numKnots);
  }
  // Trimming boundaries as (u, v) loops. The outer bound: the parameter range when the surface's
  // outer boundary is active (or there is none), the only boundary, else the one reaching the
  // smallest u (the first on ties); every other boundary is a hole.
  std::vector<Loop> bounds;
  int outer = -1;
  double leastU = 0;
  for (int k = 0; ok && k < sf.numBounds && sf.boundaries; ++k) {
    const KCBsplineBoundary& b = sf.boundaries[k];
    Loop uv;
    for (int i = 0; i < b.numPoints && b.points; ++i) {
      uv.push_back(DPoint3d{b.points[i].x, b.points[i].y, 0});
      if (!sf.outerBoundaryActive && (outer < 0 || b.points[i].x < leastU)) outer = k, leastU = b.points[i].x;
    }
    bounds.push_back(std::move(uv));
  }
  if (sf.outerBoundaryActive || bounds.empty())
    outer = -1;
  else if (bounds.size() == 1)
    outer = 0;
  hsaBspline_freeSurface(&sf);
  if (!ok) return HSA_ERROR;
  ExactKey key('s');
  key.Put(s.uOrder), key.Put(s.vOrder), key.Put(s.uPoles), key.Put(s.vPoles), key.Put(s.poles);
  key.Put(s.weights), key.Put(s.uKnots), key.Put(s.vKnots), key.Put(outer), key.Put(bounds.size());
  for (const Loop& b : bounds) key.Put(b);
  if ((out = KeptExact(key.Text()))) return 0;
  occt::ExactShape shape;
  if (occt::SheetOfSurface(s, bounds, outer, shape) != 0) return HSA_ERROR;
  out = ExactBrep(std::move(shape));
  if (out) KeepExact(key.Text(), *out);
  return out ? 0 : HSA_ERROR;
}

StatusInt Extruded(const KCElementDescr* d, std::unique_ptr<vnbrep>& out) {
  const ojson* data = Data(d->el);
  DPoint3d v;
  if (data && data->contains("profile") && data->contains("revolve") && !data->contains("extrude")) {
    auto profile = Profile((*data)["profile"]);
    return profile ? Revolved(d, (*data)["revolve"], profile.get(), out) : HSA_ERROR;
  }
  if (!data || !data->contains("profile") || !data->contains("extrude") || !ReadPoint((*data)["extrude"], v))
    return HSA_ERROR;
  auto profile = Profile((*data)["profile"]);
  if (!profile) return HSA_ERROR;
  const DVec3d dir{v.x, v.y, v.z};
  if (d->el.type == 19) {
    Face f;
    std::vector<Face> faces;
    if (!Region(profile.get(), f) || !Prism(f, dir, faces)) return HSA_ERROR;
    out = SolidOf(std::move(faces));
    MeasureByPieces(*out, profile.get(), 1, dir);
    return 0;
  }
  Loop pts;
  if (!CurvePoints(profile.get(), pts) || dir.Magnitude() == 0) return HSA_ERROR;
  auto b = std::make_unique<vnbrep>();
  b->type = 2;
  for (size_t i = 0; i + 1 < pts.size(); ++i)
    b->faces.push_back(Face{{pts[i], pts[i + 1], Add(pts[i + 1], dir), Add(pts[i], dir)}, {}, 0});
  MeasureByPieces(*b, profile.get(), 4, dir);
  out = std::move(b);
  return 0;
}

// Frustum (or cone with one radius 0) stroked within its point tolerance, faces outward; measured
// by the exact solid (its side turned about the axis).
StatusInt Cone(const KCElementDescr* d, std::unique_ptr<vnbrep>& out) {
  const ojson* data = Data(d->el);
  DPoint3d base, top;
  if (!data || !data->contains("base") || !data->contains("top") || !ReadPoint((*data)["base"], base) ||
      !ReadPoint((*data)["top"], top))
    return HSA_ERROR;
  const double rb = data->value("baseRadius", 0.0), rt = data->value("topRadius", 0.0);
  DVec3d axis = Sub(top, base);
  if (!(rb >= 0) || !(rt >= 0) || (rb == 0 && rt == 0) || axis.Normalize() == 0) return HSA_ERROR;
  const Transform frame = PlaneFrame(base, axis);
  const double h = base.Distance(top);
  DRange3d range = DRange3d::Empty();
  for (const auto& [c, r] : {std::pair{base, rb}, std::pair{top, rt}}) {
    // A circle about the axis reaches r sqrt(1 - axis_i^2) along each world axis.
    const DVec3d e{r * std::sqrt(std::max(0.0, 1 - axis.x * axis.x)), r * std::sqrt(std::max(0.0, 1 - axis.y * axis.y)),
                   r * std::sqrt(std::max(0.0, 1 - axis.z * axis.z))};
    range.Extend(Add(c, e));
    range.Extend(Add(c, Scale(e, -1)));
  }
  const int n = ArcChords(std::max(rb, rt), 2 * M_PI, Tolerance(range));
  if (n == 0) return HSA_ERROR;
  Loop lo, hi;
  for (int k = 0; k < n; ++k) {
    const double t = 2 * M_PI * k / n;
    lo.push_back(frame.Multiply(DPoint3d{rb * std::cos(t), rb * std::sin(t), 0}));
    hi.push_back(frame.Multiply(DPoint3d{rt * std::cos(t), rt * std::sin(t), h}));
  }
  std::vector<Face> faces;
  if (rb > 0) faces.push_back(Face{Loop(lo.rbegin(), lo.rend()), {}, 0});
  if (rt > 0) faces.push_back(Face{hi, {}, 0});
  for (int k = 0; k < n; ++k) {
    const int j = (k + 1) % n;
    if (rb == 0)
      faces.push_back(Face{{lo[0], hi[k], hi[j]}, {}, 0});
    else if (rt == 0)
      faces.push_back(Face{{lo[k], lo[j], hi[0]}, {}, 0});
    else
      faces.push_back(Face{{lo[k], lo[j], hi[j], hi[k]}, {}, 0});
  }
  out = SolidOf(std::move(faces));
  occt::Piece side;
  const DVec3d x = frame.MultiplyVector(DVec3d{1, 0, 0});
  side.points = {base, Add(base, Scale(x, rb)), Add(top, Scale(x, rt)), top, base};
  ExactKey key('c');
  key.Put(side), key.Put(base), key.Put(axis);
  occt::ExactShape shape;
  if (MeasureShape(key.Text(), shape, [&](occt::ExactShape& made) {
        return occt::Revolve({{side}}, true, base, axis, 2 * M_PI, made);
      }) == 0)
    AttachMeasure(*out, std::move(shape));
  return 0;
}

StatusInt Mesh(const KCElementDescr* d, vnbreplist** out) {
  const ojson* data = Data(d->el);
  Loop verts;
  if (!data || !data->contains("vertices") || !ReadPoints((*data)["vertices"], verts) || !data->contains("faces") ||
      !(*data)["faces"].is_array())
    return HSA_ERROR;
  auto polys = std::make_unique<vnpolylist>();
  for (const auto& f : (*data)["faces"]) {
    if (!f.is_array() || f.size() < 3) return HSA_ERROR;
    Loop loop;
    for (const auto& i : f) {
      if (!i.is_number_integer() || i.get<long long>() < 0 ||
          i.get<long long>() >= static_cast<long long>(verts.size()))
        return HSA_ERROR;
      loop.push_back(verts[static_cast<size_t>(i.get<long long>())]);
    }
    polys->polys.push_back(vnpoly{Face{std::move(loop), {}, 0}});
  }
  vnpolylist* raw = polys.release();
  return hsaVNBrepList_constructFromPolyList(out, &raw);
}

}  // namespace

namespace hsa::geom {

bool IsShapeOfNoArea(const KCElementDescr* d) {
  Loop outer;
  if (!d || d->el.type != 6 || !CurvePoints(d, outer)) return false;
  if (outer.size() > 1 && outer.front().DistanceSquared(outer.back()) <= 1e-18) outer.pop_back();
  if (outer.size() < 3) return true;
  const double tolerance = Tolerance(LoopRange(outer));
  return !(FaceAreaVector(Face{outer, {}, 0}).Magnitude() > tolerance * tolerance);
}

StatusInt PlainElementBody(const KCElementDescr* d, vnbreplist** out) {
  if (!d || !out) return HSA_ERROR;
  const int type = d->el.type;
  std::unique_ptr<vnbrep> b;
  vnbreplist* list = nullptr;
  if (type == 15 || type == 16) {
    ArcCurve a;
    if (!ArcOf(d->el, a)) return HSA_ERROR;
    const Transform frame = a.frame;
    if (hsaVNBrepList_constructFromArcParameters(&list, &frame, a.r1, a.r2, a.start, a.end) != 0) return HSA_ERROR;
  } else if (IsLinear(type) || type == 12 || type == 21 || type == 27) {
    Loop pts;
    if (!CurvePoints(d, pts)) return HSA_ERROR;
    b = Wire(std::move(pts));
    if (type == 12) MeasureByPieces(*b, d, 3);
  } else if (type == 6 || type == 14) {
    Face f;
    if (!Region(d, f)) return HSA_ERROR;
    b = std::make_unique<vnbrep>();
    b->type = 2;
    b->faces.push_back(std::move(f));
    if (type == 14) MeasureByPieces(*b, d, 2);
  } else if ((type == 18 || type == 19) && hsaElement_isEmbeddedBRepAttached(&d->el)) {
    if (EmbeddedBody(d, b) != 0) return HSA_ERROR;
  } else if (type == 18 || type == 19) {
    if (Extruded(d, b) != 0) return HSA_ERROR;
  } else if (type == 23) {
    if (Cone(d, b) != 0) return HSA_ERROR;
  } else if (type == 24) {
    if (SplineSheet(d, b) != 0) return HSA_ERROR;
  } else if (type == 105) {
    if (Mesh(d, &list) != 0) return HSA_ERROR;
  } else {
    return HSA_ERROR;  // cells, texts, dimensions: nothing here
  }
  if (b) {
    list = NewList();
    list->breps.push_back(std::move(b));
  }
  int colour = 0, weight = 0, style = 0;
  hsaElement_getSymbology(&colour, &weight, &style, &d->el);
  for (auto& x : list->breps) x->colour = colour, x->style = style, x->weight = weight, x->level = d->el.level;
  *out = list;
  return 0;
}

}  // namespace hsa::geom

namespace {

bool IsConstruction(const KCElementDescr* d) { return (d->el.elementClass & 0x0f) == 1; }

StatusInt One(vnbreplist** out, const KCElementDescr* d, void* model, bool keepConstruction) {
  if (!out || !d || (!keepConstruction && IsConstruction(d))) return HSA_ERROR;
  StatusInt s = hsaVNBrepList_constructFromElmdscr(out, d, model);
  if (s != 0 && IsConstruction(d) && (s = PlainElementBody(d, out)) == 0)  // the plain form skips them
    ApplyPartMaterial(d, *out);
  return s;
}

void Collect(vnbreplist& into, const KCElementDescr* chain, void* model, bool keepConstruction, int depth) {
  if (depth > 64) return;  // nesting deeper than any design holds
  for (const KCElementDescr* e = chain; e; e = e->next) {
    if (!keepConstruction && IsConstruction(e)) continue;
    vnbreplist* part = nullptr;
    if (One(&part, e, model, keepConstruction) == 0)
      hsaVNBrepList_append(&into, &part);
    else if (e->components)
      Collect(into, e->components, model, keepConstruction, depth + 1);
  }
}

StatusInt Chain(vnbreplist** out, const KCElementDescr* chain, void* model, bool keepConstruction) {
  if (!out || !chain) return HSA_ERROR;
  auto l = std::make_unique<vnbreplist>();
  Collect(*l, chain, model, keepConstruction, 0);
  if (l->breps.empty()) return HSA_ERROR;
  *out = l.release();
  return 0;
}

}  // namespace

StatusInt hsaVNBrepList_constructFromElmdscr2(vnbreplist** out, const KCElementDescr* descr, void* model,
                                              int keepConstruction) {
  return One(out, descr, model, keepConstruction != 0);
}

StatusInt hsaVNBrepList_constructFromElmdscrChain(vnbreplist** out, const KCElementDescr* chain, void* model) {
  return Chain(out, chain, model, false);
}

StatusInt hsaVNBrepList_constructFromElmdscrChain2(vnbreplist** out, const KCElementDescr* chain, void* model,
                                                   int keepConstruction) {
  return Chain(out, chain, model, keepConstruction != 0);
}

StatusInt hsaVNBrepList_constructFromElmdscrDropped(vnbreplist** out, const KCElementDescr* descr) {
  if (!out || !descr) return HSA_ERROR;
  // A space has no graphics of its own: it drops to the sheet of its footprint.
  if (vnspacelist* spaces = nullptr; hsaVNSpaceList_constructFromElmdscr(&spaces, descr) == HSA_SUCCESS) {
    const StatusInt s = hsaVNSpace_getFootprintBrepList(hsaVNSpaceList_getSpace(spaces, 0), out);
    hsaVNSpaceList_free(&spaces);
    return s;
  }
  if (descr->el.type == 35) {
    KCElementDescr* copy = nullptr;
    if (hsaElmdscr_duplicate(&copy, descr) != HSA_SUCCESS) return HSA_ERROR;
    StatusInt s = hsaVNElmdscr_sharedCellToNormalCell(copy) == HSA_SUCCESS && copy->components
                      ? Chain(out, copy->components, nullptr, true)
                      : HSA_ERROR;
    hsaElmdscr_freeAll(&copy);
    return s;
  }
  if (hsaVNBrepList_constructFromElmdscr(out, descr) == 0) return 0;
  return descr->components ? Chain(out, descr->components, nullptr, true) : HSA_ERROR;
}

StatusInt hsaVNElmdscr_getPlane(const KCElementDescr* descr, vnplane* plane) {
  Loop pts;
  if (!descr || !plane || !CurvePoints(descr, pts) || pts.size() < 3) return HSA_ERROR;
  DVec3d n = AreaVector(pts);
  const DRange3d r = LoopRange(pts);
  if (n.Normalize() == 0) return HSA_ERROR;
  DPoint3d c;
  for (const auto& p : pts) c.x += p.x, c.y += p.y, c.z += p.z;
  c = {c.x / pts.size(), c.y / pts.size(), c.z / pts.size()};
  for (const auto& p : pts)
    if (std::fabs(Dot(Sub(p, c), n)) > Tolerance(r)) return HSA_ERROR;
  plane->origin = c;
  plane->normal = n;
  return 0;
}

StatusInt hsaVNPolyList_constructFromDescr(vnpolylist** out, const KCElementDescr* descr, double tolerance) {
  Face f;
  if (!out || !descr || !(tolerance >= 0) || !Region(descr, f, tolerance)) return HSA_ERROR;
  const int type = descr->el.type;
  if (type != 6 && type != 14 && type != 15) {
    // Line strings, chains, arcs and B-spline curves count only when they close.
    Loop pts;
    CurvePoints(descr, pts, tolerance);
    if (pts.front().Distance(pts.back()) > std::max(tolerance, Tolerance(LoopRange(pts)))) return HSA_ERROR;
  }
  auto* l = new vnpolylist;
  l->polys.push_back(vnpoly{std::move(f)});
  *out = l;
  return 0;
}
