#pragma once
// Wall path connections: every pair of walls of one container that touch in
// plan becomes an IfcRelConnectsPathElements with the kind of joint at each
// wall and, where it can be built, their common boundary as curves in each
// wall's placement. The walls' footprints are gathered while they are
// written (in plan coordinates: world shifted by minus the export centre's x
// and y) and at the end imprinted into one plan body per container; the host framework
// finds faces, adjacency, common boundaries and the joint codes. Part of the
// relationship collector.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <hsa/core/owned.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/geomtypes.h>
#include <ifc4/fwd.h>
#include <velmora/export/RelationshipCollector.h>

class CExpKemEntity;
struct vnbody2dlist;
struct vnbreplist;
struct vnface2d;

// What the host asks of the plan body: imprint snapping, topology tolerance.
inline constexpr double kWallImprintTolerance = 2.0;
inline constexpr double kWallTopologyTolerance = 0.1;

// One sweep body of a written wall, in plan coordinates.
struct WallEntry {
  ifc4::IfcWall* wall = nullptr;
  // The footprint (owned) until the connect step imprints it.
  hsa::Owned<hsaVNBrepList_free> footprint;
  // What the connect step reads of the footprint when it imprints it: a point inside its
  // first B-rep, which finds the wall's face of the plan body.
  DPoint3d inside{};
  bool hasInside = false;
  // What the joint qualification reads of the exporter's first compound form; `hasAxis`
  // false when the exporter gives none. Asked of `axisLater` when the footprint is imprinted.
  std::function<bool(VNJointAxis&)> axisLater;
  VNJointAxis axis;
  bool hasAxis = false;
  ::Transform globalInverse;  // world to the wall's placement
};

// The walls of one container and the plan body their footprints are imprinted into when the
// connect step finds two of them near enough to touch.
struct WallStoreyRecord {
  WallStoreyRecord();
  ~WallStoreyRecord();
  WallStoreyRecord(const WallStoreyRecord&) = delete;
  WallStoreyRecord& operator=(const WallStoreyRecord&) = delete;

  std::vector<std::unique_ptr<WallEntry>> entries;  // in the order written
  vnbody2dlist* plan = nullptr;                     // owned
};

// By container (null: none recorded), in the order each container was first
// seen, so that the relations come out in a stable order.
using WallConnectionMap = std::vector<std::pair<RoseObject*, std::unique_ptr<WallStoreyRecord>>>;

// A written IfcWall (subtypes too) whose exporter has sweep bodies joins the
// record of its container, when the filter allows IfcRelConnectsPathElements.
void WallConnections_AddElement(WallConnectionMap& map, const WrittenObject& written);
// One entry per sweep body of the exporter under that container key.
void WallConnections_AddWall(WallConnectionMap& map, ifc4::IfcWall* wall, RoseObject* container,
                             CExpKemEntity& exporter);
// The connections of every record, in map order.
void WallConnections_Finish(WallConnectionMap& map);
// Entries, records and plan bodies freed; the map emptied.
void WallConnections_Free(WallConnectionMap& map);

// The walls of one record: the relations of each adjacent pair of their faces.
void WallConnections_ConnectStorey(WallStoreyRecord& record);
// Whether faces of the record's footprints may share boundary: false when, of every group of
// footprints lying near one another, all are alike (or it is one); then the plan body could find
// no adjacent pair and the connect step makes none.
bool WallConnections_MayTouch(const WallStoreyRecord& record);
// The footprints not yet imprinted, in the order written, each with its inside point and joint
// axis; freed.
void WallConnections_Imprint(WallStoreyRecord& record);
// The relations of two walls whose faces are adjacent: qualified through
// their first compound forms, else one relation of code 17 numbered 1.
void WallConnections_ConnectWalls(const WallEntry& related, const WallEntry& relating, const vnface2d* relatedFace,
                                  const vnface2d* relatingFace);
// The relations of the two qualified codes: one per code that is not 17,
// numbered by its place; only the first carries the common geometry (world
// coordinates, not taken over).
void WallConnections_WriteQualified(const WallEntry& related, const WallEntry& relating, vnbreplist* geometry,
                                    const int codes[2]);
// The common boundary of two faces moved back to world coordinates (owned
// by the caller); null when there is none.
vnbreplist* WallConnections_CommonGeometry(const vnface2d* a, const vnface2d* b);
// One relation; the geometry (world coordinates) is not taken over.
ifc4::IfcRelConnectsPathElements* WallConnections_WriteRelationship(const WallEntry& related, const WallEntry& relating,
                                                                    vnbreplist* geometry, int code, int number);
// The connection types of a joint code (hostdata::PathConnectionOfJoint): {related, relating}.
std::pair<ifc4::IfcConnectionTypeEnum, ifc4::IfcConnectionTypeEnum> WallConnections_ConnectionTypes(int code);
// The common geometry as a 2D curve in each wall's placement; null when
// either side gives no bounded curve.
ifc4::IfcConnectionCurveGeometry* WallConnections_MakeCurveGeometry(const WallEntry& related, const WallEntry& relating,
                                                                    const vnbreplist* geometry);

class CWallConnections : public CRelationshipPart {
 public:
  ~CWallConnections() override { WallConnections_Free(m_map); }
  void PerElement(const WrittenObject& written) override { WallConnections_AddElement(m_map, written); }
  void Finish() override { WallConnections_Finish(m_map); }
  const WallConnectionMap& Map() const { return m_map; }

 private:
  WallConnectionMap m_map;
};
