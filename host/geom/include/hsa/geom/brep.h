#pragma once
// Bodies of the building framework: B-rep lists of polygonal B-reps, polygon lists, planes,
// booleans, clash and ray tests, mass properties. Results: 0 success, HSA_ERROR (32768) failure
// or "not available". Lengths in UOR. What a construct/duplicate/get...List answers belongs to
// the caller (freed with the matching free); "takes over" consumes the argument.
#include <hsa/core/element.h>
#include <hsa/core/status.h>
#include <hsa/geomtypes.h>

#include <cstdint>

struct vnbreplist;  // ordered B-reps
struct vnbrep;      // type 1 solid, 2 sheet, 3 wire; implementation 2 (polygonal)
struct vnpolylist;  // planar polygons with holes
struct vnpoly;
struct vnplane;

// B-rep lists: construction.
HSA_HOST_API StatusInt hsaVNBrepList_constructRectangle(vnbreplist** out, double width, double height);
HSA_HOST_API StatusInt hsaVNBrepList_constructSlab(vnbreplist** out, const DRange3d* range);
// A closed, consistently oriented set -> one solid; otherwise one sheet per connected set.
HSA_HOST_API StatusInt hsaVNBrepList_constructFromPolyList(vnbreplist** out, vnpolylist** polys, int = 0);
// Coplanar, possibly self-intersecting polygons: their even-odd area as sheets.
HSA_HOST_API StatusInt hsaVNBrepList_constructFromPolyListPlanar(vnbreplist** out, const vnpolylist* polys,
                                                                 double = 0.0, double = 0.0);
HSA_HOST_API StatusInt hsaVNBrepList_constructFromLineStringList(vnbreplist** out, const DPoint3d* points, int n);

// List handling.
HSA_HOST_API int hsaVNBrepList_getCount(const vnbreplist* list);
HSA_HOST_API vnbrep* hsaVNBrepList_getBrep(vnbreplist* list, int index);  // owned by the list
HSA_HOST_API vnbrep* hsaVNBrepList_getNext(vnbreplist* list, vnbrep* brep);  // null brep: the first
HSA_HOST_API int hsaVNBrepList_getFaceCount(const vnbreplist* list);
HSA_HOST_API StatusInt hsaVNBrepList_append(vnbreplist* list, vnbreplist** other);  // takes over
HSA_HOST_API void hsaVNBrepList_free(vnbreplist** list);
HSA_HOST_API StatusInt hsaVNBrepList_duplicate(vnbreplist** out, const vnbreplist* list);
HSA_HOST_API StatusInt hsaVNBrepList_transform(vnbreplist* list, const Transform* t);  // in place
HSA_HOST_API int hsaVNBrepList_getType(const vnbreplist* list);  // common type; 0 mixed or empty
HSA_HOST_API StatusInt hsaVNBrepList_stripBrepsByType(vnbreplist* list, int type);
HSA_HOST_API StatusInt hsaVNBrepList_splitByType(const vnbreplist* list, vnbreplist** solids, vnbreplist** sheets,
                                                 vnbreplist** wires);
HSA_HOST_API StatusInt hsaVNBrepList_isFacetted(const vnbreplist* list, bool* facetted);

// Queries.
HSA_HOST_API StatusInt hsaVNBrepList_getRange(const vnbreplist* list, DRange3d* range);
HSA_HOST_API StatusInt hsaVNBrepList_getRangeTighter(const vnbreplist* list, DRange3d* range);
// Solids: volume, surface area, volume centroid; sheets: area, area, area centroid; wires: length, 0.
HSA_HOST_API StatusInt hsaVNBrepList_getMassProperties(const vnbreplist* list, double* first, double* second,
                                                       DPoint3d* centroid);
// Sheets only: perimeter (outer and holes), area.
HSA_HOST_API StatusInt hsaVNBrepList_sheetGetMassProperties(const vnbreplist* list, double* perimeter,
                                                            double* area, DPoint3d* centroid);
