// Why the host failed, for the log lines of both engines where an element falls back or is left out.
#pragma once

#include <string>

namespace hostdata {

// IFC_LOG_VERBOSE greater than 0 (read once per process): failing elements and fallbacks are logged.
bool IsVerboseLog();

// The reason the host gave for its last failed geometry call; empty when that call succeeded.
std::wstring HostFailureReason();

}  // namespace hostdata
