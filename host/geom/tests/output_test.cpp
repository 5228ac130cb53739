// Arcs and circles, B-reps as host elements, polygon editing.
#include <gtest/gtest.h>
#include <hsa/core/element.h>
#include <hsa/framework/types.h>
#include <hsa/geom/brep.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Lets std::unique_ptr own a B-rep list. The free function takes the address of the pointer, so
// the deleter passes the address of its own copy of the pointer.
struct ListDeleter {
  void operator()(vnbreplist* l) const { hsaVNBrepList_free(&l); }
};
using List = std::unique_ptr<vnbreplist, ListDeleter>;
// Same ownership pattern for polygon lists, freed through hsaVNPolyList_free.
struct PolyDeleter {
  void operator()(vnpolylist* l) const { hsaVNPolyList_free(&l); }
};
using Polys = std::unique_ptr<vnpolylist, PolyDeleter>;
// The tests below walk `d->components` and `d->next` but never free those parts themselves. The
// owner therefore only ever calls the freeAll form, on the head of the chain.
struct DescrDeleter {
  void operator()(KCElementDescr* d) const { hsaElmdscr_freeAll(&d); }
};
using Descr = std::unique_ptr<KCElementDescr, DescrDeleter>;

// Same ownership pattern for line-string lists returned by hsaVNBrepList_getLineStringList and
// hsaVNLineStringList_duplicate.
struct StringsDeleter {
  void operator()(vnlinestringlist* l) const { hsaVNLineStringList_free(&l); }
};
using Strings = std::unique_ptr<vnlinestringlist, StringsDeleter>;

// Sizes the buffer from the point count and passes that capacity in through `n`. A non-zero return
// fails the current test but does not abort it; the vector comes back at the size it was given.
std::vector<DPoint3d> PointsOf(const vnlinestring* s) {
  // Compare hsaVNLineString_getPoints with a buffer of four for five points further down: a
  // capacity short of the count is refused. So the count must be read first, as here.
  std::vector<DPoint3d> pts(static_cast<size_t>(hsaVNLineString_getPointCount(s)));
  int n = static_cast<int>(pts.size());
  EXPECT_EQ(hsaVNLineString_getPoints(s, pts.data(), &n), 0);
  return pts;
}

// Builds a translation to (x, y, z) whose first column is scaled by `sx`. At(0, 0, 0, 2) doubles
// local x; At(10, 20, 0, -1) mirrors x, then moves the result by (10, 20).
Transform At(double x, double y, double z, double sx = 1) {
  Transform t = Transform::Identity();
  t.form3d[0][0] = sx;
  // Column 3 of form3d holds the translation. The commas only chain the three assignments into one
  // statement.
  t.form3d[0][3] = x, t.form3d[1][3] = y, t.form3d[2][3] = z;
  return t;
}

// Uses EXPECT rather than ASSERT: a failed construction still returns a List, holding whatever `l`
// was left as, and the test goes on to report later failures against it.
List Arc(const Transform& t, double r1, double r2, double start, double end) {
  vnbreplist* l = nullptr;
  EXPECT_EQ(0, hsaVNBrepList_constructFromArcParameters(&l, &t, r1, r2, start, end));
  return List(l);
}

// Builds a polygonal wire through the given points; a repeated last point closes it, as the ring
// and square tests below show.
List Wire(const std::vector<DPoint3d>& pts) {
  vnbreplist* l = nullptr;
  EXPECT_EQ(0, hsaVNBrepList_constructFromLineStringList(&l, pts.data(), static_cast<int>(pts.size())));
  return List(l);
}

// The 4000 by 3000 outer square less a 1000 by 1000 hole has area 12e6 - 1e6 = 11e6. Its boundary
// runs 14000 around the outside plus 4000 around the hole; the surface test checks both numbers.
List SquareWithHole() {
  DPoint3d p[4] = {{0, 0, 0}, {4000, 0, 0}, {4000, 3000, 0}, {0, 3000, 0}};
  DPoint3d h[4] = {{1000, 1000, 0}, {2000, 1000, 0}, {2000, 2000, 0}, {1000, 2000, 0}};
  vnpolylist* pl = nullptr;
  EXPECT_EQ(0, hsaVNPolyList_construct(&pl, p, 4));
  EXPECT_EQ(0, hsaVNPolyList_appendHoleSingle(pl, h, 4));
  vnbreplist* l = nullptr;
  // The B-rep list is built from `pl` passed by address; `pl` is not freed here afterwards.
  EXPECT_EQ(0, hsaVNBrepList_constructFromPolyList(&l, &pl));
  return List(l);
}

// Extracts an element's vertices into a 5001-point buffer. `n` goes in as the capacity and comes
// back as the count, which trims the vector. Any extraction failure yields an empty vector, and
// the size checks then catch that.
std::vector<DPoint3d> Vertices(const KCElementDescr* d) {
  std::vector<DPoint3d> pts(5001);
  int n = 5001;
  if (hsaLinear_extract(pts.data(), &n, &d->el, nullptr) != 0) return {};
  pts.resize(static_cast<size_t>(n));
  return pts;
}

