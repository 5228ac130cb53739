/*
 * Tests the B-rep and polygon helpers against designs loaded into the test host. The symbology,
 * join and singular-face tests build geometry directly through the host's B-rep and polygon list
 * calls. The nested tests load a design of walls, cells, stairs and roofs, then link elements into
 * a temporary chain and count the bodies `vnhelper_hsaVNBrepList_constructFromElmdscrNested`
 * returns. They also check any message-centre note it posts. The split tests build layered wall
 * bodies, a merged solid, a wire and a painted box, then check which material keys
 * `vnhelper_SplitByRenderingMateraial` produces and how many B-reps each holds.
 */
#include <zephrin/VnHelper.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/lines.h>
#include <hsa/testhost.h>

#include "DesignFixture.h"
#include "TestSupport.h"

namespace {

// Element 1 is a plain element with its own symbology, and element 3 is a cell with no components.
// Element 2 is a cell whose first component is another cell, so its first leaf is 211, two levels
// down. The leaf's values differ from those of both enclosing cells, so the test can tell which
// one was copied.
const char* kDesign = R"({"format": "hsa-design/1", "nextElementId": 100,
  "models": [{"id": 0, "name": "M", "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000},
    "levels": [{"id": 1, "name": "A", "displayed": true}, {"id": 4, "name": "B", "displayed": true}],
    "elements": [
      {"id": 1, "type": 3, "level": 4, "colour": 5, "weight": 3, "style": 2, "vertices": [[0, 0, 0], [1, 0, 0]]},
      {"id": 2, "type": 2, "level": 1, "colour": 9, "weight": 9, "style": 1, "name": "C", "origin": [0, 0, 0],
       "components": [
         {"id": 21, "type": 2, "level": 1, "colour": 8, "name": "D", "origin": [0, 0, 0], "components": [
           {"id": 211, "type": 3, "level": 4, "colour": 7, "weight": 2, "style": 3, "vertices": [[0, 0, 0], [1, 0, 0]]},
           {"id": 212, "type": 3, "level": 1, "colour": 6, "weight": 1, "style": 1, "vertices": [[0, 0, 0], [1, 0, 0]]}]}]},
      {"id": 3, "type": 2, "level": 1, "colour": 9, "weight": 9, "style": 1, "name": "E", "origin": [0, 0, 0]}
    ]}]})";

// Fields are in the order `hsaVNBrep_getSymbology` writes them, which is also the order of the
// expected values in each case below.
struct Symbology {
  int colour, style, weight;
  uint32_t level;
};

// Every test of this fixture sees `kDesign`, loaded by `DesignFixture` under the name given.
class VnHelperBreps : public ztest::DesignFixture {
 protected:
  VnHelperBreps() : DesignFixture(kDesign, "breps.plx") {}
};

