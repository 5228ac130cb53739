#include <velmora/export/ExpKemEntity.h>

#include <algorithm>

#include <hsa/core/cfg.h>
#include <hsa/datagroups/instance.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/labels.h>
#include <hsa/port/format.h>
#include <ifc4/IfcMaterialConstituent.h>
#include <ifc4/IfcObject.h>
#include <ifc4/IfcRelAggregates.h>
#include <velmora/export/ClassMapping.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportItem.h>
#include <velmora/export/ExportAsIfcEntity.h>
#include <velmora/export/ExportOptions.h>
#include <velmora/export/ExportProps.h>
#include <velmora/export/GlobalIdGenerator.h>
#include <velmora/export/MaterialAssociations.h>
#include <velmora/geometry/LocalPlacement.h>

namespace {

constexpr int kMaterialNameSize = 512;

void AppendMaterial(CMaterialNameList& list, std::wstring name) {
  CMaterialNameEntry entry;
  entry.name = std::move(name);
  list.entries.push_back(std::move(entry));
}

// The data-group property that IFC_EXP_MaterialProperty names: a text
// "<anything>::A+B" gives A and B, every piece kept, also an empty one.
void AppendPropertyMaterials(CExportProps* properties, CMaterialNameList& list) {
  std::wstring path;
  if (!properties || hsaSystem_getCfgVar(path, L"IFC_EXP_MaterialProperty") != HSA_SUCCESS || path.empty()) return;
  std::replace(path.begin(), path.end(), L'\\', L'/');
  CMapValue value;
  if (!properties->GetValue(path.c_str(), value)) return;
  const std::wstring text(value.ToString());
  const size_t marker = text.find(L"::");
  if (marker == std::wstring::npos) return;
  for (size_t begin = marker + 2;;) {
    const size_t end = text.find(L'+', begin);
    AppendMaterial(list, text.substr(begin, end == std::wstring::npos ? std::wstring::npos : end - begin));
    if (end == std::wstring::npos) return;
    begin = end + 1;
  }
}

// The rendering material of the element's part, unless switched off.
void AppendRenderingMaterials(const KCElementDescr* descriptor, CMaterialNameList& list) {
  if (!descriptor || CExportOptions::ReadIntVariable(L"IFC_EXP_UseRenderingMaterial", 1) == 0) return;
  vnpartref* reference = nullptr;
  if (hsaVNElmdscr_getPartRef(descriptor, &reference) != HSA_SUCCESS || !reference) return;
  vnpart* part = nullptr;
  if (hsaVNPartRef_getPart(reference, &part) == HSA_SUCCESS && part) {
    wchar_t material[kMaterialNameSize] = {};
    if (hsaVNPart_getRenderMaterialAndPalette(part, material, kMaterialNameSize, nullptr, 0) == HSA_SUCCESS &&
        *material)
      AppendMaterial(list, material);
  }
  hsaVNPart_free(&part);
  hsaVNPartRef_free(&reference);
}

}  // namespace

CExpKemEntity::CExpKemEntity(CClassMapping* classMapping) : m_classMapping(classMapping) {}

CExpKemEntity::~CExpKemEntity() {
  m_placement.reset();
  hsaVNIdList_free(&m_idList);
}

void CExpKemEntity::GetMaterialNames(CMaterialNameList& list) {
  if (list.entries.empty()) AppendPropertyMaterials(GetPropertyExporter(), list);
  if (list.entries.empty()) {
    const auto* element = GetExportItem();
    AppendRenderingMaterials(element ? element->GetElementDescrCP() : nullptr, list);
  }
  WString part, family;
  if (list.entries.empty() && m_classMapping && m_classMapping->GetPartNames(part, family))
    AppendMaterial(list, std::move(part));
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

void CExpKemEntity::ExportComposition(CExportAsIfcEntity* writer) {
  if (!m_memberItems || m_memberItems->Empty()) return;
  CExportContext* context = CExportContext::GetCurrent();
  const CExportOptions* options = context ? context->Options() : nullptr;
  bool asShapeAspects = options && options->IsClassAllowed(ifc4::IfcMaterialConstituent::Domain());
  const RoseDomain* cls = m_classMapping ? m_classMapping->IfcClass() : nullptr;
  for (const auto& member : m_memberItems->GetItems())
    asShapeAspects = asShapeAspects && member->GetMapping() && member->GetMapping()->IfcClass() == cls;
  if (asShapeAspects)
    ExportItemList_Export(*m_memberItems, kPassAll, nullptr, writer, nullptr, true);
  else
    ExportItemList_Export(*m_memberItems, kPassAll, nullptr, writer, GetDecompositionRel(writer), false);
}

ifc4::IfcRelAggregates* CExpKemEntity::GetDecompositionRel(CExportAsIfcEntity* writer) {
  if (m_decompositionRel) return m_decompositionRel;
  auto* object = rose_cast<ifc4::IfcObject>(writer ? writer->GetObject() : nullptr);
  if (!object) return nullptr;
  static constexpr const char* kDescription = "element decomposition";
  m_decompositionRel = ifc4::IfcRelAggregates::Create(object->Design());
  if (object->isset_Name()) m_decompositionRel->Name(object->Name());
  m_decompositionRel->Description(kDescription);
  CExportContext* context = CExportContext::GetCurrent();
  if (CGlobalIdGenerator* ids = context ? context->GlobalIds() : nullptr)
    ids->AssignFromName(m_decompositionRel, kDescription, object);
  m_decompositionRel->RelatingObject(object);
  return m_decompositionRel;
}
