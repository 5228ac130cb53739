/*
 * Geometry helpers over Transform, whose form3d[r][0..2] columns are the x, y and z axis vectors
 * and whose form3d[r][3] column is the origin, together with point, vector and range tests.
 * Wrappers return without effect, or return false or HSA_ERROR, when a required pointer is null,
 * so outputs keep their old contents in that case.
 */
#include <hsa/core/cvx.h>

#include <cmath>

void cvxTransform_initIdentity(Transform* t) {
  if (t) *t = Transform{};
}

void cvxTransform_setTranslation(Transform* t, const DPoint3d* p) {
  if (!t || !p) return;
  t->form3d[0][3] = p->x;
  t->form3d[1][3] = p->y;
  t->form3d[2][3] = p->z;
}

// An index outside 0..2 leaves `c` unchanged.
void cvxTransform_getMatrixColumn(const Transform* t, DVec3d* c, int i) {
  if (!t || !c || i < 0 || i > 2) return;
  *c = {t->form3d[0][i], t->form3d[1][i], t->form3d[2][i]};
}

void cvxTransform_getOriginAndVectors(const Transform* t, DPoint3d* o, DVec3d* x, DVec3d* y, DVec3d* z) {
  if (!t) return;
  if (o) *o = {t->form3d[0][3], t->form3d[1][3], t->form3d[2][3]};
  cvxTransform_getMatrixColumn(t, x, 0);
  cvxTransform_getMatrixColumn(t, y, 1);
  cvxTransform_getMatrixColumn(t, z, 2);
}

void cvxTransform_initFromOriginAndVectors(Transform* t, const DPoint3d* o, const DVec3d* x, const DVec3d* y,
                                           const DVec3d* z) {
  if (t && o && x && y && z) t->InitFromOriginAndVectors(*o, *x, *y, *z);
}

void cvxTransform_initFrom3DPoint3d(Transform* t, const DPoint3d* o, const DVec3d* x, const DVec3d* y) {
  if (!t || !o || !x || !y) return;
  // z is the cross product x × y, not normalized. For example, x = (1,0,0) and y = (0,1,0) give z
  // = (0,0,1), while x = (2,0,0) and y = (0,3,0) give z = (0,0,6).
  const DVec3d z{x->y * y->z - x->z * y->y, x->z * y->x - x->x * y->z, x->x * y->y - x->y * y->x};
  t->InitFromOriginAndVectors(*o, *x, *y, z);
}

// A null translation becomes the default point.
void cvxTransform_initFromMatrixAndTranslation(Transform* t, const RotMatrix* m, const DPoint3d* p) {
  if (!t || !m) return;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t->form3d[i][j] = m->form3d[i][j];
  const DPoint3d zero;
  cvxTransform_setTranslation(t, p ? p : &zero);
}

// The origin is p1, and the x axis points from p1 toward p2 in XY, normalized. The y axis is x
// turned 90° counter-clockwise, and z points up. Coincident points fall back to the world x axis.
// For example, p1 = (0,0) and p2 = (0,2) give x = (0,1,0) and y = (-1,0,0). The two int parameters
// are ignored.
void cvxTransform_initFrom2Points(Transform* t, const DPoint3d* p2, const DPoint3d* p1, int, int) {
  if (!t || !p1 || !p2) return;
  DVec3d x{p2->x - p1->x, p2->y - p1->y, 0};
  if (x.Normalize() == 0) x = {1, 0, 0};
  const DVec3d y{-x.y, x.x, 0}, z{0, 0, 1};
  t->InitFromOriginAndVectors(*p1, x, y, z);
}

void cvxTransform_multiplyTransformTransform(Transform* out, const Transform* a, const Transform* b) {
  if (out && a && b) *out = *a * *b;
}

void cvxTransform_multiplyComponents(const Transform* t, DPoint3d* p, double x, double y, double z) {
  if (t && p) *p = t->Multiply(DPoint3d{x, y, z});
}

