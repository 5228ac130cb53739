#pragma once
// Form recipes, features and compound forms (their data; bodies are computed elsewhere).
// Setters change the parameters and mark the recipe's computed body stale.
#include <hsa/framework/types.h>

struct StringList;

// Recipe lists.
HSA_HOST_API StatusInt hsaVNFormRecipeList_constructFromElmdscr(vnformrecipelist** out, const KCElementDescr* descr);
HSA_HOST_API vnformrecipelist* hsaVNFormRecipeList_construct();
HSA_HOST_API vnformrecipe* hsaVNFormRecipeList_getFormRecipe(vnformrecipelist* list, int index);
HSA_HOST_API vnformrecipe* hsaVNFormRecipeList_getNext(vnformrecipelist* list, vnformrecipe* recipe);
HSA_HOST_API int hsaVNFormRecipeList_getCount(const vnformrecipelist* list);
HSA_HOST_API StatusInt hsaVNFormRecipeList_append(vnformrecipelist* list, vnformrecipe* recipe);  // takes over
// Takes over *other: its recipes follow `after` (null: at the end); HSA_ERROR, nothing taken, when
// `after` is not in the list.
HSA_HOST_API StatusInt hsaVNFormRecipeList_insertList(vnformrecipelist* list, vnformrecipelist** other,
                                                      const vnformrecipe* after = nullptr);
HSA_HOST_API void hsaVNFormRecipeList_free(vnformrecipelist** list);
HSA_HOST_API StatusInt hsaVNFormRecipeList_transform(vnformrecipelist* list, const Transform* t);
HSA_HOST_API StatusInt hsaVNFormRecipeList_setSymbology2(vnformrecipelist* list, int colour, int style, int weight,
                                                         uint32_t level);

// Kind: the recipe's type by its `kind` (extrusion and path recipes are free forms).
inline constexpr int HSA_VN_FORM_FREE = 31;
inline constexpr int HSA_VN_FORM_LINEAR = 32;
inline constexpr int HSA_VN_FORM_LINESTRING = 39;
inline constexpr int HSA_VN_FORM_SLAB = 42;
inline constexpr int HSA_VN_FORM_ARC = 44;
HSA_HOST_API int hsaVNFormRecipe_getType(const vnformrecipe* r);  // one of HSA_VN_FORM_...
HSA_HOST_API bool hsaVNFormRecipe_isLinearRecipe(const vnformrecipe* r);
// Arc recipes: centre, radius, sweep and start angle when asked.
HSA_HOST_API bool hsaVNFormRecipe_isArcRecipe(const vnformrecipe* r, DPoint3d* centre = nullptr,
                                              double* radius = nullptr, double* sweep = nullptr,
                                              double* start = nullptr);
HSA_HOST_API bool hsaVNFormRecipe_isPathRecipe(const vnformrecipe* r);
HSA_HOST_API bool hsaVNFormRecipe_isExtrusionRecipe(const vnformrecipe* r);
HSA_HOST_API bool hsaVNFormRecipe_isStructural(const vnformrecipe* r);
HSA_HOST_API StatusInt hsaVNFormRecipe_getSectionName(const vnformrecipe* r, wchar_t* buffer, int size);
HSA_HOST_API int hsaVNFormRecipe_getFloorType(const vnformrecipe* r);
HSA_HOST_API StatusInt hsaVNFormRecipe_getSweepDir(const vnformrecipe* r, DVec3d* dir);

