#pragma once
// Framework system queries, entity classes, identities, wide-string lists, item lists, streams.
#include <string>

#include <hsa/framework/types.h>

// System.
HSA_HOST_API StatusInt hsaVNSystem_getVNVersionString(wchar_t* buffer, int size);
HSA_HOST_API bool hsaVNSystem_getIsVerticalLoaded();
HSA_HOST_API void hsaVNSystem_setOverrideDependency(int on);
HSA_HOST_API int hsaVNSystem_getFormDisplayMode();
HSA_HOST_API vnapplication* hsaVNApplicationClass_getSingleTon();
HSA_HOST_API void hsaVNApplication_setReportLeaks(vnapplication* app, int level);
HSA_HOST_API double hsaVNCfg_getSpaceSenseDistance();
HSA_HOST_API double hsaVNCfg_getAsmMateReach();
HSA_HOST_API double hsaVNCfg_getSpaceGapTolerance();
HSA_HOST_API void VNHandlerRegistry_clearHandlerCaches(int which = 0);  // every cache, whatever `which`
// First 16 bytes of the SHA-256 of the bytes.
HSA_HOST_API void hsaVNMath_hashMem(const void* bytes, size_t length, uint8_t hash[16]);

// Entity classes: pooled fixed-size records.
HSA_HOST_API StatusInt hsaVNClassRegistry_registerClass(vnclassdescr* cls);  // twice: HSA_ERROR
HSA_HOST_API StatusInt hsaVNClassRegistry_unRegisterClass(vnclassdescr* cls);
HSA_HOST_API void hsaVNClassRegistry_setPauseLeaks(int on);
HSA_HOST_API void* hsaVNEntityClass_newRecord(vnclassdescr* cls);  // zeroed; null when the pool is in use
// Back to the scrap yard; HSA_ERROR (refused, the caller then frees it) when the yard is full.
HSA_HOST_API StatusInt hsaVNEntityClass_addToScrapYard(vnclassdescr* cls, void* record);
HSA_HOST_API void hsaVNEntityClass_freeMem(void* record);
HSA_HOST_API void hsaVNEntityClass_compress(vnclassdescr* cls);  // drops idle records
HSA_HOST_API void hsaVNEntityClass_setReportLeaks(int level);

// Ids. Text form: decimal values joined by "-", each followed by "{GUID}" when it has one.
HSA_HOST_API StatusInt hsaVNIdList_construct(vnidlist** out, uint64_t value);
HSA_HOST_API StatusInt hsaVNIdList_constructGloballyUnique(vnidlist** out);
HSA_HOST_API StatusInt hsaVNIdList_constructFromGuidString(vnidlist** out, const wchar_t* ifc22);
HSA_HOST_API StatusInt hsaVNIdList_constructFromString(vnidlist** out, const wchar_t* text);
// One virtual id standing for a named part of an element (a stair's "Flight.1"): its text form is
// the name, it has no element value (hsaVNId_getValueAssoc fails) and compares by name.
HSA_HOST_API StatusInt hsaVNIdList_constructFromName(vnidlist** out, const wchar_t* name);
HSA_HOST_API StatusInt hsaVNIdList_constructFromElmdscr(vnidlist** out, const KCElementDescr* descr);
HSA_HOST_API StatusInt hsaVNIdList_constructFromElement(vnidlist** out, ElementRefBase* ref, PlxModelRef* model);
HSA_HOST_API StatusInt hsaVNIdList_duplicate(vnidlist** out, const vnidlist* list);
HSA_HOST_API void hsaVNIdList_free(vnidlist** list);
HSA_HOST_API StatusInt hsaVNIdList_append(vnidlist* list, const vnidlist* tail);
HSA_HOST_API StatusInt hsaVNIdList_reverse(vnidlist* list);
HSA_HOST_API vnid* hsaVNIdList_getId(vnidlist* list, int index);                     // null out of range
HSA_HOST_API StatusInt hsaVNIdList_getString(const vnidlist* list, wchar_t** text);  // hsaVNIdClass_freeMem
// The text hsaVNIdList_getString gives, appended to text; HSA_ERROR, text untouched, when it fails.
HSA_HOST_API StatusInt hsaVNIdList_appendString(const vnidlist* list, std::wstring& text);
// The text form of the element's ids, as hsaVNIdList_constructFromElmdscr and hsaVNIdList_getString
// give it, appended to text without making the list; HSA_ERROR, text untouched, when they fail.
HSA_HOST_API StatusInt hsaVNIdList_appendElmdscrString(const KCElementDescr* descr, std::wstring& text);
HSA_HOST_API void hsaVNIdClass_freeMem(void* memory);
// Total order: values, then GUID bytes (none first), then length.
HSA_HOST_API int hsaVNIdList_compare(const vnidlist* a, const vnidlist* b);
// Values only; 0 = the same element.
HSA_HOST_API int hsaVNIdList_compareAssoc(const vnidlist* a, const vnidlist* b);
// A hash of what hsaVNIdList_compare compares: lists that compare equal hash alike (0 for null).
HSA_HOST_API uint64_t hsaVNIdList_hash(const vnidlist* list);
// Resolves the path (attachment ids first) to the element; model = where the path starts (null: active).
HSA_HOST_API StatusInt hsaVNIdList_getModelData2(const vnidlist* list, PlxModelRef* model, KCElementDescr** out,
                                                 PlxModelRef** elementModel = nullptr);
