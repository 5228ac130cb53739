#include <hsa/atomicfile.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>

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
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".tmp%08x", RandomWord());
    temp_ = target + suffix;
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
