// Box-minus-boxes bodies: the faces a wall type computed before are the faces a fresh computation
// gives, in the caller's frame.
#include <gtest/gtest.h>

#include <hsa/testhost.h>

#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "occt/kernel.h"
#include "src/brepimpl.h"
#include "src/orthobody.h"

namespace {

using namespace hsa::geom;

DRange3d Range(DPoint3d low, DPoint3d high) {
  DRange3d r;
  r.low = low;
  r.high = high;
  return r;
}

Transform Frame(DPoint3d origin, DVec3d x) {
  x.Normalize();
  Transform t;
  t.InitFromOriginAndVectors(origin, x, DVec3d{-x.y, x.x, 0}, DVec3d{0, 0, 1});
  return t;
}

struct Shape {
  const char* name;
  DRange3d box;
  std::vector<DRange3d> cuts;
  double tol;
};

void ExpectSame(const std::vector<Face>& a, const std::vector<Face>& b, const char* name) {
  ASSERT_EQ(a.size(), b.size()) << name;
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].outer, b[i].outer) << name << " face " << i;
    EXPECT_EQ(a[i].holes, b[i].holes) << name << " face " << i;
  }
}

struct BoxMinusBoxesTest : ::testing::Test {
  void SetUp() override { hsa::Session::Get().Reset(); }
  void TearDown() override { hsa::Session::Get().Reset(); }
};

TEST_F(BoxMinusBoxesTest, RepeatedShapesGiveWhatAFreshComputationGives) {
  const DRange3d wall = Range({0, -100, 0}, {4000, 100, 2800});
  const std::vector<Shape> shapes = {
      {"door", wall, {Range({1000, -100, 0}, {1900, 100, 2100})}, 1e-3},
      {"door moved", wall, {Range({1500, -100, 0}, {2400, 100, 2100})}, 1e-3},
      {"niche", wall, {Range({1000, -100, 500}, {1900, 0, 2100})}, 1e-3},
      {"window and door",
       wall,
       {Range({200, -100, 900}, {800, 100, 2000}), Range({1000, -100, 0}, {1900, 100, 2100})},
       1e-3},
      {"door, other tolerance", wall, {Range({1000, -100, 0}, {1900, 100, 2100})}, 1e-2},
      {"no cut", wall, {}, 1e-3},
  };
  const Transform first = Frame({0, 0, 0}, {1, 0, 0}), second = Frame({5000, 7000, 3000}, {3, 4, 0});
  std::vector<std::vector<Face>> kept;
  for (const Shape& s : shapes) {
    std::vector<Face> faces;
    ASSERT_TRUE(BoxMinusBoxes(first, s.box, s.cuts, s.tol, faces)) << s.name;
    ASSERT_TRUE(BoxMinusBoxes(second, s.box, s.cuts, s.tol, faces)) << s.name;
    kept.push_back(faces);
  }
  // Each shape alone, nothing kept from the others: in reverse order, so a shape answered with
  // another's faces would show.
  for (size_t i = shapes.size(); i-- > 0;) {
    hsa::Session::Get().Reset();
    std::vector<Face> fresh;
    ASSERT_TRUE(BoxMinusBoxes(second, shapes[i].box, shapes[i].cuts, shapes[i].tol, fresh));
    ExpectSame(kept[i], fresh, shapes[i].name);
  }
  // The door leaves six box faces plus its four reveals, the front and back with a hole each.
  EXPECT_GT(kept[0].size(), kept[5].size());
}

