/*
 * Converts element data read as JSON into B-spline curves and surfaces held in calloc'd buffers,
 * and evaluates, strokes, opens, reverses and transforms them. Most operations first turn a stored
 * curve, or one row of a surface, into the local open homogeneous Spline, where a closed direction
 * gets its first order - 1 poles repeated, and then work by de Boor evaluation on that copy.
 * Rational poles are stored weighted (x w, y w, z w) with the weights kept apart, so the Spline
 * takes them as they are and non-rational poles get weight 1. Surface poles are laid out with u
 * varying fastest, and a surface point is found by evaluating each row at one parameter and then
 * the resulting curve at the other. Buffers handed out are released with std::free through the
 * free functions.
 */
#include <hsa/core/bspline.h>
#include <hsa/core/element.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <hsa/core/internal/elements.h>
#include <hsa/core/internal/state.h>

using namespace hsa::core;

namespace {

using H4 = std::array<double, 4>;  // homogeneous point (x w, y w, z w, w)

// An open (possibly unclamped) B-spline in homogeneous coordinates.
struct Spline {
  // Number of poles that influence each span, so the degree used by de Boor is order - 1.
  int order = 0;
  // Homogeneous poles; for a closed source these already include the order - 1 repeated ones, so
  // the Spline itself is always open.
  std::vector<H4> poles;
  std::vector<double> knots;  // poles + order values
  // Lo and Hi bound the valid parameter range: with n poles and order o it runs from knots[o-1] to
  // knots[n]; e.g. 4 poles of order 3 with knots 0,0,0,1,2,2,2 give [0, 2].
  double Lo() const { return knots[static_cast<size_t>(order - 1)]; }
  double Hi() const { return knots[poles.size()]; }
};

// Zero-filled heap storage, released with std::free by the free functions below; a zero count
// yields nullptr rather than a zero-sized block.
template <class T>
T* Alloc(size_t n) {
  return n ? static_cast<T*>(std::calloc(n, sizeof(T))) : nullptr;
}

// Checks one direction's header: order at least 2, enough poles (a closed direction may have one
// fewer than order) and a knot count equal to hsaBspline_numberKnots, which is 0 for rejected
// combinations, so those fail here too.
bool Valid(const KCBsplineParams& p) {
  return p.order >= 2 && p.numPoles >= p.order - (p.closed ? 1 : 0) && p.numPoles >= 2 &&
         p.numKnots == hsaBspline_numberKnots(p.numPoles, p.order, p.closed);
}

// The open equivalent of one direction: closed curves get their first order - 1 poles again.
bool ToSpline(const KCBsplineParams& p, int rational, const DPoint3d* poles, const double* weights, const double* knots,
              Spline& s) {
  // Weights are required only when the data is rational; a missing pole or knot array fails the
  // conversion.
  if (!Valid(p) || !poles || !knots || (rational && !weights)) return false;
  s.order = p.order;
  s.poles.clear();
  const int extra = p.closed ? p.order - 1 : 0;
  for (int k = 0; k < p.numPoles + extra; ++k) {
    // The modulo repeats poles 0..order-2 after the last one; e.g. 5 poles of order 3, closed,
    // give the pole indices 0,1,2,3,4,0,1.
    const int i = k % p.numPoles;
    const double w = rational ? weights[i] : 1.0;
    // Non-positive or NaN weights are rejected, since the homogeneous point could not be divided
    // back to a natural one.
    if (!(w > 0)) return false;
    // Stored rational poles are already multiplied by their weight, so they are taken as they are;
    // non-rational poles get weight 1.
    s.poles.push_back(
        {poles[i].x * (rational ? 1.0 : w), poles[i].y * (rational ? 1.0 : w), poles[i].z * (rational ? 1.0 : w), w});
  }
  // A closed direction's knot count, poles + 2 order - 1, equals the extended pole count plus
  // order, so the knots need no padding.
  s.knots.assign(knots, knots + p.numKnots);
  // Knots must not decrease; the negated comparison also rejects NaN.
  for (size_t k = 1; k < s.knots.size(); ++k)
    if (!(s.knots[k] >= s.knots[k - 1])) return false;
  // An empty parameter range, where the bounding knots are equal, counts as invalid.
  return s.Hi() > s.Lo();
}

bool ToSpline(const KCBsplineCurve& c, Spline& s) {
  return ToSpline(c.params, c.rational, c.poles, c.weights, c.knots, s);
}

// De Boor evaluation in homogeneous space; callers divide by the fourth coordinate to get the
// point.
H4 DeBoor(const Spline& s, double u) {
  const int p = s.order - 1;
  const int n = static_cast<int>(s.poles.size());
  // Parameters outside [Lo, Hi] are clamped, so evaluation never extrapolates.
  u = std::clamp(u, s.Lo(), s.Hi());
  // Finds the span k with knots[k] <= u < knots[k+1], searched upward from p and capped at n - 1
  // so that u == Hi uses the last span instead of running past the poles.
  int k = p;
  while (k < n - 1 && u >= s.knots[static_cast<size_t>(k + 1)]) ++k;
  // Copies the order poles that influence span k, poles k-p through k.
  std::vector<H4> d(static_cast<size_t>(p + 1));
  for (int j = 0; j <= p; ++j) d[static_cast<size_t>(j)] = s.poles[static_cast<size_t>(j + k - p)];
  // Each round r blends neighbours in place from the top down, so d[j-1] still holds the previous
  // round's value when d[j] is computed.
  for (int r = 1; r <= p; ++r)
    for (int j = p; j >= r; --j) {
      const double a0 = s.knots[static_cast<size_t>(j + k - p)], a1 = s.knots[static_cast<size_t>(j + 1 + k - r)];
      // A zero-width knot interval from repeated knots gives alpha 0 instead of a division by
      // zero.
      const double alpha = a1 > a0 ? (u - a0) / (a1 - a0) : 0;
      for (int c = 0; c < 4; ++c)
        d[static_cast<size_t>(j)][static_cast<size_t>(c)] =
            (1 - alpha) * d[static_cast<size_t>(j - 1)][static_cast<size_t>(c)] +
            alpha * d[static_cast<size_t>(j)][static_cast<size_t>(c)];
    }
  // After p rounds the single remaining value sits in d[p].
  return d[static_cast<size_t>(p)];
}

// Homogeneous derivative curve.
Spline Derivative(const Spline& s) {
  Spline d;
  // The derivative has one order less and one pole less; its knots drop the first and last of the
  // source, keeping count = poles + order.
  d.order = s.order - 1;
  const int p = s.order - 1;
  for (size_t i = 0; i + 1 < s.poles.size(); ++i) {
    // Each difference pole is p (P[i+1] - P[i]) / (t[i+p+1] - t[i+1]), and a zero span gives a
    // zero pole; e.g. order 3, poles 0 and 2, knots t[i+1] = 1 and t[i+3] = 3 give 2·2/2 = 2.
    const double span = s.knots[i + static_cast<size_t>(p) + 1] - s.knots[i + 1];
    H4 q{};
    for (int c = 0; c < 4; ++c)
      q[static_cast<size_t>(c)] =
          span > 0 ? p * (s.poles[i + 1][static_cast<size_t>(c)] - s.poles[i][static_cast<size_t>(c)]) / span : 0;
    d.poles.push_back(q);
  }
  d.knots.assign(s.knots.begin() + 1, s.knots.end() - 1);
  return d;
}

// No weight check here; Evaluate and hsaBspline_evaluateSurfacePoint test the weight before
// calling it.
DPoint3d Natural(const H4& h) { return {h[0] / h[3], h[1] / h[3], h[2] / h[3]}; }

// Point and tangent are both optional outputs.
StatusInt Evaluate(const KCBsplineCurve* curve, double u, DPoint3d* point, DPoint3d* tangent) {
  Spline s;
  if (!curve || !ToSpline(*curve, s)) return HSA_ERROR;
  const H4 a = DeBoor(s, u);
  // A non-positive homogeneous weight means no natural point exists, so the call fails.
  if (!(a[3] > 0)) return HSA_ERROR;
  const DPoint3d c = Natural(a);
  if (point) *point = c;
  if (tangent) {
    if (s.order < 2) return HSA_ERROR;
    // Tangent by the quotient rule on A/w: (A' - w' C) / w, where A' and w' come from de Boor on
    // the derivative spline at the same u.
    const H4 da = s.order >= 2 ? DeBoor(Derivative(s), u) : H4{};
    *tangent = {(da[0] - da[3] * c.x) / a[3], (da[1] - da[3] * c.y) / a[3], (da[2] - da[3] * c.z) / a[3]};
  }
  return HSA_SUCCESS;
}

// Builds a curve from natural points: each stored pole is multiplied by its weight, the
// homogeneous form ToSpline expects. The curve is overwritten, so any earlier buffers must already
// be released.
void FillCurve(KCBsplineCurve& c, int order, const std::vector<DPoint3d>& natural, const std::vector<double>* weights,
               const std::vector<double>& knots, bool closed) {
  c = KCBsplineCurve{};
  c.params.order = order;
  c.params.closed = closed;
  c.params.numPoles = static_cast<int>(natural.size());
  c.params.numKnots = static_cast<int>(knots.size());
  // Passing no weights makes a non-rational curve whose weights stay null.
  c.rational = weights != nullptr;
  c.poles = Alloc<DPoint3d>(natural.size());
  c.knots = Alloc<double>(knots.size());
  std::copy(knots.begin(), knots.end(), c.knots);
  if (weights) c.weights = Alloc<double>(natural.size());
  for (size_t i = 0; i < natural.size(); ++i) {
    const double w = weights ? (*weights)[i] : 1.0;
    c.poles[i] = {natural[i].x * w, natural[i].y * w, natural[i].z * w};
    if (weights) c.weights[i] = w;
  }
}

// Clamped uniform knots from hsaBspline_computeKnotVector; e.g. 5 poles of order 3 give
// 0,0,0,1,2,3,3,3.
std::vector<double> ClampedUniform(int poles, int order) {
  std::vector<double> k(static_cast<size_t>(poles + order));
  hsaBspline_computeKnotVector(k.data(), poles, order, 0);
  return k;
}

// Rational quadratic arc: segments of at most a quarter turn.
void ArcCurve(const DPoint3d& c, double a, double b, const RotMatrix& m, double start, double sweep,
              KCBsplineCurve& out) {
  // Sweeps are cut into pieces of at most a quarter turn; the small epsilon keeps an exact
  // multiple from rounding up, so a full turn gives 4 pieces, not 5.
  const int segs = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (M_PI / 2) - 1e-12)));
  // The middle weight of each rational quadratic piece is the cosine of half the piece's sweep;
  // for a quarter turn that is cos(π/4) ≈ 0.7071.
  const double step = sweep / segs, w = std::cos(step / 2);
  // Point at angle t on the axis-aligned ellipse with semi-axes a and b, scaled, rotated by m and
  // moved to the centre.
  auto at = [&](double t, double scale) {
    DPoint3d p{a * std::cos(t) * scale, b * std::sin(t) * scale, 0};
    m.multiply(p);
    return DPoint3d{p.x + c.x, p.y + c.y, p.z + c.z};
  };
  std::vector<DPoint3d> poles;
  std::vector<double> weights, knots{0, 0, 0};
  for (int s = 0; s < segs; ++s) {
    const double t0 = start + s * step;
    // Only the first piece adds its start pole; each later piece starts at the previous end pole.
    if (s == 0) {
      poles.push_back(at(t0, 1));
      weights.push_back(1);
    }
    poles.push_back(at(t0 + step / 2, 1 / w));  // the corner of the tangents
    weights.push_back(w);
    poles.push_back(at(t0 + step, 1));
    weights.push_back(1);
    // Interior knots are doubled at each joint, so pieces meet with position continuity only; a
    // full circle ends with 9 poles and knots 0,0,0,1,1,2,2,3,3,4,4,4.
    if (s + 1 < segs) {
      knots.push_back(s + 1);
      knots.push_back(s + 1);
    }
  }
  // The parameter runs from 0 to segs, one unit per piece.
  knots.insert(knots.end(), 3, static_cast<double>(segs));
  FillCurve(out, 3, poles, &weights, knots, false);
}

