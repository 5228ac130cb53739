// Bodies of frames (doors, windows) from their sizes: lining boxes, a leaf, glazing.
#include <hsa/framework/frames.h>
#include <hsa/geom/assemblies.h>
#include <hsa/geom/bodies.h>

#include <cmath>
#include <memory>

#include <hsa/design/design.h>
#include <hsa/framework/internal/objects.h>
#include "src/brepimpl.h"

using namespace hsa::geom;

namespace {

// Returns the key's value only when it is a JSON number. A missing key or any other type, such as
// the string "5", gives the fallback.
double Value(const hsa::core::ojson& j, const char* key, double fallback) {
  auto it = j.find(key);
  return it != j.end() && it->is_number() ? it->get<double>() : fallback;
}

// Builds an axis-aligned box from two local corners and maps every face vertex through t. It then
// copies the origin's colour, style, weight and level onto the solid so the box draws like the
// frame.
void AddBox(vnbreplist& l, const Transform& t, double x0, double y0, double z0, double x1, double y1, double z1,
            const hsa::fw::Origin& o) {
  DRange3d r;
  r.low = {x0, y0, z0};
  r.high = {x1, y1, z1};
  std::vector<Face> faces = BoxFaces(r);
  for (Face& f : faces) {
    for (auto& p : f.outer) p = t.Multiply(p);
    // A mirroring transform (negative determinant) flips each loop's winding. Reversing the loop
    // restores the face orientation BoxFaces produced.
    if (t.Determinant() < 0) std::reverse(f.outer.begin(), f.outer.end());
  }
  auto b = SolidOf(std::move(faces));
  b->colour = o.colour, b->style = o.style, b->weight = o.weight, b->level = o.level;
  l.breps.push_back(std::move(b));
}

}  // namespace

// Works in the frame's local box, with width along x, depth along y and height along z, all mapped
// by the frame's local coordinates. The four int arguments are unused, and leftover is always
// cleared. The caller owns the returned list.
StatusInt hsaVNFrame_getBrepList3(const vnframe* f, int, int, int, int, vnbreplist** out, KCElementDescr** leftover) {
  if (leftover) *leftover = nullptr;
  if (!f || !out) return HSA_ERROR;
  double w = 0, h = 0, d = 0;
  Transform t;
  // Written as !(w > 0) rather than w <= 0, so NaN sizes are rejected as well as zero or negative
  // ones.
  if (hsaVNFrame_getSize(f, &w, &h, &d) != 0 || hsaVNFrame_getLocalCoords(f, &t) != 0 || !(w > 0) || !(h > 0) ||
      !(d > 0))
    return HSA_ERROR;
  const double lining = Value(f->j, "liningThickness", 0), leaf = Value(f->j, "leafThickness", 0);
  // The two jambs must leave an opening and the head must leave height. For w=900, lining=450
  // fails because 2*450 >= 900, while lining=40 leaves an opening of 820.
  if (lining < 0 || 2 * lining >= w || lining >= h || leaf < 0 || leaf > d) return HSA_ERROR;
  auto l = std::make_unique<vnbreplist>();
  const auto& o = f->origin;
  if (lining > 0) {  // two jambs and the head, meeting without overlap
    // The jambs stop under the head, and the head spans the full width. For w=900, h=2100 and
    // lining=40, the jambs run x 0..40 and 860..900 with z 0..2060, and the head runs z
    // 2060..2100.
    AddBox(*l, t, 0, 0, 0, lining, d, h - lining, o);
    AddBox(*l, t, w - lining, 0, 0, w, d, h - lining, o);
    AddBox(*l, t, 0, 0, h - lining, w, d, h, o);
  }
  const int type = hsaVNFrame_getType(f);
  // Frame types 53 and 54 get glazing instead of a leaf.
  const bool window = type == 53 || type == 54;
  // Centres the leaf in the depth. For d=100 and leaf=40, y0=30, so the leaf spans y 30..70.
  const double y0 = (d - leaf) / 2;
  if (!window && leaf > 0) {
    // The leaf fills the opening from z 0 up to the underside of the head.
    AddBox(*l, t, lining, y0, 0, w - lining, y0 + leaf, h - lining, o);
  } else if (window) {
    // Glazing: a sheet at mid-depth filling the lining's opening.
    auto g = std::make_unique<vnbrep>();
    g->type = 2;
    Loop pane = {{lining, d / 2, lining},
                 {w - lining, d / 2, lining},
                 {w - lining, d / 2, h - lining},
                 {lining, d / 2, h - lining}};
    for (auto& p : pane) p = t.Multiply(p);
    g->faces.push_back(Face{pane, {}, 0});
    g->colour = o.colour, g->style = o.style, g->weight = o.weight, g->level = o.level;
    l->breps.push_back(std::move(g));
  }
  // A window always gets glazing. A non-window with no lining and a zero leaf thickness builds
  // nothing, and is reported as an error rather than as an empty list.
  if (l->breps.empty()) return HSA_ERROR;
  *out = l.release();
  return 0;
}

