#include "engine/SharedGeometryMap.h"

#include <stepkit/rose.h>

#include "ifc2x3/IfcAxis2Placement.h"
#include "ifc2x3/IfcAxis2Placement3D.h"
#include "ifc2x3/IfcRepresentation.h"
#include "ifc2x3/IfcRepresentationMap.h"

SharedGeometryMap::Entry* SharedGeometryMap::FindRepresentationMap(const wchar_t* name) {
  if (!name) return nullptr;
  const auto found = m_maps.find(name);
  return found == m_maps.end() ? nullptr : &found->second;
}

SharedGeometryMap::Entry* SharedGeometryMap::AddRepresentationMap(const wchar_t* name,
                                                                  ifc2x3::IfcRepresentation* representation) {
  if (!name || !representation) return nullptr;
  RoseDesign* design = representation->Design();
  auto* origin = ifc2x3::IfcAxis2Placement3D::Create(design);
  auto* map = ifc2x3::IfcRepresentationMap::Create(design);
  if (!origin || !map) return nullptr;
  origin->SetToWorld();
  ifc2x3::IfcAxis2Placement select = ifc2x3::IfcAxis2Placement::Create(design);
  select._IfcAxis2Placement3D(origin);
  map->MappingOrigin(select);
  map->MappedRepresentation(representation);
  Entry& entry = m_maps[name];
  entry.representation = representation;
  entry.map = map;
  return &entry;
}
