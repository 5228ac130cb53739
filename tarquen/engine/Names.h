// Names of the storey and the building that hold a product of a data set
// read back; unnamed ones get a made-up name.
#pragma once

#include <unordered_map>

#include <hsa/framework/types.h>
#include <tarquen/TarquenApi.h>

namespace ifc2x3 {
class IfcBuildingStorey;
class IfcElement;
class IfcProduct;
class IfcSpatialStructureElement;
}  // namespace ifc2x3

// The holders found for products of one data set while it is read (null: in none).
using ProductHolders = std::unordered_map<const ifc2x3::IfcProduct*, ifc2x3::IfcSpatialStructureElement*>;

// Both outputs (when given) are set to null first, each to a new list only
// when a name is found. 0.
int ProductStoreyAndBuildingNames(ifc2x3::IfcProduct* product, vnwstringlist** storey, vnwstringlist** building,
                                  ProductHolders* memo = nullptr);
// The same through the element's spatial containment.
int ElementStoreyAndBuildingNames(ifc2x3::IfcElement* element, vnwstringlist** storey, vnwstringlist** building);
// The storey, building or site that holds a product: the one that contains it, else the one that
// holds the product (a space, an element) that contains it or the whole it is a part of; null when
// there is none, or for a cycle. A storey's holder is its building, a building's its site. A memo
// given answers what it holds and keeps what is found, for every product the search passes.
ifc2x3::IfcSpatialStructureElement* ProductHolder(ifc2x3::IfcProduct* product, ProductHolders* memo = nullptr);
// The holder when it is a storey, else null.
ifc2x3::IfcBuildingStorey* ProductStorey(ifc2x3::IfcProduct* product, ProductHolders* memo = nullptr);
// The kind of the product's holder, and the holder's name (a storey's or building's, made up for an
// unnamed one; none for a site) as a new list.
VNTarquenHolder ProductHolderAndName(ifc2x3::IfcProduct* product, vnwstringlist** name, ProductHolders* memo = nullptr);
