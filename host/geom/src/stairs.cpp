// Stair bodies: each flight a stepped solid (risers and treads above, the carriage's sloped soffit
// below) swept across its width; landings as slabs.
#include <hsa/framework/forms.h>
#include <hsa/framework/frames.h>
#include <hsa/geom/bodies.h>

#include <cmath>
#include <memory>

#include "geom/src/brepimpl.h"

using namespace hsa::geom;

namespace {

bool FlightFaces(vnflight* f, std::vector<Face>& out) {
  DPoint3d p1, p2;
  const int risers = hsaVNFlight_getRiserCount(f), treads = hsaVNFlight_getTreadCount(f);
  vnriser* riser = hsaVNFlight_getTemplateRiser(f);
  if (hsaVNFlight_getPoints(f, &p1, &p2) != 0 || risers < 1 || treads < 1 || !riser) return false;
  const double rh = hsaVNRiser_getActualHeight(riser), w = hsaVNFlight_getWidth(f);
  double td = hsaVNFlight_getTreadDepth(f);
  if (!(td > 0)) td = hsaVNFlight_getLength(f) / treads;
  const double cd = hsaVNFlight_getCarriageDepth(f);
  if (!(rh > 0) || !(td > 0) || !(w > 0)) return false;
  DVec3d u{p2.x - p1.x, p2.y - p1.y, 0};
  if (u.Normalize() == 0) return false;
  const DVec3d z{0, 0, 1}, v = Cross(z, u);
  // Profile in (run, height): risers and treads up to the last tread (a last riser without a
  // tread is the upper floor's edge), then the soffit parallel to the pitch line.
  std::vector<std::pair<double, double>> prof = {{0, 0}};
  const double slope = rh / td, run = treads * td;
  for (int i = 0; i < std::min(risers, treads); ++i) {
    prof.push_back({i * td, (i + 1) * rh});
    prof.push_back({(i + 1) * td, (i + 1) * rh});
  }
  const double last = std::min(risers, treads) * rh;
  const double drop = cd > 0 ? cd * std::sqrt(1 + slope * slope) : 0;  // carriage depth square to the pitch
  if (cd > 0 && drop <= rh) return false;  // the soffit would cut off the treads
  const double s0 = (drop - rh) / slope, zEnd = rh + slope * run - drop;  // soffit at the floor and at the end
  if (cd > 0 && s0 < run && zEnd > 0) {
    prof.push_back({run, std::min(zEnd, last)});
    prof.push_back({s0, 0});
  } else {
    prof.push_back({run, 0});  // no carriage: solid down to the floor
  }
  Face face;
  for (const auto& [s, h] : prof) face.outer.push_back(Add(Add(p1, Scale(u, s)), DVec3d{v.x * -w / 2, v.y * -w / 2, h}));
  face.outer = CleanLoop(face.outer, 1e-9 * std::max(run, last));
  return Prism(face, Scale(v, w), out);
}

}  // namespace

StatusInt hsaVNStairCase_getBrepList(vnstaircase* s, vnbreplist** out) {
  if (!s || !out) return HSA_ERROR;
  auto l = std::make_unique<vnbreplist>();
  vnflightlist* flights = hsaVNStairCase_getFlightList(s);
  for (int i = 0; flights && hsaVNFlightList_getFlight(flights, i); ++i) {
    vnflight* f = hsaVNFlightList_getFlight(flights, i);
    std::vector<Face> faces;
    if (!FlightFaces(f, faces)) return HSA_ERROR;  // a flight without risers or treads
    auto b = SolidOf(std::move(faces));
    hsaVNFlight_getSymbology(f, &b->colour, &b->style, &b->weight, &b->level);
    l->breps.push_back(std::move(b));
  }
  vnlandinglist* landings = hsaVNStairCase_getLandingList(s);
  for (int i = 0; landings && hsaVNLandingList_getLanding(landings, i); ++i) {
    vnformrecipelist* slab = nullptr;
    vnbreplist* body = nullptr;
    if (hsaVNLanding_getFormRecipeList(hsaVNLandingList_getLanding(landings, i), &slab) != 0) return HSA_ERROR;
    StatusInt st = hsaVNFormRecipeList_getBrepList(slab, &body);
    hsaVNFormRecipeList_free(&slab);
    if (st != 0) return HSA_ERROR;
    hsaVNBrepList_append(l.get(), &body);
  }
  if (l->breps.empty()) return HSA_ERROR;
  *out = l.release();
  return 0;
}
