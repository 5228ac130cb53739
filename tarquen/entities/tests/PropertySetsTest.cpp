// Property sets filled from property rows and read back as rows, catalog
// texts, the symbology a set carries (level name and colour), layers of
// levels, references to dates, and the script value's IFC2x3 rules.
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <hsa/core/level.h>
#include <hsa/core/list.h>
#include <hsa/core/model.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/props.h>
#include <hsa/port/text.h>
#include <hsa/testing/owned.h>
#include <velmora/script/MapValue.h>

#include "engine/DataGroupListModel.h"
#include "ifc2x3/IfcCalendarDate.h"
#include "ifc2x3/IfcComplexProperty.h"
#include "ifc2x3/IfcElementQuantity.h"
#include "ifc2x3/IfcPhysicalComplexQuantity.h"
#include "ifc2x3/IfcObjectReferenceSelect.h"
#include "ifc2x3/IfcPresentationLayerAssignment.h"
#include "ifc2x3/IfcPropertyReferenceValue.h"
#include "ifc2x3/IfcPropertySet.h"
#include "ifc2x3/IfcPropertySingleValue.h"
#include "ifc2x3/IfcRelDefinesByProperties.h"
#include "ifc2x3/IfcValue.h"
#include "ifc2x3/IfcWall.h"
#include "ifccheck_gtest.h"
#include "testing/Instances.h"
#include "testing/ImportFixture.h"
#include "testing/ModelFixture.h"
#include "testing/Rows.h"

using namespace ifc2x3;
using hsa::testing::Owned;
using tarquen::testing::ImportFixture;
using tarquen::testing::Rows;

namespace {

// Levels 5 "A-WALL", 6 "A-SLAB", 7 "Größe" and 8 without a name.
constexpr const char* kLevels = R"({"format": "hsa-design/1", "models": [{"name": "m", "units":
  {"master": 2075, "storage": 2075, "uorPerStorage": 10000}, "levels": [{"id": 5, "name": "A-WALL", "colour": 3},
  {"id": 6, "name": "A-SLAB", "colour": 4}, {"id": 7, "name": "Größe"}, {"id": 8, "name": ""}], "elements": []}]})";

// Fills the six cells in the order the set code reads them: two fixed leading cells "Wall" and
// "Outer", then name, value, value type and set name. The row is inserted into `rows` and also
// returned, so a test can hand it to AddPropertyFromRow.
ListRow* AddRow(ListModel* rows, const wchar_t* name, const wchar_t* value, const wchar_t* valueType,
                const wchar_t* set) {
  ListRow* row = hsaListRow_create(rows);
  const wchar_t* cells[] = {L"Wall", L"Outer", name, value, valueType, set};
  for (int i = 0; i < 6; ++i) hsaListCell_setDisplayText(hsaListRow_getCellAtIndex(row, i), cells[i]);
  hsaListModel_insertRow(rows, row, -1);
  return row;
}

// Each test starts from the kLevels design loaded into the session, with the model "sets" opened
// as current, so level ids 5 to 8 and their names exist. When the base fixture skipped or failed,
// SetUp returns before loading.
class PropertySets : public ImportFixture {
 protected:
  void SetUp() override {
    ImportFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(kLevels, "", &error)) << error;
    OpenAsCurrent("sets");
  }
  // The set gets a global id and owner before its name. It is related to no object; tests that
  // need a relation build one themselves.
  IfcPropertySet* NewSet(const char* name) {
    auto* set = IfcPropertySet::Create(Design());
    set->InitGlobalIdAndOwner();
    set->Name(name);
    return set;
  }
  // Stores the number in the IfcInteger branch of the value select. Later tests show such a
  // property giving the row value "4" and the text line "PROPERTY,IfcInteger,Count,4".
  IfcPropertySingleValue* Integer(const char* name, int64_t number) {
    auto* property = IfcPropertySingleValue::Create(Design());
    property->Name(name);
    IfcValue value = IfcValue::Create(Design());
    value._IfcInteger(number);
    property->NominalValue(value);
    return property;
  }
  // `name` is used as both Name and UsageName. Members keep the order given, which the colour
  // reading depends on. With no members, HasProperties is still initialised, to an empty list.
  IfcComplexProperty* Complex(const char* name, const std::vector<IfcProperty*>& members) {
    auto* complex = IfcComplexProperty::Create(Design());
    complex->Name(name);
    complex->UsageName(name);
    auto list = complex->init_HasProperties();
    for (IfcProperty* member : members) list.push_back(member);
    return complex;
  }
  // Saves the model, checks the file and reads back the set of that name.
  IfcPropertySet* WriteAndReadBack(const char* name) {
    // This is EXPECT, not ASSERT, because gtest's fatal assertions only compile in functions
    // returning void.
    EXPECT_EQ(VNTarquenModel_save(m_model), 0);
    // The read-back assumes the save wrote "sets.ifc" into the fixture's scratch directory.
    const std::string path = (m_scratch->Path() / "sets.ifc").string();
    hsa::testing::ExpectValidIfcFile(path, "IFC2X3", false);
    // The read design is kept in m_read, and the returned set belongs to it rather than to
    // Design().
    m_read = RoseDesign::Read(path);
    if (!m_read) return nullptr;
    // The first set whose name equals `name` exactly, letter case included, is returned. Unnamed
    // sets are passed over by the null check.
    RoseCursor cursor(m_read, IfcPropertySet::Domain());
    while (RoseObject* object = cursor.Next())
      if (auto* set = rose_cast<IfcPropertySet>(object); set && set->Name() && std::string(set->Name()) == name)
        return set;
    return nullptr;
  }

  // Stays null until WriteAndReadBack has read a file.
  RoseDesign* m_read = nullptr;
};

