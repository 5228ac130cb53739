// Stair bodies: each flight a stepped solid (risers and treads above, the carriage's sloped soffit
// below) swept across its width; landings as slabs. The flight's parts (carriage, treads, riser
// boards) and the stringers' boards are cut from the same profile, so the parts add up to the body.
#include <hsa/framework/forms.h>
#include <hsa/framework/frames.h>
#include <hsa/geom/assemblies.h>
#include <hsa/geom/bodies.h>

#include <cmath>
#include <memory>

#include <hsa/framework/internal/objects.h>
#include "src/brepimpl.h"
#include "src/clip2d.h"

using namespace hsa::geom;
using hsa::core::ojson;
using hsa::fw::Num;

namespace {

// A flight in its profile plane: local x along the run (s), y up (h), z across the width from
// the flight's left edge to its right.
struct Flight {
  Transform local;
  DVec3d left;  // world direction out of the left edge
  double w = 0, rh = 0, td = 0, nosing = 0, tol = 0;
  int risers = 0, treads = 0;
  Face profile;  // in local coordinates, z = 0
};

Face Rect(double s0, double s1, double h0, double h1) {
  return Face{Loop{{s0, h0, 0}, {s1, h0, 0}, {s1, h1, 0}, {s0, h1, 0}}};
}

bool ReadFlight(vnflight* f, Flight& fl) {
  DPoint3d p1, p2;
  fl.risers = hsaVNFlight_getRiserCount(f), fl.treads = hsaVNFlight_getTreadCount(f);
  vnriser* riser = hsaVNFlight_getTemplateRiser(f);
  if (hsaVNFlight_getPoints(f, &p1, &p2) != 0 || fl.risers < 1 || fl.treads < 1 || !riser) return false;
  fl.rh = hsaVNRiser_getActualHeight(riser), fl.w = hsaVNFlight_getWidth(f);
  fl.td = hsaVNFlight_getTreadDepth(f);
  if (!(fl.td > 0)) fl.td = hsaVNFlight_getLength(f) / fl.treads;
  fl.nosing = hsaVNFlight_getNosingDistance(f);
  const double cd = hsaVNFlight_getCarriageDepth(f), rh = fl.rh, td = fl.td;
  if (!(rh > 0) || !(td > 0) || !(fl.w > 0) || !(fl.nosing >= 0) || fl.nosing >= td) return false;
  DVec3d u{p2.x - p1.x, p2.y - p1.y, 0};
  if (u.Normalize() == 0) return false;
  const DVec3d z{0, 0, 1};
  fl.left = Cross(z, u);
  fl.local.InitFromOriginAndVectors(Add(p1, Scale(fl.left, fl.w / 2)), u, z, Cross(u, z));
  // Risers and treads up to the last tread (a last riser without a tread is the upper floor's
  // edge), then the soffit parallel to the pitch line.
  Loop prof = {{0, 0, 0}};
  const int steps = std::min(fl.risers, fl.treads);
  const double slope = rh / td, run = fl.treads * td;
  for (int i = 0; i < steps; ++i) {
    prof.push_back({i * td, (i + 1) * rh, 0});
    prof.push_back({(i + 1) * td, (i + 1) * rh, 0});
  }
  const double last = steps * rh;
  const double drop = cd > 0 ? cd * std::sqrt(1 + slope * slope) : 0;     // carriage depth square to the pitch
  if (cd > 0 && drop <= rh) return false;                                 // the soffit would cut off the treads
  const double s0 = (drop - rh) / slope, zEnd = rh + slope * run - drop;  // soffit at the floor and at the end
  if (cd > 0 && s0 < run && zEnd > 0) {
    prof.push_back({run, std::min(zEnd, last), 0});
    prof.push_back({s0, 0, 0});
  } else {
    prof.push_back({run, 0, 0});  // no carriage: solid down to the floor
  }
  fl.tol = Tolerance(LoopRange(prof));
  fl.profile = Face{CleanLoop(prof, 1e-9 * std::max(run, last))};
  return true;
}

// Prisms of local profiles across the flight's width (local z from z0 by depth), in world
// coordinates with the flight's symbology.
bool AddPrisms(const Flight& fl, vnflight* f, const std::vector<Face>& profiles, double z0, double depth,
               vnbreplist& out) {
  for (Face p : profiles) {
    for (auto& q : p.outer) q.z = z0;
    for (auto& h : p.holes)
      for (auto& q : h) q.z = z0;
    std::vector<Face> faces;
    if (!Prism(p, DVec3d{0, 0, depth}, faces)) return false;
    for (Face& face : faces) {
      for (auto& q : face.outer) q = fl.local.Multiply(q);
      for (auto& h : face.holes)
        for (auto& q : h) q = fl.local.Multiply(q);
    }
    auto b = SolidOf(std::move(faces));
    hsaVNFlight_getSymbology(f, &b->colour, &b->style, &b->weight, &b->level);
    out.breps.push_back(std::move(b));
  }
  return true;
}

// The parts of the flight's profile inside the rectangles (op 1) or outside all of them (op 2).
bool Cut(const Flight& fl, const std::vector<Face>& rects, int op, std::vector<Face>& out) {
  if (op == 2) return Clip2d({fl.profile}, rects, 2, false, Transform::Identity(), fl.tol, out);
  for (const Face& r : rects)
    if (!Clip2d({r}, {fl.profile}, 1, false, Transform::Identity(), fl.tol, out)) return false;
  return true;
}

// Step i's block behind its riser board (treads), the board (risers), or all of both.
enum class Part { Treads, Risers, Steps };

std::vector<Face> StepRects(const Flight& fl, Part part) {
  std::vector<Face> r;
  for (int i = 0; i < std::min(fl.risers, fl.treads); ++i) {
    const double s = i * fl.td, h0 = i * fl.rh, h1 = (i + 1) * fl.rh;
    if (part == Part::Steps)
      r.push_back(Rect(s, s + fl.td, h0, h1));
    else if (part == Part::Treads)
      r.push_back(Rect(s + fl.nosing, s + fl.td, h0, h1));
    else if (fl.nosing > 0)
      r.push_back(Rect(s, s + fl.nosing, h0, h1));
  }
  return r;
}

StatusInt FlightPart(vnflight* f, Part part, bool carriage, vnbreplist** out) {
  Flight fl;
  if (!out || !f || !ReadFlight(f, fl)) return HSA_ERROR;
  std::vector<Face> pieces;
  const std::vector<Face> rects = StepRects(fl, part);
  if (!carriage && rects.empty()) return HSA_ERROR;  // no riser boards without a nosing
  if (!Cut(fl, rects, carriage ? 2 : 1, pieces) || pieces.empty()) return HSA_ERROR;
  auto l = std::unique_ptr<vnbreplist>(NewList());
  if (!AddPrisms(fl, f, pieces, 0, fl.w, *l)) return HSA_ERROR;
  *out = l.release();
  return 0;
}

}  // namespace

