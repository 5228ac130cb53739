#pragma once
// De-duplication of coordinate triples within a tolerance: two keys are equal
// when each coordinate differs by no more than the tolerance, and a request
// equal to a stored key is answered with that key's value.
//
// An ordered map with this comparison is no strict weak order (a chain of keys,
// each within tolerance of the next, makes equality intransitive), so the keys
// live in cells of a few tolerances instead: a request looks at the cells its
// tolerance box touches (one to eight) and, among the stored keys within
// tolerance, the first stored wins. Every answer lies within tolerance of its
// request, whatever was stored before.

#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

template <class V>
class TolerantPointMap {
 public:
  // A tolerance that is not positive and finite compares keys exactly.
  explicit TolerantPointMap(double tolerance)
      : m_tolerance(tolerance > 0 && std::isfinite(tolerance) ? tolerance : 0.0),
        m_cellSize(m_tolerance > 0 ? m_tolerance * kCellTolerances : 1.0) {}

  double Tolerance() const { return m_tolerance; }
  size_t Size() const { return m_entries.size(); }

  // The value of the first stored key within tolerance of (x, y, z), or null.
  const V* Find(double x, double y, double z) const {
    const int32_t i = FindIndex(x, y, z);
    return i < 0 ? nullptr : &m_entries[static_cast<size_t>(i)].value;
  }

  // The value of the first stored key within tolerance; otherwise make() is
  // stored under (x, y, z) and returned. A null pointer from make() is
  // returned without being stored.
  template <class Make>
  V FindOrAdd(double x, double y, double z, Make&& make) {
    const int32_t i = FindIndex(x, y, z);
    if (i >= 0) return m_entries[static_cast<size_t>(i)].value;
    V value = make();
    if constexpr (std::is_pointer_v<V>)
      if (!value) return value;
    Add(x, y, z, value);
    return value;
  }

  // Stores a key without looking for an equal one (the caller has looked).
  void Add(double x, double y, double z, const V& value) {
    if ((m_entries.size() + 1) * 2 > m_slots.size()) Grow();
    const Cell c{CellOf(x), CellOf(y), CellOf(z)};
    m_entries.push_back(Entry{{x, y, z}, value});
    Insert(c, static_cast<int32_t>(m_entries.size() - 1));
  }

 private:
  // Cells of a few tolerances: a request spans at most two cells per axis, and
  // mostly one.
  static constexpr double kCellTolerances = 8.0;
  static constexpr double kCellLimit = 4.0e18;  // beyond: the outermost cell

  struct Cell {
    int64_t x, y, z;
    bool operator==(const Cell&) const = default;
  };
  struct Entry {
    double key[3];
    V value;
  };
  struct Slot {
    uint64_t hash = 0;
    int32_t entry = -1;  // -1: empty
  };

  int64_t CellOf(double v) const {
    const double c = std::floor(v / m_cellSize);
    if (c >= -kCellLimit && c <= kCellLimit) return static_cast<int64_t>(c);
    return c > 0 ? static_cast<int64_t>(kCellLimit) : (c < 0 ? -static_cast<int64_t>(kCellLimit) : 0);  // NaN: 0
  }
  static uint64_t Hash(const Cell& c) {
    uint64_t h = static_cast<uint64_t>(c.x) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint64_t>(c.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= static_cast<uint64_t>(c.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return h ^ (h >> 29);
  }
  Cell CellOfEntry(const Entry& e) const { return Cell{CellOf(e.key[0]), CellOf(e.key[1]), CellOf(e.key[2])}; }

  bool Near(const Entry& e, double x, double y, double z) const {
    return std::fabs(e.key[0] - x) <= m_tolerance && std::fabs(e.key[1] - y) <= m_tolerance &&
           std::fabs(e.key[2] - z) <= m_tolerance;
  }

  int32_t FindIndex(double x, double y, double z) const {
    if (m_entries.empty()) return -1;
    const int64_t x0 = CellOf(x - m_tolerance), x1 = CellOf(x + m_tolerance);
    const int64_t y0 = CellOf(y - m_tolerance), y1 = CellOf(y + m_tolerance);
    const int64_t z0 = CellOf(z - m_tolerance), z1 = CellOf(z + m_tolerance);
    int32_t best = -1;
    for (int64_t cx = x0; cx <= x1; ++cx)
      for (int64_t cy = y0; cy <= y1; ++cy)
        for (int64_t cz = z0; cz <= z1; ++cz) {
          const Cell c{cx, cy, cz};
          const uint64_t h = Hash(c);
          const size_t mask = m_slots.size() - 1;
          for (size_t s = h & mask; m_slots[s].entry >= 0; s = (s + 1) & mask) {
            const Slot& slot = m_slots[s];
            if (slot.hash != h || (best >= 0 && slot.entry > best)) continue;
            const Entry& e = m_entries[static_cast<size_t>(slot.entry)];
            if (Near(e, x, y, z) && CellOfEntry(e) == c) best = slot.entry;
          }
        }
    return best;
  }

  void Insert(const Cell& c, int32_t entry) {
    const uint64_t h = Hash(c);
    const size_t mask = m_slots.size() - 1;
    size_t s = h & mask;
    while (m_slots[s].entry >= 0) s = (s + 1) & mask;
    m_slots[s] = Slot{h, entry};
  }

  void Grow() {
    m_slots.assign(m_slots.empty() ? 64 : m_slots.size() * 2, Slot{});
    for (size_t i = 0; i < m_entries.size(); ++i) Insert(CellOfEntry(m_entries[i]), static_cast<int32_t>(i));
  }

  double m_tolerance;
  double m_cellSize;
  std::vector<Entry> m_entries;  // in the order stored
  std::vector<Slot> m_slots;     // open addressing, a power of two, at most half full
};
