// Lines, line lists, plane lists, open profiles closed in a range, polygon-list extras.
#include <gtest/gtest.h>
#include <hsa/core/element.h>
#include <hsa/framework/props.h>
#include <hsa/geom/brepedit.h>
#include <hsa/geom/lines.h>
#include <hsa/testing/owned.h>

#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Each coordinate must match to within 1e-9, which is far tighter than any value these tests
// expect, so the results of these line operations must be essentially exact.
void ExpectPoint(const DPoint3d& p, double x, double y, double z) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
  EXPECT_NEAR(p.z, z, 1e-9);
}

// The outputs start at -1 so a getter that reports success without writing a field still fails the
// comparison. The four values are compared as one tuple so a mismatch shows all of them together.
// The ASSERT returns only from this helper, not from the calling test.
void ExpectSymbology(const vnsymbology* s, int colour, int style, int weight, uint32_t level) {
  int c = -1, st = -1, w = -1;
  uint32_t l = 0;
  ASSERT_EQ(hsaVNSymbology_getAll(s, &c, &st, &w, &l), 0);
  EXPECT_EQ(std::make_tuple(c, st, w, l), std::make_tuple(colour, style, weight, level));
}

// A failed construction is recorded but not fatal, and the caller then gets nullptr. The caller
// owns the returned line and must release it with hsaVNLine_free.
vnline* Line(DPoint3d a, DPoint3d b) {
  vnline* l = nullptr;
  EXPECT_EQ(hsaVNLine_construct(&l, &a, &b), 0);
  return l;
}

// For the 3-4-5 line the unit direction is (0.6, 0.8, 0). Extending both ends by 2 moves the start
// back to (-1.2, -1.6, 0) and the end forward to (4.2, 5.6, 0). Extending only the end by 5
// doubles it to (6, 8, 0), and a negative distance of -2.5 pulls the start inward to (1.5, 2, 0).
TEST(Lines, OperationsMoveTheEndsAlongTheLine) {
  const struct {
    const char* name;
    DPoint3d a, b;
    // The operation under test. Its status must be 0, and start and end are the expected ends
    // afterwards.
    std::function<StatusInt(vnline*)> op;
    DPoint3d start, end;
  } cases[] = {
      {"extend both",
       {0, 0, 0},
       {3, 4, 0},
       [](vnline* l) { return hsaVNLine_extend(l, 1, 1, 2); },
       {-1.2, -1.6, 0},
       {4.2, 5.6, 0}},
      {"extend end",
       {0, 0, 0},
       {3, 4, 0},
       [](vnline* l) { return hsaVNLine_extend(l, 0, 1, 5); },
       {0, 0, 0},
       {6, 8, 0}},
      {"shorten start",
       {0, 0, 0},
       {3, 4, 0},
       [](vnline* l) { return hsaVNLine_extend(l, 1, 0, -2.5); },
       {1.5, 2, 0},
       {3, 4, 0}},
      // Trims given as fractions of the length 2: distances 1 and 4 from the start along +z.
      {"range",
       {1, 1, 1},
       {1, 1, 3},
       [](vnline* l) { return hsaVNLine_adjustParamRange(l, 2 * 0.5, 2 * 2.0); },
       {1, 1, 2},
       {1, 1, 5}},
      {"range reversed",
       {1, 1, 1},
       {1, 1, 3},
       [](vnline* l) { return hsaVNLine_adjustParamRange(l, 3, -1); },
       {1, 1, 4},
       {1, 1, 0}},
      {"scale", {1, 2, 3}, {4, 5, 6}, [](vnline* l) { return hsaVNLine_scale(l, 2); }, {2, 4, 6}, {8, 10, 12}},
  };
  // Each case runs on a fresh line. It checks both ends and also that the reported length agrees
  // with the distance between the expected ends, so a stale cached length would show.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vnline* l = Line(c.a, c.b);
    ASSERT_EQ(c.op(l), 0);
    DPoint3d s, e;
    ASSERT_EQ(hsaVNLine_getPoints(l, &s, &e), 0);
    ExpectPoint(s, c.start.x, c.start.y, c.start.z);
    ExpectPoint(e, c.end.x, c.end.y, c.end.z);
    // For "range reversed" the parameters 3 and -1 give ends at z = 1 + 3 and z = 1 - 1. A first
    // parameter beyond the second therefore flips the line's direction while keeping length 4.
    EXPECT_NEAR(hsaVNLine_getLength(l), c.start.Distance(c.end), 1e-9);
    // Freeing through the handle's address also clears it, which the next line checks.
    hsaVNLine_free(&l);
    EXPECT_EQ(l, nullptr);
  }
}

// A zero-length line still constructs, and its length is 0, but it has no direction. Extending it
// or adjusting its parameter range therefore fails.
TEST(Lines, DegenerateLinesAndBadArgumentsFail) {
  vnline* point = Line({1, 1, 1}, {1, 1, 1});
  vnline* five = Line({0, 0, 0}, {3, 4, 0});
  EXPECT_EQ(hsaVNLine_getLength(point), 0);
  EXPECT_EQ(hsaVNLine_extend(point, 1, 1, 1), HSA_ERROR);
  EXPECT_EQ(hsaVNLine_adjustParamRange(point, 0, 1), HSA_ERROR);
  // Trimming 2.5 from each end of a length-5 line would leave zero length, so the call is refused.
  EXPECT_EQ(hsaVNLine_extend(five, 1, 1, -2.5), HSA_ERROR);  // would leave no length
  EXPECT_EQ(hsaVNLine_extend(five, 1, 1, NAN), HSA_ERROR);
  EXPECT_EQ(hsaVNLine_scale(five, INFINITY), HSA_ERROR);
  // Every failed call above left the 3-4-5 line exactly as it was, so each operation is
  // all-or-nothing.
  EXPECT_NEAR(hsaVNLine_getLength(five), 5, 1e-12);  // failures change nothing
  // A null line reads as length 0 rather than reporting an error.
  EXPECT_EQ(hsaVNLine_getLength(nullptr), 0);
  EXPECT_EQ(hsaVNLine_construct(nullptr, nullptr, nullptr), HSA_ERROR);
  EXPECT_EQ(hsaVNLine_getPoints(nullptr, nullptr, nullptr), HSA_ERROR);
  hsaVNLine_free(&point);
  hsaVNLine_free(&five);
}

