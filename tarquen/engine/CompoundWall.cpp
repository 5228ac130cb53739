#include "engine/CompoundWall.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/recipegen.h>
#include <hostdata/WallClass.h>
#include <hostdata/WallLayers.h>

#include "engine/ConfigSwitch.h"
#include "engine/FormRecipeHelpers.h"

namespace {

constexpr double NO_GAP = 1e8;
constexpr double GAP_TOLERANCE = 0.0001;
// A leaf base at most this much above the lowest is at the bottom.
constexpr double BOTTOM_TOLERANCE = 1e-7;
constexpr double VERTICAL_TOLERANCE = 1e-7;
constexpr double HEIGHT_TOLERANCE = 1.1920928955078125e-7;
constexpr int UNION = 0;
constexpr int ALL_FACES = 0;
constexpr int CENTRED = 2;
constexpr int REGENERATE = 7;

ConfigSwitch g_leafClipAllowed(L"IFC_EXP_AllowStdWallLeafClip", true);

bool IsVertical(const DVec3d& d) {
  return std::fabs(d.z) >= VERTICAL_TOLERANCE && std::fabs(d.x / d.z) <= VERTICAL_TOLERANCE &&
         std::fabs(d.y / d.z) <= VERTICAL_TOLERANCE;
}

// The base sheet of one leaf, its plane and the level it starts at.
struct LeafBase {
  hsa::Owned<hsaVNBrepList_free> sheet;
  vnplane plane{};
  double level = 0.0;
  bool horizontal = false;
};

// The base of a leaf; false when it cannot be read. A leaf without a base
// leaves the sheet null.
bool ReadLeafBase(vnformrecipe* recipe, LeafBase* leaf) {
  if (FormRecipe_generateClippedBaseBrep(recipe, leaf->sheet.Out()) != VNTarquen_SUCCESS) return false;
  if (!leaf->sheet) return true;
  if (hsaVNBrepList_getSheetIsPlanar(leaf->sheet, &leaf->plane) != 0) return false;
  leaf->horizontal = hsaVNPlane_isHorizontal(&leaf->plane) && hsaVNPlane_getZValue(&leaf->plane, &leaf->level) == 0;
  if (leaf->horizontal) return true;
  DRange3d range;
  if (hsaVNBrepList_getRangeTighter(leaf->sheet, &range) != 0) return false;
  leaf->level = range.low.z;
  return true;
}

// The sense of a base offset of `leaf` towards `face`: the host offsets a base along the leaf's left
// side.
double TowardsFace(vnformrecipe* leaf, const vnplane& face) {
  vnplane left{};
  hsaVNFormRecipeLinear_getLeftAndRightPlane(leaf, &left, nullptr);
  DVec3d normal = face.normal, across = left.normal;
  normal.Normalize();
  across.Normalize();
  return normal.x * across.x + normal.y * across.y + normal.z * across.z;
}

// Whether a gap is left between a and b.
bool Apart(vnformrecipe* a, vnformrecipe* b) { return CompoundWall::LeafGap(a, b, nullptr) < -GAP_TOLERANCE; }

// An air-cavity leaf as thick as the gap between a and b, inserted after a.
void InsertAirCavity(vnformrecipelist* recipes, vnformrecipe* a, vnformrecipe* b, const vnplane& face, double gap) {
  hsa::Owned<hsaVNFormRecipeList_free> cavityList;
  if (hsaVNFormRecipe_duplicate(cavityList.Out(), a) != 0) return;
  vnformrecipe* cavity = hsaVNFormRecipeList_getFormRecipe(cavityList, 0);
  double thickness = 0.0;
  hsaVNFormRecipe_getThickness(a, &thickness);
  // Both centred on a's middle, the cavity as thick as the gap.
  hsaVNFormRecipe_changeAlignment(a, CENTRED);
  hsaVNFormRecipe_changeAlignment(cavity, CENTRED);
  hsaVNFormRecipe_setThicknessAbsolute(cavity, gap);
  // From a's middle to the gap's: half of each thickness, towards the face that gave the gap.
  const double shift = thickness / 2 + gap / 2;
  const double sense = TowardsFace(a, face);
  hsaVNFormRecipe_offsetBase(cavity, shift * sense);
  if (Apart(a, cavity) || Apart(cavity, b)) hsaVNFormRecipe_offsetBase(cavity, -2 * shift * sense);
  hsaVNFormRecipe_setPartName(cavity, hostdata::AirCavityName(hostdata::LayerGapRule::kLeaves).c_str());
  hsaVNFormRecipe_create(cavity, REGENERATE);
  hsaVNFormRecipeList_insertList(recipes, cavityList.Address(), a);
}

}  // namespace

