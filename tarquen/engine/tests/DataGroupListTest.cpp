// The property rows: writing, finding and reading rows, paths, quantity sets,
// the conversion of values by their unit type and the rounding to six decimals.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <hsa/core/list.h>
#include <hsa/core/model.h>
#include <hsa/core/units.h>
#include <hsa/journal.h>
#include <hsa/port/format.h>
#include <hsa/port/text.h>

#include "engine/DataGroupListModel.h"
#include "engine/ElementQuantities.h"
#include "engine/ModelViewUnits.h"
#include "engine/UnitConversion.h"
#include "testing/ModelFixture.h"
#include "testing/Rows.h"

using tarquen::testing::Messages;
using tarquen::testing::ModelFixture;
using tarquen::testing::Rows;

namespace {

class DataGroupList : public ModelFixture {
 protected:
  void TearDown() override {
    ModelViewUnits_Set(false);
    ModelFixture::TearDown();
  }
  static Rows Make(bool withXPath = false) { return Rows(DataGroupListModel_create(withXPath)); }
  // A row of a door data group with its GUID.
  static void Door(ListModel* list, const wchar_t* set, const wchar_t* name, const wchar_t* value,
                   const wchar_t* type = L"string") {
    DataGroupListModel_setProperty(list, value, 1.0, type, L"Door", L"Default", name, set, L"{G}", nullptr);
  }
  static std::string Cell(ListModel* list, int row, int column) {
    const wchar_t* text = hsaListCell_getDisplayText(hsaListModel_getCellAtIndexes(list, row, column));
    return text ? pw::ToUtf8(text) : "(none)";
  }
  static std::string Text(const wchar_t* text) { return text ? pw::ToUtf8(text) : "(null)"; }
  void ValuesOfSeveralPaths();
};

}  // namespace

TEST_F(DataGroupList, WritingTheSameRowTwiceKeepsOneRow) {
  Rows rows = Make();
  Door(rows.get(), L"Dimensions", L"Width", L"800");
  Door(rows.get(), L"Dimensions", L"Width", L"900");
  ASSERT_EQ(hsaListModel_getRowCount(rows.get()), 1);
  EXPECT_EQ(Cell(rows.get(), 0, DG_VALUE), "900");
  // An empty set finds the row by name and leaves its set alone; no GUID keeps the old one.
  DataGroupListModel_setProperty(rows.get(), L"1000", 1.0, L"string", nullptr, nullptr, L"Width", L"", L"", nullptr);
  ASSERT_EQ(hsaListModel_getRowCount(rows.get()), 1);
  EXPECT_EQ(Cell(rows.get(), 0, DG_VALUE), "1000");
  EXPECT_EQ(Cell(rows.get(), 0, DG_PROPERTY_SET), "Dimensions");
  EXPECT_EQ(Cell(rows.get(), 0, DG_GUID), "{G}");
  // Catalog type and item come from the table when either is not given.
  DataGroupListModel_setProperty(rows.get(), L"x", 1.0, L"string", L"Wall", nullptr, L"Mark", L"Identity", nullptr,
                                 L"Identity/@Mark");
  ASSERT_EQ(hsaListModel_getRowCount(rows.get()), 2);
  EXPECT_EQ(Cell(rows.get(), 1, DG_CATALOG_TYPE), "Door");
  EXPECT_EQ(Cell(rows.get(), 1, DG_CATALOG_ITEM), "Default");
  EXPECT_EQ(Cell(rows.get(), 1, DG_GUID), "(none)");
  // Seven columns have no room for the XPath; eight have.
  EXPECT_EQ(hsaListModel_getColumnCount(rows.get()), 7);
  Rows wide = Make(true);
  DataGroupListModel_setProperty(wide.get(), L"x", 1.0, L"string", L"Wall", L"Default", L"Mark", L"Identity", nullptr,
                                 L"Identity/@Mark");
  EXPECT_EQ(Cell(wide.get(), 0, DG_XPATH), "Identity/@Mark");
}

