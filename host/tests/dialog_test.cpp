/*
 * Drives the host's dialogs through an application that publishes one hook function and the Prefs
 * record, then checks what the hook saw and what landed in the record. Globals carry state between
 * the application's entry, the hook and each test: Hook appends one event per message to g_events,
 * while g_closeOnPush and g_reportOnPush change what a pushed button does. SetUp resets all of
 * them before each test, because they outlive it. Tests that need the dialog call StartApp first,
 * which leaves the opened dialog in g_db; the tree and file-dialog tests need no application.
 */
#include <hsa/core/dialog.h>
#include <hsa/core/list.h>
#include <hsa/core/output.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "helpers.h"

namespace {
using hostest::HostTest;

// Mirrors the Prefs type in kResources byte for byte: count at 0, eight UTF-16 units from 4 to 20,
// flag at 20, three padding bytes, then scale at 24, 32 bytes in all.
struct Prefs {
  int32_t count;
  char16_t name[8];
  uint8_t flag;
  uint8_t pad[3];
  double scale;
};

Prefs g_prefs;
std::vector<std::string> g_events;
bool g_closeOnPush = false;
int g_reportOnPush = 0;  // a priority the pushed button shows in the message centre, 0 none

// Records each message as item:type, adding /state only when the state is nonzero; a push of item
// 3, for example, gives 3:54/1.
void Hook(DialogHookMessage* m) {
  std::string event = std::to_string(m->itemId) + ":" + std::to_string(m->messageType);
  if (m->state) event.append("/").append(std::to_string(m->state));
  g_events.push_back(event);
  if (m->messageType == HSA_DMSG_ITEM_BUTTON && g_closeOnPush) {
    hsaDialog_closeCommandQueue(m->dialog);
    g_events.push_back("close requested");  // the dialog goes only after this hook returns
  }
  if (m->messageType == HSA_DMSG_ITEM_BUTTON && g_reportOnPush)
    hsaOutput_messageCenter(g_reportOnPush, L"pushed", L"", 0);
  // Answers the scale's request for its value text with 1.5 m, whatever value the scale holds.
  if (m->messageType == HSA_DMSG_SCALE_VALUETEXT) hsaScaleItem_setValueText(m, L"1.5 m");
  // Every message is marked handled, whatever its type.
  m->handled = true;
}

// Dialog 7's own hook is 1 and items 1 to 5 use hook 2. Label 6 and Text 8 name no hook, so no
// event ever carries their ids, though Text 8 still shows count, for example 4 as L"4".
const char* kResources = R"({
  "dialogs": [{"id": 7, "title": "Settings", "hook": 1, "items": [
    {"type": "Text", "id": 1, "access": "prefs.name", "hook": 2},
    {"type": "Toggle", "id": 2, "access": "prefs.flag", "hook": 2},
    {"type": "PushButton", "id": 3, "label": "OK", "hook": 2},
    {"type": "Scale", "id": 4, "access": "prefs.scale", "hook": 2},
    {"type": "ListBox", "id": 5, "hook": 2},
    {"type": "Label", "id": 6, "label": "plain"},
    {"type": "Text", "id": 8, "access": "prefs.count"}
  ]}],
  "types": {"Prefs": {"size": 32, "fields": [
    {"name": "count", "type": "int32", "offset": 0},
    {"name": "name", "type": "utf16[8]", "offset": 4},
    {"name": "flag", "type": "byte", "offset": 20},
    {"name": "scale", "type": "double", "offset": 24},
    {"name": "outside", "type": "double", "offset": 30}
  ]}}
})";

HsaDialogBox* g_db = nullptr;

class DialogTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    static_assert(offsetof(Prefs, flag) == 20 && offsetof(Prefs, scale) == 24);
    // Every test starts from the same record: name abc, count 4, and everything else zero, padding
    // included.
    std::memset(&g_prefs, 0, sizeof g_prefs);
    std::memcpy(g_prefs.name, u"abc", sizeof(u"abc"));
    g_prefs.count = 4;
    g_events.clear();
    g_closeOnPush = false;
    g_reportOnPush = 0;
    g_db = nullptr;
    dir.Write("app.rsc", kResources);
  }
  // An application that publishes its hooks and record, then opens dialog 7 (hooks and
  // resources belong to the application that publishes them).
  void StartApp() {
    const std::string rsc = dir.File("app.rsc");
    // The lambda captures nothing, so the dialog it opens reaches the test only through g_db.
    S().RegisterApp(
        L"dlgapp", nullptr,
        [](int, wchar_t**) {
          static const HsaDialogHookInfo hooks[] = {{1, Hook}, {2, Hook}};
          hsaDialog_hookPublish(2, hooks);
          EXPECT_EQ(hsaDialog_publishComplexVariable(hsaCExpression_initializeSet(4, 0, 1), "Prefs", "prefs", &g_prefs),
                    HSA_SUCCESS);
          // A type that the resources do not declare is refused with HSA_ERROR.
          EXPECT_EQ(hsaDialog_publishComplexVariable(nullptr, "NoSuchType", "x", &g_prefs), HSA_ERROR);
          g_db = hsaDialog_open(7);
        },
        nullptr, std::wstring(rsc.begin(), rsc.end()));
  }
};

