// Bodies of products from host boundary representations, plain or shared
// through the model's shared-geometry map, with the openings their features
// cut; form recipes swept when every recipe of the list can be, else as
// boundary representations.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>
#include <utility>

#include <hsa/core/cvx.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <hsa/geom/recipegen.h>
#include <hsa/port/scratch.h>
#include <hsa/port/text.h>
#include <hostdata/Levels.h>
#include <hostdata/Recipes.h>
#include <stepkit/rose.h>
#include <velmora/step/StepCodec.h>

#include "engine/ClipFeatures.h"
#include "engine/ConfigSwitch.h"
#include "engine/CurrentModel.h"
#include "engine/ElementExport.h"
#include "engine/FormRecipeHelpers.h"
#include "engine/SharedGeometryMap.h"
#include "entities/FreeFunctions.h"
#include "entities/HostHandle.h"
#include "entities/MaterialSelects.h"
#include "ifc2x3/IfcMaterialSelect.h"
#include "ifc2x3/IfcOpeningElement.h"
#include "ifc2x3/IfcProduct.h"
#include "ifc2x3/IfcPresentationLayerAssignment.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcRelVoidsElement.h"
#include "ifc2x3/IfcRepresentation.h"
#include "ifc2x3/IfcRepresentationItem.h"
#include "ifc2x3/IfcShapeRepresentation.h"
#include "ifc2x3/IfcWall.h"

namespace {

constexpr int EXCLUDED_FEATURE_TYPE = -100019;
constexpr double PLANE_TOLERANCE = 1e-4;

ConfigSwitch g_mirroredSharingAllowed(L"IFC_EXP_MIRROR_SHARED", true);

bool MirroredSharingAllowed() { return g_mirroredSharingAllowed.On(); }

double Dot(const DVec3d& a, const DVec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

bool IsSweepableSlab(vnformrecipe* recipe, const DVec3d& sweep) {
  vnpolylist* polygons = nullptr;
  if (hsaVNFormRecipeSlab_getPolyList(recipe, &polygons) != 0 || !polygons) return false;
  const bool sweepable = SlabPolygons_areSweepable(polygons, &sweep);
  hsaVNPolyList_free(&polygons);
  return sweepable;
}

// Walks the features of a recipe (a copy of its list).
template <class Visit>
// When every feature passes and `kept` is given, it receives the list read (the caller frees it).
bool EveryFeature(vnformrecipe* recipe, Visit visit, vnfeaturelist** kept = nullptr) {
  vnfeaturelist* features = nullptr;
  if (hsaVNFormRecipe_getFeatureList(recipe, &features) != 0) return true;
  bool all = true;
  for (int i = 0; all; ++i) {
    vnfeature* feature = hsaVNFeatureList_getFeature(features, i);
    if (!feature) break;
    all = visit(feature);
  }
  if (all && kept)
    *kept = std::exchange(features, nullptr);
  else
    hsaVNFeatureList_free(&features);
  return all;
}

// What tells two opening features of the recipes of one form apart: the line of their sweep, not
// how far or which ways it goes (the import sweeps the first recipe's cuts through its body alone).
struct OpeningFeature {
  int type, mode;
  DVec3d along;  // of unit length
  DRange3d tool;
  bool SameAs(const OpeningFeature& other) const {
    const auto near = [](double a, double b) { return std::fabs(a - b) <= PLANE_TOLERANCE; };
    return type == other.type && mode == other.mode && std::fabs(std::fabs(Dot(along, other.along)) - 1.0) <= 1e-9 &&
           near(tool.low.x, other.tool.low.x) && near(tool.low.y, other.tool.low.y) &&
           near(tool.low.z, other.tool.low.z) && near(tool.high.x, other.tool.high.x) &&
           near(tool.high.y, other.tool.high.y) && near(tool.high.z, other.tool.high.z);
  }
};

bool ReadOpeningFeature(vnfeature* feature, OpeningFeature* out) {
  BrepList tool;
  *out = {hsaVNFeature_getTypeId(feature), hsaVNFeature_getMode(feature), DVec3d{0, 0, 0}, DRange3d::Empty()};
  return hsaVNFeature_getDirection(feature, &out->along) == 0 && out->along.Normalize() > 0.0 &&
         hsaVNFeature_getToolGeom(feature, tool.Out()) == 0 && hsaVNBrepList_getRange(tool, &out->tool) == 0;
}

// The import gives every layer of a layered product a copy of each opening of the product, which
// voids the whole product once: while the product is written, the opening features of a recipe
// that repeat one of an earlier recipe are suppressed, and the first recipe holding an opening
// makes it.
class RepeatedOpenings {
 public:
  RepeatedOpenings(vnformrecipelist* recipes, ifc2x3::IfcProduct* host) : m_recipes(recipes) {
    if (hsaVNFormRecipeList_getCount(recipes) < 2) return;
    std::vector<OpeningFeature> earlier;
    for (int r = 0; vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, r); ++r) {
      FeatureList features;
      if (hsaVNFormRecipe_getFeatureList(recipe, features.Out()) != 0) continue;
      std::vector<OpeningFeature> own;
      for (int f = 0; vnfeature* feature = hsaVNFeatureList_getFeature(features, f); ++f) {
        OpeningFeature read;
        if (hsaVNFeature_getSuppressed(feature) || !ifc2x3::IfcOpeningElement::IsOpeningFeature(feature, host) ||
            !ReadOpeningFeature(feature, &read))
          continue;
        if (std::any_of(earlier.begin(), earlier.end(), [&](const OpeningFeature& e) { return e.SameAs(read); }))
          m_repeated.emplace_back(r, f);
        else
          own.push_back(read);
      }
      earlier.insert(earlier.end(), own.begin(), own.end());
    }
    Suppress(true);
  }
  ~RepeatedOpenings() { Suppress(false); }
  RepeatedOpenings(const RepeatedOpenings&) = delete;
  RepeatedOpenings& operator=(const RepeatedOpenings&) = delete;

 private:
  // On the recipes' own features, by their places (the writing may have dropped them since).
  void Suppress(bool on) {
    for (size_t i = 0; i < m_repeated.size();) {
      const int r = m_repeated[i].first;
      vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(m_recipes, r);
      FeatureList features;
      const bool read = hsaVNFormRecipe_getFeatureList(recipe, features.Out()) == 0 && features;
      for (; i < m_repeated.size() && m_repeated[i].first == r; ++i)
        if (vnfeature* feature = read ? hsaVNFeatureList_getFeature(features, m_repeated[i].second) : nullptr)
          hsaVNFeature_setSuppressed(feature, on);
      if (read) hsaVNFormRecipe_setFeatureList(recipe, features);
    }
  }

  vnformrecipelist* m_recipes;
  std::vector<std::pair<int, int>> m_repeated;  // (recipe, feature), in order
};

// The tool of the opening being made, and the relations of the wall's openings made so far (kept
// room: most walls take one opening or none, and a failing opening takes the earlier ones with it).
struct OpeningTool {
  BrepList list;
  std::vector<ifc2x3::IfcRelVoidsElement*> made;
};

}  // namespace

