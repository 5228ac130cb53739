#include <velmora/export/ElementRegistry.h>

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

int Compare(const CIdPath& a, const CIdPath& b) { return hsaVNIdList_compareAssoc(a.Get(), b.Get()); }

std::wstring PathText(const vnidlist* path) {
  wchar_t* text = nullptr;
  if (hsaVNIdList_getString(path, &text) != HSA_SUCCESS || !text) return L"";
  std::wstring copy(text);
  hsaVNIdClass_freeMem(text);
  return copy;
}

}  // namespace

bool IdPath_HasValue(const vnidlist* path) {
  uint64_t value = 0;
  return path && hsaVNId_getValueAssoc(hsaVNIdList_getId(const_cast<vnidlist*>(path), 0), &value) == HSA_SUCCESS;
}

CIdPath::CIdPath(const vnidlist* path) {
  vnidlist* copy = nullptr;
  if (path && hsaVNIdList_duplicate(&copy, path) == HSA_SUCCESS) m_path.reset(copy);
}

void CIdPath::Free::operator()(vnidlist* path) const { hsaVNIdList_free(&path); }

bool IdPathLess::operator()(const CIdPath& a, const CIdPath& b) const { return Compare(a, b) < 0; }

bool CElementRegistry::CounterpartLess::operator()(const std::tuple<CIdPath, CIdPath, CIdPath>& a,
                                                   const std::tuple<CIdPath, CIdPath, CIdPath>& b) const {
  if (const int c = Compare(std::get<0>(a), std::get<0>(b))) return c < 0;
  if (const int c = Compare(std::get<1>(a), std::get<1>(b))) return c < 0;
  return Compare(std::get<2>(a), std::get<2>(b)) < 0;
}

namespace {

void ReportNotExported(const CIdPath& path) {
  // Paths are kept in the host's order, outermost attachment first, as the
  // host resolves them.
  KCElementDescr* element = nullptr;
  const bool found = hsaVNIdList_getModelData2(path.Get(), nullptr, &element) == HSA_SUCCESS && element;
  if (found) CMessageOut::PushCurrentElement(element);
  CMessageOut::Show(OutputMessagePriority::Warning, MSG_BOUNDING_ELEMENT_NOT_EXPORTED);
  if (found) CMessageOut::PopCurrentElement();
  hsaElmdscr_freeAll(&element);
}

// The boundary and what was made for it alone: its surface down to its loops
// (points are shared through the geometry cache and stay). Its counterpart
// and the boundaries it is the parent of no longer name it.
void DropBoundary(ifc4::IfcRelSpaceBoundary* boundary) {
  if (auto* second = rose_cast<ifc4::IfcRelSpaceBoundary2ndLevel>(boundary))
    if (auto* other = second->CorrespondingBoundary<ifc4::IfcRelSpaceBoundary2ndLevel>();
        other && other->CorrespondingBoundary() == second)
      other->unset_CorrespondingBoundary();
  for (RoseObject* user : boundary->UsedIn(ifc4::IfcRelSpaceBoundary1stLevel::Domain(), "ParentBoundary"))
    if (auto* child = rose_cast<ifc4::IfcRelSpaceBoundary1stLevel>(user)) child->unset_ParentBoundary();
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

CElementRegistry::~CElementRegistry() {
  for (const auto& [path, boundaries] : m_waiting) ReportNotExported(path);
}

void CElementRegistry::Finish() {
  for (const auto& [path, boundaries] : m_waiting) {
    ReportNotExported(path);
    for (ifc4::IfcRelSpaceBoundary* boundary : boundaries) DropBoundary(boundary);
  }
  m_waiting.clear();
  for (ifc4::IfcRelSpaceBoundary* boundary : m_virtual) DropBoundary(boundary);
  m_virtual.clear();
  m_counterparts.clear();
}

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
  if (!IdPath_HasValue(elementPath)) {
    boundary->PhysicalOrVirtualBoundary(ifc4::IfcPhysicalOrVirtualEnum_VIRTUAL);
    m_virtual.push_back(boundary);
    return;
  }
  // The host gives boundary paths in the order of element exporters' id
  // paths (outermost attachment first), so the path is the key as it stands.
  m_waiting[CIdPath(elementPath)].push_back(boundary);
  boundary->PhysicalOrVirtualBoundary(ifc4::IfcPhysicalOrVirtualEnum_NOTDEFINED);
}

void CElementRegistry::AddCounterpart(ifc4::IfcRelSpaceBoundary2ndLevel* boundary, const vnidlist* spacePath,
                                      const vnidlist* otherSpacePath, const vnidlist* elementPath) {
  if (!boundary) return;
  const bool spaceFirst = hsaVNIdList_compareAssoc(spacePath, otherSpacePath) >= 0;
  auto key = std::make_tuple(CIdPath(elementPath), CIdPath(spaceFirst ? spacePath : otherSpacePath),
                             CIdPath(spaceFirst ? otherSpacePath : spacePath));
  const auto [it, added] = m_counterparts.try_emplace(std::move(key), boundary);
  if (added) return;
  if (ifc4::IfcRelSpaceBoundary2ndLevel* first = it->second) {
    first->CorrespondingBoundary(boundary);
    boundary->CorrespondingBoundary(first);
    it->second = nullptr;
    return;
  }
  CMessageOut::Show(OutputMessagePriority::Error, MSG_MORE_THAN_ONE_COUNTERPART, PathText(elementPath).c_str(),
                    PathText(otherSpacePath).c_str());
}
