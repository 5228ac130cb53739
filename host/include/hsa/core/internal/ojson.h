#pragma once
// The host's JSON values: element payloads, records and the design file's sections.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace hsa::core {

// A design's values are hundreds of thousands of blocks of 24 to a few hundred bytes (each object,
// array and text, and their member and item vectors); malloc's header and rounding added a quarter
// to each. Blocks up to kLargestSmallBlock bytes come from free lists by size, in steps of 8 bytes,
// carved from larger slabs; a freed block goes back to its list. Larger ones use operator new.
inline constexpr size_t kLargestSmallBlock = 512;
void* AllocateSmallBlock(size_t bytes);
void FreeSmallBlock(void* block, size_t bytes) noexcept;

template <class T>
struct SmallBlockAllocator {
  using value_type = T;
  SmallBlockAllocator() = default;
  template <class U>
  SmallBlockAllocator(const SmallBlockAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)
  T* allocate(size_t n) {
    static_assert(alignof(T) <= 8, "small blocks are aligned to 8 bytes");
    return static_cast<T*>(AllocateSmallBlock(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) noexcept { FreeSmallBlock(p, n * sizeof(T)); }
  friend bool operator==(const SmallBlockAllocator&, const SmallBlockAllocator&) { return true; }
};

using ojson = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t, std::uint64_t,
                                   double, SmallBlockAllocator>;

}  // namespace hsa::core
