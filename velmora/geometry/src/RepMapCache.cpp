/*
 * Keeps IFC representation maps by name, so a shared body is written once and then placed by
 * mapped items. CreateMap moves a copy of the body from host coordinates into the placement's own
 * frame, builds its body representation and stores the map. MappedItemFor then places that map for
 * one instance through a transformation operator. Find returns a map stored earlier under the same
 * name.
 */
#include <velmora/geometry/RepMapCache.h>

#include <string_view>

#include <hsa/geom/brep.h>
#include <ifc4/IfcCartesianTransformationOperator3D.h>
#include <ifc4/IfcMappedItem.h>
#include <ifc4/IfcRepresentationMap.h>
#include <ifc4/IfcShapeRepresentation.h>
#include <velmora/geometry/GeometryCache.h>
#include <velmora/geometry/LocalPlacement.h>
#include <velmora/geometry/Representations.h>
#include <velmora/geometry/ExportAccess.h>

CRepMapCache::CRepMapCache() = default;
CRepMapCache::~CRepMapCache() = default;

ifc4::IfcRepresentationMap* CRepMapCache::Find(const wchar_t* name) const {
  if (!name) return nullptr;
  // A null name finds nothing; the lookup uses a view of the name, so no string is built.
  const auto it = m_maps.find(std::wstring_view(name));
  return it == m_maps.end() ? nullptr : it->second;
}

ifc4::IfcRepresentationMap* CRepMapCache::CreateMap(const wchar_t* name, vnbreplist* body,
                                                    const CLocalPlacement& placement) {
  CGeometryCache* cache = vgeo::Cache();
  Transform hostInverse;
  // The host transform must be invertible; otherwise no map is made and nothing is stored.
  if (!name || !body || !cache || !hostInverse.InverseOf(placement.HostTransform())) return nullptr;
  vnbreplist* own = nullptr;
  // The body is duplicated so the caller's list is not moved by the transform below.
  if (hsaVNBrepList_duplicate(&own, body) != HSA_SUCCESS) return nullptr;
  // The copy is moved by the inverse host transform combined with the placement, so the geometry
  // is stored in the map's own frame.
  const Transform toOwn = hostInverse * placement.Placement();
  hsaVNBrepList_transform(own, &toOwn);
  CRepresentations representations;
  representations.AddBodies(own, false);
  // The copy is freed once AddBodies has built IFC items from it; only those items are used
  // afterwards.
  hsaVNBrepList_free(&own);
  ifc4::IfcShapeRepresentation* representation = representations.MakeBodyRepresentation();
  if (!representation) return nullptr;
  auto* map = ifc4::IfcRepresentationMap::Create(vgeo::Design());
  if (!map) return nullptr;
  // The map's origin is the world placement; each instance's position is carried by the mapped
  // item's operator instead.
  map->MappingOrigin(cache->WorldPlacement(3));
  map->MappedRepresentation(representation);
  // emplace leaves an existing map under the same name in place, but the new map is still
  // returned.
  m_maps.emplace(name, map);
  return map;
}

ifc4::IfcMappedItem* CRepMapCache::MappedItemFor(ifc4::IfcRepresentationMap* map, const CLocalPlacement& placement) {
  CGeometryCache* cache = vgeo::Cache();
  if (!map || !cache) return nullptr;
  // A mapping that cannot be written (a scale of 0 or beyond the reals) maps nothing.
  ifc4::IfcCartesianTransformationOperator3D* target =
      cache->TransformationOperator(placement.Inverse() * placement.HostTransform());
  if (!target) return nullptr;
  auto* item = ifc4::IfcMappedItem::Create(vgeo::Design());
  if (!item) return nullptr;
  item->MappingSource(map);
  item->MappingTarget(target);
  return item;
}
