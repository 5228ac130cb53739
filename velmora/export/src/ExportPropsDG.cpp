/*
 * Exports the data-group catalog instances of an element, a catalog item or an element type as
 * property sets, element quantities and classifications. Export runs the base mapped sets, then
 * one set per catalog definition, then the classifications, so mapped values take each pair first.
 * The subclasses differ only in where a property's text comes from: the element's own value, the
 * catalog default, or the element's value for type key paths and the default for the rest.
 */
#include <velmora/export/ExportPropsDG.h>

#include <algorithm>
#include <vector>

#include <hsa/datagroups/catalog.h>
#include <hsa/datagroups/instance.h>
#include <hsa/port/crt.h>
#include <hsa/port/textutil.h>
#include <ifc4/IfcElementQuantity.h>
#include <ifc4/IfcPropertySet.h>
#include <velmora/export/ClassificationExport.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportOptions.h>

namespace {

using Corvane::Building::CatalogSchemaItem::CCatalogSchemaItemT;
using Corvane::Building::Internal::IPropertyInstanceUpdateStrategy;

// Size of the buffer that receives a classification system name.
constexpr int kSystemNameSize = 256;

// The catalog's default of a property: the catalog value as a default value.
const wchar_t* CatalogDefault(const CExportPropsDG::Instance& instance, const CExportPropsDG::Property& property,
                              WString& text) {
  WString value;
  text.clear();
  // A failed lookup or an empty catalog value leaves text empty. The result points into text, so
  // it is valid only while the caller's buffer stays unchanged.
  if (CCatalogSchemaItemT::GetCatalogValue(instance.GetCatalogType().c_str(), instance.GetCatalogItem().c_str(),
                                           property.definition.c_str(), property.path.c_str(), value) != 0 ||
      value.empty())
    return text.c_str();
  CCatalogSchemaItemT::CatalogValueToDefaultValue(property.definition.c_str(), property.path.c_str(), value.c_str(),
                                                  text);
  return text.c_str();
}

}  // namespace

CExportPropsDG::CExportPropsDG(Collection* collection, Element* element)
    : m_collection(collection), m_element(element) {}

CExportPropsDG::~CExportPropsDG() = default;

void CExportPropsDG::Export(RoseObject* object, const CExportProps* typeProperties) {
  CExportProps::Export(object, typeProperties);
  ExportDataGroups();
  ExportClassifications();
}

const Corvane::PlxPlatform::ElementHandle* CExportPropsDG::GetElement() { return m_element; }

// The first instance that has a schema item at path gives the value, typed by that item's value
// type.
bool CExportPropsDG::GetValue(const wchar_t* path, CMapValue& value) {
  value.SetUndefined();
  if (!m_collection) return false;
  for (const Instance& instance : m_collection->GetInstances())
    if (const Property* property = instance.FindCatalogSchemaItem(path)) {
      value.SetFromTypedText(GetPropertyValueText(instance, *property), property->valueType.c_str());
      return true;
    }
  return false;
}

// The type is taken from each instance in turn until one has a non-empty item, which ends the
// search. For instances with items '' and 'X', both type and item come from the second. With no
// item found, item stays null. Non-empty overrides replace either one.
void CExportPropsDG::GetCatalogTypeAndItem(const wchar_t*& type, const wchar_t*& item) {
  type = nullptr;
  item = nullptr;
  if (m_collection)
    for (const Instance& instance : m_collection->GetInstances()) {
      type = instance.GetCatalogType().c_str();
      if (!instance.GetCatalogItem().empty()) {
        item = instance.GetCatalogItem().c_str();
        break;
      }
    }
  if (!m_typeOverride.empty()) type = m_typeOverride.c_str();
  if (!m_itemOverride.empty()) item = m_itemOverride.c_str();
}

const wchar_t* CExportPropsDG::FindClassification(const wchar_t* systemName) const {
  const auto found = m_classifications.find(systemName ? systemName : L"");
  return found == m_classifications.end() ? nullptr : found->second.c_str();
}

