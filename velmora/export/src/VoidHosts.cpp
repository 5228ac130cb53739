/*
 * Collects exported elements that can host openings, each with its world range and global
 * transform, and later picks the host for an opening's range. PerElement is called for each
 * written object and fills m_hosts. Find passes all the stored ranges to hostdata::VoidedHost and
 * returns the matching record.
 */
#include <velmora/export/VoidHosts.h>

#include <algorithm>

#include <hostdata/Openings.h>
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
  // Feature elements, such as openings themselves, are never hosts. Nothing is collected when the
  // current options do not allow IfcOpeningElement.
  if (!element || !exporter || rose_isa(element, ifc4::IfcFeatureElement::Domain()) ||
      !CExportOptions::CurrentlyAllows(ifc4::IfcOpeningElement::Domain(), true))
    return;
  const CLocalPlacement* placement = exporter->GetPlacement();
  VoidHost host;
  host.element = element;
  // The element is dropped when it has no placement, when its world range is unavailable, or when
  // that range is empty.
  if (!placement || !exporter->GetWorldRange(host.world) || host.world.IsEmpty()) return;
  placement->GetGlobalTransform(host.global);
  m_hosts.push_back(host);
}

std::optional<VoidHost> CVoidHosts::Find(const DRange3d& opening) const {
  std::vector<DRange3d> ranges;
  ranges.reserve(m_hosts.size());
  for (const VoidHost& host : m_hosts) ranges.push_back(host.world);
  // The ranges are built in m_hosts order, so the index VoidedHost returns can be used directly on
  // m_hosts.
  const std::optional<size_t> best = hostdata::VoidedHost(opening, ranges, CExpKemEntity::PointTolerance());
  if (!best) return std::nullopt;
  // Returns a copy of the host record.
  return m_hosts[*best];
}
