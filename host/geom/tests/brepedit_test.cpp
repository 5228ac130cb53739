// B-rep editing: dropped sheets, merged faces, per-polygon data, symbology records, planar and
// faceted bodies of elements. Expected values worked out by hand.
#include <gtest/gtest.h>

#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/props.h>
#include <hsa/framework/types.h>
#include <hsa/geom/brepedit.h>
#include <hsa/geom/lines.h>
#include <hsa/testhost.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "form_fixture.h"

namespace {

// Element positions follow the order below.
const char* kElements = R"(
  {"id": 1, "pos": 1, "type": 6, "colour": 4, "level": 3,
   "vertices": [[0, 0, 500], [4000, 0, 500], [4000, 3000, 500], [0, 3000, 500]],
   "holes": [[[1000, 1000, 500], [2000, 1000, 500], [2000, 2000, 500], [1000, 2000, 500]]]},
  {"id": 2, "pos": 2, "type": 2, "name": "TWO", "origin": [0, 0, 0], "components": [
     {"type": 6, "vertices": [[0, 0, 0], [10, 0, 0], [10, 10, 0], [0, 10, 0]]},
     {"type": 6, "vertices": [[20, 0, 0], [30, 0, 0], [20, 10, 0]]}]},
  {"id": 3, "pos": 3, "type": 4, "vertices": [[0, 0, 0], [10, 0, 0], [10, 10, 0]]},
  {"id": 4, "pos": 4, "type": 17, "text": "T", "origin": [0, 0, 0]}
)";

class BrepEdit : public ::testing::Test {
 protected:
  void SetUp() override { geomtest::LoadElements(kElements, "hsageom-brepedit.plx"); }
  void TearDown() override { hsa::Session::Get().Reset(); }

  static KCElementDescr* Read(uint32_t pos) {
    KCElementDescr* d = nullptr;
    EXPECT_EQ(hsaElmdscr_read(&d, pos, hsaModelRef_getActive()), HSA_SUCCESS);
    return d;
  }
};

vnbreplist* Polyline(std::vector<DPoint3d> pts) {
  vnbreplist* l = nullptr;
  EXPECT_EQ(hsaVNBrepList_constructFromLineStringList(&l, pts.data(), static_cast<int>(pts.size())), 0);
  return l;
}

double Area(const vnbreplist* l) {
  double area = 0;
  EXPECT_EQ(hsaVNBrepList_getMassProperties(l, &area, nullptr, nullptr), 0);
  return area;
}

int PointCount(vnbrep* b) {
  vnpolylist* p = nullptr;
  EXPECT_EQ(hsaVNBrep_getPolyList(b, &p, 0), 0);
  int n = 0;
  for (int i = 0; i < hsaVNPolyList_getCount(p); ++i) n += hsaVNPoly_getPoints(hsaVNPolyList_getPoly(p, i), nullptr, 0);
  hsaVNPolyList_free(&p);
  return n;
}

