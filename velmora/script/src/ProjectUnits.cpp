/*
 * Builds the IFC unit assignment for an export, or reads it back from the current design, and
 * works out how host model coordinates convert to the file's length unit. The constructor first
 * sets m_scale to metres per host UOR. It then either builds the length, area and volume units
 * from the host master unit, followed by the units file or a default set, or reads an existing
 * assignment and follows its length unit down to metres. Either way m_scale is then divided by
 * m_lengthFactor, giving file length units per UOR. UnitKindFromText turns unit-type text into the
 * enum values that FindUnit and the unit makers take, using scratch instances it creates on first
 * use.
 */
#include <velmora/script/ProjectUnits.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include <hsa/core/model.h>
#include <hsa/core/units.h>
#include <hsa/port/crt.h>
#include <hsa/port/textutil.h>
#include <stepkit/rose.h>
#include <velmora/step/IfcInstances.h>
#include <velmora/step/StepCodec.h>
#include <velmora/script/EntityAttrAccess.h>
#include <velmora/script/ScriptEngine.h>
#include <zephrin/MessageOut.h>
#include <zephrin/ScriptParser.h>

#include "UnitsSupport.h"

using Corvane::IFC::CMessageOut;
using Corvane::IFC::CScriptParser;
using Corvane::PlxPlatform::OutputMessagePriority;

namespace units {

// Null when the schema has no such class; every maker below then returns null and adds nothing.
RoseObject* NewInstance(const char* cls) {
  RoseDomain* domain = RoseDomain::Find(cls);
  return domain ? IfcExp_CreateInstance(domain) : nullptr;
}

// Shows message 229 with the lexer's details, or with empty details when no parser is given.
void ShowNotDefined(CScriptParser* lexer, const wchar_t* what) {
  const CString details = lexer ? lexer->MessageDetails() : CString();
  CMessageOut::Show(OutputMessagePriority::Error, static_cast<const wchar_t*>(details), 229, what);
}

// A null instance yields ROSE_NULL_ENUM, so comparing it against a unit type simply fails.
int EnumValue(const RoseObject* instance, const char* attribute) {
  return instance ? instance->GetEnum(attribute) : ROSE_NULL_ENUM;
}

// Maps the stored enum value to its enumerator name through the attribute's underlying type; null
// when the instance or the attribute is missing.
const char* EnumName(const RoseObject* instance, const char* attribute) {
  const RoseAttribute* a = instance ? instance->FindAttribute(attribute) : nullptr;
  return a ? a->Underlying()->EnumeratorName(instance->GetEnum(a)) : nullptr;
}

// The class is looked up in the instance's own schema, so one name resolves whichever schema the
// design uses; a null instance or unknown class gives false.
bool IsA(const RoseObject* instance, const char* cls) {
  const RoseDomain* domain =
      instance && instance->Domain() ? RoseDomain::Find(instance->Domain()->Schema(), cls) : nullptr;
  return domain && rose_isa(instance, domain);
}

}  // namespace units

