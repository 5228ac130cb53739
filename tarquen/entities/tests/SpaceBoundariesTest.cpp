// Space boundaries: the boundary face over the height the element and the space
// share, as curve-bounded planes on both sides, and a further boundary for each
// opening of the element, related to its door or window or to the opening.
#include <algorithm>
#include <string>
#include <vector>

#include <hsa/geom/brep.h>
#include <hsa/testing/owned.h>
#include <stepkit/instances.h>

#include "engine/Model.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcConnectionSurfaceGeometry.h"
#include "ifc2x3/IfcCurveBoundedPlane.h"
#include "ifc2x3/IfcDoor.h"
#include "ifc2x3/IfcOpeningElement.h"
#include "ifc2x3/IfcPolyline.h"
#include "ifc2x3/IfcRelSpaceBoundary.h"
#include "ifc2x3/IfcSpace.h"
#include "ifc2x3/IfcSurfaceOrFaceSurface.h"
#include "ifc2x3/IfcWall.h"
#include "testing/Instances.h"
#include "testing/OpenModelFixture.h"

using namespace ifc2x3;
using hsa::testing::Owned;
using tarquen::testing::OpenModelFixture;

namespace {

constexpr double kScale = 10000.0;  // UOR per metre
using Breps = Owned<hsaVNBrepList_free>;
using Lines = Owned<hsaVNLineStringList_free>;

// The boundary line of the wall's face y = 2000 (0.2 m) from x 0 to 5 m, at a height of its own.
vnbreplist* BoundaryLine(double z = 1234.0) {
  const DPoint3d points[] = {{0, 2000, z}, {50000, 2000, z}};
  vnbreplist* line = nullptr;
  EXPECT_EQ(hsaVNBrepList_constructFromLineStringList(&line, points, 2), 0);
  return line;
}

// The extent of the plane's outer boundary in its own coordinates (metres).
void OuterExtent(IfcCurveBoundedPlane* plane, double* width, double* height) {
  *width = *height = 0.0;
  auto* outer = rose_cast<IfcPolyline>(plane->OuterBoundary());
  ASSERT_NE(outer, nullptr);
  double low[2] = {1e9, 1e9}, high[2] = {-1e9, -1e9};
  for (size_t i = 0; i < outer->Points().size(); ++i)
    for (int k = 0; k < 2; ++k) {
      const double v = outer->Points()[i]->Coordinates()[static_cast<size_t>(k)];
      low[k] = std::min(low[k], v);
      high[k] = std::max(high[k], v);
    }
  // The plane's axes may run either way along the face.
  const double a = high[0] - low[0], b = high[1] - low[1];
  *width = std::max(a, b);
  *height = std::min(a, b);
}

class SpaceBoundaries : public OpenModelFixture {
 protected:
  template <class T>
  T* Placed(const DRange3d* range) {
    T* product = T::Create(Design());
    product->InitGlobalIdAndOwner();
    EXPECT_EQ(VNTarquenModel::SetIdentityPlacement(m_model, product, nullptr), 0);
    if (range) {
      EXPECT_EQ(product->AddBoundingBox(range, kScale, true), 0);
    }
    return product;
  }
  // A wall 5 m long, 0.2 m thick and 3 m high; a space beside it from z 0.5 to 2.5 m.
  IfcWall* Wall() {
    const DRange3d range{{0, 0, 0}, {50000, 2000, 30000}};
    return Placed<IfcWall>(&range);
  }
  IfcSpace* Space(bool withBox = true) {
    const DRange3d range{{0, 2000, 5000}, {50000, 40000, 25000}};
    return Placed<IfcSpace>(withBox ? &range : nullptr);
  }
  // An opening of the wall 0.9 x 2.1 m at x 1 m, filled by a door when asked.
  IfcOpeningElement* Opening(IfcWall* wall, bool withDoor) {
    auto* opening = Placed<IfcOpeningElement>(nullptr);
    const DPoint3d points[] = {{10000, 0, 0}, {19000, 0, 0}, {19000, 0, 21000}, {10000, 0, 21000}};
    vnpolylist* polygons = nullptr;
    Breps sheet;
    EXPECT_EQ(hsaVNPolyList_construct(&polygons, points, 4), 0);
    EXPECT_EQ(hsaVNBrepList_constructFromPolyList(sheet.Out(), &polygons), 0);
    const DVec3d across{0, 2000, 0};
    EXPECT_EQ(opening->SetBodyFromBrep(hsaVNBrepList_getBrep(sheet, 0), &across, nullptr), 0);
    EXPECT_EQ(wall->AddOpening(opening, nullptr), 0);
    if (withDoor) {
      m_door = Placed<IfcDoor>(nullptr);
      EXPECT_TRUE(m_door->FillOpening(opening));
    }
    return opening;
  }
  std::vector<IfcRelSpaceBoundary*> Boundaries() { return RoseInstancesOf<IfcRelSpaceBoundary>(Design()); }
  IfcDoor* m_door = nullptr;
};

// The face runs over the height both share (0.5 to 2.5 m), whatever the line's own height.
TEST_F(SpaceBoundaries, FaceOverTheSharedHeight) {
  struct Case {
    const char* what;
    bool spaceBox;
    double height, bottom;
  } cases[] = {{"a space from 0.5 to 2.5 m", true, 20000.0, 5000.0},
               {"a space without box: the wall alone", false, 30000.0, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IfcWall* wall = Wall();
    IfcSpace* space = Space(c.spaceBox);
    Breps line(BoundaryLine());
    Lines strings;
    ASSERT_EQ(hsaVNBrepList_getLineStringList(line.get(), strings.Out()), 0);
    auto* relation = IfcRelSpaceBoundary::Create(Design());
    EXPECT_DOUBLE_EQ(relation->GetOverlapHeight(m_model, wall, space, strings.get()), c.height);
    DPoint3d first{};
    ASSERT_EQ(hsaVNLineString_getPoint(hsaVNLineStringList_getNext(strings.get(), nullptr), 0, &first), 0);
    EXPECT_EQ(first.z, c.bottom);
    relation->MoveToTrash();
  }
  IfcWall* wall = Wall();
  IfcSpace* space = Space();
  Breps line(BoundaryLine());
  IfcRelSpaceBoundary* boundary = space->AddSpaceBoundary(m_model, wall, line.get());
  ASSERT_NE(boundary, nullptr);
  EXPECT_EQ(boundary->RelatingSpace(), space);
  EXPECT_EQ(boundary->RelatedBuildingElement(), wall);
  EXPECT_EQ(boundary->PhysicalOrVirtualBoundary(), IfcPhysicalOrVirtualEnum_PHYSICAL);
  EXPECT_EQ(boundary->InternalOrExternalBoundary(), IfcInternalOrExternalEnum_NOTDEFINED);
  EXPECT_NE(boundary->GlobalId(), nullptr);
  auto* geometry = rose_cast<IfcConnectionSurfaceGeometry>(boundary->ConnectionGeometry());
  ASSERT_NE(geometry, nullptr);
  for (IfcSurfaceOrFaceSurface side : {geometry->SurfaceOnRelatingElement(), geometry->SurfaceOnRelatedElement()}) {
    auto* plane = rose_cast<IfcCurveBoundedPlane>(side._IfcSurface());
    ASSERT_NE(plane, nullptr);
    double width = 0, height = 0;
    OuterExtent(plane, &width, &height);
    EXPECT_NEAR(width, 5.0, 1e-9);
    EXPECT_NEAR(height, 2.0, 1e-9);
    EXPECT_EQ(plane->InnerBoundaries().size(), 0u) << "the face has no hole";
  }
}

// Walls that do not overlap the space vertically give no face: the relation stays without geometry.
TEST_F(SpaceBoundaries, NoSharedHeightNoGeometry) {
  IfcWall* wall = Wall();
  const DRange3d above{{0, 2000, 40000}, {50000, 40000, 60000}};
  auto* space = Placed<IfcSpace>(&above);
  Breps line(BoundaryLine());
  IfcRelSpaceBoundary* boundary = space->AddSpaceBoundary(m_model, wall, line.get());
  ASSERT_NE(boundary, nullptr);
  EXPECT_FALSE(boundary->isset_ConnectionGeometry());
  EXPECT_EQ(boundary->RelatingSpace(), space);
}

// Each opening of the wall gives a further boundary: to its door, or to the opening itself.
TEST_F(SpaceBoundaries, OneMoreBoundaryPerOpening) {
  for (bool withDoor : {true, false}) {
    SCOPED_TRACE(withDoor ? "with a door" : "an opening without filling");
    for (IfcRelSpaceBoundary* b : Boundaries()) b->MoveToTrash();
    m_door = nullptr;
    IfcWall* wall = Wall();
    IfcOpeningElement* opening = Opening(wall, withDoor);
    IfcSpace* space = Space();
    Breps line(BoundaryLine());
    ASSERT_NE(space->AddSpaceBoundary(m_model, wall, line.get()), nullptr);
    const std::vector<IfcRelSpaceBoundary*> made = Boundaries();
    ASSERT_EQ(made.size(), 2u);
    IfcElement* other = withDoor ? static_cast<IfcElement*>(m_door) : opening;
    IfcRelSpaceBoundary* own = made[0]->RelatedBuildingElement() == wall ? made[0] : made[1];
    IfcRelSpaceBoundary* inOpening = own == made[0] ? made[1] : made[0];
    EXPECT_EQ(own->RelatedBuildingElement(), wall);
    EXPECT_EQ(inOpening->RelatedBuildingElement(), other);
    EXPECT_EQ(inOpening->RelatingSpace(), space);
    auto* geometry = rose_cast<IfcConnectionSurfaceGeometry>(inOpening->ConnectionGeometry());
    ASSERT_NE(geometry, nullptr);
    double width = 0, height = 0;
    OuterExtent(rose_cast<IfcCurveBoundedPlane>(geometry->SurfaceOnRelatingElement()._IfcSurface()), &width, &height);
    // The opening's part of the face: 0.9 m wide, from 0.5 m (the space's floor) to 2.1 m.
    EXPECT_NEAR(width, 1.6, 1e-9);
    EXPECT_NEAR(height, 0.9, 1e-9);
  }
}

}  // namespace
