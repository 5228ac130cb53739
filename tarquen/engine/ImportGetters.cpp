// Geometry of the current product of an import iteration in host terms,
// read through the entity behaviours at the model's scales. A getter with
// nothing of its kind answers 32768 and leaves its list outputs null, so
// that the plug-in goes on to the next kind of geometry.
#include <hsa/framework/forms.h>
#include <hsa/framework/frames.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/props.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/lines.h>
#include <tarquen/TarquenApi.h>

#include "engine/ImportCurrent.h"
#include "engine/Model.h"
#include "ifc2x3/IfcDoor.h"
#include "ifc2x3/IfcGrid.h"
#include "ifc2x3/IfcProduct.h"
#include "ifc2x3/IfcSpace.h"
#include "ifc2x3/IfcWindow.h"

namespace {

// Getters call this first, so every early failure leaves the caller's list null; a null
// pointer-to-pointer is ignored.
template <class List>
void Clear(List** list) {
  if (list) *list = nullptr;
}

// A reader's answer: success with a list, or failure with the list freed.
template <class List>
VNTarquenResult Made(VNTarquenResult result, List** list, void (*release)(List**)) {
  // A reader's success with a null list is treated as failure, so a successful getter always hands
  // out a list.
  if (result == VNTarquen_SUCCESS && *list) return VNTarquen_SUCCESS;
  // The list is released even when the reader failed, because a reader may have built part of a
  // list before failing. It is then nulled so that the caller never sees a freed pointer.
  release(list);
  *list = nullptr;
  return VNTarquen_FAILURE;
}

// The same for a reader that also gives symbology: handed on when asked for
// and the reader succeeded, freed otherwise.
template <class List>
VNTarquenResult MadeWithStyles(VNTarquenResult result, List** list, void (*release)(List**), vnsymbologylist* styles,
                               vnsymbologylist** symbology) {
  // Ownership of the reader's styles ends in exactly one place: the caller's symbology when both
  // the geometry succeeded and symbology was asked for, otherwise the free call.
  const VNTarquenResult made = Made(result, list, release);
  if (made == VNTarquen_SUCCESS && symbology)
    *symbology = styles;
  else
    hsaVNSymbologyList_free(&styles);
  return made;
}

// What a successful getter gives besides its geometry: the entity's own id
// list and, when asked, a new list holding its Name.
void IdsAndName(ifc2x3::IfcRoot* object, vnidlist** ids, vnwstringlist** name) {
  // Runs only after the geometry succeeded, so ids and name stay as the caller had them on
  // failure. The name is null when the entity has no Name or an empty one.
  if (ids) *ids = object->GetHostIdList();
  if (name) *name = ImportNameList(object);
}

}  // namespace

// Reads the product's body as breps. *shared is reset before anything else, so it is false on
// every failure.
VNTarquenResult VNTarquenModel_getBrep(VNTarquenModel* model, vnbreplist** bodies, vnidlist** ids, void** iterator,
                                       bool* shared, Transform* transform, vnwstringlist** name) {
  Clear(bodies);
  if (shared) *shared = false;
  ifc2x3::IfcProduct* product = ImportCurrentProduct(model, iterator);
  // A grid has no body: its axes are drawn by the grid's own getter.
  if (!product || !bodies || rose_cast<ifc2x3::IfcGrid>(product)) return VNTarquen_FAILURE;
  const VNTarquenResult result =
      product->GetBodyBrepList(bodies, model->uorScale, model->angleScale, true, shared, transform);
  // On failure the bodies are freed and nulled by Made, and ids and name are not written.
  if (Made(result, bodies, hsaVNBrepList_free) != VNTarquen_SUCCESS) return VNTarquen_FAILURE;
  IdsAndName(product, ids, name);
  return VNTarquen_SUCCESS;
}

