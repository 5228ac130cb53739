// The export call of parametric form recipes: the class from the recipes'
// part and family, the product placed at the recipes' frame, and a standard
// wall whose recipes fail tried again as a plain wall.
#include <cwchar>
#include <cwctype>
#include <string>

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
  // The standard case the mapping asks for where its leaves give the layers it asks for, as the import
  // and the IFC4 export decide; leaves of uneven heights it may not clip give none here.
  if (hostdata::IsStandardWallClass(className)) {
    const hostdata::WallForms forms = CompoundWall::CanBeStandardCase(*recipes, nullptr)
                                          ? hostdata::WallFormsOf(*recipes)
                                          : hostdata::WallForms::kOther;
    CopyCut(className, hostdata::WallClassOf(className, forms, true).c_str());
  }
  ifc2x3::IfcProduct* product = VNTarquenModel::CreateProduct(model, className, typeClass, predefined, false);
  if (!product) return VNTarquen_SUCCESS;
  product->InitGlobalIdAndOwner();

  const double scale = model->uorScale;
  AddRecipeProperties(properties, first, scale);
  // Quantities measured for the rows are measured where the recipes lie. A monitor that only asks
  // whether they can be measured asks once their bodies are made in the product's frame below,
  // which then answer as they are.
  const bool measured = ifc2x3::IfcProduct::MeasuresQuantities(properties);
  if (measured) product->SetQuantityMonitorFromFormRecipes(*recipes, scale, true, properties);
  const Transform frame = FrameOfRecipes(*recipes);
  Transform toFrame;
  if (toFrame.InverseOf(frame)) hsaVNFormRecipeList_transform(*recipes, &toFrame);
  VNTarquenModel::SetObjectPlacement(model, product, &frame, model->spatialStructure->GetCurrentStructure());

  // A recipe whose body the host cannot build gives nothing of its geometry: the element goes
  // into the file without a body unless a body of its own is there for the caller to try.
  // So does one whose body would enclose no volume, or reach farther than any building.
  std::wstring reason;
  bool bodiless = !RecipesBuildBodies(*recipes);
  if (bodiless)
    reason = hostdata::HostFailureReason();
  else if (reason = RecipesOutOfBounds(*recipes, VNTarquenModel::LengthUnitToMeters(model) / scale); !reason.empty())
    bodiless = true;
  if (!measured) product->SetQuantityMonitorFromFormRecipes(*recipes, scale, true, properties);
  // A standard wall prepares its leaves in the list: a plain wall tried in its place takes them as
  // they came, from this copy.
  hsa::Owned<hsaVNFormRecipeList_free> saved;
  const bool standard = rose_cast<ifc2x3::IfcWallStandardCase>(product) != nullptr;
  if (standard && !bodiless && FormRecipeList_duplicate(*recipes, saved.Out()) != VNTarquen_SUCCESS) {
    ElementExport_discardProduct(model, product);
    return VNTarquen_FAILURE;
  }
  VNTarquenResult built =
      bodiless ? VNTarquen_FAILURE
               : product->AddFormRecipes(recipes, extra, properties, model, tolerance, maxFacetLength, ids, flag);
  if (bodiless && !HasBodyOfItsOwn(element)) {
    // The file lacks the body: an error, which fails the run, with the reason as its details.
    Corvane::IFC::CMessageOut::Show(Corvane::PlxPlatform::OutputMessagePriority::Error,
                                    reason.empty() ? nullptr : reason.c_str(), MSG_NO_BODY);
    built = VNTarquen_SUCCESS;
  }
  // A product of the class in the failed one's place, which takes over its placement and quantities.
  const auto replace = [&](const wchar_t* cls) {
    ifc2x3::IfcProduct* next = VNTarquenModel::CreateProduct(model, cls, typeClass, predefined, false);
    if (!next) return false;
    next->InitGlobalIdAndOwner();
    // Detached first, so discarding the failed product does not release it.
    next->ObjectPlacement(product->ObjectPlacement());
    product->unset_ObjectPlacement();
    ifc2x3::IfcProduct::TakeQuantityMonitor(next, product);
    ElementExport_discardProduct(model, product);
    product = next;
    return true;
  };
  if (built != VNTarquen_SUCCESS && standard && !bodiless && hsaVNFormRecipeList_getCount(saved) == 1) {
    // A leaf that cannot be swept (a cut the sweep cannot carry) is still the standard case its
    // layer makes, as the IFC4 export writes it: its body is written as any product's.
    hsa::Owned<hsaVNFormRecipeList_free> leaf;
    if (FormRecipeList_duplicate(saved, leaf.Out()) == VNTarquen_SUCCESS && replace(L"IfcWallStandardCase"))
      if (auto* wall = rose_cast<ifc2x3::IfcWallStandardCase>(product))
        built = wall->AddUnsweptLeaf(leaf.Address(), extra, properties, model, tolerance, maxFacetLength, ids, flag);
  }
  if ((built != VNTarquen_SUCCESS || bodiless) && standard) {
    // A wall without a body, or whose leaves make no one body, is a plain wall (of parts).
    if (replace(L"IfcWall") && !bodiless)
      built = product->AddFormRecipes(saved.Address(), extra, properties, model, tolerance, maxFacetLength, ids, flag);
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
