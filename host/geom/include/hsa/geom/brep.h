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
struct vnwstringlist;  // wide-string list of the framework

// Why the last call into the modelling kernel (solids, booleans, sweeps, exact shapes, their facets
// and queries) failed: "operation: the kernel's message", UTF-8; "" when that call succeeded or
// none was made since the host was reset. Valid until the next geometry call. Every such failure
// is journalled too (kind "geometry", action "failure", operation, reason).
HSA_HOST_API const char* hsaVNGeom_getLastFailure();

// B-rep lists: construction.
HSA_HOST_API StatusInt hsaVNBrepList_constructRectangle(vnbreplist** out, double width, double height);
HSA_HOST_API StatusInt hsaVNBrepList_constructSlab(vnbreplist** out, const DRange3d* range);
// A closed, consistently oriented set -> one solid; otherwise one sheet per connected set. Takes the
// polygons over. The real host's options change nothing here.
HSA_HOST_API StatusInt hsaVNBrepList_constructFromPolyList(vnbreplist** out, vnpolylist** polys, int options = 0);
// Coplanar, possibly self-intersecting polygons: their even-odd area as sheets. The real host's two
// values change nothing here.
HSA_HOST_API StatusInt hsaVNBrepList_constructFromPolyListPlanar(vnbreplist** out, const vnpolylist* polys,
                                                                 double value1 = 0.0, double value2 = 0.0);
HSA_HOST_API StatusInt hsaVNBrepList_constructFromLineStringList(vnbreplist** out, const DPoint3d* points, int n);

// List handling.
HSA_HOST_API int hsaVNBrepList_getCount(const vnbreplist* list);
HSA_HOST_API vnbrep* hsaVNBrepList_getBrep(vnbreplist* list, int index);     // owned by the list
HSA_HOST_API vnbrep* hsaVNBrepList_getNext(vnbreplist* list, vnbrep* brep);  // null brep: the first
HSA_HOST_API int hsaVNBrepList_getFaceCount(const vnbreplist* list);
HSA_HOST_API StatusInt hsaVNBrepList_append(vnbreplist* list, vnbreplist** other);  // takes over
HSA_HOST_API void hsaVNBrepList_free(vnbreplist** list);
HSA_HOST_API StatusInt hsaVNBrepList_duplicate(vnbreplist** out, const vnbreplist* list);
HSA_HOST_API StatusInt hsaVNBrepList_transform(vnbreplist* list, const Transform* t);  // in place
HSA_HOST_API int hsaVNBrepList_getType(const vnbreplist* list);                        // common type; 0 mixed or empty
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
HSA_HOST_API StatusInt hsaVNBrepList_sheetGetMassProperties(const vnbreplist* list, double* perimeter, double* area,
                                                            DPoint3d* centroid);
HSA_HOST_API bool hsaVNBrepList_haveEqualMassProps(const vnbreplist* a, const vnbreplist* b);
// Mode 0 polygons with holes, 1 triangles.
HSA_HOST_API StatusInt hsaVNBrepList_getPolyList(const vnbreplist* list, vnpolylist** out, int mode);
HSA_HOST_API StatusInt hsaVNBrepList_getVertexLocations(const vnbreplist* list, DPoint3d** points, int* n);
// Connected components, ordered by lowest vertex (x, y, z).
HSA_HOST_API StatusInt hsaVNBrepList_getLumps(const vnbreplist* list, vnbreplist** out);

// Booleans (op 0 union, 1 intersection, 2 difference a - b), clash and ray tests, sweeps. The real
// host's four flags of hsaVNBrepList_boolean change nothing here.
HSA_HOST_API StatusInt hsaVNBrepList_boolean(vnbreplist** out, const vnbreplist* a, const vnbreplist* b, int op,
                                             int flag1 = 1, int flag2 = 1, int flag3 = 0, int flag4 = 0);
