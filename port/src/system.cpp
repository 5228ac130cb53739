/*
 * Provides time, memory, random-number and process queries on Linux, with overrides for the clock
 * and the process list. SetClock fixes Now and TickMs to values that only AdvanceClock moves,
 * until ResetClock. SetRunningProcesses replaces the /proc scan in IsProcessRunning until
 * ClearRunningProcesses. Both overrides live in heap objects that are never freed, each behind its
 * own mutex. AscTime and FormatTime render local time with English names in fixed formats,
 * whatever the C locale.
 */
#include "hsa/port/system.h"

#include <dirent.h>
#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>

#include "hsa/port/ctype.h"
#include "hsa/port/format.h"
#include "hsa/port/text.h"
#include "hsa/port/textutil.h"

namespace pw {
namespace {

// While fixed is true, Now returns now and TickMs returns tick instead of reading the system
// clocks.
struct Clock {
  std::mutex mutex;
  bool fixed = false;
  std::time_t now = 0;
  std::uint64_t tick = 0;
};

Clock& TheClock() {
  static Clock* c = new Clock;  // never destroyed: used by objects at exit
  return *c;
}

// Indexed by tm_wday, where 0 is Sunday, and by tm_mon, where 0 is January.
const wchar_t* const kDays[] = {L"Sunday", L"Monday", L"Tuesday", L"Wednesday", L"Thursday", L"Friday", L"Saturday"};
const wchar_t* const kMonths[] = {L"January", L"February", L"March",     L"April",   L"May",      L"June",
                                  L"July",    L"August",   L"September", L"October", L"November", L"December"};

std::tm Local(std::time_t t) {
  std::tm tm{};
  // A failed conversion gives a zeroed tm, which formats as Sunday, January, day 0, year 1900.
  if (!localtime_r(&t, &tm)) tm = std::tm{};
  return tm;
}

// Every name has at least three characters.
std::wstring Abbrev(const wchar_t* name) { return std::wstring(name, 3); }

}  // namespace

void SetClock(std::time_t now, std::uint64_t tickMs) {
  Clock& c = TheClock();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.fixed = true;
  c.now = now;
  c.tick = tickMs;
}

void AdvanceClock(std::uint64_t ms) {
  Clock& c = TheClock();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!c.fixed) return;
  // Seconds follow the milliseconds so Now and TickMs stay consistent.
  const std::uint64_t before = c.tick / 1000;
  c.tick += ms;
  c.now += static_cast<std::time_t>(c.tick / 1000 - before);
}

void ResetClock() {
  Clock& c = TheClock();
  std::lock_guard<std::mutex> lock(c.mutex);
  // now and tick are kept; the next SetClock overwrites both.
  c.fixed = false;
}

bool ClockIsFixed() {
  Clock& c = TheClock();
  std::lock_guard<std::mutex> lock(c.mutex);
  return c.fixed;
}

std::time_t Now() {
  {
    Clock& c = TheClock();
    std::lock_guard<std::mutex> lock(c.mutex);
    // The lock is released before std::time is called.
    if (c.fixed) return c.now;
  }
  return std::time(nullptr);
}

std::uint64_t TickMs() {
  {
    Clock& c = TheClock();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.fixed) return c.tick;
  }
  // The steady clock never goes back, but its zero point is arbitrary, so only differences between
  // ticks mean anything.
  const auto d = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

std::wstring AscTime(std::time_t t) {
  const std::tm tm = Local(t);
  // Day name, month name, the day right-aligned in three columns, the time and the year, with no
  // trailing newline.
  return FormatW(L"%s %s%3d %.2d:%.2d:%.2d %d", Abbrev(kDays[tm.tm_wday % 7]), Abbrev(kMonths[tm.tm_mon % 12]),
                 tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 1900 + tm.tm_year);
}

// Handles a subset of strftime conversions. A '%' at the end of fmt is copied as it is, and an
// unknown conversion is copied whole, flag included.
std::wstring FormatTime(std::wstring_view fmt, std::time_t t) {
  const std::tm tm = Local(t);
  std::wstring out;
  auto two = [&](int v) { out += FormatW(L"%02d", v); };
  for (std::size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] != L'%' || i + 1 >= fmt.size()) {
      out += fmt[i];
      continue;
    }
    std::size_t j = i + 1;
    // A '#' at the very end stays as the conversion character and falls to the default case, which
    // copies "%#".
    if (fmt[j] == L'#' && j + 1 < fmt.size()) ++j;  // Windows' "alternate" flag: same text here
    const wchar_t c = fmt[j];
    switch (c) {
      case L'a':
        out += Abbrev(kDays[tm.tm_wday % 7]);
        break;
      case L'A':
        out += kDays[tm.tm_wday % 7];
        break;
      case L'b':
      case L'h':
        out += Abbrev(kMonths[tm.tm_mon % 12]);
        break;
      case L'B':
        out += kMonths[tm.tm_mon % 12];
        break;
      case L'c':
        out += FormatW(L"%02d/%02d/%02d %02d:%02d:%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100, tm.tm_hour,
                       tm.tm_min, tm.tm_sec);
        break;
      case L'd':
        two(tm.tm_mday);
        break;
      case L'H':
        two(tm.tm_hour);
        break;
      case L'I':
        // Hour 0 gives 12 and hour 13 gives 1.
        two(tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12);
        break;
      case L'j':
        out += FormatW(L"%03d", tm.tm_yday + 1);
        break;
      case L'm':
        two(tm.tm_mon + 1);
        break;
      case L'M':
        two(tm.tm_min);
        break;
      case L'p':
        out += tm.tm_hour < 12 ? L"AM" : L"PM";
        break;
      case L'S':
        two(tm.tm_sec);
        break;
      case L'U':
        // Weeks start on Sunday, and the days before the first Sunday are week 0. Example: day 0
        // on a Wednesday (wday 3) gives (0 + 7 - 3) / 7 = 0.
        two((tm.tm_yday + 7 - tm.tm_wday) / 7);
        break;
      case L'w':
        out += FormatW(L"%d", tm.tm_wday);
        break;
      case L'W':
        // (wday + 6) % 7 counts days from Monday, so weeks start on Monday.
        two((tm.tm_yday + 7 - (tm.tm_wday + 6) % 7) / 7);
        break;
      case L'x':
        out += FormatW(L"%02d/%02d/%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100);
        break;
      case L'X':
        out += FormatW(L"%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
        break;
      case L'y':
        two(tm.tm_year % 100);
        break;
      case L'Y':
        out += FormatW(L"%d", 1900 + tm.tm_year);
        break;
      case L'Z':
        out += FromUtf8OrLatin1(tm.tm_zone ? tm.tm_zone : "");
        break;
      case L'%':
        out += L'%';
        break;
      default:
        out.append(fmt.substr(i, j + 1 - i));
        break;
    }
    // Setting i to j makes the loop's ++i step past the whole conversion.
    i = j;
  }
  return out;
}

