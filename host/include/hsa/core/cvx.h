/*
 * Declares the host's geometry routines over the value types of hsa/geomtypes.h. The transform
 * routines build a Transform from an origin and axis vectors, a matrix and a translation, or two
 * points. They also combine, scale, translate and invert transforms, and apply them to
 * coordinates, vectors and ranges. The remaining routines compare vectors and points within a
 * tolerance, test ranges for containment and overlap, and answer collinearity, ray projection, XY
 * polygon parity and angle questions. Results come back through pointer arguments or as return
 * values.
 */
#pragma once
// Value-geometry functions on points, vectors, ranges and transforms.
#include <hsa/geomtypes.h>

HSA_HOST_API void cvxTransform_initIdentity(Transform* t);
HSA_HOST_API void cvxTransform_setTranslation(Transform* t, const DPoint3d* p);
HSA_HOST_API void cvxTransform_getMatrixColumn(const Transform* t, DVec3d* column, int index);
HSA_HOST_API void cvxTransform_getOriginAndVectors(const Transform* t, DPoint3d* origin, DVec3d* x, DVec3d* y,
                                                   DVec3d* z);
HSA_HOST_API void cvxTransform_initFromOriginAndVectors(Transform* t, const DPoint3d* origin, const DVec3d* x,
                                                        const DVec3d* y, const DVec3d* z);
// z = x cross y.
HSA_HOST_API void cvxTransform_initFrom3DPoint3d(Transform* t, const DPoint3d* origin, const DVec3d* x,
                                                 const DVec3d* y);
HSA_HOST_API void cvxTransform_initFromMatrixAndTranslation(Transform* t, const RotMatrix* m, const DPoint3d* p);
// x along p1 -> p2 in the XY plane, z up, origin p1 (arguments p2, p1, 0, 1).
HSA_HOST_API void cvxTransform_initFrom2Points(Transform* t, const DPoint3d* p2, const DPoint3d* p1, int = 0, int = 1);
HSA_HOST_API void cvxTransform_multiplyTransformTransform(Transform* out, const Transform* a, const Transform* b);
HSA_HOST_API void cvxTransform_multiplyComponents(const Transform* t, DPoint3d* p, double x, double y, double z);
HSA_HOST_API void cvxTransform_multiplyRange(const Transform* t, DRange3d* out, const DRange3d* in);
HSA_HOST_API void cvxTransform_scaleMatrixColumns(Transform* out, const Transform* in, double x, double y, double z);
HSA_HOST_API bool cvxTransform_isIdentity(const Transform* t);
// HSA_ERROR when |det| < 1e-14.
HSA_HOST_API StatusInt cvxTransform_invertTransform(Transform* out, const Transform* in);
// A reflection is what makes the determinant of the matrix part negative, as a mirror does.
HSA_HOST_API bool hsaTMatrix_containsReflection(const Transform* t);
HSA_HOST_API void hsaTMatrix_multiply(Transform* out, const Transform* a, const Transform* b);
// Moves along its own axes.
HSA_HOST_API void hsaTMatrix_translate(Transform* out, const Transform* in, double x, double y, double z);
HSA_HOST_API void cvxDVec3d_multiplyTransformDVec3d(const Transform* t, DVec3d* out, const DVec3d* in);
HSA_HOST_API bool cvxDVec3d_equalTolerance(const DVec3d* a, const DVec3d* b, double tolerance);
HSA_HOST_API bool cvxDPoint3d_pointEqualTolerance(const DPoint3d* a, const DPoint3d* b, double tolerance);
// The two arguments are not interchangeable, because containment is not symmetric, unlike the two
// overlap tests below.
HSA_HOST_API bool cvxDRange3d_isContained(const DRange3d* inner, const DRange3d* outer);
HSA_HOST_API bool cvxDRange2d_checkOverlap(const DRange2d* a, const DRange2d* b);
HSA_HOST_API bool cvxDRange3d_checkOverlap(const DRange3d* a, const DRange3d* b);
HSA_HOST_API bool cvxGeom_isUnorderedDPoint3dArrayColinear(const DPoint3d* points, int n, double tolerance);
HSA_HOST_API double cvxGeom_projectPointToRay(DPoint3d* projection, const DPoint3d* point, const DPoint3d* origin,
                                              const DVec3d* direction);
// < 0 outside, 0 on the boundary, > 0 inside (XY).
HSA_HOST_API int cvxGeom_XYPolygonParity(const DPoint3d* point, const DPoint3d* polygon, int n, double tolerance);
// Unlike the point and vector comparisons above, this takes no tolerance argument.
HSA_HOST_API bool cvxTrig_equalAngles(double a, double b);
// a -> 2 pi - a; 0 -> a full turn.
HSA_HOST_API double cvxTrig_complementaryAngle(double a);
