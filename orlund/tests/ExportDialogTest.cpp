// The export dialog driven as a user drives it: the Export button and its checks, the output-file
// item, the spreadsheet items that follow the view definition, the workset label and the tolerance.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <orlund/Plugin.h>
#include <orlund/Records.h>

#include "PluginFixture.h"

namespace {

using otest::PluginFixture;

// The fixture starts each test with the plug-in started normally, drives the export dialog only
// through the session's dialog driver, and reads outcomes from the journal and from g_exportInfo;
// tests that need another design reset the session and start again.
class ExportDialog : public PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    // A fatal failure in the base set-up ends here, so StartNormally never runs on a half-built
    // fixture.
    if (HasFatalFailure()) return;
    StartNormally();
  }
  // The active model a sheet (type 1) or a design model.
  void StartWithModelType(int type, const std::string& session = "{}") {
    // The design text holds one model named Default of the given type and no elements; the session
    // JSON is spliced in as it stands, so it must itself be valid JSON.
    hsa::Session::Get().Reset();
    const std::string text = R"({"format": "hsa-design/1", "session": )" + session +
                             R"(, "models": [{"name": "Default", "type": )" + std::to_string(type) +
                             R"(, "elements": []}]})";
    std::string error;
    // On failure the loader's reason, left in error, is printed with the assertion.
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(text, Path("house.plx"), &error)) << error;
    DefineFolders();
    // An ASSERT in a void helper only leaves the helper, so callers check HasFatalFailure after
    // calling it.
    ASSERT_TRUE(Start());
  }
  static hsa::DialogDriver& Driver() { return hsa::Session::Get().Dialogs(); }
  void Open() {
    ASSERT_TRUE(Keyin(L"ifc export"));
    // The key-in must open exactly the export dialog and no other.
    ASSERT_EQ(OpenDialogs(), std::vector<int>{kVNIfcExportDialog});
  }
  static void Set(const char* type, int id, const std::wstring& value) {
    // A refused value fails the test with the driver's last error, but only returns from Set.
    ASSERT_TRUE(Driver().Set(kVNIfcExportDialog, type, id, value)) << Driver().LastError();
  }
  static std::wstring Value(const char* type, int id) {
    // A missing item reads as "<no item>", so it shows in the failure message instead of passing
    // as an empty value.
    return Driver().Value(kVNIfcExportDialog, type, id).value_or(L"<no item>");
  }
  // The value of the last item call of that kind ("setEnabled", "setVisible", "setText",
  // "setValueText") on the item; "<none>" when there was none.
  static std::string LastCall(const std::string& action, const std::string& type, int id) {
    // Every matching dialog entry overwrites value, so the last call wins; tests clear the journal
    // when only calls after a point may count.
    std::string value = "<none>";
    for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("dialog"))
      if (e.Get("action") == action && e.Get("itemType") == type && e.Number("itemId") == id) value = e.Get("value");
    return value;
  }
  // Counts only file dialogs since the journal was last cleared.
  static size_t FileDialogs() { return hsa::TheJournal().OfKind("fileDialog").size(); }
};

// Each case starts a fresh sheet model (type 1) and pushes button 2; only IFC_EXPORTSHEETMODEL "1"
// reaches the output-file dialog, while "10", "yes", "" and undefined show message 61 and no file
// dialog.
TEST_F(ExportDialog, SheetModelsAreExportedOnlyWithExactlyOne) {
  const struct {
    std::optional<std::wstring> value;
    bool permitted;
  } cases[] = {{L"10", false}, {L"yes", false}, {L"", false}, {std::nullopt, false}, {L"1", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? pw::ToUtf8(*c.value) : "undefined");
    StartWithModelType(1);
    // StartWithModelType's assertions return only from it, so the loop stops here.
    if (HasFatalFailure()) return;
    if (c.value) Define(L"IFC_EXPORTSHEETMODEL", *c.value);
    Open();
    // Cleared so the counts and messages below come only from the push.
    hsa::TheJournal().Clear();
    hsa::Session::Get().QueueFileChoice(std::nullopt);  // the output-file choice, cancelled
    ASSERT_TRUE(Driver().Push(kVNIfcExportDialog, "PushButton", 2));
    EXPECT_EQ(FileDialogs(), c.permitted ? 1u : 0u);
    const std::vector<std::string> info = Messages(12);
    EXPECT_EQ(info, c.permitted ? std::vector<std::string>{} : std::vector<std::string>{Text(61)});
    // Refused or cancelled, the dialog stays open.
    EXPECT_EQ(OpenDialogs(), std::vector<int>{kVNIfcExportDialog});
  }
  // A design model needs no permission.
  StartWithModelType(0);
  Open();
  hsa::TheJournal().Clear();
  hsa::Session::Get().QueueFileChoice(std::nullopt);
  ASSERT_TRUE(Driver().Push(kVNIfcExportDialog, "PushButton", 2));
  EXPECT_EQ(FileDialogs(), 1u);
}

