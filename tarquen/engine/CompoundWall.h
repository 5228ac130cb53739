// A compound wall (one form recipe per leaf) written as one wall with one
// extruded body: the gaps between leaves are closed, the leaves' base
// sheets make one profile, and the standard-case test.
#pragma once

#include <hsa/geomtypes.h>
#include <tarquen/EntityTypes.h>

#include "engine/ClipFeatures.h"

class CompoundWall {
 public:
  // One base profile for all leaves, lowered to the lowest leaf base; a leaf
  // that starts higher or on a slope adds its base as roof clips against the
  // sweep. 32768 (and *out freed) when a leaf's base cannot be read or the
  // footprints make no one body (hostdata::IsOneBody).
  static VNTarquenResult BuildLeafBodies(vnformrecipelist* recipes, vnbreplist** out, ClipList& clips);
  // Fills each gap between neighbouring leaves with an air-cavity leaf, as hostdata::FillOfLayerGap
  // says for leaves.
  static VNTarquenResult InsertAirCavities(vnformrecipelist* recipes);
  // The smallest distance between facing sides of two straight leaves:
  // negative across a gap, 1e8 when no sides face each other. out (when
  // given) receives the side of a that gave it.
  static double LeafGap(vnformrecipe* a, vnformrecipe* b, vnplane* out);
  // Whether the recipes can form a standard-case wall: a vertical sweep (also
  // after the transform) and, with IFC_EXP_AllowStdWallLeafClip 0, one height.
  static bool CanBeStandardCase(vnformrecipelist* recipes, const Transform* transform);
};
