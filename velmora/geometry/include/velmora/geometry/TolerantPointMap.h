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
// request, whatever was stored before. While a map holds a few keys, a request
// reads them in the order stored instead: the same first key within tolerance,
// found without a hash, and a small set (a face set's corners) fills no table.
//
// Reset empties the map for another tolerance and keeps its storage: a map
// used for one small set after another allocates only while it grows. Stored
// keys are numbered on across resets, and a slot holding a number from before
// the last reset counts as empty, so a reset touches no slot.

#include <array>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

template <class V>
class TolerantPointMap {
 public:
  // A tolerance that is not positive and finite compares keys exactly.
  explicit TolerantPointMap(double tolerance) { SetTolerance(tolerance); }

  // Forgets every key and takes the tolerance; the storage stays.
  void Reset(double tolerance) {
    SetTolerance(tolerance);
    if (m_first > kFirstLimit) {
      for (Slot& s : m_slots) s.entry = -1;
      m_first = 0;
    } else {
      m_first += static_cast<int32_t>(m_values.size());
    }
    m_values.clear();
    m_keys.clear();
  }

  double Tolerance() const { return m_tolerance; }
  size_t Size() const { return m_values.size(); }

  // The value of the first stored key within tolerance of (x, y, z), or null.
  const V* Find(double x, double y, double z) const {
    const int32_t i = FindIndex(x, y, z);
    return i < 0 ? nullptr : &m_values[static_cast<size_t>(i)];
  }

  // The value of the first stored key within tolerance; otherwise make() is
  // stored under (x, y, z) and returned. A null pointer from make() is
  // returned without being stored.
  template <class Make>
  V FindOrAdd(double x, double y, double z, Make&& make) {
    const int32_t i = FindIndex(x, y, z);
    if (i >= 0) return m_values[static_cast<size_t>(i)];
    V value = make();
    if constexpr (std::is_pointer_v<V>)
      if (!value) return value;
    Add(x, y, z, value);
    return value;
  }

  // Stores a key without looking for an equal one (the caller has looked).
  void Add(double x, double y, double z, const V& value) {
    if (m_values.size() < kScanLimit) {
      m_values.push_back(value);
      m_keys.push_back({x, y, z});
      return;
    }
    while ((m_values.size() + 1) * 2 > m_slots.size()) Grow();
    if (m_values.size() == kScanLimit)  // the keys read in order so far join the table
      for (size_t i = 0; i < kScanLimit; ++i)
        Insert(Slot{{m_keys[i][0], m_keys[i][1], m_keys[i][2]}, m_first + static_cast<int32_t>(i), 0});
    m_values.push_back(value);
    Insert(Slot{{x, y, z}, m_first + static_cast<int32_t>(m_values.size() - 1), 0});
  }

 private:
  // Cells of many tolerances: a request's tolerance box mostly lies in one. At a
  // tolerance of 0.001, multiples of 0.05 lie mid-cell. Any cell size gives the
  // same answers: the cells a request looks at hold every key within tolerance.
  static constexpr double kCellTolerances = 50.0;
  static constexpr double kCellLimit = 4.0e18;     // beyond: the outermost cell
  static constexpr double kInnerLimit = 0x1p40;    // cell numbers below it are exact to 2^-12
  static constexpr int32_t kFirstLimit = 1 << 30;  // numbers from here on: the slots are emptied
  static constexpr size_t kScanLimit = 32;         // up to this many keys: read in order, no table

  using Key = std::array<double, 3>;

  // A stored key where its cell's probe sequence reached an empty place; the
  // key is kept here so that a lookup reads one place per candidate.
  struct Slot {
    double key[3];
    int32_t entry = -1;  // the key's number; below m_first: empty
    uint32_t tag = 0;    // high bits of the cell's hash
  };

  void SetTolerance(double tolerance) {
    m_tolerance = tolerance > 0 && std::isfinite(tolerance) ? tolerance : 0.0;
    m_cellSize = m_tolerance > 0 ? m_tolerance * kCellTolerances : 1.0;
  }

