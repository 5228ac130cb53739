#include <hsa/core/internal/ojson.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace hsa::core {
namespace {

struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// The names last asked for, two per slot (the latest first), found by a quick hash of the
// length and the first and last bytes: most lookups end here, without the lock or a hash of the
// whole name.
struct RecentNames {
  std::array<const std::string*, 2048> at{};
};
[[gnu::tls_model("initial-exec")]] thread_local RecentNames t_recent;

size_t RecentSlot(std::string_view s) {
  uint32_t head = 0, tail = 0;
  if (s.size() >= 4) {
    std::memcpy(&head, s.data(), 4);
    std::memcpy(&tail, s.data() + s.size() - 4, 4);
  } else {
    for (const char c : s) head = head << 8 | static_cast<unsigned char>(c);
  }
  uint64_t h = head * 0x9E3779B97F4A7C15ull ^ (tail + s.size()) * 0xC2B2AE3D27D4EB4Full;
  h ^= h >> 29;
  return static_cast<size_t>((h * 0x165667B19E3779F9ull) >> 54) & ~size_t{1};  // the first of a pair of slots
}

}  // namespace

const std::string& MemberName(std::string_view name) {
  const std::string** recent = &t_recent.at[RecentSlot(name)];
  if (recent[0] && *recent[0] == name) return *recent[0];
  if (recent[1] && *recent[1] == name) {
    std::swap(recent[0], recent[1]);
    return *recent[0];
  }
  // Never freed: values of static objects may hold names until the process ends.
  static auto* names = new std::unordered_set<std::string, NameHash, std::equal_to<>>();
  static std::mutex lock;
  const std::lock_guard<std::mutex> guard(lock);
  auto it = names->find(name);
  if (it == names->end()) it = names->emplace(name).first;
  recent[1] = recent[0];
  recent[0] = &*it;
  return *it;
}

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
