// Rounding of the numbers written into the data set.
#pragma once

// value rounded half away from zero to `digits` decimals (100 as factor for 2).
// Computed in floating point, so every digit count the rounding pass accepts
// (up to 12 for direction ratios) rounds without overflow; a result that
// cannot be told apart from the value (huge values, counts beyond 15) is the
// value itself.
double RoundToDecimals(double value, int digits);
