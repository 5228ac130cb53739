#pragma once
// Application libraries: loading (dlopen), start-up (InitInstance, HsaMain) and shut-down.
#include <string>

#include <hsa/core/internal/state.h>

namespace hsa::core {

using HsaMainFunc = void (*)(int argc, wchar_t** argv);
using AppInitFunc = bool (*)();
using AppExitFunc = void (*)();

// dlopen (RTLD_NOW | RTLD_LOCAL), InitInstance of its application objects, then HsaMain. On
// failure answers null with the reason in `error`.
App* LoadAppLibrary(const std::string& path, std::string& error);
// An application linked into the process (tests): init and exit may be null.
App* RegisterLinkedApp(const std::wstring& name, AppInitFunc init, HsaMainFunc main, AppExitFunc exit,
                       const std::wstring& resourceFile);
// ExitInstance of every started application (reverse order), then unload the libraries.
void UnloadApps();

}  // namespace hsa::core
