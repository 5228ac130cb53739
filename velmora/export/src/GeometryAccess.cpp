// The export's answers to what the geometry reads of it (geometry/ExportAccess.h).

#include <hsa/core/model.h>
#include <ifc4/IfcNamedUnit.h>
#include <ifc4/IfcProject.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportOptions.h>
#include <velmora/export/SpatialStructure.h>
#include <velmora/script/ProjectUnits.h>
#include <velmora/geometry/ExportAccess.h>

namespace vgeo {

// This is the process-wide current design, not the one held by the export context.
RoseDesign* Design() { return RoseDesign::Current(); }

// This accessor and the ones like it return null when no export is current.
CGeometryCache* Cache() {
  const CExportContext* c = CExportContext::GetCurrent();
  return c ? c->GeometryCache() : nullptr;
}

CRepContexts* RepContexts() {
  const CExportContext* c = CExportContext::GetCurrent();
  return c ? c->RepContexts() : nullptr;
}

CStyleCache* Styles() {
  const CExportContext* c = CExportContext::GetCurrent();
  return c ? c->Styles() : nullptr;
}

CRepMapCache* RepMaps() {
  const CExportContext* c = CExportContext::GetCurrent();
  return c ? c->RepMaps() : nullptr;
}

// Without options, every class that is not null is allowed.
bool IsClassAllowed(const RoseDomain* cls) {
  const CExportContext* c = CExportContext::GetCurrent();
  const CExportOptions* options = c ? c->Options() : nullptr;
  return options ? options->IsClassAllowed(cls) : cls != nullptr;
}

// Without options, no class asks for a solid.
bool WantsSolidFor(const RoseDomain* cls) {
  const CExportContext* c = CExportContext::GetCurrent();
  const CExportOptions* options = c ? c->Options() : nullptr;
  return options && options->WantsSolidFor(cls);
}

// These flags are integers in the options; any nonzero value is read as true.
bool UseBiArcApproximation() { return CExportOptions::UseBiArcApproximation() != 0; }

bool ApplyGlobalOrigin() { return CExportOptions::ApplyGlobalOrigin() != 0; }

bool ByRenderingMaterials() { return CExportOptions::ByRenderingMaterials() != 0; }

// Without a current export, the origin is the zero point.
DPoint3d RelocationOrigin() {
  const CExportContext* c = CExportContext::GetCurrent();
  return c ? c->RelocationOrigin() : DPoint3d{};
}

namespace {
const CProjectUnits* Units() {
  const CExportContext* c = CExportContext::GetCurrent();
  return c ? c->Units() : nullptr;
}
}  // namespace

// Without project units, the scale is 1.0 and the precision is 1e-5.
double LengthScale() {
  const CProjectUnits* u = Units();
  return u ? u->Scale() : 1.0;
}

double Precision() {
  const CProjectUnits* u = Units();
  return u ? u->Precision() : 1e-5;
}

// The precision divided by the scale: a precision of 1e-5 with a scale of 1000 gives 1e-8.
double PointTolerance() {
  const CProjectUnits* u = Units();
  return u ? u->Precision() / u->Scale() : 1e-5;
}

// Returns null unless the length unit resolves to an IfcNamedUnit.
RoseObject* ProjectLengthUnit() {
  const CExportContext* c = CExportContext::GetCurrent();
  CProjectUnits* u = c ? c->Units() : nullptr;
  RoseSelect* unit = u ? u->FindUnitByType(L"LENGTHUNIT") : nullptr;
  RoseObject* named = unit ? unit->GetObject() : nullptr;
  return named && rose_isa(named, ifc4::IfcNamedUnit::Domain()) ? named : nullptr;
}

RoseObject* LengthUnitForHostStandard(int standardNumber) {
  const CExportContext* c = CExportContext::GetCurrent();
  CProjectUnits* u = c ? c->Units() : nullptr;
  return u ? u->LengthUnitForHostStandard(standardNumber) : nullptr;
}

PlxModelRef* ActiveModel() {
  // The collector's model while it runs; the host's active model, which it starts with, otherwise.
  const CExportContext* c = CExportContext::GetCurrent();
  PlxModelRef* model = c ? c->GetActiveModelRef() : nullptr;
  return model ? model : hsaModelRef_getActive();
}

// Null until the spatial structure exists.
RoseObject* Project() {
  const CExportContext* c = CExportContext::GetCurrent();
  const CSpatialStructure* spatial = c ? c->Spatial() : nullptr;
  return spatial ? spatial->Project() : nullptr;
}

}  // namespace vgeo
