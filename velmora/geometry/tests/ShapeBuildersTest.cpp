// Facetted B-reps, shell-based surface models and polygonal face sets of host
// B-reps: shared points, closed and open shells, holes, colour maps, the item
// kinds the filter allows; the file written with them passes the checks.
#include <gtest/gtest.h>
#include <hsa/geom/brep.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include <ifc4/IfcCartesianPoint.h>
#include <ifc4/IfcCartesianPointList3D.h>
#include <ifc4/IfcClosedShell.h>
#include <ifc4/IfcColourRgbList.h>
#include <ifc4/IfcFace.h>
#include <ifc4/IfcFaceOuterBound.h>
#include <ifc4/IfcFacetedBrep.h>
#include <ifc4/IfcIndexedColourMap.h>
#include <ifc4/IfcIndexedPolygonalFaceWithVoids.h>
#include <ifc4/IfcOpenShell.h>
#include <ifc4/IfcPolyLoop.h>
#include <ifc4/IfcPolygonalFaceSet.h>
#include <ifc4/IfcPresentationItem.h>
#include <ifc4/IfcRepresentationItem.h>
#include <ifc4/IfcShell.h>
#include <ifc4/IfcShellBasedSurfaceModel.h>
#include <ifc4/IfcStyledItem.h>
#include <velmora/geometry/FaceSets.h>
#include <velmora/geometry/FacetedBodies.h>
#include <velmora/geometry/Representations.h>

#include "GeometryFixture.h"
#include "ifccheck_gtest.h"

