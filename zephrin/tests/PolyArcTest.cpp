/*
 * Tests CPolyArc, which approximates curve elements and body wires by a list of points in which
 * each marker starts three points forming a circular arc, while all other consecutive points are
 * joined by straight pieces. The helpers rebuild each arc from its three points (Circle) and
 * sample it into a dense polyline (Densify). The accuracy tests then measure the worst distance
 * from dense samples of the element's own curve to that polyline, so the tolerance is checked
 * against geometry taken from the host rather than from the approximation. The fixture loads one
 * element per design text into a freshly reset session. Further tests call the two-arc
 * construction BiArc directly and check the profile transform, the curve plane and copy and move
 * semantics.
 */
#include <zephrin/PolyArc.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <hsa/core/bspline.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/framework/types.h>
#include <hsa/geom/brep.h>
#include <hsa/testhost.h>

#include "../src/BiArc.h"
#include "TestSupport.h"

namespace {

using Corvane::IFC::CPolyArc;

DVec3d Sub(const DPoint3d& a, const DPoint3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(const DVec3d& a, const DVec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
DVec3d Cross(const DVec3d& a, const DVec3d& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
bool Finite(const DPoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Circle through three points: centre and unit normal (start -> middle -> end counter-clockwise).
bool Circle(const DPoint3d& p0, const DPoint3d& p1, const DPoint3d& p2, DPoint3d& centre, DVec3d& normal) {
  // Circumcentre as p0 + (|u|²(v×w) + |v|²(w×u)) / (2|w|²). For p0 (0,0,0), p1 (2,0,0) and p2
  // (0,2,0): w is (0,0,4), ww is 16, v×w is (8,0,0), w×u is (0,8,0), uu and vv are 4, so the
  // centre is (1,1,0) and the normal is (0,0,1).
  const DVec3d u = Sub(p1, p0), v = Sub(p2, p0);
  const DVec3d w = Cross(u, v);
  const double ww = Dot(w, w);
  // Written as !(ww > 0) so that a NaN, as well as collinear or coincident points, yields no
  // circle.
  if (!(ww > 0)) return false;
  const DVec3d vxw = Cross(v, w), wxu = Cross(w, u);
  const double uu = Dot(u, u), vv = Dot(v, v);
  centre = {p0.x + (uu * vxw.x + vv * wxu.x) / (2 * ww), p0.y + (uu * vxw.y + vv * wxu.y) / (2 * ww),
            p0.z + (uu * vxw.z + vv * wxu.z) / (2 * ww)};
  normal = w;
  normal.Normalize();
  return true;
}

// The result as a dense polyline: arcs sampled, straight pieces as they are.
std::vector<DPoint3d> Densify(const CPolyArc& r) {
  std::vector<DPoint3d> out;
  const auto& p = r.m_points;
  for (size_t i = 0; i < p.size();) {
    // A marker counts only when two more points follow; a marker too close to the end falls
    // through to a plain point, and ExpectWellFormed reports it separately.
    if (std::find(r.m_markers.begin(), r.m_markers.end(), i) != r.m_markers.end() && i + 2 < p.size()) {
      DPoint3d c;
      DVec3d n;
      if (!Circle(p[i], p[i + 1], p[i + 2], c, n)) {
        ADD_FAILURE() << "arc at " << i << " is not an arc";
        return out;
      }
      // Local frame of the arc: x runs from the centre to the start, and y = n × x lies in the
      // plane. Because Circle orients the normal so that start, middle and end run
      // counter-clockwise, the end angle is taken in [0, 2π). For the quarter circle (1000,0),
      // (707,707), (0,1000) the sweep is π/2; the clockwise mirror flips n and y and also gives
      // π/2.
      DVec3d x = Sub(p[i], c);
      const double radius = x.Normalize();
      const DVec3d y = Cross(n, x);
      const DVec3d e = Sub(p[i + 2], c);
      double sweep = std::atan2(Dot(e, y), Dot(e, x));
      if (sweep < 0) sweep += 2 * M_PI;
      // 61 samples per arc, both ends included; the next point after the arc may repeat the arc's
      // end, which DistanceToPolyline tolerates.
      for (int k = 0; k <= 60; ++k) {
        const double a = sweep * k / 60;
        out.push_back({c.x + radius * (std::cos(a) * x.x + std::sin(a) * y.x),
                       c.y + radius * (std::cos(a) * x.y + std::sin(a) * y.y),
                       c.z + radius * (std::cos(a) * x.z + std::sin(a) * y.z)});
      }
      // The three points of the arc are consumed, so the point that follows starts either a
      // straight piece or the next arc.
      i += 3;
    } else {
      out.push_back(p[i]);
      ++i;
    }
  }
  return out;
}

double DistanceToPolyline(const DPoint3d& q, const std::vector<DPoint3d>& line) {
  // An empty line gives infinity, so any tolerance comparison against it fails instead of passing
  // vacuously.
  double best = line.empty() ? INFINITY : q.Distance(line.front());
  for (size_t i = 1; i < line.size(); ++i) {
    const DVec3d e = Sub(line[i], line[i - 1]);
    const double ee = Dot(e, e);
    // Projection onto the segment, clamped to its ends; a zero-length segment measures from its
    // start. For q (5,3,0) on (0,0,0)-(10,0,0), t is 0.5, the foot is (5,0,0) and the distance is
    // 3.
    const double t = ee > 0 ? std::clamp(Dot(Sub(q, line[i - 1]), e) / ee, 0.0, 1.0) : 0.0;
    const DPoint3d f{line[i - 1].x + t * e.x, line[i - 1].y + t * e.y, line[i - 1].z + t * e.z};
    best = std::min(best, q.Distance(f));
  }
  return best;
}

// Dense samples of the element's own curve.
std::vector<DPoint3d> SampleCurve(const KCElementDescr* element, int n = 4000) {
  std::vector<DPoint3d> out;
  KCBsplineCurve curve;
  // If conversion fails the result is empty, and callers assert that it is not.
  if (hsaBspline_convertToCurve(&curve, &element->el) != HSA_SUCCESS) return out;
  double u0 = 0, u1 = 0;
  hsaBspline_extractParameterRange(&curve, &u0, &u1);
  // n steps give n + 1 evenly spaced parameters over the curve's range; points whose evaluation
  // fails are skipped rather than stopping the loop.
  for (int k = 0; k <= n; ++k) {
    DPoint3d p;
    if (bspcurv_evaluateCurvePoint(&p, nullptr, &curve, u0 + (u1 - u0) * k / n) == HSA_SUCCESS) out.push_back(p);
  }
  bspcurv_freeCurve(&curve);
  return out;
}

// Points finite, arcs inside the list and not overlapping, pieces joined end to start.
void ExpectWellFormed(const CPolyArc& r) {
  // An ASSERT here ends only this helper, not the calling test.
  for (const DPoint3d& p : r.m_points) ASSERT_TRUE(Finite(p));
  uint64_t next = 0;
  // Markers must ascend with gaps of at least three, so arcs never share points: {0, 3} passes,
  // but {0, 2} fails because next is already 3.
  for (uint64_t m : r.m_markers) {
    EXPECT_GE(m, next);
    EXPECT_LT(m + 2, r.m_points.size());
    next = m + 3;
  }
}

// Wraps the element text in a one-model design with one displayed level; Load fetches the element
// through association {1, 0}, so every test element carries id 1.
std::string Design(const std::string& elements) {
  return R"({"format": "hsa-design/1", "nextElementId": 100,
      "models": [{"id": 0, "name": "M", "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000},
      "levels": [{"id": 1, "name": "L", "displayed": true}], "elements": [)" +
         elements + "]}]}";
}

class PolyArcTest : public ::testing::Test {
 protected:
  // Resetting before and after each test keeps designs loaded by one test out of the next.
  void SetUp() override { hsa::Session::Get().Reset(); }
  void TearDown() override {
    // The descriptor is freed before the session is reset.
    hsaElmdscr_freeAll(&m_element);
    hsa::Session::Get().Reset();
  }
  // The previous descriptor is freed first, so a pointer returned by an earlier Load is invalid
  // once Load is called again; loops therefore reload for every case. Failures are only EXPECTed,
  // so callers check the result for null.
  const KCElementDescr* Load(const std::string& element) {
    hsaElmdscr_freeAll(&m_element);
    std::string error;
    EXPECT_TRUE(hsa::Session::Get().LoadDesignText(Design(element), "curve.plx", &error)) << error;
    HsaAssociation a{1, 0};
    EXPECT_EQ(hsaAssoc_getElementDescr(&m_element, &a, hsaModelRef_getActive()), HSA_SUCCESS);
    return m_element;
  }

 private:
  KCElementDescr* m_element = nullptr;
};

struct CurveCase {
  const char* name;
  const char* element;  // id 1
  double tolerance;
};

// Ellipses reach the approximation as the host's rational B-splines; the host measures ranges and
// closest points of ellipses, which the step search needs. The tight tolerances force it to refine.
const char* kEllipse = R"({"id": 1, "type": 15, "level": 1, "centre": [1000, 2000, 0], "axis1": 50000, "axis2": 30000,
    "rotation": [1, 0, 0, 0, 1, 0, 0, 0, 1], "start": 0, "sweep": 6.283185307179586})";
const char* kTiltedEllipticArc = R"({"id": 1, "type": 16, "level": 1, "centre": [0, 0, 500], "axis1": 40000,
    "axis2": 10000, "rotation": [0.8, 0, -0.6, 0, 1, 0, 0.6, 0, 0.8], "start": 0.3, "sweep": -2.5})";
const char* kFlatEllipticArc = R"({"id": 1, "type": 16, "level": 1, "centre": [-3000, 0, 0], "axis1": 8000,
    "axis2": 20000, "rotation": [1, 0, 0, 0, 1, 0, 0, 0, 1], "start": -1, "sweep": 4})";

// B-spline curve elements: a full circle as a rational quadratic, a planar S-curve and a twisted cubic.
const char* kRationalCircle = R"({"id": 1, "type": 27, "level": 1, "order": 3,
    "poles": [[20000, 0, 0], [20000, 20000, 0], [0, 20000, 0], [-20000, 20000, 0], [-20000, 0, 0],
              [-20000, -20000, 0], [0, -20000, 0], [20000, -20000, 0], [20000, 0, 0]],
    "weights": [1, 0.7071067811865476, 1, 0.7071067811865476, 1, 0.7071067811865476, 1, 0.7071067811865476, 1],
    "knots": [0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1]})";
