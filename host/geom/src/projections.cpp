// Frame plan projections; perforator profiles and the solids they cut.
#include <hsa/framework/frames.h>
#include <hsa/geom/projections.h>

#include <cmath>
#include <memory>
#include <numbers>

#include <hsa/framework/internal/objects.h>
#include "src/brepimpl.h"

using namespace hsa::geom;

namespace {

// Reads a numeric member of a JSON object and returns the fallback when the key is absent or holds
// a non-number; for example, a string "5" yields the fallback.
double Value(const hsa::core::ojson& j, const char* key, double fallback) {
  auto it = j.find(key);
  return it != j.end() && it->is_number() ? it->get<double>() : fallback;
}

// Links d at *tail, then walks tail to the empty next slot at the end of d's chain. d may itself
// be a chain, and the next Append lands after its last element.
void Append(KCElementDescr**& tail, KCElementDescr* d) {
  *tail = d;
  while (*tail) tail = &(*tail)->next;
}

}  // namespace

// Draws the frame's plan: the w-by-d outline rectangle in local x and y, plus a hinge line and
// quarter arc per leaf for types 51 and 52. It returns 0 with the chain in out, otherwise
// HSA_ERROR. The two unnamed ints are ignored.
StatusInt hsaVNFrame_getProjectionDescrByDir2(const vnframe* f, const DVec3d* direction, int, int,
                                              KCElementDescr** out) {
  if (!f || !direction || !out) return HSA_ERROR;
  double w = 0, h = 0, d = 0;
  Transform t;
  if (hsaVNFrame_getSize(f, &w, &h, &d) != 0 || hsaVNFrame_getLocalCoords(f, &t) != 0 || !(w > 0) || !(d > 0))
    return HSA_ERROR;
  DVec3d z = t.MultiplyVector(DVec3d{0, 0, 1}), dir = *direction;
  // After normalizing, direction must be parallel to the frame's local z in either sense; a cross
  // product above 1e-9 rejects any tilted view.
  if (z.Normalize() == 0 || dir.Normalize() == 0 || Cross(z, dir).Magnitude() > 1e-9) return HSA_ERROR;
  const double lining = Value(f->j, "liningThickness", 0);
  // The clear opening w - 2*lining must stay positive; for example, w = 900 allows any lining
  // below 450.
  if (lining < 0 || 2 * lining >= w) return HSA_ERROR;
  // Symbology of the frame element.
  KCElementDescr* templ = hsa::core::NewDescr(6);
  templ->el.level = f->origin.level;
  templ->el.colour = static_cast<uint8_t>(f->origin.colour);
  templ->el.style = static_cast<int8_t>(f->origin.style);
  templ->el.weight = static_cast<uint8_t>(f->origin.weight);
  templ->el.properties = HSA_PROP_GRAPHIC;
  templ->modelRef = f->origin.model;
  KCElementDescr* chain = nullptr;
  KCElementDescr** tail = &chain;
  // Maps local plan coordinates on the z = 0 plane into world space through the frame's transform.
  auto world = [&](double x, double y) { return t.Multiply(DPoint3d{x, y, 0}); };
  DPoint3d outline[4] = {world(0, 0), world(w, 0), world(w, d), world(0, d)};
  KCElementDescr* e = nullptr;
  StatusInt s = hsaElmdscr_createFromVertices(&e, outline, 4, true, templ);
  if (s == 0) Append(tail, e);
  const int type = hsaVNFrame_getType(f);
  const std::string swing = f->j.value("swing", std::string("none"));
  // Leaves are drawn only when the outline succeeded. An unrecognised swing string turns the whole
  // call into an error, and the outline is then dropped as well.
  if (s == 0 && (type == 51 || type == 52) && swing != "none") {
    const double clear = w - 2 * lining;
    struct Leaf {
      double hinge, radius, sign;  // sign: +1 the leaf closes towards +x, -1 towards -x
    };
    // For a double swing, each leaf spans half the clear width and is hinged at the opposite
    // lining.
    std::vector<Leaf> leaves;
    if (swing == "left")
      leaves.push_back({lining, clear, 1});
    else if (swing == "right")
      leaves.push_back({w - lining, clear, -1});
    else if (swing == "double")
      leaves = {{lining, clear / 2, 1}, {w - lining, clear / 2, -1}};
    else
      s = HSA_ERROR;
    // cos 45° places the arc's middle point. With hinge 50, radius 800 and sign +1, the closed
    // point is (850, d), the middle point is (615.7, d+565.7) and the open end is (50, d+800).
    const double c = std::cos(std::numbers::pi / 4);
    for (const Leaf& l : leaves) {
      if (s != 0) break;
      DPoint3d open[2] = {world(l.hinge, d), world(l.hinge, d + l.radius)};
      DPoint3d closed = world(l.hinge + l.sign * l.radius, d),
               mid = world(l.hinge + l.sign * l.radius * c, d + l.radius * c);
      // The open leaf is drawn as a line from the hinge straight out to d + radius.
      s = hsaElmdscr_createFromVertices(&e, open, 2, false, templ);
      if (s == 0) Append(tail, e);
      // The arc runs from the closed position through the middle point to the open leaf's end.
      if (s == 0) s = hsaArc_createByPoints(&e, &closed, &mid, &open[1], templ);
      if (s == 0) Append(tail, e);
    }
  }
  hsa::core::FreeChain(templ);
  if (s != 0) {
    // On any failure the partial chain is freed, and out is left unchanged.
    hsa::core::FreeChain(chain);
    return HSA_ERROR;
  }
  *out = chain;
  return 0;
}

