// The export driver: the key-in's arguments, the engine options around a run, the header list
// model, the output check and the zip.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <hsa/core/cfg.h>
#include <hsa/core/list.h>
#include <hsa/core/output.h>
#include <hsa/port/files.h>
#include <hsa/port/system.h>
#include <orlund/ExportDriver.h>
#include <orlund/Records.h>
#include <velmora/testing/ExportFixture.h>
#include <zephrin/LogMsg.h>

#include "PluginFixture.h"
#include "ifccheck_gtest.h"

namespace {

using otest::Cfg;
using otest::PluginFixture;
namespace fs = std::filesystem;

class ExportDriver : public PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    if (HasFatalFailure()) return;
    StartNormally();
  }
};

// Each message of the plug-in's list has one number: a number given twice would show one text for
// both.
TEST(MessageList, EachNumberOnce) {
  const std::string text = otest::ReadFile(HSA_SOURCE_DIR "/orlund/Orlund.rsc");
  const std::regex entry(R"rx(\n\s*"(\d+)": ")rx");
  std::map<std::string, int> seen;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), entry); it != std::sregex_iterator(); ++it)
    ++seen[(*it)[1].str()];
  ASSERT_GT(seen.size(), 100u);
  for (const auto& [number, count] : seen) EXPECT_EQ(count, 1) << "message " << number;
}

TEST_F(ExportDriver, KeyinOutputPaths) {
  struct Case {
    std::wstring argument;
    std::wstring path;
  } cases[] = {
      {L"*", W("out/house.ifc")},          // the default output path
      {L"/data/x", L"/data/x.ifc"},        // no extension
      {L".ifc", L"/out.ifc"},              // only the extension: "out" in the root
      {L"/data/y.step", L"/data/y.step"},  // complete: as given
      {L"\"/my data/z.ifc\"", L"/my data/z.ifc"},
  };
  for (const Case& c : cases) {
    VNIfcText_set(g_exportInfo.outputPath, L"before.ifc");
    EXPECT_TRUE(VNIfcExport_parseKeyinArguments(c.argument.c_str())) << pw::ToUtf8(c.argument);
    EXPECT_EQ(VNIfcText_get(g_exportInfo.outputPath), c.path) << pw::ToUtf8(c.argument);
  }
}

// An unknown option or view refuses the key-in, each named, and leaves the record as it was: a
// mistyped view would write a file of another view over the output.
TEST_F(ExportDriver, KeyinOptions) {
  struct Case {
    const wchar_t* keyin;
    int view;
    double tolerance;
    int cobie, optimise, zip;
    std::vector<std::string> errors;
  } cases[] = {
      {L"/d/a.ifc", 0, 5000.0, 0, 0, 0, {}},
      {L"/d/a.ifc T:4265.306122448979", 0, 1000.0, 0, 0, 0, {}},
      {L"/d/a.ifc t", 0, 6225.0, 0, 0, 0, {}},
      {L"/d/a.ifc M:IFC4_RV", 3, 5000.0, 0, 0, 0, {}},
      {L"/d/a.ifc m:ifc4_dtv_bs", 5, 5000.0, 0, 0, 0, {}},
      {L"/d/a.ifc M:IFC2x3_CV", 2, 5000.0, 0, 0, 0, {}},
      {L"/d/a.ifc c o z i", 0, 5000.0, 1, 1, 8, {}},
      // Refused: the record keeps its view 4 and zip 1.
      {L"/d/a.ifc M", 4, 5000.0, 0, 0, 1, {Text(72, L"")}},
      {L"/d/a.ifc M:IFC5", 4, 5000.0, 0, 0, 1, {Text(72, L"IFC5")}},
      {L"/d/a.ifc M:IFC4_R z", 4, 5000.0, 0, 0, 1, {Text(72, L"IFC4_R")}},
      {L"/d/a.ifc Q:1 M:IFC2x3_FMH X", 4, 5000.0, 0, 0, 1, {Text(71, L"Q:1"), Text(71, L"X")}},
  };
  for (const Case& c : cases) {
    VNIfcText_set(g_exportInfo.outputPath, L"/d/before.ifc");
    g_exportInfo.viewDefinition = 4;
    g_exportInfo.zip = 1;
    g_exportInfo.spreadsheetOption2 = 7;
    g_exportInfo.cobieSpreadsheet = 0;
    g_exportInfo.optimise = 0;
    g_exportInfo.toleranceScale = VNIfcExport_scaleOfTolerance(5000.0);
    hsa::TheJournal().Clear();
    const std::string keyin = pw::ToUtf8(c.keyin);
    EXPECT_EQ(VNIfcExport_parseKeyinArguments(c.keyin), c.errors.empty()) << keyin;
    EXPECT_EQ(VNIfcText_get(g_exportInfo.outputPath), c.errors.empty() ? L"/d/a.ifc" : L"/d/before.ifc") << keyin;
    EXPECT_EQ(g_exportInfo.viewDefinition, c.view) << keyin;
    EXPECT_NEAR(VNIfcExport_toleranceOfScale(g_exportInfo.toleranceScale), c.tolerance, 1e-9) << keyin;
    EXPECT_EQ(g_exportInfo.cobieSpreadsheet, c.cobie) << keyin;
    EXPECT_EQ(g_exportInfo.optimise, c.optimise) << keyin;
    EXPECT_EQ(g_exportInfo.zip, c.zip) << keyin;
    EXPECT_EQ(g_exportInfo.spreadsheetOption2, 7) << keyin;
    EXPECT_EQ(Messages(10), c.errors) << keyin;
    if (c.cobie) {
      EXPECT_EQ(VNIfcText_get(g_exportInfo.spreadsheetPath), L"/d/a.xlsx");
    }
    // Unknown options and views are also printed to the console.
    EXPECT_EQ(hsa::TheJournal().OfKind("console").size(), c.errors.size()) << keyin;
  }
}

