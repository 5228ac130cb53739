// Product bodies read back into the host: the body solids of the body
// representation as form recipes (profile, depth, direction, clip planes and
// cut features), as range solids and placed profiles, and the bodies as breps
// with their openings cut out.
#include <algorithm>
#include <deque>
#include <string>
#include <tuple>
#include <utility>

#include <hsa/core/cvx.h>
#include <hsa/core/model.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/props.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <hsa/geom/lines.h>
#include <hsa/geom/recipegen.h>
#include <velmora/step/StepCodec.h>
#include <hostdata/Openings.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/VnHelper.h>

#include "engine/ReadNotices.h"
#include "engine/CurrentModel.h"
#include "engine/Model.h"
#include "entities/ChordTolerance.h"
#include "entities/FreeFunctions.h"
#include "entities/HostHandle.h"
#include "entities/MaterialSelects.h"
#include "ifc2x3/IfcBooleanResult.h"
#include "ifc2x3/IfcExtrudedAreaSolid.h"
#include "ifc2x3/IfcMappedItem.h"
#include "ifc2x3/IfcMaterialSelect.h"
#include "ifc2x3/IfcOpeningElement.h"
#include "ifc2x3/IfcProduct.h"
#include "ifc2x3/IfcProductRepresentation.h"
#include "ifc2x3/IfcRepresentation.h"
#include "ifc2x3/IfcRepresentationItem.h"
#include "ifc2x3/IfcWall.h"
#include "ifc2x3/SetOfIfcOpeningElement.h"

