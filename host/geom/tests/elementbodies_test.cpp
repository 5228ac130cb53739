// Bodies of plain host elements, against values worked out by hand.
#include <gtest/gtest.h>

#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/types.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/features.h>
#include <hsa/geom/brep.h>
#include <hsa/testhost.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "form_fixture.h"

namespace {

// Element positions follow the order below.
const char* kElements = R"(
  {"id": 1, "pos": 1, "type": 4, "level": 3, "colour": 5, "vertices": [[0, 0, 0], [3000, 0, 0], [3000, 4000, 0]]},
  {"id": 2, "pos": 2, "type": 16, "centre": [0, 0, 0], "axis1": 1000, "axis2": 1000, "start": 0, "sweep": 1.5707963267948966},
  {"id": 3, "pos": 3, "type": 6, "vertices": [[0, 0, 500], [4000, 0, 500], [4000, 3000, 500], [0, 3000, 500]],
   "holes": [[[1000, 1000, 500], [2000, 1000, 500], [2000, 2000, 500], [1000, 2000, 500]]]},
  {"id": 4, "pos": 4, "type": 14, "components": [{"type": 4, "vertices": [[0, 0, 0], [2, 0, 0], [2, 2, 0]]},
                                                 {"type": 3, "vertices": [[2, 2, 0], [0, 0, 0]]}]},
  {"id": 5, "pos": 5, "type": 12, "components": [{"type": 3, "vertices": [[0, 0, 0], [10, 0, 0]]},
                                                 {"type": 3, "vertices": [[10, 0, 0], [10, 5, 0]]}]},
  {"id": 6, "pos": 6, "type": 27, "order": 3, "poles": [[0, 0, 0], [1000, 2000, 0], [2000, 0, 0]]},
  {"id": 7, "pos": 7, "type": 19, "profile": {"type": 6, "vertices": [[0, 0, 0], [1000, 0, 0], [1000, 2000, 0], [0, 2000, 0]]},
   "extrude": [0, 0, 3000]},
  {"id": 8, "pos": 8, "type": 18, "profile": {"type": 4, "vertices": [[0, 0, 0], [300, 0, 0], [300, 400, 0]]},
   "extrude": [0, 0, 100]},
  {"id": 9, "pos": 9, "type": 23, "base": [0, 0, 0], "top": [0, 0, 1000], "baseRadius": 500, "topRadius": 500},
  {"id": 10, "pos": 10, "type": 105, "vertices": [[0, 0, 0], [1000, 0, 0], [0, 1000, 0], [0, 0, 1000]],
   "faces": [[0, 2, 1], [0, 1, 3], [0, 3, 2], [1, 2, 3]]},
  {"id": 11, "pos": 11, "type": 2, "name": "CELL", "origin": [0, 0, 0], "components": [{"type": 3, "vertices": [[0, 0, 0], [1, 0, 0]]}]},
  {"id": 12, "pos": 12, "type": 19, "profile": {"type": 6, "vertices": [[0, 0, 0], [1, 0, 0], [1, 1, 0]]},
   "revolve": {"point": [0, 0, 0], "axis": [0, 1, 0], "angle": 1}},
  {"id": 13, "pos": 13, "type": 105, "vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "faces": [[0, 1, 7]]},
  {"id": 14, "pos": 14, "type": 6, "vertices": [[0, 0, 0], [1, 0, 0], [2, 0, 0]]},
  {"id": 15, "pos": 15, "type": 17, "text": "T", "origin": [0, 0, 0]},
  {"id": 16, "pos": 16, "type": 3, "class": 1, "vertices": [[0, 0, 0], [0, 7, 0]]},
  {"id": 17, "pos": 17, "type": 2, "name": "MIX", "origin": [0, 0, 0], "components": [
     {"type": 3, "vertices": [[0, 0, 0], [4, 0, 0]]},
     {"type": 3, "class": 1, "vertices": [[0, 0, 0], [0, 9, 0]]},
     {"type": 2, "name": "INNER", "origin": [0, 0, 0], "components": [
        {"type": 6, "vertices": [[0, 0, 0], [10, 0, 0], [10, 10, 0], [0, 10, 0]]}]}]},
  {"id": 18, "pos": 18, "type": 106, "components": [{"type": 4, "vertices": [[0, 0, 0], [3, 0, 0], [3, 4, 0]]}]},
  {"id": 19, "pos": 19, "type": 35, "name": "DOT", "origin": [100, 0, 0], "matrix": [1, 0, 0, 0, 1, 0, 0, 0, 1], "scale": 2},
  {"id": 20, "pos": 20, "type": 15, "centre": [0, 0, 0], "axis1": 1000, "axis2": 1000},
  {"id": 21, "pos": 21, "type": 4, "vertices": [[0, 0, 0], [10, 0, 0], [10, 10, 0], [0, 10, 5]]},
  {"id": 22, "pos": 22, "type": 12, "components": [{"type": 3, "vertices": [[0, 0, 0], [1000, 0, 0]]},
     {"type": 16, "centre": [1000, 1000, 0], "axis1": 1000, "axis2": 1000, "start": -1.5707963267948966,
      "sweep": 1.5707963267948966}]},
  {"id": 23, "pos": 23, "type": 14, "components": [
     {"type": 16, "centre": [0, 0, 0], "axis1": 1000, "axis2": 1000, "start": 0, "sweep": 3.141592653589793},
     {"type": 3, "vertices": [[-1000, 0, 0], [1000, 0, 0]]}]},
  {"id": 24, "pos": 24, "type": 19, "profile": {"type": 15, "centre": [0, 0, 0], "axis1": 300, "axis2": 300},
   "extrude": [0, 0, 2000]},
  {"id": 25, "pos": 25, "type": 18, "profile": {"type": 16, "centre": [0, 0, 0], "axis1": 1000, "axis2": 1000,
   "start": 0, "sweep": 1.5707963267948966}, "extrude": [0, 0, 100]},
  {"id": 26, "pos": 26, "type": 16, "centre": [0, 0, 0], "axis1": 2000, "axis2": 1000, "start": 0,
   "sweep": 1.5707963267948966}
)";

// Chords of an arc within `h` of it: the stroke rule of arcs.
int Chords(double r, double sweep, double h) {
  // Counts the chords so that none strays more than h from the arc. A chord spanning angle t sags
  // r(1 - cos(t/2)) below the arc, so the widest allowed chord spans 2 acos(1 - h/r), and the
  // sweep is divided by that and rounded up. h must lie in (0, 2r] for acos. For the cylinder
  // below: r = 500 and h = 1.732e-3 give about 5.264e-3 radians per chord, so 2 pi needs 1194
  // chords.
  return static_cast<int>(std::ceil(std::fabs(sweep) / (2 * std::acos(1 - h / r))));
}

// Each test starts from the elements of kElements loaded into the active model, read back by their
// "pos".
class ElementBodies : public ::testing::Test {
 protected:
  void SetUp() override {
    // The trailing fragment adds a shared cell definition named DOT, a single line of length 1,
    // which element 19 places at scale 2.
    geomtest::LoadElements(kElements, "hsageom-elements.plx",
                           R"("sharedCellDefinitions": [{"name": "DOT", "label": "", "components": [{"type": 3,
                               "vertices": [[0, 0, 0], [1, 0, 0]]}]}], )");
  }
  // Clears the loaded design so that no test sees another's model. The ArcSweeps tests are not
  // fixtures and reset the session themselves.
  void TearDown() override { hsa::Session::Get().Reset(); }
};

