// Doors: a host door frame, or a door's element geometry, as an IfcDoor with
// its overall size and style; the operation type read from the arcs of the
// plan symbol, the placement turned or shifted to the orientation it implies.
#include <cmath>

#include <hsa/core/cvx.h>
#include <hsa/core/element.h>
#include <hsa/framework/frames.h>
#include <hsa/geom/assemblies.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/projections.h>
#include <hostdata/FrameBodies.h>
#include <hsa/geom/recipegen.h>

#include "engine/CurrentModel.h"
#include "engine/Model.h"
#include "engine/PlacementContext.h"
#include "entities/FrameFillings.h"
#include "entities/HostHandle.h"
#include "ifc2x3/IfcDoor.h"
#include "ifc2x3/IfcDoorStyle.h"

namespace {

// Host element types: ellipses are only counted, and arcs are recorded.
constexpr int ELLIPSE_ELEMENT = 15;
constexpr int ARC_ELEMENT = 16;
// At most ten arcs are kept; one more makes RecordSwingElement return failure.
constexpr int MAX_ARCS = 10;
// A little over a quarter turn: an arc this long swings to both sides.
constexpr double QUARTER_TURN = 1.58;

// Filled by RecordSwingElement while walking the plan chain, with arcs stored in the order the
// walk finds them.
struct DoorSwingArcs {
  int count = 0;
  DoorSwingArc arcs[MAX_ARCS];
  int ellipses = 0;
};

// Callback for each element of the plan chain. It returns 0 in every case except when the arc
// array is already full.
int RecordSwingElement(KCElement* element, void* data) {
  auto* found = static_cast<DoorSwingArcs*>(data);
  if (element->type == ELLIPSE_ELEMENT) {
    ++found->ellipses;
    return 0;
  }
  if (element->type != ARC_ELEMENT) return 0;
  if (found->count == MAX_ARCS) return VNTarquen_FAILURE;
  DoorSwingArc& arc = found->arcs[found->count];
  // An arc that cannot be read leaves count unchanged, so its slot is overwritten by the next arc.
  if (hsaArc_extract(nullptr, nullptr, &arc.sweep, &arc.radius1, &arc.radius2, nullptr, &arc.centre, &arc.start,
                     &arc.end, element) != 0)
    return 0;
  // Only y is made relative to the centre, giving the side of the wall each end lies on; x stays
  // as read. For example, centre.y 0.1 and end.y 0.9 give 0.8.
  arc.start.y -= arc.centre.y;
  arc.end.y -= arc.centre.y;
  ++found->count;
  return 0;
}

// The open leaf's tip: the end further from the centre across the wall (the
// start on a tie); the other end is the closed leaf's tip.
const DPoint3d& FarEnd(const DoorSwingArc& arc) {
  // For example, start.y -0.05 and end.y 0.8 pick the end; equal magnitudes pick the start.
  return std::fabs(arc.end.y) > std::fabs(arc.start.y) ? arc.end : arc.start;
}
// Compared by address, so this returns the end FarEnd did not pick, even when both ends have the
// same coordinates.
const DPoint3d& NearEnd(const DoorSwingArc& arc) { return &FarEnd(arc) == &arc.start ? arc.end : arc.start; }

// Each part present is transformed in place, and null parts are skipped.
void MoveGeometry(DoorGeometry* geometry, const Transform& transform) {
  if (geometry->breps) hsaVNBrepList_transform(geometry->breps, &transform);
  if (geometry->perforations) hsaVNPolyList_transform(geometry->perforations, &transform);
  if (geometry->plan) hsaElmdscr_transform(geometry->plan, &transform);
}

// Moves the geometry to world, lets the change act on the placement and
// brings the geometry into the changed placement.
template <class Change>
void ChangePlacement(DoorGeometry* geometry, Change change) {
  DRange3d range;
  // The range is read before the move, in placement-local coordinates. Missing or unreadable breps
  // give a zero range, so the change works with x 0.
  if (!geometry->breps || hsaVNBrepList_getRange(geometry->breps, &range) != 0) range.low = range.high = DPoint3d{};
  MoveGeometry(geometry, *geometry->placement);
  change(range);
  // The inverse is rebuilt from the changed placement; if that placement cannot be inverted,
  // identity is used and the geometry stays in world coordinates.
  if (!geometry->inverse->InverseOf(*geometry->placement)) *geometry->inverse = Transform::Identity();
  MoveGeometry(geometry, *geometry->inverse);
}

// A door without swing classification (element geometry without an element)
// takes USERDEFINED: the style's operation type is required.
void MakeDoorStyle(ifc2x3::IfcDoor* door, ListModel* properties) {
  FrameStyle_make<ifc2x3::IfcDoorStyle>(door,
                                        door->m_operationType >= 0
                                            ? static_cast<ifc2x3::IfcDoorStyleOperationEnum>(door->m_operationType)
                                            : ifc2x3::IfcDoorStyleOperationEnum_USERDEFINED,
                                        ifc2x3::IfcDoorStyleConstructionEnum_USERDEFINED, properties);
}

}  // namespace