namespace ifc2x3 {

namespace {

constexpr int kMaxBodySolids = 1024;
constexpr int kClipElementType = -100005;
constexpr int kOpeningFeatureType = -100006;
constexpr int kCutMode = 2;
constexpr int kBooleanDifference = 2;
// A hole a body has already lies within an opening's cut to within a millimetre.
constexpr double kHoleMetres = 0.001;

enum class SolidKind { kNone, kExtrusion, kBoolean, kMapped };

SolidKind KindOf(IfcRepresentationItem* item) {
  if (RepresentationItem_unreadPart(item)) return SolidKind::kNone;
  if (rose_cast<IfcExtrudedAreaSolid>(item)) return SolidKind::kExtrusion;
  if (rose_cast<IfcBooleanResult>(item)) return SolidKind::kBoolean;
  if (rose_cast<IfcMappedItem>(item)) return SolidKind::kMapped;
  return SolidKind::kNone;
}

// The openings voiding the product, in order, up to the first that is none.
std::vector<IfcOpeningElement*> OpeningsOf(IfcProduct* product) {
  SetOfIfcOpeningElement openings;
  product->GetOpenings(&openings);
  std::vector<IfcOpeningElement*> out;
  for (size_t i = 0; i < openings.size(); ++i) {
    if (!openings[i]) break;
    out.push_back(openings[i]);
  }
  return out;
}

// Appends a copy of every feature of the list to `to` (a new list when null).
StatusInt AppendCopies(vnfeaturelist** to, vnfeaturelist* features) {
  for (int i = 0; vnfeature* feature = hsaVNFeatureList_getFeature(features, i); ++i) {
    vnfeature* copy = nullptr;
    if (const StatusInt status = hsaVNFeature_duplicate(&copy, feature); status != 0) return status;
    if (!*to) *to = hsaVNFeatureList_construct();
    hsaVNFeatureList_append(*to, copy);
  }
  return 0;
}

// Appends a copy of every feature of the list to the recipe's features.
StatusInt AppendFeatureCopies(vnformrecipe* recipe, vnfeaturelist* features) {
  FeatureList joined;
  if (const StatusInt status = hsaVNFormRecipe_getFeatureList(recipe, joined.Out()); status != 0) return status;
  if (const StatusInt status = AppendCopies(joined.Address(), features); status != 0) return status;
  return hsaVNFormRecipe_setFeatureList(recipe, joined);
}

// A body's key names the item it was read of, and the import makes a body of a key made before by
// copying that one, moved as the product's mapping moves the first: a key stands for its body only
// where that one mapping places it. Bodies of a representation that its items place apart (a map
// placed twice, a mapped item beside another item) lie alike only relative to that representation,
// wherever a chain of lone mapped items places it: its first body is keyed by it, the others by
// nothing. `alone`: the body's only representation read; beside another, only bodies the product's
// placement alone places keep a key.
void KeyBodiesByWhatPlacesThem(vnbreplist* breps, IfcRepresentation* representation, bool alone, double scale) {
  if (!breps) return;
  Transform mapping;
  IfcRepresentation* reached = representation->FollowLoneMappings(&mapping, scale);
  const bool apart = reached && reached->MapsAnything();
  if (reached && !apart && (alone || cvxTransform_isIdentity(&mapping))) return;
  hsaVNBrepList_setUserData2(breps, 0);
  if (apart && alone)
    if (vnbrep* first = hsaVNBrepList_getBrep(breps, 0)) hsaVNBrep_setUserData2(first, reached->EntityId());
}

// The solids and the sheets of a body with the features applied to each; false, and both as they
// were, when the kernel fails either.
bool ApplyToSolidsAndSheets(vnfeaturelist* features, BrepList& solids, BrepList& sheets) {
  BrepList cutSolids, cutSheets;
  if ((solids && hsaVNFeatureList_apply(features, solids, cutSolids.Out()) != 0) ||
      (sheets && hsaVNFeatureList_apply(features, sheets, cutSheets.Out()) != 0))
    return false;
  if (solids) *solids.Out() = cutSolids.Release();
  if (sheets) *sheets.Out() = cutSheets.Release();
  return true;
}

// A body of boundary representations carries no feature: the product's openings are cut into it
// here and never written again, so the door or window of one fills nothing. Each opening is named
// once its cut is made (message 299), or as missing from the body where the cut fails (message
// 298, an error: the element comes in without that hole). The features of all are cut in one run
// of the kernel; where that run fails, or they cannot be joined for it, opening by opening, so that
// only a hole that cannot be cut is missing. An opening whose features cannot be read is cut by its
// own body. The body's sheets come first, then its solids and wires.
VNTarquenResult CutOpeningsIntoBreps(IfcProduct* product, vnbreplist** out, double lengthScale, double angleScale) {
  std::deque<std::pair<IfcOpeningElement*, FeatureList>> featured;
  for (IfcOpeningElement* opening : OpeningsOf(product)) {
    FeatureList own;
    if (opening->GetHostFeatures(own.Out(), lengthScale, angleScale) == VNTarquen_SUCCESS && own) {
      featured.emplace_back(std::piecewise_construct, std::forward_as_tuple(opening),
                            std::forward_as_tuple(own.Release()));
      continue;
    }
    BrepList tool, cut;
    if (opening->GetToolBreps(tool.Out(), lengthScale, angleScale) == VNTarquen_SUCCESS && tool &&
        hsaVNBrepList_boolean(cut.Out(), *out, tool, kBooleanDifference) == 0 && cut) {
      hsaVNBrepList_free(out);
      *out = cut.Release();
      ItemLeftOut_show(opening, MSG_OPENING_CUT_INTO_BREP_BODY, product);
    } else {
      ItemFailed_show(opening, MSG_OPENING_NOT_CUT, product);
    }
  }
  // A list of one kind stays as it is.
  if (featured.empty() && hsaVNBrepList_getType(*out) != 0) return VNTarquen_SUCCESS;
  BrepList solids, sheets, wires;
  if (hsaVNBrepList_splitByType(*out, solids.Out(), sheets.Out(), wires.Out()) != 0) {
    // Nothing is cut: the body comes in whole, without the holes of the openings whose features
    // were read.
    for (const auto& [opening, features] : featured) ItemFailed_show(opening, MSG_OPENING_NOT_CUT, product);
    return VNTarquen_SUCCESS;
  }
  DRange3d range;
  const bool ranged = hsaVNBrepList_getRange(*out, &range) == 0;
  FeatureList all;
  bool joined = true;
  for (auto& [opening, features] : featured) {
    if (ranged) hsaVNFeatureList_adjustSweepToRange(features, kOpeningFeatureType, &range);
    joined = joined && AppendCopies(all.Address(), features) == 0;
  }
  if (!joined) hsaVNFeatureList_free(all.Address());
  // Nothing of faces or solids to cut is no hole cut.
  const bool cuttable = solids || sheets;
  if (all && cuttable && ApplyToSolidsAndSheets(all, solids, sheets)) {
    for (const auto& [opening, features] : featured) ItemLeftOut_show(opening, MSG_OPENING_CUT_INTO_BREP_BODY, product);
  } else {
    for (auto& [opening, features] : featured)
      if (cuttable && ApplyToSolidsAndSheets(features, solids, sheets))
        ItemLeftOut_show(opening, MSG_OPENING_CUT_INTO_BREP_BODY, product);
      else
        ItemFailed_show(opening, MSG_OPENING_NOT_CUT, product);
  }
  hsaVNBrepList_free(out);
  vnhelper_BrepList_join(out, sheets.Address());
  vnhelper_BrepList_join(out, solids.Address());
  vnhelper_BrepList_join(out, wires.Address());
  return VNTarquen_SUCCESS;
}
}  // namespace

// ---------------------------------------------------------------------------
// Body solids.

VNTarquenResult IfcProductRepresentation::GetBodySolid(double* depth, Transform* transform, vnbreplist** profile,
                                                       DVec3d* direction, double lengthScale, double angleScale,
                                                       vnplanelist** planes, vnfeaturelist** features,
                                                       vnsymbologylist** symbology, int index) {
  if (depth) *depth = 0.0;
  if (planes) hsaVNPlaneList_free(planes);
  if (features) hsaVNFeatureList_free(features);
  if (profile) hsaVNBrepList_free(profile);
  if (symbology) hsaVNSymbologyList_free(symbology);
  if (direction) *direction = DVec3d{0, 0, 1};
  if (transform) *transform = Transform::Identity();

  IfcRepresentation* body = nullptr;
  if (const VNTarquenResult found = FindBodyRepresentation(&body); found != VNTarquen_SUCCESS) return found;
  const ProductReading reading(this);
  VNTarquenResult result = VNTarquen_SUCCESS;
  int ordinal = 0;
  const auto items = body->Items();
  for (size_t i = 0; i < items.size(); ++i) {
    IfcRepresentationItem* item = items[i];
    if (!item) continue;
    if (symbology) {
      SymbologyList styles;
      if (hsaVNSymbologyList_construct(styles.Out()) == 0 && item->GetSymbology(styles) == VNTarquen_SUCCESS) {
        hsaVNSymbologyList_free(symbology);
        *symbology = styles.Release();
      }
    }
    const SolidKind kind = KindOf(item);
    if (kind == SolidKind::kNone) {
      if (RoseObject* unread = RepresentationItem_unreadPart(item)) ItemLeftOut_show(item, MSG_SOLID_NOT_READ, unread);
      continue;
    }
    // A mapped item counts its representation's solids; one without any still fails its turn.
    const int count = kind == SolidKind::kMapped ? std::max(1, rose_cast<IfcMappedItem>(item)->GetBodySolidCount()) : 1;
    if (index >= ordinal + count) {
      ordinal += count;
      continue;
    }
    const int within = index - ordinal;
    if (kind == SolidKind::kExtrusion) {
      result = rose_cast<IfcExtrudedAreaSolid>(item)->GetSweepData(depth, transform, profile, direction, lengthScale,
                                                                   angleScale);
    } else if (kind == SolidKind::kBoolean) {
      result = rose_cast<IfcBooleanResult>(item)->GetClippedExtrusion(depth, transform, profile, direction, lengthScale,
                                                                      angleScale, features, planes);
    } else if (transform) {
      result = rose_cast<IfcMappedItem>(item)->GetBodySolid(depth, transform, profile, direction, lengthScale,
                                                            angleScale, features, planes, within);
    } else {
      // Without a transform asked for, the solid comes in this representation's
      // frame, as the other solids do: the mapping moves profile and direction.
      Transform mapping = Transform::Identity();
      result = rose_cast<IfcMappedItem>(item)->GetBodySolid(depth, &mapping, profile, direction, lengthScale,
                                                            angleScale, features, planes, within);
      if (profile && *profile) hsaVNBrepList_transform(*profile, &mapping);
      if (direction) {
        *direction = mapping.MultiplyVector(*direction);
        if (direction->Normalize() == 0.0) *direction = DVec3d{0, 0, 1};
      }
    }
    break;
  }
  if (symbology) {
    if (!*symbology) {
      SymbologyList layer;
      if (hsaVNSymbologyList_construct(layer.Out()) == 0 && body->GetLayerSymbology(layer) == VNTarquen_SUCCESS)
        *symbology = layer.Release();
    } else {
      body->GetLayerSymbology(*symbology);
    }
  }
  return result;
}

// ---------------------------------------------------------------------------
// Form recipes.

VNTarquenResult IfcProduct::GetFormRecipes(vnformrecipelist** out, double lengthScale, double angleScale) {
  if (!out) return VNTarquen_SUCCESS;
  hsaVNFormRecipeList_free(out);
  for (int index = 0; index < kMaxBodySolids; ++index) {
    RecipeList recipes;
    if (const VNTarquenResult result = GetFormRecipeAt(recipes.Out(), lengthScale, angleScale, index);
        result != VNTarquen_SUCCESS)
      return result;
    if (!recipes || hsaVNFormRecipeList_getCount(recipes) == 0) break;
    if (!*out)
      *out = recipes.Release();
    else
      hsaVNFormRecipeList_insertList(*out, recipes.Address());
  }
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcProduct::GetFormRecipeAt(vnformrecipelist** out, double lengthScale, double angleScale, int index) {
  if (!out) return VNTarquen_FAILURE;
  hsaVNFormRecipeList_free(out);
  IfcProductRepresentation* shape = GetShape();
  if (!shape) return VNTarquen_FAILURE;

  double depth = 0.0;
  Transform transform;
  BrepList profile;
  DVec3d direction;
  PlaneList planes;
  FeatureList cuts;
  SymbologyList symbology;
  if (const VNTarquenResult result = shape->GetBodySolid(&depth, &transform, profile.Out(), &direction, lengthScale,
                                                         angleScale, planes.Out(), cuts.Out(), symbology.Out(), index);
      result != VNTarquen_SUCCESS)
    return result;
  if (!profile) return VNTarquen_SUCCESS;
  // A solid is as thick as it is deep, however thin; a depth that is no length makes no body (the
  // reader of its breps names it).
  if (!ExtrusionDepth_isLength(depth)) return VNTarquen_FAILURE;

  RecipeList recipes;
  if (const VNTarquenResult result =
          SolidRecipes_make(profile, depth, direction, transform, planes, cuts, recipes.Out());
      result != VNTarquen_SUCCESS)
    return result;
  for (vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, 0); recipe;
       recipe = hsaVNFormRecipeList_getNext(recipes, recipe)) {
    hsaVNFormRecipe_setPartNameCharString(recipe, RoseObject::Domain()->Name());
    if (vnidlist* ids = GetHostIdList()) hsaVNFormRecipe_setIdList(recipe, ids);
  }

  if (const IfcMaterialSelect material = GetMaterial()) {
    const std::wstring className = wcs2ifc_Decode(RoseObject::Domain()->Name(), CP_UTF8);
    if (const VNTarquenResult result =
            IfcMaterialSelect_applyToBodyRecipe(material, recipes.Address(), className.c_str(), lengthScale, this);
        result != VNTarquen_SUCCESS)
      return result;
  }

  FeatureList openingFeatures(OpeningFeatures_of(this, lengthScale, angleScale));
  Transform placement;
  if (GetPlacementTransform(&placement, lengthScale) == VNTarquen_SUCCESS)
    hsaVNFormRecipeList_transform(recipes, &placement);
  if (const StatusInt status = FormRecipeList_cutByOpenings(recipes, openingFeatures); status != 0) return status;
  RecipeList_setFirstSymbology(recipes, symbology);
  *out = recipes.Release();
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcProduct::AddClipElementFeatures(vnformrecipe* recipe, vnplanelist* planes) {
  return FormRecipe_addClipPlanes(recipe, planes);
}

// ---------------------------------------------------------------------------
// Range solids, placed profiles and depth.

VNTarquenResult IfcProduct::GetRangeSolid(vnpolylist** out, double lengthScale, double angleScale) {
  if (!out) return VNTarquen_FAILURE;
  hsaVNPolyList_free(out);
  IfcProductRepresentation* shape = GetShape();
  if (!shape) return VNTarquen_FAILURE;
  double depth = 0.0;
  BrepList profile;
  DVec3d direction;
  VNTarquenResult result = shape->GetBodySolid(&depth, nullptr, profile.Out(), &direction, lengthScale, angleScale,
                                               nullptr, nullptr, nullptr, 0);
  // Without a solid of its own, the body's breps give their range box.
  if (result != VNTarquen_SUCCESS || !profile) {
    BrepList breps;
    if (GetBodyBrepList(breps.Out(), lengthScale, angleScale, false, nullptr, nullptr) == VNTarquen_SUCCESS && breps &&
        hsaVNBrepList_getCount(breps) > 0)
      return hsaVNBrepList_getRangePoly(breps, out);
    return result != VNTarquen_SUCCESS ? result : VNTarquen_FAILURE;
  }
  double thickness = depth;
  if (GetHostThickness(&thickness, lengthScale) == VNTarquen_SUCCESS) {
    DVec3d along = direction;
    along.Normalize();
    const double shift = (depth - thickness) * 0.5;
    Transform move = Transform::Identity();
    move.form3d[0][3] = along.x * shift;
    move.form3d[1][3] = along.y * shift;
    move.form3d[2][3] = along.z * shift;
    hsaVNBrepList_transform(profile, &move);
  }
  PolyList polygons;
  if (hsaVNBrepList_getPolyList(profile, polygons.Out(), 0) != 0 || !polygons) {
    if (const StatusInt status = hsaVNBrepList_sheetGetRangePoly(profile, polygons.Out()); status != 0) return status;
  }
  const StatusInt status = hsaVNPolyList_constructLinearExtrusion(polygons, &direction, thickness, out);
  Transform placement;
  if (status == 0 && *out && GetPlacementTransform(&placement, lengthScale) == VNTarquen_SUCCESS)
    hsaVNPolyList_transform(*out, &placement);
  return status;
}

VNTarquenResult IfcProduct::GetPlacedBrepList(vnbreplist** out, double lengthScale, double angleScale, bool placed,
                                              double* depth) {
  if (out) hsaVNBrepList_free(out);
  if (depth) *depth = 0.0;
  IfcProductRepresentation* shape = GetShape();
  if (!shape) return VNTarquen_FAILURE;
  double solidDepth = 0.0;
  BrepList profile;
  if (const VNTarquenResult result = shape->GetBodySolid(&solidDepth, nullptr, profile.Out(), nullptr, lengthScale,
                                                         angleScale, nullptr, nullptr, nullptr, 0);
      result != VNTarquen_SUCCESS)
    return result;
  if (vnbrep* first = profile ? hsaVNBrepList_getBrep(profile, 0) : nullptr)
    hsaVNBrep_setUserData2(first, reinterpret_cast<uint64_t>(this));
  Transform placement;
  if (placed && profile && GetPlacementTransform(&placement, lengthScale) == VNTarquen_SUCCESS)
    hsaVNBrepList_transform(profile, &placement);
  if (out) *out = profile.Release();
  if (depth) *depth = solidDepth;
  return VNTarquen_SUCCESS;
}

double IfcProduct::GetBodyDepth() {
  IfcProductRepresentation* shape = GetShape();
  if (!shape) return 1.0;
  double depth = 0.0;
  if (shape->GetBodySolid(&depth, nullptr, nullptr, nullptr, 1.0, 1.0, nullptr, nullptr, nullptr, 0) !=
      VNTarquen_SUCCESS)
    return 0.0;
  return depth;
}

// ---------------------------------------------------------------------------
// Body breps.

VNTarquenResult IfcProduct::GetBodyBrepList(vnbreplist** out, double lengthScale, double angleScale, bool applyOpenings,
                                            bool* isShared, Transform* mapping) {
  if (!out) return VNTarquen_FAILURE;
  hsaVNBrepList_free(out);
  if (isShared) *isShared = false;
  if (mapping) *mapping = Transform::Identity();
  const ProductReading reading(this);
  IfcProductRepresentation* shape = GetShape();
  const auto representations = shape ? shape->Representations() : decltype(shape->Representations())();
  // Beside a body, a plan or footprint (curves of a drawing, maps of them) is no part of it; a
  // product drawn by nothing else comes in as its drawing.
  std::vector<char> body(representations.size(), 0);
  bool bodiesOnly = false;
  for (size_t i = 0; i < representations.size(); ++i) {
    body[i] = Representation_drawsBody(representations[i]);
    bodiesOnly = bodiesOnly || body[i];
  }
  size_t read = 0;
  for (size_t i = 0; i < representations.size(); ++i) read += representations[i] && (!bodiesOnly || body[i]) ? 1 : 0;

  PlxModelRef* active = hsaModelRef_getActive();
  for (size_t i = 0; i < representations.size(); ++i) {
    IfcRepresentation* representation = representations[i];
    if (!representation || (bodiesOnly && !body[i])) continue;
    BrepList breps;
    if (representation->GetBrepList(breps.Out(), lengthScale, angleScale) != VNTarquen_SUCCESS) continue;
    // Bodies of several representations lie where the product's placement alone puts them.
    if (isShared) *isShared = representation->IsSharedGeometry(read == 1 ? mapping : nullptr, lengthScale) || *isShared;
    KeyBodiesByWhatPlacesThem(breps, representation, read == 1, lengthScale);
    SymbologyList layer;
    if (breps && hsaVNSymbologyList_construct(layer.Out()) == 0 &&
        representation->GetLayerSymbology(layer) == VNTarquen_SUCCESS)
      if (const uint32_t level = hsaVNSymbology_getLevelId(hsaVNSymbologyList_getSymbology(layer, 0), active, 1))
        for (vnbrep* brep = hsaVNBrepList_getNext(breps, nullptr); brep; brep = hsaVNBrepList_getNext(breps, brep)) {
          int colour = 0, style = 0, weight = 0;
          uint32_t former = 0;
          hsaVNBrep_getSymbology(brep, &colour, &style, &weight, &former);
          hsaVNBrep_setSymbology(brep, colour, style, weight, level);
        }
    vnhelper_BrepList_join(out, breps.Address());
  }
  Transform placement;
  if (GetPlacementTransform(&placement, lengthScale) == VNTarquen_SUCCESS) {
    if (*out) hsaVNBrepList_transform(*out, &placement);
    if (mapping) *mapping = placement * *mapping;
  }
  if (!*out || hsaVNBrepList_getCount(*out) == 0 || !applyOpenings) return VNTarquen_SUCCESS;
  return CutOpeningsIntoBreps(this, out, lengthScale, angleScale);
}

}  // namespace ifc2x3

VNTarquenResult SolidRecipes_make(vnbreplist* profile, double depth, const DVec3d& direction,
                                  const Transform& transform, vnplanelist* planes, vnfeaturelist* cuts,
                                  vnformrecipelist** out) {
  *out = nullptr;
  RecipeList recipes;
  if (const StatusInt status =
          hsaVNFormRecipeSmoothList_constructFromBrep(recipes.Out(), profile, depth, &direction, 1, 1);
      status != 0 || !recipes)
    return status != 0 ? status : VNTarquen_FAILURE;
  // Every recipe of the profile (one per face) stands where the solid does.
  for (vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, 0); recipe;
       recipe = hsaVNFormRecipeList_getNext(recipes, recipe)) {
    hsaVNFormRecipe_initLocalCoords(recipe);
    if (const StatusInt status = hsaVNFormRecipe_transform(recipe, &transform); status != 0) return status;
    if (const VNTarquenResult result = FormRecipe_addClipPlanes(recipe, planes); result != VNTarquen_SUCCESS)
      return result;
    if (cuts)
      if (const StatusInt status = ifc2x3::AppendFeatureCopies(recipe, cuts); status != 0) return status;
  }
  *out = recipes.Release();
  return VNTarquen_SUCCESS;
}

