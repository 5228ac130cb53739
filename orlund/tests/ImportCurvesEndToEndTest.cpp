// End to end through hsahost: the arcs and circles of a file come into the design, and back out of
// it in every view, within a millimetre of their circle in the design's units, whatever the file's
// length and angle units and whatever the design's; a trim the import cannot place on its curve is
// named, and the curve left out.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <stepkit/rose.h>

#include "FixtureFile.h"
#include "HostRun.h"
#include "PluginFixture.h"
#include "ifccheck_gtest.h"

namespace {

namespace fs = std::filesystem;
using otest::FixtureFile;

constexpr double kPi = std::numbers::pi;

struct XY {
  double x, y;
};
using Outline = std::vector<XY>;

// How a closed outline follows a circle of radius r: its chords are its edges between vertices on
// the circle (found from three vertices in a row that lie on one of that radius); the farthest a
// chord's middle lies inside the circle, and the angle the chords sweep together.
struct CircleFit {
  bool found = false;
  double deviation = 0.0;
  double sweep = 0.0;
};

CircleFit FitCircle(Outline outline, double r) {
  CircleFit fit;
  const auto distance = [](const XY& a, const XY& b) { return std::hypot(a.x - b.x, a.y - b.y); };
  if (outline.size() > 1 && distance(outline.front(), outline.back()) <= 1e-9 * r) outline.pop_back();
  const size_t n = outline.size();
  const double onCircle = 1e-6 * r;
  XY centre{0, 0};
  for (size_t i = 0; i < n && !fit.found; ++i) {
    const XY &a = outline[(i + n - 1) % n], &b = outline[i], &c = outline[(i + 1) % n];
    const double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    if (std::fabs(d) < 1e-12 * r * r) continue;
    const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
    centre = {(a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d,
              (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d};
    fit.found = std::fabs(distance(a, centre) - r) <= onCircle;
  }
  if (!fit.found) return fit;
  for (size_t i = 0; i < n; ++i) {
    const XY &p = outline[i], &q = outline[(i + 1) % n];
    if (std::fabs(distance(p, centre) - r) > onCircle || std::fabs(distance(q, centre) - r) > onCircle) continue;
    fit.deviation = std::max(fit.deviation, r - distance(XY{(p.x + q.x) / 2, (p.y + q.y) / 2}, centre));
    fit.sweep += 2 * std::asin(std::min(1.0, distance(p, q) / (2 * r)));
  }
  return fit;
}

double Area(const Outline& outline) {
  double twice = 0;
  for (size_t i = 0; i < outline.size(); ++i) {
    const XY &p = outline[i], &q = outline[(i + 1) % outline.size()];
    twice += p.x * q.y - q.x * p.y;
  }
  return std::fabs(twice) / 2;
}

// The outline of each element of the storey work files beside the design `stem`.plx, by the name
// its product has in the file (the element's description): its extrusion's profile.
std::map<std::string, Outline> WorkFileOutlines(const fs::path& dir, const std::string& stem) {
  std::map<std::string, Outline> outlines;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().rfind(stem + "_", 0) != 0) continue;
    const nlohmann::json work = nlohmann::json::parse(otest::ReadFile(entry.path()));
    for (const auto& element : work["models"][0]["elements"]) {
      if (!element.contains("description") || !element.contains("form")) continue;
      Outline& outline = outlines[element["description"].get<std::string>()];
      for (const auto& p : element["form"]["recipes"][0]["base"]["profile"])
        outline.push_back({p[0].get<double>(), p[1].get<double>()});
    }
  }
  return outlines;
}

// The outline of each product's extrusion in a written file, by GlobalId: its profile's polyline, or
// its indexed poly curve's points in the order its line segments run through them.
std::map<std::string, Outline> ExportedOutlines(const std::string& path) {
  std::map<std::string, Outline> outlines;
  RoseDesign* design = RoseDesign::Read(path);
  if (!design) {
    ADD_FAILURE() << "cannot read " << path;
    return outlines;
  }
  const auto xy = [](const RoseAggregate* coordinates) {
    return XY{coordinates->GetDouble(0), coordinates->GetDouble(1)};
  };
  for (RoseObject* object : design->Instances()) {
    if (!object->FindAttribute("ObjectPlacement") || !object->FindAttribute("GlobalId")) continue;
    const char* globalId = object->GetString("GlobalId");
    const RoseObject* shape = object->GetObject("Representation");
    const RoseAggregate* representations = shape ? shape->GetAggregate("Representations") : nullptr;
    for (size_t i = 0; globalId && representations && i < representations->Size(); ++i) {
      const RoseObject* representation = representations->GetObject(i);
      const char* identifier = representation->GetString("RepresentationIdentifier");
      const RoseAggregate* items = representation->GetAggregate("Items");
      if (!identifier || std::string(identifier) != "Body" || !items || items->Size() != 1) continue;
      const RoseObject* solid = items->GetObject(0);
      const RoseObject* profile = solid->FindAttribute("SweptArea") ? solid->GetObject("SweptArea") : nullptr;
      const RoseObject* curve =
          profile && profile->FindAttribute("OuterCurve") ? profile->GetObject("OuterCurve") : nullptr;
      if (!curve) continue;
      Outline& outline = outlines[globalId];
      const std::string cls = curve->Domain()->UpperName();
      if (cls == "IFCPOLYLINE") {
        const RoseAggregate* points = curve->GetAggregate("Points");
        for (size_t k = 0; k < points->Size(); ++k)
          outline.push_back(xy(points->GetObject(k)->GetAggregate("Coordinates")));
      } else if (cls == "IFCINDEXEDPOLYCURVE") {
        const RoseAggregate* list = curve->GetObject("Points")->GetAggregate("CoordList");
        const RoseAggregate* segments = curve->GetAggregate("Segments");
        std::vector<size_t> order;
        for (size_t k = 0; segments && k < segments->Size(); ++k) {
          const RoseSelect* segment = segments->GetSelect(k);
          EXPECT_EQ(std::string(segment->ActiveMember()), "_IfcLineIndex") << globalId;
          const RoseAggregate* indices = segment->GetAggregate();
          for (size_t m = 0; indices && m < indices->Size(); ++m)
            if (const auto at = static_cast<size_t>(indices->GetInteger(m)); order.empty() || order.back() != at)
              order.push_back(at);
        }
        if (!segments)
          for (size_t k = 1; k <= list->Size(); ++k) order.push_back(k);
        for (size_t at : order) outline.push_back(xy(list->GetAggregate(at - 1)));
      } else {
        ADD_FAILURE() << globalId << ": an outline of " << cls;
      }
    }
  }
  RoseInterface::Trash(design);
  RoseInterface::EmptyTrash();
  return outlines;
}

// The message-centre briefs of a journal, in order.
std::vector<std::string> Briefs(const std::string& journal) {
  std::vector<std::string> briefs;
  std::istringstream lines(otest::ReadFile(journal));
  for (std::string line; std::getline(lines, line);)
    if (line.find(R"("kind":"messageCentre")") != std::string::npos)
      briefs.push_back(nlohmann::json::parse(line)["brief"].get<std::string>());
  return briefs;
}

// A disc of radius r (a circle profile) at the origin and a quarter of it (two radii and the circle
// between them, trimmed by parameters in the file's angle unit, in a composite curve) at 3r along x,
// swept up by r / 50; lengths in the file's unit.
void AddDiscs(FixtureFile& f, double r, bool degrees) {
  const int disc = f.Add("IFCCIRCLEPROFILEDEF(.AREA.,$," +
                         FixtureFile::Ref(f.Add("IFCAXIS2PLACEMENT2D(" + FixtureFile::Ref(f.Point2(0, 0)) + ",$)")) +
                         "," + FixtureFile::Real(r) + ")");
  f.Product("IFCSLAB", "0fxDisc000000000000001", "disc", f.Placement({0, 0, 0}),
            f.Shape({f.Extrusion(disc, r / 50)}, "SweptSolid"), ",.FLOOR.");
  const int centre = f.Point2(0, 0), start = f.Point2(r, 0), end = f.Point2(0, r);
  const int circle =
      f.Add("IFCCIRCLE(" + FixtureFile::Ref(f.Add("IFCAXIS2PLACEMENT2D(" + FixtureFile::Ref(centre) + ",$)")) + "," +
            FixtureFile::Real(r) + ")");
  const int arc = f.Add("IFCTRIMMEDCURVE(" + FixtureFile::Ref(circle) + ",(IFCPARAMETERVALUE(0.)),(IFCPARAMETERVALUE(" +
                        FixtureFile::Real(degrees ? 90.0 : kPi / 2) + ")),.T.,.PARAMETER.)");
  std::vector<int> segments;
  for (const int parent : {f.Add("IFCPOLYLINE((" + FixtureFile::Refs({centre, start}) + "))"), arc,
                           f.Add("IFCPOLYLINE((" + FixtureFile::Refs({end, centre}) + "))")})
    segments.push_back(f.Add("IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.," + FixtureFile::Ref(parent) + ")"));
  const int quarter =
      f.Add("IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$," +
            FixtureFile::Ref(f.Add("IFCCOMPOSITECURVE((" + FixtureFile::Refs(segments) + "),.F.)")) + ")");
  f.Product("IFCSLAB", "0fxQuarter000000000001", "quarter", f.Placement({3 * r, 0, 0}),
            f.Shape({f.Extrusion(quarter, r / 50)}, "SweptSolid"), ",.FLOOR.");
}

// Each disc of AddDiscs in `outlines` (by `key`), read in lengths of which `millimetre` make a
// millimetre: within a millimetre of its circle, and no finer than a millimetre needs; the
// chords of the quarter sweep a quarter turn, the disc's a whole one.
void ExpectDiscsWithinAMillimetre(const std::map<std::string, Outline>& outlines,
                                  const std::map<std::string, std::string>& key, double r, double millimetre) {
  for (const auto& [name, sweep] : {std::pair{"disc", 2 * kPi}, {"quarter", kPi / 2}}) {
    SCOPED_TRACE(name);
    const auto it = outlines.find(key.at(name));
    ASSERT_NE(it, outlines.end());
    const CircleFit fit = FitCircle(it->second, r);
    ASSERT_TRUE(fit.found);
    EXPECT_LE(fit.deviation, millimetre) << "of " << it->second.size() << " points";
    EXPECT_GT(fit.deviation, millimetre / 2) << "of " << it->second.size() << " points";
    EXPECT_NEAR(fit.sweep, sweep, 1e-9);
  }
}

class ImportCurvesEndToEnd : public otest::PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    if (HasFatalFailure()) return;
    HSA_REQUIRE_SCHEMAS();
    StartNormally();  // the plug-in's message texts
  }
  // Runs hsahost on the design with the key-ins and saves it; the journal's briefs.
  std::vector<std::string> Run(const fs::path& design, const std::vector<std::string>& keyins) {
    const fs::path dir = design.parent_path();
    const std::string journal = (dir / "journal.jsonl").string();
    std::vector<std::string> args{design.string(),
                                  "--app",
                                  HSA_APPS_DIR "/libOrlund.so",
                                  "--cfg",
                                  "ORLUND_PREFS=" + dir.string() + "/",
                                  "--cfg",
                                  "KQ_FLOORMASTER_PLX=" + design.string(),
                                  "--journal",
                                  journal,
                                  "--save",
                                  "--quiet"};
    for (const std::string& keyin : keyins) args.insert(args.end(), {"--keyin", keyin});
    EXPECT_EQ(otest::RunHost(args), 0) << otest::ReadFile(journal);
    return Briefs(journal);
  }
};

