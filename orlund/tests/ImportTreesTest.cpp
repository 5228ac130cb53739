// The trees of an import run: storey work files beside the active file, shared frames by key,
// shared elements as instances of one shared cell.
#include <deque>
#include <filesystem>

#include <hsa/core/cell.h>
#include <hsa/core/elementtypes.h>
#include <hsa/core/level.h>
#include <hsa/core/list.h>
#include <hsa/core/owned.h>
#include <hsa/framework/frames.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/labels.h>
#include <orlund/ImportContext.h>
#include <orlund/ImportTrees.h>

#include <zephrin/VnHelper.h>
#include "PluginFixture.h"

namespace {

using otest::fs::exists;
using Names = hsa::Owned<hsaVNWStringList_free>;
using Tree = hsa::Owned<VNIfcStoreyTree_free>;
using Chain = hsa::Owned<hsaElmdscr_freeAll>;

// Queue of numbers the storey tree draws from through NextNumber once SetUp installs it. Each test
// preloads the numbers it expects to see in work file names, such as 7 in "house_Level 1_7.plx".
// When the queue is empty, 999 is returned.
std::deque<int> g_numbers;
int NextNumber() {
  if (g_numbers.empty()) return 999;
  const int n = g_numbers.front();
  g_numbers.pop_front();
  return n;
}

// Builds a one-entry string list from the wide text. The caller owns the result, which every
// caller here wraps in Names so it is freed.
vnwstringlist* List(const wchar_t* text) {
  vnwstringlist* names = nullptr;
  hsaVNWStringList_constructFromWideCharString(&names, text);
  return names;
}

// Collects the full file specs of the references attached to the active model, in iterator order.
// An empty vector means either no attachments or an iterator that could not be created.
std::vector<std::string> Attachments() {
  std::vector<std::string> out;
  HsaModelRefIterator* it = nullptr;
  if (hsaModelRefIterator_create(&it, hsaModelRef_getActive(), HSA_MODELREF_ITERATE_REFERENCES, 0) != HSA_SUCCESS)
    return out;
  while (PlxModelRef* m = hsaModelRefIterator_getNext(it))
    out.push_back(pw::ToUtf8(hsaRefFile_getInfo(m)->GetAttachFullFileSpec()));
  hsaModelRefIterator_free(&it);
  return out;
}

// Each test starts with a loaded design and an empty number queue. NextNumber is installed as the
// tree's number source, so every work file number comes from the test. TearDown clears the source
// so no later code reads g_numbers.
class StoreyWorkFiles : public otest::PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    LoadDesign();
    g_numbers.clear();
    VNIfcStoreyTree_setNumberSource(NextNumber);
  }
  void TearDown() override {
    VNIfcStoreyTree_setNumberSource(nullptr);
    PluginFixture::TearDown();
  }
  // The storey name and the fixed building "Building A" are wrapped in Owned lists, which are
  // freed when the call returns. A record is found again by its name together with `number`, so
  // the same pair returns the same record.
  VNIfcStoreyRecord* Storey(Tree& tree, const wchar_t* storey, bool makeFile = true, int32_t number = 0) {
    Names name(List(storey)), building(List(L"Building A"));
    return VNIfcImporter_getStoreyFile(tree.get(), name, building, makeFile, number);
  }
};

// 300 one-byte 'a' characters and 200 two-byte 'é' characters (in UTF-8) both make a work file
// name longer than 255 bytes, so both must be cut.
const std::wstring kLongName(300, L'a'), kAccentedName(200, L'\u00e9');
const wchar_t* const kLong = kLongName.c_str();
const wchar_t* const kAccented = kAccentedName.c_str();

