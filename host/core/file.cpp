/*
 * Resolves, splits, builds and creates file paths for the host's wide-character file API. Paths
 * stay in std::wstring and are converted with Utf8 only where a POSIX or std::filesystem call
 * needs bytes. Results reach caller buffers through Out, which copies into a buffer of
 * HSA_FILE_BUFFER characters when one is given and reports HSA_SUCCESS either way. hsaFile_find
 * and hsaFile_create take their folders from configuration variables read with
 * hsaSystem_getCfgVar; apart from CvDeleteFile, the CvFileName helpers only work on strings.
 */
#include <hsa/core/cfg.h>
#include <hsa/core/file.h>
#include <hsa/port/files.h>
#include <hsa/port/text.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <hsa/core/internal/fileio.h>
#include <hsa/core/internal/state.h>

using namespace hsa::core;
namespace fs = std::filesystem;

namespace {

// True only when stat succeeds and reports a regular file; a directory, a missing path or a failed
// stat all give false.
bool IsFile(const std::wstring& p) {
  struct stat st {};
  return ::stat(Utf8(p).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A dot counts only after the last slash or backslash, so "dir.v2/name" has no extension while
// "name.dgn" and even "name." do.
bool HasExtension(const std::wstring& p) {
  const auto slash = p.find_last_of(L"/\\");
  const auto dot = p.find_last_of(L'.');
  return dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash);
}

// A null buffer is skipped, so a caller can ask for the status alone.
StatusInt Out(wchar_t* buffer, const std::wstring& text) {
  if (buffer) pw::CopyTruncUtf16(buffer, HSA_FILE_BUFFER, text.c_str());
  return HSA_SUCCESS;
}

// Adds '/' unless either separator already ends the folder; an empty folder stays empty, so
// joining it with a name gives the bare name, not "/name".
std::wstring WithSlash(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'/' && folder.back() != L'\\') folder += L'/';
  return folder;
}

}  // namespace

// Tries the name as given (relative to the current directory) first, then each folder of the
// search variable in list order; the first regular file wins and is returned as a normalized
// absolute path. Example: path "cell", extension "cel", variable "a;;b" gives candidates
// "cell.cel", "a/cell.cel", "b/cell.cel"; the empty segment is skipped. The last argument is
// ignored.
StatusInt hsaFile_find(wchar_t* found, const wchar_t* path, const wchar_t* searchVariable,
                       const wchar_t* defaultExtension, int) {
  if (!path || !*path) return HSA_ERROR;
  std::wstring name = path;
  if (defaultExtension && *defaultExtension && !HasExtension(name))
    name += (defaultExtension[0] == L'.' ? L"" : L".") + std::wstring(defaultExtension);
  std::vector<std::wstring> candidates{name};
  std::wstring folders;
  // Absolute names, and names whose variable does not resolve, are tried only as given.
  if (searchVariable && hsaSystem_getCfgVar(folders, searchVariable) == HSA_SUCCESS &&
      !fs::path(Utf8(name)).is_absolute()) {
    size_t start = 0;
    // Using <= lets the segment after the last ';' be read; an empty folder list yields one empty
    // segment, which is skipped.
    while (start <= folders.size()) {
      const size_t end = folders.find(L';', start);
      const std::wstring f = folders.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
      if (!f.empty()) candidates.push_back(WithSlash(f) + name);
      if (end == std::wstring::npos) break;
      start = end + 1;
    }
  }
  for (const auto& c : candidates)
    if (IsFile(c)) return Out(found, Wide(AbsolutePath(Utf8(c))));
  return HSA_ERROR;
}

