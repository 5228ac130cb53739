#include <zephrin/ZephrinApp.h>

#include <dlfcn.h>

#include <hsa/core/language.h>

#include "State.h"

namespace Corvane::IFC {

namespace {

// The module handle of this library: the base address of the shared object
// that holds this code, as a module handle is on the host.
void* OwnModule() {
  Dl_info info{};
  return dladdr(reinterpret_cast<const void*>(&OwnModule), &info) ? info.dli_fbase : nullptr;
}

}  // namespace

CZephrinApp::CZephrinApp() : CWinApp(L"Zephrin") {}

CZephrinApp::~CZephrinApp() = default;

BOOL CZephrinApp::InitInstance() {
  CWinApp::InitInstance();
  const WString language = Corvane::KcadPlatform::LanguageUtility::GetDefaultLanguage();
  // A localised resource module, when the host finds one, becomes the source
  // of the message catalogue; otherwise the English texts stay in use.
  m_languageSupport = std::make_unique<CLanguageSupport>();
  m_languageSupport->SetAbbrevNameFromLanguage(language.c_str());
  m_languageSupport->SetCurrentModule(OwnModule());
  m_languageSupport->LoadBestLanguage();
  return TRUE;
}

int CZephrinApp::ExitInstance() {
  m_languageSupport.reset();
  return CWinApp::ExitInstance();
}

CZephrinApp& TheZephrinApp() { return State::App(); }

}  // namespace Corvane::IFC
