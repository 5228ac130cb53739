#pragma once
// Frames (doors, windows), spaces, stairs, roofs (their data; bodies are computed elsewhere).
#include <hsa/framework/types.h>

// Frames.
HSA_HOST_API StatusInt hsaVNFrameList_constructFromElmdscr(vnframelist** out, const KCElementDescr* descr);
HSA_HOST_API vnframe* hsaVNFrameList_getFrame(vnframelist* list, int index);
HSA_HOST_API StatusInt hsaVNFrameList_transform(vnframelist* list, const Transform* t);
HSA_HOST_API void hsaVNFrameList_free(vnframelist** list);
HSA_HOST_API vnframe* hsaVNFrame_construct(int frameType);
HSA_HOST_API void hsaVNFrame_free(vnframe** frame);
// A list of one copy of the frame (record, symbology, part and projections).
HSA_HOST_API StatusInt hsaVNFrame_duplicate(vnframelist** out, const vnframe* frame);
HSA_HOST_API int hsaVNFrame_getType(const vnframe* f);  // 36, 51/52 door, 53/54 window, 57, 58
HSA_HOST_API StatusInt hsaVNFrame_setType(vnframe* f, int frameType);
HSA_HOST_API StatusInt hsaVNFrame_getName(const vnframe* f, wchar_t* buffer, int size);
HSA_HOST_API StatusInt hsaVNFrame_setName(vnframe* f, const wchar_t* name);  // null or "" removes it
// The part and family of the frame's label; "" when it has none.
HSA_HOST_API StatusInt hsaVNFrame_getPartName(const vnframe* f, wchar_t* buffer, int size);
HSA_HOST_API StatusInt hsaVNFrame_getPartFamilyName(const vnframe* f, wchar_t* buffer, int size);
// The family and part its element's label will name.
HSA_HOST_API StatusInt hsaVNFrame_setPart(vnframe* f, const wchar_t* family, const wchar_t* part);
// x along the wall, y into it, z up; origin at the opening's lower corner on the outer face.
HSA_HOST_API StatusInt hsaVNFrame_getLocalCoords(const vnframe* f, Transform* t);
HSA_HOST_API StatusInt hsaVNFrame_setLocalCoords(vnframe* f, const Transform* t);  // null resets
HSA_HOST_API StatusInt hsaVNFrame_rebuildOrigin(vnframe* f);                       // orthonormalises the local axes
HSA_HOST_API StatusInt hsaVNFrame_transform(vnframe* f, const Transform* t);
// width, height, depth of the opening (any may be null).
HSA_HOST_API StatusInt hsaVNFrame_getSize(const vnframe* f, double* width, double* height, double* depth);
// Sets them: each positive one is recorded, a 0 leaves its size out; a negative or not finite one
// is HSA_ERROR and changes nothing. Without a depth the host makes no body, opening or symbol of
// the size: a frame that carries its own body (`element`) keeps its overall size so.
HSA_HOST_API StatusInt hsaVNFrame_setSize(vnframe* f, double width, double height, double depth);
HSA_HOST_API uint64_t hsaVNFrame_getHostId(const vnframe* f);  // 0 when free-standing
HSA_HOST_API StatusInt hsaVNFrame_getIdList(const vnframe* f, vnidlist** out);
HSA_HOST_API StatusInt hsaVNFrame_setIdList(vnframe* f, const vnidlist* ids);
HSA_HOST_API StatusInt hsaVNFrame_setSymbology(vnframe* f, int colour, int style, int weight, uint32_t level);
HSA_HOST_API StatusInt hsaVNFrame_getSymbology(const vnframe* f, int* colour, int* style, int* weight, uint32_t* level);
HSA_HOST_API StatusInt hsaVNFrame_getFormRecipeList(const vnframe* f, vnformrecipelist** out);  // its parts
HSA_HOST_API StatusInt hsaVNFrame_setFormRecipeList(vnframe* f, const vnformrecipelist* parts);
HSA_HOST_API StatusInt hsaVNFrame_addFormRecipeList(vnframe* f, const vnformrecipelist* parts);
HSA_HOST_API StatusInt hsaVNFrame_setSenseDistance2(vnframe* f, double distance);
HSA_HOST_API StatusInt hsaVNFrame_setSharedType(vnframe* f, bool shared);
// Opening profile and depth (from the record's perforator, else the width x height rectangle).
HSA_HOST_API StatusInt hsaVNFrame_setPerforatorList(vnframe* f, const vnperforatorlist* list);
HSA_HOST_API StatusInt hsaVNFrame_setProjectionList(vnframe* f, vnprojectionlist* list);  // takes over
// Makes the frame element (not written).
HSA_HOST_API StatusInt hsaVNFrame_create(KCElementDescr** out, const vnframe* f, PlxModelRef* model);
// A frame whose 3D geometry is the chain (copied).
HSA_HOST_API StatusInt hsaVNFrame_constructFrom3DElmdscr(vnframelist** out, const KCElementDescr* chain,
                                                         const wchar_t* family, const wchar_t* part, int colour,
                                                         int style, int weight, uint32_t level);
