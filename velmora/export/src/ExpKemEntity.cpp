#include <velmora/export/ExpKemEntity.h>

#include <hsa/datagroups/instance.h>
#include <hsa/framework/ids.h>
#include <hsa/port/format.h>
#include <velmora/export/ExportAsIfcEntity.h>
#include <velmora/geometry/LocalPlacement.h>

CExpKemEntity::CExpKemEntity(CClassMapping* classMapping) : m_classMapping(classMapping) {}

CExpKemEntity::~CExpKemEntity() {
  m_placement.reset();
  hsaVNIdList_free(&m_idList);
}

void CExpKemEntity::ComputePlacement() {
  if (!m_placement || !m_parentWriter || !m_placeUnderParent) return;
  if (CExpKemEntity* parent = m_parentWriter->GetExporter()) m_placement->SetParent(parent->GetPlacement());
}

const vnidlist* CExpKemEntity::GetIdList() {
  if (m_idListMade) return m_idList;
  m_idListMade = true;
  m_idList = CreateIdPath();
  if (!m_idList) {
    // Keeps the Description and the name-based GlobalId defined.
    const auto* element = GetExportItem();
    const unsigned long id = element ? static_cast<uint32_t>(element->GetElementId()) : 0;
    m_idPathText = pw::FormatW(L"<failed CreateIdPath, elemId=%ld>", id);
    hsaVNIdList_constructFromString(&m_idList, m_idPathText.c_str());
  }
  return m_idList;
}

const wchar_t* CExpKemEntity::GetIdPathText() {
  if (m_idPathTextMade) return m_idPathText.c_str();
  m_idPathTextMade = true;
  wchar_t* text = nullptr;
  if (const vnidlist* list = GetIdList(); list && hsaVNIdList_getString(list, &text) == HSA_SUCCESS && text)
    m_idPathText = text;
  hsaVNIdClass_freeMem(text);
  return m_idPathText.c_str();
}
