// The command handlers: each checks its argument and hands over to the export driver, the import,
// the transform command or a dialog.
#include <orlund/Plugin.h>

#include <iterator>
#include <string>

#include <hsa/core/cfg.h>
#include <hsa/core/file.h>
#include <hsa/core/model.h>
#include <hsa/framework/ids.h>
#include <hsa/port/crt.h>
#include <hsa/port/text.h>
#include <orlund/ExportDriver.h>
#include <orlund/Messages.h>
#include <orlund/Records.h>
#include <tarquen/TarquenApi.h>
#include <zephrin/LogMsg.h>

namespace {

constexpr uint32_t kExportRight = 2;
constexpr int kSpatialTextUnits = 64;
constexpr int kMaxKeyinArguments = 8;

// A control or line-separator character would end the key-in early and start another one.
bool IsSafeInKeyin(const std::wstring& text) {
  for (wchar_t c : text)
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029) return false;
  return true;
}

// A double quote encloses a whole argument, as a pair ("" inside it is one quote). Any other is a
// slip that would join what follows it to the file name (a"b.ifc M:IFC4_RV names the file
// "ab.ifc M:IFC4_RV"): the key-in is refused with a message.
bool QuotesEncloseWholeArguments(const wchar_t* text) {
  const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
  for (const wchar_t* p = text; *p;) {
    if (blank(*p)) {
      ++p;
    } else if (*p != L'"') {
      for (; *p && !blank(*p); ++p)
        if (*p == L'"') return false;
    } else {
      for (++p; *p != L'"' || p[1] == L'"'; p += *p == L'"' ? 2 : 1)
        if (!*p) return false;               // never closed
      if (*++p && !blank(*p)) return false;  // the argument goes on after its closing quote
    }
  }
  return true;
}

bool RefuseUnpairedQuotes(const wchar_t* arguments) {
  if (QuotesEncloseWholeArguments(arguments)) return false;
  VNIfcApp_logMessage(VNIfcPriority::Error, kVNIfcMsgUnpairedQuote, 1023, std::wstring(arguments));
  return true;
}

void RestartAttachPropertySet() { VNIfcCommand_attachPropertySet(nullptr); }

// The mapping application is loaded by key-in when it is not running yet.
void SendMappingApplicationKeyin(const std::wstring& keyin) {
  if (hsaSystem_getTaskStatistics(nullptr, L"Dorvessa") != HSA_SUCCESS)
    hsaInput_sendKeyin(L"hsa load Dorvessa", 1, -1, 0);
  hsaInput_sendKeyin(keyin.c_str(), 1, -1, 0);
}

// Project, site and site address as the floor services name them, each at most 63 characters.
void RefreshSpatialFields() {
  wchar_t project[kSpatialTextUnits], site[kSpatialTextUnits],
      notFilled[kSpatialTextUnits] = {}, line1[kSpatialTextUnits], postalBox[kSpatialTextUnits],
      city[kSpatialTextUnits], region[kSpatialTextUnits], postalCode[kSpatialTextUnits], country[kSpatialTextUnits];
  if (VNTarquenModel_GetSpatialInfo(project, site, notFilled, line1, postalBox, city, region, postalCode, country,
                                    kSpatialTextUnits) != 0)
    return;
  exportinfo& e = g_exportInfo;
  VNIfcText_set(e.projectName, project);
  VNIfcText_set(e.siteName, site);
  auto& address = e.siteAddress.fields;
  VNIfcText_set(address[VNIfcAddress_line1], line1);
  VNIfcText_set(address[VNIfcAddress_postalBox], postalBox);
  VNIfcText_set(address[VNIfcAddress_town], city);
  VNIfcText_set(address[VNIfcAddress_region], region);
  VNIfcText_set(address[VNIfcAddress_postalCode], postalCode);
  VNIfcText_set(address[VNIfcAddress_country], country);
}

}  // namespace

