// Managed workspaces over the host's document store, the document dialogs driven headless, the
// minimal file of a new document, and the two element tests of the export walk.
#include <cwchar>
#include <string>

#include <hsa/core/element.h>
#include <hsa/core/elementtypes.h>
#include <hsa/core/model.h>
#include <hsa/docstore/docstore.h>
#include <orlund/DocumentManagement.h>
#include <orlund/ExportDriver.h>
#include <orlund/Plugin.h>
#include <orlund/Preferences.h>
#include <orlund/Records.h>
#include <velmora/testing/ExportFixture.h>
#include <stepkit/check.h>
#include <stepkit/rose.h>

#include "PluginFixture.h"
#include "ifccheck.h"

namespace {

using hsa::docstore::TheStore;
namespace fs = std::filesystem;
using otest::PluginFixture;

class DocumentManagement : public PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    if (HasFatalFailure()) return;
    TheStore().Clear();
    StartNormally();
  }
  void TearDown() override {
    TheStore().Clear();
    PluginFixture::TearDown();
  }
  // A managed workspace whose working folder is "work" in the scratch folder.
  void OpenStore(const std::string& documents) {
    Define(L"DV_MANAGEDWORKSPACEENABLED", L"1");
    VNIfcDms_forgetWorkspaceState();
    fs::create_directories(Scratch() / "work" / "out");
    std::string error;
    ASSERT_TRUE(TheStore().LoadJson(R"({"workingDirectory": "work", "documents": )" + documents + "}",
                                    pw::FromUtf8(Scratch().string()), &error))
        << error;
  }
  std::wstring Work(const std::string& name) const { return W("work/" + name); }
  static hsa::docstore::Document Doc(const std::string& path) {
    const auto d = TheStore().Find(pw::FromUtf8(path));
    EXPECT_TRUE(d.has_value()) << path;
    return d.value_or(hsa::docstore::Document{});
  }
};

TEST_F(DocumentManagement, WorkspaceIsManagedByEitherVariableAskedOnce) {
  const struct {
    const wchar_t* variable;  // null: neither
    bool managed;
  } cases[] = {{nullptr, false}, {L"DV_MANAGEDWORKSPACEENABLED", true}, {L"_DVEXPLORER", true}};
  for (const auto& c : cases) {
    Undefine(L"DV_MANAGEDWORKSPACEENABLED");
    Undefine(L"_DVEXPLORER");
    if (c.variable) Define(c.variable, L"");
    VNIfcDms_forgetWorkspaceState();
    EXPECT_EQ(VNIfcDms_isManagedWorkspace(), c.managed) << (c.variable ? pw::ToUtf8(c.variable) : "neither");
  }
  // The answer is kept: a variable defined afterwards changes nothing.
  Undefine(L"_DVEXPLORER");
  VNIfcDms_forgetWorkspaceState();
  EXPECT_FALSE(VNIfcDms_isManagedWorkspace());
  Define(L"_DVEXPLORER", L"1");
  EXPECT_FALSE(VNIfcDms_isManagedWorkspace());
}

TEST_F(DocumentManagement, PathsAreMappedToTheWorkingDirectory) {
  OpenStore(R"([{"path": "Project/walls.ifc"}])");
  wchar_t out[1024];
  ASSERT_EQ(VNIfcDms_getWorkingPath(L"Project/walls.ifc", out), 0);
  EXPECT_EQ(std::wstring(out), Work("Project/walls.ifc"));
  // Either separator is accepted; the mapped path has the portable one.
  ASSERT_EQ(VNIfcDms_adjustToWorkingDirectory(L"Project\\walls.ifc", out), 0);
  EXPECT_EQ(std::wstring(out), Work("Project/walls.ifc"));
  EXPECT_EQ(std::wstring(out).find(L'\\'), std::wstring::npos);
  // A path outside the store, or a result too long for the buffer, is a failure.
  EXPECT_EQ(VNIfcDms_getWorkingPath(L"C:/elsewhere/x.ifc", out), 32768);
  EXPECT_EQ(VNIfcDms_getWorkingPath(L"Project/walls.ifc", out, 5), 32768);
  EXPECT_EQ(VNIfcDms_fileExistsInVault(Work("Project/walls.ifc").c_str()), 0);
  EXPECT_NE(VNIfcDms_fileExistsInVault(Work("Project/new.ifc").c_str()), 0);
}

