// Relationships found after the element walk: doors and windows in the
// openings whose cut holds their box, walls connected where their
// footprints touch, and space boundaries where the view allows them.
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <hsa/core/owned.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/topology.h>
#include <hsa/testhost.h>
#include <stepkit/instances.h>

#include "engine/Model.h"
#include "engine/ViewDefinitionOptions.h"
#include "ifc2x3/IfcBuildingStorey.h"
#include "ifc2x3/IfcColumn.h"
#include "ifc2x3/IfcDoor.h"
#include "ifc2x3/IfcLocalPlacement.h"
#include "ifc2x3/IfcOpeningElement.h"
#include "ifc2x3/IfcRelConnectsPathElements.h"
#include "ifc2x3/IfcRelAggregates.h"
#include "ifc2x3/IfcRelFillsElement.h"
#include "ifc2x3/IfcRelSpaceBoundary.h"
#include "ifc2x3/IfcSpace.h"
#include "ifc2x3/IfcWall.h"
#include "ifc2x3/IfcWindow.h"
#include "testing/BoxedProducts.h"
#include "testing/OpenModelFixture.h"

using namespace ifc2x3;
using tarquen::testing::BoxedProduct;
using tarquen::testing::OpenModelFixture;
using tarquen::testing::Scratch;

VNTarquenResult InferStorey_run(VNTarquenModel* model, IfcBuildingStorey* storey, VNTarquenProgressFunc progress);
vnbreplist* InferStorey_placed(VNTarquenModel* model, IfcProduct* product);
std::optional<DPoint3d> InferStorey_imprint(vnbody2dlist* plan, vnbreplist* placed, bool wantPoint);

namespace {

void Quiet(double, int, int, int) {}

class RelationshipInference : public OpenModelFixture {
 protected:
  // A wall 5 m long with an opening 0.9 x 2.1 m through it at x 1 m.
  IfcOpeningElement* OpeningInWall(const char* objectType) {
    auto* wall = BoxedProduct<IfcWall>(m_model, {{0, 0, 0}, {50000, 2000, 30000}});
    auto* opening = BoxedProduct<IfcOpeningElement>(m_model, {{10000, 0, 0}, {19000, 2000, 21000}});
    if (objectType) opening->ObjectType(objectType);
    EXPECT_EQ(wall->AddOpening(opening, nullptr), 0);
    return opening;
  }
  // A storey holding the elements and the spaces.
  IfcBuildingStorey* Storey(const std::vector<IfcProduct*>& elements, const std::vector<IfcSpace*>& spaces) {
    auto* storey = IfcBuildingStorey::Create(Design());
    storey->InitGlobalIdAndOwner();
    for (IfcProduct* element : elements) storey->AddContainedElement(element, nullptr);
    auto* parts = IfcRelAggregates::Create(Design());
    parts->InitGlobalIdAndOwner();
    parts->RelatingObject(storey);
    for (IfcSpace* space : spaces) parts->init_RelatedObjects().add(space);
    return storey;
  }
};

// A door whose box lies in an opening's range solid fills it and is placed relative to it;
// a recess is never filled.
TEST_F(RelationshipInference, DoorsFillTheOpeningHoldingThem) {
  for (const char* objectType : {"Opening", "Recess"}) {
    SCOPED_TRACE(objectType);
    TearDown();
    SetUp();
    VNTarquenModel_setUseWCS(m_model, 0);
    IfcOpeningElement* opening = OpeningInWall(objectType);
    auto* door = BoxedProduct<IfcDoor>(m_model, {{10000, 500, 0}, {19000, 1500, 21000}});
    ASSERT_EQ(VNTarquenModel_inferRelationShips(m_model, Quiet), 0);
    std::vector<IfcRelFillsElement*> fills;
    for (auto* relation : RoseInstancesOf<IfcRelFillsElement>(Design()))
      if (relation->RelatedBuildingElement() == door) fills.push_back(relation);
    if (std::string(objectType) == "Recess") {
      EXPECT_TRUE(fills.empty());
      continue;
    }
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0]->RelatingOpeningElement(), opening);
    auto* placement = rose_cast<IfcLocalPlacement>(door->ObjectPlacement());
    ASSERT_NE(placement, nullptr);
    EXPECT_EQ(placement->PlacementRelTo(), opening->ObjectPlacement());
    Transform world;
    ASSERT_EQ(door->GetPlacementTransform(&world, m_model->uorScale), 0);
    EXPECT_TRUE(world.IsIdentity(1e-9)) << "the door stays where it was";
  }
}

