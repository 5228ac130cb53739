// The families both engines sort host elements into by their type code.
#pragma once

#include <hsa/core/elementtypes.h>

namespace hostdata {

// Types never exported, whatever their data.
constexpr bool IsRefusedType(int type) { return type == HSA_BSPLINE_CURVE_ELM || type == HSA_NEVER_EXPORTED_ELM; }

// Cells and extended elements: exported only where their handler is one the export knows.
constexpr bool IsHandlerType(int type) { return type == HSA_CELL_HEADER_ELM || type == HSA_EXTENDED_ELM; }

// Curves and planar shapes.
constexpr bool IsCurveType(int type) {
  switch (type) {
    case HSA_LINE_ELM:
    case HSA_LINE_STRING_ELM:
    case HSA_SHAPE_ELM:
    case 11:  // the other linear kinds of the host are not named
    case HSA_COMPLEX_CHAIN_ELM:
    case HSA_COMPLEX_SHAPE_ELM:
    case HSA_ELLIPSE_ELM:
    case HSA_ARC_ELM:
      return true;
    default:
      return false;
  }
}

// Texts: no body can be made of them in any view.
constexpr bool IsTextType(int type) { return type == HSA_TEXT_ELM || type == HSA_TEXT_NODE_ELM; }

// Plain graphics, exported only where mapped (labelled or with data groups), never as proxies:
// curves and planar shapes, and texts, of which a proxy would have no body.
constexpr bool IsMappedOnlyType(int type) { return IsCurveType(type) || IsTextType(type); }

// How an element reads as curves: by its components, its vertices (hsaLinear_extract), its arc
// (hsaArc_extract) or as a B-spline; kNone gives no curve.
enum class CurveFamily : int { kNone, kComponents, kLinear, kArc, kBspline };
CurveFamily CurveFamilyOf(int type);

// Elements that hold bodies (hsaVNBrepList_constructFromElmdscr2): complex shapes, surfaces, solids,
// cones, B-spline surfaces and meshes.
constexpr bool IsBodyType(int type) {
  switch (type) {
    case HSA_COMPLEX_SHAPE_ELM:
    case HSA_SURFACE_ELM:
    case HSA_SOLID_ELM:
    case HSA_CONE_ELM:
    case HSA_BSPLINE_SURFACE_ELM:
    case HSA_MESH_ELM:
      return true;
    default:
      return false;
  }
}

}  // namespace hostdata
