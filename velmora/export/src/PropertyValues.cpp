/*
 * Turns a property definition and its list of mapped values into IFC property or quantity entities
 * in the current design, for the IFC2x3 or IFC4 schema chosen at build time. IfcExp_CreateProperty
 * picks a builder by property type; builders make their IfcValue selects through
 * IfcExp_CreateIfcValue, which finds the member for the data type and has IfcExp_PutSelectValue
 * check its range and store it as that member needs, then attach a unit from
 * IfcExp_GetPropertyUnit. Answers about types and select members are kept in function-local static
 * maps. Problems show numbered messages and mostly end in a null result.
 */
#include <velmora/export/PropertyValues.h>

#include <cmath>
#include <cstring>
#include <cwchar>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <hsa/port/crt.h>
#include <velmora/script/ProjectUnits.h>
#include <velmora/script/ScriptEngine.h>
#include <velmora/step/StepCodec.h>
#include <zephrin/PropDef.h>

#ifdef VELMORA_SCRIPT_IFC2X3
#include <hsa/core/list.h>
#include <ifc2x3/IfcMaterial.h>
#include <ifc2x3/IfcPropertyBoundedValue.h>
#include <ifc2x3/IfcPropertyEnumeratedValue.h>
#include <ifc2x3/IfcPropertyReferenceValue.h>
#include <ifc2x3/IfcPropertySingleValue.h>
#include <ifc2x3/IfcPropertyTableValue.h>
#include <ifc2x3/IfcQuantityArea.h>
#include <ifc2x3/IfcQuantityLength.h>
#include <ifc2x3/IfcQuantityVolume.h>
#include <ifc2x3/IfcTypeObject.h>
#include <ifc2x3/IfcUnit.h>
#include <ifc2x3/IfcValue.h>
#include <zephrin/MessageOut.h>
#else
#include <ifc4/IfcMaterial.h>
#include <ifc4/IfcPropertyBoundedValue.h>
#include <ifc4/IfcPropertyEnumeratedValue.h>
#include <ifc4/IfcPropertyReferenceValue.h>
#include <ifc4/IfcPropertySingleValue.h>
#include <ifc4/IfcPropertyTableValue.h>
#include <ifc4/IfcQuantityArea.h>
#include <ifc4/IfcQuantityLength.h>
#include <ifc4/IfcQuantityVolume.h>
#include <ifc4/IfcUnit.h>
#include <ifc4/IfcValue.h>
#include <velmora/geometry/GeometryCache.h>

#include "ScriptMessage.h"
#endif

