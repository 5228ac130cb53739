// hsahost: the running substitute host. Loads a design, starts an application library, runs
// key-ins and a script, echoes the journal, saves when asked.
#include <hsa/core/cfg.h>
#include <hsa/core/dialog.h>
#include <hsa/core/model.h>
#include <hsa/core/output.h>
#include <hsa/port/files.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#include <sys/mman.h>
#endif

extern char** environ;
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: hsahost [options] DESIGN.plx\n"
    "  --app LIBRARY        plug-in library to load (dlopen) and start (HsaMain)\n"
    "  --cfg NAME=VALUE     define a configuration variable at level 6 (repeatable)\n"
    "                       (environment variables are defined at level 0, the design's own\n"
    "                       variables at their levels, then --cfg-file, then --cfg)\n"
    "  --cfg-file FILE      lines \"NAME = VALUE\" (\"#\" comments), level 6\n"
    "  --keyin TEXT, -k     key-in to run after start-up (repeatable, in order)\n"
    "  --script FILE        key-ins and @-directives, run after the --keyin texts\n"
    "  --answer N           queue a message-box answer (repeatable)\n"
    "  --save               save the design file at the end (only if it changed)\n"
    "  --journal FILE       write the journal as JSON lines at the end\n"
    "  --quiet              no terminal echo (the default when stdout is not a terminal)\n";

#ifdef __GLIBC__
// The heap of this process. Blocks up to 32 MiB come from it from the start (the C library maps
// those over 128 KiB on their own until it frees a first one): the design file, read whole, would
// otherwise be mapped, faulted in page by page and unmapped after the load, and the export fault as
// many fresh heap pages again.
//
// It is grown once, at start, by a room of 1 GiB of address space that is kept, and that room
// asks for transparent huge pages (the systems' usual setting gives them only on request): an
// export touches tens of MiB of fresh heap, and a fault per 4 KiB page costs more than the work
// done in the page (several times more in a virtual machine). Memory is still taken only when first
// touched, but then 2 MiB at a time: blocks reserved and never filled become resident too (exports
// peak 4 % to 16 % higher, at a third to a half less processor time). Free room at the top is kept
// rather than given back and faulted in again. Where the room cannot be had (a limit on data,
// strict overcommit) the heap grows by 1 MiB more than a request needs, in 4 KiB pages.
void HeapSettings() {
  constexpr std::size_t kRoom = std::size_t{1} << 30;
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(kRoom));
  mallopt(M_TOP_PAD, static_cast<int>(kRoom));
  char* const before = static_cast<char*>(sbrk(0));
  // Larger than the top start-up left: the heap grows by the room now.
  void* const probe = std::malloc(std::size_t{1} << 20);
  char* const after = static_cast<char*>(sbrk(0));
  if (probe && before != reinterpret_cast<char*>(-1) && after - before >= static_cast<std::ptrdiff_t>(kRoom)) {
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(before) + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(after) & ~(kHuge - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  } else {
    mallopt(M_TRIM_THRESHOLD, 4 << 20);
    mallopt(M_TOP_PAD, 1 << 20);
  }
  std::free(probe);
}
#endif

int Usage(const std::string& why) {
  std::fprintf(stderr, "hsahost: %s\n%s", why.c_str(), kUsage);
  return 2;
}

using pw::Trim;

struct Options {
  std::string design, app, script, journal, cfgFile;
  std::vector<std::pair<std::string, std::string>> cfg;
  std::vector<std::string> keyins;
  std::vector<int> answers;
  bool save = false, quiet = false;
};

bool SplitAssignment(const std::string& text, std::pair<std::string, std::string>& out) {
  const auto eq = text.find('=');
  if (eq == std::string::npos) return false;
  out = {Trim(text.substr(0, eq)), Trim(text.substr(eq + 1))};
  return !out.first.empty();
}

