// Roof planes and bodies from the roof record; curtain-wall part prisms.
#include <hsa/framework/curtainwall.h>
#include <hsa/framework/frames.h>
#include <hsa/geom/roofs.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include <hsa/framework/internal/objects.h>
#include "src/brepimpl.h"
#include "src/clip2d.h"

using namespace hsa::geom;

namespace {

struct RoofPlane {
  double cx = 0, cy = 0, c0 = 0;  // height = c0 + cx x + cy y
  double slope = 0;
  std::vector<Face> region;  // plan, z = 0
};

// Convex polygon of the half-plane a x + b y <= e clipped from `poly`.
Loop ClipHalf(const Loop& poly, double a, double b, double e) {
  Loop out;
  for (size_t i = 0; i < poly.size(); ++i) {
    const DPoint3d &p = poly[i], &q = poly[(i + 1) % poly.size()];
    const double fp = a * p.x + b * p.y - e, fq = a * q.x + b * q.y - e;
    if (fp <= 0) out.push_back(p);
    if ((fp < 0 && fq > 0) || (fp > 0 && fq < 0)) {
      const double t = fp / (fp - fq);
      out.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), 0});
    }
  }
  return out;
}

bool RoofPlanes(const vnroof* r, std::vector<RoofPlane>& planes, double& tol) {
  int n = 0;
  if (!r) return false;
  hsaVNRoof_getOutline(r, nullptr, &n);
  if (n < 3) return false;
  Loop outline(static_cast<size_t>(n));
  if (hsaVNRoof_getOutline(r, outline.data(), &n) != 0) return false;
  // The eave height is the z of the eaves; without one, the outline's.
  const double eave = hsaVNRoof_getEaveHeight(r) != 0 ? hsaVNRoof_getEaveHeight(r) : outline[0].z;
  bool sloped = false;
  for (int i = 0; i < n; ++i) sloped = sloped || hsaVNRoof_getSlope(r, i) > 0;
  Face plan;
  for (const auto& p : outline) plan.outer.push_back({p.x, p.y, 0});
  const double az = AreaVector(plan.outer).z;
  const DRange3d range = LoopRange(plan.outer);
  tol = Tolerance(range);
  if (std::fabs(az) <= tol * tol) return false;
  const bool ccw = az > 0;
  const double size = 4 * range.DiagonalDistance();
  const DPoint3d mid{(range.low.x + range.high.x) / 2, (range.low.y + range.high.y) / 2, 0};
  for (int i = 0; i < n; ++i) {
    const DPoint3d &a = plan.outer[i], &b = plan.outer[(i + 1) % n];
    DVec3d d = Sub(b, a);
    RoofPlane pl;
    pl.slope = hsaVNRoof_getSlope(r, i);
    if (!(pl.slope >= 0) || !(pl.slope < std::numbers::pi / 2)) return false;
    // A repeated point carries no plane; nor does a gable edge (slope 0) of a sloped roof. A roof
    // without slopes is flat: the first edge's plane.
    if (d.Normalize() <= tol || (sloped && pl.slope == 0) || (!sloped && i > 0)) {
      pl.c0 = HUGE_VAL;
      planes.push_back(pl);
      continue;
    }
    const DVec3d in = ccw ? DVec3d{-d.y, d.x, 0} : DVec3d{d.y, -d.x, 0};
    const double k = std::tan(pl.slope);
    pl.cx = k * in.x;
    pl.cy = k * in.y;
    pl.c0 = eave - k * (in.x * a.x + in.y * a.y);
    planes.push_back(pl);
  }
  // Each plane acts on its slab: the inner side of its edge, bounded at a reflex corner by the
  // valley (where it meets the plane of the corner's other edge). The roof is the lowest slab.
  std::vector<Loop> slabs(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const RoofPlane& p = planes[i];
    if (std::isinf(p.c0)) continue;
    Loop cell{{mid.x - size, mid.y - size, 0},
              {mid.x + size, mid.y - size, 0},
              {mid.x + size, mid.y + size, 0},
              {mid.x - size, mid.y + size, 0}};
    if (p.slope > 0) cell = ClipHalf(cell, -p.cx, -p.cy, p.c0 - eave);
    slabs[i] = cell;
  }
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;  // edges i and j meet at vertex j
    const DVec3d u = Sub(plan.outer[j], plan.outer[i]), v = Sub(plan.outer[(j + 1) % n], plan.outer[j]);
    const double turn = u.x * v.y - u.y * v.x;
    if ((ccw ? -turn : turn) <= tol * std::max(u.Magnitude(), v.Magnitude())) continue;  // convex or straight
    const RoofPlane &pa = planes[i], &pb = planes[j];
    if (std::isinf(pa.c0) || std::isinf(pb.c0) || std::hypot(pa.cx - pb.cx, pa.cy - pb.cy) * size <= tol) continue;
    // Slab of i: h_i >= h_j; slab of j: h_j >= h_i.
    slabs[i] = ClipHalf(slabs[i], pb.cx - pa.cx, pb.cy - pa.cy, pa.c0 - pb.c0);
    slabs[j] = ClipHalf(slabs[j], pa.cx - pb.cx, pa.cy - pb.cy, pb.c0 - pa.c0);
  }
  double covered = 0;
  for (int i = 0; i < n; ++i) {
    RoofPlane& pi = planes[i];
    if (std::isinf(pi.c0) || slabs[i].size() < 3) continue;
    // Where another slab lies lower (or is the same plane of an earlier edge), this one is hidden.
    std::vector<Face> lower;
    for (int j = 0; j < n; ++j) {
      const RoofPlane& pj = planes[j];
      if (j == i || std::isinf(pj.c0) || slabs[j].size() < 3) continue;
      const double a = pj.cx - pi.cx, b = pj.cy - pi.cy, e = pi.c0 - pj.c0;  // h_j <= h_i
      if (std::hypot(a, b) * size <= tol) {                                  // parallel planes
        if ((std::fabs(e) <= tol && j < i) || e > tol) lower.push_back(Face{slabs[j], {}, 0});
        continue;
      }
      Loop q = ClipHalf(slabs[j], a, b, e);
      if (q.size() >= 3) lower.push_back(Face{std::move(q), {}, 0});
    }
    std::vector<Face> mine, region;
    if (!Clip2d({plan}, {Face{slabs[i], {}, 0}}, 1, false, Transform::Identity(), tol, mine)) return false;
    if (lower.empty())
      region = std::move(mine);
    else if (!mine.empty() && !Clip2d(mine, lower, 2, false, Transform::Identity(), tol, region))
      return false;
    for (Face& f : region)
      if (std::fabs(FaceAreaVector(f).z) > tol * tol) {
        covered += std::fabs(FaceAreaVector(f).z);
        pi.region.push_back(std::move(f));
      }
  }
  // The slabs must tile the outline, and no plane may dip below the eaves; an outline whose roof
  // this construction cannot give (a gap or an overlap) is not available rather than wrong.
  if (std::fabs(covered - std::fabs(az)) > 1e-6 * std::fabs(az)) return false;
  for (const RoofPlane& p : planes)
    for (const Face& f : p.region)
      for (const auto& q : f.outer)
        if (p.c0 + p.cx * q.x + p.cy * q.y < eave - tol) return false;
  return true;
}

