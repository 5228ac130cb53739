#include <gtest/gtest.h>
#include <link.h>
#include <hsa/framework/types.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "core/polygon.h"
#include "occt/kernel.h"
#include "src/brepimpl.h"

namespace {

struct ListDeleter {
  void operator()(vnbreplist* l) const { hsaVNBrepList_free(&l); }
};
using List = std::unique_ptr<vnbreplist, ListDeleter>;
struct PolyDeleter {
  void operator()(vnpolylist* l) const { hsaVNPolyList_free(&l); }
};
using Polys = std::unique_ptr<vnpolylist, PolyDeleter>;

List Box(double x0, double y0, double z0, double x1, double y1, double z1) {
  DRange3d r;
  r.low = {x0, y0, z0};
  r.high = {x1, y1, z1};
  vnbreplist* l = nullptr;
  EXPECT_EQ(0, hsaVNBrepList_constructSlab(&l, &r));
  return List(l);
}

List Square(double x0, double y0, double x1, double y1, std::vector<std::vector<DPoint3d>> holes = {}) {
  DPoint3d p[4] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
  vnpolylist* pl = nullptr;
  EXPECT_EQ(0, hsaVNPolyList_construct(&pl, p, 4));
  for (const auto& h : holes) hsaVNPolyList_appendHoleSingle(pl, h.data(), static_cast<int>(h.size()));
  vnbreplist* l = nullptr;
  EXPECT_EQ(0, hsaVNBrepList_constructFromPolyList(&l, &pl));
  EXPECT_EQ(nullptr, pl);
  return List(l);
}

std::vector<DPoint3d> Rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
}

TEST(GeomMass, TableOfSolidsSheetsAndWires) {
  struct Case {
    const char* name;
    List list;
    double first, second;
    DPoint3d centroid;
  };
  DPoint3d wire[3] = {{0, 0, 0}, {3, 0, 0}, {3, 4, 0}};
  vnbreplist* w = nullptr;
  ASSERT_EQ(0, hsaVNBrepList_constructFromLineStringList(&w, wire, 3));
  std::vector<Case> cases;
  cases.push_back({"box", Box(0, 0, 0, 2, 3, 4), 24, 2 * (6 + 8 + 12), {1, 1.5, 2}});
  cases.push_back(
      {"far box", Box(1e6, 1e6, 0, 1e6 + 10, 1e6 + 10, 1), 100, 2 * (100 + 10 + 10), {1e6 + 5, 1e6 + 5, 0.5}});
  cases.push_back({"square with hole",
                   Square(0, 0, 10, 10, {Rect(1, 1, 3, 3)}),
                   96,
                   96,
                   {(5 * 100 - 2 * 4) / 96.0, (5 * 100 - 2 * 4) / 96.0, 0}});
  cases.push_back({"wire", List(w), 7, 0, {(1.5 * 3 + 3 * 4) / 7, 2 * 4 / 7.0, 0}});
  for (const auto& c : cases) {
    double a = -1, b = -1;
    DPoint3d ctr;
    ASSERT_EQ(0, hsaVNBrepList_getMassProperties(c.list.get(), &a, &b, &ctr)) << c.name;
    EXPECT_NEAR(c.first, a, 1e-6 * std::max(1.0, c.first)) << c.name;
    EXPECT_NEAR(c.second, b, 1e-6 * std::max(1.0, c.second)) << c.name;
    EXPECT_NEAR(c.centroid.x, ctr.x, 1e-6 * std::max(1.0, std::fabs(c.centroid.x))) << c.name;
    EXPECT_NEAR(c.centroid.y, ctr.y, 1e-6 * std::max(1.0, std::fabs(c.centroid.y))) << c.name;
    EXPECT_NEAR(c.centroid.z, ctr.z, 1e-6) << c.name;
  }
  // Sheet perimeter counts the hole; a solid is not a sheet.
  double per = 0, area = 0;
  ASSERT_EQ(0, hsaVNBrepList_sheetGetMassProperties(cases[2].list.get(), &per, &area, nullptr));
  EXPECT_DOUBLE_EQ(48, per);
  EXPECT_DOUBLE_EQ(96, area);
  EXPECT_EQ(HSA_ERROR, hsaVNBrepList_sheetGetMassProperties(cases[0].list.get(), &per, &area, nullptr));
}

// The mass properties with the list's range are the mass properties and the range asked apart,
// bit for bit: solids, a far solid, a sheet with a hole, a wire, two solids in one list, and a
// list of mixed types (no mass properties).
TEST(GeomMass, MassPropertiesWithTheRangeAreBothAskedApart) {
  DPoint3d wire[3] = {{0, 0, 0}, {3, 0, 0}, {3, 4, -1}};
  vnbreplist* w = nullptr;
  ASSERT_EQ(0, hsaVNBrepList_constructFromLineStringList(&w, wire, 3));
  std::vector<List> lists;
  lists.push_back(Box(0, 0, 0, 2, 3, 4));
  lists.push_back(Box(1e6, 1e6, 0, 1e6 + 10, 1e6 + 10, 1));
  lists.push_back(Square(0, 0, 10, 10, {Rect(1, 1, 3, 3)}));
  lists.push_back(List(w));
  lists.push_back(Box(5, 0, 0, 6, 1, 1));
  vnbreplist* other = Box(-3, -2, 7, -1, 0, 9).release();
  ASSERT_EQ(0, hsaVNBrepList_append(lists.back().get(), &other));
  lists.push_back(Box(0, 0, 0, 1, 1, 1));
  vnbreplist* sheet = Square(0, 0, 1, 1).release();
  ASSERT_EQ(0, hsaVNBrepList_append(lists.back().get(), &sheet));
  for (size_t i = 0; i < lists.size(); ++i) {
    double a1 = -1, a2 = -1, b1 = -2, b2 = -2;
    DPoint3d ac, bc;
    DRange3d apart, with;
    const StatusInt asked = hsaVNBrepList_getMassProperties(lists[i].get(), &a1, &a2, &ac);
    ASSERT_EQ(hsa::geom::MassProperties(lists[i].get(), &b1, &b2, &bc, &with), asked) << i;
    EXPECT_EQ(asked == 0, i + 1 < lists.size()) << i;
    if (asked != 0) continue;
    ASSERT_EQ(0, hsaVNBrepList_getRange(lists[i].get(), &apart)) << i;
    EXPECT_EQ(std::memcmp(&apart, &with, sizeof apart), 0) << i;
    EXPECT_EQ(std::memcmp(&ac, &bc, sizeof ac), 0) << i;
    EXPECT_EQ(a1, b1) << i;
    EXPECT_EQ(a2, b2) << i;
  }
}

// A sheet measured again answers what measuring it alone on a new thread answers, bit for bit,
// whatever was measured before: the same sheet, one moved by the last bit of one coordinate, with a
// hole, with another hole, a far sheet, two notched sheets of one range, a triangle, a flat one (no
// measure), in either order.
TEST(GeomMass, SheetsMeasuredAgainAsOnANewThread) {
  const double off = std::nextafter(10.0, 11.0);
  std::vector<List> sheets;
  sheets.push_back(Square(0, 0, 10, 4));
  sheets.push_back(Square(0, 0, off, 4));
  sheets.push_back(Square(0, 0, 10, 4, {Rect(1, 1, 3, 3)}));
  sheets.push_back(Square(0, 0, 10, 4, {Rect(1, 1, 3, 2)}));
  sheets.push_back(Square(1e6, 2e6, 1e6 + 900, 2e6 + 2100));
  const std::vector<std::vector<DPoint3d>> polygons = {{{0, 0, 0}, {10, 0, 0}, {10, 4, 0}, {5, 3, 0}, {0, 4, 0}},
                                                       {{0, 0, 0}, {10, 0, 0}, {10, 4, 0}, {5, 2, 0}, {0, 4, 0}},
                                                       {{0, 0, 0}, {10, 0, 0}, {0, 4, 0}},
                                                       {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}};
  for (const auto& points : polygons) {
    vnpolylist* pl = nullptr;
    ASSERT_EQ(0, hsaVNPolyList_construct(&pl, points.data(), static_cast<int>(points.size())));
    vnbreplist* l = nullptr;
    ASSERT_EQ(0, hsaVNBrepList_constructFromPolyList(&l, &pl));
    sheets.emplace_back(l);
  }
  struct Measure {
    StatusInt status = -7;
    double first = 0, second = 0;
    DPoint3d centroid{};
    bool operator==(const Measure& o) const {
      return status == o.status && std::memcmp(&first, &o.first, sizeof first) == 0 &&
             std::memcmp(&second, &o.second, sizeof second) == 0 &&
             std::memcmp(&centroid, &o.centroid, sizeof centroid) == 0;
    }
  };
  const auto measure = [](const vnbreplist* l) {
    Measure m;
    m.status = hsaVNBrepList_getMassProperties(l, &m.first, &m.second, &m.centroid);
    return m;
  };
  std::vector<Measure> alone(sheets.size());
  for (size_t i = 0; i < sheets.size(); ++i) std::thread([&, i] { alone[i] = measure(sheets[i].get()); }).join();
  EXPECT_NE(alone.back().status, 0);
  for (bool backward : {false, true})
    for (size_t k = 0; k < sheets.size(); ++k) {
      const size_t i = backward ? sheets.size() - 1 - k : k;
      for (int again = 0; again < 2; ++again)
        EXPECT_TRUE(measure(sheets[i].get()) == alone[i]) << i << (backward ? " backward" : " forward") << again;
    }
}

