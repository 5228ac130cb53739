#include <zephrin/PropDef.h>

#include <zephrin/IfcPsd.h>

#include "MeasureTypes.h"

namespace Corvane::IFC {

namespace {

const wchar_t* WithoutUnderscore(const wchar_t* name) { return name && *name == L'_' ? name + 1 : name; }

}  // namespace

CPropDef::CPropDef() = default;

CPropDef::CPropDef(const CPropDef& other)
    : m_scheme(other.m_scheme),
      m_psetName(other.m_psetName),
      m_propName(other.m_propName),
      m_def(other.m_def ? std::make_unique<PsdPropertyDef>(*other.m_def) : nullptr),
      m_dataType(other.m_dataType) {}

CPropDef& CPropDef::operator=(const CPropDef& other) {
  if (this != &other) {
    m_scheme = other.m_scheme;
    m_psetName = other.m_psetName;
    m_propName = other.m_propName;
    m_def = other.m_def ? std::make_unique<PsdPropertyDef>(*other.m_def) : nullptr;
    m_dataType = other.m_dataType;
  }
  return *this;
}

CPropDef::~CPropDef() = default;

void CPropDef::Construct(CMapping::Scheme scheme, const wchar_t* psetName, const wchar_t* propName,
                         const wchar_t* dataType, bool lookUpPsd) {
  m_scheme = scheme;
  if (psetName) m_psetName = psetName;
  if (propName) m_propName = propName;
  if (dataType) m_dataType += dataType;
  m_def.reset();
  if (!lookUpPsd) InitFromDefaultDataType();
}

const wchar_t* CPropDef::IfcPropertyType() const { return PsdDef().propertyType; }

const wchar_t* CPropDef::IfcDataType() const {
  PsdPropertyDef& def = PsdDef();
  CString& type = def.dataType[def.currentColumn];
  if (type.IsEmpty() || type[0] != L'_') type.Insert(0, L'_');
  return type;
}

const wchar_t* CPropDef::IfcUnitType() const {
  const PsdPropertyDef& def = PsdDef();
  return def.unitType[def.currentColumn];
}

bool CPropDef::DefinedByPSD() const { return PsdDef().definedByPsd; }

void CPropDef::SetTableColoumn(TableColumn column) {
  // Anything but the defining column reports the defined values.
  PsdDef().currentColumn = column == DefiningValue ? DefiningValue : DefinedValue;
}

CPropDef::CType CPropDef::getCType(const wchar_t* typeName) {
  const MeasureTypes::Entry* entry = MeasureTypes::Find(WithoutUnderscore(typeName));
  return entry ? static_cast<CType>(entry->kind) : CTypeText;
}

PsdPropertyDef& CPropDef::PsdDef() const {
  if (!m_def && !InitFromName()) InitFromDefaultDataType();
  return *m_def;
}

bool CPropDef::InitFromName() const {
  if (m_psetName.IsEmpty() || m_propName.IsEmpty()) return false;
  const PsdPropertyDef& found = CIfcPsd::GetCache()->GetPropertyDefinition(m_scheme, m_psetName, m_propName);
  const int column = found.currentColumn == DefiningValue ? DefiningValue : DefinedValue;
  if (found.dataType[column].IsEmpty()) return false;
  m_def = std::make_unique<PsdPropertyDef>(found);
  return true;
}

void CPropDef::InitFromDefaultDataType() const {
  m_def = std::make_unique<PsdPropertyDef>();
  m_def->propertyType = L"IfcPropertySingleValue";
  m_def->dataType[DefinedValue] = m_dataType.GetLength() >= 2 ? m_dataType : CString(L"_IfcText");
  InitUnitTypeFromDataType();
}

void CPropDef::InitUnitTypeFromDataType() const {
  const int column = m_def->currentColumn;
  if (const MeasureTypes::Entry* entry = MeasureTypes::Find(WithoutUnderscore(m_def->dataType[column])))
    m_def->unitType[column] = entry->unit;
}

}  // namespace Corvane::IFC
