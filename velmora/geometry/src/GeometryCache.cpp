/*
 * Turns host points, vectors and transforms into IFC4 entities of the design, and reads 3D
 * placements back into transforms. Cartesian points are rounded and directions rescaled when
 * extreme, then looked up in tolerance maps kept per coordinate count, so equal values share one
 * entity. Vertex points are shared per Cartesian point through a map keyed by that entity. Axis
 * placements, transformation operators and planes are built on those shared points and directions,
 * and the world placement is made once and kept. Free helpers round reals, bound brep lists and
 * transform ranges.
 */
#include <velmora/geometry/GeometryCache.h>

#include <algorithm>
#include <cmath>

#include <hsa/core/cvx.h>
#include <hsa/geom/brep.h>
#include <hsa/port/powers.h>
#include <ifc4/IfcAxis2Placement2D.h>
#include <ifc4/IfcAxis2Placement3D.h>
#include <ifc4/IfcCartesianPoint.h>
#include <ifc4/IfcCartesianTransformationOperator3D.h>
#include <ifc4/IfcCartesianTransformationOperator3DnonUniform.h>
#include <ifc4/IfcDirection.h>
#include <ifc4/IfcPlane.h>
#include <ifc4/IfcVertexPoint.h>
#include <velmora/geometry/ExportAccess.h>
#include <velmora/step/IfcInstances.h>
#include <zephrin/VnHelper.h>

namespace {

// Digits kept by RoundToSignificantDigits; a value whose rounded decimal exponent reaches 11 is
// rounded to a whole number instead.
constexpr int kSignificantDigits = 11;
// Tolerance of the direction map, applied to the components as Writable leaves them: ordinary
// vectors are not made unit, so (2,0,0) and (1,0,0) are different keys.
constexpr double kDirectionTolerance = 1e-7;
// The x scale must lie within this of the y scale, and the y scale within this of the z scale, for
// one uniform operator.
constexpr double kUniformScaleTolerance = 1e-7;
// A squared length at or below this, or one that is not finite, sends the vector through the
// rescaling in Writable; (1e-150, 0, 0) squares to 1e-300.
constexpr double kSquaredLengthFloor = 1e-200;

// The object's first attribute (Coordinates, DirectionRatios): the n values times scale, made at once.
void PutCoordinates(RoseObject* object, const double* v, int n, double scale) {
  // Only n values are scaled and written, so n must be at most 3.
  double scaled[3];
  for (int i = 0; i < n; ++i) scaled[i] = v[i] * scale;
  IfcExp_PutNumbers(object, scaled, n);
}

// A direction as it can be written: none for a vector of no length or one not finite; a vector whose
// squared length overflows or underflows (a transform scaled by 1e300) scaled to unit length.
bool Writable(DVec3d& v, int dimension) {
  if (dimension < 3) v.z = 0.0;
  const double largest = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
  // Testing the largest magnitude first rejects a zero vector before anything is squared.
  if (!std::isfinite(largest) || !(largest > 0.0)) return false;
  const double squared = v.x * v.x + v.y * v.y + v.z * v.z;
  // An ordinary length passes unchanged; an extreme one is divided by its largest component first,
  // so (1e200, 1e200, 0) becomes (1, 1, 0) and then unit.
  if (std::isfinite(squared) && squared > kSquaredLengthFloor) return true;
  v = {v.x / largest, v.y / largest, v.z / largest};
  v.Normalize();
  return true;
}

// The length of a vector, made unit: also where its squared length overflows; 0 when it has none.
double UnitLength(DVec3d& v) {
  const double largest = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
  if (!std::isfinite(largest) || !(largest > 0.0)) return 0.0;
  // Dividing by the largest component keeps the squares finite: (3e200, 4e200, 0) becomes (0.75,
  // 1, 0), Normalize gives 1.25, so 4e200 * 1.25 = 5e200 is returned and v ends as (0.6, 0.8, 0).
  v = {v.x / largest, v.y / largest, v.z / largest};
  return largest * v.Normalize();
}

}  // namespace

