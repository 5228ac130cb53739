// Walls read back as editable host walls: a standard wall is one linear
// recipe from its axis and body, cut at its ends by the planes of its path
// connections (or bounded by its body as a shrink wrapper where none gives
// one), with its clips, cuts and openings, and split per layer; a wall of
// parts gives its parts' recipes.
#include <string>
#include <vector>

#include <hsa/framework/forms.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <hsa/geom/recipegen.h>
#include <stepkit/rose.h>
#include <velmora/step/StepCodec.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

#include "engine/ConfigSwitch.h"
#include "entities/FreeFunctions.h"
#include "entities/HostHandle.h"
#include "entities/MaterialSelects.h"
#include "ifc2x3/IfcBuildingElementPart.h"
#include "ifc2x3/IfcMaterialSelect.h"
#include "ifc2x3/IfcOpeningElement.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcRelAggregates.h"
#include "ifc2x3/IfcRelConnectsElements.h"
#include "ifc2x3/IfcWallStandardCase.h"
#include "ifc2x3/SetOfIfcOpeningElement.h"

namespace {

using namespace ifc2x3;
using Corvane::IFC::CMessageOut;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;

constexpr const wchar_t* kConnectionSwitch = L"IFC_IMP_IfcRelConnectsElements";
constexpr VNTarquenResult kDegenerateConnection = -743;
constexpr int kShrinkWrapperType = -100016;
// A wall without layers to measure.
constexpr double kDefaultThickness = 150000.0;
constexpr double kSnapTolerance = 1e-7;
constexpr double kRectangleTolerance = 0.001;

ConfigSwitch g_connections(kConnectionSwitch, true);

std::wstring ClassName(RoseObject* entity) { return wcs2ifc_Decode(entity->Domain()->Name(), CP_UTF8); }

// Moves every feature of the list to the end of the recipe's features.
StatusInt AppendFeatures(vnformrecipe* recipe, FeatureList& features) {
  if (!features || !hsaVNFeatureList_getFeature(features, 0)) return 0;
  FeatureList joined;
  if (const StatusInt status = hsaVNFormRecipe_getFeatureList(recipe, joined.Out()); status != 0) return status;
  FeatureList_appendTo(joined.Address(), features.Address());
  return hsaVNFormRecipe_setFeatureList(recipe, joined);
}

std::vector<IfcRelConnectsElements*> Connections(IfcWallStandardCase* wall, const char* role) {
  std::vector<IfcRelConnectsElements*> out;
  for (RoseObject* user : wall->UsedIn(IfcRelConnectsElements::Domain(), role))
    if (auto* relation = rose_cast<IfcRelConnectsElements>(user)) out.push_back(relation);
  return out;
}

}  // namespace

int FeatureList_snapOpeningRectangles(vnfeaturelist* features, double tolerance) {
  for (int i = 0; vnfeature* feature = hsaVNFeatureList_getFeature(features, i); ++i) {
    wchar_t name[64] = {};
    if (hsaVNFeature_getName(feature, name, 64) != 0 || std::wstring(name) != L"IfcOpeningElement") continue;
    BrepList tool;
    if (hsaVNFeature_getToolGeom(feature, tool.Out()) != 0 || !tool) continue;
    const vnbrep* first = hsaVNBrepList_getBrep(tool, 0);
    double width = 0.0, height = 0.0;
    Transform placed;
    if (!first || hsaVNBrep_isRectangle(first, tolerance, &width, &height, &placed) ||
        !hsaVNBrep_isRectangle(first, kRectangleTolerance, &width, &height, &placed))
      continue;
    BrepList exact;
    if (hsaVNBrepList_constructRectangle(exact.Out(), width, height) != 0) continue;
    hsaVNBrepList_transform(exact, &placed);
    hsaVNFeature_setToolGeom(feature, exact);
  }
  return 0;
}

