// Named groups in a written file: groups read before the elements, ignored
// by flag or name, folded into a single stair or a labelled element, kept as
// an IfcGroup relating their written members (or using a member written as
// IfcGroup) with its catalog properties, an element in two groups related by
// both.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <ifc4/IfcGroup.h>
#include <ifc4/IfcRelAggregates.h>
#include <ifc4/IfcRelAssignsToGroup.h>
#include <ifc4/IfcRelDefinesByProperties.h>
#include <ifc4/IfcStair.h>

#include "CollectionTestSupport.h"
#include "ifccheck_gtest.h"

namespace {

using etest::All;

// An element of catalog type Thing exported as `cls`, a small cone at x.
std::string Thing(int id, const std::string& cls, int x) {
  const std::string position = std::to_string(x);
  return R"({"id": )" + std::to_string(id) + R"(, "pos": )" + std::to_string(id - 100) +
         R"(, "type": 2, "level": 1,
   "dataGroups": {"instances": [{"catalogType": "Thing", "catalogItem": "Default"}],
     "values": {"IFC_Override/@Ifc4Override": ")" +
         cls + R"("}},
   "components": [{"type": 23, "base": [)" +
         position + R"(, 0, 0], "top": [)" + position + R"(, 0, 1000], "baseRadius": 100, "topRadius": 100}]})";
}

std::string Group(int id, const std::string& name, int flags, const std::vector<int>& members) {
  std::string text = R"({"elementId": )" + std::to_string(id) + R"(, "name": ")" + name +
                     R"(", "description": "About )" + name + R"(", "type": "", "flags": )" + std::to_string(flags) +
                     R"(, "members": [)";
  for (size_t i = 0; i < members.size(); ++i) {
    if (i) text += ", ";
    text += R"({"elementId": )" + std::to_string(members[i]) + R"(, "attachmentId": 0})";
  }
  return text + "]}";
}

const std::string kCatalog = R"("catalog": {"types": [
    {"name": "Thing", "items": [{"name": "Default", "values": {}}],
     "definitions": [{"name": "IFC_Override", "custom": true}]},
    {"name": "IfcGroup", "items": [{"name": "Two stairs", "values": {"GroupData/@Purpose": "Circulation"}}],
     "definitions": [{"name": "GroupData"}]}],
  "definitions": {"IFC_Override": {"displayName": "IFC override", "items": [
      {"xpath": "IFC_Override/@Ifc4Override", "itemType": 4097, "dataType": "string"}]},
    "GroupData": {"displayName": "Group", "items": [
      {"xpath": "GroupData/@Purpose", "itemType": 4097, "dataType": "string"}]}}})";

// A text (host type 17) exported as a wall: a labelled element.
const std::string kLabel = R"({"id": 110, "pos": 10, "type": 17, "level": 1, "text": "Tag", "origin": [0, 0, 0],
   "matrix": [1, 0, 0, 0, 1, 0, 0, 0, 1], "size": {"width": 100, "height": 100}, "font": "Arial", "justification": 0,
   "dataGroups": {"instances": [{"catalogType": "Thing", "catalogItem": "Default"}],
     "values": {"IFC_Override/@Ifc4Override": "IfcWall"}}})";

class NamedGroups : public ctest::WrittenDesignFixture {
 protected:
  std::string DesignText() const override {
    const std::string elements = Thing(101, "IfcStair", 0) + ",\n" + Thing(102, "IfcWall", 1000) + ",\n" +
                                 Thing(103, "IfcWall", 2000) + ",\n" + Thing(104, "IfcStair", 3000) + ",\n" +
                                 Thing(105, "IfcStair", 4000) + ",\n" + Thing(106, "IfcGroup", 5000) + ",\n" +
                                 Thing(107, "IfcGroup", 6000) + ",\n" + Thing(108, "IfcWall", 7000) + ",\n" +
                                 Thing(109, "IfcWall", 8000) + ",\n" + kLabel + ",\n" + Thing(111, "IfcColumn", 9000) +
                                 ",\n" + Thing(112, "IfcColumn", 10000) + ",\n" +
                                 Thing(113, "IfcElementAssembly", 11000) + ",\n" + Thing(114, "IfcStair", 12000);
    std::string groupElements;
    for (int id = 901; id <= 909; ++id)
      groupElements += std::string(",\n{\"id\": ")
                           .append(std::to_string(id))
                           .append(", \"pos\": ")
                           .append(std::to_string(id - 850))
                           .append(", \"type\": 37, \"graphic\": false}");
    const std::string groups = R"("namedGroups": [)" + Group(901, "Quickset1", 0, {108}) + ",\n" +
                               Group(902, "Hidden", 0x20, {108}) + ",\n" + Group(903, "Flight", 0, {102, 101, 103}) +
                               ",\n" + Group(904, "Two stairs", 0, {104, 105, 109}) + ",\n" +
                               Group(905, "Lobby", 0, {108, 106}) + ",\n" + Group(906, "DEFAULT", 0, {107, 109}) +
                               ",\n" + Group(907, "Second", 0, {108}) + ",\n" + Group(908, "Tagged", 0, {111, 110}) +
                               ",\n" + Group(909, "Assembled", 0, {112, 114, 113});
    return ctest::Design(elements + groupElements, R"({"id": 1, "name": "Shown", "displayed": true})", kCatalog, "",
                         groups + "]");
  }
  std::string FileName() const override { return "groups.ifc"; }