// A loop tested for a rectangle again answers what testing it alone on a new thread answers, bit
// for bit (sides and frame): the same loop, one a last bit longer, turned, a trapezoid, one square
// only within the larger of two tolerances (asked with both), a long loop, in either order.
TEST(GeomRectangle, LoopsTestedAgainAsOnANewThread) {
  using hsa::geom::Loop;
  const double c = std::cos(0.7), s = std::sin(0.7);
  Loop many;
  for (int i = 0; i <= 80; ++i) many.push_back({i * 10.0, 0, 0});
  many.push_back({800, 50, 0});
  many.push_back({0, 50, 0});
  const struct {
    Loop loop;
    double tol;
  } cases[] = {
      {Rect(0, 0, 900, 2100), 1e-4},
      {Rect(0, 0, std::nextafter(900.0, 901.0), 2100), 1e-4},
      {{{0, 0, 0}, {900 * c, 900 * s, 0}, {900 * c - 2100 * s, 900 * s + 2100 * c, 0}, {-2100 * s, 2100 * c, 0}}, 1e-4},
      {{{0, 0, 0}, {900, 0, 0}, {800, 2100, 0}, {100, 2100, 0}}, 1e-4},
      {{{0, 0, 0}, {900, 0, 0}, {900.01, 2100, 0}, {0, 2100, 0}}, 1e-4},
      {{{0, 0, 0}, {900, 0, 0}, {900.01, 2100, 0}, {0, 2100, 0}}, 1e-1},
      {many, 1e-4},
  };
  struct Answer {
    bool rectangle = false;
    double x = -1, y = -1;
    Transform t = Transform::Identity();
    bool operator==(const Answer& o) const {
      return rectangle == o.rectangle && std::memcmp(&x, &o.x, sizeof x) == 0 && std::memcmp(&y, &o.y, sizeof y) == 0 &&
             std::memcmp(&t, &o.t, sizeof t) == 0;
    }
  };
  const auto test = [](const Loop& l, double tol) {
    Answer a;
    a.rectangle = hsa::geom::IsRectangleLoop(l, tol, &a.x, &a.y, &a.t);
    return a;
  };
  const size_t n = std::size(cases);
  std::vector<Answer> alone(n);
  for (size_t i = 0; i < n; ++i) std::thread([&, i] { alone[i] = test(cases[i].loop, cases[i].tol); }).join();
  EXPECT_FALSE(alone[3].rectangle);
  EXPECT_FALSE(alone[4].rectangle);
  EXPECT_TRUE(alone[5].rectangle);
  EXPECT_TRUE(alone[6].rectangle);
  for (bool backward : {false, true})
    for (size_t k = 0; k < n; ++k) {
      const size_t i = backward ? n - 1 - k : k;
      for (int again = 0; again < 2; ++again)
        EXPECT_TRUE(test(cases[i].loop, cases[i].tol) == alone[i])
            << i << (backward ? " backward" : " forward") << again;
    }
}

// Solids measured where they are answer the volume and range of their list of polygonal B-reps,
// bit for bit: a box, a far box, a holed prism, two solids, an open one, a box led by a face of no
// area, and solids that have no volume to give (none, a solid of no faces, one of degenerate faces,
// a box with an infinite point after faces with area, a box too large to measure). Their answer
// alone too.
TEST(GeomMass, SolidsMeasuredInPlaceAsTheirList) {
  using hsa::geom::Face;
  auto box = [](double x0, double y0, double z0, double x1, double y1, double z1) {
    DRange3d r;
    r.low = {x0, y0, z0};
    r.high = {x1, y1, z1};
    return hsa::geom::BoxFaces(r);
  };
  std::vector<Face> holed;
  ASSERT_TRUE(hsa::geom::Prism(
      Face{{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, {{{2, 2, 0}, {2, 5, 0}, {5, 5, 0}, {5, 2, 0}}}},
      DVec3d{0.5, 0, 3}, holed));
  std::vector<Face> led = box(0, 0, 0, 2, 3, 4), infinite = led;
  led.insert(led.begin(), Face{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}});
  infinite.back().outer.back().z = HUGE_VAL;
  const std::vector<std::vector<std::vector<Face>>> cases = {
      {box(0, 0, 0, 2, 3, 4)},
      {box(1e7 + 0.1, -3e6, 0.3, 1e7 + 7.7, -3e6 + 0.2, 2800)},
      {holed},
      {box(0, 0, 0, 1, 1, 1), box(-3, -2, 7, -1, 0, 9.5)},
      {{Face{{{0, 0, 5}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5}}}}},  // open: no volume, an area
      {led},
      {},
      {{}},
      {box(0, 0, 0, 1, 1, 1), {Face{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}}}},
      {infinite},
      {box(1e101, 1e101, 1e101, 2e101, 2e101, 2e101)},
  };
  const size_t measured = 6;  // the cases before
  for (size_t i = 0; i < cases.size(); ++i) {
    vnbreplist* list = hsa::geom::NewList();
    for (const auto& solid : cases[i]) list->breps.push_back(hsa::geom::SolidOf(solid));
    double listVolume = -1, area = -1, volume = -2;
    DRange3d listRange, range;
    const StatusInt asked = hsa::geom::MassProperties(list, &listVolume, &area, nullptr, &listRange);
    hsaVNBrepList_free(&list);
    ASSERT_EQ(hsa::geom::SolidsVolume(cases[i], &volume, range), asked) << i;
    DRange3d aloneRange;
    ASSERT_EQ(hsa::geom::SolidsVolume(cases[i], nullptr, aloneRange), asked) << i;
    // Given the range of all the faces, as a kept body has it.
    DRange3d faces = DRange3d::Empty(), givenRange;
    for (const auto& solid : cases[i])
      for (const Face& f : solid) faces.Extend(hsa::geom::LoopRange(f.outer));
    double given = -3;
    ASSERT_EQ(hsa::geom::SolidsVolume(cases[i], &given, givenRange, &faces), asked) << i;
    EXPECT_EQ(asked == 0, i < measured) << i;
    if (asked != 0) continue;
    EXPECT_EQ(std::memcmp(&aloneRange, &listRange, sizeof aloneRange), 0) << i;
    EXPECT_EQ(std::memcmp(&volume, &listVolume, sizeof volume), 0) << i;
    EXPECT_EQ(std::memcmp(&range, &listRange, sizeof range), 0) << i;
    EXPECT_EQ(std::memcmp(&given, &listVolume, sizeof given), 0) << i;
    EXPECT_EQ(std::memcmp(&givenRange, &listRange, sizeof givenRange), 0) << i;
  }
}

TEST(GeomMass, RangeOfABox) {
  List b = Box(-1, 2, 3, 4, 5, 6);
  DRange3d r;
  ASSERT_EQ(0, hsaVNBrepList_getRange(b.get(), &r));
  EXPECT_EQ((DPoint3d{-1, 2, 3}), r.low);
  EXPECT_EQ((DPoint3d{4, 5, 6}), r.high);
  vnbreplist* empty = nullptr;
  ASSERT_EQ(0, hsaVNBrepList_duplicate(&empty, b.get()));
  hsaVNBrepList_stripBrepsByType(empty, 1);
  EXPECT_EQ(HSA_ERROR, hsaVNBrepList_getRange(empty, &r));
  hsaVNBrepList_free(&empty);
}

TEST(GeomTriangulate, SquareWithTwoHoles) {
  vnpolylist* pl = nullptr;
  auto outer = Rect(0, 0, 10, 4);
  ASSERT_EQ(0, hsaVNPolyList_construct(&pl, outer.data(), 4));
  Polys owner(pl);
  auto h1 = Rect(1, 1, 3, 3), h2 = Rect(6, 1, 9, 2);
  hsaVNPolyList_appendHoleSingle(pl, h1.data(), 4);
  hsaVNPolyList_appendHoleSingle(pl, h2.data(), 4);
  vnpolylist* tris = nullptr;
  ASSERT_EQ(0, hsaVNPoly_fixupAndTriangulate(hsaVNPolyList_getPoly(pl, 0), 1e-9, &tris));
  Polys t(tris);
  // Every triangle keeps the orientation and they tile the area exactly.
  double sum = 0;
  for (int i = 0; i < hsaVNPolyList_getCount(tris); ++i) {
    DVec3d n;
    ASSERT_EQ(0, hsaVNPoly_getNormal(hsaVNPolyList_getPoly(tris, i), &n));
    EXPECT_NEAR(1, n.z, 1e-12);
    sum += hsaVNPoly_getArea(hsaVNPolyList_getPoly(tris, i));
  }
  EXPECT_NEAR(40 - 4 - 3, sum, 1e-9);
  // No triangle covers a hole: every centroid lies in the face's material.
  for (int i = 0; i < hsaVNPolyList_getCount(tris); ++i) {
    DPoint3d p[3];
    ASSERT_EQ(3, hsaVNPoly_getPoints(hsaVNPolyList_getPoly(tris, i), p, 3));
    DPoint3d c{(p[0].x + p[1].x + p[2].x) / 3, (p[0].y + p[1].y + p[2].y) / 3, 0};
    bool inHole = (c.x > 1 && c.x < 3 && c.y > 1 && c.y < 3) || (c.x > 6 && c.x < 9 && c.y > 1 && c.y < 2);
    EXPECT_FALSE(inHole) << c.x << " " << c.y;
  }
}

