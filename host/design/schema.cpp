#include <hsa/design/schema.h>

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>

namespace hsa::core {

namespace {
// Asked for every key of every element read: hashed.
const std::unordered_set<std::string> kHeader = {"id",    "pos",     "type",   "level", "colour",      "weight",
                                                 "style", "graphic", "hidden", "class", "graphicGroup"};
const std::vector<std::string> kCommon = {"handler",    "description",  "label",     "ids",          "part",
                                          "dataGroups", "xmlFragments", "extraData", "propertySets", "flags"};
const std::vector<std::string> kTail = {"form", "compoundForm", "frame",       "space",      "stair",
                                        "roof", "adfCell",      "curtainWall", "mechanical", "stream"};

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
}  // namespace

const std::vector<std::string>& PayloadKeyOrder() {
  static const std::vector<std::string> order = [] {
    std::vector<std::string> v = kCommon;
    const std::vector<std::string> payload = {
        "name",      "text",  "origin",  "matrix",   "scale",   "size",    "font",       "justification",
        "centre",    "axis1", "axis2",   "rotation", "start",   "sweep",   "vertices",   "holes",
        "fill",      "faces", "profile", "extrude",  "revolve", "base",    "top",        "baseRadius",
        "topRadius", "order", "closed",  "uOrder",   "vOrder",  "uClosed", "vClosed",    "uPoles",
        "vPoles",    "poles", "weights", "knots",    "uKnots",  "vKnots",  "boundaries", "outerBoundaryActive"};
    v.insert(v.end(), payload.begin(), payload.end());
    v.insert(v.end(), kTail.begin(), kTail.end());
    return v;
  }();
  return order;
}

bool IsElementType(int type) { return ByType().count(type) != 0; }

bool IsHeaderKey(const std::string& key) { return kHeader.count(key) != 0; }

bool IsPayloadKey(const std::string& key) {
  static const std::unordered_set<std::string> all = [] {
    std::unordered_set<std::string> s;
    for (const auto& [t, keys] : ByType()) s.insert(keys.begin(), keys.end());
    return s;
  }();
  return all.count(key) != 0;
}

bool PayloadKeyAllowed(int type, const std::string& key) {
  auto it = ByType().find(type);
  if (it == ByType().end()) return false;
  if (type == 2 && (key == "components")) return true;
  return std::find(it->second.begin(), it->second.end(), key) != it->second.end();
}

bool IsElementKey(const std::string& key) {
  static const std::unordered_set<std::string> all = [] {
    std::unordered_set<std::string> s(kHeader.begin(), kHeader.end());
    s.insert("components");
    s.insert(PayloadKeyOrder().begin(), PayloadKeyOrder().end());
    return s;
  }();
  return all.count(key) != 0;
}

bool IsElementFlag(const std::string& flag) {
  static const std::set<std::string> flags = {"featureSolid", "smart",        "girderly", "groupedHole",
                                              "embeddedBrep", "modelerSolid", "extended", "shapeWithHoles"};
  return flags.count(flag) != 0;
}

std::vector<RecordChecker>& RecordCheckers() {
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