// Two lines (the first of length 5, the second 2) in a new list.
vnlinelist* TwoLines() {
  // The lengths 5 and 2, total 7, are relied on by the wire and mass-property checks below.
  vnlinelist* list = nullptr;
  EXPECT_EQ(hsaVNLineList_construct(&list), 0);
  // The lines are made inside the initializer list, and each pointer is handed to append by
  // address.
  for (vnline* l : {Line({0, 0, 0}, {3, 4, 0}), Line({10, 0, 0}, {10, 2, 0})}) {
    EXPECT_EQ(hsaVNLineList_append(list, &l), 0);
    EXPECT_EQ(l, nullptr);  // taken over
  }
  return list;
}

// Iteration starts from nullptr and stops at nullptr. Each call returns the line after the one
// given.
TEST(LineLists, IterationTransformAndSymbology) {
  vnlinelist* list = TwoLines();
  ASSERT_EQ(hsaVNLineList_getCount(list), 2);
  vnline* first = hsaVNLineList_getNext(list, nullptr);
  vnline* second = hsaVNLineList_getNext(list, first);
  EXPECT_NEAR(hsaVNLine_getLength(first), 5, 1e-12);
  EXPECT_NEAR(hsaVNLine_getLength(second), 2, 1e-12);
  EXPECT_EQ(hsaVNLineList_getNext(list, second), nullptr);

  // A quarter turn about z, then a move by (1, 2, 3).
  Transform t = Transform::Identity();
  // form3d is a 3 x 4 matrix whose upper-left block maps (x, y) to (-y, x) and whose last column
  // adds (1, 2, 3). The second line's start (10, 0, 0) therefore rotates to (0, 10, 0) and moves
  // to (1, 12, 3).
  t.form3d[0][0] = 0, t.form3d[0][1] = -1, t.form3d[1][0] = 1, t.form3d[1][1] = 0;
  t.form3d[0][3] = 1, t.form3d[1][3] = 2, t.form3d[2][3] = 3;
  vnlinelist* copy = nullptr;
  // The copy is taken before the transform. The handle `second` still addresses the same line
  // inside `list`, which shows the transform edits lines in place.
  ASSERT_EQ(hsaVNLineList_duplicate(&copy, list), 0);
  ASSERT_EQ(hsaVNLineList_transform(list, &t), 0);
  DPoint3d s, e;
  hsaVNLine_getPoints(second, &s, &e);
  ExpectPoint(s, 1, 12, 3);
  ExpectPoint(e, -1, 12, 3);
  // The first line of the copy still ends at its untransformed point (3, 4, 0).
  hsaVNLine_getPoints(hsaVNLineList_getNext(copy, nullptr), &s, &e);  // the copy stays
  ExpectPoint(e, 3, 4, 0);

  // The arguments are colour, style, weight and level. The two-argument call on the next line
  // changes only colour and style, hence the expected (5, 1, 4, 7).
  ASSERT_EQ(hsaVNLineList_setSymbology(list, 3, 2, 4, 7), 0);
  ASSERT_EQ(hsaVNLineList_setSymbology(list, 5, 1), 0);  // weight and level kept
  // A new symbology list holds one entry. `sym` borrows it, so only the list is freed.
  vnsymbologylist* syms = nullptr;
  ASSERT_EQ(hsaVNSymbologyList_construct(&syms), 0);
  vnsymbology* sym = hsaVNSymbologyList_getSymbology(syms, 0);
  // A single symbology is read for the whole list into `sym`.
  ASSERT_EQ(hsaVNLineList_getSymbologySingle(list, sym), 0);
  ExpectSymbology(sym, 5, 1, 4, 7);

  vnlinelist* empty = nullptr;
  hsaVNLineList_construct(&empty);
  // An empty list has no line to take a symbology from, so reading one fails and leaves `sym` as
  // it was.
  EXPECT_EQ(hsaVNLineList_getSymbologySingle(empty, sym), HSA_ERROR);
  EXPECT_EQ(hsaVNLineList_getNext(empty, nullptr), nullptr);
  vnline* none = nullptr;
  // A null line cannot be appended.
  EXPECT_EQ(hsaVNLineList_append(list, &none), HSA_ERROR);
  hsaVNSymbologyList_free(&syms);
  for (vnlinelist* l : {list, copy, empty}) hsaVNLineList_free(&l);
}

// Appending a list moves its lines, with their own symbology, onto the end of the target.
TEST(LineLists, AListAppendedKeepsItsLinesAndTheirSymbology) {
  vnlinelist* list = TwoLines();
  vnlinelist* other = TwoLines();
  ASSERT_EQ(hsaVNLineList_setSymbology(other, 3, 2, 4, 7), 0);
  vnline* moved = hsaVNLineList_getNext(other, nullptr);
  // Appending a list to itself is refused, and the list is unchanged, as the count of 4 after the
  // real append shows.
  EXPECT_EQ(hsaVNLineList_appendList(list, &list), HSA_ERROR);  // not into itself
  // The source list is consumed, and its handle is cleared.
  ASSERT_EQ(hsaVNLineList_appendList(list, &other), 0);
  EXPECT_EQ(other, nullptr);
  ASSERT_EQ(hsaVNLineList_getCount(list), 4);
  // The third line is the first of the appended list. Pointer equality shows the line itself was
  // moved, not copied.
  vnline* third = hsaVNLineList_getNext(list, hsaVNLineList_getNext(list, hsaVNLineList_getNext(list, nullptr)));
  EXPECT_EQ(third, moved);  // the same line, not a copy
  vnbreplist* wires = nullptr;
  // Each line becomes one wire brep, in list order. Brep 2 is the moved line carrying (3, 2, 4,
  // 7), while brep 0 keeps the default colour 0.
  ASSERT_EQ(hsaVNBrepList_constructFromLineList(&wires, list), 0);
  int colour = 0, style = 0, weight = 0;
  uint32_t level = 0;
  ASSERT_EQ(hsaVNBrep_getSymbology(hsaVNBrepList_getBrep(wires, 2), &colour, &style, &weight, &level), 0);
  EXPECT_EQ(std::vector<int>({colour, style, weight, static_cast<int>(level)}), std::vector<int>({3, 2, 4, 7}));
  ASSERT_EQ(hsaVNBrep_getSymbology(hsaVNBrepList_getBrep(wires, 0), &colour, &style, &weight, &level), 0);
  EXPECT_EQ(colour, 0);                                          // the list's own lines keep theirs
  // The handle was cleared by the earlier append, so there is nothing to append.
  EXPECT_EQ(hsaVNLineList_appendList(list, &other), HSA_ERROR);  // nothing to append
  hsaVNBrepList_free(&wires);
  hsaVNLineList_free(&list);
}

