/*
 * Writes spaces and their space boundaries. Once the base export has produced an IfcSpace, each
 * boundary of the host space becomes a relationship of the level set in the options. At level 2
 * the relationship is internal or external with its counterpart recorded, level 1 gives a
 * 1st-level relationship, and level 0 a plain one. Level 1 and 2 relationships are kept in
 * m_boundaries, keyed by host boundary, so a second pass can link each one to its parent. Every
 * relationship waits in the relationship collector for its element and gets surface geometry built
 * from the boundary's sheets in the space's local coordinates.
 */
#include <velmora/export/ExportAsIfcSpace.h>

#include <algorithm>
#include <optional>
#include <vector>

#include <hsa/core/owned.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/spaceboundaries.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/spaces.h>
#include <ifc4/IfcConnectedFaceSet.h>
#include <ifc4/IfcConnectionSurfaceGeometry.h>
#include <ifc4/IfcFaceBasedSurfaceModel.h>
#include <ifc4/IfcRelSpaceBoundary2ndLevel.h>
#include <ifc4/IfcSpace.h>
#include <ifc4/IfcSpaceBoundarySelect.h>
#include <ifc4/IfcSurfaceOrFaceSurface.h>
#include <velmora/export/ElementRegistry.h>
#include <velmora/export/ExpKemEntity.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportOptions.h>
#include <velmora/export/GlobalIdGenerator.h>
#include <velmora/export/RelationshipCollector.h>
#include <velmora/export/SpatialStructure.h>
#include <velmora/step/StepCodec.h>
#include <velmora/geometry/FacetedBodies.h>
#include <velmora/geometry/GeometryCache.h>
#include <velmora/geometry/LocalPlacement.h>

namespace {

// Buffer length in wide characters, passed to getUniqueId so the id written fits in it.
constexpr int kIdSize = 256;

// An id path owned for the length of a scope.
class OwnedIdPath {
 public:
  OwnedIdPath() = default;
  // Frees the path on scope exit; Out hands the same address to out-parameters.
  ~OwnedIdPath() { hsaVNIdList_free(&m_path); }
  OwnedIdPath(const OwnedIdPath&) = delete;
  OwnedIdPath& operator=(const OwnedIdPath&) = delete;
  vnidlist** Out() { return &m_path; }
  const vnidlist* Get() const { return m_path; }

 private:
  vnidlist* m_path = nullptr;
};

// Where the boundary's sheets lie: their area-weighted normal and their centroid; none for sheets
// without area.
std::optional<BoundaryFace> FaceOf(const vnbreplist* sheets) {
  BoundaryFace face;
  double area = 0, unused = 0;
  hsa::Owned<hsaVNPolyList_free> polygons;
  // No face when there are no sheets, when mass properties or the polygon list fail, or when the
  // area is not positive (a NaN area fails too); the centroid comes from the mass properties.
  if (!sheets || hsaVNBrepList_getMassProperties(sheets, &area, &unused, &face.centroid) != HSA_SUCCESS ||
      !(area > 0) || hsaVNBrepList_getPolyList(sheets, polygons.Out(), 0) != HSA_SUCCESS)
    return std::nullopt;
  for (int i = 0, n = hsaVNPolyList_getCount(polygons); i < n; ++i) {
    double own = 0;
    DVec3d normal;
    // Polygons whose area and normal cannot be had are skipped.
    if (hsaVNPoly_getAreaAndNormal(hsaVNPolyList_getPoly(polygons, i), &own, &normal) != HSA_SUCCESS) continue;
    // Each normal is weighted by its polygon's area: area 2 with (0,0,1) plus area 1 with (1,0,0)
    // sums to (1,0,2), which then points mostly along z.
    face.normal = {face.normal.x + own * normal.x, face.normal.y + own * normal.y, face.normal.z + own * normal.z};
  }
  // When normalizing reports zero, as when two equal faces facing opposite ways cancel, no face is
  // returned.
  if (face.normal.Normalize() == 0) return std::nullopt;
  return face;
}

}  // namespace