// Each case restarts the session, opens the dialog and pushes button 2 with its queued file
// choices; no case gets as far as running the export.
TEST_F(ExportDialog, TheExportButtonChecksBeforeItRuns) {
  // out/a.ifc is made as a file, so "out/a.ifc/x.ifc" asks for a folder where a file stands.
  std::ofstream(Path("out/a.ifc")) << "";
  struct Case {
    const char* what;
    std::string session;  // of a design opened after the dialog, "" for none
    bool spreadsheet;
    std::vector<std::optional<std::wstring>> choices;  // output, then spreadsheet
    size_t fileDialogs;
    std::vector<std::string> alerts;
    int box;  // message of the message box, 0 for none
  } cases[] = {
      {"without right 2 nothing happens", R"({"rights": {"denied": [2]}})", false, {W("out/a.ifc")}, 0, {}, 0},
      {"a cancelled output choice stops", "", false, {std::nullopt}, 1, {}, 0},
      {"an empty output path gives message 11", "", false, {L""}, 1, {Text(11)}, 0},
      {"an output in a file's place gives message 50",
       "",
       false,
       {W("out/a.ifc/x.ifc")},
       1,
       {Text(50, W("out/a.ifc/x.ifc"))},
       0},
      {"a spreadsheet without its file gives message box 66", "", true, {W("out/a.ifc"), std::nullopt}, 2, {}, 66},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own session, so the denied right of the first case does not carry over.
    hsa::Session::Get().Reset();
    StartNormally();
    if (HasFatalFailure()) return;
    Open();
    // The rights of a design opened while the dialog stays open.
    if (!c.session.empty()) LoadDesign(c.session);
    // Toggle 10 is enabled only once option 1 is chosen, so the view must be set before the
    // toggle.
    if (c.spreadsheet) {
      Set("OptionButton", 1, L"1");
      Set("Toggle", 10, L"1");
    }
    hsa::TheJournal().Clear();
    // Choices are queued in the order the dialogs ask: output first, then spreadsheet; the last
    // case therefore shows two file dialogs.
    for (const auto& choice : c.choices) hsa::Session::Get().QueueFileChoice(choice);
    ASSERT_TRUE(Driver().Push(kVNIfcExportDialog, "PushButton", 2));
    EXPECT_EQ(FileDialogs(), c.fileDialogs);
    EXPECT_EQ(Messages(17), c.alerts);
    const auto boxes = Boxes();
    if (c.box) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].Get("text"), Text(c.box));
    }
    // Nothing ran: the dialog stays for the user to mend what was refused.
    EXPECT_EQ(OpenDialogs(), std::vector<int>{kVNIfcExportDialog});
    // A run writes a log beside its output; its absence shows no export ran.
    EXPECT_FALSE(std::filesystem::exists(Path("out/a.ifc.log")));
  }
}

// With view 3, a typed comment and a chosen output, the export runs and the dialog closes; the
// typed comment stays in the record and the stale spreadsheet path is emptied.
TEST_F(ExportDialog, TheExportButtonRunsTheExportWithTheCommentsAndCloses) {
  HSA_REQUIRE_SCHEMAS();
  Open();
  Set("OptionButton", 1, L"3");
  Set("MultilineText", 1, L"Typed into the dialog");
  VNIfcText_set(g_exportInfo.spreadsheetPath, L"left from before.xlsx");
  hsa::Session::Get().QueueFileChoice(W("out/dialog.ifc"));
  ASSERT_TRUE(Driver().Push(kVNIfcExportDialog, "PushButton", 2));
  EXPECT_TRUE(OpenDialogs().empty());
  EXPECT_TRUE(std::filesystem::exists(Path("out/dialog.ifc")));
  EXPECT_EQ(VNIfcText_get(g_exportInfo.comment), L"Typed into the dialog");
  EXPECT_EQ(VNIfcText_get(g_exportInfo.spreadsheetPath), L"");
}

