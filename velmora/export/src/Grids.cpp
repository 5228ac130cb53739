/*
 * Writes the host's grid systems as IfcGrid instances placed in the spatial structure, and builds
 * grid axes from wire geometry. ExportGrids walks the grid systems unless IFC_EXP_GRID is 0. It
 * finds each grid's storey node by name, and Grid_ExportAxis puts each axis curve into the grid's
 * one IfcGeometricCurveSet and adds an IfcGridAxis to U, V or W by its kind. A grid without
 * exported axes, or failing the U and V check, is moved to the trash together with its axes and
 * curves. Grid_AxesOfWires turns a wire element into curves instead and sorts them into sets by
 * their direction in plan.
 */
#include <velmora/export/Grids.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <hostdata/Systems.h>
#include <hsa/core/element.h>
#include <hsa/framework/frames.h>
#include <hsa/geom/assemblies.h>
#include <hsa/geom/brep.h>
#include <hsa/grids/grids.h>
#include <hsa/port/text.h>
#include <ifc4/IfcCartesianPoint.h>
#include <ifc4/IfcCartesianPointList2D.h>
#include <ifc4/IfcCartesianPointList3D.h>
#include <ifc4/IfcCurve.h>
#include <ifc4/IfcGeometricCurveSet.h>
#include <ifc4/IfcGeometricSetSelect.h>
#include <ifc4/IfcGrid.h>
#include <ifc4/IfcGridAxis.h>
#include <ifc4/IfcIndexedPolyCurve.h>
#include <ifc4/IfcLocalPlacement.h>
#include <ifc4/IfcPolyline.h>
#include <ifc4/IfcProductDefinitionShape.h>
#include <ifc4/IfcShapeRepresentation.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportOptions.h>
#include <velmora/export/GlobalIdGenerator.h>
#include <velmora/export/SpatialStructure.h>
#include <velmora/geometry/CurveComposer.h>
#include <velmora/geometry/LocalPlacement.h>
#include <velmora/geometry/Representations.h>
#include <zephrin/VnHelper.h>

namespace {

// Lets unique_ptr free a whole descriptor chain.
struct ElementFree {
  void operator()(KCElementDescr* d) const { hsaElmdscr_freeAll(&d); }
};

// A grid that is not written: its axes and their curves with it.
void Grid_Trash(ifc4::IfcGrid* grid, ifc4::IfcGeometricCurveSet* set) {
  // Only set members that are curves are trashed.
  const auto curves = set->Elements();
  for (size_t i = 0; i < curves.size(); ++i)
    if (ifc4::IfcCurve* curve = curves[i]._IfcCurve()) curve->MoveToTrash();
  for (auto axes : {grid->UAxes(), grid->VAxes(), grid->WAxes()})
    for (size_t i = 0; i < axes.size(); ++i) axes[i]->MoveToTrash();
  grid->MoveToTrash();
  set->MoveToTrash();
}

// The direction in plan of a line drawn as a polyline or an indexed curve, from its first point to
// its last; false for another curve.
bool Direction(ifc4::IfcRepresentationItem* item, DPoint2d& direction) {
  // a and b collect the coordinates of the first and last points, and only x and y are used. A
  // polyline from (0,0,0) to (10,5,0) gives (10,5). Fewer than two points, or points with fewer
  // than two coordinates, give false.
  std::vector<double> a, b;
  if (auto* line = rose_cast<ifc4::IfcPolyline>(item); line && line->isset_Points() && line->Points().size() >= 2) {
    const auto points = line->Points();
    for (auto [from, to] : {std::pair{points[0], &a}, {points[points.size() - 1], &b}}) {
      const auto coordinates = from ? from->Coordinates() : decltype(from->Coordinates())();
      for (size_t i = 0; i < coordinates.size(); ++i) to->push_back(coordinates[i]);
    }
  } else if (auto* curve = rose_cast<ifc4::IfcIndexedPolyCurve>(item)) {
    const auto read = [&](auto* list) {
      if (!list || !list->isset_CoordList() || list->CoordList().size() < 2) return;
      const auto coordinates = list->CoordList();
      for (auto [k, to] : {std::pair{size_t{0}, &a}, {coordinates.size() - 1, &b}})
        for (size_t i = 0; i < coordinates[k].size(); ++i) to->push_back(coordinates[k][i]);
    };
    // Both list types are tried, and at most one cast is not null.
    read(rose_cast<ifc4::IfcCartesianPointList2D>(curve->Points()));
    read(rose_cast<ifc4::IfcCartesianPointList3D>(curve->Points()));
  }
  if (a.size() < 2 || b.size() < 2) return false;
  direction = {b[0] - a[0], b[1] - a[1]};
  return true;
}

}  // namespace

