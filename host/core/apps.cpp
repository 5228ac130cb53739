/*
 * Brings application libraries into the host and later takes them out. LoadAppLibrary opens a
 * shared library with dlopen and requires its HsaMain entry. It adds an App to the host's app list
 * and its name to the task list, then calls HsaMain inside WithApp and drains the key-in queue.
 * RegisterLinkedApp does the same for an application linked into the process. Exit functions of
 * linked applications wait in a static list until UnloadApps, which runs them in reverse order,
 * calls pw::ExitApps once if a library is loaded, and closes the libraries last-loaded first.
 */
#include <hsa/core/internal/apps.h>

#include <hsa/port/app.h>

#include <algorithm>
#include <dlfcn.h>
#include <filesystem>

namespace hsa::core {

namespace {
struct LinkedExit {
  App* app;
  AppExitFunc exit;
};
std::vector<LinkedExit>& LinkedExits() {
  static std::vector<LinkedExit> v;
  return v;
}

// Looks for <stem>.rsc beside the library, then once more without a leading "lib": libfoo.so tries
// libfoo.rsc, then foo.rsc; empty when neither exists.
std::wstring ResourceBeside(const std::string& libraryPath) {
  namespace fs = std::filesystem;
  fs::path p(libraryPath);
  std::string stem = p.stem().string();
  for (int pass = 0; pass < 2; ++pass) {
    fs::path rsc = p.parent_path() / (stem + ".rsc");
    std::error_code ec;
    if (fs::exists(rsc, ec)) return Wide(rsc.string());
    if (stem.rfind("lib", 0) == 0)
      stem = stem.substr(3);
    else
      break;
  }
  return {};
}
}  // namespace

App* LoadAppLibrary(const std::string& path, std::string& error) {
  const std::string full = std::filesystem::absolute(path).lexically_normal().string();
  // A library already loaded from the same normalized absolute path returns its App; HsaMain does
  // not run again.
  for (const auto& a : H().apps)
    if (a->handle && Utf8(a->libraryPath) == full) return a.get();
  // Clears any earlier error, so the dlerror below reports this dlopen.
  dlerror();
  void* handle = dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* e = dlerror();
    error = e ? e : ("cannot load " + full);
    return nullptr;
  }
  auto main = reinterpret_cast<HsaMainFunc>(dlsym(handle, "HsaMain"));
  if (!main) {
    error = full + ": no entry HsaMain";
    dlclose(handle);
    return nullptr;
  }
  auto app = std::make_unique<App>();
  app->name = Wide(std::filesystem::path(full).stem().string());
  if (app->name.rfind(L"lib", 0) == 0) app->name = app->name.substr(3);
  app->resourceFile = ResourceBeside(full);
  app->handle = handle;
  app->libraryPath = Wide(full);
  App* raw = app.get();
  H().apps.push_back(std::move(app));
  // A name already among the tasks is not added twice.
  if (std::find(H().tasks.begin(), H().tasks.end(), raw->name) == H().tasks.end()) H().tasks.push_back(raw->name);
  TheJournal().Add(JournalRecord("library").Text("action", "load").Text("path", full));
  WithApp(raw, [&] {
    pw::InitApps();
    wchar_t* argv[] = {nullptr};
    main(0, argv);
  });
  DrainKeyinQueue();
  return raw;
}

App* RegisterLinkedApp(const std::wstring& name, AppInitFunc init, HsaMainFunc main, AppExitFunc exit,
                       const std::wstring& resourceFile) {
  auto app = std::make_unique<App>();
  app->name = name;
  app->resourceFile = resourceFile;
  App* raw = app.get();
  H().apps.push_back(std::move(app));
  if (std::find(H().tasks.begin(), H().tasks.end(), name) == H().tasks.end()) H().tasks.push_back(name);
  if (exit) LinkedExits().push_back({raw, exit});
  WithApp(raw, [&] {
    if (init) init();
    if (main) {
      wchar_t* argv[] = {nullptr};
      main(0, argv);
    }
  });
  DrainKeyinQueue();
  return raw;
}

void UnloadApps() {
  auto& exits = LinkedExits();
  for (auto it = exits.rbegin(); it != exits.rend(); ++it) WithApp(it->app, [&] { it->exit(); });
  exits.clear();
  bool anyLibrary = false;
  for (const auto& a : H().apps)
    if (a->handle) anyLibrary = true;
  if (anyLibrary) pw::ExitApps();
  for (auto it = H().apps.rbegin(); it != H().apps.rend(); ++it)
    if ((*it)->handle) {
      TheJournal().Add(JournalRecord("library").Text("action", "unload").Text("task", Utf8((*it)->name)));
      dlclose((*it)->handle);
      (*it)->handle = nullptr;
    }
}

}  // namespace hsa::core
