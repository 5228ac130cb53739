// B-spline curves and surfaces with knots, and advanced B-reps of framework
// bodies and of B-spline surface elements: knots collapsed, rational forms,
// closed curves and surfaces, shared edge curves, boundaries and the loop of
// the parameter range.
#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/core/bspline.h>
#include <ifc4/IfcAdvancedBrep.h>
#include <ifc4/IfcAdvancedFace.h>
#include <ifc4/IfcBSplineCurveWithKnots.h>
#include <ifc4/IfcBSplineSurfaceWithKnots.h>
#include <ifc4/IfcCartesianPoint.h>
#include <ifc4/IfcClosedShell.h>
#include <ifc4/IfcEdgeCurve.h>
#include <ifc4/IfcEdgeLoop.h>
#include <ifc4/IfcFaceOuterBound.h>
#include <ifc4/IfcOpenShell.h>
#include <ifc4/IfcOrientedEdge.h>
#include <ifc4/IfcLine.h>
#include <ifc4/IfcConic.h>
#include <ifc4/IfcPolygonalFaceSet.h>
#include <ifc4/IfcPolyline.h>
#include <ifc4/IfcRationalBSplineCurveWithKnots.h>
#include <ifc4/IfcShell.h>
#include <ifc4/IfcShellBasedSurfaceModel.h>
#include <ifc4/IfcStyledItem.h>
#include <ifc4/IfcVertexPoint.h>
#include <velmora/geometry/AdvancedBrep.h>
#include <velmora/geometry/Bspline.h>
#include <velmora/geometry/Representations.h>

#include "GeometryFixture.h"
#include "ifccheck_gtest.h"

