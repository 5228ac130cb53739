#pragma once
// The property exporter of one IFC object: the source of an element's
// property values and the receiver of the properties found for it. While an
// element's properties are written it is the mapping script's current item:
// its IFC object is the script's "this", its values answer the script's
// data-group reads and its properties take the script's property assignments.
// The data-group, catalog and bag exporters derive from it.

#include <velmora/script/MapValue.h>

class RoseDomain;
class RoseObject;

namespace Corvane::IFC {
class CPropDef;
}
namespace Corvane::PlxPlatform {
class ElementHandle;
}

class CExportProps {
 public:
  virtual ~CExportProps() = default;

  // The IFC object whose properties are written; null before it is known.
  RoseObject* IfcObject() const { return m_object; }

  // The value of the data-group property at the path; false (out undefined)
  // when the source has no such property.
  virtual bool GetValue(const wchar_t* path, CMapValue& out) = 0;
  // The catalog type and item names of the source; null or empty when none.
  virtual void GetCatalogTypeAndItem(const wchar_t*& type, const wchar_t*& item) = 0;
  // The host element of the source, or null.
  virtual const Corvane::PlxPlatform::ElementHandle* GetElement() = 0;
  // One property value for the element unless its (set, property) pair was
  // given already or every value is empty; by the class (null: IfcPropertySet)
  // a property, a quantity or an attribute of a predefined property set.
  virtual void AddPropertyByDef(const Corvane::IFC::CPropDef& definition, RoseDomain* cls,
                                const CMapValueList& values) = 0;

 protected:
  RoseObject* m_object = nullptr;
};
