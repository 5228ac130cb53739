// Sweep bodies and their paths: paths of form recipes and edges, merging of
// line paths, transforms that never touch a recipe's path, and what a body
// owns.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/brep.h>
#include <velmora/geometry/SweepBody.h>

#include "GeometryFixture.h"

namespace {

using gtest_geo::Breps;

constexpr double kPi = std::numbers::pi;

using Recipes = hsa::testing::Owned<hsaVNFormRecipeList_free>;
using Edges = hsa::testing::Owned<hsaVNBrepEdgeList_free>;

// Form elements at positions 1.., one recipe each.
std::string Forms(const std::vector<std::string>& recipes) {
  // Each recipe becomes one element with id 200 + i at position i + 1, so RecipePath(1) reads the
  // first recipe; two recipes give ids 200 and 201 at positions 1 and 2, with a comma written only
  // before the second.
  std::string out("[");
  for (size_t i = 0; i < recipes.size(); ++i) {
    if (i) out.append(",");
    out.append(R"({"id": )").append(std::to_string(200 + i)).append(R"(, "pos": )").append(std::to_string(i + 1));
    out.append(
        R"(, "type": 2, "level": 1, "label": {"kind": "form", "family": "F", "part": "P"}, "form": {"recipes": [)");
    out.append(recipes[i]).append("]}}");
  }
  return out.append("]");
}

class SweepBodyPaths : public gtest_geo::GeometryTest {
 protected:
  gtest_geo::DesignParts Parts() const override {
    gtest_geo::DesignParts parts;
    // In position order these are an extrusion sweeping down, an extrusion with a null sweep
    // direction, a profile swept along one straight segment, and a profile swept along two
    // segments that bend upward at x = 5000.
    parts.elements = Forms({
        R"({"kind": "extrusion", "base": {"profile": [[0, 0, 0], [1000, 0, 0], [1000, 1000, 0]]}, "height": 300,
            "sweepDirection": [0, 0, -1]})",
        R"({"kind": "extrusion", "base": {"profile": [[0, 0, 0], [1000, 0, 0], [1000, 1000, 0]]}, "height": 300,
            "sweepDirection": null})",
        R"({"kind": "path", "base": {"profile": [[0, -50, 0], [0, 50, 0], [0, 50, 100], [0, -50, 100]],
            "path": [[0, 0, 0], [5000, 0, 0]]}})",
        R"({"kind": "path", "base": {"profile": [[0, -50, 0], [0, 50, 0], [0, 50, 100], [0, -50, 100]],
            "path": [[0, 0, 0], [5000, 0, 0], [5000, 0, 4000]]}})",
    });
    return parts;
  }

  // The path of the first recipe of the form at that position.
  static std::unique_ptr<CSweepBodyPath> RecipePath(uint32_t pos) {
    gtest_geo::Element element = gtest_geo::ReadElement(pos);
    vnformrecipelist* list = nullptr;
    // The recipe list belongs to `recipes` and is freed when the function returns; the path is
    // built from recipe 0 only, before that happens.
    EXPECT_EQ(hsaVNFormRecipeList_constructFromElmdscr(&list, element), HSA_SUCCESS) << pos;
    Recipes recipes(list);
    return std::unique_ptr<CSweepBodyPath>(SweepBodyPath_FromFormRecipe(hsaVNFormRecipeList_getFormRecipe(list, 0)));
  }

  // The path of the only edge of the wire.
  static std::unique_ptr<CSweepBodyPath> EdgePath(vnbreplist* wire) {
    vnbrepedgelist* list = nullptr;
    EXPECT_EQ(hsaVNBrepList_getEdges(wire, &list), HSA_SUCCESS);
    Edges edges(list);
    // This checks that the wire has exactly one edge, because only edge 0 is turned into a path.
    EXPECT_EQ(hsaVNBrepEdgeList_getCount(list), 1);
    return std::unique_ptr<CSweepBodyPath>(SweepBodyPath_FromEdge(hsaVNBrepEdgeList_getBrepEdge(list, 0)));
  }

  static Breps Arc(double r1, double r2, double start, double end) {
    const Transform frame = Transform::Identity();
    vnbreplist* l = nullptr;
    // The arc lies in the identity frame, with radii r1 and r2, and runs from start to end in
    // radians.
    EXPECT_EQ(hsaVNBrepList_constructFromArcParameters(&l, &frame, r1, r2, start, end), HSA_SUCCESS);
    return Breps(l);
  }

  static DRange3d RangeOf(vnbreplist* list) {
    // The range starts empty and the return code of getRange is not checked, so a failed query
    // compares as an empty range.
    DRange3d r = DRange3d::Empty();
    hsaVNBrepList_getRange(list, &r);
    return r;
  }
};

