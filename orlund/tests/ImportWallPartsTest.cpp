// Walls of parts as a writer of such files forms them, imported into an empty design and exported to
// IFC2x3, the IFC4 Reference View and the Design Transfer View in the test's own process: an IfcWall
// whose only representation is its axis aggregates an IfcBuildingElementPart per skin, each skin's
// 'CSG' body an extrusion along the wall less the solids of the openings (nested boolean differences)
// beside a 'Box'; the openings void the wall, not its parts, and a window and a door fill them.
#include <cmath>
#include <cstdio>
#include <map>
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
using F = FixtureFile;

constexpr double kLength = 4.0, kHeight = 2.7;  // metres, the file's unit

// An opening of each wall with openings: its middle along the wall, width, sill and height (metres).
struct Opening {
  const char* filler;
  double at, width, sill, height;
};
constexpr Opening kWindow{"IFCWINDOW", 1.0, 1.2, 0.9, 1.2};
constexpr Opening kDoor{"IFCDOOR", 2.8, 0.9, 0.0, 2.1};

enum class Body {
  kHoledParts,   // its skins' bodies less the openings' solids
  kWholeParts,   // its skins' bodies whole: the openings cut them
  kOwnBody,      // no parts: its own body, of the skins' thickness, less the openings' solids
  kBesideParts,  // whole skins, and one opening 700 mm before the wall's face, swept away from it
};

struct Wall {
  const char* globalId;
  double x, y, turn;          // its origin (metres) and its x axis' angle (radians)
  std::vector<double> skins;  // thicknesses, from its axis to its left (metres)
  Body body;
  double Thickness() const {
    double t = 0;
    for (double s : skins) t += s;
    return t;
  }
  bool Opened() const { return body != Body::kBesideParts; }
  // Cubic metres of a layer of that thickness, less the openings where it has them.
  double Volume(double thickness) const {
    double face = kLength * kHeight;
    if (Opened())
      for (const Opening& o : {kWindow, kDoor}) face -= o.width * o.height;
    return face * thickness;
  }
};

// Two skins, turned, three skins and one, skins whose bodies have no holes, a wall of its own body,
// and a wall with an opening beside it.
const Wall kWalls[] = {
    {"0fxPartsTwo00000000001", 1, 2, 0, {0.2, 0.1}, Body::kHoledParts},
    {"0fxPartsTurned00000001", 8, 2, 0.5235987755982988, {0.2, 0.1}, Body::kHoledParts},
    {"0fxPartsThree000000001", 1, 8, 0, {0.1, 0.15, 0.05}, Body::kHoledParts},
    {"0fxPartsOne00000000001", 8, 8, 0, {0.3}, Body::kHoledParts},
    {"0fxPartsWhole000000001", 1, 14, 0, {0.2, 0.1}, Body::kWholeParts},
    {"0fxPartsOwnBody0000001", 8, 14, 0, {0.2, 0.1}, Body::kOwnBody},
    {"0fxPartsBeside00000001", 1, 20, 0, {0.2, 0.1}, Body::kBesideParts},
};

class ImportWallParts : public ImportExport {
 protected:
  FixtureFile f;
  int bodyContext = 0, axisContext = 0, boxContext = 0;
  int alongX = 0, alongY = 0;
  int besideOpening = 0;
  std::map<std::string, std::vector<std::string>> partIds;   // by wall
  std::vector<std::pair<std::string, std::string>> fillers;  // GlobalId, class