namespace {

namespace ifcs = property_schema;
using Corvane::IFC::CMapping;
using Corvane::IFC::CMessageOut;
using Corvane::IFC::CPropDef;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;

// Quantities must reach this value to be written; IfcExp_CreateQuantity returns null below it.
constexpr double kQuantityMinimum = 1e-7;
// Used as the precision when the script engine gives no project units.
constexpr double kDefaultPrecision = 1e-5;

#ifdef VELMORA_SCRIPT_IFC2X3
constexpr CMapping::Scheme kScheme = CMapping::SchemeIfc2x3;
// The IFC2x3 engine runs no script around its properties yet: its messages
// go straight to the message output.
template <class... A>
void ScriptMessage_Show(Priority priority, const wchar_t* details, int id, const A&... args) {
  CMessageOut::Show(priority, details, id, args...);
}
// Reals are written as the row gives them.
double RoundToSignificantDigits(double x) { return x; }
#else
constexpr CMapping::Scheme kScheme = CMapping::SchemeIfc4;
#endif

// Callers check for null: Precision falls back to kDefaultPrecision and IfcExp_GetPropertyUnit
// gives no unit.
CProjectUnits* Units() { return ScriptEngine_ProjectUnits(); }

bool IsClassAllowed(const char* name) { return ScriptEngine_IsClassAllowed(name); }

// A definition of plain text values, looked up in no definition file.
CPropDef TextDefinition(const wchar_t* psetName, const wchar_t* propName) {
  CPropDef definition;
  definition.Construct(kScheme, psetName, propName, L"IfcText", false);
  return definition;
}

// Message 180 when more than one value is given; false for none.
bool ScalarCheck(const CPropDef& definition, const CMapValueList& values) {
  if (values.empty()) return false;
  // Several values only warn: true is still returned and callers use the first value.
  if (values.size() > 1)
    ScriptMessage_Show(Priority::Warning, nullptr, 180, definition.PropName(), definition.PsetName());
  return true;
}

ifcs::IfcPropertySingleValue* CreateSingleValue(const CPropDef& definition, const CMapValueList& values) {
  if (!ScalarCheck(definition, values)) return nullptr;
  // Only the first value becomes the nominal value; a failed conversion or creation yields null.
  RoseSelect* value = IfcExp_CreateIfcValue(definition, values.front());
  if (!value) return nullptr;
  auto* property = ifcs::IfcPropertySingleValue::Create(RoseDesign::Current());
  if (!property) return nullptr;
  property->NominalValue(ifcs::IfcValue(value));
  // The unit is optional and set only when one is found for the definition.
  if (RoseSelect* unit = IfcExp_GetPropertyUnit(definition)) property->Unit(ifcs::IfcUnit(unit));
  return property;
}

ifcs::IfcPropertySingleValue* CreateTextValue(const CPropDef& definition, const CMapValueList& values) {
  // The definition's own data type is dropped, so the values are written as IfcText under the same
  // set and property names.
  return CreateSingleValue(TextDefinition(definition.PsetName(), definition.PropName()), values);
}

// A second select holding the same value, for a value written twice.
RoseSelect* CopyValue(const RoseSelect* value) {
  // The copy takes the source's domain and member, then its value by kind; any other kind, such as
  // an entity reference, gives null.
  RoseSelect* copy = RoseSelect::Create(value->Domain(), RoseDesign::Current());
  if (!copy || !copy->SetMember(value->Member())) return nullptr;
  switch (value->Kind()) {
    case RoseKind::Integer:
      copy->PutInteger(value->GetInteger());
      break;
    case RoseKind::Real:
      copy->PutDouble(value->GetDouble());
      break;
    case RoseKind::String:
      copy->PutString(value->GetString());
      break;
    case RoseKind::Boolean:
    case RoseKind::Logical:
      copy->PutBoolean(value->GetBoolean());
      break;
    default:
      return nullptr;
  }
  return copy;
}

// One value is the upper bound and set point; two are lower and upper bound
// with the lower as set point; three are lower bound, set point and upper bound.
// The IFC2x3 bounded value has no set point.
#ifdef VELMORA_SCRIPT_IFC2X3
constexpr bool kHasSetPoint = false;
#else
constexpr bool kHasSetPoint = true;
#endif
ifcs::IfcPropertyBoundedValue* CreateBoundedValue(const CPropDef& definition, const CMapValueList& values) {
  if (values.empty()) return nullptr;
  // The first value must convert or no property is made; values beyond the third are not read.
  RoseSelect* first = IfcExp_CreateIfcValue(definition, values[0]);
  if (!first) return nullptr;
  auto* property = ifcs::IfcPropertyBoundedValue::Create(RoseDesign::Current());
  if (!property) return nullptr;
  RoseSelect* lower = nullptr;
  RoseSelect* upper = nullptr;
  RoseSelect* setPoint = nullptr;
  // For (2, 5) the lower bound is 2, the upper 5 and the set point a copy of 2; for (2, 3, 5) they
  // are 2, 5 and 3. A bound whose conversion fails is left unset.
  if (values.size() == 1) {
    upper = first;
    if (kHasSetPoint) setPoint = CopyValue(first);
  } else if (values.size() == 2) {
    lower = first;
    upper = IfcExp_CreateIfcValue(definition, values[1]);
    if (kHasSetPoint) setPoint = CopyValue(first);
  } else {
    lower = first;
    if (kHasSetPoint) setPoint = IfcExp_CreateIfcValue(definition, values[1]);
    upper = IfcExp_CreateIfcValue(definition, values[2]);
  }
  if (lower) property->LowerBoundValue(ifcs::IfcValue(lower));
  if (upper) property->UpperBoundValue(ifcs::IfcValue(upper));
#ifdef VELMORA_SCRIPT_IFC2X3
  // Under IFC2x3 no set point is ever made; the cast only marks the variable as used.
  static_cast<void>(setPoint);
#else
  if (setPoint) property->SetPointValue(ifcs::IfcValue(setPoint));
#endif
  if (RoseSelect* unit = IfcExp_GetPropertyUnit(definition)) property->Unit(ifcs::IfcUnit(unit));
  return property;
}

ifcs::IfcPropertyEnumeratedValue* CreateEnumeratedValue(const CPropDef& definition, const CMapValueList& values) {
  if (!ScalarCheck(definition, values)) return nullptr;
  // The enumeration value is converted as text whatever data type the definition names, and no
  // unit is attached.
  RoseSelect* value = IfcExp_CreateIfcValue(TextDefinition(nullptr, nullptr), values.front());
  if (!value) return nullptr;
  auto* property = ifcs::IfcPropertyEnumeratedValue::Create(RoseDesign::Current());
  if (!property) return nullptr;
  property->init_EnumerationValues().push_back(ifcs::IfcValue(value));
  return property;
}

// The material of that name in the design, made when there is none.
ifcs::IfcMaterial* FindOrCreateMaterial(const std::string& name) {
  RoseDesign* design = RoseDesign::Current();
  // Materials in the design are visited in turn; the first whose set name equals the UTF-8 text is
  // returned.
  RoseCursor cursor(design, ifcs::IfcMaterial::Domain());
  while (RoseObject* object = cursor.Next())
    if (auto* material = rose_cast<ifcs::IfcMaterial>(object);
        material && material->isset_Name() && name == material->Name())
      return material;
  auto* material = ifcs::IfcMaterial::Create(design);
  if (material) material->Name(name);
  return material;
}

ifcs::IfcProperty* CreateMaterialReferenceValue(const CPropDef& definition, const CMapValueList& values) {
  if (!ScalarCheck(definition, values)) return nullptr;
  // Nothing is made when reference values are not allowed or the value is empty.
  if (!IsClassAllowed("IfcPropertyReferenceValue") || values.front().IsEmpty()) return nullptr;
  ifcs::IfcMaterial* material = FindOrCreateMaterial(wcs2ifc_Utf8(values.front().ToString()));
  auto* property = ifcs::IfcPropertyReferenceValue::Create(RoseDesign::Current());
  // Without a material the property is still returned, with no PropertyReference.
  if (!property || !material) return property;
  RoseSelect* reference =
      RoseSelect::Create(RoseDomain::Find(RoseDesign::Current(), "IfcObjectReferenceSelect"), RoseDesign::Current());
#ifdef VELMORA_SCRIPT_IFC2X3
  constexpr const char* kMaterialMember = "_IfcMaterial";
#else
  constexpr const char* kMaterialMember = "_IfcMaterialDefinition";
#endif
  // The select reaches the material through the schema's member name; if any step fails the
  // property goes back without its reference.
  if (reference && reference->SetMember(kMaterialMember) && reference->PutObject(material))
    property->PutSelect("PropertyReference", reference);
  return property;
}

ifcs::IfcProperty* CreateReferenceValue(const CPropDef& definition, const CMapValueList& values) {
  // The data type is compared without case; every kind but material is written as a text single
  // value, not a reference value.
  const wchar_t* type = definition.IfcDataType();
  if (_wcsicmp(type, L"_IfcCalendarDate") == 0) {
    if (!ScalarCheck(definition, values)) return nullptr;
    // A date starting with a minus normalises to empty text, which IfcExp_PutSelectValue refuses,
    // so no property is made.
    return CreateTextValue(definition, {CMapValue(IfcExp_NormalizeDateText(values.front().ToString()))});
  }
  // All values are passed on, so several give message 180 and only the first is written.
  if (_wcsicmp(type, L"_IfcOrganization") == 0) return CreateTextValue(definition, values);
  if (_wcsicmp(type, L"_IfcMaterial") == 0) return CreateMaterialReferenceValue(definition, values);
  if (_wcsicmp(type, L"_IfcClassificationReference") == 0) {
    if (!ScalarCheck(definition, values)) return nullptr;
    if (!IsClassAllowed("IfcPropertyReferenceValue") || values.front().IsEmpty()) return nullptr;
    return CreateTextValue(definition, {values.front()});
  }
  // Any other data type gets message 230 and is written as text.
  ScriptMessage_Show(Priority::Error, nullptr, 230, type);
  return CreateTextValue(definition, values);
}

// An expression followed by pairs of defining and defined values; a single
// value a stands for (a, 1, a).
ifcs::IfcPropertyTableValue* CreateTableValue(const CPropDef& definition, const CMapValueList& given) {
  if (given.empty()) return nullptr;
  // A single value 7 becomes (7, 1, 7): expression 7 and one row with defining value 1 and defined
  // value 7.
  const CMapValueList values = given.size() == 1 ? CMapValueList{given[0], CMapValue(1), given[0]} : given;
  auto* property = ifcs::IfcPropertyTableValue::Create(RoseDesign::Current());
  if (!property) return nullptr;
  property->Expression(wcs2ifc_Utf8(values[0].ToString()));
  // Copies marked for the defining and the defined column are used to convert that column's values
  // and find its unit.
  CPropDef defining(definition);
  defining.SetTableColoumn(CPropDef::DefiningValue);
  CPropDef defined(definition);
  defined.SetTableColoumn(CPropDef::DefinedValue);
  size_t next = 1;
  // Pairs are read from index 1 while both members exist; a pair whose key or value fails to
  // convert is skipped without a message.
  for (; next + 1 < values.size(); next += 2) {
    RoseSelect* key = IfcExp_CreateIfcValue(defining, values[next]);
    if (!key) continue;
    // A defining value without its defined value is left unused.
    RoseSelect* value = IfcExp_CreateIfcValue(defined, values[next + 1]);
    if (!value) continue;
    property->init_DefiningValues().push_back(ifcs::IfcValue(key));
    property->init_DefinedValues().push_back(ifcs::IfcValue(value));
  }
  // For (e, k1, v1, k2) the loop handles k1 and v1 and stops at next 3; the lone k2 gets message
  // 273, but only when it would convert.
  if (next < values.size() && IfcExp_CreateIfcValue(defining, values[next])) {
    CString details;
    CMessageOut::Format(details, 271);
    ScriptMessage_Show(Priority::Error, details, 273, definition.PsetName(), definition.PropName());
  }
  if (RoseSelect* unit = IfcExp_GetPropertyUnit(defining)) property->DefiningUnit(ifcs::IfcUnit(unit));
  if (RoseSelect* unit = IfcExp_GetPropertyUnit(defined)) property->DefinedUnit(ifcs::IfcUnit(unit));
  return property;
}

// The project's precision, the lower bound of positive measures.
double Precision() {
  const CProjectUnits* units = Units();
  return units ? units->Precision() : kDefaultPrecision;
}

bool PutTruth(RoseSelect* select, const CMapValue& value) {
  // A boolean takes any nonzero integer as true; a logical reads its text trimmed of blanks and
  // dots, so .T. and T both count, and may be unknown; other text fails.
  if (select->Kind() == RoseKind::Boolean) return select->PutBoolean(value.ToInt() != 0 ? ROSE_TRUE : ROSE_FALSE);
  CString text(value.ToString());
  text.Trim().Trim(L'.');
  if (text.CompareNoCase(L"T") == 0 || text.CompareNoCase(L"TRUE") == 0) return select->PutBoolean(ROSE_TRUE);
  if (text.CompareNoCase(L"F") == 0 || text.CompareNoCase(L"FALSE") == 0) return select->PutBoolean(ROSE_FALSE);
  if (text.CompareNoCase(L"U") == 0 || text.CompareNoCase(L"UNKNOWN") == 0) return select->PutBoolean(ROSE_UNKNOWN);
  return false;
}

void ShowRefusedPut(const RoseSelect* select, const char* put, const char* member) {
  // Message 230 names the select's type, the refused put and the member, joined as one text.
  const std::string text = std::string(select->Domain()->Name()).append(put).append(member);
  ScriptMessage_Show(Priority::Error, nullptr, 230, wcs2ifc_Decode(text.c_str(), CP_UTF8).c_str());
}

const std::map<std::wstring, const wchar_t*, std::less<>>& ValueTypeWords() {
  // Value type words map to IFC data type names, with the empty word meaning text.
  static const std::map<std::wstring, const wchar_t*, std::less<>> words = {
      {L"", L"IfcText"},
      {L"boolean", L"IfcBoolean"},
      {L"integer", L"IfcInteger"},
      {L"double", L"IfcReal"},
      {L"decimal", L"IfcReal"},
      {L"float", L"IfcReal"},
      {L"negativeInteger", L"IfcInteger"},
      {L"positiveInteger", L"IfcInteger"},
      {L"byte", L"IfcInteger"},
      {L"short", L"IfcInteger"},
      {L"int", L"IfcInteger"},
      {L"long", L"IfcInteger"},
      {L"unsignedByte", L"IfcInteger"},
      {L"unsignedShort", L"IfcInteger"},
      {L"unsignedInt", L"IfcInteger"},
      {L"unsignedLong", L"IfcInteger"},
      {L"bVolumeUnitsType", L"IfcVolumeMeasure"},
      {L"bAreaUnitsType", L"IfcAreaMeasure"},
      {L"bWorkingUnitsType", L"IfcLengthMeasure"},
      {L"string", L"IfcText"},
      {L"time", L"IfcInteger"},
      {L"bEnumLookupType", L"IfcText"},
      {L"bDateTimeType", L"IfcText"},
      {L"bClassificationType", L"IfcLabel"},
      {L"bPartType", L"IfcLabel"},
      {L"anyURI", L"IfcLabel"},
      {L"bStructuralSectionType", L"IfcLabel"},
      {L"bWeightUnitsType", L"IfcLabel"},
      {L"bUnitWeightUnitsType", L"IfcLabel"},
      {L"bDensityUnitsType", L"IfcLabel"},
      {L"bCellType", L"IfcLabel"},
      {L"bLogical", L"IfcLogical"},
      {L"bAngleUnitsType", L"IfcPlaneAngleMeasure"},
  };
  return words;
}

// Every property value asks the following of its data type; the schema's selects and the
// measure table never change, so each answer is kept per type name (and schema or select).

// The type is a member of one of the selects an IfcValue holds in the design's schema.
bool IsIfcValueMember(RoseDesign* design, const std::string& member) {
  // A type counts when any of the three inner selects has a select path to it.
  for (const char* inner : {"IfcSimpleValue", "IfcMeasureValue", "IfcDerivedMeasureValue"}) {
    const RoseDomain* domain = RoseDomain::Find(design, inner);
    if (domain && !domain->FindSelectPath(member).empty()) return true;
  }
  return false;
}

// The IfcValue member a data type names ("_IfcText" for one that is none).
struct ValueMember {
  std::string member;
  bool known = false;
};

const ValueMember& ValueMemberOf(RoseDesign* design, const wchar_t* dataType) {
  // Kept per schema, then per data type name; a null design keys on a null schema, and std::map
  // nodes never move, so returned references stay valid as entries are added.
  static std::map<const RoseSchema*, std::map<std::wstring, ValueMember, std::less<>>> kept;
  std::map<std::wstring, ValueMember, std::less<>>& ofSchema = kept[design ? design->Schema() : nullptr];
  const std::wstring_view type(dataType ? dataType : L"");
  if (const auto found = ofSchema.find(type); found != ofSchema.end()) return found->second;
  ValueMember made{wcs2ifc_Utf8(dataType), false};
  made.known = IsIfcValueMember(design, made.member);
  // An unknown type is stored as IfcText, and since the kept entry stays unknown,
  // IfcExp_CreateIfcValue shows message 230 on every call for it.
  if (!made.known) made.member = "_IfcText";
  return ofSchema.emplace(type, std::move(made)).first->second;
}

// How a member of a select takes a value: its type (null when the select has no such member),
// the range its numbers must keep and how they are stored.
enum class Range { Any, UnitInterval, AbovePrecision };
struct MemberUse {
  RoseDomain* type = nullptr;
  Range range = Range::Any;
  CPropDef::CType kind = CPropDef::CTypeText;
  bool date = false;  // IfcDate: its text normalised
};

const MemberUse& MemberUseOf(const RoseSelect* select, std::string_view member) {
  static std::map<const RoseDomain*, std::map<std::string, MemberUse, std::less<>>> kept;
  // Kept per select domain, then per member name, so the select path is searched once for each.
  std::map<std::string, MemberUse, std::less<>>& ofSelect = kept[select->Domain()];
  if (const auto found = ofSelect.find(member); found != ofSelect.end()) return found->second;
  MemberUse use;
  const std::vector<RoseDomain*> path = select->Domain()->FindSelectPath(member);
  // The last domain on the select path is the member's own type; an empty path leaves it null,
  // which IfcExp_PutSelectValue reports.
  use.type = path.empty() ? nullptr : path.back();
  // A leading underscore is dropped before comparing with measure names.
  const std::string_view name = member.starts_with('_') ? member.substr(1) : member;
  if (name == "IfcNormalisedRatioMeasure")
    use.range = Range::UnitInterval;
  else if (name == "IfcPositiveLengthMeasure" || name == "IfcPositivePlaneAngleMeasure" ||
           name == "IfcPositiveRatioMeasure")
    use.range = Range::AbovePrecision;
  use.date = name == "IfcDate";
  // Dates, date-times and durations are stored as text; other members take the storage kind
  // CPropDef gives for the member name.
  use.kind = use.date || name == "IfcDateTime" || name == "IfcDuration"
                 ? CPropDef::CTypeText
                 : CPropDef::getCType(wcs2ifc_Decode(std::string(member).c_str(), CP_UTF8).c_str());
  return ofSelect.emplace(member, use).first->second;
}

bool IsValueInRange(Range range, double number) {
  if (range == Range::UnitInterval) return number >= 0.0 && number <= 1.0;
  // Positive measures must exceed the project's precision, so a value equal to it is out of range.
  if (range == Range::AbovePrecision) return number > Precision();
  return true;
}

}  // namespace

