#pragma once
// The compound forms of one model and the forms that are their members, and
// the forms of one imported product (one graphic group), gathered while the
// ordinary elements (or the members a product holds) are exported and written
// afterwards, one element per compound form: by the compound form itself when
// it was met and the host can read it, else as one form list of its members'
// recipes; one element per graphic group, as one form list.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <ifc4/fwd.h>

class CExpKemEntity;
class CExportAsIfcEntity;
class CExportItem;
struct HsaCompletionBar;

class CFormGrouping {
 public:
  // The items of one compound form; none owned.
  struct FormGroup {
    // The compound form's own item, when it was met.
    CExportItem* compoundItem = nullptr;
    // The members' items, in the order they were met.
    std::vector<CExportItem*> memberItems;
  };

  // Where the groups are written: as the model's own elements (no writer), or as the members of the
  // product of that writer, as ExportItemList_Export writes its items.
  struct Parent {
    CExportAsIfcEntity* writer = nullptr;
    ifc4::IfcRelAggregates* aggregate = nullptr;
    bool asShapeAspect = false;
  };

  CFormGrouping();
  explicit CFormGrouping(const Parent& parent);
  ~CFormGrouping();
  CFormGrouping(const CFormGrouping&) = delete;
  CFormGrouping& operator=(const CFormGrouping&) = delete;

  // The group of the item's own element; the first compound item met stays.
  void AddCompoundForm(CExportItem* item);
  // Appends a member to the group of its compound form.
  void AddMember(uint64_t compoundId, CExportItem* item);
  // Appends a form to the forms of one product in its graphic group.
  void AddGraphicGroupMember(uint32_t graphicGroup, CExportItem* item);
  // Exports every visible group in ascending compound id, then every graphic
  // group in ascending number, moving the bar when one is given, releases
  // every item grouped and empties the grouping; the number of objects
  // written.
  int ExportGroups(HsaCompletionBar* bar);
  void Clear();

  // By compound id, ascending.
  const std::map<uint64_t, std::unique_ptr<FormGroup>>& Groups() const { return m_groups; }
  // By graphic group, ascending.
  const std::map<uint32_t, std::unique_ptr<FormGroup>>& GraphicGroups() const { return m_graphicGroups; }

 private:
  FormGroup& GroupOf(uint64_t compoundId);
  // Not hidden: the compound element, or else any member, lies on a level its model does not hide.
  static bool IsGroupVisible(const FormGroup& group);
  // The leading element pushed as the current message element, the others
  // added to its set; false when no item has an element (nothing pushed).
  static bool PushGroupElements(const FormGroup& group);
  int ExportCompound(const FormGroup& group) const;
  int ExportFormList(const FormGroup& group) const;
  // Writes the element of an exporter (deleted after), under the parent, holding the members the
  // group's items hold (a product the members of a named group are folded into).
  int WriteWith(CExpKemEntity* made, const FormGroup& group) const;

  Parent m_parent;
  std::map<uint64_t, std::unique_ptr<FormGroup>> m_groups;
  std::map<uint32_t, std::unique_ptr<FormGroup>> m_graphicGroups;
};