// One wire per line. The first mass-property output is their total length, 5 + 2 = 7, and wire 1
// keeps the second line's ends and symbology.
TEST(LineLists, EachLineBecomesAWireWithItsSymbology) {
  vnlinelist* list = TwoLines();
  hsaVNLineList_setSymbology(list, 9, 2, 1, 4);
  vnbreplist* wires = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructFromLineList(&wires, list), 0);
  ASSERT_EQ(hsaVNBrepList_getCount(wires), 2);
  // A list built from lines is expected to report type 3.
  EXPECT_EQ(hsaVNBrepList_getType(wires), 3);
  double length = 0, second = 0;
  ASSERT_EQ(hsaVNBrepList_getMassProperties(wires, &length, &second, nullptr), 0);
  EXPECT_NEAR(length, 7, 1e-9);
  DPoint3d s, e;
  ASSERT_EQ(hsaVNBrep_wireGetEndPoints(hsaVNBrepList_getBrep(wires, 1), &s, &e), 0);
  ExpectPoint(s, 10, 0, 0);
  ExpectPoint(e, 10, 2, 0);
  int colour = 0, style = 0, weight = 0;
  uint32_t level = 0;
  hsaVNBrep_getSymbology(hsaVNBrepList_getBrep(wires, 1), &colour, &style, &weight, &level);
  EXPECT_EQ(std::make_tuple(colour, style, weight, level), std::make_tuple(9, 2, 1, 4u));
  hsaVNBrepList_free(&wires);

  vnlinelist* bad = nullptr;
  hsaVNLineList_construct(&bad);
  // An empty line list yields no wires.
  EXPECT_EQ(hsaVNBrepList_constructFromLineList(&wires, bad), HSA_ERROR);  // empty
  vnline* point = Line({1, 1, 1}, {1, 1, 1});
  hsaVNLineList_append(bad, &point);
  // A list whose only line has zero length also fails, and the output handle stays null. It was
  // cleared by the free above.
  EXPECT_EQ(hsaVNBrepList_constructFromLineList(&wires, bad), HSA_ERROR);
  EXPECT_EQ(wires, nullptr);
  hsaVNLineList_free(&bad);
  hsaVNLineList_free(&list);
}

// A new plane list already holds one null plane. setParams takes a, b, c, d of a x + b y + c z + d
// = 0, so (0, 0, 1, -5) is z = 5 and (1, 0, 0, 0) is the vertical plane x = 0.
TEST(PlaneLists, ConstructFillAndAppend) {
  vnplanelist* a = nullptr;
  vnplanelist* b = nullptr;
  ASSERT_EQ(hsaVNPlaneList_construct(&a), 0);
  ASSERT_EQ(hsaVNPlaneList_getCount(a), 1);
  EXPECT_TRUE(hsaVNPlane_isNull(hsaVNPlaneList_getPlane(a, 0)));
  ASSERT_EQ(hsaVNPlane_setParams(hsaVNPlaneList_getPlane(a, 0), 0, 0, 1, -5), 0);
  hsaVNPlaneList_construct(&b);
  hsaVNPlane_setParams(hsaVNPlaneList_getPlane(b, 0), 1, 0, 0, 0);
  // The planes of `b` are moved onto `a` in order, and `b` is cleared, giving a count of 2.
  ASSERT_EQ(hsaVNPlaneList_append(&a, &b), 0);
  EXPECT_EQ(b, nullptr);
  ASSERT_EQ(hsaVNPlaneList_getCount(a), 2);
  double z = 0;
  ASSERT_EQ(hsaVNPlane_getZValue(hsaVNPlaneList_getPlane(a, 0), &z), 0);
  EXPECT_NEAR(z, 5, 1e-12);
  EXPECT_TRUE(hsaVNPlane_isVertical(hsaVNPlaneList_getPlane(a, 1)));
  // An index past the end yields nullptr.
  EXPECT_EQ(hsaVNPlaneList_getPlane(a, 2), nullptr);

  // Appending into a null list hands the other list over whole.
  vnplanelist* collected = nullptr;  // a null list takes the other over
  ASSERT_EQ(hsaVNPlaneList_append(&collected, &a), 0);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(hsaVNPlaneList_getCount(collected), 2);
  // Self-append is refused, and so is appending from a list that is already null.
  EXPECT_EQ(hsaVNPlaneList_append(&collected, &collected), HSA_ERROR);
  EXPECT_EQ(hsaVNPlaneList_append(&collected, &b), HSA_ERROR);  // nothing to append
  hsaVNPlaneList_free(&collected);
}

