#include "engine/SweepDescriptor.h"

#include <cmath>

#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/recipegen.h>
#include <stepkit/rose.h>

#include "engine/CurrentModel.h"
#include "engine/Model.h"
#include "engine/ViewDefinitionOptions.h"
#include "ifc2x3/IfcExtrudedAreaSolid.h"
#include "ifc2x3/IfcRevolvedAreaSolid.h"
#include "ifc2x3/IfcSurfaceCurveSweptAreaSolid.h"

void SweepDescriptor::InitLinear(const DVec3d* vector, double length) {
  kind = kLinear;
  direction = vector ? *vector : DVec3d{0, 0, 1};
  depth = length;
  if (depth < 0.0) {
    depth = -depth;
    direction = DVec3d{-direction.x, -direction.y, -direction.z};
  }
}

void SweepDescriptor::InitFromVector(const DVec3d* vector) {
  DVec3d unit = vector ? *vector : DVec3d{0, 0, 0};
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
  if (depth <= kDepthFromHeight) hsaVNFormRecipe_getHeight(recipe, &depth);
  hsaVNFormRecipe_getSweepDir(recipe, &direction);
  hsa::Owned<hsaVNBrepList_free> route;
  if (hsaVNFormRecipe_isPathRecipe(recipe) && hsaVNFormRecipePath_getPath(recipe, route.Out()) == 0 && route) {
    if (hsaVNBrepList_getCount(route) >= 2) {
      kind = kPath;
    } else if (vnbrep* brep = hsaVNBrepList_getBrep(route, 0)) {
      hsa::Owned<hsaVNBrepEdgeList_free> edges;
      if (hsaVNBrep_getEdges(brep, edges.Out()) == 0 && edges) {
        if (hsaVNBrepEdgeList_getCount(edges) >= 2) {
          kind = kPath;
        } else if (vnbrepedge* edge = hsaVNBrepEdgeList_getBrepEdge(edges, 0)) {
          DPoint3d start, end;
          double r1 = 0, r2 = 0, a1 = 0, a2 = 0;
          Transform frame;
          if (hsaVNBrepEdge_getLineParameters(edge, &start, &end) == 0) {
            // A straight path is the straight sweep.
          } else if (hsaVNBrepEdge_getArcParameters(edge, &frame, &r1, &r2, &a1, &a2) == 0 &&
                     std::fabs(r1 - r2) < kCircleRadii) {
            kind = kRevolution;
            axis = frame;
            startAngle = a1;
            endAngle = a2;
          } else {
            kind = kPath;
          }
        }
      }
    }
    // The host hands out a copy of the path, freed here: a path sweep keeps
    // none, so its solid is not made and the form goes as breps.
  }
  if (kind == kLinear && depth < 0.0) {
    depth = -depth;
    direction = DVec3d{-direction.x, -direction.y, -direction.z};
  }
}

DVec3d SweepDescriptor::GetDirection() const {
  if (kind == kLinear) return direction;
  if (kind == kRevolution) return DVec3d{-std::cos(startAngle), std::sin(startAngle), 0};
  return DVec3d{0, 0, 1};
}

ifc2x3::IfcSweptAreaSolid* SweepDescriptor::CreateSweptSolid(vnbreplist* profile) {
  VNTarquenModel* model = CurrentModelContext_get()->model;
  RoseDesign* design = model && model->design ? model->design : RoseDesign::Current();
  ifc2x3::IfcSweptAreaSolid* solid = nullptr;
  VNTarquenResult result = VNTarquen_FAILURE;
  if (kind == kLinear) {
    auto* extrusion = ifc2x3::IfcExtrudedAreaSolid::Create(design);
    result = extrusion->SetFromSweep(profile, this);
    solid = extrusion;
  } else if (kind == kRevolution) {
    auto* revolution = ifc2x3::IfcRevolvedAreaSolid::Create(design);
    result = revolution->SetFromSweep(profile, this);
    solid = revolution;
  } else if (kind == kPath && !ifc2x3::IfcSurfaceCurveSweptAreaSolid::IsOnlySimpleSwept()) {
    ViewDefinitionOptions* options = ViewDefinitionOptions::GetCurrent();
    if (options && !options->IsEntityTypeAllowed(ifc2x3::IfcSurfaceCurveSweptAreaSolid::Domain())) return nullptr;
    auto* swept = ifc2x3::IfcSurfaceCurveSweptAreaSolid::Create(design);
    result = swept->SetFromSweep(profile, this);
    solid = swept;
  }
  if (solid && result != VNTarquen_SUCCESS) {
    solid->MoveToTrash();
    return nullptr;
  }
  return solid;
}
