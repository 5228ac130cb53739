// An element's data groups as property rows for export, the display names of
// data-group paths and their cache, label tokens, the export overrides, the
// catalog type and item of the rows and the data of a host space.
#include <cwchar>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <hsa/core/element.h>
#include <hsa/core/list.h>
#include <hsa/core/model.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <hsa/xml/dom.h>

#include "engine/DataGroupExport.h"
#include "engine/DataGroupListModel.h"
#include "testing/CatalogFixture.h"
#include "testing/ModelFixture.h"
#include "testing/Rows.h"

using tarquen::testing::ModelFixture;
using tarquen::testing::RowLines;
using tarquen::testing::Rows;
using tarquen::testing::Scratch;

namespace {

// One model in metres (1000 UOR per metre). 1101: a wall data group; 1201: a door (width 2500
// UOR) and a wall; 1301: none; 1401: a set whose item has no display name; 1501: a host space
// with its data group (perimeter 14 m, gross area 12 square metres); 1601: a space data group on a
// line; 1701: a type whose name holds quotes and would, put into a query, select the door group;
// 1801 and 1802: a group of a type the catalog lacks, before and after a wall group; 1901: two
// wall groups of other items, then a type longer than a type's 63 characters. The wall is labelled
// "Wall"/"Brick".
constexpr const char* kDesign = R"({"format": "hsa-design/1", "models": [{"name": "m", "units":
  {"master": 2075, "storage": 2075, "uorPerStorage": 1000}, "elements": [
  {"id": 1101, "pos": 1, "type": 3, "vertices": [[0, 0, 0], [1000, 0, 0]],
   "label": {"kind": "form", "family": "Wall", "part": "Brick"},
   "dataGroups": {"guid": "{5D1C9A7E-2B34-4F0E-9C61-0A8B7E3D1101}", "instances": [{"catalogType": "Wall", "catalogItem": "Default"}],
     "values": {"WallData/@FireRating": "F90", "ObjectIdentity/@Mark": "W-01"}}},
  {"id": 1201, "pos": 2, "type": 3, "vertices": [[0, 0, 0], [1000, 0, 0]],
   "dataGroups": {"guid": "{5D1C9A7E-2B34-4F0E-9C61-0A8B7E3D1201}", "instances": [{"catalogType": "Door", "catalogItem": "Wide"},
     {"catalogType": "Wall", "catalogItem": "Default"}],
     "values": {"ArchDoor/Dimensions/@width": "2500", "ArchDoor/Remark": "front", "ObjectIdentity/@Mark": "D-01"}}},
  {"id": 1301, "pos": 3, "type": 3, "vertices": [[0, 0, 0], [1000, 0, 0]]},
  {"id": 1401, "pos": 4, "type": 3, "vertices": [[0, 0, 0], [1000, 0, 0]],
   "dataGroups": {"guid": "{5D1C9A7E-2B34-4F0E-9C61-0A8B7E3D1401}", "instances": [{"catalogType": "Custom", "catalogItem": "Default"}],
     "values": {"Pset_Custom/@Flag": "yes", "Other/@Plain": "7"}}},
  {"id": 1501, "pos": 5, "type": 2, "label": {"kind": "space", "family": "Space", "part": "Room"},
   "dataGroups": {"guid": "{5D1C9A7E-2B34-4F0E-9C61-0A8B7E3D1501}", "instances": [{"catalogType": "Space", "catalogItem": "Default"}],
     "values": {"ArchSpace/@number": "001", "ArchSpace/@label": "Living", "ArchSpace/@label2": "East",
                "ArchSpace/@height": "2.8", "SpaceType/@SpaceType": "floor", "ArchSpace/@perimeter": "14000",
                "ArchSpace/Area/@actualGross": "12000000"}},
   "space": {"spaceType": 1, "height": 2800, "footprint": [[0, 0, 0], [4000, 0, 0], [4000, 3000, 0], [0, 3000, 0]]}},
  {"id": 1601, "pos": 6, "type": 3, "vertices": [[0, 0, 0], [1000, 0, 0]],
   "dataGroups": {"guid": "{5D1C9A7E-2B34-4F0E-9C61-0A8B7E3D1601}", "instances": [{"catalogType": "Space", "catalogItem": "Default"}],
     "values": {"ArchSpace/@number": "002"}}},
  {"id": 1701, "pos": 7, "type": 3, "vertices": [[0, 0, 0], [1000, 0, 0]],
   "dataGroups": {"guid": "{5D1C9A7E-2B34-4F0E-9C61-0A8B7E3D1701}", "instances": [
     {"catalogType": "Wall' or @catalogType='Door", "catalogItem": "Odd"}, {"catalogType": "Door", "catalogItem": "Wide"}],
     "values": {"WallData/@FireRating": "F60", "ArchDoor/Remark": "side"}}},
  {"id": 1801, "pos": 8, "type": 3, "vertices": [[0, 0, 0], [1000, 0, 0]],
   "dataGroups": {"guid": "{5D1C9A7E-2B34-4F0E-9C61-0A8B7E3D1801}", "instances": [
     {"catalogType": "Broken", "catalogItem": "Default"}, {"catalogType": "Wall", "catalogItem": "Default"}],
     "values": {"ObjectIdentity/@Mark": "W-18"}}},
  {"id": 1802, "pos": 9, "type": 3, "vertices": [[0, 0, 0], [1000, 0, 0]],
   "dataGroups": {"guid": "{5D1C9A7E-2B34-4F0E-9C61-0A8B7E3D1802}", "instances": [
     {"catalogType": "Wall", "catalogItem": "Default"}, {"catalogType": "Broken", "catalogItem": "Default"}],
     "values": {"ObjectIdentity/@Mark": "W-18"}}},
  {"id": 1901, "pos": 10, "type": 3, "vertices": [[0, 0, 0], [1000, 0, 0]],
   "dataGroups": {"guid": "{5D1C9A7E-2B34-4F0E-9C61-0A8B7E3D1901}", "instances": [
     {"catalogType": "Wall", "catalogItem": "Second"}, {"catalogType": "Wall", "catalogItem": "Default"},
     {"catalogType": "Wall0123456789012345678901234567890123456789012345678901234567890123", "catalogItem": "Long"}],
     "values": {"ObjectIdentity/@Mark": "W-19", "WallData/@FireRating": "F30"}}}]}],
  "catalog": {"types": [
    {"name": "Wall", "items": [{"name": "Default", "values": {}}],
     "definitions": [{"name": "WallData"}, {"name": "ObjectIdentity"}]},
    {"name": "Door", "items": [{"name": "Wide", "values": {}}], "definitions": [{"name": "ArchDoor"}]},
    {"name": "Wall' or @catalogType='Door", "items": [{"name": "Odd", "values": {}}], "definitions": [{"name": "WallData"}]},
    {"name": "Custom", "items": [{"name": "Default", "values": {}}],
     "definitions": [{"name": "Pset_Custom"}, {"name": "Other", "custom": true}]},
    {"name": "Space", "items": [{"name": "Default", "values": {}}],
     "definitions": [{"name": "ArchSpace"}, {"name": "SpaceType"}]}],
   "definitions": {
    "WallData": {"displayName": "Wall data", "items": [
      {"xpath": "WallData/@FireRating", "dataType": "string", "displayName": "Fire rating"}]},
    "ObjectIdentity": {"displayName": "Identity", "items": [
      {"xpath": "ObjectIdentity/@Mark", "dataType": "string", "displayName": "Mark"}]},
    "ArchDoor": {"displayName": "Door", "items": [
      {"xpath": "ArchDoor/Dimensions/@width", "dataType": "bWorkingUnitsType", "displayName": "Width"},
      {"xpath": "ArchDoor/Dimensions/@height", "dataType": "bWorkingUnitsType", "displayName": "Height"},
      {"xpath": "ArchDoor/Remark", "itemType": 16387, "dataType": "string", "displayName": "Remark"}]},
    "Pset_Custom": {"items": [{"xpath": "Pset_Custom/@Flag", "dataType": "string", "displayName": ""}]},
    "Other": {"items": [{"xpath": "Other/@Plain", "dataType": "integer", "displayName": ""}]},
    "ArchSpace": {"displayName": "Space", "items": [
      {"xpath": "ArchSpace/@number", "dataType": "string", "displayName": "Number"},
      {"xpath": "ArchSpace/@label", "dataType": "string", "displayName": "Name"},
      {"xpath": "ArchSpace/@label2", "dataType": "string", "displayName": "Name 2"},
      {"xpath": "ArchSpace/@height", "dataType": "string", "displayName": "Height"},
      {"xpath": "ArchSpace/@perimeter", "dataType": "bWorkingUnitsType", "displayName": "Perimeter"},
      {"xpath": "ArchSpace/Area/@actualGross", "dataType": "bAreaUnitsType", "displayName": "Gross area"},
      {"xpath": "ArchSpace/Area/@program", "dataType": "bAreaUnitsType", "displayName": "Program area"}]},
    "SpaceType": {"items": [{"xpath": "SpaceType/@SpaceType", "dataType": "string"}]}}}})";

