/*
 * Formats a double as its shortest round-tripping decimal text, widened into a wide string.
 */
#include "hsa/port/textutil.h"

#include <charconv>

namespace pw {

std::wstring ShortestText(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::wstring(buffer, result.ptr);
}

}  // namespace pw
