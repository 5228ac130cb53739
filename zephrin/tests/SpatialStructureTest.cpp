/*
 * Checks how CFloorServices reads the spatial section of a loaded design into a project, site,
 * buildings and storeys, and how a building picks the storey that best fits an elevation range.
 * Each test loads the shared fixture design first and then calls Init, since the services read the
 * structure of the design loaded at that point. Building walks the site's building iterator to the
 * given index, ById parses an id list from text for GetSpatialStructureElement, and Name gives an
 * element's name or "<null>" for a missing one.
 */
#include <zephrin/SpatialStructure.h>

#include <string>
#include <vector>

#include <hsa/core/model.h>
#include <hsa/framework/ids.h>
#include <hsa/testhost.h>

#include <gtest/gtest.h>

#include "SpatialFixture.h"

using Corvane::IFC::CBuilding;
using Corvane::IFC::CFloor;
using Corvane::IFC::CFloorServices;
using Corvane::IFC::CSpatialStructureElement;

namespace {

class SpatialStructureTest : public ztest::SpatialTest {
 protected:
  void SetUp() override {
    ztest::SpatialTest::SetUp();
    Load(ztest::SpatialDesign(""));
    m_services.Init();
    ASSERT_NE(m_services.GetProject(), nullptr);
  }
  // Returns null once index passes the last building.
  CBuilding* Building(int index) {
    auto* buildings = m_services.GetProject()->GetSite()->GetBuildingIterator();
    CBuilding* b = buildings->GetFirstBuildingObj();
    while (b && index-- > 0) b = buildings->GetNextBuildingObj();
    return b;
  }
  static std::wstring Name(CSpatialStructureElement* e) {
    if (!e) return L"<null>";
    // Holds every name in the fixture design.
    wchar_t name[64];
    e->GetName(name, 64);
    return name;
  }
  CSpatialStructureElement* ById(const wchar_t* text) {
    vnidlist* id = nullptr;
    // The list is freed right after the lookup.
    hsaVNIdList_constructFromString(&id, text);
    CSpatialStructureElement* found = m_services.GetSpatialStructureElement(id);
    hsaVNIdList_free(&id);
    return found;
  }
  CFloorServices m_services;
};

TEST_F(SpatialStructureTest, TreeListsStoreysDepthFirstWithTheirBuilding) {
  // The project's name parts are joined with a dot.
  EXPECT_EQ(Name(m_services.GetProject()), L"Sample.Project");
  CBuilding* tower = Building(0);
  std::vector<std::wstring> floors;
  for (CFloor* f = tower->GetFloorIterator()->GetItratrFirstFloor(); f;
       f = tower->GetFloorIterator()->GetItratrNextFloor()) {
    floors.push_back(Name(f));
    EXPECT_EQ(f->GetBuilding(), tower);
    EXPECT_EQ(f->GetParentFloor(), nullptr);
  }
  // The attic (type 2) is left out, its sub-floor is listed.
  EXPECT_EQ(floors, (std::vector<std::wstring>{L"F0", L"F3", L"F6"}));
  // Past the last storey the iterator keeps answering null.
  EXPECT_EQ(tower->GetFloorIterator()->GetItratrNextFloor(), nullptr);

  // The building's iterator is moved back to the first storey, so the next call yields the second
  // storey, F3.
  tower->GetFloorIterator()->GetItratrFirstFloor();
  CFloor* f3 = tower->GetFloorIterator()->GetItratrNextFloor();
  EXPECT_DOUBLE_EQ(f3->GetElevationUOR(), 3000.0);
  EXPECT_DOUBLE_EQ(f3->GetBaseElevationUOR(), 2900.0);
  EXPECT_DOUBLE_EQ(tower->GetBaseElevationUOR(), 100.0);
  wchar_t text[8];
  // With a buffer of 8 the description is cut to 7 characters plus the terminator.
  f3->GetFloorDescription(text, 8);
  EXPECT_STREQ(text, L"Third f");  // cut to size - 1
  // A size of 1 leaves room only for the terminator.
  f3->GetName(text, 1);
  EXPECT_STREQ(text, L"");
}

TEST_F(SpatialStructureTest, ElementsAreFoundByIdentity) {
  struct Case {
    const wchar_t* id;
    const wchar_t* name;  // "<null>": not found
    bool building;        // GetBuilding not null
    bool floor;           // GetFloor is itself
  };
  // The project and the site belong to no building, and only storeys answer GetFloor with
  // themselves.
  const Case cases[] = {
      {L"9001", L"Sample.Project", false, false},
      {L"9002", L"Site", false, false},
      {L"9010", L"Tower", true, false},
      {L"9013", L"F6", true, true},
      {L"9021", L"B", true, true},
      {L"4711", L"<null>", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ztest::U8(c.id));
    CSpatialStructureElement* e = ById(c.id);
    EXPECT_EQ(Name(e), c.name);
    if (!e) continue;
    EXPECT_EQ(e->GetBuilding() != nullptr, c.building);
    EXPECT_EQ(e->GetFloor() == e, c.floor);
    if (c.floor) {
      // A storey's building is not itself on a storey.
      EXPECT_EQ(e->GetBuilding()->GetFloor(), nullptr);
    }
  }
}

TEST_F(SpatialStructureTest, BestFitStoreyTakesTheLargestShareOfTheRange) {
  struct Case {
    double low, high;
    const wchar_t* floor;
  };
  const Case cases[] = {
      {2000, 5000, L"F3"},  // 2000 of 3000 in F3's band, 1000 in F0's
      {2500, 3500, L"F0"},  // equal shares: the lower storey
      {7000, 8000, L"F6"},  // above the highest: its band is open upwards
      {-500, -100, L"F0"},  // below the lowest: open downwards
      {3000, 3000, L"F0"},  // flat at an elevation: the storey below
      {3000.5, 3000.5, L"F3"}, {9000, 9000, L"F6"}, {-9000, -9000, L"F0"},
  };
  CBuilding* tower = Building(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.low);
    DRange3d range;
    range.low = {0, 0, c.low};
    range.high = {10, 10, c.high};
    EXPECT_EQ(Name(tower->FindBestFitFloor(nullptr, &range)), c.floor);
  }
  // No range: the model's; a model without elements has none: the highest.
  EXPECT_EQ(Name(tower->FindBestFitFloor(nullptr, nullptr)), L"F6");
  EXPECT_EQ(Name(tower->FindBestFitFloor(hsaModelRef_getActive(), nullptr)), L"F6");
}

