// End to end through hsahost: the import key-in on a copy of the example design, for a sample as
// it is and zipped (through the zip-contents dialog). Every product is one element (a wall of
// several leaves one compound form, a door or window a host frame) labelled with its class; the
// elements of each storey that holds products are in a work file of their own beside the design,
// saved and attached to it; the run ends with message 20 and hsahost with 0.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <hsa/core/model.h>
#include <hsa/datagroups/instance.h>
#include <hsa/framework/frames.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/labels.h>

#include "PluginFixture.h"

namespace {

namespace fs = std::filesystem;
using Counts = std::map<std::wstring, int>;

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// hsahost's exit status, run from the repository root as the README's example is (the example
// design's settings folders are relative to it).
int RunHost(const std::vector<std::string>& args) {
  std::string command = "cd " + Quoted(HSA_SOURCE_DIR) + " && " + Quoted(HSAHOST_EXE);
  for (const std::string& a : args) command.append(" ").append(Quoted(a));
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The class an imported element is labelled with: its label's part under the family "IFC", or
// for a framework space (whose label is the host's) the part it refers to; "" for other elements.
std::wstring ImportedClass(const KCElementDescr* element) {
  std::wstring cls;
  vnlabel* label = nullptr;
  vnwstringlist *family = nullptr, *part = nullptr;
  if (hsaVNLabel_getFromElement(&label, element) == HSA_SUCCESS &&
      hsaVNLabel_getPartFamilyNameString(label, &family) == HSA_SUCCESS &&
      hsaVNLabel_getPartNameString(label, &part) == HSA_SUCCESS && hsaVNWStringList_getFirst(family) &&
      std::wstring(hsaVNWStringList_getFirst(family)) == L"IFC" && hsaVNWStringList_getFirst(part))
    cls = hsaVNWStringList_getFirst(part);
  hsaVNWStringList_free(&family);
  hsaVNWStringList_free(&part);
  hsaVNLabel_free(&label);
  vnpartref* ref = nullptr;
  wchar_t referred[128] = {};
  if (cls.empty() && hsaVNSpaceElmdscr_isSpace(0, element) && hsaVNElmdscr_getPartRef(element, &ref) == HSA_SUCCESS &&
      hsaVNPartRef_getPartName(ref, referred, 128) == HSA_SUCCESS)
    cls = referred;
  hsaVNPartRef_free(&ref);
  return cls;
}

// The imported elements of the active model by class; those with data groups and the host
// spaces by class too.
void CountImported(Counts* counts, Counts* withDataGroups, Counts* hostSpaces) {
  PlxModelRef* model = hsaModelRef_getActive();
  for (uint32_t position = 0; position < hsaModelRef_getEof(model); ++position) {
    KCElementDescr* element = nullptr;
    if (hsaElmdscr_read(&element, position, model) != HSA_SUCCESS) continue;
    if (const std::wstring cls = ImportedClass(element); !cls.empty()) {
      ++(*counts)[cls];
      if (CInstanceData().HasDataGroupData(element)) ++(*withDataGroups)[cls];
      if (hsaVNSpaceElmdscr_isSpace(0, element)) ++(*hostSpaces)[cls];
    }
    // Doors (52) and windows (54) are host frames.
    vnframelist* frames = nullptr;
    if (hsaVNFrameList_constructFromElmdscr(&frames, element) == HSA_SUCCESS)
      ++(*counts)[L"frame " + std::to_wstring(hsaVNFrame_getType(hsaVNFrameList_getFrame(frames, 0)))];
    hsaVNFrameList_free(&frames);
    hsaElmdscr_freeAll(&element);
  }
}

std::set<std::string> AttachedFiles() {
  std::set<std::string> files;
  HsaModelRefIterator* it = nullptr;
  if (hsaModelRefIterator_create(&it, hsaModelRef_getActive(), HSA_MODELREF_ITERATE_REFERENCES, 0) != HSA_SUCCESS)
    return files;
  while (PlxModelRef* m = hsaModelRefIterator_getNext(it))
    files.insert(pw::ToUtf8(hsaRefFile_getInfo(m)->GetAttachFullFileSpec()));
  hsaModelRefIterator_free(&it);
  return files;
}

class ImportEndToEnd : public otest::PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    if (HasFatalFailure()) return;
    HSA_REQUIRE_SCHEMAS();
    if (!fs::exists(fs::path(HSA_SAMPLES_DIR) / "duplex.ifc"))
      GTEST_SKIP() << "sample files not found in " << HSA_SAMPLES_DIR;
    StartNormally();  // the plug-in's message texts
  }
};

