#include "engine/Rounding.h"

#include <cmath>

#include <hsa/port/powers.h>

double RoundToDecimals(double value, int digits) {
  const double factor = pw::PowerOfTen(digits);
  const double scaled = value * factor;
  if (!std::isfinite(scaled) || !(factor > 0.0)) return value;
  // A half added away from zero, then truncated, as an integer form would do
  // it (so 0.49999999999999994 gives 1); an integer zero is a positive zero.
  const double whole = std::trunc(scaled > 0.0 ? scaled + 0.5 : scaled - 0.5);
  return whole == 0.0 ? 0.0 : whole / factor;
}
