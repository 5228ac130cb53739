#pragma once
// Arcs as chords and their exact measures, own code: the chord count follows a chord height,
// bounded per turn. No third-party headers.
#include <hsa/geomtypes.h>

namespace hsa::geom {

// The most chords a full turn is stroked into; a sweep beyond a full turn would need more and is
// refused.
inline constexpr int kMaxArcChords = 4096;
// The longest step of a stroke (5 degrees), whatever the chord height allows.
inline constexpr double kMaxArcStep = 5 * 3.14159265358979323846 / 180;
// The longest step of a stroke whose chord height the caller chose (15 degrees): the height
// decides above a few millimetres of radius, and a small arc still keeps its turn.
inline constexpr double kMaxArcStepAtChordHeight = 15 * 3.14159265358979323846 / 180;

// Chords of an arc of (largest) radius `radius` swept by `sweep` radians: each within
// `chordHeight` of the arc and at most `maxStep` long, at least 2, at most kMaxArcChords for a
// full turn; 0 (refused) for a radius that is not positive, a sweep that is 0, not finite or beyond
// a full turn.
int ArcChords(double radius, double sweep, double chordHeight, double maxStep = kMaxArcStep);
// The point tolerance of an arc on its own: 1e-6 of the chord spanning it (the diameter past a
// half turn), at least 1e-9.
double ArcTolerance(double radius, double sweep);
// The chord height at which a full turn of `radius` takes kMaxArcChords chords: a coarser height
// never needs more.
double BoundedChordHeight(double radius);

// Exact measures of frame * (r1 cos t, r2 sin t, 0), t from t0 to t1, when it is a circle: the
// arc's length and centroid, or with `region` (full turns only) the disc's area and centre. False
// when the curve is no circle (an ellipse, a sheared frame) or a region is asked of an open arc.
bool CircleMeasure(const Transform& frame, double r1, double r2, double t0, double t1, bool region, double& measure,
                   DPoint3d& centroid);

}  // namespace hsa::geom