// Reads flat profile breps together with their symbology. Both outputs are cleared first, and the
// styles are collected in a local list until MadeWithStyles decides who owns them.
VNTarquenResult VNTarquenModel_getBrepProfiles2D(VNTarquenModel* model, vnbreplist** bodies, vnidlist** ids,
                                                 void** iterator, vnwstringlist** name, vnsymbologylist** symbology) {
  Clear(bodies);
  Clear(symbology);
  ifc2x3::IfcProduct* product = ImportCurrentProduct(model, iterator);
  if (!product || !bodies) return VNTarquen_FAILURE;
  vnsymbologylist* styles = nullptr;
  const VNTarquenResult result = product->GetProfileBreps2D(bodies, &styles, model->uorScale, model->angleScale);
  if (MadeWithStyles(result, bodies, hsaVNBrepList_free, styles, symbology) != VNTarquen_SUCCESS)
    return VNTarquen_FAILURE;
  IdsAndName(product, ids, name);
  return VNTarquen_SUCCESS;
}

// Reads the axes of a grid as breps, the one kind getBrep refuses. Any other product fails here
// without calling a reader.
VNTarquenResult VNTarquenModel_getBrepProfiles(VNTarquenModel* model, vnbreplist** bodies, vnidlist** ids,
                                               void** iterator, vnwstringlist** name) {
  Clear(bodies);
  auto* grid = rose_cast<ifc2x3::IfcGrid>(ImportCurrentProduct(model, iterator));
  if (!grid || !bodies) return VNTarquen_FAILURE;
  const VNTarquenResult result = grid->GetBrepList(bodies, model->uorScale, model->angleScale);
  if (Made(result, bodies, hsaVNBrepList_free) != VNTarquen_SUCCESS) return VNTarquen_FAILURE;
  IdsAndName(grid, ids, name);
  return VNTarquen_SUCCESS;
}

// Reads the form recipes of the product. Parts of a wall follow their own branch below.
VNTarquenResult VNTarquenModel_getFormRecipe(VNTarquenModel* model, vnformrecipelist** recipes, void** iterator,
                                             vnwstringlist** name) {
  Clear(recipes);
  ifc2x3::IfcProduct* product = ImportCurrentProduct(model, iterator);
  if (!product || !recipes) return VNTarquen_FAILURE;
  // A part of a wall comes with the wall's own recipes; one that gives none (a brep) is not taken by
  // its wall and comes in by itself.
  if (product->IsPartOfWall()) {
    vnformrecipelist* own = nullptr;
    // The part's recipes are read into a scratch list only to learn whether there are any, and
    // that list is freed whatever the answer.
    const bool taken = product->GetFormRecipes(&own, model->uorScale, model->angleScale) == VNTarquen_SUCCESS && own &&
                       hsaVNFormRecipeList_getCount(own) > 0;
    hsaVNFormRecipeList_free(&own);
    if (!taken) return VNTarquen_FAILURE;
    // On success *recipes stays null from the Clear above and the name is nulled, so the part adds
    // nothing of its own.
    Clear(name);
    return VNTarquen_SUCCESS;
  }
  const VNTarquenResult result = product->GetFormRecipes(recipes, model->uorScale, model->angleScale);
  if (Made(result, recipes, hsaVNFormRecipeList_free) != VNTarquen_SUCCESS) return VNTarquen_FAILURE;
  // The name is written only when a list was made; a product without a Name leaves the caller's
  // name pointer as it was.
  if (vnwstringlist* names = name ? ImportNameList(product) : nullptr) *name = names;
  return VNTarquen_SUCCESS;
}

// Reads frames for doors and windows only. Any other product fails without a reader being called.
VNTarquenResult VNTarquenModel_getFrame(VNTarquenModel* model, vnframelist** frames, void** iterator, bool frameOption,
                                        bool* shared, Transform* transform, vnwstringlist** name) {
  Clear(frames);
  if (shared) *shared = false;
  ifc2x3::IfcProduct* product = ImportCurrentProduct(model, iterator);
  if (!product || !frames) return VNTarquen_FAILURE;
  VNTarquenResult result = VNTarquen_FAILURE;
  if (auto* door = rose_cast<ifc2x3::IfcDoor>(product))
    result = door->GetFrames(frames, model->uorScale, model->angleScale, frameOption, shared, transform);
  else if (auto* window = rose_cast<ifc2x3::IfcWindow>(product))
    result = window->GetFrames(frames, model->uorScale, model->angleScale, frameOption, shared, transform);
  else
    return VNTarquen_FAILURE;
  // Unlike Made, this passes on the reader's own failure code unchanged, and a success with a null
  // list still counts as success.
  if (result != VNTarquen_SUCCESS) {
    hsaVNFrameList_free(frames);
    *frames = nullptr;
    return result;
  }
  // Frames come with no id list, only the name.
  if (name) *name = ImportNameList(product);
  return VNTarquen_SUCCESS;
}

