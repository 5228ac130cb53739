/*
 * Checks the lookups that CMapping answers from mapping tables built out of setting files in the
 * fixture's scratch folders: the IFC class and level for a TYPE and ITEM, the splitting of class
 * texts, the tab-separated part-family file and when it is read again, the order of a traversal,
 * and the merged property-set views walked with the two iterators. Each test writes its files
 * first and then lists the folders through UseFolders. CMapping::Refresh and CMapTables::Changed
 * are called where a result built anew is needed. Problems() collects error and warning texts, to
 * prove that a case raised none or exactly the expected one.
 */
#include <zephrin/MappedPropertySets.h>
#include <zephrin/Mapping.h>
#include <zephrin/SetFilePath.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "MappingFixture.h"

using Corvane::IFC::CMappedPropertiesIterator;
using Corvane::IFC::CMappedPropertySetsIterator;
using Corvane::IFC::CMapping;
using Corvane::IFC::CMappingLevel;
using Corvane::IFC::CMapTables;

namespace {

class MappingQueriesTest : public ztest::MappingTest {
 protected:
  // Folder a: overrides (also an IFC4-specific one); folder b: overrides and the
  // base table; a's base table is never read.
  void TwoFolders() {
    // In folder a's overrides, Locked is exported as Ifc_Lock_NotMapped, PsetOnly has a property
    // set but no class, and the Plain item has no class text. The cases below show how each of
    // these either hides a later table's mapping or passes the lookup on to it.
    Write("a/IFC_Mapping_overrides.set",
          "TYPE Wall EXPORT_AS IfcWall.IfcWallType.STANDARD\n"
          "  ITEM Exterior -> IfcWall.IfcWallType.SOLIDWALL\n"
          "  ITEM Door* -> IfcDoor\n"
          "  ITEM Plain\n"
          "    PROPERTY_SET Pset_WallCommon\n"
          "      Reference = Plain/@ref\n"
          "TYPE Locked EXPORT_AS Ifc_Lock_NotMapped\n"
          "TYPE PsetOnly\n"
          "  PROPERTY_SET Pset_X\n"
          "    A = b\n"
          "TYPE Void -> Ifc_VOID\n");
    // The SchemeIfc4 cases read this scheme-specific file in place of a's plain overrides, so for
    // them the lock on Locked and the mapping of Void are absent.
    Write("a/IFC_Mapping_overrides.Velmora.set", "TYPE Wall -> IfcWall.IfcWallType.PARTITIONING\n");
    // Shows that a's base table is skipped: Space still maps to folder b's IfcSpace.
    Write("a/IFC_Mapping.set", "TYPE Space -> IfcSlab\n");
    Write("b/IFC_Mapping_overrides.set",
          "TYPE Slab -> IfcSlab.FLOOR\n"
          "TYPE Wall\n"
          "  ITEM Interior -> IfcWallStandardCase\n");
    // Folder b's base table is the last source searched. Its expected level of 31 equals 16 plus
    // 15, and 15 is the location index that the fourteen-folder test shows for the base table.
    Write("b/IFC_Mapping.set",
          "TYPE Locked -> IfcBeam\n"
          "TYPE PsetOnly -> IfcColumn\n"
          "TYPE Space -> IfcSpace\n"
          "TYPE WALLTYPE2 -> IfcWall\n"
          "TYPE Wall\n"
          "  ITEM Plain -> IfcCovering\n");
    UseFolders({"a", "b"});
  }
};

// The expected levels fit 16 plus the location index for a TYPE match and 32 plus it for an ITEM
// match, with a's overrides at location 1 and b's at 2. So Wall/Exterior found in a gives 33, and
// Slab found in b gives 18. A lookup that is locked or unmapped gives a null class and level 0.
TEST_F(MappingQueriesTest, ClassAndLevelFollowTheSearchOrder) {
  TwoFolders();
  struct Case {
    CMapping::Scheme scheme;
    const wchar_t* type;
    const wchar_t* item;
    const wchar_t* cls;  // null: not mapped
    CMappingLevel level;
  };
  // Type and item names match without regard to case, and ITEM names may be patterns: doorleaf
  // meets Door*, and wall and walltype2 meet their TYPE lines.
  const Case cases[] = {
      {CMapping::SchemeIfc2x3, L"Wall", L"Exterior", L"IfcWall.IfcWallType.SOLIDWALL", 33},
      {CMapping::SchemeIfc2x3, L"wall", nullptr, L"IfcWall.IfcWallType.STANDARD", 17},
      // The first folder's TYPE mapping beats the second folder's ITEM mapping.
      {CMapping::SchemeIfc2x3, L"Wall", L"Interior", L"IfcWall.IfcWallType.STANDARD", 17},
      // An ITEM without class text falls back to its TYPE in that table.
      {CMapping::SchemeIfc2x3, L"Wall", L"Plain", L"IfcWall.IfcWallType.STANDARD", 17},
      {CMapping::SchemeIfc2x3, L"Wall", L"doorleaf", L"IfcDoor", 33},
      {CMapping::SchemeIfc2x3, L"Locked", nullptr, nullptr, 0},
      {CMapping::SchemeIfc2x3, L"PsetOnly", nullptr, L"IfcColumn", 31},
      {CMapping::SchemeIfc2x3, L"Slab", L"any", L"IfcSlab.FLOOR", 18},
      {CMapping::SchemeIfc2x3, L"Space", nullptr, L"IfcSpace", 31},
      {CMapping::SchemeIfc2x3, L"walltype2", nullptr, L"IfcWall", 31},
      {CMapping::SchemeIfc2x3, L"Void", nullptr, L"Ifc_VOID", 17},
      {CMapping::SchemeIfc2x3, L"Unknown", nullptr, nullptr, 0},
      {CMapping::SchemeIfc2x3, nullptr, nullptr, nullptr, 0},
      // The scheme-specific overrides file replaces the plain one in its folder.
      {CMapping::SchemeIfc4, L"Wall", L"Exterior", L"IfcWall.IfcWallType.PARTITIONING", 17},
      {CMapping::SchemeIfc4, L"Locked", nullptr, L"IfcBeam", 31},
      {CMapping::SchemeIfc4, L"Void", nullptr, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ztest::U8(std::wstring(c.type ? c.type : L"(null)") + L"/" + (c.item ? c.item : L"")));
    // The sentinels 99 and true prove that the call writes both outputs, also in the unmapped
    // cases, which must come back with level 0.
    CMappingLevel level = 99;
    bool changed = true;
    const wchar_t* cls = CMapping::GetIfcClassAndType(c.scheme, c.type, c.item, &level, &changed);
    if (c.cls) {
      ASSERT_NE(cls, nullptr);
      EXPECT_EQ(std::wstring(cls), c.cls);
    } else {
      EXPECT_EQ(cls, nullptr);
    }
    EXPECT_EQ(level, c.level);
    EXPECT_FALSE(changed);
  }
  // None of these lookups, the locked one included, may leave an error or a warning.
  EXPECT_TRUE(Problems().empty());
}

TEST_F(MappingQueriesTest, RefreshReadsTheFilesAgain) {
  TwoFolders();
  EXPECT_STREQ(CMapping::GetIfcClassAndType(CMapping::SchemeIfc2x3, L"Slab", nullptr, nullptr, nullptr),
               L"IfcSlab.FLOOR");
  // The folder gets new text, but the kept table still answers FLOOR until the refresh below.
  Write("b/IFC_Mapping_overrides.set", "TYPE Slab -> IfcSlab.ROOF\n");
  EXPECT_STREQ(CMapping::GetIfcClassAndType(CMapping::SchemeIfc2x3, L"Slab", nullptr, nullptr, nullptr),
               L"IfcSlab.FLOOR");
  CMapping::Refresh();
  EXPECT_STREQ(CMapping::GetIfcClassAndType(CMapping::SchemeIfc2x3, L"Slab", nullptr, nullptr, nullptr),
               L"IfcSlab.ROOF");
}

// Sixteen folders each hold an overrides file, but only f1 to f14 become locations 1 to 14. The
// base table becomes location 15 and is read from f14's file. f15's overrides and f16's base table
// give no answer. The problem of too many folders is reported once, although four lookups are
// made.
TEST_F(MappingQueriesTest, FoldersPastTheFourteenthAreReportedOnceAndIgnored) {
  std::vector<std::string> names;
  for (int i = 1; i <= 16; ++i) {
    const std::string n = std::to_string(i);
    names.push_back(std::string("f").append(n));
    Write(names.back() + "/IFC_Mapping_overrides.set", std::string("TYPE T").append(n).append(" -> IfcWall\n"));
  }
  Write("f14/IFC_Mapping.set", "TYPE Base -> IfcSlab\n");
  Write("f16/IFC_Mapping.set", "TYPE Last -> IfcSlab\n");
  UseFolders(names);

  CMappingLevel level = 0;
  EXPECT_STREQ(CMapping::GetIfcClassAndType(CMapping::SchemeIfc4, L"T14", nullptr, &level, nullptr), L"IfcWall");
  EXPECT_EQ(level, 16 + 14);
  EXPECT_STREQ(CMapping::GetIfcClassAndType(CMapping::SchemeIfc4, L"Base", nullptr, &level, nullptr), L"IfcSlab");
  // Base comes from f14's base table, which is location 15.
  EXPECT_EQ(level, 16 + 15);
  EXPECT_EQ(CMapping::GetIfcClassAndType(CMapping::SchemeIfc4, L"T15", nullptr, &level, nullptr), nullptr);
  EXPECT_EQ(CMapping::GetIfcClassAndType(CMapping::SchemeIfc4, L"Last", nullptr, &level, nullptr), nullptr);

  const auto& locations = CMapTables::Instance().GetTable(CMapping::SchemeIfc4).locations;
  ASSERT_EQ(locations.size(), 15u);
  // Indices run from 1 to 14 for the overrides and then jump to 15 for the base table. The same
  // index 15 is seen with two folders, where b's base table gave level 31.
  for (std::size_t i = 0; i < locations.size(); ++i) EXPECT_EQ(locations[i]->index, i < 14 ? i + 1 : 15u);
  const auto problems = Problems();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], "Too many search folders for IFC setting files are in configuration");
}