// Size of the natural pole cloud, the diagonal of its bounding box, used as the scale for relative
// closure tolerances; the floor of 1e-300 keeps such a tolerance above zero.
double PolesSize(const DPoint3d* poles, const double* weights, int n) {
  DRange3d r;
  for (int i = 0; i < n; ++i) {
    const double w = weights ? weights[i] : 1.0;
    r.Extend(DPoint3d{poles[i].x / w, poles[i].y / w, poles[i].z / w});
  }
  return std::max(r.DiagonalDistance(), 1e-300);
}

// Adaptive bisection of [u0, u1] with end points p0 and p1: appends the end parameter of each
// accepted sub-interval to out in increasing order, so the caller seeds the first value.
void Stroke(const Spline& s, double u0, double u1, const DPoint3d& p0, const DPoint3d& p1, double step, int depth,
            std::vector<double>& out) {
  const double um = 0.5 * (u0 + u1);
  bool split = depth < 3;  // a few levels always, so a curve that returns to its chord is seen
  // Past the first three levels a span is split while any of the points at a quarter, a half and
  // three quarters lies farther than step from the chord; depth 24 ends the recursion regardless.
  if (!split && depth < 24) {
    for (double f : {0.25, 0.5, 0.75}) {
      const DPoint3d q = Natural(DeBoor(s, u0 + f * (u1 - u0)));
      DPoint3d proj;
      const DVec3d dir{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
      const double dd = dir.x * dir.x + dir.y * dir.y + dir.z * dir.z;
      // Projects q onto the infinite line through p0 and p1; a degenerate chord measures from p0.
      const double t = dd > 0 ? ((q.x - p0.x) * dir.x + (q.y - p0.y) * dir.y + (q.z - p0.z) * dir.z) / dd : 0;
      proj = {p0.x + t * dir.x, p0.y + t * dir.y, p0.z + t * dir.z};
      if (proj.Distance(q) > step) split = true;
    }
  }
  if (!split) {
    out.push_back(u1);
    return;
  }
  // The midpoint is evaluated once and shared as the end of the left half and the start of the
  // right.
  const DPoint3d pm = Natural(DeBoor(s, um));
  Stroke(s, u0, um, p0, pm, step, depth + 1, out);
  Stroke(s, um, u1, pm, p1, step, depth + 1, out);
}

// Fills only order and knots of one surface direction (0 = u, 1 = v), leaving poles empty; callers
// use it to validate a direction or read its knots.
bool SurfaceDirection(const KCBsplineSurface& sf, int dir, Spline& rowTemplate) {
  const KCBsplineParams& p = dir == 0 ? sf.uParams : sf.vParams;
  if (!Valid(p)) return false;
  rowTemplate.order = p.order;
  rowTemplate.knots.assign(dir == 0 ? sf.uKnots : sf.vKnots, (dir == 0 ? sf.uKnots : sf.vKnots) + p.numKnots);
  return true;
}

// The iso curve of the surface: direction 0 = u constant (a curve in v), 1 = v constant.
bool Iso(const KCBsplineSurface& sf, double param, int direction, Spline& out) {
  // Poles are stored row by row with u varying fastest: the pole at u index i, v index j sits at j
  // nu + i.
  const int nu = sf.uParams.numPoles, nv = sf.vParams.numPoles;
  if (!sf.poles || !sf.uKnots || !sf.vKnots || (sf.rational && !sf.weights)) return false;
  const int across = direction == 0 ? 0 : 1;  // the direction the parameter is taken in
  const KCBsplineParams& pa = across == 0 ? sf.uParams : sf.vParams;
  const KCBsplineParams& pb = across == 0 ? sf.vParams : sf.uParams;
  if (!Valid(pa) || !Valid(pb)) return false;
  // One homogeneous pole per index of the other direction, each the value of a row across
  // evaluated at param.
  const int nb = across == 0 ? nv : nu;
  std::vector<H4> poles;
  for (int j = 0; j < nb; ++j) {
    // Row of poles across, at index j of the other direction.
    std::vector<DPoint3d> row;
    std::vector<double> w;
    for (int i = 0; i < (across == 0 ? nu : nv); ++i) {
      // For across == 0 the row is a run of u poles at v index j; for across == 1 it is a column
      // of v poles at u index j, stepping by nu.
      const int idx = across == 0 ? j * nu + i : i * nu + j;
      row.push_back(sf.poles[idx]);
      w.push_back(sf.rational ? sf.weights[idx] : 1.0);
    }
    Spline s;
    if (!ToSpline(pa, sf.rational, row.data(), sf.rational ? w.data() : nullptr, across == 0 ? sf.uKnots : sf.vKnots,
                  s))
      return false;
    // Evaluating in homogeneous space keeps rational surfaces exact: the iso curve's poles are the
    // weighted de Boor values.
    poles.push_back(DeBoor(s, param));
  }
  out.order = pb.order;
  out.poles.clear();
  // A closed other direction is extended the same way ToSpline extends a curve, so the result is
  // an open spline that takes the knots unchanged.
  const int extra = pb.closed ? pb.order - 1 : 0;
  for (int k = 0; k < nb + extra; ++k) out.poles.push_back(poles[static_cast<size_t>(k % nb)]);
  const double* kn = across == 0 ? sf.vKnots : sf.uKnots;
  out.knots.assign(kn, kn + pb.numKnots);
  return true;
}

// Writes an open curve from a Spline: rational keeps the weighted coordinates and weights apart,
// non-rational divides back to natural points. The curve is reset first, so earlier buffers must
// already be freed.
void SplineToCurve(const Spline& s, KCBsplineCurve& c, bool rational) {
  c = KCBsplineCurve{};
  c.params.order = s.order;
  c.params.numPoles = static_cast<int>(s.poles.size());
  c.params.numKnots = static_cast<int>(s.knots.size());
  c.rational = rational;
  c.poles = Alloc<DPoint3d>(s.poles.size());
  c.knots = Alloc<double>(s.knots.size());
  std::copy(s.knots.begin(), s.knots.end(), c.knots);
  if (rational) c.weights = Alloc<double>(s.poles.size());
  for (size_t i = 0; i < s.poles.size(); ++i) {
    const H4& h = s.poles[i];
    c.poles[i] = rational ? DPoint3d{h[0], h[1], h[2]} : DPoint3d{h[0] / h[3], h[1] / h[3], h[2] / h[3]};
    if (rational) c.weights[i] = h[3];
  }
}

// Accepts only an array of numbers; an empty array succeeds with no values, and any non-number
// fails the whole read.
bool ReadNumbers(const ojson& j, std::vector<double>& out) {
  out.clear();
  if (!j.is_array()) return false;
  for (const auto& v : j) {
    if (!v.is_number()) return false;
    out.push_back(v.get<double>());
  }
  return true;
}

// A planar shape (type 6) as a bilinear patch over the range of its outline in its plane (x along
// the projection of world x, world y when the normal is along x; the normal by the outline's turn),
// trimmed by the outline and its holes as (u, v) boundaries.
StatusInt PlanarShapeSurface(const ojson& data, KCBsplineSurface& sf) {
  // Outline vertices; repeated closing vertices are dropped so the loop is stored open.
  std::vector<DPoint3d> outer;
  if (!data.contains("vertices") || !ReadPoints(data["vertices"], outer)) return HSA_ERROR;
  while (outer.size() > 1 && outer.back() == outer.front()) outer.pop_back();
  if (outer.size() < 3) return HSA_ERROR;
  std::vector<std::vector<DPoint3d>> loops{outer};
  if (data.contains("holes") && data["holes"].is_array())
    for (const auto& h : data["holes"]) {
      std::vector<DPoint3d> hole;
      if (!ReadPoints(h, hole)) return HSA_ERROR;
      while (hole.size() > 1 && hole.back() == hole.front()) hole.pop_back();
      // Holes with fewer than three distinct vertices are skipped rather than rejected.
      if (hole.size() >= 3) loops.push_back(std::move(hole));
    }
  DVec3d n;  // Newell
  // Newell's sum gives a normal whose direction follows the outline's turn and also works for
  // non-convex outlines; zero length, as for collinear points, fails.
  for (size_t i = 0; i < outer.size(); ++i) {
    const DPoint3d &a = outer[i], &b = outer[(i + 1) % outer.size()];
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
  }
  if (n.Normalize() == 0) return HSA_ERROR;
  // The in-plane x starts from world x, or world y when |n.x| is 0.9 or more, and is made
  // perpendicular to the normal by removing its component along it.
  DVec3d x = std::fabs(n.x) < 0.9 ? DVec3d{1, 0, 0} : DVec3d{0, 1, 0};
  const double along = x.x * n.x + x.y * n.y + x.z * n.z;
  x = {x.x - along * n.x, x.y - along * n.y, x.z - along * n.z};
  x.Normalize();
  // y = n × x completes a right-handed frame in the plane.
  const DVec3d y{n.y * x.z - n.z * x.y, n.z * x.x - n.x * x.z, n.x * x.y - n.y * x.x};
  const DPoint3d o = outer.front();
  // Local 2D coordinates relative to the first outline vertex.
  auto local = [&](const DPoint3d& p) {
    const DVec3d d{p.x - o.x, p.y - o.y, p.z - o.z};
    return DPoint2d{d.x * x.x + d.y * x.y + d.z * x.z, d.x * y.x + d.y * y.y + d.z * y.z};
  };
  // Only the outline sets the range; holes are mapped with the same origin and scale.
  DRange2d r{{1e300, 1e300}, {-1e300, -1e300}};
  for (const DPoint3d& p : outer) {
    const DPoint2d q = local(p);
    r.low = {std::min(r.low.x, q.x), std::min(r.low.y, q.y)};
    r.high = {std::max(r.high.x, q.x), std::max(r.high.y, q.y)};
  }
  const double w = r.high.x - r.low.x, h = r.high.y - r.low.y;
  if (!(w > 0) || !(h > 0)) return HSA_ERROR;
  // Both directions are order 2, open, 2 poles and 4 knots 0,0,1,1: a bilinear patch on the range
  // corners, u along x and v along y.
  sf.uParams = {2, 0, 2, 4};
  sf.vParams = {2, 0, 2, 4};
  sf.poles = Alloc<DPoint3d>(4);
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) {
      const double a = i ? r.high.x : r.low.x, b = j ? r.high.y : r.low.y;
      sf.poles[j * 2 + i] = {o.x + a * x.x + b * y.x, o.y + a * x.y + b * y.y, o.z + a * x.z + b * y.z};
    }
  sf.uKnots = Alloc<double>(4);
  sf.vKnots = Alloc<double>(4);
  for (int k = 0; k < 4; ++k) sf.uKnots[k] = sf.vKnots[k] = k < 2 ? 0.0 : 1.0;
  sf.numBounds = static_cast<int>(loops.size());
  sf.boundaries = Alloc<KCBsplineBoundary>(loops.size());
  for (size_t k = 0; k < loops.size(); ++k) {
    KCBsplineBoundary& bound = sf.boundaries[k];
    bound.numPoints = static_cast<int>(loops[k].size());
    bound.points = Alloc<DPoint2d>(loops[k].size());
    for (size_t i = 0; i < loops[k].size(); ++i) {
      const DPoint2d q = local(loops[k][i]);
      // Boundary points are normalized to the patch; e.g. with a local x range of 2 to 6, a local
      // x of 3 maps to u = (3 - 2) / 4 = 0.25.
      bound.points[i] = {(q.x - r.low.x) / w, (q.y - r.low.y) / h};
    }
  }
  return HSA_SUCCESS;
}

}  // namespace

