#pragma once
// Dialog manager without a screen: hooks published by id, dialogs built from resource files,
// items bound to fields of published records, file dialogs answered from a queue.
#include <hsa/core/status.h>
#include <cstdint>

struct HsaDialogBox;
struct HsaDialogItem;
struct StringList;
struct HsaTreeModel;

// Item types.
enum HsaItemType : int {
  HSA_ITEM_TEXT = 1,
  HSA_ITEM_MULTILINETEXT = 2,
  HSA_ITEM_LABEL = 3,
  HSA_ITEM_TOGGLE = 4,
  HSA_ITEM_OPTIONBUTTON = 5,
  HSA_ITEM_PUSHBUTTON = 6,
  HSA_ITEM_LISTBOX = 7,
  HSA_ITEM_TREE = 8,
  HSA_ITEM_SCALE = 9,
  HSA_ITEM_GROUPBOX = 10,
};

// Message types sent to hooks.
inline constexpr int HSA_DMSG_DIALOG_INIT = 1;
inline constexpr int HSA_DMSG_ITEM_CREATE = 50;
inline constexpr int HSA_DMSG_ITEM_DESTROY = 51;
inline constexpr int HSA_DMSG_ITEM_BUTTON = 54;
inline constexpr int HSA_DMSG_ITEM_55 = 55;
inline constexpr int HSA_DMSG_ITEM_TEXTCHANGED = 61;
inline constexpr int HSA_DMSG_ITEM_ACTIVATE = 70;
inline constexpr int HSA_DMSG_ITEM_STATECHANGED = 71;
inline constexpr int HSA_DMSG_SCALE_VALUETEXT = 0x73636c65;  // 'scle', sub-code 50

struct DialogHookMessage {
  int messageType = 0;
  int subCode = 0;
  HsaDialogBox* dialog = nullptr;
  int dialogId = 0;
  HsaDialogItem* item = nullptr;  // null for dialog messages
  int itemType = 0;
  int itemId = 0;
  int state = 0;
  bool handled = false;
  int row = -1, column = -1;  // location cursor (trees, list boxes)
};

using HsaDialogHookFunc = void (*)(DialogHookMessage* message);
struct HsaDialogHookInfo {
  int hookId;
  HsaDialogHookFunc function;
};

HSA_HOST_API StatusInt hsaDialog_hookPublish(int count, const HsaDialogHookInfo* table);
HSA_HOST_API void* hsaCExpression_initializeSet(int, int, int);
// Binds variableName to (type of the caller's resource file, record); unknown type: HSA_ERROR.
HSA_HOST_API StatusInt hsaDialog_publishComplexVariable(void* symbolSet, const char* typeName, const char* variableName,
                                                        void* record);
// Builds the dialog from the caller's resource file: 50 to every item hook, then 1 to the dialog hook.
HSA_HOST_API HsaDialogBox* hsaDialog_open(int dialogId, void* = nullptr, void* = nullptr);
// After the current hook returns: 51 to every item hook, then the dialog is gone.
HSA_HOST_API void hsaDialog_closeCommandQueue(HsaDialogBox* dialog);
HSA_HOST_API StatusInt hsaDialog_fileOpen(wchar_t* pathOut, const wchar_t* title, const wchar_t* filter,
                                          const wchar_t* initialName, const wchar_t* defaultFolder, int = 0);
HSA_HOST_API StatusInt hsaDialog_fileCreate(wchar_t* pathOut, const wchar_t* title, const wchar_t* filter,
                                            const wchar_t* initialName, const wchar_t* defaultFolder, int = 0);
HSA_HOST_API void hsaDialogMessage_setHandled(DialogHookMessage* message, bool handled);

HSA_HOST_API HsaDialogItem* hsaDialog_getItemByTypeAndId(HsaDialogBox* dialog, int itemType, int itemId);
HSA_HOST_API int hsaDialog_getId(const HsaDialogBox* dialog);
HSA_HOST_API StatusInt hsaDialog_getTitle(const HsaDialogBox* dialog, wchar_t* buffer, int size);
HSA_HOST_API StatusInt hsaDialog_setTitle(HsaDialogBox* dialog, const wchar_t* title);
HSA_HOST_API StatusInt hsaDialog_synchronizeItems(HsaDialogBox* dialog);
HSA_HOST_API StatusInt hsaDialogItem_setEnabled(HsaDialogItem* item, bool enabled);
HSA_HOST_API StatusInt hsaDialogItem_setVisible(HsaDialogItem* item, bool visible);
HSA_HOST_API StatusInt hsaDialogItem_setLabel(HsaDialogItem* item, const wchar_t* label);
HSA_HOST_API StatusInt hsaDialogItem_getText(const HsaDialogItem* item, wchar_t* buffer, int size);
// Sets the shown text; does not write the bound field.
HSA_HOST_API StatusInt hsaDialogItem_setText(HsaDialogItem* item, const wchar_t* text);
// Re-reads the bound field into the item.
HSA_HOST_API StatusInt hsaDialogItem_synchronize(HsaDialogItem* item);

// 0, or 1 when the item is no list box.
HSA_HOST_API int hsaListBox_setStringList(HsaDialogItem* item, StringList* list);
HSA_HOST_API StringList* hsaListBox_getStringList(HsaDialogItem* item);
// Selected rows into rows (at most max); answers the count.
HSA_HOST_API int hsaListBox_getSelection(HsaDialogItem* item, int* rows, int max);
HSA_HOST_API StatusInt hsaListBox_selectRow(HsaDialogItem* item, int row, bool select);
HSA_HOST_API StatusInt hsaListBox_redraw(HsaDialogItem* item);

struct HsaTreeNode;
struct HsaIconSpec {
  uint32_t type;
  int32_t id;
};
HSA_HOST_API HsaTreeModel* hsaTreeModel_create(int columns);
HSA_HOST_API void hsaTreeModel_destroy(HsaTreeModel* model);
// parent null = root; texts holds one text per column.
HSA_HOST_API HsaTreeNode* hsaTreeModel_appendChild(HsaTreeModel* model, HsaTreeNode* parent,
                                                   const wchar_t* const* texts, HsaIconSpec icon);
// Cell text of the visible row (depth-first order) and column; null out of range.
HSA_HOST_API const wchar_t* hsaTreeModel_getCell(HsaTreeModel* model, int row, int column);
// The icon of the visible row (depth-first order); HSA_ERROR out of range.
HSA_HOST_API StatusInt hsaTreeModel_getIcon(HsaTreeModel* model, int row, HsaIconSpec* icon);
HSA_HOST_API StatusInt hsaTreeModel_setIcon(HsaTreeModel* model, int row, HsaIconSpec icon);
HSA_HOST_API StatusInt hsaTree_setModel(HsaDialogItem* item, HsaTreeModel* model);
HSA_HOST_API HsaTreeModel* hsaTree_getModel(HsaDialogItem* item);
HSA_HOST_API StatusInt hsaTree_getLocationCursor(HsaDialogItem* item, int* row, int* column);
HSA_HOST_API StatusInt hsaTree_redraw(HsaDialogItem* item);
HSA_HOST_API void hsaScaleItem_setValueText(DialogHookMessage* message, const wchar_t* text);
