#pragma once
// Curtain walls: a grid of cells on a planar surface (an element's `curtainWall` record), panel
// definitions per face id and mullion definitions per edge id. Face ids number the cells row by
// row from 1 (rows along v); edge ids number the grid segments from 1, the vertical lines (along
// v, from u = 0) first, then the horizontal ones (from v = 0).
#include <hsa/platform.h>

#include <memory>
#include <string>
#include <vector>

namespace Corvane::Building::CurtainWalls {

using PlxPlatform::ElementHandle;

class HSA_HOST_API CurtainWallHandler : public PlxPlatform::Handler {
 public:
  static CurtainWallHandler& GetInstance();
  // The handler of elements with a curtain-wall record, else null.
  static CurtainWallHandler* FromElement(const ElementHandle& element);
};

// Offsets and thicknesses are section values: x along the wall's normal, y in the wall plane
// across the part.
struct PanelDef {
  DPoint2d offset;
  DPoint2d thickness;
  int type = 1;  // 0 wireframe, 1 prism, 2 parametric cell
  std::wstring cell, material, externalId;
  bool mirrorH = false, mirrorV = false;
};

struct HSA_HOST_API MullionDef {
  DPoint2d offset;
  DPoint2d thickness;
  int type = 1;  // 0 wireframe, 1 prism, 2 tube, 3 static profile, 4 parametric profile, 5 parametric cell
  std::wstring cell, material, externalId;
  double windowSupport = 0;
  DPoint2d semiRange;
  double dihedralAngle = 0;
  double profileArea = -1;  // UOR²; negative: the section rectangle's

  double GetProfileArea(PlxModelRef* model) const;  // UOR² of the model
  // A rectangular section: both centres lie at the offset.
  DPoint2d GetOffsetToRangeCenter() const { return offset; }
  DPoint2d GetOffsetToThicknessCenter() const { return offset; }
};

class HSA_HOST_API Geometry {
 public:
  DRange2d GetLocalRange() const;  // (0, 0) to (total width, total height)
  // The surface point of (u, v) and the up vector there.
  StatusInt EvaluatePoint(const DPoint2d& uv, DPoint3d& point, DVec3d& up) const;

  DPoint3d origin;
  DVec3d uAxis{1, 0, 0}, vAxis{0, 0, 1}, normal{0, -1, 0};  // unit vectors
  std::vector<double> uCells, vCells;
};

class HSA_HOST_API Topology {
 public:
  // The grid is kept in world coordinates: nothing to transform.
  bool NeedsTransformToWorld() const { return false; }
  StatusInt TransformToWorld() { return HSA_SUCCESS; }
  void CollectFacesInMesh(std::vector<int>& ids, int = 1) const;
  void CollectEdgesInMesh(std::vector<int>& ids, int = 1, int = 0) const;
  int FaceCount() const;
  int EdgeCount() const;
  int nu = 0, nv = 0;
};

class CurtainWall;
using CurtainWallPtr = std::shared_ptr<CurtainWall>;

class HSA_HOST_API CurtainWall {
 public:
  // Null when the element has no valid curtain-wall record.
  static CurtainWallPtr FromElement(const ElementHandle& element);
  const Geometry* GetGeometryCP() const { return &m_geometry; }
  Topology* GetTopologyP() { return &m_topology; }
  // The face's or edge's definition, else the default one.
  const PanelDef& GetPanelDefCR(int faceId) const;
  const MullionDef& GetMullionDefCR(int edgeId) const;
  // A transient prism element (type 19) of the part, held by the handle and never written.
  static StatusInt CreatePanelElement(const CurtainWall& wall, ElementHandle& out, const ElementHandle& wallElement,
                                      int faceId, PlxModelRef* model);
  static StatusInt CreateMullionElement(const CurtainWall& wall, ElementHandle& out, const ElementHandle& wallElement,
                                        int edgeId, PlxModelRef* model);

  Geometry m_geometry;
  Topology m_topology;
  PanelDef m_defaultPanel;
  MullionDef m_defaultMullion;
  std::vector<std::pair<int, PanelDef>> m_panels;      // ascending face ids
  std::vector<std::pair<int, MullionDef>> m_mullions;  // ascending edge ids
};

}  // namespace Corvane::Building::CurtainWalls
