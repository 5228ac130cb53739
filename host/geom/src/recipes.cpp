// Bodies of form recipes from their records: base prisms in own code, features and clip planes
// through the kernel; a cache keyed by the record so unchanged recipes are not recomputed.
#include <hsa/framework/bodycache.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/frames.h>
#include <hsa/framework/labels.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/projections.h>
#include <hsa/geom/roofs.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>

#include <hsa/framework/internal/objects.h>
#include "core/arcs.h"
#include "occt/kernel.h"
#include "src/brepimpl.h"
#include "src/keptcache.h"
#include "src/loopedges.h"
#include "src/orthobody.h"
#include "src/recipebody.h"
#include <hsa/core/internal/elements.h>
#include <hsa/design/design.h>

using namespace hsa::geom;
using hsa::core::ojson;
using hsa::fw::FiniteNum;
using namespace hsa::geom::recipe;

namespace {

std::mutex g_cacheMutex;
// Counts the clearings of the cache: a body a recipe keeps (vnformrecipe::body) from an earlier one
// may be built of elements changed since (element tools).
std::atomic<uint64_t> g_clearings{0};
// A wall's bodies with their keys (its record encoded) are about as large as its record: a
// design's worth of them kept to the end of an export was the largest part of an IFC2x3 export's
// peak. The budget holds the bodies of many elements, as one element's are asked for in turn;
// twice as much kept 0.25 MiB more and saved no work on the generated 10 x 1,000 design.
KeptCache<std::shared_ptr<const Body>> g_cache(size_t{1} << 19);
std::atomic<size_t> g_hits{0};
std::atomic<size_t> g_computed{0};  // bodies computed, kept or not

// What a body holds besides its entry: its polygons' points, an exact shape at a nominal size
// (the kernel's own data is not measured).
constexpr size_t kBlock = 16;  // malloc's header and rounding of a block

size_t BodyBytes(const Body& b) {
  constexpr size_t kExactBytes = 8192;
  size_t n = sizeof(Body) + b.solids.capacity() * sizeof(b.solids[0]);
  for (const auto& solid : b.solids) n += FacesBytes(solid);
  n += b.exact.size() * kExactBytes;
  for (const auto& faces : b.exactFaces) n += kBlock + faces.capacity() * sizeof(int);
  return n;
}

void ClearCache() {
  {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    g_cache.Clear();
    g_hits = 0;
    ++g_clearings;
  }
  hsa::core::DropStoredElementRanges();  // ranges of the bodies dropped
}

[[maybe_unused]] const bool g_registered = [] {
  hsa::core::RegisterResetHook(&ClearCache);
  hsa::framework::RegisterBodyCacheClearer(&ClearCache);
  return true;
}();

using hsa::fw::FiniteMember;
using hsa::fw::MemberOr;
using hsa::fw::NamedMember;
using hsa::fw::RKeys;

bool Pt(const ojson& j, const std::string& name, DPoint3d& p) {
  const ojson* m = NamedMember(j, name);
  return m && hsa::core::ReadPoint(*m, p);
}

bool Pts(const ojson& j, const std::string& name, Loop& l) {
  const ojson* m = NamedMember(j, name);
  return m && hsa::core::ReadPoints(*m, l);
}

// rec.value("kind", fallback) read in place: value() itself throws where the kind is no text or
// the record no object.
std::string_view KindOf(const ojson& rec, std::string_view fallback) {
  const ojson* k = NamedMember(rec, RKeys().kind);
  if (k && k->is_string()) return k->get_ref<const std::string&>();
  if (!k && rec.is_object()) return fallback;
  static_cast<void>(rec.value("kind", std::string(fallback)));
  return fallback;
}

DVec3d Unit(DVec3d v) {
  v.Normalize();
  return v;
}

DVec3d SweepDir(const ojson& rec) {
  DPoint3d d{0, 0, 1};
  const ojson* it = NamedMember(rec, RKeys().sweepDirection);
  if (it && !it->is_null()) hsa::core::ReadPoint(*it, d);
  DVec3d v{d.x, d.y, d.z};
  if (v.Normalize() == 0) v = {0, 0, 1};
  return v;
}

// Offsets across the base (local y, left of the base direction) of the body's two sides.
void Across(const ojson& rec, double t, double& lo, double& hi) {
  double type = 3, base = 0;
  FiniteMember(rec, RKeys().offsetType, type);
  FiniteMember(rec, RKeys().baseOffset, base);
  lo = type == 1 ? -t : type == 2 ? -t / 2 : 0;
  hi = lo + t;
  lo += base;
  hi += base;
}

}  // namespace

namespace hsa::geom::recipe {

bool PathArcOf(const Json& base, ArcCurve& out) {
  const auto it = base.find("path");
  if (it == base.end() || !it->is_object()) return false;
  const Json& arc = *it;
  DPoint3d centre;
  if (!Pt(arc, RKeys().centre, centre) || !arc.contains("axis1") || !arc.contains("axis2") || !arc.contains("start") ||
      !arc.contains("sweep"))
    return false;
  out.frame = Transform::Identity();
  out.frame.form3d[0][3] = centre.x, out.frame.form3d[1][3] = centre.y, out.frame.form3d[2][3] = centre.z;
  out.r1 = arc["axis1"].get<double>();
  out.r2 = arc["axis2"].get<double>();
  out.start = arc["start"].get<double>();
  out.end = out.start + arc["sweep"].get<double>();
  return true;
}

bool PathPoints(const Json& base, Loop& out) {
  ArcCurve arc;
  if (!PathArcOf(base, arc)) return Pts(base, RKeys().path, out) && out.size() >= 2;
  vnbreplist* wire = nullptr;
  if (hsaVNBrepList_constructFromArcParameters(&wire, &arc.frame, arc.r1, arc.r2, arc.start, arc.end) != 0)
    return false;
  out = wire->breps.at(0)->wires.at(0);
  hsaVNBrepList_free(&wire);
  return out.size() >= 2;
}

bool ArcBaseOf(const ojson& base, double lo, double hi, const DVec3d& sweep, ArcBase& out) {
  DPoint3d c;
  double r = 0, a0 = 0, s = 0;
  if (!Pt(base, RKeys().centre, c) || !FiniteNum(base, "radius", r) || !FiniteNum(base, "start", a0) ||
      !FiniteNum(base, "sweep", s) || !(r > 0) || s == 0 || !(std::fabs(s) <= 2 * std::numbers::pi * (1 + 1e-12)))
    return false;
  // Left of a counter-clockwise arc is towards the centre.
  const double sign = s > 0 ? -1 : 1;
  const double r1 = r + sign * lo, r2 = r + sign * hi;
  if (!(r1 > 0) || !(r2 > 0)) return false;
  const bool full = std::fabs(s) >= 2 * std::numbers::pi - 1e-12;
  auto at = [&](double rad, double a) { return DPoint3d{c.x + rad * std::cos(a), c.y + rad * std::sin(a), c.z}; };
  out = ArcBase{};
  out.outer = std::max(r1, r2);
  // The range of arcs of these radii: their ends, the largest where it turns along an axis, swept.
  const double from = std::min(a0, a0 + s);
  const auto arcsRange = [&](std::initializer_list<double> radii) {
    DRange3d range = DRange3d::Empty();
    for (double rad : radii) range.Extend(at(rad, a0)), range.Extend(at(rad, a0 + s));
    for (int q = 0; q < 4; ++q) {
      const double turn = std::remainder(q * std::numbers::pi / 2 - from, 2 * std::numbers::pi);
      if (full || (turn >= 0 ? turn : turn + 2 * std::numbers::pi) <= std::fabs(s))
        range.Extend(at(std::max(radii), q * std::numbers::pi / 2));
    }
    range.Extend(Add(range.low, sweep)), range.Extend(Add(range.high, sweep));
    return range;
  };
  out.tol = Tolerance(arcsRange({r1, r2}));
  // Chords as high as the point tolerance of the recipe's own arc swept, not of this body: the leaves
  // of one wall, each offset from that arc, stroke and facet a circle where two of them meet alike,
  // vertex for vertex.
  out.chord = std::max(Tolerance(arcsRange({r})), BoundedChordHeight(r));
  auto stroke = [&](double rad, bool forward) {
    Loop l;
    const int n = ArcChords(rad, s, out.chord);
    for (int i = 0; i <= n; ++i) l.push_back(at(rad, a0 + s * (forward ? i : n - i) / n));
    return l;
  };
  auto conic = [&](double rad, double t0, double t1) {
    occt::Piece p;
    p.kind = 1;
    p.conic = occt::Conic{Transform::Identity(), rad, rad, t0, t1};
    p.conic.frame.form3d[0][3] = c.x, p.conic.frame.form3d[1][3] = c.y, p.conic.frame.form3d[2][3] = c.z;
    return p;
  };
  if (full) {  // a ring: the outer circle with the inner one as its hole
    const double inner = std::min(r1, r2);
    out.polygon.outer = stroke(out.outer, true);
    out.polygon.outer.pop_back();
    Loop hole = stroke(inner, true);
    hole.pop_back();
    out.polygon.holes.push_back(std::move(hole));
    out.loops = {{conic(out.outer, a0, a0 + s)}, {conic(inner, a0, a0 + s)}};
    return true;
  }
  Loop side1 = stroke(r1, true), side2 = stroke(r2, false);
  occt::Piece end, back;
  end.points = {side1.back(), side2.front()};
  back.points = {side2.back(), side1.front()};
  out.loops = {{conic(r1, a0, a0 + s), end, conic(r2, a0 + s, a0), back}};
  out.polygon.outer = std::move(side1);
  out.polygon.outer.insert(out.polygon.outer.end(), side2.begin(), side2.end());
  return true;
}

bool BaseProfile(const ojson& rec, bool holes, Face& prof, DVec3d& sweep, ArcBase* arc) {
  const std::string_view kind = KindOf(rec, "free");
  const ojson* base = NamedMember(rec, RKeys().base);
  if (!base || !base->is_object()) return false;
  const DVec3d z = SweepDir(rec);
  double t = 0, h = 0;
  FiniteMember(rec, RKeys().thickness, t);
  FiniteMember(rec, RKeys().height, h);
  if (kind == "linear" || kind == "lineString" || kind == "arc") {
    if (!(t > 0) || !(h > 0)) return false;
    double lo, hi;
    Across(rec, t, lo, hi);
    sweep = Scale(z, h);
    if (kind == "arc") {
      ArcBase own;
      ArcBase& a = arc ? *arc : own;
      if (!ArcBaseOf(*base, lo, hi, sweep, a)) return false;
      prof = a.polygon;
      return true;
    }
    if (kind == "linear") {
      DPoint3d a, b;
      if (!Pt(*base, RKeys().start, a) || !Pt(*base, RKeys().end, b) || a.Distance(b) == 0) return false;
      // The mitred band below of a single segment: both ends move along its one normal.
      DVec3d n = Cross(z, Sub(b, a));
      if (n.Normalize() == 0) return false;
      prof.outer = {Add(a, Scale(n, lo)), Add(b, Scale(n, lo)), Add(b, Scale(n, hi)), Add(a, Scale(n, hi))};
      return true;
    }
    Loop pts;
    if (!Pts(*base, RKeys().points, pts) || pts.size() < 2) return false;
    // Mitred band: each corner moves along the bisector so both sides keep their offset.
    std::vector<DVec3d> normals;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      DVec3d n = Cross(z, Sub(pts[i + 1], pts[i]));
      if (n.Normalize() == 0) return false;
      normals.push_back(n);
    }
    auto side = [&](double d) {
      Loop l;
      for (size_t i = 0; i < pts.size(); ++i) {
        DVec3d m;
        if (i == 0)
          m = normals.front();
        else if (i + 1 == pts.size())
          m = normals.back();
        else {
          const DVec3d &n1 = normals[i - 1], &n2 = normals[i];
          double c = 1 + Dot(n1, n2);
          if (c < 1e-6) return Loop{};  // the line string turns back on itself
          m = Scale(DVec3d{n1.x + n2.x, n1.y + n2.y, n1.z + n2.z}, 1 / c);
        }
        l.push_back(Add(pts[i], Scale(m, d)));
      }
      return l;
    };
    Loop left = side(hi), right = side(lo);
    if (left.empty() || right.empty()) return false;
    prof.outer = right;
    prof.outer.insert(prof.outer.end(), left.rbegin(), left.rend());
    return true;
  }
  if (kind == "slab" || kind == "extrusion") {
    const double len = kind == "slab" ? t : h;
    if (!(len > 0) || !Pts(*base, kind == "slab" ? RKeys().outline : RKeys().profile, prof.outer) ||
        prof.outer.size() < 3)
      return false;
    if (const ojson* hs = holes ? NamedMember(*base, RKeys().holes) : nullptr; hs && hs->is_array())
      for (const auto& hj : *hs) {
        Loop hl;
        if (!hsa::core::ReadPoints(hj, hl)) return false;
        if (hl.size() >= 3) prof.holes.push_back(std::move(hl));
      }
    sweep = Scale(z, len);
    return true;
  }
  return false;  // path and free recipes: not available
}