// The text is split at dots into class, type and predefined type. A second part counts as the type
// only when it begins with Ifc in that exact case, otherwise as the predefined type, so
// ifcWallType becomes a predefined type. A colon suffix is dropped from STANDARD:x but kept in a
// bare IfcWall:x. Null or empty text empties all three outputs, and the junk prefill proves that
// each output is written.
TEST_F(MappingQueriesTest, ParseClassAndTypeSplitsTheParts) {
  struct Case {
    const wchar_t* text;
    const wchar_t* cls;
    const wchar_t* type;
    const wchar_t* predefined;
  };
  const Case cases[] = {
      {L"IfcWall.IfcWallType.STANDARD", L"IfcWall", L"IfcWallType", L"STANDARD"},
      {L"IfcSlab.FLOOR", L"IfcSlab", L"", L"FLOOR"},
      {L"IfcDoor.IfcDoorType", L"IfcDoor", L"IfcDoorType", L""},
      {L"IfcBeam", L"IfcBeam", L"", L""},
      {L"IfcWall.STANDARD:x", L"IfcWall", L"", L"STANDARD"},
      {L"IfcWall:x", L"IfcWall:x", L"", L""},
      {L"IfcWall.ifcWallType", L"IfcWall", L"", L"ifcWallType"},
      {L"", L"", L"", L""},
      {nullptr, L"", L"", L""},
  };
  for (const Case& c : cases) {
    wchar_t cls[512] = L"junk", type[512] = L"junk", predefined[512] = L"junk";
    CMapping::ParseClassAndType(c.text, cls, type, predefined);
    EXPECT_STREQ(cls, c.cls);
    EXPECT_STREQ(type, c.type);
    EXPECT_STREQ(predefined, c.predefined);
  }
  // A class of 600 characters is cut to 511, so that it and its terminator fit the 512-character
  // buffer. The type and predefined outputs may be null.
  const std::wstring longClass(600, L'A');
  wchar_t cls[512];
  CMapping::ParseClassAndType(longClass.c_str(), cls, nullptr, nullptr);
  EXPECT_EQ(std::wstring(cls), longClass.substr(0, 511));
}

