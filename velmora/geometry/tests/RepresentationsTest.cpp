// Product shapes: body items under "Body" or "Reference", curve sets per
// identifier, the aspect's representation, the bounding box and its merge,
// wire bodies, bodies split by rendering material; the file passes the checks.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/geom/brep.h>
#include <ifc4/IfcBoundingBox.h>
#include <ifc4/IfcCartesianPoint.h>
#include <ifc4/IfcExtrudedAreaSolid.h>
#include <ifc4/IfcGeometricCurveSet.h>
#include <ifc4/IfcGeometricRepresentationSubContext.h>
#include <ifc4/IfcOpeningElement.h>
#include <ifc4/IfcPolygonalFaceSet.h>
#include <ifc4/IfcPolyline.h>
#include <ifc4/IfcProductDefinitionShape.h>
#include <ifc4/IfcProductRepresentationSelect.h>
#include <ifc4/IfcShapeAspect.h>
#include <ifc4/IfcShapeRepresentation.h>
#include <ifc4/IfcBuildingElementProxy.h>
#include <ifc4/IfcRelVoidsElement.h>
#include <ifc4/IfcRepresentationMap.h>
#include <ifc4/IfcWall.h>
#include <velmora/export/ClassMapping.h>
#include <velmora/export/ExportOptions.h>
#include <ifc4/IfcMappedItem.h>
#include <ifc4/IfcShellBasedSurfaceModel.h>
#include <velmora/geometry/GeometryCache.h>
#include <velmora/geometry/LocalPlacement.h>
#include <velmora/geometry/RepMapCache.h>
#include <velmora/geometry/Representations.h>
#include <velmora/geometry/SweepBody.h>
#include <velmora/testing/TestExporter.h>

#include "GeometryFixture.h"
#include "ifccheck_gtest.h"

