#include "engine/PointCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Cells beyond this index gather every larger key (they are looked through
// one by one there); coordinates that far out do not occur in practice.
constexpr double kLastCell = 1152921504606846976.0;  // 2^60

// How far a quotient may stray from its exact value by rounding.
double Margin(double q) { return 1e-9 + std::fabs(q) * 1e-15; }

// Cells are this many tolerances wide: a key then needs a neighbour cell only
// when it lies within one tolerance of a cell's side, so most look-ups touch
// one cell instead of eight. Keys are sparse at this scale (points are
// host units apart, the tolerance a fraction of one), so cells stay small.
constexpr double kCellInTolerances = 32.0;

// The grid is moved by this part of a cell so that round numbers (zero, whole units, the unit
// vectors' components) lie inside cells instead of on their sides, where a look-up needs a
// neighbour in every component, eight cells for a point. Matches do not depend on where the
// cells lie.
constexpr double kCellOffset = 0.381966;

}  // namespace

size_t PointCache::CellHash(const Cell& c) {
  uint64_t h = 1469598103934665603ull;
  for (int64_t v : c) {
    h ^= static_cast<uint64_t>(v);
    h *= 1099511628211ull;
    h ^= h >> 29;
  }
  return static_cast<size_t>(h);
}

PointCache::PointCache(double tolerance) : m_tolerance(tolerance), m_width(kCellInTolerances * tolerance) {}

inline double PointCache::Quotient(double component) const { return component / m_width + kCellOffset; }

inline bool PointCache::CellOf(const double key[3], Cell& cell) const {
  for (int i = 0; i < 3; ++i) {
    const double q = Quotient(key[i]);
    if (!std::isfinite(q)) return false;
    cell[i] = static_cast<int64_t>(std::clamp(std::floor(q), -kLastCell, kLastCell));
  }
  return true;
}

inline void PointCache::Consider(const Entry& entry, const double key[3], double tolerance, const Entry*& best,
                                 double& bestDistance) {
  double distance = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double d = std::fabs(entry.key[i] - key[i]);
    if (!(d <= tolerance)) return;
    distance = std::max(distance, d);
  }
  // Entries lie in the order entered, so the address tells which came first.
  if (!best || distance < bestDistance || (distance == bestDistance && &entry < best)) {
    best = &entry;
    bestDistance = distance;
  }
}

RoseObject* PointCache::Search(const double key[3], Recent& recent) const {
  const Entry* best = nullptr;
  double bestDistance = 0.0;
  Cell cell;
  // A key that is not finite matches nothing, nor does any key in an empty cache.
  if (!CellOf(key, cell) || m_slots.empty()) return nullptr;
  // Per component the cells to look at: the own one, and a neighbour when the
  // key lies within a tolerance of that side (both when it lies in a last cell).
  constexpr double reach = 1.0 / kCellInTolerances;
  int64_t low[3], high[3];
  for (int i = 0; i < 3; ++i) {
    const double q = Quotient(key[i]);
    const double f = q - std::floor(q);
    const double margin = Margin(q);
    const bool clamped = std::fabs(static_cast<double>(cell[i])) >= kLastCell;
    low[i] = cell[i] - ((clamped || f < reach + margin) ? 1 : 0);
    high[i] = cell[i] + ((clamped || f > 1.0 - reach - margin) ? 1 : 0);
  }
  for (int64_t x = low[0]; x <= high[0]; ++x)
    for (int64_t y = low[1]; y <= high[1]; ++y)
      for (int64_t z = low[2]; z <= high[2]; ++z) {
        for (uint32_t e = m_slots[SlotOf(Cell{x, y, z})].last; e != kNone; e = m_entries[e].before)
          Consider(m_entries[e], key, m_tolerance, best, bestDistance);
      }
  if (best && bestDistance == 0.0) recent = Recent{Bits(key), best->instance};
  return best ? best->instance : nullptr;
}

void PointCache::Insert(const double key[3], RoseObject* instance) {
  Cell cell;
  // Keys that are not finite are never found again, so they are not kept.
  if (!instance || !CellOf(key, cell)) return;
  if ((m_cells + 1) * 2 > m_slots.size()) Grow();
  Slot& slot = m_slots[SlotOf(cell)];
  if (slot.last == kNone) {
    slot.cell = cell;
    ++m_cells;
  }
  m_entries.push_back(Entry{{key[0], key[1], key[2]}, instance, slot.last});
  slot.last = static_cast<uint32_t>(m_entries.size() - 1);
}

size_t PointCache::SlotOf(const Cell& cell) const {
  const size_t mask = m_slots.size() - 1;
  size_t i = CellHash(cell) & mask;
  while (m_slots[i].last != kNone && m_slots[i].cell != cell) i = (i + 1) & mask;
  return i;
}

void PointCache::Grow() {
  std::vector<Slot> old(std::max<size_t>(16, m_slots.size() * 2), Slot{{}, kNone});
  old.swap(m_slots);
  for (const Slot& slot : old)
    if (slot.last != kNone) m_slots[SlotOf(slot.cell)] = slot;
}

void PointCache::Clear() {
  m_entries.clear();
  std::fill(m_slots.begin(), m_slots.end(), Slot{{}, kNone});
  m_cells = 0;
  m_recent = {};
}
