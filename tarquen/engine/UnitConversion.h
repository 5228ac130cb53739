// Lengths, areas and volumes of a host model between its units of resolution,
// its storage unit and a standard unit of the host's unit table, converted by
// a power of one length factor; and the rounding of computed values to six
// decimals.
#pragma once

#include <hsa/geomtypes.h>

class PlxModelRef;

namespace Corvane::Building {

class IModelUnitConversion {
 public:
  virtual ~IModelUnitConversion() = default;
  virtual void SetModel(PlxModelRef* model) = 0;
  virtual PlxModelRef* GetModelRef() = 0;
  virtual int GetStandardUnitId() = 0;
  virtual void SetStandardUnit(int id) = 0;
  virtual double StandardToUors(double value) = 0;
  virtual double UnitToUors(const UnitDefinition* unit, double value) = 0;
  virtual double StorageToUors(double value) = 0;
  virtual double UorsToStandard(double value) = 0;
  virtual double UorsToStorage(double value) = 0;
  // The power a length factor takes for this quantity (2 for areas, 3 for volumes).
  virtual double Power(double x) = 0;
};

// Set the standard unit first, then the model.
class ModelUnitConversion : public IModelUnitConversion {
 public:
  void SetModel(PlxModelRef* model) override;
  PlxModelRef* GetModelRef() override { return m_model; }
  int GetStandardUnitId() override { return m_standardUnitId; }
  void SetStandardUnit(int id) override;
  double StandardToUors(double value) override;
  double UnitToUors(const UnitDefinition* unit, double value) override;
  double StorageToUors(double value) override;
  double UorsToStandard(double value) override;
  double UorsToStorage(double value) override;

 private:
  // How many units a make one unit b; 1.0 when the host gives no factor.
  static double Factor(const UnitDefinition* a, const UnitDefinition* b);
  // The model's units of resolution per storage unit.
  double UorPerStorage();

  int m_standardUnitId = 0;
  UnitDefinition m_storage{};
  UnitDefinition m_standard{};
  PlxModelRef* m_model = nullptr;
};

class AreaUnits final : public ModelUnitConversion {
 public:
  double Power(double x) override { return x * x; }
};

class VolumeUnits final : public ModelUnitConversion {
 public:
  double Power(double x) override { return x * x * x; }
};

// An area (AreaUnits) or a volume (VolumeUnits) of the active model between its units of
// resolution and square or cubic metres.
template <class Units>
double UorsToMetric(double value);
template <class Units>
double MetricToUors(double value);

}  // namespace Corvane::Building

// x rounded to six decimals, halves away from zero; a result too small for a
// normal single-precision number is 0.0 (never -0.0).
double RoundToMicro(double x);
