// Managed document workspaces over the host's document store, and the element tests of the export
// walk.
#include <orlund/DocumentManagement.h>

#include <algorithm>
#include <cwchar>
#include <string>

#include <hsa/core/cfg.h>
#include <hsa/core/element.h>
#include <hsa/core/elementtypes.h>
#include <hsa/core/file.h>
#include <hsa/docstore/docstore.h>
#include <hsa/platform.h>
#include <hsa/port/files.h>
#include <hsa/port/text.h>
#include <orlund/ExportDriver.h>
#include <orlund/Messages.h>

namespace {

// Cached answer of VNIfcDms_isManagedWorkspace. VNIfcDms_forgetWorkspaceState puts it back to -1,
// so the next call reads the configuration variables again.
int g_managedWorkspaceState = -1;  // -1 not asked yet, 0 or 1

constexpr size_t kPathUnits = 1024;
// Major handler ids: the upper 16 bits of an element's handler id. VNIfcExport_isExportableHandler
// rejects elements whose major id is in this list.
constexpr uint16_t kFrameworkHandlers[] = {109, 22272};
constexpr const wchar_t* kEmbeddedIfcCell = L"_IFC1";
// Number of file positions per scan call: 2048 bytes / 4 = 512.
constexpr int kScanBatch = 2048 / sizeof(uint32_t);
constexpr uint32_t kCreateDocumentFlags = 4144;
constexpr int kCreateDocumentOption = 2;
constexpr const wchar_t* kSilentModeVariable = L"KC_FILEHANDLERIFCSILENTMODE";

// Any status other than HSA_SUCCESS becomes HSA_ERROR, so callers only ever see 0 or HSA_ERROR.
int Result(StatusInt status) { return status == HSA_SUCCESS ? 0 : HSA_ERROR; }

// The documents' own extension routine: the new extension over the old one, the path kept.
std::wstring WithExtension(const wchar_t* path, const wchar_t* extension) {
  std::wstring p = path ? path : L"";
  // A dot counts only after the last separator. For "C:\a.b\file" nothing is erased and the result
  // is "C:\a.b\file.ifc". For "out.txt" the result is "out.ifc".
  const size_t slash = p.find_last_of(L"/\\");
  const size_t dot = p.find_last_of(L'.');
  if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) p.erase(dot);
  return p.append(L".").append(extension);
}

// Defines the host's silent mode for IFC files while a new document is announced, then puts the
// variable back as it was.
class SilentModeScope {
 public:
  // An existing definition is saved with its level and undefined, then redefined as "1" at that
  // level. If there was no definition, "1" is defined at the user level.
  SilentModeScope() {
    m_defined = hsaSystem_getCfgVar(m_value, kSilentModeVariable) == HSA_SUCCESS;
    if (m_defined) {
      hsaSystem_getCfgVarLevel(&m_level, kSilentModeVariable);
      hsaSystem_undefineCfgVar(kSilentModeVariable);
    }
    hsaSystem_defineCfgVar(kSilentModeVariable, L"1", m_level);
  }
  // The temporary "1" is always removed. The saved value comes back only if the variable was
  // defined before the scope began.
  ~SilentModeScope() {
    hsaSystem_undefineCfgVar(kSilentModeVariable);
    if (m_defined) hsaSystem_defineCfgVar(kSilentModeVariable, m_value.c_str(), m_level);
  }
  SilentModeScope(const SilentModeScope&) = delete;
  SilentModeScope& operator=(const SilentModeScope&) = delete;

 private:
  std::wstring m_value;
  bool m_defined = false;
  int m_level = HSA_CFG_LEVEL_USER;
};

}  // namespace

// True when either variable is defined. The answer is computed once and reused until the cached
// state is reset.
bool VNIfcDms_isManagedWorkspace() {
  if (g_managedWorkspaceState < 0)
    g_managedWorkspaceState = hsaSystem_getCfgVar(nullptr, L"DV_MANAGEDWORKSPACEENABLED") == HSA_SUCCESS ||
                                      hsaSystem_getCfgVar(nullptr, L"_DVEXPLORER") == HSA_SUCCESS
                                  ? 1
                                  : 0;
  return g_managedWorkspaceState == 1;
}

void VNIfcDms_forgetWorkspaceState() { g_managedWorkspaceState = -1; }

int VNIfcDms_getWorkingPath(const wchar_t* documentPath, wchar_t* out, size_t units) {
  return Result(vndvapi_getFileDVPathName(documentPath, out, static_cast<int>(units)));
}

int VNIfcDms_adjustToWorkingDirectory(const wchar_t* path, wchar_t* out, size_t units) {
  std::wstring portable = path ? path : L"";
  // Backslashes become forward slashes before the working-directory mapping is asked.
  std::replace(portable.begin(), portable.end(), L'\\', L'/');
  return Result(vndvapi_adjustDVPathToCurrentUsersWorkingDirectory(portable.c_str(), out, static_cast<int>(units)));
}

