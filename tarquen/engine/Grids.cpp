/*
 * Turns each host grid system into an IfcGrid whose axes are curves built from host element
 * geometry and gathered in one IfcGeometricCurveSet, which becomes the grid's "FootPrint" shape.
 * ExportGridSystems finds each system's storey by name and makes it the current structure while
 * ExportGridSystem runs, then restores the previous one. ExportGridSystem adds axes through
 * AddGridAxis and, when nothing usable results, trashes everything it made. If it keeps the grid,
 * it sets the identity, names and containment, and places the grid against the storey.
 * AxesOfDrawnGrids works the other way: for grids with no U axes, it makes axes from the polylines
 * already in their curve sets.
 */
#include "engine/Grids.h"

#include <memory>
#include <string>
#include <vector>

#include <hostdata/Systems.h>
#include <hsa/core/cfg.h>
#include <hsa/core/element.h>
#include <hsa/core/output.h>
#include <hsa/framework/ids.h>
#include <hsa/grids/grids.h>
#include <hsa/port/crt.h>
#include <stepkit/rose.h>
#include <velmora/step/StepCodec.h>

#include "engine/CurrentModel.h"
#include "engine/Model.h"
#include "engine/SpatialStructureData.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcCurve.h"
#include "ifc2x3/IfcGeometricCurveSet.h"
#include "ifc2x3/IfcGeometricSetSelect.h"
#include "ifc2x3/IfcGrid.h"
#include "ifc2x3/IfcGridAxis.h"
#include "ifc2x3/IfcOwnerHistory.h"
#include "ifc2x3/IfcPolyline.h"
#include "ifc2x3/IfcProductRepresentation.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcRepresentationItem.h"
#include "ifc2x3/IfcShapeRepresentation.h"
#include "ifc2x3/IfcSpatialStructureElement.h"

namespace {

// Deleter for the axis geometry, so the descriptor is released on every return from AddGridAxis;
// hsaElmdscr_freeAll takes the pointer's address.
struct ElementFree {
  void operator()(KCElementDescr* element) const { hsaElmdscr_freeAll(&element); }
};

// The grid system's GUID as the grid's GlobalId; a text that is no GUID leaves it one of its own.
void SetGridIdentity(ifc2x3::IfcGrid* grid, const IGridSystem& system) {
  std::wstring text;
  system.GetIdentifier(text);
  GUID guid{};
  vnidlist* ids = nullptr;
  // The three steps run in order and stop at the first failure; only when all succeed is the list
  // handed to the grid, otherwise the grid makes its own GlobalId and owner.
  if (hsaVNWString_setVNGUID(&guid, text.c_str()) == HSA_SUCCESS && hsaVNIdList_construct(&ids, 0) == HSA_SUCCESS &&
      hsaVNId_setGuid(hsaVNIdList_getId(ids, 0), &guid) == HSA_SUCCESS)
    grid->SetHostIdList(ids, false);
  else
    grid->InitGlobalIdAndOwner();
  hsaVNIdList_free(&ids);
}

// The curves the axes added and the axes themselves, for a grid that is not written.
void TrashGrid(ifc2x3::IfcGrid* grid, ifc2x3::IfcGeometricCurveSet* curves) {
  // Only elements that resolve to an IfcCurve are trashed; other select members are left.
  if (curves->isset_Elements()) {
    const auto elements = curves->Elements();
    for (size_t i = 0; i < elements.size(); ++i)
      if (ifc2x3::IfcCurve* curve = elements[i]._IfcCurve()) curve->MoveToTrash();
  }
  // All three axis lists are walked, since AddGridAxis may have filled any of them.
  for (auto axes : {grid->UAxes(), grid->VAxes(), grid->WAxes()})
    for (size_t i = 0; i < axes.size(); ++i) axes[i]->MoveToTrash();
  grid->MoveToTrash();
  curves->MoveToTrash();
}

}  // namespace

// Null when there is no model or spatial structure, and ExportGridSystems then skips the system.
ifc2x3::IfcSpatialStructureElement* GridStructure(const IGridSystem& grid) {
  VNTarquenModel* model = CurrentModelContext_get()->model;
  if (!model || !model->spatialStructure) return nullptr;
  return model->spatialStructure->FindStructureByName(hostdata::GridStoreyName(grid).c_str());
}

