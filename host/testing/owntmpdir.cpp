// Linked into every test program: each test process gets a temporary folder of its own (TMPDIR),
// so tests that CTest runs at the same time never read or overwrite each other's scratch files.
// A process that crashes, aborts under a sanitizer or is killed never runs the destructor, so the
// folder's name carries its owner ("hsatest-<pid>-<start time>-XXXXXX") and each new test process
// removes the folders whose owner no longer runs. The start time tells a reused pid from the owner.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = "hsatest-";

// When the process started (clock ticks since boot, field 22 of /proc/<pid>/stat); none when it
// does not run or cannot be read.
std::optional<unsigned long long> StartTime(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return std::nullopt;
  // The command name (field 2) is in parentheses and may hold spaces or ')'.
  const size_t name = stat.rfind(')');
  if (name == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(name + 1));
  std::string skipped;
  for (int field = 3; field < 22; ++field) fields >> skipped;
  unsigned long long start = 0;
  if (!(fields >> start)) return std::nullopt;
  return start;
}

// Reads "<number>-" at the front of `text`, moving past it.
template <typename T>
bool TakeNumber(std::string_view& text, T& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end == text.data() || end == text.data() + text.size() || *end != '-') return false;
  text.remove_prefix(static_cast<size_t>(end - text.data()) + 1);
  return true;
}

// True for a folder of this harness whose owner has ended. Names of another form are never ours.
bool OwnerEnded(std::string_view name) {
  if (name.substr(0, kPrefix.size()) != kPrefix) return false;
  name.remove_prefix(kPrefix.size());
  pid_t pid = 0;
  unsigned long long start = 0;
  if (!TakeNumber(name, pid) || !TakeNumber(name, start) || name.size() != 6 || pid <= 0) return false;
  const std::optional<unsigned long long> running = StartTime(pid);
  if (running) return *running != start;
  // Unreadable though the process exists (another user's, a hidden /proc): keep the folder.
  return kill(pid, 0) != 0 && errno == ESRCH;
}

void RemoveFoldersOfEndedProcesses(const fs::path& temp) {
  std::error_code ec;
  for (fs::directory_iterator it(temp, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ignored;
    if (it->is_symlink(ignored) || !it->is_directory(ignored)) continue;
    if (!OwnerEnded(it->path().filename().string())) continue;
    // A test may have made a folder read-only to see a write fail.
    std::error_code walk;
    for (fs::recursive_directory_iterator inner(it->path(), walk), last; !walk && inner != last; inner.increment(walk))
      if (!inner->is_symlink(ignored) && inner->is_directory(ignored))
        fs::permissions(inner->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(it->path(), ignored);  // another new process may be removing it too
  }
}

class OwnTemporaryFolder {
 public:
  OwnTemporaryFolder() {
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    if (ec) return;
    // Without our own start time no owner can be told apart: the folder goes without one, and
    // nothing else is removed.
    std::string leaf(kPrefix);
    if (const std::optional<unsigned long long> start = StartTime(getpid())) {
      RemoveFoldersOfEndedProcesses(temp);
      leaf.append(std::to_string(getpid())).append("-").append(std::to_string(*start)).append("-");
    }
    leaf.append("XXXXXX");
    std::string pattern = (temp / leaf).string();
    if (!mkdtemp(pattern.data())) return;
    m_folder = pattern;
    setenv("TMPDIR", m_folder.c_str(), 1);
  }
  ~OwnTemporaryFolder() {
    if (m_folder.empty()) return;
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
  }
  OwnTemporaryFolder(const OwnTemporaryFolder&) = delete;
  OwnTemporaryFolder& operator=(const OwnTemporaryFolder&) = delete;

 private:
  std::string m_folder;
};

const OwnTemporaryFolder g_ownTemporaryFolder;

}  // namespace
