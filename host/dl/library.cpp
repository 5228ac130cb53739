/*
 * Maps the Windows library calls onto dlopen and dlsym. LoadLibraryW turns a name into one
 * candidate path, checks it with Trusted, opens it and records the handle in Handles, which
 * GetProcAddress and FreeLibrary consult before touching a module. Each call leaves a code and a
 * text in a per-thread LastError. GetLastError reads that code, and FormatMessageW turns it back
 * into text, preferring the stored text over the fixed text of a known code. Every LoadLibraryW
 * attempt past the empty-name check is journalled.
 */
#include <hsa/dl/library.h>

#include <hsa/core/cfg.h>
#include <hsa/journal.h>
#include <hsa/port/crt.h>
#include <hsa/port/text.h>
#include <hsa/port/textutil.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Per-thread error state: code is what GetLastError answers, and a non-empty text is what
// FormatMessageW gives for that same code.
struct LastError {
  DWORD code = ERROR_SUCCESS;
  std::wstring text;
};

// The handles LoadLibraryW gave out: anything else is refused rather than passed to dlsym.
std::set<void*>& Handles() {
  // Shared by all threads; entries are never removed, since FreeLibrary unloads nothing.
  static std::set<void*> handles;
  return handles;
}

LastError& Last() {
  // thread_local, so one thread's failure cannot overwrite another thread's code between its call
  // and its GetLastError.
  thread_local LastError last;
  return last;
}

// Sets both halves together, so a stored text always belongs to the code beside it; an empty text
// leaves FormatMessageW to fall back on FixedText.
void SetError(DWORD code, const std::string& utf8) {
  Last().code = code;
  Last().text = pw::FromUtf8(utf8);
}

// dlerror answers null when nothing failed since it was last read, hence the fallback; callers
// clear it with dlerror() just before dlopen or dlsym.
std::string DlError() {
  const char* e = dlerror();
  return e ? e : "unknown loader error";
}

// Folders where others could plant or swap a library: world-writable without the sticky bit.
bool OpenToOthers(const struct stat& st) { return (st.st_mode & S_IWOTH) && !(st.st_mode & S_ISVTX); }

// The resolved path of a trusted library file, or "" with the reason.
std::string Trusted(const std::string& candidate, std::string& why) {
  // realpath resolves links and "..", so the checks below apply to the file actually opened rather
  // than to a link pointing at it.
  char* real = realpath(candidate.c_str(), nullptr);
  if (!real) {
    why = candidate + ": not found";
    return {};
  }
  std::string path(real);
  std::free(real);
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    why = path + ": not a regular file";
    return {};
  }
  // Only root or the effective user may own the file.
  if (st.st_uid != 0 && st.st_uid != geteuid()) {
    why = path + ": owned by another user";
    return {};
  }
  if (st.st_mode & S_IWOTH) {
    why = path + ": writable by others";
    return {};
  }
  // Walks each parent of the resolved path from the nearest upward: /opt/apps/lib/x.so checks
  // /opt/apps/lib, then /opt/apps, then /opt. slash > 0 stops before the empty prefix, so "/" is
  // checked separately below.
  for (size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0; slash = path.rfind('/', slash - 1)) {
    const std::string folder = path.substr(0, slash);
    struct stat fs {};
    // A folder that cannot be stat'ed is refused like an open one.
    if (stat(folder.c_str(), &fs) != 0 || OpenToOthers(fs)) {
      why = path + ": folder " + folder + " is writable by others";
      return {};
    }
  }
  struct stat rootSt {};
  if (stat("/", &rootSt) == 0 && OpenToOthers(rootSt)) {
    why = path + ": the root folder is writable by others";
    return {};
  }
  return path;
}