TEST_F(SpatialStructureTest, StoreysWithinAToleranceKeepTheirOrder) {
  // B lies 5e-8 UOR above A: too little to count, so A stays first (the highest).
  EXPECT_EQ(Name(Building(1)->FindBestFitFloor(nullptr, nullptr)), L"A");
  // A building without storeys has no best fit.
  EXPECT_EQ(Building(2)->FindBestFitFloor(nullptr, nullptr), nullptr);
}

TEST_F(SpatialStructureTest, NoSpatialSectionGivesAnEmptyProject) {
  // Replaces the design that SetUp loaded with one that has no spatial section.
  Load(R"({"format": "hsa-design/1", "models": [{"id": 0, "name": "Default", "elements": []}]})");
  CFloorServices services;
  services.Init();
  ASSERT_NE(services.GetProject(), nullptr);
  EXPECT_EQ(services.GetProject()->GetSite(), nullptr);
  EXPECT_EQ(services.GetProject()->GetID(), nullptr);
  KCElementDescr* descr = nullptr;
  double scale = 0;
  EXPECT_EQ(services.GetProject()->GetElementDescr(&descr, &scale), 32768);
  // Without a spatial section the project still reports a scale of 1.
  EXPECT_EQ(scale, 1.0);
  EXPECT_EQ(services.GetSpatialStructureElement(nullptr), nullptr);
}

}  // namespace