const char* kSCurve = R"({"id": 1, "type": 27, "level": 1, "order": 4,
    "poles": [[0, 0, 0], [10000, 20000, 0], [20000, -20000, 0], [30000, 0, 0]]})";
const char* kTwistedCubic = R"({"id": 1, "type": 27, "level": 1, "order": 4,
    "poles": [[0, 0, 0], [8000, 0, 3000], [8000, 9000, -2000], [15000, 9000, 6000], [20000, 2000, 0]]})";

TEST_F(PolyArcTest, CurveAndResultStayWithinTheTolerance) {
  const CurveCase cases[] = {
      {"rational circle", kRationalCircle, 50},
      {"rational circle", kRationalCircle, 0.5},
      {"S-curve", kSCurve, 20},
      {"S-curve", kSCurve, 0.5},
      {"twisted cubic", kTwistedCubic, 5},
      {"ellipse", kEllipse, 1000},
      {"tilted elliptic arc", kTiltedEllipticArc, 200},
      {"tilted elliptic arc", kTiltedEllipticArc, 0.5},
      {"tilted elliptic arc", kTiltedEllipticArc, 0.05},
      {"flat elliptic arc", kFlatEllipticArc, 2},
  };
  // Each case requires status 0, a well-formed result with at least one arc, ends within 1e-6 of
  // the curve's ends, and every curve sample within the tolerance of the densified result. Only
  // the curve-to-result direction is measured.
  for (const CurveCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " tolerance " + std::to_string(c.tolerance));
    const KCElementDescr* e = Load(c.element);
    ASSERT_NE(e, nullptr);
    CPolyArc r;
    ASSERT_EQ(r.approximate(e, c.tolerance, 0.0001), 0);
    ExpectWellFormed(r);
    ASSERT_FALSE(r.m_markers.empty());
    const std::vector<DPoint3d> curve = SampleCurve(e);
    const std::vector<DPoint3d> result = Densify(r);
    ASSERT_FALSE(curve.empty());
    EXPECT_LT(r.m_points.front().Distance(curve.front()), 1e-6);
    EXPECT_LT(r.m_points.back().Distance(curve.back()), 1e-6);
    double worst = 0;
    for (const DPoint3d& q : curve) worst = std::max(worst, DistanceToPolyline(q, result));
    EXPECT_LE(worst, c.tolerance);
  }
}