// Closed directions need order - 1 wrap poles plus order knots; e.g. 4 poles of order 3, closed,
// give 4 + 6 - 1 = 9. A result of 0 marks an invalid combination.
int hsaBspline_numberKnots(int poles, int order, int closed) {
  if (order < 2 || poles < 2 || (!closed && poles < order)) return 0;
  return closed ? poles + 2 * order - 1 : poles + order;
}

// Clamped uniform knots with integer interior values; knots must hold poles + order values and the
// fourth argument is ignored.
StatusInt hsaBspline_computeKnotVector(double* knots, int poles, int order, int) {
  if (!knots || order < 2 || poles < order) return HSA_ERROR;
  int k = 0;
  for (int i = 0; i < order; ++i) knots[k++] = 0;
  for (int i = 1; i <= poles - order; ++i) knots[k++] = i;
  for (int i = 0; i < order; ++i) knots[k++] = poles - order + 1;
  return HSA_SUCCESS;
}

// Builds a curve from an element; on success the caller owns the buffers and releases them with
// bspcurv_freeCurve.
StatusInt hsaBspline_convertToCurve(KCBsplineCurve* curve, const KCElement* el) {
  if (!curve || !el) return HSA_ERROR;
  const ojson* data = Data(*el);
  std::vector<DPoint3d> pts;
  switch (el->type) {
    case 3:
    case 4: {
      if (!data || !data->contains("vertices") || !ReadPoints((*data)["vertices"], pts) || pts.size() < 2)
        return HSA_ERROR;
      // Vertices become an order-2 curve whose poles are the vertices, with knots
      // 0,0,1,...,n-1,n-1 so each edge spans one unit; e.g. 3 points give 0,0,1,2,2.
      std::vector<double> knots{0};
      for (size_t i = 0; i < pts.size(); ++i) knots.push_back(static_cast<double>(i));
      knots.push_back(static_cast<double>(pts.size() - 1));
      FillCurve(*curve, 2, pts, nullptr, knots, false);
      return HSA_SUCCESS;
    }
    case 15:
    case 16: {
      double start = 0, sweep = 0, a = 0, b = 0;
      RotMatrix m;
      DPoint3d c;
      // Start, sweep, axes, rotation and centre come from hsaArc_extract; a zero sweep is
      // rejected.
      if (hsaArc_extract(nullptr, &start, &sweep, &a, &b, &m, &c, nullptr, nullptr, el) != HSA_SUCCESS || sweep == 0)
        return HSA_ERROR;
      ArcCurve(c, a, b, m, start, sweep, *curve);
      return HSA_SUCCESS;
    }
    case 21: {
      if (!data || !data->contains("vertices") || !ReadPoints((*data)["vertices"], pts) || pts.size() < 2)
        return HSA_ERROR;
      // Vertices serve as poles of a clamped uniform curve of order 4, or lower when there are
      // fewer than 4 points.
      const int order = std::min<int>(4, static_cast<int>(pts.size()));
      FillCurve(*curve, order, pts, nullptr, ClampedUniform(static_cast<int>(pts.size()), order), false);
      return HSA_SUCCESS;
    }
    case 27: {
      if (!data || !data->contains("poles") || !ReadPoints((*data)["poles"], pts)) return HSA_ERROR;
      // A missing order defaults to 0, which makes hsaBspline_numberKnots return 0 and the call
      // fail.
      const int order = data->value("order", 0);
      const bool closed = data->value("closed", false);
      const int n = static_cast<int>(pts.size());
      const int nk = hsaBspline_numberKnots(n, order, closed);
      if (nk == 0) return HSA_ERROR;
      std::vector<double> weights, knots;
      // The presence of a weights key alone makes the curve rational; its count must match the
      // poles and each weight must be positive.
      const bool rational = data->contains("weights");
      if (rational && (!ReadNumbers((*data)["weights"], weights) || static_cast<int>(weights.size()) != n))
        return HSA_ERROR;
      for (double w : weights)
        if (!(w > 0)) return HSA_ERROR;
      // Explicit knots must have exactly the expected count; otherwise closed curves get
      // 0,1,...,nk-1 and open ones clamped uniform knots.
      if (data->contains("knots")) {
        if (!ReadNumbers((*data)["knots"], knots) || static_cast<int>(knots.size()) != nk) return HSA_ERROR;
      } else if (closed) {
        for (int i = 0; i < nk; ++i) knots.push_back(i);  // uniform periodic
      } else {
        knots = ClampedUniform(n, order);
      }
      FillCurve(*curve, order, pts, rational ? &weights : nullptr, knots, closed);
      Spline s;
      // Converting back through ToSpline checks knot order and range; on failure the buffers just
      // built are released.
      if (!ToSpline(*curve, s)) {
        bspcurv_freeCurve(curve);
        return HSA_ERROR;
      }
      return HSA_SUCCESS;
    }
    default:
      return HSA_ERROR;
  }
}

