// The property rows that the engine, the entity behaviours, the mapping script
// and the plug-in hand each other: a host list model of 7 columns (8 with the
// XPath) with one property of one host element per row. Texts returned point
// into the cells and stay valid until the cell changes or the list is freed.
//
// A data-group path is "&name" (that property in any set), an XPath with "/@"
// (set and property by their display names), "set/name", "@path" (the set of
// that display name) or a bare property name.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>

#include <tarquen/EntityTypes.h>

// Columns of a row.
enum DataGroupColumn : int {
  DG_CATALOG_TYPE = 0,
  DG_CATALOG_ITEM = 1,
  DG_PROPERTY = 2,
  DG_VALUE = 3,
  DG_VALUE_TYPE = 4,
  DG_PROPERTY_SET = 5,
  DG_GUID = 6,
  DG_XPATH = 7,
};

inline constexpr int DG_PATH_CHARS = 256;
// The set base-quantity rows are written to.
inline constexpr const wchar_t* DG_BASE_QUANTITIES = L"BaseQuantities";

// Property-set names compared without regard to case.
struct DataGroupNameLess {
  bool operator()(const std::wstring& a, const std::wstring& b) const;
};
using DataGroupSetKinds = std::map<std::wstring, bool, DataGroupNameLess>;

ListModel* DataGroupListModel_create(bool withXPathColumn);
// Writes the row (propertySet, name), updating the first one there is. A null
// catalog type or item takes both from the list; a scale other than 1.0, or an
// area or volume in square or cubic metres, converts the value by its type
// (DataGroupListModel_scaleValue); scale -1.0 keeps it as given.
void DataGroupListModel_setProperty(ListModel* list, const wchar_t* value, double scale, const wchar_t* valueType,
                                    const wchar_t* catalogType, const wchar_t* catalogItem, const wchar_t* name,
                                    const wchar_t* propertySet, const wchar_t* guid, const wchar_t* xpath);
// The value as given, never converted.
void DataGroupListModel_setPropertyByPath(ListModel* list, const wchar_t* path, const wchar_t* value,
                                          const wchar_t* valueType);
void DataGroupListModel_addBaseQuantity(ListModel* list, double value, double scale, const wchar_t* unitType,
                                        const wchar_t* name);

// What the base quantities of one length scale are divided by for the file's units, asked of the
// host at the first quantity of each unit type and kept. Keep one only while neither the active
// design, its units nor the model-view switch can change.
class QuantityDivisors {
 public:
  explicit QuantityDivisors(double scale) : m_scale(scale) {}
  double Scale() const { return m_scale; }
  // Nothing for a value written as it stands (scale -1, or no length, area or volume).
  std::optional<double> Of(const wchar_t* unitType);

 private:
  double m_scale;
  bool m_asked[3] = {};
  std::optional<double> m_divisors[3];
};
// DataGroupListModel_addBaseQuantity at the divisors' scale, with the divisors they keep.
void DataGroupListModel_addBaseQuantity(ListModel* list, double value, QuantityDivisors& divisors,
                                        const wchar_t* unitType, const wchar_t* name);
// The recipe's own properties in the set "LoftmereForm" (IFC_EXP_VNPROPS, read once; undefined: on).
void DataGroupListModel_addFormRecipeProperties(ListModel* list, vnformrecipe* recipe, double scale);

ListRow* DataGroupListModel_findRow(ListModel* list, const wchar_t* propertySet, const wchar_t* name);
const wchar_t* DataGroupListModel_findPropertyValue(ListModel* list, const wchar_t* propertySet, const wchar_t* name,
                                                    ListRow** foundRow);
// Names and sets compared without case, a cell without text matching any.
// Without a set, a match with an empty value gives way to a later one with a value.
VNTarquenResult DataGroupListModel_getProperty(ListModel* list, const wchar_t* propertySet, const wchar_t* name,
                                               const wchar_t** value, const wchar_t** valueType,
                                               const wchar_t** catalogType, const wchar_t** catalogItem);
VNTarquenResult DataGroupListModel_getPropertyByPath(ListModel* list, const wchar_t* path, const wchar_t** value,
                                                     const wchar_t** valueType, const wchar_t** catalogType,
                                                     const wchar_t** catalogItem);
// The values of several paths (8 at most) in one pass over the rows, each the one
// DataGroupListModel_getPropertyByPath gives; null where no row matches.
void DataGroupListModel_getValuesByPaths(ListModel* list, std::span<const wchar_t* const> paths,
                                         std::span<const wchar_t*> values);
void DataGroupListModel_splitPath(const wchar_t* path, wchar_t propertySet[DG_PATH_CHARS], wchar_t name[DG_PATH_CHARS]);
// The value trimmed of spaces into out (253 characters at most); messages 206
// or 141 for a missing or empty value when asked to report.
VNTarquenResult DataGroupListModel_takePropertyValue(ListModel* list, const wchar_t* propertySet, const wchar_t* name,
                                                     wchar_t out[DG_PATH_CHARS], bool allowEmpty, bool removeRow,
                                                     bool reportMissing);
bool DataGroupListModel_hasColumnValue(ListModel* list, const wchar_t* path, int column);
// The text DataGroupListModel_hasColumnValue compares a column with ("&text", or the path's
// display name); false when it compares none.
bool DataGroupListModel_columnText(const wchar_t* path, wchar_t text[DG_PATH_CHARS]);
bool DataGroupListModel_hasPropertyPath(ListModel* list, const wchar_t* path);
// The first catalog type of the rows and its item ("" when only a type);
// both null and false without a type.
bool DataGroupListModel_getCatalogTypeAndItem(ListModel* list, const wchar_t** catalogType,
                                              const wchar_t** catalogItem);
const wchar_t* DataGroupListModel_getCellText(ListRow* row, int column, const wchar_t* fallback);
// Each property set of the rows, true for a quantity set.
void DataGroupListModel_classifyQuantitySets(ListModel* list, DataGroupSetKinds& sets);
// Prints the table to the host console.
void DataGroupListModel_dump(ListModel* list);
// The value converted from host units by its unit type ("bWorkingUnitsType",
// "bAreaUnitsType", "bVolumeUnitsType"), rounded to six decimals and printed
// with every digit that is left; other values as given. The text lives in one
// process-wide buffer until the next call.
const wchar_t* DataGroupListModel_scaleValue(const wchar_t* value, double scale, const wchar_t* unitType);