TEST(GeomTriangulate, ConcaveAndCollinearPoints) {
  // An L with a collinear point and a repeated point.
  std::vector<DPoint3d> l = {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {4, 0, 0}, {4, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}};
  vnpolylist* pl = nullptr;
  ASSERT_EQ(0, hsaVNPolyList_construct(&pl, l.data(), static_cast<int>(l.size())));
  Polys owner(pl);
  vnpolylist* tris = nullptr;
  ASSERT_EQ(0, hsaVNPoly_fixupAndTriangulate(hsaVNPolyList_getPoly(pl, 0), 1e-9, &tris));
  Polys t(tris);
  EXPECT_EQ(4, hsaVNPolyList_getCount(tris));
  EXPECT_NEAR(6, hsaVNPolyList_getArea(tris), 1e-12);
}

// Facets split to a short maximum length leave long runs of points on one line (a wall scaled a
// million times over gives hundreds of thousands); they are dropped in one pass, not one by one.
TEST(GeomTriangulate, LongRunsOfCollinearPoints) {
  constexpr int kRun = 200000;
  std::vector<DPoint3d> loop;
  for (int i = 0; i <= kRun; ++i) loop.push_back({i * 500.0, 0, 0});
  for (int i = kRun; i > 0; --i) loop.push_back({i * 500.0, 2800, 0});
  loop.push_back({0, 2800, 0});
  loop.push_back({0, 1400, 0});
  vnpolylist* pl = nullptr;
  ASSERT_EQ(0, hsaVNPolyList_construct(&pl, loop.data(), static_cast<int>(loop.size())));
  Polys owner(pl);
  vnpolylist* tris = nullptr;
  ASSERT_EQ(0, hsaVNPoly_fixupAndTriangulate(hsaVNPolyList_getPoly(pl, 0), 1e-6, &tris));
  Polys t(tris);
  EXPECT_EQ(2, hsaVNPolyList_getCount(tris));  // the rectangle's corners alone, the seam's point too
  EXPECT_NEAR(kRun * 500.0 * 2800, hsaVNPolyList_getArea(tris), 1e-6 * kRun * 500.0 * 2800);
}

// A triangulation keeps its working room for the next one on the thread: each face gives the
// triangles, bit for bit, that triangulating it alone on a new thread gives, whatever faces went
// before (more holes, fewer, none, failing ones), in either order.
TEST(GeomTriangulate, EachFaceAsOnANewThread) {
  using hsa::geom::Face;
  using Tris = std::vector<std::array<DPoint3d, 3>>;
  const std::vector<Face> faces = {
      Face(Rect(0, 0, 10, 4), {Rect(1, 1, 3, 3), Rect(6, 1, 9, 2)}),
      Face(Rect(0, 0, 10, 4), {Rect(6, 1, 9, 2)}),
      Face(Rect(0, 0, 10, 4)),
      Face({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {4, 0, 0}, {4, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}}),
      Face({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}),  // flat: fails
      Face(Rect(0, 0, 10, 4), {{{1, 1, 0}, {1, 1, 0}}, Rect(2, 1, 4, 3)}),
      Face({{0, 0, 0}, {3000, 0, 1000}, {3000, 200, 1000}, {0, 200, 0}}, {}),
      Face({{1e6, 2e6, 5}, {1e6 + 900, 2e6, 5}, {1e6 + 900, 2e6, 2105}, {1e6, 2e6, 2105}}),
  };
  const auto same = [](bool okA, const Tris& a, bool okB, const Tris& b) {
    return okA == okB && a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
  };
  std::vector<Tris> alone(faces.size());
  std::vector<char> aloneOk(faces.size());
  for (size_t i = 0; i < faces.size(); ++i)
    std::thread([&, i] { aloneOk[i] = hsa::geom::Triangulate(faces[i], alone[i], 1e-9); }).join();
  EXPECT_FALSE(aloneOk[4]);
  for (bool backward : {false, true})
    for (size_t k = 0; k < faces.size(); ++k) {
      const size_t i = backward ? faces.size() - 1 - k : k;
      Tris got = {{DPoint3d{7, 7, 7}, DPoint3d{}, DPoint3d{}}};  // appended to
      const bool ok = hsa::geom::Triangulate(faces[i], got, 1e-9);
      got.erase(got.begin());
      EXPECT_TRUE(same(ok, got, aloneOk[i], alone[i])) << i << (backward ? " backward" : " forward");
    }
}

TEST(GeomBoolean, BoxesTable) {
  struct Case {
    int op;
    double x0;  // second box [x0, x0 + 2] x [0, 2] x [0, 2] against [0, 2]^3
    double volume;
    int solids;
  };
  const Case cases[] = {
      {0, 1, 12, 1}, {1, 1, 4, 1}, {2, 1, 4, 1},   // overlapping
      {1, 5, 0, 0},  {2, 5, 8, 1}, {0, 5, 16, 2},  // disjoint: empty intersection
      {2, -1, 0, 0},                               // covered
  };
  for (const auto& c : cases) {
    List a = Box(0, 0, 0, 2, 2, 2);
    List b = Box(c.x0, 0, 0, c.x0 + 2, 2, 2 + (c.x0 < 0 ? 1 : 0));
    if (c.x0 < 0) b = Box(-1, -1, -1, 3, 3, 3);
    vnbreplist* out = nullptr;
    ASSERT_EQ(0, hsaVNBrepList_boolean(&out, a.get(), b.get(), c.op)) << c.op << " " << c.x0;
    List r(out);
    EXPECT_EQ(c.solids, hsaVNBrepList_getCount(out)) << c.op << " " << c.x0;
    double v = 0;
    if (c.solids) {
      ASSERT_EQ(0, hsaVNBrepList_getMassProperties(out, &v, nullptr, nullptr));
    }
    EXPECT_NEAR(c.volume, v, 1e-9) << c.op << " " << c.x0;
    // Unified faces: a union of overlapping boxes is a 6-face box.
    if (c.op == 0 && c.x0 == 1) {
      EXPECT_EQ(6, hsaVNBrepList_getFaceCount(out));
    }
  }
}

TEST(GeomBoolean, BoxWithThroughHoleKeepsHoleFaces) {
  List a = Box(0, 0, 0, 10, 10, 2);
  List b = Box(4, 4, -1, 6, 6, 3);
  vnbreplist* out = nullptr;
  ASSERT_EQ(0, hsaVNBrepList_boolean(&out, a.get(), b.get(), 2));
  List r(out);
  double v = 0, s = 0;
  ASSERT_EQ(0, hsaVNBrepList_getMassProperties(out, &v, &s, nullptr));
  EXPECT_NEAR(200 - 8, v, 1e-9);
  EXPECT_NEAR(2 * (100 - 4) + 4 * 20 + 4 * 4, s, 1e-9);
  EXPECT_EQ(10, hsaVNBrepList_getFaceCount(out));  // top and bottom with a hole, 4 + 4 sides
}

// A polyhedron a boolean gave keeps its vertices within the fuzzy tolerance of their faces' planes,
// not within the kernel's own precision: cut again, each face is made on its plane. A face farther
// from its plane than the tolerance is still no face.
TEST(GeomBoolean, FacesOffTheirPlanesWithinTheToleranceAreCutAgain) {
  const struct {
    double rise;  // of the top face's corner (2, 2, 2); the tolerance is 1e-6 of the diagonal
    bool cut;
  } cases[] = {{0.0, true}, {1e-6, true}, {-2e-6, true}, {1e-3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rise);
    DRange3d box;
    box.low = {0, 0, 0};
    box.high = {2, 2, 2};
    std::vector<hsa::geom::Face> faces = hsa::geom::BoxFaces(box);
    // Only the top face leaves its plane: the side faces through the corner keep x = 2 and y = 2.
    for (auto& face : faces)
      for (auto& p : face.outer)
        if (p.x == 2 && p.y == 2 && p.z == 2) p.z += c.rise;
    DRange3d hole;
    hole.low = {0.5, 0.5, -1};
    hole.high = {1.5, 1.5, 3};
    namespace occt = hsa::geom::occt;
    const occt::Operand base{occt::Solid{false, faces, {}, {}, {}}};
    const std::vector<occt::Step> steps{occt::Step{2, {occt::Solid{false, hsa::geom::BoxFaces(hole), {}, {}, {}}}}};
    occt::Polyhedra out;
    const int status = occt::Evaluate(base, steps, hsa::geom::Tolerance(box), out);
    if (!c.cut) {
      EXPECT_EQ(status, HSA_ERROR);
      EXPECT_EQ(std::string(hsaVNGeom_getLastFailure()), "boolean: face");
      continue;
    }
    ASSERT_EQ(status, 0) << hsaVNGeom_getLastFailure();
    ASSERT_EQ(out.size(), 1u);
    // The block with a square shaft: its top and bottom each a face with a hole, 4 + 4 sides.
    EXPECT_EQ(out[0].size(), 10u);
    double volume = 0;
    ASSERT_TRUE(hsa::geom::FaceVolume(out[0], volume, 1e-9));
    EXPECT_NEAR(volume, 8.0 - 2.0, 1e-5);
  }
}

