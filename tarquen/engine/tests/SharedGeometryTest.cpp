// The shared-geometry register: names given by the caller or by the
// data-group rule, and representation maps per name placed at the origin.
#include <cwchar>
#include <string>

#include <hsa/framework/ids.h>
#include <hsa/testing/owned.h>

#include "engine/CurrentModel.h"
#include "engine/DataGroupListModel.h"
#include "engine/SharedGeometryMap.h"
#include "ifc2x3/IfcAxis2Placement.h"
#include "ifc2x3/IfcAxis2Placement3D.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcDirection.h"
#include "ifc2x3/IfcRepresentationMap.h"
#include "ifc2x3/IfcShapeRepresentation.h"
#include "testing/LineElement.h"
#include "testing/OpenModelFixture.h"
#include "testing/Rows.h"

using hsa::testing::Owned;
using tarquen::testing::OpenModelFixture;
using tarquen::testing::Rows;

namespace {

class SharedGeometry : public OpenModelFixture {
 protected:
  SharedGeometryMap& Map() { return *m_model->sharedGeometry; }
  static void SetSwitch(const char* value) {
    if (value)
      hsa::Session::Get().DefineCfg(L"IFC_EXP_SharedGeomByDG", pw::FromUtf8(value));
    else
      hsa::Session::Get().UndefineCfg(L"IFC_EXP_SharedGeomByDG");
  }
  // Rows of a duct of the catalog item Default.
  static Rows DuctRows() {
    Rows rows(DataGroupListModel_create(true));
    DataGroupListModel_setProperty(rows.get(), L"25", 1.0, L"bWorkingUnitsType", L"Duct", L"Default",
                                   L"InsulationThickness", L"Properties", L"", L"Properties/@InsulationThickness");
    return rows;
  }
};

struct NameCase {
  const char* name;
  const wchar_t* given;  // null: no list
  bool withElement;
  bool withRows;
  const char* switchValue;  // IFC_EXP_SharedGeomByDG, null: undefined
  bool shared;
  const wchar_t* expected;
};

// Each case picks which inputs reach GetSharedName: a given name list or none, the line element or
// null, the duct rows or null, and the switch value.
TEST_F(SharedGeometry, NamesAreGivenOrNone) {
  // A given name comes back unchanged whether or not an element, rows or the switch are present;
  // without one, none of these inputs yields a shared name.
  const NameCase cases[] = {
      {"given name, non-mechanical element", L"Chair (Type A)", true, true, nullptr, true, L"Chair (Type A)"},
      {"given name, switch off", L"Chair (Type A)", true, true, "0", true, L"Chair (Type A)"},
      {"given name, no element", L"Cell 1", false, false, nullptr, true, L"Cell 1"},
      {"non-mechanical element without name", nullptr, true, true, nullptr, false, nullptr},
      {"no element", nullptr, false, true, nullptr, false, nullptr},
      {"no rows", nullptr, true, false, nullptr, false, nullptr},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The switch stays defined after a case, so every case sets it again, null removing it.
    SetSwitch(c.switchValue);
    SharedGeometryMap* map = SharedGeometryMap_construct();
    Owned<hsaVNWStringList_free> given;
    if (c.given) hsaVNWStringList_constructFromWideCharString(given.Out(), c.given);
    KCElementDescr element = tarquen::testing::LineElement(0, 1);
    Rows rows = DuctRows();
    // The buffer is compared only when a name is expected; on a false result its content is not
    // checked.
    wchar_t out[SharedGeometryMap::NAME_CHARS] = L"unchanged";
    EXPECT_EQ(map->GetSharedName(given, c.withElement ? &element : nullptr, c.withRows ? rows.get() : nullptr, out),
              c.shared);
    if (c.expected) {
      EXPECT_STREQ(out, c.expected);
    }
    // Freeing returns 0 and sets the caller's pointer to null; freeing through a null pointer also
    // returns 0.
    EXPECT_EQ(SharedGeometryMap_free(&map), 0);
    EXPECT_EQ(map, nullptr);
  }
  EXPECT_EQ(SharedGeometryMap_free(nullptr), 0);
}

TEST_F(SharedGeometry, LongGivenNameIsCut) {
  // A 600-character given name comes back cut to 510 characters, so the buffer of NAME_CHARS holds
  // that many plus the terminator.
  const std::wstring longName(600, L'x');
  Owned<hsaVNWStringList_free> given;
  hsaVNWStringList_constructFromWideCharString(given.Out(), longName.c_str());
  wchar_t out[SharedGeometryMap::NAME_CHARS];
  ASSERT_TRUE(Map().GetSharedName(given, nullptr, nullptr, out));
  EXPECT_EQ(std::wcslen(out), 510u);
}

struct RuleCase {
  const char* name;
  const char* switchValue;
  bool catalogType;
};

// Without catalog defaults (the catalog lacks the type) no element shares by data groups.
TEST_F(SharedGeometry, DataGroupRuleNeedsSwitchCatalogTypeAndDefaults) {
  // Each case calls MatchDataGroupValues with one input changed: the switch set to "0", empty rows
  // with the switch on, or the duct rows with the switch undefined. All three must return false.
  const RuleCase cases[] = {{"switch off", "0", true}, {"no catalog type", "1", false}, {"no defaults", nullptr, true}};
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetSwitch(c.switchValue);
    SharedGeometryMap* map = SharedGeometryMap_construct();
    // Empty rows stand in for rows without a catalog type; the other cases use the duct rows of
    // item Default.
    Rows rows = c.catalogType ? DuctRows() : Rows(DataGroupListModel_create(true));
    wchar_t out[SharedGeometryMap::NAME_CHARS] = {};
    EXPECT_FALSE(map->MatchDataGroupValues(rows.get(), SharedGeometryMap_MECHANICAL_PATHS, out));
    SharedGeometryMap_free(&map);
  }
}

