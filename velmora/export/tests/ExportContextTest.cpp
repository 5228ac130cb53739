// The entry point and the export context: current context, toolkit start,
// saving, the closing message and the optimiser key-ins.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/journal.h>
#include <hsa/port/app.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <velmora/VelmoraAPI.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/VelmoraApp.h>
#include <velmora/testing/ExportFixture.h>
#include "ifccheck_gtest.h"

namespace {

// Gathers the named field of each journal entry of one kind, in journal order; because Export
// clears the journal first, the lists hold only the entries of the most recent export.
std::vector<std::string> Journalled(const char* kind, const char* field) {
  std::vector<std::string> texts;
  for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind(kind)) texts.push_back(e.Get(field));
  return texts;
}
std::vector<std::string> Keyins() { return Journalled("keyin", "text"); }
std::vector<std::string> Messages() { return Journalled("messageCentre", "brief"); }

class EntryPoint : public vtest::DesignFixture {
 protected:
  // Runs the export and answers whether the context was gone afterwards.
  void Export(const std::wstring& path, bool flag1 = false, bool flag2 = false) {
    // Clearing here keeps key-ins and messages of an earlier export or loop case out of what the
    // test then reads.
    hsa::TheJournal().Clear();
    vtest::HeaderList header;
    VelmoraAPI_Export(path.c_str(), 1.0, 1000.0, header.Get(), flag1, flag2);
    // Every export through the entry point must leave no context current, as the lifetime test
    // below shows for a context made directly.
    EXPECT_EQ(CExportContext::GetCurrent(), nullptr);
  }
};

// The library's application object is registered for the host at load, and
// constructed without an application name.
TEST(ApplicationObject, RegisteredWithoutAName) {
  const std::vector<CWinApp*> apps = pw::RegisteredApps();
  // Other application objects may be registered too, so the library's one is picked by its dynamic
  // type.
  const auto it =
      std::find_if(apps.begin(), apps.end(), [](CWinApp* app) { return dynamic_cast<CVelmoraApp*>(app) != nullptr; });
  ASSERT_NE(it, apps.end());
  EXPECT_EQ((*it)->m_pszAppName, nullptr);
}

TEST_F(EntryPoint, ContextIsCurrentOnlyWhileItLives) {
  EXPECT_EQ(CExportContext::GetCurrent(), nullptr);
  {
    // Built with null, the context is current from construction until its destructor runs at the
    // closing brace.
    CExportContext context(nullptr);
    EXPECT_EQ(CExportContext::GetCurrent(), &context);
  }
  EXPECT_EQ(CExportContext::GetCurrent(), nullptr);
}

TEST_F(EntryPoint, WritesTheFileAndEndsWithTheCount) {
  const std::string path = ScratchPath("house.ifc");
  Export(pw::FromUtf8(path));
  ASSERT_TRUE(std::filesystem::exists(path));
  const std::vector<std::string> messages = Messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "Exported 2 elements from 1 models");
  hsa::testing::ExpectValidIfcFile(path, "IFC4");
  // The export's design is gone and nothing is left current to write into.
  EXPECT_TRUE(RoseDesign::Current() == nullptr || RoseDesign::Current()->InstanceCount() == 0);
}

TEST_F(EntryPoint, StartsTheToolkitOncePerProcess) {
  Export(ScratchPathW("first.ifc"));
  // A second start would set the reporter's detail level again.
  RoseErrorReporter::SetDetailLevel(1);
  Export(ScratchPathW("second.ifc"));
  EXPECT_EQ(RoseErrorReporter::DetailLevel(), 1);
  RoseErrorReporter::SetDetailLevel(3);
  // A direct start after the toolkit is already running still reports success.
  EXPECT_TRUE(IfcExp_StartToolkit());
}

TEST_F(EntryPoint, FailedSaveIsReportedAndNotHandedOn) {
  // Compression is on, so a successful save would have produced optimiser key-ins; the empty
  // key-in list below shows the failed save hands nothing on.
  hsa::Session::Get().DefineCfg(L"IFC_EXP_COMPRESS", L"1");
  const std::wstring path = ScratchPathW("missing-folder/house.ifc");
  Export(path);
  const std::vector<std::string> messages = Messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "Failed to write to file " + pw::ToUtf8(path));
  // No message may carry the closing count once the save has failed.
  for (const std::string& text : messages) EXPECT_EQ(text.find("Exported"), std::string::npos) << text;
  EXPECT_TRUE(Keyins().empty());
  EXPECT_FALSE(std::filesystem::exists(pw::ToUtf8(path)));
}

