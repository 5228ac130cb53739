/*
 * Routes key-ins to host words, registered command handlers or loaded task names, journalling
 * each. hsaInput_sendKeyin queues text and drains the queue when no command is running;
 * hsaInput_sendSynchronizedKeyin dispatches at once. DispatchKeyin trims the text, checks nesting
 * and the out-of-memory flag, handles "rd=" and "hsa load/unload", then picks the longest word
 * match from the table built by hsaParse_loadCommandTable and runs the handler that
 * hsaSystem_registerCommandNumbers bound to its app. All shared state lives in H(); opening a
 * design also restores its configuration variables, tasks and located element before notifying the
 * new-design callbacks.
 */
#include <hsa/core/cfg.h>
#include <hsa/core/input.h>
#include <hsa/core/output.h>
#include <hsa/port/text.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <sstream>

#include <hsa/core/internal/apps.h>
#include <hsa/core/internal/elements.h>
#include "resources.h"
#include <hsa/core/internal/state.h>
#include <hsa/core/internal/designformat.h>

using namespace hsa::core;
using hsa::JournalRecord;
using hsa::TheJournal;

namespace {

using pw::Trim;

std::vector<std::wstring> Words(const std::wstring& s) {
  std::vector<std::wstring> out;
  std::wistringstream in(s);
  std::wstring w;
  while (in >> w) out.push_back(w);
  return out;
}

// A negative number means no command number, so the record gets no "command" field.
void JournalKeyin(const std::wstring& text, bool synchronized, const std::string& handledBy, long long number) {
  JournalRecord r("keyin");
  r.Text("text", Utf8(text)).Num("synchronized", synchronized ? 1 : 0).Text("handledBy", handledBy);
  if (number >= 0) r.Num("command", number);
  TheJournal().Add(std::move(r));
}

bool IsTaskLoaded(const std::wstring& name) {
  const std::wstring lower = LowerAscii(name);
  for (const auto& t : H().tasks)
    if (LowerAscii(t) == lower) return true;
  return false;
}

// Example: "tools/route" or "route.so" is loaded as a library, while "route" only becomes a task
// name.
bool LooksLikeLibrary(const std::wstring& s) {
  return s.find(L'/') != std::wstring::npos || (s.size() > 3 && s.compare(s.size() - 3, 3, L".so") == 0);
}

// A command that ran out of memory is stopped where it stood, at the boundary between the host and
// the application that runs it, so that the run ends with a message rather than an abort. What it
// left half-done is not kept: the work files it made are closed unsaved and removed, and its changes
// to the design are given up (the file stays as it was). No further command runs.
void StopOutOfMemory(const std::wstring& text, size_t workFilesBefore) {
  auto& files = H().workFiles;
  // Walks from the end so each erase shifts none of the entries still to visit; each entry is
  // erased from the list before its file is removed.
  for (size_t k = files.size(); k > workFilesBefore; --k) {
    const std::string path = Utf8(files[k - 1]->path);
    files.erase(files.begin() + static_cast<std::ptrdiff_t>(k - 1));
    std::remove(path.c_str());
  }
  hsaSystem_discardDesignChanges();
  // DispatchKeyin refuses every key-in while this flag is set.
  H().outOfMemory = true;
  hsaOutput_messageCenter(HSA_MSG_ERROR, L"Not enough memory: the command was stopped and its changes are not kept",
                          text.c_str(), 0);
}

// On failure the error is shown and the current design stays active.
bool OpenDesign(const std::wstring& path) {
  std::string error;
  auto f = TheDesignFormat().load(Utf8(path), error);
  if (!f) {
    hsaOutput_messageCenter(HSA_MSG_ERROR, L"Design file not opened", Wide(error).c_str(), 0);
    return false;
  }
  ActivateDesign(std::move(f));
  return true;
}

}  // namespace

