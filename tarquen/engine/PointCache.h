// Instances found again by three numbers within a tolerance: two keys match
// when every component differs by at most the tolerance (a difference equal to
// it counts). Keys live in a grid of cells many tolerances wide, so a match
// lies in the key's own cell or in a neighbour the key lies within a
// tolerance of; the answer never depends on the order keys were entered. Among
// several matches the nearest (largest component difference smallest) wins,
// the one entered first on a tie. A key asked again bit for bit whose answer
// matched it exactly is answered from the recent ones: a key entered later
// never beats an exact match.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class RoseObject;

class PointCache {
 public:
  explicit PointCache(double tolerance);

  // The recent answers are looked at here, where a caller's look-up mostly ends.
  RoseObject* Find(const double key[3]) const {
    const std::array<uint64_t, 3> bits = Bits(key);
    Recent& recent = m_recent[RecentSlot(bits)];
    return recent.instance && recent.bits == bits ? recent.instance : Search(key, recent);
  }
  void Insert(const double key[3], RoseObject* instance);
  void Clear();
  size_t Size() const { return m_entries.size(); }
  double Tolerance() const { return m_tolerance; }

 private:
  // Entries in the order entered (that order breaks ties), each linked to the one entered before
  // it in its cell.
  struct Entry {
    std::array<double, 3> key;
    RoseObject* instance;
    uint32_t before;  // kNone for the cell's first
  };
  using Cell = std::array<int64_t, 3>;
  // A cell and its last entry; open addressing, so entering a key allocates nothing while the
  // table has room.
  struct Slot {
    Cell cell;
    uint32_t last;  // kNone for an empty slot
  };
  static constexpr uint32_t kNone = UINT32_MAX;
  static size_t CellHash(const Cell& c);
  // The slot of the cell, or the empty one where it would go.
  size_t SlotOf(const Cell& cell) const;
  void Grow();
  // A component in cells, counted from the grid's first side.
  double Quotient(double component) const;
  // False for a key with a component that is not finite.
  bool CellOf(const double key[3], Cell& cell) const;
  static void Consider(const Entry& entry, const double key[3], double tolerance, const Entry*& best,
                       double& bestDistance);
  struct Recent {
    std::array<uint64_t, 3> bits;
    RoseObject* instance;
  };
  static constexpr size_t kRecent = 256;
  static std::array<uint64_t, 3> Bits(const double key[3]) {
    std::array<uint64_t, 3> bits;
    std::memcpy(bits.data(), key, sizeof bits);
    return bits;
  }
  // Keys of round numbers differ in their high bits only (1 and 0 against 1 and -0 in the sign
  // bit): the words are folded down and multiplied up, and the slot taken from the top byte.
  static size_t RecentSlot(const std::array<uint64_t, 3>& bits) {
    uint64_t h =
        (bits[0] * 0x9E3779B97F4A7C15ull) ^ (bits[1] * 0xC2B2AE3D27D4EB4Full) ^ (bits[2] * 0x165667B19E3779F9ull);
    h ^= h >> 32;
    h *= 0x9E3779B97F4A7C15ull;
    static_assert(kRecent == 256);
    return static_cast<size_t>(h >> 56);
  }
  // The look-up through the cells; an exact match becomes the recent answer.
  RoseObject* Search(const double key[3], Recent& recent) const;

  double m_tolerance;
  double m_width;
  std::vector<Entry> m_entries;
  std::vector<Slot> m_slots;  // a power of two long, at most half of them used
  size_t m_cells = 0;
  mutable std::array<Recent, kRecent> m_recent{};
};
