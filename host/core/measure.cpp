/*
 * Measures elements: area, perimeter and centroid of closed shapes with holes, the point on an
 * element nearest a given point, an element's range, and the element an association refers to.
 * Shapes are reduced to vertex polygons, with arcs sampled into points. Area and centroid come
 * from a fan of triangles projected on the outline's Newell normal. Nearest points use exact
 * projection for straight segments and a sample-then-golden-section search for arcs and B-splines,
 * walking sibling and component chains recursively.
 */
#include <hsa/core/bspline.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <hsa/core/internal/elements.h>
#include <hsa/core/internal/state.h>

using namespace hsa::core;

namespace {

// Samples the arc evenly by parameter, stepsPerTurn points per full turn plus one: a quarter turn
// at 720 gives 181 points. Each point is taken on the axis-aligned ellipse, rotated by m and moved
// to the centre c. An arc that cannot be extracted gives no points.
std::vector<DPoint3d> ArcPoints(const KCElement& el, int stepsPerTurn = 720) {
  double start = 0, sweep = 0, a = 0, b = 0;
  RotMatrix m;
  DPoint3d c;
  if (hsaArc_extract(nullptr, &start, &sweep, &a, &b, &m, &c, nullptr, nullptr, &el) != HSA_SUCCESS) return {};
  const int n = std::max(2, static_cast<int>(std::ceil(std::fabs(sweep) / (2 * M_PI) * stepsPerTurn)) + 1);
  std::vector<DPoint3d> pts;
  for (int k = 0; k < n; ++k) {
    const double t = start + sweep * k / (n - 1);
    DPoint3d p{a * std::cos(t), b * std::sin(t), 0};
    m.multiply(p);
    pts.push_back({p.x + c.x, p.y + c.y, p.z + c.z});
  }
  return pts;
}

// Vertices of a closed boundary element (shape, or complex shape of lines, line strings, arcs).
bool Boundary(const KCElementDescr* d, std::vector<DPoint3d>& out) {
  out.clear();
  // A shape's vertices are read straight from its data, and at least three are needed.
  if (d->el.type == 6) {
    const ojson* data = Data(d->el);
    return data && data->contains("vertices") && ReadPoints((*data)["vertices"], out) && out.size() >= 3;
  }
  if (d->el.type != 14) return false;
  // Components are joined end to end. Any non-arc component whose vertices cannot be read fails
  // the whole boundary.
  for (const KCElementDescr* c = d->components; c; c = c->next) {
    std::vector<DPoint3d> pts;
    if (c->el.type == 15 || c->el.type == 16) {
      pts = ArcPoints(c->el);
    } else {
      const ojson* data = Data(c->el);
      if (!data || !data->contains("vertices") || !ReadPoints((*data)["vertices"], pts)) return false;
    }
    for (const auto& p : pts)
      if (out.empty() || out.back().DistanceSquared(p) > 1e-18) out.push_back(p);
  }
  // Drops a closing point equal to the first, since the outline is treated as closed.
  if (out.size() > 1 && out.front().DistanceSquared(out.back()) <= 1e-18) out.pop_back();
  return out.size() >= 3;
}

// Newell's method: the sum points along the outline's normal, oriented by its winding, and its
// length is twice the enclosed area, for non-convex outlines too.
DVec3d Newell(const std::vector<DPoint3d>& p) {
  DVec3d n;
  for (size_t i = 0; i < p.size(); ++i) {
    const DPoint3d& a = p[i];
    const DPoint3d& b = p[(i + 1) % p.size()];
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
  }
  return n;
}

// Includes the closing edge from the last point back to the first.
double Perimeter(const std::vector<DPoint3d>& p) {
  double s = 0;
  for (size_t i = 0; i < p.size(); ++i) s += p[i].Distance(p[(i + 1) % p.size()]);
  return s;
}

// Area (unsigned) and centroid of a planar polygon, by a fan of triangles.
void AreaCentroid(const std::vector<DPoint3d>& p, const DVec3d& unit, double& area, DPoint3d& centroid) {
  double sum = 0;
  DPoint3d acc;
  for (size_t i = 1; i + 1 < p.size(); ++i) {
    const DPoint3d &a = p[0], &b = p[i], &c = p[i + 1];
    const DVec3d u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
    // Signed area of the triangle (p[0], b, c) measured along the unit normal. Triangles that fold
    // back count negative, so non-convex polygons still sum correctly. For the unit square (0,0),
    // (1,0), (1,1), (0,1) with normal +z, the two triangles give 0.5 each, so the area is 1 and
    // the centroid (0.5, 0.5).
    const double w =
        0.5 * ((u.y * v.z - u.z * v.y) * unit.x + (u.z * v.x - u.x * v.z) * unit.y + (u.x * v.y - u.y * v.x) * unit.z);
    sum += w;
    acc.x += w * (a.x + b.x + c.x) / 3;
    acc.y += w * (a.y + b.y + c.y) / 3;
    acc.z += w * (a.z + b.z + c.z) / 3;
  }
  area = std::fabs(sum);
  // A zero total falls back to the first vertex.
  centroid = sum != 0 ? DPoint3d{acc.x / sum, acc.y / sum, acc.z / sum} : p[0];
}

// Counts only elements of type 2 whose flags array holds one of the two markers.
bool IsHoleCell(const KCElementDescr* d) {
  const ojson* data = d->el.type == 2 ? Data(d->el) : nullptr;
  const auto flags = data ? data->find("flags") : ojson::const_iterator();
  if (!data || flags == data->end() || !flags->is_array()) return false;
  for (const auto& f : *flags)
    if (f == "groupedHole" || f == "shapeWithHoles") return true;
  return false;
}

// A shape, or a grouped hole: a cell of a solid outline followed by the hole outlines.
StatusInt Measure(const KCElementDescr* d, double* area, double* perimeter, DPoint3d* centroid) {
  if (!d) return HSA_ERROR;
  std::vector<std::vector<DPoint3d>> holes;
  // In a hole cell the first component is the solid outline. Each later component with a usable
  // boundary is a hole, and the others are skipped.
  if (IsHoleCell(d)) {
    if (!d->components) return HSA_ERROR;
    for (const KCElementDescr* c = d->components->next; c; c = c->next)
      if (std::vector<DPoint3d> hole; Boundary(c, hole)) holes.push_back(std::move(hole));
    d = d->components;
  }
  std::vector<DPoint3d> outer;
  if (!Boundary(d, outer)) return HSA_ERROR;
  DVec3d n = Newell(outer);
  // A degenerate outline, such as collinear points, has no normal and fails.
  if (n.Normalize() == 0) return HSA_ERROR;
  double a = 0;
  DPoint3d c;
  AreaCentroid(outer, n, a, c);
  double per = Perimeter(outer);
  double total = a;
  // The moment is area-weighted so that holes can be subtracted before dividing. A 10 by 10 square
  // with a 2 by 2 hole gives area 96 and perimeter 48.
  DPoint3d moment{c.x * a, c.y * a, c.z * a};
  const ojson* data = Data(d->el);
  if (data && data->contains("holes"))
    for (const auto& h : (*data)["holes"])
      if (std::vector<DPoint3d> hole; ReadPoints(h, hole) && hole.size() >= 3) holes.push_back(std::move(hole));
  for (const std::vector<DPoint3d>& hole : holes) {
    double ha = 0;
    DPoint3d hc;
    // Holes are measured along the outline's normal. Because the area is unsigned and the centroid
    // divides by the signed sum, a hole's winding does not matter.
    AreaCentroid(hole, n, ha, hc);
    total -= ha;
    moment = {moment.x - hc.x * ha, moment.y - hc.y * ha, moment.z - hc.z * ha};
    per += Perimeter(hole);
  }
  if (area) *area = total;
  if (perimeter) *perimeter = per;
  // With no area left, the outline's centroid is reported.
  if (centroid) *centroid = total > 0 ? DPoint3d{moment.x / total, moment.y / total, moment.z / total} : c;
  return HSA_SUCCESS;
}

// Nearest point of a parametric curve on [t0, t1]: the best of `samples` even steps, then a
// golden-section search in the bracket around it (far cheaper than a dense polygon).
template <class At>
void ClosestOnCurve(const At& at, double t0, double t1, int samples, const DPoint3d& p, DPoint3d& best, double& bestD) {
  // bi is the index of the best sample and bd its squared distance; -1 means none yet.
  int bi = 0;
  double bd = -1;
  for (int i = 0; i <= samples; ++i) {
    const DPoint3d q = at(t0 + (t1 - t0) * i / samples);
    const double d = q.DistanceSquared(p);
    if (bd < 0 || d < bd) bd = d, bi = i;
  }
  if (bd < 0) return;
  // The search bracket spans one sample on each side of the best, clipped to the ends of the
  // range.
  double lo = t0 + (t1 - t0) * std::max(0, bi - 1) / samples, hi = t0 + (t1 - t0) * std::min(samples, bi + 1) / samples;
  // The golden-ratio fraction is about 0.618. Each step keeps one interior point and narrows the
  // bracket by that factor, so 60 steps shrink it to about 3e-13 of its width.
  const double g = 0.5 * (std::sqrt(5.0) - 1);
  double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
  double fa = at(a).DistanceSquared(p), fb = at(b).DistanceSquared(p);
  for (int k = 0; k < 60 && hi - lo > 0; ++k) {
    if (fa <= fb) {
      hi = b, b = a, fb = fa, a = hi - g * (hi - lo), fa = at(a).DistanceSquared(p);
    } else {
      lo = a, a = b, fa = fb, b = lo + g * (hi - lo), fb = at(b).DistanceSquared(p);
    }
  }
  DPoint3d q = at(0.5 * (lo + hi));
  // If the refined point is worse than the best sample, as when the distance has several dips in
  // the bracket, the sample is kept.
  if (q.DistanceSquared(p) > bd) q = at(t0 + (t1 - t0) * bi / samples);
  // best and bestD are shared across calls and hold the true distance, not its square, so the
  // nearest of several curves wins.
  const double dist = q.Distance(p);
  if (bestD < 0 || dist < bestD) {
    bestD = dist;
    best = q;
  }
}

void ClosestOnArc(const KCElement& el, const DPoint3d& p, DPoint3d& best, double& bestD) {
  double start = 0, sweep = 0, a = 0, b = 0;
  RotMatrix m;
  DPoint3d c;
  if (hsaArc_extract(nullptr, &start, &sweep, &a, &b, &m, &c, nullptr, nullptr, &el) != HSA_SUCCESS) return;
  auto at = [&](double t) {
    DPoint3d q{a * std::cos(t), b * std::sin(t), 0};
    m.multiply(q);
    return DPoint3d{q.x + c.x, q.y + c.y, q.z + c.z};
  };
  // At least 8 samples, 64 per full turn: a quarter turn gets 16.
  const int samples = std::max(8, static_cast<int>(std::ceil(std::fabs(sweep) / (2 * M_PI) * 64)));
  ClosestOnCurve(at, start, start + sweep, samples, p, best, bestD);
}

// The curve itself, not its control polygon.
void ClosestOnBspline(const KCElement& el, const DPoint3d& p, DPoint3d& best, double& bestD) {
  KCBsplineCurve curve;
  if (hsaBspline_convertToCurve(&curve, &el) != HSA_SUCCESS) return;
  double u0 = 0, u1 = 0;
  if (hsaBspline_extractParameterRange(&curve, &u0, &u1) == HSA_SUCCESS && u1 > u0) {
    // ok turns false if any evaluation fails, and the result is then discarded.
    bool ok = true;
    auto at = [&](double u) {
      DPoint3d q;
      if (bspcurv_evaluateCurvePoint(&q, nullptr, &curve, u) != HSA_SUCCESS) ok = false;
      return q;
    };
    DPoint3d q;
    double d = -1;
    // At least 64 samples, or 16 per pole if that is more.
    ClosestOnCurve(at, u0, u1, std::max(64, 16 * curve.params.numPoles), p, q, d);
    if (ok && d >= 0 && (bestD < 0 || d < bestD)) {
      bestD = d;
      best = q;
    }
  }
  // The curve is freed whenever conversion succeeded, even when its range is unusable.
  bspcurv_freeCurve(&curve);
}

// Walks d and the siblings after it, recursing into each one's components, and updates best and
// bestD with any closer point. Types not listed add nothing themselves, but their components are
// still visited.
void Closest(const KCElementDescr* d, const DPoint3d& p, DPoint3d& best, double& bestD) {
  for (; d; d = d->next) {
    std::vector<DPoint3d> pts;
    bool closed = false;
    switch (d->el.type) {
      case 3:
      case 4:
      case 6:
      case 11:
      case 13:
      case 22:
      case 36: {
        const ojson* data = Data(d->el);
        if (data && data->contains("vertices")) ReadPoints((*data)["vertices"], pts);
        // Only type 6 gets the closing segment from the last vertex back to the first.
        closed = d->el.type == 6;
        break;
      }
      case 15:
      case 16:
        ClosestOnArc(d->el, p, best, bestD);
        break;
      case 21:
      case 27:
        ClosestOnBspline(d->el, p, best, bestD);
        break;
      default:
        break;
    }
    // n points give n - 1 segments when open and n when closed; fewer than two points give none.
    const size_t segs = pts.size() < 2 ? 0 : pts.size() - (closed ? 0 : 1);
    for (size_t i = 0; i < segs; ++i) {
      const DPoint3d& a = pts[i];
      const DPoint3d& b = pts[(i + 1) % pts.size()];
      const DVec3d e{b.x - a.x, b.y - a.y, b.z - a.z};
      const double ee = e.x * e.x + e.y * e.y + e.z * e.z;
      // Projects p onto the segment and clamps it to the ends. The segment (0,0,0)–(10,0,0) and p
      // = (3,4,0) give t = 0.3, q = (3,0,0) and distance 4. A zero-length segment uses its start.
      double t = ee > 0 ? ((p.x - a.x) * e.x + (p.y - a.y) * e.y + (p.z - a.z) * e.z) / ee : 0;
      t = std::fmax(0, std::fmin(1, t));
      const DPoint3d q{a.x + t * e.x, a.y + t * e.y, a.z + t * e.z};
      const double dist = q.Distance(p);
      if (bestD < 0 || dist < bestD) {
        bestD = dist;
        best = q;
      }
    }
    Closest(d->components, p, best, bestD);
  }
}

}  // namespace

