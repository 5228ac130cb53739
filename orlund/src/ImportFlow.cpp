// The import entry, the unpacking of archives and the import run with its log records.
#include <orlund/ImportFlow.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <hsa/core/cfg.h>
#include <hsa/core/element.h>
#include <hsa/core/file.h>
#include <hsa/core/model.h>
#include <hsa/core/output.h>
#include <hsa/framework/ids.h>
#include <hsa/port/crt.h>
#include <hsa/port/files.h>
#include <hsa/port/text.h>
#include <hsa/zip/archive.h>
#include <orlund/DocumentManagement.h>
#include <orlund/ExportDriver.h>
#include <orlund/Messages.h>
#include <orlund/Plugin.h>
#include <orlund/Preferences.h>
#include <orlund/Records.h>
#include <zephrin/LogMsg.h>

namespace {

constexpr int kHostViews = 8;
constexpr const wchar_t* kUnzipPrefix = L"IfcUnZip.";

// The folders this process unpacked archives into and has not removed yet.
std::vector<std::wstring>& UnzipFolders() {
  static std::vector<std::wstring> folders;
  return folders;
}

bool HasExtension(const std::wstring& path, const wchar_t* extension) {
  wchar_t found[HSA_FILE_BUFFER] = {};
  hsaFile_parseName(path.c_str(), nullptr, nullptr, nullptr, found);
  return _wcsicmp(found, extension) == 0;
}

// Every visible view fitted to the active model and its attachments, then updated together.
void FitViews() {
  std::wstring dontFit;
  if (hsaSystem_getCfgVar(dontFit, L"IFC_DONT_FIT_VIEWS") == HSA_SUCCESS && _wcsicmp(dontFit.c_str(), L"1") == 0)
    return;
  KCModelRefList* models = hsaModelRefList_create();
  hsaModelRef_appendChildList(models, hsaModelRef_getActive(), 3, -1);
  bool fitted[kHostViews] = {};
  for (int view = 0; view < kHostViews; ++view)
    if (hsaView_isVisible(view)) fitted[view] = hsaView_fit(view, models) == HSA_SUCCESS;
  for (int view = 0; view < kHostViews; ++view)
    if (fitted[view]) hsaView_updateFitted(view);
  hsaModelRefList_free(&models);
}

// The local time, then the file name.
std::wstring RunDetails(const wchar_t* path) {
  return VNIfcExport_timeString() + L"\nFileName: " + (path ? path : L"");
}

void LogRunMessage(VNIfcPriority priority, int number, const wchar_t* path) {
  const std::wstring details = RunDetails(path);
  VNIfcApp_logText(priority, number, VNIfcApp_loadMessage(number), details.c_str());
}

void FillSettings(VNIfcImportSettings* s, const wchar_t* path) {
  const importinfo& i = g_importInfo;
  VNIfcImporter_setFileName(s, path);
  VNIfcImporter_setFrameOption(s, i.frameOption);
  VNIfcImporter_setImportOnlyEntityId(s, g_debugOnlyEntityId);
  VNIfcImporter_setMaterialForPartFamily(s, i.materialForPartFamily);
  VNIfcImporter_setPartFamilySymbology(s, i.partFamilySymbology);
  VNIfcImporter_setIfcOverride(s, i.ifcOverride);
  VNIfcImporter_setIgnoreStorey(s, i.ignoreStorey);
  VNIfcImporter_setEntityIdAsPart(s, g_debugEntityIdAsPart);
  if (s->importOnlyEntityId) VNIfcApp_logText(VNIfcPriority::Warning, 0, L"IFC IS IN DEBUG MODE: ImportOnlyEntityId");
  if (s->entityIdAsPart) VNIfcApp_logText(VNIfcPriority::Warning, 0, L"IFC IS IN DEBUG MODE: useEntityIdAsPart");
}

}  // namespace

void VNIfcImport_importFile() {
  const std::wstring path = VNIfcText_get(g_importInfo.filePath);
  hsaVNSystem_setOverrideDependency(1);
  // An "ifczip" file is the zip archive of an IFC file.
  if (HasExtension(path, L"zip") || HasExtension(path, L"ifczip")) {
    // (An archive that could not be unpacked has said why.)
    if (VNIfcImport_unzipFile(path.c_str(), g_unzipFolder) == 0 && VNIfcImport_archiveFiles(g_unzipFolder).empty())
      VNIfcApp_logMessage(VNIfcPriority::Error, kVNIfcMsgNoFileInArchive, 1023, path);
    // Opened whatever the unpacking gave: the dialog shows what the folder holds.
    hsaDialog_open(kVNIfcZipContentsDialog);
  } else if (HasExtension(path, L"stp") || HasExtension(path, L"ifc")) {
    VNIfcImport_run(path.c_str());
  } else {
    VNIfcApp_logMessage(VNIfcPriority::Error, kVNIfcMsgNotImportable, 1023, path);
  }
  hsaDependency_processAffected();
  hsaVNSystem_setOverrideDependency(0);
  FitViews();
  if (VNIfcDms_isManagedWorkspace()) {
    wchar_t working[1024];
    if (VNIfcDms_adjustToWorkingDirectory(path.c_str(), working, std::size(working)) == 0)
      VNIfcText_set(g_importInfo.filePath, working);
  }
}

