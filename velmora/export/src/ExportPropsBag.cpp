/*
 * Exports property values gathered by AddValue or AddNumber, keyed by set and property, on top of
 * the base exporter's mapped property sets. Export runs the base first, so a mapped value for the
 * same pair wins, because the first offer decides each pair. GetValue answers 'set/@property'
 * paths from a lookup filled alongside the values.
 */
#include <velmora/export/ExportPropsBag.h>

#include <hsa/datagroups/instance.h>
#include <hsa/port/crt.h>
#include <ifc4/IfcElementQuantity.h>
#include <ifc4/IfcPropertySet.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportOptions.h>
#include <velmora/script/MapValue.h>

CExportPropsBag::CExportPropsBag(const wchar_t* catalogType, const wchar_t* catalogItem,
                                 Corvane::Building::Elements::BuildingEditElemHandle* element)
    : m_catalogType(catalogType ? catalogType : L""),
      m_catalogItem(catalogItem ? catalogItem : L""),
      m_element(element) {}

CExportPropsBag::~CExportPropsBag() = default;

void CExportPropsBag::Export(RoseObject* object, const CExportProps* typeProperties) {
  CExportProps::Export(object, typeProperties);
  ExportOwnValues();
}

// An unknown or null path gives an undefined value and false.
bool CExportPropsBag::GetValue(const wchar_t* path, CMapValue& value) {
  const auto found = m_lookup.find(path ? path : L"");
  if (found == m_lookup.end()) {
    value.SetUndefined();
    return false;
  }
  value = found->second->value;
  return true;
}

const Corvane::PlxPlatform::ElementHandle* CExportPropsBag::GetElement() { return m_element; }

void CExportPropsBag::GetCatalogTypeAndItem(const wchar_t*& type, const wchar_t*& item) {
  type = m_catalogType.c_str();
  item = m_catalogItem.c_str();
}

// Only the first value per set and property is kept. AddValue with set 'Pset_A' and property
// 'Width' is then found under 'Pset_A/@Width'.
void CExportPropsBag::AddValue(const wchar_t* setName, const wchar_t* propertyName, const wchar_t* valueTypeWord,
                               const CMapValue& value) {
  const WString set(setName ? setName : L"");
  const WString property(propertyName ? propertyName : L"");
  auto [entry, added] = m_values[set].try_emplace(property, Entry{valueTypeWord ? valueTypeWord : L"", value});
  if (added) m_lookup.try_emplace(set + L"/@" + property, &entry->second);
}

void CExportPropsBag::AddNumber(const wchar_t* setName, const wchar_t* propertyName, double number,
                                const wchar_t* valueTypeWord) {
  CMapValue value;
  value.SetFromTypedDouble(number, valueTypeWord);
  AddValue(setName, propertyName, valueTypeWord, value);
}

// A set whose name starts with 'Qto_' in any case becomes an element quantity, and any other set
// becomes a property set. Sets refused by name or by class are skipped whole.
void CExportPropsBag::ExportOwnValues() {
  CExportContext* context = CExportContext::GetCurrent();
  const CExportOptions* options = context ? context->Options() : nullptr;
  for (const auto& [set, properties] : m_values) {
    if (options && !options->IsPropertySetAllowed(set.c_str(), IfcObject())) continue;
    RoseDomain* cls =
        _wcsnicmp(set.c_str(), L"Qto_", 4) == 0 ? ifc4::IfcElementQuantity::Domain() : ifc4::IfcPropertySet::Domain();
    if (options && !options->IsClassAllowed(cls)) continue;
    for (const auto& [property, entry] : properties)
      AddProperty(set.c_str(), property.c_str(), cls, {entry.value}, entry.valueTypeWord.c_str());
  }
}
