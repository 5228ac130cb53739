/*
 * Applies the features of a form list (a list of member forms) to a single IFC item. Clip planes
 * and features found in every member are applied once, in the list's context, and each member's
 * remaining ones are applied in its own context. Polygons and swept parts gathered through
 * AddPolyList and AddSweptBreps are applied between those steps. Two features are the same when
 * their host voids match by range, mass properties and booleans; VoidBodies caches one void per
 * feature. m_handledPlanes and m_handledFeatures pass state from the common steps to the member
 * steps, so Apply's call order is required.
 */
#include <velmora/geometry/FormListFeatures.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <velmora/geometry/GeometryCache.h>
#include <velmora/geometry/SweptSolids.h>
#include <velmora/geometry/ExportAccess.h>

#include "HostLists.h"

namespace {

using BrepList = hsa::Owned<hsaVNBrepList_free>;
using PlaneList = hsa::Owned<hsaVNPlaneList_free>;

// Angle tolerance used by SamePlane, alongside the point tolerance.
constexpr double kPlaneAngle = 1e-7;
constexpr double kRelative = 1e-14;

bool SamePlane(const vnplane* a, const vnplane* b) {
  return hsaVNPlane_isEqual2(a, b, vgeo::PointTolerance(), kPlaneAngle);
}

// The clip planes of every member, in member order (owned by the guard).
struct MemberPlanes {
  // One entry per member, in member order; a missing member gives a null entry. The end-plane flag
  // is not requested.
  explicit MemberPlanes(IFeatureFormList* list) {
    const int n = list->GetMemberCount();
    for (int i = 0; i < n; ++i) {
      IFeatureForm* member = list->GetMember(i);
      lists.push_back(member ? member->GetClipPlanes(nullptr) : nullptr);
    }
  }
  ~MemberPlanes() {
    for (vnplanelist*& l : lists) hsaVNPlaneList_free(&l);
  }
  // Not copyable, so each list is freed only once.
  MemberPlanes(const MemberPlanes&) = delete;
  MemberPlanes& operator=(const MemberPlanes&) = delete;
  std::vector<vnplanelist*> lists;
};

// With the member's exporter set, FeatureContext::GrossBody prefers the member's body.
FeatureContext MemberContext(IFeatureFormList* list, IFeatureForm* member) {
  return {list->FeatureExporter(), member ? member->FeatureExporter() : nullptr};
}

struct MassProperties {
  double first = 0, second = 0;
  DPoint3d point{};
};

// False for a null list or a host failure.
bool MassPropertiesOf(const vnbreplist* list, MassProperties& out) {
  return list && hsaVNBrepList_getMassProperties(list, &out.first, &out.second, &out.point) == HSA_SUCCESS;
}

bool Equal(const MassProperties& a, const MassProperties& b) {
  return MassPropertiesEqual(a.first, b.first, a.second, b.second, a.point, b.point);
}

// A void made and empty: the feature misses the body.
bool TakesNothing(const vnbreplist* body) { return body && hsaVNBrepList_getCount(body) == 0; }

// On failure, whatever the host left in `tool` is freed and a null guard is returned.
vgeo::BrepListPtr ToolOf(const vnfeature* feature) {
  vnbreplist* tool = nullptr;
  if (hsaVNFeature_getToolGeom(feature, &tool) != HSA_SUCCESS) hsaVNBrepList_free(&tool);
  return vgeo::BrepListPtr(tool);
}

}  // namespace

// Only voids this cache computed are freed; entries borrowed from another feature are in m_bodies
// alone, so each list is freed once.
VoidBodies::~VoidBodies() {
  for (vnbreplist*& body : m_owned) hsaVNBrepList_free(&body);
}

// A cached void comes first, then one borrowed from a feature with the same swept tool, and only
// then a new computation. Null results are cached too, so a failure is not retried.
vnbreplist* VoidBodies::Of(const vnfeature* feature) {
  if (const auto found = m_bodies.find(feature); found != m_bodies.end()) return found->second;
  // Every void is made in one mode on one body, so it depends on the swept tool alone: the layers
  // of a form list repeat one clip or opening, each as its own feature.
  for (const auto& [other, shared] : m_bodies)
    if (hsaVNFeature_isSameSweptTool(other, feature)) {
      vnbreplist* body = shared;
      m_bodies[feature] = body;
      return body;
    }
  vnbreplist* body = nullptr;
  vnfeature* copy = nullptr;
  // A copy the list could not take is freed here; once appended, the list owns it.
  if (hsaVNFeature_duplicate(&copy, feature) == HSA_SUCCESS && copy) {
    hsa::Owned<hsaVNFeatureList_free> alone(hsaVNFeatureList_construct());
    if (alone && hsaVNFeatureList_append(alone, copy) == HSA_SUCCESS)
      body = FormFeatures_ApplyAsVoids(alone, m_list->FeatureExporter());
    else
      hsaVNFeature_free(&copy);
  }
  m_bodies[feature] = body;
  m_owned.push_back(body);
  return body;
}

