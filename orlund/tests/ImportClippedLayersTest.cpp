// Standard walls of one, two and three layers whose bodies are extrusions clipped by polygonal bounded
// half-spaces (under a sloping top, stepped at the start, notched at the end's foot, a clip flush with
// the end that takes nothing), placed at several angles, imported into an empty design and exported
// to IFC2x3 and the IFC4 Design Transfer View: each comes back in both as a standard wall with the
// usage of its layers, its mesh the file's; a layered one in both as its extrusion clipped by one
// bounded half-space a clip of the file.
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/port/text.h>

#include "FixtureFile.h"
#include "ImportExportFixture.h"
#include "ifccheck_gtest.h"

namespace {

using otest::FixtureFile;
using F = FixtureFile;

constexpr double kLength = 4000, kHeight = 3000;

// How a clip of the file cuts the wall, in the wall's frame (its axis from (0, 0) to (kLength, 0),
// its layers from the axis to its left).
enum class Clip {
  kSlopingTop,  // takes what lies above z = 2500 + 0.1 x
  kStartStep,   // takes what lies above 2000 from the start to x = 1000
  kEndNotch,    // takes the end's foot: x beyond kLength - 300, z below 1500
  kFlushEnd,    // takes what lies beyond the end: nothing
  kFlushTop,    // takes what lies above the top: nothing
};

double Top(const std::vector<Clip>& clips, double x) {
  double top = kHeight;
  for (const Clip c : clips) {
    if (c == Clip::kSlopingTop) top = std::min(top, 2500 + 0.1 * x);
    if (c == Clip::kStartStep && x < 1000) top = std::min(top, 2000.0);
  }
  return top;
}

double Foot(const std::vector<Clip>& clips, double x) {
  for (const Clip c : clips)
    if (c == Clip::kEndNotch && x > kLength - 300) return 1500;
  return 0;
}

struct WallCase {
  const char* what;
  std::vector<double> layers;  // thicknesses, from the axis to its left
  std::vector<Clip> clips;     // the first cuts the extrusion, each next the result before it
  double degrees;              // its placement's x axis from the storey's
  double Thickness() const {
    double t = 0;
    for (double l : layers) t += l;
    return t;
  }
  // Cubic metres: the band's section along the axis, each millimetre's the height its clips leave.
  double Volume() const {
    double area = 0;
    // Each millimetre's middle: the height is linear within each, its steps on whole millimetres.
    for (int x = 0; x < static_cast<int>(kLength); ++x) area += Top(clips, x + 0.5) - Foot(clips, x + 0.5);
    return area * Thickness() * 1e-9;
  }
};

const WallCase kCases[] = {
    {"one layer under a sloping top", {240}, {Clip::kSlopingTop}, 0},
    {"two layers under a sloping top, turned", {100, 140}, {Clip::kSlopingTop}, 30},
    {"two layers notched at the end's foot, turned", {100, 140}, {Clip::kEndNotch}, 66.5},
    {"three layers under a sloping top and notched at the end's foot, turned",
     {100, 50, 90},
     {Clip::kSlopingTop, Clip::kEndNotch},
     200},
    {"three layers under a sloping top, stepped at the start",
     {100, 50, 90},
     {Clip::kSlopingTop, Clip::kStartStep},
     -90},
    {"two layers under a sloping top, clipped flush with the end", {120, 120}, {Clip::kSlopingTop, Clip::kFlushEnd}, 0},
    {"two layers clipped flush with the end and with the top", {120, 120}, {Clip::kFlushEnd, Clip::kFlushTop}, 30},
};

class ImportClippedLayers : public otest::ImportExport {
 protected:
  FixtureFile f;
  int Axes(const FixtureFile::Point& at, int z, int x) {
    return f.Add("IFCAXIS2PLACEMENT3D(" + F::Ref(f.Point3(at)) + "," + F::Ref(z) + "," + F::Ref(x) + ")");
  }
  int Rectangle(double u0, double v0, double u1, double v1) {
    const std::vector<int> corners = {f.Point2(u0, v0), f.Point2(u1, v0), f.Point2(u1, v1), f.Point2(u0, v1)};
    return f.Add("IFCPOLYLINE((" + F::Refs(corners) + "," + F::Ref(corners.front()) + "))");
  }
  // A bounded half-space holding what lies the way its plane's normal points (AgreementFlag false), as
  // far as the boundary's prism along the position's z reaches.
  int HalfSpace(int plane, int position, int boundary) {
    return f.Add("IFCPOLYGONALBOUNDEDHALFSPACE(" + F::Ref(f.Add("IFCPLANE(" + F::Ref(plane) + ")")) + ",.F.," +
                 F::Ref(position) + "," + F::Ref(boundary) + ")");
  }
  int HalfSpaceOf(Clip clip, double thickness) {
    const double wide = thickness + 500;
    switch (clip) {
      case Clip::kSlopingTop: {
        const double n = std::hypot(0.1, 1.0);
        return HalfSpace(Axes({0, 0, 2500}, f.Direction(-0.1 / n, 0, 1 / n), f.Direction(1 / n, 0, 0.1 / n)),
                         Axes({0, 0, 0}, f.Up(), f.Direction(1, 0, 0)), Rectangle(-500, -500, kLength + 500, wide));
      }
      case Clip::kFlushTop:
        return HalfSpace(Axes({0, 0, kHeight}, f.Up(), f.Direction(1, 0, 0)),
                         Axes({0, 0, 0}, f.Up(), f.Direction(1, 0, 0)), Rectangle(-500, -500, kLength + 500, wide));
      case Clip::kStartStep:
        return HalfSpace(Axes({0, 0, 2000}, f.Up(), f.Direction(1, 0, 0)),
                         Axes({0, 0, 0}, f.Up(), f.Direction(1, 0, 0)), Rectangle(-500, -500, 1000, wide));
      case Clip::kEndNotch:
      case Clip::kFlushEnd: {
        // Upright, its prism along the wall's axis: its boundary across the wall's thickness and height.
        const double x = clip == Clip::kEndNotch ? kLength - 300 : kLength;
        const int along = f.Direction(1, 0, 0), across = f.Direction(0, 1, 0);
        return HalfSpace(Axes({x, 0, 0}, along, across), Axes({x, 0, 0}, along, across),
                         Rectangle(-500, -500, wide, clip == Clip::kEndNotch ? 1500 : kHeight + 500));
      }
    }
    return 0;
  }
  void AddWall(const WallCase& c, const std::string& globalId, const FixtureFile::Point& at) {
    const double a = c.degrees * std::numbers::pi / 180;
    const int placement =
        f.Add("IFCLOCALPLACEMENT(#8," + F::Ref(Axes(at, f.Up(), f.Direction(std::cos(a), std::sin(a), 0))) + ")");
    int body = f.Extrusion(f.Rectangle(kLength, c.Thickness()), kHeight);
    for (const Clip clip : c.clips)
      body = f.Add("IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.," + F::Ref(body) + "," +
                   F::Ref(HalfSpaceOf(clip, c.Thickness())) + ")");
    const int axis =
        f.Add("IFCSHAPEREPRESENTATION(#5,'Axis','Curve2D',(" +
              F::Ref(f.Add("IFCPOLYLINE((" + F::Refs({f.Point2(0, 0), f.Point2(kLength, 0)}) + "))")) + "))");
    const int wall =
        f.Product("IFCWALLSTANDARDCASE", globalId, "wall", placement, f.Shape({body}, "Clipping", true, {axis}));
    std::vector<int> layers;
    for (double t : c.layers)
      layers.push_back(f.Add("IFCMATERIALLAYER(" + F::Ref(f.Add("IFCMATERIAL('Block')")) + "," + F::Real(t) + ",$)"));
    const int set = f.Add("IFCMATERIALLAYERSET((" + F::Refs(layers) + "),'Set')");
    f.Add("IFCRELASSOCIATESMATERIAL('" + f.NumberedId("0fxClippedMaterial") + "',#20,$,$,(" + F::Ref(wall) + ")," +
          F::Ref(f.Add("IFCMATERIALLAYERSETUSAGE(" + F::Ref(set) + ",.AXIS2.,.POSITIVE.,0.)")) + ")");
  }
};

// The classes of the items of the product's body, each boolean result followed by its operands.
std::vector<std::string> BodyItems(const std::string& text, const std::string& globalId) {
  std::map<std::string, std::string> lines = otest::InstanceLines(text);
  std::vector<std::string> out;
  const auto walk = [&](const auto& self, const std::string& ref) -> void {
    const std::string& line = lines[ref];
    const std::string cls = line.substr(0, line.find('('));
    out.push_back(cls);
    if (cls != "IFCBOOLEANCLIPPINGRESULT" && cls != "IFCBOOLEANRESULT") return;
    const std::vector<std::string> a = otest::Attributes(line);
    for (size_t i = 1; i < a.size(); ++i) self(self, a[i]);
  };
  for (const auto& [ref, line] : lines) {
    if (line.find("('" + globalId + "'") == std::string::npos || line.rfind("IFCREL", 0) == 0) continue;
    const std::vector<std::string> product = otest::Attributes(line);
    if (product.size() < 7) continue;
    const std::string& shape = lines[product[6]];
    const std::vector<std::string> representations = otest::Attributes(shape);
    if (representations.size() < 3) continue;
    const std::string list = representations[2];
    for (size_t at = list.find('#'); at != std::string::npos; at = list.find('#', at + 1)) {
      const std::string rep = list.substr(at, list.find_first_of(",)", at) - at);
      const std::vector<std::string> r = otest::Attributes(lines[rep]);
      if (r.size() < 4 || r[1] != "'Body'") continue;
      for (size_t i = r[3].find('#'); i != std::string::npos; i = r[3].find('#', i + 1))
        walk(walk, r[3].substr(i, r[3].find_first_of(",)", i) - i));
    }
  }
  return out;
}

size_t Count(const std::vector<std::string>& classes, const std::string& cls) {
  return static_cast<size_t>(std::count(classes.begin(), classes.end(), cls));
}

// Whether every vertex of one mesh lies within a millimetre of one of the other's.
bool Within(const std::set<std::array<double, 3>>& some, const std::set<std::array<double, 3>>& of, std::string& far) {
  for (const auto& v : some) {
    const bool near = std::any_of(
        of.begin(), of.end(), [&](const auto& w) { return std::hypot(v[0] - w[0], v[1] - w[1], v[2] - w[2]) <= 1.0; });
    if (!near) {
      far = "(" + std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]) + ")";
      return false;
    }
  }
  return true;
}

