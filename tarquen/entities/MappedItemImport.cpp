// The body solids of a mapped item: the extrusions, plain or clipped, of its
// mapped representation, with the mapping composed into the caller's
// transform.
#include <hsa/core/cvx.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <hsa/geom/lines.h>

#include "ifc2x3/IfcBooleanResult.h"
#include "ifc2x3/IfcExtrudedAreaSolid.h"
#include "ifc2x3/IfcMappedItem.h"
#include "ifc2x3/IfcRepresentation.h"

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
      result =
          clipped->GetClippedExtrusion(depth, inOut, profile, direction, lengthScale, angleScale, features, planes);
      // Clip planes and clip features lie in the mapped representation's
      // frame: the mapping takes them where the profile goes.
      if (result == VNTarquen_SUCCESS && planes && *planes)
        for (int k = 0; k < hsaVNPlaneList_getCount(*planes); ++k)
          hsaVNPlane_transform(hsaVNPlaneList_getPlane(*planes, k), &mapping);
      if (result == VNTarquen_SUCCESS && features && *features) hsaVNFeatureList_transform(*features, &mapping);
    } else {
      result = extrusion->GetSweepData(depth, nullptr, profile, direction, lengthScale, angleScale);
    }
    break;
  }
  if (inOut) *inOut = mapping * *inOut;
  return result;
}

}  // namespace ifc2x3