class DataGroupExport : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    if (IsSkipped()) return;
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(kDesign, "", &error)) << error;
  }
  void TearDown() override {
    VNIfcDataGroup_closeDisplayNameCache();
    for (KCElementDescr*& e : m_elements) hsaElmdscr_freeAll(&e);
    ModelFixture::TearDown();
  }
  KCElementDescr* Element(uint32_t position) {
    KCElementDescr* e = nullptr;
    EXPECT_EQ(hsaElmdscr_read(&e, position, hsaModelRef_getActive()), 0);
    m_elements.push_back(e);
    return e;
  }
  static void AddRow(ListModel* rows, const wchar_t* set, const wchar_t* name, const wchar_t* value) {
    DataGroupListModel_setProperty(rows, value, 1.0, L"string", L"Door", L"Wide", name, set, L"", nullptr);
  }
  std::vector<KCElementDescr*> m_elements;
};

struct RowsCase {
  const char* name;
  uint32_t position;
  int result;
  std::vector<std::string> lines;
};

}  // namespace

TEST_F(DataGroupExport, RowsOfEveryItemWithAValueInTheOrderOfGroupsDefinitionsAndItems) {
  const RowsCase cases[] = {
      {"one group, two definitions",
       1,
       0,
       {"Wall|Default|Fire rating|F90|string|Wall data|{5D1C9A7E-2B34-4F0E-9C61-0A8B7E3D1101}",
        "Wall|Default|Mark|W-01|string|Identity|{5D1C9A7E-2B34-4F0E-9C61-0A8B7E3D1101}"}},
      {"two groups in document order, lengths divided by the scale",
       2,
       0,
       {"Door|Wide|Width|2.500000|bWorkingUnitsType|Door|{5D1C9A7E-2B34-4F0E-9C61-0A8B7E3D1201}",
        "Door|Wide|Remark|front|string|Door|{5D1C9A7E-2B34-4F0E-9C61-0A8B7E3D1201}",
        "Wall|Default|Mark|D-01|string|Identity|{5D1C9A7E-2B34-4F0E-9C61-0A8B7E3D1201}"}},
      {"no data groups: failure, table unchanged", 3, 32768, {}},
      {"no display name: the attribute in a Pset_ set, the whole path elsewhere",
       4,
       0,
       {"Custom|Default|Flag|yes|string|Pset_Custom|{5D1C9A7E-2B34-4F0E-9C61-0A8B7E3D1401}",
        "Custom|Default|Other/@Plain|7|integer|Other|{5D1C9A7E-2B34-4F0E-9C61-0A8B7E3D1401}"}},
      {"a type name with quotes is found by its exact name and matches no other group",
       7,
       0,
       {"Wall' or @catalogType='Door|Odd|Fire rating|F60|string|Wall data|{5D1C9A7E-2B34-4F0E-9C61-0A8B7E3D1701}",
        "Door|Wide|Remark|side|string|Door|{5D1C9A7E-2B34-4F0E-9C61-0A8B7E3D1701}"}},
      {"a failing first group: the last group's status",
       8,
       0,
       {"Wall|Default|Mark|W-18|string|Identity|{5D1C9A7E-2B34-4F0E-9C61-0A8B7E3D1801}"}},
      {"a failing last group: the failures of both its walks, the rows of the others kept",
       9,
       2 * 32768,
       {"Wall|Default|Mark|W-18|string|Identity|{5D1C9A7E-2B34-4F0E-9C61-0A8B7E3D1802}"}},
      {"a repeated type walks again with the first group's item; a type cut short names no group",
       10,
       32768,
       {"Wall|Second|Fire rating|F30|string|Wall data|{5D1C9A7E-2B34-4F0E-9C61-0A8B7E3D1901}",
        "Wall|Second|Mark|W-19|string|Identity|{5D1C9A7E-2B34-4F0E-9C61-0A8B7E3D1901}",
        "Wall|Second|Fire rating|F30|string|Wall data|{5D1C9A7E-2B34-4F0E-9C61-0A8B7E3D1901}",
        "Wall|Second|Mark|W-19|string|Identity|{5D1C9A7E-2B34-4F0E-9C61-0A8B7E3D1901}"}},
  };
  for (const RowsCase& c : cases) {
    SCOPED_TRACE(c.name);
    Rows rows(hsaListModel_create(7));
    EXPECT_EQ(VNIfcDataGroup_buildListModelFromDataGroup(rows.get(), Element(c.position), false, 1000.0, false),
              c.result);
    EXPECT_EQ(RowLines(rows.get()), c.lines);
  }
  EXPECT_EQ(VNIfcDataGroup_buildListModelFromDataGroup(nullptr, Element(1), false, 1.0, false), 32768);
}

