#pragma once
// Shared definitions of one IFC4 export: the first element of a definition
// name defines the geometry, written once as a representation map; every
// element of that name refers to it through a mapped item whose operator
// carries the element's placement, rotation, mirroring and scale.

#include <map>
#include <string>

#include <ifc4/fwd.h>

class CLocalPlacement;
struct vnbreplist;

class CRepMapCache {
 public:
  CRepMapCache();
  ~CRepMapCache();  // the map only; the instances belong to the design
  CRepMapCache(const CRepMapCache&) = delete;
  CRepMapCache& operator=(const CRepMapCache&) = delete;

  // The mapped item of an element of the named definition; the map is made
  // from the element's body (asked only then) when the name has none yet.
  // Null when no map can be made; a later element of the name tries again.
  template <class GetBody>
  ifc4::IfcMappedItem* MappedItem(const wchar_t* name, const CLocalPlacement& placement, GetBody&& getBody) {
    ifc4::IfcRepresentationMap* map = Find(name);
    if (!map) map = CreateMap(name, getBody(), placement);
    return map ? MappedItemFor(map, placement) : nullptr;
  }
  // The map of a name (compared exactly), or null.
  ifc4::IfcRepresentationMap* Find(const wchar_t* name) const;
  // The map of the body (B-reps relative to the placement) in the element's own
  // coordinates, kept under the name; null without body or representation.
  ifc4::IfcRepresentationMap* CreateMap(const wchar_t* name, vnbreplist* body, const CLocalPlacement& placement);
  // A new mapped item: the element's own coordinates seen from its placement.
  ifc4::IfcMappedItem* MappedItemFor(ifc4::IfcRepresentationMap* map, const CLocalPlacement& placement);

 private:
  std::map<std::wstring, ifc4::IfcRepresentationMap*, std::less<>> m_maps;
};
