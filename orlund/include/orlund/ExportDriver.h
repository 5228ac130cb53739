#pragma once
// The export driver: one export run from the export record, the key-in's arguments, the output and
// spreadsheet checks, the default output path and folder, the engine options defined around a run,
// the header-information list model, the log and the zip of the result.
#include <cstddef>
#include <string>

struct ListModel;
using HeaderInfoListModel = ListModel;

// The output path of the export record as loaded at start-up (the output-file dialog's fallback).
extern wchar_t g_startupOutputPath[1024];

// With an active model: default folder (or the active file's folder) + the active file's name
// + ".ifc" into the export record's output path.
void VNIfcExport_setDefaultOutputPath();
// The value of `variable` (may be null), else of VNDIR_IFC, mapped to the working directory in a
// managed workspace; false (out unchanged) when both are empty.
bool VNIfcExport_getDefaultFolder(wchar_t* out, size_t units, const wchar_t* variable);
// A file name typed into a dialog completed from that default folder and given the extension
// "ifc": an empty device takes the folder's device, an empty directory the folder's directory (and
// its device too with directoryWithDevice). False when nothing was completed.
bool VNIfcExport_completeIfcPath(const wchar_t* typed, const wchar_t* variable, bool directoryWithDevice,
                                 std::wstring& completed);

// One export run (fromKeyin 1: the export key-in, 0: the export dialog).
void VNIfcExport_run(int fromKeyin);

// The longest output path a key-in may give; a longer one is refused, never cut.
inline constexpr size_t kVNIfcKeyinPathUnits = 255;
// Fills the export record from the key-in's arguments; false (the record unchanged) when the
// output path is longer than kVNIfcKeyinPathUnits, or an option or view keyword is unknown
// (messages 71, 72: all of them named).
bool VNIfcExport_parseKeyinArguments(const wchar_t* keyin);
// The view definition of an "M:<keyword>" option (0 and message 72 for an unknown keyword).
int VNIfcExport_viewFromKeyword(const wchar_t* option);
// The file can be opened for appending (its folder made when needed); messages 11 and 50.
bool VNIfcExport_checkOutputFolder(const wchar_t* path);
// No spreadsheet program runs, or the user chose to go on (message box 88).
bool VNIfcExport_checkExcelNotRunning();
// The export dialog's file choosers: whether a file was chosen.
bool VNIfcExport_pickOutputFile();
bool VNIfcExport_pickSpreadsheetFile();
// IFC_WORKSET: -1 undefined, 0, 1, 2, -2 any other text.
int VNIfcExport_getWorksetMode();

// The 16 rows of author, organisation and file-header fields of the export record; the caller
// destroys it with hsaListModel_destroy(model, true).
HeaderInfoListModel* VNIfcExport_buildHeaderListModel();
void VNIfcExport_addHeaderRow(HeaderInfoListModel* model, const wchar_t* const cells[7]);
// The role word of an actor role number (empty for an unknown number).
const wchar_t* VNIfcExport_roleName(int role);
// The local time as asctime gives it, without the line feed.
std::wstring VNIfcExport_timeString();

void VNIfcExport_openLog(int fromKeyin);
void VNIfcExport_sendUsageKeyins();
// 0, or 32768 with message 90 (or the zip library's text).
int VNIfcExport_zipFile(const wchar_t* ifcPath, const wchar_t* zipPath);

// The engine options of a run: the values before it noted, the view's values defined, the noted
// values put back afterwards.
void VNIfcExport_saveEngineConfig();
void VNIfcExport_setEngineConfig();
void VNIfcExport_restoreEngineConfig();
// Defines the variable at the level it had (user level when it was undefined); an empty value
// leaves it undefined.
void VNIfcExport_redefineCfgVar(const wchar_t* name, const wchar_t* value);
bool VNIfcExport_getFixAreaUnitsToM2();
