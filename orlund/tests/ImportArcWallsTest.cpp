// Curved standard walls imported into an empty design and exported to IFC2x3, the IFC4 Reference View
// and the Design Transfer View, in the test's own process: each comes back as a standard wall of its
// arc with the usage of its layers, its openings and their fills, its body the band of its layers in
// chords within a millimetre of its circles.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/port/text.h>

#include "FixtureFile.h"
#include "ImportExportFixture.h"
#include "ifccheck_gtest.h"

namespace {

using otest::FixtureFile;
using otest::ImportExport;
using otest::OpeningKindsByHost;
using otest::WrittenAs;
using Point = FixtureFile::Point;
using F = FixtureFile;

constexpr double kDegree = std::numbers::pi / 180.0;
constexpr double kRadius = 5000, kHeight = 3000;
constexpr double kFrom = 10, kTo = 100;  // degrees, counter-clockwise

// An opening of the wall, a box through it across its arc at the angle, its filler in the middle of
// the wall.
struct Opening {
  const char* filler;
  double angle, width, sill, height;  // degrees; millimetres along the wall's face and up
};
constexpr Opening kDoor{"IFCDOOR", 35, 900, 0, 2100};
constexpr Opening kWindow{"IFCWINDOW", 75, 1200, 900, 1200};

struct Wall {
  const char* globalId;
  double x;  // where it stands: its circle's centre at (x, 0, 0)
  bool clockwise, byPoints;
  std::vector<double> layers;               // thicknesses, from the axis to its left
  bool clipped;                             // under a plane sloping from 2500 down along y, no openings
  double offset = 0;                        // of its usage: where its first layer starts across the axis, left positive
  const char* shape = F::kDefinitionShape;  // the class of its representation, its openings' and fillers'
  // The radii of the faces of its layers, from where the first starts across the axis to its left.
  std::vector<double> Radii() const {
    std::vector<double> out{kRadius + (clockwise ? offset : -offset)};
    for (double t : layers) out.push_back(out.back() + (clockwise ? t : -t));
    return out;
  }
  double Inner() const { return std::min(Radii().front(), Radii().back()); }
  double Outer() const { return std::max(Radii().front(), Radii().back()); }
  bool Layered() const { return layers.size() > 1; }
};

// Either sense, layered and not, trimmed by parameters (in degrees, the file's unit) and by points;
// one whose products' representations are the supertype itself, as one writer gives them.
const Wall kWalls[] = {
    {"0fxArcWallLayered00001", 0, false, false, {100, 200}, false, -150},
    {"0fxArcWallClockwise001", 20000, true, true, {250}, false, -100},
    {"0fxArcWallClipped00001", 40000, false, true, {100, 200}, true},
    {"0fxArcWallSupertype001", 60000, true, false, {100, 200}, false, -150, F::kSupertype},
};
constexpr double kClipAt = 2500, kClipSlope = 0.05;  // the top: z = 2500 - 0.05 y in the wall's frame

// The part of the band from `inner` to `outer` a straight box of that width across the arc takes away
// in plan: its chord's strip between the circles.
double BoxInBand(double inner, double outer, double width) {
  const auto strip = [&](double r) {
    const double x = width / 2;
    return x * std::sqrt(r * r - x * x) + r * r * std::asin(x / r);  // twice the area under the circle from 0 to x
  };
  return strip(outer) - strip(inner);
}

// The true volume of the wall (m3): its band swept up, less its openings, or under its clip.
double TrueVolume(const Wall& w) {
  const double r1 = w.Inner(), r2 = w.Outer();
  const double area = (r2 * r2 - r1 * r1) / 2 * (kTo - kFrom) * kDegree;
  if (w.clipped) {
    // The band's first moment about x: the integral of y over it.
    const double moment = (r2 * r2 * r2 - r1 * r1 * r1) / 3 * (std::cos(kFrom * kDegree) - std::cos(kTo * kDegree));
    return (kClipAt * area - kClipSlope * moment) * 1e-9;
  }
  double volume = area * kHeight;
  for (const Opening& o : {kDoor, kWindow}) volume -= BoxInBand(r1, r2, o.width) * o.height;
  return volume * 1e-9;
}

class ImportArcWalls : public ImportExport {
 protected:
  FixtureFile f;
  // A local placement in the storey's at p, its x axis along (cos a, sin a, 0).
  int PlacedAt(const Point& p, double angle) {
    return f.Add("IFCLOCALPLACEMENT(#8," +
                 F::Ref(f.Add("IFCAXIS2PLACEMENT3D(" + F::Ref(f.Point3(p)) + "," + F::Ref(f.Up()) + "," +
                              F::Ref(f.Direction(std::cos(angle * kDegree), std::sin(angle * kDegree))) + ")")) +
                 ")");
  }
  // The arc of the circle of that radius about the wall's origin from `from` to `to` (degrees),
  // counter-clockwise or, with `reversed`, from `to` back to `from`; trimmed by points or parameters.
  int Arc(double radius, double from, double to, bool reversed, bool byPoints) {
    const int circle = f.Add("IFCCIRCLE(" + F::Ref(f.Add("IFCAXIS2PLACEMENT2D(" + F::Ref(f.Point2(0, 0)) + ",$)")) +
                             "," + F::Real(radius) + ")");
    const auto trim = [&](double angle) {
      return byPoints ? F::Ref(f.Point2(radius * std::cos(angle * kDegree), radius * std::sin(angle * kDegree)))
                      : "IFCPARAMETERVALUE(" + F::Real(angle) + ")";
    };
    return f.Add("IFCTRIMMEDCURVE(" + F::Ref(circle) + ",(" + trim(reversed ? to : from) + "),(" +
                 trim(reversed ? from : to) + ")," + (reversed ? ".F." : ".T.") + "," +
                 (byPoints ? ".CARTESIAN." : ".PARAMETER.") + ")");
  }
  int Segment(int curve) { return f.Add("IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.," + F::Ref(curve) + ")"); }

