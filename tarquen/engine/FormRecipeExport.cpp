// The export call of parametric form recipes: the class from the recipes'
// part and family (a standard wall's from what its leaves make, worked out
// before its product), the product placed at the recipes' frame.
#include <cwchar>
#include <cwctype>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <hsa/core/cvx.h>
#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/props.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/port/textutil.h>
#include <hostdata/Failure.h>
#include <hostdata/Recipes.h>
#include <hostdata/WallClass.h>
#include <stepkit/rose.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>
#include <zephrin/VnHelper.h>

#include "engine/CurrentModel.h"
#include "engine/DataGroupListModel.h"
#include "engine/ElementExport.h"
#include "engine/CompoundWall.h"
#include "engine/FormRecipeHelpers.h"
#include "engine/Model.h"
#include "engine/PlacementContext.h"
#include "engine/SpatialStructureData.h"
#include "engine/StandardWallBody.h"
#include "ifc2x3/IfcObjectPlacement.h"
#include "ifc2x3/IfcProduct.h"
#include "ifc2x3/IfcSpatialStructureElement.h"
#include "ifc2x3/IfcWallStandardCase.h"

namespace {

constexpr int MAPPING_CHARS = 128;
constexpr int CLASS_CHARS = 512;
constexpr int SECTION_CHARS = 256;

void CopyCut(wchar_t* out, const wchar_t* text) {
  std::wcsncpy(out, text ? text : L"", MAPPING_CHARS - 1);
  out[MAPPING_CHARS - 1] = L'\0';
}

// The class text of the recipes: the part itself in the "ifc" family, else the
// mapped class, else a family naming an IFC class, else the part.
std::wstring ClassOfRecipes(VNTarquenModel* model, KCElementDescr* element, ListModel* properties,
                            const wchar_t* family, const wchar_t* part) {
  if (pw::EqualNoCase(family, L"ifc")) return part;
  wchar_t familyCopy[MAPPING_CHARS];
  wchar_t partCopy[MAPPING_CHARS];
  CopyCut(familyCopy, family);
  CopyCut(partCopy, part);
  if (VNTarquenModel::ClassOfElement(model, element, properties, familyCopy, partCopy) == VNTarquen_SUCCESS)
    return partCopy;
  return pw::StartsWithNoCase(family, L"ifc") ? family : part;
}

// The frame of the product: the low corner of the list's range for floors
// of the kinds 72 and 73, else the first recipe's own frame; orthonormal.
Transform FrameOfRecipes(vnformrecipelist* recipes) {
  Transform frame = Transform::Identity();
  bool atRange = false;
  for (int i = 0; i < hsaVNFormRecipeList_getCount(recipes); ++i) {
    atRange = atRange || hostdata::IsFreeFormFloor(hsaVNFormRecipeList_getFormRecipe(recipes, i));
  }
  DRange3d range;
  if (atRange && hsaVNFormRecipeList_getRange(recipes, &range) == 0)
    cvxTransform_setTranslation(&frame, &range.low);
  else if (hsaVNFormRecipe_getLocalCoords(hsaVNFormRecipeList_getFormRecipe(recipes, 0), &frame) != 0)
    frame = Transform::Identity();
  PlacementContext::NormalizeTransform(&frame, false);
  return frame;
}

bool RecipesBuildBodies(vnformrecipelist* recipes) {
  for (int i = 0; vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, i); ++i)
    if (!vnhelper_FormRecipeBuildsBody(recipe)) return false;
  return true;
}

// Extents of a recipe's body (in its frame, metres) at most kNoExtent long bound no volume; beyond
// kFarExtent (the Earth's diameter) no building's.
constexpr double kNoExtent = 1e-8;
constexpr double kFarExtent = 1.3e7;

// Why no body can be written of the recipes, laid in their frame: one no wider than kNoExtent
// along an axis (a wall 1e-9 long: its profile would enclose no area), or one wider than
// kFarExtent (a wall 1e308 long, whose faces would be written with such coordinates); empty when
// none.
std::wstring RecipesOutOfBounds(vnformrecipelist* recipes, double metresPerHostUnit) {
  for (int i = 0; vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, i); ++i) {
    DRange3d range;
    if (hsaVNFormRecipe_getRange(recipe, &range) != 0) continue;
    const double extents[] = {range.high.x - range.low.x, range.high.y - range.low.y, range.high.z - range.low.z};
    for (const double extent : extents) {
      if (!(extent * metresPerHostUnit > kNoExtent)) return L"a recipe's body encloses no volume";
      if (!(extent * metresPerHostUnit <= kFarExtent)) return L"a recipe's body reaches farther than any building";
    }
  }
  return L"";
}

// Why no body can be written of the recipes laid in their frame: the host's reason where it builds
// none (empty where it gives none), or one of RecipesOutOfBounds; nothing where one can.
std::optional<std::wstring> NoBodyReason(vnformrecipelist* recipes, double metresPerHostUnit) {
  if (!RecipesBuildBodies(recipes)) return hostdata::HostFailureReason();
  if (std::wstring reason = RecipesOutOfBounds(recipes, metresPerHostUnit); !reason.empty()) return reason;
  return std::nullopt;
}