// The walls, imported once and exported to IFC2x3 and the Design Transfer View. In both each is an
// IfcWallStandardCase with the usage of its layers, and a layered one's body one extrusion under a
// clipping result of a bounded half-space for each clip of the file, where the Design Transfer View
// wrote an IfcWall of a tessellated box per layer and a constituent set; the wall of one layer is of
// its host body's faces there, as before. Each mesh holds the volume the clips leave of the band, its
// vertices those of the file's own mesh.
TEST_F(ImportClippedLayers, ComeBackAsStandardWallsOfTheirLayersClippedAsTheFileClipsThem) {
  f.Units(".MILLI.", false);
  std::vector<std::string> ids;
  for (size_t k = 0; k < std::size(kCases); ++k) {
    ids.push_back(f.NumberedId("0fxClippedWall"));
    AddWall(kCases[k], ids.back(), {1000.0 + 10000.0 * static_cast<double>(k), 2000, 0});
  }
  const std::map<std::wstring, std::string> written = ImportAndExport(f);
  ASSERT_FALSE(HasFailure());
  const hsa::testing::ProductMeshes file = hsa::testing::ReadProductMeshes(Path("fixture.ifc"));
  if (!file.available) std::printf("note: web-ifc is not set up; the exported walls are not measured\n");
  for (const auto& [view, text] : written) {
    SCOPED_TRACE(pw::ToUtf8(view));
    const hsa::testing::ProductMeshes meshes =
        hsa::testing::ReadProductMeshes(pw::ToUtf8(W("out/back-" + pw::ToUtf8(view) + ".ifc")));
    EXPECT_EQ(meshes.read, meshes.available);
    for (size_t k = 0; k < std::size(kCases); ++k) {
      const WallCase& c = kCases[k];
      SCOPED_TRACE(c.what);
      std::string layers = "layers";
      for (double t : c.layers) layers += " " + std::to_string(std::lround(t));
      const otest::WrittenWall as = otest::WrittenAs(text, ids[k]);
      EXPECT_EQ(as.cls, "IFCWALLSTANDARDCASE");
      EXPECT_EQ(as.material, layers);
      const std::vector<std::string> body = BodyItems(text, ids[k]);
      if (std::wstring(view) == L"IFC4_DTV" && c.layers.size() == 1) {
        // A form on its own keeps the host's body of its clips on no face: its faces.
        EXPECT_EQ(body, std::vector<std::string>{"IFCPOLYGONALFACESET"});
      } else {
        EXPECT_EQ(Count(body, "IFCEXTRUDEDAREASOLID"), 1u) << ::testing::PrintToString(body);
        EXPECT_EQ(Count(body, "IFCBOOLEANCLIPPINGRESULT"), c.clips.size()) << ::testing::PrintToString(body);
        EXPECT_EQ(Count(body, "IFCPOLYGONALBOUNDEDHALFSPACE"), c.clips.size()) << ::testing::PrintToString(body);
        EXPECT_EQ(body.size(), 1 + 2 * c.clips.size()) << ::testing::PrintToString(body);
      }
      if (!meshes.available || !file.available) continue;
      ASSERT_EQ(meshes.byGlobalId.count(ids[k]), 1u);
      ASSERT_EQ(file.byGlobalId.count(ids[k]), 1u);
      const hsa::testing::ProductMesh& mesh = meshes.byGlobalId.at(ids[k]);
      const hsa::testing::ProductMesh& own = file.byGlobalId.at(ids[k]);
      EXPECT_NEAR(own.volume, c.Volume(), 1e-4) << "the file's own mesh, cubic metres";
      EXPECT_NEAR(mesh.volume, c.Volume(), 1e-4) << "cubic metres";
      std::string far;
      EXPECT_TRUE(Within(mesh.vertices, own.vertices, far)) << "a vertex the file's mesh lacks at " << far;
      EXPECT_TRUE(Within(own.vertices, mesh.vertices, far)) << "a vertex of the file's mesh missing at " << far;
    }
  }
}

}  // namespace

