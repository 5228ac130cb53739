#include <hsa/atomicfile.h>
#include <hsa/owner.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hsa {
namespace {

// The temporary files open in this process, for the signal handler, which may only read them
// (async-signal-safe: atomics, unlink, sigaction, raise). A slot is 0 free, 1 being filled, 2 live.
// More files at once than slots are written as well, only without the clean-up on a signal.
constexpr int kSlots = 16;
constexpr size_t kSlotPathBytes = 4096;
struct Slot {
  std::atomic<int> state{0};
  char path[kSlotPathBytes];
};
Slot g_slots[kSlots];

constexpr int kCleanedSignals[] = {SIGINT, SIGTERM};

void RemoveLiveTemporaries() {
  for (Slot& s : g_slots)
    if (s.state.load(std::memory_order_acquire) == 2) ::unlink(s.path);
}

void OnTerminatingSignal(int signal) {
  const int savedErrno = errno;
  RemoveLiveTemporaries();
  // Then the default action: the signal stays blocked until the handler returns and ends the
  // process as if no handler had been there.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(signal, &dfl, nullptr);
  ::raise(signal);
  errno = savedErrno;
}

void InstallHandlers() {
  for (int signal : kCleanedSignals) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) != 0) continue;
    if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
    struct sigaction act {};
    act.sa_handler = &OnTerminatingSignal;
    sigemptyset(&act.sa_mask);
    act.sa_flags = SA_RESTART;
    ::sigaction(signal, &act, nullptr);
  }
}

int ClaimSlot(const std::string& path) {
  if (path.size() >= kSlotPathBytes) return -1;
  for (int k = 0; k < kSlots; ++k) {
    int expected = 0;
    if (!g_slots[k].state.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) continue;
    std::memcpy(g_slots[k].path, path.c_str(), path.size() + 1);
    g_slots[k].state.store(2, std::memory_order_release);
    return k;
  }
  return -1;
}

unsigned RandomWord() {
  unsigned value = 0;
  if (::getrandom(&value, sizeof value, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof value)) return value;
  // The name is created exclusively anyway: any value that differs from the last try will do.
  static std::atomic<unsigned> counter{0};
  return static_cast<unsigned>(::getpid()) * 2654435761u + counter.fetch_add(1);
}

// Every file system has room for a name of this many bytes: a temporary name takes no more than
// that, or than the name of the file it stands for.
constexpr size_t kTemporaryRoom = 96;
constexpr std::string_view kTemporaryMark = ".tmp.";
constexpr size_t kRandomDigits = 8;

// "<name, cut to leave room>.tmp.<owner tag><8 hex digits>" beside the target.
std::string TemporaryName(const std::string& target, unsigned random) {
  const size_t slash = target.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  char digits[kRandomDigits + 1];
  std::snprintf(digits, sizeof digits, "%08x", random);
  std::string suffix(kTemporaryMark);
  suffix.append(OwnerTag()).append(digits);
  const size_t name = target.size() - start;
  size_t keep = std::min(name, std::max(name, kTemporaryRoom) - suffix.size());
  // Never half a UTF-8 character.
  while (keep > 0 && keep < name && (static_cast<unsigned char>(target[start + keep]) & 0xC0) == 0x80) --keep;
  return target.substr(0, start + keep) + suffix;
}

bool IsHexDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A temporary name of a process that has ended.
bool LeftByEndedOwner(std::string_view name) {
  const size_t mark = name.rfind(kTemporaryMark);
  if (mark == std::string_view::npos) return false;
  name.remove_prefix(mark + kTemporaryMark.size());
  return name.size() > kRandomDigits && IsHexDigits(name.substr(name.size() - kRandomDigits)) &&
         OwnerHasEnded(name, kRandomDigits);
}

