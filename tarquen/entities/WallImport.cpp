// Walls read back as editable host walls: a standard wall of layers is one
// linear recipe from its axis and body, cut at its ends by the planes of its
// path connections and bounded by its body as a shrink wrapper (where none
// gives a plane, or a plane ends it, or its body draws other ends), with its
// clips, cuts and openings, and split per layer; a wall without layers, or off
// them, is its body's outline; a wall of parts gives its parts' recipes.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <hostdata/Identity.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <hsa/geom/recipegen.h>
#include <stepkit/rose.h>
#include <velmora/step/StepCodec.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

#include "engine/ConfigSwitch.h"
#include "entities/ChordTolerance.h"
#include "entities/FreeFunctions.h"
#include "entities/HostHandle.h"
#include "entities/MaterialSelects.h"
#include "entities/WallFootprints.h"
#include "entities/WallReading.h"
#include "ifc2x3/IfcBuildingElementPart.h"
#include "ifc2x3/IfcMaterialLayerSetUsage.h"
#include "ifc2x3/IfcMaterialSelect.h"
#include "ifc2x3/IfcOpeningElement.h"
#include "ifc2x3/IfcProductRepresentation.h"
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

// Whether the recipe is bounded by a body of the file (a shrink wrapper).
bool IsWrapped(vnformrecipe* recipe) {
  FeatureList features;
  hsaVNFormRecipe_getFeatureList(recipe, features.Out());
  for (int i = 0; vnfeature* feature = hsaVNFeatureList_getFeature(features, i); ++i)
    if (hsaVNFeature_getTypeId(feature) == kShrinkWrapperType) return true;
  return false;
}

// A wall's footprints and its decided road are compared to within half a millimetre.
constexpr double kFootprintMetres = 0.0005;

// Half a millimetre in host units of the design read into, whatever the file's length unit (the
// lengths compared are host units); 0, points compared exactly, in a design without units.
double FootprintTolerance() { return kFootprintMetres * HostUnitsPerMetre(); }
// Directions this close to upright are upright: a sweep read as upright, an end plane whose normal is
// (lying flat, it leaves no trace in plan).
constexpr double kUpright = 1e-9;

// A body whose profile covers a square millimetre or less bounds nothing. Measured in host units of
// the design read into, so that a wall of a design of coarse units (a metre a unit, where a wall's
// profile covers less than one) is still bounded by its body.
constexpr double kSmallestBoundSquareMetres = 1e-6;
double SmallestBoundArea() { return kSmallestBoundSquareMetres * HostUnitsPerMetre() * HostUnitsPerMetre(); }

// The footprints of the wall's body and of the standard wall its recipe draws (its band and end
// planes, before its layers place it: the band is where they will), both in the wall's frame.
// False where there is nothing to compare: a body that is no upright sweep of one polygon without
// holes, an axis that is no line, layers that do not run across the axis.
bool FootprintsOf(IfcWallStandardCase* wall, vnformrecipe* recipe, double thickness, double lengthScale,
                  double angleScale, wallimport::WallFootprints* out) {
  std::vector<DPoint2d> hole;
  if (!hsaVNFormRecipe_isLinearRecipe(recipe) ||
      !wallimport::BodyPlanOf(wall, lengthScale, angleScale, FootprintTolerance(), &out->outline, &hole) ||
      !hole.empty())
    return false;

  DPoint3d start, end;
  if (hsaVNFormRecipeLinear_getEndPoints(recipe, &start, &end) != 0) return false;
  double low = 0.0, high = thickness;
  const wallimport::LayerUsage usage = wallimport::LayerFacesOf(wall, thickness, lengthScale, &low, &high);
  if (usage == wallimport::LayerUsage::kOther) return false;
  const bool layered = usage == wallimport::LayerUsage::kAcrossAxis;
  std::vector<wallimport::PlanTrace> ends;
  for (const vnplane* plane : {hsaVNFormRecipe_getPPlane(recipe), hsaVNFormRecipe_getQPlane(recipe)}) {
    if (!plane) continue;
    const double across = std::hypot(plane->normal.x, plane->normal.y);
    if (across > kUpright)
      ends.push_back({{plane->origin.x, plane->origin.y}, {plane->normal.x / across, plane->normal.y / across}});
  }
  out->wrapped = IsWrapped(recipe);
  // The layers of a wall bounded by its body lengthen its axis beyond the body (the body bounds
  // them): its band runs on along the axis as far as the body does.
  const DPoint2d from{start.x, start.y}, to{end.x, end.y};
  DPoint2d& reachFrom = out->reachFrom;
  DPoint2d& reachTo = out->reachTo;
  reachFrom = from;
  reachTo = to;
  if (const double length = std::hypot(to.x - from.x, to.y - from.y); length > 0.0) {
    const DPoint2d u{(to.x - from.x) / length, (to.y - from.y) / length};
    double first = 0.0, last = length;
    for (const DPoint2d& p : out->outline) {
      const double along = (p.x - start.x) * u.x + (p.y - start.y) * u.y;
      first = std::min(first, along);
      last = std::max(last, along);
    }
    reachTo = DPoint2d{start.x + last * u.x, start.y + last * u.y};
    reachFrom = DPoint2d{start.x + first * u.x, start.y + first * u.y};
  }
  const bool reaching = out->wrapped && layered;
  out->standard = wallimport::StandardFootprint(reaching ? reachFrom : from, reaching ? reachTo : to, low, high, ends);
  if (layered) out->band = wallimport::StandardFootprint(reachFrom, reachTo, low, high, {});
  return true;
}

}  // namespace

