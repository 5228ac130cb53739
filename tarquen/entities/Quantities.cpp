// Element quantities made from property rows by their unit-type word, their
// values read back as script values, and the base quantities that beams,
// columns, piles and slabs ask their quantity monitor for.
#include <string>

#include <hsa/core/list.h>
#include <hsa/port/crt.h>
#include <stepkit/rose.h>
#include <velmora/script/MapValue.h>
#include <velmora/step/StepCodec.h>

#include "engine/CurrentModel.h"
#include "engine/DataGroupListModel.h"
#include "engine/ElementQuantities.h"
#include "ifc2x3/IfcBeam.h"
#include "ifc2x3/IfcColumn.h"
#include "ifc2x3/IfcElementQuantity.h"
#include "ifc2x3/IfcPile.h"
#include "ifc2x3/IfcQuantityArea.h"
#include "ifc2x3/IfcQuantityLength.h"
#include "ifc2x3/IfcQuantityVolume.h"
#include "ifc2x3/IfcSlab.h"
#include "ifc2x3/IfcTypeObject.h"

namespace ifc2x3 {

// --- quantities from rows ------------------------------------------------------------

IfcPhysicalQuantity* IfcPhysicalQuantity::CreateFromRowValue(const wchar_t* unitType, const wchar_t* valueText) {
  // A row without a value states no quantity: 0.0 would be a made-up measure.
  if (!unitType || !valueText || !*valueText) return nullptr;
  // The quantity is made in the design of the current model context, not in this element
  // quantity's own design.
  RoseDesign* design = CurrentModelContext_getDesign();
  // Only the leading number of the text counts: "12.5m" gives 12.5, and a text that does not start
  // with a number gives 0.0.
  const double value = _wtof(valueText);
  // The unit-type word is compared without case, so "bareaunitstype" also makes an area. The three
  // words are tried in turn and the first match decides.
  if (_wcsicmp(unitType, L"bAreaUnitsType") == 0) {
    auto* area = IfcQuantityArea::Create(design);
    if (area) area->AreaValue(value);
    return area;
  }
  if (_wcsicmp(unitType, L"bWorkingUnitsType") == 0) {
    auto* length = IfcQuantityLength::Create(design);
    if (length) length->LengthValue(value);
    return length;
  }
  if (_wcsicmp(unitType, L"bVolumeUnitsType") == 0) {
    auto* volume = IfcQuantityVolume::Create(design);
    if (volume) volume->VolumeValue(value);
    return volume;
  }
  // Any other unit-type word, such as a text or integer row's, makes no quantity, so the row adds
  // nothing to the element quantity.
  return nullptr;
}

// Returns 1 when a quantity is appended and 0 otherwise: a null row, a value the type already
// states, or a row that CreateFromRowValue rejects. Names are not checked against quantities
// already held, so two rows of one name give two quantities.
int IfcElementQuantity::AddPropertyFromRow(ListRow* row, IfcTypeObject* type) {
  if (!row) return 0;
  const wchar_t* name = DataGroupListModel_getCellText(row, DG_PROPERTY, L"");
  const wchar_t* unitType = DataGroupListModel_getCellText(row, DG_VALUE_TYPE, L"");
  // The value cell defaults to null, not to an empty text, so a row without a value cell is
  // rejected by CreateFromRowValue. A missing name or unit type becomes an empty text.
  const wchar_t* valueText = DataGroupListModel_getCellText(row, DG_VALUE, nullptr);
  if (type) {
    // A value the type states already is left to the type.
    const CMapValue value(valueText);
    // The set's name is decoded from UTF-8 to match the type's set names; an element quantity
    // without a name is looked up as the empty set name.
    const WString setName = wcs2ifc_Decode(isset_Name() ? Name() : "", CP_UTF8);
    if (type->HasEqualProperty(setName.c_str(), name, &value)) return 0;
  }
  IfcPhysicalQuantity* quantity = IfcPhysicalQuantity::CreateFromRowValue(unitType, valueText);
  if (!quantity) return 0;
  // The name is set only after the quantity is made, because the factory takes the value alone.
  quantity->Name(wcs2ifc_Utf8(name));
  init_Quantities().push_back(quantity);
  return 1;
}

// --- quantities read back ----------------------------------------------------------------

void IfcPhysicalQuantity::GetValue(CMapValue& out) {
  // Only area, length and volume quantities give a script value. Count and weight quantities,
  // which QuantityRows does read, come back undefined here.
  if (auto* area = rose_cast<IfcQuantityArea>(this))
    out = CMapValue(area->AreaValue());
  else if (auto* length = rose_cast<IfcQuantityLength>(this))
    out = CMapValue(length->LengthValue());
  else if (auto* volume = rose_cast<IfcQuantityVolume>(this))
    out = CMapValue(volume->VolumeValue());
  else
    out.SetUndefined();
}

// The first quantity whose name matches without case gives the value, and later ones of the same
// name are never read. Quantities without a name are skipped. A null name, an unset list or no
// match leaves the value undefined.
void IfcElementQuantity::GetPropertyValue(const char* name, CMapValue& out) {
  out.SetUndefined();
  if (!name || !isset_Quantities()) return;
  const auto quantities = Quantities();
  for (size_t i = 0; i < quantities.size(); ++i) {
    IfcPhysicalQuantity* quantity = quantities[i];
    if (quantity && quantity->isset_Name() && _stricmp(quantity->Name(), name) == 0) {
      quantity->GetValue(out);
      return;
    }
  }
}

// An element quantity with no list set and one with an empty list both count as empty.
bool IfcElementQuantity::IsEmpty() { return !isset_Quantities() || Quantities().size() == 0; }

// --- base quantities ---------------------------------------------------------------------

void IfcBeam::AddBaseQuantities() {
  // Without a quantity monitor no beam quantity is added, but the product's own base quantities
  // are still added after the if.
  if (ElementQuantities* monitor = GetQuantityMonitor()) {
    // Width and height are the extents along range axes 0 and 1; the length is the monitor's
    // longest length.
    monitor->AddBaseQuantity(BaseQuantity::Width, monitor->GetRangeExtent(0));
    monitor->AddBaseQuantity(BaseQuantity::Height, monitor->GetRangeExtent(1));
    monitor->AddBaseQuantity(BaseQuantity::Length, monitor->GetMaxLength());
    monitor->AddBaseQuantity(BaseQuantity::GrossSectionArea, monitor->GetBaseArea(true));
  }
  IfcProduct::AddBaseQuantities();
}

void IfcColumn::AddBaseQuantities() {
  if (ElementQuantities* monitor = GetQuantityMonitor()) {
    // Unlike the beam, axis 1 gives the column's depth, and its height comes from the longest
    // length.
    monitor->AddBaseQuantity(BaseQuantity::Width, monitor->GetRangeExtent(0));
    monitor->AddBaseQuantity(BaseQuantity::Depth, monitor->GetRangeExtent(1));
    monitor->AddBaseQuantity(BaseQuantity::Height, monitor->GetMaxLength());
    monitor->AddBaseQuantity(BaseQuantity::GrossSectionArea, monitor->GetBaseArea(true));
    monitor->AddBaseQuantity(BaseQuantity::OuterSurfaceArea, monitor->GetSideArea(true, 1.0));
  }
  IfcProduct::AddBaseQuantities();
}

void IfcPile::AddBaseQuantities() {
  if (ElementQuantities* monitor = GetQuantityMonitor()) {
    // A pile adds only its length and gross section area, then the product's own base quantities.
    monitor->AddBaseQuantity(BaseQuantity::Length, monitor->GetMaxLength());
    monitor->AddBaseQuantity(BaseQuantity::GrossSectionArea, monitor->GetBaseArea(true));
  }
  IfcProduct::AddBaseQuantities();
}

void IfcSlab::AddBaseQuantities() {
  if (ElementQuantities* monitor = GetQuantityMonitor()) {
    // The same longest length that gives a beam its length gives the slab its perimeter. The gross
    // and net areas differ only in the flag passed to GetTopBottomArea.
    monitor->AddBaseQuantity(BaseQuantity::Width, monitor->GetTotalWidth());
    monitor->AddBaseQuantity(BaseQuantity::Perimeter, monitor->GetMaxLength());
    monitor->AddBaseQuantity(BaseQuantity::GrossArea, monitor->GetTopBottomArea(true));
    monitor->AddBaseQuantity(BaseQuantity::NetArea, monitor->GetTopBottomArea(false));
    monitor->AddBaseQuantity(BaseQuantity::AreaOfOpenings, monitor->GetOpeningsArea());
  }
  IfcProduct::AddBaseQuantities();
}

}  // namespace ifc2x3
