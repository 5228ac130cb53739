/*
 * Finds walls that meet in plan within each spatial container and writes
 * IfcRelConnectsPathElements between them. AddElement and AddWall store each wall sweep body's
 * footprint, shifted by the export centre, in the record for the wall's container. Finish runs
 * ConnectStorey on each record: it checks whether the footprints may meet, imprints them into one
 * plan body, finds each wall's face from an inside point, and pairs adjacent faces. For each pair,
 * ConnectWalls uses the joint axes to set the connection types of one or two relations, with the
 * shared geometry written as curves in each wall's placement. Free drops all records.
 */
#include <velmora/export/WallConnections.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/topology.h>
#include <hostdata/PathConnections.h>
#include <ifc4/IfcBoundedCurve.h>
#include <ifc4/IfcConnectionCurveGeometry.h>
#include <ifc4/IfcConnectionTypeEnum.h>
#include <ifc4/IfcCurveOrEdgeCurve.h>
#include <ifc4/IfcRelConnectsPathElements.h>
#include <ifc4/IfcWall.h>
#include <velmora/export/ExpKemEntity.h>
#include <velmora/export/ExportAsIfcEntity.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportOptions.h>
#include <velmora/export/GlobalIdGenerator.h>
#include <velmora/export/SpatialStructure.h>
#include <velmora/geometry/CurveComposer.h>
#include <velmora/geometry/ItemList.h>
#include <velmora/geometry/LocalPlacement.h>

namespace {

using BrepList = hsa::Owned<hsaVNBrepList_free>;
using FaceList = hsa::Owned<hsaVNFace2dList_free>;

// The path ends of hostdata come in the order of the connection types.
static_assert(static_cast<int>(hostdata::PathEnd::kAtPath) == ifc4::IfcConnectionTypeEnum_ATPATH &&
              static_cast<int>(hostdata::PathEnd::kAtStart) == ifc4::IfcConnectionTypeEnum_ATSTART &&
              static_cast<int>(hostdata::PathEnd::kAtEnd) == ifc4::IfcConnectionTypeEnum_ATEND &&
              static_cast<int>(hostdata::PathEnd::kNotDefined) == ifc4::IfcConnectionTypeEnum_NOTDEFINED);
// A plain cast, valid because the static_assert above ties the two enumerations together.
ifc4::IfcConnectionTypeEnum ConnectionType(hostdata::PathEnd end) {
  return static_cast<ifc4::IfcConnectionTypeEnum>(end);
}

// The export centre's x and y; zero outside an export.
DPoint3d Centre() {
  const CExportContext* context = CExportContext::GetCurrent();
  return context ? context->Centre() : DPoint3d{};
}

// Linear search by container pointer, and a null container is a valid key. A new record whose plan
// body failed to construct gives null.
WallStoreyRecord* FindOrMakeRecord(WallConnectionMap& map, RoseObject* container) {
  for (auto& [key, record] : map)
    if (key == container) return record.get();
  auto record = std::make_unique<WallStoreyRecord>();
  if (!record->plan) return nullptr;
  map.emplace_back(container, std::move(record));
  return map.back().second.get();
}

const WallEntry* EntryOf(const vnface2d* face) { return static_cast<const WallEntry*>(hsaVNFace2d_getUserData(face)); }

// The first curve the composer makes of the geometry in the wall's
// placement; every curve made is appended to `made`.
ifc4::IfcBoundedCurve* CurveInPlacement(const WallEntry& entry, const vnbreplist* geometry, ItemList& made) {
  BrepList copy;
  // The shared geometry is copied, because it is moved into each wall's placement in turn.
  if (hsaVNBrepList_duplicate(copy.Out(), geometry) != HSA_SUCCESS || !copy) return nullptr;
  // globalInverse takes the world geometry, with the centre already restored by CommonGeometry,
  // into the wall's local placement.
  hsaVNBrepList_transform(copy, &entry.globalInverse);
  CCurveComposer composer(2);
  composer.AddBrepList(copy);
  std::vector<ifc4::IfcCurve*> curves;
  composer.GetCurves(curves);
  made.insert(made.end(), curves.begin(), curves.end());
  // Null when there are no curves or when the first curve is not a bounded curve.
  return curves.empty() ? nullptr : rose_cast<ifc4::IfcBoundedCurve>(curves.front());
}

}  // namespace

