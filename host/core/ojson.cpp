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
[[gnu::tls_model("initial-exec")]] constinit thread_local SmallBlockLists t_smallBlocks;

namespace {
constexpr size_t kSlabBytes = size_t{64} << 10;
}  // namespace

void* AllocateSmallBlockFromSlab(size_t size) {
  SmallBlockLists& b = t_smallBlocks;
  // The slab's rest becomes a free block of its own size.
  if (const size_t rest = static_cast<size_t>(b.end - b.next); rest >= SmallBlockLists::kStep) {
    auto* block = reinterpret_cast<FreeSmallBlockLink*>(b.next);
    block->next = b.free[rest / SmallBlockLists::kStep];
    b.free[rest / SmallBlockLists::kStep] = block;
  }
  b.next = static_cast<char*>(::operator new(kSlabBytes));
  b.end = b.next + kSlabBytes;
  void* block = b.next;
  b.next += size;
  return block;
}
#endif

}  // namespace hsa::core
