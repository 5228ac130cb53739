// Data groups of imported elements: the catalog type of an IFC class, the
// import overrides file on the rows and on the new instance, typed values
// (lengths, areas and volumes into host units), space areas and door sizes.
#include <filesystem>
#include <string>
#include <vector>

#include <hsa/core/element.h>
#include <hsa/core/list.h>
#include <hsa/core/model.h>
#include <hsa/datagroups/instance.h>
#include <hsa/framework/ids.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>

#include "engine/DataGroupExport.h"
#include "engine/DataGroupListModel.h"
#include "testing/ModelFixture.h"
#include "testing/Rows.h"

using tarquen::testing::ModelFixture;
using tarquen::testing::Rows;
using tarquen::testing::Scratch;

namespace {

constexpr double kUorsPerMetre = 1000.0;

// One model of 1000 UOR per metre with two lines: 2001 without data group, 2002 with a Wall
// group; 2003 a host space 5.68 m high. Catalog types Wall, Door, Window and Space (no Slab).
constexpr const char* kDesign = R"({"format": "hsa-design/1", "models": [{"name": "m", "units":
  {"master": 2075, "storage": 2075, "uorPerStorage": 1000}, "elements": [
  {"id": 2001, "pos": 1, "type": 3, "vertices": [[0, 0, 0], [1000, 0, 0]]},
  {"id": 2002, "pos": 2, "type": 3, "vertices": [[0, 0, 0], [1000, 0, 0]],
   "dataGroups": {"guid": "{5D1C9A7E-2B34-4F0E-9C61-0A8B7E3D2002}", "instances": [{"catalogType": "Wall", "catalogItem": "Default"}],
     "values": {"WallData/@FireRating": "F30"}}},
  {"id": 2003, "pos": 3, "type": 2, "label": {"kind": "space", "family": "Space", "part": "Room"},
   "space": {"spaceType": 1, "height": 5680, "footprint": [[0, 0, 19], [1000, 0, 19], [1000, 3750, 19]]}}]}],
  "catalog": {"types": [
    {"name": "Wall", "items": [{"name": "Default", "values": {}}, {"name": "Thick", "values": {}}],
     "definitions": [{"name": "WallData"}]},
    {"name": "Door", "items": [{"name": "Default", "values": {}}], "definitions": [{"name": "ArchDoor"}]},
    {"name": "Window", "items": [{"name": "Default", "values": {}}], "definitions": [{"name": "ArchWindow"}]},
    {"name": "Space", "items": [{"name": "Default", "values": {}}], "definitions": [{"name": "ArchSpace"}]}],
   "definitions": {
    "WallData": {"displayName": "Wall data", "items": [
      {"xpath": "WallData/@FireRating", "dataType": "string", "displayName": "Fire rating"},
      {"xpath": "WallData/@Length", "dataType": "bWorkingUnitsType", "displayName": "Length"},
      {"xpath": "WallData/@Volume", "dataType": "bVolumeUnitsType", "displayName": "Volume"},
      {"xpath": "WallData/@Layers", "dataType": "integer", "displayName": "Layers"}]},
    "ArchDoor": {"displayName": "Door", "items": [
      {"xpath": "ArchDoor/Dimensions/@width", "dataType": "bWorkingUnitsType", "displayName": "Width"},
      {"xpath": "ArchDoor/Dimensions/@height", "dataType": "bWorkingUnitsType", "displayName": "Height"},
      {"xpath": "ArchDoor/@Remark", "dataType": "string", "displayName": "Remark"}]},
    "ArchWindow": {"displayName": "Window", "items": [
      {"xpath": "ArchWindow/Dimensions/@width", "dataType": "bWorkingUnitsType", "displayName": "Width"},
      {"xpath": "ArchWindow/Dimensions/@height", "dataType": "bWorkingUnitsType", "displayName": "Height"}]},
    "ArchSpace": {"displayName": "Space", "items": [
      {"xpath": "ArchSpace/@number", "dataType": "string", "displayName": "Number"},
      {"xpath": "ArchSpace/@height", "dataType": "bWorkingUnitsType", "displayName": "Height"},
      {"xpath": "ArchSpace/Area/@actualGross", "dataType": "bAreaUnitsType", "displayName": "Gross area"}]}}}})";

struct Row {
  const wchar_t* set;
  const wchar_t* name;
  const wchar_t* value;
  const wchar_t* type = L"IfcLabel";
};

