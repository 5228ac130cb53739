/*
 * Tests for the mapping-file reader and writer. They cover the messages the reader gives on bad
 * input while it carries on, how rows get their levels, keys, conditions and domains, and a write
 * that reads back to the same text. They also cover locks by location index, include cycles,
 * non-regular files and the include bound, table files with their replacement rules, and the
 * example settings. Each test parses text or files through the fixture, then checks the resulting
 * location's types and sets, and the messages caught in m_messages or returned by Problems().
 */
#include <zephrin/IfcPsd.h>
#include <zephrin/Mapping.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MappingFixture.h"

using Corvane::IFC::CIfcPsd;
using Corvane::IFC::CMapping;
using Corvane::IFC::CMappingList;
using Corvane::IFC::CMapTables;
using Corvane::IFC::CScriptParser;
using Corvane::PlxPlatform::OutputMessagePriority;

namespace {

// Points property definitions at an empty folder, so rows get no data type from outside the
// mapping text, and adds helpers to read messages and built tables.
class MappingFileTest : public ztest::MappingTest {
 protected:
  void SetUp() override {
    MappingTest::SetUp();
    // Property definitions come from the data types alone.
    std::filesystem::create_directories(m_root.Path() / "psd");
    // Both config variables name the same empty folder, so neither lookup finds a definition file.
    hsaSystem_defineCfgVar(L"IFCDIR_PSD", Folder("psd").c_str());
    hsaSystem_defineCfgVar(L"IFCDIR_PSD4", Folder("psd").c_str());
    // The cache is freed after the folders change, so definitions loaded by an earlier test are
    // not reused here.
    CIfcPsd::FreeCache();
  }
  void TearDown() override {
    // Freed before the base teardown so the next test starts with an empty cache again.
    CIfcPsd::FreeCache();
    MappingTest::TearDown();
  }

