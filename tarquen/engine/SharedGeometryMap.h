// The model's register of shared shapes: one representation map per shared
// name, and the name under which an element's geometry is shared (given by
// the caller, or for mechanical elements made from the catalog type and item
// while the element's values at a few data-group paths equal those of the
// first element of that name).
#pragma once

#include <map>
#include <string>

#include <tarquen/EntityTypes.h>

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
  static constexpr int NAME_CHARS = 512;

  SharedGeometryMap() = default;
  ~SharedGeometryMap();
  SharedGeometryMap(const SharedGeometryMap&) = delete;
  SharedGeometryMap& operator=(const SharedGeometryMap&) = delete;

  // False: do not share.
  bool GetSharedName(vnwstringlist* givenName, KCElementDescr* element, ListModel* rows, wchar_t out[NAME_CHARS]);
  // `paths` ends with a null entry.
  bool MatchDataGroupValues(ListModel* rows, const wchar_t* const* paths, wchar_t out[NAME_CHARS]);
  // Null for a name never added.
  Entry* FindRepresentationMap(const wchar_t* name);
  // A new map of the representation, placed at the world origin; replaces the
  // entry of a name added before.
  Entry* AddRepresentationMap(const wchar_t* name, ifc2x3::IfcRepresentation* representation);

 private:
  // The reference table of the name, made from the catalog defaults of the
  // first element of the name; null when those cannot be read.
  ListModel* ReferenceValues(const wchar_t* name, ListModel* rows, const wchar_t* catalogType,
                             const wchar_t* catalogItem, const wchar_t* const* paths);

  std::map<std::wstring, Entry> m_maps;
  std::map<std::wstring, ListModel*> m_referenceValues;  // owned
  int m_shareByDataGroups = -1;                          // -1 until read
};

SharedGeometryMap* SharedGeometryMap_construct();
int SharedGeometryMap_free(SharedGeometryMap** map);

// The compared data-group paths of mechanical elements, null-terminated.
extern const wchar_t* const SharedGeometryMap_MECHANICAL_PATHS[];
