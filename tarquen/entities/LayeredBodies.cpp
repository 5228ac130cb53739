// Layers of a body read from a file: a layer set placed along the sweep of an extrusion (the
// layers of a slab along its thickness), and the layers that the body's own cuts take away whole.
#include "entities/LayeredBodies.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <hsa/framework/forms.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>

#include "entities/HostHandle.h"
#include "ifc2x3/IfcMaterial.h"
#include "ifc2x3/IfcMaterialLayer.h"
#include "ifc2x3/IfcMaterialLayerSet.h"
#include "ifc2x3/IfcMaterialLayerSetUsage.h"

namespace {

using namespace ifc2x3;

// A sweep closer than this to the layers' axis (cosine) runs along it.
constexpr double kAlongAxis = 1e-6;
// Layers fit a body when they miss its ends by no more than this share of its depth.
constexpr double kFitShare = 1e-6;

struct Span {
  double low, high;  // along the axis, host units
  IfcMaterial* material;
};

// Where each layer lies along the usage's axis: from the reference offset, one after the other in
// the usage's sense.
std::vector<Span> Spans(IfcMaterialLayerSetUsage* usage, double scale) {
  std::vector<Span> spans;
  IfcMaterialLayerSet* set = usage->ForLayerSet();
  if (!set || !set->isset_MaterialLayers()) return spans;
  const double sense = usage->DirectionSense() == IfcDirectionSenseEnum_NEGATIVE ? -1.0 : 1.0;
  const double offset = usage->isset_OffsetFromReferenceLine() ? usage->OffsetFromReferenceLine() : 0.0;
  double accumulated = 0.0;
  const auto layers = set->MaterialLayers();
  for (size_t i = 0; i < layers.size(); ++i) {
    IfcMaterialLayer* layer = layers[i];
    const double thickness = layer && layer->isset_LayerThickness() ? layer->LayerThickness() : 0.0;
    const double from = (offset + sense * accumulated) * scale,
                 to = (offset + sense * (accumulated + thickness)) * scale;
    spans.push_back({std::min(from, to), std::max(from, to), layer ? layer->Material() : nullptr});
    accumulated += thickness;
  }
  return spans;
}

DVec3d Axis(IfcMaterialLayerSetUsage* usage) {
  switch (usage->LayerSetDirection()) {
    case IfcLayerSetDirectionEnum_AXIS1:
      return {1, 0, 0};
    case IfcLayerSetDirectionEnum_AXIS2:
      return {0, 1, 0};
    default:
      return {0, 0, 1};
  }
}

double Dot(const DVec3d& a, const DPoint3d& p) { return a.x * p.x + a.y * p.y + a.z * p.z; }

// The base outline's extent along the axis; false without one.
bool BaseExtent(const vnformrecipe* recipe, const DVec3d& axis, double* low, double* high) {
  BrepList base;
  PolyList polygons;
  if (hsaVNFormRecipe_generateBaseBrep(recipe, base.Out()) != 0 || !base ||
      hsaVNBrepList_getPolyList(base, polygons.Out(), 0) != 0 || !polygons)
    return false;
  *low = HUGE_VAL;
  *high = -HUGE_VAL;
  for (int i = 0; vnpoly* polygon = hsaVNPolyList_getPoly(polygons, i); ++i) {
    std::vector<DPoint3d> points(static_cast<size_t>(std::max(hsaVNPoly_getPoints(polygon, nullptr, 0), 0)));
    hsaVNPoly_getPoints(polygon, points.data(), static_cast<int>(points.size()));
    for (const DPoint3d& p : points) {
      *low = std::min(*low, Dot(axis, p));
      *high = std::max(*high, Dot(axis, p));
    }
  }
  return *low <= *high;
}

// A copy of the recipe moved along its sweep by `from` and swept by `depth`, its features where
// they were.
vnformrecipe* Slice(vnformrecipe* recipe, const DVec3d& sweep, double from, double depth) {
  vnformrecipe* copy = nullptr;
  if (hsaVNFormRecipe_duplicateId(&copy, recipe) != 0 || !copy) return nullptr;
  FeatureList features;
  hsaVNFormRecipe_getFeatureList(copy, features.Out());
  hsaVNFormRecipe_setFeatureList(copy, nullptr);
  Transform move = Transform::Identity();
  move.form3d[0][3] = sweep.x * from;
  move.form3d[1][3] = sweep.y * from;
  move.form3d[2][3] = sweep.z * from;
  if (hsaVNFormRecipe_transform(copy, &move) != 0 || hsaVNFormRecipe_setTopFixedHeight(copy, depth) != 0) {
    hsaVNFormRecipe_free(&copy);
    return nullptr;
  }
  if (features) hsaVNFormRecipe_setFeatureList(copy, features);
  return copy;
}

// Appends the recipe (taken over) to the list, named by the material when there is one.
void AppendNamed(vnformrecipelist* list, vnformrecipe* recipe, IfcMaterial* material, const vnwstring* className) {
  vnformrecipelist* one = hsaVNFormRecipeList_construct();
  hsaVNFormRecipeList_append(one, recipe);
  if (material) material->ApplyToFormRecipes(one, className);
  hsaVNFormRecipeList_insertList(list, &one);
  hsaVNFormRecipeList_free(&one);
}

// One recipe per layer when the layers lie along the recipe's sweep and fill its body exactly;
// null otherwise.
vnformrecipelist* SlicesAlongSweep(vnformrecipe* recipe, const DVec3d& axis, const std::vector<Span>& spans,
                                   const vnwstring* className) {
  DVec3d sweep;
  double depth = 0.0, low = 0.0, high = 0.0;
  if (spans.empty() || hsaVNFormRecipe_getSweepDir(recipe, &sweep) != 0 || sweep.Normalize() == 0.0 ||
      hsaVNFormRecipe_getHeight(recipe, &depth) != 0 || !(depth > 0.0) || !BaseExtent(recipe, axis, &low, &high))
    return nullptr;
  const double along = sweep.x * axis.x + sweep.y * axis.y + sweep.z * axis.z;
  const double tolerance = kFitShare * depth;
  // The base must lie across the axis, and the sweep run along it.
  if (std::fabs(along) < 1.0 - kAlongAxis || high - low > tolerance) return nullptr;
  const double start = low, end = low + along * depth;
  const double bodyLow = std::min(start, end), bodyHigh = std::max(start, end);
  double total = 0.0;
  for (const Span& span : spans) {
    if (span.low < bodyLow - tolerance || span.high > bodyHigh + tolerance) return nullptr;
    total += span.high - span.low;
  }
  if (std::fabs(total - depth) > tolerance) return nullptr;
  RecipeList slices(hsaVNFormRecipeList_construct());
  for (const Span& span : spans) {
    // The layer's part of the sweep, from the base.
    const double a = std::clamp((span.low - start) / along, 0.0, depth);
    const double b = std::clamp((span.high - start) / along, 0.0, depth);
    if (std::max(a, b) - std::min(a, b) <= tolerance) continue;  // a layer of no thickness
    vnformrecipe* slice = Slice(recipe, sweep, std::min(a, b), std::max(a, b) - std::min(a, b));
    if (!slice) return nullptr;
    AppendNamed(slices, slice, span.material, className);
  }
  return hsaVNFormRecipeList_getCount(slices) > 0 ? slices.Release() : nullptr;
}

}  // namespace