double CompoundWall::LeafGap(vnformrecipe* a, vnformrecipe* b, vnplane* out) {
  vnplane sidesA[2], sidesB[2];
  if (hsaVNFormRecipeLinear_getLeftAndRightPlane(a, &sidesA[0], &sidesA[1]) != 0 ||
      hsaVNFormRecipeLinear_getLeftAndRightPlane(b, &sidesB[0], &sidesB[1]) != 0)
    return NO_GAP;
  double smallest = NO_GAP;
  for (const vnplane& sideA : sidesA)
    for (const vnplane& sideB : sidesB) {
      double distance = 0.0;
      if (!FormRecipe_sideDistance(sideA, sideB, &distance) || distance >= smallest) continue;
      smallest = distance;
      if (out) *out = sideA;
    }
  return smallest;
}

VNTarquenResult CompoundWall::InsertAirCavities(vnformrecipelist* recipes) {
  for (vnformrecipe* a = hsaVNFormRecipeList_getFormRecipe(recipes, 0); a;
       a = hsaVNFormRecipeList_getNext(recipes, a)) {
    vnformrecipe* b = hsaVNFormRecipeList_getNext(recipes, a);
    if (!b) break;
    vnplane face{};
    const double gap = -LeafGap(a, b, &face);
    const int floorKind = hsaVNFormRecipe_getFloorType(a);
    if (hostdata::FillOfLayerGap(hostdata::LayerGapRule::kLeaves, gap, GAP_TOLERANCE, floorKind) ==
        hostdata::LayerGapFill::kAirCavity)
      // The walk goes on with the cavity, which has no gap to b.
      InsertAirCavity(recipes, a, b, face, gap);
  }
  return VNTarquen_SUCCESS;
}

VNTarquenResult CompoundWall::BuildLeafBodies(vnformrecipelist* recipes, vnbreplist** out, ClipList& clips) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  if (!recipes) return VNTarquen_FAILURE;
  std::vector<std::unique_ptr<LeafBase>> leaves;
  for (int i = 0; vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, i); ++i) {
    auto leaf = std::make_unique<LeafBase>();
    if (!ReadLeafBase(recipe, leaf.get())) return VNTarquen_FAILURE;
    if (leaf->sheet) leaves.push_back(std::move(leaf));
  }
  // Without any sheet there is nothing to unite.
  if (leaves.empty()) return VNTarquen_FAILURE;
  double lowest = leaves.front()->level;
  for (const auto& leaf : leaves) lowest = std::min(lowest, leaf->level);

  hsa::Owned<hsaVNBrepList_free> sheets;
  for (const auto& own : leaves) {
    LeafBase& leaf = *own;
    if (!leaf.horizontal || leaf.level > lowest + BOTTOM_TOLERANCE) {
      // What lies below this leaf's base is cut away from the common extrusion.
      vnpolylist* polygons = nullptr;
      if (hsaVNBrepList_getPolyList(leaf.sheet, &polygons, ALL_FACES) != 0) {
        hsaVNPolyList_free(&polygons);
        return VNTarquen_FAILURE;
      }
      ExportClipFeatures::AddRoofPolygons(clips, &polygons);
      Transform down = Transform::Identity();
      down.form3d[2][3] = -(leaf.level - lowest);
      hsaVNBrepList_transform(leaf.sheet, &down);
    }
    if (!sheets)
      *sheets.Out() = leaf.sheet.Release();
    else
      hsaVNBrepList_append(sheets, leaf.sheet.Address());
  }
  hsa::Owned<hsaVNBrepList_free> united;
  // Leaves apart make no one body (the rule the IFC4 export takes too).
  if (hsaVNBrepList_boolean(united.Out(), sheets, sheets, UNION) != 0 || !hostdata::IsOneBody(united))
    return VNTarquen_FAILURE;
  *out = united.Release();
  return VNTarquen_SUCCESS;
}

bool CompoundWall::CanBeStandardCase(vnformrecipelist* recipes, const Transform* transform) {
  vnformrecipe* first = hsaVNFormRecipeList_getFormRecipe(recipes, 0);
  if (!first) return false;
  if (!g_leafClipAllowed.On()) {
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
