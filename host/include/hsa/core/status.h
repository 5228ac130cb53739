#pragma once
// Result codes shared by every host operation.
#include <cstdint>

using StatusInt = int;

inline constexpr int HSA_SUCCESS = 0;
inline constexpr int HSA_ERROR = 32768;   // failure or "not available"
inline constexpr int HSA_SCAN_MORE = 11;  // scan buffer full, call again

#if defined(__GNUC__)
#define HSA_HOST_API __attribute__((visibility("default")))
#else
#define HSA_HOST_API
#endif
