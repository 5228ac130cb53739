// Plan topology of footprints and range trees, against layouts worked out by hand.
#include <gtest/gtest.h>
#include <hsa/geom/topology.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

vnbreplist* Box(double x0, double y0, double x1, double y1, double z0 = 0, double z1 = 2800, uint64_t user = 0) {
  DRange3d r;
  r.low = {x0, y0, z0};
  r.high = {x1, y1, z1};
  vnbreplist* l = nullptr;
  EXPECT_EQ(hsaVNBrepList_constructSlab(&l, &r), 0);
  if (user) hsaVNBrepList_setUserData2(l, user);
  return l;
}

// A plan body of boxes imprinted in order, topology inferred, face tree built.
struct Plan {
  explicit Plan(const std::vector<std::vector<double>>& boxes) {
    EXPECT_EQ(hsaVNBody2dList_construct(&body), 0);
    for (const auto& b : boxes) {
      vnbreplist* l = Box(b[0], b[1], b[2], b[3]);
      EXPECT_EQ(hsaVNBody2d_imprintBrepList(body, l, 2.0), 0);
      hsaVNBrepList_free(&l);
    }
    EXPECT_EQ(hsaVNBody2d_inferTopology(body, 0, 0.1, 0.0), 0);
    EXPECT_EQ(hsaVNBody2d_buildFaceRangeTree(body), 0);
  }
  ~Plan() { hsaVNBody2dList_free(&body); }
  vnface2d* At(double x, double y) {
    DPoint3d p{x, y, 0};
    return hsaVNBody2d_getSmallestContainingFace(body, &p);
  }
  int FootprintAt(double x, double y) {
    vnface2d* f = At(x, y);
    return f ? hsaVNFace2d_getFootprintIndex(f) : -1;
  }
  vnbody2dlist* body = nullptr;
};

double WireLength(vnbreplist* l) {
  double length = 0, unused = 0;
  DPoint3d c;
  EXPECT_EQ(hsaVNBrepList_getMassProperties(l, &length, &unused, &c), 0);
  return length;
}

// The faces of a plan: footprint index and area of each, in order.
std::vector<std::pair<int, double>> FacesOf(vnbody2dlist* body) {
  std::vector<std::pair<int, double>> out;
  for (int i = 0; i < hsaVNBody2d_getFaceCount(body); ++i)
    out.emplace_back(hsaVNFace2d_getFootprintIndex(hsaVNBody2d_getFace(body, i)),
                     hsaVNFace2d_getArea(hsaVNBody2d_getFace(body, i)));
  return out;
}

TEST(PlanTopology, InferringAgainGivesTheFacesOfOneInference) {
  // Off-grid corners, so that snapping moves them; a fourth footprint imprinted after an inference.
  const std::vector<std::vector<double>> boxes{
      {0.03, -100.04, 6000.07, 99.96}, {5900.01, 0.06, 6100.08, 4000.02}, {2000.04, -50.03, 2100.06, 49.97}};
  const std::vector<double> late{5950.02, 3000.07, 6050.04, 3100.01};
  Plan p(boxes);
  const auto once = FacesOf(p.body);
  ASSERT_EQ(once.size(), 3u);
  ASSERT_EQ(hsaVNBody2d_inferTopology(p.body, 0, 0.1, 0.0), 0);
  EXPECT_EQ(FacesOf(p.body), once);
  vnbreplist* l = Box(late[0], late[1], late[2], late[3]);
  ASSERT_EQ(hsaVNBody2d_imprintBrepList(p.body, l, 2.0), 0);
  hsaVNBrepList_free(&l);
  ASSERT_EQ(hsaVNBody2d_inferTopology(p.body, 0, 0.1, 0.0), 0);
  std::vector<std::vector<double>> all = boxes;
  all.push_back(late);
  Plan fresh(all);
  EXPECT_EQ(FacesOf(p.body), FacesOf(fresh.body));
  EXPECT_EQ(FacesOf(p.body).size(), 4u);
}