TEST_F(DocumentManagement, StartUpMapsTheStoredPathsIndependently) {
  VNIfcText_set(g_importInfo.filePath, L"Project/in.ifc");
  ASSERT_EQ(VNIfcPrefs_save(), 0);
  hsa::Session::Get().Reset();
  LoadDesign();
  DefineFolders();
  OpenStore("[]");
  ASSERT_TRUE(Start());
  // The import path names a document of the store; the output lies outside the working folder.
  EXPECT_EQ(VNIfcText_get(g_importInfo.filePath), Work("Project/in.ifc"));
  EXPECT_EQ(VNIfcText_get(g_exportInfo.outputPath), W("out/house.ifc"));
}

TEST_F(DocumentManagement, CheckOutAndCheckIn) {
  OpenStore(R"([{"path": "a.ifc"}, {"path": "mine.ifc", "checkedOutToMe": true},
                {"path": "theirs.ifc", "checkedOutByOther": true}, {"path": "stale.ifc", "upToDate": false}])");
  EXPECT_EQ(VNIfcDms_checkoutFile(Work("a.ifc").c_str()), 0);
  EXPECT_TRUE(Doc("a.ifc").checkedOutToMe);
  EXPECT_EQ(VNIfcDms_checkoutFile(Work("mine.ifc").c_str()), 0);
  EXPECT_EQ(VNIfcDms_checkoutFile(Work("theirs.ifc").c_str()), 32768);
  EXPECT_EQ(VNIfcDms_checkoutFile(Work("unknown.ifc").c_str()), 32768);

  EXPECT_EQ(VNIfcDms_checkinFile(Work("a.ifc").c_str()), 0);
  EXPECT_FALSE(Doc("a.ifc").checkedOutToMe);
  // Outside the store: nothing happens.
  EXPECT_EQ(VNIfcDms_checkinFile(L"/elsewhere/b.ifc"), 0);
  // An imported file is checked in when the store knows it, and its copy refreshed.
  EXPECT_EQ(VNIfcDms_checkinImportedFile(Work("stale.ifc").c_str()), 0);
  EXPECT_TRUE(Doc("stale.ifc").upToDate);
  EXPECT_EQ(VNIfcDms_checkinImportedFile(Work("mine.ifc").c_str()), 0);
  EXPECT_FALSE(Doc("mine.ifc").checkedOutToMe);
}

TEST_F(DocumentManagement, ZippedOutputChecksOutAndDeletesTheArchiveNotTheFile) {
  OpenStore(
      R"([{"path": "out/house.zip"}, {"path": "out/house.ifc"}, {"path": "out/held.zip", "checkedOutByOther": true}])");
  std::ofstream(Scratch() / "work" / "out" / "house.zip") << "old archive";
  std::ofstream(Scratch() / "work" / "out" / "house.ifc") << "old file";
  std::wstring path = Work("out/house.ifc");
  EXPECT_EQ(VNIfcDms_checkoutOutput(path.data(), true), 0);
  EXPECT_EQ(path, Work("out/house.ifc"));
  EXPECT_TRUE(Doc("out/house.zip").checkedOutToMe);
  EXPECT_FALSE(Doc("out/house.ifc").checkedOutToMe);
  EXPECT_FALSE(fs::exists(Scratch() / "work" / "out" / "house.zip"));
  EXPECT_TRUE(fs::exists(Scratch() / "work" / "out" / "house.ifc"));

  EXPECT_EQ(VNIfcDms_checkinOutput(path.data(), true), 0);
  EXPECT_EQ(path, Work("out/house.ifc"));
  EXPECT_FALSE(Doc("out/house.zip").checkedOutToMe);

  // Without zip the file itself; an archive another user holds is refused and kept.
  EXPECT_EQ(VNIfcDms_checkoutOutput(path.data(), false), 0);
  EXPECT_TRUE(Doc("out/house.ifc").checkedOutToMe);
  std::ofstream(Scratch() / "work" / "out" / "held.zip") << "theirs";
  std::wstring held = Work("out/held.ifc");
  EXPECT_EQ(VNIfcDms_checkoutOutput(held.data(), true), 32768);
  EXPECT_EQ(held, Work("out/held.ifc"));
  EXPECT_TRUE(fs::exists(Scratch() / "work" / "out" / "held.zip"));
}