Rows Make(const std::vector<Row>& rows) {
  Rows list(hsaListModel_create(6));
  for (const Row& r : rows) {
    ListRow* row = hsaListRow_create(list.get());
    const wchar_t* cells[6] = {L"", L"", r.name, r.value, r.type, r.set};
    for (int c = 0; c < 6; ++c) hsaListCell_setDisplayText(hsaListRow_getCellAtIndex(row, c), cells[c]);
    hsaListModel_insertRow(list.get(), row, -1);
  }
  return list;
}

// Rows of a few cells each (object attributes, space quantities).
Rows Table(int columns, const std::vector<std::vector<const wchar_t*>>& rows) {
  Rows list(hsaListModel_create(columns));
  for (const auto& cells : rows) {
    ListRow* row = hsaListRow_create(list.get());
    for (int c = 0; c < columns && c < static_cast<int>(cells.size()); ++c)
      hsaListCell_setDisplayText(hsaListRow_getCellAtIndex(row, c), cells[static_cast<size_t>(c)]);
    hsaListModel_insertRow(list.get(), row, -1);
  }
  return list;
}

std::wstring Value(ListModel* rows, int row) {
  const wchar_t* text = hsaListCell_getDisplayText(hsaListModel_getCellAtIndexes(rows, row, DG_VALUE));
  return text ? text : L"";
}

class DataGroupImport : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    if (IsSkipped()) return;
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(kDesign, "", &error)) << error;
    hsa::Session::Get().DefineCfg(L"IFCDIR_SETTING", m_settings.W() + L"/");
    VNIfcDataGroup_initialDataGroupCatalogTypes();
  }
  void TearDown() override {
    VNIfcDataGroup_freeDataGroupCatalogTypesString();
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
  void Overrides(const std::string& text) { m_settings.Write("IFC_ImportOverrides.set", text); }
  // Attaches to the element at that position and reads it back from the model.
  KCElementDescr* Attach(uint32_t position, ListModel* rows, const wchar_t* type, const wchar_t* item,
                         ListModel* spaceRows = nullptr, ListModel* objectInfo = nullptr, bool overrides = false,
                         int expected = 0) {
    KCElementDescr* element = Element(position);
    EXPECT_EQ(VNIfcDataGroup_attachToElmdscr(&element, hsaModelRef_getActive(), element->filePos, rows, spaceRows, type,
                                             L"", item, overrides, objectInfo, kUorsPerMetre),
              expected);
    return Element(position);
  }
  static std::wstring Raw(KCElementDescr* element, const wchar_t* xpath) {
    CInstanceData data;
    WString value;
    if (data.UpdateFromDescr(element) != 0 || data.GetRawValueByXPath(xpath, value) != 0) return L"(none)";
    return value.c_str();
  }
  static double Number(KCElementDescr* element, const wchar_t* xpath) {
    return std::wcstod(Raw(element, xpath).c_str(), nullptr);
  }

  Scratch m_settings{"import-overrides"};
  std::vector<KCElementDescr*> m_elements;
};

// --- catalog types ---------------------------------------------------------------------

TEST_F(DataGroupImport, CatalogTypeOfAnIfcClass) {
  const struct {
    const wchar_t* ifcClass;
    const wchar_t* type;  // null: none
  } cases[] = {
      {L"IFCWALLSTANDARDCASE", L"Wall"},
      {L"IfcDoor", L"Door"},
      {L"ifcspace", L"Space"},
      {L"IfcSlab", nullptr},  // the host has no Slab type
      {L"IfcBuildingElementProxy", nullptr},
  };
  for (const auto& c : cases) {
    vnwstringlist* name = nullptr;
    hsaVNWStringList_constructFromWideCharString(&name, c.ifcClass);
    const wchar_t* type = VNIfcDataGroup_getCatalogTypesFromIfcObject(name);
    EXPECT_EQ(type ? std::wstring(type) : L"(null)", c.type ? c.type : L"(null)") << pw::ToUtf8(c.ifcClass);
    hsaVNWStringList_free(&name);
  }
  vnwstringlist* wall = nullptr;
  hsaVNWStringList_constructFromWideCharString(&wall, L"IfcWall");
  hsa::Session::Get().DefineCfg(L"ORLUND_NO_DATAGROUP", L"0");
  EXPECT_EQ(VNIfcDataGroup_getCatalogTypesFromIfcObject(wall), nullptr) << "defined at all: no data groups";
  hsa::Session::Get().UndefineCfg(L"ORLUND_NO_DATAGROUP");
  VNIfcDataGroup_freeDataGroupCatalogTypesString();
  EXPECT_EQ(VNIfcDataGroup_getCatalogTypesFromIfcObject(wall), nullptr) << "no list after it is freed";
  hsaVNWStringList_free(&wall);
}

// --- import overrides on the rows --------------------------------------------------------

