#pragma once
// Bodies of framework form recipes, computed from their parameters (kept in a per-recipe cache
// keyed by the parameters, so a changed recipe is recomputed and an unchanged one is not).
#include <hsa/framework/types.h>
#include <hsa/geom/brep.h>

// The body with (features, holes of the base outline, clip planes); (0, 0, 0) the base.
HSA_HOST_API StatusInt hsaVNFormRecipe_getBrepList(const vnformrecipe* r, vnbreplist** out, int features = 1,
                                                   int holes = 1, int clip = 1);
HSA_HOST_API StatusInt hsaVNFormRecipeList_getBrepList(const vnformrecipelist* list, vnbreplist** out, int features = 1,
                                                       int holes = 1, int clip = 1);
// Whether hsaVNFormRecipe_getBrepList(r, &out) (features, holes, clip planes) succeeds, without
// copying the body (and without making it where synchronizing answers without: see there).
HSA_HOST_API bool hsaVNFormRecipe_buildsBody(const vnformrecipe* r);
// Base sheet (the outline the body is swept from).
HSA_HOST_API StatusInt hsaVNFormRecipe_generateBaseBrep(const vnformrecipe* r, vnbreplist** out);
HSA_HOST_API StatusInt hsaVNFormRecipe_getRange(const vnformrecipe* r, DRange3d* range);
HSA_HOST_API StatusInt hsaVNFormRecipeList_getRange(const vnformrecipelist* list, DRange3d* range);
// Regenerates the body from the parameters; HSA_ERROR when none can be made (zero thickness or
// height, a degenerate outline, a feature removing everything). An extrusion or slab that is a
// plain prism, or a rectangle cut by boxes alone, is answered exactly and no body is made or kept:
// its body is made when asked.
HSA_HOST_API StatusInt hsaVNFormRecipe_synchronize(vnformrecipe* r);
HSA_HOST_API bool hsaVNFormRecipe_rayTestFaces(const vnformrecipe* r, const DPoint3d* origin, const DVec3d* direction,
                                               int* hits = nullptr);
// All leaves (layers) of a compound form.
HSA_HOST_API StatusInt hsaVNCompoundForm_getBrepList(const vncompoundform* cf, vnbreplist** out, int features = 1,
                                                     int holes = 1, int clip = 1);

namespace hsa::geom {
// Bodies in the cache, the bytes they hold as the cache counts them and its hit count (for
// benchmarks and tests).
HSA_HOST_API size_t BodyCacheSize();
HSA_HOST_API size_t BodyCacheBytes();
HSA_HOST_API size_t BodyCacheHits();
// Recipe bodies computed so far, kept or not (for benchmarks and tests).
HSA_HOST_API size_t BodiesComputed();
// Operations asked of the geometry kernel so far (booleans, exact shapes, their measures and
// facets; for benchmarks and tests).
HSA_HOST_API size_t KernelOperations();
// The bytes the cache keeps at most (the least recently used bodies go past them); answers the
// budget it had. For tests and benchmarks.
HSA_HOST_API size_t SetBodyCacheBudget(size_t bytes);
}  // namespace hsa::geom

// Frame bodies: the lining as two jambs and a head (liningThickness), a door's leaf
// (leafThickness, centred in the depth), a window's glazing sheet at mid-depth; in the frame's
// local coordinates. `leftover` (3D elements that gave no body) is always null here.
HSA_HOST_API StatusInt hsaVNFrame_getBrepList3(const vnframe* f, int, int, int, int, vnbreplist** out,
                                               KCElementDescr** leftover);

// Joint codes of two walls from their axes (the first layer's base line) and total thickness:
// an axis end meets the other wall within half its thickness plus the tolerance. 0/1 related
// start on the relating path (from its left / right), 2/3 related end on it, 4/5 relating start
// on the related path, 6/7 relating end on it, 8-11 start-start, start-end, end-start, end-end
// (13-16 when a record's corner is "butt"), 12 crossing, 17 none, -1 not qualifiable (layers
// that are not linear). `codes` gets up to `count` codes, 17 for the rest.
HSA_HOST_API StatusInt hsaVNCompoundForm_qualifyRelationship(const vncompoundform* related,
                                                             const vncompoundform* relating, int* code);
HSA_HOST_API StatusInt hsaVNCompoundForm_qualifyRelationships(const vncompoundform* related,
                                                              const vncompoundform* relating, int* codes, int count,
                                                              int = 0);
// All the qualification reads of a compound form, for a caller that keeps forms until later:
// the first layer's base line in XY, the layers' total thickness, a "butt" corner.
// `qualifiable` false (code -1) when a layer is not linear or the base line is missing or a point.
struct VNJointAxis {
  DPoint3d start{}, end{};
  double thickness = 0;
  bool butt = false;
  bool qualifiable = false;
};
HSA_HOST_API StatusInt hsaVNCompoundForm_getJointAxis(const vncompoundform* cf, VNJointAxis* out);
// The joint axis the form gives after hsaVNCompoundForm_transform by moves[0], then moves[1], ..., the
// same to the bit, without moving (or copying) the form.
HSA_HOST_API StatusInt hsaVNCompoundForm_getMovedJointAxis(const vncompoundform* cf, const Transform* moves, int count,
                                                           VNJointAxis* out);
// The moved joint axis of the recipe's compound form (hsaVNCompoundFormList_constructFromFormRecipe)
// without making it; HSA_ERROR when the compound form it belongs to cannot be read.
HSA_HOST_API StatusInt hsaVNFormRecipe_getMovedJointAxis(const vnformrecipe* r, const Transform* moves, int count,
                                                         VNJointAxis* out);
// hsaVNCompoundForm_qualifyRelationships of the forms these axes were taken from.
HSA_HOST_API StatusInt hsaVNJointAxis_qualifyRelationships(const VNJointAxis* related, const VNJointAxis* relating,
                                                           int* codes, int count);

// Stair bodies: one stepped solid per flight (risers and treads, the carriage's soffit parallel to
// the pitch line at the carriage depth, or down to the floor without one), the landings' slabs and
// the stringers' boards (`hsaVNStringer_createFormRecipeList`).
// HSA_ERROR for a flight without risers or treads.
HSA_HOST_API StatusInt hsaVNStairCase_getBrepList(vnstaircase* s, vnbreplist** out);