TEST_F(StoreyWorkFiles, NamesReplaceTheCharactersFilesCannotHold) {
  struct Case {
    const wchar_t* storey;
    int number;
    const char* file;
  };
  // Each case pairs a storey, the number fed to the tree and the expected name
  // "house_<storey>_<number>.plx". Separators, the listed punctuation and control characters each
  // become one '_', while spaces stay; the fourth storey has 15 such characters between x and y. A
  // null file means the name is checked by length instead.
  const Case cases[] = {
      {L"Level 1", 7, "house_Level 1_7.plx"},
      {L"Level/1", 8, "house_Level_1_8.plx"},
      {L"a/b/c", 9, "house_a_b_c_9.plx"},
      {L"x/\\:*?<>|\";,=+[]y", 10, "house_x_______________y_10.plx"},
      {L"Level\t1\x01\x7f", 11, "house_Level_1___11.plx"},
      // A name of 255 bytes at most: a long storey name is cut, never inside a character.
      {kLong, 12, nullptr},
      {kAccented, 100, nullptr},
  };
  Tree tree(VNIfcStoreyTree_create());
  for (const Case& c : cases) {
    SCOPED_TRACE(pw::ToUtf8(c.storey));
    // The number is queued before the first lookup so this storey's new file takes it. The
    // repeated lookup at the end of the loop draws nothing.
    g_numbers.push_back(c.number);
    VNIfcStoreyRecord* r = Storey(tree, c.storey);
    ASSERT_NE(r, nullptr);
    if (c.file) {
      EXPECT_EQ(pw::ToUtf8(r->workFilePath), Path(c.file));
    } else {
      // Worked for kLong: "house_" is 6 bytes and "_12.plx" is 7, leaving 242 'a' characters, for
      // 255 bytes in all.
      const std::string name = std::filesystem::path(pw::ToUtf8(r->workFilePath)).filename().string();
      const std::string tail = "_" + std::to_string(c.number) + ".plx";
      // 241 bytes of room for the accented name: 120 characters of two bytes.
      EXPECT_EQ(name.size(), c.storey == kAccented ? 254u : 255u) << name;
      // The name must begin with "house_" and the storey's first ten characters, which shows the
      // cut falls in the middle of the storey part.
      EXPECT_EQ(name.rfind("house_" + pw::ToUtf8(std::wstring(c.storey).substr(0, 10)), 0), 0u);
      EXPECT_EQ(name.substr(name.size() - tail.size()), tail);
      EXPECT_TRUE(std::filesystem::exists(pw::ToUtf8(r->workFilePath)));
    }
    // State 1 marks a record with its own work file. That file has a model of its own, which is
    // not the active one, and modelOf returns it while the file is open.
    EXPECT_EQ(r->state, 1);
    EXPECT_NE(r->model, hsaModelRef_getActive());
    EXPECT_EQ(VNIfcStoreyTree_modelOf(r), r->model);
    EXPECT_STREQ(hsaVNWStringList_getFirst(r->storeyName), c.storey);
    EXPECT_STREQ(hsaVNWStringList_getFirst(r->buildingName), L"Building A");
    // The same storey again is the same record: no second file.
    EXPECT_EQ(Storey(tree, c.storey), r);
  }
  // Seven cases give seven records, so none of the repeated lookups added one.
  EXPECT_EQ(hsaAvlTree_getCount(*tree.get()), 7);
}

// A design whose own name leaves no room: its part of the work files' names is cut too, each name
// keeps its number and fits the folder, and two storeys of it keep a file each.
TEST_F(StoreyWorkFiles, ALongDesignNameIsCutAndTheNamesStayApart) {
  // With a 250-byte design name the expected file is 248 'd' characters, then an empty storey
  // part, then "_3.plx", which is 255 bytes. The number alone keeps the two names apart.
  const std::string design(250, 'd');
  std::string error;
  // The design is loaded from text under a path whose stem is the long name; the JSON only has to
  // declare a single model.
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(R"({"format": "hsa-design/1", "models": [{"name": "Default"}]})",
                                                 Path(design + ".plx"), &error))
      << error;
  g_numbers = {3, 4};
  Tree tree(VNIfcStoreyTree_create());
  std::vector<std::string> names;
  for (const wchar_t* storey : {L"Level 1", L"Level 2"}) {
    VNIfcStoreyRecord* r = Storey(tree, storey);
    ASSERT_NE(r, nullptr);
    names.push_back(std::filesystem::path(pw::ToUtf8(r->workFilePath)).filename().string());
    EXPECT_TRUE(exists(pw::ToUtf8(r->workFilePath)));
  }
  EXPECT_EQ(names, (std::vector<std::string>{design.substr(0, 248) + "__3.plx", design.substr(0, 248) + "__4.plx"}));
}