// Makes one perforator per face of each tool B-rep that has at least three outer vertices and a
// nonzero normal. Every item shares the normalized direction and depth, and the call fails if no
// face qualifies.
StatusInt hsaVNPerforatorList_constructFromBrepList(vnperforatorlist** out, const vnbreplist* tools,
                                                    const DVec3d* direction, double depth) {
  if (!out || !tools || !direction || !std::isfinite(depth) || depth <= 0) return HSA_ERROR;
  DVec3d dir = *direction;
  if (dir.Normalize() == 0) return HSA_ERROR;
  auto l = std::make_unique<vnperforatorlist>();
  for (const auto& b : tools->breps)
    for (const Face& f : b->faces)
      if (f.outer.size() >= 3 && FaceNormal(f).Magnitude() > 0) l->items.push_back({f.outer, dir, depth});
  if (l->items.empty()) return HSA_ERROR;
  *out = l.release();
  return 0;
}

StatusInt hsaVNPerforator_getProfile2(const vnperforatorlist* list, int index, vnbreplist** out) {
  if (!list || !out || index < 0 || index >= list->Count()) return HSA_ERROR;
  const auto& p = list->items[index];
  // The profile becomes a face with no inner loops.
  Face f{p.profile, {}, 0};
  if (p.profile.size() < 3 || FaceNormal(f).Magnitude() == 0) return HSA_ERROR;
  auto l = std::make_unique<vnbreplist>();
  auto b = std::make_unique<vnbrep>();
  // The list holds a single type-2 B-rep containing only this face.
  b->type = 2;
  b->faces.push_back(std::move(f));
  l->breps.push_back(std::move(b));
  *out = l.release();
  return 0;
}

StatusInt hsaVNPerforatorList_getBrepList(const vnperforatorlist* list, vnbreplist** out) {
  if (!list || !out || list->items.empty()) return HSA_ERROR;
  auto l = std::make_unique<vnbreplist>();
  for (const auto& p : list->items) {
    std::vector<Face> faces;
    // Sweeps the profile by direction*depth into a prism. If any prism fails, the call aborts and
    // the unique_ptr releases the partly built list.
    if (!Prism(Face{p.profile, {}, 0}, Scale(p.direction, p.depth), faces)) return HSA_ERROR;
    l->breps.push_back(SolidOf(std::move(faces)));
  }
  *out = l.release();
  return 0;
}

StatusInt hsaVNFrame_getPerforationBrepList(const vnframe* f, vnbreplist** out) {
  vnperforatorlist* p = nullptr;
  if (!out || hsaVNFrame_getPerforatorList(f, &p) != 0) return HSA_ERROR;
  const StatusInt s = hsaVNPerforatorList_getBrepList(p, out);
  // The temporary perforator list is freed whether or not the conversion succeeded.
  hsaVNPerforatorList_free(&p);
  return s;
}

StatusInt hsaVNAdfCell_getPerforationBrepList(const vnadfcell* c, vnbreplist** out) {
  vnperforatorlist* p = nullptr;
  if (!out || hsaVNAdfCell_getPerforatorList(c, &p) != 0) return HSA_ERROR;
  const StatusInt s = hsaVNPerforatorList_getBrepList(p, out);
  hsaVNPerforatorList_free(&p);
  return s;
}

// Flattens the cell's outline onto the plane through its local origin, perpendicular to direction,
// and returns it as one closed shape.
StatusInt hsaVNAdfCell_getProjectionDescrByDir2(const vnadfcell* c, const DVec3d* direction, int, int,
                                                KCElementDescr** out) {
  int n = 0;
  Transform t;
  if (!c || !direction || !out || hsaVNAdfCell_getLocalCoords(c, &t) != 0) return HSA_ERROR;
  // This first call passes no buffer and only asks for the count n.
  hsaVNAdfCell_getOutline(c, nullptr, &n);
  if (n < 3) return HSA_ERROR;
  std::vector<DPoint3d> pts(static_cast<size_t>(n));
  DVec3d dir = *direction;
  if (hsaVNAdfCell_getOutline(c, pts.data(), &n) != 0 || dir.Normalize() == 0) return HSA_ERROR;
  const DPoint3d o = t.Multiply(DPoint3d{0, 0, 0});
  for (DPoint3d& p : pts) {
    // Subtracting each point's distance along dir projects it onto the plane. With dir (0,0,1) and
    // the origin at z = 0, the point (1,2,5) becomes (1,2,0).
    const double d = Dot(Sub(p, o), dir);
    p = DPoint3d{p.x - d * dir.x, p.y - d * dir.y, p.z - d * dir.z};
  }
  // An outline seen edge-on collapses to zero area and is rejected.
  if (FaceNormal(Face{pts, {}, 0}).Magnitude() == 0) return HSA_ERROR;
  KCElementDescr* templ = hsa::core::NewDescr(6);
  templ->el.level = c->origin.level;
  templ->el.colour = static_cast<uint8_t>(c->origin.colour);
  templ->el.style = static_cast<int8_t>(c->origin.style);
  templ->el.weight = static_cast<uint8_t>(c->origin.weight);
  templ->el.properties = HSA_PROP_GRAPHIC;
  templ->modelRef = c->origin.model;
  KCElementDescr* e = nullptr;
  const StatusInt s = hsaElmdscr_createFromVertices(&e, pts.data(), n, true, templ);
  hsa::core::FreeChain(templ);
  if (s != 0) return HSA_ERROR;
  *out = e;
  return 0;
}
