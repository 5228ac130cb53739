// Walls of form recipes. A standard wall is worked out before it is made: one
// body swept from the leaves' base with an axis, clips, openings and a layer
// set usage of its leaves, or one leaf that cannot be swept, its body written
// as any product's with its axis and usage. A wall of one recipe is the
// wall's own body; several are parts of the wall, each with its own body,
// quantities and properties. Wall base quantities and the thickness and
// height rows.
#include <algorithm>
#include <cwchar>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <hsa/core/cvx.h>
#include <hostdata/Identity.h>
#include <hostdata/Levels.h>
#include <hsa/core/list.h>
#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/recipegen.h>
#include <hsa/port/guid.h>
#include <stepkit/rose.h>
#include <velmora/step/StepCodec.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

#include "engine/ClipFeatures.h"
#include "engine/CompoundWall.h"
#include "engine/CurrentModel.h"
#include "engine/DataGroupListModel.h"
#include "engine/ElementExport.h"
#include "engine/ElementQuantities.h"
#include "engine/FormFeatureOpenings.h"
#include "engine/FormRecipeHelpers.h"
#include "engine/Model.h"
#include "engine/PlacementContext.h"
#include "engine/Rounding.h"
#include "engine/StandardWallBody.h"
#include "engine/SweepDescriptor.h"
#include "entities/FreeFunctions.h"
#include "entities/HostHandle.h"
#include "entities/MaterialSelects.h"
#include "ifc2x3/IfcBuildingElementPart.h"
#include "ifc2x3/IfcLocalPlacement.h"
#include "ifc2x3/IfcMaterialSelect.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcRelAggregates.h"
#include "ifc2x3/IfcRelVoidsElement.h"
#include "ifc2x3/IfcRepresentation.h"
#include "ifc2x3/IfcWallStandardCase.h"

using Corvane::IFC::CMessageOut;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;