void ExportGridSystems() {
  VNTarquenModel* model = CurrentModelContext_get()->model;
  if (!model || !model->spatialStructure) return;
  std::wstring value;
  // Export stops only when the variable is read (call returns 0) and reads as 0; non-numeric text
  // also reads as 0 through _wtoi, while an unreadable variable leaves export on.
  if (hsaSystem_getCfgVar(value, L"IFC_EXP_GRID") == 0 && _wtoi(value.c_str()) == 0) return;
  std::unique_ptr<IGridSystemList> list(gridSystem_Create());
  if (!list) return;
  for (int i = 0; i < list->Count(); ++i) {
    std::unique_ptr<IGridSystem> grid(list->Get(i));
    ifc2x3::IfcSpatialStructureElement* storey = grid ? GridStructure(*grid) : nullptr;
    if (!storey) continue;
    // The previous current structure is returned and restored after the export, so the storey is
    // current only while this grid is written.
    ifc2x3::IfcSpatialStructureElement* before = model->spatialStructure->SetCurrentStructure(storey);
    ExportGridSystem(*grid, storey);
    model->spatialStructure->SetCurrentStructure(before);
  }
}

ifc2x3::IfcGrid* ExportGridSystem(IGridSystem& system, ifc2x3::IfcProduct* storey) {
  VNTarquenModel* model = CurrentModelContext_get()->model;
  RoseDesign* design = CurrentModelContext_getDesign();
  // Grid and curve set exist before any check; each early exit below passes them to TrashGrid.
  auto* grid = ifc2x3::IfcGrid::Create(design);
  auto* curves = ifc2x3::IfcGeometricCurveSet::Create(design);
  // Prepare runs before the axes are requested.
  system.Prepare();
  bool any = false;
  if (std::unique_ptr<IGridAxisList> axes(system.GetAxes()); axes)
    for (int i = 0; i < axes->Count(); ++i)
      if (std::unique_ptr<IGridAxis> axis(axes->Get(i)); axis && AddGridAxis(grid, curves, *axis)) any = true;
  std::wstring name;
  system.GetName(name);
  // With no axis giving a curve there is nothing to keep.
  if (!any) {
    TrashGrid(grid, curves);
    return nullptr;
  }
  // The axis counts are tested only after all axes were sorted by AddGridAxis.
  if (!hostdata::GridHasUAndVAxes(name, grid->UAxes().size(), grid->VAxes().size())) {
    TrashGrid(grid, curves);
    return nullptr;
  }
  auto* shape = ifc2x3::IfcProductDefinitionShape::Create(design);
  grid->Representation(shape);
  // The curve set is attached only when the representation could be found or made.
  if (ifc2x3::IfcShapeRepresentation* footprint = shape->GetOrAddShapeRepresentation("FootPrint", "GeometricCurveSet"))
    footprint->init_Items().add(curves);
  SetGridIdentity(grid, system);
  if (model && model->ownerHistory) grid->OwnerHistory(model->ownerHistory);
  grid->Name(wcs2ifc_Utf8(name));
  grid->Description(wcs2ifc_Utf8(hostdata::GridDescription(system)));
  if (model && model->spatialStructure) model->spatialStructure->AddToSpatialStructure(grid, false);
  Transform placement = Transform::Identity();
  // Identity stays when there is no storey or model, and a failed read of the storey's transform
  // (scaled by uorScale) falls back to identity.
  if (storey && model && storey->GetPlacementTransform(&placement, model->uorScale) != VNTarquen_SUCCESS)
    placement = Transform::Identity();
  VNTarquenModel::SetObjectPlacement(model, grid, &placement, storey);
  return grid;
}

