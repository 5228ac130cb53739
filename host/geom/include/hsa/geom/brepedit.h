#pragma once
// Editing polygonal B-reps: face merging, sheets dropped to curves, per-polygon data, symbology
// records, and planar or faceted bodies of elements. Exact B-reps (implementation 1) not yet
// degraded answer HSA_ERROR where the polygons matter.
#include <hsa/geom/brep.h>

struct vnitemlist;
struct vnsymbology;
struct vnsymbologylist;

// A sheet of one face (coplanar faces are merged first) split into its outer wire, a list of one
// closed wire B-rep (an exact circle stays one), and one item per hole. Each hole item is a
// `vnbreplist*` of its curves as wires: straight edges as two-point lines, a hole stroked from a
// circle (at least 72 equal chords on one circle) as one exact full arc; the list frees them.
// Solids, wires and sheets that stay several faces: HSA_ERROR.
HSA_HOST_API StatusInt hsaVNBrep_drop(const vnbrep* b, vnbreplist** boundary, vnitemlist** holes);
// In place: coplanar faces of one material and type joined where they touch (Clipper union in
// their plane), collinear points removed. The tolerance (<= 0: the point tolerance) decides
// coplanarity and collinearity. Wires are left as they are.
HSA_HOST_API StatusInt hsaVNBrep_mergeFaces(vnbrep* b, double tolerance);
// In place: every polygonal sheet of the list as by hsaVNBrep_mergeFaces at the point tolerance.
HSA_HOST_API StatusInt hsaVNBrepList_sheetSimplify(vnbreplist* list);
// As hsaVNBrep_getPolyList; each polygon carries its face's material and type and the B-rep's symbology.
HSA_HOST_API StatusInt hsaVNBrep_getPolyList2(const vnbrep* b, vnpolylist** out);
// The same polygons into *list: a new list when null, else the caller's list, emptied, whose
// polygons' storage serves again (one B-rep read after another). On failure the list is unchanged.
HSA_HOST_API StatusInt hsaVNBrep_fillPolyList(const vnbrep* b, vnpolylist** list);
// A new list of one symbology: the B-rep's colour, style, weight and level, and the material its
// faces share (none when they differ).
HSA_HOST_API StatusInt hsaVNBrep_getSymbology2(const vnbrep* b, vnsymbologylist** out);
// The record on every B-rep: colour, style, weight, level (a level name resolved in the active
// model, created when missing), and its material, when it names one, on every face.
HSA_HOST_API StatusInt hsaVNBrepList_setSymbology2(vnbreplist* list, const vnsymbology* symbology);
// Sheets only: perimeter (outer and holes), area, area centroid.
HSA_HOST_API StatusInt hsaVNBrep_sheetGetMassProperties(const vnbrep* b, double* perimeter, double* area,
                                                        DPoint3d* centroid);
// Journalled (kind "display": mode and B-rep count); nothing is drawn.
HSA_HOST_API StatusInt hsaVNBrepList_display(const vnbreplist* list, int mode);
// In place: the kept placement of every wire re-orthonormalised (x kept).
HSA_HOST_API StatusInt hsaVNBrepList_fixTransform(vnbreplist* list);
// Closed planar curves of the element and its components (shapes with holes, complex shapes,
// closed line strings and chains, ellipses) projected onto the plane along its normal, one sheet
// each, facing along the normal, with the element's symbology. HSA_ERROR when there is none.
HSA_HOST_API StatusInt hsaVNBrepList_constructFromElmDscrPlanar(vnbreplist** out, const KCElementDescr* descr,
                                                                const vnplane* plane);
// Bodies of any element, cells and shared cells by their components' bodies, every B-rep
// polygonal (exact ones faceted at the tolerance). HSA_ERROR when nothing gives a body.
HSA_HOST_API StatusInt hsaVNBrepList_constructFacettedFromElmDscr(vnbreplist** out, const KCElementDescr* descr,
                                                                  double tolerance = 0.1);