// Columns end at every tab, as the part-mapping dialog writes and reads them: an empty column is
// an empty family, part or class, never the next column moved up.
TEST_F(MappingQueriesTest, PartFamilyMappingTriesExactPartsFirst) {
  // The third line ends in CR LF, and the CR must not become part of the class. The last line has
  // no newline and must still be read.
  Write("b/IFC_PartMapping.set",
        "Walls\t*\tIfcWallStandardCase\n"
        "Walls\tExterior\tIfcWall\n"
        "Doors\tSingle\tIfcDoor.IfcDoorType\tx\r\n"
        "Doors\t*\tIfcDoor\tignored\n"
        "Wall\t\tIfcWall\n"
        "Roofs\tFlat\t\tIfcSlab\n"
        "\tSlabs\t*\tIfcSlab\n"
        "Roofs\tTiles\n"
        "Slabs\t*\tIfcSlab.FLOOR");
  UseFolders({"a", "b"});
  struct Case {
    const char* name;
    const wchar_t* family;
    const wchar_t* part;
    const wchar_t* cls;  // null: false
  };
  // The line with the exact part is chosen over the family's * line, whichever of the two comes
  // first in the file (Walls has * first, Doors has the exact part first). The line with an empty
  // family does not serve Slabs, so Slabs falls to the last line.
  const Case cases[] = {
      {"an exact part", L"Walls", L"Exterior", L"IfcWall"},
      {"the family's pattern, in any case", L"walls", L"Other", L"IfcWallStandardCase"},
      {"the exact class to the end of the line", L"DOORS", L"single", L"IfcDoor.IfcDoorType\tx"},
      {"the pattern's class to the next tab", L"Doors", L"Double", L"IfcDoor"},
      {"an empty part column", L"Wall", L"", L"IfcWall"},
      {"the class column is no part", L"Wall", L"IfcWall", nullptr},
      {"an empty class column", L"Roofs", L"Flat", nullptr},
      {"an empty family column is no family", L"Slabs", L"Any", L"IfcSlab.FLOOR"},
      {"no class column", L"Roofs", L"Tiles", nullptr},
      {"no line", L"Stairs", L"Any", nullptr},
      {"another family, the same part", L"Slabs", L"Any", L"IfcSlab.FLOOR"},
      {"no family", nullptr, L"Any", nullptr},
      {"no part", L"Walls", nullptr, nullptr},
  };
  // Each asked twice in a row: the second time the last answer is given again.
  for (const Case& c : cases)
    for (int time = 0; time < 2; ++time) {
      SCOPED_TRACE(c.name);
      // A false result must leave the caller's buffer as it was, and unchanged is the marker that
      // shows this.
      wchar_t cls[256] = L"unchanged";
      EXPECT_EQ(CMapping::GetIfcClassByPartFam(CMapping::SchemeIfc4, c.family, c.part, cls), c.cls != nullptr);
      EXPECT_STREQ(cls, c.cls ? c.cls : L"unchanged");
    }
  // With the file gone, the lookup fails instead of answering from the lines read before.
  std::filesystem::remove(m_root.Path() / "b/IFC_PartMapping.set");
  wchar_t cls[256] = L"unchanged";
  EXPECT_FALSE(CMapping::GetIfcClassByPartFam(CMapping::SchemeIfc4, L"Walls", L"Exterior", cls));
  EXPECT_STREQ(cls, L"unchanged");
}