const wchar_t* ValueTypeWord_ToIfcType(const wchar_t* word) {
  const auto& words = ValueTypeWords();
  // A null word is looked up as empty and gives IfcText, as does any unknown word.
  const auto found = words.find(std::wstring_view(word ? word : L""));
  return found == words.end() ? L"IfcText" : found->second;
}

ifcs::IfcProperty* IfcExp_CreateProperty(const CPropDef& definition, const CMapValueList& values) {
  const wchar_t* typeName = definition.IfcPropertyType();
  const std::wstring_view type(typeName ? typeName : L"");
  ifcs::IfcProperty* property = nullptr;
  // A list value is written as a single value from its first entry.
  if (type == L"IfcPropertySingleValue" || type == L"IfcPropertyListValue")
    property = CreateSingleValue(definition, values);
  else if (type == L"IfcPropertyBoundedValue")
    property = CreateBoundedValue(definition, values);
  else if (type == L"IfcPropertyReferenceValue")
    property = CreateReferenceValue(definition, values);
  else if (type == L"IfcPropertyEnumeratedValue")
    property = CreateEnumeratedValue(definition, values);
  else if (type == L"IfcPropertyTableValue")
    property = CreateTableValue(definition, values);
  else {
    // Unknown property types get message 230 and a text single value.
    ScriptMessage_Show(Priority::Error, nullptr, 230, type.data());
    property = CreateTextValue(definition, values);
  }
  if (property) property->Name(wcs2ifc_Utf8(definition.PropName()));
  return property;
}

