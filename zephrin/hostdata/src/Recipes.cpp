/*
 * Sorts form recipes by floor type: free-form floors, and structural slab floors that are not
 * extrusions, count as never swept, and a null recipe counts as neither.
 */
#include <hostdata/Recipes.h>

#include <hsa/framework/forms.h>

namespace hostdata {

bool IsFreeFormFloor(const vnformrecipe* recipe) {
  return recipe && IsFreeFormFloor(hsaVNFormRecipe_getFloorType(recipe));
}

bool IsNeverSwept(const vnformrecipe* recipe) {
  if (!recipe) return false;
  const int floorType = hsaVNFormRecipe_getFloorType(recipe);
  if (IsFreeFormFloor(floorType)) return true;
  return floorType == kSlabFloor && !hsaVNFormRecipe_isExtrusionRecipe(recipe) && hsaVNFormRecipe_isStructural(recipe);
}

}  // namespace hostdata
