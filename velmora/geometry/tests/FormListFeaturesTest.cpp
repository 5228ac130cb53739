// Features of a layered wall written as one swept solid: a void or clip
// plane every layer has is written once, one of a single layer with that
// layer; body equality of voids; polygons and swept parts of layers that
// stand lower or higher than the others.
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <hsa/geom/lines.h>
#include <ifc4/IfcBooleanClippingResult.h>
#include <ifc4/IfcBooleanResult.h>
#include <ifc4/IfcExtrudedAreaSolid.h>
#include <ifc4/IfcPolygonalBoundedHalfSpace.h>
#include <ifc4/IfcShapeRepresentation.h>
#include <velmora/export/ExpKemEntity.h>
#include <velmora/geometry/FormListFeatures.h>
#include <velmora/geometry/Representations.h>
#include <velmora/geometry/SweptSolids.h>

#include "GeometryFixture.h"
#include "ifccheck_gtest.h"

namespace {

using gtest_geo::Breps;
using Points = std::vector<DPoint3d>;

// The wall: 5 m long, 3 m high, three layers of 100 mm across y (millimetres).
constexpr double kLength = 5000, kHeight = 3000, kLayer = 100;

using gtest_geo::Plane;
using gtest_geo::Sheet;
const Plane kTop{{0, 0, 2500}, {0, 0, -1}};
const Plane kEnd{{4000, 0, 0}, {-1, 0, 0}};

// A void of the tool box, cutting (mode 2).
vnfeature* Void(const DRange3d& box) {
  vnfeature* f = hsaVNFeature_construct(-100010);
  EXPECT_EQ(hsaVNFeature_setMode(f, 2), HSA_SUCCESS);
  EXPECT_EQ(hsaVNFeature_setToolGeom(f, gtest_geo::Box(box)), HSA_SUCCESS);
  return f;
}
// A door through the whole wall, a niche in the first layer only, and two cuts that take nothing of
// it, beyond its end (as a clip flush with the end does) and above its top.
const DRange3d kDoor{{1000, -100, 0}, {2000, 400, 2100}};
const DRange3d kNiche{{3000, -100, 500}, {3500, 50, 1000}};
const DRange3d kBeyondEnd{{5000, -100, 0}, {6000, 400, 3000}};
const DRange3d kAboveTop{{0, -100, 3000}, {5000, 400, 3500}};

// One layer: a box over its y range, its gross body counted.
class Layer : public CExpKemEntity, public IFeatureForm {
 public:
  Layer(double y0, double y1) : CExpKemEntity(nullptr), m_range{{0, y0, 0}, {kLength, y1, kHeight}} {}

  CExpKemEntity* FeatureExporter() override { return this; }
  vnplanelist* GetClipPlanes(bool* unusableEndPlane) override {
    if (unusableEndPlane) *unusableEndPlane = false;
    return gtest_geo::PlaneList(planes);
  }
  int GetFaceFeatureCount() override { return gtest_geo::FeatureCount(m_features); }
  vnfeature* GetFaceFeature(int index) override { return hsaVNFeatureList_getFeature(m_features, index); }
  vnbreplist* GetGrossBreps(bool, bool) override {
    ++grossBodies;
    return gtest_geo::Box(m_range).Release();
  }
  void Add(vnfeature* feature) { hsaVNFeatureList_append(m_features, feature); }

  std::vector<Plane> planes;
  int grossBodies = 0;

