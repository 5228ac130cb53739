// Readers that follow the file's references through items of their own kind
// (composite curves through their segments' parent curves, a trimmed curve
// through its basis, boolean results through their operands, complex
// properties through their members) hold the item while they read it: an item
// already held
// further up (a reference cycle) or a chain deeper than the limit is not
// entered again, so that a malformed file cannot exhaust the stack. Items that
// share what they read (each level naming the one below twice) would be read
// once per path, 2^depth times: one outermost read enters at most so many
// items, after which every entry on its stack is refused until it ends.
#pragma once

#include <cstddef>
#include <vector>

class ItemReading {
 public:
  static constexpr size_t kMaxDepth = 64;

  static constexpr size_t kStacks = 8;
  // Items one outermost read may enter, shared ones counted each time.
  static constexpr size_t kMaxReads = 100000;

  // Readers that read one item at once (one asking another about the item it
  // holds) keep apart stacks, numbered below kStacks.
  explicit ItemReading(const void* item, size_t stack = 0, size_t maxDepth = kMaxDepth, size_t maxReads = kMaxReads)
      : m_open(Open(stack)) {
    size_t& reads = Reads(stack);
    if (m_open.empty()) reads = 0;
    if (++reads > maxReads) {
      m_exhausted = true;
      return;
    }
    if (m_open.size() >= maxDepth) return;
    for (const void* held : m_open)
      if (held == item) {
        m_cycle = true;
        return;
      }
    m_open.push_back(item);
    m_entered = true;
    m_depth = m_open.size();
  }
  ~ItemReading() {
    if (m_entered) m_open.pop_back();
  }
  ItemReading(const ItemReading&) = delete;
  ItemReading& operator=(const ItemReading&) = delete;

  // False at a cycle or beyond the depth limit: the reader answers its failure.
  bool Entered() const { return m_entered; }
  // Not entered because the item is already held further up.
  bool Cycle() const { return m_cycle; }
  // Not entered because the outermost read entered more items than allowed (else the chain was too
  // deep).
  bool Exhausted() const { return m_exhausted; }
  // How many items the stack holds with this one (1: the outermost read); 0 when not entered.
  size_t Depth() const { return m_depth; }

  // The items the outermost read of the stack has entered so far.
  static size_t ReadsSoFar(size_t stack) { return Reads(stack); }
  // Counts `reads` more items against the outermost read, as though they were entered (what was
  // read once and kept stands for the reads it took); false once more than `maxReads` are counted.
  static bool Charge(size_t stack, size_t reads, size_t maxReads) {
    size_t& count = Reads(stack);
    count += reads;
    return count <= maxReads;
  }

 private:
  static std::vector<const void*>& Open(size_t stack) {
    thread_local std::vector<const void*> open[kStacks];
    return open[stack < kStacks ? stack : 0];
  }
  static size_t& Reads(size_t stack) {
    thread_local size_t reads[kStacks] = {};
    return reads[stack < kStacks ? stack : 0];
  }
  std::vector<const void*>& m_open;
  bool m_entered = false;
  bool m_cycle = false;
  bool m_exhausted = false;
  size_t m_depth = 0;
};