bool ReadCfgFile(const std::string& path, std::vector<std::pair<std::string, std::string>>& out, std::string& error) {
  std::string text;
  if (!pw::ReadFileBytes(path, &text, &error, pw::kMaxTextFileBytes)) return false;
  std::istringstream in(text);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    const std::string t = Trim(line);
    if (t.empty() || t[0] == '#') continue;
    std::pair<std::string, std::string> kv;
    if (!SplitAssignment(t, kv)) {
      error = path + ":" + std::to_string(n) + ": expected NAME = VALUE";
      return false;
    }
    out.push_back(kv);
  }
  return true;
}

// A dialog still open when the key-ins and the script are done waited for a choice that nobody
// made, so what its key-in started never happened: say so, and fail the run. The completion bar
// is no question.
bool LeftOpenDialogs(hsa::Session& s) {
  constexpr int kCompletionBarId = -106;
  bool none = true;
  for (int id : s.Dialogs().OpenDialogs()) {
    if (id == kCompletionBarId) continue;
    wchar_t title[256] = L"";
    if (HsaDialogBox* dialog = hsaDialog_find(id)) hsaDialog_getTitle(dialog, title, 256);
    std::fprintf(stderr,
                 "hsahost: dialog %d \"%s\" is still open at the end: nothing was chosen in it (a --script "
                 "drives dialogs with @-directives)\n",
                 id, pw::ToUtf8(title).c_str());
    none = false;
  }
  return none;
}