// The groups are read from the element's record unless the alternative reader reads its document:
// both give the same rows and status, also for repeated and overlong types.
TEST_F(DataGroupExport, TheAlternativeReaderGivesTheSameRows) {
  for (uint32_t position = 1; position <= 10; ++position) {
    SCOPED_TRACE(position);
    Rows plain(hsaListModel_create(7)), alternative(hsaListModel_create(7));
    const int status = VNIfcDataGroup_buildListModelFromDataGroup(plain.get(), Element(position), false, 1000.0, false);
    EXPECT_EQ(VNIfcDataGroup_buildListModelFromDataGroup(alternative.get(), Element(position), false, 1000.0, true),
              status);
    EXPECT_EQ(RowLines(alternative.get()), RowLines(plain.get()));
  }
}

TEST_F(DataGroupExport, OverridesReplaceValuesUnconvertedOnlyWhenAsked) {
  Scratch settings("dg-overrides");
  // The set is named by its definition's schema file, the property by its display name.
  settings.Write("IFC_ExportOverrides.set",
                 "# set, property, value\n*IfcDoor, OverallWidth, 1\ntoo, short\nArchDoor , width , 12345\n");
  hsa::Session::Get().DefineCfg(L"IFCDIR_SETTING", settings.W());
  wchar_t value[64] = {};
  EXPECT_EQ(DataGroup_lookupExportOverride(value, 64, L"archdoor", L"WIDTH"), 0);
  EXPECT_EQ(pw::ToUtf8(value), "12345");
  EXPECT_EQ(DataGroup_lookupExportOverride(value, 64, L"Door", L"Width"), 32768);
  EXPECT_EQ(DataGroup_lookupExportOverride(value, 64, L"too", L"short"), 32768);
  EXPECT_EQ(DataGroup_lookupExportOverride(value, 64, L"IfcDoor", L"OverallWidth"), 32768);

  Rows overridden(hsaListModel_create(7)), plain(hsaListModel_create(7));
  VNIfcDataGroup_buildListModelFromDataGroup(overridden.get(), Element(2), true, 1000.0, false);
  VNIfcDataGroup_buildListModelFromDataGroup(plain.get(), Element(2), false, 1000.0, false);
  ASSERT_FALSE(RowLines(overridden.get()).empty());
  EXPECT_EQ(RowLines(overridden.get())[0],
            "Door|Wide|Width|12345|bWorkingUnitsType|Door|{5D1C9A7E-2B34-4F0E-9C61-0A8B7E3D1201}");
  EXPECT_EQ(RowLines(plain.get())[0],
            "Door|Wide|Width|2.500000|bWorkingUnitsType|Door|{5D1C9A7E-2B34-4F0E-9C61-0A8B7E3D1201}");
}