// The opening a door or window fills is the one whose cut holds it, not one whose range box holds its
// box: a gable through a wall (a triangle of the wall's face swept across it) and beside its slope,
// within its range, a window in an opening of its own, the window's box reaching past its opening's
// sides (as the box of a window turned in plan does). The window fills its own opening and the door
// the gable, either gable: swept, or a faceted brep as some writers draw it.
TEST_F(RelationshipInference, FillersFillTheOpeningWhoseCutHoldsThem) {
  for (bool brep : {false, true}) {
    SCOPED_TRACE(brep ? "a faceted gable" : "a swept gable");
    TearDown();
    SetUp();
    VNTarquenModel_setUseWCS(m_model, 0);
    auto* wall = BoxedProduct<IfcWall>(m_model, {{0, 0, 0}, {60000, 2000, 30000}});
    auto* gable = IfcOpeningElement::Create(Design());
    gable->InitGlobalIdAndOwner();
    ASSERT_EQ(VNTarquenModel::SetIdentityPlacement(m_model, gable, nullptr), 0);
    const DPoint3d face[] = {{10000, 0, 0}, {50000, 0, 0}, {30000, 0, 28000}};
    const DVec3d across{0, 1, 0};
    vnpolylist* polygons = nullptr;
    hsa::Owned<hsaVNBrepList_free> profile;
    ASSERT_EQ(hsaVNPolyList_construct(&polygons, face, 3), 0);
    if (brep) {
      vnpolylist* faces = nullptr;
      ASSERT_EQ(hsaVNPolyList_constructLinearExtrusion(polygons, &across, 2000, &faces), 0);
      hsaVNPolyList_free(&polygons);
      ASSERT_EQ(hsaVNBrepList_constructFromPolyList(profile.Out(), &faces), 0);
      CurrentModelScope scope(m_model, nullptr);
      ASSERT_EQ(gable->AddBreps(profile, {.tolerance = 1.0}), 0);
    } else {
      ASSERT_EQ(hsaVNBrepList_constructFromPolyList(profile.Out(), &polygons), 0);
      SweepDescriptor sweep;
      sweep.InitLinear(&across, 2000);
      auto* shape = IfcProductDefinitionShape::Create(Design());
      shape->init_Representations();
      gable->Representation(shape);
      ASSERT_EQ(shape->SetBodyFromSweep(profile.get(), &sweep, nullptr, nullptr), 0);
    }
    gable->ObjectType("Opening");
    ASSERT_EQ(wall->AddOpening(gable, nullptr), 0);
    auto* own = BoxedProduct<IfcOpeningElement>(m_model, {{43000, 0, 18000}, {49000, 2000, 26000}});
    own->ObjectType("Opening");
    ASSERT_EQ(wall->AddOpening(own, nullptr), 0);
    auto* door = BoxedProduct<IfcDoor>(m_model, {{25000, 500, 0}, {35000, 1500, 10000}});
    auto* window = BoxedProduct<IfcWindow>(m_model, {{42500, 500, 18000}, {49500, 1500, 26000}});
    ASSERT_EQ(VNTarquenModel_inferRelationShips(m_model, Quiet), 0);
    std::map<IfcElement*, IfcOpeningElement*> filled;
    for (auto* relation : RoseInstancesOf<IfcRelFillsElement>(Design()))
      filled[relation->RelatedBuildingElement()] = relation->RelatingOpeningElement();
    EXPECT_EQ(filled, (std::map<IfcElement*, IfcOpeningElement*>{{door, gable}, {window, own}}));
  }
}

// The progress of the whole pass: the openings collected (56), windows (57) and doors (58) with
// their percent, the footprint work (53) of the elements in no storey, then of each storey after
// its start (59).
TEST_F(RelationshipInference, ProgressStepsInOrder) {
  static std::vector<std::array<double, 4>> calls;
  calls.clear();
  OpeningInWall("Opening");
  BoxedProduct<IfcDoor>(m_model, {{10000, 500, 0}, {19000, 1500, 21000}});
  BoxedProduct<IfcWindow>(m_model, {{60000, 0, 0}, {61000, 2000, 10000}});
  Storey({}, {});
  ASSERT_EQ(VNTarquenModel_inferRelationShips(m_model,
                                              [](double percent, int step, int index, int count) {
                                                calls.push_back({double(step), percent, double(index), double(count)});
                                              }),
            0);
  const std::vector<std::array<double, 4>> expected{{56, 100, 0, 0}, {57, 100, 0, 0}, {58, 100, 0, 0}, {53, 0, 0, 0},
                                                    {53, 100, 0, 0}, {59, 0, 1, 1},   {53, 0, 0, 0},   {53, 100, 0, 0}};
  EXPECT_EQ(calls, expected);
}

