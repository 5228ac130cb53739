/*
 * Reads two pieces of host diagnostic state: the verbose-logging switch and the geometry layer's
 * last failure text.
 */
#include <hostdata/Failure.h>

#include <hsa/core/cfg.h>
#include <hsa/geom/brep.h>
#include <hsa/port/crt.h>
#include <hsa/port/text.h>

namespace hostdata {

bool IsVerboseLog() {
  // Read once for the process, so a later change to IFC_LOG_VERBOSE is not seen.
  static const bool verbose = [] {
    std::wstring value;
    return hsaSystem_getCfgVar(value, L"IFC_LOG_VERBOSE") == HSA_SUCCESS && _wtoi(value.c_str()) > 0;
  }();
  return verbose;
}

std::wstring HostFailureReason() {
  const char* reason = hsaVNGeom_getLastFailure();
  return reason && *reason ? pw::FromUtf8(reason) : std::wstring();
}

}  // namespace hostdata