// Each arc is built from a frame, two radii and a start and end parameter. It must read back the
// same parameters and become an element whose axes, sweep, centre and first point follow from
// them.
TEST(ArcOutput, ArcWiresKeepTheirParametersAndBecomeArcElements) {
  const struct {
    Transform frame;
    double r1, r2, start, end;
    int type;
    double axis1, axis2, sweep;
    bool circle, ellipse;
  } cases[] = {
      {At(100, 200, 0), 500, 500, 0, M_PI / 2, 16, 500, 500, M_PI / 2, false, false},
      {At(0, 0, 50), 500, 500, 0, 2 * M_PI, 15, 500, 500, 2 * M_PI, true, true},
      {At(0, 0, 0), 800, 300, M_PI, 3 * M_PI, 15, 800, 300, 2 * M_PI, false, true},
      {At(0, 0, 0, 2), 100, 200, 1, 0, 16, 200, 200, -1, false, false},  // scaled frame, reversed sweep
  };
  for (const auto& c : cases) {
    // The trace value is r1 plus start, which differs per case: 500, 500, 800 + pi and 101.
    SCOPED_TRACE(c.r1 + c.start);
    List l = Arc(c.frame, c.r1, c.r2, c.start, c.end);
    vnbrep* b = hsaVNBrepList_getBrep(l.get(), 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(hsaVNBrep_getType(b), 3);
    Transform t;
    double r1 = 0, r2 = 0, s = 0, e = 0;
    ASSERT_EQ(hsaVNBrep_getArcParameters(b, &t, &r1, &r2, &s, &e), 0);
    // The frame, r1 and end come back exactly as given, even for the scaled frame. r2 and start
    // are read back but not compared.
    EXPECT_EQ(t, c.frame);
    EXPECT_EQ(r1, c.r1);
    EXPECT_EQ(e, c.end);
    EXPECT_EQ(hsaVNBrep_isFullCircle(b, 1e-6), c.circle);
    EXPECT_EQ(hsaVNBrep_isFullEllipse(b, 1e-6), c.ellipse);

    KCElementDescr* raw = nullptr;
    ASSERT_EQ(hsaVNBrep_getElmdscrWire(b, &raw, 2, 0), 0);
    Descr d(raw);
    EXPECT_EQ(d->el.type, c.type);
    double start = 0, sweep = 0, a1 = 0, a2 = 0;
    DPoint3d centre, first;
    // Null pointers skip the outputs this test does not need; only start, sweep, the two axes,
    // centre and first point are taken.
    ASSERT_EQ(hsaArc_extract(nullptr, &start, &sweep, &a1, &a2, nullptr, &centre, &first, nullptr, &d->el), 0);
    EXPECT_DOUBLE_EQ(a1, c.axis1);
    EXPECT_DOUBLE_EQ(a2, c.axis2);
    EXPECT_DOUBLE_EQ(sweep, c.sweep);
    EXPECT_NEAR(centre.Distance(c.frame.Multiply(DPoint3d{0, 0, 0})), 0, 1e-9);
    // The first point is the local point (r1 cos start, r2 sin start) moved by the frame. In the
    // scaled case, (100 cos 1, 200 sin 1) becomes (200 cos 1, 200 sin 1), which lies on the
    // 200-radius element.
    const DPoint3d expected = c.frame.Multiply(DPoint3d{c.r1 * std::cos(c.start), c.r2 * std::sin(c.start), 0});
    EXPECT_NEAR(first.Distance(expected), 0, 1e-9);
  }
}

TEST(ArcOutput, TransformMovesTheExactArcAndBadParametersFail) {
  // A half circle of radius 1000 about the origin: its top point (0, 1000) moves to y = 1020 under
  // the move below.
  List l = Arc(At(0, 0, 0), 1000, 1000, 0, M_PI);
  const Transform move = At(10, 20, 30);
  // The transform is applied to the list in place. The wire element read afterwards must carry the
  // moved centre exactly, so the arc stays exact rather than being re-fitted through its stroke.
  ASSERT_EQ(hsaVNBrepList_transform(l.get(), &move), 0);
  KCElementDescr* raw = nullptr;
  ASSERT_EQ(hsaVNBrepList_getElmdscrWire(l.get(), &raw, 2, 0), 0);
  Descr d(raw);
  DPoint3d centre;
  ASSERT_EQ(hsaArc_extract(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &centre, nullptr, nullptr, &d->el), 0);
  EXPECT_EQ(centre, (DPoint3d{10, 20, 30}));
  // The stroke stays within the arc's chord deviation at 5 degrees.
  DRange3d r;
  ASSERT_EQ(hsaVNBrepList_getRange(l.get(), &r), 0);
  // The range's top reaches y = 1020 within 1e-6, so the range follows the exact arc's top point.
  EXPECT_NEAR(r.high.y, 1020, 1e-6);

  const Transform id = Transform::Identity();
  Transform flat = id;
  // Zeroing the second diagonal entry leaves a frame with no local y direction, so no arc can be
  // laid in it.
  flat.form3d[1][1] = 0;
  vnbreplist* out = nullptr;
  // Refused in turn: a zero radius, a zero sweep (start equals end), a NaN radius, the flattened
  // frame and a null frame. Then come circles of radius 0 and -5. None of these failures may write
  // a list into `out`.
  EXPECT_EQ(hsaVNBrepList_constructFromArcParameters(&out, &id, 0, 1, 0, 1), HSA_ERROR);
  EXPECT_EQ(hsaVNBrepList_constructFromArcParameters(&out, &id, 1, 1, 2, 2), HSA_ERROR);
  EXPECT_EQ(hsaVNBrepList_constructFromArcParameters(&out, &id, NAN, 1, 0, 1), HSA_ERROR);
  EXPECT_EQ(hsaVNBrepList_constructFromArcParameters(&out, &flat, 1, 1, 0, 1), HSA_ERROR);
  EXPECT_EQ(hsaVNBrepList_constructFromArcParameters(&out, nullptr, 1, 1, 0, 1), HSA_ERROR);
  EXPECT_EQ(hsaVNBrepList_constructCircle(&out, 0), HSA_ERROR);
  EXPECT_EQ(hsaVNBrepList_constructCircle(&out, -5), HSA_ERROR);
  EXPECT_EQ(out, nullptr);
}

// An arc moved by a transform that scales is the arc it becomes, kept exact: a circle scaled
// unevenly is an ellipse (no circle), its frame square and its radii and parameters its own; scaled
// evenly, a circle of the scaled radius. Every point is the old one moved.
TEST(ArcOutput, ArcsScaledUnevenlyAreTheEllipsesTheyBecome) {
  // This frame is a sixth of a turn about z and moved 500 along x. Because the arc is circular,
  // the turn does not change the radii the stretch produces.
  Transform turned = Transform::Identity();  // a frame turned a sixth of a turn about z
  const double c = std::cos(M_PI / 3), s = std::sin(M_PI / 3);
  turned.form3d[0][0] = c, turned.form3d[0][1] = -s, turned.form3d[1][0] = s, turned.form3d[1][1] = c;
  turned.form3d[0][3] = 500;
  const struct {
    const char* what;
    double sx, sy, start, end;
    bool circle;
    double r1, r2;  // expected, larger first
  } cases[] = {
      {"a circle stretched along x", 2, 1, 0, 2 * M_PI, false, 2000, 1000},
      {"a quarter arc stretched along y", 1, 3, 0.25, 0.25 + M_PI / 2, false, 3000, 1000},
      {"a circle scaled evenly", 3, 3, 0, 2 * M_PI, true, 3000, 3000},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    List arc = Arc(turned, 1000, 1000, k.start, k.end);
    Transform stretch = Transform::Identity();
    stretch.form3d[0][0] = k.sx, stretch.form3d[1][1] = k.sy;
    std::vector<DPoint3d> moved;
    // Samples nine points at equal fractions of the original sweep and moves them by the stretch.
    // This is done before the list itself is transformed, so the samples come from the untouched
    // arc.
    for (int i = 0; i <= 8; ++i) {
      DPoint3d p;
      ASSERT_EQ(hsaVNArc_evaluate(&turned, 1000, 1000, k.start + (k.end - k.start) * i / 8, &p), 0);
      moved.push_back(stretch.Multiply(p));
    }
    ASSERT_EQ(hsaVNBrepList_transform(arc.get(), &stretch), 0);
    const vnbrep* b = hsaVNBrepList_getBrep(arc.get(), 0);
    EXPECT_EQ(hsaVNBrep_isFullCircle(b, 1e-6), k.circle);
    Transform frame;
    double r1 = 0, r2 = 0, start = 0, end = 0;
    ASSERT_EQ(hsaVNBrep_getArcParameters(b, &frame, &r1, &r2, &start, &end), 0);
    EXPECT_NEAR(std::max(r1, r2), k.r1, 1e-6);
    EXPECT_NEAR(std::min(r1, r2), k.r2, 1e-6);
    // Checks that the frame's 3 by 3 part has orthonormal columns. The whole stretch must
    // therefore go into the radii, not into the frame.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const double dot = frame.form3d[0][i] * frame.form3d[0][j] + frame.form3d[1][i] * frame.form3d[1][j] +
                           frame.form3d[2][i] * frame.form3d[2][j];
        EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-12) << "columns " << i << ", " << j;
      }
    // Re-evaluates the returned parameters at the same fractions of the sweep. Each point must
    // land on its moved sample, so the new start and end follow the old parameter up to a constant
    // offset or a mirror, with no reparameterisation.
    for (int i = 0; i <= 8; ++i) {
      DPoint3d p;
      ASSERT_EQ(hsaVNArc_evaluate(&frame, r1, r2, start + (end - start) * i / 8, &p), 0);
      EXPECT_NEAR(p.Distance(moved[static_cast<size_t>(i)]), 0, 1e-6) << "point " << i;
    }
  }
}

