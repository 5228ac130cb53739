// Host curves into IFC4 curves: arcs and ellipses of elements, full circles of
// B-reps, cells with unsupported parts, point runs joined into chains and
// written as indexed poly-curves or composite curves with transition codes.
#include <cmath>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/core/bspline.h>
#include <hsa/core/cvx.h>
#include <ifc4/IfcAxis2Placement2D.h>
#include <ifc4/IfcAxis2Placement3D.h>
#include <ifc4/IfcBSplineCurveWithKnots.h>
#include <ifc4/IfcCartesianPoint.h>
#include <ifc4/IfcCartesianPointList2D.h>
#include <ifc4/IfcCartesianPointList3D.h>
#include <ifc4/IfcCircle.h>
#include <ifc4/IfcCompositeCurve.h>
#include <ifc4/IfcCompositeCurveSegment.h>
#include <ifc4/IfcDirection.h>
#include <ifc4/IfcEllipse.h>
#include <ifc4/IfcGeometricCurveSet.h>
#include <ifc4/IfcIndexedPolyCurve.h>
#include <ifc4/IfcSegmentIndexSelect.h>
#include <ifc4/IfcTrimmedCurve.h>
#include <ifc4/IfcTrimmingSelect.h>
#include <velmora/geometry/CurveComposer.h>

#include "GeometryFixture.h"
#include "ifccheck_gtest.h"

namespace {

using gtest_geo::Breps;
using gtest_geo::ReadElement;

constexpr double kPi = 3.141592653589793;

// Positions of the design's elements.
enum : uint32_t {
  kFullCircle = 1,  // radius 100 from 0.5 over a full turn
  kNegativeSweep,   // radius 100 from 0 over -pi/2
  kAlmostCircular,  // axes 100 and 100 + 1e-6
  kEllipseUp,       // axes 200, 100; identity
  kEllipseReflectedUp,
  kEllipseDown,
  kEllipseReflectedDown,
  kCellWithUnsupported,  // a line and an element of no curve kind
  kLine,                 // (0, 0, 0) to (100, 0, 0)
  kSplineAfterLine,      // starts at (100, 0, 0) along x
  kOnePointString,
};

// Every digit of the value.
std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

std::string Arc(uint32_t pos, double a1, double a2, const char* rotation, double start, double sweep) {
  std::string s("{\"id\": ");
  s.append(std::to_string(pos)).append(", \"pos\": ").append(std::to_string(pos));
  s.append(", \"type\": 16, \"centre\": [1000, 2000, 0], \"axis1\": ").append(Num(a1));
  s.append(", \"axis2\": ").append(Num(a2)).append(", \"rotation\": ").append(rotation);
  s.append(", \"start\": ").append(Num(start)).append(", \"sweep\": ").append(Num(sweep));
  return s.append("}");
}

constexpr const char* kIdentity = "[1, 0, 0, 0, 1, 0, 0, 0, 1]";

class Curves : public gtest_geo::GeometryTest {
 protected:
  gtest_geo::DesignParts Parts() const override {
    gtest_geo::DesignParts parts;
    std::string e("[");
    e.append(Arc(kFullCircle, 100, 100, kIdentity, 0.5, 2 * kPi)).append(", ");
    e.append(Arc(kNegativeSweep, 100, 100, kIdentity, 0, -kPi / 2)).append(", ");
    e.append(Arc(kAlmostCircular, 100, 100.000001, kIdentity, 0, 1)).append(", ");
    e.append(Arc(kEllipseUp, 200, 100, kIdentity, 0.2, 1)).append(", ");
    e.append(Arc(kEllipseReflectedUp, 200, 100, "[-1, 0, 0, 0, 1, 0, 0, 0, 1]", 0.2, 1)).append(", ");
    e.append(Arc(kEllipseDown, 200, 100, "[1, 0, 0, 0, -1, 0, 0, 0, -1]", 0.2, 1)).append(", ");
    e.append(Arc(kEllipseReflectedDown, 200, 100, "[1, 0, 0, 0, 1, 0, 0, 0, -1]", 0.2, 1)).append(", ");
    e.append(R"({"id": 8, "pos": 8, "type": 2, "name": "C", "origin": [0, 0, 0], "matrix": [1, 0, 0, 0, 1, 0, 0, 0, 1],
          "components": [{"id": 80, "type": 3, "vertices": [[0, 0, 0], [10, 0, 0]]}, {"id": 81, "type": 37}]},
        {"id": 9, "pos": 9, "type": 3, "vertices": [[0, 0, 0], [100, 0, 0]]},
        {"id": 10, "pos": 10, "type": 27, "order": 3, "closed": false, "poles": [[100, 0, 0], [200, 0, 0], [200, 100, 0]]},
        {"id": 11, "pos": 11, "type": 4, "vertices": [[5, 5, 0]]}])");
    parts.elements = e;
    return parts;
  }

  // The curves of the element at that position, in a composer of the dimension.
  std::vector<ifc4::IfcCurve*> CurvesOf(uint32_t position, int dimension, bool* taken = nullptr) {
    gtest_geo::Element e = ReadElement(position);
    CCurveComposer composer(dimension);
    const bool added = composer.AddElements(e);
    if (taken) *taken = added;
    std::vector<ifc4::IfcCurve*> out;
    composer.GetCurves(out);
    return out;
  }
};

