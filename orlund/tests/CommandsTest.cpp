// The command handlers through their key-ins: what each checks, and what it hands over.
#include <algorithm>
#include <cstdint>
#include <optional>

#include <hsa/core/model.h>
#include <orlund/Plugin.h>
#include <orlund/Records.h>
#include <tarquen/TarquenApi.h>
#include <zephrin/LogMsg.h>

#include "PluginFixture.h"

namespace {

using otest::PluginFixture;

// Each test starts with the plugin already started. The two helpers read the host's journal in
// order, so a test can compare what the plugin sent as one vector.
class Commands : public PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    // If the base fixture failed fatally, starting the plugin would run on a broken session, so
    // set-up stops here.
    if (HasFatalFailure()) return;
    StartNormally();
  }
  static std::vector<std::string> KeyinTexts() {
    std::vector<std::string> texts;
    // The test's own key-in is journalled too, so it comes first in this list, before anything the
    // command sends on.
    for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("keyin")) texts.push_back(e.Get("text"));
    return texts;
  }
  static std::vector<std::string> FrameworkCalls() {
    std::vector<std::string> calls;
    // Call and value are joined with one space, giving entries such as "setReportLeaks 2".
    for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("framework"))
      calls.push_back(e.Get("call") + " " + e.Get("value"));
    return calls;
  }
};

TEST_F(Commands, ImportOfAMissingFileLogsMessage9AndOpensTheImportDialog) {
  const std::wstring missing = W("nothing here.ifc");
  // The quotes keep the space of the file name inside one argument.
  ASSERT_FALSE(Keyin(L"ifc import \"" + missing + L"\""));  // message 9 is an error: the key-in failed
  EXPECT_EQ(Messages(10), std::vector<std::string>{Text(9, missing)});
  EXPECT_EQ(OpenDialogs(), std::vector<int>{kVNIfcImportDialog});
  // The path that was not found stays in the import field the dialog shows.
  EXPECT_EQ(VNIfcText_get(g_importInfo.filePath), missing);
}

TEST_F(Commands, ImportOfAnExistingFileHandsItOverWithoutTheDialog) {
  HSA_REQUIRE_SCHEMAS();
  Define(L"KQ_FLOORMASTER_PLX", W("house.plx"));
  // A file holding only a project is enough for the import to take it over.
  std::ofstream(Path("a.ifc")) << otest::ProjectOnlyIfc();
  ASSERT_TRUE(Keyin(L"ifc import " + W("a.ifc")));
  EXPECT_TRUE(OpenDialogs().empty());
  EXPECT_EQ(VNIfcText_get(g_importInfo.filePath), W("a.ifc"));
  // A successful hand-over logs no error, and message 19 is the first of its information messages.
  EXPECT_TRUE(Messages(10).empty());
  const std::vector<std::string> info = Messages(12);
  ASSERT_FALSE(info.empty());
  EXPECT_EQ(info.front(), Text(19));
}

TEST_F(Commands, ImportWithoutArgumentOpensTheDialogSilently) {
  // No argument and an empty quoted argument are both treated as no path.
  for (const wchar_t* keyin : {L"ifc import", L"ifc import \"\""}) {
    // Each pass resets the session and restarts the plugin, so the dialog opened on the first pass
    // is not still open on the second.
    hsa::Session::Get().Reset();
    StartNormally();
    ASSERT_TRUE(Keyin(keyin));
    EXPECT_EQ(OpenDialogs(), std::vector<int>{kVNIfcImportDialog}) << pw::ToUtf8(keyin);
    EXPECT_TRUE(Messages().empty()) << pw::ToUtf8(keyin);
  }
}

