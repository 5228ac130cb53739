/*
 * Writes a one-member zip archive from a single file, lists an archive's members, and extracts an
 * archive below a folder. Zipping streams the source through minizip into the file AtomicFile
 * creates, passing minizip the already open FILE* through the open and close callbacks so that
 * closing also syncs, and then commits. Unzipping uses minizip only to walk the central directory
 * and find each member's data. The bytes are read with pread from a second descriptor and inflated
 * by zlib in ExtractData, which checks sizes and CRC. Each member name is split by SafeComponents,
 * its folders are opened one level at a time, and its data goes to a temporary that is then
 * renamed.
 */
#include <hsa/zip/archive.h>

#include <hsa/atomicfile.h>

#include <hsa/port/crt.h>
#include <hsa/port/files.h>
#include <hsa/port/system.h>
#include <hsa/port/text.h>

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using hsa::zip::UnzipLimits;

// Shared by SetUnzipLimits and SkyrnUtil_UnZipFile; the unzip copies it once at its start, so a
// change made during a running extraction does not reach that extraction.
UnzipLimits& Limits() {
  static UnzipLimits limits;
  return limits;
}

// 64 KiB: the size of every read, inflate and copy buffer here.
constexpr size_t kChunk = 1 << 16;
// General-purpose bit 11 of a zip entry: its name is UTF-8.
constexpr unsigned long kUtf8NameFlag = 1u << 11;

// Returns HSA_ERROR every time, so callers can write `return Fail(...)`; the text is set only when
// errorText is non-null.
StatusInt Fail(WString* errorText, const std::string& utf8) {
  if (errorText) *errorText = pw::FromUtf8(utf8);
  return HSA_ERROR;
}

// Reads errno when called, so it must come straight after the failing call, before anything else
// can change errno.
std::string Errno() { return std::strerror(errno); }

// minizip opens through these: the "file name" handed to zipOpen2_64 is an already open FILE*
// (an exclusively created temporary), so no path is ever reopened.
voidpf ZCALLBACK OpenGiven(voidpf, const void* stream, int) { return const_cast<void*>(stream); }
// Flushes and fsyncs before closing so the archive's bytes are on disk before the commit; fclose
// runs even when the flush or sync failed, and any failure gives EOF for zipClose to report.
int ZCALLBACK CloseSynced(voidpf, voidpf stream) {
  FILE* f = static_cast<FILE*>(stream);
  bool ok = std::fflush(f) == 0 && fsync(fileno(f)) == 0;
  ok = std::fclose(f) == 0 && ok;
  return ok ? 0 : EOF;
}

// Either separator counts: "a/b\\c.txt" gives "c.txt", while "dir/" gives "", which the caller
// refuses.
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Lets a unique_ptr close the minizip handle on every early return.
struct UnzCloser {
  void operator()(void* f) const {
    if (f) unzClose(f);
  }
};
using UnzPtr = std::unique_ptr<void, UnzCloser>;

