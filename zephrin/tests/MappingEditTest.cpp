/*
 * Tests editing of mapping tables through CMapping. The tables come from locations in folder
 * order, each folder's override file and then the base table, and a bit mask gives one bit per
 * location, bit 0 for locations[0]. StartEdit loads them, SetIfcClassAndType and
 * SetPropertyMapping change the first location holding the mapping and mark it dirty, and SaveEdit
 * folds earlier locations into the chosen target and writes it; a save or FinishEdit ends the
 * edit. Calls made outside an edit change nothing. Saved files are read back from disk, and a
 * managed-workspace fixture adds a document store for check-out and check-in.
 */
#include <zephrin/Mapping.h>
#include <zephrin/MappedPropertySets.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <hsa/core/cfg.h>
#include <hsa/docstore/docstore.h>
#include <hsa/port/files.h>

#include "../src/State.h"
#include "MappingFixture.h"

using Corvane::IFC::CMapping;
using Corvane::IFC::CMapTables;
namespace State = Corvane::IFC::State;

namespace {

// Every test here edits IFC4, whose override files carry the Velmora suffix.
constexpr CMapping::Scheme IFC4 = CMapping::SchemeIfc4;

class MappingEditTest : public ztest::MappingTest {
 protected:
  // Folder a: overrides; folder b: overrides and the base table.
  void TwoFolders() {
    // The locations are then a's override file, b's override file and b's base table, in that
    // order: Wall is in both override files with different classes and rows, Beam only in b's
    // overrides, Slab only in the base table.
    Write("a/IFC_Mapping_overrides.Velmora.set",
          "TYPE Wall -> IfcWall\n"
          "  PROPERTY_SET Pset_WallCommon\n"
          "    Reference = Wall/@ref\n");
    Write("b/IFC_Mapping_overrides.Velmora.set",
          "TYPE Wall -> IfcWallStandardCase\n"
          "  PROPERTY_SET Pset_WallCommon\n"
          "    Reference = Wall/@other\n"
          "TYPE Beam -> IfcBeam\n");
    Write("b/IFC_Mapping.set", "TYPE Slab -> IfcSlab\n  PROPERTY_SET Pset_SlabCommon\n    Status = Slab/@s\n");
    UseFolders({"a", "b"});
  }
  // Path of a folder's IFC4 override file, the file each save writes.
  std::wstring Overrides(const std::string& folder) const {
    return (m_root.Path() / folder / "IFC_Mapping_overrides.Velmora.set").wstring();
  }
  // Raw bytes, for byte-exact before and after checks; a missing file reads as empty.
  static std::string Text(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The file read back as a location.
  std::unique_ptr<CMapTables::CLocation> Reread(const std::wstring& path) {
    std::wstring text;
    EXPECT_TRUE(pw::ReadTextFile(path, &text));
    return Read(text);
  }
  // Texts shown at priorities 10 and 11.
  std::vector<std::string> Problems() const {
    std::vector<std::string> out;
    for (const auto& m : m_messages.shown)
      if (static_cast<int>(m.priority) == 10 || static_cast<int>(m.priority) == 11) out.push_back(ztest::U8(m.text));
    return out;
  }
  static std::wstring ClassOf(CMapTables::CLocation& location, const wchar_t* type) {
    CMapTables::CEntry* entry = nullptr;
    CMapTables::FindEntry(location, type, nullptr, entry);
    return entry ? entry->classText.GetString() : L"<none>";
  }
  // Expressions of a property's row, in order.
  static std::wstring Row(CMapTables::CLocation& location, const wchar_t* type, const wchar_t* set,
                          const wchar_t* property) {
    CMapTables::CEntry* entry = nullptr;
    CMapTables::FindEntry(location, type, nullptr, entry);
    std::wstring out;
    if (!entry || !entry->sets.count(set) || !entry->sets[set].rows.count(property)) return out;
    for (const auto& mapping : entry->sets[set].rows[property]) out += std::wstring(mapping.Expression()) + L";";
    return out;
  }
};

TEST_F(MappingEditTest, CallsOutsideAnEditAnswerNothing) {
  TwoFolders();
  const std::string before = Text(Overrides("b"));
  // Before StartEdit, setting, the dirty mask and saving all answer nothing.
  EXPECT_FALSE(CMapping::SetIfcClassAndType(IFC4, L"Wall", nullptr, L"IfcColumn", &m_messages));
  EXPECT_EQ(CMapping::GetDirtyLocations(IFC4, &m_messages), 0u);
  EXPECT_FALSE(CMapping::SaveEdit(IFC4, 2, false, &m_messages));
  // An index no location has: false, and nothing is written.
  EXPECT_EQ(CMapping::StartEdit(IFC4, &m_messages), 0b011u);
  EXPECT_TRUE(CMapping::SetIfcClassAndType(IFC4, L"Wall", nullptr, L"IfcColumn", &m_messages));
  EXPECT_FALSE(CMapping::SaveEdit(IFC4, 3, false, &m_messages));
  // b's file is byte for byte unchanged.
  EXPECT_EQ(Text(Overrides("b")), before);
  CMapping::FinishEdit(IFC4, &m_messages);
  // FinishEdit drops the edit, so the mask is 0 again.
  EXPECT_EQ(CMapping::GetDirtyLocations(IFC4, &m_messages), 0u);
  EXPECT_EQ(Problems(), std::vector<std::string>{});
}

TEST_F(MappingEditTest, SetAndClearChangeTheFirstLocationThatHoldsTheMapping) {
  TwoFolders();
  CMapping::StartEdit(IFC4, &m_messages);
  EXPECT_EQ(CMapping::GetDirtyLocations(IFC4, &m_messages), 0u);
  auto& locations = CMapTables::Instance().GetTable(IFC4).locations;

  // Clearing the class of Beam reaches the second location; Wall's first.
  EXPECT_TRUE(CMapping::SetIfcClassAndType(IFC4, L"Beam", nullptr, L"", &m_messages));
  // Beam exists only in locations[1], so that location alone becomes dirty.
  EXPECT_EQ(ClassOf(*locations[1], L"Beam"), L"");
  EXPECT_EQ(CMapping::GetDirtyLocations(IFC4, &m_messages), 0b010u);
  // A null class text is answered with false.
  EXPECT_FALSE(CMapping::SetIfcClassAndType(IFC4, L"Beam", nullptr, nullptr, &m_messages));

  // A new value replaces the row in the first location only.
  EXPECT_TRUE(CMapping::SetPropertyMapping(IFC4, L"Wall", nullptr, L"Pset_WallCommon", L"Reference", L"Wall/@new",
                                           &m_messages));
  // The second value replaces the first rather than adding a row, and b's row stays.
  EXPECT_TRUE(CMapping::SetPropertyMapping(IFC4, L"Wall", nullptr, L"Pset_WallCommon", L"Reference", L"Wall/@last",
                                           &m_messages));
  EXPECT_EQ(Row(*locations[0], L"Wall", L"Pset_WallCommon", L"Reference"), L"Wall/@last;");
  EXPECT_EQ(Row(*locations[1], L"Wall", L"Pset_WallCommon", L"Reference"), L"Wall/@other;");
  // Both override locations are now dirty.
  EXPECT_EQ(CMapping::GetDirtyLocations(IFC4, &m_messages), 0b011u);

  // An empty value removes the row of the first location that has one: here the base table's.
  EXPECT_TRUE(CMapping::SetPropertyMapping(IFC4, L"Slab", nullptr, L"Pset_SlabCommon", L"Status", L"", &m_messages));
  EXPECT_EQ(Row(*locations[2], L"Slab", L"Pset_SlabCommon", L"Status"), L"");
  // A null value is answered with false.
  EXPECT_FALSE(
      CMapping::SetPropertyMapping(IFC4, L"Slab", nullptr, L"Pset_SlabCommon", L"Status", nullptr, &m_messages));
  // All three bits: the base table is dirty too.
  EXPECT_EQ(CMapping::GetDirtyLocations(IFC4, &m_messages), 0b111u);
  CMapping::FinishEdit(IFC4, &m_messages);
}

// An edit holding a text that a saved file would not give back is refused at
// the call; every edit accepted reads back the same after save and reload.
TEST_F(MappingEditTest, TextsThatWouldNotReadBackAreRefusedAtTheCall) {
  // One edit per row; refused holds the text quoted in the refusal message, and null marks an edit
  // that must be accepted.
  struct Case {
    const char* name;
    const wchar_t* type;
    const wchar_t* item;
    const wchar_t* classText;  // a class edit; otherwise a property edit
    const wchar_t* set;
    const wchar_t* property;
    const wchar_t* value;
    const char* refused;  // the text named by the refusal; null: accepted
  } cases[] = {
      {"line break injecting a TYPE", L"Wall", nullptr, nullptr, L"Pset_WallCommon", L"Reference",
       L"x\nTYPE Injected -> IfcBeam", "value \"x\\nTYPE Injected -> IfcBeam\""},
      {"ITEM inside a TYPE name", L"MyITEMType", nullptr, L"IfcWall", nullptr, nullptr, nullptr,
       "TYPE name \"MyITEMType\""},
      {"EXPORT_AS in an ITEM name", L"Wall", L"A EXPORT_AS B", L"IfcWall", nullptr, nullptr, nullptr,
       "ITEM name \"A EXPORT_AS B\""},
      {"empty ITEM name", L"Wall", L"", L"IfcWall", nullptr, nullptr, nullptr, "ITEM name \"\""},
      {"null TYPE", nullptr, nullptr, L"IfcWall", nullptr, nullptr, nullptr, "TYPE name \"\""},
      {"blank and word after a class", L"Wall", nullptr, L"IfcWall x", nullptr, nullptr, nullptr,
       "class text \"IfcWall x\""},
      {"colon in a class", L"Wall", nullptr, L"IfcWall:x", nullptr, nullptr, nullptr, "class text \"IfcWall:x\""},
      {"tab in a property name", L"Wall", nullptr, nullptr, L"P", L"a\tb", L"x", "property name \"a\\tb\""},
      {"quote in a property name", L"Wall", nullptr, nullptr, L"P", L"a\"b", L"x", "property name \"a\"b\""},
      {"empty set name", L"Wall", nullptr, nullptr, L"", L"P", L"x", "property set name \"\""},
      {"value read as EVALUATE", L"Wall", nullptr, nullptr, L"P", L"A", L"evaluate(1)", "value \"evaluate(1)\""},
      {"value with blanks around", L"Wall", nullptr, nullptr, L"P", L"A", L" x ", "value \" x \""},
      {"value read as a comment", L"Wall", nullptr, nullptr, L"P", L"A", L"// x", "value \"// x\""},
      {"value read as a lock", L"Wall", nullptr, nullptr, L"P", L"A", L"Ifc_Lock_NotMapped",
       "value \"Ifc_Lock_NotMapped\""},
      {"lower-case item in a TYPE name", L"Myitem", nullptr, L"IfcWall", nullptr, nullptr, nullptr, nullptr},
      {"ITEM inside an ITEM name", L"Wall", L"MyITEM", L"IfcWall.IfcWallType.STANDARD", nullptr, nullptr, nullptr,
       nullptr},
      {"keyword as property name", L"Wall", nullptr, nullptr, L"^Pset_X", L"Type", L"a // b", nullptr},
      {"attribute and text outside ASCII", L"Wand", nullptr, nullptr, L"*", L"L\u00E4nge", L"\u00C4 = 1", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case rewrites the files and starts a new edit, and the Refresh at the end drops the
    // tables so the next case starts from disk.
    TwoFolders();
    CMapping::StartEdit(IFC4, &m_messages);
    // Clears what StartEdit showed, so only the edit's own refusal is compared.
    m_messages.shown.clear();
    const bool done = c.classText
                          ? CMapping::SetIfcClassAndType(IFC4, c.type, c.item, c.classText, &m_messages)
                          : CMapping::SetPropertyMapping(IFC4, c.type, c.item, c.set, c.property, c.value, &m_messages);
    EXPECT_EQ(done, !c.refused);
    if (c.refused) {
      // A refusal shows exactly one message and leaves every location clean.
      EXPECT_EQ(Problems(), std::vector<std::string>{"The mapping is not changed: its " + std::string(c.refused) +
                                                     " would not read back the same from a saved mapping table"});
      EXPECT_EQ(CMapping::GetDirtyLocations(IFC4, &m_messages), 0u);
    }
    // Saves into folder a (index 1) whether or not the edit was taken, then rereads that file; no
    // case may have slipped in an Injected type.
    ASSERT_TRUE(CMapping::SaveEdit(IFC4, 1, false, &m_messages));
    auto saved = Reread(Overrides("a"));
    EXPECT_EQ(saved->types.count(L"Injected"), 0u);
    CMapTables::CEntry* entry = nullptr;
    if (!c.refused) {
      CMapTables::FindEntry(*saved, c.type, c.item, entry);
      ASSERT_NE(entry, nullptr);
      // An accepted text must come back unchanged: the keyword checks are case-sensitive ("Myitem"
      // passes), " // " inside a value is kept, and text outside ASCII survives.
      if (c.classText) {
        EXPECT_EQ(entry->classText, c.classText);
      } else {
        ASSERT_EQ(entry->sets.count(c.set), 1u);
        ASSERT_EQ(entry->sets[c.set].rows.count(c.property), 1u);
        EXPECT_STREQ(entry->sets[c.set].rows[c.property].front().Expression(), c.value);
      }
    }
    CMapping::Refresh();
  }
}

// Points the private temporary folder into this test's own scratch folder, so tests that run at the same
// time in other processes neither add to nor take from what this test counts.
class ScopedTempDir {
 public:
  // Keeps the current TMPDIR, if any, creates the folder and points TMPDIR at it.
  explicit ScopedTempDir(const std::filesystem::path& dir) {
    if (const char* old = std::getenv("TMPDIR")) m_old = old;
    std::filesystem::create_directories(dir);
    setenv("TMPDIR", dir.c_str(), 1);
  }
  // Puts the old value back, or removes TMPDIR when there was none, so later tests see the
  // environment as before.
  ~ScopedTempDir() {
    if (m_old)
      setenv("TMPDIR", m_old->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  // Not copyable, so the environment is restored exactly once.
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

 private:
  // Empty when TMPDIR was unset at construction.
  std::optional<std::string> m_old;
};

// Merge files left in the private temporary folder.
int MergeFilesLeft() {
  std::wstring folder;
  // -1 when the temporary folder cannot be found, which fails both count checks.
  if (!pw::PrivateTempFolder(&folder)) return -1;
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(pw::NativePath(folder)))
    count += entry.path().filename().string().rfind("KEM.IFC.MapTabe", 0) == 0;
  return count;
}

TEST_F(MappingEditTest, SaveFoldsEarlierLocationsIntoTheTarget) {
  // The private temporary folder now lies in the scratch folder, so the count starts at 0 and sees
  // only this test's merge files.
  const ScopedTempDir tmp(m_root.Path() / "tmp");
  ASSERT_EQ(MergeFilesLeft(), 0);
  struct Case {
    bool emptyEarlier;
  };
  // Once keeping and once emptying folder a's file after the fold.
  for (const Case c : {Case{false}, Case{true}}) {
    SCOPED_TRACE(c.emptyEarlier);
    TwoFolders();
    const std::string earlierBefore = Text(Overrides("a"));
    CMapping::StartEdit(IFC4, &m_messages);
    ASSERT_TRUE(CMapping::SetIfcClassAndType(IFC4, L"Door", nullptr, L"IfcDoor", &m_messages));
    ASSERT_TRUE(CMapping::SetPropertyMapping(IFC4, L"Door", nullptr, L"Pset_DoorCommon", L"FireRating", L"Door/@fr",
                                             &m_messages));
    // Target index 2 is folder b; the earlier location, a, is folded into it.
    EXPECT_TRUE(CMapping::SaveEdit(IFC4, 2, c.emptyEarlier, &m_messages));
    // The tables are dropped: nothing is dirty until the next StartEdit.
    EXPECT_EQ(CMapping::GetDirtyLocations(IFC4, &m_messages), 0u);
    EXPECT_EQ(Problems(), std::vector<std::string>{});

    auto target = Reread(Overrides("b"));
    EXPECT_EQ(ClassOf(*target, L"Wall"), L"IfcWall");  // the earlier class text wins
    EXPECT_EQ(ClassOf(*target, L"Beam"), L"IfcBeam");
    EXPECT_EQ(ClassOf(*target, L"Door"), L"IfcDoor");
    // Rows are joined, b's own before a's.
    EXPECT_EQ(Row(*target, L"Wall", L"Pset_WallCommon", L"Reference"), L"Wall/@other;Wall/@ref;");
    EXPECT_EQ(Row(*target, L"Door", L"Pset_DoorCommon", L"FireRating"), L"Door/@fr;");

    auto earlier = Reread(Overrides("a"));
    // Emptied: a's file holds no types; kept: it is byte for byte as before.
    if (c.emptyEarlier)
      EXPECT_TRUE(earlier->types.empty());
    else
      EXPECT_EQ(Text(Overrides("a")), earlierBefore);
    // The base table file is not removed.
    EXPECT_TRUE(std::filesystem::exists(m_root.Path() / "b" / "IFC_Mapping.set"));
    m_messages.shown.clear();
    // Drops the loaded tables so the next pass rereads the rewritten files.
    CMapping::Refresh();
  }
  // No merge file is left behind after the saves.
  EXPECT_EQ(MergeFilesLeft(), 0);
}

// The base table is saved into the overrides file of the last folder, and a
// folder may be listed twice: an earlier location whose file is the target's
// own is never emptied, so the target file keeps the merged mappings.
TEST_F(MappingEditTest, EmptyingNeverEmptiesTheTargetsOwnFile) {
  struct Case {
    const char* name;
    std::vector<std::string> folders;
    // Index 15 targets the base table of the last folder; index 2 in the second case is "b/.",
    // whose file is b's own, as is the earlier "b".
    short index;
  } cases[] = {
      {"base table of the last folder", {"a", "b"}, 15},
      {"a folder listed twice", {"b", "b/.", "a"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoFolders();
    // Replaces the folder list set by TwoFolders.
    UseFolders(c.folders);
    CMapping::StartEdit(IFC4, &m_messages);
    ASSERT_TRUE(CMapping::SetIfcClassAndType(IFC4, L"Door", nullptr, L"IfcDoor", &m_messages));
    EXPECT_TRUE(CMapping::SaveEdit(IFC4, c.index, true, &m_messages));
    EXPECT_EQ(Problems(), std::vector<std::string>{});
    auto target = Reread(Overrides("b"));
    EXPECT_EQ(ClassOf(*target, L"Door"), L"IfcDoor");
    EXPECT_EQ(ClassOf(*target, L"Beam"), L"IfcBeam");
    EXPECT_NE(Row(*target, L"Wall", L"Pset_WallCommon", L"Reference").find(L"Wall/@other;"), std::wstring::npos);
    // With the base table as target, folder a's file is emptied and b's override file also gets
    // Slab from the base table.
    if (c.index == 15) {
      EXPECT_EQ(ClassOf(*target, L"Slab"), L"IfcSlab");  // the base table's own
      EXPECT_TRUE(Reread(Overrides("a"))->types.empty());
    }
    m_messages.shown.clear();
    CMapping::Refresh();
  }
}

TEST_F(MappingEditTest, FailedTargetSaveKeepsTheEarlierLocation) {
  TwoFolders();
  // A folder in place of the target file: it cannot be replaced by a file.
  std::filesystem::remove(Overrides("b"));
  std::filesystem::create_directory(Overrides("b"));
  const std::string earlierBefore = Text(Overrides("a"));
  CMapping::StartEdit(IFC4, &m_messages);
  // The failed write makes SaveEdit return false, a's file is not emptied though emptying was
  // asked, and one failure message names the target.
  EXPECT_FALSE(CMapping::SaveEdit(IFC4, 2, true, &m_messages));
  EXPECT_EQ(Text(Overrides("a")), earlierBefore);
  EXPECT_EQ(Problems(), std::vector<std::string>{"Failed to write to file " + ztest::U8(Overrides("b"))});
}

TEST_F(MappingEditTest, SavingAPlainFileWritesTheSchemeFileBesideIt) {
  // A plain override file only, with no scheme suffix.
  const std::wstring plain = Write("a/IFC_Mapping_overrides.set", "TYPE Wall -> IfcWall\n");
  UseFolders({"a"});
  const std::string before = Text(plain);
  // One location: folder a.
  EXPECT_EQ(CMapping::StartEdit(IFC4, &m_messages), 0b1u);
  EXPECT_TRUE(CMapping::SaveEdit(IFC4, 1, false, &m_messages));
  // The plain file stays as it was; the save writes the IFC4 file beside it.
  EXPECT_EQ(Text(plain), before);
  EXPECT_EQ(ClassOf(*Reread(Overrides("a")), L"Wall"), L"IfcWall");
}

TEST_F(MappingEditTest, UsedLocationsAreFoldersWithEntries) {
  // Folder a's file holds only a comment line, and c holds only a base table.
  Write("a/IFC_Mapping_overrides.set", "// nothing\n");
  Write("b/IFC_Mapping_overrides.Velmora.set", "TYPE Wall -> IfcWall\n");
  Write("c/IFC_Mapping.set", "TYPE Slab -> IfcSlab\n");
  UseFolders({"a", "b", "c"});
  // Only b counts: an override file without entries does not, nor does a base table on its own;
  // nothing counts for IFC2x3.
  EXPECT_EQ(CMapping::GetUsedLocations(IFC4, &m_messages), 0b010u);
  EXPECT_EQ(CMapping::GetUsedLocations(CMapping::SchemeIfc2x3, &m_messages), 0u);
}

// A managed workspace over a store whose working directory is the scratch folder.
class ManagedMappingEditTest : public MappingEditTest {
 protected:
  // Turns the managed workspace on through both the configuration variable and the state flag.
  void SetUp() override {
    MappingEditTest::SetUp();
    hsaSystem_defineCfgVar(L"DV_MANAGEDWORKSPACEENABLED", L"1");
    State::SetManagedWorkspaceForTests(true);
  }
  // Empties the store, then undoes SetUp in reverse order.
  void TearDown() override {
    hsa::docstore::TheStore().Clear();
    State::SetManagedWorkspaceForTests(false);
    hsaSystem_undefineCfgVar(L"DV_MANAGEDWORKSPACEENABLED");
    MappingEditTest::TearDown();
  }
  // Loads the given documents into the store with the scratch root as working directory, so their
  // paths are relative to it.
  void Store(const std::string& documents) {
    std::string error;
    ASSERT_TRUE(hsa::docstore::TheStore().LoadJson(
        R"({"workingDirectory": ")" + m_root.Path().string() + R"(", "documents": [)" + documents + "]}", m_root.W(),
        &error))
        << error;
  }
  // Empty optional when the store has no document at that path.
  static std::optional<hsa::docstore::Document> Doc(const char* path) {
    return hsa::docstore::TheStore().Find(pw::FromUtf8(path));
  }
};

TEST_F(ManagedMappingEditTest, RefusedCheckOutWritesNothing) {
  TwoFolders();
  // b's file is checked out by someone else; a's is in the store.
  Store(R"({"path": "b/IFC_Mapping_overrides.Velmora.set", "checkedOutByOther": true},
            {"path": "a/IFC_Mapping_overrides.Velmora.set"})");
  const std::string targetBefore = Text(Overrides("b"));
  const std::string earlierBefore = Text(Overrides("a"));
  CMapping::StartEdit(IFC4, &m_messages);
  ASSERT_TRUE(CMapping::SetIfcClassAndType(IFC4, L"Door", nullptr, L"IfcDoor", &m_messages));
  // The refused check-out stops the save before any file is written, and a's document is not left
  // checked out to this user.
  EXPECT_FALSE(CMapping::SaveEdit(IFC4, 2, true, &m_messages));
  EXPECT_EQ(Text(Overrides("b")), targetBefore);
  EXPECT_EQ(Text(Overrides("a")), earlierBefore);
  EXPECT_FALSE(Doc("a/IFC_Mapping_overrides.Velmora.set")->checkedOutToMe);
  EXPECT_EQ(Problems(),
            std::vector<std::string>{"Unable to update Docvault as file has been checked out by other users."});
}

TEST_F(ManagedMappingEditTest, SavedFilesAreCheckedInOrAdded) {
  TwoFolders();
  // b is in the store but not up to date; a is not in the store at all.
  Store(R"({"path": "b/IFC_Mapping_overrides.Velmora.set", "upToDate": false})");
  CMapping::StartEdit(IFC4, &m_messages);
  ASSERT_TRUE(CMapping::SetIfcClassAndType(IFC4, L"Door", nullptr, L"IfcDoor", &m_messages));
  // After the save, b's document is checked in again and a's file is added to the store.
  EXPECT_TRUE(CMapping::SaveEdit(IFC4, 2, true, &m_messages));
  EXPECT_EQ(Problems(), std::vector<std::string>{});
  const auto target = Doc("b/IFC_Mapping_overrides.Velmora.set");
  ASSERT_TRUE(target);
  EXPECT_FALSE(target->checkedOutToMe);
  const auto added = Doc("a/IFC_Mapping_overrides.Velmora.set");
  ASSERT_TRUE(added);
  EXPECT_TRUE(added->inStore);
  EXPECT_EQ(ClassOf(*Reread(Overrides("b")), L"Door"), L"IfcDoor");
}

}  // namespace