int CExportAsIfcSpace::Export() {
  // Nothing written means no boundaries and no registration.
  if (CExportAsIfcEntity::Export() == 0) return 0;
  if (!rose_cast<ifc4::IfcSpace>(m_object)) return 0;
  // Only items with a host space get boundaries.
  if (vnspace* space = m_exporter->GetHostSpace()) ExportBoundaries(space);
  CExportContext* context = CExportContext::GetCurrent();
  if (CSpatialStructure* spatial = context ? context->Spatial() : nullptr) spatial->AddSpace(*this);
  return 1;
}

void CExportAsIfcSpace::ExportBoundaries(vnspace* space) {
  vnspaceboundarylist* boundaries = nullptr;
  if (hsaVNSpace_getBoundaries(space, &boundaries) != HSA_SUCCESS || !boundaries) return;
  CExportContext* context = CExportContext::GetCurrent();
  const CExportOptions* options = context ? context->Options() : nullptr;
  // A negative level is clamped to 0; without options the level is 0.
  const int level = options ? std::max(options->GetSpaceBoundaryLevel(), 0) : 0;
  const int n = hsaVNSpaceBoundaryList_getCount(boundaries);
  for (int i = 0; i < n; ++i)
    if (vnspaceboundary* boundary = hsaVNSpaceBoundaryList_getBoundary(boundaries, i)) ExportBoundary(boundary, level);

  // Runs after every boundary has been written, so a parent is looked up among relationships
  // already made; only the first parent is linked, and one not in m_boundaries stays unlinked.
  for (const auto& [record, relation] : m_boundaries) {
    int count = 0;
    if (hsaVNSpace_findParentBoundaries(space, record, nullptr, &count) == HSA_SUCCESS || count <= 0) continue;
    std::vector<vnspaceboundary*> parents(static_cast<size_t>(count));
    if (hsaVNSpace_findParentBoundaries(space, record, parents.data(), &count) != HSA_SUCCESS || count <= 0) continue;
    if (const auto parent = m_boundaries.find(parents.front()); parent != m_boundaries.end())
      relation->ParentBoundary(parent->second);
  }
}

void CExportAsIfcSpace::ExportBoundary(vnspaceboundary* boundary, int level) {
  auto* space = rose_cast<ifc4::IfcSpace>(m_object);
  RoseDesign* design = space->Design();
  CExportContext* context = CExportContext::GetCurrent();
  CRelationshipCollector* relationships = context ? context->Relationships() : nullptr;
  OwnedIdPath element;
  // On failure the path is freed, so no partial path is passed on.
  if (hsaVNSpaceBoundary_getIdPathBoundingCompound(boundary, element.Out()) != HSA_SUCCESS)
    hsaVNIdList_free(element.Out());
  hsa::Owned<hsaVNBrepList_free> sheets;
  // On failure the sheets are dropped, so FaceOf and BoundarySurface get none.
  if (hsaVNSpaceBoundary_getGeometry(boundary, sheets.Out()) != HSA_SUCCESS) sheets.Reset();

  ifc4::IfcRelSpaceBoundary* relation = nullptr;
  if (level == 2) {
    auto* second = ifc4::IfcRelSpaceBoundary2ndLevel::Create(design);
    OwnedIdPath mate;
    // A mate path with a value makes the boundary internal, and its counterpart is recorded with
    // this space's ids and the face, which may be none.
    if (hsaVNSpaceBoundary_getIdPathMate(boundary, mate.Out()) == HSA_SUCCESS && IdPath_HasValue(mate.Get())) {
      second->InternalOrExternalBoundary(ifc4::IfcInternalOrExternalEnum_INTERNAL);
      if (relationships)
        relationships->AddBoundaryCounterpart(second, element.Get(), m_exporter->GetIdList(), mate.Get(),
                                              FaceOf(sheets));
    } else {
      second->InternalOrExternalBoundary(ifc4::IfcInternalOrExternalEnum_EXTERNAL);
    }
    // Only level 1 and 2 relationships enter m_boundaries, so level 0 relationships never get a
    // parent.
    m_boundaries[boundary] = second;
    relation = second;
  } else if (level == 1) {
    auto* first = ifc4::IfcRelSpaceBoundary1stLevel::Create(design);
    m_boundaries[boundary] = first;
    relation = first;
  } else {
    relation = ifc4::IfcRelSpaceBoundary::Create(design);
  }
  // Mandatory in the schema: level 0 says as little as level 1.
  if (level < 2) relation->InternalOrExternalBoundary(ifc4::IfcInternalOrExternalEnum_NOTDEFINED);

  auto relating = ifc4::IfcSpaceBoundarySelect::Create(design);
  relating._IfcSpace(space);
  relation->RelatingSpace(relating);
  // The relationship waits for the element at the bounding compound's path, which may be null.
  if (relationships) relationships->AddWaitingBoundary(relation, element.Get());

  wchar_t id[kIdSize] = {};
  // The name is set only when a unique id is returned, encoded as UTF-8.
  if (hsaVNSpaceBoundary_getUniqueId(boundary, id, kIdSize) == HSA_SUCCESS) relation->Name(wcs2ifc_Encode(id, CP_UTF8));
  if (CGlobalIdGenerator* ids = context ? context->GlobalIds() : nullptr)
    ids->AssignFromName(relation, relation->isset_Name() ? relation->Name() : "", space);
  // Connection geometry is set only when the sheets yield at least one shell.
  if (ifc4::IfcConnectionSurfaceGeometry* surface = BoundarySurface(sheets)) relation->ConnectionGeometry(surface);
}

