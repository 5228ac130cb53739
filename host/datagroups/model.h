#pragma once
// Module-private model of the catalog, shared by the catalog, instance-data and classification code.
#include <hsa/datagroups/catalog.h>

#include <hsa/core/internal/state.h>
#include <hsa/design/schema.h>
#include <hsa/port/textmap.h>

#include <map>
#include <unordered_map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct HsaXmlSchemaItem {
  std::wstring xpath, name, dataType, displayName, classificationSystem;
  std::wstring lowerXPath;
  int itemType = HSA_XML_ITEM_ATTRIBUTE;
  int minLength = -1, maxLength = -1;
  std::wstring definition;
};

struct HsaXmlSchemaCache {
  std::wstring definition, displayName, schema;
  std::vector<std::unique_ptr<HsaXmlSchemaItem>> items;
};

namespace hsa::datagroups {

struct CatalogItem {
  std::wstring name;
  XmlDomNodeP node = nullptr;
  std::vector<std::pair<std::wstring, std::wstring>> values;  // xpath -> text, as written
};

struct TypeDefinition {
  std::wstring name;
  XmlDomNodeP node = nullptr;
  bool custom = false;
};

struct CatalogType {
  std::wstring name;
  XmlDomNodeP node = nullptr;
  std::vector<CatalogItem> items;
  std::vector<TypeDefinition> definitions;
};

struct Catalog {
  std::vector<CatalogType> types;
  std::vector<std::unique_ptr<HsaXmlSchemaCache>> definitions;  // catalog order
  XmlDomP dom = nullptr;                                        // the nodes handed to callbacks
  // XPaths (of schema items and definitions) with their display names, catalog order.
  std::vector<std::pair<std::wstring, std::wstring>> xpaths;
  std::vector<XmlDomNodeP> xpathNodes;
  std::map<std::wstring, size_t> xpathIndex, xpathIndexLower;
  // Searched by a view of the name: every element's data groups ask by the text they hold.
  pw::WTextMap<size_t> typeIndex, definitionIndex;
  ~Catalog();

  const CatalogType* FindType(std::wstring_view name) const;
  const HsaXmlSchemaCache* FindDefinition(std::wstring_view name) const;
  // The schema item of an XPath (case ignored) among the definitions of a type (null = all).
  const HsaXmlSchemaItem* FindItem(const std::wstring& xpath, const CatalogType* type = nullptr) const;
};

// The current catalog (rebuilt when the design, its catalog section or the catalog files change).
const Catalog& TheCatalog();

// Checks a "catalog" section; false with the path inside it and a message.
bool CheckCatalog(const hsa::core::ojson& section, hsa::core::JsonPath& where, std::string& message);

std::wstring Lower(std::wstring s);

}  // namespace hsa::datagroups
