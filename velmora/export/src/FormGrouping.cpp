/*
 * Collects export items into groups, keyed either by the element id of a compound form or by a
 * graphic-group number, and writes each group as one entity. Items are added through
 * AddCompoundForm, AddMember and AddGraphicGroupMember, and ExportGroups then walks both maps
 * once. Groups with no element on a shown level are skipped. For each remaining group, the leading
 * element becomes the current message element, a compound group is written from its compound form,
 * and any other group from its members' form recipes. The groups are owned through unique_ptr, the
 * items only pointed to, and the maps are emptied after export.
 */
#include <velmora/export/FormGrouping.h>

#include <hostdata/Levels.h>
#include <hsa/core/output.h>
#include <hsa/core/owned.h>
#include <hsa/datagroups/instance.h>
#include <hsa/framework/forms.h>
#include <velmora/export/ClassMapping.h>
#include <velmora/export/ExpKemFormList.h>
#include <velmora/export/ExportAsIfcEntity.h>
#include <velmora/export/ExportItem.h>
#include <zephrin/MessageOut.h>

namespace {

using Corvane::IFC::CMessageOut;

const KCElementDescr* DescriptorOf(const CExportItem* item) {
  return item && item->GetElement() ? item->GetElement()->GetElementDescrCP() : nullptr;
}

}  // namespace

CFormGrouping::CFormGrouping() = default;
CFormGrouping::CFormGrouping(const Parent& parent) : m_parent(parent) {}
CFormGrouping::~CFormGrouping() { Clear(); }

// The group is created on first use, and later calls with the same id return that same group.
CFormGrouping::FormGroup& CFormGrouping::GroupOf(uint64_t compoundId) {
  std::unique_ptr<FormGroup>& group = m_groups[compoundId];
  if (!group) group = std::make_unique<FormGroup>();
  return *group;
}

// Only the first compound item for an element id is kept; later ones for that id are ignored.
void CFormGrouping::AddCompoundForm(CExportItem* item) {
  if (!item || !item->GetElement()) return;
  FormGroup& group = GroupOf(item->GetElement()->GetElementId());
  if (!group.compoundItem) group.compoundItem = item;
}

void CFormGrouping::AddMember(uint64_t compoundId, CExportItem* item) {
  if (item) GroupOf(compoundId).memberItems.push_back(item);
}

// Graphic groups never get a compound item, so ExportGroups always writes them through
// ExportFormList.
void CFormGrouping::AddGraphicGroupMember(uint32_t graphicGroup, CExportItem* item) {
  if (!item) return;
  std::unique_ptr<FormGroup>& group = m_graphicGroups[graphicGroup];
  if (!group) group = std::make_unique<FormGroup>();
  group->memberItems.push_back(item);
}

void CFormGrouping::Clear() {
  m_groups.clear();
  m_graphicGroups.clear();
}

// n is taken before any group is exported, and the percentage uses the index before it is
// incremented. With four groups the bar shows 0, 25, 50 and 75. With no groups neither loop runs,
// so there is no division by zero. The result adds up the counts returned by the writers.
int CFormGrouping::ExportGroups(HsaCompletionBar* bar) {
  const size_t n = m_groups.size() + m_graphicGroups.size();
  int count = 0;
  size_t i = 0;
  const auto exportGroup = [&](const FormGroup& group) {
    if (bar) hsaDialog_completionBarUpdate(bar, nullptr, static_cast<int>(static_cast<double>(i) * 100.0 / n));
    ++i;
    if (!IsGroupVisible(group)) return;
    const bool pushed = PushGroupElements(group);
    count += group.compoundItem ? ExportCompound(group) : ExportFormList(group);
    if (pushed) CMessageOut::PopCurrentElement();
    if (group.compoundItem) group.compoundItem->ReleaseElement();
    for (CExportItem* member : group.memberItems) member->ReleaseElement();
  };
  for (const auto& [id, group] : m_groups) exportGroup(*group);
  for (const auto& [number, group] : m_graphicGroups) exportGroup(*group);
  // After this the maps are empty, so a second call exports nothing until new items are added.
  Clear();
  return count;
}

