#include <velmora/export/PropertyValues.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include <hsa/port/crt.h>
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
#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportOptions.h>
#include <velmora/step/StepCodec.h>
#include <velmora/geometry/GeometryCache.h>
#include <velmora/script/ProjectUnits.h>
#include <zephrin/PropDef.h>

#include "ScriptMessage.h"

namespace {

using Corvane::IFC::CMapping;
using Corvane::IFC::CMessageOut;
using Corvane::IFC::CPropDef;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;

constexpr double kQuantityMinimum = 1e-7;
constexpr double kDefaultPrecision = 1e-5;

CProjectUnits* Units() {
  CExportContext* context = CExportContext::GetCurrent();
  return context ? context->Units() : nullptr;
}

bool IsClassAllowed(const char* name) {
  CExportContext* context = CExportContext::GetCurrent();
  const CExportOptions* options = context ? context->Options() : nullptr;
  return !options || options->IsClassAllowed(RoseDomain::Find(RoseDesign::Current(), name));
}

// A definition of plain text values, looked up in no definition file.
CPropDef TextDefinition(const wchar_t* psetName, const wchar_t* propName) {
  CPropDef definition;
  definition.Construct(CMapping::SchemeIfc4, psetName, propName, L"IfcText", false);
  return definition;
}

// Message 180 when more than one value is given; false for none.
bool ScalarCheck(const CPropDef& definition, const CMapValueList& values) {
  if (values.empty()) return false;
  if (values.size() > 1)
    ScriptMessage_Show(Priority::Warning, nullptr, 180, definition.PropName(), definition.PsetName());
  return true;
}

ifc4::IfcPropertySingleValue* CreateSingleValue(const CPropDef& definition, const CMapValueList& values) {
  if (!ScalarCheck(definition, values)) return nullptr;
  RoseSelect* value = IfcExp_CreateIfcValue(definition, values.front());
  if (!value) return nullptr;
  auto* property = ifc4::IfcPropertySingleValue::Create(RoseDesign::Current());
  if (!property) return nullptr;
  property->NominalValue(ifc4::IfcValue(value));
  if (RoseSelect* unit = IfcExp_GetPropertyUnit(definition)) property->Unit(ifc4::IfcUnit(unit));
  return property;
}

ifc4::IfcPropertySingleValue* CreateTextValue(const CPropDef& definition, const CMapValueList& values) {
  return CreateSingleValue(TextDefinition(definition.PsetName(), definition.PropName()), values);
}

// A second select holding the same value, for a value written twice.
RoseSelect* CopyValue(const RoseSelect* value) {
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
ifc4::IfcPropertyBoundedValue* CreateBoundedValue(const CPropDef& definition, const CMapValueList& values) {
  if (values.empty()) return nullptr;
  RoseSelect* first = IfcExp_CreateIfcValue(definition, values[0]);
  if (!first) return nullptr;
  auto* property = ifc4::IfcPropertyBoundedValue::Create(RoseDesign::Current());
  if (!property) return nullptr;
  RoseSelect* lower = nullptr;
  RoseSelect* upper = nullptr;
  RoseSelect* setPoint = nullptr;
  if (values.size() == 1) {
    upper = first;
    setPoint = CopyValue(first);
  } else if (values.size() == 2) {
    lower = first;
    upper = IfcExp_CreateIfcValue(definition, values[1]);
    setPoint = CopyValue(first);
  } else {
    lower = first;
    setPoint = IfcExp_CreateIfcValue(definition, values[1]);
    upper = IfcExp_CreateIfcValue(definition, values[2]);
  }
  if (lower) property->LowerBoundValue(ifc4::IfcValue(lower));
  if (upper) property->UpperBoundValue(ifc4::IfcValue(upper));
  if (setPoint) property->SetPointValue(ifc4::IfcValue(setPoint));
  if (RoseSelect* unit = IfcExp_GetPropertyUnit(definition)) property->Unit(ifc4::IfcUnit(unit));
  return property;
}

ifc4::IfcPropertyEnumeratedValue* CreateEnumeratedValue(const CPropDef& definition, const CMapValueList& values) {
  if (!ScalarCheck(definition, values)) return nullptr;
  RoseSelect* value = IfcExp_CreateIfcValue(TextDefinition(nullptr, nullptr), values.front());
  if (!value) return nullptr;
  auto* property = ifc4::IfcPropertyEnumeratedValue::Create(RoseDesign::Current());
  if (!property) return nullptr;
  property->init_EnumerationValues().push_back(ifc4::IfcValue(value));
  return property;
}

// The material of that name in the design, made when there is none.
ifc4::IfcMaterial* FindOrCreateMaterial(const std::string& name) {
  RoseDesign* design = RoseDesign::Current();
  RoseCursor cursor(design, ifc4::IfcMaterial::Domain());
  while (RoseObject* object = cursor.Next())
    if (auto* material = rose_cast<ifc4::IfcMaterial>(object);
        material && material->isset_Name() && name == material->Name())
      return material;
  auto* material = ifc4::IfcMaterial::Create(design);
  if (material) material->Name(name);
  return material;
}

ifc4::IfcProperty* CreateMaterialReferenceValue(const CPropDef& definition, const CMapValueList& values) {
  if (!ScalarCheck(definition, values)) return nullptr;
  if (!IsClassAllowed("IfcPropertyReferenceValue") || values.front().IsEmpty()) return nullptr;
  ifc4::IfcMaterial* material = FindOrCreateMaterial(wcs2ifc_Utf8(values.front().ToString()));
  auto* property = ifc4::IfcPropertyReferenceValue::Create(RoseDesign::Current());
  if (!property || !material) return property;
  RoseSelect* reference =
      RoseSelect::Create(RoseDomain::Find(RoseDesign::Current(), "IfcObjectReferenceSelect"), RoseDesign::Current());
  if (reference && reference->SetMember("_IfcMaterialDefinition") && reference->PutObject(material))
    property->PutSelect("PropertyReference", reference);
  return property;
}

ifc4::IfcProperty* CreateReferenceValue(const CPropDef& definition, const CMapValueList& values) {
  const wchar_t* type = definition.IfcDataType();
  if (_wcsicmp(type, L"_IfcCalendarDate") == 0) {
    if (!ScalarCheck(definition, values)) return nullptr;
    return CreateTextValue(definition, {CMapValue(IfcExp_NormalizeDateText(values.front().ToString()))});
  }
  if (_wcsicmp(type, L"_IfcOrganization") == 0) return CreateTextValue(definition, values);
  if (_wcsicmp(type, L"_IfcMaterial") == 0) return CreateMaterialReferenceValue(definition, values);
  if (_wcsicmp(type, L"_IfcClassificationReference") == 0) {
    if (!ScalarCheck(definition, values)) return nullptr;
    if (!IsClassAllowed("IfcPropertyReferenceValue") || values.front().IsEmpty()) return nullptr;
    return CreateTextValue(definition, {values.front()});
  }
  ScriptMessage_Show(Priority::Error, nullptr, 230, type);
  return CreateTextValue(definition, values);
}

// An expression followed by pairs of defining and defined values; a single
// value a stands for (a, 1, a).
ifc4::IfcPropertyTableValue* CreateTableValue(const CPropDef& definition, const CMapValueList& given) {
  if (given.empty()) return nullptr;
  const CMapValueList values = given.size() == 1 ? CMapValueList{given[0], CMapValue(1), given[0]} : given;
  auto* property = ifc4::IfcPropertyTableValue::Create(RoseDesign::Current());
  if (!property) return nullptr;
  property->Expression(wcs2ifc_Utf8(values[0].ToString()));
  CPropDef defining(definition);
  defining.SetTableColoumn(CPropDef::DefiningValue);
  CPropDef defined(definition);
  defined.SetTableColoumn(CPropDef::DefinedValue);
  size_t next = 1;
  for (; next + 1 < values.size(); next += 2) {
    RoseSelect* key = IfcExp_CreateIfcValue(defining, values[next]);
    if (!key) continue;
    // A defining value without its defined value is left unused.
    RoseSelect* value = IfcExp_CreateIfcValue(defined, values[next + 1]);
    if (!value) continue;
    property->init_DefiningValues().push_back(ifc4::IfcValue(key));
    property->init_DefinedValues().push_back(ifc4::IfcValue(value));
  }
  if (next < values.size() && IfcExp_CreateIfcValue(defining, values[next])) {
    CString details;
    CMessageOut::Format(details, 271);
    ScriptMessage_Show(Priority::Error, details, 273, definition.PsetName(), definition.PropName());
  }
  if (RoseSelect* unit = IfcExp_GetPropertyUnit(defining)) property->DefiningUnit(ifc4::IfcUnit(unit));
  if (RoseSelect* unit = IfcExp_GetPropertyUnit(defined)) property->DefinedUnit(ifc4::IfcUnit(unit));
  return property;
}

// The project's precision, the lower bound of positive measures.
double Precision() {
  const CProjectUnits* units = Units();
  return units ? units->Precision() : kDefaultPrecision;
}

bool IsValueInRange(const char* member, double number) {
  if (std::strcmp(member, "IfcNormalisedRatioMeasure") == 0) return number >= 0.0 && number <= 1.0;
  if (std::strcmp(member, "IfcPositiveLengthMeasure") == 0 ||
      std::strcmp(member, "IfcPositivePlaneAngleMeasure") == 0 || std::strcmp(member, "IfcPositiveRatioMeasure") == 0)
    return number > Precision();
  return true;
}

// Truth values as the select's kind stores them; false for a text that names none.
bool PutTruth(RoseSelect* select, const CMapValue& value) {
  if (select->Kind() == RoseKind::Boolean) return select->PutBoolean(value.ToInt() != 0 ? ROSE_TRUE : ROSE_FALSE);
  CString text(value.ToString());
  text.Trim().Trim(L'.');
  if (text.CompareNoCase(L"T") == 0 || text.CompareNoCase(L"TRUE") == 0) return select->PutBoolean(ROSE_TRUE);
  if (text.CompareNoCase(L"F") == 0 || text.CompareNoCase(L"FALSE") == 0) return select->PutBoolean(ROSE_FALSE);
  if (text.CompareNoCase(L"U") == 0 || text.CompareNoCase(L"UNKNOWN") == 0) return select->PutBoolean(ROSE_UNKNOWN);
  return false;
}

void ShowRefusedPut(const RoseSelect* select, const char* put, const char* member) {
  const std::string text = std::string(select->Domain()->Name()).append(put).append(member);
  ScriptMessage_Show(Priority::Error, nullptr, 230, wcs2ifc_Decode(text.c_str(), CP_UTF8).c_str());
}

const std::map<std::wstring, const wchar_t*>& ValueTypeWords() {
  static const std::map<std::wstring, const wchar_t*> words = {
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

}  // namespace

const wchar_t* ValueTypeWord_ToIfcType(const wchar_t* word) {
  const auto& words = ValueTypeWords();
  const auto found = words.find(word ? word : L"");
  return found == words.end() ? L"IfcText" : found->second;
}

ifc4::IfcProperty* IfcExp_CreateProperty(const CPropDef& definition, const CMapValueList& values) {
  const CString type(definition.IfcPropertyType());
  ifc4::IfcProperty* property = nullptr;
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
    ScriptMessage_Show(Priority::Error, nullptr, 230, type.GetString());
    property = CreateTextValue(definition, values);
  }
  if (property) property->Name(wcs2ifc_Utf8(definition.PropName()));
  return property;
}

ifc4::IfcPhysicalSimpleQuantity* IfcExp_CreateQuantity(const CPropDef& definition, const CMapValueList& values) {
  if (!ScalarCheck(definition, values)) return nullptr;
  const double number = values.front().ToDouble();
  if (!(number >= kQuantityMinimum)) return nullptr;
  const wchar_t* type = definition.IfcDataType();
  return IfcExp_CreatePhysicalQuantity(definition.PropName(), *type == L'_' ? type + 1 : type, number);
}

ifc4::IfcPhysicalSimpleQuantity* IfcExp_CreatePhysicalQuantity(const wchar_t* name, const wchar_t* type,
                                                               double number) {
  const std::wstring kind(type ? type : L"");
  RoseDesign* design = RoseDesign::Current();
  ifc4::IfcPhysicalSimpleQuantity* quantity = nullptr;
  if (kind == L"IfcAreaMeasure" || kind == L"Q_AREA") {
    auto* area = ifc4::IfcQuantityArea::Create(design);
    if (area) area->AreaValue(number);
    quantity = area;
  } else if (kind == L"IfcLengthMeasure" || kind == L"Q_LENGTH") {
    auto* length = ifc4::IfcQuantityLength::Create(design);
    if (length) length->LengthValue(number);
    quantity = length;
  } else if (kind == L"IfcVolumeMeasure" || kind == L"Q_VOLUME") {
    auto* volume = ifc4::IfcQuantityVolume::Create(design);
    if (volume) volume->VolumeValue(number);
    quantity = volume;
  }
  if (quantity) quantity->Name(wcs2ifc_Utf8(name));
  return quantity;
}

RoseSelect* IfcExp_CreateIfcValue(const CPropDef& definition, const CMapValue& value) {
  RoseDesign* design = RoseDesign::Current();
  const wchar_t* dataType = definition.IfcDataType();
  std::string member = wcs2ifc_Utf8(dataType);
  bool known = false;
  for (const char* inner : {"IfcSimpleValue", "IfcMeasureValue", "IfcDerivedMeasureValue"}) {
    const RoseDomain* domain = RoseDomain::Find(design, inner);
    if (domain && !domain->FindSelectPath(member).empty()) {
      known = true;
      break;
    }
  }
  if (!known) {
    ScriptMessage_Show(Priority::Error, nullptr, 230, (CString(L"IfcValue::") + dataType).GetString());
    member = "_IfcText";
  }
  // The IfcValue reaches the member of its inner select directly: the file
  // writes the same either way.
  RoseSelect* select = RoseSelect::Create(ifc4::IfcValue::Domain(), design);
  if (!select || !IfcExp_PutSelectValue(select, member.c_str(), value, definition)) return nullptr;
  return select;
}

bool IfcExp_PutSelectValue(RoseSelect* select, const char* member, const CMapValue& value, const CPropDef& definition) {
  if (!select || !member) return false;
  const char* name = *member == '_' ? member + 1 : member;
  if (!select->SetMember(member)) {
    const std::string text = std::string(select->Domain()->Name()).append(".").append(member);
    ScriptMessage_Show(Priority::Error, nullptr, 230, wcs2ifc_Decode(text.c_str(), CP_UTF8).c_str());
    return false;
  }
  const double number = value.ToDouble();
  if (!IsValueInRange(name, number)) {
    if (std::fabs(number) < Precision()) return false;
    CString details;
    CMessageOut::Format(details, 268, value.ToString(), wcs2ifc_Decode(name, CP_UTF8).c_str());
    ScriptMessage_Show(Priority::Warning, details, 267, definition.PsetName(), definition.PropName());
    return false;
  }
  const std::string_view kindName(name);
  const bool date = kindName == "IfcDate";
  const CPropDef::CType kind = date || kindName == "IfcDateTime" || kindName == "IfcDuration"
                                   ? CPropDef::CTypeText
                                   : CPropDef::getCType(wcs2ifc_Decode(member, CP_UTF8).c_str());
  // The toolkit keeps booleans and logicals as truth values, not as numbers or texts.
  if (select->Kind() == RoseKind::Boolean || select->Kind() == RoseKind::Logical) {
    if (PutTruth(select, value)) return true;
    ShowRefusedPut(select, kind == CPropDef::CTypeText ? ".putString." : ".putInteger.", member);
    return false;
  }
  if (kind == CPropDef::CTypeInteger) {
    if (select->PutInteger(value.ToInt())) return true;
    ShowRefusedPut(select, ".putInteger.", member);
    return false;
  }
  if (kind == CPropDef::CTypeReal) {
    if (select->PutDouble(RoundToSignificantDigits(number))) return true;
    ShowRefusedPut(select, ".putDouble.", member);
    return false;
  }
  const std::string text =
      wcs2ifc_Utf8(date ? IfcExp_NormalizeDateText(value.ToString()).GetString() : value.ToString());
  if (text.empty()) return false;
  if (select->PutString(text)) return true;
  ShowRefusedPut(select, ".putString.", member);
  return false;
}

RoseSelect* IfcExp_GetPropertyUnit(const CPropDef& definition) {
  CProjectUnits* units = Units();
  if (!units) return nullptr;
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
  RoseSelect* own = RoseSelect::Create(ifc4::IfcUnit::Domain(), design);
  if (!own || !own->PutObject(unit->GetObject())) return nullptr;
  return own;
}

CString IfcExp_NormalizeDateText(const wchar_t* text) {
  CString date(text ? text : L"");
  if (date.GetAt(0) == L'-') return CString();
  date.Replace(L':', L'-');
  return date;
}
