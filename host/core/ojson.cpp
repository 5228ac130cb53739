#include <hsa/core/internal/ojson.h>

#include <array>
#include <new>

namespace hsa::core {

#if defined(__SANITIZE_ADDRESS__)
// Every block its own allocation, so that the sanitizer sees each one.
void* AllocateSmallBlock(size_t bytes) { return ::operator new(bytes); }
void FreeSmallBlock(void* block, size_t) noexcept { ::operator delete(block); }
#else
namespace {

constexpr size_t kStep = 8;
constexpr size_t kSlabBytes = size_t{64} << 10;

struct FreeBlock {
  FreeBlock* next;
};

struct Blocks {
  std::array<FreeBlock*, kLargestSmallBlock / kStep + 1> free{};  // by size in steps
  char* next = nullptr;                                           // the unused rest of the slab
  char* end = nullptr;
};

// One set per thread, so that no lock is taken; a block freed by another thread joins that
// thread's lists. Slabs are never given back: their blocks serve the next values of their size.
[[gnu::tls_model("initial-exec")]] thread_local Blocks t_blocks;

}  // namespace

void* AllocateSmallBlock(size_t bytes) {
  if (bytes > kLargestSmallBlock) return ::operator new(bytes);
  const size_t step = bytes == 0 ? 1 : (bytes + kStep - 1) / kStep;
  Blocks& b = t_blocks;
  if (FreeBlock* block = b.free[step]) {
    b.free[step] = block->next;
    return block;
  }
  const size_t size = step * kStep;
  if (static_cast<size_t>(b.end - b.next) < size) {
    // The slab's rest becomes a free block of its own size.
    if (const size_t rest = static_cast<size_t>(b.end - b.next); rest >= kStep) {
      auto* block = reinterpret_cast<FreeBlock*>(b.next);
      block->next = b.free[rest / kStep];
      b.free[rest / kStep] = block;
    }
    b.next = static_cast<char*>(::operator new(kSlabBytes));
    b.end = b.next + kSlabBytes;
  }
  void* block = b.next;
  b.next += size;
  return block;
}

void FreeSmallBlock(void* block, size_t bytes) noexcept {
  if (!block) return;
  if (bytes > kLargestSmallBlock) {
    ::operator delete(block);
    return;
  }
  const size_t step = bytes == 0 ? 1 : (bytes + kStep - 1) / kStep;
  auto* free = static_cast<FreeBlock*>(block);
  free->next = t_blocks.free[step];
  t_blocks.free[step] = free;
}
#endif

}  // namespace hsa::core
