/*
 * Implements the test host's Session and DialogDriver by forwarding to the core host state reached
 * through H(), to the journal, and to port functions for the clock and the running-process list.
 * DialogDriver calls clear m_error, turn an item type name into its numeric type, and hand m_error
 * to the core driver so that it can store the reason for a false result. Session is a
 * function-local static; loading parses or reads a design, activates it, then drains the key-in
 * queue. Saving puts the previous path back on every failure path, and key-in runs clear the
 * failure flags before dispatch and read them afterwards.
 */
#include <hsa/testhost.h>

#include <hsa/core/cfg.h>
#include <hsa/docstore/docstore.h>
#include <hsa/port/system.h>

#include <hsa/core/internal/apps.h>
#include <hsa/core/internal/dialogs.h>
#include <hsa/core/internal/fileio.h>
#include <hsa/core/internal/script.h>
#include <hsa/core/internal/state.h>
#include <hsa/design/design.h>

namespace hsa {

using namespace core;

bool DialogDriver::Set(int dialogId, const std::string& itemType, int itemId, const std::wstring& value) {
  m_error.clear();
  const int t = ItemTypeFromName(itemType);
  // ItemTypeFromName returns 0 for an unknown name; the comma expression stores the reason and
  // returns false without calling the driver.
  if (!t) return m_error = "unknown item type " + itemType, false;
  return DriveSet(dialogId, t, itemId, value, m_error);
}

bool DialogDriver::Push(int dialogId, const std::string& itemType, int itemId) {
  m_error.clear();
  const int t = ItemTypeFromName(itemType);
  if (!t) return m_error = "unknown item type " + itemType, false;
  return DrivePush(dialogId, t, itemId, m_error);
}

bool DialogDriver::Select(int dialogId, int listBoxId, const std::vector<int>& rows) {
  m_error.clear();
  return DriveSelect(dialogId, listBoxId, rows, m_error);
}

bool DialogDriver::Click(int dialogId, int treeId, int row, int column) {
  m_error.clear();
  return DriveClick(dialogId, treeId, row, column, m_error);
}

bool DialogDriver::Send(int dialogId, const std::string& itemType, int itemId, int message, int state) {
  m_error.clear();
  // An empty item type passes 0 to DriveSend instead of being refused; only a non-empty name that
  // is not known is refused.
  const int t = itemType.empty() ? 0 : ItemTypeFromName(itemType);
  if (!itemType.empty() && !t) return m_error = "unknown item type " + itemType, false;
  return DriveSend(dialogId, t, itemId, message, state, m_error);
}

bool DialogDriver::Close(int dialogId) {
  m_error.clear();
  return DriveClose(dialogId, m_error);
}

bool DialogDriver::IsOpen(int dialogId) const { return FindOpenDialog(dialogId) != nullptr; }
std::vector<int> DialogDriver::OpenDialogs() const { return OpenDialogIds(); }

// Leaves LastError untouched and passes an unknown item type on as 0, answering nullopt whenever
// ItemValue finds no value.
std::optional<std::wstring> DialogDriver::Value(int dialogId, const std::string& itemType, int itemId) const {
  std::wstring v;
  if (!ItemValue(dialogId, ItemTypeFromName(itemType), itemId, v)) return std::nullopt;
  return v;
}

Session& Session::Get() {
  // Built on first use; C++11 makes that initialisation thread-safe, and every caller shares this
  // one object.
  static Session s;
  return s;
}

// Besides the host state, this undoes SetClock and SetRunningProcesses, so a faked clock or
// process list does not outlast the test.
void Session::Reset() {
  ResetHost();
  pw::ResetClock();
  pw::ClearRunningProcesses();
}

bool Session::LoadDesign(const std::string& path, std::string* error) {
  std::string e;
  auto f = LoadDesignFile(path, e);
  // On failure nothing is activated, and `error` is written only when the caller passed one.
  if (!f) {
    if (error) *error = e;
    return false;
  }
  ActivateDesign(std::move(f));
  // Key-ins already queued by then run before the load returns, with the new design active.
  DrainKeyinQueue();
  return true;
}

bool Session::LoadDesignText(const std::string& text, const std::string& path, std::string* error) {
  std::string e;
  auto f = ParseDesign(text, path, e);
  if (!f) {
    if (error) *error = e;
    return false;
  }
  ActivateDesign(std::move(f));
  DrainKeyinQueue();
  return true;
}

bool Session::SaveDesign(const std::string& path, std::string* error) {
  auto& a = H().active;
  if (!a) {
    if (error) *error = "no design is open";
    return false;
  }
  // Kept so that every refusal or failed write below can put the design's path back.
  const std::wstring previous = a->path;
  if (!path.empty()) a->path = Wide(AbsolutePath(path));
  // Checked after the path is changed so the refusal can name the target path, then the previous
  // path is restored before returning.
  if (a->changesDiscarded) {
    a->path = previous;
    if (error) *error = Utf8(a->path) + ": a command gave up its changes, which could not be kept; it is not saved";
    return false;
  }
  // The design's own file is saved under its lock; a copy elsewhere needs none.
  std::wstring refusal;
  // Save-as to a path that resolves to the current one still takes the lock, because only path
  // equality decides.
  if (a->path == previous && !LockDesign(*a, &refusal)) {
    if (error) *error = Utf8(refusal);
    return false;
  }
  std::string e;
  if (!SaveDesignFile(*a, e)) {
    a->path = previous;
    if (error) *error = e;
    return false;
  }
  // The moniker is rebuilt only after a successful write, so it follows a save-as to the new path.
  a->moniker = std::make_unique<PlxBaseMoniker>(a->path);
  TheJournal().Add(JournalRecord("design").Text("action", "save").Text("path", Utf8(a->path)));
  return true;
}

// A design with discarded changes is not reported as changed even when it is dirty.
bool Session::DesignChanged() const { return H().active && H().active->dirty && !H().active->changesDiscarded; }

void Session::DefineCfg(const std::wstring& name, const std::wstring& value, int level) {
  hsaSystem_defineCfgVar(name.c_str(), value.c_str(), level);
}

void Session::UndefineCfg(const std::wstring& name) { hsaSystem_undefineCfgVar(name.c_str()); }

void Session::QueueAnswers(std::initializer_list<int> answers) {
  for (int a : answers) H().answers.push_back(a);
}
void Session::QueueAnswer(int answer) { H().answers.push_back(answer); }
void Session::QueueFileChoice(std::optional<std::wstring> path) { H().fileChoices.push_back(std::move(path)); }

bool Session::LoadApp(const std::string& path, std::string* error) {
  std::string e;
  if (!LoadAppLibrary(path, e)) {
    if (error) *error = e;
    return false;
  }
  return true;
}

void Session::RegisterApp(const std::wstring& name, AppInit init, AppMain main, AppExit exit,
                          const std::wstring& resourceFile) {
  RegisterLinkedApp(name, init, main, exit, resourceFile);
}

void Session::ExitApps() { UnloadApps(); }

bool Session::RunKeyin(const std::wstring& text) {
  // Both flags are cleared so the result reflects only this key-in; an unknown key-in counts as a
  // failure only after SetUnknownKeyinsFail(true).
  H().keyinFailed = false;
  H().keyinUnknown = false;
  DispatchKeyin(text, false);
  return !H().keyinFailed && !(H().keyinUnknown && H().unknownKeyinsFail);
}

bool Session::LastKeyinUnknown() const { return H().keyinUnknown; }
void Session::SetUnknownKeyinsFail(bool fail) { H().unknownKeyinsFail = fail; }

bool Session::RunScript(const std::string& text, std::string* error) {
  std::string e;
  if (!RunScriptText(text, e)) {
    if (error) *error = e;
    return false;
  }
  return true;
}

bool Session::RunScriptFile(const std::string& path, std::string* error) {
  std::string text, e;
  if (!ReadFileBytes(path, text, &e, 64ull << 20)) {
    if (error) *error = e;
    return false;
  }
  // Script errors get the file path as a prefix, while read errors are passed on as ReadFileBytes
  // wrote them.
  if (!RunScriptText(text, e)) {
    if (error) *error = path + ": " + e;
    return false;
  }
  return true;
}

void* Session::Published(const std::string& variableName) const { return PublishedRecord(variableName); }
docstore::Store& Session::DocStore() { return docstore::TheStore(); }

std::vector<JournalEntry> Session::Journal(std::string_view kind) const {
  // An empty kind returns every journal entry rather than filtering on an empty name.
  if (kind.empty()) return TheJournal().Entries();
  return TheJournal().OfKind(kind);
}

void Session::SetEcho(bool echo) { TheJournal().SetEcho(echo); }

void Session::SetClock(std::time_t now, std::uint64_t tickMs) { pw::SetClock(now, tickMs); }

void Session::SetRunningProcesses(std::vector<std::wstring> names) { pw::SetRunningProcesses(std::move(names)); }

}  // namespace hsa