// The 4 x 2 rectangle lifted to z = 3 lies in the plane z = 3, and because it runs
// counter-clockwise its normal points up.
TEST(PlaneLists, LineStringPlane) {
  vnpolylist* rect = nullptr;
  hsaVNPolyList_constructRectangle(&rect, 4, 2);
  hsaVNPolyList_setZ(rect, 3);
  vnlinestringlist* strings = nullptr;
  ASSERT_EQ(hsaVNLineStringList_constructFromPolyList(&strings, rect), 0);
  vnplanelist* planes = nullptr;
  ASSERT_EQ(hsaVNLineString_getPlane(hsaVNLineStringList_getLineString(strings, 0), &planes), 0);
  ASSERT_EQ(hsaVNPlaneList_getCount(planes), 1);
  DPoint3d origin;
  DVec3d normal;
  ASSERT_EQ(hsaVNPlane_getVector(hsaVNPlaneList_getPlane(planes, 0), &origin, &normal), 0);
  EXPECT_NEAR(origin.z, 3, 1e-12);
  EXPECT_NEAR(normal.z, 1, 1e-12);  // counter-clockwise rectangle
  hsaVNPlaneList_free(&planes);

  // Three collinear points span no plane, so getPlane fails and leaves the output list null.
  const DPoint3d straight[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
  hsaVNLineString_setPoints(hsaVNLineStringList_getLineString(strings, 0), straight, 3);
  EXPECT_EQ(hsaVNLineString_getPlane(hsaVNLineStringList_getLineString(strings, 0), &planes), HSA_ERROR);
  EXPECT_EQ(planes, nullptr);
  hsaVNLineStringList_free(&strings);
  hsaVNPolyList_free(&rect);
}

// Signed area of the element's sheet about the normal (positive: counter-clockwise about it).
double ShapeArea(const KCElementDescr* d, DVec3d normal) {
  vnbreplist* sheet = nullptr;
  if (hsaVNBrepList_constructFromElmdscr2(&sheet, d, nullptr, 1) != 0) return NAN;
  vnpolylist* polys = nullptr;
  hsaVNBrepList_getPolyList(sheet, &polys, 0);
  const double a = hsaVNPolyList_getArea(polys, &normal);
  hsaVNPolyList_free(&polys);
  hsaVNBrepList_free(&sheet);
  return a;
}

// The open curve is closed against the range's outline, and the region kept is the one on the left
// of the curve as seen from the plane's normal.
TEST(OpenProfiles, ClosedWithTheRangeOnTheLeftOfTheCurve) {
  // Range 10 x 6 x 3; every profile lies in z = 0 where its outline is the 10 x 6 rectangle.
  const DRange3d range{{0, 0, 0}, {10, 6, 3}};
  // The eight corners of the range are the outline the profile is closed against. The failing test
  // below passes only 2 of them.
  DPoint3d corners[8];
  ASSERT_EQ(hsaVNPoint_getRangeCorners(&range, corners), 0);
  vnplane up, down;
  hsaVNPlane_setParams(&up, 0, 0, 1, 0);
  hsaVNPlane_setParams(&down, 0, 0, -1, 0);
  // The curve starts below the range (y = -1) and ends past it (x = 11), so it cuts the 10 x 6
  // outline fully.
  const std::vector<DPoint3d> ell{{4, -1, 0}, {4, 3, 0}, {11, 3, 0}};  // north, then east
  const struct {
    const char* name;
    std::vector<DPoint3d> curve;
    const vnplane* plane;
    double sign, area;  // sign: the normal's z
  } cases[] = {
      // Left of north is west, left of east is north: all but the corner [4, 10] x [0, 3].
      {"L, normal up", ell, &up, 1, 60 - 18},
      {"L, normal down", ell, &down, -1, 18},
      {"L, its own plane (a right turn: normal down)", ell, nullptr, -1, 18},
      {"L ending inside, extended", {{4, 1, 0}, {4, 3, 0}, {8, 3, 0}}, &up, 1, 42},
      {"straight line", {{0, 2, 0}, {10, 2, 0}}, &up, 1, 40},
  };
  // The expected type after a successful close is 6. A failed close leaves type 4, as the next
  // test checks.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KCElementDescr* d = nullptr;
    ASSERT_EQ(hsaElmdscr_createFromVertices(&d, c.curve.data(), static_cast<int>(c.curve.size()), false, nullptr), 0);
    ASSERT_EQ(hsaVNElmdscr_closeOpenProfile(&d, corners, 8, c.plane), 0);
    EXPECT_EQ(hsaElement_getType(&d->el), 6);
    EXPECT_NEAR(ShapeArea(d, DVec3d{0, 0, c.sign}), c.area, 1e-6);
    hsaElmdscr_freeAll(&d);
  }
}

