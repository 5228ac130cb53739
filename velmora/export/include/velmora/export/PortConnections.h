#pragma once
// The distribution ports of mechanical elements: each connection end of a
// written element becomes an IfcDistributionPort nested under it, named and
// typed from its data groups; connections between two written elements become
// IfcRelConnectsPorts at the end of the export. Part of the relationship
// collector.

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include <hsa/geomtypes.h>
#include <ifc4/fwd.h>
#include <velmora/export/RelationshipCollector.h>

class CExportAsIfcEntity;
class ElementRefBase;

namespace Corvane::Building::Mechanical {
struct ConnectionCursor;
}

class PortConnectionRegistry : public CRelationshipPart {
 public:
  // A host element: its id (stable between exports, so that the order of a
  // connection's two ends is too) and its model.
  using Identity = std::pair<uint64_t, const PlxModelRef*>;
  using Key = std::pair<Identity, Identity>;
  struct Port {
    ifc4::IfcDistributionPort* port = nullptr;
    DPoint3d origin{};  // of the end's cursor, in active-model coordinates
  };
  // Both sides of the connections between two elements, in key order; each
  // side's ports in the order they were registered.
  struct Entry {
    std::array<ifc4::IfcObjectDefinition*, 2> objects{};
    std::array<std::vector<Port>, 2> ports;
  };

  void PerElement(const WrittenObject& written) override { ExportPorts(written.writer); }
  void Finish() override { WriteConnections(); }

  // The ports of the writer's element when it is a host mechanical element.
  void ExportPorts(CExportAsIfcEntity* writer);
  // One IfcRelConnectsPorts per pair of connected ends whose two elements
  // were written, under completion bar 249.
  void WriteConnections();

  const std::map<Key, Entry>& Entries() const { return m_entries; }
  // The key of two identities, lower first; answers the end (0 or 1) of `own`.
  static int OrderKey(const Identity& own, const Identity& other, Key& key);
  // Pairs the ports of the two sides: ends whose cursors meet within the
  // tolerance, then the rest in registration order. Indexes into the sides.
  static std::vector<std::pair<size_t, size_t>> PairPorts(const Entry& entry, double tolerance);

 private:
  void ExportElementPorts(CExportAsIfcEntity* writer);
  ifc4::IfcDistributionPort* CreatePort(CExportAsIfcEntity* writer, ifc4::IfcObjectDefinition* object, int end,
                                        const Corvane::Building::Mechanical::ConnectionCursor& cursor,
                                        ifc4::IfcRelNests*& nests);
  void RegisterConnection(const Identity& own, ifc4::IfcObjectDefinition* object, const Port& port,
                          const Identity& other);
  void WriteConnection(const Entry& entry, double tolerance);

  std::map<Key, Entry> m_entries;
};