TEST_F(VnHelperBreps, SymbologyComesFromTheFirstLeafBelowCells) {
  struct Case {
    uint64_t id;  // 0: no source
    Symbology expected;
  };
  // Expected values trace to the design: id 1 gives colour 5, style 2, weight 3 and level 4 from
  // element 1 itself. Id 2 skips cells 2 and 21 and takes 211's colour 7, style 3, weight 2 and
  // level 4. A componentless cell and a null element both leave all four values at 0, and the call
  // still reports success.
  const Case cases[] = {
      {1, {5, 2, 3, 4}},  // the element itself
      {2, {7, 3, 2, 4}},  // the first component of the first component
      {3, {0, 0, 0, 0}},  // a cell without components
      {0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    vnbreplist* breps = nullptr;
    // A new pair of B-reps is built for each case, so no case sees symbology left by an earlier
    // one.
    ASSERT_EQ(hsaVNBrepList_constructRectangle(&breps, 1000, 500), HSA_SUCCESS);
    vnbreplist* more = nullptr;
    DRange3d box;
    box.low = {0, 0, 0};
    box.high = {100, 100, 100};
    ASSERT_EQ(hsaVNBrepList_constructSlab(&more, &box), HSA_SUCCESS);
    // The slab is appended so that the list holds two B-reps; the loop below checks that both
    // received the symbology, not only the first.
    hsaVNBrepList_append(breps, &more);
    ASSERT_EQ(hsaVNBrepList_getCount(breps), 2);
    // Id 0 stands for a null element, which is still expected to succeed.
    EXPECT_EQ(vnhelper_CopySymbology(c.id ? Element(c.id) : nullptr, breps), HSA_SUCCESS) << c.id;
    for (int i = 0; i < 2; ++i) {
      // Out-of-range starting values make sure every field checked was written by the getter.
      Symbology s{-9, -9, -9, 99};
      ASSERT_EQ(hsaVNBrep_getSymbology(hsaVNBrepList_getBrep(breps, i), &s.colour, &s.style, &s.weight, &s.level),
                HSA_SUCCESS);
      EXPECT_EQ(s.colour, c.expected.colour) << c.id << " brep " << i;
      EXPECT_EQ(s.style, c.expected.style) << c.id << " brep " << i;
      EXPECT_EQ(s.weight, c.expected.weight) << c.id << " brep " << i;
      EXPECT_EQ(s.level, c.expected.level) << c.id << " brep " << i;
    }
    hsaVNBrepList_free(&breps);
  }
  // A null B-rep list is the one input here expected to fail.
  EXPECT_NE(vnhelper_CopySymbology(Element(1), nullptr), HSA_SUCCESS);
}

using Polygon = std::vector<DPoint3d>;

// A list joined to another: the first one given is taken as it stands, later ones go to its end;
// the list joined is never left to the caller.
TEST(VnHelperBrepList, JoinTakesOverTheListJoined) {
  // A unit box; only the number of B-reps matters in this test.
  const DRange3d box{{0, 0, 0}, {1, 1, 1}};
  const auto slab = [&] {
    vnbreplist* list = nullptr;
    EXPECT_EQ(hsaVNBrepList_constructSlab(&list, &box), 0);
    return list;
  };
  vnbreplist* into = nullptr;
  vnbreplist* first = slab();
  vnbreplist* more = first;
  // Joining into an empty target hands the given list over unchanged, so `into` becomes `first`
  // and `more` is cleared.
  vnhelper_BrepList_join(&into, &more);
  EXPECT_EQ(into, first);
  EXPECT_EQ(more, nullptr);
  // A second slab joined to a non-empty target goes on its end: `into` keeps its address and now
  // holds 2 B-reps.
  more = slab();
  vnhelper_BrepList_join(&into, &more);
  EXPECT_EQ(into, first);
  EXPECT_EQ(more, nullptr);
  EXPECT_EQ(hsaVNBrepList_getCount(into), 2);
  // Joining a null list leaves the target as it was, still at 2.
  vnhelper_BrepList_join(&into, &more);
  EXPECT_EQ(hsaVNBrepList_getCount(into), 2);
  hsaVNBrepList_free(&into);
}

// Each case passes one polygon and a tolerance, and expects how many polygons remain and, if one
// remains, its vertex count. Vertices closer than the tolerance are expected to merge, and a face
// left with fewer than three is expected to go.
TEST(VnHelperPolygons, SingularFacesAreRemoved) {
  struct Case {
    const char* name;
    Polygon polygon;
    double tolerance;
    bool keepSmall;
    int left;      // polygons left
    int vertices;  // of the one left
  };
  const double t = 0.5;
  // With t = 0.5: in "triangle closing on itself" the third point is about 0.37 from the first, so
  // two vertices remain and the face goes. In "repeated corners" the points at 0.1, 0.4 and 0.2
  // from a corner merge into it, leaving 4 of 7. The "all one point" spreads are at most 0.4. The
  // small triangle's area 1 × 0.3 / 2 = 0.15 is under 0.45² = 0.2025, so it goes unless
  // `keepSmall` is set. The sliver's area 100 × 0.001 / 2 = 0.05 is under 0.25.
  const Case cases[] = {
      {"clean square", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, t, false, 1, 4},
      {"triangle closing on itself", {{0, 0, 0}, {10, 0, 0}, {0.3, -0.2, 0.1}}, t, false, 0, 0},
      {"repeated corners",
       {{0, 0, 0}, {0.1, 0, 0}, {10, 0, 0}, {10, 0.4, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0.2}},
       t,
       false,
       1,
       4},
      {"all one point", {{1, 1, 1}, {1.2, 1, 1}, {1, 1.2, 1}, {1, 1, 1.4}}, t, false, 0, 0},
      {"small triangle", {{0, 0, 0}, {1, 0, 0}, {0.5, 0.3, 0}}, 0.45, false, 0, 0},  // area 0.15 < 0.2025
      {"small triangle kept", {{0, 0, 0}, {1, 0, 0}, {0.5, 0.3, 0}}, 0.45, true, 1, 3},
      {"sliver", {{0, 0, 0}, {100, 0, 0}, {50, 0.001, 0}}, t, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vnpolylist* list = nullptr;
    ASSERT_EQ(hsaVNPolyList_construct(&list, c.polygon.data(), static_cast<int>(c.polygon.size())), HSA_SUCCESS);
    // The return value is expected to equal the number of polygons left in the list.
    EXPECT_EQ(vnhelper_VNPolyList_removeSingularFaces(&list, c.tolerance, c.keepSmall), c.left);
    ASSERT_EQ(hsaVNPolyList_getCount(list), c.left);
    if (c.left == 1) {
      EXPECT_EQ(hsaVNPoly_getPoints(hsaVNPolyList_getPoly(list, 0), nullptr, 0), c.vertices);
    }
    hsaVNPolyList_free(&list);
  }
  // A flat box: its sides collapse to two vertices and go whatever keepSmall says.
  struct Box {
    double height;
    bool keepSmall;
    int left;
  };
  // At height 0.1 each vertical edge is shorter than t = 0.5, so the four sides collapse and only
  // the top and bottom remain, whether or not `keepSmall` is set. At height 1.0 all six faces
  // stay.
  const Box boxes[] = {{0.1, false, 2}, {0.1, true, 2}, {1.0, false, 6}};
  const Polygon square{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  for (const Box& b : boxes) {
    vnpolylist* profile = nullptr;
    vnpolylist* box = nullptr;
    ASSERT_EQ(hsaVNPolyList_construct(&profile, square.data(), 4), HSA_SUCCESS);
    const DVec3d up{0, 0, 1};
    ASSERT_EQ(hsaVNPolyList_constructLinearExtrusion(profile, &up, b.height, &box), HSA_SUCCESS);
    ASSERT_EQ(hsaVNPolyList_getCount(box), 6);
    std::vector<vnhelper_PolyNormal> normals{{{1, 2, 3}, true}};  // stale: must go
    // The normals vector starts with one stale entry. With `keepSmall` false it is expected to end
    // with one entry per remaining polygon; with `keepSmall` true it is expected to be emptied.
    EXPECT_EQ(vnhelper_VNPolyList_removeSingularFaces(&box, t, b.keepSmall, &normals), b.left) << b.height;
    // Where small faces go, each polygon left has the normal the host gives it, in list order.
    ASSERT_EQ(normals.size(), b.keepSmall ? 0u : static_cast<size_t>(b.left)) << b.height;
    // Every remaining polygon must still have at least three vertices.
    for (int i = 0; i < hsaVNPolyList_getCount(box); ++i) {
      const vnpoly* p = hsaVNPolyList_getPoly(box, i);
      EXPECT_GE(hsaVNPoly_getPoints(p, nullptr, 0), 3) << b.height;
      // With `keepSmall` set there are no normals to compare, so only the vertex check applies.
      if (b.keepSmall) continue;
      DVec3d normal;
      ASSERT_EQ(hsaVNPoly_getNormal(p, &normal), HSA_SUCCESS);
      EXPECT_TRUE(normals[static_cast<size_t>(i)].ok);
      EXPECT_EQ(normals[static_cast<size_t>(i)].normal, normal) << b.height << " " << i;
    }
    hsaVNPolyList_free(&profile);
    hsaVNPolyList_free(&box);
  }
  // Outer area vectors given for the list as it comes: a polygon that loses a vertex is measured
  // again, the others by theirs; each normal is the host's for the polygon left.
  const Polygon tilted{{0, 0, 0}, {10, 0, 0}, {10, 10, 1}, {10, 10.2, 1.3}, {0, 10, 1}};
  // In `tilted`, the vertex (10, 10.2, 1.3) is about 0.36 from (10, 10, 1), so that polygon drops
  // to 4 vertices. `sloped` has no close vertices and keeps its 4.
  const Polygon sloped{{20, 0, 0}, {30, 0, 3}, {30, 10, 3}, {20, 10, 0}};
  vnpolylist* two = nullptr;
  vnpolylist* second = nullptr;
  ASSERT_EQ(hsaVNPolyList_construct(&two, tilted.data(), 5), HSA_SUCCESS);
  ASSERT_EQ(hsaVNPolyList_construct(&second, sloped.data(), 4), HSA_SUCCESS);
  ASSERT_EQ(hsaVNPolyList_append(two, &second), HSA_SUCCESS);
  // One outer area vector per polygon, filled in by the host's reduction below for the list as it
  // comes in.
  std::vector<DVec3d> outer(2);
  ASSERT_TRUE(hsaVNPolyList_reduceToCCWAreasInPlaceWithAreas(two, outer.data(), 2));
  std::vector<vnhelper_PolyNormal> normals;
  // Both polygons survive. Their normals must match the host's for the reduced polygons, including
  // the re-measured first one.
  EXPECT_EQ(vnhelper_VNPolyList_removeSingularFaces(&two, t, false, &normals, &outer), 2);
  EXPECT_EQ(hsaVNPoly_getPoints(hsaVNPolyList_getPoly(two, 0), nullptr, 0), 4);
  ASSERT_EQ(normals.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    DVec3d normal;
    ASSERT_EQ(hsaVNPoly_getNormal(hsaVNPolyList_getPoly(two, i), &normal), HSA_SUCCESS);
    EXPECT_EQ(normals[static_cast<size_t>(i)].normal, normal) << i;
  }
  hsaVNPolyList_free(&two);
  vnpolylist* none = nullptr;
  // A null list, or a null pointer to the list, removes nothing and returns 0.
  EXPECT_EQ(vnhelper_VNPolyList_removeSingularFaces(&none, t, false), 0);
  EXPECT_EQ(vnhelper_VNPolyList_removeSingularFaces(nullptr, t, false), 0);
}

}  // namespace

namespace {

// Builds the JSON for one linear form wall 5000 long at offset `y`. `extra` is spliced in after
// the level key, so it must begin with a comma. A non-empty `components` adds a components array.
std::string Wall(int id, const std::string& extra, double y, const std::string& components = "") {
  const std::string ys = std::to_string(y);
  return R"({"id": )" + std::to_string(id) + R"(, "type": 2, "level": 1)" + extra +
         R"(, "label": {"kind": "form", "family": "Wall", "part": "W"}, "form": {"recipes": [{"kind": "linear",
      "base": {"start": [0, )" +
         ys + R"(, 0], "end": [5000, )" + ys + R"(, 0]}, "thickness": 200, "height": 3000}]})" +
         (components.empty() ? "" : R"(, "components": [)" + components + "]") + "}";
}

// Elements 10 to 13 are walls that differ only in class or the graphic flag. 14 is a cell holding
// wall 141 and a text, 15 is a lone text and 16 a stair. 17 and 18 have types other than the
// walls'. 19 and 20 are walls each with one line component, 19's far out at x = 90000 and 20's
// within the wall's length. 21 and 22 are a hip roof and a flat roof.
std::string NestedDesign() {
  const std::string stair = R"({"id": 16, "type": 2, "level": 1, "label": {"kind": "stair", "family": "Stair",
      "part": "S"}, "stair": {"flights": [{"p1": [0, 0, 0], "p2": [400, 0, 0], "width": 1000, "risers": 3,
      "treads": 2, "riserHeight": 200, "treadDepth": 200}], "landings": [{"outline": [[400, -500, 600],
      [1400, -500, 600], [1400, 500, 600], [400, 500, 600]], "thickness": 200}]}})";
  return R"({"format": "hsa-design/1", "nextElementId": 1000,
      "models": [{"id": 0, "name": "M", "is3d": true, "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000},
      "levels": [{"id": 1, "name": "A", "displayed": true}], "elements": [)" +
         Wall(10, "", 0) + ",\n" + Wall(11, R"(, "class": 1)", 1000) + ",\n" + Wall(12, R"(, "class": 128)", 2000) +
         ",\n" + Wall(13, R"(, "graphic": false)", 3000) + R"(,
      {"id": 14, "type": 2, "level": 1, "name": "G", "origin": [0, 0, 0], "components": [)" +
         Wall(141, "", 4000) + R"(,
         {"id": 142, "type": 17, "level": 1, "text": "T", "origin": [0, 0, 0]}]},
      {"id": 15, "type": 17, "level": 1, "text": "T", "origin": [0, 0, 0]},
      )" +
         stair + R"(,
      {"id": 17, "type": 37, "level": 1},
      {"id": 18, "type": 106, "level": 1, "components": [{"id": 181, "type": 3, "level": 1,
         "vertices": [[0, 0, 0], [1000, 0, 0]]}]},
      )" +
         Wall(19, "", 0, R"({"id": 191, "type": 3, "level": 1, "vertices": [[90000, 0, 0], [90100, 0, 0]]})") + ",\n" +
         Wall(20, "", 0, R"({"id": 201, "type": 3, "level": 1, "vertices": [[0, 0, 0], [1000, 0, 0]]})") + R"(,
      {"id": 21, "type": 2, "level": 1, "label": {"kind": "roof", "family": "Roof", "part": "Hip"},
       "roof": {"outline": [[0, 0, 3000], [10000, 0, 3000], [10000, 6000, 3000], [0, 6000, 3000]],
         "slopes": [0.5, 0.5, 0.5, 0.5], "thickness": 200}},
      {"id": 22, "type": 2, "level": 1, "label": {"kind": "roof", "family": "Roof", "part": "Flat"},
       "roof": {"outline": [[0, 0, 0], [0, 4000, 0], [5000, 4000, 0], [5000, 0, 0]], "slopes": [0, 0, 0, 0],
         "eaveHeight": 2800, "thickness": 300}}
    ]}]})";
}

