#include "engine/DataGroupListModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <hsa/core/output.h>
#include <hsa/framework/forms.h>
#include <hsa/port/crt.h>
#include <hsa/port/format.h>
#include <hsa/port/textmap.h>
#include <hsa/port/textutil.h>
#include <tarquen/TarquenApi.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>
#include <zephrin/VnHelper.h>

#include "engine/ConfigSwitch.h"
#include "engine/DataGroupExport.h"
#include "engine/ModelViewUnits.h"
#include "engine/Rounding.h"
#include "engine/UnitConversion.h"

using Corvane::IFC::CMessageOut;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;

namespace {

constexpr size_t PART_CHARS = 254;
constexpr size_t SET_CHARS = 255;
constexpr size_t TAKEN_CHARS = 253;
constexpr int SCALED_CHARS = 512;
constexpr const wchar_t* BASE_QUANTITIES = DG_BASE_QUANTITIES;
constexpr const wchar_t* FORM_PROPERTIES = L"LoftmereForm";
const wchar_t* const EMPTY = L"";

bool IsEmpty(const wchar_t* text) { return !text || !*text; }

// How rows are searched by set and name: compared without case, a cell without text matching
// any, and without a set a match with an empty value gives way to a later one with a value.
// Every row is asked this for every name looked up: equality needs no order of the texts.
bool Matches(const wchar_t* cell, const wchar_t* wanted) {
  return IsEmpty(wanted) || !cell || pw::EqualNoCase(cell, wanted);
}
bool Settles(const wchar_t* value, const wchar_t* propertySet) { return *value || !IsEmpty(propertySet); }

// The cell's text; null for a missing cell or one that was never given text.
const wchar_t* CellText(ListModel* list, int row, int column) { return hsaListModel_getCellText(list, row, column); }
const wchar_t* CellOrEmpty(ListModel* list, int row, int column) {
  const wchar_t* text = CellText(list, row, column);
  return text ? text : EMPTY;
}

void SetCell(ListRow* row, int column, const wchar_t* text) {
  hsaListCell_setDisplayText(hsaListRow_getCellAtIndex(row, column), text);
}

// At most `chars` characters of text into out (which holds chars + 1).
void CopyCut(wchar_t* out, const wchar_t* text, size_t chars) {
  const size_t n = std::min(std::wcslen(text ? text : EMPTY), chars);
  std::wmemcpy(out, text ? text : EMPTY, n);
  out[n] = L'\0';
}

// Splits of paths, kept while one display-name cache is open: a split depends only on the path
// and on display names, which that cache keeps as first found.
struct KeptSplit {
  std::wstring set, name;
};
struct KeptSplits {
  using Entry = pw::WTextMap<KeptSplit>::value_type;
  uint64_t cache = 0;  // the display-name cache's number
  pw::WTextMap<KeptSplit> splits;
  // The paths asked come mostly from the same few texts: the entries last found through a text's
  // address are tried first, and taken when the text there is still their path. A place keeps
  // two, for a buffer that holds two paths in turn.
  struct Recent {
    const wchar_t* path = nullptr;
    const Entry* entry = nullptr;
  };
  std::array<std::array<Recent, 2>, 256> recent;  // room for the few texts: two rarely share a place
  std::array<Recent, 2>& RecentOf(const wchar_t* path) {
    // Texts side by side differ in their low bits: the address is mixed before its top bits pick.
    const uint64_t mixed = static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(path)) * 0x9E3779B97F4A7C15ull;
    return recent[mixed >> 56];
  }
};

// The set and name of a path, as DataGroupListModel_splitPath gives them (each output cleared
// first, a part the path has not staying empty).
void SplitPath(const wchar_t* path, wchar_t propertySet[DG_PATH_CHARS], wchar_t name[DG_PATH_CHARS]);
// The kept split of a path; null while no display-name cache is open. An entry stays where it
// is until the cache is opened again.
const KeptSplit* KeptSplitOf(const wchar_t* path);

// The display name of a data-group XPath; false (out empty) when the data
// groups give none.
bool DisplayName(const wchar_t* xpath, wchar_t out[DG_PATH_CHARS]) {
  return VNIfcDataGroup_getDisplayName(xpath, out, DG_PATH_CHARS) == 0;
}