StatusInt hsaElmdscr_computeRange(DPoint3d* low, DPoint3d* high, const KCElementDescr* descr) {
  if (!descr) return HSA_ERROR;
  const DRange3d r = ElementRange(descr);
  // An element with no extent fails and leaves low and high untouched.
  if (r.IsEmpty()) return HSA_ERROR;
  if (low) *low = r.low;
  if (high) *high = r.high;
  return HSA_SUCCESS;
}

StatusInt hsaElmdscr_distanceAtPoint(const KCElementDescr* descr, const DPoint3d* point, double, DPoint3d* closest,
                                     double* distance) {
  if (!descr || !point) return HSA_ERROR;
  DPoint3d best;
  double bestD = -1;
  Closest(descr, *point, best, bestD);
  // bestD stays -1 when no part produced a point.
  if (bestD < 0) return HSA_ERROR;
  if (closest) *closest = best;
  if (distance) *distance = bestD;
  return HSA_SUCCESS;
}

// The tolerance and the last argument are unused.
StatusInt hsaMeasure_areaProperties(const KCElementDescr* descr, double, double* area, double* perimeter,
                                    DPoint3d* centroid, void*) {
  return Measure(descr, area, perimeter, centroid);
}

StatusInt hsaMeasure_elmDscrArea(const KCElementDescr* descr, double* area, double* perimeter) {
  return Measure(descr, area, perimeter, nullptr);
}

StatusInt hsaAssoc_getElementDescr(KCElementDescr** out, const HsaAssociation* association, PlxModelRef* model) {
  if (!out || !association) return HSA_ERROR;
  // A null model means the active one.
  PlxModelRef* target = model ? model : hsaModelRef_getActive();
  if (association->attachmentId) {
    HsaModelRefIterator* it = nullptr;
    PlxModelRef* found = nullptr;
    if (hsaModelRefIterator_create(&it, target, 2, -1) == HSA_SUCCESS) {
      // The last matching reference wins. When none matches, found stays null and that null
      // becomes the target.
      while (PlxModelRef* m = hsaModelRefIterator_getNext(it))
        if (hsaModelRef_getAttachmentID(m) == association->attachmentId) found = m;
      hsaModelRefIterator_free(&it);
    }
    target = found;
  }
  Model* m = AsModel(target);
  ElementRefBase* e = m ? m->FindId(association->elementId) : nullptr;
  if (!e) return HSA_ERROR;
  // Reads the element at its position in the model that holds it.
  return hsaElmdscr_read(out, e->pos, target);
}
