// The placement context: shared points and directions within their
// tolerances, shared axis and local placements, relative placements, the
// orthonormal transform, and which placements may be dropped.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include <hsa/core/cvx.h>

#include "engine/CurrentModel.h"
#include "engine/Model.h"
#include "engine/PlacementContext.h"
#include "engine/PointCache.h"
#include "ifc2x3/IfcAxis2Placement.h"
#include "ifc2x3/IfcAxis2Placement3D.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcDirection.h"
#include "ifc2x3/IfcLocalPlacement.h"
#include "ifc2x3/IfcProduct.h"
#include "testing/OpenModelFixture.h"
#include "testing/Translation.h"

using tarquen::testing::OpenModelFixture;
using tarquen::testing::Translation;

namespace {

class Placements : public OpenModelFixture {
 protected:
  PlacementContext* Context() { return m_model->placementContext; }
  ifc2x3::IfcCartesianPoint* Point(double x, double y, double z, int dimension = 3) {
    const double xyz[3] = {x, y, z};
    return Context()->GetCartesianPoint(xyz, dimension);
  }
  ifc2x3::IfcDirection* Direction(double x, double y, double z, int dimension = 3) {
    const double xyz[3] = {x, y, z};
    return Context()->GetDirection(xyz, dimension);
  }
  ifc2x3::IfcProduct* Wall() { return VNTarquenModel::CreateProduct(m_model, L"IfcWall", L"", L"", false); }
  static std::vector<double> Numbers(const stepkit::typed::ValueAggregate<double>& list) {
    std::vector<double> out;
    for (size_t i = 0; i < list.size(); ++i) out.push_back(list[i]);
    return out;
  }
  static ifc2x3::IfcAxis2Placement3D* Axes(ifc2x3::IfcLocalPlacement* placement) {
    return placement->RelativePlacement()._IfcAxis2Placement3D();
  }
};

}  // namespace

TEST_F(Placements, PointsAndDirectionsAreSharedWithinTheirTolerances) {
  struct Case {
    const char* what;
    std::array<double, 3> first, second;
    int firstDimension, secondDimension;
    bool direction, same;
  } cases[] = {
      {"0.0001 apart", {0, 0, 0}, {0.0001, 0, 0}, 3, 3, false, true},
      {"0.00011 apart", {5, 0, 0}, {5.00011, 0, 0}, 3, 3, false, false},
      {"equal x and y, 2D and 3D", {1, 2, 0}, {1, 2, 0}, 2, 3, false, false},
      {"2D points apart in the ignored third value", {7, 8, 0}, {7, 8, 1}, 2, 2, false, false},
      {"dimension 0 counts as 1", {3, 0, 0}, {3, 0, 0}, 0, 1, false, true},
      {"all three values count in every dimension", {3, 0, 0}, {3, 0, 9}, 1, 1, false, false},
      {"(0, 0, 1) twice", {0, 0, 1}, {0, 0, 1}, 3, 3, true, true},
      {"(0, 0, 2) is not normalised", {0, 0, 1}, {0, 0, 2}, 3, 3, true, false},
      {"1e-7 apart", {1, 0, 0}, {1, 1e-7, 0}, 3, 3, true, true},
      {"2e-7 apart", {1, 0, 0}, {1, 2e-7, 0}, 3, 3, true, false},
  };
  for (const Case& c : cases) {
    Context()->Clear();
    const auto& a = c.first;
    const auto& b = c.second;
    RoseObject* first = c.direction ? static_cast<RoseObject*>(Direction(a[0], a[1], a[2], c.firstDimension))
                                    : Point(a[0], a[1], a[2], c.firstDimension);
    RoseObject* second = c.direction ? static_cast<RoseObject*>(Direction(b[0], b[1], b[2], c.secondDimension))
                                     : Point(b[0], b[1], b[2], c.secondDimension);
    ASSERT_NE(first, nullptr) << c.what;
    EXPECT_EQ(first == second, c.same) << c.what;
  }
}

TEST_F(Placements, CoordinatesAreWrittenInFileUnitsAndRatiosAsGiven) {
  EXPECT_EQ(Numbers(Point(10000, 0, 0)->Coordinates()), (std::vector<double>{1.0, 0.0, 0.0}));
  EXPECT_EQ(Numbers(Point(25000, -5000, 0, 2)->Coordinates()), (std::vector<double>{2.5, -0.5}));
  EXPECT_EQ(Numbers(Direction(0, 0, 2)->DirectionRatios()), (std::vector<double>{0, 0, 2}));
}

