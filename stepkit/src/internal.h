// Internal helpers of the toolkit (not installed).
#pragma once

#include <algorithm>
#include <array>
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
// The whole file; false when it cannot be opened.
bool ReadBytes(const std::string& path, std::string& text);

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

// Positions of types in RoseTables::domains (0: the table is full).
uint16_t TableAdd(RoseDomain* d);
void TableRemove(const RoseDomain* d);
inline constexpr const char* kTableFull = "more than 65,535 types of schemas at once";

// Large blocks (2 MiB aligned). Huge pages are not asked for: a fault of one can cost a compaction on a
// busy machine, and a partly used one weighs whole on the peak of a read; arenas map pages ahead instead.
void* BigAlloc(size_t n);
inline void BigFree(void* p) { std::free(p); }
struct BigDelete {
  void operator()(void* p) const { BigFree(p); }
};
// Asks for huge pages on the 2 MiB pages inside [p, p + n) (a large reserve
// filled in order: few page faults).
void AdviseHuge(const void* p, size_t n);

// Blocks of the arenas' standard sizes, kept (up to a bound) when a design
// is destroyed so that the next design reuses pages already mapped.
void* TakeBlock(size_t n, bool huge);
void GiveBlock(void* p, size_t n, bool huge);
// Maps the pages of [from, to) writable now, or readable for a file mapping (a hint; nothing on failure).
// A window of pages in one call: faults one by one cost several times more on a virtual machine.
void PrepareRange(const void* from, const void* to, bool write = true);
// Gives the whole pages inside [from, to) back to the system (anonymous memory: zero when touched again).
void ReleaseRange(const void* from, const void* to);
// The pages of a vector's reserve just past its end, a window ahead once its end reaches `ready`
// (an index, moved on).
template <class T>
void PrepareAhead(std::vector<T>& v, size_t& ready) {
  if (v.size() < ready) return;
  ready = std::min(v.capacity(), v.size() + (size_t(256) << 10) / sizeof(T));
  PrepareRange(v.data() + v.size(), v.data() + ready);
}

