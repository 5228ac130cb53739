// Doors and windows imported into an empty design and exported to IFC2x3, the IFC4 Reference View and
// the Design Transfer View, in the test's own process: each keeps the overall height and width its
// file gives (given none, what its body spans in its own placement), whatever it turns to in plan,
// whatever its body (a brep, swept up, swept across, a mapped surface model, mirrored) and whatever
// opening it fills; its body comes back as it was, its IFC2x3 box its body's in its own placement.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/port/text.h>

#include "FixtureFile.h"
#include "ImportExportFixture.h"
#include "ifccheck_gtest.h"

namespace {

using otest::FixtureFile;
using F = FixtureFile;
using Point = FixtureFile::Point;

const std::vector<std::pair<const wchar_t*, const char*>> kViews = {
    {L"IFC2x3_CV", "IFC2X3"}, {L"IFC4_RV", "IFC4"}, {L"IFC4_DTV", "IFC4"}};

// What a written file gives of a door or window, in millimetres: its overall height and width (-1
// unset) and the sizes of its 'Box' (-1 without one).
struct Written {
  double height = -1, width = -1;
  std::array<double, 3> box{-1, -1, -1};
};
Written WrittenFiller(const std::string& text, const std::string& globalId) {
  const std::map<std::string, std::string> lines = otest::InstanceLines(text);
  const double millimetres =
      std::regex_search(text, std::regex(R"(IFCSIUNIT\(\*,\.LENGTHUNIT\.,\$,\.METRE\.\))")) ? 1000.0 : 1.0;
  const auto length = [&](const std::string& value) { return value == "$" ? -1.0 : std::stod(value) * millimetres; };
  const auto at = [&](const std::string& ref) {
    const auto found = lines.find(ref);
    return found == lines.end() ? std::string() : found->second;
  };
  Written out;
  for (const auto& [ref, line] : lines) {
    if (line.find("('" + globalId + "'") == std::string::npos ||
        (line.rfind("IFCDOOR(", 0) != 0 && line.rfind("IFCWINDOW(", 0) != 0))
      continue;
    const std::vector<std::string> a = otest::Attributes(line);
    out.height = length(a[8]);
    out.width = length(a[9]);
    const std::string shape = at(a[6]);
    const std::regex reference(R"(#\d+)");
    for (auto it = std::sregex_iterator(shape.begin(), shape.end(), reference); it != std::sregex_iterator(); ++it) {
      const std::string representation = at(it->str());
      if (representation.find("'Box'") == std::string::npos) continue;
      const std::vector<std::string> r = otest::Attributes(representation);
      const std::vector<std::string> box = otest::Attributes(at(r[3].substr(1, r[3].size() - 2)));
      for (int k = 0; k < 3 && k + 1 < static_cast<int>(box.size()); ++k) out.box[k] = length(box[k + 1]);
    }
  }
  return out;
}

// A door or window as it should come back: its overall size and what its body spans in its own
// placement (across, through, up), in millimetres.
struct Expected {
  std::string globalId;
  double height, width;
  std::array<double, 3> body;
};

class ImportFrameSizes : public otest::ImportExport {
 protected:
  FixtureFile f;

