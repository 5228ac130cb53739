#include <velmora/export/ExpKemEntity.h>
#include <velmora/export/ExportAsIfcEntity.h>
#include <velmora/geometry/LocalPlacement.h>

CExpKemEntity::CExpKemEntity(CClassMapping* classMapping) : m_classMapping(classMapping) {}

CExpKemEntity::~CExpKemEntity() = default;

void CExpKemEntity::ComputePlacement() {
  if (!m_placement || !m_parentWriter || !m_placeUnderParent) return;
  if (CExpKemEntity* parent = m_parentWriter->GetExporter()) m_placement->SetParent(parent->GetPlacement());
}
