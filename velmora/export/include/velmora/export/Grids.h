#pragma once
// Grid systems of the active model as IfcGrids: one curve per axis line in a
// "FootPrint" curve set, the axes sorted into U, V and W by their kind, the
// grid contained in the storey (or building) its container names, placed at
// elevation 0 relative to it. Run once per export, after the passes.

#include <ifc4/fwd.h>

struct KCElementDescr;
struct Transform;
class IGridAxis;
class IGridSystem;
struct SpatialNode;

// Every grid system, unless IFC_EXP_GRID is defined with value 0 (leading
// digits; a text without any counts as 0).
void ExportGrids();
// The node the grid's container names: the second name when the second and
// third are equal, else the first (falling back as FindNodeByName does).
SpatialNode* Grid_FindContainer(const IGridSystem& grid);
// The IfcGrid of the grid system in the node; null (and nothing left in the
// design) when no axis gives a curve.
ifc4::IfcGrid* Grid_Export(IGridSystem& grid, SpatialNode* node);
// The axis's line as a 2D curve appended to the set, and an IfcGridAxis of it
// in the grid's list of its kind; false when the line gives no curve.
bool Grid_ExportAxis(ifc4::IfcGrid* grid, ifc4::IfcGeometricCurveSet* set, const IGridAxis& axis);
// Axes for a grid the host draws by wires (an imported grid): a 2D curve of each wire, moved by
// toLocal into the grid's placement, in a "FootPrint" curve set of the grid's shape and an axis of
// each line, U along the first and V across it; nothing for a grid that has axes.
void Grid_AxesOfWires(ifc4::IfcGrid* grid, const KCElementDescr* wires, const Transform& toLocal);
