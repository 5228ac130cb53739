// The element loggers of the IFC2x3 export: failing elements reported in the log (with the host's
// reason where its geometry failed), elements left out by the walk's rules named with the reason when
// verbose, and failing elements copied into the problem-element work file when the settings ask.
#include <orlund/ElementLog.h>

#include <cstdint>
#include <string>

#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/core/output.h>
#include <hsa/framework/ids.h>
#include <hsa/port/crt.h>
#include <hostdata/Failure.h>
#include <orlund/Messages.h>
#include <zephrin/LogMsg.h>

namespace {

// Size in wide characters of the buffer for the active file name and of each part `_wsplitpath_s`
// splits it into.
constexpr size_t kPathUnits = 1024;

// The problem-element work file: its path, and whether elements are copied into it.
std::wstring g_problemPath;
// This flag and the path are at file scope, so one export's work file is shared by every settings
// record. The flag is set only once the work file is created, and `VNIfcExporter_closeProblemFile`
// clears it.
bool g_copyProblems = false;

// A null descriptor gives "-1", so the message still gets a subject to format.
std::wstring ElementIdText(const KCElementDescr* descr) {
  return descr ? std::to_wstring(descr->el.id) : std::wstring(L"-1");
}

// The text with the reason the host gave for its last failed geometry call, when there is one.
std::wstring WithHostReason(std::wstring text) {
  // A non-empty reason is added in parentheses, so "Element 42 failed" with the reason "bad solid"
  // becomes "Element 42 failed (bad solid)".
  const std::wstring reason = hostdata::HostFailureReason();
  if (!reason.empty()) text.append(L" (").append(reason).append(L")");
  return text;
}

// The formatted text is passed as both the message and its detail. A null descriptor logs element
// id 0 and a null model reference.
void LogTagged(VNIfcPriority priority, int number, const std::wstring& text, const KCElementDescr* descr) {
  LogMsg_Add(priority, text.c_str(), number, text.c_str(), nullptr, descr ? descr->el.id : uint64_t{0},
             descr ? descr->modelRef : nullptr);
}

// Shared by the error and warning loggers. When an id list is given, its string form is the
// subject in place of the element id. If the conversion fails or gives no text, the subject is
// "?".
void LogElementMessage(VNIfcExportSettings* settings, KCElementDescr* descr, const vnidlist* ids, int number,
                       VNIfcPriority priority) {
  // The element is copied into the problem file whenever the setting is on, for warnings as well
  // as errors.
  if (settings && settings->logProblemElements && descr) VNIfcExporter_logProblemElement(settings, descr);
  std::wstring subject;
  if (ids) {
    wchar_t* text = nullptr;
    subject = hsaVNIdList_getString(ids, &text) == HSA_SUCCESS && text ? text : L"?";
    hsaVNIdClass_freeMem(text);
  } else {
    subject = ElementIdText(descr);
  }
  LogTagged(priority, number, WithHostReason(VNIfcApp_formatMessage(number, 1023, subject)), descr);
}

}  // namespace

// The message is formatted with the element's type and id. Both are -1 when the descriptor is
// null.
void VNIfcExporter_logFailedElement(VNIfcExportSettings* settings, KCElementDescr* descr) {
  if (settings && settings->logProblemElements && descr) VNIfcExporter_logProblemElement(settings, descr);
  LogTagged(VNIfcPriority::Error, kVNIfcMsgElementNotExported,
            WithHostReason(VNIfcApp_formatMessage(kVNIfcMsgElementNotExported, 1023,
                                                  descr ? static_cast<int>(descr->el.type) : -1, ElementIdText(descr))),
            descr);
}

void VNIfcExporter_logElementError(VNIfcExportSettings* settings, KCElementDescr* descr, const vnidlist* ids,
                                   int messageNumber) {
  LogElementMessage(settings, descr, ids, messageNumber, VNIfcPriority::Error);
}

void VNIfcExporter_logElementWarning(VNIfcExportSettings* settings, KCElementDescr* descr, const vnidlist* ids,
                                     int messageNumber) {
  LogElementMessage(settings, descr, ids, messageNumber, VNIfcPriority::Warning);
}

