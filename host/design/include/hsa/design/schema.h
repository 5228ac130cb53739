#pragma once
// Keys of the design format: which keys an element may hold, and their canonical order.
#include <functional>
#include <string>
#include <vector>

#include <hsa/core/internal/state.h>
#include <hsa/design/locate.h>

namespace hsa::core {

inline constexpr const char* kFrameworkRecords[] = {"form",  "compoundForm", "frame",   "space",
                                                    "stair", "roof",         "adfCell", "curtainWall"};

bool IsElementType(int type);
bool IsElementKey(const std::string& key);  // any key an element may hold
bool IsHeaderKey(const std::string& key);   // kept in the fixed header, not the payload
bool IsPayloadKey(const std::string& key);  // type-specific payload keys
bool PayloadKeyAllowed(int type, const std::string& key);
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
