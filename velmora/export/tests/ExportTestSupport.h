#pragma once
// Helpers shared by the export's tests: the messages the host's message
// centre received, host id paths made from their text, and instances of a
// design by class.

#include <memory>
#include <string>
#include <vector>

#include <hsa/framework/ids.h>
#include <hsa/journal.h>
#include <stepkit/rose.h>

namespace etest {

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

// A host id path from its text ("7-1101"), freed with the object.
struct IdPathFree {
  void operator()(vnidlist* path) const { hsaVNIdList_free(&path); }
};
using IdPathPtr = std::unique_ptr<vnidlist, IdPathFree>;
inline IdPathPtr IdPath(const wchar_t* text) {
  vnidlist* path = nullptr;
  hsaVNIdList_constructFromString(&path, text);
  return IdPathPtr(path);
}

// The instances of a class (subtypes included) in design order.
template <class T>
std::vector<T*> All(RoseDesign* design) {
  std::vector<T*> out;
  RoseCursor cursor(design, T::Domain());
  while (RoseObject* o = cursor.Next())
    if (T* t = rose_cast<T>(o)) out.push_back(t);
  return out;
}

}  // namespace etest