TEST_F(DataGroupImport, OverridesOnTheRows) {
  const struct {
    const char* what;
    std::string file;
    std::wstring remark;
    int result;
  } cases[] = {
      {"last line without line break", "# door rules\nArchDoor, Remark, front door", L"front door", 0},
      {"fields trimmed, compared without case", "ARCHDOOR , remark ,  side door \n", L"side door", 0},
      {"a set named by its display name is no set key", "Door, Remark, side door\n", L"old", VNTarquen_FAILURE},
      {"a last rule for a missing property", "ArchDoor, Remark, back door\nArchDoor, Colour, red\n", L"back door",
       VNTarquen_FAILURE},
      {"too few fields", "ArchDoor Remark, x\n", L"old", VNTarquen_FAILURE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Overrides(c.file);
    Rows rows = Make({{L"Door", L"Width", L"0.9"}, {L"Door", L"Remark", L"old"}, {L"Door", L"Remark", L"second"}});
    EXPECT_EQ(VNIfcDataGroup_OverrideListModelOnImport(rows.get()), c.result);
    EXPECT_EQ(Value(rows.get(), 1), c.remark);
    EXPECT_EQ(Value(rows.get(), 2), L"second") << "only the first matching row changes";
  }
  Rows rows = Make({{L"Door", L"Remark", L"old"}});
  std::filesystem::remove(m_settings.Path() / "IFC_ImportOverrides.set");
  EXPECT_EQ(VNIfcDataGroup_OverrideListModelOnImport(rows.get()), VNTarquen_FAILURE) << "no file";
}

// --- attaching ------------------------------------------------------------------------

// Values typed by the item's schema type: lengths times the scale, volumes from cubic metres,
// integers and texts as they are; the empty item is "Default".
TEST_F(DataGroupImport, TypedValuesIntoANewDataGroup) {
  Rows rows = Make({{L"Wall data", L"Fire rating", L"F60"},
                    {L"Wall data", L"Length", L"3.5", L"IfcLengthMeasure"},
                    {L"Wall data", L"Layers", L"3", L"IfcInteger"},
                    {L"Wall data", L"Unknown", L"x"}});
  KCElementDescr* wall = Attach(1, rows.get(), L"Wall", L"");
  EXPECT_EQ(Raw(wall, L"WallData/@FireRating"), L"F60");
  EXPECT_EQ(Number(wall, L"WallData/@Length"), 3500.0);
  EXPECT_EQ(Number(wall, L"WallData/@Layers"), 3.0);
  const Corvane::Building::CatalogCollection::CCatalogCollection groups(wall);
  ASSERT_EQ(groups.GetInstances().size(), 1u);
  EXPECT_EQ(groups.GetInstances()[0].GetCatalogItem(), L"Default");

  EXPECT_EQ(VNIfcDataGroup_attachToElmdscr(&wall, hsaModelRef_getActive(), wall->filePos, nullptr, nullptr, L"Wall",
                                           L"", L"", false, nullptr, kUorsPerMetre),
            VNTarquen_FAILURE);
}

// A volume goes out in cubic metres and comes back the same volume.
TEST_F(DataGroupImport, VolumeRoundTrip) {
  Rows rows = Make({{L"Wall data", L"Volume", L"2.5", L"IfcVolumeMeasure"}});
  KCElementDescr* wall = Attach(1, rows.get(), L"Wall", L"Thick");
  EXPECT_DOUBLE_EQ(Number(wall, L"WallData/@Volume"), 2.5e9);
  Rows exported(DataGroupListModel_create(false));
  VNIfcDataGroup_buildListModelFromDataGroup(exported.get(), wall, false, kUorsPerMetre, false);
  const wchar_t* volume = DataGroupListModel_findPropertyValue(exported.get(), L"Wall data", L"Volume", nullptr);
  ASSERT_NE(volume, nullptr);
  EXPECT_DOUBLE_EQ(std::wcstod(volume, nullptr), 2.5);
}

// The overall sizes of a door or window, times the scale, go to the sizes of its own group.
TEST_F(DataGroupImport, DoorAndWindowSizes) {
  const struct {
    const wchar_t* type;
    const wchar_t* sizes;
    const wchar_t* otherWidth;
    double width, height;
  } cases[] = {
      {L"Door", L"ArchDoor/Dimensions/@", L"ArchWindow/Dimensions/@width", 900.0, 2100.0},
      {L"Window", L"ArchWindow/Dimensions/@", L"ArchDoor/Dimensions/@width", 1200.0, 1500.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(pw::ToUtf8(c.type));
    TearDown();
    SetUp();
    Rows info = Table(3, {{L"OverallWidth", L"IfcDoor", L"0.9"},
                          {L"OverallHeight", L"IFCDOOR", L"2.1"},
                          {L"OverallWidth", L"IfcWindow", L"1.2"},
                          {L"OverallHeight", L"ifcwindow", L"1.5"}});
    Rows none = Make({});
    KCElementDescr* element = Attach(1, none.get(), c.type, L"Default", nullptr, info.get());
    EXPECT_DOUBLE_EQ(Number(element, (std::wstring(c.sizes) + L"width").c_str()), c.width);
    EXPECT_DOUBLE_EQ(Number(element, (std::wstring(c.sizes) + L"height").c_str()), c.height);
    EXPECT_EQ(Raw(element, c.otherWidth), L"(none)") << "no sizes of the other kind";
  }
}

// The later of the two area rows is kept, as square metres in host units.
TEST_F(DataGroupImport, SpaceAreaFromTheLaterRow) {
  Rows areas = Table(4, {{L"Area", L"GSA Net Area", L"", L"12.5"},
                         {L"Volume", L"GSA Net Area", L"", L"99"},
                         {L"area", L"GSA Design Gross Area", L"", L"14"}});
  Rows rows = Make({{L"Space", L"Number", L"101"}});
  KCElementDescr* space = Attach(1, rows.get(), L"Space", nullptr, areas.get());
  EXPECT_EQ(Raw(space, L"ArchSpace/@number"), L"101");
  EXPECT_DOUBLE_EQ(Number(space, L"ArchSpace/Area/@actualGross"), 14.0 * kUorsPerMetre * kUorsPerMetre);
}

// A host space's data group holds the space's own height, over a height of the rows: the export
// sweeps the space by it (raised to the next floor), never by the storey's height alone.
TEST_F(DataGroupImport, AHostSpaceKeepsItsOwnHeight) {
  Rows rows = Make({{L"Space", L"Number", L"A105"}, {L"Space", L"Height", L"3080", L"IfcLengthMeasure"}});
  KCElementDescr* space = Attach(3, rows.get(), L"Space", nullptr);
  EXPECT_EQ(Raw(space, L"ArchSpace/@number"), L"A105");
  EXPECT_DOUBLE_EQ(Number(space, L"ArchSpace/@height"), 5680.0);
  // An element that is no host space gets none.
  Rows none = Make({});
  EXPECT_EQ(Raw(Attach(1, none.get(), L"Space", nullptr), L"ArchSpace/@height"), L"(none)");
}

// A rule whose value names an object attribute writes that attribute's value into the instance.
TEST_F(DataGroupImport, OverridesOnTheInstance) {
  Overrides("Door, Remark, IfcDoor.Tag\nDoor, Width, IfcDoor.Missing\n");
  Rows info = Table(3, {{L"Tag", L"IfcDoor", L"D-7"}});
  Rows none = Make({});
  KCElementDescr* door = Attach(1, none.get(), L"Door", L"Default", nullptr, info.get(), true);
  EXPECT_EQ(Raw(door, L"ArchDoor/@Remark"), L"D-7");
  EXPECT_EQ(Raw(door, L"ArchDoor/Dimensions/@width"), L"(none)");
}

// An element with a data group gets the new one beside it.
TEST_F(DataGroupImport, AppendedToAnElementsDataGroups) {
  Rows rows = Make({{L"Door", L"Remark", L"inner"}});
  KCElementDescr* element = Attach(2, rows.get(), L"Door", L"Default");
  EXPECT_EQ(Raw(element, L"WallData/@FireRating"), L"F30");
  EXPECT_EQ(Raw(element, L"ArchDoor/@Remark"), L"inner");
}

// A group the host cannot attach (of a catalog type it lacks) fails with a warning and the element
// is not rewritten; an element with groups keeps them, also in the descriptor given.
TEST_F(DataGroupImport, AnAttachmentThatFailsIsReported) {
  Rows rows = Make({{L"Wall data", L"Fire rating", L"F60"}});
  for (uint32_t position : {1u, 2u}) {
    SCOPED_TRACE(position);
    const std::wstring before = position == 1 ? L"(none)" : L"F30";
    KCElementDescr* element = Element(position);
    EXPECT_NE(VNIfcDataGroup_attachToElmdscr(&element, hsaModelRef_getActive(), element->filePos, rows.get(), nullptr,
                                             L"Slab", L"", L"", false, nullptr, kUorsPerMetre),
              0);
    const std::vector<std::string> messages = tarquen::testing::Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "11: Unable to attach Catalog Type='Slab' , Catalog Item='Default'");
    EXPECT_EQ(Raw(element, L"WallData/@FireRating"), before);
    EXPECT_EQ(Raw(Element(position), L"WallData/@FireRating"), before);
  }
}

}  // namespace