// Example: "C:/data/plan.v1.dgn" gives device "C:", folder "/data/" with its separator kept, name
// "plan.v1" and extension "dgn" without the dot; ".cfg" gives an empty name and extension "cfg". A
// device is taken only when the second character is ':'.
StatusInt hsaFile_parseName(const wchar_t* path, wchar_t* device, wchar_t* folder, wchar_t* name, wchar_t* extension) {
  if (!path) return HSA_ERROR;
  std::wstring p = path, dev;
  if (p.size() >= 2 && p[1] == L':') {
    dev = p.substr(0, 2);
    p = p.substr(2);
  }
  const auto slash = p.find_last_of(L"/\\");
  const std::wstring dir = slash == std::wstring::npos ? L"" : p.substr(0, slash + 1);
  std::wstring base = slash == std::wstring::npos ? p : p.substr(slash + 1), ext;
  const auto dot = base.find_last_of(L'.');
  if (dot != std::wstring::npos) {
    ext = base.substr(dot + 1);
    base = base.substr(0, dot);
  }
  if (device) pw::CopyTruncUtf16(device, 3, dev.c_str());
  if (folder) Out(folder, dir);
  if (name) Out(name, base);
  if (extension) Out(extension, ext);
  return HSA_SUCCESS;
}

// The reverse of hsaFile_parseName: device "C:", folder "/data", name "plan", extension "dgn" give
// "C:/data/plan.dgn"; the folder gets a separator and the extension a dot only where missing.
StatusInt hsaFile_buildName(wchar_t* out, const wchar_t* device, const wchar_t* folder, const wchar_t* name,
                            const wchar_t* extension) {
  if (!out) return HSA_ERROR;
  std::wstring p = device ? device : L"";
  if (folder && *folder) p += WithSlash(folder);
  if (name) p += name;
  if (extension && *extension) p += (extension[0] == L'.' ? L"" : L".") + std::wstring(extension);
  return Out(out, p);
}

// Falls back to pw::PrivateTempFolder when the variable is absent, unset or empty. Names are tried
// as base+1+ext, base+2+ext and so on up to 99999; O_CREAT|O_EXCL creates and checks in one step,
// so a taken name moves on to the next number. The file is left empty and closed and only its name
// is returned; any error other than EEXIST ends the search.
StatusInt hsaFile_create(wchar_t* out, const wchar_t* baseName, const wchar_t* folderVariable,
                         const wchar_t* extension) {
  std::wstring folder;
  if (!folderVariable || hsaSystem_getCfgVar(folder, folderVariable) != HSA_SUCCESS || folder.empty())
    if (!pw::PrivateTempFolder(&folder)) return HSA_ERROR;
  const std::wstring base = WithSlash(folder) + (baseName ? baseName : L"");
  std::wstring ext = extension ? extension : L"";
  if (!ext.empty() && ext[0] != L'.') ext = L"." + ext;
  for (int n = 1; n < 100000; ++n) {
    const std::wstring candidate = base + std::to_wstring(n) + ext;
    const int fd = ::open(Utf8(candidate).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      ::close(fd);
      return Out(out, candidate);
    }
    if (errno != EEXIST) return HSA_ERROR;
  }
  return HSA_ERROR;
}

// create_directories reports no error for a folder that already exists, so the is_directory check
// turns an existing directory into success and an existing non-directory into failure.
StatusInt hsaFile_mkdir(const wchar_t* path) {
  if (!path || !*path) return HSA_ERROR;
  std::error_code ec;
  fs::create_directories(Utf8(path), ec);
  return !ec && fs::is_directory(Utf8(path), ec) ? HSA_SUCCESS : HSA_ERROR;
}

StatusInt CvFileName::CvDeleteFile(const wchar_t* path, bool) {
  if (!path) return HSA_ERROR;
  // A file that is already missing counts as deleted; the bool argument is ignored.
  if (::unlink(Utf8(path).c_str()) == 0 || errno == ENOENT) return HSA_SUCCESS;
  return HSA_ERROR;
}

std::wstring CvFileName::GetDirectoryName(const wchar_t* path) {
  if (!path) return {};
  const std::wstring p = path;
  const auto slash = p.find_last_of(L"/\\");
  return slash == std::wstring::npos ? L"" : p.substr(0, slash + 1);
}

std::wstring CvFileName::AppendToPath(const wchar_t* folder, const wchar_t* name) {
  return WithSlash(folder ? folder : L"") + (name ? name : L"");
}

std::wstring CvFileName::AppendExtension(const wchar_t* path, const wchar_t* extension) {
  std::wstring p = path ? path : L"";
  if (extension && *extension) p += (extension[0] == L'.' ? L"" : L".") + std::wstring(extension);
  return p;
}
