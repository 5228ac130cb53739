// Element quantities: quantities made from rows by their unit-type word, read
// back as script values, and the base-quantity rows that beams, columns, piles,
// slabs and walls write through their quantity monitor.
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include <hsa/core/list.h>
#include <hsa/geom/quantities.h>
#include <velmora/script/MapValue.h>

#include "engine/DataGroupListModel.h"
#include "engine/ElementQuantities.h"
#include "ifc2x3/IfcBeam.h"
#include "ifc2x3/IfcColumn.h"
#include "ifc2x3/IfcElementQuantity.h"
#include "ifc2x3/IfcPile.h"
#include "ifc2x3/IfcQuantityArea.h"
#include "ifc2x3/IfcQuantityCount.h"
#include "ifc2x3/IfcQuantityLength.h"
#include "ifc2x3/IfcQuantityVolume.h"
#include "ifc2x3/IfcSlab.h"
#include "ifc2x3/IfcWall.h"
#include "testing/FormDesign.h"
#include "testing/OpenModelFixture.h"
#include "testing/Rows.h"

using tarquen::testing::FormElement;
using tarquen::testing::LoadForms;
using tarquen::testing::OpenModelFixture;
using tarquen::testing::Rows;
using tarquen::testing::WallRecipe;

namespace {

// A quantity monitor of given records and range, in host units.
class GivenQuantities : public ElementQuantities {
 public:
  // The gross and the net values of a new record.
  std::pair<vntallyrainfo*, vntallyrainfo*> AddRecord() {
    // Builds a record of two fresh tally infos. The test fills their fields through the returned
    // pointers after the push, so it relies on the record seeing those same objects.
    vntallyrainfo* gross = nullptr;
    vntallyrainfo* net = nullptr;
    hsaVNTallyraInfo_construct(&gross);
    hsaVNTallyraInfo_construct(&net);
    m_records.push_back({Info(gross), Info(net)});
    return {gross, net};
  }
  // Six doubles: the low corner at the origin and the high corner at dx, dy, dz; reset drops any
  // range set before.
  void SetRange(double dx, double dy, double dz) { m_range.reset(new double[6]{0, 0, 0, dx, dy, dz}); }
};

class ElementQuantity : public OpenModelFixture {
 protected:
  // A new element quantity in the open design, named BaseQuantities, with its global id and owner
  // set.
  ifc2x3::IfcElementQuantity* Set() {
    auto* set = ifc2x3::IfcElementQuantity::Create(Design());
    set->InitGlobalIdAndOwner();
    set->Name("BaseQuantities");
    return set;
  }
  // Rows "name|value|unit type" of the product's base quantities.
  static std::vector<std::string> BaseRows(ifc2x3::IfcProduct* product) {
    // Exports into a fresh model and joins each row's property, value and value-type texts with
    // '|', so a beam's width reads 'Width|2|bWorkingUnitsType'; a cell with no text leaves its
    // field empty but keeps the separator.
    Rows rows(DataGroupListModel_create(false));
    product->ExportBaseQuantities(rows.get());
    std::vector<std::string> out;
    for (int r = 0; r < hsaListModel_getRowCount(rows.get()); ++r) {
      std::string line;
      for (int c : {DG_PROPERTY, DG_VALUE, DG_VALUE_TYPE}) {
        const wchar_t* text = hsaListCell_getDisplayText(hsaListModel_getCellAtIndexes(rows.get(), r, c));
        if (c != DG_PROPERTY) line.append("|");
        if (text) line.append(pw::ToUtf8(text));
      }
      // Every exported row must also name BaseQuantities as its property set.
      EXPECT_EQ(pw::ToUtf8(hsaListCell_getDisplayText(hsaListModel_getCellAtIndexes(rows.get(), r, DG_PROPERTY_SET))),
                "BaseQuantities");
      out.push_back(line);
    }
    return out;
  }
  static void AddRow(ListModel* rows, const wchar_t* name, const wchar_t* value, const wchar_t* unitType) {
    ListRow* row = hsaListRow_create(rows);
    // Cells go in column order, with the fixed texts Wall, Default and BaseQuantities around name,
    // value and unit type; a null entry leaves its cell unset, which is how a row without a value
    // is built.
    const wchar_t* cells[] = {L"Wall", L"Default", name, value, unitType, L"BaseQuantities"};
    for (int c = 0; c < 6; ++c)
      if (cells[c]) hsaListCell_setDisplayText(hsaListRow_getCellAtIndex(row, c), cells[c]);
    // The test below indexes its expectations by row, so rows must keep the order of the AddRow
    // calls.
    hsaListModel_insertRow(rows, row, -1);
  }
};

}  // namespace