TEST(GeomBoolean, SheetsWithHolesAreCombinedInTheirPlane) {
  struct Case {
    int op;
    double area;
  };
  // a: 10 x 10 with a 2 x 2 hole at (1, 1); b: [5, 15] x [0, 10] with a 2 x 2 hole at (7, 7).
  // Union: b's hole lies in a, a's hole outside b. Difference: b's hole region stays in a - b.
  for (const Case c : {Case{0, 150 - 4}, Case{1, 50 - 4}, Case{2, 50 - 4 + 4}}) {
    List a = Square(0, 0, 10, 10, {Rect(1, 1, 3, 3)});
    List b = Square(5, 0, 15, 10, {Rect(7, 7, 9, 9)});
    vnbreplist* out = nullptr;
    ASSERT_EQ(0, hsaVNBrepList_boolean(&out, a.get(), b.get(), c.op)) << c.op;
    List r(out);
    double area = 0;
    ASSERT_EQ(0, hsaVNBrepList_getMassProperties(out, &area, nullptr, nullptr));
    EXPECT_NEAR(c.area, area, 1e-6) << c.op;
  }
  // Sheets in different planes: not available.
  List a = Square(0, 0, 1, 1);
  List b = Square(0, 0, 1, 1);
  Transform up = Transform::Identity();
  up.form3d[2][3] = 5;
  hsaVNBrepList_transform(b.get(), &up);
  vnbreplist* out = nullptr;
  EXPECT_EQ(HSA_ERROR, hsaVNBrepList_sheetBoolean(&out, a.get(), b.get(), 0));
}

TEST(GeomClash, Table) {
  struct Case {
    const char* name;
    double x0, y0, z0;  // unit box offset against the unit box at the origin
    bool clash;
  };
  const Case cases[] = {
      {"overlap", 0.5, 0.5, 0.5, true},
      {"face touching", 1, 0, 0, false},
      {"edge touching", 1, 1, 0, false},
      {"apart", 3, 0, 0, false},
      {"inside", 0, 0, 0, true},
      {"sliver", 0.999, 0, 0, true},
      {"within tolerance", 1 - 1e-9, 0, 0, false},
  };
  for (const auto& c : cases) {
    List a = Box(0, 0, 0, 1, 1, 1);
    List b = Box(c.x0, c.y0, c.z0, c.x0 + 1, c.y0 + 1, c.z0 + 1);
    bool clash = !c.clash;
    ASSERT_EQ(0, hsaVNBrepList_clashes(a.get(), b.get(), &clash)) << c.name;
    EXPECT_EQ(c.clash, clash) << c.name;
  }
}

// A solid standing upright over `plan` (a space's body, a door's reach) from z0 to z1, or leaning
// along `lean` instead of straight up.
List Upright(const hsa::geom::Loop& plan, double z0, double z1, DVec3d lean = {0, 0, 0}) {
  hsa::geom::Face profile(plan);
  for (DPoint3d& p : profile.outer) p.z = z0;
  std::vector<hsa::geom::Face> faces;
  EXPECT_TRUE(hsa::geom::Prism(profile, {lean.x, lean.y, z1 - z0}, faces));
  vnbreplist* l = hsa::geom::NewList();
  l->breps.push_back(hsa::geom::SolidOf(std::move(faces)));
  return List(l);
}

// Whether the lists share volume as the kernel measures it, asked of the kernel.
bool KernelClash(const vnbreplist& a, const vnbreplist& b) {
  const double tol = hsa::geom::Tolerance(hsa::geom::ListRange(a), hsa::geom::ListRange(b));
  double v = 0;
  EXPECT_EQ(0, hsa::geom::occt::CommonVolume(hsa::geom::OperandOf(a), hsa::geom::OperandOf(b), tol, v));
  return v > tol * tol * tol;
}

// What the intersection of two lists measures: its solids' ranges, volume and area.
struct Common {
  std::vector<DRange3d> ranges;
  double volume = 0, area = 0;
};

Common Measure(const vnbreplist* common) {
  Common m;
  DPoint3d centroid{};
  if (hsaVNBrepList_getCount(common) > 0) {
    EXPECT_EQ(0, hsaVNBrepList_getMassProperties(common, &m.volume, &m.area, &centroid));
  }
  for (const auto& b : common->breps) m.ranges.push_back(hsa::geom::BrepRange(*b));
  std::sort(m.ranges.begin(), m.ranges.end(), [](const DRange3d& x, const DRange3d& y) {
    return std::tie(x.low.x, x.low.y) < std::tie(y.low.x, y.low.y);
  });
  return m;
}

// Upright solids clash, and their common solids measure, as the kernel says, whether the answer is
// found without it (plans clearly overlapping or apart) or left to it (slivers, heights overlapping
// by a hair, solids that lean).
TEST(GeomClash, UprightSolidsAsTheKernelSays) {
  const hsa::geom::Loop ell = {{0, 0, 0},       {4000, 0, 0},    {4000, 1000, 0},
                               {1000, 1000, 0}, {1000, 3000, 0}, {0, 3000, 0}};
  // A door's reach: 900 x 1800, turned by 30 degrees about its corner at (x, y).
  const auto reach = [](double x, double y) {
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    hsa::geom::Loop l;
    for (const auto& [u, v] : {std::pair{0.0, 0.0}, {900.0, 0.0}, {900.0, 1800.0}, {0.0, 1800.0}})
      l.push_back({x + u * c - v * s, y + u * s + v * c, 0});
    return l;
  };
  struct Case {
    const char* name;
    List a, b;
    bool clash;
  };
  Case cases[] = {
      {"turned reach into the ell", Upright(ell, 0, 2500), Upright(reach(1500, 200), 0, 2100), true},
      {"turned reach standing higher", Upright(ell, 0, 2500), Upright(reach(1500, 200), 300, 2700), true},
      {"turned reach in the ell's corner, apart", Upright(ell, 0, 2500), Upright(reach(2600, 1300), 0, 2100), false},
      {"reach on the storey above", Upright(ell, 0, 2500), Upright(reach(1500, 200), 3000, 5100), false},
      {"heights meeting", Upright(ell, 0, 2500), Upright(reach(1500, 200), 2500, 4600), false},
      {"heights overlapping by a hair", Upright(ell, 0, 2500), Upright(reach(1500, 200), 2500 - 1e-6, 4600), false},
      // The tolerance is about 5e-3 here: the kernel takes a sliver of 1e-3 for touching.
      {"a sliver of the plan", Upright(ell, 0, 2500), Upright(Rect(4000 - 1e-3, 0, 5000, 900), 0, 2100), false},
      {"a sliver in the ell's corner", Upright(ell, 0, 2500), Upright(Rect(1000 - 1e-3, 1500, 2000, 2500), 0, 2100),
       false},
      {"a narrow overlap", Upright(ell, 0, 2500), Upright(Rect(4000 - 5e-2, 0, 5000, 900), 0, 2100), true},
      {"sides meeting", Upright(ell, 0, 2500), Upright(Rect(4000, 0, 5000, 900), 0, 2100), false},
      {"two leaves through a box",
       [&] {
         List two = Upright(Rect(0, 0, 4000, 100), 0, 2500);
         List other = Upright(Rect(0, 100, 4000, 300), 0, 2500);
         two->breps.push_back(std::move(other->breps.front()));
         return two;
       }(),
       Upright(Rect(1000, -50, 1900, 350), 0, 2100), true},
      {"a leaning solid", Upright(ell, 0, 2500), Upright(Rect(3000, 200, 3500, 700), 0, 2000, {2000, 0, 0}), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KernelClash(*c.a, *c.b), c.clash) << c.name;
    bool clash = !c.clash;
    ASSERT_EQ(0, hsaVNBrepList_clashes(c.a.get(), c.b.get(), &clash)) << c.name;
    EXPECT_EQ(clash, c.clash) << c.name;
    vnbreplist *kernel = nullptr, *own = nullptr;
    ASSERT_EQ(0, hsaVNBrepList_boolean(&kernel, c.a.get(), c.b.get(), 1)) << c.name;
    ASSERT_EQ(0, hsaVNBrepList_commonSolids(&own, c.a.get(), c.b.get())) << c.name;
    List held(kernel), ownHeld(own);
    const Common k = Measure(kernel), o = Measure(own);
    const double tol = hsa::geom::Tolerance(hsa::geom::ListRange(*c.a), hsa::geom::ListRange(*c.b));
    EXPECT_NEAR(o.volume, k.volume, 1e-9 * std::max(1.0, k.volume)) << c.name;
    EXPECT_NEAR(o.area, k.area, 1e-9 * std::max(1.0, k.area)) << c.name;
    ASSERT_EQ(o.ranges.size(), k.ranges.size()) << c.name;
    for (size_t i = 0; i < k.ranges.size(); ++i)
      for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR((&o.ranges[i].low.x)[axis], (&k.ranges[i].low.x)[axis], tol) << c.name;
        EXPECT_NEAR((&o.ranges[i].high.x)[axis], (&k.ranges[i].high.x)[axis], tol) << c.name;
      }
  }
}

