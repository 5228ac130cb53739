// Values of single-value properties between host, file, rows and script.
#include "entities/MeasureValues.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <hsa/framework/props.h>
#include <hsa/port/format.h>
#include <hsa/port/text.h>
#include <hsa/port/textutil.h>
#include <stepkit/rose.h>
#include <velmora/script/MapValue.h>
#include <velmora/step/StepCodec.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

#include "engine/ImportCurrent.h"
#include "ifc2x3/IfcValue.h"

namespace {

using Corvane::IFC::CMessageOut;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;

// A real of the value cell as "%lf" unless that takes more (1e300 does).
constexpr size_t kValueChars = 255;

// What a unit text makes of a host value.
enum class Target { Real, Integer, Text, CompoundAngle, PlainReal };

// The default, a null type with PlainReal, is what an unknown unit text gets, so its number is
// written as a plain IfcReal.
struct Member {
  RoseDomain* type = nullptr;  // null: the plain IfcReal
  Target target = Target::PlainReal;
};

// Derived measures that the export writes as plain reals: the schema's
// members after IfcLinearMomentMeasure and a few before it.
constexpr const char* kPlainDerived[] = {
    "IFCLUMINOUSINTENSITYDISTRIBUTIONMEASURE",
    "IFCCURVATUREMEASURE",
    "IFCMASSPERLENGTHMEASURE",
    "IFCMODULUSOFLINEARSUBGRADEREACTIONMEASURE",
    "IFCMODULUSOFROTATIONALSUBGRADEREACTIONMEASURE",
    "IFCROTATIONALMASSMEASURE",
    "IFCSECTIONALAREAINTEGRALMEASURE",
    "IFCSECTIONMODULUSMEASURE",
    "IFCTEMPERATUREGRADIENTMEASURE",
    "IFCTHERMALEXPANSIONCOEFFICIENTMEASURE",
    "IFCWARPINGCONSTANTMEASURE",
    "IFCWARPINGMOMENTMEASURE",
    "IFCSOUNDPOWERMEASURE",
    "IFCSOUNDPRESSUREMEASURE",
    "IFCHEATINGVALUEMEASURE",
    "IFCPHMEASURE",
    "IFCIONCONCENTRATIONMEASURE",
};

// Older data carries three long names cut to 30 characters.
constexpr const char* kShortForms[][2] = {
    {"IFCTHERMODYNAMICTEMPERATUREMEA", "IFCTHERMODYNAMICTEMPERATUREMEASURE"},
    {"IFCISOTHERMALMOISTURECAPACITYM", "IFCISOTHERMALMOISTURECAPACITYMEASURE"},
    {"IFCMODULUSOFSUBGRADEREACTIONME", "IFCMODULUSOFSUBGRADEREACTIONMEASURE"},
};

bool IsPlainDerived(const std::string& upper) {
  for (const char* name : kPlainDerived)
    if (upper == name) return true;
  return false;
}

// The recognised measure members by upper-case name, made once from the schema.
const std::map<std::string, Member>& Members() {
  // Built once on first use. Measure members become Text when their kind is string and Real
  // otherwise. Derived members are Integer or Real by kind, except the compound angle.
  // Plain-derived reals and other kinds get no entry, so they take the default.
  static const std::map<std::string, Member> members = [] {
    std::map<std::string, Member> out;
    RoseSchema* schema = ifc2x3::IfcValue::Domain()->Schema();
    if (RoseDomain* measures = RoseDomain::Find(schema, "IfcMeasureValue"))
      for (RoseDomain* type : measures->SelectMembers()) {
        if (type->UpperName() == "IFCCOMPLEXNUMBER") continue;
        const Target target = type->Kind() == RoseKind::String ? Target::Text : Target::Real;
        out[type->UpperName()] = {type, target};
      }
    if (RoseDomain* derived = RoseDomain::Find(schema, "IfcDerivedMeasureValue"))
      for (RoseDomain* type : derived->SelectMembers()) {
        const std::string& upper = type->UpperName();
        if (upper == "IFCCOMPOUNDPLANEANGLEMEASURE")
          out[upper] = {type, Target::CompoundAngle};
        else if (type->Kind() == RoseKind::Integer)
          out[upper] = {type, Target::Integer};
        else if (type->Kind() == RoseKind::Real && !IsPlainDerived(upper))
          out[upper] = {type, Target::Real};
      }
    for (const auto& form : kShortForms)
      if (const auto found = out.find(form[1]); found != out.end()) out[form[0]] = found->second;
    return out;
  }();
  return members;
}

// Only ASCII letters are upper-cased, so "ifcLengthMeasure" finds "IFCLENGTHMEASURE". An unknown
// text gives the default Member.
Member FindMember(const wchar_t* unitText) {
  std::string upper = wcs2ifc_Utf8(unitText);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const auto& members = Members();
  const auto found = members.find(upper);
  return found == members.end() ? Member{} : found->second;
}

// The host value as its getter of the host type reads it.
struct HostValue {
  // The host type picks which one of the fields below is read; the rest stay zero or null.
  int type = 0;
  const wchar_t* text = nullptr;
  int16_t int16 = 0;
  int32_t int32 = 0;
  double real = 0.0;
};

HostValue ReadHostValue(const vnpropertyvalue* value) {
  HostValue host;
  // Types other than 1 to 4 read nothing, and the value stays all zero.
  host.type = hsaVNPropertyValue_getType(value);
  switch (host.type) {
    case 1:
      host.text = hsaVNPropertyValue_getStringValue(value);
      break;
    case 2:
      host.int16 = hsaVNPropertyValue_getInt16Value(value);
      break;
    case 3:
      host.int32 = hsaVNPropertyValue_getInt32Value(value);
      break;
    case 4:
      host.real = hsaVNPropertyValue_getDoubleValue(value);
      break;
    default:
      break;
  }
  return host;
}

// A text that is wholly one number (blanks around it allowed).
std::optional<double> ReadNumber(const wchar_t* text) {
  if (!text) return std::nullopt;
  wchar_t* end = nullptr;
  const double number = std::wcstod(text, &end);
  // wcstod skips leading blanks itself, so " 12.5 " is read. "12.5 m", "inf" and "nan" are
  // rejected.
  if (end == text) return std::nullopt;
  while (*end == L' ' || *end == L'\t') ++end;
  if (*end != L'\0' || !std::isfinite(number)) return std::nullopt;
  return number;
}

// The number of the host value, whatever its host type holds; none for a text
// that is no number.
std::optional<double> HostNumber(const HostValue& host) {
  switch (host.type) {
    case 1:
      return ReadNumber(host.text);
    case 2:
      return host.int16;
    case 3:
      return host.int32;
    case 4:
      return host.real;
    default:
      return std::nullopt;
  }
}

// Integers of a measure: a real is rounded half away from zero.
std::optional<int64_t> HostInteger(const HostValue& host) {
  // Host integers are taken as they are.
  if (host.type == 2) return host.int16;
  if (host.type == 3) return host.int32;
  const std::optional<double> number = HostNumber(host);
  // NaN fails the `<` test, and the bound keeps llround inside int64_t. Halves round away from
  // zero: 2.5 gives 3 and -2.5 gives -3.
  if (!number || !(std::fabs(*number) < 9.2e18)) return std::nullopt;
  return static_cast<int64_t>(std::llround(*number));
}

// Three or four integers, each separated from the next by blanks, ";", ","
// or ":" (degrees, minutes, seconds and millionths of a second), within the
// schema's ranges and all of one sign.
std::optional<std::vector<int64_t>> ReadCompoundAngle(const wchar_t* text) {
  if (!text) return std::nullopt;
  std::vector<int64_t> parts;
  const wchar_t* at = text;
  while (true) {
    while (*at == L' ') ++at;
    if (*at == L'\0') break;
    wchar_t* end = nullptr;
    const long long part = std::wcstoll(at, &end, 10);
    // A fifth number, or a character that starts no number, rejects the whole text. "12;;30" fails
    // at the second ';', and so does "12x".
    if (end == at || parts.size() == 4) return std::nullopt;
    parts.push_back(part);
    at = end;
    while (*at == L' ') ++at;
    if (*at == L';' || *at == L',' || *at == L':') ++at;
  }
  if (parts.size() < 3) return std::nullopt;
  // The first part is bounded only by int64_t. Minutes and seconds run from -59 to 59, millionths
  // from -999999 to 999999.
  const int64_t limits[] = {INT64_MAX, 60, 60, 1000000};
  bool positive = true, negative = true;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i] <= -limits[i] || parts[i] >= limits[i]) return std::nullopt;
    positive = positive && parts[i] >= 0;
    negative = negative && parts[i] <= 0;
  }
  // Zeros fit either sign: "-12;-30;0" is kept, "12;-30;15" is not.
  if (!positive && !negative) return std::nullopt;
  return parts;
}