TEST_F(SweepBodyPaths, ANegativeHeightSweepsTheOtherWay) {
  const struct {
    DVec3d direction;
    double height;
    DVec3d wantDirection;
    double wantLength;
  } cases[] = {
      {{0, 0, 1}, -300, {0, 0, -1}, 300},
      {{0, 0, 1}, 300, {0, 0, 1}, 300},
      {{0, 2, 0}, -50, {0, -2, 0}, 50},  // the recipe's direction is not normalised
  };
  // OfHeight takes the absolute height as the length and negates the direction when the height is
  // negative; it never normalises, so (0, 2, 0) with height -50 gives (0, -2, 0) and length 50.
  for (const auto& c : cases) {
    std::unique_ptr<CSweepBodyPathLine> line(CSweepBodyPathLine::OfHeight(c.direction, c.height));
    EXPECT_EQ(line->direction, c.wantDirection) << c.height;
    EXPECT_EQ(line->length, c.wantLength) << c.height;
  }
}

TEST_F(SweepBodyPaths, RecipesGiveTheirPaths) {
  // An extrusion recipe sweeping down.
  std::unique_ptr<CSweepBodyPath> down = RecipePath(1);
  // Recipe 1 has sweepDirection (0, 0, -1) and height 300, so its path is a downward line of
  // length 300.
  auto* line = dynamic_cast<CSweepBodyPathLine*>(down.get());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->direction, (DVec3d{0, 0, -1}));
  EXPECT_EQ(line->length, 300);
  // A recipe that cannot be swept has no path.
  EXPECT_EQ(RecipePath(2), nullptr);
  // A path of one straight edge is a line along it; of two edges a B-rep path.
  std::unique_ptr<CSweepBodyPath> straight = RecipePath(3);
  line = dynamic_cast<CSweepBodyPathLine*>(straight.get());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->direction, (DVec3d{1, 0, 0}));
  EXPECT_DOUBLE_EQ(line->length, 5000);
  std::unique_ptr<CSweepBodyPath> bent = RecipePath(4);
  // The two-segment recipe keeps its edges as a B-rep path, and that path's range reaches x = 5000
  // and z = 4000.
  auto* brep = dynamic_cast<CSweepBodyPathBrep*>(bent.get());
  ASSERT_NE(brep, nullptr);
  const DRange3d range = RangeOf(brep->Path());
  EXPECT_EQ(range.high.x, 5000);
  EXPECT_EQ(range.high.z, 4000);
}

