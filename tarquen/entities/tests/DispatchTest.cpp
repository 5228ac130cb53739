// The added operations reach the most derived override; classes without one
// answer the nearest supertype's, and default bodies keep their shapes.
#include <type_traits>

#include <hsa/framework/forms.h>
#include <hsa/framework/ids.h>

#include "ifc2x3/Ifc2DCompositeCurve.h"
#include "ifc2x3/IfcElectricDistributionPoint.h"
#include "ifc2x3/IfcFacetedBrep.h"
#include "ifc2x3/IfcOpeningElement.h"
#include "ifc2x3/IfcPolyline.h"
#include "ifc2x3/IfcPropertySet.h"
#include "ifc2x3/IfcRelAggregates.h"
#include "ifc2x3/IfcShellBasedSurfaceModel.h"
#include "ifc2x3/IfcSlab.h"
#include "ifc2x3/IfcTrimmedCurve.h"
#include "ifc2x3/IfcWallStandardCase.h"
#include "ifc2x3/SetOfIfcOpeningElement.h"
#include "ifc2x3/SetOfIfcRelAggregates.h"
#include "testing/ModelFixture.h"

using namespace ifc2x3;
using tarquen::testing::ModelFixture;

// Which class's body a call on the subclass reaches, fixed at compile time.
static_assert(std::is_same_v<decltype(&IfcWallStandardCase::AddBaseQuantities), void (IfcWall::*)()>);
// A member pointer's class is the class that declares the function, so IfcSlab has its own
// AddBaseQuantities while the wall standard case above reaches IfcWall's.
static_assert(std::is_same_v<decltype(&IfcSlab::AddBaseQuantities), void (IfcSlab::*)()>);
// IfcElectricDistributionPoint declares no CreateTypeObject of its own, so a call on it runs
// IfcFlowController's body.
static_assert(std::is_same_v<decltype(&IfcElectricDistributionPoint::CreateTypeObject),
                             IfcTypeObject* (IfcFlowController::*)(ListModel*)>);
static_assert(std::is_same_v<decltype(&Ifc2DCompositeCurve::GetBrepList),
                             VNTarquenResult (IfcCompositeCurve::*)(vnbreplist**, double, double)>);
static_assert(
    std::is_same_v<decltype(&IfcSlab::AddOpening),
                   VNTarquenResult (IfcBuildingElement::*)(IfcOpeningElement*, std::vector<IfcRelVoidsElement*>*)>);
// The signature is the same as the slab's AddOpening, but an opening element reaches IfcProduct's
// body, not IfcBuildingElement's.
static_assert(std::is_same_v<decltype(&IfcOpeningElement::AddOpening),
                             VNTarquenResult (IfcProduct::*)(IfcOpeningElement*, std::vector<IfcRelVoidsElement*>*)>);
// Display is declared on IfcWallStandardCase itself, unlike its AddBaseQuantities, which comes
// from IfcWall.
static_assert(std::is_same_v<decltype(&IfcWallStandardCase::Display),
                             VNTarquenResult (IfcWallStandardCase::*)(int, double, const Transform*)>);

namespace {

// Gives each test a fresh design for Make to create entities in, and releases it through the trash
// after the test.
class Dispatch : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    // When the base fixture skipped the test, m_design stays null and TearDown only empties the
    // trash.
    if (IsSkipped()) return;
    m_design = RoseDesign::Create("dispatch", "Tarquen", true);
    ASSERT_NE(m_design, nullptr);
  }
  void TearDown() override {
    // The design goes to the trash before the trash is emptied; emptying runs even without a
    // design, so entities a test trashed itself are released too, all before the base fixture
    // tears down.
    if (m_design) RoseInterface::Trash(m_design);
    RoseInterface::EmptyTrash();
    ModelFixture::TearDown();
  }
  template <class T>
  T* Make() {
    // T must offer a static Create taking the design, so every entity made through Make lives in
    // m_design.
    return T::Create(m_design);
  }
  RoseDesign* m_design = nullptr;
};

}  // namespace