HSA_HOST_API bool hsaVNBrepList_haveEqualMassProps(const vnbreplist* a, const vnbreplist* b);
// Mode 0 polygons with holes, 1 triangles.
HSA_HOST_API StatusInt hsaVNBrepList_getPolyList(const vnbreplist* list, vnpolylist** out, int mode);
HSA_HOST_API StatusInt hsaVNBrepList_getVertexLocations(const vnbreplist* list, DPoint3d** points, int* n);
// Connected components, ordered by lowest vertex (x, y, z).
HSA_HOST_API StatusInt hsaVNBrepList_getLumps(const vnbreplist* list, vnbreplist** out);

// Booleans (op 0 union, 1 intersection, 2 difference a - b), clash and ray tests, sweeps.
HSA_HOST_API StatusInt hsaVNBrepList_boolean(vnbreplist** out, const vnbreplist* a, const vnbreplist* b, int op,
                                             int = 1, int = 1, int = 0, int = 0);
HSA_HOST_API StatusInt hsaVNBrepList_sheetBoolean(vnbreplist** out, const vnbreplist* a, const vnbreplist* b,
                                                  int op);
// Interiors overlap (common volume above tolerance cubed; sheets: area above tolerance squared).
HSA_HOST_API StatusInt hsaVNBrepList_clashes(const vnbreplist* a, const vnbreplist* b, bool* clash);
// Forward half-line against the faces; true on a hit farther than the tolerance.
HSA_HOST_API bool hsaVNBrepList_rayTestFaces(const vnbreplist* list, const DPoint3d* origin, const DVec3d* direction,
                                             int* hits = nullptr, double* nearest = nullptr);
HSA_HOST_API StatusInt hsaVNBrepList_sweepByVector(vnbreplist** out, const vnbreplist* sheets, const DVec3d* v,
                                                   bool = true);

// Single B-reps.
HSA_HOST_API int hsaVNBrep_getType(const vnbrep* b);
HSA_HOST_API int hsaVNBrep_getImplementation(const vnbrep* b);
HSA_HOST_API bool hsaVNBrep_isFacetted(const vnbrep* b);
HSA_HOST_API int hsaVNBrep_getFaceCount(const vnbrep* b);
HSA_HOST_API StatusInt hsaVNBrep_duplicate(vnbreplist** out, const vnbrep* b);
HSA_HOST_API StatusInt hsaVNBrep_getRange(const vnbrep* b, DRange3d* range);
HSA_HOST_API StatusInt hsaVNBrep_getMassProperties(const vnbrep* b, double* first, double* second, DPoint3d* centroid);
HSA_HOST_API StatusInt hsaVNBrep_getPolyList(const vnbrep* b, vnpolylist** out, int flags = 0);
HSA_HOST_API StatusInt hsaVNBrep_getTransform(const vnbrep* b, Transform* t);
HSA_HOST_API StatusInt hsaVNBrep_getSymbology(const vnbrep* b, int* colour, int* style, int* weight,
                                              uint32_t* level);
HSA_HOST_API StatusInt hsaVNBrep_setSymbology(vnbrep* b, int colour, int style, int weight, uint32_t level);
HSA_HOST_API StatusInt hsaVNBrep_setUserData2(vnbrep* b, uint64_t data);
HSA_HOST_API uint64_t hsaVNBrep_getUserData2(const vnbrep* b);
// One planar loop of four corners with right angles: sides and the frame at the first corner.
HSA_HOST_API bool hsaVNBrep_isRectangle(const vnbrep* b, double tolerance, double* x, double* y, Transform* t);

