/*
 * Links space boundaries to the building elements that bound them, keyed by the elements' id
 * paths, and pairs second level boundaries with their counterparts across the element. Boundaries
 * wait in m_waiting until Register sees their element exported, and those without an element
 * become virtual. Counterparts are filed under (element, space, other space) and matched against
 * the reverse key as they arrive. Finish belongs after all elements are registered: it reports and
 * drops boundaries whose element never came, drops virtual ones and reports boundaries left
 * unpaired.
 */
#include <velmora/export/ElementRegistry.h>

#include <algorithm>
#include <limits>
#include <string>

#include <hsa/core/element.h>
#include <hsa/framework/ids.h>
#include <ifc4/IfcElement.h>
#include <ifc4/IfcPhysicalOrVirtualEnum.h>
#include <ifc4/IfcClosedShell.h>
#include <ifc4/IfcConnectedFaceSet.h>
#include <ifc4/IfcConnectionSurfaceGeometry.h>
#include <ifc4/IfcFace.h>
#include <ifc4/IfcFaceBasedSurfaceModel.h>
#include <ifc4/IfcFaceBound.h>
#include <ifc4/IfcLoop.h>
#include <ifc4/IfcRelSpaceBoundary1stLevel.h>
#include <ifc4/IfcRelSpaceBoundary2ndLevel.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

namespace {

using Corvane::IFC::CMessageOut;
using Corvane::PlxPlatform::OutputMessagePriority;

// Orders id paths by the host's comparison; every keyed map here uses it.
int Compare(const CIdPath& a, const CIdPath& b) { return hsaVNIdList_compareAssoc(a.Get(), b.Get()); }

// Gives empty text when the host cannot render the path.
std::wstring PathText(const vnidlist* path) {
  wchar_t* text = nullptr;
  if (hsaVNIdList_getString(path, &text) != HSA_SUCCESS || !text) return L"";
  std::wstring copy(text);
  hsaVNIdClass_freeMem(text);
  return copy;
}

}  // namespace

// True only when the path exists and its first id carries a value; AddWaitingBoundary treats
// anything else as having no element.
bool IdPath_HasValue(const vnidlist* path) {
  uint64_t value = 0;
  return path && hsaVNId_getValueAssoc(hsaVNIdList_getId(const_cast<vnidlist*>(path), 0), &value) == HSA_SUCCESS;
}

// Holds its own duplicate, and a null path or failed duplication leaves it empty.
CIdPath::CIdPath(const vnidlist* path) {
  vnidlist* copy = nullptr;
  if (path && hsaVNIdList_duplicate(&copy, path) == HSA_SUCCESS) m_path.reset(copy);
}

void CIdPath::Free::operator()(vnidlist* path) const { hsaVNIdList_free(&path); }

bool IdPathLess::operator()(const CIdPath& a, const CIdPath& b) const { return Compare(a, b) < 0; }

// Compares lexicographically on element, then space, then other space.
bool CElementRegistry::CounterpartLess::operator()(const std::tuple<CIdPath, CIdPath, CIdPath>& a,
                                                   const std::tuple<CIdPath, CIdPath, CIdPath>& b) const {
  if (const int c = Compare(std::get<0>(a), std::get<0>(b))) return c < 0;
  if (const int c = Compare(std::get<1>(a), std::get<1>(b))) return c < 0;
  return Compare(std::get<2>(a), std::get<2>(b)) < 0;
}

