// Bodies embedded in host elements (faces as component shapes) and space elements made from bodies.
#include <hsa/core/model.h>
#include <hsa/geom/assemblies.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include <hsa/framework/internal/objects.h>
#include "src/brepimpl.h"
#include "src/clip2d.h"

using namespace hsa::geom;
using hsa::core::Data;
using hsa::core::ojson;

namespace {

// Builds a descriptor whose component chain is the body's faces as planar shape elements. It
// returns null for type 3 bodies, for bodies without faces, or when the face conversion fails, and
// callers treat null as failure. A type 1 body gives descriptor type 19 and any other type gives
// 18.
KCElementDescr* Embed(const vnbrep& b, int kind) {
  if (b.type == 3 || b.faces.empty()) return nullptr;
  // The polygonal faces alone (an exact B-rep's stand-in), so every face is a planar shape.
  vnbrep plain;
  plain.type = b.type;
  plain.faces = b.faces;
  plain.colour = b.colour, plain.style = b.style, plain.weight = b.weight, plain.level = b.level;
  KCElementDescr* faces = nullptr;
  // A non-zero status means no faces were made, and nothing has been allocated for the descriptor
  // yet.
  if (hsaVNBrep_getElmdscrSurface(&plain, &faces, 2, 0) != 0) return nullptr;
  KCElementDescr* d = hsa::core::NewDescr(b.type == 1 ? 19 : 18);
  // The faces carry the B-rep's symbology; the element takes it from the first.
  d->el.level = faces->el.level;
  d->el.colour = faces->el.colour;
  d->el.weight = faces->el.weight;
  d->el.style = faces->el.style;
  d->el.symbologyFlags = faces->el.symbologyFlags;
  // EmbeddedBody reads the body back from this component chain.
  d->components = faces;
  ojson& data = Data(d);
  // The flags and label mark the descriptor as an embedded body of the caller's kind.
  data["flags"] = ojson::array({"embeddedBrep"});
  data["label"] = ojson{{"kind", "ebrep"}, {"type", kind}};
  d->modelRef = hsaModelRef_getActive();
  return d;
}

}  // namespace

namespace hsa::geom {

// Undoes Embed by pooling the faces of every component into one solid. Type 18 becomes a sheet of
// type 2, matching Embed, which made 18 from bodies other than type 1.
StatusInt EmbeddedBody(const KCElementDescr* d, std::unique_ptr<vnbrep>& out) {
  if (!d || (d->el.type != 18 && d->el.type != 19) || !d->components) return HSA_ERROR;
  std::vector<Face> faces;
  for (const KCElementDescr* c = d->components; c; c = c->next) {
    vnbreplist* f = nullptr;
    // No-area components are skipped before the type check, so they never fail the call, whatever
    // their type.
    if (IsShapeOfNoArea(c)) continue;  // a sliver the file's faces held
    // Any other component type, or a failed conversion, fails the whole call.
    if (c->el.type != 6 || PlainElementBody(c, &f) != 0) return HSA_ERROR;
    for (auto& b : f->breps)
      for (Face& face : b->faces) faces.push_back(std::move(face));
    hsaVNBrepList_free(&f);
  }
  // Components that were all slivers leave no faces, which is an error rather than an empty solid.
  if (faces.empty()) return HSA_ERROR;
  out = SolidOf(std::move(faces));
  if (d->el.type == 18) out->type = 2;
  return 0;
}

}  // namespace hsa::geom

// The unnamed int parameters are ignored, and `*out` is written only on success.
StatusInt hsaVNBrep_getEmbeddedElmdscr(KCElementDescr** out, const vnbrep* brep, int, int, int kind) {
  if (!out || !brep) return HSA_ERROR;
  KCElementDescr* d = Embed(*brep, kind);
  if (!d) return HSA_ERROR;
  *out = d;
  return 0;
}

// The tail pointer keeps the chain in list order. On any failure the descriptors already built are
// freed and `*out` stays untouched.
StatusInt hsaVNBrepList_getEmbeddedElmdscr(KCElementDescr** out, const vnbreplist* list, int, int, int kind) {
  if (!out || !list || list->breps.empty()) return HSA_ERROR;
  KCElementDescr* chain = nullptr;
  KCElementDescr** tail = &chain;
  for (const auto& b : list->breps) {
    KCElementDescr* d = Embed(*b, kind);
    if (!d) {
      hsa::core::FreeChain(chain);
      return HSA_ERROR;
    }
    *tail = d;
    tail = &d->next;
  }
  *out = chain;
  return 0;
}

StatusInt hsaVNBrepList_getElmdscr(KCElementDescr** out, const vnbreplist* list, int space) {
  // Only space 1 is accepted, and the bodies must rise more than the tolerance.
  if (!out || !list || list->breps.empty() || space != 1) return HSA_ERROR;
  const DRange3d r = ListRange(*list);
  const double tol = Tolerance(r);
  if (r.IsEmpty() || !(r.high.z - r.low.z > tol)) return HSA_ERROR;
  // Every vertical line through a body meets a face that is not vertical, so those faces cover
  // the plan outline; faces turned down (a surface model may face inwards) are turned up.
  std::vector<Face> up;
  for (const auto& b : list->breps)
    for (const Face& f : b->faces) {
      const double z = FaceAreaVector(f).z;
      // Faces that are near vertical are skipped, since they add nothing to the plan. Area grows
      // with length squared, so it is compared with tol squared.
      if (!(std::fabs(z) > tol * tol)) continue;
      Face flat = f;
      for (auto& p : flat.outer) p.z = 0;
      for (auto& h : flat.holes)
        for (auto& p : h) p.z = 0;
      if (z < 0) {
        std::reverse(flat.outer.begin(), flat.outer.end());
        for (auto& h : flat.holes) std::reverse(h.begin(), h.end());
      }
      up.push_back(std::move(flat));
    }
  std::vector<Face> plan;
  // A clip with no clip faces and op 0 unites the flattened faces into the plan pieces.
  if (up.empty() || !Clip2d(up, {}, 0, false, Transform::Identity(), tol, plan) || plan.empty()) return HSA_ERROR;
  const Face* best = nullptr;
  for (const Face& f : plan)
    if (!best || FaceAreaVector(f).z > FaceAreaVector(*best).z) best = &f;
  auto points = [&](const Loop& l) {
    ojson a = ojson::array();
    // Footprint points sit at the bottom of the range, and the range's full height goes into the
    // record.
    for (const auto& p : l) a.push_back(hsa::core::PointJson(DPoint3d{p.x, p.y, r.low.z}));
    return a;
  };
  ojson rec{{"spaceType", 1}, {"footprint", points(best->outer)}, {"height", r.high.z - r.low.z}};
  if (!best->holes.empty()) {
    ojson holes = ojson::array();
    for (const Loop& h : best->holes) holes.push_back(points(h));
    rec["holes"] = std::move(holes);
  }
  const vnbrep& first = *list->breps.front();
  hsa::fw::Origin o;
  // Colour and weight are clamped at zero, while style and level are copied as they are.
  o.colour = std::max(first.colour, 0), o.style = first.style, o.weight = std::max(first.weight, 0);
  o.level = first.level;
  KCElementDescr* d = hsa::fw::FrameworkCell(o, "space", L"Space", L"Room");
  d->modelRef = hsaModelRef_getActive();
  Data(d)["space"] = std::move(rec);
  *out = d;
  return 0;
}