  // Imports the file, exports it to the three views and checks each filler in each: it keeps its size;
  // IFC2x3 boxes its body in its own placement; web-ifc meshes its body as the file's, of the volume
  // of its body's box (`bodyVolume` false: of the file's mesh alone) and within the same world box.
  void ExpectFillersComeBack(const std::vector<Expected>& fillers, bool bodyVolume = true) {
    const std::map<std::wstring, std::string> written = ImportAndExport(f, kViews);
    ASSERT_FALSE(HasFailure());
    const hsa::testing::ProductMeshes file = hsa::testing::ReadProductMeshes(Path("fixture.ifc"));
    if (!file.available) std::printf("note: web-ifc is not set up; the bodies written are not measured\n");
    for (const auto& [view, text] : written) {
      SCOPED_TRACE(pw::ToUtf8(view));
      const hsa::testing::ProductMeshes& meshes = m_meshes[view];
      for (const Expected& e : fillers) {
        SCOPED_TRACE(e.globalId);
        const Written back = WrittenFiller(text, e.globalId);
        EXPECT_NEAR(back.height, e.height, 0.5);
        EXPECT_NEAR(back.width, e.width, 0.5);
        if (std::wstring(view) == L"IFC2x3_CV") {
          for (int k = 0; k < 3; ++k) EXPECT_NEAR(back.box[k], e.body[k], 0.5) << "the box along its axis " << k;
        }
        if (!meshes.available || !file.available) continue;
        ASSERT_EQ(meshes.byGlobalId.count(e.globalId), 1u);
        ASSERT_EQ(file.byGlobalId.count(e.globalId), 1u);
        const hsa::testing::ProductMesh& mesh = meshes.byGlobalId.at(e.globalId);
        const hsa::testing::ProductMesh& own = file.byGlobalId.at(e.globalId);
        if (bodyVolume) {
          EXPECT_NEAR(own.volume, e.body[0] * e.body[1] * e.body[2] * 1e-9, 1e-6) << "the file's, m3";
        }
        EXPECT_NEAR(mesh.volume, own.volume, 1e-6) << "cubic metres";
        const std::array<double, 6> box = Box(mesh), ownBox = Box(own);
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(box[k], ownBox[k], 1.0) << "the world box, bound " << k;
      }
    }
  }
  static std::array<double, 6> Box(const hsa::testing::ProductMesh& mesh) {
    std::array<double, 6> box{HUGE_VAL, HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (const auto& g : mesh.geometries)
      for (int k = 0; k < 3; ++k) box[k] = std::min(box[k], g.box[k]), box[k + 3] = std::max(box[k + 3], g.box[k + 3]);
    return box;
  }
  // A local placement in `relative`'s at `at`, its x axis along (xx, xy) and its z axis up.
  int Placed(int relative, const Point& at, double xx = 1, double xy = 0) {
    const int axes = f.Add("IFCAXIS2PLACEMENT3D(" + F::Ref(f.Point3(at)) + "," + F::Ref(f.Up()) + "," +
                           F::Ref(f.Direction(xx, xy, 0)) + ")");
    return f.Add("IFCLOCALPLACEMENT(" + F::Ref(relative) + "," + F::Ref(axes) + ")");
  }
  // An opening of the element in `relative`'s placement at `at`: its plan, `width` by `depth`, swept
  // up by `height`.
  int Opening(int element, int relative, const Point& at, double width, double depth, double height) {
    const int opening =
        f.Add("IFCOPENINGELEMENT('" + f.NumberedId("0fxFrameOpening") + "',#20,$,$,'Opening'," +
              F::Ref(Placed(relative, at)) + "," +
              F::Ref(f.Shape({f.Extrusion(f.Rectangle(width, depth), height)}, "SweptSolid", false)) + ",$)");
    f.Add("IFCRELVOIDSELEMENT('" + f.NumberedId("0fxFrameVoids") + "',#20,$,$," + F::Ref(element) + "," +
          F::Ref(opening) + ")");
    return opening;
  }
  void Fills(int opening, int filler) {
    f.Add("IFCRELFILLSELEMENT('" + f.NumberedId("0fxFrameFills") + "',#20,$,$," + F::Ref(opening) + "," +
          F::Ref(filler) + ")");
  }
  // A mapping of a representation map: moved only, or mirrored across x = `mirrorAt`.
  int MappedItem(int map, bool mirrored, double mirrorAt) {
    const std::string target =
        mirrored ? "IFCCARTESIANTRANSFORMATIONOPERATOR3D(" + F::Ref(f.Direction(-1, 0, 0)) + "," +
                       F::Ref(f.Direction(0, 1, 0)) + "," + F::Ref(f.Point3({mirrorAt, 0, 0})) + ",1.," +
                       F::Ref(f.Up()) + ")"
                 : "IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$," + F::Ref(f.Point3({0, 0, 0})) + ",1.,$)";
    return f.Add("IFCMAPPEDITEM(" + F::Ref(map) + "," + F::Ref(f.Add(target)) + ")");
  }
};

// How a filler's body is written in its own placement: a faceted brep, its plan swept up, its
// elevation swept across (its profile's y up and swept back through it, as writers draw a door's
// outline), a surface model of a representation map the fillers of its class share, or that map
// mirrored within the filler's width.
enum class Body { kBrep, kSweptUp, kSweptAcross, kMapped, kMirrored };

// Walls turned 0, 30, 90 and 200 degrees in plan, each with a door (50 thick, 900 by 2100) and a window
// (1200 by 1200) in openings through it, of each kind of body. On the even turns the file sizes the
// door otherwise than its body (2000 by 850) and the window not at all; on the odd ones the other way
// round. Each keeps its size, its body its size: the IFC2x3 export wrote the height of the opening's
// plan (the wall's thickness) and a box of the body's box in the world, the IFC4 views the width of
// the opening's profile along the world's x (nothing at a quarter turn, 2 mm at a hair beside it).
TEST_F(ImportFrameSizes, ADoorOrWindowKeepsItsSizeWhateverItTurnsToAndWhateverItsBody) {
  const double turns[] = {0, 30, 90, 200};
  const Body bodies[] = {Body::kBrep, Body::kSweptUp, Body::kSweptAcross, Body::kMapped, Body::kMirrored};
  struct Kind {
    const char* cls;
    double along, sill, width, height;  // where it stands in its wall, its body's size
    double fileHeight, fileWidth;       // the size its file gives it where it gives one
    bool sizedOnEvenTurns;
  };
  const Kind kinds[] = {{"IFCDOOR", 1000, 0, 900, 2100, 2000, 850, true},
                        {"IFCWINDOW", 2500, 900, 1200, 1200, 1150, 1250, false}};
  constexpr double kDepth = 50, kFrom = 75;  // the body's thickness and where it starts across the wall
  std::map<std::string, int> maps;           // by class
  std::vector<Expected> fillers;
  for (size_t b = 0; b < std::size(bodies); ++b)
    for (size_t t = 0; t < std::size(turns); ++t) {
      const double angle = turns[t] * std::numbers::pi / 180;
      const int wallAt = Placed(8, {8000.0 * static_cast<double>(b), 8000.0 * static_cast<double>(t), 0},
                                std::cos(angle), std::sin(angle));
      const int wall = f.Product("IFCWALL", f.NumberedId("0fxFrameWall"), "wall", wallAt,
                                 f.Shape({f.Extrusion(f.Rectangle(4000, 200), 3000)}, "SweptSolid"));
      for (const Kind& k : kinds) {
        const int opening = Opening(wall, wallAt, {k.along, 0, k.sill}, k.width, 200, k.height);
        const Point low{0, kFrom, 0}, high{k.width, kFrom + kDepth, k.height};
        int item = 0;
        std::string type = "SweptSolid";
        switch (bodies[b]) {
          case Body::kBrep:
            item = f.Box(low, high);
            type = "Brep";
            break;
          case Body::kSweptUp: {
            const int centre =
                f.Add("IFCAXIS2PLACEMENT2D(" + F::Ref(f.Point2(k.width / 2, kFrom + kDepth / 2)) + ",$)");
            item = f.Extrusion(f.Add("IFCRECTANGLEPROFILEDEF(.AREA.,$," + F::Ref(centre) + "," + F::Real(k.width) +
                                     "," + F::Real(kDepth) + ")"),
                               k.height);
            break;
          }
          case Body::kSweptAcross: {
            const int plane = f.Add("IFCAXIS2PLACEMENT3D(" + F::Ref(f.Point3({0, kFrom, 0})) + "," +
                                    F::Ref(f.Direction(0, -1, 0)) + "," + F::Ref(f.Direction(1, 0, 0)) + ")");
            item = f.Add("IFCEXTRUDEDAREASOLID(" + F::Ref(f.Rectangle(k.width, k.height)) + "," + F::Ref(plane) + "," +
                         F::Ref(f.Down()) + "," + F::Real(kDepth) + ")");
            break;
          }
          case Body::kMapped:
          case Body::kMirrored: {
            int& map = maps[k.cls];
            if (!map)
              map = f.Add("IFCREPRESENTATIONMAP(#7," +
                          F::Ref(f.Add("IFCSHAPEREPRESENTATION(#5,'Body','SurfaceModel',(" +
                                       F::Ref(f.SurfaceBox(low, high)) + "))")) +
                          ")");
            item = MappedItem(map, bodies[b] == Body::kMirrored, k.width);
            type = "MappedRepresentation";
            break;
          }
        }
        const bool sized = (t % 2 == 0) == k.sizedOnEvenTurns;
        const std::string globalId = f.NumberedId(std::string("0fx") + (k.cls[3] == 'D' ? "Door" : "Window"));
        const int filler =
            f.Product(k.cls, globalId, "filler", Placed(wallAt, {k.along, 0, k.sill}), f.Shape({item}, type),
                      sized ? "," + F::Real(k.fileHeight) + "," + F::Real(k.fileWidth) : ",$,$");
        Fills(opening, filler);
        fillers.push_back(
            {globalId, sized ? k.fileHeight : k.height, sized ? k.fileWidth : k.width, {k.width, kDepth, k.height}});
      }
    }
  ExpectFillersComeBack(fillers);
}

// A skylight as one writer gives it, in metres: a window lying flat on a roof, placed in the frame of
// the opening it fills (an opening of the roof, whose slab it aggregates, swept up through it from a
// rectangle turned a half), its body a surface model of a representation map its style holds with its
// plan, its overall height and width the writer's own (neither its body's nor its opening's). IFC2x3
// wrote the opening's plan, 1081 by 1029.
TEST_F(ImportFrameSizes, ASkylightOfAMappedSurfaceModelKeepsTheSizeItsFileGives) {
  f.Units("$", false);
  const int roofAt = Placed(8, {0, 0, 6});
  const int roof = f.Contained("IFCROOF('" + f.NumberedId("0fxSkylightRoof") + "',#20,'roof',$,$," + F::Ref(roofAt) +
                               ",$,$,.NOTDEFINED.)");
  const int slab = f.Add(
      "IFCSLAB('" + f.NumberedId("0fxSkylightSlab") + "',#20,'roof slab',$,$," + F::Ref(Placed(roofAt, {0, 0, 0})) +
      "," + F::Ref(f.Shape({f.Extrusion(f.Rectangle(7.966, 16.966), 0.457)}, "SweptSolid")) + ",$,.ROOF.)");
  f.Add("IFCRELAGGREGATES('" + f.NumberedId("0fxSkylightWhole") + "',#20,$,$," + F::Ref(roof) + ",(" + F::Ref(slab) +
        "))");
  const int openingAt = Placed(roofAt, {0.417, -17.383, 0});
  const int centre = f.Add("IFCAXIS2PLACEMENT2D(" + F::Ref(f.Point2(0, 0)) + ",$)");
  const int profile = f.Add("IFCRECTANGLEPROFILEDEF(.AREA.,$," + F::Ref(centre) + ",1.0291,1.0811)");
  const int turned = f.Add("IFCAXIS2PLACEMENT3D(" + F::Ref(f.Point3({0.959, 24.101, -1.067})) + "," + F::Ref(f.Up()) +
                           "," + F::Ref(f.Direction(-1, 0, 0)) + ")");
  const int opening = f.Add(
      "IFCOPENINGELEMENT('" + f.NumberedId("0fxSkylightOpening") + "',#20,$,$,'Opening'," + F::Ref(openingAt) + "," +
      F::Ref(f.Shape(
          {f.Add("IFCEXTRUDEDAREASOLID(" + F::Ref(profile) + "," + F::Ref(turned) + "," + F::Ref(f.Up()) + ",3.048)")},
          "SweptSolid", false)) +
      ",$)");
  f.Add("IFCRELVOIDSELEMENT('" + f.NumberedId("0fxSkylightVoids") + "',#20,$,$," + F::Ref(roof) + "," +
        F::Ref(opening) + ")");
  // The body lies flat, 1172.5 across, 1224.5 deep and 177.8 high; the plan its outline.
  const int surface = f.SurfaceBox({-0.8654, -0.8018, 4.1146}, {0.3071, 0.4227, 4.2924});
  const int bodyMap =
      f.Add("IFCREPRESENTATIONMAP(#7," +
            F::Ref(f.Add("IFCSHAPEREPRESENTATION(#5,'Body','SurfaceModel',(" + F::Ref(surface) + "))")) + ")");
  std::vector<int> edges;
  const std::pair<double, double> corners[] = {
      {0.2544, 0.3701}, {0.2544, -0.7491}, {-0.8128, -0.7491}, {-0.8128, 0.3701}};
  for (int i = 0; i < 4; ++i)
    edges.push_back(f.Add("IFCPOLYLINE((" + F::Ref(f.Point2(corners[i].first, corners[i].second)) + "," +
                          F::Ref(f.Point2(corners[(i + 1) % 4].first, corners[(i + 1) % 4].second)) + "))"));
  const int planMap = f.Add("IFCREPRESENTATIONMAP(#7," +
                            F::Ref(f.Add("IFCSHAPEREPRESENTATION(#5,'Plan','GeometricSet',(" +
                                         F::Ref(f.Add("IFCGEOMETRICSET((" + F::Refs(edges) + "))")) + "))")) +
                            ")");
  const int body =
      f.Add("IFCSHAPEREPRESENTATION(#5,'Body','MappedRepresentation',(" + F::Ref(MappedItem(bodyMap, false, 0)) + "))");
  const int plan =
      f.Add("IFCSHAPEREPRESENTATION(#5,'Plan','MappedRepresentation',(" + F::Ref(MappedItem(planMap, false, 0)) + "))");
  const std::string globalId = f.NumberedId("0fxSkylight");
  const int window = f.Contained("IFCWINDOW('" + globalId + "',#20,'skylight',$,'1180 x 1170mm'," +
                                 F::Ref(Placed(openingAt, {1.2382, 24.2905, -3.6576})) + "," +
                                 F::Ref(f.Add("IFCPRODUCTDEFINITIONSHAPE($,$,(" + F::Refs({body, plan}) + "))")) +
                                 ",'185337',0.6348000000000008,1.172537682966587)");
  const int lining = f.Add("IFCWINDOWLININGPROPERTIES('" + f.NumberedId("0fxSkylightLining") +
                           "',#20,'skylight',$,$,$,$,$,$,$,$,$,$)");
  const int style =
      f.Add("IFCWINDOWSTYLE('" + f.NumberedId("0fxSkylightStyle") + "',#20,'1180 x 1170mm',$,$,(" + F::Ref(lining) +
            "),(" + F::Refs({bodyMap, planMap}) + "),'185337',.NOTDEFINED.,.NOTDEFINED.,.F.,.F.)");
  f.Add("IFCRELDEFINESBYTYPE('" + f.NumberedId("0fxSkylightTyped") + "',#20,$,$,(" + F::Ref(window) + ")," +
        F::Ref(style) + ")");
  Fills(opening, window);
  ExpectFillersComeBack({{globalId, 634.8, 1172.5377, {1172.5, 1224.5, 177.8}}});
}

// A window of a sloping roof as one writer gives it, in metres: placed where its storey is, unturned,
// its body a representation map of a faceted brep and an extrusion in millimetres that its mapping
// scales by a thousandth and tilts 25 degrees; its opening a faceted brep through the roof's slab. Its
// size is the file's; the body spans 1747.3 by 3070 by 857.4 in its placement. IFC2x3 wrote 859 by
// 1747, the IFC4 views nothing.
TEST_F(ImportFrameSizes, AWindowOfATiltedScaledMapKeepsTheSizeItsFileGives) {
  f.Units("$", false);
  const int storeyAt = Placed(8, {0, 0, 0});
  const int slab = f.Product("IFCSLAB", f.NumberedId("0fxRoofSlab"), "roof", storeyAt,
                             f.Shape({f.Box({15, -31, 1.5}, {19, -25, 3.5})}, "Brep"), ",.ROOF.");
  const int opening =
      f.Add("IFCOPENINGELEMENT('" + f.NumberedId("0fxRoofOpening") + "',#20,$,$,'Opening'," + F::Ref(storeyAt) + "," +
            F::Ref(f.Shape({f.Box({16, -30.1, 1.4}, {18, -26.8, 3.6})}, "Brep", false)) + ",$)");
  f.Add("IFCRELVOIDSELEMENT('" + f.NumberedId("0fxRoofVoids") + "',#20,$,$," + F::Ref(slab) + "," + F::Ref(opening) +
        ")");
  const int glass = f.Add("IFCEXTRUDEDAREASOLID(" + F::Ref(f.Rectangle(2870, 1700)) + "," +
                          F::Ref(f.Add("IFCAXIS2PLACEMENT3D(" + F::Ref(f.Point3({100, 100, 60})) + ",$,$)")) + "," +
                          F::Ref(f.Up()) + ",20.)");
  const int map = f.Add("IFCREPRESENTATIONMAP(#7," +
                        F::Ref(f.Add("IFCSHAPEREPRESENTATION(#5,'Body','SolidModel',(" +
                                     F::Refs({f.Box({0, 0, 0}, {3070, 1900, 60}), glass}) + "))")) +
                        ")");
  const int target =
      f.Add("IFCCARTESIANTRANSFORMATIONOPERATOR3D(" + F::Ref(f.Direction(0, 1, 0)) + "," +
            F::Ref(f.Direction(-0.9063077870366501, 0, 0.4226182617406992)) + "," +
            F::Ref(f.Point3({17.73600158497062, -30.00000000000663, 2.199763530387711})) + ",0.001000000000000000," +
            F::Ref(f.Direction(0.4226182617403218, 0, 0.9063077870368260)) + ")");
  const int item = f.Add("IFCMAPPEDITEM(" + F::Ref(map) + "," + F::Ref(target) + ")");
  const std::string globalId = f.NumberedId("0fxRoofWindow");
  const int window = f.Product("IFCWINDOW", globalId, "Window01", Placed(storeyAt, {0, 0, 0}),
                               f.Shape({item}, "MappedRepresentation"), ",1.900000000000000,3.070000000000000");
  Fills(opening, window);
  // Its body, 3070 by 1900 by 60 and the glass 2870 by 1700 by 20 on it 100 in from its edges, tilted:
  // what spans farthest across and up is the slab's far edge, not the glass.
  const double c = 0.9063077870366501, s = 0.4226182617406992;
  std::vector<Expected> fillers = {{globalId, 1900, 3070, {1900 * c + 60 * s, 3070, 1900 * s + 60 * c}}};
  ExpectFillersComeBack(fillers, false);
}

// A door as one writer gives it, in millimetres: in a wall turned a hair over a quarter, placed in the
// frame of its opening (swept across from an elevation of the door's outline) and turned a half in
// it, its body a surface model of a representation map, a footprint beside it and a style of a right
// swing with lining and panel records; attributes it leaves derived. It keeps its 2100 by 800, where
// the IFC4 views wrote a width of 2 mm.
TEST_F(ImportFrameSizes, ADoorPlacedInItsOpeningTurnedAHalfKeepsTheSizeItsFileGives) {
  const int wallAt = Placed(8, {6200, -3600, 0}, 0.002928078562550, 0.999995713168777);
  const int wall = f.Product("IFCWALL", f.NumberedId("0fxHalfTurnWall"), "wall", wallAt,
                             f.Shape({f.Extrusion(f.Rectangle(4000, 200), 2800)}, "SweptSolid"));
  const int openingAt = Placed(wallAt, {127.27986931809664, 0, 0});
  const int outline = f.Add("IFCRECTANGLEPROFILEDEF(.AREA.,*," +
                            F::Ref(f.Add("IFCAXIS2PLACEMENT2D(" + F::Ref(f.Point2(400, 1050)) + "," +
                                         F::Ref(f.Add("IFCDIRECTION((1.,0.))")) + ")")) +
                            ",800.,2100.)");
  const int plane = f.Add("IFCAXIS2PLACEMENT3D(" + F::Ref(f.Point3({0, -5, 0})) + "," + F::Ref(f.Direction(0, -1, 0)) +
                          "," + F::Ref(f.Direction(1, 0, 0)) + ")");
  const int opening = f.Add(
      "IFCOPENINGELEMENT('" + f.NumberedId("0fxHalfTurnOpening") + "',#20,*,*,'Opening'," + F::Ref(openingAt) + "," +
      F::Ref(f.Shape(
          {f.Add("IFCEXTRUDEDAREASOLID(" + F::Ref(outline) + "," + F::Ref(plane) + "," + F::Ref(f.Down()) + ",210.)")},
          "SweptSolid", false)) +
      ",*)");
  f.Add("IFCRELVOIDSELEMENT('" + f.NumberedId("0fxHalfTurnVoids") + "',#20,*,*," + F::Ref(wall) + "," +
        F::Ref(opening) + ")");
  const int map =
      f.Add("IFCREPRESENTATIONMAP(#7," +
            F::Ref(f.Add("IFCSHAPEREPRESENTATION(#5,'Body','SurfaceModel',(" +
                         F::Ref(f.SurfaceBox({-0.0000683, -50.0000916, 0}, {800.0001221, 0.0001239, 2100})) + "))")) +
            ")");
  const int target =
      f.Add("IFCCARTESIANTRANSFORMATIONOPERATOR3D(" + F::Ref(f.Direction(1, 0, 0)) + "," +
            F::Ref(f.Direction(0, 1, 0)) + "," + F::Ref(f.Point3({0, 0, 0})) + ",1.," + F::Ref(f.Up()) + ")");
  const int body = f.Add("IFCSHAPEREPRESENTATION(#5,'Body','MappedRepresentation',(" +
                         F::Ref(f.Add("IFCMAPPEDITEM(" + F::Ref(map) + "," + F::Ref(target) + ")")) + "))");
  const int segment = f.Add("IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.," +
                            F::Ref(f.Add("IFCPOLYLINE((" + F::Refs({f.Point2(800, 0), f.Point2(0, 0)}) + "))")) + ")");
  const int footprint = f.Add("IFCSHAPEREPRESENTATION(#5,'FootPrint','GeometricCurveSet',(" +
                              F::Ref(f.Add("IFCGEOMETRICCURVESET((" +
                                           F::Ref(f.Add("IFCCOMPOSITECURVE((" + F::Ref(segment) + "),.F.)")) + "))")) +
                              "))");
  const std::string globalId = f.NumberedId("0fxHalfTurnDoor");
  const int door = f.Contained(
      "IFCDOOR('" + globalId + "',#20,*,*,*," + F::Ref(Placed(openingAt, {800, 100, 0}, -1, 0)) + "," +
      F::Ref(f.Add("IFCPRODUCTDEFINITIONSHAPE(*,*,(" + F::Refs({footprint, body}) + "))")) + ",*,2100.,800.)");
  const int panel = f.Add("IFCDOORPANELPROPERTIES('" + f.NumberedId("0fxHalfTurnPanel") +
                          "',#20,'Door Panel Properties',*,50.,.SWINGING.,1.,.RIGHT.,$)");
  const int lining = f.Add("IFCDOORLININGPROPERTIES('" + f.NumberedId("0fxHalfTurnLining") +
                           "',#20,'Door Lining Properties',*,$,$,$,$,$,$,$,$,$,$,$)");
  const int style = f.Add("IFCDOORSTYLE('" + f.NumberedId("0fxHalfTurnStyle") + "',#20,'door',*,*,(" +
                          F::Refs({lining, panel}) + "),$,*,.SINGLE_SWING_RIGHT.,.NOTDEFINED.,.F.,.F.)");
  f.Add("IFCRELDEFINESBYTYPE('" + f.NumberedId("0fxHalfTurnTyped") + "',#20,*,*,(" + F::Ref(door) + ")," +
        F::Ref(style) + ")");
  Fills(opening, door);
  ExpectFillersComeBack({{globalId, 2100, 800, {800, 50, 2100}}});
}

}  // namespace
