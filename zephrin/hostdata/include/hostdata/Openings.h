// The element an element of its own mapped to an opening voids, as both engines find it: an opening
// that no element's feature made is related to the element it lies in.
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

}  // namespace hostdata