// Parameters.
// The length the recipe is swept by: its height (a slab without one: its thickness).
HSA_HOST_API StatusInt hsaVNFormRecipe_getHeight(const vnformrecipe* r, double* height);
HSA_HOST_API StatusInt hsaVNFormRecipe_getThickness(const vnformrecipe* r, double* thickness);
HSA_HOST_API StatusInt hsaVNFormRecipeLinear_getThickness(const vnformrecipe* r, double* thickness);
HSA_HOST_API StatusInt hsaVNFormRecipeLineString_getThickness(const vnformrecipe* r, double* thickness);
HSA_HOST_API StatusInt hsaVNFormRecipeArc_getThickness(const vnformrecipe* r, double* thickness);
HSA_HOST_API StatusInt hsaVNFormRecipe_setThicknessAbsolute(vnformrecipe* r, double thickness);
HSA_HOST_API StatusInt hsaVNFormRecipe_setTopFixedHeight(vnformrecipe* r, double height);
HSA_HOST_API StatusInt hsaVNFormRecipe_setFloorHeightRelative(vnformrecipe* r, double height);
HSA_HOST_API StatusInt hsaVNFormRecipe_offsetBase(vnformrecipe* r, double distance);
HSA_HOST_API StatusInt hsaVNFormRecipe_changeAlignment(vnformrecipe* r, int alignment);
HSA_HOST_API int hsaVNFormRecipe_getOffsetType(const vnformrecipe* r);  // 1 = -t, 2 = -t/2, 3
HSA_HOST_API StatusInt hsaVNFormRecipe_setOffsetType(vnformrecipe* r, int offsetType);
// Origin at the base start, x along the base, z up.
HSA_HOST_API StatusInt hsaVNFormRecipe_getLocalCoords(const vnformrecipe* r, Transform* t);
HSA_HOST_API StatusInt hsaVNFormRecipe_initLocalCoords(vnformrecipe* r, Transform* t = nullptr);

// Identity and symbology.
HSA_HOST_API uint32_t hsaVNFormRecipe_getLevel(const vnformrecipe* r);
HSA_HOST_API PlxModelRef* hsaVNFormRecipe_getModelRef(const vnformrecipe* r);
// The id of the element the recipe was read from or last saved as; 0 for one of neither.
HSA_HOST_API uint64_t hsaVNFormRecipe_getElementId(const vnformrecipe* r);
HSA_HOST_API StatusInt hsaVNFormRecipe_getIdList(const vnformrecipe* r, vnidlist** out);
HSA_HOST_API StatusInt hsaVNFormRecipe_setIdList(vnformrecipe* r, const vnidlist* ids);
HSA_HOST_API uint64_t hsaVNFormRecipe_getUniqueId(const vnformrecipe* r);
HSA_HOST_API StatusInt hsaVNFormRecipe_getSymbology(const vnformrecipe* r, int* colour, int* style, int* weight,
                                                    uint32_t* level);
HSA_HOST_API StatusInt hsaVNFormRecipe_getSymbology2(const vnformrecipe* r, int* colour, int* style, int* weight,
                                                     uint32_t* level);
HSA_HOST_API StatusInt hsaVNFormRecipe_getPartName(const vnformrecipe* r, wchar_t* buffer, int size);
HSA_HOST_API StatusInt hsaVNFormRecipe_getPartFamilyName(const vnformrecipe* r, wchar_t* buffer, int size);
HSA_HOST_API StatusInt hsaVNFormRecipe_setPartName(vnformrecipe* r, const wchar_t* part);
HSA_HOST_API StatusInt hsaVNFormRecipe_setPartNameCharString(vnformrecipe* r, const char* part);
HSA_HOST_API StatusInt hsaVNFormRecipe_setPartFamilyName(vnformrecipe* r, const wchar_t* family);
HSA_HOST_API StatusInt hsaVNFormRecipe_getPartRef(const vnformrecipe* r, vnpartref** out);
// The recipe's own symbology (what getSymbology2 answers) and part.
HSA_HOST_API StatusInt hsaVNFormRecipe_setSymbology2(vnformrecipe* r, int colour, int style, int weight,
                                                     uint32_t level);
HSA_HOST_API StatusInt hsaVNFormRecipe_setPartRef(vnformrecipe* r, const vnpartref* ref);

// Recipe properties {name, unit type (1 length, 2 area, 3 volume, 4 double, 5 integer,
// 6 date-time, other string), values}.
HSA_HOST_API StatusInt hsaVNFormRecipe_getPropertyList(const vnformrecipe* r, vnrecipepropertylist** out);
HSA_HOST_API vnrecipeproperty* hsaVNRecipePropertyList_getProperty(vnrecipepropertylist* list, int index);
HSA_HOST_API const wchar_t* hsaVNRecipeProperty_getName(const vnrecipeproperty* p);
HSA_HOST_API int hsaVNRecipeProperty_getUnitType(const vnrecipeproperty* p);
HSA_HOST_API const wchar_t* hsaVNRecipeProperty_getValue(const vnrecipeproperty* p, int index);  // null past the end
HSA_HOST_API void hsaVNRecipePropertyList_free(vnrecipepropertylist** list);

