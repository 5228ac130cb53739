// Chains of bounded half-spaces over an extruded outline, read through the C interface: a wall's
// recipe, the breps of its body, a standard wall's layers and a space, at every depth of chain,
// with either agreement, boundaries of either turn, boundaries in frames turned against the
// extrusion's, and clips that take nothing.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include <hsa/framework/forms.h>
#include <hsa/framework/frames.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/spaces.h>
#include <hsa/testing/owned.h>

#include "testing/ImportFixture.h"

using hsa::testing::Owned;
using tarquen::testing::ImportFixture;

namespace {

constexpr double kScale = tarquen::testing::UORS_PER_METRE;

// The wall: its outline length x thickness swept up by its height (metres), in its own frame (x
// along it, y across from its face) turned by `angle` about z in its products' frame. The
// extrusion's frame is turned by `profileTurn` against the wall's, its outline drawn in it.
struct Wall {
  double length = 6.0, thickness = 0.3, height = 3.0;
  double angle = 0.0;
  double profileTurn = std::numbers::pi / 2;
};

// A clip takes what lies above its plane over a part of the wall's length.
struct Clip {
  double x0, x1;       // the part of the length its boundary spans (reaching past the wall's ends)
  double h0, h1;       // the plane's height over x0 and x1 at the wall's face y = 0
  bool agrees;         // the plane's normal points down, away from what is taken, instead of into it
  bool clockwise;      // the boundary's turn
  double turn = 0.0;   // the boundary's frame turned about z, its origin off the wall
  double across = 0;   // the plane's rise across the wall (per metre); one rising along it too stays below the top
  double reach = 0.5;  // of the boundary beyond the wall's faces; 0: along them
  bool framed = true;  // the boundary has a frame of its own, at (x0, -1), else the wall's

  double At(double x, double y) const { return h0 + (h1 - h0) * (x - x0) / (x1 - x0) + across * y; }
  bool Holds(double x) const { return x >= x0 - 1e-9 && x <= x1 + 1e-9; }
};

struct Chain {
  Wall wall;
  std::vector<Clip> clips;  // the first innermost

