// Why the last call into the modelling kernel failed, for callers that must say why a body is missing.
#include <hsa/core/internal/state.h>
#include <hsa/geom/brep.h>
#include <hsa/journal.h>

#include <string>

#include "occt/kernel.h"

namespace hsa::geom::occt {

namespace {
std::string& Reason() {
  static std::string reason;
  return reason;
}
const bool kResetHook = (core::RegisterResetHook([] { Reason().clear(); }), true);
}  // namespace

int Succeeded() {
  Reason().clear();
  return 0;
}

int Failed(const char* operation, std::string_view message) {
  std::string& r = Reason();
  r.assign(operation).append(": ").append(message.empty() ? std::string_view("no valid result") : message);
  TheJournal().Add(JournalRecord("geometry").Text("action", "failure").Text("operation", operation).Text("reason", r));
  return HSA_ERROR;
}

}  // namespace hsa::geom::occt

const char* hsaVNGeom_getLastFailure() { return hsa::geom::occt::Reason().c_str(); }
