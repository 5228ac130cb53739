// The openings that void a building element, and what an opening gives back
// on import: its tool as host features or breps, the elements it voids, the
// thickness of its wall and its size, to which door and window parts are fitted.
#include <algorithm>
#include <cstring>
#include <vector>

#include <hostdata/Openings.h>
#include <hsa/core/cvx.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <tarquen/TarquenApi.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/VnHelper.h>

#include "engine/CurrentModel.h"
#include "engine/ReadNotices.h"
#include "entities/ChordTolerance.h"
#include "entities/HostHandle.h"
#include "ifc2x3/IfcArbitraryClosedProfileDef.h"
#include "ifc2x3/IfcArbitraryProfileDefWithVoids.h"
#include "ifc2x3/IfcAxis2Placement3D.h"
#include "ifc2x3/IfcBuildingElement.h"
#include "ifc2x3/IfcBuildingElementPart.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcCurve.h"
#include "ifc2x3/IfcDirection.h"
#include "ifc2x3/IfcExtrudedAreaSolid.h"
#include "ifc2x3/IfcOpeningElement.h"
#include "ifc2x3/IfcPolyline.h"
#include "ifc2x3/IfcProduct.h"
#include "ifc2x3/IfcProductRepresentation.h"
#include "ifc2x3/IfcRelFillsElement.h"
#include "ifc2x3/IfcRelVoidsElement.h"
#include "ifc2x3/IfcRepresentation.h"
#include "ifc2x3/IfcRepresentationItem.h"
#include "ifc2x3/IfcWall.h"
#include "ifc2x3/IfcWallStandardCase.h"
#include "ifc2x3/SetOfIfcOpeningElement.h"

namespace {

constexpr int kCutType = -100009;
constexpr int kPlainType = -100007;
constexpr int kCutMode = 2;
constexpr int kSweepOneWay = 2;
constexpr int kNoSweep = 1;
constexpr double kFlat = 1e-7;
constexpr wchar_t kFeatureName[] = L"IfcOpeningElement";

constexpr double kPointTolerance = 0.0001;  // host units
// How near a cut may stand to a face of its element and still touch it, of its depth.
constexpr double kTouchOfDepth = 1e-3;
// The swept solids of an element's body read for its openings, at most.
constexpr int kMaxSolidsRead = 64;

// The points of a hole's curve in the profile's plane (host units, z 0): a polyline's corners, any
// other curve (a circle, an ellipse, a composite curve of arcs) as the import strokes it, its
// quadrant points on the stroke. `chord`: how far the points may lie inside the curve's range (0
// for corners, the import's chord tolerance for a stroke).
std::vector<DPoint3d> HolePoints(ifc2x3::IfcCurve* curve, double scale, double* chord) {
  *chord = 0;
  std::vector<DPoint3d> points;
  if (auto* polyline = rose_cast<ifc2x3::IfcPolyline>(curve)) {
    const auto corners = polyline->Points();
    for (size_t i = 0; i < corners.size(); ++i)
      if (const ifc2x3::IfcCartesianPoint* p = corners[i]; p && p->Coordinates().size() >= 2)
        points.push_back({p->Coordinates()[0] * scale, p->Coordinates()[1] * scale, 0});
    return points;
  }
  const CurrentModelContext* context = CurrentModelContext_get();
  double angleScale = 1.0;
  if (context) VNTarquenModel_computeScaleAngleToRadians(context->model, &angleScale);
  HostHandle<hsaVNBrepList_free> wires;
  if (!curve || curve->GetBrepList(wires.Out(), scale, angleScale) != VNTarquen_SUCCESS || !wires) return points;
  *chord = ifc2x3::CurveChordTolerance();
  return hostdata::VerticesOf(wires);
}

// The outline alone in the place of a profile whose holes are all closed.
void ReplaceByOutline(ifc2x3::IfcExtrudedAreaSolid* solid, ifc2x3::IfcArbitraryProfileDefWithVoids* profile) {
  auto* outline = ifc2x3::IfcArbitraryClosedProfileDef::Create(profile->Design());
  outline->ProfileType(profile->ProfileType());
  if (profile->isset_ProfileName()) outline->ProfileName(profile->ProfileName());
  outline->OuterCurve(profile->OuterCurve());
  solid->SweptArea(outline);
  profile->MoveToTrash();
}

bool CloseHolesOfSolid(ifc2x3::IfcExtrudedAreaSolid* solid, const Transform& world, const DRange3d& opening,
                       double scale) {
  auto* profile = rose_cast<ifc2x3::IfcArbitraryProfileDefWithVoids>(solid->SweptArea());
  const ifc2x3::IfcDirection* direction = solid->ExtrudedDirection();
  if (!profile || !direction) return false;
  Transform position = Transform::Identity();
  if (solid->Position() && solid->Position()->GetTransform(&position, scale) != VNTarquen_SUCCESS) return false;
  const auto ratios = direction->DirectionRatios();
  DVec3d sweep{ratios.size() > 0 ? ratios[0] : 0.0, ratios.size() > 1 ? ratios[1] : 0.0,
               ratios.size() > 2 ? ratios[2] : 0.0};
  if (sweep.Normalize() == 0.0) return false;
  const double depth = solid->Depth() * scale;
  sweep = DVec3d{sweep.x * depth, sweep.y * depth, sweep.z * depth};
  const Transform toWorld = world * position;
  auto inner = profile->InnerCurves();
  bool closed = false;
  for (size_t i = inner.size(); i-- > 0;) {
    double chord = 0;
    const std::vector<DPoint3d> points = HolePoints(inner[i], scale, &chord);
    if (!hostdata::IsHoleOfOpening(points, toWorld, sweep, opening, kPointTolerance + chord)) continue;
    ifc2x3::IfcCurve* hole = inner[i];
    inner.get()->Remove(i);
    hole->MoveToTrash();
    closed = true;
  }
  if (closed && inner.empty()) ReplaceByOutline(solid, profile);
  return closed;
}

}  // namespace