// Extra data of a kind (40: "PROPERTYNAME,<set>", "PROPERTY,<type>,<name>,<value>" lines). A
// recipe's are its own lines of the kind, else its element's.
HSA_HOST_API StatusInt hsaVNFormRecipe_getExtraData(const vnformrecipe* r, int kind, StringList** out);
HSA_HOST_API StatusInt hsaVNForm_getExtraData(const KCElementDescr* descr, int kind, StringList** out);
// Replaces the element's extra data of that kind (a null or empty list removes it).
HSA_HOST_API StatusInt hsaVNForm_setExtraData(KCElementDescr* descr, int kind, const StringList* lines);
// Replaces the recipe's own extra data of that kind (kept in its record, saved with it).
HSA_HOST_API StatusInt hsaVNFormRecipe_setExtraData(vnformrecipe* r, int kind, const StringList* lines);

// End and clip planes.
HSA_HOST_API vnplane* hsaVNFormRecipe_getPPlane(const vnformrecipe* r);  // owned by the recipe; null when none
HSA_HOST_API vnplane* hsaVNFormRecipe_getQPlane(const vnformrecipe* r);
HSA_HOST_API StatusInt hsaVNFormRecipe_setPPlane(vnformrecipe* r, const vnplane* plane);  // null removes
HSA_HOST_API StatusInt hsaVNFormRecipe_setQPlane(vnformrecipe* r, const vnplane* plane);
// Clip planes whose kind shares a bit with mask.
HSA_HOST_API StatusInt hsaVNFormRecipe_getClipPlanes(const vnformrecipe* r, int mask, vnplanelist** out);
// Appends the planes as clip planes of that kind (each keeps the side its normal points to);
// HSA_ERROR, nothing added, when a plane has no normal.
HSA_HOST_API StatusInt hsaVNFormRecipe_addClipPlanes(vnformrecipe* r, const vnplanelist* planes, int kind);
HSA_HOST_API int hsaVNPlaneList_getCount(const vnplanelist* list);
HSA_HOST_API const vnplane* hsaVNPlaneList_getPlane(const vnplanelist* list, int index);
HSA_HOST_API void hsaVNPlaneList_free(vnplanelist** list);

// Linear and arc recipes.
HSA_HOST_API StatusInt hsaVNFormRecipeLinear_getEndPoints(const vnformrecipe* r, DPoint3d* start, DPoint3d* end);
HSA_HOST_API StatusInt hsaVNFormRecipeLinear_getBaseLine(const vnformrecipe* r, DPoint3d* start, DPoint3d* end);
HSA_HOST_API StatusInt hsaVNFormRecipeLinear_setBaseLine(vnformrecipe* r, const DPoint3d* start, const DPoint3d* end);
// Planes of the left and right faces (normals pointing out of the form).
HSA_HOST_API StatusInt hsaVNFormRecipeLinear_getLeftAndRightPlane(const vnformrecipe* r, vnplane* left, vnplane* right);
// Radii of the inner and outer side cylinders.
HSA_HOST_API StatusInt hsaVNFormRecipeArc_getLeftAndRightCylinder(const vnformrecipe* r, double* leftRadius,
                                                                  double* rightRadius);
// The base of an arc recipe: centre, radius (positive), start angle and sweep (not 0, at most a
// full turn either way; counter-clockwise seen from above positive).
HSA_HOST_API StatusInt hsaVNFormRecipeArc_setBase(vnformrecipe* r, const DPoint3d* centre, double radius, double start,
                                                  double sweep);
// Turns an arc recipe into a line-string recipe through the points.
HSA_HOST_API StatusInt hsaVNFormRecipeArc_setLineString(vnformrecipe* r, const DPoint3d* points, int n);