// An already closed curve, a curve wholly outside the range, and too few corners each make the
// close fail.
TEST(OpenProfiles, CurvesThatCannotCloseFailAndStay) {
  const DRange3d range{{0, 0, 0}, {10, 6, 3}};
  DPoint3d corners[8];
  hsaVNPoint_getRangeCorners(&range, corners);
  vnplane up;
  hsaVNPlane_setParams(&up, 0, 0, 1, 0);
  const struct {
    const char* name;
    std::vector<DPoint3d> curve;
    int corners;
  } cases[] = {
      {"closed", {{1, 1, 0}, {5, 1, 0}, {5, 4, 0}, {1, 1, 0}}, 8},
      {"outside the range", {{20, 0, 0}, {20, 5, 0}, {25, 5, 0}}, 8},
      {"too few corners", {{4, -1, 0}, {4, 3, 0}, {11, 3, 0}}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KCElementDescr* d = nullptr;
    hsaElmdscr_createFromVertices(&d, c.curve.data(), static_cast<int>(c.curve.size()), false, nullptr);
    KCElementDescr* before = d;
    EXPECT_EQ(hsaVNElmdscr_closeOpenProfile(&d, corners, c.corners, &up), HSA_ERROR);
    // On failure the descriptor pointer is unchanged and its type stays 4, so the element is left
    // exactly as given.
    EXPECT_EQ(d, before);
    EXPECT_EQ(hsaElement_getType(&d->el), 4);
    hsaElmdscr_freeAll(&d);
  }
  // A null descriptor address is refused.
  EXPECT_EQ(hsaVNElmdscr_closeOpenProfile(nullptr, corners, 8, &up), HSA_ERROR);
}

// A 10 x 10 square with two holes.
vnpolylist* SquareWithHoles() {
  vnpolylist* l = nullptr;
  hsaVNPolyList_constructRectangle(&l, 10, 10);
  const DPoint3d h1[] = {{2, 2, 0}, {2, 4, 0}, {4, 4, 0}, {4, 2, 0}};
  const DPoint3d h2[] = {{6, 6, 0}, {6, 7, 0}, {7, 7, 0}};
  hsaVNPolyList_appendHoleSingle(l, h1, 4);
  hsaVNPolyList_appendHoleSingle(l, h2, 3);
  return l;
}

// Holes are listed in the order they were appended. getPoints returns the point count, so the
// triangle answers 3, and out-of-range indices, including -1, give nullptr.
TEST(PolygonExtras, HoleLists) {
  vnpolylist* l = SquareWithHoles();
  vnholelist* holes = nullptr;
  ASSERT_EQ(hsaVNPolyList_getHoleListSingle(l, &holes), 0);
  ASSERT_EQ(hsaVNHoleList_getCount(holes), 2);
  DPoint3d pts[4];
  ASSERT_EQ(hsaVNPoly_getPoints(hsaVNHoleList_getPoly(holes, 1), pts, 4), 3);
  ExpectPoint(pts[1], 6, 7, 0);
  EXPECT_NEAR(hsaVNPoly_getArea(hsaVNHoleList_getPoly(holes, 0)), 4, 1e-12);
  EXPECT_EQ(hsaVNHoleList_getPoly(holes, 2), nullptr);
  EXPECT_EQ(hsaVNHoleList_getPoly(holes, -1), nullptr);
  hsaVNHoleList_free(&holes);
  EXPECT_EQ(holes, nullptr);

  // A polygon without holes gives an empty hole list, not an error.
  vnpolylist* plain = nullptr;
  hsaVNPolyList_constructRectangle(&plain, 1, 1);
  ASSERT_EQ(hsaVNPolyList_getHoleListSingle(plain, &holes), 0);
  EXPECT_EQ(hsaVNHoleList_getCount(holes), 0);
  hsaVNHoleList_free(&holes);
  vnpolylist* empty = nullptr;
  // `plain` has no holes, so a list built from its holes is empty. Asking that empty list for a
  // hole list fails.
  hsaVNPolyList_constructFromHoleList(&empty, plain);
  EXPECT_EQ(hsaVNPolyList_getHoleListSingle(empty, &holes), HSA_ERROR);
  for (vnpolylist* x : {l, plain, empty}) hsaVNPolyList_free(&x);
}

// The cases run in order on the same box, so setting every face first replaces whatever the
// previous case left. The tests use face 0 for every face, and face n is polygon n - 1, so face 1
// is the first polygon.
TEST(PolygonExtras, SymbologyAndUniformMaterials) {
  vnbreplist* box = nullptr;
  const DRange3d r{{0, 0, 0}, {1, 1, 1}};
  ASSERT_EQ(hsaVNBrepList_constructSlab(&box, &r), 0);
  vnbrep* b = hsaVNBrepList_getBrep(box, 0);
  hsaVNBrep_setSymbology(b, 6, 2, 3, 11);
  vnsymbologylist* syms = nullptr;
  hsaVNSymbologyList_construct(&syms);
  vnsymbology* sym = hsaVNSymbologyList_getSymbology(syms, 0);

  const struct {
    const wchar_t* all;    // on every face
    const wchar_t* first;  // then on face 1
    bool uniform;
  } cases[] = {
      {nullptr, nullptr, true}, {L"Oak", nullptr, true}, {L"Oak", L"Glass", false}, {nullptr, L"Glass", false}};
  for (const auto& c : cases) {
    hsaVNBrep_setRenderingMaterialName(b, 0, c.all);
    if (c.first) hsaVNBrep_setRenderingMaterialName(b, 1, c.first);
    vnpolylist* polys = nullptr;
    ASSERT_EQ(hsaVNBrepList_getPolyList(box, &polys, 0), 0);
    // Materials count as uniform when no face has one or when all faces share one. A different
    // material on face 1 breaks that.
    EXPECT_EQ(hsaVNPolyList_hasUniformMaterials(polys), c.uniform);
    ASSERT_EQ(hsaVNPolyList_getSymbologySingle(polys, sym), 0);
    wchar_t name[32] = L"";
    const wchar_t* expected = c.first ? c.first : c.all;
    // The single symbology reflects the first polygon. Its material name is an error when that
    // polygon has none, as in the first case.
    EXPECT_EQ(hsaVNSymbology_getMaterialName(sym, name, 32), expected ? 0 : HSA_ERROR);
    if (expected) {
      EXPECT_EQ(std::wstring(name), expected);
    }
    hsaVNPolyList_free(&polys);
  }
  // Changing materials never touched the box's colour, style, weight or level.
  ExpectSymbology(sym, 6, 2, 3, 11);

  vnpolylist* plain = nullptr;
  vnpolylist* empty = nullptr;
  hsaVNPolyList_constructRectangle(&plain, 1, 1);
  hsaVNPolyList_constructFromHoleList(&empty, plain);
  // An empty list counts as uniform, while a null list does not.
  EXPECT_TRUE(hsaVNPolyList_hasUniformMaterials(empty));
  EXPECT_FALSE(hsaVNPolyList_hasUniformMaterials(nullptr));
  EXPECT_EQ(hsaVNPolyList_getSymbologySingle(empty, sym), HSA_ERROR);
  hsaVNPolyList_free(&plain);
  hsaVNPolyList_free(&empty);
  hsaVNSymbologyList_free(&syms);
  hsaVNBrepList_free(&box);
}

// A unit box of symbology (6, 2, 3, 11) whose face 2 is made of glass.
hsa::testing::Owned<hsaVNBrepList_free> GlassFacedBox() {
  vnbreplist* box = nullptr;
  const DRange3d r{{0, 0, 0}, {1, 1, 1}};
  EXPECT_EQ(hsaVNBrepList_constructSlab(&box, &r), 0);
  vnbrep* b = hsaVNBrepList_getBrep(box, 0);
  hsaVNBrep_setSymbology(b, 6, 2, 3, 11);
  hsaVNBrep_setRenderingMaterialName(b, 2, L"Glass");
  return hsa::testing::Owned<hsaVNBrepList_free>(box);
}

// An empty string stands for "no material".
std::wstring MaterialOf(vnsymbology* s) {
  wchar_t name[32] = L"";
  return hsaVNSymbology_getMaterialName(s, name, 32) == 0 ? name : L"";
}

// Face 2 carries the glass, so polygon 1 of the box is the glass one.
TEST(PolygonExtras, NodeFormsAppendAndTrianglesKeepTheMaterial) {
  auto box = GlassFacedBox();
  hsa::testing::Owned<hsaVNPolyList_free> polys, tris, holed(SquareWithHoles());
  ASSERT_EQ(hsaVNBrepList_getPolyList(box, polys.Out(), 0), 0);
  hsa::testing::Owned<hsaVNSymbologyList_free> syms;
  hsaVNSymbologyList_construct(syms.Out());
  vnsymbology* sym = hsaVNSymbologyList_getSymbology(syms, 0);
  // The node form reads the polygon asked for, not the first.
  ASSERT_EQ(hsaVNPoly_getSymbology(hsaVNPolyList_getPoly(polys, 1), sym), 0);
  EXPECT_EQ(MaterialOf(sym), L"Glass");
  ExpectSymbology(sym, 6, 2, 3, 11);
  EXPECT_EQ(hsaVNPoly_getSymbology(nullptr, sym), HSA_ERROR);

  // The square glass face splits into two triangles, and each triangle keeps the face's material.
  ASSERT_EQ(hsaVNPoly_fixupAndTriangulate(hsaVNPolyList_getPoly(polys, 1), 1e-9, tris.Out()), 0);
  ASSERT_EQ(hsaVNPolyList_getCount(tris), 2);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(hsaVNPoly_getSymbology(hsaVNPolyList_getPoly(tris, i), sym), 0);
    EXPECT_EQ(MaterialOf(sym), L"Glass");
  }

  // The six box faces plus the holed square make 7. The holed list is taken over, and its Owned
  // handle is left null.
  ASSERT_EQ(hsaVNPolyList_append(polys, holed.Address()), 0);
  EXPECT_EQ(holed.get(), nullptr);
  ASSERT_EQ(hsaVNPolyList_getCount(polys), 7);
  const vnpoly* last = hsaVNPolyList_getPoly(polys, 6);
  ASSERT_EQ(hsaVNPoly_getHoleCount(last), 2);
  DPoint3d pts[4];
  // A null buffer asks only for the count. With a buffer too small, the full count 4 is still
  // returned but only two points are copied, so pts[1] is (2, 4, 0).
  EXPECT_EQ(hsaVNPoly_getHolePoints(last, 1, nullptr, 0), 3);
  ASSERT_EQ(hsaVNPoly_getHolePoints(last, 1, pts, 4), 3);
  ExpectPoint(pts[1], 6, 7, 0);
  EXPECT_EQ(hsaVNPoly_getHolePoints(last, 0, pts, 2), 4);  // the count, two points copied
  ExpectPoint(pts[1], 2, 4, 0);
  // Hole indices outside 0 to 1 report 0 points.
  EXPECT_EQ(hsaVNPoly_getHolePoints(last, 2, pts, 4), 0);
  EXPECT_EQ(hsaVNPoly_getHolePoints(last, -1, pts, 4), 0);
  EXPECT_EQ(hsaVNPolyList_append(polys, holed.Address()), HSA_ERROR);  // nothing to take over
  vnpolylist* self = polys;
  // Appending the list to itself is refused, and the count stays 7.
  EXPECT_EQ(hsaVNPolyList_append(polys, &self), HSA_ERROR);
  EXPECT_EQ(hsaVNPolyList_getCount(polys), 7);
}