HSA_HOST_API StatusInt hsaVNBrepList_sheetBoolean(vnbreplist** out, const vnbreplist* a, const vnbreplist* b, int op);
// The intersection of solids as hsaVNBrepList_boolean gives it, for callers that measure it (its
// solids' ranges, volume, area) and write none of its faces: where every solid of both lists
// stands upright (faces level or upright, vertices at two heights) and the common part is plain
// from their plans and heights, it is made without the kernel, an upright prism a pair of solids
// and common plan region, its faces in an order of their own and without materials.
HSA_HOST_API StatusInt hsaVNBrepList_commonSolids(vnbreplist** out, const vnbreplist* a, const vnbreplist* b);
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
HSA_HOST_API StatusInt hsaVNBrep_getSymbology(const vnbrep* b, int* colour, int* style, int* weight, uint32_t* level);
HSA_HOST_API StatusInt hsaVNBrep_setSymbology(vnbrep* b, int colour, int style, int weight, uint32_t level);
HSA_HOST_API StatusInt hsaVNBrep_setUserData2(vnbrep* b, uint64_t data);
HSA_HOST_API uint64_t hsaVNBrep_getUserData2(const vnbrep* b);
// One planar loop of four corners with right angles: sides and the frame at the first corner.
HSA_HOST_API bool hsaVNBrep_isRectangle(const vnbrep* b, double tolerance, double* x, double* y, Transform* t);
// hsaVNPoly_isRectangle of the sheet's one polygon (no holes) moved by `move` (none: as it is) and
// cleaned with hsaVNPolyList_deleteColinearPoints(`clean`) first, bit for bit, without the copies.
HSA_HOST_API bool hsaVNBrep_isMovedRectangle(const vnbrep* b, const Transform* move, double clean, double tolerance,
                                             double* x, double* y, Transform* t);

// Polygon lists.
HSA_HOST_API StatusInt hsaVNPolyList_construct(vnpolylist** out, const DPoint3d* points, int n);
HSA_HOST_API StatusInt hsaVNPolyList_constructRectangle(vnpolylist** out, double x, double y);
HSA_HOST_API StatusInt hsaVNPolyList_duplicate(vnpolylist** out, const vnpolylist* list);
HSA_HOST_API void hsaVNPolyList_free(vnpolylist** list);
HSA_HOST_API int hsaVNPolyList_getCount(const vnpolylist* list);
HSA_HOST_API vnpoly* hsaVNPolyList_getPoly(vnpolylist* list, int index);  // owned by the list
// Takes over *other: its polygons follow those of list (pointers into list may become invalid).
HSA_HOST_API StatusInt hsaVNPolyList_append(vnpolylist* list, vnpolylist** other);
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
// The polygon's type number (as hsaVNPolyList_getTypeSingle of a list of it alone).
HSA_HOST_API int hsaVNPoly_getType(const vnpoly* p);

HSA_HOST_API int hsaVNPoly_getPoints(const vnpoly* p, DPoint3d* points, int max);  // answers the count
HSA_HOST_API int hsaVNPoly_getHoleCount(const vnpoly* p);
// The points of hole 0 ... count - 1, as hsaVNPoly_getPoints; 0 for no such hole.
HSA_HOST_API int hsaVNPoly_getHolePoints(const vnpoly* p, int hole, DPoint3d* points, int max);
HSA_HOST_API double hsaVNPoly_getArea(const vnpoly* p);  // outer minus holes, unsigned
HSA_HOST_API StatusInt hsaVNPoly_getNormal(const vnpoly* p, DVec3d* normal);
// Both answers above from one pass over the outer loop: *area as hsaVNPoly_getArea, *normal and
// the status as hsaVNPoly_getNormal.
HSA_HOST_API StatusInt hsaVNPoly_getAreaAndNormal(const vnpoly* p, double* area, DVec3d* normal);
// The same with the outer loop's area vector given (as the CCW reduction answers it).
HSA_HOST_API StatusInt hsaVNPoly_getAreaAndNormalOf(const vnpoly* p, const DVec3d* outerArea, double* area,
                                                    DVec3d* normal);
HSA_HOST_API StatusInt hsaVNPoly_getPlane(const vnpoly* p, vnplane* plane);
// Duplicates and collinear points removed, ear clipping with bridged holes, orientation kept;
// the triangles keep the polygon's symbology, type and rendering material.
HSA_HOST_API StatusInt hsaVNPoly_fixupAndTriangulate(const vnpoly* p, double tolerance, vnpolylist** out);
HSA_HOST_API StatusInt hsaVNPoly_getExtremPoints(const vnpoly* p, const DVec3d* direction, DPoint3d* min,
                                                 DPoint3d* max);