// The display name, or the path itself when the data groups give none: a name
// that cannot be looked up then matches no row rather than any row.
void DisplayNameOrPath(const wchar_t* xpath, wchar_t out[DG_PATH_CHARS]) {
  if (!DisplayName(xpath, out)) CopyCut(out, xpath, PART_CHARS);
}

bool IsQuantityType(const wchar_t* valueType) {
  for (const wchar_t* type : {L"bWorkingUnitsType", L"bAreaUnitsType", L"bVolumeUnitsType"})
    if (pw::EqualNoCase(valueType, type)) return true;
  return false;
}

// Areas and volumes written in square and cubic metres (the model-view switch):
// their conversion does not depend on the length scale.
bool InSquareOrCubicMetres(const wchar_t* unitType) {
  return ModelViewUnits_IsOn() && unitType &&
         (std::wcscmp(unitType, L"bAreaUnitsType") == 0 || std::wcscmp(unitType, L"bVolumeUnitsType") == 0);
}

ConfigSwitch g_formProperties(L"IFC_EXP_VNPROPS", true);

bool FormPropertiesOn() { return g_formProperties.On(); }

const wchar_t* FormValueType(int unitType) {
  switch (unitType) {
    case 1:
      return L"bWorkingUnitsType";
    case 2:
      return L"bAreaUnitsType";
    case 3:
      return L"bVolumeUnitsType";
    case 4:
      return L"double";
    case 5:
      return L"integer";
    case 6:
      return L"bDateTimeType";
    default:
      return L"string";
  }
}

// 1.0000001 is within the tolerance, whatever the last bit of the difference. A model of one
// host unit per file length unit still has its areas in square host units.
bool Scales(double scale, const wchar_t* valueType) {
  return std::fabs(scale - 1.0) > 1e-7 + 1e-15 || InSquareOrCubicMetres(valueType);
}

// What a number of that unit type is divided by for the file's units; nothing when the type is
// none of length, area and volume or the scale is -1 (the value is written as it stands).
std::optional<double> Divisor(double scale, const wchar_t* unitType) {
  if (std::fabs(scale + 1.0) < 1e-12 || !unitType) return std::nullopt;
  if (std::wcscmp(unitType, L"bWorkingUnitsType") == 0) return scale;
  if (std::wcscmp(unitType, L"bAreaUnitsType") == 0)
    return ModelViewUnits_IsOn() ? 1.0 / Corvane::Building::UorsToMetric<Corvane::Building::AreaUnits>(1.0)
                                 : scale * scale;
  if (std::wcscmp(unitType, L"bVolumeUnitsType") == 0)
    return ModelViewUnits_IsOn() ? 1.0 / Corvane::Building::UorsToMetric<Corvane::Building::VolumeUnits>(1.0)
                                 : scale * scale * scale;
  return std::nullopt;
}

// The text into out (pw::kGeneralChars), which it answers.
const wchar_t* ScaledText(wchar_t* out, double number, double divisor) {
  if (std::fabs(divisor) > kSmallestNormalFloat) number /= divisor;
  // Every digit the rounding leaves: six significant digits would turn
  // 12.3456789 into 12.3457 and 1234567 into 1.23457e+06.
  pw::FormatGeneral(out, RoundToMicro(number), 15);
  return out;
}

void WriteRow(ListModel* list, const wchar_t* value, const wchar_t* valueType, const wchar_t* catalogType,
              const wchar_t* catalogItem, const wchar_t* name, const wchar_t* propertySet, const wchar_t* guid,
              const wchar_t* xpath) {
  if (!catalogType || !catalogItem) DataGroupListModel_getCatalogTypeAndItem(list, &catalogType, &catalogItem);
  ListRow* row = DataGroupListModel_findRow(list, propertySet, name);
  const bool isNew = !row;
  if (isNew) row = hsaListRow_create(list);
  SetCell(row, DG_CATALOG_TYPE, catalogType);
  SetCell(row, DG_CATALOG_ITEM, catalogItem);
  SetCell(row, DG_PROPERTY, name);
  SetCell(row, DG_VALUE, value);
  SetCell(row, DG_VALUE_TYPE, valueType);
  if (!IsEmpty(propertySet)) SetCell(row, DG_PROPERTY_SET, propertySet);
  if (!IsEmpty(guid) || isNew) SetCell(row, DG_GUID, guid);
  if (xpath && hsaListModel_getColumnCount(list) > 7) SetCell(row, DG_XPATH, xpath);
  if (isNew) hsaListModel_insertRow(list, row, -1);
}

}  // namespace

