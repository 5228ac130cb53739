// Work that comes with later steps of the plug-in: one line each, removed by the change that
// builds it. Each says that it is not built yet and never reports success for work it did not
// do: the checks answer false, so no command goes on as if they had passed.
// clang-format off
#include <orlund/ModelWalk.h>
#include <orlund/Messages.h>
#include <orlund/Plugin.h>

#include <initializer_list>

namespace {
void NotBuilt(const wchar_t* what) { VNIfcApp_logMessage(VNIfcPriority::Warning, kVNIfcMsgNotBuiltYet, 1023, what); }
// A dialog action: noted when its message arrives, other messages pass unhandled.
void NotBuiltAction(const DialogHookMessage* m, std::initializer_list<int> messages, const wchar_t* what) { for (int type : messages) if (m && m->messageType == type) NotBuilt(what); }
}  // namespace

// Property-set and part-mapping dialogs.
void VNIfcPsetDlg_open() { NotBuilt(L"The property-set dialog"); }
void VNIfcPartMapDlg_fillPartLists(HsaDialogBox*) { NotBuilt(L"The part lists of the part-mapping dialog"); }
void VNIfcPartMapDlg_loadMappingFile(HsaDialogBox*) { NotBuilt(L"The part-mapping table"); }

// Export dialog.
void VNIfcHook_exportButton(DialogHookMessage* m) { NotBuiltAction(m, {HSA_DMSG_ITEM_ACTIVATE}, L"The Export button of the export dialog"); }
void VNIfcHook_exportFolder(DialogHookMessage* m) { NotBuiltAction(m, {HSA_DMSG_ITEM_TEXTCHANGED}, L"The output file of the export dialog"); }
void VNIfcHook_viewDefinitionChanged(DialogHookMessage* m) { NotBuiltAction(m, {HSA_DMSG_ITEM_STATECHANGED}, L"The view definitions of the export dialog"); }
void VNIfcHook_exportDialogInit(DialogHookMessage* m) { NotBuiltAction(m, {HSA_DMSG_DIALOG_INIT}, L"The set-up of the export dialog"); }
void VNIfcHook_spreadsheetToggled(DialogHookMessage* m) { NotBuiltAction(m, {HSA_DMSG_ITEM_STATECHANGED}, L"The spreadsheet options of the export dialog"); }
void VNIfcHook_toleranceScale(DialogHookMessage* m) { NotBuiltAction(m, {HSA_DMSG_SCALE_VALUETEXT}, L"The tolerance scale of the export dialog"); }
// Property-set dialog.
void VNIfcHook_psetListSelect(DialogHookMessage* m) { NotBuiltAction(m, {HSA_DMSG_ITEM_CREATE, HSA_DMSG_ITEM_STATECHANGED}, L"The property list of the property-set dialog"); }
void VNIfcHook_psetAddProperty(DialogHookMessage* m) { NotBuiltAction(m, {HSA_DMSG_ITEM_BUTTON}, L"The Add button of the property-set dialog"); }
void VNIfcHook_psetUpdateProperty(DialogHookMessage* m) { NotBuiltAction(m, {HSA_DMSG_ITEM_BUTTON}, L"The Modify button of the property-set dialog"); }
void VNIfcHook_psetAttach(DialogHookMessage* m) { NotBuiltAction(m, {HSA_DMSG_ITEM_BUTTON}, L"The Attach button of the property-set dialog"); }
// Part-mapping dialog.
void VNIfcHook_mappingReload(DialogHookMessage* m) { NotBuiltAction(m, {HSA_DMSG_ITEM_BUTTON}, L"The Reload button of the part-mapping dialog"); }
void VNIfcHook_mappingSave(DialogHookMessage* m) { NotBuiltAction(m, {HSA_DMSG_ITEM_BUTTON}, L"The Save button of the part-mapping dialog"); }
void VNIfcHook_mappingAdd(DialogHookMessage* m) { NotBuiltAction(m, {HSA_DMSG_ITEM_BUTTON}, L"The Add button of the part-mapping dialog"); }
void VNIfcHook_mappingDelete(DialogHookMessage* m) { NotBuiltAction(m, {HSA_DMSG_ITEM_BUTTON}, L"The Delete button of the part-mapping dialog"); }
void VNIfcHook_mappingClearList(DialogHookMessage* m) { NotBuiltAction(m, {HSA_DMSG_ITEM_BUTTON}, L"The Clear button of the part-mapping dialog"); }
