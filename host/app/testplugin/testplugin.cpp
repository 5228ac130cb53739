// A small application library for the host's own tests: commands, a message box, a dialog with
// hooks and a published record. Every hook message it receives is printed to the console, so
// the journal shows the order.
#include <hsa/core/cfg.h>
#include <hsa/core/dialog.h>
#include <hsa/core/input.h>
#include <hsa/core/output.h>
#include <hsa/core/resource.h>
#include <hsa/port/app.h>
#include <hsa/port/crt.h>

#include <cstdint>
#include <cstring>
#include <cwchar>

namespace {

// Published record, laid out as the resource file's type "TestPrefs" says.
struct TestPrefs {
  int32_t count;      // 0
  char16_t name[32];  // 4
  uint8_t flag;       // 68
  uint8_t pad[3];
  double scale;  // 72
};
static_assert(offsetof(TestPrefs, name) == 4 && offsetof(TestPrefs, flag) == 68 && offsetof(TestPrefs, scale) == 72);

TestPrefs g_prefs{};
HsaCompletionBar* g_bar = nullptr;

void Hello(const wchar_t* args) {
  Corvane::CvConsole::WPrintf(L"hello %ls", args ? args : L"(none)");
  hsaOutput_messageCenter(HSA_MSG_INFO, L"Hello", args ? args : L"", 0);
}

void Ask(const wchar_t*) {
  const int answer = hsaDialog_openMessageBox(HSA_MSGBOX_YESNO, 2, L"Proceed?");
  Corvane::CvConsole::WPrintf(L"answer %d", answer);
}

void OpenDialog(const wchar_t*) {
  if (!hsaDialog_open(100)) Corvane::CvConsole::WPrintf(L"dialog not opened");
}

void Progress(const wchar_t*) {
  g_bar = hsaDialog_completionBarOpen(L"Working");
  for (int p = 0; p <= 100; p += 50) hsaDialog_completionBarUpdate(g_bar, nullptr, p);
  hsaDialog_completionBarClose(g_bar);
}

void Chain(const wchar_t* args) {
  // Queued: runs after this command returns.
  hsaInput_sendKeyin(args ? args : L"testplugin hello queued");
  Corvane::CvConsole::WPrintf(L"chain done");
}

void ShowCfg(const wchar_t* args) {
  wchar_t value[1024];
  if (!args || hsaSystem_getCfgVar(value, args) != HSA_SUCCESS)
    Corvane::CvConsole::WPrintf(L"cfg %ls undefined", args ? args : L"");
  else
    Corvane::CvConsole::WPrintf(L"cfg %ls = [%ls]", args, value);
}

// A message-centre entry at the priority given (an error fails the key-in).
void Report(const wchar_t* args) { hsaOutput_messageCenter(_wtoi(args ? args : L"0"), L"Reported", L"", 0); }

void Hook(DialogHookMessage* m) {
  Corvane::CvConsole::WPrintf(L"hook dialog %d item %d message %d state %d", m->dialogId, m->itemId, m->messageType,
                              m->state);
  if (m->messageType == HSA_DMSG_ITEM_BUTTON && m->itemId == 2) hsaDialog_closeCommandQueue(m->dialog);  // OK button
  if (m->messageType == HSA_DMSG_SCALE_VALUETEXT) hsaScaleItem_setValueText(m, L"scaled");
  m->handled = true;
}

const HsaCommandNumber kCommands[] = {{Hello, 1001}, {Ask, 1002},     {OpenDialog, 1003}, {Progress, 1004},
                                      {Chain, 1005}, {ShowCfg, 1006}, {Report, 1007},     {nullptr, 0}};
const HsaDialogHookInfo kHooks[] = {{1, Hook}, {2, Hook}};

class TestPluginApp : public CWinApp {
 public:
  TestPluginApp() : CWinApp(L"TestPlugin") {}
  BOOL InitInstance() override {
    Corvane::CvConsole::WPrintf(L"testplugin InitInstance");
    return TRUE;
  }
  int ExitInstance() override {
    Corvane::CvConsole::WPrintf(L"testplugin ExitInstance");
    wchar_t mode[16] = L"";
    hsaSystem_getCfgVar(mode, L"TESTPLUGIN_STARTUP", 16);
    if (std::wcscmp(mode, L"exit-error") == 0) hsaOutput_messageCenter(HSA_MSG_ERROR, L"testplugin exit error", L"", 0);
    return 0;
  }
};
TestPluginApp g_app;

}  // namespace

extern "C" __attribute__((visibility("default"))) void HsaMain(int, wchar_t**) {
  RscFileHandle rsc = nullptr;
  if (hsaResource_openFile(&rsc, nullptr, HSA_RSC_READ) != HSA_SUCCESS) {
    hsaOutput_messageCenter(HSA_MSG_ERROR, L"testplugin: no resource file", L"", 0);
    return;
  }
  wchar_t text[1024];
  if (hsaResource_loadFromStringList(text, rsc, 1, 1) == HSA_SUCCESS)
    hsaOutput_messageCenter(HSA_MSG_INFO, text, L"", 0);
  hsaResource_closeFile(rsc);
  // A start-up that fails as applications do: TESTPLUGIN_STARTUP "box" refuses to start with a
  // message box, "error" starts after an error in the message centre ("exit-error" shows one when
  // it exits).
  wchar_t startup[16] = L"";
  hsaSystem_getCfgVar(startup, L"TESTPLUGIN_STARTUP", 16);
  if (std::wcscmp(startup, L"box") == 0) {
    hsaDialog_openMessageBox(HSA_MSGBOX_OK, 4, L"testplugin refuses to start");
    return;
  }
  if (std::wcscmp(startup, L"error") == 0) hsaOutput_messageCenter(HSA_MSG_ERROR, L"testplugin start-up error", L"", 0);
  hsaSystem_registerCommandNumbers(kCommands);
  hsaParse_loadCommandTable(0);
  hsaDialog_hookPublish(2, kHooks);
  std::memcpy(g_prefs.name, u"initial", sizeof(u"initial"));
  g_prefs.count = 3;
  g_prefs.scale = 1.5;
  hsaDialog_publishComplexVariable(hsaCExpression_initializeSet(4, 0, 1), "TestPrefs", "testprefs", &g_prefs);
}
