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
#include "ifc2x3/IfcSite.h"
#include "ifc2x3/IfcSpace.h"
#include "ifc2x3/IfcSpatialStructureElement.h"
#include "ifc2x3/SetOfIfcRelAggregates.h"

namespace {

bool HasText(const char* text) { return text && *text; }

// The object that the first aggregation relation of `part` names as whole.
ifc2x3::IfcObjectDefinition* FirstWhole(ifc2x3::IfcObjectDefinition* part) {
  const std::unique_ptr<ifc2x3::SetOfIfcRelAggregates> relations(part->GetDecomposes());
  ifc2x3::IfcRelAggregates* first = relations && relations->size() > 0 ? (*relations)[0] : nullptr;
  return first ? rose_cast<ifc2x3::IfcObjectDefinition>(rose_resolve(first->GetObject("RelatingObject"))) : nullptr;
}

const char* BuildingName(ifc2x3::IfcBuilding* building) {
  return building->isset_Name()       ? building->Name()
         : building->isset_LongName() ? building->LongName()
                                      : "AnonymousBuilding";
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
  hsaVNWStringList_constructFromCharString(buildingOut, BuildingName(building));
}

void ClearOutputs(vnwstringlist** storey, vnwstringlist** building) {
  if (storey) *storey = nullptr;
  if (building) *building = nullptr;
}

}  // namespace

// Followed step by step, each product once, so that any depth of wholes ends at its holder and a
// file whose wholes make a cycle ends at none. Every product met on the way has the holder the walk
// ends at: with a memo, each is answered from it next time, and a walk stops at the first product it
// already holds, so that a chain of wholes is walked once, not once per product in it.
ifc2x3::IfcSpatialStructureElement* ProductHolder(ifc2x3::IfcProduct* product, ProductHolders* memo) {
  const ifc2x3::IfcProduct* start = product;
  std::vector<const ifc2x3::IfcProduct*> path;
  const auto found = [&](ifc2x3::IfcSpatialStructureElement* holder) {
    if (memo)
      for (const ifc2x3::IfcProduct* met : path) memo->emplace(met, holder);
    return holder;
  };
  std::unordered_set<const ifc2x3::IfcProduct*> seen;
  while (product && seen.insert(product).second) {
    if (auto* spatial = rose_cast<ifc2x3::IfcSpatialStructureElement>(product);
        spatial && product != start && !rose_cast<ifc2x3::IfcSpace>(product))
      return found(spatial);
    if (memo) {
      if (const auto known = memo->find(product); known != memo->end()) return found(known->second);
      path.push_back(product);
    }
    const auto relations = product->UsedIn(ifc2x3::IfcRelContainedInSpatialStructure::Domain(), "RelatedElements");
    auto* first = relations.empty() ? nullptr : rose_cast<ifc2x3::IfcRelContainedInSpatialStructure>(relations.front());
    if (auto* holder =
            rose_cast<ifc2x3::IfcProduct>(first ? rose_resolve(first->GetObject("RelatingStructure")) : nullptr)) {
      product = holder;
      continue;
    }
    // A part (a slab of a roof, a space of a space) is where its whole is.
    product = rose_cast<ifc2x3::IfcProduct>(FirstWhole(product));
  }
  return found(nullptr);
}

ifc2x3::IfcBuildingStorey* ProductStorey(ifc2x3::IfcProduct* product, ProductHolders* memo) {
  return rose_cast<ifc2x3::IfcBuildingStorey>(ProductHolder(product, memo));
}

int ProductStoreyAndBuildingNames(ifc2x3::IfcProduct* product, vnwstringlist** storey, vnwstringlist** building,
                                  ProductHolders* memo) {
  ClearOutputs(storey, building);
  if (ifc2x3::IfcBuildingStorey* level = product ? ProductStorey(product, memo) : nullptr)
    StoreyAndBuildingNames(level, storey, building);
  return 0;
}

int ElementStoreyAndBuildingNames(ifc2x3::IfcElement* element, vnwstringlist** storey, vnwstringlist** building) {
  return ProductStoreyAndBuildingNames(element, storey, building);
}

VNTarquenHolder ProductHolderAndName(ifc2x3::IfcProduct* product, vnwstringlist** name, ProductHolders* memo) {
  if (name) *name = nullptr;
  ifc2x3::IfcSpatialStructureElement* holder = product ? ProductHolder(product, memo) : nullptr;
  if (auto* storey = rose_cast<ifc2x3::IfcBuildingStorey>(holder)) {
    StoreyAndBuildingNames(storey, name, nullptr);
    return VNTarquenHolder::kStorey;
  }
  if (auto* building = rose_cast<ifc2x3::IfcBuilding>(holder)) {
    if (name) hsaVNWStringList_constructFromCharString(name, BuildingName(building));
    return VNTarquenHolder::kBuilding;
  }
  return rose_cast<ifc2x3::IfcSite>(holder) ? VNTarquenHolder::kSite : VNTarquenHolder::kNone;
}