// Inherits the element lookup of `VnHelperBreps`, but `SetUp` replaces the design with
// `NestedDesign`.
class VnHelperNested : public VnHelperBreps {
 protected:
  // The session is reset first so the nested design loads into an empty host.
  void SetUp() override {
    hsa::Session::Get().Reset();
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(NestedDesign(), "nested.plx", &error)) << error;
  }
  // The bodies of the elements as one chain (linked for the call only).
  int Construct(const std::vector<uint64_t>& ids, vnbreplist** out) {
    // Elements are looked up by id, so ids must be present in the loaded design; `chain.front()`
    // needs at least one id.
    std::vector<KCElementDescr*> chain;
    for (uint64_t id : ids) chain.push_back(Element(id));
    // Links each element to the next one for this call only; the last keeps the null `next` it has
    // after `SetUp` or the previous cleanup.
    for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i]->next = chain[i + 1];
    // The chain is handed over from its first element, so the helper walks the `next` links from
    // there.
    const int status = vnhelper_hsaVNBrepList_constructFromElmdscrNested(out, chain.front(), hsaModelRef_getActive());
    // After the call every link must be exactly as set up, so the helper may follow `next` but
    // must leave it unchanged when it returns.
    for (size_t i = 0; i < chain.size(); ++i)
      EXPECT_EQ(chain[i]->next, i + 1 < chain.size() ? chain[i + 1] : nullptr) << "link restored";
    // Unlinks again so later cases and tests see separate elements.
    for (KCElementDescr* e : chain) e->next = nullptr;
    return status;
  }
  // Returns the number of B-reps built for the chain and checks the status. A non-null result must
  // hold at least one B-rep, so "no bodies" has to come back as null rather than an empty list.
  int Count(const std::vector<uint64_t>& ids, int expectedStatus) {
    // A non-null starting value that the helper is expected to overwrite; a null result then shows
    // it was cleared rather than left alone.
    vnbreplist* out = reinterpret_cast<vnbreplist*>(&out);  // overwritten
    EXPECT_EQ(Construct(ids, &out), expectedStatus) << ids.front();
    const int n = out ? hsaVNBrepList_getCount(out) : 0;
    if (out) {
      EXPECT_GT(n, 0);
    }
    hsaVNBrepList_free(&out);
    return n;
  }
};

