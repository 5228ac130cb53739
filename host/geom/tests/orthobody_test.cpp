// Box-minus-boxes bodies: the faces a wall type computed before are the faces a fresh computation
// gives, in the caller's frame.
#include <gtest/gtest.h>

#include <hsa/testhost.h>

#include <optional>
#include <vector>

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

TEST_F(BoxMinusBoxesTest, AnEmptyBoxHasNoFaces) {
  std::vector<Face> faces(1);
  EXPECT_FALSE(BoxMinusBoxes(Transform::Identity(), DRange3d::Empty(), {}, 1e-3, faces));
  EXPECT_TRUE(faces.empty());
}

}  // namespace