// One property per row: a name already there in any letter case and a row
// without value add nothing; names and values of any script come back unchanged.
TEST_F(PropertySets, RowsBecomePropertiesThatReadBackAsRows) {
  // `added` is what AddPropertyFromRow returns for the row: 1 when a property is added, 0 when
  // nothing is added.
  const struct {
    const wchar_t* name;
    const wchar_t* value;
    const wchar_t* valueType;
    int added;
  } cases[] = {
      {L"Width", L"0.3", L"bWorkingUnitsType", 1},
      {L"WIDTH", L"0.5", L"bWorkingUnitsType", 0},
      {L"Empty", L"", L"string", 0},
      {L"Länge", L"2.5", L"bWorkingUnitsType", 1},
      {L"Größe", L"Größe über 3 m", L"string", 1},
      {L"Count", L"4", L"integer", 1},
      {L"Fire", L"False", L"boolean", 1},
      {L"Area", L"12.25", L"bAreaUnitsType", 1},
  };
  Rows rows(DataGroupListModel_create(false));
  IfcPropertySet* set = NewSet("Hsa_Größen");
  for (const auto& c : cases) {
    ListRow* row = AddRow(rows.get(), c.name, c.value, c.valueType, L"Hsa_Größen");
    // Each row carries the set's own name in its last cell. "WIDTH" after "Width" and the empty
    // "Empty" both give 0.
    EXPECT_EQ(set->AddPropertyFromRow(row, nullptr), c.added) << pw::ToUtf8(c.name);
  }
  EXPECT_FALSE(set->IsEmpty());
  IfcPropertySet* back = WriteAndReadBack("Hsa_Größen");
  ASSERT_NE(back, nullptr);
  Rows read(DataGroupListModel_create(false));
  // The catalog text "Wall$Outer" becomes the first two cells. Only six rows come back, since the
  // two refused rows were never added. Values are reformatted on the way back: 0.3 of
  // bWorkingUnitsType becomes "0.300000" typed IfcLengthMeasure, "False" becomes "false" typed
  // IfcBoolean, and string becomes IfcText.
  ASSERT_EQ(back->AddToListModel(read.get(), "Wall$Outer"), 0);
  EXPECT_EQ(Cells(read.get(), {0, 1, 2, 3, 4, 5}), (std::vector<std::string>{
                                                       "Wall|Outer|Width|0.300000|IfcLengthMeasure|Hsa_Größen",
                                                       "Wall|Outer|Länge|2.500000|IfcLengthMeasure|Hsa_Größen",
                                                       "Wall|Outer|Größe|Größe über 3 m|IfcText|Hsa_Größen",
                                                       "Wall|Outer|Count|4|IfcInteger|Hsa_Größen",
                                                       "Wall|Outer|Fire|false|IfcBoolean|Hsa_Größen",
                                                       "Wall|Outer|Area|12.250000|IfcAreaMeasure|Hsa_Größen",
                                                   }));
  // Values by name in any letter case.
  CMapValue value;
  // One CMapValue serves every lookup, and each call overwrites it. After the text "Größe über 3
  // m", the missing name leaves it undefined rather than keeping the old text.
  back->GetPropertyValue("länge", value);
  EXPECT_DOUBLE_EQ(value.ToDouble(), 2.5);
  back->GetPropertyValue("width", value);
  EXPECT_DOUBLE_EQ(value.ToDouble(), 0.3);
  back->GetPropertyValue("Größe", value);
  EXPECT_EQ(pw::ToUtf8(value.ToString()), "Größe über 3 m");
  back->GetPropertyValue("Missing", value);
  EXPECT_TRUE(value.IsUndefined());
}

