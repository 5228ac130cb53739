// Door and window styles: the frame parameters read from the element's rows,
// the equality that lets equal doors or windows share one style, and the rows
// a style gives its catalog.
#include "entities/FrameStyles.h"

#include <cwchar>
#include <span>
#include <string_view>
#include <vector>

#include "engine/CurrentModel.h"
#include "engine/DataGroupListModel.h"
#include "engine/UnitConversion.h"
#include "entities/TypeObjects.h"
#include "ifc2x3/IfcDoorStyle.h"
#include "ifc2x3/IfcWindowStyle.h"

namespace {

using FrameParameters = std::vector<FrameParameter>;

// Area in square metres below which no base quantities are written. 0.009 × 0.01 = 0.00009 is
// skipped, and a NaN product fails the test too.
constexpr double SMALLEST_AREA = 0.0001;

// The order matters: SameFrameParameters compares parameters index by index.
constexpr const wchar_t* DOOR_PATHS[] = {L"ArchDoor/Frame/@depth", L"ArchDoor/Frame/@thickness",
                                         L"ElevatorDoor/Parametrics/@FrameThickness",
                                         L"ElevatorDoor/Parametrics/@FrameDepth"};
constexpr const wchar_t* WINDOW_PATHS[] = {L"ArchWindow/Frame/@depth", L"ArchWindow/Frame/@thickness",
                                           L"Louver/Dimension/@FrameThickness", L"Louver/Dimension/@MullionSpacing",
                                           L"Louver/Dimension/@RoughOpeningOffset"};

// Appends the parameters the rows hold, in the order of the paths.
void ReadFrameParameters(FrameParameters** list, ListModel* properties, std::span<const wchar_t* const> paths) {
  // The list is allocated on first use. Each path is emplaced and popped again when the rows lack
  // it, so only found paths remain, in path order. Calling this twice appends a second run.
  if (!*list) *list = new FrameParameters;
  for (const wchar_t* path : paths) {
    FrameParameter& parameter = (*list)->emplace_back();
    parameter.m_path = path;
    CString valueType;
    if (parameter.m_value.SetFromPropertyPath(properties, path, &valueType))
      parameter.m_valueType = valueType.str();
    else
      (*list)->pop_back();
  }
}

// A null list counts as empty. Equal lists have the same count, and the same path, value type and
// value at each index.
bool SameFrameParameters(const FrameParameters* a, const FrameParameters* b) {
  const size_t count = a ? a->size() : 0;
  if (count != (b ? b->size() : 0)) return false;
  for (size_t i = 0; i < count; ++i) {
    const FrameParameter& x = (*a)[i];
    const FrameParameter& y = (*b)[i];
    if (x.m_path != y.m_path || x.m_valueType != y.m_valueType || x.m_value.Differs(y.m_value)) return false;
  }
  return true;
}

void AddCatalogRows(ifc2x3::IfcTypeObject* style, const FrameParameters* parameters, ListModel* out) {
  // The switch suppresses every row, including the base type's catalog rows.
  if (TypeObjectSwitch() & TYPE_OBJECT_NO_STYLE_ROWS) return;
  style->ifc2x3::IfcTypeObject::GetCatalogListModel(out);
  if (!parameters) return;
  for (const FrameParameter& parameter : *parameters)
    DataGroupListModel_setPropertyByPath(out, parameter.m_path.c_str(), parameter.m_value.ToString(),
                                         parameter.m_valueType.c_str());
}

}  // namespace

void FrameParameters_release(FrameParameters* parameters) { delete parameters; }

// Width and height come in host units and are converted to metres. Width, Height and Area are
// added only when the area exceeds SMALLEST_AREA.
void FrameQuantities_add(ListModel* properties, double width, double height) {
  const double scale = CurrentModelContext_getScaleUORsToMeters(CurrentModelContext_get());
  const double w = width * scale;
  const double h = height * scale;
  if (!(w * h > SMALLEST_AREA)) return;
  DataGroupListModel_addBaseQuantity(properties, w, scale, L"bWorkingUnitsType", L"Width");
  DataGroupListModel_addBaseQuantity(properties, h, scale, L"bWorkingUnitsType", L"Height");
  DataGroupListModel_addBaseQuantity(properties, w * h, scale, L"bAreaUnitsType", L"Area");
}

// The value is reset to undefined first. False is returned only when the path is not found. Empty
// text returns true with the value still undefined, so the parameter is kept. Unit values are
// rounded; for booleans, exactly "false" gives 0 and any other text 1.
bool CMapValue::SetFromPropertyPath(ListModel* rows, const wchar_t* path, CString* valueType) {
  const wchar_t* text = nullptr;
  const wchar_t* type = nullptr;
  SetUndefined();
  if (DataGroupListModel_getPropertyByPath(rows, path, &text, &type, nullptr, nullptr) != VNTarquen_SUCCESS)
    return false;
  if (valueType) *valueType = type ? type : L"";
  const std::wstring_view kind = type ? type : L"";
  if (!text || !*text) return true;
  if (kind == L"bWorkingUnitsType" || kind == L"bAreaUnitsType" || kind == L"bVolumeUnitsType")
    *this = CMapValue(RoundToMicro(std::wcstod(text, nullptr)));
  else if (kind == L"boolean")
    *this = CMapValue(std::wcscmp(text, L"false") == 0 ? 0.0 : 1.0);
  else
    *this = CMapValue(text);
  return true;
}

namespace ifc2x3 {

// Always returns 0, whatever was found.
int IfcDoorStyle::SetFrameParameters(ListModel* properties) {
  ReadFrameParameters(&m_frameParameters, properties, DOOR_PATHS);
  return 0;
}

int IfcWindowStyle::SetFrameParameters(ListModel* properties) {
  ReadFrameParameters(&m_frameParameters, properties, WINDOW_PATHS);
  return 0;
}

// Only the operation and the parameters: ConstructionType and the flags are
// the same for every style made.
bool IfcDoorStyle::IsSameType(IfcTypeObject* other) {
  // Another style kind casts to null and compares unequal.
  auto* same = rose_cast<IfcDoorStyle>(other);
  return IfcTypeObject::IsSameType(other) && same && same->OperationType() == OperationType() &&
         SameFrameParameters(m_frameParameters, same->m_frameParameters);
}

bool IfcWindowStyle::IsSameType(IfcTypeObject* other) {
  auto* same = rose_cast<IfcWindowStyle>(other);
  // Windows compare no operation type, only the base check and the parameters.
  return IfcTypeObject::IsSameType(other) && same && SameFrameParameters(m_frameParameters, same->m_frameParameters);
}

// The catalog gets the base rows, followed by one row per held parameter at its path.
void IfcDoorStyle::GetCatalogListModel(ListModel* out) { AddCatalogRows(this, m_frameParameters, out); }

void IfcWindowStyle::GetCatalogListModel(ListModel* out) { AddCatalogRows(this, m_frameParameters, out); }

}  // namespace ifc2x3
