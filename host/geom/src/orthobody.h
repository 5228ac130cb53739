#pragma once
// Fast bodies without the kernel: a box with box-shaped cuts, all aligned with one frame (walls
// with doors and windows). Faces are found plane by plane as the difference of the solid's
// sections on both sides (2D booleans), so coplanar faces come out merged, holes kept.
#include <optional>
#include <vector>

#include "core/polygon.h"

namespace hsa::geom {

// `frame` maps local to world; `box` and `cuts` are local ranges. Answers the faces of
// box minus the cuts, outward, in world coordinates; false when the box is empty. A cut's side
// within the tolerance of a face of the box, or of another cut's side, lies on it. The local faces
// are kept per box, cuts and tolerance, so a wall type repeated in other frames is computed once.
// `joined`, when given: true when the faces are found to form one group as Components groups
// them (each face shares a vertex key with one before it); false says nothing.
bool BoxMinusBoxes(const Transform& frame, const DRange3d& box, const std::vector<DRange3d>& cuts, double tol,
                   std::vector<Face>& out, bool* joined = nullptr);
// The box kept within vertical prisms over `plans` (polygons in local x and y; their z is not
// read) and less the cuts, its faces as BoxMinusBoxes gives them (a whole face on each edge of the
// plan that runs along neither axis); false where this cannot tell them: the part of the box's
// footprint left is not one convex polygon, or a cut reaches beyond it or comes within the
// tolerance of such an edge anywhere but at its ends. An empty box is false too.
bool ClippedBoxMinusBoxes(const Transform& frame, const DRange3d& box, const std::vector<Loop>& plans,
                          const std::vector<DRange3d>& cuts, double tol, std::vector<Face>& out,
                          bool* joined = nullptr);
// What FacesMeasure of those faces, as one solid, answers within the tolerance of their range
// (FacesRange), where they are surely the one group `joined` tells of and no point is beyond 1e100;
// nullopt otherwise, or for an empty box. Faces are made one at a time, only until one shows area.
std::optional<bool> BoxMinusBoxesMeasures(const Transform& frame, const DRange3d& box,
                                          const std::vector<DRange3d>& cuts, double tol);

}  // namespace hsa::geom
