// Distribution ports and systems in a written file: ports nested under their
// mechanical element with names, flow directions and system types from its
// data groups, one connection relationship per pair of connected ends, and
// systems from the filter file's SYSTEMS entries with their members, the
// buildings they serve and the ports' system type.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/journal.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <ifc4/IfcAxis2Placement3D.h>
#include <ifc4/IfcCartesianPoint.h>
#include <ifc4/IfcDirection.h>
#include <ifc4/IfcDistributionPort.h>
#include <ifc4/IfcDistributionSystem.h>
#include <ifc4/IfcFlowSegment.h>
#include <ifc4/IfcLocalPlacement.h>
#include <ifc4/IfcRelAssignsToGroup.h>
#include <ifc4/IfcRelConnectsPorts.h>
#include <ifc4/IfcRelDefinesByProperties.h>
#include <ifc4/IfcRelNests.h>
#include <ifc4/IfcRelServicesBuildings.h>
#include <ifc4/IfcSystem.h>
#include <velmora/VelmoraAPI.h>
#include <velmora/export/PortConnections.h>
#include <velmora/export/SystemGroups.h>
#include <velmora/testing/ExportFixture.h>

#include "CollectionTestSupport.h"
#include "ifccheck_gtest.h"

namespace {

using etest::All;

struct End {
  std::string origin;     // "[x, y, z]"
  std::string rotation;   // nine numbers, rows
  std::string connected;  // "null" or {"elementId": .., "end": ..}
};

const std::string kAlongX = "[1, 0, 0, 0, 1, 0, 0, 0, 1]";
const std::string kBackX = "[-1, 0, 0, 0, -1, 0, 0, 0, 1]";

std::string ConnectedTo(int id, int end) {
  return R"({"elementId": )" + std::to_string(id) + R"(, "end": )" + std::to_string(end) + "}";
}

// A pipe segment from (x0, 0, 0) to (x1, 0, 0) with data-group values (JSON
// members, may be empty) and its ends.
std::string Pipe(int id, int pos, double x0, double x1, const std::string& values, const std::vector<End>& ends) {
  std::string text = R"({"id": )" + std::to_string(id) + R"(, "pos": )" + std::to_string(pos) +
                     R"(, "type": 2, "level": 1, "name": "P)" + std::to_string(id) + R"(",
   "dataGroups": {"instances": [{"catalogType": "PipeSegment", "catalogItem": "DN50"}], "values": {)" +
                     values + R"(}},
   "mechanical": {"type": 1, "ends": [)";
  for (size_t i = 0; i < ends.size(); ++i) {
    if (i) text += ", ";
    text += R"({"origin": )" + ends[i].origin + R"(, "rotation": )" + ends[i].rotation + R"(, "connectedTo": )" +
            ends[i].connected + "}";
  }
  text += R"(]},
   "components": [{"type": 23, "base": [)" +
          std::to_string(x0) + R"(, 0, 0], "top": [)" + std::to_string(x1) +
          R"(, 0, 0], "baseRadius": 25, "topRadius": 25}]})";
  return text;
}

std::string Point(double x) { return std::string("[").append(std::to_string(x)).append(", 0, 0]"); }

const std::string kCatalog = R"("catalog": {"types": [
    {"name": "PipeSegment", "items": [{"name": "DN50", "values": {}}],
     "definitions": [{"name": "MEP_PortNesting"}, {"name": "MEP_System"}]},
    {"name": "IfcDistributionSystem", "items": [{"name": "Return", "values": {"GroupData/@Purpose": "Heating"}}],
     "definitions": [{"name": "GroupData"}]}],
  "definitions": {
    "GroupData": {"displayName": "Group", "items": [
      {"xpath": "GroupData/@Purpose", "itemType": 4097, "dataType": "string"}]},
    "MEP_PortNesting": {"displayName": "Ports", "items": [
      {"xpath": "MEP_PortNesting/@Flow", "itemType": 4097, "dataType": "string"},
      {"xpath": "MEP_PortNesting/@PortName", "itemType": 4097, "dataType": "string"},
      {"xpath": "MEP_PortNesting/@SystemType", "itemType": 4097, "dataType": "string"}]},
    "MEP_System": {"displayName": "System", "items": [
      {"xpath": "MEP_System/@Name", "itemType": 4097, "dataType": "string"},
      {"xpath": "MEP_System/@Circuit", "itemType": 4097, "dataType": "string"}]}}},
  )" + ctest::OneStoreySpatial("Plant");

// Exports a design of pipes and reads the written file back.
class MechanicalExport : public ctest::WrittenDesignFixture {
 protected:
  std::string DesignText() const override { return ctest::Design(Elements(), kLevels, kCatalog); }
  virtual std::string Elements() const = 0;
  // The filter file's extra lines (SYSTEMS entries); none by default.
  virtual std::string FilterLines() const { return ""; }

  void Configure() override {
    if (FilterLines().empty()) return;
    const auto folder = Scratch().Path() / "settings";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "IFC_SystemsFilter.set") << "VERSION 3.0\n" << FilterLines() << "\n";
    hsa::Session& host = hsa::Session::Get();
    host.DefineCfg(L"IFCDIR_SETTING", pw::FromUtf8(folder.string() + "/;" HSA_SOURCE_DIR "/examples/settings/"));
    host.DefineCfg(L"IFC_EXP_FILTER", L"IFC_SystemsFilter.set");
  }

  std::string FileName() const override { return "pipes.ifc"; }

  // The element of a host id.
  ifc4::IfcFlowSegment* Pipe(int id) const {
    for (auto* segment : All<ifc4::IfcFlowSegment>(m_design))
      if (IdOf(segment) == std::to_string(id)) return segment;
    return nullptr;
  }
  // The ports nested under an element, in their order; empty without.
  std::vector<ifc4::IfcDistributionPort*> PortsOf(ifc4::IfcObjectDefinition* element) const {
    std::vector<ifc4::IfcDistributionPort*> ports;
    for (auto* nests : All<ifc4::IfcRelNests>(m_design)) {
      if (nests->RelatingObject() != element) continue;
      EXPECT_STREQ(nests->Name(), "Ports");
      const auto related = nests->RelatedObjects();
      for (size_t i = 0; i < related.size(); ++i) ports.push_back(rose_cast<ifc4::IfcDistributionPort>(related[i]));
    }
    return ports;
  }
  // (relating, related) port names of every connection.
  std::vector<std::pair<std::string, std::string>> Connections() const {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (auto* relation : All<ifc4::IfcRelConnectsPorts>(m_design))
      pairs.emplace_back(NameOf(relation->RelatingPort()), NameOf(relation->RelatedPort()));
    return pairs;
  }

  static constexpr const char* kLevels =
      R"({"id": 1, "name": "Shown", "displayed": true}, {"id": 2, "name": "Hidden", "displayed": false})";
};

// One pipe with named ports, one without properties, one with three names
// for its two ends and an unknown flow direction, one whose first end has no
// cursor.
class PortsOfOneElement : public MechanicalExport {
 protected:
  std::string Elements() const override {
    const End a{Point(0), kBackX, "null"}, b{Point(2000), kAlongX, "null"}, unplaced{"null", kBackX, "null"};
    return ::Pipe(101, 1, 0, 2000,
                  R"("MEP_PortNesting/@PortName": "In;Out", "MEP_PortNesting/@Flow": "SINK, SOURCE",
                     "MEP_PortNesting/@SystemType": "DOMESTICCOLDWATER")",
                  {a, b}) +
           ",\n" + ::Pipe(102, 2, 0, 2000, "", {a, b}) + ",\n" +
           ::Pipe(103, 3, 0, 2000, R"("MEP_PortNesting/@PortName": "A;B;C", "MEP_PortNesting/@Flow": "SIDEWAYS")",
                  {a, b}) +
           ",\n" +
           ::Pipe(104, 4, 0, 2000, R"("MEP_PortNesting/@PortName": "In;Out", "MEP_PortNesting/@Flow": "SINK, SOURCE")",
                  {unplaced, b});
  }
};

