// The first save pass: elements move from their storey into the space that holds them, by the
// space they name or by geometry; doors bound the spaces they reach; what the settings drop
// leaves the data set.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/journal.h>
#include <hsa/testhost.h>
#include <stepkit/instances.h>

#include "engine/SpaceAssignment.h"
#include "ifccheck_gtest.h"
#include "ifc2x3/IfcBuilding.h"
#include "ifc2x3/IfcBuildingStorey.h"
#include "ifc2x3/IfcInternalOrExternalEnum.h"
#include "ifc2x3/IfcProject.h"
#include "ifc2x3/IfcCovering.h"
#include "ifc2x3/IfcDoor.h"
#include "ifc2x3/IfcElementCompositionEnum.h"
#include "ifc2x3/IfcFlowSegment.h"
#include "ifc2x3/IfcFurnishingElement.h"
#include "ifc2x3/IfcOpeningElement.h"
#include "ifc2x3/IfcRelAggregates.h"
#include "ifc2x3/IfcRelContainedInSpatialStructure.h"
#include "ifc2x3/IfcRelDefinesByProperties.h"
#include "ifc2x3/IfcRelSpaceBoundary.h"
#include "ifc2x3/IfcRelVoidsElement.h"
#include "ifc2x3/IfcSpace.h"
#include "testing/BoxedProducts.h"
#include "testing/OpenModelFixture.h"

using namespace ifc2x3;
using tarquen::testing::BoxedProduct;
using tarquen::testing::Problems;

namespace {

// Plan (UOR, 10000 a metre), all 2.8 m high: A "Office" x 0-5 m, y 0-4 m; B "Meeting" x 5-10 m,
// y 0-4 m; D "Hall" x 0-10 m, y -4-0 m. The storey holds the elements, the spaces aggregate in it.
class SpaceAssignmentTest : public tarquen::testing::OpenModelFixture {
 protected:
  void SetUp() override {
    OpenModelFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    LoadDesign();
    m_parts = nullptr;
    m_storey = IfcBuildingStorey::Create(Design());
    m_storey->InitGlobalIdAndOwner();
    m_storey->Name("Level 1");
  }
  void Spaces() {
    m_a = Space("Office", {{0, 0, 0}, {50000, 40000, 28000}});
    m_b = Space("Meeting", {{50000, 0, 0}, {100000, 40000, 28000}});
    m_d = Space("Hall", {{0, -40000, 0}, {100000, 0, 28000}});
  }
  IfcSpace* Space(const char* name, const DRange3d& box) {
    auto* space = BoxedProduct<IfcSpace>(m_model, box);
    space->Name(name);
    space->CompositionType(IfcElementCompositionEnum_ELEMENT);
    if (!m_parts) {
      m_parts = IfcRelAggregates::Create(Design());
      m_parts->InitGlobalIdAndOwner();
      m_parts->RelatingObject(m_storey);
      m_parts->init_RelatedObjects();
    }
    m_parts->RelatedObjects().add(space);
    return space;
  }
  // An element of the storey.
  template <class T>
  T* Element(const DRange3d& box) {
    T* element = BoxedProduct<T>(m_model, box);
    element->Name("Item");
    element->Description("Item 1");
    IfcRelContainedInSpatialStructure* made = nullptr;
    m_storey->AddContainedElement(element, &made);
    if (made) made->InitGlobalIdAndOwner();
    return element;
  }
  static IfcSpatialStructureElement* ContainerOf(IfcElement* element) {
    for (RoseObject* user : element->UsedIn(IfcRelContainedInSpatialStructure::Domain(), "RelatedElements"))
      if (auto* relation = rose_cast<IfcRelContainedInSpatialStructure>(user); relation && !relation->IsTrashed())
        return relation->RelatingStructure();
    return nullptr;
  }
  std::vector<IfcSpace*> BoundedSpaces(IfcElement* element) {
    std::vector<IfcSpace*> out;
    for (auto* boundary : RoseInstancesOf<IfcRelSpaceBoundary>(Design()))
      if (boundary->RelatedBuildingElement() == element) out.push_back(boundary->RelatingSpace());
    return out;
  }
  static void Setting(const wchar_t* name, const wchar_t* value) {
    if (value) hsa::Session::Get().DefineCfg(name, value);
  }
  static void Run() { SpaceAssignment().Run(); }