// Features.
// A copy; each feature keeps the recipe as it was (its host, moved with it) for its quantity monitor.
HSA_HOST_API StatusInt hsaVNFormRecipe_getFeatureList(const vnformrecipe* r, vnfeaturelist** out);  // a copy
HSA_HOST_API StatusInt hsaVNFormRecipe_setFeatureList(vnformrecipe* r, const vnfeaturelist* list);  // copies
HSA_HOST_API StatusInt hsaVNFormRecipe_freeUnusedFeatures(vnformrecipe* r);  // drops suppressed features
HSA_HOST_API StatusInt hsaVNFormRecipe_stripFeaturesByTypeId(vnformrecipe* r, int typeId);
HSA_HOST_API StatusInt hsaVNFormRecipe_duplicate(vnformrecipelist** out, const vnformrecipe* r);  // new identity
HSA_HOST_API StatusInt hsaVNFormRecipe_duplicateId(vnformrecipe** out, const vnformrecipe* r);    // keeps it
HSA_HOST_API StatusInt hsaVNFormRecipe_transform(vnformrecipe* r, const Transform* t);
HSA_HOST_API void hsaVNFormRecipe_free(vnformrecipe** r);

HSA_HOST_API vnfeaturelist* hsaVNFeatureList_construct();
HSA_HOST_API StatusInt hsaVNFeatureList_prepend(vnfeaturelist* list, vnfeature* f);  // takes over
HSA_HOST_API StatusInt hsaVNFeatureList_append(vnfeaturelist* list, vnfeature* f);   // takes over
HSA_HOST_API vnfeature* hsaVNFeatureList_getFeature(vnfeaturelist* list, int index);
HSA_HOST_API vnfeature* hsaVNFeatureList_unlink(vnfeaturelist* list, vnfeature* f);  // caller owns it then
HSA_HOST_API StatusInt hsaVNFeatureList_transform(vnfeaturelist* list, const Transform* t);
// The recipe and a feature list read from it (or none), moved as hsaVNFormRecipe_transform and
// hsaVNFeatureList_transform move them; what they still share is moved once.
HSA_HOST_API StatusInt hsaVNFormRecipe_transformWithFeatures(vnformrecipe* r, vnfeaturelist* list, const Transform* t);
HSA_HOST_API void hsaVNFeatureList_free(vnfeaturelist** list);

HSA_HOST_API vnfeature* hsaVNFeature_construct(int typeId);
HSA_HOST_API int hsaVNFeature_getTypeId(const vnfeature* f);
HSA_HOST_API StatusInt hsaVNFeature_setTypeId(vnfeature* f, int typeId);
HSA_HOST_API bool hsaVNFeature_hasMatchingTypeId(const vnfeature* f, int typeId);
HSA_HOST_API int hsaVNFeature_getMode(const vnfeature* f);
HSA_HOST_API StatusInt hsaVNFeature_setMode(vnfeature* f, int mode);  // 1-6
HSA_HOST_API int hsaVNFeature_getSweep(const vnfeature* f);
HSA_HOST_API StatusInt hsaVNFeature_setSweep(vnfeature* f, int sweep);  // 1, 2 one way, 3 both
HSA_HOST_API int hsaVNFeature_getSweepMode(const vnfeature* f);
HSA_HOST_API StatusInt hsaVNFeature_getDirection(const vnfeature* f, DVec3d* dir);  // length = depth
HSA_HOST_API StatusInt hsaVNFeature_setDirection(vnfeature* f, const DVec3d* dir);
HSA_HOST_API bool hsaVNFeature_getSuppressed(const vnfeature* f);
HSA_HOST_API StatusInt hsaVNFeature_setSuppressed(vnfeature* f, bool on);
HSA_HOST_API bool hsaVNFeature_getInfinite(const vnfeature* f);
HSA_HOST_API StatusInt hsaVNFeature_setInfinite(vnfeature* f, bool on);
HSA_HOST_API bool hsaVNFeature_isClipPlane(const vnfeature* f);
HSA_HOST_API StatusInt hsaVNFeature_setClipPlane(vnfeature* f, bool on);
// Makes the feature a clip by that plane: it cuts away what lies behind the plane's normal.
HSA_HOST_API StatusInt hsaVNFeature_setClipPlane(vnfeature* f, const vnplane* plane);
// The plane of a clip by a plane (set above with a plane); an error for any other feature.
HSA_HOST_API StatusInt hsaVNFeature_getClipPlane(const vnfeature* f, vnplane* plane);
HSA_HOST_API StatusInt hsaVNFeature_getName(const vnfeature* f, wchar_t* buffer, int size);
HSA_HOST_API StatusInt hsaVNFeature_setName(vnfeature* f, const wchar_t* name);
HSA_HOST_API int hsaVNFeature_getFaceId(const vnfeature* f);  // 0 = none
HSA_HOST_API int hsaVNFeature_getSequenceNumber(const vnfeature* f);
HSA_HOST_API StatusInt hsaVNFeature_duplicate(vnfeature** out, const vnfeature* f);
HSA_HOST_API StatusInt hsaVNFeature_transform(vnfeature* f, const Transform* t);
HSA_HOST_API StatusInt hsaVNFeature_move(vnfeature* f, const DVec3d* delta);
HSA_HOST_API void hsaVNFeature_free(vnfeature** f);

