// Helpers of the entity behaviours that belong to no IFC class: builders of
// new items from host geometry and small lookups.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include <tarquen/EntityTypes.h>

namespace Corvane::Classification {
class AbstractOmniClassTreeNode;
class ClassificationCacheContext;
}  // namespace Corvane::Classification
namespace ifc2x3 {
class IfcCartesianTransformationOperator3D;
class IfcClassification;
class IfcCurve;
class IfcPolyline;
class IfcProduct;
class IfcProductRepresentation;
class IfcProfileDef;
class IfcRelAssociatesClassification;
class IfcRepresentation;
class IfcRepresentationItem;
}  // namespace ifc2x3

namespace hostdata {
struct BoundaryPiece;
}  // namespace hostdata

struct PredefinedTypeTable;
using ClassificationNode = Corvane::Classification::AbstractOmniClassTreeNode;

// Each group names the file of entities/ that defines it (tests/BodyFilesTest.cpp checks it).

// Type objects (TypeObjects.cpp).
int PredefinedTypeTable_lookup(const PredefinedTypeTable* table, ListModel* properties);

// Classification references (ClassificationReferences.cpp).
ifc2x3::IfcRelAssociatesClassification* ClassificationRelation_findOrCreate(const ClassificationNode* node);
bool ClassificationRelation_matches(ifc2x3::IfcRelAssociatesClassification* relation, const ClassificationNode* node);
ifc2x3::IfcClassification* IfcClassification_findOrCreate(const ClassificationNode* node);
VNTarquenResult ClassificationSystemContext_fromConfiguration(Corvane::Classification::ClassificationCacheContext* out);

// Spatial elements (SiteReference.cpp).
void CompoundPlaneAngle_parse(const wchar_t* text, std::vector<int64_t>* out);

// Product bodies (ProductBody.cpp).
// Whether the recipe is swept as its product writes a sweep, every feature of it left out of the
// sweep as `leftOut` says (IfcProduct::IsSweepRecipe with that product's IsExcludedFeature); the
// recipe's features as read (when asked) where it is.
bool FormRecipe_isSweptLeaving(vnformrecipe* recipe, const std::function<bool(vnfeature*)>& leftOut,
                               vnfeaturelist** features);
bool FormRecipe_isEndPlaneAcceptable(const vnplane* plane, const DVec3d* sweep, vnformrecipe* recipe);
// A slab's outline polygons can be swept: both caps (49, 50) there, the sides
// (51 to 54, 56) square to the sweep.
bool SlabPolygons_areSweepable(vnpolylist* polygons, const DVec3d* sweep);

// Body readers (BodyReaders.cpp).
// Mapped representations are followed at most this deep, by the readers of bodies and by whatever
// follows a chain of maps to place what they read: deeper, a body is refused, never placed short.
inline constexpr size_t kMaxMappingDepth = 32;
// What of a solid the import has no reading of: the solid itself (a revolution, a sweep along a
// curve on a surface, a swept disk), or an extrusion's profile that draws no area (open, centre-line,
// derived, trapezium and crane-rail profiles); null for any other item.
RoseObject* RepresentationItem_unreadPart(ifc2x3::IfcRepresentationItem* item);

// Representations (Representations.cpp).
vnbrep* PickStyleBrep(vnbreplist* breps);
// Whether a representation draws a body (solids or surfaces, or a map of them) by its identifier
// and type; a plan, footprint, axis or other drawing never does.
bool Representation_drawsBody(ifc2x3::IfcRepresentation* representation);