TEST_F(DocumentManagement, NewDocumentGetsAValidEmptyIfcFile) {
  HSA_REQUIRE_SCHEMAS();
  OpenStore("[]");
  Define(L"KC_FILEHANDLERIFCSILENTMODE", L"7");
  hsa::Session::Get().QueueFileChoice(Work("out/new.ifc"));
  WString chosen;
  ASSERT_EQ(VNIfcDms_pickFile(chosen, W("out/house.xyz").c_str(), L"ifc"), 0);
  EXPECT_EQ(chosen, Work("out/new.ifc"));
  EXPECT_TRUE(Doc("out/new.ifc").checkedOutToMe);
  const auto dialogs = hsa::TheJournal().OfKind("fileDialog");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].Get("dialog"), "create");
  EXPECT_EQ(dialogs[0].Get("title"), Text(3));
  EXPECT_EQ(dialogs[0].Get("filter"), "*.ifc");
  EXPECT_EQ(dialogs[0].Get("initialName"), Path("out/house.ifc"));
  EXPECT_EQ(dialogs[0].Get("folder"), Path("out/"));  // outside the working folder: as it stands
  // The silent-mode variable is as it was.
  std::wstring silent;
  ASSERT_EQ(hsaSystem_getCfgVar(silent, L"KC_FILEHANDLERIFCSILENTMODE"), 0);
  EXPECT_EQ(silent, L"7");

  // The file reads with our reader and passes the checks of every reader.
  const std::string file = pw::ToUtf8(chosen);
  const std::string text = otest::ReadFile(file);
  EXPECT_EQ(text.rfind("ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(", 0), 0u) << text;
  EXPECT_NE(text.find("FILE_SCHEMA(('IFC2X3'));\nENDSEC;\nDATA;\nENDSEC;\nEND-ISO-10303-21;\n"), std::string::npos);
  RoseDesign* design = RoseDesign::Read(file);
  ASSERT_NE(design, nullptr);
  EXPECT_TRUE(stepkit::CheckDesign(design).empty());
  RoseInterface::Trash(design);
  RoseInterface::EmptyTrash();
  // The shared checker; its IfcPlusPlus rule asks for entities, which an empty data set has none of
  // (the reader then answers 1), so that reader is held to reading the header without an exception.
  const hsa::testing::IfcFileReport r = hsa::testing::CheckIfcFile(file, false);
  EXPECT_TRUE(r.checked) << r.checkOutput;
  if (r.webIfc.available) {
    EXPECT_TRUE(r.webIfc.opened) << r.webIfc.output;
    EXPECT_EQ(r.webIfc.schema, "IFC2X3") << r.webIfc.output;
  }
  if (r.ifcpp.available) {
    EXPECT_NE(r.ifcpp.output.find("Detected IFC version: IFC2X3"), std::string::npos) << r.ifcpp.output;
    EXPECT_NE(r.ifcpp.output.find("entities 0,"), std::string::npos) << r.ifcpp.output;
    EXPECT_EQ(r.ifcpp.output.find("EXCEPTION"), std::string::npos) << r.ifcpp.output;
  }
}

TEST_F(DocumentManagement, DocumentDialogsCancelledOrRefused) {
  OpenStore(R"([{"path": "out/theirs.ifc", "checkedOutByOther": true}])");
  Undefine(L"KC_FILEHANDLERIFCSILENTMODE");
  WString chosen = L"unchanged";
  hsa::Session::Get().QueueFileChoice(std::nullopt);
  EXPECT_EQ(VNIfcDms_createDocumentDialog(chosen, L"a.ifc", L"*.ifc", L"t"), 32768);
  EXPECT_EQ(chosen, L"unchanged");
  // Another user's document: the store refuses it, the output stays, the variable stays undefined.
  hsa::Session::Get().QueueFileChoice(Work("out/theirs.ifc"));
  EXPECT_EQ(VNIfcDms_createDocumentDialog(chosen, L"a.ifc", L"*.ifc", L"t"), 32768);
  EXPECT_EQ(chosen, L"unchanged");
  EXPECT_NE(hsaSystem_getCfgVar(nullptr, L"KC_FILEHANDLERIFCSILENTMODE"), 0);
  // A spreadsheet is asked for with its own title and filter.
  hsa::TheJournal().Clear();
  hsa::Session::Get().QueueFileChoice(std::nullopt);
  EXPECT_EQ(VNIfcDms_pickFile(chosen, L"out/house.ifc", L"xlsx"), 32768);
  const auto dialogs = hsa::TheJournal().OfKind("fileDialog");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].Get("title"), Text(65));
  EXPECT_EQ(dialogs[0].Get("filter"), "*.xlsx");
  EXPECT_EQ(dialogs[0].Get("initialName"), pw::ToUtf8(Work("out/house.xlsx")));  // a store path: mapped

  wchar_t out[1024] = L"unchanged";
  hsa::Session::Get().QueueFileChoice(std::nullopt);
  EXPECT_EQ(VNIfcDms_openDocumentDialog(out, 1024, L"Import", L"*.ifc;*.stp;*.zip", L"out/"), 32768);
  EXPECT_EQ(std::wstring(out), L"unchanged");
  hsa::Session::Get().QueueFileChoice(Work("out/a.ifc"));
  EXPECT_EQ(VNIfcDms_openDocumentDialog(out, 1024, L"Import", L"*.ifc;*.stp;*.zip", L"out/"), 0);
  EXPECT_EQ(std::wstring(out), Work("out/a.ifc"));
}

