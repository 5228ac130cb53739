#pragma once
// Private: the kernel adapter (kernel.cpp, exact.cpp) is a library of its own, opened at the first
// call through kernel.h, so that a run needing no kernel operation never maps OpenCASCADE. It
// hands the host this table of its functions.
#include "occt/kernel.h"

namespace hsa::geom::occt {

struct KernelTable {
  decltype(&Evaluate) evaluate;
  decltype(&CommonVolume) commonVolume;
  decltype(&Revolve) revolve;
  decltype(&PieceShape) pieceShape;
  decltype(&EvaluateExact) evaluateExact;
  decltype(&SheetOfSurface) sheetOfSurface;
  decltype(&Transformed) transformed;
  decltype(&ExactType) exactType;
  decltype(&ExactFaceCount) exactFaceCount;
  decltype(&ExactMass) exactMass;
  decltype(&PlanarFaceAreas) planarFaceAreas;
  decltype(&ExactRange) exactRange;
  decltype(&ExactLumps) exactLumps;
  decltype(&Tessellate) tessellate;
  decltype(&TessellateRuled) tessellateRuled;
  decltype(&Topology) topology;
  decltype(&EdgeGeometry) edgeGeometry;
  decltype(&FaceSheet) faceSheet;
  decltype(&FaceGeometry) faceGeometry;
  decltype(&Booleans) booleans;
};

}  // namespace hsa::geom::occt

// The kernel library's one entry, found by name.
#define HSA_KERNEL_TABLE_ENTRY "HsaGeomKernelTable"
// The kernel library's file, beside libhsahost.
#define HSA_KERNEL_LIBRARY "libhsageomkernel.so"
