#pragma once
// Framework queries on element handles.
#include <hsa/framework/types.h>
#include <hsa/platform.h>

// The spaces of the element (its space record); HSA_ERROR when it has none.
HSA_HOST_API StatusInt hsaVNElemHandle_getSpaceNode(const Corvane::PlxPlatform::ElementHandle& element,
                                                    vnspacelist** out);