// On any failure no buffer allocated here is left in *sf; on success the caller releases it with
// hsaBspline_freeSurface.
StatusInt hsaBspline_convertToSurface(KCBsplineSurface* sf, const KCElement* el) {
  if (!sf || !el) return HSA_ERROR;
  const ojson* data = Data(*el);
  if (!data) return HSA_ERROR;
  *sf = KCBsplineSurface{};
  if (el->type == 6) {
    if (PlanarShapeSurface(*data, *sf) == HSA_SUCCESS) return HSA_SUCCESS;
    hsaBspline_freeSurface(sf);
    return HSA_ERROR;
  }
  if (el->type == 23) {
    // Cone: a full circle (rational, 9 poles) in u swept linearly from base to top in v.
    DPoint3d base, top;
    if (!data->contains("base") || !data->contains("top") || !ReadPoint((*data)["base"], base) ||
        !ReadPoint((*data)["top"], top))
      return HSA_ERROR;
    const double r0 = data->value("baseRadius", 0.0), r1 = data->value("topRadius", 0.0);
    DVec3d z{top.x - base.x, top.y - base.y, top.z - base.z};
    if (z.Normalize() == 0 || r0 < 0 || r1 < 0 || (r0 == 0 && r1 == 0)) return HSA_ERROR;
    // x is perpendicular to the axis: (-z.y, z.x, 0), or (0, -z.z, z.y) when the axis is close to
    // world z; y = z × x completes the frame and m holds x, y, z as columns.
    DVec3d x = std::fabs(z.z) < 0.9 ? DVec3d{-z.y, z.x, 0} : DVec3d{0, -z.z, z.y};
    x.Normalize();
    const DVec3d y{z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x};
    RotMatrix m;
    for (int i = 0; i < 3; ++i) {
      m.form3d[i][0] = i == 0 ? x.x : i == 1 ? x.y : x.z;
      m.form3d[i][1] = i == 0 ? y.x : i == 1 ? y.y : y.z;
      m.form3d[i][2] = i == 0 ? z.x : i == 1 ? z.y : z.z;
    }
    KCBsplineCurve c0, c1;
    // A zero radius is raised to 1e-300 so the circle is still built and collapses to the apex
    // point.
    ArcCurve(base, std::max(r0, 1e-300), std::max(r0, 1e-300), m, 0, 2 * M_PI, c0);
    ArcCurve(top, std::max(r1, 1e-300), std::max(r1, 1e-300), m, 0, 2 * M_PI, c1);
    // Both circles have the same full sweep, so they share pole count, knots and weights; the top
    // circle's poles form v row 1.
    const int nu = c0.params.numPoles;
    sf->uParams = c0.params;
    sf->vParams = {2, 0, 2, 4};
    sf->rational = 1;
    sf->poles = Alloc<DPoint3d>(static_cast<size_t>(2 * nu));
    sf->weights = Alloc<double>(static_cast<size_t>(2 * nu));
    for (int i = 0; i < nu; ++i) {
      sf->poles[i] = c0.poles[i];
      sf->poles[nu + i] = c1.poles[i];
      sf->weights[i] = sf->weights[nu + i] = c0.weights[i];
    }
    sf->uKnots = Alloc<double>(static_cast<size_t>(c0.params.numKnots));
    std::copy(c0.knots, c0.knots + c0.params.numKnots, sf->uKnots);
    sf->vKnots = Alloc<double>(4);
    sf->vKnots[0] = sf->vKnots[1] = 0;
    sf->vKnots[2] = sf->vKnots[3] = 1;
    sf->outerBoundaryActive = true;  // the whole mantle: bounded by its parameter range
    bspcurv_freeCurve(&c0);
    bspcurv_freeCurve(&c1);
    return HSA_SUCCESS;
  }
  if (el->type != 24) return HSA_ERROR;
  std::vector<DPoint3d> pts;
  // Missing orders and pole counts default to 0 and are then rejected.
  const int uOrder = data->value("uOrder", 0), vOrder = data->value("vOrder", 0);
  const int nu = data->value("uPoles", 0), nv = data->value("vPoles", 0);
  const bool uClosed = data->value("uClosed", false), vClosed = data->value("vClosed", false);
  // The pole list must hold exactly nu nv points, compared in long.
  if (!data->contains("poles") || !ReadPoints((*data)["poles"], pts) || nu < 1 || nv < 1 ||
      static_cast<long>(pts.size()) != static_cast<long>(nu) * nv)
    return HSA_ERROR;
  const int nku = hsaBspline_numberKnots(nu, uOrder, uClosed), nkv = hsaBspline_numberKnots(nv, vOrder, vClosed);
  if (!nku || !nkv) return HSA_ERROR;
  std::vector<double> weights, uk, vk;
  sf->rational = data->contains("weights");
  if (sf->rational && (!ReadNumbers((*data)["weights"], weights) || weights.size() != pts.size())) return HSA_ERROR;
  for (double w : weights)
    if (!(w > 0)) return HSA_ERROR;
  // Knots for one direction: explicit ones must have the expected count, otherwise uniform
  // periodic for closed and clamped uniform for open.
  auto knotsOf = [&](const char* key, int n, int order, bool closed, int nk, std::vector<double>& k) {
    if (data->contains(key)) return ReadNumbers((*data)[key], k) && static_cast<int>(k.size()) == nk;
    if (closed)
      for (int i = 0; i < nk; ++i) k.push_back(i);
    else
      k = ClampedUniform(n, order);
    return true;
  };
  if (!knotsOf("uKnots", nu, uOrder, uClosed, nku, uk) || !knotsOf("vKnots", nv, vOrder, vClosed, nkv, vk))
    return HSA_ERROR;
  sf->uParams = {uOrder, uClosed, nu, nku};
  sf->vParams = {vOrder, vClosed, nv, nkv};
  sf->poles = Alloc<DPoint3d>(pts.size());
  if (sf->rational) sf->weights = Alloc<double>(pts.size());
  for (size_t i = 0; i < pts.size(); ++i) {
    const double w = sf->rational ? weights[i] : 1.0;
    // Poles are stored weighted, as ToSpline and Iso expect.
    sf->poles[i] = {pts[i].x * w, pts[i].y * w, pts[i].z * w};
    if (sf->rational) sf->weights[i] = w;
  }
  sf->uKnots = Alloc<double>(uk.size());
  std::copy(uk.begin(), uk.end(), sf->uKnots);
  sf->vKnots = Alloc<double>(vk.size());
  std::copy(vk.begin(), vk.end(), sf->vKnots);
  // Boundaries are (u, v) point lists; an entry that is not an array stays empty and a malformed
  // point stays at (0, 0), both zero from calloc.
  sf->outerBoundaryActive = data->value("outerBoundaryActive", false);
  if (data->contains("boundaries") && (*data)["boundaries"].is_array()) {
    const ojson& b = (*data)["boundaries"];
    sf->numBounds = static_cast<int>(b.size());
    sf->boundaries = Alloc<KCBsplineBoundary>(b.size());
    for (size_t k = 0; k < b.size(); ++k) {
      if (!b[k].is_array()) continue;
      sf->boundaries[k].numPoints = static_cast<int>(b[k].size());
      sf->boundaries[k].points = Alloc<DPoint2d>(b[k].size());
      for (size_t i = 0; i < b[k].size(); ++i)
        if (b[k][i].is_array() && b[k][i].size() >= 2 && b[k][i][0].is_number() && b[k][i][1].is_number())
          sf->boundaries[k].points[i] = {b[k][i][0].get<double>(), b[k][i][1].get<double>()};
    }
  }
  Spline s;
  // Valid also requires a closed direction to have at least order - 1 poles, which
  // hsaBspline_numberKnots does not check, so that case fails here and the surface is freed.
  if (!SurfaceDirection(*sf, 0, s) || !SurfaceDirection(*sf, 1, s)) {
    hsaBspline_freeSurface(sf);
    return HSA_ERROR;
  }
  return HSA_SUCCESS;
}

