// Points, directions, vectors, axis placements, local placements,
// transformation operators and planes: read back as host transforms on
// import, filled from host transforms through the placement context on
// export, rounded before saving; a hash key and a duplicate test each.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_set>
#include <vector>

#include <hsa/core/cvx.h>
#include <hsa/framework/ids.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <zephrin/LogMsg.h>

#include "engine/CurrentModel.h"
#include "engine/PlacementContext.h"
#include "engine/Rounding.h"
#include "entities/FreeFunctions.h"
#include "ifc2x3/IfcAxis2Placement.h"
#include "ifc2x3/IfcAxis2Placement2D.h"
#include "ifc2x3/IfcAxis2Placement3D.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcCartesianTransformationOperator2D.h"
#include "ifc2x3/IfcCartesianTransformationOperator2DnonUniform.h"
#include "ifc2x3/IfcCartesianTransformationOperator3D.h"
#include "ifc2x3/IfcCartesianTransformationOperator3DnonUniform.h"
#include "ifc2x3/IfcDirection.h"
#include "ifc2x3/IfcLocalPlacement.h"
#include "ifc2x3/IfcPlane.h"
#include "ifc2x3/IfcProduct.h"
#include "ifc2x3/IfcRectangleHollowProfileDef.h"
#include "ifc2x3/IfcVector.h"

using Priority = Corvane::PlxPlatform::OutputMessagePriority;

struct PlacementWorld {
  Transform world;
  double scale = 0.0;
};

void PlacementWorld_release(PlacementWorld* kept) { delete kept; }

namespace {

// The toolkit's unset REAL is the smallest normal double; ten times it is
// the smallest scale an operator applies.
constexpr double kUnsetRealLimit = 2.2250738585072014e-307;
constexpr double kZeroVector = 1e-7;

PlacementContext* Context() { return PlacementContext::GetCurrent(); }

VNTarquenResult HashBuffer(IfcHashKey* out, const void* buffer, size_t bytes) {
  hsaVNMath_hashMem(buffer, bytes, reinterpret_cast<uint8_t*>(out->word));
  return VNTarquen_SUCCESS;
}

uint64_t Address(const void* instance) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(instance)); }

