// Recipes regenerated and made by the geometry: bodies rebuilt from parameters, axis and path
// wires, slab and roof polygons, and recipes built from import geometry.
#include <hsa/framework/forms.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/recipegen.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include <hsa/framework/internal/objects.h>
#include "src/brepimpl.h"
#include "src/recipebody.h"

using namespace hsa::geom;
using hsa::core::ojson;
using hsa::core::PointJson;

namespace {

// The framework hands out session ids (from 2^30 up) to duplicates; a recipe made here takes the
// next one the same way, so the two never collide.
uint64_t NextUniqueId() {
  vnformrecipe blank;
  blank.Edit() = ojson::object();
  vnformrecipelist* l = nullptr;
  if (hsaVNFormRecipe_duplicate(&l, &blank) != 0) return 0;
  const uint64_t id = hsaVNFormRecipe_getUniqueId(hsaVNFormRecipeList_getFormRecipe(l, 0));
  hsaVNFormRecipeList_free(&l);
  return id;
}

// A new recipe of the session: its record and identity.
std::unique_ptr<vnformrecipe> MadeRecipe(ojson record) {
  const uint64_t id = NextUniqueId();
  if (id == 0) return nullptr;
  record["uniqueId"] = id;
  auto r = std::make_unique<vnformrecipe>();
  r->Edit() = std::move(record);
  return r;
}

ojson LoopJson(const Loop& l) {
  ojson a = ojson::array();
  for (const auto& p : l) a.push_back(PointJson(p));
  return a;
}

ojson VecJson(const DVec3d& v) { return ojson::array({v.x, v.y, v.z}); }

// Points of a base key ("points" of a line string, "path" of a path recipe).
bool BasePoints(const vnformrecipe* r, const char* key, Loop& pts) {
  auto b = r->Record().find("base");
  if (b == r->Record().end() || !b->is_object() || !b->contains(key)) return false;
  return hsa::core::ReadPoints((*b)[key], pts) && pts.size() >= 2;
}

StatusInt WireOf(const Loop& pts, vnbreplist** out) {
  return hsaVNBrepList_constructFromLineStringList(out, pts.data(), static_cast<int>(pts.size()));
}

void TakeSymbology(const vnformrecipe* r, vnbreplist* l) {
  int colour = 0, style = 0, weight = 0;
  uint32_t level = 0;
  if (hsaVNFormRecipe_getSymbology(r, &colour, &style, &weight, &level) == 0)
    hsaVNBrepList_setSymbology(l, colour, style, weight, level);
}

vnpoly PolyOf(const vnformrecipe* r, Face f) {
  vnpoly p;
  p.face = std::move(f);
  p.colour = r->origin.colour, p.style = r->origin.style, p.weight = r->origin.weight, p.level = r->origin.level;
  return p;
}

std::string Kind(const vnformrecipe* r) {
  return r->Record().is_object() ? r->Record().value("kind", std::string("free")) : std::string();
}

// An extrusion recipe of one profile face; null when the sweep lies in the profile's plane.
std::unique_ptr<vnformrecipe> ExtrusionOf(const Face& f, double thickness, const DVec3d& dir) {
  const DVec3d n = FaceNormal(f);
  if (f.outer.size() < 3 || std::fabs(Dot(n, dir)) < 1e-9) return nullptr;
  ojson base{{"profile", LoopJson(f.outer)}};
  ojson holes = ojson::array();
  for (const Loop& h : f.holes)
    if (h.size() >= 3) holes.push_back(LoopJson(h));
  if (!holes.empty()) base["holes"] = std::move(holes);
  return MadeRecipe(
      ojson{{"kind", "extrusion"}, {"base", std::move(base)}, {"height", thickness}, {"sweepDirection", VecJson(dir)}});
}

}  // namespace

StatusInt hsaVNFormRecipe_generateBrepList(vnformrecipe* r, int features, int holes, vnbreplist** out) {
  if (!r || !out || hsaVNFormRecipe_synchronize(r) != 0) return HSA_ERROR;
  return hsaVNFormRecipe_getBrepList(r, out, features, holes, 1);
}

StatusInt hsaVNFormRecipe_generateBreps(vnformrecipe* r, vnbreplist** out) {
  return hsaVNFormRecipe_generateBrepList(r, 1, 1, out);
}

