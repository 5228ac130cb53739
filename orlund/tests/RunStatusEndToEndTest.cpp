// End to end through hsahost, one run a case: whatever the input, a run ends with the message that
// tells what happened (20 or 28 for an import, the batch notice or a failure for an export), exits
// 0 exactly when nothing failed, and changes no file but the ones it writes; nothing of it is left
// in the temporary folder.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <hsa/testing/makezip.h>

#include "HostRun.h"
#include "ImportFixtures.h"
#include "PluginFixture.h"

namespace {

namespace fs = std::filesystem;

// The script that imports the archive's first file through the zip-contents dialog.
std::string ZipScript(const fs::path& archive) {
  // The cases put a leading '@' before this text. The run loop strips it and passes the rest with
  // --script.
  return "ifc import " + archive.string() + "\n@click 6 Tree 5 0 1\n@push 6 PushButton 1\n";
}

class RunStatus : public otest::PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    // Stops if the base set-up failed fatally.
    if (HasFatalFailure()) return;
    HSA_REQUIRE_SCHEMAS();
    StartNormally();  // for the message texts
  }
};

TEST_F(RunStatus, EachRunEndsWithTheMessageAndStatusOfWhatHappened) {
  using otest::IfcFile;
  // The design, its storeys' work files and their assignments to floors.
  const std::string kImported = R"(design\.plx|design_.*\.plx|SpatialAssignment\.floors)";
  const std::string kExported = R"(out\.ifc|out\.ifc\.log)";
  const std::string kGoodWall = "4000 200 2800";
  struct Case {
    const char* what;
    std::vector<std::string> walls;
    // Writes the case's inputs into the folder; the key-in (or, beginning with "@", the script).
    std::function<std::string(const fs::path&)> input;
    // The exit status expected from the host: 0 exactly when nothing failed.
    int status;
    std::function<std::string(const fs::path&)> last;  // the last message centre entry's brief
    // Empty means the run may change no file at all.
    std::string changed;                               // files the run may write, a pattern
  };
  // Writes in binary and returns the path, so a call can sit inside a key-in.
  const auto write = [](const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
    return file;
  };
  const auto zipped = [](const fs::path& archive, const std::vector<hsa::testing::ZipEntry>& entries) {
    hsa::testing::MakeZip(archive, entries);
    return archive;
  };
  const auto import = [](const fs::path& file) { return "ifc import " + file.string(); };
  // Adds a column cell of no components after the walls: the IFC2x3 export can make no body of it.
  const auto addEmptyColumn = [&](const fs::path& design) {
    // Inserts the cell as one more entry of the array that the last "]}]" before the "spatial" key
    // closes.
    std::string text = otest::ReadFile(design);
    text.insert(text.rfind("]}]", text.find(R"("spatial")")), R"(, {"id": 100, "pos": 100, "type": 2, "level": 1,
      "origin": [0, 9000, 0], "matrix": [1, 0, 0, 0, 1, 0, 0, 0, 1],
      "label": {"kind": "form", "family": "IFC", "part": "IfcColumn"}, "components": []})");
    write(design, text);
  };
  // Message 20 is the import's finished text and message 28 is its failure text.
  const std::string finished = Text(20), failed = Text(28);
  // Makes a `last` function that ignores the folder.
  const auto always = [](const std::string& text) { return [text](const fs::path&) { return text; }; };
  const Case cases[] = {
      {"an import of a good file",
       {kGoodWall},
       [&](const fs::path& d) { return import(write(d / "in.ifc", IfcFile(otest::GoodWall(1)))); },
       0,
       always(finished),
       kImported},
      {"an import of IFC4 instances under an IFC2X3 header",
       {kGoodWall},
       [&](const fs::path& d) {
         // An IfcWall written with a predefined type as its last attribute, which is the IFC4
         // form, added under the file's header.
         return import(write(d / "in.ifc", IfcFile(otest::GoodWall(1) + "#300=IFCWALL('0ZWvcVUKr0kugbFTf53O9L',#9,'W',"
                                                                        "$,$,#10,$,$,.SOLIDWALL.);\n")));
       },
       1,
       always(failed),
       kImported},
      {"an import of a file whose length unit is scaled by 0",
       {kGoodWall},
       [&](const fs::path& d) {
         // The converted length unit's factor is 0.
         return import(write(d / "in.ifc", IfcFile(otest::GoodWall(1), otest::ConvertedLengthUnit("IFCREAL(0.)"))));
       },
       1,
       always(failed),
       kImported},
      {"a broken file in an archive",
       {kGoodWall},
       [&](const fs::path& d) {
         // The archive's only file breaks off inside its header.
         return "@" + ZipScript(zipped(d / "in.zip", {{"in.ifc", "ISO-10303-21;\nHEADER;\nFILE_SCHEMA(("}}));
       },
       1,
       always(failed),
       kImported},
      {"an IFC4 file in an archive",
       {kGoodWall},
       [&](const fs::path& d) {
         return "@" +
                ZipScript(zipped(d / "in.zip", {{"in.ifc", IfcFile(otest::GoodWall(1), otest::kMillimetres, "IFC4")}}));
       },
       1,
       always(failed),
       kImported},
      {"an archive without an IFC file",
       {kGoodWall},
       [&](const fs::path& d) {
         // The expected brief names the archive's path. No file may change, not even the design's
         // work files.
         return "@" + ZipScript(zipped(d / "in.zip", {{"readme.txt", "no model"}}));
       },
       1,
       [&](const fs::path& d) { return Text(kVNIfcMsgNoFileInArchive, pw::FromUtf8((d / "in.zip").string())); },
       ""},
      {"an export",
       {kGoodWall},
       [&](const fs::path& d) { return "ifc export " + (d / "out.ifc").string() + " M:IFC4_RV"; },
       0,
       [&](const fs::path& d) { return "Batch mode IFC export finished: " + (d / "out.ifc").string(); },
       kExported},
      {"an export to an unknown view",
       {kGoodWall},
       [&](const fs::path& d) { return "ifc export " + (d / "out.ifc").string() + " M:IFC4_R"; },
       1,
       always(Text(kVNIfcMsgUnknownView, std::wstring(L"IFC4_R"))),
       ""},
      {"an export of a wall 1e308 long",
       {"1e308 200 2800", kGoodWall},
       [&](const fs::path& d) { return "ifc export " + (d / "out.ifc").string() + " M:IFC4_RV"; },
       1,
       [&](const fs::path& d) { return Text(kVNIfcMsgExportWithErrors, pw::FromUtf8((d / "out.ifc").string())); },
       kExported},
      {"an IFC2x3 export that leaves out an element it can make no body of",
       {kGoodWall},
       [&](const fs::path& d) {
         // Edits the design inside input, which runs before the snapshot is taken, so the edit is
         // not counted as a write of the run.
         addEmptyColumn(d / "design.plx");
         return "ifc export " + (d / "out.ifc").string() + " M:IFC2x3_CV";
       },
       1,
       [&](const fs::path& d) { return Text(kVNIfcMsgExportWithErrors, pw::FromUtf8((d / "out.ifc").string())); },
       kExported},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Separate folders per case, so no run sees another's files or leftovers.
    const fs::path dir = Scratch() / ("run" + std::to_string(n)), temp = Scratch() / ("tmp" + std::to_string(n));
    // Kept outside the run's folder, so the preferences, script and journal are not part of the
    // snapshot.
    const fs::path own = Scratch() / ("own" + std::to_string(n++));  // preferences and journal
    fs::create_directories(dir);
    fs::create_directories(temp);
    fs::create_directories(own);
    write(dir / "design.plx", otest::DesignText(dir / "design.plx", c.walls));
    // Called after the design is written, because the input may read or edit it.
    std::string input = c.input(dir);
    std::vector<std::string> args{(dir / "design.plx").string(), "--app", HSA_APPS_DIR "/libOrlund.so", "--cfg",
                                  "ORLUND_PREFS=" + own.string() + "/"};
    // A leading '@' marks a script. It is written without the '@' into the case's own folder.
    if (input.rfind('@', 0) == 0) {
      args.insert(args.end(), {"--script", write(own / "script.txt", input.substr(1)).string()});
    } else {
      args.insert(args.end(), {"--keyin", input});
    }
    args.insert(args.end(), {"--journal", (own / "journal.jsonl").string(), "--quiet"});
    // Snapshot of every file in the run's folder before the run.
    const std::map<std::string, std::string> before = otest::Snapshot(dir);

    // Points the host's temporary folder at this case's own folder, so leftovers can be checked
    // below.
    EXPECT_EQ(otest::RunHost(args, 0, {"TMPDIR=" + temp.string()}), c.status);

    std::string last;
    std::istringstream journal(otest::ReadFile(own / "journal.jsonl"));
    // Keeps the last message-centre entry of the journal.
    for (std::string line; std::getline(journal, line);)
      if (line.find(R"("kind":"messageCentre")") != std::string::npos) last = line;
    // A successful run must end on priority 12 and a failed one on priority 10.
    EXPECT_NE(last.find(R"("priority":)" + std::to_string(c.status == 0 ? 12 : 10) + ","), std::string::npos) << last;
    EXPECT_NE(last.find(R"("brief":")" + c.last(dir) + R"(")"), std::string::npos) << last;
    // "(?!)" matches nothing, so an empty pattern lets no file change. regex_match must match the
    // whole name.
    const std::regex changed(c.changed.empty() ? "(?!)" : c.changed);
    std::map<std::string, std::string> after = otest::Snapshot(dir);
    for (const auto& [name, text] : after)
      if (!std::regex_match(name, changed)) {
        const auto was = before.find(name);
        EXPECT_TRUE(was != before.end() && was->second == text) << name << " was written";
      }
    // Removal fails even for names the pattern allows.
    for (const auto& [name, text] : before) EXPECT_TRUE(after.count(name)) << name << " was removed";
    // The host's own temporary folder stays, empty.
    for (const auto& entry : fs::recursive_directory_iterator(temp))
      EXPECT_TRUE(entry.is_directory() && entry.path().filename().string().rfind("hsa-", 0) == 0) << entry.path();
  }
}

}  // namespace