TEST_F(ExportDriver, AKeyinPathLongerThan255CharactersIsRefusedNotCut) {
  const std::wstring fits = L"/" + std::wstring(250, L'a') + L".ifc";
  ASSERT_EQ(fits.size(), 255u);
  ASSERT_TRUE(VNIfcExport_parseKeyinArguments(fits.c_str()));
  EXPECT_EQ(VNIfcText_get(g_exportInfo.outputPath), fits);

  hsa::TheJournal().Clear();
  const std::wstring tooLong = L"/" + std::wstring(251, L'a') + L".ifc";
  EXPECT_FALSE(VNIfcExport_parseKeyinArguments(tooLong.c_str()));
  EXPECT_EQ(VNIfcText_get(g_exportInfo.outputPath), fits);
  EXPECT_EQ(Messages(10), std::vector<std::string>{Text(kVNIfcMsgKeyinPathTooLong, tooLong)});
  // Nor is a path that only grows too long when its missing parts are added.
  const std::wstring noExtension = L"/" + std::wstring(253, L'a');
  EXPECT_FALSE(VNIfcExport_parseKeyinArguments(noExtension.c_str()));
  EXPECT_EQ(VNIfcText_get(g_exportInfo.outputPath), fits);

  // Through the command nothing is written, and the key-in failed.
  hsa::TheJournal().Clear();
  ASSERT_FALSE(Keyin(L"ifc export " + W("") + std::wstring(260, L'b') + L".ifc"));
  EXPECT_EQ(Messages(10).size(), 1u);
  EXPECT_TRUE(hsa::TheJournal().OfKind("cursor").empty());
}

