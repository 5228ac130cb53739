// Ranges of framework elements: the range of the bodies made of their records (worked out by
// hand from the parameters), through the core's range calls.
#include <gtest/gtest.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/platform.h>

#include <string>

#include "form_fixture.h"

namespace {

// One element to load and the range its computed bodies must have.
struct RangeCase {
  const char* name;
  const char* element;  // JSON without id and pos
  DRange3d expected;    // empty: the element has no range
  int type = 2;         // a framework cell
};

// Worked ranges: offsetType 2 centres the 200 wall on y = 0, while offsetType 3 puts each leaf's
// thickness on +y, giving 0 to 100 and 100 to 150. The door's localCoords are a 3 by 4 row-major
// transform with origin (1000, -100, 3000), spanning width 900, depth 200 and height 2100. The
// turned window maps local x to global y (0 to 1200) and its depth to -x from 500 (300 to 500).
// The slab and perforator go 200 down, while the roof thickness and space height go up.
const RangeCase kCases[] = {
    {"linear wall",
     R"("label": {"kind": "form", "family": "Wall", "part": "W"}, "form": {"recipes": [{"kind": "linear",
       "base": {"start": [0, 0, 0], "end": [4000, 0, 0]}, "thickness": 200, "height": 2800, "offsetType": 2}]})",
     {{0, -100, 0}, {4000, 100, 2800}}},
    {"slab swept down",
     R"("label": {"kind": "form", "family": "Slab", "part": "S"}, "form": {"recipes": [{"kind": "slab",
       "base": {"outline": [[0, 0, 3000], [1000, 0, 3000], [1000, 500, 3000], [0, 500, 3000]]}, "thickness": 200,
       "sweepDirection": [0, 0, -1]}]})",
     {{0, 0, 2800}, {1000, 500, 3000}}},
    {"compound form",
     R"("label": {"kind": "compoundForm", "family": "Wall", "part": "C"}, "compoundForm": {"leaves": [
       {"kind": "linear", "base": {"start": [0, 0, 3000], "end": [1000, 0, 3000]}, "thickness": 100, "height": 1000,
        "offsetType": 3},
       {"kind": "linear", "base": {"start": [0, 100, 3000], "end": [1000, 100, 3000]}, "thickness": 50, "height": 1000,
        "offsetType": 3}]})",
     {{0, 0, 3000}, {1000, 150, 4000}}},
    {"space",
     R"("label": {"kind": "space", "family": "Space", "part": "Room"}, "space": {"height": 2500,
       "footprint": [[0, 0, 3000], [2000, 0, 3000], [2000, 1000, 3000], [0, 1000, 3000]]})",
     {{0, 0, 3000}, {2000, 1000, 5500}}},
    {"door frame",
     R"("label": {"kind": "frame", "family": "Door", "part": "D"}, "frame": {"frameType": 52,
       "localCoords": [1, 0, 0, 1000, 0, 1, 0, -100, 0, 0, 1, 3000], "width": 900, "height": 2100, "depth": 200,
       "liningThickness": 50, "leafThickness": 40, "swing": "left"})",
     {{1000, -100, 3000}, {1900, 100, 5100}}},
    {"window frame turned",
     R"("label": {"kind": "frame", "family": "Window", "part": "W"}, "frame": {"frameType": 54,
       "localCoords": [0, -1, 0, 500, 1, 0, 0, 0, 0, 0, 1, 900], "width": 1200, "height": 1000, "depth": 200,
       "liningThickness": 60})",
     {{300, 0, 900}, {500, 1200, 1900}}},
    {"flat roof",
     R"("label": {"kind": "roof", "family": "Roof", "part": "R"}, "roof": {"outline": [[0, 0, 6000],
       [1000, 0, 6000], [1000, 1000, 6000], [0, 1000, 6000]], "thickness": 250})",
     {{0, 0, 6000}, {1000, 1000, 6250}}},
    {"adf cell cutting down",
     R"("label": {"kind": "adfCell", "family": "Opening", "part": "Shaft"}, "adfCell": {
       "outline": [[5000, 4000, 3000], [7000, 4000, 3000], [7000, 5000, 3000], [5000, 5000, 3000]],
       "perforators": [{"profile": [[5000, 4000, 3000], [7000, 4000, 3000], [7000, 5000, 3000], [5000, 5000, 3000]],
       "direction": [0, 0, -1], "depth": 200}]})",
     {{5000, 4000, 2800}, {7000, 5000, 3000}}},
    {"cell without record", R"("label": {"kind": "form", "family": "Wall", "part": "W"})", DRange3d{}},
    {"extruded solid",
     R"("profile": {"type": 6, "vertices": [[0, 0, 3000], [500, 0, 3000], [500, 500, 3000],
       [0, 500, 3000]]}, "extrude": [0, 0, 700])",
     {{0, 0, 3000}, {500, 500, 3700}},
     19},
    {"B-spline surface: the hull of its poles",
     R"("uOrder": 2, "vOrder": 2, "uPoles": 2, "vPoles": 2,
       "poles": [[0, 0, 2400], [1000, 0, 2900], [0, 1000, 2400], [1000, 1000, 2600]])",
     {{0, 0, 2400}, {1000, 1000, 2900}},
     24},
};

