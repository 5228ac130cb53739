// Path connections of walls: on export the relation of two walls that meet,
// with its connection types and the meeting line in each wall's frame; on
// import the end plane (or the clip feature) a connection gives a linear wall.
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include <hsa/core/cvx.h>
#include <hsa/core/element.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/labels.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <hsa/geom/lines.h>
#include <hostdata/PathConnections.h>
#include <stepkit/rose.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

#include "engine/CurrentModel.h"
#include "entities/FreeFunctions.h"
#include "entities/HostHandle.h"
#include "ifc2x3/IfcBoundedCurve.h"
#include "ifc2x3/IfcConnectionCurveGeometry.h"
#include "ifc2x3/IfcCurveOrEdgeCurve.h"
#include "ifc2x3/IfcObject.h"
#include "ifc2x3/IfcPolyline.h"
#include "ifc2x3/IfcRelConnectsPathElements.h"
#include "ifc2x3/IfcWall.h"

namespace {

using namespace ifc2x3;
using Corvane::IFC::CMessageOut;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;
using CompoundForms = HostHandle<hsaVNCompoundFormList_free>;

// Passed with the warning that a connection lies far from the wall it ends.
constexpr const wchar_t* kConnectionSwitch = L"IFC_IMP_IfcRelConnectsElements";
// Returned by GetConnectionPlanes when the connection line's two points coincide within 0.001 or
// the line runs almost along the wall.
constexpr VNTarquenResult kDegenerateConnection = -743;
// Given both to hsaVNFeature_construct and as the type id of the clip feature that
// GetConnectionFeature builds.
constexpr int kConnectionFeatureType = -100014;
// The height the clip tool is swept by when the recipe's height cannot be read.
constexpr double kUnknownHeight = 1000000.0;

// The path ends of hostdata come in the order of the connection types.
static_assert(static_cast<int>(hostdata::PathEnd::kAtPath) == IfcConnectionTypeEnum_ATPATH &&
              static_cast<int>(hostdata::PathEnd::kAtStart) == IfcConnectionTypeEnum_ATSTART &&
              static_cast<int>(hostdata::PathEnd::kAtEnd) == IfcConnectionTypeEnum_ATEND &&
              static_cast<int>(hostdata::PathEnd::kNotDefined) == IfcConnectionTypeEnum_NOTDEFINED);
// A plain cast, correct only because the static_assert above ties each path end to the connection
// type of the same value.
IfcConnectionTypeEnum ConnectionType(hostdata::PathEnd end) { return static_cast<IfcConnectionTypeEnum>(end); }

// A zero-length vector gives the zero vector, so a dot product with it gives 0 instead of a
// division by zero.
DVec3d Unit(const DVec3d& v) {
  DVec3d u = v;
  return u.Normalize() == 0.0 ? DVec3d{0.0, 0.0, 0.0} : u;
}
DVec3d Between(const DPoint3d& from, const DPoint3d& to) { return DVec3d{to.x - from.x, to.y - from.y, to.z - from.z}; }
double Dot(const DVec3d& a, const DVec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The points of every line string moved by the transform.
void TransformLineStrings(vnlinestringlist* list, const Transform& transform) {
  // Walks the list with getNext from nullptr; a line string with no points, or whose points cannot
  // be read, is left as it is.
  for (vnlinestring* s = hsaVNLineStringList_getNext(list, nullptr); s; s = hsaVNLineStringList_getNext(list, s)) {
    int count = hsaVNLineString_getPointCount(s);
    std::vector<DPoint3d> points(static_cast<size_t>(count > 0 ? count : 0));
    // getPoints may lower count, and setPoints writes back just that many points.
    if (count <= 0 || hsaVNLineString_getPoints(s, points.data(), &count) != 0) continue;
    for (DPoint3d& p : points) p = transform.Multiply(p);
    hsaVNLineString_setPoints(s, points.data(), count);
  }
}

// The wall's placement inverted, so that world geometry comes into its frame.
bool ToWallFrame(IfcWall* wall, Transform* out) {
  // Uses the current model's scale rather than a caller's; false when the placement cannot be read
  // or cannot be inverted, and then out holds nothing usable.
  Transform placement;
  return wall->GetPlacementTransform(&placement, CurrentModelContext_getScaleUORsToMeters(CurrentModelContext_get())) ==
             VNTarquen_SUCCESS &&
         out->InverseOf(placement);
}

}  // namespace

namespace ifc2x3 {

// --- import ------------------------------------------------------------------------

VNTarquenResult IfcConnectionCurveGeometry::GetLineStringList(vnlinestringlist** out, bool wallIsRelating,
                                                              double scale) {
  // out is cleared first, so a connection without a bounded curve on this side gives success with
  // a null list.
  if (out) *out = nullptr;
  const IfcCurveOrEdgeCurve curve = wallIsRelating ? CurveOnRelatingElement() : CurveOnRelatedElement();
  auto* bounded = curve ? curve._IfcBoundedCurve() : nullptr;
  if (!bounded) return VNTarquen_SUCCESS;
  return bounded->GetLineStringList(out, scale);
}

// Both planes are reset, then at most one is set: the end of the linear wall nearer the
// connection; a recipe that is not linear, or missing geometry, gives success with both planes
// reset.
VNTarquenResult IfcRelConnectsPathElements::GetConnectionPlanes(IfcWall*, vnformrecipe* recipe, vnplane* startPlane,
                                                                vnplane* endPlane, bool wallIsRelating, double scale) {
  if (!startPlane || !endPlane) return VNTarquen_SUCCESS;
  hsaVNPlane_init(startPlane);
  hsaVNPlane_init(endPlane);
  IfcConnectionGeometry* geometry = ConnectionGeometry();
  if (!recipe || !hsaVNFormRecipe_isLinearRecipe(recipe) || !geometry) return VNTarquen_SUCCESS;
  LineStringList lines;
  if (const VNTarquenResult result = geometry->GetLineStringList(lines.Out(), wallIsRelating, scale);
      result != VNTarquen_SUCCESS)
    return result;
  // Only the first line string counts, and only a straight segment of exactly two points; a bent
  // curve leaves both planes reset.
  vnlinestring* line = lines ? hsaVNLineStringList_getLineString(lines, 0) : nullptr;
  if (!line || hsaVNLineString_getPointCount(line) != 2) return VNTarquen_SUCCESS;
  DPoint3d p0, p1;
  hsaVNLineString_getPoint(line, 0, &p0);
  hsaVNLineString_getPoint(line, 1, &p1);
  if (cvxDPoint3d_pointEqualTolerance(&p0, &p1, 0.001)) return kDegenerateConnection;

  DVec3d sweep;
  DPoint3d a, b;
  // Host status codes are passed back to the caller as the result unchanged.
  if (const StatusInt status = hsaVNFormRecipe_getSweepDir(recipe, &sweep); status != 0) return status;
  if (const StatusInt status = hsaVNFormRecipeLinear_getEndPoints(recipe, &a, &b); status != 0) return status;
  const DVec3d along = Unit(Between(p0, p1));
  const DVec3d wall = Unit(Between(a, b));
  // |cos| above 0.9999 means the line lies within about 0.81 degrees of the wall's direction (acos
  // 0.9999 ≈ 0.0141 rad), so no plane across the wall can be made.
  if (std::fabs(Dot(along, wall)) > 0.9999) return kDegenerateConnection;
  vnplane plane;
  // The third point raises p0 by the sweep direction, so the plane holds the connection line and
  // the sweep and stands across the wall.
  const DPoint3d up{p0.x + sweep.x, p0.y + sweep.y, p0.z + sweep.z};
  if (const StatusInt status = hsaVNPlane_initFromNormalAndPoints(&plane, &p0, &up, &p1); status != 0) return status;

  const DVec3d normal = plane.normal;
  // Distances of the wall's two end points from the plane, measured along its normal.
  const double da = std::fabs(Dot(Between(p0, a), normal));
  const double db = std::fabs(Dot(Between(p0, b), normal));
  const double length = std::sqrt(Dot(Between(a, b), Between(a, b)));
  // Only warns: a wall 3 long whose ends lie 7 and 10 from the plane (both over 6) is still given
  // the plane.
  if (da > 2.0 * length && db > 2.0 * length)
    CMessageOut::Show(Priority::Warning, MSG_CONNECTION_FAR, kConnectionSwitch);
  // The plane keeps the side its normal points to: into the wall at either end,
  // whichever way the connection line runs.
  const bool atStart = db > da;
  // At the start the normal must point toward b (facing positive), at the end toward a (facing
  // negative); otherwise the plane is reversed.
  const double facing = Dot(normal, wall);
  if ((atStart && facing < 0.0) || (!atStart && facing > 0.0)) hsaVNPlane_reverse(&plane);
  hsaVNPlane_copy(atStart ? startPlane : endPlane, &plane);
  return VNTarquen_SUCCESS;
}

// Builds one cut feature from the connection curve; out stays null when there is no recipe,
// geometry or line, or when the line is closed.
VNTarquenResult IfcRelConnectsPathElements::GetConnectionFeature(IfcWall*, vnformrecipe* recipe, vnfeaturelist** out,
                                                                 bool wallIsRelating, double scale) {
  if (!out) return VNTarquen_SUCCESS;
  *out = nullptr;
  IfcConnectionGeometry* geometry = ConnectionGeometry();
  if (!recipe || !geometry) return VNTarquen_SUCCESS;
  DRange3d range;
  // The recipe's range is read before the curve, since its eight corners close the open profile
  // below.
  if (const StatusInt status = hsaVNFormRecipe_getRange(recipe, &range); status != 0) return status;
  LineStringList lines;
  if (const VNTarquenResult result = geometry->GetLineStringList(lines.Out(), wallIsRelating, scale);
      result != VNTarquen_SUCCESS)
    return result;
  vnlinestring* line = lines ? hsaVNLineStringList_getLineString(lines, 0) : nullptr;
  if (!line) return VNTarquen_SUCCESS;
  bool closed = false;
  // A curve closed within 0.01 makes no feature, and the call still succeeds.
  if (hsaVNLineString_isClosed(line, 0.01, &closed) == 0 && closed) return VNTarquen_SUCCESS;

  HostHandle<hsaElmdscr_freeAll> profile;
  if (const StatusInt status = hsaVNLineStringList_getElmdscr(lines, profile.Out()); status != 0) return status;
  HostHandle<hsaVNPlaneList_free> planes;
  // The line's plane may be missing; then the profile is closed without a plane and the sweep
  // stays along z.
  hsaVNLineString_getPlane(line, planes.Out());
  const vnplane* plane = planes ? hsaVNPlaneList_getPlane(planes, 0) : nullptr;
  const int points = hsaVNLineString_getPointCount(line);
  DPoint3d corners[8];
  // The eight corners of the recipe's range box are given to closeOpenProfile to close the open
  // curve.
  hsaVNPoint_getRangeCorners(&range, corners);
  if (const StatusInt status = hsaVNElmdscr_closeOpenProfile(profile.Address(), corners, 8, plane); status != 0)
    return status;

  HostHandle<hsaVNBrepList_free> tool;
  if (const StatusInt status = hsaVNBrepList_constructFromElmdscr(tool.Out(), profile); status != 0) return status;
  DPoint3d origin;
  DVec3d direction{0.0, 0.0, 1.0};
  // Only the plane's vector is used; origin is read but not used.
  if (plane) hsaVNPlane_getVector(plane, &origin, &direction);
  double height = 0.0;
  if (hsaVNFormRecipe_getHeight(recipe, &height) != 0) height = kUnknownHeight;
  // The direction is multiplied by the height, so a height of 3 with a unit direction sweeps the
  // tool 3 along it.
  direction = DVec3d{direction.x * height, direction.y * height, direction.z * height};
  vnfeature* feature = hsaVNFeature_construct(kConnectionFeatureType);
  if (!feature) return VNTarquen_FAILURE;
  hsaVNFeature_setToolGeom(feature, tool);
  hsaVNFeature_setMode(feature, 2);
  hsaVNFeature_setName(feature, L"IfcRelConnectsPathElements");
  hsaVNFeature_setDirection(feature, &direction);
  hsaVNFeature_setSweep(feature, 3);
  hsaVNFeature_setTypeId(feature, kConnectionFeatureType);
  // A connection curve of more than one bend is kept, but does not cut.
  hsaVNFeature_setSuppressed(feature, points > 3);
  // *out is set only here; each earlier failure returns with it still null, and the handles free
  // the profile and tool.
  vnfeaturelist* features = hsaVNFeatureList_construct();
  hsaVNFeatureList_append(features, feature);
  *out = features;
  return VNTarquen_SUCCESS;
}

// --- export ------------------------------------------------------------------------

VNTarquenResult IfcRelConnectsPathElements::SetConnectionGeometry(IfcWall* other, IfcWall* own, vnbreplist* geometry) {
  // Without both walls nothing is set and the call still reports success.
  if (!other || !own) return VNTarquen_SUCCESS;
  // own is relating unless both walls have descriptions and other's sorts first: own "W2", other
  // "W1" gives strcmp("W1","W2") < 0, so other becomes relating, whichever wall makes the call.
  IfcWall* relating = own;
  IfcWall* related = other;
  const char* ownText = own->isset_Description() ? own->Description() : nullptr;
  const char* otherText = other->isset_Description() ? other->Description() : nullptr;
  if (ownText && otherText && std::strcmp(otherText, ownText) < 0)  // byte-wise: strcmp compares as unsigned char
    std::swap(relating, related);

  VNTarquenResult result = VNTarquen_SUCCESS;
  // Geometry is written only when the brep list gives at most one line string; otherwise the
  // relation still gets its elements and types but no ConnectionGeometry.
  LineStringList lines;
  if (geometry && hsaVNBrepList_getLineStringList(geometry, lines.Out()) == 0 && lines &&
      hsaVNLineStringList_getCount(lines) <= 1) {
    LineStringList copy;
    // The copy is made before either transform, because each wall's curve is kept in that wall's
    // own frame: lines for relating, copy for related.
    hsaVNLineStringList_duplicate(copy.Out(), lines);
    Transform toRelating, toRelated;
    // When a wall's frame cannot be made, its curve stays in world coordinates.
    if (ToWallFrame(relating, &toRelating)) TransformLineStrings(lines, toRelating);
    if (ToWallFrame(related, &toRelated)) TransformLineStrings(copy, toRelated);
    auto* connection = IfcConnectionCurveGeometry::Create(Design());
    auto* onRelating = IfcPolyline::Create(Design());
    auto* onRelated = IfcPolyline::Create(Design());
    result = onRelating->SetFromLineString(hsaVNLineStringList_getLineString(lines, 0));
    if (result == VNTarquen_SUCCESS) result = onRelated->SetFromLineString(hsaVNLineStringList_getLineString(copy, 0));
    // On failure the three new entities are trashed and the failure is returned, yet the elements
    // and types below are still set.
    if (result != VNTarquen_SUCCESS) {
      connection->MoveToTrash();
      onRelating->MoveToTrash();
      onRelated->MoveToTrash();
    } else {
      IfcCurveOrEdgeCurve relatingCurve = IfcCurveOrEdgeCurve::Create(Design());
      relatingCurve._IfcBoundedCurve(onRelating);
      IfcCurveOrEdgeCurve relatedCurve = IfcCurveOrEdgeCurve::Create(Design());
      relatedCurve._IfcBoundedCurve(onRelated);
      connection->CurveOnRelatingElement(relatingCurve);
      connection->CurveOnRelatedElement(relatedCurve);
      ConnectionGeometry(connection);
    }
  }
  // Takes related first, then relating, in the order SetConnectionTypes declares them.
  SetConnectionTypes(related, relating);
  RelatingElement(relating);
  RelatedElement(related);
  init_RelatingPriorities();
  init_RelatedPriorities();
  return result;
}

void IfcRelConnectsPathElements::SetConnectionTypes(IfcProduct* related, IfcProduct* relating) {
  // Both types are set to NOTDEFINED first, so any failure below leaves them that way.
  RelatedConnectionType(IfcConnectionTypeEnum_NOTDEFINED);
  RelatingConnectionType(IfcConnectionTypeEnum_NOTDEFINED);
  CompoundForms relatedForms(related ? related->GetCompoundFormList() : nullptr);
  CompoundForms relatingForms(relating ? relating->GetCompoundFormList() : nullptr);
  if (!relatedForms || !relatingForms) return;
  int code = -1;
  // Only the first compound form of each wall is compared; the joint code is mapped to the two
  // path ends by PathConnectionOfJoint.
  if (hsaVNCompoundForm_qualifyRelationship(hsaVNCompoundFormList_getCompoundForm(relatedForms, 0),
                                            hsaVNCompoundFormList_getCompoundForm(relatingForms, 0), &code) != 0)
    return;
  const hostdata::PathConnection ends = hostdata::PathConnectionOfJoint(code);
  RelatedConnectionType(ConnectionType(ends.related));
  RelatingConnectionType(ConnectionType(ends.relating));
}

// The caller owns the returned list; null for a product that is not an IfcObject, has no element
// reference, or whose parent id is 0.
vncompoundformlist* IfcProduct::GetCompoundFormList() {
  auto* object = rose_cast<IfcObject>(this);
  if (!object || !object->m_elementRef) return nullptr;
  int kind = -1;
  uint64_t id = 0;
  if (hsaVNElementRef_getFormOrCompoundFormParentId(object->m_elementRef, &kind, &id) != 0 || id == 0) return nullptr;
  PlxModelRef* model = object->m_modelRef;
  CompoundForms forms;
  // A parent of kind 2 is read as a compound form by its id; any other kind is read as a form
  // recipe list.
  if (kind == 2) {
    HostHandle<hsaVNCompoundForm_free> form;
    if (hsaVNModelRef_readCompoundFormById(model, id, form.Out()) != 0 || !form) return nullptr;
    // The compound form as a list of one, made again from its leaves.
    HostHandle<hsaVNFormRecipeList_free> leaves;
    if (hsaVNCompoundForm_getLeaves(form, leaves.Out()) != 0 || !leaves ||
        hsaVNCompoundFormList_constructFromForms(forms.Out(), leaves, 0, 0, 0, 0, L"", L"", L"") != 0)
      return nullptr;
    return forms.Release();
  }
  HostHandle<hsaVNFormRecipeList_free> recipes;
  if (hsaVNModelRef_readFormRecipeListById(model, id, recipes.Out(), 63) != 0 || !recipes) return nullptr;
  vnformrecipe* first = hsaVNFormRecipeList_getFormRecipe(recipes, 0);
  // Only the first recipe of the list makes the compound form.
  if (!first || hsaVNCompoundFormList_constructFromFormRecipe(forms.Out(), first) != 0) return nullptr;
  return forms.Release();
}

// --- wall pairs ------------------------------------------------------------------

bool IfcWall::IsConnectedTo(IfcWall* other) {
  // Looks at every IfcRelConnectsElements in both directions, not path connections alone.
  if (!other) return false;
  for (RoseObject* user : UsedIn(IfcRelConnectsElements::Domain(), "RelatedElement"))
    if (auto* relation = rose_cast<IfcRelConnectsElements>(user); relation && relation->RelatingElement() == other)
      return true;
  for (RoseObject* user : UsedIn(IfcRelConnectsElements::Domain(), "RelatingElement"))
    if (auto* relation = rose_cast<IfcRelConnectsElements>(user); relation && relation->RelatedElement() == other)
      return true;
  return false;
}

VNTarquenResult IfcWall::AddPathConnection(IfcWall* other, vnbreplist* geometry) {
  // An existing connection in either direction gives success without a new relation, so calling
  // for both walls of a pair makes one relation.
  if (IsConnectedTo(other)) return VNTarquen_SUCCESS;
  if (geometry) hsaVNBrepList_setSymbology(geometry, 4, 3);
  auto* relation = IfcRelConnectsPathElements::Create(Design());
  if (!relation) return VNTarquen_FAILURE;
  relation->InitGlobalIdAndOwner();
  // This wall is passed as own, so it is the relating element unless the descriptions' order swaps
  // the two.
  return relation->SetConnectionGeometry(other, this, geometry);
}

}  // namespace ifc2x3