double RoundToSignificantDigits(double x) {
  // Magnitudes under 1e-7 become exactly 0, so tiny noise and -0 all give the same zero.
  if (std::fabs(x) < 1e-7) return 0.0;
  // k is the decimal exponent, rounded by adding 0.5 and truncating toward zero: 123.456 gives
  // log10 ≈ 2.09, so k = 2; 0.001 gives -2.5, so k = -2.
  const int k = static_cast<int>(std::log10(std::fabs(x)) + 0.5);
  if (k >= kSignificantDigits) return std::floor(x + 0.5);
  const int e = kSignificantDigits - k;
  const double m = pw::PowerOfTen(e);
  // e = 11 - k decimals are kept: for 123.456789012345, k = 2 and e = 9, so x * 1e9 + 0.5 floors
  // to 123456789012 and the result is 123.456789012.
  return std::floor(x * m + 0.5) / m;
}

CGeometryCache::CGeometryCache(double tolerance, double maxFacetLength)
    : m_tolerance(tolerance), m_maxFacetLength(maxFacetLength) {}

CGeometryCache::~CGeometryCache() = default;

// Rounds the caller's point in place, so the caller sees the value that was looked up and written;
// z is cleared below three dimensions.
ifc4::IfcCartesianPoint* CGeometryCache::CartesianPoint(DPoint3d& point, int dimension) {
  point.x = RoundToSignificantDigits(point.x);
  point.y = RoundToSignificantDigits(point.y);
  point.z = dimension >= 3 ? RoundToSignificantDigits(point.z) : 0.0;
  const int index = Index(dimension);
  std::unique_ptr<Map>& map = m_pointMaps[index];
  // Each coordinate count gets its own map, made on first use with the point tolerance.
  if (!map) map = std::make_unique<Map>(vgeo::PointTolerance());
  const DPoint3d p = point;
  // The factory captures the rounded copy and runs only when FindOrAdd needs a new entity; a
  // failed Create hands back nullptr.
  return static_cast<ifc4::IfcCartesianPoint*>(map->FindOrAdd(p.x, p.y, p.z, [&]() -> RoseObject* {
    auto* cp = ifc4::IfcCartesianPoint::Create(vgeo::Design());
    if (!cp) return nullptr;
    const double v[3] = {p.x, p.y, p.z};
    // Keys stay in host units; only the written coordinates are multiplied by the length scale,
    // and index + 1 of them are written.
    PutCoordinates(cp, v, index + 1, vgeo::LengthScale());
    return cp;
  }));
}

// Works on a copy so the caller's vector is not rescaled; a vector Writable rejects gives nullptr
// and makes no entity.
ifc4::IfcDirection* CGeometryCache::Direction(const DVec3d& given, int dimension) {
  DVec3d vector = given;
  if (!Writable(vector, dimension)) return nullptr;
  const int index = Index(dimension);
  std::unique_ptr<Map>& map = m_directionMaps[index];
  if (!map) map = std::make_unique<Map>(kDirectionTolerance);
  return static_cast<ifc4::IfcDirection*>(map->FindOrAdd(vector.x, vector.y, vector.z, [&]() -> RoseObject* {
    auto* d = ifc4::IfcDirection::Create(vgeo::Design());
    if (!d) return nullptr;
    const double v[3] = {vector.x, vector.y, vector.z};
    // Direction ratios carry no unit, so no length scale is applied.
    PutCoordinates(d, v, index + 1, 1.0);
    return d;
  }));
}

// Rounds a copy, then keeps one vertex per Cartesian point entity, so points that round together
// share a vertex.
ifc4::IfcVertexPoint* CGeometryCache::VertexPoint(const DPoint3d& point, int dimension) {
  DPoint3d copy = point;
  ifc4::IfcCartesianPoint* cp = CartesianPoint(copy, dimension);
  if (!cp) return nullptr;
  // operator[] inserts a null entry for a new point; a failed Create leaves it null, so the next
  // call for that point tries again.
  ifc4::IfcVertexPoint*& vertex = m_vertexMap[cp];
  if (!vertex) {
    vertex = ifc4::IfcVertexPoint::Create(vgeo::Design());
    if (vertex) vertex->VertexGeometry(cp);
  }
  return vertex;
}