TEST_F(PortsOfOneElement, NamesAndFlowsByEndNumber) {
  struct Case {
    int pipe;
    std::vector<std::string> names;
    std::vector<int> flows;  // -1: unset
  };
  const Case cases[] = {
      {101, {"In", "Out"}, {ifc4::IfcFlowDirectionEnum_SINK, ifc4::IfcFlowDirectionEnum_SOURCE}},
      {102, {"Port 0", "Port 1"}, {-1, -1}},
      // The third name has no end; the flow is no enumerator (message 269).
      {103, {"A", "B"}, {-1, -1}},
      // The end without cursor has no port but keeps its values.
      {104, {"Out"}, {ifc4::IfcFlowDirectionEnum_SOURCE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pipe);
    ifc4::IfcFlowSegment* pipe = Pipe(c.pipe);
    ASSERT_NE(pipe, nullptr);
    const auto ports = PortsOf(pipe);
    ASSERT_EQ(ports.size(), c.names.size());
    for (size_t i = 0; i < ports.size(); ++i) {
      ASSERT_NE(ports[i], nullptr);
      EXPECT_EQ(NameOf(ports[i]), c.names[i]);
      EXPECT_EQ(ports[i]->isset_FlowDirection() ? static_cast<int>(ports[i]->FlowDirection()) : -1, c.flows[i]);
      EXPECT_NE(ports[i]->ObjectPlacement(), nullptr);
    }
  }
  // The first port of 101 alone carries a system type.
  EXPECT_EQ(PortsOf(Pipe(101))[0]->SystemType(), ifc4::IfcDistributionSystemEnum_DOMESTICCOLDWATER);
  EXPECT_FALSE(PortsOf(Pipe(101))[1]->isset_SystemType());
  EXPECT_EQ(ctest::MessagesStartingWith("Failed to set attribute "),
            std::vector<std::string>{"Failed to set attribute FlowDirection for port number 0"});
  EXPECT_TRUE(Connections().empty());
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
}

// The port's placement: relative to the element's, at the end's origin, its
// Z axis along the cursor's X and its X axis along the cursor's Z.
TEST_F(PortsOfOneElement, PortPlacedAtItsEndAlongTheCursor) {
  ifc4::IfcDistributionPort* out = PortsOf(Pipe(102))[1];
  auto* placement = rose_cast<ifc4::IfcLocalPlacement>(out->ObjectPlacement());
  ASSERT_NE(placement, nullptr);
  EXPECT_EQ(placement->PlacementRelTo(), Pipe(102)->ObjectPlacement());
  auto* axes = placement->RelativePlacement()._IfcAxis2Placement3D();
  ASSERT_NE(axes, nullptr);
  const auto values = [](const auto& aggregate) {
    std::vector<double> out;
    for (size_t i = 0; i < aggregate.size(); ++i) out.push_back(aggregate[i]);
    return out;
  };
  // The pipe is placed at the origin without rotation.
  EXPECT_EQ(values(axes->Location()->Coordinates()), (std::vector<double>{2000, 0, 0}));
  ASSERT_NE(axes->Axis(), nullptr);
  EXPECT_EQ(values(axes->Axis()->DirectionRatios()), (std::vector<double>{1, 0, 0}));
  ASSERT_NE(axes->RefDirection(), nullptr);
  EXPECT_EQ(values(axes->RefDirection()->DirectionRatios()), (std::vector<double>{0, 0, 1}));
}

// Two pipes connected end to end, written in either file order.
struct ConnectedCase {
  const char* name;
  bool secondFirst;  // the pipe at the higher id comes first in the file
};

class ConnectedPipes : public MechanicalExport, public ::testing::WithParamInterface<ConnectedCase> {
 protected:
  std::string Elements() const override {
    const bool swap = GetParam().secondFirst;
    const std::string names1 = R"("MEP_PortNesting/@PortName": "A0;A1")";
    const std::string names2 = R"("MEP_PortNesting/@PortName": "B0;B1")";
    const std::string first = ::Pipe(201, swap ? 2 : 1, 0, 2000, names1,
                                     {{Point(0), kBackX, "null"}, {Point(2000), kAlongX, ConnectedTo(202, 0)}});
    const std::string second = ::Pipe(202, swap ? 1 : 2, 2000, 4000, names2,
                                      {{Point(2000), kBackX, ConnectedTo(201, 1)}, {Point(4000), kAlongX, "null"}});
    return swap ? second + ",\n" + first : first + ",\n" + second;
  }
};

TEST_P(ConnectedPipes, OneRelationshipWhicheverIsWrittenFirst) {
  const std::vector<std::pair<std::string, std::string>> expected{{"A1", "B0"}};
  EXPECT_EQ(Connections(), expected);
  // The connections are written under their own completion bar.
  std::vector<std::string> bar;
  for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("completionBar"))
    if (e.Get("text") == "Elements connectivity...") bar.push_back(e.Get("action") + " " + e.Get("percent"));
  EXPECT_EQ(bar, (std::vector<std::string>{"open 0", "update 100", "close 100"}));
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
}