  int AddWall(const Wall& w) {
    const double r1 = w.Inner(), r2 = w.Outer();
    const auto at = [](double r, double a) { return std::pair{r * std::cos(a * kDegree), r * std::sin(a * kDegree)}; };
    const auto line = [&](std::pair<double, double> a, std::pair<double, double> b) {
      return f.Add("IFCPOLYLINE((" + F::Refs({f.Point2(a.first, a.second), f.Point2(b.first, b.second)}) + "))");
    };
    // The outline as files write it: two concentric trimmed arcs and the two lines between them.
    const int outline =
        f.Add("IFCCOMPOSITECURVE((" +
              F::Refs({Segment(Arc(r2, kFrom, kTo, false, w.byPoints)), Segment(line(at(r2, kTo), at(r1, kTo))),
                       Segment(Arc(r1, kFrom, kTo, true, w.byPoints)), Segment(line(at(r1, kFrom), at(r2, kFrom)))}) +
              "),.F.)");
    int body = f.Extrusion(f.Add("IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$," + F::Ref(outline) + ")"), kHeight);
    if (w.clipped) {
      const int plane =
          f.Add("IFCPLANE(" +
                F::Ref(f.Add("IFCAXIS2PLACEMENT3D(" + F::Ref(f.Point3({0, 0, kClipAt})) + "," +
                             F::Ref(f.Direction(0, kClipSlope, 1)) + "," + F::Ref(f.Direction(1, 0)) + ")")) +
                ")");
      const int half = f.Add("IFCHALFSPACESOLID(" + F::Ref(plane) + ",.F.)");
      body = f.Add("IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.," + F::Ref(body) + "," + F::Ref(half) + ")");
    }
    const int axis = f.Add("IFCSHAPEREPRESENTATION(#5,'Axis','Curve2D',(" +
                           F::Ref(Arc(kRadius, kFrom, kTo, w.clockwise, w.byPoints)) + "))");
    const int wall = f.Product("IFCWALLSTANDARDCASE", w.globalId, "curved wall", PlacedAt({w.x, 0, 0}, 0),
                               f.Shape({body}, w.clipped ? "Clipping" : "SweptSolid", true, {axis}, w.shape));
    std::vector<int> layers;
    for (double t : w.layers)
      layers.push_back(f.Add("IFCMATERIALLAYER(" + F::Ref(f.Add("IFCMATERIAL('Leaf')")) + "," + F::Real(t) + ",$)"));
    const int usage =
        f.Add("IFCMATERIALLAYERSETUSAGE(" + F::Ref(f.Add("IFCMATERIALLAYERSET((" + F::Refs(layers) + "),'Set')")) +
              ",.AXIS2.,.POSITIVE.," + F::Real(w.offset) + ")");
    f.Add("IFCRELASSOCIATESMATERIAL('" + f.NumberedId("0fxArcMaterial") + "',#20,$,$,(" + F::Ref(wall) + ")," +
          F::Ref(usage) + ")");
    if (!w.clipped)
      for (const Opening& o : {kDoor, kWindow}) AddOpening(w, wall, o);
    return wall;
  }
  // A box from beyond the wall's outside to within its inside, its filler 50 thick in the middle.
  void AddOpening(const Wall& w, int wall, const Opening& o) {
    const double a = o.angle * kDegree;
    const double tx = -std::sin(a), ty = std::cos(a);  // along the arc
    const auto corner = [&](double r) {
      return Point{w.x + r * std::cos(a) - tx * o.width / 2, r * std::sin(a) - ty * o.width / 2, o.sill};
    };
    // Its y axis, the x axis turned left, points to the centre.
    const int opening = f.Add("IFCOPENINGELEMENT('" + f.NumberedId("0fxArcOpening") + "',#20,'Opening',$,'Opening'," +
                              F::Ref(PlacedAt(corner(w.Outer() + 100), o.angle + 90)) + "," +
                              F::Ref(f.Shape({f.Extrusion(f.Rectangle(o.width, w.Outer() - w.Inner() + 200), o.height)},
                                             "SweptSolid", false, {}, w.shape)) +
                              ",$)");
    f.Add("IFCRELVOIDSELEMENT('" + f.NumberedId("0fxArcVoids") + "',#20,$,$," + F::Ref(wall) + "," + F::Ref(opening) +
          ")");
    const int filler =
        f.Product(o.filler, f.NumberedId("0fxArcFiller"), "filler",
                  PlacedAt(corner((w.Inner() + w.Outer()) / 2 + 25), o.angle + 90),
                  f.Shape({f.Extrusion(f.Rectangle(o.width, 50), o.height)}, "SweptSolid", true, {}, w.shape),
                  "," + F::Real(o.height) + "," + F::Real(o.width));
    f.Add("IFCRELFILLSELEMENT('" + f.NumberedId("0fxArcFills") + "',#20,$,$," + F::Ref(opening) + "," + F::Ref(filler) +
          ")");
  }
};

// The attributes of the layer set usage associated with the product of the GlobalId; empty without one.
std::vector<std::string> UsageOf(const std::string& text, const std::string& globalId) {
  std::map<std::string, std::string> lines = otest::InstanceLines(text);
  std::string self;
  for (const auto& [ref, line] : lines)
    if (line.find("('" + globalId + "'") != std::string::npos && line.rfind("IFCRELASSOCIATES", 0) != 0) self = ref;
  for (const auto& [ref, line] : lines) {
    if (line.rfind("IFCRELASSOCIATESMATERIAL(", 0) != 0) continue;
    const std::vector<std::string> a = otest::Attributes(line);
    if (a.size() < 6 || !std::regex_search(a[4], std::regex(self + R"((,|\)))"))) continue;
    if (const std::string& usage = lines[a[5]]; usage.rfind("IFCMATERIALLAYERSETUSAGE(", 0) == 0)
      return otest::Attributes(usage);
  }
  return {};
}

// Four curved walls, three with a door and a window, one clipped under a sloping top, imported once and
// exported to the three views. Each is a standard wall of its layers in IFC2x3 and the Design Transfer
// View, with the usage of its layers from its axis to its left, its openings each filled; in the
// Reference View, which has neither opening elements nor clipping results, a layered wall with openings
// or a clip is a wall of its layers' parts, its openings cut into them, as a straight one is. Each wall's mesh lies on its circles (every vertex within
// a millimetre of one, every chord along them within a millimetre), holds the volume of the band less
// its openings (or under its clip), and has a hole where each opening is and none beside it.
TEST_F(ImportArcWalls, CurvedWallsComeBackAsStandardWallsWithTheirLayersOpeningsAndFills) {
  f.Units(".MILLI.", true);
  for (const Wall& w : kWalls) AddWall(w);
  const std::vector<std::pair<const wchar_t*, const char*>> views = {
      {L"IFC2x3_CV", "IFC2X3"}, {L"IFC4_RV", "IFC4"}, {L"IFC4_DTV", "IFC4"}};
  const std::map<std::wstring, std::string> written = ImportAndExport(f, views);
  ASSERT_FALSE(HasFailure());
  for (const std::string& m : Messages()) EXPECT_EQ(m.find("boundary representations"), std::string::npos) << m;

  // Lines across each wall with openings at its centre: through each opening, and beside it.
  struct Probe {
    const Wall* wall;
    double angle, z;
    bool hole;
  };
  std::vector<Probe> probes;
  std::vector<hsa::testing::MeshProbe> lines;
  for (const Wall& w : kWalls) {
    if (w.clipped) continue;
    for (const Probe& p : {Probe{&w, kDoor.angle, 1000, true}, Probe{&w, kDoor.angle + 20, 1000, false},
                           Probe{&w, kWindow.angle, 1500, true}, Probe{&w, kWindow.angle, 2500, false}}) {
      probes.push_back(p);
      const double a = p.angle * kDegree;
      // From 1 m outside the wall towards the centre.
      lines.push_back({{w.x + 6000 * std::cos(a), 6000 * std::sin(a), p.z}, {-std::cos(a), -std::sin(a), 0}});
    }
  }

  for (const auto& [view, schema] : views) {
    SCOPED_TRACE(pw::ToUtf8(view));
    const std::string& text = written.at(view);
    const bool reference = std::wstring(view) == L"IFC4_RV";
    std::map<std::string, std::multiset<std::string>> openings;
    if (!reference)
      for (const Wall& w : kWalls)
        if (!w.clipped) openings[w.globalId] = {"Opening filled", "Opening filled"};
    EXPECT_EQ(OpeningKindsByHost(text), openings);
    for (const Wall& w : kWalls) {
      SCOPED_TRACE(w.globalId);
      std::string layers = "layers";
      for (double t : w.layers) layers += " " + std::to_string(std::lround(t));
      const bool parts = reference && w.Layered();
      const otest::WrittenWall as = WrittenAs(text, w.globalId);
      EXPECT_EQ(as.cls, parts ? "IFCWALL" : "IFCWALLSTANDARDCASE");
      EXPECT_EQ(as.material, parts ? "IFCMATERIALCONSTITUENTSET" : layers);
      if (parts) continue;
      // From the axis to its left, as the axis runs.
      const std::vector<std::string> usage = UsageOf(text, w.globalId);
      ASSERT_GE(usage.size(), 4u);
      EXPECT_EQ(usage[1], ".AXIS2.");
      EXPECT_EQ(usage[2], ".POSITIVE.");
      EXPECT_NEAR(std::stod(usage[3]), w.offset, 1e-6);
    }

    const std::string path = pw::ToUtf8(W("out/back-" + pw::ToUtf8(view) + ".ifc"));
    const hsa::testing::ProductMeshes meshes = hsa::testing::ReadProductMeshes(path, lines);
    if (!meshes.available) {
      std::printf("note: web-ifc is not set up; the exported walls are not measured\n");
      continue;
    }
    ASSERT_TRUE(meshes.read);
    for (const Wall& w : kWalls) {
      SCOPED_TRACE(w.globalId);
      const auto it = meshes.byGlobalId.find(w.globalId);
      ASSERT_NE(it, meshes.byGlobalId.end()) << "not meshed";
      const hsa::testing::ProductMesh& mesh = it->second;
      EXPECT_NEAR(mesh.volume, TrueVolume(w), 0.002 * TrueVolume(w));
      // Every vertex on one of the circles of its layers' faces (web-ifc gives them to a tenth).
      const std::vector<double> radii = w.Radii();
      std::vector<double> ring;  // angles of the vertices on its outer circle at its foot
      for (const auto& v : mesh.vertices) {
        const double r = std::hypot(v[0] - w.x, v[1]);
        double off = 1e9;
        for (double c : radii) off = std::min(off, std::fabs(r - c));
        EXPECT_LE(off, 1.0) << "a vertex off its circles at (" << v[0] << ", " << v[1] << ", " << v[2] << ")";
        if (std::fabs(v[2]) < 0.5 && std::fabs(r - w.Outer()) < 1.0) ring.push_back(std::atan2(v[1], v[0] - w.x));
      }
      // The chords along its outer circle at its foot, the door's gap left aside, within a millimetre.
      std::sort(ring.begin(), ring.end());
      ASSERT_GE(ring.size(), 2u);
      EXPECT_NEAR(ring.front(), kFrom * kDegree, 1e-3);
      EXPECT_NEAR(ring.back(), kTo * kDegree, 1e-3);
      for (size_t i = 1; i < ring.size(); ++i) {
        const double gap = ring[i] - ring[i - 1];
        const bool door = !w.clipped && std::fabs((ring[i] + ring[i - 1]) / 2 - kDoor.angle * kDegree) < 1e-2;
        if (door) continue;
        EXPECT_LE(w.Outer() * (1 - std::cos(gap / 2)), 1.0) << "a chord from " << ring[i - 1] / kDegree;
      }
      for (size_t i = 0; i < probes.size(); ++i) {
        if (probes[i].wall != &w) continue;
        SCOPED_TRACE(std::string(probes[i].hole ? "through" : "beside") + " at " + std::to_string(probes[i].angle) +
                     " degrees, " + std::to_string(probes[i].z) + " up");
        ASSERT_EQ(mesh.crossings.size(), lines.size());
        const std::vector<double>& crossings = mesh.crossings[i];
        if (probes[i].hole) {
          EXPECT_TRUE(crossings.empty()) << ::testing::PrintToString(crossings);
          continue;
        }
        ASSERT_GE(crossings.size(), 2u);
        EXPECT_NEAR(crossings.front(), 6000 - w.Outer(), 1.0);
        EXPECT_NEAR(crossings.back(), 6000 - w.Inner(), 1.0);
      }
    }
  }
}

}  // namespace