ifcs::IfcPhysicalSimpleQuantity* IfcExp_CreateQuantity(const CPropDef& definition, const CMapValueList& values) {
  if (!ScalarCheck(definition, values)) return nullptr;
  const double number = values.front().ToDouble();
  // The negated test also rejects NaN; zero, negative and too-small quantities give null.
  if (!(number >= kQuantityMinimum)) return nullptr;
  const wchar_t* type = definition.IfcDataType();
  // A leading underscore is dropped, so _IfcAreaMeasure and IfcAreaMeasure both reach the area
  // branch.
  return IfcExp_CreatePhysicalQuantity(definition.PropName(), *type == L'_' ? type + 1 : type, number);
}

ifcs::IfcPhysicalSimpleQuantity* IfcExp_CreatePhysicalQuantity(const wchar_t* name, const wchar_t* type,
                                                               double number) {
  const std::wstring kind(type ? type : L"");
  RoseDesign* design = RoseDesign::Current();
  ifcs::IfcPhysicalSimpleQuantity* quantity = nullptr;
  // Each kind is taken by its measure name or its Q_ code; any other type gives null, and the name
  // is set only on a quantity that was made.
  if (kind == L"IfcAreaMeasure" || kind == L"Q_AREA") {
    auto* area = ifcs::IfcQuantityArea::Create(design);
    if (area) area->AreaValue(number);
    quantity = area;
  } else if (kind == L"IfcLengthMeasure" || kind == L"Q_LENGTH") {
    auto* length = ifcs::IfcQuantityLength::Create(design);
    if (length) length->LengthValue(number);
    quantity = length;
  } else if (kind == L"IfcVolumeMeasure" || kind == L"Q_VOLUME") {
    auto* volume = ifcs::IfcQuantityVolume::Create(design);
    if (volume) volume->VolumeValue(number);
    quantity = volume;
  }
  if (quantity) quantity->Name(wcs2ifc_Utf8(name));
  return quantity;
}

