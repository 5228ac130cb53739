// The elements a host frame leaves over beside its bodies (the descriptor of hsaVNFrame_getBrepList3),
// as both engines make bodies of them. When the leftovers are converted, and what comes instead when
// the frame gives no bodies, stays with each engine.
#pragma once

#include <hsa/core/element.h>
#include <hsa/geom/brep.h>

namespace hostdata {

// How an engine reads its leftovers.
struct LeftoverRule {
  // Plain shapes are bodies too (as sheets).
  bool shapes = false;
  // What an element that gives no body of its own becomes: nothing, its facets, or its closed
  // outline as polygons; either with the tolerance.
  enum WithoutBody : int { kNothing, kFacets, kOutline };
  WithoutBody withoutBody = kFacets;
  double tolerance = 0.0;
};

// The bodies of one element alone, in the model given (null when it has none): its own, a complex
// shape's without wires, else as the rule makes an element without a body. Owned by the caller.
vnbreplist* LeftoverBodies(const KCElementDescr& element, PlxModelRef* model, const LeftoverRule& rule);

// Walks the chain and, into cells, their components: each element of a body type (IsBodyType, and
// plain shapes where the rule takes them) that gives bodies has them appended to `into` (made when
// null) and leaves the chain, freed; every other element stays.
void ConvertLeftovers(vnbreplist*& into, KCElementDescr*& chain, PlxModelRef* model, const LeftoverRule& rule);

}  // namespace hostdata
