// The default output path of an export and the default folder of the file choosers.
#include <orlund/ExportDriver.h>

#include <algorithm>
#include <string>

#include <hsa/core/cfg.h>
#include <hsa/core/model.h>
#include <hsa/port/crt.h>
#include <hsa/port/text.h>
#include <orlund/DocumentManagement.h>
#include <orlund/Records.h>

wchar_t g_startupOutputPath[1024] = {};

namespace {
constexpr size_t kPathUnits = 1024;
}  // namespace

bool VNIfcExport_getDefaultFolder(wchar_t* out, size_t units, const wchar_t* variable) {
  std::wstring value;
  if (!out || units == 0) return false;
  if (!variable || hsaSystem_getCfgVar(value, variable) != HSA_SUCCESS || value.empty())
    if (hsaSystem_getCfgVar(value, L"VNDIR_IFC") != HSA_SUCCESS || value.empty()) return false;
  if (VNIfcDms_isManagedWorkspace() && VNIfcDms_getWorkingPath(value.c_str(), out, units) == 0) return true;
  pw::CopyTruncUtf16(out, std::min(units, kPathUnits - 1), value.c_str());
  return true;
}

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
  if (!path.empty() && path.back() != L'/' && path.back() != L'\\') path += L'/';
  path.append(name).append(L".ifc");
  VNIfcText_set(g_exportInfo.outputPath, path.c_str());
}
