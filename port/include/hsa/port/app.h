// MFC's application object and module state, and the process-wide registry
// of the libraries' application objects that the host drives.
#pragma once

#include <string>
#include <vector>

#include "hsa/port/types.h"

class CObject {
 public:
  virtual ~CObject() = default;
};
class CCmdTarget : public CObject {};
class CWinThread : public CCmdTarget {};

class CWinApp : public CWinThread {
 public:
  // Registers the object (pw::RegisterApp) so the host finds it; the
  // destructor unregisters it.
  explicit CWinApp(const wchar_t* appName = nullptr);
  ~CWinApp() override;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance() { return 0; }

  const wchar_t* m_pszAppName = nullptr;

 private:
  std::wstring name_;
};

struct AFX_MODULE_STATE {};
inline AFX_MODULE_STATE* AfxGetStaticModuleState() { return nullptr; }
#define AFX_MANAGE_STATE(state) ((void)(state))

namespace pw {

// Adds app to the registry once (later calls with the same object do
// nothing); order of registration is the order of InitApps.
void RegisterApp(CWinApp* app);
void UnregisterApp(CWinApp* app);
std::vector<CWinApp*> RegisteredApps();

// Calls InitInstance of every registered object not yet initialised, in
// registration order; false when one answered FALSE (the others still run).
bool InitApps();
// Calls ExitInstance of every initialised object in reverse order.
void ExitApps();

// The file of the shared object (or program) holding `address` (dladdr):
// full path, empty when unknown; ModuleFolder gives its folder with a
// trailing "/".
std::wstring ModuleOf(const void* address);
std::wstring ModuleFolder(const void* address);

}  // namespace pw