  void Contexts() {
    const auto sub = [&](const char* name) {
      return f.Add(std::string("IFCGEOMETRICREPRESENTATIONSUBCONTEXT('") + name +
                   "','Model',*,*,*,*,#5,$,.MODEL_VIEW.,$)");
    };
    bodyContext = sub("Body");
    axisContext = sub("Axis");
    boxContext = sub("Box");
    alongX = f.Direction(1, 0, 0);
    alongY = f.Direction(0, 1, 0);
  }
  int Axes(const FixtureFile::Point& at, int z, int x) {
    return f.Add("IFCAXIS2PLACEMENT3D(" + F::Ref(f.Point3(at)) + "," + F::Ref(z) + "," + F::Ref(x) + ")");
  }
  int PlacedIn(int relativeTo, const FixtureFile::Point& at, int x) {
    return f.Add("IFCLOCALPLACEMENT(" + (relativeTo ? F::Ref(relativeTo) : std::string("$")) + "," +
                 F::Ref(Axes(at, f.Up(), x)) + ")");
  }
  int Shape(const std::vector<int>& representations) {
    return f.Add("IFCPRODUCTDEFINITIONSHAPE($,$,(" + F::Refs(representations) + "))");
  }
  int Representation(int context, const char* id, const char* type, int item) {
    return f.Add("IFCSHAPEREPRESENTATION(" + F::Ref(context) + ",'" + id + "','" + type + "',(" + F::Ref(item) + "))");
  }
  // The solid of an opening in the wall's frame, its rectangle in the wall's plane at `y0` swept across
  // the wall by `depth`, as the opening's own body and as each skin's boolean operand.
  int OpeningSolid(double at, const Opening& o, double y0, double depth) {
    const int position =
        f.Add("IFCAXIS2PLACEMENT2D(" + F::Ref(f.Point2(0, 0)) + "," + F::Ref(f.Add("IFCDIRECTION((1.,0.))")) + ")");
    const int rectangle = f.Add("IFCRECTANGLEPROFILEDEF(.AREA.,''," + F::Ref(position) + "," + F::Real(o.width) + "," +
                                F::Real(o.height) + ")");
    return f.Add("IFCEXTRUDEDAREASOLID(" + F::Ref(rectangle) + "," +
                 F::Ref(Axes({at, y0, o.sill + o.height / 2}, alongY, alongX)) + "," + F::Ref(f.Up()) + "," +
                 F::Real(depth) + ")");
  }
  // A skin from y0 to y1 of the wall's frame: its section across the wall swept along it, less the
  // openings' solids where the wall's skins have holes.
  int SkinBody(const Wall& w, double y0, double y1, const char** type) {
    const int section = f.Add("IFCPOLYLINE((" +
                              F::Refs({f.Point2(y1, kHeight), f.Point2(y0, kHeight), f.Point2(y0, 0), f.Point2(y1, 0),
                                       f.Point2(y1, kHeight)}) +
                              "))");
    int item = f.Add("IFCEXTRUDEDAREASOLID(" +
                     F::Ref(f.Add("IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,''," + F::Ref(section) + ")")) + "," +
                     F::Ref(Axes({0, 0, 0}, alongX, alongY)) + "," + F::Ref(f.Up()) + "," + F::Real(kLength) + ")");
    *type = "SweptSolid";
    if (w.body == Body::kWholeParts || w.body == Body::kBesideParts) return item;
    for (const Opening& o : {kWindow, kDoor})
      item = f.Add("IFCBOOLEANRESULT(.DIFFERENCE.," + F::Ref(item) + "," +
                   F::Ref(OpeningSolid(o.at, o, 0, w.Thickness())) + ")");
    *type = "CSG";
    return item;
  }

