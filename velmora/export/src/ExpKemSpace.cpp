/*
 * Exports a space element, using a host space record given to the constructor or reading one from
 * the export item. A space passed in is not owned; a space that is read belongs to m_spaceList,
 * which the destructor frees. Shell and footprint bodies come from the record and are moved into
 * local space by the placement's inverse. CreateBreps prefers the shell, CollectSweepBodies
 * extrudes the footprint by the space height, and ComputePlacement moves the element so the low
 * corner of its reference range becomes the origin.
 */
#include <velmora/export/ExpKemSpace.h>

#include <hsa/core/cvx.h>
#include <hsa/core/element.h>
#include <hsa/datagroups/instance.h>
#include <hsa/framework/frames.h>
#include <hsa/framework/ids.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/spaces.h>
#include <hsa/framework/spaceboundaries.h>
#include <ifc4/IfcSpace.h>
#include <velmora/export/ClassMapping.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportItem.h>
#include <velmora/export/ExportOptions.h>
#include <velmora/geometry/LocalPlacement.h>
#include <velmora/geometry/SweepBody.h>
#include <velmora/script/ProjectUnits.h>
#include <zephrin/MessageOut.h>

using Corvane::IFC::CMessageOut;
using Corvane::PlxPlatform::OutputMessagePriority;

namespace {

int SpaceBoundaryLevel() {
  const CExportContext* context = CExportContext::GetCurrent();
  // -1 when there is no current export or no options; ReadSpace takes any negative level as a
  // reason not to read boundaries.
  return context && context->Options() ? context->Options()->GetSpaceBoundaryLevel() : -1;
}

bool RangeOf(vnbreplist* breps, DRange3d& range) {
  // False for null or empty lists, so callers never read an unset range.
  return breps && hsaVNBrepList_getCount(breps) > 0 && hsaVNBrepList_getRange(breps, &range) == HSA_SUCCESS;
}

}  // namespace

CExpKemSpace::CExpKemSpace(CClassMapping* classMapping, CExportItem* exportItem, vnspace* spaceRecord)
    : CExpKemElement(classMapping, exportItem ? exportItem->GetElement() : nullptr), m_space(spaceRecord) {
  if (classMapping) classMapping->CheckMappedClass(ifc4::IfcSpace::Domain());
  if (!m_space) ReadSpace();
  // With still no space it warns and goes on; the geometry methods then return null or false.
  if (!m_space) CMessageOut::Show(OutputMessagePriority::Warning, 257);
}

CExpKemSpace::~CExpKemSpace() { hsaVNSpaceList_free(&m_spaceList); }

void CExpKemSpace::ReadSpace() {
  auto* element = GetExportItem();
  // Needs both an export item and its element descriptor; otherwise m_space stays null.
  if (!element || !element->GetElementDescrCP()) return;
  StatusInt status = HSA_ERROR;
  // Without a boundary level the plain space list is read; with one, the space is read together
  // with its boundaries, using the host's sense distance.
  if (SpaceBoundaryLevel() < 0)
    status = hsaVNModelRef_readSpaceListToMaster(element->GetModelRef(), element->GetElementId(), 2, &m_spaceList);
  else
    // The host takes the element's model as given, so the handle keeps its own.
    status = hsaVNModelRef_readSpaceWithBoundaries2(element->GetModelRef(), element->GetElementDescrCP(), &m_spaceList,
                                                    1, 255, 15, 0, hsaVNCfg_getSpaceSenseDistance(), 0, 2);
  // A failed read drops any partial list, so m_space comes only from a successful answer.
  if (status != HSA_SUCCESS) hsaVNSpaceList_free(&m_spaceList);
  // Only the first space is used; the list keeps ownership of it.
  if (m_spaceList && hsaVNEntityList_getCount(m_spaceList) > 0) m_space = hsaVNSpaceList_getSpace(m_spaceList, 0);
}

vnbreplist* CExpKemSpace::ToLocal(vnbreplist* breps) const {
  // Converts in place; before a placement exists the bodies stay in world coordinates.
  if (breps && m_placement) hsaVNBrepList_transform(breps, &m_placement->Inverse());
  return breps;
}

vnbreplist* CExpKemSpace::CreateShellBreps() const {
  vnbreplist* breps = nullptr;
  if (!m_space || hsaVNSpace_getShellBrepList(m_space, &breps) != HSA_SUCCESS) hsaVNBrepList_free(&breps);
  return ToLocal(breps);
}

vnbreplist* CExpKemSpace::CreateFootprintBreps() const {
  vnbreplist* breps = nullptr;
  if (!m_space || hsaVNSpace_getFootprintBrepList(m_space, &breps) != HSA_SUCCESS) hsaVNBrepList_free(&breps);
  return ToLocal(breps);
}

bool CExpKemSpace::GetSweepHeight(double pointTolerance, double& height) const {
  if (!m_space) return false;
  const int type = hsaVNSpace_getType(m_space);
  // Only types 2 and 3 get a sweep height; for the others CollectSweepBodies sets no path.
  if (type != 2 && type != 3) return false;
  // A height not above the point tolerance counts as none.
  return hsaVNSpace_getHeight(m_space, &height) == HSA_SUCCESS && height > pointTolerance;
}

vnbreplist* CExpKemSpace::CreateBreps() {
  // Base bodies are used only when the space has no shell.
  if (vnbreplist* shell = CreateShellBreps()) return shell;
  return CExpKemElement::CreateBreps();
}

void CExpKemSpace::CollectSweepBodies(SweepBodyList& bodies) {
  vnbreplist* footprint = CreateFootprintBreps();
  if (!footprint) return;
  auto* body = new CSweepBody(footprint, nullptr);
  // Without a usable height the body is added with no path set.
  if (double height = 0; GetSweepHeight(PointTolerance(), height))
    body->SetPath(SweepBodyPath_MakeLine({0, 0, height}));
  bodies.push_back(body);
}

void CExpKemSpace::ComputePlacement() {
  if (!m_placement) {
    ::Transform identity;
    cvxTransform_initIdentity(&identity);
    // Set to the identity before the sweep bodies are read, so ToLocal applies an identity inverse
    // and the range below is in world space.
    m_placement = std::make_unique<CLocalPlacement>(identity);
    const SweepBodyList& sweeps = GetSweepBodies();
    // The first sweep body's bodies give the reference range; the element body is used when there
    // are none.
    vnbreplist* reference = !sweeps.empty() && sweeps.front()->Breps() ? sweeps.front()->Breps() : GetBody();
    if (DRange3d range; RangeOf(reference, range)) {
      ::Transform toLocal, toWorld;
      cvxTransform_initIdentity(&toLocal);
      cvxTransform_initIdentity(&toWorld);
      const double low[3] = {range.low.x, range.low.y, range.low.z};
      for (int i = 0; i < 3; ++i) {
        toLocal.form3d[i][3] = -low[i];
        toWorld.form3d[i][3] = low[i];
      }
      // Shifts by the negated low corner: a range low at (10,4,3) gives toLocal a translation of
      // (-10,-4,-3), and toWorld is its inverse (10,4,3).
      Transform(toLocal, toWorld);
    }
  }
  CExpKemElement::ComputePlacement();
}
