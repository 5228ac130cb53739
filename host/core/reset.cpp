#include "core/apps.h"
#include "core/dialogs.h"
#include "core/resources.h"
#include "core/state.h"

namespace hsa::core {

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
  TheJournal().Clear();
}

}  // namespace hsa::core