TEST_F(ExportDriver, EngineOptionsAroundACobieRunAreRestored) {
  const std::wstring longFilter = std::wstring(70, L'f') + L"Filter.set";
  Define(L"IFC_EXP_FILTER", longFilter);
  Undefine(L"ORLUND_UNIQUE_NAMES");
  Define(L"IFC_EXPORT_NO_PROXIES", L"0.7");
  Undefine(L"IFC_EXP_FILTER_TYPES");
  Undefine(L"IFC_COBIE_SPREADSHEET");
  Undefine(L"IFC_EXP_COMPRESS");
  g_exportInfo.viewDefinition = VNIfcView_cobie;
  g_exportInfo.cobieSpreadsheet = 1;
  g_exportInfo.optimise = 0;
  VNIfcExport_saveEngineConfig();
  VNIfcExport_setEngineConfig();
  EXPECT_EQ(Cfg(L"IFC_EXP_FILTER"), L"IFC_COBieFilter.set");
  EXPECT_EQ(Cfg(L"ORLUND_UNIQUE_NAMES"), L"1");
  EXPECT_EQ(Cfg(L"IFC_EXPORT_NO_PROXIES"), L"1");
  EXPECT_EQ(Cfg(L"IFC_EXP_FILTER_TYPES"), L"1");
  EXPECT_EQ(Cfg(L"IFC_COBIE_SPREADSHEET"), L"1");
  EXPECT_EQ(Cfg(L"IFC_EXP_COMPRESS"), L"0");
  VNIfcExport_restoreEngineConfig();
  EXPECT_EQ(Cfg(L"IFC_EXP_FILTER"), longFilter);  // whole, however long
  EXPECT_EQ(Cfg(L"ORLUND_UNIQUE_NAMES"), L"0");   // undefined before: "0" after
  EXPECT_EQ(Cfg(L"IFC_EXPORT_NO_PROXIES"), L"1");
  EXPECT_EQ(Cfg(L"IFC_EXP_FILTER_TYPES"), L"0");
}

TEST_F(ExportDriver, EngineOptionsOfTheOtherViews) {
  struct Case {
    int view;
    const wchar_t* filter;
  } cases[] = {{0, L"Mine.set"},           {2, L"IFC_CV20Filter.set"},   {3, L"IFC_RV4Filter.set"},
               {4, L"IFC_DTV4Filter.set"}, {5, L"IFC_DTV4bsFilter.set"}, {9, L"Mine.set"}};
  for (const Case& c : cases) {
    Define(L"IFC_EXP_FILTER", L"Mine.set");
    Define(L"ORLUND_UNIQUE_NAMES", L"-3");
    Undefine(L"IFC_EXPORT_NO_PROXIES");
    g_exportInfo.viewDefinition = c.view;
    g_exportInfo.cobieSpreadsheet = 0;
    g_exportInfo.optimise = 1;
    VNIfcExport_saveEngineConfig();
    VNIfcExport_setEngineConfig();
    EXPECT_EQ(Cfg(L"IFC_EXP_FILTER"), c.filter) << c.view;
    EXPECT_EQ(Cfg(L"ORLUND_UNIQUE_NAMES"), L"1") << c.view;
    EXPECT_EQ(Cfg(L"IFC_EXPORT_NO_PROXIES"), L"0") << c.view;
    EXPECT_EQ(Cfg(L"IFC_EXP_COMPRESS"), L"1") << c.view;
    VNIfcExport_restoreEngineConfig();
    EXPECT_EQ(Cfg(L"IFC_EXP_FILTER"), L"Mine.set") << c.view;
  }
  // Without a saved filter the custom view leaves the variable undefined.
  Undefine(L"IFC_EXP_FILTER");
  g_exportInfo.viewDefinition = 0;
  VNIfcExport_saveEngineConfig();
  VNIfcExport_setEngineConfig();
  EXPECT_EQ(Cfg(L"IFC_EXP_FILTER"), L"<undefined>");
  VNIfcExport_restoreEngineConfig();
}

TEST_F(ExportDriver, RedefinedVariablesKeepTheirLevel) {
  hsaSystem_defineCfgVar(L"ORLUND_TEST_VAR", L"a", 2);
  VNIfcExport_redefineCfgVar(L"ORLUND_TEST_VAR", L"b");
  int level = -1;
  ASSERT_EQ(hsaSystem_getCfgVarLevel(&level, L"ORLUND_TEST_VAR"), HSA_SUCCESS);
  EXPECT_EQ(level, 2);
  EXPECT_EQ(Cfg(L"ORLUND_TEST_VAR"), L"b");
  VNIfcExport_redefineCfgVar(L"ORLUND_TEST_VAR", L"");
  EXPECT_EQ(Cfg(L"ORLUND_TEST_VAR"), L"<undefined>");
  VNIfcExport_redefineCfgVar(L"ORLUND_TEST_VAR", L"c");
  ASSERT_EQ(hsaSystem_getCfgVarLevel(&level, L"ORLUND_TEST_VAR"), HSA_SUCCESS);
  EXPECT_EQ(level, HSA_CFG_LEVEL_USER);
}

