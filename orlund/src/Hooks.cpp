// Dialog hooks shared by the plug-in's dialogs: closing buttons, the message-55 claim and the
// string lists behind the part-mapping dialog's list boxes.
#include <orlund/Plugin.h>

#include <hsa/core/list.h>

namespace {

// Members per display row of the part-mapping dialog's list boxes: the table (family, part,
// class), the family and part choices, the IFC classes.
int MembersPerRow(int listBoxId) {
  switch (listBoxId) {
    case 2:
      return 3;
    case 3:
      return 2;
    default:
      return 1;
  }
}

void CloseOn(DialogHookMessage* message, int messageType) {
  if (!message || message->messageType != messageType) return;
  hsaDialog_closeCommandQueue(message->dialog);
  message->handled = true;
}

}  // namespace

void VNIfcHook_acceptMessage55(DialogHookMessage* message) {
  if (message && message->messageType == HSA_DMSG_ITEM_55) message->handled = true;
}

void VNIfcHook_closeOnButton(DialogHookMessage* message) { CloseOn(message, HSA_DMSG_ITEM_ACTIVATE); }

void VNIfcHook_closeOnMessage54(DialogHookMessage* message) { CloseOn(message, HSA_DMSG_ITEM_BUTTON); }

void VNIfcHook_listBoxStrings(DialogHookMessage* message) {
  if (!message || !message->item) return;
  if (message->messageType == HSA_DMSG_ITEM_CREATE) {
    StringList* list = hsaStringList_create(0, MembersPerRow(message->itemId));
    if (hsaListBox_setStringList(message->item, list) != 0) hsaStringList_destroy(list);
    message->handled = true;
  } else if (message->messageType == HSA_DMSG_ITEM_DESTROY) {
    StringList* list = hsaListBox_getStringList(message->item);
    hsaListBox_setStringList(message->item, nullptr);
    hsaStringList_destroy(list);
    message->handled = true;
  }
}

void VNIfcHook_mappingReloadParts(DialogHookMessage* message) {
  if (message && message->messageType == HSA_DMSG_ITEM_BUTTON) VNIfcPartMapDlg_fillPartLists(message->dialog);
}