void VNIfcCommand_import(const wchar_t* arguments) {
  if (arguments && *arguments) {
    if (RefuseUnpairedQuotes(arguments)) return;
    WString words[kMaxKeyinArguments];
    CvStringUtilities::ParseArguments(arguments, words, kMaxKeyinArguments);
    const WString& path = words[0];
    if (!path.empty()) {
      // A path longer than the record's field is refused, never cut to name another file.
      const bool fits = pw::Utf16Length(path) < std::size(g_importInfo.filePath);
      if (fits) {
        VNIfcText_set(g_importInfo.filePath, path.c_str());
        if (hsaFile_find(nullptr, path.c_str(), nullptr, nullptr) == HSA_SUCCESS) {
          VNIfcImport_importFile();
          return;
        }
      }
      VNIfcApp_logMessage(VNIfcPriority::Error, kVNIfcMsgFileNotFound, 511, path);
    }
  }
  hsaDialog_open(kVNIfcImportDialog);
}

void VNIfcCommand_openIfcAsDesignFile(const wchar_t*) {
  const std::wstring title = VNIfcApp_loadMessage(kVNIfcMsgOpenIfcTitle);
  std::wstring folder;
  hsaSystem_getCfgVar(folder, L"VNDIR_IFC");
  wchar_t path[1024];
  if (hsaDialog_fileOpen(path, title.c_str(), L"*.ifc", nullptr, folder.c_str()) != HSA_SUCCESS) return;
  if (!IsSafeInKeyin(path)) {
    VNIfcApp_logMessage(VNIfcPriority::Error, kVNIfcMsgFileNameRefused, 1023, std::wstring(path));
    return;
  }
  hsaInput_sendKeyin((std::wstring(L"rd=") + path).c_str());
}

void VNIfcCommand_export(const wchar_t* arguments) {
  if (hsaPlxFileObj_checkRights(hsaSystem_getMasterFile(), kExportRight, 1) != HSA_SUCCESS) return;
  if (arguments && *arguments) {
    if (RefuseUnpairedQuotes(arguments) || !VNIfcExport_parseKeyinArguments(arguments)) return;
    if (!VNIfcExport_checkOutputFolder(VNIfcText_get(g_exportInfo.outputPath).c_str())) return;
    if (g_exportInfo.cobieSpreadsheet &&
        (!VNIfcExport_checkExcelNotRunning() ||
         !VNIfcExport_checkOutputFolder(VNIfcText_get(g_exportInfo.spreadsheetPath).c_str())))
      return;
    VNIfcExport_run(1);
    return;
  }
  RefreshSpatialFields();
  hsaDialog_open(kVNIfcExportDialog);
}

void VNIfcCommand_attachPropertySet(const wchar_t*) {
  hsaLocate_init();
  hsaState_startModifyCommand(RestartAttachPropertySet, VNIfcPsetDlg_open);
}

void VNIfcCommand_openFloorsDialog(const wchar_t*) { SendMappingApplicationKeyin(L"dorvessa FloorsDlg"); }

void VNIfcCommand_openMappingDialog(const wchar_t*) {
  HsaDialogBox* dialog = hsaDialog_open(kVNIfcPartMappingDialog);
  VNIfcPartMapDlg_fillPartLists(dialog);
  VNIfcPartMapDlg_loadMappingFile(dialog);
}

void VNIfcApp_emptyFunction(const wchar_t*) {}

void VNIfcCommand_reportLeaks(const wchar_t* argument) {
  hsaVNApplication_setReportLeaks(hsaVNApplicationClass_getSingleTon(), 2);
  hsaVNClassRegistry_setPauseLeaks(0);
  if (argument && *argument) hsaVNEntityClass_setReportLeaks(_wtoi(argument));
}

void VNIfcCommand_transformReferences(const wchar_t* argument) {
  LogMsg_Close(0);
  VNIfcApp_transformReferences(argument);
}

void VNIfcHook_openMappingUi(DialogHookMessage* message) {
  if (!message || message->messageType != HSA_DMSG_ITEM_ACTIVATE) return;
  const bool ifc4 = g_exportInfo.viewDefinition >= VNIfcView_ifc4Reference;
  SendMappingApplicationKeyin(std::wstring(L"dorvessa open ") + (ifc4 ? L"IFC4" : L"IFC2x3"));
  message->handled = true;
}
