#pragma once
// Host-private side of the dialog manager: the completion bar's dialog and the driver that
// scripts and tests use in place of a user.
#include <hsa/core/dialog.h>

#include <string>
#include <vector>

namespace hsa::core {

HsaDialogBox* CreateBarDialog(int id, const std::wstring& text);
void DestroyBarDialog(HsaDialogBox* dialog);
HsaDialogBox* FindOpenDialog(int id);
void CloseCompletionBar();
int ItemTypeFromName(const std::string& name);  // 0 when unknown

// Driver operations; false with a reason when the dialog or item is missing or the value invalid.
bool DriveSet(int dialogId, int itemType, int itemId, const std::wstring& value, std::string& error);
bool DrivePush(int dialogId, int itemType, int itemId, std::string& error);
bool DriveSelect(int dialogId, int itemId, const std::vector<int>& rows, std::string& error);
bool DriveClick(int dialogId, int itemId, int row, int column, std::string& error);
bool DriveSend(int dialogId, int itemType, int itemId, int message, int state, std::string& error);
bool DriveClose(int dialogId, std::string& error);
std::vector<int> OpenDialogIds();
// Item text as shown (text items), or the state as text (toggles, options, scales).
bool ItemValue(int dialogId, int itemType, int itemId, std::wstring& value);

void* PublishedRecord(const std::string& variableName);
void ResetDialogs();

}  // namespace hsa::core
