// Representations read back into the host: breps with the symbology of their
// styled items, features for openings, axis wires, and the transient display.
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include <hsa/core/cvx.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/props.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/brepedit.h>
#include <hsa/geom/features.h>
#include <hsa/port/text.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>
#include <zephrin/VnHelper.h>

#include "engine/ReadNotices.h"
#include "engine/ImportRefusals.h"
#include "entities/FreeFunctions.h"
#include "entities/HostHandle.h"
#include "entities/ItemReading.h"
#include "ifc2x3/IfcMappedItem.h"
#include "ifc2x3/IfcArbitraryOpenProfileDef.h"
#include "ifc2x3/IfcCircle.h"
#include "ifc2x3/IfcCraneRailAShapeProfileDef.h"
#include "ifc2x3/IfcCraneRailFShapeProfileDef.h"
#include "ifc2x3/IfcDerivedProfileDef.h"
#include "ifc2x3/IfcExtrudedAreaSolid.h"
#include "ifc2x3/IfcProductRepresentation.h"
#include "ifc2x3/IfcRepresentation.h"
#include "ifc2x3/IfcRepresentationItem.h"
#include "ifc2x3/IfcRevolvedAreaSolid.h"
#include "ifc2x3/IfcTrapeziumProfileDef.h"
#include "ifc2x3/IfcSurfaceCurveSweptAreaSolid.h"
#include "ifc2x3/IfcSweptDiskSolid.h"

// Swept solids the import has no reading of: revolutions, sweeps along a curve on a surface and
// disks swept along a curve; and extrusions of the profiles that yield no sheet.
RoseObject* RepresentationItem_unreadPart(ifc2x3::IfcRepresentationItem* item) {
  if (rose_cast<ifc2x3::IfcRevolvedAreaSolid>(item) || rose_cast<ifc2x3::IfcSurfaceCurveSweptAreaSolid>(item) ||
      rose_cast<ifc2x3::IfcSweptDiskSolid>(item))
    return item;
  const auto* extrusion = rose_cast<ifc2x3::IfcExtrudedAreaSolid>(item);
  ifc2x3::IfcProfileDef* profile = extrusion ? extrusion->SweptArea() : nullptr;
  if (rose_cast<ifc2x3::IfcArbitraryOpenProfileDef>(profile) || rose_cast<ifc2x3::IfcDerivedProfileDef>(profile) ||
      rose_cast<ifc2x3::IfcTrapeziumProfileDef>(profile) || rose_cast<ifc2x3::IfcCraneRailAShapeProfileDef>(profile) ||
      rose_cast<ifc2x3::IfcCraneRailFShapeProfileDef>(profile))
    return profile;
  return nullptr;
}

namespace ifc2x3 {

namespace {

// One body maps at most so many items through its mapped representations (a representation
// mapping the one below twice, level after level, would map 2^depth bodies).
constexpr size_t kMaxMappedReads = 20000;
// A solid brep (host brep type); a sheet is thickened by this much (host units) to cut.
constexpr int kSolid = 1;
constexpr double kSheetThickening = 2.0;

// One feature whose tool is the bodies: solids as they are, the surfaces of a faceted body
// thickened into solids.
VNTarquenResult BodyToolFeature(vnbreplist* breps, vnfeaturelist** out) {
  if (!breps || hsaVNBrepList_getCount(breps) == 0) return VNTarquen_FAILURE;
  BrepList thickened;
  if (hsaVNBrepList_getType(breps) != kSolid) {
    if (hsaVNBrepList_sheetOffsetUniform(thickened.Out(), breps, kSheetThickening) != 0 || !thickened)
      return VNTarquen_FAILURE;
    hsaVNBrepList_upgradeToBody(thickened);
  }
  vnfeature* feature = hsaVNFeature_construct(0);
  if (!feature) return VNTarquen_FAILURE;
  FeatureList list(hsaVNFeatureList_construct());
  hsaVNFeatureList_append(list, feature);
  if (hsaVNFeature_setToolGeom(feature, thickened ? thickened.get() : breps) != 0) return VNTarquen_FAILURE;
  FeatureList_appendTo(out, list.Address());
  return VNTarquen_SUCCESS;
}

// The features of one representation's items, the walk ending at the first
// failure; 32768 when there are no items.
VNTarquenResult AppendItemFeatures(IfcRepresentation* representation, vnfeaturelist** out, double lengthScale,
                                   double angleScale) {
  VNTarquenResult result = VNTarquen_FAILURE;
  const auto items = representation->Items();
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i]) continue;
    FeatureList features;
    result = items[i]->GetFeatureList(features.Out(), lengthScale, angleScale);
    if (result != VNTarquen_SUCCESS) {
      // An item that is no extrusion (a boolean result, a mapped item) cuts by its bodies.
      BrepList breps;
      result = items[i]->GetBrepList(breps.Out(), lengthScale, angleScale) == VNTarquen_SUCCESS
                   ? BodyToolFeature(breps, features.Address())
                   : VNTarquen_FAILURE;
      if (result != VNTarquen_SUCCESS) break;
    }
    FeatureList_appendTo(out, features.Address());
  }
  return result;
}

