// End to end through hsahost: an import whose files cannot all be saved (the disk full, no memory
// left to write them) keeps none of them. The run says so and exits non-zero; the design file is
// as it was, attaching nothing, and nothing of the run is left beside it: no work file, empty or
// half-made, no lock and no floors assignment. An import into a design whose lock cannot be taken
// is refused.
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "HostRun.h"
#include "ImportFixtures.h"
#include "PluginFixture.h"

namespace {

namespace fs = std::filesystem;

// An empty design of one storey with the example's settings (relative to the repository root,
// where hsahost runs).
std::string EmptyDesign(const fs::path& file) {
  return R"({"format": "hsa-design/1", "configuration": [{"name": "KQ_FLOORMASTER_PLX", "value": ")" + file.string() +
         R"("}, {"name": "VNDIR_IFC", "value": ")" + file.parent_path().string() +
         R"(/"}, {"name": "IFCDIR_SETTING", "value": "examples/settings/"}],
    "models": [{"name": "Default", "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000},
      "levels": [{"id": 1, "name": "A", "displayed": true}], "elements": []}]})";
}

// Walls 1 to n of the fixtures in the file's storey: a work file of some size.
std::string Walls(int n) {
  std::string walls;
  for (int i = 1; i <= n; ++i) walls += otest::GoodWall(i, "Wall " + std::to_string(i));
  return walls;
}

// The design file as it was: untouched, or written again with no element added and nothing attached
// (a run that failed before it changed anything may still save the design as the host writes it).
bool AsItWas(const std::string& now, const std::string& before) {
  if (now == before) return true;
  const nlohmann::json design = nlohmann::json::parse(now, nullptr, false);
  return !design.is_discarded() && design["models"][0]["elements"].empty() && !design.contains("references");
}

struct Outcome {
  int status = -1;          // -1: ended by a signal
  std::string journal;      // its lines
  std::string lastMessage;  // the last message-centre line
  bool designAsItWas = false;
  std::vector<std::string> leftOver;  // files of the folder beside the design and the input
};

class ImportSave : public otest::PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    if (HasFatalFailure()) return;
    HSA_REQUIRE_SCHEMAS();
    StartNormally();  // for the message texts
  }
  // The file imported: walls 1 to n of the fixtures in the file's storey.
  void Input(int walls, const std::string& more = "") {
    std::ofstream(Scratch() / "in.ifc", std::ios::binary) << otest::IfcFile(Walls(walls) + more);
  }
  // Imports in.ifc into a fresh copy of the empty design through hsahost (--save), under a limit
  // of the file size or of the address space (bytes; 0 for none); `prepare` puts what the run
  // finds beside the design.
  Outcome Import(rlim_t fileSize, rlim_t addressSpace, const std::function<void(const fs::path&)>& prepare = {}) {
    const fs::path dir = Scratch() / ("run" + std::to_string(++m_runs)), own = dir / "own";
    fs::create_directories(own);
    const fs::path design = dir / "design.plx";
    const std::string text = EmptyDesign(design);
    std::ofstream(design, std::ios::binary) << text;
    if (prepare) prepare(design);
    Outcome run;
    run.status = otest::RunHost(
        {design.string(), "--app", HSA_APPS_DIR "/libOrlund.so", "--cfg", "ORLUND_PREFS=" + own.string() + "/",
         "--keyin", "ifc import " + (Scratch() / "in.ifc").string(), "--save", "--journal",
         (own / "journal.jsonl").string(), "--quiet"},
        otest::HostOptions{fileSize, addressSpace, {}, {}});
    run.journal = otest::ReadFile(own / "journal.jsonl");
    std::istringstream lines(run.journal);
    for (std::string line; std::getline(lines, line);)
      if (line.find(R"("kind":"messageCentre")") != std::string::npos) run.lastMessage = line;
    run.designAsItWas = AsItWas(otest::ReadFile(design), text);
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path() != design && entry.path() != own) run.leftOver.push_back(entry.path().filename().string());
    return run;
  }
  // What every run that failed shows: its end, and nothing of it kept.
  void ExpectNothingKept(const Outcome& run) {
    EXPECT_EQ(run.status, 1) << run.journal;
    // An import that started ends with its failure, or with the host's word that it was stopped.
    if (run.journal.find(R"("brief":")" + Text(kVNIfcMsgImportStarted)) != std::string::npos) {
      EXPECT_NE(run.lastMessage.find(R"("priority":10,"brief":)"), std::string::npos) << run.lastMessage;
    }
    EXPECT_TRUE(run.designAsItWas);
    EXPECT_EQ(run.leftOver, std::vector<std::string>{});
  }
  int m_runs = 0;
};

// A full disk, as a limit of the file size: the empty work file is written when it is made, the
// walls in it are not.
TEST_F(ImportSave, AWorkFileThatCannotBeSavedKeepsNothingOfTheImport) {
  Input(24);
  const Outcome run = Import(16 << 10, 0);
  ExpectNothingKept(run);
  EXPECT_NE(run.journal.find(R"("brief":"Design file not saved")"), std::string::npos);
  EXPECT_NE(run.journal.find("design_Level 1_"), std::string::npos);  // the file it could not save
  EXPECT_NE(run.journal.find(Text(kVNIfcMsgImportNotKept, pw::FromUtf8((Scratch() / "run1/design.plx").string()))),
            std::string::npos);
  // Without the limit the same import is kept.
  const Outcome kept = Import(0, 0);
  EXPECT_EQ(kept.status, 0);
  EXPECT_FALSE(kept.designAsItWas);
  ASSERT_EQ(kept.leftOver.size(), 2u);  // the storey's work file and its floor assignment
}

