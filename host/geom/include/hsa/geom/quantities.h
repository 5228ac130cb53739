#pragma once
// Quantity records of framework forms and elements, measured on their computed bodies. Values in
// UOR, UOR^2, UOR^3. Gross = the body without features, net = with them.
#include <hsa/framework/types.h>
#include <hsa/geom/brep.h>

#include <vector>

// What one cutting feature removes from the gross body.
struct vntallyraopening {
  double volume = 0;
  double area1 = 0;  // from the left face
  double area2 = 0;  // from the right face
};

struct vntallyrainfo {
  double volume = 0;
  double length = 0;                   // beams, columns, piles: along the sweep; slabs: perimeter; walls: path length
  double pathLength = 0;               // along the base line (linear, arc and line-string recipes)
  double leftArea = 0, rightArea = 0;  // linear recipes: faces facing local +y / -y
  double topArea = 0, baseArea = 0;    // faces facing local +z / -z at the body's top / bottom
  double width = 0;                    // thickness
  std::vector<vntallyraopening> openings;
};

HSA_HOST_API StatusInt hsaVNTallyraInfo_construct(vntallyrainfo** out);
HSA_HOST_API void hsaVNTallyraInfo_free(vntallyrainfo** info);
// Net values of the recipe (openings listed); the answer belongs to the caller.
HSA_HOST_API StatusInt hsaVNFormRecipe_getTallyra(const vnformrecipe* r, vntallyrainfo** out);
HSA_HOST_API StatusInt hsaVNFormRecipe_getTallyraGrossAndNet(const vnformrecipe* r, vntallyrainfo** gross,
                                                             vntallyrainfo** net);
// What hsaVNFormRecipe_getTallyraGrossAndNet answers, measuring no more than that takes and keeping
// no measure: a later measure gives what it gives without this call.
HSA_HOST_API StatusInt hsaVNFormRecipe_getTallyraStatus(const vnformrecipe* r);
// Fills info: a form's recipes summed (net; lengths the largest), otherwise the element's body
// (solids: volume; sheets: top area; wires: length). `tolerance` bounds the normal deviation
// (as a cosine difference) of the faces counted as sides, top and base.
HSA_HOST_API StatusInt hsaVNElmdscr_getTallyra(const KCElementDescr* el, vntallyrainfo* info, double tolerance);

// What one feature removes from its host recipe (the recipe it was read from with
// hsaVNFormRecipe_getFeatureList): pairs {gross, with the feature alone}; first - second is the
// amount removed. HSA_ERROR for a feature without a host or a host without a body.
struct vntallyramonitor {
  double volume[2] = {0, 0}, top[2] = {0, 0}, base[2] = {0, 0}, left[2] = {0, 0}, right[2] = {0, 0};
};
struct vntallyramonitorlist {
  std::vector<vntallyramonitor> items;
};
HSA_HOST_API StatusInt hsaVNFeature_getTallyra(const vnfeature* f, vntallyramonitorlist** out);
HSA_HOST_API vntallyramonitor* hsaVNTallyraMonitorList_getTallyraMonitor(vntallyramonitorlist* list, int index);
HSA_HOST_API void hsaVNTallyraMonitorList_free(vntallyramonitorlist** list);
HSA_HOST_API StatusInt hsaVNTallyraMonitor_getAreaTop(const vntallyramonitor* m, double* first, double* second);
HSA_HOST_API StatusInt hsaVNTallyraMonitor_getAreaBase(const vntallyramonitor* m, double* first, double* second);
HSA_HOST_API StatusInt hsaVNTallyraMonitor_getAreaLeft(const vntallyramonitor* m, double* first, double* second);
HSA_HOST_API StatusInt hsaVNTallyraMonitor_getAreaRight(const vntallyramonitor* m, double* first, double* second);
HSA_HOST_API StatusInt hsaVNTallyraMonitor_getVolume(const vntallyramonitor* m, double* first, double* second);

namespace hsa::geom {
// Bodies the quantity calls measured, not read from what was kept (for tests and benchmarks).
HSA_HOST_API size_t TallyraBodyMeasures();
}  // namespace hsa::geom
