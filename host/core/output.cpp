#include <hsa/core/output.h>

#include <hsa/port/crt.h>
#include <hsa/port/format.h>
#include <hsa/port/text.h>

#include <algorithm>
#include <cstdint>
#include <cstdarg>
#include <string>
#include <string_view>

#include <hsa/core/internal/dialogs.h>
#include <hsa/core/internal/hooklist.h>
#include <hsa/core/internal/state.h>

using hsa::JournalRecord;
using hsa::TheJournal;
using hsa::core::H;

void hsaOutput_messageCenter(int priority, const wchar_t* brief, const wchar_t* details, int alertType) {
  TheJournal().Add(JournalRecord("messageCentre")
                       .Num("priority", priority)
                       .Text("brief", brief)
                       .Text("details", details)
                       .Num("alertType", alertType));
  // A command (or a dialog action of a script) tells the user of its failure here; the host takes
  // that as the failure of its key-in (or script line).
  if ((H().commandDepth > 0 || H().directiveRunning) && (priority == HSA_MSG_ERROR || priority == HSA_MSG_ALERT))
    H().keyinFailed = true;
}

static int DefaultAnswer(int boxId) {
  switch (boxId) {
    case HSA_MSGBOX_YESNO:
      return 7;
    case HSA_MSGBOX_RETRYSTOP:
      return 4;
    default:
      return 1;
  }
}

namespace hsa::core {
int AnswerBox(const char* source, int boxId, int iconCode, const wchar_t* text, int defaultAnswer) {
  int answer = defaultAnswer;
  bool scripted = false;
  if (!H().answers.empty()) {
    answer = H().answers.front();
    H().answers.pop_front();
    scripted = true;
  }
  TheJournal().Add(JournalRecord("messageBox")
                       .Num("boxId", boxId)
                       .Num("icon", iconCode)
                       .Text("text", text)
                       .Num("answer", answer)
                       .Text("source", scripted ? "scripted" : "default")
                       .Text("call", source));
  return answer;
}
}  // namespace hsa::core

int hsaDialog_openMessageBox(int boxId, int iconCode, const wchar_t* text) {
  return hsa::core::AnswerBox("openMessageBox", boxId, iconCode, text, DefaultAnswer(boxId));
}

struct HsaCompletionBar {
  std::wstring text;
  int percent = 0;
  HsaDialogBox* dialog = nullptr;
  bool updated = false;  // an update is in the journal: the bar shows what it says
};

namespace {
// The open bar. Its handle is a serial number, never an address, so a stale handle can never
// match a later bar.
HsaCompletionBar* g_bar = nullptr;
HsaCompletionBar* g_barHandle = nullptr;
uintptr_t g_barSerial = 0;

void JournalBar(const char* action, const HsaCompletionBar& bar) {
  TheJournal().Add(
      JournalRecord("completionBar").Text("action", action).Text("text", bar.text.c_str()).Num("percent", bar.percent));
}

struct BarHook {
  HsaCompletionBarHook hook;
  void* userData;
  bool operator==(const BarHook&) const = default;
};
hsa::core::HookList<BarHook>& BarHooks() {
  static hsa::core::HookList<BarHook> hooks;
  return hooks;
}

// A hook may open, update or close the bar: it hears the text and percent as they were.
void CallBarHooks(const HsaCompletionBar& bar) {
  if (BarHooks().Empty()) return;
  const std::wstring text = bar.text;
  const int percent = bar.percent;
  BarHooks().ForEach([&](const BarHook& h) { h.hook(text.c_str(), percent, h.userData); });
}
}  // namespace

void hsaDialog_registerCompletionBarHook(HsaCompletionBarHook hook, void* userData) {
  BarHooks().Add(BarHook{hook, userData});
}

void hsaDialog_unregisterCompletionBarHook(HsaCompletionBarHook hook, void* userData) {
  BarHooks().Remove(BarHook{hook, userData});
}

namespace hsa::core {
void CloseCompletionBar() {
  if (!g_bar) return;
  JournalBar("close", *g_bar);
  DestroyBarDialog(g_bar->dialog);
  delete g_bar;
  g_bar = nullptr;
  g_barHandle = nullptr;
}
}  // namespace hsa::core