ifc4::IfcConnectionSurfaceGeometry* CExportAsIfcSpace::BoundarySurface(const vnbreplist* geometry) {
  vnbreplist* copy = nullptr;
  // Works on a copy so the host geometry is never changed; a copy left by a failed duplicate is
  // freed.
  if (!geometry || hsaVNBrepList_duplicate(&copy, geometry) != HSA_SUCCESS || !copy) {
    hsaVNBrepList_free(&copy);
    return nullptr;
  }
  if (const CLocalPlacement* placement = m_exporter->GetPlacement()) {
    ::Transform toSpace;
    // The copy is moved into the space's local coordinates by the inverse of its global placement.
    placement->GetGlobalInverse(toSpace);
    hsaVNBrepList_transform(copy, &toSpace);
  }
  bool facetted = true;
  CExportContext* context = CExportContext::GetCurrent();
  // Non-facetted sheets are faceted with the cache's tolerance and maximum facet length; without a
  // cache, or if the check fails, they are left as they are.
  if (const CGeometryCache* cache = context ? context->GeometryCache() : nullptr;
      cache && hsaVNBrepList_isFacetted(copy, &facetted) == HSA_SUCCESS && !facetted)
    hsaVNBrepList_degrade(copy, cache->Tolerance(), cache->MaxFacetLength());

  RoseDesign* design = m_object->Design();
  auto* model = ifc4::IfcFaceBasedSurfaceModel::Create(design);
  auto faces = model->init_FbsmFaces();
  for (vnbrep* brep = hsaVNBrepList_getNext(copy, nullptr); brep; brep = hsaVNBrepList_getNext(copy, brep))
    if (ifc4::IfcConnectedFaceSet* shell = Brep_ToShell(brep, false)) faces.push_back(shell);
  hsaVNBrepList_free(&copy);
  // With no shells the empty model is trashed and no geometry is returned.
  if (faces.size() == 0) {
    model->MoveToTrash();
    return nullptr;
  }
  // The same surface model serves both the relating and the related side.
  auto* surface = ifc4::IfcConnectionSurfaceGeometry::Create(design);
  auto relating = ifc4::IfcSurfaceOrFaceSurface::Create(design);
  relating._IfcFaceBasedSurfaceModel(model);
  surface->SurfaceOnRelatingElement(relating);
  auto related = ifc4::IfcSurfaceOrFaceSurface::Create(design);
  related._IfcFaceBasedSurfaceModel(model);
  surface->SurfaceOnRelatedElement(related);
  return surface;
}
