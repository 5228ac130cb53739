// A file in feet as one writer writes it, imported into an empty millimetre design and exported to
// IFC2x3 and the Design Transfer View: its units read without a complaint, a curved wall of eight
// layers voided by openings of several slots each and a straight wall of five layers written with
// profiles a reader can fill, each measured on web-ifc's mesh.
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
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
using Point = FixtureFile::Point;

constexpr double kDegree = std::numbers::pi / 180.0;
constexpr double kFoot = 304.8;  // millimetres
constexpr double kHeight = 10;   // feet, both walls

// The curved wall: its axis a circle of kRadius feet about the storey's origin, from kFrom to kTo
// degrees counter-clockwise, its layers (inches) centred on it.
constexpr double kRadius = 23, kFrom = 10, kTo = 100;
const std::vector<double> kCurvedLayers = {0.625, 3.5, 4, 0.625};
// The straight wall: kLength feet from kStart along kTurn degrees, its layers (inches) left of its axis.
constexpr double kLength = 20, kTurn = 23.7;
constexpr Point kStart{40, -10, 0};
const std::vector<double> kStraightLayers = {0.625, 3.5, 1, 5.5, 0.625};

double Feet(const std::vector<double>& inches) {
  double sum = 0;
  for (double t : inches) sum += t / 12;
  return sum;
}
const double kInner = kRadius - Feet(kCurvedLayers) / 2, kOuter = kRadius + Feet(kCurvedLayers) / 2;

// An opening of the curved wall: slots side by side along the arc, each a box across the wall from
// `outside` in to `inside` (radii), as wide as its share of the arc's chord at the outer face.
struct CurvedOpening {
  double angle, width, sill, height;  // degrees at its middle; feet along the outer face and up
  int slots;
  double outside, inside;
  // Each slot's middle (radians) and width (feet).
  std::vector<std::pair<double, double>> Slots() const {
    std::vector<std::pair<double, double>> out;
    const double span = width / kOuter;
    for (int k = 0; k < slots; ++k) {
      const double a0 = angle * kDegree - span / 2 + span * k / slots, step = span / slots;
      out.emplace_back(a0 + step / 2, 2 * kOuter * std::sin(step / 2));
    }
    return out;
  }
};
// Through the wall, past both faces; from the outer face in, past the inner one; from beyond the
// outer face to the inner one.
const CurvedOpening kCurvedOpenings[] = {{30, 3, 0, 7, 3, kOuter + 0.5, kInner - 0.5},
                                         {55, 4, 3, 4, 2, kOuter, kInner - 0.5},
                                         {80, 4, 3, 4, 2, kOuter + 0.5, kInner}};

// A box through the straight wall from `along` feet, `width` wide, `sill` up.
struct StraightOpening {
  double along, width, sill, height;
};
const StraightOpening kStraightOpenings[] = {{3, 3, 0, 7}, {10, 4, 3, 4}};

// The plan area (square feet) of the union of the opening's slots within the wall's band: along each
// ray from the centre, the union of what the slots cover of it between the band's circles.
double SlotsInBand(const CurvedOpening& o) {
  const std::vector<std::pair<double, double>> slots = o.Slots();
  const double half = o.width / kInner;  // every slot lies within this of the middle
  constexpr int kSteps = 20000;
  const double step = 2 * half / kSteps;
  double area = 0;
  for (int i = 0; i < kSteps; ++i) {
    const double a = o.angle * kDegree - half + (i + 0.5) * step;
    std::vector<std::pair<double, double>> covered;
    for (const auto& [middle, width] : slots) {
      const double c = std::cos(a - middle), s = std::fabs(std::sin(a - middle));
      if (c <= 0) continue;
      const double low = std::max(o.inside / c, kInner);
      const double high = std::min({o.outside / c, s > 0 ? width / 2 / s : 1e300, kOuter});
      if (low < high) covered.emplace_back(low, high);
    }
    std::sort(covered.begin(), covered.end());
    double reach = 0;
    for (const auto& [low, high] : covered) {
      const double from = std::max(low, reach);
      if (high > from) area += (high * high - from * from) / 2 * step;
      reach = std::max(reach, high);
    }
  }
  return area;
}

