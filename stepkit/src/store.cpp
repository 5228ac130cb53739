// Object store: designs, instances, selects, aggregates, cursors, inverse
// lookup, trash and transfer.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <new>
#include <sys/mman.h>

#include "internal.h"

using namespace stepkit;

// A read file holds millions of these: their sizes are part of the store's footprint (with the vtable
// pointer; an aggregate made at its full size has its elements from its last word on).
static_assert(sizeof(RoseObject) == 24 && sizeof(RoseSelect) == 24 && sizeof(RoseAggregate) == 32);

// ---------------------------------------------------------------------------
// Error reporter
namespace {
struct ReporterState {
  std::mutex mutex;
  int detail = 3;
  RoseErrorReporter::Handler handler = nullptr;
  void* context = nullptr;
  uint64_t errors = 0;
};
ReporterState& Rep() {
  static ReporterState* r = new ReporterState;
  return *r;
}
}  // namespace

// The detail level is written and read without taking the mutex; only Report and SetHandler lock
// it.
void RoseErrorReporter::SetDetailLevel(int level) { Rep().detail = level; }
int RoseErrorReporter::DetailLevel() { return Rep().detail; }
// The handler and its context are replaced together under the lock, so Report never pairs one
// handler with another's context.
void RoseErrorReporter::SetHandler(Handler h, void* context) {
  std::lock_guard<std::mutex> lock(Rep().mutex);
  Rep().handler = h;
  Rep().context = context;
}
uint64_t RoseErrorReporter::ErrorCount() { return Rep().errors; }
// Delivers a message of level 1 (error), 2 (warning) or higher (note) when its level is at or
// below the detail level. With detail 0, a level-1 report is counted and nothing is printed.
void RoseErrorReporter::Report(int level, const std::string& text) {
  ReporterState& r = Rep();
  Handler h;
  void* context;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    // Errors are counted before the level filter, so ErrorCount includes errors the detail level
    // keeps quiet.
    if (level == 1) ++r.errors;
    if (level > r.detail) return;
    h = r.handler;
    context = r.context;
  }
  // The handler runs after the lock is released, so a handler may itself call Report or SetHandler
  // without deadlocking on the non-recursive mutex.
  if (h)
    h(level, text, context);
  else
    std::fprintf(stderr, "stepkit: %s: %s\n", level == 1 ? "error" : level == 2 ? "warning" : "note", text.c_str());
}

// ---------------------------------------------------------------------------
// Workspace
namespace {
// Process-wide design registry. `designs` holds what Find and Designs see. `trash` holds designs
// given to Trash until EmptyTrash deletes them. `detached` holds one hidden design per schema,
// which receives instances, selects and aggregates made without a design. `current` is what
// RoseDesign::Current returns.
struct Workspace {
  std::vector<RoseDesign*> designs;                       // owned
  std::vector<RoseDesign*> trash;                         // owned
  std::unordered_map<RoseSchema*, RoseDesign*> detached;  // hidden, owned
  RoseDesign* current = nullptr;
  bool initialized = false;
  std::string (*timeSource)() = nullptr;
};
// Allocated once and never deleted, so the workspace stays usable while other static objects are
// destroyed at exit.
Workspace& WS() {
  static Workspace* w = new Workspace;
  return *w;
}
// Made on the first request for a schema and reused after. It is never registered, so Find and
// Designs do not list it. Being hidden also makes NewObject put its instances on the heap instead
// of in its arena.
RoseDesign* DetachedDesign(RoseSchema* s) {
  // The reference points into the map, so assigning it fills the map entry in place.
  RoseDesign*& d = WS().detached[s];
  if (!d) {
    d = RoseStore::NewDesign("detached", s);
    RoseStore::ImplOf(d)->hidden = true;
  }
  return d;
}
}  // namespace

// Only sets the flag that IsInitialized reports; no other state is prepared here.
void RoseInterface::Initialize() { WS().initialized = true; }
bool RoseInterface::IsInitialized() { return WS().initialized; }

std::vector<std::string> RoseInterface::Designs() {
  std::vector<std::string> r;
  for (RoseDesign* d : WS().designs) r.push_back(d->Name());
  return r;
}

// Only a registered design is moved, and it is not destroyed until EmptyTrash. An unknown or
// already trashed design is ignored. If the design was current, current becomes null.
void RoseInterface::Trash(RoseDesign* d) {
  auto& v = WS().designs;
  auto it = std::find(v.begin(), v.end(), d);
  if (it == v.end()) return;
  v.erase(it);
  WS().trash.push_back(d);
  if (WS().current == d) WS().current = nullptr;
}

// Destroys every trashed design and every instance in the trash list of a live design, detached
// designs included. It works in two phases: first every live instance's reference slots are
// scrubbed, then everything dying is deleted. It returns at once when nothing is trashed anywhere,
// so a call with empty trash never walks the instances.
void RoseInterface::EmptyTrash() {
  Workspace& w = WS();
  std::vector<RoseDesign*> live = w.designs;
  for (auto& [s, d] : w.detached) live.push_back(d);
  bool any = !w.trash.empty();
  for (RoseDesign* d : live) any = any || !RoseStore::ImplOf(d)->trash.empty();
  if (!any) return;
  // What is destroyed: every trashed instance and all of a trashed design. Asked of the live
  // designs' references only, so the dead (mostly a whole design, cold by now) are not walked.
  auto dying = [&w](const RoseObject* o) {
    return o && ((o->flags_ & RoseObject::kTrashed) ||
                 std::find(w.trash.begin(), w.trash.end(), o->design()) != w.trash.end());
  };
  // One stack is reused across all slots and instances, so walking nested aggregates allocates
  // only while the stack grows.
  std::vector<RoseAggregate*> stack;  // nested aggregates of one slot, room kept for the next
  // Live references to what is destroyed become unset (dropped inside
  // aggregates) so that nothing points to freed memory.
  auto scrub = [&](RoseObject* o) {
    const auto& attrs = o->Domain()->Attributes();
    uint64_t* slots = o->Slots();
    for (size_t i = 0; i < attrs.size(); ++i) {
      RoseKind k = attrs[i]->Kind();
      uint64_t v = slots[i];
      if (!v) continue;
      if (k == RoseKind::Entity) {
        if (dying(reinterpret_cast<RoseObject*>(v))) slots[i] = 0;
      } else if (k == RoseKind::Select) {
        auto* s = reinterpret_cast<RoseSelect*>(v);
        if (s->Kind() == RoseKind::Entity && dying(s->GetObject())) slots[i] = 0;
      } else if (k == RoseKind::Aggregate) {
        // assign(1, ...) both empties the stack left from the previous slot and seeds it with this
        // slot's aggregate.
        stack.assign(1, reinterpret_cast<RoseAggregate*>(v));
        while (!stack.empty()) {
          RoseAggregate* a = stack.back();
          stack.pop_back();
          // Elements are visited from last to first, so removing one (which shifts the later ones
          // down) never skips an element still to be checked.
          for (size_t j = a->Size(); j-- > 0;) {
            uint64_t e = a->Raw(j);
            if (a->ElementKind() == RoseKind::Entity && dying(reinterpret_cast<RoseObject*>(e)))
              a->Remove(j);
            else if (a->ElementKind() == RoseKind::Select) {
              auto* s = reinterpret_cast<RoseSelect*>(e);
              if (s && s->Kind() == RoseKind::Entity && dying(s->GetObject())) a->Remove(j);
            } else if (a->ElementKind() == RoseKind::Aggregate && e)
              stack.push_back(reinterpret_cast<RoseAggregate*>(e));
          }
        }
      }
    }
  };
  for (RoseDesign* d : live) {
    // With the index already cleared, the IndexRemove inside Remove finds no index to keep in
    // step. Clearing afterwards would leave nodes for the removed elements.
    RoseStore::ImplOf(d)->ClearIndex();  // before the scrub, which need not keep it
    // `objects` has null holes where instances left. Placeholders are skipped in both lists.
    for (RoseObject* o : RoseStore::ImplOf(d)->objects)
      if (o && !o->IsUnresolved()) scrub(o);
    for (RoseObject* o : RoseStore::ImplOf(d)->owned)
      if (!o->IsUnresolved()) scrub(o);
    // The number map may hold instances about to be freed, so it is dropped and FindById rebuilds
    // it on its next call.
    RoseStore::ImplOf(d)->byIdBuilt = false;
    RoseStore::ImplOf(d)->byId.clear();
  }
  // Deletion waits until every live design is scrubbed, because `dying` reads the flags of the
  // instances it is asked about, and those must still exist.
  for (RoseDesign* d : live) {
    for (RoseObject* o : RoseStore::ImplOf(d)->trash) delete o;
    RoseStore::ImplOf(d)->trash.clear();
  }
  // The list is taken out of the workspace before any design destructor runs, so w.trash is
  // already empty while they run.
  std::vector<RoseDesign*> trash;
  trash.swap(w.trash);
  for (RoseDesign* d : trash) delete d;
}

// The designs list is copied first because Trash erases from it while the loop runs. Afterwards a
// fresh design named "unnamed" becomes current. If Create refuses that schema, current stays null.
void RoseInterface::Reset() {
  std::vector<RoseDesign*> all = WS().designs;
  for (RoseDesign* d : all) Trash(d);
  EmptyTrash();
  WS().current = RoseDesign::Create("unnamed", "Tarquen", true);
}

// Reuses a registered design named "unnamed" of the schema that holds no instances, and makes it
// current. Otherwise Create makes one current. For an unknown schema nothing matches, and Create
// returns null without a report.
RoseDesign* RoseInterface::ResetCurrent(std::string_view schema) {
  RoseSchema* s = RoseSchema::Find(schema);
  for (RoseDesign* d : WS().designs)
    if (s && d->schema_ == s && d->count_ == 0 && d->name_ == "unnamed") {
      WS().current = d;
      return d;
    }
  return RoseDesign::Create("unnamed", schema, true);
}

void RoseInterface::SetTimeSource(std::string (*f)()) { WS().timeSource = f; }
// An installed time source takes precedence. Otherwise the local time is formatted as
// YYYY-MM-DDTHH:MM:SS, 19 characters, which fits the 32-byte buffer.
std::string RoseInterface::TimeStamp() {
  if (WS().timeSource) return WS().timeSource();
  time_t t = time(nullptr);
  struct tm tmv;
  localtime_r(&t, &tmv);
  char buf[32];
  strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tmv);
  return buf;
}

// Rounds the size up to a whole number of 2 MiB units, because aligned_alloc needs a size that is
// a multiple of the alignment. For example, a 3 MiB request becomes 4 MiB and 2 MiB stays 2 MiB.
void* stepkit::BigAlloc(size_t n) {
  const size_t huge = size_t(2) << 20;
  n = (n + huge - 1) & ~(huge - 1);
  return std::aligned_alloc(huge, n);
}

namespace {
// Freed blocks kept for reuse, matched by exact size and by the huge flag. `bytes` is the total
// held, capped at kKeptBlockBytes. All access goes through the mutex.
struct BlockCache {
  std::mutex mutex;
  struct Entry {
    void* p;
    size_t n;
    bool huge;
  };
  std::vector<Entry> blocks;
  size_t bytes = 0;
};
BlockCache& Blocks() {
  static BlockCache* c = new BlockCache;
  return *c;
}
// Enough for the designs of a few ordinary files; beyond it blocks go back to the system.
constexpr size_t kKeptBlockBytes = size_t(64) << 20;
}  // namespace

// Looks from the newest kept block backwards for one of exactly this size and kind. A found entry
// is replaced by the last one, so the order of the remaining entries changes. On a miss the lock
// is dropped before allocating fresh memory: 2 MiB-aligned for huge blocks, malloc otherwise.
void* stepkit::TakeBlock(size_t n, bool huge) {
  {
    BlockCache& c = Blocks();
    std::lock_guard<std::mutex> lock(c.mutex);
    for (size_t i = c.blocks.size(); i-- > 0;)
      if (c.blocks[i].n == n && c.blocks[i].huge == huge) {
        void* p = c.blocks[i].p;
        c.blocks[i] = c.blocks.back();
        c.blocks.pop_back();
        c.bytes -= n;
        return p;
      }
  }
  return huge ? BigAlloc(n) : std::malloc(n);
}

// Keeps the block while the total stays within 64 MiB. Otherwise, or if the list cannot grow
// (push_back throws), the block is freed at once. A zero-size block is always freed.
void stepkit::GiveBlock(void* p, size_t n, bool huge) {
  if (n) {
    BlockCache& c = Blocks();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.bytes + n <= kKeptBlockBytes) {
      try {
        c.blocks.push_back({p, n, huge});
        c.bytes += n;
        return;
      } catch (...) {}
    }
  }
  std::free(p);
}

