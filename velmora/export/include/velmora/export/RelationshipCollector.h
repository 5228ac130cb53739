#pragma once
// The one place where every written object passes, so that the relationships
// that need both sides, or all members, are gathered and written at the end
// of the export: one collector per kind of relationship, each seeing every
// object in a fixed order and finishing in a fixed order. Owns the element
// registry. One per export, owned by the export context.

#include <array>
#include <memory>

#include <velmora/export/ElementRegistry.h>
#include <velmora/export/WrittenObject.h>

class CSystemGroups;
class CVoidHosts;
class PlxModelRef;

// The collector of one kind of relationship. Each decides by itself whether a
// written object concerns it.
class CRelationshipPart {
 public:
  virtual ~CRelationshipPart() = default;
  virtual void PerElement(const WrittenObject& written) = 0;
  // At the end of the export (wall connections, ports, systems, groups).
  virtual void Finish() {}
  // Once per collected model, before the export passes (named groups).
  virtual void PerModel(PlxModelRef* model) { (void)model; }
};

class CRelationshipCollector {
 public:
  // The parts in the order they are owned and deleted.
  enum PartKind : int { WallConnections, Ports, OpeningFills, Groups, Systems, Zones, Materials, VoidHosts, PartCount };

  CRelationshipCollector();
  // The registry first (message 259 for boundaries still waiting), then the
  // parts in their order.
  ~CRelationshipCollector();
  CRelationshipCollector(const CRelationshipCollector&) = delete;
  CRelationshipCollector& operator=(const CRelationshipCollector&) = delete;

  // After each written object: an IfcElement that is no part of an assembly
  // made by its parent is registered, then the elements openings may void,
  // openings and fills, wall connections, ports, groups, systems, zones and
  // materials see it.
  void PerElement(const WrittenObject& written);
  // Wall connections, ports, systems, groups.
  void Finish();
  // The named groups of one collected model, before the export passes.
  void ExportNamedGroups(PlxModelRef* model);

  void AddWaitingBoundary(ifc4::IfcRelSpaceBoundary* boundary, const vnidlist* elementPath) {
    m_registry->AddWaitingBoundary(boundary, elementPath);
  }
  void AddBoundaryCounterpart(ifc4::IfcRelSpaceBoundary2ndLevel* boundary, const vnidlist* elementPath,
                              const vnidlist* spacePath, const vnidlist* otherSpacePath,
                              const std::optional<BoundaryFace>& face = std::nullopt) {
    m_registry->AddCounterpart(boundary, spacePath, otherSpacePath, elementPath, face);
  }
  CElementRegistry& Registry() { return *m_registry; }
  // The system collector, where the ports register their system types; null
  // when another part stands in its place.
  CSystemGroups* SystemCollector() const;
  // The elements an opening of its own element may void; null when another
  // part stands in its place.
  CVoidHosts* VoidHostCollector() const;

  // Puts the collector of one kind in its place (replacing one there).
  void SetPart(PartKind kind, std::unique_ptr<CRelationshipPart> part);

 private:
  std::unique_ptr<CElementRegistry> m_registry;
  std::array<std::unique_ptr<CRelationshipPart>, PartCount> m_parts;
};
