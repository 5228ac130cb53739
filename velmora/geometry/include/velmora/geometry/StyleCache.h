#pragma once
// Colours and presentation layers of the representation items of one IFC4
// export. A colour becomes one surface style (shading over an RGB colour) and
// one style set, shared by every item of that colour through styled items; a
// host level becomes one layer (with the level's colour as its style when the
// filter allows), which holds the items of that level, or the whole
// representations when the filter excludes IfcLayeredItem.

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <hsa/geomtypes.h>
#include <ifc4/fwd.h>
#include <velmora/geometry/TolerantPointMap.h>

class PlxModelRef;
class RoseAggregate;
class RoseObject;
struct KCElementDescr;
struct vnbrep;

class CStyleCache {
 public:
  CStyleCache();
  ~CStyleCache();  // the maps and lists only; the instances belong to the design
  CStyleCache(const CStyleCache&) = delete;
  CStyleCache& operator=(const CStyleCache&) = delete;

  // Level and colour of the element's own symbology (below cell headers, the
  // first component that is not one), then StyleItem.
  void StyleFromElement(const KCElementDescr* element, ifc4::IfcRepresentationItem* item);
  // Level and rendering colour of the B-rep's first symbology, then StyleItem.
  void StyleFromBrep(const vnbrep* brep, ifc4::IfcRepresentationItem* item);
  // A styled item of the colour (none when the item's level layer carries the
  // same colour), and the item into its level's layer, or kept for the layer of
  // its representation when IfcLayeredItem is excluded. rgb: fractions 0 to 1.
  void StyleItem(uint32_t level, const DPoint3d& rgb, ifc4::IfcRepresentationItem* item);

  // When IfcLayeredItem is excluded: every representation of the shape into
  // the layer of its kept items.
  void AssignRepresentationLayers(ifc4::IfcProductDefinitionShape* shape, bool onceOnly);
  // The representation into the layer of the first of its items kept for a
  // layer (the kept records of its items are used up); with onceOnly, at most
  // once in the export.
  void AssignRepresentationLayer(ifc4::IfcShapeRepresentation* representation, bool onceOnly);

 private:
  struct Pending {
    uint32_t level;
    PlxModelRef* model;
  };
  ifc4::IfcPresentationLayerAssignment* Layer(PlxModelRef* model, uint32_t level);
  ifc4::IfcSurfaceStyle* SurfaceStyle(const DPoint3d& rgb);
  RoseAggregate* StyleSet(const DPoint3d& rgb);
  void ClaimPending(RoseObject* item, ifc4::IfcShapeRepresentation* representation, bool onceOnly, bool& stillToAssign);

  std::unordered_map<RoseObject*, std::vector<Pending>> m_pending;
  std::map<PlxModelRef*, std::map<uint32_t, ifc4::IfcPresentationLayerAssignment*>> m_layers;
  TolerantPointMap<ifc4::IfcSurfaceStyle*> m_surfaceStyles;
  TolerantPointMap<RoseAggregate*> m_styleSets;
  std::unordered_set<ifc4::IfcShapeRepresentation*> m_assigned;
};