bool AddGridAxis(ifc2x3::IfcGrid* grid, ifc2x3::IfcGeometricCurveSet* curves, const IGridAxis& axis) {
  std::unique_ptr<KCElementDescr, ElementFree> geometry(axis.GetGeometry());
  // Inputs are checked after the geometry is taken so that the deleter still frees it.
  if (!geometry || !grid || !curves) return false;
  const size_t before = curves->isset_Elements() ? curves->Elements().size() : 0;
  // The element count before and after the conversion shows whether a curve was added: with 3
  // before and 4 after, Elements()[3] is the new curve; no growth means no axis.
  curves->AddElementChain(geometry.get(), 2, nullptr);
  // The geometry is not needed once converted, so it is freed before the axis is built.
  geometry.reset();
  const size_t after = curves->isset_Elements() ? curves->Elements().size() : 0;
  ifc2x3::IfcCurve* curve = after > before ? curves->Elements()[after - 1]._IfcCurve() : nullptr;
  if (!curve) return false;
  auto* gridAxis = ifc2x3::IfcGridAxis::Create(CurrentModelContext_getDesign());
  gridAxis->AxisCurve(curve);
  std::wstring tag;
  axis.GetTag(tag);
  gridAxis->AxisTag(wcs2ifc_Utf8(tag));
  // Required by the schema; the curve runs as the axis is drawn.
  gridAxis->SameSense(ROSE_TRUE);
  // The axis kind picks the list; init_ makes the list when it is unset.
  switch (hostdata::GridAxisSetOfKind(axis.GetKind())) {
    case hostdata::GridAxisSet::kU:
      grid->init_UAxes().push_back(gridAxis);
      break;
    case hostdata::GridAxisSet::kV:
      grid->init_VAxes().push_back(gridAxis);
      break;
    case hostdata::GridAxisSet::kW:
      grid->init_WAxes().push_back(gridAxis);
      break;
  }
  return true;
}

namespace {

// The lines of a grid's curve sets, each with its direction in plan from its first point to its last.
void DrawnLines(ifc2x3::IfcGrid* grid, std::vector<ifc2x3::IfcPolyline*>& lines, std::vector<DPoint2d>& directions) {
  // Lines and directions grow together, so index i of one matches index i of the other; a polyline
  // from (0,0) to (10,0) gives direction (10,0).
  ifc2x3::IfcProductRepresentation* shape = grid->Representation();
  if (!shape || !shape->isset_Representations()) return;
  const auto representations = shape->Representations();
  for (size_t i = 0; i < representations.size(); ++i) {
    ifc2x3::IfcRepresentation* representation = representations[i];
    if (!representation || !representation->isset_Items()) continue;
    const auto items = representation->Items();
    for (size_t k = 0; k < items.size(); ++k) {
      auto* set = rose_cast<ifc2x3::IfcGeometricCurveSet>(items[k]);
      if (!set || !set->isset_Elements()) continue;
      const auto elements = set->Elements();
      for (size_t e = 0; e < elements.size(); ++e) {
        auto* line = rose_cast<ifc2x3::IfcPolyline>(elements[e]._IfcCurve());
        // Polylines with fewer than two points, or end points with fewer than two coordinates, add
        // nothing.
        if (!line || !line->isset_Points() || line->Points().size() < 2) continue;
        const auto points = line->Points();
        const auto a = points[0]->Coordinates();
        const auto b = points[points.size() - 1]->Coordinates();
        if (a.size() < 2 || b.size() < 2) continue;
        lines.push_back(line);
        directions.push_back({b[0] - a[0], b[1] - a[1]});
      }
    }
    // The lines of a grid are its footprint.
    representation->RepresentationIdentifier("FootPrint");
  }
}

}  // namespace

// Grids that already have U axes are skipped.
void AxesOfDrawnGrids() {
  RoseDesign* design = CurrentModelContext_getDesign();
  if (!design) return;
  RoseCursor cursor(design, ifc2x3::IfcGrid::Domain());
  while (RoseObject* object = cursor.Next()) {
    auto* grid = rose_cast<ifc2x3::IfcGrid>(object);
    if (!grid || (grid->isset_UAxes() && grid->UAxes().size() > 0)) continue;
    std::vector<ifc2x3::IfcPolyline*> lines;
    std::vector<DPoint2d> directions;
    DrawnLines(grid, lines, directions);
    // The sets are indexed like the lines, one per direction.
    const std::vector<hostdata::GridAxisSet> sets = hostdata::GridAxisSetsOfDirections(directions);
    for (size_t i = 0; i < lines.size(); ++i) {
      auto* axis = ifc2x3::IfcGridAxis::Create(design);
      axis->AxisCurve(lines[i]);
      axis->SameSense(ROSE_TRUE);
      (sets[i] == hostdata::GridAxisSet::kU   ? grid->init_UAxes()
       : sets[i] == hostdata::GridAxisSet::kV ? grid->init_VAxes()
                                              : grid->init_WAxes())
          .push_back(axis);
    }
  }
}
