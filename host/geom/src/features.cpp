// Features of form recipes as geometry: tools as B-reps and back, swept tools, bodies with
// features applied, sweeps stretched through bodies and bases trimmed to -100016 tools.
#include <hsa/framework/forms.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/features.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include <hsa/core/internal/elements.h>
#include <hsa/core/internal/state.h>
#include <hsa/design/design.h>
#include <hsa/framework/bodycache.h>
#include <hsa/framework/internal/objects.h>
#include "src/brepimpl.h"
#include "src/clip2d.h"
#include "src/keptcache.h"
#include "src/recipebody.h"

using namespace hsa::geom;
using namespace hsa::geom::recipe;
using hsa::core::ojson;

namespace {

constexpr int kTrimType = -100016;

const ojson* ToolOf(const ojson& f) {
  static const std::string& tool = hsa::core::MemberName("tool");
  const ojson* t = hsa::fw::NamedMember(f, tool);
  return t && t->is_object() ? t : nullptr;
}

bool BoxOf(const ojson& tool, DRange3d& r) {
  auto b = tool.find("box");
  return b != tool.end() && b->is_object() && b->contains("low") && b->contains("high") &&
         hsa::core::ReadPoint((*b)["low"], r.low) && hsa::core::ReadPoint((*b)["high"], r.high) && !r.IsEmpty();
}

// Tool B-reps carry the symbology of the recipe the feature came from.
void TakeSymbology(const vnfeature* f, vnbreplist& l) {
  const hsa::fw::Origin* origin = f->HostOrigin();
  if (!origin) return;
  const auto& o = *origin;
  for (auto& b : l.breps) b->colour = o.colour, b->style = o.style, b->weight = o.weight, b->level = o.level;
}

DRange3d OperandRange(const occt::Operand& op) {
  DRange3d r = DRange3d::Empty();
  for (const auto& s : op) {
    if (s.prism) {
      for (const auto& p : s.profile.outer) {
        r.Extend(p);
        r.Extend(Add(p, s.sweep));
      }
    }
    for (const Face& f : s.faces) r.Extend(LoopRange(f.outer));
  }
  return r;
}

DRange3d SolidsRange(const occt::Polyhedra& solids) {
  DRange3d r = DRange3d::Empty();
  for (const auto& faces : solids)
    for (const Face& f : faces) r.Extend(LoopRange(f.outer));
  return r;
}

// Where a feature acts: the body given, else its recipe's body without features, else its own tool.
DRange3d WorkRange(const vnfeature* f, const vnbreplist* body) {
  if (body && !body->breps.empty()) return ListRange(*body);
  if (const auto& host = f->Host()) {
    auto b = BodyOf(*host, false, true, true);
    if (b->status == 0) return SolidsRange(b->solids);
  }
  DRange3d r = DRange3d::Empty();
  if (const ojson* t = ToolOf(f->J())) {
    Face prof;
    if (ToolProfile(*t, prof))
      r = LoopRange(prof.outer);
    else
      BoxOf(*t, r);
  }
  return r;
}

std::unique_ptr<vnbrep> SolidOfOperand(const occt::Solid& s) {
  if (!s.prism) return SolidOf(s.faces);
  std::vector<Face> faces;
  if (!Prism(s.profile, s.sweep, faces)) return nullptr;
  return SolidOf(std::move(faces));
}

bool ListOfOperand(const occt::Operand& op, vnbreplist& out) {
  for (const auto& s : op) {
    auto b = SolidOfOperand(s);
    if (!b) return false;
    out.breps.push_back(std::move(b));
  }
  return true;
}

// Faces turned to face along `n`, so that non-zero fill unites overlapping ones.
void FaceAlong(std::vector<Face>& faces, const DVec3d& n) {
  for (Face& f : faces)
    if (Dot(FaceAreaVector(f), n) < 0) {
      std::reverse(f.outer.begin(), f.outer.end());
      for (auto& h : f.holes) std::reverse(h.begin(), h.end());
    }
}

// A box tool as the prism it is, so that sheets can be cut like by any prism.
bool AsPrism(const occt::Solid& s, double tol, occt::Solid& prism) {
  if (s.prism) {
    prism = s;
    return true;
  }
  DRange3d r;
  if (!AlignedBox(s, Transform::Identity(), tol, r)) return false;
  prism.prism = true;
  prism.profile =
      Face{Loop{r.low, {r.high.x, r.low.y, r.low.z}, {r.high.x, r.high.y, r.low.z}, {r.low.x, r.high.y, r.low.z}}};
  prism.sweep = {0, 0, r.high.z - r.low.z};
  return true;
}

// Section of a prism by the plane (o, n): the part of the profile whose sweep crosses the plane,
// carried along the sweep into it. False when the sweep runs in the plane.
bool PrismSection(const occt::Solid& prism, const DPoint3d& o, const DVec3d& n, double tol, std::vector<Face>& out) {
  out.clear();
  const DVec3d& v = prism.sweep;
  const double nv = Dot(n, v);
  if (std::fabs(nv) <= 1e-9 * v.Magnitude()) return false;
  const DVec3d m = FaceNormal(prism.profile);
  if (m.Magnitude() == 0) return false;
  const DPoint3d p0 = prism.profile.outer.front();
  const double s0 = Dot(n, Sub(o, p0));  // t(p) = (s0 - n.(p - p0)) / nv
  const DVec3d nm = Scale(m, Dot(n, m));
  DVec3d u{n.x - nm.x, n.y - nm.y, n.z - nm.z};
  const double un = u.Normalize();
  std::vector<Face> part;
  if (un < 1e-12) {  // profile parallel to the plane: all of it or nothing
    const double t = s0 / nv;
    if (t < -tol / std::fabs(nv) || t > 1 + tol / std::fabs(nv)) return true;
    part.push_back(prism.profile);
  } else {
    // The strip 0 <= t <= 1 across the profile, as a rectangle in its plane.
    double a = s0 / un, b = (s0 - nv) / un;
    if (a > b) std::swap(a, b);
    a -= tol, b += tol;
    const DRange3d pr = LoopRange(prism.profile.outer);
    const double far = 2 * pr.DiagonalDistance() + std::fabs(a) + std::fabs(b) + 1;
    const DVec3d w = Cross(m, u);
    Face strip{Loop{Add(Add(p0, Scale(u, a)), Scale(w, -far)), Add(Add(p0, Scale(u, b)), Scale(w, -far)),
                    Add(Add(p0, Scale(u, b)), Scale(w, far)), Add(Add(p0, Scale(u, a)), Scale(w, far))}};
    if (!Clip2d({prism.profile}, {strip}, 1, false, PlaneFrame(p0, m), tol, part)) return false;
  }
  auto carry = [&](Loop& l) {
    for (auto& p : l) p = Add(p, Scale(v, (Dot(n, Sub(o, p))) / nv));
  };
  for (Face& f : part) {
    carry(f.outer);
    for (auto& h : f.holes) carry(h);
    out.push_back(std::move(f));
  }
  return true;
}

// Planar sheets with a tool applied in their own planes; false when the tool is no prism or box.
bool ApplyToSheet(const vnbrep& sheet, const occt::Operand& tool, int op, vnbreplist& out) {
  auto res = std::make_unique<vnbrep>(sheet);
  res->faces.clear();
  res->hasArc = false;
  const double tol = Tolerance(BrepRange(sheet), OperandRange(tool));
  for (const Face& f : sheet.faces) {
    const DVec3d n = FaceNormal(f);
    if (n.Magnitude() == 0) return false;
    std::vector<Face> section, part;
    for (const auto& s : tool) {
      occt::Solid prism;
      std::vector<Face> one;
      if (!AsPrism(s, tol, prism) || !PrismSection(prism, f.outer.front(), n, tol, one)) return false;
      section.insert(section.end(), one.begin(), one.end());
    }
    FaceAlong(section, n);
    if (!Clip2d({f}, section, op, false, PlaneFrame(f.outer.front(), n), tol, part)) return false;
    for (Face& g : part) {
      g.material = f.material;
      res->faces.push_back(std::move(g));
    }
  }
  if (!res->faces.empty()) out.breps.push_back(std::move(res));
  return true;
}

// Whether the solid is ruled from its exact shape (an arc recipe's body) and every face of it
// carries one material, as a recipe's body holds them.
bool RuledAsMade(const vnbrep& b) {
  return RuledChord(b) > 0 && !b.faces.empty() && std::all_of(b.faces.begin(), b.faces.end(), [&](const Face& f) {
           return f.material == b.faces.front().material;
         });
}

// Solids ruled from their exact shapes with one tool applied to those shapes, each result ruled
// within its solid's chord and carrying its material, as the recipe's body with that feature is
// made; their symbology the first solid's, as booleans give it. Cutting their polygons costs the
// kernel a face for each chord: a curved wall's opening took seconds. A tool that adds is united
// with the first solid and cut from the others: added to each (the layers of a curved wall it spans)
// it would stand in each, its volume counted once a solid, where the union holds it once.
StatusInt ApplyToRuled(const occt::Operand& tool, int op, const vnbreplist& solids, double tol, vnbreplist& out) {
  const vnbrep& first = *solids.breps.front();
  for (const auto& b : solids.breps) {
    Body cut;
    occt::ExactShape shape;
    const int own = op == 0 && b.get() != &first ? 2 : op;
    if (occt::EvaluateExact(b->exact, {occt::Step{own, tool}}, tol, shape) != 0 ||
        !AppendRuledSolids(shape, RuledChord(*b), cut))
      return HSA_ERROR;
    const std::wstring& material = b->faces.front().material;
    for (size_t i = 0; i < cut.solids.size(); ++i) {
      auto s = SolidOf(std::move(cut.solids[i]));
      AttachMeasure(*s, std::move(cut.exact[i]), std::move(cut.exactFaces[i]));
      s->ruledChord = cut.chord;
      for (Face& f : s->faces) f.material = material;
      s->colour = first.colour, s->style = first.style, s->weight = first.weight, s->level = first.level;
      out.breps.push_back(std::move(s));
    }
  }
  return 0;
}

// The bodies with one tool applied: solids through the kernel, planar sheets in their planes.
StatusInt ApplyTool(const occt::Operand& tool, int op, const vnbreplist& bodies, vnbreplist** out) {
  vnbreplist toolList, solids;
  auto l = std::make_unique<vnbreplist>();
  for (const auto& b : bodies.breps) {
    if (b->type == 1)
      solids.breps.push_back(std::make_unique<vnbrep>(*b));
    else if (b->type != 2 || !ApplyToSheet(*b, tool, op, *l))
      return HSA_ERROR;
  }
  if (!solids.breps.empty()) {
    if (!ListOfOperand(tool, toolList)) return HSA_ERROR;
    vnbreplist* res = nullptr;
    if (std::all_of(solids.breps.begin(), solids.breps.end(), [](const auto& b) { return RuledAsMade(*b); })) {
      res = NewList();
      if (ApplyToRuled(tool, op, solids, Tolerance(ListRange(solids), ListRange(toolList)), *res) != 0) {
        hsaVNBrepList_free(&res);
        return HSA_ERROR;
      }
    } else if (hsaVNBrepList_boolean(&res, &solids, &toolList, op) != 0) {
      return HSA_ERROR;
    }
    // Solids first, in the kernel's order, then the sheets.
    vnbreplist* sheets = l.release();
    hsaVNBrepList_append(res, &sheets);
    l.reset(res);
  }
  *out = l.release();
  return 0;
}

// A feature swept both ways far enough to pass through `r`; false when it has no profile tool.
bool SweepThrough(ojson& f, const DRange3d& r) {
  const ojson* t = ToolOf(f);
  Face prof;
  if (!t || !ToolProfile(*t, prof) || r.IsEmpty()) return false;
  const DVec3d m = FaceNormal(prof);
  DPoint3d dp{0, 0, 0};
  if (f.contains("direction")) hsa::core::ReadPoint(f["direction"], dp);
  DVec3d u{dp.x, dp.y, dp.z};
  if (u.Normalize() == 0) u = m;
  const double um = Dot(u, m);
  if (m.Magnitude() == 0 || std::fabs(um) < 1e-9) return false;  // a sweep in the profile's plane never passes
  DPoint3d corners[8];
  hsaVNPoint_getRangeCorners(&r, corners);
  double length = 0;
  for (const auto& c : corners) length = std::max(length, std::fabs(Dot(m, Sub(c, prof.outer.front())) / um));
  length += 1e-3 * r.DiagonalDistance();  // the ends stand clear of the body's faces, well past the tolerance
  const DVec3d d = Scale(u, length);
  f["sweep"] = 3;
  f["direction"] = ojson::array({d.x, d.y, d.z});
  return true;
}

// Whether a profile feature's own sweep passes through the solids along its direction, within a
// thousandth of their depth along it: a cut that stops inside them (a recess, a slice across a wall
// cut along its length) is no cut through them.
bool ReachesThrough(const ojson& f, const occt::Polyhedra& solids) {
  const ojson* t = ToolOf(f);
  Face prof;
  if (!t || !ToolProfile(*t, prof)) return false;
  const DVec3d m = FaceNormal(prof);
  DPoint3d dp{0, 0, 0};
  if (f.contains("direction")) hsa::core::ReadPoint(f["direction"], dp);
  DVec3d u{dp.x, dp.y, dp.z};
  const double length = u.Magnitude();
  // Without a direction of its own the tool goes along its normal as far as it takes.
  if (u.Normalize() == 0) return true;
  const double um = Dot(u, m);
  if (m.Magnitude() == 0 || std::fabs(um) < 1e-9) return false;
  double low = std::numeric_limits<double>::max(), high = -low;
  for (const auto& faces : solids)
    for (const Face& face : faces)
      for (const DPoint3d& p : face.outer) {
        const double along = Dot(m, Sub(p, prof.outer.front())) / um;
        low = std::min(low, along);
        high = std::max(high, along);
      }
  if (low > high) return false;
  const double tolerance = 1e-3 * (high - low);
  const double from = f.value("sweep", 2) == 3 ? -length : 0.0;
  return from <= low + tolerance && length >= high - tolerance;
}

// The tool seen along `n` on the plane (o, n): a profile carried along its direction, a box or
// element by the union of its faces' shadows.
bool ToolShadow(const ojson& f, const DPoint3d& o, const DVec3d& n, double tol, std::vector<Face>& out) {
  const ojson* t = ToolOf(f);
  if (!t) return false;
  std::vector<Face> faces;
  DVec3d along = n;
  Face prof;
  DRange3d box;
  if (ToolProfile(*t, prof)) {
    DPoint3d dp{0, 0, 0};
    if (f.contains("direction")) hsa::core::ReadPoint(f["direction"], dp);
    along = {dp.x, dp.y, dp.z};
    if (along.Normalize() == 0) along = FaceNormal(prof);
    faces.push_back(std::move(prof));
  } else if (BoxOf(*t, box)) {
    faces = BoxFaces(box);
  } else {
    vnbreplist* bodies = nullptr;
    if (!ElementTool(*t, &bodies)) return false;
    for (const auto& b : bodies->breps) faces.insert(faces.end(), b->faces.begin(), b->faces.end());
    hsaVNBrepList_free(&bodies);
  }
  const double na = Dot(n, along);
  if (std::fabs(na) < 1e-9) return false;
  auto carry = [&](Loop& l) {
    for (auto& p : l) p = Add(p, Scale(along, Dot(n, Sub(o, p)) / na));
  };
  for (Face& g : faces) {
    carry(g.outer);
    for (auto& h : g.holes) carry(h);
  }
  // Faces seen edge-on fall to nothing; the rest united.
  FaceAlong(faces, n);
  return Clip2d(faces, {}, 0, false, PlaneFrame(o, n), tol, out);
}

// The base outline of a recipe clipped by the tools of its features of `typeId` (not suppressed).
StatusInt ClippedBase(const ojson& rec, int typeId, std::vector<Face>& out, bool& clipped) {
  Face prof;
  DVec3d sweep;
  clipped = false;
  if (!BaseProfile(rec, true, prof, sweep)) return HSA_ERROR;
  const DVec3d n = FaceNormal(prof);
  if (n.Magnitude() == 0) return HSA_ERROR;
  const DPoint3d o = prof.outer.front();
  const Transform frame = PlaneFrame(o, n);
  const double tol = Tolerance(LoopRange(prof.outer));
  out = {prof};
  if (!rec.contains("features") || !rec["features"].is_array()) return 0;
  for (const auto& f : rec["features"]) {
    if (!f.is_object() || f.value("typeId", 0) != typeId || f.value("suppressed", false)) continue;
    std::vector<Face> shadow, res;
    if (!ToolShadow(f, o, n, tol, shadow) || !Clip2d(out, shadow, 1, false, frame, tol, res) || res.empty())
      return HSA_ERROR;
    out = std::move(res);
    clipped = true;
  }
  return 0;
}

// A recipe's clipped base, kept by its record's content and the feature type: the export trims a
// wall's base and then asks the clipped base of the trimmed recipe, which is the same when nothing
// trimmed it, and walls of one type in their own frames have the same base.
struct KeptBase {
  StatusInt status = HSA_ERROR;
  std::vector<Face> faces;
  bool clipped = false;
};
std::mutex g_basesMutex;
// Shared: the trim reads a kept base in place (most bases are not clipped: nothing to copy).
KeptCache<std::shared_ptr<const KeptBase>> g_bases(size_t{64} << 10);  // the next question is what is asked again

void DropBases() {
  std::lock_guard<std::mutex> lock(g_basesMutex);
  g_bases.Clear();
}

[[maybe_unused]] const bool g_basesRegistered = [] {
  hsa::core::RegisterResetHook(&DropBases);
  hsa::framework::RegisterBodyCacheClearer(&DropBases);
  return true;
}();

std::shared_ptr<const KeptBase> KeptClippedBase(const vnformrecipe& r, int typeId) {
  // Room for the key, and the key of the base asked last on this thread with that base, kept
  // until the caches are cleared: a wall's trim and its clipped base ask it in turn, and walls of
  // one type in their own frames have the same record.
  struct Kept {
    std::string key, lastKey;
    uint64_t clearings = 0;
    std::shared_ptr<const KeptBase> last;
  };
  Kept& kept = ThreadScratch<Kept>();
  std::string& key = kept.key;
  key = RecordKey(r);
  key.append(reinterpret_cast<const char*>(&typeId), sizeof typeId);
  const uint64_t clearings = CacheClearings();
  if (kept.last && kept.clearings == clearings && kept.lastKey == key) return kept.last;
  const size_t hash = g_bases.HashOf(RecordKeyHash(r), std::string_view(key).substr(r.key.value.size()));
  std::shared_ptr<const KeptBase> base;
  {
    std::lock_guard<std::mutex> lock(g_basesMutex);
    if (const auto* found = g_bases.Find(key, hash)) base = *found;
  }
  std::string own = key;  // the tools of element features are bodies, which may ask again
  if (!base) {
    auto computed = std::make_shared<KeptBase>();
    computed->status = ClippedBase(r.Record(), typeId, computed->faces, computed->clipped);
    const size_t bytes = sizeof(KeptBase) + FacesBytes(computed->faces);
    base = std::move(computed);
    std::lock_guard<std::mutex> lock(g_basesMutex);
    if (!g_bases.Find(own, hash)) g_bases.Insert(own, hash, base, bytes);
  }
  kept.lastKey = std::move(own);
  kept.clearings = clearings;
  kept.last = base;
  return base;
}

// A linear recipe's base line cut down to the extent of its clipped base along the line.
bool TrimBaseLine(ojson& rec, const std::vector<Face>& faces) {
  ojson& base = rec["base"];
  DPoint3d a, b;
  if (!hsa::core::ReadPoint(base["start"], a) || !hsa::core::ReadPoint(base["end"], b)) return false;
  DVec3d x = Sub(b, a);
  const double len = x.Normalize();
  double lo = len, hi = 0;
  for (const Face& f : faces)
    for (const auto& p : f.outer) {
      const double s = std::clamp(Dot(x, Sub(p, a)), 0.0, len);
      lo = std::min(lo, s), hi = std::max(hi, s);
    }
  if (!(hi > lo) || (lo <= 0 && hi >= len)) return false;
  base["start"] = hsa::core::PointJson(Add(a, Scale(x, lo)));
  base["end"] = hsa::core::PointJson(Add(a, Scale(x, hi)));
  return true;
}

ojson LoopJson(const Loop& l) {
  ojson a = ojson::array();
  for (const auto& p : l) a.push_back(hsa::core::PointJson(p));
  return a;
}

// Polygonal sheets or solids as a mesh element (faces with holes in triangles).
bool MeshTool(const vnbreplist& l, ojson& out) {
  std::map<std::tuple<double, double, double>, size_t> index;
  ojson verts = ojson::array(), faces = ojson::array();
  const double tol = Tolerance(ListRange(l));
  auto vertex = [&](const DPoint3d& p) {
    auto [it, added] = index.emplace(std::make_tuple(p.x, p.y, p.z), index.size());
    if (added) verts.push_back(hsa::core::PointJson(p));
    return it->second;
  };
  for (const auto& b : l.breps)
    for (const Face& f : b->faces) {
      std::vector<Loop> loops;
      if (f.holes.empty()) {
        loops.push_back(f.outer);
      } else {
        std::vector<std::array<DPoint3d, 3>> tris;
        if (!Triangulate(f, tris, tol)) return false;
        for (const auto& t : tris) loops.push_back(Loop{t[0], t[1], t[2]});
      }
      for (const Loop& loop : loops) {
        if (loop.size() < 3) return false;
        ojson ids = ojson::array();
        for (const auto& p : loop) ids.push_back(vertex(p));
        faces.push_back(std::move(ids));
      }
    }
  if (faces.empty()) return false;
  KCElementDescr* d = hsa::core::NewDescr(105);
  const vnbrep& first = *l.breps.front();
  d->el.level = first.level;
  d->el.colour = static_cast<uint8_t>(first.colour);
  d->el.style = static_cast<int8_t>(first.style);
  d->el.weight = static_cast<uint8_t>(first.weight);
  d->el.properties = HSA_PROP_GRAPHIC;
  hsa::core::Data(d)["vertices"] = std::move(verts);
  hsa::core::Data(d)["faces"] = std::move(faces);
  out = hsa::core::ElementToJson(d);
  hsa::core::FreeChain(d);
  return true;
}

bool PlanarFace(const Face& f, double tol) {
  const DVec3d n = FaceNormal(f);
  if (n.Magnitude() == 0) return false;
  auto flat = [&](const Loop& l) {
    return std::all_of(l.begin(), l.end(),
                       [&](const DPoint3d& p) { return std::fabs(Dot(n, Sub(p, f.outer[0]))) <= tol; });
  };
  return flat(f.outer) && std::all_of(f.holes.begin(), f.holes.end(), flat);
}

// A profile sheet's frame: the profile's plane at its first point; false for a profile without area.
bool ProfileFrame(const Face& prof, Transform& frame) {
  const DVec3d n = FaceNormal(prof);
  if (n.Magnitude() == 0) return false;
  frame = PlaneFrame(prof.outer.front(), n);
  return true;
}

bool PlaceProfileSheet(vnbrep& b) {
  if (!ProfileFrame(b.faces.front(), b.placement)) return false;
  b.hasPlacement = true;
  return true;
}

// Makes `b` the sheet of `prof` placed in its frame (ProfileFrame): what `b` held is dropped, the
// room of its face list serves again.
void MakeProfileSheet(vnbrep& b, Face prof, const Transform& frame) {
  std::vector<Face> faces = std::move(b.faces);
  b = vnbrep{};
  faces.clear();
  faces.push_back(std::move(prof));
  b.type = 2;
  b.faces = std::move(faces);
  b.hasPlacement = true;
  b.placement = frame;
}

// A profile tool: one planar sheet placed in the profile's plane frame.
StatusInt ProfileTool(const vnfeature* f, Face prof, vnbreplist** out) {
  Transform frame;
  if (!ProfileFrame(prof, frame)) return HSA_ERROR;
  auto l = std::make_unique<vnbreplist>();
  l->breps.push_back(std::make_unique<vnbrep>());
  MakeProfileSheet(*l->breps.front(), std::move(prof), frame);
  TakeSymbology(f, *l);
  *out = l.release();
  return 0;
}

// The tool of `f` from its tool record `t` (the feature's own or a moved copy of it).
StatusInt ToolGeom(const vnfeature* f, const ojson& t, vnbreplist** out) {
  Face prof;
  DRange3d box;
  if (ToolProfile(t, prof)) return ProfileTool(f, std::move(prof), out);
  if (BoxOf(t, box)) {
    auto l = std::make_unique<vnbreplist>();
    l->breps.push_back(SolidOf(BoxFaces(box)));
    TakeSymbology(f, *l);
    *out = l.release();
    return 0;
  }
  vnbreplist* bodies = nullptr;
  if (!ElementTool(t, &bodies)) return HSA_ERROR;
  *out = bodies;  // the element's own symbology and part material
  return 0;
}

// The profile ToolProfile read from `tool`, moved by `t` as TransformRecord moves the record: a
// point of three numbers moves, one of two stays.
void MoveToolProfile(const ojson& tool, const Transform& t, Face& prof) {
  const auto move = [&t](const ojson& j, Loop& l) {
    for (size_t i = 0; i < l.size(); ++i) hsa::fw::TransformRecordPoint(j[i], l[i], t);
  };
  move(*hsa::fw::NamedMember(tool, hsa::fw::RKeys().profile), prof.outer);
  if (prof.holes.empty()) return;
  size_t kept = 0;  // the holes ToolProfile kept, in their order
  Loop read;
  for (const auto& hj : *hsa::fw::NamedMember(tool, hsa::fw::RKeys().holes))
    if (kept < prof.holes.size() && hsa::core::ReadPoints(hj, read) && read.size() >= 3) move(hj, prof.holes[kept++]);
}

// The tool's profile as TransformRecord leaves it moved by `t`; false without profile or with a
// box, whose move rewrites the whole tool.
bool MovedToolProfile(const ojson& tool, const Transform& t, Face& prof) {
  if (hsa::fw::NamedMember(tool, hsa::fw::RKeys().box) || !ToolProfile(tool, prof)) return false;
  MoveToolProfile(tool, t, prof);
  return true;
}

}  // namespace