// Planes (origin and unit normal).
HSA_HOST_API StatusInt hsaVNPlane_initFromNormalAndOrigin(vnplane* plane, const DVec3d* normal, const DPoint3d* origin);
// Origin at the plane's origin, z the normal, x the projection of world x (world y when the normal is along x).
HSA_HOST_API StatusInt hsaVNPlane_getMatrices(const vnplane* plane, Transform* toLocal, Transform* toWorld);
HSA_HOST_API StatusInt hsaVNPlane_getZValue(const vnplane* plane, double* z);  // HSA_ERROR when vertical
HSA_HOST_API bool hsaVNPlane_isEqual2(const vnplane* a, const vnplane* b, double tolerance, double angle = 1e-7);

// Bodies of framework elements (forms, compound forms, stairs, curtain walls, spaces; ADF cells the
// volumes they cut): the computed bodies; nothing: HSA_ERROR.
HSA_HOST_API StatusInt hsaVNBrepList_constructFromElmdscr(vnbreplist** out, const KCElementDescr* descr,
                                                          void* model = nullptr);
// Plain elements: curves as wires (exact arcs kept), shapes (6, 14; 6 with holes) as sheets,
// extruded surfaces (18) and solids (19), cones (23) and meshes (105) as polyhedra; cells,
// texts, revolved and B-spline surfaces: HSA_ERROR. Construction-class elements (class 1) give
// nothing here; the "2" forms keep them when asked.
HSA_HOST_API StatusInt hsaVNBrepList_constructFromElmdscr2(vnbreplist** out, const KCElementDescr* descr,
                                                           void* model = nullptr, int keepConstruction = 1);
// Every element of the chain (through `next`); an element without a body of its own gives the
// bodies of its components. HSA_ERROR when nothing gave a body.
HSA_HOST_API StatusInt hsaVNBrepList_constructFromElmdscrChain(vnbreplist** out, const KCElementDescr* chain,
                                                               void* model = nullptr);
HSA_HOST_API StatusInt hsaVNBrepList_constructFromElmdscrChain2(vnbreplist** out, const KCElementDescr* chain,
                                                                void* model = nullptr, int keepConstruction = 1);
// After dropping to simple geometry: a shared cell's definition (placed), the components of
// cells and extended elements (106).
HSA_HOST_API StatusInt hsaVNBrepList_constructFromElmdscrDropped(vnbreplist** out, const KCElementDescr* descr);

// In place: closed sheet sets sewn into solids (others stay sheets).
HSA_HOST_API StatusInt hsaVNBrepList_upgradeToBody(vnbreplist* list);
// Thin solids: each sheet thickened along its normal.
HSA_HOST_API StatusInt hsaVNBrepList_sheetOffsetUniform(vnbreplist** out, const vnbreplist* sheets, double thickness);
HSA_HOST_API bool hsaVNBrepList_haveEqualVertexLocations(const vnbreplist* a, const vnbreplist* b, double tolerance);
// Common plane of planar sheets; HSA_ERROR otherwise.
HSA_HOST_API StatusInt hsaVNBrepList_getSheetIsPlanar(const vnbreplist* list, vnplane* plane);
// Exact B-reps become polygons at the tolerance; a maximum facet length > 0 then splits every
// B-rep's longer edges. Nothing changes when any B-rep fails.
HSA_HOST_API StatusInt hsaVNBrepList_degrade(vnbreplist* list, double tolerance, double maxFacetLength);
// Colour and style set on every B-rep; weight and level too unless given as the keep values.
inline constexpr int HSA_VN_KEEP = INT32_MIN;
inline constexpr uint32_t HSA_VN_KEEP_LEVEL = UINT32_MAX;
HSA_HOST_API StatusInt hsaVNBrepList_setSymbology(vnbreplist* list, int colour, int style, int weight = HSA_VN_KEEP,
                                                  uint32_t level = HSA_VN_KEEP_LEVEL);
