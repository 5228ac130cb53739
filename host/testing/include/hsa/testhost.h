#pragma once
// In-process host session for tests (and the hsahost program): loads designs, starts
// applications, runs key-ins and scripts, drives dialogs and exposes the journal. The session
// is process-wide like the real host; fixtures call Reset().
#include <hsa/journal.h>

#include <cstdint>
#include <ctime>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hsa {

// Stands in for the user at the dialogs. Item types by name: Text, MultilineText, Label, Toggle,
// OptionButton, PushButton, ListBox, Tree, Scale, GroupBox. Each call answers false (reason in
// LastError) when the dialog is not open (the message is dropped and journalled) or the item
// or value is invalid.
class HSA_HOST_API DialogDriver {
 public:
  bool Set(int dialogId, const std::string& itemType, int itemId, const std::wstring& value);
  bool Push(int dialogId, const std::string& itemType, int itemId);
  bool Select(int dialogId, int listBoxId, const std::vector<int>& rows);
  bool Click(int dialogId, int treeId, int row, int column);
  bool Send(int dialogId, const std::string& itemType, int itemId, int message, int state = 0);
  bool Close(int dialogId);
  bool IsOpen(int dialogId) const;
  std::vector<int> OpenDialogs() const;
  // The item's value as shown: text, or toggle/option state, or scale value, as text.
  std::optional<std::wstring> Value(int dialogId, const std::string& itemType, int itemId) const;
  const std::string& LastError() const { return m_error; }

 private:
  std::string m_error;
};

using AppInit = bool (*)();
using AppMain = void (*)(int argc, wchar_t** argv);
using AppExit = void (*)();

}  // namespace hsa
namespace hsa::docstore {
class Store;
}
namespace hsa {

class HSA_HOST_API Session {
 public:
  static Session& Get();

  // Empties every registry, journal and model; unloads applications.
  void Reset();

  // Loads and activates a design (defines its configuration variables, calls the
  // new-design-file callbacks). On failure nothing changes and `error` holds
  // "file:line:column: path: what".
  bool LoadDesign(const std::string& path, std::string* error = nullptr);
  bool LoadDesignText(const std::string& text, const std::string& path = "", std::string* error = nullptr);
  // Saves the active design (to `path` when given: "save as").
  bool SaveDesign(const std::string& path = "", std::string* error = nullptr);
  bool DesignChanged() const;

  void DefineCfg(const std::wstring& name, const std::wstring& value, int level = 6);
  void UndefineCfg(const std::wstring& name);

  void QueueAnswers(std::initializer_list<int> answers);
  void QueueAnswer(int answer);
  // A path, or nullopt for a cancelled file dialog.
  void QueueFileChoice(std::optional<std::wstring> path);

  // dlopen, InitInstance, HsaMain.
  bool LoadApp(const std::string& path, std::string* error = nullptr);
  // An application linked into the test; resourceFile is its resource file ("" for none).
  void RegisterApp(const std::wstring& name, AppInit init, AppMain main, AppExit exit,
                   const std::wstring& resourceFile = L"");
  // ExitInstance of every application, in reverse order.
  void ExitApps();

  // Runs a key-in now; false when it failed. An unknown key-in (no command runs it) is journalled,
  // and is a failure only after SetUnknownKeyinsFail(true).
  bool RunKeyin(const std::wstring& text);
  // Whether the last key-in run by RunKeyin or a script line was unknown.
  bool LastKeyinUnknown() const;
  // A batch run: a key-in it was given that no command runs did not happen, and fails (until Reset).
  void SetUnknownKeyinsFail(bool fail);
  // Key-ins and @-directives, one a line ("#" comments); false with "line N: reason" on a
  // malformed directive or a failed key-in.
  bool RunScript(const std::string& text, std::string* error = nullptr);
  bool RunScriptFile(const std::string& path, std::string* error = nullptr);

  DialogDriver& Dialogs() { return m_dialogs; }
  // The record published under that variable name, or null.
  void* Published(const std::string& variableName) const;
  // The document store that managed-workspace calls answer from.
  docstore::Store& DocStore();

  std::vector<JournalEntry> Journal(std::string_view kind = {}) const;
  void SetEcho(bool echo);

  void SetClock(std::time_t now, std::uint64_t tickMs = 0);
  void SetRunningProcesses(std::vector<std::wstring> names);

 private:
  DialogDriver m_dialogs;
};

}  // namespace hsa