occt::Solid HalfSpace(const DPoint3d& o, DVec3d n, const DRange3d& range) {
  n.Normalize();
  const double size = 4 * std::max(range.DiagonalDistance(), 1.0);
  DPoint3d mid{(range.low.x + range.high.x) / 2, (range.low.y + range.high.y) / 2, (range.low.z + range.high.z) / 2};
  DPoint3d c = Add(mid, Scale(n, Dot(Sub(o, mid), n)));  // the range centre projected onto the plane
  Transform f = PlaneFrame(c, n);
  occt::Solid s;
  s.prism = true;
  for (auto [x, y] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
    s.profile.outer.push_back(f.Multiply(DPoint3d{x * size, y * size, 0}));
  s.sweep = Scale(n, -size);
  return s;
}

bool IsCutType(int typeId) { return typeId == -100005 || typeId == -100015 || typeId == -400001 || typeId == -400002; }

int FeatureOp(const ojson& f) {
  const int type = MemberOr(f, RKeys().typeId, 0), mode = MemberOr(f, RKeys().mode, 2);
  // Mode 3 keeps what the tool encloses: the volume the feature would cut.
  if (type == -100016 || mode == 3) return 1;
  if (mode == 1 && !IsCutType(type) && !MemberOr(f, RKeys().clipPlane, false)) return 0;
  return 2;
}

bool ToolProfile(const ojson& tool, Face& prof) {
  prof = Face{};
  if (!Pts(tool, RKeys().profile, prof.outer) || prof.outer.size() < 3) return false;
  if (const ojson* hs = NamedMember(tool, RKeys().holes); hs && hs->is_array())
    for (const auto& hj : *hs) {
      Loop hl;
      if (hsa::core::ReadPoints(hj, hl) && hl.size() >= 3) prof.holes.push_back(std::move(hl));
    }
  return true;
}

bool FeatureTool(const ojson& f, const DRange3d& range, occt::Solid& tool) {
  const ojson* t = NamedMember(f, RKeys().tool);
  if (!t || !t->is_object()) return false;
  if (const ojson* box = NamedMember(*t, RKeys().box)) {
    const ojson& b = *box;
    DRange3d r;
    if (!Pt(b, RKeys().low, r.low) || !Pt(b, RKeys().high, r.high) || r.IsEmpty()) return false;
    tool.faces = BoxFaces(r);
    return true;
  }
  Face prof;
  if (!ToolProfile(*t, prof)) return false;
  DPoint3d dp{0, 0, 0};
  if (const ojson* dir = NamedMember(f, RKeys().direction)) hsa::core::ReadPoint(*dir, dp);
  DVec3d d{dp.x, dp.y, dp.z};
  if (d.Magnitude() == 0) d = FaceNormal(prof);
  if (d.Magnitude() == 0) return false;
  int sweep = MemberOr(f, RKeys().sweep, 2);
  if (MemberOr(f, RKeys().infinite, false)) {
    d = Scale(Unit(d), 2 * range.DiagonalDistance() + d.Magnitude());
    sweep = 3;
  }
  if (sweep == 3) {
    for (auto& p : prof.outer) p = Add(p, Scale(d, -1));
    for (auto& h : prof.holes)
      for (auto& p : h) p = Add(p, Scale(d, -1));
    d = Scale(d, 2);
  }
  tool.prism = true;
  tool.profile = std::move(prof);
  tool.sweep = d;
  return true;
}

bool FeatureOperand(const ojson& f, const DRange3d& range, occt::Operand& tool) {
  tool.clear();
  occt::Solid one;
  // A clip by a plane: the half-space behind the plane's normal.
  if (const ojson* plane = NamedMember(f, RKeys().plane); plane && MemberOr(f, RKeys().clipPlane, false)) {
    DPoint3d o, n;
    if (!Pt(*plane, RKeys().origin, o) || !Pt(*plane, RKeys().normal, n) || DVec3d{n.x, n.y, n.z}.Magnitude() == 0)
      return false;
    tool.push_back(HalfSpace(o, DVec3d{n.x, n.y, n.z}, range));
    return true;
  }
  if (FeatureTool(f, range, one)) {
    tool.push_back(std::move(one));
    return true;
  }
  // An element tool: the element's solids as they are (not swept).
  const ojson* t = NamedMember(f, RKeys().tool);
  vnbreplist* bodies = nullptr;
  if (!t || !t->is_object() || !ElementTool(*t, &bodies)) return false;
  for (const auto& b : bodies->breps)
    if (b->type == 1) tool.push_back(occt::Solid{false, b->faces, {}, {}, {}});
  hsaVNBrepList_free(&bodies);
  return !tool.empty();
}

bool ElementTool(const ojson& tool, vnbreplist** out) {
  auto e = tool.find("element");
  if (e == tool.end() || !e->is_object()) return false;
  std::string error;
  KCElementDescr* el = hsa::core::ElementFromJson(*e, error);
  if (!el) return false;
  const bool ok = hsaVNBrepList_constructFromElmdscr2(out, el) == 0;
  hsa::core::FreeChain(el);
  return ok;
}

bool AlignedBox(const occt::Solid& tool, const Transform& toLocal, double tol, DRange3d& out) {
  out = DRange3d::Empty();
  double volume = 0;
  if (tool.prism) {
    if (!tool.profile.holes.empty()) return false;
    for (const auto& p : tool.profile.outer) {
      out.Extend(toLocal.Multiply(p));
      out.Extend(toLocal.Multiply(Add(p, tool.sweep)));
    }
    volume = std::fabs(Dot(FaceAreaVector(tool.profile), tool.sweep));
  } else {
    for (const Face& f : tool.faces)
      for (const auto& p : f.outer) out.Extend(toLocal.Multiply(p));
    if (tool.faces.empty() || tool.faces[0].outer.empty()) return false;
    volume = std::fabs(SignedVolume(tool.faces, tool.faces[0].outer[0]));
  }
  if (out.IsEmpty()) return false;
  // A solid filling its aligned range is that box.
  const DVec3d e = Sub(out.high, out.low);
  const double boxVolume = e.x * e.y * e.z;
  return volume > 0 && std::fabs(boxVolume - volume) <= 1e-9 * boxVolume + tol * (e.x * e.y + e.y * e.z + e.z * e.x);
}

bool AppendRuledSolids(const occt::ExactShape& shape, double chord, Body& body) {
  if (!shape) return false;
  if (occt::ExactFaceCount(*shape) == 0) return true;  // nothing left
  std::vector<occt::ExactShape> lumps;
  if (occt::ExactLumps(*shape, lumps) != 0) return false;
  for (auto& lump : lumps) {
    occt::Facets facets;
    if (occt::ExactType(*lump) != 1 || occt::TessellateRuled(*lump, chord, kMaxArcStep, facets) != 0) return false;
    body.solids.push_back(std::move(facets.faces));
    body.exactFaces.push_back(std::move(facets.source));
    body.exact.push_back(std::move(lump));
  }
  body.chord = chord;
  return true;
}

}  // namespace hsa::geom::recipe