StatusInt hsaVNFeature_getToolGeom(const vnfeature* f, vnbreplist** out) {
  if (!f || !out) return HSA_ERROR;
  const ojson* t = ToolOf(f->J());
  return t ? ToolGeom(f, *t, out) : HSA_ERROR;
}

StatusInt hsaVNFeature_fillToolGeom(const vnfeature* f, vnbreplist** list) {
  if (!f || !list) return HSA_ERROR;
  const ojson* t = ToolOf(f->J());
  if (!t) return HSA_ERROR;
  Face prof;
  Transform frame;
  vnbrep* sheet = *list && (*list)->breps.size() == 1 ? (*list)->breps.front().get() : nullptr;
  if (sheet && ToolProfile(*t, prof)) {
    if (!ProfileFrame(prof, frame)) return HSA_ERROR;
    MakeProfileSheet(*sheet, std::move(prof), frame);  // the sheet ProfileTool makes, in this B-rep
    TakeSymbology(f, **list);
    return 0;
  }
  vnbreplist* read = nullptr;
  if (const StatusInt status = ToolGeom(f, *t, &read); status != 0) return status;
  hsaVNBrepList_free(list);
  *list = read;
  return 0;
}

StatusInt hsaVNFeature_getToolGeomMoved(const vnfeature* f, const Transform* t, vnbreplist** out) {
  if (!f || !t || !out) return HSA_ERROR;
  const ojson* tool = ToolOf(f->J());
  if (!tool) return HSA_ERROR;
  Face prof;
  if (MovedToolProfile(*tool, *t, prof)) return ProfileTool(f, std::move(prof), out);
  // Any other tool: its record copied and moved as in the whole feature.
  ojson moved = *tool;
  hsa::fw::TransformRecordMember(moved, *t, "tool");
  return moved.is_object() ? ToolGeom(f, moved, out) : HSA_ERROR;
}

