// Start-up of the plug-in: the checks in their order, the folder of the schema files, and what
// the host holds afterwards (commands, hooks, published records).
#include <set>

#include <hsa/core/dialog.h>
#include <hsa/core/model.h>
#include <hsa/core/resource.h>
#include <orlund/ExportContext.h>
#include <orlund/ExportDriver.h>
#include <orlund/Plugin.h>
#include <orlund/Preferences.h>
#include <orlund/Records.h>

#include "PluginFixture.h"

namespace {

namespace fs = std::filesystem;
using otest::PluginFixture;

void OpenLaterDialogs(int, wchar_t**) {
  hsaDialog_hookPublish(kVNIfcHookCount, VNIfcApp_hookTable());
  for (int dialog : {kVNIfcPropertySetDialog, kVNIfcZipContentsDialog}) EXPECT_NE(hsaDialog_open(dialog), nullptr);
}

class Startup : public PluginFixture {
 protected:
  // The hook ids that items of the dialogs opened since the journal was cleared found.
  static std::set<int> HooksReached() {
    std::set<int> reached;
    for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("dialog"))
      if (e.Get("action") == "message" && e.Number("hook") != 0) reached.insert(static_cast<int>(e.Number("hook")));
    return reached;
  }
  // Whether the host knows the plug-in's key-ins: a registered one is journalled as a command.
  static bool KeyinIsCommand(const std::wstring& text) {
    hsa::TheJournal().Clear();
    hsa::Session::Get().RunKeyin(text);
    const auto keyins = hsa::TheJournal().OfKind("keyin");
    return !keyins.empty() && keyins.front().Get("handledBy") == "command";
  }
};

TEST_F(Startup, ChecksRunInOrderAndAFailedOneRegistersNothing) {
  const std::string apps = HSA_APPS_DIR;
  struct Case {
    const char* what;
    const char* session;
    std::vector<std::pair<std::wstring, std::wstring>> define;  // after the normal folders
    std::vector<std::wstring> undefine;
    int message;     // message-centre message, 0 none
    int box;         // box id of a message box, 0 none
    int boxMessage;  // its message, formatted with boxArgument
    std::wstring boxArgument;
    bool started;
  } cases[] = {
      {"framework absent", R"({"frameworkLoaded": false})", {}, {}, 43, 0, 0, L"", false},
      {"framework absent, ORLUND_NOVERTICAL",
       R"({"frameworkLoaded": false})",
       {{L"ORLUND_NOVERTICAL", L""}},
       {},
       0,
       0,
       0,
       L"",
       true},
      {"VNDIR_IFC undefined", "{}", {}, {L"VNDIR_IFC"}, 0, -97, 6, L"VNDIR_IFC", false},
      {"VNDIR_HSAAPPS empty", "{}", {{L"VNDIR_HSAAPPS", L""}}, {}, 0, 0, 0, L"", false},
      {"VNDIR_HSAAPPS undefined", "{}", {}, {L"VNDIR_HSAAPPS"}, 0, 0, 0, L"", false},
      {"VNDIR_HSAAPPS without separator is the folder",
       "{}",
       {{L"VNDIR_HSAAPPS", L"no-such-apps"}},
       {},
       0,
       -97,
       9,
       L"no-such-apps/Tarquen.rose",
       false},
      {"VNDIR_HSAAPPS cut at its last slash",
       "{}",
       {{L"VNDIR_HSAAPPS", pw::FromUtf8(apps + "/libOrlund.so")}},
       {},
       0,
       0,
       0,
       L"",
       true},
      {"VNDIR_HSAAPPS cut at its last backslash",
       "{}",
       {{L"VNDIR_HSAAPPS", pw::FromUtf8(apps + "\\libOrlund.so")}},
       {},
       0,
       0,
       0,
       L"",
       true},
      {"VNDIR_HSAAPPS the folder with a separator",
       "{}",
       {{L"VNDIR_HSAAPPS", pw::FromUtf8(apps + "/")}},
       {},
       0,
       0,
       0,
       L"",
       true},
  };
  // An existing preferences file: a start creates none and says nothing of it.
  ASSERT_EQ(hsaResource_createFile(W("prefs/orlundprefs.rsc").c_str(), L"", 800012), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hsa::Session::Get().Reset();
    LoadDesign(c.session);
    DefineFolders();
    for (const auto& [name, value] : c.define) Define(name, value);
    for (const auto& name : c.undefine) Undefine(name);
    ASSERT_TRUE(Start());
    EXPECT_EQ(VNIfcApp_isStarted(), c.started);
    const auto messages = Messages();
    if (c.message == 0) {
      EXPECT_TRUE(messages.empty()) << messages.front();
    } else {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0], Text(c.message));
      EXPECT_EQ(hsa::TheJournal().OfKind("messageCentre")[0].Number("priority"), 12);
    }
    const auto boxes = Boxes();
    if (c.box == 0) {
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].Number("boxId"), c.box);
      EXPECT_EQ(boxes[0].Get("text"), Text(c.boxMessage, c.boxArgument));
    }
    // Nothing of a stopped plug-in reaches the host.
    EXPECT_EQ(KeyinIsCommand(L"ifc export"), c.started);
    EXPECT_EQ(hsa::Session::Get().Published("g_exportInfo") != nullptr, c.started);
  }
}

