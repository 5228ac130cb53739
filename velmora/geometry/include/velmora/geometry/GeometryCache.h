#pragma once
// The factory of the elementary geometry instances of one IFC4 export: points,
// directions, vertex points, axis placements, transformation operators and
// planes. Points and directions are shared within a tolerance so that a corner
// met by many faces is written once; coordinates are rounded before they are
// compared or written. It also keeps the two numbers that govern the faceting
// of host solids. Reached through the current export context; the instances
// belong to the export's design and stay valid for the whole export.

#include <memory>
#include <unordered_map>

#include <hsa/geomtypes.h>
#include <ifc4/IfcAxis2Placement.h>
#include <ifc4/fwd.h>
#include <velmora/geometry/TolerantPointMap.h>

struct vnbreplist;
struct vnplane;

// x rounded to 11 significant digits; |x| < 1e-7 gives 0.
double RoundToSignificantDigits(double x);

class CGeometryCache {
 public:
  // Faceting tolerance and longest facet edge, in host units.
  CGeometryCache(double tolerance, double maxFacetLength);
  ~CGeometryCache();
  CGeometryCache(const CGeometryCache&) = delete;
  CGeometryCache& operator=(const CGeometryCache&) = delete;

  double Tolerance() const { return m_tolerance; }
  double MaxFacetLength() const { return m_maxFacetLength; }

  // The shared point of a host point (host units). The caller's point is
  // rounded in place; below dimension 3 its z becomes 0. Points of different
  // dimensions are never shared.
  ifc4::IfcCartesianPoint* CartesianPoint(DPoint3d& point, int dimension);
  // The shared direction of a vector (unscaled, not normalised).
  ifc4::IfcDirection* Direction(const DVec3d& vector, int dimension);
  // One vertex point per shared point; the caller's point is not changed.
  ifc4::IfcVertexPoint* VertexPoint(const DPoint3d& point, int dimension);

  // New placements of the transform's origin, X and Z columns (as they are).
  // The 2D one is null when the filter excludes IfcAxis2Placement2D.
  ifc4::IfcAxis2Placement2D* Axis2Placement2D(const Transform& t);
  ifc4::IfcAxis2Placement3D* Axis2Placement3D(const Transform& t);
  // A new select holding the 3D placement (dimension 3) or the 2D one; a null
  // view when that is null.
  ifc4::IfcAxis2Placement Axis2Placement(const Transform& t, int dimension);
  // The identity placement shared by the whole export; dimension 3 only.
  ifc4::IfcAxis2Placement WorldPlacement(int dimension);

  // A new operator: uniform when the three column lengths agree within 1e-7,
  // else the non-uniform subtype.
  ifc4::IfcCartesianTransformationOperator3D* TransformationOperator(const Transform& t);
  // A new plane placed at the host plane's frame; null when the host cannot make one.
  ifc4::IfcPlane* Plane(const vnplane* plane);

  // The host transform of a written placement: origin back in host units,
  // columns RefDirection, Axis x RefDirection, Axis as written. False when
  // Location, Axis or RefDirection is missing or empty.
  bool PlacementToTransform(const ifc4::IfcAxis2Placement3D* placement, Transform& out) const;

 private:
  using Map = TolerantPointMap<RoseObject*>;
  static int Index(int dimension) { return dimension < 1 ? 0 : (dimension > 3 ? 2 : dimension - 1); }

  double m_tolerance;
  double m_maxFacetLength;
  std::unique_ptr<Map> m_pointMaps[3];
  std::unique_ptr<Map> m_directionMaps[3];
  std::unordered_map<const ifc4::IfcCartesianPoint*, ifc4::IfcVertexPoint*> m_vertexMap;
  RoseSelect* m_worldPlacement = nullptr;
};

// The tight range of every B-rep of the list that has one: 0 when at least one
// had, else 32768 (the range is then empty).
int BrepList_GetRange(vnbreplist* list, DRange3d& range);
// Appends `more` to `into` (either may be null; `into` becomes `more` when it
// is null); `more` is taken over, and freed when it cannot be appended.
void BrepList_Join(vnbreplist*& into, vnbreplist* more);
// The range becomes the smallest one holding its eight transformed corners; an
// empty range stays empty.
void Range_Transform(DRange3d& range, const Transform& t);