TEST_F(DataGroupList, ValuesConvertedByTheirUnitType) {
  struct Case {
    const wchar_t* value;
    double scale;
    const wchar_t* type;
    const char* stored;
  } cases[] = {
      {L"2500", 1000.0, L"bWorkingUnitsType", "2.5"},
      {L"2500", 1.0000001, L"bWorkingUnitsType", "2500"},  // within 1e-7 of 1: as given
      {L"2500", -1.0, L"bAreaUnitsType", "2500"},
      {L"2500000", 1000.0, L"bAreaUnitsType", "2.5"},
      {L"2500000000", 1000.0, L"bVolumeUnitsType", "2.5"},
      {L"2500", 1000.0, L"double", "2500"},
      {L"2500", 1000.0, L"BWorkingUnitsType", "2500"},  // the type is compared exactly
      // Every digit the rounding keeps.
      {L"12345678900", 1000.0, L"bWorkingUnitsType", "12345678.9"},
      {L"0.123", 1000.0, L"bWorkingUnitsType", "0.000123"},
      {L"12345.6789", 1000.0, L"bWorkingUnitsType", "12.345679"},
      {L"1234567000", 1000.0, L"bWorkingUnitsType", "1234567"},
      {L"-0.0004", 1000.0, L"bWorkingUnitsType", "0"},
  };
  for (const Case& c : cases) {
    Rows rows = Make();
    DataGroupListModel_setProperty(rows.get(), c.value, c.scale, c.type, L"T", L"I", L"P", L"S", nullptr, nullptr);
    EXPECT_EQ(Cell(rows.get(), 0, DG_VALUE), c.stored) << pw::ToUtf8(c.value) << " " << c.scale;
  }
  EXPECT_EQ(Text(DataGroupListModel_scaleValue(L"12345678.9", 1e-12, L"bWorkingUnitsType")), "1.23456789e+19");
  EXPECT_EQ(Text(DataGroupListModel_scaleValue(L"", 1000.0, L"bWorkingUnitsType")), "");
  EXPECT_EQ(Text(DataGroupListModel_scaleValue(nullptr, 1000.0, L"bWorkingUnitsType")), "(null)");
}

TEST_F(DataGroupList, AreasAndVolumesInSquareAndCubicMetresWithTheModelViewSwitch) {
  LoadDesign();  // 10000 UOR per metre
  ModelViewUnits_Set(true);
  // The scale is not used: square and cubic metres of the active model.
  EXPECT_EQ(Text(DataGroupListModel_scaleValue(L"250000000", 3.0, L"bAreaUnitsType")), "2.5");
  EXPECT_EQ(Text(DataGroupListModel_scaleValue(L"2500000000000", 3.0, L"bVolumeUnitsType")), "2.5");
  EXPECT_EQ(Text(DataGroupListModel_scaleValue(L"25000", 10000.0, L"bWorkingUnitsType")), "2.5");
}

