// Standard walls whose bodies are an extrusion less faceted breps through nested boolean results (a
// column at an end, a beam along the top, a notch in the middle), as one writer writes walls cut by
// other elements, with a door in an opening, imported into an empty design and exported to the three
// views: each comes back cut as the file cuts it, its door filling its opening.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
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
using F = FixtureFile;

constexpr double kLength = 1327.56, kThickness = 200, kHeight = 3200;

struct Box {
  std::array<double, 3> low, high;  // in the wall's frame: its axis along x, its layers at y -200 to 0
};
// The opening, through the wall by 50 each side, and its door.
constexpr Box kOpening{{300, -250, 0}, {1060, 50, 2020}};

struct WallCase {
  const char* what;
  std::vector<Box> cuts;  // the first cuts the extrusion, each next the result before it
  std::vector<double> layers;
  double degrees;
  bool split = false;  // the cuts' long faces split in two at mid height, their ends left whole
};

const WallCase kCases[] = {
    {"a column at the end, a beam along the top, a notch at the start's top",
     {{{1082, -200, 0}, {1328, 0, 3200}}, {{0, -200, 2331}, {1127, 0, 2844}}, {{0, -200, 2905}, {8, 0, 3200}}},
     {200},
     0,
     true},
    {"the same, turned", {{{1082, -200, 0}, {1328, 0, 3200}}, {{0, -200, 2331}, {1127, 0, 2844}}}, {200}, 30, true},
    {"a column at the start", {{{-1, -200, 0}, {246, 0, 3200}}}, {200}, 0, true},
    {"a notch in the middle over the door", {{{500, -200, 2200}, {800, 0, 3200}}}, {200}, -90, true},
    {"a band along the top, of closed boxes", {{{0, -200, 2331}, {1328, 0, 2844}}}, {200}, 0},
    {"two layers, a column at the end", {{{1082, -200, 0}, {1328, 0, 3200}}}, {80, 120}, 0, true},
};

// What is left of the wall's box less the boxes (cubic metres), on the grid of their faces.
double Volume(const std::vector<Box>& less) {
  const Box wall{{0, -kThickness, 0}, {kLength, 0, kHeight}};
  std::array<std::vector<double>, 3> at;
  for (int k = 0; k < 3; ++k) {
    at[k] = {wall.low[k], wall.high[k]};
    for (const Box& b : less)
      for (double v : {b.low[k], b.high[k]})
        if (v > wall.low[k] && v < wall.high[k]) at[k].push_back(v);
    std::sort(at[k].begin(), at[k].end());
  }
  double volume = 0;
  for (size_t i = 0; i + 1 < at[0].size(); ++i)
    for (size_t j = 0; j + 1 < at[1].size(); ++j)
      for (size_t k = 0; k + 1 < at[2].size(); ++k) {
        const double c[3] = {(at[0][i] + at[0][i + 1]) / 2, (at[1][j] + at[1][j + 1]) / 2,
                             (at[2][k] + at[2][k + 1]) / 2};
        const bool cut = std::any_of(less.begin(), less.end(), [&](const Box& b) {
          return c[0] > b.low[0] && c[0] < b.high[0] && c[1] > b.low[1] && c[1] < b.high[1] && c[2] > b.low[2] &&
                 c[2] < b.high[2];
        });
        if (!cut) volume += (at[0][i + 1] - at[0][i]) * (at[1][j + 1] - at[1][j]) * (at[2][k + 1] - at[2][k]);
      }
  return volume * 1e-9;
}

// Where the wall's material lies along x on the line at mid-thickness and height z.
std::vector<double> FacesAlong(const std::vector<Box>& less, double z) {
  std::vector<double> faces;
  const double y = -kThickness / 2;
  std::vector<double> xs = {0, kLength};
  for (const Box& b : less) xs.insert(xs.end(), {b.low[0], b.high[0]});
  std::sort(xs.begin(), xs.end());
  bool inside = false;
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    const double x = (xs[i] + xs[i + 1]) / 2;
    const bool material =
        x > 0 && x < kLength && std::none_of(less.begin(), less.end(), [&](const Box& b) {
          return x > b.low[0] && x < b.high[0] && y > b.low[1] && y < b.high[1] && z > b.low[2] && z < b.high[2];
        });
    if (material != inside) faces.push_back(xs[i]);
    inside = material;
  }
  if (inside) faces.push_back(xs.back());
  return faces;
}