// The unit-type word, in any case, picks the class; the value is the cell's
// number; another word, or no value, makes nothing.
TEST_F(ElementQuantity, QuantityFromUnitTypeAndValue) {
  const struct {
    const wchar_t* unitType;
    const wchar_t* value;
    RoseDomain* made;
    double number;
  } cases[] = {
      {L"bareaunitstype", L"12.5", ifc2x3::IfcQuantityArea::Domain(), 12.5},
      {L"bAreaUnitsType", L"7", ifc2x3::IfcQuantityArea::Domain(), 7.0},
      {L"bWorkingUnitsType", L"0.25", ifc2x3::IfcQuantityLength::Domain(), 0.25},
      {L"BVOLUMEUNITSTYPE", L"3.5", ifc2x3::IfcQuantityVolume::Domain(), 3.5},
      {L"double", L"2", nullptr, 0},
      {L"", L"2", nullptr, 0},
      {L"bAreaUnitsType", L"", nullptr, 0},
      {L"bAreaUnitsType", nullptr, nullptr, 0},
  };
  for (const auto& c : cases) {
    // The table covers case-insensitive unit words, a non-unit word, an empty word, and an empty
    // or null value; only the first four rows make a quantity.
    ifc2x3::IfcPhysicalQuantity* quantity = ifc2x3::IfcPhysicalQuantity::CreateFromRowValue(c.unitType, c.value);
    // A null value is labelled '(no value)' because it cannot be converted.
    const std::string label = pw::ToUtf8(c.unitType) + " " + (c.value ? pw::ToUtf8(c.value) : "(no value)");
    if (!c.made) {
      EXPECT_EQ(quantity, nullptr) << label;
      continue;
    }
    ASSERT_NE(quantity, nullptr) << label;
    // The qualified call uses RoseObject's member rather than the class's static Domain(), and
    // comparing it with the expected class's domain checks the exact class made.
    EXPECT_EQ(quantity->RoseObject::Domain(), c.made) << label;
    CMapValue value;
    quantity->GetValue(value);
    // Area, length and volume quantities all read back as a double equal to the cell's number.
    EXPECT_EQ(value.Kind(), CMapValueKind::DOUBLE) << label;
    EXPECT_DOUBLE_EQ(value.ToDouble(), c.number) << label;
  }
}

// Every row of a known unit type adds a quantity, named as the row, equal
// names kept apart; other rows add nothing.
TEST_F(ElementQuantity, RowsAddQuantities) {
  Rows rows(DataGroupListModel_create(false));
  AddRow(rows.get(), L"Width", L"0.2", L"bWorkingUnitsType");
  AddRow(rows.get(), L"Width", L"0.3", L"bWorkingUnitsType");
  AddRow(rows.get(), L"Count", L"4", L"double");
  AddRow(rows.get(), L"Empty", L"", L"bAreaUnitsType");
  AddRow(rows.get(), L"Fl\u00e4che", L"12.5", L"bAreaUnitsType");
  AddRow(rows.get(), L"NoValue", nullptr, L"bAreaUnitsType");
  ifc2x3::IfcElementQuantity* set = Set();
  EXPECT_TRUE(set->IsEmpty());
  // Per row, each Width row adds one; the double row, the empty value and the missing value add
  // none; and the umlaut name adds one.
  const int added[] = {1, 1, 0, 0, 1, 0};
  for (int r = 0; r < hsaListModel_getRowCount(rows.get()); ++r)
    EXPECT_EQ(set->AddPropertyFromRow(hsaListModel_getRowAtIndex(rows.get(), r), nullptr), added[r]) << r;
  // A null row adds nothing.
  EXPECT_EQ(set->AddPropertyFromRow(nullptr, nullptr), 0);
  EXPECT_FALSE(set->IsEmpty());
  const auto quantities = set->Quantities();
  ASSERT_EQ(quantities.size(), 3u);
  EXPECT_STREQ(quantities[0]->Name(), "Width");
  EXPECT_STREQ(quantities[1]->Name(), "Width");
  // The wide a-umlaut comes back as its two UTF-8 bytes; the literal is split so that the hex
  // escape stops there instead of also taking the hex digit c that follows.
  EXPECT_STREQ(quantities[2]->Name(),
               "Fl\xc3\xa4"
               "che");
  // The second Width holds 0.3, so the quantities keep the rows' order.
  EXPECT_DOUBLE_EQ(rose_cast<ifc2x3::IfcQuantityLength>(quantities[1])->LengthValue(), 0.3);
}

