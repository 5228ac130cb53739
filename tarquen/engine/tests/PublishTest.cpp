// The hand-over of a written file to the optimiser add-in: which key-ins go
// out for the two variables, the spreadsheet path and the close flags.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/journal.h>
#include <hsa/port/files.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>

#include "engine/SavePasses.h"
#include "testing/ModelFixture.h"

namespace {

// The add-in load key-in is expected first whenever the add-in task has not been loaded before the
// hand-over.
constexpr const char* LOAD = "hsa load Corvane.Building.Brightpress";

// The texts of the key-ins, in the order the host journals them.
std::vector<std::string> Keyins() {
  std::vector<std::string> texts;
  for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("keyin")) texts.push_back(e.Get("text"));
  return texts;
}

// compress and spreadsheet hold the values of IFC_EXP_COMPRESS and IFC_COBIE_SPREADSHEET;
// std::nullopt leaves the variable undefined. taskLoaded runs the add-in task first, so LOAD is
// not expected.
struct PublishCase {
  const char* name;
  std::optional<std::wstring> compress, spreadsheet;
  const wchar_t* ifcPath;
  const wchar_t* spreadsheetPath;
  bool flagB, flagC, flagD, taskLoaded;
  std::vector<std::string> keyins;
  std::vector<std::string> messages;  // "priority: text"
};

class Publish : public ::testing::TestWithParam<PublishCase> {
 protected:
  // Each case starts and ends on a reset session, so variables and a loaded task do not carry over
  // to the next case.
  void SetUp() override { hsa::Session::Get().Reset(); }
  void TearDown() override { hsa::Session::Get().Reset(); }
};

TEST_P(Publish, SendsTheKeyinsOfTheCase) {
  const PublishCase& c = GetParam();
  hsa::Session& session = hsa::Session::Get();
  if (c.compress) session.DefineCfg(L"IFC_EXP_COMPRESS", *c.compress);
  if (c.spreadsheet) session.DefineCfg(L"IFC_COBIE_SPREADSHEET", *c.spreadsheet);
  // The task is started before the journal is cleared, so the script's own key-ins are not
  // compared.
  if (c.taskLoaded) {
    ASSERT_TRUE(session.RunScript("@task BrightpressAddin"));
  }
  hsa::TheJournal().Clear();
  // The spreadsheet path is passed through a local copy as non-const wide text (sheet.data()), and
  // as null when the case has none.
  std::wstring sheet = c.spreadsheetPath ? c.spreadsheetPath : L"";
  // flagC is passed by address, so it is copied out of the const case.
  bool flagC = c.flagC;
  Publish_afterExport(c.ifcPath, c.spreadsheetPath ? sheet.data() : nullptr, true, c.flagB, &flagC, c.flagD);
  EXPECT_EQ(Keyins(), c.keyins);
  EXPECT_EQ(tarquen::testing::Messages(), c.messages);
}

// -s appears with spreadsheet "1" and with flagD set, as the CompressAndSpreadsheet and
// SyncFlagAddsS cases show.
const std::string OPTIMIZE = R"(brightpress optimize -h "/p/house.ifc")";
const std::string OPTIMIZE_S = R"(brightpress optimize -s -h "/p/house.ifc")";
const std::string CONVERT_IFC = R"(brightpress convert "/p/house.ifc")";
const std::string STARTING = "12: Starting translation /p/house.ifc to COBie spreadsheet /p/house.xlsx ...";
// Expected when either path holds a double quote or a control character; nothing at all is sent
// then, not even LOAD.
const std::string REFUSED =
    "10: The IFC file is not handed to the optimiser add-in: a path holds a double quote or a control character";

