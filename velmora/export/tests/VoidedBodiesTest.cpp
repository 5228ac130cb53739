// The body of an element an opening voids is its body before the opening: a hole of the element's
// extruded profile that the opening fills is closed, any other hole kept.
#include <velmora/export/VoidedBodies.h>

#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <ifc4/IfcArbitraryProfileDefWithVoids.h>
#include <ifc4/IfcAxis2Placement.h>
#include <ifc4/IfcAxis2Placement2D.h>
#include <ifc4/IfcCartesianPointList2D.h>
#include <ifc4/IfcCircle.h>
#include <ifc4/IfcIndexedPolyCurve.h>
#include <ifc4/IfcSegmentIndexSelect.h>
#include <ifc4/IfcAxis2Placement3D.h>
#include <ifc4/IfcCartesianPoint.h>
#include <ifc4/IfcDirection.h>
#include <ifc4/IfcExtrudedAreaSolid.h>
#include <ifc4/IfcPolyline.h>
#include <ifc4/IfcProductDefinitionShape.h>
#include <ifc4/IfcShapeRepresentation.h>
#include <ifc4/IfcSlab.h>
#include <velmora/export/VoidHosts.h>
#include <velmora/geometry/ExportAccess.h>
#include <velmora/testing/ExportFixture.h>