// A solid lying within a convex one (a recess in a wall, a niche: the part of the wall the tool
// takes away) is their common without the kernel, whichever comes first; a solid reaching out of
// the other, or lying within one that is not convex, is the kernel's. Either way the volume is
// the one shared.
TEST(GeomBoolean, ASolidWithinAConvexOneIsTheirCommonWithoutTheKernel) {
  const hsa::geom::Loop ell = {{0, 0, 0},       {4000, 0, 0},    {4000, 1000, 0},
                               {1000, 1000, 0}, {1000, 3000, 0}, {0, 3000, 0}};
  struct Case {
    const char* name;
    List outer, inner;
    double volume;
    bool kernel;
  };
  const Case cases[] = {
      {"a recess from the wall's face", Box(0, 0, 0, 4000, 200, 2800), Box(1000, 0, 0, 1900, 150, 2100),
       900.0 * 150 * 2100, false},
      {"a box well inside", Box(0, 0, 0, 4000, 200, 2800), Box(1000, 50, 500, 1900, 150, 2100), 900.0 * 100 * 1600,
       false},
      {"a tool reaching out", Box(0, 0, 0, 4000, 200, 2800), Box(1000, -50, 0, 1900, 150, 2100), 900.0 * 150 * 2100,
       true},
      {"within an L-shaped solid", Upright(ell, 0, 2500), Box(100, 100, 100, 900, 900, 900), 800.0 * 800 * 800, true},
  };
  for (const Case& c : cases)
    for (bool innerFirst : {false, true}) {
      const vnbreplist* a = innerFirst ? c.inner.get() : c.outer.get();
      const vnbreplist* b = innerFirst ? c.outer.get() : c.inner.get();
      const size_t before = hsa::geom::KernelOperations();
      vnbreplist* out = nullptr;
      ASSERT_EQ(0, hsaVNBrepList_boolean(&out, a, b, 1)) << c.name;
      List held(out);
      EXPECT_EQ(hsa::geom::KernelOperations() > before, c.kernel) << c.name << (innerFirst ? ", inner first" : "");
      ASSERT_EQ(1, hsaVNBrepList_getCount(out)) << c.name;
      double v = 0;
      ASSERT_EQ(0, hsaVNBrepList_getMassProperties(out, &v, nullptr, nullptr)) << c.name;
      EXPECT_NEAR(v, c.volume, 1e-6 * c.volume) << c.name << (innerFirst ? ", inner first" : "");
    }
}

// A solid of any form in a room (a piece of furniture standing through its floor, leaning) clashes
// with it as the kernel says, whichever list comes first, whether its volume in the room is plain
// without the kernel (its plan well inside the room's) or left to it (its plan across the room's
// side or in its notch, a slice of a hair).
TEST(GeomClash, SolidsInARoomAsTheKernelSays) {
  const hsa::geom::Loop ell = {{0, 0, 0},       {4000, 0, 0},    {4000, 1000, 0},
                               {1000, 1000, 0}, {1000, 3000, 0}, {0, 3000, 0}};
  const DVec3d lean{200, 0, 0};
  struct Case {
    const char* name;
    List solid;
    bool clash;
  };
  Case cases[] = {
      {"leaning through the floor", Upright(Rect(1500, 200, 2000, 700), 0, 600, lean), true},
      {"leaning through the ceiling", Upright(Rect(200, 1500, 700, 2000), 2000, 2700, lean), true},
      {"leaning, a hair above the floor", Upright(Rect(1500, 200, 2000, 700), -500, 100 + 1e-6, lean), false},
      {"leaning across the side", Upright(Rect(3700, 200, 4200, 700), 0, 600, lean), true},
      {"leaning against the side", Upright(Rect(3500, 200, 4000, 700), 0, 600, {-200, 0, 0}), true},
      {"leaning against the side from without", Upright(Rect(4000, 200, 4500, 700), 0, 600, {200, 0, 0}), false},
      {"leaning in the notch", Upright(Rect(2000, 1500, 2500, 2000), 0, 600, lean), false},
  };
  const List room = Upright(ell, 100, 2500);
  for (const Case& c : cases) {
    EXPECT_EQ(KernelClash(*c.solid, *room), c.clash) << c.name;
    for (const auto& [a, b] : {std::pair{c.solid.get(), room.get()}, std::pair{room.get(), c.solid.get()}}) {
      bool clash = !c.clash;
      ASSERT_EQ(0, hsaVNBrepList_clashes(a, b, &clash)) << c.name;
      EXPECT_EQ(clash, c.clash) << c.name;
    }
  }
  // A shell left open is no solid held by the room: the kernel decides.
  List open = Upright(Rect(1500, 200, 2000, 700), 0, 600, lean);
  open->breps.front()->faces.pop_back();
  bool clash = false;
  EXPECT_EQ(0, hsaVNBrepList_clashes(open.get(), room.get(), &clash));
  EXPECT_EQ(clash, KernelClash(*open, *room));
}

// Whether a shared object whose file name holds `part` is loaded in this process.
bool Loaded(const char* part) {
  auto found = [](dl_phdr_info* info, size_t, void* data) {
    return info->dlpi_name && std::strstr(info->dlpi_name, static_cast<const char*>(data)) ? 1 : 0;
  };
  return dl_iterate_phdr(found, const_cast<char*>(part)) != 0;
}

// Upright solids whose plans clearly overlap or lie apart clash or not, and have their common
// solids, without the kernel. (Under
// CTest each case runs in a process of its own; in one run of the whole program an earlier case
// may have loaded the kernel.)
TEST(GeomClash, UprightSolidsNeedNoKernel) {
  if (Loaded("libhsageomkernel")) GTEST_SKIP() << "an earlier case of this process loaded the kernel";
  List room = Upright({{0, 0, 0}, {4000, 0, 0}, {4000, 3000, 0}, {0, 3000, 0}}, 0, 2500);
  bool clash = false;
  ASSERT_EQ(0, hsaVNBrepList_clashes(room.get(), Upright(Rect(3500, 1000, 4500, 1900), 0, 2100).get(), &clash));
  EXPECT_TRUE(clash);
  ASSERT_EQ(0, hsaVNBrepList_clashes(room.get(), Upright(Rect(4500, 1000, 5500, 1900), 0, 2100).get(), &clash));
  EXPECT_FALSE(clash);
  vnbreplist* common = nullptr;
  ASSERT_EQ(0, hsaVNBrepList_commonSolids(&common, room.get(), Upright(Rect(3500, 1000, 4500, 1900), 0, 2100).get()));
  List held(common);
  EXPECT_EQ(hsaVNBrepList_getCount(common), 1);
  EXPECT_FALSE(Loaded("libhsageomkernel"));
}

// A solid of any form inside a room's plan, or standing against its side, clashes with it without
// the kernel.
TEST(GeomClash, SolidsInARoomNeedNoKernel) {
  if (Loaded("libhsageomkernel")) GTEST_SKIP() << "an earlier case of this process loaded the kernel";
  List room = Upright({{0, 0, 0}, {4000, 0, 0}, {4000, 3000, 0}, {0, 3000, 0}}, 100, 2500);
  bool clash = false;
  ASSERT_EQ(0,
            hsaVNBrepList_clashes(Upright(Rect(1500, 200, 2000, 700), 0, 600, {200, 0, 0}).get(), room.get(), &clash));
  EXPECT_TRUE(clash);
  clash = false;  // standing against the room's side (a sill under a window)
  ASSERT_EQ(0,
            hsaVNBrepList_clashes(Upright(Rect(3500, 200, 4000, 700), 0, 600, {-200, 0, 0}).get(), room.get(), &clash));
  EXPECT_TRUE(clash);
  EXPECT_FALSE(Loaded("libhsageomkernel"));
}

// Overlapping sheets clash in whatever plane they lie: flat in z (plan), in y
// (an elevation) or in x.
TEST(GeomClash, SheetsInEveryPlane) {
  struct Plane {
    const char* name;
    Transform toPlane;
  };
  Transform elevation = Transform::Identity(), side = Transform::Identity();
  // (x, y, z) -> (x, z, y) and (z, y, x).
  elevation.form3d[1][1] = elevation.form3d[2][2] = 0;
  elevation.form3d[1][2] = elevation.form3d[2][1] = 1;
  side.form3d[0][0] = side.form3d[2][2] = 0;
  side.form3d[0][2] = side.form3d[2][0] = 1;
  for (const Plane& p : {Plane{"plan", Transform::Identity()}, Plane{"elevation", elevation}, Plane{"side", side}}) {
    List s1 = Square(0, 0, 2, 2), s2 = Square(1, 1, 3, 3), s3 = Square(2, 0, 4, 2);
    for (vnbreplist* s : {s1.get(), s2.get(), s3.get()}) ASSERT_EQ(0, hsaVNBrepList_transform(s, &p.toPlane));
    bool clash = false;
    ASSERT_EQ(0, hsaVNBrepList_clashes(s1.get(), s2.get(), &clash)) << p.name;
    EXPECT_TRUE(clash) << p.name;
    ASSERT_EQ(0, hsaVNBrepList_clashes(s1.get(), s3.get(), &clash)) << p.name;
    EXPECT_FALSE(clash) << p.name << " edge touching";
  }
  // Parallel sheets one unit apart do not.
  List a = Square(0, 0, 2, 2), b = Square(0, 0, 2, 2);
  Transform up = Transform::Identity();
  up.form3d[2][3] = 1;
  ASSERT_EQ(0, hsaVNBrepList_transform(b.get(), &up));
  bool clash = true;
  ASSERT_EQ(0, hsaVNBrepList_clashes(a.get(), b.get(), &clash));
  EXPECT_FALSE(clash);
}