// Each case fixes the status and whether points were kept despite it; the chain with a line keeps
// its arc's points while returning a non-zero status.
TEST_F(PolyArcTest, CurvesTheApproximationDoesNotTakeAreRefused) {
  struct Case {
    const char* name;
    const char* element;
    int status;
    bool points;
  };
  const Case cases[] = {
      {"line", R"({"id": 1, "type": 3, "vertices": [[0, 0, 0], [5000, 0, 0]]})", 32768, false},
      {"line string", R"({"id": 1, "type": 4, "vertices": [[0, 0, 0], [5000, 0, 0], [5000, 4000, 0]]})", 32768, false},
      {"circle", R"({"id": 1, "type": 15, "centre": [0, 0, 0], "axis1": 5000, "axis2": 5000})", 32768, false},
      {"circular arc", R"({"id": 1, "type": 16, "centre": [0, 0, 0], "axis1": 5000, "axis2": 5000, "start": 0,
             "sweep": 1})",
       32768, false},
      {"text", R"({"id": 1, "type": 17, "text": "T", "origin": [0, 0, 0]})", 13, false},
      // The elliptic arc is approximated, the line refused: the pieces' codes add up.
      {"chain with a line", R"({"id": 1, "type": 12, "components": [
             {"type": 16, "centre": [0, 0, 0], "axis1": 8000, "axis2": 5000, "start": 0, "sweep": 1.5},
             {"type": 3, "vertices": [[0, 5000, 0], [-3000, 5000, 0]]}]})",
       32768, true},
      {"chain of two lines", R"({"id": 1, "type": 12, "components": [
             {"type": 3, "vertices": [[0, 0, 0], [1000, 0, 0]]},
             {"type": 3, "vertices": [[1000, 0, 0], [1000, 1000, 0]]}]})",
       65536, false},
  };
  for (const Case& c : cases) {
    const KCElementDescr* e = Load(c.element);
    ASSERT_NE(e, nullptr) << c.name;
    CPolyArc r;
    EXPECT_EQ(r.approximate(e, 100, 0.0001), c.status) << c.name;
    EXPECT_EQ(r.m_points.empty(), !c.points) << c.name;
    ExpectWellFormed(r);
  }
  CPolyArc none;
  // The cast picks the element overload among the element, list and body overloads of approximate;
  // a null element gives the same status as text.
  EXPECT_EQ(none.approximate(static_cast<const KCElementDescr*>(nullptr), 100, 0.0001), 13);
  EXPECT_TRUE(none.m_points.empty());
}