// Reads lines at uorScale alone, since no angle scale is passed. No name is produced.
VNTarquenResult VNTarquenModel_getVNLineList(VNTarquenModel* model, vnlinelist** lines, vnidlist** ids,
                                             void** iterator) {
  Clear(lines);
  ifc2x3::IfcProduct* product = ImportCurrentProduct(model, iterator);
  if (!product || !lines) return VNTarquen_FAILURE;
  if (Made(product->GetLineList(lines, model->uorScale), lines, hsaVNLineList_free) != VNTarquen_SUCCESS)
    return VNTarquen_FAILURE;
  IdsAndName(product, ids, nullptr);
  return VNTarquen_SUCCESS;
}

// The transform goes to the reader, which places the texts with it. Styles follow the same
// ownership rule as the 2D profiles.
VNTarquenResult VNTarquenModel_getTextString(VNTarquenModel* model, vnwstringlist** texts, vnidlist** ids,
                                             void** iterator, Transform* transform, vnwstringlist** name,
                                             vnsymbologylist** symbology) {
  Clear(texts);
  Clear(symbology);
  ifc2x3::IfcProduct* product = ImportCurrentProduct(model, iterator);
  if (!product || !texts) return VNTarquen_FAILURE;
  vnsymbologylist* styles = nullptr;
  const VNTarquenResult result = product->GetTextStrings(texts, transform, &styles, model->uorScale, model->angleScale);
  if (MadeWithStyles(result, texts, hsaVNWStringList_free, styles, symbology) != VNTarquen_SUCCESS)
    return VNTarquen_FAILURE;
  IdsAndName(product, ids, name);
  return VNTarquen_SUCCESS;
}

VNTarquenResult VNTarquenModel_getTextParams(VNTarquenModel* model, void** iterator, TextSizeParam* size,
                                             TextParamWide* params) {
  // Succeeds for any current object. For one that is not a product, size and params are left as
  // the caller gave them.
  ifc2x3::IfcRoot* current = ImportCurrent(model, iterator);
  if (!current || !size || !params) return VNTarquen_FAILURE;
  if (auto* product = rose_cast<ifc2x3::IfcProduct>(current)) product->GetTextParams(size, params, model->uorScale);
  return VNTarquen_SUCCESS;
}

VNTarquenResult VNTarquenModel_getSpace(VNTarquenModel* model, vnspacelist** spaces, void** iterator,
                                        vnwstringlist** name) {
  Clear(spaces);
  // Only an IfcSpace reaches the reader; any other object fails.
  auto* space = rose_cast<ifc2x3::IfcSpace>(ImportCurrentProduct(model, iterator));
  if (!space || !spaces) return VNTarquen_FAILURE;
  const VNTarquenResult result = space->GetSpaces(spaces, model->uorScale, model->angleScale);
  if (Made(result, spaces, hsaVNSpaceList_free) != VNTarquen_SUCCESS) return VNTarquen_FAILURE;
  if (vnwstringlist* names = name ? ImportNameList(space) : nullptr) *name = names;
  return VNTarquen_SUCCESS;
}

// The id list output is not used. The answer is Made's, so a null box counts as failure.
VNTarquenResult VNTarquenModel_getBoundingBox(VNTarquenModel* model, vnformrecipelist** box, vnidlist**,
                                              void** iterator) {
  Clear(box);
  ifc2x3::IfcProduct* product = ImportCurrentProduct(model, iterator);
  if (!product || !box) return VNTarquen_FAILURE;
  return Made(product->GetBoundingBoxFormRecipes(box, model->uorScale), box, hsaVNFormRecipeList_free);
}