// Base quantities of a cube of one metre with the model-view switch: lengths in the file's length
// unit, areas and volumes in square and cubic metres, whatever the host units per file unit (one
// host unit per millimetre left them in square and cubic millimetres before).
TEST_F(DataGroupList, BaseQuantitiesOfAMetreCubeInTheFileUnits) {
  struct Case {
    const char* what;
    int master;          // host standard unit of the file's length unit
    double uorPerMetre;  // the design's host units per metre
    double perFileUnit;  // host units per file length unit (the model's scale)
    const char* length;  // the edge in file units
  } cases[] = {
      {"millimetres, one host unit each", 2125, 1000.0, 1.0, "1000"},
      {"millimetres, 100 host units each", 2125, 100000.0, 100.0, "1000"},
      {"metres, 10000 host units each", 2075, 10000.0, 10000.0, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadDesignInUnits(c.master, c.uorPerMetre);
    if (HasFatalFailure()) return;
    ModelViewUnits_Set(true);
    Rows rows = Make();
    const double edge = c.uorPerMetre;
    DataGroupListModel_addBaseQuantity(rows.get(), edge, c.perFileUnit, L"bWorkingUnitsType", L"Length");
    DataGroupListModel_addBaseQuantity(rows.get(), edge * edge, c.perFileUnit, L"bAreaUnitsType", L"GrossSideArea");
    DataGroupListModel_addBaseQuantity(rows.get(), edge * edge * edge, c.perFileUnit, L"bVolumeUnitsType",
                                       L"GrossVolume");
    EXPECT_EQ(Cell(rows.get(), 0, DG_VALUE), c.length);
    EXPECT_EQ(Cell(rows.get(), 1, DG_VALUE), "1");
    EXPECT_EQ(Cell(rows.get(), 2, DG_VALUE), "1");
    // A row written by path keeps its value as given, area or not.
    DataGroupListModel_setPropertyByPath(rows.get(), L"Sizes/@Area", L"2500", L"bAreaUnitsType");
    EXPECT_EQ(Cell(rows.get(), 3, DG_VALUE), "2500");
  }
}

// A base quantity is written as its number's 30 digits would be, scaled or not: what the row
// holds is what the rows give for that text, for every unit type, scale and units switch.
TEST_F(DataGroupList, BaseQuantityRowIsThatOfItsNumbersText) {
  LoadDesign();
  const double values[] = {0.1,  1.0 / 3.0, 2e5 * 1.0000001, 123456789.123456789, 1.1920928955078125e-7, 1e300,
                           -2.5, -0.0,      HUGE_VAL,        std::nan("")};
  const double scales[] = {1.0, 1.00000001, 1000.0, 10000.0 / 3.0, -1.0, 1e-12};
  const wchar_t* types[] = {L"bWorkingUnitsType", L"bAreaUnitsType", L"bVolumeUnitsType", L"double"};
  for (bool metres : {false, true}) {
    ModelViewUnits_Set(metres);
    for (double value : values)
      for (double scale : scales)
        for (const wchar_t* type : types) {
          Rows quantity = Make(), general = Make();
          DataGroupListModel_addBaseQuantity(quantity.get(), value, scale, type, L"Q");
          DataGroupListModel_setProperty(general.get(), pw::FormatW(L"%.30g", value).c_str(), scale, type, nullptr,
                                         nullptr, L"Q", L"BaseQuantities", L"", nullptr);
          ASSERT_EQ(hsaListModel_getRowCount(quantity.get()), 1);
          for (int column = 0; column < 7; ++column)
            EXPECT_EQ(Cell(quantity.get(), 0, column), Cell(general.get(), 0, column))
                << value << " " << scale << " " << pw::ToUtf8(type) << " " << metres << " column " << column;
        }
  }
}

// Divisors asked once for many rows, and a product's quantity monitor that keeps them, write the
// rows that asking the host's unit conversion per row writes: every design unit, scale and switch,
// with the unit types interleaved.
TEST_F(DataGroupList, BaseQuantitiesWithKeptDivisorsAreThoseAskedPerRow) {
  struct Design {
    int master;
    double uorPerMetre;
  } designs[] = {{2125, 1000.0}, {2125, 100000.0}, {2075, 10000.0}, {1100, 3048.0}};
  const double values[] = {1.0, 0.1, 1.0 / 3.0, 2.5e7, 123456789.123456789, 1e-3, HUGE_VAL};
  const double scales[] = {1.0, 100.0, 10000.0 / 3.0, 304.8, -1.0};
  const wchar_t* types[] = {L"bAreaUnitsType", L"bWorkingUnitsType", L"bVolumeUnitsType", L"double",
                            L"bAreaUnitsType", L"bVolumeUnitsType",  L"bWorkingUnits",    L"BWorkingUnitsType",
                            L"bArea",          L"bOtherUnitsType"};
  for (const Design& d : designs) {
    LoadDesignInUnits(d.master, d.uorPerMetre);
    if (HasFatalFailure()) return;
    for (bool metres : {false, true}) {
      ModelViewUnits_Set(metres);
      for (double scale : scales) {
        QuantityDivisors divisors(scale);
        std::unique_ptr<ElementQuantities> monitor(ElementQuantities::InitFromElement(nullptr, scale));
        int n = 0;
        for (double value : values)
          for (const wchar_t* type : types) {
            // A list per row: the monitor writes the names of its list, which repeat.
            const auto quantity = static_cast<BaseQuantity>(n++ % (static_cast<int>(BaseQuantity::Nominal) + 1));
            const wchar_t* name = BaseQuantity_name(quantity);
            Rows perRow = Make(), kept = Make(), monitored = Make();
            DataGroupListModel_addBaseQuantity(perRow.get(), value, scale, type, name);
            DataGroupListModel_addBaseQuantity(kept.get(), value, divisors, type, name);
            monitor->SetTargetList(monitored.get());
            monitor->AddBaseQuantity(quantity, {value, type});
            monitor->SetTargetList(nullptr);
            ASSERT_EQ(hsaListModel_getRowCount(kept.get()), 1);
            ASSERT_EQ(hsaListModel_getRowCount(monitored.get()), 1);
            for (int column = 0; column < 7; ++column) {
              const std::string expected = Cell(perRow.get(), 0, column);
              EXPECT_EQ(Cell(kept.get(), 0, column), expected) << d.master << " " << metres << " " << scale;
              EXPECT_EQ(Cell(monitored.get(), 0, column), expected) << d.master << " " << metres << " " << scale;
            }
          }
      }
    }
  }
}

TEST_F(DataGroupList, ReadingARowByNameAndSet) {
  Rows rows = Make();
  Door(rows.get(), L"Dimensions", L"Width", L"");
  Door(rows.get(), L"Frame", L"WIDTH", L"70", L"bWorkingUnitsType");
  Door(rows.get(), L"Frame", L"Depth", L"120");
  struct Case {
    const wchar_t *set, *name;
    int result;
    const char *value, *type;
  } cases[] = {
      // Without a set an empty value gives way to a later row with one.
      {nullptr, L"width", 0, "70", "bWorkingUnitsType"},
      // With a set the first match stands, empty or not.
      {L"dimensions", L"Width", 0, "", "string"},
      {L"Frame", L"Depth", 0, "120", "string"},
      {L"Frame", L"Height", 32768, "", ""},
      {L"", L"", 0, "70", "bWorkingUnitsType"},  // nothing asked: the first row with a value
  };
  for (const Case& c : cases) {
    const wchar_t *value = nullptr, *type = nullptr, *catalogType = nullptr, *item = nullptr;
    EXPECT_EQ(DataGroupListModel_getProperty(rows.get(), c.set, c.name, &value, &type, &catalogType, &item), c.result);
    EXPECT_EQ(Text(value), c.value) << Text(c.set) << "/" << Text(c.name);
    EXPECT_EQ(Text(type), c.type) << Text(c.set) << "/" << Text(c.name);
    EXPECT_EQ(Text(catalogType), c.result == 0 ? "Door" : "");
  }
  EXPECT_EQ(DataGroupListModel_getProperty(nullptr, nullptr, L"Width", nullptr, nullptr, nullptr, nullptr), 32768);
  // Finding a row compares exactly.
  EXPECT_EQ(DataGroupListModel_findRow(rows.get(), L"frame", L"Depth"), nullptr);
  ListRow* row = nullptr;
  EXPECT_EQ(Text(DataGroupListModel_findPropertyValue(rows.get(), L"Frame", L"Depth", &row)), "120");
  EXPECT_EQ(Text(DataGroupListModel_getCellText(row, DG_PROPERTY_SET, L"?")), "Frame");
  EXPECT_EQ(Text(DataGroupListModel_getCellText(row, 9, L"?")), "?");
}

TEST_F(DataGroupList, PathsAndTheirForms) {
  struct Case {
    const wchar_t* path;
    const char *set, *name;
  } cases[] = {
      {L"&Width", "", "Width"},
      {L"Frame/Depth", "Frame", "Depth"},
      {L"Width", "", "Width"},
      // No data group knows these paths: they stand for themselves.
      {L"@ArchDoor", "@ArchDoor", ""},
      {L"ArchDoor/Dimensions/@width", "ArchDoor", "ArchDoor/Dimensions/@width"},
  };
  for (const Case& c : cases) {
    wchar_t set[DG_PATH_CHARS], name[DG_PATH_CHARS];
    DataGroupListModel_splitPath(c.path, set, name);
    EXPECT_EQ(pw::ToUtf8(set), c.set) << pw::ToUtf8(c.path);
    EXPECT_EQ(pw::ToUtf8(name), c.name) << pw::ToUtf8(c.path);
  }
  const std::wstring longName(300, L'n');
  wchar_t set[DG_PATH_CHARS], name[DG_PATH_CHARS];
  DataGroupListModel_splitPath((longName + L"/" + longName).c_str(), set, name);
  EXPECT_EQ(std::wstring(set).size(), 255u);
  EXPECT_EQ(std::wstring(name).size(), 254u);
  // A path of an attribute whose head is about as long as a path may be: unnamed, each stands for
  // itself, cut to 254 characters.
  for (size_t length : {size_t{254}, size_t{255}, size_t{256}, size_t{300}}) {
    const std::wstring head = std::wstring(length - 1, L'h') + L"d";
    const std::wstring path = head + L"/@x";
    DataGroupListModel_splitPath(path.c_str(), set, name);
    EXPECT_EQ(std::wstring(set), head.substr(0, 254)) << length;
    EXPECT_EQ(std::wstring(name), path.substr(0, 254)) << length;
  }

  Rows rows = Make();
  Door(rows.get(), L"Frame", L"Depth", L"120");
  const wchar_t* value = nullptr;
  EXPECT_EQ(DataGroupListModel_getPropertyByPath(rows.get(), L"&Depth", &value, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Text(value), "120");
  EXPECT_EQ(DataGroupListModel_getPropertyByPath(rows.get(), nullptr, &value, nullptr, nullptr, nullptr), 32768);
  // "&" names a property to read, but a property set to test for.
  EXPECT_TRUE(DataGroupListModel_hasPropertyPath(rows.get(), L"&Frame"));
  EXPECT_FALSE(DataGroupListModel_hasPropertyPath(rows.get(), L"&Depth"));
  EXPECT_TRUE(DataGroupListModel_hasPropertyPath(rows.get(), L"Frame/Depth"));
  EXPECT_FALSE(DataGroupListModel_hasPropertyPath(rows.get(), L"Frame/Width"));
  EXPECT_FALSE(DataGroupListModel_hasPropertyPath(rows.get(), L"ArchDoor/Dimensions/@width"));  // no display name
  EXPECT_FALSE(DataGroupListModel_hasPropertyPath(rows.get(), nullptr));
  EXPECT_TRUE(DataGroupListModel_hasColumnValue(rows.get(), L"&Door", DG_CATALOG_TYPE));
  EXPECT_FALSE(DataGroupListModel_hasColumnValue(rows.get(), L"&Window", DG_CATALOG_TYPE));
  EXPECT_FALSE(DataGroupListModel_hasColumnValue(rows.get(), L"Door", DG_CATALOG_TYPE));  // no display name
  // Written by path: the catalog of the table, no GUID.
  DataGroupListModel_setPropertyByPath(rows.get(), L"Frame/Width", L"90", L"string");
  ASSERT_EQ(hsaListModel_getRowCount(rows.get()), 2);
  EXPECT_EQ(Cell(rows.get(), 1, DG_CATALOG_TYPE), "Door");
  EXPECT_EQ(Cell(rows.get(), 1, DG_PROPERTY_SET), "Frame");
  EXPECT_EQ(Cell(rows.get(), 1, DG_GUID), "");
}

// Several paths looked up in one pass find, each, the very cell a lookup of that path alone finds,
// with the paths' splits kept (a display-name cache open) and without.
TEST_F(DataGroupList, ValuesOfSeveralPathsAreThoseOfEachPathAlone) {
  for (const bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "splits kept" : "splits made each time");
    if (kept) {
      ASSERT_EQ(VNIfcDataGroup_openDisplayNameCache(), 0);
    }
    ValuesOfSeveralPaths();
    if (kept) VNIfcDataGroup_closeDisplayNameCache();
  }
}

void DataGroupList::ValuesOfSeveralPaths() {
  Rows rows = Make();
  Door(rows.get(), L"Frame", L"Width", L"");  // no set asked: a later row's value wins
  Door(rows.get(), L"Other", L"width", L"90");
  Door(rows.get(), L"FRAME", L"Depth", L"120");
  Door(rows.get(), L"Frame", L"Depth", L"999");  // found after the first: never
  Door(rows.get(), L"ObjectIdentity", L"ObjectIdentity/@Mark", L"*M1");
  Door(rows.get(), L"Frame", L"Empty", L"");  // a set asked: the empty value stays
  const wchar_t* paths[] = {L"&Width",      L"Frame/Depth",   L"ObjectIdentity/@Mark",
                            L"Frame/Empty", L"Frame/Missing", L"&Nothing",
                            nullptr,        L"Width"};
  const auto alone = [&](const wchar_t* path) {
    const wchar_t* value = nullptr;
    return DataGroupListModel_getPropertyByPath(rows.get(), path, &value, nullptr, nullptr, nullptr) == 0 ? value
                                                                                                          : nullptr;
  };
  const wchar_t* values[std::size(paths)];
  DataGroupListModel_getValuesByPaths(rows.get(), paths, values);
  for (size_t k = 0; k < std::size(paths); ++k)
    EXPECT_EQ(values[k], alone(paths[k]))
        << (paths[k] ? pw::ToUtf8(paths[k]) : "null") << " " << Text(values[k]) << " " << Text(alone(paths[k]));
  EXPECT_EQ(Text(values[0]), "90");
  EXPECT_EQ(Text(values[1]), "120");
  EXPECT_EQ(Text(values[3]), "");
  EXPECT_EQ(values[4], nullptr);
  // Each alone, and in another order.
  for (size_t k = 0; k < std::size(paths); ++k) {
    const wchar_t* one = nullptr;
    DataGroupListModel_getValuesByPaths(rows.get(), std::span(&paths[k], 1), std::span(&one, 1));
    EXPECT_EQ(one, values[k]) << k;
  }
  const wchar_t* reversed[] = {paths[3], paths[2], paths[1], paths[0]};
  const wchar_t* answers[4];
  DataGroupListModel_getValuesByPaths(rows.get(), reversed, answers);
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(answers[k], values[3 - k]) << k;
  // Without rows (none, or no list) nothing is found, and every output is cleared.
  Rows empty = Make();
  for (ListModel* list : {empty.get(), static_cast<ListModel*>(nullptr)}) {
    const wchar_t* none[std::size(paths)];
    std::fill(std::begin(none), std::end(none), L"stale");
    DataGroupListModel_getValuesByPaths(list, paths, none);
    for (size_t k = 0; k < std::size(paths); ++k) EXPECT_EQ(none[k], nullptr) << k;
    const wchar_t *value = L"stale", *valueType = L"stale", *catalogType = L"stale", *catalogItem = L"stale";
    EXPECT_EQ(
        DataGroupListModel_getPropertyByPath(list, L"Frame/Depth", &value, &valueType, &catalogType, &catalogItem),
        32768);
    for (const wchar_t* out : {value, valueType, catalogType, catalogItem}) EXPECT_EQ(Text(out), "");
  }
}

TEST_F(DataGroupList, TakingAValue) {
  const std::wstring longValue(300, L'x');
  struct Case {
    const wchar_t* value;  // null: no row
    bool allowEmpty, remove, report;
    const wchar_t* set;
    int result;
    std::string taken;
    int rowsLeft;
    std::vector<std::string> messages;
  } cases[] = {
      {L"  12  ", false, false, false, L"S", 0, "12", 1, {}},
      {L"   ", false, true, true, L"S", 32768, "", 0, {"10: Required property P in property group S is not defined"}},
      {L"   ", true, false, true, L"S", 0, "", 1, {}},
      {nullptr, true, true, true, nullptr, 32768, "", 0, {"10: DataGroup property P not found"}},
      {longValue.c_str(),
       false,
       false,
       false,
       L"S",
       0,
       std::string(253, 'x'),
       1,
       {"11: Value of property P cut to 253 characters"}},
  };
  for (const Case& c : cases) {
    Rows rows = Make();
    if (c.value)
      DataGroupListModel_setProperty(rows.get(), c.value, 1.0, L"string", L"T", L"I", L"P", L"S", nullptr, nullptr);
    hsa::TheJournal().Clear();
    wchar_t out[DG_PATH_CHARS] = L"old";
    EXPECT_EQ(DataGroupListModel_takePropertyValue(rows.get(), c.set, L"P", out, c.allowEmpty, c.remove, c.report),
              c.result);
    EXPECT_EQ(pw::ToUtf8(out), c.taken);
    EXPECT_EQ(hsaListModel_getRowCount(rows.get()), c.rowsLeft);
    EXPECT_EQ(Messages(), c.messages);
  }
  EXPECT_EQ(DataGroupListModel_takePropertyValue(nullptr, nullptr, L"P", nullptr, true, false, false), 32768);
}

// Rows of sets in runs, interleaved and spelt in other cases: a set is of quantities while every
// row of it (in any spelling, kept as first met) has a quantity type, a "Pset_" set never is and a
// "BaseQuantities" set always is.
TEST_F(DataGroupList, QuantitySetsOfRowsInRunsAndInterleaved) {
  struct Row {
    const wchar_t* set;
    const wchar_t* type;
  };
  struct Case {
    std::vector<Row> rows;
    DataGroupSetKinds sets;
  };
  const std::vector<Case> cases{
      {{{L"Sizes", L"bAreaUnitsType"}, {L"Sizes", L"bVolumeUnitsType"}, {L"Sizes", L"string"}}, {{L"Sizes", false}}},
      {{{L"Sizes", L"bAreaUnitsType"}, {L"SIZES", L"bVolumeUnitsType"}, {L"sizes", L"bWorkingUnitsType"}},
       {{L"Sizes", true}}},
      {{{L"A", L"bAreaUnitsType"}, {L"B", L"string"}, {L"A", L"string"}, {L"b", L"bAreaUnitsType"}},
       {{L"A", false}, {L"B", false}}},
      {{{L"A", L"bAreaUnitsType"}, {L"B", L"bAreaUnitsType"}, {L"A", L"bAreaUnitsType"}, {L"B", L"string"}},
       {{L"A", true}, {L"B", false}}},
      {{{L"Pset_X", L"bAreaUnitsType"}, {L"BaseQuantities", L"string"}, {L"", L"bAreaUnitsType"}, {L"", L"double"}},
       {{L"Pset_X", false}, {L"BaseQuantities", true}, {L"", false}}},
  };
  for (size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(c);
    Rows rows = Make();
    for (size_t r = 0; r < cases[c].rows.size(); ++r) {
      // Each row its own property, so that none replaces another.
      const std::wstring name = L"P" + std::to_wstring(r);
      DataGroupListModel_setProperty(rows.get(), L"1", -1.0, cases[c].rows[r].type, L"", L"", name.c_str(),
                                     cases[c].rows[r].set, nullptr, nullptr);
    }
    ASSERT_EQ(hsaListModel_getRowCount(rows.get()), static_cast<int>(cases[c].rows.size()));
    DataGroupSetKinds sets;
    DataGroupListModel_classifyQuantitySets(rows.get(), sets);
    EXPECT_EQ(sets, cases[c].sets);
  }
}

TEST_F(DataGroupList, QuantitySetsAndTheCatalogOfTheTable) {
  Rows rows = Make();
  DataGroupListModel_setProperty(rows.get(), L"1", 1.0, L"bWorkingUnitsType", L"", L"", L"Length", L"Mixed", nullptr,
                                 nullptr);
  DataGroupListModel_setProperty(rows.get(), L"a", 1.0, L"string", L"", nullptr, L"Name", L"Mixed", nullptr, nullptr);
  DataGroupListModel_setProperty(rows.get(), L"2", 1.0, L"BAREAUNITSTYPE", L"Wall", L"", L"Area", L"Sizes", nullptr,
                                 nullptr);
  DataGroupListModel_setProperty(rows.get(), L"x", 1.0, L"string", L"Wall", L"Big", L"Mark", L"BaseQuantities", nullptr,
                                 nullptr);
  DataGroupListModel_addBaseQuantity(rows.get(), 0.1, 1.0, L"bVolumeUnitsType", L"Volume");
  DataGroupListModel_setProperty(rows.get(), L"3", 1.0, L"bVolumeUnitsType", L"Wall", L"", L"V", L"pset_Sizes", nullptr,
                                 nullptr);
  DataGroupSetKinds sets;
  DataGroupListModel_classifyQuantitySets(rows.get(), sets);
  EXPECT_EQ(sets, (DataGroupSetKinds{
                      {L"BaseQuantities", true}, {L"Mixed", false}, {L"pset_Sizes", false}, {L"Sizes", true}}));
  // The quantity keeps 30 significant digits of its number; a set keeps the
  // spelling it was first met with.
  EXPECT_EQ(Cell(rows.get(), 4, DG_VALUE), "0.100000000000000005551115123126");
  EXPECT_EQ(Cell(rows.get(), 4, DG_CATALOG_TYPE), "Wall");

  // The first row with a type gives it; the item comes from any row read up
  // to there, an empty one included.
  const wchar_t *type = nullptr, *item = nullptr;
  EXPECT_TRUE(DataGroupListModel_getCatalogTypeAndItem(rows.get(), &type, &item));
  EXPECT_EQ(Text(type), "Wall");
  EXPECT_EQ(Text(item), "");
  Rows none = Make();
  DataGroupListModel_setProperty(none.get(), L"1", 1.0, L"string", L"", L"Item", L"P", L"S", nullptr, nullptr);
  EXPECT_FALSE(DataGroupListModel_getCatalogTypeAndItem(none.get(), &type, &item));
  EXPECT_EQ(type, nullptr);
  EXPECT_EQ(item, nullptr);
  EXPECT_FALSE(DataGroupListModel_getCatalogTypeAndItem(nullptr, &type, &item));
}

TEST_F(DataGroupList, DumpToTheConsole) {
  Rows rows = Make();
  Door(rows.get(), L"Frame", L"Depth", L"120");
  hsa::TheJournal().Clear();
  DataGroupListModel_dump(rows.get());
  DataGroupListModel_dump(nullptr);
  std::string text;
  for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("console")) text += e.Get("text");
  const std::string stars = std::string(85, '*') + "\n";
  EXPECT_EQ(text, stars + stars + stars + stars + "DG list 1 row (7 col):\n" +
                      "0:\"Door\"\t\"Default\"\t\"Depth\"\t\"120\"\t\"string\"\t\"Frame\"\t\"{G}\"\t\n" + stars +
                      stars + stars + stars + " !!!   no DG list !!!\n");
}