StatusInt hsaVNFeature_moveToolGeom(const vnfeature* f, const Transform* t, vnbreplist* tool) {
  if (!f || !t || !tool) return HSA_ERROR;
  const ojson* record = ToolOf(f->J());
  if (!record) return HSA_ERROR;
  // A profile's sheet as the read made it: its points move where they are, its frame is made again.
  const ojson* profile = hsa::fw::NamedMember(*record, hsa::fw::RKeys().profile);
  vnbrep* sheet = tool->breps.size() == 1 ? tool->breps.front().get() : nullptr;
  if (profile && profile->is_array() && !hsa::fw::NamedMember(*record, hsa::fw::RKeys().box) && sheet &&
      sheet->type == 2 && sheet->hasPlacement && sheet->faces.size() == 1 && profile->size() >= 3 &&
      sheet->faces.front().outer.size() == profile->size()) {
    MoveToolProfile(*record, *t, sheet->faces.front());
    return PlaceProfileSheet(*sheet) ? 0 : HSA_ERROR;
  }
  vnbreplist* moved = nullptr;
  const StatusInt status = hsaVNFeature_getToolGeomMoved(f, t, &moved);
  if (moved) std::swap(tool->breps, moved->breps);
  hsaVNBrepList_free(&moved);
  return status;
}

