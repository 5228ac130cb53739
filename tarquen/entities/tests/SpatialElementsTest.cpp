// Spatial elements: elevations, the site's geographic reference, survey points
// and footprint curves, a space's base quantities and zone names, containment,
// and a space read back as a host space.
#include <algorithm>
#include <string>
#include <vector>

#include <hsa/core/element.h>
#include <hsa/core/list.h>
#include <hsa/core/model.h>
#include <hsa/geom/brep.h>
#include <hsa/port/format.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <hsa/testing/owned.h>

#include "engine/CurrentModel.h"
#include "engine/DataGroupExport.h"
#include "engine/DataGroupListModel.h"
#include "entities/FreeFunctions.h"
#include "ifc2x3/IfcBuilding.h"
#include "ifc2x3/IfcBuildingStorey.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcElementQuantity.h"
#include "ifc2x3/IfcGeometricSet.h"
#include "ifc2x3/IfcGeometricSetSelect.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcRepresentationContext.h"
#include "ifc2x3/IfcRelContainedInSpatialStructure.h"
#include "ifc2x3/IfcShapeRepresentation.h"
#include "ifc2x3/IfcSite.h"
#include "ifc2x3/IfcSpace.h"
#include "ifc2x3/IfcWall.h"
#include "ifc2x3/IfcZone.h"
#include "testing/Instances.h"
#include "testing/OpenModelFixture.h"
#include "testing/Rows.h"

using namespace ifc2x3;
using hsa::testing::Owned;
using tarquen::testing::Count;
using tarquen::testing::Messages;
using tarquen::testing::OpenModelFixture;
using tarquen::testing::Rows;

namespace {

using Breps = Owned<hsaVNBrepList_free>;

// One model of 10000 UOR per metre (the tests' model scale); 3001: a host space of 4 x 3 m at
// z 0. The space's data group names its paths by display names: "Space" / "Height", and
// "Space_IfcZone" / "IfcZoneNames".
constexpr const char* kDesign = R"({"format": "hsa-design/1", "models": [{"name": "m", "units":
  {"master": 2075, "storage": 2075, "uorPerStorage": 10000}, "elements": [
  {"id": 3001, "pos": 1, "type": 2, "label": {"kind": "space", "family": "Space", "part": "Room"},
   "space": {"spaceType": 1, "height": 28000, "footprint": [[0, 0, 0], [40000, 0, 0], [40000, 30000, 0], [0, 30000, 0]]}}]}],
  "catalog": {"types": [{"name": "Space", "items": [{"name": "Default", "values": {}}],
     "definitions": [{"name": "ArchSpace"}, {"name": "Space_IfcZone"}]}],
   "definitions": {
    "ArchSpace": {"displayName": "Space", "items": [
      {"xpath": "ArchSpace/@height", "dataType": "string", "displayName": "Height"}]},
    "Space_IfcZone": {"displayName": "Space_IfcZone", "items": [
      {"xpath": "Space_IfcZone/@IfcZoneNames", "dataType": "string", "displayName": "IfcZoneNames"}]}}}})";

// One data-group row for Make: the property-set name that SetRows filters on, the property name,
// and the value, all as text.
struct Row {
  const wchar_t* set;
  const wchar_t* name;
  const wchar_t* value;
};

// Builds a data-group list model with one property per Row, each typed "string" under the "Space"
// type and its "Default" item, so that the rows look like those of the example's Space type.
Rows Make(const std::vector<Row>& rows) {
  Rows list(DataGroupListModel_create(false));
  for (const Row& r : rows)
    DataGroupListModel_setProperty(list.get(), r.value, 1.0, L"string", L"Space", L"Default", r.name, r.set, L"",
                                   nullptr);
  return list;
}

