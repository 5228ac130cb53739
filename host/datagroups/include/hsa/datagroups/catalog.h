#pragma once
// The data-group catalog: catalog types with their items and definitions, the schema items of
// each definition, display names and catalog values. The catalog is the design file's "catalog"
// section plus the catalog files named by HSA_DATAGROUP_CATALOGS (";"-separated JSON files of the
// same form; the design's entries win on equal names). Nodes handed to callbacks are elements of
// one host XML document (hsa/xml/dom.h): "CatalogType" / "CatalogItem" with "name",
// "Definition" with "definition", "XPath" with "name"; they stay valid until the catalog changes.
#include <hsa/core/status.h>
#include <hsa/port/wstring.h>
#include <hsa/xml/dom.h>

struct HsaXmlSchemaCache;
struct HsaXmlSchemaItem;
using XmlSchemaCacheP = HsaXmlSchemaCache*;
using XmlSchemaP = HsaXmlSchemaCache*;  // a cache holds exactly one schema
using XmlSchemaItemP = HsaXmlSchemaItem*;

// Configuration variable naming extra catalog files.
inline constexpr const wchar_t* HSA_CFG_DATAGROUP_CATALOGS = L"HSA_DATAGROUP_CATALOGS";

// Walks stop when the callback answers HSA_ERROR; the walk itself then still answers 0.
using QuillstoreNodeFunc = StatusInt (*)(XmlDomNodeP node, void* data);
using QuillstoreSchemaItemFunc = StatusInt (*)(XmlSchemaItemP item, const wchar_t* xpath, void* data);

HSA_HOST_API bool quillstore_isEnabledCatalogCaching();
HSA_HOST_API void quillstore_enableCatalogCaching(bool enable);

HSA_HOST_API StatusInt quillstore_iterateAllCatalogTypes(QuillstoreNodeFunc callback, void* data);
// HSA_ERROR for an unknown type.
HSA_HOST_API StatusInt quillstore_iterateCatalogItemsByCatalogType(const wchar_t* type, QuillstoreNodeFunc callback,
                                                                   void* data);
HSA_HOST_API StatusInt quillstore_iterateCatalogTypeDefinitionsByName(const wchar_t* type, QuillstoreNodeFunc callback,
                                                                      void* data);
HSA_HOST_API StatusInt quillstore_iterateCustomCatalogTypeDefinitionsByName(const wchar_t* type,
                                                                            QuillstoreNodeFunc callback, void* data);
// The "CatalogItem" node; HSA_ERROR (*node null) when the type or item is unknown.
HSA_HOST_API StatusInt quillstore_findCatalogItemNode(const wchar_t* type, const wchar_t* item, XmlDomNodeP* node);
HSA_HOST_API void quillstore_freeNode(XmlDomNodeP* node);  // sets *node to null

// The definition's schema name + ".xsd" (no file is read); HSA_ERROR for an unknown definition.
HSA_HOST_API StatusInt quillstore_findSchemaFile(const wchar_t* definition, wchar_t* out, int size);
// The schema cache of a schema file (folders and ".xsd" ignored); HSA_ERROR when unknown.
HSA_HOST_API StatusInt quillstore_getSchemaCacheRef(const wchar_t* schemaFile, XmlSchemaCacheP* cache);
// Schema items in definition order.
HSA_HOST_API StatusInt quillstore_iterateSchemaItemBySchemaCache(XmlSchemaCacheP cache,
                                                                 QuillstoreSchemaItemFunc callback, void* data);

// Display name of a schema item's XPath or of a definition name; HSA_ERROR and empty when unknown.
HSA_HOST_API StatusInt quillstore_convertXPathToDisplayName(wchar_t* out, int size, const wchar_t* xpath);
// Nodes "XPath" (attribute "name" = the XPath) of every XPath with that display name, in
// catalog order; HSA_ERROR when there is none.
HSA_HOST_API StatusInt quillstore_iterateXPathsByDisplayName(const wchar_t* displayName, QuillstoreNodeFunc callback,
                                                             void* data);
// The classification system of a "bClassificationType" item (by XPath, or by the name of the
// item within the definition); HSA_ERROR when none.
HSA_HOST_API StatusInt quillstore_getClassificationType(const wchar_t* definition, const wchar_t* path, wchar_t* out,
                                                        int size);

HSA_HOST_API StatusInt hsaXMLSchemaCache_getSchema(XmlSchemaCacheP cache, XmlSchemaP* schema);
// XPaths compare without regard to case; HSA_ERROR (*item null) when absent.
HSA_HOST_API StatusInt hsaXMLSchemaCache_getSchemaItemByXPath(XmlSchemaP schema, const wchar_t* xpath,
                                                              XmlSchemaItemP* item);
HSA_HOST_API StatusInt hsaXMLSchemaItem_getName(XmlSchemaItemP item, WString* name);
HSA_HOST_API StatusInt hsaXMLSchemaItem_getXPath(XmlSchemaItemP item, WString* xpath);
HSA_HOST_API int hsaXMLSchemaItem_getItemType(XmlSchemaItemP item);  // 4097, 16387; 0 for null
HSA_HOST_API StatusInt hsaXMLSchemaItem_getDataTypeName(XmlSchemaItemP item, WString* name);
// -1 for a facet that is not set.
HSA_HOST_API StatusInt hsaXMLSchemaItem_getLengthFacets(XmlSchemaItemP item, int* minLength, int* maxLength);

namespace Corvane::Building::CatalogSchemaItem {

class HSA_HOST_API CCatalogSchemaItemT {
 public:
  // The value the catalog item gives the XPath (definition may be null: any definition of the
  // type); HSA_ERROR and empty when the item gives none.
  static StatusInt GetCatalogValue(const wchar_t* type, const wchar_t* item, const wchar_t* definition,
                                   const wchar_t* xpath, WString& value);
  // A catalog value as a default value: identity, except that a classification value
  // ("code|label") gives its code.
  static StatusInt CatalogValueToDefaultValue(const wchar_t* definition, const wchar_t* xpath,
                                              const wchar_t* catalogValue, WString& value);
};

}  // namespace Corvane::Building::CatalogSchemaItem
