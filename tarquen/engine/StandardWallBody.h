// A standard wall worked out before its product is made: its leaves as the standard case reads
// them, its axis and its body. The export makes the wall's product once, of the class this allows
// (hostdata::WallClassOf), instead of trying a class and making another where it fails.
#pragma once

#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/brep.h>

#include "engine/ClipFeatures.h"
#include "engine/SweepDescriptor.h"

struct StandardWallBody {
  // The leaves (a copy the preparation changes): centred, shortest first, air cavities in the
  // gaps, each base trimmed to its features.
  hsa::Owned<hsaVNFormRecipeList_free> leaves;
  // The first leaf's axis, in its symbology.
  hsa::Owned<hsaVNBrepList_free> axis;
  // One body swept from the leaves: their united base, its clips and the sweep. Otherwise the
  // one leaf's body is written as any product's, from the recipes as they came.
  bool swept = false;
  hsa::Owned<hsaVNBrepList_free> base;
  ClipList clips;
  SweepDescriptor sweep;
};
