#include <zephrin/ModelRef2Spatial.h>
#include <zephrin/SpatialStructure.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <hsa/core/cfg.h>
#include <hsa/core/model.h>
#include <hsa/docstore/docstore.h>
#include <hsa/framework/ids.h>

#include "SpatialFixture.h"

using Corvane::IFC::CModelRef2Spatial;

namespace {

// Attachment 12 (reference 3) of annex.plx with the nested attachments 13 and 14.
const char* const REFERENCES = R"({"attachmentId": 12, "number": 3, "file": "annex.plx", "model": "Floor",
  "description": "D", "logicalName": "L", "children": [
    {"attachmentId": 13, "number": 1, "file": "annex.plx"}, {"attachmentId": 14, "number": 2, "file": "annex.plx"}]})";

class ModelRef2SpatialTest : public ztest::SpatialTest {
 protected:
  void SetUp() override {
    ztest::SpatialTest::SetUp();
    hsaSystem_defineCfgVar(L"KQ_FLOORMASTER_PLX", (m_root.W() + L"/master.plx").c_str());
    WriteFile("annex.plx", ztest::SpatialDesign("", "Floor"));
    LoadTower("Floor");
  }
  void TearDown() override {
    hsaSystem_undefineCfgVar(L"KQ_FLOORMASTER_PLX");
    ztest::SpatialTest::TearDown();
  }
  void LoadTower(const std::string& model) {
    const std::string text = ztest::SpatialDesign(REFERENCES, model);
    WriteFile("tower.plx", text);
    Load(text, "tower.plx");
  }
  void WriteFile(const std::string& name, const std::string& text) {
    std::ofstream(m_root.Path() / name, std::ios::binary) << text;
  }
  std::string Root() const { return m_root.Path().string(); }
  std::filesystem::path Floors() const { return m_root.Path() / "SpatialAssignment.floors"; }
  std::string FloorsText() const {
    std::ifstream in(Floors(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static PlxModelRef* Attachment(std::uint64_t id) {
    HsaModelRefIterator* it = nullptr;
    hsaModelRefIterator_create(&it, hsaModelRef_getActive(), 2, -1);
    PlxModelRef* found = nullptr;
    while (PlxModelRef* m = hsaModelRefIterator_getNext(it))
      if (hsaModelRef_getAttachmentID(m) == id) found = m;
    hsaModelRefIterator_free(&it);
    return found;
  }
  // "<ids> <how>" of a model's own or inherited assignment, or "none".
  static std::string Assigned(CModelRef2Spatial& assignment, PlxModelRef* model) {
    vnidlist* ids = nullptr;
    CModelRef2Spatial::HowToUse how = CModelRef2Spatial::AsAssigned;
    if (!assignment.GetAssignment(model, ids, how)) return ids ? "none with ids" : "none";
    wchar_t* text = nullptr;
    hsaVNIdList_getString(ids, &text);
    const std::string out = ztest::U8(text ? text : L"?") + " " + std::to_string(static_cast<int>(how));
    hsaVNIdClass_freeMem(text);
    return out;
  }
  static vnidlist* Id(const wchar_t* text) {
    vnidlist* ids = nullptr;
    hsaVNIdList_constructFromString(&ids, text);
    return ids;
  }
  // A file with a leading comment, another design file's section, the section
  // of model "Floor 2" before that of "Floor", and a section of a file that is gone.
  std::string TwoModelFile() const {
    return "# kept\n"
           "FILE " +
           Root() +
           "/annex.plx\nFloor\n0 9011 0\n"
           "FILE " +
           Root() +
           "/tower.plx\nFloor 2\n0 9012 2\n"
           "FILE " +
           Root() +
           "/tower.plx\nFloor\n"
           "0 9013 0\n0-12-13 9021 7\n12-14 9022 x\n0 9010 2\n0-12 9011\n0-99 9012 0\n"
           "FILE " +
           Root() + "/gone.plx\nFloor\n0 9011 0\n";
  }
};

TEST_F(ModelRef2SpatialTest, LoadReadsTheSectionOfTheActiveFileAndModel) {
  WriteFile("SpatialAssignment.floors", TwoModelFile());
  {
    CModelRef2Spatial assignment;
    ASSERT_TRUE(assignment.Load(0));
    EXPECT_EQ(Assigned(assignment, hsaModelRef_getActive()), "9010 2");  // the last line for a path wins
    EXPECT_EQ(Assigned(assignment, Attachment(13)), "9021 1");           // 7 reads as 1
    EXPECT_EQ(Assigned(assignment, Attachment(14)), "9022 0");           // written without the 0-; x reads as 0
    // "0-12 9011" has two fields and ends the section: 12 inherits, 0-99 is not read.
    EXPECT_EQ(Assigned(assignment, Attachment(12)), "9010 2");
    EXPECT_EQ(assignment.Inherits(Attachment(12)), 0);
  }
  LoadTower("Floor 2");
  CModelRef2Spatial assignment;
  ASSERT_TRUE(assignment.Load(0));
  EXPECT_EQ(Assigned(assignment, hsaModelRef_getActive()), "9012 2");
  EXPECT_EQ(Assigned(assignment, Attachment(13)), "9012 2");
}

// An id that names no element of the spatial structure would leave the model, and the storeys
// it fills, out of the file: it is named in a message and the first building takes its place,
// its storeys fitted to each element when so assigned, else to the model.
TEST_F(ModelRef2SpatialTest, UnknownIdsAreNamedAndReplacedByTheFirstBuilding) {
  WriteFile("SpatialAssignment.floors", "FILE " + Root() + "/tower.plx\nFloor\n0 9999 2\n0-12 9011 0\n0-12-13 x 0\n");
  hsa::TheJournal().Clear();
  CModelRef2Spatial assignment;
  ASSERT_TRUE(assignment.Load(0));
  EXPECT_EQ(Assigned(assignment, hsaModelRef_getActive()), "9010 2");
  EXPECT_EQ(Assigned(assignment, Attachment(12)), "9011 0");
  EXPECT_EQ(Assigned(assignment, Attachment(13)), "9010 1");
  const auto messages = ztest::MessageCentre();
  ASSERT_EQ(messages.size(), 2u);
  const std::string floors = Floors().string();
  EXPECT_EQ(messages[0].Get("brief"), "Wrong value 9999 for the spatial structure element of model 0 in " + floors);
  EXPECT_EQ(messages[1].Get("brief"), "Wrong value x for the spatial structure element of model 0-12-13 in " + floors);
  EXPECT_EQ(messages[0].Number("priority"), 11);
}

TEST_F(ModelRef2SpatialTest, WithoutASectionTheFirstBuildingIsAssigned) {
  CModelRef2Spatial assignment;
  ASSERT_TRUE(assignment.Load(0));
  EXPECT_EQ(Assigned(assignment, hsaModelRef_getActive()), "9010 1");
  EXPECT_EQ(Assigned(assignment, Attachment(12)), "9010 1");
  EXPECT_EQ(Assigned(assignment, Attachment(14)), "9010 1");
  EXPECT_EQ(assignment.Inherits(hsaModelRef_getActive()), 0);
  EXPECT_EQ(assignment.Inherits(Attachment(12)), 1);
  EXPECT_EQ(assignment.Inherits(Attachment(13)), 0);  // no attachments
  EXPECT_FALSE(std::filesystem::exists(Floors()));
}

TEST_F(ModelRef2SpatialTest, SaveReplacesOnlyTheSectionOfTheActiveModel) {
  WriteFile("SpatialAssignment.floors", TwoModelFile());
  CModelRef2Spatial assignment;
  ASSERT_TRUE(assignment.Load(0));
  vnidlist* storey = Id(L"9011");
  // Not recursive: attachment 12 has no entry of its own and takes it for its subtree.
  assignment.SetAssignment(hsaModelRef_getActive(), storey, CModelRef2Spatial::AsAssigned, 0);
  hsaVNIdList_free(&storey);
  EXPECT_EQ(Assigned(assignment, Attachment(13)), "9011 0");
  ASSERT_TRUE(assignment.Save());
  EXPECT_EQ(FloorsText(),
            "# kept\n"
            "FILE " +
                Root() +
                "/annex.plx\nFloor\n0 9011 0\n"
                "FILE " +
                Root() +
                "/tower.plx\nFloor 2\n0 9012 2\n"
                "FILE " +
                Root() +
                "/gone.plx\nFloor\n0 9011 0\n"
                "FILE " +
                Root() + "/tower.plx\nFloor\n0 9011 0\n0-12 9011 0\n");

  // Compact drops the section of the design file that is gone, and only that.
  assignment.Compact();
  const std::string compacted =
      "# kept\n"
      "FILE " +
      Root() +
      "/annex.plx\nFloor\n0 9011 0\n"
      "FILE " +
      Root() +
      "/tower.plx\nFloor 2\n0 9012 2\n"
      "FILE " +
      Root() + "/tower.plx\nFloor\n0 9011 0\n0-12 9011 0\n";
  EXPECT_EQ(FloorsText(), compacted);
  const auto written = std::filesystem::last_write_time(Floors());
  assignment.Compact();
  EXPECT_EQ(FloorsText(), compacted);
  EXPECT_EQ(std::filesystem::last_write_time(Floors()), written);
}

// Saving one design never removes or changes the section of another design
// of the same name in another folder: a reload of each reads what was saved
// for it. A design without a section of its own (moved) takes the first of
// its base name; "Floor" and "Floor 2" stay apart.
TEST_F(ModelRef2SpatialTest, SaveKeepsTheSectionOfAnotherDesignOfTheSameName) {
  for (const char* folder : {"other", "moved"}) {
    std::filesystem::create_directory(m_root.Path() / folder);
    WriteFile(std::string(folder) + "/annex.plx", ztest::SpatialDesign("", "Floor"));
  }
  const auto open = [&](const std::string& file, const std::string& model) {
    Load(ztest::SpatialDesign(REFERENCES, model), file);
  };
  const auto save = [&](const std::string& file, const std::string& model, const wchar_t* storey) {
    open(file, model);
    CModelRef2Spatial assignment;
    ASSERT_TRUE(assignment.Load(0));
    vnidlist* ids = Id(storey);
    assignment.SetAssignment(hsaModelRef_getActive(), ids, CModelRef2Spatial::AsAssigned, 1);
    hsaVNIdList_free(&ids);
    ASSERT_TRUE(assignment.Save());
  };
  save("tower.plx", "Floor", L"9011");
  save("other/tower.plx", "Floor", L"9012");
  save("tower.plx", "Floor", L"9013");
  save("tower.plx", "Floor 2", L"9021");
  struct Case {
    const char* file;
    const char* model;
    const char* assigned;
  } cases[] = {
      {"tower.plx", "Floor", "9013 0"},
      {"other/tower.plx", "Floor", "9012 0"},
      {"tower.plx", "Floor 2", "9021 0"},
      {"moved/tower.plx", "Floor", "9012 0"},  // the first section of that base name and model
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.model);
    open(c.file, c.model);
    CModelRef2Spatial assignment;
    ASSERT_TRUE(assignment.Load(0));
    EXPECT_EQ(Assigned(assignment, hsaModelRef_getActive()), c.assigned);
  }
}

TEST_F(ModelRef2SpatialTest, LargeSectionsAreWrittenWhole) {
  // Far more than ten thousand characters of assignment lines.
  std::string section = "FILE " + Root() + "/tower.plx\nFloor\n";
  for (int i = 1; i <= 500; ++i) section += "0-1000-2000000-3000000-" + std::to_string(i) + " 9011 2\n";
  ASSERT_GT(section.size(), 15000u);
  WriteFile("SpatialAssignment.floors", section);
  CModelRef2Spatial assignment;
  ASSERT_TRUE(assignment.Load(0));
  ASSERT_TRUE(assignment.Save());
  // Keys are written in numeric order, which is the order they were read in.
  EXPECT_EQ(FloorsText(), section);
}

TEST_F(ModelRef2SpatialTest, FailedWritesAreReported) {
  // A folder in the file's place cannot be read; a missing folder cannot be written.
  std::filesystem::create_directory(Floors());
  const std::filesystem::path missing = m_root.Path() / "missing" / "SpatialAssignment.floors";
  struct Case {
    std::filesystem::path master;
    std::string message;
  };
  const Case cases[] = {
      {m_root.Path() / "master.plx", "Failed to read from file " + Floors().string()},
      {m_root.Path() / "missing" / "master.plx", "Failed to write to file " + missing.string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    hsaSystem_defineCfgVar(L"KQ_FLOORMASTER_PLX", c.master.wstring().c_str());
    CModelRef2Spatial assignment;
    ASSERT_TRUE(assignment.Load(0));
    hsa::TheJournal().Clear();
    EXPECT_FALSE(assignment.Save());
    const auto messages = ztest::MessageCentre();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Get("brief"), c.message);
  }
  EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
}

// Read, an undefined floor master is a problem of the load, reported as a warning by an export; a
// save, which would write the file into the current folder, refuses it as an error.
TEST_F(ModelRef2SpatialTest, UndefinedFloorMasterIsReported) {
  hsaSystem_undefineCfgVar(L"KQ_FLOORMASTER_PLX");
  hsa::TheJournal().Clear();
  CModelRef2Spatial assignment;
  EXPECT_TRUE(assignment.Load(0));
  EXPECT_TRUE(ztest::MessageCentre().empty());
  assignment.ReportLoadProblems();
  const auto messages = ztest::MessageCentre();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].Get("brief"), "Undefined configuration variable KQ_FLOORMASTER_PLX");
  EXPECT_EQ(messages[0].Number("priority"), 11);
  EXPECT_EQ(messages[1].Get("brief").rfind("The spatial assignment file SpatialAssignment.floors does not exist", 0),
            0u);
  EXPECT_EQ(Assigned(assignment, hsaModelRef_getActive()), "9010 1");
}

