#pragma once
// The script's current item: the object a run writes ("this"), the host
// element it comes from, its data-group values and catalog names, and the
// properties the script's assignments give it. Declared here and implemented
// by the export's property exporter (CExportProps).

#include <stepkit/rose.h>
#include <velmora/script/MapValue.h>

namespace Corvane::IFC {
class CPropDef;
}
namespace Corvane::PlxPlatform {
class ElementHandle;
}

class IScriptItem {
 public:
  virtual ~IScriptItem() = default;

  // The object being written (the script's "this"); null before it is made.
  virtual RoseObject* IfcObject() const = 0;
  // The host element of the item, or null.
  virtual const Corvane::PlxPlatform::ElementHandle* GetElement() = 0;
  // The value of a property path; false (value undefined) when there is none.
  virtual bool GetValue(const wchar_t* path, CMapValue& value) = 0;
  // The catalog type and item the item poses as (null or empty for none).
  virtual void GetCatalogTypeAndItem(const wchar_t*& type, const wchar_t*& item) = 0;
  // A property of the item by its definition; a target class of null means
  // IfcPropertySet.
  virtual void AddPropertyByDef(const Corvane::IFC::CPropDef& definition, RoseDomain* target,
                                const CMapValueList& values) = 0;
};