HSA_HOST_API StatusInt hsaVNBrepList_setUserData2(vnbreplist* list, uint64_t data);

// Arcs and circles: the exact arc is kept beside its stroke, whose chords lie within
// `chordTolerance` of the arc and span 15 degrees at most (0: the arc's own point tolerance and 5
// degrees; negative: HSA_ERROR). Rectangle and circle sheets lie in XY at the origin.
HSA_HOST_API StatusInt hsaVNBrepList_constructCircle(vnbreplist** out, double radius, double chordTolerance = 0.0);
// Wire frame * (r1 cos t, r2 sin t, 0) for t from start to end; full when end - start >= 2 pi.
HSA_HOST_API StatusInt hsaVNBrepList_constructFromArcParameters(vnbreplist** out, const Transform* frame, double r1,
                                                                double r2, double start, double end,
                                                                double chordTolerance = 0.0);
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
// The real host's options and flags change nothing here.
HSA_HOST_API StatusInt hsaVNBrep_getElmdscrWire(const vnbrep* b, KCElementDescr** out, int options = 2, int flags = 0);
HSA_HOST_API StatusInt hsaVNBrepList_getElmdscrWire(const vnbreplist* list, KCElementDescr** out, int options = 2,
                                                    int flags = 0);
// Faces of sheets and solids as shapes (6) with their holes; several as a chain through `next`.
HSA_HOST_API StatusInt hsaVNBrep_getElmdscrSurface(const vnbrep* b, KCElementDescr** out, int options = 2,
                                                   int flags = 0);
HSA_HOST_API StatusInt hsaVNBrepList_getElmdscrSurface(const vnbreplist* list, KCElementDescr** out, int options = 2,
                                                       int flags = 0);

// Polygon editing. Deleting a vertex of the outer loop: HSA_ERROR for an index out of range.
HSA_HOST_API StatusInt hsaVNPoly_deleteVertex(vnpoly* p, int index);
// Takes the polygon out of the list and answers it (the caller's, freed with hsaVNPoly_free);
// null when it is not in the list. Pointers to later polygons of the list become invalid.
HSA_HOST_API vnpoly* hsaVNPolyList_unlinkNode(vnpolylist* list, vnpoly* node);
HSA_HOST_API void hsaVNPoly_free(vnpoly** p);

// Line strings: open polylines; a closed one repeats its first point at the end.
struct vnlinestringlist;
struct vnlinestring;
// Wires, and the outer and hole loops of sheets (closed), in order; exact arcs as their stroke.
// Solids: HSA_ERROR.
HSA_HOST_API StatusInt hsaVNBrep_getLineStringList(const vnbrep* b, vnlinestringlist** out);
HSA_HOST_API StatusInt hsaVNBrepList_getLineStringList(const vnbreplist* list, vnlinestringlist** out);
// A new list of one line string without points, to be filled with hsaVNLineString_addPoint.
HSA_HOST_API StatusInt hsaVNLineStringList_construct(vnlinestringlist** out);
// One closed line string per polygon's outer loop.
HSA_HOST_API StatusInt hsaVNLineStringList_constructFromPolyList(vnlinestringlist** out, const vnpolylist* polys);
HSA_HOST_API StatusInt hsaVNLineStringList_duplicate(vnlinestringlist** out, const vnlinestringlist* list);
HSA_HOST_API void hsaVNLineStringList_free(vnlinestringlist** list);
HSA_HOST_API int hsaVNLineStringList_getCount(const vnlinestringlist* list);
HSA_HOST_API vnlinestring* hsaVNLineStringList_getLineString(vnlinestringlist* list, int index);  // the list's
HSA_HOST_API vnlinestring* hsaVNLineStringList_getNext(vnlinestringlist* list, vnlinestring* s);  // null: first
// Lines or line strings, several under a complex chain; HSA_ERROR for an empty list.
HSA_HOST_API StatusInt hsaVNLineStringList_getElmdscr(const vnlinestringlist* list, KCElementDescr** out);

