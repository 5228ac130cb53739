/*
 * Turns circular arcs into chord counts and exact measures. The chord count comes from a chord
 * height and a step limit, and the tolerances are derived from the arc's span. Lengths, centroids
 * and disc areas are computed only when the frame keeps a circle.
 */
#include "core/arcs.h"

#include <algorithm>
#include <cmath>

#include "core/polygon.h"

namespace hsa::geom {
namespace {
constexpr double kTwoPi = 2 * 3.14159265358979323846;
}

int ArcChords(double radius, double sweep, double chordHeight, double maxStep) {
  const double s = std::fabs(sweep);
  // NaN fails each comparison, so a NaN radius or sweep is refused too; the 1e-12 lets a full turn
  // through after roundoff.
  if (!(radius > 0) || !std::isfinite(radius) || !(s > 0) || !(s <= kTwoPi * (1 + 1e-12))) return 0;
  double step = maxStep;
  // A chord of angle a lies at most r(1 - cos(a/2)) from the arc, so this is the largest step that
  // stays within the height.
  if (chordHeight > 0 && chordHeight < radius) step = std::min(step, 2 * std::acos(1 - chordHeight / radius));
  step = std::max(step, kTwoPi / kMaxArcChords);
  // Shrinking by 1e-12 keeps an exact multiple from rounding up: a quarter turn at a 5 degree step
  // gives 18 chords, not 19.
  const double n = std::ceil(s / step * (1 - 1e-12));
  return std::clamp(static_cast<int>(n), 2, kMaxArcChords);
}

double ArcTolerance(double radius, double sweep) {
  const double span = 2 * radius * std::sin(std::min(std::fabs(sweep), kTwoPi / 2) / 2);
  return std::max(1e-6 * span, 1e-9);
}

double BoundedChordHeight(double radius) { return radius * (1 - std::cos(kTwoPi / kMaxArcChords / 2)); }

bool CircleMeasure(const Transform& frame, double r1, double r2, double t0, double t1, bool region, double& measure,
                   DPoint3d& centroid) {
  DVec3d x = frame.MultiplyVector(DVec3d{1, 0, 0}), y = frame.MultiplyVector(DVec3d{0, 1, 0});
  const double rx = r1 * x.Normalize(), ry = r2 * y.Normalize();
  const double s = t1 - t0;
  // Both axes must be scaled alike and stay square to each other, else the curve is an ellipse or
  // sheared.
  if (!(rx > 0) || std::fabs(rx - ry) > 1e-12 * rx || std::fabs(Dot(x, y)) > 1e-12 || s == 0 || !std::isfinite(s))
    return false;
  const DPoint3d c = frame.Multiply(DPoint3d{0, 0, 0});
  const bool full = std::fabs(s) >= kTwoPi - 1e-12;
  if (region) {
    if (!full) return false;
    measure = kTwoPi / 2 * rx * rx;
    centroid = c;
    return true;
  }
  measure = rx * std::fabs(s);
  // The mean of r (cos t, sin t) over the sweep.
  const double u = full ? 0 : rx * (std::sin(t1) - std::sin(t0)) / s;
  const double v = full ? 0 : -rx * (std::cos(t1) - std::cos(t0)) / s;
  centroid = Add(c, DVec3d{u * x.x + v * y.x, u * x.y + v * y.y, u * x.z + v * y.z});
  return true;
}

}  // namespace hsa::geom