// A set's quantity by its name in any case: the first of that name; a count
// and a missing name are undefined.
TEST_F(ElementQuantity, ValueOfAQuantityByName) {
  ifc2x3::IfcElementQuantity* set = Set();
  CMapValue value(3.0);
  set->GetPropertyValue("Width", value);
  // The value starts at 3.0, so reading undefined shows that the lookup overwrote it.
  EXPECT_TRUE(value.IsUndefined()) << "no quantities";
  auto quantities = set->init_Quantities();
  for (const auto& [name, number] : {std::pair{"Width", 0.2}, std::pair{"Width", 0.3}}) {
    auto* length = ifc2x3::IfcQuantityLength::Create(Design());
    length->Name(name);
    length->LengthValue(number);
    quantities.push_back(length);
  }
  auto* count = ifc2x3::IfcQuantityCount::Create(Design());
  count->Name("Count");
  count->CountValue(4);
  quantities.push_back(count);
  const struct {
    const char* name;
    bool defined;
    double number;
  } cases[] = {{"width", true, 0.2}, {"WIDTH", true, 0.2}, {"Count", false, 0}, {"Depth", false, 0}};
  for (const auto& c : cases) {
    // The value is reset before each lookup, so a miss that left it alone would still read as
    // defined and fail.
    value = CMapValue(3.0);
    set->GetPropertyValue(c.name, value);
    EXPECT_EQ(!value.IsUndefined(), c.defined) << c.name;
    if (c.defined) {
      EXPECT_DOUBLE_EQ(value.ToDouble(), c.number) << c.name;
    }
  }
}

