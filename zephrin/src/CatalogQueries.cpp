/*
 * Answers two questions of the host's catalog store. TypeHasPath walks each definition of a
 * catalog type, finds and walks the items of that definition's schema, and passes one PathSearch
 * through both callbacks; a callback returns HSA_ERROR to end a walk once the path is matched.
 * Catalog caching stays off for the whole search through a scope guard.
 */
#include "CatalogQueries.h"

#include <hsa/datagroups/catalog.h>
#include <hsa/port/textutil.h>
#include <hsa/xml/dom.h>

#include <cwctype>

namespace Corvane::IFC::CatalogQueries {

namespace {

struct PathSearch {
  const std::wstring& path;
  bool found = false;
};

StatusInt OnSchemaItem(XmlSchemaItemP, const wchar_t* xpath, void* data) {
  auto& search = *static_cast<PathSearch*>(data);
  if (xpath && pw::EqualNoCase(xpath, search.path)) {
    search.found = true;
    return HSA_ERROR;  // stops the walk
  }
  return HSA_SUCCESS;
}

StatusInt OnDefinition(XmlDomNodeP definition, void* data) {
  auto& search = *static_cast<PathSearch*>(data);
  // A later definition met after a match returns at once, before any schema is looked up.
  if (search.found) return HSA_ERROR;
  wchar_t name[64] = {};
  if (hsaXMLDomElement_getAttribute(definition, L"definition", name, 64) != HSA_SUCCESS || name[0] == L'\0')
    return HSA_SUCCESS;
  wchar_t schemaFile[256] = {};
  if (quillstore_findSchemaFile(name, schemaFile, 256) != HSA_SUCCESS) return HSA_ERROR;
  XmlSchemaCacheP cache = nullptr;
  if (quillstore_getSchemaCacheRef(schemaFile, &cache) == HSA_SUCCESS && cache)
    quillstore_iterateSchemaItemBySchemaCache(cache, OnSchemaItem, &search);
  return search.found ? HSA_ERROR : HSA_SUCCESS;
}

// Catalog caching is switched off for the walk and restored after it, whatever the walk does.
class CachingOff {
 public:
  CachingOff() : m_was(quillstore_isEnabledCatalogCaching()) { quillstore_enableCatalogCaching(false); }
  ~CachingOff() { quillstore_enableCatalogCaching(m_was); }
  CachingOff(const CachingOff&) = delete;
  CachingOff& operator=(const CachingOff&) = delete;

 private:
  bool m_was;
};

}  // namespace

bool TypeHasPath(const wchar_t* catalogType, const std::wstring& path) {
  if (!catalogType) return false;
  CachingOff caching;
  PathSearch search{path};
  quillstore_iterateCatalogTypeDefinitionsByName(catalogType, OnDefinition, &search);
  // Custom definitions are searched only when no ordinary definition held the path.
  if (!search.found) quillstore_iterateCustomCatalogTypeDefinitionsByName(catalogType, OnDefinition, &search);
  return search.found;
}

bool DisplayName(const std::wstring& path, std::wstring& out) {
  wchar_t name[1024] = {};
  // Paths whose display name needs more than 1023 characters depend on how the conversion call
  // handles a short buffer.
  if (quillstore_convertXPathToDisplayName(name, 1024, path.c_str()) != HSA_SUCCESS) return false;
  out = name;
  return true;
}

}  // namespace Corvane::IFC::CatalogQueries