// Coordinates of a point list (2D or 3D) of an indexed poly-curve.
std::vector<std::vector<double>> Coordinates(const ifc4::IfcIndexedPolyCurve* curve) {
  std::vector<std::vector<double>> out;
  auto read = [&](auto list) {
    for (size_t i = 0; i < list.size(); ++i) {
      std::vector<double> c;
      for (size_t k = 0; k < list[i].size(); ++k) c.push_back(list[i][k]);
      out.push_back(c);
    }
  };
  if (const auto* p2 = curve->Points<ifc4::IfcCartesianPointList2D>()) read(p2->CoordList());
  if (const auto* p3 = curve->Points<ifc4::IfcCartesianPointList3D>()) read(p3->CoordList());
  return out;
}

// The segments as text: "L(1,2,3)" and "A(1,2,3)".
std::string SegmentsText(const ifc4::IfcIndexedPolyCurve* curve) {
  std::string out;
  const auto segments = curve->Segments();
  for (size_t i = 0; i < segments.size(); ++i) {
    const ifc4::IfcSegmentIndexSelect s = segments[i];
    const bool arc = s.is__IfcArcIndex();
    const auto list = arc ? s._IfcArcIndex() : s._IfcLineIndex();
    out += arc ? "A(" : "L(";
    for (size_t k = 0; k < list.size(); ++k) out.append(k ? "," : "").append(std::to_string(list[k]));
    out += ")";
  }
  return out;
}

TEST_F(Curves, AFullCircleArcIsTwoThreePointArcsAtItsOwnAngles) {
  const auto curves = CurvesOf(kFullCircle, 2);
  ASSERT_EQ(curves.size(), 1u);
  auto* poly = rose_cast<ifc4::IfcIndexedPolyCurve>(curves[0]);
  ASSERT_NE(poly, nullptr);
  const auto c = Coordinates(poly);
  ASSERT_EQ(c.size(), 4u);
  const double scale = c[0][0] / (1000 + 100 * std::cos(0.5));
  for (size_t i = 0; i < 4; ++i) {
    const double a = 0.5 + kPi / 2 * static_cast<double>(i);
    EXPECT_NEAR(c[i][0], (1000 + 100 * std::cos(a)) * scale, 1e-6) << i;
    EXPECT_NEAR(c[i][1], (2000 + 100 * std::sin(a)) * scale, 1e-6) << i;
  }
  EXPECT_EQ(SegmentsText(poly), "A(1,2,3)A(3,4,1)");
  EXPECT_EQ(poly->SelfIntersect(), ROSE_FALSE);
}