// 'Pset_' sets never count as quantities and 'BaseQuantities' sets always do; elsewhere only
// properties of a working, area or volume unit type count.
bool CExportPropsDG::IsQuantity(const wchar_t* setName, const Property& property) {
  const wchar_t* set = setName ? setName : L"";
  if (pw::StartsWithNoCase(set, L"Pset_")) return false;
  if (pw::StartsWithNoCase(set, L"BaseQuantities")) return true;
  const wchar_t* word = property.valueType.c_str();
  return _wcsicmp(word, L"bWorkingUnitsType") == 0 || _wcsicmp(word, L"bAreaUnitsType") == 0 ||
         _wcsicmp(word, L"bVolumeUnitsType") == 0;
}

// Strips the set name from the start of the path, ignoring case, or everything before the first
// '/' when no set is named. It then strips one '/' and one '@'. So 'Pset_A/@Width' with set
// 'Pset_A' gives 'Width', while a path not starting with the set name keeps its text.
const wchar_t* CExportPropsDG::GetPropertyName(const Property& property, const wchar_t* setName) {
  const WString& path = property.path;
  size_t at = 0;
  if (setName && *setName) {
    const size_t length = wcslen(setName);
    if (_wcsnicmp(path.c_str(), setName, length) == 0) at = length;
  } else {
    at = path.find(L'/');
    if (at == WString::npos) at = 0;
  }
  if (at < path.size() && path[at] == L'/') ++at;
  if (at < path.size() && path[at] == L'@') ++at;
  return path.c_str() + at;
}

void CExportPropsDG::ExportDataGroups() {
  if (!m_collection) return;
  CExportContext* context = CExportContext::GetCurrent();
  const CExportOptions* options = context ? context->Options() : nullptr;
  for (const Instance& instance : m_collection->GetInstances()) {
    // A set per catalog definition, in the order the definitions first appear, with its
    // properties in their order.
    const auto& properties = instance.GetProperties();
    for (auto first = properties.begin(); first != properties.end(); ++first) {
      const WString& definition = first->definition;
      const auto ofSet = [&definition](const Property& property) { return property.definition == definition; };
      if (std::any_of(properties.begin(), first, ofSet)) continue;
      const wchar_t* setName = definition.c_str();
      if (options && !options->IsPropertySetAllowed(setName, IfcObject())) continue;
      // A set becomes an element quantity only if every one of its properties is a quantity; one
      // text property makes it a property set.
      bool quantities = true;
      for (auto property = first; property != properties.end(); ++property)
        if (ofSet(*property)) quantities = quantities && IsQuantity(setName, *property);
      RoseDomain* cls = quantities ? ifc4::IfcElementQuantity::Domain() : ifc4::IfcPropertySet::Domain();
      if (options && !options->IsClassAllowed(cls)) continue;
      for (auto property = first; property != properties.end(); ++property)
        if (ofSet(*property)) ExportProperty(setName, cls, instance, *property);
    }
  }
}

void CExportPropsDG::ExportProperty(const wchar_t* setName, RoseDomain* cls, const Instance& instance,
                                    const Property& property) {
  const wchar_t* text = GetPropertyValueText(instance, property);
  // Empty text exports nothing.
  if (!text || !*text) return;
  // The value list is borrowed for this call and holds the one typed value.
  const CMapValueListLoan loan;
  CMapValueList& values = *loan;
  values.emplace_back().SetFromTypedText(text, property.valueType.c_str());
  AddProperty(setName, GetPropertyName(property, setName), cls, values, property.valueType.c_str());
}

// Gathers one code per classification system, keeping the first one found. Only
// bClassificationType properties whose definition does not start with 'IFC' count. A code equal to
// the type's code for the same system is left to the type.
void CExportPropsDG::CollectClassifications() {
  if (!m_collection) return;
  const auto* type = dynamic_cast<const CExportPropsDG*>(GetTypeProperties());
  for (const Instance& instance : m_collection->GetInstances())
    for (const Property& property : instance.GetProperties()) {
      if (property.valueType != L"bClassificationType" || property.definition.starts_with(L"IFC")) continue;
      const wchar_t* text = GetPropertyValueText(instance, property);
      const WString code(text ? text : L"");
      if (code.empty()) continue;
      wchar_t system[kSystemNameSize] = {};
      if (quillstore_getClassificationType(property.definition.c_str(), property.path.c_str(), system,
                                           kSystemNameSize) != 0 ||
          !*system)
        continue;
      const wchar_t* typeCode = type ? type->FindClassification(system) : nullptr;
      if (typeCode && code == typeCode) continue;
      m_classifications.try_emplace(system, code);
    }
}

