#include <hsa/owner.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace hsa {
namespace {

// At most `size` bytes of a small file of /proc; empty when it cannot be read.
std::string ReadSmallFile(const char* path, size_t size) {
  std::string text(size, '\0');
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, text.data() + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  text.resize(got);
  return text;
}

// When the process started (clock ticks since boot, field 22 of /proc/<pid>/stat); none when it
// does not run or cannot be read.
std::optional<unsigned long long> StartTime(long pid) {
  char path[48];
  std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
  const std::string stat = ReadSmallFile(path, 4096);
  // The command name (field 2) is in parentheses and may hold blanks or ')'.
  const size_t name = stat.rfind(')');
  if (name == std::string::npos) return std::nullopt;
  const char* at = stat.c_str() + name + 1;
  for (int field = 3; field < 22 && *at; ++field) {
    while (*at == ' ') ++at;
    while (*at && *at != ' ') ++at;
  }
  char* end = nullptr;
  errno = 0;
  const unsigned long long start = std::strtoull(at, &end, 10);
  if (end == at || errno != 0) return std::nullopt;
  return start;
}

// The system's boot and this process's pid namespace, as eight hex digits; empty when the boot
// cannot be read.
std::string Place() {
  const std::string boot = ReadSmallFile("/proc/sys/kernel/random/boot_id", 64);
  if (boot.size() < 32) return {};
  char space[64];
  const ssize_t n = ::readlink("/proc/self/ns/pid", space, sizeof space);
  const std::string text = boot + "|" + (n > 0 ? std::string(space, static_cast<size_t>(n)) : std::string());
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(hash));
  return digits;
}

const std::string& ThisPlace() {
  static const std::string place = Place();
  return place;
}

// Reads "<digits>-" at the front of `text`, moving past it.
bool TakeNumber(std::string_view& text, unsigned long long* value) {
  size_t digits = 0;
  *value = 0;
  while (digits < text.size() && digits < 20 && text[digits] >= '0' && text[digits] <= '9')
    *value = *value * 10 + static_cast<unsigned>(text[digits++] - '0');
  if (digits == 0 || digits >= text.size() || text[digits] != '-') return false;
  text.remove_prefix(digits + 1);
  return true;
}

}  // namespace

std::string OwnerTagOf(long pid, unsigned long long start) {
  if (ThisPlace().empty()) return {};
  return std::to_string(pid) + "-" + std::to_string(start) + "-" + ThisPlace() + "-";
}

// Read each time: a child forked by the process is another owner.
std::string OwnerTag() {
  const std::optional<unsigned long long> start = StartTime(::getpid());
  return start ? OwnerTagOf(::getpid(), *start) : std::string();
}

bool OwnerHasEnded(std::string_view text, std::size_t rest) {
  unsigned long long pid = 0, start = 0;
  if (!TakeNumber(text, &pid) || !TakeNumber(text, &start) || pid == 0 ||
      pid > static_cast<unsigned long long>(INT_MAX))
    return false;
  const std::string& place = ThisPlace();
  if (place.empty() || text.size() != place.size() + 1 + rest || text.substr(0, place.size()) != place ||
      text[place.size()] != '-')
    return false;
  if (const std::optional<unsigned long long> running = StartTime(static_cast<long>(pid))) return *running != start;
  // Unreadable though the process exists (a hidden /proc): it may be running.
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace hsa
