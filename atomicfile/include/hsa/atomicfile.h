#pragma once
// A file written whole under a temporary name beside its target and renamed over it: a failure
// keeps the old file (or leaves none), never a part of the new one.
//
// Mode and owner: a replacement keeps the mode of the file it replaces, and its owner and group
// where the system lets the process give them (a root process; else the group when the process is
// a member of it); otherwise the new file belongs to the process's user. A new file gets the
// default mode under the umask. A link in the target's place is replaced by the file, never
// written through, and gives nothing of what it names. The temporary file is private or has the
// new file's mode from its creation (never wider), is created exclusively (never through a
// planted link) and is named "<target's name>.tmp.<owner tag><8 hex digits>" (hsa/owner.h), the
// name cut so that the temporary name takes no more room than the target's name (or 96 bytes):
// a legal name never gets a temporary name too long for the file system.
//
// A process killed while it writes leaves its temporary file: the first temporary file a process
// makes in a folder removes there first the temporary files of this user whose owner has ended.
//
// While a temporary file is open, SIGINT and SIGTERM remove it before the process ends by the
// signal. The handler is installed on first use, only for a signal whose disposition is still the
// default: a program that ignores or handles the signal itself keeps it.
#include <string>
#include <string_view>

namespace hsa {

class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile() { Abandon(); }
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file for `target`. False with the reason (naming the path).
  bool Create(const std::string& target, std::string* error = nullptr);
  // The open descriptor of the temporary file, -1 when there is none.
  int Fd() const { return fd_; }
  // The caller took the descriptor over (fdopen) and closes it, synced, before Commit.
  void ReleaseFd() { fd_ = -1; }
  // Syncs and closes the descriptor, then renames the temporary file over the target; on failure
  // the temporary file is removed. False with the reason.
  bool Commit(std::string* error = nullptr);
  // Closes and removes the temporary file; the target is not touched.
  void Abandon();
  const std::string& TempPath() const { return temp_; }

 private:
  void Forget();

  std::string target_, temp_;
  int fd_ = -1;
  int slot_ = -1;
};

// The whole of `bytes` as the new content of `target`. False with the reason.
bool WriteFileAtomic(const std::string& target, std::string_view bytes, std::string* error = nullptr);

}  // namespace hsa
