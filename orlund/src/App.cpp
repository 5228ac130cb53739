// The plug-in's application object and its entry: start-up checks, engine class set-up and the
// registration of commands, dialog hooks, published records and the new-design-file callback.
#include <orlund/Plugin.h>

#include <algorithm>
#include <string>

#include <hsa/core/cfg.h>
#include <hsa/core/file.h>
#include <hsa/core/output.h>
#include <hsa/framework/ids.h>
#include <hsa/port/app.h>
#include <hsa/port/text.h>
#include <orlund/DocumentManagement.h>
#include <orlund/ExportContext.h>
#include <orlund/ExportDriver.h>
#include <orlund/ImportContext.h>
#include <orlund/ImportFlow.h>
#include <orlund/Messages.h>
#include <orlund/Preferences.h>
#include <orlund/Records.h>
#include <tarquen/TarquenApi.h>

// Defined here for the import code; ExitInstance removes any unzip folders still present when the
// plug-in unloads.
WString g_unzipFolder;

namespace {

// Caps both the application-folder copy and the working-path buffer at 1024 units, the size of the
// export record's output path.
constexpr size_t kPathUnits = 1024;
// Checked in this order; only the first missing file is reported.
constexpr const wchar_t* SCHEMA_FILES[] = {L"Tarquen.rose", L"keystone_extensions.rose", L"header_section_schema.rose"};

// Becomes true only as the last step of HsaMain, so any early return there leaves it false;
// ExitInstance sets it back to false.
bool g_started = false;

// Twelve entries plus the null terminator that ends the table. Each number is the 16-bit value
// shifted into the top bits, so 0x0301 becomes 0x0301 << 48.
const HsaCommandNumber COMMAND_TABLE[kVNIfcCommandCount + 1] = {
    {VNIfcCommand_import, VNIfcApp_commandNumber(0x0100)},
    {VNIfcCommand_openIfcAsDesignFile, VNIfcApp_commandNumber(0x0900)},
    {VNIfcCommand_export, VNIfcApp_commandNumber(0x0200)},
    {VNIfcCommand_attachPropertySet, VNIfcApp_commandNumber(0x0301)},
    {VNIfcCommand_openFloorsDialog, VNIfcApp_commandNumber(0x0500)},
    {VNIfcCommand_openMappingDialog, VNIfcApp_commandNumber(0x0600)},
    {VNIfcCommand_openMappingDialog, VNIfcApp_commandNumber(0x0600)},
    {VNIfcApp_emptyFunction, VNIfcApp_commandNumber(0x0801)},
    {VNIfcApp_emptyFunction, VNIfcApp_commandNumber(0x0802)},
    {VNIfcApp_emptyFunction, VNIfcApp_commandNumber(0x0803)},
    {VNIfcCommand_reportLeaks, VNIfcApp_commandNumber(0x0A00)},
    {VNIfcCommand_transformReferences, VNIfcApp_commandNumber(0x0B00)},
    {nullptr, 0},
};

// Pairs of dialog-hook id and handler, published together with the count kVNIfcHookCount, so the
// array length and that count must stay equal.
const HsaDialogHookInfo HOOK_TABLE[kVNIfcHookCount] = {
    {4, VNIfcHook_importFileButton},    {1, VNIfcHook_acceptMessage55},
    {2, VNIfcHook_exportButton},        {3, VNIfcHook_importButton},
    {23, VNIfcHook_zipContentsOk},      {22, VNIfcHook_closeOnButton},
    {5, VNIfcHook_importFileName},      {6, VNIfcHook_exportFolder},
    {9, VNIfcHook_closeOnMessage54},    {10, VNIfcHook_psetAddProperty},
    {11, VNIfcHook_psetUpdateProperty}, {13, VNIfcHook_psetAttach},
    {12, VNIfcHook_psetListSelect},     {14, VNIfcHook_mappingReload},
    {15, VNIfcHook_mappingSave},        {16, VNIfcHook_mappingAdd},
    {17, VNIfcHook_mappingDelete},      {18, VNIfcHook_mappingReloadParts},
    {19, VNIfcHook_mappingClearList},   {20, VNIfcHook_listBoxStrings},
    {21, VNIfcHook_zipContentsTree},    {24, VNIfcHook_viewDefinitionChanged},
    {26, VNIfcHook_exportDialogInit},   {27, VNIfcHook_spreadsheetToggled},
    {28, VNIfcHook_toleranceScale},     {29, VNIfcHook_openMappingUi},
};

// Each record is published under the type name its dialog type definition uses and the variable
// name dialogs refer to, pointing at the live global.
struct PublishedRecord {
  const char* typeName;
  const char* variableName;
  void* record;
};

// Adds a '/' only when the folder ends in neither separator: "D:/apps" + "Tarquen.rose" gives
// "D:/apps/Tarquen.rose", while an empty folder gives the bare name.
std::wstring JoinPath(const wchar_t* folder, const wchar_t* name) {
  std::wstring path = folder;
  if (!path.empty() && path.back() != L'/' && path.back() != L'\\') path += L'/';
  return path + name;
}

// In a managed workspace the stored paths name documents: they become working-directory paths.
template <size_t N>
void MapToWorkingPath(char16_t (&field)[N]) {
  // When the lookup returns nonzero, the field keeps its stored path.
  wchar_t mapped[kPathUnits];
  if (VNIfcDms_getWorkingPath(VNIfcText_get(field).c_str(), mapped, kPathUnits) == 0) VNIfcText_set(field, mapped);
}

// Registers the commands, loads the command table, publishes the hooks, then publishes all four
// records into one symbol set.
void Register() {
  hsaSystem_registerCommandNumbers(COMMAND_TABLE);
  hsaParse_loadCommandTable(0);
  hsaDialog_hookPublish(kVNIfcHookCount, HOOK_TABLE);
  void* symbols = hsaCExpression_initializeSet(4, 0, 1);
  const PublishedRecord records[] = {{"exportinfo", "g_exportInfo", &g_exportInfo},
                                     {"importinfo", "g_importInfo", &g_importInfo},
                                     {"propertysetinfo", "g_propertySetInfo", &g_propertySetInfo},
                                     {"address", "g_address", &g_address}};
  for (const PublishedRecord& r : records)
    hsaDialog_publishComplexVariable(symbols, r.typeName, r.variableName, r.record);
}

// InitInstance registers the exporter and importer context classes, and ExitInstance releases them
// in reverse order before closing the resource file.
class CifcEngineApp : public CWinApp {
 public:
  CifcEngineApp() : CWinApp(nullptr) {}
  BOOL InitInstance() override {
    hsaVNClassRegistry_registerClass(VNIfcExporter_initContextClass());
    hsaVNClassRegistry_registerClass(VNIfcImporter_initContextClass());
    return TRUE;
  }
  int ExitInstance() override {
    // A zip-contents dialog still open (a key-in without its script, a script stopped early)
    // closes no more: the archive's unpacked files go here.
    VNIfcImport_removeUnzipFolders();
    VNIfcImporter_releaseContextClass();
    VNIfcExporter_releaseContextClass();
    VNIfcApp_closeResources();
    g_started = false;
    return TRUE;
  }
};
// The single global application object, created when the module loads.
CifcEngineApp theApp;

}  // namespace

