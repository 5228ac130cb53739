// The application folder goes on the toolkit's schema path only with its three
// dictionary files intact.
#include <filesystem>
#include <fstream>

#include "testing/ModelFixture.h"

namespace fs = std::filesystem;
using tarquen::testing::ModelFixture;
using tarquen::testing::Scratch;

namespace {
// No additions to the base fixture; the tests use only its model and scratch folders.
class SchemaFolder : public ModelFixture {};
}  // namespace

// setRoseDir returns 0 and puts the folder at the front of the schema path only when all three
// files are present and unchanged. Otherwise it returns 32768 and leaves the path as it was.
TEST_F(SchemaFolder, OnlyAnIntactFolderIsTaken) {
  const char* files[] = {"Tarquen.rose", "keystone_extensions.rose", "header_section_schema.rose"};
  struct Case {
    const char* what;
    int missing;  // index of a file left out, -1 none
    int damaged;  // index of a file with a changed byte, -1 none
    int result;
  } cases[] = {
      {"all three intact", -1, -1, 0},
      {"no extensions file", 1, -1, 32768},
      {"damaged header schema", -1, 2, 32768},
      {"damaged design schema", -1, 0, 32768},
  };
  for (const Case& c : cases) {
    Scratch scratch("rose");
    for (int i = 0; i < 3; ++i) {
      if (i == c.missing) continue;
      fs::copy_file(fs::path(HSA_APPS_DIR) / files[i], scratch.Path() / files[i]);
      if (i == c.damaged) {
        // Opened at its end, the stream appends an extra entity line to the copy instead of
        // overwriting a byte.
        std::fstream f(scratch.Path() / files[i], std::ios::in | std::ios::out | std::ios::ate);
        f << "E\tIfcExtra\t\n";
      }
    }
    const std::vector<std::string> before = RoseInterface::SchemaPath::Get();
    EXPECT_EQ(VNTarquenParserClass_setRoseDir(scratch.Path().wstring().c_str()), c.result) << c.what;
    const std::vector<std::string> after = RoseInterface::SchemaPath::Get();
    if (c.result == 0) {
      ASSERT_FALSE(after.empty());
      EXPECT_EQ(after.front(), scratch.Path().string()) << c.what;
    } else {
      EXPECT_EQ(after, before) << c.what;
    }
    // The old path is restored so that later cases and tests are not affected by a scratch folder.
    RoseInterface::SchemaPath::Set(before);
  }
  // A null folder is accepted and returns 0.
  EXPECT_EQ(VNTarquenParserClass_setRoseDir(nullptr), 0);
}

// With a modified Tarquen.rose first on the path, opening fails with 32768. Closing then returns
// the same code because no model was opened.
TEST_F(SchemaFolder, NoModelIsOpenedWhileTheToolkitRefusesTheSchema) {
  Scratch scratch("refused");
  fs::copy_file(fs::path(HSA_APPS_DIR) / "Tarquen.rose", scratch.Path() / "Tarquen.rose");
  std::ofstream(scratch.Path() / "Tarquen.rose", std::ios::app) << "E\tIfcExtra\t\n";
  const std::vector<std::string> before = RoseInterface::SchemaPath::Get();
  RoseInterface::SchemaPath::Insert(0, scratch.Path().string());
  EXPECT_EQ(VNTarquenModel_open(m_model, scratch.W("out.ifc").c_str(), true), 32768);
  EXPECT_EQ(VNTarquenModel_close(m_model, nullptr, false, false, nullptr, false), 32768);  // never opened
  RoseInterface::SchemaPath::Set(before);
}