StatusInt VNIfcDms_fileExistsInVault(const wchar_t* path) {
  wchar_t vault[kPathUnits] = {};
  vndvapi_convertPathToVault(path, vault, nullptr, static_cast<int>(kPathUnits));
  int document = 0;
  return vndvapi_fileExistsInDV(path, vault, &document);
}

// Only a path that maps to a vault id of at least 1 is checked in, followed by checkoutOrCopyout
// with 0. The result is 0 whatever the host calls return.
int VNIfcDms_checkinFile(const wchar_t* path) {
  int vaultId = 0;
  vndvapi_convertPathToVault(path, nullptr, &vaultId, 0);
  if (vaultId >= 1) {
    vndvapi_checkinFile(path);
    int status = 0;
    vndvapi_checkoutOrCopyoutFile(&status, 0, path);
  }
  return 0;
}

// A failed ownership query is returned unchanged. A file already checked out to the current user
// returns 0 with no call. Otherwise the status written by the checkout call is returned.
StatusInt VNIfcDms_checkoutFile(const wchar_t* path) {
  bool mine = false;
  const StatusInt asked = vndvapi_isFileCheckoutToMe(path, &mine);
  if (asked != HSA_SUCCESS) return asked;
  if (mine) return 0;
  int status = 0;
  vndvapi_checkoutOrCopyoutFile(&status, 1, path);
  return status;
}

int VNIfcDms_checkinImportedFile(const wchar_t* path) {
  bool mine = false;
  if (vndvapi_isFileCheckoutToMe(path, &mine) == HSA_SUCCESS) {
    vndvapi_checkinFile(path);
    int status = 0;
    vndvapi_checkoutOrCopyoutFile(&status, 0, path);
  }
  return 0;
}

// Overwrites the last n units in place, with no search for a dot, so the length never changes.
// "a.ifc" with "zip" gives "a.zip". A path shorter than the extension stays as it is.
void VNIfcDms_replaceExtension(wchar_t* path, const wchar_t* extension) {
  if (!path || !extension) return;
  const size_t length = std::wcslen(path), n = std::wcslen(extension);
  if (length < n) return;
  std::wmemcpy(path + length - n, extension, n);
}

// For zip output the .zip file is checked out and then its local copy deleted; a failed delete
// turns success into HSA_ERROR. The path is always left ending in "ifc", whatever the status.
StatusInt VNIfcDms_checkoutOutput(wchar_t* path, bool zip) {
  if (zip) VNIfcDms_replaceExtension(path, L"zip");
  StatusInt status = VNIfcDms_checkoutFile(path);
  if (zip && status == 0 && CvFileName::CvDeleteFile(path) != HSA_SUCCESS) status = HSA_ERROR;
  VNIfcDms_replaceExtension(path, L"ifc");
  return status;
}

int VNIfcDms_checkinOutput(wchar_t* path, bool zip) {
  if (zip) VNIfcDms_replaceExtension(path, L"zip");
  VNIfcDms_checkinFile(path);
  VNIfcDms_replaceExtension(path, L"ifc");
  return 0;
}

int VNIfcDms_openDocumentDialog(wchar_t* out, size_t units, const wchar_t* title, const wchar_t* filter,
                                const wchar_t* defaultFolder) {
  int status = kVNIfcDmsDialogStatus;
  KCDocumentOpenParams params;
  params.title = title;
  params.filter = filter;
  params.defaultFolder = defaultFolder;
  KCDocument* document = KCDocumentManager::GetManager().OpenDocumentDialog(status, params, 1, 1);
  // The file name is copied only when the dialog returned a document and the buffer has room. It
  // is truncated to fit units.
  if (!document || !out || units == 0) return HSA_ERROR;
  pw::CopyTruncUtf16(out, units, document->GetFileName().c_str());
  return 0;
}

bool VNIfcDms_writeMinimalIfcFile(const wchar_t* path) {
  // An empty data set that conforming readers accept: the three header entities and empty sections.
  static constexpr wchar_t kMinimalFile[] =
      L"ISO-10303-21;\n"
      L"HEADER;\n"
      L"FILE_DESCRIPTION(('ViewDefinition [CoordinationView]'),'2;1');\n"
      L"FILE_NAME('','',(''),(''),'','','');\n"
      L"FILE_SCHEMA(('IFC2X3'));\n"
      L"ENDSEC;\n"
      L"DATA;\n"
      L"ENDSEC;\n"
      L"END-ISO-10303-21;\n";
  // A null or empty path returns false without writing anything.
  return path && *path && pw::WriteTextFile(path, kMinimalFile);
}

