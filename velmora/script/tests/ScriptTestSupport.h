#pragma once
// Helpers shared by the script's tests: the messages the host's message
// centre received, and instances made in the export's design.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/journal.h>
#include <hsa/port/text.h>
#include <stepkit/rose.h>

namespace stest {

struct Message {
  long long priority;
  std::string brief;
  std::string details;
};

inline std::vector<Message> Messages() {
  std::vector<Message> out;
  for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("messageCentre"))
    out.push_back({e.Number("priority"), e.Get("brief"), e.Get("details")});
  return out;
}

inline std::vector<std::string> Briefs() {
  std::vector<std::string> out;
  for (const Message& m : Messages()) out.push_back(m.brief);
  return out;
}

inline void ClearMessages() { hsa::TheJournal().Clear(); }

// A new instance of the class in the current design.
inline RoseObject* New(const char* cls) { return RoseObject::Create(RoseDomain::Find(cls), RoseDesign::Current()); }

inline std::string U8(const wchar_t* text) { return pw::ToUtf8(text ? text : L""); }

}  // namespace stest