// The rows of a set as "name=value", in row order.
std::vector<std::string> SetRows(ListModel* rows, const wchar_t* set) {
  // Collects the matching rows; rows of other sets and rows whose set cell has no text are
  // skipped.
  std::vector<std::string> out;
  for (int r = 0; r < hsaListModel_getRowCount(rows); ++r) {
    // The set's name is read from the DG_PROPERTY_SET column and compared as a whole wide string.
    const wchar_t* s = hsaListCell_getDisplayText(hsaListModel_getCellAtIndexes(rows, r, DG_PROPERTY_SET));
    if (!s || std::wstring(s) != set) continue;
    // Values compared as numbers: the rows hold every digit of a double.
    const double value =
        std::wcstod(hsaListCell_getDisplayText(hsaListModel_getCellAtIndexes(rows, r, DG_VALUE)), nullptr);
    // "%g" prints at most six significant digits and drops trailing zeros, so a value of 3.0
    // becomes "Height=3" and -1.0 becomes "FinishFloorHeight=-1", matching the expected strings.
    out.push_back(pw::ToUtf8(hsaListCell_getDisplayText(hsaListModel_getCellAtIndexes(rows, r, DG_PROPERTY))) + "=" +
                  pw::FormatA("%g", value));
  }
  return out;
}

// A flat sheet of x by y host units at the origin.
vnbreplist* Sheet(double x, double y) {
  // The rectangle runs from 0 to x and 0 to y, so its range centre is (x/2, y/2) and its diagonal
  // is sqrt(x*x + y*y) host units.
  vnpolylist* polygons = nullptr;
  vnbreplist* sheet = nullptr;
  EXPECT_EQ(hsaVNPolyList_constructRectangle(&polygons, x, y), 0);
  EXPECT_EQ(hsaVNBrepList_constructFromPolyList(&sheet, &polygons), 0);
  return sheet;
}

// Fixture that loads the example design into the open model for each test, points the property-set
// definition folders at the test settings, and reads the host space on demand.
class SpatialElements : public OpenModelFixture {
 protected:
  void SetUp() override {
    OpenModelFixture::SetUp();
    // Nothing is loaded when the base setup skipped the test or failed, since there is then no
    // open model to load into.
    if (IsSkipped() || HasFatalFailure()) return;
    std::string error;
    // A failed load stops the test and streams the loader's error text.
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(kDesign, "", &error)) << error;
    // The example's property-set definitions: the rows become sets.
    for (const wchar_t* folders : {L"IFCDIR_PSD", L"IFCDIR_PSD4"})
      hsa::Session::Get().DefineCfg(folders, pw::FromUtf8(tarquen::testing::SETTINGS_DIR) + L"psd/");
  }
  void TearDown() override {
    // The display-name cache is closed and the host space freed before the base teardown runs.
    VNIfcDataGroup_closeDisplayNameCache();
    hsaElmdscr_freeAll(&m_space);
    OpenModelFixture::TearDown();
  }
  // Reads the element at position 1 of the active model on first call, which is the design's space
  // 3001 ("pos": 1); later calls return the same cached descriptor.
  KCElementDescr* HostSpace() {
    if (!m_space) {
      EXPECT_EQ(hsaElmdscr_read(&m_space, 1, hsaModelRef_getActive()), 0);
    }
    return m_space;
  }
  template <class T>
  T* Made() {
    T* made = T::Create(Design());
    made->InitGlobalIdAndOwner();
    return made;
  }
  // Null until HostSpace reads it; freed in TearDown.
  KCElementDescr* m_space = nullptr;
};

// --- elevations and the geographic reference ------------------------------------------

TEST_F(SpatialElements, ElevationsAreRoundedToMicrometresInTheirOwnAttribute) {
  auto* building = Made<IfcBuilding>();
  auto* site = Made<IfcSite>();
  auto* storey = Made<IfcBuildingStorey>();
  auto* space = Made<IfcSpace>();
  auto* zone = Made<IfcZone>();
  // Rounded to micrometres (six decimals of a metre), 2.7182818284 becomes 2.718282.
  const double raw = 2.7182818284;
  // The value is set through the common IfcObject base, so each type must route it to its own
  // elevation attribute.
  for (IfcObject* object : std::vector<IfcObject*>{building, site, storey, space, zone}) object->SetElevation(raw);
  EXPECT_EQ(building->ElevationOfRefHeight(), 2.718282);
  EXPECT_EQ(site->RefElevation(), 2.718282);
  EXPECT_EQ(storey->Elevation(), 2.718282);
  EXPECT_EQ(space->ElevationWithFlooring(), 2.718282);
  EXPECT_EQ(site->GetElevation(), 2.718282);
  EXPECT_EQ(zone->GetElevation(), 0.0) << "a zone keeps no elevation";
}

