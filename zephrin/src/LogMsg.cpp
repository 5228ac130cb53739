#include <zephrin/LogMsg.h>

#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

#include <memory>
#include <string>

#include <hsa/core/input.h>
#include <hsa/core/model.h>
#include <hsa/core/output.h>
#include <hsa/port/files.h>
#include <hsa/port/format.h>
#include <hsa/port/system.h>

#include "State.h"

using Corvane::IFC::CMessageOut;
using Corvane::IFC::LogMsgElemSet;
using Corvane::PlxPlatform::OutputMessagePriority;

namespace {

constexpr int ALERT_BOX_ID = -97;
constexpr int ALERT_BOX_ICON = 4;
constexpr int FILE_NAME_UNITS = 1024;  // the host's file names, 1,023 characters at most
constexpr const wchar_t* ADDIN_TASK = L"BrightpressAddin";
constexpr const wchar_t* ADDIN_LOAD_KEYIN = L"hsa load Corvane.Building.Brightpress";

std::unique_ptr<pw::Utf8FileWriter> g_log;
uint64_t g_failures = 0;
uint64_t g_cuts = 0;

// Ids in list order, low 32 bits each, separated by one blank.
std::wstring ElementIdsText(const LogMsgElemSet* set) {
  if (!set || set->elementIds.empty()) return L"(no elem)";
  std::wstring text;
  for (uint64_t id : set->elementIds) {
    if (!text.empty()) text += L' ';
    text += std::to_wstring(static_cast<uint32_t>(id));
  }
  return text;
}

// Attachment ids from the set's model up to the root, child first: "12.3.0".
std::wstring ModelChainText(const LogMsgElemSet* set) {
  if (!set || !set->model) return L"(no model)";
  std::wstring text;
  for (PlxModelRef* model = set->model; model; model = hsaModelRef_getParent(model)) {
    if (!text.empty()) text += L'.';
    text += std::to_wstring(static_cast<uint32_t>(hsaModelRef_getAttachmentID(model)));
  }
  return text;
}

std::wstring ModelFileName(PlxModelRef* model) {
  if (!model) return L"NULL modelRef";
  wchar_t buffer[FILE_NAME_UNITS] = {};
  if (hsaModelRef_getFileName(model, buffer, FILE_NAME_UNITS) != 0) buffer[0] = L'\0';
  return buffer;
}

// A log that cannot be written is given up, with message 161 in the message
// centre, so that a short log is never mistaken for a complete one.
void ReportLogFailure() {
  CMessageOut::Show(OutputMessagePriority::Error, MSG_WRITE_FAILED,
                    static_cast<const wchar_t*>(Corvane::IFC::State::LogPath()));
}

void CloseLogFile() {
  if (!g_log) return;
  const bool written = g_log->Close();
  g_log.reset();
  if (!written) ReportLogFailure();
}

// Each record is flushed so that a crash of the host keeps the messages that
// led to it.
void WriteToLog(const std::wstring& text) {
  if (!g_log->Write(text) || !g_log->Flush()) {
    g_log->Close();
    g_log.reset();
    ReportLogFailure();
  }
}

void TellAddinExportFinished(const CString& logPath) {
  // The path goes into the key-in between double quotes: a quote or a control
  // character in it would let the rest of the path be read as key-in text.
  if (!hsaInput_isQuotableArgument(logPath)) {
    CMessageOut::Show(OutputMessagePriority::Error, static_cast<const wchar_t*>(logPath), MSG_TEXT,
                      L"The log file is not handed to the optimiser add-in: its path holds a double quote "
                      L"or a control character");
    return;
  }
  if (hsaSystem_getTaskStatistics(nullptr, ADDIN_TASK) != 0) hsaInput_sendSynchronizedKeyin(ADDIN_LOAD_KEYIN, 1, -1, 0);
  const std::wstring keyin = pw::FormatW(L"brightpress exportfinished \"%s\"", logPath);
  hsaInput_sendSynchronizedKeyin(keyin.c_str(), 1, -1, 0);
}

}  // namespace

void LogMsg_Open(const wchar_t* base) {
  // A log still open would lose its handle and its last records.
  CloseLogFile();
  CString& path = Corvane::IFC::State::LogPath();
  path = base ? base : L"";
  path += L".log";
  auto log = std::make_unique<pw::Utf8FileWriter>();
  if (!log->Open(path.str())) {
    ReportLogFailure();
    return;
  }
  g_log = std::move(log);
  std::wstring header = L"@CORVANE IFC EXPORT LOG FILE V2@\n";
  header += base ? base : L"";
  header += L'\n';
  WriteToLog(header);
}

void LogMsg_Add(OutputMessagePriority priority, const wchar_t* category, long id, const wchar_t* brief,
                const wchar_t* details, LogMsgElemSet* set) {
  if (priority == OutputMessagePriority::Error || priority == OutputMessagePriority::Alert) ++g_failures;
  if (priority == OutputMessagePriority::Alert)
    hsaDialog_openMessageBox(ALERT_BOX_ID, ALERT_BOX_ICON, brief ? brief : L"");
  if (!g_log) {
    hsaOutput_messageCenter(static_cast<int>(priority), brief, details, 0);
    return;
  }
  const std::wstring ids = ElementIdsText(set);
  std::wstring record = pw::FormatW(L"\n@MESSAGE@\n%I64u\t%d\t%s\t%s\n", static_cast<uint64_t>(pw::Now()),
                                    static_cast<int>(priority), ids, ModelChainText(set));
  if (brief) record += brief;
  record += L"\n@DETAILS@\n";
  if (details) record += details;
  if (set) {
    CString elementText;
    CMessageOut::Format(elementText, MSG_ELEMENT_ID, ids.c_str(), ModelFileName(set->model).c_str());
    record += elementText.str();
  }
  record += L"\n@CATEGORY@\n";
  record += pw::FormatW(L"ResID %ld: %s", id, category ? category : L"");
  WriteToLog(record);
}

void LogMsg_Add(OutputMessagePriority priority, const wchar_t* category, long id, const wchar_t* brief,
                const wchar_t* details, uint64_t elementId, PlxModelRef* model) {
  if (elementId == 0) {
    LogMsg_Add(priority, category, id, brief, details, nullptr);
    return;
  }
  LogMsgElemSet set(elementId, model);
  LogMsg_Add(priority, category, id, brief, details, &set);
}

uint64_t LogMsg_FailureCount() { return g_failures; }

void LogMsg_NoteCut() { ++g_cuts; }

uint64_t LogMsg_CutCount() { return g_cuts; }

void LogMsg_Close(int batch, const wchar_t* failure) {
  if (!g_log) return;
  CloseLogFile();
  const CString& path = Corvane::IFC::State::LogPath();
  if (failure) {
    CString details;
    CMessageOut::Format(details, MSG_SEE_LOG, static_cast<const wchar_t*>(path));
    hsaOutput_messageCenter(static_cast<int>(OutputMessagePriority::Error), failure, details, 0);
    return;
  }
  if (batch != 0) {
    const int length = path.GetLength();
    CString brief;
    CString details;
    CMessageOut::Format(brief, MSG_BATCH_FINISHED,
                        static_cast<const wchar_t*>(length > 4 ? path.Left(length - 4) : path));
    CMessageOut::Format(details, MSG_SEE_LOG, static_cast<const wchar_t*>(path));
    hsaOutput_messageCenter(static_cast<int>(OutputMessagePriority::Info), brief, details, 0);
    return;
  }
  TellAddinExportFinished(path);
}