// Owns one descriptor, -1 meaning none; it cannot be copied, so the descriptor is closed once, and
// a caller that closes it by hand sets fd to -1 first.
struct Fd {
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

// The member's name as text: UTF-8 when flagged (or valid), else Latin-1.
std::wstring MemberName(const std::string& raw, unsigned long flag) {
  return (flag & kUtf8NameFlag) ? pw::FromUtf8(raw) : pw::FromUtf8OrLatin1(raw);
}

// A central-directory size equal to this means the real size is in the zip64 extra field.
constexpr std::uint64_t kZip64Marker = 0xffffffffu;
constexpr unsigned kZip64ExtraId = 0x0001;

// Assembles from the last byte down: bytes {0x34, 0x12} with bytes = 2 give 0x1234. The caller
// must check that `bytes` bytes are there.
std::uint64_t LittleEndian(const unsigned char* p, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
  return value;
}

// A member over 4 GiB (or any member of an archive written for 64-bit sizes) marks its sizes in
// the central directory and gives them in its zip64 extra field, in that order and only those
// marked; the archive library hands the marks on as sizes.
void TakeZip64Sizes(unz_file_info64& info, const std::string& extra) {
  const auto* p = reinterpret_cast<const unsigned char*>(extra.data());
  // Each extra record is a 2-byte id, a 2-byte length and then its data; the loop goes on only
  // while a whole 4-byte header remains.
  for (size_t at = 0; at + 4 <= extra.size();) {
    const unsigned id = static_cast<unsigned>(LittleEndian(p + at, 2));
    const size_t size = static_cast<size_t>(LittleEndian(p + at + 2, 2));
    const size_t data = at + 4;
    // A record claiming more data than remains ends the scan, and the sizes stay as the directory
    // gave them.
    if (data + size > extra.size()) return;
    if (id == kZip64ExtraId) {
      size_t field = data;
      // Uncompressed first, then compressed, and only the marked ones take 8 bytes each: with only
      // the compressed size marked, the first 8 bytes are the compressed size.
      for (ZPOS64_T* value : {&info.uncompressed_size, &info.compressed_size}) {
        if (*value != kZip64Marker) continue;
        if (field + 8 > data + size) return;
        *value = LittleEndian(p + field, 8);
        field += 8;
      }
      // Only the first zip64 record is used.
      return;
    }
    at = data + size;
  }
}

// Two calls: the first learns the name and extra lengths, the second fills buffers of those sizes.
bool ReadMemberInfo(unzFile uf, unz_file_info64& info, std::string& raw) {
  if (unzGetCurrentFileInfo64(uf, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
  // One byte more than the name gives room for the terminator the library may write; the resize
  // below removes it.
  raw.assign(info.size_filename + 1, '\0');
  std::string extra(info.size_file_extra, '\0');
  if (unzGetCurrentFileInfo64(uf, &info, raw.data(), raw.size(), extra.data(), extra.size(), nullptr, 0) != UNZ_OK)
    return false;
  raw.resize(info.size_filename);
  TakeZip64Sizes(info, extra);
  return true;
}

// Reads exactly `size` bytes of the archive at `at`.
bool ReadAt(int fd, std::uint64_t at, char* into, size_t size) {
  while (size > 0) {
    // pread leaves the descriptor's offset alone, so each read depends only on `at`.
    const ssize_t n = pread(fd, into, size, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    // A read of 0 bytes means the file ended before `size` bytes came, and it counts as a failure.
    if (n <= 0) return false;
    into += n, at += static_cast<std::uint64_t>(n), size -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const char* p, size_t left) {
  while (left > 0) {
    const ssize_t w = write(fd, p, left);
    if (w < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as a failure, so the loop cannot spin forever.
    if (w <= 0) return false;
    p += w, left -= static_cast<size_t>(w);
  }
  return true;
}

// The member's data at `at` of the archive, inflated (or copied when stored) into `out` and
// checked against the sizes and CRC the central directory gives: the archive library's own reader
// takes sizes of 32 bits. `expanded` counts the bytes written by every member; "" or the reason.
std::string ExtractData(int archive, std::uint64_t at, const unz_file_info64& info, int out, std::uint64_t& expanded,
                        std::uint64_t maxExpanded) {
  // Method 0 copies the bytes as they are, so its two sizes must agree.
  const bool stored = info.compression_method == 0;
  if (stored && info.compressed_size != info.uncompressed_size) return "is damaged";
  z_stream z{};
  // Negative window bits select raw deflate with no zlib header, as zip stores it.
  if (!stored && inflateInit2(&z, -MAX_WBITS) != Z_OK) return "cannot be read";
  // Ends the inflater on every return path, and only when it was started.
  struct End {
    z_stream& z;
    bool stored;
    ~End() {
      if (!stored) inflateEnd(&z);
    }
  } end{z, stored};
  std::vector<char> in(kChunk), made(kChunk);
  std::uint64_t left = info.compressed_size, written = 0;
  uLong crc = crc32(0, nullptr, 0);
  // An empty stored member has nothing to read and is finished at once.
  bool finished = stored && left == 0;
  while (!finished) {
    // Refills only when the previous input is used up; a stored chunk empties avail_in itself, so
    // each chunk is read once.
    if (z.avail_in == 0 && left > 0) {
      const size_t n = static_cast<size_t>(std::min<std::uint64_t>(left, in.size()));
      if (!ReadAt(archive, at, in.data(), n)) return "is damaged (the archive ends inside it)";
      at += n, left -= n;
      z.next_in = reinterpret_cast<Bytef*>(in.data());
      z.avail_in = static_cast<uInt>(n);
    }
    size_t produced = 0;
    const char* bytes = made.data();
    if (stored) {
      // Stored bytes go straight from the input buffer, with no copy into `made`.
      bytes = reinterpret_cast<const char*>(z.next_in);
      produced = z.avail_in;
      z.avail_in = 0;
      finished = left == 0;
    } else {
      z.next_out = reinterpret_cast<Bytef*>(made.data());
      z.avail_out = static_cast<uInt>(made.size());
      const int r = inflate(&z, Z_NO_FLUSH);
      produced = made.size() - z.avail_out;
      // No progress without input left: the deflated data ends before its stream does.
      if (r == Z_BUF_ERROR && z.avail_in == 0 && left == 0) return "is damaged (its data ends early)";
      if (r != Z_OK && r != Z_BUF_ERROR && r != Z_STREAM_END) return "is damaged";
      finished = r == Z_STREAM_END;
    }
    written += produced;
    expanded += produced;
    // Checked before this chunk is written, so no bytes past the stated size reach the file.
    if (written > info.uncompressed_size) return "is damaged (longer than its stated size)";
    // `expanded` carries over between members: with a limit of 100 and 90 bytes already written, a
    // chunk of 20 makes 110 and is refused before it is written.
    if (expanded > maxExpanded) return "expands the archive beyond " + std::to_string(maxExpanded) + " bytes";
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes), static_cast<uInt>(produced));
    if (!WriteAll(out, bytes, produced)) return "cannot be written: " + Errno();
  }
  if (written != info.uncompressed_size) return "is damaged (shorter than its stated size)";
  if (crc != info.crc) return "failed its CRC check";
  return {};
}

// Splits a member name into the components below the target folder; false with a reason when
// the name could leave it (absolute, drive, "..") or is empty.
bool SafeComponents(const std::wstring& name, std::vector<std::string>& parts, std::string& why) {
  parts.clear();
  // The comma expression sets the reason and returns false.
  if (name.empty()) return why = "has an empty name", false;
  if (name.find(L'\0') != std::wstring::npos) return why = "has a NUL in its name", false;
  if (name[0] == L'/' || name[0] == L'\\') return why = "has an absolute name", false;
  // OR-ing 0x20 lowercases an ASCII letter ('C' gives 'c'), so "C:" and "c:" are both refused.
  if (name.size() >= 2 && name[1] == L':' && ((name[0] | 0x20) >= L'a' && (name[0] | 0x20) <= L'z'))
    return why = "names a drive", false;
  std::wstring part;
  // Ends one component: ".." refuses the name, and empty or "." components are dropped, so
  // "a//./b" gives {"a", "b"}.
  auto flush = [&]() -> bool {
    if (part == L"..") return false;
    if (!part.empty() && part != L".") parts.push_back(pw::ToUtf8(part));
    part.clear();
    return true;
  };
  for (wchar_t c : name) {
    if (c == L'/' || c == L'\\') {
      if (!flush()) return why = "leaves the target folder (\"..\")", false;
    } else {
      part += c;
    }
  }
  if (!flush()) return why = "leaves the target folder (\"..\")", false;
  // "./" and "." pass every other test but name nothing.
  if (parts.empty()) return why = "names no file", false;
  return true;
}

// Opens (creating when missing) each folder below `base`, never following a link.
int OpenFolders(int base, const std::vector<std::string>& parts, size_t count, std::string& why) {
  // Works on a duplicate, so the caller's descriptor stays open while the loop closes each one it
  // holds.
  int fd = dup(base);
  for (size_t i = 0; i < count && fd >= 0; ++i) {
    // An existing entry is fine here; if it is a link or a file, the openat below refuses it.
    if (mkdirat(fd, parts[i].c_str(), 0777) != 0 && errno != EEXIST) {
      why = "cannot create folder \"" + parts[i] + "\": " + Errno();
      close(fd);
      return -1;
    }
    const int next = openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // On failure `next` is -1, which ends the loop and is returned.
    if (next < 0) why = "\"" + parts[i] + "\" is not a folder (or is a link)";
    close(fd);
    fd = next;
  }
  return fd;
}

// Makes each prefix in turn: "/a/b" gives mkdir "/a" and then "/a/b", and the empty prefix before
// a leading "/" is skipped. The final stat confirms a folder, and errno is left for the caller.
bool MakeFolderPath(const std::string& path) {
  std::string cur;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (!cur.empty() && mkdir(cur.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    if (i < path.size()) cur += path[i];
  }
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

namespace hsa::zip {

// Returns the old limits so a caller can put them back.
UnzipLimits SetUnzipLimits(UnzipLimits limits) {
  UnzipLimits old = Limits();
  Limits() = limits;
  return old;
}

StatusInt ListMembers(const wchar_t* zipPath, std::vector<Member>* members, std::wstring* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = pw::FromUtf8(why);
    return HSA_ERROR;
  };
  if (!zipPath || !members) return fail("no archive given");
  // Cleared first, so after a failure the list holds the members read before it.
  members->clear();
  const std::string path = pw::NativePath(zipPath);
  UnzPtr uf(unzOpen64(path.c_str()));
  if (!uf) return fail(path + ": not a readable zip archive");
  // The loop ends only at end-of-list; any other non-OK result is reported as a damaged directory.
  for (int r = unzGoToFirstFile(uf.get()); r != UNZ_END_OF_LIST_OF_FILE; r = unzGoToNextFile(uf.get())) {
    unz_file_info64 info{};
    std::string raw;
    if (r != UNZ_OK || !ReadMemberInfo(uf.get(), info, raw)) return fail(path + ": damaged central directory");
    Member m;
    m.name = MemberName(raw, info.flag);
    m.size = info.uncompressed_size;
    m.compressedSize = info.compressed_size;
    m.crc = static_cast<std::uint32_t>(info.crc);
    // A folder is known only by a trailing separator in its stored name.
    m.isFolder = !m.name.empty() && (m.name.back() == L'/' || m.name.back() == L'\\');
    members->push_back(std::move(m));
  }
  if (error) error->clear();
  return HSA_SUCCESS;
}

}  // namespace hsa::zip

StatusInt SkyrnUtil_ZipFile(const wchar_t* file, const wchar_t* zipPath, WString* errorText) {
  if (errorText) errorText->clear();
  if (!file || !*file || !zipPath || !*zipPath) return Fail(errorText, "zip: no file or archive path given");
  const std::string source = pw::NativePath(file);
  const std::string target = pw::NativePath(zipPath);
  const std::string name = BaseName(source);
  if (name.empty()) return Fail(errorText, source + ": not a file name");

  std::string refused;
  // Gives a descriptor, or a negative value with the reason in `refused`.
  const int inFd = pw::OpenRegularFile(source, &refused);
  if (inFd < 0) return Fail(errorText, refused);
  FILE* in = fdopen(inFd, "rb");
  if (!in) {
    close(inFd);
    return Fail(errorText, source + ": cannot open: " + Errno());
  }
  const auto closeIn = [](FILE* f) { std::fclose(f); };
  std::unique_ptr<FILE, decltype(closeIn)> inGuard(in, closeIn);
  struct stat st {};
  if (fstat(fileno(in), &st) != 0) return Fail(errorText, source + ": cannot open: " + Errno());
  struct stat old {};
  // Device and inode are compared, so naming the source as the archive, even through another path,
  // is refused.
  if (stat(target.c_str(), &old) == 0 && old.st_dev == st.st_dev && old.st_ino == st.st_ino)
    return Fail(errorText, target + ": the archive would replace the file being archived");

  hsa::AtomicFile archive;
  std::string why;
  if (!archive.Create(target, &why)) return Fail(errorText, why);
  FILE* out = fdopen(archive.Fd(), "wb");
  if (!out) return Fail(errorText, target + ": cannot create: " + Errno());
  // The FILE now owns the descriptor and CloseSynced closes it, so AtomicFile must no longer close
  // it.
  archive.ReleaseFd();  // minizip closes it (CloseSynced)

  zlib_filefunc64_def io;
  fill_fopen64_filefunc(&io);
  // OpenGiven returns the FILE* passed as the "file name".
  io.zopen64_file = &OpenGiven;
  io.zclose_file = &CloseSynced;
  zipFile zf = zipOpen2_64(out, APPEND_STATUS_CREATE, nullptr, &io);
  if (!zf) {
    std::fclose(out);
    return Fail(errorText, target + ": cannot start the archive");
  }

  zip_fileinfo zi{};
  std::tm tm{};
  // The member's time is the source's modification time in local time, and the year is stored in
  // full.
  const std::time_t mtime = st.st_mtime;
  if (localtime_r(&mtime, &tm)) {
    zi.tmz_date.tm_sec = tm.tm_sec;
    zi.tmz_date.tm_min = tm.tm_min;
    zi.tmz_date.tm_hour = tm.tm_hour;
    zi.tmz_date.tm_mday = tm.tm_mday;
    zi.tmz_date.tm_mon = tm.tm_mon;
    zi.tmz_date.tm_year = tm.tm_year + 1900;
  }
  // The high 16 bits of the external attributes carry a Unix mode: a regular file, 0644.
  zi.external_fa = static_cast<uLong>(S_IFREG | 0644) << 16;
  // zip64 is used for files of 0xffffffff bytes or more.
  const int zip64 = st.st_size >= 0xffffffffll ? 1 : 0;
  // Made-by (3 << 8) | 45 names a Unix host and zip version 4.5, the host that the unzip reads
  // through `version >> 8`.
  int r = zipOpenNewFileInZip4_64(zf, name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                  (3u << 8) | 45u, kUtf8NameFlag, zip64);
  if (r != ZIP_OK) why = "cannot add the member";
  std::vector<char> buffer(kChunk);
  while (why.empty()) {
    const size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
    if (n > 0 && zipWriteInFileInZip(zf, buffer.data(), static_cast<unsigned>(n)) != ZIP_OK) why = "write failed";
    // A short read means end of file or an error; ferror tells the two apart.
    if (n < buffer.size()) {
      if (std::ferror(in)) why = "cannot read " + source;
      break;
    }
  }
  // The member is closed only if it was opened; the first reason found is kept.
  if (r == ZIP_OK && zipCloseFileInZip(zf) != ZIP_OK && why.empty()) why = "cannot finish the member";
  // zipClose runs after any failure too, so CloseSynced always closes the FILE.
  if (zipClose(zf, nullptr) != ZIP_OK && why.empty()) why = "cannot write the archive: " + Errno();
  // Any failure returns before Commit, so the archive is not committed.
  if (!why.empty()) return Fail(errorText, target + ": " + why);
  if (!archive.Commit(&why)) return Fail(errorText, why);
  return HSA_SUCCESS;
}

StatusInt SkyrnUtil_UnZipFile(const wchar_t* zipPath, const wchar_t* folder, WString* errorText) {
  if (errorText) errorText->clear();
  if (!zipPath || !*zipPath || !folder || !*folder) return Fail(errorText, "unzip: no archive or folder given");
  const std::string path = pw::NativePath(zipPath);
  std::string base = pw::NativePath(folder);
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const UnzipLimits limits = Limits();

  // The archive is opened twice: minizip walks the directory, and `in` is read for each member's
  // data.
  UnzPtr uf(unzOpen64(path.c_str()));
  if (!uf) return Fail(errorText, path + ": not a readable zip archive");
  std::string refused;
  Fd in(pw::OpenRegularFile(path, &refused));
  if (in.fd < 0) return Fail(errorText, refused);
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(uf.get(), &global) != UNZ_OK) return Fail(errorText, path + ": damaged archive");
  // Refused by the stated count first, and counted again below, since the stated count and the
  // real entries can differ.
  if (global.number_entry > limits.maxMembers)
    return Fail(errorText, path + ": more than " + std::to_string(limits.maxMembers) + " members");
  if (!MakeFolderPath(base)) return Fail(errorText, base + ": cannot create the folder: " + Errno());
  Fd root(open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (root.fd < 0) return Fail(errorText, base + ": cannot open the folder: " + Errno());

  std::uint64_t expanded = 0, count = 0;
  for (int r = unzGoToFirstFile(uf.get()); r != UNZ_END_OF_LIST_OF_FILE; r = unzGoToNextFile(uf.get())) {
    unz_file_info64 info{};
    std::string raw;
    if (r != UNZ_OK || !ReadMemberInfo(uf.get(), info, raw)) return Fail(errorText, path + ": damaged archive");
    if (++count > limits.maxMembers)
      return Fail(errorText, path + ": more than " + std::to_string(limits.maxMembers) + " members");
    const std::wstring name = MemberName(raw, info.flag);
    const std::string shown = path + ": member \"" + pw::ToUtf8(name) + "\" ";
    std::vector<std::string> parts;
    std::string why;
    if (!SafeComponents(name, parts, why)) return Fail(errorText, shown + why);
    // Version made-by host 3 is Unix, whose mode is in the high 16 bits of external_fa; a link is
    // refused.
    const bool unixMade = (info.version >> 8) == 3;
    if (unixMade && ((info.external_fa >> 16) & S_IFMT) == S_IFLNK) return Fail(errorText, shown + "is a link");
    // General-purpose bit 0 marks encryption.
    if (info.flag & 1u) return Fail(errorText, shown + "is encrypted");
    // SafeComponents has refused empty names, so back() is safe here.
    const bool isFolder = name.back() == L'/' || name.back() == L'\\';
    // A folder opens all of its parts; a file opens only its parents. For "a/b/c.txt" that is "a"
    // and then "a/b", leaving the leaf "c.txt".
    Fd dir(OpenFolders(root.fd, parts, isFolder ? parts.size() : parts.size() - 1, why));
    if (dir.fd < 0) return Fail(errorText, shown + why);
    if (isFolder) continue;

    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED)
      return Fail(errorText,
                  shown + "is compressed by method " + std::to_string(info.compression_method) + ", which is not read");
    // Refused by the size it states before anything is written.
    if (info.uncompressed_size > limits.maxExpandedBytes - std::min(expanded, limits.maxExpandedBytes))
      return Fail(errorText, shown + "is " + std::to_string(info.uncompressed_size) +
                                 " bytes: it expands the archive beyond " + std::to_string(limits.maxExpandedBytes) +
                                 " bytes");

    const std::string& leaf = parts.back();
    std::string temp;
    int fd = -1;
    // A random name in the target folder, up to 100 tries; O_EXCL and O_NOFOLLOW never open an
    // existing file or link, and errors other than a name clash stop at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      temp = pw::FormatA(".unzip%08x.tmp", pw::RandomInt());
      fd = openat(dir.fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return Fail(errorText, shown + "cannot be written: " + Errno());
    Fd out(fd);
    // The library checks the member's local header and finds where its data begins.
    if (unzOpenCurrentFile2(uf.get(), nullptr, nullptr, 1) != UNZ_OK) why = "cannot be read";
    const std::uint64_t data = unzGetCurrentFileZStreamPos64(uf.get());
    unzCloseCurrentFile(uf.get());
    if (why.empty()) why = ExtractData(in.fd, data, info, out.fd, expanded, limits.maxExpandedBytes);
    // A close can report a write error, so its result is checked.
    const int closedFd = close(out.fd);
    out.fd = -1;
    if (why.empty() && closedFd != 0) why = "cannot be written: " + Errno();
    // The rename replaces any existing file of that name in the same folder.
    if (why.empty() && renameat(dir.fd, temp.c_str(), dir.fd, leaf.c_str()) != 0) why = "cannot be written: " + Errno();
    if (!why.empty()) {
      // The temporary is removed on failure; members written before it stay.
      unlinkat(dir.fd, temp.c_str(), 0);
      return Fail(errorText, shown + why);
    }
  }
  return HSA_SUCCESS;
}