// Compound forms (leaves = the layers).
HSA_HOST_API StatusInt hsaVNCompoundFormList_constructFromElmdscr(vncompoundformlist** out,
                                                                  const KCElementDescr* descr);
HSA_HOST_API StatusInt hsaVNCompoundFormList_constructFromElmdscrDeep(vncompoundformlist** out,
                                                                      const KCElementDescr* descr);
// The compound form the recipe's form is a member of; of a form of its own, one of that form alone.
HSA_HOST_API StatusInt hsaVNCompoundFormList_constructFromFormRecipe(vncompoundformlist** out, const vnformrecipe* r);
// Import: one compound form of the recipes (copied) with level, symbology, part and name.
HSA_HOST_API StatusInt hsaVNCompoundFormList_constructFromForms(vncompoundformlist** out,
                                                                const vnformrecipelist* recipes, uint32_t level,
                                                                int colour, int style, int weight,
                                                                const wchar_t* family, const wchar_t* part,
                                                                const wchar_t* name);
HSA_HOST_API vncompoundform* hsaVNCompoundFormList_getCompoundForm(vncompoundformlist* list, int index);
HSA_HOST_API void hsaVNCompoundFormList_free(vncompoundformlist** list);
HSA_HOST_API StatusInt hsaVNCompoundForm_getLeaves(const vncompoundform* cf, vnformrecipelist** out);  // a copy
HSA_HOST_API int hsaVNCompoundForm_getLeafCount(const vncompoundform* cf);  // 0 without leaves
HSA_HOST_API StatusInt hsaVNCompoundForm_transform(vncompoundform* cf, const Transform* t);
HSA_HOST_API StatusInt hsaVNCompoundForm_duplicate(vncompoundform** out, const vncompoundform* cf);
HSA_HOST_API uint64_t hsaVNCompoundForm_getId(const vncompoundform* cf);
HSA_HOST_API void hsaVNCompoundForm_free(vncompoundform** cf);

// Lookups and writes in a model.
HSA_HOST_API StatusInt hsaVNModelRef_readCompoundFormById(PlxModelRef* model, uint64_t id, vncompoundform** out);
HSA_HOST_API StatusInt hsaVNModelRef_readFormRecipeListById(PlxModelRef* model, uint64_t id, vnformrecipelist** out,
                                                            int mask = 63);
HSA_HOST_API StatusInt hsaVNModelRef_readFormRecipeListByIdList(PlxModelRef* model, const vnidlist* ids,
                                                                vnformrecipelist** out);
HSA_HOST_API bool hsaVNModelRef_isCompoundFormMember(PlxModelRef* model, uint64_t elementId, uint64_t* compoundId);
// One form element per recipe; the recipes take the written identities.
HSA_HOST_API bool hsaVNModelRef_saveFormRecipeList(PlxModelRef* model, vnformrecipelist* list);
// One compound-form element per compound form.
HSA_HOST_API StatusInt hsaVNModelRef_addCompoundFormList(PlxModelRef* model, vncompoundformlist* list, int = 1);
HSA_HOST_API uint32_t hsaModelRef_getNextGraphicGroup(PlxModelRef* model);
// The graphic group of the form element hsaVNModelRef_saveFormRecipeList writes (0: none).
HSA_HOST_API StatusInt hsaVNFormRecipe_setGraphicGroup(vnformrecipe* r, uint32_t group);
HSA_HOST_API uint32_t hsaModelRef_advanceGraphicGroup(PlxModelRef* model);