class ImportBrepCutWalls : public otest::ImportExport {
 protected:
  FixtureFile f;
  // A faceted box; split, its faces across y each in two at mid height, the faces across x whole.
  int Brep(const Box& b, bool split) {
    if (!split) return f.Box({b.low[0], b.low[1], b.low[2]}, {b.high[0], b.high[1], b.high[2]});
    const double x[2] = {b.low[0], b.high[0]}, y[2] = {b.low[1], b.high[1]};
    const double z[3] = {b.low[2], (b.low[2] + b.high[2]) / 2, b.high[2]};
    std::map<std::array<int, 3>, int> points;
    const auto p = [&](int i, int j, int k) {
      auto [it, made] = points.try_emplace({i, j, k}, 0);
      if (made) it->second = f.Point3({x[i], y[j], z[k]});
      return it->second;
    };
    std::vector<int> faces;
    const auto face = [&](std::vector<int> loop) {
      const int poly = f.Add("IFCPOLYLOOP((" + F::Refs(loop) + "))");
      faces.push_back(f.Add("IFCFACE((" + F::Ref(f.Add("IFCFACEOUTERBOUND(" + F::Ref(poly) + ",.T.)")) + "))"));
    };
    face({p(0, 0, 0), p(0, 1, 0), p(1, 1, 0), p(1, 0, 0)});
    face({p(0, 0, 2), p(1, 0, 2), p(1, 1, 2), p(0, 1, 2)});
    for (int k = 0; k < 2; ++k) {
      face({p(0, 0, k), p(1, 0, k), p(1, 0, k + 1), p(0, 0, k + 1)});
      face({p(1, 1, k), p(0, 1, k), p(0, 1, k + 1), p(1, 1, k + 1)});
    }
    face({p(1, 0, 0), p(1, 1, 0), p(1, 1, 2), p(1, 0, 2)});
    face({p(0, 1, 0), p(0, 0, 0), p(0, 0, 2), p(0, 1, 2)});
    return f.Add("IFCFACETEDBREP(" + F::Ref(f.Add("IFCCLOSEDSHELL((" + F::Refs(faces) + "))")) + ")");
  }
  int Placed(int relativeTo, const FixtureFile::Point& at, double degrees) {
    const double a = degrees * std::numbers::pi / 180;
    const int axes = f.Add("IFCAXIS2PLACEMENT3D(" + F::Ref(f.Point3(at)) + "," + F::Ref(f.Up()) + "," +
                           F::Ref(f.Direction(std::cos(a), std::sin(a), 0)) + ")");
    return f.Add("IFCLOCALPLACEMENT(" + F::Ref(relativeTo) + "," + F::Ref(axes) + ")");
  }
  // The wall as the writer gives it: its outline extruded, less each cut, its axis, box and usage.
  int AddWall(const WallCase& c, const std::string& id, const FixtureFile::Point& at, std::string* door) {
    const int placement = Placed(8, at, c.degrees);
    const std::vector<int> corners = {f.Point2(0, -kThickness), f.Point2(kLength, -kThickness), f.Point2(kLength, 0),
                                      f.Point2(0, 0)};
    const int outline = f.Add("IFCPOLYLINE((" + F::Refs(corners) + "," + F::Ref(corners.front()) + "))");
    int body = f.Extrusion(f.Add("IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$," + F::Ref(outline) + ")"), kHeight);
    for (const Box& cut : c.cuts)
      body = f.Add("IFCBOOLEANRESULT(.DIFFERENCE.," + F::Ref(body) + "," + F::Ref(Brep(cut, c.split)) + ")");
    const int axis =
        f.Add("IFCSHAPEREPRESENTATION(#5,'Axis','Curve2D',(" +
              F::Ref(f.Add("IFCPOLYLINE((" + F::Refs({f.Point2(0, 0), f.Point2(kLength, 0)}) + "))")) + "))");
    const int box = f.Add("IFCSHAPEREPRESENTATION(#5,'Box','BoundingBox',(" +
                          F::Ref(f.Add("IFCBOUNDINGBOX(" + F::Ref(f.Point3({0, -kThickness, 0})) + "," +
                                       F::Real(kLength) + "," + F::Real(kThickness) + "," + F::Real(kHeight) + ")")) +
                          "))");
    const int wall = f.Product("IFCWALLSTANDARDCASE", id, "wall", placement, f.Shape({body}, "CSG", true, {axis, box}));
    std::vector<int> layers;
    for (double t : c.layers)
      layers.push_back(
          f.Add("IFCMATERIALLAYER(" + F::Ref(f.Add("IFCMATERIAL('Concrete')")) + "," + F::Real(t) + ",$)"));
    const int set = f.Add("IFCMATERIALLAYERSET((" + F::Refs(layers) + "),'Set')");
    f.Add("IFCRELASSOCIATESMATERIAL('" + f.NumberedId("0fxBrepCutMaterial") + "',#20,$,$,(" + F::Ref(wall) + ")," +
          F::Ref(f.Add("IFCMATERIALLAYERSETUSAGE(" + F::Ref(set) + ",.AXIS2.,.NEGATIVE.,0.)")) + ")");
    const double width = kOpening.high[0] - kOpening.low[0], height = kOpening.high[2];
    const double depth = kOpening.high[1] - kOpening.low[1];
    const int opening =
        f.Add("IFCOPENINGELEMENT('" + f.NumberedId("0fxBrepCutOpening") + "',#20,'Opening',$,'Opening'," +
              F::Ref(Placed(placement, {kOpening.low[0], kOpening.low[1], 0}, 0)) + "," +
              F::Ref(f.Shape({f.Extrusion(f.Rectangle(width, depth), height)}, "SweptSolid", false)) + ",$)");
    f.Add("IFCRELVOIDSELEMENT('" + f.NumberedId("0fxBrepCutVoids") + "',#20,$,$," + F::Ref(wall) + "," +
          F::Ref(opening) + ")");
    *door = f.NumberedId("0fxBrepCutDoor");
    const int filler = f.Product("IFCDOOR", *door, "door", Placed(placement, {kOpening.low[0], -125, 0}, 0),
                                 f.Shape({f.Extrusion(f.Rectangle(width, 50), height)}, "SweptSolid"),
                                 "," + F::Real(height) + "," + F::Real(width));
    f.Add("IFCRELFILLSELEMENT('" + f.NumberedId("0fxBrepCutFills") + "',#20,$,$," + F::Ref(opening) + "," +
          F::Ref(filler) + ")");
    return wall;
  }
};

