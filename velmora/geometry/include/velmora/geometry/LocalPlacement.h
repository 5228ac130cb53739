#pragma once
// The placement of one exported product: the host transform of the element,
// an orthonormal right-handed placement derived from it (no scale, no
// mirroring: the exporters express geometry relative to it), its inverse, and
// the parent placement it is written relative to.

#include <hsa/geomtypes.h>
#include <ifc4/fwd.h>

class CLocalPlacement {
 public:
  // From a host transform: Y and Z normalised, Z turned up when it points
  // straight down, Y made perpendicular to Z when it is not, X = Y x Z.
  explicit CLocalPlacement(const ::Transform& hostTransform);
  // A storey-like level at elevation z (host units); with relocate, moved by
  // the export's relocation origin.
  CLocalPlacement(double elevation, bool relocate);

  // Makes a new IfcLocalPlacement relative to parent (may be null) and keeps it.
  // Relative to the own parent (both may be null) the placement is written as
  // it is, shifted by minus the relocation origin when applyRelocation is set;
  // relative to another placement, as seen from that placement's global transform.
  ifc4::IfcLocalPlacement* GetIfcLocalPlacement(CLocalPlacement* parent, bool applyRelocation);
  // The placements from the root down multiplied, and the inverse of that.
  void GetGlobalTransform(::Transform& out) const;
  void GetGlobalInverse(::Transform& out) const;
  // placement := placement x m; inverse := inverseOfM x inverse.
  void Transform(const ::Transform& inverseOfM, const ::Transform& m);

  ifc4::IfcLocalPlacement* IfcPlacement() const { return m_ifcPlacement; }
  // Stands for a placement written before (of a product whose exporter is
  // gone), so that others can be written relative to it.
  void SetIfcPlacement(ifc4::IfcLocalPlacement* written) { m_ifcPlacement = written; }
  const ::Transform& HostTransform() const { return m_hostTransform; }
  const ::Transform& Placement() const { return m_placement; }
  const ::Transform& Inverse() const { return m_inverse; }
  CLocalPlacement* Parent() const { return m_parent; }
  void SetParent(CLocalPlacement* parent) { m_parent = parent; }

 private:
  ifc4::IfcLocalPlacement* m_ifcPlacement = nullptr;
  ::Transform m_hostTransform;
  ::Transform m_placement;
  ::Transform m_inverse;
  CLocalPlacement* m_parent = nullptr;
};

// Trashes a written placement with its 3D axis placement; the shared point and
// directions stay.
void LocalPlacement_Delete(ifc4::IfcLocalPlacement* placement);

// A translation by (x, y, z).
::Transform Transform_Translation(double x, double y, double z);