TEST_F(BrepEdit, DropSplitsASheetIntoItsBoundaryAndOneCurveListPerHole) {
  // 10 x 6 with a 2 x 3 rectangular hole and a circular hole of radius 1.5 at (7, 3).
  vnbreplist* wires = Polyline({{0, 0, 0}, {10, 0, 0}, {10, 6, 0}, {0, 6, 0}, {0, 0, 0}});
  vnbreplist* rect = Polyline({{1, 1, 0}, {1, 4, 0}, {3, 4, 0}, {3, 1, 0}, {1, 1, 0}});
  Transform at = Transform::Identity();
  at.form3d[0][3] = 7, at.form3d[1][3] = 3;
  vnbreplist* circle = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructFromArcParameters(&circle, &at, 1.5, 1.5, 0, 2 * M_PI), 0);
  ASSERT_EQ(hsaVNBrepList_append(wires, &rect), 0);
  ASSERT_EQ(hsaVNBrepList_append(wires, &circle), 0);
  vnbreplist* sheet = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructSheetFromWireBreps(&sheet, wires), 0);
  hsaVNBrepList_free(&wires);
  ASSERT_EQ(hsaVNBrep_setSymbology(hsaVNBrepList_getBrep(sheet, 0), 5, 1, 2, 3), 0);

  vnbreplist* boundary = nullptr;
  vnitemlist* holes = nullptr;
  ASSERT_EQ(hsaVNBrep_drop(hsaVNBrepList_getBrep(sheet, 0), &boundary, &holes), 0);
  ASSERT_EQ(hsaVNBrepList_getCount(boundary), 1);
  EXPECT_EQ(hsaVNBrepList_getType(boundary), 3);
  double length = 0;
  ASSERT_EQ(hsaVNBrepList_getMassProperties(boundary, &length, nullptr, nullptr), 0);
  EXPECT_NEAR(length, 32, 1e-12);  // closed: the first point repeated
  int colour = 0;
  uint32_t level = 0;
  ASSERT_EQ(hsaVNBrep_getSymbology(hsaVNBrepList_getBrep(boundary, 0), &colour, nullptr, nullptr, &level), 0);
  EXPECT_EQ(colour, 5);
  EXPECT_EQ(level, 3u);

  ASSERT_EQ(hsaVNEntityList_getCount(holes), 2);
  // The rectangular hole: four lines from corner to corner, in the hole's order.
  auto* lines = static_cast<vnbreplist*>(hsaVNItemList_getVal(holes, 0));
  ASSERT_EQ(hsaVNBrepList_getCount(lines), 4);
  const DPoint3d corners[] = {{1, 1, 0}, {1, 4, 0}, {3, 4, 0}, {3, 1, 0}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    DPoint3d a, b;
    ASSERT_EQ(hsaVNBrep_wireGetEndPoints(hsaVNBrepList_getBrep(lines, i), &a, &b), 0);
    EXPECT_LT(a.Distance(corners[i]), 1e-12);
    EXPECT_LT(b.Distance(corners[(i + 1) % 4]), 1e-12);
  }
  // The circular hole: one exact full circle about (7, 3).
  auto* arc = static_cast<vnbreplist*>(hsaVNItemList_getVal(holes, 1));
  ASSERT_EQ(hsaVNBrepList_getCount(arc), 1);
  EXPECT_TRUE(hsaVNBrepList_isFullCircle(arc, 1e-4));
  Transform frame;
  double r1 = 0, r2 = 0, start = 0, end = 0;
  ASSERT_EQ(hsaVNBrep_getArcParameters(hsaVNBrepList_getBrep(arc, 0), &frame, &r1, &r2, &start, &end), 0);
  EXPECT_NEAR(r1, 1.5, 1e-9);
  EXPECT_NEAR(r2, 1.5, 1e-9);
  EXPECT_NEAR(end - start, 2 * M_PI, 1e-12);
  EXPECT_NEAR(frame.form3d[0][3], 7, 1e-9);
  EXPECT_NEAR(frame.form3d[1][3], 3, 1e-9);
  hsaVNItemList_free(&holes);
  hsaVNBrepList_free(&boundary);
  hsaVNBrepList_free(&sheet);

  // A circle sheet keeps its exact arc on the boundary and has no holes.
  ASSERT_EQ(hsaVNBrepList_constructCircle(&sheet, 2), 0);
  ASSERT_EQ(hsaVNBrep_drop(hsaVNBrepList_getBrep(sheet, 0), &boundary, &holes), 0);
  ASSERT_EQ(hsaVNBrep_getArcParameters(hsaVNBrepList_getBrep(boundary, 0), nullptr, &r1, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(r1, 2);
  EXPECT_EQ(hsaVNEntityList_getCount(holes), 0);
  hsaVNItemList_free(&holes);
  hsaVNBrepList_free(&boundary);
  hsaVNBrepList_free(&sheet);
}

// A box 2 x 3 x 4 whose faces across y are each split in two at a height, its faces across x left
// whole, as a writer splits a face where something meets it: the split vertices lie along the whole
// faces' edges, and the faces close a solid. Split lower on one side than the other, the faces on the
// x sides meet vertices at two heights; split off their line (a vertex standing out of the box by
// more than the tolerance), they close nothing.
TEST_F(BrepEdit, FacesSplitAlongTheirNeighboursEdgesCloseASolid) {
  const struct {
    const char* what;
    double front, back, out;  // split heights, and how far the split vertices stand off the box in y
    int type;
  } cases[] = {{"both at 2", 2, 2, 0, 1}, {"at 1 and 3", 1, 3, 0, 1}, {"off the box", 2, 2, 0.01, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::vector<DPoint3d>> faces = {
        {{0, 0, 0}, {0, 3, 0}, {2, 3, 0}, {2, 0, 0}},  // bottom
        {{0, 0, 4}, {2, 0, 4}, {2, 3, 4}, {0, 3, 4}},  // top
        {{2, 0, 0}, {2, 3, 0}, {2, 3, 4}, {2, 0, 4}},  // x = 2, whole
        {{0, 3, 0}, {0, 0, 0}, {0, 0, 4}, {0, 3, 4}},  // x = 0, whole
    };
    const double f = c.front, b = c.back, o = c.out;
    faces.push_back({{0, 0, 0}, {2, 0, 0}, {2, -o, f}, {0, -o, f}});  // y = 0, split
    faces.push_back({{0, -o, f}, {2, -o, f}, {2, 0, 4}, {0, 0, 4}});
    faces.push_back({{2, 3, 0}, {0, 3, 0}, {0, 3 + o, b}, {2, 3 + o, b}});  // y = 3, split
    faces.push_back({{2, 3 + o, b}, {0, 3 + o, b}, {0, 3, 4}, {2, 3, 4}});
    vnpolylist* polygons = nullptr;
    for (const auto& face : faces) {
      vnpolylist* one = nullptr;
      ASSERT_EQ(hsaVNPolyList_construct(&one, face.data(), static_cast<int>(face.size())), 0);
      if (!polygons)
        polygons = one;
      else
        ASSERT_EQ(hsaVNPolyList_append(polygons, &one), 0);
    }
    vnbreplist* body = nullptr;
    ASSERT_EQ(hsaVNBrepList_constructFromPolyList(&body, &polygons), 0);
    EXPECT_EQ(hsaVNBrepList_getType(body), c.type);
    if (c.type == 1) {
      double volume = 0;
      ASSERT_EQ(hsaVNBrepList_getMassProperties(body, &volume, nullptr, nullptr), 0);
      EXPECT_NEAR(volume, 24, 1e-9);
    }
    hsaVNBrepList_free(&body);
  }
}

TEST_F(BrepEdit, MergeFacesJoinsCoplanarTrianglesOfOneMaterial) {
  const DRange3d range{{0, 0, 0}, {2, 3, 4}};
  vnbreplist* box = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructSlab(&box, &range), 0);
  vnpolylist* triangles = nullptr;
  ASSERT_EQ(hsaVNBrepList_getPolyList(box, &triangles, 1), 0);
  hsaVNBrepList_free(&box);
  vnbreplist* solid = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructFromPolyList(&solid, &triangles), 0);

  const struct {
    const wchar_t* material;  // on face 1 alone: it no longer merges with its coplanar partner
    int faces;
  } cases[] = {{nullptr, 6}, {L"Oak", 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.faces);
    vnbreplist* l = nullptr;
    ASSERT_EQ(hsaVNBrepList_duplicate(&l, solid), 0);
    vnbrep* b = hsaVNBrepList_getBrep(l, 0);
    ASSERT_EQ(hsaVNBrep_getFaceCount(b), 12);
    ASSERT_EQ(hsaVNBrep_setRenderingMaterialName(b, 1, c.material), 0);
    ASSERT_EQ(hsaVNBrep_mergeFaces(b, 1e-6), 0);
    EXPECT_EQ(hsaVNBrep_getFaceCount(b), c.faces);
    double volume = 0, area = 0;
    ASSERT_EQ(hsaVNBrep_getMassProperties(b, &volume, &area, nullptr), 0);
    EXPECT_NEAR(volume, 24, 1e-9);
    EXPECT_NEAR(area, 52, 1e-9);
    hsaVNBrepList_free(&l);
  }
  hsaVNBrepList_free(&solid);
  EXPECT_EQ(hsaVNBrep_mergeFaces(nullptr, 1e-6), HSA_ERROR);
}