// A disc of 10 m radius and a quarter of it, its arc trimmed in degrees, imported from a file in
// millimetres into a copy of the example design (a thousand host units a metre) and the design
// exported to the three views: every chord within a millimetre of the circle, in the work file and
// in each file written.
TEST_F(ImportCurvesEndToEnd, ArcsComeInAndGoBackOutWithinAMillimetreOfTheirCircle) {
  const fs::path dir = Scratch() / "example";
  fs::create_directories(dir);
  for (const char* design : {"house.plx", "structure.plx", "site.plx"})
    fs::copy_file(fs::path(HSA_SOURCE_DIR) / "examples" / design, dir / design);
  FixtureFile f;
  f.Units(".MILLI.", true);
  AddDiscs(f, 10000, true);
  const fs::path file = dir / "discs.ifc";
  std::ofstream(file) << f.Text();
  const struct {
    const char* view;
    const char* schema;
  } views[] = {{"IFC2x3_CV", "IFC2X3"}, {"IFC4_RV", "IFC4"}, {"IFC4_DTV", "IFC4"}};
  std::vector<std::string> keyins{"ifc import " + file.string()};
  for (const auto& v : views) keyins.push_back("ifc export " + (dir / v.view).string() + ".ifc M:" + v.view);
  const std::vector<std::string> briefs = Run(dir / "house.plx", keyins);
  EXPECT_NE(std::find(briefs.begin(), briefs.end(), Text(20)), briefs.end());
  EXPECT_EQ(std::find(briefs.begin(), briefs.end(), Text(28)), briefs.end());

  ExpectDiscsWithinAMillimetre(WorkFileOutlines(dir, "house"), {{"disc", "disc"}, {"quarter", "quarter"}}, 10000, 1);
  for (const auto& v : views) {
    SCOPED_TRACE(v.view);
    const std::string written = (dir / v.view).string() + ".ifc";
    hsa::testing::ExpectValidIfcFile(written, v.schema, true, true);
    // Written in millimetres, as the design's lengths are.
    EXPECT_NE(otest::ReadFile(written).find("IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.)"), std::string::npos);
    ExpectDiscsWithinAMillimetre(ExportedOutlines(written),
                                 {{"disc", "0fxDisc000000000000001"}, {"quarter", "0fxQuarter000000000001"}}, 10000, 1);
  }
}

