#pragma once
// Libraries with process-wide state of their own (configuration values read
// once, caches) clear it whenever the host session is reset, as the host's
// own modules do. A library that can be unloaded takes its hook back first.
#include <hsa/core/status.h>

HSA_HOST_API void hsaSystem_registerResetHook(void (*hook)());
HSA_HOST_API void hsaSystem_unregisterResetHook(void (*hook)());

namespace hsa {

// The hook registered for as long as the object lives: a library's static
// object, so that an unloaded library leaves no hook behind.
class ResetHookRegistration {
 public:
  explicit ResetHookRegistration(void (*hook)()) : m_hook(hook) { hsaSystem_registerResetHook(hook); }
  ~ResetHookRegistration() { hsaSystem_unregisterResetHook(m_hook); }
  ResetHookRegistration(const ResetHookRegistration&) = delete;
  ResetHookRegistration& operator=(const ResetHookRegistration&) = delete;

 private:
  void (*m_hook)();
};

}  // namespace hsa