TEST_F(SharedGeometry, RepresentationMapsPerNameAtTheOrigin) {
  // Lookup is by exact name: "Door D1" is found after it is added, while "door d1" is not.
  EXPECT_EQ(Map().FindRepresentationMap(L"Door D1"), nullptr);
  auto* first = ifc2x3::IfcShapeRepresentation::Create(m_model->design);
  SharedGeometryMap::Entry* added = Map().AddRepresentationMap(L"Door D1", first);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(Map().FindRepresentationMap(L"Door D1"), added);
  EXPECT_EQ(Map().FindRepresentationMap(L"door d1"), nullptr);
  EXPECT_EQ(added->representation, first);
  // The entry owns a new IfcRepresentationMap over the representation. Its origin is an
  // IfcAxis2Placement3D whose transform at scale 1.0 is the identity, with Axis and RefDirection
  // both set.
  ifc2x3::IfcRepresentationMap* map = added->map;
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->MappedRepresentation(), first);
  ifc2x3::IfcAxis2Placement3D* origin = map->MappingOrigin()._IfcAxis2Placement3D();
  ASSERT_NE(origin, nullptr);
  Transform placed;
  ASSERT_EQ(origin->GetTransform(&placed, 1.0), 0);
  EXPECT_EQ(placed, Transform::Identity());
  ASSERT_NE(origin->Axis(), nullptr);
  ASSERT_NE(origin->RefDirection(), nullptr);

  auto* second = ifc2x3::IfcShapeRepresentation::Create(m_model->design);
  // Adding under an existing name returns the same entry. It holds the new representation and a
  // newly built map pointing at it.
  SharedGeometryMap::Entry* replaced = Map().AddRepresentationMap(L"Door D1", second);
  EXPECT_EQ(replaced, added);
  EXPECT_EQ(replaced->representation, second);
  EXPECT_NE(replaced->map, map);
  EXPECT_EQ(replaced->map->MappedRepresentation(), second);
}

}  // namespace
