/*
 * Converts between unit definitions through their length in metres per unit, using a fixed table
 * of standard length units. hsaUnits_getStandard fills a definition from the table by its number.
 * hsaUnits_getStandardNumber matches a definition back to a table entry by length. The conversion
 * factor is the ratio of two units' metre lengths. Every length goes through Metres, which yields
 * 0 for a base other than 1 or for a non-positive or non-finite part.
 */
#include <hsa/core/units.h>

#include <cmath>
#include <cwchar>

namespace {
struct StdUnit {
  int number;
  int system;
  double numerator, denominator;  // numerator units make denominator metres
  const wchar_t* label;
};
// Metres per unit is denominator / numerator, e.g. ft is 0.3048 / 1 and mm is 1 / 1000.
constexpr StdUnit kUnits[] = {
    {1050, 1, 1, 1609.344, L"mi"}, {1075, 1, 1, 0.9144, L"yd"}, {1100, 1, 1, 0.3048, L"ft"},
    {1125, 1, 1, 0.0254, L"in"},   {2050, 2, 1, 1000, L"km"},   {2075, 2, 1, 1, L"m"},
    {2090, 2, 10, 1, L"dm"},       {2100, 2, 100, 1, L"cm"},    {2125, 2, 1000, 1, L"mm"},
    {2150, 2, 1000000, 1, L"um"},
};

// Metres per unit; 0 for a definition that is no length unit.
double Metres(const UnitDefinition& u) {
  if (u.base != 1 || !(u.numerator > 0) || !(u.denominator > 0) || !std::isfinite(u.numerator) ||
      !std::isfinite(u.denominator))
    return 0;
  // e.g. numerator 1000 and denominator 1 give 0.001 metres per unit.
  return u.denominator / u.numerator;
}
}  // namespace

StatusInt hsaUnits_getStandard(UnitDefinition* unit, int number) {
  if (!unit) return HSA_ERROR;
  for (const auto& s : kUnits) {
    if (s.number != number) continue;
    *unit = UnitDefinition{};
    unit->base = 1;
    unit->system = s.system;
    unit->numerator = s.numerator;
    unit->denominator = s.denominator;
    std::wcsncpy(unit->label, s.label, 31);
    unit->number = s.number;
    return HSA_SUCCESS;
  }
  return HSA_ERROR;
}

int hsaUnits_getStandardNumber(const UnitDefinition* unit) {
  if (!unit) return 0;
  const double m = Metres(*unit);
  if (m <= 0) return 0;
  for (const auto& s : kUnits) {
    const double sm = s.denominator / s.numerator;
    // The relative tolerance of 1e-12 absorbs rounding, so 10 over 3.048 still matches ft.
    if (std::fabs(sm - m) <= 1e-12 * sm) return s.number;
  }
  return 0;
}

StatusInt hsaUnits_getConversionFactor(double* f, const UnitDefinition* a, const UnitDefinition* b) {
  if (!f || !a || !b) return HSA_ERROR;
  const double ma = Metres(*a), mb = Metres(*b);
  if (ma <= 0 || mb <= 0) return HSA_ERROR;
  *f = mb / ma;
  return HSA_SUCCESS;
}

StatusInt UnitDefinition::GetConversionFactorFrom(double& f, const UnitDefinition& from) const {
  // this is passed as a and from as b, so f is how many of this unit make one from unit.
  return hsaUnits_getConversionFactor(&f, this, &from);
}