// What keeps the file's assignments from the export is named, file and line, as a warning once the
// export asks (never by the load alone, which an import makes too), once; not at all where it
// changes nothing.
TEST_F(ModelRef2SpatialTest, ProblemsOfTheFileAreNamedWhenReported) {
  const std::string floors = Floors().string();
  const std::string tail =
      ": a model without an assignment of its own is placed in the first building, on its storey that best fits the "
      "model";
  const std::string noAssignment =
      "is no assignment (attachment path, spatial element id, how to use): this line and the section's lines after "
      "it are not read";
  const struct {
    const char* what;
    std::string file;  // "@" for the test's folder; empty: none
    std::vector<std::string> warnings;
    std::string assigned;  // the active model's
  } cases[] = {
      {"no file", "", {"The spatial assignment file " + floors + " does not exist" + tail}, "9010 1"},
      {"no section of the design",
       "FILE /elsewhere/tower.plx\nOther\n0 9011 0\n",
       {"The spatial assignment file " + floors + " holds no section of the design " + Root() +
        "/tower.plx (model Floor)" + tail},
       "9010 1"},
      {"a line of two fields, a how that is no number",
       TwoModelFile(),
       {"The spatial assignment file " + floors +
            ", line 12, tells how to use the assignment by x, which is no number" + tail,
        "The spatial assignment file " + floors + ", line 14, " + noAssignment + tail},
       "9010 2"},
      {"a path with a piece that is no number",
       "FILE @/tower.plx\nFloor\n0 9013 0\n0-a-12 9011 0\n",
       {"The spatial assignment file " + floors +
        ", line 4, names the attachment path 0-a-12, a piece of which is no number" + tail},
       "9013 0"},
      {"a blank line before assignments",
       "FILE @/tower.plx\nFloor\n\n0 9013 0\n",
       {"The spatial assignment file " + floors + ", line 3, " + noAssignment + tail},
       "none"},  // the section is found, none of its lines read
      {"blank lines at a section's end", "FILE @/tower.plx\nFloor\n0 9013 0\n\n  \nFILE /x.plx\nX\n", {}, "9013 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(Floors());
    if (!c.file.empty()) {
      std::string text = c.file;
      for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, Root());
      WriteFile("SpatialAssignment.floors", text);
    }
    hsa::TheJournal().Clear();
    CModelRef2Spatial assignment;
    ASSERT_TRUE(assignment.Load(0));
    EXPECT_TRUE(ztest::MessageCentre().empty());
    EXPECT_EQ(Assigned(assignment, hsaModelRef_getActive()), c.assigned);
    EXPECT_EQ(assignment.HasUnreportedLoadProblems(), !c.warnings.empty());
    assignment.ReportLoadProblems();
    assignment.ReportLoadProblems();
    std::vector<std::string> shown;
    for (const auto& m : ztest::MessageCentre()) {
      EXPECT_EQ(m.Number("priority"), 11);
      shown.push_back(m.Get("brief"));
    }
    EXPECT_EQ(shown, c.warnings);
    // Where nothing can change (no storeys), nothing is shown, and never afterwards.
    hsa::TheJournal().Clear();
    CModelRef2Spatial quiet;
    quiet.Load(0);
    quiet.ReportLoadProblems(false);
    quiet.ReportLoadProblems();
    EXPECT_TRUE(ztest::MessageCentre().empty());
  }
}