// Removes from the folder this user's temporary files (never a link) of processes that ended
// before they renamed or removed them: a killed export or save leaves its whole size there. Each
// folder once a process: a file left later belongs to a process that ran beside this one. A folder
// is known by its path and its inode (a new folder may take the number of one removed).
void RemoveTemporariesOfEndedOwners(const std::string& target) {
  static std::mutex mutex;
  static std::set<std::tuple<std::string, dev_t, ino_t>> swept;
  static pid_t sweeper = 0;  // a child forked by the process sweeps for itself
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  {
    const std::lock_guard<std::mutex> lock(mutex);
    if (sweeper != ::getpid()) {
      sweeper = ::getpid();
      swept.clear();
    }
    if (::fstat(fd, &st) != 0 || !swept.insert({folder, st.st_dev, st.st_ino}).second) {
      ::close(fd);
      return;
    }
  }
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return;
  }
  std::vector<std::string> ended;
  while (const dirent* entry = ::readdir(dir))
    if (LeftByEndedOwner(entry->d_name)) ended.emplace_back(entry->d_name);
  for (const std::string& name : ended)
    if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == ::geteuid())
      (void)::unlinkat(::dirfd(dir), name.c_str(), 0);
  ::closedir(dir);
}

std::string Reason(const std::string& path, const char* what) {
  return path + ": " + what + ": " + std::strerror(errno);
}

bool Fail(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
  return false;
}

// The replaced file's owner and group where the system lets this process give them (root, or a
// group it is a member of), then its mode: a change of owner clears the set-id bits.
void KeepOwnerAndMode(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  // A file system without modes (or another owner's rules) refuses: the file stays private then.
  (void)::fchmod(fd, old.st_mode & 07777);
}

}  // namespace

bool AtomicFile::Create(const std::string& target, std::string* error) {
  Abandon();
  if (target.empty()) return Fail(error, "no file name");
  static std::once_flag installed;
  std::call_once(installed, InstallHandlers);
  // A link in the target's place is replaced, never written through: nothing is taken from what it names.
  struct stat old {};
  const bool replacing = ::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  RemoveTemporariesOfEndedOwners(target);
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temp_ = TemporaryName(target, RandomWord());
    // A replacement starts private and takes the old mode below; a new file takes 0666 less the umask.
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, replacing ? 0600 : 0666);
    if (fd_ < 0 && errno != EEXIST) {
      std::string reason = Reason(temp_, "cannot create");
      temp_.clear();
      return Fail(error, std::move(reason));
    }
  }
  if (fd_ < 0) {
    temp_.clear();
    return Fail(error, target + ": cannot create a temporary file beside it");
  }
  target_ = target;
  slot_ = ClaimSlot(temp_);
  if (replacing) KeepOwnerAndMode(fd_, old);
  return true;
}

bool AtomicFile::Commit(std::string* error) {
  if (temp_.empty()) return Fail(error, "no temporary file");
  std::string reason;
  if (fd_ >= 0) {
    if (::fsync(fd_) != 0) reason = Reason(temp_, "cannot write");
    if (::close(fd_) != 0 && reason.empty()) reason = Reason(temp_, "cannot write");
    fd_ = -1;
  }
  if (reason.empty() && ::rename(temp_.c_str(), target_.c_str()) != 0) reason = Reason(target_, "cannot replace");
  if (!reason.empty()) {
    Abandon();
    return Fail(error, std::move(reason));
  }
  Forget();
  return true;
}

void AtomicFile::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  Forget();
}

void AtomicFile::Forget() {
  if (slot_ >= 0) g_slots[slot_].state.store(0, std::memory_order_release);
  slot_ = -1;
  temp_.clear();
  target_.clear();
}

bool WriteFileAtomic(const std::string& target, std::string_view bytes, std::string* error) {
  AtomicFile file;
  if (!file.Create(target, error)) return false;
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(file.Fd(), p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return Fail(error, Reason(file.TempPath(), "cannot write"));
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return file.Commit(error);
}

}  // namespace hsa
