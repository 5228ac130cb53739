// The lock of the active design: a file "<design>.lock" beside it, locked (flock) by the process
// that imports into or saves the design, from then until the design is closed or the process ends.
// The system takes the lock back from a process that ends however it ends; the file it leaves is
// taken over by the next process. The holder's process id in the file names it to the refused.
#include <hsa/core/internal/state.h>
#include <hsa/core/output.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hsa::core {

namespace {

struct HeldLock {
  int fd = -1;
  std::string path;
};

HeldLock& Held() {
  static HeldLock held;
  return held;
}

// The holder's process id as its file says; empty when it has not written it yet.
std::string HolderOf(int fd) {
  char text[32] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  std::string id = n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  return id.find_first_not_of("0123456789") == std::string::npos ? id : std::string();
}

enum class Take { Taken, Busy, NoLock };

// Locks the file at `path`, made when missing. A holder that releases removes the file: a lock won
// on a file no longer at the path is no lock, and the path is tried again.
Take TakeFile(const std::string& path, std::string& holder) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return Take::NoLock;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const bool busy = errno == EWOULDBLOCK;
      if (busy) holder = HolderOf(fd);
      ::close(fd);
      return busy ? Take::Busy : Take::NoLock;
    }
    struct stat opened {
    }, named{};
    if (::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
        opened.st_ino == named.st_ino) {
      const std::string id = std::to_string(::getpid()) + "\n";
      if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, id.data(), id.size(), 0) == static_cast<ssize_t>(id.size())) {
        Held() = {fd, path};
        return Take::Taken;
      }
    }
    ::close(fd);
  }
  return Take::NoLock;
}

void Refuse(const DesignFile& f, const std::wstring& why) {
  hsaOutput_messageCenter(HSA_MSG_ERROR, (L"The design " + f.path + L" " + why).c_str(), f.path.c_str(), 0);
}

}  // namespace

DiskStamp StampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {true, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
          static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

bool LockDesign(DesignFile& f) {
  const std::string design = Utf8(f.path);
  const std::string path = design + ".lock";
  HeldLock& held = Held();
  if (held.fd >= 0 && held.path != path) ReleaseDesignLock();
  bool taken = false;
  if (held.fd < 0) {
    std::string holder;
    switch (TakeFile(path, holder)) {
      case Take::Busy:
        Refuse(f, L"is being imported into or saved by another process" +
                      (holder.empty() ? std::wstring() : L" (process " + Wide(holder) + L")") +
                      L": it is left as it is");
        return false;
      case Take::NoLock:  // a folder that takes no lock file takes no design either: its save says so
        break;
      case Take::Taken:
        taken = true;
        break;
    }
  }
  // Another process saved the design since this one read it: its changes would be lost here.
  if (f.stamp.known) {
    const DiskStamp now = StampOf(design);
    if (now.known && !(now == f.stamp)) {
      if (taken) ReleaseDesignLock();
      Refuse(f, L"was changed by another process since it was opened here: it is left as it is");
      return false;
    }
  }
  return true;
}

void ReleaseDesignLock() {
  HeldLock& held = Held();
  if (held.fd < 0) return;
  // Removed while still locked: a process waiting on this file finds it gone and makes its own.
  ::unlink(held.path.c_str());
  ::close(held.fd);
  held = HeldLock();
}

}  // namespace hsa::core

StatusInt hsaSystem_lockDesignFile() {
  auto& a = hsa::core::H().active;
  return a && hsa::core::LockDesign(*a) ? HSA_SUCCESS : HSA_ERROR;
}

void hsaSystem_releaseDesignFile() { hsa::core::ReleaseDesignLock(); }