// The rows of an export look values up in the lines the export read: a file changed during the
// export counts from the next export on (a model made for it), and another settings folder at once.
TEST_F(DataGroupExport, TheOverridesFileIsReadOncePerExport) {
  Scratch first("dg-overrides-first"), second("dg-overrides-second");
  hsa::Session::Get().DefineCfg(L"IFCDIR_SETTING", first.W());
  first.Write("IFC_ExportOverrides.set", "ArchDoor, width, 1\n");
  auto width = [] {
    wchar_t value[16] = {};
    return DataGroup_lookupExportOverride(value, 16, L"ArchDoor", L"Width") == 0 ? pw::ToUtf8(value) : "(none)";
  };
  auto nextExport = [this] {
    VNTarquenModel* model = VNTarquenModel_construct(m_parser);
    VNTarquenModel_free(&model);
  };
  nextExport();
  EXPECT_EQ(width(), "1");
  first.Write("IFC_ExportOverrides.set", "ArchDoor, width, 2\n");
  EXPECT_EQ(width(), "1");
  nextExport();
  EXPECT_EQ(width(), "2");
  std::filesystem::remove(first.Path() / "IFC_ExportOverrides.set");
  nextExport();
  EXPECT_EQ(width(), "(none)");
  second.Write("IFC_ExportOverrides.set", "ArchDoor, width, 3\n");
  hsa::Session::Get().DefineCfg(L"IFCDIR_SETTING", second.W());
  EXPECT_EQ(width(), "3");
}