// Six walls imported once and exported to the three views. Each wall's web-ifc mesh holds what the
// file's boxes leave of its extrusion less its opening, and a line along its middle below the beam
// meets its faces where the cuts put them (the column's face, not the extrusion's end); its door
// fills its opening in IFC2x3 and the Design Transfer View. A cut whose long faces are split where
// the shorter end faces are whole was left out without a word, the wall coming back whole there.
TEST_F(ImportBrepCutWalls, ComeBackCutAsTheirFileCutsThemWithTheirDoorsInTheirOpenings) {
  f.Units(".MILLI.", false);
  std::vector<std::string> ids, doors(std::size(kCases));
  std::vector<FixtureFile::Point> origins;
  std::vector<hsa::testing::MeshProbe> lines;
  constexpr double kProbeZ = 1000, kProbeFrom = 1500;
  for (size_t k = 0; k < std::size(kCases); ++k) {
    ids.push_back(f.NumberedId("0fxBrepCutWall"));
    origins.push_back({1000.0 + 5000.0 * static_cast<double>(k), 2000, 0});
    AddWall(kCases[k], ids.back(), origins.back(), &doors[k]);
    // From beyond the end back along the axis, at mid-thickness.
    const double a = kCases[k].degrees * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
    const double y = -kThickness / 2;
    lines.push_back(
        {{origins[k].x + kProbeFrom * c - y * s, origins[k].y + kProbeFrom * s + y * c, kProbeZ}, {-c, -s, 0}});
  }
  const std::vector<std::pair<const wchar_t*, const char*>> views = {
      {L"IFC2x3_CV", "IFC2X3"}, {L"IFC4_RV", "IFC4"}, {L"IFC4_DTV", "IFC4"}};
  const std::map<std::wstring, std::string> written = ImportAndExport(f, views);
  ASSERT_FALSE(HasFailure());
  for (const std::string& m : Messages()) EXPECT_EQ(m.find("cannot be read"), std::string::npos) << m;
  for (const auto& [view, schema] : views) {
    SCOPED_TRACE(pw::ToUtf8(view));
    const std::string& text = written.at(view);
    const bool reference = std::wstring(view) == L"IFC4_RV";
    const auto kinds = otest::OpeningKindsByHost(text);
    const hsa::testing::ProductMeshes meshes =
        hsa::testing::ReadProductMeshes(pw::ToUtf8(W("out/back-" + pw::ToUtf8(view) + ".ifc")), lines);
    for (size_t k = 0; k < std::size(kCases); ++k) {
      const WallCase& c = kCases[k];
      SCOPED_TRACE(c.what);
      const auto held = kinds.find(ids[k]);
      EXPECT_EQ(held == kinds.end() ? std::multiset<std::string>{} : held->second,
                reference ? std::multiset<std::string>{} : std::multiset<std::string>{"Opening filled"});
      if (!meshes.available) continue;
      ASSERT_TRUE(meshes.read);
      const auto mesh = meshes.byGlobalId.find(ids[k]);
      ASSERT_NE(mesh, meshes.byGlobalId.end()) << "not meshed";
      std::vector<Box> less = c.cuts;
      less.push_back(kOpening);
      // IFC2x3 writes a wall of several leaves cut so as its parts, which hold its volume.
      if (c.layers.size() == 1 || std::wstring(view) != L"IFC2x3_CV") {
        EXPECT_NEAR(mesh->second.volume, Volume(less), 1e-5) << "cubic metres";
        std::vector<double> expected;
        for (double x : FacesAlong(less, kProbeZ)) expected.insert(expected.begin(), kProbeFrom - x);
        ASSERT_EQ(mesh->second.crossings.size(), lines.size());
        const std::vector<double>& met = mesh->second.crossings[k];
        ASSERT_EQ(met.size(), expected.size()) << ::testing::PrintToString(met);
        for (size_t i = 0; i < met.size(); ++i) EXPECT_NEAR(met[i], expected[i], 0.5);
      }
      EXPECT_EQ(meshes.byGlobalId.count(doors[k]), 1u) << "the door is not meshed";
    }
  }
}

}  // namespace