// Wires of framework bodies reach the element approximation; what the element form refuses, or a
// body without a wire, keeps the host's status.
TEST_F(PolyArcTest, BrepWiresAreApproximatedLikeTheirElements) {
  Transform frame;
  // A rotated, shifted frame makes the wire's arc non-axial, so matching results cannot come from
  // coordinate coincidence.
  frame.InitFromOriginAndVectors(DPoint3d{100, 200, 300}, DVec3d{0.8, 0.6, 0}, DVec3d{-0.6, 0.8, 0}, DVec3d{0, 0, 1});
  vnbreplist* arc = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructFromArcParameters(&arc, &frame, 20000, 8000, 0.2, 2.7), HSA_SUCCESS);
  KCElementDescr* wire = nullptr;
  ASSERT_EQ(hsaVNBrepList_getElmdscrWire(arc, &wire), HSA_SUCCESS);
  const std::vector<DPoint3d> curve = SampleCurve(wire);
  ASSERT_FALSE(curve.empty());

  CPolyArc fromElement, fromList, fromBrep;
  const double tolerance = 2;
  // The element path is the reference: the list and body paths must give the same markers and the
  // same point count.
  ASSERT_EQ(fromElement.approximate(static_cast<const KCElementDescr*>(wire), tolerance, 0.0001), 0);
  ASSERT_EQ(fromList.approximate(static_cast<const vnbreplist*>(arc), tolerance, 0.0001), 0);
  ASSERT_EQ(fromBrep.approximate(static_cast<const vnbrep*>(hsaVNBrepList_getBrep(arc, 0)), tolerance, 0.0001), 0);
  // The wire can be freed here because its samples were taken above.
  hsaElmdscr_freeAll(&wire);
  for (const CPolyArc* r : {&fromList, &fromBrep}) {
    ExpectWellFormed(*r);
    EXPECT_FALSE(r->m_markers.empty());
    EXPECT_EQ(r->m_markers, fromElement.m_markers);
    ASSERT_EQ(r->m_points.size(), fromElement.m_points.size());
    const std::vector<DPoint3d> result = Densify(*r);
    double worst = 0;
    for (const DPoint3d& q : curve) worst = std::max(worst, DistanceToPolyline(q, result));
    EXPECT_LE(worst, tolerance);
  }
  hsaVNBrepList_free(&arc);

  vnbreplist* rectangle = nullptr;
  vnbreplist* slab = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructRectangle(&rectangle, 4000, 3000), HSA_SUCCESS);
  DRange3d box;
  box.low = {0, 0, 0};
  box.high = {1000, 1000, 1000};
  ASSERT_EQ(hsaVNBrepList_constructSlab(&slab, &box), HSA_SUCCESS);
  struct Case {
    const char* name;
    const vnbreplist* list;
  };
  // A sheet whose boundary is a line string, a solid without a wire, and a null list must each
  // give the refusal status through both overloads, with no points.
  const Case cases[] = {{"sheet boundary (line string)", rectangle}, {"solid", slab}, {"none", nullptr}};
  for (const Case& c : cases) {
    CPolyArc list, brep;
    EXPECT_EQ(list.approximate(c.list, 10, 0.0001), 32768) << c.name;
    EXPECT_EQ(
        brep.approximate(c.list ? static_cast<const vnbrep*>(hsaVNBrepList_getBrep(const_cast<vnbreplist*>(c.list), 0))
                                : static_cast<const vnbrep*>(nullptr),
                         10, 0.0001),
        32768)
        << c.name;
    EXPECT_TRUE(list.m_points.empty() && brep.m_points.empty()) << c.name;
  }
  hsaVNBrepList_free(&rectangle);
  hsaVNBrepList_free(&slab);
}

