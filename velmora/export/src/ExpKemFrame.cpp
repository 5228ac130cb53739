/*
 * Adapts host frame lists and ADF cell lists to the export element base class, each object owning
 * its list and freeing it in the destructor. Transform moves the owned list before passing the
 * transform to the base. ComputePlacement, on its first run, places the element at the first
 * entry's local coordinate system, or at the identity when the host gives none, and moves the list
 * into that local space by the inverse. Geometry read afterwards is therefore local: bodies, a
 * projected outline and opening profiles, with failed or empty host answers turned into null.
 */
#include <velmora/export/ExpKemFrame.h>

#include <hsa/core/cvx.h>
#include <hsa/core/element.h>
#include <hsa/framework/frames.h>
#include <hsa/framework/ids.h>
#include <hsa/geom/assemblies.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/projections.h>
#include <hostdata/FrameBodies.h>
#include <hostdata/FrameLeftovers.h>
#include <hostdata/FrameSizes.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportItem.h>
#include <velmora/geometry/GeometryCache.h>
#include <velmora/geometry/LocalPlacement.h>
#include <zephrin/VnHelper.h>

namespace {

// This schema takes plain shapes as sheet bodies too, and an element without a body of its own as
// its closed outline, in the tolerance of the export's geometry (none outside an export).
hostdata::LeftoverRule Leftovers() {
  const CExportContext* context = CExportContext::GetCurrent();
  const CGeometryCache* cache = context ? context->GeometryCache() : nullptr;
  return {.shapes = true,
          .withoutBody = cache ? hostdata::LeftoverRule::kOutline : hostdata::LeftoverRule::kNothing,
          .tolerance = cache ? cache->Tolerance() : 0.0};
}

// The profile of each perforator of a list the host answered, in order (null
// for none); the list is freed.
vnbreplist* TakeProfiles(StatusInt status, vnperforatorlist*& perforators) {
  vnbreplist* into = nullptr;
  // A failed status or a null list counts as zero perforators, so the loop is skipped but the list
  // is still freed below.
  const int n = status == HSA_SUCCESS && perforators ? hsaVNPerforatorList_getCount(perforators) : 0;
  for (int i = 0; i < n; ++i) {
    vnbreplist* profile = nullptr;
    // A profile that fails or comes back null is freed and skipped, so it adds nothing to the
    // result.
    if (hsaVNPerforator_getProfile2(perforators, i, &profile) != HSA_SUCCESS || !profile) {
      hsaVNBrepList_free(&profile);
      continue;
    }
    BrepList_Join(into, profile);
  }
  // Freed through the caller's reference whatever the status, so the caller must not free it
  // again.
  hsaVNPerforatorList_free(&perforators);
  return into;
}

// A placement from a local coordinate system; the identity when the host
// gives none.
std::unique_ptr<CLocalPlacement> PlacementFrom(StatusInt status, ::Transform& local) {
  // On failure `local` holds nothing useful, so it is reset to the identity before the placement
  // is built from it.
  if (status != HSA_SUCCESS) cvxTransform_initIdentity(&local);
  return std::make_unique<CLocalPlacement>(local);
}

}  // namespace

// Takes ownership of frameList; a null exportItem gives the base a null element.
CExpKemFrame::CExpKemFrame(vnframelist* frameList, CClassMapping* classMapping, CExportItem* exportItem)
    : CExpKemElement(classMapping, exportItem ? exportItem->GetElement() : nullptr), m_frames(frameList) {}

CExpKemFrame::~CExpKemFrame() { hsaVNFrameList_free(&m_frames); }

// Applies t to the owned frames before passing it on, so the frames follow every move of the
// element.
void CExpKemFrame::Transform(const ::Transform& t, const ::Transform& inverse) {
  if (m_frames) hsaVNFrameList_transform(m_frames, &t);
  CExpKemElement::Transform(t, inverse);
}

void CExpKemFrame::ComputePlacement() {
  // Only on the first call: a later call keeps the placement and does not apply the inverse to the
  // frames a second time.
  if (!m_placement) {
    const vnframe* first = m_frames ? hsaVNFrameList_getFrame(m_frames, 0) : nullptr;
    ::Transform local;
    // A missing first frame is handled like a host failure, which gives the identity placement.
    m_placement = PlacementFrom(first ? hsaVNFrame_getLocalCoords(first, &local) : HSA_ERROR, local);
    // Moves the frames into the placement's local space, so CreateBreps, GetFootprint and
    // GetProfileBreps read local coordinates afterwards.
    if (m_frames) hsaVNFrameList_transform(m_frames, &m_placement->Inverse());
  }
  CExpKemElement::ComputePlacement();
}

