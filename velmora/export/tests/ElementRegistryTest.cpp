// The element registry: space boundaries waiting for their element,
// counterparts of second-level boundaries, and the elements that never came.
#include <velmora/export/ElementRegistry.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/port/text.h>
#include <ifc4/IfcPhysicalOrVirtualEnum.h>
#include <ifc4/IfcRelSpaceBoundary2ndLevel.h>
#include <ifc4/IfcWall.h>
#include <velmora/testing/ExportFixture.h>
#include <zephrin/LogMsg.h>

#include "ExportTestSupport.h"

namespace {

using ifc4::IfcPhysicalOrVirtualEnum;

class ElementRegistryTest : public vtest::ExportContextFixture {
 protected:
  void TearDown() override {
    m_registry.reset();
    vtest::ExportContextFixture::TearDown();
  }
  ifc4::IfcRelSpaceBoundary2ndLevel* Boundary() { return ifc4::IfcRelSpaceBoundary2ndLevel::Create(Design()); }
  std::unique_ptr<CElementRegistry> m_registry = std::make_unique<CElementRegistry>();
};

TEST_F(ElementRegistryTest, BoundaryWithoutBoundingElementIsVirtual) {
  vnidlist* virtualId = nullptr;
  ASSERT_EQ(hsaVNIdList_construct(&virtualId, 0), HSA_SUCCESS);
  const etest::IdPathPtr path(virtualId);
  for (const vnidlist* elementPath :
       {static_cast<const vnidlist*>(nullptr), static_cast<const vnidlist*>(path.get())}) {
    auto* boundary = Boundary();
    m_registry->AddWaitingBoundary(boundary, elementPath);
    EXPECT_EQ(boundary->PhysicalOrVirtualBoundary(), ifc4::IfcPhysicalOrVirtualEnum_VIRTUAL);
    EXPECT_FALSE(boundary->isset_RelatedBuildingElement());
  }
}

TEST_F(ElementRegistryTest, WaitingBoundaryBecomesPhysicalWithItsElement) {
  // An element of the active model, and one of a reference (attachment 7
  // first, as the host gives both boundary paths and element paths).
  for (const wchar_t* text : {L"101", L"7-1101"}) {
    auto path = etest::IdPath(text);
    auto* first = Boundary();
    auto* second = Boundary();
    m_registry->AddWaitingBoundary(first, path.get());
    m_registry->AddWaitingBoundary(second, path.get());
    EXPECT_EQ(first->PhysicalOrVirtualBoundary(), ifc4::IfcPhysicalOrVirtualEnum_NOTDEFINED);

    auto* other = ifc4::IfcWall::Create(Design());
    auto otherPath = etest::IdPath(L"102");
    m_registry->Register(other, otherPath.get());
    EXPECT_FALSE(first->isset_RelatedBuildingElement());

    auto* wall = ifc4::IfcWall::Create(Design());
    m_registry->Register(wall, etest::IdPath(text).get());
    for (auto* boundary : {first, second}) {
      EXPECT_EQ(boundary->PhysicalOrVirtualBoundary(), ifc4::IfcPhysicalOrVirtualEnum_PHYSICAL) << pw::ToUtf8(text);
      EXPECT_EQ(boundary->RelatedBuildingElement(), wall) << pw::ToUtf8(text);
    }
  }
  // Nothing waits any more.
  hsa::TheJournal().Clear();
  m_registry.reset();
  EXPECT_TRUE(etest::Messages().empty());
}

// The boundaries of an element between two spaces pair across them, never two of one space: a
// third, once the export ends, gives message 123.
TEST_F(ElementRegistryTest, TwoCounterpartsPairAndAThirdIsReported) {
  auto wall = etest::IdPath(L"101"), spaceA = etest::IdPath(L"501"), spaceB = etest::IdPath(L"502");
  auto* ab = Boundary();
  auto* third = Boundary();
  auto* ba = Boundary();
  auto* otherElement = Boundary();
  m_registry->AddCounterpart(ab, spaceA.get(), spaceB.get(), wall.get());
  m_registry->AddCounterpart(third, spaceA.get(), spaceB.get(), wall.get());
  m_registry->AddCounterpart(otherElement, spaceB.get(), spaceA.get(), etest::IdPath(L"102").get());
  EXPECT_FALSE(ab->isset_CorrespondingBoundary());
  EXPECT_FALSE(third->isset_CorrespondingBoundary());
  hsa::TheJournal().Clear();
  m_registry->AddCounterpart(ba, spaceB.get(), spaceA.get(), wall.get());
  EXPECT_EQ(ab->CorrespondingBoundary(), ba);
  EXPECT_EQ(ba->CorrespondingBoundary(), ab);
  EXPECT_FALSE(third->isset_CorrespondingBoundary());
  EXPECT_FALSE(otherElement->isset_CorrespondingBoundary());
  EXPECT_TRUE(etest::Messages().empty());

  m_registry->Finish();
  EXPECT_FALSE(third->isset_CorrespondingBoundary());
  EXPECT_EQ(ab->CorrespondingBoundary(), ba);
  const auto messages = etest::Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].brief, "ASM generation error: more than one counterpart for element 101 at space 502");
  EXPECT_EQ(messages[0].priority, 10);
}