double ProcessMemoryMB() {
  // statm gives sizes in pages; its second field is the resident set. Mode "re" opens the file
  // close-on-exec.
  FILE* f = std::fopen("/proc/self/statm", "re");
  if (!f) return 0.0;
  unsigned long long size = 0, resident = 0;
  const int n = std::fscanf(f, "%llu %llu", &size, &resident);
  std::fclose(f);
  if (n != 2) return 0.0;
  const long page = sysconf(_SC_PAGESIZE);
  // If sysconf fails, 4096 bytes are assumed per page.
  return static_cast<double>(resident) * static_cast<double>(page > 0 ? page : 4096) / 1048576.0;
}

int RandomInt() {
  std::uint32_t v = 0;
  std::size_t got = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&v);
  // getrandom may return fewer bytes than asked or be interrupted, so bytes are gathered until all
  // four are in.
  while (got < sizeof v) {
    const ssize_t n = getrandom(bytes + got, sizeof v - got, 0);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      // No entropy source: a mixed counter still gives distinct values, and
      // every caller creates its files exclusively anyway.
      static std::atomic<std::uint64_t> counter{0};
      // The counter moves on each fallback call and is mixed with the tick, so calls in the same
      // millisecond still differ.
      std::uint64_t z = (counter += 0x9E3779B97F4A7C15ull) ^ static_cast<std::uint64_t>(TickMs());
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      v = static_cast<std::uint32_t>(z ^ (z >> 31));
      break;
    }
  }
  // Clearing the top bit keeps the result between 0 and INT_MAX.
  return static_cast<int>(v & 0x7FFFFFFFu);
}

namespace {

struct Processes {
  std::mutex mutex;
  // When engaged, even with an empty list, this list alone decides IsProcessRunning.
  std::optional<std::vector<std::wstring>> injected;
};

Processes& TheProcesses() {
  static Processes* p = new Processes;
  return *p;
}

}  // namespace

void SetRunningProcesses(std::vector<std::wstring> names) {
  Processes& p = TheProcesses();
  std::lock_guard<std::mutex> lock(p.mutex);
  p.injected = std::move(names);
}

void ClearRunningProcesses() {
  Processes& p = TheProcesses();
  std::lock_guard<std::mutex> lock(p.mutex);
  p.injected.reset();
}

// Matches name without regard to case against each process's comm name or the last part of its exe
// link. comm holds at most 15 characters, so a longer name can match only through exe.
bool IsProcessRunning(std::wstring_view name) {
  if (name.empty()) return false;
  {
    Processes& p = TheProcesses();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (p.injected) {
      for (const auto& n : *p.injected)
        if (EqualNoCase(n, name)) return true;
      return false;
    }
  }
  DIR* dir = opendir("/proc");
  if (!dir) return false;
  bool found = false;
  while (!found) {
    const dirent* e = readdir(dir);
    if (!e) break;
    // Only all-digit entries of /proc are processes; an empty name is refused.
    bool digits = e->d_name[0] != 0;
    for (const char* c = e->d_name; *c && digits; ++c) digits = *c >= '0' && *c <= '9';
    if (!digits) continue;
    const std::string base = std::string("/proc/") + e->d_name;
    if (FILE* f = std::fopen((base + "/comm").c_str(), "re")) {
      char comm[64] = {};
      if (std::fgets(comm, sizeof comm, f)) {
        std::string s(comm);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        found = EqualNoCase(FromUtf8OrLatin1(s), name);
      }
      std::fclose(f);
    }
    if (!found) {
      char target[4096];
      // readlink adds no terminator, so the string is built from the returned length. A process
      // whose link cannot be read, for example one owned by another user, is passed over.
      const ssize_t n = readlink((base + "/exe").c_str(), target, sizeof target - 1);
      if (n > 0) {
        std::string s(target, static_cast<std::size_t>(n));
        const std::size_t slash = s.rfind('/');
        if (slash != std::string::npos) s.erase(0, slash + 1);
        found = EqualNoCase(FromUtf8OrLatin1(s), name);
      }
    }
  }
  closedir(dir);
  return found;
}

}  // namespace pw