TEST_F(PolyArcTest, StraightInputGivesOneLine) {
  // Uneven poles on a skew line: the tangents run along every chord up to rounding.
  const KCElementDescr* e = Load(R"({"id": 1, "type": 21, "vertices": [[100, 200, 300], [1100, 2200, 3300],
        [1700, 3400, 5100], [7100, 14200, 21300]]})");
  ASSERT_NE(e, nullptr);
  CPolyArc r;
  ASSERT_EQ(r.approximate(e, 10, 0.0001), 0);
  // Straight pieces only, each stroke one, all on the segment and in order.
  EXPECT_TRUE(r.m_markers.empty());
  ASSERT_GE(r.m_points.size(), 2u);
  const DPoint3d start{100, 200, 300}, end{7100, 14200, 21300};
  EXPECT_LT(r.m_points.front().Distance(start), 1e-9);
  EXPECT_LT(r.m_points.back().Distance(end), 1e-9);
  double along = 0;
  for (const DPoint3d& p : r.m_points) {
    // The distances to both ends sum to the segment length only for points on the segment; the
    // next check requires distance from the start never to decrease, so the points run in order.
    EXPECT_NEAR(p.Distance(start) + p.Distance(end), start.Distance(end), 1e-6);
    EXPECT_GE(p.Distance(start), along - 1e-9);
    along = p.Distance(start);
  }
}

