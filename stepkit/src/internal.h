// Internal helpers of the toolkit (not installed).
#pragma once

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "stepkit/rose.h"

namespace stepkit {

inline char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
inline std::string ToUpper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = UpperChar(c);
  return r;
}
inline std::string ToLower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}
inline bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  return true;
}

struct SvHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class V>
using UpperMap = std::unordered_map<std::string, V, SvHash, std::equal_to<>>;

// Large blocks (2 MiB aligned, transparent huge pages asked for): reading a
// big file spends much of its time in page faults otherwise.
void* BigAlloc(size_t n);
inline void BigFree(void* p) { std::free(p); }
struct BigDelete {
  void operator()(void* p) const { BigFree(p); }
};

// Bump allocator of a design: strings, selects and aggregate storage live
// here until the design is destroyed.
class Arena {
 public:
  void* Alloc(size_t n) {
    n = (n + 7) & ~size_t(7);
    if (n <= left_) {
      void* p = cur_;
      cur_ += n;
      left_ -= n;
      return p;
    }
    if (n > kBig) {  // big objects get a block of their own
      blocks_.emplace_back(n >= kHuge && total_ >= kHugeAfter ? BigAlloc(n) : std::malloc(n));
      if (!blocks_.back()) throw std::bad_alloc();
      total_ += n;
      return blocks_.back().get();
    }
    blocks_.emplace_back(next_ >= kHuge && total_ >= kHugeAfter ? BigAlloc(next_) : std::malloc(next_));
    if (!blocks_.back()) throw std::bad_alloc();
    total_ += next_;
    cur_ = static_cast<char*>(blocks_.back().get());
    left_ = next_;
    if (next_ < (size_t(4) << 20)) next_ *= 2;
    return Alloc(n);
  }
  char* CopyString(std::string_view s) {
    char* p = static_cast<char*>(Alloc(s.size() + 1));
    std::memcpy(p, s.data(), s.size());
    p[s.size()] = 0;
    return p;
  }
  size_t Bytes() const { return total_; }

 private:
  // Huge pages only once a design is big: a half-used 2 MiB page would
  // weigh on small files.
  static constexpr size_t kBig = 32 * 1024, kHuge = size_t(2) << 20, kHugeAfter = size_t(32) << 20;
  std::vector<std::unique_ptr<void, BigDelete>> blocks_;  // malloc or BigAlloc: both end with free
  char* cur_ = nullptr;
  size_t left_ = 0, next_ = 64 * 1024, total_ = 0;
};

inline uint64_t RealBits(double d) { return std::bit_cast<uint64_t>(d); }
inline double BitsReal(uint64_t v) { return std::bit_cast<double>(v); }

inline uint64_t UnsetRaw(RoseKind k) {
  switch (k) {
    case RoseKind::Integer: return static_cast<uint64_t>(ROSE_NULL_INT);
    case RoseKind::Real: return RealBits(ROSE_NULL_REAL);
    case RoseKind::Enum: return ~uint64_t(0);
    case RoseKind::Boolean:
    case RoseKind::Logical: return ROSE_NULL_BOOL;
    default: return 0;
  }
}
inline bool IsSetRaw(RoseKind k, uint64_t v) { return v != UnsetRaw(k); }
inline bool IsPointerKind(RoseKind k) {
  return k == RoseKind::String || k == RoseKind::Binary || k == RoseKind::Entity || k == RoseKind::Select ||
         k == RoseKind::Aggregate;
}

// Sink for the writer's reports of lost values.
struct WriteStats {
  uint64_t errors = 0;
};

}  // namespace stepkit

struct RoseDesign::Impl {
  stepkit::Arena arena;
  std::vector<RoseObject*> objects;  // design order; null where removed
  std::unordered_map<const RoseDomain*, std::vector<uint64_t>> byDomain;  // seqs
  std::vector<RoseObject*> trash;
  std::vector<RoseObject*> owned;  // header objects and placeholders
  std::unordered_map<uint64_t, RoseObject*> byId;
  bool byIdBuilt = false;
  uint64_t maxId = 0;
  RoseObject* fileDescription = nullptr;
  RoseObject* fileName = nullptr;
  bool hidden = false;  // holds detached instances
  // Complex instances read, kept as their text: written before the instance
  // at position `before` of `objects` (or at the end).
  struct Complex {
    size_t before;
    uint64_t id;
    std::string text;
  };
  std::vector<Complex> complexes;
  std::unordered_set<uint64_t> complexIds;
  bool IsComplex(uint64_t id) const { return !complexIds.empty() && complexIds.count(id); }
  // Reverse index: target -> (referrer, attribute index); entries are only
  // added, and checked against the current value at query time.
  bool indexBuilt = false;
  std::unordered_map<const RoseObject*, std::vector<std::pair<RoseObject*, uint32_t>>> refs;
};

// Store operations shared by the reader, writer and object code.
class RoseStore {
 public:
  static RoseDesign* NewDesign(std::string_view name, RoseSchema* schema);
  static void Register(RoseDesign* d);  // joins the workspace
  static RoseObject* NewObject(RoseDomain* domain, RoseDesign* d, uint64_t id);  // id 0: next
  static void Append(RoseDesign* d, RoseObject* o, uint64_t id);
  static RoseObject* NewHeader(RoseDesign* d, std::string_view entity);
  static RoseObject* NewPlaceholder(RoseDesign* d, uint64_t id);
  static RoseSelect* NewSelect(RoseDesign* d, RoseDomain* type);
  static RoseAggregate* NewAggregate(RoseDesign* d, RoseDomain* type, uint32_t capacity);
  static char* NewString(RoseDesign* d, std::string_view s) { return d->impl()->arena.CopyString(s); }
  static void SetOwner(uint64_t raw, RoseKind k, RoseObject* owner, uint32_t attr);
  // Calls f(target) for every object referenced by a value.
  template <class F>
  static void ForEachRef(uint64_t raw, RoseKind k, F&& f, int depth = 0);
  static void IndexAdd(RoseObject* owner, uint32_t attr, uint64_t raw, RoseKind k);
  static RoseKind KindOfMember(const RoseDomain* member);
  static void SetSelectRaw(RoseSelect* s, uint64_t v) { s->value_ = v; }
};

template <class F>
void RoseStore::ForEachRef(uint64_t raw, RoseKind k, F&& f, int depth) {
  if (!raw || depth > 64) return;
  switch (k) {
    case RoseKind::Entity:
      f(reinterpret_cast<RoseObject*>(raw));
      break;
    case RoseKind::Select: {
      auto* s = reinterpret_cast<RoseSelect*>(raw);
      if (s->Member()) ForEachRef(s->Raw(), s->Kind(), f, depth + 1);
      break;
    }
    case RoseKind::Aggregate: {
      auto* a = reinterpret_cast<RoseAggregate*>(raw);
      RoseKind ek = a->ElementKind();
      if (ek == RoseKind::Entity || ek == RoseKind::Select || ek == RoseKind::Aggregate)
        for (size_t i = 0; i < a->Size(); ++i) ForEachRef(a->Raw(i), ek, f, depth + 1);
      break;
    }
    default:
      break;
  }
}