namespace {

using units::IsA;
using units::UnitOf;

constexpr unsigned kUtf8 = 65001;

// What a host master unit gives: the length factor to metres and how the
// length, area and volume units are written.
struct HostUnitRow {
  // The host standard unit number that UnitsForHostStandard matches.
  int number;
  // Metres per one host unit, e.g. 0.3048 for the foot.
  double lengthFactor;
  const wchar_t* name;  // conversion-based unit; null for an SI unit
  // The area and volume names are read only when name is set.
  const wchar_t* areaName;
  const wchar_t* volumeName;
  const wchar_t* prefix;    // of the SI unit (or of the conversion's SI unit); null for none
  double conversionFactor;  // of the length unit to its SI unit
};

// The metre row must stay at index 5, because UnitsForHostStandard falls back to it. For the foot
// the SI unit is CENTIMETRE and the factor is 30.48, so one foot is written as 30.48 centimetres.
const HostUnitRow kHostUnits[] = {
    {HSA_UNIT_MILE, 1609.0, L"mile", L"square mile", L"cubic mile", nullptr, 1609.0},
    {HSA_UNIT_YARD, 0.9144, L"yard", L"square yard", L"cubic yard", nullptr, 0.9144},
    {HSA_UNIT_FOOT, 0.3048, L"foot", L"square foot", L"cubic foot", L"CENTI", 30.48},
    {HSA_UNIT_INCH, 0.0254, L"inch", L"square inch", L"cubic inch", L"MILLI", 25.4},
    {HSA_UNIT_KILOMETRE, 1000.0, nullptr, nullptr, nullptr, L"KILO", 1.0},
    {HSA_UNIT_METRE, 1.0, nullptr, nullptr, nullptr, nullptr, 1.0},
    {HSA_UNIT_DECIMETRE, 0.1, nullptr, nullptr, nullptr, L"DECI", 1.0},
    {HSA_UNIT_CENTIMETRE, 0.01, nullptr, nullptr, nullptr, L"CENTI", 1.0},
    {HSA_UNIT_MILLIMETRE, 0.001, nullptr, nullptr, nullptr, L"MILLI", 1.0},
};

// A number that is in no row exports as metres.
const HostUnitRow& UnitsForHostStandard(int number) {
  for (const HostUnitRow& row : kHostUnits)
    if (row.number == number) return row;
  static const HostUnitRow& metre = kHostUnits[5];
  return metre;
}

// Factors of the SI prefixes; a prefix outside them converts nothing.
bool PrefixFactor(const char* prefix, double& factor) {
  static const struct {
    const char* name;
    double factor;
  } kPrefixes[] = {{"EXA", 1e18},  {"PETA", 1e15},  {"TERA", 1e12},   {"GIGA", 1e9},   {"MEGA", 1e6},   {"KILO", 1e3},
                   {"HECTO", 1e2}, {"DECA", 1e1},   {"DECI", 1e-1},   {"CENTI", 1e-2}, {"MILLI", 1e-3}, {"MICRO", 1e-6},
                   {"NANO", 1e-9}, {"PICO", 1e-12}, {"FEMTO", 1e-15}, {"ATTO", 1e-18}};
  // Prefix names are compared without regard to case; factor is left untouched when nothing
  // matches.
  for (const auto& p : kPrefixes)
    if (_stricmp(p.name, prefix) == 0) {
      factor = p.factor;
      return true;
    }
  return false;
}

// Property names that GetDurationUnit gives a time unit, compared without regard to case.
constexpr std::wstring_view kDurationProperties[] = {L"WarrantyPeriod", L"ServiceLifeDuration",
                                                     L"MeanTimeBetweenFailure", L"WarrantyDurationParts",
                                                     L"WarrantyDurationLabor"};

}  // namespace

CProjectUnits::CProjectUnits(bool exportMode) {
#ifndef VELMORA_SCRIPT_IFC2X3
  double uorPerMetre = 0.0;
  // A failed query or a near-zero count would divide by zero, so message 229 is shown and 1e-6
  // metres per UOR is assumed instead. With 10000 UOR per metre, m_scale becomes 1e-4.
  if (hsaVNModelRef_getUORsPerMeter(hsaModelRef_getActive(), &uorPerMetre) != 0 || uorPerMetre < 1e-7) {
    CMessageOut::Show(OutputMessagePriority::Error, 229, L"UOR");
    m_scale = 1e-6;
  } else {
    m_scale = 1.0 / uorPerMetre;
  }
  if (!exportMode) {
    ReadSetUp();
    return;
  }
#else
  // A data set read back (a resumed export) keeps the units it was written with.
  if (!exportMode) {
    ReadUnitSet();
    return;
  }
#endif
  ExportSetUp();
}

CProjectUnits::~CProjectUnits() = default;

void CProjectUnits::ExportSetUp() {
  // If the schema has no IfcUnitAssignment.Units, m_unitSet stays null and AddUnit appends
  // nothing.
  if (RoseDomain* units = RoseDomain::Find("IfcUnitAssignment"))
    if (RoseAttribute* set = units->FindAttribute("Units"))
      m_unitSet = RoseAggregate::Create(set->Domain(), RoseDesign::Current());
  // Length, area and volume are added first. FindUnit returns the first match, so any later unit
  // of the same type is never found.
  AddLengthAreaVolume();
  if (!ReadUnitsFile()) AddDefaultUnits();
}