// A wall turning a corner between two spaces bounds each on two faces, and a wall with a jog on two
// planes: each boundary pairs with the one facing it across the wall (antiparallel, the nearest
// across their planes), whatever order the host gives them in.
TEST_F(ElementRegistryTest, EachBoundaryPairsWithTheOneFacingIt) {
  struct Side {
    DVec3d normal;
    DPoint3d centroid;
  };
  const struct {
    const char* name;
    std::vector<Side> a, b;  // b[i] faces a[i]
  } cases[] = {
      {"corner",
       {{{1, 0, 0}, {3000, 1500, 1400}}, {{0, 1, 0}, {1500, 3000, 1400}}},
       {{{-1, 0, 0}, {3200, 1500, 1400}}, {{0, -1, 0}, {1500, 3200, 1400}}}},
      {"jog",
       {{{1, 0, 0}, {3000, 1500, 1400}}, {{1, 0, 0}, {3100, 4500, 1400}}},
       {{{-1, 0, 0}, {3200, 1500, 1400}}, {{-1, 0, 0}, {3300, 4500, 1400}}}},
  };
  for (const auto& c : cases)
    for (const bool reversed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (reversed ? " reversed" : ""));
      m_registry = std::make_unique<CElementRegistry>();
      auto wall = etest::IdPath(L"101"), spaceA = etest::IdPath(L"501"), spaceB = etest::IdPath(L"502");
      std::vector<ifc4::IfcRelSpaceBoundary2ndLevel*> a, b;
      for (const Side& side : c.a) {
        a.push_back(Boundary());
        m_registry->AddCounterpart(a.back(), spaceA.get(), spaceB.get(), wall.get(),
                                   BoundaryFace{side.normal, side.centroid});
      }
      b.resize(c.b.size());
      for (size_t k = 0; k < c.b.size(); ++k) {
        const size_t i = reversed ? c.b.size() - 1 - k : k;
        b[i] = Boundary();
        m_registry->AddCounterpart(b[i], spaceB.get(), spaceA.get(), wall.get(),
                                   BoundaryFace{c.b[i].normal, c.b[i].centroid});
      }
      hsa::TheJournal().Clear();
      m_registry->Finish();
      for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i]->CorrespondingBoundary(), b[i]) << i;
        EXPECT_EQ(b[i]->CorrespondingBoundary(), a[i]) << i;
      }
      EXPECT_TRUE(etest::Messages().empty());
    }
}

