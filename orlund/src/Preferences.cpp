// The preferences file: the export and import records as one host resource.
#include <orlund/Preferences.h>

#include <cmath>
#include <cstring>
#include <cwchar>

#include <hsa/core/cfg.h>
#include <hsa/core/file.h>
#include <hsa/core/resource.h>
#include <hsa/port/crt.h>
#include <orlund/ExportDriver.h>
#include <orlund/Messages.h>

// The resource image is exportinfo followed directly by importinfo, kVNIfcPrefsRecordSize bytes in
// all.
unsigned char g_preferencesRecord[kVNIfcPrefsRecordSize] = {};
int32_t g_debugEntityIdAsPart = 0;
int32_t g_debugOnlyEntityId = 0;

namespace {

// Appended directly to the folder from the first set variable, so that folder value has to end in
// a separator.
constexpr const wchar_t* kPrefsFileName = L"orlundprefs.rsc";
constexpr const wchar_t* kPrefsFileTitle = L"Varnel IFC Preferences File";
// Checked in this order; the first one set and not empty names the folder.
constexpr const wchar_t* kFolderVariables[] = {L"ORLUND_PREFS", L"VNDIR_PREFS", L"_KRCD_HOMEPREFS"};

// Opens an existing preferences file; a missing one is not handed to the host at all.
RscFileHandle OpenExisting(const std::wstring& path, int mode) {
  RscFileHandle file = nullptr;
  if (hsaFile_find(nullptr, path.c_str(), nullptr, nullptr) != HSA_SUCCESS) return nullptr;
  return hsaResource_openFile(&file, path.c_str(), mode) == HSA_SUCCESS ? file : nullptr;
}

bool CreatePrefsFile(const std::wstring& path) {
  // Creation and failure each log their own message with the path.
  const bool created = hsaResource_createFile(path.c_str(), kPrefsFileTitle, kVNIfcPrefsFileType) == HSA_SUCCESS;
  VNIfcApp_logText(VNIfcPriority::Info, created ? kVNIfcMsgPrefsCreated : kVNIfcMsgPrefsNotFound,
                   VNIfcApp_loadMessage(created ? kVNIfcMsgPrefsCreated : kVNIfcMsgPrefsNotFound), path.c_str());
  return created;
}

// A file that reports another type is made anew.
void RecreateForeignFile(const std::wstring& path) {
  RscFileHandle file = OpenExisting(path, HSA_RSC_READ);
  if (!file) return;
  uint32_t type = 0;
  // Only a type the host reports and that differs leads to re-creation; a failed query leaves the
  // file alone.
  const bool reported = hsaResource_queryFile(&type, file, HSA_RSC_QUERY_FILETYPE) == HSA_SUCCESS;
  hsaResource_closeFile(file);
  if (reported && type != kVNIfcPrefsFileType) CreatePrefsFile(path);
}

// Writes a zero into the last unit, so a text field read from the file ends within its bounds
// whatever the file held.
void Terminate(char16_t* field, size_t units) { field[units - 1] = 0; }
template <size_t N>
void Terminate(char16_t (&field)[N]) {
  Terminate(field, N);
}
void Terminate(VNIfcAddressBlock& block) {
  for (auto& field : block.fields) Terminate(field);
}

// Puts the image into the two records; the output path of this session stays and the
// spreadsheet path is never taken from the file.
void ApplyImage(const unsigned char* image) {
  char16_t outputPath[sizeof(exportinfo::outputPath) / sizeof(char16_t)];
  std::memcpy(outputPath, g_exportInfo.outputPath, sizeof outputPath);
  std::memcpy(g_preferencesRecord, image, kVNIfcPrefsRecordSize);
  // The image is split at sizeof(exportinfo) into the two records, the layout save writes.
  std::memcpy(&g_exportInfo, g_preferencesRecord, sizeof(exportinfo));
  std::memcpy(&g_importInfo, g_preferencesRecord + sizeof(exportinfo), sizeof(importinfo));
  std::memcpy(g_exportInfo.outputPath, outputPath, sizeof outputPath);
  VNIfcText_set(g_exportInfo.spreadsheetPath, L"");
}

}  // namespace