  // Keeps only the text of each shown message, in order, so a test can compare the whole list with
  // an expected vector; priority and details are dropped.
  std::vector<std::wstring> Texts() const {
    std::vector<std::wstring> out;
    for (const auto& m : m_messages.shown) out.push_back(m.text);
    return out;
  }
  // The overrides table of that one search folder, read with the recorder.
  const CMapTables::Types& FirstLocationOf(const std::string& folder) {
    UseFolders({folder});
    CMapTables::CSchemeTable& table = CMapTables::Instance().GetTable(CMapping::SchemeIfc2x3);
    // The table comes from the singleton, and the returned reference points into it rather than to
    // a copy.
    CMapTables::BuildLocations(table, false, &m_messages);
    return table.locations.front()->types;
  }
  static const CMappingList& Row(CMapTables::CEntry& entry, const wchar_t* set, const wchar_t* property) {
    // Uses at(), so a missing set or property throws std::out_of_range and fails the test instead
    // of inserting an empty entry.
    return entry.sets.at(set).rows.at(property);
  }
};

// Each case must report exactly its messages and still yield type A, showing the reader records
// the fault and keeps going.
TEST_F(MappingFileTest, ReaderReportsAndGoesOn) {
  struct Case {
    const char* name;
    const wchar_t* text;
    std::vector<std::wstring> messages;
  };
  const Case cases[] = {
      {"unknown word", L"Bogus\nTYPE A -> IfcWall\n", {L"Expected: 'TYPE' "}},
      {"class redefined",
       L"TYPE A -> IfcWall\nTYPE A -> IfcSlab\n",
       {L"Element A mapping redefinition (old: IfcWall)"}},
      {"pattern catches a later item",
       L"TYPE A\n ITEM Door* -> IfcDoor\n ITEM DoorLeaf -> IfcWindow\n",
       {L"Wildcards conflict: DoorLeaf and Door*", L"Element DoorLeaf mapping redefinition (old: IfcDoor)"}},
      {"third class token not Ifc",
       L"TYPE A -> IfcWall.IfcWallType.STANDARD.X\n",
       {L"Expected: 'IFC object class and type object class in format Ifc<Class>.Ifc<Type>.<PredefinedType>' "}},
      {"row without =", L"TYPE A\n PROPERTY_SET P\n  W WallData/@w\n", {L"Expected: '=' "}},
      {"row mapped twice",
       L"TYPE A\n PROPERTY_SET P\n  W = a\n  W = b\n",
       {L"Element W mapping redefinition (old: File mem.set, line 3, col. 5)"}},
      {"quoted keyword is a row", L"TYPE A\n PROPERTY_SET P\n  \"Type\" = x\n  Type = y\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared so that each case's messages are compared on their own.
    m_messages.shown.clear();
    auto location = Read(c.text);
    EXPECT_EQ(Texts(), c.messages);
    // ASSERT stops the loop at the first case that loses type A.
    ASSERT_EQ(location->types.count(L"A"), 1u);
  }

  auto location = Read(L"TYPE A -> IfcWall\nTYPE A -> IfcSlab\n");
  EXPECT_EQ(location->types.at(L"A").entry.classText, L"IfcSlab");
  EXPECT_EQ(m_messages.shown.back().priority, OutputMessagePriority::Warning);
  EXPECT_EQ(m_messages.shown.back().details, L"File mem.set, line 2, col. 11");

  // DoorLeaf matches the earlier Door*, so besides the conflict the later item replaces the
  // earlier one, leaving one item.
  location = Read(L"TYPE A\n ITEM Door* -> IfcDoor\n ITEM DoorLeaf -> IfcWindow\n");
  ASSERT_EQ(location->types.at(L"A").items.size(), 1u);
  EXPECT_EQ(location->types.at(L"A").items.front().entry.classText, L"IfcWindow");

  // The class text is stored as written, even with the extra fourth token, and the ": tail" after
  // it is not part of it.
  location = Read(L"TYPE A -> IfcWall.IfcWallType.STANDARD.X : tail\n");
  EXPECT_EQ(location->types.at(L"A").entry.classText, L"IfcWall.IfcWallType.STANDARD.X");

  // The quoted "Type" is a row name, while the unquoted one leaves the set; P therefore holds only
  // the quoted row.
  location = Read(L"TYPE A\n PROPERTY_SET P\n  \"Type\" = x\n  Type = y\n");
  EXPECT_EQ(location->types.size(), 1u);  // "= y" became an empty TYPE and was dropped
  EXPECT_EQ(location->types.at(L"A").entry.sets.at(L"P").rows.size(), 1u);
}

TEST_F(MappingFileTest, ReaderFillsLevelsKeysConditionsAndDomains) {
  // Read at location index 2. The rows cover a set with domain and condition, class members, and
  // an item's type property set.
  auto location = Read(
      L"TYPE Wall EXPORT_AS IfcWall.IfcWallType.STANDARD\n"
      L"  PROPERTY_SET Pset_X : IfcWall IF HasDG \"WallData\"\n"
      L"    FireRating : IfcLabel = EVALUATE \"a\" + 1 // kept\n"
      L"  END_PROPERTY_SET\n"
      L"  CLASS_MEMBERS\n"
      L"    Name = Ifc_Lock_NotMapped\n"
      L"  ITEM Ext\n"
      L"    TYPE_PROPERTY_SET Pset_X\n"
      L"      Status = ?WallData/@Status\n",
      2);
  EXPECT_TRUE(m_messages.shown.empty());
  auto& wall = location->types.at(L"Wall");
  EXPECT_EQ(wall.entry.classText, L"IfcWall.IfcWallType.STANDARD");
  // The same set is found as "pset_x" here and as "Pset_X" through Row, so set names are looked up
  // without regard to case.
  EXPECT_EQ(wall.entry.sets.at(L"pset_x").domain, L"IfcWall");

  const auto& fire = Row(wall.entry, L"Pset_X", L"FireRating").front();
  // Everything after EVALUATE is the expression, including a trailing "// kept", which is not
  // treated as a comment.
  EXPECT_STREQ(fire.Expression(), L"\"a\" + 1 // kept");
  EXPECT_TRUE(fire.IsEvaluated());
  // The PROPERTY_SET's IF condition is carried by each of its rows.
  EXPECT_STREQ(fire.Condition(), L"HasDG \"WallData\"");
  EXPECT_EQ(fire.Level(), 18);
  // itemKey starts non-null so the check below proves GetDataGroupKeys writes null for a row of
  // the type itself.
  const wchar_t *typeKey = nullptr, *itemKey = L"x";
  fire.GetDataGroupKeys(&typeKey, &itemKey);
  EXPECT_STREQ(typeKey, L"Wall");
  EXPECT_EQ(itemKey, nullptr);
  // PropDef is reached through a non-const reference. The data type written as IfcLabel comes back
  // as "_IfcLabel".
  EXPECT_STREQ(const_cast<Corvane::IFC::MapPropDef&>(fire).PropDef().IfcDataType(), L"_IfcLabel");

  // CLASS_MEMBERS rows live in set "*". A locked row has an empty expression, and no condition
  // because END_PROPERTY_SET closed the conditioned set.
  const auto& name = Row(wall.entry, L"*", L"Name").front();
  EXPECT_STREQ(name.Expression(), L"");
  EXPECT_STREQ(name.Condition(), L"");

  auto& item = wall.items.front();
  // A TYPE_PROPERTY_SET is stored under its name with a leading "^", and its rows carry the item
  // name as the item key.
  const auto& status = Row(item.entry, L"^Pset_X", L"Status").front();
  EXPECT_EQ(status.Level(), 34);
  status.GetDataGroupKeys(&typeKey, &itemKey);
  EXPECT_STREQ(itemKey, L"Ext");
  EXPECT_STREQ(const_cast<Corvane::IFC::MapPropDef&>(status).PropDef().PsetName(), L"^Pset_X");
}

// Quoted names with spaces, a non-ASCII name and a slash, two blocks of one set name, a locked
// type and a bare arrow type all go through the writer in this text.
const wchar_t* const ROUND_TRIP_TEXT =
    L"TYPE Wall EXPORT_AS IfcWall.IfcWallType.STANDARD\n"
    L"  PROPERTY_SET \"Custom Wall\" : IfcWall\n"
    L"    IsExternal : IfcBoolean = TRUE\n"
    L"    \"Länge\" = EVALUATE Length * 2\n"
    L"  PROPERTY_SET \"Custom Wall\" IF HasDG \"WallData\"\n"
    L"    \"Fire rating\" = WallData/@FireRating\n"
    L"    \"a/b\" = Ifc_Lock_NotMapped\n"
    L"  CLASS_MEMBERS : IfcRoot IF Level > 2\n"
    L"    Name = ObjectIdentity/@Mark\n"
    L"    \"Type\" = x\n"
    L"  END_CLASS_MEMBERS\n"
    L"  ITEM Door*\n"
    L"    TYPE_CLASS_MEMBERS\n"
    L"      Tag = Ifc_Lock_NotMapped\n"
    L"TYPE Locked EXPORT_AS Ifc_Lock_NotMapped\n"
    L"TYPE Bare -> IfcSlab\n";

TEST_F(MappingFileTest, WrittenLocationReadsBackTheSame) {
  // Written at location index 1, so locks are written too.
  auto first = Read(ROUND_TRIP_TEXT, 1);
  ASSERT_TRUE(m_messages.shown.empty()) << ztest::U8(m_messages.shown.front().text);
  const std::wstring written = CMapTables::MappingText(*first);
  // Read back under another file name; writing that again must give the same text, so the written
  // form is stable.
  auto second = Read(written, 1, L"written.set");
  EXPECT_TRUE(m_messages.shown.empty()) << ztest::U8(written);
  EXPECT_EQ(CMapTables::MappingText(*second), written);

  auto& wall = second->types.at(L"Wall");
  EXPECT_EQ(wall.entry.classText, L"IfcWall.IfcWallType.STANDARD");
  // The two "Custom Wall" blocks merge into one set holding the first block's domain and, per row,
  // the condition of its own block.
  auto& custom = wall.entry.sets.at(L"Custom Wall");
  EXPECT_EQ(custom.domain, L"IfcWall");
  EXPECT_STREQ(custom.rows.at(L"Länge").front().Expression(), L"Length * 2");
  EXPECT_TRUE(custom.rows.at(L"Länge").front().IsEvaluated());
  EXPECT_STREQ(custom.rows.at(L"Fire rating").front().Condition(), L"HasDG \"WallData\"");
  EXPECT_STREQ(custom.rows.at(L"a/b").front().Expression(), L"");
  auto& members = wall.entry.sets.at(L"*");
  EXPECT_EQ(members.domain, L"IfcRoot");
  EXPECT_STREQ(members.rows.at(L"Type").front().Condition(), L"Level > 2");
  EXPECT_STREQ(members.rows.at(L"Name").front().Expression(), L"ObjectIdentity/@Mark");
  EXPECT_STREQ(Row(wall.items.front().entry, L"^", L"Tag").front().Expression(), L"");
  EXPECT_EQ(second->types.at(L"Locked").entry.classText, L"Ifc_Lock_NotMapped");
  EXPECT_EQ(second->types.at(L"Bare").entry.classText, L"IfcSlab");

  // The merged set header joins the domain with ":" and no spaces, and carries the second block's
  // condition.
  EXPECT_NE(written.find(L"\n  PROPERTY_SET \"Custom Wall\":IfcWall IF HasDG \"WallData\"\n"), std::wstring::npos);
  EXPECT_NE(written.find(L"\n  CLASS_MEMBERS:IfcRoot IF Level > 2\n"), std::wstring::npos);
  // A row with a data type gets it quoted. "Länge" has none in the text and no definitions, so it
  // is written as IfcText.
  EXPECT_NE(written.find(L"\n    \"IsExternal\" : \"IfcBoolean\" = TRUE\n"), std::wstring::npos);
  EXPECT_NE(written.find(L"\n    \"Länge\" : \"IfcText\" =EVALUATE Length * 2\n"), std::wstring::npos);
  // rfind at 0 tests for a prefix. Bare, last in the input, is written first, after a leading
  // blank line and a comment header, and its arrow becomes EXPORT_AS.
  EXPECT_EQ(written.rfind(L"\n//IFC class and property mapping from DataGroup\n\nTYPE Bare EXPORT_AS IfcSlab\n\n\n", 0),
            0u);
}

TEST_F(MappingFileTest, LocksAreWrittenOnlyByTheFirstLocation) {
  // Index 1 is the only one of the three that writes locks. Both a locked type and a locked row
  // are checked.
  for (int index : {1, 2, 15}) {
    SCOPED_TRACE(index);
    auto location = Read(ROUND_TRIP_TEXT, index);
    const std::wstring written = CMapTables::MappingText(*location);
    const bool locks = index == 1;
    EXPECT_EQ(written.find(L"TYPE Locked EXPORT_AS Ifc_Lock_NotMapped") != std::wstring::npos, locks);
    EXPECT_EQ(written.find(L"\"a/b\" : \"IfcText\" = Ifc_Lock_NotMapped") != std::wstring::npos, locks);
    // At the other indices the locked type is still written, but without EXPORT_AS.
    EXPECT_EQ(written.find(L"TYPE Locked\n") != std::wstring::npos, !locks);
  }
}

TEST_F(MappingFileTest, IncludeChainsBackToAFileBeingReadAreSkipped) {
  // A folder name outside ASCII must not upset the chain's bookkeeping.
  const std::wstring main = Write("m/main.set",
                                  "INCLUDE \"sub/child.set\"\n"
                                  "INCLUDE \"B\xC3\xBCro/nested.set\"\n"
                                  "TYPE Main -> IfcWall\n");
  // The nested file is in the non-ASCII folder, and its type must still arrive.
  Write("m/B\xC3\xBCro/nested.set", "TYPE Nested -> IfcDoor\n");
  // child.set leads back to main.set and to itself, giving two cycle errors, then names a file
  // that does not exist.
  Write("m/sub/child.set",
        "TYPE Child -> IfcSlab\n"
        "INCLUDE \"../main.set\"\n"
        "INCLUDE \"child.set\"\n"
        "INCLUDE \"missing.set\"\n");
  // Built by hand with index 1, so the parser runs on main.set directly rather than through
  // BuildLocations.
  CMapTables::CLocation location;
  location.index = 1;
  CScriptParser parser;
  ASSERT_TRUE(parser.SetFile(main.c_str(), false));
  // The last member starts empty; it records the files being read and must be empty again after
  // the parse.
  CMapTables::CLocationContext context{&location, &m_messages, {}};
  CMapTables::ParseMappingText(context, parser);

  EXPECT_EQ(location.types.size(), 3u);
  EXPECT_EQ(location.types.at(L"Nested").entry.classText, L"IfcDoor");
  EXPECT_EQ(location.types.at(L"Main").entry.classText, L"IfcWall");
  EXPECT_EQ(location.types.at(L"Child").entry.classText, L"IfcSlab");
  // Exactly the two cycles are errors here. Each skipped include still lets the other types in.
  ASSERT_EQ(m_messages.shown.size(), 2u);
  for (const auto& shown : m_messages.shown) {
    EXPECT_EQ(shown.priority, OutputMessagePriority::Error);
    EXPECT_NE(shown.text.find(L"leads back to a file being read"), std::wstring::npos);
  }
  EXPECT_EQ(Problems().size(), 1u);  // the missing file, reported by the lexer
  EXPECT_TRUE(context.reading.empty());
}

// What a mapping file names is read only when it is a regular file of at most
// 64 MiB: a FIFO would block the read, a device read without end. Each is
// refused at once, naming the path and why, and the reading goes on.
TEST_F(MappingFileTest, NamedFilesThatAreNoRegularFilesAreRefusedAtOnce) {
  Write("s/IFC_Mapping_overrides.set",
        "TYPE Main -> IfcWall\n"
        "INCLUDE \"pipe.set\"\n"
        "INCLUDE \"zero.set\"\n"
        "INCLUDE \"folder\"\n"
        "INCLUDE \"big.set\"\n"
        "CLASS_TABLE \"pipe.set\"\n"
        "PROPERTY_TABLE \"zero.set\"\n"
        "TYPE After -> IfcSlab\n");
  const std::filesystem::path folder = m_root.Path() / "s";
  // A FIFO, a link to a device, a directory and an oversized file are each named once by INCLUDE,
  // and the first two again by a table line.
  ASSERT_EQ(mkfifo((folder / "pipe.set").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", folder / "zero.set");
  std::filesystem::create_directory(folder / "folder");
  std::ofstream(folder / "big.set").close();
  // 64 << 20 is 67108864 bytes, exactly 64 MiB; one more byte puts it over the bound.
  std::filesystem::resize_file(folder / "big.set", (std::uintmax_t{64} << 20) + 1);  // sparse: nothing is written

  const CMapTables::Types& types = FirstLocationOf("s");
  // Only Main and After arrive: no refused file adds a type, and reading goes on after each
  // refusal.
  EXPECT_EQ(types.size(), 2u);
  EXPECT_EQ(types.at(L"After").entry.classText, L"IfcSlab");
  // Appending an empty path adds the trailing separator, so file names can be appended directly.
  const std::string s = (folder / "").string();
  const std::vector<std::pair<std::string, std::string>> expected = {
      {s + "pipe.set", "not a regular file"}, {s + "zero.set", "not a regular file"},
      {s + "folder", "not a regular file"},   {s + "big.set", "too large (over 64 MiB)"},
      {s + "pipe.set", "not a regular file"}, {s + "zero.set", "not a regular file"},
  };
  std::vector<std::pair<std::string, std::string>> shown;
  for (const auto& m : ztest::MessageCentre())
    if (m.Number("priority") == 10) shown.emplace_back(m.Get("brief"), m.Get("details"));
  ASSERT_EQ(shown.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(shown[i].first, "Failed to read from file " + expected[i].first);
    EXPECT_EQ(shown[i].second, expected[i].first + ": " + expected[i].second);
  }
}

// Includes that multiply without a cycle (each file naming the next twice)
// would take 2^22 reads: one read takes at most 1000 files, reported once.
TEST_F(MappingFileTest, IncludesThatMultiplyAreBounded) {
  // Each level names the next twice, so reading them all would reach the leaf 2^22 = 4194304
  // times.
  constexpr int levels = 22;
  for (int i = 0; i < levels; ++i) {
    const std::string next = "\"f" + std::to_string(i + 1) + ".set\"";
    Write("x/f" + std::to_string(i) + ".set", "INCLUDE " + next + "\nINCLUDE " + next + "\n");
  }
  Write("x/f" + std::to_string(levels) + ".set", "TYPE Leaf -> IfcWall\n");
  // First comes before the include and Last after it, so the bound must leave the rest of the file
  // to be read.
  Write("x/IFC_Mapping_overrides.set", "TYPE First -> IfcSlab\nINCLUDE \"f0.set\"\nTYPE Last -> IfcDoor\n");
  const CMapTables::Types& types = FirstLocationOf("x");
  for (const wchar_t* type : {L"First", L"Leaf", L"Last"}) EXPECT_EQ(types.count(type), 1u) << ztest::U8(type);
  std::vector<std::wstring> bounds;
  for (const std::wstring& text : Texts())
    if (text.find(L"one read of a mapping table takes at most 1000 files") != std::wstring::npos)
      bounds.push_back(text);
  ASSERT_EQ(bounds.size(), 1u);
  // The one bound message is reported with the INCLUDE that hit it, so it starts with that
  // keyword.
  EXPECT_EQ(bounds[0].rfind(L"INCLUDE ", 0), 0u) << ztest::U8(bounds[0]);
}

TEST_F(MappingFileTest, TableFilesAddClassesPropertiesAndReplacements) {
  Write("t/IFC_Mapping_overrides.set",
        "TYPE Wall\n"
        "  PROPERTY_SET Pset_A\n"
        "    Ref = EVALUATE x\n"
        "  END_PROPERTY_SET\n"
        "CLASS_TABLE \"tables/classes.txt\"\n"
        "PROPERTY_TABLE \"tables/props.txt\"\n");
  // Comment and blank lines are skipped. Too few columns on the Slab line and the REPLACE line are
  // each reported, and a second Wall.* line redefines the class with a message.
  Write("t/tables/classes.txt",
        "# comment\n"
        "  \n"
        "Wall\t*\tIfcWall\tIfcWallType\tSTANDARD\n"
        "Wall\tExt\tIfcWall\t\tIfcWallType\t12abc\n"
        "Slab\t*\n"
        "Wall\t*\tIfcWallStandardCase\n"
        "REPLACE_IN_MAPPING_STRING\tx\n");
  // The replacement x to y applies to the rows read before it, both from the .set file and from
  // this table; Late, read after it, keeps "x".
  const std::wstring props = Write("t/tables/props.txt",
                                   "Wall\t*\tPset_A:IfcWall\tWidth\tIfcLengthMeasure\tWallData/@w\n"
                                   "Wall\t*\t:x\tP\t*\tEVALUATE  x + x \n"
                                   "Wall\tExt\t*\tName\t*\tIfc_Lock_NotMapped\n"
                                   "Wall\t*\tPset_A\tWidth\t*\tsecond\n"
                                   "REPLACE_IN_MAPPING_STRING\tx\ty\n"
                                   "Wall\t*\tPset_A\tLate\t*\tx\n"
                                   "Wall\t*\tPset_A\tShort\t*\n");
  UseFolders({"t"});
  // GetBuiltTable builds the locations itself, unlike FirstLocationOf.
  auto& table = CMapTables::Instance().GetBuiltTable(CMapping::SchemeIfc2x3);
  auto& wall = table.locations.front()->types.at(L"Wall");

  EXPECT_EQ(wall.entry.classText, L"IfcWallStandardCase");
  EXPECT_EQ(wall.items.front().entry.classText, L"IfcWall.IfcWallType.12");
  auto& setA = wall.entry.sets.at(L"Pset_A");
  EXPECT_EQ(setA.domain, L"");  // the set existed: it keeps its own domain
  EXPECT_STREQ(setA.rows.at(L"Ref").front().Expression(), L"y");
  const auto& widths = setA.rows.at(L"Width");
  // A row given twice is reported, yet both entries are kept, in the order read.
  ASSERT_EQ(widths.size(), 2u);
  EXPECT_STREQ(widths.front().Expression(), L"WallData/@w");
  EXPECT_STREQ(widths.back().Expression(), L"second");
  // Table rows have no column, so their origin shows col. -1.
  EXPECT_STREQ(widths.front().Origin(), (L"file " + props + L"; line: 1; col.: -1").c_str());
  EXPECT_EQ(widths.front().Level(), 17);
  EXPECT_STREQ(setA.rows.at(L"Late").front().Expression(), L"x");
  const auto& p = wall.entry.sets.at(L":x").rows.at(L"P").front();
  // The expression "  x + x " becomes "y + y": EVALUATE is taken off and the surrounding spaces
  // are trimmed.
  EXPECT_STREQ(p.Expression(), L"y + y");
  EXPECT_TRUE(p.IsEvaluated());
  const auto& name = Row(wall.items.front().entry, L"*", L"Name").front();
  EXPECT_STREQ(name.Expression(), L"Ifc_Lock_NotMapped");
  EXPECT_EQ(name.Level(), 33);

  // Messages come in reading order: the three classes-file problems, then the two from the
  // properties file.
  const std::vector<std::string> expected = {
      "Not enough columns in mapping table",
      "Element Wall.* mapping redefinition (old: IfcWall.IfcWallType.0)",
      "Not enough columns in mapping table",
      "Element Width mapping redefinition (old: file " + ztest::U8(props) + "; line: 1; col.: -1)",
      "Not enough columns in mapping table",
  };
  EXPECT_EQ(Problems(), expected);
}

// A rule starts again at the beginning after each replacement, and stops,
// reported once, where it would not end: the expressions it would change so
// are kept as they were, the others are changed.
TEST_F(MappingFileTest, ReplacementRulesRestartAndAreBounded) {
  struct Case {
    const char* name;
    std::string search, replacement;
    std::string expression;  // the first expression; the second is always "keep"
    std::string expected;
    bool reported;
  } cases[] = {
      {"restarts at the beginning", "ab", "a", "abb", "a", false},
      {"same length ends", "ab", "ba", "aabb", "bbaa", false},
      {"growing but ending", "ab", "bba", "aab", "bbbbaa", false},
      {"holds its own search text", "x", "xx", "x + x", "x + x", true},
      {"grows past the length bound", "ab", std::string(900, 'b') + "a", std::string(200, 'a') + "b",
       std::string(200, 'a') + "b", true},
      {"passes the count bound", "ab", "ba", std::string(40, 'a') + std::string(40, 'b'),
       std::string(40, 'a') + std::string(40, 'b'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh mapping and an empty journal, so earlier tables and problems
    // do not leak in.
    CMapping::Refresh();
    hsa::TheJournal().Clear();
    Write("r/IFC_Mapping_overrides.set", "TYPE Wall\n  PROPERTY_SET P\n    A = " + c.expression +
                                             "\n    B = keep\n  END_PROPERTY_SET\n"
                                             "PROPERTY_TABLE \"rules.txt\"\n");
    Write("r/rules.txt", "REPLACE_IN_MAPPING_STRING\t" + c.search + "\t" + c.replacement + "\n" +
                             "REPLACE_IN_MAPPING_STRING\tkeep\tkept\n");
    UseFolders({"r"});
    auto& set = CMapTables::Instance().GetBuiltTable(CMapping::SchemeIfc2x3).locations.front()->types.at(L"Wall");
    EXPECT_EQ(ztest::U8(set.entry.sets.at(L"P").rows.at(L"A").front().Expression()), c.expected);
    // B is changed by the second rule whether or not the first rule gave up, so only the rule that
    // does not end is skipped.
    EXPECT_STREQ(set.entry.sets.at(L"P").rows.at(L"B").front().Expression(), L"kept");
    const std::vector<std::string> problems = Problems();
    ASSERT_EQ(problems.size(), c.reported ? 1u : 0u);
    if (c.reported) {
      EXPECT_EQ(problems[0], "REPLACE_IN_MAPPING_STRING " + c.search + " " + c.replacement +
                                 " would not end within 1000 replacements and 65536 characters: the expressions it "
                                 "would change so are kept as they were");
    }
  }
}

TEST_F(MappingFileTest, ExampleSettingsLoadWithoutAMessage) {
  const auto settings = std::filesystem::path(HSA_SOURCE_DIR) / "examples" / "settings";
  // Skipped, not failed, when the example settings are not in the source tree.
  if (!std::filesystem::exists(settings / "IFC_Mapping.set")) GTEST_SKIP() << "no example settings in " << settings;
  // The folder is passed with a trailing "/".
  hsaSystem_defineCfgVar(L"IFCDIR_SETTING", (settings.wstring() + L"/").c_str());
  // All three schemes are built before problems are checked, so a message from any of them fails
  // the test.
  for (CMapping::Scheme scheme : {CMapping::SchemeIfc2x3, CMapping::SchemeIfc4, CMapping::SchemeImport})
    CMapTables::Instance().GetBuiltTable(scheme);
  EXPECT_TRUE(Problems().empty()) << Problems().front();
  // The walls are standard walls in IFC2x3 alone.
  struct Case {
    const wchar_t* type;
    const wchar_t *cls2x3, *cls4;
  };
  for (const Case& c :
       {Case{L"Wall", L"IfcWallStandardCase", L"IfcWall"}, Case{L"Door", L"IfcDoor", L"IfcDoor"},
        Case{L"Space", L"IfcSpace", L"IfcSpace"}, Case{L"CurtainWall", L"IfcCurtainWall", L"IfcCurtainWall"},
        Case{L"Beam", L"IfcBeam", L"IfcBeam"}}) {
    wchar_t cls[512];
    for (CMapping::Scheme scheme : {CMapping::SchemeIfc2x3, CMapping::SchemeIfc4}) {
      // Only the class part of the returned text is kept; the other outputs are not requested.
      CMapping::ParseClassAndType(CMapping::GetIfcClassAndType(scheme, c.type, L"Default", nullptr, nullptr), cls,
                                  nullptr, nullptr);
      EXPECT_STREQ(cls, scheme == CMapping::SchemeIfc4 ? c.cls4 : c.cls2x3);
    }
  }
  // Starts empty, so a lookup that writes nothing leaves an empty string and fails the check
  // rather than reading garbage.
  wchar_t cls[256] = L"";
  EXPECT_TRUE(CMapping::GetIfcClassByPartFam(CMapping::SchemeIfc4, L"Column", L"C300", cls));
  EXPECT_STREQ(cls, L"IfcColumn");
  for (CMapping::Scheme scheme : {CMapping::SchemeIfc2x3, CMapping::SchemeIfc4}) {
    EXPECT_TRUE(CMapping::GetIfcClassByPartFam(scheme, L"Wall", L"Brick 200", cls));
    EXPECT_STREQ(cls, scheme == CMapping::SchemeIfc4 ? L"IfcWall" : L"IfcWallStandardCase");
  }
  EXPECT_TRUE(Problems().empty());
}

}  // namespace