TEST_F(ExportDriver, HeaderListModelHas16RowsWithTheRoleWord) {
  for (int role : {4, 21, 22, -1}) {
    g_exportInfo.role = role;
    VNIfcText_set(g_exportInfo.firstName, L"Ada");
    VNIfcText_set(g_exportInfo.telecom[3], L"ada@example.org");
    VNIfcText_set(g_exportInfo.personAddress.fields[VNIfcAddress_town], L"London");
    VNIfcText_set(g_exportInfo.comment, L"");
    HeaderInfoListModel* model = VNIfcExport_buildHeaderListModel();
    ASSERT_EQ(hsaListModel_getRowCount(model), 16);
    auto cell = [&](int row, int column) {
      const wchar_t* text = hsaListCell_getDisplayText(hsaListModel_getCellAtIndexes(model, row, column));
      return std::wstring(text ? text : L"<none>");
    };
    const wchar_t* fields[] = {L"FirstName",    L"LastName", L"Role",       L"RoleName",     L"E-Mail", L"Phone",
                               L"Organization", L"Country",  L"PostalCode", L"City",         L"State",  L"AddressLine1",
                               L"AddressLine2", L"Comment",  L"System",     L"Authorization"};
    for (int row = 0; row < 16; ++row) {
      EXPECT_EQ(cell(row, 0), L"Author");
      EXPECT_EQ(cell(row, 1), L"");
      EXPECT_EQ(cell(row, 2), fields[row]);
      EXPECT_EQ(cell(row, 4), row == 2 ? L"integer" : L"string");
      EXPECT_EQ(cell(row, 5), row < 6 ? L"AuthorInformation" : row < 13 ? L"OrganizationInformation" : L"StepFile");
      EXPECT_EQ(cell(row, 6), L"");
    }
    EXPECT_EQ(cell(0, 3), L"Ada");
    EXPECT_EQ(cell(2, 3), std::to_wstring(role));
    EXPECT_EQ(cell(3, 3), role == 4 ? L"ARCHITECT" : role == 21 ? L"RESELLER" : L"");
    EXPECT_EQ(cell(4, 3), L"ada@example.org");
    EXPECT_EQ(cell(9, 3), L"London");
    EXPECT_EQ(cell(13, 3), L"");
    hsaListModel_destroy(model, true);
  }
}

TEST_F(ExportDriver, OutputFolderCheck) {
  EXPECT_FALSE(VNIfcExport_checkOutputFolder(L""));
  EXPECT_EQ(Messages(17), std::vector<std::string>{Text(11)});
  // A missing folder is made; the file made to test it goes again, so that a run that fails
  // leaves no empty output behind.
  EXPECT_TRUE(VNIfcExport_checkOutputFolder(W("new/deeper/a.ifc").c_str()));
  EXPECT_TRUE(fs::is_directory(Path("new/deeper")));
  EXPECT_FALSE(fs::exists(Path("new/deeper/a.ifc")));
  // An existing file stays as it was.
  std::ofstream(Path("new/deeper/b.ifc")) << "kept";
  EXPECT_TRUE(VNIfcExport_checkOutputFolder(W("new/deeper/b.ifc").c_str()));
  EXPECT_EQ(otest::ReadFile(Path("new/deeper/b.ifc")), "kept");
  // A folder that cannot be made (a file is in its way).
  std::ofstream(Path("blocker")) << "x";
  hsa::TheJournal().Clear();
  EXPECT_FALSE(VNIfcExport_checkOutputFolder(W("blocker/a.ifc").c_str()));
  EXPECT_EQ(Messages(17), std::vector<std::string>{Text(50, W("blocker/a.ifc"))});
}

