// Element quantities of a product read back as rows for the import.
#include "entities/QuantityRows.h"

#include <string>
#include <vector>

#include <velmora/step/StepCodec.h>

#include "engine/ImportCurrent.h"
#include "ifc2x3/IfcElementQuantity.h"
#include "ifc2x3/IfcProduct.h"
#include "ifc2x3/IfcQuantityArea.h"
#include "ifc2x3/IfcQuantityCount.h"
#include "ifc2x3/IfcQuantityLength.h"
#include "ifc2x3/IfcQuantityVolume.h"
#include "ifc2x3/IfcQuantityWeight.h"

namespace {

// The kind and value texts are held in 100 characters with their end.
constexpr size_t kValueChars = 99;

// A column the row does not have is skipped, and no cell is added for it.
void SetCell(ListRow* row, int column, const wchar_t* text) {
  if (ListCell* cell = hsaListRow_getCellAtIndex(row, column)) hsaListCell_setDisplayText(cell, text);
}

}  // namespace

// Kind and value start as "-" so that a quantity of any other kind still gets a row, with "-" and
// "-". The kinds are tried in order with rose_cast, and the first that matches decides.
void QuantityRows_append(ifc2x3::IfcPhysicalQuantity* quantity, ListModel* rows) {
  if (!quantity || !rows) return;
  const wchar_t* kind = L"-";
  std::wstring value = L"-";
  if (auto* area = rose_cast<ifc2x3::IfcQuantityArea>(quantity)) {
    kind = L"Area";
    // Each value is formatted to at most kValueChars characters so it fits the 100-character cell
    // with its end.
    value = ImportRealText(area->AreaValue(), false, kValueChars);
  } else if (auto* length = rose_cast<ifc2x3::IfcQuantityLength>(quantity)) {
    kind = L"Length";
    value = ImportRealText(length->LengthValue(), false, kValueChars);
  } else if (auto* volume = rose_cast<ifc2x3::IfcQuantityVolume>(quantity)) {
    kind = L"Volume";
    value = ImportRealText(volume->VolumeValue(), false, kValueChars);
  } else if (auto* count = rose_cast<ifc2x3::IfcQuantityCount>(quantity)) {
    kind = L"Count";
    // A count is passed as a real number, like the measured kinds.
    value = ImportRealText(count->CountValue(), false, kValueChars);
  } else if (auto* weight = rose_cast<ifc2x3::IfcQuantityWeight>(quantity)) {
    kind = L"Weight";
    value = ImportRealText(weight->WeightValue(), false, kValueChars);
  }
  // If the row cannot be made, nothing is appended and the caller is not told.
  ListRow* row = hsaListRow_create(rows);
  if (!row) return;
  SetCell(row, 0, kind);
  // The name is decoded from UTF-8. A quantity without a name gets an empty cell.
  SetCell(row, 1, wcs2ifc_Decode(quantity->Name() ? quantity->Name() : "", CP_UTF8).c_str());
  SetCell(row, 2, L"-");
  SetCell(row, 3, value.c_str());
  hsaListModel_insertRow(rows, row, -1);
}

namespace ifc2x3 {

// Fails only for a null list or a product without property set definitions. A product whose sets
// hold no element quantity still succeeds, with no rows added.
VNTarquenResult IfcProduct::GetElementQuantities(ListModel* rows) {
  if (!rows) return VNTarquen_FAILURE;
  const std::vector<IfcPropertySetDefinition*> sets = GetPropertySetDefinitions();
  if (sets.empty()) return VNTarquen_FAILURE;
  for (IfcPropertySetDefinition* set : sets) {
    // Property sets are not quantities, so rose_cast skips them. Quantities are appended set by
    // set, each set in its own order.
    auto* quantities = rose_cast<IfcElementQuantity>(set);
    if (!quantities) continue;
    const auto members = quantities->Quantities();
    for (size_t i = 0; i < members.size(); ++i) QuantityRows_append(members[i], rows);
  }
  return VNTarquen_SUCCESS;
}

}  // namespace ifc2x3