// A sheet of many facets (the grouping then goes through a grid of normal directions): a quarter
// cylinder stroked in 20 facets and a flat wall before it, every facet two triangles. The wall's
// second triangle leans by `lean` (well within the tolerance): its normal then lies on one side or
// the other of the wall's exact one, across a boundary of the grid for one sign.
TEST_F(BrepEdit, MergeFacesOfManyFacetsJoinsEveryCoplanarPair) {
  const struct {
    double lean;
    const wchar_t* material;  // on the first triangle alone: it no longer merges with its partner
    int faces;
  } cases[] = {{0, nullptr, 21}, {1e-9, nullptr, 21}, {-1e-9, nullptr, 21}, {-1e-9, L"Oak", 22}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lean << (c.material ? " with a material" : ""));
    const double r = 1000, h = 3000;
    std::vector<DPoint3d> base{{r, -2000, 0}};
    for (int k = 0; k <= 20; ++k) base.push_back({r * std::cos(k * M_PI / 40), r * std::sin(k * M_PI / 40), 0});
    vnpolylist* polys = nullptr;
    auto add = [&](std::vector<DPoint3d> pts) {
      vnpolylist* one = nullptr;
      ASSERT_EQ(hsaVNPolyList_construct(&one, pts.data(), static_cast<int>(pts.size())), 0);
      if (!polys)
        polys = one;
      else
        ASSERT_EQ(hsaVNPolyList_append(polys, &one), 0);
    };
    for (size_t k = 0; k + 1 < base.size(); ++k) {
      const DPoint3d a = base[k], b = base[k + 1];
      DPoint3d top = {a.x, a.y, h};
      if (k == 0) top.x += c.lean;
      add({a, b, {b.x, b.y, h}});
      add({a, {b.x, b.y, h}, top});
    }
    vnbreplist* sheet = nullptr;
    ASSERT_EQ(hsaVNBrepList_constructFromPolyList(&sheet, &polys), 0);
    ASSERT_EQ(hsaVNBrepList_getCount(sheet), 1);
    vnbrep* b = hsaVNBrepList_getBrep(sheet, 0);
    ASSERT_EQ(hsaVNBrep_getFaceCount(b), 42);
    ASSERT_EQ(hsaVNBrep_setRenderingMaterialName(b, 1, c.material), 0);
    ASSERT_EQ(hsaVNBrep_mergeFaces(b, 1e-6), 0);
    EXPECT_EQ(hsaVNBrep_getFaceCount(b), c.faces);
    hsaVNBrepList_free(&sheet);
  }
}