// Transforms all eight corners and takes their range, so a rotated box yields a larger
// axis-aligned box. An empty input gives a default-constructed range.
void cvxTransform_multiplyRange(const Transform* t, DRange3d* out, const DRange3d* in) {
  if (!t || !out || !in) return;
  DRange3d r;
  if (!in->IsEmpty())
    for (int k = 0; k < 8; ++k)
      r.Extend(t->Multiply(
          DPoint3d{k & 1 ? in->high.x : in->low.x, k & 2 ? in->high.y : in->low.y, k & 4 ? in->high.z : in->low.z}));
  *out = r;
}

// Multiplies column j by s[j], which scales each axis vector; the translation column is left
// untouched.
void cvxTransform_scaleMatrixColumns(Transform* out, const Transform* in, double x, double y, double z) {
  if (!out || !in) return;
  Transform r = *in;
  const double s[3] = {x, y, z};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.form3d[i][j] *= s[j];
  *out = r;
}

bool cvxTransform_isIdentity(const Transform* t) { return t && t->IsIdentity(1e-12); }

StatusInt cvxTransform_invertTransform(Transform* out, const Transform* in) {
  if (!out || !in) return HSA_ERROR;
  Transform r;
  if (!r.InverseOf(*in)) return HSA_ERROR;
  *out = r;
  return HSA_SUCCESS;
}

// A negative determinant of the transform means the axes include a reflection.
bool hsaTMatrix_containsReflection(const Transform* t) { return t && t->Determinant() < 0; }

void hsaTMatrix_multiply(Transform* out, const Transform* a, const Transform* b) {
  cvxTransform_multiplyTransformTransform(out, a, b);
}

// The offset is given in the transform's own axes. It is rotated by the matrix and then added to
// the translation. For example, with a 90° rotation about Z, (1,0,0) adds (0,1,0).
void hsaTMatrix_translate(Transform* out, const Transform* in, double x, double y, double z) {
  if (!out || !in) return;
  Transform r = *in;
  const DVec3d d = in->MultiplyVector(DVec3d{x, y, z});
  r.form3d[0][3] += d.x;
  r.form3d[1][3] += d.y;
  r.form3d[2][3] += d.z;
  *out = r;
}

void cvxDVec3d_multiplyTransformDVec3d(const Transform* t, DVec3d* out, const DVec3d* in) {
  if (t && out && in) *out = t->MultiplyVector(*in);
}

bool cvxDVec3d_equalTolerance(const DVec3d* a, const DVec3d* b, double tol) {
  return a && b && std::fabs(a->x - b->x) <= tol && std::fabs(a->y - b->y) <= tol && std::fabs(a->z - b->z) <= tol;
}

bool cvxDPoint3d_pointEqualTolerance(const DPoint3d* a, const DPoint3d* b, double tol) {
  return a && b && std::fabs(a->x - b->x) <= tol && std::fabs(a->y - b->y) <= tol && std::fabs(a->z - b->z) <= tol;
}

// True when `in` lies within `out`, with bounds inclusive; an empty range on either side gives
// false.
bool cvxDRange3d_isContained(const DRange3d* in, const DRange3d* out) {
  if (!in || !out || in->IsEmpty() || out->IsEmpty()) return false;
  return in->low.x >= out->low.x && in->low.y >= out->low.y && in->low.z >= out->low.z && in->high.x <= out->high.x &&
         in->high.y <= out->high.y && in->high.z <= out->high.z;
}

// An inverted range (low > high) never overlaps. Touching edges count as overlapping.
bool cvxDRange2d_checkOverlap(const DRange2d* a, const DRange2d* b) {
  if (!a || !b || a->low.x > a->high.x || a->low.y > a->high.y || b->low.x > b->high.x || b->low.y > b->high.y)
    return false;
  return a->low.x <= b->high.x && b->low.x <= a->high.x && a->low.y <= b->high.y && b->low.y <= a->high.y;
}

bool cvxDRange3d_checkOverlap(const DRange3d* a, const DRange3d* b) { return a && b && a->IntersectsWith(*b); }