HSA_HOST_API int hsaVNLineString_getPointCount(const vnlinestring* s);
// *n in: the room at points; out: the count. HSA_ERROR (and nothing copied) when it does not fit.
HSA_HOST_API StatusInt hsaVNLineString_getPoints(const vnlinestring* s, DPoint3d* points, int* n);
HSA_HOST_API StatusInt hsaVNLineString_getPoint(const vnlinestring* s, int index, DPoint3d* point);
HSA_HOST_API StatusInt hsaVNLineString_setPoints(vnlinestring* s, const DPoint3d* points, int n);
HSA_HOST_API StatusInt hsaVNLineString_addPoint(vnlinestring* s, const DPoint3d* point);
// Closed when the ends meet within the tolerance (at least three distinct points); with a
// polygon list asked for, a closed line string also gives its polygon.
HSA_HOST_API StatusInt hsaVNLineString_isClosed(const vnlinestring* s, double tolerance, bool* closed,
                                                vnpolylist** polygon = nullptr);
// Newell plane through the points' centroid; HSA_ERROR when they span no plane.
HSA_HOST_API StatusInt hsaVNLineString_calculatePlane(const vnlinestring* s, vnplane* plane);

// Faces, loops, fins and edges of a B-rep. Faces are numbered 1... in face order, edges 1... in
// order of first use (faces' outer loops then holes, then wires; an exact arc is one edge);
// edges are shared by the faces that meet there. Face and edge lists hold their own copy of
// the B-rep and stay valid after it is freed.
struct vnbrepfacelist;
struct vnbrepface;
struct vnbrepedgelist;
struct vnbrepedge;
struct vnbrepfin {
  int edge = 0;       // edge number
  bool sense = true;  // the loop runs along the edge's direction
};
inline constexpr int HSA_VN_LOOP_OUTER = 5412;
inline constexpr int HSA_VN_LOOP_INNER = 5413;
inline constexpr int HSA_VN_LOOP_NONMANIFOLD = 5418;  // an edge used by more than two fins
inline constexpr int HSA_VN_LOOP_DEGENERATE = 5419;   // fewer than three distinct points

HSA_HOST_API StatusInt hsaVNBrep_getFaces(const vnbrep* b, vnbrepfacelist** out);
HSA_HOST_API StatusInt hsaVNBrepList_getFaces(const vnbreplist* list, vnbrepfacelist** out);
HSA_HOST_API int hsaVNBrepFaceList_getCount(const vnbrepfacelist* list);
HSA_HOST_API vnbrepface* hsaVNBrepFaceList_getFace(vnbrepfacelist* list, int index);  // the list's
HSA_HOST_API void hsaVNBrepFaceList_free(vnbrepfacelist** list);
// One single-face sheet per face, with the B-rep's symbology.
HSA_HOST_API StatusInt hsaVNBrepFaceList_constructSheetBreps(const vnbrepfacelist* list, vnbreplist** out);
HSA_HOST_API StatusInt hsaVNBrepFace_constructSheetBreps(const vnbrepface* face, vnbreplist** out);
HSA_HOST_API int hsaVNBrepFace_getNumber(const vnbrepface* face);
// Loops are 0 (outer) ... count - 1 (holes); HSA_ERROR when the face has none.
// Rendering materials. A face's names: its material's name, or none for a face without one.
// The list is new and the caller's (hsaVNWStringList_free).
HSA_HOST_API StatusInt hsaVNBrepFace_getRenderingMaterialName(const vnbrepface* face, vnwstringlist** names);
// True when every face has the same material (none counts as one; a list without faces has no
// material); its names then in *names. False otherwise and for a null list (*names null).
HSA_HOST_API bool hsaVNBrepFaceList_hasUniformRenderingMaterial(const vnbrepfacelist* list, vnwstringlist** names);
// The same answer for the faces of one B-rep, without making its face list.
HSA_HOST_API bool hsaVNBrep_hasUniformRenderingMaterial(const vnbrep* b, vnwstringlist** names);
// Assigns the material (null or empty: none) to face 1... of the B-rep, or to every face for 0.
// Faces keep it through copies, transforms, sheets of faces and booleans (the face a result face
// lies in gives its material).
HSA_HOST_API StatusInt hsaVNBrep_setRenderingMaterialName(vnbrep* b, int face, const wchar_t* name);
HSA_HOST_API StatusInt hsaVNBrepFace_getLoops(const vnbrepface* face, int* count);
HSA_HOST_API int hsaVNBrepFace_getLoopType(const vnbrepface* face, int loop);  // HSA_VN_LOOP_*; 0 no such loop
// The loop's fins in loop order (owned by the face list).
HSA_HOST_API StatusInt hsaVNBrepFace_getLoopFins(const vnbrepface* face, int loop, const vnbrepfin** fins, int* n);
HSA_HOST_API StatusInt hsaVNSolid_finGetEdge(const vnbrepfin* fin, int* edge, bool* sense);