TEST_F(StoreyWorkFiles, AnExistingFileIsNeverTakenOver) {
  {
    // The inner scope closes the stream, so the file exists on disk before the tree looks for a
    // free name.
    std::ofstream old(Path("house_Level 1_5.plx"));
    old << "an earlier import";
  }
  // Number 5 would produce the existing file's name, so the tree moves on to 6, the next number in
  // the queue.
  g_numbers = {5, 6};
  Tree tree(VNIfcStoreyTree_create());
  VNIfcStoreyRecord* r = Storey(tree, L"Level 1");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(pw::ToUtf8(r->workFilePath), Path("house_Level 1_6.plx"));
  ASSERT_EQ(VNIfcStoreyTree_closeWorkFiles(tree.get()), HSA_SUCCESS);
  // After the work files close, the earlier file still holds its own text, so it was neither
  // reused nor overwritten.
  EXPECT_EQ(otest::ReadFile(Path("house_Level 1_5.plx")), "an earlier import");
  EXPECT_TRUE(exists(Path("house_Level 1_6.plx")));
}

TEST_F(StoreyWorkFiles, AnAttachmentOfThePathIsDetachedFirst) {
  const std::wstring path = W("house_Level 1_3.plx");
  // Two attachments are made: an unrelated file, and the exact path the storey's work file will
  // take with number 3.
  ASSERT_EQ(hsaRefFile_attachCoincident(nullptr, W("other.plx").c_str()), HSA_SUCCESS);
  ASSERT_EQ(hsaRefFile_attachCoincident(nullptr, path.c_str()), HSA_SUCCESS);
  g_numbers = {3};
  Tree tree(VNIfcStoreyTree_create());
  ASSERT_NE(Storey(tree, L"Level 1"), nullptr);
  // Only the unrelated attachment remains, so the reference to the work file's path was removed
  // before the file was made.
  EXPECT_EQ(Attachments(), std::vector<std::string>{Path("other.plx")});
}

TEST_F(StoreyWorkFiles, ClosedFilesAreSavedAndAttached) {
  g_numbers = {1, 2};
  Tree tree(VNIfcStoreyTree_create());
  VNIfcStoreyRecord* first = Storey(tree, L"Level 1");
  VNIfcStoreyRecord* second = Storey(tree, L"Level 2");
  ASSERT_TRUE(first && second);
  ASSERT_EQ(VNIfcStoreyTree_closeWorkFiles(tree.get()), HSA_SUCCESS);
  // Closing drops each record's model, and modelOf then falls back to the active model.
  EXPECT_EQ(first->model, nullptr);
  EXPECT_EQ(VNIfcStoreyTree_modelOf(first), hsaModelRef_getActive());
  // Attaching is done after closing; the expected list shows the files attached in storey-name
  // order.
  ASSERT_EQ(VNIfcStoreyTree_attachWorkFiles(tree.get()), HSA_SUCCESS);
  // In storey-name order.
  EXPECT_EQ(Attachments(), (std::vector<std::string>{Path("house_Level 1_1.plx"), Path("house_Level 2_2.plx")}));
  // Each attached file is a design the host reads.
  std::string error;
  EXPECT_TRUE(hsa::Session::Get().LoadDesign(Path("house_Level 2_2.plx"), &error)) << error;
}