TEST_F(Startup, AMissingOrDamagedSchemaFileStopsTheStartAndRegistersNothing) {
  // A missing file is named (message 9); one that is there but cut short makes the engine refuse
  // the folder (message 103 naming it).
  const char* files[] = {"Tarquen.rose", "keystone_extensions.rose", "header_section_schema.rose"};
  for (const bool missing : {true, false}) {
    for (int changed = 0; changed < 3; ++changed) {
      SCOPED_TRACE(std::string(missing ? "missing " : "damaged ") + files[changed]);
      hsa::Session::Get().Reset();
      const fs::path folder = Scratch() / ((missing ? "missing" : "damaged") + std::to_string(changed));
      fs::create_directories(folder);
      for (const char* name : files) fs::copy_file(fs::path(HSA_APPS_DIR) / name, folder / name);
      const fs::path file = folder / files[changed];
      if (missing)
        fs::remove(file);
      else
        fs::resize_file(file, fs::file_size(file) / 2);
      LoadDesign();
      DefineFolders();
      Define(L"VNDIR_HSAAPPS", pw::FromUtf8(folder.string() + "/"));
      ASSERT_TRUE(Start());
      EXPECT_FALSE(VNIfcApp_isStarted());
      const auto boxes = Boxes();
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].Number("boxId"), -97);
      EXPECT_EQ(boxes[0].Number("icon"), 4);
      EXPECT_EQ(boxes[0].Get("text"), missing ? Text(9, pw::FromUtf8(file.string()))
                                              : Text(kVNIfcMsgSchemaFilesRefused, pw::FromUtf8(folder.string())));
      EXPECT_FALSE(KeyinIsCommand(L"ifc import"));
      EXPECT_EQ(hsa::Session::Get().Published("g_importInfo"), nullptr);
      EXPECT_EQ(hsa::Session::Get().Published("g_exportInfo"), nullptr);
    }
  }
}

TEST_F(Startup, ApplicationFolderIsCutAtEitherSeparator) {
  const struct {
    const wchar_t* value;
    const wchar_t* folder;  // null: no folder
  } cases[] = {
      {L"/opt/apps/Orlund.so", L"/opt/apps"},
      {L"C:\\apps\\Orlund.dll", L"C:\\apps"},
      {L"apps", L"apps"},
      {L"/opt/apps/", L"/opt/apps"},
      {L"mixed/a\\b", L"mixed/a"},
      {L"", nullptr},
  };
  for (const auto& c : cases) {
    hsa::Session::Get().Reset();
    Define(L"VNDIR_HSAAPPS", c.value);
    wchar_t folder[1024] = L"unchanged";
    EXPECT_EQ(VNIfcApp_getApplicationFolder(folder, 1024), c.folder != nullptr) << pw::ToUtf8(c.value);
    if (c.folder) {
      EXPECT_EQ(std::wstring(folder), c.folder) << pw::ToUtf8(c.value);
    }
  }
}

