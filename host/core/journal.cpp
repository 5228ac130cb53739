/*
 * Records host events as journal entries and stores them in one compact byte log instead of as
 * objects. JournalRecord builds an entry field by field. Journal::Add turns the kind and keys into
 * numbers through NameId and appends them, with each value, to m_log as variable-length counts; it
 * can also echo the entry to the console. Each decodes the log back into JournalEntry objects on
 * demand for Entries, OfKind and WriteJsonLines. Clear must reset the log, the name tables and the
 * sequence together, because the log holds only numbers that index m_names.
 */
#include <hsa/journal.h>

#include <hsa/port/text.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <hsa/core/internal/fileio.h>

namespace hsa {

// Returns the first field with the key. A number comes back as its decimal text and a missing key
// as an empty string.
std::string JournalEntry::Get(std::string_view key) const {
  for (const auto& f : fields)
    if (f.key == key) return f.isNumber ? std::to_string(f.number) : f.text;
  return {};
}

// A key that holds text gives the fallback, just as a missing key does: Number("brief", 5) on a
// text field returns 5.
long long JournalEntry::Number(std::string_view key, long long fallback) const {
  for (const auto& f : fields)
    if (f.key == key) return f.isNumber ? f.number : fallback;
  return fallback;
}

bool JournalEntry::Has(std::string_view key) const {
  for (const auto& f : fields)
    if (f.key == key) return true;
  return false;
}

// ordered_json keeps insertion order, so seq and kind come first and the fields follow as added; a
// repeated key keeps its first position but takes the last value. The replace handler turns
// invalid UTF-8 into U+FFFD instead of throwing.
std::string JournalEntry::ToJson() const {
  nlohmann::ordered_json j;
  j["seq"] = seq;
  j["kind"] = kind;
  for (const auto& f : fields) {
    if (f.isNumber)
      j[f.key] = f.number;
    else
      j[f.key] = f.text;
  }
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

JournalRecord::JournalRecord(std::string kind) {
  entry.kind = std::move(kind);
  entry.fields.reserve(4);  // most records have a few fields: room taken once
}

JournalRecord& JournalRecord::Text(std::string key, std::string_view utf8) {
  entry.fields.push_back({std::move(key), std::string(utf8), false, 0});
  return *this;
}

// A null pointer is recorded as an empty text, not skipped.
JournalRecord& JournalRecord::Text(std::string key, const wchar_t* text) {
  return Text(std::move(key), text ? pw::ToUtf8(text) : std::string());
}

JournalRecord& JournalRecord::Num(std::string key, long long value) {
  entry.fields.push_back({std::move(key), {}, true, value});
  return *this;
}

namespace {

// Writes seven bits per byte, low bits first, with the high bit set on every byte but the last:
// 300 is written as 0xAC 0x02.
void PutCount(std::string& log, uint64_t n) {
  for (; n >= 0x80; n >>= 7) log.push_back(static_cast<char>(0x80 | (n & 0x7f)));
  log.push_back(static_cast<char>(n));
}

// Reads back what PutCount wrote and leaves p past the first byte below 0x80: 0xAC 0x02 gives 0x2C
// | 2 << 7 = 300.
uint64_t TakeCount(const char*& p) {
  uint64_t n = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*p++);
    n |= uint64_t{byte & 0x7fu} << shift;
    if (byte < 0x80) return n;
  }
}

// Small magnitudes of either sign in few bytes.
uint64_t Zigzag(long long v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
// Inverse of Zigzag: 1 gives -1, 2 gives 1, 3 gives -2.
long long Unzigzag(uint64_t z) { return static_cast<long long>((z >> 1) ^ (~(z & 1) + 1)); }

}  // namespace

// Returns the name's index in m_names and adds the name the first time it is seen. A small
// direct-mapped cache, slotted by length and first and last bytes, skips the map look-up for names
// that repeat.
uint64_t Journal::NameId(const std::string& name) {
  const size_t slot =
      (name.size() * 7 +
       (name.empty() ? 0 : static_cast<unsigned char>(name.front()) * 3 + static_cast<unsigned char>(name.back()))) %
      m_recentNames.size();
  // Slots hold index plus one, so zero marks an empty slot. A slot filled by another name with the
  // same slot fails the compare and falls through to the map.
  if (const uint32_t known = m_recentNames[slot]; known && *m_names[known - 1] == name) return known - 1;
  auto [it, added] = m_nameIds.try_emplace(name, m_names.size());
  // m_names points at the map's own key, so each name is stored once.
  if (added) m_names.push_back(&it->first);
  // Indices too large for a slot are never cached. Otherwise a miss takes over the slot from
  // whichever name held it.
  if (it->second < UINT32_MAX) m_recentNames[slot] = static_cast<uint32_t>(it->second + 1);
  return it->second;
}

// An entry in the log: kind, field count, then per field its key's number times two plus one for a
// number, and the number or the text's length and bytes.
uint64_t Journal::Add(const JournalRecord& record) {
  const JournalEntry& e = record.entry;
  // The sequence number is not stored in the log. Each recounts entries from 1, which matches
  // these values because Clear restarts m_next at 1.
  const uint64_t seq = m_next++;
  PutCount(m_log, NameId(e.kind));
  PutCount(m_log, e.fields.size());
  for (const JournalField& f : e.fields) {
    // The key index is doubled and its low bit tells a number from a text: key 3 holding a number
    // is written as 7.
    PutCount(m_log, NameId(f.key) * 2 + (f.isNumber ? 1 : 0));
    if (f.isNumber) {
      // Zigzag keeps negatives short: -1 takes one byte instead of ten.
      PutCount(m_log, Zigzag(f.number));
    } else {
      PutCount(m_log, f.text.size());
      m_log += f.text;
    }
  }
  if (m_echo) EchoEntry(e);
  return seq;
}

// Walks the log in order and passes fn each decoded entry, or only entries whose kind equals *kind
// when kind is non-null. Unwanted entries are still parsed field by field, because the log stores
// no entry lengths to jump over; their texts are skipped without being copied.
template <class Fn>
void Journal::Each(const std::string_view* kind, Fn&& fn) const {
  const char* p = m_log.data();
  const char* end = p + m_log.size();
  for (uint64_t seq = 1; p < end; ++seq) {
    const std::string& entryKind = *m_names[TakeCount(p)];
    const uint64_t n = TakeCount(p);
    const bool wanted = !kind || entryKind == *kind;
    JournalEntry e;
    if (wanted) {
      e.seq = seq;
      e.kind = entryKind;
      e.fields.reserve(n);
    }
    for (uint64_t i = 0; i < n; ++i) {
      const uint64_t key = TakeCount(p);
      JournalField f;
      if (key & 1) {
        f.isNumber = true;
        f.number = Unzigzag(TakeCount(p));
      } else {
        const uint64_t size = TakeCount(p);
        if (wanted) f.text.assign(p, size);
        // The read position moves past the text whether or not it was copied.
        p += size;
      }
      if (!wanted) continue;
      f.key = *m_names[key / 2];
      e.fields.push_back(std::move(f));
    }
    if (wanted) fn(std::move(e));
  }
}

std::vector<JournalEntry> Journal::Entries() const {
  std::vector<JournalEntry> out;
  // m_next - 1 is the number of entries added since the sequence restarted at 1.
  out.reserve(m_next - 1);
  Each(nullptr, [&](JournalEntry&& e) { out.push_back(std::move(e)); });
  return out;
}

std::vector<JournalEntry> Journal::OfKind(std::string_view kind) const {
  std::vector<JournalEntry> out;
  Each(&kind, [&](JournalEntry&& e) { out.push_back(std::move(e)); });
  return out;
}

void Journal::Clear() {
  m_log.clear();
  m_log.shrink_to_fit();
  m_names.clear();
  m_nameIds.clear();
  // The cache holds indices into m_names, so it is emptied along with it.
  m_recentNames.fill(0);
  m_next = 1;
  // A bar still on screen is forgotten, so the next echoed line does not first print a newline.
  m_barDrawn = false;
}

// Any priority value not listed prints as MESSAGE.
static const char* PriorityName(long long p) {
  switch (p) {
    case 10:
      return "ERROR";
    case 11:
      return "WARNING";
    case 12:
      return "INFO";
    case 17:
      return "ALERT";
    default:
      return "MESSAGE";
  }
}

// Prints the listed entry kinds and leaves other kinds silent. A completion bar is redrawn in
// place on stderr and sets m_barDrawn, so endBar finishes that line with a newline before any
// other output or when the bar closes.
void Journal::EchoEntry(const JournalEntry& e) {
  auto endBar = [&] {
    if (m_barDrawn) {
      std::fputc('\n', stderr);
      m_barDrawn = false;
    }
  };
  if (e.kind == "messageCentre") {
    endBar();
    std::string line = std::string("[") + PriorityName(e.Number("priority")) + "] " + e.Get("brief");
    if (!e.Get("details").empty()) line += " \u2014 " + e.Get("details");
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  } else if (e.kind == "console") {
    endBar();
    std::string t = e.Get("text");
    std::fputs(t.c_str(), stdout);
    // A newline is added only when the text lacks one, so an empty text still prints a blank line.
    if (t.empty() || t.back() != '\n') std::fputc('\n', stdout);
    std::fflush(stdout);
  } else if (e.kind == "keyin") {
    endBar();
    std::printf("> %s\n", e.Get("text").c_str());
    std::fflush(stdout);
  } else if (e.kind == "messageBox") {
    endBar();
    std::fprintf(stderr, "[BOX %lld] %s -> %lld (%s)\n", e.Number("boxId"), e.Get("text").c_str(), e.Number("answer"),
                 e.Get("source").c_str());
  } else if (e.kind == "fileDialog") {
    endBar();
    std::fprintf(stderr, "[FILE %s] %s -> %s\n", e.Get("action").c_str(), e.Get("title").c_str(),
                 e.Get("answer").c_str());
  } else if (e.kind == "completionBar") {
    const std::string action = e.Get("action");
    if (action == "close") {
      endBar();
      return;
    }
    const long long pct = e.Number("percent");
    // Twenty cells of five percent each: 45 percent gives 9 '#' and 11 '.'.
    const int filled = static_cast<int>(pct / 5);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(20 - filled), '.');
    // \r returns to the start of the line, and ESC[K clears anything a longer earlier line left
    // behind.
    std::fprintf(stderr, "\r%s [%s] %3lld%%\x1b[K", e.Get("text").c_str(), bar.c_str(), pct);
    std::fflush(stderr);
    m_barDrawn = true;
  }
}

// Writes one JSON object per line in log order, all at once through WriteFileAtomic; a failed
// write is reported as HSA_ERROR.
StatusInt Journal::WriteJsonLines(const std::string& path) const {
  std::string text;
  Each(nullptr, [&](JournalEntry&& e) {
    text += e.ToJson();
    text += '\n';
  });
  return core::WriteFileAtomic(path, text) ? HSA_SUCCESS : HSA_ERROR;
}

Journal& TheJournal() {
  static Journal journal;
  return journal;
}

}  // namespace hsa