void CExpKemFrame::ConvertDescriptorLeftovers(vnbreplist*& into, KCElementDescr*& chain, PlxModelRef* model) {
  hostdata::ConvertLeftovers(into, chain, model, Leftovers());
}

vnbreplist* CExpKemFrame::CreateBreps() {
  vnbreplist* result = nullptr;
  // Null frames give a count of zero, so result stays null and the base's bodies are returned.
  const int n = m_frames ? hsaVNEntityList_getCount(m_frames) : 0;
  for (int i = 0; i < n; ++i) {
    const vnframe* frame = hsaVNFrameList_getFrame(m_frames, i);
    vnbreplist* breps = nullptr;
    KCElementDescr* leftover = nullptr;
    if (!frame) continue;
    // A frame the host makes no body of (an imported door or window has no size of its own)
    // contributes the bodies it carries, as the other schema writes them.
    if (hsaVNFrame_getBrepList3(frame, 0, 1, 0, 1, &breps, &leftover) != HSA_SUCCESS) {
      // Frees whatever partial output the failed call left before taking the bodies the frame
      // carries.
      hsaVNBrepList_free(&breps);
      hsaElmdscr_freeAll(&leftover);
      vnbreplist* own = hostdata::OwnFrameBodies(frame);
      BrepList_Join(result, own);
      continue;
    }
    // An empty list is dropped, so the element-descriptor fallbacks below get a chance.
    if (breps && hsaVNBrepList_getCount(breps) == 0) hsaVNBrepList_free(&breps);
    // Leftover descriptors found beside real bodies are converted into the same list under this
    // schema's Leftovers rule.
    if (breps && leftover) ConvertDescriptorLeftovers(breps, leftover, leftover->modelRef);
    if (!breps) {
      KCElementDescr* raw = nullptr;
      // With still no bodies, the frame's 3D descriptor is converted nested; a failed conversion's
      // list is dropped only when it is empty, and the descriptor is freed either way.
      if (hsaVNFrame_get3DElmdscr(frame, &raw) == HSA_SUCCESS && raw &&
          vnhelper_hsaVNBrepList_constructFromElmdscrNested(&breps, raw, raw->modelRef) != HSA_SUCCESS && breps &&
          hsaVNBrepList_getCount(breps) == 0)
        hsaVNBrepList_free(&breps);
      hsaElmdscr_freeAll(&raw);
    }
    // Last resort: the leftover descriptors alone become the frame's bodies.
    if (!breps && leftover && hsaVNBrepList_constructFromElmdscr2(&breps, leftover) != HSA_SUCCESS)
      hsaVNBrepList_free(&breps);
    BrepList_Join(result, breps);
    // Freed here whether or not it was used above.
    hsaElmdscr_freeAll(&leftover);
  }
  // When no frame produced any bodies, falls back to the base's bodies.
  return result ? result : CExpKemElement::CreateBreps();
}

KCElementDescr* CExpKemFrame::GetFootprint() {
  const vnframe* first = m_frames ? hsaVNFrameList_getFrame(m_frames, 0) : nullptr;
  // Projects along z of the frames' current space, which is local once ComputePlacement has run.
  const DVec3d up{0, 0, 1};
  KCElementDescr* footprint = nullptr;
  // Any failure, including a missing first frame, yields null after freeing a partly filled
  // descriptor.
  if (!first || hsaVNFrame_getProjectionDescrByDir2(first, &up, 1, 0, &footprint) != HSA_SUCCESS)
    hsaElmdscr_freeAll(&footprint);
  return footprint;
}

vnbreplist* CExpKemFrame::GetProfileBreps() {
  const vnframe* first = m_frames ? hsaVNFrameList_getFrame(m_frames, 0) : nullptr;
  vnpolylist* polygons = nullptr;
  vnbreplist* profile = nullptr;
  // The first frame's perforation polygons become profile bodies; the polygon list is freed
  // afterwards on every path.
  if (!first || hsaVNFrame_getPerfoList(first, &polygons) != HSA_SUCCESS || !polygons ||
      hsaVNBrepList_constructFromPolyList(&profile, &polygons, 0) != HSA_SUCCESS)
    hsaVNBrepList_free(&profile);
  hsaVNPolyList_free(&polygons);
  return profile;
}