  // The height the clips whose parts hold x leave at (x, y).
  double Top(double x, double y) const {
    double top = wall.height;
    for (const Clip& c : clips)
      if (c.Holds(x)) top = std::min(top, c.At(x, y));
    return top;
  }
  // The stretches of the length over which the height left is linear: between the parts' ends and
  // where a plane crosses the top.
  std::vector<double> Breaks() const {
    std::vector<double> breaks{0.0, wall.length};
    for (const Clip& c : clips) {
      breaks.insert(breaks.end(), {c.x0, c.x1});
      if ((c.h0 - wall.height) * (c.h1 - wall.height) < 0)
        breaks.push_back(c.x0 + (wall.height - c.h0) / (c.h1 - c.h0) * (c.x1 - c.x0));
    }
    std::erase_if(breaks, [&](double x) { return x < 0.0 || x > wall.length; });
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
    return breaks;
  }
  // The clip lowest over the stretch [a, b] (where parts overlap, one stays below the other); none
  // where the wall keeps its top.
  const Clip* Lowest(double a, double b) const {
    const double x = 0.5 * (a + b), y = 0.5 * wall.thickness;
    const Clip* lowest = nullptr;
    for (const Clip& c : clips)
      if (x > c.x0 && x < c.x1 && (!lowest || c.At(x, y) < lowest->At(x, y))) lowest = &c;
    return lowest;
  }
  // The mean height the clip leaves over [a, b] along the wall and [y0, y1] across it: a plane
  // rising along the wall crosses the top at the stretch's ends; one rising across it and level
  // along it may cross the top anywhere across.
  double Mean(const Clip& c, double a, double b, double y0, double y1) const {
    const double top = wall.height;
    if (c.across == 0.0) return 0.5 * (std::min(top, c.At(a, 0)) + std::min(top, c.At(b, 0)));
    if (c.h0 != c.h1) return 0.5 * (c.At(a, 0) + c.At(b, 0)) + 0.5 * c.across * (y0 + y1);
    // Level along the wall: below the top from y0 to the crossing, or from the crossing to y1.
    const double crossing = std::clamp((top - c.h0) / c.across, y0, y1);
    const double low = c.across < 0 ? crossing : y0, high = c.across < 0 ? y1 : crossing;
    const double below = (high - low) * (c.h0 + 0.5 * c.across * (low + high));
    return (below + top * (y1 - y0 - (high - low))) / (y1 - y0);
  }
  // The volume the clips leave between y0 and y1 across the wall (m3).
  double Volume(double y0, double y1) const {
    const std::vector<double> breaks = Breaks();
    double volume = 0.0;
    for (size_t i = 0; i + 1 < breaks.size(); ++i) {
      const double a = breaks[i], b = breaks[i + 1];
      const Clip* c = Lowest(a, b);
      volume += (c ? Mean(*c, a, b, y0, y1) : wall.height) * (b - a) * (y1 - y0);
    }
    return volume;
  }
  double Volume() const { return Volume(0.0, wall.thickness); }
  // The highest point the clips leave (m).
  double Highest() const {
    const std::vector<double> breaks = Breaks();
    double highest = 0.0;
    for (size_t i = 0; i + 1 < breaks.size(); ++i) {
      const Clip* c = Lowest(breaks[i], breaks[i + 1]);
      for (const double x : {breaks[i], breaks[i + 1]})
        for (const double y : {0.0, wall.thickness})
          highest = std::max(highest, c ? std::min(wall.height, c->At(x, y)) : wall.height);
    }
    return highest;
  }
};

std::string Real(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.9g", v);
  std::string s = text;
  if (s.find_first_of(".eE") == std::string::npos) s += ".";
  return s;
}

// The lines of an IFC2x3 file of metres, numbered as they are added.
class Lines {
 public:
  int Add(const std::string& entity) {
    text_ += "#" + std::to_string(++last_) + "=" + entity + ";\n";
    return last_;
  }
  static std::string Ref(int id) { return "#" + std::to_string(id); }
  int Point(double x, double y) { return Add("IFCCARTESIANPOINT((" + Real(x) + "," + Real(y) + "))"); }
  int Point(double x, double y, double z) {
    return Add("IFCCARTESIANPOINT((" + Real(x) + "," + Real(y) + "," + Real(z) + "))");
  }
  int Direction(double x, double y, double z) {
    const double length = std::sqrt(x * x + y * y + z * z);
    return Add("IFCDIRECTION((" + Real(x / length) + "," + Real(y / length) + "," + Real(z / length) + "))");
  }
  int Polyline(const std::vector<std::pair<double, double>>& points, bool closed) {
    std::string refs;
    for (const auto& [x, y] : points) refs.append(refs.empty() ? "" : ",").append(Ref(Point(x, y)));
    if (closed) refs.append(",").append(refs.substr(0, refs.find(',')));
    return Add("IFCPOLYLINE((" + refs + "))");
  }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  int last_ = 0;
};

// (x, y) turned by the angle about the origin.
std::pair<double, double> Turned(double x, double y, double angle) {
  return {x * std::cos(angle) - y * std::sin(angle), x * std::sin(angle) + y * std::cos(angle)};
}

// A wall, a standard wall of two layers (0.1 m and the rest, on the side of its axis y = 0) and a
// space, each with the body of the extruded outline the clips cut; drawn in the wall's frame.
std::string ClippedProducts(const Chain& chain) {
  const Wall& w = chain.wall;
  Lines f;
  const auto point = [&](double x, double y, double z) {
    const auto [u, v] = Turned(x, y, w.angle);
    return f.Point(u, v, z);
  };
  const auto direction = [&](double x, double y, double z) {
    const auto [u, v] = Turned(x, y, w.angle);
    return f.Direction(u, v, z);
  };
  f.Add("IFCPROJECT('0YvctVUKr0kugbFTf53O9L',$,'P',$,$,$,$,$,$)");
  const int origin = f.Add("IFCAXIS2PLACEMENT3D(" + Lines::Ref(f.Point(0, 0, 0)) + ",$,$)");
  const int placement = f.Add("IFCLOCALPLACEMENT($," + Lines::Ref(origin) + ")");
  const int up = f.Direction(0, 0, 1);
  const int frame = f.Add("IFCAXIS2PLACEMENT3D(" + Lines::Ref(f.Point(0, 0, 0)) + ",$," +
                          Lines::Ref(direction(std::cos(w.profileTurn), std::sin(w.profileTurn), 0)) + ")");
  std::vector<std::pair<double, double>> outline;
  for (const auto& [x, y] : {std::pair{0.0, 0.0}, {w.length, 0.0}, {w.length, w.thickness}, {0.0, w.thickness}})
    outline.push_back(Turned(x, y, -w.profileTurn));
  const int profile = f.Add("IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$," + Lines::Ref(f.Polyline(outline, true)) + ")");
  int body = f.Add("IFCEXTRUDEDAREASOLID(" + Lines::Ref(profile) + "," + Lines::Ref(frame) + "," + Lines::Ref(up) +
                   "," + Real(w.height) + ")");
  for (const Clip& c : chain.clips) {
    // The plane through the clip's line over the wall, its normal up (into what is taken) or down.
    const double sense = c.agrees ? -1.0 : 1.0;
    const double along = (c.h1 - c.h0) / (c.x1 - c.x0);
    const int normal = direction(-along * sense, -c.across * sense, sense);
    const int plane = f.Add("IFCPLANE(" +
                            Lines::Ref(f.Add("IFCAXIS2PLACEMENT3D(" + Lines::Ref(point(c.x0, 0, c.h0)) + "," +
                                             Lines::Ref(normal) + ",$)")) +
                            ")");
    // The boundary around the part, across the wall, in a frame at (x0, -1) turned by `turn`.
    const double ox = c.framed ? c.x0 : 0.0, oy = c.framed ? -1.0 : 0.0;
    std::vector<std::pair<double, double>> corners;
    for (const auto& [x, y] :
         {std::pair{c.x0, -c.reach}, {c.x1, -c.reach}, {c.x1, w.thickness + c.reach}, {c.x0, w.thickness + c.reach}})
      corners.push_back(Turned(x - ox, y - oy, -c.turn));
    if (c.clockwise) std::reverse(corners.begin(), corners.end());
    const int position = f.Add("IFCAXIS2PLACEMENT3D(" + Lines::Ref(point(ox, oy, 0)) + "," + Lines::Ref(up) + "," +
                               Lines::Ref(direction(std::cos(c.turn), std::sin(c.turn), 0)) + ")");
    const int halfSpace = f.Add("IFCPOLYGONALBOUNDEDHALFSPACE(" + Lines::Ref(plane) + (c.agrees ? ",.T.," : ",.F.,") +
                                Lines::Ref(position) + "," + Lines::Ref(f.Polyline(corners, true)) + ")");
    body = f.Add("IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.," + Lines::Ref(body) + "," + Lines::Ref(halfSpace) + ")");
  }
  const int clipped = f.Add("IFCSHAPEREPRESENTATION($,'Body','Clipping',(" + Lines::Ref(body) + "))");
  const int axis = f.Add("IFCSHAPEREPRESENTATION($,'Axis','Curve2D',(" +
                         Lines::Ref(f.Polyline({{0, 0}, Turned(w.length, 0, w.angle)}, false)) + "))");
  const int shape = f.Add("IFCPRODUCTDEFINITIONSHAPE($,$,(" + Lines::Ref(clipped) + "))");
  const int standardShape =
      f.Add("IFCPRODUCTDEFINITIONSHAPE($,$,(" + Lines::Ref(axis) + "," + Lines::Ref(clipped) + "))");
  const std::string at = "," + Lines::Ref(placement) + ",";
  f.Add("IFCWALL('0WalVUKr0kugbFTf53O9L0',$,'Wall',$,$" + at + Lines::Ref(shape) + ",$)");
  const int standard =
      f.Add("IFCWALLSTANDARDCASE('0StdVUKr0kugbFTf53O9L0',$,'Standard',$,$" + at + Lines::Ref(standardShape) + ",$)");
  f.Add("IFCSPACE('0SpaVUKr0kugbFTf53O9L0',$,'Space',$,$" + at + Lines::Ref(shape) + ",$,.ELEMENT.,.INTERNAL.,$)");
  const int plaster = f.Add("IFCMATERIALLAYER(" + Lines::Ref(f.Add("IFCMATERIAL('Plaster')")) + ",0.1,$)");
  const int brick =
      f.Add("IFCMATERIALLAYER(" + Lines::Ref(f.Add("IFCMATERIAL('Brick')")) + "," + Real(w.thickness - 0.1) + ",$)");
  const int set = f.Add("IFCMATERIALLAYERSET((" + Lines::Ref(plaster) + "," + Lines::Ref(brick) + "),'Wall')");
  f.Add("IFCRELASSOCIATESMATERIAL('0MatVUKr0kugbFTf53O9L0',$,$,$,(" + Lines::Ref(standard) + ")," +
        Lines::Ref(f.Add("IFCMATERIALLAYERSETUSAGE(" + Lines::Ref(set) + ",.AXIS2.,.POSITIVE.,0.)")) + ")");
  return f.Text();
}

double VolumeOf(vnbreplist* breps) {
  double volume = 0.0, area = 0.0;
  DPoint3d centroid;
  EXPECT_EQ(hsaVNBrepList_getMassProperties(breps, &volume, &area, &centroid), 0);
  return volume;
}

// The body is the wall the clips leave between y0 and y1 across it: its volume, its range, and no
// vertex above the height the clips leave where it stands (metres; host units in the body).
void ExpectClippedWall(vnbreplist* body, const Chain& chain, double y0, double y1) {
  const double expected = chain.Volume(y0, y1) * kScale * kScale * kScale;
  EXPECT_NEAR(VolumeOf(body), expected, 1e-5 * expected);
  Owned<hsaVNPolyList_free> faces;
  ASSERT_EQ(hsaVNBrepList_getPolyList(body, faces.Out(), 0), 0);
  DRange3d range = DRange3d::Empty();
  for (int i = 0; vnpoly* face = hsaVNPolyList_getPoly(faces, i); ++i) {
    std::vector<DPoint3d> points(static_cast<size_t>(hsaVNPoly_getPoints(face, nullptr, 0)));
    hsaVNPoly_getPoints(face, points.data(), static_cast<int>(points.size()));
    for (const DPoint3d& p : points) {
      // In the wall's frame.
      const auto [x, y] = Turned(p.x / kScale, p.y / kScale, -chain.wall.angle);
      const double z = p.z / kScale;
      range.Extend(DPoint3d{x, y, z});
      const double top = std::max(chain.Top(std::max(0.0, x - 1e-6), y), chain.Top(x + 1e-6, y));
      EXPECT_LE(z, top + 1e-6) << "a vertex at (" << x << ", " << y << ") above the clips";
    }
  }
  EXPECT_NEAR(range.low.x, 0.0, 1e-6);
  EXPECT_NEAR(range.high.x, chain.wall.length, 1e-6);
  EXPECT_NEAR(range.low.y, y0, 1e-6);
  EXPECT_NEAR(range.high.y, y1, 1e-6);
  EXPECT_NEAR(range.low.z, 0.0, 1e-6);
}

class ClippedChains : public ImportFixture {
 protected:
  void SetUp() override {
    ImportFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    LoadMetreDesign();
  }
};

// A wall of parts of equal length, each cut by a plane over it sloping one way or the other, below
// the top.
Chain Steps(int depth, double angle = 0.39) {
  Chain chain;
  chain.wall.angle = angle;
  const double length = chain.wall.length;
  for (int k = 0; k < depth; ++k) {
    const double low = 2.0 + 0.1 * k, high = 2.6 - 0.05 * k;
    chain.clips.push_back({k == 0 ? -1.0 : length * k / depth, k + 1 == depth ? length + 1.0 : length * (k + 1) / depth,
                           k % 2 ? high : low, k % 2 ? low : high, false, false});
  }
  return chain;
}

// Every product of a chain of any depth comes in as the wall the clips leave, however its clips
// are written; a space comes in as its plan outline over the height of its body, and the log says
// that the rest of its shape is not kept.
TEST_F(ClippedChains, EveryDepthAndFormOfClipComesInAsTheWallTheClipsLeave) {
  struct Case {
    std::string what;
    Chain chain;
  };
  std::vector<Case> cases;
  for (int depth = 1; depth <= 7; ++depth) cases.push_back({"depth " + std::to_string(depth), Steps(depth)});
  const auto varied = [](const char* what, auto change) {
    Case c{what, Steps(3)};
    for (size_t k = 0; k < c.chain.clips.size(); ++k) change(c.chain.clips[k], k);
    return c;
  };
  cases.push_back(varied("normals down, agreeing", [](Clip& c, size_t) { c.agrees = true; }));
  cases.push_back(varied("boundaries clockwise", [](Clip& c, size_t) { c.clockwise = true; }));
  cases.push_back(varied("boundaries in turned frames",
                         [](Clip& c, size_t k) { c.turn = std::numbers::pi * (0.5 + 0.35 * static_cast<double>(k)); }));
  cases.push_back(varied("a plane above the wall taking nothing", [](Clip& c, size_t k) {
    if (k == 1) c.h0 = c.h1 = 3.5;
  }));
  cases.push_back(varied("a plane on the top", [](Clip& c, size_t k) {
    if (k == 1) c.h0 = c.h1 = 3.0;
  }));
  cases.push_back(varied("a plane crossing the top", [](Clip& c, size_t k) {
    if (k == 2) c.h0 = 2.0, c.h1 = 4.0;
  }));
  {
    Case mixed{"depth 7, every form", Steps(7)};
    for (size_t k = 0; k < mixed.chain.clips.size(); ++k) {
      Clip& c = mixed.chain.clips[k];
      c.agrees = k % 2 == 0;
      c.clockwise = k % 3 == 0;
      c.turn = 0.4 * static_cast<double>(k);
    }
    mixed.chain.clips[4].h0 = mixed.chain.clips[4].h1 = 3.5;
    cases.push_back(mixed);
  }
  // A wall whose extrusion's frame is turned by an odd angle against it, cut by two planes sloping
  // across it where their parts overlap, the first bounded along its faces: the second cut works on
  // faces the first left a little off their planes.
  {
    Case across{"planes sloping across the wall, a boundary along its faces", {}};
    across.chain.wall = {8.379394476098572, 0.3, 4.569932592506821, 0.0, -0.3928348039866452};
    across.chain.clips = {
        {0.144127233, 4.224114488, 4.750737661, 4.750737661, false, false, 0.0, -0.688728489, 0.0, false},
        {-0.5, 0.644127233, 2.351113269, 2.351113269, true, false, 0.0, 0.959227847, 0.5, false}};
    cases.push_back(across);
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Chain& chain = c.chain;
    const std::string file = ClippedProducts(chain);

    // The wall: one recipe whose body is the clipped wall, and the breps of its body alike.
    Open(file);
    MoveTo("IfcWall");
    Owned<hsaVNFormRecipeList_free> recipes;
    Owned<hsaVNWStringList_free> name;
    ASSERT_EQ(VNTarquenModel_getFormRecipe(m_model, recipes.Out(), &m_iterator, name.Out()), 0);
    ASSERT_EQ(hsaVNFormRecipeList_getCount(recipes), 1);
    Owned<hsaVNBrepList_free> body;
    ASSERT_EQ(hsaVNFormRecipeList_getBrepList(recipes, body.Out()), 0);
    ExpectClippedWall(body, chain, 0.0, chain.wall.thickness);
    Owned<hsaVNBrepList_free> breps;
    vnidlist* ids = nullptr;  // the product's own
    bool shared = false;
    Transform mapping;
    ASSERT_EQ(VNTarquenModel_getBrep(m_model, breps.Out(), &ids, &m_iterator, &shared, &mapping, nullptr), 0)
        << hsaVNGeom_getLastFailure();
    ExpectClippedWall(breps, chain, 0.0, chain.wall.thickness);

    // The standard wall: a layer of each thickness, each clipped alike.
    Open(file);
    MoveTo("IfcWallStandardCase");
    Owned<hsaVNFormRecipeList_free> layers;
    ASSERT_EQ(VNTarquenModel_getFormRecipe(m_model, layers.Out(), &m_iterator, name.Out()), 0);
    ASSERT_EQ(hsaVNFormRecipeList_getCount(layers), 2);
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i == 0 ? "plaster" : "brick");
      Owned<hsaVNBrepList_free> layer;
      ASSERT_EQ(hsaVNFormRecipe_getBrepList(hsaVNFormRecipeList_getFormRecipe(layers, i), layer.Out()), 0);
      ExpectClippedWall(layer, chain, i == 0 ? 0.0 : 0.1, i == 0 ? 0.1 : chain.wall.thickness);
    }