HSA_HOST_API StatusInt hsaVNBrep_getEdges(const vnbrep* b, vnbrepedgelist** out);
HSA_HOST_API StatusInt hsaVNBrepList_getEdges(const vnbreplist* list, vnbrepedgelist** out);
HSA_HOST_API StatusInt hsaVNBrepEdgeList_constructFromEdge(vnbrepedgelist** out, const vnbrep* b, int edge);
HSA_HOST_API int hsaVNBrepEdgeList_getCount(const vnbrepedgelist* list);
HSA_HOST_API vnbrepedge* hsaVNBrepEdgeList_getBrepEdge(vnbrepedgelist* list, int index);  // the list's
HSA_HOST_API void hsaVNBrepEdgeList_free(vnbrepedgelist** list);
HSA_HOST_API int hsaVNBrepEdge_getNumber(const vnbrepedge* edge);
// A line (3) or an exact arc (16, full: 15), new and the caller's.
HSA_HOST_API StatusInt hsaVNBrepEdge_getElmdscr(const vnbrepedge* edge, KCElementDescr** out);
// Face numbers on both sides: b = 0 a boundary edge, a = b a seam; wire edges 0, 0.
HSA_HOST_API StatusInt hsaVNBrepEdge_getFins(const vnbrepedge* edge, int* a, int* b);
HSA_HOST_API StatusInt hsaVNBrepEdge_getLineParameters(const vnbrepedge* edge, DPoint3d* start, DPoint3d* end);
HSA_HOST_API StatusInt hsaVNBrepEdge_getArcParameters(const vnbrepedge* edge, Transform* frame, double* r1, double* r2,
                                                      double* start, double* end);

// Elliptic arcs given as frame * (r1 cos t, r2 sin t, 0).
HSA_HOST_API StatusInt hsaVNArc_evaluate(const Transform* frame, double r1, double r2, double angle, DPoint3d* point);
// Same points, same direction, in the frame turned half a turn about its x axis (y and z
// reversed): start and sweep change sign. For an arc whose frame's z points down.
HSA_HOST_API StatusInt hsaVNArc_reverse(double* start, double* sweep, Transform* frame);
// The same arc run the other way in the same frame: start + sweep, -sweep.
HSA_HOST_API StatusInt hsaVNArc_reverseKeepAxis(double* start, double* sweep, const Transform* frame = nullptr);
// n >= 2 points evenly from the start angle to the end angle, both included.
HSA_HOST_API StatusInt hsaVNArc_toPoints(const Transform* frame, double r1, double r2, double start, double end,
                                         DPoint3d* points, int n);

// Points and matrices.
HSA_HOST_API StatusInt hsaVNPoint_getRangeCorners(const DRange3d* range, DPoint3d corners[8]);  // x fastest
HSA_HOST_API StatusInt hsaVNPoint_transformDirection(DVec3d* out, const Transform* t, const DVec3d* direction);
// In place: the chosen axes (matrix columns) reversed; the translation stays.
HSA_HOST_API StatusInt hsaVNTMatrix_flipDirections(Transform* t, bool x, bool y, bool z);
// Gram-Schmidt: x kept (unit), y made perpendicular, z = x cross y; translation kept.
HSA_HOST_API StatusInt hsaVNTMatrix_normalize2(Transform* t);
HSA_HOST_API StatusInt hsaVNTMatrix_fromPlane(const vnplane* plane, Transform* toLocal, Transform* toWorld);