// `joined` says the faces are one group only where Components finds one: cuts that split the box
// leave it false, and so do shared corners the caller's frame moves apart. Where it is true, a
// status measure without the faces answers what FacesMeasure of them all does (a frame flattening
// the box onto a line leaves no face with area); otherwise it answers nothing.
TEST_F(BoxMinusBoxesTest, JoinedOnlyWhereComponentsFindsOneGroup) {
  const DRange3d wall = Range({0, -100, 0}, {4000, 100, 2800});
  const Transform along = Frame({5000, 7000, 3000}, {3, 4, 0});
  Transform stretched = Frame({0, 0, 0}, {1, 0, 0});
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) stretched.form3d[i][j] *= 1e12;
  Transform flat = along;
  for (int i = 0; i < 3; ++i) flat.form3d[i][1] = flat.form3d[i][2] = 0;
  struct Case {
    Shape shape;
    Transform frame;
    bool joined;
    size_t groups;  // 0: several
  };
  const std::vector<Case> cases = {
      {{"door", wall, {Range({1000, -100, 0}, {1900, 100, 2100})}, 1e-3}, along, true, 1},
      {{"niche at the floor", wall, {Range({1000.1, -100, 0}, {1900.3, 50.7, 2100.9})}, 1e-3}, along, true, 1},
      {{"window and door",
        wall,
        {Range({200, -100, 900}, {800, 100, 2000}), Range({1000, -100, 0}, {1900, 100, 2100})},
        1e-3},
       along,
       true,
       1},
      {{"no cut", wall, {}, 1e-3}, along, true, 1},
      {{"door, onto a line", wall, {Range({1000, -100, 0}, {1900, 100, 2100})}, 1e-3}, flat, true, 1},
      {{"cut across", wall, {Range({1000, -100, 0}, {1900, 100, 2800})}, 1e-3}, along, false, 2},
      {{"cut along", wall, {Range({0, -100, 1000}, {4000, 100, 1100})}, 1e-3}, along, false, 2},
      {{"two cuts across",
        wall,
        {Range({1000, -200, -5}, {1100, 200, 3000}), Range({2000, -200, -5}, {2100, 200, 3000})},
        1e-3},
       along,
       false,
       3},
      {{"niche, stretched", wall, {Range({1000.1, -100, 0}, {1900.3, 50.7, 2100.9})}, 1e-3}, stretched, false, 0},
  };
  for (const Case& c : cases) {
    std::vector<Face> faces, plain;
    bool joined = !c.joined;
    ASSERT_TRUE(BoxMinusBoxes(c.frame, c.shape.box, c.shape.cuts, c.shape.tol, faces, &joined)) << c.shape.name;
    EXPECT_EQ(joined, c.joined) << c.shape.name;
    const size_t groups = Components(faces, c.shape.tol).size();
    if (c.groups) {
      EXPECT_EQ(groups, c.groups) << c.shape.name;
    } else {
      EXPECT_GT(groups, 1u) << c.shape.name;
    }
    if (joined) {
      EXPECT_EQ(groups, 1u) << c.shape.name;
    }
    ASSERT_TRUE(BoxMinusBoxes(c.frame, c.shape.box, c.shape.cuts, c.shape.tol, plain)) << c.shape.name;
    ExpectSame(faces, plain, c.shape.name);
    const std::optional<bool> measures = BoxMinusBoxesMeasures(c.frame, c.shape.box, c.shape.cuts, c.shape.tol);
    EXPECT_EQ(measures.has_value(), joined) << c.shape.name;
    if (measures) {
      EXPECT_EQ(*measures, FacesMeasure(faces, Tolerance(FacesRange(faces)))) << c.shape.name;
    }
  }
}

// What a solid's faces enclose and show: its volume, range, groups, and area facing each way.
struct Summary {
  double volume = 0;
  DRange3d range;
  size_t solids = 0;
  std::map<std::array<long long, 3>, double> areas;  // by outward normal, in millionths
};

Summary Summarise(const std::vector<std::vector<Face>>& solids) {
  Summary s;
  s.range = DRange3d::Empty();
  s.solids = solids.size();
  for (const auto& faces : solids)
    for (const Face& f : faces) {
      s.volume += SignedVolume(f, DPoint3d{0, 0, 0});
      s.range.Extend(FacesRange({f}));
      DVec3d n;
      const double area = FaceAreaVector(f, n).Magnitude();
      s.areas[{std::llround(n.x * 1e6), std::llround(n.y * 1e6), std::llround(n.z * 1e6)}] += area;
    }
  return s;
}

