// The system's own aggregate classes: registration with the toolkit, sets
// that add a present member once, and their ownership.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ifc2x3/IfcOpeningElement.h"
#include "ifc2x3/IfcRelAggregates.h"
#include "ifc2x3/IfcWall.h"
#include "ifc2x3/SetOfIfcOpeningElement.h"
#include "ifc2x3/SetOfIfcRelAggregates.h"

namespace {

class OwnAggregates : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(std::string(HSA_SCHEMA_DIR) + "/IFC2X3_TC1.exp")) GTEST_SKIP() << "no IFC2X3 schema";
    ASSERT_TRUE(ifc2x3::InstallFactories());  // the demo library of the extension tests may have replaced them
    d_ = RoseDesign::Create("own_aggregates", "Tarquen", false);
    ASSERT_NE(d_, nullptr);
  }
  void TearDown() override {
    if (d_) {
      RoseInterface::Trash(d_);
      RoseInterface::EmptyTrash();
    }
  }
  RoseDesign* d_ = nullptr;
};

// Adding twice keeps one member, through the typed and the late-bound add.
template <class Set, class Elem>
void AddTwiceKeepsOne(RoseDesign* d, Set& set) {
  Elem* a = Elem::Create(d);
  Elem* b = Elem::Create(d);
  EXPECT_EQ(set.add(a), 1);
  EXPECT_EQ(set.add(a), 1);
  EXPECT_EQ(set.AddIfAbsent(a), 1);
  EXPECT_EQ(set.add(b), 1);
  ASSERT_EQ(set.size(), 2u);
  EXPECT_EQ(set[0], a);
  EXPECT_EQ(set[1], b);
  EXPECT_TRUE(set.contains(b));
}

TEST_F(OwnAggregates, RegisteredAsSetsOfTheSchema) {
  const struct {
    RoseDomain* domain;
    const char* name;
    const char* element;
  } cases[] = {{ifc2x3::SetOfIfcOpeningElement::Domain(), "SetOfIfcOpeningElement", "IfcOpeningElement"},
               {ifc2x3::SetOfIfcRelAggregates::Domain(), "SetOfIfcRelAggregates", "IfcRelAggregates"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.domain, nullptr);
    EXPECT_EQ(RoseDomain::Find(d_, c.name), c.domain);
    EXPECT_EQ(RoseDomain::Find(d_, "setof" + std::string(c.name + 5)), c.domain);  // case-insensitive
    EXPECT_STREQ(c.domain->Name(), c.name);
    EXPECT_EQ(c.domain->TypeCode(), ROSE_SET);
    EXPECT_TRUE(c.domain->UniqueElements());
    ASSERT_NE(c.domain->ElementType(), nullptr);
    EXPECT_STREQ(c.domain->ElementType()->Name(), c.element);
  }
}

TEST_F(OwnAggregates, AddingTwiceAddsNothing) {
  ifc2x3::SetOfIfcOpeningElement onStack;  // as the system uses it: a local collection
  EXPECT_EQ(onStack.Domain(), ifc2x3::SetOfIfcOpeningElement::Domain());
  EXPECT_EQ(onStack.Design(), nullptr);
  AddTwiceKeepsOne<ifc2x3::SetOfIfcOpeningElement, ifc2x3::IfcOpeningElement>(d_, onStack);

  auto* inDesign = ifc2x3::SetOfIfcRelAggregates::Create(d_);
  ASSERT_NE(inDesign, nullptr);
  EXPECT_EQ(inDesign->Design(), d_);
  AddTwiceKeepsOne<ifc2x3::SetOfIfcRelAggregates, ifc2x3::IfcRelAggregates>(d_, *inDesign);

  // Elements of another type are refused by the late-bound add too.
  EXPECT_EQ(onStack.AppendObject(ifc2x3::IfcWall::Create(d_)), 0);
  EXPECT_EQ(onStack.size(), 2u);
}

TEST_F(OwnAggregates, CallerOwnedSetsAreDeletableAndStayOutOfInstances) {
  // Made by the toolkit outside any design: the caller's, grown beyond its
  // first block, then deleted through the base class.
  std::unique_ptr<RoseAggregate> heap(RoseAggregate::Create(ifc2x3::SetOfIfcRelAggregates::Domain(), nullptr));
  ASSERT_NE(dynamic_cast<ifc2x3::SetOfIfcRelAggregates*>(heap.get()), nullptr);
  EXPECT_EQ(heap->Design(), nullptr);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(heap->AppendObject(ifc2x3::IfcRelAggregates::Create(d_)), 1);
  EXPECT_EQ(heap->Size(), 100u);

  // An instance never holds an aggregate its caller may delete.
  ifc2x3::IfcRelAggregates* rel = ifc2x3::IfcRelAggregates::Create(d_);
  auto owned = std::make_unique<ifc2x3::SetOfIfcOpeningElement>();
  EXPECT_EQ(rel->PutAggregate("RelatedObjects", owned.get()), 0);
  EXPECT_EQ(rel->GetAggregate("RelatedObjects"), nullptr);
}

TEST_F(OwnAggregates, RegistrationRefusals) {
  const RoseAggregateFactory f{sizeof(ifc2x3::SetOfIfcOpeningElement), &ifc2x3::SetOfIfcOpeningElement::Construct_};
  const struct {
    const char* name;
    const char* schema;
    const char* element;
    int kind;
  } cases[] = {
      {"SetOfIfcOpeningElement", "Tarquen", "IfcOpeningElement", ROSE_SET},  // registered already
      {"IfcWall", "Tarquen", "IfcWall", ROSE_SET},                           // an entity's name
      {"IfcLabel", "IFC2X3", "IfcWall", ROSE_SET},                           // a defined type's name
      {"SetOfNothing", "Tarquen", "IfcNothing", ROSE_SET},                   // unknown element
      {"SetOfLabels", "Tarquen", "IfcLabel", ROSE_SET},                      // element no entity
      {"ArrayOfWalls", "Tarquen", "IfcWall", ROSE_ARRAY},                    // kind
      {"SetOfWalls", "NoSuchSchema", "IfcWall", ROSE_SET},                   // schema
  };
  int reports = 0;
  RoseErrorReporter::SetHandler([](int level, const std::string&, void* c) { *static_cast<int*>(c) += level == 1; },
                                &reports);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(RoseTypeRegistry::RegisterAggregate(c.name, c.schema, c.element, c.kind, f));
  }
  EXPECT_FALSE(RoseTypeRegistry::RegisterAggregate("SetOfWalls", "Tarquen", "IfcWall", ROSE_SET, {}));  // no factory
  RoseDomain* ifc4Wall = RoseDomain::Find(RoseSchema::Find("IFC4"), "IfcWall");
  ASSERT_NE(ifc4Wall, nullptr);
  EXPECT_FALSE(RoseTypeRegistry::RegisterAggregate("SetOfWalls", "Tarquen", ifc4Wall, ROSE_SET, f));  // other schema
  EXPECT_FALSE(
      RoseTypeRegistry::RegisterAggregate("SetOfWalls", "Tarquen", static_cast<RoseDomain*>(nullptr), ROSE_SET, f));
  RoseErrorReporter::SetHandler(nullptr);
  EXPECT_GE(reports, 10);
  EXPECT_EQ(RoseDomain::Find(d_, "IfcWall")->TypeCode(), ROSE_ENTITY);  // untouched
  EXPECT_EQ(RoseDomain::Find(d_, "SetOfWalls"), nullptr);
}

}  // namespace