// Frees every buffer and resets the struct, so a second call or later reuse finds null pointers.
void bspcurv_freeCurve(KCBsplineCurve* c) {
  if (!c) return;
  std::free(c->poles);
  std::free(c->knots);
  std::free(c->weights);
  *c = KCBsplineCurve{};
}

// Each boundary's point array is freed before the array holding them.
void hsaBspline_freeSurface(KCBsplineSurface* s) {
  if (!s) return;
  std::free(s->poles);
  std::free(s->weights);
  std::free(s->uKnots);
  std::free(s->vKnots);
  for (int k = 0; k < s->numBounds && s->boundaries; ++k) std::free(s->boundaries[k].points);
  std::free(s->boundaries);
  *s = KCBsplineSurface{};
}

void dlmSystem_hsaFree(void* memory) { std::free(memory); }

// Returns in *u the stroke parameters from Lo to Hi, *n of them; the array comes from calloc and
// is released with std::free, e.g. through dlmSystem_hsaFree.
StatusInt hsaBspline_strokeCurveToPoints(double** u, int* n, const KCBsplineCurve* curve, double step) {
  Spline s;
  if (!u || !n || !curve || !(step > 0) || !ToSpline(*curve, s)) return HSA_ERROR;
  // Distinct interior knots split the range so each stroked span lies within one polynomial piece;
  // repeated knots are added once.
  std::vector<double> breaks{s.Lo()};
  for (size_t k = static_cast<size_t>(s.order); k < s.poles.size(); ++k)
    if (s.knots[k] > breaks.back() && s.knots[k] < s.Hi()) breaks.push_back(s.knots[k]);
  breaks.push_back(s.Hi());
  std::vector<double> out{breaks.front()};
  for (size_t k = 0; k + 1 < breaks.size(); ++k)
    Stroke(s, breaks[k], breaks[k + 1], Natural(DeBoor(s, breaks[k])), Natural(DeBoor(s, breaks[k + 1])), step, 0, out);
  *u = Alloc<double>(out.size());
  std::copy(out.begin(), out.end(), *u);
  *n = static_cast<int>(out.size());
  return HSA_SUCCESS;
}

