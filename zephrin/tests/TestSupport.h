#pragma once
// Helpers shared by the tests: the host's message-centre journal and scratch folders.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/journal.h>
#include <hsa/port/cstring.h>
#include <hsa/port/files.h>
#include <hsa/port/text.h>
#include <scratch_folder.h>

// Readable CString values in failure messages.
inline void PrintTo(const CString& text, std::ostream* os) { *os << '"' << pw::ToUtf8(text.str()) << '"'; }

namespace ztest {

inline std::vector<hsa::JournalEntry> MessageCentre() { return hsa::TheJournal().OfKind("messageCentre"); }
inline std::vector<hsa::JournalEntry> Keyins() { return hsa::TheJournal().OfKind("keyin"); }

inline std::string U8(const std::wstring& text) { return pw::ToUtf8(text); }

using hsa::testing::ScratchFolder;

}  // namespace ztest
