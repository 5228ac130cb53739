/*
 * Export items pair one host element with its class mapping. CExportItemList owns them and keeps
 * each item's slot, so Take can move an item to another list without a search. Items come from
 * file positions or from spaces, and are filtered by selection, visibility and mapping.
 * ExportItemList_Export runs one pass over a list: form members go to a CFormGrouping and the rest
 * are exported through an exporter and a writer. An item releases its element after exporting, so
 * later exports of it do nothing.
 */
#include <velmora/export/ExportItem.h>

#include <hostdata/GraphicGroups.h>
#include <hostdata/Texts.h>
#include <hsa/core/element.h>
#include <hsa/core/output.h>
#include <hsa/core/owned.h>
#include <hsa/datagroups/instance.h>
#include <hsa/framework/frames.h>
#include <hsa/framework/labels.h>
#include <ifc4/IfcProduct.h>
#include <ifc4/IfcSpace.h>
#include <velmora/export/ClassMapping.h>
#include <velmora/export/ExpKemEntity.h>
#include <velmora/export/ExportAsIfcEntity.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/FormGrouping.h>
#include <velmora/export/ModelCollector.h>
#include <zephrin/MessageOut.h>
#include <zephrin/VnHelper.h>

namespace {

using Corvane::Building::Elements::BuildingEditElemHandle;
using Corvane::IFC::CMessageOut;

// With an active selection set only its elements are exported.
bool PassesSelection(uint32_t position, PlxModelRef* model) {
  // With no active selection every element passes.
  return !hsaSelect_isActive() || hsaSelect_isElementSelected(position, model);
}

// Pops the current message element at the end of a scope.
class CurrentElementScope {
 public:
  // Pushes on construction and pops on destruction, so the pop happens on every return path.
  explicit CurrentElementScope(const KCElementDescr* element) { CMessageOut::PushCurrentElement(element); }
  ~CurrentElementScope() { CMessageOut::PopCurrentElement(); }
  CurrentElementScope(const CurrentElementScope&) = delete;
  CurrentElementScope& operator=(const CurrentElementScope&) = delete;
};

// A text written as a product alone would be a product with nothing in it; one that holds the
// members of its named group is written, as the element of its parts.
bool IsTextLeftOut(const BuildingEditElemHandle& element, const CClassMapping& mapping,
                   const CExportItemList* members) {
  const KCElementDescr* descriptor = element.GetElementDescrCP();
  // hostdata decides from the element type, from whether the mapped class is a product, and from
  // whether the item has members.
  return descriptor &&
         hostdata::IsTextLeftOut(hsaElement_getType(&descriptor->el), mapping.IsKindOf(ifc4::IfcProduct::Domain()),
                                 members && members->Count() > 0);
}

}  // namespace

CExportItemList::CExportItemList() = default;
CExportItemList::~CExportItemList() = default;

CExportItem* CExportItemList::Append(std::unique_ptr<CExportItem> item) {
  if (!item) return nullptr;
  CExportItem* raw = item.get();
  // Storing the slot and the owner lets Take erase the item directly.
  raw->m_self = m_items.insert(m_items.end(), std::move(item));
  raw->m_owner = this;
  return raw;
}

std::unique_ptr<CExportItem> CExportItemList::Take(CExportItem* item) {
  // An item owned by another list, or by none, is refused with null.
  if (!item || item->m_owner != this) return nullptr;
  // Ownership is moved out before the slot is erased.
  std::unique_ptr<CExportItem> taken = std::move(*item->m_self);
  m_items.erase(item->m_self);
  item->m_owner = nullptr;
  return taken;
}

CExportItem::CExportItem() = default;
CExportItem::~CExportItem() { ReleaseElement(); }

bool CExportItem::InitFromFilePos(PlxModelRef* model, uint32_t position) {
  // The selection is checked before anything is read.
  if (!PassesSelection(position, model)) return false;
  KCElementDescr* descriptor = nullptr;
  VNElmdscr_readToMasterGirderlySafe(&descriptor, position, model);
  // Feature solids are read again with the plain transforming read instead of the girder-safe one.
  if (descriptor && hsaVNElmdscr_isFeatureSolid(descriptor)) {
    hsaElmdscr_freeAll(&descriptor);
    hsaVNElmdscr_readAndTransformToMaster(&descriptor, position, model);
  } else if (descriptor && !descriptor->elementRef) {
    // The girder-safe read may lose the element's identity; the plain read has it.
    KCElementDescr* plain = nullptr;
    // Only the element reference is taken from the plain read; that descriptor is then freed.
    if (hsaElmdscr_read(&plain, position, model) == HSA_SUCCESS && plain) descriptor->elementRef = plain->elementRef;
    hsaElmdscr_freeAll(&plain);
  }
  if (!descriptor) return false;
  return InitFromElement(descriptor, nullptr);
}

