#pragma once
// The host's lists of hooks other libraries register: a null or repeated entry is ignored, and
// the entries are called from a copy, so a hook may take itself (or another) back while called.
#include <algorithm>
#include <type_traits>
#include <vector>

namespace hsa::core {

template <typename Entry>
class HookList {
 public:
  void Add(const Entry& e) {
    if (IsSet(e) && std::find(m_entries.begin(), m_entries.end(), e) == m_entries.end()) m_entries.push_back(e);
  }
  void Remove(const Entry& e) { std::erase(m_entries, e); }
  bool Empty() const { return m_entries.empty(); }
  template <typename Call>
  void ForEach(Call call) const {
    if (m_entries.empty()) return;
    for (const Entry& e : std::vector<Entry>(m_entries)) call(e);
  }

 private:
  static bool IsSet(const Entry& e) {
    if constexpr (std::is_pointer_v<Entry>)
      return e != nullptr;
    else
      return e.hook != nullptr;
  }
  std::vector<Entry> m_entries;
};

}  // namespace hsa::core
