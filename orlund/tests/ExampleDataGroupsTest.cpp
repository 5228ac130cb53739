// End to end through hsahost: the IFC2x3 export of the example with the test property provider
// named by its full path and the example's export overrides file. The provider is loaded once for
// the whole run, no provider fails, and the written file passes the checks.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/port/text.h>
#include <velmora/testing/ExportFixture.h>

#include "HostRun.h"
#include "ifccheck_gtest.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The journal's lines of one kind holding a text.
std::vector<std::string> JournalLines(const std::string& journal, const std::string& kind, const std::string& text) {
  std::vector<std::string> out;
  std::istringstream lines(journal);
  for (std::string line; std::getline(lines, line);)
    if (line.find(R"("kind":")" + kind + "\"") != std::string::npos && line.find(text) != std::string::npos)
      out.push_back(line);
  return out;
}

TEST(ExampleDataGroups, Ifc2x3ExportWithTheTestProviderAndTheOverridesFile) {
  HSA_REQUIRE_SCHEMAS();
  std::string pattern = (fs::temp_directory_path() / "exampledg-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const std::string provider = fs::canonical(HSA_TEST_PROVIDER).string();
  const std::string output = (dir / "house-ifc2x3.ifc").string(), journal = output + ".jsonl";
  ASSERT_EQ(otest::RunHost({"examples/house.plx", "--app", HSA_APPS_DIR "/libOrlund.so", "--cfg",
                            "ORLUND_PREFS=" + dir.string() + "/", "--cfg", "IFC_EXP_PropertiesProviders=" + provider,
                            "--keyin", "ifc export " + output + " M:IFC2x3_CV", "--journal", journal, "--quiet"}),
            0);
  hsa::testing::ExpectValidIfcFile(output, "IFC2X3");

  // Loaded once for the run, with message 247 in the export's log and none of 244 to 246.
  const std::string entries = ReadFile(journal);
  EXPECT_EQ(JournalLines(entries, "library", R"("result":"loaded")").size(), 1u) << entries;
  EXPECT_EQ(JournalLines(entries, "library", provider).size(), 1u);
  const std::wstring log = vtest::ReadExportLog(output + ".log");
  auto count = [&log](const std::wstring& text) {
    size_t n = 0;
    for (size_t at = log.find(text); at != std::wstring::npos; at = log.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(L"\nLoad " + pw::FromUtf8(provider) + L"\n"), 1u);
  EXPECT_EQ(count(L"ResID 247:"), 1u);
  for (const wchar_t* failure : {L"ResID 244:", L"ResID 245:", L"ResID 246:"}) EXPECT_EQ(count(failure), 0u);
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

}  // namespace