// Bump allocator of a design: instances, strings, selects and aggregate
// storage live here until the design is destroyed.
class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() {
    for (const Block& b : blocks_) GiveBlock(b.p, b.n, b.huge);
  }
  void* Alloc(size_t n) {
    n = (n + 7) & ~size_t(7);
    if (n <= left_) {
      void* p = cur_;
      cur_ += n;
      left_ -= n;
      if (cur_ > ready_) [[unlikely]]
        Prepare();
      return p;
    }
    return Refill(n);
  }
  // 16-byte aligned, as operator new gives (classes made by factories).
  void* Alloc16(size_t n) {
    if ((reinterpret_cast<uintptr_t>(cur_) & 8) && left_ >= 8) {
      cur_ += 8;
      left_ -= 8;
    }
    return Alloc(n);
  }
  // Texts need no alignment: they are packed into runs of their own.
  char* CopyString(std::string_view s) {
    const size_t n = s.size() + 1;
    char* p;
    if (n <= textLeft_) {
      p = textCur_;
      textCur_ += n;
      textLeft_ -= n;
    } else if (n > kTextRun / 8) {
      p = static_cast<char*>(Alloc(n));
    } else {
      p = static_cast<char*>(Alloc(kTextRun));
      textCur_ = p + n;
      textLeft_ = kTextRun - n;
    }
    // An empty view may hold no address at all, which memcpy must not be given.
    if (!s.empty()) std::memcpy(p, s.data(), s.size());
    p[s.size()] = 0;
    return p;
  }
  // Makes the allocation that ends at `end` `n` bytes (a multiple of 8) longer when it is the last one
  // and its block has the room: an aggregate filled right after it was made grows where it is.
  bool Extend(const void* end, size_t n) {
    if (end != cur_ || n > left_) return false;
    cur_ += n;
    left_ -= n;
    if (cur_ > ready_) [[unlikely]]
      Prepare();
    return true;
  }
  // Storage of aggregates: that of one which grew is kept for the next one of
  // its capacity (powers of two only, as growing gives them).
  uint64_t* AllocSlots(uint32_t capacity) {
    if (std::has_single_bit(capacity)) {
      void*& head = freeSlots_[std::countr_zero(capacity)];
      if (void* p = head) {
        head = *static_cast<void**>(p);
        return static_cast<uint64_t*>(p);
      }
    }
    return static_cast<uint64_t*>(Alloc(size_t(capacity) * 8));
  }
  void FreeSlots(uint64_t* p, uint32_t capacity) {
    if (!p || !std::has_single_bit(capacity)) return;
    void*& head = freeSlots_[std::countr_zero(capacity)];
    *reinterpret_cast<void**>(p) = head;
    head = p;
  }
  size_t Bytes() const { return total_; }
  // Gives back the pages mapped ahead and not used yet (a read that ends: the design may not grow).
  void ReleaseAhead() {
    char* from = cur_ + (-reinterpret_cast<uintptr_t>(cur_) & 4095);
    if (ready_ > from) {
      ReleaseRange(from, ready_);
      ready_ = from;
    }
  }
  // About twice `fileBytes` will be needed (a file being read): for a big
  // file, the largest blocks from the start.
  void Expect(size_t fileBytes) {
    if (fileBytes < kHugeAfter) return;
    huge_ = true;
    next_ = kMaxBlock;
  }

 private:
  struct Block {
    void* p;
    size_t n;
    bool huge;
  };
  void* Refill(size_t n) {
    const bool huge = huge_ || total_ >= kHugeAfter;
    if (n > kBig) {  // big objects get a block of their own
      const bool h = n >= kHuge && huge;
      AddBlock(h ? BigAlloc(n) : std::malloc(n), n, h, false);
      return blocks_.back().p;
    }
    const bool h = next_ >= kHuge && huge;
    AddBlock(TakeBlock(next_, h), next_, h, true);
    cur_ = static_cast<char*>(blocks_.back().p);
    left_ = next_;
    // Small designs fault page by page, so that a window mapped ahead does
    // not weigh on their peak.
    ready_ = next_ < kPrepareFrom ? cur_ + left_ : cur_;
    // Below 1 MiB, blocks stay under malloc's mapping threshold: a small
    // design then reuses free memory of the heap rather than fresh pages.
    if (next_ < kMaxBlock && total_ >= (size_t(1) << 20)) next_ *= 2;
    return Alloc(n);
  }
  // Maps the pages just ahead of the bump pointer in one call: page faults
  // one by one cost several times more on a virtual machine.
  void Prepare() {
    char* to = cur_ + std::min(kWindow, left_);
    PrepareRange(ready_, to);
    ready_ = to;
  }
  void AddBlock(void* p, size_t n, bool huge, bool standard) {
    if (!p) throw std::bad_alloc();
    try {
      blocks_.push_back({p, standard ? n : 0, huge});
    } catch (...) {
      std::free(p);
      throw;
    }
    total_ += n;
  }
  // Huge pages only once a design is big: a half-used 2 MiB page would
  // weigh on small files.
  static constexpr size_t kBig = 32 * 1024, kHuge = size_t(2) << 20, kHugeAfter = size_t(32) << 20,
                          kMaxBlock = size_t(4) << 20, kWindow = 256 * 1024, kPrepareFrom = 512 * 1024, kTextRun = 4096;
  std::vector<Block> blocks_;  // n == 0: an own-sized block, freed, never kept
  void* freeSlots_[32] = {};   // by log2 of the capacity; each holds the next
  char* cur_ = nullptr;
  char* textCur_ = nullptr;  // run of texts
  size_t textLeft_ = 0;
  char* ready_ = nullptr;  // pages of the block up to here are mapped
  size_t left_ = 0, next_ = 64 * 1024, total_ = 0;
  bool huge_ = false;
};