TEST_F(SweepBodyPaths, EdgesGiveLinesAndArcs) {
  const struct {
    const char* name;
    double r1, r2, start, end;
    bool elliptic;
  } cases[] = {
      {"quarter circle", 1000, 1000, 0, kPi / 2, false},
      {"radii within the point tolerance", 1000, 1000.0005, kPi / 4, kPi, false},
      {"elliptic", 1000, 500, 0, kPi / 2, true},
  };
  // In the second case the radii differ by 0.0005, which is below the 0.001 point tolerance, so
  // the edge is still a circular arc and not an elliptic one.
  for (const auto& c : cases) {
    Breps wire = Arc(c.r1, c.r2, c.start, c.end);
    std::unique_ptr<CSweepBodyPath> path = EdgePath(wire);
    auto* arc = dynamic_cast<CSweepBodyPathArc*>(path.get());
    ASSERT_NE(arc, nullptr) << c.name;
    EXPECT_EQ(dynamic_cast<CSweepBodyPathElliArc*>(arc) != nullptr, c.elliptic) << c.name;
    // Only the angular span is compared, so any shift of the start angle is accepted.
    EXPECT_NEAR(arc->endAngle - arc->startAngle, c.end - c.start, 1e-12) << c.name;
    // For both kinds, radius holds r1; an elliptic arc also holds r2 in secondRadius.
    EXPECT_NEAR(arc->radius, c.r1, 1e-9) << c.name;
    if (c.elliptic) {
      EXPECT_NEAR(static_cast<CSweepBodyPathElliArc*>(arc)->secondRadius, c.r2, 1e-9);
    }
  }
  const DPoint3d ends[] = {{100, 0, 0}, {100, 0, 400}};
  vnbreplist* l = nullptr;
  // The straight edge runs from (100, 0, 0) to (100, 0, 400). Its path keeps only the unit
  // direction (0, 0, 1) and the length 400, not the start point.
  ASSERT_EQ(hsaVNBrepList_constructFromLineStringList(&l, ends, 2), HSA_SUCCESS);
  Breps straight(l);
  std::unique_ptr<CSweepBodyPath> path = EdgePath(straight);
  auto* line = dynamic_cast<CSweepBodyPathLine*>(path.get());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->direction, (DVec3d{0, 0, 1}));
  EXPECT_EQ(line->length, 400);
}

TEST_F(SweepBodyPaths, AVectorWithinThePointToleranceGivesNoLine) {
  EXPECT_EQ(SweepBodyPath_MakeLine({0, 0, 0}), nullptr);
  EXPECT_EQ(SweepBodyPath_MakeLine({0, 0, 0.0009}), nullptr);  // the point tolerance is 0.001
  // (0, 3, 4) gives length 5 and the normalised direction (0, 0.6, 0.8).
  std::unique_ptr<CSweepBodyPathLine> line(SweepBodyPath_MakeLine({0, 3, 4}));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->length, 5);
  EXPECT_NEAR(line->direction.y, 0.6, 1e-15);
}

TEST_F(SweepBodyPaths, LinesMergeIntoTheLongerOnlyWhereClippingsAreAllowed) {
  const char* kNoClipping = "EXCLUDE_DOMAIN IfcBooleanClippingResult;";
  const struct {
    const char* filter;
    DVec3d direction;  // of the other line
    double length, otherLength;
    bool merged;
    double result;
  } cases[] = {
      {"", {0, 0, 1}, 200, 300, true, 300},
      {"", {0, 0, 1}, 300, 200, true, 300},
      {kNoClipping, {0, 0, 1}, 200, 300, false, 200},
      {kNoClipping, {0, 0, 1}, 300, 300.0005, true, 300},  // equal within the point tolerance
      {"", {0, 0, -1}, 200, 200, false, 200},
      {"", {0, 0.01, 1}, 200, 300, false, 200},
  };
  for (const auto& c : cases) {
    // Begin restarts the fixture's design with the case's schema filter, so each merge sees only
    // that case's filter.
    Begin(c.filter);
    CSweepBodyPathLine line({0, 0, 1}, c.length);
    const CSweepBodyPathLine other(c.direction, c.otherLength);
    EXPECT_EQ(line.Merge(other), c.merged) << c.filter << " " << c.length << " " << c.otherLength;
    // When a merge fails, the line's own length is left as it was, for example 200 against 300
    // with clippings excluded.
    EXPECT_EQ(line.length, c.result) << c.filter << " " << c.length << " " << c.otherLength;
  }
  CSweepBodyPathLine line({0, 0, 1}, 200);
  const CSweepBodyPathArc arc(Transform::Identity(), 100, 0, 1);
  // A line never merges with an arc, and an arc does not merge even with an identical arc.
  EXPECT_FALSE(line.Merge(arc));
  CSweepBodyPathArc first(Transform::Identity(), 100, 0, 1);
  EXPECT_FALSE(first.Merge(arc));
}