TEST_F(Curves, ArcsRunFromTheirSmallerAngleAndNearCirclesStayCircular) {
  const struct {
    uint32_t position;
    double from, to;
  } cases[] = {{kNegativeSweep, -kPi / 2, 0}, {kAlmostCircular, 0, 1}};
  for (const auto& c : cases) {
    const auto curves = CurvesOf(c.position, 3);
    ASSERT_EQ(curves.size(), 1u) << c.position;
    auto* poly = rose_cast<ifc4::IfcIndexedPolyCurve>(curves[0]);
    ASSERT_NE(poly, nullptr) << c.position;  // never a trimmed ellipse
    const auto p = Coordinates(poly);
    ASSERT_EQ(p.size(), 3u);
    const double scale = p[2][1] / (2000 + 100 * std::sin(c.to));
    EXPECT_NEAR(p[0][0], (1000 + 100 * std::cos(c.from)) * scale, 1e-6) << c.position;
    EXPECT_NEAR(p[0][1], (2000 + 100 * std::sin(c.from)) * scale, 1e-6) << c.position;
    EXPECT_EQ(SegmentsText(poly), "A(1,2,3)") << c.position;
  }
  EXPECT_EQ(gtest_geo::CountOf(Design(), ifc4::IfcTrimmedCurve::Domain()), 0u);
}

// The point of a 2D or 3D trimmed ellipse at a parameter in degrees, in host
// units (the scale taken from the first semi-axis of 200).
DPoint3d EllipsePoint(const ifc4::IfcEllipse* e, double degrees) {
  const double scale = e->SemiAxis1() / 200;
  const ifc4::IfcAxis2Placement position = e->Position();
  DPoint3d o{}, x{1, 0, 0}, y{0, 1, 0};
  auto read = [](auto point) {
    DPoint3d p{};
    const auto c = point->Coordinates();
    p.x = c[0];
    p.y = c[1];
    if (c.size() > 2) p.z = c[2];
    return p;
  };
  auto dir = [](auto d) {
    const auto r = d->DirectionRatios();
    return DPoint3d{r[0], r[1], r.size() > 2 ? r[2] : 0.0};
  };
  if (const auto* p2 = position._IfcAxis2Placement2D()) {
    o = read(p2->Location());
    if (p2->RefDirection()) x = dir(p2->RefDirection());
    y = {-x.y, x.x, 0};
  } else if (const auto* p3 = position._IfcAxis2Placement3D()) {
    // The second axis is Axis x RefDirection.
    o = read(p3->Location());
    const DPoint3d z = p3->Axis() ? dir(p3->Axis()) : DPoint3d{0, 0, 1};
    if (p3->RefDirection()) x = dir(p3->RefDirection());
    y = {z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x};
  }
  const double t = degrees * kPi / 180, c = e->SemiAxis1() * std::cos(t), s = e->SemiAxis2() * std::sin(t);
  return {(o.x + c * x.x + s * y.x) / scale, (o.y + c * x.y + s * y.y) / scale, (o.z + c * x.z + s * y.z) / scale};
}

// An elliptic arc of the fixture, the frame it is drawn in and the sense expected.
struct EllipticArcCase {
  uint32_t position;
  const char* what;
  double rotation[9];
  uint8_t sense;
};

// Where the host's arc (radii 200 and 100 about (1000, 2000)) is at angle a, turned by the frame m.
DPoint3d HostArcPoint(const double* m, double a) {
  const double lx = 200 * std::cos(a), ly = 100 * std::sin(a);
  return {1000 + m[0] * lx + m[1] * ly, 2000 + m[3] * lx + m[4] * ly, m[6] * lx + m[7] * ly};
}

