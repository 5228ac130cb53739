// A small file imported through the plug-in's key-in into the design and the design exported again
// to IFC2x3 and to the IFC4 Design Transfer View, in the test's own process: each opening of the
// file voids its element once in every written file, however many layers the element has.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/core/model.h>
#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <nlohmann/json.hpp>
#include <stepkit/rose.h>
#include <velmora/testing/ExportFixture.h>
#include <zephrin/MessageNumbers.h>

#include "FixtureFile.h"
#include "ImportExportFixture.h"
#include "PluginFixture.h"
#include "ifccheck_gtest.h"

namespace {

namespace fs = std::filesystem;
using otest::FixtureFile;
using otest::ImportExport;
using Point = FixtureFile::Point;
using otest::Attributes;
using otest::ExpectOutline;
using otest::OpeningKindsByHost;
using otest::OpeningsByHost;
using otest::Plan;
using otest::WrittenAs;
using otest::WrittenWall;

// A slab of five layers with three openings, and walls of three leaves (a standard wall and a plain
// one) with one: each opening is one IfcOpeningElement voiding its element, in both schemas.
TEST_F(ImportExport, EachOpeningVoidsItsLayeredElementOnce) {
  FixtureFile f;
  const auto layers = [&](int product, const std::vector<double>& thicknesses, const char* usage) {
    std::vector<int> made;
    for (size_t i = 0; i < thicknesses.size(); ++i)
      made.push_back(f.Add("IFCMATERIALLAYER(" +
                           FixtureFile::Ref(f.Add("IFCMATERIAL('Layer " + std::to_string(i + 1) + "')")) + "," +
                           FixtureFile::Real(thicknesses[i]) + ",$)"));
    const int set = f.Add("IFCMATERIALLAYERSET((" + FixtureFile::Refs(made) + "),'Set')");
    f.Add("IFCRELASSOCIATESMATERIAL('" + std::string("0fxLayers") + std::to_string(product) +
          std::string(22 - 9 - std::to_string(product).size(), '0') + "',#20,$,$,(" + FixtureFile::Ref(product) + ")," +
          FixtureFile::Ref(f.Add("IFCMATERIALLAYERSETUSAGE(" + FixtureFile::Ref(set) + "," + usage + ")")) + ")");
  };
  int openings = 0;
  const auto opening = [&](int host, const Point& at, double x, double y, double depth) {
    ++openings;
    const std::string n = std::to_string(openings);
    const int body = f.Shape({f.Extrusion(f.Rectangle(x, y), depth)}, "SweptSolid", false);
    const int made = f.Add("IFCOPENINGELEMENT('0fxOpening" + std::string(22 - 10 - n.size(), '0') + n +
                           "',#20,'Opening',$,'Opening'," + FixtureFile::Ref(f.Placement(at)) + "," +
                           FixtureFile::Ref(body) + ",$)");
    f.Add("IFCRELVOIDSELEMENT('0fxVoids" + std::string(22 - 8 - n.size(), '0') + n + "',#20,$,$," +
          FixtureFile::Ref(host) + "," + FixtureFile::Ref(made) + ")");
  };
  // 4 x 3 m, 500 thick in five layers of 100, three square holes through it.
  const int slab = f.Product("IFCSLAB", "0fxSlab000000000000001", "slab", f.Placement({0, 0, 0}),
                             f.Shape({f.Extrusion(f.Rectangle(4000, 3000), 500)}, "SweptSolid"), ",.FLOOR.");
  layers(slab, {100, 100, 100, 100, 100}, ".AXIS3.,.POSITIVE.,0.");
  for (double x : {500.0, 1500.0, 2500.0}) opening(slab, {x, 1000, -100}, 500, 500, 700);
  // 5 m long, 200 thick in leaves of 100, 50 and 50, 3 m high, a door through it.
  const auto wall = [&](const char* cls, const char* globalId, double y) {
    const int axis = f.Add(
        "IFCSHAPEREPRESENTATION(#5,'Axis','Curve2D',(" +
        FixtureFile::Ref(f.Add("IFCPOLYLINE((" + FixtureFile::Refs({f.Point2(0, 100), f.Point2(5000, 100)}) + "))")) +
        "))");
    const int body = f.Add("IFCSHAPEREPRESENTATION(#5,'Body','SweptSolid',(" +
                           FixtureFile::Ref(f.Extrusion(f.Rectangle(5000, 200), 3000)) + "))");
    const int shape = f.Add("IFCPRODUCTDEFINITIONSHAPE($,$,(" + FixtureFile::Refs({axis, body}) + "))");
    const int made = f.Product(cls, globalId, "wall", f.Placement({0, y, 0}), shape);
    layers(made, {100, 50, 50}, ".AXIS2.,.POSITIVE.,0.");
    opening(made, {1000, y - 100, 0}, 900, 400, 2100);
  };
  wall("IFCWALLSTANDARDCASE", "0fxLeavesStandard00001", 5000);
  wall("IFCWALL", "0fxLeavesPlain00000001", 8000);

  const std::map<std::wstring, std::string> written = ImportAndExport(f);
  ASSERT_FALSE(HasFailure());
  for (const auto& [view, text] : written) {
    SCOPED_TRACE(pw::ToUtf8(view));
    EXPECT_EQ(OpeningsByHost(text),
              (std::map<std::string, int>{
                  {"0fxSlab000000000000001", 3}, {"0fxLeavesStandard00001", 1}, {"0fxLeavesPlain00000001", 1}}));
  }
}

// A wall cut in two by an opening as high and as thick as itself, swept along the wall by its own
// width (as one authoring tool draws a gap), beside a door through it and a niche 60 deep in it: each
// cut takes what the file's opening takes, the wall keeps every opening, and the export writes each.
TEST_F(ImportExport, AWallCutInTwoKeepsEachOpeningAsDeepAsTheFileHasIt) {
  FixtureFile f;
  const int axis =
      f.Add("IFCSHAPEREPRESENTATION(#5,'Axis','Curve2D',(" +
            FixtureFile::Ref(f.Add("IFCPOLYLINE((" + FixtureFile::Refs({f.Point2(0, 62), f.Point2(5000, 62)}) + "))")) +
            "))");
  const int body = f.Add("IFCSHAPEREPRESENTATION(#5,'Body','SweptSolid',(" +
                         FixtureFile::Ref(f.Extrusion(f.Rectangle(5000, 124), 3500)) + "))");
  const int wall = f.Product("IFCWALLSTANDARDCASE", "0fxCutInTwo00000000001", "wall", f.Placement({0, 0, 0}),
                             f.Add("IFCPRODUCTDEFINITIONSHAPE($,$,(" + FixtureFile::Refs({axis, body}) + "))"));
  int openings = 0;
  const auto opening = [&](int solid, const Point& at) {
    const std::string n = std::to_string(++openings);
    const int made = f.Add("IFCOPENINGELEMENT('0fxCut" + std::string(22 - 6 - n.size(), '0') + n +
                           "',#20,'Opening',$,'Opening'," + FixtureFile::Ref(f.Placement(at)) + "," +
                           FixtureFile::Ref(f.Shape({solid}, "SweptSolid", false)) + ",$)");
    f.Add("IFCRELVOIDSELEMENT('0fxCutVoids" + std::string(22 - 11 - n.size(), '0') + n + "',#20,$,$," +
          FixtureFile::Ref(wall) + "," + FixtureFile::Ref(made) + ")");
  };
  // The wall's section (124 across, 3500 up) swept 124 along it from x = 2000.
  const int along = f.Add("IFCAXIS2PLACEMENT3D(" + FixtureFile::Ref(f.Point3({0, 0, 0})) + "," +
                          FixtureFile::Ref(f.Add("IFCDIRECTION((1.,0.,0.))")) + "," +
                          FixtureFile::Ref(f.Add("IFCDIRECTION((0.,1.,0.))")) + ")");
  opening(f.Add("IFCEXTRUDEDAREASOLID(" + FixtureFile::Ref(f.Rectangle(124, 3500)) + "," + FixtureFile::Ref(along) +
                ",#" + std::to_string(f.Up()) + ",124.)"),
          {2000, 0, 0});
  opening(f.Extrusion(f.Rectangle(900, 124), 2100), {3000, 0, 0});   // a door, flush with both faces
  opening(f.Extrusion(f.Rectangle(600, 60), 1000), {500, 0, 1000});  // a niche from the face y = 0

  const std::map<std::wstring, std::string> written = ImportAndExport(f);
  ASSERT_FALSE(HasFailure());
  // One wall, its cuts as deep as the file's openings.
  const std::vector<double> forms = FormVolumes();
  const double volume = std::accumulate(forms.begin(), forms.end(), 0.0);
  EXPECT_EQ(forms.size(), 1u);
  EXPECT_NEAR(volume, 5000.0 * 124 * 3500 - 124.0 * 124 * 3500 - 900.0 * 124 * 2100 - 600.0 * 60 * 1000, 1e3);
  for (const std::string& message : Messages())
    EXPECT_EQ(message.find("were suppressed"), std::string::npos) << message;
  for (const auto& [view, text] : written) {
    SCOPED_TRACE(pw::ToUtf8(view));
    EXPECT_EQ(OpeningsByHost(text), (std::map<std::string, int>{{"0fxCutInTwo00000000001", 3}}));
  }
}

// Openings drawn as boxes swept up the wall (across its height, not its thickness), as other tools
// draw them: a door and a window cutting the wall clean across are openings their fillers fill, a
// niche reaching one face a recess, in both schemas, beside a window swept across; in a plain wall, a
// standard wall without a layer set and one of three leaves.
TEST_F(ImportExport, OpeningsSweptUpAWallAreOpeningsWhereTheyCutItClean) {
  FixtureFile f;
  const struct {
    const char* cls;
    const char* globalId;
    bool axis, layers;
  } walls[] = {{"IFCWALL", "0fxSweptUpPlain0000001", false, false},
               {"IFCWALLSTANDARDCASE", "0fxSweptUpNoLayers0001", true, false},
               {"IFCWALLSTANDARDCASE", "0fxSweptUpLeaves000001", true, true}};
  int count = 0;
  const auto numbered = [](const std::string& head, int n) {
    const std::string digits = std::to_string(n);
    return head + std::string(22 - head.size() - digits.size(), '0') + digits;
  };
  for (const auto& w : walls) {
    const double y = 5000.0 * count;
    std::vector<int> representations;
    if (w.axis)
      representations.push_back(f.Add(
          "IFCSHAPEREPRESENTATION(#5,'Axis','Curve2D',(" +
          FixtureFile::Ref(f.Add("IFCPOLYLINE((" + FixtureFile::Refs({f.Point2(0, 100), f.Point2(5000, 100)}) + "))")) +
          "))"));
    const int wallAt = f.Placement({0, y, 0});
    const int wall =
        f.Product(w.cls, w.globalId, "wall", wallAt,
                  f.Shape({f.Extrusion(f.Rectangle(5000, 200), 3000)}, "SweptSolid", true, representations));
    if (w.layers) {
      std::vector<int> made;
      for (double thickness : {100.0, 50.0, 50.0})
        made.push_back(f.Add("IFCMATERIALLAYER(" + FixtureFile::Ref(f.Add("IFCMATERIAL('Leaf')")) + "," +
                             FixtureFile::Real(thickness) + ",$)"));
      const int usage = f.Add("IFCMATERIALLAYERSETUSAGE(" +
                              FixtureFile::Ref(f.Add("IFCMATERIALLAYERSET((" + FixtureFile::Refs(made) + "),'Set')")) +
                              ",.AXIS2.,.POSITIVE.,0.)");
      f.Add("IFCRELASSOCIATESMATERIAL('" + numbered("0fxSweptUpLayers", count) + "',#20,$,$,(" +
            FixtureFile::Ref(wall) + ")," + FixtureFile::Ref(usage) + ")");
    }
    // Each opening a box from `at` (the wall's coordinates) swept up by its height; a filler of the
    // class given fills it.
    const auto opening = [&](const Point& at, double width, double depth, double height, const char* filler) {
      ++count;
      const int made = f.Add(
          "IFCOPENINGELEMENT('" + numbered("0fxSweptUpOpening", count) + "',#20,'Opening',$,$," +
          FixtureFile::Ref(f.Placement({at.x, y + at.y, at.z})) + "," +
          FixtureFile::Ref(f.Shape({f.Extrusion(f.Rectangle(width, depth), height)}, "SweptSolid", false)) + ",$)");
      f.Add("IFCRELVOIDSELEMENT('" + numbered("0fxSweptUpVoids", count) + "',#20,$,$," + FixtureFile::Ref(wall) + "," +
            FixtureFile::Ref(made) + ")");
      if (!filler) return;
      const int product =
          f.Product(filler, numbered("0fxSweptUpFiller", count), "filler", f.Placement({at.x, y + 75, at.z}),
                    f.Shape({f.Extrusion(f.Rectangle(width, 50), height)}, "SweptSolid"),
                    "," + FixtureFile::Real(height) + "," + FixtureFile::Real(width));
      f.Add("IFCRELFILLSELEMENT('" + numbered("0fxSweptUpFills", count) + "',#20,$,$," + FixtureFile::Ref(made) + "," +
            FixtureFile::Ref(product) + ")");
    };
    opening({1000, 0, 0}, 900, 200, 2100, "IFCDOOR");         // flush with both faces
    opening({2500, -50, 900}, 1000, 300, 1200, "IFCWINDOW");  // beyond both faces
    opening({4000, 0, 1000}, 600, 60, 1000, nullptr);         // a niche from the face y = 0
    // And a window swept across the wall, flush with both faces.
    ++count;
    const int across = f.Add("IFCAXIS2PLACEMENT3D(" + FixtureFile::Ref(f.Point3({0, 0, 0})) + "," +
                             FixtureFile::Ref(f.Add("IFCDIRECTION((0.,1.,0.))")) + ",$)");
    const int sweep = f.Add("IFCEXTRUDEDAREASOLID(" + FixtureFile::Ref(f.Rectangle(600, 1200)) + "," +
                            FixtureFile::Ref(across) + ",#" + std::to_string(f.Up()) + ",200.)");
    const int made = f.Add("IFCOPENINGELEMENT('" + numbered("0fxSweptUpOpening", count) + "',#20,'Opening',$,$," +
                           FixtureFile::Ref(f.Placement({100, y, 2100})) + "," +
                           FixtureFile::Ref(f.Shape({sweep}, "SweptSolid", false)) + ",$)");
    f.Add("IFCRELVOIDSELEMENT('" + numbered("0fxSweptUpVoids", count) + "',#20,$,$," + FixtureFile::Ref(wall) + "," +
          FixtureFile::Ref(made) + ")");
  }

  const std::map<std::wstring, std::string> written = ImportAndExport(f);
  ASSERT_FALSE(HasFailure());
  const std::multiset<std::string> each{"Opening filled", "Opening filled", "Opening", "Recess"};
  for (const auto& [view, text] : written) {
    SCOPED_TRACE(pw::ToUtf8(view));
    EXPECT_EQ(
        OpeningKindsByHost(text),
        (std::map<std::string, std::multiset<std::string>>{
            {"0fxSweptUpPlain0000001", each}, {"0fxSweptUpNoLayers0001", each}, {"0fxSweptUpLeaves000001", each}}));
  }
}

// A standard wall without a layer set whose body is a faceted solid comes in as an element of that
// body: both schemas write it as a wall (the schema asks a standard wall of IFC4 for the usage of its
// layers, which it has none of), and the file passes the check.
TEST_F(ImportExport, AStandardWallOfNoLayersAndAFacetedBodyIsWrittenAsAWall) {
  FixtureFile f;
  const int axis =
      f.Add("IFCSHAPEREPRESENTATION(#5,'Axis','Curve2D',(" +
            FixtureFile::Ref(f.Add("IFCPOLYLINE((" + FixtureFile::Refs({f.Point2(0, 62), f.Point2(5000, 62)}) + "))")) +
            "))");
  f.Product("IFCWALLSTANDARDCASE", "0fxFacetedWall00000001", "wall", f.Placement({0, 0, 0}),
            f.Shape({f.Box({0, 0, 0}, {5000, 124, 3000})}, "Brep", true, {axis}));

  const std::map<std::wstring, std::string> written = ImportAndExport(f);
  ASSERT_FALSE(HasFailure());
  for (const auto& [view, text] : written) {
    SCOPED_TRACE(pw::ToUtf8(view));
    EXPECT_NE(text.find("=IFCWALL('0fxFacetedWall00000001'"), std::string::npos);
  }
}

// Texts of both kinds come in, placed where the file puts them: an annotation of an IfcTextLiteral,
// one of an IfcTextLiteralWithExtent turned a quarter (its text beyond ASCII), and one whose literal
// stands beside a curve, which comes in too. No export writes text: each leaves the three out and
// says so once, as a warning, and the run ends without error, its curves written.
TEST_F(ImportExport, TextsComeInAndEachExportLeavesThemOutWithOneNotice) {
  FixtureFile f;
  const auto annotation = [&](const char* globalId, const char* name, const Point& at, std::vector<int> items) {
    const int shape = f.Add("IFCPRODUCTDEFINITIONSHAPE($,$,(" +
                            FixtureFile::Ref(f.Add("IFCSHAPEREPRESENTATION(#5,'Annotation','Annotation2D',(" +
                                                   FixtureFile::Refs(items) + "))")) +
                            "))");
    f.Annotation(globalId, name, f.Placement(at), shape);
  };
  const auto at = [&](double x, double y, const char* direction) {
    return FixtureFile::Ref(f.Add("IFCAXIS2PLACEMENT2D(" + FixtureFile::Ref(f.Point2(x, y)) + "," + direction + ")"));
  };
  annotation("0fxText000000000000001", "plain", {1000, 2000, 0},
             {f.Add("IFCTEXTLITERAL('Room 1'," + at(100, 50, "$") + ",.LEFT.)")});
  const std::string quarter = FixtureFile::Ref(f.Add("IFCDIRECTION((0.,1.))"));
  annotation("0fxText000000000000002", "extent", {3000, 0, 0},
             {f.Add("IFCTEXTLITERALWITHEXTENT('K\\X2\\00FC\\X0\\che \\X2\\00E9\\X0\\t\\X2\\00E9\\X0\\'," +
                    at(0, 0, quarter.c_str()) + ",.RIGHT.," + FixtureFile::Ref(f.Add("IFCPLANAREXTENT(2000.,500.)")) +
                    ",'bottom-left')")});
  const int curve = f.Add("IFCPOLYLINE((" + FixtureFile::Refs({f.Point2(0, 0), f.Point2(1000, 0)}) + "))");
  annotation("0fxText000000000000003", "curve and text", {0, 5000, 0},
             {f.Add("IFCGEOMETRICCURVESET((" + FixtureFile::Ref(curve) + "))"),
              f.Add("IFCTEXTLITERAL('Axis A'," + at(200, 100, "$") + ",.LEFT.)")});

  const std::map<std::wstring, std::string> written =
      ImportAndExport(f, {{L"IFC2x3_CV", "IFC2X3"}, {L"IFC4_RV", "IFC4"}, {L"IFC4_DTV", "IFC4"}});
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(Messages(10), std::vector<std::string>{});
  const std::vector<std::string> briefs = Messages();
  EXPECT_NE(std::find(briefs.begin(), briefs.end(), Text(kVNIfcMsgObjectsImported, 3)), briefs.end());

  // What came in, by the annotation's name: each text with its place and the way it runs, the curve.
  std::multimap<std::string, std::string> made;
  for (const auto& entry : fs::directory_iterator(Scratch())) {
    if (entry.path().filename().string().rfind("house_", 0) != 0) continue;
    const nlohmann::json work = nlohmann::json::parse(otest::ReadFile(entry.path().string()));
    for (const auto& element : work["models"][0]["elements"]) {
      const auto& m = element.value("matrix", nlohmann::json::array());
      const std::string what =
          element["type"] == 17
              ? pw::FormatA("text '%s' at (%g, %g, %g) along (%g, %g)", element["text"].get<std::string>().c_str(),
                            element["origin"][0].get<double>(), element["origin"][1].get<double>(),
                            element["origin"][2].get<double>(), m[0].get<double>(), m[3].get<double>())
              : pw::FormatA("type %d", element["type"].get<int>()) + " " +
                    element.value("vertices", nlohmann::json()).dump();
      made.emplace(element.value("description", std::string()), what);
    }
  }
  EXPECT_EQ(made, (std::multimap<std::string, std::string>{
                      {"plain", "text 'Room 1' at (1100, 2050, 0) along (1, 0)"},
                      {"extent", "text 'K\u00fcche \u00e9t\u00e9' at (3000, 0, 0) along (0, 1)"},
                      {"curve and text", "type 3 [[0.0,5000.0,0.0],[1000.0,5000.0,0.0]]"},
                      {"curve and text", "text 'Axis A' at (200, 5100, 0) along (1, 0)"}}));

  for (const auto& [view, text] : written) {
    SCOPED_TRACE(pw::ToUtf8(view));
    EXPECT_EQ(text.find("IFCTEXTLITERAL"), std::string::npos);
    EXPECT_EQ(text.find("'0fxText000000000000001'"), std::string::npos);
    EXPECT_EQ(text.find("'0fxText000000000000002'"), std::string::npos);
    EXPECT_NE(text.find("=IFCANNOTATION('0fxText000000000000003'"), std::string::npos);
    std::vector<std::pair<int, std::string>> notices;  // the text notice, and every error
    for (const otest::LogRecord& r :
         otest::LogRecords(vtest::ReadExportLog(Path("out/back-" + pw::ToUtf8(view) + ".ifc.log"))))
      if (r.number == MSG_TEXTS_LEFT_OUT || r.priority == 10) notices.emplace_back(r.priority, r.text);
    EXPECT_EQ(notices,
              (std::vector<std::pair<int, std::string>>{{11, "3 texts were left out: no IFC export writes text"}}));
  }
}

// Where a second-level boundary of a written file lies: the unit normal of its surface's plane (either
// way: a surface model's faces need not run round it one way) and its centroid, moved by its space's
// placement (the spaces here stand unturned in one storey), its space and its element.
struct WrittenBoundary {
  double normal[3] = {0, 0, 0}, centroid[3] = {0, 0, 0};
  const RoseObject *space = nullptr, *element = nullptr, *counterpart = nullptr;
  bool internal = false;
};

std::map<const RoseObject*, WrittenBoundary> SecondLevelBoundaries(RoseDesign* design) {
  std::map<const RoseObject*, WrittenBoundary> out;
  for (RoseObject* relation : design->Instances()) {
    if (relation->Domain()->UpperName() != "IFCRELSPACEBOUNDARY2NDLEVEL") continue;
    WrittenBoundary& b = out[relation];
    const RoseSelect* space = relation->GetSelect("RelatingSpace");
    b.space = space ? space->GetObject() : nullptr;
    b.element = relation->GetObject("RelatedBuildingElement");
    b.counterpart = relation->GetObject("CorrespondingBoundary");
    const RoseAttribute* side = relation->FindAttribute("InternalOrExternalBoundary");
    b.internal = std::string(side->Underlying()->EnumeratorName(relation->GetEnum(side))) == "INTERNAL";
    const RoseObject* surface = relation->GetObject("ConnectionGeometry");
    const RoseSelect* relating = surface ? surface->GetSelect("SurfaceOnRelatingElement") : nullptr;
    const RoseObject* model = relating ? relating->GetObject() : nullptr;
    const RoseAggregate* shells = model ? model->GetAggregate("FbsmFaces") : nullptr;
    double area = 0;
    for (size_t i = 0; shells && i < shells->Size(); ++i) {
      const RoseAggregate* faces = shells->GetObject(i)->GetAggregate("CfsFaces");
      for (size_t j = 0; faces && j < faces->Size(); ++j) {
        const RoseAggregate* bounds = faces->GetObject(j)->GetAggregate("Bounds");
        const RoseObject* loop = bounds && bounds->Size() ? bounds->GetObject(0)->GetObject("Bound") : nullptr;
        const RoseAggregate* points = loop ? loop->GetAggregate("Polygon") : nullptr;
        std::vector<std::array<double, 3>> p;
        for (size_t k = 0; points && k < points->Size(); ++k) {
          const RoseAggregate* c = points->GetObject(k)->GetAggregate("Coordinates");
          p.push_back({c->GetDouble(0), c->GetDouble(1), c->GetDouble(2)});
        }
        double n[3] = {0, 0, 0}, mid[3] = {0, 0, 0};
        for (size_t k = 0; k < p.size(); ++k) {
          const auto &u = p[k], &v = p[(k + 1) % p.size()];
          n[0] += (u[1] - v[1]) * (u[2] + v[2]);
          n[1] += (u[2] - v[2]) * (u[0] + v[0]);
          n[2] += (u[0] - v[0]) * (u[1] + v[1]);
          for (int d = 0; d < 3; ++d) mid[d] += u[d] / static_cast<double>(p.size());
        }
        const double own = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2;
        for (int d = 0; d < 3; ++d) {
          b.normal[d] += n[d] / 2;
          b.centroid[d] += mid[d] * own;
        }
        area += own;
      }
    }
    const double length = std::sqrt(b.normal[0] * b.normal[0] + b.normal[1] * b.normal[1] + b.normal[2] * b.normal[2]);
    const RoseObject* placement = b.space ? b.space->GetObject("ObjectPlacement") : nullptr;
    const RoseObject* axes = placement ? placement->GetObject("RelativePlacement") : nullptr;
    const RoseAggregate* at = axes ? axes->GetObject("Location")->GetAggregate("Coordinates") : nullptr;
    for (int d = 0; length > 0 && area > 0 && d < 3; ++d) {
      b.normal[d] /= length;
      b.centroid[d] = b.centroid[d] / area + (at ? at->GetDouble(static_cast<size_t>(d)) : 0);
    }
  }
  return out;
}

// A wall that meets two spaces on several faces: one turning a corner between them, one bent along
// a quarter circle in eight straight pieces, and a straight one beside a space whose outline bends
// 5 along it (as files of older tools draw them). The Design Transfer View pairs each boundary with
// the one of the other space across the wall, face by face, and the export ends without error;
// each pair faces each other (parallel, their centroids across the wall from each other).
TEST_F(ImportExport, BoundariesOfAWallMeetingTwoSpacesOnSeveralFacesPairFaceByFace) {
  FixtureFile f;
  using Outline = std::vector<std::pair<double, double>>;
  const auto profile = [&](const Outline& points) {
    std::vector<int> ids;
    for (const auto& [x, y] : points) ids.push_back(f.Point2(x, y));
    ids.push_back(ids.front());
    return f.Add("IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$," +
                 FixtureFile::Ref(f.Add("IFCPOLYLINE((" + FixtureFile::Refs(ids) + "))")) + ")");
  };
  std::vector<int> spaces;
  int count = 0;
  const auto numbered = [&](const std::string& head) {
    const std::string digits = std::to_string(++count);
    return head + std::string(22 - head.size() - digits.size(), '0') + digits;
  };
  // Each case 10 m east of the one before: a wall of the outline, the two spaces.
  const auto add = [&](double east, const Outline& wall, const Outline& a, const Outline& b) {
    f.Product("IFCWALL", numbered("0fxTwoFaces"), "wall", f.Placement({east, 0, 0}),
              f.Shape({f.Extrusion(profile(wall), 3000)}, "SweptSolid"));
    for (const Outline* room : {&a, &b})
      spaces.push_back(f.Add("IFCSPACE('" + numbered("0fxTwoFacesSpace") + "',#20,'room',$,$," +
                             FixtureFile::Ref(f.Placement({east, 0, 0})) + "," +
                             FixtureFile::Ref(f.Shape({f.Extrusion(profile(*room), 2800)}, "SweptSolid")) +
                             ",$,.ELEMENT.,.INTERNAL.,$)"));
  };
  add(0, {{3000, 0}, {3200, 0}, {3200, 3200}, {0, 3200}, {0, 3000}, {3000, 3000}},
      {{0, 0}, {3000, 0}, {3000, 3000}, {0, 3000}},
      {{3200, 0}, {6200, 0}, {6200, 6200}, {0, 6200}, {0, 3200}, {3200, 3200}});
  Outline inner, outer;
  for (int i = 0; i <= 8; ++i) {
    const double angle = 3.14159265358979323846 / 16 * i;
    inner.push_back({3000 * std::cos(angle), 3000 * std::sin(angle)});
    outer.push_back({3200 * std::cos(angle), 3200 * std::sin(angle)});
  }
  Outline arcWall = inner, arcA = inner, arcB = outer;
  arcWall.insert(arcWall.end(), outer.rbegin(), outer.rend());
  arcA.insert(arcA.begin(), {0, 0});
  arcB.insert(arcB.end(), {{0, 6000}, {6000, 6000}, {6000, 0}});
  add(10000, arcWall, arcA, arcB);
  add(20000, {{3000, 0}, {3200, 0}, {3200, 4000}, {3000, 4000}},
      {{0, 0}, {3000, 0}, {3005, 2000}, {3000, 4000}, {0, 4000}}, {{3200, 0}, {6200, 0}, {6200, 4000}, {3200, 4000}});
  f.Add("IFCRELAGGREGATES('0fxTwoFacesRooms000001',#20,$,$,#13,(" + FixtureFile::Refs(spaces) + "))");

  const std::map<std::wstring, std::string> written = ImportAndExport(f);
  ASSERT_FALSE(HasFailure());
  const std::string log = otest::ReadFile(Path("out/back-IFC4_DTV.ifc.log"));
  EXPECT_EQ(log.find("ResID 123"), std::string::npos) << log;

  RoseDesign* design = RoseDesign::Read(Path("out/back-IFC4_DTV.ifc"));
  ASSERT_NE(design, nullptr);
  const std::map<const RoseObject*, WrittenBoundary> boundaries = SecondLevelBoundaries(design);
  // By the walls' GlobalIds: the pairs each has.
  std::map<std::string, int> pairs;
  for (const auto& [relation, b] : boundaries) {
    if (!b.internal) continue;
    ASSERT_NE(b.counterpart, nullptr) << relation->EntityId();
    const WrittenBoundary& other = boundaries.at(b.counterpart);
    EXPECT_EQ(other.counterpart, relation) << relation->EntityId();
    EXPECT_NE(other.space, b.space) << relation->EntityId();
    EXPECT_EQ(other.element, b.element) << relation->EntityId();
    const double facing = b.normal[0] * other.normal[0] + b.normal[1] * other.normal[1] + b.normal[2] * other.normal[2];
    EXPECT_GT(std::fabs(facing), 0.9999) << relation->EntityId();
    double across[3], along = 0;
    for (int d = 0; d < 3; ++d) {
      across[d] = other.centroid[d] - b.centroid[d];
      along += across[d] * b.normal[d];
    }
    for (int d = 0; d < 3; ++d) across[d] -= along * b.normal[d];
    EXPECT_LT(std::sqrt(across[0] * across[0] + across[1] * across[1] + across[2] * across[2]), 1.0)
        << relation->EntityId();
    // The arc's facets lie 200 cos(5.625 degrees) apart, the bent faces' centroids 2.5 into the wall.
    EXPECT_GT(std::fabs(along), 197.0) << relation->EntityId();
    EXPECT_LE(std::fabs(along), 200.0 + 1e-6) << relation->EntityId();
    ++pairs[b.element ? b.element->GetString("GlobalId") : ""];
  }
  // Both sides of each pair counted.
  EXPECT_EQ(pairs, (std::map<std::string, int>{
                       {"0fxTwoFaces00000000001", 4}, {"0fxTwoFaces00000000004", 16}, {"0fxTwoFaces00000000007", 4}}));
  RoseInterface::Trash(design);
  RoseInterface::EmptyTrash();
}

// A filled opening that only touches its element, as writers place them: a door's opening against a
// wall's face and swept away from it, a window's swept up to the other face and stopping there, a
// skylight's standing on a roof slab and swept up. The door or window it holds says the element is
// open there: each cuts into its element by its depth and is filled in both schemas, in a plain
// wall, a standard wall without layers and one of three leaves. An opening against a face that holds
// nothing is kept as the file has it (it cuts nothing), and a filled one beside the wall's face,
// swept along it, is named: its door fills no hole.
TEST_F(ImportExport, AFilledOpeningThatOnlyTouchesItsElementCutsIntoIt) {
  FixtureFile f;
  int count = 0;
  const auto numbered = [&](const std::string& head) {
    const std::string digits = std::to_string(++count);
    return head + std::string(22 - head.size() - digits.size(), '0') + digits;
  };
  const int alongX = f.Add("IFCDIRECTION((1.,0.,0.))");
  const int alongY = f.Add("IFCDIRECTION((0.,1.,0.))");
  const int backY = f.Add("IFCDIRECTION((0.,-1.,0.))");
  // An opening of a `width` x `height` profile at `at`, its plane's normal `axis` and its x `across`
  // (the profile's y is up for the walls' openings), swept `depth` along the normal; a filler of the
  // class given, 50 thick, at `fillerAt`, fills it.
  std::vector<int> openingIds;
  const auto opening = [&](int host, const Point& at, int axis, int across, double width, double height, double depth,
                           const char* filler, const Point& fillerAt) {
    const int position = f.Add("IFCAXIS2PLACEMENT3D(" + FixtureFile::Ref(f.Point3({0, 0, 0})) + "," +
                               FixtureFile::Ref(axis) + "," + FixtureFile::Ref(across) + ")");
    const int solid =
        f.Add("IFCEXTRUDEDAREASOLID(" + FixtureFile::Ref(f.Rectangle(width, height)) + "," +
              FixtureFile::Ref(position) + ",#" + std::to_string(f.Up()) + "," + FixtureFile::Real(depth) + ")");
    const int made = f.Add("IFCOPENINGELEMENT('" + numbered("0fxTouching") + "',#20,'Opening',$,$," +
                           FixtureFile::Ref(f.Placement(at)) + "," +
                           FixtureFile::Ref(f.Shape({solid}, "SweptSolid", false)) + ",$)");
    openingIds.push_back(made);
    f.Add("IFCRELVOIDSELEMENT('" + numbered("0fxTouchingVoids") + "',#20,$,$," + FixtureFile::Ref(host) + "," +
          FixtureFile::Ref(made) + ")");
    if (!filler) return;
    const int product = f.Product(filler, numbered("0fxTouchingFiller"), "filler", f.Placement(fillerAt),
                                  f.Shape({f.Extrusion(f.Rectangle(width, 50), height)}, "SweptSolid"),
                                  "," + FixtureFile::Real(height) + "," + FixtureFile::Real(width));
    f.Add("IFCRELFILLSELEMENT('" + numbered("0fxTouchingFills") + "',#20,$,$," + FixtureFile::Ref(made) + "," +
          FixtureFile::Ref(product) + ")");
  };
  const struct {
    const char* cls;
    const char* globalId;
    bool axis, layers;
  } walls[] = {{"IFCWALL", "0fxTouchingPlain000001", false, false},
               {"IFCWALLSTANDARDCASE", "0fxTouchingNoLayers001", true, false},
               {"IFCWALLSTANDARDCASE", "0fxTouchingLeaves00001", true, true}};
  for (size_t k = 0; k < std::size(walls); ++k) {
    const auto& w = walls[k];
    const double y = 5000.0 * static_cast<double>(k);
    std::vector<int> representations;
    if (w.axis)
      representations.push_back(f.Add(
          "IFCSHAPEREPRESENTATION(#5,'Axis','Curve2D',(" +
          FixtureFile::Ref(f.Add("IFCPOLYLINE((" + FixtureFile::Refs({f.Point2(0, 100), f.Point2(5000, 100)}) + "))")) +
          "))"));
    const int wall =
        f.Product(w.cls, w.globalId, "wall", f.Placement({0, y, 0}),
                  f.Shape({f.Extrusion(f.Rectangle(5000, 200), 3000)}, "SweptSolid", true, representations));
    if (w.layers) {
      std::vector<int> made;
      for (double thickness : {100.0, 50.0, 50.0})
        made.push_back(f.Add("IFCMATERIALLAYER(" + FixtureFile::Ref(f.Add("IFCMATERIAL('Leaf')")) + "," +
                             FixtureFile::Real(thickness) + ",$)"));
      const int usage = f.Add("IFCMATERIALLAYERSETUSAGE(" +
                              FixtureFile::Ref(f.Add("IFCMATERIALLAYERSET((" + FixtureFile::Refs(made) + "),'Set')")) +
                              ",.AXIS2.,.POSITIVE.,0.)");
      f.Add("IFCRELASSOCIATESMATERIAL('" + numbered("0fxTouchingLayers") + "',#20,$,$,(" + FixtureFile::Ref(wall) +
            ")," + FixtureFile::Ref(usage) + ")");
    }
    // Against the face y = 0, swept 200 away from it; swept up to the face y = 200 from 200 before it;
    // against the face y = 0 and holding nothing.
    opening(wall, {1000, y, 0}, backY, alongX, 900, 2100, 200, "IFCDOOR", {1000, y + 75, 0});
    opening(wall, {2500, y + 400, 900}, backY, alongX, 1000, 1200, 200, "IFCWINDOW", {2500, y + 75, 900});
    opening(wall, {4000, y, 1000}, backY, alongX, 600, 600, 200, nullptr, {});
  }
  // Beside the plain wall's face y = 0, swept along it.
  opening(f.Product("IFCWALL", "0fxTouchingBeside00001", "wall", f.Placement({0, 20000, 0}),
                    f.Shape({f.Extrusion(f.Rectangle(5000, 200), 3000)}, "SweptSolid")),
          {1000, 19800, 0}, alongX, alongY, 200, 2100, 900, "IFCDOOR", {1000, 20075, 0});
  const int besideOpening = openingIds.back();
  // A roof slab 200 thick at 3000, a skylight's opening standing on it and swept up.
  const int slab = f.Product("IFCSLAB", "0fxTouchingSlab0000001", "roof", f.Placement({0, 30000, 3000}),
                             f.Shape({f.Extrusion(f.Rectangle(4000, 3000), 200)}, "SweptSolid"), ",.ROOF.");
  opening(slab, {1000, 31000, 3200}, f.Up(), alongX, 600, 600, 300, "IFCWINDOW", {1000, 31000, 3050});

  const std::map<std::wstring, std::string> written = ImportAndExport(f);
  ASSERT_FALSE(HasFailure());
  // The opening beside the wall is named; nothing else is.
  EXPECT_EQ(Messages(11), (std::vector<std::string>{"Opening #" + std::to_string(besideOpening) +
                                                    " IfcOpeningElement lies beside the element it voids and cuts "
                                                    "nothing of it: what fills it fills no hole"}));
  // Each wall's body has the door and the window cut from it, the roof the skylight.
  std::multiset<long long> volumes;
  for (const double own : FormVolumes()) volumes.insert(std::llround(own / 1e6));  // litres
  const long long wall = std::llround((5000.0 * 200 * 3000 - 900.0 * 200 * 2100 - 1000.0 * 200 * 1200) / 1e6);
  EXPECT_EQ(volumes, (std::multiset<long long>{wall, wall, wall, std::llround(5000.0 * 200 * 3000 / 1e6),
                                               std::llround((4000.0 * 3000 * 200 - 600.0 * 600 * 200) / 1e6)}));
  for (const auto& [view, text] : written) {
    SCOPED_TRACE(pw::ToUtf8(view));
    const std::multiset<std::string> each{"Opening filled", "Opening filled", "Opening"};
    EXPECT_EQ(OpeningKindsByHost(text),
              (std::map<std::string, std::multiset<std::string>>{{"0fxTouchingPlain000001", each},
                                                                 {"0fxTouchingNoLayers001", each},
                                                                 {"0fxTouchingLeaves00001", each},
                                                                 {"0fxTouchingBeside00001", {"Opening"}},
                                                                 {"0fxTouchingSlab0000001", {"Opening filled"}}}));
  }
}

// Walls whose bodies stop short of their axes or run beyond them where other walls meet them (the
// corner another wall owns at an L, the wall a T ends at), or give way to a wall meeting their path,
// with their joints written as path connections of every kind, with and without the lines where
// they meet: each comes back with the outline its body has, in the same class and with the same
// material in every view. A wall of layers is a standard wall with the usage of its layers; one of
// a single material, or of none, a wall of that material.
TEST_F(ImportExport, WallsKeepTheirOutlineClassAndLayersInEveryView) {
  enum Meeting { kNoLines, kAtTheBodysEnds, kAtTheAxisEnds, kAlongTheMitres };
  const Plan notch = {{0, 0}, {1500, 0}, {1500, 100}, {1700, 100}, {1700, 0}, {2910, 0}, {2910, 250}, {0, 250}};
  const struct {
    const char* what;
    Plan outline;       // the wall's own, its axis from (0, 0) to (2910, 0), its layer left of it
    const char* layer;  // "usage", "material" or "none"
    Meeting lines;
    bool relatedAtItsEnd;  // the wall at its end relates it, rather than the other way round
    const char* cls;
    const char* material;
  } cases[] = {
      {"short of its axis at both ends",
       {{250, 0}, {2750, 0}, {2750, 250}, {250, 250}},
       "usage",
       kNoLines,
       false,
       "IFCWALLSTANDARDCASE",
       "layers 250"},
      {"short of its axis at both ends, cut where the walls meet, related at its end",
       {{250, 0}, {2750, 0}, {2750, 250}, {250, 250}},
       "usage",
       kAtTheBodysEnds,
       true,
       "IFCWALLSTANDARDCASE",
       "layers 250"},
      {"short of its axis at both ends, the lines at the axis' ends",
       {{250, 0}, {2750, 0}, {2750, 250}, {250, 250}},
       "usage",
       kAtTheAxisEnds,
       true,
       "IFCWALLSTANDARDCASE",
       "layers 250"},
      {"beyond its axis at both ends",
       {{-250, 0}, {3160, 0}, {3160, 250}, {-250, 250}},
       "usage",
       kAtTheAxisEnds,
       false,
       "IFCWALLSTANDARDCASE",
       "layers 250"},
      {"short of its axis at its start, beyond at its end",
       {{250, 0}, {3160, 0}, {3160, 250}, {250, 250}},
       "usage",
       kAtTheAxisEnds,
       true,
       "IFCWALLSTANDARDCASE",
       "layers 250"},
      {"mitred where the walls meet, related at its end",
       {{0, 0}, {2910, 0}, {2660, 250}, {250, 250}},
       "usage",
       kAlongTheMitres,
       true,
       "IFCWALLSTANDARDCASE",
       "layers 250"},
      {"giving way to the wall meeting its path", notch, "usage", kAtTheBodysEnds, false, "IFCWALLSTANDARDCASE",
       "layers 250"},
      {"of one material, short of its axis",
       {{250, 0}, {2750, 0}, {2750, 250}, {250, 250}},
       "material",
       kNoLines,
       false,
       "IFCWALL",
       "material"},
      {"of no material, beyond its axis",
       {{-250, 0}, {3160, 0}, {3160, 250}, {-250, 250}},
       "none",
       kAtTheAxisEnds,
       true,
       "IFCWALL",
       "material"},
  };
  FixtureFile f;
  int count = 0;
  const auto numbered = [&](const std::string& head) {
    const std::string digits = std::to_string(++count);
    return head + std::string(22 - head.size() - digits.size(), '0') + digits;
  };
  const auto polyline = [&](const Plan& points, bool closed) {
    std::vector<int> refs;
    for (const auto& [x, y] : points) refs.push_back(f.Point2(x, y));
    if (closed) refs.push_back(refs.front());
    return f.Add("IFCPOLYLINE((" + FixtureFile::Refs(refs) + "))");
  };
  // A standard wall placed at `at`, its x axis along (cos, sin), 3 m high, its axis from (0, 0) to
  // (length, 0) and its body the outline swept up; `layer` as in the cases, 250 thick.
  const auto wall = [&](const std::string& globalId, const Point& at, double cos, double sin, double length,
                        const Plan& outline, const std::string& layer) {
    const int axes = f.Add(
        "IFCAXIS2PLACEMENT3D(" + FixtureFile::Ref(f.Point3(at)) + ",#" + std::to_string(f.Up()) + "," +
        FixtureFile::Ref(f.Add("IFCDIRECTION((" + FixtureFile::Real(cos) + "," + FixtureFile::Real(sin) + ",0.))")) +
        ")");
    const int placement = f.Add("IFCLOCALPLACEMENT(#8," + FixtureFile::Ref(axes) + ")");
    const int axis = f.Add("IFCSHAPEREPRESENTATION(#5,'Axis','Curve2D',(" +
                           FixtureFile::Ref(polyline({{0, 0}, {length, 0}}, false)) + "))");
    const int profile =
        f.Add("IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$," + FixtureFile::Ref(polyline(outline, true)) + ")");
    const int made = f.Product("IFCWALLSTANDARDCASE", globalId, "wall", placement,
                               f.Shape({f.Extrusion(profile, 3000)}, "SweptSolid", true, {axis}));
    if (layer == "none") return made;
    const int brick = f.Add("IFCMATERIAL('Brick')");
    int material = brick;
    if (layer == "usage")
      material = f.Add(
          "IFCMATERIALLAYERSETUSAGE(" +
          FixtureFile::Ref(f.Add("IFCMATERIALLAYERSET((" +
                                 FixtureFile::Ref(f.Add("IFCMATERIALLAYER(" + FixtureFile::Ref(brick) + ",250.,$)")) +
                                 "),'Brick 250')")) +
          ",.AXIS2.,.POSITIVE.,0.)");
    f.Add("IFCRELASSOCIATESMATERIAL('" + numbered("0fxWallMaterial") + "',#20,$,$,(" + FixtureFile::Ref(made) + ")," +
          FixtureFile::Ref(material) + ")");
    return made;
  };
  // A path connection, with the lines where the walls meet (each in its wall's coordinates) or none.
  const auto connect = [&](int relating, int related, const char* relatingEnd, const char* relatedEnd,
                           const Plan* onRelating, const Plan* onRelated) {
    std::string geometry = "$";
    if (onRelating && onRelated)
      geometry = FixtureFile::Ref(f.Add("IFCCONNECTIONCURVEGEOMETRY(" + FixtureFile::Ref(polyline(*onRelating, false)) +
                                        "," + FixtureFile::Ref(polyline(*onRelated, false)) + ")"));
    f.Add("IFCRELCONNECTSPATHELEMENTS('" + numbered("0fxWallJoint") + "',#20,$,$," + geometry + "," +
          FixtureFile::Ref(relating) + "," + FixtureFile::Ref(related) + ",(),(),." + relatingEnd + ".,." + relatedEnd +
          ".)");
  };
  std::vector<std::string> subjects;
  for (size_t k = 0; k < std::size(cases); ++k) {
    const auto& c = cases[k];
    const double y = 10000.0 * static_cast<double>(k);
    subjects.push_back(numbered("0fxWallSubject"));
    const int subject = wall(subjects.back(), {0, y, 0}, 1, 0, 2910, c.outline, c.layer);
    double start = 2910, end = 0;
    for (const auto& [x, ignored] : c.outline) start = std::min(start, x), end = std::max(end, x);
    // The corner at its start is the wall beside it's, along y over x 0 to 250; its end meets the
    // path of a wall over x 2750 to 2910; a wall from below meets its path over x 1500 to 1700.
    const int corner = wall(numbered("0fxWallCorner"), {0, y + 2000, 0}, 0, -1, 2000,
                            {{0, 0}, {2000, 0}, {2000, 250}, {0, 250}}, "usage");
    const int across = wall(numbered("0fxWallAcross"), {2910, y - 1000, 0}, 0, 1, 3000,
                            {{0, 0}, {3000, 0}, {3000, 160}, {0, 160}}, "usage");
    const double reach = c.outline.size() > 4 ? 1600 : 1500;  // into the notch it makes
    const int below = wall(numbered("0fxWallBelow"), {1700, y - 1500, 0}, 0, 1, 1500,
                           {{0, 0}, {reach, 0}, {reach, 200}, {0, 200}}, "usage");
    const bool lined = c.lines != kNoLines;
    const double startLine = c.lines == kAtTheAxisEnds ? 0 : start, endLine = c.lines == kAtTheAxisEnds ? 2910 : end;
    const bool mitred = c.lines == kAlongTheMitres;
    const Plan atStart = mitred ? Plan{{0, 0}, {250, 250}} : Plan{{startLine, 0}, {startLine, 250}};
    const Plan atEnd = mitred ? Plan{{2910, 0}, {2660, 250}} : Plan{{endLine, 0}, {endLine, 250}};
    const Plan cornerEnd = {{2000, 250}, {1750, 250}}, acrossPath = {{1000, 160}, {1250, 160}};
    const Plan belowEnd = {{1500, 0}, {1500, 200}}, subjectPath = {{1500, 0}, {1700, 0}};
    connect(subject, corner, "ATSTART", "ATEND", lined ? &atStart : nullptr, lined ? &cornerEnd : nullptr);
    if (c.relatedAtItsEnd)
      connect(across, subject, "ATPATH", "ATEND", lined ? &acrossPath : nullptr, lined ? &atEnd : nullptr);
    else
      connect(subject, across, "ATEND", "ATPATH", lined ? &atEnd : nullptr, lined ? &acrossPath : nullptr);
    connect(below, subject, "ATEND", "ATPATH", lined ? &belowEnd : nullptr, lined ? &subjectPath : nullptr);
  }

  const std::vector<std::pair<const wchar_t*, const char*>> views = {
      {L"IFC2x3_CV", "IFC2X3"}, {L"IFC4_RV", "IFC4"}, {L"IFC4_DTV", "IFC4"}};
  const std::map<std::wstring, std::string> written = ImportAndExport(f, views);
  ASSERT_FALSE(HasFailure());
  for (const auto& [view, schema] : views) {
    SCOPED_TRACE(pw::ToUtf8(view));
    const std::string& text = written.at(view);
    const hsa::testing::ProductMeshes meshes =
        hsa::testing::ReadProductMeshes(pw::ToUtf8(W("out/back-" + pw::ToUtf8(view) + ".ifc")));
    if (!meshes.available) std::printf("note: web-ifc is not set up; the outlines are not read\n");
    EXPECT_EQ(meshes.read, meshes.available);
    for (size_t k = 0; k < std::size(cases); ++k) {
      const auto& c = cases[k];
      SCOPED_TRACE(c.what);
      const WrittenWall as = WrittenAs(text, subjects[k]);
      EXPECT_EQ(as.cls, c.cls);
      EXPECT_EQ(as.material, c.material);
      if (!meshes.available) continue;
      ASSERT_EQ(meshes.byGlobalId.count(subjects[k]), 1u);
      ExpectOutline(meshes.byGlobalId.at(subjects[k]).vertices, c.outline, {0, 10000.0 * static_cast<double>(k)}, 3000);
    }
  }
}

}  // namespace