vnfeaturelist* OpeningFeatures_of(ifc2x3::IfcProduct* product, double lengthScale, double angleScale) {
  FeatureList all;
  for (ifc2x3::IfcOpeningElement* opening : ifc2x3::OpeningsOf(product)) {
    FeatureList features;
    if (opening->GetHostFeatures(features.Out(), lengthScale, angleScale) == VNTarquen_SUCCESS)
      FeatureList_appendTo(all.Address(), features.Address());
  }
  // The kinds of opening the wall reader makes are openings of walls alone: another product's
  // (a slab's skylight) keeps its opening, and so its filling, as an opening of any product.
  if (!rose_cast<ifc2x3::IfcWall>(product))
    for (int i = 0; vnfeature* feature = hsaVNFeatureList_getFeature(all, i); ++i)
      hsaVNFeature_setTypeId(feature, ifc2x3::kOpeningFeatureType);
  return all.Release();
}

namespace {

// An opening's cut: its outline swept.
struct OpeningCut {
  std::vector<DPoint3d> outline;
  DVec3d sweep{0, 0, 0};
  bool bothWays = false;
};

std::vector<OpeningCut> CutsOf(vnfeaturelist* features) {
  std::vector<OpeningCut> cuts;
  for (int i = 0; vnfeature* feature = hsaVNFeatureList_getFeature(features, i); ++i) {
    OpeningCut cut;
    BrepList tool;
    PolyList polygons;
    vnpoly* outline = nullptr;
    if (hsaVNFeature_getDirection(feature, &cut.sweep) != 0 || hsaVNFeature_getToolGeom(feature, tool.Out()) != 0 ||
        hsaVNBrepList_getPolyList(tool, polygons.Out(), 0) != 0 || !(outline = hsaVNPolyList_getPoly(polygons, 0)))
      continue;
    cut.outline.resize(static_cast<size_t>(std::max(hsaVNPoly_getPoints(outline, nullptr, 0), 0)));
    hsaVNPoly_getPoints(outline, cut.outline.data(), static_cast<int>(cut.outline.size()));
    cut.bothWays = hsaVNFeature_getSweep(feature) == 3;
    cuts.push_back(std::move(cut));
  }
  return cuts;
}

// Drops the recipe's holes (solids its boolean result takes away) that lie within a cut.
StatusInt DropHolesWithinCuts(vnformrecipe* recipe, const std::vector<OpeningCut>& cuts) {
  FeatureList features;
  if (cuts.empty() || hsaVNFormRecipe_getFeatureList(recipe, features.Out()) != 0 || !features) return 0;
  std::vector<DPoint3d> body;
  bool dropped = false;
  for (int i = 0; vnfeature* feature = hsaVNFeatureList_getFeature(features, i);) {
    BrepList tool;
    if (hsaVNFeature_getTypeId(feature) != kSolidOperandType || hsaVNFeature_getMode(feature) != ifc2x3::kCutMode ||
        hsaVNFeature_getToolGeom(feature, tool.Out()) != 0) {
      ++i;
      continue;
    }
    if (body.empty()) {
      // A recipe that makes no body keeps its holes: its forms are named where they are built.
      BrepList gross;
      if (hsaVNFormRecipe_getBrepList(recipe, gross.Out(), 0) != 0) return 0;
      body = hostdata::VerticesOf(gross);
    }
    const std::vector<DPoint3d> hole = hostdata::VerticesOf(tool);
    const double tolerance = ifc2x3::kHoleMetres * ifc2x3::HostUnitsPerMetre();
    if (std::none_of(cuts.begin(), cuts.end(), [&](const OpeningCut& cut) {
          return hostdata::IsHoleWithinCut(hole, cut.outline, cut.sweep, cut.bothWays, body, tolerance);
        })) {
      ++i;
      continue;
    }
    vnfeature* unlinked = hsaVNFeatureList_unlink(features, feature);
    hsaVNFeature_free(&unlinked);
    dropped = true;
  }
  return dropped ? hsaVNFormRecipe_setFeatureList(recipe, features) : 0;
}

}  // namespace

