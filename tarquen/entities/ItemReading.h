// Readers that follow the file's references through items of their own kind
// (composite curves through their segments' parent curves, a trimmed curve
// through its basis) hold the item while they read it: an item already held
// further up (a reference cycle) or a chain deeper than the limit is not
// entered again, so that a malformed file cannot exhaust the stack.
#pragma once

#include <cstddef>
#include <vector>

class ItemReading {
 public:
  static constexpr size_t kMaxDepth = 64;

  explicit ItemReading(const void* item) {
    std::vector<const void*>& open = Open();
    if (open.size() >= kMaxDepth) return;
    for (const void* held : open)
      if (held == item) return;
    open.push_back(item);
    m_entered = true;
  }
  ~ItemReading() {
    if (m_entered) Open().pop_back();
  }
  ItemReading(const ItemReading&) = delete;
  ItemReading& operator=(const ItemReading&) = delete;

  // False at a cycle or beyond the depth limit: the reader answers its failure.
  bool Entered() const { return m_entered; }

 private:
  static std::vector<const void*>& Open() {
    thread_local std::vector<const void*> open;
    return open;
  }
  bool m_entered = false;
};
