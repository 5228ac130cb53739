#pragma once
// The definition of one property of one property set: which IFC property
// entity to build, the IFC value type and unit type of its values. Taken from
// the property-set definition files when they define the property, else made
// from the caller's data-type name.

#include <memory>

#include <hsa/port/cstring.h>
#include <zephrin/Mapping.h>

namespace Corvane::IFC {

struct PsdPropertyDef {
  CString propertyType;       // "IfcPropertySingleValue", ...; empty when not defined
  bool definedByPsd = false;  // read from a definition file of the own scheme
  int currentColumn = 0;      // a CPropDef::TableColumn
  CString dataType[2];        // IFC value type names per column
  CString unitType[2];        // IFC unit type names per column, empty for none
};

class CPropDef {
 public:
  // Column 0 is the only one of all but table values, whose defined values it holds.
  enum TableColumn : int {
    DefinedValue = 0,
    DefiningValue = 1,
  };
  enum CType : int {
    CTypeInteger = 1,
    CTypeReal = 2,
    CTypeText = 3,
  };

  CPropDef();
  CPropDef(const CPropDef& other);
  CPropDef& operator=(const CPropDef& other);
  ~CPropDef();

  // Null names keep the ones held; a data type is appended to the text held.
  // Without lookUpPsd the default definition is made at once and the
  // definition files are never consulted; with it they are on first use.
  void Construct(CMapping::Scheme scheme, const wchar_t* psetName, const wchar_t* propName, const wchar_t* dataType,
                 bool lookUpPsd);

  const wchar_t* PsetName() const { return m_psetName; }
  const wchar_t* PropName() const { return m_propName; }

  // The accessors make the definition on first use.
  const wchar_t* IfcPropertyType() const;
  // Always with a leading "_", the form that names the member of the IFC value select.
  const wchar_t* IfcDataType() const;
  const wchar_t* IfcUnitType() const;
  bool DefinedByPSD() const;
  void SetTableColoumn(TableColumn column);

  // Kind of an IFC measure or value type name; one leading "_" is ignored,
  // case does not count, unknown names are text.
  static CType getCType(const wchar_t* typeName);

 private:
  const PsdPropertyDef& PsdDef() const;
  // The definition for a change: a copy of its own first when it is shared.
  PsdPropertyDef& OwnDef() const;
  bool InitFromName() const;
  void InitFromDefaultDataType() const;

  CMapping::Scheme m_scheme = CMapping::SchemeNone;
  CString m_psetName;
  CString m_propName;
  // Made lazily by const accessors: callers pass definitions by const reference.
  // Shared with copies, and a default definition with every one of its data
  // type, until one of them changes it.
  mutable std::shared_ptr<PsdPropertyDef> m_def;
  CString m_dataType;
};

}  // namespace Corvane::IFC
