// End to end through hsahost, one run a row: whatever went wrong (a plug-in that refused to start,
// a key-in it cannot take as given, a name the file system has little room for, a run killed
// before this one), the run exits with the status that says so (the reason on stderr when it
// failed), its last message tells what happened, the design and its attached work files hold what
// they should, it writes no file but its own, and nothing of it or of a killed run is left beside
// the design or the output, nor in the temporary folder.
//
// A row is one line: its steps set the run up (the design, files beside it, options, the key-ins);
// its status, last message and what the design holds are checked, and the leftovers of every row.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <hsa/atomicfile.h>
#include <hsa/owner.h>
#include <hsa/port/files.h>
#include <hsa/port/text.h>
#include <nlohmann/json.hpp>

#include "HostRun.h"
#include "ImportFixtures.h"
#include "PluginFixture.h"

namespace {

namespace fs = std::filesystem;

// One hsahost run, as a row's steps set it up. Texts may name the run's folders: "{dir}" the
// design's, "{own}" the one of its preferences, journal and stderr, "{apps}" the application folder.
struct HostRun {
  fs::path dir, own, temp;
  std::string apps = HSA_APPS_DIR;
  std::string design = "design.plx";
  std::vector<std::string> walls{"4000 200 2800"};
  std::vector<std::string> configuration;  // the design's ("NAME=value"; an empty value leaves it out)
  std::vector<std::string> options;        // hsahost's, after the usual ones
  std::vector<std::string> keyins;
  otest::HostOptions host;
  std::vector<fs::path> gone, kept;         // files made before the run that it removes, that it leaves
  std::vector<std::shared_ptr<void>> held;  // what stays open while the run runs
  // Runs hsahost; one run, unless a step makes it another way.
  std::function<int(HostRun&, const std::vector<std::string>&)> runner =
      [](HostRun& run, const std::vector<std::string>& args) { return otest::RunHost(args, run.host); };

