#include "engine/Rounding.h"

#include <cmath>

double RoundToDecimals(double value, int digits) {
  const double factor = digits == 2 ? 100.0 : std::pow(10.0, digits);
  const double scaled = value * factor;
  if (!std::isfinite(scaled) || !(factor > 0.0)) return value;
  // A half added away from zero, then truncated, as an integer form would do
  // it (so 0.49999999999999994 gives 1); an integer zero is a positive zero.
  const double whole = std::trunc(scaled > 0.0 ? scaled + 0.5 : scaled - 0.5);
  return whole == 0.0 ? 0.0 : whole / factor;
}