// Hidden only where every element lies on a level its model switches off: the import writes its
// compound forms on level 0 of a design without levels, and the other schema writes them.
bool CFormGrouping::IsGroupVisible(const FormGroup& group) {
  // The compound is checked first, and any single element on a shown level makes the whole group
  // visible.
  if (const KCElementDescr* compound = DescriptorOf(group.compoundItem))
    if (hostdata::IsOnShownLevel(compound)) return true;
  for (const CExportItem* member : group.memberItems)
    if (const KCElementDescr* element = DescriptorOf(member); element && hostdata::IsOnShownLevel(element)) return true;
  return false;
}

// The compound leads when it has a descriptor; otherwise the first member with one leads. The
// other members with descriptors join the message element set by id. The result tells the caller
// whether it must pop the element.
bool CFormGrouping::PushGroupElements(const FormGroup& group) {
  const CExportItem* leading = DescriptorOf(group.compoundItem) ? group.compoundItem : nullptr;
  for (auto member = group.memberItems.begin(); !leading && member != group.memberItems.end(); ++member)
    if (DescriptorOf(*member)) leading = *member;
  if (!leading) return false;
  CMessageOut::PushCurrentElement(DescriptorOf(leading));
  for (const CExportItem* member : group.memberItems)
    if (member != leading && DescriptorOf(member))
      CMessageOut::AddToCurrentElementSet(member->GetElement()->GetElementId());
  return true;
}

// Takes ownership of made, which is deleted on every return. The parent is set only when a writer
// or an aggregate is given. The member list comes from the compound item, or else from the first
// member whose list is not null. The result is 0 when no writer is created.
int CFormGrouping::WriteWith(CExpKemEntity* made, const FormGroup& group) const {
  const std::unique_ptr<CExpKemEntity> exporter(made);
  if (m_parent.writer || m_parent.aggregate)
    exporter->SetParent(m_parent.writer, m_parent.aggregate, false, m_parent.asShapeAspect);
  CExportItemList* members = group.compoundItem ? group.compoundItem->GetMembers() : nullptr;
  for (auto member = group.memberItems.begin(); !members && member != group.memberItems.end(); ++member)
    members = (*member)->GetMembers();
  exporter->SetMemberItems(members);
  const std::unique_ptr<CExportAsIfcEntity> writer(CExportAsIfcEntity::CreateWriter(exporter.get()));
  return writer ? writer->Export() : 0;
}

int CFormGrouping::ExportCompound(const FormGroup& group) const {
  CExportItem* item = group.compoundItem;
  if (!item->GetElement() || !item->GetMapping()) return 0;
  // When the deep compound form list cannot be built, the group is written from its members'
  // recipes instead.
  hsa::Owned<hsaVNCompoundFormList_free> forms;
  if (hsaVNCompoundFormList_constructFromElmdscrDeep(forms.Out(), item->GetElement()->GetElementDescrCP()) !=
          HSA_SUCCESS ||
      !forms)
    return ExportFormList(group);
  return WriteWith(new CExpKemCompoundForm(forms.Release(), item->GetMapping(), item->GetElement()), group);
}

int CFormGrouping::ExportFormList(const FormGroup& group) const {
  // Each member's recipes are merged into one list. Members without a descriptor, or whose recipes
  // cannot be built, add nothing.
  hsa::Owned<hsaVNFormRecipeList_free> recipes(hsaVNFormRecipeList_construct());
  for (const CExportItem* member : group.memberItems) {
    hsa::Owned<hsaVNFormRecipeList_free> own;
    if (const KCElementDescr* element = DescriptorOf(member);
        element && hsaVNFormRecipeList_constructFromElmdscr(own.Out(), element) == HSA_SUCCESS && own)
      hsaVNFormRecipeList_insertList(recipes, own.Address());
  }
  if (!recipes || hsaVNFormRecipeList_getCount(recipes) == 0) return 0;
  // front() is reached only with a non-empty recipe list, which only members can fill, so
  // memberItems is not empty there.
  CExportItem* leading = group.compoundItem ? group.compoundItem : group.memberItems.front();
  if (!leading->GetElement() || !leading->GetMapping()) return 0;
  return WriteWith(new CExpKemVNFormList(recipes.Release(), leading->GetMapping(), leading->GetElement()), group);
}