void ifc2x3::IfcProductRepresentation::TrashWithRepresentations(IfcProductRepresentation* shape) {
  if (!shape || shape->IsTrashed()) return;
  const auto representations = shape->Representations();
  std::vector<RoseObject*> layers;
  for (size_t i = 0; i < representations.size(); ++i)
    if (representations[i] && !representations[i]->IsTrashed()) {
      for (RoseObject* layer : representations[i]->UsedIn(IfcPresentationLayerAssignment::Domain(), "AssignedItems"))
        layers.push_back(layer);
      representations[i]->MoveToTrash();
    }
  shape->MoveToTrash();
  // A layer left without anything it holds goes too: its list of items may not be empty.
  for (RoseObject* object : layers) {
    auto* layer = rose_cast<IfcPresentationLayerAssignment>(object);
    if (!layer || layer->IsTrashed()) continue;
    const RoseAggregate* items = layer->RoseObject::GetAggregate("AssignedItems");
    bool held = false;
    for (size_t i = 0; items && i < items->Size() && !held; ++i) {
      const RoseSelect* item = items->GetSelect(i);
      const RoseObject* member = item ? item->GetObject() : nullptr;
      held = member && !member->IsTrashed();
    }
    if (!held) layer->MoveToTrash();
  }
}

bool SlabPolygons_areSweepable(vnpolylist* polygons, const DVec3d* sweep) {
  if (!polygons || !sweep) return false;
  bool has49 = false, has50 = false, sides = true;
  for (int i = 0; i < hsaVNPolyList_getCount(polygons) && sides; ++i) {
    vnpoly* polygon = hsaVNPolyList_getPoly(polygons, i);
    const int type = hsaVNPoly_getType(polygon);
    has49 = has49 || type == 49;
    has50 = has50 || type == 50;
    if ((type >= 51 && type <= 54) || type == 56) {
      DVec3d normal;
      sides = hsaVNPoly_getNormal(polygon, &normal) == 0 && std::fabs(Dot(normal, *sweep)) <= PLANE_TOLERANCE;
    }
  }
  return has49 && has50 && sides;
}