StatusInt FormRecipeList_cutByOpenings(vnformrecipelist* recipes, vnfeaturelist* features) {
  if (!features || !hsaVNFeatureList_getFeature(features, 0)) return 0;
  const std::vector<OpeningCut> cuts = CutsOf(features);
  for (vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, 0); recipe;
       recipe = hsaVNFormRecipeList_getNext(recipes, recipe)) {
    if (const StatusInt status = DropHolesWithinCuts(recipe, cuts); status != 0) return status;
    if (const StatusInt status = ifc2x3::AppendFeatureCopies(recipe, features); status != 0) return status;
  }
  // An opening reaching through the body stands clear of its faces; one that stops inside it (a
  // recess, a slice across a wall cut along its length) takes what the file's takes. Recipes that
  // make no body keep the file's sweeps: their forms are named where they are built.
  hsaVNFormRecipeList_adjustCutSweeps(recipes, true);
  return 0;
}

VNTarquenResult FormRecipe_addClipPlanes(vnformrecipe* recipe, vnplanelist* planes) {
  if (!recipe || !planes || hsaVNPlaneList_getCount(planes) == 0) return VNTarquen_SUCCESS;
  FeatureList joined;
  if (const StatusInt status = hsaVNFormRecipe_getFeatureList(recipe, joined.Out()); status != 0) return status;
  if (!joined) *joined.Address() = hsaVNFeatureList_construct();
  // Prepended one by one from the last plane, so that the clips keep the planes' order.
  for (int i = hsaVNPlaneList_getCount(planes) - 1; i >= 0; --i) {
    vnfeature* clip = hsaVNFeature_construct(ifc2x3::kClipElementType);
    if (!clip) return VNTarquen_FAILURE;
    hsaVNFeature_setName(clip, L"IfcClipElement");
    hsaVNFeature_setTypeId(clip, ifc2x3::kClipElementType);
    hsaVNFeature_setMode(clip, ifc2x3::kCutMode);
    hsaVNFeature_setSweep(clip, 1);
    hsaVNFeature_setInfinite(clip, true);
    hsaVNFeature_setClipPlane(clip, hsaVNPlaneList_getPlane(planes, i));
    if (const StatusInt status = hsaVNFeatureList_prepend(joined, clip); status != 0) {
      hsaVNFeature_free(&clip);
      return status;
    }
  }
  return hsaVNFormRecipe_setFeatureList(recipe, joined);
}
