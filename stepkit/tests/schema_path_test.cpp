// Dictionary files on the schema path: an intact "Tarquen.rose" is
// accepted, a damaged or differing one makes the schema refuse designs, a
// missing one is a warning.
#include <cstdio>
#include <fstream>

#include "stepkit/dictionary.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;

class SchemaPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SK_REQUIRE_SCHEMAS();
    root_ = fs::temp_directory_path() / ("stepkit_path_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    stepkit::express::Schema tree;
    std::string error;
    ASSERT_TRUE(stepkit::express::ParseFile(std::string(HSA_SCHEMA_DIR) + "/IFC2X3_TC1.exp", tree, error)) << error;
    records_ = stepkit::dictionary::Records(tree, "Tarquen");
  }
  void TearDown() override {
    RoseInterface::SchemaPath::Set({});
    fs::remove_all(root_);
  }
  // A folder holding `text` as its Tarquen.rose (none when empty).
  std::string Folder(const std::string& name, const std::string& text) {
    fs::path dir = root_ / name;
    fs::create_directories(dir);
    if (!text.empty()) std::ofstream(dir / "Tarquen.rose", std::ios::binary) << text;
    return dir.string();
  }
  static bool Usable() {
    RoseDesign* d = RoseDesign::Create("path_probe", "Tarquen", false);
    if (!d) return false;
    RoseInterface::Trash(d);
    RoseInterface::EmptyTrash();
    return true;
  }
  using Schema = stepkit::express::Schema;
  fs::path root_;
  std::string records_;
};

TEST_F(SchemaPathTest, TarquenFileOnThePathIsChecked) {
  const std::string intact = stepkit::dictionary::FileText(records_, "# test\n");
  std::string edited = intact;  // one attribute renamed, stated hash unchanged
  edited.replace(edited.find("\tGlobalId="), 10, "\tGlobalIx=");
  std::string records = records_;  // consistent file of another dictionary
  records.replace(records.find("\tGlobalId="), 10, "\tGlobalIx=");
  const std::string other = stepkit::dictionary::FileText(records, "# test\n");
  std::string foreign = stepkit::dictionary::FileText("schema IFC4 IFC4\n", "");

  const struct {
    const char* name;
    std::string text;
    bool usable;
    const char* report;  // expected in the reports, or null for none
  } cases[] = {
      {"intact", intact, true, nullptr},
      {"no last LF", intact.substr(0, intact.size() - 1), true, nullptr},  // lines as getline reads them
      {"missing", "", true, "no Tarquen.rose on the schema path"},
      {"edited", edited, false, "content does not match its hash"},
      {"other", other, false, "dictionary differs"},
      {"foreign", foreign, false, "dictionary differs"},
      {"garbage", "not a dictionary\n", false, "not a dictionary file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sktest::Capture cap;
    RoseInterface::SchemaPath::Set({Folder(c.name, c.text)});
    EXPECT_EQ(Usable(), c.usable);
    if (c.report)
      EXPECT_TRUE(cap.Has(c.report)) << cap.All();
    else
      EXPECT_TRUE(cap.lines.empty()) << cap.All();
    if (!c.usable) {
      // Neither created nor read while refused.
      EXPECT_EQ(sktest::ReadText(sktest::P21("#1=IFCCARTESIANPOINT((0.,0.,0.));")), nullptr);
      EXPECT_TRUE(cap.Has("refuses to create or read designs")) << cap.All();
    }
  }
  // The first file found wins: the application folder inserted in front.
  RoseInterface::SchemaPath::Set({Folder("edited", edited)});
  EXPECT_FALSE(Usable());
  RoseInterface::SchemaPath::Insert(0, Folder("intact", intact));
  EXPECT_EQ(RoseInterface::SchemaPath::Get().size(), 2u);
  EXPECT_EQ(RoseInterface::SchemaPath::Get()[0], (root_ / "intact").string());
  EXPECT_TRUE(Usable());
  // An empty path: the dictionary of the EXPRESS file, silently.
  RoseInterface::SchemaPath::Set({});
  sktest::Capture cap;
  EXPECT_TRUE(Usable());
  EXPECT_TRUE(cap.lines.empty()) << cap.All();
}

TEST_F(SchemaPathTest, AFileReplacedAfterItWasFoundIntactIsReadAgain) {
  const std::string intact = stepkit::dictionary::FileText(records_, "# test\n");
  std::string edited = intact;  // the same size
  edited.replace(edited.find("\tGlobalId="), 10, "\tGlobalIx=");
  const std::string dir = Folder("replaced", intact);
  RoseInterface::SchemaPath::Set({dir});
  EXPECT_TRUE(Usable());
  // Replaced as files are written here: a new file renamed over the old one.
  std::ofstream(dir + "/Tarquen.rose.new", std::ios::binary) << edited;
  fs::rename(dir + "/Tarquen.rose.new", dir + "/Tarquen.rose");
  sktest::Capture cap;
  RoseInterface::SchemaPath::Set({dir});
  EXPECT_FALSE(Usable());
  EXPECT_TRUE(cap.Has("content does not match its hash")) << cap.All();
}

}  // namespace
