#pragma once
// The elements an opening of its own element may void: every written element
// (openings and other feature elements aside) with its world range and global
// placement, so that an opening that no element made is related to the
// element it lies in. An element must be written before such an opening to be
// found. Kept only while the filter allows openings.

#include <optional>
#include <vector>

#include <hsa/geomtypes.h>
#include <velmora/export/RelationshipCollector.h>

struct VoidHost {
  ifc4::IfcElement* element = nullptr;
  DRange3d world;
  ::Transform global;  // of the element's placement
};

class CVoidHosts : public CRelationshipPart {
 public:
  void PerElement(const WrittenObject& written) override;
  // The element whose range shares the most volume with the opening's range
  // (both in world coordinates; the first of equals); none when no range
  // overlaps it by more than the point tolerance along every axis.
  std::optional<VoidHost> Find(const DRange3d& opening) const;

 private:
  std::vector<VoidHost> m_hosts;
};
