/*
 * Writes an opening or recess as an IFC opening element and ties it to the element it voids. A
 * nested opening takes its host from the parent writer's object. A free opening looks up its host
 * in the void host collector by its world range. If no host is found it is skipped with a warning;
 * after a successful write, the host's holes are closed over that range. RelateToContainer creates
 * the voids relationship, records the container and returns the placement the opening is placed
 * relative to, reading the m_host that Export sets before the base export runs.
 */
#include <velmora/export/ExportAsIfcOpening.h>

#include <hsa/core/element.h>
#include <hsa/datagroups/instance.h>
#include <ifc4/IfcElement.h>
#include <ifc4/IfcFeatureElementSubtraction.h>
#include <ifc4/IfcLocalPlacement.h>
#include <ifc4/IfcOpeningElement.h>
#include <ifc4/IfcRelVoidsElement.h>
#include <velmora/export/ExpKemEntity.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/GlobalIdGenerator.h>
#include <velmora/export/RelationshipCollector.h>
#include <velmora/export/SpatialStructure.h>
#include <velmora/export/VoidedBodies.h>
#include <velmora/geometry/LocalPlacement.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

using Corvane::IFC::CMessageOut;
using Corvane::PlxPlatform::OutputMessagePriority;

namespace {

// Values of GetOpeningType that map to OPENING and RECESS; any other value maps to NOTDEFINED.
constexpr int kOpening = 0;
constexpr int kRecess = 1;

}  // namespace

CExportAsIfcOpening::~CExportAsIfcOpening() = default;

int CExportAsIfcOpening::Export() {
  // Without an exporter, or when nested under a parent writer, the base export runs at once: the
  // parent's object serves as the host, so no range lookup is done.
  if (!m_exporter || m_exporter->GetParentWriter()) return CExportAsIfcEntity::Export();
  // Its world range needs its placement; the base sequence finds it made.
  PreparePlacement(m_exporter->GetClassMapping());
  CExportContext* context = CExportContext::GetCurrent();
  CRelationshipCollector* relationships = context ? context->Relationships() : nullptr;
  CVoidHosts* hosts = relationships ? relationships->VoidHostCollector() : nullptr;
  DRange3d range;
  // m_host stays unset when there is no collector or no world range, which leads to the warning
  // below.
  if (hosts && m_exporter->GetWorldRange(range)) m_host = hosts->Find(range);
  if (!m_host) {
    const auto* item = m_exporter->GetExportItem();
    const KCElementDescr* element = item ? item->GetElementDescrCP() : nullptr;
    // The warning names the element id, or 0 when no descriptor is available; returning 0 writes
    // nothing.
    CMessageOut::Show(OutputMessagePriority::Warning, MSG_OPENING_IN_NO_ELEMENT,
                      std::to_wstring(element ? element->el.id : 0));
    return 0;
  }
  const int written = CExportAsIfcEntity::Export();
  // The host's holes are closed only once something was written.
  if (written > 0) VoidedBody_CloseHolesOfOpening(*m_host, range);
  return written;
}

void CExportAsIfcOpening::ExportProperties(CExportTypeObject* typeObject) {
  CExportAsIfcEntity::ExportProperties(typeObject);
  auto* opening = rose_cast<ifc4::IfcOpeningElement>(m_object);
  if (!opening) return;
  const int type = m_exporter->GetOpeningType();
  opening->PredefinedType(type == kOpening  ? ifc4::IfcOpeningElementTypeEnum_OPENING
                          : type == kRecess ? ifc4::IfcOpeningElementTypeEnum_RECESS
                                            : ifc4::IfcOpeningElementTypeEnum_NOTDEFINED);
  // ObjectType is set only for the two known kinds.
  if (type == kOpening) opening->ObjectType("Opening");
  if (type == kRecess) opening->ObjectType("Recess");
}

CLocalPlacement* CExportAsIfcOpening::RelateToContainer() {
  auto* opening = rose_cast<ifc4::IfcFeatureElementSubtraction>(m_object);
  CExportAsIfcEntity* parent = m_exporter->GetParentWriter();
  // With a parent writer the host is its object, even when that is not an IfcElement; then element
  // is null and the base relation is used instead of m_host.
  auto* element = parent ? rose_cast<ifc4::IfcElement>(parent->GetObject()) : m_host ? m_host->element : nullptr;
  if (!opening || !element) return CExportAsIfcEntity::RelateToContainer();
  auto* voids = ifc4::IfcRelVoidsElement::Create(opening->Design());
  CExportContext* context = CExportContext::GetCurrent();
  if (CGlobalIdGenerator* ids = context ? context->GlobalIds() : nullptr)
    ids->AssignFromName(voids, "IfcRelVoidsElement", opening);
  voids->RelatedOpeningElement(opening);
  voids->RelatingBuildingElement(element);
  if (CSpatialStructure* spatial = context ? context->Spatial() : nullptr) spatial->RecordContainer(opening, element);
  // A nested opening is placed relative to the parent exporter's placement, or gets none when the
  // parent has no exporter.
  if (parent) return parent->GetExporter() ? parent->GetExporter()->GetPlacement() : nullptr;
  // A free opening is placed relative to the host's global placement, bound to the host element's
  // IFC placement; m_hostPlacement keeps it alive as long as this writer.
  m_hostPlacement = std::make_unique<CLocalPlacement>(m_host->global);
  m_hostPlacement->SetIfcPlacement(element->ObjectPlacement<ifc4::IfcLocalPlacement>());
  return m_hostPlacement.get();
}