class FrameworkRanges : public geomtest::FormFixture {
 protected:
  FrameworkRanges() : FormFixture("hsageom-ranges.plx") {}
};

// Absolute 1e-6 on all six coordinates; every expected range here is in whole units.
void ExpectRange(const DRange3d& expected, const DRange3d& actual, const char* name) {
  constexpr double kTolerance = 1e-6;
  EXPECT_NEAR(actual.low.x, expected.low.x, kTolerance) << name;
  EXPECT_NEAR(actual.low.y, expected.low.y, kTolerance) << name;
  EXPECT_NEAR(actual.low.z, expected.low.z, kTolerance) << name;
  EXPECT_NEAR(actual.high.x, expected.high.x, kTolerance) << name;
  EXPECT_NEAR(actual.high.y, expected.high.y, kTolerance) << name;
  EXPECT_NEAR(actual.high.z, expected.high.z, kTolerance) << name;
}

TEST_F(FrameworkRanges, AreTheRangesOfTheirBodies) {
  std::string elements;
  for (size_t i = 0; i < std::size(kCases); ++i) {
    if (i) elements += ",";
    // Each case becomes an element with id 100 + i, position i + 1 and its own type, all on level
    // 1, joined into one list.
    elements += R"({"id": )" + std::to_string(100 + i) + R"(, "pos": )" + std::to_string(i + 1) + R"(, "type": )" +
                std::to_string(kCases[i].type) + R"(, "level": 1, )" + kCases[i].element + "}";
  }
  geomtest::LoadElements(elements, "hsageom-ranges.plx");
  // Starts empty and is extended only by cases that have a range, so the cell without a record
  // adds nothing to the model range.
  DRange3d all;
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const RangeCase& c = kCases[i];
    KCElementDescr* d = Element(static_cast<uint32_t>(i + 1));
    ASSERT_NE(d, nullptr) << c.name;
    DRange3d range;
    const StatusInt status = hsaElmdscr_computeRange(&range.low, &range.high, d);
    int64_t index[6] = {};
    // The index range holds six integers; only the z pair (indices 2 and 5) is checked here.
    const StatusInt indexStatus = Corvane::PlxPlatform::ElementHandle(d).GetIndexRange(index);
    // An element without a range must make both the range call and the index-range call fail.
    if (c.expected.IsEmpty()) {
      EXPECT_NE(status, HSA_SUCCESS) << c.name;
      EXPECT_NE(indexStatus, HSA_SUCCESS) << c.name;
      continue;
    }
    ASSERT_EQ(status, HSA_SUCCESS) << c.name;
    ExpectRange(c.expected, range, c.name);
    ASSERT_EQ(indexStatus, HSA_SUCCESS) << c.name;
    // The cast truncates, which matches because every expected z is a whole number. For example,
    // the slab expects 2800 and 3000.
    EXPECT_EQ(index[2], static_cast<int64_t>(c.expected.low.z)) << c.name;
    EXPECT_EQ(index[5], static_cast<int64_t>(c.expected.high.z)) << c.name;
    all.Extend(c.expected);
  }
  DRange3d model;
  // The model range must equal the union of all element ranges that exist.
  ASSERT_EQ(hsaModelRef_getRange(hsaModelRef_getActive(), &model, -1, nullptr, false), HSA_SUCCESS);
  ExpectRange(all, model, "model");
}