// The file is parsed once and read again only when the file found is another one or has changed.
TEST_F(MappingQueriesTest, PartFamilyMappingIsReadAgainOnlyWhenTheFileChanges) {
  namespace fs = std::filesystem;
  // The file's size and write time are what is compared. Text of equal length written with the
  // saved time put back goes unseen. A newer time, or a different length, brings the edit in.
  const fs::path b = m_root.Path() / "b/IFC_PartMapping.set";
  Write("b/IFC_PartMapping.set", "Walls\t*\tIfcWall\n");
  UseFolders({"a", "b"});
  const auto time = fs::last_write_time(b);
  const auto classOf = [] {
    wchar_t cls[256] = L"";
    return CMapping::GetIfcClassByPartFam(CMapping::SchemeIfc4, L"Walls", L"Any", cls) ? std::wstring(cls)
                                                                                       : std::wstring(L"none");
  };
  struct Step {
    const char* what;
    std::function<void()> change;
    const wchar_t* expected;
  };
  // The class names are chosen to match or differ in length as each step needs. IfcSlab has the
  // length of IfcWall, and IfcMember has that of IfcColumn, so in the replaced step the file
  // differs from the one before only in being another file.
  const Step steps[] = {
      {"first read", [] {}, L"IfcWall"},
      // Same size and time: taken for the same file, so the parsed copy answers.
      {"same size and time",
       [&] { Write("b/IFC_PartMapping.set", "Walls\t*\tIfcSlab\n"), fs::last_write_time(b, time); }, L"IfcWall"},
      {"newer", [&] { fs::last_write_time(b, time + std::chrono::seconds(2)); }, L"IfcSlab"},
      {"longer", [&] { Write("b/IFC_PartMapping.set", "Walls\t*\tIfcColumn\n"), fs::last_write_time(b, time); },
       L"IfcColumn"},
      // Another file renamed into its place, of the same size and time.
      {"replaced",
       [&] {
         // The file is written under another name with the saved time and then renamed over the
         // old one, so the size and time stay equal.
         Write("b/new.set", "Walls\t*\tIfcMember\n"), fs::last_write_time(m_root.Path() / "b/new.set", time);
         fs::rename(m_root.Path() / "b/new.set", b);
       },
       L"IfcMember"},
      {"unchanged", [] {}, L"IfcMember"},
      {"earlier folder", [&] { Write("a/IFC_PartMapping.set", "Walls\t*\tIfcBeam\n"); }, L"IfcBeam"},
      {"scheme's own name", [&] { Write("a/IFC_PartMapping.Velmora.set", "Walls\t*\tIfcRoof\n"); }, L"IfcRoof"},
      {"deleted", [&] { fs::remove(m_root.Path() / "a/IFC_PartMapping.Velmora.set"); }, L"IfcBeam"},
      {"all deleted", [&] { fs::remove(m_root.Path() / "a/IFC_PartMapping.set"), fs::remove(b); }, L"none"},
      {"back", [&] { Write("b/IFC_PartMapping.set", "Walls\t*\tIfcWall\n"), fs::last_write_time(b, time); },
       L"IfcWall"},
  };
  // Each step runs on the state the step before it left. Folder a is searched before b, and within
  // a folder the scheme's own file name comes before the plain one, so deleting that file falls
  // back to a's plain file.
  for (const Step& step : steps) {
    step.change();
    EXPECT_EQ(classOf(), step.expected) << step.what;
  }
  // A refresh of the tables forgets the parsed file.
  Write("b/IFC_PartMapping.set", "Walls\t*\tIfcSlab\n");
  // The length is equal and the saved time is put back, so only the refresh below brings in
  // IfcSlab.
  fs::last_write_time(b, time);
  EXPECT_EQ(classOf(), L"IfcWall");
  CMapping::Refresh();
  EXPECT_EQ(classOf(), L"IfcSlab");
}