  // The floor of a cell coordinate in range.
  static int64_t Floor(double c) {
    const auto t = static_cast<int64_t>(c);  // towards zero: one less below zero, as floor
    return t - (c < static_cast<double>(t) ? 1 : 0);
  }
  // Cells are centred on the multiples of their size: round coordinates, the
  // common ones, lie mid-cell and their tolerance box in one cell.
  int64_t CellOf(double v) const {
    const double c = v / m_cellSize + 0.5;
    if (c >= -kCellLimit && c <= kCellLimit) return Floor(c);
    return c > 0 ? static_cast<int64_t>(kCellLimit) : (c < 0 ? -static_cast<int64_t>(kCellLimit) : 0);  // NaN: 0
  }
  // The cell of a coordinate well inside it, so that every key within tolerance
  // lies there too: a tolerance is 1/50 of a cell, and the margin of 1/16 also
  // covers rounding while cell numbers stay below 2^40. False otherwise (NaN too).
  bool InnerCell(double v, int64_t& cell) const {
    const double c = v / m_cellSize + 0.5;
    if (!(std::fabs(c) < kInnerLimit)) return false;
    cell = Floor(c);
    const double f = c - static_cast<double>(cell);
    return f >= 1.0 / 16 && f <= 15.0 / 16;
  }
  static uint64_t Hash(int64_t x, int64_t y, int64_t z) {
    uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= static_cast<uint64_t>(z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return h ^ (h >> 29);
  }

  bool Near(const double* key, double x, double y, double z) const {
    return std::fabs(key[0] - x) <= m_tolerance && std::fabs(key[1] - y) <= m_tolerance &&
           std::fabs(key[2] - z) <= m_tolerance;
  }

  // Every stored key within tolerance lies in a cell of the request's box; a
  // slot of another cell met on the way (a hash collision) that is within
  // tolerance is a candidate as good as any, so cells need no comparison.
  int32_t FindIndex(double x, double y, double z) const {
    if (m_values.size() <= kScanLimit) {
      for (size_t i = 0; i < m_keys.size(); ++i)
        if (Near(m_keys[i].data(), x, y, z)) return static_cast<int32_t>(i);
      return -1;
    }
    int32_t best = -1;
    int64_t ix, iy, iz;
    if (InnerCell(x, ix) && InnerCell(y, iy) && InnerCell(z, iz)) {  // the common case
      Probe(Hash(ix, iy, iz), x, y, z, best);
      return best < 0 ? -1 : best - m_first;
    }
    const int64_t x0 = CellOf(x - m_tolerance), x1 = CellOf(x + m_tolerance);
    const int64_t y0 = CellOf(y - m_tolerance), y1 = CellOf(y + m_tolerance);
    const int64_t z0 = CellOf(z - m_tolerance), z1 = CellOf(z + m_tolerance);
    if (x0 == x1 && y0 == y1 && z0 == z1) {
      Probe(Hash(x0, y0, z0), x, y, z, best);
    } else {
      for (int64_t cx = x0; cx <= x1; ++cx)
        for (int64_t cy = y0; cy <= y1; ++cy)
          for (int64_t cz = z0; cz <= z1; ++cz) Probe(Hash(cx, cy, cz), x, y, z, best);
    }
    return best < 0 ? -1 : best - m_first;
  }

  // The cell's probe sequence: the earliest stored key within tolerance, if earlier than best.
  void Probe(uint64_t h, double x, double y, double z, int32_t& best) const {
    const auto tag = static_cast<uint32_t>(h >> 32);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = h & mask; m_slots[i].entry >= m_first; i = (i + 1) & mask) {
      const Slot& s = m_slots[i];
      if (s.tag == tag && (best < 0 || s.entry < best) && Near(s.key, x, y, z)) best = s.entry;
    }
  }

  void Insert(Slot slot) {
    const uint64_t h = Hash(CellOf(slot.key[0]), CellOf(slot.key[1]), CellOf(slot.key[2]));
    slot.tag = static_cast<uint32_t>(h >> 32);
    const size_t mask = m_slots.size() - 1;
    size_t i = h & mask;
    while (m_slots[i].entry >= m_first) i = (i + 1) & mask;
    m_slots[i] = slot;
  }

  void Grow() {
    std::vector<Slot> old(m_slots.empty() ? 64 : m_slots.size() * 2);
    old.swap(m_slots);
    for (const Slot& s : old)
      if (s.entry >= m_first) Insert(s);
  }

  double m_tolerance = 0;
  double m_cellSize = 1;
  int32_t m_first = 0;        // the number of the first key stored since the last reset
  std::vector<V> m_values;    // in the order stored
  std::vector<Slot> m_slots;  // open addressing, a power of two, at most half full
  std::vector<Key> m_keys;    // the first kScanLimit keys stored, read while no more are stored
};