// A wall of seven layers in metres, as a writer of such files gives it: its body an extrusion
// 0.55 thick, clipped by a bounded half-space whose plane lies on the boundary of its fifth and
// sixth layers (taking those two whole) and whose outline is flush with its foot and top, then by
// one at its end; the same wall in storeys at several elevations, each placed by its storey's own
// placement. At some heights the clip's outline and the wall's top, each reached through placements
// of its own, part by a last bit: the two layers it takes must still go, and the wall come back as
// at the ground, in IFC2x3 and the IFC4 Reference View, with no error.
TEST_F(ImportClippedLayers, AWallWhoseClipTakesWholeLayersComesBackAlikeAtEveryElevation) {
  f.Units("$", false);
  const char* elevations[] = {"0.", "3.100000000000378", "14.5000000000008", "29.0000000000016"};
  const auto literal = [&](const std::string& coordinates) {
    return f.Add("IFCCARTESIANPOINT((" + coordinates + "))");
  };
  const int alongMinusX = f.Direction(-1, 0, 0), alongY = f.Direction(0, 1, 0), alongMinusY = f.Direction(0, -1, 0);
  const int origin2 = f.Point2(0, 0), minusX2 = f.Add("IFCDIRECTION((-1.,0.))");
  std::vector<int> layers;
  for (const auto& [material, thickness] : std::vector<std::pair<const char*, const char*>>{{"Plasterboard", "0.016"},
                                                                                            {"Stud", "0.041"},
                                                                                            {"Block", "0.193"},
                                                                                            {"Air", "0.05"},
                                                                                            {"Block", "0.193"},
                                                                                            {"Stud", "0.041"},
                                                                                            {"Plasterboard", "0.016"}})
    layers.push_back(f.Add("IFCMATERIALLAYER(" + F::Ref(f.Add(std::string("IFCMATERIAL('") + material + "')")) + "," +
                           thickness + ",$)"));
  const int set = f.Add("IFCMATERIALLAYERSET((" + F::Refs(layers) + "),'Party Wall')");
  // The bounded half-space of a plane through `at` with the axes given, its boundary through the points.
  const auto halfSpace = [&](const std::string& at, int z, int x, const std::vector<std::string>& boundary) {
    std::vector<int> points{origin2};
    for (const std::string& p : boundary) points.push_back(literal(p));
    points.push_back(origin2);
    const int plane = f.Add(
        "IFCPLANE(" +
        F::Ref(f.Add("IFCAXIS2PLACEMENT3D(" + F::Ref(literal(at)) + "," + F::Ref(z) + "," + F::Ref(x) + ")")) + ")");
    const int position = f.Add("IFCAXIS2PLACEMENT3D(" + F::Ref(literal(at)) + "," + F::Ref(z) + "," + F::Ref(x) + ")");
    return f.Add("IFCPOLYGONALBOUNDEDHALFSPACE(" + F::Ref(plane) + ",.T.," + F::Ref(position) + "," +
                 F::Ref(f.Add("IFCPOLYLINE((" + F::Refs(points) + "))")) + ")");
  };
  std::vector<std::string> ids;
  std::vector<int> storeys;
  for (const char* elevation : elevations) {
    ids.push_back(f.NumberedId("0fxRaisedWall"));
    int storeyPlacement = 8;  // the ground's: the fixture's own storey
    if (std::string(elevation) != "0.") {
      const int axes = f.Add("IFCAXIS2PLACEMENT3D(" + F::Ref(literal(std::string("0.,0.,") + elevation)) + ",$,$)");
      storeyPlacement = f.Add("IFCLOCALPLACEMENT(#10," + F::Ref(axes) + ")");
      storeys.push_back(f.Add("IFCBUILDINGSTOREY('" + f.NumberedId("0fxRaisedStorey") + "',#20,'Level at " + elevation +
                              "',$,$," + F::Ref(storeyPlacement) + ",$,$,.ELEMENT.," + elevation + ")"));
    }
    const int axes = f.Add("IFCAXIS2PLACEMENT3D(" + F::Ref(literal("8.382999999999989,-7.800000000000002,0.")) + "," +
                           F::Ref(f.Up()) + "," + F::Ref(alongMinusX) + ")");
    const int placement = f.Add("IFCLOCALPLACEMENT(" + F::Ref(storeyPlacement) + "," + F::Ref(axes) + ")");
    const int centre =
        f.Add("IFCAXIS2PLACEMENT2D(" + F::Ref(literal("2.100499999999993,-0.")) + "," + F::Ref(minusX2) + ")");
    const int profile =
        f.Add("IFCRECTANGLEPROFILEDEF(.AREA.,$," + F::Ref(centre) + ",4.200999999999985,0.5500000000000006)");
    const int extrusion =
        f.Add("IFCEXTRUDEDAREASOLID(" + F::Ref(profile) + ",#7," + F::Ref(f.Up()) + ",2.795000000000196)");
    const int onLayers = f.Add("IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.," + F::Ref(extrusion) + "," +
                               F::Ref(halfSpace("0.,-0.2180000000000003,2.795000000000196", alongY, alongMinusX,
                                                {"-3.707999999999989,0.", "-4.200999999999985,0.",
                                                 "-4.200999999999985,-2.795000000000196", "-0.,-2.795000000000196"})) +
                               ")");
    const int atEnd = f.Add(
        "IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.," + F::Ref(onLayers) + "," +
        F::Ref(halfSpace("4.200999999999985,0.2750000000000003,0.", alongMinusX, alongMinusY,
                         {"0.4930000000000147,0.", "0.4930000000000147,2.795000000000196", "0.,2.795000000000196"})) +
        ")");
    const int line = f.Add("IFCPOLYLINE((" + F::Ref(origin2) + "," + F::Ref(literal("4.200999999999985,0.")) + "))");
    const int axis = f.Add("IFCSHAPEREPRESENTATION(#5,'Axis','Curve2D',(" + F::Ref(line) + "))");
    const int shape = f.Shape({atEnd}, "Clipping", true, {axis});
    const std::string wallLine = "IFCWALLSTANDARDCASE('" + ids.back() + "',#20,'Party Wall',$,$," + F::Ref(placement) +
                                 "," + F::Ref(shape) + ",'139234')";
    const int wall = storeyPlacement == 8 ? f.Contained(wallLine) : f.Add(wallLine);
    if (storeyPlacement != 8)
      f.Add("IFCRELCONTAINEDINSPATIALSTRUCTURE('" + f.NumberedId("0fxRaisedContained") + "',#20,$,$,(" + F::Ref(wall) +
            ")," + F::Ref(storeys.back()) + ")");
    f.Add("IFCRELASSOCIATESMATERIAL('" + f.NumberedId("0fxRaisedMaterial") + "',#20,$,$,(" + F::Ref(wall) + ")," +
          F::Ref(f.Add("IFCMATERIALLAYERSETUSAGE(" + F::Ref(set) + ",.AXIS2.,.NEGATIVE.,0.2750000000000001)")) + ")");
  }
  f.Add("IFCRELAGGREGATES('" + f.NumberedId("0fxRaisedStoreys") + "',#20,$,$,#12,(" + F::Refs(storeys) + "))");
  const std::map<std::wstring, std::string> written =
      ImportAndExport(f, {{L"IFC2x3_CV", "IFC2X3"}, {L"IFC4_RV", "IFC4"}});
  ASSERT_FALSE(HasFailure());
  const hsa::testing::ProductMeshes file = hsa::testing::ReadProductMeshes(Path("fixture.ifc"));
  // IFC2x3 writes the layers' usage and the clipped extrusion, whose mesh is the file's; the Reference
  // View a constituent set and a body per layer, whose vertices lie on the layers' faces too.
  for (const auto& [view, text] : written) {
    SCOPED_TRACE(pw::ToUtf8(view));
    const bool ifc2x3 = std::wstring(view) == L"IFC2x3_CV";
    const hsa::testing::ProductMeshes meshes =
        hsa::testing::ReadProductMeshes(pw::ToUtf8(W("out/back-" + pw::ToUtf8(view) + ".ifc")));
    for (size_t k = 0; k < ids.size(); ++k) {
      SCOPED_TRACE(elevations[k]);
      const otest::WrittenWall as = otest::WrittenAs(text, ids[k]);
      EXPECT_EQ(as.cls, ifc2x3 ? "IFCWALLSTANDARDCASE" : "IFCWALL");
      EXPECT_EQ(as.material, ifc2x3 ? "layers 16 41 193 50 193" : "IFCMATERIALCONSTITUENTSET");
      if (!meshes.available || !file.available) continue;
      ASSERT_EQ(meshes.byGlobalId.count(ids[k]), 1u);
      const hsa::testing::ProductMesh& mesh = meshes.byGlobalId.at(ids[k]);
      const hsa::testing::ProductMesh& own = file.byGlobalId.at(ids[k]);
      EXPECT_NEAR(mesh.volume, own.volume, 1e-6) << "cubic metres";
      if (!ifc2x3) continue;
      std::string far;
      EXPECT_TRUE(Within(mesh.vertices, own.vertices, far)) << "a vertex the file's mesh lacks at " << far;
      EXPECT_TRUE(Within(own.vertices, mesh.vertices, far)) << "a vertex of the file's mesh missing at " << far;
    }
  }
}
