// Per catalog type of the data-group catalog, the classification systems its
// definitions hold and where the value of each lives; each type is walked once
// per model.
#pragma once

#include <map>
#include <string>

class ClassificationCache {
 public:
  struct Location {
    std::wstring propertySet, property;  // display names of the definition and of the item
  };
  // By classification-system name.
  using Items = std::map<std::wstring, Location>;

  ClassificationCache() = default;
  ClassificationCache(const ClassificationCache&) = delete;
  ClassificationCache& operator=(const ClassificationCache&) = delete;

  // The systems of the type, walked on the first request ("IFC..." systems
  // left out); null for a null type.
  Items* GetClassificationItems(const wchar_t* catalogType);

 private:
  std::map<std::wstring, Items> m_types;
};
