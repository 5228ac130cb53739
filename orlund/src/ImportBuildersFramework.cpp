// Builders of framework objects: spaces, door and window frames, forms and compound forms.
#include "ImportBuilders.h"

#include <hostdata/Recipes.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/frames.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/labels.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/recipegen.h>
#include <hsa/port/text.h>
#include <orlund/ImportTrees.h>
#include <orlund/Messages.h>
#include <tarquen/TarquenApi.h>
#include <zephrin/VnHelper.h>

using namespace importbuild;

namespace {

int Error() { return static_cast<int>(VNIfcPriority::Error); }

using Chain = hsa::Owned<hsaElmdscr_freeAll>;

// The element a frame's save wrote, the model's last, for its description and data groups.
KCElementDescr* ReadWritten(PlxModelRef* model) {
  KCElementDescr* d = nullptr;
  const uint32_t eof = hsaModelRef_getEof(model);
  if (eof == 0 || hsaElmdscr_read(&d, eof - 1, model) != HSA_SUCCESS) return nullptr;
  d->filePos = eof - 1;
  return d;
}

// The element of the id in the model; null for id 0 or an id the model does not hold.
KCElementDescr* ReadById(PlxModelRef* model, uint64_t id) {
  hsa::Owned<hsaVNIdList_free> ids;
  KCElementDescr* element = nullptr;
  if (id == 0 || hsaVNIdList_construct(ids.Out(), id) != HSA_SUCCESS ||
      hsaVNElmdscr_constructFromIdList(&element, ids, model) != HSA_SUCCESS)
    return nullptr;
  return element;
}

void DescribeAndAttach(VNIfcImportSettings* settings, void** iterator, PlxModelRef* model, Rows* rows,
                       vnwstringlist* name, vnwstringlist* className, int openResult) {
  Chain written(ReadWritten(model));
  Describe(written, name, model);
  AttachDataGroups(settings, iterator, written.Address(), model, rows, className, openResult);
}

}  // namespace

void VNIfcImporter_setSpaceSymbology(vnspace* space, vnsymbologylist* symbology) {
  int colour = 0, style = 0, weight = 0;
  uint32_t level = 0;
  if (!space || !symbology) return;
  if (hsaVNSpace_getSymbology(space, &colour, &style, &weight, &level) == HSA_SUCCESS)
    hsaVNSymbology_setAll2(hsaVNSymbologyList_getSymbology(symbology, 0), colour, style, weight, level);
}

int VNIfcImporter_createSpace(VNIfcImportSettings* settings, void** iterator, vnspace* space, vnwstringlist* storey,
                              vnwstringlist* building, vnwstringlist* className, vnwstringlist* name, int openResult) {
  const std::optional<Prologue> p = Begin(settings, iterator, storey, building, className, true);
  if (!p) return HSA_ERROR;
  PlxModelRef* model = p->model;
  const std::wstring &family = p->ifc.family, &part = p->ifc.part;
  Symbology symbology(VNIfcImporter_getPartSymbology(family.c_str(), part.c_str(), model, false));
  if (!settings->partFamilySymbology) VNIfcImporter_setSpaceSymbology(space, symbology);
  VNIfcImporter_applyLevel(symbology, model);
  // The space record carries the symbology the element is made with.
  int colour = 0, style = 0, weight = 0;
  uint32_t level = 0;
  hsaVNSymbology_getAll(hsaVNSymbologyList_getSymbology(symbology, 0), &colour, &style, &weight, &level);
  Rows rows;
  ReadPropertyRows(settings, iterator, &rows);
  ReadObjectInfoRows(settings, iterator, &rows);
  ReadQuantityRows(settings, iterator, &rows);
  if (hsaVNModelRef_addSpace(model, space) != HSA_SUCCESS) {
    LogObject(settings, iterator, Error(), kVNIfcMsgElementNotSaved, openResult);
    return HSA_ERROR;
  }
  Chain written(ReadById(model, hsaVNSpace_getElementIdFromPath(space)));
  if (written) {
    // The space's level is of the active model (a layer of the file): the level of its name in the
    // storey's work file. A space on no level would be on none that is shown, and left out of every
    // export.
    written->el.level = level != 0 ? LevelIn(model, level) : DefaultLevel(model);
    written->el.colour = static_cast<uint8_t>(colour < 0 ? 0 : colour);
    written->el.style = static_cast<int8_t>(style);
    written->el.weight = static_cast<uint8_t>(weight < 0 ? 0 : weight);
    if (!p->material.fromMaterial) hsaVNElmdscr_setPart(written, family.c_str(), part.c_str());
    // The space is the product's element and keeps its identity (its GlobalId), as what the other
    // builders write does.
    Names globalId;
    char guid[40] = {};
    VNTarquenModel_getIteratorInfo(settings->model, iterator, nullptr, nullptr, globalId.Out());
    hsa::Owned<hsaVNIdList_free> ids;
    if (globalId && vnhelper_IFC2GUID(pw::ToUtf8(vnhelper_FirstText(globalId)).c_str(), guid) &&
        hsaVNIdList_constructFromString(
            ids.Out(), (std::to_wstring(written->el.id) + L"{" + pw::FromUtf8(guid) + L"}").c_str()) == HSA_SUCCESS)
      hsaVNId_setOnDescr(ids, written);
    hsaElmdscr_rewriteByModelRef(written, nullptr, model, written->filePos);
  }
  Describe(written, name, model);
  AttachDataGroups(settings, iterator, written.Address(), model, &rows, className, openResult);
  return HSA_SUCCESS;
}