// The same box is rebuilt two ways: from its polygons, and from its faces made into sheets that
// are then upgraded to a body. Each result must be one body of type 1 with the box's symbology and
// exactly one glass polygon.
TEST(PolygonExtras, BodiesMadeFromPolygonsOrSheetsKeepTheirSymbology) {
  auto box = GlassFacedBox();
  vnbrep* b = hsaVNBrepList_getBrep(box, 0);
  hsa::testing::Owned<hsaVNPolyList_free> polys;
  ASSERT_EQ(hsaVNBrep_getPolyList2(b, polys.Out()), 0);
  hsa::testing::Owned<hsaVNBrepList_free> rebuilt, sheets;
  ASSERT_EQ(hsaVNBrepList_constructFromPolyList(rebuilt.Out(), polys.Address()), 0);
  hsa::testing::Owned<hsaVNBrepFaceList_free> faces;
  ASSERT_EQ(hsaVNBrep_getFaces(b, faces.Out()), 0);
  ASSERT_EQ(hsaVNBrepFaceList_constructSheetBreps(faces, sheets.Out()), 0);
  ASSERT_EQ(hsaVNBrepList_upgradeToBody(sheets), 0);
  hsa::testing::Owned<hsaVNSymbologyList_free> syms;
  hsaVNSymbologyList_construct(syms.Out());
  vnsymbology* sym = hsaVNSymbologyList_getSymbology(syms, 0);
  for (vnbreplist* made : {rebuilt.get(), sheets.get()}) {
    ASSERT_EQ(hsaVNBrepList_getCount(made), 1);
    vnbrep* body = hsaVNBrepList_getBrep(made, 0);
    EXPECT_EQ(hsaVNBrep_getType(body), 1);
    int colour = 0, style = 0, weight = 0;
    uint32_t level = 0;
    hsaVNBrep_getSymbology(body, &colour, &style, &weight, &level);
    EXPECT_EQ(std::make_tuple(colour, style, weight, level), std::make_tuple(6, 2, 3, 11u));
    hsa::testing::Owned<hsaVNPolyList_free> again;
    ASSERT_EQ(hsaVNBrep_getPolyList2(body, again.Out()), 0);
    int glass = 0;
    for (int i = 0; i < hsaVNPolyList_getCount(again); ++i) {
      ASSERT_EQ(hsaVNPoly_getSymbology(hsaVNPolyList_getPoly(again, i), sym), 0);
      ExpectSymbology(sym, 6, 2, 3, 11);
      if (MaterialOf(sym) == L"Glass") ++glass;
    }
    EXPECT_EQ(glass, 1);
  }
}

