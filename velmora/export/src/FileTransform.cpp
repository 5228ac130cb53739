// The corrections of top-level placements: the shift to the model's global
// origin at the end of an export, and the transformation of an IFC4 file read
// back.
#include <algorithm>
#include <cmath>

#include <hsa/core/model.h>
#include <ifc4/IfcAxis2Placement3D.h>
#include <ifc4/IfcCartesianPoint.h>
#include <ifc4/IfcDirection.h>
#include <ifc4/IfcLocalPlacement.h>
#include <ifc4/schema.h>
#include <velmora/export/ExportContext.h>
#include <velmora/step/StepCodec.h>
#include <velmora/geometry/GeometryCache.h>
#include <velmora/script/ProjectUnits.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

namespace {

using Corvane::IFC::CMessageOut;
using Corvane::PlxPlatform::OutputMessagePriority;

// Calls f with every IfcLocalPlacement that is placed relative to nothing;
// the others move with their parents.
template <class F>
void ForEachTopLevelPlacement(RoseDesign* design, F&& f) {
  RoseCursor cursor(design, ifc4::IfcLocalPlacement::Domain());
  while (RoseObject* object = cursor.Next())
    if (auto* placement = rose_cast<ifc4::IfcLocalPlacement>(object); placement && !placement->isset_PlacementRelTo())
      f(*placement);
}

// A file may leave out the axes of a placement that keeps the world's (z up,
// x east); they are put in so that the placement can be read back.
void CompleteDefaultAxes(ifc4::IfcAxis2Placement3D& axes, CGeometryCache& cache) {
  if (!axes.isset_Axis()) axes.Axis(cache.Direction(DVec3d{0, 0, 1}, 3));
  if (!axes.isset_RefDirection()) axes.RefDirection(cache.Direction(DVec3d{1, 0, 0}, 3));
}

}  // namespace

void CExportContext::ShiftToGlobalOrigin() {
  if (!m_design || !m_geometryCache || !m_units) return;
  DPoint3d origin;
  if (hsaModelRef_getGlobalOrigin(hsaModelRef_getActive(), &origin) != HSA_SUCCESS) return;
  if (std::max({std::fabs(origin.x), std::fabs(origin.y), std::fabs(origin.z)}) < 1.0) return;
  const double scale = m_units->Scale();
  ForEachTopLevelPlacement(m_design, [&](ifc4::IfcLocalPlacement& placement) {
    auto* axes = placement.RelativePlacement()._IfcAxis2Placement3D();
    const ifc4::IfcCartesianPoint* location = axes ? axes->Location() : nullptr;
    if (!location) return;
    const auto coordinates = location->Coordinates();
    const auto coordinate = [&](size_t i) { return i < coordinates.size() ? coordinates[i] : 0.0; };
    // Back to host units, moved, and through the cache, which scales again.
    DPoint3d moved{coordinate(0) / scale - origin.x, coordinate(1) / scale - origin.y,
                   coordinate(2) / scale - origin.z};
    axes->Location(m_geometryCache->CartesianPoint(moved, 3));
  });
}

bool CExportContext::OpenIfcFile(const wchar_t* path) {
  RoseDesign* design = RoseDesign::Read(wcs2ifc_Encode(path ? path : L"", CP_UTF8));
  // Only IFC4 placements are understood here: a file of another schema would
  // be written back untransformed.
  if (design && design->Schema() && design->Schema()->Name() == ifc4::kSchemaName) {
    design->MakeCurrent();
    m_design = design;
    m_units = std::make_unique<CProjectUnits>(false);
    return true;
  }
  if (design) {
    RoseInterface::Trash(design);
    RoseInterface::EmptyTrash();
  }
  CMessageOut::Show(OutputMessagePriority::Error, MSG_READ_FAILED, path ? path : L"");
  return false;
}

void CExportContext::TransformIfcFile(const wchar_t* input, const wchar_t* output, const Transform& transform) {
  if (!output) output = L"";
  if (OpenIfcFile(input)) {
    ForEachTopLevelPlacement(m_design, [&](ifc4::IfcLocalPlacement& placement) {
      ifc4::IfcAxis2Placement select = placement.RelativePlacement();
      auto* axes = select._IfcAxis2Placement3D();
      Transform current;
      ifc4::IfcAxis2Placement3D* moved = nullptr;
      if (axes && m_geometryCache) CompleteDefaultAxes(*axes, *m_geometryCache);
      if (axes && m_geometryCache && m_geometryCache->PlacementToTransform(axes, current))
        moved = m_geometryCache->Axis2Placement3D(transform * current);
      if (moved)
        select._IfcAxis2Placement3D(moved);
      else
        CMessageOut::Show(OutputMessagePriority::Error, MSG_UNITS_NOT_CONVERTED);
    });
    CMessageOut::Show(OutputMessagePriority::Info, MSG_SAVING_TRANSFORMED, output);
    // A file that was not written is said so, not left as if saved.
    if (!m_design->SaveAs(wcs2ifc_Encode(output, CP_UTF8)))
      CMessageOut::Show(OutputMessagePriority::Error, MSG_WRITE_FAILED, output);
  }
  CleanUp();
}
