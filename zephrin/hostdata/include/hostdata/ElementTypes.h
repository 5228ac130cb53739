// The families both engines sort host elements into by their type code.
#pragma once

#include <hsa/core/elementtypes.h>

namespace hostdata {

// Types never exported, whatever their data.
constexpr bool IsRefusedType(int type) { return type == 27 || type == 37; }

// Cells and complex headers: exported only where their handler is one the export knows.
constexpr bool IsHandlerType(int type) { return type == HSA_CELL_HEADER_ELM || type == 106; }

// Curves and planar shapes: exported only where mapped (labelled or with data groups), never as proxies.
constexpr bool IsCurveType(int type) {
  switch (type) {
    case 3:
    case 4:
    case 6:
    case 11:
    case 12:
    case 14:
    case 15:
    case 16:
      return true;
    default:
      return false;
  }
}

}  // namespace hostdata
