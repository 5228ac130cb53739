/*
 * Exercises CSetFilePath, which turns a file kind and a mapping scheme into the path of a settings
 * file by walking the semicolon-separated folders of IFCDIR_SETTING in order and, within each
 * folder, trying the scheme-specific name before the plain one. The fixture undefines the
 * variables a test may set and clears the journal before each test, and MakeFiles builds folders
 * under a scratch root, so every case starts from known files. Find is checked for its result and
 * path on hits and misses, with and without reporting. GetSearchPaths is checked for list parsing
 * and for the undefined-variable message, and MakeFilePath for building names without touching the
 * disk. A probe callback and an unchanged flag show when a repeated search goes back to the disk.
 */
#include <zephrin/LogMsg.h>
#include <zephrin/SetFilePath.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <hsa/core/cfg.h>
#include <hsa/port/crt.h>

#include "TestSupport.h"

using Corvane::IFC::CMapping;
using Corvane::IFC::CSetFilePath;
using Corvane::IFC::IUserMessage;
using Corvane::PlxPlatform::OutputMessagePriority;

namespace {

class SetFilePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LogMsg_Close(1);
    // A value left over from an earlier test would change the folders or file names searched, and
    // an undefined IFCDIR_SETTING is itself one of the tested cases.
    for (const wchar_t* name : {L"IFCDIR_SETTING", L"IFC_EXP_FILTER", L"IFC_EXP_DGMAP", L"IFCDIR_TEST"})
      hsaSystem_undefineCfgVar(name);
    // Cleared so that ztest::MessageCentre() only holds messages raised by the current test.
    hsa::TheJournal().Clear();
  }

  // Folders "a/" and "b/" with the given files.
  void MakeFiles(const std::vector<std::pair<const char*, const char*>>& files) {
    // Each pair is a folder and a file name; folders are created as needed and each file gets one
    // line, so a repeated pair just rewrites the same file.
    for (const auto& [folder, name] : files) {
      std::filesystem::create_directories(m_root.Path() / folder);
      std::ofstream(m_root.Path() / folder / name) << "x\n";
    }
  }
  // Joins with a forward slash; pass a trailing slash in the name to get a folder entry written
  // exactly as it goes into IFCDIR_SETTING.
  std::wstring Folder(const wchar_t* name) const { return m_root.W() + L"/" + name; }

  ztest::ScratchFolder m_root{"setfiles"};
};

// Receives what GetSearchPaths reports through IUserMessage instead of the message service,
// keeping only whether details were passed, not their text.
struct RecordingReporter : IUserMessage {
  void Show(OutputMessagePriority priority, const wchar_t* text, const wchar_t* details) override {
    // A null text is stored as empty, so a report without text still counts as one entry.
    shown.push_back({priority, text ? text : L"", details != nullptr});
  }
  struct Entry {
    OutputMessagePriority priority;
    std::wstring text;
    bool hasDetails;
  };
  std::vector<Entry> shown;
};

// Both folders hold the plain name and only b holds the scheme name, yet a's plain file wins:
// folders are tried in order before names.
TEST_F(SetFilePathTest, FolderOrderBeatsTheSchemeSpecificName) {
  MakeFiles({{"a", "IFC_Mapping.set"}, {"b", "IFC_Mapping.set"}, {"b", "IFC_Mapping.Velmora.set"}});
  const std::wstring a = Folder(L"a/"), b = Folder(L"b/");
  hsaSystem_defineCfgVar(L"IFCDIR_SETTING", (a + L";" + b).c_str());
  CString path;
  ASSERT_TRUE(CSetFilePath::Find(CSetFilePath::Mapping, CMapping::SchemeIfc4, false, path));
  EXPECT_EQ(path, (a + L"IFC_Mapping.set").c_str());
  EXPECT_TRUE(ztest::MessageCentre().empty());
}

