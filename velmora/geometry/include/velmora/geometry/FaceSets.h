#pragma once
// Host B-reps as polygonal face sets: each vertex and each colour written once
// per face set, faces with voids, and a colour map when the faces differ in
// rendering material.

#include <vector>

#include <ifc4/fwd.h>
#include <velmora/geometry/ItemList.h>

struct vnbrep;
struct vnpolylist;

// The B-rep's face sets, each styled from the B-rep and appended; false when none.
bool FaceSetBodies(vnbrep* brep, bool wantSolid, ItemList& items);
// One face set per lump of a closed B-rep (lumps of polygonal B-reps only when
// a solid is wanted), else one for the whole B-rep as an open surface.
void FaceSetsOfBrep(vnbrep* brep, bool wantSolid, std::vector<ifc4::IfcPolygonalFaceSet*>& out);
// The prepared polygons as one face set; null when none is left or no face can be made.
ifc4::IfcPolygonalFaceSet* PolyList_ToFaceSet(vnpolylist** list, bool open);