// A file's storeys are told apart by their instance numbers: two of one name get a work file each,
// both keeping the name.
TEST_F(StoreyWorkFiles, TwoStoreysOfOneNameKeepAWorkFileEach) {
  // Two records share one name but differ in instance number (41 and 42), and they take numbers 1
  // and 2 from the queue in lookup order.
  g_numbers = {1, 2};
  Tree tree(VNIfcStoreyTree_create());
  VNIfcStoreyRecord* first = Storey(tree, L"Level 1", true, 41);
  VNIfcStoreyRecord* second = Storey(tree, L"Level 1", true, 42);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_EQ(pw::ToUtf8(first->workFilePath), Path("house_Level 1_1.plx"));
  EXPECT_EQ(pw::ToUtf8(second->workFilePath), Path("house_Level 1_2.plx"));
  EXPECT_STREQ(hsaVNWStringList_getFirst(second->storeyName), L"Level 1");
  // Lookups by the same name and instance number return the existing records, so the count stays
  // at 2.
  EXPECT_EQ(Storey(tree, L"Level 1", true, 41), first);
  EXPECT_EQ(Storey(tree, L"Level 1", true, 42), second);
  EXPECT_EQ(hsaAvlTree_getCount(*tree.get()), 2);
  // Into a design without floors, each gets a floor of its own.
  VNIfcStoreyTree_makeFloor(first, 0);
  VNIfcStoreyTree_makeFloor(second, 3000);
  EXPECT_NE(first->floorId, 0u);
  EXPECT_NE(second->floorId, 0u);
  EXPECT_NE(first->floorId, second->floorId);
  ASSERT_EQ(VNIfcStoreyTree_closeWorkFiles(tree.get()), HSA_SUCCESS);
  ASSERT_EQ(VNIfcStoreyTree_attachWorkFiles(tree.get()), HSA_SUCCESS);
  EXPECT_EQ(Attachments(), (std::vector<std::string>{Path("house_Level 1_1.plx"), Path("house_Level 1_2.plx")}));
}

TEST_F(StoreyWorkFiles, WithoutAFileTheRecordKeepsTheNamesAndNothingIsAttached) {
  Tree tree(VNIfcStoreyTree_create());
  // With makeFile false a record is still made, but it holds names only: no file, state 0 and a
  // null model.
  VNIfcStoreyRecord* r = Storey(tree, L"Level 1", false);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->state, 0);
  EXPECT_EQ(r->model, nullptr);
  EXPECT_EQ(VNIfcStoreyTree_modelOf(r), hsaModelRef_getActive());
  EXPECT_STREQ(hsaVNWStringList_getFirst(r->storeyName), L"Level 1");
  // Closing and attaching succeed with nothing to do. The scratch folder check shows that no .plx
  // file was created.
  EXPECT_EQ(VNIfcStoreyTree_closeWorkFiles(tree.get()), HSA_SUCCESS);
  EXPECT_EQ(VNIfcStoreyTree_attachWorkFiles(tree.get()), HSA_SUCCESS);
  EXPECT_TRUE(Attachments().empty());
  for (const auto& entry : otest::fs::directory_iterator(Scratch()))
    EXPECT_NE(entry.path().extension(), ".plx") << entry.path();
}

TEST_F(StoreyWorkFiles, NoStoreyNameGivesNoRecord) {
  Tree tree(VNIfcStoreyTree_create());
  Names building(List(L"B"));
  // A null storey name gives no record at all. modelOf(nullptr) still answers with the active
  // model.
  EXPECT_EQ(VNIfcImporter_getStoreyFile(tree.get(), nullptr, building, true), nullptr);
  EXPECT_EQ(VNIfcStoreyTree_modelOf(nullptr), hsaModelRef_getActive());
}

// ---- frames ----

class SharedFrames : public otest::PluginFixture {};