int VNIfcImporter_createFrames(VNIfcImportSettings* settings, void** iterator, vnframe* frame, vnwstringlist* storey,
                               vnwstringlist* building, vnwstringlist* className, vnwstringlist* name, bool sharedFlag,
                               const Transform* transform, int openResult) {
  const std::optional<Prologue> p = frame ? Begin(settings, iterator, storey, building, className, true) : std::nullopt;
  if (!p) return HSA_ERROR;
  PlxModelRef* model = p->model;
  const std::wstring &family = p->ifc.family, &part = p->ifc.part;
  hsa::Owned<hsaVNFormRecipeList_free> parts;
  if (hsaVNFrame_getFormRecipeList(frame, parts.Out()) == HSA_SUCCESS) {
    for (int k = 0; k < hsaVNFormRecipeList_getCount(parts); ++k) {
      vnformrecipe* r = hsaVNFormRecipeList_getFormRecipe(parts, k);
      hsaVNFormRecipe_setPartFamilyName(r, family.c_str());
      hsaVNFormRecipe_setPartName(r, part.c_str());
    }
    hsaVNFrame_setFormRecipeList(frame, parts);
  }
  hsaVNFrame_setPart(frame, p->material.family.c_str(), p->material.part.c_str());
  Symbology symbology(VNIfcImporter_getPartSymbology(family.c_str(), part.c_str(), model, false));
  vnsymbology* s = hsaVNSymbologyList_getSymbology(symbology, 0);
  int colour = 0, style = 0, weight = 0;
  uint32_t frameLevel = 0;
  hsaVNFrame_getSymbology(frame, &colour, &style, &weight, &frameLevel);
  if (!settings->partFamilySymbology) SetLevelNameOfId(s, frameLevel);
  if (!KeepsFileSymbology(settings, iterator, openResult)) {
    VNIfcImporter_applyLevel(symbology, model);
    uint32_t level = 0;
    hsaVNSymbology_getAll(s, &colour, &style, &weight, &level);
    hsaVNFrame_setSymbology(frame, colour < 0 ? 0 : colour, style, weight < 0 ? 0 : weight, level);
  } else if (const uint32_t level = LevelIn(model, frameLevel); level != frameLevel) {
    hsaVNFrame_setSymbology(frame, colour < 0 ? 0 : colour, style, weight < 0 ? 0 : weight, level);
  }
  // A frame on no level is on none that is shown: an export would leave the door or window out.
  if (uint32_t level = 0; hsaVNFrame_getSymbology(frame, &colour, &style, &weight, &level) == HSA_SUCCESS && level == 0)
    if (const uint32_t fallback = DefaultLevel(model))
      hsaVNFrame_setSymbology(frame, colour < 0 ? 0 : colour, style, weight < 0 ? 0 : weight, fallback);
  {
    Chain check;
    if (hsaVNFrame_create(check.Out(), frame, model) != HSA_SUCCESS) {
      LogObject(settings, iterator, Error(), kVNIfcMsgFormsNotBuilt, openResult);
      return HSA_ERROR;
    }
  }
  Rows rows;
  ReadPropertyRows(settings, iterator, &rows);
  ReadObjectInfoRows(settings, iterator, &rows);
  ReadQuantityRows(settings, iterator, &rows);

  vnframe* toSave = frame;
  hsa::Owned<hsaVNFrameList_free> copy;
  if (sharedFlag) {
    const VNIfcSharedFrameRecord* record = VNIfcFrameTree_findForFrame(settings->frameTree, frame);
    Transform inverse;
    const bool found = record && record->frame && inverse.InverseOf(record->placement);
    const Transform relative = found ? (transform ? *transform : Transform::Identity()) * inverse : inverse;
    // A copy mirrored would have its faces turned inward (a frame's elements move point by point): a
    // product mirrored from the first keeps its own frame, whose body was read the right way out.
    if (found && relative.Determinant() > 0 &&
        hsaVNFrame_duplicate(copy.Out(), hsaVNFrameList_getFrame(record->frame, 0)) == HSA_SUCCESS) {
      hsaVNFrameList_transform(copy, &relative);
      toSave = hsaVNFrameList_getFrame(copy, 0);
      // The copy is this product's frame: it keeps this product's identity, axes and overall size,
      // not the first one's (a body shared by a map is turned or sized otherwise by each product),
      // its origin where the copy moved to.
      hsa::Owned<hsaVNIdList_free> ids;
      if (hsaVNFrame_getIdList(frame, ids.Out()) == HSA_SUCCESS) hsaVNFrame_setIdList(toSave, ids);
      Transform own, moved;
      if (hsaVNFrame_getLocalCoords(frame, &own) == HSA_SUCCESS &&
          hsaVNFrame_getLocalCoords(toSave, &moved) == HSA_SUCCESS) {
        for (int row = 0; row < 3; ++row) own.form3d[row][3] = moved.form3d[row][3];
        hsaVNFrame_setLocalCoords(toSave, &own);
      }
      double width = 0, height = 0, depth = 0;
      if (hsaVNFrame_getSize(frame, &width, &height, &depth) == HSA_SUCCESS)
        hsaVNFrame_setSize(toSave, width, height, depth);
    } else if (!record) {
      hsaVNFrame_setSharedType(frame, true);
      VNIfcSharedFrameRecord* remembered = VNIfcFrameTree_newRecord(frame, transform);
      VNIfcFrameTree_insert(settings->frameTree, &remembered);
    }
  }
  const StatusInt saved =
      sharedFlag ? hsaVNModelRef_saveFrame(model, toSave) : hsaVNModelRef_addFrameInstance(model, toSave);
  if (saved != HSA_SUCCESS) {
    LogObject(settings, iterator, Error(), kVNIfcMsgElementNotSaved, openResult);
    return saved;
  }
  DescribeAndAttach(settings, iterator, model, &rows, name, className, openResult);
  return HSA_SUCCESS;
}