// Inch example: an SI unit METRE with prefix MILLI, wrapped as the conversion-based unit "inch"
// with factor 25.4 and length exponent 1.
RoseObject* CProjectUnits::LengthUnitForHostStandard(int number) {
  const HostUnitRow& row = UnitsForHostStandard(number);
  int lengthType = -1, kind = KIND_NONE;
  UnitKindFromText(L"LENGTHUNIT", nullptr, kind, lengthType);
  RoseObject* metre = MakeSIUnit(nullptr, lengthType, L"METRE", row.prefix);
  return row.name ? MakeConversionBasedUnit(lengthType, row.name, 1, metre, "IfcReal", row.conversionFactor) : metre;
}

void CProjectUnits::AddLengthAreaVolume() {
  UnitDefinition master{};
  int number = HSA_UNIT_METRE;
  // If the master unit cannot be read, the metre row is used.
  if (hsaModelRef_getMasterUnit(hsaModelRef_getActive(), &master) == 0) number = hsaUnits_getStandardNumber(&master);
  const HostUnitRow& row = UnitsForHostStandard(number);

  int areaType = -1, volumeType = -1, kind = KIND_NONE;
  UnitKindFromText(L"AREAUNIT", nullptr, kind, areaType);
  UnitKindFromText(L"VOLUMEUNIT", nullptr, kind, volumeType);

  RoseObject* length = LengthUnitForHostStandard(number);
  RoseObject* area = nullptr;
  RoseObject* volume = nullptr;
  // The area and volume factors are powers of the length factor. For the foot, f = 30.48 gives
  // 929.0304 square centimetres and 28316.846592 cubic centimetres.
  if (row.name) {
    const double f = row.conversionFactor;
    area = MakeConversionBasedUnit(areaType, row.areaName, 2,
                                   MakeSIUnit(nullptr, areaType, L"SQUARE_METRE", row.prefix), "IfcReal", f * f);
    volume = MakeConversionBasedUnit(volumeType, row.volumeName, 3,
                                     MakeSIUnit(nullptr, volumeType, L"CUBIC_METRE", row.prefix), "IfcReal", f * f * f);
  } else {
    area = MakeSIUnit(nullptr, areaType, L"SQUARE_METRE", row.prefix);
    volume = MakeSIUnit(nullptr, volumeType, L"CUBIC_METRE", row.prefix);
  }
  // This switch replaces the units built above with plain square and cubic metres; AreaScale and
  // VolumeScale read the same switch.
  if (ScriptEngine_AreaVolumeInSquareMetres()) {
    area = MakeSIUnit(nullptr, areaType, L"SQUARE_METRE", nullptr);
    volume = MakeSIUnit(nullptr, volumeType, L"CUBIC_METRE", nullptr);
  }
  AddNamedUnit(length);
  AddNamedUnit(area);
  AddNamedUnit(volume);

#ifndef VELMORA_SCRIPT_IFC2X3
  // Precision search: find the first power of ten k, starting at 1, for which k times the factor
  // is at most about 1e-5 metres. For the millimetre (0.001), k stops at 0.001, since 0.01 × 0.001
  // = 1e-5 is still above the bound. The bound sits just below 1e-5 so that a product rounded to
  // 1e-5 does not stop the loop early.
  m_lengthFactor = row.lengthFactor;
  // Metres per UOR divided by metres per unit gives units per UOR. With 1e-4 and the foot this is
  // about 3.28e-4.
  m_scale /= m_lengthFactor;
  m_precision = 1.0;
  if (m_lengthFactor > 9.999999e-6) {
    double k = 1.0;
    while (k * m_lengthFactor > 9.999999e-6) k /= 10.0;
    m_precision = k;
  }
#endif
}