// A copy of the recipes moved by `toFrame` (none: as they are); false where it cannot be made.
bool LaidCopy(vnformrecipelist* recipes, const Transform* toFrame, vnformrecipelist** out) {
  hsa::Owned<hsaVNFormRecipeList_free> copy;
  if (FormRecipeList_duplicate(recipes, copy.Out()) != VNTarquen_SUCCESS) return false;
  if (toFrame) hsaVNFormRecipeList_transform(copy, toFrame);
  *out = copy.Release();
  return true;
}

// The standard wall of the recipes, worked out before its product is made on copies of them in the
// product's frame (`wall` holds the first, `toFrame` moves them there): one body swept from its
// leaves, else, for one leaf that cannot be swept (a cut the sweep cannot carry), the leaf alone,
// whose body is written as any product's, as the IFC4 export writes it. `wall` null where neither:
// leaves that make no one body are written as parts, a leaf without axis or trim as its body alone.
// False where the leaf's copy cannot be made: what the leaf makes is not known, so no class is.
bool PrepareStandardWall(std::unique_ptr<StandardWallBody>& wall, vnformrecipelist* recipes, const Transform* toFrame,
                         VNTarquenModel* model) {
  if (ifc2x3::IfcWallStandardCase::PrepareSweptBody(wall.get(), model)) return true;
  wall.reset();
  if (hsaVNFormRecipeList_getCount(recipes) != 1) return true;
  auto leaf = std::make_unique<StandardWallBody>();
  if (!LaidCopy(recipes, toFrame, leaf->leaves.Out())) return false;
  if (ifc2x3::IfcWallStandardCase::PrepareUnsweptLeaf(leaf.get(), model)) wall = std::move(leaf);
  return true;
}

// A body of the element that does not come from its recipes: its components'.
bool HasBodyOfItsOwn(KCElementDescr* element) {
  vnbreplist* breps = nullptr;
  const bool found =
      element && element->components &&
      vnhelper_hsaVNBrepList_constructFromElmdscrNested(&breps, element->components, element->modelRef) == 0 && breps &&
      hsaVNBrepList_getCount(breps) > 0;
  hsaVNBrepList_free(&breps);
  return found;
}

void AddRecipeProperties(ListModel* properties, vnformrecipe* first, double scale) {
  if (!properties) return;
  DataGroupListModel_addFormRecipeProperties(properties, first, scale);
  wchar_t section[SECTION_CHARS];  // read only when the host wrote it
  if (hsaVNFormRecipe_isStructural(first) && hsaVNFormRecipe_getSectionName(first, section, SECTION_CHARS) == 0 &&
      *section)
    DataGroupListModel_setProperty(properties, section, 1.0, L"bStructuralSectionType", nullptr, nullptr,
                                   L"Section Name", L"StructuralFramingCommon", L"", nullptr);
}

}  // namespace