// One sign for all parts of a compound angle: S and W negate every component.
TEST_F(SpatialElements, CompoundPlaneAngleTexts) {
  const struct {
    const wchar_t* text;
    std::vector<int64_t> parts;
  } cases[] = {
      {L"52 31 12N", {52, 31, 12}},
      {L"52 31 12", {52, 31, 12}},
      {L"52 31 12 S", {-52, -31, -12, 0}},
      {L"13;24;36;500000 W", {-13, -24, -36, -500000}},
      {L"47", {47, 0, 0}},
      {L"7 26 51 E", {7, 26, 51, 0}},
  };
  for (const auto& c : cases) {
    // The list starts with a stray 99, so each expected result also shows that parsing replaces
    // the list rather than appending to it.
    std::vector<int64_t> parts{99};
    // "52 31 12N" gives three parts, while "52 31 12 S" gives a fourth part of 0 and negates all
    // of them; "47" is padded to three parts with zeros.
    CompoundPlaneAngle_parse(c.text, &parts);
    EXPECT_EQ(parts, c.parts) << pw::ToUtf8(c.text);
  }
}

TEST_F(SpatialElements, SiteReferenceFromRows) {
  auto* site = Made<IfcSite>();
  // The latitude has blanks at both ends, so the text is trimmed before it is parsed.
  Rows rows = Make({{L"Geo", L"Latitude", L" 46 56 53 N "},
                    {L"Geo", L"Longitude", L"74 0 21 W"},
                    {L"Geo", L"Elevation", L"540.25"}});
  EXPECT_EQ(site->SetFromListModelWithType(rows.get(), nullptr), 0);
  // The letter after a blank is read as a fourth number 0.
  ASSERT_EQ(site->RefLatitude().size(), 4u);
  EXPECT_EQ(site->RefLatitude()[0], 46);
  EXPECT_EQ(site->RefLatitude()[2], 53);
  EXPECT_EQ(site->RefLatitude()[3], 0);
  ASSERT_EQ(site->RefLongitude().size(), 4u);
  // "W" negates the degrees and the seconds alike: 74 and 21 become -74 and -21.
  EXPECT_EQ(site->RefLongitude()[0], -74);
  EXPECT_EQ(site->RefLongitude()[2], -21);
  EXPECT_EQ(site->RefElevation(), 540.25);

  auto* bare = Made<IfcSite>();
  Rows none = Make({{L"Geo", L"Latitude", L""}});
  EXPECT_EQ(bare->SetFromListModelWithType(none.get(), nullptr), 0);
  // The row's set and name are valid; only the value is empty.
  EXPECT_FALSE(bare->isset_RefLatitude()) << "an empty value is skipped";
  // Notes only: the example's mapping tables and script are read and applied to the rows.
  for (const std::string& m : Messages()) EXPECT_EQ(m.rfind("12: ", 0), 0u) << m;
}

// Bodies smaller than the survey-point size (1 m) become one point at the centre of their
// range; bodies of that size are no survey points.
TEST_F(SpatialElements, SurveyPointsBelowTheSurveyPointSize) {
  auto* site = Made<IfcSite>();
  // Diagonal 5000 UOR is 0.5 m at 10000 UOR per metre, below the 1 m survey-point size.
  Breps small(Sheet(3000, 4000));  // diagonal 0.5 m
  ASSERT_TRUE(site->AddSurveyPoints(small.get()));
  auto* shape = rose_cast<IfcProductDefinitionShape>(site->Representation());
  ASSERT_NE(shape, nullptr);
  // The points are looked up by representation identifier "SurveyPoints" and type "GeometricSet"
  // within the site's shape.
  auto* points = rose_cast<IfcShapeRepresentation>(shape->FindRepresentation("SurveyPoints", "GeometricSet"));
  ASSERT_NE(points, nullptr);
  ASSERT_EQ(points->Items().size(), 1u);
  auto* set = rose_cast<IfcGeometricSet>(points->Items()[0]);
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->Elements().size(), 1u);
  auto* centre = rose_cast<IfcCartesianPoint>(set->Elements()[0]._IfcPoint());
  ASSERT_NE(centre, nullptr);
  DPoint3d xyz{};
  ASSERT_EQ(centre->GetPoint3d(&xyz), 0);
  // The range runs from 0 to 3000 by 0 to 4000 UOR, so its centre is 1500 and 2000 UOR, that is
  // 0.15 m and 0.2 m.
  EXPECT_DOUBLE_EQ(xyz.x, 0.15);
  EXPECT_DOUBLE_EQ(xyz.y, 0.2);
  EXPECT_NE(points->ContextOfItems(), nullptr);

  Breps exact(Sheet(6000, 8000));  // diagonal 1.0 m: no longer below the size
  EXPECT_FALSE(site->AddSurveyPoints(exact.get()));
  // A refused body adds nothing to the existing set.
  EXPECT_EQ(set->Elements().size(), 1u);
}

