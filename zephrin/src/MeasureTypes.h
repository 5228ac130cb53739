#pragma once
// The fixed table of IFC measure and value type names: value kind and unit type.

namespace Corvane::IFC::MeasureTypes {

struct Entry {
  const wchar_t* name;  // without leading "_"
  int kind;             // a CPropDef::CType
  const wchar_t* unit;  // IfcUnitEnum / IfcDerivedUnitEnum value, "" for none
};

// The entry of a name without leading "_", case ignored; null when unknown.
const Entry* Find(const wchar_t* name);

}  // namespace Corvane::IFC::MeasureTypes