// The host value as text for the warning; reals use their shortest form.
std::wstring HostValueText(const HostValue& host) {
  switch (host.type) {
    case 1:
      return host.text ? host.text : L"";
    case 2:
      return std::to_wstring(host.int16);
    case 3:
      return std::to_wstring(host.int32);
    case 4:
      return pw::ShortestText(host.real);
    default:
      return L"";
  }
}

void ReportNotExported(const HostValue& host, const Member& member, const wchar_t* setName,
                       const wchar_t* propertyName) {
  CString details;
  // A null type means the plain IfcReal the value would have taken.
  const std::wstring type = member.type ? pw::FromUtf8(member.type->Name()) : L"IfcReal";
  CMessageOut::Format(details, MSG_VALUE_OUT_OF_RANGE, HostValueText(host), type);
  CMessageOut::Show(Priority::Warning, details.GetString(), MSG_PROPERTY_NOT_EXPORTED,
                    std::wstring(setName ? setName : L""), std::wstring(propertyName ? propertyName : L""));
}

// Without unit text the host type decides.
RoseSelect* PlainValue(const HostValue& host, RoseDesign* design) {
  ifc2x3::IfcValue value = ifc2x3::IfcValue::Create(design);
  switch (host.type) {
    case 1:
      // A null text leaves the property without value.
      if (!host.text) return nullptr;
      value._IfcText(wcs2ifc_Utf8(host.text));
      break;
    case 2:
      value._IfcInteger(host.int16);
      break;
    case 4:
      value._IfcReal(host.real);
      break;
    default:
      value._IfcInteger(host.type == 3 ? host.int32 : 0);
      break;
  }
  return value.get();
}