TEST_F(BrepEdit, SheetSimplifyMergesAdjacentSquaresAndDropsCollinearPoints) {
  vnbreplist *a = nullptr, *b = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructRectangle(&a, 1, 1), 0);
  ASSERT_EQ(hsaVNBrepList_constructRectangle(&b, 1, 1), 0);
  Transform shift = Transform::Identity();
  shift.form3d[0][3] = 1;
  ASSERT_EQ(hsaVNBrepList_transform(b, &shift), 0);
  ASSERT_EQ(hsaVNBrepList_append(a, &b), 0);
  vnpolylist* squares = nullptr;
  ASSERT_EQ(hsaVNBrepList_getPolyList(a, &squares, 0), 0);
  hsaVNBrepList_free(&a);
  vnbreplist* sheet = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructFromPolyList(&sheet, &squares), 0);
  ASSERT_EQ(hsaVNBrepList_getCount(sheet), 1);  // one sheet of two faces sharing an edge
  ASSERT_EQ(hsaVNBrepList_getFaceCount(sheet), 2);

  ASSERT_EQ(hsaVNBrepList_sheetSimplify(sheet), 0);
  EXPECT_EQ(hsaVNBrepList_getFaceCount(sheet), 1);
  EXPECT_NEAR(Area(sheet), 2, 1e-12);
  EXPECT_EQ(PointCount(hsaVNBrepList_getBrep(sheet, 0)), 4);  // the middle points are gone

  double perimeter = 0, area = 0;
  DPoint3d centroid;
  ASSERT_EQ(hsaVNBrep_sheetGetMassProperties(hsaVNBrepList_getBrep(sheet, 0), &perimeter, &area, &centroid), 0);
  EXPECT_NEAR(perimeter, 6, 1e-12);
  EXPECT_NEAR(area, 2, 1e-12);
  EXPECT_NEAR(centroid.x, 1, 1e-12);
  EXPECT_NEAR(centroid.y, 0.5, 1e-12);
  hsaVNBrepList_free(&sheet);
  EXPECT_EQ(hsaVNBrepList_sheetSimplify(nullptr), HSA_ERROR);
}

