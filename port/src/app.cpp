/*
 * Keeps one process-wide list of application objects in the order they are built. Each CWinApp
 * joins the list in its constructor and leaves it in its destructor. InitApps calls InitInstance
 * front to back and ExitApps calls ExitInstance back to front, and both release the mutex around
 * each call. ModuleOf and ModuleFolder name the shared object that holds a given address.
 */
#include "hsa/port/app.h"

#include <dlfcn.h>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <mutex>

#include "hsa/port/text.h"

namespace {

// initialised is set before InitInstance runs and cleared before ExitInstance runs, so a pass
// starts or stops each object at most once.
struct Entry {
  CWinApp* app;
  bool initialised;
};

// Never destroyed: application objects of libraries unregister from their
// destructors at exit, after ordinary statics may be gone.
struct Registry {
  std::mutex mutex;
  std::vector<Entry> entries;
};

Registry& Apps() {
  static Registry* r = new Registry;
  return *r;
}

}  // namespace

// m_pszAppName points into the object's own copy in name_; a null appName leaves it null while
// name_ is empty.
CWinApp::CWinApp(const wchar_t* appName) : name_(appName ? appName : L"") {
  m_pszAppName = appName ? name_.c_str() : nullptr;
  pw::RegisterApp(this);
}

CWinApp::~CWinApp() { pw::UnregisterApp(this); }

namespace pw {

void RegisterApp(CWinApp* app) {
  if (!app) return;
  Registry& r = Apps();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (const Entry& e : r.entries)
    if (e.app == app) return;
  r.entries.push_back({app, false});
}

void UnregisterApp(CWinApp* app) {
  Registry& r = Apps();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.entries.erase(std::remove_if(r.entries.begin(), r.entries.end(), [&](const Entry& e) { return e.app == app; }),
                  r.entries.end());
}

std::vector<CWinApp*> RegisteredApps() {
  Registry& r = Apps();
  std::lock_guard<std::mutex> lock(r.mutex);
  std::vector<CWinApp*> out;
  for (const Entry& e : r.entries) out.push_back(e.app);
  return out;
}

// Each round marks one entry and then calls it unlocked, so objects registered during InitInstance
// are still reached. A false from any InitInstance makes the result false, but the remaining
// entries still run.
bool InitApps() {
  bool ok = true;
  // The lock is not held while calling out: InitInstance may construct or
  // look up application objects.
  for (;;) {
    CWinApp* next = nullptr;
    {
      Registry& r = Apps();
      std::lock_guard<std::mutex> lock(r.mutex);
      for (Entry& e : r.entries)
        if (!e.initialised) {
          e.initialised = true;
          next = e.app;
          break;
        }
    }
    if (!next) return ok;
    if (!next->InitInstance()) ok = false;
  }
}

void ExitApps() {
  for (;;) {
    CWinApp* next = nullptr;
    {
      Registry& r = Apps();
      std::lock_guard<std::mutex> lock(r.mutex);
      for (auto it = r.entries.rbegin(); it != r.entries.rend(); ++it)
        if (it->initialised) {
          it->initialised = false;
          next = it->app;
          break;
        }
    }
    if (!next) return;
    next->ExitInstance();
  }
}

std::wstring ModuleOf(const void* address) {
  Dl_info info{};
  if (!address || dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname) return L"";
  char resolved[PATH_MAX];
  if (realpath(info.dli_fname, resolved)) return FromUtf8OrLatin1(resolved);
  return FromUtf8OrLatin1(info.dli_fname);
}

std::wstring ModuleFolder(const void* address) {
  const std::wstring path = ModuleOf(address);
  // The folder keeps its slash: "/opt/x/lib.so" gives "/opt/x/", and a path without a slash gives
  // an empty text.
  const std::size_t slash = path.rfind(L'/');
  return slash == std::wstring::npos ? L"" : path.substr(0, slash + 1);
}

}  // namespace pw