// Asks the kernel to fault in every page of [from, to) at once, for reading or for writing, so
// that later touches do not fault page by page. Example: from 0x1010 and to 0x2001 widen to
// 0x1000..0x3000, which is two pages.
void stepkit::PrepareRange(const void* from, const void* to, bool write) {
#if defined(MADV_POPULATE_WRITE) && defined(MADV_POPULATE_READ)
  static std::atomic<bool> working[2] = {true, true};  // kernels before 5.14 refuse them
  // Reading and writing are tracked apart, with index 0 for read and 1 for write, so a kernel that
  // refuses one mode still gets the other.
  std::atomic<bool>& works = working[write];
  if (!works.load(std::memory_order_relaxed) || to <= from) return;
  const uintptr_t page = 4096;
  uintptr_t a = reinterpret_cast<uintptr_t>(from) & ~(page - 1);
  uintptr_t b = (reinterpret_cast<uintptr_t>(to) + page - 1) & ~(page - 1);
  // Only EINVAL turns the mode off for the rest of the process. Any other failure leaves it
  // enabled for later calls.
  if (madvise(reinterpret_cast<void*>(a), b - a, write ? MADV_POPULATE_WRITE : MADV_POPULATE_READ) != 0 &&
      errno == EINVAL)
    works.store(false, std::memory_order_relaxed);
#else
  (void)from;
  (void)to;
  (void)write;
#endif
}

// Narrows the range inward to whole pages, so partial pages at either end, which may still hold
// live data, are kept. Example: 0x1010..0x3001 releases only 0x2000..0x3000. Private anonymous
// pages released this way read back as zeros.
void stepkit::ReleaseRange(const void* from, const void* to) {
  const uintptr_t page = 4096;
  uintptr_t a = (reinterpret_cast<uintptr_t>(from) + page - 1) & ~(page - 1);
  uintptr_t b = reinterpret_cast<uintptr_t>(to) & ~(page - 1);
  if (b > a) madvise(reinterpret_cast<void*>(a), b - a, MADV_DONTNEED);
}

