/*
 * Helpers that read and reshape the host's form recipes before export: a signed distance between
 * side planes, a scope that suppresses features for a while, a clipped base sheet, crossing
 * features stretched between a wall's outer faces, duplicated lists, and base lines lengthened to
 * fit feature tools. Most functions read a recipe's feature list, change the features in that
 * read, and write the list back with hsaVNFormRecipe_setFeatureList, so a change holds only once
 * written back. FormRecipeSuppressor suppresses in its constructor and restores the same indices
 * in its destructor, so a base sheet generated inside its lifetime sees the recipe with those
 * features suppressed. Several functions return VNTarquen_SUCCESS untouched for inputs they do not
 * apply to.
 */
#include "engine/FormRecipeHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/ids.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <hsa/geom/lines.h>
#include <hsa/geom/recipegen.h>

namespace {

// Type ids compared with hsaVNFeature_getTypeId; features whose id is in NEVER_SUPPRESSED stay in
// force under FormRecipeSuppressor.
constexpr int BASE_FEATURE = -100016;
constexpr int CROSSING_FEATURE = -100006;
constexpr int NEVER_SUPPRESSED[] = {-100002, -100001, -400002, -400001, -100019};
constexpr double PARALLEL_TOLERANCE = 0.0001;
constexpr double SAME_NORMAL = 1e-6;
// A tool this close to the base line's length is taken as of its length.
constexpr double SAME_LENGTH = 0.0001;

double Dot(const DVec3d& a, const DVec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Taken by value, so the caller's vector is not normalised in place.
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

// A feature without a readable direction counts as not crossing, so callers skip it; the absolute
// cosine makes either sense along the line count as parallel.
bool CrossesBaseLine(vnfeature* feature, const DVec3d& baseline) {
  DVec3d direction;
  if (hsaVNFeature_getDirection(feature, &direction) != 0) return false;
  return 1.0 - std::fabs(Dot(Unit(direction), baseline)) > PARALLEL_TOLERANCE;
}

}  // namespace

// Gives a distance only for planes facing opposite ways: same-facing normals return false early,
// and the host must also find a's normal equal to b's reversed. The sign is positive when a's
// origin lies ahead of b's along a's normal: a at y = 0 with normal +y, b at y = −0.3 gives behind
// = (0, 0.3, 0), so +0.3.
bool FormRecipe_sideDistance(const vnplane& a, const vnplane& b, double* distance) {
  if (1.0 - Dot(Unit(a.normal), Unit(b.normal)) < SAME_NORMAL) return false;
  vnplane reversed = b;
  double unsignedDistance = 0.0;
  // The host measures parallel planes without sign and compares normals with their sense.
  if (hsaVNPlane_reverse(&reversed) != 0 || !hsaVNPlane_equalNormal(&a, &reversed) ||
      hsaVNPlane_getDistanceBetween2Planes(&a, &b, &unsignedDistance) != 0)
    return false;
  const DVec3d behind{a.origin.x - b.origin.x, a.origin.y - b.origin.y, a.origin.z - b.origin.z};
  *distance = Dot(behind, Unit(a.normal)) < 0 ? -unsignedDistance : unsignedDistance;
  return true;
}

// Suppresses every feature neither already suppressed nor of a NEVER_SUPPRESSED type and records
// its index; the list is written back only when one changed. A null recipe or unreadable list
// records nothing, so the destructor does nothing.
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

// Restores by index on a fresh read, so the list must keep its order during the scope; the recipe
// is synchronised whenever anything was recorded, even if that read fails.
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

namespace {

// The base sheet from the recipe's features as read; `rewritten` tells that the features were
// suppressed and restored meanwhile, which leaves the recipe's features written anew.
VNTarquenResult ClippedBaseBrep(vnformrecipe* recipe, vnfeaturelist* features, vnbreplist** out, bool* rewritten) {
  *out = nullptr;
  *rewritten = false;
  StatusInt status = HSA_ERROR;
  // The host clips the base by the base-defining features only, and the suppressor suppresses
  // every one of them: without one left in force, suppressing would change nothing but the
  // recipe's parameters, and those come back as they were.
  bool trimsBase = false;
  // The first BASE_FEATURE that has tool geometry gives the base directly; ones without a tool
  // only record whether any of them is still in force.
  for (int i = 0; vnfeature* feature = hsaVNFeatureList_getFeature(features, i); ++i) {
    if (hsaVNFeature_getTypeId(feature) != BASE_FEATURE) continue;
    hsa::Owned<hsaVNBrepList_free> tool;
    if (hsaVNFeature_getToolGeom(feature, tool.Out()) != 0 || !tool) {
      trimsBase = trimsBase || !hsaVNFeature_getSuppressed(feature);
      continue;
    }
    *out = tool.Release();
    status = 0;
    break;
  }
  // With no tool found, a recipe with no tool-less base feature in force is generated as it
  // stands; otherwise it is generated inside a suppressor block, whose end restores the features,
  // and rewritten tells the caller its read list no longer matches the recipe.
  if (!*out && !trimsBase) {
    status = hsaVNFormRecipe_generateBaseBrepClipped(recipe, 1, out);
  } else if (!*out) {
    *rewritten = true;
    FormRecipeSuppressor suppressed(recipe);
    status = hsaVNFormRecipe_generateBaseBrepClipped(recipe, 1, out);
  }
  // A base of two or more faces is rebuilt as sheets and combined with itself into one list; if
  // any step fails the original base is kept, and the result still counts as success.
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

}  // namespace

// The read list is only scanned here, so whether it went stale does not matter.
VNTarquenResult FormRecipe_generateClippedBaseBrep(vnformrecipe* recipe, vnbreplist** out) {
  if (!recipe || !out) return VNTarquen_FAILURE;
  hsa::Owned<hsaVNFeatureList_free> features;
  hsaVNFormRecipe_getFeatureList(recipe, features.Out());
  bool rewritten = false;
  return ClippedBaseBrep(recipe, features, out, &rewritten);
}

// A SweptRecipe owns its base and features and frees both.
SweptRecipe::~SweptRecipe() {
  hsaVNBrepList_free(&base);
  hsaVNFeatureList_free(&features);
}

// The base is built before the clips are collected because building may rewrite the features. When
// it did, CollectFromRecipe gets null and reads the recipe itself, and the stale list is freed by
// the local owner instead of being kept in out. A clip failure clears the clips but leaves the
// base in out for its destructor.
VNTarquenResult FormRecipe_prepareSweptBody(vnformrecipe* recipe, SweptRecipe* out) {
  if (!recipe || !out) return VNTarquen_FAILURE;
  out->sweep.InitFromRecipe(recipe, 0.0);
  // One read of the features serves the base and the clips while the recipe stays as read.
  hsa::Owned<hsaVNFeatureList_free> features;
  hsaVNFormRecipe_getFeatureList(recipe, features.Out());
  bool rewritten = false;
  if (ClippedBaseBrep(recipe, features, &out->base, &rewritten) != VNTarquen_SUCCESS || !out->base)
    return VNTarquen_FAILURE;
  if (ExportClipFeatures::CollectFromRecipe(out->clips, recipe, rewritten ? nullptr : features.get()) !=
      VNTarquen_SUCCESS) {
    ExportClipFeatures::Clear(out->clips);
    return VNTarquen_FAILURE;
  }
  if (!rewritten) out->features = features.Release();
  return VNTarquen_SUCCESS;
}

// Only CROSSING_FEATURE features change; others and null arguments succeed untouched. The tool's
// polygons are projected along the direction onto the start plane, rebuilt as the tool, and the
// direction is scaled to reach the other plane.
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
  // Projecting a's origin onto b along the direction measures the gap: planes 0.3 apart crossed at
  // a right angle give length 0.3, so the direction becomes a 0.3-long vector from the start plane
  // toward the other.
  if (hsaVNPlane_projectPointViaDir(b, &origin, &direction, &onB) == 0) {
    const DVec3d across{onB.x - origin.x, onB.y - origin.y, onB.z - origin.z};
    const double length = std::sqrt(Dot(across, across));
    fromA = Dot(across, direction) >= 0;
    direction = Unit(direction);
    direction = DVec3d{direction.x * length, direction.y * length, direction.z * length};
  }
  hsaVNPolyList_projectOnPlaneViaDir(polygons, fromA ? a : b, &direction);
  hsa::Owned<hsaVNBrepList_free> projected;
  // If rebuilding from the projected polygons fails, the old tool stays while the sweep and
  // direction are still written.
  hsaVNFeature_setSweep(feature, 2);
  if (hsaVNBrepList_constructFromPolyList(projected.Out(), owned.Address()) == 0)
    hsaVNFeature_setToolGeom(feature, projected);
  hsaVNFeature_setDirection(feature, &direction);
  return VNTarquen_SUCCESS;
}

// Stretches each feature crossing a linear recipe's base line between that recipe's own side
// planes; the list is written back even after a failure, so features already changed are kept.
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

// For a linear first recipe, stretches its opening features across the stack from `from` to the
// list's end, bounded by the pair of side planes, one from the first and one from the last recipe,
// with the widest positive signed distance. Otherwise every recipe from `from` has its
// CROSSING_FEATURE sweeps fitted to the whole list's range.
VNTarquenResult FormRecipeList_adjustFeatureSweeps(vnformrecipelist* recipes, int from, vnfeaturelist* firstFeatures) {
  vnformrecipe* first = hsaVNFormRecipeList_getFormRecipe(recipes, from);
  if (!first) return VNTarquen_FAILURE;
  if (!hsaVNFormRecipe_isLinearRecipe(first)) {
    // The range of the bodies the host keeps (asked for just before, whether they build), not of
    // a copy of their faces.
    DRange3d range;
    if (hsaVNFormRecipeList_getRange(recipes, &range) != 0) return VNTarquen_FAILURE;
    for (int i = from; vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, i); ++i) {
      hsa::Owned<hsaVNFeatureList_free> features;
      if (hsaVNFormRecipe_getFeatureList(recipe, features.Out()) != 0 || !features) continue;
      hsaVNFeatureList_adjustSweepToRange(features, CROSSING_FEATURE, &range);
      hsaVNFormRecipe_setFeatureList(recipe, features);
    }
    return VNTarquen_SUCCESS;
  }
  // A list handed in stands for the read: the sides and the base line only read the recipe.
  hsa::Owned<hsaVNFeatureList_free> own;
  // firstFeatures is not owned here; `own` frees only a list read locally.
  vnfeaturelist* features = firstFeatures;
  if (!features && hsaVNFormRecipe_getFeatureList(first, own.Out()) == 0) features = own;
  if (!features || !hsaVNFeatureList_getFeature(features, 0)) return VNTarquen_FAILURE;
  // Only opening features are stretched: without one the list stays as it is, so neither the sides
  // are asked nor the list written back (that would leave the record as it is).
  bool opening = false;
  for (int i = 0; vnfeature* feature = hsaVNFeatureList_getFeature(features, i); ++i)
    opening = opening || hsaVNFeature_getTypeId(feature) == CROSSING_FEATURE;
  if (!opening) return VNTarquen_SUCCESS;
  vnformrecipe* last = first;
  for (int i = from + 1; vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, i); ++i) last = recipe;
  vnplane firstSides[2], lastSides[2];
  DVec3d baseline;
  bool sides = hsaVNFormRecipeLinear_getLeftAndRightPlane(first, &firstSides[0], &firstSides[1]) == 0;
  // A wall of one recipe is its own last: its sides are asked once.
  if (sides && last == first) {
    lastSides[0] = firstSides[0];
    lastSides[1] = firstSides[1];
  } else if (sides) {
    sides = hsaVNFormRecipeLinear_getLeftAndRightPlane(last, &lastSides[0], &lastSides[1]) == 0;
  }
  if (!sides || !BaseLine(first, &baseline)) return VNTarquen_FAILURE;
  // Starts as failure, so when every feature is skipped the function reports failure though the
  // list is still written back.
  VNTarquenResult status = VNTarquen_FAILURE;
  for (int i = 0; vnfeature* feature = hsaVNFeatureList_getFeature(features, i); ++i) {
    if (!CrossesBaseLine(feature, baseline)) continue;
    const vnplane* sideA = nullptr;
    const vnplane* sideB = nullptr;
    // Starting at zero lets only pairs whose signed distance is positive qualify.
    double widest = 0.0;
    for (const vnplane& a : firstSides)
      for (const vnplane& b : lastSides) {
        double distance = 0.0;
        if (FormRecipe_sideDistance(a, b, &distance) && distance > widest) {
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

// Stops at the first recipe the host cannot realign and returns its status; recipes before it stay
// realigned.
StatusInt FormRecipeList_changeAlignment(vnformrecipelist* recipes, int alignment) {
  for (int i = 0; vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, i); ++i)
    if (const StatusInt status = hsaVNFormRecipe_changeAlignment(recipe, alignment); status != 0) return status;
  return 0;
}

// On a failed copy or append the partial list is freed by its owner and *out is left untouched.
VNTarquenResult FormRecipeList_duplicate(vnformrecipelist* recipes, vnformrecipelist** out) {
  hsa::Owned<hsaVNFormRecipeList_free> copy(hsaVNFormRecipeList_construct());
  for (int i = 0; vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, i); ++i) {
    vnformrecipe* one = nullptr;
    if (hsaVNFormRecipe_duplicateId(&one, recipe) != 0 || !one) return VNTarquen_FAILURE;
    if (hsaVNFormRecipeList_append(copy, one) != 0) {
      hsaVNFormRecipe_free(&one);
      return VNTarquen_FAILURE;
    }
  }
  *out = copy.Release();
  return VNTarquen_SUCCESS;
}

// Copies the first recipe whose id list matches ids by both host comparisons into *out, as a
// one-recipe list carrying that id list; no match or a failed copy leaves *out untouched, and
// success is returned either way.
VNTarquenResult FormRecipeList_duplicateMatching(vnformrecipelist** out, vnformrecipelist* recipes,
                                                 const vnidlist* ids) {
  if (!out) return VNTarquen_SUCCESS;
  for (int i = 0; vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, i); ++i) {
    hsa::Owned<hsaVNIdList_free> own;
    if (hsaVNFormRecipe_getIdList(recipe, own.Out()) != 0 || hsaVNIdList_compare(own, ids) != 0 ||
        hsaVNIdList_compareAssoc(own, ids) != 0)
      continue;
    hsa::Owned<hsaVNFormRecipeList_free> copy;
    if (hsaVNFormRecipe_duplicate(copy.Out(), recipe) != 0) break;
    hsaVNFormRecipe_setIdList(hsaVNFormRecipeList_getFormRecipe(copy, 0), own);
    *out = copy.Release();
    break;
  }
  return VNTarquen_SUCCESS;
}