TEST_F(DataGroupExport, LabelTokensAreReplacedPieceByPiece) {
  struct Case {
    const char* value;
    const char* expected;
  };
  const Case cases[] = {
      {"$PartName:plain", "Brick : plain"},
      {"$partname :plain", "$partname  : plain"},  // the blank is part of the piece
      {"$FamilyPartname", "Wall : Brick"},
      {"$DGCatTypeItem", "Door : Wide"},
      {"$DGCatItem:$DGCatType", "Wide : Door"},
      {".Width", "900"},
      {".Frame.Width", "900"},
      {".Other.Width", ".Other.Width"},
      {".Missing:x", ".Missing : x"},
      {"plain:text", "plain:text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Rows rows(hsaListModel_create(7));
    AddRow(rows.get(), L"Frame", L"Width", L"900");
    AddRow(rows.get(), L"Frame", L"Text", pw::FromUtf8(c.value).c_str());
    EXPECT_EQ(DataGroupListModel_expandLabelTokens(rows.get(), Element(1)), 32768);
    EXPECT_EQ(pw::ToUtf8(hsaListCell_getDisplayText(hsaListModel_getCellAtIndexes(rows.get(), 1, DG_VALUE))),
              c.expected);
  }
}

TEST_F(DataGroupExport, DisplayNamesComeFromTheCacheWhileItIsOpen) {
  wchar_t one[1] = {};
  EXPECT_EQ(VNIfcDataGroup_getDisplayName(L"WallData/@FireRating", one, 1), 32768);
  wchar_t name[64] = {};
  EXPECT_EQ(VNIfcDataGroup_getDisplayName(L"WallData/@FireRating", name, 64), 0);
  EXPECT_EQ(pw::ToUtf8(name), "Fire rating");
  ASSERT_EQ(VNIfcDataGroup_openDisplayNameCache(), 0);
  EXPECT_EQ(VNIfcDataGroup_getDisplayName(L"WallData/@FireRating", name, 64), 0);
  // Another catalog: the open cache still answers, a closed one asks the new catalog.
  tarquen::testing::LoadCatalogDesign(R"("catalog": {"types": [],
      "definitions": {"WallData": {"items": [{"xpath": "WallData/@FireRating", "displayName": "Rating"}]}}})");
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(VNIfcDataGroup_getDisplayName(L"WallData/@FireRating", name, 64), 0);
  EXPECT_EQ(pw::ToUtf8(name), "Fire rating");
  EXPECT_EQ(VNIfcDataGroup_closeDisplayNameCache(), 0);
  EXPECT_EQ(VNIfcDataGroup_getDisplayName(L"WallData/@FireRating", name, 64), 0);
  EXPECT_EQ(pw::ToUtf8(name), "Rating");
}