// One cylinder on a displayed level: the least a run writes a file of.
constexpr const char* kOneColumn =
    R"([{"id": 31, "pos": 1, "type": 23, "level": 1, "base": [0, 0, 0], "top": [0, 0, 3000],
         "baseRadius": 500, "topRadius": 500}], "levels": [{"id": 1, "name": "A", "displayed": true}])";

// A write that fails is a failed run. Here another application puts a folder where the output
// goes while the run walks the design (when the host draws the walk's bar and takes its events):
// the rename at the end fails. The log gives the reason; the message centre shows the failure as
// an error instead of the batch notice, so the key-in fails; no file is left that the run did not
// write whole (no temporary file, no empty output, no archive of an older file).
TEST_F(ExportDriver, AWriteThatFailsIsAFailedRun) {
  HSA_REQUIRE_SCHEMAS();
  hsa::Session::Get().Reset();
  StartNormally("{}", "", kOneColumn);
  ASSERT_FALSE(HasFatalFailure());
  struct Blocker {
    std::string output;
    bool blocked = false;
    static void OnBar(const wchar_t*, int, void* userData) {
      auto* self = static_cast<Blocker*>(userData);
      if (self->blocked) return;
      fs::create_directories(fs::path(self->output) / "in the way");
      self->blocked = true;
    }
  };
  const struct {
    const wchar_t* options;
    const char* folder;
  } cases[] = {{L"M:IFC4_RV", "ifc4"}, {L"M:IFC2x3_CV", "ifc2x3"}, {L"M:IFC4_RV Z", "zipped"}};
  for (const auto& c : cases) {
    const std::wstring options = c.options;
    const std::string name = std::string("out/") + c.folder + "/a.ifc";
    const std::string tag = pw::ToUtf8(options);
    hsa::TheJournal().Clear();
    Blocker blocker{Path(name)};
    {
      hsa::CompletionBarHookRegistration hook(&Blocker::OnBar, &blocker);
      EXPECT_FALSE(Keyin(L"ifc export " + W(name) + L" " + options)) << tag;
    }
    ASSERT_TRUE(blocker.blocked) << tag << ": no bar was drawn";
    EXPECT_EQ(Messages(10), std::vector<std::string>{Text(kVNIfcMsgExportFailed, W(name))}) << tag;
    for (const std::string& brief : Messages())
      EXPECT_EQ(brief.find("Batch mode IFC export finished"), std::string::npos) << tag;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(fs::path(Path(name)).parent_path()))
      left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"a.ifc", "a.ifc.log"})) << tag;  // a.ifc: the folder in the way
    const std::wstring log = vtest::ReadExportLog(Path(name) + ".log");
    EXPECT_NE(log.find(L"cannot replace: Is a directory"), std::wstring::npos) << tag;
    EXPECT_NE(log.find(VNIfcApp_formatMessage(kVNIfcMsgExportFailed, 1023, W(name))), std::wstring::npos) << tag;
  }
}

// Every file a run writes beside its output is written as the output is, under a temporary name
// and renamed: links in the places of the output and its log are replaced, never written through
// (what they name keeps its content, or is never made). Without recovery the files of its names
// are another's and stay as they are.
TEST_F(ExportDriver, FilesBesideTheOutputAreNeverWrittenThroughALink) {
  HSA_REQUIRE_SCHEMAS();
  hsa::Session::Get().Reset();
  StartNormally("{}", "", kOneColumn);
  ASSERT_FALSE(HasFatalFailure());
  const std::string named = Path("named.txt");
  std::ofstream(named) << "theirs";
  for (const char* view : {"IFC2x3_CV", "IFC4_RV"}) {
    SCOPED_TRACE(view);
    const fs::path folder = Path(std::string("out/") + view);
    fs::create_directories(folder);
    const std::string output = (folder / "a.ifc").string();
    fs::create_symlink(folder / "nowhere.ifc", output);
    fs::create_symlink(named, output + ".log");
    fs::create_symlink(named, output + ".trace");
    for (const char* extension : {".crash", ".state", ".tmp_ifc"}) std::ofstream(output + extension) << "kept";
    ASSERT_TRUE(Keyin(L"ifc export " + pw::FromUtf8(output) + L" M:" + pw::FromUtf8(view)));
    EXPECT_FALSE(fs::is_symlink(output));
    EXPECT_EQ(otest::ReadFile(output).rfind("ISO-10303-21;", 0), 0u);
    EXPECT_FALSE(fs::is_symlink(output + ".log"));
    EXPECT_NE(vtest::ReadExportLog(output + ".log").find(L"@CORVANE IFC EXPORT LOG FILE V2@"), std::wstring::npos);
    EXPECT_EQ(otest::ReadFile(named), "theirs");
    EXPECT_TRUE(fs::is_symlink(output + ".trace"));
    for (const char* extension : {".crash", ".state", ".tmp_ifc"})
      EXPECT_EQ(otest::ReadFile(output + extension), "kept") << extension;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"a.ifc", "a.ifc.crash", "a.ifc.log", "a.ifc.state", "a.ifc.tmp_ifc",
                                              "a.ifc.trace"}));
  }
}