bool DataGroupNameLess::operator()(const std::wstring& a, const std::wstring& b) const {
  return _wcsicmp(a.c_str(), b.c_str()) < 0;
}

ListModel* DataGroupListModel_create(bool withXPathColumn) { return hsaListModel_create(withXPathColumn ? 8 : 7); }

void DataGroupListModel_setProperty(ListModel* list, const wchar_t* value, double scale, const wchar_t* valueType,
                                    const wchar_t* catalogType, const wchar_t* catalogItem, const wchar_t* name,
                                    const wchar_t* propertySet, const wchar_t* guid, const wchar_t* xpath) {
  if (!list) return;
  std::wstring scaled;
  if (Scales(scale, valueType)) {
    const wchar_t* text = DataGroupListModel_scaleValue(value, scale, valueType);
    if (text) scaled = text;
    value = text ? scaled.c_str() : nullptr;
  }
  WriteRow(list, value, valueType, catalogType, catalogItem, name, propertySet, guid, xpath);
}

void DataGroupListModel_setPropertyByPath(ListModel* list, const wchar_t* path, const wchar_t* value,
                                          const wchar_t* valueType) {
  wchar_t set[DG_PATH_CHARS];
  wchar_t name[DG_PATH_CHARS];
  DataGroupListModel_splitPath(path, set, name);
  DataGroupListModel_setProperty(list, value, -1.0, valueType, nullptr, nullptr, name, set, EMPTY, nullptr);
}

std::optional<double> QuantityDivisors::Of(const wchar_t* unitType) {
  // Length, area and volume, told apart by their second character, then compared whole.
  int kind = -1;
  if (unitType && unitType[0] == L'b') kind = unitType[1] == L'W' ? 0 : unitType[1] == L'A' ? 1 : 2;
  if (kind < 0 || std::wcscmp(unitType, FormValueType(kind + 1)) != 0) return std::nullopt;
  if (!m_asked[kind]) m_divisors[kind] = Divisor(m_scale, unitType);
  m_asked[kind] = true;
  return m_divisors[kind];
}

void DataGroupListModel_addBaseQuantity(ListModel* list, double value, double scale, const wchar_t* unitType,
                                        const wchar_t* name) {
  QuantityDivisors divisors(scale);
  DataGroupListModel_addBaseQuantity(list, value, divisors, unitType, name);
}

void DataGroupListModel_addBaseQuantity(ListModel* list, double value, QuantityDivisors& divisors,
                                        const wchar_t* unitType, const wchar_t* name) {
  if (!list) return;
  const double scale = divisors.Scale();
  // A finite number reads back exactly from its 30 digits: a quantity to scale is scaled
  // straight from the number, without the text in between.
  wchar_t text[pw::kGeneralChars];
  if (std::isfinite(value) && Scales(scale, unitType))
    if (const std::optional<double> divisor = divisors.Of(unitType)) {
      WriteRow(list, ScaledText(text, value, *divisor), unitType, nullptr, nullptr, name, BASE_QUANTITIES, EMPTY,
               nullptr);
      return;
    }
  pw::FormatGeneral(text, value, 30);
  DataGroupListModel_setProperty(list, text, scale, unitType, nullptr, nullptr, name, BASE_QUANTITIES, EMPTY, nullptr);
}