TEST_F(Curves, EllipticArcsAgreeWithTheirFrameOrRunBackwards) {
  const EllipticArcCase cases[] = {
      {kEllipseUp, "upward normal", {1, 0, 0, 0, 1, 0, 0, 0, 1}, ROSE_TRUE},
      {kEllipseReflectedUp, "reflected, upward normal", {-1, 0, 0, 0, 1, 0, 0, 0, 1}, ROSE_FALSE},
      {kEllipseDown, "downward normal", {1, 0, 0, 0, -1, 0, 0, 0, -1}, ROSE_FALSE},
      {kEllipseReflectedDown, "reflected, downward normal", {1, 0, 0, 0, 1, 0, 0, 0, -1}, ROSE_TRUE},
  };
  for (const auto& c : cases) {
    const auto curves = CurvesOf(c.position, 2);
    ASSERT_EQ(curves.size(), 1u) << c.what;
    auto* trimmed = rose_cast<ifc4::IfcTrimmedCurve>(curves[0]);
    ASSERT_NE(trimmed, nullptr) << c.what;
    EXPECT_EQ(trimmed->SenseAgreement(), c.sense) << c.what;
    EXPECT_EQ(trimmed->MasterRepresentation(), ifc4::IfcTrimmingPreference_PARAMETER);
    auto* ellipse = trimmed->BasisCurve<ifc4::IfcEllipse>();
    ASSERT_NE(ellipse, nullptr);
    // The written curve starts and ends where the host's arc does (from 0.2 to 1.2).
    const double trims[2] = {trimmed->Trim1()[0]._IfcParameterValue(), trimmed->Trim2()[0]._IfcParameterValue()};
    for (int k = 0; k < 2; ++k) {
      const DPoint3d expected = HostArcPoint(c.rotation, k ? 1.2 : 0.2);
      const DPoint3d got = EllipsePoint(ellipse, trims[k]);
      EXPECT_NEAR(got.x, expected.x, 1e-6) << c.what << " end " << k;
      EXPECT_NEAR(got.y, expected.y, 1e-6) << c.what << " end " << k;
    }
  }
}

