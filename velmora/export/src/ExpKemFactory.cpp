#include <hostdata/SharedCells.h>
#include <hsa/datagroups/instance.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/frames.h>
#include <hsa/framework/labels.h>
#include <velmora/export/ClassMapping.h>
#include <velmora/export/ExpKemCurtainWall.h>
#include <velmora/export/ExpKemElement.h>
#include <velmora/export/ExpKemEntity.h>
#include <velmora/export/ExpKemFormList.h>
#include <velmora/export/ExpKemFrame.h>
#include <velmora/export/ExpKemSpace.h>
#include <velmora/export/ExpKemStair.h>
#include <velmora/export/ExportItem.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportOptions.h>
#include <hsa/geom/assemblies.h>
#include <ifc4/IfcStairFlight.h>
#include <zephrin/MessageOut.h>

namespace {

CExpKemEntity* CreateForForm(CExportItem* item) {
  const KCElementDescr* element = item->GetElement()->GetElementDescrCP();
  vnformrecipelist* recipes = nullptr;
  if (hsaVNFormRecipeList_constructFromElmdscr(&recipes, element) == HSA_SUCCESS && recipes &&
      hsaVNFormRecipeList_getCount(recipes) > 0)
    return new CExpKemVNFormList(recipes, item->GetMapping(), item->GetElement());
  hsaVNFormRecipeList_free(&recipes);
  return nullptr;
}

CExpKemEntity* CreateForFrame(CExportItem* item) {
  const KCElementDescr* element = item->GetElement()->GetElementDescrCP();
  // A shared-cell instance's frame is its definition's, standing where the instance does.
  vnframelist* frames = element ? hostdata::InstanceFrames(*element) : nullptr;
  if (frames || (hsaVNFrameList_constructFromElmdscr(&frames, element) == HSA_SUCCESS && frames))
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

// A stair when flights are exported and its stair case can be recomputed;
// otherwise (message 216 for a failed recomputation) the next rule decides.
CExpKemEntity* CreateForStair(CExportItem* item) {
  const CExportContext* context = CExportContext::GetCurrent();
  const CExportOptions* options = context ? context->Options() : nullptr;
  if (!options || !options->IsClassAllowed(ifc4::IfcStairFlight::Domain())) return nullptr;
  vnstaircaselist* stairs = nullptr;
  if (hsaVNStairCaseList_constructFromElmdscr(&stairs, item->GetElement()->GetElementDescrCP()) != HSA_SUCCESS ||
      !stairs) {
    hsaVNStairCaseList_free(&stairs);
    return nullptr;
  }
  if (hsaVNStairCase_synchronize(hsaVNStairCaseList_getStairCase(stairs, 0)) != HSA_SUCCESS) {
    Corvane::IFC::CMessageOut::Show(Corvane::PlxPlatform::OutputMessagePriority::Warning, 216);
    hsaVNStairCaseList_free(&stairs);
    return nullptr;
  }
  return new CExpKemStair(stairs, item->GetMapping(), item->GetElement());
}

// A decomposed curtain wall when the switch asks for it and the host's
// curtain-wall library takes the element.
CExpKemEntity* CreateForCurtainWall(CExportItem* item) {
  using namespace Corvane::Building::CurtainWalls;
  auto* element = item->GetElement();
  if (!CExportOptions::DecomposeCurtainWalls() || !CurtainWallHandler::FromElement(*element)) return nullptr;
  CurtainWallPtr wall = CurtainWall::FromElement(*element);
  return wall ? new CExpKemCurtainWall(item->GetMapping(), element, std::move(wall)) : nullptr;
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
  if (CExpKemEntity* wall = CreateForCurtainWall(item)) return wall;
  auto* element = item->GetElement();
  if (!item->GetSpace() && !hsaVNSpaceElmdscr_isSpace(0, element->GetElementDescrCP())) {
    const vnlabel* label = item->GetMapping()->Label();
    if (label && hsaVNLabel_isFormType(label))
      if (CExpKemEntity* form = CreateForForm(item)) return form;
    if (label && hsaVNLabel_isFrameType(label))
      if (CExpKemEntity* frame = CreateForFrame(item)) return frame;
    if (label && hsaVNLabel_isAdfCellType(label))
      if (CExpKemEntity* cell = CreateForAdfCell(item)) return cell;
    if (label && hsaVNLabel_isStairType(label))
      if (CExpKemEntity* stair = CreateForStair(item)) return stair;
    return new CExpKemElement(item->GetMapping(), element);
  }
  return new CExpKemSpace(item->GetMapping(), item, item->GetSpace());
}
