/*
 * Fills a property list with default rows for one catalog type and item from the catalog store.
 * Collect starts nested store walks whose callbacks get this object through their data pointer:
 * OnType matches the type by name, OnItem matches the item, OnDefinition reads each standard and
 * custom definition of the type, and OnSchemaItem writes one row per schema xpath. The walk's
 * state lives in the members, which Collect sets before the walks and clears after them, so each
 * Collect call starts afresh.
 */
#include "engine/CatalogDefaults.h"

#include <vector>

#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

#include "engine/DataGroupListModel.h"
#include "engine/DataGroupExport.h"

using Corvane::Building::CatalogSchemaItem::CCatalogSchemaItemT;
using Corvane::IFC::CMessageOut;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;

namespace {

constexpr size_t kNameChars = 255;
constexpr size_t kDataTypeChars = 511;

}  // namespace

// Null arguments return before any member is touched; the members are set before the walk because
// every callback reads them through data.
void CatalogDefaultsCollector::Collect(ListModel* target, const wchar_t* catalogType, const wchar_t* catalogItem) {
  if (!target || !catalogType || !catalogItem) return;
  m_target = target;
  m_type = catalogType;
  m_item = catalogItem;
  m_found = false;
  // The warning depends on m_found, which only OnItem sets.
  quillstore_iterateAllCatalogTypes(OnType, this);
  // An empty item matches none and is not reported.
  if (!m_found && !m_item.empty() && m_report)
    CMessageOut::Show(Priority::Warning, MSG_CATALOG_ITEM_NOT_FOUND, m_item, m_type);
  // Cleared so that nothing from this call carries into the next one.
  m_target = nullptr;
  m_type.clear();
  m_item.clear();
  m_found = false;
}

StatusInt CatalogDefaultsCollector::OnType(XmlDomNodeP node, void* data) {
  auto* self = static_cast<CatalogDefaultsCollector*>(data);
  // The name read is limited to kNameChars, then compared exactly with the type; on a match, that
  // type's items are walked.
  if (DataGroupNode_attribute(node, L"name", kNameChars) == self->m_type)
    quillstore_iterateCatalogItemsByCatalogType(self->m_type.c_str(), OnItem, self);
  return HSA_SUCCESS;
}

StatusInt CatalogDefaultsCollector::OnItem(XmlDomNodeP node, void* data) {
  auto* self = static_cast<CatalogDefaultsCollector*>(data);
  if (DataGroupNode_attribute(node, L"name", kNameChars) != self->m_item) return HSA_SUCCESS;
  self->m_found = true;
  // Standard and custom definitions are both walked, so rows from both land in the same target.
  quillstore_iterateCatalogTypeDefinitionsByName(self->m_type.c_str(), OnDefinition, self);
  quillstore_iterateCustomCatalogTypeDefinitionsByName(self->m_type.c_str(), OnDefinition, self);
  return HSA_SUCCESS;
}

StatusInt CatalogDefaultsCollector::OnDefinition(XmlDomNodeP node, void* data) {
  auto* self = static_cast<CatalogDefaultsCollector*>(data);
  DataGroupDefinition definition;
  if (!DataGroupDefinition_read(node, definition)) return HSA_SUCCESS;
  self->m_definition = definition.name;
  self->m_definitionDisplay = definition.displayName;
  // m_cache is held only for the schema walk, since OnSchemaItem fetches its schema through it.
  self->m_cache = definition.cache;
  quillstore_iterateSchemaItemBySchemaCache(self->m_cache, OnSchemaItem, self);
  self->m_cache = nullptr;
  return HSA_SUCCESS;
}

StatusInt CatalogDefaultsCollector::OnSchemaItem(XmlSchemaItemP, const wchar_t* xpath, void* data) {
  auto* self = static_cast<CatalogDefaultsCollector*>(data);
  if (!xpath) return HSA_SUCCESS;
  const std::wstring name = DataGroup_displayName(xpath);
  XmlSchemaP schema = nullptr;
  XmlSchemaItemP item = nullptr;
  if (hsaXMLSchemaCache_getSchema(self->m_cache, &schema) != HSA_SUCCESS ||
      hsaXMLSchemaCache_getSchemaItemByXPath(schema, xpath, &item) != HSA_SUCCESS || !item)
    return HSA_SUCCESS;
  WString dataType;
  hsaXMLSchemaItem_getDataTypeName(item, &dataType);
  // The data type name is cut to at most 511 characters.
  if (dataType.size() > kDataTypeChars) dataType.resize(kDataTypeChars);
  WString catalogValue, value;
  CCatalogSchemaItemT::GetCatalogValue(self->m_type.c_str(), self->m_item.c_str(), self->m_definition.c_str(), xpath,
                                       catalogValue);
  // An empty catalog value leaves value empty, and the row is still written, with an empty value.
  if (!catalogValue.empty())
    CCatalogSchemaItemT::CatalogValueToDefaultValue(self->m_definition.c_str(), xpath, catalogValue.c_str(), value);
  DataGroupListModel_setProperty(self->m_target, value.c_str(), self->m_scale, dataType.c_str(), self->m_type.c_str(),
                                 self->m_item.c_str(), name.c_str(), self->m_definitionDisplay.c_str(), L"", xpath);
  return HSA_SUCCESS;
}