// In 3D the written ellipse keeps the frame's own axes (Axis z, RefDirection
// x, so its second axis is the frame's y, also under a downward normal): the
// host angle is the ellipse's parameter, and only a reflection turns the arc
// round. Reversing an unreflected arc under a downward normal would trim the
// other part of the ellipse, which the middle of the arc shows.
TEST_F(Curves, EllipticArcsIn3DRunAsTheHostsArcDoes) {
  const EllipticArcCase cases[] = {
      {kEllipseUp, "upward normal", {1, 0, 0, 0, 1, 0, 0, 0, 1}, ROSE_TRUE},
      {kEllipseReflectedUp, "reflected, upward normal", {-1, 0, 0, 0, 1, 0, 0, 0, 1}, ROSE_FALSE},
      {kEllipseDown, "downward normal", {1, 0, 0, 0, -1, 0, 0, 0, -1}, ROSE_TRUE},
      {kEllipseReflectedDown, "reflected, downward normal", {1, 0, 0, 0, 1, 0, 0, 0, -1}, ROSE_FALSE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto curves = CurvesOf(c.position, 3);
    ASSERT_EQ(curves.size(), 1u);
    auto* trimmed = rose_cast<ifc4::IfcTrimmedCurve>(curves[0]);
    ASSERT_NE(trimmed, nullptr);
    EXPECT_EQ(trimmed->SenseAgreement(), c.sense);
    auto* ellipse = trimmed->BasisCurve<ifc4::IfcEllipse>();
    ASSERT_NE(ellipse, nullptr);
    ASSERT_NE(ellipse->Position()._IfcAxis2Placement3D(), nullptr);
    const double t1 = trimmed->Trim1()[0]._IfcParameterValue(), t2 = trimmed->Trim2()[0]._IfcParameterValue();
    // From Trim1 to Trim2 in the sense's direction, over less than a turn.
    const double run = std::fmod(std::fmod(c.sense == ROSE_TRUE ? t2 - t1 : t1 - t2, 360) + 360, 360);
    const double middle = c.sense == ROSE_TRUE ? t1 + run / 2 : t1 - run / 2;
    // The host's arc from 0.2 over 1: its start, middle and end.
    const double angles[3] = {0.2, 0.7, 1.2}, params[3] = {t1, middle, t2};
    for (int k = 0; k < 3; ++k) {
      const DPoint3d expected = HostArcPoint(c.rotation, angles[k]);
      const DPoint3d got = EllipsePoint(ellipse, params[k]);
      EXPECT_LT(got.Distance(expected), 1e-6) << "point " << k;
    }
  }
}

TEST_F(Curves, WithoutEllipsesAnEllipticArcIsNotTaken) {
  Begin("EXCLUDE_DOMAIN IfcEllipse;");
  bool taken = true;
  EXPECT_TRUE(CurvesOf(kEllipseUp, 3, &taken).empty());
  EXPECT_FALSE(taken);
}

TEST_F(Curves, PiecesThatAreNotCurvesAreRefusedAndTheRestKept) {
  bool taken = true;
  const auto curves = CurvesOf(kCellWithUnsupported, 3, &taken);
  EXPECT_FALSE(taken);
  ASSERT_EQ(curves.size(), 1u);  // the line
  EXPECT_EQ(Coordinates(rose_cast<ifc4::IfcIndexedPolyCurve>(curves[0])).size(), 2u);

  EXPECT_TRUE(CurvesOf(kOnePointString, 3, &taken).empty());
  EXPECT_FALSE(taken);
  CCurveComposer composer(3);
  const DPoint3d one{1, 2, 3};
  EXPECT_FALSE(composer.AddPoints(&one, 1, nullptr, 0));
  EXPECT_FALSE(composer.AddElements(nullptr));
}

TEST_F(Curves, AFullCircleBrepIsACircleOrTwoArcs) {
  const struct {
    const char* filter;
    bool circle;
  } cases[] = {{"", true}, {"EXCLUDE_DOMAIN IfcAxis2Placement2D;", false}};
  for (const auto& c : cases) {
    Begin(c.filter);
    Breps circle;
    Transform frame = Transform::Identity();
    ASSERT_EQ(hsaVNBrepList_constructFromArcParameters(circle.Out(), &frame, 50, 50, 0, 2 * kPi), HSA_SUCCESS);
    CCurveComposer composer(3);
    ASSERT_TRUE(composer.AddBrepList(circle)) << c.filter;
    std::vector<ifc4::IfcCurve*> curves;
    ASSERT_TRUE(composer.GetCurves(curves));
    ASSERT_EQ(curves.size(), 1u) << c.filter;
    if (c.circle) {
      EXPECT_NE(rose_cast<ifc4::IfcCircle>(curves[0]), nullptr) << c.filter;
    } else {
      auto* poly = rose_cast<ifc4::IfcIndexedPolyCurve>(curves[0]);
      ASSERT_NE(poly, nullptr) << c.filter;
      EXPECT_EQ(SegmentsText(poly), "A(1,2,3)A(3,4,1)");
    }
  }
}

// The host keeps an open arc wire as its stroke (hundreds of chords within the arc's own point
// tolerance) beside the arc: the arc is written, not the stroke.
TEST_F(Curves, AnArcWireIsItsArcNotItsStroke) {
  const struct {
    const char* what;
    const char* filter;
    uint32_t position;  // of the element; 0: an arc of radius 500 from its parameters
    bool trimmed;       // an IfcTrimmedCurve, else an IfcIndexedPolyCurve of arcs only
    size_t points;      // of the poly-curve, at most
  } cases[] = {
      {"an arc from its parameters", "", 0, false, 3},
      {"an arc element", "", kNegativeSweep, false, 3},
      {"an elliptic arc element", "", kEllipseUp, true, 0},
      {"an elliptic arc without ellipses and B-spline curves (lines and arcs)",
       "EXCLUDE_DOMAIN IfcEllipse IfcBSplineCurve;", kEllipseUp, false, 40},
  };
  for (const auto& c : cases) {
    Begin(c.filter);
    Breps wire;
    if (c.position == 0) {
      Transform frame = Transform::Identity();
      ASSERT_EQ(hsaVNBrepList_constructFromArcParameters(wire.Out(), &frame, 500, 500, 0, 1), HSA_SUCCESS);
    } else {
      gtest_geo::Element e = ReadElement(c.position);
      ASSERT_EQ(hsaVNBrepList_constructFromElmdscr(wire.Out(), e), HSA_SUCCESS) << c.what;
    }
    CCurveComposer composer(3);
    ASSERT_TRUE(composer.AddBrepList(wire)) << c.what;
    std::vector<ifc4::IfcCurve*> curves;
    ASSERT_TRUE(composer.GetCurves(curves)) << c.what;
    ASSERT_EQ(curves.size(), 1u) << c.what;
    EXPECT_EQ(rose_cast<ifc4::IfcTrimmedCurve>(curves[0]) != nullptr, c.trimmed) << c.what;
    if (c.trimmed) continue;
    auto* poly = rose_cast<ifc4::IfcIndexedPolyCurve>(curves[0]);
    ASSERT_NE(poly, nullptr) << c.what;
    const std::string segments = SegmentsText(poly);
    EXPECT_EQ(segments.rfind("A(1,2,3)", 0), 0u) << c.what << ": " << segments;
    EXPECT_EQ(segments.find('L'), std::string::npos) << c.what << ": " << segments;
    EXPECT_LE(Coordinates(poly).size(), c.points) << c.what;
  }
  hsa::testing::ExpectValidIfcFile(Save("arc-wires.ifc"), "IFC4");
}

TEST_F(Curves, PointRunsBecomeIndexedPolyCurves) {
  const struct {
    const char* what;
    std::vector<DPoint3d> points;
    size_t coordinates;
    const char* segments;  // "" when none are written
    uint8_t selfIntersect;
  } cases[] = {
      {"a closed rectangle", {{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {0, 5, 0}, {0, 0, 0}}, 4, "L(1,2,3,4,1)", ROSE_FALSE},
      {"an open line string", {{0, 0, 0}, {10, 0, 0}, {10, 5, 0}}, 3, "", ROSE_FALSE},
      {"a run through one point twice",
       {{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {0, 0, 0}, {-5, 0, 0}},
       4,
       "L(1,2,3,1,4)",
       ROSE_TRUE},
      {"points closer than the tolerance", {{0, 0, 0}, {10, 0, 0}, {10, 1e-5, 0}, {20, 0, 0}}, 3, "", ROSE_FALSE},
  };
  for (const auto& c : cases) {
    CCurveComposer composer(2);
    ASSERT_TRUE(composer.AddPoints(c.points.data(), c.points.size(), nullptr, 0)) << c.what;
    std::vector<ifc4::IfcCurve*> curves;
    ASSERT_TRUE(composer.GetCurves(curves)) << c.what;
    ASSERT_EQ(curves.size(), 1u) << c.what;
    auto* poly = rose_cast<ifc4::IfcIndexedPolyCurve>(curves[0]);
    ASSERT_NE(poly, nullptr) << c.what;
    EXPECT_EQ(Coordinates(poly).size(), c.coordinates) << c.what;
    EXPECT_EQ(Coordinates(poly)[0].size(), 2u) << c.what;
    EXPECT_EQ(SegmentsText(poly), c.segments) << c.what;
    EXPECT_EQ(poly->isset_Segments(), *c.segments != 0) << c.what;
    EXPECT_EQ(poly->SelfIntersect(), c.selfIntersect) << c.what;
  }
}

TEST_F(Curves, PiecesJoinTheLastChainOnly) {
  CCurveComposer composer(3);
  const DPoint3d a[] = {{0, 0, 0}, {10, 0, 0}};
  const DPoint3d b[] = {{20, 0, 0}, {10, 0, 0}};    // ends on a's end: appended reversed
  const DPoint3d c[] = {{50, 50, 0}, {60, 50, 0}};  // apart: a new chain
  const DPoint3d e[] = {{40, 50, 0}, {50, 50, 0}};  // ends on c's start: put in front
  const DPoint3d d[] = {{-10, 0, 0}, {0, 0, 0}};    // meets only the first chain: a new one
  for (const auto* run : {a, b, c, e, d}) ASSERT_TRUE(composer.AddPoints(run, 2, nullptr, 0));
  std::vector<ifc4::IfcCurve*> curves;
  ASSERT_TRUE(composer.GetCurves(curves));
  ASSERT_EQ(curves.size(), 3u);
  const std::vector<std::vector<double>> expected[] = {
      {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}, {{40, 50, 0}, {50, 50, 0}, {60, 50, 0}}, {{-10, 0, 0}, {0, 0, 0}}};
  for (size_t i = 0; i < 3; ++i) {
    auto* poly = rose_cast<ifc4::IfcIndexedPolyCurve>(curves[i]);
    ASSERT_NE(poly, nullptr) << i;
    EXPECT_EQ(Coordinates(poly), expected[i]) << i;
  }
}

// The composer's only curve, a composite of two segments; null otherwise.
ifc4::IfcCompositeCurve* TwoPieceComposite(CCurveComposer& composer) {
  std::vector<ifc4::IfcCurve*> curves;
  composer.GetCurves(curves);
  auto* composite = curves.size() == 1 ? rose_cast<ifc4::IfcCompositeCurve>(curves[0]) : nullptr;
  return composite && composite->Segments().size() == 2 ? composite : nullptr;
}

TEST_F(Curves, ChainsOfSeveralPiecesAreCompositeCurves) {
  // A line, then the elliptic arc from its end: CONTINUOUS (the ellipse has no tangents), the last DISCONTINUOUS.
  {
    gtest_geo::Element ellipse = ReadElement(kEllipseUp);
    CCurveComposer composer(3);
    const DPoint3d line[] = {{0, 0, 0}, {1000 + 200 * std::cos(0.2), 2000 + 100 * std::sin(0.2), 0}};
    ASSERT_TRUE(composer.AddPoints(line, 2, nullptr, 0));
    ASSERT_TRUE(composer.AddElements(ellipse));
    auto* composite = TwoPieceComposite(composer);
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(composite->Segments()[0]->Transition(), ifc4::IfcTransitionCode_CONTINUOUS);
    EXPECT_EQ(composite->Segments()[1]->Transition(), ifc4::IfcTransitionCode_DISCONTINUOUS);
    EXPECT_NE(composite->Segments()[1]->ParentCurve<ifc4::IfcTrimmedCurve>(), nullptr);
    EXPECT_EQ(composite->Segments()[1]->SameSense(), ROSE_TRUE);
    EXPECT_EQ(composite->SelfIntersect(), ROSE_UNKNOWN);
  }
  // A line, then a B-spline curve leaving its end along it: CONTSAMEGRADIENT.
  {
    gtest_geo::Element line = ReadElement(kLine);
    gtest_geo::Element spline = ReadElement(kSplineAfterLine);
    CCurveComposer composer(3);
    ASSERT_TRUE(composer.AddElements(line));
    ASSERT_TRUE(composer.AddElements(spline));
    auto* composite = TwoPieceComposite(composer);
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(composite->Segments()[0]->Transition(), ifc4::IfcTransitionCode_CONTSAMEGRADIENT);
    EXPECT_NE(composite->Segments()[1]->ParentCurve<ifc4::IfcBSplineCurveWithKnots>(), nullptr);
  }
}

TEST_F(Curves, AFullCircleIsAChainOfItsOwn) {
  Breps circle;
  Transform frame = Transform::Identity();
  ASSERT_EQ(hsaVNBrepList_constructFromArcParameters(circle.Out(), &frame, 50, 50, 0, 2 * kPi), HSA_SUCCESS);
  CCurveComposer composer(3);
  const DPoint3d line[] = {{50, 0, 0}, {100, 0, 0}};  // starts on the circle
  ASSERT_TRUE(composer.AddBrepList(circle));
  ASSERT_TRUE(composer.AddPoints(line, 2, nullptr, 0));
  std::vector<ifc4::IfcCurve*> curves;
  ASSERT_TRUE(composer.GetCurves(curves));
  ASSERT_EQ(curves.size(), 2u);
  EXPECT_NE(rose_cast<ifc4::IfcCircle>(curves[0]), nullptr);
  EXPECT_NE(rose_cast<ifc4::IfcIndexedPolyCurve>(curves[1]), nullptr);
}

TEST_F(Curves, CurveSetsOfElementsAndTheFileWritten) {
  gtest_geo::Element arc = ReadElement(kFullCircle);
  EXPECT_EQ(CurveSet_FromElements(nullptr, nullptr, 2), nullptr);
  ifc4::IfcGeometricCurveSet* set = CurveSet_FromElements(nullptr, arc, 2);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->Elements().size(), 1u);
  gtest_geo::Element line = ReadElement(kLine);
  EXPECT_EQ(CurveSet_FromElements(set, line, 2), set);
  EXPECT_EQ(set->Elements().size(), 2u);
  for (uint32_t p : {kEllipseDown, kSplineAfterLine, kNegativeSweep}) CurvesOf(p, 3);
  hsa::testing::ExpectValidIfcFile(Save("curves.ifc"), "IFC4");
}

}  // namespace
