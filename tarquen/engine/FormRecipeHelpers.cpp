#include "engine/FormRecipeHelpers.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <hsa/geom/recipegen.h>
#include "engine/ConfigSwitch.h"

namespace {

constexpr int BASE_FEATURE = -100016;
constexpr int CROSSING_FEATURE = -100006;
constexpr int NEVER_SUPPRESSED[] = {-100002, -100001, -400002, -400001, -100019};
constexpr double PARALLEL_TOLERANCE = 0.0001;
constexpr double SAME_NORMAL = 1e-6;
constexpr double VERTICAL_TOLERANCE = 1e-7;
constexpr double HEIGHT_TOLERANCE = 1.1920928955078125e-7;

double Dot(const DVec3d& a, const DVec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

DVec3d Unit(DVec3d v) {
  v.Normalize();
  return v;
}

// The direction of a recipe's base line, normalised; false when it has none.
bool BaseLine(vnformrecipe* recipe, DVec3d* direction) {
  DPoint3d start, end;
  if (hsaVNFormRecipeLinear_getEndPoints(recipe, &start, &end) != 0) return false;
  *direction = Unit(DVec3d{end.x - start.x, end.y - start.y, end.z - start.z});
  return true;
}

bool CrossesBaseLine(vnfeature* feature, const DVec3d& baseline) {
  DVec3d direction;
  if (hsaVNFeature_getDirection(feature, &direction) != 0) return false;
  return 1.0 - std::fabs(Dot(Unit(direction), baseline)) > PARALLEL_TOLERANCE;
}

// Whether two planes face each other (their normals do not point the same way).
bool Opposed(const vnplane& a, const vnplane& b) {
  return 1.0 - Dot(Unit(a.normal), Unit(b.normal)) >= SAME_NORMAL && hsaVNPlane_equalNormal(&a, &b);
}

bool IsVertical(const DVec3d& d) {
  return std::fabs(d.z) >= VERTICAL_TOLERANCE && std::fabs(d.x / d.z) <= VERTICAL_TOLERANCE &&
         std::fabs(d.y / d.z) <= VERTICAL_TOLERANCE;
}

ConfigSwitch g_leafClipAllowed(L"IFC_EXP_AllowStdWallLeafClip", true);

bool LeafClipAllowed() { return g_leafClipAllowed.On(); }

}  // namespace

FormRecipeSuppressor::FormRecipeSuppressor(vnformrecipe* recipe) : m_recipe(recipe) {
  hsa::Owned<hsaVNFeatureList_free> features;
  if (!recipe || hsaVNFormRecipe_getFeatureList(recipe, features.Out()) != 0) return;
  for (int i = 0; vnfeature* feature = hsaVNFeatureList_getFeature(features, i); ++i) {
    bool kept = hsaVNFeature_getSuppressed(feature);
    for (int id : NEVER_SUPPRESSED) kept = kept || hsaVNFeature_getTypeId(feature) == id;
    if (kept) continue;
    hsaVNFeature_setSuppressed(feature, true);
    m_suppressed.push_back(i);
  }
  if (!m_suppressed.empty()) hsaVNFormRecipe_setFeatureList(recipe, features);
}

FormRecipeSuppressor::~FormRecipeSuppressor() {
  if (m_suppressed.empty()) return;
  hsa::Owned<hsaVNFeatureList_free> features;
  if (hsaVNFormRecipe_getFeatureList(m_recipe, features.Out()) == 0) {
    for (int i : m_suppressed)
      if (vnfeature* feature = hsaVNFeatureList_getFeature(features, i)) hsaVNFeature_setSuppressed(feature, false);
    hsaVNFormRecipe_setFeatureList(m_recipe, features);
  }
  hsaVNFormRecipe_synchronize(m_recipe);
}

VNTarquenResult FormRecipe_generateClippedBaseBrep(vnformrecipe* recipe, vnbreplist** out) {
  if (!recipe || !out) return VNTarquen_FAILURE;
  *out = nullptr;
  StatusInt status = HSA_ERROR;
  {
    hsa::Owned<hsaVNFeatureList_free> features;
    hsaVNFormRecipe_getFeatureList(recipe, features.Out());
    for (int i = 0; vnfeature* feature = hsaVNFeatureList_getFeature(features, i); ++i) {
      hsa::Owned<hsaVNBrepList_free> tool;
      if (hsaVNFeature_getTypeId(feature) != BASE_FEATURE || hsaVNFeature_getToolGeom(feature, tool.Out()) != 0 ||
          !tool)
        continue;
      *out = tool.Release();
      status = 0;
      break;
    }
  }
  if (!*out) {
    FormRecipeSuppressor suppressed(recipe);
    status = hsaVNFormRecipe_generateBaseBrepClipped(recipe, 1, out);
  }
  if (status == 0 && *out && hsaVNBrepList_getFaceCount(*out) >= 2) {
    hsa::Owned<hsaVNBrepFaceList_free> faces;
    hsa::Owned<hsaVNBrepList_free> sheets;
    vnbreplist* united = nullptr;
    if (hsaVNBrepList_getFaces(*out, faces.Out()) == 0 &&
        hsaVNBrepFaceList_constructSheetBreps(faces, sheets.Out()) == 0 &&
        hsaVNBrepList_boolean(&united, sheets, sheets, 0) == 0 && united) {
      hsaVNBrepList_free(out);
      *out = united;
    }
  }
  return status == 0 ? VNTarquen_SUCCESS : VNTarquen_FAILURE;
}

SweptRecipe::~SweptRecipe() { hsaVNBrepList_free(&base); }

VNTarquenResult FormRecipe_prepareSweptBody(vnformrecipe* recipe, SweptRecipe* out) {
  if (!recipe || !out) return VNTarquen_FAILURE;
  out->sweep.InitFromRecipe(recipe, 0.0);
  if (FormRecipe_generateClippedBaseBrep(recipe, &out->base) != VNTarquen_SUCCESS || !out->base)
    return VNTarquen_FAILURE;
  if (ExportClipFeatures::CollectFromRecipe(out->clips, recipe) != VNTarquen_SUCCESS) {
    ExportClipFeatures::Clear(out->clips);
    return VNTarquen_FAILURE;
  }
  return VNTarquen_SUCCESS;
}

VNTarquenResult FormRecipe_extendFeatureBetweenPlanes(vnfeature* feature, const vnplane* a, const vnplane* b) {
  if (!feature || !a || !b || hsaVNFeature_getTypeId(feature) != CROSSING_FEATURE) return VNTarquen_SUCCESS;
  DVec3d direction;
  DPoint3d origin, onB;
  DVec3d normal;
  if (hsaVNFeature_getDirection(feature, &direction) != 0 || hsaVNPlane_getVector(a, &origin, &normal) != 0)
    return VNTarquen_FAILURE;
  hsa::Owned<hsaVNBrepList_free> tool;
  vnpolylist* polygons = nullptr;
  if (hsaVNFeature_getToolGeom(feature, tool.Out()) != 0 || hsaVNBrepList_getPolyList(tool, &polygons, 0) != 0)
    return VNTarquen_FAILURE;
  hsa::Owned<hsaVNPolyList_free> owned(polygons);
  // The tool starts on the side the direction enters the wall from, whichever
  // way the planes face: on A when B lies ahead of A along the direction.
  bool fromA = Dot(normal, direction) > 0;
  if (hsaVNPlane_projectPointViaDir(b, &origin, &direction, &onB) == 0) {
    const DVec3d across{onB.x - origin.x, onB.y - origin.y, onB.z - origin.z};
    const double length = std::sqrt(Dot(across, across));
    fromA = Dot(across, direction) >= 0;
    direction = Unit(direction);
    direction = DVec3d{direction.x * length, direction.y * length, direction.z * length};
  }
  hsaVNPolyList_projectOnPlaneViaDir(polygons, fromA ? a : b, &direction);
  hsa::Owned<hsaVNBrepList_free> projected;
  hsaVNFeature_setSweep(feature, 2);
  if (hsaVNBrepList_constructFromPolyList(projected.Out(), owned.Address()) == 0)
    hsaVNFeature_setToolGeom(feature, projected);
  hsaVNFeature_setDirection(feature, &direction);
  return VNTarquen_SUCCESS;
}

VNTarquenResult FormRecipe_extendCrossingFeatures(vnformrecipe* recipe) {
  if (!recipe || !hsaVNFormRecipe_isLinearRecipe(recipe)) return VNTarquen_SUCCESS;
  vnplane left, right;
  DVec3d baseline;
  if (hsaVNFormRecipeLinear_getLeftAndRightPlane(recipe, &left, &right) != 0 || !BaseLine(recipe, &baseline))
    return VNTarquen_FAILURE;
  hsa::Owned<hsaVNFeatureList_free> features;
  if (hsaVNFormRecipe_getFeatureList(recipe, features.Out()) != 0 || !features) return VNTarquen_SUCCESS;
  VNTarquenResult status = VNTarquen_SUCCESS;
  for (int i = 0; vnfeature* feature = hsaVNFeatureList_getFeature(features, i); ++i) {
    if (!CrossesBaseLine(feature, baseline)) continue;
    status = FormRecipe_extendFeatureBetweenPlanes(feature, &left, &right);
    if (status != VNTarquen_SUCCESS) break;
  }
  hsaVNFormRecipe_setFeatureList(recipe, features);
  return status;
}

VNTarquenResult FormRecipeList_adjustFeatureSweeps(vnformrecipelist* recipes, int from) {
  vnformrecipe* first = hsaVNFormRecipeList_getFormRecipe(recipes, from);
  if (!first) return VNTarquen_FAILURE;
  if (!hsaVNFormRecipe_isLinearRecipe(first)) {
    hsa::Owned<hsaVNBrepList_free> breps;
    DRange3d range;
    if (hsaVNFormRecipeList_getBrepList(recipes, breps.Out()) != 0 || hsaVNBrepList_getRange(breps, &range) != 0)
      return VNTarquen_FAILURE;
    for (int i = from; vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, i); ++i) {
      hsa::Owned<hsaVNFeatureList_free> features;
      if (hsaVNFormRecipe_getFeatureList(recipe, features.Out()) != 0 || !features) continue;
      hsaVNFeatureList_adjustSweepToRange(features, CROSSING_FEATURE, &range);
      hsaVNFormRecipe_setFeatureList(recipe, features);
    }
    return VNTarquen_SUCCESS;
  }
  vnformrecipe* last = first;
  for (int i = from + 1; vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, i); ++i) last = recipe;
  vnplane firstSides[2], lastSides[2];
  DVec3d baseline;
  hsa::Owned<hsaVNFeatureList_free> features;
  if (hsaVNFormRecipeLinear_getLeftAndRightPlane(first, &firstSides[0], &firstSides[1]) != 0 ||
      hsaVNFormRecipeLinear_getLeftAndRightPlane(last, &lastSides[0], &lastSides[1]) != 0 ||
      !BaseLine(first, &baseline) || hsaVNFormRecipe_getFeatureList(first, features.Out()) != 0 || !features ||
      !hsaVNFeatureList_getFeature(features, 0))
    return VNTarquen_FAILURE;
  VNTarquenResult status = VNTarquen_FAILURE;
  for (int i = 0; vnfeature* feature = hsaVNFeatureList_getFeature(features, i); ++i) {
    if (!CrossesBaseLine(feature, baseline)) continue;
    const vnplane* sideA = nullptr;
    const vnplane* sideB = nullptr;
    double widest = 0.0;
    for (const vnplane& a : firstSides)
      for (const vnplane& b : lastSides) {
        double distance = 0.0;
        if (Opposed(a, b) && hsaVNPlane_getDistanceBetween2Planes(&a, &b, &distance) == 0 && distance > widest) {
          widest = distance;
          sideA = &a;
          sideB = &b;
        }
      }
    if (!sideA) continue;
    status = FormRecipe_extendFeatureBetweenPlanes(feature, sideA, sideB);
    if (status != VNTarquen_SUCCESS) break;
  }
  hsaVNFormRecipe_setFeatureList(first, features);
  return status;
}

VNTarquenResult FormRecipeList_trimBaseToFeatures(vnformrecipelist* recipes, int) {
  // The host trims every recipe of the list; trimming one twice changes nothing.
  return hsaVNFormRecipeList_trimBaseToFeatures(recipes, BASE_FEATURE) == 0 ? VNTarquen_SUCCESS : VNTarquen_FAILURE;
}

bool CompoundWall_CanBeStandardCase(vnformrecipelist* recipes, const Transform* transform) {
  vnformrecipe* first = hsaVNFormRecipeList_getFormRecipe(recipes, 0);
  if (!first) return false;
  if (!LeafClipAllowed()) {
    double height = 0.0;
    hsaVNFormRecipe_getHeight(first, &height);
    for (int i = 1; vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, i); ++i) {
      double other = 0.0;
      hsaVNFormRecipe_getHeight(recipe, &other);
      if (std::fabs(other - height) > HEIGHT_TOLERANCE) return false;
    }
  }
  DVec3d sweep;
  if (hsaVNFormRecipe_getSweepDir(first, &sweep) != 0 || !IsVertical(sweep)) return false;
  return !transform || IsVertical(transform->MultiplyVector(sweep));
}