const HsaCommandNumber* VNIfcApp_commandTable() { return COMMAND_TABLE; }
const HsaDialogHookInfo* VNIfcApp_hookTable() { return HOOK_TABLE; }
bool VNIfcApp_isStarted() { return g_started; }

// The copy is cut at min(units, 1024) units. For example, "D:/hsa/apps/orlund.dll" gives
// "D:/hsa/apps". A value with no separator is kept whole, and "/x" leaves an empty result, so the
// function returns false.
bool VNIfcApp_getApplicationFolder(wchar_t* out, size_t units) {
  std::wstring value;
  if (!out || units == 0 || hsaSystem_getCfgVar(value, L"VNDIR_HSAAPPS") != HSA_SUCCESS) return false;
  // The variable names a path inside the folder; either separator ends the folder.
  const size_t separator = value.find_last_of(L"/\\");
  if (separator != std::wstring::npos) value.erase(separator);
  pw::CopyTruncUtf16(out, std::min(units, kPathUnits), value.c_str());
  return out[0] != 0;
}

// Returns HSA_ERROR after the message box for the first file not found, and 0 when all three
// exist. A null folder looks each name up bare.
int VNIfcApp_checkSchemaFiles(const wchar_t* folder) {
  for (const wchar_t* name : SCHEMA_FILES) {
    const std::wstring path = JoinPath(folder ? folder : L"", name);
    if (hsaFile_find(nullptr, path.c_str(), nullptr, nullptr) == HSA_SUCCESS) continue;
    const std::wstring text = VNIfcApp_formatMessage(kVNIfcMsgFileNotFound, 1023, path);
    hsaDialog_openMessageBox(HSA_MSGBOX_OK, 4, text.c_str());
    return HSA_ERROR;
  }
  return 0;
}