  void AddWall(const Wall& w) {
    const int placement = PlacedIn(8, {w.x, w.y, 0}, f.Direction(std::cos(w.turn), std::sin(w.turn), 0));
    const int axis = Representation(axisContext, "Axis", "Curve2D",
                                    f.Add("IFCPOLYLINE((" + F::Refs({f.Point2(0, 0), f.Point2(kLength, 0)}) + "))"));
    std::vector<int> representations{axis};
    if (w.body == Body::kOwnBody) {
      const char* type = nullptr;
      const int body = SkinBody(w, 0, w.Thickness(), &type);
      representations.push_back(Representation(bodyContext, "Body", type, body));
    }
    const int wall = f.Product("IFCWALL", w.globalId, "wall", placement, Shape(representations), "");
    if (w.body != Body::kOwnBody) {
      std::vector<int> parts;
      double y = 0;
      for (size_t k = 0; k < w.skins.size(); ++k) {
        const char* type = nullptr;
        const int body = SkinBody(w, y, y + w.skins[k], &type);
        const int box = f.Add("IFCBOUNDINGBOX(" + F::Ref(f.Point3({0, y, 0})) + "," + F::Real(kLength) + "," +
                              F::Real(w.skins[k]) + "," + F::Real(kHeight) + ")");
        const std::string id = f.NumberedId("0fxPartsSkin");
        partIds[w.globalId].push_back(id);
        parts.push_back(f.Add("IFCBUILDINGELEMENTPART('" + id + "',#20,'Skin',$,$," +
                              F::Ref(PlacedIn(placement, {0, 0, 0}, alongX)) + "," +
                              F::Ref(Shape({Representation(bodyContext, "Body", type, body),
                                            Representation(boxContext, "Box", "BoundingBox", box)})) +
                              ",$)"));
        f.Add("IFCRELASSOCIATESMATERIAL('" + f.NumberedId("0fxPartsMaterial") + "',#20,$,$,(" + F::Ref(parts.back()) +
              ")," + F::Ref(f.Add("IFCMATERIAL('Skin')")) + ")");
        y += w.skins[k];
      }
      f.Add("IFCRELAGGREGATES('" + f.NumberedId("0fxPartsAggregates") + "',#20,$,$," + F::Ref(wall) + ",(" +
            F::Refs(parts) + "))");
    }
    if (w.Opened()) {
      for (const Opening& o : {kWindow, kDoor}) AddOpening(w, wall, placement, o, 0);
    } else {
      besideOpening = AddOpening(w, wall, placement, kWindow, -1.0);
    }
  }
  // The opening placed in the wall's frame where it lies along it, its rectangle at `y0` swept across
  // by the wall's thickness; its filler 50 mm thick in the middle of the wall.
  int AddOpening(const Wall& w, int wall, int placement, const Opening& o, double y0) {
    const int local = PlacedIn(placement, {o.at, 0, 0}, alongX);
    const int opening = f.Add(
        "IFCOPENINGELEMENT('" + f.NumberedId("0fxPartsOpening") + "',#20,'Opening',$,$," + F::Ref(local) + "," +
        F::Ref(Shape({Representation(bodyContext, "Body", "SweptSolid", OpeningSolid(0, o, y0, w.Thickness()))})) +
        ",$)");
    f.Add("IFCRELVOIDSELEMENT('" + f.NumberedId("0fxPartsVoids") + "',#20,$,$," + F::Ref(wall) + "," + F::Ref(opening) +
          ")");
    const std::string fillerId = f.NumberedId("0fxPartsFiller");
    fillers.emplace_back(fillerId, o.filler);
    const int filler = f.Product(
        o.filler, fillerId, "filler",
        PlacedIn(placement, {o.at - o.width / 2, w.Thickness() / 2 - 0.025, o.sill}, alongX),
        Shape({Representation(bodyContext, "Body", "SweptSolid", f.Extrusion(f.Rectangle(o.width, 0.05), o.height))}),
        "," + F::Real(o.height) + "," + F::Real(o.width));
    f.Add("IFCRELFILLSELEMENT('" + f.NumberedId("0fxPartsFills") + "',#20,$,$," + F::Ref(opening) + "," +
          F::Ref(filler) + ")");
    return opening;
  }
};

