// The kernel library's entry: its functions, for the door in libhsahost (door.cpp). Everything
// else of this library is hidden, so its own calls stay inside it.
#include "occt/door.h"

extern "C" __attribute__((visibility("default"))) const hsa::geom::occt::KernelTable* HsaGeomKernelTable() {
  using namespace hsa::geom::occt;
  static const KernelTable table{&Evaluate,        &CommonVolume, &Revolve,    &PieceShape,     &EvaluateExact,
                                 &SheetOfSurface,  &Transformed,  &ExactType,  &ExactFaceCount, &ExactMass,
                                 &PlanarFaceAreas, &ExactRange,   &ExactLumps, &Tessellate,     &TessellateRuled,
                                 &Topology,        &EdgeGeometry, &FaceSheet,  &FaceGeometry,   &Booleans};
  return &table;
}