namespace {

struct Rect {
  double x0, y0, x1, y1;  // host units
};

class VoidedBodies : public vtest::ExportContextFixture {
 protected:
  // A closed polyline of the rectangle in the profile's coordinates (project units).
  ifc4::IfcPolyline* Outline(const Rect& r) {
    const double s = vgeo::LengthScale();
    auto* line = ifc4::IfcPolyline::Create(Design());
    auto points = line->init_Points();
    for (const auto& [x, y] :
         std::vector<std::pair<double, double>>{{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}, {r.x0, r.y0}}) {
      auto* p = ifc4::IfcCartesianPoint::Create(Design());
      auto c = p->init_Coordinates();
      c.push_back(x * s);
      c.push_back(y * s);
      points.push_back(p);
    }
    return line;
  }
  // A slab 200 deep swept up from its profile, the slab's placement at `origin`.
  VoidHost Slab(const std::vector<Rect>& holes, const DPoint3d& origin) {
    std::vector<ifc4::IfcCurve*> curves;
    for (const Rect& hole : holes) curves.push_back(Outline(hole));
    return Slab(curves, origin);
  }
  VoidHost Slab(const std::vector<ifc4::IfcCurve*>& holes, const DPoint3d& origin) {
    auto* profile = ifc4::IfcArbitraryProfileDefWithVoids::Create(Design());
    profile->ProfileType(ifc4::IfcProfileTypeEnum_AREA);
    profile->OuterCurve(Outline({0, 0, 8000, 6000}));
    auto inner = profile->init_InnerCurves();
    for (ifc4::IfcCurve* hole : holes) inner.push_back(hole);
    solid = ifc4::IfcExtrudedAreaSolid::Create(Design());
    solid->SweptArea(profile);
    solid->Position(Geometry().Axis2Placement3D(::Transform::Identity()));
    solid->ExtrudedDirection(Geometry().Direction({0, 0, 1}, 3));
    solid->Depth(200 * vgeo::LengthScale());
    auto* body = ifc4::IfcShapeRepresentation::Create(Design());
    body->RepresentationIdentifier("Body");
    body->init_Items().push_back(solid);
    auto* shape = ifc4::IfcProductDefinitionShape::Create(Design());
    shape->init_Representations().push_back(body);
    auto* slab = ifc4::IfcSlab::Create(Design());
    slab->Representation(shape);
    VoidHost host;
    host.element = slab;
    host.global = ::Transform::Identity();
    host.global.form3d[0][3] = origin.x;
    host.global.form3d[1][3] = origin.y;
    host.global.form3d[2][3] = origin.z;
    return host;
  }
  // A circle of radius r about (x, y) (host units).
  ifc4::IfcCircle* Circle(double x, double y, double r) {
    const double s = vgeo::LengthScale();
    auto* centre = ifc4::IfcCartesianPoint::Create(Design());
    auto c = centre->init_Coordinates();
    c.push_back(x * s);
    c.push_back(y * s);
    auto* placed = ifc4::IfcAxis2Placement2D::Create(Design());
    placed->Location(centre);
    ifc4::IfcAxis2Placement position = ifc4::IfcAxis2Placement::Create(Design());
    position._IfcAxis2Placement2D(placed);
    auto* circle = ifc4::IfcCircle::Create(Design());
    circle->Position(position);
    circle->Radius(r * s);
    return circle;
  }
  // The same circle as two three-point arcs from the angle given, as the export writes a full
  // circle: its points at that angle and its quarters.
  ifc4::IfcIndexedPolyCurve* Arcs(double x, double y, double r, double from) {
    const double s = vgeo::LengthScale();
    auto* list = ifc4::IfcCartesianPointList2D::Create(Design());
    std::vector<double> coordinates;
    for (int k = 0; k < 4; ++k) {
      const double a = from + k * std::acos(-1.0) / 2;
      coordinates.push_back((x + r * std::cos(a)) * s);
      coordinates.push_back((y + r * std::sin(a)) * s);
    }
    const RoseAttribute* coordList = stepkit::typed::Attr(list, 0);
    list->PutAggregate(coordList,
                       RoseAggregate::Create(coordList->Domain(), Design(), std::span<const double>(coordinates), 2));
    auto* curve = ifc4::IfcIndexedPolyCurve::Create(Design());
    curve->Points(list);
    auto segments = curve->init_Segments();
    for (const auto& [a, b, c] : {std::array<int64_t, 3>{1, 2, 3}, std::array<int64_t, 3>{3, 4, 1}}) {
      stepkit::typed::ValueAggregate<int64_t> arc(RoseAggregate::Create(ifc4::detail::Type("IfcArcIndex"), Design()));
      arc.push_back(a);
      arc.push_back(b);
      arc.push_back(c);
      ifc4::IfcSegmentIndexSelect segment = ifc4::IfcSegmentIndexSelect::Create(Design());
      segment._IfcArcIndex(arc);
      segments.push_back(segment);
    }
    curve->SelfIntersect(ROSE_FALSE);
    return curve;
  }
  ifc4::IfcExtrudedAreaSolid* solid = nullptr;
};

TEST_F(VoidedBodies, TheHoleTheOpeningFillsIsClosed) {
  const Rect shaft{5000, 4000, 7000, 5000};
  const struct {
    const char* name;
    std::vector<Rect> holes;
    DRange3d opening;  // world, the slab placed at (1000, 0, 3000)
    bool closed;
    size_t holesLeft;  // 0: the profile of the outline alone
  } cases[] = {
      {"the opening's hole", {shaft}, {{6000, 4000, 3000}, {8000, 5000, 3200}}, true, 0},
      {"one of two holes", {{1000, 1000, 2000, 2000}, shaft}, {{6000, 4000, 3000}, {8000, 5000, 3200}}, true, 1},
      {"a hole beside the opening", {shaft}, {{6100, 4000, 3000}, {8100, 5000, 3200}}, false, 1},
      {"an opening through half the depth", {shaft}, {{6000, 4000, 3100}, {8000, 5000, 3200}}, false, 1},
      {"a hole in the slab's own coordinates", {shaft}, {{5000, 4000, 0}, {7000, 5000, 200}}, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const VoidHost host = Slab(c.holes, {1000, 0, 3000});
    EXPECT_EQ(VoidedBody_CloseHolesOfOpening(host, c.opening), c.closed);
    const auto* withVoids = solid->SweptArea<ifc4::IfcArbitraryProfileDefWithVoids>();
    if (c.holesLeft == 0) {
      EXPECT_EQ(withVoids, nullptr);
      const auto* outline = solid->SweptArea<ifc4::IfcArbitraryClosedProfileDef>();
      ASSERT_NE(outline, nullptr);
      EXPECT_NE(outline->OuterCurve(), nullptr);
    } else {
      ASSERT_NE(withVoids, nullptr);
      EXPECT_EQ(withVoids->InnerCurves().size(), c.holesLeft);
    }
  }
}

// A round hole the opening fills is closed as a straight-sided one is, however the circle is written:
// an IfcCircle, or two three-point arcs whose points are not where the circle turns.
TEST_F(VoidedBodies, ARoundHoleTheOpeningFillsIsClosed) {
  const struct {
    const char* name;
    bool arcs;
    DRange3d opening;  // world, the slab placed at (1000, 0, 3000)
    bool closed;
  } cases[] = {
      {"a circle", false, {{2500, 1500, 3000}, {3500, 2500, 3200}}, true},
      {"two arcs", true, {{2500, 1500, 3000}, {3500, 2500, 3200}}, true},
      {"two arcs beside the opening", true, {{2600, 1500, 3000}, {3600, 2500, 3200}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const VoidHost host =
        Slab(std::vector<ifc4::IfcCurve*>{c.arcs ? static_cast<ifc4::IfcCurve*>(Arcs(2000, 2000, 500, 0.5))
                                                 : Circle(2000, 2000, 500)},
             {1000, 0, 3000});
    EXPECT_EQ(VoidedBody_CloseHolesOfOpening(host, c.opening), c.closed);
    EXPECT_EQ(solid->SweptArea<ifc4::IfcArbitraryProfileDefWithVoids>() == nullptr, c.closed);
  }
}

}  // namespace
