#pragma once
// Two tangent-continuous circular arcs between two points with given end
// tangents; the building block of CPolyArc.

#include <hsa/geomtypes.h>

namespace Corvane::IFC::detail {

// The arcs P1-M1-J and J-M2-P2 into out = {P1, M1, J, M2, P2}. False (out
// unspecified) when no finite pair of arcs leaves the chord P1-P2 by more than
// pointTolerance: coincident points, a zero tangent, tangents along the chord;
// the caller then uses a straight piece.
bool BiArc(const DPoint3d& p1, const DPoint3d& p2, const DVec3d& tangent1, const DVec3d& tangent2,
           double pointTolerance, DPoint3d out[5]);

}  // namespace Corvane::IFC::detail