StatusInt hsaVNStairCase_getBrepList(vnstaircase* s, vnbreplist** out) {
  if (!s || !out) return HSA_ERROR;
  auto l = std::make_unique<vnbreplist>();
  vnflightlist* flights = hsaVNStairCase_getFlightList(s);
  for (int i = 0; flights && hsaVNFlightList_getFlight(flights, i); ++i) {
    vnflight* f = hsaVNFlightList_getFlight(flights, i);
    Flight fl;
    // A flight without risers or treads has no body.
    if (!ReadFlight(f, fl) || !AddPrisms(fl, f, {fl.profile}, 0, fl.w, *l)) return HSA_ERROR;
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
  // The stringers' boards: a stair written as one body loses none of its parts. A stringer without
  // a side or size has no board.
  for (int i = 0; hsaVNStringerList_getStringer(hsaVNStairCase_getStringerList(s), i, nullptr, nullptr, nullptr) == 0;
       ++i) {
    vnformrecipelist* boards = nullptr;
    vnbreplist* body = nullptr;
    if (hsaVNStringer_createFormRecipeList(s, i, &boards, nullptr, nullptr) != 0) continue;
    const StatusInt st = hsaVNFormRecipeList_getBrepList(boards, &body);
    hsaVNFormRecipeList_free(&boards);
    if (st != 0) return HSA_ERROR;
    hsaVNBrepList_append(l.get(), &body);
  }
  if (l->breps.empty()) return HSA_ERROR;
  *out = l.release();
  return 0;
}

StatusInt hsaVNFlight_getFilteredBrepList(vnflight* f, int, vnbreplist** out) {
  return FlightPart(f, Part::Steps, true, out);
}
StatusInt hsaVNFlight_getTreadBreps(vnflight* f, vnbreplist** out) { return FlightPart(f, Part::Treads, false, out); }
StatusInt hsaVNFlight_getRiserBreps(vnflight* f, vnbreplist** out) { return FlightPart(f, Part::Risers, false, out); }

StatusInt hsaVNStairCase_synchronize(vnstaircase* s) {
  ojson* rec = hsa::fw::StairRecord(s);
  if (!rec || !rec->contains("flights") || !(*rec)["flights"].is_array() || (*rec)["flights"].empty()) return HSA_ERROR;
  ojson flights = (*rec)["flights"];  // changed as a whole or not at all
  for (ojson& f : flights) {
    DPoint3d p1, p2;
    if (!f.is_object() || !hsa::core::ReadPoint(f.value("p1", ojson()), p1) ||
        !hsa::core::ReadPoint(f.value("p2", ojson()), p2))
      return HSA_ERROR;
    const int risers = f.contains("risers") && f["risers"].is_number_integer() ? f["risers"].get<int>() : 0;
    const int treads = f.contains("treads") && f["treads"].is_number_integer() ? f["treads"].get<int>() : risers - 1;
    const double run = std::hypot(p2.x - p1.x, p2.y - p1.y), rise = p2.z - p1.z;
    const double tol = Tolerance(LoopRange({p1, p2}));
    if (risers < 1 || treads < 0 || !(run > tol)) return HSA_ERROR;
    // A climbing run line fixes the rise; a flat one keeps the riser height as the parameter.
    const double rh = rise > tol ? rise / risers : Num(f, "riserHeight");
    const double td = treads > 0 ? run / treads : Num(f, "treadDepth");
    if (!(rh > 0)) return HSA_ERROR;
    f["treads"] = treads;
    f["riserHeight"] = rh;
    if (td > 0) f["treadDepth"] = td;
  }
  (*rec)["flights"] = std::move(flights);
  hsa::fw::RefillStair(s);
  return 0;
}

StatusInt hsaVNStringer_createFormRecipeList(vnstaircase* s, int index, vnformrecipelist** flightsOut,
                                             vnformrecipelist** landingsOut, vnformrecipelist** endsOut) {
  if (landingsOut) *landingsOut = nullptr;
  if (endsOut) *endsOut = nullptr;
  if (!flightsOut) return HSA_ERROR;
  *flightsOut = nullptr;
  int side = 0;
  double height = 0, thickness = 0;
  if (!s || hsaVNStringerList_getStringer(hsaVNStairCase_getStringerList(s), index, &side, &height, &thickness) != 0 ||
      (side != 1 && side != 2) || !(height > 0) || !(thickness > 0))
    return HSA_ERROR;
  ojson recipes = ojson::array();
  vnflightlist* flights = hsaVNStairCase_getFlightList(s);
  for (int i = 0; flights && hsaVNFlightList_getFlight(flights, i); ++i) {
    vnflight* f = hsaVNFlightList_getFlight(flights, i);
    Flight fl;
    if (!ReadFlight(f, fl)) return HSA_ERROR;
    // Lower edge on the line through the steps' inner corners, `height` deep square to the pitch.
    const double slope = fl.rh / fl.td, run = fl.treads * fl.td, up = height * std::sqrt(1 + slope * slope);
    const double z0 = side == 1 ? 0 : fl.w;  // the left or the right edge of the flight
    ojson profile = ojson::array();
    for (const DPoint3d& p :
         {DPoint3d{0, 0, z0}, DPoint3d{run, slope * run, z0}, DPoint3d{run, slope * run + up, z0}, DPoint3d{0, up, z0}})
      profile.push_back(hsa::core::PointJson(fl.local.Multiply(p)));
    const DVec3d out = side == 1 ? fl.left : Scale(fl.left, -1);
    int colour = 0, style = 0, weight = 0;
    uint32_t level = 0;
    hsaVNFlight_getSymbology(f, &colour, &style, &weight, &level);
    recipes.push_back(
        ojson{{"kind", "extrusion"},
              {"base", ojson{{"profile", std::move(profile)}}},
              {"height", thickness},
              {"sweepDirection", ojson::array({out.x, out.y, out.z})},
              {"symbology", ojson{{"colour", colour}, {"style", style}, {"weight", weight}, {"level", level}}}});
  }
  if (recipes.empty()) return HSA_ERROR;
  // Through a transient form element, as recipes are read from elements.
  KCElementDescr* d = hsa::core::NewDescr(2);
  hsa::core::Data(d)["form"] = ojson{{"recipes", std::move(recipes)}};
  const StatusInt st = hsaVNFormRecipeList_constructFromElmdscr(flightsOut, d);
  hsa::core::FreeChain(d);
  return st;
}
