#pragma once
// Assemblies: bodies embedded in host elements, an element that makes a space from bodies, frame
// assemblies (3D chain, perforation polygons, range), stair synchronisation and stair parts.
// Results: 0 success, HSA_ERROR (32768) failure or "not available"; what is answered belongs to
// the caller.
#include <hsa/framework/types.h>
#include <hsa/geom/brep.h>

// Embedded bodies: one element per B-rep, a solid element (19) for a solid, a surface (18) for a
// sheet, flagged "embeddedBrep", whose components are its faces as shapes (6, holes kept) in
// face order; `hsaVNBrepList_constructFromElmdscr` of the element answers the B-rep again.
// The element takes the B-rep's symbology and the label {kind "ebrep", type = kind} (kind 4
// doors, 2 windows). Wires have nothing to embed: HSA_ERROR. A list gives a chain (`next`).
// The form display mode changes nothing here: the substitute displays nothing.
HSA_HOST_API StatusInt hsaVNBrep_getEmbeddedElmdscr(KCElementDescr** out, const vnbrep* brep, int, int formDisplayMode,
                                                    int kind);
HSA_HOST_API StatusInt hsaVNBrepList_getEmbeddedElmdscr(KCElementDescr** out, const vnbreplist* list, int,
                                                        int formDisplayMode, int kind);
// With space 1: a space element (framework cell, `space` record, spaceType 1) whose footprint is
// the bodies' plan outline at their lowest z (upward faces projected and united; the largest
// piece with its holes) and whose height is their z extent, so `hsaVNElmdscr_getSpaceNode`
// answers that space. Other values of space, or bodies without plan area: HSA_ERROR.
HSA_HOST_API StatusInt hsaVNBrepList_getElmdscr(KCElementDescr** out, const vnbreplist* list, int space);

// Frames.
// The frame's 3D element chain, a new copy: the record's `element` (a cell's components when it
// wraps several); without one and without parts, the frame's computed bodies as embedded elements
// (kind 4 doors, 2 windows). A frame whose parts are its body has no 3D chain: HSA_ERROR.
HSA_HOST_API StatusInt hsaVNFrame_get3DElmdscr(const vnframe* f, KCElementDescr** out);
// The perforation polygons: each perforator's profile, in model coordinates (the record's
// perforator, else the width x height rectangle in the local x-z plane placed by localCoords).
HSA_HOST_API StatusInt hsaVNFrame_getPerfoList(const vnframe* f, vnpolylist** out);
// Range of the frame's bodies where it now lies: its parts and 3D element, else its computed bodies.
HSA_HOST_API StatusInt hsaVNFrame_getRange(const vnframe* f, DRange3d* range);

// Stairs.
// Recomputes every flight's derived values from its parameters on the stair object (the design
// is not written): treads (default risers - 1), riser height = rise / risers when the run line
// climbs (p2 above p1), tread depth = run in plan / treads. HSA_ERROR for a flight without risers,
// without a run or without a riser height to keep.
HSA_HOST_API StatusInt hsaVNStairCase_synchronize(vnstaircase* s);
// A flight's B-reps, split so that they add up to the flight's body (`hsaVNStairCase_getBrepList`):
// the carriage (filtered: the body without its steps), the treads (one box per tread: the step
// block td x rh x width behind its riser board) and the risers (one board per tread-bearing
// riser, as deep as the nosing, at the step's front). HSA_ERROR when a part has nothing.
HSA_HOST_API StatusInt hsaVNFlight_getFilteredBrepList(vnflight* f, int, vnbreplist** out);
HSA_HOST_API StatusInt hsaVNFlight_getTreadBreps(vnflight* f, vnbreplist** out);
HSA_HOST_API StatusInt hsaVNFlight_getRiserBreps(vnflight* f, vnbreplist** out);
// Stringer `index` of the stair as extrusion recipes: (1) one sloped board per flight on the
// stringer's side, its lower edge on the line through the steps' inner corners, `height` deep
// square to the pitch, `thickness` thick outward; (2) landing pieces and (3) end pieces, which the
// record does not describe (answered null). Lists the caller frees; HSA_ERROR without any piece.
HSA_HOST_API StatusInt hsaVNStringer_createFormRecipeList(vnstaircase* s, int index, vnformrecipelist** flights,
                                                          vnformrecipelist** landings, vnformrecipelist** ends);