StatusInt hsaVNFeature_setToolGeom(vnfeature* f, const vnbreplist* tool) {
  if (!f || !tool || tool->breps.empty()) return HSA_ERROR;
  const int type = hsaVNBrepList_getType(tool);
  const double tol = Tolerance(ListRange(*tool));
  const vnbrep& b = *tool->breps.front();
  ojson t;
  DRange3d box;
  if (tool->breps.size() == 1 && type == 2 && b.faces.size() == 1 && PlanarFace(b.faces[0], tol)) {
    t["profile"] = LoopJson(b.faces[0].outer);
    if (!b.faces[0].holes.empty()) {
      t["holes"] = ojson::array();
      for (const Loop& h : b.faces[0].holes) t["holes"].push_back(LoopJson(h));
    }
  } else if (tool->breps.size() == 1 && type == 1 &&
             AlignedBox(occt::Solid{false, b.faces, {}, {}, {}}, Transform::Identity(), tol, box)) {
    t["box"] = ojson{{"low", hsa::core::PointJson(box.low)}, {"high", hsa::core::PointJson(box.high)}};
  } else {
    ojson el;
    if ((type != 1 && type != 2) || !MeshTool(*tool, el)) return HSA_ERROR;
    t["element"] = std::move(el);
  }
  f->Edit()["tool"] = std::move(t);
  if (const auto& host = f->Host()) {  // the recipe copy the feature carries must be recomputed
    auto h = std::make_shared<vnformrecipe>(*host);
    hsa::fw::MarkStale(h.get());
    f->SetHost(std::move(h));
  }
  return 0;
}

