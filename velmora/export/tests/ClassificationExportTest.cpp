// Classifications: one IfcClassification per table, one reference and
// relation per item code shared by its elements, message 154 for an unknown
// code.
#include <velmora/export/ClassificationExport.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <ifc4/IfcClassification.h>
#include <ifc4/IfcClassificationReference.h>
#include <ifc4/IfcClassificationReferenceSelect.h>
#include <ifc4/IfcClassificationSelect.h>
#include <ifc4/IfcDefinitionSelect.h>
#include <ifc4/IfcRelAssociatesClassification.h>
#include <ifc4/IfcWall.h>

#include "ExportTestSupport.h"
#include "PropertyTestSupport.h"
#include "ifccheck_gtest.h"

namespace {

using ClassificationExportTest = ptest::DataGroupFixture;

// Hands back the relation's relating classification through the select's reference accessor;
// callers check the result against null before using it.
ifc4::IfcClassificationReference* ReferenceOf(ifc4::IfcRelAssociatesClassification* relation) {
  return relation->RelatingClassification()._IfcClassificationReference();
}

// Three walls, two sharing one code and one with another code of the same system, should give one
// table, two references and two relations, with the first relation listing both of its walls in
// the order they were associated.
TEST_F(ClassificationExportTest, ElementsOfOneCodeShareReferenceAndRelation) {
  CClassificationExport classifications;
  auto* first = ifc4::IfcWall::Create(Design());
  auto* second = ifc4::IfcWall::Create(Design());
  auto* third = ifc4::IfcWall::Create(Design());
  EXPECT_TRUE(classifications.AssociateItem(first, L"Zeta codes", L"23-13 35 11"));
  EXPECT_TRUE(classifications.AssociateItem(second, L"Zeta codes", L"23-13 35 11"));
  EXPECT_TRUE(classifications.AssociateItem(third, L"Zeta codes", L"23-13 35 13"));
  // Known codes must log nothing in the message journal.
  EXPECT_TRUE(etest::Messages().empty());

  const auto tables = etest::All<ifc4::IfcClassification>(Design());
  // Three associations still give a single IfcClassification, so the table is made once and reused
  // for every later code of the system.
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_STREQ(tables[0]->Name(), "Table 23");
  EXPECT_STREQ(tables[0]->Source(), "Zeta");

  const auto relations = etest::All<ifc4::IfcRelAssociatesClassification>(Design());
  // One relation per distinct code, ordered by each code's first association.
  ASSERT_EQ(relations.size(), 2u);
  // A relation's name joins the item code and the table name with " ! ".
  EXPECT_STREQ(relations[0]->Name(), "23-13 35 11 ! Table 23");
  ASSERT_EQ(relations[0]->RelatedObjects().size(), 2u);
  EXPECT_EQ(relations[0]->RelatedObjects()[0]._IfcObjectDefinition(), first);
  EXPECT_EQ(relations[0]->RelatedObjects()[1]._IfcObjectDefinition(), second);
  EXPECT_STREQ(relations[1]->Name(), "23-13 35 13 ! Table 23");
  EXPECT_EQ(relations[1]->RelatedObjects().size(), 1u);

  // The reference carries the code as Identification, points back at the shared table and leaves
  // Location unset.
  ifc4::IfcClassificationReference* reference = ReferenceOf(relations[0]);
  ASSERT_NE(reference, nullptr);
  EXPECT_STREQ(reference->Identification(), "23-13 35 11");
  EXPECT_STREQ(reference->Name(), "Walls");
  EXPECT_EQ(reference->ReferencedSource()._IfcClassification(), tables[0]);
  EXPECT_FALSE(reference->isset_Location());
  // References are counted across the whole design: one per code, not one per element.
  EXPECT_EQ(etest::All<ifc4::IfcClassificationReference>(Design()).size(), 2u);
  // Each relation gets a GlobalId of its own.
  EXPECT_TRUE(relations[0]->isset_GlobalId());
  EXPECT_STRNE(relations[0]->GlobalId(), relations[1]->GlobalId());

  // The saved file must pass the IFC4 check.
  EXPECT_TRUE(Save());
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
}

// An unknown code in a known system and a code of an unknown system fail alike: false, one message
// of priority 10 naming both code and system, and nothing written.
TEST_F(ClassificationExportTest, UnknownCodeOrSystemGivesMessageAndNothing) {
  CClassificationExport classifications;
  auto* wall = ifc4::IfcWall::Create(Design());
  struct Case {
    const wchar_t* system;
    const wchar_t* code;
    std::string brief;
  };
  const std::vector<Case> cases = {
      {L"Zeta codes", L"99-99", "Classification item code '99-99' is not found in Zeta codes classification system"},
      {L"Omega codes", L"1", "Classification item code '1' is not found in Omega codes classification system"},
  };
  for (const Case& c : cases) {
    // The journal is cleared each round so that only this call's message is counted.
    hsa::TheJournal().Clear();
    EXPECT_FALSE(classifications.AssociateItem(wall, c.system, c.code));
    const auto messages = etest::Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].priority, 10);
    EXPECT_EQ(messages[0].brief, c.brief);
  }
  // A null element fails even with a known code, and the design checks below show that none of the
  // failed calls made a table or a relation.
  EXPECT_FALSE(classifications.AssociateItem(nullptr, L"Zeta codes", L"23-13 35 11"));
  EXPECT_TRUE(etest::All<ifc4::IfcClassification>(Design()).empty());
  EXPECT_TRUE(etest::All<ifc4::IfcRelAssociatesClassification>(Design()).empty());
}

}  // namespace
