// The profile of a layered wall: the layers' sheets united at the lowest
// base, what a layer lacks below or above the others given to the list's
// features, and no profile at all when a layer's sheet does not lie flat in
// the first one's frame.
#include <vector>

#include <gtest/gtest.h>
#include <hsa/framework/types.h>
#include <hsa/geom/brep.h>
#include <ifc4/IfcBooleanResult.h>
#include <ifc4/IfcExtrudedAreaSolid.h>
#include <ifc4/IfcPolygonalBoundedHalfSpace.h>
#include <velmora/export/ExpKemEntity.h>
#include <velmora/geometry/FormListFeatures.h>
#include <velmora/geometry/LayeredProfile.h>
#include <velmora/geometry/SweptSolids.h>

#include "GeometryFixture.h"
#include "ifccheck_gtest.h"

namespace {

using gtest_geo::Breps;

constexpr double kLength = 5000, kHeight = 3000, kLayer = 100;

// A list without members: only the layers' missing parts cut its body.
class NoMembers : public CExpKemEntity, public IFeatureFormList {
 public:
  NoMembers() : CExpKemEntity(nullptr) {}
  CExpKemEntity* FeatureExporter() override { return this; }
  int GetMemberCount() override { return 0; }
  IFeatureForm* GetMember(int) override { return nullptr; }
};

// Layer i's sheet across y from i x 100, its base at z.
Breps LayerSheet(int i, double z) {
  const double y0 = i * kLayer, y1 = y0 + kLayer;
  return gtest_geo::Sheet({{0, y0, z}, {kLength, y0, z}, {kLength, y1, z}, {0, y1, z}});
}

double Area(const vnbreplist* sheets) {
  double first = 0, second = 0;
  DPoint3d centre{};
  EXPECT_EQ(hsaVNBrepList_getMassProperties(sheets, &first, &second, &centre), HSA_SUCCESS);
  return first;
}

class LayeredProfileTest : public gtest_geo::GeometryTest {
 protected:
  NoMembers list;
};

TEST_F(LayeredProfileTest, LayersUnitedAtTheLowestBaseAndTheirMissingPartsCut) {
  struct Case {
    const char* what;
    double base[3], height[3];
    size_t polygons;
    double zmin, zmax;
  };
  const Case cases[] = {
      {"three layers alike", {0, 0, 0}, {kHeight, kHeight, kHeight}, 0, 0, kHeight},
      {"the middle layer 200 lower", {0, -200, 0}, {kHeight, kHeight + 200, kHeight}, 2, -200, kHeight},
      {"the last layer 300 shorter", {0, 0, 0}, {kHeight, kHeight, kHeight - 300}, 1, 0, kHeight},
      {"the first layer higher and shorter", {400, 0, 0}, {kHeight - 500, kHeight, kHeight}, 2, 0, kHeight},
      {"a base within the tolerance", {0, 0.000001, 0}, {kHeight, kHeight, kHeight}, 0, 0, kHeight},
  };
  for (const Case& c : cases) {
    Breps sheets[3] = {LayerSheet(0, c.base[0]), LayerSheet(1, c.base[1]), LayerSheet(2, c.base[2])};
    std::vector<LayerProfile> layers;
    for (int i = 0; i < 3; ++i) layers.push_back({sheets[i], c.height[i]});
    CFormListFeatures features(&list);
    LayeredProfile made;
    ASSERT_TRUE(LayeredProfile_Make(layers, features, made)) << c.what;
    Breps united(made.united);
    ASSERT_NE(united.get(), nullptr) << c.what;
    EXPECT_EQ(features.PolygonCount(), c.polygons) << c.what;
    EXPECT_EQ(made.hasFeatures, c.polygons > 0) << c.what;
    EXPECT_NEAR(made.extent, c.zmax - c.zmin, 1e-6) << c.what;
    // One flat sheet over the three layers, at the lowest base, in the list's coordinates.
    EXPECT_NEAR(Area(united), kLength * 3 * kLayer, 1e-3) << c.what;
    DRange3d range;
    ASSERT_EQ(hsaVNBrepList_getRange(united, &range), HSA_SUCCESS);
    EXPECT_NEAR(range.low.z, c.zmin, 1e-6) << c.what;
    EXPECT_NEAR(range.high.z, c.zmin, 1e-6) << c.what;
    EXPECT_NEAR(range.high.y, 3 * kLayer, 1e-6) << c.what;
  }
}

TEST_F(LayeredProfileTest, NoProfileWhenALayerDoesNotLieFlat) {
  Breps flat = LayerSheet(0, 0);
  Breps upright = gtest_geo::Sheet({{0, 100, 0}, {kLength, 100, 0}, {kLength, 100, 500}, {0, 100, 500}});
  Breps box = gtest_geo::Box({{0, 0, 0}, {100, 100, 100}});
  const struct {
    const char* what;
    std::vector<LayerProfile> layers;
  } cases[] = {
      {"an upright second layer", {{flat, kHeight}, {upright, kHeight}}},
      {"a solid first layer", {{box, kHeight}, {flat, kHeight}}},
      {"no layer with a profile", {{nullptr, kHeight}, {nullptr, kHeight}}},
  };
  for (const auto& c : cases) {
    CFormListFeatures features(&list);
    LayeredProfile made;
    EXPECT_FALSE(LayeredProfile_Make(c.layers, features, made)) << c.what;
    EXPECT_EQ(made.united, nullptr) << c.what;
    EXPECT_EQ(features.PolygonCount() + features.SweptPartCount(), 0u) << c.what;
  }
  // A layer without a profile is left out.
  CFormListFeatures features(&list);
  LayeredProfile made;
  ASSERT_TRUE(LayeredProfile_Make({{nullptr, kHeight}, {flat, kHeight}}, features, made));
  Breps united(made.united);
  EXPECT_NEAR(Area(united), kLength * kLayer, 1e-3);
}

// Upside down (the first sheet facing down) the frame is turned: the same
// extent, the missing part still below the higher layer.
TEST_F(LayeredProfileTest, ASheetFacingDownGivesTheSameExtent) {
  Breps first = LayerSheet(0, 0);
  ASSERT_EQ(hsaVNBrepList_reverseOrientation(first), HSA_SUCCESS);
  Breps second = LayerSheet(1, 200);
  CFormListFeatures features(&list);
  LayeredProfile made;
  ASSERT_TRUE(LayeredProfile_Make({{first, kHeight}, {second, kHeight - 200}}, features, made));
  Breps united(made.united);
  EXPECT_NEAR(made.extent, kHeight, 1e-6);
  EXPECT_EQ(features.PolygonCount(), 1u);
  DRange3d range;
  ASSERT_EQ(hsaVNBrepList_getRange(united, &range), HSA_SUCCESS);
  EXPECT_NEAR(range.low.z, 0, 1e-6);
  EXPECT_NEAR(range.high.z, 0, 1e-6);
}

// Written: one extrusion from the lowest base to the highest top, the parts
// the higher layers lack below them cut by bounded half-spaces.
TEST_F(LayeredProfileTest, WrittenAsOneExtrusionWithTheMissingPartsCut) {
  Breps sheets[3] = {LayerSheet(0, 0), LayerSheet(1, -200), LayerSheet(2, 0)};
  auto* features = new CFormListFeatures(&list);
  LayeredProfile made;
  ASSERT_TRUE(
      LayeredProfile_Make({{sheets[0], kHeight}, {sheets[1], kHeight + 200}, {sheets[2], kHeight}}, *features, made));
  CSweepBody body(made.united, nullptr);
  body.SetPath(new CSweepBodyPathLine({0, 0, 1}, made.extent));
  body.SetFeatures(features);
  SweepBodyWork work(body);
  ifc4::IfcRepresentationItem* solid = SweepBody_ToSolid(work);
  ASSERT_NE(solid, nullptr);
  EXPECT_EQ(gtest_geo::CountOf(Design(), ifc4::IfcPolygonalBoundedHalfSpace::Domain()), 2u);
  const auto extrusions = gtest_geo::InstancesOf(Design(), ifc4::IfcExtrudedAreaSolid::Domain());
  ASSERT_EQ(extrusions.size(), 1u);
  // Millimetres in the file.
  EXPECT_NEAR(rose_cast<ifc4::IfcExtrudedAreaSolid>(extrusions[0])->Depth(), 3200, 1e-6);
  hsa::testing::ExpectValidIfcFile(Save("layered.ifc"), "IFC4");
}

}  // namespace