// What the user was shown outside the key-ins (the application's start-up or exit) that tells of
// a failure: a message box, or an error or alert in the message centre, from the journal entry
// numbered `from` on. Each is said on stderr; true when there was none.
bool NothingFailedOutsideKeyins(const char* when, uint64_t from) {
  bool none = true;
  for (const hsa::JournalEntry& e : hsa::TheJournal().Entries()) {
    if (e.seq < from) continue;
    const long long priority = e.Number("priority");
    if (e.kind == "messageBox") {
      std::fprintf(stderr, "hsahost: %s showed a message box: %s\n", when, e.Get("text").c_str());
    } else if (e.kind == "messageCentre" && (priority == HSA_MSG_ERROR || priority == HSA_MSG_ALERT)) {
      const std::string details = e.Get("details");
      std::fprintf(stderr, "hsahost: %s showed an error: %s%s%s\n", when, e.Get("brief").c_str(),
                   details.empty() ? "" : " - ", details.c_str());
    } else {
      continue;
    }
    none = false;
  }
  return none;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
  HeapSettings();
#endif
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--app") {
      if (!value(o.app)) return Usage("--app needs a library");
    } else if (a == "--cfg") {
      std::pair<std::string, std::string> kv;
      if (!value(v) || !SplitAssignment(v, kv)) return Usage("--cfg needs NAME=VALUE");
      o.cfg.push_back(kv);
    } else if (a == "--cfg-file") {
      if (!value(o.cfgFile)) return Usage("--cfg-file needs a file");
    } else if (a == "--keyin" || a == "-k") {
      if (!value(v)) return Usage("--keyin needs a text");
      o.keyins.push_back(v);
    } else if (a == "--script") {
      if (!value(o.script)) return Usage("--script needs a file");
    } else if (a == "--answer") {
      char* end = nullptr;
      if (!value(v)) return Usage("--answer needs a number");
      const long n = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end) return Usage("--answer needs a number");
      o.answers.push_back(static_cast<int>(n));
    } else if (a == "--save") {
      o.save = true;
    } else if (a == "--journal") {
      if (!value(o.journal)) return Usage("--journal needs a file");
    } else if (a == "--quiet") {
      o.quiet = true;
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      return Usage("unknown option " + a);
    } else if (o.design.empty()) {
      o.design = a;
    } else {
      return Usage("more than one design file");
    }
  }
  if (o.design.empty()) return Usage("no design file");

  hsa::Session& s = hsa::Session::Get();
  s.SetEcho(!o.quiet && isatty(STDOUT_FILENO));
  // The environment is the lowest level; the design, --cfg-file and --cfg redefine above it.
  for (char** e = environ; e && *e; ++e) {
    const std::string entry = *e;
    const auto eq = entry.find('=');
    if (eq != std::string::npos && eq > 0)
      s.DefineCfg(pw::FromUtf8(entry.substr(0, eq)), pw::FromUtf8(entry.substr(eq + 1)), 0);
  }

  std::string error;
  if (!s.LoadDesign(o.design, &error)) {
    std::fprintf(stderr, "hsahost: %s\n", error.c_str());
    return 3;
  }
  if (!o.cfgFile.empty()) {
    std::vector<std::pair<std::string, std::string>> kvs;
    if (!ReadCfgFile(o.cfgFile, kvs, error)) {
      std::fprintf(stderr, "hsahost: %s\n", error.c_str());
      return 2;
    }
    for (const auto& [k, val] : kvs) s.DefineCfg(pw::FromUtf8(k), pw::FromUtf8(val));
  }
  for (const auto& [k, val] : o.cfg) s.DefineCfg(pw::FromUtf8(k), pw::FromUtf8(val));
  auto defineIfUndefined = [&](const wchar_t* name, const std::wstring& value) {
    if (hsaSystem_getCfgVar(nullptr, name) != HSA_SUCCESS) s.DefineCfg(name, value);
  };
  if (!o.app.empty()) {
    const std::string folder = std::filesystem::absolute(o.app).parent_path().string();
    defineIfUndefined(L"VNDIR_HSAAPPS", pw::FromUtf8(folder + "/"));
  }
  defineIfUndefined(L"_KRCD_PRODUCT_NAME", L"HSA Host");
  std::wstring tmp;
  if (pw::PrivateTempFolder(&tmp)) defineIfUndefined(L"KC_TMP", tmp + L"/");
  for (int n : o.answers) s.QueueAnswer(n);

  int rc = 0;
  if (!o.app.empty() && !s.LoadApp(o.app, &error)) {
    std::fprintf(stderr, "hsahost: %s\n", error.c_str());
    return 1;
  }
  // A key-in given here that no command runs did not happen (an application that refused to start
  // registered none): the run failed. So did a start-up that showed a failure: what the key-ins
  // would do rests on what did not start, so they are not run.
  s.SetUnknownKeyinsFail(true);
  if (!NothingFailedOutsideKeyins("the start-up", 1)) {
    if (!o.keyins.empty() || !o.script.empty())
      std::fprintf(stderr, "hsahost: the key-ins and the script were not run\n");
    rc = 1;
  } else {
    for (const auto& k : o.keyins)
      if (!s.RunKeyin(pw::FromUtf8(k))) {
        if (s.LastKeyinUnknown())
          std::fprintf(stderr, "hsahost: no command runs the key-in: %s\n", k.c_str());
        else
          std::fprintf(stderr, "hsahost: key-in failed: %s\n", k.c_str());
        rc = 1;
      }
    if (!o.script.empty() && !s.RunScriptFile(o.script, &error)) {
      std::fprintf(stderr, "hsahost: %s\n", error.c_str());
      rc = 1;
    }
  }
  if (!LeftOpenDialogs(s)) rc = 1;
  const uint64_t exiting = hsa::TheJournal().NextSeq();
  s.ExitApps();
  if (!NothingFailedOutsideKeyins("the application's exit", exiting)) rc = 1;
  if (o.save && s.DesignChanged() && !s.SaveDesign("", &error)) {
    std::fprintf(stderr, "hsahost: %s\n", error.c_str());
    rc = 1;
  }
  if (!o.journal.empty() && hsa::TheJournal().WriteJsonLines(o.journal) != HSA_SUCCESS) {
    std::fprintf(stderr, "hsahost: cannot write the journal %s\n", o.journal.c_str());
    rc = 1;
  }
  s.SetEcho(false);
#ifdef HSA_FREE_AT_EXIT
  // Sanitizer builds free everything, so that a leak check sees every owner.
  s.Reset();
  return rc;
#else
  hsaSystem_releaseDesignFile();
  // The system takes the memory back at once; freeing the design and its caches piece by piece
  // first would cost more than some commands. Written files are closed; streams are flushed here.
  std::fflush(nullptr);
  std::_Exit(rc);
#endif
}