namespace ifc2x3 {

VNTarquenResult IfcWallStandardCase::GetLayerThickness(double* out) {
  const IfcMaterialSelect select = GetMaterial();
  return select ? IfcMaterialSelect_getLayerThickness(select, out) : VNTarquen_FAILURE;
}

VNTarquenResult IfcWallStandardCase::GetFormRecipes(vnformrecipelist** out, double lengthScale, double angleScale) {
  if (!out) return VNTarquen_FAILURE;
  if (const VNTarquenResult result = GetBodyFormRecipe(out, lengthScale, angleScale); result != VNTarquen_SUCCESS)
    return result;
  const IfcMaterialSelect select = GetMaterial();
  if (!select) return VNTarquen_SUCCESS;
  const std::wstring className = ClassName(this);
  return IfcMaterialSelect_applyToBodyRecipe(select, out, className.c_str(), lengthScale);
}

VNTarquenResult IfcWallStandardCase::GetBodyFormRecipe(vnformrecipelist** out, double lengthScale, double angleScale) {
  if (!out) return VNTarquen_FAILURE;
  hsaVNFormRecipeList_free(out);  // a list held before is freed, as every product does
  IfcProductRepresentation* shape = Representation();
  if (!shape) return VNTarquen_FAILURE;
  // Without layers to measure the wall has the default thickness: a single
  // material gives none, and a wall of no thickness is no wall.
  double thickness = 0.0;
  if (!GetMaterial() || GetLayerThickness(&thickness) != VNTarquen_SUCCESS || !(thickness > 0.0))
    thickness = kDefaultThickness;
  else
    thickness *= lengthScale;

  // The axis is in the wall's frame, where the body's sweep is read too: a
  // solid placed in that frame must not move the recipe made from the axis.
  double depth = 1.0;
  DVec3d direction;
  PlaneList planes;
  FeatureList features;
  SymbologyList symbology;
  if (const VNTarquenResult result = shape->GetBodySolid(&depth, nullptr, nullptr, &direction, lengthScale, angleScale,
                                                         planes.Out(), features.Out(), symbology.Out(), 0);
      result != VNTarquen_SUCCESS)
    return result;
  BrepList axis;
  if (const VNTarquenResult result = shape->GetAxisBrepList(axis.Out(), lengthScale, angleScale);
      result != VNTarquen_SUCCESS)
    return result;
  RecipeList recipes;
  if (const StatusInt status = hsaVNFormRecipeList_constructFromAxis(
          recipes.Out(), axis ? hsaVNBrepList_getBrep(axis, 0) : nullptr, &direction, thickness, depth);
      status != 0 || !recipes)
    return status != 0 ? status : VNTarquen_FAILURE;
  vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, 0);
  if (const VNTarquenResult result = ApplyConnectionPlanes(recipes, lengthScale, angleScale);
      result != VNTarquen_SUCCESS)
    return result;
  if (const VNTarquenResult result = AddClipElementFeatures(recipe, planes); result != VNTarquen_SUCCESS) return result;
  if (const StatusInt status = AppendFeatures(recipe, features); status != 0) return status;