// flag1 and flag2 go to the export as its last two arguments; taskLoaded loads the add-in
// beforehand; switches is the text placed before "-h".
struct CompressCase {
  const char* what;
  std::optional<std::wstring> value;  // IFC_EXP_COMPRESS, nullopt: undefined
  bool flag1, flag2, taskLoaded;
  bool expectLoad, expectOptimise;
  const char* switches;
};

TEST_F(EntryPoint, OptimiserKeyinsFollowTheCompressSwitch) {
  // Only a value read as nonzero turns the optimiser on: "2x" counts, "abc" and "0" do not, and
  // the flags alone do nothing. For "on, first flag" the expected key-ins are the load key-in and
  // then brightpress optimize -s -h "<path>"; with the add-in already loaded, only the optimize
  // key-in remains.
  const CompressCase cases[] = {
      {"undefined", std::nullopt, false, false, false, false, false, ""},
      {"zero", L"0", true, true, false, false, false, ""},
      {"not a number", L"abc", false, false, false, false, false, ""},
      {"on, no flag", L"1", false, false, false, true, true, ""},
      {"on, first flag", L"1", true, false, false, true, true, "-s "},
      {"on, second flag", L"2x", false, true, false, true, true, "-s "},
      {"on, add-in loaded", L"1", false, false, true, false, true, ""},
  };
  const std::wstring path = ScratchPathW("house.ifc");
  for (const CompressCase& c : cases) {
    hsa::Session& host = hsa::Session::Get();
    // Undefining the value in the first case keeps a setting from earlier tests from leaking into
    // it.
    if (c.value)
      host.DefineCfg(L"IFC_EXP_COMPRESS", *c.value);
    else
      host.UndefineCfg(L"IFC_EXP_COMPRESS");
    if (c.taskLoaded) {
      ASSERT_TRUE(host.RunKeyin(L"hsa load BrightpressAddin"));
    }
    Export(path, c.flag1, c.flag2);
    std::vector<std::string> expected;
    if (c.expectLoad) expected.push_back("hsa load Corvane.Building.Brightpress");
    if (c.expectOptimise)
      expected.push_back(std::string("brightpress optimize ") + c.switches + "-h \"" + pw::ToUtf8(path) + "\"");
    EXPECT_EQ(Keyins(), expected) << c.what;
    // Unloading after each loaded case lets the next case see the add-in unloaded again.
    if (c.taskLoaded) {
      ASSERT_TRUE(host.RunKeyin(L"hsa unload BrightpressAddin"));
    }
  }
}

TEST_F(EntryPoint, PathThatWouldAddKeyinTextIsNotHandedOn) {
  hsa::Session::Get().DefineCfg(L"IFC_EXP_COMPRESS", L"1");
  // Each name holds a quote, newline, tab or line separator, any of which would change the key-in
  // if placed in its quoted path.
  for (const std::string name : {"a\"b.ifc", "a\nhsa unload x.ifc", "tab\t.ifc", "line\u2028sep.ifc"}) {
    const std::wstring path = ScratchPathW(name);
    Export(path);
    // The file is still written; only the hand-off is skipped.
    EXPECT_TRUE(std::filesystem::exists(pw::ToUtf8(path))) << name;
    EXPECT_TRUE(Keyins().empty()) << name;
    const std::vector<hsa::JournalEntry> messages = hsa::TheJournal().OfKind("messageCentre");
    ASSERT_FALSE(messages.empty()) << name;
    EXPECT_NE(messages.back().Get("brief").find("not handed to the optimiser"), std::string::npos) << name;
    // The details carry the whole path, and the message is sent at priority 10.
    EXPECT_EQ(messages.back().Get("details"), pw::ToUtf8(path)) << name;
    EXPECT_EQ(messages.back().Number("priority"), 10) << name;
  }
}

}  // namespace