namespace {

using gtest_geo::Breps;
using gtest_geo::CountOf;
using gtest_geo::Polys;

// Default body and range, 1000 by 2000 by 3000.
constexpr DRange3d kWallRange{{0, 0, 0}, {1000, 2000, 3000}};

class Representations : public gtest_geo::GeometryTest {
 protected:
  // The body of a box (its items and its range).
  static void AddBox(CRepresentations& r, const DRange3d& range) {
    Breps box = gtest_geo::Box(range);
    // Gives the bodies and the same range, so Write produces both a body representation and a Box.
    r.AddBodies(box, true);
    r.SetRange(range);
  }
  // Identifiers of the product's representations in the order they were written; empty when the
  // product has no shape.
  static std::vector<std::string> Identifiers(const ifc4::IfcProduct* product) {
    std::vector<std::string> ids;
    const auto* shape = product->Representation();
    if (!shape) return ids;
    for (size_t i = 0; i < shape->Representations().size(); ++i)
      ids.emplace_back(shape->Representations()[i]->RepresentationIdentifier());
    return ids;
  }
  static std::vector<double> Coordinates(const ifc4::IfcCartesianPoint* p) {
    std::vector<double> v;
    // A null point yields an empty vector.
    for (size_t i = 0; p && i < p->Coordinates().size(); ++i) v.push_back(p->Coordinates()[i]);
    return v;
  }
  // A two-point polyline whose points come from the geometry cache.
  ifc4::IfcPolyline* Line(DPoint3d a, DPoint3d b) {
    auto* line = ifc4::IfcPolyline::Create(Design());
    auto points = line->init_Points();
    points.push_back(Cache().CartesianPoint(a, 3));
    points.push_back(Cache().CartesianPoint(b, 3));
    return line;
  }
};

TEST_F(Representations, TheBodyOfAnOpeningIsAReferenceWhereClippingsAreExcluded) {
  const struct {
    const char* filter;
    bool opening;
    const char* identifier;
  } cases[] = {
      {"", true, "Body"},
      {"EXCLUDE_DOMAIN IfcBooleanClippingResult;", true, "Reference"},
      {"EXCLUDE_DOMAIN IfcBooleanClippingResult;", false, "Body"},
  };
  // Only an opening under a filter that excludes IfcBooleanClippingResult gets its body as
  // "Reference". An unfiltered opening, or a wall under the same filter, keeps "Body".
  for (const auto& c : cases) {
    Begin(c.filter);
    ifc4::IfcProduct* product = c.opening ? static_cast<ifc4::IfcProduct*>(ifc4::IfcOpeningElement::Create(Design()))
                                          : ifc4::IfcWall::Create(Design());
    CRepresentations r;
    AddBox(r, kWallRange);
    r.Write(product, false, nullptr);
    // Box always follows the body representation.
    EXPECT_EQ(Identifiers(product), (std::vector<std::string>{c.identifier, "Box"})) << c.filter;
    ifc4::IfcShapeRepresentation* body = ProductShape_FindRepresentation(product, c.identifier);
    ASSERT_NE(body, nullptr) << c.filter;
    EXPECT_EQ(body->Items().size(), 1u);
    EXPECT_STREQ(body->RepresentationType(), "Tessellation") << c.filter;
    // "Reference" is served by the "Body" sub-context.
    auto* context = body->ContextOfItems<ifc4::IfcGeometricRepresentationSubContext>();
    ASSERT_NE(context, nullptr) << c.filter;
    // Whichever identifier is written, the context found is the one identified as "Body".
    EXPECT_STREQ(context->ContextIdentifier(), "Body") << c.filter;
    EXPECT_STREQ(ProductShape_FindRepresentation(product, "Box")->RepresentationType(), "BoundingBox");
    EXPECT_EQ(ProductShape_FindRepresentation(product, "body"), nullptr);  // found by exact identifier
  }
}

TEST_F(Representations, AFlatElementHasNoBoxAndASecondWriteWidensTheBox) {
  auto* slab = ifc4::IfcWall::Create(Design());
  CRepresentations flat;
  AddBox(flat, kWallRange);
  // Overrides the range from AddBox. A box this thin gets no Box representation, while the body is
  // still written.
  flat.SetRange({{0, 0, 0}, {1000, 2000, 0.0005}});  // thinner than the point tolerance
  flat.Write(slab, false, nullptr);
  EXPECT_EQ(Identifiers(slab), (std::vector<std::string>{"Body"}));

  // Two writers with no bodies on one wall: the second widens the existing box instead of adding
  // another.
  auto* wall = ifc4::IfcWall::Create(Design());
  CRepresentations first;
  first.SetRange(kWallRange);
  first.Write(wall, false, nullptr);
  CRepresentations second;
  second.SetRange({{-500, 100, 100}, {500, 500, 4000}});
  second.Write(wall, false, nullptr);
  EXPECT_EQ(Identifiers(wall), (std::vector<std::string>{"Box"}));
  ASSERT_EQ(CountOf(Design(), ifc4::IfcBoundingBox::Domain()), 1u);
  auto* box = rose_cast<ifc4::IfcBoundingBox>(ProductShape_FindRepresentation(wall, "Box")->Items()[0]);
  ASSERT_NE(box, nullptr);
  // Worked example: the union of (0,0,0)–(1000,2000,3000) and (-500,100,100)–(500,500,4000) is
  // (-500,0,0)–(1000,2000,4000), giving dimensions 1500, 2000 and 4000.
  EXPECT_EQ(Coordinates(box->Corner<ifc4::IfcCartesianPoint>()), (std::vector<double>{-500, 0, 0}));
  EXPECT_DOUBLE_EQ(box->XDim(), 1500);
  EXPECT_DOUBLE_EQ(box->YDim(), 2000);
  EXPECT_DOUBLE_EQ(box->ZDim(), 4000);
}

TEST_F(Representations, CurveSetsPerIdentifierAndTheAspectsBody) {
  auto* wall = Placed(ifc4::IfcWall::Create(Design()));
  auto* aspect = ifc4::IfcShapeAspect::Create(Design());
  CRepresentations r;
  AddBox(r, kWallRange);
  // ItemsOf creates an empty list on first use and returns it by reference, so items pushed here
  // belong to r.
  ItemList& axis = r.ItemsOf("Axis");
  axis.push_back(Line({0, 0, 0}, {1000, 0, 0}));
  DPoint3d corner{0, 0, 0};
  axis.push_back(Cache().CartesianPoint(corner, 3));
  axis.push_back(ifc4::IfcExtrudedAreaSolid::Create(Design()));  // neither curve nor point: skipped
  r.ItemsOf("FootPrint");                                        // empty: no representation
  r.Write(wall, true, aspect);

  // Order of representations: body, then curve sets, then box. FootPrint is absent because its
  // list stayed empty.
  EXPECT_EQ(Identifiers(wall), (std::vector<std::string>{"Body", "Axis", "Box"}));
  ifc4::IfcShapeRepresentation* axisRep = ProductShape_FindRepresentation(wall, "Axis");
  EXPECT_STREQ(axisRep->RepresentationType(), "GeometricCurveSet");
  ASSERT_EQ(axisRep->Items().size(), 1u);
  // The line and the point are gathered into a single IfcGeometricCurveSet with two elements.
  auto* set = rose_cast<ifc4::IfcGeometricCurveSet>(axisRep->Items()[0]);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->Elements().size(), 2u);
  EXPECT_EQ(axisRep->ContextOfItems<ifc4::IfcGeometricRepresentationSubContext>()->TargetView(),
            ifc4::IfcGeometricProjectionEnum_GRAPH_VIEW);

