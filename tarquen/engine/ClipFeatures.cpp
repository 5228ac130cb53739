#include "engine/ClipFeatures.h"

#include <cstdlib>
#include <string>

#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <hsa/geom/recipegen.h>
#include "engine/ConfigSwitch.h"

namespace {

constexpr int CLIP_FEATURE = -100015;
constexpr int FORM_TOP_A = -100013;
constexpr int FORM_TOP_B = -100012;
constexpr int CLIP_ELEMENT_IDS[] = {-100002, -100001, -400002, -400001};
// Every kind of clip plane the host keeps.
constexpr int ALL_CLIP_PLANES = 0x70;

ConfigSwitch g_formTopsAreClips(L"IFC_EXP_FORMTOP", true);

bool FormTopsAreClips() { return g_formTopsAreClips.On(); }

void AddPlane(ClipList& clips, const vnplane* plane) {
  hsaVNPlane_copy(&clips.Add(ExportClipFeatures::Clip::kPlane).plane, plane);
}

}  // namespace

ExportClipFeatures::Clip::~Clip() {
  hsaVNFeatureList_free(&feature);
  hsaVNPolyList_free(&roof);
}

bool ExportClipFeatures::IsClipElementFeature(vnfeature* feature) {
  for (int id : CLIP_ELEMENT_IDS)
    if (hsaVNFeature_hasMatchingTypeId(feature, id)) return true;
  return false;
}

bool ExportClipFeatures::IsFormTopFeature(vnfeature* feature) {
  if (!feature || !FormTopsAreClips()) return false;
  if (!hsaVNFeature_hasMatchingTypeId(feature, FORM_TOP_A) && !hsaVNFeature_hasMatchingTypeId(feature, FORM_TOP_B))
    return false;
  if (hsaVNFeature_getFaceId(feature) == 0) return true;
  hsa::Owned<hsaVNBrepList_free> tool;
  bool facetted = false;
  return hsaVNFeature_getSweep(feature) == 2 && hsaVNFeature_getToolGeom(feature, tool.Out()) == 0 && tool &&
         hsaVNBrepList_isFacetted(tool, &facetted) == 0 && facetted;
}

bool ExportClipFeatures::IsClipFeature(vnfeature* feature) {
  return feature && (IsFormTopFeature(feature) || IsClipElementFeature(feature) ||
                     hsaVNFeature_hasMatchingTypeId(feature, CLIP_FEATURE));
}

void ExportClipFeatures::AddRoofClips(ClipList& clips, vnpolylist** polygons, bool alongSweep) {
  if (!polygons || !*polygons) return;
  if (hsaVNPolyList_getCount(*polygons) < 2) {
    Clip& clip = clips.Add(Clip::kRoof);
    clip.roof = *polygons;
    clip.alongSweep = alongSweep;
    *polygons = nullptr;
    return;
  }
  for (int i = 0; i < hsaVNPolyList_getCount(*polygons); ++i) {
    Clip& clip = clips.Add(Clip::kRoof);
    hsaVNPoly_duplicate(&clip.roof, hsaVNPolyList_getPoly(*polygons, i));
    clip.alongSweep = alongSweep;
  }
  hsaVNPolyList_free(polygons);
}

VNTarquenResult ExportClipFeatures::CollectFromRecipe(ClipList& clips, vnformrecipe* recipe) {
  if (!recipe) return VNTarquen_FAILURE;
  hsa::Owned<hsaVNFeatureList_free> features;
  hsaVNFormRecipe_getFeatureList(recipe, features.Out());
  for (int i = 0; vnfeature* feature = hsaVNFeatureList_getFeature(features, i); ++i) {
    if (!hsaVNFeature_hasMatchingTypeId(feature, CLIP_FEATURE)) continue;
    vnfeature* copy = nullptr;
    if (hsaVNFeature_duplicate(&copy, feature) != 0 || !copy) continue;
    Clip& clip = clips.Add(Clip::kFeature);
    clip.feature = hsaVNFeatureList_construct();
    hsaVNFeatureList_append(clip.feature, copy);
  }

  hsa::Owned<hsaVNPlaneList_free> planes;
  if (hsaVNFormRecipe_getClipPlanes(recipe, ALL_CLIP_PLANES, planes.Out()) == 0)
    for (int i = 0; i < hsaVNPlaneList_getCount(planes); ++i) AddPlane(clips, hsaVNPlaneList_getPlane(planes, i));
  if (hsaVNFormRecipe_isExtrusionRecipe(recipe))
    for (const vnplane* end : {hsaVNFormRecipe_getQPlane(recipe), hsaVNFormRecipe_getPPlane(recipe)})
      if (end && !hsaVNPlane_isNull(end) && !hsaVNPlane_isVertical(end)) AddPlane(clips, end);

  for (int i = 0; vnfeature* feature = hsaVNFeatureList_getFeature(features, i); ++i) {
    if (!IsFormTopFeature(feature) || hsaVNFeature_getFaceId(feature) == 0) continue;
    hsa::Owned<hsaVNBrepList_free> tool;
    vnpolylist* polygons = nullptr;
    if (hsaVNFeature_getToolGeom(feature, tool.Out()) != 0 || hsaVNBrepList_getPolyList(tool, &polygons, 0) != 0)
      return VNTarquen_FAILURE;
    AddRoofClips(clips, &polygons, true);
  }

  hsa::Owned<hsaVNPolyList_free> roofs;
  if (hsaVNFormRecipe_getRoofPolies(recipe, 0, roofs.Out()) == 0 && roofs && hsaVNPolyList_getCount(roofs) > 0) {
    vnpolylist* copy = nullptr;
    if (hsaVNPolyList_duplicate(&copy, roofs) == 0) AddRoofClips(clips, &copy, true);
  }
  return VNTarquen_SUCCESS;
}

void ExportClipFeatures::Clear(ClipList& clips) { clips.clear(); }
