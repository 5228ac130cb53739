#pragma once
// Plan topology of footprints and range trees. Results: 0 success, HSA_ERROR (32768) failure.
// A plan body collects footprints (B-rep lists projected to XY, each call one footprint); its
// topology splits them into faces that do not overlap: where footprints overlap, the region goes
// to the smallest footprint (the earlier one on equal areas), so a point finds the smallest
// footprint holding it and overlapping footprints (walls meeting at a corner) share boundary.
#include <hsa/geom/brep.h>

#include <cstddef>
#include <cstdint>

struct vnbody2dlist;     // a plan body
struct vnface2d;         // a face of a plan body (owned by the body)
struct vnface2dlist;     // caller's list of faces (not owning them)
struct vnrangenodelist;  // range tree over bodies
struct vnrangenode;      // a leaf: one body and its user data (owned by the tree)

HSA_HOST_API StatusInt hsaVNBody2dList_construct(vnbody2dlist** out);
HSA_HOST_API void hsaVNBody2dList_free(vnbody2dlist** body);
// The footprint of all B-reps of the list (faces projected to XY, united); wires and vertical
// faces add nothing. HSA_ERROR when the list gives no area. Topology must be inferred again.
HSA_HOST_API StatusInt hsaVNBody2d_imprintBrepList(vnbody2dlist* body, const vnbreplist* breps, double tolerance);
// Whether two lists give one footprint: their B-reps other than wires have the same faces, loops
// and points in x and y, in order (z aside). Footprints alike leave the topology one face.
HSA_HOST_API bool hsaVNBrepList_isSameFootprint(const vnbreplist* a, const vnbreplist* b);
// Whether a plan body of these footprints, imprinted and inferred at these tolerances, could hold
// two adjacent faces: false when, of every group of footprints whose ranges lie near one another,
// all are alike (or it is one), for then the group leaves one face, which every inside point of
// the group finds or none does. Null footprints and those without a range take no part.
HSA_HOST_API bool hsaVNBrepList_footprintsMayMeet(const vnbreplist* const* footprints, size_t count,
                                                  double imprintTolerance, double topologyTolerance);
// Points snapped to a grid of the tolerance (at least 1e-9), then the faces as above. The footprints
// are snapped in place: inferring again at the same tolerance gives the same faces.
HSA_HOST_API StatusInt hsaVNBody2d_inferTopology(vnbody2dlist* body, int = 0, double tolerance = 0.1, double = 0.0);
HSA_HOST_API StatusInt hsaVNBody2d_buildFaceRangeTree(vnbody2dlist* body);
// The face holding the point (x, y; on a boundary: the smallest of the faces there); null when
// none or before the topology is inferred.
HSA_HOST_API vnface2d* hsaVNBody2d_getSmallestContainingFace(vnbody2dlist* body, const DPoint3d* point);
HSA_HOST_API int hsaVNBody2d_getFaceCount(const vnbody2dlist* body);
HSA_HOST_API vnface2d* hsaVNBody2d_getFace(vnbody2dlist* body, int index);

HSA_HOST_API void hsaVNFace2d_setUserData(vnface2d* face, void* data);
HSA_HOST_API void* hsaVNFace2d_getUserData(const vnface2d* face);
HSA_HOST_API int hsaVNFace2d_getFootprintIndex(const vnface2d* face);  // imprint call number from 0
HSA_HOST_API double hsaVNFace2d_getArea(const vnface2d* face);
// The face as planar sheets at z = 0 (outer loops counter-clockwise, holes kept).
HSA_HOST_API StatusInt hsaVNFace2d_getBrepList(const vnface2d* face, vnbreplist** out);
// Faces sharing a boundary segment longer than the body's tolerance.
HSA_HOST_API bool hsaVNFace2d_isAdjacent(const vnface2d* a, const vnface2d* b);
// The shared boundary segments as wires (collinear consecutive pieces joined); HSA_ERROR when none.
HSA_HOST_API StatusInt hsaVNFace2d_getCommonGeom(const vnface2d* a, const vnface2d* b, vnbreplist** out);

HSA_HOST_API StatusInt hsaVNFace2dList_construct(vnface2dlist** out);
HSA_HOST_API StatusInt hsaVNFace2dList_append(vnface2dlist* list, vnface2d* face);
HSA_HOST_API int hsaVNFace2dList_getCount(const vnface2dlist* list);
HSA_HOST_API vnface2d* hsaVNFace2dList_getFace(vnface2dlist* list, int index);
HSA_HOST_API void hsaVNFace2dList_free(vnface2dlist** list);
// Every adjacent pair of distinct faces of the list once, in list order: a[i] and b[i].
HSA_HOST_API StatusInt hsaVNFace2dList_getAdjacentPairs(const vnface2dlist* faces, vnface2dlist** a, vnface2dlist** b);

// Range tree: one leaf per B-rep of the list (copied, with its user data).
HSA_HOST_API StatusInt hsaVNRangeNodeList_construct(vnrangenodelist** out, const vnbreplist* bodies);
// Rebuilds the tree with at most `size` leaves per group (size >= 1).
HSA_HOST_API StatusInt hsaVNRangeNodeList_enforceGroupSize(vnrangenodelist* tree, int size);
// The leaf whose body range holds the range (the smallest such); else the one overlapping it most;
// null when none meets it.
HSA_HOST_API vnrangenode* hsaVNRangeNodeList_findLeafByRange(vnrangenodelist* tree, const DRange3d* range);
HSA_HOST_API void hsaVNRangeNodeList_free(vnrangenodelist** tree);
HSA_HOST_API vnbrep* hsaVNRangeNode_getBrep(vnrangenode* node);
HSA_HOST_API uint64_t hsaVNRangeNode_getUserData(const vnrangenode* node);