bool FormRecipe_isEndPlaneAcceptable(const vnplane* plane, const DVec3d* sweep, vnformrecipe* recipe) {
  if (!plane || !hsaVNFormRecipe_isLinearRecipe(recipe)) return true;
  DVec3d normal;
  if (!sweep || hsaVNPlane_getNormal(plane, &normal) != 0) return false;
  return Dot(normal, *sweep) < PLANE_TOLERANCE;
}

bool FormRecipe_isSweptLeaving(vnformrecipe* recipe, const std::function<bool(vnfeature*)>& leftOut,
                               vnfeaturelist** features) {
  if (features) *features = nullptr;
  if (!recipe) return false;
  // A recipe swept along a path gives no base profile that an extrusion could sweep.
  if (hostdata::IsNeverSwept(recipe) || hsaVNFormRecipe_isPathRecipe(recipe)) return false;
  const int floorType = hsaVNFormRecipe_getFloorType(recipe);
  const bool extrusion = hsaVNFormRecipe_isExtrusionRecipe(recipe);
  DVec3d sweep;
  if (hsaVNFormRecipe_getSweepDir(recipe, &sweep) != 0) return false;
  if (extrusion) {
    if (!FormRecipe_isEndPlaneAcceptable(hsaVNFormRecipe_getQPlane(recipe), &sweep, recipe) ||
        !FormRecipe_isEndPlaneAcceptable(hsaVNFormRecipe_getPPlane(recipe), &sweep, recipe))
      return false;
  } else if (floorType == hostdata::kSlabFloor && !IsSweepableSlab(recipe, sweep)) {
    return false;
  }
  return EveryFeature(recipe, leftOut, features);
}

