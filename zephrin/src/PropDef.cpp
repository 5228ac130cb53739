#include <zephrin/PropDef.h>

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include <zephrin/IfcPsd.h>

#include "MeasureTypes.h"

namespace Corvane::IFC {

namespace {

const wchar_t* WithoutUnderscore(const wchar_t* name) { return name && *name == L'_' ? name + 1 : name; }

// The leading "_" that IfcDataType() reports, given at once to a definition
// that is shared, so that asking it changes nothing.
void Underscored(CString& type) {
  if (!type.IsEmpty() && type[0] != L'_') type.Insert(0, L'_');
}

bool SameDefinition(const PsdPropertyDef& a, const PsdPropertyDef& b) {
  return a.propertyType == b.propertyType && a.definedByPsd == b.definedByPsd && a.currentColumn == b.currentColumn &&
         a.dataType[0] == b.dataType[0] && a.dataType[1] == b.dataType[1] && a.unitType[0] == b.unitType[0] &&
         a.unitType[1] == b.unitType[1];
}

void InitUnitTypeFromDataType(PsdPropertyDef& def) {
  const int column = def.currentColumn;
  if (const MeasureTypes::Entry* entry = MeasureTypes::Find(WithoutUnderscore(def.dataType[column])))
    def.unitType[column] = entry->unit;
}

}  // namespace

CPropDef::CPropDef() = default;

CPropDef::CPropDef(const CPropDef& other) = default;

CPropDef& CPropDef::operator=(const CPropDef& other) = default;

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
  const PsdPropertyDef& def = PsdDef();
  const CString& type = def.dataType[def.currentColumn];
  if (!type.IsEmpty() && type[0] == L'_') return type;
  PsdPropertyDef& own = OwnDef();
  CString& changed = own.dataType[own.currentColumn];
  changed.Insert(0, L'_');
  return changed;
}

const wchar_t* CPropDef::IfcUnitType() const {
  const PsdPropertyDef& def = PsdDef();
  return def.unitType[def.currentColumn];
}

bool CPropDef::DefinedByPSD() const { return PsdDef().definedByPsd; }

void CPropDef::SetTableColoumn(TableColumn column) {
  // Anything but the defining column reports the defined values.
  const int current = column == DefiningValue ? DefiningValue : DefinedValue;
  if (PsdDef().currentColumn != current) OwnDef().currentColumn = current;
}

CPropDef::CType CPropDef::getCType(const wchar_t* typeName) {
  const MeasureTypes::Entry* entry = MeasureTypes::Find(WithoutUnderscore(typeName));
  return entry ? static_cast<CType>(entry->kind) : CTypeText;
}

const PsdPropertyDef& CPropDef::PsdDef() const {
  if (!m_def && !InitFromName()) InitFromDefaultDataType();
  return *m_def;
}

PsdPropertyDef& CPropDef::OwnDef() const {
  PsdDef();
  if (m_def.use_count() > 1) m_def = std::make_shared<PsdPropertyDef>(*m_def);
  return *m_def;
}

bool CPropDef::InitFromName() const {
  if (m_psetName.IsEmpty() || m_propName.IsEmpty()) return false;
  const PsdPropertyDef& found = CIfcPsd::GetCache()->GetPropertyDefinition(m_scheme, m_psetName, m_propName);
  const int column = found.currentColumn == DefiningValue ? DefiningValue : DefinedValue;
  if (found.dataType[column].IsEmpty()) return false;
  // One shared definition per entry of the definition files, made again when
  // the entry is no longer what it was (the files read again).
  struct Shared {
    PsdPropertyDef entry;
    std::shared_ptr<PsdPropertyDef> def;
  };
  thread_local std::unordered_map<const PsdPropertyDef*, Shared> shared;
  constexpr std::size_t kKeptEntries = 4096;
  if (shared.size() >= kKeptEntries && !shared.count(&found)) shared.clear();
  Shared& kept = shared[&found];
  if (!kept.def || !SameDefinition(kept.entry, found)) {
    kept.entry = found;
    kept.def = std::make_shared<PsdPropertyDef>(found);
    for (CString& type : kept.def->dataType) Underscored(type);
  }
  m_def = kept.def;
  return true;
}

void CPropDef::InitFromDefaultDataType() const {
  // It depends on the data type only, and every property of the data groups
  // and the script without a definition file's entry asks one.
  thread_local std::map<std::wstring, std::shared_ptr<PsdPropertyDef>, std::less<>> made;
  const std::wstring_view type = m_dataType.GetLength() >= 2 ? std::wstring_view(m_dataType.str()) : L"_IfcText";
  auto found = made.find(type);
  if (found == made.end()) {
    constexpr std::size_t kKeptTypes = 256;  // data types named in settings are few; any others are not kept for ever
    if (made.size() >= kKeptTypes) made.clear();
    auto def = std::make_shared<PsdPropertyDef>();
    def->propertyType = L"IfcPropertySingleValue";
    def->dataType[DefinedValue] = CString(type);
    InitUnitTypeFromDataType(*def);
    Underscored(def->dataType[DefinedValue]);
    found = made.emplace(type, std::move(def)).first;
  }
  m_def = found->second;
}

}  // namespace Corvane::IFC
