#pragma once
// A host session with a small design and the plug-in's folders in a scratch folder: the
// application folder of the build (schema files, the plug-in and its resource file), the IFC
// folder and the preferences folder. Start() loads the plug-in as the host does.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/core/cfg.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/journal.h>
#include <hsa/port/files.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <orlund/DocumentManagement.h>
#include <orlund/Messages.h>
#include <shared_data.h>

namespace otest {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// One message of an export log: its priority (10 error, 11 warning, 12 information), the element
// it is tagged with ("(no elem)" without one), its number and brief text.
struct LogRecord {
  int priority = 0;
  std::string element;
  int number = 0;
  std::string text;
};

// The messages of an export log's text, in order.
inline std::vector<LogRecord> LogRecords(const std::wstring& log) {
  std::vector<LogRecord> records;
  std::istringstream in(pw::ToUtf8(log));
  std::string line;
  while (std::getline(in, line)) {
    if (line != "@MESSAGE@") continue;
    LogRecord record;
    std::string head;
    std::getline(in, head);
    std::istringstream fields(head);
    std::string time, priority;
    std::getline(fields, time, '\t');
    std::getline(fields, priority, '\t');
    std::getline(fields, record.element, '\t');
    record.priority = std::atoi(priority.c_str());
    std::getline(in, record.text);
    while (std::getline(in, line) && line != "@CATEGORY@") {}
    if (std::getline(in, line) && line.rfind("ResID ", 0) == 0) record.number = std::atoi(line.c_str() + 6);
    records.push_back(std::move(record));
  }
  return records;
}

// An IFC2X3 data set of a project without products: its length unit in metres with the SI prefix
// `prefix` ("$" for none, ".MILLI." ...), angles in radians.
inline std::string ProjectOnlyIfc(const std::string& prefix = "$") {
  return "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('ViewDefinition [CoordinationView]'),'2;1');\n"
         "FILE_NAME('','',(''),(''),'','','');\nFILE_SCHEMA(('IFC2X3'));\nENDSEC;\nDATA;\n"
         "#1=IFCSIUNIT(*,.LENGTHUNIT.," +
         prefix +
         ",.METRE.);\n#2=IFCUNITASSIGNMENT((#1,#4));\n#4=IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.);\n"
         "#3=IFCPROJECT('0YvctVUKr0kugbFTf53O9L',$,'P',$,$,$,$,$,#2);\nENDSEC;\nEND-ISO-10303-21;\n";
}

// The example's settings copied to `to` with the walls of its IFC2x3 export mapped to plain walls
// (IfcWall, a wall of leaves aggregating a part per leaf); the file that lacks its wall row when it
// fails.
inline std::string CopyExampleSettingsWithPlainWalls(const fs::path& to) {
  fs::copy(fs::path(HSA_SOURCE_DIR) / "examples" / "settings", to, fs::copy_options::recursive);
  const struct {
    const char *file, *from, *to;
  } rows[] = {{"IFC_PartMapping.Tarquen.set", "Wall\t*\tIfcWallStandardCase\n", "Wall\t*\tIfcWall\n"},
              {"IFC_Mapping.Tarquen.set", "EXPORT_AS IfcWallStandardCase.", "EXPORT_AS IfcWall."}};
  for (const auto& row : rows) {
    std::string text = ReadFile(to / row.file);
    const size_t at = text.find(row.from);
    if (at == std::string::npos) return row.file;
    std::ofstream((to / row.file).string(), std::ios::binary) << text.replace(at, std::string(row.from).size(), row.to);
  }
  return "";
}

// A configuration variable's value, or "<undefined>".
inline std::wstring Cfg(const wchar_t* name) {
  std::wstring value;
  return hsaSystem_getCfgVar(value, name) == HSA_SUCCESS ? value : L"<undefined>";
}

class PluginFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    hsa::Session::Get().Reset();
    VNIfcDms_forgetWorkspaceState();
    std::wstring folder;
    ASSERT_TRUE(pw::CreateTempFolder(L"orlund-", &folder));
    m_scratch = pw::ToUtf8(folder);
    fs::create_directories(m_scratch / "out");
    fs::create_directories(m_scratch / "prefs");
    // Temporary files of this test go to a folder of its own, so tests running at the same time
    // never see each other's files in the shared private folder.
    if (const char* old = std::getenv("TMPDIR")) m_savedTmpDir = old;
    fs::create_directories(m_scratch / "tmp");
    setenv("TMPDIR", (m_scratch / "tmp").c_str(), 1);
  }
  void TearDown() override {
    // Closed as the host closes them before an unload: their hooks free what the items hold.
    for (int dialog : OpenDialogs()) hsa::Session::Get().Dialogs().Close(dialog);
    hsa::Session::Get().Reset();
    VNIfcDms_forgetWorkspaceState();
    if (m_savedTmpDir)
      setenv("TMPDIR", m_savedTmpDir->c_str(), 1);
    else
      unsetenv("TMPDIR");
    std::error_code ignored;
    fs::remove_all(m_scratch, ignored);
  }

  // A design of one model named "house.plx" in the scratch folder, in metres of a million UORs
  // (the host's default, which an IFC4 export will not assume); `top` adds top-level keys (each
  // preceded by a comma), `elements` the model's elements.
  void LoadDesign(const std::string& session = "{}", const std::string& top = "", const std::string& elements = "[]") {
    const std::string text = R"({"format": "hsa-design/1", "session": )" + session + top +
                             R"(, "models": [{"name": "Default", "units": {"master": 2075, "storage": 2075,
                             "uorPerStorage": 1000000}, "elements": )" +
                             elements + "}]}";
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(text, Path("house.plx"), &error)) << error;
  }
  // The variables of a normal start: IFC folder, application folder, preferences folder.
  // The output folder, the plug-in, its preferences and the example's settings: without a view's
  // filter, units and property-set definitions an export fails.
  void DefineFolders() {
    const std::wstring settings = pw::FromUtf8(std::string(HSA_SOURCE_DIR) + "/examples/settings/");
    Define(L"IFCDIR_SETTING", settings);
    Define(L"IFCDIR_PSD", settings + L"psd/");
    Define(L"IFCDIR_PSD4", settings + L"psd/");
    Define(L"VNDIR_IFC", W("out/"));
    Define(L"VNDIR_HSAAPPS", pw::FromUtf8(std::string(HSA_APPS_DIR) + "/libOrlund.so"));
    Define(L"ORLUND_PREFS", W("prefs/"));
  }
  bool Start() {
    hsa::TheJournal().Clear();
    std::string error;
    const bool loaded = hsa::Session::Get().LoadApp(ORLUND_LIBRARY, &error);
    EXPECT_TRUE(loaded) << error;
    return loaded;
  }
  // Design, folders, plug-in.
  void StartNormally(const std::string& session = "{}", const std::string& top = "",
                     const std::string& elements = "[]") {
    LoadDesign(session, top, elements);
    if (HasFatalFailure()) return;
    DefineFolders();
    ASSERT_TRUE(Start());
    hsa::TheJournal().Clear();
  }

  void Define(const std::wstring& name, const std::wstring& value) { hsa::Session::Get().DefineCfg(name, value); }
  void Undefine(const std::wstring& name) { hsa::Session::Get().UndefineCfg(name); }
  bool Keyin(const std::wstring& text) { return hsa::Session::Get().RunKeyin(text); }

  // The element at `position` of the active model; the caller frees it.
  KCElementDescr* Read(uint32_t position) {
    KCElementDescr* element = nullptr;
    EXPECT_EQ(hsaElmdscr_read(&element, position, hsaModelRef_getActive()), HSA_SUCCESS);
    return element;
  }
  std::string Path(const std::string& name) const { return (m_scratch / name).string(); }
  std::wstring W(const std::string& name) const { return pw::FromUtf8(Path(name)); }
  const fs::path& Scratch() const { return m_scratch; }

  // Message-centre briefs of a priority (0: all).
  static std::vector<std::string> Messages(int priority = 0) {
    std::vector<std::string> out;
    for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("messageCentre"))
      if (priority == 0 || e.Number("priority") == priority) out.push_back(e.Get("brief"));
    return out;
  }
  static std::vector<hsa::JournalEntry> Boxes() { return hsa::TheJournal().OfKind("messageBox"); }
  // The plug-in's text of a message, formatted.
  template <class... A>
  static std::string Text(int number, const A&... args) {
    return pw::ToUtf8(VNIfcApp_formatMessage(number, 1023, args...));
  }
  static std::vector<int> OpenDialogs() { return hsa::Session::Get().Dialogs().OpenDialogs(); }

 private:
  fs::path m_scratch;
  std::optional<std::string> m_savedTmpDir;
};

}  // namespace otest
