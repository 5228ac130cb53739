#pragma once
// The property exporters over host data groups: a catalog collection of
// catalog instances (catalog type and item), whose properties fall into
// groups, one catalog definition each. Each group becomes an IfcPropertySet
// or an IfcElementQuantity, properties of the classification value type
// become classification references, and the mapping tables and the script
// read property values by their data-group paths. The subclasses differ in
// where the collection comes from and which value text a property yields:
// the element's own values, a catalog item's defaults, or, for a type object,
// the element's values of the properties that tell types apart and the
// catalog's defaults of all others.

#include <map>
#include <memory>
#include <set>
#include <string>

#include <hsa/port/wstring.h>
#include <velmora/export/ExportProps.h>

namespace Corvane::Building::Elements {
class BuildingEditElemHandle;
}
namespace Corvane::Building::CatalogCollection {
class CCatalogCollection;
}
namespace Corvane::Building::CatalogInstance {
class CCatalogInstanceT;
struct CatalogProperty;
}  // namespace Corvane::Building::CatalogInstance

class CExportPropsDG : public CExportProps {
 public:
  using Collection = Corvane::Building::CatalogCollection::CCatalogCollection;
  using Instance = Corvane::Building::CatalogInstance::CCatalogInstanceT;
  using Property = Corvane::Building::CatalogInstance::CatalogProperty;
  using Element = Corvane::Building::Elements::BuildingEditElemHandle;

  ~CExportPropsDG() override;

  // The mapped property sets and the script, then the data groups, then the
  // classifications.
  void Export(RoseObject* object, const CExportProps* typeProperties) override;
  // The property of that data-group path in the first instance that has it,
  // as a typed value (lengths, areas and volumes in project units); false
  // without it and once detached.
  bool GetValue(const wchar_t* path, CMapValue& value) override;
  // The type of the instances up to the first that has an item, and that
  // item; a non-empty override replaces either.
  void GetCatalogTypeAndItem(const wchar_t*& type, const wchar_t*& item) override;
  const Corvane::PlxPlatform::ElementHandle* GetElement() override;
  // The text of one property's value, or null; valid until the next call.
  virtual const wchar_t* GetPropertyValueText(const Instance& instance, const Property& property) = 0;

  // The item code recorded for a classification system; null when none.
  const wchar_t* FindClassification(const wchar_t* systemName) const;
  void SetCatalogTypeOverride(const wchar_t* type) { m_typeOverride = type ? type : L""; }
  void SetCatalogItemOverride(const wchar_t* item) { m_itemOverride = item ? item : L""; }

  // A quantity unless the set is a "Pset_" set: every property of a
  // "BaseQuantities" set, elsewhere lengths, areas and volumes.
  static bool IsQuantity(const wchar_t* setName, const Property& property);
  // The property's path without its set name (compared ignoring case) or,
  // without a set name, without its first step; then without one "/" and one "@"
  // (the rest of the path's text).
  static const wchar_t* GetPropertyName(const Property& property, const wchar_t* setName);

 protected:
  CExportPropsDG(Collection* collection, Element* element);

  void ExportDataGroups();
  void ExportClassifications();
  void CollectClassifications();

  Collection* m_collection;
  Element* m_element;

 private:
  void ExportProperty(const wchar_t* setName, RoseDomain* cls, const Instance& instance, const Property& property);

  WString m_typeOverride;
  WString m_itemOverride;
  std::map<WString, WString> m_classifications;
};

// The data groups of a host element; element exporters ask for the computed
// properties to be brought up to date first.
class CExportPropsDGofElem : public CExportPropsDG {
 public:
  CExportPropsDGofElem(Element* element, bool update);
  const wchar_t* GetPropertyValueText(const Instance& instance, const Property& property) override;
};

// The defaults of one catalog item of the "USER" catalogs (named groups,
// systems, zones); no element.
class CExportPropsDGofCatItem : public CExportPropsDG {
 public:
  CExportPropsDGofCatItem(const wchar_t* catalogType, const wchar_t* catalogItem);
  ~CExportPropsDGofCatItem() override;
  const wchar_t* GetPropertyValueText(const Instance& instance, const Property& property) override;

  // Whether the catalogs hold that item of that type.
  static bool CatalogItemExists(const wchar_t* catalogType, const wchar_t* catalogItem);

 private:
  std::unique_ptr<Collection> m_ownCollection;
  WString m_text;
};

// The properties of a type object from an occurrence's data groups: the
// element's values of the type-key paths (the properties that distinguish
// one type from another), the catalog's defaults of all others. Detached
// after its export, it keeps only what it recorded, which the occurrences
// compare against.
class CExportPropsDGofElemType : public CExportPropsDG {
 public:
  // The key paths are the writer's (not owned; null for none).
  CExportPropsDGofElemType(const std::set<std::wstring>* typeKeyPaths, Element* element, Collection* collection);
  const wchar_t* GetPropertyValueText(const Instance& instance, const Property& property) override;
  // Forgets the key paths, the collection and the element.
  void Detach();

 private:
  const std::set<std::wstring>* m_typeKeyPaths;
  WString m_text;
};
