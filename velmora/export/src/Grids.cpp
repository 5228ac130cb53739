#include <velmora/export/Grids.h>

#include <memory>
#include <string>

#include <hostdata/Systems.h>
#include <hsa/core/element.h>
#include <hsa/grids/grids.h>
#include <hsa/port/text.h>
#include <ifc4/IfcCurve.h>
#include <ifc4/IfcGeometricCurveSet.h>
#include <ifc4/IfcGeometricSetSelect.h>
#include <ifc4/IfcGrid.h>
#include <ifc4/IfcGridAxis.h>
#include <ifc4/IfcLocalPlacement.h>
#include <ifc4/IfcProductDefinitionShape.h>
#include <ifc4/IfcShapeRepresentation.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportOptions.h>
#include <velmora/export/GlobalIdGenerator.h>
#include <velmora/export/SpatialStructure.h>
#include <velmora/geometry/CurveComposer.h>
#include <velmora/geometry/LocalPlacement.h>
#include <velmora/geometry/Representations.h>

namespace {

struct ElementFree {
  void operator()(KCElementDescr* d) const { hsaElmdscr_freeAll(&d); }
};

// A grid that is not written: its axes and their curves with it.
void Grid_Trash(ifc4::IfcGrid* grid, ifc4::IfcGeometricCurveSet* set) {
  const auto curves = set->Elements();
  for (size_t i = 0; i < curves.size(); ++i)
    if (ifc4::IfcCurve* curve = curves[i]._IfcCurve()) curve->MoveToTrash();
  for (auto axes : {grid->UAxes(), grid->VAxes(), grid->WAxes()})
    for (size_t i = 0; i < axes.size(); ++i) axes[i]->MoveToTrash();
  grid->MoveToTrash();
  set->MoveToTrash();
}

}  // namespace

void ExportGrids() {
  if (CExportOptions::ReadIntVariable(L"IFC_EXP_GRID", 1) == 0) return;
  std::unique_ptr<IGridSystemList> list(gridSystem_Create());
  if (!list) return;
  for (int i = 0; i < list->Count(); ++i) {
    std::unique_ptr<IGridSystem> grid(list->Get(i));
    if (!grid) continue;
    if (SpatialNode* node = Grid_FindContainer(*grid)) Grid_Export(*grid, node);
  }
}

SpatialNode* Grid_FindContainer(const IGridSystem& grid) {
  CExportContext* context = CExportContext::GetCurrent();
  CSpatialStructure* spatial = context ? context->Spatial() : nullptr;
  if (!spatial) return nullptr;
  return spatial->FindNodeByName(hostdata::GridStoreyName(grid).c_str());
}

ifc4::IfcGrid* Grid_Export(IGridSystem& grid, SpatialNode* node) {
  CExportContext* context = CExportContext::GetCurrent();
  RoseDesign* design = context ? context->Design() : nullptr;
  if (!design || !node) return nullptr;
  auto* ifcGrid = ifc4::IfcGrid::Create(design);
  auto* set = ifc4::IfcGeometricCurveSet::Create(design);
  if (!ifcGrid || !set) return nullptr;
  grid.Prepare();
  bool any = false;
  if (std::unique_ptr<IGridAxisList> axes(grid.GetAxes()); axes) {
    for (int i = 0; i < axes->Count(); ++i) {
      std::unique_ptr<IGridAxis> axis(axes->Get(i));
      if (axis && Grid_ExportAxis(ifcGrid, set, *axis)) any = true;
    }
  }
  std::wstring text;
  grid.GetName(text);
  if (!any || !hostdata::GridHasUAndVAxes(text, ifcGrid->UAxes().size(), ifcGrid->VAxes().size())) {
    Grid_Trash(ifcGrid, set);
    return nullptr;
  }
  ifc4::IfcShapeRepresentation* footprint = CRepresentations::NewShapeRepresentation("FootPrint", "GeometricCurveSet");
  auto* shape = ifc4::IfcProductDefinitionShape::Create(design);
  if (footprint && shape) {
    footprint->init_Items().push_back(set);
    shape->init_Representations().push_back(footprint);
    ifcGrid->Representation(shape);
  }
  if (!text.empty()) ifcGrid->Name(pw::ToUtf8(text).c_str());
  std::wstring guid;
  grid.GetIdentifier(guid);
  if (CGlobalIdGenerator* ids = context->GlobalIds()) ids->AssignFromString(ifcGrid, guid.c_str());
  ifcGrid->Description(pw::ToUtf8(hostdata::GridDescription(grid)).c_str());
  SpatialNode_Add(node, ifcGrid);
  CLocalPlacement placement(0.0, false);
  ifcGrid->ObjectPlacement(placement.GetIfcLocalPlacement(node->placement.get(), false));
  return ifcGrid;
}

bool Grid_ExportAxis(ifc4::IfcGrid* grid, ifc4::IfcGeometricCurveSet* set, const IGridAxis& axis) {
  std::unique_ptr<KCElementDescr, ElementFree> line(axis.GetGeometry());
  if (!line || !grid || !set) return false;
  const size_t before = set->Elements().size();
  CurveSet_FromElements(set, line.get(), 2);
  const auto elements = set->Elements();
  ifc4::IfcCurve* curve = elements.size() > before ? elements[elements.size() - 1]._IfcCurve() : nullptr;
  if (!curve) return false;
  auto* gridAxis = ifc4::IfcGridAxis::Create(CExportContext::GetCurrent()->Design());
  if (!gridAxis) return false;
  gridAxis->AxisCurve(curve);
  std::wstring tag;
  axis.GetTag(tag);
  gridAxis->AxisTag(pw::ToUtf8(tag).c_str());
  // IFC4 requires SameSense: the curve runs as the axis is drawn.
  gridAxis->SameSense(ROSE_TRUE);
  const hostdata::GridAxisSet axes = hostdata::GridAxisSetOfKind(axis.GetKind());
  auto list = axes == hostdata::GridAxisSet::kU   ? grid->init_UAxes()
              : axes == hostdata::GridAxisSet::kV ? grid->init_VAxes()
                                                  : grid->init_WAxes();
  list.push_back(gridAxis);
  return true;
}