// Colour 9, style 2, weight 1, level 3, material "Brick".
void ExpectBrickRecord(const vnsymbology* s) {
  int colour = 0, style = 0, weight = 0;
  uint32_t level = 0;
  wchar_t material[32] = {};
  ASSERT_EQ(hsaVNSymbology_getAll(s, &colour, &style, &weight, &level), HSA_SUCCESS);
  EXPECT_EQ(colour, 9);
  EXPECT_EQ(style, 2);
  EXPECT_EQ(weight, 1);
  EXPECT_EQ(level, 3u);
  ASSERT_EQ(hsaVNSymbology_getMaterialName(s, material, 32), HSA_SUCCESS);
  EXPECT_EQ(std::wstring(material), L"Brick");
}

TEST_F(BrepEdit, PolygonsAndSymbologyRecordsCarryMaterialAndSymbology) {
  vnbreplist* l = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructRectangle(&l, 2, 1), 0);
  vnbrep* b = hsaVNBrepList_getBrep(l, 0);
  ASSERT_EQ(hsaVNBrep_setSymbology(b, 9, 2, 1, 3), 0);
  ASSERT_EQ(hsaVNBrep_setRenderingMaterialName(b, 0, L"Brick"), 0);

  vnpolylist* polys = nullptr;
  ASSERT_EQ(hsaVNBrep_getPolyList2(b, &polys), 0);
  ASSERT_EQ(hsaVNPolyList_getCount(polys), 1);
  vnsymbologylist* records = nullptr;
  ASSERT_EQ(hsaVNSymbologyList_construct(&records), HSA_SUCCESS);
  vnsymbology* s = hsaVNSymbologyList_getSymbology(records, 0);
  ASSERT_EQ(hsaVNPolyList_getSymbologySingle(polys, s), 0);
  ExpectBrickRecord(s);
  hsaVNSymbologyList_free(&records);
  hsaVNPolyList_free(&polys);

  // Round trip: the record read from one B-rep set on every B-rep of another list.
  ASSERT_EQ(hsaVNBrep_getSymbology2(b, &records), 0);
  vnbreplist* other = nullptr;
  const DRange3d range{{0, 0, 0}, {1, 1, 1}};
  ASSERT_EQ(hsaVNBrepList_constructSlab(&other, &range), 0);
  ASSERT_EQ(hsaVNBrepList_setSymbology2(other, hsaVNSymbologyList_getSymbology(records, 0)), 0);
  hsaVNSymbologyList_free(&records);
  ASSERT_EQ(hsaVNBrep_getSymbology2(hsaVNBrepList_getBrep(other, 0), &records), 0);
  s = hsaVNSymbologyList_getSymbology(records, 0);
  ExpectBrickRecord(s);  // the material on all six faces

  // A level given by name is resolved in the active model.
  ASSERT_EQ(hsaVNSymbology_setLevelNameCharString(s, "L"), HSA_SUCCESS);
  ASSERT_EQ(hsaVNBrepList_setSymbology2(other, s), 0);
  uint32_t level = 0;
  ASSERT_EQ(hsaVNBrep_getSymbology(hsaVNBrepList_getBrep(other, 0), nullptr, nullptr, nullptr, &level), 0);
  EXPECT_EQ(level, 1u);
  hsaVNSymbologyList_free(&records);

  // Faces of different materials give a record without material.
  ASSERT_EQ(hsaVNBrep_setRenderingMaterialName(hsaVNBrepList_getBrep(other, 0), 2, L"Glass"), 0);
  ASSERT_EQ(hsaVNBrep_getSymbology2(hsaVNBrepList_getBrep(other, 0), &records), 0);
  wchar_t material[32] = {};
  EXPECT_EQ(hsaVNSymbology_getMaterialName(hsaVNSymbologyList_getSymbology(records, 0), material, 32), HSA_ERROR);
  hsaVNSymbologyList_free(&records);
  hsaVNBrepList_free(&other);
  hsaVNBrepList_free(&l);
}