TEST_F(SetFilePathTest, SchemeSpecificNameWinsWithinOneFolder) {
  MakeFiles({{"a", "IFC_Mapping.set"},
             {"a", "IFC_Mapping.Velmora.set"},
             {"a", "IFC_Mapping.Tarquen.set"},
             {"a", "IFC_MappingScript.set"}});
  const std::wstring a = Folder(L"a/");
  hsaSystem_defineCfgVar(L"IFCDIR_SETTING", a.c_str());
  struct Case {
    CSetFilePath::File file;
    CMapping::Scheme scheme;
    const wchar_t* found;
  };
  const Case cases[] = {
      {CSetFilePath::Mapping, CMapping::SchemeIfc4, L"IFC_Mapping.Velmora.set"},
      {CSetFilePath::Mapping, CMapping::SchemeIfc2x3, L"IFC_Mapping.Tarquen.set"},
      {CSetFilePath::Mapping, CMapping::SchemeImport, L"IFC_Mapping.set"},
      {CSetFilePath::Mapping, CMapping::SchemeNone, L"IFC_Mapping.set"},
      {CSetFilePath::MappingScript, CMapping::SchemeIfc4, L"IFC_MappingScript.set"},
      {CSetFilePath::Mapping, CMapping::SchemeIfc4, L"IFC_Mapping.Velmora.set"},  // another file, one scheme
  };
  // The last case repeats the first after another file kind was searched, so a result must not
  // carry over from one kind to another.
  for (const Case& c : cases) {
    SCOPED_TRACE(ztest::U8(c.found));
    CString path;
    ASSERT_TRUE(CSetFilePath::Find(c.file, c.scheme, false, path));
    EXPECT_EQ(path, (a + c.found).c_str());
  }
}

TEST_F(SetFilePathTest, FolderListParsingAndJoining) {
  MakeFiles({{"a", "IFC_Mapping.set"}});
  struct Case {
    std::wstring value;
    std::wstring found;
  };
  const std::wstring a = Folder(L"a");
  // Empty entries between semicolons are skipped, a missing folder is passed over, and a folder
  // given without a trailing separator gets a backslash.
  const Case cases[] = {
      {L";;" + a + L"/;", a + L"/IFC_Mapping.set"},
      {L"  " + a + L"/  ", a + L"/IFC_Mapping.set"},  // blanks trimmed when the path is built
      {a, a + L"\\IFC_Mapping.set"},                  // the host's separator is added
      {Folder(L"missing") + L";" + a + L"\\", a + L"\\IFC_Mapping.set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ztest::U8(c.value));
    hsaSystem_defineCfgVar(L"IFCDIR_SETTING", c.value.c_str());
    CString path;
    ASSERT_TRUE(CSetFilePath::Find(CSetFilePath::Mapping, CMapping::SchemeIfc4, false, path));
    EXPECT_EQ(path, c.found.c_str());
  }
  EXPECT_TRUE(ztest::MessageCentre().empty());

  // GetSearchPaths only splits on semicolons and drops empty entries; the blanks around D:\b
  // survive here and are trimmed only when Find builds a path.
  CStringList folders;
  hsaSystem_defineCfgVar(L"IFCDIR_TEST", L";;C:\\a\\; D:\\b ;");
  CSetFilePath::GetSearchPaths(folders, nullptr, L"IFCDIR_TEST");
  ASSERT_EQ(folders.GetCount(), 2);
  EXPECT_EQ(folders.GetHead(), L"C:\\a\\");
  EXPECT_EQ(folders.GetTail(), L" D:\\b ");  // kept as it stands
}

TEST_F(SetFilePathTest, UndefinedOrEmptyVariableGivesMessage197AndCurrentFolder) {
  MakeFiles({{"a", "IFC_UnitAssignments.set"}});
  const auto previous = std::filesystem::current_path();
  // With no usable folder list the search falls back to ".", so the file must exist in the
  // process's current folder, which is restored after the loop.
  std::filesystem::current_path(m_root.Path() / "a");
  // Undefined, empty and separator-only values are expected to behave alike: the file is still
  // found in "." and the undefined-variable message is raised.
  for (const wchar_t* value : {static_cast<const wchar_t*>(nullptr), L"", L";;"}) {
    SCOPED_TRACE(value ? ztest::U8(value) : "undefined");
    hsa::TheJournal().Clear();
    if (value) hsaSystem_defineCfgVar(L"IFCDIR_SETTING", value);
    for (int search = 0; search < 2; ++search) {  // reported on every search
      CString path;
      EXPECT_TRUE(CSetFilePath::Find(CSetFilePath::UnitAssignments, CMapping::SchemeIfc4, false, path));
      EXPECT_EQ(path, L".\\IFC_UnitAssignments.set");
    }
    const auto messages = ztest::MessageCentre();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].Number("priority"), 10);
    EXPECT_EQ(messages[1].Get("brief"), "Undefined configuration variable IFCDIR_SETTING");
  }
  std::filesystem::current_path(previous);

  // With a reporter the message goes to it and not to the message service.
  hsa::TheJournal().Clear();
  // With a reporter the message arrives at Error priority without details, and the list falls back
  // to the single folder ".".
  RecordingReporter reporter;
  CStringList folders;
  CSetFilePath::GetSearchPaths(folders, &reporter, L"IFCDIR_TEST");
  ASSERT_EQ(reporter.shown.size(), 1u);
  EXPECT_EQ(reporter.shown[0].priority, OutputMessagePriority::Error);
  EXPECT_EQ(reporter.shown[0].text, L"Undefined configuration variable IFCDIR_TEST");
  EXPECT_FALSE(reporter.shown[0].hasDetails);
  EXPECT_TRUE(ztest::MessageCentre().empty());
  ASSERT_EQ(folders.GetCount(), 1);
  EXPECT_EQ(folders.GetHead(), L".");
}

