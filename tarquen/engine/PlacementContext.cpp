/*
 * Hands out placement instances for one design and shares identical points, directions and axis
 * placements: points and directions go through one tolerance cache per dimension, and axis
 * placements are keyed by the raw bits of a transform. Each cache look-up first calls
 * FollowCurrentDesign, so instances of an earlier current design are forgotten before any is
 * returned. Local placements are made new on each call and reach their axis placement through a
 * select; ReleasePlacement later trashes one that nothing refers to. A static pointer names the
 * current context.
 */
#include "engine/PlacementContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <hsa/core/cvx.h>
#include <velmora/step/IfcInstances.h>

#include "engine/CurrentModel.h"
#include "engine/Selects.h"
#include "ifc2x3/IfcAxis2Placement.h"
#include "ifc2x3/IfcAxis2Placement3D.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcDirection.h"
#include "ifc2x3/IfcLocalPlacement.h"
#include "ifc2x3/IfcProduct.h"

namespace {

// Set by MakeCurrent; cleared by Release or by the destructor of the context it points to.
PlacementContext* g_current = nullptr;

constexpr double kPointTolerance = 0.0001;
constexpr double kDirectionTolerance = 1e-7;

// A dimension of 0 becomes 1 and one of 5 becomes 3, so the result always indexes one of the three
// caches.
int Dimension(int dimension) { return std::clamp(dimension, 1, 3); }

// Folds one word into the running hash; the shifts of h make the result depend on the order of the
// words.
size_t Mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return static_cast<size_t>(h);
}

}  // namespace

// Keys are the raw bits of form3d, so 0.0 and -0.0 make different keys and thus different axis
// placements.
size_t PlacementContext::TransformKeyHash::operator()(const TransformKey& key) const {
  uint64_t h = 0;
  for (uint64_t word : key.bits) h = Mix(h, word);
  return static_cast<size_t>(h);
}

PlacementContext::PlacementContext()
    : m_points{PointCache(kPointTolerance), PointCache(kPointTolerance), PointCache(kPointTolerance)},
      m_directions{PointCache(kDirectionTolerance), PointCache(kDirectionTolerance), PointCache(kDirectionTolerance)} {}

PlacementContext::~PlacementContext() {
  if (g_current == this) g_current = nullptr;
}

PlacementContext* PlacementContext::GetCurrent() { return g_current; }

void PlacementContext::MakeCurrent() {
  g_current = this;
  // Emptied so that nothing made for an earlier model is handed out again.
  Clear();
}

void PlacementContext::Release() {
  Clear();
  if (g_current == this) g_current = nullptr;
}

void PlacementContext::Clear() {
  m_axisPlacements.clear();
  for (PointCache& cache : m_points) cache.Clear();
  for (PointCache& cache : m_directions) cache.Clear();
  m_design = nullptr;
}

void PlacementContext::FollowCurrentDesign() {
  RoseDesign* design = RoseDesign::Current();
  if (design == m_design) return;
  // A change to another design, or to none, drops every cached instance before the new design is
  // taken.
  Clear();
  m_design = design;
}

PlacementContext::TransformKey PlacementContext::KeyOf(const Transform* transform) {
  TransformKey key;
  static_assert(sizeof key.bits == sizeof transform->form3d);
  std::memcpy(key.bits.data(), transform->form3d, sizeof key.bits);
  return key;
}

ifc2x3::IfcCartesianPoint* PlacementContext::GetCartesianPoint(const double xyz[3], int dimension) {
  FollowCurrentDesign();
  const int d = Dimension(dimension);
  // Each dimension has its own cache, so a 2D point never answers for a 3D one with the same first
  // coordinates; keys are in host units, before scaling.
  PointCache& cache = m_points[d - 1];
  // A match that was moved to the trash is passed over, and a new point is made and entered.
  if (auto* found = static_cast<ifc2x3::IfcCartesianPoint*>(cache.Find(xyz)); found && !found->IsTrashed())
    return found;
  auto* point = ifc2x3::IfcCartesianPoint::Create(m_design);
  if (!point) return nullptr;
  const double scale = CurrentModelContext_getScaleUORsToMeters(CurrentModelContext_get());
  double coordinates[3];
  // With a scale of 1000, a host coordinate of 2500 is written as 2.5; only the first d components
  // are filled.
  for (int i = 0; i < d; ++i) coordinates[i] = xyz[i] / scale;
  IfcExp_PutNumbers(point, coordinates, d);
  cache.Insert(xyz, point);
  return point;
}

ifc2x3::IfcDirection* PlacementContext::GetDirection(const double xyz[3], int dimension) {
  FollowCurrentDesign();
  const int d = Dimension(dimension);
  PointCache& cache = m_directions[d - 1];
  if (auto* found = static_cast<ifc2x3::IfcDirection*>(cache.Find(xyz)); found && !found->IsTrashed()) return found;
  auto* direction = ifc2x3::IfcDirection::Create(m_design);
  if (!direction) return nullptr;
  // Directions are ratios, so they are written without the unit scale.
  IfcExp_PutNumbers(direction, xyz, d);
  cache.Insert(xyz, direction);
  return direction;
}

