// The relationship collector: the order in which its parts see each written
// object and finish, registration before them, and an export without
// elements.
#include <velmora/export/RelationshipCollector.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <ifc4/IfcPhysicalOrVirtualEnum.h>
#include <ifc4/IfcRelSpaceBoundary.h>
#include <ifc4/IfcSpace.h>
#include <ifc4/IfcWall.h>
#include <velmora/testing/ExportFixture.h>

#include "ExportTestSupport.h"

namespace {

using Kind = CRelationshipCollector::PartKind;

// Writes what it is asked to do into a shared list.
class RecordingPart : public CRelationshipPart {
 public:
  // The log is held by reference, so the shared list must outlive every part that writes to it;
  // the element hook is optional and defaults to doing nothing.
  RecordingPart(std::string name, std::vector<std::string>& log, std::function<void()> onElement = {})
      : m_name(std::move(name)), m_log(log), m_onElement(std::move(onElement)) {}
  // On deletion the part records its name with the number of journal messages at that moment, so a
  // test can tell whether a report was raised before or after each part went.
  ~RecordingPart() override { m_log.push_back(m_name + " deleted " + std::to_string(etest::Messages().size())); }
  // The name is logged before the hook runs, so the hook sees the collector's state at the moment
  // this part is called, not after it.
  void PerElement(const WrittenObject&) override {
    m_log.push_back(m_name);
    if (m_onElement) m_onElement();
  }
  void Finish() override { m_log.push_back(m_name + " finished"); }
  void PerModel(PlxModelRef*) override { m_log.push_back(m_name + " model"); }