namespace hsa::core {

namespace {
// Guards against a command that sends itself (synchronized) or re-queues itself for ever.
constexpr int kMaxKeyinNesting = 64;
constexpr long kMaxQueuedPerDrain = 10000;
int g_keyinNesting = 0;

// Decrements on every exit, including a thrown exception, so a failed key-in does not leave the
// depth raised.
struct Nesting {
  Nesting() { ++g_keyinNesting; }
  ~Nesting() { --g_keyinNesting; }
};
}  // namespace

// Returns false only on too deep nesting, the out-of-memory state, a failed "rd=" or a failed
// load; unknown text returns true.
bool DispatchKeyin(const std::wstring& raw, bool synchronized) {
  const std::wstring text = Trim(raw);
  if (text.empty()) return true;
  // Checked before Nesting is built, so a rejected key-in does not count toward the depth.
  if (g_keyinNesting >= kMaxKeyinNesting) {
    hsaOutput_messageCenter(HSA_MSG_ERROR, L"Key-ins nested too deeply", text.c_str(), 0);
    H().keyinFailed = true;
    return false;
  }
  Nesting nesting;
  if (H().outOfMemory) {
    hsaOutput_messageCenter(HSA_MSG_ERROR, L"Not run: an earlier command ran out of memory", text.c_str(), 0);
    H().keyinFailed = true;
    return false;
  }
  const std::wstring lower = LowerAscii(text);
  // Host words first.
  if (lower.rfind(L"rd=", 0) == 0) {
    JournalKeyin(text, synchronized, "host", -1);
    if (!OpenDesign(Trim(text.substr(3)))) {
      H().keyinFailed = true;
      return false;
    }
    return true;
  }
  const auto words = Words(text);
  if (words.size() >= 2 && LowerAscii(words[0]) == L"hsa" &&
      (LowerAscii(words[1]) == L"load" || LowerAscii(words[1]) == L"unload")) {
    JournalKeyin(text, synchronized, "host", -1);
    const bool load = LowerAscii(words[1]) == L"load";
    // The name is cut from the original text, so inner spaces survive: "hsa load my task" gives
    // "my task".
    const std::wstring name = words.size() > 2 ? Trim(text.substr(text.find(words[1]) + words[1].size())) : L"";
    if (name.empty()) {
      hsaOutput_messageCenter(HSA_MSG_ERROR, L"Missing task name", text.c_str(), 0);
      H().keyinFailed = true;
      return false;
    }
    if (load) {
      if (LooksLikeLibrary(name)) {
        std::string error;
        if (!LoadAppLibrary(Utf8(name), error)) {
          hsaOutput_messageCenter(HSA_MSG_ERROR, L"Application not loaded", Wide(error).c_str(), 0);
          H().keyinFailed = true;
          return false;
        }
      } else if (!IsTaskLoaded(name)) {
        H().tasks.push_back(name);
      }
    } else {
      // Every case-insensitive match is removed; unloading an unknown name is not an error.
      auto& t = H().tasks;
      t.erase(
          std::remove_if(t.begin(), t.end(), [&](const std::wstring& x) { return LowerAscii(x) == LowerAscii(name); }),
          t.end());
    }
    return true;
  }
  // Registered command tables: the longest matching word sequence.
  const KeyinWords* best = nullptr;
  for (const auto& entry : H().keyinTable) {
    if (entry.words.size() > words.size()) continue;
    bool match = true;
    for (size_t k = 0; k < entry.words.size() && match; ++k) match = LowerAscii(words[k]) == entry.words[k];
    if (match && (!best || entry.words.size() > best->words.size())) best = &entry;
  }
  if (best) {
    auto cmd = H().commands.find(best->number);
    // A matched entry without a handler falls through to the task check and then to "unknown".
    if (cmd != H().commands.end() && cmd->second.handler) {
      // The argument is the text after the matched words, trimmed; null when empty.
      size_t at = 0;
      // Skips blanks and steps over each matched word in the original text: "place  line  5"
      // leaves at just after "line", so args is "5".
      for (size_t k = 0; k < best->words.size(); ++k) {
        at = text.find_first_not_of(L" \t", at);
        at += words[k].size();
      }
      const std::wstring args = Trim(text.substr(at));
      JournalKeyin(text, synchronized, "command", static_cast<long long>(best->number));
      // Saved so an out-of-memory stop can remove only this command's work files and restore the
      // calling app.
      const size_t workFiles = H().workFiles.size();
      App* const caller = H().currentApp;
      // While the depth is above zero hsaInput_sendKeyin only queues; the queue drains after the
      // outermost command returns.
      ++H().commandDepth;
      try {
        WithApp(cmd->second.app, [&] { cmd->second.handler(args.empty() ? nullptr : args.c_str()); });
      } catch (const std::bad_alloc&) {
        H().currentApp = caller;
        // After this the key-in still reports true, but later key-ins are refused.
        StopOutOfMemory(text, workFiles);
      }
      --H().commandDepth;
      if (H().commandDepth == 0) DrainKeyinQueue();
      return true;
    }
  }
  if (!words.empty() && IsTaskLoaded(words[0])) {
    JournalKeyin(text, synchronized, "task", -1);
    return true;
  }
  JournalKeyin(text, synchronized, "unknown", -1);
  Corvane::CvConsole::WPrintf(L"Unknown command: %ls", text.c_str());
  // Only the outermost key-in sets the flag.
  if (g_keyinNesting == 1) H().keyinUnknown = true;
  return true;
}

void DrainKeyinQueue() {
  static bool draining = false;
  if (draining) return;  // the outer drain goes on with the queue: iteration, not recursion
  draining = true;
  // Resets the guard on every exit, including the overflow return.
  struct Done {
    ~Done() { draining = false; }
  } done;
  long ran = 0;
  while (H().commandDepth == 0 && !H().keyinQueue.empty()) {
    // Example: a command that queues itself on every run stops after 10000 runs and whatever
    // remains is discarded.
    if (++ran > kMaxQueuedPerDrain) {
      hsaOutput_messageCenter(HSA_MSG_ERROR, L"Key-in queue does not empty; the rest is dropped",
                              H().keyinQueue.front().c_str(), 0);
      H().keyinQueue.clear();
      H().keyinFailed = true;
      return;
    }
    // Copied and popped before dispatch, so the handler can push to the queue freely.
    std::wstring next = H().keyinQueue.front();
    H().keyinQueue.pop_front();
    DispatchKeyin(next, false);
  }
}

// The file must be non-null; its path is copied before the move empties it. The steps run in this
// order: release the old lock, replace the design, clear references, journal, define configuration
// variables (level defaults to user), add session tasks without duplicates, restore the located
// element, then call the callbacks.
void ActivateDesign(std::unique_ptr<DesignFile> file) {
  auto& h = H();
  const std::wstring path = file->path;
  ReleaseDesignLock();  // of the design this one replaces
  h.active = std::move(file);
  h.referencedFiles.clear();
  TheJournal().Add(JournalRecord("design").Text("action", "open").Text("path", Utf8(path)));
  for (const auto& c : h.active->configuration)
    hsaSystem_defineCfgVar(Wide(c["name"].get<std::string>()).c_str(), Wide(c["value"].get<std::string>()).c_str(),
                           c.value("level", HSA_CFG_LEVEL_USER));
  for (const auto& t : h.active->session.value("tasks", ojson::array()))
    if (t.is_string() && !IsTaskLoaded(Wide(t.get<std::string>()))) h.tasks.push_back(Wide(t.get<std::string>()));
  if (h.active->session.contains("locate")) {
    // The design's located element (as a script's @locate would set it).
    const ojson& l = h.active->session["locate"];
    PlxModelRef* model = hsaModelRef_getActive();
    const uint64_t att = l.value("attachmentId", uint64_t{0});
    // Zero keeps the active model; otherwise the matching attachment is sought, the last match
    // wins, and no match leaves model null.
    if (att) {
      HsaModelRefIterator* it = nullptr;
      PlxModelRef* found = nullptr;
      if (hsaModelRefIterator_create(&it, model, 2, -1) == HSA_SUCCESS) {
        while (PlxModelRef* m = hsaModelRefIterator_getNext(it))
          if (hsaModelRef_getAttachmentID(m) == att) found = m;
        hsaModelRefIterator_free(&it);
      }
      model = found;
    }
    Model* m = AsModel(model);
    // The located state changes only when the element is found; otherwise the earlier values
    // remain.
    if (ElementRefBase* e = m ? m->FindId(l.value("elementId", uint64_t{0})) : nullptr) {
      h.locatedModel = model;
      h.locatedPos = e->pos;
    }
  }
  // Iterates a copy, so a callback that registers another cannot disturb the loop.
  const auto callbacks = h.newDesignCallbacks;
  for (auto fn : callbacks) fn(path.c_str(), 1);
}

}  // namespace hsa::core

