// Operations and members added to generated classes by an extension
// manifest: the most derived override runs, defaults keep their shapes,
// members start initialised and are released with their instance.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

#include "ifc2x3demo/IfcFacetedBrep.h"
#include "ifc2x3demo/IfcPolyline.h"
#include "ifc2x3demo/IfcPropertySet.h"
#include "ifc2x3demo/IfcSlab.h"
#include "ifc2x3demo/IfcWallStandardCase.h"
#include "ifc2x3/IfcRepresentationItem.h"
#include "ifc2x3/IfcWallStandardCase.h"

namespace {

class Extensions : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(std::string(HSA_SCHEMA_DIR) + "/IFC2X3_TC1.exp"))
      GTEST_SKIP() << "EXPRESS schemas not found in " << HSA_SCHEMA_DIR;
    RoseInterface::SetSchemaDir(HSA_SCHEMA_DIR);
    ASSERT_TRUE(ifc2x3demo::InstallFactories());
    d_ = RoseDesign::Create("extensions", "Tarquen", false);
    ASSERT_NE(d_, nullptr);
    DemoTrace().clear();
    DemoIdListsFreed() = 0;
  }
  void TearDown() override {
    if (d_) RoseInterface::Trash(d_);
    RoseInterface::EmptyTrash();
  }
  template <class T>
  T* Make() {
    return rose_cast<T>(RoseObject::Create(RoseDomain::Find(d_, T::Domain()->Name()), d_));
  }
  RoseDesign* d_ = nullptr;
};

}  // namespace

TEST_F(Extensions, TheMostDerivedOverrideRuns) {
  using namespace ifc2x3demo;
  // Reached through pointers of the introducing classes, as the engine does
  // after a cast by domain.
  IfcRoot* pset = Make<IfcPropertySet>();
  IfcRoot* slab = Make<IfcSlab>();
  IfcRoot* wsc = Make<IfcWallStandardCase>();
  ASSERT_TRUE(pset && slab && wsc);

  struct Case {
    const char* what;
    IfcRoot* entity;
    std::vector<std::string> trace;
  } cases[] = {
      {"default body (no override on the way)", pset, {"mapping IfcPropertySet"}},
      {"override of a supertype", slab, {"object", "mapping IfcSlab"}},
      {"override reached by a deeper class", wsc, {"object", "mapping IfcWallStandardCase"}},
  };
  for (const Case& c : cases) {
    DemoListModel list;
    EXPECT_EQ(c.entity->SetFromListModel(&list), 0) << c.what;
    EXPECT_EQ(list.trace, c.trace) << c.what;
  }

  IfcProduct* slabP = rose_cast<IfcProduct>(slab);
  IfcProduct* wscP = rose_cast<IfcProduct>(wsc);
  EXPECT_EQ(slabP->Display(0, 1.0, nullptr), 32768);  // fail shape
  EXPECT_EQ(wscP->Display(0, 1.0, nullptr), 0);       // own override
  slabP->AddBaseQuantities();                         // nothing shape
  EXPECT_TRUE(DemoTrace().empty());
  wscP->AddBaseQuantities();  // inherits the override of IfcWall
  EXPECT_EQ(DemoTrace(), std::vector<std::string>{"wall quantities"});
  EXPECT_FALSE(wsc->IsDuplicateOf(wsc));  // false shape
}

TEST_F(Extensions, DefaultBodyShapes) {
  using namespace ifc2x3demo;
  IfcRepresentationItem* line = Make<IfcPolyline>();
  IfcRepresentationItem* brep = Make<IfcFacetedBrep>();
  ASSERT_TRUE(line && brep);
  DemoBrepList* out = reinterpret_cast<DemoBrepList*>(&out);  // anything but null
  EXPECT_EQ(line->GetBrepList(&out, 1.0, 1.0), 32768);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(line->GetBrepList(nullptr, 1.0, 1.0), 32768);  // null output tolerated
  EXPECT_EQ(line->Round(3), 32768);                        // no override: fail
  EXPECT_EQ(brep->Round(3), 0);                            // zero-shaped override
}

TEST_F(Extensions, PlainFunctionsAreMembersWithoutDispatch) {
  using namespace ifc2x3demo;
  auto* slab = Make<IfcSlab>();
  ASSERT_NE(slab, nullptr);
  EXPECT_FALSE(slab->HasHostIds());  // body in system code
  slab->m_hostIds = DemoIdList_new();
  EXPECT_TRUE(slab->HasHostIds());
  EXPECT_EQ(IfcRoot::FindNamed(d_, "S"), nullptr);  // static, zero shape
}

