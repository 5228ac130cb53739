#pragma once
// 2D polygon booleans (Clipper) of planar faces in a common plane frame.
#include <vector>

#include "core/polygon.h"

namespace hsa::geom {

// op 0 union, 1 intersection, 2 difference, 3 xor; evenOdd else non-zero fill. Faces of a and b
// lie in the plane of `frame` (z = 0 in its local coordinates); results are in that plane,
// counter-clockwise about its z axis, holes kept. False when the coordinates cannot be scaled.
bool Clip2d(const std::vector<Face>& a, const std::vector<Face>& b, int op, bool evenOdd, const Transform& frame,
            double tol, std::vector<Face>& out);

}  // namespace hsa::geom
