// Powers of ten for numbers rounded to decimals before they are written.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

namespace pw {

// 10^n: the powers a double holds exactly (0 to 22) from a table, as pow answers them but without
// its cost per rounded number; any other from pow.
inline double PowerOfTen(int n) {
  static constexpr std::array<double, 23> kPowers = [] {
    std::array<double, 23> powers{};
    double p = 1.0;
    for (double& power : powers) {
      power = p;
      p *= 10.0;
    }
    return powers;
  }();
  return n >= 0 && n < static_cast<int>(kPowers.size()) ? kPowers[static_cast<std::size_t>(n)] : std::pow(10.0, n);
}

}  // namespace pw