  IfcBuildingStorey* m_storey = nullptr;
  IfcRelAggregates* m_parts = nullptr;
  IfcSpace *m_a = nullptr, *m_b = nullptr, *m_d = nullptr;
};

// Without element spaces nothing changes and no completion bar opens.
TEST_F(SpaceAssignmentTest, NothingWithoutSpaces) {
  auto* chair = Element<IfcFurnishingElement>({{10000, 10000, 0}, {15000, 15000, 9000}});
  Space("Complex", {{0, 0, 0}, {50000, 40000, 28000}})->CompositionType(IfcElementCompositionEnum_COMPLEX);
  Run();
  EXPECT_EQ(ContainerOf(chair), m_storey);
  EXPECT_TRUE(hsa::TheJournal().OfKind("completionBar").empty());
}

// A chair moves from the storey into its space, which gets a containment with its own GlobalId;
// the storey's containment left empty goes.
TEST_F(SpaceAssignmentTest, ChairMovesIntoItsSpace) {
  Spaces();
  auto* chair = Element<IfcFurnishingElement>({{10000, 10000, 0}, {15000, 15000, 9000}});
  const auto relation = rose_cast<IfcRelContainedInSpatialStructure>(
      chair->UsedIn(IfcRelContainedInSpatialStructure::Domain(), "RelatedElements").at(0));
  Run();
  EXPECT_EQ(ContainerOf(chair), m_a);
  EXPECT_TRUE(relation->IsTrashed());
  const auto moved = rose_cast<IfcRelContainedInSpatialStructure>(
      chair->UsedIn(IfcRelContainedInSpatialStructure::Domain(), "RelatedElements").at(0));
  ASSERT_NE(moved, nullptr);
  EXPECT_TRUE(moved->GlobalId() && std::string(moved->GlobalId()).size() == 22u);
  EXPECT_FALSE(hsa::TheJournal().OfKind("completionBar").empty());
  EXPECT_EQ(Problems(), std::vector<std::string>());
}

// IFC_EXP_NO_SPACE_ELEMS: 1 drops what is in a space, 2 moves it and drops the non-coverings
// outside every space; a dropped element leaves no relationship empty behind.
TEST_F(SpaceAssignmentTest, ElementsDroppedBySetting) {
  struct Case {
    const wchar_t* setting;
    bool insideKept, outsideKept;
    bool insideInSpace;
  };
  const Case cases[] = {{nullptr, true, true, true}, {L"1", false, true, false}, {L"2", true, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting ? pw::ToUtf8(c.setting) : "undefined");
    TearDown();
    SetUp();
    Setting(L"IFC_EXP_NO_SPACE_ELEMS", c.setting);
    Spaces();
    auto* inside = Element<IfcFurnishingElement>({{10000, 10000, 0}, {15000, 15000, 9000}});
    auto* outside = Element<IfcFurnishingElement>({{200000, 10000, 0}, {205000, 15000, 9000}});
    auto* covering = Element<IfcCovering>({{200000, 20000, 0}, {205000, 25000, 100}});
    // A relationship of the dropped element alone goes with it; one it shares keeps the others.
    auto* own = IfcRelDefinesByProperties::Create(Design());
    own->InitGlobalIdAndOwner();
    own->init_RelatedObjects().add(inside);
    auto* shared = IfcRelDefinesByProperties::Create(Design());
    shared->InitGlobalIdAndOwner();
    shared->init_RelatedObjects().add(inside);
    shared->RelatedObjects().add(covering);
    Run();
    EXPECT_EQ(own->IsTrashed(), !c.insideKept);
    EXPECT_FALSE(shared->IsTrashed());
    EXPECT_EQ(shared->RelatedObjects().size(), c.insideKept ? 2u : 1u);
    EXPECT_EQ(!inside->IsTrashed(), c.insideKept);
    EXPECT_EQ(!outside->IsTrashed(), c.outsideKept);
    EXPECT_FALSE(covering->IsTrashed());
    if (c.insideInSpace) {
      EXPECT_EQ(ContainerOf(inside), m_a);
    }
    if (c.outsideKept) {
      EXPECT_EQ(ContainerOf(outside), m_storey);
    }
    EXPECT_EQ(ContainerOf(covering), m_storey);
  }
}

// A dropped element takes its openings with it and the relations that void it by them: an opening
// voiding nothing would not pass the file check. A ceiling in the office, with a hole for a light,
// is dropped with what else is in a space (IFC_EXP_NO_SPACE_ELEMS 1); the one in no space stays
// with its hole.
TEST_F(SpaceAssignmentTest, ADroppedElementTakesItsOpeningsWithIt) {
  Setting(L"IFC_EXP_NO_SPACE_ELEMS", L"1");
  Spaces();
  const auto ceiling = [&](double x) {
    auto* covering = Element<IfcCovering>({{x, 10000, 26000}, {x + 20000, 30000, 27000}});
    auto* hole = BoxedProduct<IfcOpeningElement>(m_model, {{x + 5000, 15000, 25000}, {x + 8000, 18000, 28000}});
    EXPECT_EQ(covering->AddOpening(hole, nullptr), 0);
    return std::pair{covering, hole};
  };
  const auto [inside, hole] = ceiling(10000);
  const auto [outside, kept] = ceiling(200000);
  const std::vector<RoseObject*> voids = hole->UsedIn(IfcRelVoidsElement::Domain(), "RelatedOpeningElement");
  ASSERT_EQ(voids.size(), 1u);
  Run();
  EXPECT_TRUE(inside->IsTrashed());
  EXPECT_TRUE(hole->IsTrashed());
  EXPECT_TRUE(voids[0]->IsTrashed());
  EXPECT_FALSE(outside->IsTrashed());
  EXPECT_FALSE(kept->IsTrashed());
  EXPECT_EQ(kept->UsedIn(IfcRelVoidsElement::Domain(), "RelatedOpeningElement").size(), 1u);
}

// A door bounds every space its reach touches (0.6 m behind, 1.2 m in front), warning 234 from
// three on, and goes into the space holding most of it; IFC_EXP_NODOORS2SPACES leaves doors alone.
TEST_F(SpaceAssignmentTest, DoorsBoundTheSpacesTheyReach) {
  struct Case {
    const char* name;
    const wchar_t* setting;
    DRange3d box;
    size_t boundaries;
    bool warned;
  };
  const Case cases[] = {
      {"between two spaces", nullptr, {{20000, -1000, 0}, {29000, 1000, 21000}}, 2, false},
      {"touching three", nullptr, {{45000, -1000, 0}, {54000, 1000, 21000}}, 3, true},
      {"doors left in storeys", L"1", {{20000, -1000, 0}, {29000, 1000, 21000}}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Setting(L"IFC_EXP_NODOORS2SPACES", c.setting);
    Spaces();
    auto* door = Element<IfcDoor>(c.box);
    Run();
    EXPECT_EQ(BoundedSpaces(door).size(), c.boundaries);
    if (c.boundaries == 0) {
      EXPECT_EQ(ContainerOf(door), m_storey);
    }
    // The door reaches furthest into the space in front of it.
    if (c.boundaries == 2) {
      EXPECT_EQ(ContainerOf(door), m_a);
    }
    const std::vector<std::string> warning = {"11: Item bounds more then 2 spaces: Item 1"};
    EXPECT_EQ(Problems(), c.warned ? warning : std::vector<std::string>());
  }
}

// A door reaches 0.6 m behind it and 1.2 m in front, a window 0.6 m to either side, whatever the
// design's master unit: a door 100 mm deep in the middle of a wall 400 mm thick bounds the spaces
// on both sides of the wall (the reach was taken in master units, a millimetre's design reaching
// 0.6 mm).
TEST_F(SpaceAssignmentTest, DoorsReachInMetresWhateverTheMasterUnit) {
  constexpr int kMetre = 2075, kMillimetre = 2125;
  for (const int master : {kMetre, kMillimetre}) {
    SCOPED_TRACE(master == kMetre ? "master unit the metre" : "master unit the millimetre");
    TearDown();
    SetUp();
    LoadDesignInUnits(master, 10000);
    m_a = Space("Office", {{0, 2000, 0}, {50000, 40000, 28000}});
    m_d = Space("Hall", {{0, -40000, 0}, {50000, -2000, 28000}});
    auto* door = Element<IfcDoor>({{20000, -500, 0}, {29000, 500, 21000}});
    Run();
    EXPECT_EQ(BoundedSpaces(door).size(), 2u);
    EXPECT_EQ(ContainerOf(door), m_a);
  }
}

// The spaces an element names (Name, LongName or Description, decoded from UTF-8): the first
// found holds it; a name no space has is reported.
TEST_F(SpaceAssignmentTest, SpacesNamedByTheElement) {
  struct Case {
    const wchar_t* text;
    const char* space;  // null: stays in the storey
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {L"Office;Meeting", "Office", {"12: Item 1 user-assigned to space(s) Office;Meeting"}},
      {L" Hall , Office", "Hall", {"12: Item 1 user-assigned to space(s)  Hall , Office"}},
      {L"B\u00fcro", "B\xc3\xbcro", {"12: Item 1 user-assigned to space(s) B\u00fcro"}},
      {L"Nowhere",
       nullptr,
       {"12: Item 1 user-assigned to space(s) Nowhere", "10: Adjacent space not found by name Nowhere"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(pw::ToUtf8(c.text));
    TearDown();
    SetUp();
    Spaces();
    m_a->Name("Room 1");
    m_a->LongName("Office");
    m_b->Description("Meeting");
    m_b->Name("Room 2");
    IfcSpace* named = Space("Room 3", {{0, 100000, 0}, {50000, 140000, 28000}});
    named->Name("B\xc3\xbcro");
    // Far from every space: only the name can place it.
    auto* chair = Element<IfcFurnishingElement>({{300000, 10000, 0}, {305000, 15000, 9000}});
    chair->m_assignedSpace = c.text;
    Run();
    IfcSpatialStructureElement* container = ContainerOf(chair);
    if (!c.space) {
      EXPECT_EQ(container, m_storey);
    } else {
      ASSERT_NE(container, nullptr);
      const std::string name = container->Name() ? container->Name() : "";
      const std::string other = container->LongName() ? container->LongName() : "";
      const std::string description = container->Description() ? container->Description() : "";
      EXPECT_TRUE(name == c.space || other == c.space || description == c.space) << name;
    }
    EXPECT_EQ(Problems(), c.messages);
  }
}

// With two spaces holding an element, the one holding more of it wins; a covering only when that
// space clearly holds more, and a flow segment never.
TEST_F(SpaceAssignmentTest, TheBestOfTwoSpaces) {
  struct Case {
    const char* name;
    int kind;  // 0 furnishing, 1 covering, 2 flow segment
    double x0, x1;
    bool inA;
  };
  const Case cases[] = {
      {"chair 10 to 9.5", 0, 40000, 59500, true},
      {"covering 10 to 9.5", 1, 40000, 59500, false},
      {"covering 10 to 0.5", 1, 40000, 50500, true},
      {"pipe crossing two spaces", 2, 40000, 60000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Spaces();
    const DRange3d box{{c.x0, 20000, 25000}, {c.x1, 21000, 26000}};
    IfcElement* element = c.kind == 0   ? static_cast<IfcElement*>(Element<IfcFurnishingElement>(box))
                          : c.kind == 1 ? static_cast<IfcElement*>(Element<IfcCovering>(box))
                                        : static_cast<IfcElement*>(Element<IfcFlowSegment>(box));
    Run();
    EXPECT_EQ(ContainerOf(element), c.inA ? static_cast<IfcSpatialStructureElement*>(m_a) : m_storey);
    EXPECT_EQ(Problems(), std::vector<std::string>());
  }
}

// An element without body cannot be tested (217); one in no space is reported from workset level 2.
TEST_F(SpaceAssignmentTest, ReportsOfElementsInNoSpace) {
  Setting(L"IFC_WORKSET", L"2");
  Spaces();
  auto* bare = IfcFurnishingElement::Create(Design());
  bare->InitGlobalIdAndOwner();
  bare->Name("Bare");
  bare->Description("Bare 1");
  m_storey->AddContainedElement(bare, nullptr);
  Element<IfcFurnishingElement>({{300000, 10000, 0}, {305000, 15000, 9000}});
  Run();
  const std::vector<std::string> expected = {
      "11: Can not check space containment for element without 3D body Bare 1",
      "11: Bare is not in any space: Bare 1",
      "11: Item is not in any space: Item 1",
  };
  EXPECT_EQ(Problems(), expected);
}

// Saved with the pass, moved and dropped elements, door boundaries and zones make a valid file.
TEST_F(SpaceAssignmentTest, SavedFilesStayValid) {
  for (const wchar_t* setting : {static_cast<const wchar_t*>(nullptr), L"1", L"2"}) {
    SCOPED_TRACE(setting ? pw::ToUtf8(setting) : "undefined");
    TearDown();
    SetUp();
    Setting(L"IFC_EXP_NO_SPACE_ELEMS", setting);
    AddOwnerAndDefaults();
    Spaces();
    m_a->m_zoneNames = L"Z1;Z2";
    m_d->m_zoneNames = L"Z1";
    Element<IfcFurnishingElement>({{10000, 10000, 0}, {15000, 15000, 9000}});
    Element<IfcFurnishingElement>({{300000, 10000, 0}, {305000, 15000, 9000}});
    Element<IfcDoor>({{20000, -1000, 0}, {29000, 1000, 21000}});
    // What the export's other steps give the storey, the spaces and the bodies.
    m_storey->CompositionType(IfcElementCompositionEnum_ELEMENT);
    auto* building = IfcBuilding::Create(Design());
    building->InitGlobalIdAndOwner();
    building->CompositionType(IfcElementCompositionEnum_ELEMENT);
    const auto projects = RoseInstancesOf<IfcProject>(Design());
    ASSERT_EQ(projects.size(), 1u);
    auto* top = IfcRelAggregates::Create(Design());
    top->InitGlobalIdAndOwner();
    top->RelatingObject(projects.front());
    top->init_RelatedObjects().add(building);
    auto* storeys = IfcRelAggregates::Create(Design());
    storeys->InitGlobalIdAndOwner();
    storeys->RelatingObject(building);
    storeys->init_RelatedObjects().add(m_storey);
    for (IfcSpace* space : {m_a, m_b, m_d}) space->InteriorOrExteriorSpace(IfcInternalOrExternalEnum_INTERNAL);
    for (auto* product : RoseInstancesOf<IfcProduct>(Design())) product->SetRepresentationContexts();
    ASSERT_EQ(VNTarquenModel_save(m_model), 0);
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    hsa::testing::ExpectValidIfcFile(pw::ToUtf8(m_scratch->W(name + ".ifc")), "IFC2X3", false);
  }
}

}  // namespace