// Linear: the distance between end points; arc: |radius × sweep|, so radius 2 with sweep −π/2
// gives π; anything else or a failed read gives 0.
double FormRecipe_getLength(vnformrecipe* recipe) {
  DPoint3d start, end;
  if (hsaVNFormRecipe_isLinearRecipe(recipe))
    return hsaVNFormRecipeLinear_getEndPoints(recipe, &start, &end) == 0 ? start.Distance(end) : 0.0;
  double radius = 0.0, sweep = 0.0;
  if (hsaVNFormRecipe_isArcRecipe(recipe, nullptr, &radius, &sweep)) return std::fabs(radius * sweep);
  return 0.0;
}

namespace {

// Zero when the list is null or the host cannot measure it.
double SheetArea(const vnbreplist* sheets) {
  double perimeter = 0.0, area = 0.0;
  DPoint3d centroid;
  return sheets && hsaVNBrepList_sheetGetMassProperties(sheets, &perimeter, &area, &centroid) == 0 ? area : 0.0;
}

// A straight base line lengthened at both ends by the amount.
StatusInt ExtendLine(vnformrecipe* recipe, double size) {
  DPoint3d start, end;
  if (hsaVNFormRecipeLinear_getBaseLine(recipe, &start, &end) != 0) return HSA_ERROR;
  hsa::Owned<hsaVNLine_free> line;
  if (const StatusInt status = hsaVNLine_construct(line.Out(), &start, &end); status != 0) return status;
  const double length = hsaVNLine_getLength(line);
  // For a length of 10, a size of 10.00005 is within SAME_LENGTH and gives 10 / 5 + 10 = 12 at
  // each end; a size of 14 gives 2 × 4 = 8.
  const double amount = std::fabs(size - length) <= SAME_LENGTH ? length / 5 + length : 2 * std::fabs(size - length);
  if (const StatusInt status = hsaVNLine_extend(line, 1, 1, amount); status != 0) return status;
  hsaVNLine_getPoints(line, &start, &end);
  return hsaVNFormRecipeLinear_setBaseLine(recipe, &start, &end);
}

// An arc recipe turned a twelfth of a turn further at both ends, at most a
// full turn in all, as the line string through three of its points.
StatusInt ExtendArc(vnformrecipe* recipe) {
  DPoint3d centre;
  double radius = 0.0, sweep = 0.0, start = 0.0;
  if (!hsaVNFormRecipe_isArcRecipe(recipe, &centre, &radius, &sweep, &start)) return HSA_ERROR;
  constexpr double TURN = 2 * std::numbers::pi;
  constexpr double STEP = std::numbers::pi / 6;
  // Worked out on the arc's magnitude, so that a clockwise arc grows as well.
  const double sense = sweep < 0 ? -1.0 : 1.0;
  double to = std::fabs(sweep);
  double from = 0.0;
  if (to < TURN) to += STEP;
  to = std::min(to, TURN);
  if (to < TURN) from = -STEP;
  // Keeps the span within one turn: sweep 1.7π gives to ≈ 1.867π and from = −π/6, a span over 2π,
  // so from becomes to − 2π ≈ −0.133π.
  if (to - from > TURN) from = to - TURN;
  Transform frame = Transform::Identity();
  // The arc's frame is the identity moved to the centre, and the three points span the widened
  // angles from the recipe's start angle.
  frame.form3d[0][3] = centre.x, frame.form3d[1][3] = centre.y, frame.form3d[2][3] = centre.z;
  DPoint3d points[3];
  if (const StatusInt status =
          hsaVNArc_toPoints(&frame, radius, radius, start + sense * from, start + sense * to, points, 3);
      status != 0)
    return status;
  return hsaVNFormRecipeArc_setLineString(recipe, points, 3);
}

}  // namespace

