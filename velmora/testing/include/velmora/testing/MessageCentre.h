#pragma once
// The messages the host's message centre received, as the journal keeps them: one reader for every
// Velmora test program.

#include <string>
#include <vector>

#include <hsa/journal.h>

namespace vtest {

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

}  // namespace vtest
