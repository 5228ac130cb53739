/*
 * Expands a placed shared-cell instance into frames. It recreates the named definition in the
 * instance's model, turns it into a normal cell, builds a frame list from that and moves the list
 * by the instance's placement matrix. Any failing step, or an empty list, gives nullptr.
 */
#include <hostdata/SharedCells.h>

#include <hsa/core/cell.h>
#include <hsa/core/elementtypes.h>
#include <hsa/core/owned.h>
#include <hsa/framework/frames.h>

namespace hostdata {

vnframelist* InstanceFrames(const KCElementDescr& instance) {
  WString name;
  Transform placed;
  if (instance.el.type != HSA_SHARED_CELL_ELM || hsaVNSharedCell_getNameWString(&instance, &name) != HSA_SUCCESS ||
      hsaElmdscr_extractCellTMatrix(&placed, &instance) != HSA_SUCCESS)
    return nullptr;
  // An instance of the same name at the definition's own place: expanded, it gives the definition.
  hsa::Owned<hsaElmdscr_freeAll> definition;
  vnframelist* frames = nullptr;
  if (hsaVNSharedCell_create(definition.Out(), name.c_str(), nullptr, nullptr, nullptr, instance.modelRef) !=
          HSA_SUCCESS ||
      hsaVNElmdscr_sharedCellToNormalCell(definition) != HSA_SUCCESS ||
      hsaVNFrameList_constructFromElmdscr(&frames, definition) != HSA_SUCCESS || !frames) {
    // Frees any list the failing step may have made before null is returned.
    hsaVNFrameList_free(&frames);
    return nullptr;
  }
  // The definition's frames still sit where the definition is, so the placement matrix read first
  // puts them where the instance is.
  hsaVNFrameList_transform(frames, &placed);
  return frames;
}

}  // namespace hostdata
