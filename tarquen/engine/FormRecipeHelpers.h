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

// The swept path of a form recipe: its sweep, clipped base and clip features, and the recipe's
// features as read for them while the recipe stayed as read (null when it was written meanwhile);
// nothing here edits the recipe after that read.
struct SweptRecipe {
  SweepDescriptor sweep;
  vnbreplist* base = nullptr;
  ClipList clips;
  vnfeaturelist* features = nullptr;
  SweptRecipe() = default;
  SweptRecipe(const SweptRecipe&) = delete;
  SweptRecipe& operator=(const SweptRecipe&) = delete;
  ~SweptRecipe();
};
VNTarquenResult FormRecipe_prepareSweptBody(vnformrecipe* recipe, SweptRecipe* out);

// Feature sweeps of the recipes from that position on fitted to the list:
// to its range for a recipe that is not straight, else the opening features
// crossing the first recipe between the outer planes of the first and last
// recipe (a first recipe without opening features is left as it is, with
// success). `firstFeatures` (kept by the caller), when given, is a straight
// first recipe's feature list as read from it and unedited since: it serves
// instead of a new read.
VNTarquenResult FormRecipeList_adjustFeatureSweeps(vnformrecipelist* recipes, int from,
                                                   vnfeaturelist* firstFeatures = nullptr);
// The host trim of the recipes' bases to their base-defining features.
VNTarquenResult FormRecipeList_trimBaseToFeatures(vnformrecipelist* recipes, int from);
// The features of a straight recipe that cross it, extended between its two sides.
VNTarquenResult FormRecipe_extendCrossingFeatures(vnformrecipe* recipe);
// An opening feature (-100006) swept from one plane to the other.
VNTarquenResult FormRecipe_extendFeatureBetweenPlanes(vnfeature* feature, const vnplane* a, const vnplane* b);

// Two side planes whose normals point opposite ways: their distance, positive
// when they face away from each other (a leaf between them) and negative when
// they face each other across a gap. False for planes not opposite.
bool FormRecipe_sideDistance(const vnplane& a, const vnplane& b, double* distance);

// The recipes' alignment changed one after the other; the first failing
// host status stops it.
StatusInt FormRecipeList_changeAlignment(vnformrecipelist* recipes, int alignment);
// A copy of every recipe of the list, each keeping its identity, in *out; *out untouched on failure.
VNTarquenResult FormRecipeList_duplicate(vnformrecipelist* recipes, vnformrecipelist** out);
// A duplicate of the first recipe whose ids are those given (by both host
// comparisons), with a copy of them, in *out; *out untouched when none is.
VNTarquenResult FormRecipeList_duplicateMatching(vnformrecipelist** out, vnformrecipelist* recipes,
                                                 const vnidlist* ids);
// The length of a straight recipe's base (between its end points) or of an
// arc recipe; 0 for other recipes.
double FormRecipe_getLength(vnformrecipe* recipe);

// Recipes reshaped against their base-defining features (-100016): a feature
// whose tool is the recipe's base goes, otherwise the base is lengthened to
// reach the tool. The first failing host status stops the list.
StatusInt FormRecipeList_fitRecipesToFeatures(vnformrecipelist* recipes);
StatusInt FormRecipe_fitToFeatures(vnformrecipe* recipe);
// Whether the tool sheet is the recipe's base: the same plane (either sense),
// mass properties and vertices, and an overlap within the rounding of its area.
bool FormRecipe_toolCoversBase(vnformrecipe* recipe, vnbreplist* tool);
// The base line lengthened at both ends, or the arc turned further, to cover
// a tool of that size.
StatusInt FormRecipe_extendBaseline(vnformrecipe* recipe, double size);
