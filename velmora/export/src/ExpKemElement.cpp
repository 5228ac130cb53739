#include <velmora/export/ExpKemElement.h>

#include <hsa/core/cvx.h>
#include <hsa/core/element.h>
#include <hsa/datagroups/instance.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/labels.h>
#include <hsa/port/format.h>
#include <ifc4/IfcElement.h>
#include <ifc4/IfcObject.h>
#include <ifc4/IfcRoot.h>
#include <velmora/export/ClassMapping.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportPropsDG.h>
#include <velmora/export/GlobalIdGenerator.h>
#include <velmora/export/ModelCollector.h>
#include <velmora/export/StepCodec.h>
#include <velmora/geometry/LocalPlacement.h>

namespace {

// The first part name of the element's framework label; empty when none.
WString FirstPartName(const KCElementDescr* descriptor) {
  WString name;
  vnlabel* label = nullptr;
  if (!descriptor || hsaVNLabel_getFromElement(&label, descriptor) != HSA_SUCCESS || !label) return name;
  vnwstringlist* parts = nullptr;
  if (hsaVNLabel_getPartNameString(label, &parts) == HSA_SUCCESS && parts)
    if (const wchar_t* first = hsaVNWStringList_getFirst(parts)) name = first;
  hsaVNWStringList_free(&parts);
  hsaVNLabel_free(&label);
  return name;
}

}  // namespace

CExpKemElement::CExpKemElement(CClassMapping* classMapping,
                               Corvane::Building::Elements::BuildingEditElemHandle* element)
    : CExpKemEntity(classMapping), m_element(element) {}

CExpKemElement::~CExpKemElement() = default;

CExportProps* CExpKemElement::GetPropertyExporter() {
  if (!m_propertyExporter && m_element) m_propertyExporter = std::make_unique<CExportPropsDGofElem>(m_element, true);
  return m_propertyExporter.get();
}

bool CExpKemElement::GetWorldRange(DRange3d& range) {
  int64_t index[6] = {};
  if (!m_element || m_element->GetIndexRange(index) != HSA_SUCCESS) return false;
  if (index[0] > index[3] || index[1] > index[4] || index[2] > index[5]) return false;
  range.low = {static_cast<double>(index[0]), static_cast<double>(index[1]), static_cast<double>(index[2])};
  range.high = {static_cast<double>(index[3]), static_cast<double>(index[4]), static_cast<double>(index[5])};
  return true;
}

void CExpKemElement::ComputePlacement() {
  if (!m_placement) {
    Transform transform;
    const KCElementDescr* descriptor = m_element ? m_element->GetElementDescrCP() : nullptr;
    if (!descriptor || hsaElmdscr_extractCellTMatrix(&transform, descriptor) != HSA_SUCCESS) {
      cvxTransform_initIdentity(&transform);
      if (DRange3d range; GetWorldRange(range)) {
        transform.form3d[0][3] = range.low.x;
        transform.form3d[1][3] = range.low.y;
        transform.form3d[2][3] = range.low.z;
      }
    }
    m_placement = std::make_unique<CLocalPlacement>(transform);
  }
  CExpKemEntity::ComputePlacement();
}

void CExpKemElement::SetIfcAttributes(RoseObject* object) {
  auto* root = rose_cast<ifc4::IfcRoot>(object);
  if (!root) return;
  const wchar_t* idPath = GetIdPathText();

  const wchar_t* item = m_classMapping ? m_classMapping->CatalogItem() : nullptr;
  WString name = item ? item : L"";
  const KCElementDescr* descriptor = m_element ? m_element->GetElementDescrCP() : nullptr;
  if (name.empty()) name = FirstPartName(descriptor);
  if (name.empty()) {
    name = pw::FormatW(L"Element type: %d", descriptor ? hsaElement_getType(&descriptor->el) : 0);
    if (name.size() > 79) name.resize(79);
  }
  root->Name(wcs2ifc_Encode(name.c_str(), CP_UTF8));

  WString fileName, baseName, modelName;
  ModelRef_GetNames(m_element ? m_element->GetModelRef() : nullptr, fileName, baseName, modelName);
  const std::string description =
      wcs2ifc_Encode(pw::FormatW(L"%s*%s!%s", idPath, baseName, modelName).c_str(), CP_UTF8);
  root->Description(description);
  if (auto* element = rose_cast<ifc4::IfcElement>(object)) element->Tag(description);
  const wchar_t* type = m_classMapping ? m_classMapping->CatalogType() : nullptr;
  if (auto* objectOf = rose_cast<ifc4::IfcObject>(object); objectOf && type && *type)
    objectOf->ObjectType(wcs2ifc_Encode(type, CP_UTF8));

  CExportContext* context = CExportContext::GetCurrent();
  if (CGlobalIdGenerator* ids = context ? context->GlobalIds() : nullptr; ids && m_element)
    ids->AssignForCatalogItem(root, *m_element);
}

vnidlist* CExpKemElement::CreateIdPath() {
  vnidlist* path = nullptr;
  const KCElementDescr* descriptor = m_element ? m_element->GetElementDescrCP() : nullptr;
  if (descriptor && hsaVNIdList_constructFromElmdscr(&path, descriptor) != HSA_SUCCESS) hsaVNIdList_free(&path);
  return path;
}