  Transform placement;
  if (GetPlacementTransform(&placement, lengthScale) == VNTarquen_SUCCESS)
    hsaVNFormRecipeList_transform(recipes, &placement);
  SetOfIfcOpeningElement openings;
  GetOpenings(&openings);
  for (size_t i = 0; i < openings.size() && openings[i]; ++i) {
    FeatureList cut;
    if (openings[i]->GetHostFeatures(cut.Out(), lengthScale, angleScale) != VNTarquen_SUCCESS || !cut) continue;
    FeatureList_snapOpeningRectangles(cut, kSnapTolerance);
    if (const StatusInt status = AppendFeatures(recipe, cut); status != 0) return status;
  }
  hsaVNFormRecipe_setOffsetType(recipe, 3);
  hsaVNFormRecipe_adjustCutSweeps(recipe);
  hsaVNFormRecipe_setPartNameCharString(recipe, RoseObject::Domain()->Name());
  if (vnidlist* ids = GetHostIdList()) hsaVNFormRecipe_setIdList(recipe, ids);
  RecipeList_setFirstSymbology(recipes, symbology);
  *out = recipes.Release();
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcWallStandardCase::ApplyConnectionPlanes(vnformrecipelist* recipes, double lengthScale,
                                                           double angleScale) {
  if (!g_connections.On()) {
    CMessageOut::Show(Priority::Info, MSG_CONNECTIONS_IGNORED, kConnectionSwitch);
    return VNTarquen_SUCCESS;
  }
  for (int i = 0; vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, i); ++i)
    if (const VNTarquenResult result = ApplyConnectionPlanesToRecipe(recipe, lengthScale, angleScale);
        result != VNTarquen_SUCCESS)
      return result;
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcWallStandardCase::ApplyConnectionPlanesToRecipe(vnformrecipe* recipe, double lengthScale,
                                                                   double angleScale) {
  if (!recipe) return VNTarquen_FAILURE;
  bool wrap = false;
  bool found = false;
  VNTarquenResult result =
      ApplyConnectionPlanesFrom(recipe, Connections(this, "RelatedElement"), false, lengthScale, &found);
  wrap = !found;
  if (result == VNTarquen_SUCCESS) {
    result = ApplyConnectionPlanesFrom(recipe, Connections(this, "RelatingElement"), true, lengthScale, &found);
    wrap = wrap || !found;
  }
  if (wrap) AddShrinkWrapper(recipe, lengthScale, angleScale);
  return result;
}

VNTarquenResult IfcWallStandardCase::ApplyConnectionPlanesFrom(vnformrecipe* recipe,
                                                               const std::vector<IfcRelConnectsElements*>& connections,
                                                               bool wallIsRelating, double lengthScale, bool* found) {
  if (found) *found = false;
  VNTarquenResult result = VNTarquen_SUCCESS;
  for (IfcRelConnectsElements* connection : connections) {
    vnplane start, end;
    result = connection->GetConnectionPlanes(this, recipe, &start, &end, wallIsRelating, lengthScale);
    if (result == kDegenerateConnection) {
      result = VNTarquen_SUCCESS;
      continue;
    }
    if (result != VNTarquen_SUCCESS) break;
    // A connection without a plane leaves the wall's ends to the next one.
    if (hsaVNPlane_isNull(&start) && hsaVNPlane_isNull(&end)) continue;
    if (found) *found = true;
    if (!hsaVNPlane_isNull(&start))
      hsaVNFormRecipe_setPPlane(recipe, &start);
    else
      hsaVNFormRecipe_setQPlane(recipe, &end);
  }
  return result;
}

VNTarquenResult IfcWallStandardCase::AddShrinkWrapper(vnformrecipe* recipe, double lengthScale, double angleScale) {
  auto* shape = rose_cast<IfcProductDefinitionShape>(Representation());
  if (!shape) return VNTarquen_SUCCESS;
  double depth = 1.0;
  DVec3d direction;
  BrepList body;
  if (const VNTarquenResult result = shape->GetBodySolid(&depth, nullptr, body.Out(), &direction, lengthScale,
                                                         angleScale, nullptr, nullptr, nullptr, 0);
      result != VNTarquen_SUCCESS)
    return result;
  double volume = 0.0, area = 0.0;
  DPoint3d centroid;
  if (!body || hsaVNBrepList_getMassProperties(body, &volume, &area, &centroid) != 0 || !(volume > 1.0))
    return VNTarquen_SUCCESS;
  const DVec3d sweep{direction.x * depth, direction.y * depth, direction.z * depth};
  vnfeature* wrapper = hsaVNFeature_construct(kShrinkWrapperType);
  if (!wrapper) return VNTarquen_FAILURE;
  hsaVNFeature_setName(wrapper, L"IfcShrinkWrapper");
  hsaVNFeature_setTypeId(wrapper, kShrinkWrapperType);
  hsaVNFeature_setMode(wrapper, 3);
  hsaVNFeature_setSweep(wrapper, 2);
  hsaVNFeature_setToolGeom(wrapper, body);
  hsaVNFeature_setDirection(wrapper, &sweep);
  FeatureList one(hsaVNFeatureList_construct());
  hsaVNFeatureList_append(one, wrapper);
  return AppendFeatures(recipe, one);
}

VNTarquenResult IfcWallStandardCase::Display(int mode, double scale, const Transform* transform) {
  auto* shape = rose_cast<IfcProductDefinitionShape>(Representation());
  if (!shape) return VNTarquen_FAILURE;
  Transform placement;
  if (const VNTarquenResult result = GetPlacementTransform(&placement, scale); result != VNTarquen_SUCCESS)
    return result;
  Transform shown = transform ? *transform : Transform::Identity();
  shown = shown * placement;
  return shape->Display(mode, scale, &shown);
}

RoseAggregate* IfcWall::GetAggregatedParts() {
  for (RoseObject* user : UsedIn(IfcRelAggregates::Domain(), "RelatingObject"))
    if (auto* relation = rose_cast<IfcRelAggregates>(user))
      return relation->isset_RelatedObjects() ? relation->RelatedObjects().get() : nullptr;
  return nullptr;
}

VNTarquenResult IfcWall::GetFormRecipes(vnformrecipelist** out, double lengthScale, double angleScale) {
  hsaVNFormRecipeList_free(out);  // a list held before is freed, as every product does
  RoseAggregate* parts = GetAggregatedParts();
  if (!parts) return IfcProduct::GetFormRecipes(out, lengthScale, angleScale);
  if (!out) return VNTarquen_FAILURE;
  int found = 0;
  // The parts make one host wall: it is this wall, and keeps this wall's identity, not a part's.
  vnidlist* ids = GetHostIdList();
  for (size_t i = 0; i < parts->Size(); ++i) {
    auto* part = rose_cast<IfcBuildingElementPart>(rose_resolve(parts->GetObject(i)));
    if (!part) continue;
    RecipeList recipes;
    if (part->GetFormRecipes(recipes.Out(), lengthScale, angleScale) != VNTarquen_SUCCESS || !recipes ||
        hsaVNFormRecipeList_getCount(recipes) == 0)
      continue;
    if (ids)
      for (int k = 0; vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, k); ++k)
        hsaVNFormRecipe_setIdList(recipe, ids);
    if (!*out)
      *out = recipes.Release();
    else
      hsaVNFormRecipeList_insertList(*out, recipes.Address());
    ++found;
  }
  return found > 0 ? VNTarquen_SUCCESS : VNTarquen_FAILURE;
}

}  // namespace ifc2x3