RoseSelect* IfcExp_CreateIfcValue(const CPropDef& definition, const CMapValue& value) {
  RoseDesign* design = RoseDesign::Current();
  const wchar_t* dataType = definition.IfcDataType();
  const ValueMember& kept = ValueMemberOf(design, dataType);
  // The message is shown and the value is still tried as IfcText.
  if (!kept.known) ScriptMessage_Show(Priority::Error, nullptr, 230, (CString(L"IfcValue::") + dataType).GetString());
  // The IfcValue reaches the member of its inner select directly: the file
  // writes the same either way.
  RoseSelect* select = RoseSelect::Create(ifcs::IfcValue::Domain(), design);
  if (!select || !IfcExp_PutSelectValue(select, kept.member.c_str(), value, definition)) return nullptr;
  return select;
}

bool IfcExp_PutSelectValue(RoseSelect* select, const char* member, const CMapValue& value, const CPropDef& definition) {
  if (!select || !member) return false;
  const MemberUse& use = MemberUseOf(select, member);
  // A member missing from the select, or refused by it, gets message 230 naming the select and the
  // member.
  if (!use.type || !select->SetMember(use.type)) {
    const std::string text = std::string(select->Domain()->Name()).append(".").append(member);
    ScriptMessage_Show(Priority::Error, nullptr, 230, wcs2ifc_Decode(text.c_str(), CP_UTF8).c_str());
    return false;
  }
  // Only measures with a range and reals read the value as a number.
  const bool real = use.kind == CPropDef::CTypeReal;
  // For Range::Any members that are not reals, number stays 0.0 and is never checked. A normalised
  // ratio of 1.5 falls outside the unit interval and is far from zero, so it gets message 267 with
  // details 268; a positive length of 0 is below precision and is dropped without a message.
  const double number = use.range != Range::Any || real ? value.ToDouble() : 0.0;
  if (!IsValueInRange(use.range, number)) {
    if (std::fabs(number) < Precision()) return false;
    const char* name = *member == '_' ? member + 1 : member;
    CString details;
    CMessageOut::Format(details, 268, value.ToString(), wcs2ifc_Decode(name, CP_UTF8).c_str());
    ScriptMessage_Show(Priority::Warning, details, 267, definition.PsetName(), definition.PropName());
    return false;
  }
  // The toolkit keeps booleans and logicals as truth values, not as numbers or texts.
  if (select->Kind() == RoseKind::Boolean || select->Kind() == RoseKind::Logical) {
    if (PutTruth(select, value)) return true;
    // The message names the put matching the member's storage kind.
    ShowRefusedPut(select, use.kind == CPropDef::CTypeText ? ".putString." : ".putInteger.", member);
    return false;
  }
  // Integers are read by ToInt, not through number.
  if (use.kind == CPropDef::CTypeInteger) {
    if (select->PutInteger(value.ToInt())) return true;
    ShowRefusedPut(select, ".putInteger.", member);
    return false;
  }
  if (real) {
    // Under IFC2x3 RoundToSignificantDigits returns the number unchanged.
    if (select->PutDouble(RoundToSignificantDigits(number))) return true;
    ShowRefusedPut(select, ".putDouble.", member);
    return false;
  }
  const std::string text =
      wcs2ifc_Utf8(use.date ? IfcExp_NormalizeDateText(value.ToString()).GetString() : value.ToString());
  // Empty text is never stored, so a date normalised to empty leaves the member unset and gives
  // false.
  if (text.empty()) return false;
  if (select->PutString(text)) return true;
  ShowRefusedPut(select, ".putString.", member);
  return false;
}