inline uint64_t RealBits(double d) { return std::bit_cast<uint64_t>(d); }
inline double BitsReal(uint64_t v) { return std::bit_cast<double>(v); }

inline uint64_t UnsetRaw(RoseKind k) {
  switch (k) {
    case RoseKind::Integer:
      return static_cast<uint64_t>(ROSE_NULL_INT);
    case RoseKind::Real:
      return RealBits(ROSE_NULL_REAL);
    case RoseKind::Enum:
      return ~uint64_t(0);
    case RoseKind::Boolean:
    case RoseKind::Logical:
      return ROSE_NULL_BOOL;
    default:
      return 0;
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
  // Shared so that instances moved to another design keep their memory:
  // the receiving design holds this arena too (`borrowed`).
  std::shared_ptr<stepkit::Arena> arenaHold = std::make_shared<stepkit::Arena>();
  stepkit::Arena& arena = *arenaHold;
  std::vector<std::shared_ptr<stepkit::Arena>> borrowed;
  std::vector<RoseObject*> objects;  // design order; null where removed
  // The instances that joined through the store's append (made, or moved in; the reader lists its
  // own), and the positions of those among them that need a release when the design goes. When all
  // of `objects` joined so, the others are left to go with the arena unread.
  size_t appended = 0;
  std::vector<uint32_t> releasedWithDesign;
  // The positions of a type's instances in design order. One that leaves keeps its entry (a place in
  // `objects` once emptied is never filled again) until the dead ones outnumber the live ones: leaving
  // in any order costs no shift of the list.
  struct Listed {
    std::vector<uint32_t> seqs;
    uint32_t dead = 0;  // entries whose place in `objects` is empty
  };
  std::unordered_map<const RoseDomain*, Listed> byDomain;
  // Lists of types made lately, by the type's table position: an instance made through the API joins its
  // list without a hash look-up. The map never drops an entry, so a kept list stays where it is.
  struct RecentList {
    uint16_t domain = 0;
    Listed* list = nullptr;
  };
  std::array<RecentList, 64> recentLists{};
  // The live positions of `list`: its entries but the dead ones.
  size_t CountLive(const Listed& list) const {
    if (!list.dead) return list.seqs.size();
    return static_cast<size_t>(
        std::count_if(list.seqs.begin(), list.seqs.end(), [&](uint32_t s) { return objects[s] != nullptr; }));
  }
  // Appends the live positions of `list`, in its order.
  template <class Seq>
  void AppendLive(const Listed& list, std::vector<Seq>& out) const {
    if (!list.dead) {
      out.insert(out.end(), list.seqs.begin(), list.seqs.end());
      return;
    }
    for (uint32_t s : list.seqs)
      if (objects[s]) out.push_back(s);
  }
  std::vector<RoseObject*> trash;
  std::vector<RoseObject*> owned;  // header objects and placeholders
  std::unordered_map<uint64_t, RoseObject*> byId;
  std::unordered_map<const RoseAggregate*, RoseObject*> otherOwners;  // RoseAggregate::kOtherOwner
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
  // Inverse references, built on the first query and kept as slots, selects
  // and aggregates change: one node per reference an instance holds
  // (directly or inside a select or aggregate of one of its attributes), on
  // a list per target, so that a query walks the referrers of that one target.
  // Only instances listed in `objects` (trashed ones keep their place) refer through the index.
  struct RefNode {
    uint32_t from;  // the referring instance's position in `objects`
    uint32_t next;
    uint16_t attr;  // attribute positions stay below 2^16
  };
  // Nodes in blocks of a fixed count: the index grows without copying itself or keeping a spare half.
  class RefNodes {
   public:
    RefNode& operator[](uint32_t n) { return blocks_[n >> kShift][n & kMask]; }
    uint32_t size() const { return size_; }
    uint32_t push_back(const RefNode& node) {
      if ((size_ & kMask) == 0 && (size_ >> kShift) == blocks_.size())
        blocks_.push_back(std::make_unique_for_overwrite<RefNode[]>(size_t(1) << kShift));
      (*this)[size_] = node;
      return size_++;
    }

   private:
    static constexpr uint32_t kShift = 12, kMask = (uint32_t(1) << kShift) - 1;
    std::vector<std::unique_ptr<RefNode[]>> blocks_;
    uint32_t size_ = 0;
  };
  static constexpr uint32_t kNoNode = UINT32_MAX;
  bool indexBuilt = false;
  // Null: the index holds every reference. Otherwise it holds only those of attribute `indexAttr` of
  // instances of `indexDomain`, the one the first query named, until a query asks for more: the values
  // put meanwhile mostly need no node then.
  const RoseDomain* indexDomain = nullptr;
  uint32_t indexAttr = 0;
  bool Indexes(const RoseObject* owner, uint32_t attr) const {
    return !indexDomain || (attr == indexAttr && owner->Domain()->IsSubtypeOf(indexDomain));
  }
  RefNodes refNodes;
  uint32_t freeRefNodes = kNoNode;
  std::vector<uint32_t> refHeads;                                 // by the target's position in `objects`
  std::unordered_map<const RoseObject*, uint32_t> otherRefHeads;  // targets of other designs, placeholders
  void ClearIndex() {
    indexBuilt = false;
    indexDomain = nullptr;
    refNodes = RefNodes();
    freeRefNodes = kNoNode;
    std::vector<uint32_t>().swap(refHeads);
    otherRefHeads.clear();
  }
};

// Store operations shared by the reader, writer and object code.
class RoseStore {
 public:
  static RoseDesign* NewDesign(std::string_view name, RoseSchema* schema);
  static void Register(RoseDesign* d);                                           // joins the workspace
  static RoseObject* NewObject(RoseDomain* domain, RoseDesign* d, uint64_t id);  // id 0: next
  // An instance with unset slots, in `arena` (null: on the heap, for
  // detached instances, which their caller may delete), not in any design.
  // `unset` false leaves the slots to the caller (the reader writes every one).
  static RoseObject* Construct(RoseDomain* domain, stepkit::Arena* arena, bool unset = true);
  // Destroys an instance of a design being destroyed (design_ already null):
  // plain instances in an arena need nothing.
  static void Release(RoseObject* o);
  // Whether Release has anything to do for the instance: a destructor to run, heap memory to give
  // back or a long number to drop.
  static bool NeedsRelease(const RoseObject* o) {
    return !((o->flags_ & RoseObject::kArena) && (o->flags_ & (RoseObject::kPlain | RoseObject::kNothingToFree))) ||
           o->id_ == RoseObject::kLongId;
  }
  static void Append(RoseDesign* d, RoseObject* o, uint64_t id);
  // The bodies of Construct and Append, hidden so that NewObject can take them inline (an exported
  // function of a shared library may be replaced at load time, so calls to it stay calls).
  [[gnu::visibility("hidden")]] static RoseObject* ConstructHere(RoseDomain* domain, stepkit::Arena* arena, bool unset);
  [[gnu::visibility("hidden")]] static void AppendHere(RoseDesign* d, RoseObject* o, uint64_t id);
  // An instance leaving its design (trashed, destroyed, moved) leaves its type's list too: a
  // cursor would otherwise walk every instance that was ever of that type.
  static void Unlist(RoseDesign::Impl* im, const RoseObject* o);
  // The same instance, destroyed or moved out of `d`, leaves the inverse index and the map by number.
  static void Forget(RoseDesign* d, const RoseObject* o);
  static RoseObject* NewHeader(RoseDesign* d, std::string_view entity);
  static RoseObject* NewPlaceholder(RoseDesign* d, uint64_t id);
  static RoseSelect* NewSelect(RoseDesign* d, RoseDomain* type);
  // An aggregate holding `n` values already in storage form, in place after
  // its header (no owner yet: nested values are not told of one). With null
  // `values` the caller writes the `n` elements.
  static RoseAggregate* NewAggregate(RoseDesign* d, RoseDomain* type, const uint64_t* values, uint32_t n);
  static uint64_t* Elements(RoseAggregate* a) { return a->Elems(); }
  static char* NewString(RoseDesign* d, std::string_view s) { return d->impl()->arena.CopyString(s); }
  static RoseDesign::Impl* ImplOf(const RoseDesign* d) { return d->impl(); }
  static void SetOwner(uint64_t raw, RoseKind k, RoseObject* owner, uint32_t attr);
  // SetOwner of an aggregate whose elements are no selects or aggregates (nothing nested to tell).
  static void SetOwnerOfFlat(RoseAggregate* a, RoseObject* owner, uint32_t attr) {
    a->SetOwner(owner);
    a->ownerAttr_ = static_cast<uint16_t>(attr);
  }
  // Calls f(target) for every object referenced by a value.
  template <class F>
  static void ForEachRef(uint64_t raw, RoseKind k, F&& f, int depth = 0);
  static void IndexAdd(RoseObject* owner, uint32_t attr, uint64_t raw, RoseKind k);
  // Its body, which the store's own puts and appends take inline (hidden, as ConstructHere).
  [[gnu::visibility("hidden")]] static void IndexAddHere(RoseObject* owner, uint32_t attr, uint64_t raw, RoseKind k);
  // Its nodes for a value the index covers.
  [[gnu::visibility("hidden"), gnu::noinline]] static void IndexInsert(RoseDesign::Impl* im, RoseDesign* d,
                                                                       RoseObject* owner, uint32_t attr, uint64_t raw,
                                                                       RoseKind k);
  // Header instances and placeholders have no place in `objects`: they refer through no index.
  static bool Listed(const RoseObject* o) { return !(o->flags_ & (RoseObject::kHeader | RoseObject::kUnresolved)); }
  // Before a value leaves the slot or aggregate holding it: its references
  // leave the index, and a select or aggregate no longer answers to the slot.
  static void IndexRemove(RoseObject* owner, uint32_t attr, uint64_t raw, RoseKind k);
  static void BuildIndex(RoseDesign* d, const RoseDomain* domain = nullptr,
                         uint32_t attr = 0);  // see Impl::indexDomain
  // The list head of a target in the index of `d` (null when absent and not created).
  static uint32_t* RefHead(RoseDesign::Impl* im, const RoseDesign* d, const RoseObject* t, bool create);
  static RoseKind KindOfMember(const RoseDomain* member);
  static void SetSelectRaw(RoseSelect* s, uint64_t v) { s->value_ = v; }
  // The store's own bit of RoseObject::flags_, beside RoseObject's: set on an instance RoseObject::Create
  // makes, cleared for good once an aggregate of instances takes it. Contains then answers "no" for it
  // without the inverse index or a look at every element (a set that grows by one per element).
  static constexpr uint16_t kInNoAggregate = 256;
  static_assert(RoseObject::kPlain < kInNoAggregate && RoseObject::kNothingToFree > kInNoAggregate);
  static void Held(uint64_t raw) {
    if (raw) reinterpret_cast<RoseObject*>(raw)->flags_ &= ~kInNoAggregate;
  }
  // RoseObject::Check, rose_isa and RoseObject::Touch, inline where every value put calls them.
  static bool Fits(const RoseObject* o, const RoseAttribute* a, RoseKind k) {
    const RoseDomain* domain = o->Domain();
    if (!a || !domain || a->Index() >= domain->Attributes().size() || domain->Attributes()[a->Index()] != a)
      return false;
    return k == RoseKind::None || a->Kind() == k;
  }
  static bool Isa(const RoseObject* o, const RoseDomain* d) {  // rose_isa
    return o && !o->IsUnresolved() && o->Domain() && o->Domain()->IsSubtypeOf(d);
  }
  static void Touch(RoseObject* o) {
    o->flags_ |= RoseObject::kModified;
    if (RoseDesign* d = o->design()) d->modified_ = true;
  }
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
