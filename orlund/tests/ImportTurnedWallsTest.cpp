// Standard walls whose bodies draw their own ends (mitred, pointed, notched where another wall
// meets them), placed at any angle, imported into designs of several units and exported to IFC2x3
// and both IFC4 views: each keeps its outline and its layer set usage, measured on web-ifc's mesh
// (its vertices on the outline, its volume the outline's prism), not only on its box; so do they,
// their openings, fills and a slab beside them, where each product's representation is written as
// the supertype of the product shape.
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <set>
#include <span>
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
  const char* shape = FixtureFile::kDefinitionShape;  // the class of its representation (and its partner's)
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
  // Each product's representation the supertype itself, as one writer gives it: read as the shape.
  for (const auto& shape : shapes) {
    const char* layer = ++k % 2 ? "positive" : "negative";
    cases.push_back({std::string(shape.what) + ", " + layer + ", of the supertype, turned 66.5", shape.outline, 66.5,
                     layer, false, "IFCWALLSTANDARDCASE", "layers 240", FixtureFile::kSupertype});
  }
  cases.push_back({"mitred start met by a wall, of the supertype, turned 200", kMitredStart, 200, "positive", true,
                   "IFCWALLSTANDARDCASE", "layers 240", FixtureFile::kSupertype});
  cases.push_back({"of one material, mitred, of the supertype, turned 30", kMitredStart, 30, "material", false,
                   "IFCWALL", "material", FixtureFile::kSupertype});
  return cases;
}

// Walls as one writer of such files writes them: the outline a composite curve of two-point
// polylines, the axis a polyline, one layer of 240 centred on the axis (or one material).
class WallWriter {
 public:
  explicit WallWriter(FixtureFile& f) : f_(f) {}

  int Polyline(const Plan& points, bool closed) {
    std::vector<int> refs;
    for (const auto& [x, y] : points) refs.push_back(f_.Point2(x, y));
    if (closed) refs.push_back(refs.front());
    return f_.Add("IFCPOLYLINE((" + FixtureFile::Refs(refs) + "))");
  }
  int Segments(const Plan& outline) {
    std::vector<int> refs;
    for (size_t i = 0; i < outline.size(); ++i)
      refs.push_back(f_.Add("IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.," +
                            FixtureFile::Ref(Polyline({outline[i], outline[(i + 1) % outline.size()]}, false)) + ")"));
    return f_.Add("IFCCOMPOSITECURVE((" + FixtureFile::Refs(refs) + "),.F.)");
  }
  // A placement at `at` in the storey's, its x axis turned by `degrees`.
  int Placement(const std::pair<double, double>& at, double degrees) {
    const double a = degrees * std::numbers::pi / 180;
    const int axes = f_.Add("IFCAXIS2PLACEMENT3D(" + FixtureFile::Ref(f_.Point3({at.first, at.second, 0})) + ",#" +
                            std::to_string(f_.Up()) + "," +
                            FixtureFile::Ref(f_.Add("IFCDIRECTION((" + FixtureFile::Real(std::cos(a)) + "," +
                                                    FixtureFile::Real(std::sin(a)) + ",0.))")) +
                            ")");
    return f_.Add("IFCLOCALPLACEMENT(#8," + FixtureFile::Ref(axes) + ")");
  }
  // A standard wall of the placement, its axis from (0, 0) to (length, 0), its body the outline swept
  // up by kHeight, its representation of the class given; `layer` as in the cases.
  int Wall(const std::string& globalId, int placement, const Plan& outline, const std::string& layer,
           const std::string& shape, double length = kLength) {
    const int axis = f_.Add("IFCSHAPEREPRESENTATION(#5,'Axis','Curve2D',(" +
                            FixtureFile::Ref(Polyline({{0, 0}, {length, 0}}, false)) + "))");
    const int profile = f_.Add("IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$," + FixtureFile::Ref(Segments(outline)) + ")");
    const int made = f_.Product("IFCWALLSTANDARDCASE", globalId, "wall", placement,
                                f_.Shape({f_.Extrusion(profile, kHeight)}, "SweptSolid", true, {axis}, shape));
    int material = f_.Add("IFCMATERIAL('Brick')");
    if (layer != "material") {
      const bool negative = layer == "negative";
      const int set = f_.Add("IFCMATERIALLAYERSET((" +
                             FixtureFile::Ref(f_.Add("IFCMATERIALLAYER(" + FixtureFile::Ref(material) + ",240.,$)")) +
                             "),'Brick 240')");
      material = f_.Add("IFCMATERIALLAYERSETUSAGE(" + FixtureFile::Ref(set) + ",.AXIS2.," +
                        (negative ? ".NEGATIVE.,120.)" : ".POSITIVE.,-120.)"));
    }
    f_.Add("IFCRELASSOCIATESMATERIAL('" + f_.NumberedId("0fxTurnedMaterial") + "',#20,$,$,(" + FixtureFile::Ref(made) +
           ")," + FixtureFile::Ref(material) + ")");
    return made;
  }