namespace ifc2x3 {

void IfcDoor::AdjustMirroredPlacement(DoorGeometry* geometry) {
  // Only an own transform that contains a reflection shifts the placement; otherwise nothing is
  // moved.
  if (!hsaTMatrix_containsReflection(geometry->own)) return;
  ChangePlacement(geometry, [&](const DRange3d& range) {
    hsaTMatrix_translate(geometry->placement, geometry->placement, range.low.x, 0, 0);
  });
}

void IfcDoor::TurnPlacementHalf(DoorGeometry* geometry) {
  ChangePlacement(geometry, [&](const DRange3d& range) {
    // x is low plus high only when high lies further from the origin than low. For example, a
    // range of 0 to 0.9 gives 0.9, so the half turn maps 0 to 0.9 and 0.9 to 0, keeping the x
    // span.
    const double x = std::fabs(range.high.x) > std::fabs(range.low.x) ? range.low.x + range.high.x : 0.0;
    Transform turn;
    // Half turn about z: x and y are negated, and the origin is offset by x along the old x axis.
    turn.InitFromOriginAndVectors(DPoint3d{x, 0, 0}, DVec3d{-1, 0, 0}, DVec3d{0, -1, 0}, DVec3d{0, 0, 1});
    // The placement is copied first because it is both the output and the left operand of the
    // product.
    const Transform placement = *geometry->placement;
    hsaTMatrix_multiply(geometry->placement, &placement, &turn);
  });
}

void IfcDoor::ClassifySingleSwing(const DoorSwingArc* arc, DoorGeometry* geometry) {
  const DPoint3d& far = FarEnd(*arc);
  const DPoint3d& near = NearEnd(*arc);
  // Sweeps of QUARTER_TURN or more are double swing, with the hand taken from centre.x against
  // half of radius1. For example, radius1 0.9 and centre.x 0.2 give 0.45 > 0.2, so LEFT.
  if (std::fabs(arc->sweep) >= QUARTER_TURN) {
    AdjustMirroredPlacement(geometry);
    m_operationType = arc->radius1 * 0.5 > arc->centre.x ? IfcDoorStyleOperationEnum_DOUBLE_SWING_LEFT
                                                         : IfcDoorStyleOperationEnum_DOUBLE_SWING_RIGHT;
  } else if (far.y > 0) {
    // Opening to +y keeps the placement (apart from the mirror shift), and the hand comes from
    // whether the open tip lies at greater x than the closed tip.
    AdjustMirroredPlacement(geometry);
    m_operationType =
        far.x > near.x ? IfcDoorStyleOperationEnum_SINGLE_SWING_RIGHT : IfcDoorStyleOperationEnum_SINGLE_SWING_LEFT;
  } else {
    // Opening to -y: seen from the other side, the hinge changes hands.
    TurnPlacementHalf(geometry);
    // The comparison is reversed because x runs the other way after the turn. Equal x gives RIGHT
    // here but LEFT in the branch above.
    m_operationType =
        far.x <= near.x ? IfcDoorStyleOperationEnum_SINGLE_SWING_RIGHT : IfcDoorStyleOperationEnum_SINGLE_SWING_LEFT;
  }
}

void IfcDoor::ClassifyDoubleLeafSwing(const DoorSwingArc* first, const DoorSwingArc* second, DoorGeometry* geometry) {
  // Here the test is strictly above QUARTER_TURN, for either leaf.
  if (std::fabs(first->sweep) > QUARTER_TURN || std::fabs(second->sweep) > QUARTER_TURN) {
    AdjustMirroredPlacement(geometry);
    m_operationType = IfcDoorStyleOperationEnum_DOUBLE_DOOR_DOUBLE_SWING;
    return;
  }
  const double firstSide = FarEnd(*first).y;
  // A positive product means both open tips lie on the same side. A tip exactly on the wall line
  // gives zero and falls to the opposite-swing case.
  if (firstSide * FarEnd(*second).y > 0) {
    if (firstSide > 0)
      AdjustMirroredPlacement(geometry);
    else
      TurnPlacementHalf(geometry);
    m_operationType = IfcDoorStyleOperationEnum_DOUBLE_DOOR_SINGLE_SWING;
    return;
  }
  AdjustMirroredPlacement(geometry);
  // left is the leaf whose closed tip has the smaller x, with the second arc winning a tie; its
  // open side picks the variant.
  const DoorSwingArc& left = NearEnd(*second).x <= NearEnd(*first).x ? *second : *first;
  m_operationType = FarEnd(left).y > 0 ? IfcDoorStyleOperationEnum_DOUBLE_DOOR_SINGLE_SWING_OPPOSITE_RIGHT
                                       : IfcDoorStyleOperationEnum_DOUBLE_DOOR_SINGLE_SWING_OPPOSITE_LEFT;
}

void IfcDoor::ClassifySwing(KCElementDescr** plan, vnpolylist* perforations, vnbreplist* breps, const Transform* own,
                            Transform* placement, Transform* inverse) {
  // Set first, so every path below that does not classify leaves USERDEFINED.
  m_operationType = IfcDoorStyleOperationEnum_USERDEFINED;
  KCElementDescr* chain = plan ? *plan : nullptr;
  DoorSwingArcs found;
  // Without a chain no arcs are found, and the arc order from this walk decides which arc counts
  // as first for double leaves.
  if (chain) hsaElmdscr_operation(chain, RecordSwingElement, &found, 1);
  DoorGeometry geometry{chain, perforations, breps, own, placement, inverse};
  // Three arcs, five to ten arcs, or no arcs and no ellipses all keep USERDEFINED with only the
  // mirror shift.
  switch (found.count) {
    case 0:
      AdjustMirroredPlacement(&geometry);
      if (found.ellipses > 0) m_operationType = IfcDoorStyleOperationEnum_REVOLVING;
      break;
    case 1:
      ClassifySingleSwing(&found.arcs[0], &geometry);
      break;
    case 2:
      ClassifyDoubleLeafSwing(&found.arcs[0], &found.arcs[1], &geometry);
      break;
    // Four arcs are taken as DOUBLE_DOOR_DOUBLE_SWING without looking at their shape.
    case 4:
      AdjustMirroredPlacement(&geometry);
      m_operationType = IfcDoorStyleOperationEnum_DOUBLE_DOOR_DOUBLE_SWING;
      break;
    default:
      AdjustMirroredPlacement(&geometry);
  }
  // The footprint uses the plan as the last placement change left it, or nullptr when there was no
  // chain.
  AddFootPrint(chain);
}

KCElementDescr* IfcDoor::GetPlanProjection(vnframe* frame) {
  Transform own;
  if (hsaVNFrame_getLocalCoords(frame, &own) != 0) return nullptr;
  // view is the frame's local z axis (third column), so the plan is projected along it.
  const DVec3d view{own.form3d[0][2], own.form3d[1][2], own.form3d[2][2]};
  KCElementDescr* plan = nullptr;
  if (hsaVNFrame_getProjectionDescrByDir2(frame, &view, 1, 0, &plan) == 0) return plan;
  // On failure a partly built plan is freed here; on success the caller frees it, as AddFrame
  // does.
  hsaElmdscr_freeAll(&plan);
  return nullptr;
}

VNTarquenResult IfcDoor::AddFrame(vnframe* frame, vnwstring* classText, double tolerance, double maxFacetLength,
                                  VNTarquenModel* model, SharedGeometryMap* map, vnwstringlist* sharedName,
                                  ListModel* properties, vnidlist* ids, bool useIds, Transform* placement,
                                  DRange3d* body) {
  if (!frame || !placement || !body) return VNTarquen_FAILURE;
  *body = DRange3d::Empty();
  const double scale = model ? model->uorScale : CurrentModelContext_getScaleUORsToMeters(CurrentModelContext_get());
  if (useIds)
    SetHostIdList(ids, false);
  else
    SetHostIdsFromFrame(frame);

  if (hsaVNFrame_getLocalCoords(frame, placement) != 0) *placement = Transform::Identity();
  // own keeps the frame transform before normalising; it drives the reflection test and the shape
  // transform.
  const Transform own = *placement;
  PlacementContext::NormalizeTransform(placement, true);
  Transform inverse;
  // If the normalised placement cannot be inverted, both become identity and the frame is not
  // moved.
  if (!inverse.InverseOf(*placement)) *placement = inverse = Transform::Identity();
  // The frame is moved into placement-local coordinates before its range, bodies, perforations and
  // plan are read.
  hsaVNFrame_transform(frame, &inverse);
  DRange3d range;
  // A failed range read returns its status after the host ids have already been set.
  if (const StatusInt read = hsaVNFrame_getRange(frame, &range); read != 0) return read;

  BrepList breps(hostdata::OwnFrameBodies(frame));
  if (breps) hsaVNBrepList_degrade(breps, tolerance, maxFacetLength);
  PolyList perforations;
  hsaVNFrame_getPerfoList(frame, perforations.Out());
  // The plan is projected from the already moved frame, so its arcs are local. AddFrameFromElement
  // moves its copy by the inverse for the same reason.
  if (KCElementDescr* plan = GetPlanProjection(frame)) {
    ClassifySwing(&plan, perforations, breps, &own, placement, &inverse);
    hsaElmdscr_freeAll(&plan);
  } else {
    m_operationType = IfcDoorStyleOperationEnum_USERDEFINED;
  }
  // The style is made here, so AddBreps below makes one only if m_style is still empty.
  MakeDoorStyle(this, properties);
  // The box of the body where the swing left the placement.
  if (breps && hsaVNBrepList_getRange(breps, body) != 0) *body = DRange3d::Empty();

  // inverse may have been rebuilt by ChangePlacement, so shape maps own-frame coordinates into the
  // final placement.
  const Transform shape = inverse * own;
  // Without breps the result is failure, but profile curves and size are still added.
  const VNTarquenResult result = breps ? AddBreps(breps, {.fallbackName = classText,
                                                          .tolerance = tolerance,
                                                          .maxFacetLength = maxFacetLength,
                                                          .sharedName = sharedName,
                                                          .placement = &shape,
                                                          .map = map,
                                                          .hostBreps = breps,
                                                          .rows = properties})
                                       : VNTarquen_FAILURE;
  // A failure here does not change the returned result.
  if (perforations) AddProfileCurves(perforations);
  FrameSize_setFromFrame(this, frame, range, scale);
  return result;
}

void IfcDoor::AddFrameFromElement(KCElementDescr* element, vnpolylist* perforations, vnbreplist* breps,
                                  const Transform* own, Transform* placement, Transform* inverse, VNTarquenModel*,
                                  double, double) {
  KCElementDescr* plan = nullptr;
  // The element is copied so that the caller's element is not transformed; the copy is moved into
  // placement-local coordinates before classifying.
  if (element && hsaElmdscr_duplicate(&plan, element) == 0 && plan) {
    hsaElmdscr_transform(plan, inverse);
    ClassifySwing(&plan, perforations, breps, own, placement, inverse);
  } else {
    DoorGeometry geometry{nullptr, perforations, breps, own, placement, inverse};
    AdjustMirroredPlacement(&geometry);
  }
  // The copy is freed on both paths.
  hsaElmdscr_freeAll(&plan);
}

VNTarquenResult IfcDoor::AddBreps(vnbreplist* breps, const BodyRequest& request) {
  const VNTarquenResult result = IfcBuildingElement::AddBreps(breps, request);
  // The size is taken from the bodies whether or not AddBreps succeeded.
  FrameSize_setFromBody(this, breps);
  // A style is made only on success and only when none exists yet.
  if (result == VNTarquen_SUCCESS && !m_style) MakeDoorStyle(this, request.rows);
  return result;
}

VNTarquenResult IfcDoor::AddFormRecipes(vnformrecipelist** recipes, const vnwstring* fallbackName, ListModel* rows,
                                        VNTarquenModel* model, double tolerance, double maxFacetLength,
                                        const vnidlist* ids, bool useIds) {
  return FrameFilling_addFormRecipes(this, recipes, fallbackName, rows, model, tolerance, maxFacetLength, ids, useIds);
}

VNTarquenResult IfcDoor::SetFromListModelWithType(ListModel* properties, IfcTypeObject* type) {
  return FrameFilling_setFromListModelWithType(this, properties, type);
}

// The type object is the frame style taken through FrameFilling_takeStyle, and the properties are
// not used.
IfcTypeObject* IfcDoor::CreateTypeObject(ListModel*) { return FrameFilling_takeStyle(this); }

}  // namespace ifc2x3