namespace wallimport {

LayerUsage LayerFacesOf(ifc2x3::IfcWallStandardCase* wall, double thickness, double lengthScale, double* low,
                        double* high) {
  const ifc2x3::IfcMaterialSelect select = wall->GetMaterial();
  auto* usage = select ? select._IfcMaterialLayerSetUsage() : nullptr;
  if (!usage) return LayerUsage::kNone;
  if (usage->LayerSetDirection() != ifc2x3::IfcLayerSetDirectionEnum_AXIS2) return LayerUsage::kOther;
  const double offset = (usage->isset_OffsetFromReferenceLine() ? usage->OffsetFromReferenceLine() : 0.0) * lengthScale;
  const bool negative = usage->DirectionSense() == ifc2x3::IfcDirectionSenseEnum_NEGATIVE;
  *low = negative ? offset - thickness : offset;
  *high = negative ? offset : offset + thickness;
  return LayerUsage::kAcrossAxis;
}

bool BodyPlanOf(ifc2x3::IfcWallStandardCase* wall, double lengthScale, double angleScale, double tolerance,
                std::vector<DPoint2d>* outline, std::vector<DPoint2d>* hole) {
  ifc2x3::IfcProductRepresentation* shape = wall->GetShape();
  double depth = 0.0;
  DVec3d direction;
  BrepList profile;
  if (!shape ||
      shape->GetBodySolid(&depth, nullptr, profile.Out(), &direction, lengthScale, angleScale, nullptr, nullptr,
                          nullptr, 0) != VNTarquen_SUCCESS ||
      !profile || std::fabs(std::fabs(direction.z) - 1.0) > kUpright)
    return false;
  PolyList polygons;
  if (hsaVNBrepList_getPolyList(profile, polygons.Out(), 0) != 0 || hsaVNPolyList_getCount(polygons) != 1) return false;
  const vnpoly* polygon = hsaVNPolyList_getPoly(polygons, 0);
  const int holes = hsaVNPoly_getHoleCount(polygon);
  if (holes > 1) return false;
  std::vector<DPoint3d> points(static_cast<size_t>(std::max(hsaVNPoly_getPoints(polygon, nullptr, 0), 0)));
  hsaVNPoly_getPoints(polygon, points.data(), static_cast<int>(points.size()));
  std::vector<DPoint3d> inner;
  if (holes == 1) {
    inner.resize(static_cast<size_t>(std::max(hsaVNPoly_getHolePoints(polygon, 0, nullptr, 0), 0)));
    hsaVNPoly_getHolePoints(polygon, 0, inner.data(), static_cast<int>(inner.size()));
  }
  for (auto [loop, plan] : {std::pair{&points, outline}, std::pair{&inner, hole}})
    for (const DPoint3d& p : *loop) {
      if (std::fabs(p.z - points.front().z) > tolerance) return false;
      plan->push_back(DPoint2d{p.x, p.y});
    }
  return true;
}

double PlanDistance(const DPoint2d& a, const DPoint2d& b) { return std::hypot(b.x - a.x, b.y - a.y); }

std::vector<DPoint2d> DistinctPoints(const std::vector<DPoint2d>& loop, double tolerance) {
  std::vector<DPoint2d> kept;
  for (const DPoint2d& p : loop)
    if (kept.empty() || PlanDistance(kept.back(), p) > tolerance) kept.push_back(p);
  while (kept.size() > 1 && PlanDistance(kept.front(), kept.back()) <= tolerance) kept.pop_back();
  return kept;
}

namespace {

double Cross(const DPoint2d& a, const DPoint2d& b, const DPoint2d& p) {
  return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// The corners of a closed outline: its closing point, repeated points and points on the line of
// their neighbours left out.
std::vector<DPoint2d> Corners(const std::vector<DPoint2d>& points, double tolerance) {
  std::vector<DPoint2d> kept = DistinctPoints(points, tolerance);
  for (bool dropped = true; dropped && kept.size() > 3;) {
    dropped = false;
    for (size_t i = 0; i < kept.size() && kept.size() > 3; ++i) {
      const DPoint2d& before = kept[(i + kept.size() - 1) % kept.size()];
      const DPoint2d& after = kept[(i + 1) % kept.size()];
      const double span = PlanDistance(before, after);
      if (span > tolerance && std::fabs(Cross(before, after, kept[i])) / span <= tolerance) {
        kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
        dropped = true;
      }
    }
  }
  return kept;
}

// Every corner of `a` is one of `b`.
bool CornersAmong(const std::vector<DPoint2d>& a, const std::vector<DPoint2d>& b, double tolerance) {
  return std::all_of(a.begin(), a.end(), [&](const DPoint2d& p) {
    return std::any_of(b.begin(), b.end(), [&](const DPoint2d& q) { return PlanDistance(p, q) <= tolerance; });
  });
}

// Every point lies in the convex counter-clockwise polygon, or within the tolerance of it.
bool Inside(const std::vector<DPoint2d>& points, const std::vector<DPoint2d>& convex, double tolerance) {
  for (size_t i = 0; i < convex.size(); ++i) {
    const DPoint2d& a = convex[i];
    const DPoint2d& b = convex[(i + 1) % convex.size()];
    const double side = PlanDistance(a, b);
    if (side <= tolerance) continue;
    for (const DPoint2d& p : points)
      if (Cross(a, b, p) / side < -tolerance) return false;
  }
  return true;
}

}  // namespace

WallBodyRoad RoadOfWallBody(const WallFootprints& footprints, double tolerance) {
  const std::vector<DPoint2d> outline = Corners(footprints.outline, tolerance);
  const std::vector<DPoint2d> standard = Corners(footprints.standard, tolerance);
  // Without two footprints to compare there is nothing to go by: the wall stays standard.
  if (outline.size() < 3 || standard.size() < 3) return WallBodyRoad::kStandard;
  const bool same = outline.size() == standard.size() && CornersAmong(outline, standard, tolerance) &&
                    CornersAmong(standard, outline, tolerance);
  if (same) return WallBodyRoad::kStandard;
  if (footprints.wrapped && Inside(outline, standard, tolerance)) return WallBodyRoad::kStandard;
  if (footprints.band.size() >= 3 && Inside(outline, footprints.band, tolerance)) return WallBodyRoad::kBounded;
  return WallBodyRoad::kOutline;
}

std::vector<DPoint2d> StandardFootprint(const DPoint2d& start, const DPoint2d& end, double low, double high,
                                        const std::vector<PlanTrace>& ends) {
  const double length = PlanDistance(start, end);
  if (!(length > 0.0)) return {};
  const DPoint2d u{(end.x - start.x) / length, (end.y - start.y) / length}, v{-u.y, u.x};
  std::vector<DPoint2d> polygon = {{start.x + low * v.x, start.y + low * v.y},
                                   {end.x + low * v.x, end.y + low * v.y},
                                   {end.x + high * v.x, end.y + high * v.y},
                                   {start.x + high * v.x, start.y + high * v.y}};
  for (const PlanTrace& trace : ends) {
    const auto side = [&](const DPoint2d& p) {
      return (p.x - trace.origin.x) * trace.normal.x + (p.y - trace.origin.y) * trace.normal.y;
    };
    std::vector<DPoint2d> kept;
    for (size_t i = 0; i < polygon.size(); ++i) {
      const DPoint2d& a = polygon[i];
      const DPoint2d& b = polygon[(i + 1) % polygon.size()];
      const double sa = side(a), sb = side(b);
      if (sa >= 0.0) kept.push_back(a);
      if ((sa >= 0.0) != (sb >= 0.0)) {
        const double t = sa / (sa - sb);
        kept.push_back(DPoint2d{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
      }
    }
    polygon = std::move(kept);
  }
  return polygon;
}

}  // namespace wallimport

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
  // A body kept by its outline came with its layers already.
  const vnformrecipe* made = hsaVNFormRecipeList_getFormRecipe(*out, 0);
  if (!hsaVNFormRecipe_isLinearRecipe(made) && !hsaVNFormRecipe_isArcRecipe(made)) return VNTarquen_SUCCESS;
  const IfcMaterialSelect select = GetMaterial();
  if (!select) return VNTarquen_SUCCESS;
  const std::wstring className = ClassName(this);
  return IfcMaterialSelect_applyToBodyRecipe(select, out, className.c_str(), lengthScale, this);
}

VNTarquenResult IfcWallStandardCase::GetBodyFormRecipe(vnformrecipelist** out, double lengthScale, double angleScale) {
  if (!out) return VNTarquen_FAILURE;
  hsaVNFormRecipeList_free(out);  // a list held before is freed, as every product does
  IfcProductRepresentation* shape = GetShape();
  if (!shape) return VNTarquen_FAILURE;
  // A wall without the usage of layers of some thickness (a single material, none) has no layers
  // to make a standard wall of: its body is read as any product's, its outline swept.
  double thickness = 0.0;
  if (!GetMaterial() || GetLayerThickness(&thickness) != VNTarquen_SUCCESS || !(thickness > 0.0))
    return IfcProduct::GetFormRecipes(out, lengthScale, angleScale);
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
  const auto fromAxis = [&]() -> VNTarquenResult {
    if (const StatusInt status = hsaVNFormRecipeList_constructFromAxis(
            recipes.Out(), axis ? hsaVNBrepList_getBrep(axis, 0) : nullptr, &direction, thickness, depth);
        status != 0 || !recipes)
      return status != 0 ? status : VNTarquen_FAILURE;
    return VNTarquen_SUCCESS;
  };
  if (const VNTarquenResult result = fromAxis(); result != VNTarquen_SUCCESS) return result;
  vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, 0);
  if (hsaVNFormRecipe_isArcRecipe(recipe)) {
    // A curved wall's ends are its body's, which the lines of its connections (read for straight
    // walls) do not give: it runs along its arc as far as its body does, or keeps its outline.
    bool outline = false;
    if (const VNTarquenResult result =
            FitArcToBody(recipe, thickness, FootprintTolerance(), lengthScale, angleScale, &outline);
        result != VNTarquen_SUCCESS)
      return result;
    if (outline) return IfcProduct::GetFormRecipes(out, lengthScale, angleScale);
  } else if (const VNTarquenResult result = ApplyConnectionPlanes(recipes, lengthScale, angleScale);
             result != VNTarquen_SUCCESS) {
    return result;
  }
  wallimport::WallFootprints footprints;
  const wallimport::WallBodyRoad road = FootprintsOf(this, recipe, thickness, lengthScale, angleScale, &footprints)
                                            ? wallimport::RoadOfWallBody(footprints, FootprintTolerance())
                                            : wallimport::WallBodyRoad::kStandard;
  // A body off its layers keeps its own outline: it is read as any product's body.
  if (road == wallimport::WallBodyRoad::kOutline) return IfcProduct::GetFormRecipes(out, lengthScale, angleScale);
  if (road == wallimport::WallBodyRoad::kBounded) {
    // The body draws the wall's ends, not the connections: the layers run along the axis as far as
    // the body reaches, bounded by the body.
    if (const VNTarquenResult result = fromAxis(); result != VNTarquen_SUCCESS) return result;
    recipe = hsaVNFormRecipeList_getFormRecipe(recipes, 0);
    DPoint3d start, end;
    if (const StatusInt status = hsaVNFormRecipeLinear_getBaseLine(recipe, &start, &end); status != 0) return status;
    start = DPoint3d{footprints.reachFrom.x, footprints.reachFrom.y, start.z};
    end = DPoint3d{footprints.reachTo.x, footprints.reachTo.y, end.z};
    if (const StatusInt status = hsaVNFormRecipeLinear_setBaseLine(recipe, &start, &end); status != 0) return status;
    if (const VNTarquenResult result = AddShrinkWrapper(recipe, lengthScale, angleScale); result != VNTarquen_SUCCESS)
      return result;
    // A body too small to bound the layers keeps its own outline.
    if (!IsWrapped(recipe)) return IfcProduct::GetFormRecipes(out, lengthScale, angleScale);
  } else if ((hsaVNFormRecipe_getPPlane(recipe) || hsaVNFormRecipe_getQPlane(recipe)) && !IsWrapped(recipe)) {
    // Both exports sweep a wall's base along its axis, which its end planes do not cut: a wall whose
    // connections end it is bounded by its body too, to which both trim the base.
    if (const VNTarquenResult result = AddShrinkWrapper(recipe, lengthScale, angleScale); result != VNTarquen_SUCCESS)
      return result;
  }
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
  // Openings that stop inside the wall (recesses, a slice cut along it) keep their depth.
  hsaVNFormRecipe_adjustCutSweeps(recipe, true);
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
  // A wall whose body cannot bound it would come in as its axis and layers alone: no wall of the file.
  if (wrap && result == VNTarquen_SUCCESS) result = AddShrinkWrapper(recipe, lengthScale, angleScale);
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
  // Asked only of a wall whose shape gave its recipe: without one nothing bounds it.
  IfcProductRepresentation* shape = GetShape();
  if (!shape) return VNTarquen_FAILURE;
  double depth = 1.0;
  DVec3d direction;
  BrepList body;
  if (const VNTarquenResult result = shape->GetBodySolid(&depth, nullptr, body.Out(), &direction, lengthScale,
                                                         angleScale, nullptr, nullptr, nullptr, 0);
      result != VNTarquen_SUCCESS)
    return result;
  // The body's measure is its profile's area: a sheet's first mass property.
  double volume = 0.0, area = 0.0;
  DPoint3d centroid;
  if (!body || hsaVNBrepList_getMassProperties(body, &volume, &area, &centroid) != 0 || !(volume > SmallestBoundArea()))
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
  IfcProductRepresentation* shape = GetShape();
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

std::vector<IfcBuildingElementPart*> IfcWall::GetBodyParts() {
  std::vector<IfcBuildingElementPart*> out;
  RoseAggregate* parts = GetAggregatedParts();
  for (size_t i = 0; parts && i < parts->Size(); ++i)
    if (auto* part = rose_cast<IfcBuildingElementPart>(rose_resolve(parts->GetObject(i)))) out.push_back(part);
  return out;
}

VNTarquenResult IfcWall::GetFormRecipes(vnformrecipelist** out, double lengthScale, double angleScale) {
  hsaVNFormRecipeList_free(out);  // a list held before is freed, as every product does
  if (!GetAggregatedParts()) return IfcProduct::GetFormRecipes(out, lengthScale, angleScale);
  if (!out) return VNTarquen_FAILURE;
  // The parts make one host wall: it is this wall, and keeps this wall's identity, not a part's; each
  // part's form keeps the part's GUID, which the part written for it takes again.
  vnidlist* ids = GetHostIdList();
  RecipeList all;
  for (IfcBuildingElementPart* part : GetBodyParts()) {
    RecipeList recipes;
    if (part->GetFormRecipes(recipes.Out(), lengthScale, angleScale) != VNTarquen_SUCCESS || !recipes ||
        hsaVNFormRecipeList_getCount(recipes) == 0)
      continue;
    const std::optional<GUID> guid = hostdata::OwnGuid(part->GetHostIdList());
    for (int k = 0; vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, k); ++k) {
      if (ids) hsaVNFormRecipe_setIdList(recipe, ids);
      if (guid) hostdata::SetPartGuid(recipe, *guid);
    }
    if (!all)
      *all.Out() = recipes.Release();
    else
      hsaVNFormRecipeList_insertList(all, recipes.Address());
  }
  if (!all) return VNTarquen_FAILURE;
  // The wall's openings cut its parts as they cut a wall of a body of its own, through the whole wall.
  FeatureList openings(OpeningFeatures_of(this, lengthScale, angleScale));
  if (const StatusInt status = FormRecipeList_cutByOpenings(all, openings); status != 0) return status;
  *out = all.Release();
  return VNTarquen_SUCCESS;
}

}  // namespace ifc2x3
