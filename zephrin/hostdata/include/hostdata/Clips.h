// The features that clip a form, as both engines write them. The import makes two kinds: for an
// unbounded or boxed half-space a clip by a plane of its own, for a polygonal bounded half-space a
// bounded clip (its tool the boundary's sheet, swept away from what the clip keeps). Either engine
// writes each as a half-space of its kind, never as an opening or a body of its own.
//
// A bounded clip is only as good as its boundary: a boundary whose pieces do not meet end to end
// (a composite curve whose arc lies far from the lines beside it, a polyline that does not come
// back to its start) bounds no area, and the import leaves that clip out rather than the body.
#pragma once

#include <optional>
#include <vector>

#include <hsa/geomtypes.h>

struct vnfeature;
struct vnplane;

namespace hostdata {

// The type of a bounded clip.
inline constexpr int kBoundedClipType = -100015;

// A bounded clip: a feature of that type, whether or not it lies on a face of its form (the import's
// lie on none). Both engines write it as bounded half-spaces of the body it clips.
bool IsBoundedClip(const vnfeature* feature);
// The same of a feature's type, for a caller that reads it once to ask of several kinds.
bool IsBoundedClipType(int typeId);

// The plane a feature clips its form by: where it is an active clip by a plane of its own (the host
// keeps the side the plane's normal points to). False for every other feature.
bool ClipPlaneOf(const vnfeature* feature, vnplane* plane);

// One piece of a clip's boundary as read: its points (a segment of a composite curve, a polyline),
// in the boundary's direction. `afterGap`: a piece before it could not be read and was left out; the
// boundary is bridged over that gap by the chord from the piece before.
struct BoundaryPiece {
  std::vector<DPoint3d> points;
  bool afterGap = false;
};

// The closed outline the pieces of a boundary make, its first point not repeated: each piece starts
// where the one before it ends, within the tolerance (a piece written the other way round, as
// writers often give a segment's sense, is read turned), and the last ends where the first starts;
// a gap left by a piece that could not be read is bridged. None where two pieces do not meet, or
// where the outline has fewer than three distinct points: no closed curve bounds the clip.
std::optional<std::vector<DPoint3d>> ClosedBoundary(const std::vector<BoundaryPiece>& pieces, double tolerance);

}  // namespace hostdata
