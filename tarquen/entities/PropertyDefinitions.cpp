// The property set definitions related to an object, as the import reads them.
#include <vector>

#include "ifc2x3/IfcObject.h"
#include "ifc2x3/IfcPropertySetDefinition.h"
#include "ifc2x3/IfcRelDefinesByProperties.h"

namespace ifc2x3 {

std::vector<IfcPropertySetDefinition*> IfcObject::GetPropertySetDefinitions() {
  std::vector<IfcPropertySetDefinition*> sets;
  for (RoseObject* object : UsedIn(IfcRelDefinesByProperties::Domain(), "RelatedObjects"))
    if (auto* relation = rose_cast<IfcRelDefinesByProperties>(object))
      if (IfcPropertySetDefinition* set = relation->RelatingPropertyDefinition()) sets.push_back(set);
  return sets;
}

}  // namespace ifc2x3
