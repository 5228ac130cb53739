#include "BiArc.h"

#include <algorithm>
#include <cmath>

namespace Corvane::IFC::detail {

namespace {

DVec3d Sub(const DPoint3d& a, const DPoint3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
DPoint3d Add(const DPoint3d& p, const DVec3d& v, double s) { return {p.x + s * v.x, p.y + s * v.y, p.z + s * v.z}; }
DPoint3d Mid(const DPoint3d& a, const DPoint3d& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2}; }
double Dot(const DVec3d& a, const DVec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
DVec3d Cross(const DVec3d& a, const DVec3d& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Unit direction from the centre c to the middle of the arc that leaves `from`
// along `tangent` and ends at `to`. The chord midpoint gives it up to its sign
// (it lies behind the centre for an arc above half a turn); a half turn has no
// chord direction, its middle lies along the tangent.
DVec3d MiddleDirection(const DPoint3d& c, double r, const DPoint3d& from, const DPoint3d& to, const DVec3d& tangent) {
  DVec3d v = Sub(Mid(from, to), c);
  if (!(v.Magnitude() > 1e-12 * r)) return tangent;
  v.Normalize();
  if (Dot(v, tangent) < 0) v = {-v.x, -v.y, -v.z};
  return v;
}

}  // namespace

bool BiArc(const DPoint3d& p1, const DPoint3d& p2, const DVec3d& tangent1, const DVec3d& tangent2,
           double pointTolerance, DPoint3d out[5]) {
  DVec3d t1 = tangent1, t2 = tangent2;
  DVec3d c = Sub(p2, p1);
  if (!(t1.Normalize() > 0) || !(t2.Normalize() > 0)) return false;
  const double d = c.Normalize();
  if (!(d > 0) || !std::isfinite(d)) return false;

  // Sines from the cross products: exact where a tangent runs along the chord,
  // where 1 - a * a loses every digit.
  const double a1 = std::clamp(Dot(c, t1), -1.0, 1.0), a2 = std::clamp(Dot(c, t2), -1.0, 1.0);
  const DVec3d x1 = Cross(t1, c), x2 = Cross(t2, c);
  const double s1 = x1.Magnitude(), s2 = x2.Magnitude();
  const bool sameTurn = Dot(x1, x2) < -fc_nearZero;

  double r1 = 0, r2 = 0;
  if (sameTurn) {
    const double den = (1 - a1) * s2 + (1 - a2) * s1;
    if (!(den > 0)) return false;
    const double h = d / den;
    r1 = h * (1 - a2);
    r2 = h * (1 - a1);
  } else {
    const double den = std::sqrt(std::max(0.0, 4 - (a1 + a2) * (a1 + a2))) + s1 + s2;
    if (!(den > 0)) return false;
    r1 = r2 = d / den;
  }
  // Arcs flatter than the point tolerance over the chord are a straight piece.
  if (!std::isfinite(r1) || !std::isfinite(r2) || !(r1 > 0) || !(r2 > 0) ||
      d * d / (8 * std::min(r1, r2)) <= pointTolerance)
    return false;

  DVec3d w = std::fabs(a2) > std::fabs(a1) ? Cross(c, t1) : Cross(c, t2);
  DVec3d q1 = Cross(t1, w), q2 = Cross(t2, w);
  if (!(q1.Normalize() > 0) || !(q2.Normalize() > 0)) return false;

  const DPoint3d a[2] = {Add(p1, q1, r1), Add(p1, q1, -r1)};
  const DPoint3d b[2] = {Add(p2, q2, r2), Add(p2, q2, -r2)};
  const double expected = sameTurn ? std::fabs(r1 - r2) : r1 + r2;
  DPoint3d c1 = a[0], c2 = b[0];
  double best = -1;
  for (const DPoint3d& ca : a)
    for (const DPoint3d& cb : b) {
      const double miss = std::fabs(ca.Distance(cb) - expected);
      if (best < 0 || miss < best) {
        best = miss;
        c1 = ca;
        c2 = cb;
      }
    }

  DPoint3d j;
  if (sameTurn) {
    // Centres that coincide up to rounding have no direction between them:
    // the arcs are one circle, joined at the middle of the chord's arc.
    if (std::fabs(r1 - r2) < fc_epsilon || c1.Distance(c2) <= 1e-9 * std::max(r1, r2)) {
      DVec3d v = Sub(Mid(p1, p2), c1);
      if (!(v.Normalize() > 0)) return false;
      j = Add(c1, v, r1);
    } else {
      DVec3d v = r2 >= r1 ? Sub(c1, c2) : Sub(c2, c1);
      v.Normalize();
      j = Add(c1, v, r1);
    }
  } else {
    j = Mid(c1, c2);
  }
  const DPoint3d m1 = Add(c1, MiddleDirection(c1, r1, p1, j, t1), r1);
  const DVec3d back{-t2.x, -t2.y, -t2.z};
  const DPoint3d m2 = Add(c2, MiddleDirection(c2, r2, p2, j, back), r2);

  out[0] = p1;
  out[1] = m1;
  out[2] = j;
  out[3] = m2;
  out[4] = p2;
  for (int i = 0; i < 5; ++i)
    if (!out[i].IsFinite()) return false;
  return true;
}

}  // namespace Corvane::IFC::detail