// The same discs, the quarter's arc trimmed in radians, from a file in metres into a design in feet
// of 1,000 host units an inch: within a millimetre of the circle in that design's units. Beside
// them, outlines whose composite curve holds a trimmed curve the import cannot read: a polyline
// trimmed at a point on it short of its end (a polyline is read whole) and a Bezier curve trimmed
// at its end points; each is named and left out, its outline closed over it by its chord.
TEST_F(ImportCurvesEndToEnd, ArcsComeIntoADesignOfOtherUnitsWithinAMillimetreAndUnreadTrimsAreNamed) {
  const fs::path dir = Scratch() / "feet";
  fs::create_directories(dir);
  const fs::path design = dir / "feet.plx";
  std::ofstream(design) << R"({"format": "hsa-design/1", "configuration": [)"
                        << R"({"name": "VNDIR_IFC", "value": ")" << dir.string() << R"(/"},)"
                        << R"({"name": "IFCDIR_SETTING", "value": "examples/settings/"},)"
                        << R"({"name": "IFCDIR_PSD", "value": "examples/settings/psd/"},)"
                        << R"({"name": "IFCDIR_PSD4", "value": "examples/settings/psd/"}],)"
                        << R"("models": [{"id": 0, "name": "Building", "is3d": true,)"
                        << R"( "units": {"master": 1100, "storage": 1125, "uorPerStorage": 1000.0}, "elements": []}]})";
  const double perMetre = 1000.0 / 0.0254;
  FixtureFile f;
  f.Units("$", false);
  AddDiscs(f, 10, false);
  // Two outlines of 4 m by 3 m from (0, 3) down to the origin, on to (4, y) by the curve that
  // cannot be read and back to (0, 3): each the triangle its chord leaves, 6 square metres.
  const auto outline = [&](const char* globalId, const char* name, double y, int unread) {
    std::vector<int> segments;
    for (const int parent :
         {f.Add("IFCPOLYLINE((" + FixtureFile::Refs({f.Point2(0, 3), f.Point2(0, 0)}) + "))"), unread,
          f.Add("IFCPOLYLINE((" + FixtureFile::Refs({f.Point2(4, y), f.Point2(0, 3)}) + "))")})
      segments.push_back(f.Add("IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.," + FixtureFile::Ref(parent) + ")"));
    const int profile =
        f.Add("IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$," +
              FixtureFile::Ref(f.Add("IFCCOMPOSITECURVE((" + FixtureFile::Refs(segments) + "),.F.)")) + ")");
    f.Product("IFCSLAB", globalId, name, f.Placement({0, 40, 0}), f.Shape({f.Extrusion(profile, 0.2)}, "SweptSolid"),
              ",.FLOOR.");
  };
  const int corner = f.Point2(0, 0), shortOfItsEnd = f.Point2(4, 1.5);
  const int polyline = f.Add("IFCPOLYLINE((" + FixtureFile::Refs({corner, f.Point2(4, 0), f.Point2(4, 3)}) + "))");
  const int trimmedPolyline = f.Add("IFCTRIMMEDCURVE(" + FixtureFile::Ref(polyline) + ",(" + FixtureFile::Ref(corner) +
                                    "),(" + FixtureFile::Ref(shortOfItsEnd) + "),.T.,.CARTESIAN.)");
  outline("0fxPolylineTrim0000001", "polyline trimmed", 1.5, trimmedPolyline);
  const int bezierEnd = f.Point2(4, 0);
  const int bezier = f.Add("IFCBEZIERCURVE(2,(" + FixtureFile::Refs({corner, f.Point2(2, -1), bezierEnd}) +
                           "),.UNSPECIFIED.,.F.,.F.)");
  const int trimmedBezier = f.Add("IFCTRIMMEDCURVE(" + FixtureFile::Ref(bezier) + ",(" + FixtureFile::Ref(corner) +
                                  "),(" + FixtureFile::Ref(bezierEnd) + "),.T.,.CARTESIAN.)");
  outline("0fxBezierTrim000000001", "Bezier trimmed", 0, trimmedBezier);
  const fs::path file = dir / "discs.ifc";
  std::ofstream(file) << f.Text();

  const std::vector<std::string> briefs = Run(design, {"ifc import " + file.string()});
  const auto leftOut = [](const std::string& curve) {
    return "Curve " + curve + " cannot be read and was left out; the curves beside it are kept";
  };
  const auto named = [](int id, const char* cls) { return "#" + std::to_string(id) + " " + cls; };
  for (const std::string& message :
       {leftOut(named(trimmedPolyline, "IfcTrimmedCurve") + " of " + named(shortOfItsEnd, "IfcCartesianPoint")),
        leftOut(named(trimmedBezier, "IfcTrimmedCurve")), Text(45, 4), Text(20)})
    EXPECT_EQ(std::count(briefs.begin(), briefs.end(), message), 1) << message;

  const std::map<std::string, Outline> outlines = WorkFileOutlines(dir, "feet");
  ExpectDiscsWithinAMillimetre(outlines, {{"disc", "disc"}, {"quarter", "quarter"}}, 10 * perMetre, perMetre / 1000);
  for (const char* name : {"polyline trimmed", "Bezier trimmed"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(outlines.count(name), 1u);
    EXPECT_EQ(outlines.at(name).size(), 3u);
    EXPECT_NEAR(Area(outlines.at(name)), 6 * perMetre * perMetre, 1e-6 * 6 * perMetre * perMetre);
  }
}

// The discs from a file in metres into a design without units, which is read into at a million
// host units a metre, as its export writes it: within a millimetre of the circle and no finer than
// that needs, where its arcs were stroked at no tolerance (the host's finest) and its lengths read
// as nothing.
TEST_F(ImportCurvesEndToEnd, ArcsComeIntoADesignWithoutUnitsWithinAMillimetreOfTheFile) {
  const fs::path dir = Scratch() / "unitless";
  fs::create_directories(dir);
  const fs::path design = dir / "unitless.plx";
  std::ofstream(design) << R"({"format": "hsa-design/1", "configuration": [)"
                        << R"({"name": "VNDIR_IFC", "value": ")" << dir.string() << R"(/"},)"
                        << R"({"name": "IFCDIR_SETTING", "value": "examples/settings/"},)"
                        << R"({"name": "IFCDIR_PSD", "value": "examples/settings/psd/"},)"
                        << R"({"name": "IFCDIR_PSD4", "value": "examples/settings/psd/"}],)"
                        << R"("models": [{"id": 0, "name": "Building", "is3d": true, "elements": []}]})";
  FixtureFile f;
  f.Units("$", true);
  AddDiscs(f, 10, true);
  const fs::path file = dir / "discs.ifc";
  std::ofstream(file) << f.Text();
  const std::vector<std::string> briefs = Run(design, {"ifc import " + file.string()});
  EXPECT_EQ(std::count(briefs.begin(), briefs.end(), Text(20)), 1);
  constexpr double kPerMetre = 1e6;
  ExpectDiscsWithinAMillimetre(WorkFileOutlines(dir, "unitless"), {{"disc", "disc"}, {"quarter", "quarter"}},
                               10 * kPerMetre, kPerMetre / 1000);
}

}  // namespace