// Single elements are counted first, so the chain cases below can be stated as sums of those
// counts.
TEST_F(VnHelperNested, ChainsGiveTheBodiesOfTheirGraphicElementsAndCellComponents) {
  const int wall = Count({10}, 0);
  const int group = Count({14}, 0);
  const int stair = Count({16}, 0);
  EXPECT_GT(wall, 0);
  EXPECT_EQ(group, wall);  // the wall inside the plain cell; the text adds nothing
  EXPECT_GT(stair, 0);
  // The hip roof's four slopes give four sheets; the flat roof gives one.
  EXPECT_EQ(Count({21}, 0), 4);  // one sheet per roof plane
  EXPECT_EQ(Count({22}, 0), 1);

  // Only these two messages are expected: 11 is reported as a construction part, 19 as displaced.
  const char* construction = "Element 11 is construction part and was ignored";
  const char* displaced = "Element 19 is displaced and was ignored (it may be solids working area violation)";
  struct Case {
    const char* name;
    std::vector<uint64_t> ids;
    int status;
    int count;
    const char* message;  // null: none
    int priority;
  };
  // "Everything" adds up to 2 × wall + stair: wall 10, wall 141 inside cell 14, and the stair.
  // Elements 11 to 13 and both texts add nothing. Chain {17, 10} keeps 17's failure status of
  // 32768 while still returning wall 10's bodies. {19, 20} keeps one wall's bodies and reports 19.
  // {22, 10, 21} gives 1 + wall + 4.
  const Case cases[] = {
      {"construction, left-out and non-graphic walls pass", {10, 11, 12, 13}, 0, wall, construction, 12},
      {"text adds nothing", {15}, 0, 0, nullptr, 0},
      {"everything", {10, 11, 12, 13, 14, 15, 16}, 0, 2 * wall + stair, construction, 12},
      {"an element without a body", {17}, 32768, 0, nullptr, 0},
      {"a failure stays while later bodies come", {17, 10}, 32768, wall, nullptr, 0},
      {"extended element dropped into its parts", {18}, 0, 1, nullptr, 0},
      {"body far outside its element's range", {19, 20}, 0, wall, displaced, 11},
      {"each roof its own planes", {22, 10, 21}, 0, 1 + wall + 4, nullptr, 0},
  };
  for (const Case& c : cases) {
    // The journal is cleared per case so the message count belongs to this chain only.
    hsa::TheJournal().Clear();
    EXPECT_EQ(Count(c.ids, c.status), c.count) << c.name;
    const auto messages = ztest::MessageCentre();
    ASSERT_EQ(messages.size(), c.message ? 1u : 0u) << c.name;
    if (c.message) {
      EXPECT_EQ(messages[0].Number("priority"), c.priority) << c.name;
      EXPECT_EQ(messages[0].Get("brief"), c.message) << c.name;
    }
  }

  // A null element chain must succeed and set the output to null.
  vnbreplist* out = reinterpret_cast<vnbreplist*>(&out);
  EXPECT_EQ(vnhelper_hsaVNBrepList_constructFromElmdscrNested(&out, nullptr, hsaModelRef_getActive()), 0);
  EXPECT_EQ(out, nullptr);
  // A null output pointer is accepted and returns 0.
  EXPECT_EQ(vnhelper_hsaVNBrepList_constructFromElmdscrNested(nullptr, Element(10), hsaModelRef_getActive()), 0);
}

}  // namespace

