#pragma once
// Host B-rep and polygon lists owned by a scope.

#include <memory>

#include <hsa/geom/brep.h>

namespace vgeo {

struct BrepListDeleter {
  void operator()(vnbreplist* l) const { hsaVNBrepList_free(&l); }
};
using BrepListPtr = std::unique_ptr<vnbreplist, BrepListDeleter>;

struct PolyListDeleter {
  void operator()(vnpolylist* l) const { hsaVNPolyList_free(&l); }
};
using PolyListPtr = std::unique_ptr<vnpolylist, PolyListDeleter>;

}  // namespace vgeo
