// A watch over what decides which file a path names and what that file holds, so that an answer
// kept about paths (a setting file searched per exported element) is asked of the file system
// again only after something there may have changed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pw {

// One thread's: the caller keeps one per thread. Not for a forked child: it would share, and
// split, its parent's queue of changes.
class PathWatch {
 public:
  PathWatch() = default;
  ~PathWatch();
  PathWatch(const PathWatch&) = delete;
  PathWatch& operator=(const PathWatch&) = delete;

  // Watches the entries on the way to an absolute path ("\" or "/"): each folder for the name that
  // follows it, the mode of the folder that holds the file, and the file the path names, if there
  // is one. The modes of the folders further up are not watched. False when not all of that can be
  // watched (a relative path, a link on the way, a file system that other machines may change, no
  // watch left): an answer about the path must then be asked of the system each time.
  bool Watch(std::wstring_view path);

  // Grows whenever something watched may have changed since the last call; one system call when
  // nothing has. Read it before watching and probing: the answer stands while it keeps that value.
  std::uint64_t Changes();

 private:
  struct Watched {
    bool folder = false;
    bool modes = false;              // a folder's own mode watched too
    std::vector<std::string> names;  // a folder's entries that matter
  };
  // The watch of a folder for its entry `name` (and for its own mode when it holds the file); -1
  // when the folder cannot be watched, with `missing` set when there is no such folder (its
  // parent's watch then sees it made).
  int WatchFolder(const std::string& folder, const std::string& name, bool holdsFile, bool* missing);
  // Drops every watch (a folder moved or deleted, events lost): each path is watched again.
  void Forget();

  int fd_ = -1;
  std::uint64_t changes_ = 0;
  std::unordered_map<int, Watched> watched_;
  std::unordered_map<std::string, int> folders_;
  std::string native_;
};

}  // namespace pw