// Non-string members give null.
const char* TextOf(const RoseSelect* value) {
  const RoseKind kind = value->Kind();
  return kind == RoseKind::String ? value->GetString() : nullptr;
}

// The members that have a "PROPERTY,..." line, and whether their value is a number.
struct LineMember {
  const char* name;
  bool real;
};
// Only these member names, matched exactly and case-sensitively, give a line. A false `real` means
// the value is written as an integer or a text, by its kind.
constexpr LineMember kLineMembers[] = {
    {"IfcThermodynamicTemperatureMeasure", true},
    {"IfcPlaneAngleMeasure", true},
    {"IfcNumericMeasure", true},
    {"IfcPositiveLengthMeasure", true},
    {"IfcDescriptiveMeasure", false},
    {"IfcPositivePlaneAngleMeasure", true},
    {"IfcPowerMeasure", true},
    {"IfcVolumetricFlowRateMeasure", true},
    {"IfcInteger", false},
    {"IfcReal", true},
    {"IfcIdentifier", false},
    {"IfcLabel", false},
    {"IfcText", false},
};

}  // namespace

// Returns true with *out null for no value and for a text measure given a non-text value. It
// returns false when no select can be made, or when the number, integer or angle cannot be read;
// in that case a warning is shown and *out stays null. For example, unit "IfcLengthMeasure" with
// "12.5" gives that member holding 12.5, and with "abc" a warning.
bool MeasureValue_fromHost(vnpropertyvalue* value, const wchar_t* setName, const wchar_t* propertyName,
                           RoseSelect** out) {
  *out = nullptr;
  if (!value) return true;
  RoseDesign* design = RoseDesign::Current();
  const HostValue host = ReadHostValue(value);
  const wchar_t* unitText = hsaVNPropertyValue_getUnits(value);
  if (!unitText) {
    *out = PlainValue(host, design);
    return true;
  }
  const Member member = FindMember(unitText);
  // A measure of words: a value that is no text leaves the property without value.
  if (member.target == Target::Text && (host.type != 1 || !host.text)) return true;
  RoseSelect* select = RoseSelect::Create(ifc2x3::IfcValue::Domain(), design);
  if (!select) return false;
  switch (member.target) {
    case Target::Text:
      select->SetMember(member.type);
      select->PutString(wcs2ifc_Utf8(host.text));
      break;
    case Target::Integer: {
      const std::optional<int64_t> number = HostInteger(host);
      if (!number) break;
      select->SetMember(member.type);
      select->PutInteger(*number);
      break;
    }
    case Target::CompoundAngle: {
      // A compound angle is read only from text; a numeric host value leaves the select unset.
      const auto parts = host.type == 1 ? ReadCompoundAngle(host.text) : std::nullopt;
      if (!parts) break;
      RoseAggregate* list = RoseAggregate::Create(member.type, design);
      if (!list) break;
      for (const int64_t part : *parts) list->AppendInteger(part);
      select->SetMember(member.type);
      select->PutAggregate(list);
      break;
    }
    case Target::Real:
    case Target::PlainReal: {
      const std::optional<double> number = HostNumber(host);
      if (!number) break;
      // A null type, from an unknown unit or a plain-derived measure, falls back to the plain real
      // member.
      if (member.type)
        select->SetMember(member.type);
      else
        select->SetMember("_IfcReal");
      select->PutDouble(*number);
      break;
    }
  }
  if (!select->IsSet()) {
    ReportNotExported(host, member, setName, propertyName);
    return false;
  }
  *out = select;
  return true;
}