// Profiles of host bodies (ArbitraryProfiles.cpp).
ifc2x3::IfcProfileDef* IfcProfileDef_createFromBrep(vnbrep* brep, double scale);
ifc2x3::IfcProfileDef* IfcProfileDef_createFromBrepList(vnbreplist* breps, double scale, bool singleOnly);
// A rectangle profile: its sides and the frame at its first corner, as hsaVNPoly_isRectangle finds them.
struct ProfileRectangle {
  double x = 0.0, y = 0.0;
  Transform corner;
};
// Sides a rectangle profile takes (in host units; `scale` host units per metre).
bool ProfileRectangle_hasSides(double x, double y, double scale);
// The rectangle IfcProfileDef_createFromBrepList makes of `breps` moved by `toLocal`, found without
// a moved copy of the list: true when that list is one sheet it makes a rectangle of (no mirror).
bool ProfileRectangle_ofMovedBreps(vnbreplist* breps, const Transform* toLocal, double scale, ProfileRectangle* out);
ifc2x3::IfcProfileDef* IfcProfileDef_createRectangle(const ProfileRectangle& rectangle, double scale);

// Swept solids (SweptSolids.cpp).
// A solid's depth (host units) that sweeps a body: finite and above zero, however small.
bool ExtrusionDepth_isLength(double depth);

// Placements (Placements.cpp).
ifc2x3::IfcCartesianTransformationOperator3D* IfcCartesianTransformationOperator3D_createFromTransform(
    const Transform* transform);

// Curves read back (CurveReaders.cpp).
// The pieces of a curve as the import strokes it, in its direction, for a clip's boundary: a
// composite curve's one a segment (a segment that cannot be read left out with message 290, the
// gap it leaves marked), any other curve's one a wire. False where nothing of it can be read.
bool Curve_boundaryPieces(ifc2x3::IfcCurve* curve, double lengthScale, double angleScale,
                          std::vector<hostdata::BoundaryPiece>* out);

// Curves of wires (CurveSets.cpp).
ifc2x3::IfcPolyline* IfcPolyline_createFromWireBrep(const vnbrep* wire);

// Curves of bodies (CurveBuilders.cpp).
ifc2x3::IfcCurve* IfcCurve_createFromBrepList(vnbreplist* breps);
ifc2x3::IfcCurve* IfcCurve_createFromWireBrep(const vnbrep* wire, bool lineStringMode);
ifc2x3::IfcCurve* IfcCurve_createBiArcCurve(const vnbrep* wire);

// Body solids (BodySolidImport.cpp).
// The feature of a solid a boolean result acts on its extrusion with: a cut (or an addition) that is
// neither an opening nor a clip.
inline constexpr int kSolidOperandType = -100008;
// The recipes of a body solid: its profile swept by depth along direction, placed by transform,
// clipped by the planes and cut by copies of the features (either may be null).
VNTarquenResult SolidRecipes_make(vnbreplist* profile, double depth, const DVec3d& direction,
                                  const Transform& transform, vnplanelist* planes, vnfeaturelist* cuts,
                                  vnformrecipelist** out);
// The features of the openings voiding the product, in world coordinates (null for none): a wall's
// as the wall reader types them, any other product's as openings of any product.
vnfeaturelist* OpeningFeatures_of(ifc2x3::IfcProduct* product, double lengthScale, double angleScale);
// Cuts the placed recipes by copies of the features of openings (none: nothing to cut), their sweeps
// fitted to the body the recipes make together. A hole a recipe has already that lies within an
// opening's cut (a solid its boolean result takes away where the opening is) is the opening's: the
// opening cuts it, once.
StatusInt FormRecipeList_cutByOpenings(vnformrecipelist* recipes, vnfeaturelist* features);
// The planes clip the recipe: a clip feature of each, before its other features.
VNTarquenResult FormRecipe_addClipPlanes(vnformrecipe* recipe, vnplanelist* planes);

// Polygon extremes (BooleanResults.cpp).
VNTarquenResult PolyExtremesAlongDirection(vnpoly* polygon, const DVec3d* direction, DPoint3d* lowest,
                                           DPoint3d* highest);

// Wall export (WallExport.cpp).
int FormRecipeList_sortByLength(vnformrecipelist** recipes);
double FormRecipeList_getMaxHeight(vnformrecipelist* recipes);

// Wall import (WallImport.cpp).
int FeatureList_snapOpeningRectangles(vnfeaturelist* features, double tolerance);