// The plan body is built here, and FindOrMakeRecord refuses a record whose plan is still null.
WallStoreyRecord::WallStoreyRecord() { hsaVNBody2dList_construct(&plan); }
WallStoreyRecord::~WallStoreyRecord() { hsaVNBody2dList_free(&plan); }

void WallConnections_AddElement(WallConnectionMap& map, const WrittenObject& written) {
  auto* wall = rose_cast<ifc4::IfcWall>(written.object);
  CExportContext* context = CExportContext::GetCurrent();
  CExpKemEntity* exporter = written.writer ? written.writer->GetExporter() : nullptr;
  if (!wall || !context || !exporter) return;
  const CExportOptions* options = context->Options();
  // Walls are collected only when the options allow IfcRelConnectsPathElements.
  if (!options || !options->IsClassAllowed(ifc4::IfcRelConnectsPathElements::Domain())) return;
  const CSpatialStructure* spatial = context->Spatial();
  // The container is null when there is no spatial structure, and such walls share the null-keyed
  // record.
  WallConnections_AddWall(map, wall, spatial ? spatial->GetContainer(wall) : nullptr, *exporter);
}

void WallConnections_AddWall(WallConnectionMap& map, ifc4::IfcWall* wall, RoseObject* container,
                             CExpKemEntity& exporter) {
  const SweepBodyList& bodies = exporter.GetSweepBodies();
  if (!wall || bodies.empty()) return;
  ::Transform global = ::Transform::Identity(), inverse = ::Transform::Identity();
  if (const CLocalPlacement* placement = exporter.GetPlacement()) {
    placement->GetGlobalTransform(global);
    placement->GetGlobalInverse(inverse);
  }
  const DPoint3d centre = Centre();
  // Plan footprints are moved by minus the export centre, and CommonGeometry moves the result
  // back. For example, centre (1000,500) turns (1010,505) into (10,5).
  const ::Transform shift = Transform_Translation(-centre.x, -centre.y, 0);
  const ::Transform toPlan = shift * global;
  for (const CSweepBody* body : bodies) {
    if (!body || !body->Breps()) continue;
    auto entry = std::make_unique<WallEntry>();
    if (hsaVNBrepList_duplicate(entry->footprint.Out(), body->Breps()) != HSA_SUCCESS || !entry->footprint) continue;
    hsaVNBrepList_transform(entry->footprint, &toPlan);
    // The joint axis is produced later, in Imprint, with the same shift as the footprint.
    entry->axisLater = exporter.GetJointAxisLater(shift);
    entry->wall = wall;
    entry->globalInverse = inverse;
    WallStoreyRecord* record = FindOrMakeRecord(map, container);
    // A failed record stops this wall's remaining bodies as well.
    if (!record) return;
    record->entries.push_back(std::move(entry));
  }
}

bool WallConnections_MayTouch(const WallStoreyRecord& record) {
  std::vector<const vnbreplist*> footprints;
  footprints.reserve(record.entries.size());
  for (const auto& entry : record.entries) footprints.push_back(entry->footprint);
  return hsaVNBrepList_footprintsMayMeet(footprints.data(), footprints.size(), kWallImprintTolerance,
                                         kWallTopologyTolerance);
}

void WallConnections_Imprint(WallStoreyRecord& record) {
  for (const auto& entry : record.entries) {
    if (!entry->footprint) continue;
    const vnbrep* first = hsaVNBrepList_getNext(entry->footprint, nullptr);
    // The inside point is taken from the first brep before the footprint is released.
    entry->hasInside = first && hsaVNBrep_sheetGetPointInBrep(first, &entry->inside) == HSA_SUCCESS;
    // A footprint the plan body refuses finds no face later and takes no part.
    hsaVNBody2d_imprintBrepList(record.plan, entry->footprint, kWallImprintTolerance);
    // Footprints are released after imprinting, so MayTouch has to run before Imprint, as
    // ConnectStorey does.
    entry->footprint.Reset();
    // The deferred axis callback runs once and is then cleared.
    entry->hasAxis = entry->axisLater && entry->axisLater(entry->axis);
    entry->axisLater = nullptr;
  }
}