namespace {

// A wall of two 100-thick layers on either side of its base line, one of brick and one of
// plaster (materials of their parts), and a wall whose part names no material.
const char* kLayeredDesign = R"({"format": "hsa-design/1", "nextElementId": 100,
  "parts": [{"family": "Wall", "part": "Brick", "renderMaterial": "Brick"},
            {"family": "Wall", "part": "Plaster", "renderMaterial": "Plaster"},
            {"family": "Wall", "part": "Bare"}],
  "models": [{"id": 0, "name": "M", "is3d": true, "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000},
    "levels": [{"id": 1, "name": "A", "displayed": true}],
    "elements": [
      {"id": 1, "type": 2, "level": 1, "label": {"kind": "compoundForm", "family": "Wall", "part": "C"},
       "compoundForm": {"id": 1, "leaves": [
         {"kind": "linear", "base": {"start": [0, 0, 0], "end": [5000, 0, 0]}, "thickness": 100, "height": 2800,
          "offsetType": 2, "partFamily": "Wall", "partName": "Brick"},
         {"kind": "linear", "base": {"start": [0, 0, 0], "end": [5000, 0, 0]}, "thickness": 100, "height": 2800,
          "offsetType": 1, "partFamily": "Wall", "partName": "Plaster"}]}},
      {"id": 2, "type": 2, "level": 1, "label": {"kind": "form", "family": "Wall", "part": "W"},
       "form": {"recipes": [{"kind": "linear", "base": {"start": [0, 0, 0], "end": [5000, 0, 0]},
         "thickness": 200, "height": 2800, "partFamily": "Wall", "partName": "Bare"}]}}
    ]}]})";