// Only whole 2 MiB-aligned spans inside [p, p+n) are advised. Example: p at 1 MiB with n of 4 MiB
// gives the single span 2..4 MiB. A range that contains no aligned span gets no advice.
void stepkit::AdviseHuge(const void* p, size_t n) {
  const uintptr_t huge = uintptr_t(2) << 20;
  uintptr_t from = (reinterpret_cast<uintptr_t>(p) + huge - 1) & ~(huge - 1);
  uintptr_t to = (reinterpret_cast<uintptr_t>(p) + n) & ~(huge - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

// ---------------------------------------------------------------------------
// Process tables
RoseDomain* RoseTables::domains[RoseTables::kSize];
// A design's table_ is its position here, which is how 16-bit design fields in objects, selects
// and aggregates find it. Position 0 is never handed out.
RoseDesign* RoseTables::designs[RoseTables::kSize];

namespace {
// Free positions of a table: released ones first, then the never used.
struct TableUse {
  // Guards both lists of free positions and the table entries written under it.
  std::mutex mutex;
  // Positions given back. They are reused last-in first-out, before any never-used position.
  std::vector<uint16_t> released;
  size_t next = 1;  // 0 stands for none
};
// One instance per element type, so domain and design positions are counted separately.
template <class T>
TableUse& UseOf() {
  static TableUse* u = new TableUse;
  return *u;
}
template <class T>
uint16_t TakePosition(T** table, T* p) {
  TableUse& u = UseOf<T>();
  std::lock_guard<std::mutex> lock(u.mutex);
  uint16_t i = 0;
  if (!u.released.empty()) {
    i = u.released.back();
    u.released.pop_back();
  } else if (u.next < RoseTables::kSize) {
    i = static_cast<uint16_t>(u.next++);
  }
  if (i) table[i] = p;
  return i;
}
template <class T>
void GivePosition(T** table, uint16_t i) {
  if (!i) return;
  TableUse& u = UseOf<T>();
  std::lock_guard<std::mutex> lock(u.mutex);
  table[i] = nullptr;
  u.released.push_back(i);
}
}  // namespace

namespace {
// Counts every type made or destroyed: answers kept about types are valid for one count only (a
// type made later may take the address of one destroyed).
std::atomic<uint64_t> g_typesChanged{1};
}  // namespace

// The count is raised before the position is taken, so any answer kept about types under the old
// count stops matching from here on.
uint16_t stepkit::TableAdd(RoseDomain* d) {
  g_typesChanged.fetch_add(1, std::memory_order_relaxed);
  return TakePosition(RoseTables::domains, d);
}
void stepkit::TableRemove(const RoseDomain* d) {
  g_typesChanged.fetch_add(1, std::memory_order_relaxed);
  GivePosition(RoseTables::domains, d->TableIndex());
}

// Long entity numbers, by instance.
namespace {
// Side table for entity numbers too large for id_. Such an instance has kLongId in id_, and its
// real number is kept here under its address.
struct LongIds {
  std::mutex mutex;
  std::unordered_map<const RoseObject*, uint64_t> ids;
};
LongIds& Longs() {
  static LongIds* l = new LongIds;
  return *l;
}
}  // namespace

// Gives 0 when the instance has no entry here, which is the case for any number held directly in
// id_.
uint64_t RoseObject::LongId() const {
  LongIds& l = Longs();
  std::lock_guard<std::mutex> lock(l.mutex);
  auto it = l.ids.find(this);
  return it == l.ids.end() ? 0 : it->second;
}
// Numbers below kLongId go straight into id_ and drop any earlier side entry. Larger ones go to
// the map, with id_ set to the marker. kLongId itself therefore goes to the map as well.
void RoseObject::SetLongId(uint64_t id) {
  LongIds& l = Longs();
  std::lock_guard<std::mutex> lock(l.mutex);
  if (id < kLongId) {
    l.ids.erase(this);
    id_ = static_cast<uint32_t>(id);
  } else {
    l.ids[this] = id;
    id_ = kLongId;
  }
}
// Without the marker, no entry can exist, so the lock is not taken. Afterwards the number reads as
// 0.
void RoseObject::DropLongId() {
  if (id_ != kLongId) return;
  LongIds& l = Longs();
  std::lock_guard<std::mutex> lock(l.mutex);
  l.ids.erase(this);
  id_ = 0;
}

// ---------------------------------------------------------------------------
// Store helpers
RoseDesign* RoseStore::NewDesign(std::string_view name, RoseSchema* schema) {
  // Held in a unique_ptr so the design is freed if no table position is left. impl_ is still null
  // at that point, so the destructor returns before giving back any position.
  std::unique_ptr<RoseDesign> d(new RoseDesign());
  d->table_ = TakePosition(RoseTables::designs, d.get());
  if (!d->table_) throw std::length_error("more than 65,535 designs at once");
  d->name_ = name;
  d->schema_ = schema;
  d->impl_ = new RoseDesign::Impl();
  return d.release();
}

// Only registered designs are listed by Designs and found by Find. NewDesign alone, as
// DetachedDesign uses it, leaves a design unlisted.
void RoseStore::Register(RoseDesign* d) { WS().designs.push_back(d); }

void RoseStore::Append(RoseDesign* d, RoseObject* o, uint64_t id) { AppendHere(d, o, id); }

// Id 0 means one past the highest so far, and an explicit id raises the highest when larger.
// Example: with maxId 10, id 0 gives 11; id 5 leaves maxId at 10; id 20 raises it to 20. seq_ is
// the instance's position in `objects`, which must stay within 32 bits.
void RoseStore::AppendHere(RoseDesign* d, RoseObject* o, uint64_t id) {
  RoseDesign::Impl* im = RoseStore::ImplOf(d);
  if (id == 0) id = im->maxId + 1;
  if (id > im->maxId) im->maxId = id;
  o->SetDesign(d);
  o->SetId(id);
  if (im->objects.size() >= UINT32_MAX) throw std::bad_alloc();
  o->seq_ = static_cast<uint32_t>(im->objects.size());
  im->objects.push_back(o);
  // `appended` counts instances that joined through this path. The destructor compares it with
  // objects.size() to know whether releasedWithDesign lists every instance that needs a release.
  ++im->appended;
  if (NeedsRelease(o)) im->releasedWithDesign.push_back(o->seq_);
  // References recorded while the instance was not yet listed here sit in otherRefHeads under its
  // address. They move to its refHeads entry now that it has a position.
  if (im->indexBuilt && !im->otherRefHeads.empty()) {
    // References made to it before it joined (an instance moved in ahead of what it refers to).
    auto it = im->otherRefHeads.find(o);
    if (it != im->otherRefHeads.end()) {
      const uint32_t head = it->second;
      im->otherRefHeads.erase(it);
      *RefHead(im, d, o, true) = head;
    }
  }
  // A small direct-mapped cache from type index to that type's list, so most appends skip the
  // byDomain lookup. A different type that lands on the same place replaces the entry.
  RoseDesign::Impl::RecentList& recent = im->recentLists[o->domain_ % im->recentLists.size()];
  if (!recent.list || recent.domain != o->domain_) recent = {o->domain_, &im->byDomain[o->Domain()]};
  recent.list->seqs.push_back(o->seq_);
  // The number map is kept in step only once it exists. Otherwise FindById builds it later.
  if (im->byIdBuilt) im->byId.emplace(id, o);
  ++d->count_;
}

// byDomain lists keep positions in design order, and `dead` counts entries whose `objects` place
// has been emptied. A list is compacted once more than half of it is dead. Example: with 10
// entries, a 5th dead entry gives 10 <= 10 and waits; a 6th gives 12 > 10 and compacts.
void RoseStore::Unlist(RoseDesign::Impl* im, const RoseObject* o) {
  // Its place in `objects` is already empty: its entry is now dead.
  auto it = im->byDomain.find(o->Domain());
  if (it == im->byDomain.end()) return;
  RoseDesign::Impl::Listed& list = it->second;
  std::vector<uint32_t>& seqs = list.seqs;  // in design order
  // Most often the one leaving is the last one made (a candidate dropped for an equal one).
  if (!seqs.empty() && seqs.back() == o->seq_) {
    seqs.pop_back();
    // After popping the leaver, trailing dead entries are popped too, each lowering the dead count
    // without letting it go below zero.
    for (; !seqs.empty() && !im->objects[seqs.back()]; list.dead -= list.dead != 0) seqs.pop_back();
    return;
  }
  if (2 * uint64_t(++list.dead) <= seqs.size()) return;
  std::erase_if(seqs, [&](uint32_t s) { return !im->objects[s]; });
  list.dead = 0;
}

RoseObject* RoseStore::Construct(RoseDomain* domain, Arena* arena, bool unset) {
  return ConstructHere(domain, arena, unset);
}

// The object is laid out as the class (a plain RoseObject or the factory's), rounded up to 8
// bytes, followed by one 8-byte slot per attribute. Example: a plain object with 3 attributes has
// base 24 and takes 48 bytes. Without an arena the memory comes from operator new.
RoseObject* RoseStore::ConstructHere(RoseDomain* domain, Arena* arena, bool unset) {
  const auto& attrs = domain->Attributes();
  const RoseFactory& f = domain->Factory();
  const bool plain = !f.construct;
  size_t base = ((plain ? sizeof(RoseObject) : f.size) + 7) & ~size_t(7);
  // Classes stay small (slots sit at a 16-bit offset) and so do attribute positions (aggregates keep them in 16 bits).
  if (base > UINT16_MAX || attrs.size() > UINT16_MAX) throw std::bad_alloc();
  const size_t bytes = base + attrs.size() * 8;
  // A class whose size is no multiple of 16 cannot need 16-byte alignment.
  void* mem = !arena ? ::operator new(bytes) : plain || f.size % 16 ? arena->Alloc(bytes) : arena->Alloc16(bytes);
  // The factory may place the RoseObject part at an offset within mem, so slotOffset_ below is
  // measured from the object's own address.
  RoseObject* o = plain ? new (mem) RoseObject() : f.construct(mem);
  o->domain_ = domain->TableIndex();
  // kArena tells Release and operator delete not to free the memory. kPlain and kNothingToFree let
  // Release skip the destructor of arena objects.
  o->flags_ = static_cast<uint16_t>((arena ? RoseObject::kArena : 0) | (plain ? RoseObject::kPlain : 0) |
                                    (!plain && f.nothingToFree ? RoseObject::kNothingToFree : 0));
  o->slotOffset_ = static_cast<uint16_t>(static_cast<char*>(mem) + base - reinterpret_cast<char*>(o));
  // Each slot gets its kind's unset marker. Without `unset`, the slots keep whatever the
  // allocation held, and the caller must fill them.
  if (unset) {
    uint64_t* slots = o->Slots();
    for (size_t i = 0; i < attrs.size(); ++i) slots[i] = UnsetRaw(attrs[i]->Kind());
  }
  return o;
}

// An instance made through the API: construction, allocation and append in one body.
[[gnu::flatten]] RoseObject* RoseStore::NewObject(RoseDomain* domain, RoseDesign* d, uint64_t id) {
  // An instance of a hidden (detached) design is put on the heap, so it can be freed alone. Other
  // designs' instances go in their arena. A null design only constructs the instance.
  RoseObject* o =
      ConstructHere(domain, d && !RoseStore::ImplOf(d)->hidden ? &RoseStore::ImplOf(d)->arena : nullptr, true);
  if (d) AppendHere(d, o, id);
  return o;
}

// A heap instance is deleted with its memory. An arena instance with nothing to free only loses
// its long-number entry, and its destructor is not run at all. Any other arena instance is
// destroyed in place.
void RoseStore::Release(RoseObject* o) {
  if (!(o->flags_ & RoseObject::kArena))
    delete o;
  else if (o->flags_ & (RoseObject::kPlain | RoseObject::kNothingToFree))
    o->DropLongId();
  else
    o->~RoseObject();  // what `delete` does for memory of the arena, which is given back whole
}

// A destroying delete receives the pointer before destruction, so it can find the allocation's
// start and read kArena before the object ends. Arena memory is never freed here.
void RoseObject::operator delete(RoseObject* p, std::destroying_delete_t) {
  const bool arena = (p->flags_ & kArena) != 0;
  void* mem = dynamic_cast<void*>(p);  // the allocation starts at the most derived object
  p->~RoseObject();
  if (!arena) ::operator delete(mem);
}

// Header entities come from HEADER_SECTION_SCHEMA and are not appended. They sit in `owned` with
// kHeader, so cursors, counts and FindById never see them. Gives null when that schema or entity
// is not known.
RoseObject* RoseStore::NewHeader(RoseDesign* d, std::string_view entity) {
  RoseSchema* hs = RoseSchema::Find("HEADER_SECTION_SCHEMA");
  RoseDomain* dom = hs ? hs->FindType(entity) : nullptr;
  if (!dom) return nullptr;
  RoseObject* o = Construct(dom, &RoseStore::ImplOf(d)->arena);
  o->SetDesign(d);
  o->flags_ |= RoseObject::kHeader;
  RoseStore::ImplOf(d)->owned.push_back(o);
  return o;
}

// A heap-allocated instance that only records the number it refers to. It sits in `owned` with
// kUnresolved until rose_resolve finds the real instance by that number.
RoseObject* RoseStore::NewPlaceholder(RoseDesign* d, uint64_t id) {
  RoseObject* o = new RoseUnresolved();
  o->SetDesign(d);
  o->SetId(id);
  o->flags_ |= RoseObject::kUnresolved;
  RoseStore::ImplOf(d)->owned.push_back(o);
  return o;
}

// Allocated in the design's arena. design_ ties the select to that design, where its strings are
// later stored.
RoseSelect* RoseStore::NewSelect(RoseDesign* d, RoseDomain* type) {
  void* mem = RoseStore::ImplOf(d)->arena.Alloc(sizeof(RoseSelect));
  RoseSelect* s = new (mem) RoseSelect();
  s->domain_ = type->TableIndex();
  s->design_ = d->table_;
  return s;
}

// Inline layout: the elements start at the storage pointer's word, 24 bytes in, with room for at
// least one. Example: n = 3 takes 24 + 24 = 48 bytes, and n = 0 takes 32. With null values the
// elements are left for the caller to write through Elements.
RoseAggregate* RoseStore::NewAggregate(RoseDesign* d, RoseDomain* type, const uint64_t* values, uint32_t n) {
  // The elements take the place of the storage pointer and run on after it (room for one at least).
  constexpr size_t kInlineAt = sizeof(RoseAggregate) - sizeof(uint64_t);
  void* mem = RoseStore::ImplOf(d)->arena.Alloc(kInlineAt + size_t(n ? n : 1) * 8);
  RoseAggregate* a = new (mem) RoseAggregate();
  a->domain_ = type->TableIndex();
  a->design_ = d->table_;
  const RoseDomain* e = type->ElementType();
  a->kind_ = e ? e->Kind() : RoseKind::None;
  a->bits_ = RoseAggregate::kInline;
  if (n && values) std::memcpy(a->Elems(), values, size_t(n) * 8);
  a->size_ = n;
  return a;
}

// Gives None when no member is chosen.
RoseKind RoseStore::KindOfMember(const RoseDomain* member) { return member ? member->Kind() : RoseKind::None; }

// Records, for a select or aggregate value, which slot of which instance holds it, so that later
// edits inside it update that slot's index entries. The record descends into a select's value and
// into elements that are selects or aggregates. Entity values take no owner, and raw 0 is ignored.
void RoseStore::SetOwner(uint64_t raw, RoseKind k, RoseObject* owner, uint32_t attr) {
  if (!raw) return;
  if (k == RoseKind::Select) {
    auto* s = reinterpret_cast<RoseSelect*>(raw);
    s->owner_ = owner;
    s->ownerAttr_ = static_cast<uint16_t>(attr);
    SetOwner(s->value_, s->Kind(), owner, attr);
  } else if (k == RoseKind::Aggregate) {
    auto* a = reinterpret_cast<RoseAggregate*>(raw);
    a->SetOwner(owner);
    a->ownerAttr_ = static_cast<uint16_t>(attr);
    if (a->kind_ != RoseKind::Select && a->kind_ != RoseKind::Aggregate) return;
    for (uint32_t i = 0; i < a->size_; ++i) {
      // Mostly aggregates of values in the same design (a point list's points): their owner is
      // recorded as the holder's was, by its position, with no look-up per element.
      auto* e = a->kind_ == RoseKind::Aggregate ? reinterpret_cast<RoseAggregate*>(a->Elems()[i]) : nullptr;
      // A nested aggregate of plain values in the same design copies the holder's positional owner
      // instead of recursing, for example each point of a point list. Side-table owners on either
      // side take the general path.
      if (e && e->design_ == a->design_ && e->ownerAt_ != RoseAggregate::kOtherOwner &&
          a->ownerAt_ != RoseAggregate::kOtherOwner && e->kind_ != RoseKind::Select &&
          e->kind_ != RoseKind::Aggregate) {
        e->ownerAt_ = a->ownerAt_;
        e->ownerAttr_ = static_cast<uint16_t>(attr);
      } else {
        SetOwner(a->Elems()[i], a->kind_, owner, attr);
      }
    }
  }
}

// Gives where the referrer list of t starts. An instance listed in this design, not a header or
// placeholder, uses refHeads at its position. Every other target (another design's, a header, a
// placeholder or one not yet appended) is keyed by address in otherRefHeads. With create false, a
// target that has no list gives null.
uint32_t* RoseStore::RefHead(RoseDesign::Impl* im, const RoseDesign* d, const RoseObject* t, bool create) {
  if (t->design() == d && !(t->flags_ & (RoseObject::kHeader | RoseObject::kUnresolved)) &&
      t->seq_ < im->objects.size()) {
    if (t->seq_ >= im->refHeads.size()) {
      if (!create) return nullptr;
      // Up to the room it has: the instances made next find their heads without a call here each.
      im->refHeads.resize(std::max(im->objects.size(), im->refHeads.capacity()), RoseDesign::Impl::kNoNode);
    }
    return &im->refHeads[t->seq_];
  }
  if (create) return &im->otherRefHeads.try_emplace(t, RoseDesign::Impl::kNoNode).first->second;
  auto it = im->otherRefHeads.find(t);
  return it == im->otherRefHeads.end() ? nullptr : &it->second;
}

// Most puts find no index to keep, or one that leaves their attribute out: that test is taken inline.
[[gnu::always_inline]] inline void RoseStore::IndexAddHere(RoseObject* owner, uint32_t attr, uint64_t raw, RoseKind k) {
  RoseDesign* d = owner ? owner->design() : nullptr;
  if (!d || !Listed(owner)) return;
  RoseDesign::Impl* im = RoseStore::ImplOf(d);
  if (im->indexBuilt && im->Indexes(owner, attr)) IndexInsert(im, d, owner, attr, raw, k);
}

void RoseStore::IndexAdd(RoseObject* owner, uint32_t attr, uint64_t raw, RoseKind k) {
  IndexAddHere(owner, attr, raw, k);
}

// For each instance ForEachRef yields from the value, a node {referrer position, next, attribute}
// is pushed at the head of that target's list. Freed nodes are reused before new ones. A value
// that refers to the same target twice adds two nodes; UsedIn removes the duplicates.
void RoseStore::IndexInsert(RoseDesign::Impl* im, RoseDesign* d, RoseObject* owner, uint32_t attr, uint64_t raw,
                            RoseKind k) {
  ForEachRef(raw, k, [&](RoseObject* t) {
    // Mostly a target of the design already in the table.
    uint32_t* head = t->design_ == d->table_ && Listed(t) && t->seq_ < im->refHeads.size() ? &im->refHeads[t->seq_]
                                                                                           : RefHead(im, d, t, true);
    const RoseDesign::Impl::RefNode node{owner->seq_, *head, static_cast<uint16_t>(attr)};
    // Freed nodes form a list threaded through their `next` fields, starting at freeRefNodes.
    uint32_t n = im->freeRefNodes;
    if (n != RoseDesign::Impl::kNoNode) {
      im->freeRefNodes = im->refNodes[n].next;
      im->refNodes[n] = node;
    } else {
      n = im->refNodes.push_back(node);
    }
    *head = n;
  });
}

// Unlinks one matching node per target the value refers to, which is the reverse of IndexInsert
// for that value. Null values and kinds that cannot refer to instances are ignored. A select or
// aggregate that still belongs to this slot also loses its owner, even when no index is built.
void RoseStore::IndexRemove(RoseObject* owner, uint32_t attr, uint64_t raw, RoseKind k) {
  if (!owner || !raw || (k != RoseKind::Entity && k != RoseKind::Select && k != RoseKind::Aggregate)) return;
  if (k == RoseKind::Select || k == RoseKind::Aggregate) {
    // A value leaving its slot is no longer the slot's: changes to it then
    // leave the index alone.
    bool own = false;
    if (k == RoseKind::Select) {
      const auto* v = reinterpret_cast<RoseSelect*>(raw);
      own = v->owner_ == owner && v->ownerAttr_ == attr;
    } else {
      const auto* v = reinterpret_cast<RoseAggregate*>(raw);
      own = v->ownerAttr_ == attr && v->Owner() == owner;
    }
    if (!own) return;  // another slot's (a value put in two places): its references stay
  }
  RoseDesign* d = owner->design();
  if (d && RoseStore::ImplOf(d)->indexBuilt && Listed(owner) && RoseStore::ImplOf(d)->Indexes(owner, attr)) {
    RoseDesign::Impl* im = RoseStore::ImplOf(d);
    ForEachRef(raw, k, [&](RoseObject* t) {
      uint32_t* link = RefHead(im, d, t, false);
      if (!link) return;
      while (*link != RoseDesign::Impl::kNoNode) {
        RoseDesign::Impl::RefNode& node = im->refNodes[*link];
        // Only the first match is removed. An element that appears twice in an aggregate therefore
        // takes two calls, one per Remove.
        if (node.from == owner->seq_ && node.attr == attr) {
          const uint32_t n = *link;
          *link = node.next;
          // The node is emptied and pushed on the free list for IndexInsert to reuse.
          node = {0, im->freeRefNodes, 0};
          im->freeRefNodes = n;
          return;
        }
        link = &node.next;
      }
    });
  }
  if (k == RoseKind::Select || k == RoseKind::Aggregate) SetOwner(raw, k, nullptr, 0);
}

// Rebuilds the whole index and records its scope, where a null domain means every type. Every
// reference slot goes through IndexAdd, so the Indexes scope test decides what enters. refHeads
// starts with one empty head per current position.
void RoseStore::BuildIndex(RoseDesign* d, const RoseDomain* domain, uint32_t attr) {
  RoseDesign::Impl* im = RoseStore::ImplOf(d);
  im->ClearIndex();
  im->indexBuilt = true;
  im->indexDomain = domain;
  im->indexAttr = attr;
  im->refHeads.assign(im->objects.size(), RoseDesign::Impl::kNoNode);
  for (RoseObject* o : im->objects) {
    if (!o) continue;
    const auto& attrs = o->Domain()->Attributes();
    for (uint32_t i = 0; i < attrs.size(); ++i) {
      const RoseKind k = attrs[i]->Kind();
      if (k == RoseKind::Entity || k == RoseKind::Select || k == RoseKind::Aggregate) IndexAdd(o, i, o->Slots()[i], k);
    }
  }
}

// ---------------------------------------------------------------------------
// Designs
RoseDesign* RoseDesign::Create(std::string_view name, std::string_view schema, bool makeCurrent) {
  RoseSchema* s = RoseSchema::Find(schema);
  if (!s || s->Name() == "HEADER_SECTION_SCHEMA") {
    if (s)
      RoseErrorReporter::Report(
          1, "design " + std::string(name) + ": schema " + std::string(schema) + " cannot hold designs");
    return nullptr;
  }
  RoseDesign* d;
  try {
    d = RoseStore::NewDesign(name, s);
  } catch (const std::exception& ex) {
    RoseErrorReporter::Report(1, "design " + std::string(name) + ": " + ex.what());
    return nullptr;
  }
  RoseStore::Register(d);
  if (makeCurrent) WS().current = d;
  return d;
}

RoseDesign* RoseDesign::Current() { return WS().current; }
void RoseDesign::MakeCurrent() { WS().current = this; }

// Linear search that returns the first registered design of that name. Hidden detached designs are
// never found.
RoseDesign* RoseDesign::Find(std::string_view name) {
  for (RoseDesign* d : WS().designs)
    if (d->name_ == name) return d;
  return nullptr;
}

// The design name is the last path component: "dir/part.stp" looks for "part.stp". A design
// already open under that name is returned, and the file is not read again.
RoseDesign* RoseDesign::FindOrRead(const std::string& path) {
  std::string name = path;
  size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  if (RoseDesign* d = Find(name)) return d;
  return Read(path);
}

// impl_ is null only for a design whose NewDesign failed, and such a design holds nothing.
// `release` clears design_ first, so each object's destructor skips unlisting from this design.
// The position is given back last.
RoseDesign::~RoseDesign() {
  if (!impl_) return;
  auto release = [](RoseObject* o) {
    o->design_ = 0;
    RoseStore::Release(o);
  };
  // When every instance joined through the append, releasedWithDesign lists every instance that
  // needs work. The rest are left to go with the arena. Otherwise every place in `objects` is
  // visited.
  if (impl_->appended == impl_->objects.size()) {
    // All joined through the append, which noted each that needs a release: the rest, mostly the
    // instances of a written design, cold by now, are not read again. Those released lie apart, so
    // each is fetched some turns ahead and the misses overlap.
    const std::vector<uint32_t>& seqs = impl_->releasedWithDesign;
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < seqs.size(); ++i) {
      // The instance 8 places ahead is fetched now, so its cache miss overlaps the releases in
      // between.
      if (i + kAhead < seqs.size()) __builtin_prefetch(impl_->objects[seqs[i + kAhead]], 1);
      if (RoseObject* o = impl_->objects[seqs[i]]) release(o);
    }
  } else {
    for (RoseObject* o : impl_->objects)
      if (o) release(o);
  }
  for (RoseObject* o : impl_->trash) release(o);
  for (RoseObject* o : impl_->owned) release(o);
  delete impl_;
  GivePosition(RoseTables::designs, table_);
}

// Copies only the name, directory and format. The schema and contents stay as they are.
void RoseDesign::CopySettingsTo(RoseDesign* other) const {
  if (!other) return;
  other->name_ = name_;
  other->directory_ = directory_;
  other->format_ = format_;
}

// A name without a dot gets ".stp": "part" in directory "out" gives "out/part.stp", while
// "part.step" is kept as it is.
std::string RoseDesign::SavePath() const {
  std::string n = name_;
  if (n.find('.') == std::string::npos) n += ".stp";
  return directory_.empty() ? n : directory_ + "/" + n;
}

bool RoseDesign::Save(std::string* error) { return SaveAs(SavePath(), error); }

// The number map is built on the first call from the listed instances; with duplicate numbers,
// emplace keeps the first. Any entry found is still checked for this design and for trashing
// before it is returned.
RoseObject* RoseDesign::FindById(uint64_t id) {
  if (!impl_->byIdBuilt) {
    impl_->byId.clear();
    for (RoseObject* o : impl_->objects)
      if (o) impl_->byId.emplace(o->EntityId(), o);
    impl_->byIdBuilt = true;
  }
  auto it = impl_->byId.find(id);
  if (it == impl_->byId.end() || it->second->design() != this || it->second->IsTrashed()) return nullptr;
  return it->second;
}

uint64_t RoseDesign::NextEntityId() const { return impl_->maxId + 1; }

// Only raises the next number. Example: with maxId 10, next 50 makes maxId 49 so the next id is
// 50, while next 5 changes nothing.
void RoseDesign::ContinueEntityIdsFrom(uint64_t next) {
  if (next > impl_->maxId + 1) impl_->maxId = next - 1;
}

// Copies the listed instances in design order, skipping emptied places.
std::vector<RoseObject*> RoseDesign::Instances() const {
  std::vector<RoseObject*> r;
  r.reserve(count_);
  for (RoseObject* o : impl_->objects)
    if (o) r.push_back(o);
  return r;
}

size_t RoseDesign::ComplexCount() const { return impl_->complexes.size(); }

// Counts instances of exactly this type, because lists are kept per exact type. Subtypes are not
// included.
uint64_t RoseDesign::InstanceCount(const RoseDomain* type) const {
  auto it = impl_->byDomain.find(type);
  return it == impl_->byDomain.end() ? 0 : impl_->CountLive(it->second);
}

// The file_description header is made on first use, with an empty description aggregate and
// implementation level "1". Gives null when the header schema lacks that entity.
RoseObject* RoseDesign::HeaderDescription() {
  if (!impl_->fileDescription) {
    RoseObject* o = RoseStore::NewHeader(this, "file_description");
    if (!o) return nullptr;
    o->PutAggregate("description", RoseAggregate::Create(o->FindAttribute("description")->Domain(), this));
    o->PutString("implementation_level", "1");
    impl_->fileDescription = o;
  }
  return impl_->fileDescription;
}

void RoseDesign::SetImplementationLevel(std::string_view level) {
  if (RoseObject* o = HeaderDescription()) o->PutString("implementation_level", level);
}

// The file_name header is made on first use, with empty author and organization aggregates. Later
// calls return the same instance.
RoseObject* RoseDesign::HeaderName() {
  if (!impl_->fileName) {
    RoseObject* o = RoseStore::NewHeader(this, "file_name");
    if (!o) return nullptr;
    o->PutAggregate("author", RoseAggregate::Create(o->FindAttribute("author")->Domain(), this));
    o->PutAggregate("organization", RoseAggregate::Create(o->FindAttribute("organization")->Domain(), this));
    impl_->fileName = o;
  }
  return impl_->fileName;
}

// ---------------------------------------------------------------------------
// Objects
RoseObject* RoseObject::Create(RoseDomain* domain, RoseDesign* design) {
  // Refuses null, non-entity and abstract types. The report says "abstract" only for an entity
  // type that is abstract.
  if (!domain || !domain->IsEntity() || domain->IsAbstract()) {
    RoseErrorReporter::Report(1, std::string("cannot create an instance of ") + (domain ? domain->Name() : "(null)") +
                                     (domain && domain->IsEntity() ? ": abstract" : ": not an entity"));
    return nullptr;
  }
  if (design && design->schema_ != domain->Schema()) {
    RoseErrorReporter::Report(
        1, std::string("cannot create ") + domain->Name() + " in design " + design->Name() + " of another schema");
    return nullptr;
  }
  try {
    // kInNoAggregate lets Contains answer false at once for an instance not yet put into any
    // aggregate.
    if (design) {
      RoseObject* o = RoseStore::NewObject(domain, design, 0);
      o->flags_ |= kModified | RoseStore::kInNoAggregate;
      design->modified_ = true;
      return o;
    }
    // Without a design the instance joins its schema's detached design. kDetached lets MoveTo take
    // it in even when its design is already the target.
    RoseObject* o = RoseStore::NewObject(domain, DetachedDesign(domain->Schema()), 0);
    o->flags_ |= kDetached | kModified | RoseStore::kInNoAggregate;
    return o;
  } catch (const std::bad_alloc&) {
    RoseErrorReporter::Report(1, "out of memory creating an instance");
    return nullptr;
  } catch (const std::exception& ex) {  // no room for the design of detached instances
    RoseErrorReporter::Report(1, std::string("cannot create an instance: ") + ex.what());
    return nullptr;
  }
}

void RoseStore::Forget(RoseDesign* d, const RoseObject* o) {
  // The index stays while no instance of `d` refers to `o`: the references of `o` then count no more,
  // as a trashed one's (its place is empty), and no slot can lead a later change to it. Otherwise it is
  // built again on the next query. Deleting instances and asking for referrers in turn so need not
  // build it each time.
  RoseDesign::Impl* im = RoseStore::ImplOf(d);
  if (im->indexBuilt) {
    const uint32_t* head = RefHead(im, d, o, false);
    if (head && *head != RoseDesign::Impl::kNoNode) im->ClearIndex();
  }
  // Numbers are never given twice in a design (each is past the highest yet), so the map by number
  // loses only this one's entry.
  if (im->byIdBuilt) {
    auto it = im->byId.find(o->EntityId());
    if (it != im->byId.end() && it->second == o) im->byId.erase(it);
  }
}

// Only an instance still listed here leaves `objects`, its type list and the count. A trashed one
// already left them in MoveToTrash. Release clears design_ first, so during design teardown this
// whole block is skipped.
RoseObject::~RoseObject() {
  if (RoseDesign* d = design(); d && !(flags_ & (kHeader | kUnresolved))) {
    RoseDesign::Impl* im = RoseStore::ImplOf(d);
    if (!IsTrashed() && seq_ < im->objects.size() && im->objects[seq_] == this) {
      im->objects[seq_] = nullptr;
      RoseStore::Unlist(im, this);
      --d->count_;
    }
    RoseStore::Forget(d, this);  // by its number, which it still has
  }
  if (id_ == kLongId) DropLongId();
}

// An object with no type index reports no slots.
uint32_t RoseObject::SlotCount() const { return domain_ ? static_cast<uint32_t>(Domain()->Attributes().size()) : 0; }

void RoseObject::Touch() { RoseStore::Touch(this); }
void RoseObject::MarkModified() { Touch(); }

bool RoseObject::Check(const RoseAttribute* a, RoseKind k) const { return RoseStore::Fits(this, a, k); }

bool RoseObject::IsSet(const RoseAttribute* a) const {
  return Check(a, RoseKind::None) && IsSetRaw(a->Kind(), Slots()[a->Index()]);
}
// Silently ignored when the attribute does not fit this instance. A pointer-kind value leaves the
// index before its slot is overwritten, because IndexRemove needs the old value to find the nodes.
void RoseObject::Unset(const RoseAttribute* a) {
  if (!RoseStore::Fits(this, a, RoseKind::None)) return;
  // Mostly a slot never set (an instance made and filled in): nothing leaves the index.
  if (IsPointerKind(a->Kind()) && Slots()[a->Index()])
    RoseStore::IndexRemove(this, a->Index(), Slots()[a->Index()], a->Kind());
  Slots()[a->Index()] = UnsetRaw(a->Kind());
  RoseStore::Touch(this);
}

// A REAL slot read as an integer is truncated toward zero: 2.9 gives 2 and -2.9 gives -2. The null
// real maps to the null integer.
int64_t RoseObject::GetInteger(const RoseAttribute* a) const {
  if (Check(a, RoseKind::Integer)) return static_cast<int64_t>(Slots()[a->Index()]);
  if (Check(a, RoseKind::Real)) {  // NUMBER read as integer
    double d = BitsReal(Slots()[a->Index()]);
    return d == ROSE_NULL_REAL ? ROSE_NULL_INT : static_cast<int64_t>(d);
  }
  return ROSE_NULL_INT;
}
// An INTEGER slot is converted, and the null integer maps to the null real instead of being
// converted.
double RoseObject::GetDouble(const RoseAttribute* a) const {
  if (Check(a, RoseKind::Real)) return BitsReal(Slots()[a->Index()]);
  if (Check(a, RoseKind::Integer)) {
    int64_t v = static_cast<int64_t>(Slots()[a->Index()]);
    return v == ROSE_NULL_INT ? ROSE_NULL_REAL : static_cast<double>(v);
  }
  return ROSE_NULL_REAL;
}
const char* RoseObject::GetString(const RoseAttribute* a) const {
  return Check(a, RoseKind::String) ? reinterpret_cast<const char*>(Slots()[a->Index()]) : nullptr;
}
const char* RoseObject::GetBinary(const RoseAttribute* a) const {
  return Check(a, RoseKind::Binary) ? reinterpret_cast<const char*>(Slots()[a->Index()]) : nullptr;
}
// Through a select, an instance is returned only when the select's member is an entity.
RoseObject* RoseObject::GetObject(const RoseAttribute* a) const {
  if (Check(a, RoseKind::Entity)) return reinterpret_cast<RoseObject*>(Slots()[a->Index()]);
  if (Check(a, RoseKind::Select)) {
    auto* s = reinterpret_cast<RoseSelect*>(Slots()[a->Index()]);
    return s ? s->GetObject() : nullptr;
  }
  return nullptr;
}
int RoseObject::GetEnum(const RoseAttribute* a) const {
  return Check(a, RoseKind::Enum) ? static_cast<int>(static_cast<int64_t>(Slots()[a->Index()])) : ROSE_NULL_ENUM;
}
uint8_t RoseObject::GetBoolean(const RoseAttribute* a) const {
  if (Check(a, RoseKind::Boolean) || Check(a, RoseKind::Logical)) return static_cast<uint8_t>(Slots()[a->Index()]);
  return ROSE_NULL_BOOL;
}
RoseSelect* RoseObject::GetSelect(const RoseAttribute* a) const {
  return Check(a, RoseKind::Select) ? reinterpret_cast<RoseSelect*>(Slots()[a->Index()]) : nullptr;
}
RoseAggregate* RoseObject::GetAggregate(const RoseAttribute* a) const {
  return Check(a, RoseKind::Aggregate) ? reinterpret_cast<RoseAggregate*>(Slots()[a->Index()]) : nullptr;
}

// An integer put into a REAL attribute is stored as a double, so 3 becomes 3.0.
int RoseObject::PutInteger(const RoseAttribute* a, int64_t v) {
  if (RoseStore::Fits(this, a, RoseKind::Real)) return PutDouble(a, static_cast<double>(v));
  if (!RoseStore::Fits(this, a, RoseKind::Integer)) return 0;
  Slots()[a->Index()] = static_cast<uint64_t>(v);
  RoseStore::Touch(this);
  return 1;
}
int RoseObject::PutDouble(const RoseAttribute* a, double v) {
  if (!RoseStore::Fits(this, a, RoseKind::Real)) return 0;
  Slots()[a->Index()] = RealBits(v);
  RoseStore::Touch(this);
  return 1;
}
// The text is copied into the design's storage. An instance with no design is refused. The old
// text is only unlinked from the slot.
int RoseObject::PutString(const RoseAttribute* a, std::string_view v) {
  if (!RoseStore::Fits(this, a, RoseKind::String) || !design_) return 0;
  Slots()[a->Index()] = reinterpret_cast<uint64_t>(RoseStore::NewString(design(), v));
  RoseStore::Touch(this);
  return 1;
}
int RoseObject::PutBinary(const RoseAttribute* a, std::string_view v) {
  if (!RoseStore::Fits(this, a, RoseKind::Binary) || !design_) return 0;
  Slots()[a->Index()] = reinterpret_cast<uint64_t>(RoseStore::NewString(design(), v));
  RoseStore::Touch(this);
  return 1;
}
// The new value must be of the attribute's underlying type, and null clears the slot. The old
// reference leaves the index before the new one enters.
int RoseObject::PutObject(const RoseAttribute* a, RoseObject* v) {
  if (!RoseStore::Fits(this, a, RoseKind::Entity)) return 0;
  if (v && !RoseStore::Isa(v, a->Underlying())) return 0;
  // Mostly the first value of a slot: nothing leaves the index.
  if (Slots()[a->Index()]) RoseStore::IndexRemove(this, a->Index(), Slots()[a->Index()], RoseKind::Entity);
  Slots()[a->Index()] = reinterpret_cast<uint64_t>(v);
  RoseStore::IndexAddHere(this, a->Index(), Slots()[a->Index()], RoseKind::Entity);
  RoseStore::Touch(this);
  return 1;
}
// Accepts the null marker or an index from 0 up to the enumerator count minus 1. With 3
// enumerators, 0..2 pass and 3 is refused.
int RoseObject::PutEnum(const RoseAttribute* a, int v) {
  if (!RoseStore::Fits(this, a, RoseKind::Enum)) return 0;
  const RoseDomain* e = a->Underlying();
  if (v != ROSE_NULL_ENUM && (v < 0 || static_cast<size_t>(v) >= e->Enumerators().size())) return 0;
  Slots()[a->Index()] = static_cast<uint64_t>(static_cast<int64_t>(v));
  RoseStore::Touch(this);
  return 1;
}
int RoseObject::PutEnum(const RoseAttribute* a, std::string_view name) {
  if (!RoseStore::Fits(this, a, RoseKind::Enum)) return 0;
  int i = a->Underlying()->EnumeratorIndex(name);
  return i < 0 ? 0 : PutEnum(a, i);
}
// Values above 3 are refused, and ROSE_UNKNOWN only goes into a LOGICAL attribute.
int RoseObject::PutBoolean(const RoseAttribute* a, uint8_t v) {
  bool logical = RoseStore::Fits(this, a, RoseKind::Logical);
  if (!logical && !RoseStore::Fits(this, a, RoseKind::Boolean)) return 0;
  if (v > 3 || (v == ROSE_UNKNOWN && !logical)) return 0;
  Slots()[a->Index()] = v;
  RoseStore::Touch(this);
  return 1;
}
// The select must be of the attribute's own type or resolve to its underlying type. Order matters:
// the old value leaves the index and its owner, then the new one is stored, owned and indexed.
int RoseObject::PutSelect(const RoseAttribute* a, RoseSelect* v) {
  if (!RoseStore::Fits(this, a, RoseKind::Select)) return 0;
  if (v && v->Domain() != a->Domain() && v->Domain()->Resolved() != a->Underlying()) return 0;
  RoseStore::IndexRemove(this, a->Index(), Slots()[a->Index()], RoseKind::Select);
  Slots()[a->Index()] = reinterpret_cast<uint64_t>(v);
  RoseStore::SetOwner(Slots()[a->Index()], RoseKind::Select, this, a->Index());
  RoseStore::IndexAddHere(this, a->Index(), Slots()[a->Index()], RoseKind::Select);
  RoseStore::Touch(this);
  return 1;
}
int RoseObject::PutAggregate(const RoseAttribute* a, RoseAggregate* v) {
  if (!RoseStore::Fits(this, a, RoseKind::Aggregate)) return 0;
  if (v && v->ElementKind() != a->Underlying()->ElementType()->Kind()) return 0;
  if (v && !v->Design()) return 0;  // caller-owned: it may be deleted under the instance
  uint64_t& slot = Slots()[a->Index()];
  if (slot) RoseStore::IndexRemove(this, a->Index(), slot, RoseKind::Aggregate);
  slot = reinterpret_cast<uint64_t>(v);
  const RoseKind k = v ? v->ElementKind() : RoseKind::None;
  // Aggregates of plain values take the flat owner call. Aggregates of selects or aggregates need
  // the recursive SetOwner to reach their elements.
  if (v && k != RoseKind::Select && k != RoseKind::Aggregate) {
    RoseStore::SetOwnerOfFlat(v, this, a->Index());
  } else {
    RoseStore::SetOwner(slot, RoseKind::Aggregate, this, a->Index());
  }
  // An empty one, or one of numbers or texts, refers to none.
  if (v && v->Size() && (k == RoseKind::Entity || k == RoseKind::Select || k == RoseKind::Aggregate))
    RoseStore::IndexAddHere(this, a->Index(), slot, RoseKind::Aggregate);
  RoseStore::Touch(this);
  return 1;
}

// Accepts one letter, or one letter between dots such as ".T.", and takes T, F or U after
// UpperChar. "TRUE" is refused because it is four characters long.
static bool ParseTruth(std::string_view t, uint8_t& v) {
  if (t.size() == 3 && t.front() == '.' && t.back() == '.') t = t.substr(1, 1);
  if (t.size() != 1) return false;
  switch (UpperChar(t[0])) {
    case 'T':
      v = ROSE_TRUE;
      return true;
    case 'F':
      v = ROSE_FALSE;
      return true;
    case 'U':
      v = ROSE_UNKNOWN;
      return true;
    default:
      return false;
  }
}

// Parses text by the attribute's kind. Integers must be base 10 and fill the whole text without
// overflow: "12x" and "" are refused. Reals are also refused when infinite or NaN. Entity, select,
// aggregate and binary attributes are not parsed and give 0.
int RoseObject::PutFromText(const RoseAttribute* a, std::string_view text) {
  if (!Check(a, RoseKind::None)) return 0;
  std::string s(text);
  char* end = nullptr;
  switch (a->Kind()) {
    case RoseKind::String:
      return PutString(a, text);
    case RoseKind::Enum:
      return PutEnum(a, text);
    case RoseKind::Integer: {
      // errno is cleared first, so only this call's ERANGE rejects the value.
      errno = 0;
      long long v = std::strtoll(s.c_str(), &end, 10);
      if (s.empty() || *end || errno) return 0;
      return PutInteger(a, v);
    }
    case RoseKind::Real: {
      errno = 0;
      double v = std::strtod(s.c_str(), &end);
      if (s.empty() || *end || errno || !std::isfinite(v)) return 0;
      return PutDouble(a, v);
    }
    case RoseKind::Boolean:
    case RoseKind::Logical: {
      uint8_t v;
      return ParseTruth(text, v) ? PutBoolean(a, v) : 0;
    }
    default:
      return 0;
  }
}

// Anything that is not a placeholder is returned as it is. A placeholder is looked up by its
// number in its design, which gives null while no instance has that number.
RoseObject* rose_resolve(RoseObject* o) {
  if (!o || !o->IsUnresolved()) return o;
  RoseDesign* d = o->Design();
  return d ? d->FindById(o->EntityId()) : nullptr;
}

bool rose_isa(const RoseObject* o, const RoseDomain* d) { return RoseStore::Isa(o, d); }

// ---------------------------------------------------------------------------
// Inverse lookup
std::vector<RoseObject*> RoseObject::UsedIn(RoseDomain* domain, std::string_view name) const {
  std::vector<RoseObject*> out;
  RoseDesign* d = design();
  if (!d || !domain || !domain->IsEntity()) return out;
  RoseDesign::Impl* im = RoseStore::ImplOf(d);
  const RoseAttribute* named = domain->FindAttribute(name);
  // The first query builds the index for what it names; a query its scope does not cover widens it to all.
  if (!im->indexBuilt)
    RoseStore::BuildIndex(d, named ? domain : nullptr, named ? named->Index() : 0);
  else if (im->indexDomain && !(named && named->Index() == im->indexAttr && domain->IsSubtypeOf(im->indexDomain)))
    RoseStore::BuildIndex(d);
  const uint32_t* head = RoseStore::RefHead(im, d, this, false);
  if (!head) return out;
  for (uint32_t n = *head; n != RoseDesign::Impl::kNoNode; n = im->refNodes[n].next) {
    const RoseDesign::Impl::RefNode& node = im->refNodes[n];
    RoseObject* from = im->objects[node.from];  // null once trashed
    if (!from || !rose_isa(from, domain)) continue;
    if (named && named->Index() != node.attr) continue;
    out.push_back(from);
  }
  // Nodes come newest first, and one referrer may appear once per reference, so sorting by
  // position and then unique gives design order without repeats.
  std::sort(out.begin(), out.end(), [](RoseObject* a, RoseObject* b) { return a->seq_ < b->seq_; });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// ---------------------------------------------------------------------------
// Trash and transfer
void RoseObject::MoveToTrash() {
  RoseDesign* d = design();
  if (!d || IsTrashed() || (flags_ & (kHeader | kUnresolved))) return;
  RoseDesign::Impl* im = RoseStore::ImplOf(d);
  if (seq_ < im->objects.size() && im->objects[seq_] == this) {
    im->objects[seq_] = nullptr;
    RoseStore::Unlist(im, this);
  }
  --d->count_;
  flags_ |= kTrashed;
  im->trash.push_back(this);
  d->modified_ = true;
}

namespace {
// Copies a value into the arena of `to` (strings, selects and aggregates).
uint64_t Rehome(uint64_t raw, RoseKind k, RoseDesign* to, int depth) {
  if (!raw || depth > 64) return raw;
  switch (k) {
    case RoseKind::String:
    case RoseKind::Binary:
      return reinterpret_cast<uint64_t>(RoseStore::NewString(to, reinterpret_cast<const char*>(raw)));
    case RoseKind::Select: {
      auto* s = reinterpret_cast<RoseSelect*>(raw);
      RoseSelect* n = RoseStore::NewSelect(to, s->Domain());
      // The member is set before the value, because each Put below checks the value against the
      // member's kind.
      n->SetMember(s->Member());
      RoseKind mk = s->Kind();
      uint64_t v = Rehome(s->Raw(), mk, to, depth + 1);
      switch (mk) {
        case RoseKind::Integer:
          n->PutInteger(static_cast<int64_t>(v));
          break;
        case RoseKind::Real:
          n->PutDouble(BitsReal(v));
          break;
        case RoseKind::String:
          n->PutString(reinterpret_cast<const char*>(v));
          break;
        case RoseKind::Entity:
          n->PutObject(reinterpret_cast<RoseObject*>(v));
          break;
        case RoseKind::Enum:
          n->PutEnum(static_cast<int>(static_cast<int64_t>(v)));
          break;
        case RoseKind::Boolean:
        case RoseKind::Logical:
          n->PutBoolean(static_cast<uint8_t>(v));
          break;
        case RoseKind::Aggregate:
          n->PutAggregate(reinterpret_cast<RoseAggregate*>(v));
          break;
        default:
          RoseStore::SetSelectRaw(n, v);
          break;  // binary, nested select
      }
      return reinterpret_cast<uint64_t>(n);
    }
    case RoseKind::Aggregate: {
      auto* a = reinterpret_cast<RoseAggregate*>(raw);
      std::vector<uint64_t> values(a->Size());
      for (size_t i = 0; i < a->Size(); ++i) values[i] = Rehome(a->Raw(i), a->ElementKind(), to, depth + 1);
      return reinterpret_cast<uint64_t>(
          RoseStore::NewAggregate(to, a->Domain(), values.data(), static_cast<uint32_t>(values.size())));
    }
    default:
      return raw;
  }
}
}  // namespace

// Moves this instance and, breadth-first, what it refers to up to `depth` levels, where 0 moves
// only this one. Each moved instance leaves its old design, joins the target with a new number,
// gets its select, aggregate and string values copied there, and is indexed. Returns how many
// moved.
size_t RoseObject::MoveTo(RoseDesign* target, int depth) {
  if (!target || (flags_ & (kHeader | kUnresolved)) || IsTrashed()) return 0;
  // Already there: the walk would stop at once (mostly a product made in the design it is added to).
  if (design() == target && !(flags_ & kDetached)) return 0;
  size_t moved = 0;
  // `seen` keeps an instance referred to from several places from being queued more than once.
  std::unordered_set<RoseObject*> seen;
  std::deque<std::pair<RoseObject*, int>> queue{{this, 0}};
  seen.insert(this);
  while (!queue.empty()) {
    RoseObject* o = queue.front().first;
    const int level = queue.front().second;
    queue.pop_front();
    if (o->design() == target && !(o->flags_ & kDetached)) continue;  // already there: the walk stops
    // Placeholders, trashed instances and instances of another schema stay where they are, and
    // their references are not followed.
    if (o->IsUnresolved() || o->IsTrashed() || o->Domain()->Schema() != target->Schema()) continue;
    RoseDesign* from = o->design();
    if (from && (o->flags_ & kArena) && from != target) {
      // The instance's memory may be in the arena of `from` or in one that
      // `from` borrowed: the target keeps them all.
      RoseDesign::Impl* ti = RoseStore::ImplOf(target);
      // The target keeps a shared hold on the source's arena and on every arena the source
      // borrowed, so arena memory of moved instances outlives the source design.
      auto keep = [&](const std::shared_ptr<Arena>& a) {
        if (a != ti->arenaHold && std::find(ti->borrowed.begin(), ti->borrowed.end(), a) == ti->borrowed.end())
          ti->borrowed.push_back(a);
      };
      keep(RoseStore::ImplOf(from)->arenaHold);
      for (const auto& a : RoseStore::ImplOf(from)->borrowed) keep(a);
    }
    if (from) {
      RoseDesign::Impl* im = RoseStore::ImplOf(from);
      if (o->seq_ < im->objects.size() && im->objects[o->seq_] == o) {
        im->objects[o->seq_] = nullptr;
        RoseStore::Unlist(im, o);
      }
      --from->count_;
      from->modified_ = true;
      RoseStore::Forget(from, o);
    }
    o->flags_ &= ~kDetached;
    // It joins the target first: its values, copied there, then know it by its place.
    RoseStore::Append(target, o, 0);
    const auto& attrs = o->Domain()->Attributes();
    for (uint32_t i = 0; i < attrs.size(); ++i) {
      RoseKind k = attrs[i]->Kind();
      // Entity slots keep their pointers. An instance moved later keeps its address, so those
      // pointers stay valid.
      if (IsPointerKind(k) && k != RoseKind::Entity) {
        o->Slots()[i] = Rehome(o->Slots()[i], k, target, 0);
        RoseStore::SetOwner(o->Slots()[i], k, o, i);
      }
    }
    o->Touch();
    for (uint32_t i = 0; i < attrs.size(); ++i) RoseStore::IndexAddHere(o, i, o->Slots()[i], attrs[i]->Kind());
    ++moved;
    // At the depth limit the instance moves, but what it refers to is not queued.
    if (level >= depth) continue;
    for (uint32_t i = 0; i < attrs.size(); ++i) {
      RoseStore::ForEachRef(o->Slots()[i], attrs[i]->Kind(), [&](RoseObject* t) {
        if (seen.insert(t).second) queue.emplace_back(t, level + 1);
      });
    }
  }
  return moved;
}

// ---------------------------------------------------------------------------
// Cursor
RoseCursor::RoseCursor(RoseDesign* design, RoseDomain* domain, bool subtypes)
    : design_(design), domain_(domain), subtypes_(subtypes) {}

// Collects, once, the positions of live instances of the type and, when asked, of its subtypes.
// The subtype tree is walked without recursion, using `far` before the fixed array. With more than
// one list the positions are sorted, because lists are already in design order only one by one.
// Instances added after the snapshot are not seen until Reset.
void RoseCursor::Snapshot() {
  taken_ = true;
  seqs_.clear();
  if (!design_ || !domain_) return;
  auto& by = RoseStore::ImplOf(design_)->byDomain;
  // Types still to visit: a cursor is made per element in places, so the usual few need no heap block.
  // Visiting order does not matter: several lists are sorted together.
  const RoseDomain* near[16];
  size_t nearCount = 0;
  std::vector<const RoseDomain*> far;
  size_t lists = 0;
  for (const RoseDomain* d = domain_; d;) {
    auto it = by.find(d);
    if (it != by.end()) {
      RoseStore::ImplOf(design_)->AppendLive(it->second, seqs_);
      ++lists;
    }
    if (subtypes_) {
      for (const RoseDomain* s : d->Subtypes()) {
        if (nearCount < std::size(near))
          near[nearCount++] = s;
        else
          far.push_back(s);
      }
    }
    if (!far.empty()) {
      d = far.back();
      far.pop_back();
    } else {
      d = nearCount ? near[--nearCount] : nullptr;
    }
  }
  if (lists > 1) std::sort(seqs_.begin(), seqs_.end());
}

// The snapshot is taken on first use. Places emptied since then are skipped, and at the end null
// is returned on every call.
RoseObject* RoseCursor::Next() {
  if (!taken_) Snapshot();
  if (!design_) return nullptr;
  auto& objs = RoseStore::ImplOf(design_)->objects;
  while (pos_ < seqs_.size()) {
    uint64_t s = seqs_[pos_++];
    // An instance leaves its type's list and its place in `objects` together, and never changes its
    // type: a place still held is an instance of the type (no look at the instance itself, which
    // costs a cache miss per instance on a big design).
    if (s < objs.size() && objs[s]) return objs[s];
  }
  return nullptr;
}

// The next Next or Size takes a fresh snapshot and starts from its beginning.
void RoseCursor::Reset() {
  taken_ = false;
  pos_ = 0;
}

// Counts entries of the snapshot, including instances removed after it was taken.
size_t RoseCursor::Size() {
  if (!taken_) Snapshot();
  return seqs_.size();
}

// ---------------------------------------------------------------------------
// Selects
RoseSelect* RoseSelect::Create(RoseDomain* type, RoseDesign* design) {
  if (!type || !type->Resolved() || !type->Resolved()->IsSelect()) return nullptr;
  if (!design) design = DetachedDesign(type->Schema());
  return RoseStore::NewSelect(design, type);
}

RoseKind RoseSelect::Kind() const { return member_ ? Member()->Kind() : RoseKind::None; }

const char* RoseSelect::ActiveMember() const { return member_ ? Member()->MemberName() : nullptr; }

namespace {
// The type is a member of the select or of a select nested in it, as FindSelectPath finds it by
// its name, without comparing names or building the path (the order of the search does not
// matter for a yes or no).
bool IsSelectMember(const RoseDomain* sel, const RoseDomain* m, int depth) {
  // The depth cap ends the search on select types that nest in a cycle.
  if (depth > 32) return false;
  for (const RoseDomain* member : sel->SelectMembers()) {
    if (member == m) return true;
    const RoseDomain* nested = member->Resolved();
    if (nested && nested->IsSelect() && IsSelectMember(nested, m, depth + 1)) return true;
  }
  return false;
}

// Writers set the same few members again and again (IfcValue's nested selects hold about 150
// types): the last answers are kept per select and member, two places per hash, the last used first.
constexpr size_t kKeptPlaces = 32;
// One kept yes-or-no answer, valid only while `count` equals the types-changed counter.
struct KeptByType {
  const RoseDomain* select = nullptr;
  const RoseDomain* type = nullptr;
  uint64_t count = 0;
  bool member = false;
};
// One kept name lookup. Names longer than the 48-byte buffer are never kept, and a null member
// (name not found) is kept like any other answer.
struct KeptByName {
  const RoseDomain* select = nullptr;
  RoseDomain* member = nullptr;
  uint64_t count = 0;
  size_t length = 0;
  char name[48];
};

// The kept answer that `same` recognises at the hash's two places, else one made by `fresh`.
template <class Kept, class Same, class Fresh>
const Kept& KeptAnswer(Kept (&table)[kKeptPlaces][2], size_t hash, Same same, Fresh fresh) {
  Kept* place = table[hash % kKeptPlaces];
  if (!same(place[0])) {
    if (same(place[1])) {
      std::swap(place[0], place[1]);
    } else {
      place[1] = place[0];
      fresh(place[0]);
    }
  }
  return place[0];
}

// Per thread, so no lock is taken. Pointers are shifted right before mixing, because their low
// bits are mostly alignment zeros.
bool IsSelectMemberKept(const RoseDomain* sel, const RoseDomain* m) {
  thread_local KeptByType kept[kKeptPlaces][2];
  const uint64_t count = g_typesChanged.load(std::memory_order_relaxed);
  const size_t hash = (reinterpret_cast<uintptr_t>(m) >> 4) ^ (reinterpret_cast<uintptr_t>(sel) >> 6);
  return KeptAnswer(
             kept, hash, [&](const KeptByType& k) { return k.select == sel && k.type == m && k.count == count; },
             [&](KeptByType& k) {
               k = {sel, m, count, IsSelectMember(sel, m, 0)};
             })
      .member;
}

// The cached name is compared byte by byte. Names of exactly 48 bytes still fit, so only longer
// ones skip the cache and search each time.
RoseDomain* SelectMemberNamedKept(const RoseDomain* sel, std::string_view name) {
  thread_local KeptByName kept[kKeptPlaces][2];
  const auto find = [sel, name] {
    const std::vector<RoseDomain*> path = sel->FindSelectPath(name);
    return path.empty() ? nullptr : path.back();
  };
  if (name.size() > sizeof KeptByName::name) return find();
  const uint64_t count = g_typesChanged.load(std::memory_order_relaxed);
  const size_t hash = std::hash<std::string_view>()(name) ^ (reinterpret_cast<uintptr_t>(sel) >> 6);
  return KeptAnswer(
             kept, hash,
             [&](const KeptByName& k) {
               return k.select == sel && k.count == count && k.length == name.size() &&
                      std::memcmp(k.name, name.data(), name.size()) == 0;
             },
             [&](KeptByName& k) {
               k.select = sel;
               k.count = count;
               k.length = name.size();
               std::memcpy(k.name, name.data(), name.size());
               k.member = find();
             })
      .member;
}
}  // namespace

// A name found in a nested select gives the innermost member, which is the last element of the
// path.
int RoseSelect::SetMember(std::string_view name) {
  RoseDomain* member = SelectMemberNamedKept(Domain(), name);
  return member ? Adopt(member) : 0;
}

// With null, the value leaves the owner's index before the member is cleared, because IndexRemove
// is given Kind(), which reads the member. Afterwards the select holds nothing.
int RoseSelect::SetMember(RoseDomain* m) {
  if (!m) {
    RoseStore::IndexRemove(owner_, ownerAttr_, value_, Kind());
    member_ = 0;
    value_ = 0;
    return 1;
  }
  const RoseDomain* self = Domain()->Resolved();
  if (!self || !self->IsSelect() || !IsSelectMemberKept(self, m)) return 0;
  return Adopt(m);
}

// Changing member drops the old value: it leaves the index and becomes the new kind's unset
// marker, so an integer is not kept when a REAL member is chosen. Choosing the same member keeps
// the value.
int RoseSelect::Adopt(RoseDomain* m) {
  if (Member() != m) {
    RoseStore::IndexRemove(owner_, ownerAttr_, value_, Kind());
    value_ = UnsetRaw(m->Kind());
  }
  SetMemberType(m);
  return 1;
}

bool RoseSelect::IsSet() const { return member_ && IsSetRaw(Kind(), value_); }

int64_t RoseSelect::GetInteger() const {
  return Kind() == RoseKind::Integer ? static_cast<int64_t>(value_) : ROSE_NULL_INT;
}
// An integer member converts, unless it holds the unset marker, which gives the null real.
double RoseSelect::GetDouble() const {
  if (Kind() == RoseKind::Real) return BitsReal(value_);
  if (Kind() == RoseKind::Integer && value_ != UnsetRaw(RoseKind::Integer))
    return static_cast<double>(static_cast<int64_t>(value_));
  return ROSE_NULL_REAL;
}
const char* RoseSelect::GetString() const {
  return Kind() == RoseKind::String ? reinterpret_cast<const char*>(value_) : nullptr;
}
RoseObject* RoseSelect::GetObject() const {
  return Kind() == RoseKind::Entity ? reinterpret_cast<RoseObject*>(value_) : nullptr;
}
int RoseSelect::GetEnum() const {
  return Kind() == RoseKind::Enum ? static_cast<int>(static_cast<int64_t>(value_)) : ROSE_NULL_ENUM;
}
uint8_t RoseSelect::GetBoolean() const {
  return (Kind() == RoseKind::Boolean || Kind() == RoseKind::Logical) ? static_cast<uint8_t>(value_)
                                                                      : uint8_t(ROSE_NULL_BOOL);
}
RoseAggregate* RoseSelect::GetAggregate() const {
  return Kind() == RoseKind::Aggregate ? reinterpret_cast<RoseAggregate*>(value_) : nullptr;
}

// An integer put into a REAL member is stored as a double.
int RoseSelect::PutInteger(int64_t v) {
  if (Kind() == RoseKind::Real) return PutDouble(static_cast<double>(v));
  if (Kind() != RoseKind::Integer) return 0;
  value_ = static_cast<uint64_t>(v);
  return 1;
}
int RoseSelect::PutDouble(double v) {
  if (Kind() != RoseKind::Real) return 0;
  value_ = RealBits(v);
  return 1;
}
// The text is copied into the storage of the select's design.
int RoseSelect::PutString(std::string_view v) {
  if (Kind() != RoseKind::String) return 0;
  value_ = reinterpret_cast<uint64_t>(RoseStore::NewString(design(), v));
  return 1;
}
// With no member chosen, the nested selects are searched depth-first for the first entity member
// that v is an instance of, visiting at most 1024 selects. A null v chooses nothing, so it is
// refused unless a member is already set.
int RoseSelect::PutObject(RoseObject* v) {
  if (!member_ && v) {
    // choose the entity member the object belongs to
    std::vector<const RoseDomain*> stack{Domain()->Resolved()};
    for (size_t n = 0; !stack.empty() && n < 1024; ++n) {
      const RoseDomain* s = stack.back();
      stack.pop_back();
      for (RoseDomain* m : s->SelectMembers()) {
        const RoseDomain* r = m->Resolved();
        if (r->IsEntity() && rose_isa(v, r)) {
          SetMemberType(m);
          break;
        }
        if (r->IsSelect()) stack.push_back(r);
      }
      // The inner break only leaves one select's members; this ends the whole search once a member
      // is set.
      if (member_) break;
    }
  }
  if (Kind() != RoseKind::Entity) return 0;
  if (v && !RoseStore::Isa(v, Member()->Resolved())) return 0;
  // The select's own owner slot is what gets indexed, so the instance counts as referred to by
  // that slot.
  RoseStore::IndexRemove(owner_, ownerAttr_, value_, RoseKind::Entity);
  value_ = reinterpret_cast<uint64_t>(v);
  RoseStore::IndexAddHere(owner_, ownerAttr_, value_, RoseKind::Entity);
  return 1;
}
int RoseSelect::PutEnum(int v) {
  if (Kind() != RoseKind::Enum) return 0;
  if (v != ROSE_NULL_ENUM && (v < 0 || static_cast<size_t>(v) >= Member()->Resolved()->Enumerators().size())) return 0;
  value_ = static_cast<uint64_t>(static_cast<int64_t>(v));
  return 1;
}
int RoseSelect::PutEnum(std::string_view v) {
  if (Kind() != RoseKind::Enum) return 0;
  int i = Member()->Resolved()->EnumeratorIndex(v);
  return i < 0 ? 0 : PutEnum(i);
}
int RoseSelect::PutBoolean(uint8_t v) {
  if ((Kind() != RoseKind::Boolean && Kind() != RoseKind::Logical) || v > 3) return 0;
  value_ = v;
  return 1;
}
int RoseSelect::PutAggregate(RoseAggregate* v) {
  if (Kind() != RoseKind::Aggregate || (v && !v->Design())) return 0;  // the caller may delete an owned one
  RoseStore::IndexRemove(owner_, ownerAttr_, value_, RoseKind::Aggregate);
  value_ = reinterpret_cast<uint64_t>(v);
  // The select's owner and attribute pass on to the aggregate, so edits inside it update the same
  // slot's index.
  RoseStore::SetOwner(value_, RoseKind::Aggregate, owner_, ownerAttr_);
  RoseStore::IndexAddHere(owner_, ownerAttr_, value_, RoseKind::Aggregate);
  return 1;
}

// ---------------------------------------------------------------------------
// Aggregates
RoseAggregate* RoseAggregate::Create(RoseDomain* type, RoseDesign* design) {
  const RoseDomain* r = type ? type->Resolved() : nullptr;
  if (!r || !r->IsAggregate()) return nullptr;
  const RoseAggregateFactory* f = r->AggregateFactory();
  if (!f) {
    if (!design) design = DetachedDesign(type->Schema());
    return RoseStore::NewAggregate(design, const_cast<RoseDomain*>(r), nullptr, 0);
  }
  // A registered class: in the design's arena, or on the heap for the caller.
  void* mem = design ? RoseStore::ImplOf(design)->arena.Alloc(f->size) : ::operator new(f->size, std::nothrow);
  if (!mem) return nullptr;
  RoseAggregate* a = f->construct(mem);
  a->domain_ = r->TableIndex();
  a->kind_ = r->ElementType() ? r->ElementType()->Kind() : RoseKind::None;
  a->bits_ = design ? 0 : RoseAggregate::kOwned;
  a->design_ = (design ? design : DetachedDesign(r->Schema()))->table_;  // detached texts live there
  return a;
}

namespace {
// Integer values go into INTEGER or REAL element types, and doubles only into REAL. The direct
// path writes all elements into one block. Otherwise appends are used, and a failed Reserve
// returns the empty aggregate.
template <class T>
RoseAggregate* CreateNumbers(RoseDomain* type, RoseDesign* design, std::span<const T> values) {
  const RoseDomain* r = type ? type->Resolved() : nullptr;
  const RoseDomain* e = r && r->IsAggregate() ? r->ElementType() : nullptr;
  const RoseKind k = e ? e->Kind() : RoseKind::None;
  if (k != RoseKind::Real && (k != RoseKind::Integer || !std::is_integral_v<T>)) return nullptr;
  if (!design || r->AggregateFactory() || values.size() > UINT32_MAX) {  // as appends make it
    RoseAggregate* a = RoseAggregate::Create(type, design);
    if (!a || !a->Reserve(values.size())) return a;
    for (T v : values)
      if constexpr (std::is_integral_v<T>)
        a->AppendInteger(v);
      else
        a->AppendDouble(v);
    return a;
  }
  RoseAggregate* a =
      RoseStore::NewAggregate(design, const_cast<RoseDomain*>(r), nullptr, static_cast<uint32_t>(values.size()));
  uint64_t* out = RoseStore::Elements(a);
  // The element kind decides the stored form: an int64 2 into a REAL list is stored as the bits of
  // 2.0.
  for (T v : values) *out++ = k == RoseKind::Real ? RealBits(static_cast<double>(v)) : static_cast<uint64_t>(v);
  return a;
}
}  // namespace

RoseAggregate* RoseAggregate::Create(RoseDomain* type, RoseDesign* design, std::span<const double> values) {
  return CreateNumbers(type, design, values);
}
RoseAggregate* RoseAggregate::Create(RoseDomain* type, RoseDesign* design, std::span<const int64_t> values) {
  return CreateNumbers(type, design, values);
}

namespace {
// Instances and aggregates as AppendObject and AppendAggregate take them.
bool Appendable(const RoseDomain* element, RoseObject* v) { return v && RoseStore::Isa(v, element->Resolved()); }
bool Appendable(const RoseDomain*, RoseAggregate* v) { return v && v->Design(); }
int Append(RoseAggregate* a, RoseObject* v) { return a->AppendObject(v); }
int Append(RoseAggregate* a, RoseAggregate* v) { return a->AppendAggregate(v); }

// The block is copied in one go only when every value would pass the matching Append. Otherwise
// appends are used, which skip refused values one by one.
template <class T>
RoseAggregate* CreateReferences(RoseDomain* type, RoseDesign* design, std::span<T* const> values) {
  constexpr RoseKind kKind = std::is_same_v<T, RoseObject> ? RoseKind::Entity : RoseKind::Aggregate;
  const RoseDomain* r = type ? type->Resolved() : nullptr;
  const RoseDomain* e = r && r->IsAggregate() ? r->ElementType() : nullptr;
  if (!e || e->Kind() != kKind) return nullptr;
  const bool atOnce = design && !r->AggregateFactory() && values.size() <= UINT32_MAX &&
                      std::all_of(values.begin(), values.end(), [e](T* v) { return Appendable(e, v); });
  if (!atOnce) {  // as appends make it
    RoseAggregate* a = RoseAggregate::Create(type, design);
    if (!a || !a->Reserve(values.size())) return a;
    for (T* v : values) Append(a, v);
    return a;
  }
  static_assert(sizeof(T*) == sizeof(uint64_t));
  RoseAggregate* a =
      RoseStore::NewAggregate(design, const_cast<RoseDomain*>(r), reinterpret_cast<const uint64_t*>(values.data()),
                              static_cast<uint32_t>(values.size()));
  // An append into an aggregate without holder gives an aggregate value no owner and indexes nothing.
  for (T* v : values)
    if constexpr (kKind == RoseKind::Aggregate)
      RoseStore::SetOwner(reinterpret_cast<uint64_t>(v), kKind, nullptr, 0);
    else
      RoseStore::Held(reinterpret_cast<uint64_t>(v));
  return a;
}
}  // namespace

RoseAggregate* RoseAggregate::Create(RoseDomain* type, RoseDesign* design, std::span<RoseObject* const> values) {
  return CreateReferences(type, design, values);
}
RoseAggregate* RoseAggregate::Create(RoseDomain* type, RoseDesign* design, std::span<RoseAggregate* const> values) {
  return CreateReferences(type, design, values);
}

// Splits values into rows of `row` numbers: 6 values with row 3 give 2 rows of 3. A row of 0, or a
// count that `row` does not divide, gives null.
RoseAggregate* RoseAggregate::Create(RoseDomain* type, RoseDesign* design, std::span<const double> values, size_t row) {
  const RoseDomain* r = type ? type->Resolved() : nullptr;
  RoseDomain* e = r && r->IsAggregate() ? r->ElementType() : nullptr;
  if (!e || e->Kind() != RoseKind::Aggregate || row == 0 || values.size() % row != 0) return nullptr;
  const size_t n = values.size() / row;
  const RoseDomain* er = e->Resolved();
  const RoseDomain* ee = er && er->IsAggregate() ? er->ElementType() : nullptr;
  if (design && !r->AggregateFactory() && !er->AggregateFactory() && ee && ee->Kind() == RoseKind::Real &&
      n <= UINT32_MAX && row <= UINT32_MAX) {
    // What the rows' and the holder's own calls make, without a list of the rows in between: new
    // rows have no owner to clear.
    RoseAggregate* a = RoseStore::NewAggregate(design, const_cast<RoseDomain*>(r), nullptr, static_cast<uint32_t>(n));
    uint64_t* rows = RoseStore::Elements(a);
    for (size_t i = 0; i < n; ++i) {
      RoseAggregate* one =
          RoseStore::NewAggregate(design, const_cast<RoseDomain*>(er), nullptr, static_cast<uint32_t>(row));
      uint64_t* out = RoseStore::Elements(one);
      for (double v : values.subspan(i * row, row)) *out++ = RealBits(v);
      rows[i] = reinterpret_cast<uint64_t>(one);
    }
    return a;
  }
  std::vector<RoseAggregate*> rows;
  rows.reserve(n);
  // Each row goes through the number overload, then the holder takes the rows through the
  // aggregate overload.
  for (size_t i = 0; i < n; ++i) rows.push_back(Create(e, design, values.subspan(i * row, row)));
  return Create(type, design, std::span<RoseAggregate* const>(rows));
}

// Makes a caller-owned aggregate tied to its schema's detached design. For a type that is not an
// aggregate, domain_ stays 0, and AppendRaw and Reserve then refuse.
RoseAggregate::RoseAggregate(RoseDomain* type) : bits_(kOwned) {
  const RoseDomain* r = type ? type->Resolved() : nullptr;
  if (!r || !r->IsAggregate()) return;
  domain_ = r->TableIndex();
  kind_ = r->ElementType() ? r->ElementType()->Kind() : RoseKind::None;
  design_ = DetachedDesign(r->Schema())->table_;
}

// ownerAt_ 0 means no owner, and kOtherOwner means the owner is in the side map. Any other value
// is the owner's position plus one, and the result is whatever now occupies that place (null once
// emptied).
RoseObject* RoseAggregate::Owner() const {
  if (!ownerAt_) return nullptr;
  const RoseDesign::Impl* im = RoseStore::ImplOf(design());
  if (ownerAt_ != kOtherOwner) return ownerAt_ <= im->objects.size() ? im->objects[ownerAt_ - 1] : nullptr;
  auto it = im->otherOwners.find(this);
  return it == im->otherOwners.end() ? nullptr : it->second;
}

// An owner listed in the aggregate's own design is stored as position plus one, so position 41 is
// stored as 42. Any other owner goes in the side map. An existing side entry is always removed
// first.
void RoseAggregate::SetOwner(RoseObject* owner) {
  if (!owner && ownerAt_ != kOtherOwner) {  // none before and none now, or no side entry to drop
    ownerAt_ = 0;
    return;
  }
  RoseDesign::Impl* im = RoseStore::ImplOf(design());
  if (ownerAt_ == kOtherOwner) im->otherOwners.erase(this);
  ownerAt_ = 0;
  if (!owner) return;
  // Mostly an instance of the same design, found by its position there.
  const uint32_t seq = owner->seq_;
  if (owner->design() == design() && seq < im->objects.size() && im->objects[seq] == owner && seq + 1 < kOtherOwner) {
    ownerAt_ = seq + 1;
    return;
  }
  im->otherOwners[this] = owner;
  ownerAt_ = kOtherOwner;
}

// Only caller-owned aggregates hold malloc'ed element storage. Arena storage goes back with the
// arena.
RoseAggregate::~RoseAggregate() {
  if (bits_ & kOwned) std::free(data_);
}

// Capacities are powers of two, at least 4: least 5 gives 8 and least 17 gives 32. The capacity is
// stored as its exponent, and the inline flag is dropped because the elements now live elsewhere.
// Requests above 2^31 are refused.
bool RoseAggregate::Grow(size_t least) {
  if (least > (size_t(1) << 31)) return false;
  const uint32_t cap = Capacity();
  const uint32_t n = least <= 4 ? 4 : std::bit_ceil(uint32_t(least));  // powers of two, whose storage is reused
  if (bits_ & kOwned) {                                                // never inline
    auto* d = static_cast<uint64_t*>(std::realloc(data_, size_t(n) * 8));
    if (!d) return false;
    data_ = d;
  } else {
    Arena& arena = RoseStore::ImplOf(design())->arena;
    uint64_t* d = arena.AllocSlots(n);
    if (size_) std::memcpy(d, Elems(), size_t(size_) * 8);
    if (!(bits_ & kInline)) arena.FreeSlots(data_, cap);  // inline room stays with the header
    data_ = d;
  }
  bits_ = static_cast<uint8_t>((bits_ & kOwned) | (std::countr_zero(n) << kCapShift));
  return true;
}

// Inline elements that end the arena's used memory grow in place up to kMaxInlineRoom. In that
// case the count itself is stored with kInline, not an exponent. Otherwise Grow moves the
// elements.
int RoseAggregate::Reserve(size_t n) {
  if (!domain_) return 0;
  const uint32_t cap = Capacity();
  if (n <= cap) return 1;
  // Small room for elements that end the arena's used memory is taken where they lie.
  if ((bits_ & kInline) && n <= kMaxInlineRoom &&
      RoseStore::ImplOf(design())->arena.Extend(Elems() + cap, (n - cap) * sizeof(uint64_t))) {
    bits_ = static_cast<uint8_t>(kInline | (n << kCapShift));
    return 1;
  }
  return Grow(n) ? 1 : 0;
}

// When the aggregate is full, it first tries to extend the inline elements by one word in place,
// and only then calls Grow. Elements that can refer to instances pass on the owner (a select or
// aggregate) or are marked held (an instance), and are indexed under the owner's slot.
int RoseAggregate::AppendRaw(uint64_t v) {
  if (!domain_) return 0;  // made from a type that is no aggregate
  // Elements after the header that end the arena's used memory take the next word, as read ones lie.
  if (size_ == Capacity() &&
      !((bits_ & kInline) && size_ < (uint32_t(1) << 31) &&
        RoseStore::ImplOf(design())->arena.Extend(Elems() + size_, sizeof(uint64_t))) &&
      !Grow(size_t(size_) + 1))
    return 0;
  Elems()[size_++] = v;
  // Numbers, truth values and texts refer to nothing: no owner to pass on, nothing to index.
  if (kind_ != RoseKind::Entity && kind_ != RoseKind::Select && kind_ != RoseKind::Aggregate) return 1;
  RoseObject* owner = Owner();
  if (kind_ != RoseKind::Entity)
    RoseStore::SetOwner(v, kind_, owner, ownerAttr_);  // an instance takes no owner
  else
    RoseStore::Held(v);
  RoseStore::IndexAddHere(owner, ownerAttr_, v, kind_);
  return 1;
}

// Replaces element i: the old value leaves the owner's index, then the new one is owned and
// indexed. Out-of-range i gives 0.
int RoseAggregate::PutRaw(size_t i, uint64_t v) {
  if (i >= size_) return 0;
  RoseObject* owner = Owner();
  if (IsPointerKind(kind_)) RoseStore::IndexRemove(owner, ownerAttr_, Elems()[i], kind_);
  Elems()[i] = v;
  if (kind_ == RoseKind::Entity) RoseStore::Held(v);
  RoseStore::SetOwner(v, kind_, owner, ownerAttr_);
  RoseStore::IndexAddHere(owner, ownerAttr_, v, kind_);
  return 1;
}

int64_t RoseAggregate::GetInteger(size_t i) const {
  if (i >= size_) return ROSE_NULL_INT;
  if (kind_ == RoseKind::Integer) return static_cast<int64_t>(Data()[i]);
  // A REAL element read as an integer is truncated toward zero.
  return kind_ == RoseKind::Real ? static_cast<int64_t>(BitsReal(Data()[i])) : ROSE_NULL_INT;
}
double RoseAggregate::GetDouble(size_t i) const {
  if (i >= size_) return ROSE_NULL_REAL;
  if (kind_ == RoseKind::Real) return BitsReal(Data()[i]);
  return kind_ == RoseKind::Integer ? static_cast<double>(static_cast<int64_t>(Data()[i])) : ROSE_NULL_REAL;
}
const char* RoseAggregate::GetString(size_t i) const {
  return (i < size_ && (kind_ == RoseKind::String || kind_ == RoseKind::Binary))
             ? reinterpret_cast<const char*>(Data()[i])
             : nullptr;
}
RoseObject* RoseAggregate::GetObject(size_t i) const {
  if (i >= size_) return nullptr;
  if (kind_ == RoseKind::Entity) return reinterpret_cast<RoseObject*>(Data()[i]);
  if (kind_ == RoseKind::Select && Data()[i]) return reinterpret_cast<RoseSelect*>(Data()[i])->GetObject();
  return nullptr;
}
int RoseAggregate::GetEnum(size_t i) const {
  return (i < size_ && kind_ == RoseKind::Enum) ? static_cast<int>(static_cast<int64_t>(Data()[i])) : ROSE_NULL_ENUM;
}
uint8_t RoseAggregate::GetBoolean(size_t i) const {
  return (i < size_ && (kind_ == RoseKind::Boolean || kind_ == RoseKind::Logical)) ? static_cast<uint8_t>(Data()[i])
                                                                                   : uint8_t(ROSE_NULL_BOOL);
}
RoseSelect* RoseAggregate::GetSelect(size_t i) const {
  return (i < size_ && kind_ == RoseKind::Select) ? reinterpret_cast<RoseSelect*>(Data()[i]) : nullptr;
}
RoseAggregate* RoseAggregate::GetAggregate(size_t i) const {
  return (i < size_ && kind_ == RoseKind::Aggregate) ? reinterpret_cast<RoseAggregate*>(Data()[i]) : nullptr;
}

int RoseAggregate::AppendInteger(int64_t v) {
  if (kind_ == RoseKind::Real) return AppendDouble(static_cast<double>(v));
  return kind_ == RoseKind::Integer ? AppendRaw(static_cast<uint64_t>(v)) : 0;
}
int RoseAggregate::AppendDouble(double v) { return kind_ == RoseKind::Real ? AppendRaw(RealBits(v)) : 0; }
int RoseAggregate::AppendString(std::string_view v) {
  return kind_ == RoseKind::String ? AppendRaw(reinterpret_cast<uint64_t>(RoseStore::NewString(design(), v))) : 0;
}
// Null is refused, as is an instance that is not of the element type.
int RoseAggregate::AppendObject(RoseObject* v) {
  if (kind_ != RoseKind::Entity || !v || !RoseStore::Isa(v, ElementType()->Resolved())) return 0;
  return AppendRaw(reinterpret_cast<uint64_t>(v));
}
// The null enumerator is refused here, although PutEnum accepts it.
int RoseAggregate::AppendEnum(int v) {
  if (kind_ != RoseKind::Enum || v < 0 || static_cast<size_t>(v) >= ElementType()->Resolved()->Enumerators().size())
    return 0;
  return AppendRaw(static_cast<uint64_t>(v));
}
// Only values below 3 are accepted.
int RoseAggregate::AppendBoolean(uint8_t v) {
  return ((kind_ == RoseKind::Boolean || kind_ == RoseKind::Logical) && v < 3) ? AppendRaw(v) : 0;
}
int RoseAggregate::AppendSelect(RoseSelect* v) {
  return (kind_ == RoseKind::Select && v) ? AppendRaw(reinterpret_cast<uint64_t>(v)) : 0;
}
// Caller-owned aggregates are refused, because the caller may delete them while they are held
// here.
int RoseAggregate::AppendAggregate(RoseAggregate* v) {
  return (kind_ == RoseKind::Aggregate && v && !(v->bits_ & kOwned)) ? AppendRaw(reinterpret_cast<uint64_t>(v)) : 0;
}
bool RoseAggregate::Contains(RoseObject* v) const {
  if (kind_ == RoseKind::Entity && v && (v->flags_ & RoseStore::kInNoAggregate)) return false;  // in none yet
  // An aggregate of instances that is its holder's value answers from the holder's inverse index when
  // that is kept: by the referrers of `v` alone, not by every element (a building-wide set grows one by one).
  RoseObject* owner = kind_ == RoseKind::Entity && v ? Owner() : nullptr;
  RoseDesign* d = owner ? owner->design() : nullptr;
  // The index is used only while this aggregate is still the owner's value in that slot and the
  // index covers the slot. Then the answer comes from v's referrers alone.
  if (d && RoseStore::ImplOf(d)->indexBuilt && RoseStore::Listed(owner) && ownerAttr_ < owner->SlotCount() &&
      owner->Slots()[ownerAttr_] == reinterpret_cast<uint64_t>(this) &&
      RoseStore::ImplOf(d)->Indexes(owner, ownerAttr_)) {
    RoseDesign::Impl* im = RoseStore::ImplOf(d);
    const uint32_t* head = RoseStore::RefHead(im, d, v, false);
    for (uint32_t n = head ? *head : RoseDesign::Impl::kNoNode; n != RoseDesign::Impl::kNoNode;
         n = im->refNodes[n].next)
      if (im->refNodes[n].from == owner->seq_ && im->refNodes[n].attr == ownerAttr_) return true;
    return false;
  }
  // The fallback compares every element, reaching through selects by GetObject.
  for (uint32_t i = 0; i < size_; ++i)
    if (GetObject(i) == v) return true;
  return false;
}
// Returns 1 both when v is already present and when it is added.
int RoseAggregate::AddIfAbsent(RoseObject* v) { return Contains(v) ? 1 : AppendObject(v); }
// Elements are compared after GetInteger, so a REAL element 2.5 counts as 2 being present.
int RoseAggregate::AddIfAbsent(int64_t v) {
  for (uint32_t i = 0; i < size_; ++i)
    if (GetInteger(i) == v) return 1;
  return AppendInteger(v);
}
int RoseAggregate::AddIfAbsent(std::string_view v) {
  for (uint32_t i = 0; i < size_; ++i)
    if (const char* s = GetString(i); s && v == s) return 1;
  return AppendString(v);
}

int RoseAggregate::PutInteger(size_t i, int64_t v) {
  if (kind_ == RoseKind::Real) return PutDouble(i, static_cast<double>(v));
  return kind_ == RoseKind::Integer ? PutRaw(i, static_cast<uint64_t>(v)) : 0;
}
int RoseAggregate::PutDouble(size_t i, double v) { return kind_ == RoseKind::Real ? PutRaw(i, RealBits(v)) : 0; }
// The index is checked before the text is copied, so an out-of-range call stores nothing in the
// design.
int RoseAggregate::PutString(size_t i, std::string_view v) {
  return (kind_ == RoseKind::String && i < size_)
             ? PutRaw(i, reinterpret_cast<uint64_t>(RoseStore::NewString(design(), v)))
             : 0;
}
int RoseAggregate::PutObject(size_t i, RoseObject* v) {
  if (kind_ != RoseKind::Entity || !v || !RoseStore::Isa(v, ElementType()->Resolved())) return 0;
  return PutRaw(i, reinterpret_cast<uint64_t>(v));
}

// Later elements shift down by one: removing index 1 of 5 moves elements 2..4 to 1..3. The removed
// value leaves the owner's index first.
int RoseAggregate::Remove(size_t i) {
  if (i >= size_) return 0;
  uint64_t* e = Elems();
  if (IsPointerKind(kind_)) RoseStore::IndexRemove(Owner(), ownerAttr_, e[i], kind_);
  std::memmove(e + i, e + i + 1, (size_ - i - 1) * 8);
  --size_;
  return 1;
}
// A single pass keeps the order and removes every occurrence, including selects that hold v, each
// leaving the index. Returns 1 if anything was removed.
int RoseAggregate::RemoveObject(RoseObject* v) {
  uint64_t* e = Elems();
  RoseObject* owner = Owner();
  uint32_t w = 0;
  for (uint32_t r = 0; r < size_; ++r) {
    if (GetObject(r) != v)
      e[w++] = e[r];
    else
      RoseStore::IndexRemove(owner, ownerAttr_, e[r], kind_);
  }
  int removed = size_ != w;
  size_ = w;
  return removed;
}
// Each element that can refer to an instance leaves the owner's index. The storage and its
// capacity are kept.
void RoseAggregate::Clear() {
  if (IsPointerKind(kind_)) {
    RoseObject* owner = Owner();
    for (uint32_t i = 0; i < size_; ++i) RoseStore::IndexRemove(owner, ownerAttr_, Elems()[i], kind_);
  }
  size_ = 0;
}