// Fewer than three points are colinear by definition. The farthest pair, found in O(n²), defines
// the line. If every point lies within tol of another, the set counts as colinear. Otherwise each
// point must lie within tol of the line; for example, (0,0), (2,0) and (1,0.1) pass with tol 0.2.
bool cvxGeom_isUnorderedDPoint3dArrayColinear(const DPoint3d* p, int n, double tol) {
  if (!p || n < 0) return false;
  if (n < 3) return true;
  // The line through the two farthest points.
  int a = 0, b = 0;
  double best = -1;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      const double d = p[i].DistanceSquared(p[j]);
      if (d > best) {
        best = d;
        a = i;
        b = j;
      }
    }
  if (best <= tol * tol) return true;
  const DVec3d dir{p[b].x - p[a].x, p[b].y - p[a].y, p[b].z - p[a].z};
  for (int i = 0; i < n; ++i) {
    DPoint3d proj;
    cvxGeom_projectPointToRay(&proj, &p[i], &p[a], &dir);
    if (proj.DistanceSquared(p[i]) > tol * tol) return false;
  }
  return true;
}

// Returns the parameter t such that proj = origin + t·dir; for example, t = 1 at origin + dir. A
// zero `dir` gives t = 0 and proj = origin. A null point, origin or dir returns 0 and leaves proj
// unwritten.
double cvxGeom_projectPointToRay(DPoint3d* proj, const DPoint3d* point, const DPoint3d* origin, const DVec3d* dir) {
  if (!point || !origin || !dir) return 0;
  const double dd = dir->x * dir->x + dir->y * dir->y + dir->z * dir->z;
  const double t =
      dd > 0
          ? ((point->x - origin->x) * dir->x + (point->y - origin->y) * dir->y + (point->z - origin->z) * dir->z) / dd
          : 0;
  if (proj) *proj = {origin->x + t * dir->x, origin->y + t * dir->y, origin->z + t * dir->z};
  return t;
}

// Works in XY only. It returns 0 when the point lies within tol of an edge, 1 when inside, and -1
// when outside or when there are fewer than three vertices. Inside is decided by even-odd
// crossings of a ray toward +x.
int cvxGeom_XYPolygonParity(const DPoint3d* pt, const DPoint3d* poly, int n, double tol) {
  if (!pt || !poly || n < 3) return -1;
  bool inside = false;
  for (int i = 0, j = n - 1; i < n; j = i++) {
    const DPoint3d& a = poly[j];
    const DPoint3d& b = poly[i];
    // On the edge a-b (XY) within the tolerance.
    const double ex = b.x - a.x, ey = b.y - a.y, len2 = ex * ex + ey * ey;
    double t = len2 > 0 ? ((pt->x - a.x) * ex + (pt->y - a.y) * ey) / len2 : 0;
    // Clamps to the segment, so the distance is measured to the edge itself rather than to its
    // infinite line.
    t = std::fmax(0, std::fmin(1, t));
    const double dx = a.x + t * ex - pt->x, dy = a.y + t * ey - pt->y;
    if (dx * dx + dy * dy <= tol * tol) return 0;
    // Half-open straddle test, so a vertex is counted once. Horizontal edges never straddle, so ey
    // is never zero in the division.
    if ((a.y > pt->y) != (b.y > pt->y) && pt->x < a.x + (pt->y - a.y) * ex / ey) inside = !inside;
  }
  return inside ? 1 : -1;
}

bool cvxTrig_equalAngles(double a, double b) {
  // The remainder falls in [-π, π], so that 0 and 2π compare equal.
  const double d = std::remainder(a - b, 2 * M_PI);
  return std::fabs(d) <= 1e-10;
}

// 0 maps to 2π and any other angle to 2π − a; for example, π/2 gives 3π/2.
double cvxTrig_complementaryAngle(double a) { return a == 0 ? 2 * M_PI : 2 * M_PI - a; }