TEST_F(Dispatch, SetFromListModelOnEntitiesThatAreNoObjects) {
  // Reached through the introducing class, as the engine calls it.
  IfcRoot* entities[] = {Make<IfcPropertySet>(), Make<IfcRelAggregates>()};
  // Each call passes no rows and must answer 0; the domain name tells which entity failed.
  for (IfcRoot* entity : entities) EXPECT_EQ(entity->SetFromListModel(nullptr), 0) << entity->Domain()->Name();
  // Objects answer their own override: a wall's, given no rows, answers as its element's.
  IfcRoot* wall = Make<IfcWallStandardCase>();
  EXPECT_EQ(wall->SetFromListModel(nullptr), 0);
}

TEST_F(Dispatch, DefaultShapes) {
  IfcProduct* products[] = {Make<IfcSlab>(), Make<IfcOpeningElement>(), Make<IfcWallStandardCase>()};
  for (IfcProduct* p : products) {
    // All three products answer Display with the same default result, 32768, whatever their class.
    EXPECT_EQ(p->Display(0, 1.0, nullptr), 32768) << p->Domain()->Name();
    EXPECT_FALSE(p->IsExcludedFeature(nullptr));
    vnformrecipelist* recipes = hsaVNFormRecipeList_construct();  // a list held before is freed
    EXPECT_EQ(p->GetFormRecipes(&recipes, 1.0, 1.0), 32768);
    EXPECT_EQ(recipes, nullptr);
  }
  struct Case {
    IfcRepresentationItem* item;
    VNTarquenResult round;
  } items[] = {
      {Make<IfcFacetedBrep>(), 0},
      {Make<IfcPolyline>(), 0},
      {Make<IfcShellBasedSurfaceModel>(), 0},
      {Make<IfcTrimmedCurve>(), 32768},
      {Make<Ifc2DCompositeCurve>(), 32768},
  };
  // The faceted brep, polyline and shell-based surface model answer 0 to Round, while the trimmed
  // and 2D composite curves keep the default 32768.
  for (const Case& c : items) EXPECT_EQ(c.item->Round(6), c.round) << c.item->Domain()->Name();

  IfcHashKey key;
  // A nonzero word lets the test see that GetHashKey clears the key to 0; a null key gets 32768
  // instead.
  key.word[0] = 7;
  IfcRoot* root = Make<IfcSlab>();
  EXPECT_EQ(root->GetHashKey(&key), 0);
  EXPECT_EQ(key.word[0], 0u);
  EXPECT_EQ(root->GetHashKey(nullptr), 32768);
  EXPECT_FALSE(root->IsDuplicateOf(root));
  EXPECT_EQ(rose_cast<IfcObject>(root)->GetElevation(), 0.0);
  EXPECT_EQ(rose_cast<IfcObject>(root)->CreateTypeObject(nullptr), nullptr);
}

TEST_F(Dispatch, AnOpeningIsInItsSetOnce) {
  auto* opening = Make<IfcOpeningElement>();
  // The set belongs to no design, so it is released with delete rather than through the trash.
  SetOfIfcOpeningElement* set = SetOfIfcOpeningElement::Create(nullptr);
  ASSERT_NE(set, nullptr);
  set->add(opening);
  set->add(opening);
  EXPECT_EQ(set->size(), 1u);
  EXPECT_STREQ(SetOfIfcOpeningElement::Domain()->Name(), "SetOfIfcOpeningElement");
  EXPECT_STREQ(SetOfIfcRelAggregates::Domain()->Name(), "SetOfIfcRelAggregates");
  delete set;
}

TEST_F(Dispatch, OwnedMembersLiveWithTheirEntity) {
  auto* slab = Make<IfcSlab>();
  slab->SetRequestedType(L"IfcSlabType", L"ROOF");
  slab->SetRequestedType(L"", L"FLOOR");  // nothing for an empty type class
  ASSERT_NE(slab->m_requestedType, nullptr);
  EXPECT_STREQ(slab->m_requestedType->predefinedType, L"ROOF");
  vnidlist* ids = nullptr;
  hsaVNIdList_construct(&ids, 5);
  // The caller frees its own list right after the call, and the test only checks that the slab's
  // member is set.
  slab->SetHostIdList(ids, false);
  hsaVNIdList_free(&ids);
  EXPECT_NE(slab->m_hostIds, nullptr);
  slab->MoveToTrash();
  RoseInterface::EmptyTrash();  // releases both members
}
