#include "engine/SweepDescriptor.h"

#include <stepkit/rose.h>

#include "engine/CurrentModel.h"
#include "engine/Model.h"
#include "engine/ViewDefinitionOptions.h"
#include "ifc2x3/IfcExtrudedAreaSolid.h"
#include "ifc2x3/IfcRevolvedAreaSolid.h"
#include "ifc2x3/IfcSurfaceCurveSweptAreaSolid.h"

void SweepDescriptor::InitLinear(const DVec3d* vector, double length) {
  kind = kLinear;
  direction = vector ? *vector : DVec3d{0, 0, 1};
  depth = length;
  if (depth < 0.0) {
    depth = -depth;
    direction = DVec3d{-direction.x, -direction.y, -direction.z};
  }
}

void SweepDescriptor::InitFromVector(const DVec3d* vector) {
  DVec3d unit = vector ? *vector : DVec3d{0, 0, 0};
  const double length = unit.Normalize();
  InitLinear(&unit, length);
}

ifc2x3::IfcSweptAreaSolid* SweepDescriptor::CreateSweptSolid(vnbreplist* profile) {
  VNTarquenModel* model = CurrentModelContext_get()->model;
  RoseDesign* design = model && model->design ? model->design : RoseDesign::Current();
  ifc2x3::IfcSweptAreaSolid* solid = nullptr;
  VNTarquenResult result = VNTarquen_FAILURE;
  if (kind == kLinear) {
    auto* extrusion = ifc2x3::IfcExtrudedAreaSolid::Create(design);
    result = extrusion->SetFromSweep(profile, this);
    solid = extrusion;
  } else if (kind == kRevolution) {
    auto* revolution = ifc2x3::IfcRevolvedAreaSolid::Create(design);
    result = revolution->SetFromSweep(profile, this);
    solid = revolution;
  } else if (kind == kPath && !ifc2x3::IfcSurfaceCurveSweptAreaSolid::IsOnlySimpleSwept()) {
    ViewDefinitionOptions* options = ViewDefinitionOptions::GetCurrent();
    if (options && !options->IsEntityTypeAllowed(ifc2x3::IfcSurfaceCurveSweptAreaSolid::Domain())) return nullptr;
    auto* swept = ifc2x3::IfcSurfaceCurveSweptAreaSolid::Create(design);
    result = swept->SetFromSweep(profile, this);
    solid = swept;
  }
  if (solid && result != VNTarquen_SUCCESS) {
    solid->MoveToTrash();
    return nullptr;
  }
  return solid;
}
