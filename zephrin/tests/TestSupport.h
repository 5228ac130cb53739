#pragma once
// Helpers shared by the tests: the host's message-centre journal and scratch folders.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <hsa/journal.h>
#include <hsa/port/cstring.h>
#include <hsa/port/files.h>
#include <hsa/port/text.h>

// Readable CString values in failure messages.
inline void PrintTo(const CString& text, std::ostream* os) { *os << '"' << pw::ToUtf8(text.str()) << '"'; }

namespace ztest {

inline std::vector<hsa::JournalEntry> MessageCentre() { return hsa::TheJournal().OfKind("messageCentre"); }
inline std::vector<hsa::JournalEntry> Keyins() { return hsa::TheJournal().OfKind("keyin"); }

inline std::string U8(const std::wstring& text) { return pw::ToUtf8(text); }

// A fresh private folder (unique per test, so tests may run in parallel), removed at the end.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name) {
    std::wstring folder;
    if (!pw::CreateTempFolder(pw::FromUtf8("zephrin-" + name), &folder))
      throw std::runtime_error("cannot create a scratch folder for " + name);
    m_path = std::filesystem::path(pw::ToUtf8(folder));
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  const std::filesystem::path& Path() const { return m_path; }
  std::wstring W() const { return m_path.wstring(); }

 private:
  std::filesystem::path m_path;
};

}  // namespace ztest