// Bodies with arcs measure as their exact shapes; their polygons follow the point tolerance.
TEST_F(ElementBodies, CurvesShapesSolidsConesAndMeshes) {
  // The cylinder's polygons: chords within 1e-6 of its range's diagonal, plus the two ends.
  const int cylinderFaces = Chords(500, 2 * M_PI, 1e-6 * std::sqrt(3.0) * 1000) + 2;
  // The type values follow the field comment: 1 is a solid, 2 a sheet and 3 a wire. Worked values
  // include element 1 (3000 + 4000 = 7000), element 3 (4000 x 3000 minus a 1000 x 1000 hole =
  // 11e6) and element 8, whose open line string of 300 + 400 extruded 100 is a two-face sheet of
  // 70000.
  const struct {
    uint32_t pos;
    int type, faces;  // -1: not checked
    double first;     // wires: length; sheets: area; solids: volume
  } cases[] = {
      {1, 3, 0, 7000},
      {2, 3, 0, 500 * M_PI},  // a quarter circle of 1000
      {3, 2, 1, 11e6},
      {4, 2, 1, 2},
      {5, 3, 0, 15},
      {7, 1, 6, 6e9},
      {8, 2, 2, 70000},
      {9, 1, cylinderFaces, M_PI * 500 * 500 * 1000},
      {10, 1, 4, 1e9 / 6},
      {22, 3, 0, 1000 + 500 * M_PI},          // a line and a quarter circle chained
      {23, 2, 1, M_PI / 2 * 1e6},             // a half disc bounded by an arc and a line
      {24, 1, -1, M_PI * 300 * 300 * 2000},   // a circle extruded
      {25, 2, -1, 500 * M_PI * 100},          // a quarter circle extruded
      {26, 3, 0, 2000 * 1.2110560275684594},  // a quarter ellipse, 2000 by 1000: 2000 E(3/4)
  };
  // Every case reads the element, builds its list, checks type and faces, measures it and frees
  // it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pos);
    KCElementDescr* d = nullptr;
    ASSERT_EQ(hsaElmdscr_read(&d, c.pos, hsaModelRef_getActive()), HSA_SUCCESS);
    vnbreplist* l = nullptr;
    ASSERT_EQ(hsaVNBrepList_constructFromElmdscr(&l, d), 0);
    // The list is used after the descriptor is freed, so the built bodies must not depend on the
    // descriptor.
    hsaElmdscr_freeAll(&d);
    EXPECT_EQ(hsaVNBrepList_getType(l), c.type);
    // Curved extrusions are skipped here because their face count depends on how the arcs are
    // stroked.
    if (c.faces >= 0) {
      EXPECT_EQ(hsaVNBrepList_getFaceCount(l), c.faces);
    }
    double first = 0, second = 0;
    DPoint3d centroid;
    ASSERT_EQ(hsaVNBrepList_getMassProperties(l, &first, &second, &centroid), 0);
    // The relative tolerance of 1e-9 is far tighter than the stroked faces allow. A 1194-chord
    // circle loses about 5e-6 of its area, so the measure must come from the exact shape.
    EXPECT_NEAR(first, c.first, 1e-9 * std::fabs(c.first));
    hsaVNBrepList_free(&l);
  }
}