bool CExpKemFrame::GetOverallSize(double& width, double& height) {
  DRange3d body;
  // A failed body range becomes an empty range, so OverallSize is never given an unset range.
  if (GetBodyRange(body) != HSA_SUCCESS) body = DRange3d::Empty();
  const hostdata::FrameSize size =
      hostdata::OverallSize(hostdata::RecordedSize(m_frames ? hsaVNFrameList_getFrame(m_frames, 0) : nullptr), body);
  width = size.width;
  height = size.height;
  // Always reports success, even with no frames.
  return true;
}

// Takes ownership of cellList, as the frame constructor does with its list.
CExpKemAdfCell::CExpKemAdfCell(vnadfcelllist* cellList, CClassMapping* classMapping, CExportItem* exportItem)
    : CExpKemElement(classMapping, exportItem ? exportItem->GetElement() : nullptr), m_cells(cellList) {}

CExpKemAdfCell::~CExpKemAdfCell() { hsaVNAdfCellList_free(&m_cells); }

void CExpKemAdfCell::Transform(const ::Transform& t, const ::Transform& inverse) {
  if (m_cells) hsaVNAdfCellList_transform(m_cells, &t);
  CExpKemElement::Transform(t, inverse);
}

void CExpKemAdfCell::ComputePlacement() {
  if (!m_placement) {
    const vnadfcell* first = m_cells ? hsaVNAdfCellList_getAdfCell(m_cells, 0) : nullptr;
    ::Transform local;
    m_placement = PlacementFrom(first ? hsaVNAdfCell_getLocalCoords(first, &local) : HSA_ERROR, local);
    if (m_cells) hsaVNAdfCellList_transform(m_cells, &m_placement->Inverse());
  }
  CExpKemElement::ComputePlacement();
}

vnbreplist* CExpKemAdfCell::CreateBreps() {
  // Base bodies are used when there are any; only otherwise are the cells' perforation bodies
  // gathered.
  vnbreplist* result = CExpKemElement::CreateBreps();
  if (result && hsaVNBrepList_getCount(result) > 0) return result;
  hsaVNBrepList_free(&result);
  const int n = m_cells ? hsaVNEntityList_getCount(m_cells) : 0;
  for (int i = 0; i < n; ++i) {
    vnbreplist* cut = nullptr;
    // A cell whose read fails contributes nothing, and its partial output is freed.
    if (hsaVNAdfCell_getPerforationBrepList(hsaVNAdfCellList_getAdfCell(m_cells, i), &cut) == HSA_SUCCESS)
      BrepList_Join(result, cut);
    else
      hsaVNBrepList_free(&cut);
  }
  return result;
}

KCElementDescr* CExpKemAdfCell::GetFootprint() {
  const vnadfcell* first = m_cells ? hsaVNAdfCellList_getAdfCell(m_cells, 0) : nullptr;
  if (!first) return nullptr;
  DVec3d z{0, 0, 1};
  // Once placed, projects along the placement's z axis, the third column of its rotation part; the
  // identity gives (0,0,1), the same as the default.
  if (m_placement) {
    const ::Transform& host = m_placement->HostTransform();
    z = {host.form3d[0][2], host.form3d[1][2], host.form3d[2][2]};
  }
  KCElementDescr* footprint = nullptr;
  if (hsaVNAdfCell_getProjectionDescrByDir2(first, &z, 1, 0, &footprint) != HSA_SUCCESS) hsaElmdscr_freeAll(&footprint);
  return footprint;
}

vnbreplist* CExpKemAdfCell::GetProfileBreps() {
  const vnadfcell* first = m_cells ? hsaVNAdfCellList_getAdfCell(m_cells, 0) : nullptr;
  vnperforatorlist* perforators = nullptr;
  // With no first cell, HSA_ERROR makes TakeProfiles return null and free the still-null list.
  return TakeProfiles(first ? hsaVNAdfCell_getPerforatorList(first, &perforators) : HSA_ERROR, perforators);
}