VNTarquenResult VNTarquenModel_addFormRecipes(VNTarquenModel* model, PlxModelRef* refModel, vnformrecipelist** recipes,
                                              const vnwstring* part, const vnwstring* family, KCElementDescr* element,
                                              const vnwstring* extra, double tolerance, double maxFacetLength,
                                              vnpropertysetlist* propertySets, wchar_t* name, wchar_t* description,
                                              ListModel* properties, const vnwstringlist* objectTypes, ListModel*,
                                              vnidlist* ids, bool flag) {
  CurrentModelScope scope(model, element);
  if (!ElementExport_isOpenForWriting(model) || !recipes || !*recipes) return VNTarquen_FAILURE;
  vnformrecipe* first = hsaVNFormRecipeList_getFormRecipe(*recipes, 0);
  if (!first) return VNTarquen_FAILURE;
  // Texts written with their end (cut to the room), empty when the recipe has none.
  wchar_t partText[MAPPING_CHARS];
  wchar_t familyText[MAPPING_CHARS];
  if (part)
    CopyCut(partText, part);
  else if (hsaVNFormRecipe_getPartName(first, partText, MAPPING_CHARS) != 0)
    partText[0] = L'\0';
  if (family)
    CopyCut(familyText, family);
  else if (hsaVNFormRecipe_getPartFamilyName(first, familyText, MAPPING_CHARS) != 0)
    familyText[0] = L'\0';

  std::wstring classText = ClassOfRecipes(model, element, properties, familyText, partText);
  const wchar_t* effectiveName = ElementExport_effectiveName(properties, name);
  std::wstring nameText = effectiveName ? effectiveName : L"";
  if (effectiveName && !*effectiveName) nameText = std::wstring(familyText) + L"--" + partText;
  wchar_t className[CLASS_CHARS];
  wchar_t typeClass[CLASS_CHARS];
  wchar_t predefined[CLASS_CHARS];
  ParseClassText(classText.c_str(), className, typeClass, predefined);
  const double scale = model->uorScale;
  const double metresPerHostUnit = VNTarquenModel::LengthUnitToMeters(model) / scale;
  const Transform frame = FrameOfRecipes(*recipes);
  Transform toFrame;
  const bool framed = toFrame.InverseOf(frame);
  // Whether a body can be written is asked once, of the recipes laid in the product's frame.
  std::optional<std::optional<std::wstring>> noBody;
  // The standard case the mapping asks for where its leaves give the layers it asks for and its body
  // is its own, as the import and the IFC4 export decide, worked out before its product is made;
  // leaves of uneven heights it may not clip give none here.
  std::unique_ptr<StandardWallBody> standard;
  if (hostdata::IsStandardWallClass(className)) {
    const hostdata::WallForms forms = CompoundWall::CanBeStandardCase(*recipes, nullptr)
                                          ? hostdata::WallFormsOf(*recipes)
                                          : hostdata::WallForms::kOther;
    if (forms == hostdata::WallForms::kLayersAcrossAxis) {
      standard = std::make_unique<StandardWallBody>();
      if (!LaidCopy(*recipes, framed ? &toFrame : nullptr, standard->leaves.Out())) return VNTarquen_FAILURE;
      noBody = NoBodyReason(standard->leaves, metresPerHostUnit);
      if (*noBody)
        standard.reset();
      else if (!PrepareStandardWall(standard, *recipes, framed ? &toFrame : nullptr, model))
        return VNTarquen_FAILURE;
    }
    CopyCut(className, hostdata::WallClassOf(className, forms, standard != nullptr).c_str());
  }
  ifc2x3::IfcProduct* product = VNTarquenModel::CreateProduct(model, className, typeClass, predefined, false);
  if (!product) return VNTarquen_SUCCESS;
  product->InitGlobalIdAndOwner();

  AddRecipeProperties(properties, first, scale);
  // Quantities measured for the rows are measured where the recipes lie. A monitor that only asks
  // whether they can be measured asks once their bodies are made in the product's frame below,
  // which then answer as they are.
  const bool measured = ifc2x3::IfcProduct::MeasuresQuantities(properties);
  if (measured) product->SetQuantityMonitorFromFormRecipes(*recipes, scale, true, properties);
  if (framed) hsaVNFormRecipeList_transform(*recipes, &toFrame);
  VNTarquenModel::SetObjectPlacement(model, product, &frame, model->spatialStructure->GetCurrentStructure());

  // A recipe whose body the host cannot build gives nothing of its geometry: the element goes
  // into the file without a body unless a body of its own is there, which the caller writes instead.
  // So does one whose body would enclose no volume, or reach farther than any building.
  if (!noBody) noBody = NoBodyReason(*recipes, metresPerHostUnit);
  const bool bodiless = noBody->has_value();
  const bool ownBody = bodiless && HasBodyOfItsOwn(element);
  if (!measured) product->SetQuantityMonitorFromFormRecipes(*recipes, scale, true, properties);
  auto* wall = rose_cast<ifc2x3::IfcWallStandardCase>(product);
  VNTarquenResult built = ownBody            ? VNTarquen_OWN_BODY
                          : bodiless         ? VNTarquen_SUCCESS
                          : wall && standard ? wall->AddPreparedBody(standard.get(), recipes, extra, properties, model,
                                                                     tolerance, maxFacetLength, ids, flag)
                                             : product->AddFormRecipes(recipes, extra, properties, model, tolerance,
                                                                       maxFacetLength, ids, flag);
  if (bodiless && !ownBody) {
    // The file lacks the body: an error, which fails the run, with the reason as its details.
    const std::wstring& reason = **noBody;
    Corvane::IFC::CMessageOut::Show(Corvane::PlxPlatform::OutputMessagePriority::Error,
                                    reason.empty() ? nullptr : reason.c_str(), MSG_NO_BODY);
  }
  if (built != VNTarquen_SUCCESS) {
    ElementExport_discardProduct(model, product);
    return built;
  }
  // Without a body the recipes give the product its identity all the same.
  if (bodiless && flag)
    product->SetHostIdList(ids, false);
  else if (bodiless)
    product->SetGlobalIdFromRecipe(first);
  ElementExport_setDescription(product, description);
  ElementExport_setName(product, nameText.c_str());
  ElementExport_setObjectType(product, objectTypes);
  const VNTarquenResult result = VNTarquenModel::AddRoot(model, product);
  if (result != VNTarquen_SUCCESS) return result;
  if (!refModel) model->spatialStructure->AddToSpatialStructure(product, true);
  product->ExportBaseQuantities(properties);
  product->SetFromListModel(properties);
  for (int i = 0; vnpropertyset* set = hsaVNPropertySetList_getPropertySet(propertySets, i); ++i)
    product->AddHostPropertySet(set);
  return result;
}
