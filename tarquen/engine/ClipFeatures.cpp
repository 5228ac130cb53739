/*
 * Builds the clip list of a form export from its host recipes and turns each clip into an IFC
 * boolean operand. The first recipe gives its feature clips, clip planes, extrusion end planes,
 * form tops and roofs in that order; later recipes add only their roofs and height clips. Each
 * clip owns a duplicate or a host list it has taken over, and its destructor frees that data.
 * CreateHalfSpace makes a half-space in the current design; when filling it fails, the half-space
 * is trashed and an empty operand is returned.
 */
#include "engine/ClipFeatures.h"

#include <algorithm>
#include <iterator>

#include <hostdata/Clips.h>
#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <hsa/geom/recipegen.h>
#include <stepkit/rose.h>

#include "engine/ConfigSwitch.h"
#include "engine/CurrentModel.h"
#include "engine/FormRecipeHelpers.h"
#include "engine/SweepDescriptor.h"
#include "ifc2x3/IfcHalfSpaceSolid.h"
#include "ifc2x3/IfcPolygonalBoundedHalfSpace.h"

namespace {

constexpr int FORM_TOP_A = -100013;
constexpr int FORM_TOP_B = -100012;
constexpr int CLIP_ELEMENT_IDS[] = {-100002, -100001, -400002, -400001};
// Every kind of clip plane the host keeps.
constexpr int ALL_CLIP_PLANES = 0x70;
// A recipe at most this much lower than the clip height is not clipped by its top.
constexpr double HEIGHT_TOLERANCE = 1e-7;
// Polygon list modes of the host: every face, the top faces.
constexpr int ALL_FACES = 0;
constexpr int TOP_FACES = 1;

// Read once per host session, and on while the variable is undefined.
ConfigSwitch g_formTopsAreClips(L"IFC_EXP_FORMTOP", true);

bool FormTopsAreClips() { return g_formTopsAreClips.On(); }

bool IsClipElementType(int type) {
  return std::find(std::begin(CLIP_ELEMENT_IDS), std::end(CLIP_ELEMENT_IDS), type) != std::end(CLIP_ELEMENT_IDS);
}

// A form top taken as a clip, of the feature's type read by the caller.
bool IsFormTop(vnfeature* feature, int type) {
  // A form top counts only while the switch is on and the type is one of the two form-top ids.
  // With no face id it counts at once; otherwise it counts only with sweep value 2 and tool
  // geometry that reads back as facetted.
  if (!FormTopsAreClips() || (type != FORM_TOP_A && type != FORM_TOP_B)) return false;
  if (hsaVNFeature_getFaceId(feature) == 0) return true;
  hsa::Owned<hsaVNBrepList_free> tool;
  bool facetted = false;
  return hsaVNFeature_getSweep(feature) == 2 && hsaVNFeature_getToolGeom(feature, tool.Out()) == 0 && tool &&
         hsaVNBrepList_isFacetted(tool, &facetted) == 0 && facetted;
}

// The operand of a half-space whose filling reported status; a failed one
// goes to the trash and leaves the operand empty.
ifc2x3::IfcBooleanOperand Operand(ifc2x3::IfcHalfSpaceSolid* halfSpace, VNTarquenResult status) {
  // The half-space that could not be filled is trashed, so the design keeps no half-filled
  // instance, and the caller gets an empty operand instead.
  if (status != VNTarquen_SUCCESS) {
    halfSpace->MoveToTrash();
    return ifc2x3::IfcBooleanOperand();
  }
  ifc2x3::IfcBooleanOperand operand = ifc2x3::IfcBooleanOperand::Create(CurrentModelContext_getDesign());
  operand._IfcHalfSpaceSolid(halfSpace);
  return operand;
}

// The recipe's roof polygons as roof clips along the sweep.
void AddRecipeRoofs(ClipList& clips, vnformrecipe* recipe) {
  vnpolylist* roofs = nullptr;
  // Only a list with at least one polygon is handed over to AddRoofClips, which takes it; the free
  // that follows covers a list that was read but not handed over.
  if (hsaVNFormRecipe_getRoofPolies(recipe, 0, &roofs) == 0 && roofs && hsaVNPolyList_getCount(roofs) > 0)
    ExportClipFeatures::AddRoofClips(clips, &roofs, true);
  hsaVNPolyList_free(&roofs);
}

}  // namespace

// The feature passed in goes into a list of its own, and the destructor frees that list.
ExportClipFeatures::IfcFeature::IfcFeature(vnfeature* duplicate) : Clip(kFeature) {
  features = hsaVNFeatureList_construct();
  hsaVNFeatureList_append(features, duplicate);
}

