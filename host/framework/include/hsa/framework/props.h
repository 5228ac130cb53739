#pragma once
// Host property sets of elements (`propertySets`) and symbology records.
#include <hsa/framework/types.h>

// Property sets. Value types: 1 text, 2 int16, 3 int32, 4 double.
HSA_HOST_API StatusInt hsaVNPropertySetList_constructFromElmdscr(vnpropertysetlist** out, const KCElementDescr* descr);
HSA_HOST_API vnpropertysetlist* hsaVNPropertySetList_create();
HSA_HOST_API StatusInt hsaVNPropertySetList_append(vnpropertysetlist* list, vnpropertyset* set);  // takes over
HSA_HOST_API vnpropertyset* hsaVNPropertySetList_getPropertySet(vnpropertysetlist* list, int index);
HSA_HOST_API void hsaVNPropertySetList_free(vnpropertysetlist** list);
// Writes the sets as the element's `propertySets` (a null or empty list removes them).
HSA_HOST_API StatusInt hsaVNPropertySetList_setOnElement(const vnpropertysetlist* list, KCElementDescr* descr);
HSA_HOST_API vnpropertyset* hsaVNPropertySet_create(const wchar_t* name);
HSA_HOST_API void hsaVNPropertySet_free(vnpropertyset** set);
HSA_HOST_API const char* hsaVNPropertySet_getName(const vnpropertyset* set);  // UTF-8, owned by the set
// units: an IFC measure type name or null; value: text for type 1, else its decimal form.
HSA_HOST_API StatusInt hsaVNPropertySet_addProperty(vnpropertyset* set, const wchar_t* name, const wchar_t* units,
                                                    int type, const wchar_t* value);
HSA_HOST_API vnpropertylist* hsaVNPropertySet_getProperties(vnpropertyset* set);  // owned by the set
HSA_HOST_API vnproperty* hsaVNPropertyList_getProperty(vnpropertylist* node);
HSA_HOST_API vnpropertylist* hsaVNPropertyList_getNext(vnpropertylist* node);
HSA_HOST_API const wchar_t* hsaVNProperty_getName(const vnproperty* p);
HSA_HOST_API vnpropertyvalue* hsaVNProperty_getValue(vnproperty* p);  // null without a value
HSA_HOST_API int hsaVNPropertyValue_getType(const vnpropertyvalue* v);
HSA_HOST_API const wchar_t* hsaVNPropertyValue_getStringValue(const vnpropertyvalue* v);
HSA_HOST_API int16_t hsaVNPropertyValue_getInt16Value(const vnpropertyvalue* v);
HSA_HOST_API int32_t hsaVNPropertyValue_getInt32Value(const vnpropertyvalue* v);
HSA_HOST_API double hsaVNPropertyValue_getDoubleValue(const vnpropertyvalue* v);
HSA_HOST_API const wchar_t* hsaVNPropertyValue_getUnits(const vnpropertyvalue* v);  // null when none

// Symbology {colour, style, weight, level id or level name, material}.
HSA_HOST_API StatusInt hsaVNSymbologyList_construct(vnsymbologylist** out);  // one default symbology
HSA_HOST_API vnsymbology* hsaVNSymbologyList_getSymbology(vnsymbologylist* list, int index);
HSA_HOST_API StatusInt hsaVNSymbologyList_setColor(vnsymbologylist* list, int colour);  // every member
HSA_HOST_API StatusInt hsaVNSymbologyList_setStyle(vnsymbologylist* list, int style);
HSA_HOST_API void hsaVNSymbologyList_free(vnsymbologylist** list);
// Moves the members of *other to the end of list and frees *other.
HSA_HOST_API StatusInt hsaVNSymbologyList_append(vnsymbologylist* list, vnsymbologylist** other);
// The symbology of a line element (type 3, 4, 11, 12, 15, 16, 27).
HSA_HOST_API StatusInt hsaVNElement_getSymbology(const KCElementDescr* descr, int, vnsymbologylist** out);
HSA_HOST_API int hsaVNSymbology_getColor(const vnsymbology* s);
HSA_HOST_API StatusInt hsaVNSymbology_setColor(vnsymbology* s, int colour);
HSA_HOST_API uint32_t hsaVNSymbology_getLevel(const vnsymbology* s);
// The level id in the model, by id or by name; create 1 makes a missing named level. 0 when none.
HSA_HOST_API uint32_t hsaVNSymbology_getLevelId(vnsymbology* s, PlxModelRef* model, int create);
HSA_HOST_API StatusInt hsaVNSymbology_setLevelNameCharString(vnsymbology* s, const char* name);
HSA_HOST_API StatusInt hsaVNSymbology_setLevelNameWideCharString(vnsymbology* s, const wchar_t* name);
HSA_HOST_API StatusInt hsaVNSymbology_getMaterialName(const vnsymbology* s, wchar_t* buffer, int size);
HSA_HOST_API StatusInt hsaVNSymbology_getAll(const vnsymbology* s, int* colour, int* style, int* weight,
                                             uint32_t* level);
HSA_HOST_API StatusInt hsaVNSymbology_setAll2(vnsymbology* s, int colour, int style, int weight, uint32_t level);