TEST(PlanTopology, OverlapGoesToTheSmallerFootprint) {
  // Wall 1 along x (6000 x 200), wall 2 along y (200 x 4000) overlapping it in a 100 x 100 square,
  // a column inside wall 1.
  Plan p({{0, -100, 6000, 100}, {5900, 0, 6100, 4000}, {2000, -50, 2100, 50}});
  ASSERT_EQ(hsaVNBody2d_getFaceCount(p.body), 3);
  struct Case {
    double x, y;
    int footprint;
  } cases[] = {
      {3000, 0, 0}, {6000, 2000, 1}, {5950, 50, 1},  // the overlap: wall 2 is smaller
      {2050, 0, 2}, {2000, 0, 2},                    // on the column's edge: the smaller face
      {1000, 0, 0}, {3000, 500, -1}, {7000, 0, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(p.FootprintAt(c.x, c.y), c.footprint) << c.x << ", " << c.y;
  EXPECT_NEAR(hsaVNFace2d_getArea(p.At(3000, 0)), 6000 * 200 - 100 * 100 - 100 * 100, 1e-6);
  EXPECT_NEAR(hsaVNFace2d_getArea(p.At(6000, 2000)), 200 * 4000, 1e-6);
}

TEST(PlanTopology, OverlappingWallsShareTheCornerBoundary) {
  Plan p({{0, -100, 6000, 100}, {5900, 0, 6100, 4000}});
  vnface2d *w1 = p.At(3000, 0), *w2 = p.At(6000, 2000);
  ASSERT_TRUE(w1 && w2);
  EXPECT_TRUE(hsaVNFace2d_isAdjacent(w1, w2));
  vnbreplist* common = nullptr;
  ASSERT_EQ(hsaVNFace2d_getCommonGeom(w1, w2, &common), 0);
  // One wire (6000, 0) - (5900, 0) - (5900, 100): the two edges of the square wall 2 took.
  ASSERT_EQ(hsaVNBrepList_getCount(common), 1);
  EXPECT_EQ(hsaVNBrepList_getType(common), 3);
  EXPECT_NEAR(WireLength(common), 200, 1e-6);
  hsaVNBrepList_free(&common);
}

TEST(PlanTopology, AdjacentPairsOfWallsAndASpace) {
  // The example storey: two walls and the space between them; a far wall touching nothing and a
  // wall meeting wall 1 only at a corner point.
  Plan p(
      {{0, -100, 6000, 100}, {5900, 0, 6100, 4000}, {0, 100, 5900, 4000}, {9000, 0, 9200, 3000}, {-200, 100, 0, 1000}});
  vnface2dlist* list = nullptr;
  ASSERT_EQ(hsaVNFace2dList_construct(&list), 0);
  for (auto [x, y] : {std::pair{3000.0, 0.0}, {6000, 2000}, {3000, 2000}, {9100, 1000}, {-100, 500}})
    ASSERT_EQ(hsaVNFace2dList_append(list, p.At(x, y)), 0);
  hsaVNFace2dList_append(list, p.At(3000, 0));  // a repeated face gives no second pair
  vnface2dlist *a = nullptr, *b = nullptr;
  ASSERT_EQ(hsaVNFace2dList_getAdjacentPairs(list, &a, &b), 0);
  ASSERT_EQ(hsaVNFace2dList_getCount(a), hsaVNFace2dList_getCount(b));
  std::vector<std::pair<int, int>> pairs;
  for (int i = 0; i < hsaVNFace2dList_getCount(a); ++i)
    pairs.push_back({hsaVNFace2d_getFootprintIndex(hsaVNFace2dList_getFace(a, i)),
                     hsaVNFace2d_getFootprintIndex(hsaVNFace2dList_getFace(b, i))});
  // Wall 1 - wall 2, wall 1 - space, wall 2 - space, space - the short wall (x = 0, y 100..1000).
  const std::vector<std::pair<int, int>> expected{{0, 1}, {0, 2}, {1, 2}, {2, 4}};
  EXPECT_EQ(pairs, expected);

  struct Shared {
    double x1, y1, x2, y2, length;
  } shared[] = {{3000, 0, 3000, 2000, 5900}, {6000, 2000, 3000, 2000, 3900}, {3000, 2000, -100, 500, 900}};
  for (const auto& s : shared) {
    vnbreplist* common = nullptr;
    ASSERT_EQ(hsaVNFace2d_getCommonGeom(p.At(s.x1, s.y1), p.At(s.x2, s.y2), &common), 0);
    EXPECT_NEAR(WireLength(common), s.length, 1e-6);
    hsaVNBrepList_free(&common);
  }
  // Touching at a point only: not adjacent, no common geometry.
  vnbreplist* none = nullptr;
  EXPECT_FALSE(hsaVNFace2d_isAdjacent(p.At(3000, 0), p.At(-100, 500)));
  EXPECT_EQ(hsaVNFace2d_getCommonGeom(p.At(3000, 0), p.At(-100, 500), &none), HSA_ERROR);
  hsaVNFace2dList_free(&a);
  hsaVNFace2dList_free(&b);
  hsaVNFace2dList_free(&list);
}

// Storeys sharing one plan: every copy of a layout finds the faces of the first, and a list naming
// each copy's faces pairs them as the list of one storey does.
TEST(PlanTopology, StackedCopiesOfALayoutShareTheFacesOfTheFirst) {
  const std::vector<std::vector<double>> storey{{0, -100, 6000, 100}, {5900, 0, 6100, 4000}, {0, 100, 5900, 4000}};
  std::vector<std::vector<double>> stacked;
  for (int copy = 0; copy < 3; ++copy) stacked.insert(stacked.end(), storey.begin(), storey.end());
  Plan once(storey), thrice(stacked);
  ASSERT_EQ(hsaVNBody2d_getFaceCount(thrice.body), 3);
  const std::vector<std::pair<double, double>> points{{3000, 0}, {6000, 2000}, {5950, 50}, {3000, 2000}};
  for (auto [x, y] : points) EXPECT_EQ(thrice.FootprintAt(x, y), once.FootprintAt(x, y)) << x << " " << y;
  const auto pairs = [&](Plan& plan, int copies) {
    vnface2dlist* list = nullptr;
    EXPECT_EQ(hsaVNFace2dList_construct(&list), 0);
    for (int copy = 0; copy < copies; ++copy)
      for (auto [x, y] : points) hsaVNFace2dList_append(list, plan.At(x, y));
    vnface2dlist *a = nullptr, *b = nullptr;
    EXPECT_EQ(hsaVNFace2dList_getAdjacentPairs(list, &a, &b), 0);
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < hsaVNFace2dList_getCount(a); ++i)
      out.push_back({hsaVNFace2d_getFootprintIndex(hsaVNFace2dList_getFace(a, i)),
                     hsaVNFace2d_getFootprintIndex(hsaVNFace2dList_getFace(b, i))});
    hsaVNFace2dList_free(&a);
    hsaVNFace2dList_free(&b);
    hsaVNFace2dList_free(&list);
    return out;
  };
  const std::vector<std::pair<int, int>> expected{{0, 1}, {0, 2}, {1, 2}};
  EXPECT_EQ(pairs(once, 1), expected);
  EXPECT_EQ(pairs(thrice, 3), expected);
}

TEST(PlanTopology, GapsWithinTheToleranceAreSnappedShut) {
  // Two slabs 0.04 apart (below the topology tolerance 0.1) meet; 5 apart they do not.
  for (auto [gap, adjacent] : {std::pair{0.04, true}, {5.0, false}}) {
    Plan p({{0, 0, 1000, 1000}, {1000 + gap, 0, 2000, 1000}});
    EXPECT_EQ(hsaVNFace2d_isAdjacent(p.At(500, 500), p.At(1500, 500)), adjacent) << gap;
  }
}

TEST(PlanTopology, HolesAndErrors) {
  vnbody2dlist* body = nullptr;
  ASSERT_EQ(hsaVNBody2dList_construct(&body), 0);
  // A sheet with a hole: the hole is not part of the face.
  std::vector<DPoint3d> outer{{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}, {0, 1000, 0}};
  vnpolylist* poly = nullptr;
  ASSERT_EQ(hsaVNPolyList_construct(&poly, outer.data(), 4), 0);
  std::vector<DPoint3d> hole{{400, 400, 0}, {600, 400, 0}, {600, 600, 0}, {400, 600, 0}};
  ASSERT_EQ(hsaVNPolyList_appendHoleSingle(poly, hole.data(), 4), 0);
  vnbreplist* sheet = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructFromPolyList(&sheet, &poly), 0);
  DPoint3d centre{500, 500, 0}, ring{200, 200, 0};
  EXPECT_EQ(hsaVNBody2d_imprintBrepList(body, sheet, 2.0), 0);
  EXPECT_EQ(hsaVNBody2d_getSmallestContainingFace(body, &ring), nullptr);  // topology not inferred yet
  ASSERT_EQ(hsaVNBody2d_inferTopology(body, 0, 0.1, 0.0), 0);
  EXPECT_EQ(hsaVNBody2d_getSmallestContainingFace(body, &centre), nullptr);
  vnface2d* f = hsaVNBody2d_getSmallestContainingFace(body, &ring);  // without the tree: a scan
  ASSERT_NE(f, nullptr);
  EXPECT_NEAR(hsaVNFace2d_getArea(f), 1e6 - 4e4, 1e-6);
  int token = 7;
  hsaVNFace2d_setUserData(f, &token);
  EXPECT_EQ(hsaVNFace2d_getUserData(f), &token);
  vnbreplist* faceSheets = nullptr;
  ASSERT_EQ(hsaVNFace2d_getBrepList(f, &faceSheets), 0);
  double perimeter = 0, area = 0;
  DPoint3d c;
  EXPECT_EQ(hsaVNBrepList_sheetGetMassProperties(faceSheets, &perimeter, &area, &c), 0);
  EXPECT_NEAR(perimeter, 4000 + 800, 1e-6);
  hsaVNBrepList_free(&faceSheets);

  // A wire or a vertical sheet gives no footprint.
  std::vector<DPoint3d> line{{0, 0, 0}, {100, 0, 0}};
  vnbreplist* wire = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructFromLineStringList(&wire, line.data(), 2), 0);
  EXPECT_EQ(hsaVNBody2d_imprintBrepList(body, wire, 2.0), HSA_ERROR);
  EXPECT_EQ(hsaVNBody2d_imprintBrepList(nullptr, sheet, 2.0), HSA_ERROR);
  EXPECT_EQ(hsaVNBody2d_inferTopology(nullptr, 0, 0.1, 0.0), HSA_ERROR);
  EXPECT_EQ(hsaVNFace2d_getCommonGeom(f, f, &faceSheets), HSA_ERROR);
  EXPECT_FALSE(hsaVNFace2d_isAdjacent(nullptr, f));
  hsaVNBrepList_free(&wire);
  hsaVNBrepList_free(&sheet);
  hsaVNBody2dList_free(&body);
  EXPECT_EQ(body, nullptr);
}

