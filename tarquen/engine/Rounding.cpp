#include "engine/Rounding.h"

#include <array>
#include <cmath>

namespace {

// Powers of ten a double holds exactly (pow answers these exactly too): the
// rounding pass calls this for every number of every item, and pow costs more
// than the rounding itself.
constexpr std::array<double, 23> kPowersOfTen = [] {
  std::array<double, 23> powers{};
  double p = 1.0;
  for (double& power : powers) {
    power = p;
    p *= 10.0;
  }
  return powers;
}();

double Factor(int digits) {
  return digits >= 0 && digits < static_cast<int>(kPowersOfTen.size()) ? kPowersOfTen[static_cast<size_t>(digits)]
                                                                       : std::pow(10.0, digits);
}

}  // namespace

double RoundToDecimals(double value, int digits) {
  const double factor = Factor(digits);
  const double scaled = value * factor;
  if (!std::isfinite(scaled) || !(factor > 0.0)) return value;
  // A half added away from zero, then truncated, as an integer form would do
  // it (so 0.49999999999999994 gives 1); an integer zero is a positive zero.
  const double whole = std::trunc(scaled > 0.0 ? scaled + 0.5 : scaled - 0.5);
  return whole == 0.0 ? 0.0 : whole / factor;
}
