/*
 * Reports the host's language and records each language call in the journal: the default comes
 * from the active session's "language" string, and the abbreviation is derived from a language
 * name.
 */
#include <hsa/core/language.h>

#include <hsa/core/internal/state.h>

using namespace hsa::core;

WString Corvane::KcadPlatform::LanguageUtility::GetDefaultLanguage() {
  const auto& a = H().active;
  // Falls back to English when there is no active session, no "language" key, or a value that is
  // not a string.
  if (a && a->session.contains("language") && a->session["language"].is_string())
    return WString(Wide(a->session["language"].get<std::string>()));
  return WString(L"English");
}

void CLanguageSupport::SetAbbrevNameFromLanguage(const wchar_t* language) {
  // "english" in any ASCII case, or an empty or null name, gives ENU; any other name gives its
  // first three characters as written, so "French" gives "Fre".
  const std::wstring l = language ? language : L"";
  // Three-letter abbreviations as the resource modules are named ("ENU" for English).
  m_abbrev = LowerAscii(l) == L"english" || l.empty() ? L"ENU" : WString(l.substr(0, 3));
  hsa::TheJournal().Add(hsa::JournalRecord("language")
                            .Text("action", "setLanguage")
                            .Text("language", language)
                            .Text("abbreviation", Utf8(m_abbrev)));
}

void CLanguageSupport::SetCurrentModule(void* module) { m_module = module; }

bool CLanguageSupport::LoadBestLanguage() {
  hsa::TheJournal().Add(hsa::JournalRecord("language")
                            .Text("action", "loadBestLanguage")
                            .Text("abbreviation", Utf8(m_abbrev))
                            .Text("loaded", "English"));
  // Nothing is loaded: the journal records English and the call always returns false.
  return false;
}