// The two above in one: the element of a frame whose 3D geometry is the chain, which it takes over
// (*chain null on success; left as it was on failure) and moves in rather than copies.
HSA_HOST_API StatusInt hsaVNFrame_createFrom3DElmdscr(KCElementDescr** out, KCElementDescr** chain,
                                                      const wchar_t* family, const wchar_t* part, int colour, int style,
                                                      int weight, uint32_t level, PlxModelRef* model);
// Writes the frame element; the frame takes the written identity.
HSA_HOST_API StatusInt hsaVNModelRef_saveFrame(PlxModelRef* model, vnframe* f);
// Writes a shared frame's instance element (name "IfcShared#<n>").
HSA_HOST_API StatusInt hsaVNModelRef_addFrameInstance(PlxModelRef* model, vnframe* f);
HSA_HOST_API vnprojectionlist* hsaVNProjectionList_create(const KCElementDescr* chain, const wchar_t* name, int typeId,
                                                          bool visible);
HSA_HOST_API void hsaVNProjectionList_free(vnprojectionlist** list);
// Perforators "IfcPerforator": opening profiles (closed point lists) swept along direction by depth.
HSA_HOST_API StatusInt hsaVNPerforatorList_construct(vnperforatorlist** out, const DPoint3d* profile, int n,
                                                     const DVec3d* direction, double depth);
HSA_HOST_API int hsaVNPerforatorList_getCount(const vnperforatorlist* list);
HSA_HOST_API StatusInt hsaVNPerforator_getProfilePoints(const vnperforatorlist* list, int index, DPoint3d* points,
                                                        int* n, DVec3d* direction, double* depth);
// Profiles and directions moved; a depth grows with the direction's length under the transform.
HSA_HOST_API StatusInt hsaVNPerforatorList_transform(vnperforatorlist* list, const Transform* t);
HSA_HOST_API void hsaVNPerforatorList_free(vnperforatorlist** list);
HSA_HOST_API StatusInt hsaVNFrame_getPerforatorList(const vnframe* f, vnperforatorlist** out);

// ADF cells (cells that cut their host).
HSA_HOST_API StatusInt hsaVNAdfCellList_constructFromElmdscr(vnadfcelllist** out, const KCElementDescr* descr);
HSA_HOST_API vnadfcell* hsaVNAdfCellList_getAdfCell(vnadfcelllist* list, int index);
HSA_HOST_API StatusInt hsaVNAdfCell_getPerforatorList(const vnadfcell* cell, vnperforatorlist** out);
HSA_HOST_API StatusInt hsaVNAdfCell_getLocalCoords(const vnadfcell* cell, Transform* t);
// The outline as written (at least 3 points); *n in: capacity (HSA_ERROR and *n = needed when
// too small); HSA_ERROR without an outline.
HSA_HOST_API StatusInt hsaVNAdfCell_getOutline(const vnadfcell* cell, DPoint3d* points, int* n);
// The cell's plan projection (computed by the geometry): its outline as a closed shape, projected
// along the direction onto the plane through the cell's local origin; HSA_ERROR without an
// outline, for a null direction or when the outline is seen edge-on.
HSA_HOST_API StatusInt hsaVNAdfCell_getProjectionDescrByDir2(const vnadfcell* c, const DVec3d* direction, int, int,
                                                             KCElementDescr** out);
HSA_HOST_API StatusInt hsaVNAdfCellList_transform(vnadfcelllist* list, const Transform* t);
HSA_HOST_API void hsaVNAdfCellList_free(vnadfcelllist** list);

// Cell libraries of frames (`cellLibraries`).
HSA_HOST_API StatusInt hsaVNCellLibrary_loadFrameListSingle(const wchar_t* library, const wchar_t* part, int mask,
                                                            double scale, vnframelist** out);

// Spaces.
HSA_HOST_API StatusInt hsaVNSpaceList_constructFromElmdscr(vnspacelist** out, const KCElementDescr* descr);
HSA_HOST_API vnspace* hsaVNSpaceList_getSpace(vnspacelist* list, int index);
// The spaces of an element (its space record); HSA_ERROR when it has none.
// The element's own space records (its callers take the answered footprint as the element's own,
// never the footprint of a space around it); HSA_ERROR when it has none.
HSA_HOST_API StatusInt hsaVNElmdscr_getSpaceNode(const KCElementDescr* descr, vnspacelist** out, int = 1);
HSA_HOST_API void hsaVNSpaceList_free(vnspacelist** list);
HSA_HOST_API vnspace* hsaVNSpace_construct(int spaceType, const DPoint3d* footprint, int n, double height);
HSA_HOST_API void hsaVNSpace_free(vnspace** space);
HSA_HOST_API PlxModelRef* hsaVNSpace_getModelRef(const vnspace* s);
HSA_HOST_API uint64_t hsaVNSpace_getElementIdFromPath(const vnspace* s);
HSA_HOST_API int hsaVNSpace_getType(const vnspace* s);  // 1-3
HSA_HOST_API StatusInt hsaVNSpace_getHeight(const vnspace* s, double* height);
// Footprint points into a buffer of *n on entry (HSA_ERROR when too small; *n = needed).
HSA_HOST_API StatusInt hsaVNSpace_getFootprint(const vnspace* s, DPoint3d* points, int* n);
HSA_HOST_API StatusInt hsaVNSpace_getSymbology(const vnspace* s, int* colour, int* style, int* weight, uint32_t* level);
HSA_HOST_API StatusInt hsaVNSpace_setAnnotOrigin(vnspace* s, const DPoint3d* origin);   // null clears
HSA_HOST_API StatusInt hsaVNSpace_setAssociation(vnspace* s, const void* association);  // null clears
HSA_HOST_API StatusInt hsaVNModelRef_addSpace(PlxModelRef* model, vnspace* s);