StatusInt hsaVNFeature_getToolGeometry(const vnfeature* f, const vnbreplist* body, vnbreplist** out) {
  if (!f || !out) return HSA_ERROR;
  occt::Operand tool;
  if (!FeatureOperand(f->J(), WorkRange(f, body), tool)) return HSA_ERROR;
  auto l = std::make_unique<vnbreplist>();
  if (!body) {
    if (!ListOfOperand(tool, *l)) return HSA_ERROR;
  } else {
    // Only the part inside the body's range matters to the caller.
    const DRange3d range = ListRange(*body);
    if (range.IsEmpty()) return HSA_ERROR;
    const double tol = Tolerance(range, OperandRange(tool));
    DRange3d r;
    if (tool.size() == 1 && AlignedBox(tool[0], Transform::Identity(), tol, r)) {
      const DRange3d both{
          {std::max(r.low.x, range.low.x), std::max(r.low.y, range.low.y), std::max(r.low.z, range.low.z)},
          {std::min(r.high.x, range.high.x), std::min(r.high.y, range.high.y), std::min(r.high.z, range.high.z)}};
      if (both.high.x - both.low.x > tol && both.high.y - both.low.y > tol && both.high.z - both.low.z > tol)
        l->breps.push_back(SolidOf(BoxFaces(both)));
    } else {
      occt::Polyhedra res;
      if (occt::Evaluate(tool, {occt::Step{1, {occt::Solid{false, BoxFaces(range), {}, {}, {}}}}}, tol, res) != 0)
        return HSA_ERROR;
      for (auto& faces : res) l->breps.push_back(SolidOf(std::move(faces)));
    }
  }
  TakeSymbology(f, *l);
  *out = l.release();
  return 0;
}