// --- spaces on export ------------------------------------------------------------------

TEST_F(SpatialElements, SpaceHeightRows) {
  // Each case gives the input rows, the BaseQuantities rows expected afterwards in order, and
  // whether the missing ArchSpace height is reported.
  const struct {
    const char* what;
    std::vector<Row> rows;
    std::vector<std::string> quantities;
    bool reported;
  } cases[] = {
      {"height and base height",
       {{L"Space", L"Height", L"2.8"}, {L"BaseQuantities", L"Height", L"3"}},
       {"Height=3", "FinishFloorHeight=-1", "FinishCeilingHeight=2.8"},
       false},
      {"a base height of 3.5 stays 3.5",
       {{L"Space", L"Height", L"2.8"}, {L"BaseQuantities", L"Height", L"3.5"}},
       {"Height=3.5", "FinishFloorHeight=-1", "FinishCeilingHeight=2.8"},
       false},
      {"no height at all", {{L"Space", L"Name", L"Hall"}}, {"FinishFloorHeight=-1"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The journal is cleared so that Messages holds only this case's reports.
    hsa::TheJournal().Clear();
    auto* space = Made<IfcSpace>();
    Rows rows = Make(c.rows);
    space->AddBaseQuantityRows(rows.get());
    // A "Space"/"Height" of 2.8 becomes FinishCeilingHeight, a given base Height is kept as it is,
    // and FinishFloorHeight is -1 in every case.
    EXPECT_EQ(SetRows(rows.get(), L"BaseQuantities"), c.quantities);
    const std::vector<std::string> shown = Messages();
    // "Space"/"Height" resolves through display names to ArchSpace/@height; only the case without
    // that row reports it missing.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "10: DataGroup property ArchSpace/@height not found"),
              c.reported ? 1 : 0);
    // Nothing to measure here: no host element, no body.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "11: Cannot export footprint quantities for the spatial element"),
              1);
  }
}

// Measured from the host space's footprint: 4 x 3 m at z 0.
TEST_F(SpatialElements, SpaceQuantitiesFromTheHostSpace) {
  // The host space is made the current element for this scope, so the footprint quantities are
  // measured from it.
  CurrentModelScope scope(m_model, HostSpace());
  auto* space = Made<IfcSpace>();
  Rows rows = Make({{L"Space", L"Height", L"2.8"}});
  EXPECT_EQ(space->SetFromListModelWithType(rows.get(), nullptr), 0);
  // The 4 x 3 m footprint gives a perimeter of 2 x (4 + 3) = 14 m and an area of 12 m²; Height
  // falls back to the row's 2.8 since no base Height is given.
  EXPECT_EQ(
      SetRows(rows.get(), L"BaseQuantities"),
      (std::vector<std::string>{"FinishFloorHeight=-1", "FinishCeilingHeight=2.8", "Height=2.8", "AbsoluteElevation=0",
                                "GrossPerimeter=14", "NetPerimeter=14", "GrossFloorArea=12", "NetFloorArea=12"}));
  EXPECT_TRUE(space->isset_ElevationWithFlooring());
  // All quantities go into one IfcElementQuantity.
  EXPECT_EQ(Count(Design(), IfcElementQuantity::Domain()), 1u);
  // Notes only: the example's mapping tables and script are read and applied to the rows.
  for (const std::string& m : Messages()) EXPECT_EQ(m.rfind("12: ", 0), 0u) << m;
}