// Each check below returns early with g_started still false, so nothing is registered unless every
// step succeeds.
extern "C" __attribute__((visibility("default"))) void HsaMain(int, wchar_t**) {
  g_started = false;
  if (!VNIfcApp_openResources()) {
    // Without its resource file the plug-in has no texts, key-ins or dialogs to offer.
    hsaOutput_messageCenter(HSA_MSG_ERROR,
                            L"The IFC plug-in's resource file could not be read; the plug-in is not started",
                            pw::ModuleFolder(reinterpret_cast<const void*>(&HsaMain)).c_str(), 0);
    return;
  }
  // Defining ORLUND_NOVERTICAL skips the framework check.
  if (hsaSystem_getCfgVar(nullptr, L"ORLUND_NOVERTICAL") != HSA_SUCCESS && !hsaVNSystem_getIsVerticalLoaded()) {
    VNIfcApp_logMessage(VNIfcPriority::Info, kVNIfcMsgFrameworkAbsent, 1023);
    return;
  }
  if (hsaSystem_getCfgVar(nullptr, L"VNDIR_IFC") != HSA_SUCCESS) {
    const std::wstring text = VNIfcApp_formatMessage(kVNIfcMsgNotStartedUndefined, 1023, L"VNDIR_IFC");
    hsaDialog_openMessageBox(HSA_MSGBOX_OK, 1, text.c_str());
    return;
  }
  // Defaults come first, so a missing or refused preferences record leaves them in place.
  VNIfcPrefs_setDefaults();
  wchar_t folder[kPathUnits];
  if (!VNIfcApp_getApplicationFolder(folder, kPathUnits)) return;
  if (VNIfcApp_checkSchemaFiles(folder) != 0) return;
  VNIfcPrefs_load();
  // Keeps the output path as the preferences stored it, before the configuration variables can
  // replace it.
  pw::CopyTruncUtf16(g_startupOutputPath, kPathUnits, VNIfcText_get(g_exportInfo.outputPath).c_str());
  // Reads the variables after the load, so their values override the stored preferences.
  VNIfcPrefs_readExportConfig();
  // Runs after the variables are read, so a path set by a variable is mapped too.
  if (VNIfcDms_isManagedWorkspace()) {
    MapToWorkingPath(g_exportInfo.outputPath);
    MapToWorkingPath(g_importInfo.filePath);
  }
  // A damaged or foreign schema file leaves the engine without its classes: every export and
  // import would fail, so the plug-in does not start.
  if (VNTarquenParserClass_initialize(folder) != 0) {
    const std::wstring text = VNIfcApp_formatMessage(kVNIfcMsgSchemaFilesRefused, 1023, std::wstring(folder));
    hsaDialog_openMessageBox(HSA_MSGBOX_OK, 4, text.c_str());
    return;
  }
  VNTarquenModelClass_initialize();
  // Registration happens only after both engine classes are initialised, so no command or hook can
  // run against an uninitialised engine.
  Register();
  SystemCallback::SetNewDesignFileFunction(VNIfcPrefs_onNewDesignFile);
  g_started = true;
}