void DataGroupListModel_addFormRecipeProperties(ListModel* list, vnformrecipe* recipe, double scale) {
  if (!list || !recipe || !FormPropertiesOn()) return;
  vnrecipepropertylist* properties = nullptr;
  if (hsaVNFormRecipe_getPropertyList(recipe, &properties) != 0 || !properties) return;
  for (int i = 0;; ++i) {
    vnrecipeproperty* property = hsaVNRecipePropertyList_getProperty(properties, i);
    if (!property) break;
    const wchar_t* name = hsaVNRecipeProperty_getName(property);
    const wchar_t* value = hsaVNRecipeProperty_getValue(property, 0);
    if (IsEmpty(name) || !value) continue;
    DataGroupListModel_setProperty(list, value, scale, FormValueType(hsaVNRecipeProperty_getUnitType(property)),
                                   nullptr, nullptr, name, FORM_PROPERTIES, nullptr, nullptr);
  }
  hsaVNRecipePropertyList_free(&properties);
}

ListRow* DataGroupListModel_findRow(ListModel* list, const wchar_t* propertySet, const wchar_t* name) {
  // Most rows differ from what is sought in their first character.
  auto same = [](const wchar_t* a, const wchar_t* b) { return a[0] == b[0] && std::wcscmp(a, b) == 0; };
  const int rows = hsaListModel_getRowCount(list);
  for (int i = 0; i < rows; ++i) {
    if (!IsEmpty(propertySet) && !same(CellOrEmpty(list, i, DG_PROPERTY_SET), propertySet)) continue;
    if (IsEmpty(name)) return hsaListModel_getRowAtIndex(list, i);
    const wchar_t* cell = CellText(list, i, DG_PROPERTY);
    if (cell && same(cell, name)) return hsaListModel_getRowAtIndex(list, i);
  }
  return nullptr;
}

const wchar_t* DataGroupListModel_findPropertyValue(ListModel* list, const wchar_t* propertySet, const wchar_t* name,
                                                    ListRow** foundRow) {
  ListRow* row = DataGroupListModel_findRow(list, propertySet, name);
  if (foundRow) *foundRow = row;
  return row ? hsaListCell_getDisplayText(hsaListRow_getCellAtIndex(row, DG_VALUE)) : nullptr;
}

VNTarquenResult DataGroupListModel_getProperty(ListModel* list, const wchar_t* propertySet, const wchar_t* name,
                                               const wchar_t** value, const wchar_t** valueType,
                                               const wchar_t** catalogType, const wchar_t** catalogItem) {
  for (const wchar_t** out : {value, valueType, catalogType, catalogItem})
    if (out) *out = EMPTY;
  const int rows = list ? hsaListModel_getRowCount(list) : 0;
  int found = -1;
  for (int i = 0; i < rows; ++i) {
    if (!Matches(CellText(list, i, DG_PROPERTY), name) || !Matches(CellText(list, i, DG_PROPERTY_SET), propertySet))
      continue;
    found = i;
    if (!value) break;
    *value = CellOrEmpty(list, i, DG_VALUE);
    if (Settles(*value, propertySet)) break;
  }
  if (found < 0) return VNTarquen_FAILURE;
  if (valueType) *valueType = CellOrEmpty(list, found, DG_VALUE_TYPE);
  if (catalogType) *catalogType = CellOrEmpty(list, found, DG_CATALOG_TYPE);
  if (catalogItem) *catalogItem = CellOrEmpty(list, found, DG_CATALOG_ITEM);
  return VNTarquen_SUCCESS;
}

VNTarquenResult DataGroupListModel_getPropertyByPath(ListModel* list, const wchar_t* path, const wchar_t** value,
                                                     const wchar_t** valueType, const wchar_t** catalogType,
                                                     const wchar_t** catalogItem) {
  if (!path) return VNTarquen_FAILURE;
  // Without rows nothing is found: the path is not split (the outputs are cleared all the same).
  if (!list || hsaListModel_getRowCount(list) == 0)
    return DataGroupListModel_getProperty(list, nullptr, nullptr, value, valueType, catalogType, catalogItem);
  if (const KeptSplit* split = KeptSplitOf(path))
    return DataGroupListModel_getProperty(list, split->set.c_str(), split->name.c_str(), value, valueType, catalogType,
                                          catalogItem);
  wchar_t set[DG_PATH_CHARS];
  wchar_t name[DG_PATH_CHARS];
  SplitPath(path, set, name);
  return DataGroupListModel_getProperty(list, set, name, value, valueType, catalogType, catalogItem);
}

