#pragma once
// The journal: everything the host would show on screen, recorded in order as typed entries.
#include <hsa/core/status.h>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hsa {

struct JournalField {
  std::string key;
  std::string text;  // UTF-8
  bool isNumber = false;
  long long number = 0;
};

struct JournalEntry {
  uint64_t seq = 0;
  std::string kind;  // messageCentre, messageBox, completionBar, console, keyin, dialog, ...
  std::vector<JournalField> fields;

  // The field's text (numbers as decimal text); "" when absent.
  HSA_HOST_API std::string Get(std::string_view key) const;
  HSA_HOST_API long long Number(std::string_view key, long long fallback = 0) const;
  HSA_HOST_API bool Has(std::string_view key) const;
  // One JSON line: {"seq":12,"kind":"messageCentre","priority":10,...}
  HSA_HOST_API std::string ToJson() const;
};

// Builder for entries: Entry("console").Text("text", t).Num("priority", 10)
class HSA_HOST_API JournalRecord {
 public:
  explicit JournalRecord(std::string kind);
  JournalRecord& Text(std::string key, std::string_view utf8);
  JournalRecord& Text(std::string key, const wchar_t* text);  // null gives ""
  JournalRecord& Num(std::string key, long long value);
  JournalEntry entry;
};

class HSA_HOST_API Journal {
 public:
  // Appends (never trims within a session); answers the sequence number. Echoes when enabled.
  // The record stays the caller's: one made once may be added again with other values.
  uint64_t Add(const JournalRecord& record);
  std::vector<JournalEntry> Entries() const;
  std::vector<JournalEntry> OfKind(std::string_view kind) const;
  // The sequence number the next entry gets.
  uint64_t NextSeq() const { return m_next; }
  void Clear();
  // Interactive echo: messages to stdout, boxes and the completion bar to stderr.
  void SetEcho(bool echo) { m_echo = echo; }
  bool Echo() const { return m_echo; }
  // Writes every entry as JSON lines (temporary name, then rename).
  StatusInt WriteJsonLines(const std::string& path) const;

 private:
  void EchoEntry(const JournalEntry& e);
  uint64_t NameId(const std::string& name);
  // Calls fn(entry) for each entry, in order; with kind given, for the entries of that kind only.
  template <class Fn>
  void Each(const std::string_view* kind, Fn&& fn) const;

  // An export writes thousands of entries (one per element written back); as records each took
  // about 320 bytes of small allocations. The log keeps each entry in about 20 bytes instead: its
  // kind's and keys' numbers in the name table, numbers as variable-length integers, texts with
  // their lengths. An entry's seq is its place in the log.
  std::string m_log;
  std::vector<const std::string*> m_names;
  std::unordered_map<std::string, uint64_t> m_nameIds;
  // Names met lately (id + 1, 0 for none) by their length and end letters: a record's kind and keys are
  // mostly those of the records before it, found here without hashing. Checked against the name.
  std::array<uint32_t, 32> m_recentNames{};
  uint64_t m_next = 1;
  bool m_echo = false;
  bool m_barDrawn = false;
};

HSA_HOST_API Journal& TheJournal();

}  // namespace hsa