namespace ifc2x3 {

void IfcBuildingElement::GetOpenings(SetOfIfcOpeningElement* openings) {
  if (!openings) return;
  for (RoseObject* object : UsedIn(IfcRelVoidsElement::Domain(), "RelatingBuildingElement")) {
    auto* relation = rose_cast<IfcRelVoidsElement>(object);
    auto* opening = relation ? rose_cast<IfcOpeningElement>(relation->RelatedOpeningElement()) : nullptr;
    if (opening) openings->add(opening);
  }
}

VNTarquenResult IfcBuildingElement::AddOpening(IfcOpeningElement* opening, std::vector<IfcRelVoidsElement*>* created) {
  if (!opening) return VNTarquen_FAILURE;
  auto* relation = IfcRelVoidsElement::Create(Design());
  if (!relation) return VNTarquen_FAILURE;
  relation->InitGlobalIdAndOwner();
  relation->RelatingBuildingElement(this);
  relation->RelatedOpeningElement(opening);
  if (created) created->push_back(relation);
  return VNTarquen_SUCCESS;
}

bool IfcBuildingElement::CloseHolesOfOpening(const DRange3d* opening, double scale) {
  Transform world;
  IfcProductRepresentation* shape = GetShape();
  if (!opening || !shape || GetPlacementTransform(&world, scale) != VNTarquen_SUCCESS) return false;
  bool closed = false;
  const auto representations = shape->Representations();
  for (size_t r = 0; r < representations.size(); ++r) {
    IfcRepresentation* body = representations[r];
    if (!body || !body->isset_RepresentationIdentifier() || std::strcmp(body->RepresentationIdentifier(), "Body") != 0)
      continue;
    const auto items = body->Items();
    for (size_t i = 0; i < items.size(); ++i)
      if (auto* solid = rose_cast<IfcExtrudedAreaSolid>(items[i]))
        closed = CloseHolesOfSolid(solid, world, *opening, scale) || closed;
  }
  return closed;
}

VNTarquenResult IfcOpeningElement::GetToolBreps(vnbreplist** out, double lengthScale, double angleScale) {
  if (!out) return VNTarquen_FAILURE;
  *out = nullptr;
  IfcProductRepresentation* shape = GetShape();
  IfcRepresentation* brep = nullptr;
  if (!shape || shape->FindBrepRepresentation(&brep) != VNTarquen_SUCCESS) return VNTarquen_FAILURE;
  const auto items = brep->Items();
  if (items.empty() || !items[0]) return VNTarquen_FAILURE;
  const VNTarquenResult result = items[0]->GetBrepList(out, lengthScale, angleScale);
  Transform placement;
  if (*out && GetPlacementTransform(&placement, lengthScale) == VNTarquen_SUCCESS)
    hsaVNBrepList_transform(*out, &placement);
  return result;
}

namespace {

// The corners of the element's swept solids, both ends of each, placed; none for a body of other
// items (whose openings the import sweeps through it). Read as the element's recipes read them,
// without its layers or styles.
std::vector<DPoint3d> SweptBodyPoints(ifc2x3::IfcElement* element, double lengthScale, double angleScale) {
  std::vector<DPoint3d> points;
  ifc2x3::IfcProductRepresentation* shape = element ? element->GetShape() : nullptr;
  Transform placement;
  if (!shape || element->GetPlacementTransform(&placement, lengthScale) != VNTarquen_SUCCESS) return points;
  for (int index = 0; index < kMaxSolidsRead; ++index) {
    double depth = 0.0;
    Transform position;
    BrepList profile;
    DVec3d direction;
    if (shape->GetBodySolid(&depth, &position, profile.Out(), &direction, lengthScale, angleScale, nullptr, nullptr,
                            nullptr, index) != VNTarquen_SUCCESS ||
        !profile)
      break;
    const Transform toWorld = placement * position;
    for (const DPoint3d& p : hostdata::VerticesOf(profile)) {
      points.push_back(toWorld.Multiply(p));
      points.push_back(
          toWorld.Multiply(DPoint3d{p.x + direction.x * depth, p.y + direction.y * depth, p.z + direction.z * depth}));
    }
  }
  return points;
}

// The points of an element's body the cut of an opening is measured against: the corners of its
// swept solids, else the vertices of its boundary representations (placed, without its openings);
// a wall of parts', its parts' points; none where its body cannot be read.
std::vector<DPoint3d> BodyPoints(ifc2x3::IfcElement* element, double lengthScale, double angleScale) {
  if (!element) return {};
  if (auto* wall = rose_cast<ifc2x3::IfcWall>(element); wall && wall->GetAggregatedParts()) {
    std::vector<DPoint3d> points;
    for (ifc2x3::IfcBuildingElementPart* part : wall->GetBodyParts()) {
      const std::vector<DPoint3d> own = BodyPoints(part, lengthScale, angleScale);
      points.insert(points.end(), own.begin(), own.end());
    }
    return points;
  }
  std::vector<DPoint3d> points = SweptBodyPoints(element, lengthScale, angleScale);
  if (!points.empty()) return points;
  BrepList body;
  if (element->GetBodyBrepList(body.Out(), lengthScale, angleScale, false, nullptr, nullptr) != VNTarquen_SUCCESS)
    return {};
  return hostdata::VerticesOf(body);
}

// How deep a swept tool cuts; how large one that cuts as it stands is (the diagonal of its range).
double ToolSize(const std::vector<DPoint3d>& points, const DVec3d& sweep) {
  if (sweep.Magnitude() > 0) return sweep.Magnitude();
  DRange3d range = DRange3d::Empty();
  for (const DPoint3d& p : points) range.Extend(p);
  return range.IsEmpty() ? 0.0 : range.low.Distance(range.high);
}

// A filled opening whose cut only touches the elements it voids, as one writer places a door's
// opening (against the wall's face and swept away from it) or another an opening swept up to the
// face: the door or window it holds says the element is open there, so the cut is turned to cut
// into the element from that face by its own depth, whatever the element's body (swept, or
// boundary representations that the cut is cut into). Every element the opening voids has its say.
// One that misses them is named: what fills it fills no hole; so is one whose elements cannot be
// read, or whose cut cannot be turned: it stays as the file has it. The features are in world
// coordinates.
void FilledCuts_turnIntoElement(ifc2x3::IfcOpeningElement* opening, vnfeaturelist* features, double lengthScale,
                                double angleScale) {
  if (!features || opening->UsedIn(ifc2x3::IfcRelFillsElement::Domain(), "RelatingOpeningElement").empty()) return;
  std::vector<ifc2x3::IfcElement*> voided;
  // An opening that voids nothing has nothing to be fitted to.
  if (opening->GetVoidedElements(&voided) != VNTarquen_SUCCESS) {
    ItemLeftOut_show(opening, MSG_OPENING_CUT_NOT_FITTED, nullptr);
    return;
  }
  // An element without a shape has no say (a whole of parts, which names the openings voiding it);
  // one whose body gives nothing leaves the cut unfitted, and so does an opening whose relations
  // name no element.
  std::vector<std::vector<DPoint3d>> elements;
  bool shaped = false;
  for (ifc2x3::IfcElement* element : voided)
    if (element && element->Representation()) {
      shaped = true;
      elements.push_back(BodyPoints(element, lengthScale, angleScale));
    }
  ifc2x3::IfcElement* first = voided.empty() ? nullptr : voided.front();
  if (std::all_of(elements.begin(), elements.end(), [](const auto& points) { return points.empty(); })) {
    if (shaped || std::none_of(voided.begin(), voided.end(), [](ifc2x3::IfcElement* e) { return e != nullptr; }))
      ItemLeftOut_show(opening, MSG_OPENING_CUT_NOT_FITTED, first);
    return;
  }
  for (int i = 0; vnfeature* feature = hsaVNFeatureList_getFeature(features, i); ++i) {
    DVec3d sweep{0, 0, 0};
    BrepList tool;
    // A tool cutting as it stands, unswept, has no face to be turned from: it cuts, or misses.
    const bool swept = hsaVNFeature_getDirection(feature, &sweep) == 0 && sweep.Magnitude() > 0;
    if (hsaVNFeature_getToolGeom(feature, tool.Out()) != 0) {
      if (swept) ItemLeftOut_show(opening, MSG_OPENING_CUT_NOT_FITTED, first);
      continue;
    }
    const std::vector<DPoint3d> points = hostdata::VerticesOf(tool);
    StatusInt status = 0;
    switch (hostdata::ContactOfCutWithElements(points, sweep, elements, kTouchOfDepth * ToolSize(points, sweep))) {
      case hostdata::CutContact::kTouchesAtStart: {
        const DVec3d back{-sweep.x, -sweep.y, -sweep.z};
        status = hsaVNFeature_setDirection(feature, &back);
        break;
      }
      case hostdata::CutContact::kTouchesAtEnd:
        status = hsaVNFeature_move(feature, &sweep);
        break;
      case hostdata::CutContact::kMisses:
        ItemLeftOut_show(opening, MSG_FILLED_OPENING_CUTS_NOTHING);
        break;
      case hostdata::CutContact::kCuts:
        break;
    }
    if (status != 0) ItemLeftOut_show(opening, MSG_OPENING_CUT_NOT_FITTED, first);
  }
}

}  // namespace

VNTarquenResult IfcOpeningElement::GetHostFeatures(vnfeaturelist** out, double lengthScale, double angleScale) {
  if (!out) return VNTarquen_FAILURE;
  hsaVNFeatureList_free(out);
  IfcProductRepresentation* shape = GetShape();
  if (!shape) return VNTarquen_FAILURE;
  const ProductReading reading(this);
  if (const VNTarquenResult result = shape->GetFeatureList(out, lengthScale, angleScale); result != VNTarquen_SUCCESS)
    return result;
  for (int i = 0; vnfeature* feature = hsaVNFeatureList_getFeature(*out, i); ++i) {
    hsaVNFeature_setName(feature, kFeatureName);
    hsaVNFeature_setMode(feature, kCutMode);
    DVec3d direction{0, 0, 0};
    const bool swept = hsaVNFeature_getDirection(feature, &direction) == 0 &&
                       (direction.x != 0.0 || direction.y != 0.0 || direction.z != 0.0);
    hsaVNFeature_setTypeId(feature, swept ? kCutType : kPlainType);
    hsaVNFeature_setSweep(feature, swept ? kSweepOneWay : kNoSweep);
  }
  Transform placement;
  if (*out && GetPlacementTransform(&placement, lengthScale) == VNTarquen_SUCCESS)
    hsaVNFeatureList_transform(*out, &placement);
  FilledCuts_turnIntoElement(this, *out, lengthScale, angleScale);
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcOpeningElement::GetVoidedElements(std::vector<IfcElement*>* out) {
  bool any = false;
  for (RoseObject* object : UsedIn(IfcRelVoidsElement::Domain(), "RelatedOpeningElement")) {
    auto* relation = rose_cast<IfcRelVoidsElement>(object);
    if (!relation) continue;
    any = true;
    if (out) out->push_back(relation->RelatingBuildingElement());
  }
  return any ? VNTarquen_SUCCESS : VNTarquen_FAILURE;
}

VNTarquenResult IfcOpeningElement::GetHostThickness(double* out, double scale) {
  if (!out) return VNTarquen_SUCCESS;
  std::vector<IfcElement*> voided;
  GetVoidedElements(&voided);
  auto* wall = voided.empty() ? nullptr : rose_cast<IfcWallStandardCase>(voided.front());
  if (!wall) return VNTarquen_SUCCESS;
  const VNTarquenResult result = wall->GetLayerThickness(out);
  if (result == VNTarquen_SUCCESS) *out *= scale;
  return result;
}

VNTarquenResult IfcOpeningElement::GetSize(double* width, double* height, double scale) {
  if (!width || !height) return VNTarquen_FAILURE;
  *width = *height = 0.0;
  IfcProductRepresentation* shape = GetShape();
  IfcRepresentation* body = nullptr;
  if (!shape || shape->FindBodyRepresentation(&body) != VNTarquen_SUCCESS) return VNTarquen_FAILURE;
  BrepList all;
  const auto items = body->Items();
  for (size_t i = 0; i < items.size(); ++i) {
    BrepList breps;
    if (auto* extrusion = rose_cast<IfcExtrudedAreaSolid>(items[i]))
      extrusion->GetProfileBrepList(breps.Out(), scale, 1.0, true);
    else if (items[i])
      items[i]->GetBrepList(breps.Out(), scale, 1.0);
    vnhelper_BrepList_join(all.Address(), breps.Address());
  }
  DRange3d range;
  if (!all || hsaVNBrepList_getRangeTighter(all, &range) != 0) return VNTarquen_SUCCESS;
  const double x = range.high.x - range.low.x, y = range.high.y - range.low.y, z = range.high.z - range.low.z;
  if (z > kFlat) {
    *height = z;
    *width = x < kFlat ? y : x;
  } else {
    *width = x;
    *height = y;
  }
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcOpeningElement::ScaleTransformToSize(Transform* transform, double width, double height,
                                                        double scale) {
  double own = 0.0, ownHeight = 0.0;
  if (!transform || GetSize(&own, &ownHeight, scale) != VNTarquen_SUCCESS || own == 0.0 || ownHeight == 0.0)
    return VNTarquen_FAILURE;
  const double across = width / own;
  cvxTransform_scaleMatrixColumns(transform, transform, across, across, height / ownHeight);
  return VNTarquen_SUCCESS;
}

}  // namespace ifc2x3