// Polygon lists.
HSA_HOST_API StatusInt hsaVNPolyList_construct(vnpolylist** out, const DPoint3d* points, int n);
HSA_HOST_API StatusInt hsaVNPolyList_constructRectangle(vnpolylist** out, double x, double y);
HSA_HOST_API StatusInt hsaVNPolyList_duplicate(vnpolylist** out, const vnpolylist* list);
HSA_HOST_API void hsaVNPolyList_free(vnpolylist** list);
HSA_HOST_API int hsaVNPolyList_getCount(const vnpolylist* list);
HSA_HOST_API vnpoly* hsaVNPolyList_getPoly(vnpolylist* list, int index);  // owned by the list
// Signed: positive counter-clockwise against the normal (the first polygon's by default).
HSA_HOST_API double hsaVNPolyList_getArea(const vnpolylist* list, const DVec3d* normal = nullptr);
HSA_HOST_API StatusInt hsaVNPolyList_getRange(const vnpolylist* list, DRange3d* range);
HSA_HOST_API StatusInt hsaVNPolyList_calculatePlane(const vnpolylist* list, vnplane* plane);
HSA_HOST_API StatusInt hsaVNPolyList_getVolumeUnChecked(const vnpolylist* list, const DPoint3d* centre, double* volume);
HSA_HOST_API StatusInt hsaVNPolyList_reverseOrientation(vnpolylist* list);
HSA_HOST_API StatusInt hsaVNPolyList_move(vnpolylist* list, const DVec3d* delta);
HSA_HOST_API StatusInt hsaVNPolyList_transform(vnpolylist* list, const Transform* t);
// Clipper in a's plane (non-zero fill): 0 union, 1 intersection, 2 difference.
HSA_HOST_API StatusInt hsaVNPolyList_boolean2dSingle(const vnpolylist* a, const vnpolylist* b, int mode,
                                                     vnpolylist** out);
// Prism polygons (bottom, top, sides) of the profile swept by direction * length.
HSA_HOST_API StatusInt hsaVNPolyList_constructLinearExtrusion(const vnpolylist* profile, const DVec3d* direction,
                                                              double length, vnpolylist** out);
HSA_HOST_API bool hsaVNPolyList_hasHolesSingle(const vnpolylist* list);
HSA_HOST_API StatusInt hsaVNPolyList_appendHoleSingle(vnpolylist* list, const DPoint3d* points, int n);
HSA_HOST_API int hsaVNPolyList_getTypeSingle(const vnpolylist* list);

HSA_HOST_API int hsaVNPoly_getPoints(const vnpoly* p, DPoint3d* points, int max);  // answers the count
HSA_HOST_API int hsaVNPoly_getHoleCount(const vnpoly* p);
HSA_HOST_API double hsaVNPoly_getArea(const vnpoly* p);  // outer minus holes, unsigned
HSA_HOST_API StatusInt hsaVNPoly_getNormal(const vnpoly* p, DVec3d* normal);
HSA_HOST_API StatusInt hsaVNPoly_getPlane(const vnpoly* p, vnplane* plane);
// Duplicates and collinear points removed, ear clipping with bridged holes, orientation kept.
HSA_HOST_API StatusInt hsaVNPoly_fixupAndTriangulate(const vnpoly* p, double tolerance, vnpolylist** out);
HSA_HOST_API StatusInt hsaVNPoly_getExtremPoints(const vnpoly* p, const DVec3d* direction, DPoint3d* min,
                                                 DPoint3d* max);

// Planes (origin and unit normal).
HSA_HOST_API StatusInt hsaVNPlane_initFromNormalAndOrigin(vnplane* plane, const DVec3d* normal, const DPoint3d* origin);
// Origin at the plane's origin, z the normal, x the projection of world x (world y when the normal is along x).
HSA_HOST_API StatusInt hsaVNPlane_getMatrices(const vnplane* plane, Transform* toLocal, Transform* toWorld);
HSA_HOST_API StatusInt hsaVNPlane_getZValue(const vnplane* plane, double* z);  // HSA_ERROR when vertical
HSA_HOST_API bool hsaVNPlane_isEqual2(const vnplane* a, const vnplane* b, double tolerance, double angle = 1e-7);

// Bodies of framework elements (forms, compound forms): the computed bodies; nothing: HSA_ERROR.
HSA_HOST_API StatusInt hsaVNBrepList_constructFromElmdscr(vnbreplist** out, const KCElementDescr* descr,
                                                          void* model = nullptr);