  std::string Expand(std::string text) const {
    for (const auto& [name, value] :
         {std::pair<std::string, std::string>{"{dir}", dir.string()}, {"{own}", own.string()}, {"{apps}", apps}})
      for (size_t at = 0; (at = text.find(name, at)) != std::string::npos; at += value.size())
        text.replace(at, name.size(), value);
    return text;
  }
};
using Step = std::function<void(HostRun&)>;

Step Enter(const std::string& text) {
  return [text](HostRun& run) { run.keyins.push_back(text); };
}
Step Option(std::vector<std::string> options) {
  return [options](HostRun& run) { run.options.insert(run.options.end(), options.begin(), options.end()); };
}
Step Configuration(const std::string& assignment) {
  return [assignment](HostRun& run) { run.configuration.push_back(assignment); };
}
Step DesignNamed(const std::string& name) {
  return [name](HostRun& run) { run.design = name; };
}
Step File(const std::string& name, const std::string& content) {
  return [name, content](HostRun& run) { std::ofstream(run.dir / name, std::ios::binary) << content; };
}
// An IFC file of one wall beside the design.
Step WallFile(const std::string& name) { return File(name, otest::IfcFile(otest::GoodWall(1))); }
// Its import, and the design saved with its work file's attachment.
Step Import(const std::string& name) {
  return [name](HostRun& run) {
    WallFile(name)(run);
    run.keyins.push_back("ifc import {dir}/" + name);
    run.options.push_back("--save");
  };
}
// An application folder of links to the build's, without one of its files.
Step AppFolderWithout(const std::string& left) {
  return [left](HostRun& run) {
    const fs::path apps = run.own / "apps";
    fs::create_directories(apps);
    for (const auto& entry : fs::directory_iterator(HSA_APPS_DIR))
      if (entry.path().filename() != left) fs::create_symlink(entry.path(), apps / entry.path().filename());
    run.apps = apps.string();
  };
}

// What a run that was killed left beside the design: a child process, ended since, claimed the
// names `claimed` for files it would write and wrote part of the files `written` under their
// temporary names, as hsahost does.
Step KilledRunLeft(std::vector<std::string> written, std::vector<std::string> claimed) {
  return [written, claimed](HostRun& run) {
    const auto before = otest::Snapshot(run.dir);
    const pid_t child = ::fork();
    if (child == 0) {
      for (const std::string& name : claimed)
        if (pw::ClaimFile(pw::FromUtf8((run.dir / name).string())) != pw::Claim::Made) ::_exit(1);
      for (const std::string& name : written) {
        auto* file = new hsa::AtomicFile;  // never closed: the process ends as if killed
        const std::string part(64 * 1024, 'x');
        if (!file->Create((run.dir / name).string()) || ::write(file->Fd(), part.data(), part.size()) < 0) ::_exit(1);
      }
      ::_exit(0);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(status, 0);
    for (const auto& [name, content] : otest::Snapshot(run.dir))
      if (!before.count(name)) run.gone.push_back(run.dir / name);
    ASSERT_EQ(run.gone.size(), written.size() + claimed.size());
  };
}

// What an import killed while it read left in the host's temporary folder: its decoded copy of the
// file, as a child process, ended since, wrote part of it.
Step KilledImportLeftItsCopy() {
  return [](HostRun& run) {
    const pid_t child = ::fork();
    if (child == 0) {
      std::wstring copy;
      ::setenv("TMPDIR", run.temp.c_str(), 1);
      if (!pw::CreateTempFile(L"VNDecode", L".ifc", &copy)) ::_exit(1);
      std::ofstream(pw::ToUtf8(copy), std::ios::binary) << std::string(64 * 1024, 'x');
      ::_exit(0);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(status, 0);
    for (const auto& entry : fs::recursive_directory_iterator(run.temp))
      if (entry.is_regular_file()) run.gone.push_back(entry.path());
    ASSERT_EQ(run.gone.size(), 1u);
  };
}

// Files beside `target` that are not a killed run's to remove: the temporary file and the claim of a
// process that runs (this one) while the run runs, a temporary file of an ended process at another
// place (another machine sharing the folder), one of the names written before owners were named,
// links and files of another's of such names.
Step OthersBeside(const std::string& target) {
  return [target](HostRun& run) {
    auto live = std::make_shared<hsa::AtomicFile>();
    ASSERT_TRUE(live->Create((run.dir / target).string()));
    run.kept.push_back(live->TempPath());
    run.held.push_back(live);
    ASSERT_EQ(pw::ClaimFile(pw::FromUtf8((run.dir / "claimed.plx").string())), pw::Claim::Made);
    run.kept.push_back(run.dir / "claimed.plx");
    std::string elsewhere = hsa::OwnerTagOf(999999, 1);
    ASSERT_FALSE(elsewhere.empty());
    const size_t place = elsewhere.size() - 9;
    elsewhere[place] = elsewhere[place] == '0' ? '1' : '0';
    const std::vector<std::string> names{target + ".tmp." + elsewhere + "0123abcd", target + ".tmp89abcdef",
                                         target + ".tmp.notes", "theirs.plx"};
    for (const std::string& name : names) {
      std::ofstream(run.dir / name) << (name == "theirs.plx" ? "hsa-claim 999999-1-00000000-\n" : "theirs");
      run.kept.push_back(run.dir / name);
    }
    const fs::path link = run.dir / (target + ".tmp." + hsa::OwnerTagOf(999999, 1) + "0123abcd");
    fs::create_symlink(run.dir / names[0], link);
    run.kept.push_back(link);
  };
}

// The last message the user was shown: a message-centre entry of that priority, a message box
// (priority 0), or none (-1).
struct Last {
  int priority;
  std::string text;
};
Last Error(const std::string& text) { return {10, text}; }
Last Info(const std::string& text) { return {12, text}; }
Last Box(const std::string& text) { return {0, text}; }
Last None() { return {-1, ""}; }

// What the design holds afterwards: its own elements, the elements of each work file it attaches,
// and which files of its folder the run wrote (a pattern of their names; the design's among them
// when it was saved).
struct Holds {
  int elements;
  std::vector<int> attached;
  std::string written;
};

struct Row {
  const char* what;
  std::vector<Step> steps;
  int status;
  Last last;
  Holds holds;
};

// The elements of the design's first model and of each of its attachments' (-1 for a file that
// cannot be read).
std::pair<int, std::vector<int>> ElementsOf(const fs::path& design) {
  const auto count = [](const fs::path& file, nlohmann::json* document) {
    try {
      *document = nlohmann::json::parse(otest::ReadFile(file));
      return static_cast<int>((*document)["models"][0]["elements"].size());
    } catch (const std::exception&) {
      return -1;
    }
  };
  nlohmann::json document, work;
  const int own = count(design, &document);
  std::vector<int> attached;
  if (own >= 0 && document.contains("references"))
    for (const auto& reference : document["references"])
      attached.push_back(count(design.parent_path() / reference["file"].get<std::string>(), &work));
  return {own, attached};
}

// The last message-centre entry or message box of the journal.
Last LastMessage(const fs::path& journal) {
  Last last = None();
  std::istringstream lines(otest::ReadFile(journal));
  for (std::string line; std::getline(lines, line);) {
    const nlohmann::json entry = nlohmann::json::parse(line);
    if (entry["kind"] == "messageCentre") last = {entry["priority"].get<int>(), entry["brief"]};
    if (entry["kind"] == "messageBox") last = Box(entry["text"]);
  }
  return last;
}

// A file a run leaves when it does not end as it should: a temporary file, a claimed name never
// written, an empty file, an unpacked archive's folder.
bool IsLeftover(const fs::directory_entry& entry) {
  const std::string name = entry.path().filename().string();
  if (name.find(".tmp") != std::string::npos || name.rfind("IfcUnZip.", 0) == 0) return true;
  return entry.is_regular_file() &&
         (entry.file_size() == 0 || otest::ReadFile(entry.path()).rfind("hsa-claim", 0) == 0);
}

class HostRuns : public otest::PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    if (HasFatalFailure()) return;
    HSA_REQUIRE_SCHEMAS();
    StartNormally();  // for the message texts
  }

  void Check(const Row& row, int n) {
    SCOPED_TRACE(row.what);
    const bool failedBefore = HasFailure();
    HostRun run;
    run.dir = Scratch() / ("run" + std::to_string(n));
    run.own = Scratch() / ("own" + std::to_string(n));
    run.temp = Scratch() / ("tmp" + std::to_string(n));
    for (const fs::path& folder : {run.dir, run.own, run.temp}) fs::create_directories(folder);
    for (const Step& step : row.steps) {
      step(run);
      if (HasFatalFailure()) return;
    }
    const fs::path design = run.dir / run.design;
    std::vector<std::string> configuration;
    for (const std::string& assignment : run.configuration) configuration.push_back(run.Expand(assignment));
    std::ofstream(design, std::ios::binary) << otest::DesignText(design, run.walls, configuration);
    std::vector<std::string> args{design.string(), "--app", run.apps + "/libOrlund.so", "--cfg",
                                  "ORLUND_PREFS=" + run.own.string() + "/"};
    for (const std::string& option : run.options) args.push_back(run.Expand(option));
    for (const std::string& keyin : run.keyins) args.insert(args.end(), {"--keyin", run.Expand(keyin)});
    args.insert(args.end(), {"--journal", (run.own / "journal.jsonl").string(), "--quiet"});
    run.host.environment.push_back("TMPDIR=" + run.temp.string());
    run.host.stderrFile = (run.own / "stderr.txt").string();
    const std::map<std::string, std::string> before = otest::Snapshot(run.dir);

    EXPECT_EQ(run.runner(run, args), row.status);

    const std::string stderrText = otest::ReadFile(run.host.stderrFile);
    if (row.status == 0) {
      EXPECT_EQ(stderrText, "");
    } else {
      EXPECT_EQ(stderrText.rfind("hsahost: ", 0), 0u) << "the reason on stderr: " << stderrText;
    }
    const Last last = LastMessage(run.own / "journal.jsonl");
    EXPECT_EQ(last.priority, row.last.priority);
    EXPECT_EQ(last.text, run.Expand(row.last.text));
    const auto [elements, attached] = ElementsOf(design);
    EXPECT_EQ(elements, row.holds.elements);
    EXPECT_EQ(attached, row.holds.attached);

    const std::regex written(row.holds.written.empty() ? "(?!)" : row.holds.written);
    const std::map<std::string, std::string> after = otest::Snapshot(run.dir);
    for (const auto& [name, content] : after) {
      const auto was = before.find(name);
      if (was == before.end() || was->second != content) {
        EXPECT_TRUE(std::regex_match(name, written)) << name << " was written";
      }
    }
    for (const fs::path& file : run.gone) EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << file << " was left";
    for (const fs::path& file : run.kept) EXPECT_TRUE(fs::exists(fs::symlink_status(file))) << file << " was removed";
    for (const auto& [name, content] : before)
      if (!after.count(name) && std::find(run.gone.begin(), run.gone.end(), run.dir / name) == run.gone.end())
        ADD_FAILURE() << name << " was removed";
    for (const auto& entry : fs::recursive_directory_iterator(run.dir))
      if (std::find(run.kept.begin(), run.kept.end(), entry.path()) == run.kept.end()) {
        EXPECT_FALSE(IsLeftover(entry)) << entry.path() << " is left";
      }
    // The host's own temporary folder stays, empty.
    for (const auto& entry : fs::recursive_directory_iterator(run.temp))
      EXPECT_TRUE(entry.is_directory() && entry.path().filename().string().rfind("hsa-", 0) == 0) << entry.path();
    run.held.clear();
    if (HasFailure() && !failedBefore) {
      std::printf("%s: the messages shown, and stderr:\n", row.what);
      std::istringstream lines(otest::ReadFile(run.own / "journal.jsonl"));
      for (std::string line; std::getline(lines, line);)
        if (line.find(R"("kind":"message)") != std::string::npos) std::printf("  %s\n", line.c_str());
      std::printf("%s", stderrText.c_str());
    }
  }
};

TEST_F(HostRuns, EachRunSaysWhatHappenedAndLeavesNothingBehind) {
  const std::string exportKeyin = "ifc export {dir}/out.ifc M:IFC4_RV";
  const std::string exported = "Batch mode IFC export finished: {dir}/out.ifc";
  const std::string kExported = R"(out\.ifc|out\.ifc\.log)";
  // The design, its storey's work file and its assignment to a floor.
  const std::string kImported = R"(design\.plx|design_.*\.plx|SpatialAssignment\.floors)";
  // An output name of 240 bytes, in a path far shorter than the 255 characters a key-in's path may
  // have; a design name of 232 bytes, whose work file's name has about 250.
  std::string euros;
  for (int k = 0; k < 78; ++k) euros += "\u20ac";
  const std::string longName = "nn" + euros + ".ifc", longDesign = euros.substr(0, 76 * 3) + ".plx";
  const Row rows[] = {
      {"the plug-in refuses to start: VNDIR_IFC undefined",
       {Configuration("VNDIR_IFC="), Enter(exportKeyin)},
       1,
       Box(Text(kVNIfcMsgNotStartedUndefined, std::wstring(L"VNDIR_IFC"))),
       {1, {}, ""}},
      {"the plug-in refuses to start: a schema file missing",
       {AppFolderWithout("Tarquen.rose"), Import("in.ifc")},
       1,
       Box(Text(kVNIfcMsgFileNotFound, std::wstring(L"{apps}/Tarquen.rose"))),
       {1, {}, ""}},
      {"the plug-in stops without a word: VNDIR_HSAAPPS empty",
       {Option({"--cfg", "VNDIR_HSAAPPS="}), Enter(exportKeyin)},
       1,
       None(),
       {1, {}, ""}},
      {"the preferences folder does not exist",
       {Option({"--cfg", "ORLUND_PREFS={own}/missing/"}), Enter(exportKeyin)},
       1,
       Info(Text(kVNIfcMsgPrefsNotFound)),  // the plug-in says so after the host showed the error
       {1, {}, ""}},
      {"a double quote inside the output path",
       {Enter("ifc export {dir}/a\"b.ifc M:IFC4_RV")},
       1,
       Error(Text(kVNIfcMsgUnpairedQuote, std::wstring(L"{dir}/a\"b.ifc M:IFC4_RV"))),
       {1, {}, ""}},
      {"an output path in double quotes keeps its blanks",
       {Enter("ifc export \"{dir}/my house.ifc\" M:IFC4_RV")},
       0,
       Info("Batch mode IFC export finished: {dir}/my house.ifc"),
       {1, {}, R"(my house\.ifc|my house\.ifc\.log)"}},
      {"a double quote inside the import's path",
       {WallFile("in.ifc"), Enter("ifc import \"{dir}/in.ifc")},
       1,
       Error(Text(kVNIfcMsgUnpairedQuote, std::wstring(L"\"{dir}/in.ifc"))),
       {1, {}, ""}},
      {"an import's path in double quotes keeps its blanks",
       {WallFile("my in.ifc"), Enter("ifc import \"{dir}/my in.ifc\""), Option({"--save"})},
       0,
       Info(Text(kVNIfcMsgImportFinished)),
       {1, {1}, kImported}},
      {"an output name of 240 bytes",
       {Enter("ifc export {dir}/" + longName + " M:IFC4_RV")},
       0,
       Info("Batch mode IFC export finished: {dir}/" + longName),
       {1, {}, "nn(\u20ac)+\\.ifc(\\.log)?"}},
      {"an import into a design of a long name",
       {DesignNamed(longDesign), Import("in.ifc")},
       0,
       Info(Text(kVNIfcMsgImportFinished)),
       {1, {1}, "(\u20ac)+(_.*)?\\.plx|SpatialAssignment\\.floors"}},
      {"an export beside what a killed export left",
       {OthersBeside("out.ifc"), KilledRunLeft({"out.ifc", "out.ifc.log"}, {}), Enter(exportKeyin)},
       0,
       Info(exported),
       {1, {}, kExported}},
      {"an import beside what a killed import left",
       {OthersBeside("design.plx"), KilledRunLeft({"design_Level 1_1.plx", "design.plx"}, {"design_Level 1_1.plx"}),
        Import("in.ifc")},
       0,
       Info(Text(kVNIfcMsgImportFinished)),
       {1, {1}, kImported}},
      {"an import beside the decoded copy a killed import left",
       {Configuration("IFC_IMP_LoadFileMode=1"), KilledImportLeftItsCopy(), Import("in.ifc")},
       0,
       Info(Text(kVNIfcMsgImportFinished)),
       {1, {1}, kImported}},
  };
  int n = 0;
  for (const Row& row : rows) Check(row, n++);
}

}  // namespace