  // Passing an aspect also writes the body items into the aspect's own Body representation, tied
  // back to the wall's product shape.
  ASSERT_EQ(aspect->ShapeRepresentations().size(), 1u);
  auto* aspectBody = rose_cast<ifc4::IfcShapeRepresentation>(aspect->ShapeRepresentations()[0]);
  ASSERT_NE(aspectBody, nullptr);
  EXPECT_STREQ(aspectBody->RepresentationIdentifier(), "Body");
  EXPECT_STREQ(aspectBody->RepresentationType(), "Tessellation");
  EXPECT_EQ(aspectBody->Items().size(), 1u);
  EXPECT_EQ(aspect->PartOfProductDefinitionShape()._IfcProductDefinitionShape(), wall->Representation());

  // A second part into the same aspect: its representation is found ignoring case.
  aspectBody->RepresentationIdentifier("BODY");
  CRepresentations part;
  AddBox(part, {{0, 0, 3000}, {1000, 2000, 3500}});
  part.Write(wall, true, aspect);
  // The second part joins the existing aspect representation. The product's Body also grows to two
  // items.
  EXPECT_EQ(aspect->ShapeRepresentations().size(), 1u);
  EXPECT_EQ(aspectBody->Items().size(), 2u);
  EXPECT_EQ(ProductShape_FindRepresentation(wall, "Body")->Items().size(), 2u);
  hsa::testing::ExpectValidIfcFile(Save("shapes.ifc"), "IFC4");
}

TEST_F(Representations, WireBodiesAreCurvesOrIgnoredWithAMessageWhereCurveSetsAreExcluded) {
  const DPoint3d points[] = {{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}};
  // The empty filter allows curve sets; the second filter excludes them.
  for (const char* filter : {"", "EXCLUDE_DOMAIN IfcGeometricCurveSet;"}) {
    Begin(filter);
    Breps wire;
    ASSERT_EQ(hsaVNBrepList_constructFromLineStringList(wire.Out(), points, 3), 0);
    ASSERT_EQ(hsaVNBrepList_getType(wire), 3);
    CRepresentations r;
    r.AddBodies(wire, false);
    // A wire body never produces solid body items, whichever filter applies.
    EXPECT_TRUE(r.BodyItems().empty()) << filter;
    // Allowed, the wire's line string is one curve of the body's curve set.
    EXPECT_EQ(r.ItemsOf("Body").size(), *filter ? 0u : 1u) << filter;
    // With curve sets excluded, the element is left with no body, and the "ignored" message
    // appears once.
    EXPECT_EQ(r.HasBody(), !*filter) << filter;
    EXPECT_EQ(gtest_geo::MessageCount("The element ignored, suitable representation is not found"), *filter ? 1 : 0)
        << filter;
  }
}