// Defaults: second, gram, a degree built on the radian with factor π/180 and length exponent 0,
// and a monetary unit with currency USD.
void CProjectUnits::AddDefaultUnits() {
  int kind = KIND_NONE, timeType = -1, massType = -1, angleType = -1;
  UnitKindFromText(L"TIMEUNIT", nullptr, kind, timeType);
  UnitKindFromText(L"MASSUNIT", nullptr, kind, massType);
  UnitKindFromText(L"PLANEANGLEUNIT", nullptr, kind, angleType);
  AddNamedUnit(MakeSIUnit(nullptr, timeType, L"SECOND", nullptr));
  AddNamedUnit(MakeSIUnit(nullptr, massType, L"GRAM", nullptr));
  AddConversionBasedUnit(MakeConversionBasedUnit(angleType, L"DEGREE", 0,
                                                 MakeSIUnit(nullptr, angleType, L"RADIAN", nullptr),
                                                 "IfcPlaneAngleMeasure", 0.017453292519943295));
  RoseObject* money = units::NewInstance("IfcMonetaryUnit");
  CEntityAttrAccess(money).SetAttributeText(L"USD", money ? money->FindAttribute("Currency") : nullptr);
  AddMonetaryUnit(money);
}

// When there are several assignments, the Units of the last one the cursor yields wins. The method
// returns true even when none is found, leaving m_unitSet unchanged.
bool CProjectUnits::ReadUnitSet() {
  RoseDesign* design = RoseDesign::Current();
  RoseDomain* assignment = RoseDomain::Find(design, "IfcUnitAssignment");
  if (!design || !assignment) return false;
  RoseCursor cursor(design, assignment);
  while (RoseObject* found = cursor.Next()) m_unitSet = found->GetAggregate("Units");
  return true;
}

void CProjectUnits::ReadSetUp() {
  if (!ReadUnitSet()) return;
  int kind = KIND_NONE, lengthType = -1;
  UnitKindFromText(L"LENGTHUNIT", nullptr, kind, lengthType);
  RoseObject* unit = UnitOf(FindUnit(KIND_NAMED, lengthType));
  if (!unit) {
    CMessageOut::Show(OutputMessagePriority::Error, 229, L"IfcUnitEnum_LENGTHUNIT");
    return;
  }
  // Conversion-based units down to their SI unit; a file may chain them in a
  // circle or leave a factor out, which converts nothing.
  double factor = 1.0;
  // The factors along the chain are multiplied together, e.g. foot 30.48 × CENTI 0.01 = 0.3048.
  // The depth limit of 64 ends circular chains, and !(x > 0) also rejects NaN. On failure, message
  // 158 is shown and the factors stay in metres.
  for (int depth = 0; unit && IsA(unit, "IfcConversionBasedUnit"); ++depth) {
    RoseObject* measure = unit->GetObject("ConversionFactor");
    const RoseSelect* value = measure ? measure->GetSelect("ValueComponent") : nullptr;
    const bool numeric = value && (value->Kind() == RoseKind::Real || value->Kind() == RoseKind::Integer);
    if (depth >= 64 || !numeric || !(value->GetDouble() > 0.0)) {
      CMessageOut::Show(OutputMessagePriority::Error, 158);
      return;
    }
    factor *= value->GetDouble();
    unit = UnitOf(measure->GetSelect("UnitComponent"));
  }
  // Only a chain ending in METRE changes m_lengthFactor and m_scale; any other end leaves them in
  // metres.
  if (!IsA(unit, "IfcSIUnit")) return;
  const char* name = units::EnumName(unit, "Name");
  if (!name || _stricmp(name, "METRE") != 0) return;
  double prefixFactor = 1.0;
  // An unknown prefix is reported and treated as no prefix.
  if (const char* prefix = units::EnumName(unit, "Prefix"); prefix && !PrefixFactor(prefix, prefixFactor)) {
    CMessageOut::Show(OutputMessagePriority::Error, 158);
    prefixFactor = 1.0;
  }
  m_lengthFactor = prefixFactor * factor;
  m_scale /= m_lengthFactor;
}

double CProjectUnits::AreaScale() const {
  // With the switch on, m_scale × m_lengthFactor is back to metres per UOR. For example, 1e-4
  // gives 1e-8 square metres per square UOR.
  const double s = ScriptEngine_AreaVolumeInSquareMetres() ? m_scale * m_lengthFactor : m_scale;
  return s * s;
}