TEST_F(PolyArcTest, DegenerateCurvesStayFinite) {
  struct Case {
    const char* name;
    const char* element;
    int status;
  };
  const Case cases[] = {
      // A triple pole: zero derivative where the curve passes it.
      {"cusp", R"({"id": 1, "type": 21, "vertices": [[0, 0, 0], [10000, 0, 0], [10000, 0, 0], [10000, 0, 0],
             [10000, 8000, 0]]})",
       0},
      // Out and back along one line: tangents opposite and along the chord.
      {"fold", R"({"id": 1, "type": 21, "vertices": [[0, 0, 0], [10000, 0, 0], [0, 0, 0]]})", 0},
      {"one point", R"({"id": 1, "type": 21, "vertices": [[500, 500, 0], [500, 500, 0], [500, 500, 0]]})", 13},
      {"flat ellipse", R"({"id": 1, "type": 16, "centre": [0, 0, 0], "axis1": 8000, "axis2": 0, "start": 0,
             "sweep": 3})",
       0},
      // A doubled pole at an interior knot: a corner with a zero derivative.
      {"B-spline curve corner", R"({"id": 1, "type": 27, "order": 3, "poles": [[0, 0, 0], [5000, 0, 0],
             [5000, 0, 0], [5000, 5000, 0]], "knots": [0, 0, 0, 0.5, 1, 1, 1]})",
       0},
      {"rational curve in one point", R"({"id": 1, "type": 27, "order": 3, "poles": [[7, 7, 7], [7, 7, 7],
             [7, 7, 7]], "weights": [1, 0.5, 1]})",
       13},
  };
  // Only the status and finiteness and marker layout are checked; these inputs have no reference
  // curve to measure against.
  for (const Case& c : cases) {
    const KCElementDescr* e = Load(c.element);
    ASSERT_NE(e, nullptr) << c.name;
    CPolyArc r;
    EXPECT_EQ(r.approximate(e, 1, 0.0001), c.status) << c.name;
    // The trace is set after the status check, so that check names its case through its own
    // message instead.
    SCOPED_TRACE(c.name);
    ExpectWellFormed(r);
  }
}