CFormListFeatures::~CFormListFeatures() {
  hsaVNPolyList_free(&m_polygons);
  for (SweptPart& part : m_sweptParts) SweepBodyList_DeleteBodies(part.bodies);
}

// Example: direction (1,0,2) and offset 4 give s 2 and a move of (2,0,4), so z rises by the
// offset. Depth 6 gives the path (3,0,6). A failed copy or a direction with zero z still adds a
// part, with no bodies.
void CFormListFeatures::AddSweptBreps(const vnbreplist* breps, const DVec3d& direction, double offset, double depth,
                                      const Transform* transform, int op) {
  SweptPart part;
  part.op = op;
  vnbreplist* copy = nullptr;
  if (breps && hsaVNBrepList_duplicate(&copy, breps) == HSA_SUCCESS && copy && std::fabs(direction.z) > 0) {
    if (std::fabs(offset) > vgeo::PointTolerance()) {
      const double s = offset / direction.z;
      Transform move = Transform::Identity();
      move.form3d[0][3] = direction.x * s;
      move.form3d[1][3] = direction.y * s;
      move.form3d[2][3] = direction.z * s;
      hsaVNBrepList_transform(copy, &move);
    }
    DVec3d path{direction.x * depth / direction.z, direction.y * depth / direction.z, depth};
    if (transform) {
      hsaVNBrepList_transform(copy, transform);
      path = transform->MultiplyVector(path);
    }
    auto* body = new CSweepBody(copy, nullptr);
    body->SetPath(SweepBodyPath_MakeLine(path));
    part.bodies.push_back(body);
  }
  hsaVNBrepList_free(&copy);
  m_sweptParts.push_back(std::move(part));
}

void CFormListFeatures::AddPolyList(const vnpolylist* polygons, bool up, const Transform* transform,
                                    const DVec3d* move) {
  vnpolylist* copy = nullptr;
  if (!polygons || hsaVNPolyList_duplicate(&copy, polygons) != HSA_SUCCESS || !copy) return;
  if (move) hsaVNPolyList_move(copy, move);
  if (transform) hsaVNPolyList_transform(copy, transform);
  // One flag per polygon, appended before merging, so flag i matches polygon i in ApplyPolygons.
  m_polygonUp.insert(m_polygonUp.end(), static_cast<size_t>(hsaVNPolyList_getCount(copy)), up);
  if (!m_polygons)
    m_polygons = std::exchange(copy, nullptr);
  else
    hsaVNPolyList_append(m_polygons, &copy);
  // After a takeover, exchange has left `copy` null.
  hsaVNPolyList_free(&copy);
}

ifc4::IfcRepresentationItem* CFormListFeatures::Apply(ifc4::IfcRepresentationItem* item) {
  if (!m_list || !item) return item;
  const MemberPlanes planes(m_list);
  // Common planes must be applied before member planes, because they fill m_handledPlanes, which
  // ApplyMemberClipPlanes skips.
  item = ApplyCommonClipPlanes(item, planes.lists);
  item = ApplyMemberClipPlanes(item, planes.lists);
  // The handled entries point into `planes`, whose lists are freed when Apply returns.
  m_handledPlanes.clear();
  item = ApplyCommonFeatures(item);
  item = ApplyPolygons(item);
  item = ApplySweptParts(item);
  return ApplyMemberFeatures(item);
}

// All or nothing: the first match in each member is recorded only when every member has one, so a
// partial match leaves m_handledPlanes unchanged.
bool CFormListFeatures::ClipPlaneInAllMembers(const vnplane* plane, const PlaneLists& planes) {
  std::vector<const vnplane*> matched;
  for (vnplanelist* list : planes) {
    const vnplane* match = nullptr;
    const int n = hsaVNPlaneList_getCount(list);
    for (int k = 0; k < n && !match; ++k)
      if (SamePlane(plane, hsaVNPlaneList_getPlane(static_cast<const vnplanelist*>(list), k)))
        match = hsaVNPlaneList_getPlane(static_cast<const vnplanelist*>(list), k);
    if (!match) return false;
    matched.push_back(match);
  }
  m_handledPlanes.insert(m_handledPlanes.end(), matched.begin(), matched.end());
  return true;
}