TEST_F(Startup, RegistersTwelveCommandsTwentySixHooksAndFourRecords) {
  StartNormally();
  ASSERT_TRUE(VNIfcApp_isStarted());

  // The command table: 12 records and the end record; 0x0600 twice with the mapping dialog.
  const HsaCommandNumber* table = VNIfcApp_commandTable();
  int count = 0, mapping = 0;
  while (table[count].handler) {
    EXPECT_EQ(table[count].number & 0xFFFFFFFFFFFFull, 0u) << count;
    if (table[count].number == VNIfcApp_commandNumber(0x0600)) {
      EXPECT_EQ(table[count].handler, VNIfcCommand_openMappingDialog);
      ++mapping;
    }
    ++count;
  }
  EXPECT_EQ(count, 12);
  EXPECT_EQ(table[count].number, 0u);
  EXPECT_EQ(mapping, 2);

  // Every key-in word of the resource file reaches the handler of its number.
  const struct {
    const wchar_t* keyin;
    uint16_t top;
  } keyins[] = {{L"ifc import", 0x0100},       {L"ifc open", 0x0900},
                {L"ifc export", 0x0200},       {L"ifc attach propertyset", 0x0301},
                {L"ifc floors", 0x0500},       {L"ifc mapping", 0x0600},
                {L"ifc part mapping", 0x0600}, {L"ifc reserved one", 0x0801},
                {L"ifc reserved two", 0x0802}, {L"ifc reserved three", 0x0803},
                {L"ifc report leaks", 0x0A00}, {L"ifc transform", 0x0B00}};
  std::set<uint64_t> numbers;
  for (const auto& k : keyins) {
    for (int d : OpenDialogs()) hsa::Session::Get().Dialogs().Close(d);
    ASSERT_TRUE(KeyinIsCommand(k.keyin)) << pw::ToUtf8(k.keyin);
    const auto entries = hsa::TheJournal().OfKind("keyin");
    EXPECT_EQ(static_cast<uint64_t>(entries.front().Number("command")), VNIfcApp_commandNumber(k.top))
        << pw::ToUtf8(k.keyin);
    numbers.insert(VNIfcApp_commandNumber(k.top));
  }
  EXPECT_EQ(numbers.size(), 11u);

  // The hook table: 26 distinct ids. The commands open the export, import and part-mapping dialogs,
  // whose items find the hooks the start-up published.
  std::set<int> ids;
  for (int k = 0; k < kVNIfcHookCount; ++k) ids.insert(VNIfcApp_hookTable()[k].hookId);
  EXPECT_EQ(ids.size(), 26u);
  Define(L"IFCDIR_SETTING", W("settings/"));  // the part-mapping dialog reads its table from there
  hsa::TheJournal().Clear();
  for (const wchar_t* keyin : {L"ifc export", L"ifc import", L"ifc mapping"}) ASSERT_TRUE(Keyin(keyin));
  EXPECT_EQ(OpenDialogs(), (std::vector<int>{kVNIfcExportDialog, kVNIfcImportDialog, kVNIfcPartMappingDialog}));
  std::set<int> reached = HooksReached();
  // The property-set and zip-contents dialogs open from a located element and an archive: opened
  // here by an application with the plug-in's resource file and hook table.
  hsa::TheJournal().Clear();
  hsa::Session::Get().RegisterApp(L"dialogs", nullptr, OpenLaterDialogs, nullptr,
                                  pw::FromUtf8(std::string(HSA_APPS_DIR) + "/Orlund.rsc"));
  for (int hook : HooksReached()) reached.insert(hook);
  EXPECT_EQ(reached, ids);

  // The four records under their names.
  EXPECT_EQ(hsa::Session::Get().Published("g_exportInfo"), &g_exportInfo);
  EXPECT_EQ(hsa::Session::Get().Published("g_importInfo"), &g_importInfo);
  EXPECT_EQ(hsa::Session::Get().Published("g_propertySetInfo"), &g_propertySetInfo);
  EXPECT_EQ(hsa::Session::Get().Published("g_address"), &g_address);
}

