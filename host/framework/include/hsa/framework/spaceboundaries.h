#pragma once
// The space-boundary pipeline: spaces read with their boundaries, then the adjacency steps that
// find mates (the boundary of the neighbouring space on the opposite face of the same element).
// Every call is journalled (kind "space": call, status); a step out of order answers HSA_ERROR.
// Order: readSpacesWithBoundaries (list S) -> setIsSealable (S) -> getAdjacenciesAsSpaces (S -> A)
// -> populateShellGeometryOnSpaces (A) -> findAdjacencies (A) -> seal (A) -> fragmentBoundaries (A)
// -> [transferBoundaries (A, S)] -> markBoundariesExterior (S, A) -> optimizeBoundaries (S).
#include <hsa/framework/types.h>
#include <hsa/platform.h>

#include <cstdint>

struct vnadjacencygraphlist;
struct vnspaceboundary;
struct vnspaceboundarylist;

HSA_HOST_API StatusInt hsaVNAdjacencyGraphList_construct(vnadjacencygraphlist** out);
HSA_HOST_API void hsaVNAdjacencyGraphList_free(vnadjacencygraphlist** list);
// Pairs of adjacent spaces (element ids, smaller first) found by findAdjacencies.
HSA_HOST_API int hsaVNAdjacencyGraphList_getCount(const vnadjacencygraphlist* list);
HSA_HOST_API StatusInt hsaVNAdjacencyGraphList_getPair(const vnadjacencygraphlist* list, int index, uint64_t* a,
                                                       uint64_t* b);

// Every space of the model with its boundaries (all exterior until the pipeline finds mates);
// HSA_ERROR when the model holds no space or a boundary computation fails.
HSA_HOST_API StatusInt hsaVNModelRef_readSpacesWithBoundaries(PlxModelRef* model, int, int, vnspacelist** out,
                                                              vnadjacencygraphlist* graph, double senseDistance, int,
                                                              int);
// The space of one element with its boundaries, mates found against the model's other spaces
// (reach: hsaVNCfg_getAsmMateReach). The list is complete: it takes no pipeline step.
HSA_HOST_API StatusInt hsaVNModelRef_readSpaceWithBoundaries2(PlxModelRef* model, const KCElementDescr* element,
                                                              vnspacelist** out, int, int, int, int,
                                                              double senseDistance, int, int);
HSA_HOST_API StatusInt hsaVNSpaceList_setIsSealable(vnspacelist* spaces, bool sealable);
// A second list holding the same spaces; they share their boundaries with the first.
HSA_HOST_API StatusInt hsaVNSpaceList_getAdjacenciesAsSpaces(vnspacelist* spaces, int mask, vnspacelist** out);
// Checks that every space has a shell (footprint extruded by the height).
HSA_HOST_API StatusInt hsaVNModelRef_populateShellGeometryOnSpaces(PlxModelRef* root, vnspacelist* adjacency,
                                                                   vnadjacencygraphlist* graph, int);
// Spaces bounded by a common element are adjacent (recorded in the graph given to populate).
HSA_HOST_API StatusInt hsaVNSpaceList_findAdjacencies(vnspacelist* adjacency, double senseDistance, double gap);
// Uncovered pieces of a shell face no wider than `gap` (mean width) join the nearest boundary on it.
HSA_HOST_API StatusInt hsaVNSpaceList_seal(vnspacelist* adjacency, double gap, bool);
// Splits each boundary into one piece per space behind its element within `reach` (its mate),
// nearest first; what no space faces is an exterior piece.
HSA_HOST_API StatusInt hsaVNSpaceList_fragmentBoundaries(vnspacelist* adjacency, double reach);
HSA_HOST_API StatusInt hsaVNSpaceList_transferBoundaries(vnspacelist* adjacency, vnspacelist* spaces, int);
// Without a transfer (fragmenting failed) every boundary of the spaces is exterior.
HSA_HOST_API StatusInt hsaVNSpaceList_markBoundariesExterior(vnspacelist* spaces, vnspacelist* adjacency);
// Coplanar pieces of one element with the same mate (or both exterior) merged; closes the pipeline.
HSA_HOST_API StatusInt hsaVNSpaceList_optimizeBoundaries(vnspacelist* spaces);

// The space's boundaries (owned by the space; ordered by bounding element id, then shell face);
// HSA_ERROR when they were never computed.
HSA_HOST_API StatusInt hsaVNSpace_getBoundaries(const vnspace* space, vnspaceboundarylist** out);
// The boundaries of the same space and shell face whose element hosts the boundary's element
// (a frame's wall). *n in: capacity (HSA_ERROR and *n = needed when too small); HSA_ERROR when none.
HSA_HOST_API StatusInt hsaVNSpace_findParentBoundaries(const vnspace* space, const vnspaceboundary* boundary,
                                                       vnspaceboundary** parents, int* n);