ExportClipFeatures::IfcFeature::~IfcFeature() { hsaVNFeatureList_free(&features); }

ifc2x3::IfcBooleanOperand ExportClipFeatures::IfcFeature::CreateHalfSpace(const SweepDescriptor&) const {
  auto* halfSpace = ifc2x3::IfcPolygonalBoundedHalfSpace::Create(CurrentModelContext_getDesign());
  return Operand(halfSpace, halfSpace->SetFromClipFeature(hsaVNFeatureList_getFeature(features, 0)));
}

ExportClipFeatures::VNClipPlane::VNClipPlane(const vnplane* from) : Clip(kPlane) { hsaVNPlane_copy(&plane, from); }

ifc2x3::IfcBooleanOperand ExportClipFeatures::VNClipPlane::CreateHalfSpace(const SweepDescriptor&) const {
  auto* halfSpace = ifc2x3::IfcHalfSpaceSolid::Create(CurrentModelContext_getDesign());
  return Operand(halfSpace, halfSpace->SetFromPlane(&plane));
}

ExportClipFeatures::VNClipRoof::VNClipRoof(vnpolylist* taken, bool along)
    : Clip(kRoof), polygons(taken), alongSweep(along) {}

ExportClipFeatures::VNClipRoof::~VNClipRoof() { hsaVNPolyList_free(&polygons); }

ifc2x3::IfcBooleanOperand ExportClipFeatures::VNClipRoof::CreateHalfSpace(const SweepDescriptor& sweep) const {
  DVec3d direction = sweep.GetDirection();
  // Against the sweep the direction is negated: a sweep of (0,0,1) bounds the half-space with
  // (0,0,-1).
  if (!alongSweep) direction = DVec3d{-direction.x, -direction.y, -direction.z};
  auto* halfSpace = ifc2x3::IfcPolygonalBoundedHalfSpace::Create(CurrentModelContext_getDesign());
  return Operand(halfSpace, halfSpace->SetFromClipRoof(polygons, &direction));
}

bool ExportClipFeatures::IsClipElementFeature(vnfeature* feature) {
  return feature && IsClipElementType(hsaVNFeature_getTypeId(feature));
}

bool ExportClipFeatures::IsFormTopFeature(vnfeature* feature) {
  return feature && IsFormTop(feature, hsaVNFeature_getTypeId(feature));
}

bool ExportClipFeatures::IsClipFeature(vnfeature* feature) {
  if (!feature) return false;
  // Asked of every feature of every recipe: its type is read once for the three kinds.
  const int type = hsaVNFeature_getTypeId(feature);
  return IsFormTop(feature, type) || IsClipElementType(type) || hostdata::IsBoundedClipType(type);
}

void ExportClipFeatures::AddRoofClips(ClipList& clips, vnpolylist** polygons, bool alongSweep) {
  if (!polygons || !*polygons) return;
  const int count = hsaVNPolyList_getCount(*polygons);
  // With zero or one polygon, the whole list becomes one clip and the caller's pointer is cleared,
  // so the caller no longer holds it. With two or more, each polygon is duplicated into its own
  // clip (3 polygons give 3 clips) and the original list is freed.
  if (count < 2) {
    clips.Add<VNClipRoof>(*polygons, alongSweep);
    *polygons = nullptr;
    return;
  }
  for (int i = 0; i < count; ++i) {
    vnpolylist* one = nullptr;
    // A polygon that cannot be duplicated is dropped without failing the call.
    if (hsaVNPoly_duplicate(&one, hsaVNPolyList_getPoly(*polygons, i)) == 0 && one)
      clips.Add<VNClipRoof>(one, alongSweep);
  }
  hsaVNPolyList_free(polygons);
}

void ExportClipFeatures::AddRoofPolygons(ClipList& clips, vnpolylist** polygons) {
  AddRoofClips(clips, polygons, false);
}