TEST(UnitConversion, PowersFactorsAndRounding) {
  hsa::Session::Get().Reset();
  std::string error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(
      R"({"format": "hsa-design/1", "models": [{"name": "m", "units": {"master": 2125, "storage": 2075,
        "uorPerStorage": 10000}, "elements": []}]})",
      "", &error))
      << error;
  Corvane::Building::AreaUnits area;
  Corvane::Building::VolumeUnits volume;
  for (Corvane::Building::ModelUnitConversion* units :
       std::initializer_list<Corvane::Building::ModelUnitConversion*>{&area, &volume}) {
    units->SetStandardUnit(2075);
    units->SetModel(hsaModelRef_getActive());
    EXPECT_EQ(units->GetStandardUnitId(), 2075);
    // Storage and units of resolution without the power.
    EXPECT_DOUBLE_EQ(units->UorsToStorage(25000.0), 2.5);
    EXPECT_DOUBLE_EQ(units->StorageToUors(2.5), 25000.0);
  }
  EXPECT_DOUBLE_EQ(area.Power(3.0), 9.0);
  EXPECT_DOUBLE_EQ(volume.Power(3.0), 27.0);
  // Storage unit and standard unit are the metre: the power of the units per storage unit.
  EXPECT_DOUBLE_EQ(area.UorsToStandard(2.5e8), 2.5);
  EXPECT_DOUBLE_EQ(volume.UorsToStandard(2.5e12), 2.5);
  EXPECT_DOUBLE_EQ(area.StandardToUors(2.5), 2.5e8);
  // A unit given in place of the storage unit.
  UnitDefinition metre{};
  hsaUnits_getStandard(&metre, 2075);
  EXPECT_DOUBLE_EQ(area.UnitToUors(&metre, 2.5), area.StandardToUors(2.5));

  struct Case {
    double x, rounded;
  } cases[] = {
      {1.0000005, 1.000001}, {-2.5e-7, 0.0}, {0.1234564999, 0.123456}, {-1.0000005, -1.000001}, {12.3456789, 12.345679},
      {-0.0000004, 0.0},     {2.5, 2.5}};
  for (const Case& c : cases) {
    EXPECT_EQ(RoundToMicro(c.x), c.rounded) << c.x;
    EXPECT_FALSE(std::signbit(RoundToMicro(c.x)) && c.rounded == 0.0) << c.x;
  }
  hsa::Session::Get().Reset();
}