using Split = std::map<WString, vnbreplist*>;

// Frees each list the split created and empties the map, so a map can be reused or dropped without
// leaking B-reps.
void FreeSplit(Split& split) {
  for (auto& [key, list] : split) hsaVNBrepList_free(&list);
  split.clear();
}

// Per entry: the number of B-reps, their common type and the largest face area among them.
struct Entry {
  std::wstring key;
  int count, type;
  double largestArea;
};

// Entries come out in the map's key order. A list whose polygons cannot be obtained reports a
// largest area of 0.
std::vector<Entry> Describe(const Split& split) {
  std::vector<Entry> out;
  for (const auto& [key, list] : split) {
    double largest = 0;
    vnpolylist* polys = nullptr;
    // The polygon list is freed whether or not the call succeeded.
    if (hsaVNBrepList_getPolyList(list, &polys, 0) == HSA_SUCCESS)
      for (int i = 0; i < hsaVNPolyList_getCount(polys); ++i)
        largest = std::max(largest, hsaVNPoly_getArea(hsaVNPolyList_getPoly(polys, i)));
    hsaVNPolyList_free(&polys);
    out.push_back({key, hsaVNBrepList_getCount(list), hsaVNBrepList_getType(list), largest});
  }
  return out;
}

// Same element lookup as `VnHelperBreps`, but `SetUp` loads `kLayeredDesign`.
class VnHelperSplit : public VnHelperBreps {
 protected:
  void SetUp() override {
    hsa::Session::Get().Reset();
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(kLayeredDesign, "layers.plx", &error)) << error;
  }
  // The host's plain constructor gives element 1 two layer bodies and element 2 one bare body.
  vnbreplist* Body(uint64_t id) {
    vnbreplist* body = nullptr;
    EXPECT_EQ(hsaVNBrepList_constructFromElmdscr(&body, Element(id), hsaModelRef_getActive()), HSA_SUCCESS) << id;
    return body;
  }
};