void DataGroupListModel_getValuesByPaths(ListModel* list, std::span<const wchar_t* const> paths,
                                         std::span<const wchar_t*> values) {
  struct Asked {
    const wchar_t *set, *name;  // the kept split's, else the buffers'
    bool open;
  };
  constexpr size_t kMost = 8;
  std::array<Asked, kMost> asked;
  wchar_t sets[kMost][DG_PATH_CHARS], names[kMost][DG_PATH_CHARS];  // used without a kept split
  const size_t n = std::min({paths.size(), values.size(), kMost});
  const int rows = list ? hsaListModel_getRowCount(list) : 0;
  size_t open = 0;
  for (size_t k = 0; k < n; ++k) {
    values[k] = nullptr;
    // Without rows nothing is found: the paths are not split.
    asked[k].open = paths[k] != nullptr && rows > 0;
    if (!asked[k].open) continue;
    if (const KeptSplit* split = KeptSplitOf(paths[k])) {
      asked[k].set = split->set.c_str();
      asked[k].name = split->name.c_str();
    } else {
      SplitPath(paths[k], sets[k], names[k]);
      asked[k].set = sets[k];
      asked[k].name = names[k];
    }
    ++open;
  }
  for (int i = 0; i < rows && open; ++i) {
    const wchar_t* cellName = CellText(list, i, DG_PROPERTY);
    const wchar_t* cellSet = CellText(list, i, DG_PROPERTY_SET);
    for (size_t k = 0; k < n; ++k) {
      if (!asked[k].open || !Matches(cellName, asked[k].name) || !Matches(cellSet, asked[k].set)) continue;
      values[k] = CellOrEmpty(list, i, DG_VALUE);
      if (Settles(values[k], asked[k].set)) {
        asked[k].open = false;
        --open;
      }
    }
  }
}

namespace {

const KeptSplit* KeptSplitOf(const wchar_t* path) {
  // Every element asks the same few paths.
  static KeptSplits kept;
  const uint64_t cache = DataGroup_displayNameCacheNumber();
  if (cache != kept.cache) {
    kept.splits.clear();
    kept.recent = {};
    kept.cache = cache;
  }
  if (!cache) return nullptr;
  std::array<KeptSplits::Recent, 2>& recent = kept.RecentOf(path);
  for (const KeptSplits::Recent& r : recent)
    if (r.path == path && std::wcscmp(r.entry->first.c_str(), path) == 0) return &r.entry->second;
  auto it = kept.splits.find(std::wstring_view(path));
  if (it == kept.splits.end()) {
    wchar_t propertySet[DG_PATH_CHARS];
    wchar_t name[DG_PATH_CHARS];
    SplitPath(path, propertySet, name);
    it = kept.splits.emplace(path, KeptSplit{propertySet, name}).first;
  }
  recent[1] = recent[0];
  recent[0] = {path, &*it};
  return &it->second;
}

}  // namespace

void DataGroupListModel_splitPath(const wchar_t* path, wchar_t propertySet[DG_PATH_CHARS],
                                  wchar_t name[DG_PATH_CHARS]) {
  propertySet[0] = L'\0';
  name[0] = L'\0';
  if (!path) return;
  const KeptSplit* split = KeptSplitOf(path);
  if (!split) {
    SplitPath(path, propertySet, name);
    return;
  }
  std::wmemcpy(propertySet, split->set.c_str(), split->set.size() + 1);
  std::wmemcpy(name, split->name.c_str(), split->name.size() + 1);
}

