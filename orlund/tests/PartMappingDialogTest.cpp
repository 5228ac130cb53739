// The part-mapping dialog driven through its list boxes and buttons: the framework's families,
// parts and IFC classes, the table read from and saved to the setting file, rows added, deleted,
// cleared and reloaded.
#include <filesystem>
#include <string>
#include <vector>

#include <hsa/core/list.h>
#include <hsa/core/output.h>
#include <orlund/Plugin.h>
#include <orlund/Records.h>

#include "PluginFixture.h"

namespace {

using otest::PluginFixture;
namespace fs = std::filesystem;

// The dialog's own id; every driver call and list lookup in these tests goes through this one
// dialog.
constexpr int kDialog = kVNIfcPartMappingDialog;
// Answers queued for the dialog's yes/no boxes; the reload and save tests show that only this
// value counts as a yes.
constexpr int kYes = 6;
constexpr int kNo = 7;

// Appended after the design's session as extra top-level keys, so it starts with a comma. Families
// of kind "form" supply the family/part pairs of list 3. The family of kind "ifc" supplies only
// the classes of list 4.
const std::string kFamilies =
    R"(, "families": [{"name": "Wall", "kind": "form"}, {"name": "Slab", "kind": "form"}, {"name": "IFC", "kind": "ifc"}],)"
    R"( "parts": [{"family": "Wall", "part": "Brick 200"}, {"family": "Wall", "part": "Cavity 420"},)"
    R"( {"family": "Slab", "part": "Concrete"}, {"family": "IFC", "part": "IfcWall"}, {"family": "IFC", "part": "IfcSlab"}])";

class PartMappingDialog : public PluginFixture {
 protected:
  // The folder variable is defined after StartNormally so it replaces the example settings folder
  // that DefineFolders set. The table search then tries "first" before "second".
  void SetUp() override {
    PluginFixture::SetUp();
    // An assertion that fails in the base SetUp only leaves that function, so this check keeps the
    // start from running on a broken fixture.
    if (HasFatalFailure()) return;
    StartNormally("{}", kFamilies);
    fs::create_directories(Path("first"));
    fs::create_directories(Path("second"));
    Define(L"IFCDIR_SETTING", W("first/") + L";" + W("second/"));
  }
  static hsa::DialogDriver& Driver() { return hsa::Session::Get().Dialogs(); }
  // Binary mode keeps the bytes exactly as given, so line ends such as "\r\n" reach the reader
  // unchanged.
  void Write(const std::string& name, const std::string& text) { std::ofstream(Path(name), std::ios::binary) << text; }
  // Needs the keyin to succeed and exactly this one dialog to be open. Reopening after Close
  // builds the lists anew, including the class choice.
  void Open() {
    ASSERT_TRUE(Keyin(L"ifc part mapping"));
    ASSERT_EQ(OpenDialogs(), std::vector<int>{kDialog});
  }
  // Returns the list box's strings in order. The table (list 2) holds three strings per row and
  // the pair list (list 3) holds two, so rows show up flattened.
  static std::vector<std::string> List(int id) {
    const StringList* list =
        hsaListBox_getStringList(hsaDialog_getItemByTypeAndId(hsaDialog_find(kDialog), HSA_ITEM_LISTBOX, id));
    std::vector<std::string> out;
    for (int k = 0; k < hsaStringList_getCount(list); ++k) out.push_back(pw::ToUtf8(hsaStringList_getMember(list, k)));
    return out;
  }
  // Answers are queued before the push so that each message box the button raises takes the next
  // one in order. Buttons that ask nothing get an empty queue.
  static void Push(int button, std::initializer_list<int> answers = {}) {
    hsa::Session::Get().QueueAnswers(answers);
    ASSERT_TRUE(Driver().Push(kDialog, "PushButton", button));
  }
  static void Select(int listBox, const std::vector<int>& rows) {
    ASSERT_TRUE(Driver().Select(kDialog, listBox, rows)) << Driver().LastError();
  }
};

TEST_F(PartMappingDialog, OpensWithTheFamiliesPartsClassesAndTheTable) {
  // Only the second folder has the file, so the search falls through from "first". Each form
  // family lists "*" before its parts.
  Write("second/IFC_PartMapping.set", "Wall\tBrick 200\tIfcWall\nSlab\t*\tIfcSlab");
  Open();
  EXPECT_EQ(List(3), (std::vector<std::string>{"Wall", "*", "Wall", "Brick 200", "Wall", "Cavity 420", "Slab", "*",
                                               "Slab", "Concrete"}));
  EXPECT_EQ(List(4), (std::vector<std::string>{"IfcWall", "IfcSlab"}));
  // The last line has no line feed: its class is read whole.
  EXPECT_EQ(List(2), (std::vector<std::string>{"Wall", "Brick 200", "IfcWall", "Slab", "*", "IfcSlab"}));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(PartMappingDialog, EmptyFieldsKeepTheirPlaces) {
  // Traced: "\r" is dropped from the first line and the blank line adds no row. "Slab\tConcrete\t"
  // gets an empty class, and "Roof" gets an empty part and class. A fourth field stays joined to
  // the class with its tab.
  Write("first/IFC_PartMapping.set", "Wall\t\tIfcWall\r\n\nSlab\tConcrete\t\nRoof\nWall\tBrick 200\tIfcWall\tnote\n");
  Open();
  EXPECT_EQ(List(2), (std::vector<std::string>{"Wall", "", "IfcWall", "Slab", "Concrete", "", "Roof", "", "", "Wall",
                                               "Brick 200", "IfcWall\tnote"}));
}

TEST_F(PartMappingDialog, TheSchemeFollowsTheViewDefinition) {
  Write("first/IFC_PartMapping.Velmora.set", "Wall\t*\tIfcWallStandardCase\n");
  Write("second/IFC_PartMapping.set", "Wall\t*\tIfcWall\n");
  for (int view : {VNIfcView_coordination2, VNIfcView_ifc4Reference}) {
    g_exportInfo.viewDefinition = view;
    Open();
    // The scheme-named file in "first" is expected for the view with value 3 or more, and the
    // plain file in "second" for the other.
    EXPECT_EQ(List(2), (std::vector<std::string>{"Wall", "*", view >= 3 ? "IfcWallStandardCase" : "IfcWall"}));
    hsa::TheJournal().Clear();
    // Button 7 issues a keyin that names the schema of the current view; it is the last keyin
    // recorded after the push.
    ASSERT_TRUE(Driver().Push(kDialog, "PushButton", 7));
    const auto keyins = hsa::TheJournal().OfKind("keyin");
    ASSERT_FALSE(keyins.empty());
    EXPECT_EQ(keyins.back().Get("text"), view >= 3 ? "dorvessa open IFC4" : "dorvessa open IFC2x3");
    ASSERT_TRUE(Driver().Close(kDialog));
  }
}

TEST_F(PartMappingDialog, AMissingTableIsNamedInMessage33) {
  Open();
  EXPECT_TRUE(List(2).empty());
  // Priority 12 is information; a missing table is not an error, and the table stays empty.
  const std::vector<std::string> info = Messages(12);
  ASSERT_EQ(info.size(), 1u);
  // The search's report names the folders tried.
  EXPECT_EQ(info[0], Text(33, L"IFC_PartMapping.set (" + W("first/") + L", " + W("second/") + L")"));
}

TEST_F(PartMappingDialog, AddingAChosenPairAddsItsRowOnce) {
  Write("first/IFC_PartMapping.set", "Wall\tBrick 200\tIfcWall\n");
  Open();
  Select(4, {1});        // IfcSlab
  Select(3, {1, 4, 3});  // Wall/Brick 200 (mapped already), Slab/Concrete, Slab/*
  hsa::TheJournal().Clear();
  Push(3);
  EXPECT_EQ(List(2), (std::vector<std::string>{"Wall", "Brick 200", "IfcWall", "Slab", "Concrete", "IfcSlab", "Slab",
                                               "*", "IfcSlab"}));
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Number("boxId"), HSA_MSGBOX_INFORMATION);
  EXPECT_EQ(boxes[0].Get("text"), "\nMapping already exists for : \nWall\tBrick 200\tIfcWall");
  // Nothing chosen adds nothing and keeps the choices; no class chosen neither.
  Select(3, {});
  Push(3);
  EXPECT_EQ(List(2).size(), 9u);
  EXPECT_EQ(List(3).size(), 10u);
  ASSERT_TRUE(Driver().Close(kDialog));
  // After reopening, list 4 has no selection, so choosing a pair alone adds nothing.
  Open();
  Select(3, {2});
  Push(3);
  EXPECT_EQ(List(2).size(), 3u);
}

TEST_F(PartMappingDialog, DeleteClearReloadAndSave) {
  Write("first/IFC_PartMapping.set", "Wall\tBrick 200\tIfcWall\nSlab\t*\tIfcSlab\n");
  Open();
  // Row 0 of the table is the whole Wall/Brick 200/IfcWall mapping, so all three of its strings
  // go.
  Select(2, {0});
  Push(4);  // Delete
  EXPECT_EQ(List(2), (std::vector<std::string>{"Slab", "*", "IfcSlab"}));
  // Reload and Save act only on a yes.
  for (int answer : {kNo, 1, 0}) {
    Push(1, {answer});
    Push(2, {answer});
    EXPECT_EQ(List(2).size(), 3u);
    EXPECT_EQ(otest::ReadFile(Path("first/IFC_PartMapping.set")), "Wall\tBrick 200\tIfcWall\nSlab\t*\tIfcSlab\n");
  }
  Push(2, {kYes});
  EXPECT_EQ(otest::ReadFile(Path("first/IFC_PartMapping.set")), "Slab\t*\tIfcSlab\n");
  // Clear only empties the list, which is why the following reload brings back the saved row.
  Push(6);  // Clear: the table only
  EXPECT_TRUE(List(2).empty());
  EXPECT_EQ(otest::ReadFile(Path("first/IFC_PartMapping.set")), "Slab\t*\tIfcSlab\n");
  Push(1, {kYes});
  EXPECT_EQ(List(2), (std::vector<std::string>{"Slab", "*", "IfcSlab"}));
  const auto boxes = Boxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().Get("text"), Text(32));
  // The reload asks its question in a yes/no box with message 32.
  EXPECT_EQ(boxes.back().Number("boxId"), HSA_MSGBOX_YESNO);
}