// No body is kept while relationships are inferred; the budget is given back afterwards.
TEST_F(RelationshipInference, BodiesAreNotKeptWhileInferring) {
  static std::vector<size_t> budgets;
  budgets.clear();
  OpeningInWall("Opening");
  Storey({}, {});
  const size_t before = hsa::geom::SetBodyCacheBudget(size_t{12345});
  ASSERT_EQ(VNTarquenModel_inferRelationShips(
                m_model, [](double, int, int, int) { budgets.push_back(hsa::geom::SetBodyCacheBudget(0)); }),
            0);
  EXPECT_EQ(hsa::geom::SetBodyCacheBudget(before), size_t{12345});
  ASSERT_FALSE(budgets.empty());
  EXPECT_EQ(std::set<size_t>(budgets.begin(), budgets.end()), std::set<size_t>{0});
}

// Two walls whose footprints touch are connected once, however often the storey is inferred; a
// column touching a wall is connected to nothing.
TEST_F(RelationshipInference, TouchingWallsAreConnectedOnceAndColumnsNever) {
  auto* wall = BoxedProduct<IfcWall>(m_model, {{0, 0, 0}, {50000, 2000, 30000}});
  auto* other = BoxedProduct<IfcWall>(m_model, {{50000, 0, 0}, {52000, 40000, 30000}});
  auto* column = BoxedProduct<IfcColumn>(m_model, {{-4000, 0, 0}, {0, 4000, 30000}});
  IfcBuildingStorey* storey = Storey({wall, other, column}, {});
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_EQ(InferStorey_run(m_model, storey, Quiet), 0);
    const auto connections = RoseInstancesOf<IfcRelConnectsPathElements>(Design());
    ASSERT_EQ(connections.size(), 1u);
    const std::set<RoseObject*> pair{connections[0]->RelatingElement(), connections[0]->RelatedElement()};
    EXPECT_EQ(pair, (std::set<RoseObject*>{wall, other}));
  }
}

// Storeys are announced one by one (step 59) after the pass for elements in no storey; a design
// without storeys announces none.
TEST_F(RelationshipInference, EachStoreyIsAnnounced) {
  static std::vector<std::pair<int, int>> announced;
  const auto record = [](double, int step, int index, int count) {
    if (step == 59) announced.emplace_back(index, count);
  };
  for (int storeys : {0, 2}) {
    SCOPED_TRACE(storeys);
    TearDown();
    SetUp();
    announced.clear();
    for (int k = 0; k < storeys; ++k) Storey({}, {});
    ASSERT_EQ(VNTarquenModel_inferRelationShips(m_model, record), 0);
    std::vector<std::pair<int, int>> expected;
    for (int k = 1; k <= storeys; ++k) expected.emplace_back(k, storeys);
    EXPECT_EQ(announced, expected);
  }
}

