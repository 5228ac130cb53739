#pragma once
// Plain value-geometry structs of the host (lengths in UOR, angles in radians). The small calls made
// per point are defined here so that they inline across the library boundary.
#include <hsa/core/status.h>

#include <algorithm>
#include <cmath>

inline constexpr double fc_epsilon = 1e-14;
inline constexpr double fc_nearZero = 1e-14;

struct DPoint2d {
  double x = 0, y = 0;
};

struct DPoint3d {
  double x = 0, y = 0, z = 0;
  HSA_HOST_API double DistanceSquared(const DPoint3d& other) const;
  HSA_HOST_API double Distance(const DPoint3d& other) const;
  bool IsFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
  bool operator==(const DPoint3d&) const = default;
};

struct DVec3d {
  double x = 0, y = 0, z = 0;
  // Scales to unit length; answers the original length (0 leaves the vector untouched).
  double Normalize() {
    const double m = Magnitude();
    if (m > 0) {
      x /= m;
      y /= m;
      z /= m;
    }
    return m;
  }
  double Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  bool IsFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
  bool operator==(const DVec3d&) const = default;
};

struct DRange2d {
  DPoint2d low{1, 1}, high{0, 0};  // empty when low > high
};

struct DRange3d {
  DPoint3d low{1, 1, 1}, high{0, 0, 0};  // empty when low > high
  HSA_HOST_API static DRange3d Empty();
  bool IsEmpty() const { return low.x > high.x || low.y > high.y || low.z > high.z; }
  // Forced: the compiler keeps it out of line where a loop extends by ranges.
  [[gnu::always_inline]] void Extend(const DPoint3d& p) {
    if (IsEmpty()) {
      low = high = p;
      return;
    }
    low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
  }
  void Extend(const DRange3d& r) {
    if (r.IsEmpty()) return;
    Extend(r.low);
    Extend(r.high);
  }
  HSA_HOST_API double DiagonalDistance() const;
  // Touching ranges intersect.
  HSA_HOST_API bool IntersectsWith(const DRange3d& other) const;
};

struct RotMatrix {
  double form3d[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // this = a * b
  HSA_HOST_API void multiply(const RotMatrix& a, const RotMatrix& b);
  HSA_HOST_API void multiply(DPoint3d& p) const;
};

// Three rows, each the matrix row followed by the translation component.
struct Transform {
  double form3d[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  HSA_HOST_API static Transform Identity();
  HSA_HOST_API void InitFromOriginAndVectors(const DPoint3d& origin, const DVec3d& x, const DVec3d& y, const DVec3d& z);
  // false when the matrix is singular (|det| < 1e-14); this is left unchanged then.
  HSA_HOST_API bool InverseOf(const Transform& in);
  DPoint3d Multiply(const DPoint3d& p) const {
    const auto& m = form3d;
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
  }
  DVec3d MultiplyVector(const DVec3d& v) const {
    const auto& m = form3d;
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
  }
  HSA_HOST_API Transform operator*(const Transform& b) const;
  HSA_HOST_API double Determinant() const;
  HSA_HOST_API bool IsIdentity(double tolerance = 1e-12) const;
};
HSA_HOST_API bool operator==(const Transform& a, const Transform& b);  // as 96 bytes

struct RgbColorDef {
  unsigned char red = 0, green = 0, blue = 0;
};

// Unit definition: base 1 = length; system 1 English, 2 metric.
struct UnitDefinition {
  int base = 1;
  int system = 2;
  // `numerator` of this unit make `denominator` metres (mm: 1000 / 1; mile: 1 / 1609.344).
  double numerator = 1;
  double denominator = 1;
  wchar_t label[32] = {};
  int number = 0;  // standard number, 0 when none
  // A value in `from` times f is the value in this unit (mm to m: 0.001); f untouched on failure.
  HSA_HOST_API StatusInt GetConversionFactorFrom(double& f, const UnitDefinition& from) const;
};