TEST_F(DocumentManagement, FrameworkHandlersAreNotExported) {
  hsa::Session::Get().Reset();
  StartNormally("{}", "",
                R"([{"id": 1, "type": 3, "handler": 22272, "vertices": [[0, 0, 0], [1, 0, 0]]},
                    {"id": 2, "type": 3, "handler": 109, "vertices": [[0, 0, 0], [1, 0, 0]]},
                    {"id": 3, "type": 3, "handler": 110, "vertices": [[0, 0, 0], [1, 0, 0]]},
                    {"id": 4, "type": 3, "vertices": [[0, 0, 0], [1, 0, 0]]}])");
  const bool exportable[] = {false, false, true, true};
  for (uint64_t id = 1; id <= 4; ++id) {
    HsaAssociation a{id, 0};
    KCElementDescr* d = nullptr;
    ASSERT_EQ(hsaAssoc_getElementDescr(&d, &a, hsaModelRef_getActive()), 0);
    EXPECT_EQ(VNIfcExport_isExportableHandler(d), exportable[id - 1]) << id;
    hsaElmdscr_freeAll(&d);
  }
}

TEST_F(DocumentManagement, EmbeddedIfcCellsOneOfEachBatch) {
  const auto cell = [](int id, const char* name) {
    return std::string(R"({"id": )")
        .append(std::to_string(id))
        .append(R"(, "type": 2, "name": ")")
        .append(name)
        .append(R"(", "origin": [0, 0, 0], "stream": "ISO-10303-21;"})");
  };
  struct Case {
    const char* what;
    int cells;  // named "_IFC1"
    int found;  // elements of the chain: one a batch of 512
  } cases[] = {{"none", 0, 0}, {"two", 2, 1}, {"more than a batch", 513, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string elements = std::string("[").append(cell(100000, "other"));
    for (int k = 0; k < c.cells; ++k) elements.append(", ").append(cell(k + 1, "_IFC1"));
    elements += "]";
    hsa::Session::Get().Reset();
    StartNormally("{}", "", elements);
    KCElementDescr* chain = nullptr;
    EXPECT_EQ(VNIfcExport_collectEmbeddedIfcCells(&chain, hsaModelRef_getActive()), c.found ? 0 : 32768);
    int n = 0;
    for (KCElementDescr* d = chain; d; d = d->next) {
      EXPECT_EQ(d->el.type, HSA_CELL_HEADER_ELM);
      ++n;
    }
    EXPECT_EQ(n, c.found);
    hsaElmdscr_freeAll(&chain);
    EXPECT_EQ(VNIfcExport_collectEmbeddedIfcCells(nullptr, hsaModelRef_getActive()), c.found ? 0 : 32768);
  }
}

// An export in a managed workspace: the output the store holds is checked out and in again; when
// its check-out is refused the run fails with message 50, and its log is closed then too.
TEST_F(DocumentManagement, ExportRunChecksTheOutputOutAndIn) {
  HSA_REQUIRE_SCHEMAS();
  OpenStore(R"([{"path": "out/house.ifc"}, {"path": "out/held.ifc", "checkedOutByOther": true}])");
  ASSERT_TRUE(Keyin(L"ifc export " + Work("out/house.ifc") + L" M:IFC4_RV"));
  EXPECT_TRUE(fs::exists(Scratch() / "work" / "out" / "house.ifc.log"));
  EXPECT_FALSE(Doc("out/house.ifc").checkedOutToMe);  // checked in again

  hsa::TheJournal().Clear();
  ASSERT_FALSE(Keyin(L"ifc export " + Work("out/held.ifc") + L" M:IFC4_RV"));
  EXPECT_EQ(Messages(10), std::vector<std::string>{Text(kVNIfcMsgExportFailed, Work("out/held.ifc"))});
  const std::wstring log = vtest::ReadExportLog(pw::ToUtf8(Work("out/held.ifc.log")));
  EXPECT_NE(log.find(pw::FromUtf8(Text(50, Work("out/held.ifc")))), std::wstring::npos) << pw::ToUtf8(log);
  EXPECT_EQ(log.find(L"IFC export finished"), std::wstring::npos);
  VNIfcApp_logText(VNIfcPriority::Info, 1, L"after the run");
  ASSERT_FALSE(Messages(12).empty());
  EXPECT_EQ(Messages(12).back(), "after the run");
}

}  // namespace