namespace {

// A tool keeping the part of the body inside it that stands upright in the frame through the
// body's whole height (a prism swept along local z from a level profile): its plan in local x and y.
bool UprightPlan(const occt::Solid& tool, const Transform& toLocal, double height, double tol, Loop& plan) {
  if (!tool.prism || !tool.path.empty() || !tool.profile.holes.empty() || tool.profile.outer.size() < 3) return false;
  const DVec3d sweep = toLocal.MultiplyVector(tool.sweep);
  if (std::fabs(sweep.x) > tol || std::fabs(sweep.y) > tol) return false;
  plan.clear();
  for (const DPoint3d& p : tool.profile.outer) {
    plan.push_back(toLocal.Multiply(p));
    if (std::fabs(plan.back().z - plan.front().z) > tol) return false;
  }
  const double z = plan.front().z;
  return std::min(z, z + sweep.z) <= tol && std::max(z, z + sweep.z) >= height - tol;
}

// The frame in which a recipe's base prism is the box `box`: a straight wall's (along its base
// line, across it, up its height), or, with `rectangles`, that of an extrusion or slab whose
// profile is a rectangle square to its sweep (along the profile's first edge).
bool BoxFrame(const ojson& rec, double tol, bool rectangles, Transform& frame, DRange3d& box) {
  const std::string_view kind = KindOf(rec, "");
  const ojson* base = NamedMember(rec, RKeys().base);
  if (!base || !base->is_object()) return false;
  const DVec3d z = SweepDir(rec);
  if (kind == "linear") {
    DPoint3d a, b;
    double t = 0, h = 0, lo, hi;
    if (!Pt(*base, RKeys().start, a) || !Pt(*base, RKeys().end, b) || !FiniteMember(rec, RKeys().thickness, t) ||
        !FiniteMember(rec, RKeys().height, h))
      return false;
    Across(rec, t, lo, hi);
    DVec3d x = Sub(b, a);
    const double len = x.Normalize();
    if (len == 0 || std::fabs(Dot(x, z)) > 1e-12) return false;
    frame.InitFromOriginAndVectors(a, x, Cross(z, x), z);
    box.low = {0, lo, 0};
    box.high = {len, hi, h};
    return true;
  }
  if (!rectangles || (kind != "extrusion" && kind != "slab")) return false;
  double len = 0;
  Loop pts;
  if (!FiniteMember(rec, kind == "slab" ? RKeys().thickness : RKeys().height, len) || !(len > 0) ||
      !Pts(*base, kind == "slab" ? RKeys().outline : RKeys().profile, pts))
    return false;
  if (const ojson* hs = NamedMember(*base, RKeys().holes); hs && !(hs->is_array() && hs->empty())) return false;
  if (pts.size() == 5 && pts.front().Distance(pts.back()) == 0) pts.pop_back();
  if (pts.size() != 4) return false;
  DVec3d x = Sub(pts[1], pts[0]);
  const double across = x.Normalize();
  if (across == 0 || std::fabs(Dot(x, z)) > 1e-12) return false;
  frame.InitFromOriginAndVectors(pts[0], x, Cross(z, x), z);
  Transform toLocal;
  if (!toLocal.InverseOf(frame)) return false;
  DPoint3d q[4];
  for (int i = 0; i < 4; ++i) q[i] = toLocal.Multiply(pts[static_cast<size_t>(i)]);
  const double w = q[3].y;
  const auto near = [tol](const DPoint3d& p, double px, double py) {
    return std::fabs(p.x - px) <= tol && std::fabs(p.y - py) <= tol && std::fabs(p.z) <= tol;
  };
  if (!(std::fabs(w) > tol) || !near(q[1], across, 0) || !near(q[2], across, w) || !near(q[3], 0, w)) return false;
  box.low = {0, std::min(0.0, w), 0};
  box.high = {across, std::max(0.0, w), len};
  return true;
}

// The box frame and cuts of a record whose cuts are boxes in the base's own frame, kept within
// upright prisms (the trims of a wall's ends): false for any other. `rectangles` as BoxFrame takes it.
bool BoxCuts(const ojson& rec, const std::vector<occt::Step>& steps, double tol, bool rectangles, Transform& frame,
             DRange3d& box, std::vector<DRange3d>& cuts, std::vector<Loop>& plans) {
  Transform toLocal;
  if (!BoxFrame(rec, tol, rectangles, frame, box) || !toLocal.InverseOf(frame)) return false;
  const double h = box.high.z;
  for (const auto& st : steps) {
    DRange3d r;
    if (st.tool.size() != 1) return false;
    if (st.op == 2 && AlignedBox(st.tool[0], toLocal, tol, r)) {
      cuts.push_back(r);
    } else if (Loop plan; st.op == 1 && UprightPlan(st.tool[0], toLocal, h, tol, plan)) {
      plans.push_back(std::move(plan));
    } else {
      return false;
    }
  }
  return true;
}

// Whether the body of an extrusion or slab of a rectangle cut by boxes measures, where that is
// known without making its faces (BoxMinusBoxesMeasures): a quantity status asks no more. Its
// faces, when asked for, are the kernel's as before.
std::optional<bool> RectangleMeasures(const ojson& rec, const std::vector<occt::Step>& steps, double tol) {
  Transform frame;
  DRange3d box;
  std::vector<DRange3d> cuts;
  std::vector<Loop> plans;
  if (!BoxCuts(rec, steps, tol, true, frame, box, cuts, plans) || !plans.empty()) return std::nullopt;
  return BoxMinusBoxesMeasures(frame, box, cuts, tol);
}

// Straight walls (and, with `rectangles`, extrusions and slabs of a rectangle) whose cuts are boxes
// in the base's own frame, kept within upright prisms (the trims of a wall's ends): computed
// without the kernel.
// `measures`, when given: the answer of BoxMinusBoxesMeasures where it has one, and then no solid.
bool FastBox(const ojson& rec, const std::vector<occt::Step>& steps, double tol, bool rectangles, occt::Polyhedra& out,
             std::optional<bool>* measures) {
  Transform frame;
  DRange3d box;
  thread_local std::vector<DRange3d> cuts;  // asked for each wall: its room kept
  cuts.clear();
  std::vector<Loop> plans;
  if (!BoxCuts(rec, steps, tol, rectangles, frame, box, cuts, plans)) return false;
  if (plans.empty() && measures && (*measures = BoxMinusBoxesMeasures(frame, box, cuts, tol))) return true;
  std::vector<Face> faces;
  bool joined = false;
  if (plans.empty() ? !BoxMinusBoxes(frame, box, cuts, tol, faces, &joined)
                    : !ClippedBoxMinusBoxes(frame, box, plans, cuts, tol, faces, &joined))
    return false;
  out.clear();
  if (joined) {  // the one group Components would find: all the faces, in their order
    out.reserve(1);
    out.push_back(std::move(faces));
    return true;
  }
  const auto groups = Components(faces, tol);
  out.reserve(groups.size());
  if (groups.size() == 1) {  // one solid: all the faces, in their order
    out.push_back(std::move(faces));
    return true;
  }
  for (const auto& group : groups) {
    std::vector<Face> solid;
    solid.reserve(group.size());
    for (size_t i : group) solid.push_back(std::move(faces[i]));
    out.push_back(std::move(solid));
  }
  return true;
}

// Path recipes: the profile swept along the path's polyline by the kernel (features not applied).
Body ComputePath(const ojson& rec, bool holes) {
  Body body;
  const ojson& base = rec["base"];
  occt::Solid pipe;
  pipe.prism = true;
  if (!base.is_object() || !Pts(base, RKeys().profile, pipe.profile.outer) || pipe.profile.outer.size() < 3 ||
      !PathPoints(base, pipe.path))
    return body;
  if (holes && base.contains("holes") && base["holes"].is_array())
    for (const auto& hj : base["holes"]) {
      Loop hl;
      if (hsa::core::ReadPoints(hj, hl) && hl.size() >= 3) pipe.profile.holes.push_back(std::move(hl));
    }
  DRange3d range = LoopRange(pipe.path);
  range.Extend(LoopRange(pipe.profile.outer));
  body.status = occt::Evaluate({pipe}, {}, Tolerance(range), body.solids);
  if (body.status == 0 && body.solids.empty()) body.status = HSA_ERROR;
  return body;
}

// Arc recipes: the exact base swept, the steps applied exactly, each solid tessellated within the
// point tolerance (bounded chords) and kept with its exact shape to be measured by.
Body ComputeArc(const ArcBase& arc, const DVec3d& sweep, const std::vector<occt::Step>& steps) {
  Body body;
  occt::ExactShape base, shape;
  if (occt::PieceShape(arc.loops, 1, sweep, base) != 0) return body;
  if (steps.empty())
    shape = std::move(base);
  else if (occt::EvaluateExact(base, steps, arc.tol, shape) != 0)
    return body;
  if (!AppendRuledSolids(shape, arc.chord, body) || body.solids.empty()) return body;  // empty: nothing left
  body.status = 0;
  return body;
}

// The kernel's steps of a record: its unsuppressed features' tools (with `features`), then the
// half-spaces of its clip planes (with `clip`), each reaching across `range`. Gives the number of
// feature steps.
size_t Steps(const ojson& rec, bool features, bool clip, const DRange3d& range, std::vector<occt::Step>& steps) {
  if (const ojson* fs = features ? NamedMember(rec, RKeys().features) : nullptr; fs && fs->is_array())
    for (const auto& f : *fs) {
      if (!f.is_object() || MemberOr(f, RKeys().suppressed, false)) continue;
      occt::Operand tool;
      if (!FeatureOperand(f, range, tool)) continue;  // no tool this host can make
      steps.push_back(occt::Step{FeatureOp(f), std::move(tool)});
    }
  const size_t featureSteps = steps.size();
  if (clip) {
    auto plane = [&](const ojson& pj) {
      DPoint3d o, n;
      if (pj.is_object() && Pt(pj, RKeys().origin, o) && Pt(pj, RKeys().normal, n) &&
          DVec3d{n.x, n.y, n.z}.Magnitude() > 0)
        steps.push_back(occt::Step{2, {HalfSpace(o, DVec3d{n.x, n.y, n.z}, range)}});
    };
    for (const std::string* key : {&RKeys().pPlane, &RKeys().qPlane})
      if (const ojson* pj = NamedMember(rec, *key)) plane(*pj);
    if (const ojson* planes = NamedMember(rec, RKeys().clipPlanes); planes && planes->is_array())
      for (const auto& pj : *planes) plane(pj);
  }
  return featureSteps;
}

// Where `p` surely lies against the solid, by more than `margin`: 1 inside, -1 outside, 0 unknown. A
// prism is tested exactly (the point taken back along its sweep into its profile), a polyhedron by
// its range (never surely inside).
int SurelyWhere(const DPoint3d& p, const occt::Solid& solid, double margin) {
  if (!solid.prism) {
    DRange3d r = DRange3d::Empty();
    for (const Face& f : solid.faces) r.Extend(LoopRange(f.outer));
    if (r.IsEmpty()) return 0;
    const bool outside = p.x < r.low.x - margin || p.y < r.low.y - margin || p.z < r.low.z - margin ||
                         p.x > r.high.x + margin || p.y > r.high.y + margin || p.z > r.high.z + margin;
    return outside ? -1 : 0;
  }
  if (!solid.path.empty() || solid.profile.outer.size() < 3) return 0;
  DVec3d n = AreaVector(solid.profile.outer);
  if (n.Normalize() == 0) return 0;
  const double along = Dot(solid.sweep, n);  // the prism spans heights 0 to `along` over its profile
  const double length = solid.sweep.Magnitude();
  if (!(std::fabs(along) > 1e-12 * length)) return 0;
  const double h = Dot(Sub(p, solid.profile.outer[0]), n);
  const double low = std::min(0.0, along), high = std::max(0.0, along);
  if (h < low - margin || h > high + margin) return -1;
  const bool between = h > low + margin && h < high - margin;
  Transform toWorld, toLocal;
  if (!PlaneFrames(solid.profile.outer[0], n, toWorld, toLocal)) return 0;
  const DPoint3d q = toLocal.Multiply(Add(p, Scale(solid.sweep, -h / along)));
  // Across a slanted prism a distance in its profile's plane is a shorter one in space.
  const double across = margin * length / std::fabs(along);
  const auto local = [&toLocal](const Loop& l) {
    Loop out;
    out.reserve(l.size());
    for (const DPoint3d& v : l) out.push_back(toLocal.Multiply(v));
    return out;
  };
  const int outer = Parity2d(q.x, q.y, local(solid.profile.outer), across);
  if (outer < 0) return -1;
  bool inHole = false;
  for (const Loop& hole : solid.profile.holes) {
    if (hole.size() < 3) continue;
    const int in = Parity2d(q.x, q.y, local(hole), across);
    if (in > 0) return -1;
    inHole = inHole || in == 0;
  }
  return between && outer > 0 && !inHole ? 1 : 0;
}

// How many triangles the ear clipping of the profile makes at most: as many as the corners of its
// loops (the outer one and each hole of three corners or more) as the clipping cleans them, two more
// for each hole's bridge, less two.
size_t MostTriangles(const Face& prof, double tol) {
  Loop clean;
  CleanLoop(prof.outer, tol, clean);
  size_t corners = clean.size();
  for (const Loop& h : prof.holes) {
    CleanLoop(h, tol, clean);
    if (clean.size() >= 3) corners += clean.size() + 2;
  }
  return corners < 2 ? 0 : corners - 2;
}

// Whether the steps surely leave some of the prism of `prof` swept by `sweep`: a point well inside
// the prism lies well within a solid of each intersecting tool and well outside every cutting one.
// False says nothing. The loops must be simple and apart, each hole within the outer loop; a
// profile that crosses itself is left to the kernel, which fails on it. The points tried lie half
// way up the sweep and at its quarters, over points of the profile: within its triangles where it
// has few, else on lines across it (found through an index of its edges, as a profile of many
// round holes has thousands of them).
bool StepsLeaveSome(const Face& prof, const DVec3d& sweep, const std::vector<occt::Step>& steps, double tol) {
  constexpr size_t kMostTriangles = 64;  // a profile of more is tried along lines across it
  constexpr size_t kMostPoints = 4 * kMostTriangles;
  DVec3d n = AreaVector(prof.outer);
  if (n.Normalize() == 0) return false;
  const double along = std::fabs(Dot(sweep, n));
  const double margin = 100 * tol;
  if (!(along > 4 * margin)) return false;
  std::vector<std::array<DPoint3d, 3>> triangles;
  const bool few = MostTriangles(prof, tol) <= kMostTriangles;
  if (few && !Triangulate(prof, triangles, tol)) return false;
  Transform toWorld, toLocal;
  if (!PlaneFrames(prof.outer[0], n, toWorld, toLocal)) return false;
  const auto local = [&toLocal](const Loop& l) {
    Loop out;
    out.reserve(l.size());
    for (const DPoint3d& v : l) out.push_back(toLocal.Multiply(v));
    return out;
  };
  const Loop outer = local(prof.outer);
  std::vector<Loop> holes;
  holes.reserve(prof.holes.size());
  for (const Loop& h : prof.holes) holes.push_back(local(h));
  std::vector<const Loop*> loops{&outer};
  for (const Loop& h : holes) loops.push_back(&h);
  if (few && outer.size() + prof.holes.size() * 4 > kMostPoints) return false;
  const LoopEdges edges(std::move(loops));
  if (!edges.Apart(tol)) return false;
  for (const Loop& h : holes)  // each hole within the outer loop (apart, so wholly)
    if (h.empty() || edges.Parity(h[0].x, h[0].y, 0, tol) <= 0) return false;
  const double across = margin * sweep.Magnitude() / along;
  // A union keeps the point; an intersection keeps it within one of its solids, a difference
  // outside all of them.
  const auto clear = [&](const DPoint3d& p) {
    for (const occt::Step& st : steps) {
      if (st.op == 1 && std::none_of(st.tool.begin(), st.tool.end(),
                                     [&](const occt::Solid& tool) { return SurelyWhere(p, tool, margin) > 0; }))
        return false;
      if (st.op == 2 && !std::all_of(st.tool.begin(), st.tool.end(),
                                     [&](const occt::Solid& tool) { return SurelyWhere(p, tool, margin) < 0; }))
        return false;
    }
    return true;
  };
  // A point of the profile's plane well inside it, clear at one of the heights tried.
  const auto leaves = [&](const DPoint3d& q) {
    for (const double up : {0.5, 0.25, 0.75})
      if (clear(Add(q, Scale(sweep, up)))) return true;
    return false;
  };
  if (!few)
    return edges.ScanInside(kMostPoints, [&](const DPoint3d& l) {
      return edges.WellInside(l.x, l.y, across) && leaves(toWorld.Multiply(l));
    });
  for (const auto& [a, b, c] : triangles) {
    // The triangle's centroid, then a point towards each of its corners.
    const DPoint3d points[] = {{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3},
                               {(4 * a.x + b.x + c.x) / 6, (4 * a.y + b.y + c.y) / 6, (4 * a.z + b.z + c.z) / 6},
                               {(a.x + 4 * b.x + c.x) / 6, (a.y + 4 * b.y + c.y) / 6, (a.z + 4 * b.z + c.z) / 6},
                               {(a.x + b.x + 4 * c.x) / 6, (a.y + b.y + 4 * c.y) / 6, (a.z + b.z + 4 * c.z) / 6}};
    for (const DPoint3d& q : points) {
      const DPoint3d l = toLocal.Multiply(q);
      if (edges.WellInside(l.x, l.y, across) && leaves(q)) return true;
    }
  }
  return false;
}

// Whether the whole body of a straight wall or one along a line string can be made, where its
// features and clip planes surely leave some of its base prism: answered as an extrusion's is.
// Empty otherwise (a plain or box-cut wall's body is made without the kernel).
std::optional<int> WallStatus(const ojson& rec) {
  // Without features its whole body is the one its quantities measure as the gross one: made once.
  if (!ReadsFeatures(rec)) return std::nullopt;
  Face prof;
  DVec3d sweep;
  if (!BaseProfile(rec, true, prof, sweep, nullptr) || !PrismSweeps(prof, sweep)) return std::nullopt;
  DRange3d range = LoopRange(prof.outer);
  for (const DPoint3d& p : prof.outer) range.Extend(Add(p, sweep));
  std::vector<occt::Step> steps;
  Steps(rec, true, true, range, steps);
  if (!steps.empty() && StepsLeaveSome(prof, sweep, steps, Tolerance(range))) return 0;
  return std::nullopt;
}

// Whether the whole body of an extrusion or slab can be made, where it is a plain prism (no
// feature, no clip plane), a rectangle cut by boxes alone, or a prism that its features and clip
// planes surely leave some of: answered without the kernel and without making or keeping a body (one asked for later
// is made then, as before: an import asks for none). Empty for any other record.
std::optional<int> ExtrusionStatus(const ojson& rec) {
  const std::string_view kind = KindOf(rec, "");
  if (kind == "linear" || kind == "lineString") return WallStatus(rec);
  if (kind != "extrusion" && kind != "slab") return std::nullopt;
  Face prof;
  DVec3d sweep;
  if (!BaseProfile(rec, true, prof, sweep, nullptr)) return std::nullopt;
  // The prism's range: its profile's and the profile's swept by `sweep`, as its faces hold them.
  DRange3d range = LoopRange(prof.outer);
  for (const DPoint3d& p : prof.outer) range.Extend(Add(p, sweep));
  std::vector<occt::Step> steps;
  const size_t featureSteps = Steps(rec, true, true, range, steps);
  if (steps.empty()) return PrismSweeps(prof, sweep) ? 0 : HSA_ERROR;
  if (!PrismSweeps(prof, sweep)) return std::nullopt;
  const double tol = Tolerance(range);
  if (occt::Polyhedra solids; featureSteps == steps.size() && FastBox(rec, steps, tol, true, solids, nullptr))
    return solids.empty() ? HSA_ERROR : 0;  // empty: a feature removed everything
  if (StepsLeaveSome(prof, sweep, steps, tol)) return 0;
  return std::nullopt;
}

// `prism`: the range of the record's base prism when a body of it worked it out already;
// `measures` as FreshBody takes it.
Body Compute(const ojson& rec, bool features, bool holes, bool clip, const DRange3d* prism,
             std::optional<bool>* measures) {
  Body body;
  const std::string_view kind = KindOf(rec, "");
  if (kind == "path") return ComputePath(rec, holes);
  Face prof;
  DVec3d sweep;
  ArcBase arc;
  std::vector<Face> baseFaces;
  DRange3d range = DRange3d::Empty();
  // The base prism is made when the body needs more of it than its range.
  bool based = false;
  const auto base = [&] {
    if (based) return true;
    if (!BaseProfile(rec, holes, prof, sweep, &arc) || !Prism(prof, sweep, baseFaces)) return false;
    range = DRange3d::Empty();
    for (const Face& f : baseFaces) range.Extend(LoopRange(f.outer));
    return based = true;
  };
  if (prism && kind == "linear")  // no arc base: the prism's range alone serves the box cuts
    range = *prism;
  else if (!base())
    return body;
  body.prismRange = range;
  std::vector<occt::Step> steps;
  const size_t featureSteps = Steps(rec, features, clip, range, steps);
  if (!arc.loops.empty()) return ComputeArc(arc, sweep, steps);
  if (steps.empty() && !base()) return body;
  if (steps.empty()) {  // the plain prism needs no kernel
    body.solids.push_back(std::move(baseFaces));
    body.range = range;  // of its faces, face after face: what BodyOf would work out again
    body.status = 0;
    return body;
  }
  const double tol = Tolerance(range);
  if (steps.size() == featureSteps && FastBox(rec, steps, tol, false, body.solids, measures)) {
    if (measures && *measures) return body;
    body.status = body.solids.empty() ? HSA_ERROR : 0;  // empty: a feature removed everything
    return body;
  }
  if (measures && steps.size() == featureSteps && (*measures = RectangleMeasures(rec, steps, tol))) return body;
  if (!base()) return body;
  // A body its cuts surely leave some of measures, as the kernel's would: a status asks no more.
  if (measures && PrismSweeps(prof, sweep) && StepsLeaveSome(prof, sweep, steps, tol)) {
    *measures = true;
    return body;
  }
  occt::Operand solid{occt::Solid{true, {}, prof, sweep, {}}};
  body.status = occt::Evaluate(solid, steps, tol, body.solids);
  if (body.status == 0 && body.solids.empty()) body.status = HSA_ERROR;  // nothing left
  return body;
}

}  // namespace