// IFC_EXP_FILTER replaces the Filter file's base name, but the scheme word is still tried first:
// in b the .Velmora variant wins, in a only the plain name exists, and IFC_CV20-QTOFilter.set in b
// is passed over.
TEST_F(SetFilePathTest, ReplacingVariableNamesTheFile) {
  MakeFiles({{"a", "IFC_RV4Filter.set"}, {"b", "IFC_RV4Filter.Velmora.set"}, {"b", "IFC_CV20-QTOFilter.set"}});
  const std::wstring a = Folder(L"a/"), b = Folder(L"b/");
  hsaSystem_defineCfgVar(L"IFC_EXP_FILTER", L"IFC_RV4Filter.set");
  CString path;
  hsaSystem_defineCfgVar(L"IFCDIR_SETTING", b.c_str());
  ASSERT_TRUE(CSetFilePath::Find(CSetFilePath::Filter, CMapping::SchemeIfc4, true, path));
  EXPECT_EQ(path, (b + L"IFC_RV4Filter.Velmora.set").c_str());
  hsaSystem_defineCfgVar(L"IFCDIR_SETTING", a.c_str());
  ASSERT_TRUE(CSetFilePath::Find(CSetFilePath::Filter, CMapping::SchemeIfc4, true, path));
  EXPECT_EQ(path, (a + L"IFC_RV4Filter.set").c_str());
}

