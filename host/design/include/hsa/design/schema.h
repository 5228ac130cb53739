#pragma once
// Keys of the design format: which keys an element may hold, and their canonical order.
#include <cstddef>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <hsa/core/internal/state.h>
#include <hsa/design/locate.h>

namespace hsa::core {

inline constexpr const char* kFrameworkRecords[] = {"form",  "compoundForm", "frame",   "space",
                                                    "stair", "roof",         "adfCell", "curtainWall"};

// Every key an element may hold, numbered: the header keys, "components", then the keys that live in
// the payload in their canonical order. The loader finds an element's keys by number in one pass.
inline constexpr std::string_view kElementKeys[] = {"id",           "pos",
                                                    "type",         "level",
                                                    "colour",       "weight",
                                                    "style",        "graphic",
                                                    "hidden",       "class",
                                                    "graphicGroup", "components",
                                                    "handler",      "description",
                                                    "label",        "ids",
                                                    "part",         "dataGroups",
                                                    "xmlFragments", "extraData",
                                                    "propertySets", "flags",
                                                    "name",         "text",
                                                    "origin",       "matrix",
                                                    "scale",        "size",
                                                    "font",         "justification",
                                                    "centre",       "axis1",
                                                    "axis2",        "rotation",
                                                    "start",        "sweep",
                                                    "vertices",     "holes",
                                                    "fill",         "faces",
                                                    "profile",      "extrude",
                                                    "revolve",      "base",
                                                    "top",          "baseRadius",
                                                    "topRadius",    "order",
                                                    "closed",       "uOrder",
                                                    "vOrder",       "uClosed",
                                                    "vClosed",      "uPoles",
                                                    "vPoles",       "poles",
                                                    "weights",      "knots",
                                                    "uKnots",       "vKnots",
                                                    "boundaries",   "outerBoundaryActive",
                                                    "form",         "compoundForm",
                                                    "frame",        "space",
                                                    "stair",        "roof",
                                                    "adfCell",      "curtainWall",
                                                    "mechanical",   "stream"};
inline constexpr size_t kElementKeyCount = std::size(kElementKeys);
inline constexpr size_t kComponentsKey = 11;  // header keys before it, payload keys after it

constexpr size_t FindElementKey(std::string_view key) {
  for (size_t k = 0; k < kElementKeyCount; ++k)
    if (kElementKeys[k] == key) return k;
  return kElementKeyCount;
}
// A key's number where the key is written in the code (no such key does not compile).
consteval size_t ElementKey(std::string_view key) {
  if (FindElementKey(key) == kElementKeyCount) throw "not an element key";
  return FindElementKey(key);
}
// The number of an element key; kElementKeyCount for a key no element holds.
size_t ElementKeyNumber(std::string_view key);

bool IsElementType(int type);
bool IsPayloadKey(size_t key);  // type-specific payload keys
bool PayloadKeyAllowed(int type, size_t key);
bool IsElementFlag(const std::string& flag);
// Canonical order of the element keys that live in the payload.
const std::vector<std::string>& PayloadKeyOrder();

// Modules that own a framework record or a top-level section ("form", "spatial", ...) check it
// here; answer false with the path inside the record and a message.
struct RecordChecker {
  std::string key;
  std::function<bool(const ojson& record, JsonPath& where, std::string& message)> check;
};
std::vector<RecordChecker>& RecordCheckers();
void RegisterRecordChecker(std::string key,
                           std::function<bool(const ojson& record, JsonPath& where, std::string& message)> check);

// Modules that own an element key the core keeps without reading ("label", "ids", "part", "extraData",
// "propertySets", ...) check its value here, on every element and component that holds the key; same
// contract as a record checker (path inside the value, message).
std::vector<RecordChecker>& ElementKeyCheckers();
void RegisterElementKeyChecker(std::string key,
                               std::function<bool(const ojson& value, JsonPath& where, std::string& message)> check);

}  // namespace hsa::core