// The reading stack of mapped representations (apart from the curves' and
// the boolean results').
constexpr size_t kMappingStack = 5;

}  // namespace

// ---------------------------------------------------------------------------
// Display.

VNTarquenResult IfcRepresentation::Display(int mode, double scale, const Transform* transform) {
  VNTarquenResult result = VNTarquen_FAILURE;
  const auto items = Items();
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i]) continue;
    result = items[i]->Display(mode, scale, transform);
    if (result != VNTarquen_SUCCESS) break;
  }
  return result;
}

VNTarquenResult IfcProductRepresentation::Display(int mode, double scale, const Transform* transform) {
  IfcRepresentation* body = nullptr;
  if (FindBodyRepresentation(&body) != VNTarquen_SUCCESS) return VNTarquen_FAILURE;
  if (const VNTarquenResult result = body->Display(mode, scale, transform); result != VNTarquen_SUCCESS) return result;
  IfcRepresentation* axis = nullptr;
  if (FindAxisRepresentation(&axis) != VNTarquen_SUCCESS) return VNTarquen_FAILURE;
  return axis->Display(mode, scale, transform);
}

// ---------------------------------------------------------------------------
// Breps.

VNTarquenResult IfcRepresentation::GetBrepList(vnbreplist** out, double lengthScale, double angleScale) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  const auto items = Items();
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i]) continue;
    if (RoseObject* unread = RepresentationItem_unreadPart(items[i])) {
      ItemLeftOut_show(items[i], MSG_SOLID_NOT_READ, unread);
      continue;
    }
    BrepList breps;
    if (items[i]->GetBrepList(breps.Out(), lengthScale, angleScale) != VNTarquen_SUCCESS || !breps) continue;
    HostHandle<hsaVNSymbologyList_free> symbology;
    if (hsaVNSymbologyList_construct(symbology.Out()) == 0 && items[i]->GetSymbology(symbology) == VNTarquen_SUCCESS)
      hsaVNBrepList_setSymbology2(breps, hsaVNSymbologyList_getSymbology(symbology, 0));
    vnhelper_BrepList_join(out, breps.Address());
  }
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcRepresentation::GetMappedBrepList(vnbreplist** out, double lengthScale, double angleScale,
                                                     bool* kept, size_t* reads) {
  if (!out || !kept || !reads) return VNTarquen_FAILURE;
  *out = nullptr;
  *kept = m_mappedBreps && m_mappedLengthScale == lengthScale && m_mappedAngleScale == angleScale;
  if (!*kept) {
    const size_t before = ItemReading::ReadsSoFar(kMappingStack);
    BrepList breps;
    const VNTarquenResult result = GetBrepList(breps.Out(), lengthScale, angleScale);
    *reads = ItemReading::ReadsSoFar(kMappingStack) - before;
    if (result != VNTarquen_SUCCESS) return result;
    // Nothing shown (as at a cycle further down) is a failure of the item; it is not kept, so
    // that each item reading it tells why.
    if (!breps || hsaVNBrepList_getCount(breps) == 0) return VNTarquen_FAILURE;
    BrepList_release(m_mappedBreps);
    m_mappedBreps = breps.Release();
    m_mappedLengthScale = lengthScale;
    m_mappedAngleScale = angleScale;
    m_mappedReads = *reads;
  } else {
    *reads = m_mappedReads;
  }
  return hsaVNBrepList_duplicate(out, m_mappedBreps) == 0 ? VNTarquen_SUCCESS : VNTarquen_FAILURE;
}