// size is used only for linear recipes; recipes neither linear nor arc return 0 unchanged.
StatusInt FormRecipe_extendBaseline(vnformrecipe* recipe, double size) {
  if (hsaVNFormRecipe_isLinearRecipe(recipe)) return ExtendLine(recipe, size);
  if (hsaVNFormRecipe_isArcRecipe(recipe)) return ExtendArc(recipe);
  return 0;
}

// The tool covers the base when the host finds equal mass properties and vertex locations, both
// are planar in the same plane in either sense, and their common area differs from each area by
// less than the slack.
bool FormRecipe_toolCoversBase(vnformrecipe* recipe, vnbreplist* tool) {
  hsa::Owned<hsaVNBrepList_free> base;
  if (!tool || hsaVNFormRecipe_generateBaseBrep(recipe, base.Out()) != 0 || !base) return false;
  if (!hsaVNBrepList_haveEqualMassProps(base, tool) || !hsaVNBrepList_haveEqualVertexLocations(base, tool, 2.0))
    return false;
  vnplane basePlane, toolPlane;
  if (hsaVNBrepList_getSheetIsPlanar(base, &basePlane) != 0 || hsaVNBrepList_getSheetIsPlanar(tool, &toolPlane) != 0)
    return false;
  if (!hsaVNPlane_isEqual(&basePlane, &toolPlane) &&
      (hsaVNPlane_reverse(&basePlane) != 0 || !hsaVNPlane_isEqual(&basePlane, &toolPlane)))
    return false;
  hsa::Owned<hsaVNBrepList_free> common;
  if (hsaVNBrepList_boolean(common.Out(), base, tool, 1) != 0) return false;
  const double baseArea = SheetArea(base), toolArea = SheetArea(tool), commonArea = SheetArea(common);
  // Within the rounding of the outline: twice the side of a square of the mean area, plus one.
  const double slack = 2 * std::sqrt((baseArea + toolArea) / 2) + 1;
  return std::fabs(baseArea - commonArea) < slack && std::fabs(toolArea - commonArea) < slack;
}