bool VNIfcPrefs_getFilePath(std::wstring& path) {
  for (const wchar_t* variable : kFolderVariables) {
    std::wstring folder;
    if (hsaSystem_getCfgVar(folder, variable) == HSA_SUCCESS && !folder.empty()) {
      path = folder + kPrefsFileName;
      return true;
    }
  }
  return false;
}

// Returns false for a null image, a wrong size, a non-finite tolerance value, ifcVersion outside 0
// to 2, or a view definition out of range. Text fields are terminated in the image itself, so an
// image of the right size comes back terminated even when rejected.
bool VNIfcPrefs_validateImage(unsigned char* image, size_t size) {
  if (!image || size != kVNIfcPrefsRecordSize) return false;
  exportinfo e;
  importinfo i;
  std::memcpy(&e, image, sizeof e);
  std::memcpy(&i, image + sizeof e, sizeof i);
  // Each explicit count has to match its field's size in exportinfo, since the last of those units
  // is zeroed.
  for (char16_t* field : {e.outputPath, e.spreadsheetPath}) Terminate(field, 1024);
  Terminate(e.applicationName);
  for (char16_t* field : {e.authorText, e.organizationText, e.authorization, e.buildingName, e.firstName, e.lastName,
                          e.organization, e.identifier, e.middleNames, e.prefixTitles, e.suffixTitles})
    Terminate(field, 31);
  for (char16_t* field : {e.projectName, e.siteName}) Terminate(field, 65);
  Terminate(e.comment);
  for (VNIfcAddressBlock* block : {&e.buildingAddress, &e.siteAddress, &e.personAddress}) Terminate(*block);
  for (auto& field : e.telecom) Terminate(field);
  Terminate(i.filePath);
  std::memcpy(image, &e, sizeof e);
  std::memcpy(image + sizeof e, &i, sizeof i);
  return std::isfinite(e.maxFacetLength) && std::isfinite(e.toleranceShown) && std::isfinite(e.toleranceScale) &&
         e.ifcVersion >= 0 && e.ifcVersion <= 2 && e.viewDefinition >= VNIfcView_custom &&
         e.viewDefinition <= VNIfcView_ifc4DesignTransferBSplines;
}

int VNIfcPrefs_load() {
  std::wstring path;
  if (!VNIfcPrefs_getFilePath(path)) {
    VNIfcApp_logMessage(VNIfcPriority::Error, kVNIfcMsgPrefsNotFound, 1023);
    return HSA_ERROR;
  }
  // A file of another type is recreated before opening; a missing one is created and then opened.
  RecreateForeignFile(path);
  RscFileHandle file = OpenExisting(path, HSA_RSC_READ);
  if (!file && CreatePrefsFile(path)) file = OpenExisting(path, HSA_RSC_READ);
  if (!file) return HSA_ERROR;

  void* resource = hsaResource_load(file, kVNIfcPrefsResourceType, kVNIfcPrefsResourceId);
  uint32_t size = 0;
  // A missing resource, or one of another size, leaves both records as they were, and the load
  // still returns 0.
  if (resource && hsaResource_query(&size, resource, HSA_RSC_QUERY_SIZE) == HSA_SUCCESS &&
      size == kVNIfcPrefsRecordSize) {
    // The file may come from anywhere: its image is checked before any field is used.
    unsigned char image[kVNIfcPrefsRecordSize];
    std::memcpy(image, resource, size);
    if (VNIfcPrefs_validateImage(image, size))
      ApplyImage(image);
    else
      VNIfcApp_logMessage(VNIfcPriority::Warning, kVNIfcMsgPreferencesDamaged, 1023, path);
  }
  hsaResource_free(resource);
  hsaResource_closeFile(file);
  // Configuration overrides apply after every load that opened the file, whether or not the image
  // was taken.
  VNIfcPrefs_applyImportOverrides();
  return 0;
}

