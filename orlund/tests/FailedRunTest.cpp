// End to end through hsahost: the export key-in on the example design under a file-size limit that
// its IFC file does not fit in (the writes fail half way, as on a full disk) while the log, the
// preferences and the journal do. The run says it failed: hsahost exits 1, the message centre has
// the failure as an error and no batch notice, the log names the reason, and the file the run
// would have replaced keeps its content and mode, with no temporary file beside it.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <velmora/testing/ExportFixture.h>

#include "HostRun.h"

namespace {

namespace fs = std::filesystem;

constexpr rlim_t kFileSizeLimit = 128 * 1024;  // the example's IFC files have 220 to 280 KB

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(FailedRun, AWriteThatFailsHalfWayExitsNonZeroAndKeepsTheOldFile) {
  HSA_REQUIRE_SCHEMAS();
  std::string pattern = (fs::temp_directory_path() / "failedrun-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  for (const char* view : {"IFC4_RV", "IFC2x3_CV"}) {
    SCOPED_TRACE(view);
    const std::string output = (dir / (std::string(view) + ".ifc")).string();
    const std::string journal = output + ".jsonl";
    std::ofstream(output) << "old content";
    ASSERT_EQ(::chmod(output.c_str(), 0640), 0);
    const int rc = otest::RunHost(
        {"examples/house.plx", "--app", HSA_APPS_DIR "/libOrlund.so", "--cfg", "ORLUND_PREFS=" + dir.string() + "/",
         "--keyin", "ifc export " + output + " M:" + view, "--journal", journal, "--quiet"},
        kFileSizeLimit);
    EXPECT_EQ(rc, 1);

    EXPECT_EQ(ReadFile(output), "old content");
    struct stat st {};
    ASSERT_EQ(::stat(output.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      EXPECT_EQ(name.find(".ifc.tmp"), std::string::npos) << name;
    }

    std::istringstream lines(ReadFile(journal));
    int failures = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.find(R"("kind":"messageCentre")") == std::string::npos) continue;
      EXPECT_EQ(line.find("Batch mode IFC export finished"), std::string::npos) << line;
      if (line.find(R"("priority":10)") != std::string::npos && line.find(output + " failed") != std::string::npos)
        ++failures;
    }
    EXPECT_EQ(failures, 1) << ReadFile(journal);
    const std::wstring log = vtest::ReadExportLog(output + ".log");
    EXPECT_NE(log.find(L"File too large"), std::wstring::npos);
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

}  // namespace
