#pragma once
// Plan projections of frames, perforator profiles and perforation solids of frames and ADF cells.
// Results: 0 success, HSA_ERROR (32768) failure.
#include <hsa/framework/types.h>
#include <hsa/geom/brep.h>

// The frame's plan: its outline (width x depth, a shape), then for a door with a swing each leaf
// open square to the wall (a line) and its swing (a quarter arc) on the inner side (local +y);
// "double" gives two leaves of half the clear width. In the frame's plane z = 0, in world
// coordinates. HSA_ERROR unless the direction is along the frame's local z axis.
HSA_HOST_API StatusInt hsaVNFrame_getProjectionDescrByDir2(const vnframe* f, const DVec3d* direction, int, int,
                                                           KCElementDescr** out);
// Perforators from planar tool sheets: each sheet's outer loop (holes dropped: a perforator cuts
// the whole outline) with the direction and depth.
HSA_HOST_API StatusInt hsaVNPerforatorList_constructFromBrepList(vnperforatorlist** out, const vnbreplist* tools,
                                                                 const DVec3d* direction, double depth);
// A perforator's profile as one planar sheet.
HSA_HOST_API StatusInt hsaVNPerforator_getProfile2(const vnperforatorlist* list, int index, vnbreplist** out);
// Solids the perforators cut: each profile swept along its direction by its depth.
HSA_HOST_API StatusInt hsaVNPerforatorList_getBrepList(const vnperforatorlist* list, vnbreplist** out);
HSA_HOST_API StatusInt hsaVNFrame_getPerforationBrepList(const vnframe* f, vnbreplist** out);
HSA_HOST_API StatusInt hsaVNAdfCell_getPerforationBrepList(const vnadfcell* c, vnbreplist** out);
