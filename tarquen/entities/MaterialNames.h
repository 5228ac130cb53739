// The material names of a product's material select, as the import reads them.
#pragma once

#include <tarquen/EntityTypes.h>

namespace ifc2x3 {
class IfcMaterialSelect;
}  // namespace ifc2x3

// A held layer set usage gives its layers' names, a held material its name;
// any other member gives 0 and leaves out untouched.
VNTarquenResult IfcMaterialSelect_getMaterialNames(const ifc2x3::IfcMaterialSelect& select, vnwstringlist** out);
