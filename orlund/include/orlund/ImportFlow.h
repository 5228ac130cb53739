#pragma once
// The road of one import on the plug-in's side: the entry for the file of the import record (an
// IFC or STEP file, or a zip archive), the unpacking of archives, the import run with its log
// records, the opening with the schema check (IFC4 is refused), the scales, the product loop
// and the closing passes over the storey work files.
#include <string>
#include <vector>

#include <hsa/port/wstring.h>
#include <orlund/ImportContext.h>
#include <orlund/ImportDispatch.h>
#include <orlund/Messages.h>

// Answers of VNIfcImporter_openFile, beside kVNIfcOpenedAsIfc2x3 (ImportDispatch.h).
inline constexpr int kVNIfcOpenRefused = -1;  // an IFC4 file, refused with a message box
inline constexpr int kVNIfcOpenFailed = 0;    // the engine could not read the file

// VNIfcImport_importFile (declared with the commands, Plugin.h) imports the file of the import
// record: "zip" and "ifczip" unpack and open the zip-contents dialog (an archive without an IFC or
// STEP file is named as an error), "stp" and "ifc" run one import, any other extension is refused
// with an error.

// One import run of the file: context, settings, log records 19 and 20 (28 when anything failed).
// Answers the summed result of the import (32768 without a context).
int VNIfcImport_run(const wchar_t* path);

// Unpacks the archive into a fresh owner-only folder "IfcUnZip.<owner tag>XXXXXX" under
// IFC_ZIP_EXTRACT_DIR, else KC_TMP, after removing there the folders of processes that have
// ended; `folder` names it as soon as it exists (empty when none was made). 0, or 32768 with
// message 91 (no base folder), 2 (folder not made) or 90 (the unzip's reason).
int VNIfcImport_unzipFile(const wchar_t* archive, WString& folder);
// Removes the folder and everything in it, links removed and never followed; false when
// anything stays.
bool VNIfcImport_removeUnzipFolder(const wchar_t* folder);
// Removes every folder that this process unpacked into and still has (the zip-contents dialog
// removes its own when it closes): the plug-in calls it when it exits, whatever ended the import.
void VNIfcImport_removeUnzipFolders();
// The files an import reads ("ifc" and "stp", any case) in the unpacked folder and its
// sub-folders (links not followed), sorted by path.
std::vector<std::wstring> VNIfcImport_archiveFiles(const std::wstring& folder);

// The four by-part switches of the active label on for the run, put back afterwards.
int VNIfcImporter_importWithPartSymbology(VNIfcImportSettings* settings);
// Open, scales, the product loop with its completion bar, save, close, closing passes; the sum of
// the results (32768 for null settings or a file the engine could not read).
int VNIfcImporter_importModel(VNIfcImportSettings* settings);
// kVNIfcOpenedAsIfc2x3, kVNIfcOpenRefused or kVNIfcOpenFailed; IFC_IMP_LoadFileMode 2 or more
// opens without the schema check.
int VNIfcImporter_openFile(VNIfcImportSettings* settings, const wchar_t* path);
// The header scan (mode 1: through a re-encoded temporary copy, deleted afterwards), message 42,
// then the open of an IFC2x3 file or the refusal of an IFC4 file (messages 92, 36).
int VNIfcImporter_preloadAndOpen(VNIfcImportSettings* settings, const wchar_t* path, int mode);
// IFC_IMP_LoadFileMode, read once per process (undefined: 0); the reset is for tests.
int VNIfcImporter_getLoadFileMode();
void VNIfcImporter_resetLoadFileMode();

// Logs the iterator's object: brief message `brief` with its entity number and class, details
// message `detail` with its GlobalId (each up to 100 characters), followed on a line of its own by
// `more` when given, under number `brief`; objects of class IfcSite are not logged, but for an
// error. Without an iterator both texts are logged as they stand.
// 32768 for null settings or an error priority, the getter's code when it fails, else 0.
int VNIfcImporter_logObjectMessage(VNIfcImportSettings* settings, void** iterator, VNIfcPriority priority, int brief,
                                   int detail, int openResult, const wchar_t* more = nullptr);
