// The measures of an opening that become its base-quantity rows. A measure
// the host does not deliver is -1 and writes no row.
#pragma once

#include <string>

#include <tarquen/EntityTypes.h>

class ElementQuantities;

struct OpeningMeasures {
  double height = -1.0;
  double width = -1.0;
  double depth = -1.0;
  double perimeter = -1.0;
  double area = -1.0;
  double volume = -1.0;
};

// Of a host feature, measured by the host's quantity monitor (faces top and
// base on a slab, else left and right).
OpeningMeasures OpeningMeasures_fromFeature(const ElementQuantities& monitor, vnfeature* feature, bool slab,
                                            double width, double height);
// Of a planar tool swept by the direction; an opening has two faces, a recess one.
OpeningMeasures OpeningMeasures_fromBrep(vnbrep* tool, const DVec3d* direction, bool recess, double width,
                                         double height);
// Of given bodies: their volume alone.
OpeningMeasures OpeningMeasures_fromBrepList(vnbreplist* breps, double width, double height);
// The rows "Height", "Width", "Depth", "Perimeter", "Area" and "Nominal", in
// that order, into the monitor's target list.
void OpeningMeasures_addRows(const OpeningMeasures& measures, ElementQuantities* monitor);
// The name of an opening of that size: "%4.2lf X %4.2lf", cut at 99 characters (a tool of absurd
// size read from a file must not run past the name). Valid until the next call on this thread.
const std::string& Opening_sizeText(double width, double height);
