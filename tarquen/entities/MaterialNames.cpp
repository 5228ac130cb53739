// Materials read back on import: a material's name without its family part,
// the names of a layer set joined into one string, and the form recipes of a
// layered element, one per layer.
#include <string>
#include <vector>

#include <hostdata/Recipes.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/ids.h>
#include <hsa/geom/features.h>
#include <hsa/port/textutil.h>
#include <velmora/step/StepCodec.h>
#include <zephrin/MessageNumbers.h>

#include "engine/FormRecipeHelpers.h"
#include "engine/ReadNotices.h"
#include "entities/HostHandle.h"
#include "entities/LayeredBodies.h"
#include "entities/MaterialSelects.h"

#include "ifc2x3/IfcMaterial.h"
#include "ifc2x3/IfcMaterialLayer.h"
#include "ifc2x3/IfcMaterialLayerSet.h"
#include "ifc2x3/IfcMaterialLayerSetUsage.h"
#include "ifc2x3/IfcMaterialSelect.h"

namespace {

// The name after the first ":-:" (family and material written together), else the whole name.
std::wstring MaterialName(const char* stored) {
  const std::wstring name = wcs2ifc_Decode(stored ? stored : "", CP_UTF8);
  const size_t separator = name.find(L":-:");
  return separator == std::wstring::npos ? name : name.substr(separator + 3);
}

// Features that stay where they are when the base moves to the reference line.
constexpr int kPlacedFeatureTypes[] = {-100016, -100015, -100009, -100005};

// Whether the recipe has the features of a file's openings.
bool HasOpenings(vnformrecipe* recipe) {
  FeatureList features;
  if (hsaVNFormRecipe_getFeatureList(recipe, features.Out()) != 0) return false;
  for (int i = 0; vnfeature* feature = hsaVNFeatureList_getFeature(features, i); ++i) {
    wchar_t name[64] = {};
    if (hsaVNFeature_getName(feature, name, 64) == 0 && std::wstring(name) == L"IfcOpeningElement") return true;
  }
  return false;
}

// A copy of the recipe's features; an empty list without any.
void CopyFeatures(vnformrecipe* recipe, FeatureList& out) {
  if (hsaVNFormRecipe_getFeatureList(recipe, out.Out()) != 0 || !out) *out.Out() = hsaVNFeatureList_construct();
}

// The features of those types taken out of the recipe, in the order of the types.
void TakePlacedFeatures(vnformrecipe* recipe, FeatureList& taken) {
  FeatureList all;
  CopyFeatures(recipe, all);
  *taken.Out() = hsaVNFeatureList_construct();
  for (const int type : kPlacedFeatureTypes) {
    for (int i = 0; vnfeature* feature = hsaVNFeatureList_getFeature(all, i);)
      if (hsaVNFeature_getTypeId(feature) == type)
        hsaVNFeatureList_append(taken, hsaVNFeatureList_unlink(all, feature));
      else
        ++i;
    hsaVNFormRecipe_stripFeaturesByTypeId(recipe, type);
  }
}

// The taken features put back in front of the recipe's others, in their order.
StatusInt PutBackInFront(vnformrecipe* recipe, FeatureList& taken) {
  FeatureList rest;
  CopyFeatures(recipe, rest);
  std::vector<vnfeature*> front;
  while (vnfeature* feature = hsaVNFeatureList_getFeature(taken, 0))
    front.push_back(hsaVNFeatureList_unlink(taken, feature));
  for (auto it = front.rbegin(); it != front.rend(); ++it) hsaVNFeatureList_prepend(rest, *it);
  return hsaVNFormRecipe_setFeatureList(recipe, rest);
}

}  // namespace

