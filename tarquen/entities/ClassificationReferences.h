// What the classification operations of IfcObjectDefinition name: the item
// map of a catalog type and the host's classification tree.
#pragma once

#include "engine/ClassificationCache.h"

namespace Corvane::Classification {
class AbstractOmniClassTree;
}  // namespace Corvane::Classification
