#pragma once
// The systems of one export: the filter file's SYSTEMS entries name property
// paths whose value names an element's system; values that differ only in a
// trailing number share one system. At the end each system serves the
// spatial elements that contain its members, and a distribution system takes
// the system type most of its members' ports carry. Part of the relationship
// collector.

#include <map>
#include <set>

#include <hsa/port/wstring.h>
#include <ifc4/fwd.h>
#include <stepkit/rose.h>
#include <velmora/export/RelationshipCollector.h>

class CSystemGroups : public CRelationshipPart {
 public:
  struct Record {
    // An instance of the entry's class; null when the class is no IfcGroup.
    ifc4::IfcGroup* group = nullptr;
    ifc4::IfcRelAssignsToGroup* relation = nullptr;
    // By IfcDistributionSystemEnum value.
    std::map<int, int> portCounts;
  };

  // A port of the element carries that system type; -1 (none) is ignored.
  void AddPortSystemType(RoseObject* element, int value);
  // The element joins the system each SYSTEMS entry's property names; its
  // ports' system types are then forgotten.
  void PerElement(const WrittenObject& written) override;
  // Serviced buildings and the distribution systems' predefined types.
  void Finish() override;

  // By "<system name>,<path>".
  const std::map<WString, Record>& Records() const { return m_records; }

 private:
  void AddElement(ifc4::IfcObjectDefinition* element, const WString& path, const WString& text, RoseDomain* cls);
  Record MakeRecord(const WString& name, const WString& key, RoseDomain* cls);

  std::map<WString, Record> m_records;
  std::map<RoseObject*, std::set<int>> m_portSystemTypes;
};
