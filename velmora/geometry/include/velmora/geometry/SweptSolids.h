#pragma once
// Swept solids of sweep bodies: an extrusion along a line path, a revolution
// about an arc path's axis, a surface-curve sweep along a B-rep path where the
// filter allows it, each with the body's features applied as boolean results.
// The profile is the body's B-reps moved into their own plane, the plane
// turned over when the sweep would run below it.

#include <hsa/geomtypes.h>
#include <ifc4/fwd.h>
#include <velmora/geometry/ItemList.h>
#include <velmora/geometry/SweepBody.h>

class CSweepBodyPathArc;

// One sweep body at work: the builders move a copy of its B-reps (owned here)
// into the profile plane; the body itself stays untouched.
class SweepBodyWork {
 public:
  explicit SweepBodyWork(const CSweepBody& body);
  ~SweepBodyWork();
  SweepBodyWork(const SweepBodyWork&) = delete;
  SweepBodyWork& operator=(const SweepBodyWork&) = delete;

  const CSweepBody& Body() const { return m_body; }
  vnbreplist* Breps() const { return m_breps; }
  // The profile was refused as enclosing no area: the body is no solid at all.
  bool EnclosesNothing() const { return m_enclosesNothing; }
  void SetEnclosesNothing() { m_enclosesNothing = true; }

 private:
  const CSweepBody& m_body;
  vnbreplist* m_breps = nullptr;
  bool m_enclosesNothing = false;
};

// One item per body, each styled from the body's first B-rep, appended in
// order. False for an empty list, a body without path, or at the first body
// that gives no item (the items of the bodies before it stay appended);
// *enclosesNothing tells whether that body's profile encloses no area.
bool SweptBodies(const SweepBodyList& bodies, ItemList& items, bool* enclosesNothing = nullptr);
// The swept solid with the body's features applied: a clipping result as it
// is, any other boolean result as the tree of an IfcCsgSolid. Null when no
// solid was made.
ifc4::IfcRepresentationItem* SweepBody_ToSolid(SweepBodyWork& work);
// The swept solid of the body's path; null without path or when its class is excluded.
ifc4::IfcSolidModel* SweepBody_ToSweptSolid(SweepBodyWork& work);
// The profile of the work copy in its plane (the copy is moved there). A
// sweep direction (in world coordinates) comes back in plane coordinates,
// with a positive z: a plane the sweep would leave downwards is turned over
// (its x and z reversed). Null for a copy that is not planar or gives no profile.
ifc4::IfcProfileDef* SweepProfile_InPlane(SweepBodyWork& work, DVec3d* sweepDirection, Transform& worldToPlane,
                                          Transform& planeToWorld);

// The builders of the three path kinds.
ifc4::IfcExtrudedAreaSolid* ExtrudedAreaSolid_FromSweep(SweepBodyWork& work, const DVec3d& direction, double length);
ifc4::IfcRevolvedAreaSolid* RevolvedAreaSolid_FromSweep(SweepBodyWork& work, const CSweepBodyPathArc& arc);
ifc4::IfcSurfaceCurveSweptAreaSolid* SurfaceCurveSweptAreaSolid_FromSweep(SweepBodyWork& work, vnbreplist* path);
