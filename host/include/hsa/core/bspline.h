#pragma once
// B-spline curves and surfaces: conversion from elements, evaluation, stroking, knots.
#include <hsa/core/status.h>
#include <hsa/geomtypes.h>

struct KCElement;

struct KCBsplineParams {
  int order = 0;   // degree + 1
  int closed = 0;  // periodic: the first order - 1 poles follow the last
  int numPoles = 0;
  int numKnots = 0;  // the full knot vector (numberKnots of the above)
};

// Arrays are the host's (malloc); free with bspcurv_freeCurve / hsaBspline_freeSurface. When
// rational, poles are weighted (x w, y w, z w) and weights holds one weight per pole.
struct KCBsplineCurve {
  KCBsplineParams params;
  int rational = 0;
  DPoint3d* poles = nullptr;
  double* knots = nullptr;
  double* weights = nullptr;
};

struct KCBsplineBoundary {
  int numPoints = 0;
  DPoint2d* points = nullptr;  // (u, v)
};

// Pole (i, j) is poles[j * uParams.numPoles + i].
struct KCBsplineSurface {
  KCBsplineParams uParams, vParams;
  int rational = 0;
  DPoint3d* poles = nullptr;
  double* weights = nullptr;
  double* uKnots = nullptr;
  double* vKnots = nullptr;
  int numBounds = 0;
  KCBsplineBoundary* boundaries = nullptr;
  int holeOrigin = 0;
  bool outerBoundaryActive = false;
  bool IsOuterBoundaryActive() const { return outerBoundaryActive; }
};

// Types 21, 27; lines and line strings (order 2); arcs and ellipses (rational order 3).
HSA_HOST_API StatusInt hsaBspline_convertToCurve(KCBsplineCurve* curve, const KCElement* el);
// Types 6 (a planar shape: a bilinear patch over the outline's range in its plane, the outline and
// its holes as boundaries in (u, v) from 0 to 1), 23 (cone, rational, bounded by its parameter range)
// and 24.
HSA_HOST_API StatusInt hsaBspline_convertToSurface(KCBsplineSurface* surface, const KCElement* el);
HSA_HOST_API void bspcurv_freeCurve(KCBsplineCurve* curve);
HSA_HOST_API void hsaBspline_freeSurface(KCBsplineSurface* surface);
HSA_HOST_API void dlmSystem_hsaFree(void* memory);

// Parameters with a chord deviation below `step`, both ends included; *u is malloc'ed.
HSA_HOST_API StatusInt hsaBspline_strokeCurveToPoints(double** u, int* n, const KCBsplineCurve* curve, double step);
HSA_HOST_API StatusInt bspcurv_evaluateCurvePoint(DPoint3d* point, DPoint3d* tangent, const KCBsplineCurve* curve,
                                                  double u);
HSA_HOST_API StatusInt hsaBspline_evaluateCurvePoint(DPoint3d* point, DPoint3d* tangent, const KCBsplineCurve* curve,
                                                     double u);
namespace Corvane {
HSA_HOST_API StatusInt hsaBspline_getParameterRange(const KCBsplineCurve* curve, double* u0, double* u1);
}
HSA_HOST_API StatusInt hsaBspline_extractParameterRange(const KCBsplineCurve* curve, double* u0, double* u1);
HSA_HOST_API StatusInt hsaBspline_extractParameterRange(const KCBsplineSurface* surface, double* u0, double* u1,
                                                        double* v0, double* v1);
// Ends within 1e-9 of the size of the poles' range.
HSA_HOST_API bool hsaBspline_isPhysicallyClosed(const KCBsplineCurve* curve);
HSA_HOST_API bool hsaBspline_isPhysicallyClosedSurface(const KCBsplineSurface* surface, bool* uClosed, bool* vClosed);
// In place, same shape: a closed curve becomes an open one (its wrapped poles written out).
HSA_HOST_API StatusInt hsaBspline_openCurve(KCBsplineCurve* curve, double = 0);
HSA_HOST_API StatusInt hsaBspline_openSurface(KCBsplineSurface* surface, int direction);
// poles + order (open), poles + 2 order - 1 (closed); 0 for an invalid combination.
HSA_HOST_API int hsaBspline_numberKnots(int poles, int order, int closed);
// Uniform clamped vector of poles + order values.
HSA_HOST_API StatusInt hsaBspline_computeKnotVector(double* knots, int poles, int order, int closed);
HSA_HOST_API StatusInt hsaBspline_transformSurface(KCBsplineSurface* surface, const Transform* transform);
HSA_HOST_API StatusInt hsaBspline_evaluateSurfacePoint(DPoint3d* point, const KCBsplineSurface* surface, double u,
                                                       double v);
// direction 0: u constant (a curve in v); 1: v constant (a curve in u).
HSA_HOST_API StatusInt hsaBspline_extractIsoCurve(KCBsplineCurve* curve, const KCBsplineSurface* surface,
                                                  double parameter, int direction);
// Same points, opposite direction (a closed curve is opened first).
HSA_HOST_API StatusInt hsaBspline_reverseCurve(KCBsplineCurve* curve);
