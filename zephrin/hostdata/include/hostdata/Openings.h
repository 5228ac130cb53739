// The element an element of its own mapped to an opening voids, as both engines find it: an opening
// that no element's feature made is related to the element it lies in; and the holes of that
// element's profile the opening cuts already.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include <hsa/geomtypes.h>

namespace hostdata {

// The index of the host range that shares the most volume with the opening's range (both in world
// coordinates; the first of equals); none when no range overlaps it by more than the tolerance along
// every axis (ranges that only touch, a wall below a slab, share nothing).
std::optional<size_t> VoidedHost(const DRange3d& opening, const std::vector<DRange3d>& hosts, double tolerance);

// Whether a hole of an extruded profile is the hole the opening cuts: the prism the hole sweeps fills
// the opening's range within the tolerance. The hole's points lie in the profile's plane (z 0),
// `toWorld` places them and `sweep` (in the profile's frame) sweeps them, all in host units. A host
// drawn with the hole of an opening of its own is written with its outline alone, so that the
// receiver, which cuts the opening from it, cuts that place once.
bool IsHoleOfOpening(const std::vector<DPoint3d>& hole, const Transform& toWorld, const DVec3d& sweep,
                     const DRange3d& opening, double tolerance);

}  // namespace hostdata