// Reads back the exact arc of element 2 and the colour and level that element 1 carries. The
// B-spline of element 6 can only be checked through its stroked range.
TEST_F(ElementBodies, ArcsStayExactAndSymbologyComesFromTheElement) {
  KCElementDescr* d = nullptr;
  ASSERT_EQ(hsaElmdscr_read(&d, 2, hsaModelRef_getActive()), HSA_SUCCESS);
  vnbreplist* l = nullptr;
  ASSERT_EQ(hsaVNBrepList_constructFromElmdscr(&l, d), 0);
  hsaElmdscr_freeAll(&d);
  // Start is seeded with 1 and end with 0, so a call that leaves them unwritten cannot pass the
  // checks.
  double r1 = 0, start = 1, end = 0;
  ASSERT_EQ(hsaVNBrep_getArcParameters(hsaVNBrepList_getBrep(l, 0), nullptr, &r1, nullptr, &start, &end), 0);
  EXPECT_EQ(r1, 1000);
  EXPECT_EQ(start, 0);
  // The end angle is the start plus the sweep of element 2: 0 + pi/2.
  EXPECT_DOUBLE_EQ(end, M_PI / 2);
  hsaVNBrepList_free(&l);

  ASSERT_EQ(hsaElmdscr_read(&d, 1, hsaModelRef_getActive()), HSA_SUCCESS);
  ASSERT_EQ(hsaVNBrepList_constructFromElmdscr(&l, d), 0);
  hsaElmdscr_freeAll(&d);
  int colour = 0;
  uint32_t level = 0;
  // The null arguments skip the outputs not checked here.
  ASSERT_EQ(hsaVNBrep_getSymbology(hsaVNBrepList_getBrep(l, 0), &colour, nullptr, nullptr, &level), 0);
  EXPECT_EQ(colour, 5);
  EXPECT_EQ(level, 3u);
  hsaVNBrepList_free(&l);

  // A B-spline curve is stroked on the curve: its ends are the clamped end poles, its top the apex.
  ASSERT_EQ(hsaElmdscr_read(&d, 6, hsaModelRef_getActive()), HSA_SUCCESS);
  ASSERT_EQ(hsaVNBrepList_constructFromElmdscr(&l, d), 0);
  hsaElmdscr_freeAll(&d);
  DRange3d r;
  // The quadratic curve with poles at y = 0, 2000 and 0 peaks at 0.25*0 + 0.5*2000 + 0.25*0 = 1000
  // at its middle. The slack of 1 allows stroked points to miss that apex.
  ASSERT_EQ(hsaVNBrepList_getRange(l, &r), 0);
  EXPECT_DOUBLE_EQ(r.low.x, 0);
  EXPECT_DOUBLE_EQ(r.high.x, 2000);
  EXPECT_NEAR(r.high.y, 1000, 1);
  hsaVNBrepList_free(&l);
}