// No memory left, at whatever point of the run: the run ends with a message and a status (before,
// it aborted), keeps nothing when it fails, and among the limits tried is one under which the work
// files could be made but not written.
TEST_F(ImportSave, AnImportOutOfMemoryEndsWithAMessageAndKeepsNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
#endif
  // Enough walls that the text of the work file, not the reading, is the run's peak.
  Input(1500);
  constexpr rlim_t kMiB = rlim_t{1} << 20;
  bool savedOutOfMemory = false;
  const auto tried = [&](rlim_t limit) {
    SCOPED_TRACE(std::to_string(limit / 1024) + " KiB");
    const Outcome run = Import(0, limit);
    EXPECT_NE(run.status, -1);
    if (run.status != 0) ExpectNothingKept(run);
    savedOutOfMemory = savedOutOfMemory || run.journal.find("not enough memory to write it") != std::string::npos;
    return run.status == 0;
  };
  // The least limit (to a MiB) under which the import is kept; just below it the run fails at its
  // peak, the writing of its files.
  rlim_t low = 8 * kMiB, high = 1024 * kMiB;
  ASSERT_TRUE(tried(high));
  while (high - low > kMiB) {
    const rlim_t middle = low + (high - low) / 2;
    (tried(middle) ? high : low) = middle;
  }
  for (rlim_t below = high - kMiB / 4; below > high - 2 * kMiB && !savedOutOfMemory; below -= kMiB / 4) tried(below);
  EXPECT_TRUE(savedOutOfMemory);
}

// An import that keeps nothing gave up the building it made for its products outside the storeys:
// the floors assignment of the folder, which would place the design in that building, is left as
// it was.
TEST_F(ImportSave, AnImportThatKeepsNothingLeavesTheFloorsAssignmentAsItWas) {
  // A wall the file's building holds in no storey of it, beside the storey's walls.
  std::string outside = otest::GoodWall(25, "Outside");
  outside.replace(outside.rfind("),#13);"), 7, "),#12);");
  Input(24, outside);
  // The design's own section, which places it nowhere yet, after another design's.
  std::string floors;
  const auto assigned = [&](const fs::path& design) {
    floors = "FILE /elsewhere/other.plx\nDefault\n0 9003 2\nFILE " + design.string() + "\nDefault\n";
    std::ofstream(design.parent_path() / "SpatialAssignment.floors", std::ios::binary) << floors;
  };
  const Outcome run = Import(16 << 10, 0, assigned);
  EXPECT_EQ(run.status, 1) << run.journal;
  EXPECT_NE(run.journal.find(Text(kVNIfcMsgImportNotKept, pw::FromUtf8((Scratch() / "run1/design.plx").string()))),
            std::string::npos);
  EXPECT_TRUE(run.designAsItWas);
  EXPECT_EQ(run.leftOver, std::vector<std::string>{"SpatialAssignment.floors"});
  EXPECT_EQ(otest::ReadFile(Scratch() / "run1/SpatialAssignment.floors"), floors);
  // Kept, the design is placed in the building (its model's key is 0) and its storey's work file
  // on the storey.
  const Outcome kept = Import(0, 0, assigned);
  EXPECT_EQ(kept.status, 0) << kept.journal;
  const std::string written = otest::ReadFile(Scratch() / "run2/SpatialAssignment.floors");
  const size_t own = written.find("FILE " + (Scratch() / "run2/design.plx").string() + "\nDefault\n");
  ASSERT_NE(own, std::string::npos) << written;
  EXPECT_EQ(written.substr(0, own), "FILE /elsewhere/other.plx\nDefault\n0 9003 2\n");
  EXPECT_NE(written.find("\n0 ", own), std::string::npos) << written;
  EXPECT_NE(written.find("\n0-", own), std::string::npos) << written;
}

// A design whose lock cannot be taken (a folder stands in the lock file's place) is refused before
// anything is read: the run says why and fails, the design as it was, no work file made.
TEST_F(ImportSave, ADesignWhoseLockCannotBeTakenIsRefused) {
  Input(1);
  const Outcome run = Import(0, 0, [](const fs::path& design) { fs::create_directory(design.string() + ".lock"); });
  EXPECT_EQ(run.status, 1) << run.journal;
  const std::string design = (Scratch() / "run1/design.plx").string();
  EXPECT_NE(run.journal.find("The design " + design + " cannot be locked: its lock file " + design +
                             ".lock cannot be opened (Is a directory): it is left as it is"),
            std::string::npos)
      << run.journal;
  EXPECT_TRUE(run.designAsItWas);
  EXPECT_EQ(run.leftOver, std::vector<std::string>{"design.plx.lock"});
}

}  // namespace