namespace {

using gtest_geo::Breps;
using gtest_geo::CountOf;
using gtest_geo::ReadElement;

// Positions of the elements that Parts() writes; each value equals the element's "pos", counting
// up from 1, so kTube is 8.
enum : uint32_t {
  kKnots = 1,      // order 3, knots 0, 0, 0, 0.5, 1, 1, 1
  kQuarterCircle,  // an arc of a quarter turn, radius 100 about (0, 0, 0)
  kClosedCurve,    // the last pole on the first
  kTrimmedSheet,   // a flat 3 x 3 patch with an outer and two inner boundaries
  kRangeSheet,     // a curved patch bounded by its parameter range
  kCone,           // closed in u only
  kTorus,          // closed in both directions
  kTube,           // a revolved rectangle: an exact solid
};

// Fixture whose design holds the eight elements below; CurveOf and SurfaceItem read one of them by
// position and convert it, and the tests then count what Design() holds or write it with Save.
class AdvancedBreps : public gtest_geo::GeometryTest {
 protected:
  gtest_geo::DesignParts Parts() const override {
    gtest_geo::DesignParts parts;
    // Element 3 lists no knots and repeats its first pole at the end while marked not closed, so
    // its closure must come from the poles; 4 is a flat 200 × 200 patch whose second boundary
    // reaches u = 0.05, below the triangle's 0.6 and the small square's 0.2; 7 is a 4 × 4 pole
    // grid closed both ways; 8 turns a rectangle from x = 100 to 200 a full turn about z.
    parts.elements = R"([
      {"id": 1, "pos": 1, "type": 27, "order": 3, "closed": false,
       "poles": [[0, 0, 0], [100, 0, 0], [100, 100, 0], [200, 100, 0]], "knots": [0, 0, 0, 0.5, 1, 1, 1]},
      {"id": 2, "pos": 2, "type": 16, "centre": [0, 0, 0], "axis1": 100, "axis2": 100,
       "rotation": [1, 0, 0, 0, 1, 0, 0, 0, 1], "start": 0, "sweep": 1.5707963267948966},
      {"id": 3, "pos": 3, "type": 27, "order": 3, "closed": false,
       "poles": [[0, 0, 0], [100, 0, 0], [100, 100, 0], [0, 100, 0], [0, 0, 0]]},
      {"id": 4, "pos": 4, "type": 24, "uOrder": 2, "vOrder": 2, "uClosed": false, "vClosed": false,
       "uPoles": 3, "vPoles": 3, "poles": [[0, 0, 0], [100, 0, 0], [200, 0, 0], [0, 100, 0], [100, 100, 0],
       [200, 100, 0], [0, 200, 0], [100, 200, 0], [200, 200, 0]],
       "boundaries": [[[0.6, 0.6], [0.7, 0.6], [0.7, 0.7]], [[0.05, 0.05], [0.95, 0.05], [0.95, 0.95], [0.05, 0.95]],
                      [[0.2, 0.2], [0.3, 0.2], [0.3, 0.3], [0.2, 0.3]]]},
      {"id": 5, "pos": 5, "type": 24, "uOrder": 3, "vOrder": 2, "uClosed": false, "vClosed": false,
       "uPoles": 3, "vPoles": 2, "poles": [[0, 0, 0], [100, 0, 100], [200, 0, 0], [0, 300, 0], [100, 300, 100],
       [200, 300, 0]], "outerBoundaryActive": true},
      {"id": 6, "pos": 6, "type": 23, "base": [0, 0, 0], "top": [0, 0, 500], "baseRadius": 100, "topRadius": 50},
      {"id": 7, "pos": 7, "type": 24, "uOrder": 3, "vOrder": 3, "uClosed": true, "vClosed": true,
       "uPoles": 4, "vPoles": 4, "poles": [
         [300, 0, 0], [0, 300, 0], [-300, 0, 0], [0, -300, 0],
         [300, 0, 100], [0, 300, 100], [-300, 0, 100], [0, -300, 100],
         [200, 0, 100], [0, 200, 100], [-200, 0, 100], [0, -200, 100],
         [200, 0, 0], [0, 200, 0], [-200, 0, 0], [0, -200, 0]], "outerBoundaryActive": true},
      {"id": 8, "pos": 8, "type": 19, "profile": {"type": 6, "vertices": [[100, 0, 0], [200, 0, 0], [200, 0, 300],
       [100, 0, 300]]}, "revolve": {"point": [0, 0, 0], "axis": [0, 0, 1], "angle": 6.283185307179586}}])";
    return parts;
  }

  // The IFC curve of the element's host B-spline curve.
  ifc4::IfcBSplineCurveWithKnots* CurveOf(uint32_t position) {
    gtest_geo::Element e = ReadElement(position);
    KCBsplineCurve c;
    // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function returning
    // void; a failed conversion is reported and the method goes on.
    EXPECT_EQ(hsaBspline_convertToCurve(&c, &e->el), HSA_SUCCESS);
    ifc4::IfcBSplineCurveWithKnots* out = BsplineCurve(&c, 3);
    // The host curve is released once the IFC curve is built; only the IFC curve leaves the
    // method.
    bspcurv_freeCurve(&c);
    return out;
  }

  // The advanced item of a surface element, in the design's own coordinates.
  ifc4::IfcGeometricRepresentationItem* SurfaceItem(uint32_t position) {
    gtest_geo::Element e = ReadElement(position);
    ItemList items;
    // A false result gives null, which WithoutAdvancedFacesNothingIsMade relies on when advanced
    // faces are excluded or the element is not a surface.
    if (!AdvancedBodyOfElement(e, nullptr, items)) return nullptr;
    // One item per element is required; with more only the first is returned, and with none the
    // result is null.
    EXPECT_EQ(items.size(), 1u);
    return items.empty() ? nullptr : rose_cast<ifc4::IfcGeometricRepresentationItem>(items[0]);
  }
};

// Copies the aggregate into a vector so EXPECT_EQ can compare it with a vector literal; Integers
// does the same for integers.
std::vector<double> Doubles(stepkit::typed::ValueAggregate<double> list) {
  std::vector<double> out;
  for (size_t i = 0; i < list.size(); ++i) out.push_back(list[i]);
  return out;
}

std::vector<int64_t> Integers(stepkit::typed::ValueAggregate<int64_t> list) {
  std::vector<int64_t> out;
  for (size_t i = 0; i < list.size(); ++i) out.push_back(list[i]);
  return out;
}

// Missing coordinates read as 0, so a 2D point gets z = 0 and compares with 3D points.
DPoint3d PointOf(const ifc4::IfcCartesianPoint* p) {
  const auto c = p->Coordinates();
  return {c[0], c.size() > 1 ? c[1] : 0.0, c.size() > 2 ? c[2] : 0.0};
}