namespace ifc2x3 {

bool IfcProduct::IsSharingAllowed(const Transform* placement) {
  if (MirroredSharingAllowed()) return true;
  return placement && cvxTransform_isIdentity(placement);
}

VNTarquenResult IfcProduct::AddBreps(vnbreplist* breps, const BodyRequest& request) {
  RoseDesign* design = Design();
  auto* body = IfcShapeRepresentation::Create(design);
  if (!body) return VNTarquen_FAILURE;
  VNTarquenResult status = VNTarquen_FAILURE;
  bool shared = false;
  if (request.sharedName && request.placement && request.map && IsSharingAllowed(request.placement)) {
    KCElementDescr self;
    self.elementRef = m_elementRef;
    self.modelRef = m_modelRef;
    wchar_t sharedText[SharedGeometryMap::NAME_CHARS] = {};
    if (request.map->GetSharedName(const_cast<vnwstringlist*>(request.sharedName), &self, request.rows, sharedText)) {
      shared = true;
      status = body->SetMappedBodyFromBreps(breps, request.tolerance, request.maxFacetLength, m_modelRef, request.map,
                                            sharedText, request.placement);
    }
  }
  if (!shared || status == VNTarquen_FAILURE)
    status = body->SetBodyFromBreps(breps, request.tolerance, request.maxFacetLength, m_modelRef);
  if (status != VNTarquen_SUCCESS) {
    body->MoveToTrash();
    return status;
  }

  IfcProductDefinitionShape* shape = GetOrMakeShape();
  if (!shape) {
    body->MoveToTrash();
    return VNTarquen_FAILURE;
  }
  const char* identifier = body->RepresentationIdentifier();
  if (IfcRepresentation* existing = identifier ? shape->FindRepresentation(identifier, nullptr) : nullptr) {
    auto items = existing->init_Items();
    const auto moved = body->Items();
    for (size_t i = 0; i < moved.size(); ++i) items.push_back(moved[i]);
    body->MoveToTrash();
  } else {
    shape->init_Representations().push_back(body);
  }

  VNTarquenResult result = VNTarquen_SUCCESS;
  for (int i = 0; vnfeature* feature = hsaVNFeatureList_getFeature(request.features, i); ++i) {
    if (!IfcOpeningElement::IsOpeningFeature(feature, this) || hsaVNFeature_getSuppressed(feature)) continue;
    auto* opening = IfcOpeningElement::Create(design);
    opening->InitGlobalIdAndOwner();
    BrepList tool;  // read once for the ray and the placement, before the opening moves the feature
    const StatusInt read = hsaVNFeature_getToolGeom(feature, tool.Out());
    if (request.hostBreps) opening->ClassifyByHostBreps(feature, tool, request.hostBreps);
    result = read != 0 ? read : opening->SetFromFeature(feature, tool, this, request.tolerance, request.maxFacetLength);
    if (result == VNTarquen_SUCCESS) result = AddOpening(opening, nullptr);
    if (result != VNTarquen_SUCCESS) {
      ElementExport_discardProduct(CurrentModelContext_get()->model, opening);
      break;
    }
  }

  if (request.description) Description(wcs2ifc_Encode(request.description, CP_UTF8));
  if (request.name)
    Name(wcs2ifc_Encode(request.name, CP_UTF8));
  else if (request.fallbackName)
    Name(pw::ToUtf8(request.fallbackName));
  return result;
}

bool IfcProduct::IsExcludedFeature(vnfeature* feature) {
  return IsExcludedFeatureOf(feature, rose_cast<IfcWall>(this) != nullptr);
}

bool IfcProduct::IsExcludedFeatureOf(vnfeature* feature, bool ofWall) {
  return hsaVNFeature_getSuppressed(feature) || hsaVNFeature_isClipPlane(feature) ||
         hsaVNFeature_getTypeId(feature) == EXCLUDED_FEATURE_TYPE || ExportClipFeatures::IsClipFeature(feature) ||
         IfcOpeningElement::IsOpeningFeatureOf(feature, ofWall);
}

bool IfcProduct::IsSweepRecipe(vnformrecipe* recipe, vnfeaturelist** features) {
  return FormRecipe_isSweptLeaving(
      recipe, [this](vnfeature* feature) { return IsExcludedFeature(feature); }, features);
}

bool IfcProduct::AreSweepRecipes(vnformrecipelist* recipes, vnfeaturelist** firstFeatures) {
  hsa::Owned<hsaVNFeatureList_free> first;
  for (int i = 0; vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, i); ++i)
    if (!IsSweepRecipe(recipe, i == 0 && firstFeatures ? first.Out() : nullptr)) return false;
  if (firstFeatures) *firstFeatures = first.Release();
  return true;
}