VNTarquenResult LayerSetUsage_sliceAlongSweep(IfcMaterialLayerSetUsage* usage, vnformrecipelist** recipes,
                                              const vnwstring* className, double scale) {
  vnformrecipe* first = recipes && *recipes ? hsaVNFormRecipeList_getFormRecipe(*recipes, 0) : nullptr;
  if (!usage || !first) return VNTarquen_FAILURE;
  const std::vector<Span> spans = Spans(usage, scale);
  vnformrecipelist* layers = SlicesAlongSweep(first, Axis(usage), spans, className);
  if (!layers) {
    // The body as it is, of the first layer's material: layers that do not fill it would not
    // give it back.
    vnformrecipe* whole = nullptr;
    if (hsaVNFormRecipe_duplicateId(&whole, first) != 0 || !whole) return VNTarquen_FAILURE;
    layers = hsaVNFormRecipeList_construct();
    AppendNamed(layers, whole, spans.empty() ? nullptr : spans.front().material, className);
  }
  hsaVNFormRecipeList_free(recipes);
  *recipes = layers;
  return VNTarquen_SUCCESS;
}

void RecipeList_dropCutAway(vnformrecipelist** recipes) {
  if (!recipes || !*recipes) return;
  std::vector<vnformrecipe*> kept;
  int count = 0;
  for (int i = 0; vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(*recipes, i); ++i, ++count) {
    BrepList base;
    // Only a recipe whose body without features is there, and with them is not, goes.
    const bool cutAway = !hsaVNFormRecipe_buildsBody(recipe) &&
                         hsaVNFormRecipe_getBrepList(recipe, base.Out(), 0, 1, 1) == 0 && base &&
                         hsaVNBrepList_getCount(base) > 0;
    if (!cutAway) kept.push_back(recipe);
  }
  // Nothing gone, or nothing left: the list stays for its builder to judge.
  if (kept.empty() || static_cast<int>(kept.size()) == count) return;
  RecipeList rest(hsaVNFormRecipeList_construct());
  for (vnformrecipe* recipe : kept) {
    vnformrecipe* copy = nullptr;
    if (hsaVNFormRecipe_duplicateId(&copy, recipe) != 0 || !copy) return;
    hsaVNFormRecipeList_append(rest, copy);
  }
  hsaVNFormRecipeList_free(recipes);
  *recipes = rest.Release();
}