// The catalog text is split at '$' into type and item, and only the first two parts count. A
// missing item becomes "default". A missing type falls back to the item ("$B" gives "B|default"),
// or to the set name "Pset_X" when both are empty. A null catalog leaves both cells empty.
TEST_F(PropertySets, CatalogTextGivesTypeAndItem) {
  const struct {
    const char* catalog;  // null: none
    const char* cells;    // type|item
  } cases[] = {
      {"A$B", "A|B"},
      {"A$", "A|default"},
      {"$B", "B|default"},
      {"", "Pset_X|default"},
      {"A$B$C", "A|B"},
      {"$$", "Pset_X|default"},
      {"Größe$Länge", "Größe|Länge"},
      {nullptr, "|"},
  };
  // One property serves every case. Each case writes into a fresh row model, so Cells sees only
  // that case's row.
  IfcPropertySingleValue* property = Integer("N", 1);
  for (const auto& c : cases) {
    Rows rows(DataGroupListModel_create(false));
    ASSERT_EQ(property->AddToListModel(rows.get(), c.catalog, "Pset_X"), 0);
    EXPECT_EQ(Cells(rows.get(), {0, 1}), std::vector<std::string>{c.cells}) << (c.catalog ? c.catalog : "null");
  }
}

// A complex property is flattened: each of its members gives its own row in member order, under
// the set's name in cell 5. The complex itself gives no row, and the plain member "Count" follows
// after it.
TEST_F(PropertySets, ComplexPropertiesWriteOneRowPerMemberUnderTheSetName) {
  IfcPropertySet* set = NewSet("Pset_Colours");
  auto members = set->init_HasProperties();
  members.push_back(Complex("Color", {Integer("Red", 1), Integer("Green", 2), Integer("Blue", 3)}));
  members.push_back(Integer("Count", 4));
  Rows rows(DataGroupListModel_create(false));
  ASSERT_EQ(set->AddToListModel(rows.get(), "T$I"), 0);
  EXPECT_EQ(Cells(rows.get(), {2, 3, 5}), (std::vector<std::string>{"Red|1|Pset_Colours", "Green|2|Pset_Colours",
                                                                    "Blue|3|Pset_Colours", "Count|4|Pset_Colours"}));
  // Text lines: one per member with a line (integers have one).
  Owned<hsaVNWStringList_free> lines;
  // The text lines flatten the set the same way the rows do, with no line for the complex property
  // itself.
  ASSERT_EQ(set->GetPropertyStrings(lines.Out()), 0);
  wchar_t* joined = nullptr;
  ASSERT_EQ(hsaVNWStringList_getWideCharString(lines, L"\n", &joined), 0);
  EXPECT_EQ(pw::ToUtf8(joined),
            "PROPERTY,IfcInteger,Red,1\nPROPERTY,IfcInteger,Green,2\nPROPERTY,IfcInteger,Blue,3\n"
            "PROPERTY,IfcInteger,Count,4");
  // The joined text is released with the library's own free call once it has been compared.
  hsaVNWStringClass_freeMem(joined);

  // Without members: no rows, no lines; an empty set.
  IfcComplexProperty* bare = IfcComplexProperty::Create(Design());
  // A complex property whose HasProperties was never set gives 32768 both for rows and for text
  // lines, even when `rows` is valid.
  EXPECT_EQ(bare->AddToListModel(rows.get(), "", "S"), 32768);
  Owned<hsaVNWStringList_free> none;
  EXPECT_EQ(bare->GetAsStrings(none.Out()), 32768);
  IfcPropertySet* empty = NewSet("Empty");
  EXPECT_TRUE(empty->IsEmpty());
  // An empty set with a row model returns 0 and adds nothing to the four rows already there. A
  // null model, or a null out-parameter for the lines, gives 32768.
  EXPECT_EQ(empty->AddToListModel(rows.get(), ""), 0);
  EXPECT_EQ(empty->AddToListModel(nullptr, ""), 32768);
  EXPECT_EQ(empty->GetPropertyStrings(none.Out()), 32768);
  EXPECT_EQ(empty->GetPropertyStrings(nullptr), 32768);
}

