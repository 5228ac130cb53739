#pragma once
// One host element queued for export, with its class decided, and the lists
// that hold the items of one model (or the members grouped under an item).
// An item takes part in the export passes while it holds its element and its
// mapping; exporting it releases both, so it is exported once.

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_set>

#include <ifc4/fwd.h>
#include <stepkit/rose.h>

class CClassMappingElem;
class CExportAsIfcEntity;
class CExportItem;
class CFormGrouping;
class PlxModelRef;
struct HsaCompletionBar;
struct KCElementDescr;
struct vnspace;

namespace Corvane::Building::Elements {
class BuildingEditElemHandle;
}

// Passes of the export: spaces, ordinary elements, ADF cells and frames; -1
// takes every item.
enum ExportPassKind : int { kPassAll = -1, kPassSpaces = 0, kPassElements = 1, kPassCellsAndFrames = 2 };

// Owns its items, in order.
class CExportItemList {
 public:
  using Items = std::list<std::unique_ptr<CExportItem>>;

  CExportItemList();
  ~CExportItemList();
  CExportItemList(const CExportItemList&) = delete;
  CExportItemList& operator=(const CExportItemList&) = delete;

  // Takes the item over and becomes its owner.
  CExportItem* Append(std::unique_ptr<CExportItem> item);
  // Hands an item of this list over to the caller; null when it is not here.
  std::unique_ptr<CExportItem> Take(CExportItem* item);

  const Items& GetItems() const { return m_items; }
  size_t Count() const { return m_items.size(); }
  bool Empty() const { return m_items.empty(); }
  // File positions of the elements held as space items.
  bool HoldsPosition(uint32_t position) const { return m_positions.count(position) != 0; }
  void AddPosition(uint32_t position) { m_positions.insert(position); }

 private:
  friend void ItemList_AddElement(CExportItemList& list, PlxModelRef* model, uint32_t position);

  Items m_items;
  std::unordered_set<uint32_t> m_positions;
  // An item refused at its position, holding nothing: most drawing elements are refused, and it
  // serves the next position.
  std::unique_ptr<CExportItem> m_spare;
};

class CExportItem {
 public:
  CExportItem();
  ~CExportItem();
  CExportItem(const CExportItem&) = delete;
  CExportItem& operator=(const CExportItem&) = delete;

  // The element at a file position of a model, read into master coordinates;
  // false when a selection set leaves it out or it gives no item.
  bool InitFromFilePos(PlxModelRef* model, uint32_t position);
  // The element of a host space (kept, not owned), expected to be an IfcSpace.
  bool InitFromSpace(vnspace* space);
  // Takes the descriptor over. False when the element is not visible for
  // export, its class does not resolve or is not of the expected kind
  // (message 215).
  bool InitFromElement(KCElementDescr* descriptor, RoseDomain* expected);

  // Whether the item is exported in a pass (kPassAll: any), while it holds its
  // element and mapping.
  bool IsInPass(int pass) const;
  // Mapped to exactly IfcSpace.
  bool IsMappedToSpace() const;
  // No framework label, or one of neither an ADF cell nor a frame.
  bool IsOrdinaryElement() const;

  // Exports the element, its current message element pushed, then releases
  // it; the number of objects written. 0 when already released.
  int Export(CExportAsIfcEntity* parent, ifc4::IfcRelAggregates* aggregate, bool asShapeAspect);
  int ExportElement(CExportAsIfcEntity* parent, ifc4::IfcRelAggregates* aggregate, bool asShapeAspect);
  // Deletes the element, the mapping and the grouped members; the item stays
  // in its list.
  void ReleaseElement();

  // Moves another item out of its list into this item's members.
  void AddMember(CExportItem* other);
  // Hands a compound form, or a form that is a member of one, to the grouping
  // (under the compound form's id); false for any other element, without a
  // grouping or once released.
  bool AddToFormGroup(CFormGrouping* grouping);

  Corvane::Building::Elements::BuildingEditElemHandle* GetElement() const { return m_element.get(); }
  CClassMappingElem* GetMapping() const { return m_mapping.get(); }
  vnspace* GetSpace() const { return m_space; }
  CExportItemList* GetMembers() const { return m_members.get(); }
  CExportItemList* GetOwner() const { return m_owner; }

 private:
  friend class CExportItemList;

  CExportItemList* m_owner = nullptr;
  CExportItemList::Items::iterator m_self;
  std::unique_ptr<Corvane::Building::Elements::BuildingEditElemHandle> m_element;
  std::unique_ptr<CClassMappingElem> m_mapping;
  vnspace* m_space = nullptr;
  std::unique_ptr<CExportItemList> m_members;
};

// A new item for the element at a position, unless it is held as a space item.
void ItemList_AddElement(CExportItemList& list, PlxModelRef* model, uint32_t position);
// A new item for a host space; its element's position is then held.
void ItemList_AddSpace(CExportItemList& list, vnspace* space);
// The first item whose element has that id; null when none.
CExportItem* ItemList_FindByElementId(const CExportItemList& list, uint64_t elementId);
// Exports the items of a pass (kPassAll: all), moving the completion bar when
// one is given; the parent arguments reach every exporter as its parent link.
// In the pass of ordinary elements compound forms and their members are
// grouped and written after the other items. The number of objects written.
int ExportItemList_Export(CExportItemList& list, int pass, HsaCompletionBar* bar, CExportAsIfcEntity* parent,
                          ifc4::IfcRelAggregates* aggregate, bool asShapeAspect);
