// Representation maps of shared geometry, by name: one IfcRepresentationMap
// per shared shape, referred to by the mapped items of every element that
// shows it. The instances belong to the toolkit's design.
#pragma once

#include <map>
#include <string>

namespace ifc2x3 {
class IfcRepresentation;
class IfcRepresentationMap;
}  // namespace ifc2x3

class SharedGeometryMap {
 public:
  struct Entry {
    ifc2x3::IfcRepresentation* representation = nullptr;
    ifc2x3::IfcRepresentationMap* map = nullptr;
  };

  SharedGeometryMap() = default;

  // Null for a name never added.
  Entry* FindRepresentationMap(const wchar_t* name);
  // A new map of the representation at the world origin stored under the
  // name (replacing an earlier one); null when no map can be made.
  Entry* AddRepresentationMap(const wchar_t* name, ifc2x3::IfcRepresentation* representation);

 private:
  std::map<std::wstring, Entry> m_maps;
};
