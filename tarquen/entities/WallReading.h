// What the import reads of a standard wall of the file to compare its body with its layers, straight
// or curved (WallImport.cpp): where the usage of its layers places their faces, and the plan of its
// body. Both roads (WallFootprints.h, ArcWallFootprints.h) decide on these values.
#pragma once

#include <vector>

#include <hsa/geomtypes.h>

namespace ifc2x3 {
class IfcWallStandardCase;
}

namespace wallimport {

enum class LayerUsage : int {
  kNone,        // no usage of layers
  kAcrossAxis,  // a usage of layers across the axis
  kOther,       // a usage of layers that do not run across the axis
};

// Where the faces of the wall's layers, `thickness` (host units) in all, lie across its axis (left of
// it positive), as the usage of its layers places them; `low` and `high` are set for kAcrossAxis only.
LayerUsage LayerFacesOf(ifc2x3::IfcWallStandardCase* wall, double thickness, double lengthScale, double* low,
                        double* high);

// The plan of the wall's body in the wall's frame: the outline of its profile in its order, and its
// one hole, if any. False where the body is no upright sweep of one flat polygon with one hole at
// most (points off the profile's plane by more than `tolerance`, host units).
bool BodyPlanOf(ifc2x3::IfcWallStandardCase* wall, double lengthScale, double angleScale, double tolerance,
                std::vector<DPoint2d>* outline, std::vector<DPoint2d>* hole);

}  // namespace wallimport
