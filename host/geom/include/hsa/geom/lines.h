#pragma once
// Lines and line lists, plane lists, open profiles closed in a range, and polygon-list extras
// (hole lists, symbology, materials, projection, counter-clockwise areas). Results: 0 success,
// HSA_ERROR (32768) failure. What construct/duplicate/get...List answers is the caller's.
#include <hsa/framework/forms.h>  // hsaVNPlaneList_getCount, _getPlane (const), _free
#include <hsa/framework/types.h>
#include <hsa/geom/brep.h>

struct vnline;      // a segment with symbology {colour, style, weight, level}
struct vnlinelist;  // ordered lines
struct vnholelist;  // the holes of one polygon, each as a polygon

// Lines.
HSA_HOST_API StatusInt hsaVNLine_construct(vnline** out, const DPoint3d* start, const DPoint3d* end);
HSA_HOST_API void hsaVNLine_free(vnline** line);
HSA_HOST_API StatusInt hsaVNLine_setPoints(vnline* line, const DPoint3d* start, const DPoint3d* end);
HSA_HOST_API StatusInt hsaVNLine_getPoints(const vnline* line, DPoint3d* start, DPoint3d* end);
HSA_HOST_API double hsaVNLine_getLength(const vnline* line);  // 0 for null
// Moves the chosen ends outward along the line by the amount (negative shortens); HSA_ERROR for a
// line of no length or a result that would turn the line round.
HSA_HOST_API StatusInt hsaVNLine_extend(vnline* line, int atStart, int atEnd, double amount);
// Keeps the piece from distance t1 to distance t2 along the line's direction, measured from its
// start (either may lie beyond the ends; t1 > t2 reverses it); HSA_ERROR for a line of no length.
HSA_HOST_API StatusInt hsaVNLine_adjustParamRange(vnline* line, double t1, double t2);
HSA_HOST_API StatusInt hsaVNLine_scale(vnline* line, double factor);  // about the origin

// Line lists.
HSA_HOST_API StatusInt hsaVNLineList_construct(vnlinelist** out);  // empty
HSA_HOST_API void hsaVNLineList_free(vnlinelist** list);
HSA_HOST_API StatusInt hsaVNLineList_append(vnlinelist* list, vnline** line);  // takes over the line
// Moves the lines of *other, symbology kept, to the end of list and frees *other.
HSA_HOST_API StatusInt hsaVNLineList_appendList(vnlinelist* list, vnlinelist** other);
HSA_HOST_API int hsaVNLineList_getCount(const vnlinelist* list);
HSA_HOST_API StatusInt hsaVNLineList_duplicate(vnlinelist** out, const vnlinelist* list);
HSA_HOST_API vnline* hsaVNLineList_getNext(vnlinelist* list, vnline* line);            // null line: the first
HSA_HOST_API StatusInt hsaVNLineList_transform(vnlinelist* list, const Transform* t);  // in place
// Colour and style set on every line; weight and level too unless given as the keep values.
HSA_HOST_API StatusInt hsaVNLineList_setSymbology(vnlinelist* list, int colour, int style, int weight = HSA_VN_KEEP,
                                                  uint32_t level = HSA_VN_KEEP_LEVEL);
// The first line's symbology (no material); HSA_ERROR for an empty list.
HSA_HOST_API StatusInt hsaVNLineList_getSymbologySingle(const vnlinelist* list, vnsymbology* out);
// One wire per line, with the line's symbology; HSA_ERROR for an empty list or a line of no length.
HSA_HOST_API StatusInt hsaVNBrepList_constructFromLineList(vnbreplist** out, const vnlinelist* lines);

// Plane lists (counted, read and freed with hsaVNPlaneList_getCount, _getPlane, _free).
HSA_HOST_API StatusInt hsaVNPlaneList_construct(vnplanelist** out);           // one unset plane
HSA_HOST_API vnplane* hsaVNPlaneList_getPlane(vnplanelist* list, int index);  // the list's, to fill
// Takes over *other: its planes follow those of *list; a null *list simply becomes *other.
HSA_HOST_API StatusInt hsaVNPlaneList_append(vnplanelist** list, vnplanelist** other);
// A new list of one plane: the line string's (hsaVNLineString_calculatePlane).
HSA_HOST_API StatusInt hsaVNLineString_getPlane(const vnlinestring* s, vnplanelist** out);

// In place: an open planar curve (line, line string, arc, chain) becomes a closed shape (6) in the
// plane (null: the curve's own plane). The corners (e.g. of a range) projected onto the plane
// bound the area; the curve's end segments are extended to that outline, and the shape is the
// part of the outline on the curve's left about the plane's normal, counter-clockwise about it.
// HSA_ERROR (descriptor untouched) for a closed curve, a curve that does not divide the outline
// or corners spanning no area.
HSA_HOST_API StatusInt hsaVNElmdscr_closeOpenProfile(KCElementDescr** descr, const DPoint3d* corners, int n,
                                                     const vnplane* plane = nullptr);

// Polygon extras ("single": the first polygon of the list).
HSA_HOST_API StatusInt hsaVNPolyList_getHoleListSingle(const vnpolylist* list, vnholelist** out);  // may be empty
HSA_HOST_API int hsaVNHoleList_getCount(const vnholelist* holes);
HSA_HOST_API vnpoly* hsaVNHoleList_getPoly(vnholelist* holes, int index);  // the list's; null out of range
HSA_HOST_API void hsaVNHoleList_free(vnholelist** holes);
// Colour, style, weight, level and rendering material of the first polygon.
HSA_HOST_API StatusInt hsaVNPolyList_getSymbologySingle(const vnpolylist* list, vnsymbology* out);
// The same for one polygon of a list.
HSA_HOST_API StatusInt hsaVNPoly_getSymbology(const vnpoly* p, vnsymbology* out);
// Every polygon has the same rendering material (none counts as one; an empty list is uniform).
HSA_HOST_API bool hsaVNPolyList_hasUniformMaterials(const vnpolylist* list);
// In place: every point (holes too) moved along the direction onto the plane. HSA_ERROR, nothing
// moved, when the direction is parallel to the plane or a point would move farther than maxDistance.
HSA_HOST_API StatusInt hsaVNPoly_projectOnPlane(vnpoly* p, const vnplane* plane, const DVec3d* direction,
                                                double maxDistance);
// The polygons as areas: a polygon lying in a larger coplanar polygon of the opposite orientation
// (clockwise against its counter-clockwise) becomes a hole of the smallest such polygon; the
// others are kept as they are (degenerate ones dropped). True, with the new list in *out, when
// any polygon is kept; false with *out null otherwise.
HSA_HOST_API bool hsaVNPolyList_reduceToCCWAreas(const vnpolylist* list, vnpolylist** out);
// The same in the list itself, its polygons moved instead of copied; false, the list unchanged,
// when no polygon is kept.
HSA_HOST_API bool hsaVNPolyList_reduceToCCWAreasInPlace(vnpolylist* list);
// The same, with the area vector of each kept polygon's outer loop written to outerAreas[0 ..
// max - 1] in the list's new order (hsaVNPoly_getAreaAndNormalOf takes it); room for the list's
// count at the call serves every answer.
HSA_HOST_API bool hsaVNPolyList_reduceToCCWAreasInPlaceWithAreas(vnpolylist* list, DVec3d* outerAreas, int max);
