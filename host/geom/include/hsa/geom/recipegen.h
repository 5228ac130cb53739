#pragma once
// Form recipes regenerated and made by the geometry: regenerated bodies, axes, paths, slab and
// roof polygons, and recipes built from import geometry (axis wires, profile sheets). Every list
// answered here is new and belongs to the caller.
#include <hsa/framework/types.h>
#include <hsa/geom/brep.h>

// The body rebuilt from the parameters (the recipe is synchronised first), with or without its
// features and the holes of its outline; clip planes always apply.
HSA_HOST_API StatusInt hsaVNFormRecipe_generateBrepList(vnformrecipe* r, int features, int holes, vnbreplist** out);
HSA_HOST_API StatusInt hsaVNFormRecipe_generateBreps(vnformrecipe* r, vnbreplist** out);
// Synchronises every recipe; HSA_ERROR when any of them has no body (the others are still done).
HSA_HOST_API StatusInt hsaVNFormRecipeList_synchronize(vnformrecipelist* list);
// A recipe made by the caller takes a new session identity (unique id from 2^30 up) once its
// body can be made; HSA_ERROR (recipe unchanged) when it cannot.
HSA_HOST_API StatusInt hsaVNFormRecipe_create(vnformrecipe* r, int = 7);

// Axis wire with the recipe's symbology: the base line (linear), the exact arc (arc), the points
// (line string), the path (path); HSA_ERROR for slab, extrusion and free recipes.
HSA_HOST_API StatusInt hsaVNFormRecipe_getAxis(const vnformrecipe* r, vnbreplist** out);
// Centre of the body's range, in the coordinates of the body.
HSA_HOST_API StatusInt hsaVNFormRecipe_getRangeCenter(const vnformrecipe* r, DPoint3d* centre);
// Path of a path recipe: one wire through its points.
HSA_HOST_API StatusInt hsaVNFormRecipePath_getPath(const vnformrecipe* r, vnbreplist** out);
// Faces of a slab's plain prism (no features or clips), outward: the top 49 (the cap facing up;
// upright slabs: the cap swept away from the outline) and the bottom 50, both with the outline's
// holes, then the sides 56.
HSA_HOST_API StatusInt hsaVNFormRecipeSlab_getPolyList(const vnformrecipe* r, vnpolylist** out);
// The record's roof polygons; success with a null list when it has none.
HSA_HOST_API StatusInt hsaVNFormRecipe_getRoofPolies(const vnformrecipe* r, int, vnpolylist** out);

// Import. A linear recipe on an axis wire (base = its end points, offset type 3), swept by
// `depth` along `direction` with the given thickness; on an exact circular arc lying across z, an
// arc recipe of its centre, radius, start and sweep as the wire runs (a full turn a ring), whose
// direction must rise out of the arc's plane. Any other bent wire is refused.
HSA_HOST_API StatusInt hsaVNFormRecipeList_constructFromAxis(vnformrecipelist** out, const vnbrep* axis,
                                                             const DVec3d* direction, double thickness, double depth);
// One extrusion recipe per planar profile face (holes kept) of the sheets, extruded by
// `thickness` along `direction`; closed wires of the list together make one profile (the
// outermost bounds, the others are holes).
HSA_HOST_API StatusInt hsaVNFormRecipeSmoothList_constructFromBrep(vnformrecipelist** out, const vnbreplist* profiles,
                                                                   double thickness, const DVec3d* direction, int = 1,
                                                                   int = 1);
