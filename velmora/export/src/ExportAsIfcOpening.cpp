#include <velmora/export/ExportAsIfcOpening.h>

#include <ifc4/IfcElement.h>
#include <ifc4/IfcFeatureElementSubtraction.h>
#include <ifc4/IfcOpeningElement.h>
#include <ifc4/IfcRelVoidsElement.h>
#include <velmora/export/ExpKemEntity.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/GlobalIdGenerator.h>
#include <velmora/export/SpatialStructure.h>

namespace {

constexpr int kOpening = 0;
constexpr int kRecess = 1;

}  // namespace

void CExportAsIfcOpening::ExportProperties(CExportTypeObject* typeObject) {
  CExportAsIfcEntity::ExportProperties(typeObject);
  auto* opening = rose_cast<ifc4::IfcOpeningElement>(m_object);
  if (!opening) return;
  const int type = m_exporter->GetOpeningType();
  opening->PredefinedType(type == kOpening  ? ifc4::IfcOpeningElementTypeEnum_OPENING
                          : type == kRecess ? ifc4::IfcOpeningElementTypeEnum_RECESS
                                            : ifc4::IfcOpeningElementTypeEnum_NOTDEFINED);
  if (type == kOpening) opening->ObjectType("Opening");
  if (type == kRecess) opening->ObjectType("Recess");
}

CLocalPlacement* CExportAsIfcOpening::RelateToContainer() {
  auto* opening = rose_cast<ifc4::IfcFeatureElementSubtraction>(m_object);
  CExportAsIfcEntity* parent = m_exporter->GetParentWriter();
  auto* element = rose_cast<ifc4::IfcElement>(parent ? parent->GetObject() : nullptr);
  if (!opening || !element) return CExportAsIfcEntity::RelateToContainer();
  auto* voids = ifc4::IfcRelVoidsElement::Create(opening->Design());
  CExportContext* context = CExportContext::GetCurrent();
  if (CGlobalIdGenerator* ids = context ? context->GlobalIds() : nullptr)
    ids->AssignFromName(voids, "IfcRelVoidsElement", opening);
  voids->RelatedOpeningElement(opening);
  voids->RelatingBuildingElement(element);
  if (CSpatialStructure* spatial = context ? context->Spatial() : nullptr) spatial->RecordContainer(opening, element);
  return parent->GetExporter() ? parent->GetExporter()->GetPlacement() : nullptr;
}
