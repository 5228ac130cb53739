// The default output path of an export, the default folder, the export dialog's file choosers,
// the workset mode and the check for a running spreadsheet program.
#include <orlund/ExportDriver.h>

#include <algorithm>
#include <string>

#include <hsa/core/cfg.h>
#include <hsa/core/dialog.h>
#include <hsa/core/output.h>
#include <hsa/core/model.h>
#include <hsa/port/crt.h>
#include <hsa/port/system.h>
#include <hsa/port/text.h>
#include <orlund/DocumentManagement.h>
#include <orlund/Messages.h>
#include <orlund/Records.h>

// Seeds the output field in VNIfcExport_pickOutputFile whenever that field is empty when a pick
// starts.
wchar_t g_startupOutputPath[1024] = {};

namespace {
// Capacity, in wchar_t units, of every path buffer in this file; VNIfcExport_getDefaultFolder also
// caps its copy at one less than this.
constexpr size_t kPathUnits = 1024;
// The message box answer that ends the wait in VNIfcExport_checkExcelNotRunning; any other answer
// makes it check the process list again.
constexpr int kAnswerStop = 4;

// A file of the export record chosen by the workspace's document dialog or the host's file-create
// dialog; a cancelled dialog empties the field.
template <size_t N>
bool PickFile(char16_t (&field)[N], const wchar_t* extension, int titleMessage) {
  // The field's current text becomes the dialog's proposed name. The managed branch and the host
  // branch each set picked only on their own success code, so the return value always matches
  // whether the field now holds a chosen file.
  const std::wstring current = VNIfcText_get(field);
  std::wstring chosen;
  bool picked = false;
  if (VNIfcDms_isManagedWorkspace()) {
    WString out;
    picked = VNIfcDms_pickFile(out, current.c_str(), extension) == 0;
    if (picked) chosen = out;
  } else {
    wchar_t folder[kPathUnits] = {}, path[kPathUnits] = {};
    // The return value is ignored: with no default folder the zero-filled buffer is handed to the
    // dialog as an empty starting folder.
    VNIfcExport_getDefaultFolder(folder, kPathUnits, L"IFC_EXP_OUT");
    const std::wstring title = VNIfcApp_loadMessage(titleMessage);
    // For example, the extension "zip" gives the filter "*.zip".
    const std::wstring filter = std::wstring(L"*.") + extension;
    picked = hsaDialog_fileCreate(path, title.c_str(), filter.c_str(), current.c_str(), folder) == HSA_SUCCESS;
    if (picked) chosen = path;
  }
  // A cancelled pick empties the field, so callers such as the Export button see false and stop
  // before anything is written.
  VNIfcText_set(field, picked ? chosen.c_str() : L"");
  return picked;
}
}  // namespace

// Lookup order: the named variable, then VNDIR_IFC; a value that is undefined or empty falls
// through. If both fall through, it returns false and out is left as it was. In a managed
// workspace the value is mapped to a working path. Only when that mapping fails is the raw value
// copied.
bool VNIfcExport_getDefaultFolder(wchar_t* out, size_t units, const wchar_t* variable) {
  std::wstring value;
  // A null or zero-sized buffer gets nothing.
  if (!out || units == 0) return false;
  if (!variable || hsaSystem_getCfgVar(value, variable) != HSA_SUCCESS || value.empty())
    if (hsaSystem_getCfgVar(value, L"VNDIR_IFC") != HSA_SUCCESS || value.empty()) return false;
  // The mapping counts only when it returns 0; otherwise the raw configured value is copied below.
  if (VNIfcDms_isManagedWorkspace() && VNIfcDms_getWorkingPath(value.c_str(), out, units) == 0) return true;
  // The copy is capped at kPathUnits - 1 units even when the caller offers a larger buffer.
  pw::CopyTruncUtf16(out, std::min(units, kPathUnits - 1), value.c_str());
  return true;
}

// Missing device or folder parts are taken from the default folder, and the extension is forced to
// ".ifc". Trace: typed "report" with default folder "/data/out" splits into an empty folder and
// the name "report". The folder becomes "/data/out/" and the extension ".ifc", giving
// "/data/out/report.ifc", so the function returns true.
bool VNIfcExport_completeIfcPath(const wchar_t* typed, const wchar_t* variable, bool directoryWithDevice,
                                 std::wstring& completed) {
  constexpr size_t kUnits = 1026;  // the longer of the two dialogs' path fields
  wchar_t device[kUnits], folder[kUnits], name[kUnits], extension[kUnits];
  // A null or unsplittable text returns false and leaves completed untouched.
  if (!typed || _wsplitpath_s(typed, device, kUnits, folder, kUnits, name, kUnits, extension, kUnits) != 0)
    return false;
  std::wstring newDevice = device, newFolder = folder;
  wchar_t fallback[kPathUnits] = {};
  // The default folder is consulted only when a part is missing, and only if one is configured.
  if ((newDevice.empty() || newFolder.empty()) && VNIfcExport_getDefaultFolder(fallback, kPathUnits, variable)) {
    // The whole default folder is the directory: a separator after it keeps its last name.
    wchar_t fallbackDevice[kUnits], fallbackFolder[kUnits];
    if (_wsplitpath_s(pw::JoinPath(fallback, L"x").c_str(), fallbackDevice, kUnits, fallbackFolder, kUnits, nullptr, 0,
                      nullptr, 0) == 0) {
      if (newFolder.empty()) {
        newFolder = fallbackFolder;
        if (directoryWithDevice) newDevice = fallbackDevice;
      }
      if (newDevice.empty()) newDevice = fallbackDevice;
    }
  }
  // The comparison is case-sensitive, so ".IFC" and ".txt" are both replaced: "a.txt" becomes
  // "a.ifc".
  const wchar_t* newExtension = wcscmp(extension, L".ifc") == 0 ? extension : L".ifc";
  completed = newDevice + newFolder + name + newExtension;
  // True means the text changed; VNIfcHook_exportFolder writes back only then.
  return completed != typed;
}

