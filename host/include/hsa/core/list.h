#pragma once
// List models (tables of text cells), string lists, balanced trees of caller records.
#include <hsa/core/status.h>
#include <cstddef>

struct ListModel;
struct ListRow;
struct ListCell;

HSA_HOST_API ListModel* hsaListModel_create(int columns);
// destroyRows true frees the rows as well (they belong to the list anyway).
HSA_HOST_API void hsaListModel_destroy(ListModel* list, bool destroyRows = true);
HSA_HOST_API ListModel* hsaListModel_copy(const ListModel* list);  // deep
HSA_HOST_API int hsaListModel_getRowCount(const ListModel* list);
HSA_HOST_API int hsaListModel_getColumnCount(const ListModel* list);
HSA_HOST_API ListRow* hsaListModel_getRowAtIndex(const ListModel* list, int row);  // null out of range
HSA_HOST_API ListCell* hsaListModel_getCellAtIndexes(const ListModel* list, int row, int column);
// The text of that cell, in one call: null for a missing cell or one never given a text.
HSA_HOST_API const wchar_t* hsaListModel_getCellText(const ListModel* list, int row, int column);
// Takes the row; index -1 appends.
HSA_HOST_API StatusInt hsaListModel_insertRow(ListModel* list, ListRow* row, int index);
HSA_HOST_API StatusInt hsaListModel_removeRow(ListModel* list, ListRow* row, bool destroy);
HSA_HOST_API ListRow* hsaListRow_create(ListModel* list);  // a row of empty cells, not yet inserted
HSA_HOST_API void hsaListRow_destroy(ListRow* row);
HSA_HOST_API ListCell* hsaListRow_getCellAtIndex(const ListRow* row, int column);
HSA_HOST_API const wchar_t* hsaListCell_getDisplayText(const ListCell* cell);            // null when never given one
HSA_HOST_API StatusInt hsaListCell_setDisplayText(ListCell* cell, const wchar_t* text);  // copies; null = none

struct StringList;
HSA_HOST_API StringList* hsaStringList_create(int count, int membersPerRow = 1);
HSA_HOST_API void hsaStringList_destroy(StringList* list);
HSA_HOST_API int hsaStringList_getCount(const StringList* list);
HSA_HOST_API const wchar_t* hsaStringList_getMember(const StringList* list, int index);  // null out of range
HSA_HOST_API StatusInt hsaStringList_insertMember(StringList* list, const wchar_t* text, int index);  // -1 end
HSA_HOST_API StatusInt hsaStringList_setMember(StringList* list, int index, const wchar_t* text);
HSA_HOST_API StatusInt hsaStringList_deleteMember(StringList* list, int index);

// Balanced trees of caller records, ordered by a compare function on the key.
struct AvlTree;
using AvlCompareFunc = int (*)(const void* keyA, const void* keyB);
using AvlReleaseFunc = void (*)(void* record);
using AvlTraverseFunc = int (*)(void* record, void* data);  // non-zero stops
inline constexpr int HSA_AVL_DUPLICATE = -2;

// keyType 7: the key lies at keyOffset inside each record; compare gets pointers to the keys.
HSA_HOST_API StatusInt hsaAvlTree_initExtended(AvlTree** tree, int keyType, size_t keyOffset, AvlCompareFunc compare,
                                               AvlReleaseFunc release);
// 0, or HSA_AVL_DUPLICATE for an equal record (nothing inserted).
HSA_HOST_API int hsaAvlTree_insert(AvlTree* tree, void* record);
HSA_HOST_API void* hsaAvlTree_search(AvlTree* tree, const void* key);
HSA_HOST_API StatusInt hsaAvlTree_traverse(AvlTree* tree, AvlTraverseFunc fn, void* data);  // in order
HSA_HOST_API int hsaAvlTree_getCount(const AvlTree* tree);
// Release per record, then the tree; nulls it.
HSA_HOST_API void hsaAvlTree_free(AvlTree** tree);