StatusInt hsaVNFeature_getClosestResult(const vnfeature* f, const vnbreplist* body, vnbreplist** out) {
  if (!f || !out) return HSA_ERROR;
  vnbreplist* gross = nullptr;
  if (!body) {
    if (!f->Host() || hsaVNFormRecipe_getBrepList(f->Host().get(), &gross, 0, 1, 1) != 0) return HSA_ERROR;
    body = gross;
  }
  occt::Operand tool;
  StatusInt s = HSA_ERROR;
  if (body->breps.empty())
    s = hsaVNBrepList_duplicate(out, body);
  else if (FeatureOperand(f->J(), ListRange(*body), tool))
    s = ApplyTool(tool, FeatureOp(f->J()), *body, out);
  hsaVNBrepList_free(&gross);
  return s;
}

StatusInt hsaVNFeature_getRange(const vnfeature* f, DRange3d* range) {
  if (!f || !range) return HSA_ERROR;
  occt::Operand tool;
  if (!FeatureOperand(f->J(), WorkRange(f, nullptr), tool)) return HSA_ERROR;
  DRange3d r = OperandRange(tool);
  if (r.IsEmpty()) return HSA_ERROR;
  *range = r;
  return 0;
}

bool hsaVNFeature_isSameSweptTool(const vnfeature* a, const vnfeature* b) {
  if (!a || !b) return false;
  const hsa::fw::RecipeKeys& k = hsa::fw::RKeys();
  // What FeatureOperand reads of a record.
  for (const std::string* name : {&k.tool, &k.direction, &k.sweep, &k.infinite, &k.clipPlane, &k.plane}) {
    const ojson* x = hsa::fw::NamedMember(a->J(), *name);
    const ojson* y = hsa::fw::NamedMember(b->J(), *name);
    if (!x != !y || (x && !hsa::fw::SameJson(*x, *y))) return false;
  }
  return true;
}