// The kernel's body of the box within upright prisms over the plans, less the cut boxes.
std::vector<std::vector<Face>> KernelBody(const DRange3d& box, const std::vector<Loop>& plans,
                                          const std::vector<DRange3d>& cuts, double tol) {
  auto prism = [](Loop profile, double low, double high) {
    occt::Solid s;
    s.prism = true;
    for (DPoint3d& p : profile) p.z = low;
    s.profile = Face(std::move(profile));
    s.sweep = {0, 0, high - low};
    return s;
  };
  const Loop footprint = {
      {box.low.x, box.low.y, 0}, {box.high.x, box.low.y, 0}, {box.high.x, box.high.y, 0}, {box.low.x, box.high.y, 0}};
  std::vector<occt::Step> steps;
  for (const Loop& plan : plans) steps.push_back({1, {prism(plan, box.low.z, box.high.z)}});
  for (const DRange3d& c : cuts) {
    occt::Solid cut;
    cut.faces = BoxFaces(c);
    steps.push_back({2, {cut}});
  }
  occt::Polyhedra out;
  EXPECT_EQ(occt::Evaluate({prism(footprint, box.low.z, box.high.z)}, steps, tol, out), 0)
      << hsaVNGeom_getLastFailure();
  return out;
}

// A wall trimmed by upright prisms (mitred ends) less box cuts: where the faces are answered
// without the kernel they enclose what the kernel's body encloses, and show the same area each way.
TEST_F(BoxMinusBoxesTest, ClippedBoxesEncloseWhatTheKernelGives) {
  const DRange3d wall = Range({0, -100, 0}, {4000, 100, 2800});
  // Mitred at 45 degrees at the start; at the end a mitre meets the square end at y = 0.
  const Loop mitres = {{-100, -200, 0}, {4200, -200, 0}, {3800, 200, 0}, {300, 200, 0}};
  const DRange3d window = Range({1000, -150, 900}, {1600, 150, 2000}),
                 door = Range({2000, -150, -10}, {2900, 150, 2100}), niche = Range({1000, -100, 500}, {1600, 0, 1500});
  struct Case {
    const char* name;
    std::vector<Loop> plans;
    std::vector<DRange3d> cuts;
    bool answered;
  };
  const std::vector<Case> cases = {
      {"mitres, window and door", {mitres}, {window, door}, true},
      {"mitres and a niche from one side", {mitres}, {niche}, true},
      {"mitres alone", {mitres}, {}, true},
      // Beyond the mitre: the cut takes nothing.
      {"cut where the mitre took the corner", {mitres}, {Range({0, 50, 0}, {50, 100, 2800})}, true},
      // A trim along the wall's faces a rounding off them.
      {"trim along the faces",
       {{{-100, -100.00000000001, 0},
         {4200, -99.99999999999, 0},
         {3800, 100.00000000001, 0},
         {300, 99.99999999999, 0}}},
       {window},
       true},
      {"two trims", {mitres, {{-500, -500, 0}, {3500, -500, 0}, {3500, 500, 0}, {-500, 500, 0}}}, {window}, true},
      {"a door at the mitre", {mitres}, {Range({0, -150, 0}, {300, 150, 2100})}, false},
      // A window whose jamb starts where the mitre meets the back face; a niche whose corner
      // touches the mitre halfway: the corners pinch the faces there.
      {"window from the mitre's corner", {mitres}, {Range({200, -150, 900}, {800, 150, 2000})}, true},
      {"niche touching the mitre", {mitres}, {Range({100, -200, 500}, {600, 0, 1500})}, false},
      {"a cut through the square end", {mitres}, {Range({3900, -150, 500}, {4100, 150, 1000})}, false},
      {"an L-shaped trim",
       {{{-100, -200, 0}, {2000, -200, 0}, {2000, 0, 0}, {4200, 0, 0}, {4200, 200, 0}, {-100, 200, 0}}},
       {},
       false},
      {"a trim that keeps two pieces",
       {{{-100, -200, 0},
         {1000, -200, 0},
         {1000, 150, 0},
         {3000, 150, 0},
         {3000, -200, 0},
         {4200, -200, 0},
         {4200, 200, 0},
         {-100, 200, 0}}},
       {},
       false},
  };
  const double tol = 1e-3;
  const Transform along = Frame({5000, 7000, 3000}, {3, 4, 0});
  for (const Case& c : cases) {
    std::vector<Face> faces, placed;
    bool joined = false;
    ASSERT_EQ(ClippedBoxMinusBoxes(Transform::Identity(), wall, c.plans, c.cuts, tol, faces, &joined), c.answered)
        << c.name;
    if (!c.answered) continue;
    const Summary kernel = Summarise(KernelBody(wall, c.plans, c.cuts, tol)), own = Summarise({faces});
    EXPECT_NEAR(own.volume, kernel.volume, 1e-9 * kernel.volume) << c.name;
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR((&own.range.low.x)[i], (&kernel.range.low.x)[i], tol) << c.name;
      EXPECT_NEAR((&own.range.high.x)[i], (&kernel.range.high.x)[i], tol) << c.name;
    }
    EXPECT_EQ(Components(faces, tol).size(), kernel.solids) << c.name;
    EXPECT_EQ(joined, kernel.solids == 1) << c.name;
    ASSERT_EQ(own.areas.size(), kernel.areas.size()) << c.name;
    for (const auto& [normal, area] : kernel.areas) {
      ASSERT_TRUE(own.areas.count(normal)) << c.name;
      EXPECT_NEAR(own.areas.at(normal), area, 1e-9 * area) << c.name;
    }
    // In another frame: the same faces moved there, kept or fresh.
    ASSERT_TRUE(ClippedBoxMinusBoxes(along, wall, c.plans, c.cuts, tol, placed)) << c.name;
    hsa::Session::Get().Reset();
    std::vector<Face> fresh;
    ASSERT_TRUE(ClippedBoxMinusBoxes(along, wall, c.plans, c.cuts, tol, fresh)) << c.name;
    ExpectSame(placed, fresh, c.name);
    ASSERT_EQ(placed.size(), faces.size()) << c.name;
    for (size_t i = 0; i < faces.size(); ++i)
      for (size_t k = 0; k < faces[i].outer.size(); ++k) {
        const DPoint3d p = along.Multiply(faces[i].outer[k]);
        const DPoint3d q = placed[i].outer[k];
        EXPECT_NEAR(p.x, q.x, 1e-6) << c.name;
        EXPECT_NEAR(p.y, q.y, 1e-6) << c.name;
        EXPECT_NEAR(p.z, q.z, 1e-6) << c.name;
      }
  }
  // A trim that leaves the box whole gives the box's own faces.
  std::vector<Face> whole, box;
  ASSERT_TRUE(ClippedBoxMinusBoxes(along, wall, {{{-1, -101, 0}, {4001, -101, 0}, {4001, 101, 0}, {-1, 101, 0}}},
                                   {window}, tol, whole));
  ASSERT_TRUE(BoxMinusBoxes(along, wall, {window}, tol, box));
  ExpectSame(whole, box, "trim beyond the box");
}