TEST_F(DialogTest, HooksGetCreateInitButtonActivateDestroyInOrder) {
  StartApp();
  HsaDialogBox* db = g_db;
  ASSERT_NE(db, nullptr);
  // Opening sends one message to each hooked item in id order, then one to the dialog itself as
  // item 0; items 6 and 8 are absent.
  EXPECT_EQ(g_events, (std::vector<std::string>{"1:50", "2:50", "3:50", "4:50", "5:50", "0:1"}));
  g_events.clear();
  ASSERT_TRUE(S().Dialogs().Push(7, "PushButton", 3));
  EXPECT_EQ(g_events, (std::vector<std::string>{"3:54/1", "3:70"}));
  g_events.clear();
  g_closeOnPush = true;
  ASSERT_TRUE(S().Dialogs().Push(7, "PushButton", 3));
  // The destroy messages to items 1 to 5 arrive only after close requested, and once they have
  // gone the dialog is no longer open.
  EXPECT_EQ(g_events, (std::vector<std::string>{"3:54/1", "close requested", "1:51", "2:51", "3:51", "4:51", "5:51"}));
  EXPECT_FALSE(S().Dialogs().IsOpen(7));
  // Messages to a closed dialog are dropped and journalled.
  EXPECT_FALSE(S().Dialogs().Set(7, "Text", 1, L"late"));
  EXPECT_EQ(S().Journal("dialog").back().Get("action"), "dropped");
}

TEST_F(DialogTest, TreeRowsKeepTheirTextsAndIcons) {
  HsaTreeModel* tree = hsaTreeModel_create(2);
  const wchar_t* first[] = {L"a", L"b"};
  const wchar_t* second[] = {L"c", nullptr};
  // Rows are numbered depth-first: 0 is a/b, 1 its child c, and 2 the second top-level c. That
  // makes three rows, so index 3 is outside.
  HsaTreeNode* parent = hsaTreeModel_appendChild(tree, nullptr, first, HsaIconSpec{1, 2});
  hsaTreeModel_appendChild(tree, nullptr, second, HsaIconSpec{1, 3});
  hsaTreeModel_appendChild(tree, parent, second, HsaIconSpec{1, 4});
  // Visible rows are depth-first: the child comes before the second top-level row.
  EXPECT_STREQ(hsaTreeModel_getCell(tree, 1, 0), L"c");
  // A null text in a row reads back as an empty string.
  EXPECT_STREQ(hsaTreeModel_getCell(tree, 2, 1), L"");
  HsaIconSpec icon{};
  ASSERT_EQ(hsaTreeModel_getIcon(tree, 1, &icon), HSA_SUCCESS);
  EXPECT_EQ(icon.id, 4);
  ASSERT_EQ(hsaTreeModel_setIcon(tree, 2, HsaIconSpec{1, 9}), HSA_SUCCESS);
  ASSERT_EQ(hsaTreeModel_getIcon(tree, 2, &icon), HSA_SUCCESS);
  EXPECT_EQ(icon.id, 9);
  EXPECT_EQ(hsaTreeModel_getIcon(tree, 3, &icon), HSA_ERROR);
  EXPECT_EQ(hsaTreeModel_setIcon(tree, -1, icon), HSA_ERROR);
  EXPECT_EQ(hsaTreeModel_getIcon(nullptr, 0, &icon), HSA_ERROR);
  hsaTreeModel_destroy(tree);
}

TEST_F(DialogTest, ItemsEditTheirFieldsInPlace) {
  StartApp();
  HsaDialogBox* db = g_db;
  ASSERT_NE(db, nullptr);
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(S().Published("prefs"), &g_prefs);
  EXPECT_EQ(*S().Dialogs().Value(7, "Text", 1), L"abc");  // synchronised from the record
  EXPECT_EQ(*S().Dialogs().Value(7, "Text", 8), L"4");
  g_events.clear();
  ASSERT_TRUE(S().Dialogs().Set(7, "Text", 1, L"\u00e9t\U0001F600"));
  // The emoji takes a surrogate pair, so its four units plus the terminator fit in eight.
  EXPECT_EQ(std::u16string(g_prefs.name), u"\u00e9t\U0001F600");  // UTF-16 in place
  EXPECT_EQ(g_events, (std::vector<std::string>{"1:61"}));
  ASSERT_TRUE(S().Dialogs().Set(7, "Text", 1, L"0123456789"));  // 8 units: truncated, terminated
  // Of 0123456789 only the first seven units are kept; the eighth unit holds the terminator.
  EXPECT_EQ(std::u16string(g_prefs.name), u"0123456");
  ASSERT_TRUE(S().Dialogs().Set(7, "Toggle", 2, L"1"));
  EXPECT_EQ(g_prefs.flag, 1);
  EXPECT_FALSE(S().Dialogs().Set(7, "Toggle", 2, L"300"));  // does not fit a byte
  g_events.clear();
  ASSERT_TRUE(S().Dialogs().Set(7, "Scale", 4, L"2.25"));
  EXPECT_DOUBLE_EQ(g_prefs.scale, 2.25);
  EXPECT_EQ(g_events, (std::vector<std::string>{"4:71", "4:1935895653"}));  // state change, then value text
  EXPECT_EQ(g_prefs.count, 4);                                              // neighbours untouched

  StringList* rows = hsaStringList_create(0);
  hsaStringList_insertMember(rows, L"a", -1);
  hsaStringList_insertMember(rows, L"b", -1);
  HsaDialogItem* list = hsaDialog_getItemByTypeAndId(db, HSA_ITEM_LISTBOX, 5);
  ASSERT_NE(list, nullptr);
  // A Text item takes no string list and answers 1, while the list box answers 0.
  EXPECT_EQ(hsaListBox_setStringList(hsaDialog_getItemByTypeAndId(db, HSA_ITEM_TEXT, 1), rows), 1);
  EXPECT_EQ(hsaListBox_setStringList(list, rows), 0);
  ASSERT_TRUE(S().Dialogs().Select(7, 5, {1}));
  int sel[4];
  EXPECT_EQ(hsaListBox_getSelection(list, sel, 4), 1);
  EXPECT_EQ(sel[0], 1);
  // With only rows a and b, indices 0 and 1 are the only ones that exist.
  EXPECT_FALSE(S().Dialogs().Select(7, 5, {2}));  // outside the list
  ASSERT_TRUE(S().Dialogs().Close(7));
  hsaStringList_destroy(rows);
}

