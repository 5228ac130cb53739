#include <hsa/datagroups/instance.h>
#include <hsa/framework/frames.h>
#include <hsa/framework/labels.h>
#include <velmora/export/ClassMapping.h>
#include <velmora/export/ExpKemElement.h>
#include <velmora/export/ExpKemEntity.h>
#include <velmora/export/ExpKemFrame.h>
#include <velmora/export/ExpKemSpace.h>
#include <velmora/export/ExportItem.h>

namespace {

// The element's framework label, freed at the end of a scope.
class Label {
 public:
  explicit Label(const KCElementDescr* element) {
    if (hsaVNLabel_getFromElement(&m_label, element) != HSA_SUCCESS) hsaVNLabel_free(&m_label);
  }
  ~Label() { hsaVNLabel_free(&m_label); }
  Label(const Label&) = delete;
  Label& operator=(const Label&) = delete;
  const vnlabel* Get() const { return m_label; }

 private:
  vnlabel* m_label = nullptr;
};

CExpKemEntity* CreateForFrame(CExportItem* item) {
  const KCElementDescr* element = item->GetElement()->GetElementDescrCP();
  vnframelist* frames = nullptr;
  if (hsaVNFrameList_constructFromElmdscr(&frames, element) == HSA_SUCCESS && frames)
    return new CExpKemFrame(frames, item->GetMapping(), item);
  hsaVNFrameList_free(&frames);
  return nullptr;
}

CExpKemEntity* CreateForAdfCell(CExportItem* item) {
  const KCElementDescr* element = item->GetElement()->GetElementDescrCP();
  vnadfcelllist* cells = nullptr;
  if (hsaVNAdfCellList_constructFromElmdscr(&cells, element) == HSA_SUCCESS && cells)
    return new CExpKemAdfCell(cells, item->GetMapping(), item);
  hsaVNAdfCellList_free(&cells);
  return nullptr;
}

}  // namespace

// The first rule that takes the item makes its exporter: curtain walls (when
// they are decomposed); for elements that are no host space, form lists,
// frames, ADF cells, stairs (message 216 when the stair cannot be recomputed)
// and plain elements; for host spaces, the space exporter. A rule joins this
// list with its exporter; an item that no rule takes has no exporter and is
// released without anything written.
CExpKemEntity* CExpKemEntity::Create(CExportItem* item) {
  if (!item || !item->GetElement() || !item->GetMapping()) return nullptr;
  auto* element = item->GetElement();
  if (!item->GetSpace() && !hsaVNSpaceElmdscr_isSpace(0, element->GetElementDescrCP())) {
    const Label label(element->GetElementDescrCP());
    if (label.Get() && hsaVNLabel_isFrameType(label.Get()))
      if (CExpKemEntity* frame = CreateForFrame(item)) return frame;
    if (label.Get() && hsaVNLabel_isAdfCellType(label.Get()))
      if (CExpKemEntity* cell = CreateForAdfCell(item)) return cell;
    return new CExpKemElement(item->GetMapping(), element);
  }
  return new CExpKemSpace(item->GetMapping(), item, item->GetSpace());
}