TEST(GeomRay, HitsFacesAheadOnly) {
  List b = Box(0, 0, 0, 1, 1, 1);
  int hits = 0;
  double nearest = 0;
  DPoint3d o{-1, 0.5, 0.5};
  DVec3d d{1, 0, 0};
  EXPECT_TRUE(hsaVNBrepList_rayTestFaces(b.get(), &o, &d, &hits, &nearest));
  EXPECT_EQ(2, hits);
  EXPECT_NEAR(1, nearest, 1e-12);
  DVec3d back{-1, 0, 0};
  EXPECT_FALSE(hsaVNBrepList_rayTestFaces(b.get(), &o, &back, &hits));
  DPoint3d inside{0.5, 0.5, 0.5};
  EXPECT_TRUE(hsaVNBrepList_rayTestFaces(b.get(), &inside, &d, &hits));
  EXPECT_EQ(1, hits);
}

// Asked only whether a ray hits, the answer is whether the counted hits are any: rays that hit
// the first face, only a later one, none, and rays in the plane of faces or along their edges.
TEST(GeomRay, AskedOnlyWhetherItHitsAnswersAsCounted) {
  List b = Box(0, 0, 0, 1, 1, 1);
  const struct {
    DPoint3d o;
    DVec3d d;
  } rays[] = {
      {{-1, 0.5, 0.5}, {1, 0, 0}},  {{-1, 0.5, 0.5}, {-1, 0, 0}}, {{0.5, 0.5, 0.5}, {1, 0, 0}},
      {{0.5, 0.5, 0.5}, {0, 0, 1}}, {{0.5, 0.5, 0.5}, {0, 1, 0}}, {{-1, 0.5, 1}, {1, 0, 0}},
      {{-1, 0, 0}, {1, 0, 0}},      {{-1, 2, 0.5}, {1, 0, 0}},    {{2, 2, 2}, {-1, -1, -1}},
      {{2, 2, 2}, {1, 1, 1}},       {{0.5, -1, 1}, {0, 1, 0}},    {{-1, 0.5, 0.5}, {1, 1e-17, 0}},
  };
  int hitting = 0;
  for (const auto& r : rays) {
    int hits = -1;
    double nearest = 0;
    const bool counted = hsaVNBrepList_rayTestFaces(b.get(), &r.o, &r.d, &hits, &nearest);
    EXPECT_EQ(counted, hits > 0);
    EXPECT_EQ(hsaVNBrepList_rayTestFaces(b.get(), &r.o, &r.d), counted) << r.o.x << " " << r.o.y << " " << r.o.z;
    hitting += counted;
  }
  EXPECT_GT(hitting, 0);
  EXPECT_LT(hitting, static_cast<int>(std::size(rays)));
}

TEST(GeomPolyList, ClosedSetBecomesSolidOpenSetSheets) {
  // The six faces of a box, some turned inward: orientation is checked, so this stays sheets.
  List box = Box(0, 0, 0, 1, 1, 1);
  vnpolylist* faces = nullptr;
  ASSERT_EQ(0, hsaVNBrepList_getPolyList(box.get(), &faces, 0));
  vnbreplist* solid = nullptr;
  ASSERT_EQ(0, hsaVNBrepList_constructFromPolyList(&solid, &faces));
  List s(solid);
  EXPECT_EQ(1, hsaVNBrepList_getType(solid));
  // All six turned inward: still a solid, turned outward again.
  ASSERT_EQ(0, hsaVNBrepList_getPolyList(box.get(), &faces, 0));
  hsaVNPolyList_reverseOrientation(faces);
  vnbreplist* turned = nullptr;
  ASSERT_EQ(0, hsaVNBrepList_constructFromPolyList(&turned, &faces));
  List t(turned);
  double v = 0;
  ASSERT_EQ(0, hsaVNBrepList_getMassProperties(turned, &v, nullptr, nullptr));
  EXPECT_NEAR(1, v, 1e-12);
  // Two separate open faces: two sheets.
  List s1 = Square(0, 0, 1, 1);
  vnbreplist* s2 = Square(5, 0, 6, 1).release();
  hsaVNBrepList_append(s1.get(), &s2);
  vnpolylist* two = nullptr;
  ASSERT_EQ(0, hsaVNBrepList_getPolyList(s1.get(), &two, 0));
  ASSERT_EQ(2, hsaVNPolyList_getCount(two));
  vnbreplist* sheets = nullptr;
  ASSERT_EQ(0, hsaVNBrepList_constructFromPolyList(&sheets, &two));
  List sh(sheets);
  EXPECT_EQ(2, hsaVNBrepList_getCount(sheets));
  EXPECT_EQ(2, hsaVNBrepList_getType(sheets));
}

