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

size_t PointCache::CellHash::operator()(const Cell& c) const {
  uint64_t h = 1469598103934665603ull;
  for (int64_t v : c) {
    h ^= static_cast<uint64_t>(v);
    h *= 1099511628211ull;
    h ^= h >> 29;
  }
  return static_cast<size_t>(h);
}

// Keys of round numbers differ in their high bits only (1 and 0 against 1 and -0 in the sign
// bit): the words are folded down and multiplied up, and the slot taken from the top byte.
inline size_t PointCache::RecentSlot(const std::array<uint64_t, 3>& bits) {
  uint64_t h =
      (bits[0] * 0x9E3779B97F4A7C15ull) ^ (bits[1] * 0xC2B2AE3D27D4EB4Full) ^ (bits[2] * 0x165667B19E3779F9ull);
  h ^= h >> 32;
  h *= 0x9E3779B97F4A7C15ull;
  static_assert(kRecent == 256);
  return static_cast<size_t>(h >> 56);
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
  if (!best || distance < bestDistance || (distance == bestDistance && entry.order < best->order)) {
    best = &entry;
    bestDistance = distance;
  }
}

RoseObject* PointCache::Find(const double key[3]) const {
  std::array<uint64_t, 3> bits;
  std::memcpy(bits.data(), key, sizeof bits);
  Recent& recent = m_recent[RecentSlot(bits)];
  if (recent.instance && recent.bits == bits) return recent.instance;
  const Entry* best = nullptr;
  double bestDistance = 0.0;
  Cell cell;
  if (!CellOf(key, cell)) return nullptr;  // a key that is not finite matches nothing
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
        const auto it = m_cells.find(Cell{x, y, z});
        if (it == m_cells.end()) continue;
        for (const Entry& entry : it->second) Consider(entry, key, m_tolerance, best, bestDistance);
      }
  if (best && bestDistance == 0.0) recent = Recent{bits, best->instance};
  return best ? best->instance : nullptr;
}

void PointCache::Insert(const double key[3], RoseObject* instance) {
  Cell cell;
  // Keys that are not finite are never found again, so they are not kept.
  if (!instance || !CellOf(key, cell)) return;
  m_cells[cell].push_back(Entry{{key[0], key[1], key[2]}, instance, m_count++});
}

void PointCache::Clear() {
  m_cells.clear();
  m_count = 0;
  m_recent = {};
}