RoseSelect* IfcExp_GetPropertyUnit(const CPropDef& definition) {
  CProjectUnits* units = Units();
  if (!units) return nullptr;
  // A duration unit for the property name comes first; otherwise the definition's unit type is
  // used, with no unit for an empty or user-defined type.
  RoseSelect* unit = units->GetDurationUnit(definition.PropName());
  if (!unit) {
    const wchar_t* unitType = definition.IfcUnitType();
    if (!unitType || !*unitType || _wcsicmp(unitType, L"USERDEFINED") == 0) return nullptr;
    int kind = CProjectUnits::KIND_NONE, enumValue = -1;
    if (!units->UnitKindFromText(unitType, nullptr, kind, enumValue)) return nullptr;  // 229 shown
    unit = units->FindUnit(kind, enumValue);
    if (!unit) {
      ScriptMessage_Show(Priority::Warning, nullptr, 229, unitType);
      return nullptr;
    }
  }
  // The project's select belongs to its unit set: the property gets its own.
  RoseDesign* design = RoseDesign::Current();
  RoseSelect* own = RoseSelect::Create(ifcs::IfcUnit::Domain(), design);
  if (!own || !own->PutObject(unit->GetObject())) return nullptr;
  return own;
}

CString IfcExp_NormalizeDateText(const wchar_t* text) {
  CString date(text ? text : L"");
  // A leading minus gives an empty result; otherwise each colon becomes a hyphen, so 12:30 becomes
  // 12-30.
  if (date.GetAt(0) == L'-') return CString();
  date.Replace(L':', L'-');
  return date;
}