TEST_F(Representations, BodiesAreSplitByRenderingMaterialUnlessASolidIsWanted) {
  // Depends on a process-wide export option; the case is skipped when it is off.
  if (CExportOptions::ByRenderingMaterials() == 0) GTEST_SKIP() << "IFC_EXP_ByRenderingMaterials is off";
  const struct {
    const char* filter;
    size_t items;
    bool closed;
  } cases[] = {
      {"", 6, false},                        // a sheet per face: five of oak, one of glass
      {"WANT_SOLID_FOR IfcWall;", 1, true},  // one solid with a colour map
  };
  for (const auto& c : cases) {
    Begin(c.filter);
    Breps box = gtest_geo::Box(kWallRange);
    gtest_geo::GiveTwoMaterials(box);
    CRepresentations r;
    // Splits the body by rendering material unless the filter asks for a solid for IfcWall.
    r.AddElementBody(box, ifc4::IfcWall::Domain());
    EXPECT_EQ(r.BodyItems().size(), c.items) << c.filter;
    // In both cases every item is a polygonal face set; only the closed flag differs.
    for (ifc4::IfcRepresentationItem* item : r.BodyItems()) {
      auto* set = rose_cast<ifc4::IfcPolygonalFaceSet>(item);
      ASSERT_NE(set, nullptr) << c.filter;
      EXPECT_EQ(set->Closed() == ROSE_TRUE, c.closed) << c.filter;
    }
  }
}

