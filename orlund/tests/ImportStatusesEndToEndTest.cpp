// End to end in the test's own process: what the import leaves out of a product, or could not make of
// it, it says, and only what it made it counts as made. A clip whose boundary is no closed curve is
// left out and named, the rest of its body kept; an opening is named as cut into a body of faces only
// once its cut is made, a cut that fails is named as an error; a filled opening that only touches its
// elements is turned into them, swept or of faces; a mapped item that cannot be placed is left out
// and named, the items beside it kept; a product whose representation holds no shape is not made and
// is named, and so is a standard wall whose body cannot bound its layers. One file holds the cases of
// each test, imported once and exported to IFC2x3 and the IFC4 Design Transfer View.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>

#include "FixtureFile.h"
#include "ImportExportFixture.h"
#include "ifccheck_gtest.h"

namespace {

using otest::FixtureFile;
using Point = FixtureFile::Point;
using Points2 = std::vector<std::pair<double, double>>;

// A product of the fixture and what its exported mesh is: its volume (m3), and where lines through it
// cross it (distances from the line's point, millimetres), none where it runs through a hole.
struct Probe {
  hsa::testing::MeshProbe line;
  std::vector<double> crossings;
  const char* what;
};
struct Expected {
  std::string globalId;
  double volume;
  std::vector<Probe> probes;
};

class ImportStatuses : public otest::ImportExport {
 protected:
  // Imports the file, whose run fails for the errors it holds, and exports the design to IFC2x3 and
  // the Design Transfer View; the paths written, by view.
  std::map<std::string, std::string> ImportFailingAndExport(const FixtureFile& file) {
    std::ofstream(Path("fixture.ifc"), std::ios::binary) << file.Text();
    EXPECT_FALSE(Keyin(L"ifc import \"" + W("fixture.ifc") + L"\""));
    std::map<std::string, std::string> written;
    for (const auto& [view, schema] : {std::pair{"IFC2x3_CV", "IFC2X3"}, std::pair{"IFC4_DTV", "IFC4"}}) {
      const std::string path = Path(std::string("out/back-") + view + ".ifc");
      EXPECT_TRUE(Keyin(L"ifc export \"" + pw::FromUtf8(path) + L"\" M:" + pw::FromUtf8(view))) << view;
      hsa::testing::ExpectValidIfcFile(path, schema, false);
      written[view] = path;
    }
    return written;
  }
};

std::string Entity(int id, const char* cls) { return "#" + std::to_string(id) + " " + cls; }

TEST_F(ImportStatuses, WhatIsLeftOutOrCouldNotBeMadeIsNamedAndTheRestComesIn) {
  FixtureFile f;
  const auto R = [](int id) { return FixtureFile::Ref(id); };
  const auto real = [](double v) { return FixtureFile::Real(v); };
  const auto polyline = [&](const Points2& corners) {
    std::vector<int> points;
    for (const auto& [x, y] : corners) points.push_back(f.Point2(x, y));
    return f.Add("IFCPOLYLINE((" + FixtureFile::Refs(points) + "))");
  };
  const auto segment = [&](int parent) {
    return f.Add("IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.," + R(parent) + ")");
  };
  std::vector<Expected> expected;
  std::vector<std::pair<int, std::string>> shown;  // priority, brief: what the import must say

  // --- Clips. A body 3000 x 120 x 3150 clipped above 2500 over x up to 1500 by a bounded half-space
  // of a closed polyline, and above 2000 over the rest by one whose boundary is a composite curve of
  // two polylines and an arc hundreds of metres away, as one writer gives it.
  const auto halfSpace = [&](int boundary, double height) {
    const int plane =
        f.Add("IFCPLANE(" + R(f.Add("IFCAXIS2PLACEMENT3D(" + R(f.Point3({0, 0, height})) + ",$,$)")) + ")");
    return f.Add("IFCPOLYGONALBOUNDEDHALFSPACE(" + R(plane) + ",.F.,#7," + R(boundary) + ")");
  };
  const auto sound = [&] {
    return halfSpace(polyline({{-500, -500}, {1500, -500}, {1500, 620}, {-500, 620}, {-500, -500}}), 2500);
  };
  const auto broken = [&] {
    const int circle =
        f.Add("IFCCIRCLE(" + R(f.Add("IFCAXIS2PLACEMENT2D(" + R(f.Point2(400000, 300000)) + ",$)")) + ",1000.)");
    const int arc =
        f.Add("IFCTRIMMEDCURVE(" + R(circle) + ",(IFCPARAMETERVALUE(0.)),(IFCPARAMETERVALUE(1.5)),.T.,.PARAMETER.)");
    const int curve =
        f.Add("IFCCOMPOSITECURVE((" +
              FixtureFile::Refs({segment(polyline({{1500, -500}, {3500, -500}, {3500, 620}})), segment(arc),
                                 segment(polyline({{3500, 620}, {1500, 620}, {1500, -500}}))}) +
              "),.F.)");
    return halfSpace(curve, 2000);
  };
  const auto clipped = [&](const char* cls, const char* named, const char* globalId, double y, bool brokenFirst,
                           const char* tail) {
    const int left = broken();
    int body = f.Extrusion(f.Rectangle(3000, 120), 3150);
    for (const int clip : brokenFirst ? std::array{left, sound()} : std::array{sound(), left})
      body = f.Add("IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.," + R(body) + "," + R(clip) + ")");
    const int product = f.Product(cls, globalId, "clipped", f.Placement({0, y, 0}), f.Shape({body}, "Clipping"), tail);
    shown.push_back({11, "Clip " + Entity(left, "IfcPolygonalBoundedHalfSpace") + " of " + Entity(product, named) +
                             " cannot be read and was left out: its boundary is no closed curve; the rest of the "
                             "body is kept"});
    // Down through the sound clip, and through the one left out.
    expected.push_back({globalId,
                        (3.0 * 0.12 * 3.15 - 1.5 * 0.12 * 0.65),
                        {{{{750, y + 60, 5000}, {0, 0, -1}}, {2500, 5000}, "under the sound clip"},
                         {{{2250, y + 60, 5000}, {0, 0, -1}}, {1850, 5000}, "under the clip left out"}}});
    return product;
  };
  clipped("IFCWALL", "IfcWall", "0fxStatusClipWall00001", 0, false, "");
  clipped("IFCSLAB", "IfcSlab", "0fxStatusClipSlab00001", 1000, true, ",.FLOOR.");
  // A space clipped so comes in as the prism of its plan outline up to its highest point.
  const int space = clipped("IFCSPACE", "IfcSpace", "0fxStatusClipSpace0001", 2000, false, ",.ELEMENT.,.INTERNAL.,$");
  shown.push_back({11, Entity(space, "IfcSpace") +
                           " comes in as a space of its plan outline over its full height; the other shapes of its "
                           "body are not kept"});
  expected.back().volume = 3.0 * 0.12 * 3.15;
  for (Probe& p : expected.back().probes) p.crossings = {1850, 5000};

  // --- An opening cut into a body of faces, and one whose cut fails: a slab of one face 4000 x 3000,
  // an opening of an extruded square through it, and one of a box of faces turned about z (a tool
  // the kernel cannot cut faces by).
  constexpr double kSheetY = 4000;
  const int face = f.Add("IFCFACE((" +
                         R(f.Add("IFCFACEOUTERBOUND(" +
                                 R(f.Add("IFCPOLYLOOP((" +
                                         FixtureFile::Refs({f.Point3({0, 0, 0}), f.Point3({4000, 0, 0}),
                                                            f.Point3({4000, 3000, 0}), f.Point3({0, 3000, 0})}) +
                                         "))")) +
                                 ",.T.)")) +
                         "))");
  const int sheet =
      f.Product("IFCSLAB", "0fxStatusSheetSlab0001", "sheet", f.Placement({0, kSheetY, 0}),
                f.Shape({f.Add("IFCSHELLBASEDSURFACEMODEL((" + R(f.Add("IFCOPENSHELL((" + R(face) + "))")) + "))")},
                        "SurfaceModel"),
                ",.FLOOR.");
  const auto opening = [&](const std::string& globalId, int host, const Point& at, int item, const char* type) {
    const int made = f.Add("IFCOPENINGELEMENT('" + globalId + "',#20,'Opening',$,'Opening'," + R(f.Placement(at)) +
                           "," + R(f.Shape({item}, type, false)) + ",$)");
    f.Add("IFCRELVOIDSELEMENT('" + globalId.substr(0, 20) + "VV',#20,$,$," + R(host) + "," + R(made) + ")");
    return made;
  };
  const int cut = opening("0fxStatusSheetCut0001", sheet, {500, kSheetY + 500, -100},
                          f.Extrusion(f.Rectangle(600, 600), 200), "SweptSolid");
  std::vector<int> turned;
  const double a = 0.5, c = std::cos(a), s = std::sin(a);
  for (const double z : {-100.0, 100.0})
    for (const auto& [x, y] : Points2{{-300, -300}, {300, -300}, {300, 300}, {-300, 300}})
      turned.push_back(f.Point3({2500 + c * x - s * y, 1500 + s * x + c * y, z}));
  std::vector<int> boxFaces;
  for (const auto& k : {std::array{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}})
    boxFaces.push_back(f.Add(
        "IFCFACE((" +
        R(f.Add("IFCFACEOUTERBOUND(" +
                R(f.Add("IFCPOLYLOOP((" +
                        FixtureFile::Refs({turned[static_cast<size_t>(k[0])], turned[static_cast<size_t>(k[1])],
                                           turned[static_cast<size_t>(k[2])], turned[static_cast<size_t>(k[3])]}) +
                        "))")) +
                ",.T.)")) +
        "))"));
  const int fails = opening(
      "0fxStatusSheetFails01", sheet, {0, kSheetY, 0},
      f.Add("IFCFACETEDBREP(" + R(f.Add("IFCCLOSEDSHELL((" + FixtureFile::Refs(boxFaces) + "))")) + ")"), "Brep");
  shown.push_back({11, "Opening " + Entity(cut, "IfcOpeningElement") + " of " + Entity(sheet, "IfcSlab") +
                           " is cut into the body of the element it voids, which comes in as boundary "
                           "representations: no export writes the opening, and what fills it fills none"});
  shown.push_back({10, "Opening " + Entity(fails, "IfcOpeningElement") + " of " + Entity(sheet, "IfcSlab") +
                           " could not be cut into the body of the element it voids, which comes in as boundary "
                           "representations: the element comes in without that hole"});
  expected.push_back({"0fxStatusSheetSlab0001",
                      0.0,
                      {{{{800, kSheetY + 800, 1000}, {0, 0, -1}}, {}, "through the hole cut"},
                       {{{2500, kSheetY + 1500, 1000}, {0, 0, -1}}, {1000}, "where the cut failed"}}});

  // --- Filled openings that only touch their elements: a door's opening against the face y = 0 of a
  // wall 200 thick, swept away from it by 300, voiding a lining behind the wall (read first) and the
  // wall; and one against a wall of faces.
  const auto door = [&](int voids, const std::string& globalId, const Point& at) {
    const int made = f.Product("IFCDOOR", globalId, "door", f.Placement(at),
                               f.Shape({f.Extrusion(f.Rectangle(900, 50), 2100)}, "SweptSolid"), ",2100.,900.");
    f.Add("IFCRELFILLSELEMENT('" + globalId.substr(0, 20) + "FF',#20,$,$," + R(voids) + "," + R(made) + ")");
  };
  const auto awayTool = [&](double depth) {
    const int axes = f.Add("IFCAXIS2PLACEMENT3D(" + R(f.Point3({0, 0, 0})) + "," +
                           R(f.Add("IFCDIRECTION((0.,-1.,0.))")) + "," + R(f.Add("IFCDIRECTION((1.,0.,0.))")) + ")");
    return f.Add("IFCEXTRUDEDAREASOLID(" + R(f.Rectangle(900, 2100)) + "," + R(axes) + "," + R(f.Up()) + "," +
                 real(depth) + ")");
  };
  constexpr double kTouchY = 8000, kFacesY = 12000;
  const int wall = f.Product("IFCWALL", "0fxStatusTouchWall0001", "wall", f.Placement({0, kTouchY, 0}),
                             f.Shape({f.Extrusion(f.Rectangle(4000, 200), 3000)}, "SweptSolid"));
  const int lining = f.Product("IFCWALL", "0fxStatusTouchLining01", "lining", f.Placement({0, kTouchY + 200, 0}),
                               f.Shape({f.Extrusion(f.Rectangle(4000, 100), 3000)}, "SweptSolid"));
  const int both =
      f.Add("IFCOPENINGELEMENT('0fxStatusTouchOpen0001',#20,'Opening',$,'Opening'," +
            R(f.Placement({1000, kTouchY, 0})) + "," + R(f.Shape({awayTool(300)}, "SweptSolid", false)) + ",$)");
  f.Add("IFCRELVOIDSELEMENT('0fxStatusTouchVoids001',#20,$,$," + R(lining) + "," + R(both) + ")");
  f.Add("IFCRELVOIDSELEMENT('0fxStatusTouchVoids002',#20,$,$," + R(wall) + "," + R(both) + ")");
  door(both, "0fxStatusTouchDoor0001", {1000, kTouchY, 0});
  const int facesWall = f.Product("IFCWALL", "0fxStatusTouchFaces001", "wall of faces", f.Placement({0, kFacesY, 0}),
                                  f.Shape({f.Box({0, 0, 0}, {4000, 200, 3000})}, "Brep"));
  const int facesOpening = opening("0fxStatusFacesOpen001", facesWall, {1000, kFacesY, 0}, awayTool(200), "SweptSolid");
  door(facesOpening, "0fxStatusTouchDoor0002", {1000, kFacesY, 0});
  shown.push_back({11, "Opening " + Entity(facesOpening, "IfcOpeningElement") + " of " + Entity(facesWall, "IfcWall") +
                           " is cut into the body of the element it voids, which comes in as boundary "
                           "representations: no export writes the opening, and what fills it fills none"});
  // Along y through the door's hole and beside it.
  const auto throughAndBeside = [&](double y0, double thickness) {
    return std::vector<Probe>{{{{1450, y0 - 1000, 1000}, {0, 1, 0}}, {}, "through the door's hole"},
                              {{{3000, y0 - 1000, 1000}, {0, 1, 0}}, {1000, 1000 + thickness}, "beside the door"}};
  };
  expected.push_back({"0fxStatusTouchWall0001", 4.0 * 0.2 * 3.0 - 0.9 * 0.2 * 2.1, throughAndBeside(kTouchY, 200)});
  expected.push_back(
      {"0fxStatusTouchLining01", 4.0 * 0.1 * 3.0 - 0.9 * 0.1 * 2.1, throughAndBeside(kTouchY + 200, 100)});
  expected.push_back({"0fxStatusTouchFaces001", 4.0 * 0.2 * 3.0 - 0.9 * 0.2 * 2.1, throughAndBeside(kFacesY, 200)});

  // --- Chains of mapped items: a cube 500 mapped through two maps, each moving it by 1000 along x;
  // chains broken by a map's item without a target or without a map (alone, or beside a solid of the
  // product's own), a chain that comes back to itself, and chains of 32 and 33 maps.
  constexpr double kMapY = 16000;
  const auto rmap = [&](int representation) { return f.Add("IFCREPRESENTATIONMAP(#7," + R(representation) + ")"); };
  const auto mover = [&](double x) {
    return R(f.Add("IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$," + R(f.Point3({x, 0, 0})) + ",$,$)"));
  };
  const auto mapped = [&](const std::string& source, const std::string& target) {
    return f.Add("IFCMAPPEDITEM(" + source + "," + target + ")");
  };
  const auto mapping = [&](const std::vector<int>& items) {
    return f.Add("IFCSHAPEREPRESENTATION(#5,'Body','MappedRepresentation',(" + FixtureFile::Refs(items) + "))");
  };
  const auto cube = [&] {
    return rmap(
        f.Add("IFCSHAPEREPRESENTATION(#5,'Body','SweptSolid',(" + R(f.Extrusion(f.Rectangle(500, 500), 500)) + "))"));
  };
  const auto proxy = [&](const char* globalId, double y, const std::vector<int>& items) {
    return f.Product("IFCBUILDINGELEMENTPROXY", globalId, globalId, f.Placement({0, kMapY + y, 0}),
                     f.Shape(items, "MappedRepresentation"), ",$");
  };
  proxy("0fxStatusMapSound00001", 0, {mapped(R(rmap(mapping({mapped(R(cube()), mover(1000))}))), mover(1000))});
  expected.push_back({"0fxStatusMapSound00001",
                      0.125,
                      {{{{2250, kMapY + 250, 1000}, {0, 0, -1}}, {500, 1000}, "through the cube where it is mapped"},
                       {{{250, kMapY + 250, 1000}, {0, 0, -1}}, {}, "where the cube is drawn"}}});
  const auto notPlaced = [&](int item, int product) {
    shown.push_back({11, "Mapped item " + Entity(item, "IfcMappedItem") + " of " +
                             Entity(product, "IfcBuildingElementProxy") +
                             " cannot be placed and was left out: its map, the representation it maps or its target "
                             "is missing or cannot be read; the items beside it are kept"});
  };
  const auto notMade = [&](int product) {
    shown.push_back({10, Entity(product, "IfcBuildingElementProxy") +
                             " is not imported: nothing could be made of its representation"});
  };
  const int noTarget = mapped(R(cube()), "$");
  int product = proxy("0fxStatusMapNoTarget01", 1000, {mapped(R(rmap(mapping({noTarget}))), mover(1000))});
  notPlaced(noTarget, product);
  notMade(product);
  const int noSource = mapped("$", mover(0));
  product = proxy("0fxStatusMapNoSource01", 2000, {mapped(R(rmap(mapping({noSource}))), mover(1000))});
  notPlaced(noSource, product);
  notMade(product);
  const int besideBroken = mapped(R(cube()), "$");
  product = proxy("0fxStatusMapBeside0001", 3000,
                  {f.Extrusion(f.Rectangle(500, 500), 1000), mapped(R(rmap(mapping({besideBroken}))), mover(2000))});
  notPlaced(besideBroken, product);
  expected.push_back({"0fxStatusMapBeside0001",
                      0.25,
                      {{{{250, kMapY + 3250, 2000}, {0, 0, -1}}, {1000, 2000}, "through the solid beside"}}});
  // Refused where the reading of a chain never ends: the product is not made, its reason the item at
  // fault. A map whose representation maps the map itself (the representation, the map and its item
  // in turn), and a chain of 33 maps, the item of the first above the cube's the one that would map
  // the 33rd.
  std::map<std::string, std::string> refused;  // brief, the reason its details give
  const std::string itself = mover(0);
  const int cyclic = f.Add("IFCCARTESIANPOINT((0.,0.,0.))") + 1;
  f.Add("IFCSHAPEREPRESENTATION(#5,'Body','MappedRepresentation',(" + R(cyclic + 2) + "))");
  f.Add("IFCREPRESENTATIONMAP(#7," + R(cyclic) + ")");
  const int inCycle = f.Add("IFCMAPPEDITEM(" + R(cyclic + 1) + "," + itself + ")");
  product = proxy("0fxStatusMapCyclic0001", 4000, {mapped(R(cyclic + 1), mover(0))});
  notMade(product);
  refused[shown.back().second] =
      Entity(inCycle, "IfcMappedItem") + ": its mapped representation maps itself, or maps more than 32 levels deep";
  // Maps are read 32 deep (the cube's own and 31 moving it by 10 each); 33 are too deep. Each chain
  // its own: a map read once is kept for the next item mapping it.
  const auto chain = [&](int wrappers, std::vector<int>* items) {
    int map = cube();
    for (int k = 0; k < wrappers; ++k) {
      items->push_back(mapped(R(map), mover(10)));
      map = rmap(mapping({items->back()}));
    }
    return map;
  };
  std::vector<int> items;
  proxy("0fxStatusMapThirtyTwo1", 6000, {mapped(R(chain(31, &items)), mover(0))});
  expected.push_back({"0fxStatusMapThirtyTwo1",
                      0.125,
                      {{{{560, kMapY + 6250, 1000}, {0, 0, -1}}, {500, 1000}, "through the cube 31 maps move"}}});
  items.clear();
  product = proxy("0fxStatusMapTooDeep001", 5000, {mapped(R(chain(32, &items)), mover(0))});
  notMade(product);
  refused[shown.back().second] =
      Entity(items[0], "IfcMappedItem") + ": its mapped representation maps itself, or maps more than 32 levels deep";

  // --- Representations that hold no shape: a material's definition (a styled representation of its
  // colour), and the supertype holding only such a style. Neither product is made; each is named, the
  // first with its reason.
  constexpr double kStyleY = 24000;
  const auto style = [&] {
    const int shading = f.Add("IFCSURFACESTYLESHADING(" + R(f.Add("IFCCOLOURRGB($,0.6,0.3,0.2)")) + ")");
    const int assigned = f.Add("IFCPRESENTATIONSTYLEASSIGNMENT((" +
                               R(f.Add("IFCSURFACESTYLE('Brick',.BOTH.,(" + R(shading) + "))")) + "))");
    return f.Add("IFCSTYLEDREPRESENTATION(#5,'Style','Material',(" +
                 R(f.Add("IFCSTYLEDITEM($,(" + R(assigned) + "),$)")) + "))");
  };
  const int definition =
      f.Add("IFCMATERIALDEFINITIONREPRESENTATION($,$,(" + R(style()) + ")," + R(f.Add("IFCMATERIAL('Brick')")) + ")");
  product = f.Product("IFCBUILDINGELEMENTPROXY", "0fxStatusMaterialShape", "material", f.Placement({0, kStyleY, 0}),
                      definition, ",$");
  notMade(product);
  refused[shown.back().second] = Entity(product, "IfcBuildingElementProxy") + ": its Representation " +
                                 Entity(definition, "IfcMaterialDefinitionRepresentation") +
                                 " is a material's, which holds no shape";
  notMade(f.Product("IFCBUILDINGELEMENTPROXY", "0fxStatusStyleOnly0001", "style only", f.Placement({2000, kStyleY, 0}),
                    f.Add("IFCPRODUCTREPRESENTATION($,$,(" + R(style()) + "))"), ",$"));

  const std::map<std::string, std::string> written = ImportFailingAndExport(f);
  ASSERT_FALSE(HasFailure());
  // Each case named once, each error one of them, no other warning of these kinds.
  std::multiset<std::pair<int, std::string>> given;
  for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("messageCentre")) {
    const std::string brief = e.Get("brief");
    const int priority = static_cast<int>(e.Number("priority"));
    if (priority == 10 ? brief != Text(28)
                       : (brief.rfind("Clip ", 0) == 0 || brief.rfind("Opening ", 0) == 0 ||
                          brief.find(" comes in as a space ") != std::string::npos ||
                          brief.rfind("Mapped item ", 0) == 0 || brief.rfind("The cut of", 0) == 0))
      given.insert({priority, brief});
  }
  const std::multiset<std::pair<int, std::string>> named(shown.begin(), shown.end());
  EXPECT_EQ(given, named);
  for (const auto& [brief, reason] : refused) {
    std::string details;
    for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("messageCentre"))
      if (e.Get("brief") == brief) details = e.Get("details");
    EXPECT_NE(details.find("\n" + reason), std::string::npos) << brief << ": " << details;
  }

  std::vector<hsa::testing::MeshProbe> lines;
  for (const Expected& e : expected)
    for (const Probe& p : e.probes) lines.push_back(p.line);
  for (const auto& [view, path] : written) {
    SCOPED_TRACE(view);
    const hsa::testing::ProductMeshes meshes = hsa::testing::ReadProductMeshes(path, lines);
    if (!meshes.available) {
      std::printf("note: web-ifc is not set up; the exported bodies are not measured\n");
      return;
    }
    ASSERT_TRUE(meshes.read);
    size_t line = 0;
    for (const Expected& e : expected) {
      SCOPED_TRACE(e.globalId);
      const auto it = meshes.byGlobalId.find(e.globalId);
      if (it == meshes.byGlobalId.end()) {
        ADD_FAILURE() << "not written or not meshed";
        line += e.probes.size();
        continue;
      }
      if (e.volume > 0) {
        EXPECT_NEAR(it->second.volume, e.volume, 1e-3 * e.volume);
      }
      ASSERT_EQ(it->second.crossings.size(), lines.size());
      for (const Probe& p : e.probes) {
        SCOPED_TRACE(p.what);
        const std::vector<double>& crossings = it->second.crossings[line++];
        EXPECT_EQ(crossings.size(), p.crossings.size()) << ::testing::PrintToString(crossings);
        for (size_t k = 0; k < std::min(crossings.size(), p.crossings.size()); ++k)
          EXPECT_NEAR(crossings[k], p.crossings[k], 0.5);
      }
    }
  }
}