// Builds the output path from the active model's file name. The folder is IFC_EXP_OUT if
// configured, otherwise the model's own device and folder. For example, "/work/site.x" with no
// IFC_EXP_OUT gives "/work/site.ifc". With no active model, or an unsplittable name, the output
// path is left unchanged.
void VNIfcExport_setDefaultOutputPath() {
  PlxModelRef* active = hsaModelRef_getActive();
  wchar_t file[kPathUnits];
  if (!active || hsaModelRef_getFileName(active, file, kPathUnits) != HSA_SUCCESS) return;
  wchar_t device[kPathUnits], folder[kPathUnits], name[kPathUnits], extension[kPathUnits];
  if (_wsplitpath_s(file, device, kPathUnits, folder, kPathUnits, name, kPathUnits, extension, kPathUnits) != 0) return;
  wchar_t defaultFolder[kPathUnits];
  std::wstring path;
  if (VNIfcExport_getDefaultFolder(defaultFolder, kPathUnits, L"IFC_EXP_OUT"))
    path = defaultFolder;
  else
    path = std::wstring(device) + folder;
  // A separator is added only when missing, and never to an empty folder, which leaves just
  // "name.ifc".
  if (!path.empty() && path.back() != L'/' && path.back() != L'\\') path += L'/';
  path.append(name).append(L".ifc");
  VNIfcText_set(g_exportInfo.outputPath, path.c_str());
}

bool VNIfcExport_pickOutputFile() {
  // Only an empty field is seeded; a path already there is offered again as it stands.
  if (g_exportInfo.outputPath[0] == 0) VNIfcText_set(g_exportInfo.outputPath, g_startupOutputPath);
  // The chooser's extension follows the zip flag: "zip" when set, "ifc" otherwise.
  return PickFile(g_exportInfo.outputPath, g_exportInfo.zip ? L"zip" : L"ifc", kVNIfcMsgOutputTitle);
}

bool VNIfcExport_pickSpreadsheetFile() {
  // The first pick proposes the default folder plus the active model's name with ".xlsx". With no
  // active model the name stays empty and only ".xlsx" is joined to the folder.
  if (g_exportInfo.spreadsheetPath[0] == 0) {
    wchar_t folder[kPathUnits] = {}, file[kPathUnits] = {}, name[kPathUnits] = {};
    VNIfcExport_getDefaultFolder(folder, kPathUnits, L"IFC_EXP_OUT");
    PlxModelRef* active = hsaModelRef_getActive();
    if (active && hsaModelRef_getFileName(active, file, kPathUnits) == HSA_SUCCESS)
      _wsplitpath_s(file, nullptr, 0, nullptr, 0, name, kPathUnits, nullptr, 0);
    VNIfcText_set(g_exportInfo.spreadsheetPath, pw::JoinPath(folder, std::wstring(name) + L".xlsx").c_str());
  }
  return PickFile(g_exportInfo.spreadsheetPath, L"xlsx", kVNIfcMsgSpreadsheetTitle);
}

// Returns -1 when IFC_WORKSET is undefined. Otherwise it returns 0, 1 or 2 only for that exact
// text; anything else, such as " 1" or "01", gives -2.
int VNIfcExport_getWorksetMode() {
  std::wstring value;
  if (hsaSystem_getCfgVar(value, L"IFC_WORKSET") != HSA_SUCCESS) return -1;
  for (int mode : {0, 1, 2})
    if (value == std::to_wstring(mode)) return mode;
  return -2;
}

bool VNIfcExport_checkExcelNotRunning() {
  // Each Retry checks the process list again, so the loop ends either when the process is gone
  // (true) or when the user answers Stop (false).
  while (pw::IsProcessRunning(L"excel.exe")) {
    const std::wstring text = VNIfcApp_loadMessage(kVNIfcMsgSpreadsheetRunning);
    if (hsaDialog_openMessageBox(HSA_MSGBOX_RETRYSTOP, 4, text.c_str()) == kAnswerStop) return false;
  }
  return true;
}