// Under VNIfcView_coordination2, Toggle 10 starts disabled; option 1 enables it, and setting
// Toggle 10 enables Toggle 12.
TEST_F(ExportDialog, TheViewDefinitionDecidesTheSpreadsheetItems) {
  g_exportInfo.viewDefinition = VNIfcView_coordination2;
  Open();
  EXPECT_EQ(LastCall("setEnabled", "Toggle", 10), "0");
  Set("OptionButton", 1, L"1");
  EXPECT_EQ(LastCall("setEnabled", "Toggle", 10), "1");
  Set("Toggle", 10, L"1");
  EXPECT_EQ(LastCall("setEnabled", "Toggle", 12), "1");
  Set("Toggle", 11, L"1");
  Set("Toggle", 12, L"1");
  // Each pass first restores option 1 with all three toggles on, so every other view starts from
  // the same state; leaving option 1 must zero the record's spreadsheet fields and clear and
  // disable toggles 10 and 12.
  for (const wchar_t* view : {L"0", L"2", L"3", L"4", L"5"}) {
    SCOPED_TRACE(pw::ToUtf8(view));
    Set("OptionButton", 1, L"1");
    Set("Toggle", 10, L"1");
    Set("Toggle", 11, L"1");
    Set("Toggle", 12, L"1");
    Set("OptionButton", 1, view);
    EXPECT_EQ(g_exportInfo.cobieSpreadsheet, 0);
    EXPECT_EQ(g_exportInfo.spreadsheetOption1, 0);
    EXPECT_EQ(g_exportInfo.spreadsheetOption2, 0);
    EXPECT_EQ(Value("Toggle", 10), L"0");
    EXPECT_EQ(Value("Toggle", 12), L"0");
    EXPECT_EQ(LastCall("setEnabled", "Toggle", 10), "0");
    EXPECT_EQ(LastCall("setEnabled", "Toggle", 12), "0");
  }
  // Clearing the spreadsheet toggle by hand disables the option that depends on it.
  Set("OptionButton", 1, L"1");
  Set("Toggle", 10, L"1");
  Set("Toggle", 12, L"1");
  Set("Toggle", 10, L"0");
  EXPECT_EQ(LastCall("setEnabled", "Toggle", 12), "0");
  EXPECT_EQ(g_exportInfo.spreadsheetOption2, 0);
}

// For each IFC_WORKSET value the dialog shows, under view 2 then view 1, the message in the case's
// column and makes GroupBox 10 visible only when there is one; for example "0" gives 67 under view
// 2 and 68 under view 1, while "1" shows nothing under view 2.
TEST_F(ExportDialog, TheWorksetLabelFollowsTheModeAndTheSpreadsheetOption) {
  const struct {
    std::optional<std::wstring> mode;
    int otherView, cobieView;  // message shown, 0 for none
  } cases[] = {{std::nullopt, 69, 69}, {L"0", 67, 68}, {L"1", 0, 68}, {L"2", 0, 0}, {L"3", 70, 70}, {L"", 70, 70}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode ? pw::ToUtf8(*c.mode) : "undefined");
    if (c.mode)
      Define(L"IFC_WORKSET", *c.mode);
    else
      Undefine(L"IFC_WORKSET");
    g_exportInfo.viewDefinition = VNIfcView_coordination2;
    Open();
    for (int view : {2, 1}) {
      Set("OptionButton", 1, std::to_wstring(view));
      const int message = view == 1 ? c.cobieView : c.otherView;
      EXPECT_EQ(Value("Label", 1), message ? VNIfcApp_loadMessage(message) : L"") << "view " << view;
      EXPECT_EQ(LastCall("setVisible", "GroupBox", 10), message ? "1" : "0") << "view " << view;
    }
    // Closed so the next case's Open finds no dialog open.
    ASSERT_TRUE(Driver().Close(kVNIfcExportDialog));
  }
}

