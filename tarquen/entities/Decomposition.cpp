// The decomposition relations of an object: those it is part of and those
// that break it down, and whether it is a part of a given whole.
#include "ifc2x3/IfcObjectDefinition.h"
#include "ifc2x3/IfcRelAggregates.h"
#include "ifc2x3/IfcRelDecomposes.h"
#include "ifc2x3/SetOfIfcRelAggregates.h"

namespace ifc2x3 {

SetOfIfcRelAggregates* IfcObjectDefinition::GetDecomposes() {
  // Outside any design: the caller owns the set and deletes it after use.
  SetOfIfcRelAggregates* relations = SetOfIfcRelAggregates::Create(nullptr);
  if (!relations) return nullptr;
  for (RoseObject* object : UsedIn(IfcRelAggregates::Domain(), "RelatedObjects"))
    if (auto* relation = rose_cast<IfcRelAggregates>(object)) relations->add(relation);
  return relations;
}

bool IfcObjectDefinition::IsPartOf(IfcObjectDefinition* part, IfcObjectDefinition* whole) {
  if (!part || !whole) return false;
  for (RoseObject* object : part->UsedIn(IfcRelAggregates::Domain(), "RelatedObjects"))
    if (auto* relation = rose_cast<IfcRelAggregates>(object); relation && relation->RelatingObject() == whole)
      return true;
  return false;
}

std::vector<IfcRelDecomposes*> IfcObjectDefinition::GetIsDecomposedBy() {
  std::vector<IfcRelDecomposes*> relations;
  for (RoseObject* object : UsedIn(IfcRelDecomposes::Domain(), "RelatingObject"))
    if (auto* relation = rose_cast<IfcRelDecomposes>(object)) relations.push_back(relation);
  return relations;
}

}  // namespace ifc2x3