namespace ifc2x3 {

VNTarquenResult IfcMaterial::GetNames(vnwstringlist** out) {
  if (!out) return VNTarquen_FAILURE;
  const char* name = isset_Name() ? Name() : nullptr;
  if (!name || !*name) return VNTarquen_SUCCESS;
  return hsaVNWStringList_constructFromWideCharString(out, MaterialName(name).c_str()) == 0 ? VNTarquen_SUCCESS
                                                                                            : VNTarquen_FAILURE;
}

VNTarquenResult IfcMaterialLayerSet::GetMaterialNames(vnwstringlist** out) {
  if (!out) return VNTarquen_FAILURE;
  const auto layers = MaterialLayers();
  if (layers.empty()) return VNTarquen_SUCCESS;
  // One string: each layer's material name followed by a blank.
  std::wstring joined;
  if (*out && hsaVNWStringList_getFirst(*out)) joined = hsaVNWStringList_getFirst(*out);
  for (size_t i = 0; i < layers.size(); ++i) {
    IfcMaterial* material = layers[i] ? layers[i]->Material() : nullptr;
    const char* name = material && material->isset_Name() ? material->Name() : nullptr;
    if (name && *name) joined.append(MaterialName(name)).append(L" ");
  }
  hsaVNWStringList_free(out);
  return hsaVNWStringList_constructFromWideCharString(out, joined.c_str()) == 0 ? VNTarquen_SUCCESS : VNTarquen_FAILURE;
}

VNTarquenResult IfcMaterialLayerSetUsage::GetMaterialNames(vnwstringlist** out) {
  IfcMaterialLayerSet* set = ForLayerSet();
  return set ? set->GetMaterialNames(out) : VNTarquen_FAILURE;
}

VNTarquenResult IfcMaterialLayerSet::GetTotalThickness(double* out) {
  if (!out) return VNTarquen_FAILURE;
  *out = 0.0;
  const auto layers = MaterialLayers();
  for (size_t i = 0; i < layers.size(); ++i)
    if (layers[i] && layers[i]->isset_LayerThickness()) *out += layers[i]->LayerThickness();
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcMaterialLayerSetUsage::GetTotalThickness(double* out) {
  IfcMaterialLayerSet* set = ForLayerSet();
  return set ? set->GetTotalThickness(out) : VNTarquen_FAILURE;
}

VNTarquenResult IfcMaterial::ApplyToFormRecipes(vnformrecipelist* recipes, const vnwstring* className) {
  vnformrecipe* first = recipes ? hsaVNFormRecipeList_getFormRecipe(recipes, 0) : nullptr;
  if (!first) return VNTarquen_SUCCESS;
  const std::wstring name = wcs2ifc_Decode(isset_Name() && Name() ? Name() : "", CP_UTF8);
  const std::wstring ownClass = className ? className : L"";
  std::wstring part = ownClass, family = L"Ifc";
  if (const size_t separator = name.find(L":-:"); !name.empty() && separator != std::wstring::npos) {
    part = name.substr(separator + 3);
    family = name.substr(0, separator);
  } else if (!name.empty()) {
    part = name;
    family = ownClass;
  }
  hsaVNFormRecipe_setPartName(first, part.c_str());
  return hsaVNFormRecipe_setPartFamilyName(first, family.c_str());
}

VNTarquenResult IfcMaterialLayerSet::ApplyToFormRecipes(vnformrecipelist** recipes, const vnwstring* className,
                                                        double scale, bool positive) {
  if (!isset_MaterialLayers() || !recipes || !*recipes) return VNTarquen_FAILURE;
  vnformrecipe* first = hsaVNFormRecipeList_getFormRecipe(*recipes, 0);
  if (!first) return VNTarquen_FAILURE;
  const bool wall = className && pw::StartsWithNoCase(className, L"IfcWall");
  const bool linear = hsaVNFormRecipe_isLinearRecipe(first) || hsaVNFormRecipe_isArcRecipe(first);
  const auto layers = MaterialLayers();
  double accumulated = 0.0;
  for (size_t i = 0; i < layers.size(); ++i) {
    IfcMaterialLayer* layer = layers[i];
    const double thickness = layer && layer->isset_LayerThickness() ? layer->LayerThickness() : 0.0;
    vnformrecipe* copy = nullptr;
    if (hsaVNFormRecipe_duplicateId(&copy, first) != 0 || !copy) continue;
    // The layer's edits move the body, never its features.
    FeatureList features;
    CopyFeatures(copy, features);
    hsaVNFormRecipe_setFeatureList(copy, nullptr);
    bool last = false;
    if (linear) {
      hsaVNFormRecipe_setThicknessAbsolute(copy, thickness * scale);
      hsaVNFormRecipe_offsetBase(copy, (positive ? accumulated : -accumulated) * scale);
    } else if (wall && hostdata::IsKeptWallLayerFloor(hsaVNFormRecipe_getFloorType(copy))) {
      last = true;
    } else {
      hsaVNFormRecipe_setTopFixedHeight(copy, (thickness + accumulated) * scale);
      if (accumulated > 0.0) hsaVNFormRecipe_setFloorHeightRelative(copy, accumulated * scale);
    }
    hsaVNFormRecipe_setFeatureList(copy, features);
    vnformrecipelist* one = hsaVNFormRecipeList_construct();
    hsaVNFormRecipeList_append(one, copy);
    if (IfcMaterial* material = layer ? layer->Material() : nullptr) material->ApplyToFormRecipes(one, className);
    hsaVNFormRecipeList_insertList(*recipes, &one);
    hsaVNFormRecipeList_free(&one);
    accumulated += thickness;
    if (last) break;
  }
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcMaterialLayerSetUsage::ApplyToFormRecipes(vnformrecipelist** recipes, const vnwstring* className,
                                                             double scale, RoseObject* product) {
  if (!recipes || !*recipes) return VNTarquen_FAILURE;
  if (vnformrecipe* first = hsaVNFormRecipeList_getFormRecipe(*recipes, 0)) {
    const bool negative = DirectionSense() == IfcDirectionSenseEnum_NEGATIVE;
    const double offset = isset_OffsetFromReferenceLine() ? OffsetFromReferenceLine() : 0.0;
    // The body where its openings were swept through it, on its axis.
    vnformrecipe* before = nullptr;
    if (negative || offset != 0.0) hsaVNFormRecipe_duplicateId(&before, first);
    if (negative) hsaVNFormRecipe_setOffsetType(first, 1);
    if (offset != 0.0) {
      FeatureList placed;
      TakePlacedFeatures(first, placed);
      hsaVNFormRecipe_offsetBase(first, offset * scale);
      PutBackInFront(first, placed);
    }
    // The openings swept through the body where it lay on its axis are swept through it where the
    // layers take it (a reference line at a face), before the layers copy them; a cut that stopped
    // inside it (a slice across a wall cut along its length) keeps its sweep.
    if (before) {
      // Without the body they were swept through, the openings stay where the file has them: the log
      // says so, as it names what else of a body could not be read.
      if (hsaVNFormRecipe_adjustCutSweepsReaching(first, before) != 0 && HasOpenings(first))
        ItemLeftOut_show(product ? product : this, MSG_OPENINGS_NOT_SWEPT);
      hsaVNFormRecipe_free(&before);
    }
  }
  FormRecipeList_fitRecipesToFeatures(*recipes);
  IfcMaterialLayerSet* set = ForLayerSet();
  if (!set) return VNTarquen_FAILURE;
  return set->ApplyToFormRecipes(recipes, className, scale, DirectionSense() == IfcDirectionSenseEnum_POSITIVE);
}

}  // namespace ifc2x3

VNTarquenResult IfcMaterialSelect_getMaterialNames(const ifc2x3::IfcMaterialSelect& select, vnwstringlist** out) {
  if (auto* usage = select._IfcMaterialLayerSetUsage()) return usage->GetMaterialNames(out);
  if (auto* material = select._IfcMaterial()) return material->GetNames(out);
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcMaterialSelect_getLayerThickness(const ifc2x3::IfcMaterialSelect& select, double* out) {
  auto* usage = select._IfcMaterialLayerSetUsage();
  return usage ? usage->GetTotalThickness(out) : VNTarquen_FAILURE;
}

VNTarquenResult IfcMaterialSelect_applyToFormRecipes(const ifc2x3::IfcMaterialSelect& select,
                                                     vnformrecipelist** recipes, const vnwstring* className,
                                                     double scale, RoseObject* product) {
  if (auto* usage = select._IfcMaterialLayerSetUsage())
    return usage->ApplyToFormRecipes(recipes, className, scale, product);
  if (auto* material = select._IfcMaterial())
    return material->ApplyToFormRecipes(recipes ? *recipes : nullptr, className);
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcMaterialSelect_applyToBodyRecipe(const ifc2x3::IfcMaterialSelect& select, vnformrecipelist** recipes,
                                                    const vnwstring* className, double scale, RoseObject* product) {
  if (!recipes || !*recipes) return VNTarquen_FAILURE;
  auto* usage = select._IfcMaterialLayerSetUsage();
  vnformrecipe* first = hsaVNFormRecipeList_getFormRecipe(*recipes, 0);
  // Layers of a body that is no wall along its path lie along its sweep.
  if (usage && first && !hsaVNFormRecipe_isLinearRecipe(first) && !hsaVNFormRecipe_isArcRecipe(first)) {
    const VNTarquenResult result = LayerSetUsage_sliceAlongSweep(usage, recipes, className, scale);
    if (result == VNTarquen_SUCCESS) RecipeList_dropCutAway(recipes);
    return result;
  }
  const int before = hsaVNFormRecipeList_getCount(*recipes);
  if (const VNTarquenResult result = IfcMaterialSelect_applyToFormRecipes(select, recipes, className, scale, product);
      result != VNTarquen_SUCCESS)
    return result;
  // A single material only names the body recipe: it stays.
  if (!usage || hsaVNFormRecipeList_getCount(*recipes) <= before) return VNTarquen_SUCCESS;
  vnformrecipelist* layers = hsaVNFormRecipeList_construct();
  for (int i = 1; vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(*recipes, i); ++i) {
    vnformrecipe* copy = nullptr;
    if (hsaVNFormRecipe_duplicateId(&copy, recipe) != 0 || !copy || hsaVNFormRecipeList_append(layers, copy) != 0) {
      hsaVNFormRecipe_free(&copy);
      hsaVNFormRecipeList_free(&layers);
      return VNTarquen_FAILURE;
    }
  }
  hsaVNFormRecipeList_free(recipes);
  *recipes = layers;
  RecipeList_dropCutAway(recipes);
  return VNTarquen_SUCCESS;
}
