// How a profile is swept into a solid: along a straight direction, round an
// axis, or along a path of host wires.
#pragma once

#include <memory>

#include <hsa/geomtypes.h>

struct vnbreplist;
struct vnformrecipe;
namespace ifc2x3 {
class IfcSweptAreaSolid;
}

class SweepDescriptor {
 public:
  enum Kind : int { kNone = 0, kLinear = 1, kRevolution = 2, kPath = 3 };

  // A straight sweep; a negative depth runs the other way.
  void InitLinear(const DVec3d* direction, double depth);
  // A straight sweep by the vector: its direction, its length as depth.
  void InitFromVector(const DVec3d* vector);

  // The sweep of a form recipe: straight along its sweep direction by the
  // depth (the recipe's height for a depth of 0.0001 or less), round the arc
  // of a one-arc path, along any other path.
  void InitFromRecipe(vnformrecipe* recipe, double depth);
  // The direction half-spaces are clipped along: the straight direction, the
  // tangent at the start of a revolution, else up.
  DVec3d GetDirection() const;

  // A new solid of the kind filled from the profile, or null (a solid whose
  // filling failed goes to the trash). With IFC_ONLY_SIMPLE_SWEPT only
  // straight sweeps are made; a path sweep also needs the view's consent.
  ifc2x3::IfcSweptAreaSolid* CreateSweptSolid(vnbreplist* profile);

  int kind = kNone;
  // Straight sweeps: the direction and the depth in host units (positive).
  DVec3d direction{0, 0, 1};
  double depth = 0.0;
  // Revolutions: origin on the axis, z column along it; angles in radians.
  Transform axis;
  double startAngle = 0.0;
  double endAngle = 0.0;
  // Path sweeps: the host's copy of the path, kept while any copy of the
  // descriptor lives.
  std::shared_ptr<vnbreplist> path;
  // Takes the path over.
  void KeepPath(vnbreplist* taken);
};
