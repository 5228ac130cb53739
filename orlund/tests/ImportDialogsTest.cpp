// The import dialog's buttons and file-name item, and archives through the zip-contents dialog:
// the folder each is unpacked into, the files listed with their tick icons, the runs of the ticked
// files, hostile members, and the folder removed when the dialog closes.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <hsa/core/dialog.h>
#include <hsa/core/output.h>
#include <hsa/owner.h>
#include <hsa/port/files.h>
#include <hsa/testing/makezip.h>
#include <orlund/ImportFlow.h>
#include <orlund/Plugin.h>
#include <orlund/Records.h>

#include "PluginFixture.h"

namespace {

using hsa::testing::MakeZip;
using otest::PluginFixture;
namespace fs = std::filesystem;

// Item id of the file tree in the zip-contents dialog, used both to find the tree in Tree() and as
// the target of every Click and Send on it.
constexpr int kTreeItem = 5;
constexpr uint32_t kIconType = 0x49636F6Eu;  // "Icon"

// Built once for the whole suite and used as the content of every model member the archives below
// hold.
const std::string kProjectFile = otest::ProjectOnlyIfc();

class ImportDialogs : public PluginFixture {
 protected:
  // Each test starts with a floor master and with KC_TMP naming an existing, freshly made kctmp
  // folder, so an archive has a base folder to unpack into unless a test redefines or undefines
  // KC_TMP.
  void SetUp() override {
    PluginFixture::SetUp();
    if (HasFatalFailure()) return;
    StartNormally();
    Define(L"KQ_FLOORMASTER_PLX", W("house.plx"));
    fs::create_directories(Path("kctmp"));
    Define(L"KC_TMP", W("kctmp"));
  }
  void TearDown() override {
    // Closing the dialog removes the folder: nothing of a test stays behind.
    PluginFixture::TearDown();
    EXPECT_TRUE(g_unzipFolder.empty());
  }
  // Binary mode copies archive bytes unchanged; the wide path is returned for key-ins and
  // comparisons.
  std::wstring Write(const std::string& name, const std::string& content) {
    std::ofstream(Path(name), std::ios::binary) << content;
    return W(name);
  }
  // Returns the key-in's result, which the tests below expect to be false whenever the import
  // reports an error (a refused member, an archive without an IFC file, no base folder).
  bool Import(const std::wstring& path) { return Keyin(L"ifc import \"" + path + L"\""); }
  // Looks the dialog up on every call, so it finds the tree of whichever zip-contents dialog is
  // open now.
  static HsaTreeModel* Tree() {
    return hsaTree_getModel(
        hsaDialog_getItemByTypeAndId(hsaDialog_find(kVNIfcZipContentsDialog), HSA_ITEM_TREE, kTreeItem));
  }
  // Each listed file with its icon id.
  static std::vector<std::pair<std::string, int>> Rows() {
    std::vector<std::pair<std::string, int>> rows;
    HsaTreeModel* tree = Tree();
    // Rows are read until the first one without a cell in column 0, so an empty tree gives an
    // empty list.
    for (int row = 0; const wchar_t* file = hsaTreeModel_getCell(tree, row, 0); ++row) {
      HsaIconSpec icon{};
      EXPECT_EQ(hsaTreeModel_getIcon(tree, row, &icon), HSA_SUCCESS);
      // Every row must carry an icon of this type and an empty tick-column text; a failure here is
      // reported but the row is still listed.
      EXPECT_EQ(icon.type, kIconType);
      EXPECT_STREQ(hsaTreeModel_getCell(tree, row, 1), L"");
      rows.emplace_back(pw::ToUtf8(file), icon.id);
    }
    return rows;
  }
  // The files that runs were started for, in order.
  static std::vector<std::string> RunFiles() {
    std::vector<std::string> files;
    // A run start is a message-centre entry whose brief is text 19; the file is what follows
    // "FileName: " (10 characters) in its details.
    for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("messageCentre"))
      if (e.Get("brief") == Text(19))
        files.push_back(e.Get("details").substr(e.Get("details").find("FileName: ") + 10));
    return files;
  }
  // Empty when no unpacked folder is held, which TearDown and several tests check.
  static std::string Folder() { return pw::ToUtf8(g_unzipFolder); }
};