#ifdef VELMORA_SCRIPT_IFC2X3
ifc2x3::IfcProperty* IfcExp_CreateProperty(IfcExpPropertyBuilder& builder, const wchar_t* setName,
                                           const wchar_t* propertyName, const CPropDef& definition,
                                           const CMapValueList& values, ifc2x3::IfcTypeObject* type) {
  // The names are kept in the builder first, so they are there even when no property is made.
  builder.setName = setName ? setName : L"";
  builder.propertyName = propertyName ? propertyName : L"";
  // A type object already carrying the same value speaks for its occurrences.
  if (type && type->HasEqualProperty(setName, propertyName, values.empty() ? nullptr : &values.front())) return nullptr;
  const CString kind(definition.IfcPropertyType());
  const bool known = kind == L"IfcPropertySingleValue" || kind == L"IfcPropertyListValue" ||
                     kind == L"IfcPropertyBoundedValue" || kind == L"IfcPropertyReferenceValue" ||
                     kind == L"IfcPropertyEnumeratedValue" || kind == L"IfcPropertyTableValue";
  const bool severalValues = kind == L"IfcPropertyBoundedValue" || kind == L"IfcPropertyTableValue";
  // Once scalarReported is set, property types other than bounded or table values get only the
  // first of several values, so ScalarCheck shows no message 180.
  ifc2x3::IfcProperty* property = builder.scalarReported && !severalValues && values.size() > 1
                                      ? IfcExp_CreateProperty(definition, CMapValueList{values.front()})
                                      : IfcExp_CreateProperty(definition, values);
  if (!known) builder.error = true;  // after message 230
  return property;
}

ifc2x3::IfcProperty* IfcExp_CreatePropertyFromRow(IfcExpPropertyBuilder& builder, const wchar_t* setName, ListRow* row,
                                                  ifc2x3::IfcTypeObject* type) {
  const auto cell = [row](int column) {
    // A null row, or a null display text, reads as empty.
    const wchar_t* text = row ? hsaListCell_getDisplayText(hsaListRow_getCellAtIndex(row, column)) : nullptr;
    return text ? text : L"";
  };
  // Column 4 gives the type word, 2 the property name and 3 the value text; a row with empty value
  // text makes nothing.
  const wchar_t* word = cell(4);
  const wchar_t* name = cell(2);
  const wchar_t* text = cell(3);
  if (!*text) return nullptr;
  CPropDef definition;
  definition.Construct(kScheme, setName, name, ValueTypeWord_ToIfcType(word), true);
  // Rows carry their numbers in file units already; only truth values are read here.
  CMapValue value(text);
  if (std::wcscmp(word, L"boolean") == 0) value.SetFromTypedText(text, word);
  return IfcExp_CreateProperty(builder, setName, name, definition, CMapValueList{value}, type);
}
#endif
