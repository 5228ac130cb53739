// Placements, points and directions of one model; the context of the model
// opened last is the current one. Identical instances are made once: points
// within 0.0001 host units, directions within 1e-7 (ratios as given) and axis
// placements of bit-identical transforms. A local placement places one
// product only, so each call makes a new one. Everything cached belongs to
// one design: a context that meets another current design forgets it first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "engine/PointCache.h"

class RoseDesign;
struct Transform;
namespace ifc2x3 {
class IfcAxis2Placement3D;
class IfcCartesianPoint;
class IfcDirection;
class IfcLocalPlacement;
class IfcObjectPlacement;
class IfcProduct;
}  // namespace ifc2x3

class PlacementContext {
 public:
  PlacementContext();
  ~PlacementContext();
  PlacementContext(const PlacementContext&) = delete;
  PlacementContext& operator=(const PlacementContext&) = delete;

  static PlacementContext* GetCurrent();
  // Makes this context current and empty; Release empties it and leaves none current.
  void MakeCurrent();
  void Release();
  // Forgets every instance handed out: maps and point and direction caches.
  void Clear();
  // Takes the points, directions and axis placements of a data set read back (a resumed
  // export) as if this context had made them, so that what is made after them shares them.
  void Adopt(RoseDesign* design, double scale);
  // Sets whether axis placements are shared.
  void SetUseWCS(bool share) { m_shareInstances = share; }

  // A new placement for one product: relative to relativeTo's placement (the
  // transform made relative first unless alreadyRelative), or a world
  // placement in world mode. Null when no instance can be made.
  ifc2x3::IfcLocalPlacement* GetLocalPlacement(const Transform* transform, ifc2x3::IfcProduct* relativeTo,
                                               bool alreadyRelative);
  ifc2x3::IfcAxis2Placement3D* GetAxis2Placement3D(const Transform* transform);
  ifc2x3::IfcLocalPlacement* GetLocalPlacementFor(ifc2x3::IfcAxis2Placement3D* axes, ifc2x3::IfcProduct* relativeTo);
  // inverse(placement of relativeTo) x transform in scratch; null when
  // relativeTo has no local placement whose transform can be taken and
  // inverted (its caller then places in world coordinates).
  const Transform* MakeRelative(const Transform* transform, ifc2x3::IfcProduct* relativeTo, Transform* scratch);
  ifc2x3::IfcAxis2Placement3D* CreateAxis2Placement3D(const Transform* transform);
  ifc2x3::IfcLocalPlacement* CreateLocalPlacement(ifc2x3::IfcAxis2Placement3D* axes,
                                                  ifc2x3::IfcObjectPlacement* relativeTo);
  // Orthonormal in place: y and z normalised (with zUp a downward z gets its
  // vertical component negated), x = y cross z, origin kept.
  static void NormalizeTransform(Transform* t, bool zUp);
  // Drops a placement that no product uses as ObjectPlacement and no local
  // placement as PlacementRelTo; axis placements, points and directions stay.
  void ReleasePlacement(ifc2x3::IfcObjectPlacement* placement);

  // The point of those coordinates in host units, divided by the current
  // model's UOR scale; dimension clamped to 1..3.
  ifc2x3::IfcCartesianPoint* GetCartesianPoint(const double xyz[3], int dimension);
  // The direction of those ratios, stored unchanged; dimension clamped to 1..3.
  ifc2x3::IfcDirection* GetDirection(const double xyz[3], int dimension);

  bool m_useWcs = true;          // world coordinates: placements without a parent
  bool m_shareInstances = true;  // axis placements looked up first

 private:
  struct TransformKey {
    std::array<uint64_t, 12> bits;
    bool operator==(const TransformKey&) const = default;
  };
  struct TransformKeyHash {
    size_t operator()(const TransformKey& key) const;
  };

  // Forgets what belongs to a design that is no longer the current one.
  void FollowCurrentDesign();
  static TransformKey KeyOf(const Transform* transform);

  RoseDesign* m_design = nullptr;  // of every cached instance; null while nothing is cached
  std::unordered_map<TransformKey, ifc2x3::IfcAxis2Placement3D*, TransformKeyHash> m_axisPlacements;
  PointCache m_points[3];
  PointCache m_directions[3];
};
