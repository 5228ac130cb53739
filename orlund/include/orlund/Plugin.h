#pragma once
// The plug-in's entry, its two registration tables, the command handlers and the dialog hooks.
#include <cstdint>
#include <string>

#include <hsa/core/dialog.h>
#include <hsa/core/input.h>
#include <hsa/port/wstring.h>

extern "C" __attribute__((visibility("default"))) void HsaMain(int argc, wchar_t** argv);

// The 12 commands ({null, 0} after them) and the 26 hooks, in registration order.
inline constexpr int kVNIfcCommandCount = 12;
inline constexpr int kVNIfcHookCount = 26;
const HsaCommandNumber* VNIfcApp_commandTable();
const HsaDialogHookInfo* VNIfcApp_hookTable();
// Command numbers carry their number in the top 16 bits.
constexpr uint64_t VNIfcApp_commandNumber(uint16_t top) { return static_cast<uint64_t>(top) << 48; }

// Dialogs of the plug-in's resource file.
inline constexpr int kVNIfcExportDialog = 1;
inline constexpr int kVNIfcImportDialog = 2;
inline constexpr int kVNIfcPropertySetDialog = 4;
inline constexpr int kVNIfcPartMappingDialog = 5;
inline constexpr int kVNIfcZipContentsDialog = 6;

// The application folder from VNDIR_HSAAPPS, cut at its last "/" or "\"; false when empty.
bool VNIfcApp_getApplicationFolder(wchar_t* out, size_t units);
// The three toolkit schema files in the folder; message box 9 for the first missing one.
int VNIfcApp_checkSchemaFiles(const wchar_t* folder);
// Whether the start-up ran to its end (everything registered).
bool VNIfcApp_isStarted();

// The temporary folder of the last unzipped import archive.
extern WString g_unzipFolder;

void VNIfcCommand_import(const wchar_t* arguments);
void VNIfcCommand_openIfcAsDesignFile(const wchar_t* arguments);
void VNIfcCommand_export(const wchar_t* arguments);
void VNIfcCommand_attachPropertySet(const wchar_t* arguments);
void VNIfcCommand_openFloorsDialog(const wchar_t* arguments);
void VNIfcCommand_openMappingDialog(const wchar_t* arguments);
void VNIfcApp_emptyFunction(const wchar_t* arguments);
void VNIfcCommand_reportLeaks(const wchar_t* argument);
void VNIfcCommand_transformReferences(const wchar_t* argument);

// What the commands hand over to: the import, the reference transform, the property-set and
// part-mapping dialogs.
void VNIfcImport_importFile();
int VNIfcApp_transformReferences(const wchar_t* keyin);
void VNIfcPsetDlg_open();
void VNIfcPartMapDlg_fillPartLists(HsaDialogBox* dialog);
void VNIfcPartMapDlg_loadMappingFile(HsaDialogBox* dialog);

// The export dialog's items (a null dialog skips the item work); the workset label shows plug-in
// message n (none for 0), its group box only then.
void VNIfcExportDlg_updateItems(HsaDialogBox* dialog);
void VNIfcExportDlg_enableSpreadsheetOption(HsaDialogBox* dialog);
void VNIfcExportDlg_disableSpreadsheetOption(HsaDialogBox* dialog);
void VNIfcExportDlg_enableSpreadsheetItems(HsaDialogBox* dialog);
void VNIfcExportDlg_setWorksetLabel(int message);
void VNIfcExportDlg_initTolerance(HsaDialogBox* dialog);

// The property-set dialog: the position of the element shown and the text the last Modify built
// for it (null when none); a text line parsed into a row and the rows made into the text.
extern uint32_t g_propertySetElementPos;
extern StringList* g_pendingPropertySetText;
void VNIfcPsetDlg_fillFromElement(HsaDialogBox* dialog);
void VNIfcPsetDlg_parseLine(const wchar_t* line, std::wstring& name, std::wstring& measureAndValue);
void VNIfcPsetDlg_buildPropertyText(HsaDialogBox* dialog, const StringList* rows, StringList* out);

void VNIfcHook_importFileButton(DialogHookMessage* message);
void VNIfcHook_acceptMessage55(DialogHookMessage* message);
void VNIfcHook_exportButton(DialogHookMessage* message);
void VNIfcHook_importButton(DialogHookMessage* message);
void VNIfcHook_zipContentsOk(DialogHookMessage* message);
void VNIfcHook_closeOnButton(DialogHookMessage* message);
void VNIfcHook_importFileName(DialogHookMessage* message);
void VNIfcHook_exportFolder(DialogHookMessage* message);
void VNIfcHook_closeOnMessage54(DialogHookMessage* message);
void VNIfcHook_psetAddProperty(DialogHookMessage* message);
void VNIfcHook_psetUpdateProperty(DialogHookMessage* message);
void VNIfcHook_psetAttach(DialogHookMessage* message);
void VNIfcHook_psetListSelect(DialogHookMessage* message);
void VNIfcHook_mappingReload(DialogHookMessage* message);
void VNIfcHook_mappingSave(DialogHookMessage* message);
void VNIfcHook_mappingAdd(DialogHookMessage* message);
void VNIfcHook_mappingDelete(DialogHookMessage* message);
void VNIfcHook_mappingReloadParts(DialogHookMessage* message);
void VNIfcHook_mappingClearList(DialogHookMessage* message);
void VNIfcHook_listBoxStrings(DialogHookMessage* message);
void VNIfcHook_zipContentsTree(DialogHookMessage* message);
void VNIfcHook_viewDefinitionChanged(DialogHookMessage* message);
void VNIfcHook_exportDialogInit(DialogHookMessage* message);
void VNIfcHook_spreadsheetToggled(DialogHookMessage* message);
void VNIfcHook_toleranceScale(DialogHookMessage* message);
void VNIfcHook_openMappingUi(DialogHookMessage* message);
