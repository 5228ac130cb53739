// The checker of written IFC files: a good file passes all four, a broken one fails our check.
#include <filesystem>
#include <fstream>

#include "ifccheck_gtest.h"
#include "test_util.h"

namespace {

// The sample is checked as IFC4, and each reader's numbers are compared only when that reader
// reports itself available, so a build without one of them still runs the checks of the rest.
TEST(IfcCheck, SamplePassesEveryReader) {
  SK_REQUIRE_SCHEMAS();
  const std::string path = std::string(HSA_SAMPLES_DIR) + "/IfcOpenHouse_IFC4.ifc";
  // Skipping instead of failing keeps the suite green where the samples directory has no such
  // file.
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "sample absent: " << path;
  hsa::testing::IfcFileReport r = hsa::testing::ExpectValidIfcFile(path, "IFC4");
  if (r.webIfc.available) {
    EXPECT_EQ(r.Count("IfcWallStandardCase"), 4);
    EXPECT_EQ(r.webIfc.meshed["IfcSlab"], "2/2");
  }
  if (r.ifcpp.available) {
    EXPECT_GT(r.ifcpp.entities, 2000);
  }
  if (r.lite.available) {
    EXPECT_EQ(r.lite.entities, 2885);
    EXPECT_GT(r.lite.productsWithMesh, 30);
  }
}

TEST(IfcCheck, FileOfNoEntitiesOpensInNoReader) {
  SK_REQUIRE_SCHEMAS();
  // The file holds one line of plain text with no ISO-10303-21 structure at all, so neither our
  // check nor any reader may accept it.
  const std::string path = ::testing::TempDir() + "ifccheck_empty.ifc";
  std::ofstream(path) << "not an IFC file\n";
  hsa::testing::IfcFileReport r = hsa::testing::CheckIfcFile(path, false);
  EXPECT_FALSE(r.checked) << r.checkOutput;
  EXPECT_FALSE(r.lite.opened) << r.lite.output;
  EXPECT_FALSE(r.ifcpp.opened) << r.ifcpp.output;
  // EXPECT_FALSE does not stop the test, so the file is removed even when an expectation above
  // fails.
  std::filesystem::remove(path);
}

TEST(IfcCheck, DanglingReferenceFailsOurCheck) {
  SK_REQUIRE_SCHEMAS();
  const std::string path = ::testing::TempDir() + "ifccheck_dangling.ifc";
  // Everything here is well formed except that #2 refers to #9, which is never defined, so only
  // the dangling reference can make the check fail.
  std::ofstream(path) << "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
                         "FILE_NAME('','',(''),(''),'','','');\nFILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n"
                         "#1=IFCCARTESIANPOINT((0.,0.,0.));\n#2=IFCAXIS2PLACEMENT3D(#1,#9,$);\nENDSEC;\n"
                         "END-ISO-10303-21;\n";
  hsa::testing::IfcFileReport r = hsa::testing::CheckIfcFile(path, false);
  EXPECT_FALSE(r.checked) << r.checkOutput;
  std::filesystem::remove(path);
}

}  // namespace
