// One export run: the export record turned into export settings, the engine options defined for
// the length of the run, the header list model, the exporter, the zip and the log around it all.
#include <orlund/ExportDriver.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <ctime>
#include <cwctype>
#include <iterator>
#include <string>

#include <hsa/core/cfg.h>
#include <hsa/core/file.h>
#include <hsa/core/input.h>
#include <hsa/core/list.h>
#include <hsa/core/output.h>
#include <hsa/port/crt.h>
#include <hsa/port/files.h>
#include <hsa/port/format.h>
#include <hsa/port/system.h>
#include <hsa/port/text.h>
#include <hsa/zip/archive.h>
#include <orlund/DocumentManagement.h>
#include <orlund/ExportContext.h>
#include <orlund/Exporter.h>
#include <orlund/Messages.h>
#include <orlund/Preferences.h>
#include <orlund/Records.h>
#include <velmora/export/OwnerHistory.h>
#include <zephrin/LogMsg.h>

namespace {

// Cursor shown for the length of a run; the previous cursor is restored at its end.
constexpr int kWaitCursor = 13;
constexpr size_t kPathUnits = 1024;
// A keyin is split into at most seven words: the output path and up to six options.
constexpr int kMaxArguments = 7;

// The engine options noted before a run. The filter keeps its whole text: a cut name would be
// restored as a file that does not exist.
struct SavedEngineConfig {
  bool cobieSpreadsheet = false;
  bool compress = false;
  bool uniqueNames = false;
  bool noProxies = false;
  bool filterTypes = false;
  std::wstring filter;
};
// Written by VNIfcExport_saveEngineConfig and read by the set and restore calls, so saving must
// come before setting. Each run overwrites it.
SavedEngineConfig g_saved;

bool CfgFlag(const wchar_t* name) {
  std::wstring value;
  if (hsaSystem_getCfgVar(value, name) != HSA_SUCCESS) return false;
  return std::fabs(pw::Wcstod(value.c_str(), nullptr)) > 0.5;
}

// Saved flags come back only as "0" or "1", so a variable that held "2" is restored as "1".
const wchar_t* FlagText(bool on) { return on ? L"1" : L"0"; }

// device + folder + name of a path with another extension.
std::wstring WithExtension(const std::wstring& path, const wchar_t* extension) {
  wchar_t device[kPathUnits], folder[kPathUnits], name[kPathUnits], ext[kPathUnits];
  if (_wsplitpath_s(path.c_str(), device, kPathUnits, folder, kPathUnits, name, kPathUnits, ext, kPathUnits) != 0)
    return path;
  return std::wstring(device) + folder + name + L"." + extension;
}

void ConsoleAndLog(int number, const std::wstring& argument) {
  // The text is printed to the console and also logged as an error.
  const std::wstring text = VNIfcApp_formatMessage(number, 511, argument);
  Corvane::CvConsole::WPrintf(L"%ls\n", text.c_str());
  VNIfcApp_logText(VNIfcPriority::Error, number, text);
}

// The view of an "M:<keyword>" option; false, with message 72, for an unknown keyword.
bool ViewOfKeyword(const wchar_t* option, int32_t* view) {
  // Keywords match case-insensitively against everything after the first colon. "M:ifc4_rv"
  // matches, while "M" alone (empty keyword) and "M:IFC4_RV:x" do not.
  static const struct {
    const wchar_t* keyword;
    int view;
  } kViews[] = {{L"IFC2x3_EX", VNIfcView_custom},
                {L"IFC2x3_FMH", VNIfcView_cobie},
                {L"IFC2x3_CV", VNIfcView_coordination2},
                {L"IFC4_RV", VNIfcView_ifc4Reference},
                {L"IFC4_DTV", VNIfcView_ifc4DesignTransfer},
                {L"IFC4_DTV_BS", VNIfcView_ifc4DesignTransferBSplines}};
  const std::wstring text = option ? option : L"";
  const size_t colon = text.find(L':');
  const std::wstring keyword = colon == std::wstring::npos ? std::wstring() : text.substr(colon + 1);
  for (const auto& v : kViews)
    if (_wcsicmp(v.keyword, keyword.c_str()) == 0) {
      *view = v.view;
      return true;
    }
  ConsoleAndLog(kVNIfcMsgUnknownView, keyword);
  *view = VNIfcView_custom;
  return false;
}

std::wstring FolderOf(const wchar_t* path) {
  wchar_t device[kPathUnits], folder[kPathUnits];
  // An unsplittable path gives an empty folder, which callers treat as "no folder".
  if (_wsplitpath_s(path, device, kPathUnits, folder, kPathUnits, nullptr, 0, nullptr, 0) != 0) return L"";
  return std::wstring(device) + folder;
}

// Whether the output can be written where it goes, leaving everything as it was: a missing file is
// made exclusively and removed again, an existing one opened for appending. A link in the output's
// place is never followed (the output replaces it): a folder made and removed beside it tells
// whether the folder takes a new file.
bool CanWriteOutput(const wchar_t* path) {
  // "wx" fails when the file already exists, sending the check on to the append test.
  if (FILE* made = _wfopen(path, L"wx")) {
    fclose(made);
    // A run that fails must not leave an empty output.
    CvFileName::CvDeleteFile(path);
    return true;
  }
  // O_NOFOLLOW makes the open fail with ELOOP when the last component is a link, and O_APPEND
  // leaves existing content untouched.
  const int fd = ::open(pw::NativePath(path).c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  // Any other failure, such as a missing folder or a denied permission, is a plain no;
  // VNIfcExport_checkOutputFolder then tries to create the folder and asks again.
  if (errno != ELOOP) return false;
  const std::wstring folder = FolderOf(path);
  std::wstring probe;
  // A path with no folder part is probed in the current folder.
  if (!pw::CreateFolderIn(folder.empty() ? L"." : folder, L".probe", &probe)) return false;
  ::rmdir(pw::NativePath(probe).c_str());
  return true;
}

// Derived from the scale on each call, so the settings and the log show the same tolerance.
double RunTolerance() { return VNIfcExport_toleranceOfScale(g_exportInfo.toleranceScale); }

void FillSettings(VNIfcExportSettings* settings, const std::wstring& outputPath) {
  const exportinfo& e = g_exportInfo;
  const std::wstring first = VNIfcText_get(e.firstName), last = VNIfcText_get(e.lastName);
  // The author is the first and last names joined by one space; an empty first name leaves a
  // leading space.
  const std::wstring author = pw::FormatW(L"%s %s", first.c_str(), last.c_str());
  VNIfcExporter_setFileInfo(settings, outputPath.c_str(), VNIfcText_get(e.applicationName).c_str(), author.c_str(),
                            VNIfcText_get(e.organization).c_str(), VNIfcText_get(e.authorization).c_str(),
                            VNIfcText_get(e.comment).c_str());
  VNIfcExporter_setPersonInfo(settings, first.c_str(), last.c_str(), VNIfcText_get(e.organization).c_str(),
                              VNIfcText_get(e.identifier).c_str(), VNIfcText_get(e.middleNames).c_str(),
                              VNIfcText_get(e.prefixTitles).c_str(), VNIfcText_get(e.suffixTitles).c_str(),
                              &e.personAddress, e.telecom);
  VNIfcExporter_setSpaces3D(settings, e.spaces3D != 0);
  VNIfcExporter_setOverrideDataGroups(settings, e.overrideDataGroups != 0);
  VNIfcExporter_setZip(settings, e.zip != 0);
  VNIfcExporter_setUseGcs(settings, e.useGcs != 0);
  VNIfcExporter_setTolerance(settings, RunTolerance());
  VNIfcExporter_setMaxFacetLength(settings, e.maxFacetLength);
  // Views from VNIfcView_ifc4Reference upward are written with schema 3, all others with 2.
  VNIfcExporter_setSchema(settings, e.viewDefinition >= VNIfcView_ifc4Reference ? 3 : 2,
                          VNIfcExport_getFixAreaUnitsToM2());
  VNIfcExporter_setLogProblemElements(settings, e.logProblemElements != 0);
  VNIfcExporter_setUseDataGroupGuid(settings, e.dataGroupGuid != 0);
}

// The part of a run between the log's opening and its closing; false when the run failed: it
// ended early, or the file (or its archive) was not written; the log says why.
bool RunExport(bool managed) {
  exportinfo& e = g_exportInfo;
  const bool zipRequested = e.zip != 0;
  wchar_t output[kPathUnits];
  pw::CopyTruncUtf16(output, kPathUnits, VNIfcText_get(e.outputPath).c_str());
  bool outputIsNew = false, spreadsheetIsNew = false;
  if (managed) {
    // In a managed workspace only files not yet in the vault are checked out here and checked in
    // at the end.
    outputIsNew = VNIfcDms_fileExistsInVault(output) == 0;
    if (zipRequested) {
      // With zip requested, the chosen file is deleted first; if that fails, the run stops before
      // any engine setting changes.
      if (CvFileName::CvDeleteFile(output, false) != HSA_SUCCESS) {
        VNIfcApp_logMessage(VNIfcPriority::Alert, kVNIfcMsgCannotWrite, 1023, std::wstring(output));
        return false;
      }
      // From here output and the record's path hold the path as VNIfcDms_replaceExtension leaves
      // it, and the closing messages of VNIfcExport_run report that path.
      VNIfcDms_replaceExtension(output, L"ifc");
      VNIfcText_set(e.outputPath, output);
    }
    // A failed checkout stops the run before the engine options are saved, so nothing needs
    // restoring.
    if (outputIsNew && VNIfcDms_checkoutOutput(output, zipRequested) != 0) {
      VNIfcApp_logMessage(VNIfcPriority::Alert, kVNIfcMsgCannotWrite, 1023, std::wstring(output));
      return false;
    }
    if (e.cobieSpreadsheet) {
      const std::wstring spreadsheet = VNIfcText_get(e.spreadsheetPath);
      spreadsheetIsNew = VNIfcDms_fileExistsInVault(spreadsheet.c_str()) == 0;
      if (spreadsheetIsNew) VNIfcDms_checkoutFile(spreadsheet.c_str());
    }
  }
  VNIfcExport_sendUsageKeyins();

  VNIfcExportContext* context = VNIfcExporter_createContext();
  VNIfcExportSettings* settings = VNIfcExporter_getSettings(context);
  std::wstring noGuid;
  // Data-group GUIDs are used unless IFC_DONT_USE_DGGUID is "1", compared case-insensitively; any
  // other value keeps them.
  e.dataGroupGuid =
      !(hsaSystem_getCfgVar(noGuid, L"IFC_DONT_USE_DGGUID") == HSA_SUCCESS && _wcsicmp(noGuid.c_str(), L"1") == 0);
  // Save, then set, then store the preferences; the matching restore at the end runs on every path
  // past this point.
  VNIfcExport_saveEngineConfig();
  VNIfcExport_setEngineConfig();
  VNIfcPrefs_save();
  bool written = false;
  // Without settings nothing is exported and written stays false, but the context is still freed
  // and the options restored.
  if (settings) {
    FillSettings(settings, output);
    HeaderInfoListModel* header = VNIfcExport_buildHeaderListModel();
    wchar_t spreadsheetPath[kPathUnits];
    pw::CopyTruncUtf16(spreadsheetPath, kPathUnits, VNIfcText_get(e.spreadsheetPath).c_str());
    bool zipFlag = zipRequested;
    VNIfcExporter_export(settings, header, spreadsheetPath, e.spreadsheetOption1 != 0, e.spreadsheetOption2 != 0,
                         &zipFlag, managed);
    // Success is taken from the exporter's own report on the settings.
    written = settings->outputWritten;
    hsaListModel_destroy(header, true);
  }
  VNIfcExporter_freeContext(&context);

  // An output that was not written is not zipped: the archive would hold an older file.
  bool zipped = true;
  // The archive goes beside the output with a "zip" extension. When no zip is requested, zipped
  // stays true and does not affect the result.
  if (zipRequested && written) zipped = VNIfcExport_zipFile(output, WithExtension(output, L"zip").c_str()) == 0;
  if (managed) {
    if (outputIsNew) VNIfcDms_checkinOutput(output, e.zip != 0);
    if (e.cobieSpreadsheet && spreadsheetIsNew) VNIfcDms_checkinFile(VNIfcText_get(e.spreadsheetPath).c_str());
  }
  VNIfcExport_restoreEngineConfig();
  // True only when the file was written and, if asked for, zipped.
  return written && zipped;
}

}  // namespace

// 0 means the dialog started the run; a nonzero value adds the keyin note to the log's details and
// is passed on to LogMsg_Close.
void VNIfcExport_run(int fromKeyin) {
  const bool managed = VNIfcDms_isManagedWorkspace();
  // An error of either engine (or of the log itself) is something the file lacks or holds bent: a
  // file written with one is no finished export, as an import with one is none.
  const LogMsgRun run;
  VNIfcExport_openLog(fromKeyin);
  const int previousCursor = hsaWindow_setSystemCursor(kWaitCursor);
  // The log is closed on every path: left open, every later message of the session would go into
  // this run's log instead of the message centre. A failed run says so there, as an error.
  const uint64_t cutsBefore = LogMsg_CutCount();
  // Cuts are counted only across RunExport, so cuts made earlier in the session are not reported
  // for this run.
  const bool written = RunExport(managed);
  const uint64_t cuts = LogMsg_CutCount() - cutsBefore;
  if (written && !run.Failed()) {
    VNIfcApp_logMessage(VNIfcPriority::Info, kVNIfcMsgExportFinished, 1023, VNIfcExport_timeString());
    LogMsg_Close(fromKeyin);
  } else {
    const int number = written ? kVNIfcMsgExportWithErrors : kVNIfcMsgExportFailed;
    const std::wstring failure = VNIfcApp_formatMessage(number, 1023, VNIfcText_get(g_exportInfo.outputPath));
    VNIfcApp_logText(VNIfcPriority::Error, number, failure);
    LogMsg_Close(fromKeyin, failure.c_str());
  }
  // The log lists the texts cut to their fields' lengths; the user is told how many, as a warning.
  if (cuts > 0)
    VNIfcApp_logMessage(VNIfcPriority::Warning, kVNIfcMsgTextsCut, 1023, static_cast<int>(cuts),
                        VNIfcText_get(g_exportInfo.outputPath) + L".log");
  hsaWindow_setSystemCursor(previousCursor);
}

bool VNIfcExport_parseKeyinArguments(const wchar_t* keyin) {
  exportinfo& e = g_exportInfo;
  WString words[kMaxArguments];
  // A null keyin parses as empty. With no words, the current output path is kept and only
  // completed below.
  const int count = CvStringUtilities::ParseArguments(keyin ? keyin : L"", words, kMaxArguments);
  std::wstring path = VNIfcText_get(e.outputPath);
  if (count >= 1) {
    // The raw first word is length-checked before any completion.
    if (pw::Utf16Length(words[0]) > kVNIfcKeyinPathUnits) {
      VNIfcApp_logMessage(VNIfcPriority::Error, kVNIfcMsgKeyinPathTooLong, 1023, std::wstring(words[0]));
      return false;
    }
    path = words[0];
    // A leading '*' asks for the default path. The record's field is used as scratch and put back,
    // so the record stays unchanged until the options are known; with no active model the "*" text
    // is kept as the path.
    if (!path.empty() && path[0] == L'*') {
      const std::wstring before = VNIfcText_get(e.outputPath);
      VNIfcText_set(e.outputPath, path.c_str());
      VNIfcExport_setDefaultOutputPath();
      path = VNIfcText_get(e.outputPath);
      VNIfcText_set(e.outputPath, before.c_str());
    }
  }
  wchar_t device[kPathUnits], folder[kPathUnits], name[kPathUnits], ext[kPathUnits];
  // Missing parts are filled in: the folder with "/", the name with "out", the extension with
  // ".ifc". So "plan" becomes "/plan.ifc", and an empty path becomes "/out.ifc".
  if (_wsplitpath_s(path.c_str(), device, kPathUnits, folder, kPathUnits, name, kPathUnits, ext, kPathUnits) == 0 &&
      !(folder[0] && name[0] && ext[0])) {
    path = std::wstring(device) + (folder[0] ? folder : L"/") + (name[0] ? name : L"out") + (ext[0] ? ext : L".ifc");
  }
  // With no words on the keyin the completed path is not checked for length.
  if (count >= 1 && pw::Utf16Length(path) > kVNIfcKeyinPathUnits) {
    VNIfcApp_logMessage(VNIfcPriority::Error, kVNIfcMsgKeyinPathTooLong, 1023, path);
    return false;
  }
  // Snapshot of the whole record, output path included, restored if any option is unknown.
  const exportinfo before = e;
  VNIfcText_set(e.outputPath, path.c_str());

  // Every keyin starts from these values, so options left out do not inherit the dialog's last
  // choices.
  e.viewDefinition = VNIfcView_custom;
  e.cobieSpreadsheet = 0;
  e.spreadsheetOption1 = 0;
  e.optimise = 0;
  e.zip = 0;
  e.toleranceScale = 1000.0;
  // A mistyped option or view would write another file than the one asked for, over the output.
  bool known = true;
  for (int k = 1; k < count; ++k) {
    const std::wstring& option = words[k];
    // Only the first letter decides, in either case: "cobie" counts as 'C'. 'I' is accepted and
    // changes nothing.
    switch (option.empty() ? L'\0' : std::towupper(option[0])) {
      case L'C':
        e.cobieSpreadsheet = 1;
        break;
      case L'I':
        break;
      case L'M':
        if (!ViewOfKeyword(option.c_str(), &e.viewDefinition)) known = false;
        break;
      case L'O':
        e.optimise = 1;
        break;
      case L'T': {
        const size_t colon = option.find(L':');
        // "T:250" gives 250. A missing colon gives 0, and so does text _wtof cannot read.
        e.toleranceScale = colon == std::wstring::npos ? 0.0 : _wtof(option.c_str() + colon + 1);
        break;
      }
      case L'Z':
        // Any nonzero value turns zipping on, since RunExport tests e.zip != 0.
        e.zip = 8;
        break;
      default:
        ConsoleAndLog(kVNIfcMsgUnknownOption, option);
        known = false;
    }
  }
  if (!known) {
    e = before;
    return false;
  }
  // The spreadsheet goes beside the output: "/o/a.ifc" gives "/o/a.xlsx".
  if (e.cobieSpreadsheet) VNIfcText_set(e.spreadsheetPath, WithExtension(path, L"xlsx").c_str());
  return true;
}

int VNIfcExport_viewFromKeyword(const wchar_t* option) {
  // An unknown keyword still returns the custom view, after its message is logged.
  int view = VNIfcView_custom;
  ViewOfKeyword(option, &view);
  return view;
}

bool VNIfcExport_checkOutputFolder(const wchar_t* path) {
  // A null or empty path gets the no-file-name alert and is never probed.
  if (!path || !*path) {
    VNIfcApp_logMessage(VNIfcPriority::Alert, kVNIfcMsgNoFileName, 1023);
    return false;
  }
  bool writable = CanWriteOutput(path);
  if (!writable) {
    // The folder is created only after a first refusal and only when the path has one; the second
    // probe decides.
    if (const std::wstring folder = FolderOf(path); !folder.empty()) hsaFile_mkdir(folder.c_str());
    writable = CanWriteOutput(path);
  }
  if (!writable) VNIfcApp_logMessage(VNIfcPriority::Alert, kVNIfcMsgCannotWrite, 1023, std::wstring(path));
  return writable;
}

const wchar_t* VNIfcExport_roleName(int role) { return OwnerHistory_RoleWord(role); }

// cells must hold seven entries; each row is appended at the end of the model.
void VNIfcExport_addHeaderRow(HeaderInfoListModel* model, const wchar_t* const cells[7]) {
  ListRow* row = hsaListRow_create(model);
  for (int k = 0; k < 7; ++k) hsaListCell_setDisplayText(hsaListRow_getCellAtIndex(row, k), cells[k]);
  hsaListModel_insertRow(model, row, -1);
}

// Sixteen rows, each laid out as "Author", an empty cell, field, value, type, section and another
// empty cell. The caller owns the model; RunExport destroys it with its rows after the export.
HeaderInfoListModel* VNIfcExport_buildHeaderListModel() {
  const exportinfo& e = g_exportInfo;
  const wchar_t* kAuthor = L"AuthorInformation";
  const wchar_t* kOrganization = L"OrganizationInformation";
  const wchar_t* kStepFile = L"StepFile";
  const auto& address = e.personAddress.fields;
  const struct {
    const wchar_t* field;
    std::wstring value;
    const wchar_t* type;
    const wchar_t* section;
  } rows[] = {
      {L"FirstName", VNIfcText_get(e.firstName), L"string", kAuthor},
      {L"LastName", VNIfcText_get(e.lastName), L"string", kAuthor},
      {L"Role", pw::FormatW(L"%d", e.role), L"integer", kAuthor},
      {L"RoleName", VNIfcExport_roleName(e.role), L"string", kAuthor},
      {L"E-Mail", VNIfcText_get(e.telecom[VNIfcTelecom_email]), L"string", kAuthor},
      {L"Phone", VNIfcText_get(e.telecom[VNIfcTelecom_telephone]), L"string", kAuthor},
      {L"Organization", VNIfcText_get(e.organization), L"string", kOrganization},
      {L"Country", VNIfcText_get(address[VNIfcAddress_country]), L"string", kOrganization},
      {L"PostalCode", VNIfcText_get(address[VNIfcAddress_postalCode]), L"string", kOrganization},
      {L"City", VNIfcText_get(address[VNIfcAddress_town]), L"string", kOrganization},
      {L"State", VNIfcText_get(address[VNIfcAddress_region]), L"string", kOrganization},
      {L"AddressLine1", VNIfcText_get(address[VNIfcAddress_line1]), L"string", kOrganization},
      {L"AddressLine2", VNIfcText_get(address[VNIfcAddress_line2]), L"string", kOrganization},
      {L"Comment", VNIfcText_get(e.comment), L"string", kStepFile},
      {L"System", VNIfcText_get(e.applicationName), L"string", kStepFile},
      {L"Authorization", VNIfcText_get(e.authorization), L"string", kStepFile},
  };
  HeaderInfoListModel* model = hsaListModel_create(7);
  for (const auto& r : rows) {
    const wchar_t* const cells[7] = {L"Author", L"", r.field, r.value.c_str(), r.type, r.section, L""};
    VNIfcExport_addHeaderRow(model, cells);
  }
  return model;
}

std::wstring VNIfcExport_timeString() { return VNIfcApp_bounded(pw::AscTime(pw::Now()), 255); }

void VNIfcExport_openLog(int fromKeyin) {
  const exportinfo& e = g_exportInfo;
  const std::wstring output = VNIfcText_get(e.outputPath);
  LogMsg_Open(output.c_str());
  const std::wstring brief = VNIfcApp_formatMessage(kVNIfcMsgExportStarted, 1023, VNIfcExport_timeString());
  // Any ifcVersion other than 0 or 1 is written as "IFC2x3"; views in the IFC4 range override it
  // below.
  const wchar_t* schema = e.ifcVersion == 0 ? L"IFC2x" : e.ifcVersion == 1 ? L"IFC2x2" : L"IFC2x3";
  const wchar_t* view;
  switch (e.viewDefinition) {
    case 0:
      view = L"Coordination View 2.0 + AddOns";
      break;
    case 2:
      view = L"Coordination View 2.0";
      break;
    case 3:
      view = L"Reference View";
      break;
    case 4:
      view = L"Design Transfer View";
      break;
    case 5:
      view = L"Design Transfer View (with NURBs)";
      break;
    // Any view number without its own case is named "FMH/COBie".
    default:
      view = L"FMH/COBie";
  }
  if (e.viewDefinition >= VNIfcView_ifc4Reference && e.viewDefinition <= VNIfcView_ifc4DesignTransferBSplines)
    schema = L"IFC4";
  // The keyin note is loaded only for runs started from a keyin.
  const std::wstring keyin = fromKeyin ? VNIfcApp_loadMessage(kVNIfcMsgFromKeyin) : std::wstring();
  const std::wstring details = VNIfcApp_formatMessage(kVNIfcMsgLogDetails, 1023, output, std::wstring(schema),
                                                      std::wstring(view), RunTolerance(), keyin);
  const std::wstring category = VNIfcApp_loadMessage(kVNIfcMsgExportStarted);
  LogMsg_Add(VNIfcPriority::Info, category.c_str(), kVNIfcMsgFromKeyin, brief.c_str(), details.c_str(), uint64_t{0},
             nullptr);
}

void VNIfcExport_sendUsageKeyins() {
  // The COBie keyin is sent whenever the spreadsheet is on. A version keyin is sent only when
  // IFC_VERSION is exactly "2x" or "2x2".
  if (g_exportInfo.cobieSpreadsheet) hsaInput_sendKeyin(L"FEATURETRACKINGDCIFC COBIE");
  std::wstring version;
  if (hsaSystem_getCfgVar(version, L"IFC_VERSION") != HSA_SUCCESS) return;
  if (version == L"2x")
    hsaInput_sendKeyin(L"FEATURETRACKINGDCIFC IFC2X");
  else if (version == L"2x2")
    hsaInput_sendKeyin(L"FEATURETRACKINGDCIFC IFC2X2");
}

int VNIfcExport_zipFile(const wchar_t* ifcPath, const wchar_t* zipPath) {
  WString error;
  // Success without error text returns 0 silently. Success with text logs that text as information
  // and still returns 0. A failure logs the text, or the stock message when there is none, as an
  // error and returns HSA_ERROR.
  const bool zipped = SkyrnUtil_ZipFile(ifcPath, zipPath, &error) == HSA_SUCCESS;
  if (zipped && error.empty()) return 0;
  const std::wstring text = error.empty() ? VNIfcApp_loadMessage(kVNIfcMsgZipFailed) : std::wstring(error);
  VNIfcApp_logText(zipped ? VNIfcPriority::Info : VNIfcPriority::Error, kVNIfcMsgZipFailed, text);
  return zipped ? 0 : HSA_ERROR;
}

void VNIfcExport_saveEngineConfig() {
  g_saved.cobieSpreadsheet = CfgFlag(L"IFC_COBIE_SPREADSHEET");
  g_saved.compress = CfgFlag(L"IFC_EXP_COMPRESS");
  g_saved.uniqueNames = CfgFlag(L"ORLUND_UNIQUE_NAMES");
  g_saved.noProxies = CfgFlag(L"IFC_EXPORT_NO_PROXIES");
  g_saved.filterTypes = CfgFlag(L"IFC_EXP_FILTER_TYPES");
  // The filter keeps its full text and is cleared when undefined, so a restore then leaves it
  // undefined.
  if (hsaSystem_getCfgVar(g_saved.filter, L"IFC_EXP_FILTER") != HSA_SUCCESS) g_saved.filter.clear();
}

void VNIfcExport_setEngineConfig() {
  const exportinfo& e = g_exportInfo;
  // The COBie view forces its own filter and three flags. Other views restore the saved flags and
  // pick a filter by view, falling back to the saved one.
  if (e.viewDefinition == VNIfcView_cobie) {
    VNIfcExport_redefineCfgVar(L"IFC_EXP_FILTER", L"IFC_COBieFilter.set");
    VNIfcExport_redefineCfgVar(L"ORLUND_UNIQUE_NAMES", L"1");
    VNIfcExport_redefineCfgVar(L"IFC_EXP_FILTER_TYPES", L"1");
    VNIfcExport_redefineCfgVar(L"IFC_EXPORT_NO_PROXIES", L"1");
  } else {
    VNIfcExport_redefineCfgVar(L"ORLUND_UNIQUE_NAMES", FlagText(g_saved.uniqueNames));
    VNIfcExport_redefineCfgVar(L"IFC_EXPORT_NO_PROXIES", FlagText(g_saved.noProxies));
    VNIfcExport_redefineCfgVar(L"IFC_EXP_FILTER_TYPES", FlagText(g_saved.filterTypes));
    const wchar_t* filter = nullptr;
    switch (e.viewDefinition) {
      case VNIfcView_coordination2:
        filter = L"IFC_CV20Filter.set";
        break;
      case VNIfcView_ifc4Reference:
        filter = L"IFC_RV4Filter.set";
        break;
      case VNIfcView_ifc4DesignTransfer:
        filter = L"IFC_DTV4Filter.set";
        break;
      case VNIfcView_ifc4DesignTransferBSplines:
        filter = L"IFC_DTV4bsFilter.set";
        break;
      default:
        filter = g_saved.filter.c_str();
    }
    VNIfcExport_redefineCfgVar(L"IFC_EXP_FILTER", filter);
  }
  // A nonzero record value is written as its number, e.g. 1 gives "1"; zero falls back to the
  // saved flag.
  VNIfcExport_redefineCfgVar(L"IFC_COBIE_SPREADSHEET", e.cobieSpreadsheet
                                                           ? pw::FormatW(L"%d", e.cobieSpreadsheet).c_str()
                                                           : FlagText(g_saved.cobieSpreadsheet));
  VNIfcExport_redefineCfgVar(L"IFC_EXP_COMPRESS",
                             e.optimise ? pw::FormatW(L"%d", e.optimise).c_str() : FlagText(g_saved.compress));
}

void VNIfcExport_restoreEngineConfig() {
  // Each variable returns to its saved value; an empty saved filter leaves the variable undefined.
  VNIfcExport_redefineCfgVar(L"IFC_EXP_FILTER", g_saved.filter.c_str());
  VNIfcExport_redefineCfgVar(L"IFC_COBIE_SPREADSHEET", FlagText(g_saved.cobieSpreadsheet));
  VNIfcExport_redefineCfgVar(L"IFC_EXP_COMPRESS", FlagText(g_saved.compress));
  VNIfcExport_redefineCfgVar(L"ORLUND_UNIQUE_NAMES", FlagText(g_saved.uniqueNames));
  VNIfcExport_redefineCfgVar(L"IFC_EXPORT_NO_PROXIES", FlagText(g_saved.noProxies));
  VNIfcExport_redefineCfgVar(L"IFC_EXP_FILTER_TYPES", FlagText(g_saved.filterTypes));
}

void VNIfcExport_redefineCfgVar(const wchar_t* name, const wchar_t* value) {
  // A defined variable keeps its level and is removed first; an undefined one is created at user
  // level.
  int level = HSA_CFG_LEVEL_USER;
  if (hsaSystem_getCfgVar(nullptr, name) == HSA_SUCCESS) {
    hsaSystem_getCfgVarLevel(&level, name);
    hsaSystem_undefineCfgVar(name);
  }
  // A null or empty value leaves the variable undefined.
  if (value && *value) hsaSystem_defineCfgVar(name, value, level);
}

bool VNIfcExport_getFixAreaUnitsToM2() {
  std::wstring value;
  // A set value wins as an integer: "0" and unreadable text give false. When undefined or empty,
  // the answer is true except for the COBie view.
  if (hsaSystem_getCfgVar(value, L"IFC_EXP_FixAreaUnitsToM2") == HSA_SUCCESS && !value.empty())
    return _wtoi(value.c_str()) != 0;
  return g_exportInfo.viewDefinition != VNIfcView_cobie;
}