// At the end of the export a boundary names the element that bounds its space, or is not written:
// one whose element never came, and one without element, leave the data set; the counterpart of
// a boundary gone and a boundary it was the parent of no longer name it.
TEST_F(ElementRegistryTest, FinishLeavesOutEveryBoundaryWithoutItsElement) {
  auto wall = etest::IdPath(L"101"), lostWall = etest::IdPath(L"4711");
  auto spaceA = etest::IdPath(L"501"), spaceB = etest::IdPath(L"502");
  auto* kept = Boundary();
  auto* lost = Boundary();
  auto* lostMate = Boundary();
  auto* unbounded = Boundary();
  m_registry->AddWaitingBoundary(kept, wall.get());
  for (auto* boundary : {lost, lostMate}) m_registry->AddWaitingBoundary(boundary, lostWall.get());
  m_registry->AddCounterpart(lost, spaceA.get(), spaceB.get(), lostWall.get());
  m_registry->AddCounterpart(lostMate, spaceB.get(), spaceA.get(), lostWall.get());
  m_registry->AddWaitingBoundary(unbounded, nullptr);
  kept->ParentBoundary(lost);
  auto* element = ifc4::IfcWall::Create(Design());
  m_registry->Register(element, wall.get());
  hsa::TheJournal().Clear();
  m_registry->Finish();

  EXPECT_FALSE(kept->IsTrashed());
  EXPECT_EQ(kept->RelatedBuildingElement(), element);
  EXPECT_FALSE(kept->isset_ParentBoundary());
  for (auto* gone : {lost, lostMate, unbounded}) EXPECT_TRUE(gone->IsTrashed());
  const auto messages = etest::Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].brief, "Space bounding element was not exported as IfcElement");
  // Nothing is reported twice.
  hsa::TheJournal().Clear();
  m_registry.reset();
  EXPECT_TRUE(etest::Messages().empty());
}

// The log written while the registry goes.
std::string LogOfDestruction(const std::string& base, std::unique_ptr<CElementRegistry> registry) {
  LogMsg_Open(pw::FromUtf8(base).c_str());
  registry.reset();
  LogMsg_Close(1);
  return vtest::ReadFile(base + ".log");
}

TEST_F(ElementRegistryTest, ElementNeverWrittenIsReportedOnceWithTheElement) {
  auto registry = std::make_unique<CElementRegistry>();
  auto wall = etest::IdPath(L"101");
  registry->AddWaitingBoundary(Boundary(), wall.get());
  registry->AddWaitingBoundary(Boundary(), wall.get());
  registry->AddWaitingBoundary(Boundary(), etest::IdPath(L"4711").get());  // no such element
  const std::string log = LogOfDestruction(ScratchPath("registry"), std::move(registry));
  size_t reports = 0;
  for (size_t at = log.find("ResID 259"); at != std::string::npos; at = log.find("ResID 259", at + 1)) ++reports;
  EXPECT_EQ(reports, 2u) << log;
  EXPECT_NE(log.find("Space bounding element was not exported as IfcElement"), std::string::npos) << log;
  // Warnings; the wall is the element of its report, the missing element is no element.
  EXPECT_NE(log.find("\t11\t101\t"), std::string::npos) << log;
  EXPECT_NE(log.find("\t11\t(no elem)\t"), std::string::npos) << log;
  // The scratch folder's random name and the records' time stamps may hold those digits: look past
  // the folder and for the number standing alone.
  std::string withoutFolder = log;
  const std::string folder = ScratchPath("");
  for (size_t at = withoutFolder.find(folder); at != std::string::npos; at = withoutFolder.find(folder, at))
    withoutFolder.erase(at, folder.size());
  std::vector<std::string> numbers;
  for (size_t at = withoutFolder.find_first_of("0123456789"); at != std::string::npos;) {
    const size_t end = withoutFolder.find_first_not_of("0123456789", at);
    numbers.push_back(withoutFolder.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? end : withoutFolder.find_first_of("0123456789", end);
  }
  EXPECT_EQ(std::count(numbers.begin(), numbers.end(), "4711"), 0) << log;
}

}  // namespace
