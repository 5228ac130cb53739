// Helpers that prepare the form recipes of one element for a swept body:
// the sweep, the clipped base sheet, the clips, features extended across a
// wall and the standard-case test.
#pragma once

#include <hsa/geomtypes.h>
#include <tarquen/EntityTypes.h>

#include "engine/ClipFeatures.h"
#include "engine/SweepDescriptor.h"

// Suppresses the features of a recipe that are no clip elements while it
// lives, and lifts that again at the end.
class FormRecipeSuppressor {
 public:
  explicit FormRecipeSuppressor(vnformrecipe* recipe);
  ~FormRecipeSuppressor();
  FormRecipeSuppressor(const FormRecipeSuppressor&) = delete;
  FormRecipeSuppressor& operator=(const FormRecipeSuppressor&) = delete;

 private:
  vnformrecipe* m_recipe;
  std::vector<int> m_suppressed;  // positions in the recipe's feature list
};

// The recipe's base sheet: the tool of its first base-defining feature, else
// its base clipped with every other feature suppressed; several faces united.
VNTarquenResult FormRecipe_generateClippedBaseBrep(vnformrecipe* recipe, vnbreplist** out);

// The swept path of a form recipe: its sweep, clipped base and clip features.
struct SweptRecipe {
  SweepDescriptor sweep;
  vnbreplist* base = nullptr;
  ClipList clips;
  SweptRecipe() = default;
  SweptRecipe(const SweptRecipe&) = delete;
  SweptRecipe& operator=(const SweptRecipe&) = delete;
  ~SweptRecipe();
};
VNTarquenResult FormRecipe_prepareSweptBody(vnformrecipe* recipe, SweptRecipe* out);

// Feature sweeps of the recipes from that position on fitted to the list:
// to its range for a recipe that is not straight, else between the outer
// planes of the first and last recipe.
VNTarquenResult FormRecipeList_adjustFeatureSweeps(vnformrecipelist* recipes, int from);
// The host trim of the recipes' bases to their base-defining features.
VNTarquenResult FormRecipeList_trimBaseToFeatures(vnformrecipelist* recipes, int from);
// The features of a straight recipe that cross it, extended between its two sides.
VNTarquenResult FormRecipe_extendCrossingFeatures(vnformrecipe* recipe);
// An opening feature (-100006) swept from one plane to the other.
VNTarquenResult FormRecipe_extendFeatureBetweenPlanes(vnfeature* feature, const vnplane* a, const vnplane* b);

// Whether the recipes can form a standard-case wall: a vertical sweep (also
// after the transform) and, with IFC_EXP_AllowStdWallLeafClip 0, one height.
bool CompoundWall_CanBeStandardCase(vnformrecipelist* recipes, const Transform* transform);
