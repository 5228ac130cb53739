#include <hsa/journal.h>

#include <hsa/port/text.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <hsa/core/internal/fileio.h>

namespace hsa {

std::string JournalEntry::Get(std::string_view key) const {
  for (const auto& f : fields)
    if (f.key == key) return f.isNumber ? std::to_string(f.number) : f.text;
  return {};
}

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

JournalRecord::JournalRecord(std::string kind) { entry.kind = std::move(kind); }

JournalRecord& JournalRecord::Text(std::string key, std::string_view utf8) {
  entry.fields.push_back({std::move(key), std::string(utf8), false, 0});
  return *this;
}

JournalRecord& JournalRecord::Text(std::string key, const wchar_t* text) {
  return Text(std::move(key), text ? pw::ToUtf8(text) : std::string());
}

JournalRecord& JournalRecord::Num(std::string key, long long value) {
  entry.fields.push_back({std::move(key), {}, true, value});
  return *this;
}

uint64_t Journal::Add(JournalRecord record) {
  record.entry.seq = m_next++;
  m_entries.push_back(std::move(record.entry));
  if (m_echo) EchoEntry(m_entries.back());
  return m_entries.back().seq;
}

std::vector<JournalEntry> Journal::OfKind(std::string_view kind) const {
  std::vector<JournalEntry> out;
  for (const auto& e : m_entries)
    if (e.kind == kind) out.push_back(e);
  return out;
}

void Journal::Clear() {
  m_entries.clear();
  m_next = 1;
  m_barDrawn = false;
}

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
    const int filled = static_cast<int>(pct / 5);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(20 - filled), '.');
    std::fprintf(stderr, "\r%s [%s] %3lld%%\x1b[K", e.Get("text").c_str(), bar.c_str(), pct);
    std::fflush(stderr);
    m_barDrawn = true;
  }
}

StatusInt Journal::WriteJsonLines(const std::string& path) const {
  std::string text;
  for (const auto& e : m_entries) {
    text += e.ToJson();
    text += '\n';
  }
  return core::WriteFileAtomic(path, text) ? HSA_SUCCESS : HSA_ERROR;
}

Journal& TheJournal() {
  static Journal journal;
  return journal;
}

}  // namespace hsa