// Each scheme finds its own file; asked in turn with nothing changed, neither answers from the
// file the other one parsed last.
TEST_F(MappingQueriesTest, PartFamilyMappingOfTwoSchemesAskedInTurn) {
  // The .Velmora name serves SchemeIfc4 and the .Tarquen name serves SchemeIfc2x3, as the expected
  // classes show.
  Write("a/IFC_PartMapping.Velmora.set", "Walls\t*\tIfcWall\n");
  Write("a/IFC_PartMapping.Tarquen.set", "Walls\t*\tIfcWallStandardCase\n");
  UseFolders({"a"});
  // Three rounds alternate the schemes with no file change, and each answer must still come from
  // that scheme's own file.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    for (const auto& [scheme, expected] :
         {std::pair{CMapping::SchemeIfc4, L"IfcWall"}, std::pair{CMapping::SchemeIfc2x3, L"IfcWallStandardCase"}}) {
      wchar_t cls[256] = L"";
      EXPECT_TRUE(CMapping::GetIfcClassByPartFam(scheme, L"Walls", L"Any", cls));
      EXPECT_STREQ(cls, expected);
    }
  }
}

// Another search for the same file (the part-mapping dialog loads it so) after the file changed
// leaves the next element no answer from the lines parsed before the change.
TEST_F(MappingQueriesTest, PartFamilyMappingFollowsAChangeAnotherSearchSawFirst) {
  Write("b/IFC_PartMapping.set", "Walls\t*\tIfcWall\n");
  UseFolders({"b"});
  const auto classOf = [] {
    wchar_t cls[256] = L"";
    return CMapping::GetIfcClassByPartFam(CMapping::SchemeIfc4, L"Walls", L"Any", cls) ? std::wstring(cls)
                                                                                       : std::wstring(L"none");
  };
  EXPECT_EQ(classOf(), L"IfcWall");
  Write("b/IFC_PartMapping.set", "Walls\t*\tIfcColumn\n");
  // Another caller's Find for the same part-mapping file, between the rewrite and the next lookup,
  // must not let that lookup keep the IfcWall lines parsed earlier.
  CString found;
  ASSERT_TRUE(
      Corvane::IFC::CSetFilePath::Find(Corvane::IFC::CSetFilePath::PartMapping, CMapping::SchemeIfc4, true, found));
  EXPECT_EQ(classOf(), L"IfcColumn");
  // The lookup is asked a second time, so the new answer must also stay.
  EXPECT_EQ(classOf(), L"IfcColumn");
}