int VNIfcPrefs_save() {
  // The record is rebuilt from the live records before writing, in the layout load reads back.
  std::memcpy(g_preferencesRecord, &g_exportInfo, sizeof(exportinfo));
  std::memcpy(g_preferencesRecord + sizeof(exportinfo), &g_importInfo, sizeof(importinfo));
  std::wstring path;
  // Save never creates the file: without a path or an existing file, it logs and fails.
  RscFileHandle file = VNIfcPrefs_getFilePath(path) ? OpenExisting(path, HSA_RSC_READWRITE) : nullptr;
  if (!file) {
    VNIfcApp_logText(VNIfcPriority::Info, kVNIfcMsgPrefsNotFound, VNIfcApp_loadMessage(kVNIfcMsgPrefsNotFound),
                     path.empty() ? nullptr : path.c_str());
    return HSA_ERROR;
  }
  void* resource = hsaResource_load(file, kVNIfcPrefsResourceType, kVNIfcPrefsResourceId);
  uint32_t size = 0;
  if (resource && hsaResource_query(&size, resource, HSA_RSC_QUERY_SIZE) == HSA_SUCCESS &&
      size == kVNIfcPrefsRecordSize) {
    // A resource of the right size is overwritten in place. Otherwise any old one is deleted and a
    // new one added.
    std::memcpy(resource, g_preferencesRecord, kVNIfcPrefsRecordSize);
    hsaResource_write(resource);
  } else {
    if (resource) hsaResource_delete(resource);
    hsaResource_add(file, kVNIfcPrefsResourceType, kVNIfcPrefsResourceId, g_preferencesRecord,
                    static_cast<uint32_t>(kVNIfcPrefsRecordSize), 0);
  }
  hsaResource_free(resource);
  hsaResource_closeFile(file);
  return 0;
}

// A value of 0 sets the field to 0 and 1 sets it to 8. Any other number, text that is no number,
// or an unset variable leaves the field as it was: "1" gives 8, "2" changes nothing.
void VNIfcPrefs_getCfgToggle(const wchar_t* name, int32_t* field) {
  std::wstring value;
  int number = 0;
  if (!field || hsaSystem_getCfgVar(value, name) != HSA_SUCCESS) return;
  if (std::swscanf(value.c_str(), L"%d", &number) != 1) return;
  if (number == 0)
    *field = 0;
  else if (number == 1)
    *field = 8;
}

void VNIfcPrefs_applyImportOverrides() {
  VNIfcPrefs_getCfgToggle(L"ORLUND_PREF_IMP_MaterialForPartfamilyList", &g_importInfo.materialForPartFamily);
  VNIfcPrefs_getCfgToggle(L"ORLUND_PREF_IMP_PartFamilySymbology", &g_importInfo.partFamilySymbology);
  VNIfcPrefs_getCfgToggle(L"ORLUND_PREF_IMP_IfcOverride", &g_importInfo.ifcOverride);
  VNIfcPrefs_getCfgToggle(L"ORLUND_PREF_IMP_IgnoreStorey", &g_importInfo.ignoreStorey);
  // The debug values are reset first so a variable unset since the last load no longer applies.
  // The entity-id-as-part value thus ends as 0 or 8.
  g_debugEntityIdAsPart = 0;
  g_debugOnlyEntityId = 0;
  VNIfcPrefs_getCfgToggle(L"IFC_DBG_ImportEntityIdAsPart", &g_debugEntityIdAsPart);
  std::wstring value;
  // The entity id is read as a plain integer; text _wtoi cannot read gives 0.
  if (hsaSystem_getCfgVar(value, L"IFC_DBG_ImportOnlyEntityId") == HSA_SUCCESS)
    g_debugOnlyEntityId = _wtoi(value.c_str());
}

void VNIfcPrefs_onNewDesignFile(const wchar_t*, int reason) {
  // Only reason 1 resets the default output path; any other reason does nothing.
  if (reason == 1) VNIfcExport_setDefaultOutputPath();
}