// The faces of an advanced B-rep or a shell-based surface model.
std::vector<ifc4::IfcAdvancedFace*> FacesOf(ifc4::IfcGeometricRepresentationItem* item) {
  std::vector<ifc4::IfcAdvancedFace*> out;
  ifc4::IfcConnectedFaceSet* shell = nullptr;
  // A brep gives its outer shell; a surface model gives only the open shell of its first boundary;
  // any other item, or a model with no boundary, gives no faces. Each face is kept even when the
  // cast to an advanced face gives null, so callers check every entry.
  if (auto* brep = rose_cast<ifc4::IfcAdvancedBrep>(item)) shell = brep->Outer();
  if (auto* model = rose_cast<ifc4::IfcShellBasedSurfaceModel>(item))
    shell = model->SbsmBoundary().size() ? model->SbsmBoundary()[0]._IfcOpenShell() : nullptr;
  if (!shell) return out;
  for (size_t i = 0; i < shell->CfsFaces().size(); ++i)
    out.push_back(rose_cast<ifc4::IfcAdvancedFace>(shell->CfsFaces()[i]));
  return out;
}

ifc4::IfcEdgeLoop* LoopOf(ifc4::IfcFaceBound* bound) { return bound->Bound<ifc4::IfcEdgeLoop>(); }

// The oriented edges of the loop meet end to start, the last on the first.
void ExpectClosedLoop(ifc4::IfcEdgeLoop* loop, const char* what) {
  ASSERT_NE(loop, nullptr) << what;
  const auto edges = loop->EdgeList();
  ASSERT_GE(edges.size(), 1u) << what;  // one closed edge (a full circle) closes a loop too
  // The vertex where an oriented edge finishes (last) or begins; a reversed edge swaps its curve's
  // ends. E.g. edge 0 forward from A to B, edge 1 reversed over a curve from A to B: edge 0 ends
  // at B, edge 1 begins at its EdgeEnd B and ends at its EdgeStart A, where edge 0 begins, so the
  // loop closes.
  auto end = [](ifc4::IfcOrientedEdge* e, bool last) {
    auto* curve = e->EdgeElement<ifc4::IfcEdgeCurve>();
    const bool forward = e->Orientation() == ROSE_TRUE;
    return (forward == last) ? curve->EdgeEnd() : curve->EdgeStart();
  };
  // The index wraps, so the last edge is checked against the first, and a single edge must start
  // where it ends. Ends are compared with EXPECT_EQ on what EdgeStart and EdgeEnd return, so
  // neighbouring edges must share that vertex.
  for (size_t i = 0; i < edges.size(); ++i)
    EXPECT_EQ(end(edges[i], true), end(edges[(i + 1) % edges.size()], false)) << what << " edge " << i;
}

TEST_F(AdvancedBreps, CurvesKeepTheirKnotsWeightsAndClosure) {
  auto* knots = CurveOf(kKnots);
  ASSERT_NE(knots, nullptr);
  // A curve without weights must not come out as the rational subtype.
  EXPECT_EQ(rose_cast<ifc4::IfcRationalBSplineCurveWithKnots>(knots), nullptr);
  // The seven knots collapse into distinct values with counts: 0 three times, 0.5 once, 1 three
  // times.
  EXPECT_EQ(Doubles(knots->Knots()), (std::vector<double>{0, 0.5, 1}));
  EXPECT_EQ(Integers(knots->KnotMultiplicities()), (std::vector<int64_t>{3, 1, 3}));
  EXPECT_EQ(knots->KnotSpec(), ifc4::IfcKnotType_UNSPECIFIED);
  // Order 3 is degree 2; four poles plus order 3 make the seven knots.
  EXPECT_EQ(knots->Degree(), 2);
  EXPECT_EQ(knots->ControlPointsList().size(), 4u);
  EXPECT_EQ(knots->ClosedCurve(), ROSE_FALSE);
  EXPECT_EQ(knots->SelfIntersect(), ROSE_UNKNOWN);

  // The arc carries weights, so it must come out as the rational subtype.
  auto* arc = rose_cast<ifc4::IfcRationalBSplineCurveWithKnots>(CurveOf(kQuarterCircle));
  ASSERT_NE(arc, nullptr);
  const auto weights = Doubles(arc->WeightsData());
  ASSERT_EQ(weights.size(), 3u);
  // The middle weight of a quadratic arc is the cosine of half its sweep: cos(π/4) = √0.5.
  EXPECT_NEAR(weights[1], std::sqrt(0.5), 1e-12);
  // The corner pole in natural coordinates, not weighted.
  const DPoint3d corner = PointOf(arc->ControlPointsList()[1]);
  const DPoint3d end = PointOf(arc->ControlPointsList()[2]);
  // For the arc from (100, 0) to (0, 100) the corner pole is (100, 100); weighted it would be
  // about (70.7, 70.7). Both coordinates must equal the end's y, which holds whatever unit scale
  // the file uses.
  EXPECT_NEAR(corner.x, end.y, 1e-9);
  EXPECT_NEAR(corner.y, end.y, 1e-9);

  auto* closed = CurveOf(kClosedCurve);
  ASSERT_NE(closed, nullptr);
  // Element 3 is marked not closed, so the flag must follow from its last pole sitting on its
  // first.
  EXPECT_EQ(closed->ClosedCurve(), ROSE_TRUE);

  KCBsplineCurve one{};
  EXPECT_EQ(BsplineCurve(&one, 3), nullptr);  // no poles
}

