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
  // The trace file is a FIFO: the child opens it by its path for each entry and blocks while no
  // reader has it open. Until model 2 has ended a reader has it open (the next one is opened before
  // the last is closed: an entry written between the two would be lost, or kill the child by
  // SIGPIPE). Then a fresh FIFO that nobody reads takes the path: the child writes the copy, state
  // and crash file of model 3 and blocks at the next entry until it is killed. If that crash file
  // came before the swap, the child may have gone on through the old FIFO: the crash is run again.
  ::testing::AssertionResult CrashInModel3() {
    ::testing::AssertionResult result = ::testing::AssertionFailure();
    const std::string path = Path("out/house2x3.ifc");
    for (int run = 0; run < 3; ++run) {
      bool late = false;
      result = CrashOnceInModel3(&late);
      if (!late) return result;
      for (const char* extension : {"", ".crash", ".tmp_ifc", ".state"}) fs::remove(path + extension);
    }
    return result;
  }

  ::testing::AssertionResult CrashOnceInModel3(bool* late) {
    const std::string trace = Path("out/house2x3.ifc.trace"), gate = trace + ".gate";
    if (::mkfifo(trace.c_str(), 0600) != 0 || ::mkfifo(gate.c_str(), 0600) != 0)
      return ::testing::AssertionFailure() << "mkfifo " << trace;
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
    char buffer[4096];
    int fd = ::open(trace.c_str(), O_RDONLY | O_NONBLOCK);
    while (fd >= 0 && !model2Finished() && !childEnded && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 100) > 0) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) text.append(buffer, static_cast<size_t>(n));
        if (n == 0) {
          // The writer closed: this reader would report the hang-up at once from now on.
          const int next = ::open(trace.c_str(), O_RDONLY | O_NONBLOCK);
          ::close(fd);
          fd = next;
        }
      } else if (int status = 0; ::waitpid(child, &status, WNOHANG) == child) {
        childEnded = true;
      }
    }
    const bool swapped = ::rename(gate.c_str(), trace.c_str()) == 0;
    // The crash file of model 3 is written before the entry that begins model 3: absent now, that
    // entry meets the fresh FIFO; already gone again, the entry is in the old one, read after this.
    const std::string crash = Path("out/house2x3.ifc.crash");
    auto inModel3 = [&] { return otest::ReadFile(crash).find("MODEL\n1\n3\n") == 0; };
    const bool model3Begun = inModel3();
    if (fd >= 0) {
      for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
      ::close(fd);
    }
    *late =
        swapped && model2Finished() && (model3Begun || text.find("starting conversion model 3") != std::string::npos);
    while (!*late && !childEnded && std::chrono::steady_clock::now() < deadline && !inModel3()) {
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
    ::unlink(gate.c_str());
    if (!swapped) return ::testing::AssertionFailure() << "rename " << gate;
    if (*late) return ::testing::AssertionFailure() << "model 3 began before the trace was swapped:\n" << text;
    if (childEnded || !model2Finished() || !inModel3())
      return ::testing::AssertionFailure() << "the export did not stop:\n" << text;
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