 private:
  DRange3d m_range;
  hsa::Owned<hsaVNFeatureList_free> m_features{hsaVNFeatureList_construct()};
};

// Three layers side by side; the list's gross body the whole wall.
class LayerList : public CExpKemEntity, public IFeatureFormList {
 public:
  LayerList() : CExpKemEntity(nullptr) {
    for (int i = 0; i < 3; ++i) layers.push_back(std::make_unique<Layer>(i * kLayer, (i + 1) * kLayer));
  }
  CExpKemEntity* FeatureExporter() override { return this; }
  int GetMemberCount() override { return static_cast<int>(layers.size()); }
  IFeatureForm* GetMember(int index) override { return layers[static_cast<size_t>(index)].get(); }
  // With its features the layers' voids are cut, as the host's body of a list has them.
  vnbreplist* GetGrossBreps(bool withFeatures, bool) override {
    Breps wall = gtest_geo::Box({{0, 0, 0}, {kLength, 3 * kLayer, kHeight}});
    if (!withFeatures) return wall.Release();
    hsa::Owned<hsaVNFeatureList_free> all(hsaVNFeatureList_construct());
    for (auto& layer : layers)
      for (int k = 0; k < layer->GetFaceFeatureCount(); ++k) {
        vnfeature* copy = nullptr;
        if (hsaVNFeature_duplicate(&copy, layer->GetFaceFeature(k)) == HSA_SUCCESS) hsaVNFeatureList_append(all, copy);
      }
    vnbreplist* cut = nullptr;
    return hsaVNFeatureList_apply(all, wall, &cut) == HSA_SUCCESS ? cut : nullptr;
  }
  std::vector<std::unique_ptr<Layer>> layers;
};

class FormListFeatures : public gtest_geo::GeometryTest {
 protected:
  // The wall's extrusion with the list's features applied.
  ifc4::IfcRepresentationItem* Solid(CFormListFeatures* features) {
    Breps sheet = Sheet({{0, 0, 0}, {kLength, 0, 0}, {kLength, 3 * kLayer, 0}, {0, 3 * kLayer, 0}});
    CSweepBody body(*sheet.Address(), nullptr);
    body.SetPath(new CSweepBodyPathLine({0, 0, 1}, kHeight));
    body.SetFeatures(features);
    SweepBodyWork work(body);
    return SweepBody_ToSolid(work);
  }
  size_t Count(RoseDomain* cls) { return gtest_geo::CountOf(Design(), cls); }
};

TEST_F(FormListFeatures, SharedVoidsAndPlanesOnceTheRestWithTheirLayer) {
  const struct {
    const char* what;
    bool doorInEach, nicheInFirst, topInEach, endInFirst;
    size_t booleans, clippings;  // boolean results (clippings included), clipping results
    bool firstLayersGross;       // the niche was cut with the first layer's gross body
    double firstTopShift = 0;    // of the first layer's top plane, along z
    int topsPerLayer = 1;        // times each layer lists its top plane
  } cases[] = {
      {"a door in every layer is cut once", true, false, false, false, 1, 0, false},
      {"a niche in one layer goes with that layer", false, true, false, false, 1, 0, true},
      {"a top plane in every layer clips once", false, false, true, false, 1, 1, false},
      {"an end plane of one layer clips with it", false, false, true, true, 2, 2, false},
      {"all of them", true, true, true, true, 4, 2, true},
      // The point tolerance is 0.001: within it the planes are one, matched
      // in every layer, and no layer clips with its own again.
      {"a top plane within the tolerance clips once", false, false, true, false, 1, 1, false, 0.0009},
      {"a top plane off by more clips with each layer", false, false, true, false, 3, 3, false, 0.01},
      {"a top plane each layer lists twice clips once", false, false, true, false, 1, 1, false, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Begin();
    LayerList list;
    for (auto& layer : list.layers) {
      if (c.doorInEach) layer->Add(Void(kDoor));
      for (int k = 0; c.topInEach && k < c.topsPerLayer; ++k) layer->planes.push_back(kTop);
    }
    if (c.topInEach) list.layers[0]->planes.front().origin.z += c.firstTopShift;
    if (c.nicheInFirst) list.layers[0]->Add(Void(kNiche));
    if (c.endInFirst) list.layers[0]->planes.push_back(kEnd);
    ASSERT_NE(Solid(new CFormListFeatures(&list)), nullptr);
    EXPECT_EQ(Count(ifc4::IfcBooleanResult::Domain()), c.booleans);
    EXPECT_EQ(Count(ifc4::IfcBooleanClippingResult::Domain()), c.clippings);
    EXPECT_EQ(list.layers[0]->grossBodies > 0, c.firstLayersGross);
    EXPECT_EQ(list.layers[1]->grossBodies, 0);
    hsa::testing::ExpectValidIfcFile(Save("layers.ifc"), "IFC4");
  }
}

// A cut that takes nothing of the wall in every layer is one feature too, where each layer wrote its
// own; two such cuts of other tools stay two, as their voids of nothing would not tell them apart.
TEST_F(FormListFeatures, VoidsOfTheSameHoleInTwoLayersAreOneFeature) {
  LayerList list;
  vnfeature* door = Void(kDoor);
  vnfeature* sameDoor = Void(kDoor);
  vnfeature* niche = Void(kNiche);
  vnfeature* beyond = Void(kBeyondEnd);
  vnfeature* above = Void(kAboveTop);
  list.layers[0]->Add(door);
  list.layers[0]->Add(niche);
  list.layers[0]->Add(beyond);
  list.layers[0]->Add(above);
  list.layers[1]->Add(sameDoor);
  list.layers[2]->Add(Void(kDoor));
  for (auto& layer : {list.layers[1].get(), list.layers[2].get()}) {
    layer->Add(Void(kAboveTop));
    layer->Add(Void(kBeyondEnd));
  }
  EXPECT_TRUE(Features_SameVoid(&list, door, door));
  EXPECT_TRUE(Features_SameVoid(&list, door, sameDoor));
  EXPECT_FALSE(Features_SameVoid(&list, door, niche));
  EXPECT_FALSE(Features_SameVoid(&list, door, beyond));
  EXPECT_FALSE(Features_SameVoid(&list, beyond, above));
  std::set<const vnfeature*> handled;
  const std::vector<vnfeature*> common = FormList_CommonFeatures(&list, handled);
  EXPECT_EQ(common, (std::vector<vnfeature*>{door, beyond, above}));
  EXPECT_EQ(handled.size(), 9u);
  EXPECT_FALSE(handled.count(niche));
}

TEST_F(FormListFeatures, BodiesAreTheSameOnlyWithinThePointTolerance) {
  const DRange3d box{{0, 0, 0}, {1000, 200, 3000}};
  const auto moved = [&](double dx) { return gtest_geo::Box({{dx, 0, 0}, {1000 + dx, 200, 3000}}); };
  Breps a = gtest_geo::Box(box), same = gtest_geo::Box(box), far = moved(1.0);
  // Translated a little more than the point tolerance (0.001) along each axis: another body.
  const DVec3d shifts[] = {{0.0011, 0, 0}, {0, 0.0011, 0}, {0, 0, 0.0011}, {-0.0011, 0, 0}, {0.002, 0.002, 0.002}};
  for (const DVec3d& d : shifts) {
    Breps shifted = gtest_geo::Box({{d.x, d.y, d.z}, {1000 + d.x, 200 + d.y, 3000 + d.z}});
    EXPECT_FALSE(BrepList_IsSameBody(a, shifted)) << d.x << " " << d.y << " " << d.z;
    EXPECT_FALSE(BrepList_IsSameBody(shifted, a)) << d.x << " " << d.y << " " << d.z;
  }
  Breps sheet = Sheet({{0, 0, 0}, {1000, 0, 0}, {1000, 200, 0}, {0, 200, 0}});
  Breps sameSheet = Sheet({{0, 0, 0}, {1000, 0, 0}, {1000, 200, 0}, {0, 200, 0}});
  EXPECT_TRUE(BrepList_IsSameBody(nullptr, nullptr));
  EXPECT_FALSE(BrepList_IsSameBody(a, nullptr));
  EXPECT_FALSE(BrepList_IsSameBody(nullptr, a));
  EXPECT_TRUE(BrepList_IsSameBody(a, same));
  EXPECT_FALSE(BrepList_IsSameBody(a, far));
  EXPECT_FALSE(BrepList_IsSameBody(a, sheet));
  EXPECT_TRUE(BrepList_IsSameBody(sheet, sameSheet));
}

// A recomputed area differs from the original in its last bits: still equal.
TEST_F(FormListFeatures, MassPropertiesEqualWithinTheDoublesPrecision) {
  const DPoint3d p{500, 100, 0}, q{500, 100.5, 0};
  const struct {
    double a1, b1, a2, b2;
    DPoint3d pb;
    bool equal;
  } cases[] = {
      {200000, 200000, 7600, 7600, p, true},         {200000, std::nextafter(200000.0, 1e6), 7600, 7600, p, true},
      {200000, 200000.000001, 7600, 7600, p, false}, {200000, 200000, 7600, 7600.000001, p, false},
      {200000, 200000, 7600, 7600, q, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MassPropertiesEqual(c.a1, c.b1, c.a2, c.b2, p, c.pb), c.equal) << c.b1 << " " << c.b2 << " " << c.pb.y;
}

// A body is the same body as itself although the host's union of it with
// itself sums its volume in another order, a last bit apart: a relative
// factor below the double's precision (1e-21) would call the two different.
TEST_F(FormListFeatures, ABodyIsTheSameAsItsOwnRecomputedUnion) {
  DRange3d r, h;
  r.low = {0.1, 0.3, 0.7};
  r.high = {1234.567, 89.1, 2800.3};
  h.low = {100.2, -0.7, 51};
  h.high = {700.8, 90.1, 901.6};
  Breps box = gtest_geo::Box(r), hole = gtest_geo::Box(h), body, united;
  ASSERT_EQ(hsaVNBrepList_boolean(body.Out(), box, hole, 2), HSA_SUCCESS);
  ASSERT_EQ(hsaVNBrepList_boolean(united.Out(), body, body, 0), HSA_SUCCESS);
  double v = 0, u = 0;
  ASSERT_EQ(hsaVNBrepList_getMassProperties(body, &v, nullptr, nullptr), HSA_SUCCESS);
  ASSERT_EQ(hsaVNBrepList_getMassProperties(united, &u, nullptr, nullptr), HSA_SUCCESS);
  ASSERT_NE(u, v);
  EXPECT_GT(std::fabs(u - v), (u + v) * 1e-21);
  EXPECT_TRUE(BrepList_IsSameBody(body, body));
}

TEST_F(FormListFeatures, PolygonsAndSweptPartsOfALowerLayer) {
  LayerList list;
  auto* features = new CFormListFeatures(&list);
  // The middle layer starts 200 above the others: its missing foot is cut
  // by a polygon (down) and by a swept part of its profile.
  gtest_geo::Polys foot = gtest_geo::Polygon({{0, 100, 0}, {kLength, 100, 0}, {kLength, 200, 0}, {0, 200, 0}});
  const DVec3d up{0, 0, 200};
  features->AddPolyList(foot, false, nullptr, &up);
  Breps profile = Sheet({{0, 100, 0}, {kLength, 100, 0}, {kLength, 200, 0}, {0, 200, 0}});
  features->AddSweptBreps(profile, {0, 0, 1}, 0, 200, nullptr, ifc4::IfcBooleanOperator_DIFFERENCE);
  EXPECT_EQ(features->PolygonCount(), 1u);
  EXPECT_EQ(features->SweptPartCount(), 1u);
  ifc4::IfcRepresentationItem* item = Solid(features);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(Count(ifc4::IfcPolygonalBoundedHalfSpace::Domain()), 1u);
  EXPECT_EQ(Count(ifc4::IfcExtrudedAreaSolid::Domain()), 2u);  // the wall and the swept part
  EXPECT_EQ(Count(ifc4::IfcBooleanResult::Domain()), 2u);
  hsa::testing::ExpectValidIfcFile(Save("lower-layer.ifc"), "IFC4");
}

}  // namespace
