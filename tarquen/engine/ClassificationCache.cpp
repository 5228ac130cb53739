/*
 * Finds, per catalog type, the classification systems its definitions hold, by walking the
 * standard definitions and then the custom ones. Each definition's schema items are checked by
 * data type, and each classification item records where its value lives. The type's map is created
 * before the walk, so a type whose walk finds nothing is still answered from the cache later.
 */
#include "engine/ClassificationCache.h"

#include <hsa/datagroups/catalog.h>

#include "engine/DataGroupExport.h"

namespace {

constexpr size_t kSystemChars = 255;

struct Walk {
  ClassificationCache::Items* items;
  DataGroupDefinition definition;
};

StatusInt OnSchemaItem(XmlSchemaItemP, const wchar_t* xpath, void* data) {
  auto* walk = static_cast<Walk*>(data);
  XmlSchemaP schema = nullptr;
  XmlSchemaItemP item = nullptr;
  WString dataType;
  // The item passed in is not used: it is looked up again by xpath in the definition's schema, and
  // only items of data type bClassificationType go on.
  if (!xpath || hsaXMLSchemaCache_getSchema(walk->definition.cache, &schema) != HSA_SUCCESS ||
      hsaXMLSchemaCache_getSchemaItemByXPath(schema, xpath, &item) != HSA_SUCCESS ||
      hsaXMLSchemaItem_getDataTypeName(item, &dataType) != HSA_SUCCESS || dataType != L"bClassificationType")
    return HSA_SUCCESS;
  // Zero-filled with room for the terminator, so a lookup that writes nothing leaves an empty
  // name, which is skipped.
  wchar_t system[kSystemChars + 1] = {};
  quillstore_getClassificationType(walk->definition.name.c_str(), xpath, system, kSystemChars + 1);
  // Systems named "IFC..." are the schema's own, not a classification to export.
  if (!system[0] || std::wstring_view(system).starts_with(L"IFC")) return HSA_SUCCESS;
  (*walk->items)[system] = {walk->definition.displayName, DataGroup_displayName(xpath)};
  return HSA_SUCCESS;
}

StatusInt OnDefinition(XmlDomNodeP node, void* data) {
  auto* walk = static_cast<Walk*>(data);
  if (DataGroupDefinition_read(node, walk->definition))
    quillstore_iterateSchemaItemBySchemaCache(walk->definition.cache, OnSchemaItem, walk);
  return HSA_SUCCESS;
}

}  // namespace

ClassificationCache::Items* ClassificationCache::GetClassificationItems(const wchar_t* catalogType) {
  if (!catalogType) return nullptr;
  auto [entry, added] = m_types.try_emplace(catalogType);
  if (added) {
    Walk walk{&entry->second, {}};
    quillstore_iterateCatalogTypeDefinitionsByName(catalogType, OnDefinition, &walk);
    // Custom definitions come after the standard ones, and the map keeps the last write, so a
    // system found in both gets the custom definition's location.
    quillstore_iterateCustomCatalogTypeDefinitionsByName(catalogType, OnDefinition, &walk);
  }
  return &entry->second;
}