// Planes: origin and unit normal; a x + b y + c z + d = 0 with (a, b, c) the normal.
HSA_HOST_API StatusInt hsaVNPlane_setParams(vnplane* plane, double a, double b, double c, double d);
HSA_HOST_API StatusInt hsaVNPlane_getParams(const vnplane* plane, double* a, double* b, double* c, double* d);
HSA_HOST_API StatusInt hsaVNPlane_fromTransform(vnplane* plane, const Transform* t);  // origin, z axis
HSA_HOST_API StatusInt hsaVNPlane_transform(vnplane* plane, const Transform* t);
HSA_HOST_API StatusInt hsaVNPlane_reverse(vnplane* plane);
HSA_HOST_API StatusInt hsaVNPlane_getNormal(const vnplane* plane, DVec3d* normal);
HSA_HOST_API StatusInt hsaVNPlane_getVector(const vnplane* plane, DPoint3d* origin, DVec3d* normal);
HSA_HOST_API bool hsaVNPlane_isVertical(const vnplane* plane, double tolerance = 1e-9);
HSA_HOST_API bool hsaVNPlane_isHorizontal(const vnplane* plane, double tolerance = 1e-9);
// Distance of b's origin from a, for parallel planes; HSA_ERROR otherwise.
HSA_HOST_API StatusInt hsaVNPlane_getDistanceBetween2Planes(const vnplane* a, const vnplane* b, double* distance);
// The point moved along the direction onto the plane; HSA_ERROR when parallel.
HSA_HOST_API StatusInt hsaVNPlane_projectPointViaDir(const vnplane* plane, const DPoint3d* point,
                                                     const DVec3d* direction, DPoint3d* out);

// Polygons.
HSA_HOST_API StatusInt hsaVNPoly_setPoints(vnpoly* p, const DPoint3d* points, int n);  // the outer loop
HSA_HOST_API StatusInt hsaVNPoly_addPoint(vnpoly* p, const DPoint3d* point);
// A malloc'ed copy of the outer loop, freed with hsaVNPolyClass_freeMem.
HSA_HOST_API StatusInt hsaVNPoly_getPointArray(const vnpoly* p, DPoint3d** points, int* n);
HSA_HOST_API void hsaVNPolyClass_freeMem(void* memory);
// A new list of one polygon per hole of the first polygon (empty when it has none).
HSA_HOST_API StatusInt hsaVNPolyList_constructFromHoleList(vnpolylist** out, const vnpolylist* list);
// In place: points within the tolerance of their neighbours' line (or of a neighbour) removed.
HSA_HOST_API StatusInt hsaVNPolyList_deleteColinearPoints(vnpolylist* list, double tolerance);
// Every point moved along the direction onto the plane; HSA_ERROR when the direction is parallel.
HSA_HOST_API StatusInt hsaVNPolyList_projectOnPlaneViaDir(vnpolylist* list, const vnplane* plane,
                                                          const DVec3d* direction);

// Points of B-reps.
HSA_HOST_API StatusInt hsaVNBrep_wireGetEndPoints(const vnbrep* b, DPoint3d* start, DPoint3d* end);  // one wire
// The centroid of the first face (outer loop) projected onto its plane; wires: the first vertex.
HSA_HOST_API StatusInt hsaVNBrepList_getPointOnBrep(const vnbreplist* list, DPoint3d* point);
// A point strictly inside the sheet's first face, not in a hole.
HSA_HOST_API StatusInt hsaVNBrep_sheetGetPointInBrep(const vnbrep* b, DPoint3d* point);
// The six faces of the range box, outward.
HSA_HOST_API StatusInt hsaVNBrepList_getRangePoly(const vnbreplist* list, vnpolylist** out);
// The range rectangle of a planar sheet list in its plane (the plane frame of hsaVNPlane_getMatrices).
HSA_HOST_API StatusInt hsaVNBrepList_sheetGetRangePoly(const vnbreplist* list, vnpolylist** out);
// One sheet from coplanar wires: open wires are first joined end to end into closed loops (either
// way round, within the point tolerance); of the loops, the one of largest area bounds, the others
// are holes. HSA_ERROR when a wire does not close into a loop.
HSA_HOST_API StatusInt hsaVNBrepList_constructSheetFromWireBreps(vnbreplist** out, const vnbreplist* wires);

