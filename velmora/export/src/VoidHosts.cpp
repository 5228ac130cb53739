#include <velmora/export/VoidHosts.h>

#include <algorithm>

#include <ifc4/IfcElement.h>
#include <ifc4/IfcFeatureElement.h>
#include <ifc4/IfcOpeningElement.h>
#include <velmora/export/ExpKemEntity.h>
#include <velmora/export/ExportAsIfcEntity.h>
#include <velmora/export/ExportOptions.h>
#include <velmora/geometry/LocalPlacement.h>

void CVoidHosts::PerElement(const WrittenObject& written) {
  auto* element = rose_cast<ifc4::IfcElement>(written.object);
  CExpKemEntity* exporter = written.writer ? written.writer->GetExporter() : nullptr;
  if (!element || !exporter || rose_isa(element, ifc4::IfcFeatureElement::Domain()) ||
      !CExportOptions::CurrentlyAllows(ifc4::IfcOpeningElement::Domain(), true))
    return;
  const CLocalPlacement* placement = exporter->GetPlacement();
  VoidHost host;
  host.element = element;
  if (!placement || !exporter->GetWorldRange(host.world) || host.world.IsEmpty()) return;
  placement->GetGlobalTransform(host.global);
  m_hosts.push_back(host);
}

std::optional<VoidHost> CVoidHosts::Find(const DRange3d& opening) const {
  const double tolerance = CExpKemEntity::PointTolerance();
  const VoidHost* best = nullptr;
  double most = 0;
  for (const VoidHost& host : m_hosts) {
    const double dx = std::min(host.world.high.x, opening.high.x) - std::max(host.world.low.x, opening.low.x);
    const double dy = std::min(host.world.high.y, opening.high.y) - std::max(host.world.low.y, opening.low.y);
    const double dz = std::min(host.world.high.z, opening.high.z) - std::max(host.world.low.z, opening.low.z);
    // Ranges that only touch (a wall below a slab) share nothing.
    if (dx <= tolerance || dy <= tolerance || dz <= tolerance) continue;
    if (dx * dy * dz > most) {
      most = dx * dy * dz;
      best = &host;
    }
  }
  if (!best) return std::nullopt;
  return *best;
}
