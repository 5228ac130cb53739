#include <velmora/export/ElementRegistry.h>

#include <string>

#include <hsa/core/element.h>
#include <hsa/framework/ids.h>
#include <ifc4/IfcElement.h>
#include <ifc4/IfcPhysicalOrVirtualEnum.h>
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

CElementRegistry::~CElementRegistry() {
  for (const auto& [path, boundaries] : m_waiting) {
    // Paths are kept in the host's order, outermost attachment first, as the
    // host resolves them.
    KCElementDescr* element = nullptr;
    const bool found = hsaVNIdList_getModelData2(path.Get(), nullptr, &element) == HSA_SUCCESS && element;
    if (found) CMessageOut::PushCurrentElement(element);
    CMessageOut::Show(OutputMessagePriority::Warning, MSG_BOUNDING_ELEMENT_NOT_EXPORTED);
    if (found) CMessageOut::PopCurrentElement();
    hsaElmdscr_freeAll(&element);
  }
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