 private:
  std::string m_name;
  std::vector<std::string>& m_log;
  std::function<void()> m_onElement;
};

// The install order of the seven parts; the tests show that the collector's own orders for
// elements, finishing and deletion do not all follow it.
const std::pair<Kind, const char*> kParts[] = {{Kind::WallConnections, "walls"}, {Kind::Ports, "ports"},
                                               {Kind::OpeningFills, "openings"}, {Kind::Groups, "groups"},
                                               {Kind::Systems, "systems"},       {Kind::Zones, "zones"},
                                               {Kind::Materials, "materials"}};

// Collects every recorder's calls in m_log, in the order the collector makes them.
class RelationshipCollectorTest : public vtest::ExportContextFixture {
 protected:
  // Installs one new recorder for each of the seven kinds, all writing to m_log and sharing the
  // same hook.
  void InstallRecorders(CRelationshipCollector& collector, std::function<void()> onElement = {}) {
    for (const auto& [kind, name] : kParts)
      collector.SetPart(kind, std::make_unique<RecordingPart>(name, m_log, onElement));
  }
  std::vector<std::string> m_log;
};

// Each phase calls a different subset of parts in its own order: every part sees an element with
// openings first, only four parts finish with systems before groups, and only groups is told about
// the model.
TEST_F(RelationshipCollectorTest, PartsSeeEachObjectAndFinishInTheirOrders) {
  auto collector = std::make_unique<CRelationshipCollector>();
  InstallRecorders(*collector);
  WrittenObject written;
  written.object = ifc4::IfcWall::Create(Design());
  collector->PerElement(written);
  EXPECT_EQ(m_log, (std::vector<std::string>{"openings", "walls", "ports", "groups", "systems", "zones", "materials"}));

  // The log is cleared between phases so each expectation sees only the calls of that phase.
  m_log.clear();
  collector->Finish();
  EXPECT_EQ(m_log,
            (std::vector<std::string>{"walls finished", "ports finished", "systems finished", "groups finished"}));

  m_log.clear();
  // A null model reaches the groups part unchanged; the recorder never touches it.
  collector->ExportNamedGroups(nullptr);
  EXPECT_EQ(m_log, std::vector<std::string>{"groups model"});
}

// A boundary still waiting when the collector is destroyed is reported once, and every part counts
// that one report, so the report comes before any part is deleted; deletion then follows the
// install order.
TEST_F(RelationshipCollectorTest, RegistryReportsBeforeThePartsAreDeletedInTheirOrder) {
  auto collector = std::make_unique<CRelationshipCollector>();
  InstallRecorders(*collector);
  auto path = etest::IdPath(L"101");
  collector->AddWaitingBoundary(ifc4::IfcRelSpaceBoundary::Create(Design()), path.get());
  // Cleared after the boundary is added, so the one message each part counts can only come from
  // the reset below.
  hsa::TheJournal().Clear();
  collector.reset();
  // Each part notes how many reports there were when it went.
  EXPECT_EQ(m_log,
            (std::vector<std::string>{"walls deleted 1", "ports deleted 1", "openings deleted 1", "groups deleted 1",
                                      "systems deleted 1", "zones deleted 1", "materials deleted 1"}));
}

// The collector from the export context pairs the written element with the boundary waiting on the
// same id path before any part sees the element.
TEST_F(RelationshipCollectorTest, ElementIsRegisteredBeforeThePartsSeeIt) {
  CRelationshipCollector& collector = *Context().Relationships();
  auto path = etest::IdPath(L"101");
  auto* boundary = ifc4::IfcRelSpaceBoundary::Create(Design());
  collector.AddWaitingBoundary(boundary, path.get());
  // Starting from unset makes the check fail if the hook never runs.
  ifc4::IfcPhysicalOrVirtualEnum seen = ifc4::IfcPhysicalOrVirtualEnum__unset;
  // The openings part is the first to see an element, so if even its hook finds the boundary
  // already PHYSICAL, the pairing happened before all the parts.
  collector.SetPart(Kind::OpeningFills, std::make_unique<RecordingPart>(
                                            "openings", m_log, [&] { seen = boundary->PhysicalOrVirtualBoundary(); }));
  auto* wall = ifc4::IfcWall::Create(Design());
  WrittenObject written;
  written.object = wall;
  // The same "101" path the boundary waits on; this match is what pairs them.
  written.idPath = path.get();
  collector.PerElement(written);
  EXPECT_EQ(seen, ifc4::IfcPhysicalOrVirtualEnum_PHYSICAL);
  EXPECT_EQ(boundary->RelatedBuildingElement(), wall);
}

// Two cases that must leave a waiting boundary untouched: a wall written as part of its parent's
// assembly, and a space, which is no IfcElement.
TEST_F(RelationshipCollectorTest, PartsOfAssembliesAndNonElementsAreNotRegistered) {
  auto path = etest::IdPath(L"101");
  struct Case {
    const char* what;
    RoseObject* object;
    bool aggregated;
  };
  const Case cases[] = {{"member of its parent's assembly", ifc4::IfcWall::Create(Design()), true},
                        {"no IfcElement", ifc4::IfcSpace::Create(Design()), false}};
  for (const Case& c : cases) {
    // A fresh collector per case, so the boundary waits only for this case's object.
    CRelationshipCollector collector;
    auto* boundary = ifc4::IfcRelSpaceBoundary::Create(Design());
    collector.AddWaitingBoundary(boundary, path.get());
    WrittenObject written;
    written.object = c.object;
    written.idPath = path.get();
    written.hasAggregatingObject = c.aggregated;
    collector.PerElement(written);
    // The boundary stays NOTDEFINED with no related element, so neither object was paired with it.
    EXPECT_EQ(boundary->PhysicalOrVirtualBoundary(), ifc4::IfcPhysicalOrVirtualEnum_NOTDEFINED) << c.what;
    EXPECT_FALSE(boundary->isset_RelatedBuildingElement()) << c.what;
  }
}

// Saving a design with nothing exported and cleaning up must leave the journal empty: no waiting
// boundaries or other reports.
TEST_F(RelationshipCollectorTest, ExportWithoutElementsFinishesSilently) {
  hsa::TheJournal().Clear();
  EXPECT_TRUE(Save());
  Context().CleanUp();
  EXPECT_TRUE(etest::Messages().empty());
}

}  // namespace