TEST_F(Commands, AnImportPathLongerThanItsFieldIsRefusedNotCut) {
  // 1,025 characters fit the field; one more is refused, so no shorter file name is ever used.
  const std::wstring fits = W("") + std::wstring(1025 - W("").size(), L'a');
  ASSERT_FALSE(Keyin(L"ifc import " + fits));  // no such file (message 9)
  EXPECT_EQ(VNIfcText_get(g_importInfo.filePath), fits);

  // The field gets a known value and the dialog and journal are cleared, so only the second key-in
  // is measured.
  VNIfcText_set(g_importInfo.filePath, L"before.ifc");
  hsa::Session::Get().Dialogs().Close(kVNIfcImportDialog);
  hsa::TheJournal().Clear();
  const std::wstring tooLong = fits + L"b";
  ASSERT_FALSE(Keyin(L"ifc import " + tooLong));
  // The refused path never reaches the field, which still holds the value set before.
  EXPECT_EQ(VNIfcText_get(g_importInfo.filePath), L"before.ifc");
  const auto errors = Messages(10);
  ASSERT_EQ(errors.size(), 1u);
  // The error is formatted with a limit of 511. The next check shows its UTF-16 length is exactly
  // 511, so the long path is cut inside the message only.
  EXPECT_EQ(errors[0], pw::ToUtf8(VNIfcApp_formatMessage(9, 511, tooLong)));
  EXPECT_EQ(pw::Utf16Length(pw::FromUtf8(errors[0])), 511u);
  EXPECT_EQ(OpenDialogs(), (std::vector<int>{kVNIfcImportDialog}));
}

TEST_F(Commands, ExportWithoutArgumentsRefreshesTheSpatialFieldsAndOpensTheDialog) {
  VNIfcText_set(g_exportInfo.projectName, L"Old project");
  VNIfcText_set(g_exportInfo.siteAddress.fields[VNIfcAddress_label], L"kept");
  // What the floor services give now: the fields take it when the call answers.
  wchar_t project[64], site[64], unused[64] = {}, line1[64], box[64], city[64], region[64], code[64], country[64];
  // The same spatial source is asked directly; a result of 0 means it answered, and only then are
  // the fields expected to change.
  const bool answered =
      VNTarquenModel_GetSpatialInfo(project, site, unused, line1, box, city, region, code, country, 64) == 0;
  ASSERT_TRUE(Keyin(L"ifc export"));
  EXPECT_EQ(OpenDialogs(), std::vector<int>{kVNIfcExportDialog});
  EXPECT_EQ(VNIfcText_get(g_exportInfo.projectName), answered ? std::wstring(project) : L"Old project");
  if (answered) {
    EXPECT_EQ(VNIfcText_get(g_exportInfo.siteName), site);
    EXPECT_EQ(VNIfcText_get(g_exportInfo.siteAddress.fields[VNIfcAddress_town]), city);
    EXPECT_EQ(VNIfcText_get(g_exportInfo.siteAddress.fields[VNIfcAddress_country]), country);
  }
  // The address label is not among the refreshed fields, so the value set before survives.
  EXPECT_EQ(VNIfcText_get(g_exportInfo.siteAddress.fields[VNIfcAddress_label]), L"kept");
}

TEST_F(Commands, ExportWithArgumentsNeverOpensADialog) {
  HSA_REQUIRE_SCHEMAS();
  // A path together with a view-definition argument makes a direct run with no dialog.
  ASSERT_TRUE(Keyin(L"ifc export " + W("out/x.ifc") + L" m:IFC4_RV"));
  EXPECT_TRUE(OpenDialogs().empty());
  // The run itself: its log lies beside the output.
  EXPECT_TRUE(std::filesystem::exists(Path("out/x.ifc.log")));
}

TEST_F(Commands, ExportWithoutRight2EndsSilently) {
  hsa::Session::Get().Reset();
  // Right 2 is listed as denied in the start-up settings.
  StartNormally(R"({"rights": {"denied": [2]}})");
  for (const wchar_t* keyin : {L"ifc export", L"ifc export out.ifc"}) {
    // The journal is cleared on each pass, so Messages reads only this key-in's output.
    hsa::TheJournal().Clear();
    ASSERT_FALSE(Keyin(keyin));  // refused
    EXPECT_TRUE(OpenDialogs().empty());
    // Only the host's own refusal.
    EXPECT_EQ(Messages(), std::vector<std::string>{"Access denied"}) << pw::ToUtf8(keyin);
  }
}

TEST_F(Commands, ReservedCommandsDoNothing) {
  for (const wchar_t* keyin : {L"ifc reserved one", L"ifc reserved two x", L"ifc reserved three"}) {
    hsa::TheJournal().Clear();
    ASSERT_TRUE(Keyin(keyin));
    // A reserved command leaves exactly one journal entry, its own key-in marked as handled by the
    // command.
    const auto all = hsa::TheJournal().Entries();
    ASSERT_EQ(all.size(), 1u) << all.back().ToJson();
    EXPECT_EQ(all[0].kind, "keyin");
    EXPECT_EQ(all[0].Get("handledBy"), "command");
  }
}