// Stairs, curtain walls and cones: their bodies' extent along the axes their data fix.
TEST_F(FrameworkRanges, StairsCurtainWallsAndConesSpanTheirData) {
  geomtest::LoadElements(
      R"({"id": 100, "pos": 1, "type": 2, "level": 1, "label": {"kind": "stair", "family": "Stair", "part": "S"},
      "stair": {"flights": [{"p1": [0, 0, 3000], "p2": [2250, 0, 3000], "width": 1000, "risers": 10, "treads": 9,
      "riserHeight": 280, "treadDepth": 250}]}},
      {"id": 101, "pos": 2, "type": 2, "level": 1, "label": {"kind": "form", "family": "Curtain Wall", "part": "CW"},
      "curtainWall": {"origin": [0, 0, 3000], "uAxis": [1, 0, 0], "vAxis": [0, 0, 1], "uCells": [1000, 1000],
      "vCells": [1500], "defaultPanel": {"offset": [0, 0], "thickness": [12, 12], "type": 1}}},
      {"id": 102, "pos": 3, "type": 2, "level": 1, "components": [{"type": 23, "base": [1000, 1000, 2500],
      "top": [3000, 1000, 2500], "baseRadius": 25, "topRadius": 25}]})",
      "hsageom-ranges.plx");
  DRange3d stair, wall;
  ASSERT_EQ(hsaElmdscr_computeRange(&stair.low, &stair.high, Element(1)), HSA_SUCCESS);
  // The flight runs from p1 to p2 along x, 2250 = 9 treads of 250, and spans its 1000 width across
  // y.
  EXPECT_NEAR(stair.low.x, 0, 1e-6);
  EXPECT_NEAR(stair.high.x, 2250, 1e-6);
  EXPECT_NEAR(stair.high.y - stair.low.y, 1000, 1e-6);
  EXPECT_NEAR(stair.low.z, 3000, 1e-6);
  EXPECT_NEAR(stair.high.z, 3000 + 9 * 280, 1e-6);  // the top tread: the last riser meets the floor above
  ASSERT_EQ(hsaElmdscr_computeRange(&wall.low, &wall.high, Element(2)), HSA_SUCCESS);
  // The curtain wall's u cells add up to 2000 along x, and its single v cell of 1500 rises along z
  // from 3000 to 4500.
  EXPECT_NEAR(wall.low.x, 0, 1e-6);
  EXPECT_NEAR(wall.high.x, 2000, 1e-6);
  EXPECT_NEAR(wall.low.z, 3000, 1e-6);
  EXPECT_NEAR(wall.high.z, 4500, 1e-6);
  // A cell of a cone: the cone's facets, within the radius of its axis.
  DRange3d pipe;
  ASSERT_EQ(hsaElmdscr_computeRange(&pipe.low, &pipe.high, Element(3)), HSA_SUCCESS);
  EXPECT_NEAR(pipe.low.x, 1000, 1e-6);
  EXPECT_NEAR(pipe.high.x, 3000, 1e-6);
  // The cone of radius 25 about an axis at z 2500 spans 2475 to 2525. The 1.0 tolerance allows for
  // its faceted bodies.
  EXPECT_NEAR(pipe.low.z, 2475, 1.0);
  EXPECT_NEAR(pipe.high.z, 2525, 1.0);
}

}  // namespace
