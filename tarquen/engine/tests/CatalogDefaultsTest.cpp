// The default rows of a catalog item and the classification systems of a
// catalog type, read from the data-group catalog.
#include <string>
#include <vector>

#include <hsa/core/list.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>

#include "engine/CatalogDefaults.h"
#include "engine/ClassificationCache.h"
#include "engine/DataGroupListModel.h"
#include "testing/CatalogFixture.h"
#include "testing/Rows.h"

using tarquen::testing::CatalogFixture;
using tarquen::testing::Messages;
using tarquen::testing::RowLines;
using tarquen::testing::Rows;

namespace {

// Door: items Default and Wide, the definitions ArchDoor and (custom) DoorCode with three
// classification items, one of them of a system named "IFC...". Wall: one definition.
constexpr const char* kCatalog = R"("catalog": {"types": [
    {"name": "Door", "items": [
      {"name": "Default", "values": {"ArchDoor/Dimensions/@width": "900", "ArchDoor/Remark": "oak",
        "DoorCode/@Uniclass": "Ss_25_30|Doors", "DoorCode/@IfcClass": "IfcDoor"}},
      {"name": "Wide", "values": {"ArchDoor/Dimensions/@width": "1200"}}],
     "definitions": [{"name": "ArchDoor"}, {"name": "DoorCode", "custom": true}]},
    {"name": "Wall", "items": [{"name": "Default", "values": {"WallData/@FireRating": "F90"}}],
     "definitions": [{"name": "WallData"}]}],
   "definitions": {
    "ArchDoor": {"displayName": "Door", "items": [
      {"xpath": "ArchDoor/Dimensions/@width", "dataType": "bWorkingUnitsType", "displayName": "Width"},
      {"xpath": "ArchDoor/Remark", "itemType": 16387, "dataType": "string", "displayName": "Remark"}]},
    "DoorCode": {"displayName": "Codes", "items": [
      {"xpath": "DoorCode/@Uniclass", "dataType": "bClassificationType", "displayName": "Uniclass code",
       "classificationSystem": "Uniclass"},
      {"xpath": "DoorCode/@IfcClass", "dataType": "bClassificationType", "displayName": "IFC class",
       "classificationSystem": "IFC2x3"},
      {"xpath": "DoorCode/@Local", "dataType": "bClassificationType", "displayName": "Local code",
       "classificationSystem": "ifcLocal"}]},
    "WallData": {"displayName": "Wall data", "items": [
      {"xpath": "WallData/@FireRating", "dataType": "string", "displayName": "Fire rating"}]}}})";

// Each test starts from kCatalog loaded into the design.
class CatalogDefaults : public CatalogFixture {
 protected:
  CatalogDefaults() : CatalogFixture(kCatalog) {}
  // Collects the item's rows the given number of times into one fresh list, with the scale 1000,
  // and returns them as text of eight columns each.
  static std::vector<std::string> Collected(const wchar_t* type, const wchar_t* item, int times = 1) {
    Rows rows(DataGroupListModel_create(true));
    CatalogDefaultsCollector collector(1000.0);
    for (int k = 0; k < times; ++k) collector.Collect(rows.get(), type, item);
    return RowLines(rows.get(), 8);
  }
};

// A width of 900 in working units comes out as 0.9 with the scale 1000. A classification value
// keeps only the part before "|", so Ss_25_30|Doors gives Ss_25_30. The Local code item has no
// value in the catalog item and still gets an empty row. The sixth column is the definition's
// display name.
const std::vector<std::string> kDoorDefaults = {
    "Door|Default|Width|0.9|bWorkingUnitsType|Door||ArchDoor/Dimensions/@width",
    "Door|Default|Remark|oak|string|Door||ArchDoor/Remark",
    "Door|Default|Uniclass code|Ss_25_30|bClassificationType|Codes||DoorCode/@Uniclass",
    "Door|Default|IFC class|IfcDoor|bClassificationType|Codes||DoorCode/@IfcClass",
    "Door|Default|Local code||bClassificationType|Codes||DoorCode/@Local"};

}  // namespace

TEST_F(CatalogDefaults, OneRowPerItemOfEveryDefinitionOrAMessage) {
  struct Case {
    const char* name;
    const wchar_t *type, *item;
    int times;
    std::vector<std::string> lines;
    std::vector<std::string> messages;
  };
  // Type and item are matched exactly, so "door" finds nothing. An empty item finds nothing yet,
  // unlike an unknown one, shows no message.
  const Case cases[] = {
      {"two definitions, each its display name as set", L"Door", L"Default", 1, kDoorDefaults, {}},
      {"collected twice: the rows are updated", L"Door", L"Default", 2, kDoorDefaults, {}},
      {"an item the type lacks",
       L"Door",
       L"Narrow",
       1,
       {},
       {"11: Catalog item Narrow or DataGroup type Door not found"}},
      {"a type the catalog lacks",
       L"door",
       L"Default",
       1,
       {},
       {"11: Catalog item Default or DataGroup type door not found"}},
      {"an empty item matches none, silently", L"Door", L"", 1, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so each compares only its own messages.
    hsa::TheJournal().Clear();
    EXPECT_EQ(Collected(c.type, c.item, c.times), c.lines);
    EXPECT_EQ(Messages(), c.messages);
  }
  // Null arguments: nothing.
  CatalogDefaultsCollector(1.0).Collect(nullptr, L"Door", L"Default");
  EXPECT_EQ(Collected(nullptr, L"Default"), std::vector<std::string>{});
  EXPECT_EQ(Collected(L"Door", nullptr), std::vector<std::string>{});
}

TEST_F(CatalogDefaults, ClassificationSystemsOfATypeAreWalkedOnce) {
  ClassificationCache cache;
  // The items map each system name to the set and property display names where its value is found.
  ClassificationCache::Items* door = cache.GetClassificationItems(L"Door");
  ASSERT_NE(door, nullptr);
  auto text = [](const ClassificationCache::Items& items) {
    std::vector<std::string> out;
    for (const auto& [system, where] : items)
      out.push_back(pw::ToUtf8(system) + ": " + pw::ToUtf8(where.propertySet) + "/" + pw::ToUtf8(where.property));
    return out;
  };
  // "IFC2x3" is left out; "ifcLocal" is not, the test minds case.
  const std::vector<std::string> expected = {"Uniclass: Codes/Uniclass code", "ifcLocal: Codes/Local code"};
  EXPECT_EQ(text(*door), expected);
  // An unknown type gives an empty set of items rather than null; only a null type gives null.
  EXPECT_TRUE(cache.GetClassificationItems(L"Wall")->empty());
  EXPECT_TRUE(cache.GetClassificationItems(L"Nope")->empty());
  EXPECT_EQ(cache.GetClassificationItems(nullptr), nullptr);

  // A changed catalog is not seen by the cache; a new cache sees it.
  tarquen::testing::LoadCatalogDesign(R"("catalog": {"types": [
    {"name": "Door", "items": [{"name": "Default", "values": {}}], "definitions": []}], "definitions": {}})");
  // The door type has lost its definitions, yet the old cache returns the same pointer with the
  // same items, since each type is walked once per cache.
  EXPECT_EQ(cache.GetClassificationItems(L"Door"), door);
  EXPECT_EQ(text(*cache.GetClassificationItems(L"Door")), expected);
  // A fresh cache walks the changed catalog and finds no classification items for Door.
  EXPECT_TRUE(ClassificationCache().GetClassificationItems(L"Door")->empty());
}
