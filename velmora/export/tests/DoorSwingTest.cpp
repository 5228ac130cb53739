// The door operation read from the arcs of a door's plan symbol, and which
// origin shift it takes.
#include <velmora/export/ExportAsIfcFillElement.h>

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A quarter turn in radians, the sweep of each single-leaf arc below; its negative is the sweep of
// a leaf that opens to -y.
constexpr double kQuarter = M_PI / 2;

// An arc of radius 900 about a centre, its ends given with their y relative
// to the centre's.
DoorSwingArc Arc(DPoint3d centre, DPoint3d start, DPoint3d end, double sweep) {
  DoorSwingArc arc;
  arc.centre = centre;
  arc.start = start;
  arc.end = end;
  // Equal radii make the arc circular, and 900 matches the leaf width between hinges at x = 0 and
  // x = 900.
  arc.primaryRadius = arc.secondaryRadius = 900;
  arc.sweep = sweep;
  return arc;
}

TEST(DoorSwing, OperationAndShiftFromTheArcs) {
  using O = ifc4::IfcDoorStyleOperationEnum;
  struct Case {
    const char* what;
    std::vector<DoorSwingArc> arcs;
    // Count of closed circles or ellipses in the symbol, given separately from the arcs; one with
    // no arcs gives REVOLVING.
    int ellipses;
    O operation;
    // Expected origin shift; in these cases it is true only where every arc opens to -y.
    bool rotated;
  };
  // Leaves hinged at x = 900 (right) or x = 0 (left), opening to +y or -y.
  const DoorSwingArc rightUp = Arc({900, 0, 0}, {0, 0, 0}, {900, 900, 0}, kQuarter);
  const DoorSwingArc leftUp = Arc({0, 0, 0}, {900, 0, 0}, {0, 900, 0}, kQuarter);
  // Mirroring rightUp to -y swaps the hand: rightUp gives SINGLE_SWING_RIGHT, rightDown gives
  // SINGLE_SWING_LEFT with rotated set.
  const DoorSwingArc rightDown = Arc({900, 0, 0}, {0, 0, 0}, {900, -900, 0}, -kQuarter);
  const DoorSwingArc leftDown = Arc({0, 0, 0}, {900, 0, 0}, {0, -900, 0}, -kQuarter);
  // A sweep of pi marks a leaf swinging both ways; the case texts tie its side to where its centre
  // lies.
  const DoorSwingArc halfTurn = Arc({0, 0, 0}, {900, 0, 0}, {-900, 0, 0}, M_PI);
  const DoorSwingArc halfTurnRight = Arc({900, 0, 0}, {1800, 0, 0}, {0, 0, 0}, M_PI);
  // Besides one and two arcs, the cases pin empty input (USERDEFINED), three arcs (USERDEFINED)
  // and four arcs (DOUBLE_DOOR_DOUBLE_SWING).
  const Case cases[] = {
      {"nothing", {}, 0, O::IfcDoorStyleOperationEnum_USERDEFINED, false},
      {"a circle", {}, 1, O::IfcDoorStyleOperationEnum_REVOLVING, false},
      {"far end right of near, to +y", {rightUp}, 0, O::IfcDoorStyleOperationEnum_SINGLE_SWING_RIGHT, false},
      {"far end left of near, to +y", {leftUp}, 0, O::IfcDoorStyleOperationEnum_SINGLE_SWING_LEFT, false},
      {"mirrored to -y, far end right", {rightDown}, 0, O::IfcDoorStyleOperationEnum_SINGLE_SWING_LEFT, true},
      {"mirrored to -y, far end left", {leftDown}, 0, O::IfcDoorStyleOperationEnum_SINGLE_SWING_RIGHT, true},
      {"half turn, centre left of the middle", {halfTurn}, 0, O::IfcDoorStyleOperationEnum_DOUBLE_SWING_LEFT, false},
      {"half turn, centre right", {halfTurnRight}, 0, O::IfcDoorStyleOperationEnum_DOUBLE_SWING_RIGHT, false},
      {"two leaves to +y", {leftUp, rightUp}, 0, O::IfcDoorStyleOperationEnum_DOUBLE_DOOR_SINGLE_SWING, false},
      {"two leaves to -y", {leftDown, rightDown}, 0, O::IfcDoorStyleOperationEnum_DOUBLE_DOOR_SINGLE_SWING, true},
      {"opposite, the arc whose near end lies left opens to -y",
       {rightDown, leftUp},
       0,
       O::IfcDoorStyleOperationEnum_DOUBLE_DOOR_SINGLE_SWING_OPPOSITE_LEFT,
       false},
      {"opposite, the arc whose near end lies left opens to +y",
       {rightUp, leftDown},
       0,
       O::IfcDoorStyleOperationEnum_DOUBLE_DOOR_SINGLE_SWING_OPPOSITE_RIGHT,
       false},
      {"two leaves, one swinging both ways",
       {halfTurn, rightUp},
       0,
       O::IfcDoorStyleOperationEnum_DOUBLE_DOOR_DOUBLE_SWING,
       false},
      {"three arcs", {leftUp, rightUp, leftDown}, 0, O::IfcDoorStyleOperationEnum_USERDEFINED, false},
      {"four arcs",
       {leftUp, rightUp, leftDown, rightDown},
       0,
       O::IfcDoorStyleOperationEnum_DOUBLE_DOOR_DOUBLE_SWING,
       false},
  };
  for (const Case& c : cases) {
    // Tags each failure with its case text, so a miss inside the loop names its arcs.
    SCOPED_TRACE(c.what);
    // Each case is decided from its arcs and ellipse count alone, with no element or host state.
    const DoorSwing swing = DoorSwing_FromArcs(c.arcs, c.ellipses);
    EXPECT_EQ(swing.operation, c.operation);
    EXPECT_EQ(swing.rotated, c.rotated);
  }
}

}  // namespace