// Each wall of parts comes back with its openings and their fills: an opening over the holes its
// wall's skins have already is the wall's (it cuts them, once), as is one over skins without holes and
// one over the holes of a wall's own body; an opening beside its wall keeps the message it had. In
// IFC2x3 each skin is a part of its wall again with the part's GlobalId (a wall of one skin holds its
// body itself), in the IFC4 views the wall holds its skins' bodies; the Reference View writes no
// openings. Every body written holds its skin less the openings (web-ifc's volume), has no solid
// where the window and the door are and is solid beside them.
TEST_F(ImportWallParts, OpeningsOverTheHolesOfAWallsPartsKeepTheirFills) {
  f.Units("$", false);
  Contexts();
  for (const Wall& w : kWalls) AddWall(w);
  const std::vector<std::pair<const wchar_t*, const char*>> views = {
      {L"IFC2x3_CV", "IFC2X3"}, {L"IFC4_RV", "IFC4"}, {L"IFC4_DTV", "IFC4"}};
  const std::map<std::wstring, std::string> written = ImportAndExport(f, views);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(Messages(11), (std::vector<std::string>{"Opening #" + std::to_string(besideOpening) +
                                                    " IfcOpeningElement lies beside the element it voids and cuts "
                                                    "nothing of it: what fills it fills no hole"}));
  // The host's forms: a skin each (the wall of its own body one), each less the openings, cut once.
  std::multiset<long long> volumes, expected;
  for (const double own : FormVolumes()) volumes.insert(std::llround(own / 1e6));  // litres
  for (const Wall& w : kWalls)
    for (double t : w.body == Body::kOwnBody ? std::vector<double>{w.Thickness()} : w.skins)
      expected.insert(std::llround(w.Volume(t) * 1e3));
  EXPECT_EQ(volumes, expected);

  // Lines across each wall (millimetres): through the window and the door, and beside the window.
  struct Probe {
    const Wall* wall;
    double along, z;
    bool hole;
  };
  std::vector<Probe> probes;
  std::vector<hsa::testing::MeshProbe> lines;
  for (const Wall& w : kWalls)
    for (const Probe& p :
         {Probe{&w, kWindow.at, 1.5, w.Opened()}, Probe{&w, kDoor.at, 1.0, w.Opened()}, Probe{&w, 0.2, 1.5, false}}) {
      probes.push_back(p);
      const double c = std::cos(w.turn), s = std::sin(w.turn);
      // From 1 m before the wall's face y = 0, across it.
      lines.push_back({{(w.x + p.along * c + s) * 1e3, (w.y + p.along * s - c) * 1e3, p.z * 1e3}, {-s, c, 0}});
    }

  for (const auto& [view, schema] : views) {
    SCOPED_TRACE(pw::ToUtf8(view));
    const std::string& text = written.at(view);
    const bool reference = std::wstring(view) == L"IFC4_RV", ifc2x3 = std::wstring(view) == L"IFC2x3_CV";
    std::map<std::string, std::multiset<std::string>> openings;
    if (!reference)
      for (const Wall& w : kWalls)
        openings[w.globalId] = w.Opened() ? std::multiset<std::string>{"Opening filled", "Opening filled"}
                                          : std::multiset<std::string>{"Opening"};
    EXPECT_EQ(OpeningKindsByHost(text), openings);
    for (const auto& [id, cls] : fillers) EXPECT_EQ(WrittenAs(text, id).cls, cls) << id;
    // What holds each skin's body: in IFC2x3 the part of its GlobalId, where the wall has several.
    std::map<std::string, std::pair<const Wall*, double>> bodies;  // GlobalId: wall, thickness
    for (const Wall& w : kWalls) {
      SCOPED_TRACE(w.globalId);
      EXPECT_EQ(WrittenAs(text, w.globalId).cls, "IFCWALL");
      const std::vector<std::string>& parts = partIds[w.globalId];
      if (!ifc2x3 || parts.size() < 2) {
        bodies[w.globalId] = {&w, w.Thickness()};
        continue;
      }
      for (size_t k = 0; k < parts.size(); ++k) {
        EXPECT_EQ(WrittenAs(text, parts[k]).cls, "IFCBUILDINGELEMENTPART") << parts[k];
        bodies[parts[k]] = {&w, w.skins[k]};
      }
    }

    const std::string path = pw::ToUtf8(W("out/back-" + pw::ToUtf8(view) + ".ifc"));
    const hsa::testing::ProductMeshes meshes = hsa::testing::ReadProductMeshes(path, lines);
    if (!meshes.available) {
      std::printf("note: web-ifc is not set up; the exported walls are not measured\n");
      continue;
    }
    ASSERT_TRUE(meshes.read);
    for (const auto& [id, body] : bodies) {
      SCOPED_TRACE(id);
      const auto it = meshes.byGlobalId.find(id);
      ASSERT_NE(it, meshes.byGlobalId.end()) << "not meshed";
      const Wall& w = *body.first;
      EXPECT_NEAR(it->second.volume, w.Volume(body.second), 1e-4);
      ASSERT_EQ(it->second.crossings.size(), lines.size());
      for (size_t i = 0; i < probes.size(); ++i) {
        if (probes[i].wall != &w) continue;
        SCOPED_TRACE(std::string(probes[i].hole ? "through" : "beside") + " at " + std::to_string(probes[i].along));
        EXPECT_EQ(it->second.crossings[i].empty(), probes[i].hole) << ::testing::PrintToString(it->second.crossings[i]);
      }
    }
  }
}

}  // namespace
