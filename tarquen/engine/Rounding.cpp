#include "engine/Rounding.h"

#include <cmath>

double RoundToDecimals(double value, int digits) {
  const double factor = digits == 2 ? 100.0 : std::pow(10.0, digits);
  const double scaled = value * factor;
  if (!std::isfinite(scaled) || factor == 0.0) return value;
  return std::round(scaled) / factor;
}