// A search asked again sees the files as they are then, and the folders and file name the
// variables give then: after each change below it finds what a first search finds.
TEST_F(SetFilePathTest, ASearchAskedAgainFollowsFilesAndVariables) {
  MakeFiles({{"b", "IFC_Mapping.set"}});
  const std::wstring a = Folder(L"a/"), b = Folder(L"b/");
  const auto file = [this](const char* folder, const char* name) { return m_root.Path() / folder / name; };
  struct Step {
    const char* name;
    std::function<void()> change;
    std::wstring found;  // empty: not found
  };
  const std::vector<Step> steps = {
      {"first search", [&] { hsaSystem_defineCfgVar(L"IFCDIR_SETTING", (a + L";" + b).c_str()); },
       b + L"IFC_Mapping.set"},
      {"a scheme file in an earlier folder",
       [&] {
         MakeFiles({{"a", "IFC_Mapping.Velmora.set"}});
       },
       a + L"IFC_Mapping.Velmora.set"},
      {"the plain file beside it",
       [&] {
         MakeFiles({{"a", "IFC_Mapping.set"}});
       },
       a + L"IFC_Mapping.Velmora.set"},
      {"the scheme file deleted", [&] { std::filesystem::remove(file("a", "IFC_Mapping.Velmora.set")); },
       a + L"IFC_Mapping.set"},
      {"the folders swapped", [&] { hsaSystem_defineCfgVar(L"IFCDIR_SETTING", (b + L";" + a).c_str()); },
       b + L"IFC_Mapping.set"},
      {"another file name", [&] { hsaSystem_defineCfgVar(L"IFC_EXP_DGMAP", L"Other.set"); }, L""},
      {"that file made",
       [&] {
         MakeFiles({{"a", "Other.set"}});
       },
       a + L"Other.set"},
      {"every file deleted",
       [&] {
         for (const char* folder : {"a", "b"})
           for (const char* name : {"IFC_Mapping.set", "Other.set"}) std::filesystem::remove(file(folder, name));
       },
       L""},
  };
  // Not found and reported: the name and the folders searched, in the order the last steps give.
  const std::wstring notFound = L"Other.set (" + b + L", " + a + L")";
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    // Each step searches twice per mode, so a second search in a row must give the same answer as
    // the first.
    for (const bool report : {false, true})
      for (int search = 0; search < 2; ++search) {
        CString path(L"old");
        const bool found = !step.found.empty();
        // Find returns true on a hit and also on a miss when report is set; without report a miss
        // returns false and path becomes empty, not "old".
        EXPECT_EQ(CSetFilePath::Find(CSetFilePath::Mapping, CMapping::SchemeIfc4, report, path), found || report)
            << report;
        EXPECT_EQ(path, (found || !report ? step.found : notFound).c_str()) << report;
      }
  }
}