TEST_F(ImportEndToEnd, EveryProductIsOneElementOfItsClassInTheWorkFileOfItsStorey) {
  const Counts fourWalls{{L"IfcWallStandardCase", 4}, {L"IfcSlab", 1}};
  const struct {
    const char* sample;
    bool zipped;
    Counts counts;  // of these classes
    std::set<std::string> storeys;
  } cases[] = {
      {"4walls1floorSite.ifc", false, fourWalls, {"Level 0"}},
      {"4walls1floorSite.ifczip", true, fourWalls, {"Level 0"}},
      {"duplex.ifc",
       false,
       {{L"IfcWallStandardCase", 56},
        {L"IfcWall", 1},
        {L"IfcSlab", 21},
        {L"IfcDoor", 14},
        {L"IfcWindow", 24},
        // Host frames: the 14 doors and 24 windows, beside the design's own two of each.
        {L"frame 52", 16},
        {L"frame 54", 26},
        {L"IfcSpace", 21}},
       {"Level 1", "Level 2", "Roof", "T_FDN"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sample);
    const fs::path dir = Scratch() / c.sample;
    fs::create_directories(dir);
    for (const char* design : {"house.plx", "structure.plx", "site.plx"})
      fs::copy_file(fs::path(HSA_SOURCE_DIR) / "examples" / design, dir / design);
    const std::string sample = (fs::path(HSA_SAMPLES_DIR) / c.sample).string();
    const std::string journal = (dir / "journal.jsonl").string();
    std::vector<std::string> args{(dir / "house.plx").string(),
                                  "--app",
                                  HSA_APPS_DIR "/libOrlund.so",
                                  "--cfg",
                                  "ORLUND_PREFS=" + dir.string() + "/",
                                  "--journal",
                                  journal,
                                  "--save",  // the attachments, made after the import saved the design
                                  "--quiet"};
    if (c.zipped) {
      // An archive named ".zip": its one member is ticked in the zip-contents dialog and imported.
      const fs::path archive = dir / "sample.zip";
      fs::copy_file(sample, archive);
      const fs::path script = dir / "import.txt";
      std::ofstream(script) << "ifc import " << archive.string() << "\n@click 6 Tree 5 0 1\n@push 6 PushButton 1\n";
      args.insert(args.end(), {"--script", script.string()});
    } else {
      args.insert(args.end(), {"--keyin", "ifc import " + sample});
    }
    ASSERT_EQ(RunHost(args), 0) << otest::ReadFile(journal);

    std::vector<std::string> briefs;
    std::istringstream lines(otest::ReadFile(journal));
    for (std::string line; std::getline(lines, line);)
      if (line.find(R"("kind":"messageCentre")") != std::string::npos)
        briefs.push_back(line.substr(line.find(R"("brief":")")));
    const auto brief = [](int message) { return R"("brief":")" + Text(message) + "\""; };
    ASSERT_FALSE(briefs.empty());
    EXPECT_EQ(briefs.back().rfind(brief(20), 0), 0u) << briefs.back();
    int started = 0;
    for (const std::string& b : briefs) {
      started += b.rfind(brief(19), 0) == 0;
      EXPECT_NE(b.rfind(brief(28), 0), 0u);
    }
    EXPECT_EQ(started, 1);

    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesign((dir / "house.plx").string(), &error)) << error;
    const std::set<std::string> attached = AttachedFiles();
    Counts counts, withDataGroups, hostSpaces;
    CountImported(&counts, &withDataGroups, &hostSpaces);
    std::set<std::string> storeys;
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("house_", 0) != 0) continue;
      EXPECT_EQ(attached.count(entry.path().string()), 1u) << name << " is not attached";
      storeys.insert(name.substr(6, name.rfind('_') - 6));
      ASSERT_TRUE(hsa::Session::Get().LoadDesign(entry.path().string(), &error)) << error;
      CountImported(&counts, &withDataGroups, &hostSpaces);
    }
    EXPECT_EQ(storeys, c.storeys);
    Counts ofTheClasses;
    for (const auto& [cls, n] : c.counts) ofTheClasses[cls] = counts[cls];
    EXPECT_EQ(ofTheClasses, c.counts);
    // Every element of a class the host has a catalog type for carries a data group; spaces
    // are host spaces.
    Counts grouped, expected;
    for (const auto& [cls, n] : c.counts)
      if (cls != L"IfcSlab" && cls.rfind(L"frame ", 0) != 0) {
        grouped[cls] = withDataGroups[cls];
        expected[cls] = n;
      }
    EXPECT_EQ(grouped, expected);
    EXPECT_EQ(hostSpaces[L"IfcSpace"], counts[L"IfcSpace"]);
  }
}

}  // namespace