// Reads an example settings file from the source tree. A missing file gives an empty string, which
// the caller asserts against.
std::string ExampleFilter(const char* name) {
  std::ifstream in(std::string(HSA_SOURCE_DIR "/examples/settings/") + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every kind of shape this part writes, under the filter of each view the
// example offers: bodies split by material and styled on their level, a
// sheet, an opening where the view has openings, curves, a shared definition.
TEST_F(Representations, TheShapesOfEachViewPassTheChecks) {
  for (const char* view : {"IFC_RV4Filter.set", "IFC_DTV4Filter.set", "IFC_DTV4bsFilter.set"}) {
    const std::string filter = ExampleFilter(view);
    ASSERT_FALSE(filter.empty()) << view;
    Begin(filter);
    Breps box = gtest_geo::Box(kWallRange);
    hsaVNBrep_setSymbology(hsaVNBrepList_getBrep(box, 0), 5, 0, 0, 1);
    gtest_geo::GiveTwoMaterials(box);
    auto* wall = Placed(ifc4::IfcWall::Create(Design()));
    CRepresentations walls;
    walls.AddElementBody(box, ifc4::IfcWall::Domain());
    walls.SetRange(kWallRange);
    walls.ItemsOf("Axis").push_back(Line({0, 500, 0}, {1000, 500, 0}));
    walls.Write(wall, false, nullptr);
    EXPECT_FALSE(walls.BodyItems().empty()) << view;

    Polys square = gtest_geo::Polygon({{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}, {0, 1000, 0}});
    Breps sheet;
    ASSERT_EQ(hsaVNBrepList_constructFromPolyList(sheet.Out(), square.Address()), 0);
    CRepresentations covering;
    covering.AddElementBody(sheet, ifc4::IfcWall::Domain());
    // A single polygon sheet gives exactly one body item.
    covering.Write(Placed(ifc4::IfcWall::Create(Design())), false, nullptr);
    EXPECT_EQ(covering.BodyItems().size(), 1u) << view;

    // The opening is written only where the view's class filter allows IfcOpeningElement.
    if (Context().Options()->IsClassAllowed(ifc4::IfcOpeningElement::Domain())) {
      Breps hole = gtest_geo::Box({{200, -10, 0}, {800, 210, 2000}});
      CRepresentations opening;
      opening.AddElementBody(hole, ifc4::IfcOpeningElement::Domain());
      opening.SetRange({{200, -10, 0}, {800, 210, 2000}});
      auto* hollow = Placed(ifc4::IfcOpeningElement::Create(Design()));
      opening.Write(hollow, false, nullptr);
      // An opening voids an element.
      auto* voids = ifc4::IfcRelVoidsElement::Create(Design());
      voids->RelatingBuildingElement(wall);
      voids->RelatedOpeningElement(hollow);
    }

    Breps chair = gtest_geo::Box({{0, 0, 0}, {400, 400, 900}});
    CLocalPlacement placement(Transform::Identity());
    // The chair goes through the map cache, so the furniture body holds only the mapped item.
    ifc4::IfcMappedItem* item = Context().RepMaps()->MappedItem(L"Chair", placement, [&] { return chair.get(); });
    ASSERT_NE(item, nullptr) << view;
    CRepresentations furniture;
    furniture.BodyItems().push_back(item);
    auto* seat = Placed(ifc4::IfcWall::Create(Design()));
    furniture.Write(seat, false, nullptr);
    // A body made only of mapped items is typed MappedRepresentation.
    EXPECT_STREQ(ProductShape_FindRepresentation(seat, "Body")->RepresentationType(), "MappedRepresentation");
    hsa::testing::ExpectValidIfcFile(Save(std::string(view) + ".ifc"), "IFC4");
  }
}

}  // namespace

namespace {

using vtest::TestExporter;

vnbreplist* NewBox(const DRange3d& range) {
  vnbreplist* list = nullptr;
  hsaVNBrepList_constructSlab(&list, &range);
  return list;
}

// A two-point line string as a brep list, used for the profile and axis curves.
vnbreplist* LineBreps(DPoint3d a, DPoint3d b) {
  vnbreplist* list = nullptr;
  const DPoint3d points[2] = {a, b};
  hsaVNBrepList_constructFromLineStringList(&list, points, 2);
  return list;
}

// What an exporter gives: its body, range and the curves of its footprint,
// profile and axis, written under their identifiers.
TEST_F(Representations, CollectedFromTheExporter) {
  CClassMapping mapping(ifc4::IfcWall::Domain());
  TestExporter exporter(&mapping);
  // Each callback supplies one thing the exporter gives: the body, the footprint element, the
  // profile and the axis.
  exporter.makeBreps = [] { return NewBox(kWallRange); };
  exporter.makeFootprint = [] {
    KCElementDescr* line = nullptr;
    const DPoint3d points[3] = {{0, 0, 0}, {1000, 0, 0}, {1000, 2000, 0}};
    hsaElmdscr_createFromVertices(&line, points, 3, false, nullptr);
    return line;
  };
  exporter.makeProfile = [] { return LineBreps({0, 0, 0}, {0, 0, 3000}); };
  exporter.makeAxis = [] { return LineBreps({0, 1000, 0}, {1000, 1000, 0}); };
  exporter.ComputePlacement();
  CRepresentations r;
  // False here means sweep bodies are not refused; the sweep case passes true to refuse them.
  r.Collect(&exporter, false);
  EXPECT_EQ(r.BodyItems().size(), 1u);
  // The range is taken from the box body, so its top is at 3000.
  EXPECT_EQ(r.Range().high.z, 3000);
  EXPECT_EQ(r.ItemsOf("FootPrint").size(), 1u);
  EXPECT_EQ(r.ItemsOf("Profile").size(), 1u);
  EXPECT_EQ(r.ItemsOf("Axis").size(), 1u);
  // The footprint and profile are the exporter's, asked once.
  EXPECT_EQ(exporter.Footprint(), exporter.Footprint());
  auto* wall = Placed(ifc4::IfcWall::Create(Design()));
  r.Write(wall, false, nullptr);
  // Written order: body, the curve sets Axis, FootPrint and Profile, then the box.
  EXPECT_EQ(Identifiers(wall), (std::vector<std::string>{"Body", "Axis", "FootPrint", "Profile", "Box"}));
  EXPECT_EQ(gtest_geo::MessageCount("Failed to create body representation"), 0);
  hsa::testing::ExpectValidIfcFile(Save("collected.ifc"), "IFC4");
}

TEST_F(Representations, MissingBodyReportedWhereOneIsRequired) {
  const struct {
    RoseDomain* cls;
    int messages;
  } cases[] = {{ifc4::IfcWall::Domain(), 1}, {ifc4::IfcBuildingElementProxy::Domain(), 0}};
  for (const auto& c : cases) {
    Begin();
    CClassMapping mapping(c.cls);
    TestExporter exporter(&mapping);
    CRepresentations r;
    r.Collect(&exporter, false);
    EXPECT_FALSE(r.HasBody());
    EXPECT_EQ(gtest_geo::MessageCount("Failed to create body representation"), c.messages) << c.cls->Name();
  }
}

// Two instances of one shared definition: one map.
TEST_F(Representations, SharedDefinitionsAreMappedItems) {
  CClassMapping mapping(ifc4::IfcWall::Domain());
  std::vector<std::unique_ptr<TestExporter>> exporters;
  // Two exporters with the same shared cell name, placed at x 0 and x 5000.
  for (double x : {0.0, 5000.0}) {
    auto& exporter = exporters.emplace_back(std::make_unique<TestExporter>(&mapping));
    exporter->sharedCellName = L"CHAIR";
    exporter->makeBreps = [] { return NewBox({{0, 0, 0}, {500, 500, 900}}); };
    Transform t = Transform::Identity();
    // form3d[0][3] is the x translation of the transform.
    t.form3d[0][3] = x;
    exporter->Place(t);
    CRepresentations r;
    r.Collect(exporter.get(), false);
    ASSERT_EQ(r.BodyItems().size(), 1u);
    // Each element's body is a single mapped item, not the box itself.
    EXPECT_NE(rose_cast<ifc4::IfcMappedItem>(r.BodyItems()[0]), nullptr);
  }
  EXPECT_EQ(CountOf(Design(), ifc4::IfcRepresentationMap::Domain()), 1u);
  EXPECT_EQ(CountOf(Design(), ifc4::IfcMappedItem::Domain()), 2u);
  // Each body is made once, for the map and the range alike.
  EXPECT_EQ(exporters[0]->breps, 1);
  EXPECT_EQ(exporters[1]->breps, 1);
}

// A footprint sheet of the wall swept by the path (the body owns it; none when null).
CSweepBody* NewSweepBody(CSweepBodyPath* path) {
  // A 1000 by 2000 rectangle sheet named Footprint.
  vnbreplist* sheet = nullptr;
  hsaVNBrepList_constructRectangle(&sheet, 1000, 2000);
  auto* body = new CSweepBody(sheet, L"Footprint");
  body->SetPath(path);
  return body;
}

// Sweep bodies are the body only when every one gives its solid; else the
// solids made are discarded and the body goes its other ways.
TEST_F(Representations, SweepBodiesAreTheBodyWhenEveryOneGivesASolid) {
  const struct {
    const char* name;
    std::vector<DVec3d> sweeps;  // one body per direction; a zero vector: no path
    bool noSweeps;
    bool swept;
  } cases[] = {
      {"one sweep", {{0, 0, 1}}, false, true},
      {"two sweeps", {{0, 0, 1}, {0, 0, -1}}, false, true},
      {"sweeps not wanted", {{0, 0, 1}}, true, false},
      {"a body without path", {{0, 0, 1}, {0, 0, 0}}, false, false},
      {"a body sweeping within its plane", {{0, 0, 1}, {1, 0, 0}}, false, false},
  };
  for (const auto& c : cases) {
    Begin();
    CClassMapping mapping(ifc4::IfcWall::Domain());
    TestExporter exporter(&mapping);
    exporter.makeBreps = [] { return NewBox(kWallRange); };
    // Captures c by reference. A zero direction gives the body a null path.
    exporter.makeSweepBodies = [&c](SweepBodyList& bodies) {
      for (const DVec3d& d : c.sweeps)
        bodies.push_back(NewSweepBody(d.x || d.y || d.z ? new CSweepBodyPathLine(d, 3000) : nullptr));
    };
    exporter.ComputePlacement();
    CRepresentations r;
    // When noSweeps is true, sweep bodies are refused.
    r.Collect(&exporter, c.noSweeps);
    // A body is always present, taken from the box when the sweeps are not used.
    ASSERT_FALSE(r.BodyItems().empty()) << c.name;
    // Counting extrusions in the whole design shows whether failed sweeps left solids behind.
    const size_t solids = CountOf(Design(), ifc4::IfcExtrudedAreaSolid::Domain());
    if (!c.swept) {
      EXPECT_EQ(solids, 0u) << c.name;
      EXPECT_EQ(rose_cast<ifc4::IfcExtrudedAreaSolid>(r.BodyItems()[0]), nullptr) << c.name;
      continue;
    }
    // One extrusion per sweep body, and each one is a body item.
    EXPECT_EQ(solids, c.sweeps.size()) << c.name;
    EXPECT_EQ(r.BodyItems().size(), c.sweeps.size()) << c.name;
    auto* wall = Placed(ifc4::IfcWall::Create(Design()));
    r.Write(wall, false, nullptr);
    const ifc4::IfcShapeRepresentation* body = ProductShape_FindRepresentation(wall, "Body");
    ASSERT_NE(body, nullptr) << c.name;
    // A body made of extrusions is typed SweptSolid.
    EXPECT_STREQ(body->RepresentationType(), "SweptSolid") << c.name;
    hsa::testing::ExpectValidIfcFile(Save("sweeps.ifc"), "IFC4");
  }
}

}  // namespace