namespace {

// Shows the message with the element of the path as the current element (paths are kept in the
// host's order, outermost attachment first, as the host resolves them).
template <typename... Args>
void ShowForElement(const CIdPath& path, OutputMessagePriority priority, int message, Args... args) {
  KCElementDescr* element = nullptr;
  // The descriptor is freed whether or not it was found, while the push happens only when found,
  // so push and pop stay matched.
  const bool found = hsaVNIdList_getModelData2(path.Get(), nullptr, &element) == HSA_SUCCESS && element;
  if (found) CMessageOut::PushCurrentElement(element);
  CMessageOut::Show(priority, message, args...);
  if (found) CMessageOut::PopCurrentElement();
  hsaElmdscr_freeAll(&element);
}

void ReportNotExported(const CIdPath& path) {
  ShowForElement(path, OutputMessagePriority::Warning, MSG_BOUNDING_ELEMENT_NOT_EXPORTED);
}

// Faces within about a degree of antiparallel face each other across their element.
constexpr double kFacing = -0.9998;

// How far apart two boundaries lie across their planes: their centroids' distance along the
// first's plane.
double Apart(const BoundaryFace& a, const BoundaryFace& b) {
  // Example: with normal (0,0,1) and centroids (0,0,0) and (3,4,10), the 10 along the normal is
  // removed and 5 is returned.
  DVec3d d{b.centroid.x - a.centroid.x, b.centroid.y - a.centroid.y, b.centroid.z - a.centroid.z};
  const double along = d.x * a.normal.x + d.y * a.normal.y + d.z * a.normal.z;
  d = {d.x - along * a.normal.x, d.y - along * a.normal.y, d.z - along * a.normal.z};
  return d.Magnitude();
}

bool Facing(const BoundaryFace& a, const BoundaryFace& b) {
  // Dot product of the normals: opposite unit normals give -1 and face each other, while normals
  // at 90 degrees give 0 and do not.
  return a.normal.x * b.normal.x + a.normal.y * b.normal.y + a.normal.z * b.normal.z <= kFacing;
}

// The boundary and what was made for it alone: its surface down to its loops
// (points are shared through the geometry cache and stay). Its counterpart
// and the boundaries it is the parent of no longer name it.
void DropBoundary(ifc4::IfcRelSpaceBoundary* boundary) {
  // The other side is unset only while it still points back here, so a boundary linked elsewhere
  // keeps its link.
  if (auto* second = rose_cast<ifc4::IfcRelSpaceBoundary2ndLevel>(boundary))
    if (auto* other = second->CorrespondingBoundary<ifc4::IfcRelSpaceBoundary2ndLevel>();
        other && other->CorrespondingBoundary() == second)
      other->unset_CorrespondingBoundary();
  // Children naming this boundary as their parent lose that reference.
  for (RoseObject* user : boundary->UsedIn(ifc4::IfcRelSpaceBoundary1stLevel::Domain(), "ParentBoundary"))
    if (auto* child = rose_cast<ifc4::IfcRelSpaceBoundary1stLevel>(user)) child->unset_ParentBoundary();
  // Trashes the face-based surface model down to its loops, shell by shell and face by face, then
  // the surface and finally the boundary.
  if (auto* surface = rose_cast<ifc4::IfcConnectionSurfaceGeometry>(boundary->ConnectionGeometry())) {
    RoseSelect* relating = surface->GetSelect("SurfaceOnRelatingElement");
    if (auto* model = rose_cast<ifc4::IfcFaceBasedSurfaceModel>(relating ? relating->GetObject() : nullptr)) {
      auto shells = model->FbsmFaces();
      for (size_t i = 0; i < shells.size(); ++i) {
        auto faces = shells[i]->CfsFaces();
        for (size_t j = 0; j < faces.size(); ++j) {
          auto bounds = faces[j]->Bounds();
          for (size_t k = 0; k < bounds.size(); ++k) {
            if (RoseObject* loop = bounds[k]->Bound()) loop->MoveToTrash();
            bounds[k]->MoveToTrash();
          }
          faces[j]->MoveToTrash();
        }
        shells[i]->MoveToTrash();
      }
      model->MoveToTrash();
    }
    surface->MoveToTrash();
  }
  boundary->MoveToTrash();
}

}  // namespace

// Reports elements still waiting but, unlike Finish, leaves their boundaries in place.
CElementRegistry::~CElementRegistry() {
  for (const auto& [path, boundaries] : m_waiting) ReportNotExported(path);
}

// Dropping boundaries before ReportUnpaired lets it ignore trashed counterparts.
void CElementRegistry::Finish() {
  for (const auto& [path, boundaries] : m_waiting) {
    ReportNotExported(path);
    for (ifc4::IfcRelSpaceBoundary* boundary : boundaries) DropBoundary(boundary);
  }
  m_waiting.clear();
  for (ifc4::IfcRelSpaceBoundary* boundary : m_virtual) DropBoundary(boundary);
  m_virtual.clear();
  ReportUnpaired();
  m_counterparts.clear();
}