namespace {

// The record's 3D element as a chain: a plain cell wrapping several elements answers them.
KCElementDescr* ElementChain(const vnframe* f) {
  auto it = f->j.find("element");
  if (it == f->j.end() || !it->is_object()) return nullptr;
  std::string error;
  KCElementDescr* e = hsa::core::ElementFromJson(*it, error);
  const hsa::core::ojson* data = e ? hsa::core::Data(e->el) : nullptr;
  // A type-2 cell with components and no "label" is unwrapped. Its components are detached before
  // FreeChain so only the wrapper is released, and the caller then owns the returned components.
  if (e && e->el.type == 2 && e->components && !(data && data->contains("label"))) {
    KCElementDescr* parts = e->components;
    e->components = nullptr;
    hsa::core::FreeChain(e);
    return parts;
  }
  return e;
}

// True only for a non-empty "parts" array.
bool HasParts(const vnframe* f) {
  auto it = f->j.find("parts");
  return it != f->j.end() && it->is_array() && !it->empty();
}

// Maps types 51 and 52 to 4, types 53 and 54 to 2, and every other type to 0. The result is passed
// as the last argument of hsaVNBrepList_getEmbeddedElmdscr.
int EmbeddingKind(const vnframe* f) {
  const int type = hsaVNFrame_getType(f);
  return type == 51 || type == 52 ? 4 : type == 53 || type == 54 ? 2 : 0;
}

}  // namespace

// A stored "element" takes precedence over generated geometry. Without one, a frame with parts is
// refused, and otherwise its generated bodies are embedded as an element.
StatusInt hsaVNFrame_get3DElmdscr(const vnframe* f, KCElementDescr** out) {
  if (!f || !out) return HSA_ERROR;
  if (f->j.contains("element")) {
    KCElementDescr* chain = ElementChain(f);
    if (!chain) return HSA_ERROR;
    *out = chain;
    return 0;
  }
  vnbreplist* bodies = nullptr;
  if (HasParts(f) || hsaVNFrame_getBrepList3(f, 0, 1, 0, 1, &bodies, nullptr) != 0) return HSA_ERROR;
  const StatusInt s = hsaVNBrepList_getEmbeddedElmdscr(out, bodies, 0, 0, EmbeddingKind(f));
  // The generated bodies are freed whether or not embedding succeeded.
  hsaVNBrepList_free(&bodies);
  return s;
}

// Turns each perforator's profile into a polygon carrying the frame's symbology. If there are no
// perforators, the result is an error.
StatusInt hsaVNFrame_getPerfoList(const vnframe* f, vnpolylist** out) {
  vnperforatorlist* perfs = nullptr;
  if (!out || hsaVNFrame_getPerforatorList(f, &perfs) != 0) return HSA_ERROR;
  auto l = std::make_unique<vnpolylist>();
  for (const auto& p : perfs->items) {
    vnpoly poly{Face{p.profile, {}, 0}};
    poly.colour = f->origin.colour, poly.style = f->origin.style, poly.weight = f->origin.weight;
    poly.level = f->origin.level;
    l->polys.push_back(std::move(poly));
  }
  hsaVNPerforatorList_free(&perfs);
  if (l->polys.empty()) return HSA_ERROR;
  *out = l.release();
  return 0;
}

// Gathers bodies from the part recipes and from the stored element into one list. It falls back to
// the generated frame bodies only when neither source yields any, and then returns the range of
// the combined list.
StatusInt hsaVNFrame_getRange(const vnframe* f, DRange3d* range) {
  if (!f || !range) return HSA_ERROR;
  auto all = std::unique_ptr<vnbreplist>(NewList());
  vnformrecipelist* parts = nullptr;
  if (HasParts(f) && hsaVNFrame_getFormRecipeList(f, &parts) == 0) {
    vnbreplist* b = nullptr;
    if (hsaVNFormRecipeList_getBrepList(parts, &b) == 0) hsaVNBrepList_append(all.get(), &b);
    hsaVNFormRecipeList_free(&parts);
  }
  if (KCElementDescr* chain = ElementChain(f)) {
    vnbreplist* b = nullptr;
    if (hsaVNBrepList_constructFromElmdscrChain(&b, chain, f->origin.model) == 0) hsaVNBrepList_append(all.get(), &b);
    // The converted chain is freed here, so ElementChain's result never outlives this block.
    hsa::core::FreeChain(chain);
  }
  if (all->breps.empty()) {
    vnbreplist* b = nullptr;
    if (hsaVNFrame_getBrepList3(f, 0, 1, 0, 1, &b, nullptr) == 0) hsaVNBrepList_append(all.get(), &b);
  }
  if (all->breps.empty()) return HSA_ERROR;
  return hsaVNBrepList_getRange(all.get(), range);
}