// The first BASE_FEATURE tool that covers the base removes its feature, writes the list back and
// stops; each tool before it lengthens the base line by its range's diagonal, and the status kept
// is the last lengthening's.
StatusInt FormRecipe_fitToFeatures(vnformrecipe* recipe) {
  hsa::Owned<hsaVNFeatureList_free> features;
  if (const StatusInt status = hsaVNFormRecipe_getFeatureList(recipe, features.Out()); status != 0) return status;
  StatusInt status = 0;
  for (int i = 0; vnfeature* feature = hsaVNFeatureList_getFeature(features, i); ++i) {
    hsa::Owned<hsaVNBrepList_free> tool;
    if (hsaVNFeature_getTypeId(feature) != BASE_FEATURE || hsaVNFeature_getToolGeom(feature, tool.Out()) != 0 || !tool)
      continue;
    if (FormRecipe_toolCoversBase(recipe, tool)) {
      // The base is the tool already: the feature has nothing left to do.
      vnfeature* covered = hsaVNFeatureList_unlink(features, feature);
      hsaVNFeature_free(&covered);
      hsaVNFormRecipe_setFeatureList(recipe, features);
      break;
    }
    DRange3d range;
    if (hsaVNBrepList_getRange(tool, &range) == 0) status = FormRecipe_extendBaseline(recipe, range.DiagonalDistance());
  }
  return status;
}

// Stops at the first recipe that fails and returns its status; earlier recipes stay fitted.
StatusInt FormRecipeList_fitRecipesToFeatures(vnformrecipelist* recipes) {
  for (int i = 0; vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, i); ++i)
    if (const StatusInt status = FormRecipe_fitToFeatures(recipe); status != 0) return status;
  return 0;
}