// For each group, looks up the reverse group. When the reverse is missing or all its boundaries
// were dropped, nothing is reported; otherwise each kept, unpaired boundary gets an error naming
// the element and the other space.
void CElementRegistry::ReportUnpaired() {
  const auto kept = [](const Counterpart& c) { return !c.boundary->IsTrashed(); };
  for (const auto& [key, boundaries] : m_counterparts) {
    const auto& [element, space, other] = key;
    const auto reverse =
        m_counterparts.find(std::make_tuple(CIdPath(element.Get()), CIdPath(other.Get()), CIdPath(space.Get())));
    if (reverse == m_counterparts.end() || std::none_of(reverse->second.begin(), reverse->second.end(), kept)) continue;
    for (const Counterpart& c : boundaries)
      if (!c.paired && kept(c))
        ShowForElement(element, OutputMessagePriority::Error, MSG_MORE_THAN_ONE_COUNTERPART,
                       PathText(element.Get()).c_str(), PathText(other.Get()).c_str());
  }
}

// Assigns the element to every boundary waiting on its path and marks them physical; boundaries of
// paths never registered keep waiting.
void CElementRegistry::Register(ifc4::IfcElement* element, const vnidlist* idPath) {
  if (!element || !idPath || m_waiting.empty()) return;
  const auto it = m_waiting.find(CIdPath(idPath));
  if (it == m_waiting.end()) return;
  for (ifc4::IfcRelSpaceBoundary* boundary : it->second) {
    boundary->RelatedBuildingElement(element);
    boundary->PhysicalOrVirtualBoundary(ifc4::IfcPhysicalOrVirtualEnum_PHYSICAL);
  }
  m_waiting.erase(it);
}

void CElementRegistry::AddWaitingBoundary(ifc4::IfcRelSpaceBoundary* boundary, const vnidlist* elementPath) {
  if (!boundary) return;
  // A boundary without an element value is virtual and is dropped at Finish.
  if (!IdPath_HasValue(elementPath)) {
    boundary->PhysicalOrVirtualBoundary(ifc4::IfcPhysicalOrVirtualEnum_VIRTUAL);
    m_virtual.push_back(boundary);
    return;
  }
  // The host gives boundary paths in the order of element exporters' id
  // paths (outermost attachment first), so the path is the key as it stands.
  m_waiting[CIdPath(elementPath)].push_back(boundary);
  // Stays not defined until Register marks it physical.
  boundary->PhysicalOrVirtualBoundary(ifc4::IfcPhysicalOrVirtualEnum_NOTDEFINED);
}

// Pairs the boundary with one unpaired boundary under the reverse key (same element, spaces
// swapped), then files it under its own key whether paired or not.
void CElementRegistry::AddCounterpart(ifc4::IfcRelSpaceBoundary2ndLevel* boundary, const vnidlist* spacePath,
                                      const vnidlist* otherSpacePath, const vnidlist* elementPath,
                                      const std::optional<BoundaryFace>& face) {
  if (!boundary) return;
  Counterpart own{boundary, face, false};
  const auto other =
      m_counterparts.find(std::make_tuple(CIdPath(elementPath), CIdPath(otherSpacePath), CIdPath(spacePath)));
  if (other != m_counterparts.end()) {
    Counterpart* best = nullptr;
    double nearest = std::numeric_limits<double>::infinity();
    for (Counterpart& c : other->second) {
      if (c.paired) continue;
      // Facing is tested only when both faces are known.
      const bool known = face && c.face;
      if (known && !Facing(*face, *c.face)) continue;
      // With either face unknown the distance is infinite, so that candidate wins only when
      // nothing is chosen yet. Given candidates unknown, facing at 2 and facing at 0.5, the last
      // is chosen.
      const double apart = known ? Apart(*face, *c.face) : std::numeric_limits<double>::infinity();
      if (!best || apart < nearest) {
        best = &c;
        nearest = apart;
      }
    }
    // Links both ways and marks both sides paired, so neither is matched again.
    if (best) {
      best->boundary->CorrespondingBoundary(boundary);
      boundary->CorrespondingBoundary(best->boundary);
      best->paired = own.paired = true;
    }
  }
  m_counterparts[std::make_tuple(CIdPath(elementPath), CIdPath(spacePath), CIdPath(otherSpacePath))].push_back(
      std::move(own));
}