Face Lift(const Face& f, const RoofPlane& p, double dz) {
  auto lift = [&](const Loop& l) {
    Loop r;
    for (const auto& q : l) r.push_back({q.x, q.y, p.c0 + p.cx * q.x + p.cy * q.y + dz});
    return r;
  };
  Face g{lift(f.outer), {}, 0};
  for (const Loop& h : f.holes) g.holes.push_back(lift(h));
  return g;
}

}  // namespace

StatusInt hsaVNRoof_getFaceBrepList(const vnroof* r, vnbreplist** out) {
  std::vector<RoofPlane> planes;
  double tol = 0;
  if (!out || !RoofPlanes(r, planes, tol)) return HSA_ERROR;
  auto l = std::make_unique<vnbreplist>();
  for (const RoofPlane& p : planes)
    for (const Face& f : p.region) {
      auto b = std::make_unique<vnbrep>();
      b->type = 2;
      b->faces.push_back(Lift(f, p, 0));
      l->breps.push_back(std::move(b));
    }
  if (l->breps.empty()) return HSA_ERROR;
  *out = l.release();
  return 0;
}

StatusInt hsaVNRoof_getBrepList(const vnroof* r, vnbreplist** out) {
  std::vector<RoofPlane> planes;
  double tol = 0;
  const double t = r ? hsaVNRoof_getThickness(r) : 0;
  if (!out || !(t > 0) || !RoofPlanes(r, planes, tol)) return HSA_ERROR;
  auto l = std::make_unique<vnbreplist>();
  for (const RoofPlane& p : planes)
    for (const Face& f : p.region) {
      std::vector<Face> faces;
      if (!Prism(Lift(f, p, 0), DVec3d{0, 0, t / std::cos(p.slope)}, faces)) return HSA_ERROR;
      l->breps.push_back(SolidOf(std::move(faces)));
    }
  if (l->breps.empty()) return HSA_ERROR;
  *out = l.release();
  return 0;
}

StatusInt hsaVNCurtainWall_getBrepList(const Corvane::PlxPlatform::ElementHandle& element, vnbreplist** out) {
  using namespace Corvane::Building::CurtainWalls;
  if (!out) return HSA_ERROR;
  CurtainWallPtr wall = CurtainWall::FromElement(element);
  if (!wall) return HSA_ERROR;
  auto l = std::make_unique<vnbreplist>();
  auto add = [&](Corvane::PlxPlatform::ElementHandle& part) {
    const KCElementDescr* d = part.GetElementDescrCP();
    const hsa::core::ojson* data = d ? hsa::core::Data(d->el) : nullptr;
    if (!data || !data->contains("profile") || !data->contains("extrude")) return;
    Face prof;
    DPoint3d e;
    if (!hsa::core::ReadPoints((*data)["profile"].value("vertices", hsa::core::ojson()), prof.outer) ||
        !hsa::core::ReadPoint((*data)["extrude"], e))
      return;
    std::vector<Face> faces;
    if (!Prism(prof, DVec3d{e.x, e.y, e.z}, faces)) return;
    auto b = SolidOf(std::move(faces));
    b->colour = d->el.colour, b->style = d->el.style, b->weight = d->el.weight, b->level = d->el.level;
    l->breps.push_back(std::move(b));
  };
  std::vector<int> ids;
  wall->GetTopologyP()->CollectFacesInMesh(ids, 1);
  for (int id : ids) {
    Corvane::PlxPlatform::ElementHandle part;
    if (CurtainWall::CreatePanelElement(*wall, part, element, id, element.GetModelRef()) == HSA_SUCCESS) add(part);
  }
  ids.clear();
  wall->GetTopologyP()->CollectEdgesInMesh(ids, 1, 0);
  for (int id : ids) {
    Corvane::PlxPlatform::ElementHandle part;
    if (CurtainWall::CreateMullionElement(*wall, part, element, id, element.GetModelRef()) == HSA_SUCCESS) add(part);
  }
  if (l->breps.empty()) return HSA_ERROR;
  *out = l.release();
  return 0;
}
