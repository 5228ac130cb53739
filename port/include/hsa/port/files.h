// The system's text files, the log writer, MFC's text file and safe
// temporary files. Paths accept "\" and "/".
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "hsa/port/cstring.h"
#include "hsa/port/types.h"

namespace hsa {
class AtomicFile;
}

namespace pw {

// Every reader of a named file goes through these two, so that a FIFO, a
// device or a folder is refused at once instead of blocking or reading
// without end.
//
// Opens a regular file for reading (never blocking on the open); -1 and a
// reason naming the path ("<path>: not a regular file") otherwise.
int OpenRegularFile(const std::string& nativePath, std::string* error = nullptr);
// Reads a whole regular file of at most maxBytes bytes; false with a reason
// naming the path otherwise. Never throws.
bool ReadFileBytes(const std::string& nativePath, std::string* bytes, std::string* error = nullptr,
                   std::uint64_t maxBytes = std::uint64_t{1} << 30);

// The largest text file ReadTextFile reads: setting, script and table files
// are far smaller.
inline constexpr std::uint64_t kMaxTextFileBytes = std::uint64_t{64} << 20;

// Reads an 8-bit text file: a UTF-8 BOM is skipped, valid UTF-8 decoded, other
// bytes read as Latin-1; CR LF becomes LF. False (text emptied) when the file
// cannot be read, with the reason in error when given.
bool ReadTextFile(std::wstring_view path, std::wstring* text, std::wstring* error = nullptr);

// What tells one state of a file from another: a cache of a parsed file reads
// the file again when its stamp is no longer the same.
struct FileStamp {
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t modifiedNs = 0;
  bool operator==(const FileStamp&) const = default;
};
// False when the path names no regular file. changedNs, when given, takes the time of the last change
// of the file's status (its mode and owners too), which the stamp leaves out.
bool StampFile(std::wstring_view path, FileStamp* stamp, std::int64_t* changedNs = nullptr);

// Writes text as UTF-8 without BOM through a temporary file in the same
// folder and a rename, so a failure keeps the old file. False on failure.
bool WriteTextFile(std::wstring_view path, std::wstring_view text);

// A UTF-8 text file without BOM, the text written as it stands ("\n" stays
// LF), so that cat, grep and less read it. Written as it goes under a
// temporary name beside the file (hsa::AtomicFile) and renamed over it when
// closed: the old file, or what a link in its place names, is never written
// through. What was flushed before a crash stays in the temporary file;
// SIGINT and SIGTERM remove it.
class Utf8FileWriter {
 public:
  Utf8FileWriter();
  ~Utf8FileWriter();
  Utf8FileWriter(const Utf8FileWriter&) = delete;
  Utf8FileWriter& operator=(const Utf8FileWriter&) = delete;

  bool Open(std::wstring_view path);
  bool IsOpen() const { return file_ != nullptr; }
  bool Write(std::wstring_view text);
  bool WriteLine(std::wstring_view text);  // text + LF
  bool Flush();
  // Puts the file in place; false when a write, the close or the rename failed.
  bool Close();

 private:
  std::unique_ptr<hsa::AtomicFile> atomic_;
  FILE* file_ = nullptr;
  bool failed_ = false;
};

// The private temporary folder: $TMPDIR (else /tmp) + "/hsa-<uid>", created
// 0700; refused (false) when it is a link, not a folder, owned by another user
// or writable by others.
bool PrivateTempFolder(std::wstring* path);

// Creates a new empty file "<prefix><owner tag>XXXXXX<ext>" (hsa/owner.h) in the private folder,
// exclusively (never name-then-open) with mode 0600; path gets its name. The files of that prefix
// and extension whose owner has ended (a process killed before it removed its file) are removed
// first.
bool CreateTempFile(std::wstring_view prefix, std::wstring_view ext, std::wstring* path);
// Creates a new folder "<prefix>XXXXXX" in the private folder (mode 0700).
bool CreateTempFolder(std::wstring_view prefix, std::wstring* path);
// The same in the given folder: made at once with its name (mkdtemp), never a name tested first.
bool CreateFolderIn(std::wstring_view parent, std::wstring_view prefix, std::wstring* path);

// Folders that outlive a process killed before it removed them: the name of a folder made by
// CreateOwnedFolderIn, "<prefix><owner tag>XXXXXX" (hsa/owner.h), tells its owner, and
// RemoveFoldersOfEndedOwners removes from `parent` this user's folders of that form (never a link)
// whose owner no longer runs (its pid gone, or taken by a process started at another time).
// Without its own tag a process makes "<prefix>XXXXXX", which nobody removes for it.
bool CreateOwnedFolderIn(std::wstring_view parent, std::wstring_view prefix, std::wstring* path);
void RemoveFoldersOfEndedOwners(std::wstring_view parent, std::wstring_view prefix);

// A name taken now for a file written later (through a temporary name and a rename over it): made
// exclusively, an existing file is never taken over. Until it is written it holds one line that
// names its owner ("hsa-claim <owner tag>"), so that RemoveClaimsOfEndedOwners removes from a
// folder this user's claims (never a link) whose owner ended before it wrote them.
enum class Claim { Made, Exists, Failed };
Claim ClaimFile(std::wstring_view path);
void RemoveClaimsOfEndedOwners(std::wstring_view folder);

}  // namespace pw

// MFC's file classes, text mode only: lines are UTF-8 on disk.
class CFile {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };
};

class CStdioFile : public CFile {
 public:
  CStdioFile() = default;
  ~CStdioFile() { Close(); }
  CStdioFile(const CStdioFile&) = delete;
  CStdioFile& operator=(const CStdioFile&) = delete;

  // modeRead (regular files only); modeWrite|modeCreate (truncate);
  // modeWrite|modeCreate|modeNoTruncate (append, file created when missing);
  // modeReadWrite.
  BOOL Open(const wchar_t* path, UINT flags);
  // The next line without its end (LF or CR LF), decoded as ReadTextFile does;
  // FALSE at end of file.
  BOOL ReadString(CString& line);
  // Written as UTF-8 as it stands ("\n" stays LF).
  void WriteString(const wchar_t* text);
  void WriteString(const char* utf8);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }

 private:
  FILE* file_ = nullptr;
};
