/*
 * Implements the arithmetic of the geometry value types: point distances, range tests, 3x3
 * rotation products and 3x4 transforms whose fourth column holds the translation. Transforms are
 * handled as a 3x3 linear part plus that translation, which composition, inversion and the
 * identity test all rely on.
 */
#include <hsa/geomtypes.h>

#include <cmath>
#include <cstring>

double DPoint3d::DistanceSquared(const DPoint3d& o) const {
  const double dx = x - o.x, dy = y - o.y, dz = z - o.z;
  return dx * dx + dy * dy + dz * dz;
}
double DPoint3d::Distance(const DPoint3d& o) const { return std::sqrt(DistanceSquared(o)); }

DRange3d DRange3d::Empty() { return DRange3d{}; }
// An empty range has diagonal 0 rather than the distance between its corners.
double DRange3d::DiagonalDistance() const { return IsEmpty() ? 0 : low.Distance(high); }
// Comparisons are inclusive, so ranges that only touch at a face or corner intersect; an empty
// range intersects nothing.
bool DRange3d::IntersectsWith(const DRange3d& o) const {
  if (IsEmpty() || o.IsEmpty()) return false;
  return low.x <= o.high.x && o.low.x <= high.x && low.y <= o.high.y && o.low.y <= high.y && low.z <= o.high.z &&
         o.low.z <= high.z;
}

void RotMatrix::multiply(const RotMatrix& a, const RotMatrix& b) {
  // The product goes into a temporary so that a.multiply(a, b) still reads the original a.
  RotMatrix r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += a.form3d[i][k] * b.form3d[k][j];
      r.form3d[i][j] = s;
    }
  *this = r;
}
void RotMatrix::multiply(DPoint3d& p) const {
  // The copy lets each row read the original coordinates after p.x has been overwritten.
  const DPoint3d q = p;
  p.x = form3d[0][0] * q.x + form3d[0][1] * q.y + form3d[0][2] * q.z;
  p.y = form3d[1][0] * q.x + form3d[1][1] * q.y + form3d[1][2] * q.z;
  p.z = form3d[2][0] * q.x + form3d[2][1] * q.y + form3d[2][2] * q.z;
}

Transform Transform::Identity() { return Transform{}; }

void Transform::InitFromOriginAndVectors(const DPoint3d& o, const DVec3d& x, const DVec3d& y, const DVec3d& z) {
  const DVec3d c[3] = {x, y, z};
  for (int col = 0; col < 3; ++col) {
    form3d[0][col] = c[col].x;
    form3d[1][col] = c[col].y;
    form3d[2][col] = c[col].z;
  }
  form3d[0][3] = o.x;
  form3d[1][3] = o.y;
  form3d[2][3] = o.z;
}

double Transform::Determinant() const {
  const auto& m = form3d;
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// The negated test also rejects a NaN determinant; on rejection *this is left unchanged. The
// linear part is the adjugate divided by det and the translation is -inverse*t; for example
// identity with translation (1,2,3) inverts to translation (-1,-2,-3).
bool Transform::InverseOf(const Transform& in) {
  const double det = in.Determinant();
  if (!(std::fabs(det) >= 1e-14)) return false;
  const auto& m = in.form3d;
  double inv[3][3];
  inv[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
  inv[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
  inv[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
  inv[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
  inv[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
  inv[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
  inv[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
  inv[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
  inv[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
  Transform r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r.form3d[i][j] = inv[i][j];
    r.form3d[i][3] = -(inv[i][0] * m[0][3] + inv[i][1] * m[1][3] + inv[i][2] * m[2][3]);
  }
  *this = r;
  return true;
}

// Applies b first and then this: the linear parts multiply and the translation becomes A*tb + ta.
Transform Transform::operator*(const Transform& b) const {
  Transform r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += form3d[i][k] * b.form3d[k][j];
      r.form3d[i][j] = s + (j == 3 ? form3d[i][3] : 0.0);
    }
  }
  return r;
}

// All 12 entries must lie within tol (inclusive) of a default-constructed Transform.
bool Transform::IsIdentity(double tol) const {
  const Transform id;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j)
      if (std::fabs(form3d[i][j] - id.form3d[i][j]) > tol) return false;
  return true;
}

// Bytewise comparison, so 0.0 and -0.0 differ while identical NaN bits compare equal.
bool operator==(const Transform& a, const Transform& b) { return std::memcmp(&a, &b, sizeof(Transform)) == 0; }
