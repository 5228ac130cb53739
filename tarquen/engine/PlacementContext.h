// Placements, points and directions of one model; the context of the model
// opened last is the current one.
#pragma once

struct Transform;
namespace ifc2x3 {
class IfcCartesianPoint;
class IfcDirection;
class IfcLocalPlacement;
class IfcObjectPlacement;
class IfcProduct;
}  // namespace ifc2x3

class PlacementContext {
 public:
  PlacementContext() = default;
  ~PlacementContext();
  PlacementContext(const PlacementContext&) = delete;
  PlacementContext& operator=(const PlacementContext&) = delete;

  static PlacementContext* GetCurrent();
  // Makes this context current and empty; Release empties it and leaves none current.
  void MakeCurrent();
  void Release();

  ifc2x3::IfcLocalPlacement* GetLocalPlacement(const Transform* transform, ifc2x3::IfcProduct* relativeTo,
                                               bool alreadyRelative);
  void ReleasePlacement(ifc2x3::IfcObjectPlacement* placement);
  // The point of those coordinates in host units, divided by the current model's UOR scale.
  ifc2x3::IfcCartesianPoint* GetCartesianPoint(const double xyz[3], int dimension);
  ifc2x3::IfcDirection* GetDirection(const double xyz[3], int dimension);

  bool m_useWcs = true;  // world coordinates
};