// A length as an unsigned 64-bit key word, truncated; values outside that
// range (negative, huge, not a number) saturate instead of being undefined.
uint64_t TruncatedWord(double value) {
  if (!(value > 0.0)) return 0;
  if (value >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(value);
}

double At(const stepkit::typed::ValueAggregate<double>& list, size_t i) { return i < list.size() ? list[i] : 0.0; }

// Rounds a list of one to three numbers in place, the last first; longer
// or empty lists are no coordinates to round. A number rounding to itself (bit
// for bit: -0 becomes 0) is not written again.
void RoundNumbers(RoseAggregate* list, int digits) {
  const size_t n = list ? list->Size() : 0;
  if (n < 1 || n > 3) return;
  for (size_t i = n; i-- > 0;) {
    const double value = list->GetDouble(i);
    const double rounded = RoundToDecimals(value, digits);
    if (std::bit_cast<uint64_t>(rounded) != std::bit_cast<uint64_t>(value)) list->PutDouble(i, rounded);
  }
}

// The key of a list's first three numbers, cleared first.
VNTarquenResult HashNumbers(IfcHashKey* out, const RoseAggregate* list) {
  if (!out) return VNTarquen_FAILURE;
  *out = IfcHashKey{};
  const size_t n = list ? std::min<size_t>(list->Size(), 3) : 0;
  double buffer[3] = {};
  for (size_t i = 0; i < n; ++i) buffer[i] = list->GetDouble(i);
  return HashBuffer(out, buffer, sizeof(double) * n);
}

bool SameNumbers(RoseAggregate* a, RoseAggregate* b) {
  const size_t n = a ? a->Size() : 0;
  if (n < 1 || n > 3 || !b || b->Size() != n) return false;
  for (size_t i = n; i-- > 0;)
    if (a->GetDouble(i) != b->GetDouble(i)) return false;
  return true;
}

DVec3d Cross(const DVec3d& a, const DVec3d& b) {
  return DVec3d{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A direction read by GetDirection3d, or the fallback when it is not given.
VNTarquenResult ReadDirection(ifc2x3::IfcDirection* direction, const DVec3d& fallback, DVec3d* out) {
  *out = fallback;
  if (!direction) return VNTarquen_SUCCESS;
  DPoint3d d;
  const VNTarquenResult status = direction->GetDirection3d(&d);
  if (status == VNTarquen_SUCCESS) *out = DVec3d{d.x, d.y, d.z};
  return status;
}

// The own transform of a local placement: its relative placement, 3D or 2D
// (a 2D placement lies in the xy plane); identity without one.
Transform OwnTransform(ifc2x3::IfcLocalPlacement* placement, double scale) {
  Transform own = Transform::Identity();
  const auto select = placement->RelativePlacement();
  if (!select.get()) return own;
  if (auto* axes3 = select._IfcAxis2Placement3D()) {
    if (axes3->GetTransform(&own, scale) != VNTarquen_SUCCESS) own = Transform::Identity();
  } else if (auto* axes2 = select._IfcAxis2Placement2D()) {
    if (axes2->GetTransform(&own, scale) != VNTarquen_SUCCESS) own = Transform::Identity();
  }
  return own;
}

void ReportPlacementCycle(const RoseObject* placement) {
  std::wstring text = L"The placement #";
  text.append(std::to_wstring(placement->EntityId()))
      .append(L" is placed relative to itself through its PlacementRelTo chain: it cannot be read");
  LogMsg_Add(Priority::Error, L"IFC placements", 0, text.c_str(), nullptr, nullptr);
}

// A placement's world transform is kept while its design is as it was read (an import reads a
// file and changes nothing in it); any change to the design (an export builds its placements)
// marks it changed for good, and what was kept is no longer used.
bool KeepsWorlds(const RoseObject* placement) {
  const RoseDesign* design = placement->Design();
  return design && !design->Modified();
}

const Transform* KeptWorld(ifc2x3::IfcLocalPlacement* placement, double scale) {
  const PlacementWorld* kept = placement->m_world;
  return kept && kept->scale == scale ? &kept->world : nullptr;
}

void KeepWorld(ifc2x3::IfcLocalPlacement* placement, const Transform& world, double scale) {
  if (!placement->m_world) placement->m_world = new PlacementWorld;
  placement->m_world->world = world;
  placement->m_world->scale = scale;
}

}  // namespace

namespace ifc2x3 {

// --- points ----------------------------------------------------------------

void IfcCartesianPoint::SetCoordinates(const DPoint3d* p, int dimension) {
  if (!p || dimension < 1) return;
  const double scale = CurrentModelContext_getScaleUORsToMeters(CurrentModelContext_get());
  const double xyz[3] = {p->x, p->y, p->z};
  auto coordinates = init_Coordinates();
  for (int i = 0; i < std::min(dimension, 3); ++i) coordinates.push_back(xyz[i] / scale);
}

VNTarquenResult IfcCartesianPoint::SetCoordinatesScaled(const DPoint3d* p, double divisor) {
  if (!p || divisor == 0.0) return VNTarquen_FAILURE;
  auto coordinates = init_Coordinates();
  coordinates.push_back(p->x / divisor);
  coordinates.push_back(p->y / divisor);
  coordinates.push_back(p->z / divisor);
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcCartesianPoint::GetPoint2d(DPoint2d* out) {
  if (!out || !isset_Coordinates()) return VNTarquen_FAILURE;
  const auto coordinates = Coordinates();
  *out = DPoint2d{At(coordinates, 0), At(coordinates, 1)};
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcCartesianPoint::GetPoint3d(DPoint3d* out) {
  if (!out) return VNTarquen_FAILURE;
  const auto coordinates = Coordinates();
  *out = DPoint3d{At(coordinates, 0), At(coordinates, 1), At(coordinates, 2)};
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcCartesianPoint::GetScaledPoint3d(DPoint3d* out, double scale) {
  const VNTarquenResult status = GetPoint3d(out);
  if (status == VNTarquen_SUCCESS) *out = DPoint3d{out->x * scale, out->y * scale, out->z * scale};
  return status;
}

VNTarquenResult IfcCartesianPoint::GetHashKey(IfcHashKey* out) { return HashNumbers(out, Coordinates().get()); }

bool IfcCartesianPoint::IsDuplicateOf(RoseObject* other) {
  auto* point = rose_cast<IfcCartesianPoint>(other);
  return point && SameNumbers(Coordinates().get(), point->Coordinates().get());
}

VNTarquenResult IfcCartesianPoint::Round(int digits) {
  RoundNumbers(Coordinates().get(), digits);
  return VNTarquen_SUCCESS;
}

// --- directions and vectors ------------------------------------------------

VNTarquenResult IfcDirection::GetDirection2d(DPoint2d* out) {
  if (!out) return VNTarquen_FAILURE;
  const auto ratios = DirectionRatios();
  DVec3d v{At(ratios, 0), At(ratios, 1), 0.0};
  v.Normalize();
  *out = DPoint2d{v.x, v.y};
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcDirection::GetDirection3d(DPoint3d* out) {
  if (!out) return VNTarquen_FAILURE;
  const auto ratios = DirectionRatios();
  DVec3d v{At(ratios, 0), At(ratios, 1), At(ratios, 2)};
  v.Normalize();
  *out = DPoint3d{v.x, v.y, v.z};
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcDirection::GetHashKey(IfcHashKey* out) { return HashNumbers(out, DirectionRatios().get()); }

bool IfcDirection::IsDuplicateOf(RoseObject* other) {
  auto* direction = rose_cast<IfcDirection>(other);
  return direction && SameNumbers(DirectionRatios().get(), direction->DirectionRatios().get());
}

VNTarquenResult IfcDirection::Round(int digits) {
  RoundNumbers(DirectionRatios().get(), digits + 2);
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcVector::GetVector(DVec3d* out) {
  if (!out) return VNTarquen_FAILURE;
  DPoint3d d{};
  if (IfcDirection* orientation = Orientation()) orientation->GetDirection3d(&d);
  const double m = Magnitude();
  *out = DVec3d{d.x * m, d.y * m, d.z * m};
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcVector::SetFromVector(const DVec3d* v, int dimension) {
  if (!v) return VNTarquen_FAILURE;
  PlacementContext* context = Context();
  if (!context) return VNTarquen_FAILURE;
  const double m = v->Magnitude();
  const double xyz[3] = {m > kZeroVector ? v->x / m : 1.0, m > kZeroVector ? v->y / m : 0.0,
                         m > kZeroVector ? v->z / m : 0.0};
  Orientation(context->GetDirection(xyz, dimension));
  Magnitude(m / CurrentModelContext_getScaleUORsToMeters(CurrentModelContext_get()));
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcVector::GetHashKey(IfcHashKey* out) {
  if (!out) return VNTarquen_FAILURE;
  const uint64_t buffer[2] = {Address(Orientation()), TruncatedWord(Magnitude())};
  return HashBuffer(out, buffer, sizeof buffer);
}

bool IfcVector::IsDuplicateOf(RoseObject* other) {
  auto* vector = rose_cast<IfcVector>(other);
  return vector && vector->Magnitude() == Magnitude() && vector->Orientation() == Orientation();
}

VNTarquenResult IfcVector::Round(int digits) {
  if (isset_Magnitude()) Magnitude(RoundToDecimals(Magnitude(), digits));
  return VNTarquen_SUCCESS;
}

// --- axis placements -------------------------------------------------------

VNTarquenResult IfcAxis2Placement2D::GetTransform(Transform* out, double scale) {
  if (!out) return VNTarquen_FAILURE;
  DVec3d x{1, 0, 0};
  if (IfcDirection* reference = RefDirection()) {
    DPoint2d d;
    if (const VNTarquenResult status = reference->GetDirection2d(&d); status != VNTarquen_SUCCESS) return status;
    x = DVec3d{d.x, d.y, 0.0};
  }
  DPoint3d origin{};
  if (IfcCartesianPoint* location = Location()) {
    DPoint2d p;
    if (const VNTarquenResult status = location->GetPoint2d(&p); status != VNTarquen_SUCCESS) return status;
    origin = DPoint3d{p.x * scale, p.y * scale, 0.0};
  }
  const DVec3d z{0, 0, 1};
  const DVec3d y = Cross(z, x);
  cvxTransform_initFromOriginAndVectors(out, &origin, &x, &y, &z);
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcAxis2Placement2D::SetFromTransform(const Transform* t) {
  PlacementContext* context = Context();
  if (!t || !context) return VNTarquen_FAILURE;
  DPoint3d origin;
  DVec3d x, y, z;
  cvxTransform_getOriginAndVectors(t, &origin, &x, &y, &z);
  const double direction[3] = {x.x, x.y, x.z};
  const double location[3] = {origin.x, origin.y, origin.z};
  RefDirection(context->GetDirection(direction, 2));
  Location(context->GetCartesianPoint(location, 2));
  MarkModified();
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcAxis2Placement2D::GetHashKey(IfcHashKey* out) {
  if (!out) return VNTarquen_FAILURE;
  const uint64_t buffer[2] = {Address(RefDirection()), Address(Location())};
  return HashBuffer(out, buffer, sizeof buffer);
}

bool IfcAxis2Placement2D::IsDuplicateOf(RoseObject* other) {
  auto* axes = rose_cast<IfcAxis2Placement2D>(other);
  return axes && axes->RefDirection() == RefDirection() && axes->Location() == Location();
}

VNTarquenResult IfcAxis2Placement3D::GetTransform(Transform* out, double scale) {
  if (!out) return VNTarquen_FAILURE;
  DVec3d x, z;
  if (const VNTarquenResult status = ReadDirection(RefDirection(), DVec3d{1, 0, 0}, &x); status != VNTarquen_SUCCESS)
    return status;
  if (const VNTarquenResult status = ReadDirection(Axis(), DVec3d{0, 0, 1}, &z); status != VNTarquen_SUCCESS)
    return status;
  DPoint3d origin{};
  if (IfcCartesianPoint* location = Location()) {
    if (const VNTarquenResult status = location->GetScaledPoint3d(&origin, scale); status != VNTarquen_SUCCESS)
      return status;
  }
  const DVec3d y = Cross(z, x);
  cvxTransform_initFromOriginAndVectors(out, &origin, &x, &y, &z);
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcAxis2Placement3D::GetPlane(vnplane* out, double scale) {
  if (!out) return VNTarquen_FAILURE;
  Transform t;
  if (const VNTarquenResult status = GetTransform(&t, scale); status != VNTarquen_SUCCESS) return status;
  return hsaVNPlane_fromTransform(out, &t) == 0 ? VNTarquen_SUCCESS : VNTarquen_FAILURE;
}

VNTarquenResult IfcAxis2Placement3D::SetFromTransform(const Transform* t) {
  PlacementContext* context = Context();
  if (!t || !context) return VNTarquen_FAILURE;
  DPoint3d origin;
  DVec3d x, y, z;
  cvxTransform_getOriginAndVectors(t, &origin, &x, &y, &z);
  const double axis[3] = {z.x, z.y, z.z};
  const double reference[3] = {x.x, x.y, x.z};
  const double location[3] = {origin.x, origin.y, origin.z};
  Axis(context->GetDirection(axis, 3));
  RefDirection(context->GetDirection(reference, 3));
  Location(context->GetCartesianPoint(location, 3));
  MarkModified();
  return VNTarquen_SUCCESS;
}

VNTarquenResult IfcAxis2Placement3D::SetFromPlane(const vnplane* plane) {
  if (!plane) return VNTarquen_FAILURE;
  Transform toLocal, toWorld;
  if (hsaVNTMatrix_fromPlane(plane, &toLocal, &toWorld) != 0) return VNTarquen_FAILURE;
  return SetFromTransform(&toWorld);
}

int IfcAxis2Placement3D::SetToWorld() {
  PlacementContext* context = Context();
  if (!context) return VNTarquen_FAILURE;
  const double origin[3] = {0, 0, 0};
  const double axis[3] = {0, 0, 1};
  const double reference[3] = {1, 0, 0};
  Location(context->GetCartesianPoint(origin, 3));
  Axis(context->GetDirection(axis, 3));
  RefDirection(context->GetDirection(reference, 3));
  return 0;
}

VNTarquenResult IfcAxis2Placement3D::GetHashKey(IfcHashKey* out) {
  if (!out) return VNTarquen_FAILURE;
  const uint64_t buffer[3] = {Address(Axis()), Address(RefDirection()), Address(Location())};
  return HashBuffer(out, buffer, sizeof buffer);
}

bool IfcAxis2Placement3D::IsDuplicateOf(RoseObject* other) {
  auto* axes = rose_cast<IfcAxis2Placement3D>(other);
  return axes && axes->Location() == Location() && axes->Axis() == Axis() && axes->RefDirection() == RefDirection();
}

// --- local placements ------------------------------------------------------

VNTarquenResult IfcLocalPlacement::GetTransform(Transform* out, double scale) {
  if (!out) return VNTarquen_FAILURE;
  *out = Transform::Identity();
  // Asked per product: the chain's room is kept (nothing below reads a local placement's transform).
  thread_local std::vector<IfcLocalPlacement*> chain;
  const Transform* kept = nullptr;
  if (!Chain(chain, scale, &kept)) return VNTarquen_FAILURE;
  Transform world = kept ? *kept : Transform::Identity();
  const bool keep = KeepsWorlds(this);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Transform own = OwnTransform(*it, scale);
    Transform product;
    cvxTransform_multiplyTransformTransform(&product, &world, &own);
    world = product;
    // Only the parents: a product's own placement is mostly placed by nothing else.
    if (keep && *it != this) KeepWorld(*it, world, scale);
  }
  *out = world;
  return VNTarquen_SUCCESS;
}

bool IfcLocalPlacement::Chain(std::vector<IfcLocalPlacement*>& chain, double scale, const Transform** kept) {
  chain.clear();
  if (kept) *kept = nullptr;
  // The chain up to the first parent that is no local placement; a file
  // whose placements refer to each other in a cycle cannot be read. A chain
  // is searched for a repeat while it is short, and kept in a set once long.
  // A parent whose world is kept ends it: the chain above it was read without a repeat.
  constexpr size_t kShortChain = 16;
  static const RoseAttribute* const relTo = IfcLocalPlacement::Domain()->FindAttribute("PlacementRelTo");
  // Filled only for a long chain (and only then touched); its room is kept for the next one.
  thread_local std::unordered_set<const IfcLocalPlacement*> seen;
  const bool keeps = kept && KeepsWorlds(this);
  for (IfcLocalPlacement* p = this; p;) {
    if (keeps && p != this) {
      if (const Transform* world = KeptWorld(p, scale)) {
        *kept = world;
        return true;
      }
    }
    bool again = false;
    if (chain.size() < kShortChain) {
      again = std::find(chain.begin(), chain.end(), p) != chain.end();
    } else {
      if (chain.size() == kShortChain) {
        seen.clear();
        seen.insert(chain.begin(), chain.end());
      }
      again = !seen.insert(p).second;
    }
    if (again) {
      ReportPlacementCycle(this);
      return false;
    }
    chain.push_back(p);
    const RoseAttribute* attribute =
        p->RoseObject::Domain() == IfcLocalPlacement::Domain() ? relTo : p->FindAttribute("PlacementRelTo");
    p = rose_cast<IfcLocalPlacement>(rose_resolve(p->GetObject(attribute)));
  }
  return true;
}

VNTarquenResult IfcLocalPlacement::SetFromTransform(const Transform* t) {
  if (!t) return VNTarquen_FAILURE;
  RoseDesign* design = RoseDesign::Current();
  auto* axes = IfcAxis2Placement3D::Create(design);
  if (!axes) return VNTarquen_FAILURE;
  auto select = RelativePlacement();
  if (!select.get()) {
    select = IfcAxis2Placement::Create(design);
    RelativePlacement(select);
  }
  select._IfcAxis2Placement3D(axes);
  MarkModified();
  return axes->SetFromTransform(t);
}

VNTarquenResult IfcLocalPlacement::GetHashKey(IfcHashKey* out) {
  if (!out) return VNTarquen_FAILURE;
  const uint64_t relative = Address(RelativePlacement().get() ? RelativePlacement().get()->GetObject() : nullptr);
  const uint64_t buffer[3] = {Address(PlacementRelTo()), relative, relative};
  return HashBuffer(out, buffer, sizeof buffer);
}

bool IfcLocalPlacement::IsDuplicateOf(RoseObject* other) {
  auto* placement = rose_cast<IfcLocalPlacement>(other);
  if (!placement || placement->PlacementRelTo() != PlacementRelTo()) return false;
  const RoseSelect* mine = RelativePlacement().get();
  const RoseSelect* theirs = placement->RelativePlacement().get();
  return (mine ? mine->GetObject() : nullptr) == (theirs ? theirs->GetObject() : nullptr);
}

// --- transformation operators ----------------------------------------------

namespace {

double Dot(const DVec3d& a, const DVec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// What is left of v square to the unit vector u.
DVec3d SquareTo(const DVec3d& v, const DVec3d& u) {
  const double along = Dot(v, u);
  return DVec3d{v.x - along * u.x, v.y - along * u.y, v.z - along * u.z};
}

// A direction given, normalised; the fallback when none is given. False for one of no length.
bool GivenAxis(ifc2x3::IfcDirection* direction, const DVec3d& fallback, DVec3d* out) {
  if (ReadDirection(direction, fallback, out) != VNTarquen_SUCCESS) return false;
  return out->Normalize() > kZeroVector;
}

// The axes of a 3D operator as the schema derives them: the third is Axis3 (or z); the first is
// Axis1 (or x, y where the third is x) made square to it; the second is Axis2 (or y) made square
// to both, so that it may run against their cross product (a mirror). False where two given ones
// fall into one line and the schema leaves the axes undefined.
bool OperatorAxes3d(ifc2x3::IfcDirection* axis1, ifc2x3::IfcDirection* axis2, ifc2x3::IfcDirection* axis3,
                    DVec3d u[3]) {
  if (!GivenAxis(axis3, DVec3d{0, 0, 1}, &u[2])) return false;
  const bool alongX =
      std::fabs(u[2].x - 1.0) < kZeroVector && std::fabs(u[2].y) < kZeroVector && std::fabs(u[2].z) < kZeroVector;
  DVec3d first;
  if (!GivenAxis(axis1, alongX ? DVec3d{0, 1, 0} : DVec3d{1, 0, 0}, &first)) return false;
  u[0] = SquareTo(first, u[2]);
  if (u[0].Normalize() < kZeroVector) return false;
  DVec3d second;
  if (!GivenAxis(axis2, DVec3d{0, 1, 0}, &second)) return false;
  u[1] = SquareTo(SquareTo(second, u[2]), u[0]);
  if (u[1].Normalize() > kZeroVector) return true;
  // Unset, y may lie along the first axis (a third axis along x): the right-handed one is meant.
  if (axis2) return false;
  u[1] = Cross(u[2], u[0]);
  return true;
}

// The axes of a 2D operator as the schema derives them: Axis1 (or x) and its perpendicular, turned
// over where Axis2 points against it; with Axis2 alone, Axis2 and the axis a quarter turn before it.
bool OperatorAxes2d(ifc2x3::IfcDirection* axis1, ifc2x3::IfcDirection* axis2, DVec3d u[2]) {
  const auto flat = [](ifc2x3::IfcDirection* direction, DVec3d* out) {
    DPoint2d d{};
    if (!direction || direction->GetDirection2d(&d) != VNTarquen_SUCCESS) return false;
    *out = DVec3d{d.x, d.y, 0.0};
    return out->Normalize() > kZeroVector;
  };
  DVec3d given;
  if (axis1) {
    if (!flat(axis1, &u[0])) return false;
    u[1] = DVec3d{-u[0].y, u[0].x, 0.0};
    if (axis2 && flat(axis2, &given) && Dot(given, u[1]) < 0.0) u[1] = DVec3d{-u[1].x, -u[1].y, 0.0};
    return true;
  }
  if (axis2) {
    if (!flat(axis2, &u[1])) return false;
    u[0] = DVec3d{u[1].y, -u[1].x, 0.0};
    return true;
  }
  u[0] = DVec3d{1, 0, 0};
  u[1] = DVec3d{0, 1, 0};
  return true;
}

// An optional scale as the schema reads it: the fallback when unset (or zero).
double ScaleOr(double value, double fallback) { return std::fabs(value) > kUnsetRealLimit ? value : fallback; }

// Origin + scales[i] x axes[i]: the columns scaled, the origin (already in host units) not.
Transform OperatorTransform(const DPoint3d& origin, const DVec3d axes[3], const double scales[3]) {
  DVec3d columns[3];
  for (int i = 0; i < 3; ++i) columns[i] = DVec3d{axes[i].x * scales[i], axes[i].y * scales[i], axes[i].z * scales[i]};
  Transform out;
  cvxTransform_initFromOriginAndVectors(&out, &origin, &columns[0], &columns[1], &columns[2]);
  return out;
}

// Scl, Scl2 and Scl3 of a 3D operator: Scale or 1, the others Scale where unset.
void OperatorScales3d(ifc2x3::IfcCartesianTransformationOperator3D* op, double scales[3]) {
  scales[0] = scales[1] = scales[2] = ScaleOr(op->Scale(), 1.0);
  if (auto* nonUniform = rose_cast<ifc2x3::IfcCartesianTransformationOperator3DnonUniform>(op)) {
    scales[1] = ScaleOr(nonUniform->Scale2(), scales[0]);
    scales[2] = ScaleOr(nonUniform->Scale3(), scales[0]);
  }
}

VNTarquenResult Operator3dTransform(ifc2x3::IfcCartesianTransformationOperator3D* op, Transform* out, double scale) {
  if (!out) return VNTarquen_FAILURE;
  ifc2x3::IfcCartesianPoint* local = op->LocalOrigin();
  if (!local) return VNTarquen_FAILURE;
  DPoint3d origin;
  if (const VNTarquenResult status = local->GetScaledPoint3d(&origin, scale); status != VNTarquen_SUCCESS)
    return status;
  DVec3d axes[3];
  if (!OperatorAxes3d(op->Axis1(), op->Axis2(), op->Axis3(), axes)) return VNTarquen_FAILURE;
  double scales[3];
  OperatorScales3d(op, scales);
  *out = OperatorTransform(origin, axes, scales);
  return VNTarquen_SUCCESS;
}

}  // namespace

VNTarquenResult IfcCartesianTransformationOperator3D::GetTransform(Transform* out, double scale) {
  return Operator3dTransform(this, out, scale);
}

VNTarquenResult IfcCartesianTransformationOperator3DnonUniform::GetTransform(Transform* out, double scale) {
  return Operator3dTransform(this, out, scale);
}

// A 2D operator maps the xy plane into itself: z stays, scaled as x is so that a uniform one stays
// a similarity.
VNTarquenResult IfcCartesianTransformationOperator2D::GetTransform(Transform* out, double scale) {
  if (!out) return VNTarquen_FAILURE;
  IfcCartesianPoint* local = LocalOrigin();
  DPoint2d flat{};
  if (!local || local->GetPoint2d(&flat) != VNTarquen_SUCCESS) return VNTarquen_FAILURE;
  DVec3d axes[3];
  if (!OperatorAxes2d(Axis1(), Axis2(), axes)) return VNTarquen_FAILURE;
  axes[2] = DVec3d{0, 0, 1};
  const double first = ScaleOr(Scale(), 1.0);
  double scales[3] = {first, first, first};
  if (auto* nonUniform = rose_cast<IfcCartesianTransformationOperator2DnonUniform>(this))
    scales[1] = ScaleOr(nonUniform->Scale2(), first);
  *out = OperatorTransform(DPoint3d{flat.x * scale, flat.y * scale, 0.0}, axes, scales);
  return VNTarquen_SUCCESS;
}

// --- planes ----------------------------------------------------------------

VNTarquenResult IfcPlane::GetPlane(vnplane* out, double scale) {
  IfcAxis2Placement3D* position = Position();
  if (!out || !position) return VNTarquen_FAILURE;
  return position->GetPlane(out, scale);
}

VNTarquenResult IfcPlane::SetFromPlane(const vnplane* plane) {
  if (!plane) return VNTarquen_FAILURE;
  auto* position = IfcAxis2Placement3D::Create(RoseDesign::Current());
  if (!position) return VNTarquen_FAILURE;
  Position(position);
  return position->SetFromPlane(plane);
}

VNTarquenResult IfcPlane::SetFromFeature(vnfeature* feature, double, double, double) {
  if (!feature) return VNTarquen_FAILURE;
  auto* position = IfcAxis2Placement3D::Create(RoseDesign::Current());
  if (!position) return VNTarquen_FAILURE;
  vnbreplist* tool = nullptr;
  if (hsaVNFeature_getToolGeom(feature, &tool) != 0) {
    hsaVNBrepList_free(&tool);
    return VNTarquen_FAILURE;
  }
  Transform t = Transform::Identity();
  if (vnbrep* first = hsaVNBrepList_getBrep(tool, 0)) hsaVNBrep_getTransform(first, &t);
  hsaVNBrepList_free(&tool);
  const VNTarquenResult status = position->SetFromTransform(&t);
  Position(position);
  return status;
}

VNTarquenResult IfcPlane::GetHashKey(IfcHashKey* out) {
  if (!out) return VNTarquen_FAILURE;
  const uint64_t buffer[1] = {Address(Position())};
  return HashBuffer(out, buffer, sizeof buffer);
}

bool IfcPlane::IsDuplicateOf(RoseObject* other) {
  auto* plane = rose_cast<IfcPlane>(other);
  return plane && plane->Position() == Position();
}

// --- rectangle profiles ----------------------------------------------------

VNTarquenResult IfcRectangleProfileDef::GetHashKey(IfcHashKey* out) {
  if (!out) return VNTarquen_FAILURE;
  const uint64_t buffer[3] = {TruncatedWord(XDim()), TruncatedWord(YDim()), Address(Position())};
  return HashBuffer(out, buffer, sizeof buffer);
}

bool IfcRectangleProfileDef::IsDuplicateOf(RoseObject* other) {
  auto* profile = rose_cast<IfcRectangleProfileDef>(other);
  if (!profile || profile->ProfileType() != ProfileType() || profile->Position() != Position()) return false;
  if (const char* name = ProfileName()) {
    const char* otherName = profile->ProfileName();
    if (!otherName || std::strcmp(name, otherName) != 0) return false;
  }
  return profile->XDim() == XDim() && profile->YDim() == YDim();
}

VNTarquenResult IfcRectangleHollowProfileDef::GetHashKey(IfcHashKey* out) {
  return IfcRectangleProfileDef::GetHashKey(out);
}

bool IfcRectangleHollowProfileDef::IsDuplicateOf(RoseObject* other) {
  return IfcRectangleProfileDef::IsDuplicateOf(other);
}

// --- products --------------------------------------------------------------

namespace {
// The product's local placement, read by the attribute (a placeholder resolved), found once: every
// product class shares it.
IfcLocalPlacement* LocalPlacementOf(IfcProduct* product) {
  static const RoseAttribute* const placed = IfcProduct::Domain()->FindAttribute("ObjectPlacement");
  return rose_cast<IfcLocalPlacement>(rose_resolve(product->GetObject(placed)));
}
}  // namespace

VNTarquenResult IfcProduct::GetPlacementTransform(Transform* out, double scale) {
  if (!out) return VNTarquen_SUCCESS;
  out->form3d[0][0] = 0.0;
  IfcLocalPlacement* placement = LocalPlacementOf(this);
  if (!placement) return VNTarquen_FAILURE;
  return placement->GetTransform(out, scale);
}

bool IfcProduct::HasPlacementTransform() {
  IfcLocalPlacement* placement = LocalPlacementOf(this);
  if (!placement) return false;
  // Asked per product for a yes or no: the chain's room is kept.
  thread_local std::vector<IfcLocalPlacement*> chain;
  return placement->Chain(chain);
}

}  // namespace ifc2x3

ifc2x3::IfcCartesianTransformationOperator3D* IfcCartesianTransformationOperator3D_createFromTransform(
    const Transform* transform) {
  PlacementContext* context = PlacementContext::GetCurrent();
  if (!context) return nullptr;
  const Transform t = transform ? *transform : Transform::Identity();
  DPoint3d origin;
  DVec3d axes[3];
  cvxTransform_getOriginAndVectors(&t, &origin, &axes[0], &axes[1], &axes[2]);
  double lengths[3];
  for (int i = 0; i < 3; ++i) lengths[i] = axes[i].Normalize();
  RoseDesign* design = RoseDesign::Current();
  ifc2x3::IfcCartesianTransformationOperator3D* op = nullptr;
  if (std::fabs(lengths[0] - lengths[1]) < 1e-7 && std::fabs(lengths[1] - lengths[2]) < 1e-7) {
    op = ifc2x3::IfcCartesianTransformationOperator3D::Create(design);
    if (op) op->Scale((lengths[0] + lengths[1] + lengths[2]) / 3.0);
  } else {
    auto* nonUniform = ifc2x3::IfcCartesianTransformationOperator3DnonUniform::Create(design);
    if (nonUniform) {
      nonUniform->Scale(lengths[0]);
      nonUniform->Scale2(lengths[1]);
      nonUniform->Scale3(lengths[2]);
    }
    op = nonUniform;
  }
  if (!op) return nullptr;
  const double first[3] = {axes[0].x, axes[0].y, axes[0].z};
  const double second[3] = {axes[1].x, axes[1].y, axes[1].z};
  const double third[3] = {axes[2].x, axes[2].y, axes[2].z};
  const double location[3] = {origin.x, origin.y, origin.z};
  op->Axis1(context->GetDirection(first, 3));
  op->Axis2(context->GetDirection(second, 3));
  op->Axis3(context->GetDirection(third, 3));
  op->LocalOrigin(context->GetCartesianPoint(location, 3));
  return op;
}