// "IfcShared#" is ten characters long, and the key is read from the rest of the name. Trailing
// letters, a leading space, a value too large for int32_t, a missing number or a missing name all
// give 0. A sign is accepted, as in -4.
TEST_F(SharedFrames, KeysComeFromTheNameAfterItsTenthCharacter) {
  struct Case {
    const char* name;  // null: the frame has none
    int32_t key;
  };
  const Case cases[] = {
      {"IfcShared#12", 12}, {"IfcShared#-4", -4},         {"IfcShared#", 0}, {"IfcShared", 0}, {"IfcShared#12a", 0},
      {"IfcShared# 12", 0}, {"IfcShared#99999999999", 0}, {nullptr, 0},
  };
  // One door frame element is built per case, with id and position both set to its index from 1.
  // The "name" field is omitted when the case's name is null.
  std::string elements = "[";
  int id = 1;
  for (const Case& c : cases) {
    elements += std::string(id > 1 ? "," : "") + R"({"id": )" + std::to_string(id) + R"(, "pos": )" +
                std::to_string(id) + R"(, "type": 2, "label": {"kind": "frame", "family": "Door", "part": "D"},
         "frame": {"frameType": 52)" +
                (c.name ? std::string(R"(, "name": ")") + c.name + "\"" : "") + "}}";
    ++id;
  }
  LoadDesign("{}", "", elements + "]");
  // Positions are read back in the order they were built, so each read lines up with its case.
  uint32_t position = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "no name");
    Chain element(Read(position++));
    hsa::Owned<hsaVNFrameList_free> frames;
    ASSERT_EQ(hsaVNFrameList_constructFromElmdscr(frames.Out(), element), HSA_SUCCESS);
    EXPECT_EQ(VNIfcFrameTree_keyOfFrame(hsaVNFrameList_getFrame(frames, 0)), c.key);
  }
}

TEST_F(SharedFrames, RecordsHoldACopyAndDuplicatesAreRefused) {
  LoadDesign("{}", "", R"([{"id": 1, "pos": 1, "type": 2, "label": {"kind": "frame", "family": "Door", "part": "D"},
      "frame": {"frameType": 52, "name": "IfcShared#3", "width": 900}}])");
  Chain element(Read(1));
  hsa::Owned<hsaVNFrameList_free> frames;
  ASSERT_EQ(hsaVNFrameList_constructFromElmdscr(frames.Out(), element), HSA_SUCCESS);
  vnframe* frame = hsaVNFrameList_getFrame(frames, 0);
  Transform moved = Transform::Identity();
  // The placement is the identity with a translation of 500 in the first row of the fourth column.
  moved.form3d[0][3] = 500;
  hsa::Owned<VNIfcFrameTree_free> tree(VNIfcFrameTree_create());
  VNIfcSharedFrameRecord* record = VNIfcFrameTree_newRecord(frame, &moved);
  ASSERT_NE(record, nullptr);
  // A successful insert takes the record and sets the caller's pointer to null.
  EXPECT_EQ(VNIfcFrameTree_insert(tree.get(), &record), HSA_SUCCESS);
  EXPECT_EQ(record, nullptr);
  // The frames list is freed before the lookup, so the width read back below must come from the
  // record's own copy.
  frames.Reset();  // the record holds its own copy

  // The record is found by key 3, read from the frame name "IfcShared#3".
  VNIfcSharedFrameRecord* found = VNIfcFrameTree_find(tree.get(), 3);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->placement, moved);
  double width = 0;
  EXPECT_EQ(hsaVNFrame_getSize(hsaVNFrameList_getFrame(found->frame, 0), &width, nullptr, nullptr), HSA_SUCCESS);
  EXPECT_EQ(width, 900);

  VNIfcSharedFrameRecord* again = VNIfcFrameTree_newRecord(hsaVNFrameList_getFrame(found->frame, 0), nullptr);
  // A second record for key 3 is refused with HSA_ERROR. The pointer is still set to null, so the
  // caller never frees the refused record.
  EXPECT_EQ(VNIfcFrameTree_insert(tree.get(), &again), HSA_ERROR);
  EXPECT_EQ(again, nullptr);
  // A lookup by key 0 finds nothing, and the tree keeps its single record.
  EXPECT_EQ(VNIfcFrameTree_find(tree.get(), 0), nullptr);
  EXPECT_EQ(hsaAvlTree_getCount(*tree.get()), 1);
}

