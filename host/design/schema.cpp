/*
 * Keeps, for each element type number, the payload keys that type may carry, and answers questions
 * about keys, types and flags. The fixed key lists in ByType are built once into bitsets indexed
 * by key number, then into a vector indexed by type number for direct lookup. ElementKeyNumber
 * turns a key name into its index in kElementKeys through a hash table built on its first call.
 * Checkers registered with RegisterRecordChecker or RegisterElementKeyChecker are kept in two
 * process-wide vectors, in the order they were registered.
 */
#include <hsa/design/schema.h>

#include <array>
#include <bitset>
#include <map>
#include <set>
#include <cstdint>

namespace hsa::core {

namespace {
using KeySet = std::bitset<kElementKeyCount>;

// Payload keys by element type.
const std::map<int, std::vector<std::string>>& ByType() {
  static const std::map<int, std::vector<std::string>> m = {
      {2, {"name", "origin", "matrix"}},
      {3, {"vertices"}},
      {4, {"vertices"}},
      {6, {"vertices", "holes", "fill"}},
      {7, {"origin", "matrix"}},
      {11, {"vertices"}},
      {12, {}},
      {13, {"vertices"}},
      {14, {}},
      {15, {"centre", "axis1", "axis2", "rotation", "start", "sweep"}},
      {16, {"centre", "axis1", "axis2", "rotation", "start", "sweep"}},
      {17, {"text", "origin", "matrix", "size", "font", "justification"}},
      {18, {"profile", "extrude", "revolve"}},
      {19, {"profile", "extrude", "revolve"}},
      {21, {"vertices"}},
      {22, {"vertices"}},
      {23, {"base", "top", "baseRadius", "topRadius"}},
      {24,
       {"uOrder", "vOrder", "uClosed", "vClosed", "uPoles", "vPoles", "poles", "weights", "uKnots", "vKnots",
        "boundaries", "outerBoundaryActive"}},
      {27, {"order", "closed", "poles", "weights", "knots"}},
      {33, {"vertices"}},
      {35, {"name", "origin", "matrix", "scale"}},
      {36, {"vertices"}},
      {37, {}},
      {105, {"vertices", "faces"}},
      {106, {}},
  };
  return m;
}

// The payload keys of each element type, by key number.
const std::map<int, KeySet>& KeysByType() {
  static const std::map<int, KeySet> m = [] {
    std::map<int, KeySet> sets;
    for (const auto& [type, keys] : ByType()) {
      KeySet& s = sets[type];
      // Each listed key must be in kElementKeys: otherwise ElementKeyNumber answers
      // kElementKeyCount, and std::bitset::set throws std::out_of_range for that position.
      for (const auto& key : keys) s.set(ElementKeyNumber(key));
    }
    return sets;
  }();
  return m;
}

// The payload keys of each element type, by type number: asked for every element read.
struct TypeKeys {
  bool known = false;
  KeySet keys;
};
const std::vector<TypeKeys>& KeysByTypeNumber() {
  static const std::vector<TypeKeys> v = [] {
    // The map is ordered, so rbegin is the largest type number: 106 gives 107 entries. Type
    // numbers that are not listed stay known == false.
    std::vector<TypeKeys> t(static_cast<size_t>(ByType().rbegin()->first) + 1);
    for (const auto& [type, keys] : KeysByType()) t[static_cast<size_t>(type)] = {true, keys};
    return t;
  }();
  return v;
}
}  // namespace

const std::vector<std::string>& PayloadKeyOrder() {
  // Payload keys are the kElementKeys entries after kComponentsKey, in table order. Header keys
  // and the components key itself are left out.
  static const std::vector<std::string> order(std::begin(kElementKeys) + kComponentsKey + 1, std::end(kElementKeys));
  return order;
}

size_t ElementKeyNumber(std::string_view key) {
  // Asked for every key of every element read: an open-addressed table of the few fixed keys, on a
  // hash of a key's length and three of its characters (no key is more than one step from its slot).
  constexpr size_t kSlots = 256;
  // Key numbers are stored as uint8_t, so 0xFF marks an empty slot. A key number must stay below
  // it.
  constexpr uint8_t kFree = 0xFF;
  auto slot = [](std::string_view k) {
    // For example, "ab" gives 2*3 + 97*7 + 98*11 + 98*7 = 2449, and 2449 % 256 = 145. An empty key
    // maps to slot 0.
    return k.empty() ? 0
                     : (k.size() * 3 + static_cast<unsigned char>(k.front()) * 7 +
                        static_cast<unsigned char>(k[k.size() / 2]) * 11 + static_cast<unsigned char>(k.back()) * 7) %
                           kSlots;
  };
  static const auto table = [&] {
    std::array<uint8_t, kSlots> t;
    t.fill(kFree);
    for (size_t k = 0; k < kElementKeyCount; ++k) {
      size_t s = slot(kElementKeys[k]);
      while (t[s] != kFree) s = (s + 1) % kSlots;
      t[s] = static_cast<uint8_t>(k);
    }
    return t;
  }();
  for (size_t s = slot(key);; s = (s + 1) % kSlots) {
    // A free slot ends the probe, and kElementKeyCount means "no such key". The loop always ends
    // because there are fewer keys than slots.
    if (table[s] == kFree) return kElementKeyCount;
    // The string compare is needed because different keys can share a starting slot.
    if (kElementKeys[table[s]] == key) return table[s];
  }
}

bool IsElementType(int type) {
  const auto& t = KeysByTypeNumber();
  // Negative numbers, numbers past the table, and gaps between listed types all answer false.
  return type >= 0 && static_cast<size_t>(type) < t.size() && t[static_cast<size_t>(type)].known;
}

bool IsPayloadKey(size_t key) {
  static const KeySet all = [] {
    KeySet s;
    // This is the union of every type's keys, built once.
    for (const auto& [type, keys] : KeysByType()) s |= keys;
    return s;
  }();
  return key < kElementKeyCount && all.test(key);
}

bool PayloadKeyAllowed(int type, size_t key) {
  if (!IsElementType(type) || key >= kElementKeyCount) return false;
  // Type 2 alone also accepts the components key, which is not in its payload list.
  return (type == 2 && key == kComponentsKey) || KeysByTypeNumber()[static_cast<size_t>(type)].keys.test(key);
}

bool IsElementFlag(const std::string& flag) {
  static const std::set<std::string> flags = {"featureSolid", "smart",        "girderly", "groupedHole",
                                              "embeddedBrep", "modelerSolid", "extended", "shapeWithHoles"};
  // The match is exact and case-sensitive.
  return flags.count(flag) != 0;
}

std::vector<RecordChecker>& RecordCheckers() {
  // Created on first call; each registration is appended, so checkers run in registration order.
  static std::vector<RecordChecker> v;
  return v;
}

void RegisterRecordChecker(std::string key,
                           std::function<bool(const ojson& record, JsonPath& where, std::string& message)> check) {
  RecordCheckers().push_back({std::move(key), std::move(check)});
}

std::vector<RecordChecker>& ElementKeyCheckers() {
  static std::vector<RecordChecker> v;
  return v;
}

void RegisterElementKeyChecker(std::string key,
                               std::function<bool(const ojson& value, JsonPath& where, std::string& message)> check) {
  ElementKeyCheckers().push_back({std::move(key), std::move(check)});
}

}  // namespace hsa::core