void ExportGrids() {
  // The default of 1 keeps grids on unless the variable is 0.
  if (CExportOptions::ReadIntVariable(L"IFC_EXP_GRID", 1) == 0) return;
  std::unique_ptr<IGridSystemList> list(gridSystem_Create());
  if (!list) return;
  for (int i = 0; i < list->Count(); ++i) {
    std::unique_ptr<IGridSystem> grid(list->Get(i));
    if (!grid) continue;
    // A grid with no storey node of its name is not exported.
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
  // Prepare is called before the axes are read.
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
  // The check is given the grid's name and the numbers of U and V axes.
  if (!any || !hostdata::GridHasUAndVAxes(text, ifcGrid->UAxes().size(), ifcGrid->VAxes().size())) {
    Grid_Trash(ifcGrid, set);
    return nullptr;
  }
  // The single FootPrint representation holds the one curve set with all the axis curves.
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
  // An identifier that does not parse as a GUID gets a new one from AssignFromString.
  if (CGlobalIdGenerator* ids = context->GlobalIds()) ids->AssignFromString(ifcGrid, guid.c_str());
  ifcGrid->Description(pw::ToUtf8(hostdata::GridDescription(grid)).c_str());
  SpatialNode_Add(node, ifcGrid);
  // The grid is placed relative to its storey node's placement.
  CLocalPlacement placement(0.0, false);
  ifcGrid->ObjectPlacement(placement.GetIfcLocalPlacement(node->placement.get(), false));
  return ifcGrid;
}

bool Grid_ExportAxis(ifc4::IfcGrid* grid, ifc4::IfcGeometricCurveSet* set, const IGridAxis& axis) {
  std::unique_ptr<KCElementDescr, ElementFree> line(axis.GetGeometry());
  if (!line || !grid || !set) return false;
  // Curves are appended to the shared set. The axis takes the last new one only if the count grew,
  // and when the element gives several curves, all of them stay in the set.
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
  // Any kind not mapped to U or V goes to W.
  const hostdata::GridAxisSet axes = hostdata::GridAxisSetOfKind(axis.GetKind());
  auto list = axes == hostdata::GridAxisSet::kU   ? grid->init_UAxes()
              : axes == hostdata::GridAxisSet::kV ? grid->init_VAxes()
                                                  : grid->init_WAxes();
  list.push_back(gridAxis);
  return true;
}

void Grid_AxesOfWires(ifc4::IfcGrid* grid, const KCElementDescr* wires, const Transform& toLocal) {
  CExportContext* context = CExportContext::GetCurrent();
  RoseDesign* design = context ? context->Design() : nullptr;
  // A grid that already has U axes is left unchanged, so its axes are not doubled.
  if (!design || !grid || !wires || (grid->isset_UAxes() && grid->UAxes().size() > 0)) return;
  ItemList curves;
  {
    KCElementDescr* local = nullptr;
    vnbreplist* breps = nullptr;
    // The frame's wires, each a B-rep of its own.
    vnframelist* frames = nullptr;
    // The first frame's 3D descriptor is used when there is one; otherwise a copy of the wires is
    // used. Either way it is transformed into local coordinates in place and freed at the end of
    // the block.
    if (hsaVNFrameList_constructFromElmdscr(&frames, wires) == HSA_SUCCESS && frames)
      hsaVNFrame_get3DElmdscr(hsaVNFrameList_getFrame(frames, 0), &local);
    hsaVNFrameList_free(&frames);
    if (!local) hsaElmdscr_duplicate(&local, wires);
    if (local && hsaElmdscr_transform(local, &toLocal) == HSA_SUCCESS) {
      // The nested B-rep list is tried first, and the chain is used only when it gives nothing.
      vnhelper_hsaVNBrepList_constructFromElmdscrNested(&breps, local, local->modelRef);
      if (!breps) hsaVNBrepList_constructFromElmdscrChain2(&breps, local, nullptr, 1);
    }
    if (breps) BrepList_ToIfcCurves(breps, 2, curves);
    hsaVNBrepList_free(&breps);
    hsaElmdscr_freeAll(&local);
  }
  std::vector<ifc4::IfcCurve*> lines;
  std::vector<DPoint2d> directions;
  for (ifc4::IfcRepresentationItem* item : curves) {
    DPoint2d direction;
    // Only curves with a direction in plan become axes, while all curves go into the footprint.
    if (auto* line = rose_cast<ifc4::IfcCurve>(item); line && Direction(item, direction)) {
      lines.push_back(line);
      directions.push_back(direction);
    }
  }
  if (curves.empty()) return;
  CRepresentations::AddCurveSetItems(CRepresentations::AddShapeRepresentation(grid, "FootPrint", "GeometricCurveSet"),
                                     curves);
  // There is one set per line, in the same order as lines.
  const std::vector<hostdata::GridAxisSet> sets = hostdata::GridAxisSetsOfDirections(directions);
  for (size_t i = 0; i < lines.size(); ++i) {
    auto* axis = ifc4::IfcGridAxis::Create(design);
    // The first axis that cannot be created ends the loop, and the axes made before it stay.
    if (!axis) return;
    axis->AxisCurve(lines[i]);
    axis->SameSense(ROSE_TRUE);
    (sets[i] == hostdata::GridAxisSet::kU   ? grid->init_UAxes()
     : sets[i] == hostdata::GridAxisSet::kV ? grid->init_VAxes()
                                            : grid->init_WAxes())
        .push_back(axis);
  }
}
