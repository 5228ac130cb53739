// Base-quantity rows of the quantity monitor.
#include "engine/ElementQuantities.h"

#include "engine/DataGroupListModel.h"

namespace {
// Smaller values, and the -1 of a failed measurement, are never written.
constexpr double kSmallestQuantity = 1.1920928955078125e-7;
}  // namespace

void ElementQuantities::AddBaseQuantity(const wchar_t* name, const Value& value) {
  if (!m_targetRows || !(value.value >= kSmallestQuantity)) return;
  DataGroupListModel_addBaseQuantity(m_targetRows, value.value, m_lengthScale, value.unitType, name);
}
