// Walls of form recipes: one recipe is the wall's own body; several are parts
// of the wall, each with its own body, quantities and properties. Wall base
// quantities from the quantity monitor.
#include <memory>
#include <string>

#include <hsa/core/cvx.h>
#include <hsa/core/level.h>
#include <hsa/core/list.h>
#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/recipegen.h>
#include <stepkit/rose.h>
#include <velmora/step/StepCodec.h>

#include "engine/CurrentModel.h"
#include "engine/DataGroupListModel.h"
#include "engine/ElementQuantities.h"
#include "engine/PlacementContext.h"
#include "entities/FreeFunctions.h"
#include "ifc2x3/IfcBuildingElementPart.h"
#include "ifc2x3/IfcLocalPlacement.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcRelAggregates.h"
#include "ifc2x3/IfcRepresentation.h"
#include "ifc2x3/IfcWall.h"

namespace {

struct ListDestroy {
  void operator()(ListModel* rows) const { hsaListModel_destroy(rows, true); }
};

// The first recipe's axis as the wall's axis curve, in its symbology.
void AddAxis(ifc2x3::IfcProduct* wall, vnformrecipe* first) {
  hsa::Owned<hsaVNBrepList_free> axis;
  if (hsaVNFormRecipe_getAxis(first, axis.Out()) != 0 || !axis) return;
  vnbrep* wire = hsaVNBrepList_getBrep(axis, 0);
  if (!wire) return;
  int colour = 0, style = 0, weight = 0;
  uint32_t level = 0;
  if (hsaVNFormRecipe_getSymbology(first, &colour, &style, &weight, &level) == 0)
    hsaVNBrep_setSymbology(wire, colour, style, weight, level);
  auto* shape = rose_cast<ifc2x3::IfcProductDefinitionShape>(wall->Representation());
  if (!shape) {
    shape = ifc2x3::IfcProductDefinitionShape::Create(wall->Design());
    shape->init_Representations();
    wall->Representation(shape);
  }
  shape->SetAxisCurve(wire, nullptr, hsaVNFormRecipe_getModelRef(first));
}

ifc2x3::IfcRelAggregates* PartsRelation(ifc2x3::IfcObjectDefinition* whole) {
  for (ifc2x3::IfcRelDecomposes* relation : whole->GetIsDecomposedBy())
    if (auto* aggregates = rose_cast<ifc2x3::IfcRelAggregates>(relation)) {
      if (!aggregates->isset_RelatedObjects()) aggregates->init_RelatedObjects();
      return aggregates;
    }
  auto* aggregates = ifc2x3::IfcRelAggregates::Create(whole->Design());
  aggregates->InitGlobalIdAndOwner();
  aggregates->RelatingObject(whole);
  aggregates->init_RelatedObjects();
  return aggregates;
}

std::wstring PartIdentity(const char* wallGlobalId, int recipe) {
  std::wstring text = wcs2ifc_Decode(wallGlobalId ? wallGlobalId : "", CP_UTF8).c_str();
  return text.append(L" part ").append(std::to_wstring(recipe + 1));
}

bool LevelHidden(vnformrecipe* recipe) {
  bool displayed = true;
  PlxModelRef* model = hsaVNFormRecipe_getModelRef(recipe);
  return model && hsaLevel_getDisplay(&displayed, model, hsaVNFormRecipe_getLevel(recipe)) == 0 && !displayed;
}

}  // namespace

namespace ifc2x3 {

VNTarquenResult IfcWall::AddFormRecipes(vnformrecipelist** recipes, const vnwstring* fallbackName, ListModel* rows,
                                        VNTarquenModel* model, double tolerance, double maxFacetLength,
                                        const vnidlist* ids, bool useIds) {
  if (!recipes || !*recipes || hsaVNFormRecipeList_getCount(*recipes) == 0) return VNTarquen_FAILURE;
  if (hsaVNFormRecipeList_getCount(*recipes) == 1)
    return IfcProduct::AddFormRecipes(recipes, fallbackName, rows, model, tolerance, maxFacetLength, ids, useIds);

  vnformrecipe* first = hsaVNFormRecipeList_getFormRecipe(*recipes, 0);
  if (const VNTarquenResult identity = useIds ? SetHostIdList(ids, false) : SetGlobalIdFromRecipe(first);
      identity != VNTarquen_SUCCESS)
    return identity;
  AddAxis(this, first);
  const double scale = CurrentModelContext_getScaleUORsToMeters(CurrentModelContext_get());
  DRange3d range;
  if (hsaVNFormRecipeList_getRange(*recipes, &range) == 0) AddBoundingBox(&range, scale, false);

  IfcRelAggregates* parts = PartsRelation(this);
  const Transform identity = Transform::Identity();
  int made = 0;
  for (int i = 0; vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(*recipes, i); ++i) {
    if (LevelHidden(recipe)) continue;
    auto* part = IfcBuildingElementPart::Create(Design());
    part->InitGlobalIdAndOwner();
    // The leaves share the wall's host ids: a part is named after the wall and its recipe's
    // place in the list, apart from both and the same in every export.
    part->SetGlobalIdFromName(PartIdentity(GlobalId(), i).c_str());
    part->ObjectPlacement(PlacementContext::GetCurrent()->GetLocalPlacement(&identity, this, true));
    {
      // The part is measured on its own recipe.
      hsa::Owned<hsaVNFormRecipeList_free> own;
      if (hsaVNFormRecipe_duplicate(own.Out(), recipe) == 0) part->SetQuantityMonitorFromFormRecipes(own, scale, false);
    }
    if (part->AddFormRecipe(*recipes, i, fallbackName, rows, tolerance, maxFacetLength, nullptr, true, -1) !=
        VNTarquen_SUCCESS) {
      Product_trashWithShape(part);
      continue;
    }
    ++made;
    part->Name(std::to_string(made).c_str());
    part->Description("");
    part->SetRepresentationContexts();
    parts->RelatedObjects().add(part);
    std::unique_ptr<ListModel, ListDestroy> quantities(DataGroupListModel_create(false));
    part->ExportBaseQuantities(quantities.get());
    part->SetFromListModel(quantities.get());
  }
  return made > 0 ? VNTarquen_SUCCESS : VNTarquen_FAILURE;
}

void IfcWall::AddBaseQuantities() {
  if (ElementQuantities* monitor = GetQuantityMonitor()) {
    monitor->AddBaseQuantity(L"GrossSideArea", monitor->GetSideArea(true, 0.5));
    monitor->AddBaseQuantity(L"NetSideArea", monitor->GetSideArea(false, 0.5));
    monitor->AddBaseQuantity(L"GrossFootprintArea", monitor->GetBaseArea(true));
    monitor->AddBaseQuantity(L"NetFootprintArea", monitor->GetBaseArea(false));
    monitor->AddBaseQuantity(L"Length", monitor->GetLengthAlongRecipes());
  }
  IfcProduct::AddBaseQuantities();
}

}  // namespace ifc2x3
