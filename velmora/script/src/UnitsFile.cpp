// The unit-assignment file: one entry per unit, a unit-type name followed by
// how the unit is built ("SI", "SI_CONVERSION", derived elements or a currency).
#include <velmora/script/ProjectUnits.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include <hsa/port/crt.h>
#include <velmora/step/StepCodec.h>
#include <velmora/script/EntityAttrAccess.h>
#include <zephrin/MessageOut.h>
#include <zephrin/ScriptParser.h>
#include <zephrin/SetFilePath.h>

#include "ScriptSupport.h"
#include "UnitsSupport.h"

using Corvane::IFC::CMessageOut;
using Corvane::IFC::CScriptParser;
using Corvane::IFC::CSetFilePath;
using Corvane::PlxPlatform::OutputMessagePriority;

namespace {

// Unlike script::ShowExpected, this always writes to the global message output and returns
// nothing.
void ShowExpected(CScriptParser& lexer, const wchar_t* what) {
  CMessageOut::Show(OutputMessagePriority::Error, static_cast<const wchar_t*>(lexer.MessageDetails()), 165, what);
}

// The token was there; otherwise message 165 naming what was expected.
bool Expect(bool found, CScriptParser& lexer, const wchar_t* what) {
  if (!found) ShowExpected(lexer, what);
  return found;
}

// How an element unit is named in a derived unit's text: an SI unit as its
// prefix in lower case and its name in upper case (milliMETRE), a
// conversion-based unit by its name in upper case, any other by its name.
CString ElementName(const RoseObject* unit) {
  CString text;
  // Example: an SI unit with prefix MILLI and name METRE gives milliMETRE; without a prefix only
  // the upper-case name remains.
  if (units::IsA(unit, "IfcSIUnit")) {
    if (const char* prefix = units::EnumName(unit, "Prefix")) text = CString(prefix).MakeLower();
    if (const char* name = units::EnumName(unit, "Name")) text += CString(name).MakeUpper();
    return text;
  }
  const char* name = unit->GetString("Name");
  // The stored name is decoded as UTF-8 (code page 65001); a missing name gives an empty text.
  text = CString(wcs2ifc_Decode(name ? name : "", 65001));
  if (units::IsA(unit, "IfcConversionBasedUnit")) text.MakeUpper();
  return text;
}

}  // namespace

// One factor of a derived unit: a named unit and its signed integer exponent.
struct CProjectUnits::UnitElement {
  RoseObject* unit = nullptr;
  int exponent = 1;
};

// False only when no unit-assignment file is found for the scheme; a parse error is reported, but
// the result is still true.
bool CProjectUnits::ReadUnitsFile() {
  CString path;
  if (!CSetFilePath::Find(CSetFilePath::UnitAssignments, script::kScheme, false, path)) return false;
  CScriptParser lexer;
  lexer.SetFile(path, true);
  ParseUnitsFile(lexer);
  return true;
}

bool CProjectUnits::ParseUnitsFile(CScriptParser& lexer) {
  // Each pass reads one entry; the first error ends the file, and the units added before it stay.
  while (!lexer.IsEmpty()) {
    CString name;
    if (!Expect(lexer.ExtractIdentifier(name), lexer, L"IFC Unit Type")) return false;
    int kind = KIND_NONE, value = -1;
    if (!UnitKindFromText(name, &lexer, kind, value)) {
      units::ShowNotDefined(&lexer, name);
      return false;
    }
    // A second unit of a type is taken all the same.
    if (FindUnit(kind, value))
      CMessageOut::Show(OutputMessagePriority::Warning, static_cast<const wchar_t*>(lexer.MessageDetails()), 228);
    bool complete = false;
    // Any kind other than named or derived is read as a currency entry.
    if (kind == KIND_NAMED)
      complete = ReadNamedEntry(lexer, value);
    else if (kind == KIND_DERIVED)
      complete = ReadDerivedEntry(lexer, value);
    else
      complete = ReadMonetaryEntry(lexer);
    if (!complete) return false;
  }
  return true;
}

bool CProjectUnits::ReadNamedEntry(CScriptParser& lexer, int unitType) {
  if (lexer.TestKwd(L"SI", true)) return ReadSIEntry(lexer, unitType);
  if (lexer.TestKwd(L"SI_CONVERSION", true)) return ReadSIConversionEntry(lexer, unitType);
  ShowExpected(lexer, L"SI");
  return false;
}

// Example: 'SI METRE;' gives name METRE and a null prefix; 'SI MILLI METRE;' gives prefix MILLI
// and name METRE.
bool CProjectUnits::ReadSIEntry(CScriptParser& lexer, int unitType) {
  CString first;
  if (!Expect(lexer.ExtractIdentifier(first), lexer, L"IfcSIUnitName")) return false;
  CString prefix, name;
  if (lexer.TestChar(L';')) {
    name = first;
  } else {
    prefix = first;
    if (!Expect(lexer.ExtractIdentifier(name), lexer, L"prefix:IfcSIUnitName")) return false;
    if (!Expect(lexer.TestChar(L';'), lexer, L";")) return false;
  }
  AddNamedUnit(MakeSIUnit(&lexer, unitType, name, prefix.IsEmpty() ? nullptr : prefix.GetString()));
  return true;
}

