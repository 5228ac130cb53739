/*
 * Reads the active model's spaces with their boundaries and derives from them a second list of
 * adjacency spaces. On that second list it finds mates, seals, and fragments boundaries. The
 * fragments are moved back onto the spaces, and the boundaries left over are marked exterior. An
 * adjacency graph is built first; if that fails, the steps run with a null graph. Every step
 * reports an HSA status. A failed read or adjacency step skips the rest, and boundary optimization
 * runs only when every step succeeded. The graph and the adjacency list are freed on each path,
 * and the caller keeps the spaces through the out pointer.
 */
#include <hsa/core/model.h>
#include <hsa/framework/frames.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/spaceboundaries.h>
#include <velmora/export/ModelCollector.h>

namespace {

// Follows parent links until a model has no parent, so the topmost model is returned. A model with
// no parent returns itself.
PlxModelRef* RootOf(PlxModelRef* model) {
  while (PlxModelRef* parent = hsaModelRef_getParent(model)) model = parent;
  return model;
}

// The adjacency steps over the second list that shares the spaces' boundaries:
// mates are found and fragments transferred; the boundaries left over are
// exterior. The status of the fragmentation.
int ComputeAdjacencies(vnspacelist* spaces, vnspacelist* adjacency, vnadjacencygraphlist* graph) {
  PlxModelRef* active = hsaModelRef_getActive();
  // Shell geometry is filled from the root of the active model, not from the active model itself.
  hsaVNModelRef_populateShellGeometryOnSpaces(RootOf(active), adjacency, graph, 0);
  hsaVNSpaceList_findAdjacencies(adjacency, hsaVNCfg_getSpaceSenseDistance(), hsaVNCfg_getSpaceGapTolerance());
  hsaVNSpaceList_seal(adjacency, hsaVNCfg_getSpaceGapTolerance(), true);
  const int status = hsaVNSpaceList_fragmentBoundaries(adjacency, hsaVNCfg_getAsmMateReach());
  // Fragments are moved only when fragmentation succeeded. The exterior marking below runs either
  // way.
  if (status == HSA_SUCCESS) hsaVNSpaceList_transferBoundaries(adjacency, spaces, 12);
  hsaVNSpaceList_markBoundariesExterior(spaces, adjacency);
  return status;
}

}  // namespace

int ComputeSpacesWithBoundaries(vnspacelist** spaces) {
  vnadjacencygraphlist* graph = nullptr;
  // A failed construction still continues, with a null graph.
  if (hsaVNAdjacencyGraphList_construct(&graph) != HSA_SUCCESS) graph = nullptr;
  int status = hsaVNModelRef_readSpacesWithBoundaries(hsaModelRef_getActive(), 255, 13, spaces, graph,
                                                      hsaVNCfg_getSpaceSenseDistance(), 0, 2);
  if (status == HSA_SUCCESS) {
    hsaVNSpaceList_setIsSealable(*spaces, true);
    vnspacelist* adjacency = nullptr;
    status = hsaVNSpaceList_getAdjacenciesAsSpaces(*spaces, 247, &adjacency);
    if (status == HSA_SUCCESS) status = ComputeAdjacencies(*spaces, adjacency, graph);
    // Freed whether or not getting the adjacencies succeeded.
    hsaVNSpaceList_free(&adjacency);
  }
  hsaVNAdjacencyGraphList_free(&graph);
  // Optimization runs only when every earlier step succeeded.
  if (status == HSA_SUCCESS) hsaVNSpaceList_optimizeBoundaries(*spaces);
  return status;
}