StatusInt bspcurv_evaluateCurvePoint(DPoint3d* point, DPoint3d* tangent, const KCBsplineCurve* curve, double u) {
  return Evaluate(curve, u, point, tangent);
}

StatusInt hsaBspline_evaluateCurvePoint(DPoint3d* point, DPoint3d* tangent, const KCBsplineCurve* curve, double u) {
  return Evaluate(curve, u, point, tangent);
}

// Forwards to hsaBspline_extractParameterRange.
StatusInt Corvane::hsaBspline_getParameterRange(const KCBsplineCurve* curve, double* u0, double* u1) {
  return hsaBspline_extractParameterRange(curve, u0, u1);
}

StatusInt hsaBspline_extractParameterRange(const KCBsplineCurve* curve, double* u0, double* u1) {
  Spline s;
  if (!curve || !ToSpline(*curve, s)) return HSA_ERROR;
  if (u0) *u0 = s.Lo();
  if (u1) *u1 = s.Hi();
  return HSA_SUCCESS;
}

// SurfaceDirection leaves the poles empty, so the extended pole counts, wrap poles of a closed
// direction included, are computed here to index the knots.
StatusInt hsaBspline_extractParameterRange(const KCBsplineSurface* sf, double* u0, double* u1, double* v0, double* v1) {
  Spline su, sv;
  if (!sf || !SurfaceDirection(*sf, 0, su) || !SurfaceDirection(*sf, 1, sv)) return HSA_ERROR;
  const int nu = sf->uParams.numPoles + (sf->uParams.closed ? sf->uParams.order - 1 : 0);
  const int nv = sf->vParams.numPoles + (sf->vParams.closed ? sf->vParams.order - 1 : 0);
  if (u0) *u0 = su.knots[static_cast<size_t>(su.order - 1)];
  if (u1) *u1 = su.knots[static_cast<size_t>(nu)];
  if (v0) *v0 = sv.knots[static_cast<size_t>(sv.order - 1)];
  if (v1) *v1 = sv.knots[static_cast<size_t>(nv)];
  return HSA_SUCCESS;
}

