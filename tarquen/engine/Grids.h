// The host's grid systems as IfcGrids of 2D axis curves, placed on and contained in their storeys:
// a save pass of the current model.
#pragma once

class IGridAxis;
class IGridSystem;
namespace ifc2x3 {
class IfcGeometricCurveSet;
class IfcGrid;
class IfcProduct;
class IfcSpatialStructureElement;
}  // namespace ifc2x3

// Every grid system of the active model on its storey (IFC_EXP_GRID 0: none).
void ExportGridSystems();
// Null when no grid is written: no axis gave a curve, or U or V axes are missing (a warning).
ifc2x3::IfcGrid* ExportGridSystem(IGridSystem& grid, ifc2x3::IfcProduct* storey);
// True when the axis's geometry gave a curve and the grid took the axis.
bool AddGridAxis(ifc2x3::IfcGrid* grid, ifc2x3::IfcGeometricCurveSet* curves, const IGridAxis& axis);
// Axes for each grid written without them (an imported grid, drawn by its lines): one of each line
// of its curve sets, U along the first and V across it.
void AxesOfDrawnGrids();
// The spatial structure element of the grid system's storey name (any case), else the last
// building, else the site.
ifc2x3::IfcSpatialStructureElement* GridStructure(const IGridSystem& grid);