// What TraverseClassMapping reports, one line per callback.
struct Recorder : CMapping::TraverseClassMappingCB {
  // Each callback adds one tagged line: L with the index, T with the type, C with the item (or -)
  // and the class, S with the set, and P with property=expression, plus E when evaluate is set.
  void OnLocation(unsigned char index) override { lines.push_back(L"L" + std::to_wstring(index)); }
  void OnType(const wchar_t* type) override { lines.push_back(L"T " + std::wstring(type)); }
  void OnClass(const wchar_t* item, const wchar_t* cls) override {
    lines.push_back(L"C " + std::wstring(item ? item : L"-") + L" " + cls);
  }
  void OnPropertySet(const wchar_t* set) override { lines.push_back(L"S " + std::wstring(set)); }
  void OnProperty(const wchar_t* property, const wchar_t* expression, bool evaluate) override {
    lines.push_back(L"P " + std::wstring(property) + L"=" + expression + (evaluate ? L" E" : L""));
  }
  std::vector<std::wstring> lines;
};

// Types and properties come sorted by name, not in the order of the file: A before b, x before y.
// Within a type come its own class, then its property sets, then its items. A type without a class
// reports an empty class. EVALUATE is stripped from the expression and sets the E flag, and
// Ifc_Lock_NotMapped comes out as an empty expression. L15 is reported even though no base table
// file was written.
TEST_F(MappingQueriesTest, TraverseReportsEveryLocationInOrder) {
  Write("a/IFC_Mapping_overrides.set",
        "TYPE b -> IfcSlab\n"
        "TYPE A\n"
        "  PROPERTY_SET P\n"
        "    y = EVALUATE 1\n"
        "    x = Ifc_Lock_NotMapped\n"
        "  ITEM i -> IfcWall\n");
  UseFolders({"a"});
  Recorder recorder;
  CMapping::TraverseClassMapping(CMapping::SchemeIfc2x3, &recorder);
  const std::vector<std::wstring> expected = {L"L1",      L"T A",         L"C - ", L"S P",         L"P x=",
                                              L"P y=1 E", L"C i IfcWall", L"T b",  L"C - IfcSlab", L"L15"};
  EXPECT_EQ(recorder.lines, expected);
}

// ---------------------------------------------------------------------------
// Merged property sets

struct Visit {
  std::wstring set, domain, property, expression, condition;
  CMappingLevel level;
  bool operator==(const Visit&) const = default;
};

// Flattens the merged view for one type and item into a list of every property of every set, each
// with its set's name and domain and with the expression, condition and level of the source row
// that won.
std::vector<Visit> Walk(CMapping::Scheme scheme, const wchar_t* type, const wchar_t* item) {
  std::vector<Visit> out;
  CMappedPropertySetsIterator sets(scheme, type, item);
  while (sets.MoveNext()) {
    CMappedPropertiesIterator properties(sets);
    while (properties.MoveNext()) {
      auto* source = properties.Source();
      out.push_back({sets.Name(), sets.Domain(), properties.PropertyName(), source->Expression(), source->Condition(),
                     source->Level()});
    }
  }
  return out;
}

class MergedSetsTest : public MappingQueriesTest {
 protected:
  void SetUp() override {
    MappingQueriesTest::SetUp();
    // Folder a holds a TYPE set with domain IfcWall and a condition, an ITEM pattern Ext* that
    // locks Name and adds FireRating, and class members under TYPE *. Folder b holds the same set
    // under the domain Other, a second Width, the case variant WIDTH, Name and IsExternal.
    Write("a/IFC_Mapping_overrides.set",
          "TYPE Wall\n"
          "  PROPERTY_SET Pset_WallCommon : IfcWall IF HasDG \"WallData\"\n"
          "    Width = WallData/@width\n"
          "  ITEM Ext*\n"
          "    PROPERTY_SET Pset_WallCommon\n"
          "      Name = Ifc_Lock_NotMapped\n"
          "      FireRating = WallData/@FireRating\n"
          "TYPE *\n"
          "  CLASS_MEMBERS\n"
          "    Description = ObjectIdentity/@Mark\n");
    Write("b/IFC_Mapping_overrides.set",
          "TYPE Wall\n"
          "  PROPERTY_SET Pset_WallCommon : Other\n"
          "    Width = Other/@w\n"
          "    WIDTH = x\n"
          "    Name = WallData/@Name\n"
          "    IsExternal = EVALUATE TRUE\n");
    // b's base table adds a type property set for the Exterior item, which the walk shows as
    // ^Pset_WallCommon.
    Write("b/IFC_Mapping.set",
          "TYPE Wall\n"
          "  ITEM Exterior\n"
          "    TYPE_PROPERTY_SET Pset_WallCommon\n"
          "      Status = New\n");
    UseFolders({"a", "b"});
  }
};