// Planar elements: the plane of their points (Newell normal, centroid origin); HSA_ERROR for
// elements off one plane (beyond 1e-6 of their size) or without area.
HSA_HOST_API StatusInt hsaVNElmdscr_getPlane(const KCElementDescr* descr, vnplane* plane);
// Closed planar curves (shapes with holes, complex shapes, closed line strings, ellipses) as one
// polygon; arcs stroked with a chord deviation within the tolerance (5 degrees at most per chord).
HSA_HOST_API StatusInt hsaVNPolyList_constructFromDescr(vnpolylist** out, const KCElementDescr* descr,
                                                        double tolerance);

// Single B-reps, as the list forms answer for a list of one.
HSA_HOST_API StatusInt hsaVNBrep_getLumps(const vnbrep* b, vnbreplist** out);
HSA_HOST_API StatusInt hsaVNBrep_getRangeTighter(const vnbrep* b, DRange3d* range);
HSA_HOST_API StatusInt hsaVNBrep_getSheetIsPlanar(const vnbrep* b, vnplane* plane);
HSA_HOST_API StatusInt hsaVNBrep_degrade(vnbrep* b, double tolerance, double maxFacetLength);
HSA_HOST_API int hsaVNBrep_getColor(const vnbrep* b);  // -1: by level
HSA_HOST_API StatusInt hsaVNBrep_setLevel(vnbrep* b, uint32_t level);
// In place: every face and wire runs the other way (an exact arc too).
HSA_HOST_API StatusInt hsaVNBrepList_reverseOrientation(vnbreplist* list);

// More polygon operations.
HSA_HOST_API StatusInt hsaVNPolyList_duplicateSingle(vnpolylist** out, const vnpolylist* list);  // the first
HSA_HOST_API StatusInt hsaVNPoly_duplicate(vnpolylist** out, const vnpoly* p);                   // a list of one
HSA_HOST_API StatusInt hsaVNPoly_scale(vnpoly* p, double factor);                                // about the origin
HSA_HOST_API StatusInt hsaVNPolyList_scale(vnpolylist* list, double factor);
HSA_HOST_API StatusInt hsaVNPolyList_setZ(vnpolylist* list, double z);
// In place: polygons whose normal points against the direction are reversed (holes with them).
HSA_HOST_API StatusInt hsaVNPolyList_orient(vnpolylist* list, const DVec3d* direction);
// Two non-adjacent edges of one polygon (outer loop and holes together) meet.
HSA_HOST_API bool hsaVNPolyList_selfIntersects(const vnpolylist* list);
HSA_HOST_API bool hsaVNPoly_isRectangle(const vnpoly* p, double tolerance, double* x, double* y, Transform* t);
// One quadrilateral per segment of every line string, swept by the vector.
HSA_HOST_API StatusInt hsaVNPolyList_constructFromSweptLineStringList(const vnlinestringlist* strings,
                                                                      const DVec3d* vector, vnpolylist** out);

// More plane helpers. An unset plane has a zero normal.
HSA_HOST_API StatusInt hsaVNPlane_init(vnplane* plane);
HSA_HOST_API bool hsaVNPlane_isNull(const vnplane* plane);
HSA_HOST_API StatusInt hsaVNPlane_copy(vnplane* to, const vnplane* from);
// Through three points (origin the first, normal (b - a) x (c - a)); HSA_ERROR when collinear.
HSA_HOST_API StatusInt hsaVNPlane_initFromNormalAndPoints(vnplane* plane, const DPoint3d* a, const DPoint3d* b,
                                                          const DPoint3d* c);
// Same direction of the unit normals within the angle (radians).
HSA_HOST_API bool hsaVNPlane_equalNormal(const vnplane* a, const vnplane* b, double angle = 1e-7);
// The same oriented plane: equal normals and b's origin on a within the tolerance.
HSA_HOST_API bool hsaVNPlane_isEqual(const vnplane* a, const vnplane* b, double tolerance = 1e-6);
