/*
 * Writes an element's body as a shape aspect of its parent's product instead of as a product of
 * its own. It reuses the parent's object and a copy of the parent exporter's placement, then
 * writes the representations into a record the parent exporter adds, named by the first material.
 * Records sum volume and length over the parts written into them. Once one part cannot supply a
 * value, kNotAvailable sticks for that total.
 */
#include <velmora/export/ExportAsShapeAspect.h>

#include <memory>

#include <hsa/geom/brep.h>
#include <ifc4/IfcProduct.h>
#include <velmora/export/ExpKemEntity.h>
#include <velmora/export/MaterialAssociations.h>
#include <velmora/geometry/LocalPlacement.h>
#include <velmora/geometry/Representations.h>
#include <velmora/geometry/SweepBody.h>

namespace {

// Marks a record's volume or length as unknown; once set, later parts add nothing to it.
constexpr double kNotAvailable = -2.0;

}  // namespace

int CExportAsShapeAspect::Export() {
  CExportAsIfcEntity* parent = m_exporter ? m_exporter->GetParentWriter() : nullptr;
  CExpKemEntity* parentExporter = parent ? parent->GetExporter() : nullptr;
  if (!parentExporter) return 0;
  // The writer takes the parent's object, so the representations go onto the parent's product.
  m_object = parent->GetObject();
  auto* product = rose_cast<ifc4::IfcProduct>(m_object);
  if (!product) return 0;
  PreparePlacement(m_exporter->GetClassMapping());
  CRepresentations representations;
  representations.Collect(m_exporter, true);
  // A part without a body adds no aspect.
  if (!representations.HasBody()) return 0;

  CMaterialNameList names;
  m_exporter->GetMaterialNames(names);
  CShapeAspectRecord* record =
      parentExporter->AddShapeAspect(names.entries.empty() ? WString() : names.entries.front().name);
  if (!record) return 0;
  representations.Write(product, true, record->aspect);

  // Example: parts of 1.5 and 2.0 give 3.5; a third part without mass properties sets the marker.
  if (record->volume != kNotAvailable) {
    double volume = 0.0, area = 0.0;
    DPoint3d centroid;
    vnbreplist* gross = m_exporter->GetGrossBody();
    if (gross && hsaVNBrepList_getMassProperties(gross, &volume, &area, &centroid) == HSA_SUCCESS)
      record->volume += volume;
    else
      record->volume = kNotAvailable;
  }
  // A length is known only for a part of one straight sweep.
  if (record->length != kNotAvailable) {
    const SweepBodyList& sweeps = m_exporter->GetSweepBodies();
    const auto* line =
        sweeps.size() == 1 && sweeps[0] ? dynamic_cast<const CSweepBodyPathLine*>(sweeps[0]->Path()) : nullptr;
    if (line && line->length > 0)
      record->length += line->length;
    else
      record->length = kNotAvailable;
  }
  return 1;
}

void CExportAsShapeAspect::PreparePlacement(CClassMapping* /*mapping*/) {
  CExportAsIfcEntity* parent = m_exporter->GetParentWriter();
  const CExpKemEntity* parentExporter = parent ? parent->GetExporter() : nullptr;
  if (const CLocalPlacement* placement = parentExporter ? parentExporter->GetPlacement() : nullptr)
    m_exporter->SetPlacement(std::make_unique<CLocalPlacement>(*placement));
  m_exporter->ComputePlacement();
}