VNTarquenResult IfcMappedItem::GetBrepList(vnbreplist** out, double lengthScale, double angleScale) {
  if (!out) return VNTarquen_FAILURE;
  // A link of the chain that is missing (no map, no representation mapped, no target that can be
  // read) places nothing: the item is left out, named, and the items beside it are kept.
  Transform mapping = Transform::Identity();
  IfcRepresentation* representation = GetMappedRepresentation();
  if (!representation || GetMappingTransform(&mapping, lengthScale) != VNTarquen_SUCCESS) {
    ItemLeftOut_show(this, MSG_MAPPED_ITEM_NOT_PLACED, ProductReading_current());
    return VNTarquen_FAILURE;
  }
  // A mapped representation that maps itself, directly or further down,
  // would be read for ever: such a chain ends here.
  const ItemReading reading(representation, kMappingStack, kMaxMappingDepth, kMaxMappedReads);
  const auto refuse = [&](bool exhausted) {
    ImportRefusal_note(this, exhausted
                                 ? L"its mapped representations share their maps so often that reading them takes "
                                   L"more than " +
                                       std::to_wstring(kMaxMappedReads) + L" mappings"
                                 : L"its mapped representation maps itself, or maps more than " +
                                       std::to_wstring(kMaxMappingDepth) + L" levels deep");
    return VNTarquen_FAILURE;
  };
  if (!reading.Entered()) return refuse(reading.Exhausted());
  BrepList breps;
  bool kept = false;
  size_t reads = 0;
  const VNTarquenResult result = representation->GetMappedBrepList(breps.Out(), lengthScale, angleScale, &kept, &reads);
  if (result != VNTarquen_SUCCESS) return result;
  // A kept reading counts the mappings it took, as reading it again would: shared maps nested
  // deep still end at the limit rather than in a body of their every copy.
  if (kept && !ItemReading::Charge(kMappingStack, reads, kMaxMappedReads)) return refuse(true);
  hsaVNBrepList_transform(breps, &mapping);
  vnhelper_BrepList_join(out, breps.Address());
  return VNTarquen_SUCCESS;
}

namespace {

// An axis is a curve: a circle there (a round wall's) is its full turn as an arc, where read as an
// item it is the disk it bounds.
VNTarquenResult AxisCurve(IfcRepresentationItem* item, vnbreplist** out, double lengthScale, double angleScale) {
  if (auto* circle = rose_cast<IfcCircle>(item); circle && angleScale > 0)
    return circle->GetTrimmedBrepList(out, 0.0, 2 * std::numbers::pi / angleScale, lengthScale, angleScale, true);
  return item->GetBrepList(out, lengthScale, angleScale);
}

}  // namespace

VNTarquenResult IfcProductRepresentation::GetAxisBrepList(vnbreplist** out, double lengthScale, double angleScale) {
  if (!out) return VNTarquen_FAILURE;
  IfcRepresentation* axis = nullptr;
  if (const VNTarquenResult result = FindAxisRepresentation(&axis); result != VNTarquen_SUCCESS) return result;
  const auto items = axis->Items();
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i]) continue;
    BrepList breps;
    if (const VNTarquenResult result = AxisCurve(items[i], breps.Out(), lengthScale, angleScale);
        result != VNTarquen_SUCCESS)
      return result;
    vnhelper_BrepList_join(out, breps.Address());
  }
  return VNTarquen_SUCCESS;
}

// ---------------------------------------------------------------------------
// Features.

VNTarquenResult IfcProductRepresentation::GetFeatureList(vnfeaturelist** out, double lengthScale, double angleScale) {
  if (!out) return VNTarquen_FAILURE;
  hsaVNFeatureList_free(out);
  IfcRepresentation* body = nullptr;
  if (FindBodyRepresentation(&body) == VNTarquen_SUCCESS) return AppendItemFeatures(body, out, lengthScale, angleScale);
  // A faceted body becomes one tool.
  IfcRepresentation* brep = nullptr;
  if (FindBrepRepresentation(&brep) != VNTarquen_SUCCESS || brep->Items().empty() || !brep->Items()[0])
    return VNTarquen_FAILURE;
  BrepList breps;
  if (brep->Items()[0]->GetBrepList(breps.Out(), lengthScale, angleScale) != VNTarquen_SUCCESS || !breps ||
      hsaVNBrepList_getCount(breps) == 0)
    return VNTarquen_FAILURE;
  return BodyToolFeature(breps, out);
}

}  // namespace ifc2x3