// Cubic metres of cubic feet.
double CubicMetres(double cubicFeet) { return cubicFeet * std::pow(kFoot / 1000, 3); }

double CurvedVolume() {
  double volume = (kOuter * kOuter - kInner * kInner) / 2 * (kTo - kFrom) * kDegree * kHeight;
  for (const CurvedOpening& o : kCurvedOpenings) volume -= SlotsInBand(o) * o.height;
  return CubicMetres(volume);
}

double StraightVolume() {
  const double thickness = Feet(kStraightLayers);
  double volume = kLength * thickness * kHeight;
  for (const StraightOpening& o : kStraightOpenings) volume -= o.width * thickness * o.height;
  return CubicMetres(volume);
}

class ImportFeet : public otest::ImportExport {
 protected:
  FixtureFile f;
  // A placement in the storey's at p, its x axis along the angle (degrees).
  int PlacedAt(const Point& p, double degrees, int relativeTo = 8) {
    const double a = degrees * kDegree;
    return f.Add("IFCLOCALPLACEMENT(" + F::Ref(relativeTo) + "," +
                 F::Ref(f.Add("IFCAXIS2PLACEMENT3D(" + F::Ref(f.Point3(p)) + "," + F::Ref(f.Up()) + "," +
                              F::Ref(f.Direction(std::cos(a), std::sin(a))) + ")")) +
                 ")");
  }
  // The arc of the circle of that radius about the origin from `from` to `to` degrees, trimmed by
  // parameters in degrees, counter-clockwise or with `reversed` from `to` back to `from`.
  int Arc(double radius, double from, double to, bool reversed) {
    const int circle = f.Add("IFCCIRCLE(" + F::Ref(f.Add("IFCAXIS2PLACEMENT2D(" + F::Ref(f.Point2(0, 0)) + ",$)")) +
                             "," + F::Real(radius) + ")");
    return f.Add("IFCTRIMMEDCURVE(" + F::Ref(circle) + ",(IFCPARAMETERVALUE(" + F::Real(reversed ? to : from) +
                 ")),(IFCPARAMETERVALUE(" + F::Real(reversed ? from : to) + "))," + (reversed ? ".F." : ".T.") +
                 ",.PARAMETER.)");
  }
  int Segment(int curve) { return f.Add("IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.," + F::Ref(curve) + ")"); }
  int Line(double ax, double ay, double bx, double by) {
    return f.Add("IFCPOLYLINE((" + F::Refs({f.Point2(ax, ay), f.Point2(bx, by)}) + "))");
  }
  void Layers(int wall, const std::vector<double>& inches, double offset) {
    std::vector<int> layers;
    for (size_t i = 0; i < inches.size(); ++i)
      layers.push_back(f.Add("IFCMATERIALLAYER(" + F::Ref(f.Add("IFCMATERIAL('Layer " + std::to_string(i) + "')")) +
                             "," + F::Real(inches[i] / 12) + ",$)"));
    const int usage =
        f.Add("IFCMATERIALLAYERSETUSAGE(" + F::Ref(f.Add("IFCMATERIALLAYERSET((" + F::Refs(layers) + "),$)")) +
              ",.AXIS2.,.POSITIVE.," + F::Real(offset) + ")");
    f.Add("IFCRELASSOCIATESMATERIAL('" + f.NumberedId("0fxFeetMaterial") + "',#20,$,$,(" + F::Ref(wall) + ")," +
          F::Ref(usage) + ")");
  }
  void Voids(int wall, int placement, const std::vector<int>& items) {
    const int opening = f.Add("IFCOPENINGELEMENT('" + f.NumberedId("0fxFeetOpening") + "',#20,'Opening',$,$," +
                              F::Ref(placement) + "," + F::Ref(f.Shape(items, "SweptSolid", false)) + ",$)");
    f.Add("IFCRELVOIDSELEMENT('" + f.NumberedId("0fxFeetVoids") + "',#20,$,$," + F::Ref(wall) + "," + F::Ref(opening) +
          ")");
  }

