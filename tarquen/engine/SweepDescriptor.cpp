/*
 * Fills a sweep description and turns a profile into the matching IFC swept solid. One of the Init
 * methods sets the kind. InitFromRecipe reads a recipe's route and classifies it as a straight
 * extrusion, a revolution about a circular arc, or a sweep along a path whose brep list the
 * descriptor then owns. GetDirection gives a direction for each kind. CreateSweptSolid builds an
 * extruded, revolved or surface-curve swept solid from the same descriptor and discards it when
 * filling fails.
 */
#include "engine/SweepDescriptor.h"

#include <cmath>

#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/recipegen.h>
#include <hostdata/Sweep.h>
#include <stepkit/rose.h>

#include "engine/CurrentModel.h"
#include "engine/ViewDefinitionOptions.h"
#include "ifc2x3/IfcExtrudedAreaSolid.h"
#include "ifc2x3/IfcRevolvedAreaSolid.h"
#include "ifc2x3/IfcSurfaceCurveSweptAreaSolid.h"

void SweepDescriptor::InitLinear(const DVec3d* vector, double length) {
  kind = kLinear;
  // A null vector sweeps along +Z; the direction and depth are whatever hostdata::Oriented returns
  // for that vector and length.
  const hostdata::Straight sweep = hostdata::Oriented(vector ? *vector : DVec3d{0, 0, 1}, length);
  direction = sweep.direction;
  depth = sweep.depth;
}

void SweepDescriptor::InitFromVector(const DVec3d* vector) {
  DVec3d unit = vector ? *vector : DVec3d{0, 0, 0};
  // Normalize makes the vector a unit and returns its old length, which becomes the depth; for
  // example, (0,0,3) gives direction +Z and depth 3.
  const double length = unit.Normalize();
  InitLinear(&unit, length);
}

namespace {
constexpr double kDepthFromHeight = 0.0001;
constexpr double kCircleRadii = 1e-5;
}  // namespace

void SweepDescriptor::InitFromRecipe(vnformrecipe* recipe, double length) {
  *this = SweepDescriptor();
  direction = DVec3d{0, 0, 0};
  if (!recipe) return;
  kind = kLinear;
  depth = length;
  // A length at or below 0.0001 is replaced by the recipe's height; for example, length 0 with
  // height 2.5 gives depth 2.5.
  if (depth <= kDepthFromHeight) hsaVNFormRecipe_getHeight(recipe, &depth);
  hsaVNFormRecipe_getSweepDir(recipe, &direction);
  hostdata::Route route;
  hostdata::ReadRoute(recipe, route);
  // Two or more bodies, or one body with two or more edges, need a path sweep; a single edge is
  // judged by its shape, and a route with no path or no edges stays linear.
  if (route.path && route.bodies >= 2) {
    kind = kPath;
  } else if (route.path && route.bodies == 1) {
    if (route.edges >= 2) {
      kind = kPath;
    } else if (route.edges == 1) {
      const hostdata::EdgeShape& edge = route.single;
      // A single arc that is circular within 1e-5 becomes a revolution with the arc's frame and
      // angles; a line stays straight, and any other curve becomes a path sweep.
      if (edge.kind == hostdata::EdgeShape::kLine) {
        // A straight path is the straight sweep.
      } else if (edge.kind == hostdata::EdgeShape::kArc && edge.IsCircular(kCircleRadii)) {
        kind = kRevolution;
        axis = edge.frame;
        startAngle = edge.startAngle;
        endAngle = edge.endAngle;
      } else {
        kind = kPath;
      }
    }
  }
  // The route's path is handed to the descriptor only for a path sweep; otherwise it stays with
  // the route.
  if (kind == kPath) KeepPath(route.path.Release());
  if (kind == kLinear) {
    const hostdata::Straight sweep = hostdata::Oriented(direction, depth);
    direction = sweep.direction;
    depth = sweep.depth;
  }
}

void SweepDescriptor::KeepPath(vnbreplist* taken) {
  path.reset(taken, [](vnbreplist* list) { hsaVNBrepList_free(&list); });
}

DVec3d SweepDescriptor::GetDirection() const {
  if (kind == kLinear) return direction;
  // For a revolution the direction lies in the XY plane and follows the start angle; for example,
  // start angle 0 gives (-1,0,0). A path sweep reports +Z.
  if (kind == kRevolution) return DVec3d{-std::cos(startAngle), std::sin(startAngle), 0};
  return DVec3d{0, 0, 1};
}

ifc2x3::IfcSweptAreaSolid* SweepDescriptor::CreateSweptSolid(vnbreplist* profile) {
  RoseDesign* design = CurrentModelContext_getDesign();
  ifc2x3::IfcSweptAreaSolid* solid = nullptr;
  // When only simple sweeps are allowed, revolutions and paths make no solid and null is returned;
  // linear sweeps are always extruded.
  const bool onlySimple = ifc2x3::IfcSurfaceCurveSweptAreaSolid::IsOnlySimpleSwept();
  VNTarquenResult result = VNTarquen_FAILURE;
  if (kind == kLinear) {
    auto* extrusion = ifc2x3::IfcExtrudedAreaSolid::Create(design);
    result = extrusion->SetFromSweep(profile, this);
    solid = extrusion;
  } else if (kind == kRevolution && !onlySimple) {
    auto* revolution = ifc2x3::IfcRevolvedAreaSolid::Create(design);
    result = revolution->SetFromSweep(profile, this);
    solid = revolution;
  } else if (kind == kPath && !onlySimple) {
    ViewDefinitionOptions* options = ViewDefinitionOptions::GetCurrent();
    // The current view definition can forbid this class, and then null is returned before any
    // entity is made.
    if (options && !options->IsEntityTypeAllowed(ifc2x3::IfcSurfaceCurveSweptAreaSolid::Domain())) return nullptr;
    auto* swept = ifc2x3::IfcSurfaceCurveSweptAreaSolid::Create(design);
    result = swept->SetFromSweep(profile, this);
    solid = swept;
  }
  // A solid that failed to take the sweep is moved to the trash, so callers get either a filled
  // solid or null.
  if (solid && result != VNTarquen_SUCCESS) {
    solid->MoveToTrash();
    return nullptr;
  }
  return solid;
}