namespace {
// Appends to the key through a cursor into its own buffer: a record has some dozens of values,
// and each goes in with one bounds check and a copy of a fixed size, not a call to append.
class KeyWriter {
 public:
  explicit KeyWriter(std::string& out) : out_(out), size_(out.size()) {
    out_.resize(std::max(size_ + 256, out_.capacity()));
  }
  ~KeyWriter() { out_.resize(size_); }
  KeyWriter(const KeyWriter&) = delete;
  KeyWriter& operator=(const KeyWriter&) = delete;

  // Inlined where it is called: most values go in with a fixed size, copied without a call.
  [[gnu::always_inline]] void Put(const void* p, size_t n) {
    if (out_.size() - size_ < n) out_.resize(std::max(out_.size() * 2, size_ + n));
    std::memcpy(out_.data() + size_, p, n);
    size_ += n;
  }
  template <class T>
  [[gnu::always_inline]] void Tagged(ojson::value_t type, const T& v) {
    char buf[1 + sizeof v];
    buf[0] = static_cast<char>(type);
    std::memcpy(buf + 1, &v, sizeof v);
    Put(buf, sizeof buf);
  }
  void Value(const ojson& j);
  // A whole record as what is computed of it reads it (see EncodeRecord).
  void Record(const ojson& j);

