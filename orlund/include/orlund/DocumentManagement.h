#pragma once
// Managed document workspaces: paths mapped to the user's working directory, check-out before a
// file is written and check-in afterwards, the document manager's file dialogs; and two element
// tests of the export walk. Results are 0 or 32768 unless stated.
#include <cstddef>
#include <string>

#include <hsa/core/status.h>
#include <hsa/port/wstring.h>

struct KCElementDescr;
class PlxModelRef;

inline constexpr int kVNIfcDmsDialogStatus = 77842;  // preset before a document dialog

// DV_MANAGEDWORKSPACEENABLED or _DVEXPLORER defined; asked once per process.
bool VNIfcDms_isManagedWorkspace();
// Forgets the cached answer (tests).
void VNIfcDms_forgetWorkspaceState();

// The document's file in the working directory (out holds `units` characters).
int VNIfcDms_getWorkingPath(const wchar_t* documentPath, wchar_t* out, size_t units = 1024);
// The path, its separators made "/", mapped to the current user's working directory.
int VNIfcDms_adjustToWorkingDirectory(const wchar_t* path, wchar_t* out, size_t units = 1024);
StatusInt VNIfcDms_fileExistsInVault(const wchar_t* path);
int VNIfcDms_checkinFile(const wchar_t* path);
StatusInt VNIfcDms_checkoutFile(const wchar_t* path);
int VNIfcDms_checkinImportedFile(const wchar_t* path);
// The output of an export: with zip the archive of the same name (extension "zip") is checked out
// (and deleted) or in; the path ends with "ifc" again afterwards.
StatusInt VNIfcDms_checkoutOutput(wchar_t* path, bool zip);
int VNIfcDms_checkinOutput(wchar_t* path, bool zip);
// Writes the extension over the tail of the path (extensions of equal length).
void VNIfcDms_replaceExtension(wchar_t* path, const wchar_t* extension);

int VNIfcDms_openDocumentDialog(wchar_t* out, size_t units, const wchar_t* title, const wchar_t* filter,
                                const wchar_t* defaultFolder);
int VNIfcDms_createDocumentDialog(WString& out, const wchar_t* defaultFile, const wchar_t* filter,
                                  const wchar_t* title);
int VNIfcDms_pickFile(WString& out, const wchar_t* defaultFile, const wchar_t* extension);
// The file a new managed document starts with: an empty IFC2X3 data set.
bool VNIfcDms_writeMinimalIfcFile(const wchar_t* path);

// False for the framework's own element handlers (109 and 22272 in the top 16 bits).
bool VNIfcExport_isExportableHandler(const KCElementDescr* element);
// Cells named "_IFC1" of the model; with an output the first of each batch is appended to it.
int VNIfcExport_collectEmbeddedIfcCells(KCElementDescr** chain, PlxModelRef* model);
