/*
 * Collects the bodies a frame holds of its own, which the caller owns: first those generated from
 * each form recipe, then those built from each element of its 3D element chain. Everything is
 * joined into one list, and no frame gives null.
 */
#include <hostdata/FrameBodies.h>

#include <hsa/core/element.h>
#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/frames.h>
#include <hsa/geom/assemblies.h>
#include <hsa/geom/recipegen.h>
#include <zephrin/VnHelper.h>

namespace hostdata {

// The body type compared against the first body of each list built from an element.
constexpr int kWire = 3;

vnbreplist* OwnFrameBodies(const vnframe* frame) {
  vnbreplist* bodies = nullptr;
  if (!frame) return bodies;
  hsa::Owned<hsaVNFormRecipeList_free> recipes;
  if (hsaVNFrame_getFormRecipeList(frame, recipes.Out()) == HSA_SUCCESS)
    for (int i = 0; vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, i); ++i) {
      vnbreplist* made = nullptr;
      if (hsaVNFormRecipe_generateBrepList(recipe, 1, 1, &made) == HSA_SUCCESS) vnhelper_BrepList_join(&bodies, &made);
      hsaVNBrepList_free(&made);
    }
  hsa::Owned<hsaElmdscr_freeAll> chain;
  if (hsaVNFrame_get3DElmdscr(frame, chain.Out()) == HSA_SUCCESS)
    for (KCElementDescr* element = chain; element; element = element->next) {
      KCElementDescr alone = *element;  // the host sees this element only
      alone.next = nullptr;
      vnbreplist* made = nullptr;
      if (hsaVNBrepList_constructFromElmdscr(&made, &alone, element->modelRef) == HSA_SUCCESS && made) {
        const vnbrep* first = hsaVNBrepList_getBrep(made, 0);
        // A list whose first body is a wire is dropped whole, even if later bodies in it are
        // solids.
        if (first && hsaVNBrep_getType(first) != kWire) vnhelper_BrepList_join(&bodies, &made);
      }
      hsaVNBrepList_free(&made);
    }
  return bodies;
}

}  // namespace hostdata