StatusInt hsaSystem_registerCommandNumbers(const HsaCommandNumber* table) {
  if (!table) return HSA_ERROR;
  // The table ends at an entry with a null handler and number 0; entries that have a number but no
  // handler are skipped. A repeated number replaces the earlier handler, which is bound to the app
  // current at registration.
  for (const HsaCommandNumber* e = table; e->handler || e->number; ++e)
    if (e->handler) H().commands[e->number] = {e->handler, H().currentApp};
  return HSA_SUCCESS;
}

StatusInt hsaParse_loadCommandTable(int tableId) {
  std::vector<std::pair<std::wstring, uint64_t>> entries;
  if (!LoadCommandTable(H().currentApp, tableId, entries)) return HSA_ERROR;
  // Phrases are lowercased and split into words; empty phrases are dropped. Entries are appended,
  // so duplicates accumulate.
  for (const auto& [words, number] : entries) {
    KeyinWords k;
    std::wistringstream in(LowerAscii(words));
    std::wstring w;
    while (in >> w) k.words.push_back(w);
    k.number = number;
    if (!k.words.empty()) H().keyinTable.push_back(std::move(k));
  }
  return HSA_SUCCESS;
}

StatusInt hsaInput_sendKeyin(const wchar_t* text, int, int, int) {
  if (!text) return HSA_ERROR;
  H().keyinQueue.emplace_back(text);
  if (H().commandDepth == 0) DrainKeyinQueue();
  return HSA_SUCCESS;
}