int VNIfcDms_createDocumentDialog(WString& out, const wchar_t* defaultFile, const wchar_t* filter,
                                  const wchar_t* title) {
  std::wstring folder;
  // The folder comes from IFC_EXP_OUT, falling back to VNDIR_IFC when that is undefined or empty.
  if (hsaSystem_getCfgVar(folder, L"IFC_EXP_OUT") != HSA_SUCCESS || folder.empty())
    hsaSystem_getCfgVar(folder, L"VNDIR_IFC");
  wchar_t mapped[kPathUnits];
  // The folder and the default file are each replaced by their working-directory mapping only when
  // the mapping succeeds; otherwise they stay unchanged.
  if (VNIfcDms_adjustToWorkingDirectory(folder.c_str(), mapped, kPathUnits) == 0) folder = mapped;
  std::wstring file = defaultFile ? defaultFile : L"";
  if (VNIfcDms_adjustToWorkingDirectory(file.c_str(), mapped, kPathUnits) == 0) file = mapped;

  int status = kVNIfcDmsDialogStatus;
  KCDocumentCreateParams params;
  params.flags = kCreateDocumentFlags;
  params.filter = filter;
  params.title = title;
  params.defaultFile = file.c_str();
  params.defaultFolder = folder.c_str();
  KCDocument* document = KCDocumentManager::GetManager().CreateNewDocumentDialog(status, kCreateDocumentOption, params);
  // A cancelled or failed dialog shows as a null document or a nonzero status.
  if (!document || status != 0) return HSA_ERROR;

  // The file gets its minimal content before the host is told a new file exists.
  if (!VNIfcDms_writeMinimalIfcFile(document->GetFileName().c_str())) return HSA_ERROR;
  {
    // The block ends the scope, so the silent-mode variable is restored before the status is
    // checked and the name returned.
    SilentModeScope silent;
    status = document->OnNewFileCreated();
  }
  if (status == 0) out = document->GetFileName();
  return status;
}

int VNIfcDms_pickFile(WString& out, const wchar_t* defaultFile, const wchar_t* extension) {
  // "ifc" and "zip" take message 3 as the dialog title; any other extension, or none, takes
  // message 65.
  const bool ifcFile = extension && (std::wcscmp(extension, L"ifc") == 0 || std::wcscmp(extension, L"zip") == 0);
  const std::wstring title = VNIfcApp_loadMessage(ifcFile ? 3 : 65);
  wchar_t file[kPathUnits];
  pw::CopyTruncUtf16(file, kPathUnits, defaultFile);
  const std::wstring named = WithExtension(file, extension ? extension : L"");
  const std::wstring filter = std::wstring(L"*.") + (extension ? extension : L"");
  return VNIfcDms_createDocumentDialog(out, named.c_str(), filter.c_str(), title.c_str());
}

bool VNIfcExport_isExportableHandler(const KCElementDescr* element) {
  // A null element counts as exportable. For a handler id 0x006D0001, the major id is 0x6D = 109,
  // which is listed, so the element is rejected.
  if (!element) return true;
  const uint32_t major = Corvane::PlxPlatform::ElementHandlerManager::GetHandlerId(element) >> 16;
  return std::find(std::begin(kFrameworkHandlers), std::end(kFrameworkHandlers), major) == std::end(kFrameworkHandlers);
}

// Scans the model for cell headers named kEmbeddedIfcCell. Each cell read is appended at the end
// of chain. A null chain only tests whether any such cell exists. With a chain, success also needs
// the last read to have succeeded.
int VNIfcExport_collectEmbeddedIfcCells(KCElementDescr** chain, PlxModelRef* model) {
  HsaScanCriteria* scan = hsaScanCriteria_create();
  if (!scan) return HSA_ERROR;
  hsaScanCriteria_setModel(scan, model);
  hsaScanCriteria_setReturnType(scan, 1, 0, 1);
  hsaScanCriteria_setElementTypeTest(scan, &HSA_CELL_HEADER_ELM, 1);
  hsaScanCriteria_setCellNameTest(scan, kEmbeddedIfcCell);
  bool found = false;
  StatusInt lastRead = HSA_ERROR;
  StatusInt status = HSA_SCAN_MORE;
  // The first scan starts fresh; each later call resumes where the previous one stopped. The loop
  // runs while the scan reports more.
  for (bool resume = false; status == HSA_SCAN_MORE; resume = true) {
    uint32_t positions[kScanBatch];
    int count = kScanBatch;
    status = hsaScanCriteria_scan(scan, positions, &count, resume);
    // Only the first position of each non-empty batch is read. An empty batch goes straight back
    // to the loop condition.
    if (count <= 0) continue;
    found = true;
    KCElementDescr* cell = nullptr;
    lastRead = VNElmdscr_readToMasterGirderlySafe(&cell, positions[0], model);
    // A cell that could not be read, or one read while only testing presence, is freed rather than
    // linked.
    if (lastRead != HSA_SUCCESS || !chain) {
      hsaElmdscr_freeAll(&cell);
      continue;
    }
    KCElementDescr** end = chain;
    while (*end) end = &(*end)->next;
    *end = cell;
  }
  hsaScanCriteria_free(scan);
  return found && (!chain || lastRead == HSA_SUCCESS) ? 0 : HSA_ERROR;
}