std::vector<std::string> AppFolders() {
  std::vector<std::string> folders;
  std::wstring value;
  // An undefined variable yields no folders, so every bare name then fails as not found.
  if (hsaSystem_getCfgVar(value, L"VNDIR_HSAAPPS") != HSA_SUCCESS) return folders;
  size_t start = 0;
  // <= also visits the empty piece after a trailing ";", which is then dropped;
  // "relative/folder;/opt/p/" yields only "/opt/p/".
  while (start <= value.size()) {
    size_t end = value.find(L';', start);
    if (end == std::wstring::npos) end = value.size();
    std::string folder = pw::NativePath(value.substr(start, end - start));
    while (!folder.empty() && folder.back() == ' ') folder.pop_back();
    while (!folder.empty() && folder.front() == ' ') folder.erase(0, 1);
    if (!folder.empty() && folder[0] == '/') folders.push_back(folder);  // never relative: no cwd
    start = end + 1;
  }
  return folders;
}

void Journal(const std::wstring& name, const std::string& path, const char* result, const std::string& error) {
  hsa::JournalRecord r("library");
  r.Text("call", "LoadLibraryW").Text("name", name.c_str()).Text("path", path).Text("result", result);
  if (!error.empty()) r.Text("error", error);
  hsa::TheJournal().Add(std::move(r));
}

// Journals with an empty path, even when Trusted had resolved one.
HMODULE Refuse(const std::wstring& name, DWORD code, const std::string& why) {
  SetError(code, why);
  Journal(name, "", "refused", why);
  return nullptr;
}

const wchar_t* FixedText(DWORD code) {
  switch (code) {
    case ERROR_SUCCESS:
      return L"The operation completed successfully.";
    case ERROR_ACCESS_DENIED:
      return L"Access is denied.";
    case ERROR_INVALID_HANDLE:
      return L"The handle is invalid.";
    case ERROR_INVALID_PARAMETER:
      return L"The parameter is incorrect.";
    case ERROR_INSUFFICIENT_BUFFER:
      return L"The data area passed to a system call is too small.";
    case ERROR_MOD_NOT_FOUND:
      return L"The specified module could not be found.";
    case ERROR_PROC_NOT_FOUND:
      return L"The specified procedure could not be found.";
    default:
      return nullptr;
  }
}

}  // namespace

HMODULE LoadLibraryW(const wchar_t* name) {
  if (!name || !*name) {
    SetError(ERROR_INVALID_PARAMETER, "no library name given");
    return nullptr;
  }
  const std::wstring wname(name);
  std::string given = pw::NativePath(wname);
  // The match ignores case, so "x.DLL" becomes "x.so" before any lookup.
  if (pw::EndsWithNoCase(given, ".dll")) given.replace(given.size() - 4, 4, ".so");

  std::vector<std::string> candidates;
  if (given[0] == '/') {
    candidates.push_back(given);
  } else if (given.find('/') != std::string::npos || given == "." || given == "..") {
    // A name holding a slash, or "." or "..", would resolve against the current folder, so it is
    // refused before any file is touched.
    return Refuse(wname, ERROR_ACCESS_DENIED,
                  given + ": a relative path is not loaded (give a full path or a bare name)");
  } else {
    // "p.so" gives the names p.so, p.so (dropped below as a duplicate) and libp.so; "p" gives p,
    // p.so and libp.so.
    const std::string stem = pw::EndsWithNoCase(given, ".so") ? given.substr(0, given.size() - 3) : given;
    std::vector<std::string> names = {given, stem + ".so", "lib" + stem + ".so"};
    for (const std::string& folder : AppFolders())
      for (const std::string& n : names) {
        const std::string c = folder + (folder.back() == '/' ? "" : "/") + n;
        bool seen = false;
        for (const auto& x : candidates) seen = seen || x == c;
        if (!seen) candidates.push_back(c);
      }
    bool any = false;
    for (const std::string& c : candidates) {
      struct stat st {};
      // The first candidate that exists is kept even if Trusted then refuses it; later candidates
      // are not tried.
      if (stat(c.c_str(), &st) == 0) {
        candidates = {c};
        any = true;
        break;
      }
    }
    if (!any) return Refuse(wname, ERROR_MOD_NOT_FOUND, given + ": not found in the application folder");
  }

  std::string why;
  const std::string path = Trusted(candidates.front(), why);
  // Only a full path that did not resolve is ERROR_MOD_NOT_FOUND; every other refusal from Trusted
  // is ERROR_ACCESS_DENIED.
  if (path.empty())
    return Refuse(
        wname,
        given[0] == '/' && why.find("not found") != std::string::npos ? ERROR_MOD_NOT_FOUND : ERROR_ACCESS_DENIED, why);
  dlerror();
  // RTLD_NOW makes unresolved symbols fail here rather than at first call; RTLD_LOCAL keeps one
  // provider's symbols from binding another's.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const std::string error = DlError();
    SetError(ERROR_MOD_NOT_FOUND, error);
    Journal(wname, path, "failed", error);
    return nullptr;
  }
  // dlopen of a library already loaded answers the same handle, so a second LoadLibraryW returns
  // the same module.
  Handles().insert(handle);
  SetError(ERROR_SUCCESS, "");
  Journal(wname, path, "loaded", "");
  return reinterpret_cast<HMODULE>(handle);
}

