// The dispatch of one product of an import: the first getter of the engine that yields data
// decides what the product becomes.
#include <string>

#include <hsa/core/model.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/frames.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/lines.h>
#include <hsa/framework/ids.h>
#include <hostdata/WallClass.h>
#include <hsa/port/crt.h>
#include <orlund/ImportTrees.h>
#include <orlund/Messages.h>
#include <tarquen/TarquenApi.h>
#include <zephrin/VnHelper.h>

#include "ImportBuilders.h"
#include "ImportWholes.h"

using namespace importbuild;

namespace {

struct Object {
  VNIfcImportSettings* settings;
  void** iterator;
  int solidFlag, openResult;
  vnwstringlist *storey, *building, *className;
};

// A product the readers refused, or whose representation gave nothing, is not made: named as an
// error with the readers' reasons, and not counted as imported.
int NotMade(const Object& o, const vnwstringlist* reasons) {
  std::wstring why;
  wchar_t* joined = nullptr;
  if (reasons && hsaVNWStringList_getWideCharString(reasons, L"\n", &joined) == 0 && joined) why = joined;
  hsaVNWStringClass_freeMem(joined);
  LogObject(o.settings, o.iterator, static_cast<int>(VNIfcPriority::Error), kVNIfcMsgNotMade, o.openResult, why);
  return HSA_ERROR;
}

// An object of which nothing is made, without a failure: not counted as imported.
int NothingMade(const Object& o) {
  o.settings->nothingMade = 1;
  return 0;
}

// The readers' reasons for refusing the product, taken once a getter has answered: a product they
// refused is not made, whatever a getter still gave.
bool Refused(const Object& o, Names& reasons) {
  VNTarquenModel_takeRefusals(o.settings->model, reasons.Out());
  return reasons.get() != nullptr;
}

// The class a wall is made of, by the rule both exports write it by: a standard wall whose forms are
// no layers across an axis (its body kept by its outline) is made a wall of the general class, which
// asks for no layers it lacks. Null where the class stays as the file has it.
vnwstringlist* WallClassMade(const vnwstringlist* className, vnformrecipelist* recipes) {
  const std::wstring asked = vnhelper_FirstText(className);
  if (!hostdata::IsStandardWallClass(asked)) return nullptr;
  const std::wstring made = hostdata::WallClassOf(asked, hostdata::WallFormsOf(recipes), true);
  vnwstringlist* general = nullptr;
  return made != asked && hsaVNWStringList_constructFromWideCharString(&general, made.c_str()) == 0 ? general : nullptr;
}

// The texts of a product drawn by its curves or bodies (an annotation's literals beside its lines)
// come in beside them, as a text element of the product's own; `made` is the drawing's result.
int WithTexts(const Object& o, int made) {
  Names text, name;
  vnidlist* ids = nullptr;  // the product's own: never freed here
  Symbology symbology;
  Transform transform = Transform::Identity();
  if (VNTarquenModel_getTextString(o.settings->model, text.Out(), &ids, o.iterator, &transform, name.Out(),
                                   symbology.Out()) != 0)
    return made;
  return made + VNIfcImporter_createText(o.settings, o.iterator, text, o.className, o.storey, o.building, ids, false,
                                         name, &transform, symbology, o.openResult);
}

int Dispatch(const Object& o) {
  VNTarquenModel* model = o.settings->model;
  {
    Names stale;  // what was noted before this product
    Refused(o, stale);
  }
  void** it = o.iterator;
  Names name;
  vnidlist* ids = nullptr;  // the product's own: never freed here
  Symbology symbology;
  bool shared = false;
  Transform transform = Transform::Identity();
  {
    hsa::Owned<hsaVNSpaceList_free> spaces;
    // A space or door or window without a shape of its own gives none: it is what the end of the
    // chain says (a whole of parts, or nothing to import).
    if (VNTarquenModel_getSpace(model, spaces.Out(), it, name.Out()) == 0) {
      if (Names refused; Refused(o, refused)) return NotMade(o, refused);
      if (vnspace* space = spaces ? hsaVNSpaceList_getSpace(spaces, 0) : nullptr)
        return VNIfcImporter_createSpace(o.settings, it, space, o.storey, o.building, o.className, name, o.openResult);
    }
  }
  {
    hsa::Owned<hsaVNFrameList_free> frames;
    if (VNTarquenModel_getFrame(model, frames.Out(), it, o.settings->frameOption != 0, &shared, &transform,
                                name.Out()) == 0) {
      if (Names refused; Refused(o, refused)) return NotMade(o, refused);
      if (vnframe* frame = frames ? hsaVNFrameList_getFrame(frames, 0) : nullptr)
        return VNIfcImporter_createFrames(o.settings, it, frame, o.storey, o.building, o.className, name, shared,
                                          &transform, o.openResult);
    }
  }
  {
    hsa::Owned<hsaVNFormRecipeList_free> recipes;
    if (VNTarquenModel_getFormRecipe(model, recipes.Out(), it, name.Out()) == 0) {
      if (Names refused; Refused(o, refused)) return NotMade(o, refused);
      // A part of a wall gives no recipes: it comes in with its wall, which counts once.
      if (!recipes) return NothingMade(o);
      Names general(WallClassMade(o.className, recipes));
      const int result = VNIfcImporter_createForms(o.settings, it, recipes, o.storey, o.building,
                                                   general ? general.get() : o.className, name, o.openResult);
      if (result & kVNIfcRecipesTaken) recipes.Release();
      return result & ~kVNIfcRecipesTaken;
    }
  }
  {
    hsa::Owned<hsaVNBrepList_free> breps;
    if (VNTarquenModel_getBrep(model, breps.Out(), &ids, it, &shared, &transform, name.Out()) == 0) {
      if (Names refused; Refused(o, refused)) return NotMade(o, refused);
      return WithTexts(o, VNIfcImporter_createSolids(o.settings, it, breps, o.className, o.storey, o.building, ids,
                                                     shared, o.solidFlag, name, &transform, o.openResult));
    }
  }
  {
    hsa::Owned<hsaVNLineList_free> lines;
    if (VNTarquenModel_getVNLineList(model, lines.Out(), &ids, it) == 0) {
      if (Names refused; Refused(o, refused)) return NotMade(o, refused);
      return WithTexts(
          o, VNIfcImporter_createLines(o.settings, it, lines, o.className, o.storey, o.building, ids, o.openResult));
    }
  }
  {
    hsa::Owned<hsaVNBrepList_free> breps;
    // A grid is drawn by its axes or not at all.
    if (_wcsicmp(vnhelper_FirstText(o.className).c_str(), L"IfcGrid") == 0) {
      if (VNTarquenModel_getBrepProfiles(model, breps.Out(), &ids, it, name.Out()) == 0) {
        if (Names refused; Refused(o, refused)) return NotMade(o, refused);
        return VNIfcImporter_createProfiles(o.settings, it, breps, o.className, o.storey, o.building, ids, false, name,
                                            nullptr, o.openResult);
      }
      if (Names refused; Refused(o, refused)) return NotMade(o, refused);
      return NothingMade(o);
    }
    if (VNTarquenModel_getBrepProfiles2D(model, breps.Out(), &ids, it, name.Out(), symbology.Out()) == 0) {
      if (Names refused; Refused(o, refused)) return NotMade(o, refused);
      return WithTexts(o, VNIfcImporter_createProfiles(o.settings, it, breps, o.className, o.storey, o.building, ids,
                                                       false, name, nullptr, o.openResult));
    }
  }
  {
    Names text;
    if (VNTarquenModel_getTextString(model, text.Out(), &ids, it, &transform, name.Out(), symbology.Out()) == 0) {
      if (Names refused; Refused(o, refused)) return NotMade(o, refused);
      return VNIfcImporter_createText(o.settings, it, text, o.className, o.storey, o.building, ids, shared, name,
                                      &transform, symbology, o.openResult);
    }
  }
  // A representation that gave nothing (a dangling reference, a shape no reader makes) loses the
  // product; a product without one has nothing to import.
  const bool shaped = VNTarquenModel_hasRepresentation(model, it);
  if (Names refused; Refused(o, refused) || shaped) return NotMade(o, refused);
  const bool whole = VNTarquenModel_isAggregateWithNoGeometry(model, it);
  // A whole noted is named once its group is made or not, at the end of the run.
  if (!whole || !VNIfcImporter_noteWhole(o.settings, it, o.storey, o.building, o.className))
    LogObject(o.settings, it, static_cast<int>(VNIfcPriority::Info),
              whole ? kVNIfcMsgWholeNotMade : kVNIfcMsgNothingImported, o.openResult);
  return NothingMade(o);
}

}  // namespace

int VNIfcImporter_importObject(VNIfcImportSettings* settings, void** iterator, int solidFlag, int openResult) {
  if (!settings) return HSA_ERROR;
  settings->nothingMade = 0;
  Names storey, building, className;
  // The property-set lines are not asked for: no builder uses them, and writing every property out
  // as a line took a sixth of a large import. The data groups read the sets themselves.
  VNTarquenModel_getObjectInfoFromIterator(settings->model, iterator, storey.Out(), building.Out(), className.Out(),
                                           nullptr);
  if (settings->ignoreStorey) {
    int number = 0;
    VNTarquenModel_getStoreyNumber(settings->model, iterator, &number);
    if (VNIfcStoreyRecord* record = VNIfcImporter_getStoreyFile(settings->storeyTree, storey, building, false, number))
      record->model = hsaModelRef_getActive();
  }
  KeepSiteReference(settings, iterator);
  if (!VNTarquenModel_isToImport(settings->model, iterator)) return 0;
  return Dispatch(Object{settings, iterator, solidFlag, openResult, storey, building, className});
}
