#pragma once
// Output: message centre, message boxes, completion bar, console, cursor, views.
#include <hsa/core/priority.h>
#include <hsa/core/status.h>
#include <cstdio>

inline constexpr int HSA_MSG_ERROR = 10;
inline constexpr int HSA_MSG_WARNING = 11;
inline constexpr int HSA_MSG_INFO = 12;
inline constexpr int HSA_MSG_ALERT = 17;

// Message-box ids with their default answers when no answer is queued.
inline constexpr int HSA_MSGBOX_OK = -97;            // default 1
inline constexpr int HSA_MSGBOX_INFORMATION = -112;  // default 1
inline constexpr int HSA_MSGBOX_YESNO = -121;        // default 7 (no); 6 = yes
inline constexpr int HSA_MSGBOX_RETRYSTOP = -13;     // default 4 (stop)
inline constexpr int HSA_COMPLETION_BAR_ID = -106;

struct HsaDialogBox;      // an open dialog (hsa/core/dialog.h)
struct HsaCompletionBar;  // the single completion bar

HSA_HOST_API void hsaOutput_messageCenter(int priority, const wchar_t* brief, const wchar_t* details,
                                          int alertType = 0);
HSA_HOST_API int hsaDialog_openMessageBox(int boxId, int iconCode, const wchar_t* text);

HSA_HOST_API HsaCompletionBar* hsaDialog_completionBarOpen(const wchar_t* text);
// Null text keeps the current text; percent is clamped to 0-100.
HSA_HOST_API void hsaDialog_completionBarUpdate(HsaCompletionBar* bar, const wchar_t* text, int percent);
// A stale or null bar is ignored.
HSA_HOST_API void hsaDialog_completionBarClose(HsaCompletionBar* bar);
// The host takes its pending events whenever it draws the bar, so other applications may act
// while a long command runs: a bar hook hears the text and percent of each open and update,
// after the bar shows them. A null or duplicate hook is ignored.
using HsaCompletionBarHook = void (*)(const wchar_t* text, int percent, void* userData);
HSA_HOST_API void hsaDialog_registerCompletionBarHook(HsaCompletionBarHook hook, void* userData);
HSA_HOST_API void hsaDialog_unregisterCompletionBarHook(HsaCompletionBarHook hook, void* userData);
// -106: the open bar's dialog; other ids: open dialogs.
HSA_HOST_API HsaDialogBox* hsaDialog_find(int dialogId);

HSA_HOST_API int hsaErrno();
HSA_HOST_API int hsaWindow_setSystemCursor(int cursor);  // answers the previous cursor
HSA_HOST_API bool hsaView_isVisible(int view);
HSA_HOST_API StatusInt hsaView_fit(int view, void* modelList);
HSA_HOST_API StatusInt hsaView_updateFitted(int view);

namespace hsa {

// The bar hook registered for as long as the object lives.
class CompletionBarHookRegistration {
 public:
  CompletionBarHookRegistration(HsaCompletionBarHook hook, void* userData) : m_hook(hook), m_userData(userData) {
    hsaDialog_registerCompletionBarHook(hook, userData);
  }
  ~CompletionBarHookRegistration() { hsaDialog_unregisterCompletionBarHook(m_hook, m_userData); }
  CompletionBarHookRegistration(const CompletionBarHookRegistration&) = delete;
  CompletionBarHookRegistration& operator=(const CompletionBarHookRegistration&) = delete;

 private:
  HsaCompletionBarHook m_hook;
  void* m_userData;
};

}  // namespace hsa

namespace Corvane {
// Host console; every print is journalled.
class HSA_HOST_API CvConsole {
 public:
  static void Printf(const char* format, ...);
  static void WPrintf(const wchar_t* format, ...);
  // To a file stream: the UTF-8 text is written there; stdout, stderr or null: the console.
  static void FWPrintf(FILE* stream, const wchar_t* format, ...);
};
}  // namespace Corvane
