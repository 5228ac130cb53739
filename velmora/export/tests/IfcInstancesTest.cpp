// Classes found by name and instances made by class in the export's design.
#include <string>

#include <gtest/gtest.h>
#include <hsa/journal.h>
#include <hsa/port/text.h>
#include <ifc4/IfcDoor.h>
#include <ifc4/IfcDoorLiningProperties.h>
#include <ifc4/IfcDoorType.h>
#include <ifc4/IfcRoot.h>
#include <ifc4/IfcTypeObject.h>
#include <ifc4/IfcWindowPanelProperties.h>
#include <velmora/step/IfcInstances.h>
#include <velmora/testing/ExportFixture.h>
#include "ifccheck_gtest.h"

namespace {

// Gathers the "brief" text of each journal entry of kind "messageCentre", in journal order;
// callers clear the journal first so the list holds only the messages of the step under test.
std::vector<std::string> MessageTexts() {
  std::vector<std::string> texts;
  for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("messageCentre")) texts.push_back(e.Get("brief"));
  return texts;
}

using IfcInstances = vtest::ExportContextFixture;

// One lookup case: the name sought, the class it must descend from, whether failures are reported,
// and the expected class name and single message text.
struct FindCase {
  const wchar_t* name;
  RoseDomain* base;
  bool report;
  const char* found;    // class name, or null
  const char* message;  // shown text, or null
};

// The table shows that lookup ignores case, that abstract classes and classes outside the base
// give null, and that a message appears only when report is true; an empty or null name gives null
// silently.
TEST_F(IfcInstances, FindEntityTable) {
  RoseDomain* root = ifc4::IfcRoot::Domain();
  RoseDomain* type = ifc4::IfcTypeObject::Domain();
  const FindCase cases[] = {
      {L"IfcWall", root, true, "IfcWall", nullptr},
      {L"ifcwall", root, true, "IfcWall", nullptr},
      {L"IfcWallType", type, true, "IfcWallType", nullptr},
      {L"IfcBuildingElement", root, true, nullptr, "Mapping error: class IfcBuildingElement is abstract"},
      {L"IfcBuildingElement", root, false, nullptr, nullptr},
      {L"IfcWall", type, true, nullptr, "Error in mapping file: IfcWall is not a kind of IfcTypeObject"},
      {L"IfcWall", type, false, nullptr, nullptr},
      {L"IfcNoSuchClass", root, true, nullptr, "Error in mapping file: IfcNoSuchClass is not a kind of IfcRoot"},
      {L"IfcLabel", root, true, nullptr, "Error in mapping file: IfcLabel is not a kind of IfcRoot"},
      {L"", root, true, nullptr, nullptr},
      {nullptr, root, true, nullptr, nullptr},
  };
  for (const FindCase& c : cases) {
    // Cleared per case so that messages left by an earlier case are not counted against this one.
    hsa::TheJournal().Clear();
    // A null name cannot be converted, so it is labelled "(null)" in failure output.
    const std::string what = c.name ? pw::ToUtf8(c.name) : "(null)";
    RoseDomain* found = IfcExp_FindEntity(c.name, c.base, c.report);
    if (c.found) {
      // ASSERT rather than EXPECT, so a null result stops the check before Name() is called on it.
      ASSERT_NE(found, nullptr) << what;
      EXPECT_STREQ(found->Name(), c.found) << what;
    } else {
      EXPECT_EQ(found, nullptr) << what;
    }
    const std::vector<std::string> texts = MessageTexts();
    // A reported failure must give exactly one message, equal to the expected text.
    if (c.message)
      EXPECT_EQ(texts, std::vector<std::string>{c.message}) << what;
    else
      EXPECT_TRUE(texts.empty()) << what << ": " << (texts.empty() ? "" : texts[0]);
  }
}

