#pragma once
// For the geometry that computes bodies from recipes: a recipe whose parameters a setter changed
// is stale until its body is rebuilt; the generation counts the changes.
#include <hsa/framework/types.h>

namespace hsa::framework {
HSA_HOST_API bool BodyStale(const vnformrecipe* r);
HSA_HOST_API void ClearBodyStale(vnformrecipe* r);
HSA_HOST_API uint64_t ParameterGeneration(const vnformrecipe* r);
// Caches of computed bodies register here; VNHandlerRegistry_clearHandlerCaches empties them.
HSA_HOST_API void RegisterBodyCacheClearer(void (*clear)());
}  // namespace hsa::framework