// Matches by identity first, then by SamePlane.
bool CFormListFeatures::IsHandledPlane(const vnplane* plane) const {
  return std::any_of(m_handledPlanes.begin(), m_handledPlanes.end(),
                     [&](const vnplane* handled) { return handled == plane || SamePlane(handled, plane); });
}

ifc4::IfcRepresentationItem* CFormListFeatures::ApplyCommonClipPlanes(ifc4::IfcRepresentationItem* item,
                                                                      const PlaneLists& planes) {
  if (planes.empty()) return item;
  const vnplanelist* first = planes.front();
  const int n = hsaVNPlaneList_getCount(first);
  for (int k = 0; k < n; ++k) {
    const vnplane* plane = hsaVNPlaneList_getPlane(first, k);
    // A plane the first member repeats is clipped once.
    if (IsHandledPlane(plane) || !ClipPlaneInAllMembers(plane, planes)) continue;
    // A plane found in every member except the first is not common here; ApplyMemberClipPlanes
    // clips it once per member.
    item = Feature_ClipByPlane(ListContext(), item, plane);
  }
  return item;
}

// Each member is clipped by its own planes that no common plane matched,
// matched by the same plane test as the common ones.
ifc4::IfcRepresentationItem* CFormListFeatures::ApplyMemberClipPlanes(ifc4::IfcRepresentationItem* item,
                                                                      const PlaneLists& planes) {
  for (size_t i = 0; i < planes.size(); ++i) {
    const FeatureContext context = MemberContext(m_list, m_list->GetMember(static_cast<int>(i)));
    const int n = hsaVNPlaneList_getCount(planes[i]);
    for (int k = 0; k < n; ++k) {
      const vnplane* plane = hsaVNPlaneList_getPlane(static_cast<const vnplanelist*>(planes[i]), k);
      if (!IsHandledPlane(plane)) item = Feature_ClipByPlane(context, item, plane);
    }
  }
  return item;
}

ifc4::IfcRepresentationItem* CFormListFeatures::ApplyCommonFeatures(ifc4::IfcRepresentationItem* item) {
  // The void cache lives for this call only and is freed after every common feature is applied.
  VoidBodies voids(m_list);
  for (vnfeature* feature : FormList_CommonFeatures(m_list, m_handledFeatures, &voids))
    item = Feature_Apply(ListContext(), item, feature);
  return item;
}

ifc4::IfcRepresentationItem* CFormListFeatures::ApplyPolygons(ifc4::IfcRepresentationItem* item) {
  for (size_t i = 0; i < m_polygonUp.size(); ++i) {
    const DVec3d direction{0, 0, m_polygonUp[i] ? 1.0 : -1.0};
    if (vnpoly* polygon = hsaVNPolyList_getPoly(m_polygons, static_cast<int>(i)))
      item = Feature_PolygonalBoundedHalfSpace(ListContext(), item, polygon, direction);
  }
  return item;
}

ifc4::IfcRepresentationItem* CFormListFeatures::ApplySweptParts(ifc4::IfcRepresentationItem* item) {
  for (const SweptPart& part : m_sweptParts)
    for (const CSweepBody* body : part.bodies) {
      SweepBodyWork work(*body);
      if (ifc4::IfcRepresentationItem* solid = SweepBody_ToSolid(work))
        item = BooleanResult_Make(item, solid, static_cast<ifc4::IfcBooleanOperator>(part.op));
    }
  return item;
}

ifc4::IfcRepresentationItem* CFormListFeatures::ApplyMemberFeatures(ifc4::IfcRepresentationItem* item) {
  const int n = m_list->GetMemberCount();
  for (int i = 0; i < n; ++i) {
    IFeatureForm* member = m_list->GetMember(i);
    if (!member) continue;
    const FeatureContext context = MemberContext(m_list, member);
    const int count = member->GetFaceFeatureCount();
    for (int k = 0; k < count; ++k) {
      const vnfeature* feature = member->GetFaceFeature(k);
      // Features matched as common, the first member's own included, are skipped here.
      if (feature && !m_handledFeatures.count(feature)) item = Feature_Apply(context, item, feature);
    }
  }
  return item;
}

std::vector<vnfeature*> FormList_CommonFeatures(IFeatureFormList* list, std::set<const vnfeature*>& handled,
                                                VoidBodies* voids) {
  std::vector<vnfeature*> common;
  // Candidates come from the first member only; no members gives an empty result.
  IFeatureForm* first = list && list->GetMemberCount() > 0 ? list->GetMember(0) : nullptr;
  if (!first) return common;
  const int count = first->GetFaceFeatureCount();
  for (int k = 0; k < count; ++k) {
    vnfeature* feature = first->GetFaceFeature(k);
    std::vector<const vnfeature*> matched;
    if (!feature || handled.count(feature) || !Feature_InAllMembers(list, feature, matched, voids)) continue;
    common.push_back(feature);
    // All matches in every member are marked handled, so none of them is applied again per member.
    handled.insert(matched.begin(), matched.end());
  }
  return common;
}