// With a comparator that calls keys within the tolerance equal, a lookup can
// miss a key it should find, depending on where the tree put it: a key that
// is equal to the sought one in x but far off in y sends the search away.
TEST_F(Placements, InsertionOrderDoesNotChangeWhatIsFound) {
  const std::array<double, 3> keys[] = {{0, 5, 0}, {0.00015, 0, 0}, {-0.00015, 10, 0}, {0.00007, -3, 2}};
  const std::array<double, 3> probes[] = {{0.00008, 5, 0}, {0.0002, 0.00005, 0}, {-0.0001, 10, 0}, {0, -3, 2}};
  std::vector<int> order = {0, 1, 2, 3};
  do {
    PointCache cache(0.0001);
    std::array<RoseObject*, 4> instances{};
    for (int i : order) {
      instances[i] = reinterpret_cast<RoseObject*>(static_cast<uintptr_t>(16 * (i + 1)));
      ASSERT_EQ(cache.Find(keys[i].data()), nullptr);
      cache.Insert(keys[i].data(), instances[i]);
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(cache.Find(probes[i].data()), instances[i]) << "probe " << i;
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(Placements, TheNearestOfSeveralMatchesIsFound) {
  PointCache cache(0.0001);
  auto* a = reinterpret_cast<RoseObject*>(uintptr_t{16});
  auto* b = reinterpret_cast<RoseObject*>(uintptr_t{32});
  const double ka[3] = {0, 0, 0}, kb[3] = {0.00015, 0, 0};
  cache.Insert(ka, a);
  cache.Insert(kb, b);
  const double nearA[3] = {0.00007, 0, 0}, nearB[3] = {0.00008, 0, 0}, farOff[3] = {0.0003, 0, 0};
  EXPECT_EQ(cache.Find(nearA), a);
  EXPECT_EQ(cache.Find(nearB), b);
  EXPECT_EQ(cache.Find(farOff), nullptr);
  const double huge[3] = {1e300, -1e300, 0}, notANumber[3] = {std::nan(""), 0, 0};
  cache.Insert(huge, a);
  EXPECT_EQ(cache.Find(huge), a);
  cache.Insert(notANumber, b);
  EXPECT_EQ(cache.Find(notANumber), nullptr);  // matches nothing, not even itself
}

// A key asked again bit for bit keeps its exact match while keys are entered, the same key too
// (the first entered wins a tie); a match within the tolerance is looked for again, and a
// cleared cache forgets every answer.
TEST_F(Placements, AnExactMatchStaysTheAnswerUntilTheCacheIsCleared) {
  PointCache cache(0.0001);
  auto object = [](int i) { return reinterpret_cast<RoseObject*>(static_cast<uintptr_t>(16 * i)); };
  const double key[3] = {1000, -2.5, 0}, near[3] = {1000.00005, -2.5, 0};
  cache.Insert(near, object(1));
  EXPECT_EQ(cache.Find(key), object(1));
  cache.Insert(key, object(2));
  EXPECT_EQ(cache.Find(key), object(2));
  cache.Insert(key, object(3));
  EXPECT_EQ(cache.Find(key), object(2));
  EXPECT_EQ(cache.Find(near), object(1));
  cache.Clear();
  EXPECT_EQ(cache.Find(key), nullptr);
  cache.Insert(key, object(4));
  EXPECT_EQ(cache.Find(key), object(4));
}

namespace {

// Keys on multiples of half a tolerance around a centre, spread over `halfSteps` half tolerances,
// entered into a cache with the objects 16, 32, ...; Nearest looks through every key (nearest
// by the largest coordinate difference, the first entered on a tie).
struct KeysInCache {
  KeysInCache(PointCache& cache, double tolerance, double centre, int halfSteps, int count, uint64_t seed)
      : tolerance(tolerance) {
    uint64_t state = seed;
    auto next = [&state] {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    for (int i = 0; i < count; ++i) {
      std::array<double, 3> k{};
      for (double& v : k) v = centre + std::floor(next() * halfSteps - halfSteps / 2.0) * (tolerance / 2);
      keys.push_back(k);
      cache.Insert(k.data(), Object(i));
    }
  }
  static RoseObject* Object(int i) { return reinterpret_cast<RoseObject*>(static_cast<uintptr_t>(16 * (i + 1))); }
  RoseObject* Nearest(const double p[3]) const {
    int best = -1;
    double bestDistance = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
      double d = 0;
      bool within = true;
      for (int c = 0; c < 3; ++c) {
        const double e = std::fabs(keys[i][c] - p[c]);
        within = within && e <= tolerance;
        d = std::max(d, e);
      }
      if (within && (best < 0 || d < bestDistance)) best = static_cast<int>(i), bestDistance = d;
    }
    return best < 0 ? nullptr : Object(best);
  }
  double tolerance;
  std::vector<std::array<double, 3>> keys;
};

}  // namespace

// Keys packed a tolerance or so apart, probed on and around every key and on
// the grid steps of the tolerance, where cell sides fall: the cache answers
// what a look through every key answers (nearest, the first entered on a tie).
TEST_F(Placements, FindAgreesWithALookThroughEveryKey) {
  const double tolerance = 0.0001;
  PointCache cache(tolerance);
  // Coordinates on multiples of half a tolerance, so distances equal to it occur.
  const KeysInCache keys(cache, tolerance, 1000.0, 40, 400, 12345);
  auto expected = [&](const double p[3]) { return keys.Nearest(p); };
  int checked = 0;
  for (const auto& k : keys.keys)
    for (double dx : {-tolerance, -tolerance / 3, 0.0, tolerance * 0.999, tolerance * 1.001}) {
      const double p[3] = {k[0] + dx, k[1] - dx / 2, k[2]};
      ASSERT_EQ(cache.Find(p), expected(p)) << "near key " << checked;
      ++checked;
    }
  for (int i = -40; i <= 40; ++i) {
    const double p[3] = {1000.0 + i * tolerance, 1000.0 - i * tolerance / 4, 1000.0 + (i % 7) * tolerance / 2};
    ASSERT_EQ(cache.Find(p), expected(p)) << "grid step " << i;
  }
}

// Keys spread over several cells around zero, round and odd numbers, probed on and around every
// key and on a sweep of quarter tolerances over three cells, wherever the cells' sides fall: the
// cache answers what a look through every key answers.
TEST_F(Placements, FindAgreesWithALookThroughEveryKeyWhereverTheCellsLie) {
  for (const double tolerance : {0.0001, 1e-7})
    for (const double centre : {0.0, 1.0, 1000.0, -3.7}) {
      SCOPED_TRACE(testing::Message() << tolerance << " around " << centre);
      PointCache cache(tolerance);
      const KeysInCache keys(cache, tolerance, centre, 160, 300, 777);
      auto expected = [&](const double p[3]) { return keys.Nearest(p); };
      for (size_t i = 0; i < keys.keys.size(); ++i)
        for (double dx : {-tolerance, -tolerance / 3, 0.0, tolerance * 0.999, tolerance * 1.001}) {
          const double p[3] = {keys.keys[i][0] + dx, keys.keys[i][1] - dx / 2, keys.keys[i][2]};
          ASSERT_EQ(cache.Find(p), expected(p)) << "near key " << i;
        }
      for (int i = -384; i <= 384; ++i) {
        const double p[3] = {centre + i * tolerance / 4, centre - i * tolerance / 8, centre + (i % 9) * tolerance / 2};
        ASSERT_EQ(cache.Find(p), expected(p)) << "sweep step " << i;
      }
    }
}

// A local placement places one product only; what it is made of is shared.
TEST_F(Placements, BitIdenticalTransformsShareOneAxisPlacement) {
  const Transform t = Translation(10000, 20000, 0);
  ifc2x3::IfcLocalPlacement* first = Context()->GetLocalPlacement(&t, nullptr, false);
  ASSERT_NE(first, nullptr);
  ifc2x3::IfcLocalPlacement* second = Context()->GetLocalPlacement(&t, Wall(), false);  // world mode ignores it
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(Axes(second), Axes(first));
  EXPECT_FALSE(first->isset_PlacementRelTo());
  EXPECT_FALSE(second->isset_PlacementRelTo());
  EXPECT_EQ(Numbers(Axes(first)->Location()->Coordinates()), (std::vector<double>{1, 2, 0}));

  Transform lastBit = t;
  lastBit.form3d[0][0] = std::nextafter(1.0, 2.0);
  ifc2x3::IfcLocalPlacement* other = Context()->GetLocalPlacement(&lastBit, nullptr, false);
  ASSERT_NE(other, first);
  EXPECT_NE(Axes(other), Axes(first));
  EXPECT_EQ(Axes(other)->Location(), Axes(first)->Location());
  EXPECT_EQ(Axes(other)->Axis(), Axes(first)->Axis());
  EXPECT_EQ(Axes(other)->RefDirection(), Axes(first)->RefDirection());
}

// Products placed alike, the way the export places a storey's elements: each
// gets its own placement, so no placement places more than one product.
TEST_F(Placements, ProductsPlacedAlikeHaveAPlacementEach) {
  const Transform at = Translation(1000, 0, 0);
  std::set<ifc2x3::IfcLocalPlacement*> placements;
  std::set<ifc2x3::IfcAxis2Placement3D*> axes;
  for (int i = 0; i < 45; ++i) {
    ifc2x3::IfcProduct* product = Wall();
    ASSERT_EQ(VNTarquenModel::SetObjectPlacement(m_model, product, &at, nullptr), 0);
    auto* placement = product->ObjectPlacement<ifc2x3::IfcLocalPlacement>();
    ASSERT_NE(placement, nullptr);
    placements.insert(placement);
    axes.insert(Axes(placement));
    EXPECT_EQ(placement->UsedIn(ifc2x3::IfcProduct::Domain(), "ObjectPlacement").size(), 1u);
  }
  EXPECT_EQ(placements.size(), 45u);
  EXPECT_EQ(axes.size(), 1u);
}

TEST_F(Placements, RelativeModeMakesNewPlacementsRelativeToTheProduct) {
  ASSERT_EQ(VNTarquenModel_setUseWCS(m_model, 0), 0);
  EXPECT_FALSE(Context()->m_useWcs);
  EXPECT_FALSE(Context()->m_shareInstances);
  ifc2x3::IfcProduct* host = Wall();
  const Transform hostAt = Translation(10000, 0, 0);
  ASSERT_EQ(VNTarquenModel::SetObjectPlacement(m_model, host, &hostAt, nullptr), 0);
  auto* hostPlacement = host->ObjectPlacement<ifc2x3::IfcLocalPlacement>();

  const Transform at = Translation(30000, 10000, 0);
  ifc2x3::IfcLocalPlacement* a = Context()->GetLocalPlacement(&at, host, false);
  ifc2x3::IfcLocalPlacement* b = Context()->GetLocalPlacement(&at, host, false);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_NE(Axes(a), Axes(b));
  EXPECT_EQ(a->PlacementRelTo(), hostPlacement);
  EXPECT_EQ(Numbers(Axes(a)->Location()->Coordinates()), (std::vector<double>{2, 1, 0}));
  // Already relative: taken as it is.
  ifc2x3::IfcLocalPlacement* given = Context()->GetLocalPlacement(&at, host, true);
  EXPECT_EQ(Numbers(Axes(given)->Location()->Coordinates()), (std::vector<double>{3, 1, 0}));

  // A product without a local placement cannot be a parent: the placement is
  // made in world coordinates instead.
  ifc2x3::IfcLocalPlacement* orphan = Context()->GetLocalPlacement(&at, Wall(), false);
  ASSERT_NE(orphan, nullptr);
  EXPECT_FALSE(orphan->isset_PlacementRelTo());
  EXPECT_EQ(Numbers(Axes(orphan)->Location()->Coordinates()), (std::vector<double>{3, 1, 0}));
}

TEST_F(Placements, NormalizeTransformTurnsADownwardAxisUp) {
  Transform t;
  const DPoint3d origin{5, 6, 7};
  const DVec3d x{9, 9, 9}, y{0, 2, 0}, z{0.6, 0, -0.8};
  cvxTransform_initFromOriginAndVectors(&t, &origin, &x, &y, &z);
  PlacementContext::NormalizeTransform(&t, true);
  DPoint3d o;
  DVec3d nx, ny, nz;
  cvxTransform_getOriginAndVectors(&t, &o, &nx, &ny, &nz);
  EXPECT_EQ(o, origin);
  EXPECT_EQ(ny, (DVec3d{0, 1, 0}));
  EXPECT_NEAR(nz.x, 0.6, 1e-15);
  EXPECT_EQ(nz.y, 0.0);
  EXPECT_NEAR(nz.z, 0.8, 1e-15);
  EXPECT_NEAR(nx.x, 0.8, 1e-15);  // y cross z
  EXPECT_EQ(nx.y, 0.0);
  EXPECT_NEAR(nx.z, -0.6, 1e-15);

  cvxTransform_initFromOriginAndVectors(&t, &origin, &x, &y, &z);
  PlacementContext::NormalizeTransform(&t, false);
  cvxTransform_getOriginAndVectors(&t, &o, &nx, &ny, &nz);
  EXPECT_NEAR(nz.z, -0.8, 1e-15);
}

TEST_F(Placements, APlacementStillInUseIsKept) {
  ifc2x3::IfcProduct* a = Wall();
  ifc2x3::IfcProduct* b = Wall();
  const Transform shared = Translation(1000, 0, 0), elsewhere = Translation(2000, 0, 0),
                  third = Translation(3000, 0, 0);
  ASSERT_EQ(VNTarquenModel::SetObjectPlacement(m_model, a, &shared, nullptr), 0);
  auto* old = a->ObjectPlacement<ifc2x3::IfcLocalPlacement>();
  ifc2x3::IfcAxis2Placement3D* oldAxes = Axes(old);
  b->ObjectPlacement(old);  // taken over, as a wall takes its form's placement

  ASSERT_EQ(VNTarquenModel::SetObjectPlacement(m_model, a, &elsewhere, nullptr), 0);
  EXPECT_FALSE(old->IsTrashed());  // b still uses it
  ASSERT_EQ(VNTarquenModel::SetObjectPlacement(m_model, b, &elsewhere, nullptr), 0);
  EXPECT_TRUE(old->IsTrashed());
  EXPECT_NE(a->ObjectPlacement(), b->ObjectPlacement());
  // Its axis placement stays and is still shared.
  ifc2x3::IfcLocalPlacement* again = Context()->GetLocalPlacement(&shared, nullptr, false);
  EXPECT_NE(again, old);
  EXPECT_FALSE(again->IsTrashed());
  EXPECT_EQ(Axes(again), oldAxes);

  // A parent of another placement is kept in either mode.
  for (int useWcs : {1, 0}) {
    ASSERT_EQ(VNTarquenModel_setUseWCS(m_model, useWcs), 0);
    ifc2x3::IfcProduct* parent = Wall();
    ASSERT_EQ(VNTarquenModel::SetObjectPlacement(m_model, parent, &third, nullptr), 0);
    auto* parentPlacement = parent->ObjectPlacement<ifc2x3::IfcLocalPlacement>();
    auto* child = Context()->CreateLocalPlacement(Context()->GetAxis2Placement3D(&shared), parentPlacement);
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(VNTarquenModel::SetObjectPlacement(m_model, parent, &elsewhere, nullptr), 0);
    EXPECT_FALSE(parentPlacement->IsTrashed()) << useWcs;
    child->MoveToTrash();
    Context()->ReleasePlacement(parentPlacement);
    EXPECT_TRUE(parentPlacement->IsTrashed()) << useWcs;
  }
}

TEST_F(Placements, NothingOfAClosedDesignIsHandedOut) {
  ifc2x3::IfcCartesianPoint* before = Point(0, 0, 0);
  RoseDesign* first = m_model->design;
  ASSERT_EQ(before->Design(), first);
  // Another design made current meanwhile: the context starts afresh there.
  RoseDesign* side = RoseDesign::Create("side", "Tarquen", true);
  ifc2x3::IfcCartesianPoint* there = Point(0, 0, 0);
  EXPECT_NE(there, before);
  EXPECT_EQ(there->Design(), side);
  first->MakeCurrent();
  RoseInterface::Trash(side);
  RoseInterface::EmptyTrash();

  LeaveScope();
  ASSERT_EQ(VNTarquenModel_close(m_model, nullptr, false, false, nullptr, false), 0);
  EXPECT_EQ(PlacementContext::GetCurrent(), nullptr);
  OpenForWrite("reopened");
  EnterScope();
  EXPECT_EQ(PlacementContext::GetCurrent(), Context());
  ifc2x3::IfcCartesianPoint* after = Point(0, 0, 0);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->Design(), m_model->design);
  const Transform t = Translation(1, 2, 3);
  EXPECT_EQ(Context()->GetLocalPlacement(&t, nullptr, false)->Design(), m_model->design);
}