// A space beside two walls is bounded by each unless the view leaves space boundaries out; the
// walls are connected in both views.
TEST_F(RelationshipInference, BoundariesOnlyWhereTheViewAllowsThem) {
  Scratch filter("no-boundaries");
  filter.Write("IFC_NoBoundaries.set",
               "VERSION 2.2\nFILE_DESCRIPTION \"ViewDefinition [None]\"\nEXCLUDE_DOMAIN\n  IfcRelSpaceBoundary\n");
  for (bool allowed : {true, false}) {
    SCOPED_TRACE(allowed ? "allowed" : "excluded");
    TearDown();
    SetUp();
    if (!allowed) {
      hsa::Session::Get().DefineCfg(L"IFCDIR_SETTING", filter.W() + L"/");
      hsa::Session::Get().DefineCfg(L"IFC_EXP_FILTER", L"IFC_NoBoundaries.set");
      delete m_model->viewDefinition;
      m_model->viewDefinition = new ViewDefinitionOptions(m_model);
      m_model->viewDefinition->Load();
      ASSERT_FALSE(m_model->viewDefinition->IsEntityTypeAllowed(IfcRelSpaceBoundary::Domain()));
    }
    auto* wall = BoxedProduct<IfcWall>(m_model, {{0, 0, 0}, {50000, 2000, 30000}});
    auto* other = BoxedProduct<IfcWall>(m_model, {{50000, 0, 0}, {52000, 40000, 30000}});
    auto* space = BoxedProduct<IfcSpace>(m_model, {{0, 2000, 0}, {50000, 40000, 28000}});
    IfcBuildingStorey* storey = Storey({wall, other}, {space});
    ASSERT_EQ(InferStorey_run(m_model, storey, Quiet), 0);
    EXPECT_EQ(RoseInstancesOf<IfcRelConnectsPathElements>(Design()).size(), 1u) << "walls are connected either way";
    const auto boundaries = RoseInstancesOf<IfcRelSpaceBoundary>(Design());
    if (!allowed) {
      EXPECT_TRUE(boundaries.empty());
      continue;
    }
    ASSERT_EQ(boundaries.size(), 2u) << "one per wall";
    for (IfcRelSpaceBoundary* boundary : boundaries) {
      EXPECT_EQ(boundary->RelatingSpace(), space);
      EXPECT_TRUE(boundary->isset_ConnectionGeometry());
    }
  }
}

