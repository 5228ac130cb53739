// The project units of one model (its unit assignment and side design).
#pragma once

class CProjectUnits {
 public:
  CProjectUnits() = default;

  // Process-wide, off at load: with it an imperial project length unit gets
  // no conversion-based area and volume units (SI square and cubic metres
  // instead). Stays as set for later exports of the process.
  static void SetUseModelViewUnits(bool on);
  static bool UseModelViewUnits();
};