TEST_F(AdvancedBreps, ABoxIsAClosedAdvancedBrepSharingItsEdges) {
  Breps box = gtest_geo::Box({{0, 0, 0}, {1000, 2000, 3000}});
  hsaVNBrep_setSymbology(hsaVNBrepList_getBrep(box, 0), 5, 0, 0, 1);  // green on level 1
  ItemList items;
  ASSERT_TRUE(AdvancedBodyOfBrep(hsaVNBrepList_getBrep(box, 0), items));
  auto* brep = rose_cast<ifc4::IfcAdvancedBrep>(items.at(0));
  ASSERT_NE(brep, nullptr);
  const auto faces = FacesOf(brep);
  ASSERT_EQ(faces.size(), 6u);
  // Counts how many loop edges refer to each edge curve.
  std::multiset<RoseObject*> uses;
  for (ifc4::IfcAdvancedFace* face : faces) {
    ASSERT_NE(face, nullptr);
    ASSERT_EQ(face->Bounds().size(), 1u);
    EXPECT_NE(rose_cast<ifc4::IfcFaceOuterBound>(face->Bounds()[0]), nullptr);
    ifc4::IfcEdgeLoop* loop = LoopOf(face->Bounds()[0]);
    ExpectClosedLoop(loop, "box face");
    // Each oriented edge is recorded by the edge it wraps, so an edge shared by two faces appears
    // twice.
    for (size_t i = 0; i < loop->EdgeList().size(); ++i) uses.insert(loop->EdgeList()[i]->EdgeElement());
  }
  // Twelve edges, each the edge curve of the two faces meeting there.
  EXPECT_EQ(CountOf(Design(), ifc4::IfcEdgeCurve::Domain()), 12u);
  // Six faces of four edges give 24 uses; with each edge used exactly twice there are 12 distinct
  // edges, none written twice.
  EXPECT_EQ(uses.size(), 24u);
  for (RoseObject* edge : uses) EXPECT_EQ(uses.count(edge), 2u);
  // A single styled item, for the one brep whose symbology was set.
  EXPECT_EQ(CountOf(Design(), ifc4::IfcStyledItem::Domain()), 1u);
}