void CExportPropsDG::ExportClassifications() {
  CExportContext* context = CExportContext::GetCurrent();
  const CExportOptions* options = context ? context->Options() : nullptr;
  // No options means no limit; a limit of 0 exports nothing and skips collecting.
  const unsigned limit = options ? options->GetClassificationLimit() : ~0u;
  if (limit == 0) return;
  CollectClassifications();
  CClassificationExport* classifications = context ? context->Classifications() : nullptr;
  if (!classifications) return;
  unsigned count = 0;
  // Preferred systems are associated first, then the rest, until limit associations have
  // succeeded. With a limit of 1, a preferred system that associates is the only one exported.
  for (const bool preferred : {true, false})
    for (const auto& [system, code] : m_classifications) {
      if (count >= limit) return;
      const bool isPreferred = options && options->IsPreferredClassification(system.c_str());
      if (isPreferred != preferred) continue;
      if (classifications->AssociateItem(IfcObject(), system.c_str(), code.c_str())) ++count;
    }
}

// With update set, a handler that implements the update strategy refreshes the instances before
// export.
CExportPropsDGofElem::CExportPropsDGofElem(Element* element, bool update)
    : CExportPropsDG(element ? &element->GetCatalogCollection() : nullptr, element) {
  if (!update || !element) return;
  if (auto* strategy = dynamic_cast<IPropertyInstanceUpdateStrategy*>(&element->GetHandler()))
    strategy->UpdateInstances(*element, *m_collection);
}

const wchar_t* CExportPropsDGofElem::GetPropertyValueText(const Instance&, const Property& property) {
  return property.value.c_str();
}

// Owns a collection built for the catalog type and item, and points the base's collection at it.
CExportPropsDGofCatItem::CExportPropsDGofCatItem(const wchar_t* catalogType, const wchar_t* catalogItem)
    : CExportPropsDG(nullptr, nullptr),
      m_ownCollection(std::make_unique<Collection>(catalogType, catalogItem, L"USER")) {
  m_collection = m_ownCollection.get();
}

CExportPropsDGofCatItem::~CExportPropsDGofCatItem() = default;

const wchar_t* CExportPropsDGofCatItem::GetPropertyValueText(const Instance& instance, const Property& property) {
  return CatalogDefault(instance, property, m_text);
}

// True when the catalog node is found; the node is freed at once.
bool CExportPropsDGofCatItem::CatalogItemExists(const wchar_t* catalogType, const wchar_t* catalogItem) {
  XmlDomNodeP node = nullptr;
  quillstore_findCatalogItemNode(catalogType, catalogItem, &node);
  if (!node) return false;
  quillstore_freeNode(&node);
  return true;
}

CExportPropsDGofElemType::CExportPropsDGofElemType(const std::set<std::wstring>* typeKeyPaths, Element* element,
                                                   Collection* collection)
    : CExportPropsDG(collection, element), m_typeKeyPaths(typeKeyPaths) {}

// Paths in the type key set take the element's own value; all others take the catalog default.
const wchar_t* CExportPropsDGofElemType::GetPropertyValueText(const Instance& instance, const Property& property) {
  if (m_typeKeyPaths && m_typeKeyPaths->count(property.path)) return property.value.c_str();
  return CatalogDefault(instance, property, m_text);
}

// Drops the collection, element and key path pointers, so later value queries find no collection.
void CExportPropsDGofElemType::Detach() {
  m_typeKeyPaths = nullptr;
  m_collection = nullptr;
  m_element = nullptr;
}
