#pragma once
// An angle as the four integers of an IFC compound plane angle.

namespace Corvane::IFC::detail {

// Degrees, minutes, seconds and millionths of a second, each truncated from
// |degrees| and all negated for a negative angle.
void ToCompoundPlaneAngle(double degrees, int out[4]);

}  // namespace Corvane::IFC::detail
