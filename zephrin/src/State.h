#pragma once
// Process-wide state of the library, made at load in a fixed order (State.cpp).

#include <cstddef>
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
// Current-element stack of the message service: the first `depth` sets, the
// top last. The sets above it are kept for later pushes (one per exported
// element), and held by pointer so that GetCurrentElement() stays valid
// across pushes.
struct ElementSets {
  std::vector<std::unique_ptr<LogMsgElemSet>> sets;
  std::size_t depth = 0;
};
ElementSets& ElementStack();
// The library's application object, registered with the host at load.
CZephrinApp& App();

}  // namespace Corvane::IFC::State