// Openings of products whose bodies come in as boundary representations: a roof, a slab, a wall and
// a covering, each a plate 4000 x 3000 x 200 of faceted faces with a 600 x 600 hole through it (the
// wall's drawn with the hole already, the others whole), voided by an extruded opening or one of
// faceted faces, filled by a window or a door or by nothing; beside them a plate swept from a profile
// with such an opening. A body of faces carries no opening of its own: each hole is cut into the
// body, no export writes the opening or its filling, and the log names each such opening with the
// element it voids; the swept plate keeps its opening in both schemas and is named nowhere.
TEST_F(ImportExport, AnOpeningCutIntoABodyOfFacesIsNamed) {
  FixtureFile f;
  constexpr double kWidth = 4000, kDepth = 3000, kThick = 200, kHole = 600;
  constexpr Point kHoleAt{1000, 1000, 0};
  // The corners of a plate and, when asked, of its hole, in the plate's frame.
  const auto corners = [&](bool hole) {
    const double x0 = hole ? kHoleAt.x : 0, y0 = hole ? kHoleAt.y : 0;
    const double x1 = hole ? x0 + kHole : kWidth, y1 = hole ? y0 + kHole : kDepth;
    return std::vector<Point>{{x0, y0, 0},      {x1, y0, 0},      {x1, y1, 0},      {x0, y1, 0},
                              {x0, y0, kThick}, {x1, y0, kThick}, {x1, y1, kThick}, {x0, y1, kThick}};
  };
  const auto face = [&](const std::vector<int>& outer, const std::vector<int>& inner) {
    std::vector<int> bounds{f.Add(
        "IFCFACEOUTERBOUND(" + FixtureFile::Ref(f.Add("IFCPOLYLOOP((" + FixtureFile::Refs(outer) + "))")) + ",.T.)")};
    if (!inner.empty())
      bounds.push_back(f.Add("IFCFACEBOUND(" +
                             FixtureFile::Ref(f.Add("IFCPOLYLOOP((" + FixtureFile::Refs(inner) + "))")) + ",.T.)"));
    return f.Add("IFCFACE((" + FixtureFile::Refs(bounds) + "))");
  };
  // The plate's faces, each facing out of it; with the hole drawn, its bottom and top hold the hole
  // as an inner bound and four faces line it.
  const auto plate = [&](bool drawnWithHole) {
    std::vector<int> o, h;
    for (const Point& p : corners(false)) o.push_back(f.Point3(p));
    if (drawnWithHole)
      for (const Point& p : corners(true)) h.push_back(f.Point3(p));
    const auto at = [](const std::vector<int>& c, std::initializer_list<int> k) {
      std::vector<int> out;
      for (int i : k) out.push_back(c[static_cast<size_t>(i)]);
      return out;
    };
    std::vector<int> faces{face(at(o, {0, 3, 2, 1}), h.empty() ? std::vector<int>{} : at(h, {0, 1, 2, 3})),
                           face(at(o, {4, 5, 6, 7}), h.empty() ? std::vector<int>{} : at(h, {4, 7, 6, 5}))};
    for (const auto& side : {std::initializer_list<int>{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}})
      faces.push_back(face(at(o, side), {}));
    if (!h.empty())
      for (const auto& side : {std::initializer_list<int>{0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}})
        faces.push_back(face(at(h, side), {}));
    return f.Add("IFCFACETEDBREP(" + FixtureFile::Ref(f.Add("IFCCLOSEDSHELL((" + FixtureFile::Refs(faces) + "))")) +
                 ")");
  };
  const struct Case {
    const char *cls, *name;
    const char* tail;
    const char* globalId;
    bool faces, drawnWithHole, facetedOpening;
    const char* filler;
  } cases[] = {
      {"IFCROOF", "IfcRoof", ",.NOTDEFINED.", "0fxFacesRoof0000000001", true, false, false, "IFCWINDOW"},
      {"IFCSLAB", "IfcSlab", ",.ROOF.", "0fxFacesSlab0000000001", true, false, true, nullptr},
      {"IFCWALL", "IfcWall", "", "0fxFacesWall0000000001", true, true, false, "IFCDOOR"},
      {"IFCCOVERING", "IfcCovering", ",.CEILING.", "0fxFacesCovering000001", true, false, true, "IFCWINDOW"},
      {"IFCSLAB", "IfcSlab", ",.ROOF.", "0fxSweptSlab0000000001", false, false, false, nullptr},
  };
  std::vector<std::string> named;
  std::map<std::string, std::vector<Point>> expectedCorners;  // world, by GlobalId
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    const std::string n = std::to_string(k + 1);
    const Point origin{0, 5000.0 * static_cast<double>(k), 3000};
    const int body = c.faces ? plate(c.drawnWithHole) : f.Extrusion(f.Rectangle(kWidth, kDepth), kThick);
    const int product = f.Product(c.cls, c.globalId, "plate", f.Placement(origin),
                                  f.Shape({body}, c.faces ? "Brep" : "SweptSolid"), c.tail);
    // Through the plate from 100 below it to 100 above.
    const Point openingAt{origin.x + kHoleAt.x, origin.y + kHoleAt.y, origin.z - 100};
    const int tool = c.facetedOpening ? f.Box({0, 0, 0}, {kHole, kHole, kThick + 200})
                                      : f.Extrusion(f.Rectangle(kHole, kHole), kThick + 200);
    const int opening =
        f.Add("IFCOPENINGELEMENT('0fxFacesOpening" + std::string(22 - 15 - n.size(), '0') + n +
              "',#20,'Opening',$,'Opening'," + FixtureFile::Ref(f.Placement(openingAt)) + "," +
              FixtureFile::Ref(f.Shape({tool}, c.facetedOpening ? "Brep" : "SweptSolid", false)) + ",$)");
    f.Add("IFCRELVOIDSELEMENT('0fxFacesVoids" + std::string(22 - 13 - n.size(), '0') + n + "',#20,$,$," +
          FixtureFile::Ref(product) + "," + FixtureFile::Ref(opening) + ")");
    if (c.filler) {
      const int filler = f.Product(c.filler, "0fxFacesFiller" + std::string(22 - 14 - n.size(), '0') + n, "filler",
                                   f.Placement({openingAt.x, openingAt.y, origin.z + 50}),
                                   f.Shape({f.Extrusion(f.Rectangle(kHole, kHole), 100)}, "SweptSolid"),
                                   "," + FixtureFile::Real(kHole) + "," + FixtureFile::Real(kHole));
      f.Add("IFCRELFILLSELEMENT('0fxFacesFills" + std::string(22 - 13 - n.size(), '0') + n + "',#20,$,$," +
            FixtureFile::Ref(opening) + "," + FixtureFile::Ref(filler) + ")");
    }
    if (c.faces)
      named.push_back("Opening #" + std::to_string(opening) + " IfcOpeningElement of #" + std::to_string(product) +
                      " " + c.name +
                      " is cut into the body of the element it voids, which comes in as boundary representations: "
                      "no export writes the opening, and what fills it fills none");
    for (bool hole : {false, true})
      for (const Point& p : corners(hole)) expectedCorners[c.globalId].push_back({p.x, p.y + origin.y, p.z + origin.z});
  }

  const std::map<std::wstring, std::string> written = ImportAndExport(f);
  ASSERT_FALSE(HasFailure());
  std::vector<std::string> shown;
  for (const std::string& m : Messages())
    if (m.find("boundary representations") != std::string::npos) shown.push_back(m);
  EXPECT_EQ(shown, named);

  for (const auto& [view, text] : written) {
    SCOPED_TRACE(pw::ToUtf8(view));
    // The swept plate keeps its opening; the others' are cut into their bodies and written nowhere.
    EXPECT_EQ(OpeningKindsByHost(text),
              (std::map<std::string, std::multiset<std::string>>{{"0fxSweptSlab0000000001", {"Opening"}}}));
    const hsa::testing::ProductMeshes meshes =
        hsa::testing::ReadProductMeshes(pw::ToUtf8(W("out/back-" + pw::ToUtf8(view) + ".ifc")));
    if (!meshes.available) {
      std::printf("note: web-ifc is not set up; the exported bodies are not measured\n");
      continue;
    }
    ASSERT_TRUE(meshes.read);
    // Each plate's mesh is its outline and its hole's: the hole goes through it, whatever drew it.
    for (const auto& [globalId, points] : expectedCorners) {
      SCOPED_TRACE(globalId);
      const auto it = meshes.byGlobalId.find(globalId);
      ASSERT_NE(it, meshes.byGlobalId.end()) << "not meshed";
      std::set<std::array<double, 3>> expected;
      for (const Point& p : points) expected.insert({p.x, p.y, p.z});
      EXPECT_EQ(it->second.vertices, expected);
    }
  }
}