 private:
  std::string& out_;
  size_t size_;
};

void KeyWriter::Record(const ojson& j) {
  if (!j.is_object()) return Value(j);
  // A recipe's alignment notes how it was last aligned: no body, base or quantity reads it.
  static const std::string& alignment = hsa::core::MemberName("alignment");
  const std::string &offsetType = RKeys().offsetType, &baseOffset = RKeys().baseOffset;
  // The offsets are read as the one offset of the body's side they make (Across, and the
  // quantities' side planes alike): a wall aligned anew where it lay keys as it did. Offsets that
  // are no finite numbers are read otherwise by each: then they key as they are.
  const auto finite = [&](const std::string& name) {
    const ojson* m = NamedMember(j, name);
    return !m || (m->is_number() && std::isfinite(m->get<double>()));
  };
  const bool side = finite(offsetType) && finite(baseOffset);
  const auto left = [&](const std::string& name) {
    return &name == &alignment || (side && (&name == &offsetType || &name == &baseOffset));
  };
  const auto& members = *j.get_ptr<const ojson::object_t*>();
  uint32_t count = side;
  for (const auto& member : members) count += !left(member.first);
  Tagged(ojson::value_t::object, count);
  for (const auto& [key, value] : members) {
    if (left(key)) continue;
    const std::string* name = &key;
    Put(&name, sizeof name);
    Value(value);
  }
  if (side) {
    double t = 0, lo = 0, hi = 0;
    FiniteMember(j, RKeys().thickness, t);
    Across(j, t, lo, hi);
    const std::string* name = &offsetType;
    Put(&name, sizeof name);
    Tagged(ojson::value_t::number_float, lo);
  }
}

void KeyWriter::Value(const ojson& j) {
  const ojson::value_t type = j.type();
  switch (type) {
    case ojson::value_t::object: {
      const auto& members = *j.get_ptr<const ojson::object_t*>();
      Tagged(type, static_cast<uint32_t>(members.size()));
      // A member name is the process's one shared text of that name (MemberName), kept while the
      // process runs: its address stands for it. A name held twice could only make keys differ.
      for (const auto& [key, value] : members) {
        const std::string* name = &key;
        Put(&name, sizeof name);
        Value(value);
      }
      break;
    }
    case ojson::value_t::array: {
      const auto& items = *j.get_ptr<const ojson::array_t*>();
      Tagged(type, static_cast<uint32_t>(items.size()));
      // Most items are the coordinates of points: written here, as Value writes them, without a call.
      for (const ojson& v : items) {
        if (const auto* d = v.get_ptr<const ojson::number_float_t*>())
          Tagged(ojson::value_t::number_float, static_cast<double>(*d));
        else
          Value(v);
      }
      break;
    }
    case ojson::value_t::string: {
      const std::string& t = *j.get_ptr<const ojson::string_t*>();
      Tagged(type, static_cast<uint32_t>(t.size()));
      Put(t.data(), t.size());
      break;
    }
    case ojson::value_t::boolean: {
      const char buf[2] = {static_cast<char>(type), *j.get_ptr<const ojson::boolean_t*>() ? '1' : '0'};
      Put(buf, 2);
      break;
    }
    case ojson::value_t::number_integer:
      // Numbers are read as numbers, whatever their sign type, at any depth: a whole number set
      // (signed: a feature's sweep stretched through its body) keys as the same number read from a
      // file (unsigned).
      if (const int64_t i = *j.get_ptr<const ojson::number_integer_t*>(); i >= 0)
        Tagged(ojson::value_t::number_unsigned, static_cast<uint64_t>(i));
      else
        Tagged(type, i);
      break;
    case ojson::value_t::number_unsigned:
      Tagged(type, static_cast<uint64_t>(*j.get_ptr<const ojson::number_unsigned_t*>()));
      break;
    case ojson::value_t::number_float:
      Tagged(type, static_cast<double>(*j.get_ptr<const ojson::number_float_t*>()));
      break;
    case ojson::value_t::binary: {
      const auto& b = *j.get_ptr<const ojson::binary_t*>();
      Tagged(type, static_cast<uint32_t>(b.size()));
      Put(b.data(), b.size());
      break;
    }
    default: {  // null, discarded
      const char tag = static_cast<char>(type);
      Put(&tag, 1);
      break;
    }
  }
}
}  // namespace