VNTarquenResult IfcProduct::AddFormRecipes(vnformrecipelist** recipes, const vnwstring* fallbackName, ListModel* rows,
                                           VNTarquenModel*, double tolerance, double maxFacetLength,
                                           const vnidlist* ids, bool useIds) {
  if (!recipes || !*recipes) return VNTarquen_SUCCESS;
  // One recipe that cannot be swept sends the whole list as breps. The first recipe's features,
  // read for that, serve its body: only reads of the recipes come in between.
  hsa::Owned<hsaVNFeatureList_free> firstFeatures;
  const int asBreps = AreSweepRecipes(*recipes, firstFeatures.Out()) ? 0 : 1;
  // The first recipe's features stay as read.
  const RepeatedOpenings repeated(*recipes, this);
  for (int i = 0; vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(*recipes, i); ++i) {
    if (hostdata::IsLevelHidden(hsaVNFormRecipe_getModelRef(recipe), hsaVNFormRecipe_getLevel(recipe))) continue;
    const VNTarquenResult status = AddFormRecipe(*recipes, i, fallbackName, rows, tolerance, maxFacetLength, ids,
                                                 useIds, asBreps, i == 0 ? firstFeatures.get() : nullptr);
    if (status != VNTarquen_SUCCESS) return status;
  }
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcProduct::AddFormRecipe(vnformrecipelist* recipes, int index, const vnwstring* fallbackName,
                                          ListModel* rows, double tolerance, double maxFacetLength, const vnidlist* ids,
                                          bool useIds, int asBreps, vnfeaturelist* features) {
  const double scale = CurrentModelContext_getScaleUORsToMeters(CurrentModelContext_get());
  vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, index);
  if (!recipe) return VNTarquen_FAILURE;
  if (const VNTarquenResult identity = useIds ? SetHostIdList(ids, false) : SetGlobalIdFromRecipe(recipe);
      identity != VNTarquen_SUCCESS)
    return identity;
  const bool breps = asBreps > 0 || (asBreps < 0 && !IsSweepRecipe(recipe));
  const VNTarquenResult body = breps ? AddFormRecipeAsBreps(recipe, fallbackName, tolerance, maxFacetLength)
                                     : AddSweptFormRecipe(recipes, index, tolerance, maxFacetLength, scale, features);
  if (body != VNTarquen_SUCCESS) return body;

  if (IsElement())
    if (const IfcMaterialSelect material = IfcMaterialSelect_createFromFormRecipe(recipe, rows); material.get())
      SetMaterial(material);
  DRange3d range = DRange3d::Empty();
  for (int i = index; vnformrecipe* next = hsaVNFormRecipeList_getFormRecipe(recipes, i); ++i) {
    DRange3d own;
    if (hsaVNFormRecipe_getRange(next, &own) != 0) return VNTarquen_FAILURE;
    range.Extend(own);
  }
  AddBoundingBox(&range, scale, false);
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcProduct::AddSweptFormRecipe(vnformrecipelist* recipes, int index, double tolerance,
                                               double maxFacetLength, double scale, vnfeaturelist* read) {
  vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, index);
  FormRecipeList_adjustFeatureSweeps(recipes, index, read);
  // A base its features cannot trim would give a body, range and quantities beyond what they leave.
  if (const VNTarquenResult trimmed = FormRecipeList_trimBaseToFeatures(recipes, index); trimmed != VNTarquen_SUCCESS)
    return trimmed;
  Transform local;
  const bool mirrored = hsaVNFormRecipe_getLocalCoords(recipe, &local) == 0 && hsaTMatrix_containsReflection(&local);
  SweptRecipe swept;
  if (const VNTarquenResult status = FormRecipe_prepareSweptBody(recipe, &swept); status != VNTarquen_SUCCESS)
    return status;
  if (const uint32_t level = hsaVNFormRecipe_getLevel(recipe))
    for (int i = 0; vnbrep* brep = hsaVNBrepList_getBrep(swept.base, i); ++i) hsaVNBrep_setLevel(brep, level);
  IfcProductDefinitionShape* shape = GetOrMakeShape();
  if (!shape) return VNTarquen_FAILURE;
  VNTarquenResult status = shape->SetBodyFromSweep(
      swept.base, &swept.sweep, swept.clips.empty() ? nullptr : &swept.clips, hsaVNFormRecipe_getModelRef(recipe));
  if (status != VNTarquen_SUCCESS) {
    unset_Representation();
    IfcProductRepresentation::TrashWithRepresentations(shape);
    return status;
  }

  // Suppressed features leave the recipe; without one, dropping them would write the same list.
  // The features read for the body serve when the recipe stayed as read: the body only read it.
  vnfeaturelist* features = std::exchange(swept.features, nullptr);
  if (!features) hsaVNFormRecipe_getFeatureList(recipe, &features);
  bool suppressed = false;
  for (int i = 0; vnfeature* feature = hsaVNFeatureList_getFeature(features, i); ++i)
    suppressed = suppressed || hsaVNFeature_getSuppressed(feature);
  if (suppressed) {
    hsaVNFeatureList_free(&features);
    hsaVNFormRecipe_freeUnusedFeatures(recipe);
    hsaVNFormRecipe_getFeatureList(recipe, &features);
  }
  OpeningTool& scratch = pw::ThreadScratch<OpeningTool>();
  std::vector<IfcRelVoidsElement*>& batch = scratch.made;  // one relation per opening made so far
  batch.clear();
  for (int i = 0; vnfeature* feature = hsaVNFeatureList_getFeature(features, i); ++i) {
    if (!IfcOpeningElement::IsOpeningFeature(feature, this) || hsaVNFeature_getSuppressed(feature)) continue;
    // Openings of a mirrored recipe would land on the other side: the body stays without them.
    if (mirrored) {
      status = VNTarquen_FAILURE;
      break;
    }
    auto* opening = IfcOpeningElement::Create(Design());
    opening->InitGlobalIdAndOwner();
    // Read once for the ray and the placement, before the opening moves the feature, into the
    // thread's list: a tool's room serves the next.
    vnbreplist** kept = scratch.list.Address();
    const StatusInt read = hsaVNFeature_fillToolGeom(feature, kept);
    vnbreplist* tool = read == 0 ? *kept : nullptr;
    opening->ClassifyRecessOrOpening(feature, tool, recipes);
    // The feature list is freed below: the feature need not stay moved.
    status = read != 0 ? read : opening->SetFromFeature(feature, tool, this, tolerance, maxFacetLength, true);
    if (status != VNTarquen_SUCCESS) {
      // The earlier openings go with their relations, then this one.
      DiscardNewOpenings(&batch);
      ElementExport_discardProduct(CurrentModelContext_get()->model, opening);
      break;
    }
    status = AddOpening(opening, &batch);
    if (status != VNTarquen_SUCCESS) {
      ElementExport_discardProduct(CurrentModelContext_get()->model, opening);
      break;
    }
  }
  hsaVNFeatureList_free(&features);
  return status;
}