// Normal (0, -0.5, 1) through (0, 0, 1) gives -y/2 + z - 1 = 0, so z = y / 2 + 1. The projection
// is along +z with a limit large enough to allow any drop.
TEST(PolygonExtras, ProjectOnASlopedPlane) {
  vnpolylist* l = SquareWithHoles();
  vnplane slope;  // z = y / 2 + 1
  const DVec3d n{0, -0.5, 1};
  const DPoint3d o{0, 0, 1};
  hsaVNPlane_initFromNormalAndOrigin(&slope, &n, &o);
  const DVec3d up{0, 0, 1};
  vnpoly* p = hsaVNPolyList_getPoly(l, 0);
  ASSERT_EQ(hsaVNPoly_projectOnPlane(p, &slope, &up, 1e9), 0);
  DPoint3d pts[4];
  ASSERT_EQ(hsaVNPoly_getPoints(p, pts, 4), 4);
  for (const DPoint3d& q : pts) {
    EXPECT_NEAR(q.z, q.y / 2 + 1, 1e-12);
  }
  ExpectPoint(pts[2], 10, 10, 6);
  vnholelist* holes = nullptr;
  hsaVNPolyList_getHoleListSingle(l, &holes);
  hsaVNPoly_getPoints(hsaVNHoleList_getPoly(holes, 0), pts, 4);
  ExpectPoint(pts[1], 2, 4, 3);
  hsaVNHoleList_free(&holes);
  // The plane's slope 1/2 over the square's 10 x 10 plan: area 100 * sqrt(1 + 1/4), less the holes.
  EXPECT_NEAR(hsaVNPoly_getArea(p), (100 - 4 - 0.5) * std::sqrt(1.25), 1e-9);
  // Area and normal from one pass are the two answers bit for bit (holes taken off); none without
  // an area.
  double area = -1;
  // getAreaAndNormal must equal the two separate queries exactly.
  DVec3d normal, alone;
  ASSERT_EQ(hsaVNPoly_getAreaAndNormal(p, &area, &normal), 0);
  ASSERT_EQ(hsaVNPoly_getNormal(p, &alone), 0);
  EXPECT_EQ(area, hsaVNPoly_getArea(p));
  EXPECT_EQ(normal, alone);
  const DPoint3d line[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
  vnpolylist* flat = nullptr;
  ASSERT_EQ(hsaVNPolyList_construct(&flat, line, 3), 0);
  // Collinear points have no area. The call fails, sets the area to 0, and does not write the
  // normal.
  EXPECT_EQ(hsaVNPoly_getAreaAndNormal(hsaVNPolyList_getPoly(flat, 0), &area, &normal), HSA_ERROR);
  EXPECT_EQ(area, 0);
  EXPECT_EQ(normal, alone);  // left as it was
  hsaVNPolyList_free(&flat);

  // Along the plane, or farther than allowed: nothing moves.
  vnplane wall;
  const DVec3d x{1, 0, 0};
  hsaVNPlane_initFromNormalAndOrigin(&wall, &x, &o);
  EXPECT_EQ(hsaVNPoly_projectOnPlane(p, &wall, &up, 1e9), HSA_ERROR);
  vnplane floor;
  hsaVNPlane_setParams(&floor, 0, 0, 1, 0);
  // The limit applies to every point before any moves. One point over the limit fails the whole
  // polygon, and the corner stays at z = 6.
  EXPECT_EQ(hsaVNPoly_projectOnPlane(p, &floor, &up, 5.5), HSA_ERROR);  // (10, 10, 6) would drop 6
  hsaVNPoly_getPoints(p, pts, 4);
  ExpectPoint(pts[2], 10, 10, 6);
  // A limit exactly equal to the largest drop is accepted.
  EXPECT_EQ(hsaVNPoly_projectOnPlane(p, &floor, &up, 6), 0);
  EXPECT_EQ(hsaVNPoly_projectOnPlane(nullptr, &floor, &up, 6), HSA_ERROR);
  hsaVNPolyList_free(&l);
}

// A w x h rectangle sheet at (x, y), counter-clockwise unless reversed.
vnbreplist* Rect(double x, double y, double w, double h, bool reversed = false) {
  vnbreplist* l = nullptr;
  hsaVNBrepList_constructRectangle(&l, w, h);
  Transform t = Transform::Identity();
  t.form3d[0][3] = x, t.form3d[1][3] = y;
  hsaVNBrepList_transform(l, &t);
  if (reversed) hsaVNBrepList_reverseOrientation(l);
  return l;
}

// The polygons of the sheets, in order (the sheets are consumed).
vnpolylist* PolysOf(std::vector<vnbreplist*> sheets) {
  vnbreplist* all = sheets[0];
  for (size_t i = 1; i < sheets.size(); ++i) hsaVNBrepList_append(all, &sheets[i]);
  vnpolylist* polys = nullptr;
  hsaVNBrepList_getPolyList(all, &polys, 0);
  hsaVNBrepList_free(&all);
  return polys;
}

// The points of a list's polygons and of their holes, in order, each loop closed by a marker.
std::vector<DPoint3d> LoopsOf(const vnpolylist* list) {
  std::vector<DPoint3d> out;
  const DPoint3d marker{-1e300, 0, 0};
  for (int i = 0; i < hsaVNPolyList_getCount(list); ++i) {
    const vnpoly* p = hsaVNPolyList_getPoly(const_cast<vnpolylist*>(list), i);
    std::vector<DPoint3d> points(static_cast<size_t>(hsaVNPoly_getPoints(p, nullptr, 0)));
    hsaVNPoly_getPoints(p, points.data(), static_cast<int>(points.size()));
    out.insert(out.end(), points.begin(), points.end());
    out.push_back(marker);
    for (int h = 0; h < hsaVNPoly_getHoleCount(p); ++h) {
      points.resize(static_cast<size_t>(hsaVNPoly_getHolePoints(p, h, nullptr, 0)));
      hsaVNPoly_getHolePoints(p, h, points.data(), static_cast<int>(points.size()));
      out.insert(out.end(), points.begin(), points.end());
      out.push_back(marker);
    }
  }
  return out;
}

// The reduction in place gives the list the copying reduction gives, and leaves a list it answers
// false for as it was.
void ExpectSameInPlace(const vnpolylist* polys) {
  vnpolylist* areas = nullptr;
  const bool copied = hsaVNPolyList_reduceToCCWAreas(polys, &areas);
  vnpolylist* own = nullptr;
  ASSERT_EQ(hsaVNPolyList_duplicate(&own, polys), 0);
  EXPECT_EQ(hsaVNPolyList_reduceToCCWAreasInPlace(own), copied);
  // When the result is false there may be no copied list, so the input itself is the expected
  // result.
  const std::vector<DPoint3d> got = LoopsOf(own), want = LoopsOf(copied ? areas : polys);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i] == want[i]) << i;
  // With the outer area vectors: the same list, and each vector gives the polygon's own area and
  // normal bit for bit (holes taken off).
  vnpolylist* withAreas = nullptr;
  ASSERT_EQ(hsaVNPolyList_duplicate(&withAreas, polys), 0);
  // Each vector starts at (7, 7, 7), so an entry the reduction failed to write would show up in
  // the area and normal comparison below.
  std::vector<DVec3d> outer(static_cast<size_t>(hsaVNPolyList_getCount(polys)), DVec3d{7, 7, 7});
  EXPECT_EQ(hsaVNPolyList_reduceToCCWAreasInPlaceWithAreas(withAreas, outer.data(), static_cast<int>(outer.size())),
            copied);
  EXPECT_TRUE(LoopsOf(withAreas) == got);
  // Passing a polygon's stored outer vector must give the same status, area and normal as
  // computing them afresh.
  for (int i = 0; copied && i < hsaVNPolyList_getCount(withAreas); ++i) {
    const vnpoly* p = hsaVNPolyList_getPoly(withAreas, i);
    double area = 0, fresh = 0;
    DVec3d normal, freshNormal;
    EXPECT_EQ(hsaVNPoly_getAreaAndNormalOf(p, &outer[static_cast<size_t>(i)], &area, &normal),
              hsaVNPoly_getAreaAndNormal(p, &fresh, &freshNormal));
    EXPECT_EQ(area, fresh) << i;
    EXPECT_EQ(normal, freshNormal) << i;
  }
  hsaVNPolyList_free(&withAreas);
  hsaVNPolyList_free(&own);
  hsaVNPolyList_free(&areas);
}

