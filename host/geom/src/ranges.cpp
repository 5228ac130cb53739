// Ranges of framework elements and of solids given by parameters. Their data
// hold no points the core knows; the range is that of the bodies the geometry
// makes of them (the recipe bodies come from the body cache).
#include <memory>
#include <vector>

#include <hsa/core/internal/elements.h>
#include <hsa/framework/frames.h>
#include <hsa/framework/internal/objects.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/projections.h>
#include <hsa/geom/roofs.h>
#include <hsa/platform.h>

#include "src/brepimpl.h"

namespace {

struct BrepListOwner {
  vnbreplist* list = nullptr;
  ~BrepListOwner() { hsaVNBrepList_free(&list); }
};

void ExtendByBodies(const vnbreplist* list, DRange3d& range) {
  DRange3d bodies;
  if (list && hsaVNBrepList_getRange(list, &bodies) == 0 && !bodies.IsEmpty()) {
    range.Extend(bodies.low);
    range.Extend(bodies.high);
  }
}

// A frame: its lining, leaf or glazing, else its opening.
void FrameBodies(const KCElementDescr* d, DRange3d& range) {
  vnframelist* frames = nullptr;
  if (hsaVNFrameList_constructFromElmdscr(&frames, d) != 0) return;
  for (int i = 0; const vnframe* frame = hsaVNFrameList_getFrame(frames, i); ++i) {
    BrepListOwner body;
    if (hsaVNFrame_getBrepList3(frame, 0, 1, 0, 1, &body.list, nullptr) != 0 &&
        hsaVNFrame_getPerforationBrepList(frame, &body.list) != 0)
      continue;
    ExtendByBodies(body.list, range);
  }
  hsaVNFrameList_free(&frames);
}

void RoofBodies(const KCElementDescr* d, DRange3d& range) {
  vnrooflist* roofs = nullptr;
  if (hsaVNRoofList_constructFromElmdscr(&roofs, d) != 0) return;
  for (int i = 0; const vnroof* roof = hsaVNRoofList_getRoof(roofs, i); ++i) {
    BrepListOwner body;
    if (hsaVNRoof_getBrepList(roof, &body.list) == 0 || hsaVNRoof_getFaceBrepList(roof, &body.list) == 0)
      ExtendByBodies(body.list, range);
  }
  hsaVNRoofList_free(&roofs);
}

// An ADF cell: its outline and the volumes it cuts.
void AdfCellBodies(const KCElementDescr* d, DRange3d& range) {
  vnadfcelllist* cells = nullptr;
  if (hsaVNAdfCellList_constructFromElmdscr(&cells, d) != 0) return;
  for (int i = 0; const vnadfcell* cell = hsaVNAdfCellList_getAdfCell(cells, i); ++i) {
    int n = 0;
    hsaVNAdfCell_getOutline(cell, nullptr, &n);
    std::vector<DPoint3d> outline(static_cast<size_t>(n > 0 ? n : 0));
    if (n > 0 && hsaVNAdfCell_getOutline(cell, outline.data(), &n) == 0)
      for (const DPoint3d& p : outline) range.Extend(p);
    BrepListOwner cut;
    if (hsaVNAdfCell_getPerforationBrepList(cell, &cut.list) == 0) ExtendByBodies(cut.list, range);
  }
  hsaVNAdfCellList_free(&cells);
}

// Extruded and revolved solids and surfaces, cones and meshes.
bool IsParametricSolid(int type) { return type == 18 || type == 19 || type == 23 || type == 105; }

// Only where the points of the element and its components gave none: a cell
// keeps the range of its components, however far its body lies from them.
void ElementBodyRange(const KCElementDescr* d, DRange3d& range) {
  using hsa::fw::Record;
  if (!d || !(d->el.properties & HSA_PROP_GRAPHIC) || !range.IsEmpty()) return;
  const bool solid = IsParametricSolid(d->el.type);
  if (d->el.type != 2 && !solid) return;
  // Making a body never asks for the range of the element it is made of; the
  // guard keeps a record that did from recursing.
  thread_local int depth = 0;
  if (depth > 0) return;
  ++depth;
  if (solid) {
    BrepListOwner body;
    if (hsa::geom::PlainElementBody(d, &body.list) == 0) ExtendByBodies(body.list, range);
  } else if (Record(d, "form")) {
    vnformrecipelist* recipes = nullptr;
    DRange3d bodies;
    if (hsaVNFormRecipeList_constructFromElmdscr(&recipes, d) == 0 &&
        hsaVNFormRecipeList_getRange(recipes, &bodies) == 0)
      range.Extend(bodies.low), range.Extend(bodies.high);
    hsaVNFormRecipeList_free(&recipes);
  } else if (Record(d, "compoundForm") || Record(d, "stair") || Record(d, "space")) {
    BrepListOwner body;
    if (hsaVNBrepList_constructFromElmdscr(&body.list, d) == 0) ExtendByBodies(body.list, range);
  } else if (Record(d, "frame")) {
    FrameBodies(d, range);
  } else if (Record(d, "roof")) {
    RoofBodies(d, range);
  } else if (Record(d, "curtainWall")) {
    BrepListOwner body;
    if (hsaVNCurtainWall_getBrepList(Corvane::PlxPlatform::ElementHandle(d), &body.list) == 0)
      ExtendByBodies(body.list, range);
  } else if (Record(d, "adfCell")) {
    AdfCellBodies(d, range);
  }
  --depth;
}

const bool kRangeExtenderRegistered = (hsa::core::RegisterRangeExtender(ElementBodyRange), true);

}  // namespace
