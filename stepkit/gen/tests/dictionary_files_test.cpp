// The dictionary files the build places in the application folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>

#include "ifc2x3/schema.h"
#include "shared_data.h"
#include "stepkit/typed_runtime.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Gives each test a scratch application folder holding copies of the three built files, removed
// again when it goes out of scope. The path joins the run's random seed and the test name.
// Removing first clears anything left at that path, since copy_file without options fails on an
// existing target.
struct Folder {
  fs::path dir;
  Folder() {
    dir = fs::temp_directory_path() /
          ("stepkit_rose_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* f : stepkit::typed::kDictionaryFiles) fs::copy_file(fs::path(HSA_APPS_DIR) / f, dir / f);
  }
  ~Folder() { fs::remove_all(dir); }
};

}  // namespace

TEST(DictionaryFiles, BuiltFilesMatchTheClasses) {
  HSA_REQUIRE_SCHEMAS();
  for (const char* f : stepkit::typed::kDictionaryFiles)
    ASSERT_TRUE(fs::exists(fs::path(HSA_APPS_DIR) / f)) << f << " missing in " << HSA_APPS_DIR;
  // Each file's stated schema and hash must equal the constants compiled into the classes; the
  // extensions file states the Tarquen schema as well.
  struct Case {
    const char* file;
    const char* schema;
    uint64_t hash;
  } cases[] = {{"Tarquen.rose", "Tarquen", ifc2x3::kDictionaryHash},
               {"keystone_extensions.rose", "Tarquen", ifc2x3::kExtensionsDictionaryHash},
               {"header_section_schema.rose", "HEADER_SECTION_SCHEMA", ifc2x3::kHeaderDictionaryHash}};
  for (const Case& c : cases) {
    std::string name, error;
    uint64_t hash = 0;
    ASSERT_TRUE(stepkit::typed::ReadDictionaryFile(std::string(HSA_APPS_DIR) + "/" + c.file, name, hash, error))
        << error;
    EXPECT_EQ(name, c.schema) << c.file;
    EXPECT_EQ(hash, c.hash) << c.file;
  }
  const std::string tarquen = Slurp(fs::path(HSA_APPS_DIR) / "Tarquen.rose");
  // Searches for a whole record line bounded by LFs, so a longer entity name that merely begins
  // with this one cannot satisfy it.
  EXPECT_NE(tarquen.find("\nE\tIfcWallStandardCase\tIfcWall\t-\n"), std::string::npos);
  EXPECT_NE(tarquen.find("buildingSMART"), std::string::npos);  // attribution kept
  const std::string extras = Slurp(fs::path(HSA_APPS_DIR) / "keystone_extensions.rose");
  // The aggregate records must appear in this order in the file.
  EXPECT_LT(extras.find("SetOfIfcOpeningElement\tSET[0:?] IfcOpeningElement"),
            extras.find("SetOfIfcRelAggregates\tSET[0:?] IfcRelAggregates"));
  Folder f;
  EXPECT_TRUE(ifc2x3::CheckDictionaryFiles(f.dir.string()));
  // The toolkit accepts the built file on its schema path, as the plug-in
  // sets it (the application folder in front).
  int reports = 0;
  RoseErrorReporter::SetHandler([](int, const std::string&, void* c) { ++*static_cast<int*>(c); }, &reports);
  // Index 0 puts the application folder in front of the search path. The path and handler are
  // reset before the assertions, because a failing ASSERT returns at once and would otherwise
  // leave them set for later tests.
  RoseInterface::SchemaPath::Insert(0, HSA_APPS_DIR);
  RoseDesign* d = RoseDesign::Create("on_path", "Tarquen", false);
  RoseInterface::SchemaPath::Set({});
  RoseErrorReporter::SetHandler(nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(reports, 0);
  RoseInterface::Trash(d);
  RoseInterface::EmptyTrash();
}

TEST(DictionaryFiles, DamagedMissingOrForeignFilesAreRefused) {
  struct Seen {
    int reports = 0;
    std::string last;
  } seen;
  // The handler is a capture-free lambda with a context pointer, so the counters reach it through
  // `seen`.
  int& reports = seen.reports;
  std::string& last = seen.last;
  RoseErrorReporter::SetHandler(
      [](int level, const std::string& text, void* c) {
        // Only level-1 reports are counted, while `last` keeps the text of a report at any level.
        static_cast<Seen*>(c)->reports += level == 1;
        static_cast<Seen*>(c)->last = text;
      },
      &seen);
  struct Case {
    const char* what;
    const char* file;
    std::function<void(const fs::path&)> spoil;
  } cases[] = {
      {"missing", "keystone_extensions.rose", [](const fs::path& p) { fs::remove(p); }},
      {"empty", "header_section_schema.rose", [](const fs::path& p) { std::ofstream(p, std::ios::trunc); }},
      {"edited record", "Tarquen.rose",
       [](const fs::path& p) {
         std::string s = Slurp(p);
         // Overwrites the first three characters of the first occurrence, so the file keeps its
         // size but the stated hash no longer fits the records.
         s.replace(s.find("IfcWallStandardCase"), 3, "Xfc");
         std::ofstream(p, std::ios::binary | std::ios::trunc) << s;
       }},
      {"truncated", "Tarquen.rose",
       [](const fs::path& p) {
         std::string s = Slurp(p);
         std::ofstream(p, std::ios::binary | std::ios::trunc) << s.substr(0, s.size() / 2);
       }},
      {"another schema's intact file", "Tarquen.rose",
       [](const fs::path& p) {
         // The copied file is intact and its hash fits its records; only its schema name is wrong
         // for this slot.
         fs::copy_file(p.parent_path() / "header_section_schema.rose", p, fs::copy_options::overwrite_existing);
       }},
  };
  for (const Case& c : cases) {
    // A new Folder for each case, so each spoiled file is the only damage.
    Folder f;
    c.spoil(f.dir / c.file);
    reports = 0;
    EXPECT_FALSE(ifc2x3::CheckDictionaryFiles(f.dir.string())) << c.what;
    // Exactly one error, and its text must name the damaged file.
    EXPECT_EQ(reports, 1) << c.what;
    EXPECT_NE(last.find(c.file), std::string::npos) << c.what << ": " << last;
  }
  RoseErrorReporter::SetHandler(nullptr);
}