bool VNIfcImporter_hasRecipeWithoutBrep(vnformrecipelist* recipes) {
  // Asked without copying the bodies (a body the host answers for exactly is not even made).
  for (int k = 0; k < hsaVNFormRecipeList_getCount(recipes); ++k)
    if (!hsaVNFormRecipe_buildsBody(hsaVNFormRecipeList_getFormRecipe(recipes, k))) return true;
  return false;
}

namespace {

// Suppresses every feature of every recipe; false when there was none.
bool SuppressFeatures(vnformrecipelist* recipes) {
  bool any = false;
  for (int k = 0; k < hsaVNFormRecipeList_getCount(recipes); ++k) {
    vnformrecipe* r = hsaVNFormRecipeList_getFormRecipe(recipes, k);
    hsa::Owned<hsaVNFeatureList_free> features;
    if (hsaVNFormRecipe_getFeatureList(r, features.Out()) != HSA_SUCCESS) continue;
    for (int f = 0; vnfeature* feature = hsaVNFeatureList_getFeature(features, f); ++f) {
      hsaVNFeature_setSuppressed(feature, true);
      any = true;
    }
    hsaVNFormRecipe_setFeatureList(r, features);
  }
  return any;
}

// The form element the save wrote for the recipe, at or after `*position` (recipes are saved in
// their order), known by the element id the save gave the recipe: the recipe's ids are the
// product's, which name no element. `*position` moves past it.
KCElementDescr* WrittenForm(PlxModelRef* model, const vnformrecipe* recipe, uint32_t* position) {
  const uint64_t id = hsaVNFormRecipe_getElementId(recipe);
  if (id == 0) return nullptr;
  for (const uint32_t eof = hsaModelRef_getEof(model); *position < eof; ++*position) {
    Chain element;
    if (hsaElmdscr_read(element.Out(), *position, model) == HSA_SUCCESS && element->el.id == id) {
      ++*position;
      return element.Release();
    }
  }
  return nullptr;
}

// The layers of one layered product: copies of its body recipe, each keeping the body's identity.
// Recipes of distinct bodies have identities of their own.
bool AreLayersOfOneForm(vnformrecipelist* recipes) {
  const uint64_t id = hsaVNFormRecipe_getUniqueId(hsaVNFormRecipeList_getFormRecipe(recipes, 0));
  if (id == 0) return false;
  for (int k = 1; vnformrecipe* r = hsaVNFormRecipeList_getFormRecipe(recipes, k); ++k)
    if (hsaVNFormRecipe_getUniqueId(r) != id) return false;
  return true;
}

// A compound form: a wall of leaves by floor type, or the layers of any layered product, which
// stay one element.
bool IsCompound(vnformrecipelist* recipes, const std::wstring& className) {
  if (hsaVNFormRecipeList_getCount(recipes) < 2) return false;
  if (AreLayersOfOneForm(recipes)) return true;
  if (className != L"IfcWallStandardCase" && className != L"IfcWall") return false;
  return hostdata::IsCompoundWallFloor(hsaVNFormRecipe_getFloorType(hsaVNFormRecipeList_getFormRecipe(recipes, 0)));
}

// The engine names each layer of a layered product by its layer's material, a body without one by
// the product's class. The leaves of a compound form keep their materials' names, which both
// schemas write as the layers' materials: the compound form's own element carries the class.
bool NamedByItsMaterial(const vnformrecipe* recipe, const std::wstring& className) {
  wchar_t name[256] = {};
  return hsaVNFormRecipe_getPartName(recipe, name, 256) == HSA_SUCCESS && *name && className != name;
}

}  // namespace