// ---- shared cells ----

class SharedCells : public otest::PluginFixture {
 protected:
  // Every test gets a new element tree in the zero-initialised settings; TearDown frees it through
  // its address.
  void SetUp() override {
    PluginFixture::SetUp();
    LoadDesign();
    settings.elementTree = VNIfcElementTree_create();
  }
  void TearDown() override {
    VNIfcElementTree_free(&settings.elementTree);
    PluginFixture::TearDown();
  }
  // A cell named `name` at `origin` holding one line.
  static KCElementDescr* Cell(const wchar_t* name, double originX) {
    const DPoint3d points[2] = {{originX, 0, 0}, {originX + 100, 0, 0}};
    KCElementDescr* line = nullptr;
    hsaElmdscr_createFromVertices(&line, points, 2, false, nullptr);
    KCElementDescr* cell = nullptr;
    const DPoint3d origin{originX, 0, 0};
    hsaCell_create(&cell, name, line, &origin);
    return cell;
  }
  VNIfcImportSettings settings{};
};

TEST_F(SharedCells, TwoProductsOfOneKeyShareOneDefinition) {
  // The record for key 42 is made from the first product, and that record supplies the shared
  // definition for both products.
  Chain first(Cell(L"#IFC#42", 0));
  VNIfcSharedElementRecord* record = VNIfcElementTree_newRecord(42, first, nullptr);
  ASSERT_EQ(VNIfcElementTree_insert(settings.elementTree, &record), HSA_SUCCESS);
  Chain second(Cell(L"#IFC#42", 1000));
  PlxModelRef* model = hsaModelRef_getActive();
  // Each descriptor is passed by address, and on success it is turned into a shared cell instance
  // in place.
  ASSERT_EQ(VNIfcImporter_makeSharedCell(&settings, first.Address(), model, nullptr), HSA_SUCCESS);
  ASSERT_EQ(VNIfcImporter_makeSharedCell(&settings, second.Address(), model, nullptr), HSA_SUCCESS);
  for (KCElementDescr* instance : {first.get(), second.get()}) {
    EXPECT_EQ(instance->el.type, HSA_SHARED_CELL_ELM);
    WString name;
    EXPECT_EQ(hsaVNSharedCell_getNameWString(instance, &name), HSA_SUCCESS);
    EXPECT_EQ(name, L"#IFC#42");
  }
  // One definition named "#IFC#42" now exists in the model.
  EXPECT_NE(hsaSharedCell_findDefinition(model, L"#IFC#42"), 0u);
  // Expanded, each instance draws its line where the product had it.
  for (auto [instance, x] : {std::pair{first.get(), 0.0}, std::pair{second.get(), 1000.0}}) {
    // The instances are expanded back into normal cells, and their ranges show each line kept its
    // own origin: 0 to 100 for the first, 1000 to 1100 for the second.
    ASSERT_EQ(hsaVNElmdscr_sharedCellToNormalCell(instance), HSA_SUCCESS);
    DPoint3d low, high;
    ASSERT_EQ(hsaElmdscr_computeRange(&low, &high, instance), HSA_SUCCESS);
    EXPECT_DOUBLE_EQ(low.x, x);
    EXPECT_DOUBLE_EQ(high.x, x + 100);
  }
}