VNTarquenResult ExportClipFeatures::CollectFromRecipe(ClipList& clips, vnformrecipe* recipe, vnfeaturelist* read) {
  if (!recipe) return VNTarquen_FAILURE;
  hsa::Owned<hsaVNFeatureList_free> own;
  // A list read here is owned and freed on return; a list passed in stays the caller's.
  if (!read) hsaVNFormRecipe_getFeatureList(recipe, own.Out());
  vnfeaturelist* features = read ? read : own.get();
  for (int i = 0; vnfeature* feature = hsaVNFeatureList_getFeature(features, i); ++i) {
    if (!hostdata::IsBoundedClip(feature)) continue;
    vnfeature* copy = nullptr;
    if (hsaVNFeature_duplicate(&copy, feature) == 0 && copy) clips.Add<IfcFeature>(copy);
  }

  hsa::Owned<hsaVNPlaneList_free> planes;
  if (hsaVNFormRecipe_getClipPlanes(recipe, ALL_CLIP_PLANES, planes.Out()) == 0)
    for (int i = 0; i < hsaVNPlaneList_getCount(planes); ++i)
      clips.Add<VNClipPlane>(hsaVNPlaneList_getPlane(planes, i));
  // The import's clips of unbounded half-spaces are features of their own planes.
  for (int i = 0; vnfeature* feature = hsaVNFeatureList_getFeature(features, i); ++i)
    if (vnplane plane{}; hostdata::ClipPlaneOf(feature, &plane)) clips.Add<VNClipPlane>(&plane);
  // End planes are taken Q before P, and only when set and not vertical.
  if (hsaVNFormRecipe_isExtrusionRecipe(recipe))
    for (const vnplane* end : {hsaVNFormRecipe_getQPlane(recipe), hsaVNFormRecipe_getPPlane(recipe)})
      if (end && !hsaVNPlane_isNull(end) && !hsaVNPlane_isVertical(end)) clips.Add<VNClipPlane>(end);

  for (int i = 0; vnfeature* feature = hsaVNFeatureList_getFeature(features, i); ++i) {
    // Form tops with no face id are still clip features but add no polygons here; each other form
    // top gives every face of its tool as roof clips along the sweep.
    if (!IsFormTopFeature(feature) || hsaVNFeature_getFaceId(feature) == 0) continue;
    hsa::Owned<hsaVNBrepList_free> tool;
    hsa::Owned<hsaVNPolyList_free> polygons;
    if (hsaVNFeature_getToolGeom(feature, tool.Out()) != 0 ||
        hsaVNBrepList_getPolyList(tool, polygons.Out(), ALL_FACES) != 0)
      return VNTarquen_FAILURE;
    AddRoofClips(clips, polygons.Address(), true);
  }

  AddRecipeRoofs(clips, recipe);
  return VNTarquen_SUCCESS;
}

VNTarquenResult ExportClipFeatures::CollectFromRecipeList(ClipList& clips, vnformrecipelist* recipes,
                                                          double clipHeight) {
  if (!recipes) return VNTarquen_FAILURE;
  // A null first recipe makes CollectFromRecipe fail, so an empty list fails too.
  vnformrecipe* first = hsaVNFormRecipeList_getFormRecipe(recipes, 0);
  if (CollectFromRecipe(clips, first) != VNTarquen_SUCCESS || !AddHeightClip(clips, first, clipHeight))
    return VNTarquen_FAILURE;
  // Planes, feature clips and form tops come from the first recipe only.
  for (int i = 1; vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, i); ++i) {
    AddRecipeRoofs(clips, recipe);
    if (!AddHeightClip(clips, recipe, clipHeight)) return VNTarquen_FAILURE;
  }
  return VNTarquen_SUCCESS;
}

bool ExportClipFeatures::AddHeightClip(ClipList& clips, vnformrecipe* recipe, double clipHeight) {
  double height = 0.0;
  if (!recipe || hsaVNFormRecipe_getHeight(recipe, &height) != 0) return false;
  // A recipe that reaches the clip height within the tolerance needs no clip. With clipHeight 3.0,
  // a height of 3.0 returns here, while a height of 2.5 (below 2.9999999) gets its top polygons as
  // roof clips.
  if (clipHeight - HEIGHT_TOLERANCE <= height) return true;
  vnpolylist* top = GetTopPolygons(recipe);
  if (!top) return false;
  AddRoofClips(clips, &top, true);
  return true;
}

vnpolylist* ExportClipFeatures::GetTopPolygons(vnformrecipe* recipe) {
  double height = 0.0;
  if (!recipe || hsaVNFormRecipe_getHeight(recipe, &height) != 0) return nullptr;
  hsa::Owned<hsaVNBrepList_free> base;
  if (FormRecipe_generateClippedBaseBrep(recipe, base.Out()) != VNTarquen_SUCCESS || !base) return nullptr;
  hsa::Owned<hsaVNPolyList_free> polygons;
  if (hsaVNBrepList_getPolyList(base, polygons.Out(), TOP_FACES) != 0 || hsaVNPolyList_getCount(polygons) < 1)
    return nullptr;
  // The top faces come from the clipped base, so they are lifted by the recipe's height: a base
  // polygon at z 0 with height 2.5 ends at z 2.5.
  const DVec3d up{0, 0, height};
  hsaVNPolyList_move(polygons, &up);
  // Release hands the list to the caller, who frees it.
  return polygons.Release();
}

void ExportClipFeatures::Clear(ClipList& clips) { clips.clear(); }