StatusInt hsaVNFormRecipeList_synchronize(vnformrecipelist* list) {
  if (!list) return HSA_ERROR;
  StatusInt s = 0;
  for (auto& r : list->items)
    if (hsaVNFormRecipe_synchronize(r.get()) != 0) s = HSA_ERROR;
  return s;
}

StatusInt hsaVNFormRecipe_create(vnformrecipe* r, int) {
  if (!r || !r->Record().is_object()) return HSA_ERROR;
  // The identity is part of the record: set it first so the cached body is the final record's.
  const ojson saved = r->Record().contains("uniqueId") ? r->Record()["uniqueId"] : ojson();
  const uint64_t id = NextUniqueId();
  if (id == 0) return HSA_ERROR;
  r->Edit()["uniqueId"] = id;
  if (hsaVNFormRecipe_synchronize(r) == 0) return 0;
  if (saved.is_null())
    r->Edit().erase("uniqueId");
  else
    r->Edit()["uniqueId"] = saved;
  return HSA_ERROR;
}

StatusInt hsaVNFormRecipe_getAxis(const vnformrecipe* r, vnbreplist** out) {
  if (!r || !out) return HSA_ERROR;
  vnbreplist* l = nullptr;
  StatusInt s = HSA_ERROR;
  DPoint3d c, a, b;
  double radius = 0, sweep = 0, start = 0;
  Loop pts;
  if (hsaVNFormRecipe_isArcRecipe(r, &c, &radius, &sweep, &start)) {
    Transform frame;
    frame.InitFromOriginAndVectors(c, DVec3d{1, 0, 0}, DVec3d{0, 1, 0}, DVec3d{0, 0, 1});
    s = hsaVNBrepList_constructFromArcParameters(&l, &frame, radius, radius, start, start + sweep);
  } else if (hsaVNFormRecipe_isLinearRecipe(r)) {
    if (hsaVNFormRecipeLinear_getBaseLine(r, &a, &b) == 0 && a.Distance(b) > 0) s = WireOf({a, b}, &l);
  } else if (Kind(r) == "lineString") {
    if (BasePoints(r, "points", pts)) s = WireOf(pts, &l);
  } else if (Kind(r) == "path") {
    return hsaVNFormRecipePath_getPath(r, out);
  }
  if (s != 0) return HSA_ERROR;
  TakeSymbology(r, l);
  *out = l;
  return 0;
}

StatusInt hsaVNFormRecipe_getRangeCenter(const vnformrecipe* r, DPoint3d* centre) {
  DRange3d range;
  if (!centre || hsaVNFormRecipe_getRange(r, &range) != 0 || range.IsEmpty()) return HSA_ERROR;
  *centre =
      DPoint3d{(range.low.x + range.high.x) / 2, (range.low.y + range.high.y) / 2, (range.low.z + range.high.z) / 2};
  return 0;
}

StatusInt hsaVNFormRecipePath_getPath(const vnformrecipe* r, vnbreplist** out) {
  if (!r || !out || Kind(r) != "path") return HSA_ERROR;
  vnbreplist* l = nullptr;
  ArcCurve arc;
  Loop pts;
  const auto base = r->Record().find("base");
  if (base != r->Record().end() && base->is_object() && recipe::PathArcOf(*base, arc)) {
    if (hsaVNBrepList_constructFromArcParameters(&l, &arc.frame, arc.r1, arc.r2, arc.start, arc.end) != 0)
      return HSA_ERROR;
  } else if (!BasePoints(r, "path", pts) || WireOf(pts, &l) != 0) {
    return HSA_ERROR;
  }
  TakeSymbology(r, l);
  *out = l;
  return 0;
}