  // The outline as such files write it: two concentric trimmed arcs and the lines between them.
  void AddCurvedWall() {
    const auto x = [](double r, double a) { return r * std::cos(a * kDegree); };
    const auto y = [](double r, double a) { return r * std::sin(a * kDegree); };
    const int outline =
        f.Add("IFCCOMPOSITECURVE((" +
              F::Refs({Segment(Arc(kOuter, kFrom, kTo, false)),
                       Segment(Line(x(kOuter, kTo), y(kOuter, kTo), x(kInner, kTo), y(kInner, kTo))),
                       Segment(Arc(kInner, kFrom, kTo, true)),
                       Segment(Line(x(kInner, kFrom), y(kInner, kFrom), x(kOuter, kFrom), y(kOuter, kFrom)))}) +
              "),.F.)");
    const int body = f.Extrusion(f.Add("IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$," + F::Ref(outline) + ")"), kHeight);
    const int axis =
        f.Add("IFCSHAPEREPRESENTATION(#5,'Axis','Curve2D',(" + F::Ref(Arc(kRadius, kFrom, kTo, false)) + "))");
    const int placement = PlacedAt({0, 0, 0}, 0);
    const int wall = f.Product("IFCWALLSTANDARDCASE", "0fxFeetCurvedWall00001", "curved wall", placement,
                               f.Shape({body}, "SweptSolid", true, {axis}));
    Layers(wall, kCurvedLayers, -Feet(kCurvedLayers) / 2);
    // Each slot a box: its rectangle across the wall in the plane of its middle, swept in towards the centre.
    for (const CurvedOpening& o : kCurvedOpenings) {
      std::vector<int> slots;
      for (const auto& [middle, width] : o.Slots()) {
        const double c = std::cos(middle), s = std::sin(middle);
        const int position = f.Add("IFCAXIS2PLACEMENT3D(" + F::Ref(f.Point3({o.outside * c, o.outside * s, o.sill})) +
                                   "," + F::Ref(f.Direction(-c, -s)) + "," + F::Ref(f.Direction(-s, c)) + ")");
        const int rectangle = f.Add("IFCRECTANGLEPROFILEDEF(.AREA.,$," +
                                    F::Ref(f.Add("IFCAXIS2PLACEMENT2D(" + F::Ref(f.Point2(0, -o.height / 2)) + ",$)")) +
                                    "," + F::Real(width) + "," + F::Real(o.height) + ")");
        slots.push_back(f.Add("IFCEXTRUDEDAREASOLID(" + F::Ref(rectangle) + "," + F::Ref(position) + "," +
                              F::Ref(f.Direction(0, 0, 1)) + "," + F::Real(o.outside - o.inside) + ")"));
      }
      Voids(wall, PlacedAt({0, 0, 0}, 0, placement), slots);
    }
  }

  void AddStraightWall() {
    const double thickness = Feet(kStraightLayers);
    const int body = f.Extrusion(f.Rectangle(kLength, thickness), kHeight);
    const int axis = f.Add("IFCSHAPEREPRESENTATION(#5,'Axis','Curve2D',(" + F::Ref(Line(0, 0, kLength, 0)) + "))");
    const int placement = PlacedAt(kStart, kTurn);
    const int wall = f.Product("IFCWALLSTANDARDCASE", "0fxFeetStraightWall001", "straight wall", placement,
                               f.Shape({body}, "SweptSolid", true, {axis}));
    Layers(wall, kStraightLayers, 0);
    // Each a box from before the wall's face across it, its rectangle in the wall's face.
    for (const StraightOpening& o : kStraightOpenings) {
      const int position = f.Add("IFCAXIS2PLACEMENT3D(" + F::Ref(f.Point3({o.along, -0.5, o.sill})) + "," +
                                 F::Ref(f.Direction(0, 1)) + "," + F::Ref(f.Direction(1, 0)) + ")");
      const int rectangle =
          f.Add("IFCRECTANGLEPROFILEDEF(.AREA.,$," +
                F::Ref(f.Add("IFCAXIS2PLACEMENT2D(" + F::Ref(f.Point2(o.width / 2, -o.height / 2)) + ",$)")) + "," +
                F::Real(o.width) + "," + F::Real(o.height) + ")");
      Voids(wall, PlacedAt({0, 0, 0}, 0, placement),
            {f.Add("IFCEXTRUDEDAREASOLID(" + F::Ref(rectangle) + "," + F::Ref(position) + "," +
                   F::Ref(f.Direction(0, 0, 1)) + "," + F::Real(thickness + 1) + ")")});
    }
  }
};