// A path's split (set and property name, from display names) kept while the cache is open is the
// fresh one; the cache opened again splits by the names of then.
TEST_F(DataGroupExport, SplitsOfPathsFollowTheDisplayNamesOfTheOpenCache) {
  const wchar_t* paths[] = {
      L"WallData/@FireRating", L"ObjectIdentity/@Mark", L"Unnamed/@Thing", L"&Width", L"Frame/Depth", L"@ArchDoor"};
  const auto split = [](const wchar_t* path) {
    wchar_t set[DG_PATH_CHARS] = {L'x'}, name[DG_PATH_CHARS] = {L'x'};
    DataGroupListModel_splitPath(path, set, name);
    return pw::ToUtf8(set) + "|" + pw::ToUtf8(name);
  };
  std::vector<std::string> fresh;
  for (const wchar_t* path : paths) fresh.push_back(split(path));
  EXPECT_EQ(fresh[0], "Wall data|Fire rating");
  ASSERT_EQ(VNIfcDataGroup_openDisplayNameCache(), 0);
  for (int round = 0; round < 2; ++round)
    for (size_t i = 0; i < std::size(paths); ++i) EXPECT_EQ(split(paths[i]), fresh[i]) << pw::ToUtf8(paths[i]) << round;
  // One buffer holding each path in turn: a path is split as the text it holds now.
  wchar_t reused[DG_PATH_CHARS];
  for (int round = 0; round < 2; ++round)
    for (size_t i = 0; i < std::size(paths); ++i) {
      std::wcscpy(reused, paths[i]);
      EXPECT_EQ(split(reused), fresh[i]) << pw::ToUtf8(paths[i]) << round;
    }

  tarquen::testing::LoadCatalogDesign(R"("catalog": {"types": [],
      "definitions": {"WallData": {"displayName": "Wall", "items": [{"xpath": "WallData/@FireRating", "displayName": "Rating"}]}}})");
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(split(paths[0]), fresh[0]);
  EXPECT_EQ(VNIfcDataGroup_closeDisplayNameCache(), 0);
  const std::string renamed = split(paths[0]);
  EXPECT_NE(renamed, fresh[0]);
  ASSERT_EQ(VNIfcDataGroup_openDisplayNameCache(), 0);
  for (int round = 0; round < 2; ++round) EXPECT_EQ(split(paths[0]), renamed) << round;
  EXPECT_EQ(VNIfcDataGroup_closeDisplayNameCache(), 0);
}

// With the cache open every path answers as a fresh lookup does, the paths the data groups do not
// name included, the first time and again; a path named only by a catalog loaded later stays
// unnamed until the cache is closed, as a named one keeps its name.
TEST_F(DataGroupExport, PathsWithoutANameAnswerFromTheOpenCacheAsFreshLookups) {
  const wchar_t* paths[] = {L"WallData/@FireRating",
                            L"walldata/@firerating",
                            L"ObjectIdentity/@Mark",
                            L"ObjectIdentity/@InstanceMark",
                            L"ObjectIdentity",
                            L"Unnamed/@Thing",
                            L""};
  struct Answer {
    int status;
    std::string name;
    bool operator==(const Answer&) const = default;
  };
  const auto ask = [](const wchar_t* path) {
    wchar_t name[64] = {L'x'};
    const int status = VNIfcDataGroup_getDisplayName(path, name, 64);
    return Answer{status, pw::ToUtf8(name)};
  };
  std::vector<Answer> fresh;
  for (const wchar_t* path : paths) fresh.push_back(ask(path));
  EXPECT_EQ(fresh[0], (Answer{0, "Fire rating"}));
  EXPECT_EQ(fresh[3], (Answer{32768, ""}));
  EXPECT_EQ(fresh[4], (Answer{0, "Identity"}));
  EXPECT_EQ(fresh[5], (Answer{32768, ""}));
  ASSERT_EQ(VNIfcDataGroup_openDisplayNameCache(), 0);
  for (int round = 0; round < 2; ++round)
    for (size_t i = 0; i < std::size(paths); ++i) EXPECT_EQ(ask(paths[i]), fresh[i]) << pw::ToUtf8(paths[i]) << round;

  tarquen::testing::LoadCatalogDesign(R"("catalog": {"types": [],
      "definitions": {"Unnamed": {"items": [{"xpath": "Unnamed/@Thing", "displayName": "Thing"}]}}})");
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(ask(L"Unnamed/@Thing"), fresh[5]);
  EXPECT_EQ(VNIfcDataGroup_closeDisplayNameCache(), 0);
  EXPECT_EQ(ask(L"Unnamed/@Thing"), (Answer{0, "Thing"}));
}

