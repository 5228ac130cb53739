// Bodies of frames (doors, windows) from their sizes: lining boxes, a leaf, glazing.
#include <hsa/framework/frames.h>
#include <hsa/geom/bodies.h>

#include <cmath>
#include <memory>

#include "framework/src/fw.h"
#include "geom/src/brepimpl.h"

using namespace hsa::geom;

namespace {

double Value(const hsa::core::ojson& j, const char* key, double fallback) {
  auto it = j.find(key);
  return it != j.end() && it->is_number() ? it->get<double>() : fallback;
}

void AddBox(vnbreplist& l, const Transform& t, double x0, double y0, double z0, double x1, double y1, double z1,
            const hsa::fw::Origin& o) {
  DRange3d r;
  r.low = {x0, y0, z0};
  r.high = {x1, y1, z1};
  std::vector<Face> faces = BoxFaces(r);
  for (Face& f : faces) {
    for (auto& p : f.outer) p = t.Multiply(p);
    if (t.Determinant() < 0) std::reverse(f.outer.begin(), f.outer.end());
  }
  auto b = SolidOf(std::move(faces));
  b->colour = o.colour, b->style = o.style, b->weight = o.weight, b->level = o.level;
  l.breps.push_back(std::move(b));
}

}  // namespace

StatusInt hsaVNFrame_getBrepList3(const vnframe* f, int, int, int, int, vnbreplist** out, KCElementDescr** leftover) {
  if (leftover) *leftover = nullptr;
  if (!f || !out) return HSA_ERROR;
  double w = 0, h = 0, d = 0;
  Transform t;
  if (hsaVNFrame_getSize(f, &w, &h, &d) != 0 || hsaVNFrame_getLocalCoords(f, &t) != 0 || !(w > 0) || !(h > 0) ||
      !(d > 0))
    return HSA_ERROR;
  const double lining = Value(f->j, "liningThickness", 0), leaf = Value(f->j, "leafThickness", 0);
  if (lining < 0 || 2 * lining >= w || lining >= h || leaf < 0 || leaf > d) return HSA_ERROR;
  auto l = std::make_unique<vnbreplist>();
  const auto& o = f->origin;
  if (lining > 0) {  // two jambs and the head, meeting without overlap
    AddBox(*l, t, 0, 0, 0, lining, d, h - lining, o);
    AddBox(*l, t, w - lining, 0, 0, w, d, h - lining, o);
    AddBox(*l, t, 0, 0, h - lining, w, d, h, o);
  }
  const int type = hsaVNFrame_getType(f);
  const bool window = type == 53 || type == 54;
  const double y0 = (d - leaf) / 2;
  if (!window && leaf > 0) {
    AddBox(*l, t, lining, y0, 0, w - lining, y0 + leaf, h - lining, o);
  } else if (window) {
    // Glazing: a sheet at mid-depth filling the lining's opening.
    auto g = std::make_unique<vnbrep>();
    g->type = 2;
    Loop pane = {{lining, d / 2, lining}, {w - lining, d / 2, lining}, {w - lining, d / 2, h - lining},
                 {lining, d / 2, h - lining}};
    for (auto& p : pane) p = t.Multiply(p);
    g->faces.push_back(Face{pane, {}, 0});
    g->colour = o.colour, g->style = o.style, g->weight = o.weight, g->level = o.level;
    l->breps.push_back(std::move(g));
  }
  if (l->breps.empty()) return HSA_ERROR;
  *out = l.release();
  return 0;
}
