#pragma once
// The library's application object: at initialisation it selects the language
// of the library's resources, so that the message catalogue speaks the host's
// language when a localised resource module is installed.

#include <memory>

#include <hsa/port/app.h>

class CLanguageSupport;

namespace Corvane::IFC {

class CZephrinApp : public CWinApp {
 public:
  CZephrinApp();
  ~CZephrinApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;

  // Null before InitInstance and after ExitInstance.
  CLanguageSupport* LanguageSupport() const { return m_languageSupport.get(); }

 private:
  std::unique_ptr<CLanguageSupport> m_languageSupport;
};

// The one application object of the library.
CZephrinApp& TheZephrinApp();

}  // namespace Corvane::IFC