VNTarquenResult IfcProduct::AddFormRecipeAsBreps(vnformrecipe* recipe, const vnwstring* fallbackName, double tolerance,
                                                 double maxFacetLength) {
  FormRecipe_extendCrossingFeatures(recipe);
  vnbreplist* hostBreps = nullptr;
  if (hsaVNFormRecipe_getBrepList(recipe, &hostBreps) != 0) hsaVNBrepList_free(&hostBreps);
  bool facetted = true;
  if (hostBreps && hsaVNBrepList_isFacetted(hostBreps, &facetted) == 0 && !facetted)
    hsaVNBrepList_degrade(hostBreps, tolerance, maxFacetLength);
  vnfeaturelist* openings = nullptr;
  TakeOpeningFeatures(&openings, recipe, this);
  vnbreplist* body = nullptr;
  VNTarquenResult status =
      hsaVNFormRecipe_getBrepList(recipe, &body) == 0 && body ? VNTarquen_SUCCESS : VNTarquen_FAILURE;
  if (status == VNTarquen_SUCCESS) {
    int colour = 0, style = 0, weight = 0;
    uint32_t level = 0;
    if (hsaVNFormRecipe_getSymbology(recipe, &colour, &style, &weight, &level) == 0)
      if (vnbrep* first = hsaVNBrepList_getBrep(body, 0)) hsaVNBrep_setSymbology(first, colour, style, weight, level);
    if (hsaVNBrepList_isFacetted(body, &facetted) == 0 && !facetted)
      hsaVNBrepList_degrade(body, tolerance, maxFacetLength);
    status = AddBreps(body, {.fallbackName = fallbackName,
                             .tolerance = tolerance,
                             .maxFacetLength = maxFacetLength,
                             .features = openings,
                             .hostBreps = hostBreps});
  }
  hsaVNBrepList_free(&body);
  hsaVNBrepList_free(&hostBreps);
  hsaVNFeatureList_free(&openings);
  return status;
}

VNTarquenResult IfcProduct::TakeOpeningFeatures(vnfeaturelist** out, vnformrecipe* recipe, IfcProduct* host) {
  if (!out) return VNTarquen_FAILURE;
  *out = hsaVNFeatureList_construct();
  vnfeaturelist* features = nullptr;
  if (hsaVNFormRecipe_getFeatureList(recipe, &features) != 0 || !features) return VNTarquen_SUCCESS;
  for (int i = 0; vnfeature* feature = hsaVNFeatureList_getFeature(features, i);) {
    if (!hsaVNFeature_getSuppressed(feature) && IfcOpeningElement::IsOpeningFeature(feature, host))
      hsaVNFeatureList_append(*out, hsaVNFeatureList_unlink(features, feature));
    else
      ++i;
  }
  hsaVNFormRecipe_setFeatureList(recipe, features);
  hsaVNFeatureList_free(&features);
  return VNTarquen_SUCCESS;
}

void IfcProduct::DiscardNewOpenings(std::vector<IfcRelVoidsElement*>* batch) {
  if (!batch) return;
  for (IfcRelVoidsElement* relation : *batch) {
    if (!relation || relation->IsTrashed()) continue;
    IfcProduct* opening = relation->RelatedOpeningElement();
    relation->MoveToTrash();
    // Its placement goes only when no other product uses it.
    ElementExport_discardProduct(CurrentModelContext_get()->model, opening);
  }
  batch->clear();
}

}  // namespace ifc2x3