double CProjectUnits::VolumeScale() const {
  const double s = ScriptEngine_AreaVolumeInSquareMetres() ? m_scale * m_lengthFactor : m_scale;
  return s * s * s;
}

RoseSelect* CProjectUnits::FindUnitByType(const wchar_t* unitType) {
  int kind = KIND_NONE, value = -1;
  // Null when the text names no unit type; UnitKindFromText has already shown the message.
  if (!UnitKindFromText(unitType, nullptr, kind, value)) return nullptr;
  return FindUnit(kind, value);
}

RoseSelect* CProjectUnits::GetDurationUnit(const wchar_t* propertyName) {
  // Asked for every property value written: a name of another length is passed over at once.
  const std::wstring_view name(propertyName ? propertyName : L"");
  // Any other name returns null before the unit is built.
  if (std::none_of(std::begin(kDurationProperties), std::end(kDurationProperties),
                   [name](std::wstring_view duration) { return pw::EqualNoCase(duration, name); }))
    return nullptr;
  // The unit is built once and cached; it is wrapped but never appended to m_unitSet.
  if (m_durationUnit) return m_durationUnit;
  int kind = KIND_NONE, timeType = -1;
  UnitKindFromText(L"TIMEUNIT", nullptr, kind, timeType);
  // A context-dependent time unit with all exponents zero, named by message 231.
  RoseObject* unit = units::NewInstance("IfcContextDependentUnit");
  if (!unit) return nullptr;
  unit->PutObject("Dimensions", MakeDimensions(0));
  unit->PutEnum("UnitType", timeType);
  CString years;
  CMessageOut::Format(years, 231);
  unit->PutString("Name", wcs2ifc_Encode(years, kUtf8));
  m_durationUnit = WrapUnit(unit);
  return m_durationUnit;
}

RoseSelect* CProjectUnits::FindUnit(int kind, int value) const {
  if (!m_unitSet) return nullptr;
  // A linear scan returning the first match; for the monetary kind, value is ignored.
  for (std::size_t i = 0; i < m_unitSet->Size(); ++i) {
    RoseSelect* select = m_unitSet->GetSelect(i);
    const RoseObject* unit = UnitOf(select);
    const bool match =
        (kind == KIND_NAMED && IsA(unit, "IfcNamedUnit") && units::EnumValue(unit, "UnitType") == value) ||
        (kind == KIND_DERIVED && IsA(unit, "IfcDerivedUnit") && units::EnumValue(unit, "UnitType") == value) ||
        (kind == KIND_MONETARY && IsA(unit, "IfcMonetaryUnit"));
    if (match) return select;
  }
  return nullptr;
}

bool CProjectUnits::UnitKindFromText(const wchar_t* text, CScriptParser* lexer, int& kind, int& value) {
  // The scratch IfcSIUnit and IfcDerivedUnit are created once, with no design, and are used only
  // to test enum text.
  if (!m_siTemplate) {
    RoseDomain* si = RoseDomain::Find("IfcSIUnit");
    RoseDomain* derived = RoseDomain::Find("IfcDerivedUnit");
    m_siTemplate.reset(si ? RoseObject::Create(si, nullptr) : nullptr);
    m_derivedTemplate.reset(derived ? RoseObject::Create(derived, nullptr) : nullptr);
  }
  const wchar_t* name = text ? text : L"";
  // The SI probe comes first, so a name valid for both resolves as KIND_NAMED. The value is read
  // back from the probe after the text is accepted.
  for (RoseObject* probe : {m_siTemplate.get(), m_derivedTemplate.get()}) {
    if (!probe) continue;
    if (CEntityAttrAccess(probe).SetAttributeText(name, probe->FindAttribute("UnitType"))) {
      kind = probe == m_siTemplate.get() ? KIND_NAMED : KIND_DERIVED;
      value = units::EnumValue(probe, "UnitType");
      return true;
    }
  }
  // Monetary units have no UnitType enum, so they are matched by name and given value 0.
  if (_wcsicmp(name, L"MONETARYUNIT") == 0 || _wcsicmp(name, L"IFCMONETARYUNIT") == 0) {
    kind = KIND_MONETARY;
    value = 0;
    return true;
  }
  units::ShowNotDefined(lexer, name);
  return false;
}

