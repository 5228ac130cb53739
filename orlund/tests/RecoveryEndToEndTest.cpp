// A recoverable IFC2x3 export of the example ended by a real crash of the process in its third
// model (the house, its structure reference and the site nested in it), then resumed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>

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

  // Runs the export in a child process and kills it once the crash file of model 3 is written.
  // The trace file is a FIFO read here: the child opens it for each entry and blocks while no
  // reader has it open, so after the entry that ends model 2 the child waits at the next one
  // (model 3 begins: its copy, state and crash file are written by then) until it is killed.
  ::testing::AssertionResult CrashInModel3() {
    const std::string trace = Path("out/house2x3.ifc.trace");
    if (::mkfifo(trace.c_str(), 0600) != 0) return ::testing::AssertionFailure() << "mkfifo " << trace;
    const pid_t child = ::fork();
    if (child < 0) return ::testing::AssertionFailure() << "fork";
    if (child == 0) {
      hsa::Session::Get().RunKeyin(ExportKeyin());
      ::_exit(0);
    }
    std::string text;
    bool childEnded = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    auto model2Finished = [&] {
      const size_t begun = text.find("starting conversion model 2");
      return begun != std::string::npos && text.find("finish the step", begun) != std::string::npos;
    };
    while (!model2Finished() && !childEnded && std::chrono::steady_clock::now() < deadline) {
      const int fd = ::open(trace.c_str(), O_RDONLY | O_NONBLOCK);
      if (fd < 0) break;
      // One writer at a time: read until it closes.
      for (bool closed = false; !closed && std::chrono::steady_clock::now() < deadline;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
          char buffer[4096];
          const ssize_t n = ::read(fd, buffer, sizeof buffer);
          if (n > 0) text.append(buffer, static_cast<size_t>(n));
          closed = n == 0;
        } else if (int status = 0; ::waitpid(child, &status, WNOHANG) == child) {
          childEnded = true;
          break;
        }
      }
      ::close(fd);
    }
    // The child now makes the copy of model 3 and its crash file, then waits at the trace.
    const std::string crash = Path("out/house2x3.ifc.crash");
    while (!childEnded && std::chrono::steady_clock::now() < deadline &&
           otest::ReadFile(crash).find("MODEL\n1\n3\n") != 0) {
      int status = 0;
      childEnded = ::waitpid(child, &status, WNOHANG) == child;
      ::usleep(10000);
    }
    if (!childEnded) {
      ::kill(child, SIGKILL);
      int status = 0;
      ::waitpid(child, &status, 0);
    }
    ::unlink(trace.c_str());
    if (childEnded || !model2Finished()) return ::testing::AssertionFailure() << "the export did not stop:\n" << text;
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
  const fs::path settings = Scratch() / "settings";
  ASSERT_EQ(otest::CopyExampleSettingsWithStandardWalls(settings), "");
  Define(L"IFCDIR_SETTING", pw::FromUtf8(settings.string() + "/"));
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
