#pragma once
// Spatial structure: project, site, buildings, floors (from the design's `spatial` section).
// Every handle belongs to the host and stays valid while the active design is unchanged.
#include <hsa/framework/types.h>

HSA_HOST_API vnloadableentitylist* hsaVNApplication_getProject(vnapplication* app);  // null without `spatial`
HSA_HOST_API vnloadableentity* hsaVNLoadableProjectList_getLoadableProject(vnloadableentitylist* list);
HSA_HOST_API vnloadableentitylist* hsaVNLoadableProject_getSite(vnloadableentity* project);
HSA_HOST_API vnwstringlist* hsaVNLoadableProject_getName(vnloadableentity* project);  // caller frees
HSA_HOST_API StatusInt hsaVNLoadableProject_getElmDscr(vnloadableentity* project, KCElementDescr** out, double* scale);
HSA_HOST_API vnidlist* hsaVNLoadableProject_getIdList(vnloadableentity* project);

HSA_HOST_API vnloadableentity* hsaVNLoadableSiteList_getLoadableSite(vnloadableentitylist* list);
HSA_HOST_API vnloadableentitylist* hsaVNLoadableSite_getBuildingList(vnloadableentity* site);
HSA_HOST_API vnwstringlist* hsaVNLoadableSite_getName(vnloadableentity* site);
HSA_HOST_API StatusInt hsaVNLoadableSite_getElmDscr(vnloadableentity* site, KCElementDescr** out, double* scale);
HSA_HOST_API vnidlist* hsaVNLoadableSite_getIdList(vnloadableentity* site);

HSA_HOST_API vnloadableentitylist* hsaVNLoadableBuildingList_getNext(vnloadableentitylist* node);
HSA_HOST_API vnloadableentity* hsaVNLoadableBuildingList_getLoadableBuilding(vnloadableentitylist* node);
HSA_HOST_API vnloadableentitylist* hsaVNLoadableBuilding_getFloorList(vnloadableentity* building);
HSA_HOST_API vnwstringlist* hsaVNLoadableBuilding_getName(vnloadableentity* building);
HSA_HOST_API StatusInt hsaVNLoadableBuilding_getElmDscr(vnloadableentity* building, KCElementDescr** out,
                                                        double* scale);
HSA_HOST_API vnidlist* hsaVNLoadableBuilding_getIdList(vnloadableentity* building);
HSA_HOST_API double hsaVNLoadableBuilding_getBaseElevation(vnloadableentity* building);  // master units

HSA_HOST_API vnloadableentity* hsaVNLoadableFloorList_getLoadableFloor(vnloadableentitylist* node);
HSA_HOST_API vnloadableentitylist* hsaVNLoadableFloorList_getNext(vnloadableentitylist* node);
HSA_HOST_API int hsaVNLoadableFloor_getFloorType(vnloadableentity* floor);
HSA_HOST_API vnloadableentitylist* hsaVNLoadableFloor_getSubFloorList(vnloadableentity* floor);
HSA_HOST_API vnwstringlist* hsaVNLoadableFloor_getName(vnloadableentity* floor);
HSA_HOST_API vnwstringlist* hsaVNLoadableFloor_getDescription(vnloadableentity* floor);
HSA_HOST_API StatusInt hsaVNLoadableFloor_getElmDscr(vnloadableentity* floor, KCElementDescr** out, double* scale);
HSA_HOST_API vnidlist* hsaVNLoadableFloor_getIdList(vnloadableentity* floor);
HSA_HOST_API double hsaVNLoadableFloor_getElevation(vnloadableentity* floor);      // master units
HSA_HOST_API double hsaVNLoadableFloor_getBaseElevation(vnloadableentity* floor);  // master units

// Adds the building named `building`, without floors, to the active design's `spatial` section,
// making the project and site that are missing (each given the design's next element id as its
// id); a building of that name is left as it is. Without a name (null or empty) only the project
// and the site. The design is saved with the section.
HSA_HOST_API StatusInt hsaVNSpatial_addBuilding(const wchar_t* building);
// Adds a storey floor (type 1) named `floor` at `elevation` (master units) to the building named
// `building` of the active design's `spatial` section, making the project, site and building
// that are missing (each given the design's next element id as its id). A building that has a
// floor of that name already is left as it is. The design is saved with the section.
HSA_HOST_API StatusInt hsaVNSpatial_addFloor(const wchar_t* building, const wchar_t* floor, double elevation);
// As hsaVNSpatial_addFloor, but the floor is added even when the building has one of that name (two
// storeys of one name are two floors); *floorId (when given) is the new floor's id.
HSA_HOST_API StatusInt hsaVNSpatial_addNewFloor(const wchar_t* building, const wchar_t* floor, double elevation,
                                                uint64_t* floorId);
