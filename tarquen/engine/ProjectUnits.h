// The project units of one model (its unit assignment and side design).
#pragma once

class CProjectUnits {
 public:
  CProjectUnits() = default;
};
