/*
 * Keeps a session counter that the host's reset hook advances. Each switch and decimal compares
 * the session it last read in with this counter and reads its variable again when they differ.
 */
#include "engine/ConfigSwitch.h"

#include <cwchar>
#include <string>

#include <hsa/core/cfg.h>
#include <hsa/core/reset.h>

namespace {

// The host session the switches read in; a reset starts the next, so every switch reads again.
unsigned g_session = 1;

const hsa::ResetHookRegistration g_forgetSwitches(&ConfigSwitch::ForgetAll);

}  // namespace

void ConfigSwitch::ForgetAll() {
  // Wrapping to 0 is skipped, because 0 marks a setting that was never read.
  if (++g_session == 0) g_session = 1;
}

int ConfigSwitch::Value() {
  if (m_readInSession != g_session) {
    std::wstring value;
    m_value = hsaSystem_getCfgVar(value, m_name) != 0 ? (m_whenUndefined ? 1 : 0)
                                                      : static_cast<int>(std::wcstol(value.c_str(), nullptr, 10));
    m_readInSession = g_session;
  }
  return m_value;
}

double ConfigDecimal::Value() {
  if (m_readInSession != g_session) {
    std::wstring value;
    m_value = hsaSystem_getCfgVar(value, m_name) != 0 ? m_whenUndefined : std::wcstod(value.c_str(), nullptr);
    m_readInSession = g_session;
  }
  return m_value;
}