TEST_F(DialogTest, FileDialogsAnswerFromTheQueue) {
  wchar_t path[1024];
  // These three calls, the failure, the answer and the cancel, make the three journal entries
  // checked below.
  EXPECT_EQ(hsaDialog_fileOpen(path, L"Open", L"*.ifc", nullptr, L"VNDIR_IFC"), HSA_ERROR);  // empty queue
  S().QueueFileChoice(std::wstring(L"/tmp/a.ifc"));
  // nullopt queues a cancel, which the next call, fileCreate, receives.
  S().QueueFileChoice(std::nullopt);
  EXPECT_EQ(hsaDialog_fileOpen(path, L"Open", L"*.ifc", nullptr, L"VNDIR_IFC"), HSA_SUCCESS);
  EXPECT_STREQ(path, L"/tmp/a.ifc");
  EXPECT_EQ(hsaDialog_fileCreate(path, L"Save", L"*.ifc", L"x.ifc", nullptr), HSA_ERROR);  // cancelled
  const auto j = S().Journal("fileDialog");
  ASSERT_EQ(j.size(), 3u);
  EXPECT_EQ(j[1].Get("answer"), "/tmp/a.ifc");
  EXPECT_EQ(j[2].Get("answer"), "cancel");
}

TEST_F(DialogTest, ScriptDrivesTheDialog) {
  StartApp();
  HsaDialogBox* db = g_db;
  ASSERT_NE(db, nullptr);
  g_events.clear();
  std::string error;
  ASSERT_TRUE(S().RunScript(
      "@set 7 Text 1 hello world\n@push 7 PushButton 3\n@send 7 Toggle 2 55 1\n@close 7\n@push 7 PushButton 3\n",
      &error))
      << error;
  // hello world is cut to seven units, as any Set of this field would be.
  EXPECT_EQ(std::u16string(g_prefs.name), u"hello w");
  // The last push, after @close, reaches no hook, yet the script still succeeds.
  EXPECT_EQ(g_events,
            (std::vector<std::string>{"1:61", "3:54/1", "3:70", "2:55/1", "1:51", "2:51", "3:51", "4:51", "5:51"}));
}

// A dialog action of a script that tells of a failure (an error or an alert) stops the script at
// its line, as a failed key-in does; a warning or information does not.
TEST_F(DialogTest, ADirectiveWhoseHookShowsAnErrorStopsTheScript) {
  StartApp();
  const struct {
    int priority;
    bool succeeds;
  } cases[] = {{HSA_MSG_ERROR, false}, {HSA_MSG_ALERT, false}, {HSA_MSG_WARNING, true}, {HSA_MSG_INFO, true}};
  // The dialog stays open across cases because g_closeOnPush is false, so each push reaches the
  // hook.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.priority);
    g_reportOnPush = c.priority;
    g_events.clear();
    std::string error;
    EXPECT_EQ(S().RunScript("@push 7 PushButton 3\n@send 7 Toggle 2 55 1\n", &error), c.succeeds) << error;
    if (!c.succeeds) {
      EXPECT_EQ(error, "line 1: failed: @push 7 PushButton 3");
      // The failing first line stops the script before @send runs, so Toggle 2 never gets its 55
      // message.
      EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "2:55/1"), 0);
    }
  }
  // An error outside a directive or command fails nothing.
  g_reportOnPush = 0;
  // This error is shown before the script runs, so it is tied to no directive.
  hsaOutput_messageCenter(HSA_MSG_ERROR, L"outside", L"", 0);
  std::string error;
  EXPECT_TRUE(S().RunScript("@push 7 PushButton 3\n", &error)) << error;
}

}  // namespace