TEST_F(SpatialElements, ZoneNamesFromRows) {
  const struct {
    std::vector<Row> rows;
    const wchar_t* names;
  } cases[] = {
      {{{L"Zoning", L"Zones", L"A;B"}, {L"Space_IfcZone", L"IfcZoneNames", L"C"}}, L"A;B;C"},
      {{{L"Space_IfcZone", L"IfcZoneNames", L"C"}}, L"old;C"},  // no "Zones" row: the names stay
      {{{L"Zoning", L"Zones", L""}}, L""},
  };
  for (const auto& c : cases) {
    auto* space = Made<IfcSpace>();
    // Preset names show whether a case replaces them or appends to them.
    space->m_zoneNames = L"old";
    Rows rows = Make(c.rows);
    space->SetFromListModelWithType(rows.get(), nullptr);
    // A "Zones" row replaces the names ("A;B"), and an IfcZoneNames row is appended after a ';'
    // ("A;B;C", or "old;C" when there is no "Zones" row); an empty "Zones" row leaves them empty.
    EXPECT_EQ(space->m_zoneNames, c.names);
  }
}

// --- containment ----------------------------------------------------------------------

TEST_F(SpatialElements, OneContainmentRelationHoldsBothElements) {
  auto* storey = Made<IfcBuildingStorey>();
  auto* first = Made<IfcWall>();
  auto* second = Made<IfcWall>();
  IfcRelContainedInSpatialStructure* made = nullptr;
  // The first call creates the relation and hands it back through the out pointer.
  EXPECT_EQ(storey->AddContainedElement(first, &made), 0);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->RelatingStructure(), storey);
  IfcRelContainedInSpatialStructure* again = made;
  // The second call adds to the existing relation instead of making another, and sets the out
  // pointer to null.
  EXPECT_EQ(storey->AddContainedElement(second, &again), 0);
  EXPECT_EQ(again, nullptr) << "only the call that made the relation hands it back";
  EXPECT_EQ(made->RelatedElements().size(), 2u);
  EXPECT_EQ(Count(Design(), IfcRelContainedInSpatialStructure::Domain()), 1u);
  // A null element fails, even with no out pointer.
  EXPECT_EQ(storey->AddContainedElement(nullptr, nullptr), VNTarquen_FAILURE);
  std::vector<IfcRelContainedInSpatialStructure*> relations;
  storey->GetContainmentRelations(&relations);
  EXPECT_EQ(relations, std::vector<IfcRelContainedInSpatialStructure*>{made});
}

// --- spaces on import -------------------------------------------------------------------

TEST_F(SpatialElements, SpaceImportSwitchedOffIsSilent) {
  hsa::Session::Get().DefineCfg(L"IFC_IMP_SPACES", L"0");
  auto* space = Made<IfcSpace>();
  // A non-null dummy, so the check below shows that GetSpaces writes null on failure.
  vnspacelist* spaces = reinterpret_cast<vnspacelist*>(this);
  EXPECT_FALSE(IfcSpace::IsSpaceImportEnabled());
  EXPECT_EQ(space->GetSpaces(&spaces, 10000.0, 1.0), VNTarquen_FAILURE);
  EXPECT_EQ(spaces, nullptr);
  // Switching import off fails without any message.
  EXPECT_EQ(Messages(), std::vector<std::string>{});
}

TEST_F(SpatialElements, SpaceWithoutBodyMakesNoHostSpace) {
  auto* space = Made<IfcSpace>();
  // A known GlobalId lets the expected failure message name it.
  space->GlobalId("0ABCDEFGHIJKLMNOPQRSTU");
  vnspacelist* spaces = reinterpret_cast<vnspacelist*>(this);
  EXPECT_TRUE(IfcSpace::IsSpaceImportEnabled()) << "on while undefined";
  EXPECT_EQ(space->GetSpaces(&spaces, 10000.0, 1.0), VNTarquen_FAILURE);
  EXPECT_EQ(spaces, nullptr);
  EXPECT_EQ(Messages(), std::vector<std::string>{
                            "10: Failed to create architectural space for IfcSpace GlobalId = 0ABCDEFGHIJKLMNOPQRSTU"});
}

}  // namespace
