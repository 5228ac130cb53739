// What a metre is in host units of resolution, as every road reads it.
//
// A design file may leave its units out. Such a design has no length of its own, yet an export must
// write it and an import must read into it: both take it at a million host units a metre, so that a
// file written from it comes back at its size, and every size the engines derive from a metre (the
// chord of a stroked arc, how near a body lies to its layers, the smallest body that bounds a wall)
// keeps its size in it rather than dropping to nothing.
#pragma once

class PlxModelRef;

namespace hostdata {

inline constexpr double kDefaultUorsPerMetre = 1000000.0;

// The model's units of resolution per metre, kDefaultUorsPerMetre for a model without units.
double UorsPerMetre(PlxModelRef* model);

}  // namespace hostdata