StatusInt hsaInput_sendSynchronizedKeyin(const wchar_t* text, int, int, int) {
  if (!text) return HSA_ERROR;
  // Runs at once even inside a running command, subject to the nesting limit.
  return DispatchKeyin(text, true) ? HSA_SUCCESS : HSA_ERROR;
}

StatusInt hsaSystem_getTaskStatistics(void*, const wchar_t* taskName) {
  if (!taskName) return HSA_ERROR;
  // Success only means the task name is loaded; the first argument is ignored.
  return IsTaskLoaded(taskName) ? HSA_SUCCESS : HSA_ERROR;
}

StatusInt hsaLocate_init() {
  H().locatedModel = nullptr;
  H().locatedPos = 0;
  return HSA_SUCCESS;
}

StatusInt hsaState_startModifyCommand(HsaStateFunc reset, HsaStateFunc accept, void*, void*, int, int, bool, int) {
  H().locateReset = reset;
  H().locateAccept = accept;
  H().locateApp = H().currentApp;
  TheJournal().Add(JournalRecord("locate").Text("action", "startModifyCommand"));
  return HSA_SUCCESS;
}

StatusInt hsaState_startDefaultCommand() {
  H().locateReset = nullptr;
  H().locateAccept = nullptr;
  H().locateApp = nullptr;
  TheJournal().Add(JournalRecord("locate").Text("action", "startDefaultCommand"));
  return HSA_SUCCESS;
}

PlxModelRef* hsaLocate_getModel() { return H().locatedModel; }
uint32_t hsaLocate_getFilePos() { return H().locatedPos; }

void* hsaSystem_setCurrHsaDesc(void* desc) {
  void* previous = H().currentDesc;
  H().currentDesc = desc;
  return previous;
}
void* hsaSystem_getCurrHsaDesc() { return H().currentDesc; }
void* hsaVNSystem_getVarnelHsaDesc() { return H().currentDesc; }

// Returns the most recently registered function, or null if none. A null or already registered
// function adds nothing, so passing null only queries.
HsaNewDesignFileFunc SystemCallback::SetNewDesignFileFunction(HsaNewDesignFileFunc function) {
  auto& v = H().newDesignCallbacks;
  HsaNewDesignFileFunc previous = v.empty() ? nullptr : v.back();
  if (function && std::find(v.begin(), v.end(), function) == v.end()) v.push_back(function);
  return previous;
}

bool hsaInput_isQuotableArgument(const wchar_t* text) {
  if (!text) return false;
  for (const wchar_t* p = text; *p; ++p) {
    const auto c = static_cast<unsigned long>(*p);
    // Rejects double quotes, C0 controls, DEL, C1 controls and the Unicode line and paragraph
    // separators; an empty string passes.
    if (c == L'"' || c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029) return false;
  }
  return true;
}

// Splits on spaces and tabs into at most max arguments. Double quotes group text, may start
// mid-word, and "" inside quotes yields one quote; an unclosed quote runs to the end. The last
// slot takes the trimmed rest: 'a "b c" d e' with max 3 gives a, b c and d e.
int CvStringUtilities::ParseArguments(const wchar_t* text, WString* args, int max) {
  if (!text || !args || max < 1) return 0;
  const std::wstring s(text);
  int count = 0;
  size_t i = 0;
  while (count < max) {
    while (i < s.size() && (s[i] == L' ' || s[i] == L'\t')) ++i;
    if (i >= s.size()) break;
    if (count == max - 1) {  // the last takes the rest
      std::wstring rest = Trim(s.substr(i));
      // One surrounding pair is stripped only when no other quote lies inside: '"x y"' becomes x
      // y, while '"a" "b"' stays as it is.
      if (rest.size() >= 2 && rest.front() == L'"' && rest.back() == L'"' && rest.find(L'"', 1) == rest.size() - 1)
        rest = rest.substr(1, rest.size() - 2);
      args[count++] = rest;
      break;
    }
    std::wstring word;
    bool quoted = false;
    while (i < s.size()) {
      const wchar_t c = s[i];
      if (quoted) {
        if (c == L'"') {
          if (i + 1 < s.size() && s[i + 1] == L'"') {
            word += L'"';
            i += 2;
            continue;
          }
          quoted = false;
          ++i;
          continue;
        }
        word += c;
        ++i;
      } else {
        if (c == L' ' || c == L'\t') break;
        if (c == L'"') {
          quoted = true;
          ++i;
          continue;
        }
        word += c;
        ++i;
      }
    }
    args[count++] = word;
  }
  return count;
}
