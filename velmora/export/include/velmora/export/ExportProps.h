#pragma once
// The property exporter of one IFC object (an occurrence or a type object) for
// one export. Sources offer property values in a fixed order (the mapped
// property sets and the script, then the subclass's own source) and each
// offer is written at once: as a property of an IfcPropertySet, a quantity of
// an IfcElementQuantity or an attribute of a predefined property set. The
// first offer of a set and property pair decides it; an occurrence leaves out
// what its type object already carries with an equal value. Sets are made
// when their first property is written and related to the object at once.
// While an element's properties are written the exporter is the mapping
// script's current item: its IFC object is the script's "this", its values
// answer the script's data-group reads and its properties take the script's
// property assignments. The IFC instances belong to the export's design.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <hsa/port/wstring.h>
#include <ifc4/fwd.h>
#include <stepkit/rose.h>
#include <velmora/export/PropertyRecords.h>
#include <velmora/script/MapValue.h>
#include <velmora/script/ScriptItem.h>

namespace Corvane::IFC {
class CMappedPropertySetsIterator;
class CMappedPropertySource;
class CPropDef;
}  // namespace Corvane::IFC
namespace Corvane::PlxPlatform {
class ElementHandle;
}

class CMapScript;

class CExportProps : public IScriptItem {
 public:
  CExportProps();
  ~CExportProps() override;
  CExportProps(const CExportProps&) = delete;
  CExportProps& operator=(const CExportProps&) = delete;

  // Stores the object and the property exporter of its type object (null for
  // none, and for type objects themselves), whose records the occurrence
  // compares against, then runs the mapped property sets and the script.
  // Subclasses call the base first, then write their own.
  virtual void Export(RoseObject* object, const CExportProps* typeProperties);
  // The mapping tables' property sets of the source's catalog type and item
  // (none without an item), then the script's ExportEntity, with the
  // exporter as the script's current item; nothing outside an export.
  void RunMappedPropertySets();
  // The value of a property path of the source; false (value undefined) when
  // it has none.
  bool GetValue(const wchar_t* path, CMapValue& value) override = 0;
  // The catalog type and item the source poses as (null or empty for none).
  void GetCatalogTypeAndItem(const wchar_t*& type, const wchar_t*& item) override = 0;
  // The host element of the source, or null.
  const Corvane::PlxPlatform::ElementHandle* GetElement() override = 0;

  // A property by set and property name; the value-type word (none: the
  // definition files decide) selects the IFC value type. A target class of
  // null means IfcPropertySet.
  void AddProperty(const wchar_t* setName, const wchar_t* propertyName, RoseDomain* target, const CMapValueList& values,
                   const wchar_t* valueTypeWord);
  // Writes the values unless the pair was given before, the type object has
  // it with an equal value, or every value is empty; records the pair in any
  // case (written, left out, filtered or failed).
  void AddPropertyByDef(const Corvane::IFC::CPropDef& definition, RoseDomain* target,
                        const CMapValueList& values) override;
  // A ready quantity for the object's base quantities: the first
  // "Qto_...BaseQuantities" set already made, else "Qto_SlabBaseQuantities"
  // for a slab or "BaseQuantities". No filter.
  void AddBaseQuantity(ifc4::IfcPhysicalQuantity* quantity);

  // The values recorded for a pair (the set name as the source gave it,
  // marker included); null when it was never offered. Valid until the next
  // offer.
  const CMapValueList* FindGivenValues(const wchar_t* setName, const wchar_t* propertyName) const;
  // The text of one property's value cut at "," and ";", each piece trimmed,
  // the non-empty pieces appended in order; nothing when there is no value.
  static void GetValueList(CExportProps* exporter, const wchar_t* path, std::vector<WString>& out);

  // The object being written (the script's "this"); null before Export.
  RoseObject* IfcObject() const override { return m_object; }
  const CExportProps* GetTypeProperties() const { return m_typeProperties; }

 protected:
  RoseObject* m_object = nullptr;

  // The set of that class and name (a leading marker dropped), made and
  // related to the object on first use; null without an object.
  RoseObject* FindOrCreatePropertySet(const wchar_t* name, RoseDomain* cls);

 private:
  // The type object's properties gave the pair with the same values.
  bool IsGivenByType(const CPropertyRecords::Pair& pair, const CMapValueList& values) const;
  bool IsPropertyAllowed(const Corvane::IFC::CPropDef& definition, RoseDomain* target) const;
  void AddToPropertySet(const Corvane::IFC::CPropDef& definition, const CMapValueList& values);
  void AddToElementQuantity(const Corvane::IFC::CPropDef& definition, const CMapValueList& values);
  void SetPredefinedAttribute(const Corvane::IFC::CPropDef& definition, RoseDomain* target,
                              const CMapValueList& values);
  RoseObject* CreatePropertySet(const wchar_t* name, RoseDomain* cls);

  // The steps of RunMappedPropertySets (ExportPropsMapped.cpp).
  void ExportMappedPropertySets(CMapScript& script);
  void ExportMappedPropertySet(CMapScript& script, Corvane::IFC::CMappedPropertySetsIterator& sets);
  void ExportMappedProperty(CMapScript& script, const wchar_t* setName, RoseDomain* cls, const wchar_t* propertyName,
                            Corvane::IFC::CMappedPropertySource& source);
  static bool IsConditionTrue(CMapScript& script, const wchar_t* condition);
  void EvaluateSource(CMapScript& script, Corvane::IFC::CMappedPropertySource& source, CMapValueList& values);
  void RelatePropertySet(RoseObject* set, const std::string& name);

  const CExportProps* m_typeProperties = nullptr;
  // "set/property" as offered, marker included, with the values offered
  // first; the sets made by (class, name without marker).
  CPropertyRecords m_records;
};