namespace hsa::geom::recipe {

namespace {
// The last character of a body's key: which of its record's parts it is made with.
char Flags(bool features, bool holes, bool clip) {
  return static_cast<char>((features ? 1 : 0) | (holes ? 2 : 0) | (clip ? 4 : 0));
}
}  // namespace

namespace {
// The record's exact content is the key: two records that differ in any value, its type (1 and
// 1.0) or the order of keys are two keys, as their bodies may differ. `encoded`: the record as
// EncodeRecord gives it, `encodedHash` its hash; the flags follow.
// A body computed, with its range where the computation left none.
Body Computed(const ojson& rec, bool features, bool holes, bool clip, const DRange3d* prism,
              std::optional<bool>* measures = nullptr) {
  ++g_computed;
  Body computed = Compute(rec, features, holes, clip, prism, measures);
  if (computed.range.IsEmpty())
    for (const auto& solid : computed.solids)
      for (const Face& f : solid) computed.range.Extend(LoopRange(f.outer));
  return computed;
}

std::shared_ptr<const Body> KeptBody(const ojson& rec, const std::string& encoded, size_t encodedHash, bool features,
                                     bool holes, bool clip) {
  thread_local std::string key;
  key = encoded;
  key += Flags(features, holes, clip);
  const size_t hash = g_cache.HashOf(encodedHash, std::string_view(key).substr(encoded.size()));
  DRange3d prism = DRange3d::Empty();
  {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    if (const auto* kept = g_cache.Find(key, hash)) {
      ++g_hits;
      return *kept;
    }
    // The body with features follows the one without (gross, then net): its base prism is that one's.
    if (features) {
      key.back() = Flags(false, holes, clip);
      if (const auto* gross =
              g_cache.Peek(key, g_cache.HashOf(encodedHash, std::string_view(key).substr(encoded.size()))))
        prism = (*gross)->prismRange;
      key.back() = Flags(features, holes, clip);
    }
  }
  // Computing may look bodies up (element tools), which reuses `key`.
  std::string own = key;
  auto computed = std::make_shared<Body>(Computed(rec, features, holes, clip, prism.IsEmpty() ? nullptr : &prism));
  const size_t bytes = BodyBytes(*computed);
  std::shared_ptr<const Body> body = std::move(computed);
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  if (!g_cache.Find(own, hash)) g_cache.Insert(std::move(own), hash, body, bytes);
  return body;
}
}  // namespace

bool ReadsHoles(const ojson& rec) {
  const ojson* base = NamedMember(rec, RKeys().base);
  const ojson* hs = base && base->is_object() ? NamedMember(*base, RKeys().holes) : nullptr;
  return hs && hs->is_array() && !hs->empty();
}

bool ReadsFeatures(const ojson& rec) {
  const ojson* fs = NamedMember(rec, RKeys().features);
  return fs && fs->is_array() && !fs->empty();
}

std::shared_ptr<const Body> BodyOf(const ojson& rec, bool features, bool holes, bool clip) {
  holes = holes || !ReadsHoles(rec);  // one body either way: kept once
  features = features || !ReadsFeatures(rec);
  std::string encoded;
  EncodeRecord(rec, encoded);
  return KeptBody(rec, encoded, g_cache.HashOf(encoded), features, holes, clip);
}

std::shared_ptr<const Body> BodyOf(const vnformrecipe& r, bool features, bool holes, bool clip) {
  holes = holes || !ReadsHoles(r.Record());  // one body either way: kept once
  features = features || !ReadsFeatures(r.Record());
  const bool whole = features && holes && clip;
  const uint64_t clearings = g_clearings;
  if (auto& kept = r.body.value; whole && kept.body && kept.clearing == clearings)
    return std::static_pointer_cast<const Body>(kept.body);
  const size_t hash = RecordKeyHash(r);
  if (!whole) return KeptBody(r.Record(), r.key.value, hash, features, holes, clip);
  // The whole bodies given last on this thread with their records' keys, kept until the cache is
  // cleared: walls of one type moved into their own frames have equal records, one after another,
  // and an export asks for an element's body, then for that of a copy of it moved with one of its
  // features, then for the element's again; a large body (a slab of many round holes) is all the
  // cache keeps of them.
  struct Last {
    std::string key;
    uint64_t clearings = 0;
    std::shared_ptr<const Body> body;
  };
  using Lasts = std::array<Last, 2>;  // the most recent first
  Lasts& lasts = ThreadScratch<Lasts>();
  const auto given = std::find_if(lasts.begin(), lasts.end(), [&](const Last& l) {
    return l.body && l.clearings == clearings && l.key == r.key.value;
  });
  std::shared_ptr<const Body> body;
  if (given != lasts.end()) {
    ++g_hits;
    body = given->body;
    std::rotate(lasts.begin(), given, given + 1);
  } else {
    body = KeptBody(r.Record(), r.key.value, hash, features, holes, clip);
    std::rotate(lasts.begin(), lasts.end() - 1, lasts.end());
    lasts.front().key = r.key.value;
    lasts.front().clearings = clearings;
    lasts.front().body = body;
  }
  r.body.value = {body, clearings};
  return body;
}

Body FreshBody(const Json& rec, bool features, bool holes, bool clip, const DRange3d* prism,
               std::optional<bool>* measures) {
  if (measures) measures->reset();
  return Computed(rec, features, holes, clip, prism, measures);
}

uint64_t CacheClearings() { return g_clearings; }

std::shared_ptr<const Body> WholeBodyGiven(const vnformrecipe& r) {
  const auto& kept = r.body.value;
  return kept.body && kept.clearing == g_clearings ? std::static_pointer_cast<const Body>(kept.body) : nullptr;
}

std::shared_ptr<const Body> KeptBodyOf(const vnformrecipe& r, bool features, bool holes, bool clip) {
  {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    if (g_cache.Size() == 0) return nullptr;  // no key to make: a run asking statuses alone keeps none
  }
  holes = holes || !ReadsHoles(r.Record());
  features = features || !ReadsFeatures(r.Record());
  thread_local std::string key;
  key = RecordKey(r);
  key += Flags(features, holes, clip);
  const size_t hash = g_cache.HashOf(RecordKeyHash(r), std::string_view(key).substr(r.key.value.size()));
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  const auto* kept = g_cache.Peek(key, hash);
  return kept ? *kept : nullptr;
}

int WholeStatus(const vnformrecipe& r) {
  if (const auto kept = WholeBodyGiven(r)) return kept->status;
  if (const std::optional<int> status = ExtrusionStatus(r.Record())) return *status;
  return BodyOf(r, true, true, true)->status;
}

void KeepBody(const vnformrecipe& r, bool features, bool holes, bool clip, std::shared_ptr<const Body> body) {
  holes = holes || !ReadsHoles(r.Record());
  features = features || !ReadsFeatures(r.Record());
  std::string key = RecordKey(r);
  key += Flags(features, holes, clip);
  const size_t hash = g_cache.HashOf(RecordKeyHash(r), std::string_view(key).substr(r.key.value.size()));
  const size_t bytes = BodyBytes(*body);
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  if (!g_cache.Find(key, hash)) g_cache.Insert(std::move(key), hash, std::move(body), bytes);
}

bool BasePrismShowsArea(const Json& rec, DRange3d& prism) {
  // Clip planes are cut by the kernel; an arc base and holes make more of the body than its ends.
  for (const std::string* key : {&RKeys().pPlane, &RKeys().qPlane, &RKeys().clipPlanes})
    if (NamedMember(rec, *key)) return false;
  // Asked for every wall: its profile and ends made in room kept per thread.
  struct Room {
    Face prof;
    std::vector<Face> ends;
  };
  Room& room = ThreadScratch<Room>();
  Face& prof = room.prof;
  std::vector<Face>& ends = room.ends;
  prof.outer.clear();
  prof.holes.clear();
  DVec3d sweep;
  ArcBase arc;
  if (!BaseProfile(rec, true, prof, sweep, &arc) || !arc.loops.empty() || !prof.holes.empty() ||
      !PrismEnds(prof, sweep, ends))
    return false;
  // The prism's range as Compute works it out face after face: its side faces add no point.
  prism = DRange3d::Empty();
  for (const Face& f : ends) prism.Extend(LoopRange(f.outer));
  return FacesShowArea(ends, Tolerance(prism));
}

void BodyGrew(const vnformrecipe& r, bool features, bool holes, bool clip, size_t bytes) {
  thread_local std::string key;
  key = RecordKey(r);
  key += Flags(features, holes, clip);
  const size_t hash = g_cache.HashOf(RecordKeyHash(r), std::string_view(key).substr(r.key.value.size()));
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  g_cache.Grow(key, hash, bytes);
}

const std::string& RecordKey(const vnformrecipe& r) {
  if (!r.key.value.empty()) return r.key.value;  // never empty once encoded
  // The record encoded last on this thread, held, with its key: walls of one type moved into their
  // own frames have equal records, asked one after another. An equal record (SameJson: the same
  // types, names, texts and bits, in the same order) encodes to the same key; member names are
  // the process's shared texts, so names of the same text are the same address.
  struct Last {
    std::shared_ptr<const ojson> record;
    std::string key;
    size_t hash = 0;
  };
  Last& last = ThreadScratch<Last>();
  if (last.record && hsa::fw::SameJson(*last.record, r.Record())) {
    r.key.value = last.key;
    r.keyHash.value = last.hash;
    return r.key.value;
  }
  EncodeRecord(r.Record(), r.key.value);
  r.keyHash.value = g_cache.HashOf(r.key.value);
  last.record = r.SharePart(r.Record());
  last.key = r.key.value;
  last.hash = r.keyHash.value;
  return r.key.value;
}

size_t RecordKeyHash(const vnformrecipe& r) {
  RecordKey(r);
  return r.keyHash.value;
}

void EncodeRecord(const ojson& j, std::string& out) {
  KeyWriter w(out);
  w.Record(j);
}

size_t FacesBytes(const std::vector<Face>& faces) {
  size_t n = kBlock + faces.capacity() * sizeof(Face);
  for (const Face& f : faces) {
    n += kBlock + f.outer.capacity() * sizeof(DPoint3d) + f.holes.capacity() * sizeof(Loop);
    for (const Loop& h : f.holes) n += kBlock + h.capacity() * sizeof(DPoint3d);
    if (!f.material.empty()) n += kBlock + f.material.capacity() * sizeof(wchar_t);
  }
  return n;
}

}  // namespace hsa::geom::recipe