StatusInt hsaVNFormRecipeSlab_getPolyList(const vnformrecipe* r, vnpolylist** out) {
  if (!r || !out || Kind(r) != "slab") return HSA_ERROR;
  vnbreplist* body = nullptr;
  vnbreplist* base = nullptr;
  if (hsaVNFormRecipe_getBrepList(r, &body, 0, 1, 0) != 0) return HSA_ERROR;
  std::unique_ptr<vnbreplist, void (*)(vnbreplist*)> hold(body, [](vnbreplist* l) { hsaVNBrepList_free(&l); });
  if (hsaVNFormRecipe_generateBaseBrep(r, &base) != 0) return HSA_ERROR;
  const Face outline = base->breps.at(0)->faces.at(0);
  hsaVNBrepList_free(&base);
  const DVec3d n = FaceNormal(outline);
  if (body->breps.size() != 1 || n.Magnitude() == 0) return HSA_ERROR;
  // Caps are the faces parallel to the outline; the top (49) is the one facing up, or, for an
  // upright slab, the one swept away from the outline.
  const double tol = Tolerance(ListRange(*body));
  std::vector<Face> caps, sides;
  for (const Face& f : body->breps[0]->faces)
    (std::fabs(std::fabs(Dot(FaceNormal(f), n)) - 1) <= 1e-9 ? caps : sides).push_back(f);
  if (caps.size() != 2) return HSA_ERROR;
  auto rise = [](const Face& f) { return FaceNormal(f).z; };
  bool firstTop = rise(caps[0]) > rise(caps[1]);
  if (std::fabs(rise(caps[0]) - rise(caps[1])) <= 1e-9)
    firstTop = std::fabs(Dot(Sub(caps[0].outer.at(0), outline.outer.at(0)), n)) > tol;
  if (!firstTop) std::swap(caps[0], caps[1]);
  caps[0].type = 49;
  caps[1].type = 50;
  auto l = std::make_unique<vnpolylist>();
  for (Face& f : caps) l->polys.push_back(PolyOf(r, std::move(f)));
  for (Face& f : sides) {
    f.type = 56;
    l->polys.push_back(PolyOf(r, std::move(f)));
  }
  *out = l.release();
  return 0;
}

StatusInt hsaVNFormRecipe_getRoofPolies(const vnformrecipe* r, int, vnpolylist** out) {
  if (!r || !out) return HSA_ERROR;
  *out = nullptr;
  auto it = r->Record().find("roofPolygons");
  if (it == r->Record().end() || it->is_null() || (it->is_array() && it->empty())) return 0;  // none
  if (!it->is_array()) return HSA_ERROR;
  auto l = std::make_unique<vnpolylist>();
  for (const auto& pj : *it) {
    Loop pts;
    if (!hsa::core::ReadPoints(pj, pts) || pts.size() < 3) return HSA_ERROR;
    l->polys.push_back(PolyOf(r, Face{std::move(pts)}));
  }
  *out = l.release();
  return 0;
}

namespace {

// The base of an arc recipe on an exact circular arc wire lying flat (its plane across z): the
// centre, radius, start angle (from x) and sweep (counter-clockwise seen from above positive), as
// the wire runs. False for any other wire: a polygon, an ellipse, an arc standing up.
bool FlatCircularArc(const vnbrep& wire, DPoint3d& centre, double& radius, double& start, double& sweep) {
  Transform frame;
  double r1 = 0, r2 = 0, from = 0, to = 0;
  if (hsaVNBrep_getArcParameters(&wire, &frame, &r1, &r2, &from, &to) != 0) return false;
  // The frame may scale its axes: the arc's radii are those of the vectors it draws with.
  const DVec3d x = Scale(frame.MultiplyVector(DVec3d{1, 0, 0}), r1);
  const DVec3d y = Scale(frame.MultiplyVector(DVec3d{0, 1, 0}), r2);
  const double rx = x.Magnitude(), ry = y.Magnitude();
  const DVec3d normal = Cross(x, y);
  constexpr double kSquare = 1e-9;
  if (!(rx > 0) || std::fabs(rx - ry) > Tolerance(BrepRange(wire)) || std::fabs(Dot(x, y)) > kSquare * rx * ry ||
      std::fabs(normal.z) < (1 - kSquare) * normal.Magnitude())
    return false;
  centre = frame.Multiply(DPoint3d{0, 0, 0});
  radius = (rx + ry) / 2;
  const double c = std::cos(from), s = std::sin(from);
  start = std::atan2(x.y * c + y.y * s, x.x * c + y.x * s);
  // Seen from below, the frame turns the other way.
  sweep = normal.z > 0 ? to - from : from - to;
  constexpr double kTurn = 2 * std::numbers::pi;
  if (std::fabs(sweep) >= kTurn * (1 - 1e-12)) sweep = std::copysign(kTurn, sweep);
  return sweep != 0;
}

// A list of the one wall recipe of that kind on the base, centred on it, swept along z (a unit vector).
StatusInt AxisRecipeList(vnformrecipelist** out, const char* kind, ojson base, const DVec3d& z, double thickness,
                         double depth) {
  auto r = MadeRecipe(ojson{{"kind", kind},
                            {"base", std::move(base)},
                            {"thickness", thickness},
                            {"height", depth},
                            {"offsetType", 3},
                            {"sweepDirection", VecJson(z)}});
  if (!r) return HSA_ERROR;
  auto l = std::make_unique<vnformrecipelist>();
  l->items.push_back(std::move(r));
  *out = l.release();
  return 0;
}

// An arc recipe of the base; its body turns round z, so the sweep must rise out of the arc's plane.
StatusInt ArcRecipeList(vnformrecipelist** out, const DPoint3d& centre, double radius, double start, double sweep,
                        DVec3d z, double thickness, double depth) {
  if (z.Normalize() == 0 || std::fabs(z.z) < 1e-9) return HSA_ERROR;
  return AxisRecipeList(out, "arc",
                        {{"centre", PointJson(centre)}, {"radius", radius}, {"start", start}, {"sweep", sweep}}, z,
                        thickness, depth);
}

}  // namespace

