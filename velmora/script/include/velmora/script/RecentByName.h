#pragma once
// Recent answers of a lookup by an owner (a class, a schema) and a name, kept in
// front of the lookup's own table: scripts and mapping tables ask the same few
// names per exported element. Each answer is checked against its owner and its
// whole name, so a slot shared by two questions only costs a lookup.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace script {

// A slot among `n` for a text by its length and ends: texts asked again pick the same slot.
template <class Char>
std::size_t RecentTextPick(std::basic_string_view<Char> text, std::size_t n) {
  using Unit = std::make_unsigned_t<Char>;
  std::size_t pick = text.size() * 7;
  if (!text.empty()) pick += static_cast<Unit>(text.front()) * 3u + static_cast<Unit>(text.back());
  return pick % n;
}

template <class Owner, class T, std::size_t N = 64>
class RecentByName {
 public:
  // The answer kept for the owner and name, else null.
  const T* Find(const Owner* owner, std::wstring_view name) const {
    const Entry& entry = m_entries[Pick(owner, name)];
    return entry.used && entry.owner == owner && entry.name == name ? &entry.value : nullptr;
  }
  void Keep(const Owner* owner, std::wstring_view name, const T& value) {
    Entry& entry = m_entries[Pick(owner, name)];
    entry.used = true;
    entry.owner = owner;
    entry.name.assign(name);
    entry.value = value;
  }

 private:
  struct Entry {
    bool used = false;
    const Owner* owner = nullptr;
    std::wstring name;
    T value{};
  };
  // The slot by the owner and the name's length and ends.
  static std::size_t Pick(const Owner* owner, std::wstring_view name) {
    return (reinterpret_cast<std::uintptr_t>(owner) / 16 + RecentTextPick(name, N)) % N;
  }
  std::array<Entry, N> m_entries;
};

}  // namespace script
