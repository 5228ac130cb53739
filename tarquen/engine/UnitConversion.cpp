/*
 * Converts values between a model's units of resolution, its storage unit and a standard unit by
 * raising one length factor to the subclass's Power, so AreaUnits squares it and VolumeUnits cubes
 * it. RoundToMicro rounds results to six decimals.
 */
#include "engine/UnitConversion.h"

#include <cmath>

#include <hsa/core/model.h>
#include <hsa/core/units.h>

#include "engine/Rounding.h"

namespace Corvane::Building {

void ModelUnitConversion::SetModel(PlxModelRef* model) {
  m_model = model;
  hsaModelRef_getStorageUnit(GetModelRef(), &m_storage);
}

void ModelUnitConversion::SetStandardUnit(int id) {
  m_standardUnitId = id;
  hsaUnits_getStandard(&m_standard, GetStandardUnitId());
}

double ModelUnitConversion::Factor(const UnitDefinition* a, const UnitDefinition* b) {
  double f = 1.0;
  hsaUnits_getConversionFactor(&f, a, b);
  return f;
}

double ModelUnitConversion::UorPerStorage() {
  double u = 1.0;
  hsaModelRef_getUorPerStorage(GetModelRef(), &u);
  return u;
}

double ModelUnitConversion::StandardToUors(double value) {
  // Example with standard metre, storage millimetre and 10 UORs per millimetre: the factor is
  // 0.001 metre per millimetre, giving 0.0001 metre per UOR, so one square metre becomes 1e8
  // square UORs.
  return value / Power(Factor(&m_standard, &m_storage) / UorPerStorage());
}

double ModelUnitConversion::UnitToUors(const UnitDefinition* unit, double value) {
  return value / Power(Factor(&m_standard, unit) / UorPerStorage());
}

double ModelUnitConversion::StorageToUors(double value) { return value / (1.0 / UorPerStorage()); }

double ModelUnitConversion::UorsToStandard(double value) {
  return value / Power(Factor(&m_storage, &m_standard) * UorPerStorage());
}

double ModelUnitConversion::UorsToStorage(double value) { return value / UorPerStorage(); }

}  // namespace Corvane::Building

double RoundToMicro(double x) {
  const double m = x * 1000000.0;
  double r = std::floor(std::fabs(m) + 0.5) / 1000000.0;
  // The sign goes back on after the magnitude is rounded, so -0.0000004 becomes -0.0; the test
  // below turns that into 0.0.
  if (m < 0.0) r = -r;
  return std::fabs(r) < kSmallestNormalFloat ? 0.0 : r;
}

namespace Corvane::Building {
namespace {
constexpr int kStandardMetre = 2075;  // the metre in the host's unit table

template <class Units>
Units ActiveModelMetric() {
  Units units;
  // The standard unit is set before the model, in the order the class requires.
  units.SetStandardUnit(kStandardMetre);
  units.SetModel(hsaModelRef_getActive());
  return units;
}
}  // namespace

template <class Units>
double UorsToMetric(double value) {
  return ActiveModelMetric<Units>().UorsToStandard(value);
}

template <class Units>
double MetricToUors(double value) {
  return ActiveModelMetric<Units>().StandardToUors(value);
}

// The templates are defined only here, so these instantiations are the only Units types callers
// can link.
template double UorsToMetric<AreaUnits>(double);
template double UorsToMetric<VolumeUnits>(double);
template double MetricToUors<AreaUnits>(double);
template double MetricToUors<VolumeUnits>(double);
}  // namespace Corvane::Building