// A standard wall whose body cannot bound its layers (its profile has no area, or crosses itself, as
// a careless writer draws it) is not made of its axis and layers alone, which is no wall of the file:
// it is named as any product nothing could be made of (message 119), and the run fails. A sound one
// beside them comes in and goes out as the standard wall it is.
TEST_F(ImportStatuses, AStandardWallWhoseBodyCannotBoundItIsNamedNotMadeOfItsAxis) {
  using Plan = std::vector<std::pair<double, double>>;
  const struct Case {
    const char* what;
    const char* globalId;
    Plan outline;  // closed by the writer's polyline; the axis from (0, 0) to (4000, 0)
    bool made;
  } cases[] = {
      {"sound", "0fxUnboundSound0000001", {{0, -100}, {4000, -100}, {4000, 100}, {0, 100}}, true},
      {"no area", "0fxUnboundNoArea00001", {{0, 0}, {2000, 0}, {4000, 0}}, false},
      {"crossing itself", "0fxUnboundCrossing001", {{0, -100}, {4000, 100}, {4000, -100}, {0, 100}}, false},
  };
  FixtureFile f;
  const auto polyline = [&](const Plan& points, bool closed) {
    std::vector<int> refs;
    for (const auto& [x, y] : points) refs.push_back(f.Point2(x, y));
    if (closed) refs.push_back(refs.front());
    return f.Add("IFCPOLYLINE((" + FixtureFile::Refs(refs) + "))");
  };
  std::vector<std::pair<int, std::string>> named;
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    const int axis = f.Add("IFCSHAPEREPRESENTATION(#5,'Axis','Curve2D',(" +
                           FixtureFile::Ref(polyline({{0, 0}, {4000, 0}}, false)) + "))");
    const int profile =
        f.Add("IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$," + FixtureFile::Ref(polyline(c.outline, true)) + ")");
    const int wall = f.Product("IFCWALLSTANDARDCASE", c.globalId, c.what, f.Placement({0, 3000.0 * k, 0}),
                               f.Shape({f.Extrusion(profile, 3000)}, "SweptSolid", true, {axis}));
    const int layer = f.Add("IFCMATERIALLAYER(" + FixtureFile::Ref(f.Add("IFCMATERIAL('Brick')")) + ",200.,$)");
    const int set = f.Add("IFCMATERIALLAYERSET((" + FixtureFile::Ref(layer) + "),'Brick')");
    f.Add("IFCRELASSOCIATESMATERIAL('" + f.NumberedId("0fxUnboundLayers") + "',#20,$,$,(" + FixtureFile::Ref(wall) +
          ")," +
          FixtureFile::Ref(f.Add("IFCMATERIALLAYERSETUSAGE(" + FixtureFile::Ref(set) + ",.AXIS2.,.POSITIVE.,-100.)")) +
          ")");
    if (!c.made)
      named.push_back(
          {10, Entity(wall, "IfcWallStandardCase") + " is not imported: nothing could be made of its representation"});
  }
  const std::map<std::string, std::string> written = ImportFailingAndExport(f);
  ASSERT_FALSE(HasFailure());
  std::vector<std::pair<int, std::string>> given;
  for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("messageCentre"))
    if (e.Get("brief").find(" is not imported: ") != std::string::npos)
      given.push_back({static_cast<int>(e.Number("priority")), e.Get("brief")});
  EXPECT_EQ(given, named);
  for (const auto& [view, path] : written) {
    SCOPED_TRACE(view);
    const std::string text = otest::ReadFile(path);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(otest::WrittenAs(text, c.globalId).cls, c.made ? "IFCWALLSTANDARDCASE" : "");
    }
  }
}

}  // namespace
