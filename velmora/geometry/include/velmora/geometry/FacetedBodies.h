#pragma once
// Host B-reps as facetted B-reps (closed shells) or shell-based surface models
// (open shells) of poly loops over the export's shared points.

#include <ifc4/fwd.h>
#include <velmora/geometry/ItemList.h>

struct vnbrep;
struct vnpolylist;

// The B-rep's facetted item, styled from the B-rep and appended; false when none.
bool FacetedBody(vnbrep* brep, ItemList& items);
// An IfcFacetedBrep of a closed shell, an IfcShellBasedSurfaceModel of an open one; null when no shell.
ifc4::IfcGeometricRepresentationItem* Brep_ToFacetedSolidOrSurface(vnbrep* brep, bool open);
// The B-rep's prepared polygons as a shell: IfcClosedShell, or IfcOpenShell when open or a face failed.
ifc4::IfcConnectedFaceSet* Brep_ToShell(vnbrep* brep, bool open);
// One face per polygon (outer bound and hole bounds); a polygon without face opens the shell. Null without faces.
ifc4::IfcConnectedFaceSet* PolyList_ToShell(vnpolylist* list, bool open);