void WallConnections_Finish(WallConnectionMap& map) {
  for (auto& [container, record] : map) WallConnections_ConnectStorey(*record);
}

void WallConnections_Free(WallConnectionMap& map) { map.clear(); }

void WallConnections_ConnectStorey(WallStoreyRecord& record) {
  if (!WallConnections_MayTouch(record)) return;
  WallConnections_Imprint(record);
  // Topology and the face range tree must exist before the smallest containing face can be looked
  // up.
  if (hsaVNBody2d_inferTopology(record.plan, 0, kWallTopologyTolerance, 0.0) != HSA_SUCCESS ||
      hsaVNBody2d_buildFaceRangeTree(record.plan) != HSA_SUCCESS)
    return;
  FaceList faces;
  if (hsaVNFace2dList_construct(faces.Out()) != HSA_SUCCESS) return;
  for (const auto& entry : record.entries) {
    if (!entry->hasInside) continue;
    vnface2d* face = hsaVNBody2d_getSmallestContainingFace(record.plan, &entry->inside);
    if (!face) continue;
    // The face carries its entry as user data. When two entries land on the same face, the later
    // pointer replaces the earlier one.
    hsaVNFace2d_setUserData(face, entry.get());
    hsaVNFace2dList_append(faces, face);
  }
  FaceList firsts, seconds;
  // firsts and seconds are parallel lists, and index i in both gives one adjacent pair.
  if (hsaVNFace2dList_getAdjacentPairs(faces, firsts.Out(), seconds.Out()) != HSA_SUCCESS) return;
  std::set<std::pair<const WallEntry*, const WallEntry*>> done;
  const int count = hsaVNFace2dList_getCount(firsts);
  for (int i = 0; i < count; ++i) {
    const vnface2d* faceA = hsaVNFace2dList_getFace(firsts, i);
    const vnface2d* faceB = hsaVNFace2dList_getFace(seconds, i);
    const WallEntry* a = EntryOf(faceA);
    const WallEntry* b = EntryOf(faceB);
    if (!a || !b || a == b) continue;
    // The wall of the smaller GlobalId (byte order) is the related one.
    if (std::strcmp(b->wall->GlobalId(), a->wall->GlobalId()) < 0) {
      std::swap(a, b);
      std::swap(faceA, faceB);
    }
    // After the swap each pair is ordered, so faces met in either order write only one connection.
    if (!done.insert({a, b}).second) continue;
    WallConnections_ConnectWalls(*a, *b, faceA, faceB);
  }
}

void WallConnections_ConnectWalls(const WallEntry& related, const WallEntry& relating, const vnface2d* relatedFace,
                                  const vnface2d* relatingFace) {
  // Qualified relations are used only when both walls have an axis and qualification succeeds.
  // Otherwise a single relation with kNoJoint and number 1 is written, always with the common
  // geometry.
  if (related.hasAxis && relating.hasAxis) {
    int codes[2] = {hostdata::kNoJoint, hostdata::kNoJoint};
    if (hsaVNJointAxis_qualifyRelationships(&related.axis, &relating.axis, codes, 2) == HSA_SUCCESS) {
      // The common geometry is computed only when the first code is a joint, and WriteQualified
      // gives it only to relation 0.
      BrepList geometry(codes[0] != hostdata::kNoJoint ? WallConnections_CommonGeometry(relatedFace, relatingFace)
                                                       : nullptr);
      WallConnections_WriteQualified(related, relating, geometry, codes);
      return;
    }
  }
  // BrepList owns the returned geometry and frees it after writing.
  BrepList geometry(WallConnections_CommonGeometry(relatedFace, relatingFace));
  WallConnections_WriteRelationship(related, relating, geometry, hostdata::kNoJoint, 1);
}

void WallConnections_WriteQualified(const WallEntry& related, const WallEntry& relating, vnbreplist* geometry,
                                    const int codes[2]) {
  for (int number = 0; number < 2; ++number)
    if (codes[number] != hostdata::kNoJoint)
      WallConnections_WriteRelationship(related, relating, number == 0 ? geometry : nullptr, codes[number], number);
}

