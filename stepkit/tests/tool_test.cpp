// stepkit-tool as a program: exit status and output lines.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include "test_util.h"

namespace {

struct ToolRun {
  int status;
  std::string out;
};

ToolRun Tool(const std::string& args) {
  std::string cmd = std::string(STEPKIT_TOOL) + " --schemas " HSA_SCHEMA_DIR " " + args + " 2>/dev/null";
  ToolRun r{-1, {}};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

TEST(Tool, CheckStatAndRoundTrip) {
  if (!sktest::SchemasPresent()) GTEST_SKIP() << "EXPRESS schemas absent in " HSA_SCHEMA_DIR;
  const std::string samples = HSA_SAMPLES_DIR;
  if (std::filesystem::exists(samples + "/duplex.ifc")) {
    // These samples break rules of their own schema: the first two IFC4 rules (samples_test.cpp
    // lists them), House.ifc writes '*' where attributes are not derived, Office_A holds shape
    // models of no product, the structural model negative weights and placements of no product.
    const std::set<std::string> kBroken{"AC20-FZK-Haus.ifc", "ISSUE_171_IfcSurfaceCurveSweptAreaSolid.ifc", "House.ifc",
                                        "Office_A_20110811.ifc", "ISSUE_021_Mini_Project.ifc"};
    for (const auto& e : std::filesystem::directory_iterator(samples)) {
      if (e.path().extension() != ".ifc") continue;
      const std::string name = e.path().filename().string();
      const bool broken = kBroken.count(name) > 0;
      ToolRun r = Tool("check " + e.path().string());
      EXPECT_EQ(r.status, broken ? 1 : 0) << e.path() << "\n" << r.out;
      EXPECT_EQ(r.out.empty(), !broken) << e.path();
    }
    // The summary on stderr: instances, problems, rules evaluated and not.
    ToolRun summary = Tool("check " + samples + "/duplex.ifc 2>&1 >/dev/null; true");
    EXPECT_NE(summary.out.find("check: 38898 instances, 0 problems, "), std::string::npos) << summary.out;
    EXPECT_NE(summary.out.find(" not evaluated (they call schema functions)"), std::string::npos) << summary.out;
    ToolRun s = Tool("stat " + samples + "/duplex.ifc");
    EXPECT_EQ(s.status, 0);
    EXPECT_NE(s.out.find("schema IFC2X3\ninstances 38898\n"), std::string::npos) << s.out;
    EXPECT_NE(s.out.find("\nIfcWallStandardCase 56\n"), std::string::npos) << s.out;
  }
  std::string dir = ::testing::TempDir() + "/stepkit_tool_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  {
    std::ofstream f(dir + "/bad.ifc");
    f << sktest::P21(
        "#1=IFCWALL('x',$);\n#2=IFCLOCALPLACEMENT(#9,$);\n#3=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);\n"
        "#4=IFCORGANIZATION($,'x',*,*,$);");
  }
  ToolRun c = Tool("check " + dir + "/bad.ifc");
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.out.find("bad.ifc:8:11: #1: too few parameters for IfcWall (2 of 8)\n"), std::string::npos) << c.out;
  EXPECT_NE(c.out.find("#2 IFCLOCALPLACEMENT.PlacementRelTo: reference #9 does not resolve\n"), std::string::npos)
      << c.out;
  // '*' where an optional attribute is not derived reads as unset, and breaks the schema all the same.
  EXPECT_NE(c.out.find(dir + "/bad.ifc: #4 Description: '*' in 2 optional attributes that are not derived: read as "
                             "unset\n"),
            std::string::npos)
      << c.out;
  ToolRun strict = Tool("check --strict " + dir + "/bad.ifc");
  EXPECT_NE(strict.out.find("#2 IFCLOCALPLACEMENT.RelativePlacement: mandatory attribute unset"), std::string::npos);
  ToolRun rt = Tool("roundtrip " + dir + "/bad.ifc " + dir + "/out.ifc");
  EXPECT_EQ(rt.status, 0);
  ToolRun again = Tool("stat " + dir + "/out.ifc");
  EXPECT_NE(again.out.find("instances 3\n"), std::string::npos) << again.out;
  EXPECT_EQ(Tool("stat " + dir + "/missing.ifc").status, 1);
  EXPECT_EQ(Tool("frobnicate").status, 2);
  std::filesystem::remove_all(dir);
}

// count: instances of a type and its subtypes (the example run's "products").
TEST(Tool, CountTakesSubtypes) {
  if (!sktest::SchemasPresent()) GTEST_SKIP() << "EXPRESS schemas absent in " HSA_SCHEMA_DIR;
  const std::string dir = ::testing::TempDir() + "/stepkit_count_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  const std::string file = dir + "/count.ifc";
  std::ofstream(file) << sktest::P21(
      "#1=IFCWALL('0aaaaaaaaaaaaaaaaaaaaa',$,$,$,$,$,$,$,$);\n"
      "#2=IFCSITE('0bbbbbbbbbbbbbbbbbbbbb',$,$,$,$,$,$,$,$,$,$,$,$,$);\n"
      "#3=IFCOPENINGELEMENT('0ccccccccccccccccccccc',$,$,$,$,$,$,$,$);\n"
      "#4=IFCPROPERTYSET('0ddddddddddddddddddddd',$,$,$,());\n"
      "#5=IFCCARTESIANPOINT((0.,0.,0.));",
      "IFC4");
  struct Case {
    const char* type;
    int status;
    const char* out;
  };
  const Case cases[] = {
      {"IfcProduct", 0, "3\n"},   // wall, site and opening, not the set nor the point
      {"IFCELEMENT", 0, "2\n"},   // any case
      {"IfcWall", 0, "1\n"},      // reflexive
      {"IfcRoot", 0, "4\n"},      //
      {"IfcDoor", 0, "0\n"},      // none in the file
      {"IfcLabel", 1, ""},        // not an entity
      {"IfcNoSuchThing", 1, ""},  //
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const ToolRun r = Tool(std::string("count ") + c.type + " " + file);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
  }
  EXPECT_EQ(Tool("count IfcProduct " + dir + "/missing.ifc").status, 1);
  EXPECT_EQ(Tool("count " + file).status, 2);
  std::filesystem::remove_all(dir);
}

}  // namespace