HSA_HOST_API StatusInt hsaVNElmdscr_constructFromIdList(KCElementDescr** out, const vnidlist* list, PlxModelRef* model);
HSA_HOST_API StatusInt hsaVNId_getValueAssoc(const vnid* id, uint64_t* value);  // HSA_ERROR for virtual ids
HSA_HOST_API bool hsaVNId_hasGuid(const vnid* id);
HSA_HOST_API StatusInt hsaVNId_setGuid(vnid* id, const GUID* guid);
HSA_HOST_API StatusInt hsaVNId_getGuidString(const vnid* id, wchar_t* buffer, int size = 23);
// Stores the ids on the element record.
HSA_HOST_API StatusInt hsaVNId_setOnDescr(const vnidlist* ids, KCElementDescr* descr);
// Stores the ids on the element at a position of the model (read, given the ids and rewritten in
// place) and on the descriptor, as hsaVNId_setOnDescr on a fresh read, hsaElmdscr_rewriteByModelRef
// of it and hsaVNId_setOnDescr on the descriptor do. The status is the rewrite's.
HSA_HOST_API StatusInt hsaVNId_storeOnElement(const vnidlist* ids, KCElementDescr* descr, PlxModelRef* model,
                                              uint32_t position);
// "8-4-4-4-12" hexadecimal, braces optional.
HSA_HOST_API StatusInt hsaVNCharArray_setVNGUID(GUID* out, const char* text);
HSA_HOST_API StatusInt hsaVNWString_setVNGUID(GUID* out, const wchar_t* text);

// Wide-string lists (narrow texts are UTF-8).
HSA_HOST_API StatusInt hsaVNWStringList_constructFromCharString(vnwstringlist** out, const char* text);
HSA_HOST_API StatusInt hsaVNWStringList_constructFromWideCharString(vnwstringlist** out, const wchar_t* text);
HSA_HOST_API StatusInt hsaVNWStringList_append(vnwstringlist* list, const wchar_t* text);
// Moves the members of *other to the end of list and frees *other (null);
// a list is not appended to itself.
HSA_HOST_API StatusInt hsaVNWStringList_appendList(vnwstringlist* list, vnwstringlist** other);
HSA_HOST_API void hsaVNWStringList_free(vnwstringlist** list);
HSA_HOST_API const wchar_t* hsaVNWStringList_getFirst(const vnwstringlist* list);  // null when empty
// Members joined by separator; freed with hsaVNWStringClass_freeMem.
HSA_HOST_API StatusInt hsaVNWStringList_getWideCharString(const vnwstringlist* list, const wchar_t* separator,
                                                          wchar_t** text);
// The member equal to text (exact), or null.
HSA_HOST_API const wchar_t* hsaVNWStringList_getNodeByWideCharString(const vnwstringlist* list, const wchar_t* text);
// Member-wise in UTF-16 order; a shorter list that is a prefix comes first.
HSA_HOST_API int hsaVNWStringList_compare(const vnwstringlist* a, const vnwstringlist* b);
HSA_HOST_API StatusInt hsaVNWString_getCharString(const wchar_t* text, char** utf8);  // hsaVNWStringClass_freeMem
HSA_HOST_API void hsaVNWStringClass_freeMem(void* memory);

// Any framework list handle: its number of members (0 for null).
HSA_HOST_API int hsaVNEntityList_getCount(const void* list);

// Item lists: caller records, each with a free function.
using VNItemFreeFunc = void (*)(void* record);
using VNItemKeyFunc = double (*)(const void* record);
HSA_HOST_API vnitemlist* hsaVNItemList_construct();
HSA_HOST_API StatusInt hsaVNItemList_append(vnitemlist* list, void* record, VNItemFreeFunc freeFn);
HSA_HOST_API void* hsaVNItemList_getVal(const vnitemlist* list, int index);
// Ascending by key, stable; the real host's options change nothing here.
HSA_HOST_API StatusInt hsaVNItemList_sortOnDoubleVal(vnitemlist* list, VNItemKeyFunc key, int options = 0,
                                                     int flags = 0);
HSA_HOST_API void hsaVNItemList_free(vnitemlist** list);  // frees every record with its function

// Streams of an "_IFC1" cell (its `stream` text).
HSA_HOST_API StatusInt hsaVNStreamList_constructFromCell(vnstreamlist** out, const KCElementDescr* cell);
struct vnstream;
HSA_HOST_API vnstream* hsaVNStreamList_getStream(vnstreamlist* list, int index = 0);
HSA_HOST_API StatusInt hsaVNStream_setEncoding(vnstream* stream, int encoding);
// Written as UTF-8 through a temporary file and a rename; mode "w".
HSA_HOST_API StatusInt hsaVNStream_toFile2(vnstream* stream, const wchar_t* path, const wchar_t* mode);
HSA_HOST_API void hsaVNStreamList_free(vnstreamlist** list);
