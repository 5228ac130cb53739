#pragma once
// Space geometry: footprints, shells, boundaries with their mates, containment and members.
// Results: 0 success, HSA_ERROR (32768) failure. Spaces are footprints (with holes) and heights.
#include <hsa/framework/types.h>
#include <hsa/geom/brep.h>
#include <hsa/platform.h>

#include <cstdint>

struct vnspaceboundary;  // owned by its list
struct vnspaceboundarylist;

// The space of the model's element with that id read into the active model's coordinates (through
// the attachment transforms when the model is an attachment); HSA_ERROR without a space record.
HSA_HOST_API StatusInt hsaVNModelRef_readSpaceListToMaster(PlxModelRef* model, uint64_t elementId, int,
                                                           vnspacelist** out);
// The element is a framework space (its label kind is "space").
HSA_HOST_API bool hsaVNElemHandle_isSpace(const Corvane::PlxPlatform::ElementHandle& element);

// The footprint as one planar sheet (normal up, holes kept).
HSA_HOST_API StatusInt hsaVNSpace_getFootprintBrepList(const vnspace* s, vnbreplist** out);
// The shell: the footprint extruded up by the height; faces bottom, top, then the sides of the
// outer loop and of each hole in loop order (face numbers of the boundaries count from 0 here).
HSA_HOST_API StatusInt hsaVNSpace_getShellBrepList(const vnspace* s, vnbreplist** out);

// Boundaries of a space against the bodies of the other elements of its model: per shell face,
// the part of it covered by element faces turned towards it (antiparallel) within the sense
// distance, projected onto it; one boundary per (element, face), ordered by element id, then face.
// All are exterior until mates are found.
HSA_HOST_API StatusInt hsaVNSpace_computeBoundaries(const vnspace* s, double senseDistance, vnspaceboundarylist** out);
// Mates across the lists: a boundary's mate is the boundary of another space on the same element's
// opposite face (antiparallel, at most `reach` beyond it, overlapping it); the nearest wins.
HSA_HOST_API StatusInt hsaVNSpaceBoundaryList_findMates(vnspaceboundarylist* const* lists, int count, double reach);
HSA_HOST_API int hsaVNSpaceBoundaryList_getCount(const vnspaceboundarylist* list);
HSA_HOST_API vnspaceboundary* hsaVNSpaceBoundaryList_getBoundary(vnspaceboundarylist* list, int index);
HSA_HOST_API void hsaVNSpaceBoundaryList_free(vnspaceboundarylist** list);

// "<space element id>-<bounding element id>-<shell face>", then "-<piece>" for the second and later
// pieces of a fragmented boundary; spaces of attachments lead with the attachment ids ("7:").
HSA_HOST_API StatusInt hsaVNSpaceBoundary_getUniqueId(const vnspaceboundary* b, wchar_t* buffer, int size);
HSA_HOST_API StatusInt hsaVNSpaceBoundary_getIdPathBoundingCompound(const vnspaceboundary* b, vnidlist** out);
// The id path of the mate's space; HSA_ERROR when exterior.
HSA_HOST_API StatusInt hsaVNSpaceBoundary_getIdPathMate(const vnspaceboundary* b, vnidlist** out);
// Sheets on the shell face, outward normal of the space.
HSA_HOST_API StatusInt hsaVNSpaceBoundary_getGeometry(const vnspaceboundary* b, vnbreplist** out);
HSA_HOST_API int hsaVNSpaceBoundary_getShellFace(const vnspaceboundary* b);
HSA_HOST_API bool hsaVNSpaceBoundary_isExterior(const vnspaceboundary* b);

// 0 outside, 1 touching, 2 partly, 3 fully inside the space's shell (common volume; bodies
// without volume by their vertices); -1 when either has no body.
HSA_HOST_API int hsaVNElmdscr_isContained(const KCElementDescr* space, const KCElementDescr* element);
HSA_HOST_API int hsaVNElemHandle_isContained(const Corvane::PlxPlatform::ElementHandle& space,
                                             const Corvane::PlxPlatform::ElementHandle& element);
// Element ids of the model's elements with at least half their volume (bodies without volume:
// all vertices) inside the space's shell, in file order; *n in: capacity of ids (HSA_ERROR and
// *n = needed when too small).
HSA_HOST_API StatusInt hsaVNModelRef_findSpaceMembers(PlxModelRef* model, const KCElementDescr* space, int, int,
                                                      uint64_t* ids, int* n);
