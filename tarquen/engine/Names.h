// Names of the storey and the building that hold a product of a data set
// read back; unnamed ones get a made-up name.
#pragma once

#include <hsa/framework/types.h>

namespace ifc2x3 {
class IfcElement;
class IfcProduct;
}  // namespace ifc2x3

// Both outputs (when given) are set to null first, each to a new list only
// when a name is found. 0.
int ProductStoreyAndBuildingNames(ifc2x3::IfcProduct* product, vnwstringlist** storey, vnwstringlist** building);
// The same through the element's spatial containment.
int ElementStoreyAndBuildingNames(ifc2x3::IfcElement* element, vnwstringlist** storey, vnwstringlist** building);
