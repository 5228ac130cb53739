// Quantity records measured on the computed bodies of form recipes.
#include <hsa/framework/forms.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/quantities.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <hsa/core/internal/state.h>
#include <hsa/framework/bodycache.h>

#include <hsa/framework/internal/objects.h>
#include "occt/kernel.h"
#include "src/brepimpl.h"
#include "src/keptcache.h"
#include "src/recipebody.h"

namespace {

using hsa::geom::Dot;

struct BodyMeasure {
  double volume = 0, left = 0, right = 0, top = 0, base = 0;
};

DVec3d Column(const Transform& t, int c) { return DVec3d{t.form3d[0][c], t.form3d[1][c], t.form3d[2][c]}; }

struct Frame {
  DPoint3d origin;
  DVec3d y, z;
  bool sides = false;          // linear recipes: left and right planes known
  double right = 0, left = 0;  // offsets of the side planes along y
};

// A face as the side, top and base areas select it: its area, its normal along y and z, its
// height along z and its offset along y from the frame's origin.
struct FaceAt {
  double area, ny, nz, h, across;
};

// The faces of one B-rep; `exactAreas` by exact face number (`exactFaces`) when it has them.
void AddFaces(const std::vector<hsa::geom::Face>& faces, const std::vector<double>& exactAreas,
              const std::vector<int>& exactFaces, const Frame& fr, std::vector<FaceAt>& out) {
  for (size_t i = 0; i < faces.size(); ++i) {
    const hsa::geom::Face& f = faces[i];
    DVec3d normal;
    const DVec3d areaVector = hsa::geom::FaceAreaVector(f, normal);
    if (normal.Magnitude() == 0 || f.outer.empty()) continue;
    double a = areaVector.Magnitude();
    // A planar exact face is one polygon: its exact area.
    if (!exactAreas.empty()) {
      const double exact = exactAreas[static_cast<size_t>(exactFaces[i] - 1)];
      if (exact >= 0) a = exact;
    }
    const DVec3d rel = hsa::geom::Sub(f.outer[0], fr.origin);
    out.push_back({a, Dot(normal, fr.y), Dot(normal, fr.z), Dot(rel, fr.z), Dot(rel, fr.y)});
  }
}

// The areas of the faces lying in the side planes (left facing +y, right facing -y; the back of a
// niche is no side face) and of the faces facing z at the extreme heights (top, base) of a body
// whose range is `range`. `cosTol` is how far a face's normal may turn from the axis.
StatusInt Areas(const std::vector<FaceAt>& faces, const DRange3d& range, const Frame& fr, double cosTol,
                BodyMeasure& m) {
  if (range.IsEmpty()) return HSA_ERROR;  // as hsaVNBrepList_getRange answers
  // Top and base heights from the faces: a range box overshoots when z is not a world axis.
  double low = HUGE_VAL, high = -HUGE_VAL;
  for (const FaceAt& f : faces) {
    if (f.nz > 1 - cosTol) high = std::max(high, f.h);
    if (f.nz < -(1 - cosTol)) low = std::min(low, f.h);
  }
  const double span = std::max({range.high.x - range.low.x, range.high.y - range.low.y, range.high.z - range.low.z});
  const double tol = std::max(1e-9, span * 1e-6);
  for (const FaceAt& f : faces) {
    if (fr.sides && f.ny > 1 - cosTol && std::fabs(f.across - fr.left) <= tol) m.left += f.area;
    if (fr.sides && f.ny < -(1 - cosTol) && std::fabs(f.across - fr.right) <= tol) m.right += f.area;
    if (f.nz > 1 - cosTol && std::fabs(f.h - high) <= tol) m.top += f.area;
    if (f.nz < -(1 - cosTol) && std::fabs(f.h - low) <= tol) m.base += f.area;
  }
  return HSA_SUCCESS;
}

// Volume and areas of a B-rep list. Bodies measured by an exact shape (arcs) take its volume and
// the exact areas of its planar faces.
StatusInt Measure(const vnbreplist* body, const Frame& fr, double cosTol, BodyMeasure& m) {
  double area = 0;
  DRange3d range;  // the list's range, taken while the mass properties measure it
  if (hsa::geom::MassProperties(body, &m.volume, &area, nullptr, &range) != HSA_SUCCESS) return HSA_ERROR;
  std::vector<FaceAt> faces;
  for (const auto& b : body->breps) {
    if (hsa::geom::ExactOf(*b)) return HSA_ERROR;  // exact B-reps have no polygons to measure
    std::vector<double> exactAreas;
    const hsa::geom::occt::Exact* e = hsa::geom::MeasureOf(*b);
    if (e && (b->exactFaces.empty() || hsa::geom::occt::PlanarFaceAreas(*e, exactAreas) != 0)) exactAreas.clear();
    AddFaces(b->faces, exactAreas, b->exactFaces, fr, faces);
  }
  return Areas(faces, range, fr, cosTol, m);
}

// The same of a kept body of polygons alone, measured where it is kept: its B-rep list would be
// these solids, each a polygonal B-rep without an exact shape. `statusOnly`: the answer alone.
StatusInt MeasureKept(const hsa::geom::recipe::Body& body, const Frame& fr, double cosTol, BodyMeasure& m,
                      bool statusOnly) {
  DRange3d range;
  if (body.status != 0 ||
      hsa::geom::SolidsVolume(body.solids, statusOnly ? nullptr : &m.volume, range, &body.range) != HSA_SUCCESS)
    return HSA_ERROR;
  std::vector<FaceAt> faces;
  if (statusOnly) return Areas(faces, range, fr, cosTol, m);  // no faces: whether the range is empty
  size_t count = 0;
  for (const auto& solid : body.solids) count += solid.size();
  faces.reserve(count);
  for (const auto& solid : body.solids) AddFaces(solid, {}, {}, fr, faces);
  return Areas(faces, range, fr, cosTol, m);
}

// The recipe's local frame and, for linear recipes, its side planes.
StatusInt FrameOf(const vnformrecipe* r, Frame& fr, double& width) {
  Transform local = Transform::Identity();
  fr.sides = hsaVNFormRecipe_isLinearRecipe(r) && hsaVNFormRecipe_getLocalCoords(r, &local) == HSA_SUCCESS;
  if (!fr.sides) hsaVNFormRecipe_getLocalCoords(r, &local);
  fr.origin = DPoint3d{local.form3d[0][3], local.form3d[1][3], local.form3d[2][3]};
  fr.y = Column(local, 1);
  fr.z = Column(local, 2);
  if (std::fabs(Dot(fr.z, fr.z) - 1) > 1e-9 || std::fabs(Dot(fr.y, fr.y) - 1) > 1e-9) return HSA_ERROR;
  width = 0;
  if (hsaVNFormRecipe_getThickness(r, &width) != HSA_SUCCESS) width = 0;
  if (fr.sides) {
    // The side planes as the body is built: offset type 1 -t, 2 -t/2, else 0, plus the base offset.
    double type = 3, base = 0;
    try {
      type = hsa::fw::MemberOr(r->Record(), hsa::fw::RKeys().offsetType, 3.0);
      base = hsa::fw::MemberOr(r->Record(), hsa::fw::RKeys().baseOffset, 0.0);
    } catch (...) {
      return HSA_ERROR;
    }
    fr.right = (type == 1 ? -width : type == 2 ? -width / 2 : 0) + base;
    fr.left = fr.right + width;
  }
  return HSA_SUCCESS;
}

// The frame a recipe's bodies are measured in, worked out when one of them is measured first. It
// is made of the record's fields other than its features, and a body's measure is kept only after
// the frame of a record with those fields was worked out: a kept measure needs no frame, and a
// record without a frame has no measure kept.
class FrameAt {
 public:
  explicit FrameAt(const vnformrecipe* r) : r_(r) {}
  explicit FrameAt(const Frame& fr) : fr_(fr), state_(State::kKnown) {}
  // Null when the recipe has no frame.
  const Frame* Get() {
    double width = 0;
    if (state_ == State::kUnasked) state_ = FrameOf(r_, fr_, width) == HSA_SUCCESS ? State::kKnown : State::kNone;
    return state_ == State::kKnown ? &fr_ : nullptr;
  }