TEST_F(SharedCells, AnInstanceLiesOnTheLevelOfTheProductSoIsVisibleForExport) {
  PlxModelRef* model = hsaModelRef_getActive();
  uint32_t level = 0;
  ASSERT_EQ(hsaLevel_create(model, L"I-FURN", &level), HSA_SUCCESS);
  Chain cell(Cell(L"#IFC#5", 0));
  // The cell is placed on a new level. The test then checks that the instance keeps that level and
  // stays visible for export.
  cell->el.level = level;
  VNIfcSharedElementRecord* record = VNIfcElementTree_newRecord(5, cell, nullptr);
  ASSERT_EQ(VNIfcElementTree_insert(settings.elementTree, &record), HSA_SUCCESS);
  ASSERT_EQ(VNIfcImporter_makeSharedCell(&settings, cell.Address(), model, nullptr), HSA_SUCCESS);
  ASSERT_EQ(cell->el.type, HSA_SHARED_CELL_ELM);
  EXPECT_EQ(cell->el.level, level);
  EXPECT_TRUE(vnhelper_isVisibleForExport(cell.get()));
}

TEST_F(SharedCells, OtherElementsAreLeftAsTheyAre) {
  Chain known(Cell(L"#IFC#7", 0));
  VNIfcSharedElementRecord* record = VNIfcElementTree_newRecord(7, known, nullptr);
  ASSERT_EQ(VNIfcElementTree_insert(settings.elementTree, &record), HSA_SUCCESS);
  // Each name is refused: one without the "#IFC#" prefix, one with an unknown key 8, one with
  // trailing text after 7, and one with an empty key. Each cell keeps the same descriptor and
  // stays a normal cell header.
  for (const wchar_t* name : {L"IFCSRF", L"#IFC#8", L"#IFC#7x", L"#IFC#"}) {
    SCOPED_TRACE(pw::ToUtf8(name));
    Chain cell(Cell(name, 0));
    KCElementDescr* before = cell.get();
    EXPECT_EQ(VNIfcImporter_makeSharedCell(&settings, cell.Address(), hsaModelRef_getActive(), nullptr), HSA_ERROR);
    EXPECT_EQ(cell.get(), before);
    EXPECT_EQ(cell->el.type, HSA_CELL_HEADER_ELM);
  }
  const DPoint3d points[2] = {{0, 0, 0}, {1, 0, 0}};
  Chain line;
  ASSERT_EQ(hsaElmdscr_createFromVertices(line.Out(), points, 2, false, nullptr), HSA_SUCCESS);
  // A plain line is refused as well. Since no call succeeded, no definition for key 7 was ever
  // made.
  EXPECT_EQ(VNIfcImporter_makeSharedCell(&settings, line.Address(), hsaModelRef_getActive(), nullptr), HSA_ERROR);
  EXPECT_EQ(hsaSharedCell_findDefinition(hsaModelRef_getActive(), L"#IFC#7"), 0u);
}

TEST_F(SharedCells, ElementRecordsKeepACopyAndRefuseKeyZeroLookups) {
  Chain cell(Cell(L"c", 0));
  // A negative key is accepted.
  VNIfcSharedElementRecord* record = VNIfcElementTree_newRecord(-5, cell, nullptr);
  ASSERT_EQ(VNIfcElementTree_insert(settings.elementTree, &record), HSA_SUCCESS);
  // The source cell is freed, yet the found record still holds a cell header, so the record kept
  // its own copy.
  cell.Reset();
  VNIfcSharedElementRecord* found = VNIfcElementTree_find(settings.elementTree, -5);
  ASSERT_NE(found, nullptr);
  ASSERT_NE(found->elements, nullptr);
  EXPECT_EQ(found->elements->el.type, HSA_CELL_HEADER_ELM);
  // A null placement is stored as the identity.
  EXPECT_TRUE(found->placement.IsIdentity());
  VNIfcSharedElementRecord* zero = VNIfcElementTree_newRecord(0, nullptr, nullptr);
  // A record with key 0 can be inserted, but a lookup by key 0 never returns it.
  EXPECT_EQ(VNIfcElementTree_insert(settings.elementTree, &zero), HSA_SUCCESS);
  EXPECT_EQ(VNIfcElementTree_find(settings.elementTree, 0), nullptr);
}

}  // namespace
