#pragma once
// Localisation: the host keeps the English resources and journals the requests.
#include <hsa/core/status.h>
#include <hsa/port/wstring.h>

namespace Corvane::KcadPlatform {
class HSA_HOST_API LanguageUtility {
 public:
  // The design's session.language, else "English".
  static WString GetDefaultLanguage();
};
}  // namespace Corvane::KcadPlatform

class HSA_HOST_API CLanguageSupport {
 public:
  CLanguageSupport() = default;
  virtual ~CLanguageSupport() = default;
  void SetAbbrevNameFromLanguage(const wchar_t* language);
  void SetCurrentModule(void* module);
  // Always the library's own (English) resources: answers false, nothing localised is loaded.
  bool LoadBestLanguage();
  const WString& GetAbbrevName() const { return m_abbrev; }

 private:
  WString m_abbrev;
  void* m_module = nullptr;
};