int VNIfcImport_unzipFile(const wchar_t* archive, WString& folder) {
  folder.clear();
  std::wstring base;
  if (hsaSystem_getCfgVar(base, L"IFC_ZIP_EXTRACT_DIR") != HSA_SUCCESS || base.empty()) {
    if (hsaSystem_getCfgVar(base, L"KC_TMP") != HSA_SUCCESS || base.empty()) {
      VNIfcApp_logText(VNIfcPriority::Error, kVNIfcMsgElementNotExported,
                       VNIfcApp_formatMessage(kVNIfcMsgUnzipUndefined, 1023, std::wstring(L"KC_TMP")));
      return HSA_ERROR;
    }
  }
  // The folders of runs that were ended before they removed their own go first: an archive may
  // have unpacked to gigabytes.
  pw::RemoveFoldersOfEndedOwners(base, kUnzipPrefix);
  // Made at once with its name and owner-only, so no other user can place files or links in it
  // between its creation and the unpacking; the name tells the process it belongs to.
  std::wstring made;
  if (!pw::CreateOwnedFolderIn(base, kUnzipPrefix, &made)) {
    VNIfcApp_logText(VNIfcPriority::Error, kVNIfcMsgElementNotExported,
                     VNIfcApp_formatMessage(kVNIfcMsgFolderNotCreated, 1023, std::wstring(L"KC_TMP")));
    return HSA_ERROR;
  }
  folder = made;
  UnzipFolders().push_back(made);
  WString error;
  SkyrnUtil_UnZipFile(archive, made.c_str(), &error);
  if (!error.empty()) {
    LogMsg_Add(VNIfcPriority::Error, error.c_str(), kVNIfcMsgZipFailed, error.c_str(), error.c_str(), uint64_t{0},
               nullptr);
    return HSA_ERROR;
  }
  return 0;
}

std::vector<std::wstring> VNIfcImport_archiveFiles(const std::wstring& folder) {
  std::vector<std::wstring> files;
  if (folder.empty()) return files;
  std::error_code error;
  // Archives of a folder hold their files one level down, or deeper.
  for (std::filesystem::recursive_directory_iterator it(pw::NativePath(folder), error), end; !error && it != end;
       it.increment(error)) {
    if (!it->is_regular_file(error) || it->is_symlink(error)) continue;
    const std::wstring path = pw::FromUtf8OrLatin1(it->path().string());
    if (HasExtension(path, L"stp") || HasExtension(path, L"ifc")) files.push_back(path);
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool VNIfcImport_removeUnzipFolder(const wchar_t* folder) {
  if (!folder || !*folder) return true;
  std::vector<std::wstring>& made = UnzipFolders();
  made.erase(std::remove(made.begin(), made.end(), folder), made.end());
  std::error_code error;
  std::filesystem::remove_all(pw::NativePath(folder), error);
  return !error;
}

void VNIfcImport_removeUnzipFolders() {
  // A copy: each removal takes its folder out of the list.
  for (const std::wstring& folder : std::vector<std::wstring>(UnzipFolders()))
    VNIfcImport_removeUnzipFolder(folder.c_str());
  g_unzipFolder.clear();
}

int VNIfcImport_run(const wchar_t* path) {
  VNIfcImportContext* context = VNIfcImporter_createContext();
  VNIfcPrefs_save();
  int result = HSA_ERROR;
  if (context) FillSettings(&context->settings, path);
  LogRunMessage(VNIfcPriority::Info, kVNIfcMsgImportStarted, path);
  const LogMsgRun run;
  if (context) result = VNIfcImporter_importWithPartSymbology(&context->settings);
  if (VNIfcDms_isManagedWorkspace()) VNIfcDms_checkinImportedFile(path);
  // The end says so as an error, so that the run's caller sees it as the user does.
  if (result == 0 && run.Failed()) result = HSA_ERROR;
  if (result == 0)
    LogRunMessage(VNIfcPriority::Info, kVNIfcMsgImportFinished, path);
  else
    LogRunMessage(VNIfcPriority::Error, kVNIfcMsgImportFailed, path);
  VNIfcImporter_freeContext(&context);
  return result;
}
