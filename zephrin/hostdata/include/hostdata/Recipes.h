// Form recipes as both engines read them: floor kinds and which recipes become sweeps.
#pragma once

struct vnformrecipe;

namespace hostdata {

// Floor kind of a slab.
inline constexpr int kSlabFloor = 56;

// Floors of kinds 72 and 73 are free forms: never swept, their product placed at the low corner of
// the range of its recipes.
constexpr bool IsFreeFormFloor(int floorType) { return floorType == 72 || floorType == 73; }
bool IsFreeFormFloor(const vnformrecipe* recipe);

// A recipe that is never written as a sweep: a free-form floor, or a structural slab that is not an
// extrusion.
bool IsNeverSwept(const vnformrecipe* recipe);

}  // namespace hostdata
