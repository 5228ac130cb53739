#pragma once
// Own polygon geometry of the kernel: loops, planar faces with holes, triangulation, polyhedral
// mass properties and prisms. No third-party headers.
#include <hsa/geomtypes.h>

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace hsa::geom {

using Loop = std::vector<DPoint3d>;

struct Face {
  Face() = default;
  // Geometry alone: the material starts empty.
  Face(Loop o, std::vector<Loop> h = {}, int t = 0) : outer(std::move(o)), holes(std::move(h)), type(t) {}

  Loop outer;
  std::vector<Loop> holes;
  int type = 0;           // polygon type number (49-56 slab faces), 0 = none
  std::wstring material;  // rendering material name; empty = none
};

// Room kept per thread for the next call, reached once per call: a thread-local variable of a
// shared library is otherwise looked up again at each use.
template <class T>
[[gnu::noinline]] T& ThreadScratch() {
  thread_local T scratch;
  return scratch;
}

// Gives a call's scratch its memory back when the call leaves: a thread keeps the room of the
// usual sizes, never that of the largest input it met.
template <class T, class TooLarge>
struct ScratchTrim {
  T& scratch;
  TooLarge tooLarge;  // (const T&) -> bool
  ~ScratchTrim() {
    if (tooLarge(scratch)) scratch = T();
  }
};
template <class T, class TooLarge>
ScratchTrim(T&, TooLarge) -> ScratchTrim<T, TooLarge>;

// std::llround without a call where it is cheap to match: below 2^52 in magnitude the fraction
// x - trunc(x) is exact, and rounding half away from zero by it is what llround does; beyond that
// (and for NaN) llround itself.
inline long long RoundHalfAway(double x) {
  if (!(std::fabs(x) < 0x1p52)) return std::llround(x);
  const auto i = static_cast<long long>(x);  // toward zero
  const double f = x - static_cast<double>(i);
  return i + (f >= 0.5) - (f <= -0.5);
}

// The key by which faces share a vertex (Components): each coordinate in units of `tol`, rounded.
inline std::array<long long, 3> VertexKey(const DPoint3d& p, double tol) {
  return {RoundHalfAway(p.x / tol), RoundHalfAway(p.y / tol), RoundHalfAway(p.z / tol)};
}

// No coordinate beyond 1e100, nor NaN: a triangle of such points has a finite or infinite area.
inline bool Moderate(const DPoint3d& p) {
  return std::fabs(p.x) <= 1e100 && std::fabs(p.y) <= 1e100 && std::fabs(p.z) <= 1e100;
}

inline DVec3d Sub(const DPoint3d& a, const DPoint3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline DPoint3d Add(const DPoint3d& a, const DVec3d& v) { return {a.x + v.x, a.y + v.y, a.z + v.z}; }
inline DVec3d Scale(const DVec3d& v, double s) { return {v.x * s, v.y * s, v.z * s}; }
inline double Dot(const DVec3d& a, const DVec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline DVec3d Cross(const DVec3d& a, const DVec3d& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Newell area vector: direction = normal (counter-clockwise seen from its tip), length = area.
DVec3d AreaVector(const Loop& loop);
// Area vector of a face: outer minus holes (hole orientation ignored).
DVec3d FaceAreaVector(const Face& f);
// The same, with `normal` set to what FaceNormal answers: the outer loop's area vector is worked
// out once for both.
DVec3d FaceAreaVector(const Face& f, DVec3d& normal);
// The same with the outer loop's area vector given.
DVec3d FaceAreaVector(const Face& f, const DVec3d& outerArea, DVec3d& normal);
// Unit normal of the face's outer loop; zero vector when degenerate.
DVec3d FaceNormal(const Face& f);
DRange3d LoopRange(const Loop& loop);
double LoopLength(const Loop& loop, bool closed);

// Drops repeated points (within tol) and points on the line of their neighbours (closed loop).
Loop CleanLoop(const Loop& loop, double tol);
// The same into `out` (not `loop`), reusing its room.
void CleanLoop(const Loop& loop, double tol, Loop& out);

// Right-handed frame with z along n, x the projection of world x (world y when n is along x).
Transform PlaneFrame(const DPoint3d& origin, const DVec3d& n);
// PlaneFrame and its inverse (Transform::InverseOf) as they answer, bit for bit; false when the
// inverse fails.
bool PlaneFrames(const DPoint3d& origin, const DVec3d& n, Transform& toWorld, Transform& toLocal);

// Ear clipping with holes bridged to the outer loop; triangles keep the face's orientation.
// False when the face is degenerate or the clipping does not finish.
bool Triangulate(const Face& f, std::vector<std::array<DPoint3d, 3>>& out, double tol);

// Polyhedral mass properties: closed oriented faces -> volume and volume centroid; area always.
struct MassProps {
  double volume = 0, area = 0;
  DPoint3d volumeCentroid, areaCentroid;
};
bool FaceMassProps(const std::vector<Face>& faces, MassProps& out, double tol);
// The volume FaceMassProps gives, and whether it measures the faces, without the centroids.
bool FaceVolume(const std::vector<Face>& faces, double& volume, double tol);
// Whether FaceVolume measures the faces, without measuring them.
bool FacesMeasure(const std::vector<Face>& faces, double tol);
// Whether some triangle of the faces has area and no point is beyond 1e100: then FacesMeasure is
// true for these faces followed by any whose points are all theirs. False says nothing of those.
bool FacesShowArea(const std::vector<Face>& faces, double tol);

// Signed volume of the faces seen from `centre` (sum of pyramids).
double SignedVolume(const std::vector<Face>& faces, const DPoint3d& centre);
double SignedVolume(const Face& face, const DPoint3d& centre);  // the pyramid of one face

// Prism of a planar profile (outer with holes) swept by `v`: bottom, top and side faces oriented
// outward. False for a degenerate profile or a sweep in the profile's plane.
bool Prism(const Face& profile, const DVec3d& v, std::vector<Face>& out);
// Whether Prism makes a prism of the profile and sweep, without making it.
bool PrismSweeps(const Face& profile, const DVec3d& v);
// The first two faces Prism makes (bottom and top), `out` holding them alone; false where it fails.
// The side faces it adds after them have no point the two have not.
bool PrismEnds(const Face& profile, const DVec3d& v, std::vector<Face>& out);
// Axis-aligned box faces, outward.
std::vector<Face> BoxFaces(const DRange3d& r);

// Point in polygon in the plane frame (x, y only): < 0 outside, 0 on the boundary, > 0 inside.
int Parity2d(double x, double y, const Loop& loop2d, double tol);

}  // namespace hsa::geom
