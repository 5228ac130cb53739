// Grids and their axes as host wires; bounding boxes to and from host ranges.
#include <hsa/geom/brep.h>
#include <hsa/geom/brepedit.h>
#include <stepkit/rose.h>
#include <zephrin/VnHelper.h>

#include "engine/PlacementContext.h"
#include "engine/Rounding.h"
#include "ifc2x3/IfcBoundingBox.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcCurve.h"
#include "ifc2x3/IfcGrid.h"
#include "ifc2x3/IfcGridAxis.h"
#include "ifc2x3/IfcLocalPlacement.h"
#include "ifc2x3/IfcProductRepresentation.h"
#include "ifc2x3/IfcRepresentation.h"
#include "ifc2x3/IfcRepresentationItem.h"

namespace ifc2x3 {

namespace {

// Appends the wires of the axes, U axes with their transforms fixed; an axis
// without wires is passed over.
template <class Axes>
void CollectAxisWires(vnbreplist** out, const Axes& axes, double scale, double angleScale, bool fixTransform) {
  for (size_t i = 0; i < axes.size(); ++i) {
    vnbreplist* wires = nullptr;
    if (IfcGridAxis* axis = axes[i]) axis->GetBrepList(&wires, scale, angleScale);
    if (wires && fixTransform) hsaVNBrepList_fixTransform(wires);
    vnhelper_BrepList_join(out, &wires);
  }
}

}  // namespace

// The list is cleared before anything else, so a caller sees null whenever the axis has no curve.
// The curve is displayed under an identity transform before its wires are read.
VNTarquenResult IfcGridAxis::GetBrepList(vnbreplist** out, double scale, double angleScale) {
  if (out) *out = nullptr;
  IfcCurve* curve = AxisCurve();
  if (!curve) return VNTarquen_FAILURE;
  const Transform identity = Transform::Identity();
  curve->Display(2, scale, &identity);
  return curve->GetBrepList(out, scale, angleScale);
}

// A null output pointer answers success without reading anything.
VNTarquenResult IfcGrid::GetBrepList(vnbreplist** out, double scale, double angleScale) {
  if (!out) return VNTarquen_SUCCESS;
  *out = nullptr;
  // The shape's items take precedence: the axes are read only when the grid has no shape.
  if (IfcProductRepresentation* shape = GetShape()) {
    const auto representations = shape->Representations();
    for (size_t i = 0; i < representations.size(); ++i) {
      // A null representation yields an empty item list, so it adds nothing.
      const auto items = representations[i] ? representations[i]->Items() : decltype(representations[i]->Items())();
      for (size_t k = 0; k < items.size(); ++k) {
        vnbreplist* wires = nullptr;
        if (items[k] && items[k]->GetBrepList(&wires, scale, angleScale) == VNTarquen_SUCCESS)
          vnhelper_BrepList_join(out, &wires);
        // The item's list is freed after the join, whatever the join left in it, and also when the
        // item failed.
        hsaVNBrepList_free(&wires);
      }
    }
  } else {
    // Only the U axes get their transforms fixed.
    CollectAxisWires(out, UAxes(), scale, angleScale, true);
    CollectAxisWires(out, VAxes(), scale, angleScale, false);
    CollectAxisWires(out, WAxes(), scale, angleScale, false);
  }
  Transform placement;
  // Only a local placement moves the wires. Any other kind of placement, or one that fails to give
  // a transform, leaves them in the grid's own system.
  auto* local = rose_cast<IfcLocalPlacement>(ObjectPlacement());
  if (*out && local && local->GetTransform(&placement, scale) == VNTarquen_SUCCESS)
    hsaVNBrepList_transform(*out, &placement);
  return VNTarquen_SUCCESS;
}

// The low corner is the scaled Corner, and high adds each dimension times scale. For example, XDim
// 2 at scale 1000 puts high.x 2000 past low.x.
VNTarquenResult IfcBoundingBox::GetRange(DRange3d* out, double scale) {
  IfcCartesianPoint* corner = out ? Corner() : nullptr;
  if (!corner || corner->GetScaledPoint3d(&out->low, scale) != VNTarquen_SUCCESS) return VNTarquen_FAILURE;
  out->high = DPoint3d{out->low.x + XDim() * scale, out->low.y + YDim() * scale, out->low.z + ZDim() * scale};
  return VNTarquen_SUCCESS;
}

// A null range succeeds and changes nothing. Without a placement context the old Corner stays.
VNTarquenResult IfcBoundingBox::SetFromRange(const DRange3d* range, double scale) {
  if (!range) return VNTarquen_SUCCESS;
  const double low[3] = {range->low.x, range->low.y, range->low.z};
  PlacementContext* context = PlacementContext::GetCurrent();
  if (IfcCartesianPoint* corner = context ? context->GetCartesianPoint(low, 3) : nullptr) Corner(corner);
  // The dimensions are the range extents divided by scale. For example, x from 0 to 3000 at scale
  // 1000 gives XDim 3.
  XDim(range->high.x / scale - range->low.x / scale);
  YDim(range->high.y / scale - range->low.y / scale);
  ZDim(range->high.z / scale - range->low.z / scale);
  return VNTarquen_SUCCESS;
}

// Only the three dimensions are rounded, and the Corner is left as it was.
VNTarquenResult IfcBoundingBox::Round(int digits) {
  XDim(RoundToDecimals(XDim(), digits));
  YDim(RoundToDecimals(YDim(), digits));
  ZDim(RoundToDecimals(ZDim(), digits));
  return VNTarquen_SUCCESS;
}

}  // namespace ifc2x3
