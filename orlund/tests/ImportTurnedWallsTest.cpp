// Standard walls whose bodies draw their own ends (mitred, pointed, notched where another wall
// meets them), placed at any angle, imported into designs of several units and exported to IFC2x3
// and both IFC4 views: each keeps its outline and its layer set usage, measured on web-ifc's mesh
// (its vertices on the outline, its volume the outline's prism), not only on its box.
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "FixtureFile.h"
#include "ImportExportFixture.h"

namespace {

using otest::FixtureFile;
using otest::Plan;

constexpr double kLength = 1549.93;  // the axis, from (0, 0)
constexpr double kHeight = 3000.0;

// A wall's outline turned half a turn about the middle of its axis: its start becomes its end.
Plan EndForStart(const Plan& outline) {
  Plan out;
  for (const auto& [x, y] : outline) out.emplace_back(kLength - x, -y);
  return out;
}

// A mitred start and a notch where another wall meets the wall's path, as one writer draws a wall
// at an L corner; the top edge holds a point on its line.
const Plan kMitredStart = {{-307.17, 120}, {307.17, -120},  {581.16, -120}, {726.22, -57.90},
                           {849.27, -120}, {kLength, -120}, {kLength, 120}, {774.96, 120}};
// A start pointed in three points, short of the axis' start.
const Plan kPointedStart = {{70.4, 120}, {76.7, -19.5}, {204.4, -120}, {kLength, -120}, {kLength, 120}};
const Plan kMitredAndPointed = {
    {-307.17, 120}, {307.17, -120}, {kLength - 70.4, -120}, {kLength - 76.7, 19.5}, {kLength - 204.4, 120}};

double Area(const Plan& outline) {
  double twice = 0;
  for (size_t i = 0; i < outline.size(); ++i) {
    const auto& [ax, ay] = outline[i];
    const auto& [bx, by] = outline[(i + 1) % outline.size()];
    twice += ax * by - bx * ay;
  }
  return std::fabs(twice) / 2;
}

// The outline's corners (points on the line of their neighbours left out), turned by `degrees` and
// moved to `at`: where a mesh of the wall has its vertices.
Plan Placed(const Plan& outline, double degrees, const std::pair<double, double>& at) {
  const double a = degrees * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
  Plan out;
  for (size_t i = 0; i < outline.size(); ++i) {
    const auto& [px, py] = outline[(i + outline.size() - 1) % outline.size()];
    const auto& [x, y] = outline[i];
    const auto& [nx, ny] = outline[(i + 1) % outline.size()];
    const double span = std::hypot(nx - px, ny - py);
    if (std::fabs((nx - px) * (y - py) - (ny - py) * (x - px)) / span < 0.01) continue;
    out.emplace_back(at.first + c * x - s * y, at.second + s * x + c * y);
  }
  return out;
}

struct WallCase {
  std::string what;
  Plan outline;       // in the wall's frame, its axis from (0, 0) to (kLength, 0)
  double degrees;     // its placement's x axis from the storey's
  const char* layer;  // "positive", "negative" (the usage's sense; the band -120 to 120 either way) or "material"
  bool connected;     // meets a wall mitred to it at its start, through a path connection with its lines
  const char* cls;
  const char* material;
};

std::vector<WallCase> Cases() {
  std::vector<WallCase> cases;
  const struct {
    const char* what;
    Plan outline;
  } shapes[] = {{"mitred start and a notch", kMitredStart},
                {"mitred end and a notch", EndForStart(kMitredStart)},
                {"pointed start", kPointedStart},
                {"pointed end", EndForStart(kPointedStart)},
                {"mitred start, pointed end", kMitredAndPointed}};
  const double angles[] = {0, 30, 66.5, 90, 200, -66.47};
  int k = 0;
  for (const double degrees : angles)
    for (const auto& shape : shapes) {
      const char* layer = ++k % 2 ? "positive" : "negative";
      cases.push_back({std::string(shape.what) + ", " + layer + ", turned " + FixtureFile::Real(degrees), shape.outline,
                       degrees, layer, false, "IFCWALLSTANDARDCASE", "layers 240"});
    }
  for (const double degrees : {0.0, 66.5, 200.0})
    cases.push_back({"mitred start met by a wall, turned " + FixtureFile::Real(degrees), kMitredStart, degrees,
                     "positive", true, "IFCWALLSTANDARDCASE", "layers 240"});
  for (const double degrees : {30.0, 200.0})
    cases.push_back({"of one material, mitred, turned " + FixtureFile::Real(degrees), kMitredStart, degrees, "material",
                     false, "IFCWALL", "material"});
  return cases;
}

// Host units a metre of the design read into; 0 for a design without units.
class ImportTurnedWalls : public otest::ImportExport, public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override {
    ImportExport::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    LoadEmptyDesign(GetParam());
  }
};