HsaCompletionBar* hsaDialog_completionBarOpen(const wchar_t* text) {
  hsa::core::CloseCompletionBar();
  g_bar = new HsaCompletionBar;
  g_bar->text = text ? text : L"";
  g_bar->dialog = hsa::core::CreateBarDialog(HSA_COMPLETION_BAR_ID, g_bar->text);
  JournalBar("open", *g_bar);
  g_barHandle = reinterpret_cast<HsaCompletionBar*>(++g_barSerial << 4);
  HsaCompletionBar* const handle = g_barHandle;
  CallBarHooks(*g_bar);
  return handle;
}

void hsaDialog_completionBarUpdate(HsaCompletionBar* bar, const wchar_t* text, int percent) {
  if (!bar || bar != g_barHandle || !g_bar) return;
  const int clamped = std::clamp(percent, 0, 100);
  // An update that shows what the last one showed draws nothing new: not journalled again (a
  // walk updates per element, and the journal kept every one of them). The hooks hear it all.
  // The text is measured once and kept as it is when unchanged.
  const std::wstring_view shown = text ? std::wstring_view(text) : std::wstring_view();
  const bool sameText = !text || g_bar->text == shown;
  const bool same = g_bar->updated && clamped == g_bar->percent && sameText;
  if (!sameText) g_bar->text.assign(shown);
  g_bar->percent = clamped;
  if (!same) JournalBar("update", *g_bar);
  g_bar->updated = true;
  CallBarHooks(*g_bar);
}

void hsaDialog_completionBarClose(HsaCompletionBar* bar) {
  if (!bar || bar != g_barHandle) return;
  hsa::core::CloseCompletionBar();
}

HsaDialogBox* hsaDialog_find(int dialogId) {
  if (dialogId == HSA_COMPLETION_BAR_ID) return g_bar ? g_bar->dialog : nullptr;
  return hsa::core::FindOpenDialog(dialogId);
}

int hsaErrno() { return H().lastError; }

int hsaWindow_setSystemCursor(int cursor) {
  const int previous = H().cursor;
  H().cursor = cursor;
  TheJournal().Add(JournalRecord("cursor").Num("cursor", cursor).Num("previous", previous));
  return previous;
}

bool hsaView_isVisible(int view) { return view == 0 || view == 1; }

StatusInt hsaView_fit(int view, void*) {
  if (view < 0 || view > 7) return HSA_ERROR;
  TheJournal().Add(JournalRecord("view").Text("action", "fit").Num("view", view));
  return HSA_SUCCESS;
}

StatusInt hsaView_updateFitted(int view) {
  if (view < 0 || view > 7) return HSA_ERROR;
  TheJournal().Add(JournalRecord("view").Text("action", "updateFitted").Num("view", view));
  return HSA_SUCCESS;
}

namespace Corvane {

static void Console(const std::string& utf8, const char* stream) {
  TheJournal().Add(JournalRecord("console").Text("text", utf8).Text("stream", stream));
}

void CvConsole::Printf(const char* format, ...) {
  if (!format) return;
  va_list ap;
  va_start(ap, format);
  std::string text = pw::VFormatA(format, ap);
  va_end(ap);
  Console(text, "stdout");
}

void CvConsole::WPrintf(const wchar_t* format, ...) {
  if (!format) return;
  va_list ap;
  va_start(ap, format);
  std::wstring text = pw::VFormatW(format, ap);
  va_end(ap);
  Console(pw::ToUtf8(text), "stdout");
}

void CvConsole::FWPrintf(FILE* stream, const wchar_t* format, ...) {
  if (!format) return;
  va_list ap;
  va_start(ap, format);
  std::wstring text = pw::VFormatW(format, ap);
  va_end(ap);
  if (stream && stream != stdout && stream != stderr) {
    pw::Fputws(text.c_str(), stream);  // a file (e.g. a state file): UTF-8 text
    return;
  }
  Console(pw::ToUtf8(text), stream == stderr ? "stderr" : "stdout");
}

}  // namespace Corvane