// Example: 'SI_CONVERSION foot 0.3048 METRE;' makes an SI unit METRE and, on it, a
// conversion-based unit labelled foot with factor 0.3048 as an IfcReal.
bool CProjectUnits::ReadSIConversionEntry(CScriptParser& lexer, int unitType) {
  CString label, name;
  double factor = 0.0;
  if (!Expect(lexer.ExtractIdentifier(label), lexer, L"label")) return false;
  if (!Expect(lexer.ExtractNumberLiteral(factor), lexer, L"decimal/number")) return false;
  if (!Expect(lexer.ExtractIdentifier(name), lexer, L"IfcSIUnitName")) return false;
  if (!Expect(lexer.TestChar(L';'), lexer, L";")) return false;
  RoseObject* siUnit = MakeSIUnit(&lexer, unitType, name, nullptr);
  AddConversionBasedUnit(MakeConversionBasedUnit(unitType, label, 0, siUnit, "IfcReal", factor));
  return true;
}

bool CProjectUnits::ReadDerivedEntry(CScriptParser& lexer, int unitType) {
  std::vector<UnitElement> elements;
  int sign = 1;
  // Each '/' flips the sign for every element after it, and '*' is only a separator. Example:
  // 'METRE / SECOND / SECOND' gives exponents 1, -1 and +1, because the second slash flips the
  // sign back.
  while (!lexer.TestChar(L';')) {
    if (lexer.TestChar(L'/')) {
      sign = -sign;
      continue;
    }
    if (lexer.TestChar(L'*')) continue;
    UnitElement element;
    if (!ReadDerivedElement(lexer, sign, element)) return false;
    elements.push_back(element);
  }
  // A derived unit holds at least one element.
  if (elements.empty()) {
    ShowExpected(lexer, L"IfcUnitEnum");
    return false;
  }
  RoseObject* unit = units::NewInstance("IfcDerivedUnit");
  // If the schema lacks the class, the entry is skipped but still counts as read.
  if (!unit) return true;
  RoseAttribute* elementsAttribute = unit->FindAttribute("Elements");
  RoseAggregate* set = RoseAggregate::Create(elementsAttribute->Domain(), unit->Design());
  CString numerator, denominator;
  for (const UnitElement& element : elements) {
    RoseObject* item = units::NewInstance("IfcDerivedUnitElement");
    if (!item) continue;
    item->PutObject("Unit", element.unit);
    CEntityAttrAccess(item).SetInteger(L"Exponent", element.exponent);
    set->AppendObject(item);
    CString text;
    // The text shows the absolute power, and the sign picks the side. Example: METRE^1 and
    // SECOND^-2 give (METRE)/(SECOND^2). An exponent of 0 falls into the denominator.
    const int power = std::abs(element.exponent);
    if (power == 1)
      text.Format(L"(%s)", ElementName(element.unit).GetString());
    else
      text.Format(L"(%s^%d)", ElementName(element.unit).GetString(), power);
    (element.exponent >= 1 ? numerator : denominator) += text;
  }
  unit->PutAggregate(elementsAttribute, set);
  unit->PutEnum("UnitType", unitType);
  // With only negative exponents the numerator is written as 1, e.g. 1/(SECOND).
  CString userType = numerator.IsEmpty() ? CString(L"1") : numerator;
  if (!denominator.IsEmpty()) userType += L"/" + denominator;
  unit->PutString("UserDefinedType", wcs2ifc_Encode(userType, 65001));
  AddDerivedUnit(unit);
  return true;
}

bool CProjectUnits::ReadDerivedElement(CScriptParser& lexer, int sign, UnitElement& element) {
  CString name;
  if (!Expect(lexer.ExtractIdentifier(name), lexer, L"IfcUnitEnum")) return false;
  int kind = KIND_NONE, value = -1;
  if (!UnitKindFromText(name, &lexer, kind, value)) return false;
  double exponent = 1.0;
  // A caret must be followed by a number; with no caret the exponent stays 1.
  if (lexer.TestChar(L'^') && !lexer.ExtractNumberLiteral(exponent)) {
    ShowExpected(lexer, L"decimal/number");
    return false;
  }
  // Only a named unit can be an element (a derived or monetary one cannot).
  RoseObject* unit = units::UnitOf(FindUnit(kind, value));
  // UnitOf gives null when no unit of that type is known yet, so an element can only use a unit
  // defined earlier.
  if (!units::IsA(unit, "IfcNamedUnit")) {
    units::ShowNotDefined(&lexer, name);
    return false;
  }
  element.unit = unit;
  // The exponent is truncated toward zero and clamped to ±1e9 before the cast, so the int
  // conversion cannot overflow; e.g. 2.7 after one '/' gives -2.
  element.exponent = sign * static_cast<int>(std::clamp(std::trunc(exponent), -1e9, 1e9));
  return true;
}

bool CProjectUnits::ReadMonetaryEntry(CScriptParser& lexer) {
  CString currency;
  if (!Expect(lexer.ExtractIdentifier(currency), lexer, L"IfcCurrencyEnum")) return false;
  if (!Expect(lexer.TestChar(L';'), lexer, L";")) return false;
  RoseObject* unit = units::NewInstance("IfcMonetaryUnit");
  // An unknown currency name is reported with message 229, yet the entry still counts as read and
  // the unit is added.
  if (unit && !CEntityAttrAccess(unit).SetAttributeText(currency, unit->FindAttribute("Currency")))
    units::ShowNotDefined(&lexer, (L"IfcCurrencyEnum:" + currency).GetString());
  AddMonetaryUnit(unit);
  return true;
}