// The sets come as *, ^Pset_WallCommon and Pset_WallCommon, with properties in name order. Each
// property takes its whole row, condition included, from the first source that has it. Width comes
// from a's TYPE at 17, not from b's Width or WIDTH. FireRating comes from a's item at 33.
// IsExternal comes from b at 18 with EVALUATE stripped. a's lock on Name hides b's Name.
TEST_F(MergedSetsTest, EarlierSourcesWinWholePropertiesAndLocksHideThem) {
  const std::vector<Visit> expected = {
      {L"*", L"", L"Description", L"ObjectIdentity/@Mark", L"", 17},
      {L"^Pset_WallCommon", L"", L"Status", L"New", L"", 47},
      {L"Pset_WallCommon", L"IfcWall", L"FireRating", L"WallData/@FireRating", L"", 33},
      {L"Pset_WallCommon", L"IfcWall", L"IsExternal", L"TRUE", L"", 18},
      {L"Pset_WallCommon", L"IfcWall", L"Width", L"WallData/@width", L"HasDG \"WallData\"", 17},
  };
  EXPECT_EQ(Walk(CMapping::SchemeIfc4, L"wall", L"Exterior"), expected);
  // The domains IfcWall and Other meet once per view.
  auto problems = Problems();
  // There is one message for the clash between the domains IfcWall and Other, and its details must
  // name positions in the overrides files.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], "Different domains for Pset_WallCommon are used");
  const auto details = ztest::MessageCentre().back().Get("details");
  EXPECT_NE(details.find("IFC_Mapping_overrides.set, line 3"), std::string::npos) << details;
  EXPECT_NE(details.find("IFC_Mapping_overrides.set, line 6"), std::string::npos) << details;

  // The lock stays in the table: a second view hides Name again, and the TYPE
  // alone (no item, so no lock) shows the second folder's Name.
  EXPECT_EQ(Walk(CMapping::SchemeIfc4, L"Wall", L"Exterior"), expected);
  // The lock stays in folder a's table, at location 0, as a Name row with an empty expression.
  bool lockKept = false;
  for (auto& item : CMapTables::Instance().GetTable(CMapping::SchemeIfc4).locations[0]->types.at(L"Wall").items)
    for (auto& mapping : item.entry.sets.at(L"Pset_WallCommon").rows.at(L"Name"))
      lockKept = *mapping.Expression() == L'\0';
  EXPECT_TRUE(lockKept);

  // With no item the Ext* lock does not apply, so the walk gives Description, IsExternal, Name and
  // Width, with b's Name third at level 18.
  const auto typeOnly = Walk(CMapping::SchemeIfc4, L"Wall", nullptr);
  ASSERT_EQ(typeOnly.size(), 4u);
  EXPECT_EQ(typeOnly[2].property, L"Name");
  EXPECT_EQ(typeOnly[2].expression, L"WallData/@Name");
  EXPECT_EQ(typeOnly[2].level, 18);
}