    // The space: its plan outline over the height of its body.
    Open(file);
    MoveTo("IfcSpace");
    const std::string space = CurrentClass();
    Owned<hsaVNSpaceList_free> spaces;
    ASSERT_EQ(VNTarquenModel_getSpace(m_model, spaces.Out(), &m_iterator, name.Out()), 0) << hsaVNGeom_getLastFailure();
    ASSERT_NE(hsaVNSpaceList_getSpace(spaces, 0), nullptr);
    double height = 0.0;
    ASSERT_EQ(hsaVNSpace_getHeight(hsaVNSpaceList_getSpace(spaces, 0), &height), 0);
    EXPECT_NEAR(height, chain.Highest() * kScale, 1e-6 * kScale);
    Owned<hsaVNBrepList_free> plan;
    ASSERT_EQ(hsaVNSpace_getFootprintBrepList(hsaVNSpaceList_getSpace(spaces, 0), plan.Out()), 0);
    const double area = chain.wall.length * chain.wall.thickness * kScale * kScale;
    EXPECT_NEAR(VolumeOf(plan), area, 1e-6 * area);
    // "IfcSpace #<n>" is named "#<n> IfcSpace".
    const std::string named = space.substr(space.find('#')) + " IfcSpace";
    const bool prism = chain.Volume() > chain.Highest() * chain.wall.length * chain.wall.thickness * (1 - 1e-9);
    EXPECT_EQ(tarquen::testing::Problems(),
              prism ? std::vector<std::string>{}
                    : std::vector<std::string>{"11: " + named +
                                               " comes in as a space of its plan outline over its full height; the "
                                               "other shapes of its body are not kept"});
  }
}

}  // namespace