// A leaf of a wall (in its own frame) cut by boxes a hair off its faces, far within the tolerance:
// clips whose outlines meet the wall's top and bottom keep the rounding of their own placements,
// which differs with where the wall stands. What they leave is what flush cuts leave, without a
// sliver as thin as that hair (a body that encloses nothing); a cut farther off than the tolerance
// keeps its gap. Straight and mitred.
TEST_F(BoxMinusBoxesTest, CutsAHairOffAFaceMeetIt) {
  const double bottom = 0, top = 2795.000000000196, hair = 1e-9, tol = 1e-3;
  const DRange3d leaf = Range({0, -259, bottom}, {4201, -218, top});
  // A mitre at the leaf's end (its corner at x = 4160 on the face y = -218).
  const Loop mitre = {{-100, -400, 0}, {4342, -400, 0}, {4060, -118, 0}, {-100, -118, 0}};
  const double length = 4201, mitred = 4201 * 41 - 41 * 41 / 2.0;
  struct Case {
    const char* name;
    std::vector<DRange3d> cuts;
    double low, high, volume;  // the heights kept and the volume; 0 for none
  };
  const auto across = [](double x0, double x1, double z0, double z1) { return Range({x0, -300, z0}, {x1, -150, z1}); };
  const std::vector<Case> cases = {
      {"a clip a hair short of the top", {across(-10, 4211, bottom, top - hair)}, 0, 0, 0},
      {"a clip a hair above the bottom", {across(-10, 4211, bottom + hair, top + 10)}, 0, 0, 0},
      {"two clips a hair apart", {across(-10, 4211, bottom, 1600), across(-10, 4211, 1600 + hair, top)}, 0, 0, 0},
      {"a clip of the upper part a hair short of the top",
       {across(-10, 4211, 1600, top - hair)},
       bottom,
       1600,
       length * 41 * (1600 - bottom)},
      {"a clip short of the top by more than the tolerance",
       {across(-10, 4211, bottom, top - 0.01)},
       top - 0.01,
       top,
       length * 41 * 0.01},
  };
  for (const Case& c : cases) {
    std::vector<Face> faces;
    ASSERT_TRUE(BoxMinusBoxes(Transform::Identity(), leaf, c.cuts, tol, faces)) << c.name;
    const Summary own = Summarise({faces});
    EXPECT_NEAR(own.volume, c.volume, 1e-9 * length * 41 * (top - bottom)) << c.name;
    if (c.volume == 0) {
      EXPECT_TRUE(faces.empty()) << c.name;
      continue;
    }
    EXPECT_NEAR(own.range.low.z, c.low, tol / 10) << c.name;
    EXPECT_NEAR(own.range.high.z, c.high, tol / 10) << c.name;
  }
  // Mitred, the clips stop short of the mitre: a clip of the upper part of the leaf's middle a hair
  // short of its top leaves one solid, its top face with a hole over the clip; with a clip below it
  // a hair apart, two. A sliver over the clip would close that hole, one between them join the two.
  const std::vector<DRange3d> middle = {across(1000, 2000, 1600, top - hair), across(1000, 2000, bottom, 1600 - hair)};
  for (size_t n = 1; n <= middle.size(); ++n) {
    const std::vector<DRange3d> cuts(middle.begin(), middle.begin() + static_cast<long>(n));
    std::vector<Face> faces;
    ASSERT_TRUE(ClippedBoxMinusBoxes(Transform::Identity(), leaf, {mitre}, cuts, tol, faces)) << n;
    const Summary own = Summarise({faces});
    const double cut = 1000 * 41 * (n == 1 ? top - 1600 : top - bottom);
    EXPECT_NEAR(own.volume, mitred * (top - bottom) - cut, 1e-9 * mitred * (top - bottom)) << n;
    EXPECT_EQ(Components(faces, tol).size(), n) << n;
    const auto up = own.areas.find({0, 0, 1000000});
    ASSERT_NE(up, own.areas.end()) << n;
    EXPECT_NEAR(up->second, n == 1 ? mitred : mitred - 1000 * 41, 1e-6) << n;
  }
}

TEST_F(BoxMinusBoxesTest, AnEmptyBoxHasNoFaces) {
  std::vector<Face> faces(1);
  EXPECT_FALSE(BoxMinusBoxes(Transform::Identity(), DRange3d::Empty(), {}, 1e-3, faces));
  EXPECT_TRUE(faces.empty());
}

}  // namespace