// Arc wires measure as their curves; every chord of their strokes lies within the arc's point
// tolerance (1e-6 of the chord spanning it), never more chords than the bound; a sweep beyond a
// full turn is refused.
TEST(ArcOutput, ArcsMeasureExactlyAndStrokeWithinTheirTolerance) {
  // Centroid of a circular arc of radius r from t0 to t1. Example, a quarter circle of 1000 from 0
  // to pi/2: x = 1000 (1 - 0) / (pi / 2) = 2000 / pi, and y = -1000 (0 - 1) / (pi / 2) = 2000 /
  // pi, as in the first case.
  auto circular = [](double r, double t0, double t1, DPoint3d c) {  // centroid of a circular arc
    const double s = t1 - t0;
    return DPoint3d{c.x + r * (std::sin(t1) - std::sin(t0)) / s, c.y - r * (std::cos(t1) - std::cos(t0)) / s, c.z};
  };
  const struct {
    const char* name;
    Transform frame;
    double r1, r2, start, end, length;
    DPoint3d centroid;
    bool circle;
  } cases[] = {
      {"quarter circle", At(0, 0, 0), 1000, 1000, 0, M_PI / 2, 500 * M_PI, {2000 / M_PI, 2000 / M_PI, 0}, true},
      {"half circle backwards", At(10, 0, 0), 500, 500, M_PI, 0, 500 * M_PI, {10, 1000 / M_PI, 0}, true},
      {"full circle", At(0, 0, 5), 2, 2, 0, 2 * M_PI, 4 * M_PI, {0, 0, 5}, true},
      {"tiny arc of a huge circle", At(0, 0, 0), 1e9, 1e9, 0, 1e-6, 1000, circular(1e9, 0, 1e-6, {0, 0, 0}), true},
      // 2000 E(3/4): the kernel integrates an ellipse.
      {"quarter ellipse", At(0, 0, 0), 2000, 1000, 0, M_PI / 2, 2000 * 1.2110560275684594, {}, false},
      {"circle of a stretched frame", At(0, 0, 0, 2), 500, 1000, 0, M_PI, 1000 * M_PI, {0, 2000 / M_PI, 0}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    List l = Arc(c.frame, c.r1, c.r2, c.start, c.end);
    // `second` starts at 1, so a wire that reports zero has really written zero.
    double length = 0, second = 1;
    DPoint3d centroid;
    ASSERT_EQ(hsaVNBrepList_getMassProperties(l.get(), &length, &second, &centroid), 0);
    EXPECT_NEAR(length, c.length, 1e-9 * c.length);
    EXPECT_EQ(second, 0);
    // Centroids are compared only for circular cases, because the table gives the ellipse no
    // centroid.
    if (c.circle) {
      EXPECT_NEAR(centroid.Distance(c.centroid), 0, 1e-9 * c.length);
    }
    vnlinestringlist* raw = nullptr;
    ASSERT_EQ(hsaVNBrepList_getLineStringList(l.get(), &raw), 0);
    Strings strings(raw);
    const std::vector<DPoint3d> stroke = PointsOf(hsaVNLineStringList_getNext(raw, nullptr));
    EXPECT_LE(stroke.size(), 4097u);  // the bound: 4096 chords a full turn
    // The chord spanning the arc, taken at a half turn for longer arcs, is 2 R sin(min(|sweep|,
    // pi) / 2). For the quarter circle of 1000 that is 2000 sin(pi / 4), about 1414.2, which
    // allows a sag of about 0.0014 per chord.
    const double span = 2 * std::max(c.r1, c.r2) * std::sin(std::min(std::fabs(c.end - c.start), M_PI) / 2);
    const DPoint3d centre = c.frame.Multiply(DPoint3d{0, 0, 0});
    // The radius as drawn is the frame's x scale times r1, for example 2 x 500 = 1000 in the
    // stretched case. Each chord's midpoint may sag inside that radius by at most 1e-6 of the
    // span, with 1e-9 of slack for rounding.
    const double r = c.frame.MultiplyVector(DVec3d{1, 0, 0}).Magnitude() * c.r1;
    for (size_t i = 0; c.circle && i + 1 < stroke.size(); ++i) {
      const DPoint3d mid{(stroke[i].x + stroke[i + 1].x) / 2, (stroke[i].y + stroke[i + 1].y) / 2,
                         (stroke[i].z + stroke[i + 1].z) / 2};
      ASSERT_LE(r - mid.Distance(centre), 1e-6 * span * (1 + 1e-9)) << i;
    }
  }
  const Transform id = Transform::Identity();
  // Sweeps that pass a full turn by as little as 1e-6, in either direction, are refused, as are
  // huge ones; `out` stays null each time.
  for (double sweep : {2 * M_PI + 1e-6, -2 * M_PI - 1e-6, 1e7, 1e12}) {
    vnbreplist* out = nullptr;
    EXPECT_EQ(hsaVNBrepList_constructFromArcParameters(&out, &id, 1000, 1000, 1, 1 + sweep), HSA_ERROR) << sweep;
    EXPECT_EQ(out, nullptr);
  }
}

// A chord tolerance given to an arc or circle sets its stroke: chords within it of the curve and 15
// degrees at most each (0: the arc's own point tolerance, 5 degrees at most, hundreds of chords for
// a small arc).
TEST(ArcOutput, ArcsAndCirclesAreStrokedWithinTheChordToleranceGiven) {
  const struct {
    const char* name;
    double radius, sweep, chord;
    size_t points;  // of the arc wire, its end included; a circle sheet has one fewer
  } cases[] = {
      {"a 10 mm corner", 10000, M_PI / 2, 1000, 7},  // 15 degrees a chord
      {"a 6 mm corner", 6000, M_PI / 2, 1000, 7},
      {"a 2 m quarter", 2e6, M_PI / 2, 1000, 26},  // the chord height decides
      {"a 2 m quarter, finer", 2e6, M_PI / 2, 10, 250},
      {"a 300 mm circle", 3e5, 2 * M_PI, 1000, 41},  // chords a multiple of 4
      {"a bolt hole", 11000, 2 * M_PI, 1000, 25},
      {"a huge circle", 1e9, 2 * M_PI, 1000, 2225},
      {"a chord beyond the radius", 5e4, M_PI, 1e5, 13},
      {"a 10 mm corner at its own tolerance", 10000, M_PI / 2, 0, 469},
      {"a bolt hole at its own tolerance", 11000, 2 * M_PI, 0, 1572},
  };
  const Transform at = At(100, 200, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vnbreplist* raw = nullptr;
    // The trailing argument is the chord tolerance; 0 asks for the arc's own point tolerance
    // instead.
    ASSERT_EQ(hsaVNBrepList_constructFromArcParameters(&raw, &at, c.radius, c.radius, 0.3, 0.3 + c.sweep, c.chord), 0);
    List arc(raw);
    vnlinestringlist* strings = nullptr;
    ASSERT_EQ(hsaVNBrepList_getLineStringList(arc.get(), &strings), 0);
    Strings held(strings);
    const std::vector<DPoint3d> stroke = PointsOf(hsaVNLineStringList_getNext(strings, nullptr));
    EXPECT_EQ(stroke.size(), c.points);
    // The sag allowed is the given chord tolerance, or else 1e-6 of the spanning chord, as for the
    // arcs built without a tolerance above.
    const double height = c.chord > 0 ? c.chord : 1e-6 * 2 * c.radius * std::sin(std::min(c.sweep, M_PI) / 2);
    const DPoint3d centre{100, 200, 0};
    for (size_t i = 0; i + 1 < stroke.size(); ++i) {
      const DPoint3d mid{(stroke[i].x + stroke[i + 1].x) / 2, (stroke[i].y + stroke[i + 1].y) / 2, 0};
      ASSERT_LE(c.radius - mid.Distance(centre), height * (1 + 1e-9)) << i;
    }
    // The exact arc is kept beside its stroke.
    double r1 = 0, start = 0, end = 0;
    ASSERT_EQ(hsaVNBrep_getArcParameters(hsaVNBrepList_getBrep(arc.get(), 0), nullptr, &r1, nullptr, &start, &end), 0);
    EXPECT_EQ(r1, c.radius);
    EXPECT_NEAR(end - start, c.sweep, 1e-12);
    // Only full turns go on to be built as circle sheets, using the same chord tolerance as the
    // arc.
    if (c.sweep < 2 * M_PI) continue;
    ASSERT_EQ(hsaVNBrepList_constructCircle(&raw, c.radius, c.chord), 0);
    List circle(raw);
    ASSERT_EQ(hsaVNBrepList_getLineStringList(circle.get(), &strings), 0);
    Strings circleStrings(strings);
    EXPECT_EQ(PointsOf(hsaVNLineStringList_getNext(strings, nullptr)).size(), c.points);  // closed: first again
    EXPECT_TRUE(hsaVNBrepList_isFullCircle(circle.get(), 1e-6));
  }
  vnbreplist* out = nullptr;
  const Transform id = Transform::Identity();
  // A negative or NaN chord tolerance is refused for arcs and circles alike, while 0 was accepted
  // above; `out` stays null.
  EXPECT_EQ(hsaVNBrepList_constructFromArcParameters(&out, &id, 1000, 1000, 0, 1, -1), HSA_ERROR);
  EXPECT_EQ(hsaVNBrepList_constructCircle(&out, 1000, -1), HSA_ERROR);
  EXPECT_EQ(hsaVNBrepList_constructFromArcParameters(&out, &id, 1000, 1000, 0, 1, NAN), HSA_ERROR);
  EXPECT_EQ(out, nullptr);
}

// The circle sheet has list type 2, as the face sheets of the box do below. It is a full circle,
// yet its brep has no arc parameters, which are kept only for arc wires.
TEST(ArcOutput, CircleSheetIsAFullCircleButNotAnArcWire) {
  vnbreplist* raw = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructCircle(&raw, 1000), 0);
  List l(raw);
  EXPECT_EQ(hsaVNBrepList_getType(l.get()), 2);
  EXPECT_TRUE(hsaVNBrepList_isFullCircle(l.get(), 1e-6));
  EXPECT_EQ(hsaVNBrep_getArcParameters(hsaVNBrepList_getBrep(l.get(), 0), nullptr, nullptr, nullptr, nullptr, nullptr),
            HSA_ERROR);
  double area = 0, second = 0;
  DPoint3d c;
  ASSERT_EQ(hsaVNBrepList_getMassProperties(l.get(), &area, &second, &c), 0);
  EXPECT_NEAR(area, M_PI * 1e6, 1e-9 * M_PI * 1e6);  // the exact disc, not its chords
  // The second mass property of this sheet equals its area, pi x 1e6.
  EXPECT_NEAR(second, area, 1e-9 * area);
  EXPECT_NEAR(c.Distance(DPoint3d{0, 0, 0}), 0, 1e-9);
  KCElementDescr* d = nullptr;
  ASSERT_EQ(hsaVNBrepList_getElmdscrWire(l.get(), &d), 0);
  // The sheet's boundary becomes the same full-circle element type 15 that full arc wires produce.
  EXPECT_EQ(d->el.type, 15);
  hsaElmdscr_freeAll(&d);
}

TEST(ArcOutput, PolygonsFitACircleOnlyWithinTheTolerance) {
  std::vector<DPoint3d> ring;
  // A 72-gon inscribed in a circle of 1000, with its first point repeated at the end. Assigning
  // the front to the back makes the closing point exactly equal rather than equal up to rounding.
  for (int k = 0; k <= 72; ++k) ring.push_back({1000 * std::cos(k * M_PI / 36), 1000 * std::sin(k * M_PI / 36), 0});
  ring.back() = ring.front();
  List closed = Wire(ring);
  // Dropping the repeated point leaves 72 points whose ends differ: an open wire, which no
  // tolerance makes a circle.
  ring.pop_back();
  List open = Wire(ring);
  List square = Wire({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}});
  // Edge midpoints of the 72-gon lie 1000 (1 - cos 2.5 deg) = 0.95 inside.
  EXPECT_TRUE(hsaVNBrepList_isFullCircle(closed.get(), 1.0));
  EXPECT_FALSE(hsaVNBrepList_isFullCircle(closed.get(), 0.5));
  EXPECT_FALSE(hsaVNBrepList_isFullCircle(open.get(), 1.0));
  // The square's corners lie on a circle of radius sqrt 2, but its edge midpoints sag about 0.41
  // inside it, far beyond 0.1.
  EXPECT_FALSE(hsaVNBrepList_isFullCircle(square.get(), 0.1));
  EXPECT_TRUE(hsaVNBrepList_isFullEllipse(closed.get(), 1.0));
  // A polygonal wire has no arc parameters.
  EXPECT_EQ(
      hsaVNBrep_getArcParameters(hsaVNBrepList_getBrep(closed.get(), 0), nullptr, nullptr, nullptr, nullptr, nullptr),
      HSA_ERROR);
}