// The cases fit tolerance = 6225 − 1.225 × position: 4265.306122448979 × 1.225 = 5225, giving
// 1000; position 5000 gives 6225 − 6125 = 100.
TEST_F(ExportDialog, TheToleranceSliderAndItsText) {
  Open();
  EXPECT_DOUBLE_EQ(g_exportInfo.toleranceScale, 4265.306122448979);
  // On open only Scale 15 is hidden and Scale 14 gets no setVisible call; a fixed tolerance
  // reverses this.
  EXPECT_EQ(LastCall("setVisible", "Scale", 15), "0");
  EXPECT_EQ(LastCall("setVisible", "Scale", 14), "<none>");
  const struct {
    const wchar_t* position;
    const char* text;
  } cases[] = {{L"0", "6225"}, {L"4265.306122448979", "1000"}, {L"5000", "100"}, {L"1000", "5000"}};
  for (const auto& c : cases) {
    Set("Scale", 14, c.position);
    EXPECT_EQ(LastCall("setValueText", "Scale", 14), c.text) << pw::ToUtf8(c.position);
  }
  ASSERT_TRUE(Driver().Close(kVNIfcExportDialog));
  // A fixed tolerance hides the slider and places it at that tolerance.
  Define(L"IFC_EXP_TOLERANCE", L"1225");
  // Cleared so LastCall sees only the second opening's calls.
  hsa::TheJournal().Clear();
  Open();
  EXPECT_EQ(g_exportInfo.toleranceShown, 1225.0);
  // The position is the inverse of the slider formula: (1225 − 6225) / −1.225 ≈ 4081.63.
  EXPECT_DOUBLE_EQ(g_exportInfo.toleranceScale, (1225.0 - 6225.0) / -1.225);
  EXPECT_EQ(LastCall("setVisible", "Scale", 14), "0");
  EXPECT_EQ(LastCall("setVisible", "Scale", 15), "<none>");
}

// Typed text is completed into the record and the item: a bare name gets the default folder
// (IFC_EXP_OUT when defined, otherwise out) and .ifc; another extension or .IFC becomes .ifc.
TEST_F(ExportDialog, ATypedOutputFileIsCompleted) {
  struct Case {
    const char* what;
    std::optional<std::string> exportFolder;  // IFC_EXP_OUT
    std::wstring typed, expected;
  } cases[] = {
      {"a bare name takes the default folder and the extension", std::nullopt, L"house", W("out/house.ifc")},
      {"IFC_EXP_OUT is the default folder", "elsewhere", L"house.dat", W("elsewhere/house.ifc")},
      {"IFC in capitals becomes ifc", std::nullopt, L"/data/models/House.IFC", L"/data/models/House.ifc"},
      {"a complete path stays", std::nullopt, L"/data/models/house.ifc", L"/data/models/house.ifc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set or removed every case, so no case sees the previous case's folder.
    if (c.exportFolder)
      Define(L"IFC_EXP_OUT", W(*c.exportFolder));
    else
      Undefine(L"IFC_EXP_OUT");
    Open();
    hsa::TheJournal().Clear();
    Set("Text", 1, c.typed);
    EXPECT_EQ(VNIfcText_get(g_exportInfo.outputPath), c.expected);
    EXPECT_EQ(Value("Text", 1), c.expected);
    // setText is sent to the item only when completion changed what was typed.
    EXPECT_EQ(LastCall("setText", "Text", 1), c.typed == c.expected ? "<none>" : pw::ToUtf8(c.expected));
    ASSERT_TRUE(Driver().Close(kVNIfcExportDialog));
  }
}

// A comment already in the record is put into MultilineText 1 when the dialog opens.
TEST_F(ExportDialog, TheDialogShowsTheCommentsWhenItOpens) {
  VNIfcText_set(g_exportInfo.comment, L"Kept from the last export");
  Open();
  EXPECT_EQ(LastCall("setText", "MultilineText", 1), "Kept from the last export");
}

}  // namespace
