// The far-from-origin check of an export: a model far from the origin,
// compared with its size, is written relative to the low corner of its range,
// so that its coordinates stay small.
#include <cmath>

#include <hsa/core/model.h>
#include <hsa/core/units.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportOptions.h>
#include <velmora/export/ModelCollector.h>
#include <zephrin/MessageOut.h>

#if defined(__GNUC__)
#define VELMORA_LOCAL __attribute__((visibility("hidden")))
#else
#define VELMORA_LOCAL
#endif

namespace Corvane::Building {

// Lengths of one model between its units of resolution, its storage unit and
// a standard unit of the host's table. Built on the stack. Kept to this
// library: the IFC2x3 library has a class family of the same names.
class VELMORA_LOCAL ModelUnitConversion {
 public:
  virtual ~ModelUnitConversion() = default;
  virtual void SetModel(PlxModelRef* model) {
    m_model = model;
    hsaModelRef_getStorageUnit(model, &m_storage);
  }
  virtual PlxModelRef* GetModel() const { return m_model; }
  virtual int GetStandardUnit() const { return m_standardNumber; }
  virtual void SetStandardUnit(int number) {
    m_standardNumber = number;
    hsaUnits_getStandard(&m_standard, number);
  }
  virtual double StandardToUors(double value) const { return value / scale(Factor(m_standard, m_storage) / Uors()); }
  virtual double UnitToUors(const UnitDefinition& unit, double value) const {
    return value / scale(Factor(m_standard, unit) / Uors());
  }
  virtual double StorageToUors(double value) const { return value * Uors(); }
  virtual double UorsToStandard(double value) const { return value / scale(Factor(m_storage, m_standard) * Uors()); }
  virtual double UorsToStorage(double value) const { return value / Uors(); }
  virtual double scale(double factor) const = 0;

 protected:
  // The host's factor between two units; 1.0 when it gives none.
  static double Factor(const UnitDefinition& a, const UnitDefinition& b) {
    double f = 1.0;
    hsaUnits_getConversionFactor(&f, &a, &b);
    return f;
  }
  double Uors() const {
    double u = 1.0;
    hsaModelRef_getUorPerStorage(m_model, &u);
    return u;
  }

 private:
  int m_standardNumber = 0;
  UnitDefinition m_storage;
  UnitDefinition m_standard;
  PlxModelRef* m_model = nullptr;
};

class VELMORA_LOCAL LengthUnits : public ModelUnitConversion {
 public:
  double scale(double factor) const override { return factor; }
};

}  // namespace Corvane::Building

void CExportContext::CheckFarFromOrigin() {
  if (!CExportOptions::RelocateOrigin() || !m_collector) return;
  const DRange3d range = m_collector->GetRange();
  if (range.IsEmpty()) return;
  m_centre = {(range.low.x + range.high.x) * 0.5, (range.low.y + range.high.y) * 0.5,
              (range.low.z + range.high.z) * 0.5};
  const double d = std::sqrt(m_centre.x * m_centre.x + m_centre.y * m_centre.y + m_centre.z * m_centre.z);
  Corvane::Building::LengthUnits metres;
  metres.SetStandardUnit(HSA_UNIT_METRE);
  metres.SetModel(hsaModelRef_getActive());
  // Far means more than 100 m away and more than ten times the models'
  // diagonal: only then does the low corner as origin make every coordinate
  // smaller (a site about as large as its distance would grow).
  if (metres.UorsToStandard(d) > 100.0 && d > 10.0 * range.DiagonalDistance()) {
    SetRelocationOrigin(range.low);
    Corvane::IFC::CMessageOut::Show(Corvane::PlxPlatform::OutputMessagePriority::Info, 194);
  }
}