// Stairs.
HSA_HOST_API StatusInt hsaVNStairCaseList_constructFromElmdscr(vnstaircaselist** out, const KCElementDescr* descr);
HSA_HOST_API vnstaircase* hsaVNStairCaseList_getStairCase(vnstaircaselist* list, int index);
HSA_HOST_API StatusInt hsaVNStairCaseList_transform(vnstaircaselist* list, const Transform* t);
HSA_HOST_API void hsaVNStairCaseList_free(vnstaircaselist** list);
HSA_HOST_API vnflightlist* hsaVNStairCase_getFlightList(vnstaircase* s);    // owned by the stair
HSA_HOST_API vnlandinglist* hsaVNStairCase_getLandingList(vnstaircase* s);  // owned by the stair
struct vnstringerlist;
HSA_HOST_API vnstringerlist* hsaVNStairCase_getStringerList(vnstaircase* s);  // owned by the stair; null when none
// side 1 left, 2 right (0 unknown); height and thickness 0 when absent.
HSA_HOST_API StatusInt hsaVNStringerList_getStringer(const vnstringerlist* list, int index, int* side, double* height,
                                                     double* thickness);
HSA_HOST_API StatusInt hsaVNStairCase_getPartRef(const vnstaircase* s, vnpartref** out);
HSA_HOST_API StatusInt hsaVNStairCase_getLandingPartRef(const vnstaircase* s, vnpartref** out);
HSA_HOST_API vnflight* hsaVNFlightList_getFlight(vnflightlist* list, int index);
HSA_HOST_API vnlanding* hsaVNLandingList_getLanding(vnlandinglist* list, int index);
HSA_HOST_API StatusInt hsaVNFlight_getPoints(const vnflight* f, DPoint3d* p1, DPoint3d* p2);
HSA_HOST_API double hsaVNFlight_getLength(const vnflight* f);
HSA_HOST_API double hsaVNFlight_getWidth(const vnflight* f);
HSA_HOST_API int hsaVNFlight_getRiserCount(const vnflight* f);
HSA_HOST_API int hsaVNFlight_getTreadCount(const vnflight* f);
struct vnriser;
HSA_HOST_API vnriser* hsaVNFlight_getTemplateRiser(vnflight* f);  // owned by the flight; null without a riser height
HSA_HOST_API double hsaVNRiser_getActualHeight(const vnriser* r);
HSA_HOST_API double hsaVNFlight_getTreadDepth(const vnflight* f);
HSA_HOST_API double hsaVNFlight_getNosingDistance(const vnflight* f);
HSA_HOST_API double hsaVNFlight_getCarriageDepth(const vnflight* f);
HSA_HOST_API StatusInt hsaVNFlight_getSymbology(const vnflight* f, int* colour, int* style, int* weight,
                                                uint32_t* level);
// The form recipes of a flight's record (`recipes`, as a form's), carrying the flight's symbology
// and model; HSA_ERROR for a flight described by its parameters alone.
HSA_HOST_API StatusInt hsaVNFlight_getFormRecipeList(const vnflight* f, vnformrecipelist** out);
HSA_HOST_API StatusInt hsaVNLanding_getOutline(const vnlanding* l, DPoint3d* points, int* n);
HSA_HOST_API double hsaVNLanding_getThickness(const vnlanding* l);
// A slab recipe of the landing: its outline swept down through its thickness.
HSA_HOST_API StatusInt hsaVNLanding_getFormRecipeList(const vnlanding* l, vnformrecipelist** out);
HSA_HOST_API StatusInt hsaVNLanding_getSymbology(const vnlanding* l, int* colour, int* style, int* weight,
                                                 uint32_t* level);

// Roofs.
HSA_HOST_API StatusInt hsaVNRoofList_constructFromElmdscr(vnrooflist** out, const KCElementDescr* descr);
HSA_HOST_API vnroof* hsaVNRoofList_getRoof(vnrooflist* list, int index);
HSA_HOST_API StatusInt hsaVNRoof_getOutline(const vnroof* r, DPoint3d* points, int* n);
HSA_HOST_API double hsaVNRoof_getSlope(const vnroof* r, int edge);  // radians
HSA_HOST_API double hsaVNRoof_getEaveHeight(const vnroof* r);
HSA_HOST_API double hsaVNRoof_getThickness(const vnroof* r);
HSA_HOST_API void hsaVNRoofList_free(vnrooflist** list);