TEST_F(Commands, OpenIfcAsDesignFileSendsTheChosenPathOnly) {
  struct Case {
    const char* what;
    std::optional<std::wstring> choice;
    bool sent;
  } cases[] = {
      {"chosen", W("model.ifc"), true},
      {"cancelled", std::nullopt, false},
      {"line break in the name", W("a.ifc\nifc transform"), false},
      {"control character", W("a\tb.ifc"), false},
  };
  // A name with a line break or a control character is refused, so no second key-in is built from
  // it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hsa::TheJournal().Clear();
    // This queues the answer of the headless file dialog; nullopt acts as a cancel.
    hsa::Session::Get().QueueFileChoice(c.choice);
    Keyin(L"ifc open");
    const auto dialogs = hsa::TheJournal().OfKind("fileDialog");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Get("title"), Text(75));
    EXPECT_EQ(dialogs[0].Get("filter"), "*.ifc");
    EXPECT_EQ(dialogs[0].Get("folder"), Path("out/"));
    const auto keyins = KeyinTexts();
    if (c.sent) {
      // A sent choice appears as the second key-in: "rd=" followed by the path in UTF-8.
      ASSERT_EQ(keyins.size(), 2u);
      EXPECT_EQ(keyins[1], std::string("rd=").append(pw::ToUtf8(*c.choice)));
    } else {
      EXPECT_EQ(keyins.size(), 1u) << keyins.back();
    }
    // A refused name is named in an error; a sent one is the host's to open (here: it fails).
    const bool refused = c.choice && !c.sent;
    const auto errors = Messages(10);
    // With no choice the expected text is empty, and its count is expected to be 0.
    const std::string refusal = c.choice ? Text(kVNIfcMsgFileNameRefused, *c.choice) : "";
    EXPECT_EQ(std::count(errors.begin(), errors.end(), refusal), refused ? 1 : 0);
  }
}

TEST_F(Commands, ReportLeaksSwitchesTheFrameworkReports) {
  ASSERT_TRUE(Keyin(L"ifc report leaks"));
  // Without a number only the two general switches are called. With 3, the entity report is
  // switched as well.
  EXPECT_EQ(FrameworkCalls(), (std::vector<std::string>{"setReportLeaks 2", "setPauseLeaks 0"}));
  hsa::TheJournal().Clear();
  ASSERT_TRUE(Keyin(L"ifc report leaks 3"));
  EXPECT_EQ(FrameworkCalls(),
            (std::vector<std::string>{"setReportLeaks 2", "setPauseLeaks 0", "entitySetReportLeaks 3"}));
}

TEST_F(Commands, MappingApplicationIsLoadedWhenNeededThenDriven) {
  Define(L"IFCDIR_SETTING", W("settings/"));
  ASSERT_TRUE(Keyin(L"ifc floors"));
  // The first floors key-in loads the mapping application, then drives its dialog.
  EXPECT_EQ(KeyinTexts(), (std::vector<std::string>{"ifc floors", "hsa load Dorvessa", "dorvessa FloorsDlg"}));
  // Loaded now: only the dialog key-in. The editor button names the scheme of the view definition.
  hsa::TheJournal().Clear();
  ASSERT_TRUE(Keyin(L"ifc mapping"));
  // Button 7 names the scheme of the current view definition: ifc4Reference sends "open IFC4" and
  // coordination2 sends "open IFC2x3".
  g_exportInfo.viewDefinition = VNIfcView_ifc4Reference;
  ASSERT_TRUE(hsa::Session::Get().Dialogs().Push(kVNIfcPartMappingDialog, "PushButton", 7));
  g_exportInfo.viewDefinition = VNIfcView_coordination2;
  ASSERT_TRUE(hsa::Session::Get().Dialogs().Push(kVNIfcPartMappingDialog, "PushButton", 7));
  // No load key-in follows this time, because the application is already loaded.
  ASSERT_TRUE(Keyin(L"ifc floors"));
  EXPECT_EQ(KeyinTexts(), (std::vector<std::string>{"ifc mapping", "dorvessa open IFC4", "dorvessa open IFC2x3",
                                                    "ifc floors", "dorvessa FloorsDlg"}));
}