// The input lists are compared before and after each split, so the split must leave its input
// unchanged.
TEST_F(VnHelperSplit, BodiesAreSortedByTheMaterialsOfTheirFaces) {
  // Each layer is 5000 long and 2800 high, so its long face is 14,000,000 in area.
  const double side = 5000.0 * 2800.0;  // a long face of either layer
  vnbreplist* layers = Body(1);
  ASSERT_EQ(hsaVNBrepList_getCount(layers), 2);
  vnbreplist* united = nullptr;  // one solid whose faces carry both materials
  vnbreplist* second = nullptr;
  // Both layers are duplicated so the boolean below consumes copies and `layers` stays intact for
  // its own case.
  ASSERT_EQ(hsaVNBrep_duplicate(&second, hsaVNBrepList_getBrep(layers, 1)), HSA_SUCCESS);
  vnbreplist* first = nullptr;
  ASSERT_EQ(hsaVNBrep_duplicate(&first, hsaVNBrepList_getBrep(layers, 0)), HSA_SUCCESS);
  // Operation 0 of the host's boolean is expected here to give a single solid, checked just below.
  ASSERT_EQ(hsaVNBrepList_boolean(&united, first, second, 0), HSA_SUCCESS);
  hsaVNBrepList_free(&first);
  hsaVNBrepList_free(&second);
  ASSERT_EQ(hsaVNBrepList_getCount(united), 1);
  const int unitedFaces = hsaVNBrepList_getFaceCount(united);
  vnbreplist* bare = Body(2);
  vnbreplist* wire = nullptr;
  const DPoint3d line[] = {{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}};
  // A three-point line string gives a wire, a body with no faces.
  ASSERT_EQ(hsaVNBrepList_constructFromLineStringList(&wire, line, 3), HSA_SUCCESS);

  struct Case {
    const char* name;
    vnbreplist* input;
    std::vector<std::wstring> keys;
    std::vector<int> types;  // per key
    bool whole;              // one B-rep per key (else sheets of faces, adding up to the faces)
  };
  // A key of L"" is a body without any material. Whole cases keep one B-rep per key. In the merged
  // case every face becomes its own sheet, so the sheet counts across keys add up to the faces of
  // `united`.
  const Case cases[] = {
      {"two uniform layers stay whole", layers, {L"Brick", L"Plaster"}, {1, 1}, true},
      {"one body of two materials: sheets per face", united, {L"Brick", L"Plaster"}, {2, 2}, false},
      {"a body without materials", bare, {L""}, {1}, true},
      {"a wire has no faces: kept whole", wire, {L""}, {3}, true},
  };
  for (const Case& c : cases) {
    // Counted before the split so the checks at the end can prove the input was left alone.
    const int before = hsaVNBrepList_getCount(c.input);
    const int facesBefore = hsaVNBrepList_getFaceCount(c.input);
    Split split;
    // The map starts empty, so every entry here comes from this one call.
    vnhelper_SplitByRenderingMateraial(c.input, split);
    const auto entries = Describe(split);
    ASSERT_EQ(entries.size(), c.keys.size()) << c.name;
    int sheets = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].key, c.keys[i]) << c.name;
      EXPECT_EQ(entries[i].type, c.types[i]) << c.name;
      if (c.whole) {
        EXPECT_EQ(entries[i].count, 1) << c.name;
      }
      sheets += entries[i].count;
      // Keyed entries are walls, so their largest face must be a long side, within one part in a
      // million of `side`.
      if (c.keys[i] != L"") {
        EXPECT_NEAR(entries[i].largestArea, side, 1e-6 * side) << c.name << " " << i;
      }
    }
    // Sheets cover the merged solid face by face: none is lost and none is duplicated.
    if (!c.whole) {
      EXPECT_EQ(sheets, unitedFaces) << c.name;
    }
    // One entry holding every B-rep whole, in order: the list has one rendering material.
    EXPECT_EQ(vnhelper_HasOneRenderingMaterial(c.input), entries.size() == 1 && c.whole && entries[0].count == before)
        << c.name;
    // The split reads its input; its B-rep and face counts must not change.
    EXPECT_EQ(hsaVNBrepList_getCount(c.input), before) << c.name << ": input unchanged";
    EXPECT_EQ(hsaVNBrepList_getFaceCount(c.input), facesBefore) << c.name;
    FreeSplit(split);
  }
  // A null input adds no entries, and a null list does not have one rendering material.
  Split none;
  vnhelper_SplitByRenderingMateraial(nullptr, none);
  EXPECT_TRUE(none.empty());
  EXPECT_FALSE(vnhelper_HasOneRenderingMaterial(nullptr));
  // Two bodies of one material: one entry holding both, in order.
  vnbreplist* twice = nullptr;
  vnbreplist* again = nullptr;
  // Two copies of the bare body are joined into one list of two B-reps that share the material key
  // L"".
  ASSERT_EQ(hsaVNBrepList_duplicate(&twice, bare), HSA_SUCCESS);
  ASSERT_EQ(hsaVNBrepList_duplicate(&again, bare), HSA_SUCCESS);
  ASSERT_EQ(hsaVNBrepList_append(twice, &again), HSA_SUCCESS);
  Split both;
  vnhelper_SplitByRenderingMateraial(twice, both);
  ASSERT_EQ(both.size(), 1u);
  // Both B-reps land under the one key, and the list counts as having one rendering material.
  EXPECT_EQ(hsaVNBrepList_getCount(both.begin()->second), 2);
  EXPECT_TRUE(vnhelper_HasOneRenderingMaterial(twice));
  FreeSplit(both);
  hsaVNBrepList_free(&twice);
  for (vnbreplist* l : {layers, united, bare, wire}) hsaVNBrepList_free(&l);
}

