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
#include <string_view>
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
// The window beside a door's wedge, within the box of the wedge's range.
constexpr Opening kNearWindow{"IFCWINDOW", 20, 1200, 900, 1200};

// How its openings are written: each a box through the wall across its arc, extruded; or, as one writer
// writes them, faceted breps, the window's a box named 'Recess' and the door's a wedge between two radii
// of its circle from `wedgeFrom` (0: the centre) out past the wall, as wide on the axis as the door.
enum class Cuts { kBoxes, kBreps };

struct Wall {
  const char* globalId;
  double x;  // where it stands: its circle's centre at (x, 0, 0)
  bool clockwise, byPoints;
  std::vector<double> layers;  // thicknesses, from the axis to its left
  bool clipped;                // under a plane sloping from 2500 down along y, no openings
  double offset = 0;           // of its usage: where its first layer starts across the axis, left positive
  Cuts cuts = Cuts::kBoxes;
  double wedgeFrom = 0;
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
  // Half the angle the door's wedge spans about the centre (radians).
  double WedgeHalf() const { return kDoor.width / 2 / kRadius; }
  const Opening& Window() const { return cuts == Cuts::kBreps ? kNearWindow : kWindow; }
};

// Either sense, layered and not, trimmed by parameters (in degrees, the file's unit) and by points;
// one whose products' representations are the supertype itself, as one writer gives them.
const Wall kWalls[] = {
    {"0fxArcWallLayered00001", 0, false, false, {100, 200}, false, -150},
    {"0fxArcWallClockwise001", 20000, true, true, {250}, false, -100},
    {"0fxArcWallClipped00001", 40000, false, true, {100, 200}, true},
    {"0fxArcWallSupertype001", 120000, true, false, {100, 200}, false, -150, Cuts::kBoxes, 0, F::kSupertype},
    {"0fxArcWallWedge0000001", 60000, false, false, {100, 200}, false, -150, Cuts::kBreps},
    {"0fxArcWallWedge0000002", 80000, true, true, {100, 200}, false, -100, Cuts::kBreps},
    {"0fxArcWallWedge0000003", 100000, true, false, {250}, false, 0, Cuts::kBreps, 5000},  // from its inside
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
  for (const Opening& o : {kDoor, w.Window()}) {
    // A wedge between two radii takes the sector of the band between them.
    const bool wedge = w.cuts == Cuts::kBreps && std::string_view(o.filler) == kDoor.filler;
    volume -= (wedge ? (r2 * r2 - r1 * r1) * w.WedgeHalf() : BoxInBand(r1, r2, o.width)) * o.height;
  }
  return volume * 1e-9;
}