// The caller owns the returned list. The translation adds the centre back, undoing the shift
// applied in AddWall.
vnbreplist* WallConnections_CommonGeometry(const vnface2d* a, const vnface2d* b) {
  BrepList geometry;
  if (!a || !b || hsaVNFace2d_getCommonGeom(a, b, geometry.Out()) != HSA_SUCCESS || !geometry) return nullptr;
  const DPoint3d centre = Centre();
  const ::Transform back = Transform_Translation(centre.x, centre.y, 0);
  hsaVNBrepList_transform(geometry, &back);
  return geometry.Release();
}

ifc4::IfcRelConnectsPathElements* WallConnections_WriteRelationship(const WallEntry& related, const WallEntry& relating,
                                                                    vnbreplist* geometry, int code, int number) {
  CExportContext* context = CExportContext::GetCurrent();
  RoseDesign* design = context ? context->Design() : nullptr;
  if (!design || !related.wall || !relating.wall) return nullptr;
  auto* relation = ifc4::IfcRelConnectsPathElements::Create(design);
  // For example, number 0 and related GlobalId "abc" give "0:abc", so the two qualified relations
  // of one pair get different ids. The relating wall is passed to the generator as a further
  // input.
  const std::string name = std::to_string(number) + ":" + related.wall->GlobalId();
  if (CGlobalIdGenerator* ids = context->GlobalIds()) ids->AssignFromName(relation, name.c_str(), relating.wall);
  relation->RelatedElement(related.wall);
  relation->RelatingElement(relating.wall);
  // Mandatory in IFC4: written as empty lists.
  relation->init_RelatingPriorities();
  relation->init_RelatedPriorities();
  // The joint code is mapped to the path end of each wall.
  const auto [relatedType, relatingType] = WallConnections_ConnectionTypes(code);
  relation->RelatedConnectionType(relatedType);
  relation->RelatingConnectionType(relatingType);
  if (geometry)
    if (ifc4::IfcConnectionCurveGeometry* curves = WallConnections_MakeCurveGeometry(related, relating, geometry))
      relation->ConnectionGeometry(curves);
  return relation;
}

std::pair<ifc4::IfcConnectionTypeEnum, ifc4::IfcConnectionTypeEnum> WallConnections_ConnectionTypes(int code) {
  const hostdata::PathConnection ends = hostdata::PathConnectionOfJoint(code);
  return {ConnectionType(ends.related), ConnectionType(ends.relating)};
}

ifc4::IfcConnectionCurveGeometry* WallConnections_MakeCurveGeometry(const WallEntry& related, const WallEntry& relating,
                                                                    const vnbreplist* geometry) {
  CExportContext* context = CExportContext::GetCurrent();
  RoseDesign* design = context ? context->Design() : nullptr;
  if (!design || !geometry) return nullptr;
  ItemList made;
  ifc4::IfcBoundedCurve* onRelated = CurveInPlacement(related, geometry, made);
  ifc4::IfcBoundedCurve* onRelating = CurveInPlacement(relating, geometry, made);
  // Connection geometry is written only when both walls yield a curve.
  const bool both = onRelated && onRelating;
  // Only the first curve of each side is used; the others are not left behind.
  std::erase_if(
      made, [&](const ifc4::IfcRepresentationItem* item) { return both && (item == onRelated || item == onRelating); });
  // Every curve made is discarded, except the two used when both exist.
  ItemList_Discard(made);
  if (!both) return nullptr;
  auto* connection = ifc4::IfcConnectionCurveGeometry::Create(design);
  // Each bounded curve is wrapped in the select type that the connection geometry requires.
  auto relatingCurve = ifc4::IfcCurveOrEdgeCurve::Create(design);
  relatingCurve._IfcBoundedCurve(onRelating);
  connection->CurveOnRelatingElement(relatingCurve);
  auto relatedCurve = ifc4::IfcCurveOrEdgeCurve::Create(design);
  relatedCurve._IfcBoundedCurve(onRelated);
  connection->CurveOnRelatedElement(relatedCurve);
  return connection;
}