// Polygons make one solid only when every directed edge meets its reverse once; else sheets, one
// per group of faces sharing vertices.
TEST(GeomPolyList, SolidOnlyWhereEveryEdgeMeetsItsReverseOnce) {
  using Quad = std::array<DPoint3d, 4>;
  // The unit cube's faces, counter-clockwise seen from outside.
  const Quad bottom{{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}}, top{{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}},
      front{{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}}, back{{{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}}},
      left{{{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}}, right{{{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}};
  const Quad turned{{bottom[3], bottom[2], bottom[1], bottom[0]}};
  const struct {
    const char* what;
    std::vector<Quad> faces;
    int type, count;
  } cases[] = {
      {"the six faces", {bottom, top, front, back, left, right}, 1, 1},
      {"one face turned", {turned, top, front, back, left, right}, 2, 1},
      {"one face twice", {bottom, top, front, back, left, right, top}, 2, 1},
      {"five faces", {top, front, back, left, right}, 2, 1},
      {"one face", {top}, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vnpolylist* polys = nullptr;
    for (const Quad& face : c.faces) {
      vnpolylist* one = nullptr;
      ASSERT_EQ(0, hsaVNPolyList_construct(&one, face.data(), 4));
      if (!polys)
        polys = one;
      else
        ASSERT_EQ(0, hsaVNPolyList_append(polys, &one));
    }
    vnbreplist* made = nullptr;
    ASSERT_EQ(0, hsaVNBrepList_constructFromPolyList(&made, &polys));
    List m(made);
    EXPECT_EQ(c.count, hsaVNBrepList_getCount(made));
    EXPECT_EQ(c.type, hsaVNBrepList_getType(made));
    int faces = 0;
    for (int i = 0; i < hsaVNBrepList_getCount(made); ++i)
      faces += hsaVNBrep_getFaceCount(hsaVNBrepList_getBrep(made, i));
    EXPECT_EQ(static_cast<int>(c.faces.size()), faces);
  }
}

TEST(GeomPolyList, ExtrusionIsAClosedPrism) {
  vnpolylist* prof = nullptr;
  ASSERT_EQ(0, hsaVNPolyList_constructRectangle(&prof, 3, 2));
  Polys p(prof);
  vnpolylist* prism = nullptr;
  DVec3d dir{0, 0, -1};
  ASSERT_EQ(0, hsaVNPolyList_constructLinearExtrusion(prof, &dir, 5, &prism));
  EXPECT_EQ(6, hsaVNPolyList_getCount(prism));
  double v = 0;
  DPoint3d far{100, 100, 100};
  ASSERT_EQ(0, hsaVNPolyList_getVolumeUnChecked(prism, &far, &v));
  EXPECT_NEAR(30, v, 1e-9);
  vnbreplist* body = nullptr;
  ASSERT_EQ(0, hsaVNBrepList_constructFromPolyList(&body, &prism));
  List b(body);
  DRange3d r;
  ASSERT_EQ(0, hsaVNBrepList_getRange(body, &r));
  EXPECT_EQ(-5, r.low.z);
}

TEST(GeomPolyList, Boolean2dAndLumps) {
  vnpolylist *a = nullptr, *b = nullptr, *out = nullptr;
  ASSERT_EQ(0, hsaVNPolyList_constructRectangle(&a, 4, 4));
  ASSERT_EQ(0, hsaVNPolyList_constructRectangle(&b, 2, 2));
  Polys pa(a), pb(b);
  DVec3d d{1, 1, 3};  // b lifted off a's plane: flattened into it
  hsaVNPolyList_move(b, &d);
  ASSERT_EQ(0, hsaVNPolyList_boolean2dSingle(a, b, 2, &out));
  Polys po(out);
  ASSERT_EQ(1, hsaVNPolyList_getCount(out));
  EXPECT_TRUE(hsaVNPolyList_hasHolesSingle(out));
  EXPECT_NEAR(12, hsaVNPolyList_getArea(out), 1e-9);

  // Two boxes in one B-rep: two lumps, lowest first.
  List one = Box(5, 0, 0, 6, 1, 1);
  List two = Box(0, 0, 0, 1, 1, 1);
  vnpolylist* faces = nullptr;
  hsaVNBrepList_getPolyList(one.get(), &faces, 0);
  vnbreplist* both = nullptr;
  ASSERT_EQ(0, hsaVNBrepList_constructFromPolyList(&both, &faces));
  List bl(both);
  vnbreplist* t = nullptr;
  ASSERT_EQ(0, hsaVNBrepList_duplicate(&t, two.get()));
  hsaVNBrepList_append(both, &t);
  vnbreplist* lumps = nullptr;
  ASSERT_EQ(0, hsaVNBrepList_getLumps(both, &lumps));
  List lp(lumps);
  ASSERT_EQ(2, hsaVNBrepList_getCount(lumps));
  DRange3d r;
  hsaVNBrep_getRange(hsaVNBrepList_getBrep(lumps, 0), &r);
  EXPECT_EQ(0, r.low.x);

  // One B-rep's lumps are those of a list of it alone: both boxes in one B-rep, one box, an arc.
  vnpolylist* boxes = nullptr;
  ASSERT_EQ(0, hsaVNBrepList_getPolyList(both, &boxes, 0));
  vnbreplist* joined = nullptr;
  ASSERT_EQ(0, hsaVNBrepList_constructFromPolyList(&joined, &boxes));
  List jl(joined);
  ASSERT_EQ(1, hsaVNBrepList_getCount(joined));
  Transform frame = Transform::Identity();
  vnbreplist* arc = nullptr;
  ASSERT_EQ(0, hsaVNBrepList_constructFromArcParameters(&arc, &frame, 2, 1, 0, 1));
  List al(arc);
  struct Case {
    const char* what;
    const vnbrep* brep;
    int lumps;
  } cases[] = {{"two boxes", hsaVNBrepList_getBrep(joined, 0), 2},
               {"one box", hsaVNBrepList_getBrep(both, 0), 1},
               {"an arc", hsaVNBrepList_getBrep(arc, 0), 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vnbreplist* alone = nullptr;
    ASSERT_EQ(0, hsaVNBrep_duplicate(&alone, c.brep));
    List owner(alone);
    vnbreplist *single = nullptr, *listed = nullptr;
    ASSERT_EQ(0, hsaVNBrep_getLumps(c.brep, &single));
    ASSERT_EQ(0, hsaVNBrepList_getLumps(alone, &listed));
    List sl(single), ll(listed);
    ASSERT_EQ(c.lumps, hsaVNBrepList_getCount(single));
    ASSERT_EQ(c.lumps, hsaVNBrepList_getCount(listed));
    for (int i = 0; i < c.lumps; ++i) {
      DRange3d a, b;
      hsaVNBrep_getRange(hsaVNBrepList_getBrep(single, i), &a);
      hsaVNBrep_getRange(hsaVNBrepList_getBrep(listed, i), &b);
      EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a)) << i;
      EXPECT_EQ(hsaVNBrep_getType(hsaVNBrepList_getBrep(single, i)),
                hsaVNBrep_getType(hsaVNBrepList_getBrep(listed, i)));
    }
  }
}

TEST(GeomErrors, NullAndDegenerateArgumentsAnswerError) {
  vnbreplist* out = nullptr;
  DRange3d flat;
  flat.low = {0, 0, 0};
  flat.high = {1, 1, 0};
  EXPECT_EQ(HSA_ERROR, hsaVNBrepList_constructSlab(&out, &flat));
  EXPECT_EQ(HSA_ERROR, hsaVNBrepList_boolean(&out, nullptr, nullptr, 0));
  EXPECT_EQ(HSA_ERROR, hsaVNBrepList_getMassProperties(nullptr, nullptr, nullptr, nullptr));
  bool c;
  EXPECT_EQ(HSA_ERROR, hsaVNBrepList_clashes(nullptr, nullptr, &c));
  DPoint3d line[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  vnpolylist* pl = nullptr;
  ASSERT_EQ(0, hsaVNPolyList_construct(&pl, line, 3));
  Polys p(pl);
  vnpolylist* tris = nullptr;
  EXPECT_EQ(HSA_ERROR, hsaVNPoly_fixupAndTriangulate(hsaVNPolyList_getPoly(pl, 0), 1e-9, &tris));
  // A degenerate (flat) tool in a boolean answers an error, not an exception.
  List a = Box(0, 0, 0, 1, 1, 1);
  vnpolylist* sq = nullptr;
  hsaVNPolyList_constructRectangle(&sq, 1, 1);
  vnbreplist* sheet = nullptr;
  hsaVNBrepList_constructFromPolyList(&sheet, &sq);
  List s(sheet);
  EXPECT_EQ(HSA_ERROR, hsaVNBrepList_boolean(&out, a.get(), s.get(), 2));
}

TEST(GeomPlane, MatricesAndZ) {
  vnplane pl;
  DVec3d n{0, 0, 2};
  DPoint3d o{1, 2, 3};
  ASSERT_EQ(0, hsaVNPlane_initFromNormalAndOrigin(&pl, &n, &o));
  Transform toLocal, toWorld;
  ASSERT_EQ(0, hsaVNPlane_getMatrices(&pl, &toLocal, &toWorld));
  DPoint3d q = toLocal.Multiply(DPoint3d{2, 2, 3});
  EXPECT_NEAR(1, q.x, 1e-12);
  EXPECT_NEAR(0, q.z, 1e-12);
  double z = 0;
  ASSERT_EQ(0, hsaVNPlane_getZValue(&pl, &z));
  EXPECT_DOUBLE_EQ(3, z);
  vnplane wall;
  DVec3d nx{1, 0, 0};
  hsaVNPlane_initFromNormalAndOrigin(&wall, &nx, &o);
  EXPECT_EQ(HSA_ERROR, hsaVNPlane_getZValue(&wall, &z));
  ASSERT_EQ(0, hsaVNPlane_getMatrices(&wall, &toLocal, &toWorld));
  EXPECT_NEAR(1, toWorld.form3d[1][0], 1e-12);  // x axis = world y for a normal along x
}

}  // namespace

namespace {

TEST(GeomSheets, UpgradeOffsetAndPlane) {
  // The six faces of a box as separate sheets sew into one solid; an extra square stays a sheet.
  List box = Box(0, 0, 0, 2, 2, 2);
  vnpolylist* faces = nullptr;
  ASSERT_EQ(0, hsaVNBrepList_getPolyList(box.get(), &faces, 0));
  List sheets(nullptr);
  for (int i = 0; i < hsaVNPolyList_getCount(faces); ++i) {
    DPoint3d p[8];
    int n = hsaVNPoly_getPoints(hsaVNPolyList_getPoly(faces, i), p, 8);
    vnpolylist* one = nullptr;
    ASSERT_EQ(0, hsaVNPolyList_construct(&one, p, n));
    vnbreplist* s = nullptr;
    ASSERT_EQ(0, hsaVNBrepList_constructFromPolyList(&s, &one));
    if (!sheets)
      sheets.reset(s);
    else
      hsaVNBrepList_append(sheets.get(), &s);
  }
  hsaVNPolyList_free(&faces);
  vnbreplist* extra = Square(10, 10, 11, 11).release();
  hsaVNBrepList_append(sheets.get(), &extra);
  ASSERT_EQ(7, hsaVNBrepList_getCount(sheets.get()));
  ASSERT_EQ(0, hsaVNBrepList_upgradeToBody(sheets.get()));
  ASSERT_EQ(2, hsaVNBrepList_getCount(sheets.get()));
  EXPECT_EQ(1, hsaVNBrep_getType(hsaVNBrepList_getBrep(sheets.get(), 0)));
  EXPECT_EQ(2, hsaVNBrep_getType(hsaVNBrepList_getBrep(sheets.get(), 1)));
  double v = 0;
  ASSERT_EQ(0, hsaVNBrep_getMassProperties(hsaVNBrepList_getBrep(sheets.get(), 0), &v, nullptr, nullptr));
  EXPECT_NEAR(8, v, 1e-12);
  EXPECT_TRUE(hsaVNBrepList_haveEqualVertexLocations(box.get(), Box(0, 0, 0, 2, 2, 2).get(), 2.0));
  EXPECT_FALSE(hsaVNBrepList_haveEqualVertexLocations(box.get(), Box(0, 0, 0, 2, 2, 5).get(), 2.0));

  // A sheet with a hole thickened by 3 along its normal.
  List s = Square(0, 0, 10, 10, {Rect(1, 1, 3, 3)});
  vnbreplist* thick = nullptr;
  ASSERT_EQ(0, hsaVNBrepList_sheetOffsetUniform(&thick, s.get(), 3));
  List t(thick);
  ASSERT_EQ(0, hsaVNBrepList_getMassProperties(thick, &v, nullptr, nullptr));
  EXPECT_NEAR(96 * 3, v, 1e-9);
  vnplane plane;
  ASSERT_EQ(0, hsaVNBrepList_getSheetIsPlanar(s.get(), &plane));
  EXPECT_NEAR(1, std::fabs(plane.normal.z), 1e-12);
  EXPECT_EQ(HSA_ERROR, hsaVNBrepList_getSheetIsPlanar(thick, &plane));
}

// A loop's range is what extending an empty range by each point in turn gives, bit for bit.
TEST(LoopRanges, AsExtendingPointByPoint) {
  const double nan = std::nan(""), inf = INFINITY;
  const std::vector<hsa::geom::Loop> loops = {
      {},
      {{1, 2, 3}},
      {{0, 0, 0}, {4, -1, 2}, {-3, 5, 2}, {1, 1, -7}},
      {{0.0, 0.0, 0.0}, {-0.0, -0.0, -0.0}},  // which zero is kept
      {{-0.0, 1, 1}, {0.0, 1, 1}},
      {{nan, 0, 0}, {1, 2, 3}},  // a first NaN stays
      {{1, 2, 3}, {nan, -5, nan}, {0, 9, 9}},
      {{inf, -inf, 0}, {1, 1, 1}},
  };
  for (size_t i = 0; i < loops.size(); ++i) {
    DRange3d want = DRange3d::Empty();
    for (const DPoint3d& p : loops[i]) want.Extend(p);
    const DRange3d got = hsa::geom::LoopRange(loops[i]);
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "loop " << i;
  }
}

}  // namespace

namespace {

// Rounding half away from zero without the call is std::llround for every value: halves either
// side of zero, the doubles next to a half (0.5 - 2^-54 ends at 1 when 0.5 is added), both sides of
// 2^52 where doubles become whole, and values llround itself answers (huge, infinite, NaN).
TEST(GeomRound, RoundHalfAwayIsLlround) {
  const double values[] = {0.0,
                           -0.0,
                           0.5,
                           -0.5,
                           std::nextafter(0.5, 0.0),
                           -std::nextafter(0.5, 0.0),
                           std::nextafter(0.5, 1.0),
                           1.5,
                           -1.5,
                           2.5,
                           -2.5,
                           3.7,
                           -3.7,
                           1e-300,
                           -1e-300,
                           0x1p52 - 0.5,
                           -(0x1p52 - 0.5),
                           0x1p52,
                           -0x1p52,
                           0x1p52 + 1,
                           0x1p62,
                           -0x1p63,
                           1e300,
                           std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (const double x : values) EXPECT_EQ(hsa::geom::RoundHalfAway(x), std::llround(x)) << x;
}

// A plane frame and its inverse, kept by normal, are what PlaneFrame and InverseOf give bit for
// bit: normals asked again from other origins, more normals than are kept, a zero's sign, a
// tilted normal and one with no frame.
TEST(GeomPlaneFrames, AsThePlaneFrameAndItsInverse) {
  const DVec3d normals[] = {{0, 0, 1},    {0, 0, -1},    {0, 1, 0},        {0, -1, 0},        {1, 0, 0}, {-1, 0, 0},
                            {-0.0, 0, 1}, {0.6, 0, 0.8}, {0, 0.28, -0.96}, {0.48, 0.6, 0.64}, {0, 0, 0}};
  const DPoint3d origins[] = {{0, 0, 0}, {1e7 + 0.1, -3e6, 2800}, {-12.5, 7, 0.3}};
  for (int round = 0; round < 2; ++round)
    for (const DPoint3d& o : origins)
      for (const DVec3d& n : normals) {
        const Transform world = hsa::geom::PlaneFrame(o, n);
        Transform local, keptWorld, keptLocal;
        const bool inverted = local.InverseOf(world);
        ASSERT_EQ(hsa::geom::PlaneFrames(o, n, keptWorld, keptLocal), inverted) << n.x << ' ' << n.y << ' ' << n.z;
        EXPECT_EQ(inverted, n.z != 0 || n.y != 0 || n.x != 0);
        if (!inverted) continue;
        EXPECT_EQ(std::memcmp(&world, &keptWorld, sizeof world), 0) << n.x << ' ' << n.y << ' ' << n.z;
        EXPECT_EQ(std::memcmp(&local, &keptLocal, sizeof local), 0) << n.x << ' ' << n.y << ' ' << n.z;
      }
}

// Groups of faces joined through shared vertices (within the tolerance), in the order of their
// first face, whichever way the faces are listed.
TEST(GeomComponents, FacesJoinedThroughSharedVertices) {
  using hsa::geom::Face;
  auto square = [](double x, double y, double z, double s) {
    return Face{{{x, y, z}, {x + s, y, z}, {x + s, y + s, z}, {x, y + s, z}}};
  };
  auto boxFaces = [](double x) {
    DRange3d r;
    r.low = {x, 0, 0};
    r.high = {x + 1, 1, 1};
    return hsa::geom::BoxFaces(r);
  };
  struct Case {
    const char* name;
    std::vector<Face> faces;
    std::vector<std::vector<size_t>> groups;
  };
  std::vector<Case> cases;
  {
    // Two boxes apart, their faces interleaved.
    Case c{"interleaved boxes", {}, {{}, {}}};
    const auto a = boxFaces(0), b = boxFaces(5);
    for (size_t i = 0; i < a.size(); ++i) {
      c.groups[0].push_back(c.faces.size());
      c.faces.push_back(a[i]);
      c.groups[1].push_back(c.faces.size());
      c.faces.push_back(b[i]);
    }
    cases.push_back(std::move(c));
  }
  {
    // Boxes meeting at one corner only are one group.
    Case c{"corner", boxFaces(0), {}};
    DRange3d r;
    r.low = {1, 1, 1};
    r.high = {2, 2, 2};
    for (const Face& f : hsa::geom::BoxFaces(r)) c.faces.push_back(f);
    c.groups.emplace_back();
    for (size_t i = 0; i < c.faces.size(); ++i) c.groups[0].push_back(i);
    cases.push_back(std::move(c));
  }
  // Faces 0 and 2 meet only through face 3, listed after them.
  cases.push_back({"joined later",
                   {square(0, 0, 0, 1), square(10, 0, 0, 1), square(2, 0, 0, 1), square(1, 0, 0, 1)},
                   {{0, 2, 3}, {1}}});
  // A vertex within the tolerance of another is the same vertex; three tolerances away it is not.
  cases.push_back(
      {"within tolerance", {square(0, 0, 0, 1), square(1 + 4e-10, 0, 0, 1), square(2 + 3e-9, 0, 0, 1)}, {{0, 1}, {2}}});
  {
    // A hole's vertex joins the face whose outer loop it meets; a face without points stands alone.
    Face holed = square(0, 0, 0, 4);
    holed.holes.push_back({{1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {2, 1, 0}});
    cases.push_back({"hole", {square(9, 9, 9, 1), Face{}, square(2, 2, 0, 1), holed}, {{0}, {1}, {2, 3}}});
  }
  {
    // Two strips of many squares, each square meeting the next, listed in turn and far from the
    // origin on both sides.
    Case c{"long strips", {}, {{}, {}}};
    for (int i = 0; i < 300; ++i)
      for (size_t strip = 0; strip < 2; ++strip) {
        c.groups[strip].push_back(c.faces.size());
        c.faces.push_back(square(-150 + i, strip ? 1e4 : -1e4, 7, 1));
      }
    cases.push_back(std::move(c));
  }
  cases.push_back({"none", {}, {}});
  for (const Case& c : cases) EXPECT_EQ(hsa::geom::Components(c.faces, 1e-9), c.groups) << c.name;
}

}  // namespace

namespace {

// A face's area vector with its normal is what the two calls answer apart, bit for bit: a square,
// a tilted face with a hole, a far face, a collinear and an empty loop (no normal), a NaN point.
TEST(GeomFaces, AreaVectorWithTheNormalIsBothAskedApart) {
  using hsa::geom::Face;
  const double nan = std::nan("");
  const std::vector<Face> faces = {
      Face{{{0, 0, 0}, {3, 0, 0}, {3, 2, 0}, {0, 2, 0}}},
      Face{{{0, 0, 0}, {4, 0, 1}, {4, 3, 1.7}, {0, 3, 0.7}}, {{{1, 1, 0.45}, {1, 2, 0.68}, {2, 2, 0.93}, {2, 1, 0.7}}}},
      Face{{{1e7 + 0.1, -3e6, 7.3}, {1e7 + 0.1, -3e6 + 0.2, 7.3}, {1e7 + 0.1, -3e6 + 0.2, 2807.3}}},
      Face{{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}},
      Face{},
      Face{{{0, 0, 0}, {nan, 0, 0}, {1, 1, 0}}},
  };
  for (size_t i = 0; i < faces.size(); ++i) {
    DVec3d normal{-1, -1, -1};
    const DVec3d both = hsa::geom::FaceAreaVector(faces[i], normal);
    const DVec3d area = hsa::geom::FaceAreaVector(faces[i]), apart = hsa::geom::FaceNormal(faces[i]);
    EXPECT_EQ(std::memcmp(&both, &area, sizeof area), 0) << i;
    EXPECT_EQ(std::memcmp(&normal, &apart, sizeof apart), 0) << i;
  }
}

}  // namespace
