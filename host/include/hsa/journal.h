#pragma once
// The journal: everything the host would show on screen, recorded in order as typed entries.
#include <hsa/core/status.h>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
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
  uint64_t Add(JournalRecord record);
  const std::vector<JournalEntry>& Entries() const { return m_entries; }
  std::vector<JournalEntry> OfKind(std::string_view kind) const;
  void Clear();
  // Interactive echo: messages to stdout, boxes and the completion bar to stderr.
  void SetEcho(bool echo) { m_echo = echo; }
  bool Echo() const { return m_echo; }
  // Writes every entry as JSON lines (temporary name, then rename).
  StatusInt WriteJsonLines(const std::string& path) const;

 private:
  void EchoEntry(const JournalEntry& e);
  std::vector<JournalEntry> m_entries;
  uint64_t m_next = 1;
  bool m_echo = false;
  bool m_barDrawn = false;
};

HSA_HOST_API Journal& TheJournal();

}  // namespace hsa