// A view is kept while the tables stay the same: after each change below, the kept view a walk
// gets is the view made afresh, and a kept view shows its messages again.
TEST_F(MergedSetsTest, KeptViewsFollowEveryChangeOfTheTables) {
  constexpr auto IFC4 = CMapping::SchemeIfc4;
  // Changed marks the tables as changed, so this walk builds a new view to compare the kept one
  // against.
  auto fresh = [](const wchar_t* type, const wchar_t* item) {
    CMapTables::Changed();
    return Walk(IFC4, type, item);
  };
  auto has = [](const std::vector<Visit>& visits, const wchar_t* property, const wchar_t* expression) {
    return std::any_of(visits.begin(), visits.end(),
                       [&](const Visit& v) { return v.property == property && v.expression == expression; });
  };
  const std::size_t before = Problems().size();
  const auto first = Walk(IFC4, L"Wall", L"Exterior");
  // The kept view must answer the same. Showing it again repeats the domain message, so there are
  // two more problems than before.
  EXPECT_EQ(Walk(IFC4, L"Wall", L"Exterior"), first);
  EXPECT_EQ(Problems().size(), before + 2) << "the domain message of the kept view";

  struct Step {
    const char* name;
    std::function<void()> change;
    const wchar_t* property;
    const wchar_t* expression;
    bool present;
  };
  // Edits go through StartEdit, SetPropertyMapping and FinishEdit, and an empty expression removes
  // the row. After each step, both the walk with the item and the walk without it must equal a
  // view made afresh.
  const std::vector<Step> steps = {
      {"edit started", [] { CMapping::StartEdit(IFC4, nullptr); }, L"Width", L"WallData/@width", true},
      {"row set",
       [] { CMapping::SetPropertyMapping(IFC4, L"Wall", nullptr, L"Pset_WallCommon", L"Extra", L"x/@y", nullptr); },
       L"Extra", L"x/@y", true},
      {"row removed",
       [] { CMapping::SetPropertyMapping(IFC4, L"Wall", nullptr, L"Pset_WallCommon", L"Extra", L"", nullptr); },
       L"Extra", L"x/@y", false},
      {"edit finished", [] { CMapping::FinishEdit(IFC4, nullptr); }, L"Width", L"WallData/@width", true},
      {"file rewritten, tables dropped",
       [this] {
         Write("a/IFC_Mapping_overrides.set",
               "TYPE Wall\n"
               "  PROPERTY_SET Pset_WallCommon\n"
               "    Width = WallData/@other\n");
         CMapping::Refresh();
       },
       L"Width", L"WallData/@other", true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    // The cast of null lets the braced list deduce one pointer type for both entries.
    for (const wchar_t* item : {L"Exterior", static_cast<const wchar_t*>(nullptr)}) {
      const auto kept = Walk(IFC4, L"Wall", item);
      EXPECT_EQ(kept, fresh(L"Wall", item));
      EXPECT_EQ(has(kept, step.property, step.expression), step.present);
    }
  }
}

// Cursors start before the first entry, so Name, Domain and a property cursor on a set not yet
// moved give null or nothing. Past the end, MoveNext stays false and the names are null, and Reset
// goes back to the first entry.
TEST_F(MergedSetsTest, CursorsStartBeforeTheFirstAndStayAtTheEnd) {
  CMappedPropertySetsIterator sets(CMapping::SchemeIfc4, L"Wall", L"Exterior");
  EXPECT_EQ(sets.Name(), nullptr);
  EXPECT_EQ(sets.Domain(), nullptr);
  CMappedPropertiesIterator none(sets);
  EXPECT_FALSE(none.MoveNext());
  EXPECT_EQ(none.Source(), nullptr);

  ASSERT_TRUE(sets.MoveNext());
  EXPECT_STREQ(sets.Name(), L"*");
  EXPECT_STREQ(sets.Domain(), L"");
  CMappedPropertiesIterator properties(sets);
  ASSERT_TRUE(properties.MoveNext());
  EXPECT_STREQ(properties.PropertyName(), L"Description");
  EXPECT_FALSE(properties.MoveNext());
  EXPECT_FALSE(properties.MoveNext());
  EXPECT_EQ(properties.PropertyName(), nullptr);
  properties.Reset();
  EXPECT_TRUE(properties.MoveNext());

  // count starts at 1 for the * set already visited; the other two sets are ^Pset_WallCommon and
  // Pset_WallCommon.
  int count = 1;
  while (sets.MoveNext()) ++count;
  EXPECT_EQ(count, 3);
  EXPECT_FALSE(sets.MoveNext());
  EXPECT_EQ(sets.Name(), nullptr);
  sets.Reset();
  ASSERT_TRUE(sets.MoveNext());
  EXPECT_STREQ(sets.Name(), L"*");

  CMappedPropertySetsIterator unmapped(CMapping::SchemeIfc4, L"Nothing", nullptr);
  // Only TYPE "*" contributes.
  ASSERT_TRUE(unmapped.MoveNext());
  EXPECT_STREQ(unmapped.Name(), L"*");
  EXPECT_FALSE(unmapped.MoveNext());
}

}  // namespace