TEST_F(Startup, OpeningADesignResetsTheDefaultOutputPath) {
  StartNormally();
  EXPECT_EQ(VNIfcText_get(g_exportInfo.outputPath), W("out/house.ifc"));
  std::ofstream(Path("other.plx")) << R"({"format": "hsa-design/1", "models": [{}]})";
  VNIfcText_set(g_exportInfo.outputPath, L"elsewhere.ifc");
  ASSERT_TRUE(Keyin(L"rd=" + W("other.plx")));
  EXPECT_EQ(VNIfcText_get(g_exportInfo.outputPath), W("out/other.ifc"));
  // The start-up path stays what it was when the plug-in started.
  EXPECT_EQ(std::wstring(g_startupOutputPath), W("out/house.ifc"));
}

TEST_F(Startup, ExitReleasesTheContextClasses) {
  StartNormally();
  VNIfcExportContext* context = VNIfcExporter_createContext();
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(VNIfcExporter_freeContext(&context), 0);
  EXPECT_EQ(context, nullptr);
  hsa::Session::Get().ExitApps();
  EXPECT_EQ(VNIfcExporter_createContext(), nullptr);
}

TEST_F(Startup, StartsOnTheExampleDesignAndKeepsItsPreferences) {
  std::string error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesign(std::string(HSA_SOURCE_DIR) + "/examples/house.plx", &error)) << error;
  Define(L"VNDIR_HSAAPPS", pw::FromUtf8(std::string(HSA_APPS_DIR) + "/"));
  Define(L"ORLUND_PREFS", W("prefs/"));
  ASSERT_TRUE(Start());
  ASSERT_TRUE(VNIfcApp_isStarted());
  EXPECT_EQ(Messages(), std::vector<std::string>{Text(54)});
  EXPECT_EQ(VNIfcText_get(g_exportInfo.outputPath), L"out/house.ifc");  // VNDIR_IFC of the design
  VNIfcText_set(g_exportInfo.comment, L"kept");
  ASSERT_EQ(VNIfcPrefs_save(), 0);

  // The next session of the host reads them back.
  hsa::Session::Get().Reset();
  ASSERT_TRUE(hsa::Session::Get().LoadDesign(std::string(HSA_SOURCE_DIR) + "/examples/house.plx", &error)) << error;
  Define(L"VNDIR_HSAAPPS", pw::FromUtf8(std::string(HSA_APPS_DIR) + "/"));
  Define(L"ORLUND_PREFS", W("prefs/"));
  ASSERT_TRUE(Start());
  EXPECT_TRUE(VNIfcApp_isStarted());
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(VNIfcText_get(g_exportInfo.comment), L"kept");
}

TEST_F(Startup, WithoutItsResourceFileThePluginStopsWithAnError) {
  LoadDesign();
  DefineFolders();
  hsa::TheJournal().Clear();
  HsaMain(0, nullptr);  // called with no application of the host, hence no resource file
  EXPECT_FALSE(VNIfcApp_isStarted());
  const auto errors = Messages(10);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("resource file"), std::string::npos) << errors[0];
  EXPECT_FALSE(KeyinIsCommand(L"ifc export"));
}

}  // namespace