// In place: closed sheet sets sewn into solids (others stay sheets).
HSA_HOST_API StatusInt hsaVNBrepList_upgradeToBody(vnbreplist* list);
// Thin solids: each sheet thickened along its normal.
HSA_HOST_API StatusInt hsaVNBrepList_sheetOffsetUniform(vnbreplist** out, const vnbreplist* sheets, double thickness);
HSA_HOST_API bool hsaVNBrepList_haveEqualVertexLocations(const vnbreplist* a, const vnbreplist* b, double tolerance);
// Common plane of planar sheets; HSA_ERROR otherwise.
HSA_HOST_API StatusInt hsaVNBrepList_getSheetIsPlanar(const vnbreplist* list, vnplane* plane);
// Every B-rep here is polygonal already: success without change; a maximum facet length > 0
// (edge splitting) is not available.
HSA_HOST_API StatusInt hsaVNBrepList_degrade(vnbreplist* list, double tolerance, double maxFacetLength);
// Colour and style set on every B-rep; weight and level too unless given as the keep values.
inline constexpr int HSA_VN_KEEP = INT32_MIN;
inline constexpr uint32_t HSA_VN_KEEP_LEVEL = UINT32_MAX;
HSA_HOST_API StatusInt hsaVNBrepList_setSymbology(vnbreplist* list, int colour, int style, int weight = HSA_VN_KEEP,
                                                  uint32_t level = HSA_VN_KEEP_LEVEL);
HSA_HOST_API StatusInt hsaVNBrepList_setUserData2(vnbreplist* list, uint64_t data);

// Arcs and circles: the exact arc is kept beside its stroke (5 degrees at most per chord).
// Rectangle and circle sheets lie in XY at the origin.
HSA_HOST_API StatusInt hsaVNBrepList_constructCircle(vnbreplist** out, double radius);
// Wire frame * (r1 cos t, r2 sin t, 0) for t from start to end; full when end - start >= 2 pi.
HSA_HOST_API StatusInt hsaVNBrepList_constructFromArcParameters(vnbreplist** out, const Transform* frame, double r1,
                                                                double r2, double start, double end);
// Exact arc wires only; HSA_ERROR for any other B-rep.
HSA_HOST_API StatusInt hsaVNBrep_getArcParameters(const vnbrep* b, Transform* frame, double* r1, double* r2,
                                                  double* start, double* end);
// One closed wire or sheet boundary (no holes) that is an exact full circle / ellipse, or a
// polygon whose vertices and edge midpoints lie on one circle within the tolerance.
HSA_HOST_API bool hsaVNBrep_isFullCircle(const vnbrep* b, double tolerance);
HSA_HOST_API bool hsaVNBrep_isFullEllipse(const vnbrep* b, double tolerance);
HSA_HOST_API bool hsaVNBrepList_isFullCircle(const vnbreplist* list, double tolerance);  // one B-rep
HSA_HOST_API bool hsaVNBrepList_isFullEllipse(const vnbreplist* list, double tolerance);

// Element output (new descriptors, the caller's; symbology from the B-rep). Wires: line (3) or
// line strings (4, at most 5000 vertices each), exact arcs (16) and full ellipses (15); sheet
// boundaries as closed line strings; several curves as one complex chain (12). Solids: HSA_ERROR.
HSA_HOST_API StatusInt hsaVNBrep_getElmdscrWire(const vnbrep* b, KCElementDescr** out, int = 2, int = 0);
HSA_HOST_API StatusInt hsaVNBrepList_getElmdscrWire(const vnbreplist* list, KCElementDescr** out, int = 2, int = 0);
// Faces of sheets and solids as shapes (6) with their holes; several as a chain through `next`.
HSA_HOST_API StatusInt hsaVNBrep_getElmdscrSurface(const vnbrep* b, KCElementDescr** out, int = 2, int = 0);
HSA_HOST_API StatusInt hsaVNBrepList_getElmdscrSurface(const vnbreplist* list, KCElementDescr** out, int = 2,
                                                       int = 0);

// Polygon editing. Deleting a vertex of the outer loop: HSA_ERROR for an index out of range.
HSA_HOST_API StatusInt hsaVNPoly_deleteVertex(vnpoly* p, int index);
// Takes the polygon out of the list and answers it (the caller's, freed with hsaVNPoly_free);
// null when it is not in the list. Pointers to later polygons of the list become invalid.
HSA_HOST_API vnpoly* hsaVNPolyList_unlinkNode(vnpolylist* list, vnpoly* node);
HSA_HOST_API void hsaVNPoly_free(vnpoly** p);