// Each class's base quantities in their order, then the volumes; a value too
// small to count writes no row.
TEST_F(ElementQuantity, BaseQuantitiesOfBeamsColumnsPilesAndSlabs) {
  // Builds one record and a 2 x rangeY x 1 range. The rows below equal these inputs: a beam's
  // Width 2 and Height 1.5 match the range, Length 4 and GrossSectionArea 2 match the gross length
  // and base area, GrossVolume 8 matches its volume, and a column's OuterSurfaceArea 11 is the
  // left 5 plus the right 6.
  auto monitor = [](double rangeY) {
    auto* given = new GivenQuantities();
    auto [first, net] = given->AddRecord();
    net->baseArea = 1.5;
    net->topArea = 2.5;
    first->volume = 8;
    first->length = 4;
    first->baseArea = 2;
    first->topArea = 3;
    first->leftArea = 5;
    first->rightArea = 6;
    first->width = 0.5;
    first->openings.push_back({1, 0.25, 0.75});
    given->SetRange(2, rangeY, 1);
    return given;
  };
  const struct {
    const char* name;
    ifc2x3::IfcProduct* (*make)(RoseDesign*);
    // With rangeY 0 the flat beam writes no Height row, which the other beam writes as 1.5.
    double rangeY;
    std::vector<std::string> rows;
  } cases[] = {
      {"beam",
       [](RoseDesign* d) -> ifc2x3::IfcProduct* { return ifc2x3::IfcBeam::Create(d); },
       1.5,
       {"Width|2|bWorkingUnitsType", "Height|1.5|bWorkingUnitsType", "Length|4|bWorkingUnitsType",
        "GrossSectionArea|2|bAreaUnitsType", "GrossVolume|8|bVolumeUnitsType", "NetVolume|7|bVolumeUnitsType"}},
      {"flat beam",
       [](RoseDesign* d) -> ifc2x3::IfcProduct* { return ifc2x3::IfcBeam::Create(d); },
       0,
       {"Width|2|bWorkingUnitsType", "Length|4|bWorkingUnitsType", "GrossSectionArea|2|bAreaUnitsType",
        "GrossVolume|8|bVolumeUnitsType", "NetVolume|7|bVolumeUnitsType"}},
      {"column",
       [](RoseDesign* d) -> ifc2x3::IfcProduct* { return ifc2x3::IfcColumn::Create(d); },
       1.5,
       {"Width|2|bWorkingUnitsType", "Depth|1.5|bWorkingUnitsType", "Height|4|bWorkingUnitsType",
        "GrossSectionArea|2|bAreaUnitsType", "OuterSurfaceArea|11|bAreaUnitsType", "GrossVolume|8|bVolumeUnitsType",
        "NetVolume|7|bVolumeUnitsType"}},
      {"pile",
       [](RoseDesign* d) -> ifc2x3::IfcProduct* { return ifc2x3::IfcPile::Create(d); },
       1.5,
       {"Length|4|bWorkingUnitsType", "GrossSectionArea|2|bAreaUnitsType", "GrossVolume|8|bVolumeUnitsType",
        "NetVolume|7|bVolumeUnitsType"}},
      {"slab",
       [](RoseDesign* d) -> ifc2x3::IfcProduct* { return ifc2x3::IfcSlab::Create(d); },
       1.5,
       {"Width|0.5|bWorkingUnitsType", "Perimeter|4|bWorkingUnitsType", "GrossArea|2.5|bAreaUnitsType",
        "NetArea|2|bAreaUnitsType", "AreaOfOpenings|0.5|bAreaUnitsType", "GrossVolume|8|bVolumeUnitsType",
        "NetVolume|7|bVolumeUnitsType"}},
  };
  for (const auto& c : cases) {
    ifc2x3::IfcProduct* product = c.make(Design());
    // Each product gets a new monitor, so one case's values never reach another.
    product->m_quantityMonitor = monitor(c.rangeY);
    EXPECT_EQ(BaseRows(product), c.rows) << c.name;
  }
}

// A 5000 x 200 x 3000 wall of one recipe (host units, 10000 to the metre):
// its rows become the "BaseQuantities" element quantity with the volumes and
// areas worked out by hand, the side area the mean of the two sides.
TEST_F(ElementQuantity, WallQuantitiesWorkedOutByHand) {
  // At 10000 host units to the metre, the wall is 0.5 m long, 0.02 m thick and 0.3 m high, which
  // gives the side area 0.15, the footprint 0.01 and the volume 0.003 expected below.
  LoadForms({WallRecipe(0, 5000, 200, 3000)});
  FormElement form(1);
  ASSERT_NE(form.recipes.get(), nullptr);
  auto* wall = ifc2x3::IfcWall::Create(Design());
  wall->InitGlobalIdAndOwner();
  // 10000.0 is the number of host units per metre that turns the recipe's sizes into the metre
  // values checked below.
  wall->SetQuantityMonitorFromFormRecipes(form.recipes, 10000.0, false, nullptr);
  Rows rows(DataGroupListModel_create(false));
  wall->ExportBaseQuantities(rows.get());
  // The rows must be exported first; adding them as property sets is what FindQuantity then
  // searches.
  wall->AddPropertySetsFromListModel(rows.get(), nullptr);
  const struct {
    const char* name;
    double value;
  } expected[] = {{"GrossSideArea", 0.5 * 0.3},
                  {"NetSideArea", 0.5 * 0.3},
                  {"GrossFootprintArea", 0.5 * 0.02},
                  {"NetFootprintArea", 0.5 * 0.02},
                  {"Length", 0.5},
                  {"GrossVolume", 0.5 * 0.02 * 0.3},
                  {"NetVolume", 0.5 * 0.02 * 0.3}};
  for (const auto& e : expected) {
    ifc2x3::IfcPhysicalQuantity* quantity = wall->FindQuantity(e.name, nullptr);
    ASSERT_NE(quantity, nullptr) << e.name;
    CMapValue value;
    quantity->GetValue(value);
    EXPECT_NEAR(value.ToDouble(), e.value, 1e-9) << e.name;
  }
}