ifc4::IfcAxis2Placement2D* CGeometryCache::Axis2Placement2D(const Transform& t) {
  if (!vgeo::IsClassAllowed(ifc4::IfcAxis2Placement2D::Domain())) return nullptr;
  DPoint3d origin;
  DVec3d x, y, z;
  // Only the origin and x are used; the 2D point drops the origin's z.
  cvxTransform_getOriginAndVectors(&t, &origin, &x, &y, &z);
  auto* p = ifc4::IfcAxis2Placement2D::Create(vgeo::Design());
  if (!p) return nullptr;
  p->Location(CartesianPoint(origin, 2));
  // A direction that cannot be written leaves the optional attribute unset.
  if (ifc4::IfcDirection* ref = Direction(x, 2)) p->RefDirection(ref);
  return p;
}

ifc4::IfcAxis2Placement3D* CGeometryCache::Axis2Placement3D(const Transform& t) {
  DPoint3d origin;
  DVec3d x, y, z;
  cvxTransform_getOriginAndVectors(&t, &origin, &x, &y, &z);
  auto* p = ifc4::IfcAxis2Placement3D::Create(vgeo::Design());
  if (!p) return nullptr;
  p->Location(CartesianPoint(origin, 3));
  // Axis and reference direction go together: without both the placement is the default one.
  ifc4::IfcDirection* axis = Direction(z, 3);
  ifc4::IfcDirection* ref = axis ? Direction(x, 3) : nullptr;
  if (axis && ref) {
    p->Axis(axis);
    p->RefDirection(ref);
  }
  return p;
}

ifc4::IfcAxis2Placement CGeometryCache::Axis2Placement(const Transform& t, int dimension) {
  // Any dimension but 3 gives a 2D placement; a placement that could not be made gives an empty
  // select.
  RoseObject* p = dimension == 3 ? static_cast<RoseObject*>(Axis2Placement3D(t)) : Axis2Placement2D(t);
  if (!p) return ifc4::IfcAxis2Placement();
  ifc4::IfcAxis2Placement select = ifc4::IfcAxis2Placement::Create(vgeo::Design());
  if (dimension == 3)
    select._IfcAxis2Placement3D(static_cast<ifc4::IfcAxis2Placement3D*>(p));
  else
    select._IfcAxis2Placement2D(static_cast<ifc4::IfcAxis2Placement2D*>(p));
  return select;
}

ifc4::IfcAxis2Placement CGeometryCache::WorldPlacement(int dimension) {
  if (dimension != 3) return ifc4::IfcAxis2Placement();
  // Built once from the identity and kept as the underlying entity, so later 3D calls wrap the
  // same placement.
  if (!m_worldPlacement) m_worldPlacement = Axis2Placement(Transform::Identity(), 3).get();
  return ifc4::IfcAxis2Placement(m_worldPlacement);
}

ifc4::IfcCartesianTransformationOperator3D* CGeometryCache::TransformationOperator(const Transform& t) {
  DPoint3d origin;
  DVec3d x, y, z;
  cvxTransform_getOriginAndVectors(&t, &origin, &x, &y, &z);
  // Each axis is made unit and its former length becomes that axis' scale.
  const double sx = UnitLength(x), sy = UnitLength(y), sz = UnitLength(z);
  // A scale of 0 or beyond the reals maps nothing that can be written.
  if (!(sx > 0.0 && sy > 0.0 && sz > 0.0) || !std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(sz))
    return nullptr;
  RoseDesign* design = vgeo::Design();
  ifc4::IfcCartesianTransformationOperator3D* op = nullptr;
  // Near-equal scales give one averaged scale, so (2, 2, 2) gives Scale 2, while (1, 1, 3) takes
  // the non-uniform operator with Scale, Scale2 and Scale3.
  if (std::fabs(sx - sy) < kUniformScaleTolerance && std::fabs(sy - sz) < kUniformScaleTolerance) {
    op = ifc4::IfcCartesianTransformationOperator3D::Create(design);
    if (!op) return nullptr;
    op->Scale((sx + sy + sz) / 3);
  } else {
    auto* nonUniform = ifc4::IfcCartesianTransformationOperator3DnonUniform::Create(design);
    if (!nonUniform) return nullptr;
    nonUniform->Scale(sx);
    nonUniform->Scale2(sy);
    nonUniform->Scale3(sz);
    op = nonUniform;
  }
  // The axes were made unit above, so their directions are written as unit ratios.
  op->Axis1(Direction(x, 3));
  op->Axis2(Direction(y, 3));
  op->Axis3(Direction(z, 3));
  op->LocalOrigin(CartesianPoint(origin, 3));
  return op;
}

