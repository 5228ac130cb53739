#include <hsa/core/internal/apps.h>
#include <hsa/core/internal/dialogs.h>
#include "resources.h"
#include <hsa/core/internal/state.h>
#include <hsa/core/reset.h>

#include <algorithm>
#include <vector>

namespace hsa::core {

namespace {
std::vector<void (*)()>& ResetHooks() {
  static std::vector<void (*)()> hooks;
  return hooks;
}
}  // namespace

void RegisterResetHook(void (*hook)()) {
  if (hook && std::find(ResetHooks().begin(), ResetHooks().end(), hook) == ResetHooks().end())
    ResetHooks().push_back(hook);
}

void UnregisterResetHook(void (*hook)()) { std::erase(ResetHooks(), hook); }

void ResetHost() {
  CloseCompletionBar();
  ResetDialogs();
  Host& h = H();
  h.commands.clear();
  h.keyinTable.clear();
  h.newDesignCallbacks.clear();
  UnloadApps();
  h.apps.clear();
  h.currentApp = nullptr;
  h.cfg.clear();
  h.workFiles.clear();
  h.referencedFiles.clear();
  h.active.reset();
  h.keyinQueue.clear();
  h.commandDepth = 0;
  h.keyinFailed = false;
  h.tasks.clear();
  h.currentDesc = nullptr;
  h.answers.clear();
  h.fileChoices.clear();
  h.cursor = 0;
  h.lastError = 0;
  h.locateReset = h.locateAccept = nullptr;
  h.locatedModel = nullptr;
  h.locatedPos = 0;
  ForgetResourceFiles();
  for (auto hook : ResetHooks()) hook();
  TheJournal().Clear();
}

}  // namespace hsa::core

void hsaSystem_registerResetHook(void (*hook)()) { hsa::core::RegisterResetHook(hook); }
void hsaSystem_unregisterResetHook(void (*hook)()) { hsa::core::UnregisterResetHook(hook); }
