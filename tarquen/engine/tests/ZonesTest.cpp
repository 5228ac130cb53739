// Zones named by the spaces: one IfcZone per name (case kept, blanks trimmed), found in the data
// set or made with its catalog properties, each grouping its spaces through one assignment.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stepkit/instances.h>

#include "engine/Zones.h"
#include "ifc2x3/IfcRelAssignsToGroup.h"
#include "ifc2x3/IfcSpace.h"
#include "ifc2x3/IfcZone.h"
#include "testing/CatalogFixture.h"

using namespace ifc2x3;
using tarquen::testing::Problems;

namespace {

// The catalog type IfcZone with the item "Z1" and its function.
constexpr const char* kCatalog = R"("catalog": {"types": [
    {"name": "IfcZone", "items": [{"name": "Z1", "values": {"ZoneData/@Function": "Offices"}}],
     "definitions": [{"name": "ZoneData"}]}],
   "definitions": {"ZoneData": {"displayName": "Zone data", "items": [
      {"xpath": "ZoneData/@Function", "dataType": "string", "displayName": "Function"}]}}})";

class Zones : public tarquen::testing::CatalogFixture {
 protected:
  Zones() : CatalogFixture(kCatalog, "zones") {}
  IfcSpace* Space(const char* name, const wchar_t* zones) {
    auto* space = IfcSpace::Create(Design());
    space->InitGlobalIdAndOwner();
    space->Name(name);
    space->m_zoneNames = zones;
    return space;
  }
  // Per zone name, the names of the spaces it groups; every zone has exactly one assignment.
  std::map<std::string, std::vector<std::string>> Grouped() {
    std::map<std::string, std::vector<std::string>> out;
    for (auto* zone : RoseInstancesOf<IfcZone>(Design())) {
      const auto users = zone->UsedIn(IfcRelAssignsToGroup::Domain(), "RelatingGroup");
      EXPECT_EQ(users.size(), 1u) << zone->Name();
      std::vector<std::string>& spaces = out[zone->Name() ? zone->Name() : ""];
      EXPECT_TRUE(spaces.empty()) << "a second zone " << zone->Name();
      for (RoseObject* user : users) {
        auto related = rose_cast<IfcRelAssignsToGroup>(user)->RelatedObjects();
        for (size_t k = 0; k < related.size(); ++k) spaces.push_back(rose_cast<IfcSpace>(related[k])->Name());
      }
    }
    return out;
  }
};

TEST_F(Zones, SplitNameLists) {
  const std::vector<std::pair<std::wstring, std::vector<std::wstring>>> cases = {
      {L"Z1", {L"Z1"}}, {L"Z1;Z2", {L"Z1", L"Z2"}}, {L" Z1 ,, Z2 ; ", {L"Z1", L"Z2"}},
      {L"", {}},        {L"A b,c", {L"A b", L"c"}},
  };
  for (const auto& [text, names] : cases) EXPECT_EQ(SplitNameList(text), names) << pw::ToUtf8(text);
}

// Three spaces in Z1 (one also in Z2), names differing in case and in blanks; a zone of the data
// set takes the spaces of its name; a name without catalog item is reported once.
TEST_F(Zones, SpacesGroupedByZoneName) {
  auto* existing = IfcZone::Create(Design());
  existing->InitGlobalIdAndOwner();
  existing->Name("Old");
  // The zone's own assignment is the one its spaces join: a zone is grouped by one at most.
  auto* assignment = IfcRelAssignsToGroup::Create(Design());
  assignment->InitGlobalIdAndOwner();
  assignment->RelatingGroup(existing);
  assignment->init_RelatedObjects().add(Space("S0", L""));
  {
    ZoneCollector zones(m_model);
    zones.AddSpace(Space("S1", L"Z1"));
    zones.AddSpace(Space("S2", L"Z1"));
    zones.AddSpace(Space("S3", L"Z1;Z2"));
    zones.AddSpace(Space("S4", L"z1"));
    zones.AddSpace(Space("S5", L"  Z1 , Old"));
    zones.AddSpace(Space("S6", L""));
  }
  const std::map<std::string, std::vector<std::string>> expected = {
      {"Old", {"S0", "S5"}}, {"Z1", {"S1", "S2", "S3", "S5"}}, {"Z2", {"S3"}}, {"z1", {"S4"}}};
  EXPECT_EQ(Grouped(), expected);
  const std::vector<std::string> problems = Problems();
  EXPECT_EQ(std::count(problems.begin(), problems.end(), "10: Undefined zone Z2 for space S3"), 1);
  EXPECT_EQ(std::count(problems.begin(), problems.end(), "10: Undefined zone z1 for space S4"), 1);
  for (const std::string& problem : problems) EXPECT_EQ(problem.find("Z1 for"), std::string::npos) << problem;
}

// A zone of the catalog is made without report; a second zone of a name in the data set is reported
// and the first keeps the name.
TEST_F(Zones, CatalogPropertiesAndDuplicateNames) {
  for (int k = 0; k < 2; ++k) {
    auto* zone = IfcZone::Create(Design());
    zone->InitGlobalIdAndOwner();
    zone->Name("Twice");
  }
  {
    ZoneCollector zones(m_model);
    zones.AddSpace(Space("S1", L"Z1;Twice"));
  }
  const std::vector<std::string> problems = Problems();
  EXPECT_EQ(std::count(problems.begin(), problems.end(), "10: There are more than one shapes with data for zone Twice"),
            1);
  for (const std::string& problem : problems) EXPECT_EQ(problem.find("Undefined zone"), std::string::npos) << problem;
  IfcZone* z1 = nullptr;
  for (auto* zone : RoseInstancesOf<IfcZone>(Design()))
    if (zone->Name() && std::string(zone->Name()) == "Z1") z1 = zone;
  ASSERT_NE(z1, nullptr);
  const auto twice = RoseInstancesOf<IfcZone>(Design());
  EXPECT_EQ(twice[0]->UsedIn(IfcRelAssignsToGroup::Domain(), "RelatingGroup").size(), 1u);
  EXPECT_EQ(twice[1]->UsedIn(IfcRelAssignsToGroup::Domain(), "RelatingGroup").size(), 0u);
}

}  // namespace
