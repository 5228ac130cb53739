// Form recipes as both engines read them: floor kinds and which recipes become sweeps.
#pragma once

struct vnformrecipe;

namespace hostdata {

// Floor kind of a slab.
inline constexpr int kSlabFloor = 56;

// Layers of kinds 50 and 66 hold air cavities in the wider gaps between them (WallLayers.h).
constexpr bool HoldsAirCavities(int floorKind) { return floorKind == 50 || floorKind == 66; }

// A wall of two or more recipes, the first of kind 50, 51 or 66, is imported as a compound form of
// its leaves.
constexpr bool IsCompoundWallFloor(int floorKind) { return floorKind == 50 || floorKind == 51 || floorKind == 66; }

// A wall's recipe of kind 49 or 68 is kept as copied by an imported layer set, its last layer.
constexpr bool IsKeptWallLayerFloor(int floorKind) { return floorKind == 49 || floorKind == 68; }

// Floors of kinds 72 and 73 are free forms: never swept, their product placed at the low corner of
// the range of its recipes.
constexpr bool IsFreeFormFloor(int floorType) { return floorType == 72 || floorType == 73; }
bool IsFreeFormFloor(const vnformrecipe* recipe);

// A recipe that is never written as a sweep: a free-form floor, or a structural slab that is not an
// extrusion.
bool IsNeverSwept(const vnformrecipe* recipe);

}  // namespace hostdata