// A level name and a colour go into a set and come back into a symbology.
TEST_F(PropertySets, SymbologyComesBackFromItsProperties) {
  PlxModelRef* model = hsaModelRef_getActive();
  Owned<hsaVNSymbologyList_free> symbologies;
  ASSERT_EQ(hsaVNSymbologyList_construct(symbologies.Out()), 0);
  // Every case below reuses this one symbology, the first of the constructed list.
  vnsymbology* symbology = hsaVNSymbologyList_getSymbology(symbologies, 0);

  const struct {
    uint32_t level;
    const char* label;
  } levels[] = {{6, "A-SLAB"}, {7, "Größe"}, {8, "Default"}};
  // SetFromSymbology turns the symbology's level into a single value named "Layername" whose
  // IfcLabel is the level name. Level 8 has an empty name, so its label is "Default". GetSymbology
  // is skipped for level 8 because no level of kLevels is called "Default".
  for (const auto& l : levels) {
    ASSERT_EQ(hsaVNSymbology_setAll2(symbology, 3, 0, 0, l.level), 0);
    auto* layer = IfcPropertySingleValue::Create(Design());
    EXPECT_EQ(layer->SetFromSymbology(symbology), 0) << l.label;
    EXPECT_STREQ(layer->Name(), "Layername");
    EXPECT_STREQ(layer->NominalValue()._IfcLabel(), l.label);
    if (l.level == 8) continue;
    // The level is reset to 5 before reading, so finding the case's level afterwards shows that it
    // came from the property.
    ASSERT_EQ(hsaVNSymbology_setAll2(symbology, 3, 0, 0, 5), 0);
    ASSERT_EQ(layer->GetSymbology(symbology), 0) << l.label;
    EXPECT_EQ(hsaVNSymbology_getLevelId(symbology, model, 0), l.level) << l.label;
  }

  // Colour 4 as bytes, and back.
  ASSERT_EQ(hsaVNSymbology_setAll2(symbology, 4, 0, 0, 5), 0);
  auto* colour = IfcComplexProperty::Create(Design());
  // For colour 4, the complex property holds three IfcInteger members, Red, Green and Blue, in
  // that order. Their values equal the bytes hsaColor_elementColorToRGB gives for colour 4 in the
  // active model.
  ASSERT_EQ(colour->SetFromSymbology(symbology), 0);
  RgbColorDef rgb;
  ASSERT_EQ(hsaColor_elementColorToRGB(4, model, &rgb, nullptr, false), 0);
  const auto members = colour->HasProperties();
  ASSERT_EQ(members.size(), 3u);
  const std::pair<const char*, int> expected[] = {{"Red", rgb.red}, {"Green", rgb.green}, {"Blue", rgb.blue}};
  for (size_t i = 0; i < 3; ++i) {
    auto* single = rose_cast<IfcPropertySingleValue>(members[i]);
    EXPECT_STREQ(single->Name(), expected[i].first);
    EXPECT_EQ(single->NominalValue()._IfcInteger(), expected[i].second);
  }

  // Only the order of the members counts: Blue 255, Red 0, Green 0 is red.
  IfcComplexProperty* upper = Complex("COLOR", {Integer("Blue", 255), Integer("Red", 0), Integer("Green", 0)});
  IfcPropertySet* set = NewSet("Pset_Draughting");
  auto setMembers = set->init_HasProperties();
  setMembers.push_back(upper);
  // The set finds the colour property even though it is named "COLOR" in upper case. The result is
  // checked against the element colour the model gives for pure red, not against a fixed colour
  // number.
  ASSERT_EQ(set->GetSymbology(symbology), 0);
  const RgbColorDef red{255, 0, 0};
  EXPECT_EQ(hsaVNSymbology_getColor(symbology), hsaColor_elementColorFromRGB(model, &red));

  // A colour with only one member, a single value not named "Layername", and a null symbology each
  // give 32768.
  EXPECT_EQ(Complex("Colour", {Integer("Red", 1)})->GetSymbology(symbology), 32768);
  EXPECT_EQ(Integer("Level", 1)->GetSymbology(symbology), 32768);
  EXPECT_EQ(set->GetSymbology(nullptr), 32768);
}

