#pragma once
// Profile definitions of planar host B-reps lying in z = 0 (host units in,
// project units out, ProfileType AREA): a rectangle, circle or ellipse where
// the filter allows parameterised profiles and the host recognises the shape,
// otherwise an arbitrary closed profile with or without voids, and a
// composite profile for several areas. Every builder answers null when its
// class is excluded or the host cannot give its data; profiles are made fresh
// for every use and never shared.

#include <vector>

#include <hsa/geomtypes.h>
#include <ifc4/fwd.h>

struct vnbrep;
struct vnbreplist;
struct vnpolylist;

// One B-rep: its profile named after the name (none when null). Several: an
// IfcCompositeProfileDef of the profiles of every B-rep that gives one, named
// so; null when IfcCompositeProfileDef is excluded or no B-rep gives a profile.
ifc4::IfcProfileDef* Profile_FromBrepList(vnbreplist* breps, const wchar_t* name);
// The parameterised profile of a recognised rectangle, circle or ellipse
// where allowed, else the arbitrary profile of its outline and holes.
ifc4::IfcProfileDef* Profile_FromBrep(vnbrep* brep);

// A rectangle of sides x and y whose frame t sits at a corner, x along the
// first side: the profile is placed at the rectangle's centre.
ifc4::IfcRectangleProfileDef* RectangleProfile(double x, double y, const Transform& t);
// Frame at the centre.
ifc4::IfcCircleProfileDef* CircleProfile(const Transform& t, double radius);
ifc4::IfcCircleProfileDef* CircleProfile_FromBrep(vnbrep* brep);
ifc4::IfcEllipseProfileDef* EllipseProfile_FromBrep(vnbrep* brep);

// The first polygon's outline as an IfcArbitraryClosedProfileDef.
ifc4::IfcArbitraryClosedProfileDef* ArbitraryClosedProfile_FromPolyList(const vnpolylist* list);
// Outline and holes: an IfcArbitraryProfileDefWithVoids when there are holes.
ifc4::IfcArbitraryClosedProfileDef* ArbitraryProfile_FromBrep(vnbrep* brep);
// The 2D outer curve and hole curves of a planar B-rep; outer null when none.
void Brep_ProfileCurves(vnbrep* brep, ifc4::IfcCurve*& outer, std::vector<ifc4::IfcCurve*>& inner);
