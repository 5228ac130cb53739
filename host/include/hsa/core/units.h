#pragma once
// Units: standard numbers and conversion factors.
#include <hsa/geomtypes.h>

// Standard unit numbers.
inline constexpr int HSA_UNIT_MILE = 1050;
inline constexpr int HSA_UNIT_YARD = 1075;
inline constexpr int HSA_UNIT_FOOT = 1100;
inline constexpr int HSA_UNIT_INCH = 1125;
inline constexpr int HSA_UNIT_KILOMETRE = 2050;
inline constexpr int HSA_UNIT_METRE = 2075;
inline constexpr int HSA_UNIT_DECIMETRE = 2090;
inline constexpr int HSA_UNIT_CENTIMETRE = 2100;
inline constexpr int HSA_UNIT_MILLIMETRE = 2125;
inline constexpr int HSA_UNIT_MICROMETRE = 2150;

HSA_HOST_API StatusInt hsaUnits_getStandard(UnitDefinition* unit, int number);
HSA_HOST_API int hsaUnits_getStandardNumber(const UnitDefinition* unit);  // 0 when none
// f = how many units a make one unit b (a mm, b m: 1000); f untouched on failure.
HSA_HOST_API StatusInt hsaUnits_getConversionFactor(double* f, const UnitDefinition* a, const UnitDefinition* b);
