// A host list held by the behaviour that made it: freed with its free function
// (`void free(T**)`) on every way out, unless handed on with Release.
#pragma once

#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/props.h>
#include <hsa/geom/brep.h>

template <auto Free>
using HostHandle = hsa::Owned<Free>;

using BrepList = HostHandle<hsaVNBrepList_free>;
using FeatureList = HostHandle<hsaVNFeatureList_free>;
using LineStringList = HostHandle<hsaVNLineStringList_free>;
using PlaneList = HostHandle<hsaVNPlaneList_free>;
using PolyList = HostHandle<hsaVNPolyList_free>;
using RecipeList = HostHandle<hsaVNFormRecipeList_free>;
using SymbologyList = HostHandle<hsaVNSymbologyList_free>;

inline void PolyList_appendTo(vnpolylist** out, vnpolylist** list) {
  if (!*list) return;
  if (!*out) {
    *out = *list;
    *list = nullptr;
    return;
  }
  hsaVNPolyList_append(*out, list);
}
// The first symbology of the list (when there is one) on every recipe.
inline void RecipeList_setFirstSymbology(vnformrecipelist* recipes, vnsymbologylist* symbology) {
  vnsymbology* first = symbology ? hsaVNSymbologyList_getSymbology(symbology, 0) : nullptr;
  if (!first) return;
  int colour = 0, style = 0, weight = 0;
  uint32_t level = 0;
  if (hsaVNSymbology_getAll(first, &colour, &style, &weight, &level) == 0)
    hsaVNFormRecipeList_setSymbology2(recipes, colour, style, weight, level);
}
// Moves every feature of *list to the end of *out (which becomes it when empty).
inline void FeatureList_appendTo(vnfeaturelist** out, vnfeaturelist** list) {
  if (!*list) return;
  if (!*out) {
    *out = *list;
    *list = nullptr;
    return;
  }
  while (vnfeature* feature = hsaVNFeatureList_getFeature(*list, 0)) {
    hsaVNFeatureList_unlink(*list, feature);
    hsaVNFeatureList_append(*out, feature);
  }
  hsaVNFeatureList_free(list);
}