TEST_F(AdvancedBreps, AnExactBodyIsAnAdvancedBrepWhereAdvancedFacesAreAllowed) {
  // Each case restarts the design under a filter and names the item kind expected: with advanced
  // faces excluded the same exact body falls back to a polygonal face set.
  const struct {
    const char* filter;
    RoseDomain* kind;
  } cases[] = {
      {"", ifc4::IfcAdvancedBrep::Domain()},
      {"EXCLUDE_DOMAIN IfcAdvancedFace;", ifc4::IfcPolygonalFaceSet::Domain()},  // faceted
  };
  for (const auto& c : cases) {
    Begin(c.filter);
    gtest_geo::Element tube = ReadElement(kTube);
    Breps body;
    ASSERT_EQ(hsaVNBrepList_constructFromElmdscr(body.Out(), tube), HSA_SUCCESS);
    vnbrep* exact = hsaVNBrepList_getBrep(body, 0);
    // The body must be exact, so the kind written depends only on the filter.
    ASSERT_FALSE(hsaVNBrep_isFacetted(exact));
    ItemList items;
    ASSERT_TRUE(Brep_ToBodyItems(exact, true, items)) << c.filter;
    ASSERT_EQ(items.size(), 1u) << c.filter;
    EXPECT_EQ(items[0]->RoseObject::Domain(), c.kind) << c.filter;
    // Only the advanced case checks faces and saves a file.
    if (auto* brep = rose_cast<ifc4::IfcAdvancedBrep>(items[0])) {
      // The two cylinders and the two rings, every loop closed.
      const auto faces = FacesOf(brep);
      // A ring has both an inner and an outer circle as bounds, hence the loop over every bound of
      // each face.
      ASSERT_EQ(faces.size(), 4u);
      for (ifc4::IfcAdvancedFace* face : faces)
        for (size_t b = 0; b < face->Bounds().size(); ++b) ExpectClosedLoop(LoopOf(face->Bounds()[b]), "tube face");
      hsa::testing::ExpectValidIfcFile(Save("tube.ifc"), "IFC4");
    }
  }
}

TEST_F(AdvancedBreps, ASheetIsAnOpenShell) {
  Breps sheet;
  // A flat rectangle encloses no volume, so it must come out as a surface model over one open
  // shell with a single face.
  ASSERT_EQ(hsaVNBrepList_constructRectangle(sheet.Out(), 1000, 500), HSA_SUCCESS);
  ItemList items;
  ASSERT_TRUE(AdvancedBodyOfBrep(hsaVNBrepList_getBrep(sheet, 0), items));
  auto* model = rose_cast<ifc4::IfcShellBasedSurfaceModel>(items.at(0));
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(FacesOf(model).size(), 1u);
}

TEST_F(AdvancedBreps, ASurfaceElementTakesTheBoundaryReachingTheSmallestUAsItsOuterBound) {
  auto* item = SurfaceItem(kTrimmedSheet);
  ASSERT_NE(rose_cast<ifc4::IfcShellBasedSurfaceModel>(item), nullptr);
  const auto faces = FacesOf(item);
  ASSERT_EQ(faces.size(), 1u);
  const auto bounds = faces[0]->Bounds();
  // The boundaries reach u = 0.6, 0.05 and 0.2 at their smallest, so boundary 1, the square from
  // 0.05 to 0.95, is the outer bound.
  ASSERT_EQ(bounds.size(), 3u);
  // The outer bound first (boundary 1), then boundaries 0 and 2 as inner bounds.
  EXPECT_NE(rose_cast<ifc4::IfcFaceOuterBound>(bounds[0]), nullptr);
  // Edges per written bound: 4 for the outer square, 3 for the triangle (boundary 0), 4 for the
  // small square (boundary 2).
  const size_t edges[] = {4, 3, 4};
  for (size_t k = 0; k < 3; ++k) {
    // Bound 0 was already checked to be the outer bound.
    if (k) {
      EXPECT_EQ(rose_cast<ifc4::IfcFaceOuterBound>(bounds[k]), nullptr);
    }
    ifc4::IfcEdgeLoop* loop = LoopOf(bounds[k]);
    ExpectClosedLoop(loop, "boundary");
    EXPECT_EQ(loop->EdgeList().size(), edges[k]) << k;
  }
  // The outer boundary from (0.05, 0.05): at (10, 10, 0) of the patch, where
  // the edge's own curve starts.
  ifc4::IfcEdgeCurve* edge = LoopOf(bounds[0])->EdgeList()[0]->EdgeElement<ifc4::IfcEdgeCurve>();
  auto* curve = edge->EdgeGeometry<ifc4::IfcBSplineCurveWithKnots>();
  ASSERT_NE(curve, nullptr);
  const DPoint3d start = PointOf(edge->EdgeStart<ifc4::IfcVertexPoint>()->VertexGeometry<ifc4::IfcCartesianPoint>());
  const DPoint3d first = PointOf(curve->ControlPointsList()[0]);
  // The file's unit scale is unknown here, so x / y = 1 tests the point (10, 10, 0) without its
  // absolute size.
  EXPECT_NEAR(start.x / start.y, 1.0, 1e-9);
  // The edge curve's first pole must be the edge's start vertex.
  EXPECT_NEAR(first.x, start.x, 1e-9);
  EXPECT_NEAR(first.y, start.y, 1e-9);
  EXPECT_NEAR(first.z, start.z, 1e-9);
}

