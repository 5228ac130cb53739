// exp2sk on bad input: a clear message and a failing exit status, nothing
// half-written.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct ToolRun {
  int status;
  std::string output;
};

// Runs the tool through the shell with stderr merged into the output. The status is pclose's wait
// status, so any failing exit gives a nonzero value; -1 with empty output means the command could
// not be started.
ToolRun Exp2sk(const std::string& args) {
  const std::string cmd = std::string(EXP2SK) + " " + args + " 2>&1";
  ToolRun r{-1, ""};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
  r.status = pclose(p);
  return r;
}

class Generator : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps runs of the same test at the same time (other build folders) apart.
    dir_ = fs::temp_directory_path() / ("exp2sk_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears whatever an interrupted earlier run left under the same name.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Writes `text` to the scratch folder and returns the full path for the command line.
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  }
  fs::path dir_;
};

// Enumeration literals spelled like a macro and a keyword, plus a subtype, so both naming and
// inheritance are generated.
const char kTiny[] =
    "SCHEMA TINY;\n"
    "TYPE Kind = ENUMERATION OF (NULL, DELETE); END_TYPE;\n"
    "ENTITY Thing; Label : STRING; Sort : OPTIONAL Kind; END_ENTITY;\n"
    "ENTITY Part SUBTYPE OF (Thing); Count : INTEGER; END_ENTITY;\n"
    "END_SCHEMA;\n";

}  // namespace

// Each manifest case must fail, print its message (with file and line where there is one) and
// leave no output folder behind.
TEST_F(Generator, BadManifestsAreReportedWithTheirLine) {
  const std::string schema = Write("tiny.exp", kTiny);
  struct Case {
    const char* what;
    const char* manifest;
    const char* message;
  } cases[] = {
      {"directive before a class", "op fail int F()\n", "manifest.def:1: 'op' before any 'class' line"},
      {"unknown directive", "class Thing\nmethod int F()\n", "manifest.def:2: unknown directive 'method'"},
      {"op without a shape", "class Thing\nop int F()\n", "manifest.def:2: op needs a body shape"},
      {"not a declaration", "class Thing\nop fail int F\n", "manifest.def:2: expected a function declaration"},
      {"null-out without parameter", "class Thing\nop null-out int F()\n", "manifest.def:2: null-out needs an output"},
      {"member without a name", "class Thing\nmember release=free\n", "manifest.def:2: member without a declaration"},
      {"include without quotes", "include demo.h\n", "manifest.def:1: include needs"},
      {"unknown class", "class Nothing\nop fail int F()\n", "class Nothing is not an entity of TINY"},
  };
  for (const Case& c : cases) {
    const std::string manifest = Write("manifest.def", c.manifest);
    ToolRun r = Exp2sk("--schema " + schema + " --namespace tiny --out " + (dir_ / "out").string() + " --extensions " +
                       manifest);
    EXPECT_NE(r.status, 0) << c.what;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.what << ": " << r.output;
    // The output folder must not exist at all, not even partly written.
    EXPECT_FALSE(fs::exists(dir_ / "out")) << c.what;
  }
}

TEST_F(Generator, BadSchemasAndArgumentsAreReported) {
  struct Case {
    const char* what;
    // An empty text leaves the path unwritten, so the tool is pointed at a missing file.
    std::string schemaText;  // empty: no file
    const char* extra;
    const char* message;
  } cases[] = {
      {"missing file", "", "", "cannot"},
      {"syntax error", "SCHEMA X;\nENTITY A; b : ; END_ENTITY;\nEND_SCHEMA;\n", "", "line 2"},
      {"attribute clashing with a class member", "SCHEMA X; ENTITY A; Domain : INTEGER; END_ENTITY; END_SCHEMA;\n", "",
       "A.Domain clashes"},
      {"unknown supertype", "SCHEMA X; ENTITY A SUBTYPE OF (B); END_ENTITY; END_SCHEMA;\n", "", "unknown supertype B"},
      {"unknown --only entity", kTiny, "--only Nothing", "--only: no entity Nothing"},
      {"dangling option", kTiny, "--chunks", "bad argument '--chunks'"},
  };
  for (const Case& c : cases) {
    const std::string schema = c.schemaText.empty() ? (dir_ / "absent.exp").string() : Write("x.exp", c.schemaText);
    // `extra` is appended even when empty, which only adds a trailing blank to the command.
    ToolRun r = Exp2sk("--schema " + schema + " --namespace x --out " + (dir_ / "out").string() + " " + c.extra);
    EXPECT_NE(r.status, 0) << c.what;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.what << ": " << r.output;
    EXPECT_FALSE(fs::exists(dir_ / "out")) << c.what;
  }
}

// A first run generates the files; an identical second run must report no files written and leave
// Part.h's modification time as it was.
TEST_F(Generator, EnumeratorsAreQualifiedAndUnchangedFilesAreKept) {
  const std::string schema = Write("tiny.exp", kTiny);
  const std::string args = "--schema " + schema + " --namespace tiny --out " + (dir_ / "out").string();
  ToolRun first = Exp2sk(args);
  ASSERT_EQ(first.status, 0) << first.output;
  std::ifstream in(dir_ / "out" / "tiny" / "Kind.h");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Literals such as NULL or DELETE cannot clash with macros or keywords.
  EXPECT_NE(text.find("Kind__unset = -1,\n  Kind_NULL,\n  Kind_DELETE\n"), std::string::npos) << text;
  const auto stamp = fs::last_write_time(dir_ / "out" / "tiny" / "Part.h");
  ToolRun second = Exp2sk(args);
  ASSERT_EQ(second.status, 0);
  EXPECT_NE(second.output.find("0 files written"), std::string::npos) << second.output;
  EXPECT_EQ(fs::last_write_time(dir_ / "out" / "tiny" / "Part.h"), stamp);
}