class ImportArcWalls : public ImportExport {
 protected:
  FixtureFile f;
  std::map<std::string, std::string> doors;  // a wall's GlobalId: its door's
  // A local placement in the storey's (or in that of `relativeTo`) at p, its x axis along (cos a, sin a, 0).
  int PlacedAt(const Point& p, double angle, int relativeTo = 8) {
    return f.Add("IFCLOCALPLACEMENT(" + F::Ref(relativeTo) + "," +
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
    int placement = 0;
    const int wall = AddBand(w, &placement);
    if (!w.clipped)
      for (const Opening& o : {kDoor, w.Window()}) AddOpening(w, wall, placement, o);
    return wall;
  }
  // The wall alone, without openings; its placement.
  int AddBand(const Wall& w, int* placement) {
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
    *placement = PlacedAt({w.x, 0, 0}, 0);
    const int wall = f.Product("IFCWALLSTANDARDCASE", w.globalId, "curved wall", *placement,
                               f.Shape({body}, w.clipped ? "Clipping" : "SweptSolid", true, {axis}, w.shape));
    std::vector<int> layers;
    for (double t : w.layers)
      layers.push_back(f.Add("IFCMATERIALLAYER(" + F::Ref(f.Add("IFCMATERIAL('Leaf')")) + "," + F::Real(t) + ",$)"));
    const int usage =
        f.Add("IFCMATERIALLAYERSETUSAGE(" + F::Ref(f.Add("IFCMATERIALLAYERSET((" + F::Refs(layers) + "),'Set')")) +
              ",.AXIS2.,.POSITIVE.," + F::Real(w.offset) + ")");
    f.Add("IFCRELASSOCIATESMATERIAL('" + f.NumberedId("0fxArcMaterial") + "',#20,$,$,(" + F::Ref(wall) + ")," +
          F::Ref(usage) + ")");
    return wall;
  }
  // A faceted brep of the convex solid of the points, each face (a loop of their indices) turned to
  // face away from the middle of the points, as a writer orients them.
  int ConvexBrep(const std::vector<Point>& points, std::vector<std::vector<int>> faces) {
    Point middle{0, 0, 0};
    for (const Point& p : points) middle = {middle.x + p.x, middle.y + p.y, middle.z + p.z};
    middle = {middle.x / points.size(), middle.y / points.size(), middle.z / points.size()};
    std::vector<int> ids;
    for (const Point& p : points) ids.push_back(f.Point3(p));
    std::vector<int> added;
    for (std::vector<int>& face : faces) {
      Point normal{0, 0, 0}, at{0, 0, 0};  // Newell's normal and the face's middle
      for (size_t i = 0; i < face.size(); ++i) {
        const Point &a = points[face[i]], &b = points[face[(i + 1) % face.size()]];
        normal = {normal.x + (a.y - b.y) * (a.z + b.z), normal.y + (a.z - b.z) * (a.x + b.x),
                  normal.z + (a.x - b.x) * (a.y + b.y)};
        at = {at.x + a.x / face.size(), at.y + a.y / face.size(), at.z + a.z / face.size()};
      }
      if (normal.x * (at.x - middle.x) + normal.y * (at.y - middle.y) + normal.z * (at.z - middle.z) < 0)
        std::reverse(face.begin(), face.end());
      std::vector<int> loop;
      for (int i : face) loop.push_back(ids[i]);
      const int bound = f.Add("IFCFACEOUTERBOUND(" + F::Ref(f.Add("IFCPOLYLOOP((" + F::Refs(loop) + "))")) + ",.T.)");
      added.push_back(f.Add("IFCFACE((" + F::Ref(bound) + "))"));
    }
    return f.Add("IFCFACETEDBREP(" + F::Ref(f.Add("IFCCLOSEDSHELL((" + F::Refs(added) + "))")) + ")");
  }
  // The door's wedge in its opening's frame (on the axis, its y axis to the centre): between the two
  // radii from `wedgeFrom` (a point at the centre) out 1 m past the wall, its outer end 16 chords of
  // its arc; from the floor to the door's head.
  int Wedge(const Wall& w) {
    constexpr int kChords = 16;
    const double half = w.WedgeHalf(), far = w.Outer() + 1000;
    const auto at = [&](double radius, double turn, double z) {
      return Point{radius * std::sin(turn), kRadius - radius * std::cos(turn), z};
    };
    std::vector<Point> points;  // at the foot: the inner end, then the outer arc; then the same at the head
    for (double z : {0.0, kDoor.height}) {
      if (w.wedgeFrom == 0)
        points.push_back(at(0, 0, z));
      else
        points.insert(points.end(), {at(w.wedgeFrom, -half, z), at(w.wedgeFrom, half, z)});
      for (int i = kChords; i >= 0; --i) points.push_back(at(far, half * (2.0 * i / kChords - 1), z));
    }
    const int n = static_cast<int>(points.size()) / 2;  // points a level
    std::vector<std::vector<int>> faces(2);
    for (int i = 0; i < n; ++i) {
      faces[0].push_back(i);
      faces[1].push_back(n + i);
      faces.push_back({i, (i + 1) % n, n + (i + 1) % n, n + i});  // the sides: radial, arc chords, inner end
    }
    return ConvexBrep(points, faces);
  }
  // A box from beyond the wall's outside to within its inside (or the door's wedge), its filler 50
  // thick in the middle.
  void AddOpening(const Wall& w, int wall, int wallPlacement, const Opening& o) {
    const double a = o.angle * kDegree;
    const double tx = -std::sin(a), ty = std::cos(a);  // along the arc
    const auto corner = [&](double r) {
      return Point{w.x + r * std::cos(a) - tx * o.width / 2, r * std::sin(a) - ty * o.width / 2, o.sill};
    };
    const double depth = w.Outer() - w.Inner() + 200;
    // Its y axis, the x axis turned left, points to the centre.
    std::string name = "Opening", placed, shape;
    if (w.cuts == Cuts::kBoxes) {
      placed = F::Ref(PlacedAt(corner(w.Outer() + 100), o.angle + 90));
      shape = F::Ref(f.Shape({f.Extrusion(f.Rectangle(o.width, depth), o.height)}, "SweptSolid", false, {}, w.shape));
    } else if (std::string_view(o.filler) == kDoor.filler) {
      placed = F::Ref(PlacedAt({kRadius * std::cos(a), kRadius * std::sin(a), o.sill}, o.angle + 90, wallPlacement));
      shape = F::Ref(f.Shape({Wedge(w)}, "Brep", false, {}, w.shape));
    } else {
      const Point c = corner(w.Outer() + 100);
      name = "Recess";
      placed = F::Ref(PlacedAt({c.x - w.x, c.y, c.z}, o.angle + 90, wallPlacement));
      shape = F::Ref(f.Shape({f.Box({0, 0, 0}, {o.width, depth, o.height})}, "Brep", false, {}, w.shape));
    }
    const int opening = f.Add("IFCOPENINGELEMENT('" + f.NumberedId("0fxArcOpening") + "',#20,'" + name +
                              "',$,'Opening'," + placed + "," + shape + ",$)");
    f.Add("IFCRELVOIDSELEMENT('" + f.NumberedId("0fxArcVoids") + "',#20,$,$," + F::Ref(wall) + "," + F::Ref(opening) +
          ")");
    const std::string fillerId = f.NumberedId("0fxArcFiller");
    if (std::string_view(o.filler) == kDoor.filler) doors[w.globalId] = fillerId;
    const int filler =
        f.Product(o.filler, fillerId, "filler", PlacedAt(corner((w.Inner() + w.Outer()) / 2 + 25), o.angle + 90),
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

// Seven curved walls, six with a door and a window, one clipped under a sloping top, imported once and
// exported to the three views. Each is a standard wall of its layers in IFC2x3 and the Design Transfer
// View, with the usage of its layers from its axis to its left, its openings each filled; in the
// Reference View, which has neither opening elements nor clipping results, a layered wall with openings
// or a clip is a wall of its layers' parts, its openings cut into them, as a straight one is. Each wall's mesh lies on its circles (every vertex within
// a millimetre of one, every chord along them within a millimetre), holds the volume of the band less
// its openings (or under its clip), and has a hole where each opening is and none beside it; each door
// stands where it was. Three walls have their openings as faceted breps, the door's a wedge from the
// centre (or from the wall's inside) out past the wall whose range box holds the window beside it:
// IFC2x3 gave the window the wedge and dropped the door's fill as a second filling.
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
                           Probe{&w, w.Window().angle, 1500, true}, Probe{&w, w.Window().angle, 2500, false}}) {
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
      if (const auto door = doors.find(w.globalId); door != doors.end()) {
        // The door's body where it was: every vertex within its box, 50 thick across the middle of the wall.
        const auto d = meshes.byGlobalId.find(door->second);
        ASSERT_NE(d, meshes.byGlobalId.end()) << "the door is not meshed";
        EXPECT_NEAR(d->second.volume, kDoor.width * 50 * kDoor.height * 1e-9, 1e-6);
        const double a = kDoor.angle * kDegree, middle = (w.Inner() + w.Outer()) / 2;
        for (const auto& v : d->second.vertices) {
          const double along = (v[1] * std::cos(a) - (v[0] - w.x) * std::sin(a)) + kDoor.width / 2;
          const double in = middle + 25 - ((v[0] - w.x) * std::cos(a) + v[1] * std::sin(a));
          EXPECT_TRUE(along > -1 && along < kDoor.width + 1 && in > -1 && in < 51 && v[2] > -1 &&
                      v[2] < kDoor.height + 1)
              << "a vertex of the door off its box at (" << v[0] << ", " << v[1] << ", " << v[2] << ")";
        }
      }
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

// Host units a metre of the design read into.
class ImportArcWallOpenings : public ImportArcWalls, public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override {
    ImportArcWalls::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    LoadEmptyDesign(GetParam());
  }
};

// A box across a curved wall, as its cut lies in plan: at `angle` (degrees), from `inside` to
// `outside` along the radius through its middle, `width` wide across it.
struct CutBox {
  double angle, inside, outside, width;
};

// The plan area of the band between the circles the boxes take away: along each ray from the
// centre, the union of what they cover of it between the circles.
double CutArea(const std::vector<CutBox>& boxes, double inner, double outer) {
  double low = 1e9, high = -1e9;
  for (const CutBox& b : boxes) {
    const double half = std::asin(std::min(1.0, b.width / 2 / inner));
    low = std::min(low, b.angle * kDegree - half);
    high = std::max(high, b.angle * kDegree + half);
  }
  constexpr int kSteps = 20000;
  const double step = (high - low) / kSteps;
  double area = 0;
  for (int i = 0; i < kSteps; ++i) {
    const double a = low + (i + 0.5) * step;
    std::vector<std::pair<double, double>> covered;
    for (const CutBox& b : boxes) {
      const double c = std::cos(a - b.angle * kDegree), s = std::fabs(std::sin(a - b.angle * kDegree));
      if (c <= 0) continue;
      const double from = std::max(b.inside / c, inner);
      const double to = std::min({b.outside / c, s > 0 ? b.width / 2 / s : 1e300, outer});
      if (from < to) covered.emplace_back(from, to);
    }
    std::sort(covered.begin(), covered.end());
    double reach = 0;
    for (const auto& [from, to] : covered) {
      const double start = std::max(from, reach);
      if (to > start) area += (to * to - start * start) / 2 * step;
      reach = std::max(reach, to);
    }
  }
  return area;
}

// Filled openings as writers give curved walls theirs, each box as deep as the wall is thick along
// the radius through its middle (or deeper): a door's box flush with both faces there, a window's
// from beyond the outer face to the inner one, a door's from the outer face past the inner one, a
// window of three slots each flush with both faces, a door drawn in plan from the inner face to the
// outer one and swept up. A box flush with the inner face at its middle only touches that face
// there, leaving slivers of the wall at its jambs: the exports took its cut for a recess, which
// IFC2x3 does not fill. In a wall of one layer drawn counter-clockwise and one of two clockwise, imported into designs of
// a millimetre and of a metre a host unit (where IFC2x3 read the chords of the wall it wrote within a
// metre, and lost the fills its cuts no longer held), each comes back as an opening (the slots as
// three), filled, in IFC2x3 and the Design Transfer View, with nothing said; web-ifc's mesh of each
// wall holds its band less what the boxes take of it, and lines through them cross nothing but a
// chord's sliver at the inner face.
TEST_P(ImportArcWallOpenings, BoxesAsDeepAsTheWallIsThickKeepTheirFills) {
  f.Units(".MILLI.", true);
  const Wall walls[] = {
      {"0fxArcFlushWall0000001", 0, false, false, {250}, false, -125},
      {"0fxArcFlushWall0000002", 20000, true, false, {100, 200}, false, -150},
  };
  enum class Form { kAcross, kSlots, kPlan };
  const struct {
    Form form;
    const char* filler;
    double angle, width, sill, height;
    double beyondOuter, beyondInner;  // how far the box reaches past each face at its middle
  } openings[] = {{Form::kAcross, "IFCDOOR", 20, 900, 0, 2100, 0, 0},
                  {Form::kAcross, "IFCWINDOW", 35, 1000, 900, 1200, 100, 0},
                  {Form::kAcross, "IFCDOOR", 50, 900, 0, 2100, 0, 100},
                  {Form::kSlots, "IFCWINDOW", 65, 1200, 900, 1200, 0, 0},
                  {Form::kPlan, "IFCDOOR", 80, 900, 0, 2100, 0, 0}};
  // The wall's volume (m3) less what its openings take.
  std::map<std::string, double> volumes;
  for (const Wall& w : walls) {
    int placement = 0;
    const int wall = AddBand(w, &placement);
    const double inner = w.Inner(), outer = w.Outer();
    double volume = (outer * outer - inner * inner) / 2 * (kTo - kFrom) * kDegree * kHeight;
    for (const auto& o : openings) {
      const double a = o.angle * kDegree, c = std::cos(a), s = std::sin(a);
      const double outside = outer + o.beyondOuter, inside = inner - o.beyondInner;
      // A box from `outside` in to `inside`, its profile on the outer side, its x across the radius.
      const auto across = [&](double angle, double width) {
        const double ca = std::cos(angle), sa = std::sin(angle);
        const int position =
            f.Add("IFCAXIS2PLACEMENT3D(" +
                  F::Ref(f.Point3({outside * ca - width / 2 * sa, outside * sa + width / 2 * ca, o.sill})) + "," +
                  F::Ref(f.Direction(-ca, -sa)) + "," + F::Ref(f.Direction(sa, -ca)) + ")");
        return f.Add("IFCEXTRUDEDAREASOLID(" + F::Ref(f.Rectangle(width, o.height)) + "," + F::Ref(position) + "," +
                     F::Ref(f.Up()) + "," + F::Real(outside - inside) + ")");
      };
      std::vector<int> items;
      std::vector<CutBox> boxes;
      if (o.form == Form::kAcross) {
        items = {across(a, o.width)};
        boxes = {{o.angle, inside, outside, o.width}};
      } else if (o.form == Form::kSlots) {
        // Side by side along the arc, each as wide as its share of the outer face's chord.
        const double span = o.width / outer;
        for (int k = 0; k < 3; ++k) {
          const double middle = a - span / 2 + span * (k + 0.5) / 3, width = 2 * outer * std::sin(span / 6);
          items.push_back(across(middle, width));
          boxes.push_back({middle / kDegree, inside, outside, width});
        }
      } else {
        const int position =
            f.Add("IFCAXIS2PLACEMENT3D(" +
                  F::Ref(f.Point3({inside * c + o.width / 2 * s, inside * s - o.width / 2 * c, o.sill})) + ",$," +
                  F::Ref(f.Direction(c, s)) + ")");
        items = {f.Add("IFCEXTRUDEDAREASOLID(" + F::Ref(f.Rectangle(outside - inside, o.width)) + "," +
                       F::Ref(position) + "," + F::Ref(f.Up()) + "," + F::Real(o.height) + ")")};
        boxes = {{o.angle, inside, outside, o.width}};
      }
      volume -= CutArea(boxes, inner, outer) * o.height;
      const int opening =
          f.Add("IFCOPENINGELEMENT('" + f.NumberedId("0fxArcFlushOpening") + "',#20,'Opening',$,'Opening'," +
                F::Ref(PlacedAt({0, 0, 0}, 0, placement)) + "," + F::Ref(f.Shape(items, "SweptSolid", false)) + ",$)");
      f.Add("IFCRELVOIDSELEMENT('" + f.NumberedId("0fxArcFlushVoids") + "',#20,$,$," + F::Ref(wall) + "," +
            F::Ref(opening) + ")");
      // 50 thick in the middle of the wall.
      const double r = (inner + outer) / 2 + 25;
      const int filler =
          f.Product(o.filler, f.NumberedId("0fxArcFlushFiller"), "filler",
                    PlacedAt({r * c + o.width / 2 * s, r * s - o.width / 2 * c, o.sill}, o.angle + 90, placement),
                    f.Shape({f.Extrusion(f.Rectangle(o.width, 50), o.height)}, "SweptSolid"),
                    "," + F::Real(o.height) + "," + F::Real(o.width));
      f.Add("IFCRELFILLSELEMENT('" + f.NumberedId("0fxArcFlushFills") + "',#20,$,$," + F::Ref(opening) + "," +
            F::Ref(filler) + ")");
    }
    volumes[w.globalId] = volume * 1e-9;
  }
  // Lines from 1 m outside each wall towards its centre: through the middle of each opening, and
  // beside the first.
  struct Probe {
    const Wall* wall;
    double angle, z;
    bool hole;
  };
  std::vector<Probe> probes;
  std::vector<hsa::testing::MeshProbe> lines;
  for (const Wall& w : walls) {
    probes.push_back({&w, 27.5, 1000, false});
    for (const auto& o : openings) probes.push_back({&w, o.angle, o.sill + o.height / 2, true});
  }
  for (const Probe& p : probes) {
    const double a = p.angle * kDegree;
    lines.push_back({{p.wall->x + 6000 * std::cos(a), 6000 * std::sin(a), p.z}, {-std::cos(a), -std::sin(a), 0}});
  }

  const std::vector<std::pair<const wchar_t*, const char*>> views = {{L"IFC2x3_CV", "IFC2X3"}, {L"IFC4_DTV", "IFC4"}};
  const std::map<std::wstring, std::string> written = ImportAndExport(f, views);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(Messages(11), std::vector<std::string>{});
  EXPECT_EQ(Messages(10), std::vector<std::string>{});
  std::map<std::string, std::multiset<std::string>> expected;
  for (const Wall& w : walls)
    for (const auto& o : openings) {
      expected[w.globalId].insert("Opening filled");
      if (o.form == Form::kSlots) expected[w.globalId].insert({"Opening", "Opening"});
    }
  for (const auto& [view, schema] : views) {
    SCOPED_TRACE(pw::ToUtf8(view));
    EXPECT_EQ(OpeningKindsByHost(written.at(view)), expected);
    const hsa::testing::ProductMeshes meshes =
        hsa::testing::ReadProductMeshes(pw::ToUtf8(W("out/back-" + pw::ToUtf8(view) + ".ifc")), lines);
    if (!meshes.available) {
      std::printf("note: web-ifc is not set up; the exported walls are not measured\n");
      continue;
    }
    ASSERT_TRUE(otest::ExpectVolumes(meshes, volumes, 0.002));
    for (size_t i = 0; i < probes.size(); ++i) {
      const Probe& p = probes[i];
      SCOPED_TRACE(std::string(p.wall->globalId) + (p.hole ? " through the opening at " : " beside it at ") +
                   F::Real(p.angle));
      const std::vector<double>& crossings = meshes.byGlobalId.at(p.wall->globalId).crossings.at(i);
      if (!p.hole) {
        ASSERT_EQ(crossings.size(), 2u) << ::testing::PrintToString(crossings);
        EXPECT_NEAR(crossings[0], 6000 - p.wall->Outer(), 1.0);
        EXPECT_NEAR(crossings[1], 6000 - p.wall->Inner(), 1.0);
        continue;
      }
      // At most the sliver a chord of the inner face leaves where the box only touches it.
      for (double d : crossings) EXPECT_NEAR(d, 6000 - p.wall->Inner(), 0.1) << ::testing::PrintToString(crossings);
    }
  }
}

// The example's millimetre a host unit, and a metre.
INSTANTIATE_TEST_SUITE_P(Designs, ImportArcWallOpenings, ::testing::Values(1000.0, 1.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                           return "HostUnitsAMetre" + std::to_string(std::lround(info.param));
                         });

}  // namespace
