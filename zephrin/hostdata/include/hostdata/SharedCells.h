// What a shared-cell instance holds: an instance carries no frame of its own; the frame lies in the
// cell's definition, which every instance of that name shares.
#pragma once

#include <hsa/core/element.h>
#include <hsa/framework/types.h>

namespace hostdata {

// The frames of a shared-cell instance (type HSA_SHARED_CELL_ELM): the definition's, read in the
// definition's own coordinates and moved by the instance's transformation, so that each frame and
// its local coordinates stand where the instance does. The sharers then give one body in their
// local coordinates, each placed by its own instance. Null for another element, an instance whose
// definition is missing, or a definition without frames; owned by the caller.
vnframelist* InstanceFrames(const KCElementDescr& instance);

}  // namespace hostdata