TEST_F(Extensions, AddedMembersLiveAndDieWithTheirEntity) {
  using namespace ifc2x3demo;
  auto* wall = Make<IfcWallStandardCase>();
  auto* kept = Make<IfcWallStandardCase>();
  ASSERT_TRUE(wall && kept);
  EXPECT_EQ(wall->m_hostIds, nullptr);
  EXPECT_TRUE(wall->m_propertySets.empty());
  EXPECT_TRUE(wall->m_assignedSpace.empty());
  wall->m_hostIds = DemoIdList_new();
  wall->m_propertySets.push_back(Make<IfcPropertySet>());
  wall->m_assignedSpace = L"Room 1";
  kept->m_hostIds = DemoIdList_new();

  // Trashed: kept until the trash is emptied, then released.
  wall->MoveToTrash();
  EXPECT_EQ(DemoIdListsFreed(), 0);
  RoseInterface::EmptyTrash();
  EXPECT_EQ(DemoIdListsFreed(), 1);
  // With its design.
  RoseInterface::Trash(d_);
  d_ = nullptr;
  RoseInterface::EmptyTrash();
  EXPECT_EQ(DemoIdListsFreed(), 2);

  // Detached instances are the caller's.
  auto* loose = IfcSlab::Create(nullptr);
  ASSERT_NE(loose, nullptr);
  loose->m_hostIds = DemoIdList_new();
  delete loose;
  EXPECT_EQ(DemoIdListsFreed(), 3);
}

// However an instance joined its design (made there, moved in, made detached and moved in, read
// with it), its members are released with the design, among instances of classes that free nothing.
TEST_F(Extensions, MembersGoWithTheirDesignHoweverTheInstanceJoinedIt) {
  using namespace ifc2x3demo;
  std::string text;
  {
    RoseDesign* written = RoseDesign::Create("written", "Tarquen", false);
    IfcSlab::Create(written)->Name("S");
    ASSERT_TRUE(written->WriteTo(text));
    RoseInterface::Trash(written);
    RoseInterface::EmptyTrash();
  }
  const char* ways[] = {"made there", "moved in", "made detached, moved in", "read with it"};
  for (const char* way : ways) {
    const std::string w = way;
    RoseDesign* design = w == "read with it" ? RoseDesign::ReadMemory(text.data(), text.size(), "read.ifc")
                                             : RoseDesign::Create("joined", "Tarquen", false);
    ASSERT_NE(design, nullptr) << way;
    RoseDesign* side = RoseDesign::Create("side", "Tarquen", false);
    ASSERT_NE(IfcFacetedBrep::Create(design), nullptr);
    IfcSlab* slab = w == "made there"                ? IfcSlab::Create(design)
                    : w == "moved in"                ? IfcSlab::Create(side)
                    : w == "made detached, moved in" ? IfcSlab::Create(nullptr)
                                                     : rose_cast<IfcSlab>(RoseCursor(design, IfcSlab::Domain()).Next());
    ASSERT_NE(slab, nullptr) << way;
    slab->m_hostIds = DemoIdList_new();
    if (slab->Design() != design) {
      ASSERT_EQ(slab->MoveTo(design), 1u) << way;
    }
    ASSERT_NE(IfcFacetedBrep::Create(design), nullptr);
    RoseInterface::Trash(side);
    RoseInterface::EmptyTrash();
    DemoIdListsFreed() = 0;
    RoseInterface::Trash(design);
    RoseInterface::EmptyTrash();
    EXPECT_EQ(DemoIdListsFreed(), 1) << way;
  }
}

// A class that has no member added on its way up frees nothing when it goes: its factory says so,
// and its instances go with their design without a call to their destructor. A member with or
// without a release function makes the class's destructor run.
TEST_F(Extensions, OnlyClassesWithoutAddedMembersFreeNothing) {
  using namespace ifc2x3demo;
  const struct {
    RoseDomain* type;
    bool nothingToFree;
  } cases[] = {
      {IfcFacetedBrep::Domain(), true},        // operations on the way up only
      {IfcPolyline::Domain(), false},          // a member without a release function
      {IfcPropertySet::Domain(), false},       // IfcRoot's released member
      {IfcWallStandardCase::Domain(), false},  // that and members of IfcObject and IfcElement
  };
  for (const auto& c : cases) EXPECT_EQ(c.type->Factory().nothingToFree, c.nothingToFree) << c.type->Name();
  auto* line = Make<IfcPolyline>();
  ASSERT_NE(line, nullptr);
  line->m_marks.assign(64, 1.0);  // freed by its destructor with the design (the sanitizers' leak check)
  ASSERT_NE(Make<IfcFacetedBrep>(), nullptr);
}

