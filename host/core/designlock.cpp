// The lock of the active design: a file "<design>.lock" beside it, locked (flock) by the process
// that imports into or saves the design, from then until the design is closed or the process ends.
// The system takes the lock back from a process that ends however it ends; the file it leaves is
// taken over by the next process. The holder's process id in the file names it to the refused.
#include <hsa/core/internal/state.h>
#include <hsa/core/output.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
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

// Why the lock file at `path` serves no lock, as the refusal says it; `error` an errno, or 0.
std::wstring NoLockWhy(const std::string& path, const wchar_t* what, int error) {
  std::wstring why = L"cannot be locked: its lock file " + Wide(path) + L" " + what;
  if (error != 0) why += L" (" + Wide(std::strerror(error)) + L")";
  return why;
}

// Locks the file at `path`, made when missing. A holder that releases removes the file: a lock won
// on a file no longer at the path is no lock, and the path is tried again. The file is written
// only where it is a plain file of its own: a link (symbolic or hard) in its place would have this
// process write another file.
Take TakeFile(const std::string& path, std::string& holder, std::wstring& why) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    // Non-blocking, so that a FIFO or a device put at the path cannot hold the open.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd < 0) {
      const int error = errno;
      struct stat link {};
      why = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)
                ? NoLockWhy(path, L"is a symbolic link, which is not followed", 0)
                : NoLockWhy(path, L"cannot be opened", error);
      return Take::NoLock;
    }
    struct stat opened {};
    const bool plain = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
    if (!plain || opened.st_nlink > 1) {
      why = NoLockWhy(
          path, plain ? L"has another name (a hard link), through which it is not written" : L"is not a plain file", 0);
      ::close(fd);
      return Take::NoLock;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      if (error == EWOULDBLOCK)
        holder = HolderOf(fd);
      else
        why = NoLockWhy(path, L"cannot be locked", error);
      ::close(fd);
      return error == EWOULDBLOCK ? Take::Busy : Take::NoLock;
    }
    struct stat named {};
    if (::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
      const std::string id = std::to_string(::getpid()) + "\n";
      errno = 0;
      if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, id.data(), id.size(), 0) == static_cast<ssize_t>(id.size())) {
        Held() = {fd, path};
        return Take::Taken;
      }
      // Locked and still at the path: removed as a release removes it, so that nothing is left.
      why = NoLockWhy(path, L"cannot be written", errno);
      ::unlink(path.c_str());
      ::close(fd);
      return Take::NoLock;
    }
    ::close(fd);
  }
  why = NoLockWhy(path, L"was replaced by another process each time it was locked", 0);
  return Take::NoLock;
}

bool Refuse(const DesignFile& f, const std::wstring& why, std::wstring* refusal) {
  const std::wstring text = L"The design " + f.path + L" " + why + L": it is left as it is";
  hsaOutput_messageCenter(HSA_MSG_ERROR, text.c_str(), f.path.c_str(), 0);
  if (refusal) *refusal = text;
  return false;
}

}  // namespace

DiskStamp StampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {true, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
          static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

bool LockDesign(DesignFile& f, std::wstring* refusal) {
  const std::string design = Utf8(f.path);
  const std::string path = design + ".lock";
  HeldLock& held = Held();
  if (held.fd >= 0 && held.path != path) ReleaseDesignLock();
  bool taken = false;
  if (held.fd < 0) {
    std::string holder;
    std::wstring why;
    switch (TakeFile(path, holder, why)) {
      case Take::Busy:
        return Refuse(f,
                      L"is being imported into or saved by another process" +
                          (holder.empty() ? std::wstring() : L" (process " + Wide(holder) + L")"),
                      refusal);
      case Take::NoLock:  // a run without the lock could lose another's work, or its own
        return Refuse(f, why, refusal);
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
      return Refuse(f, L"was changed by another process since it was opened here", refusal);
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