TEST_F(Commands, MappingDialogOpensWithItsTable) {
  Define(L"IFCDIR_SETTING", W("settings/"));
  ASSERT_TRUE(Keyin(L"ifc part mapping"));
  EXPECT_EQ(OpenDialogs(), std::vector<int>{kVNIfcPartMappingDialog});
  // Without a table file: the path tried.
  EXPECT_EQ(Messages(12), std::vector<std::string>{Text(33, W("settings/IFC_PartMapping.set"))});
  // The list boxes hold string lists while the dialog is open; the close button closes it.
  ASSERT_TRUE(hsa::Session::Get().Dialogs().Push(kVNIfcPartMappingDialog, "PushButton", 8));
  // Button 8 is the close button, so no dialog is left open.
  EXPECT_TRUE(OpenDialogs().empty());
}

TEST_F(Commands, AttachPropertySetRunsTheLocateToolAndRestartsOnReset) {
  hsa::Session::Get().Reset();
  // One line element with id 7 gives the locate tool something to find.
  StartNormally("{}", "", R"([{"id": 7, "type": 3, "vertices": [[0, 0, 0], [1000, 0, 0]]}])");
  ASSERT_TRUE(Keyin(L"ifc attach propertyset"));
  std::string error;
  // The script resets first, which restarts the tool, and then locates element 7.
  ASSERT_TRUE(hsa::Session::Get().RunScript("@reset\n@locate 7\n", &error)) << error;
  std::vector<std::string> actions;
  // The locate opens the dialog, which starts the default command and then the modify command
  // again for the next element.
  for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("locate")) actions.push_back(e.Get("action"));
  // The located element opens the dialog, which starts the tool again for the next element.
  EXPECT_EQ(actions, (std::vector<std::string>{"startModifyCommand", "reset", "startModifyCommand", "locate",
                                               "startDefaultCommand", "startModifyCommand"}));
  EXPECT_EQ(OpenDialogs(), std::vector<int>{kVNIfcPropertySetDialog});
  EXPECT_TRUE(Messages().empty());
}

TEST_F(Commands, TransformClosesTheOpenLogFirst) {
  // A log is opened before the key-in, so the test can show that the command closes it.
  LogMsg_Open(W("out/run.ifc").c_str());
  ASSERT_TRUE(Keyin(L"ifc transform"));
  // The command's messages reach the message centre, so the log was closed before them.
  const std::vector<std::string> shown = Messages(12);
  ASSERT_EQ(shown.size(), 2u);
  // rfind at position 0 is a starts-with check. The text is matched exactly as the command spells
  // it.
  EXPECT_EQ(shown[0].rfind("Starting transfotmation of referenced IFC file", 0), 0u) << shown[0];
  EXPECT_EQ(shown[1], "Referenced IFC files are transformed");
}

TEST_F(Commands, DialogButtonsCloseTheirDialogs) {
  ASSERT_TRUE(Keyin(L"ifc import"));
  // Value 70 sent to button 3 leaves the dialog open, while pushing the button closes it.
  ASSERT_TRUE(hsa::Session::Get().Dialogs().Send(kVNIfcImportDialog, "PushButton", 3, 70));
  EXPECT_EQ(OpenDialogs(), std::vector<int>{kVNIfcImportDialog});  // its close button answers 54
  ASSERT_TRUE(hsa::Session::Get().Dialogs().Push(kVNIfcImportDialog, "PushButton", 3));
  EXPECT_TRUE(OpenDialogs().empty());
  ASSERT_TRUE(Keyin(L"ifc export"));
  // The export dialog reports message 55 on its multiline text as handled.
  ASSERT_TRUE(hsa::Session::Get().Dialogs().Send(kVNIfcExportDialog, "MultilineText", 1, 55));
  const auto dialogs = hsa::TheJournal().OfKind("dialog");
  EXPECT_EQ(dialogs.back().Number("handled"), 1);
  ASSERT_TRUE(hsa::Session::Get().Dialogs().Push(kVNIfcExportDialog, "PushButton", 3));
  EXPECT_TRUE(OpenDialogs().empty());
}

}  // namespace
