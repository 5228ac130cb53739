#pragma once
// The zones of one export: spaces name the zones they belong to in a data
// group; each name becomes one IfcZone on its first mention, with the
// properties of the "IfcZone" catalog item of that name, grouping its spaces
// through one IfcRelAssignsToGroup. Part of the relationship collector.

#include <map>
#include <string>

#include <ifc4/fwd.h>
#include <velmora/export/RelationshipCollector.h>

struct ZoneRecord {
  ifc4::IfcZone* zone = nullptr;
  ifc4::IfcRelAssignsToGroup* relation = nullptr;
};

// By zone name, case-sensitive.
using ZoneMap = std::map<std::wstring, ZoneRecord>;

// A written space joins the zones its "Space_IfcZone/@IfcZoneNames" names
// (cut at "," and ";", trimmed); other objects are left alone.
void Zones_AddElement(ZoneMap& zones, const WrittenObject& written);
// The zone of that name, made on first use, groups the space once.
void Zones_AssignSpace(ZoneMap& zones, ifc4::IfcSpace* space, const wchar_t* zoneName);
// A new zone with its catalog properties (message 209 naming the space when
// the catalog has no such zone) and its group relation, entered in the map.
ZoneRecord* Zones_CreateZone(ZoneMap& zones, const wchar_t* zoneName, const wchar_t* spaceName);

class CZoneCollector : public CRelationshipPart {
 public:
  void PerElement(const WrittenObject& written) override { Zones_AddElement(m_zones, written); }
  const ZoneMap& Zones() const { return m_zones; }

 private:
  ZoneMap m_zones;
};
