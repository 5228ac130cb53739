// Names of the storey and the building that hold a product of a data set
// read back; unnamed ones get a made-up name.
#pragma once

#include <unordered_map>

#include <hsa/framework/types.h>

namespace ifc2x3 {
class IfcBuildingStorey;
class IfcElement;
class IfcProduct;
}  // namespace ifc2x3

// The storeys found for products of one data set while it is read (null: in none).
using ProductStoreys = std::unordered_map<const ifc2x3::IfcProduct*, ifc2x3::IfcBuildingStorey*>;

// Both outputs (when given) are set to null first, each to a new list only
// when a name is found. 0.
int ProductStoreyAndBuildingNames(ifc2x3::IfcProduct* product, vnwstringlist** storey, vnwstringlist** building,
                                  ProductStoreys* memo = nullptr);
// The same through the element's spatial containment.
int ElementStoreyAndBuildingNames(ifc2x3::IfcElement* element, vnwstringlist** storey, vnwstringlist** building);
// The storey that holds a product: an element's through its spatial containment (a space that
// contains it gives its own storey; an element contained nowhere that is a part of another
// element has its whole's), a space's or grid's as the whole it is part of; else null. A memo given
// answers what it holds and keeps what is found, for every product the search passes.
ifc2x3::IfcBuildingStorey* ProductStorey(ifc2x3::IfcProduct* product, ProductStoreys* memo = nullptr);
