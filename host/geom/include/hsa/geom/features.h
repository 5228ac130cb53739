#pragma once
// Features of form recipes as geometry: their tools, the tools swept as they act on a body, and
// bodies with features applied. Mode 1 adds, -100016 intersects, every other feature cuts.
#include <hsa/framework/types.h>
#include <hsa/geom/brep.h>

// The tool as B-reps, unswept: a profile -> one planar sheet (holes kept) placed in the profile's
// plane frame (hsaVNBrep_getTransform); a box -> a solid; an element -> the element's bodies.
// HSA_ERROR when the feature has no tool.
HSA_HOST_API StatusInt hsaVNFeature_getToolGeom(const vnfeature* f, vnbreplist** out);
// The same tool into *list: a new list when null, else the caller's list, whose one B-rep serves
// again for a profile's sheet. On an error the list is unchanged.
HSA_HOST_API StatusInt hsaVNFeature_fillToolGeom(const vnfeature* f, vnbreplist** list);
// The tool the feature gives once moved by `t` (hsaVNFeature_transform), the same bits, while the
// feature stays as it is: only the tool's record is copied and moved.
HSA_HOST_API StatusInt hsaVNFeature_getToolGeomMoved(const vnfeature* f, const Transform* t, vnbreplist** out);
// The same in place: `tool`, as hsaVNFeature_getToolGeom gave it for `f` and unchanged since, made
// what hsaVNFeature_getToolGeomMoved gives (a profile's points moved, any other tool read again).
// On an error `tool` is left unusable: a profile's points may have moved already.
HSA_HOST_API StatusInt hsaVNFeature_moveToolGeom(const vnfeature* f, const Transform* t, vnbreplist* tool);
// Stores the tool: one planar single-face sheet -> a profile, an axis-aligned box solid -> a box,
// other polygonal sheets or solids -> a mesh element. HSA_ERROR for wires, mixed or empty lists.
HSA_HOST_API StatusInt hsaVNFeature_setToolGeom(vnfeature* f, const vnbreplist* tool);
// The swept tool as it is applied; with a body, only its part inside the body's range.
HSA_HOST_API StatusInt hsaVNFeature_getToolGeometry(const vnfeature* f, const vnbreplist* body, vnbreplist** out);
// The body (null: the feature's recipe without features) with only this feature applied.
HSA_HOST_API StatusInt hsaVNFeature_getClosestResult(const vnfeature* f, const vnbreplist* body, vnbreplist** out);
// Range of the swept tool.
HSA_HOST_API StatusInt hsaVNFeature_getRange(const vnfeature* f, DRange3d* range);
// Both features sweep the same tool: their tool, direction, sweep, infinite and clip-plane members
// hold the same bits. In one mode, on one body, they then give the same B-reps. False for a null.
HSA_HOST_API bool hsaVNFeature_isSameSweptTool(const vnfeature* a, const vnfeature* b);

// The bodies with every feature not suppressed applied in list order (a new list).
HSA_HOST_API StatusInt hsaVNFeatureList_apply(const vnfeaturelist* features, const vnbreplist* bodies,
                                              vnbreplist** out);
// In place: profile features of that type swept both ways far enough to pass through the range.
HSA_HOST_API StatusInt hsaVNFeatureList_adjustSweepToRange(vnfeaturelist* features, int typeId, const DRange3d* range);
// The recipe's cutting profile features swept both ways through the recipe's body, clear of its
// faces; with `reachingOnly`, only those whose own sweep reaches through it: a cut that stops inside
// the body (a recess, a slice across a wall cut along its length) keeps its sweep.
HSA_HOST_API StatusInt hsaVNFormRecipe_adjustCutSweeps(vnformrecipe* r, bool reachingOnly = false);
// The recipe's cutting profile features whose own sweep reached through the body of `before` (the
// recipe before its base was moved) swept both ways through the recipe's body where it now lies.
HSA_HOST_API StatusInt hsaVNFormRecipe_adjustCutSweepsReaching(vnformrecipe* r, const vnformrecipe* before);
// The cutting profile features of every recipe of the list swept both ways through the body the
// recipes make together (the pieces of one element), clear of its faces; with `reachingOnly`, only
// those whose own sweep reaches through that body.
HSA_HOST_API StatusInt hsaVNFormRecipeList_adjustCutSweeps(vnformrecipelist* list, bool reachingOnly = false);
// In place: slab and extrusion outlines, and linear base lines, trimmed to the tools of the
// features of that type (-100016).
HSA_HOST_API StatusInt hsaVNFormRecipeList_trimBaseToFeatures(vnformrecipelist* list, int typeId);
// The base sheet clipped by the tools of the recipe's -100016 features, in the base plane.
HSA_HOST_API StatusInt hsaVNFormRecipe_generateBaseBrepClipped(const vnformrecipe* r, int, vnbreplist** out);
