// Rounding of the numbers written into the data set.
#pragma once

#include <limits>
#include <vector>

class RoseDomain;

// The smallest normal single-precision value: a number not above it is no size but a rest of the
// host's rounding.
inline constexpr double kSmallestNormalFloat = std::numeric_limits<float>::min();

// value rounded half away from zero to `digits` decimals (100 as factor for 2).
// Computed in floating point, so every digit count the rounding pass accepts
// (up to 12 for direction ratios) rounds without overflow; a result that
// cannot be told apart from the value (huge values, counts beyond 15) is the
// value itself.
double RoundToDecimals(double value, int digits);

// The representation item classes whose Round changes numbers (their subtypes
// inherit it): every other item class keeps the no-op of representation items
// or one of its own, so the rounding pass does not visit its items.
std::vector<RoseDomain*> RoundedItemTypes();