int VNIfcImporter_createForms(VNIfcImportSettings* settings, void** iterator, vnformrecipelist* recipes,
                              vnwstringlist* storey, vnwstringlist* building, vnwstringlist* className,
                              vnwstringlist* name, int openResult) {
  const std::optional<Prologue> p = Begin(settings, iterator, storey, building, className, true);
  if (!p) return HSA_ERROR;
  PlxModelRef* model = p->model;
  const std::wstring &family = p->ifc.family, &part = p->ifc.part;
  Symbology symbology(VNIfcImporter_getPartSymbology(family.c_str(), part.c_str(), model, false));
  vnsymbology* s = hsaVNSymbologyList_getSymbology(symbology, 0);
  const int count = hsaVNFormRecipeList_getCount(recipes);
  uint32_t group = hsaModelRef_getNextGraphicGroup(model);
  vnformrecipe* first = hsaVNFormRecipeList_getFormRecipe(recipes, 0);
  if (!settings->partFamilySymbology && first) {
    int colour = 0, style = 0, weight = 0;
    uint32_t level = 0;
    if (hsaVNFormRecipe_getSymbology(first, &colour, &style, &weight, &level) == HSA_SUCCESS) {
      hsaVNSymbology_setAll2(s, colour, style, weight, level);
      SetLevelNameOfId(s, level);
    }
  }
  Rows rows;
  ReadPropertyRows(settings, iterator, &rows);
  ReadObjectInfoRows(settings, iterator, &rows);
  ReadQuantityRows(settings, iterator, &rows);
  const PartNames& names = p->material;

  if (count > 1 && group == 0) group = hsaModelRef_advanceGraphicGroup(model);
  VNIfcImporter_applyLevel(symbology, model);
  int colour = 0, style = 0, weight = 0;
  uint32_t level = 0;
  hsaVNSymbology_getAll(s, &colour, &style, &weight, &level);
  const std::wstring classText = vnhelper_FirstText(className);
  const bool compound = IsCompound(recipes, classText);
  for (int k = 0; k < count; ++k) {
    vnformrecipe* r = hsaVNFormRecipeList_getFormRecipe(recipes, k);
    if (!compound || !NamedByItsMaterial(r, classText)) {
      hsaVNFormRecipe_setPartFamilyName(r, names.family.c_str());
      hsaVNFormRecipe_setPartName(r, names.part.c_str());
    }
    if (count > 1) hsaVNFormRecipe_setGraphicGroup(r, group);
    hsaVNFormRecipe_setSymbology2(r, colour, style, weight, level);
  }
  if (count > 1) hsaModelRef_advanceGraphicGroup(model);

  bool suppressed = false;
  const StatusInt synchronized = hsaVNFormRecipeList_synchronize(recipes);
  if (synchronized != HSA_SUCCESS || VNIfcImporter_hasRecipeWithoutBrep(recipes)) {
    if (SuppressFeatures(recipes)) {
      const StatusInt again = hsaVNFormRecipeList_synchronize(recipes);
      if (again != HSA_SUCCESS) {
        LogObject(settings, iterator, Error(), kVNIfcMsgFormsNotBuilt, openResult);
        return again;
      }
      LogObject(settings, iterator, Error(), kVNIfcMsgFeaturesSuppressed, openResult);
      suppressed = true;
    } else {
      LogObject(settings, iterator, Error(), kVNIfcMsgFormsNotBuilt, openResult);
      if (synchronized != HSA_SUCCESS) return synchronized;
    }
  }

  if (compound) {
    hsa::Owned<hsaVNCompoundFormList_free> compound;
    bool saved = hsaVNCompoundFormList_constructFromForms(compound.Out(), recipes, hsaVNFormRecipe_getLevel(first), 2,
                                                          0, 3, family.c_str(), part.c_str(),
                                                          vnhelper_FirstText(name).c_str()) == HSA_SUCCESS &&
                 hsaVNModelRef_addCompoundFormList(model, compound, 1) == HSA_SUCCESS;
    if (saved) {
      // The parent form of the leaves is the compound form's own element.
      Chain written(ReadById(model, hsaVNCompoundForm_getId(hsaVNCompoundFormList_getCompoundForm(compound, 0))));
      AttachDataGroups(settings, iterator, written.Address(), model, &rows, className, openResult);
    } else {
      LogObject(settings, iterator, Error(), kVNIfcMsgElementNotSaved, openResult);
    }
    // The recipes stay the caller's: the compound form holds copies.
    return saved ? HSA_SUCCESS : HSA_ERROR;
  }
  // The forms of one product are elements of their own: the product's identity (its GUID) is the
  // first's, which carries the data groups, so that no two elements hold one GlobalId.
  for (int k = 1; k < count; ++k) {
    hsa::Owned<hsaVNIdList_free> none;
    if (hsaVNIdList_construct(none.Out(), 0) == HSA_SUCCESS)
      hsaVNFormRecipe_setIdList(hsaVNFormRecipeList_getFormRecipe(recipes, k), none);
  }
  uint32_t position = hsaModelRef_getEof(model);
  if (!hsaVNModelRef_saveFormRecipeList(model, recipes)) {
    LogObject(settings, iterator, Error(), kVNIfcMsgElementNotSaved, openResult);
    return HSA_ERROR;
  }
  for (int k = 0; k < count; ++k) {
    Chain written(WrittenForm(model, hsaVNFormRecipeList_getFormRecipe(recipes, k), &position));
    Describe(written, name, model);
    if (k == 0) AttachDataGroups(settings, iterator, written.Address(), model, &rows, className, openResult);
  }
  if (suppressed) {
    for (int k = 0; k < count; ++k)
      VNIfcApp_logMessage(VNIfcPriority::Warning, kVNIfcMsgRecipeFeatures, 1023,
                          std::to_wstring(hsaVNFormRecipe_getUniqueId(hsaVNFormRecipeList_getFormRecipe(recipes, k))));
    return HSA_ERROR;
  }
  return HSA_SUCCESS;
}