FARPROC GetProcAddress(HMODULE module, const char* procName) {
  // Only handles from LoadLibraryW reach dlsym; any other pointer is ERROR_INVALID_HANDLE.
  if (!module || !Handles().count(reinterpret_cast<void*>(module))) {
    SetError(ERROR_INVALID_HANDLE, "no module given");
    return nullptr;
  }
  if (!procName) {
    SetError(ERROR_INVALID_PARAMETER, "no function name given");
    return nullptr;
  }
  dlerror();
  void* sym = dlsym(reinterpret_cast<void*>(module), procName);
  if (!sym) {
    SetError(ERROR_PROC_NOT_FOUND, DlError());
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(sym);
}

BOOL FreeLibrary(HMODULE module) {
  if (!module || !Handles().count(reinterpret_cast<void*>(module))) {
    SetError(ERROR_INVALID_HANDLE, "no module given");
    return FALSE;
  }
  return TRUE;
}

DWORD GetLastError() { return Last().code; }

// Clears the text so FormatMessageW answers the fixed text of the new code, not a message left by
// an earlier failure.
void SetLastError(DWORD code) {
  Last().code = code;
  Last().text.clear();
}

DWORD FormatMessageW(DWORD flags, const void*, DWORD messageId, DWORD, wchar_t* buffer, DWORD size, va_list*) {
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer) {
    SetError(ERROR_INVALID_PARAMETER, "");
    return 0;
  }
  std::wstring text;
  // The stored text wins only for the thread's current code: after a failed dlopen,
  // ERROR_MOD_NOT_FOUND yields the loader's text, while ERROR_ACCESS_DENIED still yields "Access
  // is denied.".
  if (messageId == Last().code && !Last().text.empty()) {
    text = Last().text;
  } else if (const wchar_t* fixed = FixedText(messageId)) {
    text = fixed;
  } else {
    SetError(ERROR_MR_MID_NOT_FOUND, "");
    return 0;
  }
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // Here buffer really holds a wchar_t** and size is ignored; LocalFree releases the copy with
    // std::free.
    auto* copy = static_cast<wchar_t*>(std::malloc((text.size() + 1) * sizeof(wchar_t)));
    if (!copy) return 0;
    std::wmemcpy(copy, text.c_str(), text.size() + 1);
    *reinterpret_cast<wchar_t**>(buffer) = copy;
    return static_cast<DWORD>(text.size());
  }
  // The terminator counts: a 3-unit text needs size 4, and nothing is written when it does not
  // fit.
  if (pw::Utf16Length(text) + 1 > size) {
    SetError(ERROR_INSUFFICIENT_BUFFER, "");
    return 0;
  }
  std::wmemcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

HLOCAL LocalFree(HLOCAL memory) {
  std::free(memory);
  return nullptr;
}
