/*
 * Keeps a host transform as an orthonormalised placement with its inverse, chains placements
 * through parents, and writes them as IFC local placements through the geometry cache. The global
 * transform and its inverse come from walking the parent chain. A placement written relative to a
 * parent can point to it only when that parent was written first. Helpers trash a written
 * placement and make translation transforms.
 */
#include <velmora/geometry/LocalPlacement.h>

#include <cmath>

#include <hsa/core/cvx.h>
#include <ifc4/IfcAxis2Placement3D.h>
#include <ifc4/IfcLocalPlacement.h>
#include <velmora/geometry/GeometryCache.h>
#include <velmora/geometry/ExportAccess.h>

namespace {

// How far z.z may be from -1 to count as pointing down, and y·z from 0 to count as perpendicular.
constexpr double kAxisTolerance = 1e-7;

DVec3d CrossProduct(const DVec3d& a, const DVec3d& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace

CLocalPlacement::CLocalPlacement(const ::Transform& hostTransform) : m_hostTransform(hostTransform) {
  DPoint3d origin;
  DVec3d x, y, z;
  cvxTransform_getOriginAndVectors(&hostTransform, &origin, &x, &y, &z);
  y.Normalize();
  z.Normalize();
  // A z pointing straight down is flipped to point up.
  if (std::fabs(z.z + 1) < kAxisTolerance) z = {-z.x, -z.y, -z.z};
  // A y not perpendicular to z is rebuilt as z × x, so x still fixes its heading.
  if (std::fabs(y.x * z.x + y.y * z.y + y.z * z.z) > kAxisTolerance) {
    y = CrossProduct(z, x);
    y.Normalize();
  }
  // x is rebuilt last from y and z, so it is perpendicular to both.
  x = CrossProduct(y, z);
  cvxTransform_initFromOriginAndVectors(&m_placement, &origin, &x, &y, &z);
  m_inverse.InverseOf(m_placement);
}

CLocalPlacement::CLocalPlacement(double elevation, bool relocate)
    : m_hostTransform(Transform_Translation(0, 0, elevation)) {
  const DPoint3d r = relocate ? vgeo::RelocationOrigin() : DPoint3d{};
  // A pure translation, so the inverse is the negated translation with no matrix inversion.
  m_placement = Transform_Translation(r.x, r.y, r.z + elevation);
  m_inverse = Transform_Translation(-r.x, -r.y, -r.z - elevation);
}

ifc4::IfcLocalPlacement* CLocalPlacement::GetIfcLocalPlacement(CLocalPlacement* parent, bool applyRelocation) {
  CGeometryCache* cache = vgeo::Cache();
  if (!cache) return nullptr;
  ::Transform relative = m_placement;
  // With the stored parent the placement is already relative to it; otherwise it is recomputed as
  // parentInverse * global, and a null parent means relative to the world.
  if (parent == m_parent) {
    if (applyRelocation) {
      const DPoint3d r = vgeo::RelocationOrigin();
      relative = Transform_Translation(-r.x, -r.y, -r.z) * m_placement;
    }
  } else {
    ::Transform global, parentInverse;
    GetGlobalTransform(global);
    if (parent)
      parent->GetGlobalInverse(parentInverse);
    else
      parentInverse = ::Transform::Identity();
    relative = parentInverse * global;
  }
  const ifc4::IfcAxis2Placement axes = cache->Axis2Placement(relative, 3);
  auto* placement = ifc4::IfcLocalPlacement::Create(vgeo::Design());
  if (!placement) return nullptr;
  placement->RelativePlacement(axes);
  // Linked only when the parent was written first; each call makes a new entity and replaces
  // m_ifcPlacement.
  if (parent && parent->m_ifcPlacement) placement->PlacementRelTo(parent->m_ifcPlacement);
  m_ifcPlacement = placement;
  return placement;
}

void CLocalPlacement::GetGlobalTransform(::Transform& out) const {
  out = m_placement;
  // Parents multiply on the left: child C under P gives P * C, and GetGlobalInverse builds C⁻¹ *
  // P⁻¹ in the reverse order.
  for (const CLocalPlacement* p = m_parent; p; p = p->m_parent) out = p->m_placement * out;
}

void CLocalPlacement::GetGlobalInverse(::Transform& out) const {
  out = m_inverse;
  for (const CLocalPlacement* p = m_parent; p; p = p->m_parent) out = out * p->m_inverse;
}

void CLocalPlacement::Transform(const ::Transform& inverseOfM, const ::Transform& m) {
  // (P * m)⁻¹ = m⁻¹ * P⁻¹, so inverseOfM must be the inverse of m for the pair to stay matched.
  m_placement = m_placement * m;
  m_inverse = inverseOfM * m_inverse;
}

void LocalPlacement_Delete(ifc4::IfcLocalPlacement* placement) {
  if (!placement) return;
  // Only a 3D axis placement and the local placement go to the trash; the points and directions
  // they refer to come from the cache and can be shared.
  if (auto* axes = placement->RelativePlacement()._IfcAxis2Placement3D()) axes->MoveToTrash();
  placement->MoveToTrash();
}

::Transform Transform_Translation(double x, double y, double z) {
  ::Transform t = ::Transform::Identity();
  // The last column of form3d holds the translation.
  t.form3d[0][3] = x;
  t.form3d[1][3] = y;
  t.form3d[2][3] = z;
  return t;
}