TEST_F(BrepEdit, PlanarSheetsOfAShapeWithAHoleLieInThePlaneFacingItsNormal) {
  KCElementDescr* d = Read(1);
  vnplane plane{{0, 0, 0}, {0, 0, -1}};
  vnbreplist* l = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructFromElmDscrPlanar(&l, d, &plane), 0);
  hsaElmdscr_freeAll(&d);
  ASSERT_EQ(hsaVNBrepList_getCount(l), 1);
  EXPECT_EQ(hsaVNBrepList_getType(l), 2);
  EXPECT_NEAR(Area(l), 4000.0 * 3000 - 1000.0 * 1000, 1e-3);
  DRange3d r;
  ASSERT_EQ(hsaVNBrepList_getRange(l, &r), 0);
  EXPECT_NEAR(r.low.z, 0, 1e-9);
  EXPECT_NEAR(r.high.z, 0, 1e-9);
  vnpolylist* polys = nullptr;
  ASSERT_EQ(hsaVNBrep_getPolyList2(hsaVNBrepList_getBrep(l, 0), &polys), 0);
  EXPECT_EQ(hsaVNPoly_getHoleCount(hsaVNPolyList_getPoly(polys, 0)), 1);
  DVec3d n;
  ASSERT_EQ(hsaVNPoly_getNormal(hsaVNPolyList_getPoly(polys, 0), &n), 0);
  EXPECT_NEAR(n.z, -1, 1e-12);
  hsaVNPolyList_free(&polys);
  int colour = 0;
  uint32_t level = 0;
  ASSERT_EQ(hsaVNBrep_getSymbology(hsaVNBrepList_getBrep(l, 0), &colour, nullptr, nullptr, &level), 0);
  EXPECT_EQ(colour, 4);
  EXPECT_EQ(level, 3u);
  hsaVNBrepList_free(&l);

  // A cell gives one sheet per closed component.
  d = Read(2);
  plane.normal = {0, 0, 1};
  ASSERT_EQ(hsaVNBrepList_constructFromElmDscrPlanar(&l, d, &plane), 0);
  hsaElmdscr_freeAll(&d);
  EXPECT_EQ(hsaVNBrepList_getCount(l), 2);
  EXPECT_NEAR(Area(l), 150, 1e-9);
  hsaVNBrepList_free(&l);
}

TEST_F(BrepEdit, FacettedBodiesOfACellAreItsComponentsBodies) {
  KCElementDescr* d = Read(2);
  vnbreplist* l = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructFacettedFromElmDscr(&l, d, 0.1), 0);
  hsaElmdscr_freeAll(&d);
  ASSERT_EQ(hsaVNBrepList_getCount(l), 2);
  EXPECT_EQ(hsaVNBrepList_getType(l), 2);
  EXPECT_NEAR(Area(l), 100 + 50, 1e-9);
  bool facetted = false;
  ASSERT_EQ(hsaVNBrepList_isFacetted(l, &facetted), 0);
  EXPECT_TRUE(facetted);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(hsaVNBrep_getImplementation(hsaVNBrepList_getBrep(l, i)), 2);
  hsaVNBrepList_free(&l);
}

TEST_F(BrepEdit, DisplayIsJournalledAndWirePlacementsAreOrthonormalised) {
  vnbreplist* l = Polyline({{0, 0, 0}, {1, 0, 0}});
  ASSERT_EQ(hsaVNBrepList_display(l, 3), 0);
  const auto entries = hsa::Session::Get().Journal("display");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Number("mode"), 3);
  EXPECT_EQ(entries[0].Number("breps"), 1);
  // Without a kept placement the wire answers the identity before and after.
  ASSERT_EQ(hsaVNBrepList_fixTransform(l), 0);
  Transform t;
  ASSERT_EQ(hsaVNBrep_getTransform(hsaVNBrepList_getBrep(l, 0), &t), 0);
  EXPECT_EQ(t.form3d[0][0], 1);
  EXPECT_EQ(t.form3d[1][1], 1);
  hsaVNBrepList_free(&l);
}

