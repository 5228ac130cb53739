#pragma once
// What the spatial structure and the relationship collector read of one class
// writer once it has written its object: the object, the host id path of its
// element exporter, whether the exporter was made as a part under an assembly
// of its parent, and the element's world range, asked only when a storey has
// to be chosen for the element itself. The writer fills it in; the
// collector's parts reach the writer through it.

#include <functional>

#include <hsa/geomtypes.h>

class CExportAsIfcEntity;
struct CMaterialSource;
class RoseObject;
struct vnidlist;

struct WrittenObject {
  RoseObject* object = nullptr;
  // The exporter's host id path (its order); null when it has none.
  const vnidlist* idPath = nullptr;
  // Written as a part under an assembly made by its parent exporter.
  bool hasAggregatingObject = false;
  // The element's range in world coordinates (host units); false without one.
  std::function<bool(DRange3d&)> worldRange;
  // The element's material names and its parts written as shape aspects;
  // false (or unset) when its exporter gives none.
  std::function<bool(CMaterialSource&)> materials;
  CExportAsIfcEntity* writer = nullptr;
};
