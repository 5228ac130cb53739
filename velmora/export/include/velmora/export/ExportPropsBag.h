#pragma once
// The property exporter of an IFC object whose exporter computes its
// properties itself (curtain-wall parts, stair flights): a bag of named
// values that poses as a catalog item, so that the mapping tables can map its
// values like data-group properties, and that then writes its own values as
// property sets and element quantities.

#include <map>

#include <hsa/port/wstring.h>
#include <velmora/export/ExportProps.h>

namespace Corvane::Building::Elements {
class BuildingEditElemHandle;
}

class CExportPropsBag : public CExportProps {
 public:
  // Null names are kept as empty texts.
  CExportPropsBag(const wchar_t* catalogType, const wchar_t* catalogItem,
                  Corvane::Building::Elements::BuildingEditElemHandle* element);
  ~CExportPropsBag() override;

  // The mapped property sets and the script first, then the bag's own values.
  void Export(RoseObject* object, const CExportProps* typeProperties) override;
  // Exact lookup of "set/@property".
  bool GetValue(const wchar_t* path, CMapValue& value) override;
  void GetCatalogTypeAndItem(const wchar_t*& type, const wchar_t*& item) override;
  const Corvane::PlxPlatform::ElementHandle* GetElement() override;

  // Stores a value with its data-group value-type word ("bWorkingUnitsType",
  // "decimal", ...); the first value of a set and property stays.
  void AddValue(const wchar_t* setName, const wchar_t* propertyName, const wchar_t* valueTypeWord,
                const CMapValue& value);
  // A number as a script value formatted for its value-type word.
  void AddNumber(const wchar_t* setName, const wchar_t* propertyName, double number, const wchar_t* valueTypeWord);

 private:
  struct Entry {
    WString valueTypeWord;
    CMapValue value;
  };
  // Sets whose names begin with "Qto_" (any case) are element quantities;
  // sets or classes the filter excludes are left out whole.
  void ExportOwnValues();

  WString m_catalogType;
  WString m_catalogItem;
  Corvane::Building::Elements::BuildingEditElemHandle* m_element;
  std::map<WString, std::map<WString, Entry>> m_values;
  std::map<WString, const Entry*> m_lookup;
};