namespace {

struct ListDestroy {
  void operator()(ListModel* rows) const { hsaListModel_destroy(rows, true); }
};

constexpr int kShrinkWrapperType = -100016;
constexpr int kCentredAlignment = 3;

// The first recipe's axis, in its symbology; false without one.
bool AxisOf(vnformrecipe* first, vnbreplist** out) {
  hsa::Owned<hsaVNBrepList_free> axis;
  if (hsaVNFormRecipe_getAxis(first, axis.Out()) != 0 || !hsaVNBrepList_getBrep(axis, 0)) return false;
  int colour = 0, style = 0, weight = 0;
  uint32_t level = 0;
  if (hsaVNFormRecipe_getSymbology(first, &colour, &style, &weight, &level) == 0)
    hsaVNBrep_setSymbology(hsaVNBrepList_getBrep(axis, 0), colour, style, weight, level);
  *out = axis.Release();
  return true;
}

// The wall's axis curve of the first brep of `axis`, in the model of the recipe it was read of.
VNTarquenResult AddAxis(ifc2x3::IfcProduct* wall, vnbreplist* axis, vnformrecipe* first) {
  vnbrep* wire = hsaVNBrepList_getBrep(axis, 0);
  if (!wire) return VNTarquen_FAILURE;
  ifc2x3::IfcProductDefinitionShape* shape = wall->GetOrMakeShape();
  return shape ? shape->SetAxisCurve(wire, nullptr, hsaVNFormRecipe_getModelRef(first)) : VNTarquen_FAILURE;
}

// Whether each leaf is swept whole by a standard wall: none of its features is one the sweep cannot
// carry and the wall does not write apart.
bool AreSweptLeaves(vnformrecipelist* leaves) {
  for (int i = 0; vnformrecipe* leaf = hsaVNFormRecipeList_getFormRecipe(leaves, i); ++i)
    if (!FormRecipe_isSweptLeaving(leaf, &ifc2x3::IfcWallStandardCase::IsExcludedLeafFeature, nullptr)) return false;
  return true;
}

// The leaves as a standard wall sees them: centred, shortest first, air
// cavities in the gaps, in the first leaf's frame when the model writes world
// coordinates. False when they cannot be arranged, or, asked for `swept`, cannot
// make one swept body.
bool PrepareLeaves(vnformrecipelist** leaves, const PlacementContext& placements, bool swept) {
  const bool world = placements.m_useWcs && hsaVNFormRecipeList_getCount(*leaves) > 1;
  Transform frame = Transform::Identity();
  if (world) {
    Transform inverse;
    vnformrecipe* first = hsaVNFormRecipeList_getFormRecipe(*leaves, 0);
    if (!first || hsaVNFormRecipe_getLocalCoords(first, &frame) != 0 || !inverse.InverseOf(frame)) return false;
    hsaVNFormRecipeList_transform(*leaves, &inverse);
  }
  FormRecipeList_changeAlignment(*leaves, kCentredAlignment);
  if (FormRecipeList_sortByLength(leaves) != VNTarquen_SUCCESS) return false;
  CompoundWall::InsertAirCavities(*leaves);
  if (!hsaVNFormRecipeList_getFormRecipe(*leaves, 0) || (swept && !AreSweptLeaves(*leaves))) return false;
  if (world) hsaVNFormRecipeList_transform(*leaves, &frame);
  return true;
}

// The layer set usage of the leaves on the wall; an equal one of the design is shared. 32768 where
// it cannot be made, nothing made left behind.
VNTarquenResult AddLayerSetUsage(ifc2x3::IfcProduct* wall, vnformrecipelist* leaves, ListModel* rows) {
  ifc2x3::IfcMaterialSelect select = ifc2x3::IfcMaterialSelect::Create(wall->Design());
  std::vector<RoseObject*> made;
  if (const VNTarquenResult usage = IfcMaterialSelect_setLayerSetUsage(select, leaves, rows, &made);
      usage != VNTarquen_SUCCESS) {
    for (RoseObject* object : made) object->MoveToTrash();
    return usage;
  }
  return wall->SetMaterial(IfcMaterialSelect_share(select, wall->Design(), &made));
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
  return hostdata::IsLevelHidden(hsaVNFormRecipe_getModelRef(recipe), hsaVNFormRecipe_getLevel(recipe));
}

// The recipes of a part to write: a part of a file keeps its GUID, and one made of several forms (a
// profile of several pieces) is one part of them all.
struct PartRecipes {
  std::optional<GUID> guid;
  std::vector<int> recipes;
};

// The parts of a wall's recipes, in their order; recipes on hidden levels are left out.
std::vector<PartRecipes> PartsOf(vnformrecipelist* recipes) {
  std::vector<PartRecipes> parts;
  for (int i = 0; vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, i); ++i) {
    if (LevelHidden(recipe)) continue;
    const std::optional<GUID> guid = hostdata::PartGuid(recipe);
    const auto same =
        std::find_if(parts.begin(), parts.end(), [&](const PartRecipes& p) { return guid && p.guid == guid; });
    if (same != parts.end())
      same->recipes.push_back(i);
    else
      parts.push_back({guid, {i}});
  }
  return parts;
}

}  // namespace

