// Property sets and properties: filled from property rows and host property
// sets on export, written back as rows, text lines, symbology and script
// values on import.
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include <hsa/core/level.h>
#include <hsa/core/list.h>
#include <hsa/core/model.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/props.h>
#include <hsa/geomtypes.h>
#include <hsa/port/format.h>
#include <hsa/port/text.h>
#include <hsa/port/textutil.h>
#include <stepkit/rose.h>
#include <velmora/export/PropertyValues.h>
#include <velmora/script/MapValue.h>
#include <velmora/step/StepCodec.h>
#include <zephrin/LogMsg.h>

#include "engine/DataGroupListModel.h"
#include "entities/ItemReading.h"
#include "entities/MeasureValues.h"
#include "ifc2x3/IfcCalendarDate.h"
#include "ifc2x3/IfcComplexProperty.h"
#include "ifc2x3/IfcObjectReferenceSelect.h"
#include "ifc2x3/IfcOwnerHistory.h"
#include "ifc2x3/IfcProperty.h"
#include "ifc2x3/IfcPropertyReferenceValue.h"
#include "ifc2x3/IfcPropertySet.h"
#include "ifc2x3/IfcPropertySingleValue.h"
#include "ifc2x3/IfcValue.h"

namespace {

using ifc2x3::IfcProperty;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;

// Catalog texts are cut to this many bytes before they are split.
constexpr size_t kCatalogChars = 254;
// Level names as the host gives them, with their end.
constexpr int kLevelNameChars = 512;

bool SameNoCase(const char* a, const char* b) {
  return a && b && pw::EqualNoCase(std::string_view(a), std::string_view(b));
}

void SetCell(ListRow* row, int column, const std::wstring& text) {
  if (ListCell* cell = hsaListRow_getCellAtIndex(row, column)) hsaListCell_setDisplayText(cell, text.c_str());
}

// Appends the lines of `from` to *to (made when null); `from` is freed. The lines are moved, not
// copied: a product's properties are listed line by line for every product read.
void MoveLines(vnwstringlist** to, vnwstringlist** from) {
  if (!*from) return;
  if (hsaVNEntityList_getCount(*from) == 0) {
    hsaVNWStringList_free(from);
    return;
  }
  if (!*to) {
    *to = *from;
    *from = nullptr;
    return;
  }
  hsaVNWStringList_appendList(*to, from);
}

// Complex properties hold properties, complex ones too: the reading holds each on a stack of its
// own (apart from the geometry readers'), so that one holding itself, or nested without end, is
// not read again. Members shared at every level multiply the reads: one outermost read enters
// this many complex properties at most.
constexpr size_t kComplexStack = 6;
constexpr size_t kMaxComplexDepth = ItemReading::kMaxDepth;
constexpr size_t kMaxComplexReads = 10000;
thread_local size_t t_complexReads = 0;

void ReportUnreadComplex(const RoseObject* property, const std::wstring& why) {
  std::wstring text = L"The complex property #";
  text.append(std::to_wstring(property->EntityId())).append(why);
  LogMsg_Add(Priority::Error, L"IFC properties", 0, text.c_str(), nullptr, nullptr);
}

// Whether the members of the held complex property are read; an error names it otherwise.
bool ReadsMembers(const ItemReading& reading, const RoseObject* property) {
  if (!reading.Entered()) {
    ReportUnreadComplex(property, reading.Cycle()
                                      ? std::wstring(L" holds itself through its HasProperties: its members are "
                                                     L"not read again")
                                      : pw::FormatW(L" is nested more than %d complex properties deep: its "
                                                    L"members are not read",
                                                    static_cast<int>(kMaxComplexDepth)));
    return false;
  }
  if (reading.Depth() == 1) t_complexReads = 0;
  if (++t_complexReads <= kMaxComplexReads) return true;
  if (t_complexReads == kMaxComplexReads + 1)
    ReportUnreadComplex(property,
                        L" shares its members so often that reading them would not end: the rest of "
                        L"them is not read");
  return false;
}

// The text lines of every property in order.
void AppendLinesOf(const stepkit::typed::EntityAggregate<IfcProperty>& properties, vnwstringlist** out) {
  for (size_t i = 0; i < properties.size(); ++i) {
    vnwstringlist* lines = nullptr;
    if (properties[i]) properties[i]->GetAsStrings(&lines);
    MoveLines(out, &lines);
  }
}

// The catalog type and item of a "type$item" text: separators before the
// first part are skipped; no type gives the set name, no item "default".
void SplitCatalogText(const char* catalogText, const char* setName, std::wstring* type, std::wstring* item) {
  type->clear();
  item->clear();
  if (!catalogText) return;
  const std::string text(catalogText, strnlen(catalogText, kCatalogChars));
  std::vector<std::string> parts;
  size_t at = 0;
  while (parts.size() < 2) {
    at = text.find_first_not_of('$', at);
    if (at == std::string::npos) break;
    const size_t end = text.find('$', at);
    parts.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end;
  }
  *type = wcs2ifc_Wide(parts.empty() ? setName : parts[0].c_str());
  *item = parts.size() > 1 ? wcs2ifc_Wide(parts[1].c_str()) : L"default";
}

// The texts every row of one set's properties shares: its catalog type and item and its name,
// decoded. A set's properties are listed one after another: the texts of the set asked last are
// kept (per thread) and given again while the same set is asked.
struct SetTexts {
  bool catalog = false;  // whether a catalog text was given
  std::string catalogText, setName;
  std::wstring type, item, set;
};

const SetTexts& TextsOfSet(const char* catalogText, const char* setName) {
  thread_local SetTexts last;
  thread_local bool made = false;
  const std::string_view name = setName ? setName : "";
  if (made && last.catalog == (catalogText != nullptr) && (!catalogText || last.catalogText == catalogText) &&
      last.setName == name)
    return last;
  last.catalog = catalogText != nullptr;
  last.catalogText = catalogText ? catalogText : "";
  last.setName = name;
  SplitCatalogText(catalogText, setName, &last.type, &last.item);
  last.set = wcs2ifc_Wide(setName);
  made = true;
  return last;
}

ifc2x3::IfcPropertySingleValue* NewSingleValue(RoseDesign* design, const char* name) {
  auto* property = ifc2x3::IfcPropertySingleValue::Create(design);
  if (property) property->Name(name);
  return property;
}

}  // namespace