bool CExportItem::InitFromSpace(vnspace* space) {
  m_space = space;
  const BuildingEditElemHandle handle(hsaVNSpace_getElementIdFromPath(space), hsaVNSpace_getModelRef(space));
  const KCElementDescr* source = handle.GetElementDescrCP();
  if (!source) return false;
  // The position comes from the element reference when there is one, else from the descriptor.
  const uint32_t position = handle.GetElementRef() ? elementRef_getFilePos(handle.GetElementRef()) : source->filePos;
  if (!PassesSelection(position, handle.GetModelRef())) return false;
  KCElementDescr* descriptor = nullptr;
  // Works on a duplicate, which InitFromElement takes over and frees on rejection.
  if (hsaElmdscr_duplicate(&descriptor, source) != HSA_SUCCESS || !descriptor) return false;
  // IfcSpace is passed as the expected class to CheckMappedClass.
  return InitFromElement(descriptor, ifc4::IfcSpace::Domain());
}

bool CExportItem::InitFromElement(KCElementDescr* descriptor, RoseDomain* expected) {
  if (!descriptor) return false;
  // The element is the current message element while it is initialised.
  CurrentElementScope current(descriptor);
  // The label the visibility asks is the one the mapping keeps.
  vnlabel* label = nullptr;
  if (hsaVNLabel_getFromElement(&label, descriptor) != HSA_SUCCESS) hsaVNLabel_free(&label);
  // A rejected element frees both descriptor and label; a false return after this point leaves
  // them held until ReleaseElement.
  if (!vnhelper_isVisibleForExportLabelled(descriptor, label) || CClassMappingElem::SurelyUnmapped(descriptor, label)) {
    hsaVNLabel_free(&label);
    hsaElmdscr_freeAll(&descriptor);
    return false;
  }
  m_element = std::make_unique<BuildingEditElemHandle>(descriptor, true, true, true, false);
  m_mapping = std::make_unique<CClassMappingElem>(m_element.get());
  m_mapping->AdoptLabel(label);
  // Succeeds only when a class resolves, exists and passes the expected-class check.
  return m_mapping->ResolveClass() && m_mapping->IfcClass() && m_mapping->CheckMappedClass(expected);
}

bool CExportItem::IsInPass(int pass) const {
  if (!m_element || !m_mapping) return false;
  // An item with an element and a mapping falls in exactly one of the spaces, elements and
  // cells-and-frames passes; kPassAll takes every item.
  switch (pass) {
    case kPassAll:
      return true;
    case kPassSpaces:
      return IsMappedToSpace();
    case kPassElements:
      return !IsMappedToSpace() && IsOrdinaryElement();
    case kPassCellsAndFrames:
      return !IsMappedToSpace() && !IsOrdinaryElement();
    default:
      return false;
  }
}

bool CExportItem::IsMappedToSpace() const { return m_mapping && m_mapping->IfcClass() == ifc4::IfcSpace::Domain(); }

bool CExportItem::IsOrdinaryElement() const {
  const vnlabel* label = m_element && m_mapping ? m_mapping->Label() : nullptr;
  // An element without a label counts as ordinary.
  return !label || !(hsaVNLabel_isAdfCellType(label) || hsaVNLabel_isFrameType(label));
}

int CExportItem::Export(CExportAsIfcEntity* parent, ifc4::IfcRelAggregates* aggregate, bool asShapeAspect) {
  if (!m_element || !m_mapping) return 0;
  // A text left out is counted and released without being written.
  if (IsTextLeftOut(*m_element, *m_mapping, m_members.get())) {
    if (const CExportContext* context = CExportContext::GetCurrent()) context->Collector()->NoteTextLeftOut();
    ReleaseElement();
    return 0;
  }
  int count = 0;
  {
    // The scope ends before the release, so the pop precedes freeing the element.
    CurrentElementScope current(m_element->GetElementDescrCP());
    count = ExportElement(parent, aggregate, asShapeAspect);
  }
  // Released whatever the count, so a second Export of this item returns 0.
  ReleaseElement();
  return count;
}

