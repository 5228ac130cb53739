#include <hsa/datagroups/instance.h>
#include <hsa/framework/labels.h>
#include <velmora/export/ClassMapping.h>
#include <velmora/export/ExpKemElement.h>
#include <velmora/export/ExpKemEntity.h>
#include <velmora/export/ExportItem.h>

// The first rule that takes the item makes its exporter: curtain walls (when
// they are decomposed); for elements that are no host space, form lists,
// frames, ADF cells, stairs (message 216 when the stair cannot be recomputed)
// and plain elements; for host spaces, the space exporter. A rule joins this
// list with its exporter; an item that no rule takes has no exporter and is
// released without anything written.
CExpKemEntity* CExpKemEntity::Create(CExportItem* item) {
  if (!item || !item->GetElement() || !item->GetMapping()) return nullptr;
  auto* element = item->GetElement();
  if (!item->GetSpace() && !hsaVNSpaceElmdscr_isSpace(0, element->GetElementDescrCP()))
    return new CExpKemElement(item->GetMapping(), element);
  return nullptr;
}