 private:
  enum class State { kUnasked, kKnown, kNone };
  const vnformrecipe* r_ = nullptr;
  Frame fr_;
  State state_ = State::kUnasked;
};

// Bodies measured (not read from what was kept), for tests and benchmarks.
size_t g_measures = 0;

// The openings of a wall are measured on several bodies, and each opening element asks again for
// the bodies its feature measured on: the measures stay with the kept body.
StatusInt MeasureRecipe(const vnformrecipe* r, int features, FrameAt& frame, double cosTol, BodyMeasure& m) {
  const auto kept = hsa::geom::recipe::BodyOf(*r, features != 0, true, true);
  for (const auto& k : kept->measured) {
    if (k.cosTol != cosTol) continue;
    if (k.status == HSA_SUCCESS) m = BodyMeasure{k.volume, k.left, k.right, k.top, k.base};
    return k.status;
  }
  const Frame* fr = frame.Get();
  if (!fr) return HSA_ERROR;
  BodyMeasure fresh;
  StatusInt s;
  if (kept->exact.empty()) {
    s = MeasureKept(*kept, *fr, cosTol, fresh, false);
  } else {
    vnbreplist* body = nullptr;
    s = hsaVNFormRecipe_getBrepList(r, &body, features, 1, 1);
    if (s == HSA_SUCCESS) s = Measure(body, *fr, cosTol, fresh);
    hsaVNBrepList_free(&body);
  }
  ++g_measures;
  kept->measured.push_back({cosTol, s, fresh.volume, fresh.left, fresh.right, fresh.top, fresh.base});
  if (s == HSA_SUCCESS) m = fresh;
  return s;
}

// What measuring one of the recipe's bodies answers, measuring no more than that takes: the body is
// computed afresh and let go, with no key made, as nothing asks for it again. One with exact shapes
// is kept and measured in full, as such bodies are. `prism`: the range of the recipe's base prism
// when known; `prismOut` takes the body's.
StatusInt BodyStatus(const vnformrecipe* r, int features, FrameAt& frame, double cosTol, const DRange3d* prism,
                     DRange3d* prismOut = nullptr) {
  // The body with features an export asked for just before (whether the recipe builds one) answers
  // as it is, not made again; so does the body without features of a record that has none, and a
  // body the cache keeps of an equal record (a copy of the recipe asked for it).
  const bool asWhole = features || !hsa::geom::recipe::ReadsFeatures(r->Record());
  auto whole = asWhole ? hsa::geom::recipe::WholeBodyGiven(*r) : nullptr;
  if (!whole) whole = hsa::geom::recipe::KeptBodyOf(*r, features != 0, true, true);
  if (whole) {
    if (prismOut) *prismOut = whole->prismRange;  // its base prism is the whole body's
    BodyMeasure m;
    if (!whole->exact.empty()) return MeasureRecipe(r, features, frame, cosTol, m);
    const Frame* fr = frame.Get();
    return fr ? MeasureKept(*whole, *fr, cosTol, m, true) : HSA_ERROR;
  }
  // Where the one solid's answer is known without its faces, that is MeasureKept's: a solid that
  // measures has a range.
  std::optional<bool> measures;
  hsa::geom::recipe::Body body = hsa::geom::recipe::FreshBody(r->Record(), features != 0, true, true, prism, &measures);
  if (prismOut) *prismOut = body.prismRange;  // worked out before any answer
  if (measures) return *measures && frame.Get() ? HSA_SUCCESS : HSA_ERROR;
  if (!body.exact.empty()) {
    hsa::geom::recipe::KeepBody(*r, features != 0, true, true,
                                std::make_shared<const hsa::geom::recipe::Body>(std::move(body)));
    BodyMeasure m;
    return MeasureRecipe(r, features, frame, cosTol, m);
  }
  const Frame* fr = frame.Get();
  if (!fr) return HSA_ERROR;
  BodyMeasure fresh;
  return MeasureKept(body, *fr, cosTol, fresh, true);
}

double Distance(const DPoint3d& a, const DPoint3d& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

double PolylineLength(const hsa::fw::ojson& points) {
  double len = 0;
  if (!points.is_array()) return 0;
  for (size_t i = 1; i < points.size(); ++i) {
    const auto &a = points[i - 1], &b = points[i];
    if (!a.is_array() || !b.is_array() || a.size() < 3 || b.size() < 3) return 0;
    DPoint3d p{a[0].get<double>(), a[1].get<double>(), a[2].get<double>()};
    DPoint3d q{b[0].get<double>(), b[1].get<double>(), b[2].get<double>()};
    len += Distance(p, q);
  }
  return len;
}

double PathLength(const vnformrecipe* r) {
  DPoint3d s, e;
  double radius = 0, sweep = 0;
  if (hsaVNFormRecipeLinear_getBaseLine(r, &s, &e) == HSA_SUCCESS) return Distance(s, e);
  if (hsaVNFormRecipe_isArcRecipe(r, nullptr, &radius, &sweep)) return std::fabs(radius * sweep);
  try {
    const auto& base = r->Record().at("base");
    if (base.contains("points")) return PolylineLength(base.at("points"));
    hsa::geom::Loop path;
    if (base.contains("path") && hsa::geom::recipe::PathPoints(base, path)) {
      double len = 0;
      for (size_t i = 1; i < path.size(); ++i) len += Distance(path[i - 1], path[i]);
      return len;
    }
  } catch (...) {}
  return 0;
}

// Length as the quantities read it: along the sweep for extrusions, perimeter for slabs, the path
// otherwise.
double Length(const vnformrecipe* r, double path) {
  double h = 0;
  if (hsaVNFormRecipe_isExtrusionRecipe(r) && hsaVNFormRecipe_getHeight(r, &h) == HSA_SUCCESS) return std::fabs(h);
  if (hsaVNFormRecipe_getType(r) == HSA_VN_FORM_SLAB) {
    vnbreplist* base = nullptr;
    double perimeter = 0, area = 0;
    if (hsaVNFormRecipe_generateBaseBrep(r, &base) == HSA_SUCCESS &&
        hsaVNBrepList_sheetGetMassProperties(base, &perimeter, &area, nullptr) == HSA_SUCCESS) {
      hsaVNBrepList_free(&base);
      return perimeter;
    }
    hsaVNBrepList_free(&base);
  }
  return path;
}

// A feature the host applies as a cut: one keeping the body inside its tool or adding it is none.
bool IsOpening(const hsa::fw::ojson& f) {
  return !hsa::fw::FlagOf(f, hsa::fw::RKeys().suppressed) && !hsa::fw::FlagOf(f, hsa::fw::RKeys().clipPlane) &&
         hsa::geom::recipe::FeatureOp(f) == 2;
}

void Fill(vntallyrainfo& info, const BodyMeasure& m) {
  info.volume = m.volume;
  info.leftArea = m.left;
  info.rightArea = m.right;
  info.topArea = m.top;
  info.baseArea = m.base;
}

// Whether `f` is the one feature of the record: the record with that feature alone would be a copy
// of the record itself (a wall with one opening), whose body with features is that body.
bool IsOnlyFeature(const hsa::fw::ojson& rec, const hsa::fw::ojson& f) {
  const hsa::fw::ojson* it = hsa::fw::NamedMember(rec, hsa::fw::RKeys().features);
  return it && it->is_array() && it->size() == 1 && (&it->front() == &f || hsa::fw::SameJson(it->front(), f));
}

// The recipe with that one feature (whatever its own features are): a recipe of its own whose
// record is the recipe's (an object) with that feature in place of its features, copied once.
void WithOnly(const vnformrecipe* r, const hsa::fw::ojson& f, vnformrecipe& single) {
  const hsa::fw::ojson& from = r->Record();
  hsa::fw::ojson one = hsa::fw::ojson::array();
  one.push_back(f);
  hsa::fw::ojson& rec = single.Edit();
  for (auto it = from.begin(); from.is_object() && it != from.end(); ++it)
    rec[it.key()] = it.key() == "features" ? one : it.value();
  if (!rec.contains("features")) rec["features"] = std::move(one);
  single.elementExtraData = r->elementExtraData;
  single.origin = r->origin;
}

// The body of the recipe with that one feature.
StatusInt MeasureWithOnly(const vnformrecipe* r, const hsa::fw::ojson& f, FrameAt& fr, double cosTol, BodyMeasure& s) {
  const hsa::fw::ojson& from = r->Record();
  if (!from.is_object() && !from.is_null()) return HSA_ERROR;
  if (IsOnlyFeature(from, f)) return MeasureRecipe(r, 1, fr, cosTol, s);
  vnformrecipe single;
  WithOnly(r, f, single);
  return MeasureRecipe(&single, 1, fr, cosTol, s);
}

// What the body of a feature's recipe copy with that feature alone measured: the copy is never
// written, so its feature's record and the tolerance decide. Dropped with the body caches.
struct OnlyMeasure {
  std::string feature;  // encoded
  double cosTol = 0;
  uint64_t generation = 0;  // of the body caches
  StatusInt status = HSA_ERROR;
  BodyMeasure m;
};
uint64_t g_cachesGeneration = 0;
constexpr size_t kOnlyMeasuresLimit = 64;  // per recipe copy; they start over past it

StatusInt KeptMeasureWithOnly(const vnformrecipe* host, const vnfeature* f, FrameAt& fr, double cosTol,
                              BodyMeasure& s) {
  // Measured as the copy's own body, kept with that body: nothing to keep per feature.
  if (IsOnlyFeature(host->Record(), f->J())) return MeasureRecipe(host, 1, fr, cosTol, s);
  auto& kept = host->onlyMeasures.value;
  if (!kept) kept = std::make_shared<std::vector<OnlyMeasure>>();
  auto& entries = *std::static_pointer_cast<std::vector<OnlyMeasure>>(kept);
  std::string feature;
  hsa::geom::recipe::EncodeRecord(f->J(), feature);
  for (const OnlyMeasure& e : entries)
    if (e.generation == g_cachesGeneration && e.cosTol == cosTol && e.feature == feature) {
      if (e.status == HSA_SUCCESS) s = e.m;
      return e.status;
    }
  if (entries.size() >= kOnlyMeasuresLimit) entries.clear();
  OnlyMeasure e{std::move(feature), cosTol, g_cachesGeneration, HSA_ERROR, {}};
  e.status = MeasureWithOnly(host, f->J(), fr, cosTol, e.m);
  if (e.status == HSA_SUCCESS) s = e.m;
  entries.push_back(std::move(e));
  return entries.back().status;
}

StatusInt Measured(const vnformrecipe* r, vntallyrainfo* gross, vntallyrainfo* net, double cosTol) {
  if (!r) return HSA_ERROR;
  Frame fr;
  double width = 0;
  if (FrameOf(r, fr, width) != HSA_SUCCESS) return HSA_ERROR;

  FrameAt frame(fr);
  BodyMeasure g, n;
  if (MeasureRecipe(r, 0, frame, cosTol, g) != HSA_SUCCESS) return HSA_ERROR;
  if (MeasureRecipe(r, 1, frame, cosTol, n) != HSA_SUCCESS) return HSA_ERROR;

  // Each opening on its own: the gross body less the body with only that feature, read in the
  // record (a list of copies of the features would be made and freed for it).
  std::vector<vntallyraopening> openings;
  const hsa::fw::ojson& rec = r->Record();
  if (const hsa::fw::ojson* features = hsa::fw::NamedMember(rec, hsa::fw::RKeys().features);
      features && features->is_array())
    for (const hsa::fw::ojson& f : *features) {
      if (!IsOpening(f)) continue;
      BodyMeasure s = n;  // the only feature: the body with it alone is the net body, just measured
      if (!IsOnlyFeature(rec, f) && MeasureWithOnly(r, f, frame, cosTol, s) != HSA_SUCCESS) return HSA_ERROR;
      // A feature that misses the body removes nothing and is no opening.
      if (g.volume - s.volume > 0) openings.push_back({g.volume - s.volume, g.left - s.left, g.right - s.right});
    }

  const double path = PathLength(r);
  for (vntallyrainfo* info : {gross, net}) {
    if (!info) continue;
    Fill(*info, info == gross ? g : n);
    info->pathLength = path;
    info->length = Length(r, path);
    info->width = std::fabs(width);
    info->openings = openings;
  }
  return HSA_SUCCESS;
}

// What Measured answers, measuring no more than that takes: the gross body answered by the ends of
// its base prism where they show area, each other body computed afresh (BodyStatus) up to the first
// triangle with area of each solid, no openings' amounts, no lengths.
StatusInt MeasuredStatus(const vnformrecipe* r, double cosTol) {
  if (!r) return HSA_ERROR;
  Frame fr;
  double width = 0;
  if (FrameOf(r, fr, width) != HSA_SUCCESS) return HSA_ERROR;

  FrameAt frame(fr);
  DRange3d prism = DRange3d::Empty();
  if (!hsa::geom::recipe::BasePrismShowsArea(r->Record(), prism) &&
      BodyStatus(r, 0, frame, cosTol, nullptr, &prism) != HSA_SUCCESS)
    return HSA_ERROR;
  // The bodies with features are made on the base prism the gross body has: its range is theirs.
  const DRange3d* base = prism.IsEmpty() ? nullptr : &prism;
  if (BodyStatus(r, 1, frame, cosTol, base) != HSA_SUCCESS) return HSA_ERROR;
  const hsa::fw::ojson& rec = r->Record();
  if (const hsa::fw::ojson* features = hsa::fw::NamedMember(rec, hsa::fw::RKeys().features);
      features && features->is_array())
    for (const hsa::fw::ojson& f : *features) {
      if (!IsOpening(f) || IsOnlyFeature(rec, f)) continue;  // the only feature's body is the net body
      vnformrecipe single;
      WithOnly(r, f, single);
      if (BodyStatus(&single, 1, frame, cosTol, base) != HSA_SUCCESS) return HSA_ERROR;
    }
  return HSA_SUCCESS;
}

// The quantities of a recipe record, measured once while the record stays the same: keyed as
// its bodies are (the record's exact content) and the tolerance.
struct Quantities {
  StatusInt status = HSA_ERROR;
  vntallyrainfo gross, net;
};
// Bounded as the bodies are: they are asked for while the element is written.
hsa::geom::KeptCache<Quantities> g_quantities(size_t{256} << 10);

void DropQuantities() {
  g_quantities.Clear();
  ++g_cachesGeneration;
}

[[maybe_unused]] const bool g_quantitiesRegistered = [] {
  hsa::core::RegisterResetHook(&DropQuantities);
  hsa::framework::RegisterBodyCacheClearer(&DropQuantities);
  return true;
}();

// `statusOnly`: the answer alone, from what was kept or measured as far as it takes, keeping nothing.
StatusInt Compute(const vnformrecipe* r, vntallyrainfo* gross, vntallyrainfo* net, double cosTol,
                  bool statusOnly = false) {
  if (!r) return HSA_ERROR;
  // Nothing kept to read the answer from: no key to make (an export asking statuses alone keeps none).
  if (statusOnly && g_quantities.Size() == 0) return MeasuredStatus(r, cosTol);
  thread_local std::string key;
  key = hsa::geom::recipe::RecordKey(*r);
  key.append(reinterpret_cast<const char*>(&cosTol), sizeof cosTol);
  const size_t hash =
      g_quantities.HashOf(hsa::geom::recipe::RecordKeyHash(*r), std::string_view(key).substr(r->key.value.size()));
  const Quantities* kept = g_quantities.Find(key, hash);
  if (!kept && statusOnly) return MeasuredStatus(r, cosTol);
  if (!kept) {
    std::string own = key;  // measuring may ask quantities itself, which reuses `key`
    Quantities q;
    q.status = Measured(r, &q.gross, &q.net, cosTol);
    const size_t bytes = (q.gross.openings.capacity() + q.net.openings.capacity()) * sizeof(vntallyraopening);
    kept = &g_quantities.Insert(std::move(own), hash, std::move(q), bytes);
  }
  if (kept->status != HSA_SUCCESS) return kept->status;
  if (gross) *gross = kept->gross;
  if (net) *net = kept->net;
  return HSA_SUCCESS;
}

constexpr double kCosTol = 1e-4;

}  // namespace

StatusInt hsaVNTallyraInfo_construct(vntallyrainfo** out) {
  if (!out) return HSA_ERROR;
  *out = new vntallyrainfo();
  return HSA_SUCCESS;
}

void hsaVNTallyraInfo_free(vntallyrainfo** info) {
  if (!info) return;
  delete *info;
  *info = nullptr;
}

StatusInt hsaVNFormRecipe_getTallyra(const vnformrecipe* r, vntallyrainfo** out) {
  if (!out) return HSA_ERROR;
  *out = nullptr;
  auto info = std::make_unique<vntallyrainfo>();
  if (Compute(r, nullptr, info.get(), kCosTol) != HSA_SUCCESS) return HSA_ERROR;
  *out = info.release();
  return HSA_SUCCESS;
}

StatusInt hsaVNFormRecipe_getTallyraGrossAndNet(const vnformrecipe* r, vntallyrainfo** gross, vntallyrainfo** net) {
  if (!gross || !net) return HSA_ERROR;
  *gross = *net = nullptr;
  auto g = std::make_unique<vntallyrainfo>(), n = std::make_unique<vntallyrainfo>();
  if (Compute(r, g.get(), n.get(), kCosTol) != HSA_SUCCESS) return HSA_ERROR;
  *gross = g.release();
  *net = n.release();
  return HSA_SUCCESS;
}

StatusInt hsaVNFormRecipe_getTallyraStatus(const vnformrecipe* r) {
  return Compute(r, nullptr, nullptr, kCosTol, true);
}

size_t hsa::geom::TallyraBodyMeasures() { return g_measures; }

StatusInt hsaVNElmdscr_getTallyra(const KCElementDescr* el, vntallyrainfo* info, double tolerance) {
  if (!el || !info || !(tolerance >= 0) || tolerance >= 1) return HSA_ERROR;
  *info = vntallyrainfo{};
  vnformrecipelist* recipes = nullptr;
  if (hsaVNFormRecipeList_constructFromElmdscr(&recipes, el) == HSA_SUCCESS && recipes) {
    StatusInt st = HSA_SUCCESS;
    const int count = hsaVNFormRecipeList_getCount(recipes);
    for (int i = 0; i < count && st == HSA_SUCCESS; ++i) {
      vntallyrainfo one;
      st = Compute(hsaVNFormRecipeList_getFormRecipe(recipes, i), nullptr, &one, tolerance);
      if (st != HSA_SUCCESS) break;
      info->volume += one.volume;
      info->leftArea += one.leftArea;
      info->rightArea += one.rightArea;
      info->topArea += one.topArea;
      info->baseArea += one.baseArea;
      info->width += one.width;
      info->length = std::max(info->length, one.length);
      info->pathLength = std::max(info->pathLength, one.pathLength);
      info->openings.insert(info->openings.end(), one.openings.begin(), one.openings.end());
    }
    hsaVNFormRecipeList_free(&recipes);
    if (st != HSA_SUCCESS) *info = vntallyrainfo{};
    return st;
  }
  vnbreplist* body = nullptr;
  if (hsaVNBrepList_constructFromElmdscr2(&body, el) != HSA_SUCCESS) return HSA_ERROR;
  double first = 0, second = 0;
  const int type = hsaVNBrepList_getType(body);
  StatusInt st = hsaVNBrepList_getMassProperties(body, &first, &second, nullptr);
  hsaVNBrepList_free(&body);
  if (st != HSA_SUCCESS) return HSA_ERROR;
  if (type == 1)
    info->volume = first;
  else if (type == 2)
    info->topArea = info->baseArea = first;
  else if (type == 3)
    info->length = first;
  else
    return HSA_ERROR;  // mixed bodies have no single measure
  return HSA_SUCCESS;
}

StatusInt hsaVNFeature_getTallyra(const vnfeature* f, vntallyramonitorlist** out) {
  if (!out) return HSA_ERROR;
  *out = nullptr;
  if (!f || !f->Host()) return HSA_ERROR;
  const vnformrecipe* r = f->Host().get();
  FrameAt frame(r);  // the recipe's bodies are measured already when its quantities were asked
  BodyMeasure g, s;
  if (MeasureRecipe(r, 0, frame, kCosTol, g) != HSA_SUCCESS ||
      KeptMeasureWithOnly(r, f, frame, kCosTol, s) != HSA_SUCCESS)
    return HSA_ERROR;
  auto l = std::make_unique<vntallyramonitorlist>();
  vntallyramonitor m;
  m.volume[0] = g.volume, m.volume[1] = s.volume;
  m.top[0] = g.top, m.top[1] = s.top;
  m.base[0] = g.base, m.base[1] = s.base;
  m.left[0] = g.left, m.left[1] = s.left;
  m.right[0] = g.right, m.right[1] = s.right;
  l->items.push_back(m);
  *out = l.release();
  return HSA_SUCCESS;
}

vntallyramonitor* hsaVNTallyraMonitorList_getTallyraMonitor(vntallyramonitorlist* list, int index) {
  if (!list || index < 0 || static_cast<size_t>(index) >= list->items.size()) return nullptr;
  return &list->items[static_cast<size_t>(index)];
}

void hsaVNTallyraMonitorList_free(vntallyramonitorlist** list) {
  if (!list) return;
  delete *list;
  *list = nullptr;
}

namespace {
StatusInt Pair(const vntallyramonitor* m, const double* values, double* first, double* second) {
  if (!m || !first || !second) return HSA_ERROR;
  *first = values[0];
  *second = values[1];
  return HSA_SUCCESS;
}
}  // namespace

StatusInt hsaVNTallyraMonitor_getAreaTop(const vntallyramonitor* m, double* first, double* second) {
  return Pair(m, m ? m->top : nullptr, first, second);
}
StatusInt hsaVNTallyraMonitor_getAreaBase(const vntallyramonitor* m, double* first, double* second) {
  return Pair(m, m ? m->base : nullptr, first, second);
}
StatusInt hsaVNTallyraMonitor_getAreaLeft(const vntallyramonitor* m, double* first, double* second) {
  return Pair(m, m ? m->left : nullptr, first, second);
}
StatusInt hsaVNTallyraMonitor_getAreaRight(const vntallyramonitor* m, double* first, double* second) {
  return Pair(m, m ? m->right : nullptr, first, second);
}
StatusInt hsaVNTallyraMonitor_getVolume(const vntallyramonitor* m, double* first, double* second) {
  return Pair(m, m ? m->volume : nullptr, first, second);
}