INSTANTIATE_TEST_SUITE_P(Orders, ConnectedPipes,
                         ::testing::Values(ConnectedCase{"InIdOrder", false}, ConnectedCase{"Reversed", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A pipe connected to one that is not exported (on a hidden level).
class ConnectedToHiddenPipe : public MechanicalExport {
 protected:
  std::string Elements() const override {
    std::string hidden = ::Pipe(502, 2, 2000, 4000, "", {{Point(2000), kBackX, ConnectedTo(501, 1)}});
    hidden.replace(hidden.find(R"("level": 1)"), 10, R"("level": 2)");
    return ::Pipe(501, 1, 0, 2000, "", {{Point(0), kBackX, "null"}, {Point(2000), kAlongX, ConnectedTo(502, 0)}}) +
           ",\n" + hidden;
  }
};

TEST_F(ConnectedToHiddenPipe, PortsWithoutConnection) {
  ASSERT_NE(Pipe(501), nullptr);
  EXPECT_EQ(Pipe(502), nullptr);
  EXPECT_EQ(PortsOf(Pipe(501)).size(), 2u);
  EXPECT_TRUE(Connections().empty());
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
}

// Two pipes connected at both pairs of ends (a loop): every connection is kept.
class LoopedPipes : public MechanicalExport {
 protected:
  std::string Elements() const override {
    return ::Pipe(301, 1, 0, 2000, R"("MEP_PortNesting/@PortName": "A0;A1")",
                  {{Point(0), kBackX, ConnectedTo(302, 1)}, {Point(2000), kAlongX, ConnectedTo(302, 0)}}) +
           ",\n" +
           ::Pipe(302, 2, 2000, 0, R"("MEP_PortNesting/@PortName": "B0;B1")",
                  {{Point(2000), kBackX, ConnectedTo(301, 1)}, {Point(0), kAlongX, ConnectedTo(301, 0)}});
  }
};

TEST_F(LoopedPipes, TwoPairsOfEndsGiveTwoRelationships) {
  const std::vector<std::pair<std::string, std::string>> expected{{"A0", "B1"}, {"A1", "B0"}};
  auto connections = Connections();
  std::sort(connections.begin(), connections.end());
  EXPECT_EQ(connections, expected);
  const auto relations = All<ifc4::IfcRelConnectsPorts>(m_design);
  ASSERT_EQ(relations.size(), 2u);
  EXPECT_STRNE(relations[0]->GlobalId(), relations[1]->GlobalId());
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
}

// Pairing by meeting ends, then by registration order.
TEST(PortPairing, MeetingEndsFirstThenInOrder) {
  using Registry = PortConnectionRegistry;
  const auto port = [](double x) { return Registry::Port{nullptr, DPoint3d{x, 0, 0}}; };
  struct Case {
    const char* name;
    std::vector<double> first, second;
    std::vector<std::pair<size_t, size_t>> pairs;
  };
  const Case cases[] = {
      {"one pair", {5}, {5}, {{0, 0}}},
      {"crossed", {0, 10}, {10, 0}, {{0, 1}, {1, 0}}},
      {"within tolerance", {0}, {0.005}, {{0, 0}}},
      {"apart: in order", {0, 10}, {50, 60}, {{0, 0}, {1, 1}}},
      {"one meets, one apart", {0, 10}, {70, 10}, {{1, 1}, {0, 0}}},
      {"one side longer", {0, 10, 20}, {20}, {{2, 0}}},
      {"one side empty", {0}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Registry::Entry entry;
    for (double x : c.first) entry.ports[0].push_back(port(x));
    for (double x : c.second) entry.ports[1].push_back(port(x));
    EXPECT_EQ(Registry::PairPorts(entry, 0.01), c.pairs);
  }
}

TEST(PortPairing, KeyOrderTellsTheEnd) {
  using Registry = PortConnectionRegistry;
  Registry::Key key;
  const Registry::Identity low{5, nullptr}, high{9, nullptr};
  EXPECT_EQ(Registry::OrderKey(low, high, key), 0);
  EXPECT_EQ(key, Registry::Key(low, high));
  EXPECT_EQ(Registry::OrderKey(high, low, key), 1);
  EXPECT_EQ(key, Registry::Key(low, high));
}

// Three numbered values of one system, one value under a second path, and
// the ports' system types counted for the distribution system.
class Systems : public MechanicalExport {
 protected:
  std::string FilterLines() const override {
    return R"(SYSTEMS "MEP_System/@Name" : IfcDistributionSystem; "MEP_System/@Circuit")";
  }
  std::string Elements() const override {
    const End a{Point(0), kBackX, "null"}, b{Point(2000), kAlongX, "null"};
    return ::Pipe(401, 1, 0, 2000,
                  R"("MEP_System/@Name": "Return-1", "MEP_System/@Circuit": "Return",
                     "MEP_PortNesting/@SystemType": "HEATING;CHILLEDWATER")",
                  {a, b}) +
           ",\n" +
           ::Pipe(402, 2, 0, 2000,
                  R"("MEP_System/@Name": "Return.2", "MEP_PortNesting/@SystemType": "CHILLEDWATER,HEATING")", {a, b}) +
           ",\n" + ::Pipe(403, 3, 0, 2000, R"("MEP_System/@Name": "Return3*")", {a, b}) + ",\n" +
           ::Pipe(404, 4, 0, 2000, R"("MEP_System/@Name": "")", {a, b});
  }
  // The system of a Description.
  ifc4::IfcSystem* SystemOf(const std::string& description) const {
    for (auto* system : All<ifc4::IfcSystem>(m_design))
      if (system->isset_Description() && description == system->Description()) return system;
    return nullptr;
  }
  std::vector<std::string> MembersOf(ifc4::IfcGroup* group) const {
    std::vector<std::string> names;
    for (auto* relation : All<ifc4::IfcRelAssignsToGroup>(m_design)) {
      if (relation->RelatingGroup() != group) continue;
      const auto related = relation->RelatedObjects();
      for (size_t i = 0; i < related.size(); ++i) names.push_back(IdOf(rose_cast<ifc4::IfcRoot>(related[i])));
    }
    return names;
  }
};

TEST_F(Systems, NumberedValuesShareOneSystemPerPath) {
  EXPECT_EQ(All<ifc4::IfcSystem>(m_design).size(), 2u);
  auto* named = rose_cast<ifc4::IfcDistributionSystem>(SystemOf("Return,MEP_System/@Name"));
  ASSERT_NE(named, nullptr);
  EXPECT_STREQ(named->Name(), "Return");
  EXPECT_EQ(MembersOf(named), (std::vector<std::string>{"401", "402", "403"}));
  // Heating and chilled water twice each: the first of the enumeration wins.
  ASSERT_TRUE(named->isset_PredefinedType());
  EXPECT_EQ(named->PredefinedType(), ifc4::IfcDistributionSystemEnum_CHILLEDWATER);

  ifc4::IfcSystem* circuit = SystemOf("Return,MEP_System/@Circuit");
  ASSERT_NE(circuit, nullptr);
  EXPECT_EQ(rose_cast<ifc4::IfcDistributionSystem>(circuit), nullptr);
  EXPECT_STREQ(circuit->Name(), "Return");
  EXPECT_EQ(MembersOf(circuit), std::vector<std::string>{"401"});
  // The catalog item of the class's name named like the system gives its
  // properties: the distribution system's alone.
  std::vector<std::string> withProperties;
  for (auto* relation : All<ifc4::IfcRelDefinesByProperties>(m_design)) {
    const auto related = relation->RelatedObjects();
    for (size_t i = 0; i < related.size(); ++i)
      if (rose_cast<ifc4::IfcSystem>(related[i])) withProperties.push_back(IdOf(related[i]) + NameOf(relation));
  }
  EXPECT_EQ(withProperties, std::vector<std::string>{"Return,MEP_System/@NameGroupData"});
}

TEST_F(Systems, EachSystemServesTheContainersOfItsMembers) {
  const auto serviced = All<ifc4::IfcRelServicesBuildings>(m_design);
  ASSERT_EQ(serviced.size(), 2u);
  for (auto* relation : serviced) {
    ASSERT_NE(relation->RelatingSystem(), nullptr);
    EXPECT_STREQ(relation->Name(), relation->RelatingSystem()->Name());
    EXPECT_EQ(relation->RelatedBuildings().size(), 1u);
  }
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
}

}  // namespace