// The clockwise 2 x 2 lies inside the 10 x 10 and becomes its hole, while the separate
// counter-clockwise 2 x 2 stays an area. That leaves two polygons, of 100 - 4 = 96 and 4.
TEST(PolygonExtras, ReduceToCounterClockwiseAreas) {
  // Outer 10 x 10, a clockwise 2 x 2 inside it, a separate counter-clockwise 2 x 2.
  vnpolylist* polys = PolysOf({Rect(0, 0, 10, 10), Rect(2, 2, 2, 2, true), Rect(20, 0, 2, 2)});
  ASSERT_EQ(hsaVNPolyList_getCount(polys), 3);
  ExpectSameInPlace(polys);
  // Holes listed before and after their hosts, and two hosts with holes.
  vnpolylist* several = PolysOf(
      {Rect(2, 2, 2, 2, true), Rect(0, 0, 10, 10), Rect(20, 0, 4, 4), Rect(6, 6, 1, 1, true), Rect(21, 1, 1, 1, true)});
  ExpectSameInPlace(several);
  hsaVNPolyList_free(&several);
  vnpolylist* areas = nullptr;
  ASSERT_TRUE(hsaVNPolyList_reduceToCCWAreas(polys, &areas));
  ASSERT_EQ(hsaVNPolyList_getCount(areas), 2);
  EXPECT_EQ(hsaVNPoly_getHoleCount(hsaVNPolyList_getPoly(areas, 0)), 1);
  EXPECT_NEAR(hsaVNPoly_getArea(hsaVNPolyList_getPoly(areas, 0)), 96, 1e-9);
  EXPECT_NEAR(hsaVNPoly_getArea(hsaVNPolyList_getPoly(areas, 1)), 4, 1e-9);
  const DVec3d up{0, 0, 1};
  // The two areas, 96 and 4, sum to 100 about +z.
  EXPECT_NEAR(hsaVNPolyList_getArea(areas, &up), 100, 1e-9);  // outer areas, hole orientation ignored
  hsaVNPolyList_free(&areas);
  hsaVNPolyList_free(&polys);

  // Of two hosts of one area, the later listed takes the hole, in a short list and in one of many
  // polygons (with many more of one area).
  for (int others : {0, 40}) {
    SCOPED_TRACE(others);
    std::vector<vnbreplist*> sheets{Rect(0, 0, 10, 10), Rect(0, 0, 10, 10), Rect(2, 2, 2, 2, true)};
    for (int i = 0; i < others; ++i) sheets.push_back(Rect(100 + 10 * i, 0, i % 2 ? 3 : 1, 1));
    vnpolylist* twins = PolysOf(sheets);
    ExpectSameInPlace(twins);
    ASSERT_TRUE(hsaVNPolyList_reduceToCCWAreas(twins, &areas));
    ASSERT_EQ(hsaVNPolyList_getCount(areas), 2 + others);
    EXPECT_EQ(hsaVNPoly_getHoleCount(hsaVNPolyList_getPoly(areas, 0)), 0);
    EXPECT_EQ(hsaVNPoly_getHoleCount(hsaVNPolyList_getPoly(areas, 1)), 1);
    hsaVNPolyList_free(&areas);
    hsaVNPolyList_free(&twins);
  }

  // Faces of a solid and two sides of one sheet are areas of their own: nothing becomes a hole.
  vnbreplist* box = nullptr;
  const DRange3d r{{0, 0, 0}, {1, 1, 1}};
  hsaVNBrepList_constructSlab(&box, &r);
  hsaVNBrepList_getPolyList(box, &polys, 0);
  ExpectSameInPlace(polys);
  ASSERT_TRUE(hsaVNPolyList_reduceToCCWAreas(polys, &areas));
  EXPECT_EQ(hsaVNPolyList_getCount(areas), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(hsaVNPoly_getHoleCount(hsaVNPolyList_getPoly(areas, i)), 0);
  hsaVNPolyList_free(&areas);
  hsaVNPolyList_free(&polys);
  hsaVNBrepList_free(&box);
  // A sheet and its reversed twin cover the same square, yet both stay areas of their own, each
  // without a hole.
  polys = PolysOf({Rect(0, 0, 3, 3), Rect(0, 0, 3, 3, true)});
  ExpectSameInPlace(polys);
  ASSERT_TRUE(hsaVNPolyList_reduceToCCWAreas(polys, &areas));
  EXPECT_EQ(hsaVNPolyList_getCount(areas), 2);
  EXPECT_EQ(hsaVNPoly_getHoleCount(hsaVNPolyList_getPoly(areas, 0)), 0);
  hsaVNPolyList_free(&areas);

  // Nothing with an area: false, no list.
  vnpolylist* empty = nullptr;
  // `polys` has no holes, so this list is empty. The copying reduction answers false and leaves
  // the output null.
  hsaVNPolyList_constructFromHoleList(&empty, polys);
  EXPECT_FALSE(hsaVNPolyList_reduceToCCWAreas(empty, &areas));
  EXPECT_EQ(areas, nullptr);
  const DPoint3d flat[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  vnpolylist* line = nullptr;
  hsaVNPolyList_construct(&line, flat, 3);
  // Collinear points give no area, and a null list is also false.
  EXPECT_FALSE(hsaVNPolyList_reduceToCCWAreas(line, &areas));
  EXPECT_FALSE(hsaVNPolyList_reduceToCCWAreas(nullptr, &areas));
  // For the empty list and the collinear one, the in-place reduction must also answer false and
  // leave them unchanged.
  ExpectSameInPlace(empty);
  ExpectSameInPlace(line);
  EXPECT_FALSE(hsaVNPolyList_reduceToCCWAreasInPlace(nullptr));
  for (vnpolylist* x : {polys, empty, line}) hsaVNPolyList_free(&x);
}

}  // namespace
