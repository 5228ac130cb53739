#pragma once
// Preparation of host polygon lists for facetted output (shells and face sets):
// singular faces removed, non-planar polygons triangulated, closed bodies
// turned outward.

#include <vector>

#include <hsa/geomtypes.h>

struct vnpoly;
struct vnpolylist;

// open: the polygons form an open surface rather than a closed body. Removes
// singular faces at the point tolerance (small faces kept for closed bodies),
// triangulates non-planar polygons, and reverses a closed list whose signed
// volume is negative. False only when no polygon is left.
bool PolyList_PrepareShell(vnpolylist** list, bool open);
// The same; outerAreas, when it holds one per polygon of the list, is each one's outer area vector
// as hsaVNPolyList_reduceToCCWAreasInPlaceWithAreas answered it.
bool PolyList_PrepareShell(vnpolylist** list, bool open, const std::vector<DVec3d>* outerAreas);
// Every polygon that is not planar at the point tolerance is replaced by its
// triangles, which go to the end of the list in the order of the polygons they
// replace.
void PolyList_TriangulateNonPlanar(vnpolylist* list);
// Every vertex (holes too) closer to the polygon's plane than the tolerance; a
// negative tolerance means the point tolerance. A polygon without a plane is planar.
bool Poly_IsPlanar(const vnpoly* poly, double tolerance);
// The polygon's triangles (point tolerance) appended to *list, which is made
// when null. False when the polygon cannot be triangulated.
bool Poly_AppendTriangulation(const vnpoly* poly, vnpolylist** list);
