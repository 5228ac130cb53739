// Systems the exported elements join by the values of their data groups, related at save to the
// spatial structure elements that contain their members.
#pragma once

#include <cstdio>
#include <map>
#include <string>

#include <tarquen/EntityTypes.h>

class RoseObject;
namespace ifc2x3 {
class IfcRelAssignsToGroup;
}

class SystemGroups {
 public:
  SystemGroups() = default;
  // The systems that the values of the view definition's system paths in the
  // rows name: the entity joins each (IFC_EXP_UseSystemsDG 0: none).
  void AddElementByDataGroups(RoseObject* entity, ListModel* rows);
  // Every system serves the spatial structure elements that contain its members.
  void SavePass();

  // The systems in the crash-recovery state file, and found again in the restored data set.
  void Dump(FILE* stream);
  // False when the table cannot be read back.
  bool Read(FILE* stream);

  // By "<system name>,<data group>.<property>": one name from two paths makes two systems.
  const std::map<std::wstring, ifc2x3::IfcRelAssignsToGroup*>& Systems() const { return m_systems; }

 private:
  ifc2x3::IfcRelAssignsToGroup* MakeSystem(const std::wstring& name, const std::wstring& key);

  std::map<std::wstring, ifc2x3::IfcRelAssignsToGroup*> m_systems;
};