TEST_F(BrepEdit, BadInputAnswersAnError) {
  const DRange3d range{{0, 0, 0}, {1, 1, 1}};
  vnbreplist* solid = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructSlab(&solid, &range), 0);
  vnbreplist* wire = Polyline({{0, 0, 0}, {1, 0, 0}});
  vnbreplist* boundary = nullptr;
  vnitemlist* holes = nullptr;
  EXPECT_EQ(hsaVNBrep_drop(hsaVNBrepList_getBrep(solid, 0), &boundary, &holes), HSA_ERROR);
  EXPECT_EQ(hsaVNBrep_drop(hsaVNBrepList_getBrep(wire, 0), &boundary, &holes), HSA_ERROR);
  EXPECT_EQ(hsaVNBrep_drop(nullptr, &boundary, &holes), HSA_ERROR);
  EXPECT_EQ(hsaVNBrep_drop(hsaVNBrepList_getBrep(solid, 0), nullptr, nullptr), HSA_ERROR);
  EXPECT_EQ(boundary, nullptr);
  EXPECT_EQ(holes, nullptr);
  double area = 0;
  EXPECT_EQ(hsaVNBrep_sheetGetMassProperties(hsaVNBrepList_getBrep(solid, 0), nullptr, &area, nullptr), HSA_ERROR);
  EXPECT_EQ(hsaVNBrep_getPolyList2(nullptr, nullptr), HSA_ERROR);
  EXPECT_EQ(hsaVNBrep_getSymbology2(nullptr, nullptr), HSA_ERROR);
  EXPECT_EQ(hsaVNBrepList_setSymbology2(solid, nullptr), HSA_ERROR);
  EXPECT_EQ(hsaVNBrepList_display(nullptr, 0), HSA_ERROR);
  EXPECT_EQ(hsaVNBrepList_fixTransform(nullptr), HSA_ERROR);
  hsaVNBrepList_free(&wire);
  hsaVNBrepList_free(&solid);

  // Elements without closed curves or bodies: an open line string, a text; a null plane.
  vnplane plane{{0, 0, 0}, {0, 0, 1}};
  const vnplane flat{{0, 0, 0}, {0, 0, 0}};
  vnbreplist* l = nullptr;
  for (uint32_t pos : {3u, 4u}) {
    SCOPED_TRACE(pos);
    KCElementDescr* d = Read(pos);
    EXPECT_EQ(hsaVNBrepList_constructFromElmDscrPlanar(&l, d, &plane), HSA_ERROR);
    hsaElmdscr_freeAll(&d);
  }
  KCElementDescr* d = Read(1);
  EXPECT_EQ(hsaVNBrepList_constructFromElmDscrPlanar(&l, d, &flat), HSA_ERROR);
  EXPECT_EQ(hsaVNBrepList_constructFromElmDscrPlanar(&l, d, nullptr), HSA_ERROR);
  EXPECT_EQ(hsaVNBrepList_constructFacettedFromElmDscr(&l, d, 0), HSA_ERROR);
  hsaElmdscr_freeAll(&d);
  d = Read(4);
  EXPECT_EQ(hsaVNBrepList_constructFacettedFromElmDscr(&l, d, 0.1), HSA_ERROR);
  hsaElmdscr_freeAll(&d);
  EXPECT_EQ(l, nullptr);
}

// A B-rep's own tighter range is that of a list holding only it.
TEST(BrepRanges, OneBrepAnswersAsAListOfIt) {
  DRange3d box;
  box.low = {-5, 2, 0.25};
  box.high = {7.5, 40, 3};
  vnbreplist* slab = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructSlab(&slab, &box), 0);
  vnbreplist* sheet = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructRectangle(&sheet, 3, 4), 0);
  vnbreplist* wire = Polyline({{1, 1, 1}, {-2, 5, 0}, {3, 3, 9}});
  for (vnbreplist* l : {slab, sheet, wire}) {
    vnbrep* b = hsaVNBrepList_getBrep(l, 0);
    vnbreplist* alone = nullptr;
    ASSERT_EQ(hsaVNBrep_duplicate(&alone, b), 0);
    DRange3d one, list;
    ASSERT_EQ(hsaVNBrep_getRangeTighter(b, &one), 0);
    ASSERT_EQ(hsaVNBrepList_getRangeTighter(alone, &list), 0);
    EXPECT_EQ(std::memcmp(&one, &list, sizeof one), 0) << hsaVNBrep_getType(b);
    hsaVNBrepList_free(&alone);
  }
  DRange3d r;
  EXPECT_NE(hsaVNBrep_getRangeTighter(nullptr, &r), 0);
  EXPECT_NE(hsaVNBrep_getRangeTighter(hsaVNBrepList_getBrep(slab, 0), nullptr), 0);
  for (vnbreplist* l : {slab, sheet, wire}) hsaVNBrepList_free(&l);
}