TEST_F(PartMappingDialog, ASaveWithoutTableWritesTheSchemesFileInTheFirstSettingFolder) {
  Open();
  Select(4, {0});
  Select(3, {1});
  Push(3);
  Push(2, {kYes});
  // With no table found, the save writes the file named after the default view's scheme into the
  // first setting folder and leaves "second" empty.
  EXPECT_EQ(otest::ReadFile(Path("first/IFC_PartMapping.Tarquen.set")), "Wall\tBrick 200\tIfcWall\n");
  EXPECT_EQ(fs::directory_iterator(Path("second")), fs::directory_iterator());
  // Loaded again from there.
  ASSERT_TRUE(Driver().Close(kDialog));
  Open();
  EXPECT_EQ(List(2), (std::vector<std::string>{"Wall", "Brick 200", "IfcWall"}));
}

TEST_F(PartMappingDialog, AFileThatCannotBeWrittenIsNamed) {
  // The search finds this path, so the save targets it and fails to write there.
  fs::create_directories(Path("first/IFC_PartMapping.set"));  // a folder in the file's place
  Open();
  hsa::TheJournal().Clear();
  Push(2, {kYes});
  const std::vector<std::string> errors = Messages(10);
  ASSERT_EQ(errors.size(), 1u);
  // The error (priority 10) names the path that could not be written.
  EXPECT_EQ(errors[0], Text(33, W("first/IFC_PartMapping.set")));
}

TEST_F(PartMappingDialog, TheRefreshButtonListsTheChoicesOnce) {
  Open();
  Push(5);
  Push(5);
  // Two refreshes still give five pairs and two classes; a refresh replaces the lists rather than
  // appending to them.
  EXPECT_EQ(List(3).size(), 10u);
  EXPECT_EQ(List(4).size(), 2u);
}

}  // namespace