// A bad name or prefix is reported, but the unit is still returned with that attribute unset; an
// empty prefix is skipped.
RoseObject* CProjectUnits::MakeSIUnit(CScriptParser* lexer, int unitType, const wchar_t* name, const wchar_t* prefix) {
  RoseObject* unit = units::NewInstance("IfcSIUnit");
  if (!unit) return nullptr;
  unit->PutEnum("UnitType", unitType);
  CEntityAttrAccess access(unit);
  if (!access.SetAttributeText(name, unit->FindAttribute("Name")))
    units::ShowNotDefined(lexer, (CString(L"IfcSIUnitName:") + name).GetString());
  if (prefix && *prefix && !access.SetAttributeText(prefix, unit->FindAttribute("Prefix")))
    units::ShowNotDefined(lexer, (CString(L"IfcSIPrefix:") + prefix).GetString());
  return unit;
}

RoseObject* CProjectUnits::MakeDimensions(int lengthExponent) {
  RoseObject* dimensions = units::NewInstance("IfcDimensionalExponents");
  if (!dimensions) return nullptr;
  CEntityAttrAccess access(dimensions);
  // Only the length exponent can be non-zero: 0 for duration and degree, and 1, 2 or 3 for length,
  // area or volume.
  for (const wchar_t* exponent :
       {L"LengthExponent", L"MassExponent", L"TimeExponent", L"ElectricCurrentExponent",
        L"ThermodynamicTemperatureExponent", L"AmountOfSubstanceExponent", L"LuminousIntensityExponent"})
    access.SetInteger(exponent, exponent == std::wstring_view(L"LengthExponent") ? lengthExponent : 0);
  return dimensions;
}

RoseObject* CProjectUnits::MakeConversionBasedUnit(int unitType, const wchar_t* label, int lengthExponent,
                                                   RoseObject* siUnit, const char* valueType, double factor) {
  RoseObject* unit = units::NewInstance("IfcConversionBasedUnit");
  RoseObject* measure = units::NewInstance("IfcMeasureWithUnit");
  RoseDesign* design = RoseDesign::Current();
  // Without the measure or a design, the bare unit is returned with no factor or name set.
  if (!unit || !measure || !design) return unit;
  RoseSelect* value = RoseSelect::Create(RoseDomain::Find(design, "IfcValue"), design);
  // The factor is stored only when the select accepts valueType as its member.
  if (value && value->SetMember(valueType)) value->PutDouble(factor);
  measure->PutSelect("ValueComponent", value);
  measure->PutSelect("UnitComponent", WrapUnit(siUnit));
  unit->PutObject("Dimensions", MakeDimensions(lengthExponent));
  unit->PutEnum("UnitType", unitType);
  unit->PutString("Name", wcs2ifc_Encode(label, kUtf8));
  unit->PutObject("ConversionFactor", measure);
  return unit;
}

// Null when the IfcUnit select cannot hold the unit.
RoseSelect* CProjectUnits::WrapUnit(RoseObject* unit) {
  RoseDesign* design = RoseDesign::Current();
  if (!unit || !design) return nullptr;
  RoseSelect* select = RoseSelect::Create(RoseDomain::Find(design, "IfcUnit"), design);
  if (select && select->PutObject(unit)) return select;
  return nullptr;
}

// The select is returned even when there is no set to append it to.
RoseSelect* CProjectUnits::AddUnit(RoseObject* unit) {
  RoseSelect* select = WrapUnit(unit);
  if (select && m_unitSet) m_unitSet->AppendSelect(select);
  return select;
}

// All three append the same way; the distinction matters only to their callers.
void CProjectUnits::AddNamedUnit(RoseObject* unit) { AddUnit(unit); }
void CProjectUnits::AddDerivedUnit(RoseObject* unit) { AddUnit(unit); }
void CProjectUnits::AddMonetaryUnit(RoseObject* unit) { AddUnit(unit); }