// Everything a polygon list tells, one line per polygon.
std::string Describe(const vnpolylist* list) {
  std::ostringstream out;
  out.precision(17);
  vnsymbologylist* symbologies = nullptr;
  EXPECT_EQ(hsaVNSymbologyList_construct(&symbologies), 0);
  vnsymbology* s = hsaVNSymbologyList_getSymbology(symbologies, 0);
  auto loop = [&](int n, auto read) {
    std::vector<DPoint3d> p(static_cast<size_t>(n));
    read(p.data(), n);
    for (const DPoint3d& q : p) out << " (" << q.x << ' ' << q.y << ' ' << q.z << ')';
  };
  for (int i = 0; i < hsaVNPolyList_getCount(list); ++i) {
    vnpoly* poly = hsaVNPolyList_getPoly(const_cast<vnpolylist*>(list), i);
    int colour = 0, style = 0, weight = 0;
    uint32_t level = 0;
    wchar_t material[64] = L"";
    EXPECT_EQ(hsaVNPoly_getSymbology(poly, s), 0);
    hsaVNSymbology_getAll(s, &colour, &style, &weight, &level);
    hsaVNSymbology_getMaterialName(s, material, 64);
    out << "type " << hsaVNPoly_getType(poly) << " symbology " << colour << ' ' << style << ' ' << weight << ' '
        << level << ' ' << std::wstring(material).size() << ':';
    for (const wchar_t* c = material; *c; ++c) out << static_cast<int>(*c) << ',';
    loop(hsaVNPoly_getPoints(poly, nullptr, 0), [&](DPoint3d* p, int n) { hsaVNPoly_getPoints(poly, p, n); });
    for (int h = 0; h < hsaVNPoly_getHoleCount(poly); ++h) {
      out << " hole";
      loop(hsaVNPoly_getHolePoints(poly, h, nullptr, 0),
           [&](DPoint3d* p, int n) { hsaVNPoly_getHolePoints(poly, h, p, n); });
    }
    out << '\n';
  }
  hsaVNSymbologyList_free(&symbologies);
  return out.str();
}

// One list filled from B-rep after B-rep (more faces, fewer, holes, materials) holds what a
// new list of each holds.
TEST_F(BrepEdit, AFilledPolygonListHoldsWhatANewOneHolds) {
  KCElementDescr* d = Read(1);  // a sheet with a hole, colour 4, level 3
  vnbreplist* holed = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructFromElmdscr(&holed, d), 0);
  hsaElmdscr_freeAll(&d);
  DRange3d box;
  box.low = {0, 0, 0};
  box.high = {10, 20, 30};
  vnbreplist* slab = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructSlab(&slab, &box), 0);
  ASSERT_EQ(hsaVNBrep_setSymbology(hsaVNBrepList_getBrep(slab, 0), 2, 1, 3, 7), 0);
  vnbreplist* painted = nullptr;
  ASSERT_EQ(hsaVNBrepList_duplicate(&painted, slab), 0);
  ASSERT_EQ(hsaVNBrep_setRenderingMaterialName(hsaVNBrepList_getBrep(painted, 0), 0, L"Oak"), 0);
  ASSERT_EQ(hsaVNBrep_setRenderingMaterialName(hsaVNBrepList_getBrep(painted, 0), 4, L"Glass"), 0);
  vnbreplist* sheet = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructRectangle(&sheet, 3, 4), 0);

  vnpolylist* filled = nullptr;
  for (vnbreplist* l : {slab, holed, painted, sheet, painted, holed}) {
    const vnbrep* b = hsaVNBrepList_getBrep(l, 0);
    vnpolylist* fresh = nullptr;
    ASSERT_EQ(hsaVNBrep_getPolyList2(b, &fresh), 0);
    ASSERT_EQ(hsaVNBrep_fillPolyList(b, &filled), 0);
    EXPECT_EQ(Describe(filled), Describe(fresh));
    // A list the caller changed in between (as the export does) is filled the same way.
    hsaVNPolyList_reverseOrientation(filled);
    hsaVNPolyList_free(&fresh);
  }
  const std::string before = Describe(filled);
  EXPECT_NE(hsaVNBrep_fillPolyList(nullptr, &filled), 0);
  EXPECT_NE(hsaVNBrep_fillPolyList(hsaVNBrepList_getBrep(sheet, 0), nullptr), 0);
  EXPECT_EQ(Describe(filled), before);  // unchanged by a refusal
  hsaVNPolyList_free(&filled);
  for (vnbreplist* l : {holed, slab, painted, sheet}) hsaVNBrepList_free(&l);
}

}  // namespace