namespace {

using gtest_geo::Breps;
using gtest_geo::CountOf;
using gtest_geo::GiveTwoMaterials;
using gtest_geo::Polys;

// A 1000-unit cube with one corner at the origin; the faceted-body test expects exactly eight
// corner points from it.
constexpr DRange3d kCube{{0, 0, 0}, {1000, 1000, 1000}};

// The representation and presentation items a call adds, in design order, as the file holds them:
// classes, closure, index lists and every coordinate to the bit.
std::string Added(RoseDesign* design, const std::function<void()>& make) {
  // Both domains are counted before `make` runs, and only instances listed past those counts are
  // reported, so the text holds just what `make` added, provided InstancesOf lists instances in
  // creation order.
  RoseDomain* const kinds[] = {ifc4::IfcRepresentationItem::Domain(), ifc4::IfcPresentationItem::Domain()};
  size_t before[2];
  // before[0] counts representation items and before[1] presentation items, matching the `kind`
  // index of the loop below.
  for (size_t k = 0; k < 2; ++k) before[k] = CountOf(design, kinds[k]);
  make();
  std::string text;
  // Formats one value with snprintf into a 64-byte buffer and appends it; the formats used here
  // stay well under that length.
  const auto number = [&text](const char* format, auto value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    text += buffer;
  };
  // Appends each entry of an index list as a signed 64-bit number, whatever the list's element
  // type.
  const auto indices = [&number](const auto& list) {
    for (size_t i = 0; i < list.size(); ++i) number(" %lld", static_cast<long long>(list[i]));
  };
  for (size_t kind = 0; kind < 2; ++kind) {
    const std::vector<RoseObject*> items = gtest_geo::InstancesOf(design, kinds[kind]);
    for (size_t i = before[kind]; i < items.size(); ++i) {
      // Each item starts a line with its class name, so two results differ if a different class is
      // chosen, such as a face with voids instead of a plain indexed face.
      text.append("\n").append(items[i]->Domain()->Name()).append(":");
      if (auto* set = rose_cast<ifc4::IfcPolygonalFaceSet>(items[i])) {
        // A face set records only its closure and face count; its faces and point list appear as
        // their own items.
        text += set->Closed() == ROSE_TRUE ? " closed" : " open";
        number(" %zu faces", set->Faces().size());
      } else if (auto* points = rose_cast<ifc4::IfcCartesianPointList3D>(items[i])) {
        const auto list = points->CoordList();
        for (size_t p = 0; p < list.size(); ++p)
          for (size_t c = 0; c < list[p].size(); ++c) number(" %a", list[p][c]);
      } else if (auto* face = rose_cast<ifc4::IfcIndexedPolygonalFace>(items[i])) {
        indices(face->CoordIndex());
        if (auto* withVoids = rose_cast<ifc4::IfcIndexedPolygonalFaceWithVoids>(face)) {
          const auto holes = withVoids->InnerCoordIndices();
          for (size_t h = 0; h < holes.size(); ++h) {
            // A bar separates the outer index list from each inner one, so " 1 2 3 4 | 5 6 7 8"
            // reads as one hole of four corners.
            text += " |";
            indices(holes[h]);
          }
        }
      } else if (auto* map = rose_cast<ifc4::IfcIndexedColourMap>(items[i])) {
        // Only the per-face colour indices are written, not the colours they point to.
        indices(map->ColourIndex());
      }
    }
  }
  return text;
}

// A convex loop of n corners in the plane z = 0, the tenth moved outward by `shift`.
std::vector<DPoint3d> Corners(int n, double shift) {
  std::vector<DPoint3d> corners;
  for (int i = 0; i < n; ++i) {
    // For n = 12 and shift = 1, corner 9 lies at 270 degrees with radius 101, about (0, -101, 0),
    // while every other corner stays on the radius-100 circle.
    const double angle = 2 * 3.141592653589793 * i / n, radius = 100 + (i == 9 ? shift : 0);
    corners.push_back({radius * std::cos(angle), radius * std::sin(angle), 0});
  }
  return corners;
}

// As Added, in a thread of its own: there no polygon list has been met before.
std::string AddedFresh(RoseDesign* design, const std::function<void()>& make) {
  std::string text;
  // The thread is joined before returning, so `text` is set and the captured design and callback
  // are used only while this call runs.
  std::thread([&] { text = Added(design, make); }).join();
  return text;
}

class ShapeBuilders : public gtest_geo::GeometryTest {
 protected:
  // The face set of a polygon list (closed unless open).
  static ifc4::IfcPolygonalFaceSet* FaceSet(Polys& list, bool open = false) {
    return PolyList_ToFaceSet(list.Address(), open);
  }
  static size_t CoordinateCount(const ifc4::IfcPolygonalFaceSet* set) {
    const auto* points = set->Coordinates<ifc4::IfcCartesianPointList3D>();
    // Yields 0 when the set gives no IfcCartesianPointList3D.
    return points ? points->CoordList().size() : 0;
  }
};

TEST_F(ShapeBuilders, ACubeSharesItsEightCorners) {
  Breps box = gtest_geo::Box(kCube);
  hsaVNBrep_setSymbology(hsaVNBrepList_getBrep(box, 0), 5, 0, 0, 1);  // green on level 1 (red)
  ItemList items;
  // true asks for a solid; the cube then becomes one closed set whose six faces index eight shared
  // corners.
  ASSERT_TRUE(FaceSetBodies(hsaVNBrepList_getBrep(box, 0), true, items));
  ASSERT_EQ(items.size(), 1u);
  auto* set = rose_cast<ifc4::IfcPolygonalFaceSet>(items[0]);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(CoordinateCount(set), 8u);
  EXPECT_EQ(set->Faces().size(), 6u);
  EXPECT_EQ(set->Closed(), ROSE_TRUE);
  EXPECT_EQ(CountOf(Design(), ifc4::IfcIndexedColourMap::Domain()), 0u);  // one material
  EXPECT_EQ(CountOf(Design(), ifc4::IfcStyledItem::Domain()), 1u);        // styled from the B-rep

  // Without a solid wanted, a polygonal body's lumps are not looked for: it is written open.
  items.clear();
  ASSERT_TRUE(FaceSetBodies(hsaVNBrepList_getBrep(box, 0), false, items));
  EXPECT_EQ(rose_cast<ifc4::IfcPolygonalFaceSet>(items[0])->Closed(), ROSE_FALSE);
}

// Each case builds its face sets three times, once on a new thread and twice on this one; the
// three texts of new items must match, so a body met again gets items equal to its first build
// down to every coordinate bit.
TEST_F(ShapeBuilders, ARepeatedBodyGetsTheFaceSetItsFirstMadeGot) {
  // The sheets of the polygons (the list is taken over).
  const auto sheets = [](vnpolylist* polygons) {
    // The constructor gets the address of `polygons`, and the returned Breps owns the bodies.
    vnbreplist* l = nullptr;
    EXPECT_EQ(hsaVNBrepList_constructFromPolyList(&l, &polygons), HSA_SUCCESS);
    return Breps(l);
  };
  const auto withHole = [](std::vector<DPoint3d> hole) {
    Polys square = gtest_geo::Polygon({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    EXPECT_EQ(hsaVNPolyList_appendHoleSingle(square, hole.data(), static_cast<int>(hole.size())), 0);
    // Release hands the list over unowned, so only `sheets` ends up owning it.
    return square.Release();
  };
  const auto withSliver = []() {
    Polys list = gtest_geo::BoxPolygons(kCube);
    // Corner 3 is about 0.00085 from corner 1 and corner 4 about 0.00072 from corner 2, both under
    // the 0.001 point tolerance, so the face has two distinct corners.
    Polys sliver = gtest_geo::Polygon({{0, 0, 0}, {10, 0, 0}, {0.0006, 0.0006, 0}, {10.0006, 0.0004, 0}});
    EXPECT_EQ(hsaVNPolyList_append(list, sliver.Address()), 0);
    return list.Release();
  };
  DRange3d longer = kCube;
  // The next double above 1000; only the %a output of Added tells this cube from the first.
  longer.high.x = std::nextafter(longer.high.x, 2000.0);
  Breps twoMaterials = gtest_geo::Box(kCube);
  // Once released into the "a cube of two materials" case, this holder no longer owns the bodies.
  GiveTwoMaterials(twoMaterials);
  const struct {
    const char* what;
    Breps body;
    bool wantSolid;
  } cases[] = {
      {"a cube written open", gtest_geo::Box(kCube), false},
      {"a cube one unit in the last place longer", gtest_geo::Box(longer), false},
      {"a cube of two materials", Breps(twoMaterials.Release()), false},
      {"a cube and a sliver face", sheets(withSliver()), false},
      {"a face with a hole", sheets(withHole({{2, 2, 0}, {2, 4, 0}, {4, 4, 0}, {4, 2, 0}})), false},
      {"a face with a hole of two distinct corners", sheets(withHole({{2, 2, 0}, {2, 4, 0}, {2.0004, 2.0004, 0}})),
       false},
      {"a face out of plane", gtest_geo::Sheet({{0, 0, 0}, {10, 0, 0}, {10, 10, 1}, {0, 10, 0}}), false},
      {"a face of twelve corners", gtest_geo::Sheet(Corners(12, 0)), false},
      {"a face of twelve corners, the tenth moved", gtest_geo::Sheet(Corners(12, 1)), false},
      {"a cube written closed", gtest_geo::Box(kCube), true},
  };
  std::vector<std::string> made;
  for (const auto& c : cases) {
    const auto make = [&]() {
      std::vector<ifc4::IfcPolygonalFaceSet*> sets;
      // Walks every body of the list from nullptr onward and adds its face sets to `sets`; only
      // the design's new items are compared.
      for (vnbrep* b = hsaVNBrepList_getNext(c.body, nullptr); b; b = hsaVNBrepList_getNext(c.body, b))
        FaceSetsOfBrep(b, c.wantSolid, sets);
    };
    const std::string fresh = AddedFresh(Design(), make);
    // An empty text would mean the case added no items, leaving the equality checks below with
    // nothing to compare.
    ASSERT_NE(fresh, "") << c.what;
    EXPECT_EQ(Added(Design(), make), fresh) << c.what;
    EXPECT_EQ(Added(Design(), make), fresh) << c.what << ", again";
    made.push_back(fresh);
  }
  // The cases differ where they should: the longer cube's corners, the colours, the closure, a
  // corner far along a loop.
  for (size_t i : {1, 2, 9}) EXPECT_NE(made[i], made[0]) << cases[i].what;
  // Case 8 differs from case 7 only at the tenth corner, so the texts must differ there.
  EXPECT_NE(made[8], made[7]);
}

TEST_F(ShapeBuilders, ADegenerateFaceOpensTheFaceSet) {
  // Two pairs of opposite corners closer than the point tolerance (0.001): two distinct corners.
  Polys list = gtest_geo::BoxPolygons(kCube);
  Polys sliver = gtest_geo::Polygon({{0, 0, 0}, {10, 0, 0}, {0.0006, 0.0006, 0}, {10.0006, 0.0004, 0}});
  ASSERT_EQ(hsaVNPolyList_append(list, sliver.Address()), 0);
  // A closed set is requested, yet the sliver is left out of the six faces and the set is marked
  // open.
  ifc4::IfcPolygonalFaceSet* set = FaceSet(list);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->Faces().size(), 6u);
  EXPECT_EQ(set->Closed(), ROSE_FALSE);
}

TEST_F(ShapeBuilders, FacesOfTwoMaterialsGetAColourMap) {
  Breps box = gtest_geo::Box(kCube);
  GiveTwoMaterials(box);
  ItemList items;
  ASSERT_TRUE(FaceSetBodies(hsaVNBrepList_getBrep(box, 0), true, items));
  auto* set = rose_cast<ifc4::IfcPolygonalFaceSet>(items.at(0));
  ASSERT_NE(set, nullptr);
  const auto maps = gtest_geo::InstancesOf(Design(), ifc4::IfcIndexedColourMap::Domain());
  ASSERT_EQ(maps.size(), 1u);
  auto* map = rose_cast<ifc4::IfcIndexedColourMap>(maps[0]);
  EXPECT_EQ(map->MappedTo(), set);
  const auto* colours = map->Colours();
  ASSERT_NE(colours, nullptr);
  ASSERT_EQ(colours->ColourList().size(), 2u);
  // One colour index per face, in face order.
  ASSERT_EQ(map->ColourIndex().size(), set->Faces().size());
  int glass = 0;
  for (size_t i = 0; i < map->ColourIndex().size(); ++i) {
    const int64_t index = map->ColourIndex()[i];
    // Indices are 1-based into the two-entry colour list, hence index - 1 below.
    ASSERT_TRUE(index == 1 || index == 2) << index;
    const auto rgb = colours->ColourList()[static_cast<size_t>(index - 1)];
    // Exactly one face must carry the colour (0.7, 0.9, 1.0), compared without tolerance.
    if (rgb[0] == 0.7 && rgb[1] == 0.9 && rgb[2] == 1.0) ++glass;
  }
  EXPECT_EQ(glass, 1);
}

TEST_F(ShapeBuilders, HolesBecomeInnerIndexListsWhenTheyHaveThreeCorners) {
  // In the second case corner 3 is about 0.00057 from corner 1, so the hole has two distinct
  // corners; it is dropped and the face stays a plain indexed face.
  const struct {
    const char* what;
    std::vector<DPoint3d> hole;
    bool withVoids;
  } cases[] = {
      {"a square hole", {{2, 2, 0}, {2, 4, 0}, {4, 4, 0}, {4, 2, 0}}, true},
      {"a hole of two distinct corners", {{2, 2, 0}, {2, 4, 0}, {2.0004, 2.0004, 0}}, false},
  };
  for (const auto& c : cases) {
    Polys square = gtest_geo::Polygon({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    ASSERT_EQ(hsaVNPolyList_appendHoleSingle(square, c.hole.data(), static_cast<int>(c.hole.size())), 0);
    ifc4::IfcPolygonalFaceSet* set = FaceSet(square, true);
    ASSERT_NE(set, nullptr) << c.what;
    ASSERT_EQ(set->Faces().size(), 1u) << c.what;
    auto* withVoids = rose_cast<ifc4::IfcIndexedPolygonalFaceWithVoids>(set->Faces()[0]);
    EXPECT_EQ(withVoids != nullptr, c.withVoids) << c.what;
    EXPECT_EQ(set->Faces()[0]->CoordIndex().size(), 4u) << c.what;
    if (withVoids) {
      ASSERT_EQ(withVoids->InnerCoordIndices().size(), 1u);
      EXPECT_EQ(withVoids->InnerCoordIndices()[0].size(), 4u);
      // Four outer corners plus four hole corners, none of them shared.
      EXPECT_EQ(CoordinateCount(set), 8u);
    }
  }
}

TEST_F(ShapeBuilders, FacetedSolidsAndSurfaces) {
  Breps box = gtest_geo::Box(kCube);
  ItemList items;
  ASSERT_TRUE(FacetedBody(hsaVNBrepList_getBrep(box, 0), items));
  auto* solid = rose_cast<ifc4::IfcFacetedBrep>(items.at(0));
  ASSERT_NE(solid, nullptr);
  const auto* shell = solid->Outer();
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->CfsFaces().size(), 6u);
  // Eight points for six four-cornered faces: the corners are shared between faces rather than
  // repeated.
  EXPECT_EQ(CountOf(Design(), ifc4::IfcCartesianPoint::Domain()), 8u);  // the corners, shared
  const auto* loop = shell->CfsFaces()[0]->Bounds()[0]->Bound<ifc4::IfcPolyLoop>();
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->Polygon().size(), 4u);

  // A sheet: an open shell in a shell-based surface model.
  Polys square = gtest_geo::Polygon({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
  Breps sheets;
  ASSERT_EQ(hsaVNBrepList_constructFromPolyList(sheets.Out(), square.Address()), 0);
  vnbreplist* sheet = sheets;
  ASSERT_EQ(hsaVNBrep_getType(hsaVNBrepList_getBrep(sheet, 0)), 2);
  // `items` still holds the solid at index 0, so the sheet's item is expected at index 1.
  ASSERT_TRUE(FacetedBody(hsaVNBrepList_getBrep(sheet, 0), items));
  auto* surface = rose_cast<ifc4::IfcShellBasedSurfaceModel>(items.at(1));
  ASSERT_NE(surface, nullptr);
  ASSERT_EQ(surface->SbsmBoundary().size(), 1u);
  // The single boundary shell must be an open shell.
  EXPECT_NE(surface->SbsmBoundary()[0]._IfcOpenShell(), nullptr);
}

TEST_F(ShapeBuilders, FaceBoundsHoldEachPointOnce) {
  // bounds is the face's expected bound count and holePoints the point count of its second bound;
  // (2, 4) repeated, or (2, 4) and (2.0004, 4) 0.0004 apart, merge into one point, leaving three.
  const struct {
    const char* what;
    std::vector<DPoint3d> hole;
    size_t bounds, holePoints;
  } cases[] = {
      {"a repeated corner", {{2, 2, 0}, {2, 4, 0}, {2, 4, 0}, {4, 4, 0}}, 2, 3},
      {"corners closer than the point tolerance", {{2, 2, 0}, {2, 4, 0}, {2.0004, 4, 0}, {4, 4, 0}}, 2, 3},
      {"two distinct corners", {{2, 2, 0}, {2, 4, 0}, {2.0004, 2.0004, 0}}, 1, 0},
  };
  for (const auto& c : cases) {
    Polys square = gtest_geo::Polygon({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    ASSERT_EQ(hsaVNPolyList_appendHoleSingle(square, c.hole.data(), static_cast<int>(c.hole.size())), 0);
    ifc4::IfcConnectedFaceSet* shell = PolyList_ToShell(square, true);
    ASSERT_NE(shell, nullptr) << c.what;
    const auto bounds = shell->CfsFaces()[0]->Bounds();
    ASSERT_EQ(bounds.size(), c.bounds) << c.what;
    if (c.bounds == 2) {
      EXPECT_EQ(bounds[1]->Bound<ifc4::IfcPolyLoop>()->Polygon().size(), c.holePoints) << c.what;
    }
  }
  // The shells built in the loop all stay in the design, so the saved file checks each of them.
  hsa::testing::ExpectValidIfcFile(Save("bounds.ifc"), "IFC4");
}

TEST_F(ShapeBuilders, AFaceThatFailsOpensTheShell) {
  Polys list = gtest_geo::BoxPolygons(kCube);
  Polys sliver = gtest_geo::Polygon({{0, 0, 0}, {10, 0, 0}, {0.0006, 0.0006, 0}, {10.0006, 0.0004, 0}});
  ASSERT_EQ(hsaVNPolyList_append(list, sliver.Address()), 0);
  // The sliver is left out of the six faces and the shell becomes an IfcOpenShell.
  ifc4::IfcConnectedFaceSet* shell = PolyList_ToShell(list, false);
  ASSERT_NE(rose_cast<ifc4::IfcOpenShell>(shell), nullptr);
  EXPECT_EQ(shell->CfsFaces().size(), 6u);
  Polys closed = gtest_geo::BoxPolygons(kCube);
  // The same cube without the sliver gives a closed shell, so the failed face alone opens it.
  EXPECT_NE(rose_cast<ifc4::IfcClosedShell>(PolyList_ToShell(closed, false)), nullptr);
}

TEST_F(ShapeBuilders, TheFilterChoosesTheItemKind) {
  const struct {
    const char* filter;
    RoseDomain* kind;  // null: no item
  } cases[] = {
      {"", ifc4::IfcPolygonalFaceSet::Domain()},
      {"EXCLUDE_DOMAIN IfcPolygonalFaceSet;", ifc4::IfcFacetedBrep::Domain()},
      {"EXCLUDE_DOMAIN IfcPolygonalFaceSet IfcConnectedFaceSet;", nullptr},
  };
  for (const auto& c : cases) {
    // Begin applies this case's filter before the bodies are added.
    Begin(c.filter);
    Breps box = gtest_geo::Box(kCube);
    CRepresentations representations;
    representations.AddBodies(box, true);
    const ItemList& items = representations.BodyItems();
    // With both face sets and connected face sets excluded, no body item can be made and none is
    // added.
    if (!c.kind) {
      EXPECT_TRUE(items.empty()) << c.filter;
      continue;
    }
    ASSERT_EQ(items.size(), 1u) << c.filter;
    // Compares the instance's class as RoseObject reports it.
    EXPECT_EQ(items[0]->RoseObject::Domain(), c.kind) << c.filter;
  }
}

TEST_F(ShapeBuilders, TheWrittenItemsPassTheChecks) {
  Breps box = gtest_geo::Box(kCube);
  GiveTwoMaterials(box);
  ItemList items;
  ASSERT_TRUE(FaceSetBodies(hsaVNBrepList_getBrep(box, 0), true, items));
  // The face set and faceted B-rep of one two-material cube, together with a face with a hole, go
  // into one design whose saved file must pass the IFC4 checks.
  ASSERT_TRUE(FacetedBody(hsaVNBrepList_getBrep(box, 0), items));
  Polys square = gtest_geo::Polygon({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
  const DPoint3d hole[] = {{2, 2, 0}, {2, 4, 0}, {4, 4, 0}, {4, 2, 0}};
  hsaVNPolyList_appendHoleSingle(square, hole, 4);
  ASSERT_NE(FaceSet(square, true), nullptr);
  hsa::testing::ExpectValidIfcFile(Save("shapes.ifc"), "IFC4");
}

}  // namespace