// The classes of the items of a product's body and, for a swept area, of its profile.
std::vector<std::string> BodyItems(const std::string& text, const std::string& globalId) {
  const std::map<std::string, std::string> lines = otest::InstanceLines(text);
  const auto cls = [](const std::string& line) { return line.substr(0, line.find('(')); };
  std::vector<std::string> out;
  for (const auto& [ref, line] : lines) {
    if (line.find("('" + globalId + "'") == std::string::npos || line.rfind("IFCREL", 0) == 0) continue;
    const std::vector<std::string> a = otest::Attributes(line);
    const auto shape = a.size() > 6 ? lines.find(a[6]) : lines.end();
    if (shape == lines.end()) continue;
    for (const std::string& rep : otest::written::Refs(otest::Attributes(shape->second)[2])) {
      const std::string& representation = lines.at(rep);
      if (representation.find(",'Body',") == std::string::npos) continue;
      for (const std::string& item : otest::written::Refs(otest::Attributes(representation)[3])) {
        const std::string& solid = lines.at(item);
        out.push_back(cls(solid));
        if (solid.rfind("IFCEXTRUDEDAREASOLID(", 0) == 0) out.push_back(cls(lines.at(otest::Attributes(solid)[0])));
      }
    }
  }
  return out;
}

// The units read as they are, without message 158, so that the import ends as it went; each wall a
// standard wall of its layers in both files, its body an extrusion of a profile that is a simple
// closed curve (the layers' united profiles leave no slits where their circles meet), meshed by
// web-ifc without an error, holding the band less its openings.
TEST_F(ImportFeet, WallsOfAFileInFeetComeBackWithProfilesThatBoundTheirArea) {
  f.UnitsInFeet();
  AddCurvedWall();
  AddStraightWall();
  const std::map<std::wstring, std::string> written = ImportAndExport(f);
  // No error of the import nor of either export (the import's of its units among them).
  EXPECT_EQ(Messages(10), std::vector<std::string>{});
  ASSERT_FALSE(HasFailure());

  const struct {
    const char* globalId;
    const std::vector<double>& layers;
    double volume;
  } walls[] = {{"0fxFeetCurvedWall00001", kCurvedLayers, CurvedVolume()},
               {"0fxFeetStraightWall001", kStraightLayers, StraightVolume()}};
  for (const auto& [view, text] : written) {
    SCOPED_TRACE(pw::ToUtf8(view));
    const hsa::testing::ProductMeshes& meshes = m_meshes.at(view);
    for (const auto& w : walls) {
      SCOPED_TRACE(w.globalId);
      std::string layers = "layers";
      for (double t : w.layers) layers += " " + std::to_string(std::lround(t / 12 * kFoot));
      const otest::WrittenWall as = otest::WrittenAs(text, w.globalId);
      EXPECT_EQ(as.cls, "IFCWALLSTANDARDCASE");
      EXPECT_EQ(as.material, layers);
      const std::vector<std::string> items = BodyItems(text, w.globalId);
      ASSERT_EQ(items.size(), 2u) << ::testing::PrintToString(items);
      EXPECT_EQ(items[0], "IFCEXTRUDEDAREASOLID");
      EXPECT_NE(items[1], "IFCARBITRARYPROFILEDEFWITHVOIDS");
      if (!meshes.available) continue;
      const auto mesh = meshes.byGlobalId.find(w.globalId);
      ASSERT_NE(mesh, meshes.byGlobalId.end()) << "not meshed";
      EXPECT_NEAR(mesh->second.volume, w.volume, 0.001 * w.volume);
    }
  }
}

}  // namespace
