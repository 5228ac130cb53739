// The body solids of a mapped item: the extrusions, plain or clipped, of its
// mapped representation, with the mapping composed into the caller's
// transform.
#include <cmath>

#include <hsa/core/cvx.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <hsa/geom/lines.h>

#include "ifc2x3/IfcBooleanResult.h"
#include "ifc2x3/IfcExtrudedAreaSolid.h"
#include "ifc2x3/IfcMappedItem.h"
#include "ifc2x3/IfcRepresentation.h"

namespace {

constexpr double kSquare = 1e-9;

double Dot(const DVec3d& a, const DVec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A mapping split into a motion (a turn, a mirror and a move) and what it stretches: mapping =
// motion x stretch. False when it stretches nothing: the mapping is its own motion.
bool SplitStretch(const Transform& mapping, Transform* motion, Transform* stretch) {
  DPoint3d origin;
  DVec3d columns[3];
  cvxTransform_getOriginAndVectors(&mapping, &origin, &columns[0], &columns[1], &columns[2]);
  bool rigid = true;
  for (int i = 0; i < 3; ++i) {
    rigid = rigid && std::fabs(Dot(columns[i], columns[i]) - 1.0) < kSquare;
    for (int j = i + 1; j < 3; ++j) rigid = rigid && std::fabs(Dot(columns[i], columns[j])) < kSquare;
  }
  if (rigid) return false;
  DVec3d x = columns[0], y = columns[1];
  if (x.Normalize() == 0.0) return false;
  const double along = Dot(y, x);
  y = DVec3d{y.x - along * x.x, y.y - along * x.y, y.z - along * x.z};
  if (y.Normalize() == 0.0) return false;
  DVec3d z{x.y * y.z - x.z * y.y, x.z * y.x - x.x * y.z, x.x * y.y - x.y * y.x};
  if (mapping.Determinant() < 0.0) z = DVec3d{-z.x, -z.y, -z.z};
  motion->InitFromOriginAndVectors(origin, x, y, z);
  Transform back;
  if (!back.InverseOf(*motion)) return false;
  *stretch = back * mapping;
  return true;
}

// A swept solid read in the mapped representation's frame, stretched there as the mapping
// stretches it: the profile moved, the sweep turned, its new length the depth.
void StretchSolid(const Transform& stretch, double* depth, vnbreplist* profile, DVec3d* direction) {
  if (profile) hsaVNBrepList_transform(profile, &stretch);
  DVec3d sweep = stretch.MultiplyVector(DVec3d{direction->x * *depth, direction->y * *depth, direction->z * *depth});
  const double length = sweep.Normalize();
  if (length == 0.0) return;
  *depth = length;
  *direction = sweep;
}

}  // namespace

namespace ifc2x3 {

int IfcMappedItem::GetBodySolidCount() {
  IfcRepresentation* representation = GetMappedRepresentation();
  const auto items = representation ? representation->Items() : decltype(representation->Items())();
  int count = 0;
  for (size_t i = 0; i < items.size(); ++i)
    if (rose_cast<IfcBooleanResult>(items[i]) || rose_cast<IfcExtrudedAreaSolid>(items[i])) ++count;
  return count;
}

VNTarquenResult IfcMappedItem::GetBodySolid(double* depth, Transform* inOut, vnbreplist** profile, DVec3d* direction,
                                            double lengthScale, double angleScale, vnfeaturelist** features,
                                            vnplanelist** planes, int index) {
  Transform mapping = Transform::Identity();
  if (GetMappingTransform(&mapping, lengthScale) != VNTarquen_SUCCESS) return VNTarquen_FAILURE;
  // A mapping that stretches (a scale, even a uniform one) cannot move a recipe, whose depth is
  // a length: the stretch is applied to the solid here and only the motion is handed on.
  Transform motion = mapping, stretch = Transform::Identity();
  const bool stretched = SplitStretch(mapping, &motion, &stretch);
  double ownDepth = 0.0;
  DVec3d ownDirection{0, 0, 1};
  if (stretched) {
    if (!depth) depth = &ownDepth;
    if (!direction) direction = &ownDirection;
  }
  VNTarquenResult result = VNTarquen_FAILURE;
  IfcRepresentation* representation = GetMappedRepresentation();
  const auto items = representation ? representation->Items() : decltype(representation->Items())();
  int ordinal = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    auto* clipped = rose_cast<IfcBooleanResult>(items[i]);
    auto* extrusion = rose_cast<IfcExtrudedAreaSolid>(items[i]);
    // The mapped representation's solids are numbered as the product's own are.
    if ((!clipped && !extrusion) || ordinal++ != index) continue;
    if (clipped) {
      Transform position = Transform::Identity();
      result = clipped->GetClippedExtrusion(depth, stretched ? &position : inOut, profile, direction, lengthScale,
                                            angleScale, features, planes);
      if (stretched && result == VNTarquen_SUCCESS) {
        // Into the mapped representation's frame first, where the stretch applies.
        if (profile && *profile) hsaVNBrepList_transform(*profile, &position);
        *direction = position.MultiplyVector(*direction);
        if (direction->Normalize() == 0.0) *direction = DVec3d{0, 0, 1};
      }
      // Clip planes and clip features lie in the mapped representation's
      // frame: the mapping takes them where the profile goes.
      if (result == VNTarquen_SUCCESS && planes && *planes)
        for (int k = 0; k < hsaVNPlaneList_getCount(*planes); ++k)
          hsaVNPlane_transform(hsaVNPlaneList_getPlane(*planes, k), &mapping);
      if (result == VNTarquen_SUCCESS && features && *features) hsaVNFeatureList_transform(*features, &mapping);
    } else {
      result = extrusion->GetSweepData(depth, nullptr, profile, direction, lengthScale, angleScale);
    }
    if (stretched && result == VNTarquen_SUCCESS) StretchSolid(stretch, depth, profile ? *profile : nullptr, direction);
    break;
  }
  if (inOut) *inOut = motion * *inOut;
  return result;
}

}  // namespace ifc2x3