// Unlike the failure loggers, this neither copies the element into the problem file nor appends
// the host's reason.
void VNIfcExporter_logElementText(const KCElementDescr* descr, VNIfcPriority priority, int number,
                                  const std::wstring& detail) {
  LogTagged(priority, number, VNIfcApp_formatMessage(number, 1023, ElementIdText(descr), detail), descr);
}

// Elements left out by the walk's rules are logged as warnings, and only when verbose logging is
// on.
void VNIfcExporter_logLeftOut(const KCElementDescr* descr, int number, const std::wstring& detail) {
  if (VNIfcExporter_isVerboseLog()) VNIfcExporter_logElementText(descr, VNIfcPriority::Warning, number, detail);
}

// Elements that are not written are always logged as errors, whatever the verbosity.
void VNIfcExporter_logNotWritten(const KCElementDescr* descr, int number, const std::wstring& detail) {
  VNIfcExporter_logElementText(descr, VNIfcPriority::Error, number, detail);
}

// Returns HSA_ERROR for null input or when no distinct path can be derived. Returns the creation
// status if the file can't be created, and 0 otherwise.
int VNIfcExporter_logProblemElement(VNIfcExportSettings* settings, KCElementDescr* descr) {
  if (!settings || !descr) return HSA_ERROR;
  // The work file is created lazily, on the first problem element of the run.
  if (!settings->problemFile) {
    PlxModelRef* active = hsaModelRef_getActive();
    wchar_t activeFile[kPathUnits] = {};
    hsaModelRef_getFileName(active, activeFile, kPathUnits);
    const std::wstring activePath = activeFile;
    wchar_t device[kPathUnits], folder[kPathUnits], name[kPathUnits], ext[kPathUnits];
    if (_wsplitpath_s(activePath.c_str(), device, kPathUnits, folder, kPathUnits, name, kPathUnits, ext, kPathUnits))
      return HSA_ERROR;
    std::wstring base = name;
    // Any existing suffix is cut first, so the name never grows a second suffix. For example,
    // "bridge" becomes "bridge_exportProblems". When the active file is already
    // "bridge_exportProblems", the derived path equals it, and the check below refuses to
    // overwrite it.
    const size_t marker = base.find(L"_exportProblems");
    if (marker != std::wstring::npos) base.erase(marker);
    const std::wstring path = std::wstring(device) + folder + base + L"_exportProblems" + ext;
    if (path == activePath) return HSA_ERROR;
    const StatusInt created = hsaWorkPlx_createFile(&settings->problemFile, path.c_str(), 2, active);
    if (created != HSA_SUCCESS) {
      // Clearing the handle makes the next problem element try the creation again.
      settings->problemFile = nullptr;
      return created;
    }
    g_problemPath = path;
    g_copyProblems = true;
  }
  if (g_copyProblems) {
    KCElementDescr* copy = nullptr;
    // The element is read again from its file position in its own model, and it is written only
    // when that read succeeds. A failed write is printed on the console, but the function still
    // returns 0.
    if (VNElmdscr_readToMasterGirderlySafe(&copy, descr->filePos, descr->modelRef) == HSA_SUCCESS &&
        hsaWorkPlx_write(settings->problemFile, copy) != HSA_SUCCESS)
      Corvane::CvConsole::WPrintf(L"can't write to %ls hsaErrno=%d\n", g_problemPath.c_str(), hsaErrno());
    hsaElmdscr_freeAll(&copy);
  }
  return 0;
}

bool VNIfcExporter_isVerboseLog() { return hostdata::IsVerboseLog(); }

// With null settings, only the shared flag and path are reset. This lets the next run create a
// fresh work file.
void VNIfcExporter_closeProblemFile(VNIfcExportSettings* settings) {
  if (settings && settings->problemFile) {
    hsaWorkPlx_closeFile(settings->problemFile);
    settings->problemFile = nullptr;
  }
  g_copyProblems = false;
  g_problemPath.clear();
}
