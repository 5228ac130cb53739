#pragma once
// Process-wide state of the library, made at load in a fixed order (State.cpp).

#include <memory>
#include <vector>

#include <hsa/port/cstring.h>
#include <zephrin/MessageOut.h>
#include <zephrin/ZephrinApp.h>

namespace Corvane::IFC::State {

// Path of the open or last export log.
CString& LogPath();
// DV_MANAGEDWORKSPACEENABLED as it was at load.
bool ManagedWorkspace();
// Test hook: the flag is otherwise fixed at load.
void SetManagedWorkspaceForTests(bool managed);
// Current-element stack of the message service; top at the back. Sets are
// held by pointer so that GetCurrentElement() stays valid across pushes.
std::vector<std::unique_ptr<LogMsgElemSet>>& ElementStack();
// The library's application object, registered with the host at load.
CZephrinApp& App();

}  // namespace Corvane::IFC::State