// Across the cases: spreadsheet "1" gives "sync:off" and the "-o" option; "2" with flags B and C
// gives "sync:on" and no "-o". Values "0", text values and a spreadsheet variable without a path
// send nothing for the spreadsheet. Each case is named after its name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, Publish,
    ::testing::Values(
        PublishCase{"CompressAloneLoadsTheAddinAndOptimises",
                    L"1",
                    std::nullopt,
                    L"/p/house.ifc",
                    nullptr,
                    false,
                    false,
                    false,
                    false,
                    {LOAD, OPTIMIZE},
                    {}},
        PublishCase{"CompressWithLoadedAddinOnlyOptimises",
                    L"1",
                    L"0",
                    L"/p/house.ifc",
                    L"/p/house.xlsx",
                    false,
                    false,
                    false,
                    true,
                    {OPTIMIZE},
                    {}},
        PublishCase{
            "SyncFlagAddsS", L"1", std::nullopt, L"/p/house.ifc", nullptr, false, false, true, true, {OPTIMIZE_S}, {}},
        PublishCase{"CompressAndSpreadsheet",
                    L"1",
                    L"1",
                    L"/p/house.ifc",
                    L"/p/house.xlsx",
                    false,
                    false,
                    false,
                    false,
                    // The host journals a key-in without its trailing blank (" -o ").
                    {LOAD, OPTIMIZE_S, "brightpress convert sync:off", CONVERT_IFC,
                     R"(brightpress convert "/p/house.xlsx" -o)"},
                    {STARTING}},
        PublishCase{"SpreadsheetAloneSyncWithoutOutputOption",
                    std::nullopt,
                    L"2",
                    L"/p/house.ifc",
                    L"/p/house.xlsx",
                    true,
                    true,
                    false,
                    true,
                    {"brightpress convert sync:on", CONVERT_IFC, R"(brightpress convert "/p/house.xlsx")"},
                    {STARTING}},
        PublishCase{"SpreadsheetWithoutPathDoesNothing",
                    L"0",
                    L"1",
                    L"/p/house.ifc",
                    nullptr,
                    false,
                    false,
                    false,
                    false,
                    {},
                    {}},
        PublishCase{"NothingWithoutVariables",
                    std::nullopt,
                    std::nullopt,
                    L"/p/house.ifc",
                    L"/p/house.xlsx",
                    false,
                    true,
                    true,
                    false,
                    {},
                    {}},
        PublishCase{
            "TextIsNoNumber", L"on", L"yes", L"/p/house.ifc", L"/p/house.xlsx", false, false, false, false, {}, {}},
        PublishCase{"QuoteInIfcPathSendsNothing",
                    L"1",
                    std::nullopt,
                    L"/p/a\" -x \"b.ifc",
                    nullptr,
                    false,
                    false,
                    false,
                    false,
                    {},
                    {REFUSED}},
        PublishCase{"ControlCharacterInSpreadsheetPathSendsNothing",
                    L"1",
                    L"1",
                    L"/p/house.ifc",
                    L"/p/a\nb.xlsx",
                    false,
                    false,
                    false,
                    false,
                    {},
                    {REFUSED}}),
    [](const ::testing::TestParamInfo<PublishCase>& info) { return std::string(info.param.name); });

// Only a model written is handed over: one read and closed sends nothing.
class PublishOnClose : public tarquen::testing::ModelFixture {};

TEST_F(PublishOnClose, ModelOpenedForReadingPublishesNothing) {
  hsa::Session::Get().DefineCfg(L"IFC_EXP_COMPRESS", L"1");
  // A minimal IFC2X3 file with a project and a length unit, enough for the model to open for
  // reading.
  const std::string text =
      "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('','',(''),(''),'','','');\n"
      "FILE_SCHEMA(('IFC2X3'));\nENDSEC;\nDATA;\n#1=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);\n"
      "#2=IFCUNITASSIGNMENT((#1));\n#3=IFCPROJECT('0YvctVUKr0kugbFTf53O9L',$,'P',$,$,$,$,$,#2);\nENDSEC;\n"
      "END-ISO-10303-21;\n";
  tarquen::testing::Scratch scratch("publish");
  const std::string path = (scratch.Path() / "read.ifc").string();
  ASSERT_TRUE(pw::WriteTextFile(pw::FromUtf8(path), pw::FromUtf8(text)));
  ASSERT_EQ(VNTarquenModel_open(m_model, pw::FromUtf8(path).c_str(), false), 0);
  // The journal is cleared after opening, so only what the close sends is compared.
  hsa::TheJournal().Clear();
  ASSERT_EQ(VNTarquenModel_close(m_model, nullptr, false, false, nullptr, false), 0);
  EXPECT_EQ(Keyins(), std::vector<std::string>{});
}

// A written model closed hands its file over with the model's path.
TEST_F(PublishOnClose, WrittenModelIsOptimised) {
  // The variable is defined as in the read case, so only the open mode makes the two results
  // differ.
  hsa::Session::Get().DefineCfg(L"IFC_EXP_COMPRESS", L"1");
  OpenForWrite("written");
  ASSERT_EQ(VNTarquenModel_close(m_model, nullptr, false, false, nullptr, false), 0);
  // The written file in the fixture's scratch folder is quoted after -h. LOAD comes first because
  // this fixture never loads the add-in task.
  EXPECT_EQ(Keyins(), (std::vector<std::string>{
                          LOAD, "brightpress optimize -h \"" + (m_scratch->Path() / "written.ifc").string() + "\""}));
}

}  // namespace
