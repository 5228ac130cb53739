/*
 * Sorts a host element type into the curve family its geometry is read as, grouping complex kinds
 * by their components and simple ones by shape.
 */
#include <hostdata/ElementTypes.h>

namespace hostdata {

CurveFamily CurveFamilyOf(int type) {
  switch (type) {
    case HSA_CELL_HEADER_ELM:
    case HSA_COMPLEX_CHAIN_ELM:
    case HSA_COMPLEX_SHAPE_ELM:
      return CurveFamily::kComponents;
    case HSA_LINE_ELM:
    case HSA_LINE_STRING_ELM:
    case HSA_SHAPE_ELM:
    case HSA_TEXT_ELM:
    case 11:  // the other linear kinds of the host are not named
    case 13:
    case 22:
    case 36:
      return CurveFamily::kLinear;
    case HSA_ELLIPSE_ELM:
    case HSA_ARC_ELM:
      return CurveFamily::kArc;
    case HSA_BSPLINE_POLES_ELM:
    case HSA_BSPLINE_CURVE_ELM:
      return CurveFamily::kBspline;
    // Any type not listed, including unknown numbers, gets no curve family.
    default:
      return CurveFamily::kNone;
  }
}

}  // namespace hostdata