StatusInt hsaVNFormRecipeList_constructFromAxis(vnformrecipelist** out, const vnbrep* axis, const DVec3d* direction,
                                                double thickness, double depth) {
  if (!out || !axis || !direction || !(thickness > 0) || !(depth > 0) || !std::isfinite(thickness) ||
      !std::isfinite(depth) || !direction->IsFinite())
    return HSA_ERROR;
  DPoint3d centre;
  double radius = 0, start = 0, sweep = 0;
  if (FlatCircularArc(*axis, centre, radius, start, sweep))
    return ArcRecipeList(out, centre, radius, start, sweep, *direction, thickness, depth);
  DPoint3d a, b;
  if (hsaVNBrep_wireGetEndPoints(axis, &a, &b) != 0) return HSA_ERROR;
  DVec3d x = Sub(b, a), z = *direction;
  const double tol = Tolerance(BrepRange(*axis));
  if (!(x.Magnitude() > tol) || x.Normalize() == 0 || z.Normalize() == 0 || Cross(x, z).Magnitude() < 1e-9)
    return HSA_ERROR;
  // A bent wire is no wall axis: every point must lie on the line between the ends.
  for (const auto& p : axis->wires[0]) {
    const DVec3d d = Sub(p, a);
    if (Cross(d, x).Magnitude() > tol) return HSA_ERROR;
  }
  return AxisRecipeList(out, "linear", {{"start", PointJson(a)}, {"end", PointJson(b)}}, z, thickness, depth);
}

StatusInt hsaVNFormRecipeSmoothList_constructFromBrep(vnformrecipelist** out, const vnbreplist* profiles,
                                                      double thickness, const DVec3d* direction, int, int) {
  if (!out || !profiles || !direction || !(thickness > 0) || !std::isfinite(thickness) || !direction->IsFinite())
    return HSA_ERROR;
  DVec3d dir = *direction;
  if (dir.Normalize() == 0) return HSA_ERROR;
  std::vector<Face> faces;
  vnbreplist wires;
  for (const auto& b : profiles->breps) {
    if (b->type == 2)
      faces.insert(faces.end(), b->faces.begin(), b->faces.end());
    else if (b->type == 3)
      wires.breps.push_back(std::make_unique<vnbrep>(*b));
    else
      return HSA_ERROR;  // solids are no profiles
  }
  if (!wires.breps.empty()) {
    vnbreplist* sheet = nullptr;
    if (hsaVNBrepList_constructSheetFromWireBreps(&sheet, &wires) != 0) return HSA_ERROR;
    faces.push_back(sheet->breps.at(0)->faces.at(0));
    hsaVNBrepList_free(&sheet);
  }
  if (faces.empty()) return HSA_ERROR;
  auto l = std::make_unique<vnformrecipelist>();
  for (const Face& f : faces) {
    auto r = ExtrusionOf(f, thickness, dir);
    if (!r) return HSA_ERROR;
    l->items.push_back(std::move(r));
  }
  *out = l.release();
  return 0;
}