namespace ifc2x3 {

VNTarquenResult IfcWall::AddFormRecipes(vnformrecipelist** recipes, const vnwstring* fallbackName, ListModel* rows,
                                        VNTarquenModel* model, double tolerance, double maxFacetLength,
                                        const vnidlist* ids, bool useIds) {
  if (!recipes || !*recipes || hsaVNFormRecipeList_getCount(*recipes) == 0) return VNTarquen_FAILURE;
  if (hsaVNFormRecipeList_getCount(*recipes) == 1)
    return IfcProduct::AddFormRecipes(recipes, fallbackName, rows, model, tolerance, maxFacetLength, ids, useIds);

  if (!model || !model->placementContext) return VNTarquen_FAILURE;
  vnformrecipe* first = hsaVNFormRecipeList_getFormRecipe(*recipes, 0);
  if (const VNTarquenResult identity = useIds ? SetHostIdList(ids, false) : SetGlobalIdFromRecipe(first);
      identity != VNTarquen_SUCCESS)
    return identity;
  // A wall of parts may go without an axis.
  if (hsa::Owned<hsaVNBrepList_free> axis; AxisOf(first, axis.Out())) AddAxis(this, axis, first);
  const double scale = model->uorScale;
  DRange3d range;
  if (hsaVNFormRecipeList_getRange(*recipes, &range) == 0) AddBoundingBox(&range, scale, false);

  IfcRelAggregates* parts = PartsRelation(this);
  // The features made openings of the wall stay suppressed while its parts are made.
  FormFeatureOpenings openings(*recipes, tolerance, maxFacetLength, this);
  openings.Run();
  const Transform identity = Transform::Identity();
  int made = 0;
  std::vector<int> lost;  // the first form of each part that could not be written
  for (const PartRecipes& written : PartsOf(*recipes)) {
    auto* part = IfcBuildingElementPart::Create(Design());
    part->InitGlobalIdAndOwner();
    // The leaves share the wall's host ids. A part of a file keeps its GUID, unless a part written
    // before took it (a leaf copied with it); any other part is named after the wall and its first
    // recipe's place in the list, apart from both and the same in every export.
    const std::string keptId = written.guid ? pw::GuidToIfc22Utf8(*written.guid) : std::string();
    if (written.guid && !FindByGlobalId(Design(), IfcBuildingElementPart::Domain(), keptId.c_str()))
      part->GlobalId(keptId.c_str());
    else
      part->SetGlobalIdFromName(PartIdentity(GlobalId(), written.recipes.front()).c_str());
    part->ObjectPlacement(model->placementContext->GetLocalPlacement(&identity, this, true));
    {
      // The part is measured on its own recipes.
      hsa::Owned<hsaVNFormRecipeList_free> own(hsaVNFormRecipeList_construct());
      for (const int i : written.recipes) {
        hsa::Owned<hsaVNFormRecipeList_free> copy;
        if (hsaVNFormRecipe_duplicate(copy.Out(), hsaVNFormRecipeList_getFormRecipe(*recipes, i)) == 0)
          hsaVNFormRecipeList_insertList(own, copy.Address());
      }
      part->SetQuantityMonitorFromFormRecipes(own, scale, false, nullptr);
    }
    if (std::any_of(written.recipes.begin(), written.recipes.end(), [&](int i) {
          return part->AddFormRecipe(*recipes, i, fallbackName, rows, tolerance, maxFacetLength, nullptr, true, -1) !=
                 VNTarquen_SUCCESS;
        })) {
      ElementExport_discardProduct(model, part);
      lost.push_back(written.recipes.front());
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
  // A relation that aggregates nothing goes with the parts that failed.
  if (parts->RelatedObjects().empty()) parts->MoveToTrash();
  if (made == 0) return VNTarquen_FAILURE;
  // The wall is written without them: the file lacks what they were.
  for (const int form : lost) CMessageOut::Show(Priority::Error, MSG_PART_NOT_WRITTEN, form + 1);
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcWallStandardCase::AddFormRecipes(vnformrecipelist** recipes, const vnwstring* fallbackName,
                                                    ListModel* rows, VNTarquenModel* model, double tolerance,
                                                    double maxFacetLength, const vnidlist* ids, bool useIds) {
  // The leaves are prepared in the list itself, which the caller gets back as they are then.
  if (!recipes || !*recipes) return VNTarquen_FAILURE;
  StandardWallBody wall;
  *wall.leaves.Address() = std::exchange(*recipes, nullptr);
  const VNTarquenResult result =
      PrepareSweptBody(&wall, model)
          ? AddPreparedBody(&wall, nullptr, fallbackName, rows, model, tolerance, maxFacetLength, ids, useIds)
          : VNTarquen_FAILURE;
  *recipes = wall.leaves.Release();
  return result;
}

bool IfcWallStandardCase::IsExcludedLeafFeature(vnfeature* feature) {
  return hsaVNFeature_getTypeId(feature) == kShrinkWrapperType || IfcProduct::IsExcludedFeatureOf(feature, true);
}

bool IfcWallStandardCase::PrepareSweptBody(StandardWallBody* wall, VNTarquenModel* model) {
  if (!wall || !wall->leaves || !model || !model->placementContext ||
      !PrepareLeaves(wall->leaves.Address(), *model->placementContext, true))
    return false;
  vnformrecipelist* leaves = wall->leaves;
  FormRecipeList_adjustFeatureSweeps(leaves, 0);
  vnformrecipe* first = hsaVNFormRecipeList_getFormRecipe(leaves, 0);
  if (hsaVNFormRecipeList_getCount(leaves) == 1) FormRecipe_extendCrossingFeatures(first);
  // A base its features cannot trim (a shrink-wrapper swept along it casts no shadow on it) would
  // give an axis and layers beyond the body.
  if (FormRecipeList_trimBaseToFeatures(leaves, 0) != VNTarquen_SUCCESS ||
      FormRecipeList_changeAlignment(leaves, kCentredAlignment) != 0 || !AxisOf(first, wall->axis.Out()))
    return false;
  const double height = FormRecipeList_getMaxHeight(leaves);
  wall->sweep.InitFromRecipe(first, height);
  wall->clips.clear();
  if (CompoundWall::BuildLeafBodies(leaves, wall->base.Out(), wall->clips) != VNTarquen_SUCCESS ||
      ExportClipFeatures::CollectFromRecipeList(wall->clips, leaves, height) != VNTarquen_SUCCESS)
    return false;
  wall->swept = true;
  return true;
}

bool IfcWallStandardCase::PrepareUnsweptLeaf(StandardWallBody* wall, VNTarquenModel* model) {
  if (!wall || hsaVNFormRecipeList_getCount(wall->leaves) != 1 || !model || !model->placementContext ||
      !PrepareLeaves(wall->leaves.Address(), *model->placementContext, false))
    return false;
  vnformrecipelist* leaf = wall->leaves;
  // The axis and the usage are the leaf's as the swept wall reads them.
  if (FormRecipeList_trimBaseToFeatures(leaf, 0) != VNTarquen_SUCCESS ||
      FormRecipeList_changeAlignment(leaf, kCentredAlignment) != 0 ||
      !AxisOf(hsaVNFormRecipeList_getFormRecipe(leaf, 0), wall->axis.Out()))
    return false;
  wall->swept = false;
  return true;
}

VNTarquenResult IfcWallStandardCase::AddPreparedBody(StandardWallBody* wall, vnformrecipelist** recipes,
                                                     const vnwstring* fallbackName, ListModel* rows,
                                                     VNTarquenModel* model, double tolerance, double maxFacetLength,
                                                     const vnidlist* ids, bool useIds) {
  vnformrecipelist* leaves = wall ? wall->leaves.get() : nullptr;
  vnformrecipe* first = hsaVNFormRecipeList_getFormRecipe(leaves, 0);
  if (!first || !model) return VNTarquen_FAILURE;
  if (!wall->swept) {
    // The leaf's body as any product's, its axis and the usage of its layer as prepared.
    if (const VNTarquenResult body =
            IfcProduct::AddFormRecipes(recipes, fallbackName, rows, model, tolerance, maxFacetLength, ids, useIds);
        body != VNTarquen_SUCCESS)
      return body;
    if (const VNTarquenResult axis = AddAxis(this, wall->axis, first); axis != VNTarquen_SUCCESS) return axis;
    return AddLayerSetUsage(this, leaves, rows);
  }
  if (const VNTarquenResult identity = useIds ? SetHostIdList(ids, false) : SetGlobalIdFromRecipe(first);
      identity != VNTarquen_SUCCESS)
    return identity;
  IfcProductDefinitionShape* shape = GetOrMakeShape();
  if (!shape) return VNTarquen_FAILURE;
  if (const VNTarquenResult axis = AddAxis(this, wall->axis, first); axis != VNTarquen_SUCCESS) return axis;
  if (const VNTarquenResult body =
          shape->SetBodyFromSweep(wall->base, &wall->sweep, &wall->clips, hsaVNFormRecipe_getModelRef(first));
      body != VNTarquen_SUCCESS)
    return body;
  // The features made openings of the wall stay suppressed until it is made.
  FormFeatureOpenings openings(leaves, tolerance, maxFacetLength, this);
  openings.Run();
  Representation(shape);
  // A standard case without the usage of its layers is no valid one: the wall fails without it, and
  // its openings go with it, voiding no wall of the file.
  if (const VNTarquenResult usage = AddLayerSetUsage(this, leaves, rows); usage != VNTarquen_SUCCESS) {
    std::vector<IfcRelVoidsElement*> voids;
    for (RoseObject* user : UsedIn(IfcRelVoidsElement::Domain(), "RelatingBuildingElement"))
      if (auto* relation = rose_cast<IfcRelVoidsElement>(user)) voids.push_back(relation);
    DiscardNewOpenings(&voids);
    return usage;
  }
  DRange3d range;
  if (hsaVNFormRecipeList_getRange(leaves, &range) == 0) AddBoundingBox(&range, model->uorScale, false);
  return VNTarquen_SUCCESS;
}

bool IfcWallStandardCase::IsExcludedFeature(vnfeature* feature) { return IsExcludedLeafFeature(feature); }

VNTarquenResult IfcWall::SetFromListModelWithType(ListModel* properties, IfcTypeObject* type) {
  static constexpr struct {
    const wchar_t* row;
    const wchar_t* quantity;
  } kSizes[] = {{L"Width", L"Thickness"}, {L"Height", L"Height"}};
  for (const auto& size : kSizes) {
    wchar_t text[DG_PATH_CHARS];  // the take writes it, found or not
    if (DataGroupListModel_takePropertyValue(properties, nullptr, size.row, text, false, false, false) !=
        VNTarquen_SUCCESS)
      continue;
    const double value = std::wcstod(text, nullptr);
    if (value > kSmallestNormalFloat)
      DataGroupListModel_addBaseQuantity(properties, value, -1.0, L"bWorkingUnitsType", size.quantity);
  }
  return IfcElement::SetFromListModelWithType(properties, type);
}

void IfcWall::AddBaseQuantities() {
  if (ElementQuantities* monitor = GetQuantityMonitor()) {
    monitor->AddBaseQuantity(BaseQuantity::GrossSideArea, monitor->GetSideArea(true, 0.5));
    monitor->AddBaseQuantity(BaseQuantity::NetSideArea, monitor->GetSideArea(false, 0.5));
    monitor->AddBaseQuantity(BaseQuantity::GrossFootprintArea, monitor->GetBaseArea(true));
    monitor->AddBaseQuantity(BaseQuantity::NetFootprintArea, monitor->GetBaseArea(false));
    monitor->AddBaseQuantity(BaseQuantity::Length, monitor->GetLengthAlongRecipes());
  }
  IfcProduct::AddBaseQuantities();
}

}  // namespace ifc2x3

// Shortest leaf first; leaves of one length keep their order. Each recipe is
// moved as itself: the leaves of a wall share its ids, which tell no leaf apart.
// A copy that fails leaves the list as it was and fails the sort.
int FormRecipeList_sortByLength(vnformrecipelist** recipes) {
  if (!recipes || !*recipes) return VNTarquen_SUCCESS;
  std::vector<std::pair<double, vnformrecipe*>> byLength;
  for (int i = 0; vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(*recipes, i); ++i)
    byLength.emplace_back(FormRecipe_getLength(recipe), recipe);
  std::stable_sort(byLength.begin(), byLength.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  RecipeList sorted(hsaVNFormRecipeList_construct());
  for (const auto& [length, recipe] : byLength) {
    vnformrecipe* copy = nullptr;
    if (hsaVNFormRecipe_duplicateId(&copy, recipe) != 0 || !copy) return VNTarquen_FAILURE;
    if (hsaVNFormRecipeList_append(sorted, copy) != 0) {
      hsaVNFormRecipe_free(&copy);
      return VNTarquen_FAILURE;
    }
  }
  hsaVNFormRecipeList_free(recipes);
  *recipes = sorted.Release();
  return VNTarquen_SUCCESS;
}

double FormRecipeList_getMaxHeight(vnformrecipelist* recipes) {
  double highest = 0.0;
  for (int i = 0; vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, i); ++i) {
    double height = 0.0;
    if (hsaVNFormRecipe_getHeight(recipe, &height) == 0) highest = std::max(highest, height);
  }
  return highest;
}