// The sets of an object as the import reads them: rows of every set but the
// draughting set in any letter case, under the catalog text of the set's
// relation (without a Description the item "default"); the symbology of the
// draughting sets in their order; the names and text lines of every set.
TEST_F(PropertySets, AnObjectsSetsAsTheImportReadsThem) {
  auto* wall = IfcWall::Create(Design());
  wall->InitGlobalIdAndOwner();
  // The relation's Name becomes the catalog type of the rows. With no Description set, the item is
  // "default".
  auto relate = [&](IfcPropertySet* set, const char* name) {
    auto* relation = IfcRelDefinesByProperties::Create(Design());
    relation->InitGlobalIdAndOwner();
    relation->Name(name);
    relation->init_RelatedObjects().push_back(wall);
    relation->RelatingPropertyDefinition(set);
  };
  Owned<hsaVNSymbologyList_free> symbologies;
  ASSERT_EQ(hsaVNSymbologyList_construct(symbologies.Out()), 0);
  vnsymbology* symbology = hsaVNSymbologyList_getSymbology(symbologies, 0);
  ASSERT_EQ(hsaVNSymbology_setAll2(symbology, 3, 0, 0, 6), 0);
  // Level 6 gives a "Layername" property labelled "A-SLAB".
  auto* layer = IfcPropertySingleValue::Create(Design());
  ASSERT_EQ(layer->SetFromSymbology(symbology), 0);

  IfcPropertySet* own = NewSet("Pset_Own");
  own->init_HasProperties().push_back(Integer("Count", 4));
  relate(own, "Wall");
  // The upper-case "PSET_DRAUGHTING" is still treated as the draughting set: it gives no rows, but
  // it does give its level.
  IfcPropertySet* upper = NewSet("PSET_DRAUGHTING");
  upper->init_HasProperties().push_back(layer);
  relate(upper, "Draughting");
  IfcPropertySet* draughting = NewSet("Pset_Draughting");
  draughting->init_HasProperties().push_back(
      Complex("Color", {Integer("Red", 255), Integer("Green", 0), Integer("Blue", 0)}));
  relate(draughting, "Draughting");

  Rows rows(DataGroupListModel_create(false));
  // Only Pset_Own gives a row: type "Wall" from its relation, item "default", set name in cell 5.
  ASSERT_EQ(wall->GetPropertySetsListModel(rows.get()), 0);
  EXPECT_EQ(Cells(rows.get(), {0, 1, 2, 3, 5}), std::vector<std::string>{"Wall|default|Count|4|Pset_Own"});

  // Level 5 is set first, so level 6 after the read must come from PSET_DRAUGHTING. The colour red
  // comes from Pset_Draughting, so both draughting sets feed the one symbology.
  ASSERT_EQ(hsaVNSymbology_setAll2(symbology, 3, 0, 0, 5), 0);
  ASSERT_EQ(wall->GetDraughtingSymbology(symbology), 0);
  PlxModelRef* model = hsaModelRef_getActive();
  EXPECT_EQ(hsaVNSymbology_getLevelId(symbology, model, 0), 6u);
  const RgbColorDef red{255, 0, 0};
  EXPECT_EQ(hsaVNSymbology_getColor(symbology), hsaColor_elementColorFromRGB(model, &red));

  Owned<hsaVNWStringList_free> names;
  // Every set, draughting ones included, gives a PROPERTYNAME line followed by its property lines,
  // in the order the sets were related.
  ASSERT_EQ(wall->GetPropertySetNames(names.Out()), 0);
  wchar_t* joined = nullptr;
  ASSERT_EQ(hsaVNWStringList_getWideCharString(names, L"\n", &joined), 0);
  EXPECT_EQ(pw::ToUtf8(joined),
            "PROPERTYNAME,Pset_Own\nPROPERTY,IfcInteger,Count,4\nPROPERTYNAME,PSET_DRAUGHTING\n"
            "PROPERTY,IfcLabel,Layername,A-SLAB\nPROPERTYNAME,Pset_Draughting\nPROPERTY,IfcInteger,Red,255\n"
            "PROPERTY,IfcInteger,Green,0\nPROPERTY,IfcInteger,Blue,0");
  hsaVNWStringClass_freeMem(joined);
}