TEST_F(IfcInstances, NewDoorIsWrittenWithUnsetSizes) {
  auto* door = rose_cast<ifc4::IfcDoor>(IfcExp_CreateInstance(ifc4::IfcDoor::Domain()));
  ASSERT_NE(door, nullptr);
  // The new instance lands in the fixture's design, the one Save() writes.
  EXPECT_EQ(door->Design(), Design());
  // Sizes start unset (ROSE_NULL_REAL), not zero, so they are written as $.
  EXPECT_EQ(door->OverallHeight(), ROSE_NULL_REAL);
  EXPECT_EQ(door->OverallWidth(), ROSE_NULL_REAL);
  door->GlobalId("0uTzfRBWT5$8M9j3ZkwQd2");
  auto* lining =
      rose_cast<ifc4::IfcDoorLiningProperties>(IfcExp_CreateInstance(ifc4::IfcDoorLiningProperties::Domain()));
  ASSERT_NE(lining, nullptr);
  EXPECT_EQ(lining->LiningToPanelOffsetY(), ROSE_NULL_REAL);
  lining->GlobalId("1uTzfRBWT5$8M9j3ZkwQd2");
  // A lining set belongs to a door type.
  auto* type = ifc4::IfcDoorType::Create(Design());
  type->GlobalId("2uTzfRBWT5$8M9j3ZkwQd2");
  type->Name("Door");
  type->PredefinedType(ifc4::IfcDoorTypeEnum_DOOR);
  type->OperationType(ifc4::IfcDoorTypeOperationEnum_NOTDEFINED);
  type->init_HasPropertySets().push_back(lining);
  ASSERT_TRUE(Save());
  const std::string text = vtest::ReadFile(OutputPath());
  // GlobalId followed by twelve unset attributes: every other attribute of the new door is written
  // as $.
  EXPECT_NE(text.find("IFCDOOR('0uTzfRBWT5$8M9j3ZkwQd2',$,$,$,$,$,$,$,$,$,$,$,$);"), std::string::npos) << text;
  hsa::testing::ExpectValidIfcFile(OutputPath(), "IFC4");
}

TEST_F(IfcInstances, ClassesThatCannotBeMadeGiveNull) {
  // A null class, an abstract entity and a non-entity type each give null; the concrete property
  // class below does not.
  EXPECT_EQ(IfcExp_CreateInstance(nullptr), nullptr);
  EXPECT_EQ(IfcExp_CreateInstance(RoseDomain::Find("IfcBuildingElement")), nullptr);
  EXPECT_EQ(IfcExp_CreateInstance(RoseDomain::Find("IfcLabel")), nullptr);
  EXPECT_NE(IfcExp_CreateInstance(ifc4::IfcWindowPanelProperties::Domain()), nullptr);
}

// The services hold nothing of one schema: the IFC2x3 library builds them too.
TEST_F(IfcInstances, ServeAnIfc2x3DesignAsWell) {
  hsa::TheJournal().Clear();
  RoseDesign* design = RoseDesign::Create("ifc2x3-side", "IFC2X3", true);
  ASSERT_NE(design, nullptr);
  // The base found by name resolves within the IFC2x3 schema, which is checked against the new
  // design's schema.
  RoseDomain* door = IfcExp_FindEntity(L"IfcDoor", RoseDomain::Find("IfcRoot"), true);
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->Schema(), design->Schema());
  RoseObject* object = IfcExp_CreateInstance(door);
  ASSERT_NE(object, nullptr);
  // The instance goes into the design just created, not the fixture's.
  EXPECT_EQ(object->Design(), design);
  EXPECT_FALSE(object->IsSet(object->FindAttribute("OverallHeight")));
  // IFC2x3 has no such lining attribute; the others are still left unset.
  RoseObject* lining = IfcExp_CreateInstance(RoseDomain::Find("IfcDoorLiningProperties"));
  ASSERT_NE(lining, nullptr);
  // An attribute the schema lacks gives null from FindAttribute.
  EXPECT_EQ(lining->FindAttribute("LiningToPanelOffsetX"), nullptr);
  EXPECT_FALSE(lining->IsSet(lining->FindAttribute("LiningDepth")));
  // None of the lookups or creations above reported a message.
  EXPECT_TRUE(MessageTexts().empty());
  RoseInterface::Trash(design);
  RoseInterface::EmptyTrash();
  // The fixture's design is made current again so that the rest of the fixture works on it after
  // the side design is discarded.
  Design()->MakeCurrent();
}

}  // namespace