StatusInt hsaVNFeatureList_apply(const vnfeaturelist* features, const vnbreplist* bodies, vnbreplist** out) {
  if (!features || !bodies || !out) return HSA_ERROR;
  const DRange3d range = ListRange(*bodies);
  vnbreplist* current = nullptr;
  if (hsaVNBrepList_duplicate(&current, bodies) != 0) return HSA_ERROR;
  for (const auto& f : features->items) {
    if (current->breps.empty()) break;  // nothing left to act on
    occt::Operand tool;
    if (f->J().value("suppressed", false) || !FeatureOperand(f->J(), range, tool)) continue;  // as recipe bodies do
    vnbreplist* next = nullptr;
    const StatusInt s = ApplyTool(tool, FeatureOp(f->J()), *current, &next);
    hsaVNBrepList_free(&current);
    if (s != 0) return HSA_ERROR;
    current = next;
  }
  *out = current;
  return 0;
}

StatusInt hsaVNFeatureList_adjustSweepToRange(vnfeaturelist* features, int typeId, const DRange3d* range) {
  if (!features || !range || range->IsEmpty()) return HSA_ERROR;
  for (auto& f : features->items)
    if (f->J().value("typeId", 0) == typeId) SweepThrough(f->Edit(), *range);  // boxes and elements stay as they are
  return 0;
}