// Compares the end points against 1e-9 times the pole box diagonal; e.g. a diagonal of 1000 allows
// a gap of 1e-6.
bool hsaBspline_isPhysicallyClosed(const KCBsplineCurve* curve) {
  Spline s;
  if (!curve || !ToSpline(*curve, s)) return false;
  const DPoint3d a = Natural(DeBoor(s, s.Lo())), b = Natural(DeBoor(s, s.Hi()));
  return a.Distance(b) <=
         1e-9 * PolesSize(curve->poles, curve->rational ? curve->weights : nullptr, curve->params.numPoles);
}

// A direction counts as closed when the iso curves at both ends of its range agree at nine evenly
// spaced samples; returns true when either does and reports each through the optional flags.
bool hsaBspline_isPhysicallyClosedSurface(const KCBsplineSurface* sf, bool* uClosed, bool* vClosed) {
  double u0, u1, v0, v1;
  if (!sf || hsaBspline_extractParameterRange(sf, &u0, &u1, &v0, &v1) != HSA_SUCCESS) return false;
  const double size =
      PolesSize(sf->poles, sf->rational ? sf->weights : nullptr, sf->uParams.numPoles * sf->vParams.numPoles);
  auto same = [&](int direction, double a, double b) {
    Spline ia, ib;
    if (!Iso(*sf, a, direction, ia) || !Iso(*sf, b, direction, ib)) return false;
    for (int k = 0; k <= 8; ++k) {
      const double t = ia.Lo() + (ia.Hi() - ia.Lo()) * k / 8;
      if (Natural(DeBoor(ia, t)).Distance(Natural(DeBoor(ib, t))) > 1e-9 * size) return false;
    }
    return true;
  };
  const bool uc = same(0, u0, u1), vc = same(1, v0, v1);
  if (uClosed) *uClosed = uc;
  if (vClosed) *vClosed = vc;
  return uc || vc;
}