TEST_P(ImportTurnedWalls, KeepTheirOutlineAndLayersAtAnyAngle) {
  const std::vector<WallCase> cases = Cases();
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
  // The outline as a composite curve of two-point polylines, as the writer of such walls gives it.
  const auto segments = [&](const Plan& outline) {
    std::vector<int> refs;
    for (size_t i = 0; i < outline.size(); ++i)
      refs.push_back(f.Add("IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.," +
                           FixtureFile::Ref(polyline({outline[i], outline[(i + 1) % outline.size()]}, false)) + ")"));
    return f.Add("IFCCOMPOSITECURVE((" + FixtureFile::Refs(refs) + "),.F.)");
  };
  const auto wall = [&](const std::string& globalId, const std::pair<double, double>& at, double degrees,
                        const Plan& outline, const std::string& layer) {
    const double a = degrees * std::numbers::pi / 180;
    const int axes = f.Add("IFCAXIS2PLACEMENT3D(" + FixtureFile::Ref(f.Point3({at.first, at.second, 0})) + ",#" +
                           std::to_string(f.Up()) + "," +
                           FixtureFile::Ref(f.Add("IFCDIRECTION((" + FixtureFile::Real(std::cos(a)) + "," +
                                                  FixtureFile::Real(std::sin(a)) + ",0.))")) +
                           ")");
    const int placement = f.Add("IFCLOCALPLACEMENT(#8," + FixtureFile::Ref(axes) + ")");
    const int axis = f.Add("IFCSHAPEREPRESENTATION(#5,'Axis','Curve2D',(" +
                           FixtureFile::Ref(polyline({{0, 0}, {kLength, 0}}, false)) + "))");
    const int profile = f.Add("IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$," + FixtureFile::Ref(segments(outline)) + ")");
    const int made = f.Product("IFCWALLSTANDARDCASE", globalId, "wall", placement,
                               f.Shape({f.Extrusion(profile, kHeight)}, "SweptSolid", true, {axis}));
    int material = f.Add("IFCMATERIAL('Brick')");
    if (layer != "material") {
      const bool negative = layer == "negative";
      const int set = f.Add("IFCMATERIALLAYERSET((" +
                            FixtureFile::Ref(f.Add("IFCMATERIALLAYER(" + FixtureFile::Ref(material) + ",240.,$)")) +
                            "),'Brick 240')");
      material = f.Add("IFCMATERIALLAYERSETUSAGE(" + FixtureFile::Ref(set) + ",.AXIS2.," +
                       (negative ? ".NEGATIVE.,120.)" : ".POSITIVE.,-120.)"));
    }
    f.Add("IFCRELASSOCIATESMATERIAL('" + numbered("0fxTurnedMaterial") + "',#20,$,$,(" + FixtureFile::Ref(made) + ")," +
          FixtureFile::Ref(material) + ")");
    return made;
  };
  // The expected outline and volume of each wall written, by GlobalId.
  std::vector<std::pair<std::string, const WallCase*>> subjects;
  std::vector<std::pair<std::string, Plan>> outlines;
  std::vector<WallCase> partners;
  partners.reserve(cases.size());
  for (size_t k = 0; k < cases.size(); ++k) {
    const WallCase& c = cases[k];
    const std::pair<double, double> at{3253.97 + 6000.0 * static_cast<double>(k % 6),
                                       1742.82 + 6000.0 * static_cast<double>(k / 6)};
    const std::string id = numbered("0fxTurnedWall");
    const int subject = wall(id, at, c.degrees, c.outline, c.layer);
    subjects.emplace_back(id, &c);
    outlines.emplace_back(id, Placed(c.outline, c.degrees, at));
    if (!c.connected) continue;
    // A wall the subject's mirror image across its mitre, starting where its axis does: its own
    // frame turned by twice the mitre's angle, its outline mirrored (y to -y, the order reversed).
    const auto [x0, y0] = c.outline[0];
    const auto [x1, y1] = c.outline[1];
    const double mitre = std::atan2(y1 - y0, x1 - x0) * 180 / std::numbers::pi;
    const double partnerLength = 1200;
    const Plan mirrored = {{partnerLength, -120}, {partnerLength, 120}, {x1, -y1}, {x0, -y0}};
    const std::string partnerId = numbered("0fxTurnedPartner");
    partners.push_back({"the wall meeting " + c.what, mirrored, c.degrees + 2 * mitre, "positive", false,
                        "IFCWALLSTANDARDCASE", "layers 240"});
    const int partner = wall(partnerId, at, partners.back().degrees, mirrored, "positive");
    subjects.emplace_back(partnerId, &partners.back());
    outlines.emplace_back(partnerId, Placed(mirrored, partners.back().degrees, at));
    const int onSubject = polyline({c.outline[0], c.outline[1]}, false);
    const int onPartner = polyline({mirrored[3], mirrored[2]}, false);
    f.Add("IFCRELCONNECTSPATHELEMENTS('" + numbered("0fxTurnedJoint") + "',#20,$,$," +
          FixtureFile::Ref(f.Add("IFCCONNECTIONCURVEGEOMETRY(" + FixtureFile::Ref(onSubject) + "," +
                                 FixtureFile::Ref(onPartner) + ")")) +
          "," + FixtureFile::Ref(subject) + "," + FixtureFile::Ref(partner) + ",(),(),.ATSTART.,.ATSTART.)");
  }

  // The IFC4 export of a design without units is an error of its own (message 229, "UOR"): that design
  // is written to IFC2x3 alone.
  std::vector<std::pair<const wchar_t*, const char*>> views = {{L"IFC2x3_CV", "IFC2X3"}};
  if (GetParam() > 0) views.insert(views.end(), {{L"IFC4_RV", "IFC4"}, {L"IFC4_DTV", "IFC4"}});
  const std::map<std::wstring, std::string> written = ImportAndExport(f, views);
  ASSERT_FALSE(HasFailure());
  for (const auto& [view, schema] : views) {
    SCOPED_TRACE(pw::ToUtf8(view));
    const hsa::testing::ProductMeshes meshes =
        hsa::testing::ReadProductMeshes(pw::ToUtf8(W("out/back-" + pw::ToUtf8(view) + ".ifc")));
    if (!meshes.available) std::printf("note: web-ifc is not set up; the outlines are not read\n");
    EXPECT_EQ(meshes.read, meshes.available);
    for (size_t k = 0; k < subjects.size(); ++k) {
      const auto& [id, c] = subjects[k];
      SCOPED_TRACE(c->what);
      const otest::WrittenWall as = otest::WrittenAs(written.at(view), id);
      EXPECT_EQ(as.cls, c->cls);
      EXPECT_EQ(as.material, c->material);
      if (!meshes.available) continue;
      ASSERT_EQ(meshes.byGlobalId.count(id), 1u);
      const hsa::testing::ProductMesh& mesh = meshes.byGlobalId.at(id);
      otest::ExpectOutline(mesh.vertices, outlines[k].second, {0, 0}, kHeight);
      EXPECT_NEAR(mesh.volume, Area(c->outline) * kHeight * 1e-9, 1e-3) << "cubic metres";
    }
  }
}

// A design of a metre a host unit (where a wall's profile covers less than one), the example's
// (a millimetre a unit), a finer one, and one without units.
INSTANTIATE_TEST_SUITE_P(Designs, ImportTurnedWalls, ::testing::Values(1.0, 1000.0, 100000.0, 0.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                           return info.param > 0 ? "HostUnitsAMetre" + std::to_string(std::lround(info.param))
                                                 : std::string("WithoutUnits");
                         });

}  // namespace