TEST_F(ElementBodies, KindsWithoutABodyAndBadPayloadsFail) {
  // A plain cell, a mesh index out of range, a shape without area, a text (element 12, a revolved
  // solid, is exact: see exact_test.cpp).
  for (uint32_t pos : {11u, 13u, 14u, 15u}) {
    SCOPED_TRACE(pos);
    KCElementDescr* d = nullptr;
    ASSERT_EQ(hsaElmdscr_read(&d, pos, hsaModelRef_getActive()), HSA_SUCCESS);
    vnbreplist* l = nullptr;
    // A refused element yields HSA_ERROR and must leave the output list null.
    EXPECT_EQ(hsaVNBrepList_constructFromElmdscr(&l, d), HSA_ERROR);
    EXPECT_EQ(l, nullptr);
    hsaElmdscr_freeAll(&d);
  }
}

// Wires: length; sheets: area. Summed over the list.
double Sum(const vnbreplist* l) {
  // A brep whose measure fails adds nothing, so a shortfall shows up only in the compared total.
  double total = 0;
  for (int i = 0; i < hsaVNBrepList_getCount(l); ++i) {
    double first = 0;
    // const_cast is needed because getBrep takes a mutable list.
    if (hsaVNBrep_getMassProperties(hsaVNBrepList_getBrep(const_cast<vnbreplist*>(l), i), &first, nullptr, nullptr) ==
        0)
      total += first;
  }
  return total;
}