TEST(PolyArcBiArc, ArcsAreTangentToTheEndsAndToEachOther) {
  struct Case {
    const char* name;
    DPoint3d p1, p2;
    DVec3d t1, t2;
  };
  // A circular arc from 1.234 to 2.834 radians about an off-origin centre: rounding in every coordinate.
  const DPoint3d k{123.4, -56.7, 0};
  const double r = 12345.6;
  auto on = [&](double t) { return DPoint3d{k.x + r * std::cos(t), k.y + r * std::sin(t), 0}; };
  const Case cases[] = {
      {"circular arc",
       on(1.234),
       on(2.834),
       {-std::sin(1.234), std::cos(1.234), 0},
       {-std::sin(2.834), std::cos(2.834), 0}},
      {"C, unequal radii", {0, 0, 0}, {10000, 0, 0}, {1, 0.8, 0}, {1, -0.3, 0}},
      {"S", {0, 0, 0}, {10000, 0, 0}, {1, 0.5, 0}, {1, 0.5, 0}},
      {"S, tilted plane", {0, 0, 0}, {6000, 0, 8000}, {0.6, 0.5, 0.8}, {0.6, 0.2, 0.8}},
      {"half turns", {0, 0, 0}, {4000, 0, 0}, {0, 1, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // BiArc writes five points: the two ends in f[0] and f[4], the joint in f[2], and one interior
    // point of each arc in f[1] and f[3], so Circle recovers each arc from a triple.
    DPoint3d f[5];
    ASSERT_TRUE(Corvane::IFC::detail::BiArc(c.p1, c.p2, c.t1, c.t2, 0.0001, f));
    for (const DPoint3d& p : f) ASSERT_TRUE(Finite(p));
    EXPECT_EQ(f[0], c.p1);
    EXPECT_EQ(f[4], c.p2);
    DPoint3d c1, c2;
    DVec3d n1, n2;
    ASSERT_TRUE(Circle(f[0], f[1], f[2], c1, n1));
    ASSERT_TRUE(Circle(f[2], f[3], f[4], c2, n2));
    // Direction of travel at a point of an arc: normal x (point - centre).
    auto along = [](const DVec3d& n, const DPoint3d& c, const DPoint3d& p) {
      DVec3d t = Cross(n, Sub(p, c));
      t.Normalize();
      return t;
    };
    // The input tangents are not unit length, so they are normalized before being compared with
    // unit directions of travel.
    DVec3d t1 = c.t1, t2 = c.t2;
    t1.Normalize();
    t2.Normalize();
    const double tol = 1e-9;
    // Dot products above 1 - 1e-9 require the directions to agree at the start, at the end, and
    // across the joint.
    EXPECT_GT(Dot(along(n1, c1, f[0]), t1), 1 - tol);
    EXPECT_GT(Dot(along(n2, c2, f[4]), t2), 1 - tol);
    EXPECT_GT(Dot(along(n1, c1, f[2]), along(n2, c2, f[2])), 1 - tol);
  }
  // The circular arc is matched by its own circle, joined at the middle.
  DPoint3d f[5];
  ASSERT_TRUE(Corvane::IFC::detail::BiArc(cases[0].p1, cases[0].p2, cases[0].t1, cases[0].t2, 0.0001, f));
  // For input taken from one circle both arcs lie on it, and the joint is at the mid-angle (1.234
  // + 2.834) / 2 = 2.034.
  for (const DPoint3d& p : f) EXPECT_NEAR(p.Distance(k), r, 1e-6);
  EXPECT_LT(f[2].Distance(on(2.034)), 1e-6);  // equal radii up to rounding: no direction between the centres
}

TEST(PolyArcBiArc, DegenerateInputsAskForAStraightPiece) {
  struct Case {
    const char* name;
    DPoint3d p1, p2;
    DVec3d t1, t2;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {"coincident points", {5, 5, 5}, {5, 5, 5}, {1, 0, 0}, {0, 1, 0}},
      {"zero tangent", {0, 0, 0}, {1000, 0, 0}, {0, 0, 0}, {1, 1, 0}},
      {"tangents along the chord", {0, 0, 0}, {1000, 2000, 3000}, {1, 2, 3}, {2, 4, 6}},
      {"tangents against each other", {0, 0, 0}, {1000, 0, 0}, {1, 0, 0}, {-1, 0, 0}},
      {"flatter than the point tolerance", {0, 0, 0}, {1000, 0, 0}, {1, 1e-9, 0}, {1, -1e-9, 0}},
      {"not a number", {0, 0, 0}, {1000, 0, 0}, {nan, 1, 0}, {1, 0, 0}},
  };
  // Each degenerate input must return false; the contents of f are not checked.
  for (const Case& c : cases) {
    DPoint3d f[5];
    EXPECT_FALSE(Corvane::IFC::detail::BiArc(c.p1, c.p2, c.t1, c.t2, 0.0001, f)) << c.name;
  }
}

TEST(PolyArcProfile, TransformPutsTheStartTangentOnZAndTheSurfaceNormalOnX) {
  struct Case {
    const char* name;
    std::vector<DPoint3d> points;
    std::vector<uint64_t> markers;
    DVec3d tangent;  // expected start tangent
  };
  const Case cases[] = {
      // Quarter circle from (1000, 0) counter-clockwise: tangent +y, not the chord.
      {"arc first",
       {{1000, 0, 0}, {707.10678118654755, 707.10678118654755, 0}, {0, 1000, 0}, {0, 1000, 0}, {-500, 1000, 0}},
       {0},
       {0, 1, 0}},
      // Clockwise quarter circle: tangent -y.
      {"clockwise arc first",
       {{1000, 0, 0}, {707.10678118654755, -707.10678118654755, 0}, {0, -1000, 0}},
       {0},
       {0, -1, 0}},
      {"line first", {{0, 0, 0}, {0, 300, 400}, {0, 300, 400}, {100, 500, 400}, {0, 700, 400}}, {2}, {0, 0.6, 0.8}},
  };
  vnplane surface;
  surface.origin = {0, 0, 0};
  surface.normal = {1, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPolyArc r;
    r.m_points = c.points;
    r.m_markers = c.markers;
    vnplane plane = surface;
    // A plane normal close to the expected start tangent would leave no frame, so the plane normal
    // is switched to z in that case.
    if (std::fabs(c.tangent.x) > 0.5) plane.normal = {0, 0, 1};
    Transform t;
    // The expected transform moves the first point to the origin, turns the start tangent onto +z
    // and the surface normal onto +x. For "line first" the first piece is straight, so the tangent
    // is (0,300,400)/500 = (0,0.6,0.8); for the arcs it is the circle's tangent, not the chord.
    ASSERT_EQ(r.getTransformToSurfaceCurveSweptAreaProfilePlane(t, plane), 0);
    const DPoint3d origin = t.Multiply(c.points.front());
    EXPECT_LT(origin.Distance(DPoint3d{0, 0, 0}), 1e-9);
    const DVec3d z = t.MultiplyVector(c.tangent);
    EXPECT_NEAR(z.x, 0, 1e-9);
    EXPECT_NEAR(z.y, 0, 1e-9);
    EXPECT_NEAR(z.z, 1, 1e-9);
    // Only the x and z components of the mapped normal are constrained here.
    const DVec3d x = t.MultiplyVector(plane.normal);
    EXPECT_NEAR(x.x, 1, 1e-9);
    EXPECT_NEAR(x.z, 0, 1e-9);
  }
  Transform t;
  CPolyArc empty;
  // An empty list, two coincident points, and a start tangent (1,0,0) equal to the surface normal
  // each give the refusal status.
  EXPECT_EQ(empty.getTransformToSurfaceCurveSweptAreaProfilePlane(t, surface), 32768);
  CPolyArc coincident;
  coincident.m_points = {{1, 2, 3}, {1, 2, 3}};
  EXPECT_EQ(coincident.getTransformToSurfaceCurveSweptAreaProfilePlane(t, surface), 32768);
  CPolyArc alongNormal;  // tangent along the surface normal: no frame
  alongNormal.m_points = {{0, 0, 0}, {10, 0, 0}};
  EXPECT_EQ(alongNormal.getTransformToSurfaceCurveSweptAreaProfilePlane(t, surface), 32768);
}

TEST(PolyArcPlane, PlaneOfThePoints) {
  // An arc and a line in the plane through (0, 0, 500) with normal (0.6, 0, 0.8).
  CPolyArc tilted;
  // Every point satisfies 0.6x + 0.8z = 400; for example (-800,3000,1100) gives -480 + 880 = 400.
  tilted.m_points = {{0, 0, 500}, {-800, 3000, 1100}, {-1600, 6000, 1700}, {-1600, 6000, 1700}, {800, 6000, -100}};
  tilted.m_markers = {0};
  vnplane plane;
  ASSERT_EQ(tilted.getCurvePlane(plane), 0);
  DVec3d n = plane.normal;
  // The normal's sign and length are not fixed, so it is normalized here and compared by absolute
  // value; the origin need only lie in the plane.
  ASSERT_GT(n.Normalize(), 0);
  EXPECT_NEAR(std::fabs(n.x), 0.6, 1e-9);
  EXPECT_NEAR(n.y, 0, 1e-9);
  EXPECT_NEAR(std::fabs(n.z), 0.8, 1e-9);
  EXPECT_NEAR(Dot(Sub(plane.origin, DPoint3d{0, 0, 500}), n), 0, 1e-6);

  struct Case {
    const char* name;
    std::vector<DPoint3d> points;
  };
  // Fewer than three points, or points that are all collinear, give the refusal status.
  const Case refused[] = {
      {"no points", {}},
      {"two points", {{0, 0, 0}, {10, 0, 0}}},
      {"straight", {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {30, 0, 0}}},
  };
  for (const Case& c : refused) {
    CPolyArc r;
    r.m_points = c.points;
    EXPECT_EQ(r.getCurvePlane(plane), 32768) << c.name;
  }
}

TEST(PolyArcValue, CopiesCopyAndMoveAssignmentSwaps) {
  CPolyArc a;
  a.m_points = {{1, 2, 3}, {4, 5, 6}, {7, 8, 0}};
  a.m_markers = {0};
  CPolyArc b(a);
  EXPECT_EQ(b.m_points, a.m_points);
  EXPECT_EQ(b.m_markers, a.m_markers);
  CPolyArc c;
  c.m_points = {{9, 9, 9}};
  // Move assignment must leave b holding c's old points, as checked below, while c takes b's.
  c = std::move(b);
  EXPECT_EQ(c.m_points, a.m_points);
  const std::vector<DPoint3d> swapped{DPoint3d{9, 9, 9}};
  EXPECT_EQ(b.m_points, swapped);  // the source holds the target's old points
  // Move construction must carry the markers over unchanged.
  CPolyArc d(std::move(c));
  EXPECT_EQ(d.m_markers, a.m_markers);
}

}  // namespace