namespace {

// The rendering material of a part of the design file; empty when it has none.
std::wstring PartMaterial(const std::wstring& family, const std::wstring& part) {
  vnpart* p = nullptr;
  if (part.empty() || hsaVNPartMgr_findPart(family.c_str(), part.c_str(), &p) != 1) return {};
  wchar_t name[512] = L"";
  if (hsaVNPart_getRenderMaterialAndPalette(p, name, 512, nullptr, 0) != 0) name[0] = 0;
  hsaVNPart_free(&p);
  return name;
}

// `r`: the recipe whose record `rec` is, when there is one.
StatusInt AppendBody(const ojson& rec, const hsa::fw::Origin& origin, bool features, bool holes, bool clip,
                     vnbreplist& out, const vnformrecipe* r = nullptr) {
  auto body = r ? BodyOf(*r, features, holes, clip) : BodyOf(rec, features, holes, clip);
  if (body->status != 0) return HSA_ERROR;
  // Every face of a recipe's body (a compound form's layer) carries the material of its part.
  const std::wstring material = PartMaterial(hsa::fw::WText(rec, "partFamily"), hsa::fw::WText(rec, "partName"));
  for (size_t i = 0; i < body->solids.size(); ++i) {
    auto b = SolidOf(body->solids[i]);
    if (i < body->exact.size()) {
      AttachMeasure(*b, body->exact[i], body->exactFaces[i]);
      b->ruledChord = body->chord;
    }
    if (!material.empty())
      for (Face& f : b->faces) f.material = material;
    b->colour = origin.colour, b->style = origin.style, b->weight = origin.weight, b->level = origin.level;
    out.breps.push_back(std::move(b));
  }
  return 0;
}

}  // namespace

namespace hsa::geom {
size_t BodyCacheSize() {
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  return g_cache.Size();
}
size_t BodyCacheBytes() {
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  return g_cache.Bytes();
}
size_t SetBodyCacheBudget(size_t bytes) {
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  const size_t was = g_cache.Budget();
  g_cache.SetBudget(bytes);
  return was;
}
size_t BodyCacheHits() { return g_hits; }
size_t BodiesComputed() { return g_computed; }
}  // namespace hsa::geom

StatusInt hsaVNFormRecipe_getBrepList(const vnformrecipe* r, vnbreplist** out, int features, int holes, int clip) {
  if (!r || !out) return HSA_ERROR;
  auto l = std::make_unique<vnbreplist>();
  if (AppendBody(r->Record(), r->origin, features != 0, holes != 0, clip != 0, *l, r) != 0) return HSA_ERROR;
  *out = l.release();
  return 0;
}

bool hsaVNFormRecipe_buildsBody(const vnformrecipe* r) { return r && WholeStatus(*r) == 0; }

StatusInt hsaVNFormRecipeList_getBrepList(const vnformrecipelist* list, vnbreplist** out, int features, int holes,
                                          int clip) {
  if (!list || !out || list->items.empty()) return HSA_ERROR;
  auto l = std::make_unique<vnbreplist>();
  for (const auto& r : list->items)
    if (AppendBody(r->Record(), r->origin, features != 0, holes != 0, clip != 0, *l, r.get()) != 0) return HSA_ERROR;
  *out = l.release();
  return 0;
}

StatusInt hsaVNFormRecipe_generateBaseBrep(const vnformrecipe* r, vnbreplist** out) {
  if (!r || !out) return HSA_ERROR;
  Face prof;
  DVec3d sweep;
  ArcBase arc;
  if (!BaseProfile(r->Record(), true, prof, sweep, &arc)) return HSA_ERROR;
  auto l = std::make_unique<vnbreplist>();
  auto b = std::make_unique<vnbrep>();
  b->type = 2;
  b->faces.push_back(std::move(prof));
  occt::ExactShape region;  // an arc recipe's base measures as its exact region
  if (!arc.loops.empty() && occt::PieceShape(arc.loops, 2, DVec3d{}, region) == 0) AttachMeasure(*b, region);
  l->breps.push_back(std::move(b));
  *out = l.release();
  return 0;
}

