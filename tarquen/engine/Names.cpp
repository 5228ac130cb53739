#include "engine/Names.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <hsa/framework/ids.h>

#include "ifc2x3/IfcBuilding.h"
#include "ifc2x3/IfcBuildingStorey.h"
#include "ifc2x3/IfcElement.h"
#include "ifc2x3/IfcGrid.h"
#include "ifc2x3/IfcRelAggregates.h"
#include "ifc2x3/IfcRelContainedInSpatialStructure.h"
#include "ifc2x3/IfcSpace.h"
#include "ifc2x3/SetOfIfcRelAggregates.h"

namespace {

bool HasText(const char* text) { return text && *text; }

// The object that the first aggregation relation of `part` names as whole.
ifc2x3::IfcObjectDefinition* FirstWhole(ifc2x3::IfcObjectDefinition* part) {
  const std::unique_ptr<ifc2x3::SetOfIfcRelAggregates> relations(part->GetDecomposes());
  ifc2x3::IfcRelAggregates* first = relations && relations->size() > 0 ? (*relations)[0] : nullptr;
  return first ? rose_cast<ifc2x3::IfcObjectDefinition>(rose_resolve(first->GetObject("RelatingObject"))) : nullptr;
}

void StoreyAndBuildingNames(ifc2x3::IfcBuildingStorey* storey, vnwstringlist** storeyOut, vnwstringlist** buildingOut) {
  std::string name;
  if (HasText(storey->Name()))
    name = storey->Name();
  else if (HasText(storey->LongName()))
    name = storey->LongName();
  else
    name = std::string("Storey ID# ").append(std::to_string(storey->EntityId()));
  if (storeyOut) hsaVNWStringList_constructFromCharString(storeyOut, name.c_str());
  if (!buildingOut) return;
  auto* building = rose_cast<ifc2x3::IfcBuilding>(FirstWhole(storey));
  if (!building) return;
  const char* buildingName = building->isset_Name()       ? building->Name()
                             : building->isset_LongName() ? building->LongName()
                                                          : "AnonymousBuilding";
  hsaVNWStringList_constructFromCharString(buildingOut, buildingName);
}

void ClearOutputs(vnwstringlist** storey, vnwstringlist** building) {
  if (storey) *storey = nullptr;
  if (building) *building = nullptr;
}

}  // namespace

// Followed step by step, each product once, so that any depth of wholes ends at its storey and
// a file whose wholes make a cycle ends at none. Every product met on the way has the storey the
// walk ends at: with a memo, each is answered from it next time, and a walk stops at the first
// product it already holds, so that a chain of wholes is walked once, not once per product in it.
ifc2x3::IfcBuildingStorey* ProductStorey(ifc2x3::IfcProduct* product, ProductStoreys* memo) {
  std::vector<const ifc2x3::IfcProduct*> path;
  const auto found = [&](ifc2x3::IfcBuildingStorey* storey) {
    if (memo)
      for (const ifc2x3::IfcProduct* met : path) memo->emplace(met, storey);
    return storey;
  };
  std::unordered_set<const ifc2x3::IfcProduct*> seen;
  while (product && seen.insert(product).second) {
    if (memo) {
      if (const auto known = memo->find(product); known != memo->end()) return found(known->second);
      path.push_back(product);
    }
    auto* element = rose_cast<ifc2x3::IfcElement>(product);
    if (!element) {
      if (!rose_cast<ifc2x3::IfcSpace>(product) && !rose_cast<ifc2x3::IfcGrid>(product)) return found(nullptr);
      return found(rose_cast<ifc2x3::IfcBuildingStorey>(FirstWhole(product)));
    }
    const auto relations = element->UsedIn(ifc2x3::IfcRelContainedInSpatialStructure::Domain(), "RelatedElements");
    auto* first = relations.empty() ? nullptr : rose_cast<ifc2x3::IfcRelContainedInSpatialStructure>(relations.front());
    RoseObject* structure = first ? rose_resolve(first->GetObject("RelatingStructure")) : nullptr;
    if (auto* level = rose_cast<ifc2x3::IfcBuildingStorey>(structure)) return found(level);
    if (auto* holder = rose_cast<ifc2x3::IfcProduct>(structure)) {
      if (rose_cast<ifc2x3::IfcElement>(holder)) return found(nullptr);
      product = holder;
      continue;
    }
    // A part of an element (a slab of a roof) is where its whole is.
    product = rose_cast<ifc2x3::IfcElement>(FirstWhole(element));
  }
  return found(nullptr);
}

int ProductStoreyAndBuildingNames(ifc2x3::IfcProduct* product, vnwstringlist** storey, vnwstringlist** building,
                                  ProductStoreys* memo) {
  ClearOutputs(storey, building);
  if (ifc2x3::IfcBuildingStorey* level = product ? ProductStorey(product, memo) : nullptr)
    StoreyAndBuildingNames(level, storey, building);
  return 0;
}

int ElementStoreyAndBuildingNames(ifc2x3::IfcElement* element, vnwstringlist** storey, vnwstringlist** building) {
  return ProductStoreyAndBuildingNames(element, storey, building);
}