namespace ifc2x3 {

// ---------------------------------------------------------------------------
// Property sets.

int IfcPropertySet::AddPropertyFromRow(ListRow* row, IfcTypeObject* type) {
  const std::string name = wcs2ifc_Utf8(DataGroupListModel_getCellText(row, DG_PROPERTY, L""));
  if (FindProperty(name.c_str())) return 0;
  IfcExpPropertyBuilder builder;
  IfcProperty* property = IfcExp_CreatePropertyFromRow(builder, wcs2ifc_Wide(Name()).c_str(), row, type);
  if (!property) return 0;
  init_HasProperties().push_back(property);
  return 1;
}

void IfcPropertySet::GetPropertyValue(const char* name, CMapValue& out) {
  IfcProperty* property = FindProperty(name);
  if (property)
    property->GetValue(out);
  else
    out.SetUndefined();
}

bool IfcPropertySet::IsEmpty() { return !isset_HasProperties() || HasProperties().empty(); }

VNTarquenResult IfcPropertySet::GetPropertyStrings(vnwstringlist** out) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  if (!isset_HasProperties()) return VNTarquen_FAILURE;
  AppendLinesOf(HasProperties(), out);
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcPropertySet::GetSymbology(vnsymbology* inOut) {
  if (!inOut || !isset_HasProperties()) return VNTarquen_FAILURE;
  const auto properties = HasProperties();
  for (size_t i = 0; i < properties.size(); ++i)
    if (properties[i]) properties[i]->GetSymbology(inOut);
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcPropertySet::AddToListModel(ListModel* out, const char* catalogText) {
  if (!out) return VNTarquen_FAILURE;
  if (!isset_HasProperties()) return VNTarquen_SUCCESS;
  const char* setName = Name() ? Name() : "";
  const auto properties = HasProperties();
  for (size_t i = 0; i < properties.size(); ++i)
    if (properties[i]) properties[i]->AddToListModel(out, catalogText, setName);
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcPropertySet::SetFromHostPropertySet(vnpropertyset* hostSet, IfcOwnerHistory* ownerHistory,
                                                       const wchar_t* name) {
  if (!hostSet) return VNTarquen_FAILURE;
  InitGlobalIdAndOwner();
  if (ownerHistory) OwnerHistory(ownerHistory);
  const std::string setName = wcs2ifc_Utf8(name);
  Name(setName);
  RoseDesign* design = Design();
  auto* complex = IfcComplexProperty::Create(design);
  complex->Name(setName);
  complex->UsageName(setName);
  std::vector<IfcPropertySingleValue*> made;
  for (vnpropertylist* node = hsaVNPropertySet_getProperties(hostSet); node; node = hsaVNPropertyList_getNext(node)) {
    vnproperty* hostProperty = hsaVNPropertyList_getProperty(node);
    if (!hostProperty) {
      for (IfcPropertySingleValue* single : made) single->MoveToTrash();
      complex->MoveToTrash();
      return VNTarquen_FAILURE;
    }
    const wchar_t* propertyName = hsaVNProperty_getName(hostProperty);
    RoseSelect* value = nullptr;
    if (!MeasureValue_fromHost(hsaVNProperty_getValue(hostProperty), name, propertyName, &value)) continue;
    IfcPropertySingleValue* single = NewSingleValue(design, wcs2ifc_Utf8(propertyName).c_str());
    if (value) single->NominalValue(IfcValue(value));
    made.push_back(single);
  }
  // A complex property holds at least one property in the schema.
  if (made.empty()) {
    complex->MoveToTrash();
    return VNTarquen_SUCCESS;
  }
  auto members = complex->init_HasProperties();
  for (IfcPropertySingleValue* single : made) members.push_back(single);
  init_HasProperties().push_back(complex);
  return VNTarquen_SUCCESS;
}

// ---------------------------------------------------------------------------
// Single values.

VNTarquenResult IfcPropertySingleValue::GetAsStrings(vnwstringlist** out) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  if (!isset_NominalValue()) return VNTarquen_FAILURE;
  const std::wstring line = MeasureValue_toLine(NominalValue().get(), Name());
  hsaVNWStringList_constructFromWideCharString(out, line.c_str());
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcPropertySingleValue::AddToListModel(ListModel* out, const char* catalogText, const char* setName) {
  if (!out || !isset_NominalValue() || !NominalValue().get()) return VNTarquen_FAILURE;
  const SetTexts& texts = TextsOfSet(catalogText, setName);
  std::wstring value, valueType;
  MeasureValue_toCells(NominalValue().get(), &value, &valueType);
  ListRow* row = hsaListRow_create(out);
  if (!row) return VNTarquen_FAILURE;
  SetCell(row, DG_CATALOG_TYPE, texts.type);
  SetCell(row, DG_CATALOG_ITEM, texts.item);
  SetCell(row, DG_PROPERTY, wcs2ifc_Wide(Name()));
  SetCell(row, DG_VALUE, value);
  SetCell(row, DG_VALUE_TYPE, valueType);
  SetCell(row, DG_PROPERTY_SET, texts.set);
  hsaListModel_insertRow(out, row, -1);
  return VNTarquen_SUCCESS;
}

// A property of a kind without a script value of its own has none.
void IfcProperty::GetValue(CMapValue& out) { out.SetUndefined(); }

void IfcPropertySingleValue::GetValue(CMapValue& out) {
  out.SetUndefined();
  if (isset_NominalValue()) MeasureValue_toMapValue(NominalValue().get(), out);
}

VNTarquenResult IfcPropertySingleValue::SetFromSymbology(const vnsymbology* in) {
  Name("Layername");
  PlxModelRef* model = hsaModelRef_getActive();
  const uint32_t level = hsaVNSymbology_getLevelId(const_cast<vnsymbology*>(in), model, 0);
  wchar_t name[kLevelNameChars] = {};
  const StatusInt status = hsaLevel_getName(model, level, name, kLevelNameChars);
  name[kLevelNameChars - 1] = L'\0';
  IfcValue value = IfcValue::Create(Design());
  value._IfcLabel(name[0] ? wcs2ifc_Utf8(name) : std::string("Default"));
  NominalValue(value);
  return status;
}

VNTarquenResult IfcPropertySingleValue::GetSymbology(vnsymbology* inOut) {
  if (!inOut || !SameNoCase(Name(), "layername") || !isset_NominalValue()) return VNTarquen_FAILURE;
  const RoseSelect* value = NominalValue().get();
  const char* label = value && value->Kind() == RoseKind::String ? value->GetString() : nullptr;
  return hsaVNSymbology_setLevelNameCharString(inOut, label ? label : "");
}

VNTarquenResult IfcPropertySingleValue::GetIntegerValue(uint32_t* out) {
  if (!out || !isset_NominalValue()) return VNTarquen_FAILURE;
  const RoseSelect* value = NominalValue().get();
  // Only integers have one: the bits of a real are no colour.
  if (!value || value->Kind() != RoseKind::Integer) return VNTarquen_FAILURE;
  *out = static_cast<uint32_t>(value->GetInteger());
  return VNTarquen_SUCCESS;
}

// ---------------------------------------------------------------------------
// Complex properties: members in order, and the colour of a symbology.

VNTarquenResult IfcComplexProperty::GetAsStrings(vnwstringlist** out) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  if (!isset_HasProperties()) return VNTarquen_FAILURE;
  const ItemReading reading(this, kComplexStack, kMaxComplexDepth);
  if (!ReadsMembers(reading, this)) return VNTarquen_FAILURE;
  AppendLinesOf(HasProperties(), out);
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcComplexProperty::AddToListModel(ListModel* out, const char* catalogText, const char* setName) {
  if (!isset_HasProperties()) return VNTarquen_FAILURE;
  const ItemReading reading(this, kComplexStack, kMaxComplexDepth);
  if (!ReadsMembers(reading, this)) return VNTarquen_FAILURE;
  const auto properties = HasProperties();
  for (size_t i = 0; i < properties.size(); ++i)
    if (properties[i]) properties[i]->AddToListModel(out, catalogText, setName);
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcComplexProperty::SetFromSymbology(const vnsymbology* in) {
  if (!in) return VNTarquen_FAILURE;
  Name("Color");
  UsageName("Color");
  PlxModelRef* model = hsaModelRef_getActive();
  RgbColorDef rgb;
  const StatusInt status = hsaColor_elementColorToRGB(hsaVNSymbology_getColor(in), model, &rgb, nullptr, false);
  RoseDesign* design = Design();
  auto members = init_HasProperties();
  const std::pair<const char*, unsigned char> parts[] = {{"Red", rgb.red}, {"Green", rgb.green}, {"Blue", rgb.blue}};
  for (const auto& [name, byte] : parts) {
    IfcPropertySingleValue* single = NewSingleValue(design, name);
    IfcValue value = IfcValue::Create(design);
    value._IfcInteger(byte);
    single->NominalValue(value);
    members.push_back(single);
  }
  return status;
}

VNTarquenResult IfcComplexProperty::GetSymbology(vnsymbology* inOut) {
  if (!inOut || !SameNoCase(Name(), "color") || !isset_HasProperties()) return VNTarquen_FAILURE;
  const auto properties = HasProperties();
  // Only the order counts, not the members' names.
  uint32_t parts[3] = {0, 0, 0};
  for (size_t i = 0; i < 3 && i < properties.size(); ++i)
    if (properties[i]) properties[i]->GetIntegerValue(&parts[i]);
  RgbColorDef rgb;
  rgb.red = static_cast<unsigned char>(parts[0]);
  rgb.green = static_cast<unsigned char>(parts[1]);
  rgb.blue = static_cast<unsigned char>(parts[2]);
  const int colour = hsaColor_elementColorFromRGB(hsaModelRef_getActive(), &rgb);
  return hsaVNSymbology_setColor(inOut, colour);
}

// ---------------------------------------------------------------------------
// References and dates.

void IfcPropertyReferenceValue::GetValue(CMapValue& out) {
  out.SetUndefined();
  if (!isset_PropertyReference()) return;
  const RoseSelect* reference = PropertyReference().get();
  if (auto* date = rose_cast<IfcCalendarDate>(reference ? reference->GetObject() : nullptr)) date->GetValue(out);
}

void IfcCalendarDate::GetValue(CMapValue& out) {
  out = CMapValue(CString(pw::FormatW(L"%d:%d:%d", static_cast<int>(YearComponent()),
                                      static_cast<int>(MonthComponent()), static_cast<int>(DayComponent()))
                              .c_str()));
}

}  // namespace ifc2x3