TEST_F(SweepBodyPaths, TransformingTwiceNeverChangesTheRecipesList) {
  const DPoint3d points[] = {{0, 0, 0}, {1000, 0, 0}, {1000, 0, 1000}};
  vnbreplist* l = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructFromLineStringList(&l, points, 3), HSA_SUCCESS);
  Breps recipeList(l);
  Breps profile = gtest_geo::Box({{0, 0, 0}, {10, 10, 10}});
  // The body takes over the profile's list through its address and leaves the test's holder null;
  // SetPath likewise hands the path to the body.
  CSweepBody body(*profile.Address(), L"Rail");
  EXPECT_EQ(profile.get(), nullptr);  // taken over
  body.SetPath(new CSweepBodyPathBrep(recipeList));

  Transform move = Transform::Identity();
  move.form3d[0][3] = 100;
  // The first transform copies the recipe's list into the path and moves the copy, and the second
  // moves that copy again. After two moves of 100 in x the copy starts at 200, while recipeList
  // still starts at 0.
  body.Transform(move);
  body.Transform(move);
  const auto* path = dynamic_cast<CSweepBodyPathBrep*>(body.Path());
  ASSERT_NE(path, nullptr);
  EXPECT_TRUE(path->HasCopy());
  EXPECT_NE(path->Path(), recipeList.get());
  EXPECT_EQ(RangeOf(path->Path()).low.x, 200);
  EXPECT_EQ(RangeOf(recipeList).low.x, 0);
  EXPECT_EQ(RangeOf(body.Breps()).low.x, 200);

  // Line and arc paths move with the body: a direction turns, a length stays.
  Transform turn = Transform::Identity();
  // This is a quarter turn about z plus a shift of 50 in x. The line's direction (1, 0, 0) turns
  // to (0, 1, 0), the shift does not affect a direction, and the length stays 70.
  turn.form3d[0][0] = 0, turn.form3d[0][1] = -1, turn.form3d[1][0] = 1, turn.form3d[1][1] = 0;
  turn.form3d[0][3] = 50;
  CSweepBodyPathLine line({1, 0, 0}, 70);
  line.Transform(turn);
  EXPECT_EQ(line.direction, (DVec3d{0, 1, 0}));
  EXPECT_EQ(line.length, 70);
  CSweepBodyPathArc arc(Transform::Identity(), 100, 0, 1);
  arc.Transform(turn);
  // The arc starts from the identity frame, so after the transform its frame is exactly `turn`.
  EXPECT_EQ(arc.arcTransform, turn);
}

// Counts the deletions of the paths and features a body owns.
int g_deleted = 0;
// Transform does nothing here; only the destructor matters, because it counts deletions.
struct CountedPath : CSweepBodyPath {
  ~CountedPath() override { ++g_deleted; }
  void Transform(const ::Transform&) override {}
};
struct CountedFeatures : IFeatures {
  ~CountedFeatures() override { ++g_deleted; }
  ifc4::IfcRepresentationItem* Apply(ifc4::IfcRepresentationItem* item) override { return item; }
};

TEST_F(SweepBodyPaths, ABodyOwnsItsBrepsPathAndFeatures) {
  g_deleted = 0;
  auto* list = new SweepBodyList;
  for (int i = 0; i < 2; ++i) {
    Breps box = gtest_geo::Box({{0, 0, 0}, {10, 10, 10}});
    // The second body gets a null name, which reads back as an empty name.
    auto* body = new CSweepBody(*box.Address(), i ? nullptr : L"Post");
    body->SetPath(new CountedPath);
    body->SetFeatures(new CountedFeatures);
    list->push_back(body);
  }
  EXPECT_EQ((*list)[0]->Name(), L"Post");
  EXPECT_TRUE((*list)[1]->Name().IsEmpty());
  (*list)[0]->SetPath(new CountedPath);  // the old path goes
  // Replacing a path deletes the old one: count 1.
  EXPECT_EQ(g_deleted, 1);
  (*list)[0]->Release();
  // Release deletes body 0's current path and features, bringing the count from 1 to 3, and leaves
  // its Breps and Path null.
  EXPECT_EQ(g_deleted, 3);
  EXPECT_EQ((*list)[0]->Breps(), nullptr);
  EXPECT_EQ((*list)[0]->Path(), nullptr);
  // Clear deletes body 1's path and features, bringing the count to 5. Released body 0 adds
  // nothing, and the list pointer is set to null.
  SweepBodyList_Clear(list);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(g_deleted, 5);
}

}  // namespace