ifc4::IfcPlane* CGeometryCache::Plane(const vnplane* plane) {
  Transform toLocal, toWorld;
  if (!plane || hsaVNTMatrix_fromPlane(plane, &toLocal, &toWorld) != HSA_SUCCESS) return nullptr;
  auto* p = ifc4::IfcPlane::Create(vgeo::Design());
  if (!p) return nullptr;
  // Only toWorld, from the plane's frame to world, is used for the position.
  p->Position(Axis2Placement3D(toWorld));
  return p;
}

namespace {

// Up to three components of an aggregate of reals; false when it is missing or empty.
bool ReadTriple(stepkit::typed::ValueAggregate<double> list, double scale, double out[3]) {
  if (list.empty()) return false;
  out[0] = out[1] = out[2] = 0;
  // Components past three are ignored and missing ones stay 0, so a 2D point reads with z = 0;
  // dividing by scale undoes the length scale PutCoordinates applied.
  for (size_t i = 0; i < list.size() && i < 3; ++i) out[i] = list[i] / scale;
  return true;
}

}  // namespace

// Reads back a placement as Axis2Placement3D writes it; one without Axis or RefDirection, as
// written when a direction could not be, returns false rather than the default frame.
bool CGeometryCache::PlacementToTransform(const ifc4::IfcAxis2Placement3D* placement, Transform& out) const {
  if (!placement) return false;
  const ifc4::IfcDirection* axis = placement->Axis();
  const ifc4::IfcDirection* ref = placement->RefDirection();
  const ifc4::IfcCartesianPoint* location = placement->Location<ifc4::IfcCartesianPoint>();
  double z[3], x[3], o[3];
  if (!axis || !ref || !location || !ReadTriple(axis->DirectionRatios(), 1.0, z) ||
      !ReadTriple(ref->DirectionRatios(), 1.0, x) || !ReadTriple(location->Coordinates(), vgeo::LengthScale(), o))
    return false;
  const DVec3d X{x[0], x[1], x[2]}, Z{z[0], z[1], z[2]};
  // Y completes the frame as Z × X; X and Z go in as read.
  const DVec3d Y{Z.y * X.z - Z.z * X.y, Z.z * X.x - Z.x * X.z, Z.x * X.y - Z.y * X.x};
  const DPoint3d origin{o[0], o[1], o[2]};
  cvxTransform_initFromOriginAndVectors(&out, &origin, &X, &Y, &Z);
  return true;
}

int BrepList_GetRange(vnbreplist* list, DRange3d& range) {
  range = DRange3d::Empty();
  bool any = false;
  for (vnbrep* b = hsaVNBrepList_getNext(list, nullptr); b; b = hsaVNBrepList_getNext(list, b)) {
    DRange3d r;
    // A brep whose range cannot be had is skipped and does not fail the whole list.
    if (hsaVNBrep_getRangeTighter(b, &r) != HSA_SUCCESS) continue;
    range.Extend(r);
    any = true;
  }
  // HSA_ERROR for an empty list or when every brep failed; the range is then left Empty.
  return any ? HSA_SUCCESS : HSA_ERROR;
}

void BrepList_Join(vnbreplist*& into, vnbreplist* more) { vnhelper_BrepList_join(&into, &more); }

void Range_Transform(DRange3d& range, const Transform& t) {
  // An empty range has no corners to move and stays empty.
  if (range.IsEmpty()) return;
  const DRange3d in = range;
  range = DRange3d::Empty();
  // Bits 0, 1 and 2 of i pick high or low in x, y and z: i = 5 (binary 101) is (high.x, low.y,
  // high.z); the result bounds all eight transformed corners.
  for (int i = 0; i < 8; ++i) {
    const DPoint3d corner{(i & 1) ? in.high.x : in.low.x, (i & 2) ? in.high.y : in.low.y,
                          (i & 4) ? in.high.z : in.low.z};
    range.Extend(t.Multiply(corner));
  }
}