  // The members of each group relationship by the group's name.
  std::vector<std::pair<std::string, std::vector<std::string>>> Relations() const {
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    for (auto* relation : All<ifc4::IfcRelAssignsToGroup>(m_design)) {
      std::vector<std::string> names;
      const auto related = relation->RelatedObjects();
      for (size_t i = 0; i < related.size(); ++i) names.push_back(IdOf(rose_cast<ifc4::IfcRoot>(related[i])));
      EXPECT_EQ(NameOf(relation), NameOf(relation->RelatingGroup()));
      out.emplace_back(NameOf(relation->RelatingGroup()), names);
    }
    return out;
  }
  // The host ids of the parts aggregated under an object.
  std::vector<std::string> PartsOf(const std::string& id) const {
    std::vector<std::string> parts;
    for (auto* relation : All<ifc4::IfcRelAggregates>(m_design)) {
      if (IdOf(relation->RelatingObject()) != id) continue;
      const auto related = relation->RelatedObjects();
      for (size_t i = 0; i < related.size(); ++i) parts.push_back(IdOf(related[i]));
    }
    return parts;
  }
};

TEST_F(NamedGroups, KeptGroupsAndTheirMembers) {
  using Members = std::vector<std::string>;
  const std::vector<std::pair<std::string, Members>> expected{
      // Two stairs: kept, its own new group.
      {"Two stairs", {"104", "105", "109"}},
      // The member written as IfcGroup is the group, renamed "group - own name".
      {"Lobby - Default", {"108"}},
      {"Second", {"108"}},
      // Its own name (the catalog item's) equal but for case: kept as it was.
      {"Default", {"109"}},
  };
  // Folded into its one stair or its assembly, ignored by name and by flag:
  // no group at all.
  EXPECT_EQ(Relations(), expected);
  for (auto* group : All<ifc4::IfcGroup>(m_design)) {
    EXPECT_NE(NameOf(group), "Flight");
    EXPECT_NE(NameOf(group), "Quickset1");
    EXPECT_NE(NameOf(group), "Hidden");
    EXPECT_NE(NameOf(group), "Assembled");
  }
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
}

// Folded into the one stair, into the labelled element (the text) or into
// the assembly (before a stair): the other members are written as its parts.
TEST_F(NamedGroups, FoldedMembersBecomeTheirMainMembersParts) {
  EXPECT_EQ(PartsOf("101"), (std::vector<std::string>{"102", "103"}));
  EXPECT_TRUE(PartsOf("104").empty());
  EXPECT_EQ(PartsOf("110"), std::vector<std::string>{"111"});
  EXPECT_EQ(PartsOf("113"), (std::vector<std::string>{"112", "114"}));
  EXPECT_TRUE(PartsOf("114").empty());
}

TEST_F(NamedGroups, NewGroupCarriesNameDescriptionAndIdentity) {
  ifc4::IfcGroup* twoStairs = nullptr;
  for (auto* group : All<ifc4::IfcGroup>(m_design))
    if (NameOf(group) == "Two stairs") twoStairs = group;
  ASSERT_NE(twoStairs, nullptr);
  EXPECT_STREQ(twoStairs->Description(), "About Two stairs");
  EXPECT_TRUE(twoStairs->isset_GlobalId());
  // The catalog item of type IfcGroup named like the group gives its
  // properties to that group alone.
  std::vector<std::string> withProperties;
  for (auto* relation : All<ifc4::IfcRelDefinesByProperties>(m_design)) {
    if (NameOf(relation) != "GroupData") continue;
    const auto related = relation->RelatedObjects();
    for (size_t i = 0; i < related.size(); ++i) withProperties.push_back(NameOf(related[i]) + ":" + NameOf(relation));
  }
  EXPECT_EQ(withProperties, std::vector<std::string>{"Two stairs:GroupData"});
}

}  // namespace
