#pragma once
// Helpers shared by the tests: the host's message-centre journal and scratch folders.

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <hsa/journal.h>
#include <hsa/port/cstring.h>
#include <hsa/port/text.h>

// Readable CString values in failure messages.
inline void PrintTo(const CString& text, std::ostream* os) { *os << '"' << pw::ToUtf8(text.str()) << '"'; }

namespace ztest {

inline std::vector<hsa::JournalEntry> MessageCentre() { return hsa::TheJournal().OfKind("messageCentre"); }
inline std::vector<hsa::JournalEntry> Keyins() { return hsa::TheJournal().OfKind("keyin"); }

inline std::string U8(const std::wstring& text) { return pw::ToUtf8(text); }

// A fresh folder under the test's working directory, removed at the end.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name)
        : m_path(std::filesystem::absolute(std::filesystem::path("zephrin-scratch") / (name + "-" + std::to_string(::getpid()))))
    {
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
        std::filesystem::remove(m_path.parent_path(), ignored);  // only when no other test uses it
    }
    const std::filesystem::path& Path() const { return m_path; }
    std::wstring W() const { return m_path.wstring(); }

private:
    std::filesystem::path m_path;
};

}  // namespace ztest