TEST_F(ModelRef2SpatialTest, SaveIsRefusedWithoutCheckOut) {
  WriteFile("SpatialAssignment.floors", TwoModelFile());
  hsaSystem_defineCfgVar(L"DV_MANAGEDWORKSPACEENABLED", L"1");
  std::string error;
  ASSERT_TRUE(hsa::docstore::TheStore().LoadJson(
      R"({"workingDirectory": ")" + Root() +
          R"(", "documents": [{"path": "SpatialAssignment.floors", "checkedOutByOther": true}]})",
      m_root.W(), &error))
      << error;
  {
    CModelRef2Spatial assignment;
    EXPECT_FALSE(assignment.Load(1));
    EXPECT_FALSE(assignment.Save());
  }
  EXPECT_EQ(FloorsText(), TwoModelFile());
  hsa::docstore::TheStore().Clear();
  hsaSystem_undefineCfgVar(L"DV_MANAGEDWORKSPACEENABLED");
}

TEST_F(ModelRef2SpatialTest, DisplayNamesJoinReferenceFileModelAndLabels) {
  wchar_t out[256];
  CModelRef2Spatial::GetModelDisplayName(hsaModelRef_getActive(), out);
  EXPECT_STREQ(out, L"tower.plxFloor");
  CModelRef2Spatial::GetModelDisplayName(Attachment(12), out);
  EXPECT_STREQ(out, L"3:annex.plxFloorDL");
}

}  // namespace