// An attribute is what the host copies into a cleared buffer of that many characters: whole,
// cut at the limit (a pair of surrogates stays whole), empty or absent, for short and long limits.
TEST(DataGroupNodeAttribute, IsTheHostsCopyAtThatLength) {
  XmlDomP dom = hsaXMLDom_createWithParameters(0, 0, 0, false, false);
  XmlDomNodeP node = hsaXMLDom_appendElement(dom, nullptr, L"DataGroup");
  const std::wstring longText(1500, L'x');
  const std::wstring pair = std::wstring(62, L'a') + L"\U0001F600" + L"b";
  for (const auto& [name, value] : std::vector<std::pair<const wchar_t*, std::wstring>>{
           {L"short", L"Wall"}, {L"empty", L""}, {L"long", longText}, {L"pair", pair}})
    ASSERT_EQ(hsaXMLDomElement_setAttribute(node, name, value.c_str()), HSA_SUCCESS);
  for (const wchar_t* name : {L"short", L"empty", L"long", L"pair", L"absent"})
    for (size_t chars : {size_t{1}, size_t{63}, size_t{64}, size_t{1024}, size_t{2000}}) {
      SCOPED_TRACE(testing::Message() << pw::ToUtf8(name) << " " << chars);
      std::vector<wchar_t> cleared(chars + 1, L'\0');
      const bool found =
          hsaXMLDomElement_getAttribute(node, name, cleared.data(), static_cast<int>(chars + 1)) == HSA_SUCCESS;
      EXPECT_EQ(DataGroupNode_attribute(node, name, chars), found ? std::wstring(cleared.data()) : L"");
    }
  EXPECT_EQ(DataGroupNode_attribute(nullptr, L"short", 63), L"");
  hsaXMLDom_destroy(dom);
}

TEST_F(DataGroupExport, CatalogTypeAndItemOfTheRows) {
  wchar_t type[256], item[256];
  Rows rows(hsaListModel_create(7));
  VNIfcDataGroup_buildListModelFromDataGroup(rows.get(), Element(2), false, 1.0, false);
  VNIfcDataGroup_getCatalogItem(rows.get(), type, item);
  EXPECT_EQ(pw::ToUtf8(type), "Door");
  EXPECT_EQ(pw::ToUtf8(item), "Wide");
  Rows none(hsaListModel_create(7));
  VNIfcDataGroup_getCatalogItem(none.get(), type, item);
  EXPECT_EQ(pw::ToUtf8(type), "");
  EXPECT_EQ(pw::ToUtf8(item), "");
}

TEST_F(DataGroupExport, SpaceDataOfAHostSpaceAndOfOtherElements) {
  wchar_t number[256] = {}, label[512] = {};
  double height = -1.0, perimeter = -1.0, program = -1.0, gross = -1.0;
  int kind = -1;
  ASSERT_EQ(
      VNIfcDataGroup_getSpaceData(nullptr, number, label, &height, &perimeter, &program, &gross, &kind, Element(5)), 0);
  EXPECT_EQ(pw::ToUtf8(number), "001");
  EXPECT_EQ(pw::ToUtf8(label), "Living East");
  EXPECT_DOUBLE_EQ(height, 2.8);
  EXPECT_EQ(kind, 2);  // "floor", without case
  // The perimeter in master units, the gross area from host units into square metres; a program
  // area the group lacks is left as it was.
  EXPECT_DOUBLE_EQ(perimeter, 14.0);
  EXPECT_DOUBLE_EQ(gross, 12.0);
  EXPECT_DOUBLE_EQ(program, -1.0);

  // A data group on an element that is no space: kind 1 and, without a model, no height.
  height = -1.0;
  EXPECT_EQ(
      VNIfcDataGroup_getSpaceData(nullptr, nullptr, nullptr, &height, nullptr, nullptr, nullptr, &kind, Element(6)), 0);
  EXPECT_EQ(kind, 1);
  EXPECT_DOUBLE_EQ(height, 0.0);
  // Without data groups, or without an element: failure.
  EXPECT_EQ(
      VNIfcDataGroup_getSpaceData(nullptr, number, label, &height, &perimeter, &program, &gross, &kind, Element(3)),
      32768);
  EXPECT_EQ(VNIfcDataGroup_getSpaceData(nullptr, number, label, &height, &perimeter, &program, &gross, &kind, nullptr),
            32768);
}
