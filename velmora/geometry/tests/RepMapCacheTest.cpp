// Shared definitions: one representation map per name, a mapped item with its
// own operator per element; and the representation types of representations.
#include <cmath>

#include <gtest/gtest.h>
#include <hsa/core/cvx.h>
#include <hsa/geom/brep.h>
#include <ifc4/IfcBooleanClippingResult.h>
#include <ifc4/IfcCartesianTransformationOperator3DnonUniform.h>
#include <ifc4/IfcDirection.h>
#include <ifc4/IfcExtrudedAreaSolid.h>
#include <ifc4/IfcFacetedBrep.h>
#include <ifc4/IfcGeometricRepresentationContext.h>
#include <ifc4/IfcGeometricCurveSet.h>
#include <ifc4/IfcMappedItem.h>
#include <ifc4/IfcPolygonalFaceSet.h>
#include <ifc4/IfcRepresentationMap.h>
#include <ifc4/IfcShapeRepresentation.h>
#include <velmora/geometry/LocalPlacement.h>
#include <velmora/geometry/RepMapCache.h>
#include <velmora/geometry/Representations.h>

#include "GeometryFixture.h"
#include "ifccheck_gtest.h"

namespace {

using gtest_geo::Breps;
using gtest_geo::CountOf;

// Builds a transform whose columns are the given axes, with the origin as its translation. Axes
// are not normalised, so scale and mirroring reach the operator as given.
Transform FromColumns(DPoint3d origin, DVec3d x, DVec3d y, DVec3d z) {
  Transform t;
  cvxTransform_initFromOriginAndVectors(&t, &origin, &x, &y, &z);
  return t;
}

// Reads the first three direction ratios as a vector; the direction must have at least three.
DVec3d Unit(const ifc4::IfcDirection* d) {
  const auto r = d->DirectionRatios();
  return {r[0], r[1], r[2]};
}

// Scalar triple product a·(b×c). It is negative for a left-handed set: for example, (-1,0,0),
// (0,1,0), (0,0,1) gives -1.
double Triple(const DVec3d& a, const DVec3d& b, const DVec3d& c) {
  return a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
}

class SharedMaps : public gtest_geo::GeometryTest {
 protected:
  // The fixture's shared-definition cache, keyed by name.
  CRepMapCache& Maps() { return *Context().RepMaps(); }
  // The mapped item of an element of that name placed by the host transform;
  // its body: a box relative to its placement.
  ifc4::IfcMappedItem* Instance(const wchar_t* name, const Transform& host, int* bodyAsked = nullptr) {
    // The box body is built on every call, but it reaches the cache only through the callback, so
    // bodyAsked counts how often the cache actually needed a body.
    CLocalPlacement placement(host);
    Breps body = gtest_geo::Box({{0, 0, 0}, {100, 200, 300}});
    // The lambda captures body by reference, and body lives until this function returns, so the
    // cache must use it within MappedItem.
    return Maps().MappedItem(name, placement, [&] {
      if (bodyAsked) ++*bodyAsked;
      return body.get();
    });
  }
};

TEST_F(SharedMaps, InstancesShareOneMapWithOperatorsOfTheirOwn) {
  int asked = 0;
  // The identity placement at the origin.
  ifc4::IfcMappedItem* first = Instance(L"Chair", FromColumns({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}), &asked);
  // A quarter turn about z, moved 5000 along x, under the same name.
  ifc4::IfcMappedItem* turned = Instance(L"Chair", FromColumns({5000, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}), &asked);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(turned, nullptr);
  EXPECT_EQ(asked, 1);  // the body of the first element only
  // Both items use the same map, but each has its own transformation operator.
  EXPECT_EQ(first->MappingSource(), turned->MappingSource());
  EXPECT_NE(first->MappingTarget<ifc4::IfcCartesianTransformationOperator3D>(),
            turned->MappingTarget<ifc4::IfcCartesianTransformationOperator3D>());
  EXPECT_EQ(CountOf(Design(), ifc4::IfcRepresentationMap::Domain()), 1u);
  ifc4::IfcRepresentationMap* map = first->MappingSource();
  // The map's origin is the geometry cache's shared three-dimensional world placement, not a
  // placement of its own.
  EXPECT_EQ(map->MappingOrigin().get(), Cache().WorldPlacement(3).get());
  const auto* representation = map->MappedRepresentation<ifc4::IfcShapeRepresentation>();
  ASSERT_NE(representation, nullptr);
  EXPECT_STREQ(representation->RepresentationIdentifier(), "Body");
  EXPECT_STREQ(representation->RepresentationType(), "Tessellation");
  EXPECT_NE(representation->ContextOfItems(), nullptr);
  // Placement and host transform agree here: the operators carry no turn.
  EXPECT_NEAR(Unit(turned->MappingTarget<ifc4::IfcCartesianTransformationOperator3D>()->Axis1()).x, 1.0, 1e-12);

  // Names are compared exactly.
  Instance(L"chair", FromColumns({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  // "chair" differs from "Chair" only in case, yet it gets a second map.
  EXPECT_EQ(CountOf(Design(), ifc4::IfcRepresentationMap::Domain()), 2u);
  hsa::testing::ExpectValidIfcFile(Save("maps.ifc"), "IFC4");
}

TEST_F(SharedMaps, OperatorsCarryScaleAndMirroring) {
  const struct {
    const char* what;
    DVec3d x, y, z;
    bool uniform;
    double scale;
    bool leftHanded;
  } cases[] = {
      {"scaled by 2", {2, 0, 0}, {0, 2, 0}, {0, 0, 2}, true, 2.0, false},
      {"mirrored", {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, true, 1.0, true},
      {"scaled unequally", {1, 0, 0}, {0, 3, 0}, {0, 0, 1}, false, 1.0, false},
  };
  for (const auto& c : cases) {
    // Every case uses the same name at (10, 20, 30), so all three reuse one map whatever their
    // scale or mirroring.
    ifc4::IfcMappedItem* item = Instance(L"Window", FromColumns({10, 20, 30}, c.x, c.y, c.z));
    ASSERT_NE(item, nullptr) << c.what;
    auto* op = item->MappingTarget<ifc4::IfcCartesianTransformationOperator3D>();
    // A non-uniform operator is expected only when the axis lengths differ, for example x 1
    // against y 3.
    EXPECT_EQ(rose_cast<ifc4::IfcCartesianTransformationOperator3DnonUniform>(op) == nullptr, c.uniform) << c.what;
    // The uniform scale follows the axis length: 2 for the doubled axes, and 1 for the mirror and
    // for the non-uniform case.
    EXPECT_DOUBLE_EQ(op->Scale(), c.scale) << c.what;
    // Mirroring is checked by the sign of the triple product of the operator's three axes.
    EXPECT_EQ(Triple(Unit(op->Axis1()), Unit(op->Axis2()), Unit(op->Axis3())) < 0, c.leftHanded) << c.what;
  }
  EXPECT_EQ(CountOf(Design(), ifc4::IfcRepresentationMap::Domain()), 1u);
}

TEST_F(SharedMaps, NoBodyMakesNoMapAndALaterElementTriesAgain) {
  CLocalPlacement placement(Transform::Identity());
  // A callback that yields no body makes MappedItem return null and leaves nothing cached under
  // the name.
  EXPECT_EQ(Maps().MappedItem(L"Lamp", placement, [] { return static_cast<vnbreplist*>(nullptr); }), nullptr);
  EXPECT_EQ(Maps().Find(L"Lamp"), nullptr);
  // Because nothing was cached, the next element with a body creates the map.
  EXPECT_NE(Instance(L"Lamp", Transform::Identity()), nullptr);
  EXPECT_NE(Maps().Find(L"Lamp"), nullptr);
}

class RepresentationTypes : public gtest_geo::GeometryTest {};

TEST_F(RepresentationTypes, TheFirstRowEveryItemFits) {
  RoseDesign* d = Design();
  // The expected type is the one that fits every item. An extrusion with a clipping result is
  // Clipping, a face set with a faceted B-rep is SurfaceOrSolidModel, and a solid with a curve set
  // fits none, giving an empty string.
  const struct {
    const char* what;
    std::vector<ifc4::IfcRepresentationItem*> items;
    const char* type;
  } cases[] = {
      {"an extrusion", {ifc4::IfcExtrudedAreaSolid::Create(d)}, "SweptSolid"},
      {"an extrusion and a clipping",
       {ifc4::IfcExtrudedAreaSolid::Create(d), ifc4::IfcBooleanClippingResult::Create(d)},
       "Clipping"},
      {"a face set and a facetted B-rep",
       {ifc4::IfcPolygonalFaceSet::Create(d), ifc4::IfcFacetedBrep::Create(d)},
       "SurfaceOrSolidModel"},
      {"a facetted B-rep", {ifc4::IfcFacetedBrep::Create(d)}, "Brep"},
      {"a solid and a curve set", {ifc4::IfcFacetedBrep::Create(d), ifc4::IfcGeometricCurveSet::Create(d)}, ""},
      {"mapped items", {ifc4::IfcMappedItem::Create(d), ifc4::IfcMappedItem::Create(d)}, "MappedRepresentation"},
  };
  for (const auto& c : cases) {
    // Each case uses a fresh representation. Items are added first and then
    // ShapeRepresentation_SetType chooses the type from them.
    auto* r = ifc4::IfcShapeRepresentation::Create(d);
    auto items = r->init_Items();
    for (auto* item : c.items) items.push_back(item);
    ShapeRepresentation_SetType(r);
    EXPECT_STREQ(r->RepresentationType(), c.type) << c.what;
  }
}

}  // namespace
