/*
 * Returns the host to its starting state: it closes the completion bar and dialogs, clears
 * command, cfg, file, queue, answer and locate state, unloads applications and drops cached
 * resource files. Registered reset hooks run after the host's own state is cleared, and the
 * journal is emptied last.
 */
#include <hsa/core/internal/apps.h>
#include <hsa/core/internal/dialogs.h>
#include <hsa/core/internal/hooklist.h>
#include "resources.h"
#include <hsa/core/internal/state.h>
#include <hsa/core/reset.h>

namespace hsa::core {

namespace {
HookList<void (*)()>& ResetHooks() {
  static HookList<void (*)()> hooks;
  return hooks;
}
}  // namespace

void RegisterResetHook(void (*hook)()) { ResetHooks().Add(hook); }

void UnregisterResetHook(void (*hook)()) { ResetHooks().Remove(hook); }

void ResetHost() {
  CloseCompletionBar();
  ResetDialogs();
  Host& h = H();
  h.commands.clear();
  h.keyinTable.clear();
  h.newDesignCallbacks.clear();
  // Applications are unloaded while h.apps still lists them, and only then is the list emptied.
  UnloadApps();
  h.apps.clear();
  h.currentApp = nullptr;
  h.cfg.clear();
  // The revision is bumped along with the clear, so anything keyed to an older revision sees the
  // configuration as changed.
  ++h.cfgRevision;
  h.workFiles.clear();
  h.referencedFiles.clear();
  h.active.reset();
  ReleaseDesignLock();
  h.keyinQueue.clear();
  h.commandDepth = 0;
  h.keyinFailed = false;
  h.keyinUnknown = false;
  h.unknownKeyinsFail = false;
  h.outOfMemory = false;
  h.tasks.clear();
  h.currentDesc = nullptr;
  h.answers.clear();
  h.fileChoices.clear();
  h.cursor = 0;
  h.lastError = 0;
  h.locateReset = h.locateAccept = nullptr;
  h.locateApp = nullptr;
  h.locatedModel = nullptr;
  h.locatedPos = 0;
  // Cached parses are dropped so the next resource read parses the file afresh.
  ForgetResourceFiles();
  ResetHooks().ForEach([](void (*hook)()) { hook(); });
  // Cleared after the hooks, so journal records written during the reset, including any from
  // hooks, do not remain.
  TheJournal().Clear();
}

}  // namespace hsa::core

void hsaSystem_registerResetHook(void (*hook)()) { hsa::core::RegisterResetHook(hook); }
void hsaSystem_unregisterResetHook(void (*hook)()) { hsa::core::UnregisterResetHook(hook); }