// A closed curve is replaced by the open Spline that ToSpline built, with order - 1 repeated poles
// and the same knots; open curves are left untouched and the second argument is ignored.
StatusInt hsaBspline_openCurve(KCBsplineCurve* curve, double) {
  Spline s;
  if (!curve || !ToSpline(*curve, s)) return HSA_ERROR;
  if (!curve->params.closed) return HSA_SUCCESS;
  const bool rational = curve->rational;
  bspcurv_freeCurve(curve);
  SplineToCurve(s, *curve, rational);
  return HSA_SUCCESS;
}

// Opens one direction by repeating its first order - 1 rows or columns of poles at the end; the
// knot vector stays, since its length already fits the enlarged pole count.
StatusInt hsaBspline_openSurface(KCBsplineSurface* sf, int direction) {
  if (!sf || (direction != 0 && direction != 1)) return HSA_ERROR;
  KCBsplineParams& p = direction == 0 ? sf->uParams : sf->vParams;
  if (!Valid(p) || !Valid(direction == 0 ? sf->vParams : sf->uParams)) return HSA_ERROR;
  if (!p.closed) return HSA_SUCCESS;
  const int nu = sf->uParams.numPoles, nv = sf->vParams.numPoles, extra = p.order - 1;
  const int nu2 = direction == 0 ? nu + extra : nu, nv2 = direction == 1 ? nv + extra : nv;
  DPoint3d* poles = Alloc<DPoint3d>(static_cast<size_t>(nu2 * nv2));
  double* weights = sf->rational ? Alloc<double>(static_cast<size_t>(nu2 * nv2)) : nullptr;
  for (int j = 0; j < nv2; ++j)
    for (int i = 0; i < nu2; ++i) {
      // The modulo wraps only in the opened direction; in the other the index never reaches its
      // count.
      const int src = (j % nv) * nu + (i % nu);
      poles[j * nu2 + i] = sf->poles[src];
      if (weights) weights[j * nu2 + i] = sf->weights[src];
    }
  std::free(sf->poles);
  std::free(sf->weights);
  sf->poles = poles;
  sf->weights = weights;
  p.numPoles += extra;
  p.closed = 0;  // the knot vector already has numPoles + order values
  return HSA_SUCCESS;
}

// Poles are divided by their weight, transformed as natural points and multiplied back, so weights
// stay unchanged; (u, v) boundaries need no transform.
StatusInt hsaBspline_transformSurface(KCBsplineSurface* sf, const Transform* t) {
  if (!sf || !t || !sf->poles) return HSA_ERROR;
  const int n = sf->uParams.numPoles * sf->vParams.numPoles;
  for (int i = 0; i < n; ++i) {
    const double w = sf->rational && sf->weights ? sf->weights[i] : 1.0;
    const DPoint3d p = t->Multiply(DPoint3d{sf->poles[i].x / w, sf->poles[i].y / w, sf->poles[i].z / w});
    sf->poles[i] = {p.x * w, p.y * w, p.z * w};
  }
  return HSA_SUCCESS;
}

// Takes the iso curve at u, which runs in v, and evaluates it at v.
StatusInt hsaBspline_evaluateSurfacePoint(DPoint3d* point, const KCBsplineSurface* sf, double u, double v) {
  Spline iso;
  if (!point || !sf || !Iso(*sf, u, 0, iso)) return HSA_ERROR;
  const H4 h = DeBoor(iso, v);
  if (!(h[3] > 0)) return HSA_ERROR;
  *point = Natural(h);
  return HSA_SUCCESS;
}

// Direction 0 fixes u and returns a curve in v, 1 fixes v; the result is open even when the
// surface is closed in that direction, and curve is overwritten, not freed.
StatusInt hsaBspline_extractIsoCurve(KCBsplineCurve* curve, const KCBsplineSurface* sf, double parameter,
                                     int direction) {
  Spline iso;
  if (!curve || !sf || (direction != 0 && direction != 1) || !Iso(*sf, parameter, direction, iso)) return HSA_ERROR;
  SplineToCurve(iso, *curve, sf->rational != 0);
  return HSA_SUCCESS;
}

// Reverses pole order and mirrors the knots as a + b - t, so the parameter range stays the same;
// e.g. knots 0,0,1,3,3 become 0,0,2,3,3.
StatusInt hsaBspline_reverseCurve(KCBsplineCurve* c) {
  Spline s;
  if (!c || !ToSpline(*c, s)) return HSA_ERROR;
  if (c->params.closed && hsaBspline_openCurve(c) != HSA_SUCCESS) return HSA_ERROR;  // reversed as its open form
  const int n = c->params.numPoles, nk = c->params.numKnots;
  std::reverse(c->poles, c->poles + n);
  if (c->rational) std::reverse(c->weights, c->weights + n);
  const double a = c->knots[0], b = c->knots[nk - 1];
  std::reverse(c->knots, c->knots + nk);
  for (int i = 0; i < nk; ++i) c->knots[i] = a + b - c->knots[i];
  return HSA_SUCCESS;
}