TEST(WireOutput, WiresAndSheetBoundariesBecomeLinesLineStringsAndChains) {
  List line = Wire({{0, 0, 0}, {10, 0, 0}});
  List string = Wire({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  List sheet = SquareWithHole();
  std::vector<DPoint3d> many;
  // Alternating y between 0 and 1 keeps every three consecutive points off one line.
  for (int i = 0; i < 12000; ++i) many.push_back({static_cast<double>(i), (i % 2) * 1.0, 0});
  List longWire = Wire(many);
  const struct {
    const char* name;
    vnbreplist* list;
    int type;
    std::vector<size_t> counts;  // vertices per line string
  } cases[] = {
      {"line", line.get(), 3, {2}},
      {"line string", string.get(), 4, {3}},
      {"sheet with hole", sheet.get(), 12, {5, 5}},
      {"long wire", longWire.get(), 12, {5000, 5000, 2002}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KCElementDescr* raw = nullptr;
    ASSERT_EQ(hsaVNBrepList_getElmdscrWire(c.list, &raw, 2, 0), 0);
    Descr d(raw);
    EXPECT_EQ(d->el.type, c.type);
    std::vector<const KCElementDescr*> parts;
    // For type 12, the components are walked through `next`; any other type is a single element.
    if (c.type == 12)
      for (const KCElementDescr* p = d->components; p; p = p->next) parts.push_back(p);
    else
      parts.push_back(d.get());
    ASSERT_EQ(parts.size(), c.counts.size());
    DPoint3d previousEnd;
    for (size_t i = 0; i < parts.size(); ++i) {
      const auto pts = Vertices(parts[i]);
      ASSERT_EQ(pts.size(), c.counts[i]);
      // Each loop of the sheet comes back as five points, its four corners plus the first
      // repeated.
      if (std::string(c.name) == "sheet with hole") {
        EXPECT_EQ(pts.front(), pts.back());  // closed
      }
      if (std::string(c.name) == "long wire" && i > 0) {
        EXPECT_EQ(pts.front(), previousEnd);  // pieces join
      }
      previousEnd = pts.back();
    }
  }
  List box;
  {
    DRange3d r;
    r.low = {0, 0, 0};
    r.high = {1, 1, 1};
    vnbreplist* raw = nullptr;
    // A slab is a solid, and a solid yields no wire element: the call fails and leaves `none`
    // null.
    ASSERT_EQ(hsaVNBrepList_constructSlab(&raw, &r), 0);
    box.reset(raw);
  }
  KCElementDescr* none = nullptr;
  EXPECT_EQ(hsaVNBrepList_getElmdscrWire(box.get(), &none), HSA_ERROR);  // solids have no wire
  EXPECT_EQ(none, nullptr);
  vnbreplist* empty = nullptr;
  ASSERT_EQ(hsaVNBrepList_duplicate(&empty, box.get()), 0);
  // A copy of the slab, named `empty`, has its breps of type 1 stripped. The test expects nothing
  // left in it to output as a wire.
  hsaVNBrepList_stripBrepsByType(empty, 1);
  EXPECT_EQ(hsaVNBrepList_getElmdscrWire(empty, &none), HSA_ERROR);
  hsaVNBrepList_free(&empty);
}

TEST(WireOutput, ElementsCarryTheBrepSymbologyAndListsChainTheirBreps) {
  List a = Wire({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  List b = Arc(At(0, 0, 0), 5, 5, 0, 1);
  // `b` gives up its pointer before the list is handed to the append by address, so the List
  // wrapper does not free it as well.
  vnbreplist* bl = b.release();
  ASSERT_EQ(hsaVNBrepList_append(a.get(), &bl), 0);
  // The arguments are colour, style, weight and level, as the checks below read them back: colour
  // 4, style 3, weight 2, level 7.
  ASSERT_EQ(hsaVNBrep_setSymbology(hsaVNBrepList_getBrep(a.get(), 0), 4, 3, 2, 7), 0);
  ASSERT_EQ(hsaVNBrep_setSymbology(hsaVNBrepList_getBrep(a.get(), 1), -1, 1, -1, 9), 0);
  KCElementDescr* raw = nullptr;
  // The two breps become one type 12 chain holding exactly two components: the line string (type
  // 4), then the arc (type 16).
  ASSERT_EQ(hsaVNBrepList_getElmdscrWire(a.get(), &raw, 2, 0), 0);
  Descr d(raw);
  ASSERT_EQ(d->el.type, 12);
  const KCElementDescr* first = d->components;
  ASSERT_TRUE(first && first->next && !first->next->next);
  EXPECT_EQ(first->el.type, 4);
  EXPECT_EQ(first->next->el.type, 16);
  int colour = 0, weight = 0, style = 0;
  // The element getter writes colour, weight, style in that order, unlike the brep setter's
  // colour, style, weight; mixing them up would swap weight and style.
  ASSERT_EQ(hsaElement_getSymbology(&colour, &weight, &style, &first->el), 0);
  EXPECT_EQ(colour, 4);
  EXPECT_EQ(style, 3);
  EXPECT_EQ(weight, 2);
  EXPECT_EQ(first->el.level, 7u);
  ASSERT_EQ(hsaElement_getSymbology(&colour, &weight, &style, &first->next->el), 0);
  // The second brep was given colour -1 and weight -1. Both come back as -1 on the element, which
  // stands for "by level", and its level 9 is kept.
  EXPECT_EQ(colour, -1);  // by level
  EXPECT_EQ(weight, -1);
  EXPECT_EQ(first->next->el.level, 9u);
}

TEST(SurfaceOutput, FacesBecomeShapesWithTheirHoles) {
  List sheet = SquareWithHole();
  KCElementDescr* raw = nullptr;
  // One shape element of type 6, with nothing chained after it; the hole is part of that same
  // element.
  ASSERT_EQ(hsaVNBrepList_getElmdscrSurface(sheet.get(), &raw, 2, 0), 0);
  Descr d(raw);
  EXPECT_EQ(d->el.type, 6);
  EXPECT_EQ(d->next, nullptr);
  double area = 0, perimeter = 0;
  ASSERT_EQ(hsaMeasure_elmDscrArea(d.get(), &area, &perimeter), 0);
  EXPECT_DOUBLE_EQ(area, 12e6 - 1e6);
  // The perimeter counts both the outer boundary and the hole's boundary: 14000 + 4000.
  EXPECT_DOUBLE_EQ(perimeter, 14000 + 4000);

  DRange3d r;
  r.low = {0, 0, 0};
  r.high = {100, 200, 300};
  vnbreplist* box = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructSlab(&box, &r), 0);
  List boxList(box);
  ASSERT_EQ(hsaVNBrep_getElmdscrSurface(hsaVNBrepList_getBrep(box, 0), &raw), 0);
  Descr faces(raw);
  double total = 0;
  int n = 0;
  // A solid gives one type 6 element per face, chained through `next`. The six areas must add to 2
  // (100 x 200 + 100 x 300 + 200 x 300) = 220000.
  for (const KCElementDescr* f = faces.get(); f; f = f->next, ++n) {
    EXPECT_EQ(f->el.type, 6);
    ASSERT_EQ(hsaMeasure_elmDscrArea(f, &area, nullptr), 0);
    total += area;
  }
  EXPECT_EQ(n, 6);
  EXPECT_DOUBLE_EQ(total, 2 * (100 * 200 + 100 * 300 + 200 * 300));
  List wire = Wire({{0, 0, 0}, {1, 0, 0}});
  // A wire has no surface to output, so the call fails.
  EXPECT_EQ(hsaVNBrepList_getElmdscrSurface(wire.get(), &raw), HSA_ERROR);
}

TEST(BrepSymbology, ListSetsColourAndStyleAndKeepsTheRestUnlessGiven) {
  List l = Wire({{0, 0, 0}, {1, 0, 0}});
  vnbrep* b = hsaVNBrepList_getBrep(l.get(), 0);
  ASSERT_EQ(hsaVNBrep_setSymbology(b, 1, 2, 5, 11), 0);
  // With only two values, the list sets colour and style and keeps the weight 5 and level 11 set
  // on the brep before.
  ASSERT_EQ(hsaVNBrepList_setSymbology(l.get(), 4, 3), 0);
  int colour = 0, style = 0, weight = 0;
  uint32_t level = 0;
  // The brep getter writes colour, style, weight, level in that order.
  ASSERT_EQ(hsaVNBrep_getSymbology(b, &colour, &style, &weight, &level), 0);
  EXPECT_EQ(colour, 4);
  EXPECT_EQ(style, 3);
  EXPECT_EQ(weight, 5);
  EXPECT_EQ(level, 11u);
  // Giving all four values writes them all. Zero weight and zero level are stored as they are.
  ASSERT_EQ(hsaVNBrepList_setSymbology(l.get(), 0, 0, 0, 0), 0);  // zeros are values, not "keep"
  ASSERT_EQ(hsaVNBrep_getSymbology(b, &colour, &style, &weight, &level), 0);
  EXPECT_EQ(weight, 0);
  EXPECT_EQ(level, 0u);
  EXPECT_EQ(hsaVNBrepList_setSymbology(nullptr, 1, 1), HSA_ERROR);
}

TEST(PolygonEditing, DeleteVertexAndUnlinkNode) {
  // Points 1 and 2 repeat the corner (10, 0, 0). Deleting vertex 2 leaves the 10 by 10 square.
  DPoint3d p[5] = {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  vnpolylist* raw = nullptr;
  ASSERT_EQ(hsaVNPolyList_construct(&raw, p, 5), 0);
  Polys l(raw);
  DPoint3d q[3] = {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}};
  vnpolylist* second = nullptr;
  ASSERT_EQ(hsaVNPolyList_construct(&second, q, 3), 0);
  vnpolylist* both = nullptr;
  // `all` is a copy taken before any edit, so its polygon belongs to another list for the unlink
  // check further down.
  ASSERT_EQ(hsaVNPolyList_duplicate(&both, l.get()), 0);
  Polys all(both);
  // Unlinking the only polygon empties `second` and hands the node to the caller, who frees it
  // separately. A second unlink of the same node finds no member and returns null.
  vnpoly* moved = hsaVNPolyList_unlinkNode(second, hsaVNPolyList_getPoly(second, 0));
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(hsaVNPolyList_getCount(second), 0);
  DPoint3d got[8];
  EXPECT_EQ(hsaVNPoly_getPoints(moved, got, 8), 3);
  EXPECT_EQ(got[2], q[2]);
  EXPECT_EQ(hsaVNPolyList_unlinkNode(second, moved), nullptr);  // no longer a member
  // Freeing through the pointer's address also nulls the pointer.
  hsaVNPoly_free(&moved);
  EXPECT_EQ(moved, nullptr);
  hsaVNPolyList_free(&second);

  vnpoly* poly = hsaVNPolyList_getPoly(l.get(), 0);
  // Vertex indices start at 0. Once the repeated corner goes, the points are shifted down, so
  // index 2 now holds the old p[3], and 0 to 3 is the valid range.
  ASSERT_EQ(hsaVNPoly_deleteVertex(poly, 2), 0);  // the repeated corner
  EXPECT_EQ(hsaVNPoly_getPoints(poly, got, 8), 4);
  EXPECT_EQ(got[2], p[3]);
  EXPECT_DOUBLE_EQ(hsaVNPoly_getArea(poly), 100);
  // Index 4, index -1 and a null polygon are all refused.
  EXPECT_EQ(hsaVNPoly_deleteVertex(poly, 4), HSA_ERROR);
  EXPECT_EQ(hsaVNPoly_deleteVertex(poly, -1), HSA_ERROR);
  EXPECT_EQ(hsaVNPoly_deleteVertex(nullptr, 0), HSA_ERROR);
  // A polygon that belongs to another list is not unlinked from this one; the call returns null.
  EXPECT_EQ(hsaVNPolyList_unlinkNode(l.get(), hsaVNPolyList_getPoly(all.get(), 0)), nullptr);  // other list's
  vnpoly* out = hsaVNPolyList_unlinkNode(l.get(), poly);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(hsaVNPolyList_getCount(l.get()), 0);
  hsaVNPoly_free(&out);
}

}  // namespace

namespace {

// Each wire gives one line string, and each sheet one per loop, in list order.
TEST(LineStrings, BrepsGiveTheirWiresAndSheetBoundaries) {
  List wire = Wire({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  List sheet = SquareWithHole();
  List arc = Arc(At(0, 0, 0), 100, 100, 0, M_PI / 2);
  vnbreplist* raw = nullptr;
  // `both` is a copy of the wire followed by a copy of the sheet, so its strings come out as 3,
  // then 5 and 5.
  ASSERT_EQ(hsaVNBrepList_duplicate(&raw, wire.get()), 0);
  List both(raw);
  vnbreplist* more = nullptr;
  ASSERT_EQ(hsaVNBrepList_duplicate(&more, sheet.get()), 0);
  ASSERT_EQ(hsaVNBrepList_append(both.get(), &more), 0);
  const struct {
    const char* name;
    const vnbreplist* list;
    std::vector<size_t> counts;
  } cases[] = {
      {"wire", wire.get(), {3}},
      {"sheet with hole", sheet.get(), {5, 5}},
      // 90 degrees of 100: chords within 1e-6 of the span of the arc.
      {"arc stroke",
       arc.get(),
       {1 + static_cast<size_t>(std::ceil(M_PI / 2 / (2 * std::acos(1 - 1e-6 * std::sqrt(2.0)))))}},
      {"wire then sheet", both.get(), {3, 5, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vnlinestringlist* out = nullptr;
    ASSERT_EQ(hsaVNBrepList_getLineStringList(c.list, &out), 0);
    Strings s(out);
    ASSERT_EQ(hsaVNLineStringList_getCount(out), static_cast<int>(c.counts.size()));
    size_t i = 0;
    for (vnlinestring* ls = hsaVNLineStringList_getNext(out, nullptr); ls; ls = hsaVNLineStringList_getNext(out, ls))
      EXPECT_EQ(PointsOf(ls).size(), c.counts[i++]);
    EXPECT_EQ(i, c.counts.size());
  }
  List box;
  {
    DRange3d r;
    r.low = {0, 0, 0};
    r.high = {1, 1, 1};
    vnbreplist* b = nullptr;
    ASSERT_EQ(hsaVNBrepList_constructSlab(&b, &r), 0);
    box.reset(b);
  }
  vnlinestringlist* none = nullptr;
  // A solid has no line strings: the call fails and `out` stays null.
  EXPECT_EQ(hsaVNBrepList_getLineStringList(box.get(), &none), HSA_ERROR);
  EXPECT_EQ(none, nullptr);
}

TEST(LineStrings, ClosednessPlaneEditingAndElements) {
  DPoint3d square[4] = {{0, 0, 7}, {10, 0, 7}, {10, 10, 7}, {0, 10, 7}};
  vnpolylist* polys = nullptr;
  ASSERT_EQ(hsaVNPolyList_construct(&polys, square, 4), 0);
  Polys p(polys);
  vnlinestringlist* raw = nullptr;
  // The square's single polygon becomes one line string of five points, with its first corner
  // repeated to close it.
  ASSERT_EQ(hsaVNLineStringList_constructFromPolyList(&raw, polys), 0);
  Strings l(raw);
  vnlinestring* s = hsaVNLineStringList_getLineString(raw, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(hsaVNLineString_getPointCount(s), 5);
  bool closed = false;
  vnpolylist* back = nullptr;
  // Besides the flag, this form of the call also returns the closed string as polygons, here the
  // 10 by 10 square of area 100.
  ASSERT_EQ(hsaVNLineString_isClosed(s, 1e-4, &closed, &back), 0);
  EXPECT_TRUE(closed);
  ASSERT_NE(back, nullptr);
  EXPECT_DOUBLE_EQ(hsaVNPolyList_getArea(back), 100);
  hsaVNPolyList_free(&back);
  vnplane plane;
  ASSERT_EQ(hsaVNLineString_calculatePlane(s, &plane), 0);
  EXPECT_DOUBLE_EQ(plane.origin.z, 7);
  EXPECT_DOUBLE_EQ(std::fabs(plane.normal.z), 1);

  // Edits: the end moved off the start opens it; too small a buffer copies nothing.
  const DPoint3d off{0, 0.5, 7};
  DPoint3d three[3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}};
  // First and last points coincide, but the string runs out and back and spans no area, so it does
  // not count as closed.
  ASSERT_EQ(hsaVNLineString_setPoints(s, three, 3), 0);
  ASSERT_EQ(hsaVNLineString_isClosed(s, 1e-4, &closed), 0);
  EXPECT_FALSE(closed);  // back and forth spans no area
  ASSERT_EQ(hsaVNLineString_setPoints(s, square, 4), 0);
  // The added point (0, 0.5, 7) ends 0.5 from the start. The string counts as closed within 1.0
  // but not within 0.1.
  ASSERT_EQ(hsaVNLineString_addPoint(s, &off), 0);
  ASSERT_EQ(hsaVNLineString_isClosed(s, 0.1, &closed), 0);
  EXPECT_FALSE(closed);
  ASSERT_EQ(hsaVNLineString_isClosed(s, 1.0, &closed), 0);
  EXPECT_TRUE(closed);
  DPoint3d buf[4];
  int n = 4;
  // Five points do not fit a buffer of four, so the call fails rather than copying part of them.
  EXPECT_EQ(hsaVNLineString_getPoints(s, buf, &n), HSA_ERROR);
  DPoint3d last;
  // Indices run from 0, so 4 is the added point and 5 is past the end.
  ASSERT_EQ(hsaVNLineString_getPoint(s, 4, &last), 0);
  EXPECT_EQ(last, off);
  EXPECT_EQ(hsaVNLineString_getPoint(s, 5, &last), HSA_ERROR);

  vnlinestringlist* copy = nullptr;
  ASSERT_EQ(hsaVNLineStringList_duplicate(&copy, raw), 0);
  Strings c(copy);
  DPoint3d two[2] = {{0, 0, 0}, {3, 4, 0}};
  // Editing the copy's string leaves the original's five points as they were.
  ASSERT_EQ(hsaVNLineString_setPoints(hsaVNLineStringList_getLineString(copy, 0), two, 2), 0);
  EXPECT_EQ(hsaVNLineString_getPointCount(s), 5);  // the copy is separate
  KCElementDescr* e = nullptr;
  ASSERT_EQ(hsaVNLineStringList_getElmdscr(copy, &e), 0);
  // The two-point string becomes a line element of type 3, as a two-point wire did above.
  EXPECT_EQ(e->el.type, 3);
  hsaElmdscr_freeAll(&e);
  vnlinestringlist* empty = nullptr;
  // A null polygon list cannot be turned into line strings.
  ASSERT_EQ(hsaVNLineStringList_constructFromPolyList(&empty, nullptr), HSA_ERROR);
}

}  // namespace

namespace {

// Same ownership pattern for face lists.
struct FacesDeleter {
  void operator()(vnbrepfacelist* l) const { hsaVNBrepFaceList_free(&l); }
};
using Faces = std::unique_ptr<vnbrepfacelist, FacesDeleter>;
// Same ownership pattern for edge lists.
struct EdgesDeleter {
  void operator()(vnbrepedgelist* l) const { hsaVNBrepEdgeList_free(&l); }
};
using Edges = std::unique_ptr<vnbrepedgelist, EdgesDeleter>;

TEST(Topology, BoxFacesShareEachEdgeWithOppositeSenses) {
  DRange3d r;
  r.low = {0, 0, 0};
  r.high = {100, 200, 300};
  vnbreplist* box = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructSlab(&box, &r), 0);
  vnbrepfacelist* fl = nullptr;
  vnbrepedgelist* el = nullptr;
  ASSERT_EQ(hsaVNBrepList_getFaces(box, &fl), 0);
  ASSERT_EQ(hsaVNBrepList_getEdges(box, &el), 0);
  hsaVNBrepList_free(&box);  // the lists keep their own copy
  Faces faces(fl);
  Edges edges(el);
  ASSERT_EQ(hsaVNBrepFaceList_getCount(fl), 6);
  ASSERT_EQ(hsaVNBrepEdgeList_getCount(el), 12);

  // Edge numbers run from 1 to 12, so index 0 stays unused. Each vector counts how often every
  // edge is used forward and backward.
  std::vector<int> forward(13), backward(13);
  for (int i = 0; i < 6; ++i) {
    const vnbrepface* f = hsaVNBrepFaceList_getFace(fl, i);
    // Faces are numbered from 1 in list order.
    EXPECT_EQ(hsaVNBrepFace_getNumber(f), i + 1);
    int loops = 0;
    ASSERT_EQ(hsaVNBrepFace_getLoops(f, &loops), 0);
    ASSERT_EQ(loops, 1);
    EXPECT_EQ(hsaVNBrepFace_getLoopType(f, 0), HSA_VN_LOOP_OUTER);
    // Asking for a loop index past the last one gives 0 rather than a loop type.
    EXPECT_EQ(hsaVNBrepFace_getLoopType(f, 1), 0);
    const vnbrepfin* fins = nullptr;
    int n = 0;
    ASSERT_EQ(hsaVNBrepFace_getLoopFins(f, 0, &fins, &n), 0);
    ASSERT_EQ(n, 4);
    for (int k = 0; k < n; ++k) {
      int edge = 0;
      bool sense = false;
      ASSERT_EQ(hsaVNSolid_finGetEdge(&fins[k], &edge, &sense), 0);
      ASSERT_TRUE(edge >= 1 && edge <= 12);
      // Six faces of four fins each make 24 fins over 12 edges. Exactly one forward and one
      // backward use per edge means each edge joins two faces that run it in opposite senses.
      ++(sense ? forward : backward)[static_cast<size_t>(edge)];
    }
  }
  // Keyed by exact doubles. The box's edges run along the axes, so their lengths come out exactly
  // 100, 200 and 300, four of each.
  std::map<double, int> lengths;
  for (int e = 1; e <= 12; ++e) {
    SCOPED_TRACE(e);
    EXPECT_EQ(forward[static_cast<size_t>(e)], 1);  // closed and consistently oriented
    EXPECT_EQ(backward[static_cast<size_t>(e)], 1);
    const vnbrepedge* edge = hsaVNBrepEdgeList_getBrepEdge(el, e - 1);
    int a = 0, b = 0;
    ASSERT_EQ(hsaVNBrepEdge_getFins(edge, &a, &b), 0);
    // Fin numbers start at 1 for a face. Both must be set and must differ, since an edge of a
    // closed box borders two faces.
    EXPECT_TRUE(a >= 1 && b >= 1 && a != b);
    DPoint3d s, t;
    ASSERT_EQ(hsaVNBrepEdge_getLineParameters(edge, &s, &t), 0);
    ++lengths[s.Distance(t)];
    // A straight edge has no arc parameters.
    EXPECT_EQ(hsaVNBrepEdge_getArcParameters(edge, nullptr, nullptr, nullptr, nullptr, nullptr), HSA_ERROR);
    KCElementDescr* d = nullptr;
    ASSERT_EQ(hsaVNBrepEdge_getElmdscr(edge, &d), 0);
    EXPECT_EQ(d->el.type, 3);
    hsaElmdscr_freeAll(&d);
  }
  EXPECT_EQ(lengths, (std::map<double, int>{{100, 4}, {200, 4}, {300, 4}}));

  vnbreplist* sheets = nullptr;
  // Each face becomes its own sheet, six in all, of list type 2. Their areas add to the box's
  // surface of 220000.
  ASSERT_EQ(hsaVNBrepFaceList_constructSheetBreps(fl, &sheets), 0);
  List s(sheets);
  EXPECT_EQ(hsaVNBrepList_getCount(sheets), 6);
  EXPECT_EQ(hsaVNBrepList_getType(sheets), 2);
  double area = 0, second = 0;
  DPoint3d c;
  ASSERT_EQ(hsaVNBrepList_getMassProperties(sheets, &area, &second, &c), 0);
  EXPECT_DOUBLE_EQ(area, 2 * (100 * 200 + 100 * 300 + 200 * 300));
}

TEST(Topology, HolesArcsAndSingleEdges) {
  List sheet = SquareWithHole();
  vnbrepfacelist* fl = nullptr;
  ASSERT_EQ(hsaVNBrep_getFaces(hsaVNBrepList_getBrep(sheet.get(), 0), &fl), 0);
  Faces faces(fl);
  const vnbrepface* f = hsaVNBrepFaceList_getFace(fl, 0);
  int loops = 0;
  ASSERT_EQ(hsaVNBrepFace_getLoops(f, &loops), 0);
  ASSERT_EQ(loops, 2);
  EXPECT_EQ(hsaVNBrepFace_getLoopType(f, 0), HSA_VN_LOOP_OUTER);
  EXPECT_EQ(hsaVNBrepFace_getLoopType(f, 1), HSA_VN_LOOP_INNER);
  vnbrepedgelist* el = nullptr;
  ASSERT_EQ(hsaVNBrep_getEdges(hsaVNBrepList_getBrep(sheet.get(), 0), &el), 0);
  Edges edges(el);
  // The sheet's eight edges are the outer square and the hole, four each.
  ASSERT_EQ(hsaVNBrepEdgeList_getCount(el), 8);
  for (int i = 0; i < 8; ++i) {
    int a = -1, b = -1;
    ASSERT_EQ(hsaVNBrepEdge_getFins(hsaVNBrepEdgeList_getBrepEdge(el, i), &a, &b), 0);
    // Each edge borders only face 1. A second fin of 0 marks it as a boundary edge.
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);  // boundary
  }

  // Exact arcs are one edge; polygonal wires one edge per segment.
  List arc = Arc(At(5, 0, 0), 10, 10, 0, M_PI);
  List circle;
  {
    vnbreplist* raw = nullptr;
    ASSERT_EQ(hsaVNBrepList_constructCircle(&raw, 10), 0);
    circle.reset(raw);
  }
  List wire = Wire({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  const struct {
    const char* name;
    vnbreplist* list;
    int edges, type, finA;
  } cases[] = {{"arc", arc.get(), 1, 16, 0}, {"circle", circle.get(), 1, 15, 1}, {"wire", wire.get(), 2, 3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vnbrepedgelist* raw = nullptr;
    ASSERT_EQ(hsaVNBrepList_getEdges(c.list, &raw), 0);
    Edges e(raw);
    ASSERT_EQ(hsaVNBrepEdgeList_getCount(raw), c.edges);
    const vnbrepedge* edge = hsaVNBrepEdgeList_getBrepEdge(raw, 0);
    KCElementDescr* d = nullptr;
    ASSERT_EQ(hsaVNBrepEdge_getElmdscr(edge, &d), 0);
    EXPECT_EQ(d->el.type, c.type);
    hsaElmdscr_freeAll(&d);
    const bool isArc = c.type != 3;
    double r1 = 0;
    // Only arc edges give arc parameters, with r1 of 10. Straight edges give line parameters
    // instead and leave r1 at its starting 0.
    EXPECT_EQ(hsaVNBrepEdge_getArcParameters(edge, nullptr, &r1, nullptr, nullptr, nullptr) == 0, isArc);
    EXPECT_EQ(hsaVNBrepEdge_getLineParameters(edge, nullptr, nullptr) == 0, !isArc);
    EXPECT_EQ(r1, isArc ? 10 : 0);
    int a = -1, b = -1;
    ASSERT_EQ(hsaVNBrepEdge_getFins(edge, &a, &b), 0);
    EXPECT_EQ(a, c.finA);
    EXPECT_EQ(b, 0);
  }

  vnbrepedgelist* one = nullptr;
  // Edges are numbered from 1, so edge 2 is the segment from (10, 0, 0) to (10, 10, 0).
  ASSERT_EQ(hsaVNBrepEdgeList_constructFromEdge(&one, hsaVNBrepList_getBrep(wire.get(), 0), 2), 0);
  Edges single(one);
  ASSERT_EQ(hsaVNBrepEdgeList_getCount(one), 1);
  EXPECT_EQ(hsaVNBrepEdge_getNumber(hsaVNBrepEdgeList_getBrepEdge(one, 0)), 2);
  DPoint3d s, t;
  ASSERT_EQ(hsaVNBrepEdge_getLineParameters(hsaVNBrepEdgeList_getBrepEdge(one, 0), &s, &t), 0);
  EXPECT_EQ(t, (DPoint3d{10, 10, 0}));
  vnbrepedgelist* none = nullptr;
  // A two-edge wire has no edge 3 and no edge 0; both are refused and `none` stays null.
  EXPECT_EQ(hsaVNBrepEdgeList_constructFromEdge(&none, hsaVNBrepList_getBrep(wire.get(), 0), 3), HSA_ERROR);
  EXPECT_EQ(hsaVNBrepEdgeList_constructFromEdge(&none, hsaVNBrepList_getBrep(wire.get(), 0), 0), HSA_ERROR);
  EXPECT_EQ(none, nullptr);
}

}  // namespace

namespace {

TEST(BrepPoints, EndsInsidePointsRangePolygonsAndSheetsFromWires) {
  List wire = Wire({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  DPoint3d s, e;
  ASSERT_EQ(hsaVNBrep_wireGetEndPoints(hsaVNBrepList_getBrep(wire.get(), 0), &s, &e), 0);
  EXPECT_EQ(e, (DPoint3d{10, 10, 0}));
  List sheet = SquareWithHole();
  // A sheet has no wire end points.
  EXPECT_EQ(hsaVNBrep_wireGetEndPoints(hsaVNBrepList_getBrep(sheet.get(), 0), &s, &e), HSA_ERROR);

  // The centroid of the outer loop (2000, 1500) lies in the hole: the inside point must not.
  DPoint3d on, in;
  ASSERT_EQ(hsaVNBrepList_getPointOnBrep(sheet.get(), &on), 0);
  EXPECT_EQ(on, (DPoint3d{2000, 1500, 0}));
  ASSERT_EQ(hsaVNBrep_sheetGetPointInBrep(hsaVNBrepList_getBrep(sheet.get(), 0), &in), 0);
  // The point found inside the sheet must lie within the outer square and clear of the hole,
  // counting the hole's boundary.
  EXPECT_TRUE(in.x > 0 && in.x < 4000 && in.y > 0 && in.y < 3000);
  EXPECT_FALSE(in.x >= 1000 && in.x <= 2000 && in.y >= 1000 && in.y <= 2000);

  // A tilted square sheet: its range rectangle in its own plane is the square itself.
  List tilted = Wire({{0, 0, 0}, {10, 0, 0}, {10, 6, 8}, {0, 6, 8}, {0, 0, 0}});
  vnpolylist* box = nullptr;
  // The planar wire's range has no depth in z, so it gives no box.
  EXPECT_EQ(hsaVNBrepList_getRangePoly(wire.get(), &box), HSA_ERROR);  // flat: no box
  ASSERT_EQ(hsaVNBrepList_getRangePoly(tilted.get(), &box), 0);
  // The tilted square's range is a 10 by 6 by 8 box, returned as six polygons. Their areas add to
  // 2 (60 + 80 + 48) = 376.
  ASSERT_EQ(hsaVNPolyList_getCount(box), 6);
  double boxArea = 0;
  for (int i = 0; i < 6; ++i) boxArea += hsaVNPoly_getArea(hsaVNPolyList_getPoly(box, i));
  EXPECT_DOUBLE_EQ(boxArea, 2 * (10 * 6 + 10 * 8 + 6 * 8));
  hsaVNPolyList_free(&box);

  // This loop lies in the square's plane, since y / z = 3/4 at both heights. Its sides are 2 and
  // sqrt(1.5^2 + 2^2) = 2.5, so it cuts out an area of 5 and adds 9 of perimeter.
  List hole = Wire({{2, 3, 4}, {4, 3, 4}, {4, 4.5, 6}, {2, 4.5, 6}, {2, 3, 4}});
  vnbreplist* both = nullptr;
  ASSERT_EQ(hsaVNBrepList_duplicate(&both, hole.get()), 0);
  vnbreplist* outerCopy = nullptr;
  ASSERT_EQ(hsaVNBrepList_duplicate(&outerCopy, tilted.get()), 0);
  ASSERT_EQ(hsaVNBrepList_append(both, &outerCopy), 0);  // the hole first: the largest bounds
  List wires(both);
  vnbreplist* raw = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructSheetFromWireBreps(&raw, wires.get()), 0);
  List made(raw);
  double perimeter = 0, area = 0;
  ASSERT_EQ(hsaVNBrepList_sheetGetMassProperties(raw, &perimeter, &area, nullptr), 0);
  EXPECT_NEAR(area, 100 - 5, 1e-9);
  EXPECT_NEAR(perimeter, 40 + 9, 1e-9);  // hole sides 2 and 2.5
  vnpolylist* rect = nullptr;
  ASSERT_EQ(hsaVNBrepList_sheetGetRangePoly(raw, &rect), 0);
  // In its own plane, the sheet's range rectangle is the square's area of 100.
  EXPECT_NEAR(hsaVNPoly_getArea(hsaVNPolyList_getPoly(rect, 0)), 100, 1e-9);
  hsaVNPolyList_free(&rect);
  // Open wires that close when joined end to end (out of order, one the other way round) bound
  // one sheet; a chain that stays open or non-coplanar wires make none.
  const std::vector<std::vector<DPoint3d>> loopPieces = {
      {{10, 6, 8}, {0, 6, 8}}, {{0, 0, 0}, {10, 0, 0}}, {{0, 6, 8}, {0, 0, 0}}, {{10, 6, 8}, {10, 3, 4}, {10, 0, 0}}};
  vnbreplist* pieces = nullptr;
  for (const std::vector<DPoint3d>& piece : loopPieces) {
    List one = Wire(piece);
    vnbreplist* copy = nullptr;
    ASSERT_EQ(hsaVNBrepList_duplicate(&copy, one.get()), 0);
    // The first copy starts the list; each later copy is appended to it.
    if (!pieces)
      pieces = copy;
    else
      ASSERT_EQ(hsaVNBrepList_append(pieces, &copy), 0);
  }
  List chain(pieces);
  ASSERT_EQ(hsaVNBrepList_constructSheetFromWireBreps(&raw, chain.get()), 0);
  List joined(raw);
  ASSERT_EQ(hsaVNBrepList_sheetGetMassProperties(raw, &perimeter, &area, nullptr), 0);
  EXPECT_NEAR(area, 100, 1e-9);
  EXPECT_NEAR(perimeter, 40, 1e-9);
  List open = Wire({{0, 0, 0}, {10, 0, 0}, {10, 6, 8}});
  // A chain that never returns to its start bounds no sheet.
  EXPECT_EQ(hsaVNBrepList_constructSheetFromWireBreps(&raw, open.get()), HSA_ERROR);
  // This square lies at z = 9, where y / z is not 3/4, so it is off the tilted square's plane and
  // the pair bounds no sheet.
  List lifted = Wire({{2, 3, 9}, {4, 3, 9}, {4, 4, 9}, {2, 4, 9}, {2, 3, 9}});
  vnbreplist* mixed = nullptr;
  ASSERT_EQ(hsaVNBrepList_duplicate(&mixed, tilted.get()), 0);
  vnbreplist* liftedCopy = nullptr;
  ASSERT_EQ(hsaVNBrepList_duplicate(&liftedCopy, lifted.get()), 0);
  ASSERT_EQ(hsaVNBrepList_append(mixed, &liftedCopy), 0);
  EXPECT_EQ(hsaVNBrepList_constructSheetFromWireBreps(&raw, mixed), HSA_ERROR);
  hsaVNBrepList_free(&mixed);
}

}  // namespace

namespace {

TEST(Reversal, ArcsAndCircleSheetsStayExactWhenReversed) {
  List arc = Arc(At(0, 0, 0), 1000, 1000, 0, M_PI / 2);
  // Reversing swaps start and end, pi / 2 and 0, so the arc stays exact and runs from (0, 1000)
  // back to (1000, 0).
  ASSERT_EQ(hsaVNBrepList_reverseOrientation(arc.get()), 0);
  double s = 0, e = 0;
  ASSERT_EQ(hsaVNBrep_getArcParameters(hsaVNBrepList_getBrep(arc.get(), 0), nullptr, nullptr, nullptr, &s, &e), 0);
  EXPECT_DOUBLE_EQ(s, M_PI / 2);
  EXPECT_EQ(e, 0);
  DPoint3d a, b;
  ASSERT_EQ(hsaVNBrep_wireGetEndPoints(hsaVNBrepList_getBrep(arc.get(), 0), &a, &b), 0);
  EXPECT_NEAR(a.Distance({0, 1000, 0}), 0, 1e-9);
  EXPECT_NEAR(b.Distance({1000, 0, 0}), 0, 1e-9);

  vnbreplist* raw = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructCircle(&raw, 500), 0);
  List circle(raw);
  ASSERT_EQ(hsaVNBrepList_reverseOrientation(raw), 0);
  EXPECT_TRUE(hsaVNBrepList_isFullCircle(raw, 1e-6));
  vnplane plane;
  // The reversed circle sheet stays a full circle, with its plane's normal turned to -z.
  ASSERT_EQ(hsaVNBrep_getSheetIsPlanar(hsaVNBrepList_getBrep(raw, 0), &plane), 0);
  EXPECT_NEAR(plane.normal.z, -1, 1e-12);
  KCElementDescr* d = nullptr;
  ASSERT_EQ(hsaVNBrepList_getElmdscrWire(raw, &d), 0);
  double sweep = 0;
  ASSERT_EQ(hsaArc_extract(nullptr, nullptr, &sweep, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &d->el), 0);
  EXPECT_DOUBLE_EQ(sweep, -2 * M_PI);  // clockwise, as the reversed boundary runs
  hsaElmdscr_freeAll(&d);

  vnbrep* b0 = hsaVNBrepList_getBrep(raw, 0);
  // Degrading returns 0 with both trailing values, 0 and 50, and the sheet is still a full circle
  // afterwards.
  EXPECT_EQ(hsaVNBrep_degrade(b0, 0.1, 0), 0);
  EXPECT_EQ(hsaVNBrep_degrade(b0, 0.1, 50), 0);  // its 5-degree chords are shorter already
  EXPECT_TRUE(hsaVNBrep_isFullCircle(b0, 1e-6));
  ASSERT_EQ(hsaVNBrep_setLevel(b0, 12), 0);
  uint32_t level = 0;
  // Only the level is asked for; null pointers skip the other outputs.
  hsaVNBrep_getSymbology(b0, nullptr, nullptr, nullptr, &level);
  EXPECT_EQ(level, 12u);
  vnbreplist* lumps = nullptr;
  // The circle sheet is a single lump.
  ASSERT_EQ(hsaVNBrep_getLumps(b0, &lumps), 0);
  EXPECT_EQ(hsaVNBrepList_getCount(lumps), 1);
  hsaVNBrepList_free(&lumps);
}

TEST(PolygonOps, SelfIntersectionRectanglesScalingOrientationAndSweeps) {
  // Any hole is attached to the polygon built from the outer points. Its return value is not
  // checked.
  auto make = [](std::vector<DPoint3d> outer, std::vector<DPoint3d> hole = {}) {
    vnpolylist* l = nullptr;
    EXPECT_EQ(hsaVNPolyList_construct(&l, outer.data(), static_cast<int>(outer.size())), 0);
    if (!hole.empty()) hsaVNPolyList_appendHoleSingle(l, hole.data(), static_cast<int>(hole.size()));
    return Polys(l);
  };
  const struct {
    const char* name;
    std::vector<DPoint3d> outer, hole;
    bool crosses, rectangle;
  } cases[] = {
      {"square", {{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {0, 5, 0}}, {}, false, true},
      {"bow tie", {{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}}, {}, true, false},
      {"hole inside",
       {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}},
       {{2, 2, 0}, {4, 2, 0}, {4, 4, 0}},
       false,
       false},
      {"hole across",
       {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}},
       {{8, 2, 0}, {12, 2, 0}, {12, 4, 0}},
       true,
       false},
      {"trapezoid", {{0, 0, 0}, {10, 0, 0}, {8, 5, 0}, {2, 5, 0}}, {}, false, false},
      {"tilted square", {{0, 0, 0}, {10, 0, 0}, {10, 3, 4}, {0, 3, 4}}, {}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Polys l = make(c.outer, c.hole);
    EXPECT_EQ(hsaVNPolyList_selfIntersects(l.get()), c.crosses);
    double x = 0, y = 0;
    // The outer square with a hole inside is 10 by 10, yet is not reported a rectangle. Only
    // rectangles have their sides, 10 and 5, checked.
    EXPECT_EQ(hsaVNPoly_isRectangle(hsaVNPolyList_getPoly(l.get(), 0), 1e-9, &x, &y, nullptr), c.rectangle);
    if (c.rectangle) {
      EXPECT_DOUBLE_EQ(x, 10);
      EXPECT_DOUBLE_EQ(y, 5);
    }
  }

  Polys sq = make({{0, 0, 1}, {0, 5, 1}, {10, 5, 1}, {10, 0, 1}});  // clockwise seen from +z
  const DVec3d up{0, 0, 1};
  // Seen from +z the points run clockwise, so the area signed against `up` is -50. Orienting the
  // list to `up` makes it +50.
  EXPECT_LT(hsaVNPolyList_getArea(sq.get(), &up), 0);
  ASSERT_EQ(hsaVNPolyList_orient(sq.get(), &up), 0);
  EXPECT_DOUBLE_EQ(hsaVNPolyList_getArea(sq.get(), &up), 50);
  ASSERT_EQ(hsaVNPolyList_scale(sq.get(), 2), 0);
  ASSERT_EQ(hsaVNPolyList_setZ(sq.get(), 7), 0);
  // Scaling by 2 multiplies the area by 4, from 50 to 200. Setting z to 7 moves the range's low z
  // there, and high x becomes 20.
  EXPECT_DOUBLE_EQ(hsaVNPolyList_getArea(sq.get(), &up), 200);
  DRange3d r;
  ASSERT_EQ(hsaVNPolyList_getRange(sq.get(), &r), 0);
  EXPECT_EQ(r.low.z, 7);
  EXPECT_EQ(r.high.x, 20);
  vnpolylist* first = nullptr;
  ASSERT_EQ(hsaVNPolyList_duplicateSingle(&first, sq.get()), 0);
  EXPECT_EQ(hsaVNPolyList_getCount(first), 1);
  hsaVNPolyList_free(&first);

  List wire = Wire({{0, 0, 0}, {3, 0, 0}, {3, 4, 0}});
  vnlinestringlist* strings = nullptr;
  ASSERT_EQ(hsaVNBrepList_getLineStringList(wire.get(), &strings), 0);
  const DVec3d v{0, 0, 5};
  vnpolylist* swept = nullptr;
  // Sweeping the two segments, of lengths 3 and 4, along 5 in z gives one polygon per segment, of
  // areas 15 and 20.
  ASSERT_EQ(hsaVNPolyList_constructFromSweptLineStringList(strings, &v, &swept), 0);
  hsaVNLineStringList_free(&strings);
  ASSERT_EQ(hsaVNPolyList_getCount(swept), 2);
  EXPECT_DOUBLE_EQ(hsaVNPoly_getArea(hsaVNPolyList_getPoly(swept, 0)), 15);
  EXPECT_DOUBLE_EQ(hsaVNPoly_getArea(hsaVNPolyList_getPoly(swept, 1)), 20);
  hsaVNPolyList_free(&swept);
}

TEST(PolygonOps, AMovedRectangleIsThatOfTheMovedCleanedPolygon) {
  // The polygon route: the sheet's polygons, moved, colinear points dropped, then the test.
  auto viaPolygons = [](const vnbrep* b, const Transform* move, double& x, double& y, Transform& t) {
    vnpolylist* raw = nullptr;
    if (!hsaVNBrep_isFacetted(b) || hsaVNBrep_getPolyList(b, &raw) != 0) return false;
    Polys polygons(raw);
    if (move) hsaVNPolyList_transform(polygons.get(), move);
    hsaVNPolyList_deleteColinearPoints(polygons.get(), 1e-7);
    // The route needs exactly one polygon, without holes, that passes the rectangle test at 1e-7.
    return hsaVNPolyList_getCount(polygons.get()) == 1 && !hsaVNPolyList_hasHolesSingle(polygons.get()) &&
           hsaVNPoly_isRectangle(hsaVNPolyList_getPoly(polygons.get(), 0), 1e-7, &x, &y, &t);
  };
  auto sheet = [](std::vector<DPoint3d> outer) {
    vnpolylist* pl = nullptr;
    EXPECT_EQ(hsaVNPolyList_construct(&pl, outer.data(), static_cast<int>(outer.size())), 0);
    vnbreplist* l = nullptr;
    EXPECT_EQ(hsaVNBrepList_constructFromPolyList(&l, &pl), 0);
    return List(l);
  };
  // A turn of 0.7 rad about z, moved well off the origin, so the result is not a round number.
  Transform turned = At(1234.5, -77.25, 3000);
  const double c = std::cos(0.7), s = std::sin(0.7);
  turned.form3d[0][0] = c, turned.form3d[0][1] = -s, turned.form3d[1][0] = s, turned.form3d[1][1] = c;
  // Rotates y into z, so a flat sheet is stood upright.
  Transform tilted = Transform::Identity();  // the wall's profile frame: its sheet stands upright
  tilted.form3d[1][1] = 0, tilted.form3d[1][2] = -1, tilted.form3d[2][1] = 1, tilted.form3d[2][2] = 0;
  const Transform mirror = At(10, 20, 0, -1);
  vnbreplist* circle = nullptr;
  // The circle list is handed to a List wrapper in the cases table, which frees it.
  ASSERT_EQ(hsaVNBrepList_constructCircle(&circle, 1000), 0);
  const struct {
    const char* name;
    List sheet;
    bool rectangle;
  } cases[] = {
      {"wall base", sheet({{0, 0, 0}, {6000.1, 0, 0}, {6000.1, 250.3, 0}, {0, 250.3, 0}}), true},
      {"points on its sides", sheet({{0, 0, 0}, {3000, 0, 0}, {6000, 0, 0}, {6000, 250, 0}, {0, 250, 0}}), true},
      {"repeated corner", sheet({{0, 0, 0}, {6000, 0, 0}, {6000, 0, 1e-9}, {6000, 250, 0}, {0, 250, 0}}), true},
      {"just off its side",
       sheet({{0, 0, 0}, {3000, 0, 0}, {3000.1, 0.01, 0}, {6000, 0, 0}, {6000, 250, 0}, {0, 250, 0}}), false},
      {"trapezoid", sheet({{0, 0, 0}, {6000, 0, 0}, {5900, 250, 0}, {100, 250, 0}}), false},
      {"with a hole", SquareWithHole(), false},
      {"circle", List(circle), false},
  };
  const Transform* const moves[] = {nullptr, &turned, &tilted, &mirror};
  for (const auto& k : cases) {
    for (const Transform* move : moves) {
      SCOPED_TRACE(std::string(k.name) + (move == &turned   ? " turned"
                                          : move == &tilted ? " tilted"
                                          : move            ? " mirrored"
                                                            : ""));
      const vnbrep* b = hsaVNBrepList_getBrep(k.sheet.get(), 0);
      // The two routes start from different sentinel values. An output that one route leaves
      // untouched would then show as a difference.
      double x0 = -1, y0 = -1, x1 = -2, y1 = -2;
      Transform t0 = At(-1, -1, -1), t1 = At(-2, -2, -2);
      const bool expected = viaPolygons(b, move, x0, y0, t0);
      EXPECT_EQ(expected, k.rectangle);
      // Without the polygon route, the brep test must give the same answer for each shape under
      // each move: none, turned, tilted or mirrored.
      ASSERT_EQ(hsaVNBrep_isMovedRectangle(b, move, 1e-7, 1e-7, &x1, &y1, &t1), expected);
      if (!expected) continue;
      // Compared bit for bit with memcmp, not within a tolerance: the sides and frame must match
      // the polygon route exactly.
      EXPECT_EQ(std::memcmp(&x0, &x1, sizeof x0), 0);
      EXPECT_EQ(std::memcmp(&y0, &y1, sizeof y0), 0);
      EXPECT_EQ(std::memcmp(&t0, &t1, sizeof t0), 0);
    }
  }
  // A null brep is refused, with all three outputs null.
  EXPECT_FALSE(hsaVNBrep_isMovedRectangle(nullptr, &turned, 1e-7, 1e-7, nullptr, nullptr, nullptr));
}

}  // namespace
