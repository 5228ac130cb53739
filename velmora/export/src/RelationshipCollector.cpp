/*
 * Owns the export's relationship parts and an element registry, and hands each written object to
 * the parts in a fixed order. The constructor fills every part slot. SetPart can replace or empty
 * a slot, and every dispatch skips empty slots. Before any part sees an object, an element with no
 * aggregating object is registered. Finish finishes the listed parts first and the registry last.
 */
#include <velmora/export/RelationshipCollector.h>

#include <ifc4/IfcElement.h>
#include <velmora/export/MaterialAssociations.h>
#include <velmora/export/WallConnections.h>
#include <velmora/export/NamedGroups.h>
#include <velmora/export/PortConnections.h>
#include <velmora/export/SystemGroups.h>
#include <velmora/export/OpeningFills.h>
#include <velmora/export/VoidHosts.h>
#include <velmora/export/Zones.h>

namespace {

using Kind = CRelationshipCollector::PartKind;

// The order in which the parts see each written object, and the order in
// which those with a finishing step finish.
constexpr Kind kPerElementOrder[] = {Kind::VoidHosts, Kind::OpeningFills, Kind::WallConnections, Kind::Ports,
                                     Kind::Groups,    Kind::Systems,      Kind::Zones,           Kind::Materials};
// Only these four parts get a finishing call. VoidHosts, OpeningFills, Zones and Materials are
// never finished here.
constexpr Kind kFinishOrder[] = {Kind::WallConnections, Kind::Ports, Kind::Systems, Kind::Groups};

}  // namespace

CRelationshipCollector::CRelationshipCollector() : m_registry(std::make_unique<CElementRegistry>()) {
  m_parts[WallConnections] = std::make_unique<CWallConnections>();
  m_parts[Ports] = std::make_unique<PortConnectionRegistry>();
  m_parts[Groups] = std::make_unique<CNamedGroups>();
  m_parts[Systems] = std::make_unique<CSystemGroups>();
  m_parts[OpeningFills] = std::make_unique<COpeningFills>();
  m_parts[Zones] = std::make_unique<CZoneCollector>();
  m_parts[Materials] = std::make_unique<CMaterialAssociations>();
  m_parts[VoidHosts] = std::make_unique<CVoidHosts>();
}

CRelationshipCollector::~CRelationshipCollector() {
  m_registry.reset();
  for (auto& part : m_parts) part.reset();
}

// A kind outside [0, PartCount) is ignored. A null part empties the slot, so that part is skipped
// in each dispatch and its typed accessor returns null.
void CRelationshipCollector::SetPart(PartKind kind, std::unique_ptr<CRelationshipPart> part) {
  if (kind >= 0 && kind < PartCount) m_parts[kind] = std::move(part);
}

CSystemGroups* CRelationshipCollector::SystemCollector() const {
  // Null when the slot is empty, or when SetPart put a part of another class there.
  return dynamic_cast<CSystemGroups*>(m_parts[Systems].get());
}

CVoidHosts* CRelationshipCollector::VoidHostCollector() const {
  return dynamic_cast<CVoidHosts*>(m_parts[VoidHosts].get());
}

void CRelationshipCollector::PerElement(const WrittenObject& written) {
  // Only elements with no aggregating object are registered, and this happens before any part runs
  // on the object.
  if (auto* element = rose_cast<ifc4::IfcElement>(written.object); element && !written.hasAggregatingObject)
    m_registry->Register(element, written.idPath);
  for (const Kind kind : kPerElementOrder)
    if (CRelationshipPart* part = m_parts[kind].get()) part->PerElement(written);
}

void CRelationshipCollector::Finish() {
  for (const Kind kind : kFinishOrder)
    if (CRelationshipPart* part = m_parts[kind].get()) part->Finish();
  // The registry finishes after every part, so it has seen all parts' finishing steps first.
  m_registry->Finish();
}

void CRelationshipCollector::ExportNamedGroups(PlxModelRef* model) {
  // The per-model step of named groups runs only through this call, never from PerElement or
  // Finish.
  if (CRelationshipPart* groups = m_parts[Groups].get()) groups->PerModel(model);
}