// Footprints may meet unless, of every group lying within reach of one another (twice the two
// tolerances, 4.2 here), all are alike: the same points in x and y, in order.
TEST(PlanTopology, FootprintsMeetUnlessEveryNearGroupIsAlike) {
  struct Sheet {
    double x0, x1, z;
    int start;  // the corner the outline starts from
  };
  const auto make = [](const Sheet& s) {
    const DPoint3d corners[4] = {{s.x0, 0, s.z}, {s.x1, 0, s.z}, {s.x1, 200, s.z}, {s.x0, 200, s.z}};
    DPoint3d outline[4];
    for (int i = 0; i < 4; ++i) outline[i] = corners[(i + s.start) % 4];
    vnpolylist* polygon = nullptr;
    vnbreplist* sheet = nullptr;
    EXPECT_EQ(hsaVNPolyList_construct(&polygon, outline, 4), 0);
    EXPECT_EQ(hsaVNBrepList_constructFromPolyList(&sheet, &polygon), 0);
    return sheet;
  };
  const struct {
    const char* what;
    std::vector<Sheet> sheets;
    bool mayMeet;
  } cases[] = {
      {"one", {{0, 1000, 0, 0}}, false},
      {"stacked alike", {{0, 1000, 0, 0}, {0, 1000, 3000, 0}, {0, 1000, 6000, 0}}, false},
      {"stacked, drawn from another corner", {{0, 1000, 0, 0}, {0, 1000, 3000, 2}}, true},
      {"two alike, then one drawn from another corner",
       {{0, 1000, 0, 0}, {0, 1000, 3000, 0}, {0, 1000, 6000, 1}},
       true},
      {"end to end", {{0, 1000, 0, 0}, {1000, 2000, 0, 0}}, true},
      {"just within the reach", {{0, 1000, 0, 0}, {1004.1, 2000, 0, 0}}, true},
      {"just beyond the reach", {{0, 1000, 0, 0}, {1004.3, 2000, 0, 0}}, false},
      {"stacks far apart", {{0, 1000, 0, 0}, {0, 1000, 3000, 0}, {5000, 6000, 0, 0}, {5000, 6000, 3000, 0}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<vnbreplist*> sheets;
    for (const Sheet& s : c.sheets) sheets.push_back(make(s));
    sheets.push_back(nullptr);  // a product without a body takes no part
    EXPECT_EQ(hsaVNBrepList_footprintsMayMeet(sheets.data(), sheets.size(), 2.0, 0.1), c.mayMeet);
    for (vnbreplist*& sheet : sheets) hsaVNBrepList_free(&sheet);
  }
}

// Footprints alike: the B-reps other than wires, in order, with the same faces in x and y; wires
// anywhere in either list and heights take no part.
TEST(PlanTopology, FootprintsAlikeSkipWiresAndHeights) {
  // One list from letters: a square at height 0 or 500, another square, a wire.
  const auto make = [](const char* parts) {
    vnbreplist* list = nullptr;
    for (const char* p = parts; *p; ++p) {
      vnbreplist* part = nullptr;
      if (*p == 'w') {
        const DPoint3d line[2] = {{0, 0, 0}, {100, 0, 0}};
        EXPECT_EQ(hsaVNBrepList_constructFromLineStringList(&part, line, 2), 0);
      } else {
        const double x = *p == 't' ? 300 : 0, z = *p == 'h' ? 500 : 0;
        DPoint3d outline[4] = {{x, 0, z}, {x + 200, 0, z}, {x + 200, 200, z}, {x, 200, z}};
        vnpolylist* polygon = nullptr;
        EXPECT_EQ(hsaVNPolyList_construct(&polygon, outline, 4), 0);
        EXPECT_EQ(hsaVNBrepList_constructFromPolyList(&part, &polygon), 0);
      }
      if (!list)
        list = part;
      else
        EXPECT_EQ(hsaVNBrepList_append(list, &part), 0);
    }
    return list;
  };
  const struct {
    const char *a, *b;
    bool alike;
  } cases[] = {
      {"s", "h", true},    {"s", "t", false},  {"ws", "h", true},   {"sw", "hww", true},
      {"swt", "st", true}, {"st", "s", false}, {"s", "ht", false},  {"st", "ts", false},
      {"w", "ww", true},   {"sw", "w", false}, {"wwt", "tw", true}, {"st", "hwt", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " against " + c.b);
    vnbreplist* a = make(c.a);
    vnbreplist* b = make(c.b);
    EXPECT_EQ(hsaVNBrepList_isSameFootprint(a, b), c.alike);
    EXPECT_EQ(hsaVNBrepList_isSameFootprint(b, a), c.alike);
    EXPECT_FALSE(hsaVNBrepList_isSameFootprint(a, nullptr));
    hsaVNBrepList_free(&a);
    hsaVNBrepList_free(&b);
  }
}

TEST(RangeTree, FindsTheLeafHoldingARange) {
  // 10 x 10 opening boxes of 1000 x 200 x 2000 on a 2000 grid, user data 1..100.
  vnbreplist* bodies = Box(0, 0, 1000, 200, 0, 2000, 1);
  for (int k = 1; k < 100; ++k) {
    vnbreplist* b = Box(2000.0 * (k % 10), 2000.0 * (k / 10), 2000.0 * (k % 10) + 1000, 2000.0 * (k / 10) + 200, 0,
                        2000, static_cast<uint64_t>(k + 1));
    ASSERT_EQ(hsaVNBrepList_append(bodies, &b), 0);
  }
  vnrangenodelist* tree = nullptr;
  ASSERT_EQ(hsaVNRangeNodeList_construct(&tree, bodies), 0);
  hsaVNBrepList_free(&bodies);  // the tree keeps copies
  for (int group : {8, 1, 4}) {
    ASSERT_EQ(hsaVNRangeNodeList_enforceGroupSize(tree, group), 0);
    struct Case {
      double x0, y0, x1, y1;
      uint64_t user;
    } cases[] = {
        {8100, 6050, 8900, 6150, 35},  // a door's box inside opening 35 (column 4, row 3)
        {8500, 6000, 9500, 6200, 35},  // half outside: still the one it overlaps
        {10900, 100, 12300, 150, 7},   // overlaps box 6 by 100 along x, box 7 by 300
        {1500, 500, 1800, 900, 0},     // between boxes
    };
    for (const auto& c : cases) {
      DRange3d r;
      r.low = {c.x0, c.y0, 100};
      r.high = {c.x1, c.y1, 1900};
      vnrangenode* leaf = hsaVNRangeNodeList_findLeafByRange(tree, &r);
      if (c.user == 0) {
        EXPECT_EQ(leaf, nullptr);
        continue;
      }
      ASSERT_NE(leaf, nullptr) << c.user;
      EXPECT_EQ(hsaVNRangeNode_getUserData(leaf), c.user) << group;
      EXPECT_EQ(hsaVNBrep_getType(hsaVNRangeNode_getBrep(leaf)), 1);
    }
  }
  EXPECT_EQ(hsaVNRangeNodeList_enforceGroupSize(tree, 0), HSA_ERROR);
  hsaVNRangeNodeList_free(&tree);
}

}  // namespace