 private:
  FixtureFile& f_;
};

// Into the example's units: a millimetre a host unit.
class ImportExportOfTurnedWalls : public otest::ImportExport {};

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
  WallWriter w(f);
  // The expected outline and volume of each wall written, by GlobalId.
  std::vector<std::pair<std::string, const WallCase*>> subjects;
  std::vector<std::pair<std::string, Plan>> outlines;
  std::vector<WallCase> partners;
  partners.reserve(cases.size());
  for (size_t k = 0; k < cases.size(); ++k) {
    const WallCase& c = cases[k];
    const std::pair<double, double> at{3253.97 + 6000.0 * static_cast<double>(k % 6),
                                       1742.82 + 6000.0 * static_cast<double>(k / 6)};
    const std::string id = f.NumberedId("0fxTurnedWall");
    const int subject = w.Wall(id, w.Placement(at, c.degrees), c.outline, c.layer, c.shape);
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
    const std::string partnerId = f.NumberedId("0fxTurnedPartner");
    partners.push_back({"the wall meeting " + c.what, mirrored, c.degrees + 2 * mitre, "positive", false,
                        "IFCWALLSTANDARDCASE", "layers 240", c.shape});
    const int partner = w.Wall(partnerId, w.Placement(at, partners.back().degrees), mirrored, "positive", c.shape);
    subjects.emplace_back(partnerId, &partners.back());
    outlines.emplace_back(partnerId, Placed(mirrored, partners.back().degrees, at));
    const int onSubject = w.Polyline({c.outline[0], c.outline[1]}, false);
    const int onPartner = w.Polyline({mirrored[3], mirrored[2]}, false);
    f.Add("IFCRELCONNECTSPATHELEMENTS('" + f.NumberedId("0fxTurnedJoint") + "',#20,$,$," +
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

// A turned wall mitred at its start with a door and a window, and a slab of one layer with a hole,
// each product's representation (the openings', the door's and the window's too) the supertype
// itself: the wall comes back as the standard wall of its layers, both openings filled, the slab
// with its opening, in every view; web-ifc's mesh of each has the volume of its body less its
// openings, and a hole where each opening is.
TEST_F(ImportExportOfTurnedWalls, ProductsOfTheSupertypeKeepTheirLayersOpeningsAndFills) {
  FixtureFile f;
  WallWriter w(f);
  const std::string kSupertype = FixtureFile::kSupertype;
  constexpr double kWallLength = 5000, kDegrees = 30;
  const std::pair<double, double> at{3253.97, 1742.82};
  const Plan outline = {{-120, 120}, {120, -120}, {kWallLength, -120}, {kWallLength, 120}};
  const int placement = w.Placement(at, kDegrees);
  const int wall = w.Wall("0fxSupertypeWall000001", placement, outline, "positive", kSupertype, kWallLength);
  // An opening through the wall from x along its axis, its filler 50 thick in the middle.
  struct Filled {
    const char* cls;
    const char* globalId;
    double x, width, sill, height;
  };
  const Filled filled[] = {{"IFCDOOR", "0fxSupertypeDoor000001", 1000, 900, 0, 2100},
                           {"IFCWINDOW", "0fxSupertypeWindow0001", 3000, 1200, 900, 1200}};
  const auto placedIn = [&](int relativeTo, const FixtureFile::Point& p) {
    return f.Add("IFCLOCALPLACEMENT(" + FixtureFile::Ref(relativeTo) + "," +
                 FixtureFile::Ref(f.Add("IFCAXIS2PLACEMENT3D(" + FixtureFile::Ref(f.Point3(p)) + ",$,$)")) + ")");
  };
  const auto opening = [&](int host, int relativeTo, const FixtureFile::Point& p, double x, double y, double depth) {
    const int where = placedIn(relativeTo, p);
    const int made =
        f.Add("IFCOPENINGELEMENT('" + f.NumberedId("0fxSupertypeOpening") + "',#20,'Opening',$,'Opening'," +
              FixtureFile::Ref(where) + "," +
              FixtureFile::Ref(f.Shape({f.Extrusion(f.Rectangle(x, y), depth)}, "SweptSolid", false, {}, kSupertype)) +
              ",$)");
    f.Add("IFCRELVOIDSELEMENT('" + f.NumberedId("0fxSupertypeVoids") + "',#20,$,$," + FixtureFile::Ref(host) + "," +
          FixtureFile::Ref(made) + ")");
    return std::pair{made, where};
  };
  for (const Filled& o : filled) {
    const auto [made, where] = opening(wall, placement, {o.x, -200, o.sill}, o.width, 400, o.height);
    const int filler =
        f.Product(o.cls, o.globalId, "filler", placedIn(where, {0, 175, 0}),
                  f.Shape({f.Extrusion(f.Rectangle(o.width, 50), o.height)}, "SweptSolid", true, {}, kSupertype),
                  "," + FixtureFile::Real(o.height) + "," + FixtureFile::Real(o.width));
    f.Add("IFCRELFILLSELEMENT('" + f.NumberedId("0fxSupertypeFills") + "',#20,$,$," + FixtureFile::Ref(made) + "," +
          FixtureFile::Ref(filler) + ")");
  }
  // 4 x 3 m, 200 thick, a hole of 600 x 600 through it from (1000, 1000).
  const FixtureFile::Point slabAt{12000, 0, kHeight};
  const int slabPlacement = f.Placement(slabAt);
  const int slab =
      f.Product("IFCSLAB", "0fxSupertypeSlab000001", "slab", slabPlacement,
                f.Shape({f.Extrusion(f.Rectangle(4000, 3000), 200)}, "SweptSolid", true, {}, kSupertype), ",.FLOOR.");
  const int set = f.Add(
      "IFCMATERIALLAYERSET((" +
      FixtureFile::Ref(f.Add("IFCMATERIALLAYER(" + FixtureFile::Ref(f.Add("IFCMATERIAL('Concrete')")) + ",200.,$)")) +
      "),'Concrete 200')");
  f.Add("IFCRELASSOCIATESMATERIAL('" + f.NumberedId("0fxSupertypeMaterial") + "',#20,$,$,(" + FixtureFile::Ref(slab) +
        ")," +
        FixtureFile::Ref(f.Add("IFCMATERIALLAYERSETUSAGE(" + FixtureFile::Ref(set) + ",.AXIS3.,.POSITIVE.,0.)")) + ")");
  opening(slab, slabPlacement, {1000, 1000, -100}, 600, 600, 400);

  // Lines across the wall (in its frame, from 1 m before its right face) and down through the slab.
  const double a = kDegrees * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
  const auto across = [&](double x, double z) {
    return hsa::testing::MeshProbe{{at.first + c * x + s * 1000, at.second + s * x - c * 1000, z}, {-s, c, 0}};
  };
  const struct {
    const char* globalId;
    hsa::testing::MeshProbe line;
    std::vector<double> crossings;
    const char* what;
  } probes[] = {
      {"0fxSupertypeWall000001", across(1450, 1000), {}, "through the door"},
      {"0fxSupertypeWall000001", across(3600, 1500), {}, "through the window"},
      {"0fxSupertypeWall000001", across(2500, 1000), {880, 1120}, "between them"},
      {"0fxSupertypeWall000001", across(3600, 2500), {880, 1120}, "above the window"},
      {"0fxSupertypeSlab000001", {{slabAt.x + 1300, slabAt.y + 1300, 4000}, {0, 0, -1}}, {}, "through its hole"},
      {"0fxSupertypeSlab000001", {{slabAt.x + 2500, slabAt.y + 1300, 4000}, {0, 0, -1}}, {800, 1000}, "beside it"},
  };
  std::vector<hsa::testing::MeshProbe> lines;
  for (const auto& p : probes) lines.push_back(p.line);
  const double wallVolume = ([&] {
                              double twice = 0;
                              for (size_t i = 0; i < outline.size(); ++i)
                                twice += outline[i].first * outline[(i + 1) % outline.size()].second -
                                         outline[(i + 1) % outline.size()].first * outline[i].second;
                              return twice / 2 * kHeight - 240.0 * (900 * 2100 + 1200 * 1200);
                            })() *
                            1e-9;
  const std::map<std::string, double> volumes = {{"0fxSupertypeWall000001", wallVolume},
                                                 {"0fxSupertypeSlab000001", (4000.0 * 3000 - 600 * 600) * 200 * 1e-9}};

  const std::vector<std::pair<const wchar_t*, const char*>> views = {
      {L"IFC2x3_CV", "IFC2X3"}, {L"IFC4_RV", "IFC4"}, {L"IFC4_DTV", "IFC4"}};
  const std::map<std::wstring, std::string> written = ImportAndExport(f, views);
  ASSERT_FALSE(HasFailure());
  for (const auto& [view, schema] : views) {
    SCOPED_TRACE(pw::ToUtf8(view));
    const std::string& text = written.at(view);
    // The Reference View writes no opening elements: the holes are in the bodies.
    std::map<std::string, std::multiset<std::string>> openings;
    if (std::wstring(view) != L"IFC4_RV")
      openings = {{"0fxSupertypeWall000001", {"Opening filled", "Opening filled"}},
                  {"0fxSupertypeSlab000001", {"Opening"}}};
    EXPECT_EQ(otest::OpeningKindsByHost(text), openings);
    const otest::WrittenWall as = otest::WrittenAs(text, "0fxSupertypeWall000001");
    EXPECT_EQ(as.cls, "IFCWALLSTANDARDCASE");
    EXPECT_EQ(as.material, "layers 240");
    EXPECT_EQ(otest::WrittenAs(text, "0fxSupertypeSlab000001").cls, "IFCSLAB");
    for (const Filled& o : filled) EXPECT_EQ(otest::WrittenAs(text, o.globalId).cls, o.cls);

    const hsa::testing::ProductMeshes meshes =
        hsa::testing::ReadProductMeshes(pw::ToUtf8(W("out/back-" + pw::ToUtf8(view) + ".ifc")), lines);
    if (!meshes.available) {
      std::printf("note: web-ifc is not set up; the exported bodies are not measured\n");
      continue;
    }
    ASSERT_TRUE(otest::ExpectVolumes(meshes, volumes, 1e-3));
    for (size_t i = 0; i < std::size(probes); ++i) {
      SCOPED_TRACE(std::string(probes[i].globalId) + ", " + probes[i].what);
      const std::vector<double>& crossings = meshes.byGlobalId.at(probes[i].globalId).crossings.at(i);
      ASSERT_EQ(crossings.size(), probes[i].crossings.size()) << ::testing::PrintToString(crossings);
      for (size_t k = 0; k < crossings.size(); ++k) EXPECT_NEAR(crossings[k], probes[i].crossings[k], 0.5);
    }
  }
}

// Filled openings as writers give them most often, their bodies running from one face of the wall to
// the other, in walls of one layer and of three turned 0, 30, 90 and 200 degrees: a door's box swept
// across from one face, a window's swept from the other, a door drawn in plan and swept up, a
// window's box of faces and a window of three slots. Each cuts its wall through, is written as an
// opening (not a recess; the slots as three) and keeps its fill in IFC2x3 and the Design Transfer
// View, with nothing said of it; web-ifc's mesh of each wall has the volume of its body less the openings, and lines across
// it through them cross nothing. A window's opening beside the wall, swept or of faces, cuts nothing:
// it is named (295) and written nowhere. In the walls of three layers the import cuts what the
// opening drawn in plan or as faces takes from each layer on its own: IFC2x3 wrote those pieces as
// three recesses, which it does not fill.
TEST_F(ImportExportOfTurnedWalls, FilledOpeningsFlushWithBothFacesKeepTheirFillsAtAnyAngle) {
  using Point = FixtureFile::Point;
  using F = FixtureFile;
  FixtureFile f;
  constexpr double kWallLength = 7000;
  enum class Form { kAcross, kAcrossBack, kPlan, kFaces, kSlots };
  struct Opening {
    Form form;
    const char* filler;
    double x, width, sill, height;  // along the wall from its start; up
  };
  constexpr Opening kOpenings[] = {{Form::kAcross, "IFCDOOR", 300, 900, 0, 2100},
                                   {Form::kAcrossBack, "IFCWINDOW", 1600, 1000, 900, 1200},
                                   {Form::kPlan, "IFCDOOR", 2900, 900, 0, 2100},
                                   {Form::kFaces, "IFCWINDOW", 4200, 1000, 900, 1200},
                                   {Form::kSlots, "IFCWINDOW", 5500, 1000, 900, 1200}};
  // Beside the face y = 0, 100 to 400 before it: a box swept along y and a box of faces.
  constexpr Opening kBeside[] = {{Form::kAcross, "IFCWINDOW", 1000, 1000, 900, 1200},
                                 {Form::kFaces, "IFCWINDOW", 4500, 1000, 900, 1200}};
  struct Wall {
    std::string globalId;
    double degrees, y;  // turned about its start at (0, y)
    std::vector<double> layers;
    bool beside = false;  // holds the openings beside it
    double Thickness() const {
      double sum = 0;
      for (double t : layers) sum += t;
      return sum;
    }
  };
  std::vector<Wall> walls;
  for (const std::vector<double>& layers : {std::vector<double>{200}, std::vector<double>{100, 50, 50}})
    for (const double degrees : {0.0, 30.0, 90.0, 200.0})
      walls.push_back({f.NumberedId("0fxFlushWall"), degrees, 12000.0 * static_cast<double>(walls.size()), layers});
  walls.push_back({f.NumberedId("0fxFlushBeside"), 30, 12000.0 * static_cast<double>(walls.size()), {200}, true});

  const auto placed = [&](int relativeTo, const Point& p, double degrees) {
    const double a = degrees * std::numbers::pi / 180;
    return f.Add("IFCLOCALPLACEMENT(" + F::Ref(relativeTo) + "," +
                 F::Ref(f.Add("IFCAXIS2PLACEMENT3D(" + F::Ref(f.Point3(p)) + "," + F::Ref(f.Up()) + "," +
                              F::Ref(f.Direction(std::cos(a), std::sin(a))) + ")")) +
                 ")");
  };
  // An x by y rectangle swept by `depth` along the axis from `at`, its x along `ref`.
  const auto swept = [&](double x, double y, const Point& at, const Point& axis, const Point& ref, double depth) {
    const int position =
        f.Add("IFCAXIS2PLACEMENT3D(" + F::Ref(f.Point3(at)) + "," + F::Ref(f.Direction(axis.x, axis.y, axis.z)) + "," +
              F::Ref(f.Direction(ref.x, ref.y, ref.z)) + ")");
    return f.Add("IFCEXTRUDEDAREASOLID(" + F::Ref(f.Rectangle(x, y)) + "," + F::Ref(position) + "," + F::Ref(f.Up()) +
                 "," + F::Real(depth) + ")");
  };
  // The opening of its form from y0 to y1 across the wall, placed as the wall is, and its filler 50
  // thick at `fillerY`.
  const auto fill = [&](int wall, int wallPlacement, const Opening& o, double y0, double y1, double fillerY) {
    std::vector<int> items;
    const char* type = "SweptSolid";
    const double depth = y1 - y0;
    switch (o.form) {
      case Form::kAcross:
        items = {swept(o.width, o.height, {o.x, y1, o.sill}, {0, -1, 0}, {1, 0, 0}, depth)};
        break;
      case Form::kAcrossBack:
        items = {swept(o.width, o.height, {o.x + o.width, y0, o.sill}, {0, 1, 0}, {-1, 0, 0}, depth)};
        break;
      case Form::kPlan:
        items = {swept(o.width, depth, {o.x, y0, o.sill}, {0, 0, 1}, {1, 0, 0}, o.height)};
        break;
      case Form::kFaces:
        items = {f.Box({o.x, y0, o.sill}, {o.x + o.width, y1, o.sill + o.height})};
        type = "Brep";
        break;
      case Form::kSlots:
        for (int k = 0; k < 3; ++k)
          items.push_back(
              swept(o.width / 3, o.height, {o.x + k * o.width / 3, y1, o.sill}, {0, -1, 0}, {1, 0, 0}, depth));
        break;
    }
    const int opening =
        f.Add("IFCOPENINGELEMENT('" + f.NumberedId("0fxFlushOpening") + "',#20,'Opening',$,'Opening'," +
              F::Ref(placed(wallPlacement, {0, 0, 0}, 0)) + "," + F::Ref(f.Shape(items, type, false)) + ",$)");
    f.Add("IFCRELVOIDSELEMENT('" + f.NumberedId("0fxFlushVoids") + "',#20,$,$," + F::Ref(wall) + "," + F::Ref(opening) +
          ")");
    const int filler =
        f.Product(o.filler, f.NumberedId("0fxFlushFiller"), "filler", placed(wallPlacement, {o.x, fillerY, o.sill}, 0),
                  f.Shape({f.Extrusion(f.Rectangle(o.width, 50), o.height)}, "SweptSolid"),
                  "," + F::Real(o.height) + "," + F::Real(o.width));
    f.Add("IFCRELFILLSELEMENT('" + f.NumberedId("0fxFlushFills") + "',#20,$,$," + F::Ref(opening) + "," +
          F::Ref(filler) + ")");
    return opening;
  };
  std::vector<std::string> named;  // what the import says of the openings beside their wall
  for (const Wall& w : walls) {
    const double t = w.Thickness();
    const int placement = placed(8, {0, w.y, 0}, w.degrees);
    const int axis =
        f.Add("IFCSHAPEREPRESENTATION(#5,'Axis','Curve2D',(" +
              F::Ref(f.Add("IFCPOLYLINE((" + F::Refs({f.Point2(0, 0), f.Point2(kWallLength, 0)}) + "))")) + "))");
    const int wall =
        f.Product("IFCWALLSTANDARDCASE", w.globalId, "wall", placement,
                  f.Shape({f.Extrusion(f.Rectangle(kWallLength, t), kHeight)}, "SweptSolid", true, {axis}));
    std::vector<int> layers;
    for (double thickness : w.layers)
      layers.push_back(
          f.Add("IFCMATERIALLAYER(" + F::Ref(f.Add("IFCMATERIAL('Leaf')")) + "," + F::Real(thickness) + ",$)"));
    f.Add("IFCRELASSOCIATESMATERIAL('" + f.NumberedId("0fxFlushMaterial") + "',#20,$,$,(" + F::Ref(wall) + ")," +
          F::Ref(f.Add("IFCMATERIALLAYERSETUSAGE(" +
                       F::Ref(f.Add("IFCMATERIALLAYERSET((" + F::Refs(layers) + "),'Set')")) +
                       ",.AXIS2.,.POSITIVE.,0.)")) +
          ")");
    if (w.beside) {
      for (const Opening& o : kBeside)
        named.push_back("Opening #" + std::to_string(fill(wall, placement, o, -400, -100, -275)) +
                        " IfcOpeningElement lies beside the element it voids and cuts nothing of it: what fills it "
                        "fills no hole");
      continue;
    }
    for (const Opening& o : kOpenings) fill(wall, placement, o, 0, t, t / 2 - 25);
  }

  // Lines across each wall (in its frame, from 1 m before its face y = 0) through the middle of each
  // opening, and one between the first two.
  struct Probe {
    const Wall* wall;
    double x, z;
    std::vector<double> crossings;
  };
  std::vector<Probe> probes;
  std::vector<hsa::testing::MeshProbe> lines;
  for (const Wall& w : walls) {
    const double t = w.Thickness();
    probes.push_back({&w, 1450, 1000, {1000, 1000 + t}});
    for (const Opening& o : w.beside ? std::span<const Opening>(kBeside) : std::span<const Opening>(kOpenings))
      probes.push_back({&w, o.x + o.width / 2, o.sill + o.height / 2,
                        w.beside ? std::vector<double>{1000, 1000 + t} : std::vector<double>{}});
  }
  for (const Probe& p : probes) {
    const double a = p.wall->degrees * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
    lines.push_back({{c * p.x + s * 1000, p.wall->y + s * p.x - c * 1000, p.z}, {-s, c, 0}});
  }

  const std::vector<std::pair<const wchar_t*, const char*>> views = {{L"IFC2x3_CV", "IFC2X3"}, {L"IFC4_DTV", "IFC4"}};
  const std::map<std::wstring, std::string> written = ImportAndExport(f, views);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(Messages(11), named);
  EXPECT_EQ(Messages(10), std::vector<std::string>{});
  // Each opening filled; the slots are written as openings of their own, the filler in one of them.
  std::map<std::string, std::multiset<std::string>> expected;
  for (const Wall& w : walls)
    if (!w.beside)
      for (const Opening& o : kOpenings) {
        expected[w.globalId].insert("Opening filled");
        if (o.form == Form::kSlots) expected[w.globalId].insert({"Opening", "Opening"});
      }
  for (const auto& [view, schema] : views) {
    SCOPED_TRACE(pw::ToUtf8(view));
    EXPECT_EQ(otest::OpeningKindsByHost(written.at(view)), expected);
    const hsa::testing::ProductMeshes meshes =
        hsa::testing::ReadProductMeshes(pw::ToUtf8(W("out/back-" + pw::ToUtf8(view) + ".ifc")), lines);
    if (!meshes.available) {
      std::printf("note: web-ifc is not set up; the exported walls are not measured\n");
      continue;
    }
    ASSERT_TRUE(meshes.read);
    for (const Wall& w : walls) {
      SCOPED_TRACE(w.globalId);
      ASSERT_EQ(meshes.byGlobalId.count(w.globalId), 1u) << "not written or not meshed";
      double volume = kWallLength * w.Thickness() * kHeight;
      if (!w.beside)
        for (const Opening& o : kOpenings) volume -= o.width * w.Thickness() * o.height;
      EXPECT_NEAR(meshes.byGlobalId.at(w.globalId).volume, volume * 1e-9, 1e-3 * volume * 1e-9) << "cubic metres";
    }
    for (size_t i = 0; i < probes.size(); ++i) {
      SCOPED_TRACE(probes[i].wall->globalId + " at " + F::Real(probes[i].x));
      const std::vector<double>& crossings = meshes.byGlobalId.at(probes[i].wall->globalId).crossings.at(i);
      ASSERT_EQ(crossings.size(), probes[i].crossings.size()) << ::testing::PrintToString(crossings);
      for (size_t k = 0; k < crossings.size(); ++k) EXPECT_NEAR(crossings[k], probes[i].crossings[k], 0.5);
    }
  }
}

}  // namespace