TEST_F(AdvancedBreps, TheParameterRangeIsALoopOfFourEdgesRoundItsCorners) {
  auto* item = SurfaceItem(kRangeSheet);
  const auto faces = FacesOf(item);
  ASSERT_EQ(faces.size(), 1u);
  ASSERT_EQ(faces[0]->Bounds().size(), 1u);
  ifc4::IfcEdgeLoop* loop = LoopOf(faces[0]->Bounds()[0]);
  ExpectClosedLoop(loop, "parameter range");
  ASSERT_EQ(loop->EdgeList().size(), 4u);
  // Each edge starts on the surface at the corners (uA, vA), (uB, vA),
  // (uB, vB), (uA, vB) in loop order.
  const double corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  gtest_geo::Element e = ReadElement(kRangeSheet);
  KCBsplineSurface s;
  // The host surface is read again to evaluate its corners apart from the written item.
  ASSERT_EQ(hsaBspline_convertToSurface(&s, &e->el), HSA_SUCCESS);
  double u0, u1, v0, v1;
  // Each 0 or 1 in the corner table picks the lower or upper end of this range.
  ASSERT_EQ(hsaBspline_extractParameterRange(&s, &u0, &u1, &v0, &v1), HSA_SUCCESS);
  // The scale between host and file is taken from the first corner with nonzero x; until then it
  // stays 0 and a start is expected at the origin.
  double scale = 0;
  for (size_t i = 0; i < 4; ++i) {
    ifc4::IfcOrientedEdge* oriented = loop->EdgeList()[i];
    // Every edge runs forward, so its start vertex is the corner in loop order.
    EXPECT_EQ(oriented->Orientation(), ROSE_TRUE);
    auto* edge = oriented->EdgeElement<ifc4::IfcEdgeCurve>();
    EXPECT_NE(edge->EdgeGeometry<ifc4::IfcBSplineCurveWithKnots>(), nullptr) << i;
    DPoint3d onSurface;
    ASSERT_EQ(hsaBspline_evaluateSurfacePoint(&onSurface, &s, corners[i][0] ? u1 : u0, corners[i][1] ? v1 : v0),
              HSA_SUCCESS);
    const DPoint3d start = PointOf(edge->EdgeStart<ifc4::IfcVertexPoint>()->VertexGeometry<ifc4::IfcCartesianPoint>());
    if (scale == 0 && onSurface.x != 0) scale = start.x / onSurface.x;
    EXPECT_NEAR(start.x, onSurface.x * scale, 1e-6) << i;
    EXPECT_NEAR(start.y, onSurface.y * scale, 1e-6) << i;
    EXPECT_NEAR(start.z, onSurface.z * scale, 1e-6) << i;
  }
  // A positive scale shows it was found and that coordinates were not mirrored.
  EXPECT_GT(scale, 0);
  hsaBspline_freeSurface(&s);
}