bool Feature_InAllMembers(IFeatureFormList* list, const vnfeature* feature, std::vector<const vnfeature*>& matched,
                          VoidBodies* voids) {
  // Every member must hold at least one feature with the same void, and every match found is
  // recorded. An empty list gives false. On false, `matched` may be partly filled, and
  // FormList_CommonFeatures then ignores it.
  const int n = list ? list->GetMemberCount() : 0;
  for (int i = 0; i < n; ++i) {
    IFeatureForm* member = list->GetMember(i);
    bool found = false;
    const int count = member ? member->GetFaceFeatureCount() : 0;
    for (int k = 0; k < count; ++k) {
      const vnfeature* other = member->GetFaceFeature(k);
      if (other && Features_SameVoid(list, feature, other, voids)) {
        matched.push_back(other);
        found = true;
      }
    }
    if (!found) return false;
  }
  return n > 0;
}

bool Features_SameVoid(IFeatureFormList* list, const vnfeature* a, const vnfeature* b, VoidBodies* voids) {
  if (a == b) return true;
  if (!list || !a || !b) return false;
  VoidBodies own(list);
  // Uses the shared cache when one is given, otherwise a temporary one for this call.
  VoidBodies& bodies = voids ? *voids : own;
  const vnbreplist* voidA = bodies.Of(a);
  const vnbreplist* voidB = bodies.Of(b);
  // Two features that take nothing of the body are the same where their tools are: a clip that misses
  // it in every layer is one, written once, and two such clips of a layer stay two.
  if (TakesNothing(voidA) && TakesNothing(voidB)) return BrepList_IsSameBody(ToolOf(a).get(), ToolOf(b).get());
  return BrepList_IsSameBody(voidA, voidB);
}

bool BrepList_IsSameBody(const vnbreplist* a, const vnbreplist* b) {
  // Two null lists count as the same, and one null list does not.
  if (!a || !b) return !a && !b;
  const int type = hsaVNBrepList_getType(a);
  if (type != hsaVNBrepList_getType(b)) return false;
  DRange3d ra, rb;
  if (BrepList_GetRange(const_cast<vnbreplist*>(a), ra) != 0 || BrepList_GetRange(const_cast<vnbreplist*>(b), rb) != 0)
    return false;
  const double tol = vgeo::PointTolerance();
  const auto near = [tol](const DPoint3d& p, const DPoint3d& q) {
    return std::fabs(p.x - q.x) <= tol && std::fabs(p.y - q.y) <= tol && std::fabs(p.z - q.z) <= tol;
  };
  if (!near(ra.low, rb.low) || !near(ra.high, rb.high)) return false;
  MassProperties ma, mb;
  if (!MassPropertiesOf(a, ma) || !MassPropertiesOf(b, mb) || !Equal(ma, mb)) return false;
  // With the host codes 1 for intersection and 0 for union, the bodies match only when both their
  // intersection and their union have a's mass properties. Sheet lists (type 2) use the sheet
  // boolean.
  for (const int op : {1, 0}) {
    BrepList result;
    const StatusInt status =
        type == 2 ? hsaVNBrepList_sheetBoolean(result.Out(), a, b, op) : hsaVNBrepList_boolean(result.Out(), a, b, op);
    MassProperties mr;
    if (status != HSA_SUCCESS || !MassPropertiesOf(result, mr) || !Equal(ma, mr)) return false;
  }
  return true;
}

// Both values relative to 1e-14: a factor below the double's precision would
// tell a body from its own recomputed union apart.
bool MassPropertiesEqual(double a1, double b1, double a2, double b2, const DPoint3d& pa, const DPoint3d& pb) {
  // Example: 1000 and 1000 + 1e-12 give an allowance of 2000 × 1e-14 = 2e-11, so they are equal.
  // Points are compared absolutely, per coordinate, within the point tolerance.
  const double tol = vgeo::PointTolerance();
  return std::fabs(a1 - b1) <= (a1 + b1) * kRelative && std::fabs(a2 - b2) <= (a2 + b2) * kRelative &&
         std::fabs(pa.x - pb.x) <= tol && std::fabs(pa.y - pb.y) <= tol && std::fabs(pa.z - pb.z) <= tol;
}