TEST_F(Extensions, ReadInstancesAreOfTheExtendedClasses) {
  using namespace ifc2x3demo;
  auto* wall = IfcWallStandardCase::Create(d_);
  wall->GlobalId("2O2Fr$t4X7Zf8NOew3FLOH");
  wall->Name("W");
  std::string text;
  ASSERT_TRUE(d_->WriteTo(text));
  RoseDesign* back = RoseDesign::ReadMemory(text.data(), text.size(), "back.ifc");
  ASSERT_NE(back, nullptr);
  RoseCursor cur(back, IfcWallStandardCase::Domain());
  auto* read = rose_cast<IfcWallStandardCase>(cur.Next());
  ASSERT_NE(read, nullptr);
  EXPECT_STREQ(read->Name(), "W");
  EXPECT_EQ(read->m_hostIds, nullptr);
  DemoListModel list;
  EXPECT_EQ(static_cast<IfcRoot*>(read)->SetFromListModel(&list), 0);
  EXPECT_EQ(list.trace, (std::vector<std::string>{"object", "mapping IfcWallStandardCase"}));
  RoseInterface::Trash(back);
}

TEST_F(Extensions, CreateOfALibraryWhoseFactoriesWereReplacedLeavesNothing) {
  // Each library registers its factories at its first use: the plain one
  // first, then the demo's over it.
  ASSERT_TRUE(ifc2x3::Init());
  ASSERT_TRUE(ifc2x3demo::InstallFactories());
  int reports = 0;
  RoseErrorReporter::SetHandler([](int level, const std::string&, void* c) { *static_cast<int*>(c) += level == 1; },
                                &reports);
  const uint64_t before = d_->InstanceCount();
  EXPECT_EQ(ifc2x3::IfcWallStandardCase::Create(d_), nullptr);  // the demo's factory is registered
  EXPECT_EQ(d_->InstanceCount(), before);
  EXPECT_EQ(reports, 1);
  RoseErrorReporter::SetHandler(nullptr);
  ASSERT_TRUE(ifc2x3::InstallFactories());
  EXPECT_NE(ifc2x3::IfcWallStandardCase::Create(d_), nullptr);
  ASSERT_TRUE(ifc2x3demo::InstallFactories());
}

// A cast answers by the class each object was made with: objects of one entity type made by two
// libraries' classes, and more classes than a cast keeps, cast in turn and again as a dynamic cast does.
TEST_F(Extensions, CastsFollowTheClassOfEachObject) {
  const char* types[] = {
      "IfcWallStandardCase", "IfcWall",   "IfcSlab", "IfcPolyline", "IfcFacetedBrep",    "IfcDoor",
      "IfcPropertySet",      "IfcWindow", "IfcBeam", "IfcColumn",   "IfcCartesianPoint", "IfcOpeningElement"};
  std::vector<RoseObject*> objects;
  const auto makeAll = [&] {
    for (const char* type : types) objects.push_back(RoseObject::Create(RoseDomain::Find(d_, type), d_));
  };
  makeAll();  // the demonstration's classes
  ASSERT_TRUE(ifc2x3::InstallFactories());
  makeAll();  // the plain library's
  ASSERT_TRUE(ifc2x3demo::InstallFactories());
  for (RoseObject* o : objects) ASSERT_NE(o, nullptr);

  const auto expectFresh = [&]<class T>(std::type_identity<T>, const char* target, size_t at) {
    RoseObject* o = objects[at];
    T* fresh = rose_isa(o, T::Domain()) ? dynamic_cast<T*>(o) : nullptr;
    EXPECT_EQ(rose_cast<T>(o), fresh) << target << " of the " << o->Domain()->Name() << " at " << at;
  };
  for (int round = 0; round < 3; ++round)
    for (size_t i = 0; i < objects.size(); ++i) {
      const size_t at = round % 2 ? objects.size() - 1 - i : i;
      expectFresh(std::type_identity<ifc2x3::IfcWall>(), "ifc2x3::IfcWall", at);
      expectFresh(std::type_identity<ifc2x3demo::IfcWall>(), "ifc2x3demo::IfcWall", at);
      expectFresh(std::type_identity<ifc2x3::IfcRoot>(), "ifc2x3::IfcRoot", at);
      expectFresh(std::type_identity<ifc2x3demo::IfcRoot>(), "ifc2x3demo::IfcRoot", at);
      expectFresh(std::type_identity<ifc2x3demo::IfcProduct>(), "ifc2x3demo::IfcProduct", at);
      expectFresh(std::type_identity<ifc2x3::IfcRepresentationItem>(), "ifc2x3::IfcRepresentationItem", at);
      expectFresh(std::type_identity<ifc2x3demo::IfcPropertySet>(), "ifc2x3demo::IfcPropertySet", at);
    }
  // The same entity type, two classes: each cast as its class allows, whichever came first.
  const size_t plainWall = std::size(types);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(rose_cast<ifc2x3::IfcWall>(objects[0]), nullptr);
    EXPECT_NE(rose_cast<ifc2x3::IfcWall>(objects[plainWall]), nullptr);
    EXPECT_NE(rose_cast<ifc2x3demo::IfcWall>(objects[0]), nullptr);
    EXPECT_EQ(rose_cast<ifc2x3demo::IfcWall>(objects[plainWall]), nullptr);
  }
}