// An advanced face may be bounded only by lines, conics, polylines and
// B-spline curves: every edge is written as its curve in 3D.
TEST_F(AdvancedBreps, EveryEdgeIsACurveAnAdvancedFaceMayHave) {
  std::vector<std::pair<const char*, ifc4::IfcGeometricRepresentationItem*>> items;
  // Four surface elements and, below, the box; a null item fails the loop.
  for (uint32_t p : {kTrimmedSheet, kRangeSheet, kCone, kTorus}) items.emplace_back("surface element", SurfaceItem(p));
  Breps box = gtest_geo::Box({{0, 0, 0}, {1000, 2000, 3000}});
  ItemList boxItems;
  ASSERT_TRUE(AdvancedBodyOfBrep(hsaVNBrepList_getBrep(box, 0), boxItems));
  items.emplace_back("box", rose_cast<ifc4::IfcGeometricRepresentationItem>(boxItems.at(0)));
  // The four curve kinds an advanced face's edges may use.
  RoseDomain* allowed[] = {ifc4::IfcLine::Domain(), ifc4::IfcConic::Domain(), ifc4::IfcPolyline::Domain(),
                           ifc4::IfcBSplineCurve::Domain()};
  size_t edges = 0;
  for (const auto& [what, item] : items) {
    ASSERT_NE(item, nullptr) << what;
    for (ifc4::IfcAdvancedFace* face : FacesOf(item))
      for (size_t b = 0; b < face->Bounds().size(); ++b) {
        const auto list = LoopOf(face->Bounds()[b])->EdgeList();
        for (size_t i = 0; i < list.size(); ++i, ++edges) {
          RoseObject* geometry = list[i]->EdgeElement<ifc4::IfcEdgeCurve>()->EdgeGeometry();
          ASSERT_NE(geometry, nullptr) << what;
          // Each edge's geometry must be a subtype of exactly one allowed kind.
          EXPECT_EQ(std::count_if(std::begin(allowed), std::end(allowed),
                                  [&](RoseDomain* d) { return geometry->RoseObject::Domain()->IsSubtypeOf(d); }),
                    1)
              << what << ": " << geometry->RoseObject::Domain()->Name();
        }
      }
  }
  // The box alone gives 24 edge uses (6 faces × 4), so more shows the surface elements' edges were
  // counted too.
  EXPECT_GT(edges, 24u);
}

TEST_F(AdvancedBreps, SurfacesClosedInBothDirectionsAreSolids) {
  const struct {
    uint32_t position;
    const char* what;
    bool solid;
    uint8_t uClosed, vClosed;
  } cases[] = {
      {kCone, "a cone", false, ROSE_TRUE, ROSE_FALSE},
      {kTorus, "a torus", true, ROSE_TRUE, ROSE_TRUE},
  };
  for (const auto& c : cases) {
    auto* item = SurfaceItem(c.position);
    ASSERT_NE(item, nullptr) << c.what;
    // Only the torus, closed both ways, encloses a volume and comes out as an advanced brep; the
    // cone, closed in u only, must not.
    EXPECT_EQ(rose_cast<ifc4::IfcAdvancedBrep>(item) != nullptr, c.solid) << c.what;
    const auto faces = FacesOf(item);
    ASSERT_EQ(faces.size(), 1u) << c.what;
    // The single face must be a B-spline surface with knots carrying the element's closure in u
    // and v.
    auto* surface = faces[0]->FaceSurface<ifc4::IfcBSplineSurfaceWithKnots>();
    ASSERT_NE(surface, nullptr) << c.what;
    EXPECT_EQ(surface->UClosed(), c.uClosed) << c.what;
    EXPECT_EQ(surface->VClosed(), c.vClosed) << c.what;
  }
}

TEST_F(AdvancedBreps, WithoutAdvancedFacesNothingIsMade) {
  Begin("EXCLUDE_DOMAIN IfcAdvancedFace;");
  // With advanced faces excluded no surface item may be made.
  EXPECT_EQ(SurfaceItem(kRangeSheet), nullptr);
  EXPECT_EQ(SurfaceItem(kKnots), nullptr);  // not a surface
}

TEST_F(AdvancedBreps, TheWrittenItemsPassTheChecks) {
  // Builds every kind of item into one design before it is saved.
  for (uint32_t p : {kTrimmedSheet, kRangeSheet, kCone, kTorus}) ASSERT_NE(SurfaceItem(p), nullptr) << p;
  Breps box = gtest_geo::Box({{0, 0, 0}, {1000, 2000, 3000}});
  ItemList items;
  ASSERT_TRUE(AdvancedBodyOfBrep(hsaVNBrepList_getBrep(box, 0), items));
  // The returned curve is not needed; the call builds the rational quarter circle before the file
  // is saved.
  CurveOf(kQuarterCircle);
  // The design, with the surface items, the box and the arc, must pass the IFC4 checks.
  hsa::testing::ExpectValidIfcFile(Save("advanced.ifc"), "IFC4");
}

}  // namespace
