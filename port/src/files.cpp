/*
 * Reads, stamps and writes files on a POSIX system, and keeps a per-user private temporary folder.
 * Stale temporary files, folders and claim files left by processes that have ended are found
 * through hsa owner tags and removed. Reads go through OpenRegularFile, which refuses anything but
 * a regular file, and then ReadInto. ReadInto fills either a std::string or a FileBytes block
 * through the same Clear, Resize, Size, Append and Release calls, capped at maxBytes. Writes are
 * handed to hsa::WriteFileAtomic, or to an hsa::AtomicFile committed on close. CStdioFile maps
 * open flags to stdio modes and reads lines as UTF-8 or Latin-1 text.
 */
#include "hsa/port/files.h"
#include "hsa/port/filebytes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <hsa/atomicfile.h>
#include <hsa/owner.h>

#include "hsa/port/crt.h"
#include "hsa/port/format.h"
#include "hsa/port/system.h"
#include "hsa/port/text.h"

namespace pw {
namespace {

// "64 MiB", "1 GiB" or a count of bytes.
std::string SizeText(std::uint64_t bytes) {
  // Picks the largest unit that divides exactly: 1610612736 bytes is not a whole GiB but is 1536
  // MiB. Anything else is given in bytes.
  if (bytes >= (1u << 30) && bytes % (1u << 30) == 0) return std::to_string(bytes >> 30) + " GiB";
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

// Drops a leading UTF-8 byte order mark, then removes each CR that directly precedes an LF. A lone
// CR stays, so 'a\r\nb\r' becomes 'a\nb\r'.
std::wstring DecodeLines(std::string_view bytes) {
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::wstring text = FromUtf8OrLatin1(bytes);
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
    out += text[i];
  }
  return out;
}

// Keeps a prefix or extension from naming another folder.
std::string SafePart(std::wstring_view part) {
  // NUL is replaced too, so the part cannot cut the name short when it is passed as a C string.
  std::string s = ToUtf8(part);
  for (auto& c : s)
    if (c == '/' || c == '\\' || c == 0) c = '_';
  return s;
}

}  // namespace

// Returns an open descriptor, which the caller must close, or -1 with error set to 'path: reason'.
int OpenRegularFile(const std::string& nativePath, std::string* error) {
  const auto fail = [&](const std::string& why) {
    if (error) *error = nativePath + ": " + why;
    return -1;
  };
  // Looked at before it is opened: opening a device may have effects of its own.
  struct stat st {};
  if (stat(nativePath.c_str(), &st) != 0) return fail(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return fail("not a regular file");
  // Without blocking, should a FIFO take the name in between.
  const int fd = open(nativePath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  // Checked again on the descriptor, since the name may have been replaced between stat and open.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return fail("not a regular file");
  }
  const int flags = fcntl(fd, F_GETFL);
  // Blocking is restored for the reads that follow. If F_GETFL fails, the descriptor is returned
  // still nonblocking.
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

namespace {

// A std::string as the room a file is read into: sized by filling.
struct TextRoom {
  std::string& text;
  void Clear() { text.clear(); }
  char* Resize(std::size_t n) {
    text.resize(n);
    return text.data();
  }
  std::size_t Size() const { return text.size(); }
  void Append(const char* p, std::size_t n) { text.append(p, n); }
  void Release() {
    text.clear();
    text.shrink_to_fit();
  }
};

// FileBytes as that room: a block made without filling, a byte longer for the closing NUL.
struct BlockRoom {
  FileBytes& bytes;
  std::size_t room = 0;
  void Clear() {
    bytes.data.reset();
    bytes.size = 0;
    room = 0;
  }
  // room counts allocated bytes, NUL slot included, so the block is replaced whenever n + 1 would
  // not fit. A 1000-byte file gets 1001 bytes; appending 10 more asks for 1010, which needs
  // max(1011, 1501) = 1501. Shrinking keeps the block and only moves the size and the NUL.
  char* Resize(std::size_t n) {
    if (!bytes.data || n >= room) {
      // The first size is the file's, exact; a file that grows past it grows the block by halves.
      const std::size_t grown = bytes.data ? std::max(n + 1, room + room / 2) : n + 1;
      std::unique_ptr<char[]> block(new char[grown]);
      // Copies only min(size, n) old bytes, the part still inside the new size.
      if (bytes.size > 0) std::memcpy(block.get(), bytes.data.get(), std::min(bytes.size, n));
      bytes.data = std::move(block);
      room = grown;
    }
    bytes.size = n;
    bytes.data[n] = '\0';
    return bytes.data.get();
  }
  std::size_t Size() const { return bytes.size; }
  void Append(const char* p, std::size_t n) {
    const std::size_t at = bytes.size;
    // Resize may replace the block, so the destination is taken from its return value rather than
    // from an older pointer.
    std::memcpy(Resize(at + n) + at, p, n);
  }
  void Release() { Clear(); }
};

// The reading both forms share: straight into the room at the size the file reports; what is left
// past it (a file that grew, /proc files that report none) is read on through a buffer.
template <class Room>
bool ReadInto(const std::string& nativePath, Room& room, std::string* error, std::uint64_t maxBytes) {
  // Clear comes first so that any early return leaves the room empty.
  room.Clear();
  const int fd = OpenRegularFile(nativePath, error);
  if (fd < 0) return false;
  std::string why;
  struct stat st {};
  // The size check comes before any allocation, so an oversized file is refused without being
  // read.
  if (fstat(fd, &st) != 0)
    why = std::strerror(errno);
  else if (static_cast<std::uint64_t>(st.st_size) > maxBytes)
    why = "too large (over " + SizeText(maxBytes) + ")";
  try {
    if (why.empty()) {
      const auto size = static_cast<std::size_t>(st.st_size);
      char* at = room.Resize(size);
      std::size_t got = 0;
      // Reads until the reported size is filled. EINTR retries, an error records why, and end of
      // file stops early.
      while (got < size) {
        const ssize_t n = read(fd, at + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) why = std::strerror(errno);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
      }
      room.Resize(got);  // shorter should the file have shrunk
    }
    // The file may grow while it is read, and some report no size at all.
    char buf[65536];
    // Runs even after the first loop has filled the file, to pick up anything past the reported
    // size. The cap is checked after each append, so the room can pass maxBytes by less than one
    // buffer before the read is refused.
    while (why.empty()) {
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) why = std::strerror(errno);
      if (n <= 0) break;
      room.Append(buf, static_cast<std::size_t>(n));
      if (room.Size() > maxBytes) why = "too large (over " + SizeText(maxBytes) + ")";
    }
  } catch (const std::bad_alloc&) {
    // An allocation failure in Resize or Append becomes an error instead of escaping.
    why = "too large for the memory left";
  }
  close(fd);
  if (why.empty()) return true;
  // On any failure the partial content is discarded, so a truncated file is never reported as
  // read.
  room.Release();
  if (error) *error = nativePath + ": " + why;
  return false;
}

}  // namespace

bool ReadFileBytes(const std::string& nativePath, std::string* bytes, std::string* error, std::uint64_t maxBytes) {
  // A null output pointer fails without touching the file.
  if (!bytes) return false;
  TextRoom room{*bytes};
  return ReadInto(nativePath, room, error, maxBytes);
}

bool ReadFileBytes(const std::string& nativePath, FileBytes* bytes, std::string* error, std::uint64_t maxBytes) {
  if (!bytes) return false;
  BlockRoom room{*bytes};
  return ReadInto(nativePath, room, error, maxBytes);
}

// Reads at most kMaxTextFileBytes, decodes the bytes and reports failures as wide text. text is
// cleared first, so it is empty on every failure.
bool ReadTextFile(std::wstring_view path, std::wstring* text, std::wstring* error) {
  if (!text) return false;
  text->clear();
  std::string bytes, why;
  if (!ReadFileBytes(NativePath(path), &bytes, &why, kMaxTextFileBytes)) {
    if (error) *error = FromUtf8OrLatin1(why);
    return false;
  }
  try {
    *text = DecodeLines(bytes);
  } catch (const std::bad_alloc&) {
    text->clear();
    if (error) *error = FromUtf8OrLatin1(NativePath(path) + ": too large for the memory left");
    return false;
  }
  return true;
}

bool StampFile(std::wstring_view path, FileStamp* stamp, std::int64_t* changedNs) {
  struct stat st {};
  // Every exported element stamps the part mapping file: its path in kept room.
  thread_local std::string native;
  // Fails for a null stamp, a missing path or anything but a regular file, leaving stamp untouched
  // in those cases.
  if (!stamp || stat(AssignNativePath(native, path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  stamp->device = static_cast<std::uint64_t>(st.st_dev);
  stamp->inode = static_cast<std::uint64_t>(st.st_ino);
  stamp->size = static_cast<std::uint64_t>(st.st_size);
  // Times are in nanoseconds since the epoch: tv_sec 2 with tv_nsec 5 gives 2000000005.
  stamp->modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  if (changedNs) *changedNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return true;
}

bool WriteTextFile(std::wstring_view path, std::wstring_view text) {
  const std::string target = NativePath(path);
  // An empty native path fails before any write is attempted.
  return !target.empty() && hsa::WriteFileAtomic(target, ToUtf8(text));
}

// ---------------------------------------------------------------------------

Utf8FileWriter::Utf8FileWriter() = default;
// Destruction closes through Close, which commits whatever was written.
Utf8FileWriter::~Utf8FileWriter() { Close(); }

// Reopening first closes, and so commits, any file this writer still holds. failed_ is cleared for
// the new file.
bool Utf8FileWriter::Open(std::wstring_view path) {
  Close();
  failed_ = false;
  const std::string native = NativePath(path);
  if (native.empty()) return false;
  auto atomic = std::make_unique<hsa::AtomicFile>();
  if (!atomic->Create(native)) return false;
  file_ = fdopen(atomic->Fd(), "wb");
  if (!file_) return false;
  // Released only after fdopen succeeds; from then on the FILE owns the descriptor and fclose
  // closes it. Until then it stays with the AtomicFile.
  atomic->ReleaseFd();
  atomic_ = std::move(atomic);
  return true;
}

bool Utf8FileWriter::Write(std::wstring_view text) {
  if (!file_) return false;
  const std::string bytes = ToUtf8(text);
  // failed_ is sticky: after one short write, every later Write, Flush and Close reports failure
  // until Open clears it.
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
  return !failed_;
}

bool Utf8FileWriter::WriteLine(std::wstring_view text) {
  const bool ok = Write(text);
  // The newline is written even when the text failed. The result is false if either part failed.
  return Write(L"\n") && ok;
}

bool Utf8FileWriter::Flush() {
  if (!file_) return false;
  if (std::fflush(file_) != 0) failed_ = true;
  return !failed_;
}

bool Utf8FileWriter::Close() {
  if (!file_) return false;
  // fsync runs before fclose so the bytes reach the disk before Commit. fclose and Commit run
  // whatever happened before them, and any failed step makes the result false.
  bool ok = std::fflush(file_) == 0 && fsync(fileno(file_)) == 0 && !failed_;
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  // What was written goes in place even after a failed write: the caller reports the failure.
  ok = atomic_->Commit() && ok;
  atomic_.reset();
  return ok;
}

// ---------------------------------------------------------------------------

bool PrivateTempFolder(std::wstring* path) {
  const char* env = std::getenv("TMPDIR");
  // TMPDIR is used only when it is absolute. Trailing slashes are dropped but a lone '/' is kept,
  // so '/var/tmp//' for user id 1000 gives '/var/tmp/hsa-1000'.
  std::string base = env && env[0] == '/' ? env : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const std::string folder = base + "/hsa-" + std::to_string(geteuid());
  // An existing folder is accepted here and vetted below, since another process may have made it
  // first.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  // Check what is there now without following a link: a folder of ours that
  // nobody else may write.
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const bool ok =
      fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
  close(fd);
  if (!ok) return false;
  if (path) *path = FromUtf8OrLatin1(folder);
  return true;
}

namespace {

// The names in `folder` of this user's own files (or folders) "<start><owner tag>XXXXXX<end>" whose
// owner has ended; links are never taken.
std::vector<std::string> EntriesOfEndedOwners(const std::string& folder, std::string_view start, std::string_view end,
                                              bool folders) {
  std::vector<std::string> ended;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return ended;
  // Names are only collected here and acted on after closedir, so the folder is not changed while
  // readdir walks it.
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    struct stat st {};
    // The length test makes sure a non-empty part lies between start and end. Only that part goes
    // to hsa::OwnerHasEnded. fstatat without following links then filters by type and owner.
    if (name.size() <= start.size() + end.size() || !name.starts_with(start) || !name.ends_with(end) ||
        !hsa::OwnerHasEnded(name.substr(start.size(), name.size() - start.size() - end.size()), 6) ||
        fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !(folders ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) || st.st_uid != geteuid())
      continue;
    ended.emplace_back(name);
  }
  closedir(dir);
  return ended;
}

// Removes from the private folder the files "<start><owner tag>XXXXXX<end>" whose owner has ended.
void RemoveTempFilesOfEndedOwners(const std::string& folder, std::string_view start, std::string_view end) {
  // The result of each unlink is not checked, so a file already gone is passed over.
  for (const std::string& name : EntriesOfEndedOwners(folder, start, end, false)) unlink((folder + "/" + name).c_str());
}

}  // namespace

bool CreateTempFile(std::wstring_view prefix, std::wstring_view ext, std::wstring* path) {
  std::wstring folder;
  if (!PrivateTempFolder(&folder)) return false;
  // Both parts are made safe before they form the name, and the same start and suffix are used to
  // find stale files.
  const std::string start = SafePart(prefix), suffix = SafePart(ext);
  // A process killed before it removed its file (an import's decoded copy, as large as the file it
  // reads) leaves it here: the next one of its kind removes it.
  RemoveTempFilesOfEndedOwners(NativePath(folder), start, suffix);
  // The owner tag sits between the prefix and the X's so a later run can tell whether this file's
  // process has ended. mkstemps fills the X's and keeps suffix after them.
  std::string name = NativePath(folder) + "/" + start + hsa::OwnerTag() + "XXXXXX" + suffix;
  std::vector<char> buf(name.begin(), name.end());
  buf.push_back(0);
  // mkstemps creates the file with O_EXCL and mode 0600.
  const int fd = mkstemps(buf.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return false;
  // The descriptor is closed at once; the empty file stays on disk and its path is what the caller
  // receives.
  close(fd);
  if (path) *path = FromUtf8OrLatin1(buf.data());
  return true;
}

bool CreateTempFolder(std::wstring_view prefix, std::wstring* path) {
  std::wstring folder;
  return PrivateTempFolder(&folder) && CreateFolderIn(folder, prefix, path);
}

bool CreateFolderIn(std::wstring_view parent, std::wstring_view prefix, std::wstring* path) {
  std::string name = NativePath(parent);
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  // mkdtemp replaces the X's and creates the folder with mode 0700. Parent '/data/' and prefix
  // 'job' give '/data/jobXXXXXX' before the X's are filled.
  name.append("/").append(SafePart(prefix)).append("XXXXXX");
  std::vector<char> buf(name.begin(), name.end());
  buf.push_back(0);
  if (!mkdtemp(buf.data())) return false;
  if (path) *path = FromUtf8OrLatin1(buf.data());
  return true;
}

bool CreateOwnedFolderIn(std::wstring_view parent, std::wstring_view prefix, std::wstring* path) {
  // Putting the owner tag after the prefix yields names that RemoveFoldersOfEndedOwners, given the
  // same parent and prefix, recognises once this process has ended.
  return CreateFolderIn(parent, std::wstring(prefix) + FromUtf8OrLatin1(hsa::OwnerTag()), path);
}

void RemoveFoldersOfEndedOwners(std::wstring_view parent, std::wstring_view prefix) {
  std::string folder = NativePath(parent);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // Links inside are removed, never followed; another process may be removing the folder too.
  for (const std::string& name : EntriesOfEndedOwners(folder, SafePart(prefix), "", true)) {
    std::error_code ignored;
    // Errors go into ignored, so a folder that cannot be removed does not stop the rest.
    std::filesystem::remove_all(folder + "/" + name, ignored);
  }
}

namespace {
constexpr std::string_view kClaimMark = "hsa-claim ";
constexpr size_t kMaxClaimBytes = 80;
}  // namespace

// O_CREAT with O_EXCL makes creation the claim: of several processes, only one gets Made and the
// others get Exists. The file holds the mark and this process's owner tag on one line. If that
// line cannot be fully written, the file is unlinked and Failed is returned.
Claim ClaimFile(std::wstring_view path) {
  const std::string native = NativePath(path);
  const int fd = open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return errno == EEXIST ? Claim::Exists : Claim::Failed;
  const std::string line = std::string(kClaimMark).append(hsa::OwnerTag()).append("\n");
  const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  if (close(fd) != 0 || !written) {
    unlink(native.c_str());
    return Claim::Failed;
  }
  return Claim::Made;
}

void RemoveClaimsOfEndedOwners(std::wstring_view folder) {
  std::string native = NativePath(folder);
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  DIR* dir = opendir(native.empty() ? "." : native.c_str());
  if (!dir) return;
  std::vector<std::string> ended;
  while (const dirent* entry = readdir(dir)) {
    struct stat st {};
    // Only this user's regular files sized above the mark and at most kMaxClaimBytes are opened,
    // so unrelated files are skipped unread.
    if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != geteuid() || st.st_size <= static_cast<off_t>(kClaimMark.size()) ||
        st.st_size > static_cast<off_t>(kMaxClaimBytes))
      continue;
    // Opened without following links and without blocking, since the entry may have changed since
    // fstatat.
    const int fd = openat(dirfd(dir), entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    char bytes[kMaxClaimBytes];
    const ssize_t n = read(fd, bytes, sizeof bytes);
    close(fd);
    const std::string_view text(bytes, n > 0 ? static_cast<size_t>(n) : 0);
    // The mark is compared first, so an empty read fails there and back() is never reached on
    // empty text. The tag passed on still ends in the newline.
    if (text.substr(0, kClaimMark.size()) == kClaimMark && text.back() == '\n' &&
        hsa::OwnerHasEnded(text.substr(kClaimMark.size()), 1))
      ended.emplace_back(entry->d_name);
  }
  // Removal waits until the scan is over and needs the open folder descriptor, so it runs before
  // closedir.
  for (const std::string& name : ended) unlinkat(dirfd(dir), name.c_str(), 0);
  closedir(dir);
}

}  // namespace pw

// ---------------------------------------------------------------------------

BOOL CStdioFile::Open(const wchar_t* path, UINT flags) {
  // Close comes first, so an Open on an open object releases the old FILE. A null path fails with
  // no file.
  Close();
  if (!path) return FALSE;
  const bool create = flags & modeCreate;
  const bool keep = flags & modeNoTruncate;
  const char* mode;
  // Read-write truncates only with create and without no-truncate. Write-only without create opens
  // an existing file in place; with create and no-truncate it appends; otherwise it truncates. The
  // 'e' is the glibc close-on-exec flag.
  if (flags & modeReadWrite) {
    mode = create && !keep ? "w+be" : "r+be";
  } else if (flags & modeWrite) {
    mode = !create ? "r+be" : keep ? "abe" : "wbe";
  } else {
    mode = "rbe";
  }
  const std::string native = pw::NativePath(path);
  // Read-only goes through OpenRegularFile, so directories and devices are refused. The descriptor
  // is closed if fdopen fails.
  if (std::string_view(mode) == "rbe") {
    const int fd = pw::OpenRegularFile(native);
    file_ = fd < 0 ? nullptr : fdopen(fd, "rb");
    if (fd >= 0 && !file_) close(fd);
    return file_ ? TRUE : FALSE;
  }
  file_ = std::fopen(native.c_str(), mode);
  // With read-write, create and no-truncate, 'r+be' fails on a missing file, and 'w+be' then
  // creates it.
  if (!file_ && create && keep && (flags & modeReadWrite)) file_ = std::fopen(native.c_str(), "w+be");
  return file_ ? TRUE : FALSE;
}

BOOL CStdioFile::ReadString(CString& line) {
  line.Empty();
  if (!file_) return FALSE;
  // Taken before reading, so a byte order mark is stripped only from a line that starts at offset
  // 0.
  const bool atStart = std::ftell(file_) == 0;
  std::string bytes;
  int c;
  bool any = false;
  while ((c = std::getc(file_)) != EOF) {
    any = true;
    if (c == '\n') break;
    bytes += static_cast<char>(c);
  }
  // Returns FALSE only when end of file came before any byte. A blank line returns TRUE with an
  // empty line.
  if (!any) return FALSE;
  // Handles CRLF endings; a CR elsewhere in the line is kept.
  if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  if (atStart && bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  line = CString(pw::FromUtf8OrLatin1(bytes));
  return TRUE;
}

void CStdioFile::WriteString(const wchar_t* text) {
  if (!file_ || !text) return;
  const std::string bytes = pw::ToUtf8(text);
  std::fwrite(bytes.data(), 1, bytes.size(), file_);
}

void CStdioFile::WriteString(const char* utf8) {
  if (!file_ || !utf8) return;
  std::fputs(utf8, file_);
}

void CStdioFile::Close() {
  // file_ is cleared so that later Close calls, including the one Open starts with, do nothing.
  if (file_) std::fclose(file_);
  file_ = nullptr;
}
