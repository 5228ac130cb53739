// A recoverable IFC2x3 export of the example ended by a real crash of the process in its third
// model (the house, its structure reference and the site nested in it), then resumed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>

#include <hsa/core/output.h>
#include <hsa/port/text.h>
#include <velmora/testing/ExportFixture.h>

#include "PluginFixture.h"
#include "ifccheck_gtest.h"

namespace {

namespace fs = std::filesystem;

// The file without the two times that follow the real clock: the header's and the owner history's.
std::string Timeless(const std::string& text) {
  static const std::regex header(R"(FILE_NAME\('([^']*)','[^']*')"), history(R"((=IFCOWNERHISTORY\(.*,)\d+\);)");
  return std::regex_replace(std::regex_replace(text, header, "FILE_NAME('$1','T'"), history, "$1D);");
}

class RecoveryEndToEnd : public otest::PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    if (HasFatalFailure()) return;
    HSA_REQUIRE_SCHEMAS();
    std::string error;
    ASSERT_TRUE(vtest::LoadExampleDesign(&error)) << error;
    DefineFolders();
    ASSERT_TRUE(Start());
    hsa::Session::Get().SetClock(1767225600, 0);
    Define(L"IFC_EXPORT_RECOVERY", L"1");
    hsa::TheJournal().Clear();
  }
  std::wstring ExportKeyin() const { return L"ifc export " + W("out/house2x3.ifc") + L" M:IFC2x3_CV"; }

  // Runs the export in a child process that kills itself, as a crash would end it, at the first
  // bar update after the crash file of model 3 was written: while the walk is in model 3.
  ::testing::AssertionResult CrashInModel3() {
    const std::string crash = Path("out/house2x3.ifc.crash");
    const pid_t child = ::fork();
    if (child < 0) return ::testing::AssertionFailure() << "fork";
    if (child == 0) {
      struct Crash {
        static void OnBar(const wchar_t*, int, void* crash) {
          if (otest::ReadFile(*static_cast<const std::string*>(crash)).rfind("MODEL\n1\n3\n", 0) == 0)
            ::kill(::getpid(), SIGKILL);
        }
      };
      const hsa::CompletionBarHookRegistration hook(&Crash::OnBar, const_cast<std::string*>(&crash));
      hsa::Session::Get().RunKeyin(ExportKeyin());
      ::_exit(0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return ::testing::AssertionFailure() << "lost the child";
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
      return ::testing::AssertionFailure() << "the export did not stop in model 3";
    return ::testing::AssertionSuccess();
  }
};

// Yes after the crash restores the copy made when the site model began: the house and the
// structure are not walked again, the site is, and the file is the uninterrupted export's.
TEST_F(RecoveryEndToEnd, ResumeWritesTheFileOfAnUninterruptedExport) {
  const std::string path = Path("out/house2x3.ifc");
  // The first export gives the host's elements their ids for good: the reference is the second.
  ASSERT_TRUE(Keyin(ExportKeyin()));
  ASSERT_TRUE(Keyin(ExportKeyin()));
  const std::string reference = otest::ReadFile(path);
  fs::remove(path);
  ASSERT_TRUE(CrashInModel3());
  const std::string site = HSA_SOURCE_DIR "/examples/site.plx";
  EXPECT_EQ(otest::ReadFile(path + ".crash"), std::string("MODEL\n1\n3\nSite\n").append(site).append("\n"));
  EXPECT_FALSE(fs::exists(path));
  hsa::TheJournal().Clear();
  hsa::Session::Get().QueueAnswers({6});
  ASSERT_TRUE(Keyin(ExportKeyin()));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].Get("text").find(
                std::string("The last IFC export aborted at model \"Site\" from file ").append(site).append(".")),
            std::string::npos);
  EXPECT_EQ(Timeless(otest::ReadFile(path)), Timeless(reference));
  hsa::testing::ExpectValidIfcFile(path, "IFC2X3");
  // Only the site is walked again; the house and the structure come with the copy.
  const std::wstring log = vtest::ReadExportLog(path + ".log");
  EXPECT_NE(log.find(L" elements of site::Site were exported."), std::wstring::npos);
  for (const wchar_t* model : {L"house::Building", L"structure::Structure"})
    EXPECT_EQ(log.find(std::wstring(L" elements of ").append(model)), std::wstring::npos) << pw::ToUtf8(model);
  for (const char* extension : {".crash", ".tmp_ifc", ".state", ".trace"})
    EXPECT_FALSE(fs::exists(path + extension)) << extension;
}

// The passes before the save that read the host's elements of products made before the crash see
// them in a resumed export too: the house's standard walls, in the copy, meet as they do in an
// export that never stopped (the garden wall's start at the compound wall's path).
TEST_F(RecoveryEndToEnd, ResumedWallsMeetAsInAnUninterruptedExport) {
  const std::string path = Path("out/house2x3.ifc");
  ASSERT_TRUE(Keyin(ExportKeyin()));
  ASSERT_TRUE(Keyin(ExportKeyin()));
  const std::string reference = otest::ReadFile(path);
  ASSERT_NE(reference.find(".ATPATH."), std::string::npos);
  fs::remove(path);
  ASSERT_TRUE(CrashInModel3());
  hsa::Session::Get().QueueAnswers({6});
  ASSERT_TRUE(Keyin(ExportKeyin()));
  EXPECT_EQ(Timeless(otest::ReadFile(path)), Timeless(reference));
}

}  // namespace
