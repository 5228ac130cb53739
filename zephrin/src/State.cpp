#include "State.h"

#include <hsa/core/cfg.h>

namespace Corvane::IFC::State {

namespace {

// Defined in this order so that they are built in it and destroyed in reverse.
CString g_logPath;
bool g_managedWorkspace = hsaSystem_getCfgVar(nullptr, L"DV_MANAGEDWORKSPACEENABLED") == 0;
ElementSets g_elementStack;
CZephrinApp g_app;

}  // namespace

CString& LogPath() { return g_logPath; }
bool ManagedWorkspace() { return g_managedWorkspace; }
void SetManagedWorkspaceForTests(bool managed) { g_managedWorkspace = managed; }
ElementSets& ElementStack() { return g_elementStack; }
CZephrinApp& App() { return g_app; }

}  // namespace Corvane::IFC::State
