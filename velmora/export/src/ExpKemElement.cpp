/*
 * Exports one host element as an IFC entity, building on the shared entity behaviour for caching,
 * placement and materials. GetWorldRange takes the element's index range, or, for an extended
 * element of a reference attachment, that range moved into the active model. ComputePlacement uses
 * the cell's matrix, or falls back to that range's low corner. CreateBreps then builds the body
 * and moves it into the placement's local frame, so the placement should exist before the body is
 * made. SetIfcAttributes fills Name, Description, Tag and ObjectType, then chooses how the
 * GlobalId is assigned by comparing the element's own ids with the id path.
 */
#include <velmora/export/ExpKemElement.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <hsa/core/cell.h>
#include <hsa/core/owned.h>
#include <hsa/core/cvx.h>
#include <hsa/core/element.h>
#include <hsa/core/elementtypes.h>
#include <hsa/core/model.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/brepedit.h>
#include <hsa/platform.h>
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
#include <velmora/step/StepCodec.h>
#include <velmora/geometry/LocalPlacement.h>
#include <zephrin/VnHelper.h>

namespace {

// The first part name of the element's framework label; empty when none.
WString FirstPartName(const KCElementDescr* descriptor) {
  // The label and the part-name list are both released before returning, whether or not a first
  // part name was found.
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

// Walks the sibling chain and descends into the components of every cell header, so a shared cell
// at any depth makes this true.
bool HoldsSharedCell(const KCElementDescr* chain) {
  for (const KCElementDescr* d = chain; d; d = d->next) {
    const int type = hsaElement_getType(&d->el);
    if (type == HSA_SHARED_CELL_ELM || (type == HSA_CELL_HEADER_ELM && HoldsSharedCell(d->components))) return true;
  }
  return false;
}

// Uses the same recursion as HoldsSharedCell but changes the chain in place, which is why
// CreateBreps only calls it on a duplicate.
void ConvertSharedCells(KCElementDescr* chain) {
  for (KCElementDescr* d = chain; d; d = d->next) {
    const int type = hsaElement_getType(&d->el);
    if (type == HSA_SHARED_CELL_ELM)
      hsaVNElmdscr_sharedCellToNormalCell(d);
    else if (type == HSA_CELL_HEADER_ELM)
      ConvertSharedCells(d->components);
  }
}

// True only for a successful construction with at least one B-rep; otherwise the list is freed, so
// each later attempt in BrepsOf starts without a leftover list.
bool NonEmpty(vnbreplist*& list, StatusInt status) {
  if (status == HSA_SUCCESS && list && hsaVNBrepList_getCount(list) > 0) return true;
  hsaVNBrepList_free(&list);
  return false;
}

// The host's B-reps of the descriptor: the first construction that gives any.
vnbreplist* BrepsOf(KCElementDescr* descriptor, PlxModelRef* model) {
  vnbreplist* list = nullptr;
  if (NonEmpty(list, vnhelper_hsaVNBrepList_constructFromElmdscrNested(&list, descriptor, model))) return list;
  // The planar construction is the only attempt whose result also has the descriptor's symbology
  // copied onto it.
  if (vnplane plane; hsaVNElmdscr_getPlane(descriptor, &plane) == HSA_SUCCESS &&
                     NonEmpty(list, hsaVNBrepList_constructFromElmDscrPlanar(&list, descriptor, &plane))) {
    vnhelper_CopySymbology(descriptor, list);
    return list;
  }
  if (NonEmpty(list, hsaVNBrepList_constructFromElmdscr2(&list, descriptor, model))) return list;
  if (NonEmpty(list, hsaVNBrepList_constructFromElmdscr(&list, descriptor, model))) return list;
  if (NonEmpty(list, hsaVNBrepList_constructFromElmdscrChain2(&list, descriptor, model, 1))) return list;
  if (NonEmpty(list, hsaVNBrepList_constructFromElmdscrChain(&list, descriptor, model))) return list;
  // Attempts run in a fixed order and the first non-empty list wins; when all of them fail the
  // result is null.
  if (NonEmpty(list, hsaVNBrepList_constructFromElmdscrDropped(&list, descriptor))) return list;
  return nullptr;
}

// Layout is low x, y, z in slots 0 to 2 and high x, y, z in slots 3 to 5; equal bounds pass, so a
// flat range with index[2] == index[5] is valid.
bool ValidIndexRange(const int64_t index[6]) {
  return index[0] <= index[3] && index[1] <= index[4] && index[2] <= index[5];
}

// An extended element of a reference attachment: its index range in the
// attachment moved into the active model, truncated to integers.
bool AttachedIndexRange(const Corvane::Building::Elements::BuildingEditElemHandle& element, int64_t index[6]) {
  // Applies only to elements of a reference model whose handler is an ExtendedElementHandler;
  // every other element falls back to its own index range.
  const KCElementDescr* descriptor = element.GetElementDescrCP();
  PlxModelRef* model = element.GetModelRef();
  if (!descriptor || !descriptor->elementRef || !model || !hsaModelRef_isReference(model)) return false;
  if (!dynamic_cast<Corvane::PlxPlatform::ExtendedElementHandler*>(&element.GetHandler())) return false;
  Corvane::PlxPlatform::ElementHandle attached(descriptor->elementRef, model);
  Transform toParent;
  int64_t own[6] = {};
  if (!attached.IsValid() || attached.GetIndexRange(own) != HSA_SUCCESS || !ValidIndexRange(own) ||
      Corvane::hsaRefFile_getTransformToParent(&toParent, model) != HSA_SUCCESS)
    return false;
  double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
  double high[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  // Bit 0 of corner picks high x, bit 1 high y and bit 2 high z, so corner 5 (binary 101) is
  // (own[3], own[1], own[5]); all eight corners are moved because a rotation can carry any corner
  // to an extreme.
  for (int corner = 0; corner < 8; ++corner) {
    const DPoint3d p = toParent.Multiply(DPoint3d{static_cast<double>(own[corner & 1 ? 3 : 0]),
                                                  static_cast<double>(own[corner & 2 ? 4 : 1]),
                                                  static_cast<double>(own[corner & 4 ? 5 : 2])});
    const double xyz[3] = {p.x, p.y, p.z};
    for (int axis = 0; axis < 3; ++axis) {
      low[axis] = std::min(low[axis], xyz[axis]);
      high[axis] = std::max(high[axis], xyz[axis]);
    }
  }
  for (int axis = 0; axis < 3; ++axis) {
    // trunc rounds toward zero, so a low of -2.7 becomes -2 and a high of 2.7 becomes 2.
    index[axis] = static_cast<int64_t>(std::trunc(low[axis]));
    index[axis + 3] = static_cast<int64_t>(std::trunc(high[axis]));
  }
  return true;
}

}  // namespace

CExpKemElement::CExpKemElement(CClassMapping* classMapping,
                               Corvane::Building::Elements::BuildingEditElemHandle* element)
    : CExpKemEntity(classMapping), m_element(element) {}

CExpKemElement::~CExpKemElement() = default;

CExportProps* CExpKemElement::GetPropertyExporter() {
  // Built on first use and kept for the entity's life; with no element there is no exporter and
  // null is returned.
  if (!m_propertyExporter && m_element) m_propertyExporter = std::make_unique<CExportPropsDGofElem>(m_element, true);
  return m_propertyExporter.get();
}

bool CExpKemElement::GetWorldRange(DRange3d& range) {
  int64_t index[6] = {};
  if (!m_element) return false;
  // The attachment's moved range is preferred; the element's own range is used only when that does
  // not apply, and either result must pass the bound check.
  if (!AttachedIndexRange(*m_element, index) && m_element->GetIndexRange(index) != HSA_SUCCESS) return false;
  if (!ValidIndexRange(index)) return false;
  range.low = {static_cast<double>(index[0]), static_cast<double>(index[1]), static_cast<double>(index[2])};
  range.high = {static_cast<double>(index[3]), static_cast<double>(index[4]), static_cast<double>(index[5])};
  return true;
}

void CExpKemElement::ComputePlacement() {
  if (!m_placement) {
    ::Transform transform;
    const KCElementDescr* descriptor = m_element ? m_element->GetElementDescrCP() : nullptr;
    // Prefers the cell's transformation matrix. Without one, the identity is translated to the
    // world range's low corner, or left at the origin when there is no range.
    if (!descriptor || hsaElmdscr_extractCellTMatrix(&transform, descriptor) != HSA_SUCCESS) {
      cvxTransform_initIdentity(&transform);
      if (DRange3d range; GetWorldRange(range)) {
        transform.form3d[0][3] = range.low.x;
        transform.form3d[1][3] = range.low.y;
        transform.form3d[2][3] = range.low.z;
      }
    }
    // Built only once; the base call then links it to the parent's placement.
    m_placement = std::make_unique<CLocalPlacement>(transform);
  }
  CExpKemEntity::ComputePlacement();
}

void CExpKemElement::SetIfcAttributes(RoseObject* object) {
  auto* root = rose_cast<ifc4::IfcRoot>(object);
  if (!root) return;
  const wchar_t* idPath = GetIdPathText();

  // The name comes from the non-empty catalog item if there is one, else the label's first part
  // name, else "Element type: N", with N being 0 when there is no descriptor.
  const wchar_t* item = m_classMapping ? m_classMapping->CatalogItem() : nullptr;
  if (item && *item) {
    root->Name(wcs2ifc_Encode(item, CP_UTF8));
  } else {
    const KCElementDescr* descriptor = m_element ? m_element->GetElementDescrCP() : nullptr;
    WString name = FirstPartName(descriptor);
    if (name.empty()) {
      name = pw::FormatW(L"Element type: %d", descriptor ? hsaElement_getType(&descriptor->el) : 0);
      // Caps the fallback name at 79 characters.
      if (name.size() > 79) name.resize(79);
    }
    root->Name(wcs2ifc_Encode(name.c_str(), CP_UTF8));
  }

  // The record's names where the export keeps the model, else the host's.
  PlxModelRef* model = m_element ? m_element->GetModelRef() : nullptr;
  const CModelRecord* record = ModelRef_KeptRecord(model);
  WString fileName, baseName, modelName;
  // The host is asked for the names only when no kept record exists.
  if (!record) ModelRef_GetNames(model, fileName, baseName, modelName);
  const WString& base = record ? record->baseName : baseName;
  const WString& modelNameKept = record ? record->modelName : modelName;
  // "<id path>*<base name>!<model name>", made in one piece
  const std::wstring_view path(idPath);
  WString text;
  // For an id path "1/2", base name "plan" and model name "Default" the text is
  // "1/2*plan!Default"; Description and, on an IfcElement, Tag both get the same encoded text.
  text.reserve(path.size() + base.size() + modelNameKept.size() + 2);
  text.append(path).append(L"*").append(base).append(L"!").append(modelNameKept);
  const std::string description = wcs2ifc_Encode(text.c_str(), CP_UTF8);
  root->Description(description);
  if (auto* element = rose_cast<ifc4::IfcElement>(object)) element->Tag(description);
  // ObjectType is set only on IfcObject subtypes and only from a non-empty catalog type.
  const wchar_t* type = m_classMapping ? m_classMapping->CatalogType() : nullptr;
  if (auto* objectOf = rose_cast<ifc4::IfcObject>(object); objectOf && type && *type)
    objectOf->ObjectType(wcs2ifc_Encode(type, CP_UTF8));

  CExportContext* context = CExportContext::GetCurrent();
  CGlobalIdGenerator* ids = context ? context->GlobalIds() : nullptr;
  // Without a GlobalId generator or an element no GlobalId is assigned here.
  if (!ids || !m_element) return;
  // The element's own product (its id path the element's ids, not a part's) is identified as the
  // IFC2x3 export identifies it.
  hsa::Owned<hsaVNIdList_free> own;
  const KCElementDescr* descriptor = m_element->GetElementDescrCP();
  std::wstring ownText;
  // The host-element path is taken only when the element's own id list, written as text, equals
  // the id path exactly; any construction failure or mismatch goes to the catalog-item assignment.
  if (descriptor && hsaVNIdList_constructFromElmdscr(own.Out(), descriptor) == HSA_SUCCESS &&
      hsaVNIdList_appendString(own, ownText) == HSA_SUCCESS && idPath && ownText == idPath)
    ids->AssignForHostElement(root, own, *m_element);
  else
    ids->AssignForCatalogItem(root, *m_element);
}

vnidlist* CExpKemElement::CreateIdPath() {
  vnidlist* path = nullptr;
  const KCElementDescr* descriptor = m_element ? m_element->GetElementDescrCP() : nullptr;
  // Null when there is no descriptor; when construction fails the list is freed, and GetIdList
  // then builds its fallback text.
  if (descriptor && hsaVNIdList_constructFromElmdscr(&path, descriptor) != HSA_SUCCESS) hsaVNIdList_free(&path);
  return path;
}

bool CExpKemElement::GetSharedCellName(WString& name) {
  const KCElementDescr* descriptor = m_element ? m_element->GetElementDescrCP() : nullptr;
  // Only a shared cell with a non-empty name counts.
  if (!descriptor || hsaElement_getType(&descriptor->el) != HSA_SHARED_CELL_ELM) return false;
  return hsaVNSharedCell_getNameWString(descriptor, &name) == HSA_SUCCESS && !name.empty();
}

vnbreplist* CExpKemElement::CreateBreps() {
  const KCElementDescr* descriptor = m_element ? m_element->GetElementDescrCP() : nullptr;
  if (!descriptor) return nullptr;
  PlxModelRef* model = m_element->GetModelRef();
  vnbreplist* breps = nullptr;
  // Shared cells are converted on a duplicate so the element's descriptor stays unchanged; the
  // duplicate is freed whether or not the B-reps were built.
  if (HoldsSharedCell(descriptor)) {
    KCElementDescr* copy = nullptr;
    if (hsaElmdscr_duplicate(&copy, descriptor) == HSA_SUCCESS && copy) {
      ConvertSharedCells(copy);
      breps = BrepsOf(copy, model);
    }
    hsaElmdscr_freeAll(&copy);
  } else {
    breps = BrepsOf(const_cast<KCElementDescr*>(descriptor), model);
  }
  // Moves the B-reps by the placement's global inverse into local coordinates; if the placement
  // has not been computed yet they stay in world coordinates.
  if (breps && m_placement) {
    ::Transform inverse;
    m_placement->GetGlobalInverse(inverse);
    hsaVNBrepList_transform(breps, &inverse);
  }
  return breps;
}