// Both cells are cleared first and stay empty for a null or unset value, or for a kind not handled
// below.
void MeasureValue_toCells(const RoseSelect* value, std::wstring* text, std::wstring* type) {
  text->clear();
  type->clear();
  const RoseDomain* member = value ? value->Member() : nullptr;
  if (!member || !value->IsSet()) return;
  switch (value->Kind()) {
    case RoseKind::Real:
      *text = ImportRealText(value->GetDouble(), false, kValueChars);
      break;
    case RoseKind::Integer:
      *text = std::to_wstring(value->GetInteger());
      break;
    case RoseKind::String:
      *text = wcs2ifc_Wide(value->GetString());
      break;
    case RoseKind::Boolean:
      *text = value->GetBoolean() == ROSE_TRUE ? L"true" : L"false";
      break;
    case RoseKind::Aggregate: {
      const RoseAggregate* list = value->GetAggregate();
      // An empty list leaves the text empty, though the type cell is still filled.
      if (!list || list->Size() == 0) break;
      // A complex number shows only its first part.
      if (std::strcmp(member->Name(), "IfcComplexNumber") == 0) {
        *text = ImportRealText(list->GetDouble(0), false, kValueChars);
        break;
      }
      // Every part of a compound angle, as the export reads it back.
      for (size_t i = 0; i < list->Size(); ++i) {
        // Parts are joined by ';', which ReadCompoundAngle accepts. For example, {12,30,15} gives
        // "12;30;15".
        if (i > 0) text->push_back(L';');
        text->append(std::to_wstring(list->GetInteger(i)));
      }
      break;
    }
    default:
      return;
  }
  *type = pw::FromUtf8(member->Name());
}

// Starts undefined and stays so for unset values and lists.
void MeasureValue_toMapValue(const RoseSelect* value, CMapValue& out) {
  out.SetUndefined();
  const RoseDomain* member = value ? value->Member() : nullptr;
  if (!member || !value->IsSet()) return;
  switch (value->Kind()) {
    case RoseKind::Real:
      out = CMapValue(value->GetDouble());
      break;
    case RoseKind::Integer:
      // Integers become doubles, as the script value holds them.
      out = CMapValue(static_cast<double>(value->GetInteger()));
      break;
    case RoseKind::Boolean:
    case RoseKind::Logical: {
      const uint8_t truth = value->GetBoolean();
      // Only true and false map to 1 and 0; any third logical value stays undefined.
      if (truth == ROSE_TRUE || truth == ROSE_FALSE) out = CMapValue(truth == ROSE_TRUE ? 1 : 0);
      break;
    }
    case RoseKind::String:
      if (const char* text = value->GetString()) out = CMapValue(CString(wcs2ifc_Wide(text).c_str()));
      break;
    default:
      // The toolkit's lists are no instances a script value could hold.
      break;
  }
}

// Builds "PROPERTY,<member>,<name>,<value>" for the listed members and gives an empty string for
// any other or unset value. Numeric members write the value as ImportRealText gives it, capped at
// kValueChars.
std::wstring MeasureValue_toLine(const RoseSelect* value, const char* name) {
  const RoseDomain* member = value ? value->Member() : nullptr;
  if (!member || !value->IsSet()) return std::wstring();
  for (const LineMember& line : kLineMembers) {
    if (std::strcmp(member->Name(), line.name) != 0) continue;
    std::wstring text = L"PROPERTY,";
    text.append(pw::FromUtf8(line.name)).append(L",").append(wcs2ifc_Wide(name)).append(L",");
    if (line.real)
      text.append(ImportRealText(value->GetDouble(), false, kValueChars));
    else if (value->Kind() == RoseKind::Integer)
      text.append(std::to_wstring(value->GetInteger()));
    else
      text.append(wcs2ifc_Wide(TextOf(value)));
    return text;
  }
  return std::wstring();
}