// The dropped call is also tried on a line string, a plain cell and a text, besides the class 1
// line, the mixed cell and the type 106 element. For element 17, the chain call keeps the line (4)
// and the nested shape (100), giving 104. Keeping the class 1 line adds 9, giving 113.
TEST_F(ElementBodies, ChainsDroppedElementsAndConstructionClass) {
  // kPlainKeep and kChainKeep pass 1 as the last argument and kPlainDrop passes 0. Element 16, a
  // class 1 line, is built only with 1.
  enum Call { kPlain, kPlainKeep, kPlainDrop, kChain, kChainKeep, kDropped };
  const struct {
    uint32_t pos;
    Call call;
    // A zero count doubles as the expectation that construction fails.
    int breps;     // 0: HSA_ERROR
    double total;  // lengths plus areas
  } cases[] = {
      {16, kPlain, 0, 0},     {16, kPlainKeep, 1, 7},   {16, kPlainDrop, 0, 0}, {17, kPlain, 0, 0},
      {17, kChain, 2, 104},   {17, kChainKeep, 3, 113}, {18, kDropped, 1, 7},   {19, kDropped, 1, 2},
      {1, kDropped, 1, 7000}, {11, kDropped, 1, 1},     {15, kDropped, 0, 0},   {15, kChain, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "element " << c.pos << " call " << c.call);
    KCElementDescr* d = nullptr;
    ASSERT_EQ(hsaElmdscr_read(&d, c.pos, hsaModelRef_getActive()), HSA_SUCCESS);
    vnbreplist* l = nullptr;
    // Seeded with HSA_ERROR so that a case missed by the switch counts as a failure.
    StatusInt s = HSA_ERROR;
    switch (c.call) {
      case kPlain:
        s = hsaVNBrepList_constructFromElmdscr(&l, d);
        break;
      case kPlainKeep:
        s = hsaVNBrepList_constructFromElmdscr2(&l, d, nullptr, 1);
        break;
      case kPlainDrop:
        s = hsaVNBrepList_constructFromElmdscr2(&l, d, nullptr, 0);
        break;
      case kChain:
        s = hsaVNBrepList_constructFromElmdscrChain(&l, d);
        break;
      case kChainKeep:
        s = hsaVNBrepList_constructFromElmdscrChain2(&l, d, nullptr, 1);
        break;
      case kDropped:
        s = hsaVNBrepList_constructFromElmdscrDropped(&l, d);
        break;
    }
    hsaElmdscr_freeAll(&d);
    if (c.breps == 0) {
      EXPECT_EQ(s, HSA_ERROR);
      EXPECT_EQ(l, nullptr);
      continue;
    }
    ASSERT_EQ(s, 0);
    EXPECT_EQ(hsaVNBrepList_getCount(l), c.breps);
    // Lengths and areas here are small integers, so an absolute 1e-9 is enough.
    EXPECT_NEAR(Sum(l), c.total, 1e-9);
    hsaVNBrepList_free(&l);
  }
}

}  // namespace

namespace {

// Checks the plane and the polygon of each element, and for an outline its area within a bound.
TEST_F(ElementBodies, PlanesAndPolygonsOfElements) {
  // Chords cut inside the circle, so the area they lose is at most the perimeter times the chord
  // distance; that product sets each bound below.
  const double circle = M_PI * 1e6, perimeter = 2 * M_PI * 1000;
  const struct {
    uint32_t pos;
    double tolerance;
    bool planar, polygon;
    double area, within;
  } cases[] = {
      {1, 0.1, true, false, 0, 0},                     // open line string
      {3, 0.1, true, true, 11e6, 1e-6},                // shape with a hole
      {4, 0.1, true, true, 2, 1e-12},                  // complex shape
      {16, 0.1, false, false, 0, 0},                   // a line spans no plane
      {15, 0.1, false, false, 0, 0},                   // a text
      {20, 0.1, true, true, circle, perimeter * 0.1},  // stroked within the tolerance
      {20, 0, true, true, circle, perimeter * 2e-3},   // within its own tolerance
      {21, 0.1, false, false, 0, 0},                   // off one plane, open
      {2, 0.1, true, false, 0, 0},                     // an open arc
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "element " << c.pos << " tolerance " << c.tolerance);
    KCElementDescr* d = nullptr;
    ASSERT_EQ(hsaElmdscr_read(&d, c.pos, hsaModelRef_getActive()), HSA_SUCCESS);
    vnplane plane;
    // A zero return means the element lies in one plane.
    EXPECT_EQ(hsaVNElmdscr_getPlane(d, &plane) == 0, c.planar);
    vnpolylist* l = nullptr;
    // A zero return means a closed polygon was built. Open or non-planar elements and texts are
    // refused.
    EXPECT_EQ(hsaVNPolyList_constructFromDescr(&l, d, c.tolerance) == 0, c.polygon);
    // On failure l stays null, so only the first polygon of a built list is measured.
    if (l) {
      EXPECT_NEAR(hsaVNPoly_getArea(hsaVNPolyList_getPoly(l, 0)), c.area, c.within);
      // Stroked chords lie inside the circle, so the polygon must never exceed the exact area by
      // more than the slack.
      EXPECT_LE(hsaVNPoly_getArea(hsaVNPolyList_getPoly(l, 0)), c.area + c.within);
    }
    // Called whether or not a list was built, so the free must accept a null list.
    hsaVNPolyList_free(&l);
    hsaElmdscr_freeAll(&d);
  }
}

}  // namespace