// The box's six faces get three different material states, and the map is filled by two successive
// calls.
TEST_F(VnHelperSplit, EntriesAreAppendedToAndOrderedOrdinally) {
  // A box with assigned materials: faces 1 and 2 "brick", face 3 "Zinc", the rest none.
  DRange3d range;
  range.low = {0, 0, 0};
  range.high = {100, 100, 100};
  vnbreplist* box = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructSlab(&box, &range), HSA_SUCCESS);
  vnbrep* b = hsaVNBrepList_getBrep(box, 0);
  ASSERT_EQ(hsaVNBrep_getFaceCount(b), 6);
  // Faces 1 and 2 are named brick and face 3 Zinc; the other three faces of the six have no name.
  ASSERT_EQ(hsaVNBrep_setRenderingMaterialName(b, 1, L"brick"), HSA_SUCCESS);
  ASSERT_EQ(hsaVNBrep_setRenderingMaterialName(b, 2, L"brick"), HSA_SUCCESS);
  ASSERT_EQ(hsaVNBrep_setRenderingMaterialName(b, 3, L"Zinc"), HSA_SUCCESS);

  Split split;
  vnhelper_SplitByRenderingMateraial(box, split);
  vnhelper_SplitByRenderingMateraial(box, split);  // a second call appends to the same entries
  const auto entries = Describe(split);
  // Per call: three unnamed faces go to L"", one face to Zinc and two to brick. Two calls double
  // this to 6, 2 and 4. The order follows the wide-character comparison of the map, where L""
  // comes first and 'Z' sorts before 'b'.
  ASSERT_EQ(entries.size(), 3u);
  const std::pair<std::wstring, int> expected[] = {{L"", 6}, {L"Zinc", 2}, {L"brick", 4}};  // upper case first
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(entries[i].key, expected[i].first);
    EXPECT_EQ(entries[i].count, expected[i].second) << i;
    EXPECT_EQ(entries[i].type, 2) << i;
  }
  FreeSplit(split);
  hsaVNBrepList_free(&box);
}

}  // namespace