namespace {

void SplitPath(const wchar_t* path, wchar_t propertySet[DG_PATH_CHARS], wchar_t name[DG_PATH_CHARS]) {
  propertySet[0] = L'\0';
  name[0] = L'\0';
  if (path[0] == L'&') {
    CopyCut(name, path + 1, PART_CHARS);
  } else if (const wchar_t* slash = std::wcschr(path, L'/'); slash && std::wcsstr(path, L"/@")) {
    // The head as a text of its own, on the stack at the usual lengths.
    const size_t length = static_cast<size_t>(slash - path);
    wchar_t local[DG_PATH_CHARS];
    std::wstring longer;
    const wchar_t* head = local;
    if (length < DG_PATH_CHARS) {
      std::wmemcpy(local, path, length);
      local[length] = L'\0';
    } else {
      longer.assign(path, slash);
      head = longer.c_str();
    }
    DisplayNameOrPath(head, propertySet);
    DisplayNameOrPath(path, name);
  } else if (slash) {
    CopyCut(propertySet, std::wstring(path, slash).c_str(), SET_CHARS);
    CopyCut(name, slash + 1, PART_CHARS);
  } else if (path[0] == L'@') {
    DisplayNameOrPath(path, propertySet);
  } else {
    CopyCut(name, path, PART_CHARS);
  }
}

}  // namespace

VNTarquenResult DataGroupListModel_takePropertyValue(ListModel* list, const wchar_t* propertySet, const wchar_t* name,
                                                     wchar_t out[DG_PATH_CHARS], bool allowEmpty, bool removeRow,
                                                     bool reportMissing) {
  if (!out) return VNTarquen_FAILURE;
  out[0] = L'\0';
  ListRow* row = list ? DataGroupListModel_findRow(list, propertySet, name) : nullptr;
  const wchar_t* text = row ? hsaListCell_getDisplayText(hsaListRow_getCellAtIndex(row, DG_VALUE)) : nullptr;
  VNTarquenResult result = VNTarquen_FAILURE;
  if (text) {
    const std::wstring owner = std::wstring(L"property ").append(name ? name : EMPTY);
    const std::wstring cut = vnhelper_CutText(text, TAKEN_CHARS, L"Value", owner.c_str());
    const wchar_t* begin = cut.c_str();
    while (*begin == L' ') ++begin;
    const wchar_t* end = begin + std::wcslen(begin);
    while (end > begin && end[-1] == L' ') --end;
    CopyCut(out, std::wstring(begin, end).c_str(), TAKEN_CHARS);
    if (*out || allowEmpty) result = VNTarquen_SUCCESS;
  }
  if (row && removeRow) hsaListModel_removeRow(list, row, true);
  if (result != VNTarquen_SUCCESS && reportMissing) {
    const std::wstring property = name ? name : EMPTY;
    if (!propertySet)
      CMessageOut::Show(Priority::Error, MSG_DATAGROUP_PROPERTY_NOT_FOUND, property);
    else
      CMessageOut::Show(Priority::Error, MSG_REQUIRED_PROPERTY, property, std::wstring(propertySet));
  }
  return result;
}

bool DataGroupListModel_columnText(const wchar_t* path, wchar_t text[DG_PATH_CHARS]) {
  if (!path) return false;
  if (path[0] != L'&') return DisplayName(path, text);
  CopyCut(text, path + 1, PART_CHARS);
  return true;
}

bool DataGroupListModel_hasColumnValue(ListModel* list, const wchar_t* path, int column) {
  wchar_t text[DG_PATH_CHARS];
  if (!list || !DataGroupListModel_columnText(path, text)) return false;
  const int rows = hsaListModel_getRowCount(list);
  for (int i = 0; i < rows; ++i)
    if (std::wcscmp(CellOrEmpty(list, i, column), text) == 0) return true;
  return false;
}

bool DataGroupListModel_hasPropertyPath(ListModel* list, const wchar_t* path) {
  if (!list || !path) return false;
  wchar_t set[DG_PATH_CHARS];
  wchar_t name[DG_PATH_CHARS];
  const wchar_t* slash = std::wcschr(path, L'/');
  if (path[0] == L'&') return DataGroupListModel_findRow(list, path + 1, nullptr) != nullptr;
  if (slash && std::wcsstr(path, L"/@")) {
    if (!DisplayName(std::wstring(path, slash).c_str(), set) || !DisplayName(path, name)) return false;
    return DataGroupListModel_findRow(list, set, name) != nullptr;
  }
  if (!slash) return DisplayName(path, set) && DataGroupListModel_findRow(list, set, nullptr) != nullptr;
  CopyCut(set, std::wstring(path, slash).c_str(), SET_CHARS);
  CopyCut(name, slash + 1, PART_CHARS);
  return DataGroupListModel_findRow(list, set, name) != nullptr;
}