// Asked again, a search probes nothing while nothing that decides its answer changed, and probes
// again after anything that may have: per element that is one look at the watch, not the disk.
TEST_F(SetFilePathTest, ASearchProbesAgainOnlyAfterAChange) {
  namespace fs = std::filesystem;
  MakeFiles({{"b", "IFC_PartMapping.set"}});
  const std::wstring a = Folder(L"a/"), b = Folder(L"b/");
  const std::wstring inB = b + L"IFC_PartMapping.set", schemeInA = a + L"IFC_PartMapping.Tarquen.set";
  const auto at = [this](const char* name) { return m_root.Path() / name; };
  const auto use = [](const std::wstring& folders) { hsaSystem_defineCfgVar(L"IFCDIR_SETTING", folders.c_str()); };
  struct Step {
    const char* name;
    std::function<void()> change;
    bool probed;
    std::wstring found;  // empty: not found
  };
  // Adding an unrelated file beside the found one causes no probe, while writing to the found
  // file, renaming a searched folder or adding a scheme file does.
  const Step steps[] = {
      {"first search", [&] { use(a + L";" + b); }, true, inB},
      {"asked again", [] {}, false, inB},
      {"another file beside it",
       [&] {
         MakeFiles({{"b", "other.set"}});
       },
       false, inB},
      {"the file written", [&] { std::ofstream(at("b/IFC_PartMapping.set"), std::ios::app) << "more\n"; }, true, inB},
      {"asked again after that", [] {}, false, inB},
      {"the scheme's name in an earlier folder",
       [&] {
         MakeFiles({{"a", "IFC_PartMapping.Tarquen.set"}});
       },
       true, schemeInA},
      {"that folder renamed away", [&] { fs::rename(at("a"), at("a.old")); }, true, inB},
      {"and back", [&] { fs::rename(at("a.old"), at("a")); }, true, schemeInA},
      {"every file deleted",
       [&] {
         fs::remove(at("a/IFC_PartMapping.Tarquen.set"));
         fs::remove(at("b/IFC_PartMapping.set"));
       },
       true, L""},
      {"none, asked again", [] {}, false, L""},
      // The watch cannot follow a link on the way: every search probes.
      {"a folder through a link",
       [&] {
         MakeFiles({{"b", "IFC_PartMapping.set"}});
         fs::create_directory_symlink(at("b"), at("link"));
         use(Folder(L"link/"));
       },
       true, Folder(L"link/") + L"IFC_PartMapping.set"},
      {"asked again through it", [] {}, true, Folder(L"link/") + L"IFC_PartMapping.set"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    int probes = 0;
    // Counts every path Find tries and answers with read access (mode 4) on it, so the test sees
    // each disk check.
    const auto probe = [&probes](const CString& tried) {
      ++probes;
      return _waccess(tried, 4) == 0;
    };
    CString path(L"old");
    // Starts true; Find is expected to clear it exactly when it probed, so a cached answer leaves
    // it true.
    bool unchanged = true;
    EXPECT_EQ(CSetFilePath::Find(CSetFilePath::PartMapping, CMapping::SchemeIfc2x3, false, path, probe, &unchanged),
              !step.found.empty());
    EXPECT_EQ(path, step.found.c_str());
    EXPECT_EQ(probes > 0, step.probed);
    EXPECT_EQ(unchanged, !step.probed);
  }
}

// No folder here exists, so every search misses.
TEST_F(SetFilePathTest, NotFoundWithAndWithoutReport) {
  struct Case {
    std::wstring folders;
    bool report;
    bool result;
    std::wstring path;
  };
  // A single folder with report gives the full path in that folder rather than the
  // name-and-folders form; several folders give the list form.
  const Case cases[] = {
      {L"C:\\set\\;D:\\set\\", true, true, L"IFC_CV20-QTOFilter.set (C:\\set\\, D:\\set\\)"},
      {L"C:\\set", true, true, L"C:\\set\\IFC_CV20-QTOFilter.set"},
      {L"C:\\set\\;D:\\set\\", false, false, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ztest::U8(c.folders));
    hsaSystem_defineCfgVar(L"IFCDIR_SETTING", c.folders.c_str());
    CString path(L"old");
    EXPECT_EQ(CSetFilePath::Find(CSetFilePath::Filter, CMapping::SchemeIfc2x3, c.report, path), c.result);
    EXPECT_EQ(path, c.path.c_str());
  }
}

// MakeFilePath only builds a path: it trims the blanks around " C:\x ", adds a backslash, and
// appends the scheme word before the extension.
TEST_F(SetFilePathTest, PathInOneFolderAndIndexClamping) {
  struct Case {
    int file;
    CMapping::Scheme scheme;
    bool fallback;
    const wchar_t* path;
  };
  // The fallback flag drops the scheme word, SchemeImport adds ".ifcImport", and the out-of-range
  // kinds -4 and 42 still yield names from the table, MappingScript and PsetsByClass.
  const Case cases[] = {
      {2, CMapping::SchemeIfc4, true, L"C:\\x\\IFC_Mapping_overrides.set"},
      {2, CMapping::SchemeIfc4, false, L"C:\\x\\IFC_Mapping_overrides.Velmora.set"},
      {2, CMapping::SchemeImport, false, L"C:\\x\\IFC_Mapping_overrides.ifcImport.set"},
      {2, CMapping::SchemeNone, false, L"C:\\x\\IFC_Mapping_overrides.set"},
      {-4, CMapping::SchemeIfc2x3, false, L"C:\\x\\IFC_MappingScript.Tarquen.set"},
      {42, CMapping::SchemeIfc2x3, false, L"C:\\x\\IFC_PsetsByClass.Tarquen.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    CString path;
    CSetFilePath::MakeFilePath(static_cast<CSetFilePath::File>(c.file), L" C:\\x ", c.scheme, c.fallback, path);
    EXPECT_EQ(path, c.path);
  }

  // A name without extension gets the scheme word last; folder parts of the name are dropped.
  hsaSystem_defineCfgVar(L"IFC_EXP_DGMAP", L"sub\\mapping");
  CString path;
  CSetFilePath::MakeFilePath(CSetFilePath::Mapping, L"C:\\x\\", CMapping::SchemeIfc4, false, path);
  // IFC_EXP_DGMAP replaces the Mapping base name, as the search test above also relies on for
  // Other.set.
  EXPECT_EQ(path, L"C:\\x\\mapping.Velmora");
  EXPECT_EQ(CSetFilePath::N_FILE_NAMES, 9);
  EXPECT_STREQ(CSetFilePath::FILE_NAMES[CSetFilePath::PsetsByClass].name, L"IFC_PsetsByClass.xml");
}

}  // namespace