ifc2x3::IfcLocalPlacement* PlacementContext::CreateLocalPlacement(ifc2x3::IfcAxis2Placement3D* axes,
                                                                  ifc2x3::IfcObjectPlacement* relativeTo) {
  // Made in the current design directly; the caches are neither consulted nor reset here.
  RoseDesign* design = RoseDesign::Current();
  auto* placement = ifc2x3::IfcLocalPlacement::Create(design);
  if (!placement) return nullptr;
  auto select = ifc2x3::IfcAxis2Placement::Create(design);
  // The relative placement is a select that holds the axes as its IfcAxis2Placement3D.
  Select_setEntity(select, ifc2x3::IfcAxis2Placement3D::Domain(), axes);
  placement->RelativePlacement(select);
  if (relativeTo) placement->PlacementRelTo(relativeTo);
  return placement;
}

ifc2x3::IfcLocalPlacement* PlacementContext::GetLocalPlacementFor(ifc2x3::IfcAxis2Placement3D* axes,
                                                                  ifc2x3::IfcProduct* relativeTo) {
  if (!axes) return nullptr;
  FollowCurrentDesign();
  // Read by the attribute (a placeholder resolved), found once: every product class shares it.
  static const RoseAttribute* const placed = ifc2x3::IfcProduct::Domain()->FindAttribute("ObjectPlacement");
  ifc2x3::IfcObjectPlacement* parent = nullptr;
  // Null when relativeTo has no placement set or it is not an object placement; the new placement
  // then gets no PlacementRelTo.
  if (relativeTo) parent = rose_cast<ifc2x3::IfcObjectPlacement>(rose_resolve(relativeTo->GetObject(placed)));
  // Never shared: a local placement places exactly one product. Its axis
  // placement, point and directions are shared instead.
  return CreateLocalPlacement(axes, parent);
}

namespace {

// The vector made unit, also where its squared length overflows (a transform scaled by 1e308):
// scaled down first, else it would come out of no length. False when it has none.
bool MakeUnit(DVec3d& v) {
  const double squared = v.x * v.x + v.y * v.y + v.z * v.z;
  const double largest = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
  if (!std::isfinite(largest) || !(largest > 0.0)) return false;
  // A vector of (1e308, 1e308, 0) squares to infinity and is divided to (1, 1, 0); one of (1e-200,
  // 0, 0) squares to 0 and becomes (1, 0, 0). A zero vector returns false above.
  if (!std::isfinite(squared) || !(squared > 0.0)) v = DVec3d{v.x / largest, v.y / largest, v.z / largest};
  return v.Normalize() > 0.0;
}

DVec3d Cross(const DVec3d& a, const DVec3d& b) {
  return DVec3d{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace

void PlacementContext::NormalizeTransform(Transform* t, bool zUp) {
  if (!t) return;
  DPoint3d origin;
  DVec3d x, y, z;
  cvxTransform_getOriginAndVectors(t, &origin, &x, &y, &z);
  // A z axis of no length falls back to world up.
  if (!MakeUnit(z)) z = DVec3d{0, 0, 1};
  // A y axis of no length (the host's frame of a wall 1e308 long) is had from x, or any across z.
  if (!MakeUnit(y)) {
    MakeUnit(x);
    y = Cross(z, x);
    if (!MakeUnit(y)) {
      // When x is also useless or parallel to z, y is taken across z from the world x axis, or
      // from world y when z lies within about 0.9 of world x.
      y = Cross(z, std::fabs(z.x) < 0.9 ? DVec3d{1, 0, 0} : DVec3d{0, 1, 0});
      MakeUnit(y);
    }
  }
  // Only z's vertical component changes sign; y is left as it was.
  if (zUp && z.z < 0.0) z.z = -z.z;
  // x is rebuilt from y and z, so the given x matters only when y had no length.
  x = Cross(y, z);
  cvxTransform_initFromOriginAndVectors(t, &origin, &x, &y, &z);
}

void PlacementContext::ReleasePlacement(ifc2x3::IfcObjectPlacement* placement) {
  // A null or already trashed placement is left alone, so releasing one twice does nothing.
  if (!placement || placement->IsTrashed()) return;
  // Still the placement of a product (one moved it over), or the parent of
  // another placement: kept.
  if (!placement->UsedIn(ifc2x3::IfcProduct::Domain(), "ObjectPlacement").empty()) return;
  if (!placement->UsedIn(ifc2x3::IfcLocalPlacement::Domain(), "PlacementRelTo").empty()) return;
  // Only the placement goes to the trash; its axis placement, point and directions stay, as cached
  // instances may be shared by other placements.
  placement->MoveToTrash();
}