// What `read` answers when run in a child process, or how the child ended otherwise.
std::string ReadInChild(const std::function<std::string()>& read) {
  // The parent closes its write end before reading. Otherwise read() would never see end of file
  // and would block after the child exits.
  int pipe[2];
  if (::pipe(pipe) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child < 0) return "no fork";
  // The child closes the read end, sends the whole answer in one write, and leaves with _exit.
  // That skips atexit handlers and stdio flushing, so gtest state copied into the child is not
  // torn down twice. A short write gives exit 1.
  if (child == 0) {
    ::close(pipe[0]);
    const std::string answer = read();
    const bool written = ::write(pipe[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(pipe[1]);
  std::string answer;
  char buffer[4096];
  // Reads in 4096-byte pieces until end of file or an error, appending each piece.
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<size_t>(n));
  ::close(pipe[0]);
  int status = 0;
  // Reaping the child decodes its status. An end by signal gives "ended by signal" with the signal
  // number, and a nonzero exit gives "exit" with the code. Either way the line checks fail with
  // that text, and the test process itself keeps running.
  if (::waitpid(child, &status, 0) != child) return "lost the child";
  if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? answer : "exit " + std::to_string(WEXITSTATUS(status));
}

// Complex properties that hold themselves, directly or through another, nest deeper than any
// file needs or share their members at every level are read as far as they go, with an error
// naming the one where the reading stopped; complex quantities are never walked. Each wall is read
// as the import reads it, in a child process: such files used to end the process.
TEST_F(PropertySets, ComplexPropertiesInACycleOrNestedWithoutEndAreReadAsFarAsTheyGo) {
  // Each case gets its own wall, related to its set by an unnamed relation.
  const auto relate = [&](IfcPropertySetDefinition* set) {
    auto* wall = IfcWall::Create(Design());
    wall->InitGlobalIdAndOwner();
    auto* relation = IfcRelDefinesByProperties::Create(Design());
    relation->InitGlobalIdAndOwner();
    relation->init_RelatedObjects().push_back(wall);
    relation->RelatingPropertyDefinition(set);
    return wall;
  };
  const auto inSet = [&](IfcProperty* property) {
    IfcPropertySet* set = NewSet("Pset_Loop");
    set->init_HasProperties().push_back(property);
    return relate(set);
  };
  // The trailing space keeps a prefix check for "#12 " from also matching "#123".
  const auto id = [](const RoseObject* object) { return std::to_string(object->EntityId()) + " "; };

  IfcComplexProperty* itself = Complex("Itself", {Integer("Kept", 1)});
  // Adding the property to its own members makes a cycle of one. First and Second then make a
  // cycle of two, with Kept 2 inside Second.
  itself->HasProperties().push_back(itself);
  IfcComplexProperty* first = Complex("First", {});
  IfcComplexProperty* second = Complex("Second", {Integer("Kept", 2), first});
  first->HasProperties().push_back(second);
  // A chain far deeper than the stack would take read member by member.
  std::vector<IfcComplexProperty*> chain{Complex("Bottom", {Integer("Kept", 3)})};
  // The chain grows to 100001 complex properties, and chain.back() is the top one that goes into
  // the set.
  for (int i = 0; i < 100000; ++i) chain.push_back(Complex("Level", {chain.back()}));
  // Each level holds the next twice: 2 to the 40th reads of the bottom.
  IfcComplexProperty* shared = Complex("Bottom", {Integer("Kept", 4)});
  // Forty wrappings, each holding the previous one twice, give 2^40 (about 1.1e12) paths to the
  // bottom integer, though only 41 complex properties exist.
  for (int i = 0; i < 40; ++i) shared = Complex("Twice", {shared, shared});
  auto* quantities = IfcElementQuantity::Create(Design());
  quantities->InitGlobalIdAndOwner();
  quantities->Name("BaseQuantities");
  // A physical complex quantity holding itself, inside an element quantity. The child looks it up
  // through FindQuantity("Loop").
  auto* loop = IfcPhysicalComplexQuantity::Create(Design());
  loop->Name("Loop");
  loop->init_HasQuantities().push_back(loop);
  quantities->init_Quantities().push_back(loop);

  // A null `reason` means no error line at all is expected. For "deep", the top of the chain is
  // chain[size-1], counted as level 1, so chain[size-65] is level 65, the first one past 64.
  // Nothing is read there, hence " rows 0".
  const struct {
    const char* what;
    IfcWall* wall;
    std::string read;    // the set's text lines after its name line, and the number of rows
    std::string error;   // how each read's error starts
    const char* reason;  // and what it says
  } cases[] = {
      {"itself", inSet(itself), "PROPERTY,IfcInteger,Kept,1 rows 1", id(itself), "holds itself"},
      {"two", inSet(first), "PROPERTY,IfcInteger,Kept,2 rows 1", id(first), "holds itself"},
      {"deep", inSet(chain.back()), " rows 0", id(chain[chain.size() - 65]), "is nested more than 64"},
      {"shared", inSet(shared), "", "", "shares its members so often"},
      {"quantity", relate(quantities), " rows 0", "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The reads, then one line per message.
    const std::string answer = ReadInChild([&] {
      hsa::TheJournal().Clear();
      std::string read;
      Owned<hsaVNWStringList_free> names;
      wchar_t* joined = nullptr;
      if (c.wall->GetPropertySetNames(names.Out()) == 0 &&
          hsaVNWStringList_getWideCharString(names, L"|", &joined) == 0) {
        // Without the set's name line.
        const std::string text = pw::ToUtf8(joined);
        // Everything up to the first '|' is the set's name line. When the text has no '|', only
        // the name line was there and `read` stays empty.
        if (text.find('|') != std::string::npos) read = text.substr(text.find('|') + 1);
        hsaVNWStringClass_freeMem(joined);
      }
      Rows rows(DataGroupListModel_create(false));
      c.wall->GetPropertySetsListModel(rows.get());
      read.append(" rows ").append(std::to_string(hsaListModel_getRowCount(rows.get())));
      CMapValue value;
      if (IfcPhysicalQuantity* quantity = c.wall->FindQuantity("Loop", nullptr)) quantity->GetValue(value);
      if (!value.IsUndefined()) read.append(" and a value");
      for (const std::string& message : tarquen::testing::Messages()) read.append("\n").append(message);
      return read;
    });
    std::vector<std::string> lines;
    // The answer is split at '\n'. The loop runs while `at <= size`, so "a\nb" gives two lines and
    // an empty answer still gives one empty line.
    for (size_t at = 0, end; at <= answer.size(); at = end + 1) {
      end = std::min(answer.find('\n', at), answer.size());
      lines.push_back(answer.substr(at, end - at));
    }
    // For "shared", c.read is empty, so what was read is not checked; only the errors are.
    if (!c.read.empty()) {
      EXPECT_EQ(lines[0], c.read) << answer;
    }
    // One error for each of the two reads: lines and rows.
    ASSERT_EQ(lines.size(), c.reason ? 3u : 1u) << answer;
    for (size_t i = 1; i < lines.size(); ++i) {
      // rfind(..., 0) == 0 tests for a prefix. For "shared", c.error is empty, so only "10: The
      // complex property #" is required.
      EXPECT_EQ(lines[i].rfind("10: The complex property #" + c.error, 0), 0u) << lines[i];
      EXPECT_NE(lines[i].find(c.reason), std::string::npos) << lines[i];
    }
  }
}

TEST_F(PropertySets, HostSetsBecomeOneComplexProperty) {
  // The host set "Fenster" gets "Höhe" as a length measure of 1.25 and "Note" with neither type
  // nor value.
  Owned<hsaVNPropertySet_free> host(hsaVNPropertySet_create(L"Fenster"));
  ASSERT_EQ(hsaVNPropertySet_addProperty(host, L"Höhe", L"IfcLengthMeasure", 4, L"1.25"), 0);
  ASSERT_EQ(hsaVNPropertySet_addProperty(host, L"Note", nullptr, 1, nullptr), 0);
  IfcPropertySet* set = NewSet("");
  // The set takes the given name and wraps every host property in one complex property with that
  // name as Name and UsageName. "Note" stays a member, but without a nominal value.
  ASSERT_EQ(set->SetFromHostPropertySet(host, nullptr, L"Fenster"), 0);
  EXPECT_STREQ(set->Name(), "Fenster");
  ASSERT_EQ(set->HasProperties().size(), 1u);
  auto* complex = rose_cast<IfcComplexProperty>(set->HasProperties()[0]);
  ASSERT_NE(complex, nullptr);
  EXPECT_STREQ(complex->Name(), "Fenster");
  EXPECT_STREQ(complex->UsageName(), "Fenster");
  ASSERT_EQ(complex->HasProperties().size(), 2u);
  auto* height = rose_cast<IfcPropertySingleValue>(complex->HasProperties()[0]);
  EXPECT_STREQ(height->Name(), "Höhe");
  EXPECT_DOUBLE_EQ(height->NominalValue()._IfcLengthMeasure(), 1.25);
  EXPECT_FALSE(rose_cast<IfcPropertySingleValue>(complex->HasProperties()[1])->isset_NominalValue());
  // A null host set gives 32768.
  EXPECT_EQ(NewSet("")->SetFromHostPropertySet(nullptr, nullptr, L"None"), 32768);
}

TEST_F(PropertySets, OneLayerPerLevel) {
  PlxModelRef* model = hsaModelRef_getActive();
  // Layers are looked up by level id, with one layer for each. A null model and the active model
  // find the same layer, and the name comes from the level ("Größe" for 7). After four calls only
  // two layers exist.
  IfcPresentationLayerAssignment* wall = IfcPresentationLayerAssignment::FindOrCreateForLevel(5, nullptr);
  ASSERT_NE(wall, nullptr);
  EXPECT_EQ(IfcPresentationLayerAssignment::FindOrCreateForLevel(5, model), wall);
  IfcPresentationLayerAssignment* size = IfcPresentationLayerAssignment::FindOrCreateForLevel(7, model);
  EXPECT_NE(size, wall);
  EXPECT_STREQ(size->Name(), "Größe");
  EXPECT_EQ(IfcPresentationLayerAssignment::FindOrCreateForLevel(7, nullptr), size);
  EXPECT_EQ(tarquen::testing::Count(Design(), IfcPresentationLayerAssignment::Domain()), 2u);
}

TEST_F(PropertySets, ReferencesGiveTheirDateAsText) {
  auto* date = IfcCalendarDate::Create(Design());
  date->DayComponent(17);
  date->MonthComponent(5);
  date->YearComponent(2024);
  auto* reference = IfcPropertyReferenceValue::Create(Design());
  reference->Name("Installed");
  // The value starts as "stale" to show that a reference with no PropertyReference sets it to
  // undefined rather than leaving it as it was.
  CMapValue value(L"stale");
  reference->GetValue(value);
  EXPECT_TRUE(value.IsUndefined());
  IfcObjectReferenceSelect select = IfcObjectReferenceSelect::Create(Design());
  select._IfcCalendarDate(date);
  reference->PropertyReference(select);
  // A calendar date comes back as year, month and day joined by ':' without zero padding, so 17
  // May 2024 gives "2024:5:17".
  reference->GetValue(value);
  EXPECT_EQ(pw::ToUtf8(value.ToString()), "2024:5:17");
}

// The IFC2x3 script value is true for a non-empty text that is no number or
// a number above 0.0001 in magnitude.
TEST(ScriptValueIfc2x3, TruthFollowsTheText) {
  const struct {
    CMapValue value;
    bool truth;
  } cases[] = {
      {CMapValue(), false},        {CMapValue(0.0), false},        {CMapValue(0.0001), false},
      {CMapValue(0.00011), true},  {CMapValue(-0.5), true},        {CMapValue(L""), false},
      {CMapValue(L"0"), false},    {CMapValue(L"0.00005"), false}, {CMapValue(L"2e-3"), true},
      {CMapValue(L"false"), true}, {CMapValue(L"0 m"), true},      {CMapValue(L"-1"), true},
  };
  // Zero and exactly 0.0001 are false because the bound must be exceeded. The texts "", "0" and
  // "0.00005" are false. Texts that do not read as a number, such as "false" and "0 m", are true.
  for (const auto& c : cases) EXPECT_EQ(c.value.ToBool(), c.truth) << pw::ToUtf8(c.value.ToString());
  // A number far from the bound is decided without its text: it decides as its text does.
  const double inf = std::numeric_limits<double>::infinity();
  // Each number is compared with the value made from its own text, so numbers near the bound
  // (4.99999e-5, 1.0000049e-4), signed zeros, a subnormal, the infinities and NaN must decide as
  // their printed form does.
  for (const double number : {0.0, -0.0, 1e-320, 4.99999e-5, 5e-5, 9.999949e-5, 1.0000049e-4, 1.000006e-4, 1.99999e-4,
                              2e-4, -2.00001e-4, 0.5, 1.0, 1e6, 1e300, inf, -inf, std::nan("")}) {
    const CMapValue value(number);
    const CMapValue text(CString(value.ToString()));
    EXPECT_EQ(value.ToBool(), text.ToBool()) << number << " " << pw::ToUtf8(text.ToString());
  }
}

TEST(ScriptValueIfc2x3, ValueOfADataGroupPath) {
  Rows rows(DataGroupListModel_create(false));
  AddRow(rows.get(), L"Width", L"0.3", L"bWorkingUnitsType", L"Dimensions");
  AddRow(rows.get(), L"Fire", L"FALSE", L"boolean", L"Safety");
  AddRow(rows.get(), L"Note", L"Größe", L"string", L"Safety");
  const struct {
    const wchar_t* path;
    bool found;
    const char* text;  // the value's text
    const char* type;
  } cases[] = {
      {L"Dimensions/Width", true, "0.3", "bWorkingUnitsType"},
      {L"&Fire", true, "0", "boolean"},
      {L"Note", true, "Größe", "string"},
      {L"Safety/Width", false, "kept", "none"},
  };
  for (const auto& c : cases) {
    // A failed lookup leaves both value and type untouched, which is why they start as "kept" and
    // "none".
    CMapValue value(L"kept");
    CString type(L"none");
    // "Group/Name" matches the set cell and the name. A bare name matches in any group, and
    // "&Fire" also finds its row. The boolean "FALSE" reads back as "0". "Safety/Width" fails
    // because Width is only in Dimensions.
    EXPECT_EQ(value.SetFromDataGroupPath(rows.get(), c.path, &type), c.found) << pw::ToUtf8(c.path);
    EXPECT_EQ(pw::ToUtf8(value.ToString()), c.text) << pw::ToUtf8(c.path);
    EXPECT_EQ(pw::ToUtf8(type.GetString()), c.type) << pw::ToUtf8(c.path);
  }
  CMapValue value;
  // A null type pointer is allowed, while null rows give false.
  EXPECT_TRUE(value.SetFromDataGroupPath(rows.get(), L"Width", nullptr));
  EXPECT_FALSE(value.SetFromDataGroupPath(nullptr, L"Width", nullptr));
}

}  // namespace