namespace {
// Sweeps the recipe's openings and recesses through the range; with `reaching`, only those whose own
// sweep reaches through those solids.
StatusInt AdjustCutSweepsThrough(vnformrecipe& r, const DRange3d& range, const occt::Polyhedra* reaching) {
  if (!r.Record().contains("features") || !r.Record()["features"].is_array()) return 0;
  bool changed = false;
  for (auto& f : r.Edit()["features"]) {
    // Openings and recesses only: clips and the base trim keep their one-sided sweeps.
    if (!f.is_object() || FeatureOp(f) != 2 || IsCutType(f.value("typeId", 0)) || f.value("clipPlane", false) ||
        f.value("infinite", false) || (reaching && !ReachesThrough(f, *reaching)))
      continue;
    changed = SweepThrough(f, range) || changed;
  }
  if (changed) hsa::fw::MarkStale(&r);
  return 0;
}

// The same through the recipe's own body.
StatusInt AdjustCutSweeps(vnformrecipe& r, const occt::Polyhedra* reaching) {
  if (!r.Record().contains("features") || !r.Record()["features"].is_array()) return 0;
  auto gross = BodyOf(r, false, true, true);
  if (gross->status != 0) return HSA_ERROR;
  return AdjustCutSweepsThrough(r, SolidsRange(gross->solids), reaching);
}
}  // namespace

StatusInt hsaVNFormRecipe_adjustCutSweeps(vnformrecipe* r, bool reachingOnly) {
  if (!r) return HSA_ERROR;
  if (!reachingOnly) return AdjustCutSweeps(*r, nullptr);
  auto gross = BodyOf(*r, false, true, true);
  if (gross->status != 0) return HSA_ERROR;
  return AdjustCutSweeps(*r, &gross->solids);
}

StatusInt hsaVNFormRecipe_adjustCutSweepsReaching(vnformrecipe* r, const vnformrecipe* before) {
  if (!r || !before) return HSA_ERROR;
  auto gross = BodyOf(*before, false, true, true);
  if (gross->status != 0) return HSA_ERROR;
  return AdjustCutSweeps(*r, &gross->solids);
}

StatusInt hsaVNFormRecipeList_adjustCutSweeps(vnformrecipelist* list, bool reachingOnly) {
  if (!list) return HSA_ERROR;
  occt::Polyhedra all;
  DRange3d range = DRange3d::Empty();
  for (const auto& r : list->items) {
    auto gross = BodyOf(*r, false, true, true);
    if (gross->status != 0) return HSA_ERROR;
    range.Extend(SolidsRange(gross->solids));
    all.insert(all.end(), gross->solids.begin(), gross->solids.end());
  }
  for (auto& r : list->items)
    if (AdjustCutSweepsThrough(*r, range, reachingOnly ? &all : nullptr) != 0) return HSA_ERROR;
  return 0;
}

StatusInt hsaVNFormRecipeList_trimBaseToFeatures(vnformrecipelist* list, int typeId) {
  if (!list) return HSA_ERROR;
  StatusInt status = 0;
  for (auto& r : list->items) {
    const std::string kind = r->Record().value("kind", std::string("free"));
    if (kind != "linear" && kind != "slab" && kind != "extrusion") continue;  // bases this host can trim
    const auto kept = KeptClippedBase(*r, typeId);
    if (kept->status != 0) {
      status = HSA_ERROR;
      continue;
    }
    if (!kept->clipped) continue;
    const std::vector<Face>& faces = kept->faces;  // held while the record is written
    bool changed = false;
    if (kind == "linear") {
      changed = TrimBaseLine(r->Edit(), faces);
    } else if (faces.size() == 1) {
      ojson& base = r->Edit()["base"];
      base[kind == "slab" ? "outline" : "profile"] = LoopJson(faces[0].outer);
      base.erase("holes");
      if (!faces[0].holes.empty()) {
        base["holes"] = ojson::array();
        for (const Loop& h : faces[0].holes) base["holes"].push_back(LoopJson(h));
      }
      changed = true;
    } else {
      status = HSA_ERROR;  // an outline in pieces has no single base
    }
    if (changed) hsa::fw::MarkStale(r.get());
  }
  return status;
}

StatusInt hsaVNFormRecipe_generateBaseBrepClipped(const vnformrecipe* r, int, vnbreplist** out) {
  if (!r || !out) return HSA_ERROR;
  const auto base = KeptClippedBase(*r, kTrimType);
  if (base->status != 0) return HSA_ERROR;
  auto b = std::make_unique<vnbrep>();
  b->type = 2;
  b->faces = base->faces;
  auto l = std::make_unique<vnbreplist>();
  l->breps.push_back(std::move(b));
  *out = l.release();
  return 0;
}
