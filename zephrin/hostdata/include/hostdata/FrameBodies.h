// The bodies a host frame carries of its own, as both engines write a door or window frame the host
// makes no body of: an imported one has no parametric size, only the product's geometry as its 3D
// elements and the recipes of its parts.
#pragma once

#include <hsa/geom/brep.h>

struct vnframe;

namespace hostdata {

// The bodies of the frame's form recipes (features and holes applied), then those of each of its
// 3D elements on its own, an element that gives only wires left out. Null when there are none;
// owned by the caller.
vnbreplist* OwnFrameBodies(const vnframe* frame);

}  // namespace hostdata
