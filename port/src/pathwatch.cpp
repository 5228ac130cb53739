#include "hsa/port/pathwatch.h"

#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "hsa/port/crt.h"

namespace pw {
namespace {

// A folder's entries made, deleted or renamed, and the folder itself moved or deleted; links are
// not followed, so that a link on the way is refused rather than watched at one end only.
constexpr std::uint32_t kFolderEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;
// Modes too, for the folder that holds the file: asked of a folder, the system also reports every
// entry's and goes through all the entries it holds in memory when the watch is set (a tenth of
// a second for a large temporary folder), so the folders further up are watched without.
constexpr std::uint32_t kModeEvents = IN_ATTRIB;
// The file itself, whichever of its names it is changed through.
constexpr std::uint32_t kFileEvents = IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_DONT_FOLLOW;

// File systems whose every change passes through this machine's kernel, which reports it.
bool ChangedOnlyHere(const std::string& folder) {
  struct statfs fs {};
  if (statfs(folder.c_str(), &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

}  // namespace

PathWatch::~PathWatch() {
  if (fd_ >= 0) close(fd_);
}

void PathWatch::Forget() {
  // Removed one by one: closing the instance waits for the system to retire its watches. Events
  // still queued for them name no watch kept and are passed over.
  for (const auto& [id, watched] : watched_) inotify_rm_watch(fd_, id);
  watched_.clear();
  folders_.clear();
  ++changes_;
}

int PathWatch::WatchFolder(const std::string& folder, const std::string& name, bool holdsFile, bool* missing) {
  auto at = folders_.find(folder);
  if (at == folders_.end() || (holdsFile && !watched_[at->second].modes)) {
    // Added to what the folder's watch asks already: the folder may be watched under another
    // spelling ("x/." or "x/y/..") as the folder of a file, for its modes.
    const int id = inotify_add_watch(fd_, folder.c_str(), kFolderEvents | IN_MASK_ADD | (holdsFile ? kModeEvents : 0));
    if (id < 0) {
      *missing = errno == ENOENT;
      return -1;
    }
    if (at == folders_.end()) {
      if (!ChangedOnlyHere(folder)) return -1;
      at = folders_.emplace(folder, id).first;
    }
    at->second = id;  // another folder by that name since: the move moved the count
    Watched& watched = watched_[id];
    watched.folder = true;
    watched.modes = watched.modes || holdsFile;
  }
  std::vector<std::string>& names = watched_[at->second].names;
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  return at->second;
}

bool PathWatch::Watch(std::wstring_view path) {
  const std::string& native = AssignNativePath(native_, path);
  if (native.empty() || native.front() != '/') return false;
  if (fd_ < 0 && (fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) < 0) return false;
  std::string folder = "/";
  for (std::size_t start = 0;;) {
    start = native.find_first_not_of('/', start);
    if (start == std::string::npos) return true;  // a path ending in a separator names its folder
    const std::size_t end = std::min(native.find('/', start), native.size());
    bool missing = false;
    if (WatchFolder(folder, native.substr(start, end - start), end == native.size(), &missing) < 0) return missing;
    if (end == native.size()) break;
    folder.assign(native, 0, end);
    start = end;
  }
  // The entry itself: its folder's watch sees it made, replaced or removed; the file's own watch
  // sees it written, also through another of its names.
  struct stat st {};
  if (lstat(native.c_str(), &st) != 0) return errno == ENOENT;
  if (S_ISLNK(st.st_mode)) return false;
  if (!S_ISREG(st.st_mode)) return true;
  const int id = inotify_add_watch(fd_, native.c_str(), kFileEvents);
  if (id < 0) return false;
  watched_[id].folder = false;
  return true;
}

std::uint64_t PathWatch::Changes() {
  if (fd_ < 0) return changes_;
  alignas(inotify_event) char events[4096];
  bool forget = false;
  for (;;) {
    const ssize_t got = read(fd_, events, sizeof events);
    if (got <= 0) {
      if (got < 0 && errno == EINTR) continue;
      // EAGAIN: nothing more. Anything else leaves the watch unsure of what it missed.
      if (got == 0 || errno != EAGAIN) forget = true;
      break;
    }
    for (const char* at = events; at < events + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      at += sizeof(inotify_event) + event->len;
      if (event->mask & IN_Q_OVERFLOW) {
        forget = true;
        continue;
      }
      auto it = watched_.find(event->wd);
      if (it == watched_.end()) continue;
      if (!it->second.folder) {
        ++changes_;
        if (event->mask & IN_IGNORED) watched_.erase(it);
        continue;
      }
      const std::string_view name = event->len ? std::string_view(event->name) : std::string_view();
      if (name.empty()) {
        // The folder itself: its mode decides the way through it; moved or gone, the paths
        // through it lead elsewhere.
        ++changes_;
        if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) forget = true;
      } else if (std::find(it->second.names.begin(), it->second.names.end(), name) != it->second.names.end()) {
        ++changes_;
      }
    }
  }
  if (forget) Forget();
  return changes_;
}

}  // namespace pw