TEST_F(ExportDriver, ZipOfTheOutput) {
  std::ofstream(Path("out/a.ifc")) << "ISO-10303-21;";
  EXPECT_EQ(VNIfcExport_zipFile(W("out/a.ifc").c_str(), W("out/a.zip").c_str()), 0);
  EXPECT_TRUE(fs::exists(Path("out/a.zip")));
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(VNIfcExport_zipFile(W("out/missing.ifc").c_str(), W("out/b.zip").c_str()), HSA_ERROR);
  EXPECT_EQ(Messages(10).size(), 1u);
}

TEST_F(ExportDriver, WorksetModes) {
  struct Case {
    const wchar_t* value;
    int mode;
  } cases[] = {{nullptr, -1}, {L"0", 0}, {L"1", 1}, {L"2", 2}, {L"3", -2}, {L"", -2}};
  for (const Case& c : cases) {
    if (c.value)
      Define(L"IFC_WORKSET", c.value);
    else
      Undefine(L"IFC_WORKSET");
    EXPECT_EQ(VNIfcExport_getWorksetMode(), c.mode) << (c.value ? pw::ToUtf8(c.value) : "undefined");
  }
}

TEST_F(ExportDriver, SpreadsheetProgramCheck) {
  pw::SetRunningProcesses({L"init", L"EXCEL.EXE"});
  // Retry (any answer but 4), then stop.
  hsa::Session::Get().QueueAnswers({1, 4});
  EXPECT_FALSE(VNIfcExport_checkExcelNotRunning());
  EXPECT_EQ(Boxes().size(), 2u);
  pw::SetRunningProcesses({L"init"});
  hsa::TheJournal().Clear();
  EXPECT_TRUE(VNIfcExport_checkExcelNotRunning());
  EXPECT_TRUE(Boxes().empty());
  pw::ClearRunningProcesses();
}

TEST_F(ExportDriver, FileChoosers) {
  // An empty output path starts from the one of the start-up; a cancelled dialog empties it.
  VNIfcText_set(g_exportInfo.outputPath, L"");
  hsa::Session::Get().QueueFileChoice(W("out/chosen.ifc"));
  EXPECT_TRUE(VNIfcExport_pickOutputFile());
  EXPECT_EQ(VNIfcText_get(g_exportInfo.outputPath), W("out/chosen.ifc"));
  hsa::Session::Get().QueueFileChoice(std::nullopt);
  EXPECT_FALSE(VNIfcExport_pickOutputFile());
  EXPECT_EQ(VNIfcText_get(g_exportInfo.outputPath), L"");

  VNIfcText_set(g_exportInfo.spreadsheetPath, L"");
  hsa::Session::Get().QueueFileChoice(W("out/sheet.xlsx"));
  EXPECT_TRUE(VNIfcExport_pickSpreadsheetFile());
  EXPECT_EQ(VNIfcText_get(g_exportInfo.spreadsheetPath), W("out/sheet.xlsx"));
  const auto dialogs = hsa::TheJournal().OfKind("fileDialog");
  ASSERT_FALSE(dialogs.empty());
  EXPECT_NE(dialogs.back().ToJson().find("house.xlsx"), std::string::npos) << dialogs.back().ToJson();
}

}  // namespace