TEST_F(ImportDialogs, AnArchiveIsUnpackedIntoAFreshPrivateFolderAndListed) {
  HSA_REQUIRE_SCHEMAS();
  const std::string sample = std::string(HSA_SAMPLES_DIR) + "/4walls1floorSite.ifczip";
  if (!fs::exists(sample)) GTEST_SKIP() << "sample files not found in " << HSA_SAMPLES_DIR;
  const std::wstring archive = Write("walls.zip", otest::ReadFile(sample));
  fs::create_directories(Path("extract"));
  // A folder of the old fixed name is never reused.
  fs::create_directories(Path("kctmp/IfcUnZip"));
  // Without IFC_ZIP_EXTRACT_DIR the folder goes under KC_TMP (kctmp); with it, under that folder
  // instead.
  const struct {
    bool extractDir;
    std::string base;
  } cases[] = {{false, Path("kctmp")}, {true, Path("extract")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    if (c.extractDir)
      Define(L"IFC_ZIP_EXTRACT_DIR", W("extract"));
    else
      Undefine(L"IFC_ZIP_EXTRACT_DIR");
    // Cleared on each pass so RunFiles() sees only this pass's journal.
    hsa::TheJournal().Clear();
    ASSERT_TRUE(Import(archive));
    EXPECT_EQ(OpenDialogs(), std::vector<int>{kVNIfcZipContentsDialog});
    const std::string folder = Folder();
    // The folder lies directly in the base and its name begins with "IfcUnZip.", so it is never
    // the fixed-name folder made above.
    EXPECT_EQ(fs::path(folder).parent_path(), fs::path(c.base));
    EXPECT_EQ(fs::path(folder).filename().string().rfind("IfcUnZip.", 0), 0u) << folder;
    // lstat, not stat, so a symbolic link to a directory would not pass as the folder; 0700 leaves
    // it to its owner alone.
    struct stat st {};
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Rows show the full unpacked path; every file starts with icon 2, and nothing runs until OK.
    const std::vector<std::pair<std::string, int>> expected{{folder + "/4walls1floorSite.ifc", 2}};
    EXPECT_EQ(Rows(), expected);
    EXPECT_TRUE(RunFiles().empty());  // nothing is imported before OK
    ASSERT_TRUE(hsa::Session::Get().Dialogs().Close(kVNIfcZipContentsDialog));
    EXPECT_FALSE(fs::exists(folder));
  }
  // The fixed-name folder outlives both passes: only the folders the import made are removed.
  EXPECT_TRUE(fs::exists(Path("kctmp/IfcUnZip")));
}

TEST_F(ImportDialogs, TickedFilesAreImportedOneRunEachInRowOrder) {
  HSA_REQUIRE_SCHEMAS();
  const fs::path archive = Path("three.zip");
  // Members in archive order b, readme, a, sub/c; the rows below come in path order, list the .stp
  // file beside the .ifc files and leave readme.txt out.
  MakeZip(
      archive,
      {{"b.stp", kProjectFile}, {"readme.txt", "not a model"}, {"a.ifc", kProjectFile}, {"sub/c.ifc", kProjectFile}});
  ASSERT_TRUE(Import(pw::FromUtf8(archive.string())));
  const std::string folder = Folder();
  // The files of sub-folders are listed too.
  const std::vector<std::pair<std::string, int>> listed{
      {folder + "/a.ifc", 2}, {folder + "/b.stp", 2}, {folder + "/sub/c.ifc", 2}};
  ASSERT_EQ(Rows(), listed);
  auto& dialogs = hsa::Session::Get().Dialogs();
  // A click in the tick column turns the tick over; elsewhere it changes nothing.
  ASSERT_TRUE(dialogs.Click(kVNIfcZipContentsDialog, kTreeItem, 0, 1));
  ASSERT_TRUE(dialogs.Click(kVNIfcZipContentsDialog, kTreeItem, 1, 1));
  ASSERT_TRUE(dialogs.Click(kVNIfcZipContentsDialog, kTreeItem, 1, 1));
  ASSERT_TRUE(dialogs.Click(kVNIfcZipContentsDialog, kTreeItem, 1, 0));
  EXPECT_EQ(Rows(), (std::vector<std::pair<std::string, int>>{
                        {folder + "/a.ifc", 1}, {folder + "/b.stp", 2}, {folder + "/sub/c.ifc", 2}}));
  // The tree's item-button message for row 0 leaves the ticks as they were: row 0 still shows 1
  // below.
  ASSERT_TRUE(dialogs.Send(kVNIfcZipContentsDialog, "Tree", kTreeItem, HSA_DMSG_ITEM_BUTTON, 0));
  ASSERT_TRUE(dialogs.Click(kVNIfcZipContentsDialog, kTreeItem, 1, 1));
  EXPECT_EQ(Rows(), (std::vector<std::pair<std::string, int>>{
                        {folder + "/a.ifc", 1}, {folder + "/b.stp", 1}, {folder + "/sub/c.ifc", 2}}));

  hsa::TheJournal().Clear();
  // Button 1 is OK; runs go only to the rows showing icon 1, a.ifc then b.stp, and sub/c.ifc, left
  // at 2, is not run.
  dialogs.Push(kVNIfcZipContentsDialog, "PushButton", 1);
  EXPECT_EQ(RunFiles(), (std::vector<std::string>{folder + "/a.ifc", folder + "/b.stp"}));
  EXPECT_TRUE(OpenDialogs().empty());
  EXPECT_FALSE(fs::exists(folder));
}

// An archive whose IFC file lies in a folder lists it; one without any says so, as an error.
TEST_F(ImportDialogs, AnArchiveWithoutAnIfcFileIsAnError) {
  HSA_REQUIRE_SCHEMAS();
  const struct {
    const char* what;
    std::vector<hsa::testing::ZipEntry> members;
    const char* listed;  // under the folder; null for none
  } cases[] = {
      {"a file in a folder", {{"model/c.ifc", kProjectFile}}, "/model/c.ifc"},
      {"no IFC file", {{"readme.txt", "not a model"}, {"model/c.ifcxml", "<ifc/>"}}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path archive = Path("some.zip");
    MakeZip(archive, c.members);
    hsa::TheJournal().Clear();
    // The key-in succeeds exactly when a file is listed; an archive whose only candidate is
    // .ifcxml counts as having none.
    EXPECT_EQ(Import(pw::FromUtf8(archive.string())), c.listed != nullptr);
    const std::string folder = Folder();
    if (c.listed) {
      EXPECT_EQ(Rows(), (std::vector<std::pair<std::string, int>>{{folder + c.listed, 2}}));
      // Messages(10) are the errors, as the hostile-member test reads them.
      EXPECT_TRUE(Messages(10).empty());
    } else {
      EXPECT_TRUE(Rows().empty());
      EXPECT_EQ(Messages(10), std::vector<std::string>{Text(121, pw::FromUtf8(archive.string()))});
    }
    // The dialog opens even when nothing is listed, so each pass closes it before the next import.
    ASSERT_TRUE(hsa::Session::Get().Dialogs().Close(kVNIfcZipContentsDialog));
  }
}

TEST_F(ImportDialogs, ClosingRemovesTheFolderWithItsSubFoldersWhenNothingWasImported) {
  HSA_REQUIRE_SCHEMAS();
  const fs::path archive = Path("deep.zip");
  // An explicit directory entry and a file two levels deep make removal recurse through
  // sub-folders.
  MakeZip(archive, {{"top.ifc", kProjectFile}, {"sub/", ""}, {"sub/deeper/c.ifc", kProjectFile}});
  for (const char* how : {"Cancel", "OK"}) {
    SCOPED_TRACE(how);
    ASSERT_TRUE(Import(pw::FromUtf8(archive.string())));
    const std::string folder = Folder();
    ASSERT_TRUE(fs::exists(folder + "/sub/deeper/c.ifc"));
    hsa::TheJournal().Clear();
    // Button 1 is OK and 2 Cancel; OK with no row ticked starts no run either way.
    hsa::Session::Get().Dialogs().Push(kVNIfcZipContentsDialog, "PushButton", std::string(how) == "OK" ? 1 : 2);
    EXPECT_TRUE(OpenDialogs().empty());
    EXPECT_TRUE(RunFiles().empty());
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(g_unzipFolder.empty());
  }
  // Nothing of either pass is left in the base folder.
  EXPECT_TRUE(fs::is_empty(Path("kctmp")));
}

TEST_F(ImportDialogs, HostileMembersAreRefusedAndNothingLandsOutsideTheFolder) {
  HSA_REQUIRE_SCHEMAS();
  // The name the hostile members aim at, made distinct per process by its pid so a file of another
  // run cannot pass or fail this one.
  const std::string outside = "escaped-" + std::to_string(::getpid()) + ".ifc";
  // The link case sets the zip external attributes to a Unix symbolic-link mode (upper 16 bits)
  // and the made-by host to Unix (3), so its content is read as the link's target.
  const struct {
    const char* what;
    hsa::testing::ZipEntry member;
  } cases[] = {
      {"parent", {"../" + outside, kProjectFile}},
      {"deep parent", {"sub/../../" + outside, kProjectFile}},
      {"absolute", {"/tmp/" + outside, kProjectFile}},
      {"drive", {"C:/" + outside, kProjectFile}},
      {"link", {"link.ifc", "/etc/passwd", Z_DEFLATED, static_cast<unsigned long>(S_IFLNK | 0777) << 16, 3u << 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path archive = Path(std::string("hostile-") + c.what + ".zip");
    // good.ifc comes first in the archive, so it is unpacked before the refused member stops the
    // unpacking.
    MakeZip(archive, {{"good.ifc", kProjectFile}, c.member});
    hsa::TheJournal().Clear();
    EXPECT_FALSE(Import(pw::FromUtf8(archive.string())));  // the refusal is an error
    const std::vector<std::string> errors = Messages(10);
    // Exactly one error, and it names the refused member.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(c.member.name), std::string::npos) << errors[0];
    // The dialog shows what was unpacked before the refused member.
    const std::string folder = Folder();
    EXPECT_EQ(Rows(), (std::vector<std::pair<std::string, int>>{{folder + "/good.ifc", 2}}));
    for (const auto& entry : fs::recursive_directory_iterator(folder)) EXPECT_FALSE(entry.is_symlink()) << entry.path();
    ASSERT_TRUE(hsa::Session::Get().Dialogs().Close(kVNIfcZipContentsDialog));
    // Checks each place a member could land: the test's root, the base folder and /tmp.
    EXPECT_FALSE(fs::exists(Path(outside)));
    EXPECT_FALSE(fs::exists(Path("kctmp/" + outside)));
    EXPECT_FALSE(fs::exists("/tmp/" + outside));
  }
  EXPECT_TRUE(fs::is_empty(Path("kctmp")));
}

// The unpacked folder goes when the import ends, whatever ends it: the plug-in removes every
// folder it still has when it exits (here after a key-in whose dialog was never closed, one
// folder of an earlier archive among them), and an unpacking first removes the folders of
// processes that ended before they removed theirs, never those of a running one nor others.
TEST_F(ImportDialogs, UnpackedFoldersGoWhenTheImportEndsWhateverEndsIt) {
  // A child that exits at once and is reaped gives the pid of a process known to have ended;
  // OwnerTagOf builds the folder name that process would have owned.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  std::wstring running;
  // A folder owned by this still-running process, which the cleanup must leave.
  ASSERT_TRUE(pw::CreateOwnedFolderIn(W("kctmp"), L"IfcUnZip.", &running));
  const std::string ended = Path("kctmp/IfcUnZip." + hsa::OwnerTagOf(child, 1) + "abcdef");
  // A folder without an owner tag, which the cleanup must leave too.
  const std::string other = Path("kctmp/IfcUnZip.other");
  // Each with a sub-folder, so removing the ended one must recurse.
  for (const std::string& folder : {ended, other}) fs::create_directories(folder + "/sub");
  const fs::path archive = Path("one.zip");
  MakeZip(archive, {{"a.ifc", kProjectFile}});
  ASSERT_TRUE(Import(pw::FromUtf8(archive.string())));
  const std::string first = Folder();
  EXPECT_FALSE(fs::exists(ended));
  EXPECT_TRUE(fs::exists(pw::ToUtf8(running)));
  EXPECT_TRUE(fs::exists(other));
  // A second import while the first dialog is still open gets a folder of its own and keeps the
  // first one's files.
  ASSERT_TRUE(Import(pw::FromUtf8(archive.string())));
  const std::string second = Folder();
  ASSERT_NE(second, first);
  EXPECT_TRUE(fs::exists(first + "/a.ifc"));
  EXPECT_TRUE(fs::exists(second + "/a.ifc"));
  // As hsahost ends: the plug-in exits with its dialogs still open.
  hsa::Session::Get().ExitApps();
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
  EXPECT_TRUE(g_unzipFolder.empty());
  EXPECT_TRUE(fs::exists(pw::ToUtf8(running)));
  EXPECT_TRUE(fs::exists(other));
}

TEST_F(ImportDialogs, WithoutABaseFolderNothingIsUnpackedAndTheDialogListsNothing) {
  const fs::path archive = Path("one.zip");
  MakeZip(archive, {{"a.ifc", kProjectFile}});
  const struct {
    const wchar_t* kcTmp;  // null: undefined
    int message;
  } cases[] = {{nullptr, 91}, {L"missing-folder", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    if (c.kcTmp)
      Define(L"KC_TMP", W(pw::ToUtf8(c.kcTmp)));
    else
      Undefine(L"KC_TMP");
    hsa::TheJournal().Clear();
    EXPECT_FALSE(Import(pw::FromUtf8(archive.string())));
    EXPECT_EQ(Messages(10), std::vector<std::string>{Text(c.message, std::wstring(L"KC_TMP"))});
    // The dialog still opens, with nothing listed and no folder held.
    EXPECT_EQ(OpenDialogs(), std::vector<int>{kVNIfcZipContentsDialog});
    EXPECT_TRUE(g_unzipFolder.empty());
    EXPECT_TRUE(Rows().empty());
    ASSERT_TRUE(hsa::Session::Get().Dialogs().Close(kVNIfcZipContentsDialog));
  }
}

TEST_F(ImportDialogs, TheImportButtonChecksThePathFirst) {
  HSA_REQUIRE_SCHEMAS();
  const std::wstring file = Write("project.ifc", kProjectFile);
  const struct {
    std::wstring path;
    std::string box;  // empty: the import runs
  } cases[] = {{L"", Text(11)}, {W("missing.ifc"), Text(9, W("missing.ifc"))}, {file, ""}};
  ASSERT_TRUE(Keyin(L"ifc import"));
  ASSERT_EQ(OpenDialogs(), std::vector<int>{kVNIfcImportDialog});
  for (const auto& c : cases) {
    SCOPED_TRACE(pw::ToUtf8(c.path));
    // Writes the record directly, bypassing the name completion that typing into the item
    // performs.
    VNIfcText_set(g_importInfo.filePath, c.path.c_str());
    hsa::TheJournal().Clear();
    // Button 2 is the import button of the import dialog; button 1 is Browse.
    hsa::Session::Get().Dialogs().Push(kVNIfcImportDialog, "PushButton", 2);
    const auto boxes = Boxes();
    if (c.box.empty()) {
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(RunFiles(), std::vector<std::string>{pw::ToUtf8(file)});
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].Get("text"), c.box);
      EXPECT_EQ(boxes[0].Number("icon"), 3);
      EXPECT_TRUE(RunFiles().empty());
    }
  }
}

TEST_F(ImportDialogs, BrowseWritesTheChosenFileIntoTheRecordAndTheItem) {
  ASSERT_TRUE(Keyin(L"ifc import"));
  VNIfcText_set(g_importInfo.filePath, L"/before.ifc");
  // A cancelled choice leaves the record as it was; a chosen .zip is kept as .zip, unlike a typed
  // one.
  hsa::Session::Get().QueueFileChoice(std::nullopt);
  hsa::Session::Get().Dialogs().Push(kVNIfcImportDialog, "PushButton", 1);
  EXPECT_EQ(VNIfcText_get(g_importInfo.filePath), L"/before.ifc");
  hsa::Session::Get().QueueFileChoice(W("chosen.zip"));
  hsa::Session::Get().Dialogs().Push(kVNIfcImportDialog, "PushButton", 1);
  EXPECT_EQ(VNIfcText_get(g_importInfo.filePath), W("chosen.zip"));
  EXPECT_EQ(hsa::Session::Get().Dialogs().Value(kVNIfcImportDialog, "Text", 1), W("chosen.zip"));
  const auto dialogs = hsa::TheJournal().OfKind("fileDialog");
  // One file dialog per Browse, the cancelled one included; the second shows text 10, opens in
  // out/ and offers IFC, STEP and zip files.
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[1].Get("title"), Text(10));
  EXPECT_EQ(dialogs[1].Get("folder"), Path("out/"));
  EXPECT_EQ(dialogs[1].Get("filter"), "*.ifc;*.stp;*.zip");
}

TEST_F(ImportDialogs, ATypedFileNameIsCompletedAsAnIfcFileInTheDefaultFolder) {
  ASSERT_TRUE(Keyin(L"ifc import"));
  const std::wstring out = W("out/");
  const struct {
    std::wstring typed, expected;
  } cases[] = {
      {L"house.stp", out + L"house.ifc"},       {L"house", out + L"house.ifc"},
      {L"/data/house.ifc", L"/data/house.ifc"}, {L"/data/house.IFC", L"/data/house.ifc"},
      {L"/data/house.zip", L"/data/house.ifc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(pw::ToUtf8(c.typed));
    // Setting the item triggers completion, and the completed name goes both into the record and
    // back into the item.
    ASSERT_TRUE(hsa::Session::Get().Dialogs().Set(kVNIfcImportDialog, "Text", 1, c.typed));
    EXPECT_EQ(VNIfcText_get(g_importInfo.filePath), c.expected);
    EXPECT_EQ(hsa::Session::Get().Dialogs().Value(kVNIfcImportDialog, "Text", 1), c.expected);
  }
}

}  // namespace