bool DataGroupListModel_getCatalogTypeAndItem(ListModel* list, const wchar_t** catalogType,
                                              const wchar_t** catalogItem) {
  if (!list) return false;
  const wchar_t* type = nullptr;
  const wchar_t* item = nullptr;
  const int rows = hsaListModel_getRowCount(list);
  for (int i = 0; i < rows && !(type && item); ++i) {
    if (const wchar_t* t = CellText(list, i, DG_CATALOG_TYPE); !IsEmpty(t)) type = t;
    if (const wchar_t* t = CellText(list, i, DG_CATALOG_ITEM)) item = t;
  }
  if (!type) item = nullptr;
  if (type && !item) item = EMPTY;
  if (catalogType) *catalogType = type;
  if (catalogItem) *catalogItem = item;
  return type != nullptr;
}

const wchar_t* DataGroupListModel_getCellText(ListRow* row, int column, const wchar_t* fallback) {
  const wchar_t* text = row ? hsaListCell_getDisplayText(hsaListRow_getCellAtIndex(row, column)) : nullptr;
  return text ? text : fallback;
}

void DataGroupListModel_classifyQuantitySets(ListModel* list, DataGroupSetKinds& sets) {
  const int rows = list ? hsaListModel_getRowCount(list) : 0;
  // Rows of a set follow each other: a row whose set is spelt as the row before's takes that
  // row's entry and the kind its name gives without a copy of the name and a search.
  enum class NameSays { Nothing, Properties, Quantities };
  const wchar_t* previous = nullptr;
  bool* quantities = nullptr;
  NameSays says = NameSays::Nothing;
  for (int i = 0; i < rows; ++i) {
    const wchar_t* set = CellOrEmpty(list, i, DG_PROPERTY_SET);
    if (!previous || std::wcscmp(set, previous) != 0) {
      quantities = &sets.try_emplace(std::wstring(set), true).first->second;
      previous = set;
      says = pw::StartsWithNoCase(set, L"Pset_")          ? NameSays::Properties
             : pw::StartsWithNoCase(set, BASE_QUANTITIES) ? NameSays::Quantities
                                                          : NameSays::Nothing;
    }
    if (says != NameSays::Nothing)
      *quantities = says == NameSays::Quantities;
    else if (*quantities && !IsQuantityType(CellOrEmpty(list, i, DG_VALUE_TYPE)))
      *quantities = false;
  }
}

void DataGroupListModel_dump(ListModel* list) {
  const std::string stars(85, '*');
  for (int i = 0; i < 4; ++i) Corvane::CvConsole::Printf("%s\n", stars.c_str());
  if (!list) {
    Corvane::CvConsole::Printf(" !!!   no DG list !!!\n");
    return;
  }
  const int rows = hsaListModel_getRowCount(list);
  const int columns = hsaListModel_getColumnCount(list);
  Corvane::CvConsole::Printf("DG list %d row (%d col):\n", rows, columns);
  for (int i = 0; i < rows; ++i) {
    std::wstring line = pw::FormatW(L"%d:", i);
    for (int c = 0; c < columns; ++c) {
      const wchar_t* text = CellText(list, i, c);
      line += pw::FormatW(L"\"%s\"\t", text ? text : L"null");
    }
    Corvane::CvConsole::WPrintf(L"%s\n", line.c_str());
  }
}

const wchar_t* DataGroupListModel_scaleValue(const wchar_t* value, double scale, const wchar_t* unitType) {
  static wchar_t buffer[SCALED_CHARS];
  const std::optional<double> divisor = IsEmpty(value) ? std::nullopt : Divisor(scale, unitType);
  if (!divisor) return value;
  static_assert(SCALED_CHARS >= pw::kGeneralChars);
  return ScaledText(buffer, _wtof(value), *divisor);
}