namespace {
// The range of the bodies with features, holes and clip planes, as that of their B-rep lists,
// taken from the cached bodies without copying them.
StatusInt BodiesRange(const std::vector<const vnformrecipe*>& recipes, DRange3d* range) {
  if (!range || recipes.empty()) return HSA_ERROR;
  DRange3d r = DRange3d::Empty();
  for (const vnformrecipe* recipe : recipes) {
    if (!recipe) return HSA_ERROR;
    auto body = BodyOf(*recipe, true, true, true);
    if (body->status != 0) return HSA_ERROR;
    r.Extend(body->range);
  }
  if (r.IsEmpty()) return HSA_ERROR;
  *range = r;
  return 0;
}
}  // namespace

StatusInt hsaVNFormRecipe_getRange(const vnformrecipe* r, DRange3d* range) { return BodiesRange({r}, range); }

StatusInt hsaVNFormRecipeList_getRange(const vnformrecipelist* list, DRange3d* range) {
  if (!list) return HSA_ERROR;
  std::vector<const vnformrecipe*> recipes;
  for (const auto& r : list->items) recipes.push_back(r.get());
  return BodiesRange(recipes, range);
}

StatusInt hsaVNFormRecipe_synchronize(vnformrecipe* r) {
  if (!r) return HSA_ERROR;
  if (WholeStatus(*r) != 0) return HSA_ERROR;
  hsa::framework::ClearBodyStale(r);
  return 0;
}

bool hsaVNFormRecipe_rayTestFaces(const vnformrecipe* r, const DPoint3d* origin, const DVec3d* direction, int* hits) {
  if (hits) *hits = 0;
  if (!r) return false;
  // The kept body is tested in place: the faces its B-rep list would copy, in their order.
  const auto body = BodyOf(*r, true, true, true);
  if (body->status != 0) return false;
  // The answer given last on this thread, by the body (held) and the ray's bits: openings of walls
  // of one type, each in its wall's frame, ask the same kept body the same ray one after another.
  struct LastRay {
    std::shared_ptr<const Body> body;
    DPoint3d origin;
    DVec3d direction;
    bool counted = false;  // hits counted, not the first hit alone
    bool hit = false;
    int hits = 0;
  };
  LastRay& last = ThreadScratch<LastRay>();
  const auto sameBits = [](const auto& a, const auto* b) { return b && std::memcmp(&a, b, sizeof a) == 0; };
  if (last.body == body && last.counted == (hits != nullptr) && sameBits(last.origin, origin) &&
      sameBits(last.direction, direction)) {
    if (hits) *hits = last.hits;
    return last.hit;
  }
  // Asked for each opening: the list of faces in room kept per thread.
  struct Breps {
    std::vector<const std::vector<Face>*> list;
  };
  std::vector<const std::vector<Face>*>& breps = ThreadScratch<Breps>().list;
  breps.clear();
  for (const auto& solid : body->solids) breps.push_back(&solid);
  const bool made = body->triangles.empty();
  // The body's range is that of its faces' outer loops, as the list's range would be.
  const bool hit = RayTestFaces(breps, body->range, origin, direction, hits, nullptr, &body->triangles);
  if (made && !body->triangles.empty()) {  // the cache holds what the body keeps since
    size_t bytes = 0;
    for (const FaceTriangles& t : body->triangles)
      bytes += sizeof t + t.triangles.capacity() * sizeof t.triangles[0] + t.ends.capacity() * sizeof t.ends[0];
    BodyGrew(*r, true, true, true, bytes);
  }
  if (origin && direction) last = {body, *origin, *direction, hits != nullptr, hit, hits ? *hits : 0};
  return hit;
}

StatusInt hsaVNCompoundForm_getBrepList(const vncompoundform* cf, vnbreplist** out, int features, int holes, int clip) {
  if (!cf || !out || !cf->j.contains("leaves") || !cf->j["leaves"].is_array() || cf->j["leaves"].empty())
    return HSA_ERROR;
  auto l = std::make_unique<vnbreplist>();
  for (const auto& leaf : cf->j["leaves"])
    if (AppendBody(leaf, cf->origin, features != 0, holes != 0, clip != 0, *l) != 0) return HSA_ERROR;
  *out = l.release();
  return 0;
}

StatusInt hsaVNBrepList_constructFromElmdscr(vnbreplist** out, const KCElementDescr* descr, void*) {
  if (!out || !descr) return HSA_ERROR;
  vnformrecipelist* recipes = nullptr;
  if (hsaVNFormRecipeList_constructFromElmdscr(&recipes, descr) == 0) {
    StatusInt s = hsaVNFormRecipeList_getBrepList(recipes, out);
    hsaVNFormRecipeList_free(&recipes);
    return s;
  }
  vncompoundformlist* cfs = nullptr;
  if (hsaVNCompoundFormList_constructFromElmdscr(&cfs, descr) == 0) {
    auto l = std::make_unique<vnbreplist>();
    StatusInt s = 0;
    for (int i = 0; s == 0 && hsaVNCompoundFormList_getCompoundForm(cfs, i); ++i) {
      vnbreplist* part = nullptr;
      s = hsaVNCompoundForm_getBrepList(hsaVNCompoundFormList_getCompoundForm(cfs, i), &part);
      if (s == 0) hsaVNBrepList_append(l.get(), &part);
    }
    hsaVNCompoundFormList_free(&cfs);
    if (s != 0 || l->breps.empty()) return HSA_ERROR;
    *out = l.release();
    return 0;
  }
  vnstaircaselist* stairs = nullptr;
  if (hsaVNStairCaseList_constructFromElmdscr(&stairs, descr) == 0) {
    StatusInt s = hsaVNStairCase_getBrepList(hsaVNStairCaseList_getStairCase(stairs, 0), out);
    hsaVNStairCaseList_free(&stairs);
    return s;
  }
  // A curtain wall's body: its panels and mullions.
  if (hsa::fw::Record(descr, "curtainWall"))
    return hsaVNCurtainWall_getBrepList(Corvane::PlxPlatform::ElementHandle(descr), out);
  // An ADF cell's body: the volumes it cuts from its host.
  if (hsa::fw::Record(descr, "adfCell")) {
    vnadfcelllist* cells = nullptr;
    if (hsaVNAdfCellList_constructFromElmdscr(&cells, descr) != 0) return HSA_ERROR;
    auto l = std::make_unique<vnbreplist>();
    for (int i = 0; const vnadfcell* cell = hsaVNAdfCellList_getAdfCell(cells, i); ++i) {
      vnbreplist* cut = nullptr;
      if (hsaVNAdfCell_getPerforationBrepList(cell, &cut) == 0) hsaVNBrepList_append(l.get(), &cut);
      hsaVNBrepList_free(&cut);
    }
    hsaVNAdfCellList_free(&cells);
    if (l->breps.empty()) return HSA_ERROR;
    *out = l.release();
    return 0;
  }
  vnspacelist* spaces = nullptr;
  if (hsaVNSpaceList_constructFromElmdscr(&spaces, descr) == 0) {
    // A space's shell: its footprint extruded by its height.
    auto l = std::make_unique<vnbreplist>();
    StatusInt s = 0;
    for (int i = 0; s == 0 && hsaVNSpaceList_getSpace(spaces, i); ++i) {
      const vnspace* sp = hsaVNSpaceList_getSpace(spaces, i);
      int n = 0;
      double h = 0;
      std::vector<DPoint3d> pts;
      hsaVNSpace_getFootprint(sp, nullptr, &n);  // asks for the count
      if (n < 3 || hsaVNSpace_getHeight(sp, &h) != 0 || !(h > 0)) {
        s = HSA_ERROR;
        break;
      }
      pts.resize(static_cast<size_t>(n));
      std::vector<Face> faces;
      if (hsaVNSpace_getFootprint(sp, pts.data(), &n) != 0 ||
          !Prism(Face{Loop(pts.begin(), pts.begin() + n), {}, 0}, DVec3d{0, 0, h}, faces)) {
        s = HSA_ERROR;
        break;
      }
      l->breps.push_back(SolidOf(std::move(faces)));
    }
    hsaVNSpaceList_free(&spaces);
    if (s != 0 || l->breps.empty()) return HSA_ERROR;
    *out = l.release();
    return 0;
  }
  if ((descr->el.elementClass & 0x0f) == 1) return HSA_ERROR;  // construction class: the "2" forms
  StatusInt s = PlainElementBody(descr, out);                  // curves, shapes, surfaces, solids, cones, meshes
  if (s == 0) ApplyPartMaterial(descr, *out);
  return s;
}

namespace hsa::geom {
void ApplyPartMaterial(const KCElementDescr* d, vnbreplist* list) {
  vnpartref* ref = nullptr;
  if (!list || hsaVNElmdscr_getPartRef(d, &ref) != 0) return;
  const std::wstring material = PartMaterial(ref->family, ref->part);
  hsaVNPartRef_free(&ref);
  if (!material.empty())
    for (auto& b : list->breps) hsaVNBrep_setRenderingMaterialName(b.get(), 0, material.c_str());
}
}  // namespace hsa::geom