int CExportItem::ExportElement(CExportAsIfcEntity* parent, ifc4::IfcRelAggregates* aggregate, bool asShapeAspect) {
  // The writer is destroyed before the exporter it was made from.
  const std::unique_ptr<CExpKemEntity> exporter(CExpKemEntity::Create(this));
  if (!exporter) return 0;
  // A parent is set only when a parent writer or an aggregate is given.
  if (parent || aggregate) exporter->SetParent(parent, aggregate, false, asShapeAspect);
  exporter->SetMemberItems(m_members.get());
  const std::unique_ptr<CExportAsIfcEntity> writer(CExportAsIfcEntity::CreateWriter(exporter.get()));
  return writer ? writer->Export() : 0;
}

void CExportItem::ReleaseElement() {
  // The mapping refers to the element, the members to neither.
  m_mapping.reset();
  m_element.reset();
  m_members.reset();
}

void CExportItem::AddMember(CExportItem* other) {
  // Null, self and unowned items are ignored; the item moves from its list into this item's
  // members, which are created on first use.
  if (!other || other == this || !other->m_owner) return;
  std::unique_ptr<CExportItem> taken = other->m_owner->Take(other);
  if (!m_members) m_members = std::make_unique<CExportItemList>();
  m_members->Append(std::move(taken));
}

bool CExportItem::AddToFormGroup(CFormGrouping* grouping) {
  if (!grouping || !m_element || !m_mapping) return false;
  const KCElementDescr* element = m_element->GetElementDescrCP();
  const vnlabel* label = m_mapping->Label();
  if (!label) return false;
  if (hsaVNLabel_isCompoundForm(label)) {
    grouping->AddCompoundForm(this);
    return true;
  }
  uint64_t compoundId = 0;
  if (hsaVNLabel_isFormType(label) && hsaVNElement_isCompoundFormMember(element, &compoundId)) {
    grouping->AddMember(compoundId, this);
    return true;
  }
  if (const uint32_t group = element ? hostdata::ProductGraphicGroup(*element, label) : 0) {
    grouping->AddGraphicGroupMember(group, this);
    return true;
  }
  return false;
}

void ItemList_AddElement(CExportItemList& list, PlxModelRef* model, uint32_t position) {
  // A position already held is skipped.
  if (list.HoldsPosition(position)) return;
  // An item whose initialisation failed is released and kept as the spare, to be reused by the
  // next call.
  std::unique_ptr<CExportItem> item = list.m_spare ? std::move(list.m_spare) : std::make_unique<CExportItem>();
  if (item->InitFromFilePos(model, position)) {
    list.Append(std::move(item));
    return;
  }
  item->ReleaseElement();
  list.m_spare = std::move(item);
}

void ItemList_AddSpace(CExportItemList& list, vnspace* space) {
  auto item = std::make_unique<CExportItem>();
  if (!item->InitFromSpace(space)) return;
  // Recording the space's position makes a later ItemList_AddElement for it a no-op.
  if (ElementRefBase* ref = item->GetElement()->GetElementRef()) list.AddPosition(elementRef_getFilePos(ref));
  list.Append(std::move(item));
}

CExportItem* ItemList_FindByElementId(const CExportItemList& list, uint64_t elementId) {
  for (const auto& item : list.GetItems())
    if (item->GetElement() && item->GetElement()->GetElementId() == elementId) return item.get();
  return nullptr;
}

int ExportItemList_Export(CExportItemList& list, int pass, HsaCompletionBar* bar, CExportAsIfcEntity* parent,
                          ifc4::IfcRelAggregates* aggregate, bool asShapeAspect) {
  // Compound forms and their members, and the forms of one product, are written after the other
  // elements, once per product: a model's ordinary elements, or the members of a product (a named
  // group folded into it, whose forms would otherwise each be written as a product of their own).
  std::unique_ptr<CFormGrouping> grouping =
      pass == kPassElements || pass == kPassAll
          ? std::make_unique<CFormGrouping>(CFormGrouping::Parent{parent, aggregate, asShapeAspect})
          : nullptr;
  const size_t n = list.Count();
  int count = 0;
  size_t i = 0;
  for (const auto& item : list.GetItems()) {
    // Progress: with n = 4, i runs 0 to 3, giving 0, 25, 50 and 75; an empty list never enters the
    // loop.
    if (bar) hsaDialog_completionBarUpdate(bar, nullptr, static_cast<int>(static_cast<double>(i) * (100.0 / n)));
    ++i;
    // Null items and items taken by the grouping are skipped here; ExportGroups writes the grouped
    // ones after the loop.
    if (!item || item->AddToFormGroup(grouping.get())) continue;
    if (item->IsInPass(pass)) count += item->Export(parent, aggregate, asShapeAspect);
  }
  if (grouping) count += grouping->ExportGroups(bar);
  return count;
}
