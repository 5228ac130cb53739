// The features that clip a form, as both engines write them. The import makes two kinds: for an
// unbounded or boxed half-space a clip by a plane of its own, for a polygonal bounded half-space a
// bounded clip (its tool the boundary's sheet, swept away from what the clip keeps). Either engine
// writes each as a half-space of its kind, never as an opening or a body of its own.
#pragma once

struct vnfeature;
struct vnplane;

namespace hostdata {

// The type of a bounded clip.
inline constexpr int kBoundedClipType = -100015;

// The plane a feature clips its form by: where it is an active clip by a plane of its own (the host
// keeps the side the plane's normal points to). False for every other feature.
bool ClipPlaneOf(const vnfeature* feature, vnplane* plane);

}  // namespace hostdata
