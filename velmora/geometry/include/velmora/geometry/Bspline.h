#pragma once
// Host B-spline curves and surfaces as IFC4 B-spline entities with knots
// (rational subtypes for weighted ones). Knot values closer than 1e-7 to the
// last distinct one collapse into it with a higher multiplicity. A closed
// curve or surface is opened in place before it is written.

#include <ifc4/fwd.h>

struct KCBsplineCurve;
struct KCBsplineSurface;

// Control points of the given dimension; null with fewer than 2 poles.
ifc4::IfcBSplineCurveWithKnots* BsplineCurve(KCBsplineCurve* curve, int dimension);
// Control points in 3D; *closed (when given) is true when the surface is
// physically closed in both directions. Null on failure.
ifc4::IfcBSplineSurfaceWithKnots* BsplineSurface(KCBsplineSurface* surface, bool* closed = nullptr);