namespace {

// Wraps one element's JSON in a design with a single 3D model and level 1, with the element on the
// fourth line of the text.
std::string OneElementDesign(const std::string& element) {
  return R"({"format": "hsa-design/1", "nextElementId": 2000, "models": [{"id": 0, "name": "M", "type": 0,
  "is3d": true, "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000.0}, "levels": [{"id": 1, "name": "L"}],
  "elements": [
)" + element +
         "]}]}";
}

// "line:column" of the value `token` of the last "sweep" key in `text`, counted from 1.
std::string Place(const std::string& text, const std::string& token) {
  // The search starts at the last "sweep" key, so the token is found in that key's value even when
  // it also appears earlier in the text.
  const size_t at = text.find(token, text.rfind("\"sweep\": "));
  const size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
  const size_t lineStart = text.rfind('\n', at);
  // The column counts from just after the preceding newline, or from the start of the text when
  // there is none.
  return std::to_string(line) + ":" + std::to_string(at - (lineStart == std::string::npos ? 0 : lineStart + 1) + 1);
}

// An arc sweeping no angle or more than a full turn would be stroked into more chords than any
// body holds: the design is refused at the arc's own place.
TEST(ArcSweeps, BeyondAFullTurnAreRefusedWhereTheDesignHoldsThem) {
  // Each case appends its sweep value and a closing brace to this shared prefix.
  const std::string arc = R"("centre": [0, 0, 0], "axis1": 1000, "axis2": 1000, "start": 0, "sweep": )";
  // The wall's recipe base is an arc of radius 3000 whose sweep is appended. wallEnd closes the
  // base, the recipe and the element.
  const std::string wall = R"({"id": 1, "type": 2, "level": 1, "label": {"kind": "form", "family": "Wall", "part": "W"},
    "form": {"recipes": [{"kind": "arc", "base": {"centre": [0, 0, 0], "radius": 3000, "start": 0, "sweep": )";
  const std::string wallEnd = R"(}, "thickness": 200, "height": 2800}]}})";
  const struct {
    const char* name;
    std::string element, token, path;
  } cases[] = {
      {"arc element of 1e7 radians", R"({"id": 1, "type": 16, )" + arc + "1e7}", "1e7", "models[0].elements[0].sweep"},
      {"ellipse element of -7 radians", R"({"id": 1, "type": 15, )" + arc + "-7}", "-7", "models[0].elements[0].sweep"},
      {"arc element of no sweep", R"({"id": 1, "type": 16, )" + arc + "0}", "0}", "models[0].elements[0].sweep"},
      {"extruded profile arc of 1e12 radians",
       R"({"id": 1, "type": 19, "extrude": [0, 0, 100], "profile": {"type": 16, )" + arc + "1e12}}", "1e12",
       "models[0].elements[0].profile.sweep"},
      {"arc wall of 1e7 radians", wall + "1e7" + wallEnd, "1e7", "models[0].elements[0].form.recipes[0].base.sweep"},
      {"arc wall of -1e12 radians", wall + "-1e12" + wallEnd, "-1e12",
       "models[0].elements[0].form.recipes[0].base.sweep"},
      {"arc wall just past a full turn", wall + "6.2831853072" + wallEnd, "6.2831853072",
       "models[0].elements[0].form.recipes[0].base.sweep"},
  };
  // The session is reset before each load so that every case loads into an empty session.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hsa::Session::Get().Reset();
    const std::string text = OneElementDesign(c.element);
    // The file is not written here; its path only names the text in the error message.
    const std::string file = (std::filesystem::temp_directory_path() / "hsageom-sweeps.plx").string();
    std::string error;
    EXPECT_FALSE(hsa::Session::Get().LoadDesignText(text, file, &error));
    // The error gives file, line and column, then the JSON path of the sweep and the rule. The
    // value 6.2831853072 fails because it lies just past 2 pi.
    EXPECT_EQ(error, file + ":" + Place(text, c.token) + ": " + c.path +
                         ": must be more than 0 and at most a full turn (2 pi) either way");
  }
  // A full turn either way loads.
  hsa::Session::Get().Reset();
  std::string error;
  // Exactly minus 2 pi is accepted, so the limit is inclusive in both directions.
  EXPECT_TRUE(hsa::Session::Get().LoadDesignText(OneElementDesign(wall + "-6.283185307179586" + wallEnd),
                                                 "hsageom-sweeps.plx", &error))
      << error;
  hsa::Session::Get().Reset();
}

// A tool element is read when the feature is used: one holding an arc beyond a full turn gives
// no tool (32768), and the wall keeps its body without it.
TEST(ArcSweeps, ToolElementsBeyondAFullTurnHaveNoBody) {
  // Unlike the extruded profile refused at load above, an arc nested in a feature tool loads. Its
  // sweep is only refused when the tool's geometry is asked for.
  hsa::Session::Get().Reset();
  std::string error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(OneElementDesign(R"({"id": 1, "pos": 1, "type": 2, "level": 1,
    "label": {"kind": "form", "family": "Wall", "part": "W"}, "form": {"recipes": [{"kind": "linear",
    "base": {"start": [0, 0, 0], "end": [5000, 0, 0]}, "thickness": 200, "height": 3000, "offsetType": 2,
    "features": [{"typeId": -100009, "mode": 2, "tool": {"element": {"type": 19, "extrude": [0, 0, 1000],
      "profile": {"type": 16, "centre": [2500, 0, 500], "axis1": 300, "axis2": 300, "start": 0, "sweep": 1e12}}}}]}]}})"),
                                                 "hsageom-sweeps.plx", &error))
      << error;
  KCElementDescr* d = nullptr;
  ASSERT_EQ(hsaElmdscr_read(&d, 1, hsaModelRef_getActive()), HSA_SUCCESS);
  vnformrecipelist* recipes = nullptr;
  // Recipes are reached from the element, then features from the first recipe.
  ASSERT_EQ(hsaVNFormRecipeList_constructFromElmdscr(&recipes, d), 0);
  vnformrecipe* r = hsaVNFormRecipeList_getFormRecipe(recipes, 0);
  vnfeaturelist* features = nullptr;
  ASSERT_EQ(hsaVNFormRecipe_getFeatureList(r, &features), 0);
  vnbreplist* tool = nullptr;
  // The tool with the 1e12 sweep yields HSA_ERROR and no list.
  EXPECT_EQ(hsaVNFeature_getToolGeom(hsaVNFeatureList_getFeature(features, 0), &tool), HSA_ERROR);
  EXPECT_EQ(tool, nullptr);
  vnbreplist* body = nullptr;
  // The wall body is still built despite the failing tool.
  ASSERT_EQ(hsaVNFormRecipe_getBrepList(r, &body, 1, 1, 1), 0);
  double volume = 0;
  ASSERT_EQ(hsaVNBrepList_getMassProperties(body, &volume, nullptr, nullptr), 0);
  // The volume is the full 5000 x 200 x 3000 = 3e9, so the failed tool cuts nothing away.
  EXPECT_NEAR(volume, 5000.0 * 200 * 3000, 1e-3);
  // Lists are freed before the descriptor they came from.
  hsaVNBrepList_free(&body);
  hsaVNFeatureList_free(&features);
  hsaVNFormRecipeList_free(&recipes);
  hsaElmdscr_freeAll(&d);
  // Leaves an empty session for the tests that follow.
  hsa::Session::Get().Reset();
}

}  // namespace