// The storey step makes no plan where no two footprints can share boundary (far apart, or stacked
// alike), and finds what the plan finds wherever they can: a wall (product 0, 5 m x 0.2 m, 3 m
// high) and the products of each case, the walls connected (by product number) and the count of
// space boundaries being those of the plan made in full.
TEST_F(RelationshipInference, ConnectionsAndBoundariesWhereFootprintsCanMeet) {
  enum Kind { kWall, kColumn, kSpace };
  struct Placed {
    Kind kind;
    DRange3d box;
  };
  using Pairs = std::set<std::set<size_t>>;
  const auto along = [](double x0, double x1, double z0 = 0) { return DRange3d{{x0, 0, z0}, {x1, 2000, z0 + 30000}}; };
  const struct {
    const char* what;
    std::vector<Placed> others;
    Pairs connected;
    size_t boundaries;
  } cases[] = {
      {"end to end", {{kWall, along(50000, 100000)}}, {{0, 1}}, 0},
      {"a gap within the snapping grid", {{kWall, along(50000.04, 100000)}}, {{0, 1}}, 0},
      {"a gap beyond the topology tolerance", {{kWall, along(50000.5, 100000)}}, {}, 0},
      {"a gap just beyond the reach", {{kWall, along(50004.3, 100000)}}, {}, 0},
      {"far along", {{kWall, along(300000, 350000)}}, {}, 0},
      {"stacked alike", {{kWall, along(0, 50000, 30000)}}, {}, 0},
      {"stacked alike, a third meeting the upper end to end",
       {{kWall, along(0, 50000, 30000)}, {kWall, along(50000, 100000, 30000)}},
       {{1, 2}},
       0},
      {"a column end to end", {{kColumn, along(50000, 52000)}}, {}, 0},
      {"a space on the wall's outline", {{kSpace, along(0, 50000)}}, {}, 0},
      {"a space beside", {{kSpace, {{0, 2000, 0}, {50000, 40000, 28000}}}}, {}, 1},
      {"a space far beside", {{kSpace, {{0, 200000, 0}, {50000, 240000, 28000}}}}, {}, 0},
      // A column standing free in the room is within its volume and bounds nothing of it; one
      // against the wall is part of the room's outline.
      {"a column free in the space beside",
       {{kSpace, {{0, 2000, 0}, {50000, 40000, 28000}}}, {kColumn, {{20000, 20000, 0}, {23000, 23000, 30000}}}},
       {},
       1},
      {"a column against the wall in the space beside",
       {{kSpace, {{0, 2000, 0}, {50000, 40000, 28000}}}, {kColumn, {{20000, 2000, 0}, {23000, 5000, 30000}}}},
       {},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    std::vector<IfcProduct*> products{BoxedProduct<IfcWall>(m_model, along(0, 50000))}, elements{products[0]};
    std::vector<IfcSpace*> spaces;
    for (const Placed& other : c.others) {
      if (other.kind == kWall) products.push_back(BoxedProduct<IfcWall>(m_model, other.box));
      if (other.kind == kColumn) products.push_back(BoxedProduct<IfcColumn>(m_model, other.box));
      if (other.kind == kSpace) products.push_back(BoxedProduct<IfcSpace>(m_model, other.box));
      if (other.kind == kSpace)
        spaces.push_back(rose_cast<IfcSpace>(products.back()));
      else
        elements.push_back(products.back());
    }
    ASSERT_EQ(InferStorey_run(m_model, Storey(elements, spaces), Quiet), 0);
    const auto number = [&](RoseObject* product) {
      return size_t(std::find(products.begin(), products.end(), product) - products.begin());
    };
    Pairs connected;
    for (IfcRelConnectsPathElements* connection : RoseInstancesOf<IfcRelConnectsPathElements>(Design()))
      connected.insert({number(connection->RelatingElement()), number(connection->RelatedElement())});
    EXPECT_EQ(connected, c.connected);
    EXPECT_EQ(RoseInstancesOf<IfcRelSpaceBoundary>(Design()).size(), c.boundaries);
  }
}

// The point kept from a product's imprint is the one its placed sheets, made afresh after the whole
// plan is imprinted, give: the first sheet that has a point inside; none without a body.
TEST_F(RelationshipInference, PointKeptFromTheImprintIsThatOfFreshSheets) {
  auto fresh = [&](IfcProduct* product) -> std::optional<DPoint3d> {
    hsa::Owned<hsaVNBrepList_free> placed;
    if (product->GetPlacedBrepList(placed.Out(), m_model->uorScale, m_model->angleScale, true, nullptr) != 0 ||
        !placed.get())
      return std::nullopt;
    for (int k = 0; k < hsaVNBrepList_getCount(placed.get()); ++k) {
      DPoint3d inside{};
      if (hsaVNBrep_sheetGetPointInBrep(hsaVNBrepList_getBrep(placed.get(), k), &inside) == HSA_SUCCESS) return inside;
    }
    return std::nullopt;
  };
  Transform turned;
  turned.InitFromOriginAndVectors({70000, -3000, 500}, {0.6, 0.8, 0}, {-0.8, 0.6, 0}, {0, 0, 1});
  auto* moved = BoxedProduct<IfcWall>(m_model, {{0, 0, 0}, {40000, 2500, 30000}});
  ASSERT_EQ(VNTarquenModel::SetObjectPlacement(m_model, moved, &turned, nullptr), 0);
  const std::vector<std::pair<const char*, IfcProduct*>> products{
      {"wall", BoxedProduct<IfcWall>(m_model, {{0, 0, 0}, {50000, 2000, 30000}})},
      {"moved and turned wall", moved},
      {"column", BoxedProduct<IfcColumn>(m_model, {{-4000, 0, 0}, {0, 4000, 30000}})},
      {"space", BoxedProduct<IfcSpace>(m_model, {{0, 2000, 0}, {50000, 40000, 28000}})},
      {"wall without a body", IfcWall::Create(Design())},
  };
  vnbody2dlist* plan = nullptr;
  ASSERT_EQ(hsaVNBody2dList_construct(&plan), HSA_SUCCESS);
  std::vector<std::optional<DPoint3d>> kept;
  for (const auto& [what, product] : products) {
    hsa::Owned<hsaVNBrepList_free> placed(InferStorey_placed(m_model, product));
    kept.push_back(InferStorey_imprint(plan, placed, true));
  }
  for (size_t i = 0; i < products.size(); ++i) {
    SCOPED_TRACE(products[i].first);
    const std::optional<DPoint3d> expected = fresh(products[i].second);
    ASSERT_EQ(kept[i].has_value(), expected.has_value());
    EXPECT_EQ(kept[i].has_value(), i + 1 < products.size()) << "only the product without a body has none";
    if (expected) {
      EXPECT_EQ(kept[i]->x, expected->x);
      EXPECT_EQ(kept[i]->y, expected->y);
      EXPECT_EQ(kept[i]->z, expected->z);
    }
    hsa::Owned<hsaVNBrepList_free> placed(InferStorey_placed(m_model, products[i].second));
    EXPECT_FALSE(InferStorey_imprint(nullptr, placed, false)) << "no point unless asked";
  }
  hsaVNBody2dList_free(&plan);
}

}  // namespace
